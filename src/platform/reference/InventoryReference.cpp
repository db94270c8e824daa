#include "reference/InventoryReference.h"

namespace reference {

bool InventoryReference::Show(db::Connection &, int, const Filter &, QWidget *) {
    records_.reset();
    return true;
}

} // namespace reference

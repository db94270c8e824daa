// Adding and deleting opening rows, Save's whole-grid check and the multi-select fill.
#include "opening/frmInitInput.h"

namespace ledgerwick {

void frmInitInput::mnuAdd_Click() {}

void frmInitInput::mnuDelete_Click() {}

void frmInitInput::DeleteAllRows(const QString &) {}

bool frmInitInput::CheckGridBeforeSave() {
    return gridCheck_ ? gridCheck_() : true;
}

void frmInitInput::FillReturn() {}

} // namespace ledgerwick

// Class names by which the report platform and the filter service create the itemized reports.
#include "host/ComponentFactory.h"
#include "itemreports/ItemDrill.h"
#include "itemreports/clsFXDetail.h"
#include "itemreports/clsFXWt.h"
#include "itemreports/clsFilterControl.h"
#include "itemreports/clsWtFilterControl.h"
#include "itemreports/clsOutsum_Item.h"
#include "itemreports/clsSFCFilterControl.h"
#include "itemreports/clsSFC_Item.h"

namespace {

// The lambda runs while static objects are initialized, and the constant exists only to trigger
// it. Callers find the classes by these exact texts, so renaming a C++ class must leave its string
// alone. When this is linked from a static library, the linker may leave the object file out if
// nothing refers to it, and the names would then be unknown.
const bool foldviewRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    // The factory gets a creator, not an object: each call makes a new instance.
    f.registerClass(QStringLiteral("Foldview.clsSFC_Item"), [] { return new foldview::clsSFC_Item; });
    f.registerClass(QStringLiteral("Foldview.clsOutsum_Item"), [] { return new foldview::clsOutsum_Item; });
    f.registerClass(QStringLiteral("Foldview.clsSFCFilterControl"), [] { return new foldview::clsSFCFilterControl; });
    f.registerClass(QStringLiteral("Foldview.clsFXDetail"), [] { return new foldview::clsFXDetail; });
    f.registerClass(QStringLiteral("Foldview.clsFilterControl"), [] { return new foldview::clsFilterControl; });
    f.registerClass(QStringLiteral("Foldview.clsFXWt"), [] { return new foldview::clsFXWt; });
    f.registerClass(QStringLiteral("Foldview.clsWtFilterControl"), [] { return new foldview::clsWtFilterControl; });
    f.registerClass(QStringLiteral("Foldview.ClsBusiness"), [] { return new foldview::ClsBusiness; });
    return true;
}();

} // namespace

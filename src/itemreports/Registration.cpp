// Class names by which the report platform and the filter service create the itemized reports.
#include "host/ComponentFactory.h"
#include "itemreports/clsOutsum_Item.h"
#include "itemreports/clsSFCFilterControl.h"
#include "itemreports/clsSFC_Item.h"

namespace {

const bool foldviewRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Foldview.clsSFC_Item"), [] { return new foldview::clsSFC_Item; });
    f.registerClass(QStringLiteral("Foldview.clsOutsum_Item"), [] { return new foldview::clsOutsum_Item; });
    f.registerClass(QStringLiteral("Foldview.clsSFCFilterControl"), [] { return new foldview::clsSFCFilterControl; });
    return true;
}();

} // namespace

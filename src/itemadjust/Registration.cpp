// Class names by which the host and the window create the itemized adjustment voucher's objects.
#include "host/ComponentFactory.h"
#include "itemadjust/BusinessEntities.h"
#include "itemadjust/ProjectAdjustSO.h"
#include "itemadjust/ProjectAdjustVO.h"

namespace {

// The bool is never read; what matters is its initialiser, which runs the registrations while
// static objects are set up. Lookups go by the quoted names, so renaming a C++ class must leave
// its string alone. Each lambda makes a new object per call.
const bool itemswayRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Itemsway.ProjectAdjustVO"), [] { return new itemsway::ProjectAdjustVO; });
    f.registerClass(QStringLiteral("Itemsway.ProjectAdjustSO"), [] { return new itemsway::ProjectAdjustSO; });
    f.registerClass(QStringLiteral("Itemsway.JustInVouchBE"), [] { return new itemsway::JustInVouchBE; });
    f.registerClass(QStringLiteral("Itemsway.JustInVouchsBE"), [] { return new itemsway::JustInVouchsBE; });
    f.registerClass(QStringLiteral("Itemsway.Qv_JustInvouchs_ItemBE"), [] { return new itemsway::Qv_JustInvouchs_ItemBE; });
    return true;
}();

} // namespace

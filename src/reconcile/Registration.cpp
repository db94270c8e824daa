// Class names by which the report platform and the filter service create the reconciliation's
// providers, its filter behaviour and the holder of the host business object.
#include "host/ComponentFactory.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsFilterControl.h"
#include "reconcile/clsSummary.h"

namespace {

const bool quillrunRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Quillrun.clsStandard"), [] { return new quillrun::clsStandard; });
    f.registerClass(QStringLiteral("Quillrun.clsEstimate"), [] { return new quillrun::clsEstimate; });
    f.registerClass(QStringLiteral("Quillrun.clsOut"), [] { return new quillrun::clsOut; });
    f.registerClass(QStringLiteral("Quillrun.ClsBusiness"), [] { return new quillrun::ClsBusiness; });
    f.registerClass(QStringLiteral("Quillrun.clsFilterControl"), [] { return new quillrun::clsFilterControl; });
    return true;
}();

} // namespace

// Class names by which the report platform and the filter service create the reconciliation's
// providers, its filter behaviour and the holder of the host business object.
#include "host/ComponentFactory.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsDetail.h"
#include "reconcile/clsFilterControl.h"
#include "reconcile/clsOpp.h"
#include "reconcile/clsSummary.h"

namespace {

const bool quillrunRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Quillrun.clsStandard"), [] { return new quillrun::clsStandard; });
    f.registerClass(QStringLiteral("Quillrun.clsEstimate"), [] { return new quillrun::clsEstimate; });
    f.registerClass(QStringLiteral("Quillrun.clsOut"), [] { return new quillrun::clsOut; });
    f.registerClass(QStringLiteral("Quillrun.ClsBusiness"), [] { return new quillrun::ClsBusiness; });
    f.registerClass(QStringLiteral("Quillrun.clsFilterControl"), [] { return new quillrun::clsFilterControl; });
    f.registerClass(QStringLiteral("Quillrun.clsDetail"), [] { return new quillrun::clsDetail; });
    f.registerClass(QStringLiteral("Quillrun.clsOutDetail"), [] { return new quillrun::clsOutDetail; });
    f.registerClass(QStringLiteral("Quillrun.clsEstimateDetail"), [] { return new quillrun::clsEstimateDetail; });
    f.registerClass(QStringLiteral("Quillrun.clsOpp"), [] { return new quillrun::clsOpp; });
    return true;
}();

} // namespace

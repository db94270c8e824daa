// The stored definitions of the reconciliation reports' filters: the report month, the accounts
// (picked from the chart of accounts of a year), what is judged, hiding balanced lines and
// including unposted ledger vouchers; the counter-account analysis asks a month and an inventory
// account. The receipt/issue summary's view filter carries the grade that picks its view.
#include "filter/FilterDefinitions.h"

namespace filter {

namespace {

ItemDefinition reconItem(const char *name, ItemKind kind, const char *choices = "", const char *ref = "") {
    ItemDefinition d;
    d.name = QString::fromLatin1(name);
    d.captionKey = QStringLiteral("Y6.Qv.Flt.Recon.") + d.name;
    d.kind = kind;
    d.choices = QString::fromUtf8(choices);
    d.referenceId = QString::fromLatin1(ref);
    return d;
}

FilterDefinition reconFilter(const char *id, const char *caption, bool counterAccounts) {
    FilterDefinition f;
    f.id = QString::fromUtf8(id);
    f.captionKey = QStringLiteral("Y6.Qv.Flt.Recon.Title.") + QString::fromLatin1(caption);
    f.items << reconItem("iMonth", ItemKind::Month);
    if (counterAccounts) {
        f.items << reconItem("cInvHead", ItemKind::CodeList, "", "code_vx");
        return f;
    }
    f.items << reconItem("cCode", ItemKind::CodeList, "", "code_vx")
            << reconItem("cJudgeType", ItemKind::Choice, "核对金额,核对数量,核对金额和数量")
            << reconItem("cHideBanlance", ItemKind::Choice, "0,1") << reconItem("bDisUnAccount", ItemKind::Choice, "0,1");
    return f;
}

} // namespace

QList<FilterDefinition> reconcileFilters() {
    FilterDefinition view;
    view.id = QString::fromUtf8(ReceiptIssueViewId);
    view.captionKey = QStringLiteral("Y6.Qv.Flt.Recon.Title.View");
    view.items << reconItem("rdgrade", ItemKind::FreeText);
    return {reconFilter(ReconStockId, "Stock", false),
            reconFilter(ReconShippedId, "Shipped", false),
            reconFilter(ReconEstimateId, "Estimate", false),
            reconFilter(ReconStockDetailId, "StockDetail", false),
            reconFilter(ReconShippedDetailId, "ShippedDetail", false),
            reconFilter(ReconEstimateDetailId, "EstimateDetail", false),
            reconFilter(ReconOppId, "Opp", true),
            view};
}

} // namespace filter

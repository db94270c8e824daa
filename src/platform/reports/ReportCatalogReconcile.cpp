// The reconciliation summaries in the catalogue: per account of a month the costing ledger's
// opening, debit, credit and closing beside the general ledger's and their differences, with a
// chart of both closing balances per account (accounts that differ marked). Their providers and
// filter callback come with the reconciliation library.
#include "filter/FilterDefinitions.h"
#include "reports/ReportCatalog.h"

namespace reports {

namespace {

// What every reconciliation entry names: ids, provider, filter and its callback, title.
ReportEntry entryOf(const char *id, const char *cliName, const char *functionId, const char *provider, const char *filterId) {
    ReportEntry e;
    e.id = QString::fromLatin1(id);
    e.cliName = QString::fromLatin1(cliName);
    e.functionId = QString::fromLatin1(functionId);
    e.providerClass = QStringLiteral("Quillrun.") + QString::fromLatin1(provider);
    e.callbackClass = QStringLiteral("Quillrun.clsFilterControl");
    e.filterId = QString::fromUtf8(filterId);
    e.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.") + e.functionId;
    return e;
}

ReportEntry reconEntry(const char *id, const char *cliName, const char *functionId, const char *provider, const char *filterId) {
    ReportEntry e = entryOf(id, cliName, functionId, provider, filterId);
    auto col = [](const QString &name, ColumnKind kind) { return ReportColumn{name, QStringLiteral("Y6.Qv.Rpt.Col.") + name, kind}; };
    e.columns = {col(QStringLiteral("iMonth"), ColumnKind::Text), col(QStringLiteral("cCode"), ColumnKind::Text),
                 col(QStringLiteral("cCode_Name"), ColumnKind::Text)};
    for (const char *side : {"Qv", "Dz", "DIF"})
        for (const char *when : {"Qc", "Debit", "Credit", "Qm"})
            for (const char *what : {"Money", "Quantity"}) {
                const QString name = QString::fromLatin1(side) + QString::fromLatin1(when) + QString::fromLatin1(what);
                e.columns << col(name, QLatin1String(what) == QLatin1String("Money") ? ColumnKind::Amount : ColumnKind::Quantity);
            }
    e.columns << col(QStringLiteral("bBanlanceMoney"), ColumnKind::Number) << col(QStringLiteral("bBanlanceQuantity"), ColumnKind::Number);
    e.orderColumns = {QStringLiteral("cCode")};
    // the stock-account summary drills to the detail and to the counter-account analysis
    e.drillActions = QString::fromLatin1(provider) == QLatin1String("clsStandard")
                         ? QStringList{QStringLiteral("Detail"), QStringLiteral("Link")}
                         : QStringList{QStringLiteral("Detail")};
    e.chart = ChartSpec{QStringLiteral("Y6.Qv.Rpt.Chart.ReconQv"), QStringLiteral("cCode"), QStringLiteral("QvQmMoney")};
    e.chartCompare = ChartCompare{QStringLiteral("Y6.Qv.Rpt.Chart.ReconDz"), QStringLiteral("DzQmMoney"), QStringLiteral("bBanlanceMoney")};
    return e;
}

// A detail: per voucher its sum row and, expanded, its lines; in the display order of the voucher key.
ReportEntry detailEntry(const char *id, const char *cliName, const char *functionId, const char *provider, const char *filterId) {
    ReportEntry e = entryOf(id, cliName, functionId, provider, filterId);
    auto col = [](const char *name, ColumnKind kind) {
        return ReportColumn{QString::fromLatin1(name), QStringLiteral("Y6.Qv.Rpt.Col.") + QString::fromLatin1(name), kind};
    };
    e.columns = {col("cOrder", ColumnKind::Text),       col("cVouType", ColumnKind::Text),   col("cVouCode", ColumnKind::Text),
                 col("dVouDate", ColumnKind::Text),     col("cInvCode", ColumnKind::Text),   col("cInvName", ColumnKind::Text),
                 col("cCode", ColumnKind::Text),        col("cCode_Name", ColumnKind::Text), col("cOutNo", ColumnKind::Text),
                 col("cSign", ColumnKind::Text),        col("iNo", ColumnKind::Number),      col("cSource", ColumnKind::Text)};
    for (const char *side : {"Qv", "Dz", "DIF"})
        for (const char *when : {"Debit", "Credit"})
            for (const char *what : {"Money", "Quantity"}) {
                const QString name = QString::fromLatin1(side) + QString::fromLatin1(when) + QString::fromLatin1(what);
                e.columns << ReportColumn{name, QStringLiteral("Y6.Qv.Rpt.Col.") + name,
                                          QLatin1String(what) == QLatin1String("Money") ? ColumnKind::Amount : ColumnKind::Quantity};
            }
    e.columns << col("bBanlanceMoney", ColumnKind::Number) << col("bBanlanceQuantity", ColumnKind::Number) << col("cReason", ColumnKind::Text);
    e.orderColumns = {QStringLiteral("cOrder"), QStringLiteral("cVouTypeSrc"), QStringLiteral("cVouCode"), QStringLiteral("cInvCode")};
    // Enter: the line's document, or a sum row's voucher expanded or collapsed; then its ledger voucher
    e.drillActions = {QStringLiteral("Vouch"), QStringLiteral("Pz")};
    return e;
}

// The counter-account analysis: accounts by side, a total per side, a chart of debit amounts per account.
ReportEntry counterEntry() {
    ReportEntry e = entryOf("Qv[__]c206d7b6-e347-46e7-9b47-6d1484949d75", "recon-counter", "Qv0227", "clsOpp", filter::ReconOppId);
    for (const char *name : {"iDirect", "iMonth", "cCode", "cCode_Name", "iDebitMoney", "iDebitQuantity", "iCreditMoney", "iCreditQuantity"}) {
        const QString n = QString::fromLatin1(name);
        const ColumnKind kind = n.endsWith(QLatin1String("Money"))      ? ColumnKind::Amount
                                : n.endsWith(QLatin1String("Quantity")) ? ColumnKind::Quantity
                                : n == QLatin1String("iDirect")         ? ColumnKind::Number
                                                                        : ColumnKind::Text;
        e.columns << ReportColumn{n, QStringLiteral("Y6.Qv.Rpt.Col.") + n, kind};
    }
    e.orderColumns = {QStringLiteral("iDirect"), QStringLiteral("iSum"), QStringLiteral("cCode")};
    e.drillActions = {QStringLiteral("Link")};
    e.chart = ChartSpec{QStringLiteral("Y6.Qv.Rpt.Chart.ReconCounter"), QStringLiteral("cCode"), QStringLiteral("iDebitMoney")};
    return e;
}

} // namespace

QList<ReportEntry> reconcileReports() {
    return {reconEntry("Qv0221", "recon-stock", "Qv0221", "clsStandard", filter::ReconStockId),
            reconEntry("Qv[__]3b6b9e46-24da-4b10-9364-0eb539ac9397", "recon-estimate", "Qv0222", "clsEstimate", filter::ReconEstimateId),
            reconEntry("Qv[__]7c80f64c-dc7e-4bbf-a56c-e8ad550a82a9", "recon-shipped", "Qv0223", "clsOut", filter::ReconShippedId),
            detailEntry("Qv[__]c4f4a1e6-682d-412d-99b0-8d4ae0733714", "recon-stock-detail", "Qv0224", "clsDetail", filter::ReconStockDetailId),
            detailEntry("Qv[__]406de125-c63a-45b0-9b33-1cfc168b7445", "recon-shipped-detail", "Qv0225", "clsOutDetail",
                        filter::ReconShippedDetailId),
            detailEntry("Qv[__]fa15dd9e-6670-46a2-af20-c0fe2373efa0", "recon-estimate-detail", "Qv0226", "clsEstimateDetail",
                        filter::ReconEstimateDetailId),
            counterEntry()};
}

} // namespace reports

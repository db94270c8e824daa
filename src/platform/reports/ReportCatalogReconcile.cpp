// The reconciliation summaries in the catalogue: per account of a month the costing ledger's
// opening, debit, credit and closing beside the general ledger's and their differences, with a
// chart of both closing balances per account (accounts that differ marked). Their providers and
// filter callback come with the reconciliation library.
#include "filter/FilterDefinitions.h"
#include "reports/ReportCatalog.h"

namespace reports {

namespace {

ReportEntry reconEntry(const char *id, const char *cliName, const char *functionId, const char *provider, const char *filterId) {
    ReportEntry e;
    e.id = QString::fromLatin1(id);
    e.cliName = QString::fromLatin1(cliName);
    e.functionId = QString::fromLatin1(functionId);
    e.providerClass = QStringLiteral("Quillrun.") + QString::fromLatin1(provider);
    e.callbackClass = QStringLiteral("Quillrun.clsFilterControl");
    e.filterId = QString::fromUtf8(filterId);
    e.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.") + e.functionId;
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

} // namespace

QList<ReportEntry> reconcileReports() {
    return {reconEntry("Qv0221", "recon-stock", "Qv0221", "clsStandard", filter::ReconStockId),
            reconEntry("Qv[__]3b6b9e46-24da-4b10-9364-0eb539ac9397", "recon-estimate", "Qv0222", "clsEstimate", filter::ReconEstimateId),
            reconEntry("Qv[__]7c80f64c-dc7e-4bbf-a56c-e8ad550a82a9", "recon-shipped", "Qv0223", "clsOut", filter::ReconShippedId)};
}

} // namespace reports

#include "reports/ReportCatalog.h"

#include "filter/FilterDefinitions.h"

namespace reports {

namespace {

ReportColumn col(const char *name, ColumnKind kind = ColumnKind::Text) {
    const QString n = QString::fromLatin1(name);
    return {n, QStringLiteral("Y6.Qv.Rpt.Col.") + n, kind};
}

} // namespace

QList<ReportEntry> itemLedgerReports() {
    ReportEntry detail;
    detail.id = QStringLiteral("QvFX0203");
    detail.cliName = QStringLiteral("item-ledger");
    detail.functionId = QStringLiteral("QvFX0203");
    detail.providerClass = QStringLiteral("Foldview.clsFXDetail");
    detail.callbackClass = QStringLiteral("Foldview.clsFilterControl");
    detail.filterId = QString::fromLatin1(filter::ItemLedgerId);
    detail.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.QvFX0203");
    // by cost-item class first: the filter's default view
    detail.views = {QStringLiteral("Qv_FXDetail_FXClass"), QStringLiteral("Qv_FXDetail_FXDef")};
    detail.columns = {col("RowNo", ColumnKind::Number), col("dKeepDate"), col("cVouType"), col("cVouCode"), col("cPZCode"),
                      col("cPZdigest"),  col("bRdFlag"),   col("cBusType"), col("cWhCode"),  col("cWhName"),
                      col("cInvCode"),   col("cInvName"),  col("cfxCCode"), col("cfxCName"), col("cFXCode"),
                      col("cFXName"),    col("iQuantity", ColumnKind::Quantity), col("iCost", ColumnKind::Price),
                      col("iPrice", ColumnKind::Amount), col("iItemQuantity", ColumnKind::Quantity),
                      col("iItemCost", ColumnKind::Price), col("iItemPrice", ColumnKind::Amount)};
    detail.orderColumns = {QStringLiteral("RowNo"), QStringLiteral("cfxCCode"), QStringLiteral("cfxCode"), QStringLiteral("iItemDetailID")};
    detail.drillActions = {QStringLiteral("Vouch"), QStringLiteral("Pz")};

    ReportEntry list;
    list.id = QStringLiteral("QvFX0204");
    list.cliName = QStringLiteral("item-transactions");
    list.functionId = QStringLiteral("QvFX0204");
    list.providerClass = QStringLiteral("Foldview.clsFXWt");
    list.callbackClass = QStringLiteral("Foldview.clsWtFilterControl");
    list.filterId = QString::fromLatin1(filter::ItemTransactionsId);
    list.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.QvFX0204");
    list.columns = {col("dKeepDate"), col("cVouType"), col("cVouCode"), col("cBusType"), col("PzNoId", ColumnKind::Number),
                    col("cWhCode"),   col("cWhName"),  col("cInvCode"), col("cInvName"), col("cFXCode"), col("cFXName"),
                    col("iAInQuantity", ColumnKind::Quantity), col("iAInPrice", ColumnKind::Amount),
                    col("iAOutQuantity", ColumnKind::Quantity), col("iAOutPrice", ColumnKind::Amount),
                    col("iItemInQuantity", ColumnKind::Quantity), col("iItemInPrice", ColumnKind::Amount),
                    col("iItemoutQuantity", ColumnKind::Quantity), col("iItemOutPrice", ColumnKind::Amount),
                    col("iUnitUsed", ColumnKind::Quantity), col("iUnitCost", ColumnKind::Price)};
    list.groupColumns = {QStringLiteral("cInvCode")};
    list.totalColumns = {QStringLiteral("iAInQuantity"),    QStringLiteral("iAInPrice"),      QStringLiteral("iAOutQuantity"),
                         QStringLiteral("iAOutPrice"),      QStringLiteral("iItemInPrice"),   QStringLiteral("iItemOutPrice")};
    list.orderColumns = {QStringLiteral("cInvCode"), QStringLiteral("dKeepDate"), QStringLiteral("AutoID"), QStringLiteral("cfxCode")};
    list.drillActions = {QStringLiteral("Vouch"), QStringLiteral("Pz")};
    return {detail, list};
}

} // namespace reports

/*
 * Describes the two item ledger reports that the catalogue's constructor appends after its other
 * entries. The detail ledger has two views that share one column list and differ only in the class
 * columns; the transaction list has a single view with subtotals. Both are built afresh on each
 * call and returned by value, so later changes belong in the catalogue and not here.
 */
#include "reports/ReportCatalog.h"

#include "filter/ItemLedgerFilters.h"

namespace reports {

namespace {

ReportColumn ledgerCol(const char *name, ColumnKind kind = ColumnKind::Text) {
    const QString n = QString::fromLatin1(name);
    return {n, QStringLiteral("Y6.Qv.Rpt.Col.") + n, kind};
}

} // namespace

// ReportCatalog.cpp declares this function itself instead of taking it from the header, so name,
// namespace and parameters must stay in step there.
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
    // This order is the display order of both views, since their column sets are derived from it
    // below.
    detail.columns = {ledgerCol("RowNo", ColumnKind::Number), ledgerCol("dKeepDate"), ledgerCol("cVouType"), ledgerCol("cVouCode"), ledgerCol("cPZCode"),
                      ledgerCol("cPZdigest"),  ledgerCol("bRdFlag"),   ledgerCol("cBusType"), ledgerCol("cWhCode"),  ledgerCol("cWhName"),
                      ledgerCol("cInvCode"),   ledgerCol("cInvName"),  ledgerCol("cfxCCode"), ledgerCol("cfxCName"), ledgerCol("cFXCode"),
                      ledgerCol("cFXName"),    ledgerCol("iQuantity", ColumnKind::Quantity), ledgerCol("iCost", ColumnKind::Price),
                      ledgerCol("iPrice", ColumnKind::Amount), ledgerCol("iItemQuantity", ColumnKind::Quantity),
                      ledgerCol("iItemCost", ColumnKind::Price), ledgerCol("iItemPrice", ColumnKind::Amount)};
    // cfxCode differs only in case from the listed cFXCode; iItemDetailID is not listed and serves
    // the order alone.
    detail.orderColumns = {QStringLiteral("RowNo"), QStringLiteral("cfxCCode"), QStringLiteral("cfxCode"), QStringLiteral("iItemDetailID")};
    // by cost-item class: each detail under its class; by cost item: the item alone
    QStringList byClass;
    // Copying the names from columns means a column added above appears in both views without a
    // second edit.
    for (const ReportColumn &c : detail.columns) byClass << c.name;
    QStringList byItem = byClass;
    // removeAll compares case-sensitively, so the spelling must match the list above exactly; with
    // both names gone, 20 of the 22 columns remain.
    byItem.removeAll(QStringLiteral("cfxCCode"));
    byItem.removeAll(QStringLiteral("cfxCName"));
    // The sets are tied to the views by position: swapping the two entries of views would give
    // each the other's columns.
    detail.viewColumns = {{detail.views[0], byClass}, {detail.views[1], byItem}};
    detail.drillActions = {QStringLiteral("Vouch"), QStringLiteral("Pz")};

    // views and viewColumns keep their defaults, so this report has only the "ordin" view, and
    // columnsOf returns nullptr for it, which means all columns are shown.
    ReportEntry list;
    list.id = QStringLiteral("QvFX0204");
    list.cliName = QStringLiteral("item-transactions");
    list.functionId = QStringLiteral("QvFX0204");
    list.providerClass = QStringLiteral("Foldview.clsFXWt");
    list.callbackClass = QStringLiteral("Foldview.clsWtFilterControl");
    list.filterId = QString::fromLatin1(filter::ItemTransactionsId);
    list.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.QvFX0204");
    list.columns = {ledgerCol("dKeepDate"), ledgerCol("cVouType"), ledgerCol("cVouCode"), ledgerCol("cBusType"), ledgerCol("PzNoId", ColumnKind::Number),
                    ledgerCol("cWhCode"),   ledgerCol("cWhName"),  ledgerCol("cInvCode"), ledgerCol("cInvName"), ledgerCol("cFXCode"), ledgerCol("cFXName"),
                    ledgerCol("iAInQuantity", ColumnKind::Quantity), ledgerCol("iAInPrice", ColumnKind::Amount),
                    ledgerCol("iAOutQuantity", ColumnKind::Quantity), ledgerCol("iAOutPrice", ColumnKind::Amount),
                    ledgerCol("iItemInQuantity", ColumnKind::Quantity), ledgerCol("iItemInPrice", ColumnKind::Amount),
                    ledgerCol("iItemoutQuantity", ColumnKind::Quantity), ledgerCol("iItemOutPrice", ColumnKind::Amount),
                    ledgerCol("iUnitUsed", ColumnKind::Quantity), ledgerCol("iUnitCost", ColumnKind::Price)};
    list.groupColumns = {QStringLiteral("cInvCode")};
    // The item quantities, iUnitUsed and iUnitCost are shown but left out of the sums.
    list.totalColumns = {QStringLiteral("iAInQuantity"),    QStringLiteral("iAInPrice"),      QStringLiteral("iAOutQuantity"),
                         QStringLiteral("iAOutPrice"),      QStringLiteral("iItemInPrice"),   QStringLiteral("iItemOutPrice")};
    // cInvCode comes first so that the lines of each subtotal stay together; within it they run by
    // date, then AutoID.
    list.orderColumns = {QStringLiteral("cInvCode"), QStringLiteral("dKeepDate"), QStringLiteral("AutoID"), QStringLiteral("cfxCode")};
    list.drillActions = {QStringLiteral("Vouch"), QStringLiteral("Pz")};
    return {detail, list};
}

} // namespace reports

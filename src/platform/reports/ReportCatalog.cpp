/*
 * Holds the report descriptions for the whole process and looks them up. The first call of
 * instance builds the list from three sources: the entries made here, the reconciliation reports
 * and the item ledger reports. After that add and remove change the same shared list, and find
 * hands out pointers into it. The entries are plain data: provider and callback classes are only
 * named here, not created. Lookups of reports, columns and views ignore letter case.
 */
#include "reports/ReportCatalog.h"

#include "filter/FilterDefinitions.h"

namespace reports {

namespace {

// The heading key is derived from the name, so "cWhCode" gets "Y6.Qv.Rpt.Col.cWhCode"; a new
// column needs a text under that key.
ReportColumn col(const char *name, ColumnKind kind = ColumnKind::Text) {
    const QString n = QString::fromLatin1(name);
    return {n, QStringLiteral("Y6.Qv.Rpt.Col.") + n, kind};
}

// The itemized summaries. Their providers and filter callbacks come with the itemized reports'
// library; the columns are those of their result tables.
QList<ReportEntry> builtIn() {
    const QList<ReportColumn> described = {col("cWhCode"), col("cWhName"), col("cInvCode"), col("cInvName"), col("cInvStd"),
                                           col("cUnitName"), col("cDepCode"), col("cDepName"), col("cFXCode"), col("cFXName")};
    ReportEntry sfc;
    sfc.id = QString::fromLatin1(filter::ItemSummaryId);
    sfc.cliName = QStringLiteral("item-summary");
    sfc.functionId = QStringLiteral("QvFX0201");
    sfc.providerClass = QStringLiteral("Foldview.clsSFC_Item");
    sfc.callbackClass = QStringLiteral("Foldview.clsSFCFilterControl");
    sfc.filterId = sfc.id;
    sfc.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.QvFX0201");
    sfc.views = {QString::fromLatin1(ViewCross), QString::fromLatin1(ViewOrdinary)};
    sfc.columns = described;
    // the cost items' own figures by row state beside the ledger's
    sfc.columns << col("cState") << col("iQuantity", ColumnKind::Quantity) << col("iMoney", ColumnKind::Amount);
    // Quantities come before amounts in display order: 10 described columns, 3 more, then 4 and 4
    // make 21.
    for (const char *c : {"iQcQuantity", "iInQuantity", "iOutQuantity", "iQmQuantity"}) sfc.columns << col(c, ColumnKind::Quantity);
    for (const char *c : {"iQcMoney", "iInMoney", "iOutMoney", "iQmMoney"}) sfc.columns << col(c, ColumnKind::Amount);
    sfc.groupColumns = {QStringLiteral("cInvCode")};
    // iQuantity and iMoney are shown but not totalled; the cross view uses them as its values.
    sfc.totalColumns = {QStringLiteral("iQcQuantity"), QStringLiteral("iQcMoney"), QStringLiteral("iInQuantity"),
                        QStringLiteral("iInMoney"),    QStringLiteral("iOutQuantity"), QStringLiteral("iOutMoney"),
                        QStringLiteral("iQmQuantity"), QStringLiteral("iQmMoney")};
    // autoid is not in columns, so it settles the order of otherwise equal lines without being
    // listed for display.
    sfc.orderColumns = {QStringLiteral("cWhCode"), QStringLiteral("cInvCode"), QStringLiteral("cFXCode"), QStringLiteral("autoid")};
    // A line per combination of the five row columns, and two value columns per cFXName: three
    // names would give 3 x 2 = 6.
    sfc.cross = {{QStringLiteral("cWhCode"), QStringLiteral("cWhName"), QStringLiteral("cInvCode"), QStringLiteral("cInvName"),
                  QStringLiteral("cState")},
                 QStringLiteral("cFXName"),
                 {QStringLiteral("iQuantity"), QStringLiteral("iMoney")}};
    sfc.chart = ChartSpec{QStringLiteral("Y6.Qv.Rpt.Chart.BalanceByItem"), QStringLiteral("cFXName"), QStringLiteral("iQmMoney")};

    ReportEntry out;
    out.id = QString::fromLatin1(filter::ItemIssueSummaryId);
    out.cliName = QStringLiteral("item-issue-summary");
    out.functionId = QStringLiteral("QvFX0202");
    out.providerClass = QStringLiteral("Foldview.clsOutsum_Item");
    out.callbackClass = QStringLiteral("Foldview.clsSFCFilterControl");
    out.filterId = out.id;
    out.titleKey = QStringLiteral("Y6.Qv.Desk.Menu.QvFX0202");
    out.views = sfc.views;
    out.columns = {col("cVouType"), col("cBusType"), col("dVouDate"), col("cVouCode"), col("cWhCode"), col("cWhName"),
                   col("cInvCode"), col("cInvName"), col("cDepCode"), col("cDepName"), col("cFXCode"), col("cFXName"),
                   col("iQuantity", ColumnKind::Quantity), col("iMoney", ColumnKind::Amount)};
    // cInvCode also leads orderColumns, which keeps the lines of one subtotal together.
    out.groupColumns = {QStringLiteral("cInvCode")};
    out.totalColumns = {QStringLiteral("iQuantity"), QStringLiteral("iMoney")};
    out.orderColumns = {QStringLiteral("cInvCode"), QStringLiteral("dVouDate"), QStringLiteral("cVouCode"), QStringLiteral("cFXCode")};
    // Only iMoney is spread here, so each cFXName adds a single column.
    out.cross = {{QStringLiteral("cInvCode"), QStringLiteral("cInvName")}, QStringLiteral("cFXName"), {QStringLiteral("iMoney")}};
    return {sfc, out};
}

} // namespace

// The pointer leads into this entry's own list, so it lasts no longer than the entry and its
// unchanged columns.
const ReportColumn *ReportEntry::column(const QString &name) const {
    for (const ReportColumn &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Unlike viewNamed this does not trim, so a name with blanks around it finds nothing; pass it
// through viewNamed first.
const QStringList *ReportEntry::columnsOf(const QString &view) const {
    for (const auto &v : viewColumns)
        if (v.first.compare(view, Qt::CaseInsensitive) == 0) return &v.second;
    return nullptr;
}

// For example, " CROSS " gives "cross" when the entry lists that view.
QString ReportEntry::viewNamed(const QString &view) const {
    for (const QString &v : views)
        if (v.compare(view.trimmed(), Qt::CaseInsensitive) == 0) return v;
    return {};
}

// The itemized detail ledger and transaction list (ReportCatalogItemLedger.cpp).
QList<ReportEntry> itemLedgerReports();

// The order of the three lists is the order of entries() and decides which entry find reaches
// first.
ReportCatalog::ReportCatalog() : entries_(builtIn() + reconcileReports() + itemLedgerReports()) {}

ReportCatalog &ReportCatalog::instance() {
    static ReportCatalog c;
    return c;
}

// Only the id counts as a duplicate. A replaced entry keeps its place in the list; an entry with a
// new id but a known command-line name is appended, and find by that name still returns the
// earlier one.
void ReportCatalog::add(const ReportEntry &entry) {
    for (ReportEntry &e : entries_)
        if (e.id.compare(entry.id, Qt::CaseInsensitive) == 0) {
            e = entry;
            return;
        }
    entries_.append(entry);
}

void ReportCatalog::remove(const QString &id) {
    entries_.removeIf([&](const ReportEntry &e) { return e.id.compare(id, Qt::CaseInsensitive) == 0; });
}

// All three keys are tried on one entry before the next, so "qvfx0201" finds the item summary by
// its function id. Don't keep the pointer across add or remove, which can move or overwrite the
// entries.
const ReportEntry *ReportCatalog::find(const QString &idOrName) const {
    for (const ReportEntry &e : entries_)
        if (e.id.compare(idOrName, Qt::CaseInsensitive) == 0 || e.cliName.compare(idOrName, Qt::CaseInsensitive) == 0 ||
            e.functionId.compare(idOrName, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace reports

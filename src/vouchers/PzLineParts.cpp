/*
 * Builds the SQL from which voucher lines are made out of selected ledger and goods-shipped rows.
 * A SelectedRows holder first copies the selected rows into two session work tables. ledgerFrom
 * and goodsShippedFrom then read these, while the matching mappings name an expression for each
 * target column. A statement changes a mapping through with, adds the joins for standard-cost
 * splits where needed, and hands all of it to insertSelect, which puts the expressions in column
 * order; run executes the text. The flag that says the work tables are held lives in the session,
 * so nested holders share one set.
 */
#include "vouchers/PzLineParts.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "vouchers/ModPz.h"

#include <QSet>

#include <stdexcept>

namespace ledgerwick::modpz::lineparts {

namespace {

QString lower(const QString &s) { return s.toLower(); }

// Both lists serve twice: rowsSelect copies these columns into the rows tables and rowColumns
// reads them back by the same names. A name added here must therefore exist in Qv_Subsidiary, in
// Qv_EnSubsidiary and in the voucher-line table.
const QStringList kHeadDefines = {"cDefine1",  "cDefine2",  "cDefine3",  "cDefine4",  "cDefine5",  "cDefine6",
                                  "cDefine7",  "cDefine8",  "cDefine9",  "cDefine10", "cDefine11", "cDefine12",
                                  "cDefine13", "cDefine14", "cDefine15", "cDefine16"};
const QStringList kLineDefines = {"cDefine22", "cDefine23", "cDefine24", "cDefine25", "cDefine28",
                                  "cDefine29", "cDefine30", "cDefine31", "cDefine32", "cDefine33"};

// Columns whose NULL is not text.
QString typeOf(const QString &column) {
    // The sets hold lower-case names because the column is lowered before the look-up; an entry
    // with a capital letter would never match. A column in none of them gets a text NULL, so a new
    // numeric, integer or date column that is set to NULL must be entered here.
    static const QSet<QString> numeric = {"idebitprice", "icreditprice", "idebitquantity", "icreditquantity", "irate", "iformoney"};
    static const QSet<QString> integer = {"iqvsubid", "irdsid",   "ijsdsid",  "bcodeflag", "brdflag",       "bcreatedegist", "ibg_ctrl",
                                          "iorivouid", "iorivouautoid", "bsel", "cdefine5",  "cdefine15"};
    static const QSet<QString> stamp = {"cdefine4", "cdefine6", "cvoudate"};
    static const QSet<QString> real = {"cdefine7", "cdefine16"};
    const QString c = lower(column);
    if (numeric.contains(c)) return QStringLiteral("NUMERIC");
    if (integer.contains(c)) return QStringLiteral("INTEGER");
    if (stamp.contains(c)) return QStringLiteral("TIMESTAMP");
    if (real.contains(c)) return QStringLiteral("DOUBLE PRECISION");
    return QStringLiteral("VARCHAR(255)");
}

// Columns every line of a builder writes alike: empty texts, NULL currency and invoice keys;
// the selection row and the archives as the rows table a carries them.
Values commonMapping(const QString &a) {
    Values v;
    for (const char *c : {"cDigest", "cCode", "cCodeName", "strClue", "cMoneyType", "cSScode"})
        v.emplace_back(QString::fromLatin1(c), QStringLiteral("''"));
    for (const char *c : {"strCodeTypeDis", "strCodeType", "iDebitPrice", "iCreditPrice", "iDebitQuantity", "iCreditQuantity",
                          "bCodeFlag", "iJsdID", "iJsdsID", "iRate", "iForMoney"})
        v.emplace_back(QString::fromLatin1(c), nullOf(QString::fromLatin1(c)));
    // The right-hand names are the aliases rowsSelect makes from kCarried, such as b_bSel from
    // b.bSel. Both lists have to change together, or the statements name a column the rows table
    // lacks.
    for (const auto &[col, carried] : std::initializer_list<std::pair<const char *, const char *>>{
             {"bSel", "b_bSel"},       {"cVouType", "b_cVouType"}, {"cVouTypeName", "b_cVouchName"}, {"cVouCode", "b_cVouCode"},
             {"cBusType", "b_cBusType"}, {"cSource", "b_cSource"}, {"cInvName", "inv_cInvName"}, {"cInvAddCode", "inv_cInvAddCode"},
             {"cInvStd", "inv_cInvStd"}, {"cDepCode", "dep_cDepCode"}, {"cDepName", "dep_cDepName"},
             {"cPersonCode", "per_cPersonCode"}, {"cPersonName", "per_cPersonName"}, {"cCusCode", "cus_cCusCode"},
             {"cCusName", "cus_cCusName"}})
        v.emplace_back(QString::fromLatin1(col), a + QLatin1Char('.') + QString::fromLatin1(carried));
    v.emplace_back(QStringLiteral("bCreateDegist"), QStringLiteral("1"));
    return v;
}

// The columns a ledger row and a goods-shipped row share by name, from alias a.
void rowColumns(Values &v, const QString &a) {
    for (const QString &d : kHeadDefines + kLineDefines) v.emplace_back(d, a + QLatin1Char('.') + d);
    // Two document types are kept apart: cVouType was taken from the selection row in
    // commonMapping, while cOriVouType is the type in the ledger or goods-shipped row itself.
    for (const auto &[col, src] : std::initializer_list<std::pair<const char *, const char *>>{
             {"cInvCode", "cInvCode"}, {"cVouDate", "dVouDate"}, {"cItemClass", "cItem_class"}, {"cItemClassName", "cItemCName"},
             {"cItemCode", "cItemCode"}, {"cItemName", "cName"}, {"cWhCode", "cWhCode"}, {"cRdCode", "cRdCode"},
             {"cMemo", "cMemo"}, {"cOriVouType", "cVouType"}, {"iOriVouID", "iPZID"}})
        v.emplace_back(QString::fromLatin1(col), a + QLatin1Char('.') + QString::fromLatin1(src));
}

// The rows tables: the ledger or goods-shipped columns the builders read, those the statements
// filter on first (a scan reads no further into a row it passes over), then the selection
// row's and the archives' columns carried under prefixed names.
const char *const kSharedRowColumns =
    "cInvCode dVouDate cItem_class cItemCName cItemCode cName cWhCode cRdCode cMemo iPZID";
const char *const kLedgerRowColumns =
    "iYear cPZID cVouType cBusType AutoID bRdFlag iAInPrice iAOutPrice iDebitDifCost iCreditDifCost ID cBusCode cVouCode "
    "iAInQuantity iAOutQuantity iBG_Ctrl cpurordercode centrustordercode cproordercode csaleordercode";
const char *const kGoodsShippedRowColumns = "iYear cPZID cVouType cBusType AutoID OutID iAOutQuantity";
// The list has no blank at its end, so a text appended through the parameter more must begin with
// one, or its first name would run into cus.cCusName.
const char *const kCarried =
    "b.bSel b.cVouType b.cVouchName b.cVouCode b.cBusType b.cSource inv.cInvCode inv.cInvName inv.cInvAddCode inv.cInvStd "
    "dep.cDepCode dep.cDepName per.cPersonCode per.cPersonName cus.cCusCode cus.cCusName";

// Makes the column list of a rows table. The row's own columns keep their names, and the joined
// ones are renamed, so that b.cVouType becomes b_cVouType and does not clash with the cVouType of
// the row.
QString rowsSelect(const QString &a, const char *own, const QString &more) {
    QStringList cols;
    for (const QString &c : QString::fromLatin1(own).split(QLatin1Char(' ')) + QString::fromLatin1(kSharedRowColumns).split(QLatin1Char(' ')) +
                                kHeadDefines + kLineDefines)
        cols << a + QLatin1Char('.') + c;
    for (const QString &c : (QString::fromLatin1(kCarried) + more).split(QLatin1Char(' ')))
        cols << c + QStringLiteral(" AS ") + QString(c).replace(QLatin1Char('.'), QLatin1Char('_'));
    return cols.join(QStringLiteral(", "));
}

// %1 is the alias of the ledger or goods-shipped row, and %2 takes one more join or stays empty.
// The joins are outer ones, so a row whose department, person or customer is missing is kept with
// NULL names.
const char *const kArchives = "LEFT JOIN Inventory inv ON inv.cInvCode = %1.cInvCode\n"
                              "LEFT JOIN Department dep ON dep.cDepCode = %1.cAccDep\n"
                              "LEFT JOIN Person per ON per.cPersonCode = %1.cPersonCode\n"
                              "%2"
                              "LEFT JOIN Customer cus ON cus.cCusCode = %1.cCusCode\n";

// The name goes into the SQL text unquoted and is therefore checked each time it is made.
QString ledgerRowsTable() {
    const QString t = SessionTableName(QString::fromLatin1(kLedgerRowsBase));
    db::requirePlainIdentifier(t);
    return t;
}
QString goodsShippedRowsTable() {
    const QString t = SessionTableName(QString::fromLatin1(kGoodsShippedRowsBase));
    db::requirePlainIdentifier(t);
    return t;
}

// Whether a holder of the rows tables is alive.
bool &rowsHeld() { return session().pzFill.selectedRowsHeld; }

} // namespace

QString nullOf(const QString &column) { return QStringLiteral("CAST(NULL AS %1)").arg(typeOf(column)); }

// Names are compared without regard to case. An entry that base lacks is appended, so over can
// also supply columns the standard mappings leave out.
Values with(Values base, const Values &over) {
    for (const auto &[col, expr] : over) {
        bool found = false;
        for (auto &[c, e] : base)
            if (c.compare(col, Qt::CaseInsensitive) == 0) {
                e = expr;
                found = true;
            }
        if (!found) base.emplace_back(col, expr);
    }
    return base;
}

// The column lists decide both the set and the order of what is written. Entries of values that
// the chosen tail does not use are ignored, so one mapping can serve several tails.
QString insertSelect(const QString &lines, pzlines::Tail tail, const Values &values, bool distinct, const QString &from,
                     const QStringList &extraAfterRdFlag) {
    const QStringList cols = pzlines::InsertHead() + extraAfterRdFlag + pzlines::InsertTail(tail);
    QStringList exprs;
    for (const QString &col : cols) {
        const QString *expr = nullptr;
        // The loop runs on after a match, so the last entry of a name wins. An expression appended
        // to a mapping thus overrides an earlier one even without with.
        for (const auto &[c, e] : values)
            if (c.compare(col, Qt::CaseInsensitive) == 0) expr = &e;
        if (!expr) throw std::logic_error("voucher line column without value: " + col.toStdString());
        exprs << *expr;
    }
    // One arg call with all the texts fills the placeholders in a single pass, so a percent sign
    // with a digit inside an expression is not taken for a placeholder.
    return QStringLiteral("INSERT INTO %1 (%2)\nSELECT %3%4\n%5")
        .arg(lines, cols.join(QStringLiteral(", ")), distinct ? QStringLiteral("DISTINCT ") : QString(),
             exprs.join(QStringLiteral(",\n  ")), from);
}

QString boundText() { return QStringLiteral("CAST(? AS VARCHAR(60))"); }

SelectedRows::SelectedRows() {
    // made_ stays false here, so drop and the destructor of this inner holder leave the tables and
    // the flag to the outer one.
    if (rowsHeld()) return;
    db::Connection &c = session().db();
    const QString sel = session().strSelectBillsTable;
    db::requirePlainIdentifier(sel);
    const QString ledger = ledgerRowsTable(), shipped = goodsShippedRowsTable();
    // compiling costs more than these statements take to run: the wide columns of the rows
    // tables, without statistics, make the plans look dear enough for JIT
    settings_ = std::make_unique<db::PlannerBlock>(c, db::PlannerSettings().noCompiling());
    // the selection was filled just now: the planner learns its size and keys before the
    // statements join through it (only the columns they filter and join on, and upper(cSource),
    // by which they pick their rows)
    db::analyseWorkTable(c, sel,
                         db::Sample()
                             .of({QStringLiteral("cSource"), QStringLiteral("cVouType"), QStringLiteral("cBusType"), QStringLiteral("iSrcID"),
                                  QStringLiteral("iRdsID")})
                             .with(QStringLiteral("upper(cSource)"))
                             .onSqlite());
    // Tables left by a failed earlier run may still exist under the same session names, and CREATE
    // TABLE would fail on them.
    db::dropTableIfExists(c, ledger);
    db::dropTableIfExists(c, shipped);
    // rows in ledger order, the order the statements met them in when they joined the ledger
    run(QStringLiteral("CREATE TABLE %1 AS SELECT %2\nFROM %3 b\nJOIN Qv_Subsidiary s ON s.AutoID = b.iSrcID\n%4"
                       "WHERE upper(b.cSource) = 'SUB'\nORDER BY s.AutoID, b.AutoID")
            .arg(ledger, rowsSelect(QStringLiteral("s"), kLedgerRowColumns, QStringLiteral(" ven.cVenCode ven.cVenName")), sel,
                 QString::fromLatin1(kArchives).arg(QStringLiteral("s"), QStringLiteral("LEFT JOIN Vendor ven ON ven.cVenCode = s.cVenCode\n"))),
        {});
    run(QStringLiteral("CREATE TABLE %1 AS SELECT %2\nFROM %3 b\nJOIN Qv_EnSubsidiary e ON e.AutoID = b.iSrcID\n%4"
                       "WHERE upper(b.cSource) = 'EN'\nORDER BY e.AutoID, b.AutoID")
            .arg(shipped, rowsSelect(QStringLiteral("e"), kGoodsShippedRowColumns, QString()), sel,
                 QString::fromLatin1(kArchives).arg(QStringLiteral("e"), QString())),
        {});
    // the planner learns the tables' size and the spread of the columns the statements filter on
    const QStringList keys = {QStringLiteral("cVouType"), QStringLiteral("cBusType"), QStringLiteral("cPZID"), QStringLiteral("iYear")};
    db::analyseWorkTable(c, ledger, db::Sample().of(keys + QStringList{QStringLiteral("bRdFlag")}));
    db::analyseWorkTable(c, shipped, db::Sample().of(keys));
    // Set only after everything above succeeded. If a statement throws, the destructor does not
    // run for the unfinished object, so a flag set earlier would stay on and later holders would
    // rely on incomplete tables.
    rowsHeld() = made_ = true;
}

// Clears the flag only and runs no SQL. After drop made_ is already false, so nothing is left to
// do here.
SelectedRows::~SelectedRows() {
    if (made_) rowsHeld() = false;
}

// The tables are gone after this call, so statements built on ledgerFrom or goodsShippedFrom must
// have run before it. A second call does nothing.
void SelectedRows::drop() {
    if (!made_) return;
    db::Connection &c = session().db();
    db::dropTableIfExists(c, ledgerRowsTable());
    db::dropTableIfExists(c, goodsShippedRowsTable());
    if (settings_) settings_->restore();
    settings_.reset();
    rowsHeld() = made_ = false;
}

Values ledgerMapping() {
    Values v = commonMapping(QStringLiteral("s"));
    rowColumns(v, QStringLiteral("s"));
    // s.ID feeds both iRdsID and iOriVouAutoID, while the ledger row's own key goes to iQvSubID.
    for (const auto &[col, expr] : std::initializer_list<std::pair<const char *, const char *>>{
             {"iQvSubID", "s.AutoID"},       {"iRdsID", "s.ID"},           {"iOriVouAutoID", "s.ID"},
             {"cVenCode", "s.ven_cVenCode"}, {"cVenName", "s.ven_cVenName"}, {"bRdFlag", "s.bRdFlag"},
             {"iBG_Ctrl", "s.iBG_Ctrl"},     {"cpurordercode", "s.cpurordercode"}, {"centrustordercode", "s.centrustordercode"},
             {"cproordercode", "s.cproordercode"}, {"csaleordercode", "s.csaleordercode"}})
        v.emplace_back(QString::fromLatin1(col), QString::fromLatin1(expr));
    return v;
}

// Placeholders inside joins come before the year in the text, so their values must be bound first.
// The text ends right after the year test, without a blank or line break, so what follows has to
// begin with one.
QString ledgerFrom(const QString &joins) {
    return QStringLiteral("FROM %1 s\n").arg(ledgerRowsTable()) + joins + QStringLiteral("WHERE s.iYear = ?");
}

// The order codes and iBG_Ctrl get no expression here. Using this mapping with tail A makes
// insertSelect throw unless the caller adds them.
Values goodsShippedMapping() {
    Values v = commonMapping(QStringLiteral("e"));
    rowColumns(v, QStringLiteral("e"));
    // The goods-shipped rows table carries no vendor, so the vendor columns are NULLs cast to
    // text, and the direction flag is a constant 0.
    for (const auto &[col, expr] : std::initializer_list<std::pair<const char *, QString>>{
             {"iQvSubID", QStringLiteral("e.AutoID")}, {"iRdsID", QStringLiteral("e.OutID")}, {"iOriVouAutoID", QStringLiteral("e.OutID")},
             {"cVenCode", nullOf(QStringLiteral("cVenCode"))}, {"cVenName", nullOf(QStringLiteral("cVenName"))},
             {"bRdFlag", QStringLiteral("0")}})
        v.emplace_back(QString::fromLatin1(col), expr);
    return v;
}

QString goodsShippedFrom(const QString &joins) {
    return QStringLiteral("FROM %1 e\n").arg(goodsShippedRowsTable()) + joins + QStringLiteral("WHERE e.iYear = ? AND e.cPZID IS NULL");
}

QString standardMaterialJoin() { return QStringLiteral("LEFT JOIN Qv_Subsidiary_STSub st ON st.iQvSubID = s.AutoID\n"); }

// The inner join drops rows without a split, and the cross join turns each remaining one into
// four. The numbers 1 to 4 in k.n are what elementCost and elementAmount choose by, so the three
// texts must keep the same order.
QString costElementsJoin(const QString &splitTable, const QString &keyColumn, const QString &of) {
    return QStringLiteral("JOIN %1 el ON el.%2 = %3.AutoID\n"
                          "CROSS JOIN (SELECT 1 AS n, '人工费用' AS cElement UNION ALL SELECT 2, '固定制造费用'\n"
                          "  UNION ALL SELECT 3, '变动制造费用' UNION ALL SELECT 4, '委外加工费用') k\n")
        .arg(splitTable, keyColumn, of);
}

QString elementCost() {
    return QStringLiteral("CASE k.n WHEN 1 THEN el.fLaborStdCost WHEN 2 THEN el.fManuFixCost WHEN 3 THEN el.fManuVarCost "
                          "ELSE el.fOmCost END");
}

QString elementAmount() {
    return QStringLiteral("CASE k.n WHEN 1 THEN el.fLaborStdPrice WHEN 2 THEN el.fManuFixPrice WHEN 3 THEN el.fManuVarPrice "
                          "ELSE el.fOmPrice END");
}

namespace {

struct Item {
    const char *name;
    const char *column;
};
// The position in the list is the item's number k.n. itemsJoin and itemAmount both count through
// this list, so a caption stays with its column when entries are added or moved.
const std::vector<Item> &items(Family f) {
    static const std::vector<Item> difference = {
        {"材料量差", "fInvQuanDif"},
        {"材料价差", "fInvPriceDif"},
        {"人工费用效率差", "fLbrQuanDif"},
        {"人工费用费率差", "fLbrPriceDif"},
        {"耗用半成品人工差异", "fSemiLbrQuanDif"},
        {"固定制造费用效率差", "fManuFixQuanDif"},
        {"固定制造费用费率差", "fManuFixPriceDif"},
        {"耗用半成品固定制造差异", "fSemiManuFixQuanDif"},
        {"变动制造费用效率差", "fManuVarQuanDif"},
        {"变动制造费用费率差", "fManuVarPriceDif"},
        {"耗用半成品变动制造差异", "fSemiManuVarQuanDif"},
        {"委外加工费差异", "fOmCostDif"},
        {"耗用半成品委外加工费用差异", "fSemiOmQuanDif"},
    };
    static const std::vector<Item> standard = {
        {"材料标准", "fInvStdPrice"},     {"人工标准", "fLaborStdPrice"}, {"固定制造标准", "fManuFixPrice"},
        {"变动制造标准", "fManuVarPrice"}, {"委外加工标准", "fOmPrice"},
    };
    return f == Family::Difference ? difference : standard;
}

} // namespace

QString itemsJoin(Family f, const QString &splitTable, const QString &keyColumn, const QString &of) {
    QStringList kinds;
    int n = 0;
    for (const Item &i : items(f)) {
        ++n;
        // Only the first SELECT names the columns, because a UNION takes its names from there. The
        // text starts with SELECT 1 AS n, '材料量差' AS cItem and goes on with SELECT 2, '材料价差'.
        kinds << (n == 1 ? QStringLiteral("SELECT %2 AS n, '%1' AS cItem") : QStringLiteral("SELECT %2, '%1'"))
                     .arg(QString::fromUtf8(i.name))
                     .arg(n);
    }
    return QStringLiteral("JOIN %1 sp ON sp.%2 = %3.AutoID\nCROSS JOIN (%4) k\n")
        .arg(splitTable, keyColumn, of, kinds.join(QStringLiteral(" UNION ALL ")));
}

// Needs the aliases k and sp from itemsJoin and the same family. With another family the numbers
// would pick columns that do not belong to the captions.
QString itemAmount(Family f) {
    QString out = QStringLiteral("CASE k.n");
    int n = 0;
    for (const Item &i : items(f)) out += QStringLiteral(" WHEN %1 THEN sp.%2").arg(++n).arg(QString::fromLatin1(i.column));
    return out + QStringLiteral(" END");
}

// For the suffix 标准 the start is length - 1: 人工标准 has 4 characters, so the text from the 3rd on is
// compared and matches. A shorter x cannot equal the suffix. x is written twice, so a placeholder
// in it would need its value bound twice.
QString endsIn(const QString &x, const QString &suffix) {
    return QStringLiteral("substr(%1, length(%1) - %2) = '%3'").arg(x).arg(suffix.size() - 1).arg(suffix);
}

void run(const QString &sql, const db::Params &params) { session().db().execute(sql, params); }

} // namespace ledgerwick::modpz::lineparts

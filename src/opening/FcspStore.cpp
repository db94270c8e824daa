/*
 * Builds the SQL behind the lists of opening rows (iMonth = 0) of Qv_EnSubsidiary and writes those
 * rows with their two companions: the standard-cost split in Qv_EnSubsidiary_STSub and the
 * variances in bw_CO_EnSubsidiary. A Statement carries its text with the values of its positional
 * marks, so pieces must be joined in the order in which their marks stand. GetFromXsFcsp inserts
 * openings from the sales documents, has SplitStdCost price them, marks the sources through
 * writeMarks and, under standard cost, fills the accounts with FillHeads. DeleteQCFCSP removes the
 * same set of rows and clears the marks. ModeRows defines that set for the bulk steps, which
 * expect the opening under the alias e.
 */
#include "opening/FcspStore.h"

#include "common/modRights.h"
#include "opening/QcStdSplit.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QHash>

#include <pugixml.hpp>

#include <sstream>

namespace fcsp {

namespace {

// Compared with the first two characters of cBusType, so it must stay exactly two characters long.
// writeMarks also binds it as the whole business type of an invoice head.
const QString kConsignmentPrefix = QStringLiteral("委托");

// The 18 account joins of the column-set shape: alias, the table that holds the code, its column.
struct AccountJoin {
    // Serves three times in a join: as the alias of Code, as the prefix of cCode_Name and, with a
    // "c" before it, as the code column. InvStdCode therefore joins on
    // Qv_EnSubsidiary_STSub.cInvStdCode.
    const char *alias;
    const char *table;
};
// The order is a contract: the first five entries run parallel to StdAccountPairs and the other
// thirteen to DifAccountPairs, because offered() picks the aliases by index i and 5 + i.
// Reordering one list alone would show account names under the wrong codes.
const AccountJoin kAccountJoins[] = {
    {"InvStdCode", "Qv_EnSubsidiary_STSub"},        {"LaborStdCode", "Qv_EnSubsidiary_STSub"},
    {"ManuFixCode", "Qv_EnSubsidiary_STSub"},       {"ManuVarCode", "Qv_EnSubsidiary_STSub"},
    {"OmCode", "Qv_EnSubsidiary_STSub"},            {"InvPriceDifCode", "bw_CO_EnSubsidiary"},
    {"InvQuanDifCode", "bw_CO_EnSubsidiary"},       {"LbrQuanDifCode", "bw_CO_EnSubsidiary"},
    {"LbrPriceDifCode", "bw_CO_EnSubsidiary"},      {"ManuFixQuanDifCode", "bw_CO_EnSubsidiary"},
    {"ManuFixPriceDifCode", "bw_CO_EnSubsidiary"},  {"ManuVarQuanDifCode", "bw_CO_EnSubsidiary"},
    {"ManuVarPriceDifCode", "bw_CO_EnSubsidiary"},  {"OmCostDifCode", "bw_CO_EnSubsidiary"},
    {"SemiLbrDifCode", "bw_CO_EnSubsidiary"},       {"SemiManuFixDifCode", "bw_CO_EnSubsidiary"},
    {"SemiManuVarDifCode", "bw_CO_EnSubsidiary"},   {"SemiOmDifCode", "bw_CO_EnSubsidiary"},
};

// The joins both shapes share after the ledger and the split (the account joined on cOutHead).
QString archiveJoins() {
    // Left joins keep an opening in the list when its archive record is missing; its names are
    // then empty. Inventory has to come before ComputationUnit and before freeItemJoin, which both
    // refer to it. Accounts are kept by year, hence the second condition on Code.
    return QStringLiteral(
        " LEFT JOIN Inventory ON Qv_EnSubsidiary.cInvCode = Inventory.cInvCode\r\n"
        " LEFT JOIN Warehouse ON Qv_EnSubsidiary.cWhCode = Warehouse.cWhCode\r\n"
        " LEFT JOIN Rd_Style ON Qv_EnSubsidiary.cRdCode = Rd_Style.cRdCode\r\n"
        " LEFT JOIN Customer ON Qv_EnSubsidiary.cCusCode = Customer.cCusCode\r\n"
        " LEFT JOIN Department ON Qv_EnSubsidiary.cAccDep = Department.cDepCode\r\n"
        " LEFT JOIN Person ON Qv_EnSubsidiary.cPersonCode = Person.cPersonCode\r\n"
        " LEFT JOIN Code ON Qv_EnSubsidiary.cOutHead = Code.cCode AND Qv_EnSubsidiary.iYear = Code.iYear\r\n"
        " LEFT JOIN ComputationUnit ON Inventory.cComunitCode = ComputationUnit.cComunitCode\r\n");
}

// A standard-cost view row matches when each of its free items is empty or the row's.
QString freeItemJoin() {
    // Needs Inventory joined beforehand. A filled free item of the view must equal the row's; a
    // null in the row does not equal it, so that view row is then not joined.
    QString s = QStringLiteral(" LEFT JOIN InvCheckFreeQv870 ON InvCheckFreeQv870.cInvCode = Inventory.cInvCode");
    // QString::arg replaces each occurrence of the same marker, so one argument numbers the three
    // column names of a condition. Many statements below rely on this.
    for (int i = 1; i <= 10; ++i)
        s += QStringLiteral(" AND (COALESCE(InvCheckFreeQv870.cFree%1, '') = '' OR Qv_EnSubsidiary.cFree%1 = InvCheckFreeQv870.cFree%1)")
                 .arg(i);
    return s + QStringLiteral("\r\n");
}

// Text and values grow in the same call because the marks are positional. A piece whose values
// were added later, or in another order, would shift the values of the marks after it.
void append(Statement &to, const QString &sql, const db::Params &values = {}) {
    to.sql += sql;
    to.values += values;
}

// WHERE of both shapes: openings, rights, the user's conditions.
void appendWhere(Statement &st, const Filter &f) {
    // The constant test comes first so that the pieces of RightsConditions, which start with AND,
    // have a condition to follow.
    append(st, QStringLiteral(" WHERE Qv_EnSubsidiary.iMonth = 0\r\n"));
    const Statement rights = RightsConditions();
    append(st, rights.sql, rights.values);
    const Statement cond = Conditions(f);
    // Conditions returns at least the warehouse test, "1 = 0" when no warehouse is given, so this
    // AND is not left without a right side.
    append(st, QStringLiteral(" AND ") + cond.sql + QStringLiteral("\r\n"), cond.values);
}

// key -> expression of the column-set shape, in the default order.
const QVector<QPair<QString, QString>> &offered() {
    // Built once on first use and then shared by reference. A key is both the name that a column
    // set may ask for and the alias of the result column, so renaming one changes what callers
    // receive. The order here is the order of OfferedKeys.
    static const QVector<QPair<QString, QString>> list = [] {
        QVector<QPair<QString, QString>> l;
        auto add = [&l](const QString &key, const QString &expr) { l.append({key, expr}); };
        const QString e = QStringLiteral("Qv_EnSubsidiary.");
        for (const char *k : {"cVouCode", "dVouDate", "cBusType", "cInvCode"}) add(QString::fromLatin1(k), e + QString::fromLatin1(k));
        add(QStringLiteral("cInvName"), QStringLiteral("Inventory.cInvName"));
        add(QStringLiteral("cInvAddCode"), QStringLiteral("Inventory.cInvAddCode"));
        add(QStringLiteral("cInvStd"), QStringLiteral("Inventory.cInvStd"));
        add(QStringLiteral("cInvM_Unit"), QStringLiteral("ComputationUnit.cComUnitName"));
        for (int i = 1; i <= 10; ++i) add(QStringLiteral("cFree%1").arg(i), e + QStringLiteral("cFree%1").arg(i));
        add(QStringLiteral("cWhName"), QStringLiteral("Warehouse.cWhName"));
        add(QStringLiteral("cCusName"), QStringLiteral("Customer.cCusName"));
        add(QStringLiteral("cDepName"), QStringLiteral("Department.cDepName"));
        add(QStringLiteral("cPersonName"), QStringLiteral("Person.cPersonName"));
        // The key's spelling differs from the column's in one letter's case. Lookups ignore case,
        // but the result column carries the key's spelling.
        add(QStringLiteral("iAoutQuantity"), e + QStringLiteral("iAOutQuantity"));
        add(QStringLiteral("iAInQuantity"), e + QStringLiteral("iAInQuantity"));
        add(QStringLiteral("iAInPrice"), e + QStringLiteral("iAInPrice"));
        add(QStringLiteral("iInCost"), e + QStringLiteral("iInCost"));
        add(QStringLiteral("cOutHead"), e + QStringLiteral("cOutHead"));
        add(QStringLiteral("cCode_name"), QStringLiteral("Code.cCode_Name"));
        // Four columns per cost element: unit cost, amount, account code and account name. The
        // loop takes the same index from StdUnitKeys, StdAmountKeys, StdAccountPairs and
        // kAccountJoins, so these must list the elements in one order.
        for (int i = 0; i < 5; ++i) {
            add(StdUnitKeys()[i], QStringLiteral("Qv_EnSubsidiary_STSub.") + StdUnitKeys()[i]);
            add(StdAmountKeys()[i], QStringLiteral("Qv_EnSubsidiary_STSub.") + StdAmountKeys()[i]);
            add(StdAccountPairs()[i].first, QStringLiteral("Qv_EnSubsidiary_STSub.") + StdAccountPairs()[i].first);
            add(StdAccountPairs()[i].second, QString::fromLatin1(kAccountJoins[i].alias) + QStringLiteral(".cCode_Name"));
        }
        // Two columns per variance, the value per unit and the stored amount. An amount of 50 on a
        // shipped quantity of 20 shows 2.5 per unit; the factor 1.0 keeps the division from being
        // done in integers.
        for (const KeyPair &p : DifPairs()) {
            const QString amount = QStringLiteral("bw_CO_EnSubsidiary.") + p.second;
            // per unit of the shipped quantity; a row without quantity shows the amount
            add(p.first, QStringLiteral("CASE WHEN COALESCE(Qv_EnSubsidiary.iAOutQuantity, 0) = 0 THEN %1 "
                                        "ELSE %1 * 1.0 / Qv_EnSubsidiary.iAOutQuantity END")
                             .arg(amount));
            add(p.second, amount);
        }
        // The offset 5 skips the standard-cost aliases at the head of kAccountJoins.
        for (int i = 0; i < DifAccountPairs().size(); ++i) {
            add(DifAccountPairs()[i].first, QStringLiteral("bw_CO_EnSubsidiary.") + DifAccountPairs()[i].first);
            add(DifAccountPairs()[i].second, QString::fromLatin1(kAccountJoins[5 + i].alias) + QStringLiteral(".cCode_Name"));
        }
        add(QStringLiteral("cMemo"), e + QStringLiteral("cMemo"));
        add(QStringLiteral("AutoID"), e + QStringLiteral("AutoID"));
        return l;
    }();
    return list;
}

// Returns an empty string for a key that is not offered; callers test the key with canonicalKey
// first, so an empty expression does not reach the SQL.
QString offeredExpression(const QString &key) {
    for (const auto &p : offered())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

// Returns the list's own spelling, not the caller's. What ColumnSetListStatement pastes into its
// text thus comes from the fixed list, and user input only selects from it. An empty result means
// that the key is unknown.
QString canonicalKey(const QString &key) {
    for (const auto &p : offered())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return p.first;
    return {};
}

} // namespace

QString ColumnSetKey(int mode, bool standardCost) {
    if (standardCost) return isConsignment(mode) ? QStringLiteral("Qv1219") : QStringLiteral("Qv1218");
    return isConsignment(mode) ? QStringLiteral("Qv1217") : QStringLiteral("Qv1216");
}

// The first of a pair is the stored code column, the second the key of the account's name, which
// is not stored but read through the Code join. StoreStdAccount also uses the first halves as its
// list of permitted columns.
const QVector<KeyPair> &StdAccountPairs() {
    static const QVector<KeyPair> l = {{QStringLiteral("cInvStdCode"), QStringLiteral("cInvStdName")},
                                       {QStringLiteral("cLaborStdCode"), QStringLiteral("cLaborStdName")},
                                       {QStringLiteral("cManuFixCode"), QStringLiteral("cManuFixName")},
                                       {QStringLiteral("cManuVarCode"), QStringLiteral("cManuVarName")},
                                       {QStringLiteral("cOmCode"), QStringLiteral("cOmName")}};
    return l;
}

// Both names come from one stem: InvPriceDif gives cInvPriceDifCode and cInvPriceDifName. The
// order has to match kAccountJoins from its sixth entry on.
const QVector<KeyPair> &DifAccountPairs() {
    static const QVector<KeyPair> l = [] {
        QVector<KeyPair> v;
        for (const char *k : {"InvPriceDif", "InvQuanDif", "LbrQuanDif", "LbrPriceDif", "ManuFixQuanDif", "ManuFixPriceDif",
                              "ManuVarQuanDif", "ManuVarPriceDif", "OmCostDif", "SemiLbrDif", "SemiManuFixDif", "SemiManuVarDif",
                              "SemiOmDif"})
            v.append({QStringLiteral("c%1Code").arg(QLatin1String(k)), QStringLiteral("c%1Name").arg(QLatin1String(k))});
        return v;
    }();
    return l;
}

// The second of a pair is the stored amount column, the first the key of the value per unit, which
// is computed when listed: fInvPriceDif and fInvPriceDifCost. The order differs from
// DifAccountPairs (labour price comes before labour quantity here), so the two lists must not be
// paired by index. A variance added here also enters the sums of ReCalcInPrice and priceFromSplit.
const QVector<KeyPair> &DifPairs() {
    static const QVector<KeyPair> l = [] {
        QVector<KeyPair> v;
        for (const char *k : {"fInvPriceDif", "fInvQuanDif", "fLbrPriceDif", "fLbrQuanDif", "fLbrSemiDif", "fManuFixQuanDif",
                              "fManuFixPriceDif", "fSemiManuFixDif", "fManuVarQuanDif", "fManuVarPriceDif", "fSemiManuVarDif",
                              "fOmCostDif", "fSemiOmDif"})
            v.append({QLatin1String(k) + QStringLiteral("Cost"), QLatin1String(k)});
        return v;
    }();
    return l;
}

// Despite the similar names, the keys here are costs per unit, while those of StdAmountKeys are
// the amounts for the opening quantity. kUnitCosts and kStdAmounts further down repeat the two
// lists and have to be changed with them.
const QStringList &StdUnitKeys() {
    static const QStringList l = {QStringLiteral("fInvStdCost"), QStringLiteral("fLaborStdCost"), QStringLiteral("fManuFixCost"),
                                  QStringLiteral("fManuVarCost"), QStringLiteral("fOmCost")};
    return l;
}

const QStringList &StdAmountKeys() {
    static const QStringList l = {QStringLiteral("fInvStdPrice"), QStringLiteral("fLaborStdPrice"), QStringLiteral("fManuFixPrice"),
                                  QStringLiteral("fManuVarPrice"), QStringLiteral("fOmPrice")};
    return l;
}

QStringList OfferedKeys() {
    QStringList keys;
    for (const auto &p : offered()) keys << p.first;
    return keys;
}

// Accepts exactly what ColumnSetListStatement would take: surrounding blanks and letter case do
// not matter.
bool IsOfferedKey(const QString &key) { return !canonicalKey(key.trimmed()).isEmpty(); }

// Text and values are collected side by side and joined at the end, so a part must add its values
// in the order of its marks. The result has no leading AND or WHERE; the caller supplies it.
Statement Conditions(const Filter &f) {
    QStringList parts;
    db::Params values;
    if (f.warehouses.isEmpty()) {
        // An empty warehouse list means no rows, not every warehouse. It also avoids an empty IN
        // list, which is not valid in standard SQL.
        parts << QStringLiteral("1 = 0");
    } else {
        // One mark per warehouse: three codes give IN (?,?,?) with three values.
        QStringList marks;
        for (const QString &wh : f.warehouses) {
            marks << QStringLiteral("?");
            values << wh;
        }
        parts << QStringLiteral("Qv_EnSubsidiary.cWhCode IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // For conditions with exactly one mark. A part with two marks, such as the pair of sales types
    // below, has to fill parts and values itself.
    auto add = [&](const QString &sql, const QVariant &v) {
        parts << sql;
        values << v;
    };
    // A class takes in its subclasses, since the codes are compared by their beginning: 01 also
    // finds 0102. The ESCAPE character here has to be the one that likeStartsWith uses in its
    // pattern.
    if (!f.invClass.trimmed().isEmpty())
        add(QStringLiteral("Inventory.cInvCCode LIKE ? ESCAPE '\\'"), db::likeStartsWith(f.invClass.trimmed()));
    // Both bounds are inclusive, and a blank one leaves its side open.
    if (!f.invFrom.trimmed().isEmpty()) add(QStringLiteral("Qv_EnSubsidiary.cInvCode >= ?"), f.invFrom.trimmed());
    if (!f.invTo.trimmed().isEmpty()) add(QStringLiteral("Qv_EnSubsidiary.cInvCode <= ?"), f.invTo.trimmed());
    if (!f.cusClass.trimmed().isEmpty())
        add(QStringLiteral("Customer.cCCCode LIKE ? ESCAPE '\\'"), db::likeStartsWith(f.cusClass.trimmed()));
    // Customer is joined from the left, so a customer condition also drops the openings without a
    // customer: a comparison with null is not true.
    if (!f.cusFrom.trimmed().isEmpty()) add(QStringLiteral("Customer.cCusCode >= ?"), f.cusFrom.trimmed());
    if (!f.cusTo.trimmed().isEmpty()) add(QStringLiteral("Customer.cCusCode <= ?"), f.cusTo.trimmed());
    // In consignment mode salesAsShipped has no effect. The instalment branches name their
    // business types exactly and so are narrower than ModeRows, which takes in every opening
    // without the consignment prefix.
    if (isConsignment(f.mode)) {
        // the test the fetch and the deletion use, so every row they see is listed
        add(QStringLiteral("substr(COALESCE(Qv_EnSubsidiary.cBusType, ''), 1, 2) = ?"), kConsignmentPrefix);
    } else if (f.salesAsShipped) {
        parts << QStringLiteral("Qv_EnSubsidiary.cBusType IN (?, ?)");
        values << QStringLiteral("普通销售") << QStringLiteral("分期收款");
    } else {
        add(QStringLiteral("Qv_EnSubsidiary.cBusType = ?"), QStringLiteral("分期收款"));
    }
    // Year 0 stands for no restriction by year.
    if (f.year != 0) add(QStringLiteral("Qv_EnSubsidiary.iYear = ?"), f.year);
    return {parts.join(QStringLiteral(" AND ")), values};
}

// One condition per kind of right; where GetRightWhere returns an empty one, nothing is added. The
// pieces start with AND, so they can only follow an existing condition, and the inventory test
// needs the Inventory join in the statement.
Statement RightsConditions() {
    Statement st;
    const struct {
        const char *field, *kind;
    } asks[] = {{"Qv_EnSubsidiary.cWhCode", "仓库"}, {"Qv_EnSubsidiary.cAccDep", "部门"}, {"Inventory.iid", "存货"}};
    for (const auto &a : asks) {
        const ledgerwick::SqlCondition c = ledgerwick::GetRightWhere(QString::fromLatin1(a.field), QString::fromUtf8(a.kind), false);
        if (!c.isEmpty()) append(st, QStringLiteral(" AND ") + c.sql, c.values);
    }
    return st;
}

// The marks in the column list (the decimals) come before those of the WHERE, which is why their
// values are appended together with the SELECT text.
Statement FixedListStatement(const Filter &f, int quanDec, int priceDec) {
    const QString e = QStringLiteral("Qv_EnSubsidiary.");
    QStringList cols;
    db::Params values;
    // texts of n decimals, as the list shows them
    auto text = [&](const QString &expr, const QString &as, std::optional<int> dec) {
        // With a number of decimals, the precision is a mark and its value is pushed at that
        // moment, so the calls must stay in column order. Without one, two decimals are fixed in
        // the text. ltrim removes the padding that the width of 20 produces.
        if (dec) {
            cols << QStringLiteral("ltrim(str(%1, 20, CAST(? AS INTEGER))) AS %2").arg(expr, as);
            values << *dec;
        } else {
            cols << QStringLiteral("ltrim(str(%1, 20, 2)) AS %2").arg(expr, as);
        }
    };
    for (const char *k : {"cVouCode", "dVouDate", "cInvCode"}) cols << e + QLatin1String(k) + QStringLiteral(" AS ") + QLatin1String(k);
    cols << QStringLiteral("Inventory.cInvName AS cInvName") << QStringLiteral("Inventory.cInvAddCode AS cInvAddCode")
         << QStringLiteral("Inventory.cInvStd AS cInvStd") << QStringLiteral("ComputationUnit.cComUnitName AS cInvM_Unit");
    for (int i = 1; i <= 10; ++i) cols << e + QStringLiteral("cFree%1 AS cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) cols << QStringLiteral("Inventory.cInvDefine%1 AS cInvDefine%1").arg(i);
    // Quantities use quanDec, the opening unit cost further down uses priceDec, and the amounts
    // between them have two decimals.
    text(e + QStringLiteral("iAOutQuantity"), QStringLiteral("iAoutQuantity"), quanDec);
    // The shipped amounts are computed here from the shipped quantity and the split's unit cost,
    // not read from the stored column: 10 shipped at 2.5 shows 25.00.
    text(e + QStringLiteral("iAOutQuantity * ST.fInvStdCost"), QStringLiteral("iAOutPrice"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fLaborStdCost"), QStringLiteral("fOutLaborStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fManuFixCost"), QStringLiteral("fOutManuFixStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fManuVarCost"), QStringLiteral("fOutManuVarStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fOmCost"), QStringLiteral("fOutOmCostE"), std::nullopt);
    // The part of the shipment that is no longer open: 10 shipped with 4 still in the opening
    // gives 6. A null on either side counts as 0.
    text(QStringLiteral("COALESCE(Qv_EnSubsidiary.iAOutQuantity, 0) - COALESCE(Qv_EnSubsidiary.iAInQuantity, 0)"),
         QStringLiteral("JsQuantity"), quanDec);
    for (const char *k : {"MatilCostE", "LaborStdCostE", "ManuFixStdCostE", "ManuVarStdCostE", "OmCostE"})
        text(e + QLatin1String(k), QLatin1String(k), std::nullopt);
    text(e + QStringLiteral("iInCost"), QStringLiteral("iInCost"), priceDec);
    text(e + QStringLiteral("iAInQuantity"), QStringLiteral("iAInQuantity"), quanDec);
    for (const char *k : {"MatilCostE1", "LaborStdCostE1", "ManuFixStdCostE1", "ManuVarStdCostE1", "OmCostE1"})
        text(e + QLatin1String(k), QLatin1String(k), std::nullopt);
    for (const char *k : {"cOiqtCost", "imaterialfeeDif", "fLaborCostEffRateDif", "fLaborCostRateDif", "fManuFixCostEffRateDif",
                          "fManuFixCostRateDif", "fManuVarCostEffRateDif", "fManuVarCostRateDif", "fOmCostEDif"})
        cols << e + QLatin1String(k) + QStringLiteral(" AS ") + QLatin1String(k);
    cols << QStringLiteral("Warehouse.cWhName AS cWhName") << QStringLiteral("Customer.cCusName AS cCusName")
         << QStringLiteral("Department.cDepName AS cDepName") << QStringLiteral("Person.cPersonName AS cPersonName");
    cols << e + QStringLiteral("cItemCName AS citemCname") << e + QStringLiteral("cName AS cName")
         << e + QStringLiteral("cOutHead AS cOutHead") << QStringLiteral("Code.cCode_Name AS cCode_name") << e + QStringLiteral("cMemo AS cMemo");
    // The numbers 17 to 21 are not selected in this list; the two loops follow the same ranges as
    // the insert of the fetch.
    for (int i = 1; i <= 16; ++i) cols << e + QStringLiteral("cDefine%1 AS cDefine%1").arg(i);
    for (int i = 22; i <= 37; ++i) cols << e + QStringLiteral("cDefine%1 AS cDefine%1").arg(i);
    cols << e + QStringLiteral("AutoID AS Autoid");

    Statement st;
    append(st, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral("\r\n"), values);
    // The split is summed per opening first, so an opening with several split rows still appears
    // once. The inner join leaves out openings without a split row; AddMissingStdCostRows can
    // supply such rows.
    append(st, QStringLiteral(
                   " FROM Qv_EnSubsidiary\r\n"
                   " INNER JOIN (SELECT iQvEnSubID, SUM(fInvStdCost) AS fInvStdCost, SUM(fLaborStdCost) AS fLaborStdCost,"
                   " SUM(fManuFixCost) AS fManuFixCost, SUM(fManuVarCost) AS fManuVarCost, SUM(fOmCost) AS fOmCost"
                   " FROM Qv_EnSubsidiary_STSub GROUP BY iQvEnSubID) ST ON Qv_EnSubsidiary.AutoID = ST.iQvEnSubID\r\n"));
    // The joins must precede appendWhere, whose conditions refer to Inventory and Customer.
    append(st, archiveJoins() + freeItemJoin());
    appendWhere(st, f);
    return st;
}

// Takes the column choice and the order from the user's column set and lets through only offered
// keys. Unknown entries are dropped silently, so an outdated set still gives a working statement.
Statement ColumnSetListStatement(const Filter &f, const QStringList &selectKeys, const QString &orderText) {
    QStringList cols;
    bool hasId = false;
    for (const QString &raw : selectKeys) {
        const QString key = canonicalKey(raw.trimmed());
        if (key.isEmpty()) continue;  // not a column of this statement
        // Works with an exact comparison because canonicalKey has already restored the list's
        // spelling.
        hasId = hasId || key == QLatin1String("AutoID");
        cols << offeredExpression(key) + QStringLiteral(" AS ") + key;
    }
    // editing needs the row's id whatever the user's set shows
    if (!hasId) cols << QStringLiteral("Qv_EnSubsidiary.AutoID AS AutoID");

    Statement st;
    append(st, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral("\r\n"));
    // Left joins, unlike the fixed list: an opening without split or variance rows is still
    // listed, with those columns empty.
    append(st, QStringLiteral(" FROM Qv_EnSubsidiary\r\n"
                              " LEFT JOIN Qv_EnSubsidiary_STSub ON Qv_EnSubsidiary.AutoID = Qv_EnSubsidiary_STSub.iQvEnSubID\r\n"
                              " LEFT JOIN bw_CO_EnSubsidiary ON Qv_EnSubsidiary.AutoID = bw_CO_EnSubsidiary.iQvSubID\r\n"));
    const int year = f.year;
    // One join to Code per account column, under its own alias, so that eighteen names can appear
    // in one row. The year is bound once per join, and these values come before those of the
    // WHERE.
    for (const AccountJoin &j : kAccountJoins) {
        const QString alias = QString::fromLatin1(j.alias);
        append(st, QStringLiteral(" LEFT JOIN Code %1 ON %2.c%1 = %1.cCode AND %1.iYear = ?\r\n").arg(alias, QLatin1String(j.table)), {year});
    }
    append(st, archiveJoins() + freeItemJoin());
    appendWhere(st, f);

    // the column set's order, each item one of the statement's keys
    QStringList order;
    // Reads items such as "cInvCode desc" and turns that one into "Qv_EnSubsidiary.cInvCode DESC".
    // An item with an unknown key, a third word or a direction other than ASC or DESC is skipped
    // without affecting the others.
    for (const QString &item : orderText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // simplified() reduces runs of blanks to one, so the split yields clean words. value()
        // returns an empty string where a word is missing, which makes a blank item fail the key
        // test and a missing direction count as none.
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        const QString key = canonicalKey(words.value(0));
        if (key.isEmpty() || words.size() > 2) continue;
        const QString dir = words.value(1).toUpper();
        if (!dir.isEmpty() && dir != QLatin1String("ASC") && dir != QLatin1String("DESC")) continue;
        order << offeredExpression(key) + (dir.isEmpty() ? QString() : QLatin1Char(' ') + dir);
    }
    // When no item survives, the clause is left out and the database decides the order.
    if (!order.isEmpty()) append(st, QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    return st;
}

// Sets CanModify to 1 on the elements below Data whose cFld is cOutHead in any letter case, and
// returns the document otherwise unchanged in content. Text that does not parse raises a usage
// error.
QString SetCanModifyinfo(const QString &xml) {
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("unreadable column format"));
    for (const pugi::xpath_node &n : doc.select_nodes("//Data/*")) {
        pugi::xml_node col = n.node();
        if (QString::fromUtf8(col.attribute("cFld").value()).toLower() != QLatin1String("couthead")) continue;
        pugi::xml_attribute a = col.attribute("CanModify");
        // Looking up a missing attribute gives an empty handle, on which set_value would have no
        // effect; it therefore has to be appended first.
        if (!a) a = col.append_attribute("CanModify");
        a.set_value("1");
    }
    std::ostringstream out;
    // Written raw and without a declaration, so that neither indentation nor an XML header is
    // added to the stored format. pugixml writes UTF-8 by default, which fromStdString expects.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

bool HasOpeningRows(db::Connection &c, int year, int mode) {
    // The two modes share one statement and differ in the operator alone. COALESCE places a row
    // without a business type on the instalment side, because an empty string differs from the
    // prefix while a null would satisfy neither test.
    const QString test = isConsignment(mode) ? QStringLiteral("=") : QStringLiteral("<>");
    const db::Recordset rs = c.query(QStringLiteral("SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0"
                                                    " AND substr(COALESCE(cBusType, ''), 1, 2) %1 ? LIMIT 1")
                                         .arg(test),
                                     {year, kConsignmentPrefix});
    return !rs.isEmpty();
}

// Adds what is missing for the openings of the year in both modes and leaves existing rows as they
// are. Running it again adds no second row for an opening that already has one.
void AddMissingStdCostRows(db::Connection &c, int year) {
    // A part matches when, for each free item that the inventory configures, it holds the row's
    // value and is empty for the others. With only the first item configured and a row value of
    // "red", the part needs Free1 = "red" and nothing in Free2 to Free10.
    QString freeMatch;
    for (int k = 1; k <= 10; ++k)
        freeMatch += QStringLiteral(" AND COALESCE(p.Free%1, '') = CASE WHEN i.bConfigFree%1 = 1 THEN COALESCE(e.cFree%1, '') ELSE '' END")
                         .arg(k);
    db::Transaction tx(c);
    // MIN picks one part when several match, and an opening without a matching part gets no
    // variance row. The period is the year times 100, month 0: 2024 gives 202400.
    c.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod, iPartID)"
                             " SELECT x.AutoID, x.iYear * 100, x.PartId FROM ("
                             "  SELECT e.AutoID, e.iYear, (SELECT MIN(p.PartId) FROM bas_part p WHERE p.InvCode = e.cInvCode%1) AS PartId"
                             "  FROM Qv_EnSubsidiary e JOIN Inventory i ON i.cInvCode = e.cInvCode"
                             "  WHERE e.iYear = ? AND e.iMonth = 0"
                             "  AND NOT EXISTS (SELECT 1 FROM bw_CO_EnSubsidiary b WHERE b.iQvSubID = e.AutoID)) x"
                             " WHERE x.PartId IS NOT NULL")
                  .arg(freeMatch),
              {year});
    // Unlike the variance row, the split row needs no part, so openings without a matching part
    // receive one too. Its costs and accounts stay unset.
    c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, dCreateDate)"
                             " SELECT e.AutoID, CURRENT_TIMESTAMP FROM Qv_EnSubsidiary e"
                             " WHERE e.iYear = ? AND e.iMonth = 0"
                             " AND NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub s WHERE s.iQvEnSubID = e.AutoID)"),
              {year});
    tx.commit();
}

// found tells a missing row from a row with empty codes; in both cases the three texts are empty.
// The department is the one from cAccDep, the column that RightsConditions and the Department join
// use as well.
RowCodes ReadRowCodes(db::Connection &c, qint64 autoId) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT cWhCode, cAccDep, cInvCode FROM Qv_EnSubsidiary WHERE AutoID = ?"), {autoId});
    RowCodes codes;
    if (rs.isEmpty()) return codes;
    codes.found = true;
    codes.warehouse = rs.at(0, 0).toString().trimmed();
    codes.department = rs.at(0, 1).toString().trimmed();
    codes.inventory = rs.at(0, 2).toString().trimmed();
    return codes;
}

namespace {

// A blank code is stored as null, so clearing an account and never having set one look the same.
QVariant codeParam(const QString &code) { return code.trimmed().isEmpty() ? db::nullParam() : QVariant(code.trimmed()); }

// Compares exactly, including letter case. The two callers paste the key into an UPDATE as a
// column name, so this test decides which names can get there.
bool hasKey(const QVector<KeyPair> &pairs, const QString &key, bool second) {
    for (const KeyPair &p : pairs)
        if ((second ? p.second : p.first) == key) return true;
    return false;
}

} // namespace

void StoreOutHead(db::Connection &c, qint64 autoId, const QString &code) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET cOutHead = ? WHERE AutoID = ?"), {codeParam(code), autoId});
    tx.commit();
}

// standardCost selects both the permitted keys and the table: the split accounts in one case, the
// variance accounts in the other. A key from the other list is refused before a transaction is
// opened. The update changes nothing when the opening has no row in that table.
void StoreStdAccount(db::Connection &c, qint64 autoId, const QString &codeKey, const QString &code, bool standardCost) {
    if (!hasKey(standardCost ? StdAccountPairs() : DifAccountPairs(), codeKey, false))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("not an account column of the split: ") + codeKey);
    const QString sql = standardCost ? QStringLiteral("UPDATE Qv_EnSubsidiary_STSub SET %1 = ? WHERE iQvEnSubID = ?")
                                     : QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 = ? WHERE iQvSubID = ?");
    db::Transaction tx(c);
    c.execute(sql.arg(codeKey), {codeParam(code), autoId});
    tx.commit();
}

// Stores one variance and brings the opening's amount and unit cost up to date in the same
// transaction, so no reader sees the new variance beside the old amount. An absent amount is
// stored as null and counts as 0 in the sum.
void StoreDifference(db::Connection &c, qint64 autoId, const QString &amountKey, std::optional<double> amount, int year,
                     int priceDec) {
    if (!hasKey(DifPairs(), amountKey, true))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("not a variance column: ") + amountKey);
    db::Transaction tx(c);
    c.execute(QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 = ? WHERE iQvSubID = ?").arg(amountKey),
              {amount ? QVariant(*amount) : db::nullParam(), autoId});
    // Has to follow the update, because the sum is read back from the tables.
    ReCalcInPrice(c, autoId, year, priceDec);
    tx.commit();
}

// Opening amount = the five standard amounts plus the thirteen variances, nulls as 0. Standard
// amounts of 100 and 20 with a variance of -5 give 115; on a quantity of 10 the unit cost becomes
// 11.5. It opens no transaction, so a caller that needs the steps to hold together must have one
// open.
void ReCalcInPrice(db::Connection &c, qint64 autoId, int year, int priceDec) {
    QStringList parts;
    for (const QString &k : StdAmountKeys()) parts << QStringLiteral("COALESCE(s.%1, 0)").arg(k);
    for (const KeyPair &p : DifPairs()) parts << QStringLiteral("COALESCE(b.%1, 0)").arg(p.second);
    // Used twice below, for the sum and for the EXISTS test, so that both look at the same split
    // and variance rows.
    const QString split = QStringLiteral(" FROM Qv_EnSubsidiary_STSub s JOIN bw_CO_EnSubsidiary b ON b.iQvSubID = s.iQvEnSubID"
                                         " WHERE s.iQvEnSubID = Qv_EnSubsidiary.AutoID");
    // Without the EXISTS test, an opening lacking either row would have its amount set to null;
    // this way it keeps the old one. If there are several split rows, the one with the lowest
    // AutoID counts.
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = (SELECT %1%2 ORDER BY s.AutoID LIMIT 1)"
                             " WHERE AutoID = ? AND iYear = ? AND iMonth = 0 AND EXISTS (SELECT 1%2)")
                  .arg(parts.join(QStringLiteral(" + ")), split),
              {autoId, year});
    // A separate statement because the right-hand sides of an UPDATE see the values from before
    // it; here they must see the new iAInPrice. Without a quantity, the whole amount stands as the
    // unit cost, which also avoids a division by zero.
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice,"
                             " iInCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice"
                             " ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END,"
                             " iCalUnitCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice"
                             " ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END"
                             " WHERE AutoID = ? AND iYear = ? AND iMonth = 0"),
              {priceDec, priceDec, autoId, year});
}


// ---- split, rebuild, deletion ---------------------------------------------------------------

namespace {

// Same names and order as StdUnitKeys and StdAmountKeys. Position k belongs to the price column
// c(k + 1) of pricesOfRows and to entry k of splitAmounts.
const char *const kUnitCosts[] = {"fInvStdCost", "fLaborStdCost", "fManuFixCost", "fManuVarCost", "fOmCost"};
const char *const kStdAmounts[] = {"fInvStdPrice", "fLaborStdPrice", "fManuFixPrice", "fManuVarPrice", "fOmPrice"};

// Leaves one mark open, to be bound with kConsignmentPrefix. A null business type is read as empty
// and so falls to the instalment side.
QString modeTest(const QString &alias, int mode) {
    return QStringLiteral("substr(COALESCE(%1.cBusType, ''), 1, 2) %2 ?").arg(alias, isConsignment(mode) ? QStringLiteral("=") : QStringLiteral("<>"));
}

// The split's amounts from the row's quantity (alias e) and the unit costs (alias p, c1 to c5):
// without a quantity the material amount is the row's amount and the others are empty.
QStringList splitAmounts() {
    // Element k is quantity times c(k), rounded to two decimals: 12 at 2.5 gives 30. The statement
    // that uses these texts must provide both aliases, e and p.
    QStringList out;
    for (int k = 1; k <= 5; ++k)
        out << QStringLiteral("CASE WHEN COALESCE(e.iAInQuantity, 0) = 0 THEN %1 ELSE round(e.iAInQuantity * p.c%2, 2) END")
                   .arg(k == 1 ? QStringLiteral("e.iAInPrice") : QStringLiteral("NULL"))
                   .arg(k);
    return out;
}

// The standard prices serving the rows, as (id, c1 to c5).
QString pricesOfRows(int mode) {
    // Renames the unit costs to c1 to c5 so that loops can address them by number. The condition
    // is written for the alias t, and the text leaves two marks open, the year and then the
    // prefix, which the caller must bind at that place.
    return QStringLiteral("SELECT id, fInvStdCost AS c1, fLaborStdCost AS c2, fManuFixCost AS c3, fManuVarCost AS c4, fOmCost AS c5 FROM (%1) sp")
        .arg(ledgerwick::qc::StdPriceOfRows(QStringLiteral("Qv_EnSubsidiary"),
                                            QStringLiteral("t.iYear = ? AND t.iMonth = 0 AND ") + modeTest(QStringLiteral("t"), mode)));
}

// The opening amount from the split and the variances for the rows that have both; then the
// unit costs of every row.
void priceFromSplit(db::Connection &c, const Statement &rows, int priceDec) {
    // The same sum as in ReCalcInPrice, here for a whole set of openings at once. A change to the
    // make-up of the amount has to be made in both.
    QStringList terms;
    for (const char *k : kStdAmounts) terms << QStringLiteral("COALESCE(s.%1, 0)").arg(QLatin1String(k));
    for (const KeyPair &p : DifPairs()) terms << QStringLiteral("COALESCE(v.%1, 0)").arg(p.second);
    // Grouping with MAX leaves one amount per opening even with several split rows. Openings
    // lacking a split or a variance row drop out through the inner joins and keep their amount. IS
    // DISTINCT FROM also notices a change from null, which <> would not.
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = p.amount FROM (SELECT e.AutoID AS id, MAX(%1) AS amount "
                             "FROM Qv_EnSubsidiary e INNER JOIN Qv_EnSubsidiary_STSub s ON s.iQvEnSubID = e.AutoID "
                             "INNER JOIN bw_CO_EnSubsidiary v ON v.iQvSubID = e.AutoID WHERE %2 GROUP BY e.AutoID) p "
                             "WHERE p.id = Qv_EnSubsidiary.AutoID AND Qv_EnSubsidiary.iAInPrice IS DISTINCT FROM p.amount")
                  .arg(terms.join(QStringLiteral(" + ")), rows.sql),
              rows.values);
    // Only rows whose figures change are written: a refresh re-prices every opening, and on
    // PostgreSQL each rewritten row is a new row version to read past until vacuumed.
    const QString unit = QStringLiteral("CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END");
    // The order follows the marks: two for the SET, then those of the row condition, then two for
    // the comparison at the end. Changing how often the unit text appears means changing this
    // list.
    db::Params values{priceDec, priceDec};
    values += rows.values;
    values << priceDec << priceDec;
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice, iInCost = %1, iCalUnitCost = %1 "
                             "WHERE AutoID IN (SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %2) "
                             "AND (iCalPrice IS DISTINCT FROM iAInPrice OR iInCost IS DISTINCT FROM %1 OR iCalUnitCost IS DISTINCT FROM %1)")
                  .arg(unit, rows.sql),
              values);
}

// Split rows without costs for the rows that have none.
void addEmptySplitRows(db::Connection &c, const Statement &rows, const QVariant &stamp) {
    // The time stamp comes first because its mark stands in the select list, ahead of the row
    // condition. The inserted rows matter to priceFromSplit, whose inner join would otherwise pass
    // over openings without a standard price.
    db::Params values{stamp};
    values += rows.values;
    c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, dCreateDate) SELECT e.AutoID, ? FROM Qv_EnSubsidiary e "
                             "WHERE %1 AND NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub s WHERE s.iQvEnSubID = e.AutoID) ORDER BY e.AutoID")
                  .arg(rows.sql),
              values);
}

// The element columns of the rows while the split is not kept: material from the row's split,
// the other four from the element items of the default version (a row without an item of an
// element keeps that element's columns). One update, so that each row is written once.
void fillElementColumns(db::Connection &c, const Statement &rows, int priceDec) {
    // Ten conditions, one per free item, joined by AND: an element item serves a row only if it
    // passes all of them. For an item that the inventory does not check, the element item must be
    // empty.
    QStringList match;
    for (int k = 1; k <= 10; ++k)
        // where the inventory checks the item, an empty item of the row matches no element item
        match << QStringLiteral("(CASE WHEN i.bCheckFree%1 = 1 THEN CASE WHEN COALESCE(x.Free%1, '') = e.cFree%1 THEN 1 ELSE 0 END "
                                "WHEN COALESCE(x.Free%1, '') = '' THEN 1 ELSE 0 END) = 1")
                     .arg(k);
    // The text by which an element is recognised in cMemo, followed by the three columns that it
    // fills: for the shipped, the invoiced and the remaining quantity.
    const struct {
        const char *memo, *shipped, *invoiced, *remaining;
    } elements[] = {{"人工费用", "fOutLaborStdCostE", "LaborStdCostE", "LaborStdCostE1"},
                    {"固定制造费用", "fOutManuFixStdCostE", "ManuFixStdCostE", "ManuFixStdCostE1"},
                    {"变动制造费用", "fOutManuVarStdCostE", "ManuVarStdCostE", "ManuVarStdCostE1"},
                    {"委外加工费用", "fOutOmCostE", "OmCostE", "OmCostE1"}};
    // The shipped and the remaining quantity; their difference is the invoiced part. With 10
    // shipped, 4 remaining and a material cost of 2.5, the settings below give iAOutPrice 25,
    // MatilCostE 15 and MatilCostE1 10.
    const QString out = QStringLiteral("COALESCE(Qv_EnSubsidiary.iAOutQuantity, 0)"), in = QStringLiteral("COALESCE(Qv_EnSubsidiary.iAInQuantity, 0)");
    QStringList sets{QStringLiteral("iOutCost = round(p.c, ?)"), QStringLiteral("iAOutPrice = round(%1 * p.c, 2)").arg(out),
                     QStringLiteral("MatilCostE = round((%1 - %2) * p.c, 2)").arg(out, in), QStringLiteral("MatilCostE1 = round(%1 * p.c, 2)").arg(in)};
    QStringList picks;
    // Values follow the marks through the finished text: the decimals in the SET, the row
    // condition of the material subquery, two names per element, and the row condition again for
    // the element subquery.
    db::Params values{priceDec};
    values += rows.values;
    int k = 0;
    for (const auto &el : elements) {
        ++k;
        // h tells whether the row has an item for the element. Where it is 0, or null because the
        // left join found nothing, the CASE falls to ELSE and the column keeps its value.
        const QString has = QStringLiteral("p.h%1 = 1").arg(k), cost = QStringLiteral("p.c%1").arg(k);
        for (const auto &[column, quantity] : {std::pair{el.shipped, out}, std::pair{el.invoiced, QStringLiteral("(%1 - %2)").arg(out, in)},
                                               std::pair{el.remaining, in}})
            sets << QStringLiteral("%1 = CASE WHEN %2 THEN round(%3 * %4, 2) ELSE Qv_EnSubsidiary.%1 END")
                        .arg(QLatin1String(column), has, quantity, cost);
        // Turns the item rows into one row per opening, with a flag and a cost for each element.
        // If several items of one element match, the highest cost is taken; a cost that is null
        // counts as 0.
        picks << QStringLiteral("MAX(CASE WHEN x.cMemo = ? THEN 1 ELSE 0 END) AS h%1, COALESCE(MAX(CASE WHEN x.cMemo = ? THEN x.iSTandCost END), 0) AS c%1")
                     .arg(k);
        values << QString::fromUtf8(el.memo) << QString::fromUtf8(el.memo);
    }
    values += rows.values;
    QStringList pickedCols;
    for (int j = 1; j <= 4; ++j) pickedCols << QStringLiteral("el.h%1, el.c%1").arg(j);
    // The material subquery m leads and the element subquery joins it from the left, so openings
    // without any element item still get their material columns. Both are grouped by opening,
    // which gives the UPDATE a single source row for each target.
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET %1 FROM (SELECT m.id, m.c, %2 FROM (SELECT e.AutoID AS id, COALESCE(MAX(s.fInvStdCost), 0) AS c "
                             "FROM Qv_EnSubsidiary e LEFT JOIN Qv_EnSubsidiary_STSub s ON s.iQvEnSubID = e.AutoID WHERE %3 GROUP BY e.AutoID) m "
                             "LEFT JOIN (SELECT e.AutoID AS id, %4 FROM Qv_EnSubsidiary e INNER JOIN Inventory i ON i.cInvCode = e.cInvCode "
                             "INNER JOIN v_Co_InvStdPrceItems x ON x.cInvCode = e.cInvCode AND %5 WHERE %3 GROUP BY e.AutoID) el ON el.id = m.id) p "
                             "WHERE p.id = Qv_EnSubsidiary.AutoID")
                  .arg(sets.join(QStringLiteral(", ")), pickedCols.join(QStringLiteral(", ")), rows.sql, picks.join(QStringLiteral(", ")),
                       match.join(QStringLiteral(" AND "))),
              values);
}


// The business-type condition of instalment mode on the alias.
Statement busTypeCondition(const QString &alias, bool salesAsShipped) {
    // The number of marks depends on the sales-type rule, two or one, so callers take the values
    // from the returned Statement and do not bind them on their own.
    if (salesAsShipped) return {QStringLiteral("%1.cBusType IN (?, ?)").arg(alias), {QStringLiteral("普通销售"), QStringLiteral("分期收款")}};
    return {QStringLiteral("%1.cBusType = ?").arg(alias), {QStringLiteral("分期收款")}};
}

// The fetch's accounter marks on the mode's sources dated before the cut-off: set to the user's
// name where empty (a fetch; invalidated invoices left alone), or cleared where set (mark null,
// the deletion, whoever set them). Lines before their heads: some line statements pick their
// lines by the head's mark. Then the mode's fetch flags, "TRUE" or "FALSE"; the deletion resets
// "cGetDataPTXS" whatever the sales-type rule.
void writeMarks(db::Connection &c, int mode, const QDate &cutOffDate, bool salesAsShipped, const QVariant &mark) {
    // A null mark is what tells the deletion from a fetch, so a fetch has to pass a non-null one.
    const bool set = !mark.isNull();
    // In a deletion the same variable selects the marked records: it describes those still to be
    // changed, whichever way the run goes.
    const QString unmarked = set ? QStringLiteral("IS NULL") : QStringLiteral("IS NOT NULL");
    const QString valid = set ? QStringLiteral(" AND h.cInvalider IS NULL") : QString();
    const QVariant cutOff = db::dateParam(cutOffDate);
    auto flag = [&](const char *name) {
        c.execute(QStringLiteral("UPDATE AccInformation SET cValue = ? WHERE cSysID = 'Qv' AND cName = ?"),
                  {set ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), QLatin1String(name)});
    };
    if (isConsignment(mode)) {
        const db::Params v{mark, cutOff};
        // The lines are found through heads that are not yet changed. After the head update below,
        // this condition would no longer find them.
        c.execute(QStringLiteral("UPDATE DispatchLists SET cbAccounter = ? WHERE DLID IN (SELECT h.DLID FROM DispatchList h "
                                 "WHERE h.dDate < ? AND h.cVouchType = '06' AND h.cAccounter %1)").arg(unmarked),
                  v);
        c.execute(QStringLiteral("UPDATE DispatchList SET cAccounter = ? WHERE dDate < ? AND cVouchType = '06' AND cAccounter %1").arg(unmarked), v);
        // Shared by lines and heads, so both updates refer to the same invoices, provided the
        // lines go first. Both bind the mark, the cut-off and the business type, in that order.
        const QString bills = QStringLiteral("SELECT h.SBVID FROM SaleBillVouch h WHERE h.dDate < ? AND h.cBusType = ? AND h.cAccounter %1%2")
                                  .arg(unmarked, valid);
        c.execute(QStringLiteral("UPDATE SaleBillVouchs SET cbAccounter = ? WHERE SBVID IN (%1)").arg(bills), {mark, cutOff, kConsignmentPrefix});
        c.execute(QStringLiteral("UPDATE SaleBillVouch SET cAccounter = ? WHERE SBVID IN (%1)").arg(bills), {mark, cutOff, kConsignmentPrefix});
        flag("cGetDataWtdx");
        return;
    }
    const Statement bt = busTypeCondition(QStringLiteral("h"), salesAsShipped);
    // All the instalment updates below have their marks in this order: the new mark, the cut-off,
    // the business types. That is why one list of values serves them.
    db::Params v{mark, cutOff};
    v += bt.values;
    // Tests the mark on the line itself rather than on the head, and limits itself to lines with
    // bQvCreateBill = 0, the same ones that the first insert of GetFromXsFcsp reads.
    c.execute(QStringLiteral("UPDATE DispatchLists SET cbAccounter = ? WHERE cbAccounter %1 AND bQvCreateBill = 0 "
                             "AND DLID IN (SELECT h.DLID FROM DispatchList h WHERE h.dDate < ? AND %2 AND h.cVouchType = '05')")
                  .arg(unmarked, bt.sql),
              v);
    // A head is marked when at least one of its lines has bQvCreateBill = 0; lines with 1 are
    // dealt with through their issue records below.
    c.execute(QStringLiteral("UPDATE DispatchList SET cAccounter = ? WHERE cAccounter %1 AND DLID IN (SELECT h.DLID "
                             "FROM DispatchList h WHERE h.dDate < ? AND %2 AND h.cVouchType = '05' AND EXISTS (SELECT 1 "
                             "FROM DispatchLists l WHERE l.DLID = h.DLID AND l.bQvCreateBill = 0))")
                  .arg(unmarked, bt.sql),
              v);
    // The outbound records that the second insert of GetFromXsFcsp draws on. The excluded sources
    // have to be the same in both places, otherwise records would be marked without having been
    // fetched.
    const QString issues = QStringLiteral("SELECT h.ID FROM RdRecord32 h WHERE h.dDate < ? AND %1 AND h.cVouchType = '32' "
                                          "AND COALESCE(h.cSource, '') NOT IN ('出口销货单', '出口退货单')")
                               .arg(bt.sql);
    // The counterpart of the shipment test above: an issue line counts when its shipment line has
    // bQvCreateBill = 1. A shipment line thus leads to a mark either on itself or on its issue
    // line.
    const QString fromShipment = QStringLiteral("l.iDLsID IS NOT NULL AND EXISTS (SELECT 1 FROM DispatchLists dl "
                                                "WHERE dl.iDLsID = l.iDLsID AND dl.bQvCreateBill = 1)");
    c.execute(QStringLiteral("UPDATE RdRecords32 SET cbAccounter = ? WHERE AutoID IN (SELECT l.AutoID FROM RdRecords32 l "
                             "WHERE l.cbAccounter %1 AND l.ID IN (%2) AND %3)")
                  .arg(unmarked, issues, fromShipment),
              v);
    c.execute(QStringLiteral("UPDATE RdRecord32 SET cAccounter = ? WHERE cAccounter %1 AND ID IN (%2) "
                             "AND EXISTS (SELECT 1 FROM RdRecords32 l WHERE l.ID = RdRecord32.ID AND %3)")
                  .arg(unmarked, issues, fromShipment),
              v);
    // The mark is tested on the invoice head for both updates, so here too the lines have to be
    // written before the heads.
    const QString bills = QStringLiteral("SELECT h.SBVID FROM SaleBillVouch h WHERE h.dDate < ? AND %1 AND h.cAccounter %2%3")
                              .arg(bt.sql, unmarked, valid);
    c.execute(QStringLiteral("UPDATE SaleBillVouchs SET cbAccounter = ? WHERE SBVID IN (%1)").arg(bills), v);
    c.execute(QStringLiteral("UPDATE SaleBillVouch SET cAccounter = ? WHERE SBVID IN (%1)").arg(bills), v);
    flag("cGetDataFqsk");
    if (!set || salesAsShipped) flag("cGetDataPTXS");
}
} // namespace

// The common definition of the openings of a year and a mode. The text can be used only where
// Qv_EnSubsidiary has the alias e, and it brings two values, the year and then the prefix.
Statement ModeRows(int year, int mode) {
    return {QStringLiteral("e.iYear = ? AND e.iMonth = 0 AND ") + modeTest(QStringLiteral("e"), mode), {year, kConsignmentPrefix}};
}

// Builds the split of the mode's openings anew from the standard prices. Under standard cost the
// variance rows are replaced as well, so variances and accounts entered there are lost;
// RebuildStdSplit is the way that keeps them.
void SplitStdCost(db::Connection &c, int year, int mode, bool standardCost, int priceDec) {
    const Statement rows = ModeRows(year, mode);
    const QString ids = QStringLiteral("(SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %1)").arg(rows.sql);
    const QVariant stamp = db::dateTimeParam(QDateTime::currentDateTime());
    db::Transaction tx(c);
    // only rows whose period differs: a fresh fetch writes it already, and a rewritten row costs
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iymonth = iYear * 100 + iMonth WHERE AutoID IN %1 "
                             "AND iymonth IS DISTINCT FROM iYear * 100 + iMonth").arg(ids),
              rows.values);
    // The old split must go before the insert, which does not test for existing rows and would
    // leave an opening with two.
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID IN %1").arg(ids), rows.values);
    if (standardCost) c.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary WHERE iQvSubID IN %1").arg(ids), rows.values);
    QStringList units;
    for (int k = 1; k <= 5; ++k) units << QStringLiteral("p.c%1").arg(k);
    // The time stamp stands in the select list, then come the two marks inside pricesOfRows, then
    // the row condition.
    db::Params values{stamp, year, kConsignmentPrefix};
    values += rows.values;
    // The inner join gives a split row only to openings with a standard price. Under standard cost
    // the others get an empty one further down; otherwise fillElementColumns reads their material
    // cost as 0.
    c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost, "
                             "fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, dCreateDate) "
                             "SELECT e.AutoID, %1, %2, ? FROM Qv_EnSubsidiary e INNER JOIN (%3) p ON p.id = e.AutoID WHERE %4 ORDER BY e.AutoID")
                  .arg(units.join(QStringLiteral(", ")), splitAmounts().join(QStringLiteral(", ")), pricesOfRows(mode), rows.sql),
              values);
    if (standardCost) {
        // The same part test as in AddMissingStdCostRows; the two have to agree, or an opening
        // would get a different part depending on which one created its row.
        QString freeMatch;
        for (int k = 1; k <= 10; ++k)
            freeMatch += QStringLiteral(" AND COALESCE(p.Free%1, '') = CASE WHEN i.bConfigFree%1 = 1 THEN COALESCE(e.cFree%1, '') ELSE '' END").arg(k);
        c.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod, iPartID) SELECT e.AutoID, e.iYear * 100, MIN(p.PartId) "
                                 "FROM Qv_EnSubsidiary e INNER JOIN Inventory i ON i.cInvCode = e.cInvCode "
                                 "INNER JOIN bas_part p ON p.InvCode = e.cInvCode%1 WHERE %2 GROUP BY e.AutoID, e.iYear ORDER BY e.AutoID")
                      .arg(freeMatch, rows.sql),
                  rows.values);
        // After the priced rows, so that only openings still without a split row are served, and
        // before the pricing, which needs a split and a variance row for an opening.
        addEmptySplitRows(c, rows, stamp);
        priceFromSplit(c, rows, priceDec);
    } else {
        // Reads the material cost from the split inserted above, so it cannot run earlier.
        fillElementColumns(c, rows, priceDec);
    }
    tx.commit();
}

// Refreshes the costs in place. Nothing is deleted, so the account codes in the split and the
// whole variance rows stay, and the variances enter the new opening amounts.
void RebuildStdSplit(db::Connection &c, int year, int mode, int priceDec) {
    const Statement rows = ModeRows(year, mode);
    db::Transaction tx(c);
    // First gives each opening of the mode a split row, because the UPDATE below can only reach
    // rows that exist.
    addEmptySplitRows(c, rows, db::dateTimeParam(QDateTime::currentDateTime()));
    QStringList sets;
    const QStringList amounts = splitAmounts();
    for (int k = 0; k < 5; ++k)
        sets << QStringLiteral("%1 = q.c%2").arg(QLatin1String(kUnitCosts[k])).arg(k + 1)
             << QStringLiteral("%1 = q.a%2").arg(QLatin1String(kStdAmounts[k])).arg(k + 1);
    QStringList pick;
    // Unit costs go out as c1 to c5 and amounts as a1 to a5, the names that the SET list built
    // above refers to.
    for (int k = 0; k < 5; ++k) pick << QStringLiteral("p.c%1 AS c%1").arg(k + 1) << amounts[k] + QStringLiteral(" AS a%1").arg(k + 1);
    // The marks inside the price subquery come before those of the row condition. Openings without
    // a standard price find no partner in that join and keep the split that they have.
    db::Params values{year, kConsignmentPrefix};
    values += rows.values;
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary_STSub SET %1 FROM (SELECT e.AutoID AS id, %2 FROM Qv_EnSubsidiary e "
                             "INNER JOIN (%3) p ON p.id = e.AutoID WHERE %4) q WHERE q.id = Qv_EnSubsidiary_STSub.iQvEnSubID")
                  .arg(sets.join(QStringLiteral(", ")), pick.join(QStringLiteral(", ")), pricesOfRows(mode), rows.sql),
              values);
    priceFromSplit(c, rows, priceDec);
    tx.commit();
}

void DeleteQCFCSP(db::Connection &c, const DeleteScope &d) {
    // the split and variance rows of exactly the openings deleted: none is left without its row
    const Statement rows = ModeRows(d.year, d.mode);
    const QString ids = QStringLiteral("(SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %1)").arg(rows.sql);
    db::Transaction tx(c);
    // Split and variances must go before the openings: ids is a subquery on Qv_EnSubsidiary and
    // would find nothing once its rows are deleted.
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID IN %1").arg(ids), rows.values);
    c.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary WHERE iQvSubID IN %1").arg(ids), rows.values);
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE AutoID IN %1").arg(ids), rows.values);
    // Clearing the marks in the same transaction makes the source lines available again, since the
    // instalment fetch takes only lines without a mark.
    writeMarks(c, d.mode, d.cutOff, d.salesAsShipped, db::nullParam());
    tx.commit();
}


namespace {

// One line of the account map: the split table, its key to the opening, the target column and
// the set-up columns of instalment and consignment.
struct HeadLine {
    // key is the column of the split or variance table that holds the opening's AutoID. The last
    // two are columns of Qv_HeadSet, of which FillHeadColumn reads one according to the mode.
    const char *table, *key, *target, *instalment, *consignment;
};
// The targets are the code columns of StdAccountPairs and DifAccountPairs, but the variances stand
// in another order, so entries are to be matched by name and not by position.
const HeadLine kHeadMap[] = {
    {"Qv_EnSubsidiary_STSub", "iQvEnSubID", "cInvStdCode", "cOutHead", "cEnDispHead"},
    {"Qv_EnSubsidiary_STSub", "iQvEnSubID", "cLaborStdCode", "cLaborStdCostCode1", "cLaborStdCostCode2"},
    {"Qv_EnSubsidiary_STSub", "iQvEnSubID", "cManuFixCode", "cManuFixStdCostCode1", "cManuFixStdCostCode2"},
    {"Qv_EnSubsidiary_STSub", "iQvEnSubID", "cManuVarCode", "cManuVarStdCostCode1", "cManuVarStdCostCode2"},
    {"Qv_EnSubsidiary_STSub", "iQvEnSubID", "cOmCode", "cOmCostCode1", "cOmCostCode2"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cInvQuanDifCode", "cOiqtCode", "cOiqtCode2"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cInvPriceDifCode", "cOutInvDifCode", "cEnInvDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cLbrQuanDifCode", "cOutLaborCostEffRateDifCode", "cEnLaborCostEffRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cLbrPriceDifCode", "cOutLaborCostRateDifCode", "cEnLaborCostRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cSemiLbrDifCode", "cOutSemiLaborDIfCode", "cEnSemiLaborDIfCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cManuFixQuanDifCode", "cOutManuFixCostEffRateDifCode", "cEnManuFixCostEffRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cManuFixPriceDifCode", "cOutManuFixCostRateDifCode", "cEnManuFixCostRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cSemiManuFixDifCode", "cOutSemiManuFixDIfCode", "cEnSemiManuFixDIfCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cManuVarQuanDifCode", "cOutManuVarCostEffRateDifCode", "cEnManuVarCostEffRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cManuVarPriceDifCode", "cOutManuVarCostRateDifCode", "cEnManuVarCostRateDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cSemiManuVarDifCode", "cOutSemiManuVarDIfCode", "cEnSemiManuVarDIfCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cOmCostDifCode", "cOutOmCostEDifCode", "cEnOmCostEDifCode"},
    {"bw_CO_EnSubsidiary", "iQvSubID", "cSemiOmDifCode", "cOutSemiOmCostDIfCode", "cEnSemiOmCostDIfCode"},
};

// Whether a split row of the openings has the target empty.
bool HasEmptyHead(db::Connection &c, const HeadLine &l, const Statement &rows) {
    return !c.query(QStringLiteral("SELECT 1 FROM %1 a WHERE COALESCE(a.%2, '') = '' AND a.%3 IN (SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %4) LIMIT 1")
                        .arg(QLatin1String(l.table), QLatin1String(l.target), QLatin1String(l.key), rows.sql),
                    rows.values)
                .isEmpty();
}

void FillHeadColumn(db::Connection &c, const HeadLine &l, int year, int mode) {
    const Statement rows = ModeRows(year, mode);
    const QString head = QLatin1String(isConsignment(mode) ? l.consignment : l.instalment);
    // A set-up class serves the inventory classes that begin with its code: for class 0102 both 01
    // and 0102 match, and the sort by length below prefers 0102.
    const QString prefix = QStringLiteral("h.cInvCCode IS NOT NULL AND substr(i.cInvCCode, 1, length(h.cInvCCode)) = h.cInvCCode");
    // From the most specific to the least: class with warehouse, class alone, warehouse alone. As
    // a pass writes only empty targets, the order of this list is the order of precedence.
    const QString passes[] = {prefix + QStringLiteral(" AND h.cWhCode = b.cWhCode"),
                              prefix + QStringLiteral(" AND h.cWhCode IS NULL AND h.cInvCode IS NULL"),
                              QStringLiteral("h.cWhCode = b.cWhCode AND h.cInvCCode IS NULL AND h.cInvCode IS NULL")};
    for (const QString &match : passes) {
        // Saves the remaining passes once no target is empty. It has to be asked again before each
        // pass, since the previous one may have filled the last gap.
        if (!HasEmptyHead(c, l, rows)) return;
        // The set-up year is bound first because its mark stands in the subquery of the SET, ahead
        // of the row condition. Set-up rows whose account column is null are not candidates, so a
        // shorter class with an account wins over a longer one without.
        db::Params values{year};
        values += rows.values;
        // the longest class, then the first set-up row; a row no set-up row serves keeps its value
        c.execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE((SELECT h.%3 FROM Qv_EnSubsidiary b "
                                 "LEFT JOIN Inventory i ON i.cInvCode = b.cInvCode INNER JOIN Qv_HeadSet h ON h.iYear = ? AND h.%3 IS NOT NULL AND %4 "
                                 "WHERE b.AutoID = %1.%5 ORDER BY length(COALESCE(h.cInvCCode, '')) DESC, h.AutoID LIMIT 1), %2) "
                                 "WHERE COALESCE(%2, '') = '' AND %5 IN (SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %6)")
                      .arg(QLatin1String(l.table), QLatin1String(l.target), head, match, QLatin1String(l.key), rows.sql),
                  values);
    }
}

} // namespace

// With all set, the accounts are emptied first and so assigned anew, including those typed in by
// hand; otherwise only empty ones are filled. Rows that do not exist in the split or variance
// table are not created here.
void FillHeads(db::Connection &c, int year, int mode, bool all) {
    const Statement rows = ModeRows(year, mode);
    const QString ids = QStringLiteral("(SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %1)").arg(rows.sql);
    db::Transaction tx(c);
    // Clearing is needed because FillHeadColumn writes empty targets alone. An account for which
    // the set-up has nothing therefore stays null after a full run.
    if (all) {
        QStringList std, dif;
        // Sorts the targets by table, so that each of the two tables is cleared in a single
        // update.
        for (const HeadLine &l : kHeadMap)
            (QLatin1String(l.table) == QLatin1String("bw_CO_EnSubsidiary") ? dif : std) << QLatin1String(l.target) + QStringLiteral(" = NULL");
        c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary_STSub SET %1 WHERE iQvEnSubID IN %2").arg(std.join(QStringLiteral(", ")), ids), rows.values);
        c.execute(QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 WHERE iQvSubID IN %2").arg(dif.join(QStringLiteral(", ")), ids), rows.values);
    }
    for (const HeadLine &l : kHeadMap) FillHeadColumn(c, l, year, mode);
    tx.commit();
}


namespace {


// Builds a numbered column list: "cFree%1" from 1 to 3 gives "cFree1, cFree2, cFree3". Both ends
// are included.
QString numbered(const QString &pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

// The invoice lines of a source line (by the invoice line's column), heads not invalidated: the
// quantity invoiced before the cut-off, and of it the quantity checked.
QString invoicedBy(const QString &column) {
    // Leaves two marks open, both for the cut-off date. The date is tested inside the sums and not
    // in the WHERE, so a line invoiced only after the cut-off still has a row here, with 0 in both
    // columns.
    return QStringLiteral("(SELECT b.%1 AS id, SUM(CASE WHEN v.dDate < ? THEN b.iQuantity ELSE 0 END) AS billed, "
                          "SUM(CASE WHEN v.dDate < ? AND v.cChecker IS NOT NULL THEN b.iQuantity ELSE 0 END) AS checked "
                          "FROM SaleBillVouchs b INNER JOIN SaleBillVouch v ON v.SBVID = b.SBVID "
                          "WHERE v.cInvalider IS NULL AND b.%1 IS NOT NULL GROUP BY b.%1)")
        .arg(column);
}

// A line passes when it has no invoice line or one whose head is not invalidated, and is not
// fully invoiced (by quantity, sign aside) before the cut-off; the remainder is not zero.
QString invoiceTest(const QString &line, const QString &column) {
    // Shipped 10, invoiced 4 of which 3 checked: 10 > 4 and 10 - 3 = 7, so the line passes with 7
    // remaining. A return of -5 invoiced with -5 fails, as 5 is not greater than 5. A line whose
    // invoices are all invalidated has no row x although invoice lines exist, and fails the first
    // condition.
    return QStringLiteral("(x.id IS NOT NULL OR NOT EXISTS (SELECT 1 FROM SaleBillVouchs b WHERE b.%2 = %1)) "
                          "AND abs(COALESCE(l.iQuantity, 0)) > abs(COALESCE(x.billed, 0)) "
                          "AND COALESCE(l.iQuantity, 0) - COALESCE(x.checked, 0) <> 0")
        .arg(line, column);
}

// The insert pairs columns and values by position, so a column added here or in openingColumns
// needs its value at the same place in openingValues.
const QString kOpeningColumns = QStringLiteral(
    "bRdFlag, cBusType, cBusCode, cVouCode, InID, dVouDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, cSTCode, cWhCode, "
    "cAccDep, cInvCode, cRdCode, cCusCode, cDLCode, cDepCode, cPersonCode, iAInQuantity, iAOutQuantity, iInCost, iOutCost, "
    "iAInPrice, isoutquantity, isoutmoney, iAOutPrice, iCalQuantity, iCalUnitCost, iCalPrice, cMaker, cMemo, bMoneyFlag, bSale, ");

QString openingColumns() {
    return kOpeningColumns + numbered(QStringLiteral("cDefine%1"), 1, 16) + QStringLiteral(", ") + numbered(QStringLiteral("cDefine%1"), 22, 37) +
           QStringLiteral(", ") + numbered(QStringLiteral("cFree%1"), 1, 10) +
           QStringLiteral(", cItem_class, cItemCode, cName, cItemCName, iEnID, iSrcID, iDlsid");
}

// The values of one opening from head h, line l, warehouse w, sales type st and invoices x:
// the columns that differ by source given.
QString openingValues(const QString &busCode, const QString &code, const QString &lineId, const QString &vouType,
                      const QString &whCode, const QString &headId, const QString &name, const QString &itemName,
                      const QString &dlsId) {
    // Used for both iAInQuantity and iCalQuantity: the opening carries what has not been covered
    // by checked invoices, while iAOutQuantity keeps the full shipped quantity.
    const QString remainder = QStringLiteral("COALESCE(l.iQuantity, 0) - COALESCE(x.checked, 0)");
    // Leaves three marks open: the year twice and the department switch. Month 0 is what makes the
    // row an opening. Costs and amounts start at 0 and are filled by the pricing steps of
    // GetFromXsFcsp. cAccDep takes the document's department in any case; cDepCode takes the
    // warehouse's, and only when the switch is 1.
    return QStringLiteral("1, h.cBusType, %1, %2, %3, h.dDate, CAST(? AS INTEGER), 0, CAST(? AS INTEGER) * 100, %4, %4, h.cSTCode, %5, "
                          "h.cDepCode, l.cInvCode, st.cRdCode, h.cCusCode, CAST(%6 AS VARCHAR(30)), "
                          "CASE WHEN ? = 1 THEN w.cDepCode END, h.cPersonCode, %7, l.iQuantity, 0, 0, 0, 0, 0, 0, %7, 0, 0, h.cMaker, h.cMemo, 1, 1, ")
               .arg(busCode, code, lineId, vouType, whCode, headId, remainder) +
           numbered(QStringLiteral("h.cDefine%1"), 1, 16) + QStringLiteral(", ") + numbered(QStringLiteral("l.cDefine%1"), 22, 37) +
           QStringLiteral(", ") + numbered(QStringLiteral("l.cFree%1"), 1, 10) +
           QStringLiteral(", l.cItem_class, l.cItemCode, %1, %2, %3, %4, %5").arg(name, itemName, headId, lineId, dlsId);
}

} // namespace

// Returns the number of openings inserted from both sources. It adds to what is stored and does
// not remove earlier openings. Insertion, pricing, marking and accounts share one transaction, so
// a failure in a later step does not leave openings without their marks.
int GetFromXsFcsp(db::Connection &c, const FetchScope &f) {
    const QVariant cutOff = db::dateParam(f.cutOff);
    // Shared by both inserts. A null in either inventory flag counts as 0 and lets the goods
    // through, whereas the warehouse flag has to be 1.
    const QString goods = QStringLiteral("COALESCE(i.bService, 0) = 0 AND COALESCE(i.bInvType, 0) = 0 AND w.bInCost = 1");
    db::Transaction tx(c);
    int written = 0;
    {
        Statement cond;
        // Consignment goes by the voucher type alone and brings no values. Instalment adds the
        // business types and takes only unmarked lines with bQvCreateBill = 0; the lines with 1
        // come in through their issue records in the second insert.
        if (isConsignment(f.mode)) {
            cond.sql = QStringLiteral("h.cVouchType = '06'");
        } else {
            cond = busTypeCondition(QStringLiteral("h"), f.salesAsShipped);
            cond.sql += QStringLiteral(" AND h.cVouchType = '05' AND l.cbAccounter IS NULL AND l.bQvCreateBill = 0");
        }
        // In the order of the marks: three from openingValues, two from invoicedBy, the date limit
        // of the head, then the values of the condition.
        db::Params v{f.loginYear, f.loginYear, f.byDepartment ? 1 : 0, cutOff, cutOff, cutOff};
        v += cond.values;
        // The invoice totals are joined from the left so that shipments without an invoice stay
        // in. The sales type is optional as well and only supplies cRdCode, but a line without a
        // warehouse or inventory record is left out.
        written += c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (%1) SELECT %2 FROM DispatchList h "
                                            "INNER JOIN DispatchLists l ON l.DLID = h.DLID INNER JOIN Warehouse w ON w.cWhCode = l.cWhCode "
                                            "INNER JOIN Inventory i ON i.cInvCode = l.cInvCode LEFT JOIN SaleType st ON st.cSTCode = h.cSTCode "
                                            "LEFT JOIN %3 x ON x.id = l.iDLsID WHERE %4 AND h.dDate < ? AND %5 AND %6 ORDER BY h.dDate, l.iDLsID")
                                 .arg(openingColumns(),
                                      openingValues(QStringLiteral("''"), QStringLiteral("h.cDLCode"), QStringLiteral("l.iDLsID"),
                                                    QStringLiteral("h.cVouchType"), QStringLiteral("l.cWhCode"), QStringLiteral("h.DLID"),
                                                    QStringLiteral("l.cItemName"), QStringLiteral("l.cItem_CName"), QStringLiteral("l.iDLsID")),
                                      invoicedBy(QStringLiteral("iDLsID")), goods, cond.sql,
                                      invoiceTest(QStringLiteral("l.iDLsID"), QStringLiteral("iDLsID"))),
                             v);
    }
    // The second source, used by instalment mode alone: outbound lines that belong to a shipment
    // line. Their invoices are found through iSaleOutID instead of iDLsID, and the opening is
    // identified by the issue line's AutoID while iDlsid keeps the link to the shipment.
    if (!isConsignment(f.mode)) {
        const Statement bt = busTypeCondition(QStringLiteral("h"), f.salesAsShipped);
        // Same order of marks as in the first insert; the business types close the list.
        db::Params v{f.windowYear, f.windowYear, f.byDepartment ? 1 : 0, cutOff, cutOff, cutOff};
        v += bt.values;
        written += c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (%1) SELECT %2 FROM RdRecord32 h "
                                            "INNER JOIN RdRecords32 l ON l.ID = h.ID INNER JOIN Warehouse w ON w.cWhCode = h.cWhCode "
                                            "INNER JOIN Inventory i ON i.cInvCode = l.cInvCode LEFT JOIN SaleType st ON st.cSTCode = h.cSTCode "
                                            "LEFT JOIN %3 x ON x.id = l.AutoID WHERE %4 AND h.dDate < ? AND %5 AND h.cVouchType = '32' "
                                            "AND l.bCosting = 1 AND l.bQvCreateBill = 1 AND l.iDLsID IS NOT NULL AND l.cbAccounter IS NULL "
                                            "AND COALESCE(h.cSource, '') NOT IN ('出口销货单', '出口退货单') AND %6 ORDER BY h.dDate, l.AutoID")
                                 .arg(openingColumns(),
                                      openingValues(QStringLiteral("h.cBusCode"), QStringLiteral("h.cCode"), QStringLiteral("l.AutoID"),
                                                    QStringLiteral("'3201'"), QStringLiteral("h.cWhCode"), QStringLiteral("h.ID"),
                                                    QStringLiteral("l.cName"), QStringLiteral("l.cItemCName"), QStringLiteral("l.iDLsID")),
                                      invoicedBy(QStringLiteral("iSaleOutID")), goods, bt.sql,
                                      invoiceTest(QStringLiteral("l.AutoID"), QStringLiteral("iSaleOutID"))),
                             v);
    }
    // Needs the openings already inserted. It opens its own Transaction while the one above is
    // still active, so db::Transaction has to allow nesting.
    SplitStdCost(c, f.windowYear, f.mode, f.standardCost, f.priceDec);
    if (!f.standardCost) {
        const Statement rows = ModeRows(f.windowYear, f.mode);
        // The elements of the remaining quantity, which fillElementColumns has written inside
        // SplitStdCost. Material 10 with 4, 3, 2 and 1 gives an opening amount of 20; on a
        // quantity of 8 the unit cost is 2.5.
        const QString sum = QStringLiteral("COALESCE(MatilCostE1, 0) + COALESCE(LaborStdCostE1, 0) + COALESCE(ManuFixStdCostE1, 0) + "
                                           "COALESCE(ManuVarStdCostE1, 0) + COALESCE(OmCostE1, 0)");
        const QString unit = QStringLiteral("CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN %1 ELSE round((%1) * 1.0 / iAInQuantity, 8) END").arg(sum);
        c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = %1, iInCost = %2, iCalPrice = %1, iCalUnitCost = %2 "
                                 "WHERE AutoID IN (SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %3)")
                      .arg(sum, unit, rows.sql),
                  rows.values);
        // the year's other openings: only those whose figures differ are written
        c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice, iCalUnitCost = iInCost WHERE iYear = ? AND iMonth = 0 "
                                 "AND (iCalPrice IS DISTINCT FROM iAInPrice OR iCalUnitCost IS DISTINCT FROM iInCost)"),
                  {f.windowYear});
    }
    // Must come after the inserts: they take instalment lines only while cbAccounter is null, so
    // marking first would leave nothing to fetch.
    writeMarks(c, f.mode, f.cutOff, f.salesAsShipped, f.user);
    // The split and variance rows that receive the accounts were created by SplitStdCost. Under
    // standard cost that step has just replaced them, so their account columns start empty.
    if (f.standardCost) FillHeads(c, f.windowYear, f.mode, true);
    tx.commit();
    return written;
}

} // namespace fcsp

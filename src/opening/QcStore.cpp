/*
 * Turns opening rows of the cost ledger into grid texts and column totals. BuildQcSql makes the
 * base statement, FillQuery narrows it, and listRows runs it and passes each record through rowOf.
 * A record's position in the select list is its grid column, with a few extra columns behind the
 * grid's own that feed the amounts, the valuation method and the free-item flags. cellsOf and
 * addToTotals read the same raw record and must round alike, or the totals row would differ from
 * the cells above it.
 */
#include "opening/QcStore.h"

#include "db/Numeric.h"
#include "options/OptionService.h"

#include <cmath>

namespace ledgerwick::qc {

namespace {

// Result columns beyond the 93 that stand in grid order.
enum Extra { XDebitDif = 93, XCreditDif, XValueType, XFirstFreeFlag };

// The order here is the contract with the Column enum, Extra and the index lists in cellsOf:
// inserting a column shifts every later index. Column 37 is selected as NULL only to hold its
// place, since cellsOf computes planned money.
QString selectList() {
    QStringList s;
    s << "Qv_Subsidiary.cVouCode" << "Qv_Subsidiary.cInvCode" << "Inventory.cInvName" << "Inventory.cInvAddCode"
      << "Inventory.cInvStd" << "ComputationUnit.cComUnitName AS cInvM_Unit";
    for (int k = 1; k <= 10; ++k) s << QStringLiteral("Qv_Subsidiary.cFree%1").arg(k);
    for (int k = 1; k <= 16; ++k) s << QStringLiteral("Inventory.cInvDefine%1").arg(k);
    s << "Inventory.cReplaceItem" << "Qv_Subsidiary.iAInQuantity" << "Qv_Subsidiary.iInCost"
      << "Qv_Subsidiary.iAInPrice" << "detail.finvstdcost AS finvRcost" << "NULL AS iPlanmoney"
      << "Qv_Subsidiary.dVouDate" << "Qv_Subsidiary.cBatchQv" << "Qv_Subsidiary.dMadeDateqv"
      << "Qv_Subsidiary.iMassDateqv" << "Qv_Subsidiary.cMassUnit" << "Qv_Subsidiary.dVDateqv"
      << "Qv_Subsidiary.cVenCode" << "Vendor.cVenAbbName" << "Qv_Subsidiary.cAccDep" << "Department.cDepName"
      << "Qv_Subsidiary.cPersonCode" << "Person.cPersonName" << "Qv_Subsidiary.cInvHead"
      << "Code.cCode_Name AS InvCodeName" << "Qv_Subsidiary.cItem_class" << "Qv_Subsidiary.cItemCName"
      << "Qv_Subsidiary.cItemCode" << "Qv_Subsidiary.cName";
    for (int k = 1; k <= 16; ++k) s << QStringLiteral("Qv_Subsidiary.cDefine%1").arg(k);
    for (int k = 22; k <= 37; ++k) s << QStringLiteral("Qv_Subsidiary.cDefine%1").arg(k);
    s << "Qv_Subsidiary.AutoID" << "detail.flaborstdcost" << "detail.fmanufixcost" << "detail.fmanuvarcost"
      << "detail.fomcost";
    // Stops a debug build when the grid part gains or loses a column; a swap of two columns goes
    // unnoticed.
    Q_ASSERT(s.size() == kColumnCount);
    // From here on the order is that of Extra: 93 to 95, then the ten free-item flags at 96 to
    // 105.
    s << "Qv_Subsidiary.iDebitDifCost" << "Qv_Subsidiary.iCreditDifCost" << "Inventory.cValueType";
    for (int k = 1; k <= 10; ++k) s << QStringLiteral("Inventory.bFree%1").arg(k);
    return s.join(QStringLiteral(",\n  "));
}

// Null and text that is no number count as 0, so callers that must tell Null apart test for it
// first.
double num(const QVariant &v) { return v.toDouble(); }

// a value already rounded to `decimals` places, as text
QString roundedText(double r, int decimals) { return QString::number(r == 0 ? 0.0 : r, 'f', decimals); }

// cells the row fill formats itself; the others are taken as they come
bool formattedCell(int i) {
    // Built once, on first use. An index listed here starts as an empty text in cellsOf, so it
    // also needs an assignment there or the cell stays blank.
    static const auto set = [] {
        std::array<bool, kColumnCount> f{};
        for (int k : {26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 40, 42, 43, 59, 60, 61, 62, 70, 71, 76, 77, 84, 85,
                      86, 87, 89, 90, 91, 92})
            f[size_t(k)] = true;
        return f;
    }();
    return set[size_t(i)];
}

// The first ten characters of an ISO date-time are its date: 2024-01-31T00:00:00 gives 2024-01-31.
QString dateCell(const QVariant &v) { return v.isNull() ? QString() : v.toString().left(10); }

// Codes other than 1, 2 and 3, and Null, give an empty text.
QString massUnitText(const QVariant &v) {
    const QString u = v.toString().trimmed();
    if (u == QLatin1String("1")) return QStringLiteral("年");
    if (u == QLatin1String("2")) return QStringLiteral("月");
    if (u == QLatin1String("3")) return QStringLiteral("日");
    return {};
}

// the split's unit cost times the quantity, to cents
QVariant splitAmount(const QVariant &unit, const QVariant &qty) {
    // A missing factor gives Null rather than 0, so the cell stays blank and the totals skip it.
    if (unit.isNull() || qty.isNull()) return {};
    // The small addend lifts products that binary storage leaves just under half a cent: 1.005
    // times 1 is held slightly below 1.005 and still becomes 1.01.
    return db::roundHalfAway(num(unit) * num(qty) + 0.00000001, 2);
}

QString amountText(const QVariant &rounded) { return rounded.isNull() ? QString() : roundedText(rounded.toDouble(), 2); }

} // namespace

bool isPlannedMethod(const QString &valueType) {
    return valueType == QStringLiteral("计划价法") || valueType == QStringLiteral("售价法");
}

QString fixed(double v, int decimals) { return options::OptionService::FormatNumber(v, decimals); }

QString fixed(const QVariant &v, int decimals) {
    // Null becomes blank, and text that does not parse as a number is shown unchanged instead of
    // as 0.
    if (v.isNull()) return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? fixed(d, decimals) : v.toString();
}

Query BuildQcSql(int year, const QString &inventoryTable) {
    // The table name is spliced into the statement, so only names the year archive knows are
    // accepted; others fall back to Inventory. The join aliases the table as Inventory, which lets
    // the select list work for each of them.
    const QString inv = options::YearArchive::knownTables().contains(inventoryTable, Qt::CaseInsensitive)
                            ? inventoryTable
                            : QStringLiteral("Inventory");
    Query q;
    // Splits are summed per row before the join, so a row with two splits is still listed once.
    // The year test on Code belongs to the join: in WHERE it would drop rows without a matching
    // account.
    q.sql = QStringLiteral("SELECT ") + selectList() +
            QStringLiteral(
                "\nFROM Qv_Subsidiary"
                "\nLEFT JOIN (SELECT iQvSubID, sum(fInvStdCost) AS finvstdcost, sum(fLaborStdCost) AS flaborstdcost,"
                " sum(fManuFixCost) AS fmanufixcost, sum(fManuVarCost) AS fmanuvarcost, sum(fOmCost) AS fomcost"
                " FROM Qv_Subsidiary_STSub GROUP BY iQvSubID) detail ON detail.iQvSubID = Qv_Subsidiary.AutoID"
                "\nLEFT JOIN %1 Inventory ON Qv_Subsidiary.cInvCode = Inventory.cInvCode"
                "\nLEFT JOIN Vendor ON Qv_Subsidiary.cVenCode = Vendor.cVenCode"
                "\nLEFT JOIN Department ON Qv_Subsidiary.cAccDep = Department.cDepCode"
                "\nLEFT JOIN Person ON Qv_Subsidiary.cPersonCode = Person.cPersonCode"
                "\nLEFT JOIN Code ON Qv_Subsidiary.cInvHead = Code.cCode AND Code.iYear = ?"
                "\nLEFT JOIN ComputationUnit ON Inventory.cComunitCode = ComputationUnit.cComunitCode"
                "\nWHERE Qv_Subsidiary.cVouType = '34' AND Qv_Subsidiary.iYear = ?")
                .arg(inv);
    // The first year is for the Code join, the second for the ledger rows, in the order of the
    // placeholders.
    q.params = {year, year};
    return q;
}

Query FillQuery(const Query &base, const QString &whCode, const QString &classPrefix) {
    Query q = base;
    // The text starts with AND, so the base must end inside its WHERE clause. Values are appended
    // in the order their placeholders are added.
    q.sql += QStringLiteral(
        "\n AND (COALESCE(Qv_Subsidiary.iAInQuantity, 0) <> 0 OR COALESCE(Qv_Subsidiary.iAOutQuantity, 0) <> 0"
        " OR COALESCE(Qv_Subsidiary.iAInPrice, 0) <> 0 OR COALESCE(Qv_Subsidiary.iAOutPrice, 0) <> 0"
        " OR COALESCE(Qv_Subsidiary.iDebitDifCost, 0) <> 0 OR COALESCE(Qv_Subsidiary.iCreditDifCost, 0) <> 0)"
        " AND Qv_Subsidiary.cWhCode = ?");
    q.params << whCode;
    // Rows whose inventory is missing have a Null class and drop out once a prefix is given.
    if (!classPrefix.isEmpty()) {
        q.sql += QStringLiteral(" AND ") + db::likeCondition(QStringLiteral("Inventory.cInvCCode"));
        q.params << db::likeStartsWith(classPrefix);
    }
    q.sql += QStringLiteral(" ORDER BY Qv_Subsidiary.AutoID");
    return q;
}

// The record needs at least the 93 grid columns. Cells are first filled in order, then the
// formatted ones are overwritten by index.
QStringList cellsOf(const QVector<QVariant> &v, const Decimals &dec) {
    const bool planned = isPlannedMethod(v.value(XValueType).toString());
    QStringList c;
    c.reserve(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        if (formattedCell(i)) {
            // Keeps the later cells at their column numbers until the real text is set below.
            c << QString();
            continue;
        }
        const QVariant &x = v.at(i);
        c << (x.isNull() ? QString() : x.toString());
    }
    for (int i : {26, 27, 60, 70, 84, 85}) c[i] = fixed(v.at(i), 0);
    for (int i : {28, 29, 62, 71, 76, 77}) c[i] = fixed(v.at(i), 6);
    for (int i : {30, 31, 40, 43, 59, 61, 86, 87}) c[i] = dateCell(v.at(i));
    c[42] = massUnitText(v.at(42));
    const QString d = dateCell(v.at(38));
    c[38] = d.isEmpty() ? d : QString(d).replace(QLatin1Char('-'), QLatin1Char('/'));

    const QVariant &qty = v.at(ColQuantity);
    c[ColQuantity] = fixed(qty, dec.quantity);
    // The stored amount with its differences: 100 plus debit 5.25 less credit 2 gives 103.25.
    const double amount = db::roundHalfAway(num(v.at(ColAmount)) + num(v.value(XDebitDif)) - num(v.value(XCreditDif)), 2);
    c[ColAmount] = roundedText(amount, 2);
    // With amount 103.25 and quantity 5 the unit cost is 20.65. A Null or zero quantity leaves it
    // blank, which also avoids dividing by zero.
    if (planned) {
        // the actual unit cost of planned stock: the amount with its differences, per unit
        c[ColUnitCost] = qty.isNull() || num(qty) == 0 ? QString() : fixed(db::roundHalfAway(amount / num(qty), dec.price), 2);
    } else {
        const QVariant &cost = v.at(ColUnitCost);
        c[ColUnitCost] = cost.isNull() ? QString() : fixed(db::roundHalfAway(num(cost), dec.price), 2);
    }
    const QVariant &planCost = v.at(ColPlanCost);
    c[ColPlanCost] = planned ? fixed(planCost, dec.price) : QString();
    // Uses the raw plan cost, not the rounded text of the cell before it.
    c[ColPlanMoney] = planned ? amountText(splitAmount(planCost, qty)) : QString();
    // The query delivers unit costs in 89 to 92; the grid shows them multiplied by the quantity.
    for (int i = 0; i < 4; ++i) c[ColLaborE + i] = amountText(splitAmount(v.at(ColLaborE + i), qty));
    return c;
}

// Each figure is rounded per row before it is added: two quantities of 1.234 at two decimals add
// up to 2.46, not 2.47. Planned money counts only for planned methods, as its cell is blank
// otherwise.
void addToTotals(const QVector<QVariant> &v, const Decimals &dec, Totals &totals) {
    const bool planned = isPlannedMethod(v.value(XValueType).toString());
    const QVariant &qty = v.at(ColQuantity);
    const double amount = db::roundHalfAway(num(v.at(ColAmount)) + num(v.value(XDebitDif)) - num(v.value(XCreditDif)), 2);
    if (!qty.isNull()) totals.quantity += db::roundHalfAway(num(qty), dec.quantity);
    if (planned) {
        const QVariant planMoney = splitAmount(v.at(ColPlanCost), qty);
        if (!planMoney.isNull()) totals.planMoney += planMoney.toDouble();
    }
    totals.amount += amount;
    // Same order as columns 89 to 92, because the loop pairs them by offset.
    double *sums[4] = {&totals.labor, &totals.manuFix, &totals.manuVar, &totals.om};
    for (int i = 0; i < 4; ++i) {
        const QVariant e = splitAmount(v.at(ColLaborE + i), qty);
        if (!e.isNull()) *sums[i] += e.toDouble();
    }
    ++totals.rows;
}

// Needs the full record with the flags behind the grid columns; a Null flag means the item is not
// used.
std::array<bool, 10> freeUsedOf(const QVector<QVariant> &v) {
    std::array<bool, 10> used{};
    for (int i = 0; i < 10; ++i) {
        const QVariant &f = v.at(XFirstFreeFlag + i);
        used[size_t(i)] = !f.isNull() && f.toInt() != 0;
    }
    return used;
}

// The recordset must stand on a record. Each call adds to totals, so calling it twice for one
// record counts it twice.
Row rowOf(const db::Recordset &rs, const Decimals &dec, Totals &totals) {
    const QVector<QVariant> &v = rs.rows().at(rs.AbsolutePosition());
    Row r;
    r.valueType = v.value(XValueType).toString();
    r.freeUsed = freeUsedOf(v);
    r.cells = cellsOf(v, dec);
    addToTotals(v, dec, totals);
    return r;
}

// Unit cost and plan cost stay blank, since unit prices do not add up to anything meaningful.
QStringList totalsCells(const Totals &t, const QString &caption, const Decimals &dec) {
    QStringList c(kColumnCount, QString());
    c[ColInvCode] = caption;
    c[ColQuantity] = fixed(t.quantity, dec.quantity);
    c[ColAmount] = fixed(t.amount, 2);
    c[ColPlanMoney] = fixed(t.planMoney, 2);
    c[ColLaborE] = fixed(t.labor, 2);
    c[ColManuFixE] = fixed(t.manuFix, 2);
    c[ColManuVarE] = fixed(t.manuVar, 2);
    c[ColOmE] = fixed(t.om, 2);
    return c;
}

// The totals are complete only on return; the callback gets each row before the later ones are
// added.
Totals listRows(db::Connection &c, const Query &fill, const Decimals &dec, const std::function<void(Row &&)> &each) {
    db::Recordset rs = c.query(fill.sql, fill.params);
    Totals t;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) each(rowOf(rs, dec, t));
    return t;
}

int totalsRowToMove(int rowCount, const std::function<QString(int)> &column1Text, const QString &term) {
    // An empty term would be contained in every text and so match the header row.
    if (rowCount < 2 || term.isEmpty()) return -1;
    for (int r = 0; r < rowCount; ++r) {
        // The first match decides: among 5 rows, a match at 2 returns 2, and one at 4 returns -1
        // because it is already last.
        if (column1Text(r).contains(term, Qt::CaseSensitive)) return r == rowCount - 1 ? -1 : r;
    }
    return -1;
}

} // namespace ledgerwick::qc

/*
 * Builds, reads and drops the work tables behind a summary of goods-shipped opening amounts by
 * inventory and inventory class. Rows of Qv_EnSubsidiary are grouped by inventory into the first
 * table and go from there, with their class, into the merged table. The class table is summed from
 * the merged table, and its rows are then added to that same table. GetData reads the merged
 * table, so BuildOutSumTables must have run for the same mode and session before it.
 */
#include "opening/QcOutSumStore.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "opening/QcSumStore.h"

namespace qcoutsum {

namespace {

QString outNum(int n) { return QString::number(n); }

// The positions matter: BuildOutSumTables takes 0 as the inventory table, 1 as the class table and
// 2 as the merged table.
const QStringList kOutBases{QStringLiteral("QCOutSumTempMX"), QStringLiteral("QCOutSumTempGJ"), QStringLiteral("QCOutSumTemp0")};

QStringList outTables(int mode) {
    QStringList t;
    for (const QString &b : kOutBases) t << TableName(b, mode);
    return t;
}

// Types of the inventory's user-defined columns, by item number; 13 and 14 are kept as the
// fixed-width texts the summary shows.
QString outDefineType(int i) {
    if (i == 11 || i == 12) return QStringLiteral("INTEGER");
    if (i == 15 || i == 16) return QStringLiteral("DATE");
    return QStringLiteral("TEXT");
}

} // namespace

// Any mode other than 0 gives the suffix _1, so the values 1 and 2 would address the same table.
QString TableName(const QString &base, int mode) { return ledgerwick::SessionTableName(base + QStringLiteral("_") + outNum(mode != 0)); }

void BuildOutSumTables(db::Connection &c, const fcsp::Filter &filter, const QString &goodClass, int quanDec, int priceDec) {
    const QString mx = TableName(kOutBases[0], filter.mode), gj = TableName(kOutBases[1], filter.mode), t0 = TableName(kOutBases[2], filter.mode);
    gradesum::Build build(c, outTables(filter.mode));
    build([&](gradesum::Build &b) {
        const qcsum::DefNames names = qcsum::ReadInvDefNames(c);
        // Three texts that grow together: the column names, their types and the expressions that
        // fill them. An item without a user-defined name is left out of all three, which keeps
        // insert list and select list in step.
        QString defCols, defDdl, defSelect;
        for (int i = 1; i <= 16; ++i) {
            if (names[i].isEmpty()) continue;
            const QString col = QStringLiteral("cInvDefine") + outNum(i);
            defCols += QStringLiteral(", ") + col;
            defDdl += QStringLiteral(", ") + col + QLatin1Char(' ') + outDefineType(i);
            defSelect += (i == 13 || i == 14) ? QStringLiteral(", str(Inventory.%1, 30, 6)").arg(col) : QStringLiteral(", Inventory.") + col;
        }
        // Used as the insert list of both mx and t0, so the select lists below must give their
        // values in this order, with quantity, unit cost and amount last.
        const QString itemCols = QStringLiteral("cInvCode, cInvName, cInvStd, cInvM_Unit") + defCols + QStringLiteral(", iAInQuantity, iInCost, iAInPrice");
        const QString valueDdl = QStringLiteral(", iAInQuantity TEXT, iInCost TEXT, iAInPrice NUMERIC(34,2))");

        // one row per inventory
        b.run(QStringLiteral("CREATE TABLE ") + mx + QStringLiteral(" (cInvCode TEXT, cInvName TEXT, cInvStd TEXT, cInvM_Unit TEXT") + defDdl + valueDdl);
        // grouped by inventory first, the names joined to the few grouped rows; the inventory is
        // joined into the grouping only when a condition reads it
        const fcsp::Statement rights = fcsp::RightsConditions();
        const fcsp::Statement cond = fcsp::Conditions(filter);
        // The conditions are searched as text: one that reads the inventory has to write the table
        // name as "Inventory." or the grouping lacks the join it needs.
        const bool readsInventory = (rights.sql + cond.sql).contains(QStringLiteral("Inventory."));
        // The amount adds rows already rounded to two decimals, while the unit cost is taken from
        // the unrounded sum. Two rows of 10.004 give the amount 20.00 but 20.008 as the money
        // behind the unit cost.
        b.run(QStringLiteral("INSERT INTO ") + mx + QStringLiteral(" (") + itemCols +
                  QStringLiteral(") SELECT g.cInvCode, Inventory.cInvName, Inventory.cInvStd, ComputationUnit.cComUnitName") + defSelect +
                  QStringLiteral(", ") + gradesum::AsText(QStringLiteral("g.qty"), quanDec) + QStringLiteral(", ") +
                  gradesum::AsText(gradesum::UnitCost(QStringLiteral("g.qty"), QStringLiteral("g.money")), priceDec) +
                  QStringLiteral(", g.amount FROM (SELECT Qv_EnSubsidiary.cInvCode, sum(COALESCE(Qv_EnSubsidiary.iAInQuantity, 0)) AS qty, "
                                 "sum(COALESCE(Qv_EnSubsidiary.iAInPrice, 0)) AS money, "
                                 "sum(round(COALESCE(Qv_EnSubsidiary.iAInPrice, 0), 2)) AS amount FROM Qv_EnSubsidiary") +
                  (readsInventory ? QStringLiteral(" LEFT JOIN Inventory ON Qv_EnSubsidiary.cInvCode = Inventory.cInvCode") : QString()) +
                  QStringLiteral(" WHERE Qv_EnSubsidiary.iMonth = 0") + rights.sql + QStringLiteral(" AND ") + cond.sql +
                  QStringLiteral(" GROUP BY Qv_EnSubsidiary.cInvCode) g LEFT JOIN Inventory ON g.cInvCode = Inventory.cInvCode"
                                 " LEFT JOIN ComputationUnit ON Inventory.cComunitCode = ComputationUnit.cComunitCode"),
              rights.values + cond.values);

        // the inventory rows at grade G + 1 with their class
        b.run(QStringLiteral("CREATE TABLE ") + t0 + QStringLiteral(" (grade INTEGER, cInvCCode TEXT, cInvCName TEXT, cInvCode TEXT, cInvName TEXT, "
                                                                      "cInvStd TEXT, cInvM_Unit TEXT") +
              defDdl + valueDdl);
        // The comma put in front lets the replacement reach the first column too: ", cInvCode,
        // cInvName" becomes ", m.cInvCode, m.cInvName".
        QString mxCols = QStringLiteral(", ") + itemCols;
        mxCols.replace(QStringLiteral(", "), QStringLiteral(", m."));
        // Inventory rows get the grade below the deepest class: a scheme of three characters gives
        // them grade 4. The left joins keep an inventory that has no class.
        b.run(QStringLiteral("INSERT INTO ") + t0 + QStringLiteral(" (grade, cInvCCode, cInvCName, ") + itemCols + QStringLiteral(") SELECT ") +
              outNum(int(goodClass.size()) + 1) + QStringLiteral(", k.cInvCCode, k.cInvCName") + mxCols + QStringLiteral(" FROM ") + mx +
              QStringLiteral(" m LEFT JOIN Inventory i ON m.cInvCode = i.cInvCode LEFT JOIN InventoryClass k ON i.cInvCCode = k.cInvCCode"));

        // class rows: each sums the inventory rows of its subtree, deepest grade first
        b.run(QStringLiteral("CREATE TABLE ") + gj + QStringLiteral(" (grade INTEGER, cInvCCode TEXT, cInvCName TEXT") + valueDdl);
        // Quantities are stored as text in the work tables and must be cast before they are
        // summed; the amount column is numeric.
        const QString tQty = QStringLiteral("sum(CAST(COALESCE(t.iAInQuantity, '0') AS NUMERIC))");
        const QString tMoney = QStringLiteral("sum(COALESCE(t.iAInPrice, 0))");
        // len is the number of leading code characters that name the class of grade g: with len 2
        // a row of class 010203 counts towards class 01. The sums go to gj first because t0 must
        // hold nothing but inventory rows here; class rows added to t0 inside the loop would be
        // summed again for the next grade.
        gradesum::ForEachGradeDown(goodClass, [&](int g, int len) {
            b.run(QStringLiteral("INSERT INTO ") + gj + QStringLiteral(" (grade, cInvCCode, cInvCName, iAInQuantity, iInCost, iAInPrice) SELECT ") +
                  outNum(g) + QStringLiteral(", k.cInvCCode, k.cInvCName, ") + gradesum::AsText(tQty, quanDec) + QStringLiteral(", ") +
                  gradesum::AsText(gradesum::UnitCost(tQty, tMoney), priceDec) + QStringLiteral(", round(") + tMoney +
                  QStringLiteral(", 2) FROM ") + t0 + QStringLiteral(" t INNER JOIN InventoryClass k ON k.cInvCCode = substr(t.cInvCCode, 1, ") +
                  outNum(len) + QStringLiteral(") WHERE k.iInvCGrade = ") + outNum(g) + QStringLiteral(" GROUP BY k.cInvCCode, k.cInvCName"));
        });

        // merged: the class rows join the inventory rows
        b.run(QStringLiteral("INSERT INTO ") + t0 +
              QStringLiteral(" (grade, cInvCCode, cInvCName, cInvCode, cInvName, cInvStd, cInvM_Unit, iAInQuantity, iInCost, iAInPrice) "
                             "SELECT grade, cInvCCode, cInvCName, '', '', '', '', iAInQuantity, iInCost, iAInPrice FROM ") +
              gj);
    });
}

db::Recordset GetData(db::Connection &c, int mode, const QString &gradeFrom, const QString &gradeTo, int grades) {
    return gradesum::ReadGrades(c, TableName(kOutBases[2], mode), gradeFrom, gradeTo, grades);
}

void DropTables(db::Connection &c, int mode) {
    for (const QString &t : outTables(mode)) db::dropTableIfExists(c, t);
}

} // namespace qcoutsum

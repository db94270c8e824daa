// The opening summaries by class grade at 100,000 and 200,000 opening rows: the goods-shipped
// summary (instalment openings) and the stock summary, each built into its work tables and read
// back whole (every grade, as the result window fills its grid), against the floor: plain SQL
// writing the same rows (checked before the timing) on the same engine. The bare grouped query
// by inventory, without the per-row rounding, pricing and class rows, is kept for comparison.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "db/Tuning.h"
#include "opening/GradeSum.h"
#include "opening/QcChecks.h"
#include "opening/QcOutSumStore.h"
#include "opening/QcSumStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <map>

using namespace ledgerwick;

namespace {

// Seeding, both products' filters, the floors' parameters and the desk session's date take their
// year from here, so the rows written are the rows later asked for.
constexpr int kYear = 2024;
// Three digits stand for three class grades. The floor SQL fixes the same shape by hand, with
// classes as grades 1 to 3 and item rows as grade 4, so a different scheme needs both floors
// changed with it.
const QString kScheme = QStringLiteral("223");

// What is kept per engine between benchmark runs. The desk session is built on the database's
// connection, so it is declared after the database and destroyed before it. A storedRows of -1
// matches no requested size, which forces the first write.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::unique_ptr<bench::DeskSession> desk;
    int storedRows = -1;
};

// A function-local map, filled on demand. Inserting another engine doesn't move existing entries,
// so the references handed out by use() stay valid until main clears the map.
std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// n instalment openings of goods shipped and n stock openings of the year over the demo's
// inventories and two warehouses.
void writeRows(db::Connection &c, int n) {
    db::Transaction tx(c);
    // Clears every opening of this table, whatever its year or business type, so that the only
    // month 0 rows left are the n written below.
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iMonth = 0"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '34'"));
    // Numbers the inventories from 0 and deals them out in turn: with 10 inventories, row 23 takes
    // number 3. Each generated row therefore matches one inventory, and the join neither drops nor
    // multiplies rows.
    const QString inv = QStringLiteral(" FROM n INNER JOIN (SELECT cInvCode, row_number() OVER (ORDER BY cInvCode) - 1 AS k FROM Inventory) inv "
                                       "ON inv.k = n.i % (SELECT COUNT(*) FROM Inventory)");
    // The first bound value, n, belongs to a placeholder inside kSeq, and the second is the year.
    // Row 10, for example, goes to warehouse 05 with quantity 1 + 10 % 7 = 4 and amount 4 * 130.25
    // = 521.00. Amounts are always quantity times 130.25, so rounding them to two decimals changes
    // nothing.
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iYear, iMonth, cVouType, cWhCode, "
                                           "cAccDep, cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iAInPrice) "
                                           "SELECT 1, '分期收款', 'FH' || CAST(100000 + i AS VARCHAR(10)), ?, 0, '05', "
                                           "CASE WHEN i % 2 = 0 THEN '05' ELSE '01' END, '04', '0001', inv.cInvCode, 1 + i % 9, 1 + i % 7, "
                                           "(1 + i % 7) * 130.25") +
                  inv,
              {n, kYear});
    // Uses the same warehouse, inventory, quantity and amount pattern as above. The free item and
    // cost difference columns aren't named, so they take their column defaults.
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cWhCode, cInvCode, iAInQuantity, iAInPrice) "
                                           "SELECT ?, 0, '34', CASE WHEN i % 2 = 0 THEN '05' ELSE '01' END, inv.cInvCode, 1 + i % 7, "
                                           "(1 + i % 7) * 130.25") +
                  inv,
              {n, kYear});
    tx.commit();
    // Run after the commit, so that the planner's statistics describe the new row count and not
    // the rows just deleted.
    c.execute(QStringLiteral("ANALYZE"));
}

// Brings an engine to the wanted state in three steps, each skipped if already done: create the
// database, write the rows if the size changed, open the desk session. Repeated calls with the
// same n write nothing. Going from 100,000 to 200,000 replaces the rows and keeps the database and
// session.
EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) d.database = bench::demoDatabase(e, kYear);
    if (d.storedRows != n) {
        writeRows(*d.database->connection(), n);
        d.storedRows = n;
    }
    if (!d.desk) {
        // At most one desk session exists at a time: those of the other engines are closed before
        // this one is opened. Their databases and stored rows stay, so switching back only needs a
        // new session.
        for (auto &[other, od] : engines())
            if (other != e) od.desk.reset();
        d.desk = std::make_unique<bench::DeskSession>(d.database->connection(), kYear, QDate(kYear, 3, 15));
    }
    return d;
}

// These are the two warehouses writeRows uses, so this filter excludes none of the seeded rows.
// The bare queries and floors read entries 0 and 1 by index and have two placeholders for them.
const QStringList kWarehouses{QStringLiteral("01"), QStringLiteral("05")};

// Turns a result that is too short into a benchmark error, so an empty summary can't pass as a
// fast one. DoNotOptimize keeps the row count from being discarded as unused.
void check(benchmark::State &state, const db::Recordset &rs, int atLeast) {
    if (rs.RecordCount() < atLeast) state.SkipWithError("too few rows");
    benchmark::DoNotOptimize(rs.RecordCount());
}

void OutSumBare(benchmark::State &state, bench::Engine e) {
    // use() runs ahead of the timed loop, so creating the database and writing rows don't count
    // towards the measurement.
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    for (auto _ : state)
        check(state,
              c.query(QStringLiteral("SELECT e.cInvCode, i.cInvName, sum(COALESCE(e.iAInQuantity, 0)), sum(COALESCE(e.iAInPrice, 0)) "
                                     "FROM Qv_EnSubsidiary e LEFT JOIN Inventory i ON e.cInvCode = i.cInvCode "
                                     "WHERE e.iMonth = 0 AND e.iYear = ? AND e.cBusType = ? AND e.cWhCode IN (?, ?) GROUP BY e.cInvCode, i.cInvName"),
                      {kYear, QStringLiteral("分期收款"), kWarehouses[0], kWarehouses[1]}),
              2);
    state.counters["rows"] = double(state.range(0));
}

// The goods-shipped summary's rows by plain SQL: the item rows with their class in one grouped
// statement (each amount rounded per row for the amount column, as the summary does), the class
// rows of every grade in one more, read back in the window's order.
db::Recordset outSumFloor(db::Connection &c) {
    // grouped by inventory first, the names joined to the grouped rows
    static const QString items =
        QStringLiteral("CREATE TABLE outsum_floor AS SELECT 4 AS grade, k.cInvCCode, k.cInvCName, e.cInvCode, i.cInvName, i.cInvStd, "
                       "u.cComUnitName AS cInvM_Unit, ") +
        gradesum::AsText(QStringLiteral("e.qty"), 2) + QStringLiteral(" AS iAInQuantity, ") +
        gradesum::AsText(gradesum::UnitCost(QStringLiteral("e.qty"), QStringLiteral("e.money")), 2) +
        QStringLiteral(" AS iInCost, e.amount AS iAInPrice FROM (SELECT cInvCode, sum(COALESCE(iAInQuantity, 0)) AS qty, "
                       "sum(COALESCE(iAInPrice, 0)) AS money, sum(round(COALESCE(iAInPrice, 0), 2)) AS amount FROM Qv_EnSubsidiary "
                       "WHERE iMonth = 0 AND cWhCode IN (?, ?) AND cBusType = ? AND iYear = ? GROUP BY cInvCode) e "
                       "LEFT JOIN Inventory i ON e.cInvCode = i.cInvCode LEFT JOIN ComputationUnit u ON i.cComunitCode = u.cComunitCode "
                       "LEFT JOIN InventoryClass k ON i.cInvCCode = k.cInvCCode");
    // The item rows hold their quantity as formatted text, so it is cast back to a number before
    // summing. The amount column is still numeric and was rounded row by row, so class totals add
    // up those rounded amounts.
    const QString tQty = QStringLiteral("sum(CAST(COALESCE(t.iAInQuantity, '0') AS NUMERIC))"), tMoney = QStringLiteral("sum(COALESCE(t.iAInPrice, 0))");
    // A class collects the items whose class code starts with its own: an item in 0102003 counts
    // towards 01, 0102 and 0102003. The statement reads the table it inserts into, and the grade 4
    // condition keeps class rows out of the sums. An item without a class matches nothing here and
    // remains only as its item row.
    static const QString classes = QStringLiteral("INSERT INTO outsum_floor SELECT k.iInvCGrade, k.cInvCCode, k.cInvCName, '', '', '', '', ") +
                                   gradesum::AsText(tQty, 2) + QStringLiteral(", ") + gradesum::AsText(gradesum::UnitCost(tQty, tMoney), 2) +
                                   QStringLiteral(", round(") + tMoney +
                                   QStringLiteral(", 2) FROM outsum_floor t INNER JOIN InventoryClass k ON k.iInvCGrade BETWEEN 1 AND 3 "
                                                  "AND k.cInvCCode = substr(t.cInvCCode, 1, length(k.cInvCCode)) WHERE t.grade = 4 "
                                                  "GROUP BY k.iInvCGrade, k.cInvCCode, k.cInvCName");
    // The table is left behind by the previous iteration, and CREATE TABLE would fail if it were
    // still there.
    db::dropTableIfExists(c, QStringLiteral("outsum_floor"));
    db::Transaction tx(c);
    const db::PlannerBlock planner(c, gradesum::buildPlannerSettings());  // as the summaries' build
    // The values follow the order of the placeholders in the inner query: two warehouses, business
    // type, year.
    c.executeUtility(items, {kWarehouses[0], kWarehouses[1], QStringLiteral("分期收款"), kYear});
    c.execute(classes);
    // Text order puts 01 before 0102, and grade puts a class row ahead of the items directly in
    // that class. Items without a class come first. sameRows compares by position, so this order
    // has to match the product's.
    db::Recordset rs = c.query(QStringLiteral("SELECT * FROM outsum_floor ORDER BY cInvCCode NULLS FIRST, grade, cInvCode"));
    tx.commit();
    return rs;
}

// The products' runs: build, then read back whole as the result window fills its grid.
db::Recordset outSumProduct(db::Connection &c) {
    fcsp::Filter f;
    f.year = kYear;
    f.warehouses = kWarehouses;
    // The build has to come first, since GetData reads the work tables it fills. Both steps are
    // part of the measured time.
    qcoutsum::BuildOutSumTables(c, f, kScheme, 2, 2);
    return qcoutsum::GetData(c, 0, QStringLiteral("1"), QStringLiteral("明细"), 3);
}

db::Recordset qcSumProduct(db::Connection &c) {
    qcsum::Conditions cond;
    cond.year = kYear;
    cond.warehouses = kWarehouses;
    qcsum::BuildSumTables(c, cond, kScheme, 2, 2);
    return qcsum::GetData(c, QStringLiteral("1"), QStringLiteral("明细"), 3);
}

void OutSumBuild(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    for (auto _ : state) check(state, outSumProduct(c), 2);
    state.counters["rows"] = double(state.range(0));
}

void QcSumBare(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    for (auto _ : state)
        check(state,
              c.query(QStringLiteral("SELECT q.cInvCode, i.cInvName, sum(COALESCE(q.iAInQuantity, 0)), sum(COALESCE(q.iAInPrice, 0)) "
                                     "FROM Qv_Subsidiary q LEFT JOIN Inventory i ON q.cInvCode = i.cInvCode "
                                     "WHERE q.cVouType = '34' AND q.iYear = ? AND q.cWhCode IN (?, ?) GROUP BY q.cInvCode, i.cInvName"),
                      {kYear, kWarehouses[0], kWarehouses[1]}),
              2);
    state.counters["rows"] = double(state.range(0));
}

// The stock summary's rows by plain SQL: the item rows in one grouped statement with the same
// per-row rounding and planned price per key (items with planned prices by free item keyed by
// their free items), the class rows of every grade in one more, read back in the window's order.
// The decimals and grade lengths are the bench's (2, 2, scheme 223); no user-defined item is named.
QStringList qcSumFloorSql() {
    // The four lists run over the same ten free item columns in the same order. noFree and
    // freeCols fill the same positions in the two halves of a UNION ALL, so they must stay equal
    // in length and order.
    QStringList anyFree, freeCols, noFree, freeKey;
    for (int k = 1; k <= 10; ++k) {
        anyFree << QStringLiteral("COALESCE(v.cFree%1, '') <> ''").arg(k);
        freeCols << QStringLiteral("COALESCE(q.cFree%1, '') AS cFree%1").arg(k);
        noFree << QStringLiteral("'' AS cFree%1").arg(k);
        freeKey << QStringLiteral("q.cFree%1").arg(k);
    }
    // The IS NOT NULL test on the code matters for the NOT IN below: a single NULL in the list
    // would keep that condition from ever being true, and the ordinary items would vanish.
    const QString byFree = QStringLiteral("SELECT v.cInvCode FROM InvCheckFreeQv870 v WHERE v.cInvCode IS NOT NULL AND v.fInvRCost IS NOT NULL AND (") +
                           anyFree.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // This text goes into both halves of the union, so its four placeholders occur twice. Rounding
    // takes place inside each sum, per row, and n keeps the row count for weighting the planned
    // price later.
    const QString sums = QStringLiteral(", count(*) AS n, sum(round(q.iAInQuantity, 2)) AS qty, sum(round(q.iAInPrice, 2)) AS jh, "
                                        "sum(round(q.iDebitDifCost, 2)) AS jd, sum(round(q.iCreditDifCost, 2)) AS jcr FROM Qv_Subsidiary q "
                                        "WHERE q.cWhCode IN (?, ?) AND q.cVouType = ? AND q.iYear = ?");
    // The first half groups by inventory alone with blank free items, the second by inventory and
    // free items. Rows without an inventory code are let in explicitly, because NULL NOT IN a
    // non-empty list isn't true. The two conditions exclude each other, so no row is counted
    // twice.
    const QString keys = QStringLiteral("SELECT q.cInvCode, ") + noFree.join(QStringLiteral(", ")) + sums +
                         QStringLiteral(" AND (q.cInvCode IS NULL OR q.cInvCode NOT IN (") + byFree +
                         QStringLiteral(")) GROUP BY q.cInvCode UNION ALL SELECT q.cInvCode, ") + freeCols.join(QStringLiteral(", ")) + sums +
                         QStringLiteral(" AND q.cInvCode IN (") + byFree + QStringLiteral(") GROUP BY q.cInvCode, ") + freeKey.join(QStringLiteral(", "));
    // The balance is the amount plus debit differences less credit differences. A sum over nothing
    // but NULLs is itself NULL, so each part is set to 0 first; otherwise one missing difference
    // would wipe out the whole amount.
    const QString qty = QStringLiteral("sum(COALESCE(k.qty, 0))"), money = QStringLiteral("sum(COALESCE(k.jh, 0) + COALESCE(k.jd, 0) - COALESCE(k.jcr, 0))");
    // Folds the keys into one row per inventory. The planned price is an average weighted by
    // source rows: 3 rows at 10 and 1 row at 20 give (30 + 20) / 4 = 12.5. A key without a planned
    // price counts as 0 but its rows still enter the divisor. The factor 1.0 prevents integer
    // division.
    const QString items =
        QStringLiteral("CREATE TABLE qcsum_floor AS SELECT 4 AS grade, c.cInvCCode, c.cInvCName, k.cInvCode, i.cInvName, i.cInvStd, "
                       "u.cComUnitName AS cInvM_Unit, ") +
        gradesum::AsText(qty, 2) + QStringLiteral(" AS iJCQuantity, ") + gradesum::AsText(gradesum::UnitCost(qty, money), 2) +
        QStringLiteral(" AS iJCCost, round(") + money + QStringLiteral(", 2) AS iJCMoney, ") +
        gradesum::AsText(QStringLiteral("sum(k.n * COALESCE(round(") + ledgerwick::qc::plannedCostExpr(QStringLiteral("k")) +
                             QStringLiteral(", 2), 0)) * 1.0 / sum(k.n)"),
                         2) +
        QStringLiteral(" AS iJHCost, round(sum(COALESCE(k.jh, 0)), 2) AS iJHMoney FROM (") + keys +
        QStringLiteral(") k LEFT JOIN Inventory i ON k.cInvCode = i.cInvCode LEFT JOIN ComputationUnit u ON i.cComunitCode = u.cComunitCode "
                       "LEFT JOIN InventoryClass c ON i.cInvCCode = c.cInvCCode "
                       "GROUP BY c.cInvCCode, c.cInvCName, k.cInvCode, i.cInvName, i.cInvStd, u.cComUnitName");
    const QString tQty = QStringLiteral("sum(CAST(COALESCE(t.iJCQuantity, '0') AS NUMERIC))"), tMoney = QStringLiteral("sum(COALESCE(t.iJCMoney, 0))");
    // Class rows leave the planned price blank and carry only the summed planned amount. The
    // values are matched to columns by position, so they must follow the column order of the
    // CREATE TABLE above.
    const QString classes = QStringLiteral("INSERT INTO qcsum_floor SELECT c.iInvCGrade, c.cInvCCode, c.cInvCName, '', '', '', '', ") +
                            gradesum::AsText(tQty, 2) + QStringLiteral(", ") + gradesum::AsText(gradesum::UnitCost(tQty, tMoney), 2) +
                            QStringLiteral(", round(") + tMoney +
                            QStringLiteral(", 2), '', round(sum(COALESCE(t.iJHMoney, 0)), 2) FROM qcsum_floor t INNER JOIN InventoryClass c "
                                           "ON c.iInvCGrade BETWEEN 1 AND 3 AND c.cInvCCode = substr(t.cInvCCode, 1, length(c.cInvCCode)) "
                                           "WHERE t.grade = 4 GROUP BY c.iInvCGrade, c.cInvCCode, c.cInvCName");
    return {items, classes, QStringLiteral("SELECT * FROM qcsum_floor ORDER BY cInvCCode NULLS FIRST, grade, cInvCode")};
}

db::Recordset qcSumFloor(db::Connection &c) {
    // Built once and reused. floorRun calls the floor before its loop, so the string assembly
    // falls outside the timing.
    static const QStringList sql = qcSumFloorSql();
    const db::Params values{kWarehouses[0], kWarehouses[1], QStringLiteral("34"), kYear};
    db::dropTableIfExists(c, QStringLiteral("qcsum_floor"));
    db::Transaction tx(c);
    const db::PlannerBlock planner(c, gradesum::buildPlannerSettings());  // as the summaries' build
    // The values are passed twice because the condition with the four placeholders appears in both
    // halves of the union.
    c.executeUtility(sql[0], values + values);
    c.execute(sql[1]);
    db::Recordset rs = c.query(sql[2]);
    tx.commit();
    return rs;
}

// The floor is honest only if it writes the summary's rows: every value compared as text.
bool sameRows(const db::Recordset &a, const db::Recordset &b) {
    if (a.RecordCount() != b.RecordCount()) return false;
    for (int r = 0; r < a.RecordCount(); ++r) {
        const auto &x = a.rows()[r], &y = b.rows()[r];
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i) {
            const QString sx = x[i].toString(), sy = y[i].toString();
            bool okx = false, oky = false;
            const double dx = sx.toDouble(&okx), dy = sy.toDouble(&oky);
            if (okx && oky ? std::abs(dx - dy) > 1e-9 : sx != sy) {
                // Only the first difference is reported, with row and column counted from 0.
                qWarning("row %d column %d: %s vs %s", r, i, qPrintable(sx), qPrintable(sy));
                return false;
            }
        }
    }
    return true;
}

// A floor measured only once it writes the product's rows.
void floorRun(benchmark::State &state, bench::Engine e, db::Recordset (*product)(db::Connection &), db::Recordset (*floor)(db::Connection &)) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    // An error set before the loop makes it run zero times, so a floor with differing rows yields
    // no timing. C++ doesn't fix which of the two arguments is evaluated first, so neither
    // function may depend on tables left by the other.
    if (!sameRows(floor(c), product(c))) state.SkipWithError("the floor's rows differ");
    for (auto _ : state) check(state, floor(c), 2);
    state.counters["rows"] = double(state.range(0));
}

void QcSumFloor(benchmark::State &state, bench::Engine e) { floorRun(state, e, qcSumProduct, qcSumFloor); }
void OutSumFloor(benchmark::State &state, bench::Engine e) { floorRun(state, e, outSumProduct, outSumFloor); }

void QcSumBuild(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    for (auto _ : state) check(state, qcSumProduct(c), 2);
    state.counters["rows"] = double(state.range(0));
}

void registerAll(bench::Engine e) {
    // The row counts given here reach the benchmarks as state.range(0), which use() takes as the
    // number of openings to write per table.
    bench::registerEach(e, {{"OutSumBare", OutSumBare}, {"OutSumFloor", OutSumFloor}, {"OutSumBuild", OutSumBuild}, {"QcSumBare", QcSumBare}, {"QcSumFloor", QcSumFloor}, {"QcSumBuild", QcSumBuild}},
                        bench::sizesFromEnv("OPENINGSUM_ROWS", {100000, 200000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // beforehand. It lets the benchmark run without a display, and a platform already chosen in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // Sessions are closed before the databases they work on. Both steps happen here because the
    // map is static: left alone, it would be destroyed after main returns, when the QApplication
    // is already gone.
    for (auto &[e, d] : engines()) d.desk.reset();
    engines().clear();
    return 0;
}

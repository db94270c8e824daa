// The opening summaries by class grade at 100,000 and 200,000 opening rows: the goods-shipped
// summary (instalment openings) and the stock summary, each built into its work tables and read
// back whole (every grade, as the result window fills its grid), against the bare grouped query
// of the same rows by inventory on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "common/Session.h"
#include "opening/QcOutSumStore.h"
#include "opening/QcSumStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
const QString kScheme = QStringLiteral("223");

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::unique_ptr<bench::DeskSession> desk;
    int storedRows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// n instalment openings of goods shipped and n stock openings of the year over the demo's
// inventories and two warehouses.
void writeRows(db::Connection &c, int n) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iMonth = 0"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '34'"));
    const QString inv = QStringLiteral(" FROM n INNER JOIN (SELECT cInvCode, row_number() OVER (ORDER BY cInvCode) - 1 AS k FROM Inventory) inv "
                                       "ON inv.k = n.i % (SELECT COUNT(*) FROM Inventory)");
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iYear, iMonth, cVouType, cWhCode, "
                                           "cAccDep, cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iAInPrice) "
                                           "SELECT 1, '分期收款', 'FH' || CAST(100000 + i AS VARCHAR(10)), ?, 0, '05', "
                                           "CASE WHEN i % 2 = 0 THEN '05' ELSE '01' END, '04', '0001', inv.cInvCode, 1 + i % 9, 1 + i % 7, "
                                           "(1 + i % 7) * 130.25") +
                  inv,
              {n, kYear});
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cWhCode, cInvCode, iAInQuantity, iAInPrice) "
                                           "SELECT ?, 0, '34', CASE WHEN i % 2 = 0 THEN '05' ELSE '01' END, inv.cInvCode, 1 + i % 7, "
                                           "(1 + i % 7) * 130.25") +
                  inv,
              {n, kYear});
    tx.commit();
    c.execute(QStringLiteral("ANALYZE"));
}

EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) d.database = bench::demoDatabase(e, kYear);
    if (d.storedRows != n) {
        writeRows(*d.database->connection(), n);
        d.storedRows = n;
    }
    if (!d.desk) {
        for (auto &[other, od] : engines())
            if (other != e) od.desk.reset();
        d.desk = std::make_unique<bench::DeskSession>(d.database->connection(), kYear, QDate(kYear, 3, 15));
    }
    return d;
}

const QStringList kWarehouses{QStringLiteral("01"), QStringLiteral("05")};

void check(benchmark::State &state, const db::Recordset &rs, int atLeast) {
    if (rs.RecordCount() < atLeast) state.SkipWithError("too few rows");
    benchmark::DoNotOptimize(rs.RecordCount());
}

void OutSumBare(benchmark::State &state, bench::Engine e) {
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

void OutSumBuild(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    fcsp::Filter f;
    f.year = kYear;
    f.warehouses = kWarehouses;
    for (auto _ : state) {
        qcoutsum::BuildOutSumTables(c, f, kScheme, 2, 2);
        check(state, qcoutsum::GetData(c, 0, QStringLiteral("1"), QStringLiteral("明细"), 3), 2);
    }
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

void QcSumBuild(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *use(e, int(state.range(0))).database->connection();
    qcsum::Conditions cond;
    cond.year = kYear;
    cond.warehouses = kWarehouses;
    for (auto _ : state) {
        qcsum::BuildSumTables(c, cond, kScheme, 2, 2);
        check(state, qcsum::GetData(c, QStringLiteral("1"), QStringLiteral("明细"), 3), 2);
    }
    state.counters["rows"] = double(state.range(0));
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"OutSumBare", OutSumBare}, {"OutSumBuild", OutSumBuild}, {"QcSumBare", QcSumBare}, {"QcSumBuild", QcSumBuild}},
                        bench::sizesFromEnv("OPENINGSUM_ROWS", {100000, 200000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    for (auto &[e, d] : engines()) d.desk.reset();
    engines().clear();
    return 0;
}

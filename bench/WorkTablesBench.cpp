// The costing work tables' fill of a year (the summary, its cost-item split and the open layers
// copied into the session's tables) at 100,000 and 200,000 summary rows, as many layers (half of
// them open) and half as many cost-item rows, against the floor: the same three copies written
// as plain CREATE TEMPORARY TABLE ... AS SELECT with the same indexes, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "db/WorkTable.h"
#include "host/SessionNumberSource.h"
#include "suite/SessionTables.h"
#include "worktables/WorkTableLayouts.h"
#include "worktables/clsCreateTmpTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

// Times two ways of filling the session's work tables from the same stored rows. use() keeps one
// database per engine and reloads its three source tables when the row count changes, so both
// benchmarks of a size start from the same rows. FillFloor repeats plainCopies() and Fill repeats
// GetDataToTempTable() on that one connection, with the loading done before the timed loop.
constexpr int kYear = 2024;
// Numbers rows from 1 up to the bound count. Its placeholder comes first in the statement, so the
// row count must lead the parameter list.
const QString kSeq = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    // -1 equals no row count, so the first use() loads the tables.
    int storedRows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// The reference stays valid until engines() is cleared, since a std::map does not move its
// elements when others are added.
db::Connection &use(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (!d.database) d.database = std::make_unique<bench::BenchDatabase>(e);
    db::Connection &c = *d.database->connection();
    if (d.storedRows == rows) return c;
    for (const char *t : {"Qv_Summary", "Qv_Summary_Item", "Qv_Valuationass"}) c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    // 400 inventories in 20 warehouses, twelve months; a twentieth of the rows direct or of the year before
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, "
                                    "iUnitPrice, iDirect, cfree1, cBatchQv, iperiod) "
                                    "SELECT 'W' || CAST(i % 20 AS VARCHAR(10)), 'INV' || CAST(i % 400 AS VARCHAR(10)), "
                                    "CASE WHEN i % 40 = 0 THEN CAST(? AS INTEGER) ELSE CAST(? AS INTEGER) END, i % 13, i % 7, i % 5, i % 11, i * 1.5, i * 0.5, i, 1.25, "
                                    "CASE WHEN i % 40 = 1 THEN 1 ELSE 0 END, 'F' || CAST(i % 3 AS VARCHAR(10)), NULL, 0 FROM n"),
              {rows, kYear - 1, kYear});
    // Half as many rows as the summary, all of kYear, so the year filter of the copy keeps them
    // all.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iYear, iMonth, iINum, iNum, iIMoney, iMoney) "
                                    "SELECT i, i % 7, i % 3, CAST(? AS INTEGER), i % 13, 1, 2, 3.5, 4.5 FROM n"),
              {rows / 2, kYear});
    // Each layer has an InID, but odd i leave OutID NULL. The test for a missing side therefore
    // keeps half: 50,000 of 100,000.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cWhCode, cInvCode, InID, iIQuantity, iICost, iIPrice, OutID, "
                                    "iOQuantity, bJustInFlag, iPreYear) "
                                    "SELECT i, 'W' || CAST(i % 20 AS VARCHAR(10)), 'INV' || CAST(i % 400 AS VARCHAR(10)), i, 2, 1.5, 3, "
                                    "CASE WHEN i % 2 = 0 THEN i ELSE NULL END, 1, 0, CAST(? AS INTEGER) FROM n"),
              {rows, kYear - 1});
    // Refreshes the planner's statistics after the bulk load, as those of the previous size no
    // longer fit.
    c.execute(QStringLiteral("ANALYZE"));
    d.storedRows = rows;
    return c;
}

QString benchTable(const char *base) { return suite::sessionTableName(QString::fromLatin1(base)); }

// The three copies as plain statements: what the fill has to do at least.
void plainCopies(db::Connection &c) {
    const QString sum = benchTable("Qv_Summary"), items = benchTable("Qv_Summary_Item"), layers = benchTable("Qv_Valuationass");
    // Temporary tables last as long as the connection, which is shared by the passes, so the
    // previous pass's copies must go before CREATE.
    for (const QString &t : {sum, items, layers}) db::dropTemporaryTable(c, t);
    // Of 100,000 rows, 2,500 (i % 40 = 0) belong to the year before and 2,500 (i % 40 = 1) are
    // direct, so 95,000 are copied.
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT %2 FROM Qv_Summary WHERE iDirect = 0 AND iYear = ?")
                         .arg(sum, worktables::summaryCopyColumns().join(QStringLiteral(", "))),
                     {kYear});
    // The indexes are built after the copy, over the filled table, so the insert does not have to
    // maintain them row by row.
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Plus_AutoID"), sum, {QStringLiteral("AutoID")});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Plus_iMonth"), sum,
                             {QStringLiteral("cInvCode"), QStringLiteral("cWhCode"), QStringLiteral("cDepCode"), QStringLiteral("iMonth"),
                              QStringLiteral("iperiod"), QStringLiteral("idirect")});
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT * FROM Qv_Summary_Item WHERE iYear = ?").arg(items), {kYear});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Item_Plus_iSumID"), items, {QStringLiteral("iSumID"), QStringLiteral("iItemDetailID")});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Item_Plus_AutoID"), items, {QStringLiteral("AutoID")});
    // Keeps the layer's stored number a second time as iOldAutoID. The cast gives the empty
    // iCostSrc column an integer type.
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT v.*, v.AutoID AS iOldAutoID, CAST(NULL AS INTEGER) AS iCostSrc "
                                    "FROM Qv_Valuationass v WHERE v.AutoID > ? AND (v.InID IS NULL OR v.OutID IS NULL)")
                         .arg(layers),
                     {0});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Valuationass_BakID"), layers,
                             {QStringLiteral("cInvCode"), QStringLiteral("cWhCode"), QStringLiteral("cDepCode"), QStringLiteral("bakid"),
                              QStringLiteral("inid"), QStringLiteral("outid")});
}

void FillFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state) plainCopies(c);
}

void Fill(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    worktables::clsCreateTmpTable t;
    for (auto _ : state) t.GetDataToTempTable(c, kYear, QString());
    // Counted after the loop, outside the timing; the floor's 95,000 of 100,000 rows is the figure
    // to compare it with.
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT count(*) FROM ") + benchTable("Qv_Summary")).toDouble();
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"WorkFillFloor", FillFloor}, {"WorkFill", Fill}}, {100000, 200000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Set before the benchmarks start, so the whole run works under one session number.
    host::SessionNumberSource::setCurrent(1);
    bench::runOnEngines(&argc, argv, registerAll);
    // Closes the databases while the application object still exists; the static map would
    // otherwise be destroyed after main has returned.
    engines().clear();
    return 0;
}

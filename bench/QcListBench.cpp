// Opening rows of one warehouse at 10,000 and 20,000 rows: the opening grid's fill (statement,
// cell texts, totals row, colours, rows in the grid) against the bare list statement read into a
// recordset on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "apps/cli/InitDb.h"
#include "controls/SuperGrid.h"
#include "opening/QcGrid.h"
#include "opening/QcStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

#include <malloc.h>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
constexpr int kInventories = 400;
const QString kWh = QStringLiteral("B1");

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int storedRows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

const char *const kMethods[] = {"全月平均法", "移动平均法", "先进先出法", "计划价法", "售价法", "个别计价法"};

void writeInventories(db::Connection &c) {
    db::Transaction tx(c);
    db::Statement inv(c, QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cInvStd, cValueType, bFree1) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kInventories; ++i)
        inv.execute({QStringLiteral("INV%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("存货%1").arg(i),
                     QStringLiteral("01"), QStringLiteral("规格%1").arg(i % 37),
                     QString::fromUtf8(kMethods[i % 6]), i % 3 == 0 ? 1 : 0});
    tx.commit();
}

// n opening rows of the warehouse, each planned-price row with a split row; then 1,000 rows of
// another warehouse that the list leaves out.
void writeRows(db::Connection &c, int n) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
    db::Statement row(c, QStringLiteral(
        "INSERT INTO Qv_Subsidiary (AutoID, bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, "
        "cFree1, cBatchQv, iAInQuantity, iInCost, iAInPrice, iDebitDifCost, bFlag, bMoneyFlag, bSale, cDefine1) "
        "VALUES (?, 1, ?, ?, ?, 0, ?, '34', ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 0, ?)"));
    db::Statement split(c, QStringLiteral(
        "INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuFixCost) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < n + 1000; ++i) {
        const int inv = i % kInventories;
        const double qty = 1 + (i * 7) % 500;
        const double cost = 2.5 + (i % 113) * 0.37;
        row.execute({i + 1, QStringLiteral("QC%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("%1-12-31").arg(kYear - 1),
                     kYear, kYear * 100, i < n ? kWh : QStringLiteral("B2"),
                     QStringLiteral("INV%1").arg(inv, 5, 10, QLatin1Char('0')),
                     inv % 3 == 0 ? QVariant(QStringLiteral("红")) : QVariant(QMetaType(QMetaType::QString)),
                     QStringLiteral("B%1").arg(i % 50), qty, cost, qty * cost, i % 9 == 0 ? QVariant(1.5) : QVariant(),
                     QStringLiteral("合同%1").arg(i % 200)});
        if (inv % 6 == 3 || inv % 6 == 4 || i % 10 == 0) split.execute({i + 1, cost, 0.5, 0.25});
    }
    tx.commit();
    // planner statistics as a working database has them, not those of an empty table
    c.execute(QStringLiteral("ANALYZE"));
}

db::Connection &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear, false);
        writeInventories(*d.database->connection());
    }
    if (d.storedRows != n) {
        writeRows(*d.database->connection(), n);
        d.storedRows = n;
    }
    return *d.database->connection();
}

qc::Query fillQuery() { return qc::FillQuery(qc::BuildQcSql(kYear), kWh, QString()); }

void BareQuery(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    db::Connection &c = use(e, n);
    const qc::Query q = fillQuery();
    for (auto _ : state) {
        const db::Recordset rs = c.query(q.sql, q.params);
        if (rs.RecordCount() != n) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    state.counters["rows"] = n;
}

void GridLoad(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    db::Connection &c = use(e, n);
    controls::SuperGrid grid;
    grid.setCols(qc::kColumnCount);
    for (int col = 16; col < qc::kColumnCount; ++col) grid.setColWidth(col, col < 32 ? 0 : 1000);
    for (int col = 7; col < 16; ++col) grid.setColWidth(col, 0);  // free item 1 shown
    grid.resize(1200, 800);
    grid.show();
    const qc::Query q = fillQuery();
    for (auto _ : state) {
        grid.setRows(1);
        const qc::FillResult r = qc::FillQcGrid(grid, c, q, qc::Decimals{2, 2}, QStringLiteral("合计"));
        QApplication::processEvents();  // the grid paints what it shows
        if (!r.ok || grid.Rows() != n + 2) state.SkipWithError("grid did not list every row");
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"QcBareQuery", BareQuery}, {"QcGridLoad", GridLoad}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    // The floor frees every row it read at the end of each pass; glibc then handed the top of the
    // heap back to the system and the next read faulted it in again, which doubled the floor's
    // time on SQLite while the product, whose grid objects sit above its rows, kept its pages.
    // Both keep their pages here, so the ratio compares the work and not the allocator's luck.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    engines().clear();
    return 0;
}

// The workbench's reload at 10,000 and 20,000 voucher lines: the lines statement, the cell texts,
// the totals row and the rows in a shown grid, against the bare lines statement read into a
// recordset on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "db/SqlHelpers.h"
#include "vouchers/PzGrid.h"
#include "vouchers/PzLinesTable.h"
#include "vouchers/PzStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

using namespace ledgerwick;

namespace {

// Times refilling the workbench's grid with voucher lines against merely running the query for
// them. use() keeps one demo database and one lines table per engine and rewrites the lines only
// when another size is asked for; storedRows starts at -1, so the first request always writes. It
// is called before the timed loops, so setup is not measured. BareQuery and Reload then read the
// same rows, the first into a recordset, the second through pz::FillLinesGrid and a repaint.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    QString table;
    int storedRows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// n lines of n / 4 documents: two debit and two credit lines each, as the builders write them.
void writeLines(db::Connection &c, const QString &table, int n) {
    // Delete and inserts share one transaction, so 20,000 lines cost one commit.
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM ") + table);
    // Constants are mixed with markers here, so a changed column needs the same change in the
    // values and in the argument order of execute below.
    db::Statement ins(c, QStringLiteral("INSERT INTO ") + table +
                             QStringLiteral(" (bSel, cVouType, cVouTypeName, cVouCode, cDigest, strCodeTypeDis, strCodeType, "
                                            "cCode, cCodeName, iDebitPrice, iCreditPrice, iDebitQuantity, iQvSubID, iRdsID, "
                                            "bCodeFlag, cInvCode, cInvName, cDepCode, cDepName, cVouDate, strClue, cBusType, "
                                            "cSource, cItemClass, cItemCode, iOriVouID, iOriVouAutoID, cOriVouType) "
                                            "VALUES (0, '01', '采购入库单', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '01', "
                                            "'采购部', ?, '', '普通采购', 'Sub', ?, ?, ?, ?, '01')"));
    for (int i = 0; i < n; ++i) {
        const int doc = i / 4;
        const bool debit = i % 4 < 2;
        const double amount = 10 + (i * 37 % 9000) / 100.0;
        // Every fifth line carries an item class and code. The day is kept within 1 to 28, so
        // document 27 falls on the 28th and document 28 on the 1st again.
        ins.execute({QStringLiteral("RK%1").arg(doc, 7, 10, QLatin1Char('0')), QStringLiteral("采购入库单 RK%1").arg(doc),
                     debit ? QStringLiteral("直接材料") : QStringLiteral("直接材料对方"),
                     debit ? QStringLiteral("存货") : QStringLiteral("对方"),
                     debit ? QStringLiteral("140301") : QStringLiteral("2202"),
                     debit ? QStringLiteral("原料及主要材料") : QStringLiteral("应付账款"),
                     debit ? QVariant(amount) : QVariant(), debit ? QVariant() : QVariant(amount),
                     debit ? QVariant(1.5 + i % 7) : QVariant(), i + 1, i + 1, debit ? 1 : 2,
                     QStringLiteral("INV%1").arg(i % 400, 5, 10, QLatin1Char('0')), QStringLiteral("存货%1").arg(i % 400),
                     QStringLiteral("%1-01-%2").arg(2024).arg(1 + doc % 28, 2, 10, QLatin1Char('0')),
                     i % 5 == 0 ? QStringLiteral("97") : QString(), i % 5 == 0 ? QStringLiteral("T01") : QString(), doc + 1,
                     i + 1});
    }
    tx.commit();
    // Runs after the commit, so the statistics describe the lines just written and not the
    // previous size.
    c.execute(QStringLiteral("ANALYZE"));
}

db::Connection &use(bench::Engine e, int n, QString *table) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, 2024, false);
        db::Connection &c = *d.database->connection();
        // The code equals the cBusType that writeLines gives every line, and the locale equals the
        // one set for the session below.
        c.execute(QStringLiteral("INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) "
                                 "VALUES ('Qv.Bustype', '普通采购', '2052', '普通采购')"));
        session().strSessionNo = QStringLiteral("1");
        d.table = pzlines::Create(c);
        db::setSessionLocaleId(c, 2052);
    }
    if (d.storedRows != n) {
        writeLines(*d.database->connection(), d.table, n);
        d.storedRows = n;
    }
    *table = d.table;
    return *d.database->connection();
}

void BareQuery(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    QString table;
    db::Connection &c = use(e, n, &table);
    const QString sql = pz::LinesQuery(table, 2);
    for (auto _ : state) {
        const db::Recordset rs = c.query(sql);
        // The query must return exactly one row per stored line; a join that dropped or doubled
        // lines would show here.
        if (rs.RecordCount() != n) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    state.counters["rows"] = n;
}

void Reload(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    QString table;
    db::Connection &c = use(e, n, &table);
    controls::SuperGrid grid;
    grid.setCols(pz::kColCount);
    // Columns 13 to 29 get a visible width; those from 30 on get width 0.
    for (int col = 13; col < pz::kColCount; ++col) grid.setColWidth(col, col < 30 ? 1000 : 0);
    grid.setMergeMode(3);  // as the workbench shows its lines
    for (int col : {0, 2, 3, 4, 5}) grid.setMergeCol(col, true);
    grid.resize(1200, 800);
    grid.show();
    for (auto _ : state) {
        // Redrawing stays off while rows are cleared and filled, so painting happens once per
        // iteration, in processEvents.
        grid.setRedraw(false);
        // Cuts the grid back to its heading row, so every iteration fills it from the same state.
        grid.setRows(1);
        const pz::FillResult r = pz::FillLinesGrid(grid, c, table, 2, QStringLiteral("合计"));
        grid.setRedraw(true);
        QApplication::processEvents();  // the grid paints what it shows
        // The heading and the totals row come on top of the lines: 10,000 lines make 10,002 rows.
        if (!r.ok || grid.Rows() != n + 2) state.SkipWithError("grid did not list every line");
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"PzBareQuery", BareQuery}, {"PzReload", Reload}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    // Qt reads this variable when QApplication is constructed, so it must be set before that. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // Releases the databases before the application object is destroyed.
    engines().clear();
    return 0;
}

// Documents without voucher at 10,000 and 20,000 costed documents: the bill list, the
// selection of every listed row and the voucher lines of all builders, against the plain-SQL
// floor that writes the same rows by one INSERT ... SELECT each into tables of the same
// columns, in one transaction, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"
#include "PzFloors.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"
#include "vouchers/PzLinesTable.h"

#include <cstdio>

#include <benchmark/benchmark.h>

#include <QApplication>


using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

db::Connection &use(bench::Engine e, int n) { return bench::documentDatabases()[e].use(e, kYear, n); }

int listedRows(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strBillListTable).toInt();
}

void BillList(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state)
        if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    state.counters["rows"] = listedRows(c);
}

void BillListFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state) {
        db::Transaction tx(c);
        bench::writeListFloor(c, kYear);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_list")).toInt();
}

void Selection(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    for (auto _ : state) {
        db::Transaction tx(c);
        modpz::MakeSelectBills(true);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strSelectBillsTable).toInt();
}

// The ticked rows copied by plain INSERT ... SELECT in the list's order into a table of the
// selection's columns with its identity key (every receipt is ticked whole, so the completion
// adds nothing).
void SelectionFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    const QString list = session().strBillListTable;
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(list));
    for (auto _ : state) {
        db::Transaction tx(c);
        bench::writeSelectionFloor(c, list);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_sel")).toInt();
}

// The bill list with every row ticked and its selection, as the confirm leaves them before the
// lines are built; made outside the timing.
void selectAll(benchmark::State &state, db::Connection &c) {
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    db::Transaction tx(c);
    modpz::MakeSelectBills(true);
    tx.commit();
}

// The voucher lines of all builders from the selection of every listed row, without the fills
// (PzFillBench measures those).
void Lines(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(state, c);
        state.ResumeTiming();
        db::Transaction tx(c);
        modpz::MakePzLineBuilders(true);
        tx.commit();
        std::fprintf(stderr, "[%s] %d documents: lines built (pass %d)\n", qPrintable(bench::engineName(e)), int(state.range(0)), ++pass);
    }
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strMakePzTable).toInt();
}

// The floor of Lines: the same lines written by plain INSERT ... SELECT per line family with the
// builders' conditions into a table of the lines' columns; the list and selection floors (every
// row ticked) are made outside the timing.
void LinesFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    const bool goodsShippedStyle = session().option(QStringLiteral("Qv"), QStringLiteral("cEnDispAccountStyle")) == QString::fromUtf8("发出商品");
    for (auto _ : state) {
        state.PauseTiming();
        {
            db::Transaction tx(c);
            bench::writeListFloor(c, kYear);
            c.execute(QStringLiteral("UPDATE floor_list SET bSel = 1"));
            bench::writeSelectionFloor(c, QStringLiteral("floor_list"));
            tx.commit();
            if (c.isPostgres()) c.execute(QStringLiteral("ANALYZE floor_sel"));
        }
        state.ResumeTiming();
        db::Transaction tx(c);
        bench::writeLinesFloor(c, kYear, QStringLiteral("floor_sel"), QStringLiteral("floor_lines"), goodsShippedStyle);
        tx.commit();
    }
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_lines")).toInt();
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BillList", BillList}, {"BillListFloor", BillListFloor}, {"Selection", Selection}, {"SelectionFloor", SelectionFloor},
                           {"Lines", Lines}, {"LinesFloor", LinesFloor}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    bench::documentDatabases().clear();
    return 0;
}

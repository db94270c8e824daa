// The goods-shipped opening window at 10,000 and 20,000 openings with the standard-cost split
// kept: the list refresh of the window opened from the menu (the column-set statement with its
// 18 account joins, the rows bound into the grid, column formats, the grid painted) against the
// same statement read into a recordset on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "opening/FrmQcFcsp.h"
#include "opening/frmQcFcspCon.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::unique_ptr<bench::DeskSession> desk;
    FrmQcFcsp *window = nullptr;
    int storedRows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// n instalment openings of the year over the demo's inventories, customers and warehouses, each
// with its split (five unit costs, amounts and accounts) and its variance row (two variances,
// thirteen accounts); 1,000 consignment openings that the list leaves out. The demo's own
// openings go first.
void writeRows(db::Connection &c, int n) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary"));
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub"));
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iMonth = 0"));
    c.execute(bench::kSeq + QStringLiteral(
                  "INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, "
                  "cAccDep, cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iCalQuantity, iAInPrice, iInCost, cOutHead, cMemo, bMoneyFlag, bSale) "
                  "SELECT 1, CASE WHEN i <= ? THEN '分期收款' ELSE '委托代销' END, 'FH' || CAST(100000 + i AS VARCHAR(10)), ?, ?, 0, ?, "
                  "CASE WHEN i <= ? THEN '05' ELSE '06' END, CASE WHEN i % 2 = 0 THEN '05' ELSE '01' END, '04', "
                  "CASE WHEN i % 3 = 0 THEN '0002' ELSE '0001' END, "
                  "inv.cInvCode, "
                  "1 + i % 9, 1 + i % 7, 1 + i % 7, (1 + i % 7) * 130, 130, CASE WHEN i % 4 = 0 THEN '140601' END, '期初' "
                  ", 1, 1 FROM n INNER JOIN (SELECT cInvCode, row_number() OVER (ORDER BY cInvCode) - 1 AS k FROM Inventory) inv "
                  "ON inv.k = n.i % (SELECT COUNT(*) FROM Inventory)"),
              {n + 1000, n, db::dateParam(QDate(kYear - 1, 12, 20)), kYear, kYear * 100, n});
    c.execute(QStringLiteral(
                  "INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost, "
                  "fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, cInvStdCode, cLaborStdCode, cManuFixCode, "
                  "cManuVarCode, cOmCode) "
                  "SELECT AutoID, 100, 15, 8, 5, 2, iAInQuantity * 100, iAInQuantity * 15, iAInQuantity * 8, iAInQuantity * 5, "
                  "iAInQuantity * 2, '140601', '140501', '140501', '140502', '1408' FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0"),
              {kYear});
    QStringList accounts, codes;
    for (const char *k : {"InvPriceDif", "InvQuanDif", "LbrQuanDif", "LbrPriceDif", "ManuFixQuanDif", "ManuFixPriceDif", "ManuVarQuanDif",
                          "ManuVarPriceDif", "OmCostDif", "SemiLbrDif", "SemiManuFixDif", "SemiManuVarDif", "SemiOmDif"}) {
        accounts << QStringLiteral("c%1Code").arg(QLatin1String(k));
        codes << QStringLiteral("'140401'");
    }
    c.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod, fInvPriceDif, fLbrPriceDif, %1) "
                             "SELECT AutoID, iYear * 100, CASE WHEN AutoID % 5 = 0 THEN 12.5 END, CASE WHEN AutoID % 7 = 0 THEN -3 END, %2 "
                             "FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0")
                  .arg(accounts.join(QStringLiteral(", ")), codes.join(QStringLiteral(", "))),
              {kYear});
    tx.commit();
    // planner statistics as a working database has them, not those of an empty table
    c.execute(QStringLiteral("ANALYZE"));
}

// The filter command and OK in its dialog as it opens, with its defaults: every warehouse, the year.
void filter(FrmQcFcsp &w) {
    QTimer::singleShot(0, &w, [&w] {
        if (frmQcFcspCon *dlg = w.filterDialog()) dlg->cmdDisplay_Click();
    });
    w.Toolbar1_ButtonClick(w.toolbar()->Button(QStringLiteral("Seek")));
    QApplication::processEvents();
}

// The demo account with the split kept and the openings, logged in as the desk logs in, the
// instalment window opened from the menu and filtered once. The session is one: the other
// engine's goes first.
EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear);
        bench::option(*d.database->connection(), QStringLiteral("Qv"), QStringLiteral("bCalEnSubsidiaryForST"), QStringLiteral("1"));
    }
    if (d.storedRows != n) {
        writeRows(*d.database->connection(), n);
        d.storedRows = n;
    }
    if (!d.desk) {
        for (auto &[other, od] : engines())
            if (other != e && od.desk) {
                od.desk.reset();
                od.window = nullptr;
            }
        d.desk = std::make_unique<bench::DeskSession>(d.database->connection(), kYear, QDate(kYear, 3, 15));
        d.window = qobject_cast<FrmQcFcsp *>(d.desk->callFunction(QStringLiteral("Qv010203"), QStringLiteral("分期收款发出商品期初")));
        if (!d.window) qFatal("bench: the goods-shipped window did not open");
        d.window->resize(1200, 800);
    }
    filter(*d.window);
    if (d.window->list()->Rows() != n + 1) qFatal("bench: the filter listed %d rows, not %d", d.window->list()->Rows() - 1, n);
    return d;
}

void FcspBareQuery(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    db::Connection &c = *d.database->connection();
    const fcsp::Statement st = d.window->listStatement();
    for (auto _ : state) {
        const db::Recordset rs = c.query(st.sql, st.values);
        if (rs.RecordCount() != n) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    state.counters["rows"] = n;
}

void FcspListLoad(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    FrmQcFcsp &w = *d.window;
    for (auto _ : state) {
        state.PauseTiming();
        w.list()->setRows(1);  // every timed refresh fills the grid anew
        state.ResumeTiming();
        w.RefreshList();
        QApplication::processEvents();  // the grid paints what it shows
        if (w.list()->Rows() != n + 1) {
            state.SkipWithError("the grid did not list every row");
            break;
        }
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"FcspBareQuery", FcspBareQuery}, {"FcspListLoad", FcspListLoad}}, {10000, 20000}, 3, true);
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

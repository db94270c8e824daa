// The opening window's multi-select fill of 2,000 and 4,000 inventories into an empty grid (each
// row checked and filled as if typed, painted, the totals row last) against the plain-SQL floor
// that inserts the same opening rows in one transaction, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "controls/SuperGrid.h"
#include "opening/frmInitInput.h"
#include "reference/InventoryReference.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
constexpr int kMost = 4000;
const QString kWh = QStringLiteral("B1");
const char *const kMethods[] = {"全月平均法", "移动平均法", "先进先出法", "计划价法", "售价法", "个别计价法"};

QString codeOf(int i) { return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0')); }

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::unique_ptr<bench::DeskSession> desk;
    frmInitInput *window = nullptr;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

void writeInventories(db::Connection &c) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) "
                             "VALUES (?, '基准仓', '全月平均法', '05', 1, 0)"),
              {kWh});
    db::Statement inv(c, QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cInvStd, cComunitCode, cValueType, "
                                        "bInvBatch, iInvSPrice) VALUES (?, ?, '0101', ?, '01', ?, ?, ?)"));
    db::Statement plan(c, QStringLiteral("INSERT INTO InvCheckFreeQv870 (cInvCode, fInvRCost) VALUES (?, ?)"));
    for (int i = 0; i < kMost; ++i) {
        inv.execute({codeOf(i), QStringLiteral("存货%1").arg(i), QStringLiteral("规格%1").arg(i % 37), QString::fromUtf8(kMethods[i % 6]),
                     i % 5 == 0 ? 1 : 0, 2.5 + (i % 113) * 0.37});
        if (i % 6 == 3 || i % 6 == 4) plan.execute({codeOf(i), 3.25 + i % 7});
    }
    tx.commit();
    c.execute(QStringLiteral("ANALYZE"));
}

// The demo account with the inventories, logged in as the desk logs in, and the opening window
// opened from the menu on the warehouse. The other engine's session goes first: the session is one.
EngineData &use(bench::Engine e) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear);
        writeInventories(*d.database->connection());
    }
    if (d.desk) return d;
    for (auto &[other, od] : engines())
        if (other != e && od.desk) {
            od.desk.reset();
            od.window = nullptr;
        }
    d.desk = std::make_unique<bench::DeskSession>(d.database->connection(), kYear, QDate(kYear, 3, 15));
    d.window = qobject_cast<frmInitInput *>(d.desk->callFunction(QStringLiteral("Qv010201"), QStringLiteral("期初余额")));
    if (!d.window) qFatal("bench: the opening window did not open");
    auto *cbo = d.window->findChild<QComboBox *>(QStringLiteral("cboWh"));
    int i = 0;
    while (i < cbo->count() && !cbo->itemText(i).startsWith(kWh + QLatin1Char(' '))) ++i;
    if (i >= cbo->count()) qFatal("bench warehouse not listed");
    cbo->setCurrentIndex(i);
    emit cbo->activated(i);
    return d;
}

std::shared_ptr<db::Recordset> chosen(int n) {
    QVector<QVector<QVariant>> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows << QVector<QVariant>{QStringLiteral("0101"), codeOf(i)};
    return std::make_shared<db::Recordset>(QStringList{QStringLiteral("cInvCCode"), QStringLiteral("cInvCode")}, rows);
}

void Fill(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e);
    frmInitInput &w = *d.window;
    controls::SuperGrid &g = *w.Grid();
    // one fill before the timed ones: the first paint of the window and its fonts are no part of it
    auto once = [&] {
        g.setRows(1);
        w.objInvRef = std::make_unique<reference::InventoryReference>();
        w.objInvRef->setRecords(chosen(n));
        w.FillReturn();
        QApplication::processEvents();
    };
    once();
    for (auto _ : state) {
        state.PauseTiming();
        g.setRows(1);
        w.objInvRef = std::make_unique<reference::InventoryReference>();
        w.objInvRef->setRecords(chosen(n));
        state.ResumeTiming();
        w.FillReturn();
        QApplication::processEvents();  // the grid paints what it shows
        if (g.Rows() != n + 2) {
            state.SkipWithError("the fill did not keep every row");
            break;
        }
    }
    g.setRows(1);  // after the timed loop: the timer has stopped
    state.counters["rows"] = n;
}

// The floor: the same opening rows inserted by one prepared statement in one transaction.
void PlainInsert(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e);
    db::Connection &c = *d.database->connection();
    auto insertAll = [&] {
        db::Transaction tx(c);
        db::Statement row(c, QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, "
                                            "cWhCode, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) "
                                            "VALUES (1, NULL, ?, ?, 0, ?, '34', ?, ?, ?, NULL, ?, NULL, 0, 1, 0)"));
        for (int i = 0; i < n; ++i)
            row.execute({QStringLiteral("%1-12-31").arg(kYear - 1), kYear, kYear * 100, kWh, codeOf(i), QStringLiteral("140301"),
                         2.5 + (i % 113) * 0.37});
        tx.commit();
    };
    auto clear = [&] { c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cWhCode = ?"), {kWh}); };
    insertAll();  // warmed as the fill is
    clear();
    for (auto _ : state) {
        insertAll();
        state.PauseTiming();
        clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"QcPlainInsert", PlainInsert}, {"QcFillReturn", Fill}}, {2000, 4000}, 5);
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

// The opening window's multi-select fill of 2,000 and 4,000 inventories into an empty grid (each
// row checked and filled as if typed, painted, the totals row last) against the plain-SQL floor
// that reads the same rows the fill reads, on the same engine. QcFillUnpainted times the same
// fill without the paint that follows it, which a floor that only reads cannot have.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "db/Tuning.h"
#include "opening/QcCellLogic.h"
#include "opening/frmInitInput.h"
#include "reference/InventoryReference.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <malloc.h>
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
    db::Statement plan(c, QStringLiteral("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES (?, ?, ?)"));
    for (int i = 0; i < kMost; ++i) {
        inv.execute({codeOf(i), QStringLiteral("存货%1").arg(i), QStringLiteral("规格%1").arg(i % 37), QString::fromUtf8(kMethods[i % 6]),
                     i % 5 == 0 ? 1 : 0, 2.5 + (i % 113) * 0.37});
        if (i % 6 == 3 || i % 6 == 4) plan.execute({QStringLiteral("bench-") + codeOf(i), codeOf(i), 3.25 + i % 7});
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

// painted: the window paints what the fill shows before the clock stops (as a clerk sees it);
// else the fill alone, its paint left to the untimed part of the loop.
void fillRun(benchmark::State &state, bench::Engine e, bool painted) {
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
        QApplication::processEvents();  // the last fill's paint, when it was not timed
        g.setRows(1);
        w.objInvRef = std::make_unique<reference::InventoryReference>();
        w.objInvRef->setRecords(chosen(n));
        state.ResumeTiming();
        w.FillReturn();
        if (painted) QApplication::processEvents();  // the grid paints what it shows
        if (g.Rows() != n + 2) {
            state.SkipWithError("the fill did not keep every row");
            break;
        }
    }
    g.setRows(1);  // after the timed loop: the timer has stopped
    state.counters["rows"] = n;
}

void Fill(benchmark::State &state, bench::Engine e) { fillRun(state, e, true); }
void FillUnpainted(benchmark::State &state, bench::Engine e) { fillRun(state, e, false); }

// The floor: the fill's reads and nothing else, each the same rows by one plain statement read
// into a recordset, in the cheapest form the fill may use too: the free items in use, the usable
// codes (the fill tells a chosen code that begins another apart), the chosen inventories with
// their unit and switches (the switches as the bits of one number), the user-defined items of
// those that have any, the year's account set-up rows of the warehouse with their accounts'
// names, and the planned costs of the chosen inventories whose rows are valued at planned or
// retail price by the year's costing basis. No row is written: the fill writes none.
void FillReads(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e);
    db::Connection &c = *d.database->connection();
    QStringList codes;
    for (int i = 0; i < n; ++i) codes << codeOf(i);
    const QVariant chosenCodes = qc::CodeRowsParam(codes);
    const QString chosen = QStringLiteral(" IN (SELECT code FROM %1 x)").arg(db::codeListRows(c));
    const QVariant day = db::dateParam(QDate(kYear, 3, 15));
    QStringList bits, defines, anyDefine;
    const char *const switches[] = {"bFree1", "bFree2", "bFree3", "bFree4", "bFree5", "bFree6",
                                    "bFree7", "bFree8", "bFree9", "bFree10", "bInvBatch", "bInvQuality"};
    for (int k = 0; k < 12; ++k) bits << QStringLiteral("CASE WHEN i.%1 <> 0 THEN %2 ELSE 0 END").arg(QLatin1String(switches[k])).arg(1 << k);
    for (int k = 1; k <= 16; ++k) {
        defines << QStringLiteral("i.cInvDefine%1").arg(k);
        anyDefine << QStringLiteral("i.cInvDefine%1 IS NOT NULL").arg(k);
    }
    const QString usable = QStringLiteral(" AND i.bService = 0 AND i.bInvType = 0 AND (i.dEDate IS NULL OR i.dEDate > ?)");
    const QString inventories = QStringLiteral(
        "SELECT i.cInvCode, i.cInvName, i.cInvAddCode, i.cInvStd, u.cComUnitName, i.iInvSPrice, i.cReplaceItem, i.cValueType, "
        "i.iMassDate, i.cMassUnit, %1, i.cInvCCode FROM Inventory i LEFT JOIN ComputationUnit u ON u.cComunitCode = i.cComunitCode "
        "WHERE i.cInvCode").arg(bits.join(QStringLiteral(" + "))) + chosen + usable;
    const QString defined = QStringLiteral("SELECT i.cInvCode, %1 FROM Inventory i WHERE i.cInvCode").arg(defines.join(QStringLiteral(", "))) +
                            chosen + QStringLiteral(" AND (%1)").arg(anyDefine.join(QStringLiteral(" OR ")));
    const QString planned = QStringLiteral(
        "SELECT v.cInvCode, MAX(v.fInvRCost) FROM InvCheckFreeQv870 v WHERE v.cInvCode") + chosen + QStringLiteral(
        " AND v.fInvRCost IS NOT NULL AND COALESCE(v.cFree1, '') = '' AND COALESCE(v.cFree2, '') = '' "
        "AND COALESCE(v.cFree3, '') = '' AND COALESCE(v.cFree4, '') = '' AND COALESCE(v.cFree5, '') = '' "
        "AND COALESCE(v.cFree6, '') = '' AND COALESCE(v.cFree7, '') = '' AND COALESCE(v.cFree8, '') = '' "
        "AND COALESCE(v.cFree9, '') = '' AND COALESCE(v.cFree10, '') = '' GROUP BY v.cInvCode");
    const QString style = session().strValueStyle;  // the year's costing basis, as the session holds it
    int read = 0;
    auto readAll = [&] {
        read = c.query(QStringLiteral("SELECT cID, cItemName FROM UserDef WHERE cID IN "
                                      "('20','21','28','29','30','31','32','33','34','35')")).RecordCount();
        read += c.query(QStringLiteral("SELECT upper(i.cInvCode) FROM Inventory i WHERE 1 = 1") + usable, {day}).RecordCount();
        const db::Recordset inv = c.query(inventories, {chosenCodes, day});
        if (inv.RecordCount() != n) state.SkipWithError("the floor did not read every chosen inventory");
        read += inv.RecordCount() + c.query(defined, {chosenCodes}).RecordCount();
        read += c.query(QStringLiteral("SELECT h.AutoID, h.cInvCode, h.cInvCCode, h.cWhCode, h.cInvHead, k.cCode_Name FROM Qv_HeadSet h "
                                       "LEFT JOIN Code k ON k.iYear = h.iYear AND k.cCode = h.cInvHead WHERE h.iYear = ? "
                                       "AND COALESCE(h.cInvHead, '') <> '' AND (COALESCE(h.cWhCode, '') = '' OR h.cWhCode = ?)"),
                        {kYear, kWh}).RecordCount();
        // the rows valued at planned or retail price by the year's costing basis: under costing
        // by warehouse or department one method, read once, serves every row (the demo's
        // warehouse is valued at monthly average, so no planned cost is read, as the fill reads none)
        QString shared;
        if (style == QStringLiteral("按仓库核算"))
            shared = c.query(QStringLiteral("SELECT cWhValueStyle FROM Warehouse WHERE cWhCode = ?"), {kWh}).value(0).toString().trimmed();
        else if (style == QStringLiteral("按部门核算"))
            shared = c.query(QStringLiteral("SELECT d.cDepValueStyle FROM Department d INNER JOIN Warehouse w ON w.cDepCode = d.cDepCode "
                                            "WHERE w.cWhCode = ?"),
                             {kWh}).value(0).toString().trimmed();
        const bool byInventory = style != QStringLiteral("按仓库核算") && style != QStringLiteral("按部门核算");
        QStringList plannedCodes;
        for (const auto &row : inv.rows())
            if (qc::isPlannedValueType(byInventory ? row.value(7).toString() : shared)) plannedCodes << row.value(0).toString();
        if (!plannedCodes.isEmpty()) read += c.query(planned, {qc::CodeRowsParam(plannedCodes)}).RecordCount();
    };
    readAll();  // warmed as the fill is
    for (auto _ : state) readAll();
    state.counters["rows"] = n;
    state.counters["read"] = read;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"QcFillReads", FillReads}, {"QcFillReturn", Fill}, {"QcFillUnpainted", FillUnpainted}}, {2000, 4000}, 5, true);
}

} // namespace

int main(int argc, char **argv) {
    // Each pass clears the grid untimed; glibc then handed the freed top of the heap back to the
    // system and the next fill faulted every page of its rows in again (up to half its time, and
    // growing from pass to pass), while the floor's reads reuse what they freed. Both keep their
    // pages here, as in the other window benches, so the ratio compares the work.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    for (auto &[e, d] : engines()) d.desk.reset();
    engines().clear();
    return 0;
}

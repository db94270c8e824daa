// The itemized receipt/issue/balance summary (cost items, mode 1) and the itemized issue summary
// over 1,000,000 and 2,000,000 ledger rows of a year, each split into three cost items, run as the
// desk runs them (filter callbacks, data run, result read and dropped), against the floor: the
// bare aggregate queries of the same figures written into a table, read and dropped on the same
// engine. Row counts: ITEM_REPORT_ROWS="100000,200000" overrides them.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "ItemLedgerData.h"

#include "host/HostLogin.h"
#include "host/Users.h"
#include "itemreports/clsSFC_Item.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportHost.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

constexpr int kYear = 2026;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    int rows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

EngineData &prepare(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear, false);
        d.login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 12, 20));
    }
    if (d.rows != rows) {
        bench::writeItemLedger(*d.database->connection(), {kYear, rows, 4, 400});
        d.rows = rows;
    }
    return d;
}

void runReport(benchmark::State &state, bench::Engine e, const char *name, const QString &modal) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    reports::ReportHost h(*reports::ReportCatalog::instance().find(QString::fromLatin1(name)), d.login);
    if (!h.prepareFilter() || !h.setValue(QStringLiteral("iYear"), QString::number(kYear)) || !h.setValue(QStringLiteral("cModal"), modal)) {
        state.SkipWithError(h.lastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!h.run()) {
            state.SkipWithError(h.lastError().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(h.result().rows.size());
    }
}

void ItemSummary(benchmark::State &state, bench::Engine e) { runReport(state, e, "item-summary", QStringLiteral("1")); }
void IssueSummary(benchmark::State &state, bench::Engine e) {
    runReport(state, e, "item-issue-summary", QStringLiteral("1"));
}

// The figures as bare aggregates into a table, read back and dropped.
void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    db::Connection &c = *d.database->connection();
    for (auto _ : state) {
        {
            db::Transaction tx(c);
            for (const QString &s : statements) c.execute(s, s.contains(QLatin1Char('?')) ? db::Params{kYear} : db::Params{});
            tx.commit();
        }
        const db::Recordset rs = c.query(QStringLiteral("SELECT * FROM bench_floor ORDER BY cWhCode, cInvCode"));
        benchmark::DoNotOptimize(rs.rows().size());
        c.execute(QStringLiteral("DROP TABLE bench_floor"));
    }
}

void ItemSummaryFloor(benchmark::State &state, bench::Engine e) {
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT b.cWhCode, w.cWhName, b.cInvCode, inv.cInvName, fx.cFxCode, fx.cFxName,"
                             " CASE WHEN b.iMonth = 0 THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END AS iState,"
                             " SUM(COALESCE(i.iItemInQuantity, 0) - COALESCE(i.iItemOutQuantity, 0)) AS iQuantity,"
                             " SUM(COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0)) AS iMoney"
                             " FROM Qv_Subsidiary_Item i JOIN Qv_Subsidiary b ON i.iSubID = b.AutoID"
                             " LEFT JOIN Warehouse w ON w.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                             " LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID WHERE b.iYear = 2026"
                             " GROUP BY b.cWhCode, w.cWhName, b.cInvCode, inv.cInvName, fx.cFxCode, fx.cFxName,"
                             " CASE WHEN b.iMonth = 0 THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END"),
              QStringLiteral("INSERT INTO bench_floor SELECT b.cWhCode, w.cWhName, b.cInvCode, inv.cInvName, '', '',"
                             " CASE WHEN b.iMonth = 0 THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END,"
                             " SUM(COALESCE(b.iAInQuantity, 0) - COALESCE(b.iAOutQuantity, 0)), SUM(COALESCE(b.iAInPrice, 0) - COALESCE(b.iAOutPrice, 0))"
                             " FROM Qv_Subsidiary b LEFT JOIN Warehouse w ON w.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                             " WHERE b.iYear = ? GROUP BY b.cWhCode, w.cWhName, b.cInvCode, inv.cInvName,"
                             " CASE WHEN b.iMonth = 0 THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END")});
}

void IssueSummaryFloor(benchmark::State &state, bench::Engine e) {
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT b.AutoID, b.dVouDate, b.cVouType, b.cBusType, b.cVouCode, b.cWhCode, w.cWhName,"
                             " b.cInvCode, inv.cInvName, fx.cFxCode, fx.cFxName, b.iAOutQuantity AS iQuantity, b.iAOutPrice AS iMoney,"
                             " i.iItemOutPrice AS iFXMoney FROM Qv_Subsidiary_Item i JOIN Qv_Subsidiary b ON i.iSubID = b.AutoID"
                             " LEFT JOIN Warehouse w ON w.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                             " LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID WHERE b.bRdFlag = 0 AND b.iYear = 2026"),
              QStringLiteral("INSERT INTO bench_floor SELECT b.AutoID, b.dVouDate, b.cVouType, b.cBusType, b.cVouCode, b.cWhCode, w.cWhName,"
                             " b.cInvCode, inv.cInvName, '', '', b.iAOutQuantity, b.iAOutPrice, NULL FROM Qv_Subsidiary b"
                             " LEFT JOIN Warehouse w ON w.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                             " WHERE b.bRdFlag = 0 AND b.iYear = ?")});
}

std::vector<int> sizes() {
    const QString env = qEnvironmentVariable("ITEM_REPORT_ROWS");
    std::vector<int> out;
    for (const QString &s : env.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    return out.empty() ? std::vector<int>{1000000, 2000000} : out;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e,
                        {{"ItemSummaryFloor", &ItemSummaryFloor}, {"ItemSummary", &ItemSummary}, {"IssueSummaryFloor", &IssueSummaryFloor},
                         {"IssueSummary", &IssueSummary}},
                        sizes(), 1, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // the providers register from their library
    (void)&foldview::clsSFC_Item::judgeGroup;
    bench::runOnEngines(&argc, argv, registerAll);
    engines().clear();
    return 0;
}

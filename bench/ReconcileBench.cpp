// The stock-account reconciliation summary of one month (unposted lines included) over 1M and
// 2M costing ledger rows of the year with as many ledger-voucher lines, against the bare
// aggregate floor: the same per-account figures of both sides by one grouped query into a table.
// The stock-account detail of one account and month and the counter-account analysis of one
// inventory account and month over the same rows (every ledger-voucher line carries the mark of
// its costing row), against their bare queries: the figures per mark of both sides, and every
// line of the month's marks summed per account.
// Row counts: RECONCILE_ROWS="100000,200000" overrides them.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "db/Catalog.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterSrv.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsDetail.h"
#include "reconcile/clsOpp.h"
#include "reconcile/clsSummary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

constexpr int kYear = 2026;
constexpr int kMonth = 6;
constexpr int kAccounts = 100;
// an account with lines in the month on both sides (rows whose number is 1 modulo 300)
constexpr const char *kAccount = "A2";

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int rows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

using bench::kSeq;

void writeData(db::Connection &c, int rows) {
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary", "dz_AccVouch", "Dz_AccSum", "Code"}) c.execute(QStringLiteral("DELETE FROM ") + t);
    bench::option(c, "Vx", "iStrsQuanDecDgt", "2");
    c.execute(kSeq + QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) SELECT ?, 'A' || i, 'Account ' || i, 1 FROM n"),
              {2 * kAccounts, kYear});
    // a receipt or an issue per row, every other one with a difference account
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cPZID, cInvHead, cDifHead, iAInPrice, iAInQuantity, "
                                    "iAOutPrice, iAOutQuantity, iDebitDifCost, bFlag) "
                                    "SELECT ?, 1 + i % 12, CASE WHEN i % 2 = 0 THEN '01' ELSE '11' END, 'P' || i, 'A' || (1 + i % ?), "
                                    "CASE WHEN i % 2 = 0 THEN 'A' || (? + 1 + i % ?) END, "
                                    "CASE WHEN i % 2 = 0 THEN 100 END, CASE WHEN i % 2 = 0 THEN 10 END, "
                                    "CASE WHEN i % 2 = 1 THEN 40 END, CASE WHEN i % 2 = 1 THEN 4 END, CASE WHEN i % 2 = 0 THEN 1 END, 0 FROM n"),
              {rows, kYear, kAccounts, kAccounts, kAccounts});
    c.execute(kSeq + QStringLiteral("INSERT INTO dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid, cCode, md, mc, nd_s, nc_s, iFlag, iBook, "
                                    "cOutNo_Id, cOutSysName) "
                                    "SELECT ?, 1 + i % 12, 'J', i, 1, 'A' || (1 + i % ?), 100, 0, 10, 0, 0, i % 2, 'P' || i, 'Qv' FROM n"),
              {rows, kYear, kAccounts});
    c.execute(kSeq + QStringLiteral("INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) "
                                    "SELECT ?, 'A' || (1 + (i - 1) / 12), 1 + (i - 1) % 12, '借', 500, 5, 1000, 400, 100, 40 FROM n"),
              {2 * kAccounts * 12, kYear});
    tx.commit();
    // a settled database has its statistics (PostgreSQL plans an unanalysed table as nearly empty;
    // on SQLite the statistics led the floor's range scan through an index, slower than a scan)
    if (c.isPostgres()) c.execute(QStringLiteral("ANALYZE"));
}

struct Prepared {
    db::Connection *conn = nullptr;
    std::shared_ptr<host::HostLogin> login;
};

Prepared prepare(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear, false);
        db::Connection &fresh = *d.database->connection();
        if (fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            fresh.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        host::Users::addUser(fresh, QStringLiteral("bench"), QStringLiteral("bench"), bench::kDemoPassword, 1000);
        host::Users::grantFunctions(fresh, QStringLiteral("bench"), {QString::fromLatin1(host::Users::kAllFunctions)});
    }
    db::Connection &c = *d.database->connection();
    if (d.rows != rows) {
        writeData(c, rows);
        d.rows = rows;
    }
    auto login = std::make_shared<host::HostLogin>();
    login->Login(std::make_shared<db::Connection>(d.database->url(), QString()), QStringLiteral("001"), QString::number(kYear),
                 QStringLiteral("bench"), bench::kDemoPassword, QDate(kYear, kMonth, 15));
    return {&c, login};
}

void Reconcile(benchmark::State &state, bench::Engine e) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    auto flt = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(p.login, QString::fromLatin1(filter::ReconStockId)));
    flt->SetValue(QStringLiteral("iMonth"), QStringLiteral("%1.%2").arg(kYear).arg(kMonth, 2, 10, QLatin1Char('0')));
    flt->SetValue(QStringLiteral("bDisUnAccount"), QStringLiteral("1"));
    const QString table = QStringLiteral("recon_bench_") + quillrun::callerSuffix(*p.login);
    for (auto _ : state) {
        quillrun::clsStandard s;
        s.GetReconcile({flt, p.login, table});
        state.PauseTiming();
        db::dropTableIfExists(*p.conn, table);
        state.ResumeTiming();
    }
}

// Both sides' figures per account by one grouped query: the costing rows by inventory and by
// difference account, the balances and the unposted lines (of earlier years too, as the product
// reads them), opening and month apart. On SQLite the big ledgers are scanned whole, the fastest
// read of one year's data there (a range led through an index fetches the rows one by one).
void ReconcileFloor(benchmark::State &state, bench::Engine e) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    db::Connection &c = *p.conn;
    QString sql = QStringLiteral(
        "CREATE TABLE recon_floor AS SELECT k, SUM(qo) AS qo, SUM(qd) AS qd, SUM(qc) AS qc, SUM(zo) AS zo, SUM(zd) AS zd, SUM(zc) AS zc FROM ("
        "SELECT cInvHead AS k, SUM(CASE WHEN iMonth < ? THEN COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0) ELSE 0 END) AS qo, "
        "SUM(CASE WHEN iMonth = ? THEN COALESCE(iAInPrice, 0) ELSE 0 END) AS qd, SUM(CASE WHEN iMonth = ? THEN COALESCE(iAOutPrice, 0) ELSE 0 END) AS qc, "
        "0 AS zo, 0 AS zd, 0 AS zc FROM Qv_Subsidiary WHERE iYear = ? AND iMonth <= ? AND cPZID IS NOT NULL AND cInvHead IS NOT NULL "
        "AND cVouType <> '33' GROUP BY cInvHead "
        "UNION ALL SELECT cDifHead, SUM(CASE WHEN iMonth < ? THEN COALESCE(iDebitDifCost, 0) ELSE 0 END), "
        "SUM(CASE WHEN iMonth = ? THEN COALESCE(iDebitDifCost, 0) ELSE 0 END), 0, 0, 0, 0 FROM Qv_Subsidiary "
        "WHERE iYear = ? AND iMonth <= ? AND cPZID IS NOT NULL AND cDifHead IS NOT NULL AND cVouType <> '33' GROUP BY cDifHead "
        "UNION ALL SELECT cCode, 0, 0, 0, SUM(CASE WHEN iPeriod = 1 THEN mb ELSE 0 END + CASE WHEN iPeriod < ? THEN md - mc ELSE 0 END), "
        "SUM(CASE WHEN iPeriod = ? THEN md ELSE 0 END), SUM(CASE WHEN iPeriod = ? THEN mc ELSE 0 END) FROM Dz_AccSum "
        "WHERE iYear = ? AND iPeriod <= ? GROUP BY cCode "
        "UNION ALL SELECT cCode, 0, 0, 0, SUM(CASE WHEN iYear < ? OR iPeriod < ? THEN md - mc ELSE 0 END), "
        "SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN md ELSE 0 END), SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN mc ELSE 0 END) "
        "FROM dz_AccVouch WHERE ((iYear = ? AND iPeriod <= ?) OR iYear < ?) "
        "AND COALESCE(iFlag, 0) <> 1 AND COALESCE(iBook, 0) <> 1 GROUP BY cCode) x GROUP BY k");
    if (!c.isPostgres())
        for (const char *t : {"Qv_Subsidiary", "dz_AccVouch"})
            sql.replace(QStringLiteral("FROM %1 ").arg(QLatin1String(t)), QStringLiteral("FROM %1 NOT INDEXED ").arg(QLatin1String(t)));
    const db::Params values{kMonth, kMonth, kMonth, kYear, kMonth, kMonth, kMonth, kYear, kMonth, kMonth, kMonth, kMonth, kYear, kMonth,
                            kYear, kMonth, kYear, kMonth, kYear, kMonth, kYear, kMonth, kYear};
    for (auto _ : state) {
        c.executeUtility(sql, values);
        state.PauseTiming();
        db::dropTableIfExists(c, QStringLiteral("recon_floor"));
        state.ResumeTiming();
    }
}

// A provider's data run into a table of its own, dropped outside the timing.
template <class Provider>
void runProvider(benchmark::State &state, bench::Engine e, const char *filterId, const QList<QPair<QString, QString>> &items) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    auto flt = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(p.login, QString::fromLatin1(filterId)));
    for (const auto &[k, v] : items) flt->SetValue(k, v);
    const QString table = QStringLiteral("recon_bench_run");
    for (auto _ : state) {
        Provider provider;
        reports::ReportArgs args;
        args.Login = p.login;
        args.rawFilter = flt;
        args.DataSource.SQL = table;
        provider.GETSQL(args);
        if (!provider.lastRunResult().isEmpty()) {
            state.SkipWithError(provider.lastFailure().toStdString().c_str());
            break;
        }
        state.PauseTiming();
        db::dropTableIfExists(*p.conn, table);
        state.ResumeTiming();
    }
}

const QString kPeriod = QStringLiteral("%1.%2").arg(kYear).arg(kMonth, 2, 10, QLatin1Char('0'));

void Detail(benchmark::State &state, bench::Engine e) {
    runProvider<quillrun::clsDetail>(state, e, filter::ReconStockDetailId,
                                     {{QStringLiteral("iMonth"), kPeriod}, {QStringLiteral("cCode"), QString::fromLatin1(kAccount)},
                                      {QStringLiteral("cHideBanlance"), QStringLiteral("0")}});
}

void Counter(benchmark::State &state, bench::Engine e) {
    runProvider<quillrun::clsOpp>(state, e, filter::ReconOppId, {{QStringLiteral("iMonth"), kPeriod}, {QStringLiteral("cInvHead"), QString::fromLatin1(kAccount)}});
}

void floorQuery(benchmark::State &state, bench::Engine e, const QString &sql, const db::Params &values) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        p.conn->executeUtility(sql, values);
        state.PauseTiming();
        db::dropTableIfExists(*p.conn, QStringLiteral("recon_floor"));
        state.ResumeTiming();
    }
}

// Both sides' figures per mark of the account and month.
void DetailFloor(benchmark::State &state, bench::Engine e) {
    floorQuery(state, e,
               QStringLiteral("CREATE TABLE recon_floor AS SELECT k, SUM(q) AS q, SUM(z) AS z FROM ("
                              "SELECT cPZID AS k, SUM(COALESCE(iAInPrice, 0)) AS q, 0 AS z FROM Qv_Subsidiary "
                              "WHERE iYear = ? AND iMonth = ? AND cPZID IS NOT NULL AND cInvHead = ? GROUP BY cPZID "
                              "UNION ALL SELECT cOutNo_Id, 0, SUM(md) FROM dz_AccVouch WHERE iYear = ? AND iPeriod = ? AND cCode = ? "
                              "AND COALESCE(iFlag, 0) <> 1 AND COALESCE(iBook, 0) = 1 GROUP BY cOutNo_Id) x GROUP BY k"),
               {kYear, kMonth, QString::fromLatin1(kAccount), kYear, kMonth, QString::fromLatin1(kAccount)});
}

// Every line of the month's costing marks on the account, summed per account.
void CounterFloor(benchmark::State &state, bench::Engine e) {
    floorQuery(state, e,
               QStringLiteral("CREATE TABLE recon_floor AS SELECT d.cCode, SUM(d.md) AS md, SUM(d.mc) AS mc FROM "
                              "(SELECT cOutNo_Id FROM dz_AccVouch WHERE cOutSysName = 'Qv' AND COALESCE(iFlag, 0) <> 1 AND cCode = ? "
                              "AND iYear = ? AND iPeriod = ? GROUP BY cOutNo_Id) m JOIN dz_AccVouch d ON d.cOutNo_Id = m.cOutNo_Id GROUP BY d.cCode"),
               {QString::fromLatin1(kAccount), kYear, kMonth});
}

void registerAll(bench::Engine e) {
    bench::registerEach(e,
                        {{"ReconcileFloor", &ReconcileFloor}, {"Reconcile", &Reconcile}, {"DetailFloor", &DetailFloor}, {"Detail", &Detail},
                         {"CounterFloor", &CounterFloor}, {"Counter", &Counter}},
                        bench::sizesFromEnv("RECONCILE_ROWS", {1000000, 2000000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    engines().clear();
    return 0;
}

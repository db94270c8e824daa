// The stock-account reconciliation summary of one month (unposted lines included) over 1M and
// 2M costing ledger rows of the year with as many ledger-voucher lines, against the bare
// aggregate floor: the same per-account figures of both sides by one grouped query into a table.
// The stock-account detail of one account and month and the counter-account analysis of one
// inventory account and month over the same rows (every ledger-voucher line carries the mark of
// its costing row): the detail against plain SQL writing its rows (a run whose rows differ from
// the floor's fails), the counter-account analysis against plain SQL writing its rows (every
// line of the month's marks sided, summed per side and account with its name, and the side
// totals; a run whose rows differ fails). The counter-account analysis and its floor write
// temporary tables; the product's is read on its run connection, kept for the next run. PostgreSQL statistics and visibility map are settled before the runs.
// Row counts: RECONCILE_ROWS="100000,200000" overrides them.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "db/Catalog.h"
#include "db/SqlHelpers.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterSrv.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsDetail.h"
#include "reconcile/clsOpp.h"
#include "reconcile/clsSummary.h"
#include "reports/ReportArgs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <functional>
#include <map>
#include <type_traits>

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
    // a settled database has its statistics and visibility map, as autovacuum leaves them (PostgreSQL
    // plans an unanalysed table as nearly empty;
    // on SQLite the statistics led the floor's range scan through an index, slower than a scan)
    if (c.isPostgres()) c.executeUtility(QStringLiteral("VACUUM ANALYZE"), {});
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

// A result's rows told apart by count, figure sums and text lengths; the detail's signature
// written by its floor, per engine and size, for the product's run to match.
QString signature(db::Connection &c, const QString &table) {
    const db::Recordset rs = c.query(QStringLiteral(
        "SELECT COUNT(*), SUM(QvCreditMoney), SUM(DzDebitMoney), SUM(DIFDebitMoney), SUM(DIFCreditMoney), SUM(bBanlance), "
        "SUM(length(cReason)), SUM(length(cOrder)), SUM(length(cVouCode)), SUM(length(cCode_Name)), COUNT(cSource), SUM(iNo) FROM ") + table);
    QStringList parts;
    for (const QVariant &v : rs.rows().value(0)) parts << QString::number(v.toDouble(), 'f', 2);
    return parts.join(QLatin1Char('/'));
}

std::map<std::pair<bench::Engine, int>, QString> &detailSignature() {
    static std::map<std::pair<bench::Engine, int>, QString> s;
    return s;
}

// A provider's data run into a table of its own, dropped outside the timing.
template <class Provider>
void runProvider(benchmark::State &state, bench::Engine e, const char *filterId, const QList<QPair<QString, QString>> &items,
                 const std::function<QString(bench::Engine, int)> &check = {},
                 QString (*signatureOf)(db::Connection &, const QString &) = &signature) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    auto flt = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(p.login, QString::fromLatin1(filterId)));
    for (const auto &[k, v] : items) flt->SetValue(k, v);
    // a name of its own per provider: the counter's temporary table must not meet the detail's
    const QString table = QStringLiteral("recon_bench_run_%1").arg(std::is_same_v<Provider, quillrun::clsOpp> ? 1 : 0);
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
        // read and dropped where the report host does: a table other connections see on one of
        // them, a temporary table on the run connection
        db::Connection &reader = db::tableExists(*p.conn, table) ? *p.conn : *args.runConnection();
        if (check) {
            const QString got = signatureOf(reader, table);
            if (got != check(e, static_cast<int>(state.range(0)))) {
                state.SkipWithError(("rows differ from the floor's: " + got.toStdString()).c_str());
                break;
            }
        }
        db::dropTableIfExists(reader, table);
        args.releaseRunConnection();
        state.ResumeTiming();
    }
}

const QString kPeriod = QStringLiteral("%1.%2").arg(kYear).arg(kMonth, 2, 10, QLatin1Char('0'));

void Detail(benchmark::State &state, bench::Engine e) {
    runProvider<quillrun::clsDetail>(state, e, filter::ReconStockDetailId,
                                     {{QStringLiteral("iMonth"), kPeriod}, {QStringLiteral("cCode"), QString::fromLatin1(kAccount)},
                                      {QStringLiteral("cHideBanlance"), QStringLiteral("0")}},
                                     [](bench::Engine e, int rows) { return detailSignature()[{e, rows}]; });
}


// The detail's rows by one statement: its sum rows per mark (the result without an expanded voucher), with their type lists, ledger figures, differences, flags and reasons, from the
// costing lines of both account columns and the grouped ledger-voucher lines of the month.
QString detailFloorSql(bool postgres) {
    const QString key = QStringLiteral("CAST(d.iPeriod AS VARCHAR(2)) || d.cSign || substr('0000000000' || CAST(d.iNo_Id AS VARCHAR(10)), "
                                       "length('0000000000' || CAST(d.iNo_Id AS VARCHAR(10))) - 9)");
    const QString typeJoin = QStringLiteral(
        " LEFT JOIN VouchType vt ON vt.cVouchType = CASE WHEN s.cVouType IN ('3201', '2501') THEN substr(s.cVouType, 1, 2) ELSE s.cVouType END "
        "LEFT JOIN Vx_Enum en ON en.EnumCode = vt.cVouchName AND en.LocaleId = ? AND en.EnumType = 'Qv.VchType' ");
    const QString types = postgres ? QStringLiteral("string_agg(tn, ';' ORDER BY tn)") : QStringLiteral("group_concat(tn, ';')");
    const QString flags = QStringLiteral(
        "CASE WHEN ddm = 0 AND dcm = 0 THEN 1 ELSE 0 END AS fm, CASE WHEN ddq = 0 AND dcq = 0 THEN 1 ELSE 0 END AS fq, "
        "CASE WHEN ddm = 0 AND dcm = 0 AND ddq = 0 AND dcq = 0 THEN 1 ELSE 0 END AS fb");
    return QStringLiteral(
               "CREATE TABLE recon_floor AS WITH q AS ("
               "SELECT s.cPZID AS k, s.cInvHead AS c, en.EnumName AS tn, COALESCE(s.iAInPrice, 0) AS qdm, COALESCE(s.iAInQuantity, 0) AS qdq, "
               "COALESCE(s.iAOutPrice, 0) AS qcm, COALESCE(s.iAOutQuantity, 0) AS qcq FROM Qv_Subsidiary s") +
           typeJoin +
           QStringLiteral("WHERE s.cPZID IS NOT NULL AND s.cInvHead = ? AND s.cVouType <> '33' AND s.iMonth = ? AND s.iYear = ? "
                          "UNION ALL SELECT s.cPZID, s.cDifHead, en.EnumName, COALESCE(s.iDebitDifCost, 0), 0, COALESCE(s.iCreditDifCost, 0), 0 "
                          "FROM Qv_Subsidiary s") +
           typeJoin +
           QStringLiteral("WHERE s.cPZID IS NOT NULL AND s.cDifHead = ? AND s.cVouType <> '33' AND s.iMonth = ? AND s.iYear = ?), "
                          "z AS (SELECT ") +
           key +
           QStringLiteral(" AS ord, d.iPeriod AS per, d.cSign AS sg, d.iNo_Id AS nr, d.cBook AS bk, ss.cSub_Name AS src, d.cOutNo_Id AS k, "
                          "Code.cCode AS c, Code.cCode_Name AS cn, SUM(d.md) AS zdm, SUM(d.nd_s) AS zdq, SUM(d.mc) AS zcm, SUM(d.nc_s) AS zcq "
                          "FROM dz_AccVouch d LEFT JOIN Code ON Code.cCode = d.cCode AND Code.iYear = ? "
                          "LEFT JOIN Oq_SubSys ss ON ss.cSub_ID = CASE COALESCE(d.cOutSysName, '') WHEN '' THEN 'Dz' ELSE d.cOutSysName END "
                          "WHERE d.iPeriod = ? AND d.iYear = ? AND COALESCE(d.iFlag, 0) <> 1 AND COALESCE(d.iBook, 0) = 1 AND d.cCode = ? "
                          "GROUP BY d.iPeriod, d.cSign, d.dBill_Date, d.iNo_Id, Code.cCode, Code.cCode_Name, d.cBook, ss.cSub_Name, d.cOutNo_Id), "
                          "t AS (SELECT k, c, SUM(qdm) AS qdm, SUM(qcm) AS qcm, SUM(qdq) AS qdq, SUM(qcq) AS qcq, SUM(zdm) AS zdm, SUM(zcm) AS zcm, "
                          "SUM(zdq) AS zdq, SUM(zcq) AS zcq, round(SUM(qdm - zdm), 2) AS ddm, round(SUM(qcm - zcm), 2) AS dcm, "
                          "round(SUM(qdq - zdq), 8) AS ddq, round(SUM(qcq - zcq), 8) AS dcq FROM ("
                          "SELECT k, c, qdm, qcm, qdq, qcq, 0 AS zdm, 0 AS zcm, 0 AS zdq, 0 AS zcq FROM q "
                          "UNION ALL SELECT k, c, 0, 0, 0, 0, zdm, zcm, zdq, zcq FROM z) x WHERE k IS NOT NULL GROUP BY k, c), "
                          "tl AS (SELECT k, CASE WHEN length(l) + 1 > 30 THEN substr(l || ';', 1, 30) ELSE l END AS l FROM (SELECT k, ") +
           types +
           QStringLiteral(" AS l FROM (SELECT DISTINCT k, tn FROM q WHERE tn IS NOT NULL ORDER BY k, tn) y GROUP BY k) y), "
                          "r AS (SELECT '' AS ID, COALESCE(tl.l, '') AS cVouCode, "
                          "COALESCE(d.") +
           QStringLiteral("ord, '') AS cOrder, d.per AS iMonth, d.nr AS iNo, Code.cCode, Code.cCode_Name, d.bk AS cBook, d.src AS cSource, "
                          "d.sg AS cSign, d.k AS cOutNo, t.qdm AS QvDebitMoney, t.qcm AS QvCreditMoney, t.qdq AS QvDebitQuantity, "
                          "t.qcq AS QvCreditQuantity, d.ib AS DzQcMoney, t.zdm AS DzDebitMoney, t.zcm AS DzCreditMoney, t.zdq AS DzDebitQuantity, "
                          "t.zcq AS DzCreditQuantity, t.ddm AS DIFDebitMoney, t.dcm AS DIFCreditMoney, t.ddq AS DIFDebitQuantity, "
                          "t.dcq AS DIFCreditQuantity, ") +
           flags +
           QStringLiteral(" FROM t LEFT JOIN (SELECT DISTINCT ") + key +
           QStringLiteral(" AS ord, d.iPeriod AS per, d.iNo_Id AS nr, d.cBook AS bk, ss.cSub_Name AS src, d.cSign AS sg, d.cOutNo_Id AS k, "
                          "d.iBook AS ib FROM dz_AccVouch d LEFT JOIN Oq_SubSys ss ON ss.cSub_ID = CASE COALESCE(d.cOutSysName, '') "
                          "WHEN '' THEN 'Dz' ELSE d.cOutSysName END WHERE d.cOutNo_Id IN (SELECT k FROM t)) d ON d.k = t.k "
                          "LEFT JOIN tl ON tl.k = t.k LEFT JOIN Code ON Code.cCode = t.c AND Code.iYear = ? WHERE t.k <> '0' "
                          "UNION ALL SELECT '', COALESCE(tl.l, ''), '0', 0, 0, Code.cCode, Code.cCode_Name, NULL, '', '', '0', t.qdm, t.qcm, "
                          "t.qdq, t.qcq, 9, 0, 0, 0, 0, t.ddm, t.dcm, t.ddq, t.dcq, ") +
           flags +
           QStringLiteral(" FROM t LEFT JOIN tl ON tl.k = t.k LEFT JOIN Code ON Code.cCode = t.c AND Code.iYear = ? WHERE t.k = '0' "
                          "UNION ALL SELECT '', '', ord, ?, nr, c, cn, bk, src, sg, k, 0, 0, 0, 0, NULL, zdm, zcm, zdq, zcq, -COALESCE(zdm, 0), "
                          "-COALESCE(zcm, 0), -COALESCE(zdq, 0), -COALESCE(zcq, 0), "
                          "CASE WHEN COALESCE(zdm, 0) = 0 AND COALESCE(zcm, 0) = 0 THEN 1 ELSE 0 END, "
                          "CASE WHEN COALESCE(zdq, 0) = 0 AND COALESCE(zcq, 0) = 0 THEN 1 ELSE 0 END, "
                          "CASE WHEN COALESCE(zdm, 0) = 0 AND COALESCE(zcm, 0) = 0 AND COALESCE(zdq, 0) = 0 AND COALESCE(zcq, 0) = 0 THEN 1 ELSE 0 END "
                          "FROM z WHERE k IS NULL) "
                          "SELECT ID, 'sum' AS cVouTypeSrc, CAST(? AS VARCHAR(7)) AS iMonth, cCode, cCode_Name, cOutNo, cOrder, "
                          "CAST(? AS VARCHAR(20)) AS cJudge, CAST(? AS VARCHAR(200)) AS cVouType, cVouCode, '' AS cInvCode, "
                          "QvDebitMoney, QvCreditMoney, QvDebitQuantity, QvCreditQuantity, iNo, cSign, cBook, cSource, DzQcMoney, "
                          "DzDebitMoney, DzCreditMoney, DzDebitQuantity, DzCreditQuantity, DIFDebitMoney, DIFCreditMoney, DIFDebitQuantity, "
                          "DIFCreditQuantity, fm AS bBanlanceMoney, fq AS bBanlanceQuantity, fb AS bBanlance, "
                          "CASE WHEN fm = 1 THEN NULL WHEN COALESCE(DzQcMoney, 0) = 9 THEN ? WHEN cSource <> ? THEN COALESCE(cSource, '') || ? "
                          "WHEN iMonth <> ? THEN ? "
                          "WHEN iMonth = ? AND EXISTS (SELECT 1 FROM Qv_Subsidiary s WHERE s.cPZID = r.cOutNo AND s.iMonth <> ?) THEN ? "
                          "WHEN COALESCE(DzQcMoney, 0) = 0 AND iNo IS NOT NULL THEN ? || CAST(iNo AS VARCHAR(20)) || ? "
                          "WHEN EXISTS (SELECT 1 FROM Qv_Subsidiary o WHERE o.cOppHead = r.cCode) THEN ? ELSE ? END AS cReason FROM r");
}

// The detail's rows written by plain SQL; their signature is what the product's run must give.
void DetailFloor(benchmark::State &state, bench::Engine e) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    const QString account = QString::fromLatin1(kAccount);
    const QString locale = QString::number(db::localeIdOf(p.login->LanguageRegion()));
    const auto [before, after] = [] {
        const QString t = quillrun::keyText("Y6.Qv.Y671.00242");
        const qsizetype at = t.indexOf(QStringLiteral("{0}"));
        return at < 0 ? QPair<QString, QString>{t, QString()} : QPair<QString, QString>{t.left(at), t.mid(at + 3)};
    }();
    const db::Params values{locale, account, kMonth, kYear, locale, account, kMonth, kYear, kYear, kMonth, kYear, account, kYear, kYear, kMonth,
                            kPeriod, QStringLiteral("核对金额"), quillrun::keyText("Y6.Qv.DORVEL.00184"),
                            quillrun::keyText("Y6.Qv.Y671.00273"), quillrun::keyText("Y6.Qv.Y671.00277"), quillrun::keyText("Y6.Qv.Y671.00274"), kMonth,
                            quillrun::keyText("Y6.Qv.Y671.00241"), kMonth, kMonth, quillrun::keyText("Y6.Qv.Y671.00241"), before, after,
                            quillrun::keyText("Y6.Qv.Y671.00272"), quillrun::keyText("Y6.Qv.Y671.00281")};
    const QString sql = detailFloorSql(p.conn->isPostgres());
    bool first = true;
    for (auto _ : state) {
        p.conn->executeUtility(sql, values);
        state.PauseTiming();
        if (first) detailSignature()[{e, static_cast<int>(state.range(0))}] = signature(*p.conn, QStringLiteral("recon_floor"));
        first = false;
        db::dropTableIfExists(*p.conn, QStringLiteral("recon_floor"));
        state.ResumeTiming();
    }
}

// The counter-account analysis's rows by one statement into a temporary table, as the product
// writes its result: every line of the month's costing marks
// on the account, sided by its mark's figures on the account (a mark that only credits the account
// sides its debit lines against it), summed per side and account with the account's name, and
// each side's total row.
QString counterFloorSql() {
    return QStringLiteral(
        "CREATE TEMPORARY TABLE recon_floor AS WITH m AS (SELECT cOutNo_Id, SUM(COALESCE(md, 0)) AS md, SUM(COALESCE(mc, 0)) AS mc FROM dz_AccVouch "
        "WHERE cOutSysName = 'Qv' AND COALESCE(iFlag, 0) <> 1 AND cCode = ? AND iYear = ? AND iPeriod = ? GROUP BY cOutNo_Id), "
        "l AS (SELECT CASE WHEN m.md <> 0 OR m.mc = 0 THEN CASE WHEN d.md <> 0 THEN 0 ELSE 1 END ELSE CASE WHEN d.md <> 0 THEN 1 ELSE 0 END END "
        "AS iDirect, Code.cCode, Code.cCode_Name, d.md, d.nd_s, d.mc, d.nc_s FROM m JOIN dz_AccVouch d ON d.cOutNo_Id = m.cOutNo_Id "
        "JOIN Code ON Code.cCode = d.cCode AND Code.iYear = ?) "
        "SELECT CAST(? AS VARCHAR(7)) AS iMonth, iDirect, 0 AS iSum, cCode, cCode_Name, SUM(md) AS iDebitMoney, SUM(nd_s) AS iDebitQuantity, "
        "SUM(mc) AS iCreditMoney, SUM(nc_s) AS iCreditQuantity FROM l GROUP BY iDirect, cCode, cCode_Name "
        "UNION ALL SELECT CAST(? AS VARCHAR(7)), iDirect, 1, CAST(? AS VARCHAR(40)), '', SUM(md), SUM(nd_s), SUM(mc), SUM(nc_s) FROM l "
        "GROUP BY iDirect");
}

// A counter-account result told apart by count, figure sums, sides and name lengths.
QString counterSignature(db::Connection &c, const QString &table) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT COUNT(*), SUM(iDebitMoney), SUM(iCreditMoney), SUM(iDebitQuantity), "
                                                    "SUM(iCreditQuantity), SUM(iDirect), SUM(iSum), SUM(length(cCode_Name)), SUM(length(cCode)) FROM ") +
                                     table);
    QStringList parts;
    for (const QVariant &v : rs.rows().value(0)) parts << QString::number(v.toDouble(), 'f', 2);
    return parts.join(QLatin1Char('/'));
}

std::map<std::pair<bench::Engine, int>, QString> &counterFloorSignature() {
    static std::map<std::pair<bench::Engine, int>, QString> s;
    return s;
}

void CounterFloor(benchmark::State &state, bench::Engine e) {
    Prepared p = prepare(e, static_cast<int>(state.range(0)));
    const db::Params values{QString::fromLatin1(kAccount), kYear, kMonth, kYear, kPeriod, kPeriod, quillrun::keyText("Y6.Qv.DORVEL.00184")};
    const QString sql = counterFloorSql();
    bool first = true;
    for (auto _ : state) {
        p.conn->executeUtility(sql, values);
        state.PauseTiming();
        if (first) counterFloorSignature()[{e, static_cast<int>(state.range(0))}] = counterSignature(*p.conn, QStringLiteral("recon_floor"));
        first = false;
        db::dropTableIfExists(*p.conn, QStringLiteral("recon_floor"));
        state.ResumeTiming();
    }
}

void Counter(benchmark::State &state, bench::Engine e) {
    runProvider<quillrun::clsOpp>(state, e, filter::ReconOppId, {{QStringLiteral("iMonth"), kPeriod}, {QStringLiteral("cInvHead"), QString::fromLatin1(kAccount)}},
                                  [](bench::Engine e, int rows) { return counterFloorSignature()[{e, rows}]; }, &counterSignature);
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
    // the kept run connections hold the databases the benchmark drops
    reports::RunConnectionPool::clear();
    engines().clear();
    return 0;
}

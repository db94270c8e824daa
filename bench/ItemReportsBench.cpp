// The itemized receipt/issue/balance summary (cost items, mode 1), the itemized issue summary, the
// detail ledger of one inventory over the year and the transaction list of one month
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
#include "reports/ReportArgs.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportHost.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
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
        db::Connection &c = *d.database->connection();
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        if (!host::Users::exists(c, QStringLiteral("demo"))) host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo"), bench::kDemoPassword, 1000);
        host::Users::grantFunctions(c, QStringLiteral("demo"), {QString::fromLatin1(host::Users::kAllFunctions)});
        d.login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 12, 20));
    }
    if (d.rows != rows) {
        bench::writeItemLedger(*d.database->connection(), {kYear, rows, 4, 400});
        // the itemized opening posted and every month closed: the ledger runs the whole year
        db::Connection &c = *d.database->connection();
        c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = ?"), {kYear});
        c.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, cValue, iYear) VALUES ('Qv', 'IsFxAccount', '1', ?)"), {kYear});
        c.execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ?"), {kYear});
        for (int m = 0; m <= 12; ++m)
            c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES (?, ?, ?, 1, 1, 1)"),
                      {kYear, m, kYear * 100 + m});
        // a settled database, as the floor and the report find it in use: on SQLite the generated
        // rows moved from the log into the file (else whichever statement commits first pays the
        // checkpoint of the whole data), on PostgreSQL their visibility and statistics known
        if (c.isPostgres()) c.executeUtility(QStringLiteral("VACUUM ANALYZE"), {});
        else c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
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

// checkColumn: the column whose sum, with the row count, the report's run must match (report
// checkReport's command-line name).
void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements, const QString &checkColumn = {},
              const QString &checkReport = {});

// The rows and one column's sum of a floor, by workload, engine and size, so that the product's
// run can show it wrote the same rows.
struct Figures {
    qsizetype rows = 0;
    double sum = 0;
};
std::map<std::string, Figures> &floorFigures() {
    static std::map<std::string, Figures> f;
    return f;
}
std::string workload(const QString &report, bench::Engine e, const benchmark::State &state) {
    return (report + QLatin1Char('/') + bench::engineName(e)).toStdString() + "/" + std::to_string(state.range(0));
}
Figures figuresOf(const QStringList &columns, const QVector<QVector<QVariant>> &rows, const QString &column) {
    Figures f{rows.size(), 0};
    const auto c = columns.indexOf(column);
    for (const auto &r : rows) f.sum += r.value(c).toDouble();
    return f;
}

// A report with the values given (key, value, upper).
void runWith(benchmark::State &state, bench::Engine e, const char *name, const QList<QStringList> &values, const QString &checkColumn = {}) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    reports::ReportHost h(*reports::ReportCatalog::instance().find(QString::fromLatin1(name)), d.login);
    bool ok = h.prepareFilter();
    for (const QStringList &v : values) ok = ok && h.setValue(v[0], v[1], v.value(2));
    if (!ok) {
        state.SkipWithError(h.lastError().toStdString().c_str());
        return;
    }
    bool checked = false;
    for (auto _ : state) {
        if (!h.run() || h.result().rows.isEmpty()) {
            state.SkipWithError(h.lastError().isEmpty() ? "no rows" : h.lastError().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(h.result().rows.size());
        if (checked || checkColumn.isEmpty()) continue;
        // the same rows as the floor's, to the cent
        checked = true;
        QStringList columns;
        for (const QString &c : h.result().columns) columns << c.toLower();
        const Figures mine = figuresOf(columns, h.result().rows, checkColumn.toLower());
        const auto floor = floorFigures().find(workload(QString::fromLatin1(name), e, state));
        state.counters["rows"] = double(mine.rows);
        if (floor != floorFigures().end() && (floor->second.rows != mine.rows || std::abs(floor->second.sum - mine.sum) > 0.005)) {
            state.SkipWithError(QStringLiteral("floor wrote %1 rows (sum %2), the report %3 (sum %4)")
                                    .arg(floor->second.rows).arg(floor->second.sum, 0, 'f', 2).arg(mine.rows).arg(mine.sum, 0, 'f', 2)
                                    .toStdString().c_str());
            break;
        }
    }
}
void ItemLedger(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-ledger", {{"iYear", QString::number(kYear)}, {"cWhCode", "W1"}, {"cInvCode", "I1"}}, QStringLiteral("iItemPrice"));
}
void ItemTransactions(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-transactions", {{"dKeepDate", QStringLiteral("%1-03-01").arg(kYear), QStringLiteral("%1-03-31").arg(kYear)}}, QStringLiteral("iItemOutPrice"));
}

// The detail ledger's rows written by plain SQL over the same lines: the opening per cost item
// (month 0), each line with its split, and each closed month's balance per cost item with the
// inventory's balance; numbered in the ledger's order, one number per line, with the voucher
// number and the document type's name. The data has no dates before the year, one warehouse's
// lines of inventory I1 and every month closed, so month m's balance is that of months 0 to m.
void ItemLedgerFloor(benchmark::State &state, bench::Engine e) {
    const QString which = QStringLiteral(" FROM Qv_Subsidiary b WHERE b.iYear = ? AND b.cWhCode = 'W1' AND b.cInvCode = 'I1' AND b.cVouType <> '33'"
                                         " AND COALESCE(b.cBusType, '') NOT IN ('直运销售', '直运采购')");
    const QString dir = QStringLiteral("CASE WHEN b.bRdFlag = 1 THEN %1 ELSE %2 END");
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS WITH"
                             " mm AS (SELECT DISTINCT iID AS m FROM Oq_Period WHERE iID BETWEEN 1 AND 12 UNION SELECT 0),"
                             " lines AS (SELECT b.*") + which + QStringLiteral("),"
                             " items AS (SELECT l.AutoID, l.iMonth, l.bRdFlag, i.iItemDetailID, fx.cFxCode, fx.cFxName, cls.cFxCCode, cls.cfxCName,"
                             " i.iItemInQuantity, i.iItemOutQuantity, i.iItemInPrice, i.iItemOutPrice, i.iItemInCost, i.iItemOutCost"
                             " FROM lines l LEFT JOIN Qv_Subsidiary_Item i ON i.iSubID = l.AutoID LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID"
                             " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID),"
                             // each month's sums first, then every month end adds those up to it
                             " bm AS (SELECT l.iMonth AS im, SUM(COALESCE(l.iAInQuantity, 0) - COALESCE(l.iAOutQuantity, 0)) AS q,"
                             " SUM(COALESCE(l.iAInPrice, 0) - COALESCE(l.iAOutPrice, 0)) AS a FROM lines l GROUP BY l.iMonth),"
                             " bal AS (SELECT mm.m, SUM(bm.q) AS q, SUM(bm.a) AS a FROM bm JOIN mm ON bm.im <= mm.m GROUP BY mm.m),"
                             " im AS (SELECT x.iMonth AS im, x.iItemDetailID, x.cFxCode, x.cFxName, x.cFxCCode, x.cfxCName,"
                             " SUM(COALESCE(x.iItemInQuantity, 0) - COALESCE(x.iItemOutQuantity, 0)) AS q,"
                             " SUM(COALESCE(x.iItemInPrice, 0) - COALESCE(x.iItemOutPrice, 0)) AS a FROM items x"
                             " GROUP BY x.iMonth, x.iItemDetailID, x.cFxCode, x.cFxName, x.cFxCCode, x.cfxCName),"
                             " ibal AS (SELECT mm.m, x.iItemDetailID, x.cFxCode, x.cFxName, x.cFxCCode, x.cfxCName, SUM(x.q) AS q, SUM(x.a) AS a"
                             " FROM im x JOIN mm ON x.im <= mm.m GROUP BY mm.m, x.iItemDetailID, x.cFxCode, x.cFxName, x.cFxCCode, x.cfxCName),"
                             " r AS (SELECT b.AutoID AS id, 1 AS datatype, b.iMonth AS curimonth, b.cWhCode, wh.cWhName, b.cInvCode, inv.cInvName,"
                             " unit.cComUnitName AS cUnitName, b.dVouDate AS cVouDate, b.dKeepDate, dz.n AS cPZCode, b.cPZID, b.iPZID,"
                             " COALESCE(vt.n, b.cVouType) AS cVouType, b.cVouCode, b.cPzdigest AS cPZdigest, rd.cRdName AS bRdFlag, b.cBusType,"
                             " round(") + dir.arg("b.iAInQuantity", "b.iAOutQuantity") + QStringLiteral(", 2) AS iQuantity, round(") +
                  dir.arg("b.iInCost", "b.iOutCost") + QStringLiteral(", 4) AS iCost, round(") + dir.arg("b.iAInPrice", "b.iAOutPrice") +
                  QStringLiteral(", 2) AS iPrice, x.cFxName AS cfxName, x.cfxCName, x.cFxCCode || x.cFxCode AS cfxCode, x.cFxCCode AS cfxCCode,"
                                 " x.cFxCode AS itemCode, x.iItemDetailID, round(") +
                  dir.arg("x.iItemInPrice", "x.iItemOutPrice") + QStringLiteral(", 2) AS iItemPrice, round(") +
                  dir.arg("x.iItemInQuantity", "x.iItemOutQuantity") + QStringLiteral(", 2) AS iItemQuantity, round(") +
                  dir.arg("x.iItemInCost", "x.iItemOutCost") +
                  QStringLiteral(", 4) AS iItemCost FROM lines b JOIN items x ON x.AutoID = b.AutoID JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                                 " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode"
                                 " LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode"
                                 " LEFT JOIN (SELECT cOutNo_Id, MIN(cSign || ' ' || CAST(iNo_Id AS VARCHAR(10))) AS n FROM dz_AccVouch GROUP BY cOutNo_Id) dz"
                                 " ON dz.cOutNo_Id = b.cPZID"
                                 " LEFT JOIN (SELECT v.cVouchType, MIN(en.EnumName) AS n FROM VouchType v JOIN Vx_Enum en ON en.EnumCode = v.cVouchName"
                                 " AND upper(en.EnumType) = 'QV.VCHTYPE' AND en.LocaleId = '2052' GROUP BY v.cVouchType) vt"
                                 " ON vt.cVouchType = CASE WHEN b.cVouType = '3201' THEN '32' ELSE b.cVouType END"
                                 " WHERE b.iMonth >= 1"
                                 " UNION ALL SELECT CASE WHEN i.m = 0 THEN 0 ELSE i.m END, CASE WHEN i.m = 0 THEN 0 ELSE 2 END, i.m, 'W1', wh.cWhName, 'I1',"
                                 " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, CAST(i.m AS VARCHAR(4)) || ' end', NULL, NULL,"
                                 " round(bal.q, 2), round(CASE WHEN COALESCE(bal.q, 0) = 0 THEN NULL ELSE bal.a * 1.0 / bal.q END, 4), round(bal.a, 2),"
                                 " i.cFxName, i.cfxCName, i.cFxCCode || i.cFxCode, i.cFxCCode, i.cFxCode, i.iItemDetailID, round(i.a, 2), round(i.q, 2), NULL"
                                 " FROM ibal i JOIN bal ON bal.m = i.m LEFT JOIN Warehouse wh ON wh.cWhCode = 'W1')"
                                 " SELECT MIN(s.rn) OVER (PARTITION BY s.id, s.datatype) AS RowNo, s.* FROM (SELECT r.*, ROW_NUMBER() OVER (ORDER BY"
                                 " r.curimonth, r.datatype, r.dKeepDate NULLS FIRST, r.id, r.cfxCCode NULLS FIRST, r.itemCode NULLS FIRST,"
                                 " r.iItemDetailID NULLS FIRST) AS rn FROM r) s")},
             QStringLiteral("iItemPrice"), QStringLiteral("item-ledger"));
}

// The transaction list's rows written by plain SQL: the month's lines (no openings, no transfers)
// each with its split and the columns the list shows, names of the archives, the voucher number
// and the split's unit costs.
void ItemTransactionsFloor(benchmark::State &state, bench::Engine e) {
    QStringList cols;
    for (const char *n : {"dVouDate", "cVouCode", "dKeepDate", "cAccounter", "cBusCode", "strContractCode", "cproordercode", "iproorderids",
                          "cworkprocode", "cworkcentercode", "cworkcentername", "cProCode", "csaleordercode", "isaleorderids", "exoCode", "iExRowno",
                          "centrustordercode", "cpurordercode", "cIMOrderCode", "cDemandCode", "cdemandmemo", "cItem_Class", "cItemCName", "cItemCode",
                          "cName", "iPZID", "cPzdigest", "cBusType", "cWhCode", "cHandler", "cAccDep", "cInvCode", "cRdCode", "cMemo", "iAInQuantity",
                          "iInCost", "iAInPrice", "iAOutQuantity", "iOutCost", "iAOutPrice", "cPZID", "AutoID", "cVouType", "cBatchQv"})
        cols << QStringLiteral("b.") + QString::fromLatin1(n);
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) cols << QStringLiteral("b.cDefine%1").arg(i);
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("b.cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) cols << QStringLiteral("inv.cInvDefine%1").arg(i);
    cols << "wh.cWhName" << "cus.cCCCode" << "cus.cCusName" << "cus.cCusCode" << "cc.cCCName" << "ven.cVCCode" << "ven.cVenName" << "ven.cVenCode"
         << "vc.cVCName" << "dep.cDepName" << "inv.cInvCCode" << "inv.cInvName" << "inv.cInvAddCode" << "inv.cInvStd" << "unit.cComUnitName"
         << "rd.cRdName" << "cls.cFxCCode" << "cls.cfxCName" << "fx.cFxCode" << "fx.cFxName" << "dz.n AS PzNoId";
    const QString cost = QStringLiteral("CASE WHEN COALESCE(i.%1, 0) = 0 THEN NULL ELSE round(COALESCE(i.%2, 0) * 1.0 / i.%1, 4) END");
    cols << "i.iItemInQuantity" << "i.iItemInPrice" << "i.iItemOutQuantity" << "i.iItemOutPrice"
         << cost.arg("iItemInQuantity", "iItemInPrice") + QStringLiteral(" AS iIteminCost")
         << cost.arg("iItemOutQuantity", "iItemOutPrice") + QStringLiteral(" AS iItemoutCost")
         << QStringLiteral("CASE WHEN b.bRdFlag = 1 THEN round(i.iItemInQuantity * 1.0 / NULLIF(b.iAInQuantity, 0), 2)"
                           " ELSE round(i.iItemOutQuantity * 1.0 / NULLIF(b.iAOutQuantity, 0), 2) END AS iUnitUsed")
         << QStringLiteral("CASE WHEN b.bRdFlag = 1 THEN ") + cost.arg("iItemInQuantity", "iItemInPrice") + QStringLiteral(" ELSE ") +
                cost.arg("iItemOutQuantity", "iItemOutPrice") + QStringLiteral(" END AS iUnitCost");
    const QString month = QStringLiteral("b.iYear = ? AND b.iMonth = 3 AND b.cVouType NOT IN ('33', '34')");
    const QString joins = QStringLiteral(
        " LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
        " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode LEFT JOIN Customer cus ON cus.cCusCode = b.cCusCode"
        " LEFT JOIN CustomerClass cc ON cc.cCCCode = cus.cCCCode LEFT JOIN Vendor ven ON ven.cVenCode = b.cVenCode"
        " LEFT JOIN VendorClass vc ON vc.cVCCode = ven.cVCCode LEFT JOIN Department dep ON dep.cDepCode = b.cAccDep"
        " LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID"
        " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
        " LEFT JOIN (SELECT cOutNo_Id, MIN(iNo_Id) AS n FROM dz_AccVouch GROUP BY cOutNo_Id) dz ON dz.cOutNo_Id = b.cPZID");
    const QString select = QStringLiteral("CREATE TABLE bench_floor AS SELECT ") + cols.join(QStringLiteral(", "));
    if (e == bench::Engine::PostgreSQL) {
        floorRun(state, e,
                 {select + QStringLiteral(" FROM Qv_Subsidiary b LEFT JOIN Qv_Subsidiary_Item i ON i.iSubID = b.AutoID") + joins +
                  QStringLiteral(" WHERE ") + month},
                 QStringLiteral("iItemOutPrice"), QStringLiteral("item-transactions"));
        return;
    }
    // SQLite: one statement over the ledger and its splits is slower than the report's own steps
    // (the month's lines first, their splits read by those lines), so the floor takes them too
    floorRun(state, e,
             {QStringLiteral("CREATE TEMP TABLE bench_lines AS SELECT b.AutoID FROM Qv_Subsidiary b WHERE ") + month,
              QStringLiteral("CREATE TEMP TABLE bench_split AS SELECT i.iSubID, i.iItemID, i.iItemInQuantity, i.iItemInPrice, i.iItemOutQuantity,"
                             " i.iItemOutPrice FROM bench_lines l CROSS JOIN Qv_Subsidiary_Item i WHERE i.iSubID = l.AutoID"),
              QStringLiteral("CREATE INDEX ix_bench_split ON bench_split (iSubID)"),
              select + QStringLiteral(" FROM bench_lines l JOIN Qv_Subsidiary b ON b.AutoID = l.AutoID LEFT JOIN bench_split i ON i.iSubID = b.AutoID") +
                  joins,
              QStringLiteral("DROP TABLE bench_split"), QStringLiteral("DROP TABLE bench_lines")},
             QStringLiteral("iItemOutPrice"), QStringLiteral("item-transactions"));
}
void IssueSummary(benchmark::State &state, bench::Engine e) {
    runReport(state, e, "item-issue-summary", QStringLiteral("1"));
}

// The figures as bare aggregates into a table, read back and dropped.
void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements, const QString &checkColumn, const QString &checkReport) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    db::Connection &c = *d.database->connection();
    QString order = QStringLiteral("cWhCode, cInvCode");
    if (!checkReport.isEmpty()) order = reports::ReportCatalog::instance().find(checkReport)->orderColumns.join(QStringLiteral(", "));
    // the rows read stay until the next run reads its own, as the report's host keeps its result
    // (freeing the rows of a wide result costs seconds: both sides pay it at the same point)
    db::Recordset rs;
    for (auto _ : state) {
        {
            db::Transaction tx(c);
            for (const QString &s : statements) {
                const db::Params values = s.contains(QLatin1Char('?')) ? db::Params{kYear} : db::Params{};
                if (s.startsWith(QLatin1String("CREATE")))
                    c.executeUtility(s, values);
                else
                    c.execute(s, values);
            }
            tx.commit();
        }
        // read back in the order the report's host reads its rows (on SQLite the sort of the wide
        // rows spills to files and runs while the rows are fetched, so the order is part of the cost)
        rs = c.query(QStringLiteral("SELECT * FROM bench_floor ORDER BY ") + order);
        benchmark::DoNotOptimize(rs.rows().size());
        if (!checkColumn.isEmpty()) {
            QStringList columns;
            for (const QString &f : rs.fieldNames()) columns << f.toLower();
            floorFigures()[workload(checkReport, e, state)] = figuresOf(columns, rs.rows(), checkColumn.toLower());
            state.counters["rows"] = double(rs.rows().size());
        }
        c.execute(QStringLiteral("DROP TABLE bench_floor"));
    }
}

// The descriptive columns of the summary (warehouse, inventory, unit, batch, free items, custom
// fields, department), as the report groups by them.
QString descriptive() {
    QStringList c = {"wh.cWhCode", "wh.cWhName", "inv.cInvCode", "inv.cInvName", "inv.cInvStd", "inv.cInvAddCode", "unit.cComunitCode",
                     "unit.cComUnitName", "b.cBatchQv"};
    for (int i = 1; i <= 10; ++i) c << QStringLiteral("b.cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) c << QStringLiteral("inv.cInvDefine%1").arg(i);
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c << QStringLiteral("b.cDefine%1").arg(i);
    c << QStringLiteral("dep.cDepCode") << QStringLiteral("dep.cDepName") << QStringLiteral("b.dKeepDate");
    return c.join(QStringLiteral(", "));
}

// The same figures bare: the splits and the ledger rows summed per descriptive columns, posting
// date (and cost item) and state, the items' balances per posting date.
void ItemSummaryFloor(benchmark::State &state, bench::Engine e) {
    const QString d = descriptive();
    const QString joins = QStringLiteral(" LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                                         " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode"
                                         " LEFT JOIN Department dep ON dep.cDepCode = b.cDepCode");
    const QString st = QStringLiteral("CASE WHEN b.iMonth = 0 THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END");
    const QString items = QStringLiteral(" FROM Qv_Subsidiary_Item i JOIN Qv_Subsidiary b ON i.iSubID = b.AutoID") + joins +
                          QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID WHERE b.iYear = ?");
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT MIN(b.AutoID) AS autoid, ") + d + QStringLiteral(", fx.cFxCode, fx.cFxName, ") + st +
                  QStringLiteral(" AS iState, SUM(COALESCE(i.iItemInQuantity, 0) - COALESCE(i.iItemOutQuantity, 0)) AS iQuantity,"
                                 " SUM(COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0)) AS iMoney") +
                  items + QStringLiteral(" GROUP BY ") + d + QStringLiteral(", fx.cFxCode, fx.cFxName, ") + st,
              QStringLiteral("INSERT INTO bench_floor SELECT MIN(b.AutoID), ") + d + QStringLiteral(", fx.cFxCode, fx.cFxName, 4,") +
                  QStringLiteral(" SUM(COALESCE(i.iItemInQuantity, 0) - COALESCE(i.iItemOutQuantity, 0)),"
                                 " SUM(COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0))") +
                  items + QStringLiteral(" GROUP BY ") + d + QStringLiteral(", fx.cFxCode, fx.cFxName"),
              QStringLiteral("INSERT INTO bench_floor SELECT MIN(b.AutoID), ") + d + QStringLiteral(", '', '', ") + st +
                  QStringLiteral(", SUM(COALESCE(b.iAInQuantity, 0) - COALESCE(b.iAOutQuantity, 0)), SUM(COALESCE(b.iAInPrice, 0) - COALESCE(b.iAOutPrice, 0))"
                                 " FROM Qv_Subsidiary b") +
                  joins + QStringLiteral(" WHERE b.iYear = ? GROUP BY ") + d + QStringLiteral(", ") + st});
}

// The issue rows with their attributes and each split, and the issue rows themselves, bare.
void IssueSummaryFloor(benchmark::State &state, bench::Engine e) {
    const QString cols = QStringLiteral(
        "b.*, wh.cWhName, inv.cInvCCode, inv.cInvName, inv.cInvStd, psp.cInvName AS cInvPspName, rd.cRdName, cost.cName AS cCostCenterName,"
        " dep.cDepName, whdep.cDepName AS cWhDepName, cus.cCusName, cuscls.cCCName, ven.cVenName, code.cCode_Name, person.cPersonName,"
        " maker.cUser_Name, fitem.cItem_Name");
    const QString joins = QStringLiteral(
        " LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
        " LEFT JOIN Inventory psp ON psp.cInvCode = b.cPSPCode LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode"
        " LEFT JOIN sfc_workcenter work ON work.Description = b.cworkcentername"
        " LEFT JOIN Kj_CostCenterMap costmap ON costmap.cDepCode = b.cAccDep LEFT JOIN Kj_CostCenter cost ON cost.cCode = costmap.cCostCenterCode"
        " LEFT JOIN Customer cus ON cus.cCusCode = b.cCusCode LEFT JOIN CustomerClass cuscls ON cuscls.cCCCode = cus.cCCCode"
        " LEFT JOIN Vendor ven ON ven.cVenCode = b.cVenCode LEFT JOIN Department dep ON dep.cDepCode = b.cAccDep"
        " LEFT JOIN Department whdep ON whdep.cDepCode = b.cDepCode LEFT JOIN Code code ON code.cCode = b.cOppHead AND code.iYear = b.iYear"
        " LEFT JOIN Person person ON person.cPersonCode = b.cPersonCode LEFT JOIN Oq_user maker ON maker.cUser_Id = b.cMaker"
        " LEFT JOIN fitem ON fitem.cItem_Class = b.cItem_class");
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT ") + cols +
                  QStringLiteral(", fx.cFxCode, fx.cFxName, i.iItemOutPrice AS iFXMoney FROM Qv_Subsidiary_Item i JOIN Qv_Subsidiary b ON i.iSubID = b.AutoID") +
                  joins + QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID WHERE b.bRdFlag = 0 AND b.iYear = ?"),
              QStringLiteral("INSERT INTO bench_floor SELECT ") + cols + QStringLiteral(", '', '', NULL FROM Qv_Subsidiary b") + joins +
                  QStringLiteral(" WHERE b.bRdFlag = 0 AND b.iYear = ?")});
}

std::vector<int> sizes() {
    const QString env = qEnvironmentVariable("ITEM_REPORT_ROWS");
    std::vector<int> out;
    for (const QString &s : env.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    return out.empty() ? std::vector<int>{1000000, 2000000} : out;
}

void registerAll(bench::Engine e) {
    // the detail ledger is short: three runs, so that its figures are those of a run connection
    // in use (the first run opens it) rather than of one cold run; the others take minutes a run
    for (int n : sizes()) {
        bench::registerEach(e, {{"ItemSummaryFloor", &ItemSummaryFloor}, {"ItemSummary", &ItemSummary}, {"IssueSummaryFloor", &IssueSummaryFloor},
                                {"IssueSummary", &IssueSummary}},
                            {n}, 1, true);
        bench::registerEach(e, {{"ItemLedgerFloor", &ItemLedgerFloor}, {"ItemLedger", &ItemLedger}}, {n}, 3, true);
        bench::registerEach(e, {{"ItemTransactionsFloor", &ItemTransactionsFloor}, {"ItemTransactions", &ItemTransactions}}, {n}, 1, true);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // the providers register from their library
    (void)&foldview::clsSFC_Item::judgeGroup;
    bench::runOnEngines(&argc, argv, registerAll);
    // the kept run connections hold the databases the benchmark drops
    reports::RunConnectionPool::clear();
    engines().clear();
    return 0;
}

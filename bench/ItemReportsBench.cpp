// The itemized receipt/issue/balance summary (cost items, mode 1), the itemized issue summary, the
// detail ledger of one inventory over the year and the transaction list of one month
// over 1,000,000 and 2,000,000 ledger rows of a year, each split into three cost items, run as the
// desk runs them (filter callbacks, data run, result read and dropped), against the floor: the
// bare aggregate queries of the same figures written into a table, read and dropped on the same
// engine; each floor's rows (count and sums of some columns) checked against the report's before
// the figures count. Row counts: ITEM_REPORT_ROWS="100000,200000" overrides them. With
// BENCH_KEEP_DATA=1 the data of each size is written once and kept (a file in the temporary
// folder, a template database) for later runs, which start from a copy.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "ItemLedgerData.h"

#include "apps/cli/InitDb.h"
#include "db/Migrations.h"
#include "db/Tuning.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "itemreports/clsSFC_Item.h"
#include "messages/MessageService.h"
#include "reports/ReportArgs.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportHost.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <malloc.h>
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

// The demo account with the generated ledger of `rows` rows, the itemized opening posted and
// every month closed.
void writeData(bench::BenchDatabase &b, int rows) {
    db::Connection &c = *b.connection();
    admin::initDatabase(c, false, kYear, {}, bench::kDemoPassword);
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
        c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
    if (!host::Users::exists(c, QStringLiteral("demo"))) host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo"), bench::kDemoPassword, 1000);
    host::Users::grantFunctions(c, QStringLiteral("demo"), {QString::fromLatin1(host::Users::kAllFunctions)});
    bench::writeItemLedger(c, {kYear, rows, 4, 400});
    // the itemized opening posted and every month closed: the ledger runs the whole year
    c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = ?"), {kYear});
    c.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, cValue, iYear) VALUES ('Qv', 'IsFxAccount', '1', ?)"), {kYear});
    c.execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ?"), {kYear});
    for (int m = 0; m <= 12; ++m)
        c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES (?, ?, ?, 1, 1, 1)"),
                  {kYear, m, kYear * 100 + m});
}

// The data of one size, written once per size (and, with BENCH_KEEP_DATA set, kept for later
// processes as a copy of the file or a template database).
EngineData &prepare(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (d.rows != rows) {
        // the kept run connections hold the database given up
        reports::RunConnectionPool::clear();
        d.login.reset();
        d.database.reset();
        // g1: the generation of writeData; count it up when what it writes changes
        const QString key = QStringLiteral("itemreports_v%1_g1_%2").arg(db::latestVersion(db::builtinMigrations())).arg(rows);
        d.database = bench::keptDatabase(e, key, [rows](bench::BenchDatabase &b) { writeData(b, rows); });
        d.login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 12, 20));
        // a settled database, as the floor and the report find it in use: on SQLite the generated
        // rows moved from the log into the file (else whichever statement commits first pays the
        // checkpoint of the whole data), on PostgreSQL their visibility and statistics known
        db::Connection &c = *d.database->connection();
        if (c.isPostgres()) c.executeUtility(QStringLiteral("VACUUM ANALYZE"), {});
        else c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        d.rows = rows;
    }
    return d;
}

// A report with the values given (key, value, upper); checkColumns: the columns whose sums, with
// the row count, must match the floor's.
// warmUp: one untimed run before the timed ones (see the note below).
void runWith(benchmark::State &state, bench::Engine e, const char *name, const QList<QStringList> &values, const QString &checkColumns = {},
             bool warmUp = false);

// checkColumn: the column whose sum, with the row count, the report's run must match (report
// checkReport's command-line name).
void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements, const QString &checkColumn = {},
              const QString &checkReport = {}, bool warmUp = false);

// Memory the process frees stays with it (main), and the transaction list runs once untimed
// before it is timed: reading tens of thousands of wide rows into memory that the process must
// first take from the system costs about a second of CPU per 40,000 rows on SQLite (page
// faults), reading into memory freed earlier does not. Which side paid it depended on the order
// of the runs and on how the heap had been left: the list's floor, which runs first, had come out
// twice as slow as the report. The detail ledger runs once untimed too: its first run opens the
// run connection (on PostgreSQL a new server process, whose first statements cost several times
// a later run's), which the floor, on the connection in use, never pays.

// The rows and the sums of some columns of a floor, by workload, engine and size, so that the
// product's run can show it wrote the same rows.
struct Figures {
    qsizetype rows = 0;
    QList<double> sums;
};
std::map<std::string, Figures> &floorFigures() {
    static std::map<std::string, Figures> f;
    return f;
}
std::string workload(const QString &report, bench::Engine e, const benchmark::State &state) {
    return (report + QLatin1Char('/') + bench::engineName(e)).toStdString() + "/" + std::to_string(state.range(0));
}
// checkColumns: comma-separated column names
Figures figuresOf(const QStringList &columns, const reports::ReportRows &rows, const QString &checkColumns) {
    Figures f{rows.size(), {}};
    for (const QString &name : checkColumns.toLower().split(QLatin1Char(','))) {
        const auto c = columns.indexOf(name);
        if (c < 0) qFatal("bench: no column %s", qPrintable(name));
        double sum = 0;
        for (const auto &r : rows) sum += r.value(c).toDouble();
        f.sums << sum;
    }
    return f;
}
bool sameFigures(const Figures &a, const Figures &b) {
    if (a.rows != b.rows || a.sums.size() != b.sums.size()) return false;
    for (qsizetype i = 0; i < a.sums.size(); ++i)
        if (std::abs(a.sums[i] - b.sums[i]) > 0.005) return false;
    return true;
}
QString describe(const Figures &f) {
    QStringList sums;
    for (double s : f.sums) sums << QString::number(s, 'f', 2);
    return QStringLiteral("%1 rows (sums %2)").arg(f.rows).arg(sums.join(QStringLiteral(", ")));
}

void runWith(benchmark::State &state, bench::Engine e, const char *name, const QList<QStringList> &values, const QString &checkColumn,
             bool warmUp) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    reports::ReportHost h(*reports::ReportCatalog::instance().find(QString::fromLatin1(name)), d.login);
    bool ok = h.prepareFilter();
    for (const QStringList &v : values) ok = ok && h.setValue(v[0], v[1], v.value(2));
    if (!ok) {
        state.SkipWithError(h.lastError().toStdString().c_str());
        return;
    }
    if (warmUp && !h.run()) {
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
        if (floor != floorFigures().end() && !sameFigures(floor->second, mine)) {
            state.SkipWithError((QStringLiteral("floor wrote ") + describe(floor->second) + QStringLiteral(", the report ") + describe(mine))
                                    .toStdString().c_str());
            break;
        }
    }
}
void ItemSummary(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-summary", {{"iYear", QString::number(kYear)}, {"cModal", "1"}}, QStringLiteral("iMoney,iQmMoney,iQcMoney,iOutQuantity"));
}
void ItemLedger(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-ledger", {{"iYear", QString::number(kYear)}, {"cWhCode", "W1"}, {"cInvCode", "I1"}},
            QStringLiteral("iItemPrice,iQuantity,iCost,iItemQuantity,id"), true);
}
// The transaction list's columns whose sums, with the row count, its floor must match: the split's
// and the line's amounts, quantities and the unit costs worked out from them.
const QString kTransactionSums = QStringLiteral("iItemOutPrice,iItemInPrice,iItemInQuantity,iAOutPrice,iAInQuantity,iUnitCost,iUnitUsed,iItemoutCost,AutoID");
void ItemTransactions(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-transactions", {{"dKeepDate", QStringLiteral("%1-03-01").arg(kYear), QStringLiteral("%1-03-31").arg(kYear)}},
            kTransactionSums, true);
}

QString literal(const char *key);

// The detail ledger's rows written by plain SQL over the same lines: the opening per cost item
// (month 0), each line with its split, and each closed month's balance per cost item with the
// inventory's balance; every column the report shows, numbered in the ledger's order, one number
// per line, with the voucher number and the document type's name, into a temporary table as the
// report's own. The data has no dates before the year, one warehouse's lines of inventory I1 and
// every month closed, so month m's balance is that of months 0 to m.
void ItemLedgerFloor(benchmark::State &state, bench::Engine e) {
    const QString which = QStringLiteral(" FROM Qv_Subsidiary b WHERE b.iYear = ? AND b.cWhCode = 'W1' AND b.cInvCode = 'I1' AND b.cVouType <> '33'"
                                         " AND COALESCE(b.cBusType, '') NOT IN ('直运销售', '直运采购')");
    const QString dir = QStringLiteral("CASE WHEN b.bRdFlag = 1 THEN %1 ELSE %2 END");
    // the report's columns: a line's value, and an opening's or month end's (g: the balance rows)
    using Pair = std::pair<QString, QString>;
    QList<Pair> cols = {
        {"b.AutoID", "g.m"}, {"1", "CASE WHEN g.m = 0 THEN 0 ELSE 2 END"}, {"b.cWhCode", "'W1'"}, {"wh.cWhName", "wh.cWhName"},
        {"b.cInvCode", "'I1'"}, {"inv.cInvName", "NULL"}, {"inv.cInvAddCode", "NULL"}, {"inv.cInvStd", "NULL"},
        {"unit.cComUnitName", "NULL"}, {"b.dVouDate", "NULL"}, {"b.dKeepDate", "NULL"}, {"dz.n", "NULL"}, {"b.cPZID", "NULL"},
        {"b.iPZID", "NULL"}, {"COALESCE(vt.n, b.cVouType)", "NULL"}, {"b.cVouCode", "NULL"},
        {"b.cPzdigest", QStringLiteral("CASE WHEN g.m = 0 THEN '%1' ELSE CAST(g.m AS VARCHAR(4)) || ' %2' END")
                            .arg(literal("Y6.Qv.DORVEL.05360"), literal("Y6.Qv.Y671.00298"))},
        {"rd.cRdName", "NULL"}};
    for (const char *n : {"cBusCode", "cVenCode"}) cols.append(Pair{QStringLiteral("b.") + n, "NULL"});
    cols.append(Pair{"ven.cVenName", "NULL"});
    cols.append(Pair{"b.cCusCode", "NULL"});
    cols.append(Pair{"cus.cCusName", "NULL"});
    for (const char *n : {"cItem_class", "cItemCName", "cAccounter", "strContractCode", "cproordercode", "iproorderids", "cworkprocodedis",
                          "cworkcentercode", "csaleordercode", "isaleorderids", "exocode", "iexrowno", "centrustordercode", "cOrderCode"})
        cols.append(Pair{QStringLiteral("b.") + n, "NULL"});
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) cols.append(Pair{QStringLiteral("b.cDefine%1").arg(i), "NULL"});
    for (int i = 1; i <= 16; ++i) cols.append(Pair{QStringLiteral("inv.cInvDefine%1").arg(i), "NULL"});
    // the balance rows' batch and free items: empty texts, the inventory checks none
    cols.append(Pair{"b.cBatchQv", "''"});
    for (int i = 1; i <= 10; ++i) cols.append(Pair{QStringLiteral("b.cFree%1").arg(i), "''"});
    cols += QList<std::pair<QString, QString>>{
        {"round(" + dir.arg("b.iAInQuantity", "b.iAOutQuantity") + ", 2)", "round(bal.q, 2)"},
        {"round(" + dir.arg("b.iInCost", "b.iOutCost") + ", 4)", "round(CAST(CASE WHEN COALESCE(bal.q, 0) = 0 THEN NULL ELSE bal.a * 1.0 / bal.q END AS NUMERIC(28,6)), 4)"},
        {"round(" + dir.arg("b.iAInPrice", "b.iAOutPrice") + ", 2)", "round(bal.a, 2)"},
        {"x.cFxName", "g.cFxName"},
        {"x.cfxCName", "g.cfxCName"},
        {"x.cFxCCode || x.cFxCode", "g.cFxCCode || g.cFxCode"},
        {"x.cFxCCode", "g.cFxCCode"},
        {"round(" + dir.arg("x.iItemInPrice", "x.iItemOutPrice") + ", 2)", "round(g.a, 2)"},
        {"round(" + dir.arg("x.iItemInQuantity", "x.iItemOutQuantity") + ", 2)", "round(g.q, 2)"},
        {"round(" + dir.arg("x.iItemInCost", "x.iItemOutCost") + ", 4)", "NULL"},
        {"b.cItemCode", "NULL"},
        {"b.cName", "NULL"},
        {"b.cBusType", "NULL"},
        {"x.iItemDetailID", "g.iItemDetailID"},
        // the order's keys, dropped after the numbering
        {"b.iMonth", "g.m"},
        {"b.dKeepDate", "NULL"}};
    const QStringList names = [] {
        QStringList n = {"id", "datatype", "cWhCode", "cWhName", "cInvCode", "cInvName", "cInvAddCode", "cInvStd", "cUnitName", "cVouDate", "dKeepDate",
                         "cPZCode", "cPZID", "iPZID", "cVouType", "cVouCode", "cPZdigest", "bRdFlag", "cBusCode", "cVenCode", "cVenName", "cCusCode",
                         "cCusName", "cItem_class", "cItemCName", "cAccounter", "strContractCode", "cproordercode", "iproorderids", "cworkprocodedis",
                         "cworkcentercode", "csaleordercode", "isaleorderids", "exoCode", "iExRowno", "centrustordercode", "cOrderCode"};
        for (int i = 1; i <= 37; ++i)
            if (i <= 16 || i >= 22) n << QStringLiteral("cDefine%1").arg(i);
        for (int i = 1; i <= 16; ++i) n << QStringLiteral("cInvDefine%1").arg(i);
        n << "cBatchQv";
        for (int i = 1; i <= 10; ++i) n << QStringLiteral("cFree%1").arg(i);
        n << "iQuantity" << "iCost" << "iPrice" << "cfxName" << "cfxCName" << "cfxCode" << "cfxCCode" << "iItemPrice" << "iItemQuantity"
          << "iItemCost" << "cItemCode" << "cName" << "cBusType" << "iItemDetailID" << "curimonth" << "okeep";
        return n;
    }();
    if (names.size() != cols.size()) qFatal("bench: %d names for %d columns", int(names.size()), int(cols.size()));
    QStringList line, balance, shown;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        line << cols[i].first + QStringLiteral(" AS ") + names[i];
        balance << cols[i].second;
        if (i < cols.size() - 2) shown << QStringLiteral("r.") + names[i];
    }
    floorRun(state, e,
             {QStringLiteral("CREATE TEMPORARY TABLE bench_floor AS WITH"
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
                             " r AS (SELECT ") + line.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM lines b JOIN items x ON x.AutoID = b.AutoID JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                                 " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode"
                                 " LEFT JOIN Vendor ven ON ven.cVenCode = b.cVenCode LEFT JOIN Customer cus ON cus.cCusCode = b.cCusCode"
                                 " LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode"
                                 " LEFT JOIN (SELECT cOutNo_Id, MIN(cSign || ' ' || CAST(iNo_Id AS VARCHAR(10))) AS n FROM dz_AccVouch GROUP BY cOutNo_Id) dz"
                                 " ON dz.cOutNo_Id = b.cPZID"
                                 " LEFT JOIN (SELECT v.cVouchType, MIN(en.EnumName) AS n FROM VouchType v JOIN Vx_Enum en ON en.EnumCode = v.cVouchName"
                                 " AND upper(en.EnumType) = 'QV.VCHTYPE' AND en.LocaleId = '2052' GROUP BY v.cVouchType) vt"
                                 " ON vt.cVouchType = CASE WHEN b.cVouType = '3201' THEN '32' ELSE b.cVouType END"
                                 " WHERE b.iMonth >= 1"
                                 " UNION ALL SELECT ") + balance.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ibal g JOIN bal ON bal.m = g.m LEFT JOIN Warehouse wh ON wh.cWhCode = 'W1')"
                                 // a line's split rows, the opening and each month end tie on the leading keys alone
                                 " SELECT RANK() OVER (ORDER BY r.curimonth, r.datatype, r.okeep NULLS FIRST, r.id) AS RowNo, ") +
                  shown.join(QStringLiteral(", ")) + QStringLiteral(" FROM r")},
             QStringLiteral("iItemPrice,iQuantity,iCost,iItemQuantity,id"), QStringLiteral("item-ledger"), true);
}

// The transaction list's rows written by plain SQL: March's lines (no openings, no transfers)
// each with its split summed per item detail, the columns the list shows, names of the archives, the voucher number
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
    // the report's own condition, the posting dates of March: the ledger's month number would
    // reach the same rows through an index here, but the list is asked for dates, and a line's
    // month is no condition the report may put in their place
    const QString month = QStringLiteral("b.dKeepDate >= '%1-03-01' AND b.dKeepDate <= '%1-03-31' AND b.iMonth <> 0 AND b.cVouType NOT IN ('33', '34')")
                              .arg(kYear);
    const QString joins = QStringLiteral(
        " LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
        " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode LEFT JOIN Customer cus ON cus.cCusCode = b.cCusCode"
        " LEFT JOIN CustomerClass cc ON cc.cCCCode = cus.cCCCode LEFT JOIN Vendor ven ON ven.cVenCode = b.cVenCode"
        " LEFT JOIN VendorClass vc ON vc.cVCCode = ven.cVCCode LEFT JOIN Department dep ON dep.cDepCode = b.cAccDep"
        " LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID"
        " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
        " LEFT JOIN (SELECT cOutNo_Id, MIN(iNo_Id) AS n FROM dz_AccVouch GROUP BY cOutNo_Id) dz ON dz.cOutNo_Id = b.cPZID");
    // a temporary table, as the list writes its own: an ordinary one writes its wide rows through the
    // database's log as well (on SQLite a third of the floor's time went to that commit)
    const QString select = QStringLiteral("CREATE TEMPORARY TABLE bench_floor AS SELECT ") + cols.join(QStringLiteral(", "));
    // a line's split summed per item detail, as the list must: this data holds one split row per
    // detail, where the plain join writes the same rows, but on any other data it would write a
    // line twice for a detail split twice
    const QString splitSums = QStringLiteral("SUM(x.iItemInQuantity) AS iItemInQuantity, SUM(x.iItemInPrice) AS iItemInPrice,"
                                             " SUM(x.iItemOutQuantity) AS iItemOutQuantity, SUM(x.iItemOutPrice) AS iItemOutPrice");
    if (e == bench::Engine::PostgreSQL) {
        // not compiled, as the report's run: compiling the wide statement costs more than it saves.
        // Each line's split summed beside it: of the forms that sum it (this one, the month's
        // splits summed before a join back to the lines, the whole split summed) the fastest here
        floorRun(state, e,
                 {QStringLiteral("SET LOCAL jit = off"),
                  select + QStringLiteral(" FROM Qv_Subsidiary b LEFT JOIN LATERAL (SELECT x.iItemID, ") + splitSums +
                      QStringLiteral(" FROM Qv_Subsidiary_Item x WHERE x.iSubID = b.AutoID GROUP BY x.iItemDetailID, x.iItemID) i ON TRUE") + joins +
                      QStringLiteral(" WHERE ") + month},
                 kTransactionSums, QStringLiteral("item-transactions"), true);
        return;
    }
    // SQLite: one statement over the ledger and its splits is slower than the report's own steps
    // (the month's lines first, their splits read by those lines), so the floor takes them too
    floorRun(state, e,
             {QStringLiteral("CREATE TEMP TABLE bench_lines AS SELECT b.AutoID FROM Qv_Subsidiary b WHERE ") + month,
              QStringLiteral("CREATE TEMP TABLE bench_split AS SELECT x.iSubID, x.iItemID, ") + splitSums +
                  QStringLiteral(" FROM bench_lines l CROSS JOIN Qv_Subsidiary_Item x WHERE x.iSubID = l.AutoID GROUP BY x.iSubID, x.iItemDetailID, x.iItemID"),
              QStringLiteral("CREATE INDEX ix_bench_split ON bench_split (iSubID)"),
              select + QStringLiteral(" FROM bench_lines l JOIN Qv_Subsidiary b ON b.AutoID = l.AutoID LEFT JOIN bench_split i ON i.iSubID = b.AutoID") +
                  joins,
              QStringLiteral("DROP TABLE bench_split"), QStringLiteral("DROP TABLE bench_lines")},
             kTransactionSums, QStringLiteral("item-transactions"), true);
}
void IssueSummary(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-issue-summary", {{"iYear", QString::number(kYear)}, {"cModal", "1"}}, QStringLiteral("iFXMoney,iMoney,iQuantity"));
}

// The figures as bare aggregates into a table, read back and dropped.
void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements, const QString &checkColumn, const QString &checkReport,
              bool warmUp) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    db::Connection &c = *d.database->connection();
    QString order = QStringLiteral("cWhCode, cInvCode");
    if (!checkReport.isEmpty()) order = reports::ReportCatalog::instance().find(checkReport)->orderColumns.join(QStringLiteral(", "));
    // the rows read stay until the next run starts, as the report's host keeps its result until
    // its next run drops it before it reads again (freeing the rows of a wide result costs
    // seconds, and rows still held while the next are read take fresh memory from the system:
    // both sides pay both at the same point)
    reports::ReportResult rs;
    const auto once = [&] {
        rs = {};
        {
            db::Transaction tx(c);
            for (const QString &s : statements) {
                if (qEnvironmentVariableIsSet("BENCH_PRINT_SQL")) fprintf(stderr, "%s;\n", qPrintable(s));
                db::Params values;
                for (qsizetype n = s.count(QLatin1Char('?')); n > 0; --n) values << kYear;
                if (s.startsWith(QLatin1String("CREATE")))
                    c.executeUtility(s, values);
                else
                    c.execute(s, values);
            }
            tx.commit();
        }
        // read back in the order the report's host reads its rows (on SQLite the sort of the wide
        // rows spills to files and runs while the rows are fetched, so the order is part of the cost)
        // and read as the host reads its result table
        rs = reports::readResult(c, QStringLiteral("SELECT * FROM bench_floor ORDER BY ") + order);
        benchmark::DoNotOptimize(rs.rows.size());
        if (!checkColumn.isEmpty()) {
            QStringList columns;
            for (const QString &f : rs.columns) columns << f.toLower();
            floorFigures()[workload(checkReport, e, state)] = figuresOf(columns, rs.rows, checkColumn.toLower());
            state.counters["rows"] = double(rs.rows.size());
        }
        c.execute(QStringLiteral("DROP TABLE bench_floor"));
    };
    if (warmUp) once();
    for (auto _ : state) once();
}

// A catalogue text as the body of an SQL literal.
QString literal(const char *key) { return messages::text(key).replace(QLatin1Char('\''), QStringLiteral("''")); }

// The ledger's own columns the summary groups by (warehouse, inventory, department, batch, free
// items, custom fields), and the descriptive columns it shows, named from those keys.
QStringList ledgerKeys() {
    QStringList c = {"cWhCode", "cInvCode", "cDepCode", "cBatchQv"};
    for (int i = 1; i <= 10; ++i) c << QStringLiteral("cFree%1").arg(i);
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c << QStringLiteral("cDefine%1").arg(i);
    return c;
}
QString descriptiveOf(const QString &k) {
    QStringList c = {"wh.cWhCode", "wh.cWhName", "inv.cInvCode", "inv.cInvName", "inv.cInvStd", "inv.cInvAddCode", "unit.cComunitCode AS cUnitCode",
                     "unit.cComUnitName AS cUnitName", "COALESCE(" + k + ".cBatchQv, '') AS cBatchQv"};
    for (int i = 1; i <= 10; ++i) c << k + QStringLiteral(".cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) c << QStringLiteral("inv.cInvDefine%1").arg(i);
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c << k + QStringLiteral(".cDefine%1").arg(i);
    c << QStringLiteral("dep.cDepCode") << QStringLiteral("dep.cDepName");
    return c.join(QStringLiteral(", "));
}
QString prefixed(const QString &alias, const QStringList &cols) {
    QStringList out;
    for (const QString &c : cols) out << alias + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

// The planner settings of the summaries' data run (no compiling of statements, 64 MB for sorts
// and hashes), taken by their floors too, so that both plan alike.
QStringList summarySettings(bench::Engine e) {
    if (e != bench::Engine::PostgreSQL) return {};
    return {QStringLiteral("SET LOCAL jit = off"), QStringLiteral("SET LOCAL work_mem = '64MB'")};
}

// The two grouped reads of the year (bench_g, bench_led) without joins by look-ups per row, as
// the item summary's fill runs (PostgreSQL).
QStringList hashJoined(bench::Engine e, QStringList statements) {
    if (e != bench::Engine::PostgreSQL) return statements;
    const auto at = [&](const char *start) {
        for (qsizetype i = 0; i < statements.size(); ++i)
            if (statements[i].startsWith(QLatin1String(start))) return i;
        qFatal("bench: no statement %s", start);
    };
    statements.insert(at("CREATE TEMP TABLE bench_led") + 1, QStringLiteral("SET LOCAL enable_nestloop = on"));
    statements.insert(at("CREATE TEMP TABLE bench_g"), QStringLiteral("SET LOCAL enable_nestloop = off"));
    return statements;
}

// The receipt/issue/balance summary by cost item (mode 1) written by one plain statement: the
// splits summed per ledger keys, posting date, state (opening, receipt, issue) and cost item, the
// ledger rows summed per the same keys and state, whose figures join the group's smallest cost
// item (the row of the group's first ledger row), and per keys, date and item the balance row;
// the names joined to the sums (the sums in two work tables, as the report keeps its own, one
// indexed for the join). In this data every code has its archive row, so summing by the
// codes gives the groups of the names.
void ItemSummaryFloor(benchmark::State &state, bench::Engine e) {
    const QStringList keys = ledgerKeys();
    const QString k = prefixed(QStringLiteral("b"), keys);
    const QString st = QStringLiteral("CASE WHEN b.cVouType = '34' THEN 1 WHEN b.bRdFlag = 1 THEN 2 ELSE 3 END");
    const QString which = QStringLiteral(" WHERE b.iYear = ? AND (b.cVouType = '34' OR b.iMonth > 0)");
    // the report asks for rows with a warehouse (its warehouse filter left empty): every generated
    // row has one, but the floor must make the same check to write the report's rows on any data
    const QString withWarehouse = QStringLiteral(" JOIN Warehouse whf ON whf.cWhCode = b.cWhCode");
    // the year's rows in table order on SQLite, as the report reads them
    const QString inOrder = db::readInTableOrder(*prepare(e, int(state.range(0))).database->connection());
    const QString splitSums = QStringLiteral(
        " SUM(CASE WHEN b.cVouType = '34' THEN COALESCE(i.iItemInQuantity, 0) - COALESCE(i.iItemOutQuantity, 0)"
        " ELSE COALESCE(i.iItemInQuantity, 0) + COALESCE(i.iItemOutQuantity, 0) END) AS q,"
        " SUM(CASE WHEN b.cVouType = '34' THEN COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0)"
        " ELSE COALESCE(i.iItemInPrice, 0) + COALESCE(i.iItemOutPrice, 0) END) AS m,"
        " SUM(COALESCE(i.iItemInQuantity, 0) - COALESCE(i.iItemOutQuantity, 0)) AS nq,"
        " SUM(COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0)) AS nm");
    const QString ledgerSums = QStringLiteral(
        " SUM(CASE WHEN b.cVouType = '34' THEN COALESCE(b.iAInQuantity, 0) - COALESCE(b.iAOutQuantity, 0) END) AS qcq,"
        " SUM(CASE WHEN b.cVouType = '34' THEN COALESCE(b.iAInPrice, 0) - COALESCE(b.iAOutPrice, 0) END) AS qcm,"
        " SUM(CASE WHEN b.cVouType = '34' THEN 0 ELSE COALESCE(b.iAInQuantity, 0) END) AS inq,"
        " SUM(CASE WHEN b.cVouType = '34' THEN 0 ELSE COALESCE(b.iAInPrice, 0) END) AS inm,"
        " SUM(CASE WHEN b.cVouType = '34' THEN 0 ELSE COALESCE(b.iAOutQuantity, 0) END) AS outq,"
        " SUM(CASE WHEN b.cVouType = '34' THEN 0 ELSE COALESCE(b.iAOutPrice, 0) END) AS outm");
    const QString itemOrder = QStringLiteral(" ROW_NUMBER() OVER (PARTITION BY it.autoid, it.st ORDER BY fx.cFxCode) AS rk");
    // bench_g: the splits' sums per keys, date, state and item, each with the group's first ledger
    // row, the item's code and name and its place among the group's items; bench_led: the ledger
    // rows' sums per keys, date and state
    QStringList numbering;
    QString splitGroups, ledgerGroups;
    if (e == bench::Engine::SQLite) {
        // as the report on SQLite: the year's rows numbered by their keys and date in one sort of
        // the wide keys, the splits and rows then summed by that number, each group's keys read
        // from its first row
        numbering << QStringLiteral("CREATE TEMP TABLE bench_r AS SELECT b.AutoID, DENSE_RANK() OVER (ORDER BY ") + k +
                         QStringLiteral(", b.dKeepDate) AS g, ") + st +
                         QStringLiteral(" AS st, b.cVouType, b.iAInQuantity, b.iAInPrice, b.iAOutQuantity, b.iAOutPrice FROM Qv_Subsidiary b") +
                         inOrder + withWarehouse + which;
        splitGroups = QStringLiteral("CREATE TEMP TABLE bench_g AS WITH it AS (SELECT MIN(b.AutoID) AS autoid, b.st, i.iItemID,") + splitSums +
                      QStringLiteral(" FROM bench_r b JOIN Qv_Subsidiary_Item i ON i.iSubID = b.AutoID GROUP BY b.g, b.st, i.iItemID)"
                                     " SELECT it.autoid, ") +
                      prefixed(QStringLiteral("kb"), keys) +
                      QStringLiteral(", kb.dKeepDate, it.st, it.iItemID, it.q, it.m, it.nq, it.nm, fx.cFxCode, fx.cFxName,") + itemOrder +
                      QStringLiteral(" FROM it JOIN Qv_Subsidiary kb ON kb.AutoID = it.autoid LEFT JOIN Kj_FxDef fx ON fx.iFxID = it.iItemID");
        ledgerGroups = QStringLiteral("CREATE TEMP TABLE bench_led AS SELECT MIN(b.AutoID) AS autoid, b.st,") + ledgerSums +
                       QStringLiteral(" FROM bench_r b GROUP BY b.g, b.st");
    } else {
        splitGroups = QStringLiteral("CREATE TEMP TABLE bench_g AS WITH it AS (SELECT MIN(b.AutoID) AS autoid, ") + k +
                      QStringLiteral(", b.dKeepDate, ") + st + QStringLiteral(" AS st, i.iItemID,") + splitSums +
                      QStringLiteral(" FROM Qv_Subsidiary b") + inOrder + withWarehouse +
                      QStringLiteral(" JOIN Qv_Subsidiary_Item i ON i.iSubID = b.AutoID") + which + QStringLiteral(" GROUP BY ") + k +
                      QStringLiteral(", b.dKeepDate, ") + st + QStringLiteral(", i.iItemID) SELECT it.*, fx.cFxCode, fx.cFxName,") + itemOrder +
                      QStringLiteral(" FROM it LEFT JOIN Kj_FxDef fx ON fx.iFxID = it.iItemID");
        ledgerGroups = QStringLiteral("CREATE TEMP TABLE bench_led AS SELECT MIN(b.AutoID) AS autoid, ") + st + QStringLiteral(" AS st,") +
                       ledgerSums + QStringLiteral(" FROM Qv_Subsidiary b") + inOrder + withWarehouse + which + QStringLiteral(" GROUP BY ") + k +
                       QStringLiteral(", b.dKeepDate, ") + st;
    }
    const QString names = QStringLiteral(" LEFT JOIN Warehouse wh ON wh.cWhCode = g.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = g.cInvCode"
                                         " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode"
                                         " LEFT JOIN Department dep ON dep.cDepCode = g.cDepCode");
    const QString stateName = QStringLiteral("CASE g.st WHEN 1 THEN '%1' WHEN 2 THEN '%2' WHEN 3 THEN '%3' END")
                                  .arg(literal("Y6.Qv.DORVEL.00182"), literal("Y6.Qv.Y671.00269"), literal("Y6.Qv.Y671.00270"));
    const QString tail = QStringLiteral(", CAST(NULL AS VARCHAR(2)) AS cJudgeQuantity, CAST(NULL AS VARCHAR(2)) AS cJudgeMoney,"
                                        " CAST(NULL AS VARCHAR(2)) AS cJudgeCost, CAST(NULL AS VARCHAR(10)) AS cFSType,"
                                        " CAST(NULL AS VARCHAR(128)) AS cFxCName, CAST(NULL AS VARCHAR(60)) AS cAmoCode, CAST(NULL AS VARCHAR(255)) AS cAmoName");
    floorRun(state, e,
             hashJoined(e, summarySettings(e) + numbering + QStringList{splitGroups, ledgerGroups,
              QStringLiteral("CREATE INDEX ix_bench_led ON bench_led (autoid, st)"),
              QStringLiteral("CREATE TABLE bench_floor AS SELECT g.autoid, ") + descriptiveOf(QStringLiteral("g")) + QStringLiteral(", g.cFxCode AS cFXCode, g.cFxName AS cFXName, ") +
                  stateName + QStringLiteral(" AS cState, g.st AS iState, g.q AS iQuantity, g.m AS iMoney,"
                             " CASE WHEN l.autoid IS NULL THEN 0 ELSE COALESCE(l.qcq, 0) END AS iQcQuantity,"
                             " CASE WHEN l.autoid IS NULL THEN 0 ELSE COALESCE(l.qcm, 0) END AS iQcMoney,"
                             " COALESCE(l.inq, 0) AS iInQuantity, COALESCE(l.inm, 0) AS iInMoney, COALESCE(l.outq, 0) AS iOutQuantity,"
                             " COALESCE(l.outm, 0) AS iOutMoney, COALESCE(l.qcq, 0) + COALESCE(l.inq, 0) - COALESCE(l.outq, 0) AS iQmQuantity,"
                             " COALESCE(l.qcm, 0) + COALESCE(l.inm, 0) - COALESCE(l.outm, 0) AS iQmMoney") + tail +
                  QStringLiteral(" FROM bench_g g LEFT JOIN bench_led l ON g.rk = 1 AND l.autoid = g.autoid AND l.st = g.st") + names +
                  QStringLiteral(" UNION ALL SELECT g.autoid, ") + descriptiveOf(QStringLiteral("g")) +
                  QStringLiteral(", g.cFxCode, g.cFxName, '%1', 4, g.q, g.m, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0").arg(literal("Y6.Qv.Y671.00271")) + tail +
                  QStringLiteral(" FROM (SELECT MIN(autoid) AS autoid, ") + keys.join(QStringLiteral(", ")) +
                  QStringLiteral(", cFxCode, cFxName, SUM(nq) AS q, SUM(nm) AS m FROM bench_g GROUP BY ") + keys.join(QStringLiteral(", ")) +
                  QStringLiteral(", dKeepDate, iItemID, cFxCode, cFxName) g") + names,
              QStringLiteral("DROP TABLE bench_g"), QStringLiteral("DROP TABLE bench_led")} +
                              (numbering.isEmpty() ? QStringList() : QStringList{QStringLiteral("DROP TABLE bench_r")})),
             QStringLiteral("iMoney,iQmMoney,iQcMoney,iOutQuantity"), QStringLiteral("item-summary"));
}

// The issue summary's rows by plain SQL: each issue row of the year once per split of it (its
// cost item and the split's amount) and once as itself (its quantity and amount), with the
// document columns, the names of its archives and of its business and document types; only rows
// with a warehouse, as the report's empty warehouse filter asks. It runs once untimed first: it
// reads a million wide rows before the report does, and would otherwise pay alone for taking the
// memory for them from the system (see the note on memory above).
void IssueSummaryFloor(benchmark::State &state, bench::Engine e) {
    QStringList doc = {"base.AutoID AS autoid", "base.dVouDate",
                       "COALESCE(vt.n, base.cVouType) AS cVouType", "COALESCE(bt.n, base.cBusType) AS cBusType", "base.cVouCode", "base.cWhCode",
                       "wh.cWhName", "inv.cInvCCode", "base.cInvCode", "inv.cInvName", "inv.cInvStd", "inv.cInvAddCode",
                       "base.cPSPCode AS cInvPspCode", "psp.cInvName AS cInvPspName", "base.dKeepDate", "base.cRdCode AS RdCode",
                       "rd.cRdName AS RdName", "cost.cCode AS cCostCenter", "cost.cName AS cCostCenterName", "base.cAccDep AS cDepCode",
                       "dep.cDepName", "base.cProCode", "base.cDepCode AS cWhDep", "whdep.cDepName AS cWhDepName", "cus.cCCCode AS cCusCCode",
                       "cuscls.cCCName AS cCusCName", "base.cCusCode", "cus.cCusName", "base.cVenCode", "ven.cVenName",
                       "base.cItem_class AS cItem_Class", "fitem.cItem_Name AS cItem_ClassName", "base.cItem_class AS cItemCCode",
                       "base.cItemCName", "base.cItemCode", "base.cName AS cItemName", "base.cOppHead", "code.cCode_Name AS cOppHeadName",
                       "base.strContractCode", "base.cproordercode AS cProordercode", "base.iproorderids AS iProorderids", "base.cworkprocode",
                       "work.WcCode AS cworkcentercode", "base.cworkcentername", "base.csaleordercode AS cSaleorderCode", "base.isaleorderids",
                       "base.exocode AS exoCode", "base.iexrowno", "base.cimordercode AS cImordercode", "base.cpurordercode AS cpurorderCode",
                       "base.centrustordercode", "base.cBusCode AS cBuscode", "base.cPersonCode AS cperson", "person.cPersonName", "base.cMaker",
                       "maker.cUser_Name AS cMakerName"};
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) doc << QStringLiteral("base.cDefine%1").arg(i);
    for (int i = 1; i <= 16; ++i) doc << QStringLiteral("inv.cInvDefine%1").arg(i);
    doc << QStringLiteral("COALESCE(base.cBatchQv, '') AS cBatchQv");
    for (int i = 1; i <= 10; ++i) doc << QStringLiteral("base.cFree%1").arg(i);
    const QString joins = QStringLiteral(
        " LEFT JOIN Warehouse wh ON wh.cWhCode = base.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = base.cInvCode"
        " LEFT JOIN Inventory psp ON psp.cInvCode = base.cPSPCode LEFT JOIN Rd_Style rd ON rd.cRdCode = base.cRdCode"
        " LEFT JOIN sfc_workcenter work ON work.Description = base.cworkcentername"
        " LEFT JOIN Kj_CostCenterMap costmap ON costmap.cDepCode = CASE WHEN costmap.bISWCID = 1 THEN work.WcCode ELSE base.cAccDep END"
        " LEFT JOIN Kj_CostCenter cost ON cost.cCode = costmap.cCostCenterCode"
        " LEFT JOIN Customer cus ON cus.cCusCode = base.cCusCode LEFT JOIN CustomerClass cuscls ON cuscls.cCCCode = cus.cCCCode"
        " LEFT JOIN Vendor ven ON ven.cVenCode = base.cVenCode LEFT JOIN Department dep ON dep.cDepCode = base.cAccDep"
        " LEFT JOIN Department whdep ON whdep.cDepCode = base.cDepCode LEFT JOIN Code code ON code.cCode = base.cOppHead AND code.iYear = base.iYear"
        " LEFT JOIN Person person ON person.cPersonCode = base.cPersonCode LEFT JOIN Oq_user maker ON maker.cUser_Id = base.cMaker"
        " LEFT JOIN fitem ON fitem.cItem_Class = base.cItem_class"
        " LEFT JOIN (SELECT e.EnumCode, MIN(e.EnumName) AS n FROM Vx_Enum e WHERE upper(e.EnumType) = 'QV.BUSTYPE' AND e.LocaleId = '2052'"
        " GROUP BY e.EnumCode) bt ON bt.EnumCode = base.cBusType"
        " LEFT JOIN (SELECT v.cVouchType, MIN(e.EnumName) AS n FROM VouchType v JOIN Vx_Enum e ON e.EnumCode = v.cVouchName"
        " AND upper(e.EnumType) = 'QV.VCHTYPE' AND e.LocaleId = '2052' GROUP BY v.cVouchType) vt"
        " ON vt.cVouchType = CASE WHEN base.cVouType = '3201' THEN '32' ELSE base.cVouType END");
    const QString cols = doc.join(QStringLiteral(", "));
    const QString tail = QStringLiteral(", CAST(NULL AS VARCHAR(128)) AS cFxCName, CAST(NULL AS VARCHAR(60)) AS cAmoCode, CAST(NULL AS VARCHAR(255)) AS cAmoName");
    floorRun(state, e,
             summarySettings(e) + QStringList{QStringLiteral("CREATE TABLE bench_floor AS SELECT ") + cols +
                  QStringLiteral(", COALESCE(fx.cFxCode, '') AS cFXCode, COALESCE(fx.cFxName, '') AS cFXName, CAST(NULL AS NUMERIC(19, 6)) AS iQuantity,"
                                 " CAST(NULL AS NUMERIC(19, 6)) AS iMoney, item.iItemOutPrice AS iFXMoney") + tail +
                  QStringLiteral(" FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID") + joins +
                  QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID WHERE base.bRdFlag = 0 AND base.iYear = ? AND wh.cWhCode IS NOT NULL"
                                 " UNION ALL SELECT ") + cols +
                  QStringLiteral(", '', '', base.iAOutQuantity, base.iAOutPrice, NULL") + tail + QStringLiteral(" FROM Qv_Subsidiary base") + joins +
                  QStringLiteral(" WHERE base.bRdFlag = 0 AND base.iYear = ? AND wh.cWhCode IS NOT NULL")},
             QStringLiteral("iFXMoney,iMoney,iQuantity"), QStringLiteral("item-issue-summary"), true);
}

std::vector<int> sizes() {
    const QString env = qEnvironmentVariable("ITEM_REPORT_ROWS");
    std::vector<int> out;
    for (const QString &s : env.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    return out.empty() ? std::vector<int>{1000000, 2000000} : out;
}

void registerAll(bench::Engine e) {
    // the detail ledger is short: three runs after an untimed one; the others take minutes a run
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
    // memory freed stays with the process, so that no run reads into memory first taken from the
    // system while another reads into memory freed (see runWith)
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // the providers register from their library
    (void)&foldview::clsSFC_Item::judgeGroup;
    bench::runOnEngines(&argc, argv, registerAll);
    // the kept run connections hold the databases the benchmark drops
    reports::RunConnectionPool::clear();
    engines().clear();
    return 0;
}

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

void floorRun(benchmark::State &state, bench::Engine e, const QStringList &statements);

// A report with the values given (key, value, upper).
void runWith(benchmark::State &state, bench::Engine e, const char *name, const QList<QStringList> &values) {
    EngineData &d = prepare(e, static_cast<int>(state.range(0)));
    reports::ReportHost h(*reports::ReportCatalog::instance().find(QString::fromLatin1(name)), d.login);
    bool ok = h.prepareFilter();
    for (const QStringList &v : values) ok = ok && h.setValue(v[0], v[1], v.value(2));
    if (!ok) {
        state.SkipWithError(h.lastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!h.run() || h.result().rows.isEmpty()) {
            state.SkipWithError(h.lastError().isEmpty() ? "no rows" : h.lastError().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(h.result().rows.size());
    }
}
void ItemLedger(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-ledger", {{"iYear", QString::number(kYear)}, {"cWhCode", "W1"}, {"cInvCode", "I1"}});
}
void ItemTransactions(benchmark::State &state, bench::Engine e) {
    runWith(state, e, "item-transactions", {{"dKeepDate", QStringLiteral("%1-03-01").arg(kYear), QStringLiteral("%1-03-31").arg(kYear)}});
}

// The ledger's figures bare: the inventory's lines with their splits, and each month's balance
// per cost item.
void ItemLedgerFloor(benchmark::State &state, bench::Engine e) {
    const QString rows = QStringLiteral(" FROM Qv_Subsidiary b LEFT JOIN Qv_Subsidiary_Item i ON i.iSubID = b.AutoID LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID");
    const QString which = QStringLiteral(" WHERE b.iYear = ? AND b.cInvCode = 'I1' AND b.cWhCode = 'W1'");
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT b.AutoID, b.cWhCode, wh.cWhName, b.cInvCode, inv.cInvName, b.iMonth, b.dKeepDate,"
                             " b.cVouCode, fx.cFxCode, fx.cFxName, i.iItemInPrice AS pin, i.iItemOutPrice AS pout, b.iAInPrice AS lin, b.iAOutPrice AS lout") +
                  rows + QStringLiteral(" JOIN Inventory inv ON inv.cInvCode = b.cInvCode LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode") + which,
              QStringLiteral("INSERT INTO bench_floor SELECT 0, 'W1', '', 'I1', '', mm.m, NULL, '', fx.cFxCode, fx.cFxName,"
                             " SUM(COALESCE(i.iItemInPrice, 0) - COALESCE(i.iItemOutPrice, 0)), NULL, SUM(COALESCE(b.iAInPrice, 0) - COALESCE(b.iAOutPrice, 0)), NULL") +
                  rows + QStringLiteral(" JOIN (SELECT DISTINCT iID AS m FROM Oq_Period WHERE iID BETWEEN 1 AND 12) mm ON b.iMonth <= mm.m") + which +
                  QStringLiteral(" GROUP BY mm.m, fx.cFxCode, fx.cFxName")});
}

// The month's lines with their attributes and splits, bare.
void ItemTransactionsFloor(benchmark::State &state, bench::Engine e) {
    floorRun(state, e,
             {QStringLiteral("CREATE TABLE bench_floor AS SELECT b.*, wh.cWhName, inv.cInvName, inv.cInvStd, unit.cComUnitName, cus.cCusName, ven.cVenName,"
                             " dep.cDepName, rd.cRdName, fx.cFxCode, fx.cFxName, cls.cFxCCode, i.iItemInQuantity, i.iItemInPrice, i.iItemOutQuantity,"
                             " i.iItemOutPrice FROM Qv_Subsidiary b LEFT JOIN Qv_Subsidiary_Item i ON i.iSubID = b.AutoID"
                             " LEFT JOIN Warehouse wh ON wh.cWhCode = b.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = b.cInvCode"
                             " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode LEFT JOIN Customer cus ON cus.cCusCode = b.cCusCode"
                             " LEFT JOIN Vendor ven ON ven.cVenCode = b.cVenCode LEFT JOIN Department dep ON dep.cDepCode = b.cAccDep"
                             " LEFT JOIN Rd_Style rd ON rd.cRdCode = b.cRdCode LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID"
                             " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID WHERE b.iYear = ? AND b.iMonth = 3 AND b.cVouType <> '34'")});
}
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
            for (const QString &s : statements) {
                if (s.startsWith(QLatin1String("CREATE")))
                    c.executeUtility(s, {kYear});
                else
                    c.execute(s, {kYear});
            }
            tx.commit();
        }
        const db::Recordset rs = c.query(QStringLiteral("SELECT * FROM bench_floor ORDER BY cWhCode, cInvCode"));
        benchmark::DoNotOptimize(rs.rows().size());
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
    bench::registerEach(e,
                        {{"ItemSummaryFloor", &ItemSummaryFloor}, {"ItemSummary", &ItemSummary}, {"IssueSummaryFloor", &IssueSummaryFloor},
                         {"IssueSummary", &IssueSummary}, {"ItemLedgerFloor", &ItemLedgerFloor}, {"ItemLedger", &ItemLedger},
                         {"ItemTransactionsFloor", &ItemTransactionsFloor}, {"ItemTransactions", &ItemTransactions}},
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

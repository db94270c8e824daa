// The year opening's open run over 100,000 and 200,000 old-year ledger rows, a seventh of them
// of each valuation method (pooled keys with receipts and issues, first-in-first-out and
// last-in-first-out receipts each with its open layer, specific-identification receipts each
// with a linked issue), and a tenth as many goods-shipped and direct-shipment rows (dispatch
// lines partly invoiced, direct purchases partly sold on), against the plain-SQL floor: the
// same opening rows written by one INSERT ... SELECT per kind on the same engine. Between runs
// the new year is put back.
// Row counts: YEAR_OPEN_ROWS="50000,100000" overrides them.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "host/HostLogin.h"
#include "host/Users.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearRuns.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <map>

namespace {

// Times the year opening and an SQL floor that writes the same new-year rows. prepare() builds a
// demo database once per engine, rewrites the old year when the row count changes and clears the
// new year at each call. RunLogin logs in to the new year and sets the module state that OpenAcc()
// works from. YearOpenFloor first lets the product and the floor each run once, compares their
// digests and times the floor only when they agree. Both sides fill the same tables, so unopen()
// has to come between any two runs.
constexpr int kOld = 2024;
constexpr int kNew = 2025;
// The position is the method number k in writeData(): 0 to 3 are pooled, 2 and 3 of them with a
// fixed unit price, 4 and 5 keep layers, and 6 is specific identification. The tests on k there
// depend on this order.
const char *const kMethods[] = {"全月平均法", "移动平均法", "计划价法", "售价法", "先进先出法", "后进先出法", "个别计价法"};
// Fixed at any size, so more rows mean more movements per inventory and not more inventories: 7
// methods with 60 each make 420.
constexpr int kInventoriesPerMethod = 60;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    // Starts at a count no size has, so the first prepare() writes the data.
    int rows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

using bench::kSeq;
using bench::option;

// The old year's ledger of `rows` rows, its layers and links.
void writeData(db::Connection &c, int rows) {
    // Old rows, new rows and links go in as one transaction, so the ledger is replaced as a whole.
    db::Transaction tx(c);
    // The tables are emptied completely, demo rows included, so that the row numbers and totals
    // below depend on the size alone.
    for (const char *t : {"Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Valuationass", "Qv_Individual", "Warehouse", "Inventory", "InvCheckFreeQv870"})
        c.execute(QStringLiteral("DELETE FROM ") + t);
    c.execute(QStringLiteral("DELETE FROM Oq_Period WHERE iYear = ?"), {kNew});
    for (int m = 1; m <= 12; ++m) {
        // Each period ends the day before the next month begins: December runs from 2025-12-01 to
        // 2026-01-01 less one day, 2025-12-31.
        const QDate b(kNew, m, 1);
        c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', ?, ?, ?, ?, 0)"),
                  {kNew, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
    }
    // Costing by warehouse makes the method of each warehouse W0 to W6 decide how its rows are
    // opened.
    option(c, "Qv", "cValueStyle", "按仓库核算");
    option(c, "Qv", "dQvStartDate", "2024-01-01");
    // Whole division: 100,000 rows give 14,285 per method, 99,995 in all.
    const int perMethod = rows / 7;
    for (int k = 0; k < 7; ++k) {
        const QString method = QString::fromUtf8(kMethods[k]);
        const QString wh = QStringLiteral("W%1").arg(k);
        c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES (?, ?, ?)"), {wh, wh, method});
        // The prefix carries the method number, so method 0 has I0_1 to I0_60 and no code appears
        // under two methods.
        c.execute(kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cValueType) SELECT CAST(? AS VARCHAR(20)) || i, CAST(? AS VARCHAR(20)) || i, ? FROM n"),
                  {kInventoriesPerMethod, QStringLiteral("I%1_").arg(k), QStringLiteral("I%1_").arg(k), method});
        // The planned price and selling price methods need a fixed unit cost; the floor reads this
        // 12 back as the opening unit cost.
        if (k == 2 || k == 3)
            c.execute(kSeq + QStringLiteral("INSERT INTO InvCheckFreeQv870 (cInvCode, fInvRCost) SELECT CAST(? AS VARCHAR(20)) || i, 12 FROM n"),
                      {kInventoriesPerMethod, QStringLiteral("I%1_").arg(k)});
        // Gives each method its own range of IDs: with 14,285 per method, method 1 has 14,286 to
        // 28,570. The direct shipments below start above 800,000, so the ranges stay apart as long
        // as the ledger has no more than 800,000 rows.
        const int base = k * perMethod;
        // row i of the method: ID = base + i; odd rows receive 10 for 100
        const QString common = QStringLiteral(
            "INSERT INTO Qv_Subsidiary (ID, bRdFlag, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, dKeepDate, cVouCode, "
            "iAInQuantity, iAInPrice, iInCost, iAOutQuantity, iAOutPrice, cBatchCode, bFlag, bMoneyFlag, bSale) "
            "SELECT ? + i, CASE WHEN i % 2 = 1 OR ? = 1 THEN 1 ELSE 0 END, ?, 1 + i % 12, ? + 1 + i % 12, "
            "CASE WHEN i % 2 = 1 OR ? = 1 THEN '01' ELSE '32' END, ?, CAST(? AS VARCHAR(20)) || (1 + ((i + 1) / 2) % ?), '2024-01-05', 'V' || (? + i), "
            "CASE WHEN i % 2 = 1 OR ? = 1 THEN 10 END, CASE WHEN i % 2 = 1 OR ? = 1 THEN 100 END, CASE WHEN i % 2 = 1 OR ? = 1 THEN 10 END, "
            "CASE WHEN i % 2 = 0 AND ? = 0 THEN 4 END, CASE WHEN i % 2 = 0 AND ? = 0 THEN 40 END, "
            "NULL, 0, 1, 0 FROM n");
        // 0 pooled (receipts and issues), 1 layered (receipts only), 2 specific identification (issues name their receipt)
        const int kind = k < 4 ? 0 : k < 6 ? 1 : 2;
        // The flag is bound wherever the statement asks whether the method has receipts only, and
        // the parameters must follow the placeholders exactly. For a pooled method, row 3 receives
        // 10 for 100 in inventory 1 + (4 / 2) % 60 = 3 and row 4 issues 4 for 40 from inventory 1
        // + (5 / 2) % 60 = 3, so a receipt and the issue after it share an inventory.
        c.execute(kSeq + common, {perMethod, base, kind == 1 ? 1 : 0, kOld, kOld * 100, kind == 1 ? 1 : 0, wh, QStringLiteral("I%1_").arg(k),
                                  kInventoriesPerMethod, base, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0,
                                  kind == 1 ? 1 : 0});
        // One layer per receipt, open because no outgoing side is set. ID, voucher type and keep
        // date are the values the floor joins on to find the ledger row again, from which it also
        // takes the warehouse, as none is written here.
        if (kind == 1)
            c.execute(QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cInvCode, InID, cInVouType, dIKeepDate, iIQuantity, iICost, iIPrice) "
                                     "SELECT AutoID, cVouCode, cInvCode, ID, '01', dKeepDate, 10, 10, 100 FROM Qv_Subsidiary WHERE cWhCode = ?"),
                      {wh});
        // an issue names the receipt just before it (its line id one less)
        if (kind == 2)
            c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cBatchCode = (SELECT CAST(r.AutoID AS VARCHAR(30)) FROM Qv_Subsidiary r "
                                     "WHERE r.ID = Qv_Subsidiary.ID - 1 AND r.cWhCode = ?) WHERE cWhCode = ? AND iAOutQuantity IS NOT NULL"),
                      {wh, wh});
        // The link names the receipt by its AutoID, taken from cBatchCode, but the issue by its
        // ID. Each linked receipt of 10 for 100 loses 4 for 40 and opens with 6 for 60. With
        // 14,285 rows the last one is a receipt without an issue and opens in full.
        if (kind == 2)
            c.execute(QStringLiteral("INSERT INTO Qv_Individual (iYear, cInID, cOutId, cOutVouType, cQuantity, cVouType) "
                                     "SELECT ?, CAST(cBatchCode AS INTEGER), ID, '32', 4, 0 FROM Qv_Subsidiary WHERE cWhCode = ? AND cBatchCode IS NOT NULL"),
                      {kOld, wh});
    }
    // goods shipped: a dispatch line of 10 for 100 and an invoice of 4 for 40 against it, as
    // many rows as a twentieth of the ledger; direct shipments alike: a purchase of 10 for 100
    // outside orders and a sale of 6 for 72 tied to it
    const int pairs = rows / 40;
    // 100,000 ledger rows give 2,500 dispatch lines, all in warehouse W0. InID runs from 1, and
    // the invoices below refer to it.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, InID, cVouType, cSrcVouType, cInvCode, cWhCode, "
                                    "iAInQuantity, iAInPrice, iInCost, bSale) SELECT 1, ?, 1 + i % 12, i, '05', '05', 'I0_' || (1 + i % ?), 'W0', "
                                    "10, 100, 10, 1 FROM n"),
              {pairs, kOld, kInventoriesPerMethod});
    // The invoice points to its dispatch line through iSrcID and the source type 05. Its own InID
    // starts above 900,000, away from those of the dispatch lines.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, InID, cVouType, iSrcID, cSrcVouType, cInvCode, "
                                    "iAOutQuantity, iAOutPrice) SELECT 0, ?, 12, 900000 + i, '26', i, '05', 'I0_' || (1 + i % ?), 4, 40 FROM n"),
              {pairs, kOld, kInventoriesPerMethod});
    // No warehouse is given, so the floor's statements that select by warehouse pass these rows
    // over and a statement of their own opens them.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (ID, bRdFlag, iYear, iMonth, iymonth, cVouType, cBusType, cInvCode, dKeepDate, "
                                    "cVouCode, iAInQuantity, iAInPrice, iInCost, bFlag, bMoneyFlag, bSale) "
                                    "SELECT 800000 + i, 1, ?, 6, ?, '25', '直运采购', 'I0_' || (1 + i % ?), '2024-06-05', 'ZC' || i, 10, 100, 10, 0, 1, 0 FROM n"),
              {pairs, kOld, kOld * 100 + 6, kInventoriesPerMethod});
    // cDLCode holds the purchase's ID as text, and the floor joins on that. A purchase of 10 for
    // 100 less this sale of 6 for 72 opens with 4 for 28.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (ID, bRdFlag, iYear, iMonth, iymonth, cVouType, cBusType, cInvCode, dKeepDate, "
                                    "cVouCode, cDLCode, iAOutQuantity, iAOutPrice, iOutCost, bFlag, bMoneyFlag, bSale) "
                                    "SELECT 850000 + i, 0, ?, 7, ?, '26', '直运销售', 'I0_' || (1 + i % ?), '2024-07-05', 'ZX' || i, "
                                    "CAST(800000 + i AS VARCHAR(30)), 6, 72, 12, 0, 1, 1 FROM n"),
              {pairs, kOld, kOld * 100 + 7, kInventoriesPerMethod});
    tx.commit();
}

// What a run writes for the new year goes, so that every run does the same work: opening rows
// and their items, the summary, the closed period 0, the layers and the work area.
void unopen(db::Connection &c) {
    // The item tables come before the tables they belong to, so no item is left without its parent
    // row in between.
    for (const char *t : {"Qv_Subsidiary_Item", "Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Summary_Item", "Qv_Summary"})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE iYear = ?").arg(QString::fromLatin1(t)), {kNew});
    c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'OpenAccFlag' AND iYear = ?"), {kNew});
    // Reopens the whole new year, period 0 included, which a run closes.
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?"), {kNew});
    // Layers are told apart by keep date: the old year's carry 2024-01-05 and stay, those of the
    // opening carry 2025-01-01 or later and go.
    c.execute(QStringLiteral("DELETE FROM Qv_Valuationass WHERE dIKeepDate >= ?"), {db::dateParam(QDate(kNew, 1, 1))});
    c.execute(QStringLiteral("DELETE FROM Qv_AccountArea"));
}

// Returns the engine's connection with the old year written at the wanted size and the new year
// empty. The account, user and rights are set up once; the ledger is rewritten only on a change of
// size.
db::Connection &prepare(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kOld, false);
        db::Connection &fresh = *d.database->connection();
        if (fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            fresh.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        host::Users::addUser(*d.database->connection(), QStringLiteral("bench"), QStringLiteral("bench"), bench::kDemoPassword, 1000);
        // With all functions granted, the benchmark user is not held back by a missing right.
        host::Users::grantFunctions(*d.database->connection(), QStringLiteral("bench"), {QString::fromLatin1(host::Users::kAllFunctions)});
    }
    db::Connection &c = *d.database->connection();
    if (d.rows != rows) {
        // Commits its own transaction, which the VACUUM on PostgreSQL below needs, as that cannot
        // run inside a transaction block.
        writeData(c, rows);
        // statistics as a database of that size has them, for the floor and the product alike
        c.execute(c.isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
        d.rows = rows;
    }
    // Needed at every call, because a benchmark that stopped on an error left its new-year rows
    // behind.
    unopen(c);
    return c;
}

// The run's login into the new year, for as long as it lives.
struct RunLogin {
    // Declared before the login, so it is destroyed after it.
    std::shared_ptr<db::Connection> conn;
    host::HostLogin login;
    QString error;
    // The login gets its own connection to the same database, separate from the one the run works
    // on.
    explicit RunLogin(bench::Engine e) : conn(std::make_shared<db::Connection>(engines()[e].database->url(), QString())) {
        // On failure the module state stays unset and error holds the reason, so callers must
        // check error before they call OpenAcc().
        if (!login.Login(conn, QStringLiteral("001"), QString::number(kNew), QStringLiteral("bench"), bench::kDemoPassword, QDate(kNew, 1, 5))) {
            error = login.LastError();
            return;
        }
        // The state receives the benchmark's own connection, the same one through which unopen()
        // and digest() later work. The years are set once the state exists.
        yearhinge::initState(&login, engines()[e].database->connection());
        yearhinge::setYears(kNew);
    }
    // The state is shared by the whole process and was given this login. It is replaced here,
    // before the members are destroyed, so nothing of the login stays behind in it.
    ~RunLogin() { yearhinge::state() = yearhinge::ModuleState(); }
};

void YearOpen(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e, static_cast<int>(state.range(0)));
    // Lives to the end of the function, as OpenAcc() takes its login and connection from the state
    // set here.
    RunLogin run(e);
    if (!run.error.isEmpty()) {
        state.SkipWithError(run.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QString err;
        // A failed run ends the benchmark with the product's own message; what it had written is
        // cleared by the next prepare().
        if (!yearhinge::OpenAcc(err)) {
            state.SkipWithError(err.toStdString().c_str());
            break;
        }
        // Putting the new year back is not part of the opening, so the clock stands still for it.
        state.PauseTiming();
        unopen(c);
        state.ResumeTiming();
    }
}

// What a run leaves for the new year, summed per table: the floor must leave the same.
QString digest(db::Connection &c) {
    const QVariantList y{kNew};
    // Each query folds one table into a single text of counts and sums. Rounding hides differences
    // in the last binary digits. COUNT of a column shows how many rows have it filled, which
    // checks the stamps and links without comparing their values.
    const QStringList queries{
        QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(round(SUM(COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0)), 4), 0) || '/' "
                       "|| COALESCE(round(SUM(COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0)), 2), 0) || '/' || COALESCE(round(SUM(iInCost), 4), 0) "
                       "|| '/' || COUNT(cAccounter) || '/' || COUNT(cHandler) || '/' || COUNT(ValueID) || '/' || COUNT(ID) || '/' || COUNT(cVouCode) "
                       "|| '/' || SUM(CASE WHEN cPZID = '0' THEN 1 ELSE 0 END) || '/' || COUNT(DISTINCT dKeepDate) || '/' || SUM(bRdFlag) "
                       "|| '/' || COUNT(DISTINCT cVouType) FROM Qv_Subsidiary WHERE iYear = ?"),
        QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(round(SUM(iAInQuantity), 4), 0) || '/' || COALESCE(round(SUM(iAInPrice), 2), 0) || '/' "
                       "|| COUNT(cAccounter) || '/' || COUNT(dKeepDate) FROM Qv_EnSubsidiary WHERE iYear = ?"),
        QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(iMonth), 0) || '/' || COALESCE(round(SUM(iNum), 4), 0) || '/' "
                       "|| COALESCE(round(SUM(iMoney), 2), 0) || '/' || COALESCE(round(SUM(iUnitPrice), 4), 0) || '/' || COALESCE(SUM(iDirect), 0) "
                       "|| '/' || COALESCE(SUM(iperiod), 0) || '/' || COALESCE(round(SUM(iAbsNum), 4), 0) || '/' || COALESCE(round(SUM(iAbsMoney), 2), 0) "
                       "|| '/' || COUNT(iINum) || '/' || COUNT(fMinInCost) FROM Qv_Summary WHERE iYear = ?"),
        QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(round(SUM(iIQuantity), 4), 0) || '/' || COALESCE(round(SUM(iIPrice), 2), 0) || '/' "
                       "|| SUM(CASE WHEN bakid = AutoID THEN 1 ELSE 0 END) || '/' || COUNT(cWhCode) FROM Qv_Valuationass WHERE dIKeepDate >= ?"),
        QStringLiteral("SELECT COALESCE(SUM(bFlag_Qv), 0) || '/' || (SELECT COUNT(*) FROM AccInformation_Year WHERE cName = 'OpenAccFlag' AND iYear = ?) "
                       "FROM Dz_mend WHERE iYear = ?"),
    };
    QStringList out;
    for (const QString &q : queries) {
        // The parameters are chosen by looking at the query text: the layers are limited by date,
        // the others by year. A query added here must fit this test and the count of placeholders
        // below.
        QVariantList params = q.contains(QLatin1String("dIKeepDate")) ? QVariantList{db::dateParam(QDate(kNew, 1, 1))} : y;
        // The last query asks for the year twice, once in its subquery and once for the period
        // flags.
        if (q.count(QLatin1Char('?')) == 2) params << kNew;
        out << c.scalar(q, params).toString();
    }
    return out.join(QStringLiteral(" | "));
}

// The product's own rows by plain SQL, one statement per kind, as a writer knowing this data
// would write them: pooled keys grouped, open layers copied, receipts less their links, open
// dispatch lines and direct purchases; stamped and numbered; the layers of the new layer-valued
// rows; the summary of months 0 and 1; period 0 closed and the flag.
void writeFloor(db::Connection &c) {
    // The opening rows are kept on the first day of the new year and dated the last day of the old
    // one.
    const QVariant begin = db::dateParam(QDate(kNew, 1, 1)), before = db::dateParam(QDate(kOld, 12, 31));
    const QString user = QStringLiteral("bench");
    // Shared by the layer and the specific identification statements, whose SELECT lists must keep
    // this column order.
    const QString cols = QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, "
                                        "iAInPrice, dVouDate, dKeepDate, cMaker, cAccounter, cHandler, cPZID, ID, cVouCode, cSrcVouType) ");
    // Stands for dVouDate, dKeepDate, cMaker, cAccounter, cHandler and cPZID; the five values in
    // stamps follow the same order.
    const QString stamp = QStringLiteral("?, ?, ?, ?, ?, '0'");
    const QVariantList stamps{before, begin, user, user, user};
    // The ten free items belong to the pooled key, so the same list is used in the columns, the
    // SELECT and the GROUP BY. A pooled key nets its movements: one receipt of 10 for 100 and one
    // issue of 4 for 40 leave 6 for 60, a unit cost of 10, or the fixed 12 for the planned and
    // selling price warehouses.
    QStringList free;
    for (int i = 1; i <= 10; ++i) free << QStringLiteral("cFree%1").arg(i);
    const QString freeItems = free.join(QStringLiteral(", "));
    // The order of the statements matters. The pooled rows are written without an ID and numbered
    // by the UPDATE that looks for a NULL ID; it uses negative numbers, which cannot meet the
    // positive IDs of the old year. The layers are built from the finished opening rows, and the
    // summary comes last because it adds up all rows of month 0, direct purchases included.
    db::Transaction tx(c);
    const db::PlannerBlock planner(c, yearhinge::runPlannerSettings());  // as the run's
    // pooled: grouped by the key the product's rows are distinct by (head account, free items, batch)
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, "
                             "iAInPrice, dVouDate, dKeepDate, cMaker, cAccounter, cHandler, cPZID, cInvHead, %1, cBatchQv) "
                             "SELECT 1, ?, 0, ?, '34', g.cWhCode, g.cInvCode, g.q, CASE WHEN w.cWhValueStyle IN ('计划价法', '售价法') "
                             "THEN (SELECT MAX(f.fInvRCost) FROM InvCheckFreeQv870 f WHERE f.cInvCode = g.cInvCode) WHEN g.q <> 0 THEN round(g.m * 1.0 / g.q, 6) "
                             "ELSE 0 END, g.m, %2, g.cInvHead, %1, g.cBatchQv "
                             "FROM (SELECT s.cWhCode, s.cInvCode, s.cInvHead, %1, s.cBatchQv, round(SUM(COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0)), 2) AS q, "
                             "SUM(round(COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0), 2)) AS m FROM Qv_Subsidiary s%3 WHERE s.iYear = ? "
                             "AND s.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle NOT IN ('先进先出法', '后进先出法', '个别计价法')) "
                             "GROUP BY s.cWhCode, s.cInvCode, s.cInvHead, %1, s.cBatchQv) g JOIN Warehouse w ON w.cWhCode = g.cWhCode "
                             "WHERE g.q <> 0 OR g.m <> 0")
                  .arg(freeItems, stamp, db::readInTableOrder(c)),  // as the run reads the old year
              QVariantList{kNew, kNew * 100} + stamps + QVariantList{kOld});
    // open receipt layers
    c.execute(cols + QStringLiteral("SELECT 1, ?, 0, ?, '34', s.cWhCode, s.cInvCode, v.iIQuantity, round(v.iIPrice * 1.0 / v.iIQuantity, 6), v.iIPrice, %1, "
                                    "v.InID, v.cIVouCode, v.cInVouType FROM Qv_Valuationass v JOIN Qv_Subsidiary s ON s.ID = v.InID AND s.cVouType = v.cInVouType "
                                    "AND s.dKeepDate = v.dIKeepDate WHERE v.dOKeepDate IS NULL AND v.dIKeepDate < ?")
                            .arg(stamp),
              QVariantList{kNew, kNew * 100} + stamps + QVariantList{begin});
    // specific identification: receipts less what their links took
    c.execute(cols + QStringLiteral("SELECT 1, ?, 0, ?, '34', s.cWhCode, s.cInvCode, s.iAInQuantity - COALESCE(l.q, 0), "
                                    "round((s.iAInPrice - COALESCE(l.m, 0)) * 1.0 / (s.iAInQuantity - COALESCE(l.q, 0)), 6), s.iAInPrice - COALESCE(l.m, 0), %1, "
                                    "s.ID, s.cVouCode, s.cVouType FROM Qv_Subsidiary s "
                                    "LEFT JOIN (SELECT l.cInID, SUM(l.cQuantity) AS q, SUM(o.iAOutPrice) AS m FROM Qv_Individual l "
                                    "JOIN Qv_Subsidiary o ON o.ID = l.cOutId AND o.cVouType = l.cOutVouType GROUP BY l.cInID) l ON l.cInID = s.AutoID "
                                    "WHERE s.iYear = ? AND s.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle = '个别计价法') "
                                    "AND s.cBatchCode IS NULL AND s.iAInQuantity <> 0")
                            .arg(stamp),
              QVariantList{kNew, kNew * 100} + stamps + QVariantList{kOld});
    // numbers of their own for the grouped rows
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID, cVouCode = CAST(-AutoID AS VARCHAR(30)) WHERE iYear = ? AND iMonth = 0 AND ID IS NULL"),
              {kNew});
    // direct purchases outside orders, less what the sales tied to them took
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, iYear, iMonth, iymonth, cVouType, cBusType, cWhCode, cInvCode, iAInQuantity, iInCost, "
                             "iAInPrice, dVouDate, dKeepDate, cMaker, cAccounter, cHandler, cPZID, ID, cVouCode, bSale, bFlag, bMoneyFlag) "
                             "SELECT 1, ?, 0, ?, s.cVouType, s.cBusType, s.cWhCode, s.cInvCode, s.iAInQuantity - COALESCE(SUM(q.iAOutQuantity), 0), s.iInCost, "
                             "s.iAInPrice - COALESCE(SUM(q.iAOutPrice), 0), s.dVouDate, ?, s.cMaker, ?, ?, '0', s.ID, s.cVouCode, s.bSale, s.bFlag, s.bMoneyFlag "
                             "FROM Qv_Subsidiary s LEFT JOIN Qv_Subsidiary q ON q.cDLCode = CAST(s.ID AS VARCHAR(30)) AND q.iYear = s.iYear "
                             "WHERE s.iYear = ? AND s.cBusType = '直运采购' GROUP BY s.AutoID, s.cVouType, s.cBusType, s.cWhCode, s.cInvCode, s.iAInQuantity, "
                             "s.iInCost, s.iAInPrice, s.dVouDate, s.cMaker, s.cPZID, s.ID, s.cVouCode, s.bSale, s.bFlag, s.bMoneyFlag"),
              {kNew, kNew * 100, begin, user, user, kOld});
    // open dispatch lines
    c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, iymonth, InID, iSrcID, cVouType, cSrcVouType, cInvCode, cWhCode, "
                             "iAInQuantity, iAInPrice, iInCost, dKeepDate, cAccounter, cHandler, cMaker, bSale, bMoneyFlag) "
                             "SELECT 1, ?, 0, ?, s.InID, s.InID, s.cVouType, s.cVouType, s.cInvCode, s.cWhCode, b.q, b.m, b.m * 1.0 / b.q, ?, ?, ?, ?, s.bSale, s.bSale "
                             "FROM Qv_EnSubsidiary s JOIN (SELECT iSrcID, cSrcVouType, SUM(CASE WHEN bRdFlag = 1 THEN iAInQuantity ELSE -iAOutQuantity END) AS q, "
                             "SUM(CASE WHEN bRdFlag = 1 THEN iAInPrice ELSE -iAOutPrice END) AS m FROM Qv_EnSubsidiary WHERE iYear = ? "
                             "GROUP BY iSrcID, cSrcVouType) b ON b.iSrcID = s.InID AND b.cSrcVouType = s.cVouType "
                             "WHERE s.iYear = ? AND s.bRdFlag = 1 AND b.q <> 0"),
              {kNew, kNew * 100, begin, user, user, user, kOld, kOld});
    // the layers of the new layer-valued rows, linked both ways
    const qint64 mark = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Valuationass")).toLongLong();
    // Rows of first-in-first-out and last-in-first-out warehouses get a layer each, numbered in
    // ledger order. bakid holds the ledger row's AutoID for now, so that the next statement can
    // find its way back. The mark taken just before separates these layers from the older ones.
    c.execute(QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cWhCode, cInvCode, dIDate, InID, bJustInFlag, bJustOutFlag, dIKeepDate, "
                             "iIQuantity, iICost, iIPrice, bFlag, bMoneyFlag, cInVouType, iPreYear) "
                             "SELECT s.AutoID, s.cVouCode, s.cWhCode, s.cInvCode, s.dVouDate, s.ID, 0, 0, s.dKeepDate, s.iAInQuantity, s.iInCost, s.iAInPrice, "
                             "s.bFlag, s.bMoneyFlag, s.cVouType, 1 FROM Qv_Subsidiary s WHERE s.iYear = ? AND s.iMonth = 0 AND s.cVouType = '34' "
                             "AND s.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN ('先进先出法', '后进先出法')) ORDER BY s.AutoID"),
              {kNew});
    // The limit to layers above the mark is needed because the old year's layers also hold ledger
    // numbers in bakid; without it, old ledger rows would be linked as well.
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ValueID = v.AutoID FROM Qv_Valuationass v WHERE v.AutoID > ? AND v.bakid = Qv_Subsidiary.AutoID"),
              {mark});
    // Must follow the link above, which still reads the ledger number from bakid. From here each
    // new layer names itself, and the digest counts the layers that do.
    c.execute(QStringLiteral("UPDATE Qv_Valuationass SET bakid = AutoID WHERE AutoID > ?"), {mark});
    // the summary: month 0 per key, month 1 the same balances (no month-1 movements here)
    const QString sumCols = QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, "
                                           "iUnitPrice, iDifRate, iIDif, iODif, iDif, fMinInCost, fMaxInCost, iDirect, iperiod, iAbsNum, iAbsMoney, "
                                           "iAbsINum, iAbsONum, iAbsIMoney, iAbsOMoney) ");
    // One row per warehouse, inventory and direct flag; the 3 in GROUP BY means the third selected
    // column, the flag. Business types starting with 直运 (direct shipment) are counted apart.
    // Direct purchases left with 4 for 28 each give a unit price of 28 / 4 = 7, and a zero
    // quantity gives 0 instead of a division. The first year is the value written, the second the
    // filter.
    c.execute(sumCols + QStringLiteral("SELECT cWhCode, cInvCode, ?, 0, NULL, NULL, q, NULL, NULL, m, CASE WHEN q = 0 THEN 0 ELSE round(m * 1.0 / q, 6) END, "
                                       "0, NULL, NULL, 0, 0, 0, d, 1, abs(q), abs(m), 0, 0, 0, 0 FROM (SELECT cWhCode, cInvCode, "
                                       "CASE WHEN substr(COALESCE(cBusType, ''), 1, 2) = '直运' THEN 1 ELSE 0 END AS d, "
                                       "round(SUM(COALESCE(iAInQuantity, 0)), 6) AS q, round(SUM(COALESCE(iAInPrice, 0)), 2) AS m "
                                       "FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 GROUP BY cWhCode, cInvCode, 3) g"),
              {kNew, kNew});
    // Reads the month 0 rows just written, so it has to come after them. It inserts into the table
    // it reads, but its own rows have month 1 and fall outside the filter.
    c.execute(sumCols + QStringLiteral("SELECT cWhCode, cInvCode, iYear, 1, 0, 0, iNum, 0, 0, iMoney, NULL, NULL, 0, 0, iDif, NULL, NULL, iDirect, 0, "
                                       "iAbsNum, iAbsMoney, 0, 0, 0, 0 FROM Qv_Summary WHERE iYear = ? AND iMonth = 0"),
              {kNew});
    // Closes the periods below 1, so that month 1 stays open.
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iYear = ? AND iPeriod < 1"), {kNew});
    // Marks the year as opened. unopen() deletes this row, and the digest counts it.
    c.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, cCaption, cValue, cDefault, iYear, bVisible, bEnable) "
                             "VALUES ('Qv', 'OpenAccFlag', 'flag', '1', '0', ?, 1, 1)"),
              {kNew});
    // Inside the timed part, so the floor pays for one commit of all its rows.
    tx.commit();
}

// YEAR_OPEN_DUMP=file: the run's rows of the new year, every column but the keys the engine
// numbers, in a stable order, so that two builds of the run can be compared row for row.
void dumpNewYear(db::Connection &c, const QString &path) {
    QFile f(path);
    // The dump is an extra: when the file cannot be opened, the check goes on without it. Each
    // dump overwrites the file, so with several sizes or engines the last one checked remains.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    const QVariantList y{kNew};
    // Ordered by AutoID, the order in which the rows were numbered, so that two dumps line up row
    // by row.
    for (const auto &[sql, params] : std::vector<std::pair<QString, QVariantList>>{
             {QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE iYear = ? ORDER BY AutoID"), y},
             {QStringLiteral("SELECT * FROM Qv_EnSubsidiary WHERE iYear = ? ORDER BY AutoID"), y},
             {QStringLiteral("SELECT * FROM Qv_Summary WHERE iYear = ? ORDER BY AutoID"), y},
             {QStringLiteral("SELECT * FROM Qv_Valuationass WHERE dIKeepDate >= ? ORDER BY AutoID"), {db::dateParam(QDate(kNew, 1, 1))}}}) {
        const db::Recordset rs = c.query(sql, params);
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList row;
            // Values are written as text, with NULL as an empty field, and separated by a bar.
            for (int col = 0; col < rs.fieldCount(); ++col) row << rs.at(r, col).toString();
            out << row.join(QLatin1Char('|')) << '\n';
        }
    }
}

// Before timing, at each size: the floor must write what the run writes.
QString floorDiffers(db::Connection &c) {
    // Expects a live RunLogin, because OpenAcc() works from its state, and an empty new year.
    // Returns an empty text when both sides agree, otherwise the product's error or the two
    // digests.
    QString err;
    if (!yearhinge::OpenAcc(err)) return err;
    // Digest and dump have to be taken before unopen() removes the product's rows.
    const QString product = digest(c);
    if (const QString path = qEnvironmentVariable("YEAR_OPEN_DUMP"); !path.isEmpty()) dumpNewYear(c, path);
    // Gives the floor the same empty new year that the product started from.
    unopen(c);
    writeFloor(c);
    const QString floor = digest(c);
    // Leaves the new year empty again, so the first timed pass does the same work as the later
    // ones.
    unopen(c);
    // The message shows both digests, so the differing table and figure can be found by their
    // position.
    return product == floor ? QString() : QStringLiteral("floor %1 / product %2").arg(floor, product);
}

void YearOpenFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e, static_cast<int>(state.range(0)));
    {
        // The login is needed for the product's run only. The inner block ends it before the
        // timing, and the floor then runs on plain SQL through c.
        RunLogin run(e);
        const QString differs = run.error.isEmpty() ? floorDiffers(c) : run.error;
        if (!differs.isEmpty()) {
            // A floor that writes something else than the product would be no measure for it, so
            // it is not timed at all.
            state.SkipWithError(differs.toStdString().c_str());
            return;
        }
    }
    for (auto _ : state) {
        writeFloor(c);
        state.PauseTiming();
        // Each pass must find the new year empty; otherwise the second would add its opening rows
        // to those of the first.
        unopen(c);
        state.ResumeTiming();
    }
}

// "50000, 100000" gives the two sizes with the blanks trimmed. An unset or empty variable leaves
// the list empty and the standard sizes apply. Text that is not a number is read as 0.
std::vector<int> sizes() {
    const QString env = qEnvironmentVariable("YEAR_OPEN_ROWS");
    std::vector<int> out;
    for (const QString &s : env.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    return out.empty() ? std::vector<int>{100000, 200000} : out;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"YearOpenFloor", &YearOpenFloor}, {"YearOpen", &YearOpen}}, sizes(), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // Ends the connections while the application object still exists, not at the destruction of
    // statics after main.
    engines().clear();
    return 0;
}

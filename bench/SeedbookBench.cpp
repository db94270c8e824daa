// The itemized opening: the first load of a year's opening (work area, list, first page of the
// three documents, list totals) at 10,000 and 20,000 opening rows with five item details each,
// against plain SQL making the same work tables and rows; and the fetch of the stock at the
// itemized start month over 100,000 and 200,000 ledger rows, against plain SQL writing the same
// copy rows (the normalising update, a delete and grouped INSERT ... SELECTs); and the automatic
// split of all rows and the posting of 10,000 and 20,000 opening rows with five details each,
// against plain SQL writing the same work lines, stored lines and summary lines.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "SeedbookLoadFloor.h"

#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "itemopening/SeedbookTables.h"
#include "itemopening/SeedbookVO.h"
#include "worktables/WorkTableLayouts.h"
#include "worktables/clsCreateTmpTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

using bench::serverCpuMs;

constexpr int kYear = 2024;

struct SbEngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int openings = -1, ledger = -1;
};

std::map<bench::Engine, SbEngineData> &sbEngines() {
    static std::map<bench::Engine, SbEngineData> e;
    return e;
}

db::Connection &sbConnection(bench::Engine e) {
    SbEngineData &d = sbEngines()[e];
    if (!d.database) {
        d.database = std::make_unique<bench::BenchDatabase>(e);
        db::Connection &c = *d.database->connection();
        c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', '001')"));
        bench::option(c, QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt"), QStringLiteral("2"));
        bench::option(c, QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), QStringLiteral("4"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("cValueStyle"), QStringLiteral("按仓库核算"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("cEstimate"), QStringLiteral("月初回冲"));
        for (int m = 1; m <= 12; ++m) {
            const QDate b(kYear, m, 1);
            c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', ?, ?, ?, ?, 0)"),
                      {kYear, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
        }
        // INV0 to INV399, the codes the openings and the maps use, each with five mapped details
        bench::seedbookBenchArchives(c);
    }
    return *d.database->connection();
}

// n opening rows of the year, each split into five item details.
db::Connection &sbOpenings(bench::Engine e, int n) {
    db::Connection &c = sbConnection(e);
    SbEngineData &d = sbEngines()[e];
    if (d.openings == n) return c;
    c.execute(QStringLiteral("DELETE FROM Qv_Summary"));
    bench::seedbookBenchOpenings(c, kYear, n);
    d.openings = n;
    d.ledger = -1;
    return c;
}

// n ledger rows in months 1 to 3 over 400 inventories in 20 warehouses, a third of them issues.
db::Connection &sbLedger(bench::Engine e, int n) {
    db::Connection &c = sbConnection(e);
    SbEngineData &d = sbEngines()[e];
    if (d.ledger == n) return c;
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC"));
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, bRdFlag, cWhCode, cInvCode, cInvHead, cFree1, "
                                           "iAInQuantity, iAInPrice, iAOutQuantity, iAOutPrice) SELECT CAST(? AS INTEGER), 1 + i % 3, "
                                           "CASE WHEN i % 3 = 0 THEN '32' ELSE '01' END, CASE WHEN i % 3 = 0 THEN 0 ELSE 1 END, "
                                           "'W' || CAST(i % 20 AS VARCHAR(10)), 'INV' || CAST(i % 400 AS VARCHAR(10)), '1403', "
                                           "'F' || CAST(i % 7 AS VARCHAR(10)), CASE WHEN i % 3 = 0 THEN NULL ELSE 2 END, "
                                           "CASE WHEN i % 3 = 0 THEN NULL ELSE 20 END, CASE WHEN i % 3 = 0 THEN 1 END, CASE WHEN i % 3 = 0 THEN 10 END FROM n"),
              {n, kYear});
    c.execute(QStringLiteral("ANALYZE"));
    d.ledger = n;
    d.openings = -1;
    return c;
}

std::unique_ptr<seedbook::SeedbookVO> sbView(db::Connection &c, bool fromQC) {
    auto vo = std::make_unique<seedbook::SeedbookVO>();
    vo->setConn(db::ConnectionPtr(&c, [](db::Connection *) {}));
    vo->setIYear(kYear);
    vo->setPageSize1(30);
    vo->service().setIFromQC(fromQC);
    return vo;
}

// The first load in plain SQL: the work tables the product must make (the work area's ten, the
// year's summary, item and layer copies, the list and the page with its marks) made afresh with
// their columns and the one index and statistics the page reads need, the same work rows and
// split lines written by one INSERT ... SELECT each, the list numbered, the first page's three
// documents and the list totals read as recordsets.
void LoadFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    for (auto _ : state) bench::seedbookLoadFloorPass(c, kYear, 30);
}

void Load(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    auto vo = sbView(c, false);
    for (auto _ : state) {
        if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
        db::Recordset sums;
        vo->GetrstSum(QStringLiteral("sum(iquantity), sum(iprice), sum(a.cfxPrice), sum(a.cDifPrice)"), sums);
    }
    state.counters["rows"] = vo->Dom1Count1();
}

// The fetch in plain SQL writing the same copy rows: the year's empty free items and batches
// read as NULL, the stock groups at the start of month 4 by the product's key (warehouse,
// inventory, account, free items, batch; valuation methods of their own layers left out) put in
// place of the year's type "34" rows, and the receipts still estimated at month 3 as type "33"
// rows.
void FetchFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbLedger(e, int(state.range(0)));
    QStringList frees, blanks, anyBlank;
    for (int i = 1; i <= 10; ++i) frees << QStringLiteral("cFree%1").arg(i);
    for (const QString &col : frees + QStringList {QStringLiteral("cBatchQv")}) {
        blanks << QStringLiteral("%1 = CASE WHEN COALESCE(%1, '') = '' THEN NULL ELSE %1 END").arg(col);
        anyBlank << col + QStringLiteral(" = ''");
    }
    const QString key = QStringLiteral("s.cWhCode, s.cInvCode, s.cInvHead, s.") + frees.join(QStringLiteral(", s.")) + QStringLiteral(", s.cBatchQv");
    for (auto _ : state) {
        c.BeginTrans();
        c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET %1 WHERE iYear = ? AND (%2)")
                      .arg(blanks.join(QStringLiteral(", ")), anyBlank.join(QStringLiteral(" OR "))),
                  {kYear});
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE iYear = ? AND cVouType IN ('33', '34')"), {kYear});
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC (bRdFlag, iYear, iMonth, cVouType, cWhCode, cInvCode, cInvHead, %1, cBatchQv, "
                                 "iAInQuantity, iInCost, iAInPrice) SELECT 1, ?, 0, '34', %2, "
                                 "round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), 2), 0, "
                                 "SUM(round(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0), 2)) FROM Qv_Subsidiary s "
                                 "INNER JOIN Warehouse wh ON wh.cWhCode = s.cWhCode INNER JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                                 "WHERE s.iYear = ? AND s.iMonth BETWEEN 0 AND 3 AND (s.iMonth > 0 OR s.cVouType = '34') "
                                 "AND wh.cWhValueStyle NOT IN ('个别计价法', '先进先出法', '后进先出法') GROUP BY %2")
                      .arg(frees.join(QStringLiteral(", ")), key),
                  {kYear, kYear});
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC (bRdFlag, iYear, iMonth, cVouType, ID, cInvCode, iAInQuantity, iInCost, iAInPrice) "
                                 "SELECT 1, ?, 0, '33', s.ID, s.cInvCode, s.iAInQuantity, s.iInCost, s.iAInPrice FROM Qv_Subsidiary s "
                                 "WHERE s.iYear = ? AND s.iMonth = 3 AND s.bFlag = 1 AND s.cVouType IN ('01', '70', '30')"),
                  {kYear, kYear});
        c.CommitTrans();
    }
}

void Fetch(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbLedger(e, int(state.range(0)));
    host::HostLogin login;
    auto vo = sbView(c, true);
    vo->setOLogIn(&login);
    vo->service().setCMonth(4);
    if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    for (auto _ : state)
        if (!vo->GetDataFromQv()) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT count(*) FROM Qv_Subsidiary_QC")).toDouble();
}

// The stored lines in one number (keys, row ids and values), so the floor and the product can
// be seen to write the same lines, not only as many.
double splitDigest(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT SUM(iSubID * 7 + iItemDetailID * 13 + iItemID * 17 + iMonth * 19 + COALESCE(iItemInQuantity, 0) "
                                   "+ COALESCE(iItemInPrice, 0) * 3 + COALESCE(iItemInCost, 0) * 5) FROM Qv_Subsidiary_Item"))
        .toDouble();
}

// The split of all rows in plain SQL: the old lines of the work rows and their stored lines
// cleared, each row's five mapped lines written once with their amounts (shares of the row by
// the details' weights at cents, the rest on the largest), quantities and unit costs, and
// stored.
void SplitFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    auto vo = sbView(c, false);
    if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    const QString area = seedbook::areaTable(QStringLiteral("Qv_AccountArea")), item = seedbook::areaTable(QStringLiteral("Qv_AccountArea_Item"));
    double server = 0;
    for (auto _ : state) {
        const double before = serverCpuMs(c);
        c.BeginTrans();
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID IN (SELECT AutoID FROM %1)").arg(area));
        db::emptyTemporaryTable(c, item);
        c.execute(QStringLiteral("INSERT INTO %1 (AreaID, iItemDetailID, iItemID, fRCost, fRQuantity, iQuantity, iPrice, iUnitPrice) "
                                 "SELECT r.AreaID, r.d, r.f, r.w, r.q, r.qty, r.price + r.rest, round((r.price + r.rest) * 1.0 / r.iquantity, 4) "
                                 "FROM (SELECT p.*, CASE WHEN row_number() OVER (PARTITION BY p.AreaID ORDER BY p.price DESC, p.d) = 1 "
                                 "THEN p.iprice - SUM(p.price) OVER (PARTITION BY p.AreaID) ELSE 0 END AS rest "
                                 "FROM (SELECT a.AreaID, a.iprice, a.iquantity, m.iFxDID AS d, m.iFxID AS f, m.fRCost AS w, m.fRQuantity AS q, "
                                 "round(m.fRQuantity * a.iquantity, 2) AS qty, round(a.iprice * (m.fRCost * 1.0 / t.w), 2) AS price "
                                 "FROM %2 a INNER JOIN Kj_FxMapExpDID m ON m.cInvCode = a.cInvCode "
                                 "INNER JOIN (SELECT cInvCode, SUM(fRCost) AS w FROM Kj_FxMapExpDID GROUP BY cInvCode) t ON t.cInvCode = a.cInvCode) p) r")
                      .arg(item, area));
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, bRdFlag, iMonth, iYear, iItemInQuantity, iItemInPrice, "
                                 "iItemInCost) SELECT i.iItemDetailID, i.iItemID, a.AutoID, 1, 0, ?, i.iQuantity, i.iPrice, i.iUnitPrice FROM %1 i "
                                 "INNER JOIN %2 a ON a.AreaID = i.AreaID")
                      .arg(item, area),
                  {kYear});
        c.CommitTrans();
        server += serverCpuMs(c) - before;
    }
    state.counters["digest"] = splitDigest(c);
    if (c.isPostgres()) state.counters["server_ms"] = server / double(state.iterations());
}

void Split(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    auto vo = sbView(c, false);
    if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    double server = 0;
    for (auto _ : state) {
        const double before = serverCpuMs(c);
        if (!vo->LoadSpiltData(1).toBool()) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
        server += serverCpuMs(c) - before;
    }
    state.counters["digest"] = splitDigest(c);
    if (c.isPostgres()) {
        state.counters["server_ms"] = server / double(state.iterations());
        // the lines' table after the splits: it must not grow with each one
        state.counters["line_pages"] = c.scalar(QStringLiteral("SELECT pg_relation_size(?) / 8192"),
                                                {QStringLiteral("pg_temp.") + seedbook::areaTable(QStringLiteral("Qv_AccountArea_Item")).toLower()})
                                           .toDouble();
        // all of the session's temporary tables and indexes, against its temporary buffers
        state.counters["temp_mb"] = c.scalar(QStringLiteral("SELECT SUM(pg_relation_size(oid)) / 1048576.0 FROM pg_class "
                                                            "WHERE relnamespace = pg_my_temp_schema()"))
                                        .toDouble();
    }
}

// The summary rows of the opening month and of April, one per inventory and warehouse.
void sbSummary(db::Connection &c) {
    if (c.scalar(QStringLiteral("SELECT count(*) FROM Qv_Summary")).toInt() > 0) return;
    for (int month : {0, 4})
        c.execute(QStringLiteral("INSERT INTO Qv_Summary (cInvCode, cWhCode, iYear, iMonth, iDirect, iNum) SELECT cInvCode, cWhCode, ?, ?, 0, SUM(iAInQuantity) "
                                 "FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 GROUP BY cInvCode, cWhCode"),
                  {kYear, month, kYear});
    c.execute(QStringLiteral("ANALYZE"));
}

// The posted lines in one number (ids, keys, months and values), so the floor and the product
// can be seen to write the same lines, not only as many.
double postedDigest(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT SUM(iSumID * 7 + iItemDetailID * 13 + iItemID * 17 + iMonth * 19 + COALESCE(iNum, 0) + COALESCE(iMoney, 0) * 3 "
                                   "+ COALESCE(iUnitPrice, 0) * 5 + COALESCE(iUnitQuantity, 0) * 11) FROM Qv_Summary_Item"))
        .toDouble();
}

// The posting in plain SQL: the work lines summed per summary key into the opening month's
// lines with their unit values, those carried into April, and the year's flag.
void PostFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    sbSummary(c);
    auto vo = sbView(c, false);
    if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    const QString area = seedbook::areaTable(QStringLiteral("Qv_AccountArea")), item = seedbook::areaTable(QStringLiteral("Qv_AccountArea_Item"));
    double lines = 0, digest = 0, server = 0;
    for (auto _ : state) {
        const double before = serverCpuMs(c);
        c.BeginTrans();
        c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iNum, iMoney, iUnitPrice, iUnitQuantity, iMonth, iYear) "
                                 "SELECT s.AutoID, t.d, t.f, t.q, t.m, round(t.m * 1.0 / s.iNum, 4), round(t.q * 1.0 / s.iNum, 8), 0, ? FROM "
                                 "(SELECT a.cInvCode, a.cwhcode, i.iItemDetailID AS d, i.iItemID AS f, SUM(i.iQuantity) AS q, SUM(i.iPrice) AS m "
                                 "FROM %1 i INNER JOIN %2 a ON a.AreaID = i.AreaID GROUP BY a.cInvCode, a.cwhcode, i.iItemDetailID, i.iItemID) t "
                                 "INNER JOIN Qv_Summary s ON s.cInvCode = t.cInvCode AND s.cWhCode = t.cwhcode AND s.iYear = ? AND s.iMonth = 0")
                      .arg(item, area),
                  {kYear, kYear});
        c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iNum, iMoney, iMonth, iYear) SELECT nw.AutoID, "
                                 "bi.iItemDetailID, bi.iItemID, bi.iNum, bi.iMoney, 4, bi.iYear FROM Qv_Summary_Item bi INNER JOIN Qv_Summary b "
                                 "ON b.AutoID = bi.iSumID INNER JOIN Qv_Summary nw ON nw.cInvCode = b.cInvCode AND nw.cWhCode = b.cWhCode "
                                 "AND nw.iYear = ? AND nw.iMonth = 4 WHERE bi.iMonth = 0 AND b.iYear = ? AND b.iMonth = 0"),
                  {kYear, kYear});
        c.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, iYear, cValue) VALUES ('Qv', 'IsFxAccount', ?, '1')"), {kYear});
        c.CommitTrans();
        state.PauseTiming();
        server += serverCpuMs(c) - before;
        // the same lines as the product's posting (its counter), or the comparison means nothing
        lines = c.scalar(QStringLiteral("SELECT count(*) FROM Qv_Summary_Item")).toDouble();
        digest = postedDigest(c);
        c.execute(QStringLiteral("DELETE FROM Qv_Summary_Item"));
        c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'IsFxAccount'"));
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.counters["digest"] = digest;
    if (c.isPostgres()) state.counters["server_ms"] = server / double(state.iterations());
}

void Post(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    sbSummary(c);
    auto vo = sbView(c, false);
    vo->service().setCMonth(4);
    if (!vo->LoadData(true)) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
    double lines = 0, digest = 0, server = 0;
    for (auto _ : state) {
        const double before = serverCpuMs(c);
        if (!vo->Account()) state.SkipWithError(vo->ErrorMessage().toStdString().c_str());
        state.PauseTiming();
        server += serverCpuMs(c) - before;
        lines = c.scalar(QStringLiteral("SELECT count(*) FROM Qv_Summary_Item")).toDouble();
        digest = postedDigest(c);
        c.execute(QStringLiteral("DELETE FROM Qv_Summary_Item"));
        c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'IsFxAccount'"));
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.counters["digest"] = digest;
    if (c.isPostgres()) state.counters["server_ms"] = server / double(state.iterations());
}

void sbRegisterAll(bench::Engine e) {
    bench::registerEach(e, {{"SeedbookLoadFloor", LoadFloor}, {"SeedbookLoad", Load}}, {10000, 20000}, 3, true);
    bench::registerEach(e, {{"SeedbookFetchFloor", FetchFloor}, {"SeedbookFetch", Fetch}}, {100000, 200000}, 3, true);
    bench::registerEach(e, {{"SeedbookSplitFloor", SplitFloor}, {"SeedbookSplit", Split}}, {10000, 20000}, 3, true);
    bench::registerEach(e, {{"SeedbookPostFloor", PostFloor}, {"SeedbookPost", Post}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    host::SessionNumberSource::setCurrent(1);
    bench::runOnEngines(&argc, argv, sbRegisterAll);
    sbEngines().clear();
    return 0;
}

// The itemized opening: the first load of a year's opening (work area, list, first page of the
// three documents, list totals) at 10,000 and 20,000 opening rows with five item details each,
// against the bare list query (the rows with their item sums, read whole); and the fetch of the
// stock at the itemized start month over 100,000 and 200,000 ledger rows, against a plain-SQL
// floor writing the same copy rows (one grouped INSERT ... SELECT after a delete).
#include "BenchDb.h"
#include "BenchRegister.h"

#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "itemopening/SeedbookVO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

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
        for (int w = 0; w < 20; ++w)
            c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES (?, ?, ?)"),
                      {QStringLiteral("W%1").arg(w), QStringLiteral("W%1").arg(w), QStringLiteral("全月平均法")});
        c.execute(bench::kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName) SELECT 'INV' || CAST(i AS VARCHAR(10)), "
                                               "'INV' || CAST(i AS VARCHAR(10)) FROM n"),
                  {400});
    }
    return *d.database->connection();
}

// n opening rows of the year, each split into five item details.
db::Connection &sbOpenings(bench::Engine e, int n) {
    db::Connection &c = sbConnection(e);
    SbEngineData &d = sbEngines()[e];
    if (d.openings == n) return c;
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, bRdFlag, cWhCode, cInvCode, cInvHead, cFree1, "
                                           "iAInQuantity, iInCost, iAInPrice) SELECT CAST(? AS INTEGER), 0, '34', 1, "
                                           "'W' || CAST(i % 20 AS VARCHAR(10)), 'INV' || CAST(i % 400 AS VARCHAR(10)), '1403', "
                                           "'F' || CAST(i AS VARCHAR(10)), 10, 5, 50 FROM n"),
              {n, kYear});
    for (int k = 1; k <= 5; ++k)
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, "
                                 "iItemInPrice, iItemInCost) SELECT AutoID, ?, ?, 1, iYear, 0, 10, 10, 1 FROM Qv_Subsidiary WHERE iYear = ?"),
                  {k, k * 10, kYear});
    c.execute(QStringLiteral("ANALYZE"));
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

void LoadFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbOpenings(e, int(state.range(0)));
    for (auto _ : state) {
        const db::Recordset rs = c.query(QStringLiteral("SELECT s.AutoID, s.cWhCode, s.cInvCode, s.cFree1, s.iAInQuantity, s.iAInPrice, it.fx "
                                                        "FROM Qv_Subsidiary s LEFT JOIN (SELECT iSubID, SUM(iItemInPrice) AS fx FROM Qv_Subsidiary_Item "
                                                        "GROUP BY iSubID) it ON it.iSubID = s.AutoID WHERE s.iYear = ? AND s.iMonth = 0 "
                                                        "AND s.cVouType = '34' ORDER BY s.AutoID"),
                                         {kYear});
        benchmark::DoNotOptimize(rs.RecordCount());
    }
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

void FetchFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = sbLedger(e, int(state.range(0)));
    for (auto _ : state) {
        c.BeginTrans();
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE iYear = ? AND cVouType = '34'"), {kYear});
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC (bRdFlag, iYear, iMonth, cVouType, cWhCode, cInvCode, cInvHead, cFree1, "
                                 "iAInQuantity, iInCost, iAInPrice) SELECT 1, ?, 0, '34', s.cWhCode, s.cInvCode, s.cInvHead, s.cFree1, "
                                 "round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), 2), 0, "
                                 "SUM(round(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0), 2)) FROM Qv_Subsidiary s "
                                 "INNER JOIN Warehouse wh ON wh.cWhCode = s.cWhCode INNER JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                                 "WHERE s.iYear = ? AND s.iMonth BETWEEN 1 AND 3 GROUP BY s.cWhCode, s.cInvCode, s.cInvHead, s.cFree1"),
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

void sbRegisterAll(bench::Engine e) {
    bench::registerEach(e, {{"SeedbookLoadFloor", LoadFloor}, {"SeedbookLoad", Load}}, {10000, 20000}, 3, true);
    bench::registerEach(e, {{"SeedbookFetchFloor", FetchFloor}, {"SeedbookFetch", Fetch}}, {100000, 200000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    host::SessionNumberSource::setCurrent(1);
    bench::runOnEngines(&argc, argv, sbRegisterAll);
    sbEngines().clear();
    return 0;
}

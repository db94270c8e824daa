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

#include <map>

namespace {

constexpr int kOld = 2024;
constexpr int kNew = 2025;
const char *const kMethods[] = {"全月平均法", "移动平均法", "计划价法", "售价法", "先进先出法", "后进先出法", "个别计价法"};
constexpr int kInventoriesPerMethod = 60;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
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
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Valuationass", "Qv_Individual", "Warehouse", "Inventory", "InvCheckFreeQv870"})
        c.execute(QStringLiteral("DELETE FROM ") + t);
    c.execute(QStringLiteral("DELETE FROM Oq_Period WHERE iYear = ?"), {kNew});
    for (int m = 1; m <= 12; ++m) {
        const QDate b(kNew, m, 1);
        c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', ?, ?, ?, ?, 0)"),
                  {kNew, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
    }
    option(c, "Qv", "cValueStyle", "按仓库核算");
    option(c, "Qv", "dQvStartDate", "2024-01-01");
    const int perMethod = rows / 7;
    for (int k = 0; k < 7; ++k) {
        const QString method = QString::fromUtf8(kMethods[k]);
        const QString wh = QStringLiteral("W%1").arg(k);
        c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES (?, ?, ?)"), {wh, wh, method});
        c.execute(kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cValueType) SELECT CAST(? AS VARCHAR(20)) || i, CAST(? AS VARCHAR(20)) || i, ? FROM n"),
                  {kInventoriesPerMethod, QStringLiteral("I%1_").arg(k), QStringLiteral("I%1_").arg(k), method});
        if (k == 2 || k == 3)
            c.execute(kSeq + QStringLiteral("INSERT INTO InvCheckFreeQv870 (cInvCode, fInvRCost) SELECT CAST(? AS VARCHAR(20)) || i, 12 FROM n"),
                      {kInventoriesPerMethod, QStringLiteral("I%1_").arg(k)});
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
        c.execute(kSeq + common, {perMethod, base, kind == 1 ? 1 : 0, kOld, kOld * 100, kind == 1 ? 1 : 0, wh, QStringLiteral("I%1_").arg(k),
                                  kInventoriesPerMethod, base, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0, kind == 1 ? 1 : 0,
                                  kind == 1 ? 1 : 0});
        if (kind == 1)
            c.execute(QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cInvCode, InID, cInVouType, dIKeepDate, iIQuantity, iICost, iIPrice) "
                                     "SELECT AutoID, cVouCode, cInvCode, ID, '01', dKeepDate, 10, 10, 100 FROM Qv_Subsidiary WHERE cWhCode = ?"),
                      {wh});
        // an issue names the receipt just before it (its line id one less)
        if (kind == 2)
            c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cBatchCode = (SELECT CAST(r.AutoID AS VARCHAR(30)) FROM Qv_Subsidiary r "
                                     "WHERE r.ID = Qv_Subsidiary.ID - 1 AND r.cWhCode = ?) WHERE cWhCode = ? AND iAOutQuantity IS NOT NULL"),
                      {wh, wh});
        if (kind == 2)
            c.execute(QStringLiteral("INSERT INTO Qv_Individual (iYear, cInID, cOutId, cOutVouType, cQuantity, cVouType) "
                                     "SELECT ?, CAST(cBatchCode AS INTEGER), ID, '32', 4, 0 FROM Qv_Subsidiary WHERE cWhCode = ? AND cBatchCode IS NOT NULL"),
                      {kOld, wh});
    }
    // goods shipped: a dispatch line of 10 for 100 and an invoice of 4 for 40 against it, as
    // many rows as a twentieth of the ledger; direct shipments alike: a purchase of 10 for 100
    // outside orders and a sale of 6 for 72 tied to it
    const int pairs = rows / 40;
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, InID, cVouType, cSrcVouType, cInvCode, cWhCode, "
                                    "iAInQuantity, iAInPrice, iInCost, bSale) SELECT 1, ?, 1 + i % 12, i, '05', '05', 'I0_' || (1 + i % ?), 'W0', "
                                    "10, 100, 10, 1 FROM n"),
              {pairs, kOld, kInventoriesPerMethod});
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, InID, cVouType, iSrcID, cSrcVouType, cInvCode, "
                                    "iAOutQuantity, iAOutPrice) SELECT 0, ?, 12, 900000 + i, '26', i, '05', 'I0_' || (1 + i % ?), 4, 40 FROM n"),
              {pairs, kOld, kInventoriesPerMethod});
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (ID, bRdFlag, iYear, iMonth, iymonth, cVouType, cBusType, cInvCode, dKeepDate, "
                                    "cVouCode, iAInQuantity, iAInPrice, iInCost, bFlag, bMoneyFlag, bSale) "
                                    "SELECT 800000 + i, 1, ?, 6, ?, '25', '直运采购', 'I0_' || (1 + i % ?), '2024-06-05', 'ZC' || i, 10, 100, 10, 0, 1, 0 FROM n"),
              {pairs, kOld, kOld * 100 + 6, kInventoriesPerMethod});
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
    for (const char *t : {"Qv_Subsidiary_Item", "Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Summary_Item", "Qv_Summary"})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE iYear = ?").arg(QString::fromLatin1(t)), {kNew});
    c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'OpenAccFlag' AND iYear = ?"), {kNew});
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?"), {kNew});
    c.execute(QStringLiteral("DELETE FROM Qv_Valuationass WHERE dIKeepDate >= ?"), {db::dateParam(QDate(kNew, 1, 1))});
    c.execute(QStringLiteral("DELETE FROM Qv_AccountArea"));
}

db::Connection &prepare(bench::Engine e, int rows) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kOld, false);
        db::Connection &fresh = *d.database->connection();
        if (fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            fresh.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        host::Users::addUser(*d.database->connection(), QStringLiteral("bench"), QStringLiteral("bench"), bench::kDemoPassword, 1000);
        host::Users::grantFunctions(*d.database->connection(), QStringLiteral("bench"), {QString::fromLatin1(host::Users::kAllFunctions)});
    }
    db::Connection &c = *d.database->connection();
    if (d.rows != rows) {
        writeData(c, rows);
        // statistics as a database of that size has them, for the floor and the product alike
        c.execute(c.isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
        d.rows = rows;
    }
    unopen(c);
    return c;
}

void YearOpen(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e, static_cast<int>(state.range(0)));
    auto loginConn = std::make_shared<db::Connection>(engines()[e].database->url(), QString());
    host::HostLogin login;
    if (!login.Login(loginConn, QStringLiteral("001"), QString::number(kNew), QStringLiteral("bench"), bench::kDemoPassword, QDate(kNew, 1, 5))) {
        state.SkipWithError(login.LastError().toStdString().c_str());
        return;
    }
    yearhinge::initState(&login, engines()[e].database->connection());
    yearhinge::setYears(kNew);
    for (auto _ : state) {
        QString err;
        if (!yearhinge::OpenAcc(err)) {
            state.SkipWithError(err.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        unopen(c);
        state.ResumeTiming();
    }
    yearhinge::state() = yearhinge::ModuleState();
}

// The same opening rows by plain SQL: pooled keys grouped, open layers copied, receipts less
// their links.
void YearOpenFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e, static_cast<int>(state.range(0)));
    const QString cols = QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, iYear, iMonth, cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, "
                                        "dKeepDate, cMaker, ID, bFlag, bMoneyFlag, bSale) ");
    QStringList free;
    for (int i = 1; i <= 10; ++i) free << QStringLiteral("cFree%1").arg(i);
    const QString freeItems = free.join(QStringLiteral(", "));
    for (auto _ : state) {
        db::Transaction tx(c);
        // grouped by the key the product's rows are distinct by: head account, free items, batch
        c.execute(cols.left(cols.size() - 2) + QStringLiteral(", cInvHead, %1, cBatchQv) ").arg(freeItems)
                      + QStringLiteral("SELECT 1, ?, 0, '34', s.cWhCode, s.cInvCode, SUM(COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0)), 0, "
                                       "SUM(COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0)), '2025-01-01', 'demo', NULL, 0, 0, 0, s.cInvHead, %1, s.cBatchQv "
                                       "FROM Qv_Subsidiary s JOIN Warehouse w ON w.cWhCode = s.cWhCode WHERE s.iYear = ? "
                                       "AND w.cWhValueStyle NOT IN ('先进先出法', '后进先出法', '个别计价法') "
                                       "GROUP BY s.cWhCode, s.cInvCode, s.cInvHead, %1, s.cBatchQv")
                            .arg(freeItems),
                  {kNew, kOld});
        c.execute(cols + QStringLiteral("SELECT 1, ?, 0, '34', s.cWhCode, s.cInvCode, v.iIQuantity, v.iICost, v.iIPrice, '2025-01-01', 'demo', v.InID, 0, 0, 0 "
                                        "FROM Qv_Valuationass v JOIN Qv_Subsidiary s ON s.ID = v.InID AND s.cVouType = v.cInVouType "
                                        "WHERE v.dOKeepDate IS NULL"),
                  {kNew});
        c.execute(cols + QStringLiteral("SELECT 1, ?, 0, '34', s.cWhCode, s.cInvCode, s.iAInQuantity - COALESCE(l.q, 0), s.iInCost, "
                                        "s.iAInPrice - COALESCE(l.q, 0) * s.iInCost, '2025-01-01', 'demo', s.ID, 0, 0, 0 "
                                        "FROM Qv_Subsidiary s JOIN Warehouse w ON w.cWhCode = s.cWhCode "
                                        "LEFT JOIN (SELECT cInID, SUM(cQuantity) AS q FROM Qv_Individual GROUP BY cInID) l ON l.cInID = s.AutoID "
                                        "WHERE w.cWhValueStyle = '个别计价法' AND s.iYear = ? AND s.cBatchCode IS NULL AND s.iAInQuantity <> 0"),
                  {kNew, kOld});
        // open dispatch lines and unmatched direct purchases
        c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, iYear, iMonth, InID, iSrcID, cVouType, cSrcVouType, cInvCode, "
                                 "iAInQuantity, iAInPrice, iInCost) SELECT 1, ?, 0, s.InID, s.InID, s.cVouType, s.cVouType, s.cInvCode, b.q, b.m, b.m / b.q "
                                 "FROM Qv_EnSubsidiary s JOIN (SELECT iSrcID, cSrcVouType, SUM(CASE WHEN bRdFlag = 1 THEN iAInQuantity ELSE -iAOutQuantity END) AS q, "
                                 "SUM(CASE WHEN bRdFlag = 1 THEN iAInPrice ELSE -iAOutPrice END) AS m FROM Qv_EnSubsidiary WHERE iYear = ? "
                                 "GROUP BY iSrcID, cSrcVouType) b ON b.iSrcID = s.InID AND b.cSrcVouType = s.cVouType "
                                 "WHERE s.iYear = ? AND s.bRdFlag = 1 AND b.q <> 0"),
                  {kNew, kOld, kOld});
        c.execute(cols + QStringLiteral("SELECT 1, ?, 0, s.cVouType, s.cWhCode, s.cInvCode, s.iAInQuantity - COALESCE(SUM(q.iAOutQuantity), 0), s.iInCost, "
                                        "s.iAInPrice - COALESCE(SUM(q.iAOutPrice), 0), '2025-01-01', 'demo', s.ID, 0, 0, 0 "
                                        "FROM Qv_Subsidiary s LEFT JOIN Qv_Subsidiary q ON q.cDLCode = CAST(s.ID AS VARCHAR(30)) AND q.iYear = s.iYear "
                                        "WHERE s.iYear = ? AND s.cBusType = '直运采购' GROUP BY s.AutoID, s.cVouType, s.cWhCode, s.cInvCode, s.iAInQuantity, "
                                        "s.iInCost, s.iAInPrice, s.ID"),
                  {kNew, kOld});
        tx.commit();
        state.PauseTiming();
        unopen(c);
        state.ResumeTiming();
    }
}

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
    engines().clear();
    return 0;
}

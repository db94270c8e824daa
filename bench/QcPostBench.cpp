// The opening posting at 20,000 and 40,000 opening rows over every valuation method, with
// receipts unsettled at the start (purchase, outsourced processing, VMI: a tenth, a twentieth
// and a twentieth of the rows), against the plain-SQL floor: the same result rows (stamps,
// estimates, reversals, layers, summary) written by plain INSERT ... SELECT and UPDATE on the
// same engine. Each run happens inside a transaction that is rolled back afterwards, so every
// run starts from the same data. Row counts: QC_POST_ROWS="10000,20000" overrides them. The undo
// of the same posting is timed against its own floor (QcUndo, QcUndoFloor). QcPostHistory posts
// the same year after five earlier years of costing (their ledger, layers, summary and months),
// against QcPostHistoryFloor, the floor on the same data: the larger ledger and its indexes cost
// every writer of it alike.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "db/DatabaseHelper.h"
#include "host/HostLogin.h"
#include "opening/QcPost.h"
#include "opening/QcUndo.h"
#include "options/OptionService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
constexpr int kInventories = 420;
constexpr int kHistoryYears = 5;
const char *const kPassword = "bench-pw";
const char *const kMethods[] = {"全月平均法", "移动平均法", "先进先出法", "后进先出法", "个别计价法", "计划价法", "售价法"};

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int storedRows = -1;
    int storedHistory = -1;
    std::map<std::pair<int, int>, QString> floorRows;  // the rows the floor wrote, by table, by size and earlier years
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

using bench::kSeq;
using bench::option;

void writeBase(db::Connection &c) {
    db::Transaction tx(c);
    option(c, "Qv", "dQvStartDate", "2024-03-01");
    option(c, "Qv", "dQvFirstDate", "2024-03-01");
    option(c, "Mz", "dMzStartDate", "2024-01-01");
    option(c, "Pn", "dPnFirstDate", "2024-01-01");
    option(c, "Qv", "cEstimate", "月初回冲");
    option(c, "Qv", "cValueStyle", "按存货核算");
    option(c, "Kq", "dStartDate", "");
    c.execute("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES ('B1', 'bench', '全月平均法')");
    QStringList cases;
    for (int m = 0; m < 7; ++m) cases << QStringLiteral("WHEN %1 THEN '%2'").arg(m).arg(QString::fromUtf8(kMethods[m]));
    c.execute(kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cValueType) "
                                    "SELECT 'BI' || CAST(i - 1 AS VARCHAR(10)), 'bench', CASE (i - 1) % 7 %1 END FROM n")
                          .arg(cases.join(QLatin1Char(' '))),
              {kInventories});
    c.execute("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) SELECT 'bench-' || cInvCode, cInvCode, 11.5 FROM Inventory "
              "WHERE cInvCode LIKE 'BI%' AND cValueType IN ('计划价法', '售价法')");
    tx.commit();
}

// n opening rows and the receipts; the previous set is removed first.
void writeRows(db::Connection &c, int n) {
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary", "RdRecords01", "RdRecord01", "Mz_T_VMIUsedVouchs", "Mz_T_VMIUsedVouch", "PurSettleVouchs",
                          "PurSettleVouch", "Qv_Summary", "Qv_Valuationass", "Qv_SubsidiaryPreAss", "Qv_EnSubsidiary"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    c.execute("DELETE FROM Dz_mend WHERE iYear < ?", {kYear});
    const QString inv = QStringLiteral("'BI' || CAST(i % %1 AS VARCHAR(10))").arg(kInventories);
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, "
                                    "iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) "
                                    "SELECT 1, '期初', ?, 0, ?, '34', 'B1', %1, 1 + i % 50, 2 + i % 13, (1 + i % 50) * (2 + i % 13), 0, 1, 0 FROM n")
                          .arg(inv),
              {n, kYear, kYear * 100});
    const auto receipts = [&](const QString &prefix, const QString &busType, int count, const QString &extraHead,
                              const QString &extraLine, const QString &extraLineValues) {
        c.execute(kSeq + QStringLiteral("INSERT INTO RdRecord01 (cVouchType, cCode, dDate, cBusType, cWhCode, bRdFlag, cMaker%1) "
                                        "SELECT '01', ? || CAST(i AS VARCHAR(10)), '2024-02-10', ?, 'B1', 1, 'clerk'%2 FROM n")
                              .arg(extraHead.isEmpty() ? QString() : QStringLiteral(", ") + extraHead,
                                   extraHead.isEmpty() ? QString() : QStringLiteral(", 0")),
                  {count, prefix, busType});
        c.execute(QStringLiteral("INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iUnitCost, iPrice") + extraLine
                      + QStringLiteral(") SELECT r.ID, 'BI' || CAST(r.ID % ") + QString::number(kInventories)
                      + QStringLiteral(" AS VARCHAR(10)), 10, 3, 30") + extraLineValues
                      + QStringLiteral(" FROM RdRecord01 r WHERE r.cCode LIKE ?"),
                  {prefix + QLatin1Char('%')});
    };
    receipts("BP", "普通采购", n / 10, {}, {}, {});
    receipts("BO", "委外加工", n / 20, {}, ", iMaterialFee", ", 12");
    c.execute(kSeq + QStringLiteral("INSERT INTO Mz_T_VMIUsedVouch (cCode, cVouchType, dDate, cBusType, cWhCode, bMzFirst) "
                                    "SELECT 'BV' || CAST(i AS VARCHAR(10)), '70', '2024-02-15', '普通采购', 'B1', 0 FROM n"),
              {n / 20});
    c.execute(QStringLiteral("INSERT INTO Mz_T_VMIUsedVouchs (ID, cInvCode, iConfirmQuantity, iCost, iMoney) "
                             "SELECT ID, 'BI' || CAST(ID % %1 AS VARCHAR(10)), 4, 5, 20 FROM Mz_T_VMIUsedVouch").arg(kInventories));
    // every fifth purchase line settled in part before and in part after the start
    c.execute("INSERT INTO PurSettleVouch (cSVCode, dSVDate) VALUES ('S1', '2024-02-20')");
    c.execute("INSERT INTO PurSettleVouch (cSVCode, dSVDate) VALUES ('S2', '2024-03-10')");
    for (const char *code : {"S1", "S2"})
        c.execute(QStringLiteral("INSERT INTO PurSettleVouchs (PSVID, iRdsID, cUpSoType, iSVQuantity, iSVAPrice) "
                                 "SELECT h.PSVID, l.AutoID, '01', 2, 6 FROM RdRecords01 l, PurSettleVouch h "
                                 "WHERE h.cSVCode = ? AND l.AutoID % 5 = 0"),
                  {QString::fromLatin1(code)});
    c.execute("UPDATE RdRecords01 SET iSQuantity = 4, iMoney = 12 WHERE AutoID % 5 = 0");
    tx.commit();
}

// Earlier years as their costing left them, n ledger rows each: opening rows at month 0 and the
// year's receipts and issues, all posted; the carried-in layers of the layer methods with their
// issues' layers (some carried in by a year opening, pointing at the layer they came from); the
// summary of every inventory and month; the months closed.
void writeHistory(db::Connection &c, int n, int years) {
    db::Transaction tx(c);
    for (int y = kYear - years; y < kYear; ++y) {
        const QString keep = QStringLiteral("%1-03-01").arg(y);
        const QString inv = QStringLiteral("'BI' || CAST(i % %1 AS VARCHAR(10))").arg(kInventories);
        c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iYear, iMonth, iymonth, cVouType, "
                                        "cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, iAOutQuantity, iOutCost, iAOutPrice, bFlag, "
                                        "bMoneyFlag, bSale, dKeepDate, cAccounter, cPZID) "
                                        "SELECT CASE WHEN i % 3 = 2 THEN 0 ELSE 1 END, '期初', 'H' || CAST(i AS VARCHAR(10)), i, ?, "
                                        "CASE WHEN i % 3 = 0 THEN 0 ELSE 1 + i % 12 END, ? + i % 12, "
                                        "CASE i % 3 WHEN 0 THEN '34' WHEN 1 THEN '01' ELSE '32' END, 'B1', %1, "
                                        "CASE WHEN i % 3 = 2 THEN NULL ELSE 1 + i % 50 END, 2 + i % 13, "
                                        "CASE WHEN i % 3 = 2 THEN NULL ELSE (1 + i % 50) * (2 + i % 13) END, "
                                        "CASE WHEN i % 3 = 2 THEN 1 + i % 7 END, 2 + i % 13, "
                                        "CASE WHEN i % 3 = 2 THEN (1 + i % 7) * (2 + i % 13) END, 0, 1, 0, ?, 'demo', '0' FROM n")
                              .arg(inv),
                  {n, y, y * 100 + 1, keep});
        c.execute(QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cInvCode, InID, dIKeepDate, iIQuantity, iICost, iIPrice, "
                                 "cOVouCode, OutID, iOQuantity, iOCost, iOPrice, bFlag, bMoneyFlag, cInVouType, cOutVouType, iPreYear) "
                                 "SELECT q.AutoID, q.cVouCode, q.cInvCode, q.ID, q.dKeepDate, q.iAInQuantity, q.iInCost, q.iAInPrice, "
                                 "NULL, NULL, NULL, NULL, NULL, 0, 1, q.cVouType, NULL, CASE WHEN q.iMonth = 0 THEN 1 ELSE 0 END "
                                 "FROM Qv_Subsidiary q INNER JOIN Inventory i ON i.cInvCode = q.cInvCode "
                                 "WHERE q.iYear = ? AND q.bRdFlag = 1 AND i.cValueType IN ('先进先出法', '后进先出法')"),
                  {y});
        // posted layers point at themselves, those a year opening carried in at their source
        c.execute(QStringLiteral("UPDATE Qv_Valuationass SET bakid = CASE WHEN AutoID % 4 = 0 THEN AutoID - 1 ELSE AutoID END "
                                 "WHERE dIKeepDate = ?"),
                  {keep});
        c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, "
                                        "iDirect, iperiod) SELECT 'BI' || CAST(i % %1 AS VARCHAR(10)), ?, i / %1, 10, 4, 6, 100, 40, 60, 0, "
                                        "CASE WHEN i / %1 = 0 THEN 1 ELSE 0 END FROM n")
                              .arg(kInventories),
                  {kInventories * 13 - 1, y});
        c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (iYear, iMonth, cVouType, cInvCode, cWhCode, iAInQuantity, iAInPrice, "
                                 "dKeepDate, cAccounter) SELECT iYear, iMonth, '05', cInvCode, cWhCode, iAOutQuantity, iAOutPrice, "
                                 "dKeepDate, cAccounter FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '32' AND AutoID % 10 = 0"),
                  {y});
        c.execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ?"), {y});
        for (int m = 1; m <= 12; ++m)
            c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES (?, ?, ?, 1, 1, 1)"),
                      {y, m, y * 100 + m});
    }
    tx.commit();
}

void login(db::Connection &c) {
    Session &s = session();
    auto handle = db::ConnectionPtr(&c, [](db::Connection *) {});
    s.gLogin.reset();
    auto l = std::make_shared<host::HostLogin>();
    if (!l->Login(handle, "001", QString::number(kYear), "demo", kPassword, QDate(kYear, 3, 15)))
        throw db::DbError(db::DbError::Kind::Other, l->LastError());
    s.gLogin = l;
    s.gDbHelper = std::make_shared<db::DatabaseHelper>(handle);
    s.gConn = s.gDbConnect = s.gDbHelper->connectionPtr();
    s.gOption = std::make_shared<options::OptionService>(*s.gDbHelper, "001", kYear, QDate(kYear, 3, 15));
}

db::Connection &use(bench::Engine e, int n, int historyYears = 0) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = std::make_unique<bench::BenchDatabase>(e);
        admin::initDatabase(*d.database->connection(), true, kYear, {}, kPassword);
        writeBase(*d.database->connection());
    }
    if (d.storedRows != n || d.storedHistory != historyYears) {
        writeRows(*d.database->connection(), n);
        if (historyYears > 0) writeHistory(*d.database->connection(), n, historyYears);
        // each case on data laid out afresh, not in the gaps the previous case left
        d.database->connection()->execute("VACUUM");
        d.database->connection()->execute("ANALYZE");
        d.storedRows = n;
        d.storedHistory = historyYears;
    } else {
        // the rolled-back runs of the cases before left their row versions behind (the quiet
        // server does not vacuum by itself): every case starts without them, as the first does
        d.database->connection()->execute("VACUUM");
    }
    login(*d.database->connection());
    return *d.database->connection();
}

// The result rows of the posting in plain statements: the same rows with the same values the
// posting writes (the planned-price estimates at their planned cost with their difference, the
// layers with their flags and their source rows in Qv_SubsidiaryPreAss, the summary with its
// unit prices, difference rates and the start period the posting reads), each written once.
void floorWrites(db::Connection &c) {
    const QVariant begin = QStringLiteral("2024-03-01");
    const QVariant user = session().gLogin->cUserName();
    const int current = session().gOption->CurrentPeriod(0);
    const QString planned = QStringLiteral("i.cValueType IN ('计划价法', '售价法')");
    c.execute("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iPeriod < 3 AND iYear = ?", {kYear});
    c.execute("UPDATE Qv_Subsidiary SET cPZID = '0', dKeepDate = ?, cAccounter = ?, cHandler = ?, cMaker = ?, "
              "cVouCode = CAST(-AutoID AS VARCHAR(20)), ID = -AutoID WHERE iMonth = 0 AND iYear = ? AND cAccounter IS NULL",
              {begin, user, user, user, kYear});
    // purchase and outsourced receipts: the part not settled at the start, planned-price lines at
    // their planned cost with the difference to the actual amount
    const QString qty = QStringLiteral("(l.iQuantity - COALESCE(l.iSQuantity, 0) + COALESCE(s.q, 0))");
    const QString actual = QStringLiteral("round(l.iPrice - COALESCE(l.iMoney, 0) + COALESCE(s.p, 0), 2)");
    const QString outsourced = QStringLiteral("r.cBusType = '委外加工'");
    c.execute(QStringLiteral(
                  "INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, JustID, dVouDate, dKeepDate, iYear, iMonth, iymonth, iPZID, "
                  "cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, iDebitDifCost, cAccounter, bFlag, bMoneyFlag, bSale, "
                  "imaterialfee, iprocessfee, cSRCVouType) "
                  "SELECT 1, r.cBusType, r.cCode, l.AutoID, CASE WHEN %4 THEN 0 END, r.dDate, ?, ?, 0, ?, r.ID, '33', r.cWhCode, "
                  "l.cInvCode, %1, CASE WHEN %3 THEN 11.5 ELSE l.iUnitCost END, CASE WHEN %3 THEN round(%1 * 11.5, 2) ELSE %2 END, "
                  "CASE WHEN %3 AND %2 <> round(%1 * 11.5, 2) THEN %2 - round(%1 * 11.5, 2) END, ?, 1, 1, 0, "
                  "CASE WHEN %4 THEN l.iMaterialFee END, CASE WHEN %4 THEN l.iPrice - COALESCE(l.iMaterialFee, 0) END, '01' "
                  "FROM RdRecord01 r INNER JOIN RdRecords01 l ON l.ID = r.ID LEFT JOIN Inventory i ON i.cInvCode = l.cInvCode "
                  "LEFT JOIN (SELECT x.iRdsID AS id, SUM(x.iSVQuantity) AS q, SUM(x.iSVAPrice) AS p FROM PurSettleVouchs x "
                  "INNER JOIN PurSettleVouch h ON h.PSVID = x.PSVID WHERE h.dSVDate >= ? GROUP BY x.iRdsID) s ON s.id = l.AutoID")
                  .arg(qty, actual, planned, outsourced),
              {begin, kYear, kYear * 100, user, begin});
    c.execute(QStringLiteral(
                  "INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, iPZID, "
                  "cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, iDebitDifCost, cAccounter, bFlag, bMoneyFlag, bSale, "
                  "cItemCName, cSRCVouType) "
                  "SELECT 1, r.cBusType, r.cCode, l.AutoID, r.dDate, ?, ?, 0, ?, r.ID, '33', r.cWhCode, l.cInvCode, l.iConfirmQuantity, "
                  "CASE WHEN %1 THEN 11.5 ELSE l.iCost END, CASE WHEN %1 THEN round(l.iConfirmQuantity * 11.5, 2) ELSE l.iMoney END, "
                  "CASE WHEN %1 AND l.iMoney <> round(l.iConfirmQuantity * 11.5, 2) THEN l.iMoney - round(l.iConfirmQuantity * 11.5, 2) END, "
                  "?, 1, 1, 0, '', '70' FROM Mz_T_VMIUsedVouch r INNER JOIN Mz_T_VMIUsedVouchs l ON l.ID = r.ID "
                  "LEFT JOIN Inventory i ON i.cInvCode = l.cInvCode")
                  .arg(planned),
              {begin, kYear, kYear * 100, user});
    // the planned-price opening rows re-priced at their planned cost
    c.execute("UPDATE Qv_Subsidiary SET iInCost = 11.5, iAInPrice = round(11.5 * iAInQuantity, 2) WHERE iYear = ? AND iMonth = 0 "
              "AND cVouType = '34' AND cInvCode IN (SELECT cInvCode FROM Inventory WHERE cValueType IN ('计划价法', '售价法'))",
              {kYear});
    c.execute(QStringLiteral("UPDATE RdRecords01 SET cbAccounter = ?, fACost = iUnitCost, iAPrice = iPrice, "
                             "ipunitcost = CASE WHEN cInvCode IN (SELECT i.cInvCode FROM Inventory i WHERE %1) THEN 11.5 END, "
                             "ipprice = CASE WHEN cInvCode IN (SELECT i.cInvCode FROM Inventory i WHERE %1) THEN round(11.5 * iQuantity, 2) END")
                  .arg(planned),
              {user});
    c.execute("UPDATE Mz_T_VMIUsedVouchs SET cbAccounter = ?", {user});
    // settlements before the start count as accounted, those from the start are open again
    c.execute("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 0 WHERE PSVID IN (SELECT PSVID FROM PurSettleVouch WHERE dSVDate < ?)",
              {begin});
    c.execute("UPDATE PurSettleVouchs SET bAccount = 0, bIsPurAcc = 0, cbaccounter = NULL, dkeepdate = NULL "
              "WHERE bAccount = bIsPurAcc AND PSVID IN (SELECT PSVID FROM PurSettleVouch WHERE dSVDate >= ?)",
              {begin});
    c.execute("INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, JustID, dVouDate, dKeepDate, iYear, iMonth, iymonth, iPZID, "
              "cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, iDebitDifCost, cAccounter, bFlag, bMoneyFlag, bSale, "
              "imaterialfee, iprocessfee, cItemCName, cSRCVouType) "
              "SELECT bRdFlag, cBusType, cVouCode, ID, JustID, dVouDate, dKeepDate, iYear, 3, iymonth + 3, iPZID, '24', cWhCode, cInvCode, "
              "-iAInQuantity, iInCost, -iAInPrice, -iDebitDifCost, cAccounter, bFlag, bMoneyFlag, bSale, -imaterialfee, -iprocessfee, "
              "cItemCName, cSRCVouType FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '33'",
              {kYear});
    // the layers, their source rows pointing at them, the layers at themselves and the opening
    // rows at their layer; earlier years' carried-in layers are not this posting's, as for the posting
    const qint64 lastLayer = c.scalar("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Valuationass").toLongLong();
    c.execute("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cInvCode, InID, dIKeepDate, iIQuantity, iICost, iIPrice, bJustInFlag, "
              "bJustOutFlag, bFlag, bMoneyFlag, cInVouType, iPreYear) "
              "SELECT q.AutoID, q.cVouCode, q.cInvCode, q.ID, q.dKeepDate, q.iAInQuantity, q.iInCost, q.iAInPrice, 0, 0, q.bFlag, "
              "q.bMoneyFlag, q.cVouType, 1 FROM Qv_Subsidiary q "
              "INNER JOIN Inventory i ON i.cInvCode = q.cInvCode WHERE q.iYear = ? AND q.cVouType = '34' "
              "AND i.cValueType IN ('先进先出法', '后进先出法')",
              {kYear});
    c.execute("DELETE FROM Qv_SubsidiaryPreAss");
    c.execute("INSERT INTO Qv_SubsidiaryPreAss (cInVouCode, cInvCode, cWhCode, InID, dInKeepDate, inQuantity, incost, inPrice, bFlag, "
              "bMoneyFlag, cInVouType, valueid) SELECT v.cIVouCode, v.cInvCode, q.cWhCode, v.InID, v.dIKeepDate, v.iIQuantity, v.iICost, "
              "v.iIPrice, v.bFlag, v.bMoneyFlag, v.cInVouType, v.AutoID FROM Qv_Valuationass v "
              "INNER JOIN Qv_Subsidiary q ON q.AutoID = v.bakid WHERE v.AutoID > ? AND v.iPreYear = 1 ORDER BY v.AutoID",
              {lastLayer});
    c.execute("UPDATE Qv_Subsidiary SET ValueID = v.AutoID FROM Qv_Valuationass v WHERE v.bakid = Qv_Subsidiary.AutoID "
              "AND v.AutoID > ? AND v.iPreYear = 1 AND Qv_Subsidiary.iYear = ? AND Qv_Subsidiary.iMonth = 0",
              {lastLayer, kYear});
    c.execute("UPDATE Qv_Valuationass SET bakid = AutoID WHERE AutoID > ? AND iPreYear = 1", {lastLayer});
    c.execute("INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iNum, iMoney, iUnitPrice, iDifRate, iDif, fMinInCost, fMaxInCost, "
              "fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE, iDirect, iperiod) "
              "SELECT cInvCode, iYear, 0, SUM(iAInQuantity), SUM(iAInPrice), CASE WHEN SUM(iAInQuantity) = 0 THEN 0 "
              "ELSE SUM(iAInPrice) * 1.0 / SUM(iAInQuantity) END, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 FROM Qv_Subsidiary "
              "WHERE iYear = ? AND iMonth = 0 AND cVouType = '34' GROUP BY cInvCode, iYear",
              {kYear});
    c.execute("INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iINum, iNum, iIMoney, iMoney, iIDif, iDif, iDifRate, iDirect, iperiod) "
              "SELECT cInvCode, iYear, ?, SUM(CASE WHEN cVouType = '24' THEN iAInQuantity ELSE 0 END), SUM(iAInQuantity), "
              "SUM(CASE WHEN cVouType = '24' THEN iAInPrice ELSE 0 END), SUM(iAInPrice), SUM(COALESCE(iDebitDifCost, 0)), "
              "SUM(COALESCE(iDebitDifCost, 0)), CASE WHEN SUM(COALESCE(iDebitDifCost, 0)) = 0 THEN NULL "
              "ELSE SUM(COALESCE(iDebitDifCost, 0)) * 1.0 / SUM(iAInPrice) END, 0, 0 FROM Qv_Subsidiary "
              "WHERE iYear = ? AND cVouType IN ('34', '24') GROUP BY cInvCode, iYear",
              {current, kYear});
    c.execute("UPDATE AccInformation SET cValue = 'True' WHERE cSysID = 'Qv' AND cName = 'bKovin'");
}

// The rows a run wrote, by table: floor and posting must write the same.
QString writtenRows(db::Connection &c) {
    QStringList out;
    for (const char *t : {"Qv_Subsidiary", "Qv_Valuationass", "Qv_SubsidiaryPreAss", "Qv_Summary"})
        out << QStringLiteral("%1=%2").arg(QLatin1String(t), c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)).toString());
    out << QStringLiteral("stamped=") + c.scalar("SELECT COUNT(*) FROM Qv_Subsidiary WHERE cAccounter IS NOT NULL").toString();
    out << QStringLiteral("linked=") + c.scalar("SELECT COUNT(*) FROM Qv_Subsidiary WHERE ValueID IS NOT NULL").toString();
    return out.join(QLatin1Char(' '));
}

// Ends a case that failed, with the reason in the report and on stderr.
void skip(benchmark::State &state, const QString &why) {
    fprintf(stderr, "%s\n", qPrintable(why));
    state.SkipWithError(why.toUtf8().constData());
}

void postingRun(benchmark::State &state, bench::Engine e, int historyYears) {
    const int n = int(state.range(0));
    db::Connection &c = use(e, n, historyYears);
    double server = 0;
    for (auto _ : state) {
        const double before = bench::serverCpuMs(c);
        c.BeginTrans();
        qc::QcPost post(kYear);
        QElapsedTimer clock;
        clock.start();
        QString lastStep;
        if (qEnvironmentVariableIsSet("QC_POST_STEPS"))
            post.setProgress([&](int, int, const QString &key) {
                if (!lastStep.isEmpty()) fprintf(stderr, "%s %lld ms\n", qPrintable(lastStep), clock.restart());
                lastStep = key;
            });
        const bool ok = post.PostQc();
        state.PauseTiming();
        server += bench::serverCpuMs(c) - before;
        const int estimates = c.scalar("SELECT COUNT(*) FROM Qv_Subsidiary WHERE cVouType = '33'").toInt();
        const QString written = writtenRows(c);
        c.RollbackTrans();
        // a skipped case ends here: the timer may not be resumed after an error
        if (!ok) return skip(state, post.message().key + QLatin1Char(' ') + post.failure());
        if (estimates != n / 10 + n / 20 + n / 20) return skip(state, QStringLiteral("not every estimate row was written"));
        const QString floor = engines()[e].floorRows[{n, historyYears}];
        if (!floor.isEmpty() && written != floor)
            return skip(state, QStringLiteral("the posting wrote %1, the floor %2").arg(written, floor));
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
    if (server > 0) state.counters["server_ms"] = benchmark::Counter(server, benchmark::Counter::kAvgIterations);
}

void Posting(benchmark::State &state, bench::Engine e) { postingRun(state, e, 0); }
void PostingAfterHistory(benchmark::State &state, bench::Engine e) { postingRun(state, e, kHistoryYears); }

void floorRun(benchmark::State &state, bench::Engine e, int historyYears) {
    const int n = int(state.range(0));
    db::Connection &c = use(e, n, historyYears);
    double server = 0;
    for (auto _ : state) {
        const double before = bench::serverCpuMs(c);
        c.BeginTrans();
        floorWrites(c);
        state.PauseTiming();
        server += bench::serverCpuMs(c) - before;
        engines()[e].floorRows[{n, historyYears}] = writtenRows(c);
        c.RollbackTrans();
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
    if (server > 0) state.counters["server_ms"] = benchmark::Counter(server, benchmark::Counter::kAvgIterations);
}

void Floor(benchmark::State &state, bench::Engine e) { floorRun(state, e, 0); }
// the floor on the same ledger of earlier years as QcPostHistory: its indexes are as large
void FloorAfterHistory(benchmark::State &state, bench::Engine e) { floorRun(state, e, kHistoryYears); }

// The undo of a posting: the posting is made untimed inside the transaction, the undo timed.
void undoFloorWrites(db::Connection &c) {
    const QVariant begin = QStringLiteral("2024-03-01");
    c.execute("DELETE FROM Qv_Summary WHERE iYear = ?", {kYear});
    c.execute("DELETE FROM Qv_Valuationass WHERE iPreYear = 1 AND dIKeepDate >= ?", {begin});
    c.execute("UPDATE Qv_Subsidiary SET cAccounter = NULL, cHandler = NULL, cMaker = NULL, dKeepDate = NULL, cPZID = NULL, "
              "ValueID = NULL, ID = NULL, cVouCode = NULL WHERE iYear = ? AND iMonth = 0 AND cVouType = '34'",
              {kYear});
    c.execute("DELETE FROM Qv_Subsidiary WHERE iYear = ? AND cVouType IN ('33', '24')", {kYear});
    c.execute("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 1 WHERE PSVID IN (SELECT PSVID FROM PurSettleVouch WHERE dSVDate < ?)",
              {begin});
    c.execute("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?", {kYear});
    c.execute("UPDATE RdRecords01 SET cbAccounter = NULL, dbKeepDate = NULL");
    c.execute("UPDATE Mz_T_VMIUsedVouchs SET cbAccounter = NULL, dKeepDate = NULL");
    c.execute("UPDATE AccInformation SET cValue = 'False' WHERE cSysID = 'Qv' AND cName = 'bKovin'");
}

// The undo is refused while the year has business after its opening month; the shared data has
// some, so the undo's year is cleared of it first (untimed, rolled back with the rest).
void clearLaterBusiness(db::Connection &c) {
    c.execute("DELETE FROM Qv_Subsidiary WHERE iYear = ? AND iMonth <> 0", {kYear});
    c.execute("DELETE FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth <> 0", {kYear});
    c.execute("DELETE FROM JustInVouch");
    c.execute("DELETE FROM CostJustVouch");
    c.execute("DELETE FROM Qv_Summary WHERE iYear = ? AND iMonth <> 0", {kYear});
}

void undoRun(benchmark::State &state, bench::Engine e, bool floor) {
    const int n = int(state.range(0));
    db::Connection &c = use(e, n);
    for (auto _ : state) {
        state.PauseTiming();
        c.BeginTrans();
        clearLaterBusiness(c);
        qc::QcPost post(kYear);
        if (!post.PostQc()) {
            c.RollbackTrans();
            return skip(state, post.message().key + QLatin1Char(' ') + post.failure());
        }
        state.ResumeTiming();
        if (floor) undoFloorWrites(c);
        else if (qc::QcUndo undo(kYear); !undo.UndoQcPost()) {
            c.RollbackTrans();
            return skip(state, QStringLiteral("the undo refused: ") + undo.refusal().key);
        }
        state.PauseTiming();
        const int left = c.scalar("SELECT COUNT(*) FROM Qv_Subsidiary WHERE cVouType IN ('33', '24') OR cAccounter IS NOT NULL").toInt();
        c.RollbackTrans();
        if (left != 0) return skip(state, QStringLiteral("the undo left %1 posted rows").arg(left));
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void Undo(benchmark::State &state, bench::Engine e) { undoRun(state, e, false); }
void UndoFloor(benchmark::State &state, bench::Engine e) { undoRun(state, e, true); }

void registerAll(bench::Engine e) {
    QList<int> sizes = {20000, 40000};
    const QString env = qEnvironmentVariable("QC_POST_ROWS");
    if (!env.isEmpty()) {
        sizes.clear();
        for (const QString &s : env.split(QLatin1Char(','))) sizes << s.trimmed().toInt();
    }
    bench::registerEach(e, {{"QcPostFloor", Floor}, {"QcPost", Posting}, {"QcUndoFloor", UndoFloor}, {"QcUndo", Undo},
                            {"QcPostHistoryFloor", FloorAfterHistory}, {"QcPostHistory", PostingAfterHistory}},
                        std::vector<int>(sizes.begin(), sizes.end()), 2, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    engines().clear();
    return 0;
}

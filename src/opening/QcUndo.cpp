#include "opening/QcUndo.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/Upsert.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/QcPost.h"
#include "options/OptionService.h"

namespace ledgerwick::qc {

namespace {

QString freeCols(const QString &pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

db::DbError noPeriod(qint16 year) {
    return db::DbError(db::DbError::Kind::Other,
                       messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Undo.NoPeriod"),
                                                                             {QString::number(year)}));
}

} // namespace

QcUndo::QcUndo(qint16 year) : year_(year) {}

void QcUndo::step(const QString &key) {
    if (progress_) progress_(done_, StepCount, key);
    ++done_;
}

// The costing start period of the year and the year's first and last day.
void QcUndo::periodDates() {
    Session &s = session();
    db::Connection &c = s.db();
    startPeriod_ = s.gOption ? s.gOption->GetYearStartPeriod(year_) : 1;
    const QString acc = s.gOption ? s.gOption->accId() : s.account();
    const db::Recordset p = c.query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ?"),
                                    {acc, int(year_), startPeriod_});
    begin_ = p.isEmpty() ? QDate() : DateOfValue(p.value(0));
    end_ = p.isEmpty() ? QDate() : DateOfValue(p.value(1));
    const db::Recordset y = c.query(QStringLiteral("SELECT MIN(dBegin), MAX(dEnd) FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ?"),
                                    {acc, int(year_)});
    yearStart_ = y.isEmpty() ? QDate() : DateOfValue(y.value(0));
    yearEnd_ = y.isEmpty() ? QDate() : DateOfValue(y.value(1));
}

bool QcUndo::HasLaterBusiness() {
    periodDates();
    session().dtBeginDate = begin_;
    session().dtEndDate = end_;
    if (!begin_.isValid()) throw noPeriod(year_);
    return laterBusiness(session().db());
}

// The probes, on the dates periodDates has read.
bool QcUndo::laterBusiness(db::Connection &c) {
    const QVariant begin = db::dateParam(begin_);
    const int y = year_;
    const QList<QPair<QString, db::Params>> probes = {
        // rows after the opening month, except reversal rows and false material returns that
        // carry no ledger voucher
        {QStringLiteral("SELECT 1 FROM Qv_Subsidiary WHERE iMonth <> 0 AND iYear = ? AND "
                        "((COALESCE(cVouType, '') <> '24' AND NOT (COALESCE(cBusType, '') = '假退料' "
                        "AND COALESCE(iAOutQuantity, 0) > 0 AND cPZID IS NULL)) OR (cVouType = '24' AND cPZID IS NOT NULL)) LIMIT 1"),
         {y}},
        {QStringLiteral("SELECT 1 FROM Qv_EnSubsidiary WHERE iMonth <> 0 AND iYear = ? LIMIT 1"), {y}},
        {QStringLiteral("SELECT 1 FROM JustInVouch WHERE dJVDate >= ? LIMIT 1"), {begin}},
        {QStringLiteral("SELECT 1 FROM CostJustVouch WHERE dCJVDate >= ? LIMIT 1"), {begin}},
        {QStringLiteral("SELECT 1 FROM Qv_Summary WHERE iYear = ? AND COALESCE(iperiod, 0) <> 0 AND iMonth <> 0 LIMIT 1"), {y}},
    };
    for (const auto &[sql, params] : probes)
        if (!c.query(sql, params).isEmpty()) return true;
    return false;
}

QString QcUndo::lockName(qint16 year) { return QStringLiteral("Qv_QcPost.") + QString::number(year); }

bool QcUndo::refuse(const QString &key, const QStringList &args) {
    refusal_ = {key, args};
    return false;
}

bool QcUndo::UndoQcPost() {
    Session &s = session();
    db::Connection &c = s.db();
    refusal_ = {};
    done_ = 0;
    step(QStringLiteral("Y6.Qv.Undo.Step.Check"));
    db::Transaction tx(c);
    // What the checks below read must hold until the commit: the year's lock row and its
    // month-end rows (the posting's first write) first, then the tables whose rows count as
    // later business, so that a booking meanwhile waits for the undo or is seen by it.
    db::takeLockRow(c, lockName(year_));
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = bFlag_Qv WHERE iYear = ?"), {int(year_)});
    db::holdOffWriters(c, {QStringLiteral("Qv_Subsidiary"), QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("JustInVouch"),
                           QStringLiteral("CostJustVouch"), QStringLiteral("Qv_Summary")});
    periodDates();
    session().dtBeginDate = begin_;
    session().dtEndDate = end_;
    if (!begin_.isValid() || !yearEnd_.isValid()) return refuse(QStringLiteral("Y6.Qv.Undo.NoPeriod"), {QString::number(year_)});
    if (!s.gOption || !s.gOption->IsYearPosted(QStringLiteral("Qv"), 0, year_))
        return refuse(QStringLiteral("Y6.Qv.Undo.NotPosted"), {QString::number(year_)});
    if (laterBusiness(c)) return refuse(QStringLiteral("Y6.Qv.Opening.Undo.LaterBusiness"));
    undoStatements(c);
    tx.commit();
    return true;
}

// The statements of the undo, on the dates periodDates has read.
void QcUndo::undoStatements(db::Connection &c) {
    const bool firstYear = IsFirstYear(year_);
    const int y = year_;
    const QVariant begin = db::dateParam(begin_);
    const QVariant dayBefore = db::dateParam(begin_.addDays(-1));
    const QVariant yearEnd = db::dateParam(yearEnd_);

    step(QStringLiteral("Y6.Qv.Undo.Step.Summary"));
    c.execute(QStringLiteral("DELETE FROM Qv_Summary WHERE iYear = ?"), {y});

    // The layers this year's posting carried in (kept on the year's begin): the opening rows'
    // links to them and the rows' stamps, with the codes and ids the posting made up from the
    // row's key, are cleared in one pass over the year's opening rows, then the layers go.
    step(QStringLiteral("Y6.Qv.Undo.Step.Layers"));
    const QString postedLayers = QStringLiteral("SELECT AutoID FROM Qv_Valuationass WHERE COALESCE(iPreYear, 0) = 1 "
                                                "AND dIKeepDate >= ? AND dIKeepDate <= ?");
    const QString linked = QStringLiteral("ValueID IN (%1)").arg(postedLayers);
    const QString stamped = QStringLiteral("(COALESCE(cVouType, '') <> '33' AND cAccounter IS NOT NULL)");
    const auto ifStamped = [&](const QString &col, const QString &value) {
        return QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %1 END").arg(col, stamped, value);
    };
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ValueID = CASE WHEN %1 THEN NULL ELSE ValueID END, %2, %3, %4, %5, "
                             "cPZID = CASE WHEN %6 AND cPZID = '0' THEN NULL ELSE cPZID END, "
                             "ID = CASE WHEN %6 AND ID = -AutoID AND cVouCode = CAST(-AutoID AS VARCHAR(20)) THEN NULL ELSE ID END, "
                             "cVouCode = CASE WHEN %6 AND cVouCode = CAST(-AutoID AS VARCHAR(20)) THEN NULL ELSE cVouCode END "
                             "WHERE iYear = ? AND iMonth = 0 AND (%6 OR %1)")
                  .arg(linked, ifStamped(QStringLiteral("cAccounter"), QStringLiteral("NULL")),
                       ifStamped(QStringLiteral("cHandler"), QStringLiteral("NULL")), ifStamped(QStringLiteral("cMaker"), QStringLiteral("NULL")),
                       ifStamped(QStringLiteral("dKeepDate"), QStringLiteral("NULL")), stamped),
              {begin, yearEnd, y, begin, yearEnd});
    c.execute(QStringLiteral("DELETE FROM Qv_Valuationass WHERE COALESCE(iPreYear, 0) = 1 AND dIKeepDate >= ? AND dIKeepDate <= ?"),
              {begin, yearEnd});
    step(QStringLiteral("Y6.Qv.Undo.Step.Stamps"));
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET dKeepDate = NULL, cAccounter = NULL, cHandler = NULL, cMaker = NULL "
                             "WHERE iMonth = 0 AND iYear = ?"),
              {y});

    // estimate rows of the first year and the reversal rows of the start period
    step(QStringLiteral("Y6.Qv.Undo.Step.Estimates"));
    if (firstYear)
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '33' AND iYear = ? AND iMonth = 0 AND dKeepDate >= ?"),
                  {y, dayBefore});
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '24' AND iYear = ? AND iMonth = ? AND dKeepDate >= ? "
                             "AND cPZID IS NULL"),
              {y, startPeriod_, dayBefore});

    step(QStringLiteral("Y6.Qv.Undo.Step.Sources"));
    if (firstYear) {
        const QDate qvStart = DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")));
        if (qvStart.isValid())
            c.execute(QStringLiteral("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 1 WHERE COALESCE(iRdsID, 0) <> 0 "
                                     "AND PSVID IN (SELECT PSVID FROM PurSettleVouch WHERE dSVDate < ?)"),
                      {db::dateParam(qvStart)});
    }
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?"), {y});
    if (firstYear) clearReceiptStamps(c);

    step(QStringLiteral("Y6.Qv.Undo.Step.Options"));
    if (firstYear) {
        c.execute(QStringLiteral("UPDATE AccInformation SET cValue = 'False' WHERE cSysID = 'Qv' AND cName = 'bKovin'"));
    } else {
        QString err;
        // a snapshot that fails ends the undo: the caller rolls everything back
        if (!SaveHisOption(err)) throw db::DbError(db::DbError::Kind::Other, err);
        SaveHisValuation(err);
        SetOpenAccFlag(2);
    }
    if (QcPost::optionIsTrue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bCalEnSubsidiaryForST")).toString()))
        c.execute(QStringLiteral("DELETE FROM bw_CO_DispatchListCost WHERE AutoID IN (SELECT AutoID FROM Qv_EnSubsidiary "
                                 "WHERE iYear = ? AND iMonth = 0)"),
                  {y});
    step(QStringLiteral("Y6.Qv.Undo.Step.Done"));
}

// The receipt lines the first year's posting took into its estimates: purchase and VMI receipts
// before the start not fully settled by then, the outsourced receipts and their material issues.
void QcUndo::clearReceiptStamps(db::Connection &c) {
    const QVariant begin = db::dateParam(begin_);
    const auto settledBefore = [](const QString &line, const QString &upso) {
        return QStringLiteral("COALESCE((SELECT SUM(COALESCE(s.iSVQuantity, 0)) FROM PurSettleVouchs s INNER JOIN PurSettleVouch h "
                              "ON h.PSVID = s.PSVID WHERE s.iRdsID = %1 AND s.cUpsoType = '%2' AND h.dSVDate < ?), 0)")
            .arg(line, upso);
    };
    const QDate mzStart = DateOfValue(GetAccInfoValue(QStringLiteral("Mz"), QStringLiteral("dMzStartDate")));
    if (mzStart.isValid()) {
        c.execute(QStringLiteral("UPDATE RdRecords01 SET cbAccounter = NULL, dbKeepDate = NULL WHERE ID IN (SELECT r.ID FROM RdRecord01 r "
                                 "WHERE r.bMzFirst = 1 OR (r.cVouchType = '01' AND COALESCE(r.cBusType, '') <> '委外加工' "
                                 "AND r.dDate >= ? AND r.dDate < ?)) AND round(iQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("RdRecords01.AutoID"), QStringLiteral("01"))),
                  {db::dateParam(mzStart), begin, begin});
        c.execute(QStringLiteral("UPDATE Mz_T_VMIUsedVouchs SET cbAccounter = NULL, dKeepDate = NULL WHERE ID IN (SELECT r.ID "
                                 "FROM Mz_T_VMIUsedVouch r WHERE r.bMzFirst = 1 OR (r.cVouchType = '70' AND r.dDate >= ? AND r.dDate < ?)) "
                                 "AND round(iConfirmQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("Mz_T_VMIUsedVouchs.AutoID"), QStringLiteral("70"))),
                  {db::dateParam(mzStart), begin, begin});
    }
    const QDate pnStart = DateOfValue(GetAccInfoValue(QStringLiteral("Pn"), QStringLiteral("dPnFirstDate")));
    if (pnStart.isValid()) {
        c.execute(QStringLiteral("UPDATE RdRecords01 SET cbAccounter = NULL, dbKeepDate = NULL WHERE COALESCE(iProductType, 0) <> 1 "
                                 "AND ID IN (SELECT r.ID FROM RdRecord01 r WHERE r.bPnFirst = 1 OR (r.cVouchType = '01' "
                                 "AND r.cBusType = '委外加工' AND r.dDate >= ? AND r.dDate < ?)) AND round(iQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("RdRecords01.AutoID"), QStringLiteral("01"))),
                  {db::dateParam(pnStart), begin, begin});
        c.execute(QStringLiteral("UPDATE RdRecords11 SET cbaccounter = NULL, dbKeepDate = NULL WHERE ID IN (SELECT ID FROM RdRecord11 "
                                 "WHERE cBusType = '委外发料' AND dDate < ? AND dDate >= ?)"),
                  {begin, db::dateParam(yearStart_)});
    }
}

bool QcUndo::SaveHisOption(QString &err) {
    try {
        Session &s = session();
        db::Connection &c = s.db();
        const int prev = year_ - 1;
        const QString style = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString();
        c.execute(QStringLiteral("DELETE FROM Qv_HisOption WHERE iYear = ?"), {prev});
        const QString user = s.gLogin->cUserName().isEmpty() ? s.gLogin->cUserId() : s.gLogin->cUserName();
        c.execute(QStringLiteral("INSERT INTO Qv_HisOption (cSysID, cName, cCaption, cValue, iYear, cCreator, dCreatedDate) "
                                 "VALUES ('Qv', 'cValueStyle', '存货核算方式', ?, ?, ?, ?)"),
                  {style, prev, user, db::dateParam(s.gLogin->CurDate())});
        c.execute(QStringLiteral("UPDATE Qv_HisOption SET "
                                 "iSubAutoid = (SELECT MAX(AutoID) FROM Qv_Subsidiary WHERE iYear <= ?), "
                                 "iEnSubAutoid = (SELECT MAX(AutoID) FROM Qv_EnSubsidiary WHERE iYear <= ?), "
                                 "iIndiAutoid = (SELECT MAX(AutoID) FROM Qv_Individual), "
                                 "iValuAutoid = (SELECT MAX(AutoID) FROM Qv_Valuationass) WHERE iYear = ?"),
                  {prev, prev, prev});
        return true;
    } catch (const db::DbError &e) {
        err = e.text();
        return false;
    }
}

bool QcUndo::SaveHisValuation(QString &) {
    db::Connection &c = session().db();
    const int prev = year_ - 1;
    for (const char *t : {"Qv_HisWarehouse", "Qv_HisInventory", "Qv_HisInvCheckFree"})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE iYear = ?").arg(QString::fromLatin1(t)), {prev});
    c.execute(QStringLiteral("INSERT INTO Qv_HisWarehouse (cWhCode, cWhValueStyle, cDepCode, iYear) "
                             "SELECT cWhCode, cWhValueStyle, cDepCode, CAST(? AS INTEGER) FROM Warehouse"),
              {prev});
    const QString invCols = QStringLiteral("cInvCode, cValueType, %1, %2, iInvRCost")
                                .arg(freeCols(QStringLiteral("bFree%1"), 1, 10), freeCols(QStringLiteral("bCheckFree%1"), 1, 10));
    c.execute(QStringLiteral("INSERT INTO Qv_HisInventory (%1, iYear) SELECT %1, CAST(? AS INTEGER) FROM Inventory").arg(invCols), {prev});
    const QString freeCheck = QStringLiteral("InvChkFreeGuid, cInvCode, %1, fInvRCost").arg(freeCols(QStringLiteral("cFree%1"), 1, 10));
    c.execute(QStringLiteral("INSERT INTO Qv_HisInvCheckFree (%1, iYear) SELECT %1, CAST(? AS INTEGER) FROM InvCheckFree").arg(freeCheck), {prev});
    return true;
}

} // namespace ledgerwick::qc

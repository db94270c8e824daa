#include "opening/QcUndo.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/StatementCache.h"
#include "db/Upsert.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/QcPost.h"
#include "options/OptionService.h"

#include <QHash>
#include <QSet>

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

// Options as GetAccInfoValue reads them (the first row of the module and name, a NULL or a
// missing one as ""), several in one read; keyed "module/name" in lower case.
using OptionNames = QList<std::pair<const char *, const char *>>;

db::Batched accInfoStatement(const OptionNames &names) {
    QStringList any;
    db::Params params;
    for (const auto &[module, name] : names) {
        any << QStringLiteral("(LOWER(cSysID) = LOWER(?) AND LOWER(cName) = LOWER(?))");
        params << QString::fromLatin1(module) << QString::fromLatin1(name);
    }
    return {QStringLiteral("SELECT LOWER(cSysID), LOWER(cName), cValue FROM AccInformation WHERE ") + any.join(QStringLiteral(" OR ")),
            params};
}

QHash<QString, QVariant> accInfoValues(const db::Recordset &rs, const OptionNames &names) {
    QHash<QString, QVariant> out;
    for (const auto &[module, name] : names)
        out.insert(QString::fromLatin1(module).toLower() + QLatin1Char('/') + QString::fromLatin1(name).toLower(), QString());
    QSet<QString> seen;
    for (const auto &row : rs.rows()) {
        const QString key = row.value(0).toString() + QLatin1Char('/') + row.value(1).toString();
        if (seen.contains(key) || !out.contains(key)) continue;
        seen.insert(key);
        if (!row.value(2).isNull()) out.insert(key, row.value(2));
    }
    return out;
}

// The first period of the account holding the day, as the option service and IsFirstYear look
// it up (iYear, iID).
db::Batched periodOfDay(const QString &acc, const QDate &day) {
    return {QStringLiteral("SELECT iYear, iID FROM Oq_Period WHERE cAcc_ID = ? AND dBegin <= ? AND dEnd >= ? "
                           "AND bIsDelete = 0 ORDER BY iYear, iID LIMIT 1"),
            {acc, db::dateParam(day), db::dateParam(day)}};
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
    // the start period's dates and the year's, in one read
    const db::Recordset p = c.query(QStringLiteral("SELECT p.dBegin, p.dEnd, y.b, y.e FROM (SELECT MIN(dBegin) AS b, MAX(dEnd) AS e "
                                                   "FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ?) y LEFT JOIN Oq_Period p "
                                                   "ON p.cAcc_ID = ? AND p.iYear = ? AND p.iID = ?"),
                                    {acc, int(year_), acc, int(year_), startPeriod_});
    begin_ = p.isEmpty() ? QDate() : DateOfValue(p.value(0));
    end_ = p.isEmpty() ? QDate() : DateOfValue(p.value(1));
    yearStart_ = p.isEmpty() ? QDate() : DateOfValue(p.value(2));
    yearEnd_ = p.isEmpty() ? QDate() : DateOfValue(p.value(3));
}

// The same from every period of the year (iID, dBegin, dEnd), read before the start period was known.
void QcUndo::periodDates(const db::Recordset &periods) {
    begin_ = end_ = yearStart_ = yearEnd_ = QDate();
    bool found = false;
    for (const auto &row : periods.rows()) {
        const QDate b = DateOfValue(row.value(1)), e = DateOfValue(row.value(2));
        if (b.isValid() && (!yearStart_.isValid() || b < yearStart_)) yearStart_ = b;
        if (e.isValid() && (!yearEnd_.isValid() || e > yearEnd_)) yearEnd_ = e;
        if (!found && !row.value(0).isNull() && row.value(0).toInt() == startPeriod_) {
            found = true;
            begin_ = b;
            end_ = e;
        }
    }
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
    // one read for all of them
    QStringList any;
    db::Params values;
    for (const auto &[sql, params] : probes) {
        any << QStringLiteral("EXISTS (%1)").arg(sql);
        values += params;
    }
    // kept prepared: planning the five probes costs twenty times running them, and a clerk who
    // posts and undoes runs the same text every time
    return db::preparedStatement(c, QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(any.join(QStringLiteral(" OR "))))
               ->scalar(values)
               .toInt() == 1;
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
    const int y = year_;
    const QString acc = s.gOption ? s.gOption->accId() : s.account();
    const OptionNames optionNames = {{"Qv", "dQvStartDate"}, {"Mz", "dMzStartDate"}, {"Pn", "dPnFirstDate"},
                                     {"Qv", "bCalEnSubsidiaryForST"}, {"Qv", "dQvFirstDate"}};
    db::Transaction tx(c);
    // What the checks below read must hold until the commit: the year's lock row and its
    // month-end rows (the posting's first write) first, then the tables whose rows count as
    // later business, so that a booking meanwhile waits for the undo or is seen by it. The
    // reads the checks start from go in the same exchange, after the locks: under load every
    // exchange waits for a server core.
    QList<db::Batched> hold = db::lockRowStatements(c, lockName(year_));
    hold.append({QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = bFlag_Qv WHERE iYear = ?"), {y}});
    hold += db::holdOffWritersStatements(c, {QStringLiteral("Qv_Subsidiary"), QStringLiteral("Qv_EnSubsidiary"),
                                             QStringLiteral("JustInVouch"), QStringLiteral("CostJustVouch"), QStringLiteral("Qv_Summary")});
    const qsizetype reads = hold.size();
    hold.append(options::OptionService::valuesStatement(QStringLiteral("Qv"), {QStringLiteral("dQvStartDate"), QStringLiteral("bKovin")}));
    hold.append({QStringLiteral("SELECT bFlag_Qv FROM Dz_mend WHERE iYear = ? AND iPeriod = 0"), {y}});
    hold.append(accInfoStatement(optionNames));
    hold.append({QStringLiteral("SELECT iID, dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ?"), {acc, y}});
    const QList<db::Recordset> got = c.runTogether(hold);
    const QStringList qv = options::OptionService::valuesFrom(got[reads], 2);
    const QDate qvStart = options::OptionService::dateOfText(qv[0]);
    const db::Recordset &flag = got[reads + 1];
    const QHash<QString, QVariant> opt = accInfoValues(got[reads + 2], optionNames);

    // the start period (GetYearStartPeriod) and the first year (IsFirstYear): each a look-up of
    // the period holding an option's day, both in one exchange
    const QDate first = DateOfValue(opt.value(QStringLiteral("qv/dqvfirstdate")));
    QList<db::Batched> lookups;
    if (s.gOption && qvStart.isValid()) lookups.append(periodOfDay(s.gOption->accId(), qvStart));
    if (first.isValid()) lookups.append(periodOfDay(s.gLogin->cAcc_Id(), first));
    const QList<db::Recordset> found = lookups.isEmpty() ? QList<db::Recordset>() : c.runTogether(lookups);
    startPeriod_ = 1;
    if (s.gOption && qvStart.isValid()) {
        const db::Recordset &p = found.constFirst();
        const int periodYear = p.isEmpty() ? qvStart.year() : p.toInt(QStringLiteral("iYear"));
        const int month = p.isEmpty() ? qvStart.month() : p.toInt(QStringLiteral("iID"));
        if (periodYear == year_ && month > 0) startPeriod_ = month;
    }
    const bool firstYear = !first.isValid() || found.constLast().isEmpty() || found.constLast().toInt(QStringLiteral("iYear")) == year_;

    periodDates(got[reads + 3]);
    session().dtBeginDate = begin_;
    session().dtEndDate = end_;
    if (!begin_.isValid() || !yearEnd_.isValid()) return refuse(QStringLiteral("Y6.Qv.Undo.NoPeriod"), {QString::number(year_)});
    // as IsYearPosted: the year's closing flag, or the first year's mark in bKovin
    const bool posted = (!flag.isEmpty() && !flag.value(0).isNull() && flag.value(0).toInt() != 0) ||
                        (qv[1] == QLatin1String("True") && qvStart.isValid() && qvStart.year() == year_);
    if (!s.gOption || !posted) return refuse(QStringLiteral("Y6.Qv.Undo.NotPosted"), {QString::number(year_)});
    if (laterBusiness(c)) return refuse(QStringLiteral("Y6.Qv.Opening.Undo.LaterBusiness"));
    QList<db::Batched> writes;
    undoStatements(c, writes, firstYear, opt);
    tx.commitWith(writes);
    return true;
}

// The statements of the undo, on the dates periodDates has read.
void QcUndo::undoStatements(db::Connection &c, QList<db::Batched> &writes, bool firstYear, const QHash<QString, QVariant> &opt) {
    const int y = year_;
    const QVariant begin = db::dateParam(begin_);
    const QVariant dayBefore = db::dateParam(begin_.addDays(-1));
    const QVariant yearEnd = db::dateParam(yearEnd_);

    step(QStringLiteral("Y6.Qv.Undo.Step.Summary"));
    writes.append({QStringLiteral("DELETE FROM Qv_Summary WHERE iYear = ?"), {y}});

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
    writes.append({QStringLiteral("UPDATE Qv_Subsidiary SET ValueID = CASE WHEN %1 THEN NULL ELSE ValueID END, %2, %3, %4, %5, "
                             "cPZID = CASE WHEN %6 AND cPZID = '0' THEN NULL ELSE cPZID END, "
                             "ID = CASE WHEN %6 AND ID = -AutoID AND cVouCode = CAST(-AutoID AS VARCHAR(20)) THEN NULL ELSE ID END, "
                             "cVouCode = CASE WHEN %6 AND cVouCode = CAST(-AutoID AS VARCHAR(20)) THEN NULL ELSE cVouCode END "
                             "WHERE iYear = ? AND iMonth = 0 AND (%6 OR %1)")
                  .arg(linked, ifStamped(QStringLiteral("cAccounter"), QStringLiteral("NULL")),
                       ifStamped(QStringLiteral("cHandler"), QStringLiteral("NULL")), ifStamped(QStringLiteral("cMaker"), QStringLiteral("NULL")),
                       ifStamped(QStringLiteral("dKeepDate"), QStringLiteral("NULL")), stamped),
              {begin, yearEnd, y, begin, yearEnd}});
    writes.append({QStringLiteral("DELETE FROM Qv_Valuationass WHERE COALESCE(iPreYear, 0) = 1 AND dIKeepDate >= ? AND dIKeepDate <= ?"),
              {begin, yearEnd}});
    step(QStringLiteral("Y6.Qv.Undo.Step.Stamps"));
    writes.append({QStringLiteral("UPDATE Qv_EnSubsidiary SET dKeepDate = NULL, cAccounter = NULL, cHandler = NULL, cMaker = NULL "
                             "WHERE iMonth = 0 AND iYear = ?"),
              {y}});

    // estimate rows of the first year and the reversal rows of the start period
    step(QStringLiteral("Y6.Qv.Undo.Step.Estimates"));
    if (firstYear)
        writes.append({QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '33' AND iYear = ? AND iMonth = 0 AND dKeepDate >= ?"),
                  {y, dayBefore}});
    writes.append({QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouType = '24' AND iYear = ? AND iMonth = ? AND dKeepDate >= ? "
                             "AND cPZID IS NULL"),
              {y, startPeriod_, dayBefore}});

    step(QStringLiteral("Y6.Qv.Undo.Step.Sources"));
    if (firstYear) {
        const QDate qvStart = DateOfValue(opt.value(QStringLiteral("qv/dqvstartdate")));
        if (qvStart.isValid())
            writes.append({QStringLiteral("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 1 WHERE COALESCE(iRdsID, 0) <> 0 "
                                     "AND PSVID IN (SELECT PSVID FROM PurSettleVouch WHERE dSVDate < ?)"),
                      {db::dateParam(qvStart)}});
    }
    writes.append({QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?"), {y}});
    if (firstYear)
        clearReceiptStamps(writes, DateOfValue(opt.value(QStringLiteral("mz/dmzstartdate"))),
                           DateOfValue(opt.value(QStringLiteral("pn/dpnfirstdate"))));

    step(QStringLiteral("Y6.Qv.Undo.Step.Options"));
    if (firstYear) {
        writes.append({QStringLiteral("UPDATE AccInformation SET cValue = 'False' WHERE cSysID = 'Qv' AND cName = 'bKovin'")});
    } else {
        QString err;
        // the snapshots read what the writes before them left
        c.runTogether(writes);
        writes.clear();
        // a snapshot that fails ends the undo: the caller rolls everything back
        if (!SaveHisOption(err)) throw db::DbError(db::DbError::Kind::Other, err);
        SaveHisValuation(err);
        SetOpenAccFlag(2);
    }
    if (QcPost::optionIsTrue(opt.value(QStringLiteral("qv/bcalensubsidiaryforst")).toString()))
        writes.append({QStringLiteral("DELETE FROM bw_CO_DispatchListCost WHERE AutoID IN (SELECT AutoID FROM Qv_EnSubsidiary "
                                 "WHERE iYear = ? AND iMonth = 0)"),
                  {y}});
    step(QStringLiteral("Y6.Qv.Undo.Step.Done"));
}

// The receipt lines the first year's posting took into its estimates: purchase and VMI receipts
// before the start not fully settled by then, the outsourced receipts and their material issues.
void QcUndo::clearReceiptStamps(QList<db::Batched> &writes, const QDate &mzStart, const QDate &pnStart) {
    const QVariant begin = db::dateParam(begin_);
    const auto settledBefore = [](const QString &line, const QString &upso) {
        return QStringLiteral("COALESCE((SELECT SUM(COALESCE(s.iSVQuantity, 0)) FROM PurSettleVouchs s INNER JOIN PurSettleVouch h "
                              "ON h.PSVID = s.PSVID WHERE s.iRdsID = %1 AND s.cUpsoType = '%2' AND h.dSVDate < ?), 0)")
            .arg(line, upso);
    };
    if (mzStart.isValid()) {
        writes.append({QStringLiteral("UPDATE RdRecords01 SET cbAccounter = NULL, dbKeepDate = NULL WHERE ID IN (SELECT r.ID FROM RdRecord01 r "
                                 "WHERE r.bMzFirst = 1 OR (r.cVouchType = '01' AND COALESCE(r.cBusType, '') <> '委外加工' "
                                 "AND r.dDate >= ? AND r.dDate < ?)) AND round(iQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("RdRecords01.AutoID"), QStringLiteral("01"))),
                  {db::dateParam(mzStart), begin, begin}});
        writes.append({QStringLiteral("UPDATE Mz_T_VMIUsedVouchs SET cbAccounter = NULL, dKeepDate = NULL WHERE ID IN (SELECT r.ID "
                                 "FROM Mz_T_VMIUsedVouch r WHERE r.bMzFirst = 1 OR (r.cVouchType = '70' AND r.dDate >= ? AND r.dDate < ?)) "
                                 "AND round(iConfirmQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("Mz_T_VMIUsedVouchs.AutoID"), QStringLiteral("70"))),
                  {db::dateParam(mzStart), begin, begin}});
    }
    if (pnStart.isValid()) {
        writes.append({QStringLiteral("UPDATE RdRecords01 SET cbAccounter = NULL, dbKeepDate = NULL WHERE COALESCE(iProductType, 0) <> 1 "
                                 "AND ID IN (SELECT r.ID FROM RdRecord01 r WHERE r.bPnFirst = 1 OR (r.cVouchType = '01' "
                                 "AND r.cBusType = '委外加工' AND r.dDate >= ? AND r.dDate < ?)) AND round(iQuantity - %1, 6) <> 0")
                      .arg(settledBefore(QStringLiteral("RdRecords01.AutoID"), QStringLiteral("01"))),
                  {db::dateParam(pnStart), begin, begin}});
        writes.append({QStringLiteral("UPDATE RdRecords11 SET cbaccounter = NULL, dbKeepDate = NULL WHERE ID IN (SELECT ID FROM RdRecord11 "
                                 "WHERE cBusType = '委外发料' AND dDate < ? AND dDate >= ?)"),
                  {begin, db::dateParam(yearStart_)}});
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

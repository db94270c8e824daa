/*
 * Answers questions about an account's costing calendar, start dates and closed months by querying
 * the connection it is handed. No state is kept between calls, so each answer reflects the tables
 * at that moment. Questions that turn a date into a period, or a period into dates, first settle
 * the account through accountOf and then read the period calendar, while closing questions read
 * Dz_mend. GetCheckString differs in that it returns a piece of SQL for the caller to place in its
 * own statement.
 */
#include "suite/YearOpenProcedures.h"

#include "host/CommonLogin.h"
#include "host/PeriodCalendar.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"

namespace suite {

namespace {

// An empty accId stands for the smallest account number in the calendar. With no calendar rows MIN
// yields NULL, so the result is an empty string.
QString accountOf(db::Connection &c, const QString &accId) {
    if (!accId.isEmpty()) return accId;
    return c.scalar(QStringLiteral("SELECT MIN(cAcc_ID) FROM Oq_Period")).toString();
}

// NULLIF turns an empty stored value into NULL so that the default applies to it as well.
QDate optionDate(db::Connection &c, const QString &module, const QString &name) {
    const QVariant v = c.scalar(QStringLiteral("SELECT COALESCE(NULLIF(cValue, ''), cDefault) FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                                {module, name});
    // Only the first ten characters are parsed, so a time part does no harm: "2024-03-01 00:00:00"
    // gives 2024-03-01. Text that is no ISO date gives an invalid QDate, which the callers test.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

int ClsQvPub::iFxStartMonth(int year, db::Connection &conn, const QString &accId) {
    const QDate start = optionDate(conn, QStringLiteral("Qv"), QStringLiteral("dFxStartDate"));
    // With a start date of 2023-05-10, year 2022 gives 0 here, 2024 gives 1 on the next line, and
    // only 2023 itself needs the calendar to find the period.
    if (!start.isValid() || start.year() > year) return 0;
    if (start.year() < year) return 1;
    return host::PeriodCalendar(conn, accountOf(conn, accId)).periodOf(year, start);
}

// The option's name is put together from the module, so "Qv" reads dQvStartDate, a different
// option from the dFxStartDate that iFxStartMonth uses.
void ClsQvPub::StartMonthYear(int &month, int &year, db::Connection &conn, const QString &module, const QString &accId) {
    month = year = 0;
    const QDate start = optionDate(conn, module, QStringLiteral("d") + module + QStringLiteral("StartDate"));
    if (!start.isValid()) return;
    year = start.year();
    month = host::PeriodCalendar(conn, accountOf(conn, accId)).periodOf(year, start);
}

QString ClsQvPub::GetAccInformation(const QString &module, const QString &name, db::Connection &conn) {
    // Unlike optionDate, a stored empty value is returned as empty here; only NULL falls back to
    // the default.
    return conn.scalar(QStringLiteral("SELECT COALESCE(cValue, cDefault) FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name})
        .toString();
}

bool ClsQvPub::GetMonthState(int month, int year, db::Connection &conn) {
    // A NULL bFlag_Qv fails the comparison and a month without a row counts nothing, so both read
    // as not closed. CurPeriod treats a NULL flag the same way.
    return conn.scalar(QStringLiteral("SELECT count(*) FROM Dz_mend WHERE iYear = ? AND iPeriod = ? AND bFlag_Qv <> 0"),
                       {year, qMax(month, 1)})
               .toInt() > 0;
}

QStringList ClsQvPub::GetQvUsedYears(const QString &accId, db::Connection &conn) {
    QStringList out;
    const db::Recordset rs = conn.query(
        QStringLiteral("SELECT DISTINCT iYear FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 AND iYear < 9999 ORDER BY iYear"),
        {accountOf(conn, accId)});
    for (const auto &row : rs.rows()) out << QString::number(row.value(0).toInt());
    return out;
}

bool ClsQvPub::iGetFXStartEndDate(int year, int month, QDate &start, QDate &end, db::Connection &conn, const QString &accId) {
    return host::PeriodCalendar(conn, accountOf(conn, accId)).dates(year, month, start, end);
}

void ClsQvPub::GetPeriodFromDate(int &year, int &month, const QDate &date, db::Connection &conn, const QString &accId) {
    // Both results are cleared first, so an invalid date or one outside the calendar leaves 0 and
    // not the caller's old values.
    year = month = 0;
    if (!date.isValid()) return;
    const QVariant d = db::dateParam(date);
    // Both ends of a period are inclusive. Should periods overlap, the earliest year and then the
    // lowest iID wins, which keeps the answer stable.
    const db::Recordset rs = conn.query(QStringLiteral("SELECT iYear, iID FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 "
                                                       "AND dBegin <= ? AND dEnd >= ? ORDER BY iYear, iID LIMIT 1"),
                                        {accountOf(conn, accId), d, d});
    if (rs.isEmpty()) return;
    year = rs.value(QStringLiteral("iYear")).toInt();
    month = rs.value(QStringLiteral("iID")).toInt();
}
bool ClsQvPub::IsFxFinishQC(const QString &year, db::Connection &conn) {
    return conn.scalar(QStringLiteral("SELECT cValue FROM AccInformation_Year WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = ?"),
                       {year.toInt()})
               .toString()
               .trimmed() == QLatin1String("1");
}

int ClsQvPub::CurPeriodYear(db::Connection &conn, int year) {
    if (year > 0) return year;
    // the earliest year with a month not closed: a next year's calendar made early is not
    // current yet (KjF_GetCurPeriod() reads the calendar the same way)
    return conn.scalar(QStringLiteral("SELECT COALESCE((SELECT MIN(iYear) FROM Dz_mend WHERE iPeriod BETWEEN 1 AND 12 AND COALESCE(bFlag_Qv, 0) = 0), "
                                      "(SELECT MAX(iYear) FROM Dz_mend))"))
        .toInt();
}

int ClsQvPub::CurPeriod(db::Connection &conn, int year) {
    // The lowest open month wins even if a later one is closed: with January to March closed the
    // answer is 4. MIN over no rows is NULL, which becomes 12 below, also for a year without rows.
    const QVariant open = conn.scalar(QStringLiteral("SELECT MIN(iPeriod) FROM Dz_mend WHERE iYear = ? AND iPeriod BETWEEN 1 AND 12 "
                                                     "AND COALESCE(bFlag_Qv, 0) = 0"),
                                      {CurPeriodYear(conn, year)});
    return open.isNull() ? 12 : open.toInt();
}

void ClsQvPub::GetDateFromPeriod(int &year, int &month, QDate &begin, QDate &end, db::Connection &conn, const QString &accId) {
    host::PeriodCalendar(conn, accountOf(conn, accId)).dates(year, month, begin, end);
}

QString ClsQvPub::GetCheckString(const QString &column, const QString &kind, const std::shared_ptr<host::HostLogin> &login,
                                 db::Connection &) {
    // The column is written into the SQL text and cannot be bound, so it must be a plain
    // identifier. The dot is replaced in a copy only, which lets a qualified name such as
    // "t.cInvCode" pass.
    if (!login || !db::isPlainIdentifier(QString(column).replace(u'.', u'_'))) return {};
    const QString rightKind = kind == QStringLiteral("存货") ? QStringLiteral("Inventory")
                              : kind == QStringLiteral("仓库") ? QStringLiteral("Warehouse")
                              : kind == QStringLiteral("部门") ? QStringLiteral("Department")
                              : kind == QStringLiteral("操作员") ? QStringLiteral("User")
                                                                  : QString();
    if (rightKind.isEmpty()) return {};
    const host::AuthIds ids = host::CommonLogin(login).GetAuthIds(rightKind, QStringLiteral("R"));
    if (!ids.limited) return {};
    // A limited user without any codes needs a condition that is false for each row, since an
    // empty IN list is not valid on every engine.
    if (ids.ids.isEmpty()) return QStringLiteral("1=0");
    QStringList quoted;
    // The loop takes each id by value because replace() changes it in place. The ids A1 and O'B
    // become ('A1','O''B').
    for (QString id : ids.ids) quoted << QLatin1Char('\'') + id.replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
    const QString list = QLatin1Char('(') + quoted.join(u',') + QLatin1Char(')');
    // For this kind the column holds user names while the rights list holds ids, so the ids are
    // translated through Oq_user.
    if (rightKind == QLatin1String("User"))
        return column + QStringLiteral(" IN (SELECT cUser_Name FROM Oq_user WHERE cUser_Id IN ") + list + QLatin1Char(')');
    return column + QStringLiteral(" IN ") + list;
}

QString ClsQvPub::CreateGUID() { return host::OsFacilities::NewGuid(); }

QString ClsQvPub::GetComputerName() { return host::SysInfo::stationName(); }

QString ClsQvPub::GetCurrentSessionID() { return QString::number(host::SessionNumberSource::current()); }

void Qv_TurnOverNewJustVouch(db::Connection &, int oldYear, const QString &stagingTable, const QDate &dayBefore, const QDate &openingDate,
                             const QString &, const QString &, const QString &methodList) {
    // Only the arguments are checked and the database is not touched; the connection, user and
    // costing basis are not looked at.
    if (oldYear <= 0 || !db::isPlainIdentifier(stagingTable) || !dayBefore.isValid() || !openingDate.isValid() || methodList.isEmpty())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("Qv_TurnOverNewJustVouch: bad arguments"));
}

} // namespace suite

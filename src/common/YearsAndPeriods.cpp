/*
 * Reads the account's settings and its calendar from the database and turns the stored values into
 * dates and yes/no answers. Settings come from AccInformation through GetAccInfoValue, on which
 * GetYearOption and IsFirstYear build; periods come from Oq_Period. DateOfValue reads whatever
 * form a date was stored in, and IsoDate gives it back as text. Apart from IsCalEnSubsidiaryForST,
 * which is handed a connection, the queries use the session's database, so the session must be
 * open first.
 */
#include "common/YearsAndPeriods.h"

#include "common/Session.h"
#include "db/Upsert.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ledgerwick {

QString IsoDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Text needs the year first: "2024/3/5 10:00" gives 5 March 2024. "2024-02-30" fits the pattern
// too, but QDate rejects the day, so the result is invalid as well.
QDate DateOfValue(const QVariant &value) {
    if (value.isNull() || !value.isValid()) return {};
    if (value.metaType().id() == QMetaType::QDate) return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // year first, with '-', '/' or '.' between the parts, an optional time after
    static const QRegularExpression re(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T].*)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QVariant GetAccInfoValue(const QString &module, const QString &name) {
    db::Recordset rs = session().db().query(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE LOWER(cSysID) = LOWER(?) AND LOWER(cName) = LOWER(?)"),
        {module, name});
    QVariant result = QString();
    if (!rs.Eof() && !rs.isNull(QStringLiteral("cValue"))) result = rs.value(QStringLiteral("cValue"));
    rs.Close();
    return result;
}

QVariant GetYearOption(const QString &module, const QString &name, qint16 year) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("cvaluestyle")) {
        // A history row holds up to and including its iYear, so the nearest row at or after the
        // year counts. With rows for 2021 and 2024, year 2022 takes the 2024 row; year 2025 finds
        // none and takes the current setting.
        db::Recordset rs = session().db().query(
            QStringLiteral("SELECT cValue FROM Qv_HisOption WHERE LOWER(cName) = 'cvaluestyle' AND iYear >= ? "
                           "ORDER BY iYear LIMIT 1"),
            {int(year)});
        if (!rs.Eof()) {
            QVariant v = rs.value(QStringLiteral("cValue"));
            rs.Close();
            return v;
        }
        rs.Close();
        return GetAccInfoValue(module, name);
    }
    if (lower == QLatin1String("dqvstartdate")) {
        const QVariant v = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"));
        const QDate d = DateOfValue(v);
        // A value that is no date goes back unchanged, including the "" of an unset option.
        if (!d.isValid()) return v;
        // With 2023-05-10 stored, year 2023 gives "2023-05-10" and year 2024 gives "2024-01-01".
        if (d.year() != year) return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
        return IsoDate(d);
    }
    return GetAccInfoValue(module, name);
}

// The year is taken from the period that contains the first date, not from the date itself: if
// 2023-12-28 lies in a period of 2024, then 2024 is the first year. Without a first date, or
// without a period around it, any year passes.
bool IsFirstYear(qint16 year) {
    const QDate first = DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvFirstDate")));
    if (!first.isValid()) return true;
    db::Recordset rs = session().db().query(
        QStringLiteral("SELECT iYear FROM Oq_Period WHERE dBegin <= ? AND dEnd >= ? AND cAcc_ID = ? AND bIsDelete = 0"),
        {db::dateParam(first), db::dateParam(first), session().gLogin->cAcc_Id()});
    const bool answer = rs.Eof() || rs.toInt(QStringLiteral("iYear")) == year;
    rs.Close();
    return answer;
}

bool IsYearEditable(qint16 year) {
    const QString loginYear = session().gLogin->cIYear();
    if (session().gOption->yearValue() != loginYear) return false;
    bool ok = false;
    // toInt runs before ok is read, so a login year that is no number fails even when year is 0.
    if (loginYear.trimmed().toInt(&ok) != year || !ok) return false;
    return session().gOption->yearRestriction(year).isEmpty();
}

// The login year is part of the key, so setting the flag in 2024 leaves the row of 2023 as it was.
void SetOpenAccFlag(qint16 flag) {
    const int year = session().gLogin->cIYear().trimmed().toInt();
    db::Connection &c = session().db();
    // a stored row keeps its caption and flags; only the value changes
    db::upsertRow(c, QStringLiteral("AccInformation_Year"),
                  {{QStringLiteral("cSysID"), QStringLiteral("Qv")}, {QStringLiteral("cName"), QStringLiteral("OpenAccFlag")},
                   {QStringLiteral("iYear"), year}},
                  {{QStringLiteral("cCaption"), QStringLiteral("存货核算开账标志_0未开帐_1开账_2调整开账")},
                   {QStringLiteral("cValue"), QString::number(flag)}, {QStringLiteral("cDefault"), QStringLiteral("0")},
                   {QStringLiteral("bVisible"), 1}, {QStringLiteral("bEnable"), 1}},
                  {QStringLiteral("cValue")});
}

bool IsCalEnSubsidiaryForST(db::Connection &connection) {
    db::Recordset rs = connection.query(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE LOWER(cSysID) = 'qv' "
                       "AND LOWER(cName) = 'bcalensubsidiaryforst' AND cValue = '1'"));
    // The query itself asks for '1', so a missing row, a null or any other text means off.
    const bool on = rs.RecordCount() > 0;
    rs.Close();
    return on;
}

bool GetPeriodDate(qint16 period, QString *begin, QString *end) {
    db::Recordset rs = session().db().query(
        QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ? AND bIsDelete = 0"),
        {session().gLogin->cAcc_Id(), session().gLogin->cIYear().trimmed().toInt(), int(period)});
    if (rs.Eof()) {
        rs.Close();
        return false;
    }
    // Columns are read by position, so the SELECT must keep dBegin before dEnd. A null date comes
    // out as empty text.
    if (begin) *begin = IsoDate(DateOfValue(rs.value(0)));
    if (end) *end = IsoDate(DateOfValue(rs.value(1)));
    rs.Close();
    return true;
}

} // namespace ledgerwick

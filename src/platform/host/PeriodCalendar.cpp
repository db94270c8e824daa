/*
 * Answers questions about an account's periods with one query per call and keeps no results, so an
 * answer reflects the table as the connection sees it then. The connection is held by reference
 * and must outlive the object.
 */
#include "host/PeriodCalendar.h"

namespace host {

int PeriodCalendar::periodOf(int year, const QDate &date) const {
    if (!date.isValid()) return 0;
    const QVariant d = db::dateParam(date);
    // Both ends count: a period from 1 to 31 January holds the 31st. If periods overlap, the
    // lowest iID wins.
    const QVariant v = c_.scalar(QStringLiteral("SELECT iID FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND bIsDelete = 0 "
                                                "AND dBegin <= ? AND dEnd >= ? ORDER BY iID LIMIT 1"),
                                 {acc_, year, d, d});
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

bool PeriodCalendar::dates(int year, int period, QDate &begin, QDate &end) const {
    const db::Recordset rs = c_.query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? "
                                                     "AND iID = ? AND bIsDelete = 0"),
                                      {acc_, year, period});
    if (rs.isEmpty()) {
        begin = end = QDate();
        return false;
    }
    begin = rs.value(QStringLiteral("dBegin")).toDate();
    end = rs.value(QStringLiteral("dEnd")).toDate();
    // A row lacking either date also answers false.
    return begin.isValid() && end.isValid();
}

bool PeriodCalendar::hasYear(int year) const {
    return c_.scalar(QStringLiteral("SELECT count(*) FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND bIsDelete = 0"),
                     {acc_, year})
               .toInt() > 0;
}

} // namespace host

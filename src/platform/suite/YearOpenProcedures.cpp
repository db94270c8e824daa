#include "suite/YearOpenProcedures.h"

#include "host/PeriodCalendar.h"

namespace suite {

namespace {

QString accountOf(db::Connection &c, const QString &accId) {
    if (!accId.isEmpty()) return accId;
    return c.scalar(QStringLiteral("SELECT MIN(cAcc_ID) FROM Oq_Period")).toString();
}

QDate optionDate(db::Connection &c, const QString &module, const QString &name) {
    const QVariant v = c.scalar(QStringLiteral("SELECT COALESCE(NULLIF(cValue, ''), cDefault) FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                                {module, name});
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

int ClsQvPub::iFxStartMonth(int year, db::Connection &conn, const QString &accId) {
    const QDate start = optionDate(conn, QStringLiteral("Qv"), QStringLiteral("dFxStartDate"));
    if (!start.isValid() || start.year() > year) return 0;
    if (start.year() < year) return 1;
    return host::PeriodCalendar(conn, accountOf(conn, accId)).periodOf(year, start);
}

void ClsQvPub::StartMonthYear(int &month, int &year, db::Connection &conn, const QString &module, const QString &accId) {
    month = year = 0;
    const QDate start = optionDate(conn, module, QStringLiteral("d") + module + QStringLiteral("StartDate"));
    if (!start.isValid()) return;
    year = start.year();
    month = host::PeriodCalendar(conn, accountOf(conn, accId)).periodOf(year, start);
}

void Qv_TurnOverNewJustVouch(db::Connection &, int oldYear, const QString &stagingTable, const QDate &dayBefore, const QDate &openingDate,
                             const QString &, const QString &, const QString &methodList) {
    if (oldYear <= 0 || !db::isPlainIdentifier(stagingTable) || !dayBefore.isValid() || !openingDate.isValid() || methodList.isEmpty())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("Qv_TurnOverNewJustVouch: bad arguments"));
}

} // namespace suite

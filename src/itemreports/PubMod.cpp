/*
 * Answers the questions the itemized reports ask before they build their statements: how to name
 * work tables, which costing basis and start month hold for a year, and which years and connection
 * to use. The functions keep no state; each database answer is read anew through the connection
 * passed in. A missing option comes back as empty text, 0 or the caller's fallback, while a year
 * value that is no number raises an error.
 */
#include "itemreports/PubMod.h"

#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"
#include "messages/MessageService.h"

namespace foldview {

QString GetSessionNo() {
    host::SessionNumberSource source;
    return QString::number(source.Value()).remove(QLatin1Char(' '));
}

// The minus sign of a negative number cannot stand in an unquoted SQL name, so it becomes "m":
// station OFFICE with number -42 gives OFFICEm42.
QString WorkTableSuffix() {
    QString n = GetSessionNo();
    n.replace(QLatin1Char('-'), QLatin1Char('m'));
    // PostgreSQL keeps 63 characters of a name: the station gives way to the number
    return host::SysInfo::stationName().left(16) + n;
}

// A missing row and a null value both come back as empty text, so callers cannot tell them apart.
QString GetAccInformation(const QString &module, const QString &name, db::Connection &conn) {
    return conn.scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name}).toString();
}

int CurPeriodYear(db::Connection &conn, const QString &accId) {
    // A month without a Dz_mend row counts as open. With all twelve months of 2023 closed and
    // March 2024 open, the answer is 2024. MIN is null when no month is open, which leads to the
    // last year below.
    const QVariant open = conn.scalar(
        QStringLiteral("SELECT MIN(p.iYear) FROM Oq_Period p WHERE p.cAcc_ID = ? AND p.bIsDelete = 0 AND p.iID BETWEEN 1 AND 12 "
                       "AND NOT EXISTS (SELECT 1 FROM Dz_mend d WHERE d.iYear = p.iYear AND d.iPeriod = p.iID AND d.bFlag_Qv <> 0)"),
        {accId});
    if (!open.isNull()) return open.toInt();
    return conn.scalar(QStringLiteral("SELECT COALESCE(MAX(iYear), 0) FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0"), {accId}).toInt();
}

QStringList GetQvUsedYears(const QString &accId, db::Connection &conn) {
    QStringList out;
    const db::Recordset rs = conn.query(
        QStringLiteral("SELECT DISTINCT iYear FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 AND iYear < 9999 ORDER BY iYear"), {accId});
    for (const auto &row : rs.rows()) out << QString::number(row.value(0).toInt());
    return out;
}

QString GetValueStyleOfYear(int year, db::Connection &conn, const QString &accId) {
    const QString acc = accId.isEmpty() ? conn.scalar(QStringLiteral("SELECT MIN(cAcc_ID) FROM Oq_Period")).toString() : accId;
    const QString current = GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), conn);
    // The option is the current year's basis, so history is asked only for other years. The ORDER
    // BY there keeps the choice the same from run to run if a year has several rows.
    if (CurPeriodYear(conn, acc) == year) return current;
    const db::Recordset rs = conn.query(
        QStringLiteral("SELECT cValue FROM Qv_HisOption WHERE cSysID = 'Qv' AND cName = 'cValueStyle' AND iYear = ? ORDER BY cValue"), {year});
    return rs.isEmpty() ? current : rs.value(QStringLiteral("cValue")).toString();
}

int GetCostingStartMonth(int year, db::Connection &conn) {
    const db::Recordset rs =
        conn.query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'dQvStartDate'"));
    if (rs.isEmpty()) return 0;
    const QString v = rs.value(QStringLiteral("cValue")).toString();
    // The date is text with the year first and the month at characters 6 and 7: "2024-03-01" gives
    // 3 for 2024 and 0 for 2023.
    if (v.left(4) != QString::number(year)) return 0;
    return v.mid(5, 2).toInt();
}

db::ConnectionPtr openFilterConnection(filter::FilterObject &f, QString *accId) {
    // Without a login accId is left untouched, so the caller's initial value stands.
    if (!f.LoginObj) return f.connection;
    if (accId) *accId = f.LoginObj->cAcc_Id();
    f.LoginObj->setAuthString(QStringLiteral("department=False,inventory=False,warehouse=False"));
    return std::make_shared<db::Connection>(f.LoginObj->ZkDbName(), f.LoginObj->SysPassword());
}

int StockDecimals(db::Connection &conn, const QString &name, int fallback) {
    bool ok = false;
    const int n = GetAccInformation(QStringLiteral("Vx"), name, conn).trimmed().toInt(&ok);
    // A stored 0 is a valid answer and is kept; only text that is no whole number takes the
    // fallback.
    return ok ? n : fallback;
}

int yearOf(const QString &key, const QString &value) {
    bool ok = false;
    const int y = value.trimmed().toInt(&ok);
    // Surrounding blanks are accepted, but "2024.0" or an empty text is refused.
    if (!ok)
        throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Fx.BadValue", {key, value}));
    return y;
}

} // namespace foldview

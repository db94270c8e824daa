/*
 * Keeps the year opening's context for the current thread and the small database helpers the runs
 * share. initState stores the login and connection and reads the decimals, and setYears fixes the
 * pair of years; both belong before the other calls, because conn and login throw without their
 * objects and the flag procedures work on mNewYear. The queries go through conn, so they take part
 * in the transaction a run has open on that connection.
 */
#include "yearopen/ModPub.h"

#include "host/HostLogin.h"
#include "messages/MessageService.h"

namespace yearhinge {

// Built on a thread's first call and kept until that thread ends. An init done on one thread gives
// the others neither connection nor years.
ModuleState &state() {
    thread_local ModuleState s;
    return s;
}

db::Connection &conn() {
    if (!state().mConn) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.YearOpen.NoInit"));
    return *state().mConn;
}

host::HostLogin &login() {
    // mLogin is a QPointer: once the host destroys the login object it reads as null, and this
    // raises DbError instead of returning a dangling reference.
    if (!state().mLogin) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.YearOpen.NoInit"));
    return *state().mLogin;
}

QString operatorName() {
    const host::HostLogin &l = login();
    return l.cUserName().isEmpty() ? l.cUserId() : l.cUserName();
}

void initState(host::HostLogin *l, db::ConnectionPtr connection) {
    ModuleState &s = state();
    s.mLogin = l;
    s.mConn = std::move(connection);
    s.mQuanDec = 2;
    s.mPriceDec = 2;
    // an account without the option keeps two places
    bool ok = false;
    // GetOptionValue goes through conn(), so mConn must be set before this line. A missing option
    // comes back as "", toInt then sets ok to false and the 2 stays; "4" gives 4.
    const int q = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toString().toInt(&ok);
    if (ok) s.mQuanDec = q;
    const int p = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).toString().toInt(&ok);
    if (ok) s.mPriceDec = p;
}

void setYears(int newYear) {
    state().mNewYear = newYear;
    state().mOldYear = newYear - 1;
}

void DoPBar(int value, const QString &text) {
    if (state().progress) state().progress(value, text);
}

void WriteOpenAccFlag(int flag) {
    db::Connection &c = conn();
    const int year = state().mNewYear;
    const int rows = c.execute(QStringLiteral("UPDATE AccInformation_Year SET cValue = ? WHERE cSysID = 'Qv' AND cName = 'OpenAccFlag' "
                                              "AND iYear = ?"),
                               {QString::number(flag), year});
    // No row changed means the year has no flag row yet, so one is inserted. Later writes for that
    // year change the same row.
    if (rows > 0) return;
    c.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, cCaption, cValue, cDefault, iYear, bVisible, bEnable) "
                             "VALUES ('Qv', 'OpenAccFlag', '存货核算开账标志_0未开帐_1开账_2调整开账', ?, '0', ?, 1, 1)"),
              {QString::number(flag), year});
}

int ReadOpenAccFlag() {
    const QVariant v = conn().scalar(QStringLiteral("SELECT COALESCE(cValue, '0') FROM AccInformation_Year WHERE cSysID = 'Qv' "
                                                    "AND cName = 'OpenAccFlag' AND iYear = ?"),
                                     {state().mNewYear});
    // A year without a flag row counts as 0, not opened; so does text that is no number.
    return v.isNull() ? 0 : v.toString().trimmed().toInt();
}

QVariant GetOptionValue(const QString &module, const QString &name) {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT cValue, cDefault FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                                          {module, name});
    if (rs.isEmpty()) return QString();
    const QVariant v = rs.value(QStringLiteral("cValue"));
    QVariant d = rs.value(QStringLiteral("cDefault"));
    if (name == QLatin1String("bRLOrST") && d.isNull()) d = 0;
    return v.isNull() || v.toString().isEmpty() ? d : v;
}

bool optionIsTrueText(const QVariant &v) { return v.toString().trimmed().toUpper() == QLatin1String("TRUE"); }

bool GetLastHisOption(int year, HisMarks &marks) {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT iYear, iSubAutoid, iEnSubAutoid, iIndiAutoid, iValuAutoid FROM Qv_HisOption "
                                                         "WHERE cName = 'cValueStyle' AND iYear < ? "
                                                         "ORDER BY iYear DESC, dCreatedDate DESC LIMIT 1"),
                                          {year});
    // Reset before the row test, so a reused struct carries no marks over from an earlier call.
    marks = HisMarks();
    if (rs.isEmpty()) {
        // The first ten characters drop a time part: "2023-04-01 00:00:00" gives 2023. An
        // unreadable date gives 0.
        const QDate start = QDate::fromString(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")).toString().left(10),
                                              Qt::ISODate);
        marks.firstYear = start.isValid() ? start.year() : 0;
        return true;
    }
    marks.iSubAutoid = rs.value(QStringLiteral("iSubAutoid")).toInt();
    marks.iEnSubAutoid = rs.value(QStringLiteral("iEnSubAutoid")).toInt();
    marks.iIndiAutoid = rs.value(QStringLiteral("iIndiAutoid")).toInt();
    marks.iValuAutoid = rs.value(QStringLiteral("iValuAutoid")).toInt();
    // The snapshot is filed under the last year of the old basis: one for 2022 makes 2023 the
    // first year of the current one.
    marks.firstYear = rs.value(QStringLiteral("iYear")).toInt() + 1;
    return true;
}

bool ReadPeriodDates(int year, int period, QDate *begin, QDate *end) {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ? "
                                                         "AND bIsDelete = 0"),
                                          {login().cAcc_Id(), year, period});
    if (rs.isEmpty()) return false;
    if (begin) *begin = rs.value(QStringLiteral("dBegin")).toDate();
    if (end) *end = rs.value(QStringLiteral("dEnd")).toDate();
    return true;
}

} // namespace yearhinge

/*
 * Opens and ends a user's session in the database and grants functions within it. Both Login forms
 * log off first, set up the connection and meet in start, which checks year, password and account
 * before it writes the session row. TaskExec then checks rights and keeps the task rows that
 * reserve a function for one session. Failures leave their text through fail, and reset returns
 * the connection state to logged-off. Copies share the session but never end it.
 */
#include "host/HostLogin.h"

#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"
#include "host/Users.h"
#include "db/Catalog.h"
#include "db/RowView.h"
#include "messages/MessageService.h"

#include <QDateTime>
#include <QThread>

namespace host {

namespace {

using messages::text;

// A person knows a function by its name; the id stays for functions the catalogue does not name.
QString functionName(const QString &id) {
    const auto &ms = messages::MessageService::instance();
    // The function's own text wins over the desk menu's when both exist.
    for (const QString &key : {QStringLiteral("Y6.Qv.Func.") + id, QStringLiteral("Y6.Qv.Desk.Menu.") + id})
        if (ms.hasKey(key)) return ms.GetText(key);
    return id;
}

} // namespace

db::Recordset LoginDatabase::OpenRecordset(const QString &sql, int, const db::Params &params) {
    return Connection().query(sql, params);
}

db::Connection &LoginDatabase::Connection() {
    // The connection is set only by a completed login or a copy, so earlier use raises here
    // instead of dereferencing null.
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Host.NotLoggedIn"));
    return *conn_;
}

HostLogin::HostLogin(QObject *parent) : QObject(parent), language_(messages::MessageService::instance().language()) {}

// One idle connection kept for reuse, with the password and thread it must match to be handed out
// again.
struct HostLogin::Spare {
    std::unique_ptr<db::Connection> conn;
    QString password;
    QThread *thread = nullptr;
};

std::unique_ptr<db::Connection> HostLogin::takeSpareConnection(const QString &connectionString, const QString &password) {
    // Moved out before the checks, so the spare is used up either way: one that does not match is
    // destroyed on return.
    const std::unique_ptr<Spare> spare = std::move(spare_);
    if (!spare || !isLoggedIn() || spare->thread != QThread::currentThread() || spare->password != password
        || spare->conn->ConnectionString() != connectionString || !db::reusableConnection(*spare->conn))
        return {};
    return std::move(spare->conn);
}

void HostLogin::keepSpareConnection(std::unique_ptr<db::Connection> conn, const QString &password) {
    // Drops the earlier spare first, even when the new connection turns out not to be worth
    // keeping.
    spare_.reset();
    if (!conn || !isLoggedIn() || !db::reusableConnection(*conn)) return;
    spare_ = std::make_unique<Spare>(Spare {std::move(conn), password, QThread::currentThread()});
}

HostLogin::~HostLogin() {
    // No exception may leave a destructor, so whatever LogOff still throws ends here.
    try {
        LogOff();
    } catch (...) {
    }
}

QString HostLogin::station() const { return SysInfo::stationName(); }

QString HostLogin::ZkDbName() const {
    const auto c = helper_.connectionPtr();
    // Without a connection the server text from the last login is given instead.
    return c ? c->ConnectionString() : server_;
}

void HostLogin::fail(const QString &text) {
    lastError_ = text;
    // Clears the database mark, so a caller that wants it must set it after calling fail.
    lastErrorFromDatabase_ = false;
}

void HostLogin::reset() {
    spare_.reset();
    // Only a connection that Login opened itself is closed; one handed in by a caller stays open
    // for its owner. The flag has to be read before it is cleared below.
    if (ownsConnection_) helper_.close();
    helper_ = db::DatabaseHelper();
    ownsConnection_ = false;
    dbObject_.conn_.reset();
    dbObject_.DbConnect.ConnectionString.clear();
    session_ = 0;
}

bool HostLogin::Login(const QString &cAcc_Id, const QString &cIYear, const QString &cUserId, const QString &cUserPassWord,
                      const QDate &CurDate, const QString &cServer, const QString &cSerial) {
    // Ends any earlier session first. The error text is cleared afterwards, because LogOff may
    // leave one of its own.
    LogOff();
    lastError_.clear();
    server_ = cServer;
    serial_ = cSerial;
    try {
        helper_.open(cServer, false, false, dbPassword_);
    } catch (const db::DbError &e) {
        // Only the first line of the database's message is shown to the user.
        fail(text("Y6.Qv.Host.DbOpen", {e.text().section(QLatin1Char('\n'), 0, 0)}));
        reset();
        return false;
    }
    ownsConnection_ = true;
    return start(cAcc_Id, cIYear, cUserId, cUserPassWord, CurDate);
}

bool HostLogin::Login(std::shared_ptr<db::Connection> conn, const QString &cAcc_Id, const QString &cIYear,
                      const QString &cUserId, const QString &cUserPassWord, const QDate &CurDate) {
    LogOff();
    lastError_.clear();
    if (!conn) {
        fail(text("Y6.Qv.Host.DbOpen", {QString()}));
        return false;
    }
    server_ = conn->ConnectionString();
    helper_ = db::DatabaseHelper(std::move(conn));
    // Keeps reset from closing the caller's connection.
    ownsConnection_ = false;
    return start(cAcc_Id, cIYear, cUserId, cUserPassWord, CurDate);
}

bool HostLogin::start(const QString &acc, const QString &yearText, const QString &user, const QString &password,
                      const QDate &date) {
    bool ok = false;
    const int year = yearText.trimmed().toInt(&ok);
    // Text that is not a number fails through ok; "1900" and "9998" are the outermost years
    // accepted.
    if (!ok || year < 1900 || year > 9998) {
        fail(text("Y6.Qv.Host.BadYear", {yearText}));
        reset();
        return false;
    }
    db::Connection &c = helper_.Connection();
    try {
        // Checked before the account, so a wrong password gives the same message whether or not
        // the account exists.
        if (!Users::checkPassword(c, user, password)) {
            fail(text("Y6.Qv.Host.BadLogin"));
            reset();
            return false;
        }
        const db::Recordset account = c.query(QStringLiteral("SELECT cAcc_Name FROM Oq_Account WHERE cAcc_Id = ?"), {acc});
        if (account.isEmpty()) {
            fail(text("Y6.Qv.Host.NoAccount", {acc}));
            reset();
            return false;
        }
        const QString st = station();
        // Clearing dead sessions and adding the new row are committed together; an exception on
        // the way goes to the handler at the end, which resets.
        db::Transaction tx(c);
        // sessions that have died (a killed desk) lose their locks now
        Users::clearDeadSessions(c);
        const qint64 id = c.insertReturningId(
            QStringLiteral("INSERT INTO Oq_Session (cUser_Id, cStation, iPid, iPidStart, cAcc_Id, iYear, dLogin) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING iSession"),
            {user, st, OsFacilities::CurrentPid(), OsFacilities::ProcessStartMark(OsFacilities::CurrentPid()), acc, year,
             db::dateTimeParam(QDateTime::currentDateTime())});
        const QVariant name = c.scalar(QStringLiteral("SELECT cUser_Name FROM Oq_user WHERE cUser_Id = ?"), {user});
        // marked live before the row is seen, so no other session ever finds it without its mark
        Users::markSessionLive(c, static_cast<int>(id));
        // When the commit fails the mark set above is taken off again, and the rethrown error
        // reaches the outer handler.
        try {
            tx.commit();
        } catch (const db::DbError &) {
            Users::unmarkSession(c, static_cast<int>(id));
            throw;
        }
        // The members are filled only after the commit, so a failed login never leaves a session
        // number behind.
        session_ = static_cast<int>(id);
        acc_ = acc;
        accName_ = account.text(QStringLiteral("cAcc_Name"));
        year_ = year;
        // An invalid date means today.
        date_ = date.isValid() ? date : QDate::currentDate();
        user_ = user;
        // The user's id stands in for a missing or empty name.
        userName_ = name.toString().isEmpty() ? user : name.toString();
        dbObject_.conn_ = helper_.connectionPtr();
        dbObject_.DbConnect.ConnectionString = c.ConnectionString();
        SessionNumberSource::setCurrent(session_);
        return true;
    } catch (const db::DbError &e) {
        fail(e.text().section(QLatin1Char('\n'), 0, 0));
        reset();
        return false;
    }
}

std::shared_ptr<HostLogin> HostLogin::copy() const {
    auto c = std::make_shared<HostLogin>();
    // The copy works on the same connection but does not own it, so resetting the copy leaves the
    // original connected. The spare connection and the last error are not carried over.
    c->helper_ = helper_;
    c->ownsConnection_ = false;
    c->dbObject_.conn_ = dbObject_.conn_;
    c->dbObject_.DbConnect = dbObject_.DbConnect;
    c->dbPassword_ = dbPassword_;
    c->acc_ = acc_;
    c->accName_ = accName_;
    c->user_ = user_;
    c->userName_ = userName_;
    c->server_ = server_;
    c->serial_ = serial_;
    c->auth_ = auth_;
    c->language_ = language_;
    c->year_ = year_;
    c->date_ = date_;
    c->session_ = session_;
    // Makes LogOff on the copy a plain reset; otherwise it would end the session the original is
    // still using.
    c->copy_ = true;
    return c;
}

std::shared_ptr<HostLogin> HostLogin::copyOn(std::shared_ptr<db::Connection> conn) const {
    auto c = copy();
    // Both the helper and the database object must move to the new connection, or the copy would
    // work on two at once. The session number stays the original's.
    c->helper_ = db::DatabaseHelper(conn);
    c->dbObject_.conn_ = std::move(conn);
    return c;
}

bool HostLogin::LogOff() {
    if (copy_) {
        // the session is the original's
        reset();
        return true;
    }
    // Logging off twice, or without a login, succeeds and does nothing.
    if (!isLoggedIn()) return true;
    try {
        Users::endSession(helper_.Connection(), session_);
    } catch (const db::DbError &e) {
        // the rows stay; without the mark below the session counts as dead and they are cleared
        fail(e.text().section(QLatin1Char('\n'), 0, 0));
    }
    // A separate try, so that the mark is taken off even when ending the session failed above.
    try {
        Users::unmarkSession(helper_.Connection(), session_);
    } catch (const db::DbError &) {
        // the connection is gone or failed: the server has dropped the mark with it or will
    }
    // Another login may have become current meanwhile: when session 7 logs off while 8 is current,
    // 8 stays.
    if (SessionNumberSource::current() == session_) SessionNumberSource::setCurrent(0);
    reset();
    return true;
}

bool HostLogin::hasRight(const QString &id) {
    // A row for the function itself or one for kAllFunctions is enough.
    return helper_.Connection()
               .scalar(QStringLiteral("SELECT count(*) FROM Oq_UserRight WHERE cUser_Id = ? AND (cAuth_Id = ? OR cAuth_Id = ?)"),
                       {user_, id, QString::fromLatin1(Users::kAllFunctions)})
               .toInt() > 0;
}

bool HostLogin::isSharedTask(const QString &id) {
    db::Connection &c = helper_.Connection();
    // The table may be absent from a database; the first test then keeps the query from failing.
    return db::tableExists(c, QStringLiteral("Oq_SharedTaskId")) &&
           c.scalar(QStringLiteral("SELECT count(*) FROM Oq_SharedTaskId WHERE cAuth_Id = ?"), {id}).toInt() > 0;
}

bool HostLogin::registerTask(const QString &id) {
    db::Connection &c = helper_.Connection();
    if (isSharedTask(id)) {
        // each session keeps its own row; other sessions' rows refuse nothing
        c.execute(QStringLiteral("INSERT INTO Oq_SharedTask (cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, iSession, dLogin) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (cAcc_Id, iYear, cAuth_Id, iSession) DO NOTHING"),
                  {id, user_, station(), acc_, year_, session_, db::dateTimeParam(QDateTime::currentDateTime())});
        return true;
    }
    // The table's key decides between racing sessions: only one insert of (account, year, id) succeeds.
    bool deadCleared = false;
    // With a dead holder the first insert finds its row, the dead sessions are cleared and the
    // second insert succeeds. With a live holder the second pass refuses and names it. The third
    // pass leaves room for a row released in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int n = c.execute(
            QStringLiteral("INSERT INTO Oq_task (cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, iSession, dLogin) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (cAcc_Id, iYear, cAuth_Id) DO NOTHING"),
            {id, user_, station(), acc_, year_, session_, db::dateTimeParam(QDateTime::currentDateTime())});
        if (n == 1) return true;
        const db::Recordset h = c.query(
            QStringLiteral("SELECT COALESCE(t.iSession, 0) AS iSession, t.cUser_Id, t.cStation, u.cUser_Name FROM Oq_task t "
                           "LEFT JOIN Oq_user u ON u.cUser_Id = t.cUser_Id "
                           "WHERE t.cAcc_Id = ? AND t.iYear = ? AND t.cAuth_Id = ?"),
            {acc_, year_, id});
        if (h.isEmpty()) continue;  // released in between: try again
        // Registering the same function again in one session is granted, not refused.
        if (h.toInt(QStringLiteral("iSession")) == session_) return true;
        if (!deadCleared) {
            // before refusing: a holder that has died (a killed desk) loses its rows, then try again
            deadCleared = true;
            Users::clearDeadSessions(c);
            continue;
        }
        const QString holderUser = h.text(QStringLiteral("cUser_Id"));
        const QString holderName = h.text(QStringLiteral("cUser_Name"));
        fail(text("Y6.Qv.Host.TaskBusy", {functionName(id), holderName.isEmpty() ? holderUser : holderName, holderUser,
                                         h.text(QStringLiteral("cStation"))}));
        return false;
    }
    // Each pass ended without a holder to name, so the message carries only the function.
    fail(text("Y6.Qv.Host.TaskBusy", {functionName(id), QString(), QString(), QString()}));
    return false;
}

bool HostLogin::TaskExec(const QString &id, int mode, int, bool &granted) {
    // Set first, so every early return leaves the caller with a refusal; granted and the return
    // value agree throughout.
    granted = false;
    if (!isLoggedIn()) {
        fail(text("Y6.Qv.Host.NotLoggedIn"));
        return false;
    }
    try {
        db::Connection &c = helper_.Connection();
        if (mode == static_cast<int>(TaskMode::Release)) {
            // the session's own row goes even when the right was withdrawn meanwhile
            c.execute(QStringLiteral("DELETE FROM Oq_task WHERE cAcc_Id = ? AND iYear = ? AND cAuth_Id = ? AND iSession = ?"),
                      {acc_, year_, id, session_});
            if (isSharedTask(id))
                c.execute(QStringLiteral("DELETE FROM Oq_SharedTask WHERE cAcc_Id = ? AND iYear = ? AND cAuth_Id = ? "
                                         "AND iSession = ?"),
                          {acc_, year_, id, session_});
            // The answer reports whether the user still holds the right, not whether a row was
            // deleted: a release can return false although the row is gone.
            granted = hasRight(id);
            if (!granted) fail(text("Y6.Qv.Host.NoRight", {userName_, functionName(id)}));
            return granted;
        }
        if (mode != static_cast<int>(TaskMode::Ask) && mode != static_cast<int>(TaskMode::Register)) {
            fail(text("Y6.Qv.Host.BadMode", {QString::number(mode)}));
            return false;
        }
        if (!hasRight(id)) {
            fail(text("Y6.Qv.Host.NoRight", {userName_, functionName(id)}));
            return false;
        }
        // Ask stops at the right and writes nothing; Register must also win the task row.
        granted = mode == static_cast<int>(TaskMode::Ask) || registerTask(id);
    } catch (const db::DbError &e) {
        fail(e.text().section(QLatin1Char('\n'), 0, 0));
        // Set after fail, which would clear it. It tells a database failure from an ordinary
        // refusal.
        lastErrorFromDatabase_ = true;
        granted = false;
    }
    return granted;
}

int HostLogin::CurPeriod() const {
    // Period 0 means that nobody is logged in; the calendar would need the connection.
    if (!isLoggedIn()) return 0;
    return calendar().periodOf(year_, date_);
}

bool HostLogin::GetPeriodDates(int period, QDate &begin, QDate &end, int, bool &ok) const {
    // Without a login the calendar is not asked, and begin and end keep the caller's values.
    ok = isLoggedIn() && calendar().dates(year_, period, begin, end);
    return ok;
}

bool HostLogin::CheckCodeForYear(int, int year) const {
    return isLoggedIn() && calendar().hasYear(year);
}

LoginDatabase &HostLogin::DbObject() { return dbObject_; }

// Built anew for each call, so it uses the present connection and account even after another
// login.
PeriodCalendar HostLogin::calendar() const { return PeriodCalendar(helper_.Connection(), acc_); }

} // namespace host

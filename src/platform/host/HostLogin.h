// Stands in for the host's login object: account, year, date, user, language, connection data,
// the data-rights scope and the host's function locks, over one session of the database.
#pragma once

#include "db/DatabaseHelper.h"
#include "host/PeriodCalendar.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace host {

enum class TaskMode : int { Ask = 1, Register = -1, Release = 0 };

// The login's database object: its connection data and recordsets on the session's connection.
class LoginDatabase {
public:
    struct Connect {
        QString ConnectionString;
    };
    Connect DbConnect;

    db::Recordset OpenRecordset(const QString &sql, int option = 2, const db::Params &params = {});
    db::Connection &Connection();

private:
    friend class HostLogin;
    std::shared_ptr<db::Connection> conn_;
};

class HostLogin : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString AuthString READ AuthString WRITE setAuthString)
    Q_PROPERTY(QString LanguageRegion READ LanguageRegion WRITE setLanguageRegion)
public:
    explicit HostLogin(QObject *parent = nullptr);
    ~HostLogin() override;  // logs off

    // The database credential for the next Login; kept in memory only.
    void setDatabasePassword(const QString &password) { dbPassword_ = password; }

    // Checks the user's password and opens a session on a connection of its own to cServer
    // (a connection string without password). False with LastError() on refusal; nothing is
    // kept of the user's password.
    bool Login(const QString &cAcc_Id, const QString &cIYear, const QString &cUserId, const QString &cUserPassWord,
               const QDate &CurDate, const QString &cServer, const QString &cSerial = {});
    // The same on a connection the caller already holds (it stays the caller's).
    bool Login(std::shared_ptr<db::Connection> conn, const QString &cAcc_Id, const QString &cIYear,
               const QString &cUserId, const QString &cUserPassWord, const QDate &CurDate);
    // Ends the session: its function locks, its rows of the session-owned tables and its session
    // row go. True also when not logged in.
    Q_INVOKABLE bool LogOff();
    bool isLoggedIn() const { return session_ > 0; }

    Q_INVOKABLE QString cAcc_Id() const { return acc_; }
    Q_INVOKABLE QString cAccName() const { return accName_; }
    Q_INVOKABLE QString cIYear() const { return year_ > 0 ? QString::number(year_) : QString(); }
    int iYear() const { return year_; }
    Q_INVOKABLE QDate CurDate() const { return date_; }
    Q_INVOKABLE int iMonth() const { return date_.isValid() ? date_.month() : 0; }
    Q_INVOKABLE QString cUserId() const { return user_; }
    Q_INVOKABLE QString cUserName() const { return userName_; }
    Q_INVOKABLE QString ZkDbName() const;
    // The database credential that callers pass on (never the user's login password).
    QString SysPassword() const { return dbPassword_; }
    QString cUserPassWord() const { return dbPassword_; }
    Q_INVOKABLE QString cServer() const { return server_; }
    Q_INVOKABLE QString cSerial() const { return serial_; }
    QString LanguageRegion() const { return language_; }
    void setLanguageRegion(const QString &lang) { language_ = lang; }
    QString AuthString() const { return auth_; }
    void setAuthString(const QString &s) { auth_ = s; }
    int sessionNumber() const { return session_; }
    QString station() const;

    // Function locks: Ask (1) tests the user's right; Register (-1) tests it and registers the
    // id for this session, refused while another live session holds it; Release (0) drops this
    // session's registration. The result equals `granted`.
    bool TaskExec(const QString &id, int mode, int reserved, bool &granted);
    bool TaskExec(const QString &id, TaskMode mode) {
        bool g = false;
        return TaskExec(id, static_cast<int>(mode), 0, g);
    }
    Q_INVOKABLE void ResetTaskState() {
        lastError_.clear();
        lastErrorFromDatabase_ = false;
    }
    Q_INVOKABLE QString LastError() const { return lastError_; }
    // Whether LastError() is a failure of the database rather than a refusal.
    bool LastErrorFromDatabase() const { return lastErrorFromDatabase_; }

    // Period of the login date in the account's calendar (0 when the calendar has none).
    Q_INVOKABLE int CurPeriod() const;
    bool GetPeriodDates(int period, QDate &begin, QDate &end, int reserved, bool &ok) const;
    // Whether the account's calendar holds the year (the code names the caller's purpose).
    Q_INVOKABLE bool CheckCodeForYear(int code, int year) const;

    // A copy of the login on the same session and connection, for a dialog that may change its
    // data-rights scope (AuthString) without touching the session's; it never logs off.
    std::shared_ptr<HostLogin> copy() const;

    LoginDatabase &DbObject();
    db::DatabaseHelper &DatabaseHelper() { return helper_; }
    std::shared_ptr<db::Connection> connection() const { return helper_.connectionPtr(); }
    PeriodCalendar calendar() const;

    // A connection to the login's database that an import was done with, kept for the login's
    // next import on the same thread instead of one opened anew (on PostgreSQL a new server
    // process with cold caches). One at most; it goes with the session.
    std::unique_ptr<db::Connection> takeSpareConnection(const QString &connectionString, const QString &password);
    void keepSpareConnection(std::unique_ptr<db::Connection> conn, const QString &password);

private:
    bool start(const QString &acc, const QString &yearText, const QString &user, const QString &password, const QDate &date);
    bool hasRight(const QString &id);
    bool registerTask(const QString &id);
    // ids kept in Oq_SharedTaskId: registered per session, never refused by another session
    bool isSharedTask(const QString &id);
    void fail(const QString &text);
    void reset();

    db::DatabaseHelper helper_;
    bool ownsConnection_ = false;
    LoginDatabase dbObject_;
    QString dbPassword_;
    QString acc_, accName_, user_, userName_, server_, serial_, auth_, lastError_;
    QString language_;
    int year_ = 0;
    QDate date_;
    int session_ = 0;
    bool lastErrorFromDatabase_ = false;
    bool copy_ = false;
    struct Spare;
    std::unique_ptr<Spare> spare_;

public:
    // A copy of the login on the same session over another connection to its database (an
    // import's own, so that the services it drives work inside its transaction); it never logs off.
    std::shared_ptr<HostLogin> copyOn(std::shared_ptr<db::Connection> conn) const;
};

} // namespace host

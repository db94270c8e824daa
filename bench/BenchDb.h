// Databases for the benchmarks: a schema-fresh SQLite file in a temporary folder, or a fresh
// PostgreSQL database under the admin address of COSTING_TEST_PG, dropped at the end. Also the
// demo account on one, and the session logged in on it.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace host {
class HostBusiness;
class HostLogin;
}
namespace ledgerwick {
class clsProductFacade;
}

namespace bench {

// The password of the demo user on every bench database.
inline const QString kDemoPassword = QStringLiteral("bench-pw");

enum class Engine { SQLite, PostgreSQL };

bool postgresAvailable();

// Rows n(i) for i = 1 to the bound count, put before an INSERT ... SELECT of generated data.
inline const QString kSeq = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");
// An option of the account written or replaced.
void option(db::Connection &c, const QString &module, const QString &name, const QString &value);
QString engineName(Engine e);
// CPU time the PostgreSQL server process of this connection has spent so far, in ms (its
// scheduler's count, so a loaded machine's waiting is left out); -1 on SQLite or without it.
double serverCpuMs(db::Connection &c);
// CPU of the whole PostgreSQL cluster of c so far (the postmaster, its live processes and those
// it reaped), for work spread over connections the bench does not hold; -1 on SQLite or when
// the server's processes cannot be read.
double clusterCpuMs(db::Connection &c);

class BenchDatabase {
public:
    explicit BenchDatabase(Engine e);
    // A fresh database holding a copy of a kept one (see keptDatabase).
    BenchDatabase(Engine e, const QString &keptName);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;
    const QString &url() const { return url_; }
    std::shared_ptr<db::Connection> connection() const { return conn_; }
    // Copies this database as it stands under the kept name (the connection is closed meanwhile
    // and opened again).
    void keepAs(const QString &keptName);

private:
    // Makes the database: on PostgreSQL from the template clause given, on SQLite empty or as a
    // copy of the file given.
    void open(const QString &pgTemplate, const QString &sqliteCopyOf);

    Engine engine_;
    QString url_;
    QString pgName_;
    QString sqlitePath_;
    std::shared_ptr<db::Connection> conn_;
};

// A fresh database of the engine holding the account "001" for the year, with the demo data or
// only the chart and set-up.
std::unique_ptr<BenchDatabase> demoDatabase(Engine e, int year, bool demoData = true);

// A database built once by `build` and kept under `key` (letters, digits, '_'): a file in the
// temporary folder on SQLite, a template database on PostgreSQL. Each call returns a fresh copy, so
// that a later process measures on the same data without writing it again. Kept only while the
// environment variable BENCH_KEEP_DATA is set (the copies take disk space until removed by hand:
// costing_kept_<key>.db, DROP DATABASE costing_kept_<key>); without it, `build` runs every call.
std::unique_ptr<BenchDatabase> keptDatabase(Engine e, const QString &key, const std::function<void(BenchDatabase &)> &build);

// The session afresh on the connection: the demo user's login (the one given, or a new one),
// the database helper, the options object and the session number. Returns the login.
std::shared_ptr<host::HostLogin> logInDemo(const std::shared_ptr<db::Connection> &conn, int year, QDate today,
                                           std::shared_ptr<host::HostLogin> login = {});

// The session as the desk logs in, for benchmarks of windows: logInDemo's login handed to the
// host's business object, the product logged in through it (rights, ledger objects), and menu
// commands that open their windows in a frame that shows them.
class DeskSession {
public:
    DeskSession(std::shared_ptr<db::Connection> conn, int year, QDate today);
    ~DeskSession();
    DeskSession(const DeskSession &) = delete;
    DeskSession &operator=(const DeskSession &) = delete;

    // Sends the menu command; the window it opened, if any.
    QWidget *callFunction(const QString &menuId, const QString &menuName);
    // Closes the windows and logs off; the session is reset.
    void close();

private:
    class Frame;
    std::unique_ptr<Frame> frame_;
    std::shared_ptr<host::HostLogin> login_;
    std::shared_ptr<host::HostBusiness> business_;
    std::unique_ptr<ledgerwick::clsProductFacade> facade_;
};

} // namespace bench

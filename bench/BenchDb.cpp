/*
 * Gives each benchmark a throwaway database and, for window tests, a logged-in desk session on top
 * of it. BenchDatabase makes a uniquely named SQLite file or PostgreSQL database, holds one
 * connection to it and removes it in the destructor. keptDatabase puts reuse around that class: it
 * copies a database kept earlier, or builds one and keeps it. logInDemo fills the process-wide
 * session, which DeskSession builds on and resets when it closes. The CPU readers take their
 * figures from /proc, so the PostgreSQL server has to run on the same machine.
 */
#include "BenchDb.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "db/DatabaseHelper.h"
#include "db/Migrations.h"
#include "dispatch/clsProductFacade.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <unistd.h>

namespace bench {

namespace {

QString adminUrl() { return qEnvironmentVariable("COSTING_TEST_PG"); }

// Together with the process id this keeps names apart: the third database of process 4242 is
// costing_bench_4242_3. The counter has no lock, so databases are to be made from one thread.
int &sequence() {
    static int n = 0;
    return n;
}

} // namespace

bool postgresAvailable() { return !adminUrl().isEmpty(); }

// The upsert needs a unique key over cSysID and cName; without one, both engines reject the ON
// CONFLICT clause.
void option(db::Connection &c, const QString &module, const QString &name, const QString &value) {
    c.execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?) "
                             "ON CONFLICT (cSysID, cName) DO UPDATE SET cValue = excluded.cValue"),
              {module, name, value});
}

QString engineName(Engine e) { return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"); }

BenchDatabase::BenchDatabase(Engine e) : engine_(e) {
    // PostgreSQL accepts an encoding or locale that differs from the template's only when copying
    // template0, and open() asks for UTF8 with the C locale.
    open(QStringLiteral("TEMPLATE template0"), {});
    db::migrate(*conn_);
}

BenchDatabase::BenchDatabase(Engine e, const QString &keptName) : engine_(e) {
    // a file copy of the kept database, not one through the log
    open(QStringLiteral("TEMPLATE %1 STRATEGY FILE_COPY").arg(keptName), QDir::temp().filePath(keptName + QStringLiteral(".db")));
}

// Needs engine_ set beforehand. It records the name or path that the destructor later removes, and
// opens conn_ last, once the database exists.
void BenchDatabase::open(const QString &pgTemplate, const QString &sqliteCopyOf) {
    const QString name = QStringLiteral("costing_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++sequence());
    if (engine_ == Engine::PostgreSQL) {
        // This connection lives only inside the branch. The name goes into the text because an
        // identifier in CREATE DATABASE cannot be a bound parameter.
        db::Connection admin(adminUrl());
        admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' %2").arg(name, pgTemplate));
        pgName_ = name;
        db::ConnectionInfo ci = db::ConnectionInfo::parse(adminUrl());
        ci.database = name;
        url_ = ci.toString();
    } else {
        sqlitePath_ = QDir::temp().filePath(name + QStringLiteral(".db"));
        // QFile::copy refuses to overwrite, and without a copy an old file under a reused process
        // id would be opened with its former content.
        QFile::remove(sqlitePath_);
        if (!sqliteCopyOf.isEmpty() && !QFile::copy(sqliteCopyOf, sqlitePath_)) qFatal("bench: no copy of %s", qPrintable(sqliteCopyOf));
        url_ = QStringLiteral("sqlite:") + sqlitePath_;
    }
    conn_ = std::make_shared<db::Connection>(url_);
}

// Only this object's reference to the connection is released, so a caller must drop any pointer
// obtained from connection() first and fetch a new one afterwards.
void BenchDatabase::keepAs(const QString &keptName) {
    if (engine_ == Engine::PostgreSQL) {
        // PostgreSQL refuses to use a database as a template while another session is connected to
        // it.
        conn_.reset();
        db::Connection admin(adminUrl());
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(keptName, pgName_));
    } else {
        // Moves the write-ahead log into the main file, since only that file is copied; pages
        // still in the log would be missing from the kept database.
        conn_->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        conn_.reset();
        const QString kept = QDir::temp().filePath(keptName + QStringLiteral(".db"));
        QFile::remove(kept);
        if (!QFile::copy(sqlitePath_, kept)) qFatal("bench: cannot keep %s", qPrintable(kept));
    }
    conn_ = std::make_shared<db::Connection>(url_);
}

// With keeping on, the first call builds, saves a copy and returns the database it built; later
// calls skip `build` and return a copy brought up to date by the migrations. A changed `build`
// therefore needs a new key, or the old data comes back.
std::unique_ptr<BenchDatabase> keptDatabase(Engine e, const QString &key, const std::function<void(BenchDatabase &)> &build) {
    const QString kept = QStringLiteral("costing_kept_") + key;
    // Any non-empty value turns keeping on, even "0".
    const bool keep = !qEnvironmentVariableIsEmpty("BENCH_KEEP_DATA");
    if (keep) {
        bool have = false;
        if (e == Engine::PostgreSQL) {
            db::Connection admin(adminUrl());
            have = admin.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {kept}).toInt() > 0;
        } else {
            have = QFile::exists(QDir::temp().filePath(kept + QStringLiteral(".db")));
        }
        if (have) {
            // the kept data with the schema's current functions: they are made again at every
            // migration, and the key names only the migrations' version
            auto d = std::make_unique<BenchDatabase>(e, kept);
            db::migrate(*d->connection());
            return d;
        }
    }
    auto d = std::make_unique<BenchDatabase>(e);
    build(*d);
    if (keep) d->keepAs(kept);
    return d;
}

// The own connection goes first, because an open one blocks the drop on PostgreSQL. Database
// errors end here, as an exception leaving a destructor would terminate the program.
BenchDatabase::~BenchDatabase() {
    conn_.reset();
    if (!pgName_.isEmpty()) {
        try {
            db::Connection admin(adminUrl());
            try {
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName_));
            } catch (const db::DbError &) {
                // a connection still open on it (a run connection kept by a pool) refuses the
                // drop; a copy of a million-row ledger left behind each run fills the disk
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
            }
        } catch (const db::DbError &) {
            // nothing more to do from here
        }
    }
    // SQLite may leave the log and shared-memory files beside the database; removing one that does
    // not exist merely returns false.
    if (!sqlitePath_.isEmpty()) {
        QFile::remove(sqlitePath_);
        QFile::remove(sqlitePath_ + QStringLiteral("-wal"));
        QFile::remove(sqlitePath_ + QStringLiteral("-shm"));
    }
}

std::unique_ptr<BenchDatabase> demoDatabase(Engine e, int year, bool demoData) {
    auto d = std::make_unique<BenchDatabase>(e);
    admin::initDatabase(*d->connection(), demoData, year, {}, kDemoPassword);
    return d;
}

std::shared_ptr<host::HostLogin> logInDemo(const std::shared_ptr<db::Connection> &conn, int year, QDate today,
                                           std::shared_ptr<host::HostLogin> login) {
    using namespace ledgerwick;
    // The reset comes before everything else, so nothing from an earlier session is mixed with the
    // values set below. A login passed in is reused without calling Login again.
    ResetSession();
    if (!login) {
        login = std::make_shared<host::HostLogin>();
        if (!login->Login(conn, QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), kDemoPassword, today))
            qFatal("bench login refused: %s", qPrintable(login->LastError()));
    }
    Session &s = session();
    s.gLogin = login;
    s.gConn = s.gDbConnect = conn;
    s.gDbHelper = std::make_shared<db::DatabaseHelper>(conn);
    // Built from the helper of the line before, so the two assignments cannot change places.
    s.gOption = std::make_shared<options::OptionService>(*s.gDbHelper, QStringLiteral("001"), year, today);
    s.strSessionNo = QStringLiteral("1");
    return login;
}

class DeskSession::Frame : public host::FrameHost {
public:
    void addWindow(QWidget *window, const QString &) override {
        windows << window;
        window->resize(1200, 800);
        window->show();
    }
    // The list only grows, which lets callFunction detect a new window by its size. A QPointer
    // turns null when its widget is deleted, so closed windows leave no dangling entries.
    QList<QPointer<QWidget>> windows;
};

// The business object receives a bare pointer to the frame. The frame is therefore made first, and
// as the first member it is destroyed last.
DeskSession::DeskSession(std::shared_ptr<db::Connection> conn, int year, QDate today) : frame_(std::make_unique<Frame>()) {
    login_ = logInDemo(conn, year, today);
    business_ = std::make_shared<host::HostBusiness>(login_, frame_.get());
    facade_ = std::make_unique<ledgerwick::clsProductFacade>();
    facade_->setBusiness(business_);
    if (!facade_->ILoginable_Login()) qFatal("bench: the product refused the login");
}

DeskSession::~DeskSession() { close(); }

// Returns the last window added during the call, or null when none was added or that one is
// already deleted. Pending events are handled before returning, so a caller's timing includes
// them.
QWidget *DeskSession::callFunction(const QString &menuId, const QString &menuName) {
    const int before = int(frame_->windows.size());
    facade_->ILoginable_CallFunction(menuId, menuName, menuId, QString());
    QApplication::processEvents();
    return frame_->windows.size() > before ? frame_->windows.last().data() : nullptr;
}

void DeskSession::close() {
    // An empty facade means the session is already closed, so the destructor can follow an
    // explicit close().
    if (!facade_) return;
    for (ledgerwick::ComponentForm *f : ledgerwick::ComponentForm::LoadedForms()) f->close();
    QApplication::processEvents();
    // Forms waiting on deleteLater are destroyed now, while the facade, business object and
    // session they may use still exist; processEvents alone does not promise this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    facade_->ILoginable_LogOff();
    facade_.reset();
    business_.reset();
    ledgerwick::ResetSession();
    login_.reset();
}

double serverCpuMs(db::Connection &c) {
    if (!c.isPostgres()) return -1;
    static QHash<QString, qint64> pids;
    qint64 &pid = pids[c.qtConnectionName()];
    // The hash starts a new entry at 0, so the server is asked for its process id once per
    // connection name.
    if (pid == 0) pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The first number is the time on the CPU in nanoseconds: 2500000 gives 2.5 ms.
    return f.readAll().split(' ').value(0).toDouble() / 1e6;
}

double clusterCpuMs(db::Connection &c) {
    if (!c.isPostgres()) return -1;
    static QHash<QString, qint64> postmasters;
    qint64 &pm = postmasters[c.info().host + QString::number(c.info().port)];
    if (pm == 0) {
        // The first line of postmaster.pid is the postmaster's process id. Reading it takes access
        // to the data directory; on failure the entry stays 0 and the next call tries again.
        QFile pidFile(c.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return -1;
        pm = pidFile.readLine().trimmed().toLongLong();
    }
    // fields after the command's closing parenthesis: state is field 3, ppid 4, utime 14 ... cstime 17
    auto fields = [](qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return QList<QByteArray>();
        const QByteArray text = f.readAll();
        // The command name may itself hold spaces or parentheses, so the split starts after the
        // last one. Field k then sits at index k - 3: ppid at 1, utime at 11.
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    };
    const QList<QByteArray> own = fields(pm);
    if (own.size() < 15) return -1;
    // The last two terms are the time of children already reaped, so finished connections still
    // count.
    double ticks = own[11].toDouble() + own[12].toDouble() + own[13].toDouble() + own[14].toDouble();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == pm) continue;
        const QList<QByteArray> f = fields(pid);
        // Only direct children of the postmaster are added. A process that ended after the listing
        // yields an empty list and is passed over.
        if (f.size() > 12 && f[1].toLongLong() == pm) ticks += f[11].toDouble() + f[12].toDouble();
    }
    // At 100 ticks a second, 250 ticks are 2500 ms, and differences below 10 ms do not show.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace bench

/*
 * Lends database connections to report runs and frames the data run itself. A run takes an idle
 * connection from a list kept per thread, or has the connector open a new one; releasing it after
 * a successful run puts it back without its temporary tables. GETSQL records the arguments for the
 * length of the run, and the helpers that providers call reach the connection, the filter and the
 * progress sink through that record. The lists and the connector slot are function-local statics,
 * so they outlive a single run.
 */
#include "reports/ReportDataProvider.h"

#include "db/DbError.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"

#include <QCoreApplication>

#include <vector>

namespace reports {

ReportDataProvider::~ReportDataProvider() = default;

namespace {

std::shared_ptr<db::Connection> defaultConnector(const QString &url, const QString &password) {
    return std::make_shared<db::Connection>(url, password);
}

ReportArgs::Connector &connectorSlot() {
    static ReportArgs::Connector c = defaultConnector;
    return c;
}

// Connections of a test's own connector are never kept.
bool &ownConnector() {
    static bool own = false;
    return own;
}

struct Kept {
    QString key;
    std::shared_ptr<db::Connection> conn;
};

// At most this many idle connections per thread: a desk runs its reports on one database.
constexpr int kKeptPerThread = 2;

std::vector<Kept> &kept() {
    thread_local std::vector<Kept> k;
    return k;
}

// The separator keeps the two parts apart: url "ab" with password "c" and url "a" with password
// "bc" would otherwise give the same key.
QString keyOf(const QString &url, const QString &password) { return url + QChar(0x1f) + password; }

} // namespace

std::shared_ptr<db::Connection> RunConnectionPool::take(const QString &url, const QString &password) {
    std::vector<Kept> &k = kept();
    const QString key = keyOf(url, password);
    for (auto it = k.begin(); it != k.end(); ++it) {
        if (it->key != key) continue;
        std::shared_ptr<db::Connection> c = std::move(it->conn);
        // The entry leaves the list before the probe, so a connection that fails it is not offered
        // again and one that passes is not lent twice.
        k.erase(it);
        try {
            c->scalar(QStringLiteral("SELECT 1"));
            return c;
        } catch (const std::exception &) {
            return {};  // the server closed it: a new one is opened
        }
    }
    return {};
}

void RunConnectionPool::give(const QString &url, const QString &password, std::shared_ptr<db::Connection> c) {
    // An open transaction would be carried into the next run, so such a connection is let go
    // instead of kept.
    if (!c || c->inTransaction()) return;
    try {
        // what a closed connection takes along: its temporary tables
        db::dropTemporaryTables(*c);
    } catch (const std::exception &) {
        return;
    }
    std::vector<Kept> &k = kept();
    static const bool cleared = [] {
        // kept connections close before the application object and the SQL drivers go
        qAddPostRoutine(&RunConnectionPool::clear);
        return true;
    }();
    Q_UNUSED(cleared);
    // The oldest entry makes room: with A and B kept, giving back C leaves B and C.
    if (static_cast<int>(k.size()) >= kKeptPerThread) k.erase(k.begin());
    k.push_back({keyOf(url, password), std::move(c)});
}

void RunConnectionPool::clear() { kept().clear(); }

// An empty connector restores the default one and lets connections be pooled again. The flag is
// set before the connector is moved from.
void ReportArgs::setConnector(Connector connector) {
    ownConnector() = static_cast<bool>(connector);
    connectorSlot() = connector ? std::move(connector) : defaultConnector;
}

db::Connection &ReportArgs::openRunConnection() {
    if (!Login) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report has no login"));
    run_.reset();
    // Decided at opening, so the release follows the connector in force then, even if another was
    // set meanwhile.
    poolable_ = !ownConnector();
    if (poolable_) run_ = RunConnectionPool::take(Login->ZkDbName(), Login->SysPassword());
    if (!run_) run_ = connectorSlot()(Login->ZkDbName(), Login->SysPassword());
    return *run_;
}

void ReportArgs::releaseRunConnection() {
    if (run_ && poolable_ && Login) RunConnectionPool::give(Login->ZkDbName(), Login->SysPassword(), std::move(run_));
    run_.reset();
}

void ReportArgs::Refresh() {
    if (refresher) refresher();
}

void ReportArgs::progress(int percent, const QString &text) const {
    if (progressSink) progressSink(percent, text);
}

// The first column that matches without regard to case wins. An unknown name gives an invalid
// QVariant, which GetData() turns into empty text.
QVariant ReportRow::value(const QString &column) const {
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return values_.value(i);
    return {};
}

QString ReportRow::GetData(const QString &column) const { return value(column).toString(); }

void ReportProvider::GETSQL(ReportArgs &e) {
    args_ = &e;
    // Counts as failed until MoveDataDetail() returns, so an exception from it does not leave the
    // result of an earlier run standing.
    last_ = QStringLiteral(" ");
    e.openRunConnection();
    e.DataSource.Type = 2;
    table_ = e.DataSource.SQL;
    last_ = MoveDataDetail();
    // the connection stays with the arguments: the caller reads the result on it, then releases
    // it after a run that succeeded or closes it
    args_ = nullptr;
}

ReportArgs &ReportProvider::runArgs() const {
    if (!args_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no report run in progress"));
    return *args_;
}

db::Connection &ReportProvider::runConnection() const {
    db::Connection *c = runArgs().runConnection();
    if (!c) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report run has no connection"));
    return *c;
}

filter::FilterObject &ReportProvider::runFilter() const {
    if (!runArgs().rawFilter) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report run has no filter"));
    return *runArgs().rawFilter;
}

void ReportProvider::progress(int percent, const QString &text) const {
    if (args_) args_->progress(percent, text);
}

} // namespace reports

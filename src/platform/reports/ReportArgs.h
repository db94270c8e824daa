// Stands in for the report platform's argument object: what a report provider gets in GETSQL and
// Execute (the filter, the run's login, the result table's name, the drill's action and row).
// The run connection is opened here from the login and kept here, so the host closes it after
// every run, a failed one too, and the temporary work tables of the run go with it.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace host {
class HostLogin;
}

namespace reports {

struct ReportDataSource {
    int Type = 0;  // the provider sets 2: a table it fills
    QString SQL;   // the name of the result table the provider creates; it does not exist yet
};

// The row the user opened: a column's value by name (any letter case).
class ReportRow {
public:
    ReportRow() = default;
    ReportRow(QStringList columns, QVariantList values) : columns_(std::move(columns)), values_(std::move(values)) {}
    QString GetData(const QString &column) const;
    QVariant value(const QString &column) const;
    bool isEmpty() const { return columns_.isEmpty(); }

private:
    QStringList columns_;
    QVariantList values_;
};

// Run connections kept between runs, per thread (a connection serves the thread that opened it)
// and per database and credential. Opening a PostgreSQL connection starts a server process whose
// first reads of the shared buffers cost more than the run's statements; a kept one has paid it.
// A new SQLite connection reads the whole schema before its first statement; a kept one whose
// runs leave the schema as they found it never reads it again.
// A connection is given back only after a run that succeeded, its temporary tables dropped; one
// in a transaction or one that no longer answers is closed instead.
class RunConnectionPool {
public:
    static std::shared_ptr<db::Connection> take(const QString &url, const QString &password);
    static void give(const QString &url, const QString &password, std::shared_ptr<db::Connection> c);
    // Closes every kept connection of the calling thread.
    static void clear();
};

class ReportArgs {
public:
    std::shared_ptr<filter::FilterObject> rawFilter;
    std::shared_ptr<host::HostLogin> Login;
    ReportDataSource DataSource;
    QString LangID;
    QString Action;  // the drill: "Vouch", "Detail", "Link" or another the report names
    ReportRow RelateData;

    // A message a drill asks the host to show in a box (text, box style, caption); empty: none.
    struct Notice {
        QString text;
        int style = 0;
        QString title;
    };
    Notice notice;

    // Runs the report again with its filter (the window shows the new figures).
    void Refresh();
    // Progress of the data run for the host's window or the command line.
    void progress(int percent, const QString &text = {}) const;

    // A new connection to the login's database (its ZkDbName), replacing an earlier one.
    db::Connection &openRunConnection();
    db::Connection *runConnection() const { return run_.get(); }
    // Closes the run connection (its temporary tables go); nothing when there is none.
    void closeRunConnection() { run_.reset(); }
    // After a run that succeeded: the connection's temporary tables go as on closing, but the
    // connection is kept for the thread's next run (RunConnectionPool).
    void releaseRunConnection();
    // Whether releaseRunConnection takes the run connection's temporary tables along (it goes
    // to the pool or closes); a test's own connection may live on.
    bool releaseDropsTemporaryTables() const { return run_ && poolable_ && Login; }

    // Set by the host.
    std::function<void()> refresher;
    std::function<void(int, const QString &)> progressSink;
    // How a run connection is opened (tests put their own failing connections here).
    using Connector = std::function<std::shared_ptr<db::Connection>(const QString &url, const QString &password)>;
    static void setConnector(Connector connector);

private:
    std::shared_ptr<db::Connection> run_;
    bool poolable_ = false;
};

} // namespace reports

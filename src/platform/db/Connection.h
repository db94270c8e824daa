// Stands in for the ADO connection: one database session on SQLite or PostgreSQL, statements
// with positional bound values, buffered results, nested transactions and savepoints.
#pragma once

#include "db/DbError.h"
#include "db/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3_stmt;
struct pg_result;

namespace db {

enum class Engine { SQLite, PostgreSQL };

using Params = QVariantList;

// "sqlite:PATH" or "postgresql://user@host:port/dbname". A password never appears in the text:
// it comes from COSTING_DB_PASSWORD / PGPASSWORD or from the caller (a prompt).
struct ConnectionInfo {
    Engine engine = Engine::SQLite;
    QString path;      // SQLite file
    QString user;
    QString host;
    int port = 5432;
    QString database;

    static ConnectionInfo parse(const QString &text);  // throws DbError(Usage)
    QString toString() const;                          // canonical text, never a password
};

// Values in the one form both engines compare alike.
QVariant dateParam(const QDate &d);          // 'yyyy-MM-dd', NULL for an invalid date
QVariant dateTimeParam(const QDateTime &dt);  // 'yyyy-MM-dd HH:mm:ss'
QString dateText(const QDate &d);
QString dateTimeText(const QDateTime &dt);
QVariant nullParam();

class Connection;

// One statement of a batch sent together (Connection::runTogether).
struct Batched {
    QString sql;
    Params params = {};
};

// A statement prepared once and run many times with new values.
class Statement {
public:
    Statement(Connection &conn, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int execute(const Params &params = {});          // rows affected
    Recordset query(const Params &params = {});
    QVariant scalar(const Params &params = {});
    // The rows one at a time, in one row buffer reused between rows: for a result turned into
    // something else at once, never held as a recordset.
    void each(const Params &params, const std::function<void(const QStringList &names)> &columns,
              const std::function<void(const QVector<QVariant> &row)> &visit);
    // On SQLite, the rows read from the engine's own cursor (sqlite3_column_*), each value
    // without a QVariant: for a large result written out at once. The column names are the
    // ones each() gives. False, with nothing run, on another engine.
    bool eachSqliteRow(const Params &params, const std::function<void(const QStringList &names)> &columns,
                       const std::function<void(sqlite3_stmt *row)> &visit);
    // On PostgreSQL, each row as libpq holds it (PQgetvalue, PQgetisnull), with the column type
    // ids (PQftype); value(c) is the value each() gives for column c of that row, for the types
    // not read by hand. False, with nothing run, on another engine.
    bool eachPgRow(const Params &params, const std::function<void(const QStringList &names, const QVector<unsigned> &types)> &columns,
                   const std::function<void(const pg_result *res, int row, const std::function<QVariant(int c)> &value)> &visit);

private:
    friend class Connection;
    struct Impl;
    std::unique_ptr<Impl> d;
};

class Connection {
public:
    explicit Connection(const QString &connectionString, const QString &password = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return info_.engine; }
    bool isPostgres() const { return info_.engine == Engine::PostgreSQL; }
    const ConnectionInfo &info() const { return info_; }
    QString ConnectionString() const { return info_.toString(); }

    // One statement each; a text with several statements is refused by the engines, so callers
    // that hold a batch use executeBatch.
    int execute(const QString &sql, const Params &params = {});
    Recordset query(const QString &sql, const Params &params = {});
    QVariant scalar(const QString &sql, const Params &params = {});
    // "INSERT ... RETURNING id": the new row's id.
    qint64 insertReturningId(const QString &sql, const Params &params = {});
    // Statements sent to the server together, each with its values: on PostgreSQL in one exchange
    // (a pipeline), so a short unit of work waits once for the server, not once a statement.
    // Their results in order. Outside a transaction they are one unit, kept whole or not at all;
    // inside one, a failure fails the transaction as a single statement's does.
    QList<Recordset> runTogether(const QList<Batched> &statements);
    // The statements, then the commit of the transaction they end, in one exchange on
    // PostgreSQL. A failure fails the transaction (the caller's guard rolls it back); a commit
    // that fails has closed it, as CommitTrans.
    QList<Recordset> commitTogether(const QList<Batched> &statements);
    // Statements separated by ';' at line ends, run in order (no bound values).
    void executeBatch(const QString &sqlText);
    // A statement the driver cannot prepare on PostgreSQL (CREATE TABLE ... AS SELECT with
    // values): sent with the values as protocol parameters, never written into the text.
    int executeUtility(const QString &sql, const Params &params);

    // Nested transactions: the outermost level is a real transaction, inner levels are
    // savepoints, so a callee can join its caller's unit of work and still undo its own part.
    // A statement that fails inside a transaction (outside tryInSavepoint) fails the whole
    // transaction on both engines, as PostgreSQL does: later statements are refused, a commit
    // rolls back and raises, and only a rollback (of the level, or of the whole) clears it.
    void BeginTrans();
    void CommitTrans();  // closes the level even when it fails (then rolled back)
    void RollbackTrans();
    int transactionDepth() const { return depth_; }
    bool inTransaction() const { return depth_ > 0; }
    bool transactionFailed() const { return failed_; }

    // Runs f so that a database error inside it is undone alone and the surrounding
    // transaction goes on; without a surrounding transaction f runs in one of its own, so it
    // is kept whole or not at all. Returns false with the error in *err when f failed with a
    // DbError; any other exception is undone the same way and passes on.
    bool tryInSavepoint(const std::function<void()> &f, DbError *err = nullptr);
    bool tryExecute(const QString &sql, const Params &params = {}, DbError *err = nullptr);

    // PostgreSQL's choice between a prepared statement's one plan for any values and a plan
    // made anew for each run's values (nothing on SQLite). Not counted as statements.
    void useGenericPlans(bool on);
    // Until this transaction ends, every statement is planned with its values.
    void planWithValuesUntilCommit();

    // Tables this session alone writes (its work tables, tables it holds by a claim): their
    // statistics may be gathered inside a transaction (analyseWorkTable). Names compare
    // ignoring case.
    void ownWorkTable(const QString &table);
    void disownWorkTable(const QString &table);
    bool ownsWorkTable(const QString &table) const;

    QSqlDatabase qdb() const { return QSqlDatabase::database(name_, false); }
    const QString &qtConnectionName() const { return name_; }

    // Test switch for atomicity tests: armFailpoint(n) makes the nth statement from now (1 is
    // the next) raise a DbError instead of running, once; 0 disarms. Statements are what
    // execute/query/scalar/Statement/executeUtility send; transaction control is not counted.
    // Unarmed it only counts.
    void armFailpoint(qint64 nth);
    bool failpointFired() const { return failpointFired_; }
    qint64 statementCount() const { return statements_; }
    // Every exchange with the server: statements, transaction control and preparations.
    qint64 roundTrips() const { return roundTrips_; }

private:
    friend class Statement;
    QVariant normaliseParam(const QVariant &v) const;
    QVariant normaliseResult(const QVariant &v, int metaType) const;
    void execRaw(const QString &sql);
    void noteFailure(const DbError &e);
    void sendPendingBegin();
    QList<Recordset> pipeline(const QList<Batched> &statements, bool commit);
    void refuseIfFailed() const;
    void rollbackSavepoint(const QString &name);
    void countStatement();
    // counts a statement; the armed failpoint refuses it here
    void countOrFail();

    qint64 statements_ = 0;
    qint64 roundTrips_ = 0;
    qint64 failAt_ = 0;  // statement number that fails; 0 none
    bool failpointFired_ = false;

    ConnectionInfo info_;
    QString name_;
    int depth_ = 0;
    // PostgreSQL's BEGIN goes with the transaction's first statement: it takes no lock and no
    // snapshot of its own, and sent alone it would cost a round trip of its own
    bool beginPending_ = false;
    int savepointSeq_ = 0;
    bool failed_ = false;
    QString failure_;  // the error that failed the transaction
    QSet<QString> workTables_;  // lower case
};

using ConnectionPtr = std::shared_ptr<Connection>;

// Transaction guard: begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection &c) : c_(c) { c_.BeginTrans(); }
    ~Transaction() {
        if (!done_) {
            try { c_.RollbackTrans(); } catch (...) {}
        }
    }
    // A commit that fails has closed the level all the same (rolled back).
    void commit() {
        done_ = true;
        c_.CommitTrans();
    }
    void rollback() { c_.RollbackTrans(); done_ = true; }
    // The last statements and the commit in one exchange (Connection::commitTogether).
    QList<Recordset> commitWith(const QList<Batched> &statements) {
        QList<Recordset> out = c_.commitTogether(statements);
        done_ = true;
        return out;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &c_;
    bool done_ = false;
};

// A loop that runs the same key look-ups once per row (a save per voucher) keeps each
// statement's one plan while this lives. PostgreSQL otherwise turns to planning every run anew
// when that looked cheaper over the statement's earlier runs, which for a statement kept
// across work tables dropped and made again include runs on tables of another shape (one
// voucher of all lines): the planning then costs more than the look-up, on every run.
class GenericPlans {
public:
    explicit GenericPlans(Connection &c) : c_(c) { c_.useGenericPlans(true); }
    ~GenericPlans() {
        try { c_.useGenericPlans(false); } catch (...) {}
    }
    GenericPlans(const GenericPlans &) = delete;
    GenericPlans &operator=(const GenericPlans &) = delete;

private:
    Connection &c_;
};

// User text matched literally by LIKE: \ % _ escaped, for use with ESCAPE '\'.
QString escapeLike(QString text);
// Patterns for "contains text" and "starts with text", escaped as escapeLike does.
inline QString likeContains(const QString &text) { return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'); }
inline QString likeStartsWith(const QString &text) { return escapeLike(text) + QLatin1Char('%'); }
// "upper(column) LIKE upper(?) ESCAPE '\'": case-blind on both engines, as the archives' collation was.
QString likeCondition(const QString &column);

// Identifiers that go into statement text: letters, digits and underscores only.
bool isPlainIdentifier(const QString &name);
void requirePlainIdentifier(const QString &name);  // throws DbError(Usage)

} // namespace db

#include "db/Connection.h"
#include "db/RowView.h"

#include "db/SqlHelpers.h"
#include "db/SqlScript.h"
#include "db/SqlText.h"
#include "db/StatementCache.h"
#include "messages/MessageService.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include <optional>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

namespace {

QAtomicInt g_connectionSeq;

QString envPassword() {
    QByteArray p = qgetenv("COSTING_DB_PASSWORD");
    if (p.isEmpty()) p = qgetenv("PGPASSWORD");
    return QString::fromUtf8(p);
}

// Digits that a double keeps exactly: PostgreSQL numerics with more stay text.
bool fitsDouble(const QString &numeric) {
    int digits = 0;
    QString s = numeric;
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    bool leading = true;
    for (QChar c : s) {
        if (!c.isDigit()) continue;
        if (leading && c == QLatin1Char('0')) continue;
        leading = false;
        ++digits;
    }
    return digits <= 15;
}

// Kept statements by connection name (names are never reused), so the connection's class and
// its users stay as they are; a connection drops its own before it closes.
constexpr int kMaxKeptStatements = 64;
QMutex g_keptMutex;
// A connection still held at exit by a static (a session) closes after this table is gone: it
// must not reach into it then. The table's own end frees the statements it still holds.
struct KeptStatements {
    QHash<QString, QHash<QString, std::shared_ptr<Statement>>> byConnection;
    ~KeptStatements() {
        byConnection.clear();
        gone = true;
    }
    static inline bool gone = false;
};
KeptStatements &keptStatements() {
    static KeptStatements kept;
    return kept;
}

// Only for a QPSQL connection: its driver handle is the PGconn.
PGconn *pgHandle(const QSqlDatabase &db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    return h.isValid() ? *static_cast<PGconn *const *>(h.constData()) : nullptr;
}

// A connection whose rows are being read one at a time: another statement on it would make the
// driver drop the rest of them unseen.
thread_local const Connection *g_streaming = nullptr;

struct StreamingMark {
    const Connection *before;
    explicit StreamingMark(const Connection &c) : before(g_streaming) { g_streaming = &c; }
    ~StreamingMark() { g_streaming = before; }
};

void refuseWhileStreaming(const Connection &c) {
    if (g_streaming == &c)
        throw DbError(DbError::Kind::Usage, QStringLiteral("a statement ran while another statement's rows were still being read"));
}

} // namespace

// ---- connection strings and values -------------------------------------------------------

ConnectionInfo ConnectionInfo::parse(const QString &textIn) {
    const QString text = textIn.trimmed();
    ConnectionInfo ci;
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        ci.engine = Engine::SQLite;
        ci.path = text.mid(7);
        if (ci.path.startsWith(QLatin1String("//"))) ci.path = ci.path.mid(2);
        if (ci.path.isEmpty())
            throw DbError(DbError::Kind::Usage, messages::text("Y6.Qv.Db.SqlitePath"));
        return ci;
    }
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            throw DbError(DbError::Kind::Usage, messages::text("Y6.Qv.Db.PgMalformed"));
        if (!url.password().isEmpty())
            throw DbError(DbError::Kind::Usage, messages::text("Y6.Qv.Db.PgPassword"));
        ci.engine = Engine::PostgreSQL;
        ci.user = url.userName();
        ci.host = url.host();
        ci.port = url.port(5432);
        ci.database = url.path().mid(1);
        if (ci.database.isEmpty() || ci.database.contains(QLatin1Char('/')))
            throw DbError(DbError::Kind::Usage, messages::text("Y6.Qv.Db.PgNoDatabase"));
        return ci;
    }
    throw DbError(DbError::Kind::Usage,
                  messages::text("Y6.Qv.Db.UnknownAddress", {text.section(QLatin1Char(':'), 0, 0)}));
}

QString ConnectionInfo::toString() const {
    if (engine == Engine::SQLite) return QStringLiteral("sqlite:") + path;
    QString s = QStringLiteral("postgresql://");
    if (!user.isEmpty()) s += user + QLatin1Char('@');
    return s + host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
}

QString dateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString dateTimeText(const QDateTime &dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}
QVariant dateParam(const QDate &d) { return d.isValid() ? QVariant(dateText(d)) : QVariant(); }
QVariant dateTimeParam(const QDateTime &dt) { return dt.isValid() ? QVariant(dateTimeText(dt)) : QVariant(); }
QVariant nullParam() { return QVariant(); }

QString escapeLike(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return text;
}

QString likeCondition(const QString &column) {
    return QStringLiteral("upper(%1) LIKE upper(?) ESCAPE '\\'").arg(column);
}

bool isPlainIdentifier(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

void requirePlainIdentifier(const QString &name) {
    if (!isPlainIdentifier(name))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("refused name \"%1\": only letters, digits and underscores are allowed").arg(name));
}

// ---- Connection --------------------------------------------------------------------------

namespace {
// SQLite's memory statistics take a global mutex on every allocation and free; nothing here reads
// them (no soft heap limit). Off, a new connection's schema load and every statement run about a
// tenth fewer instructions. Settable only before SQLite starts: later it stays as it is.
void sqliteWithoutMemoryStatistics() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

Connection::Connection(const QString &connectionString, const QString &password)
    : info_(ConnectionInfo::parse(connectionString)),
      name_(QStringLiteral("costing-%1").arg(g_connectionSeq.fetchAndAddRelaxed(1))) {
    if (!isPostgres()) sqliteWithoutMemoryStatistics();
    QSqlDatabase db = QSqlDatabase::addDatabase(isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name_);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name_);
        throw DbError(DbError::Kind::Connection, messages::text("Y6.Qv.Db.NoDriver"));
    }
    if (isPostgres()) {
        db.setHostName(info_.host);
        db.setPort(info_.port);
        db.setUserName(info_.user);
        db.setDatabaseName(info_.database);
        const QString pw = password.isEmpty() ? envPassword() : password;
        if (!pw.isEmpty()) db.setPassword(pw);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        db.setDatabaseName(info_.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    }
    if (!db.open()) {
        // Only the driver's text: it names host and database, never the password.
        DbError e = DbError::fromSql(db.lastError(), isPostgres(), messages::text("Y6.Qv.Db.CannotOpen", {info_.toString()}));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DbError(DbError::Kind::Connection, e.text(), e.nativeCode());
    }
    if (isPostgres()) {
        execRaw(QStringLiteral("SET client_min_messages = warning"));
        // A backslash in a quoted literal is an ordinary character, as on SQLite.
        execRaw(QStringLiteral("SET standard_conforming_strings = on"));
        // Work tables of a large run (an opening's work area at 20,000 rows holds about 13 MB of
        // lines) outgrow the default 8 MB of session buffers and are then read through the
        // operating system on every pass. Only settable before the session's first temporary
        // table; memory is taken only as tables fill.
        execRaw(QStringLiteral("SET temp_buffers = '32MB'"));
    } else {
        if (info_.path != QLatin1String(":memory:")) execRaw(QStringLiteral("PRAGMA journal_mode = WAL"));
        // SQLite's own 2 MB page caches make a run over a large ledger or work table reread the
        // file on every pass; pages are held only as they are read, up to 64 MB each.
        execRaw(QStringLiteral("PRAGMA cache_size = -65536"));
        execRaw(QStringLiteral("PRAGMA temp.cache_size = -65536"));
        registerSqliteHelpers(db);
    }
}

Connection::~Connection() {
    QHash<QString, std::shared_ptr<Statement>> kept;
    {
        QMutexLocker lock(&g_keptMutex);
        if (!KeptStatements::gone) kept = keptStatements().byConnection.take(name_);
    }
    kept.clear();
    {
        QSqlDatabase db = qdb();
        if (db.isOpen()) {
            if (depth_ > 0) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
}

QVariant Connection::normaliseParam(const QVariant &v) const {
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDate: return dateParam(v.toDate());
    case QMetaType::QDateTime: return dateTimeParam(v.toDateTime());
    case QMetaType::Bool: return QVariant(v.toBool() ? 1 : 0);
    // A list appended to the values is one value: it would bind as one odd text (or nothing)
    // where the caller meant one placeholder per element.
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QByteArrayList: throw DbError(DbError::Kind::Usage, messages::text("Y6.Qv.Db.ListParam"));
    default: return v;
    }
}

QVariant Connection::normaliseResult(const QVariant &v, int metaType) const {
    if (v.isNull()) return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    case QMetaType::QString:
        if (isPostgres() && metaType == QMetaType::Double) {
            // numeric read as exact text; keep it text only where a double would lose digits
            const QString s = v.toString();
            if (fitsDouble(s)) return s.toDouble();
        }
        return v;
    default: return v;
    }
}

void Connection::execRaw(const QString &sql) {
    refuseWhileStreaming(*this);
    sendPendingBegin();
    ++roundTrips_;
    QSqlQuery q(qdb());
    if (!q.exec(sql)) {
        const DbError e = DbError::fromSql(q.lastError(), isPostgres());
        noteFailure(e);
        throw e;
    }
}

void Connection::useGenericPlans(bool on) {
    if (!isPostgres()) return;
    // a session setting; one made inside a transaction that rolls back goes with it
    execRaw(on ? QStringLiteral("SET plan_cache_mode = force_generic_plan") : QStringLiteral("RESET plan_cache_mode"));
}

void Connection::planWithValuesUntilCommit() {
    if (isPostgres()) execRaw(QStringLiteral("SET LOCAL plan_cache_mode = force_custom_plan"));
}

void Connection::ownWorkTable(const QString &table) { workTables_.insert(table.toLower()); }
void Connection::disownWorkTable(const QString &table) { workTables_.remove(table.toLower()); }
bool Connection::ownsWorkTable(const QString &table) const { return workTables_.contains(table.toLower()); }

void Connection::noteFailure(const DbError &e) {
    if (depth_ == 0 || failed_) return;
    failed_ = true;
    failure_ = e.text();
}

void Connection::armFailpoint(qint64 nth) {
    failAt_ = nth > 0 ? statements_ + nth : 0;
    failpointFired_ = false;
}

void Connection::countStatement() {
    ++roundTrips_;
    countOrFail();
    sendPendingBegin();
}

void Connection::countOrFail() {
    ++statements_;
    if (failAt_ == 0 || statements_ != failAt_) return;
    failAt_ = 0;
    failpointFired_ = true;
    const DbError e(DbError::Kind::Other, QStringLiteral("failpoint: statement %1 refused").arg(statements_));
    noteFailure(e);
    throw e;
}

void Connection::sendPendingBegin() {
    if (!beginPending_) return;
    beginPending_ = false;
    execRaw(QStringLiteral("BEGIN"));
}

void Connection::refuseIfFailed() const {
    if (!failed_) return;
    throw DbError(DbError::Kind::Other,
                  messages::text("Y6.Qv.Db.FailedEarlier", {failure_}));
}

// ---- Statement ---------------------------------------------------------------------------


struct Statement::Impl {
    Connection &conn;
    QString sql;
    QSqlQuery q;
    bool prepared = false;
    bool parseOnce = false;  // a kept statement: on SQLite a text without values is parsed once too
    // PostgreSQL with values goes through libpq's own parameters: one round trip a run, where the
    // driver sends PREPARE, then EXECUTE with the values written out as literals, then DEALLOCATE.
    QByteArray pgText;  // the text with $n placeholders
    int pgPlaceholders = -1;
    QByteArray pgName;  // a statement run more than once is prepared under this name
    int pgRuns = 0;
    Impl(Connection &c, const QString &s) : conn(c), sql(s), q(c.qdb()) {
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    ~Impl() {
        if (pgName.isEmpty()) return;
        PGconn *pg = pgHandle(conn.qdb());
        if (!pg || PQtransactionStatus(pg) == PQTRANS_ACTIVE) return;
        PQclear(PQexec(pg, QByteArray("DEALLOCATE " + pgName).constData()));
    }

    // The libpq path serves a run with values while the driver has no result pending.
    PGconn *pgFor(const Params &params) const {
        refuseWhileStreaming(conn);
        if (!conn.isPostgres() || params.isEmpty()) return nullptr;
        PGconn *pg = pgHandle(conn.qdb());
        return pg && PQtransactionStatus(pg) != PQTRANS_ACTIVE ? pg : nullptr;
    }

    DbError pgError(PGconn *pg, const PGresult *res, bool withText) const {
        // the driver's own form: the server's message, then the state in brackets
        const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const char *msg = res ? PQresultErrorMessage(res) : nullptr;
        QString text = QString::fromUtf8(msg && *msg ? msg : PQerrorMessage(pg));
        if (state) text += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
        return DbError::fromSql(QSqlError(QStringLiteral("QPSQL: Unable to execute statement"), text, QSqlError::StatementError,
                                          QString::fromLatin1(state ? state : "")),
                                true, withText ? shortSql() : QString());
    }

    [[noreturn]] void pgFail(PGconn *pg, PGresult *res, bool withText = false) {
        DbError e = pgError(pg, res, withText || (res && qstrncmp(PQresultErrorField(res, PG_DIAG_SQLSTATE), "42", 2) == 0));
        PQclear(res);
        while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
        conn.noteFailure(e);
        throw e;
    }

    // The run's values as libpq takes them (a null value as a null pointer), the text numbered
    // $1, $2 ... once for the statement's runs.
    struct PgValues {
        std::vector<QByteArray> texts;
        std::vector<const char *> pointers;
    };
    PgValues pgValues(const Params &params) {
        if (pgPlaceholders < 0) {
            QString text;
            int n = 0;
            for (const sqltext::Token &t : sqltext::tokenize(sql))
                text += t.kind == sqltext::TokenKind::Placeholder ? QLatin1Char('$') + QString::number(++n) : t.text;
            pgText = text.toUtf8();
            pgPlaceholders = n;
        }
        if (pgPlaceholders != params.size())
            throw DbError(DbError::Kind::Usage, QStringLiteral("%1 values for %2 placeholders").arg(params.size()).arg(pgPlaceholders));
        PgValues out{std::vector<QByteArray>(size_t(params.size())), std::vector<const char *>(size_t(params.size()), nullptr)};
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QVariant v = conn.normaliseParam(params[i]);
            if (v.isNull()) continue;
            out.texts[size_t(i)] = pgValueText(v);
            out.pointers[size_t(i)] = out.texts[size_t(i)].constData();
        }
        return out;
    }

    // Sends the run; its results are then read with PQgetResult.
    void pgSend(PGconn *pg, const Params &params, bool singleRow) {
        conn.refuseIfFailed();
        conn.countStatement();
        const PgValues values = pgValues(params);
        const std::vector<const char *> &pointers = values.pointers;
        const int n = int(params.size());
        int sent;
        if (parseOnce || pgRuns > 0) {
            if (pgName.isEmpty()) {
                static QAtomicInt seq;
                const QByteArray name = "cst_" + QByteArray::number(seq.fetchAndAddRelaxed(1) + 1);
                ++conn.roundTrips_;
                PGresult *res = PQprepare(pg, name.constData(), pgText.constData(), n, nullptr);
                if (PQresultStatus(res) != PGRES_COMMAND_OK) pgFail(pg, res, true);
                PQclear(res);
                pgName = name;
            }
            sent = PQsendQueryPrepared(pg, pgName.constData(), n, pointers.data(), nullptr, nullptr, 0);
        } else {
            sent = PQsendQueryParams(pg, pgText.constData(), n, nullptr, pointers.data(), nullptr, nullptr, 0);
        }
        if (!sent) {
            const DbError e(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
            conn.noteFailure(e);
            throw e;
        }
        if (singleRow) PQsetSingleRowMode(pg);
        ++pgRuns;
    }

    // The one result of a run sent without single rows; an error is thrown.
    PGresult *pgResult(PGconn *pg) {
        PGresult *res = PQgetResult(pg);
        const ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) pgFail(pg, res);
        while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
        return res;
    }

    // The value and its type as the driver gives them, then as the connection hands them on.
    static int pgMetaType(Oid t) {
        switch (t) {
        case 16: return QMetaType::Bool;
        case 20: return QMetaType::LongLong;
        case 21: case 23: case 26: case 24: case 28: case 29: return QMetaType::Int;
        case 1700: case 700: case 701: return QMetaType::Double;
        case 702: case 703: case 1082: return QMetaType::QDate;
        case 1083: case 1266: return QMetaType::QTime;
        case 1114: case 1184: return QMetaType::QDateTime;
        case 17: return QMetaType::QByteArray;
        default: return QMetaType::QString;
        }
    }
    QVariant pgValue(const PGresult *res, int r, int c, int metaType) const {
        if (PQgetisnull(res, r, c)) return QVariant();
        const char *val = PQgetvalue(res, r, c);
        const int len = PQgetlength(res, r, c);
        QVariant v;
        switch (metaType) {
        case QMetaType::Bool: v = QVariant(val[0] == 't'); break;
        case QMetaType::LongLong:
            v = val[0] == '-' ? QVariant(QByteArray::fromRawData(val, len).toLongLong()) : QVariant(QByteArray::fromRawData(val, len).toULongLong());
            break;
        case QMetaType::Int: v = QVariant(atoi(val)); break;
        case QMetaType::Double: {
            if (PQftype(res, c) == 1700) {
                v = QString::fromLatin1(val, len);
                break;
            }
            bool ok = false;
            double d = QByteArray::fromRawData(val, len).toDouble(&ok);
            if (!ok) {
                if (qstricmp(val, "NaN") == 0) d = qQNaN();
                else if (qstricmp(val, "Infinity") == 0) d = qInf();
                else if (qstricmp(val, "-Infinity") == 0) d = -qInf();
                else return QVariant();
            }
            v = d;
            break;
        }
        case QMetaType::QDate: v = QDate::fromString(QString::fromLatin1(val, len), Qt::ISODate); break;
        case QMetaType::QTime: v = QTime::fromString(QString::fromLatin1(val, len), Qt::ISODate); break;
        case QMetaType::QDateTime: {
            const QString text = QString::fromLatin1(val, len);
            const QString time = text.mid(11);
            v = time.contains(QLatin1Char('-')) || time.contains(QLatin1Char('+')) || time.endsWith(QLatin1Char('Z'))
                    ? QDateTime::fromString(text, Qt::ISODate)
                    : QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODate);
            break;
        }
        case QMetaType::QByteArray: {
            size_t n = 0;
            unsigned char *data = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &n);
            v = QByteArray(reinterpret_cast<const char *>(data), qsizetype(n));
            PQfreemem(data);
            break;
        }
        default: v = QString::fromUtf8(val, len);
        }
        return conn.normaliseResult(v, metaType);
    }
    static void pgColumns(const PGresult *res, QStringList &names, QVector<int> &types) {
        const int n = PQnfields(res);
        for (int c = 0; c < n; ++c) {
            names << QString::fromUtf8(PQfname(res, c));
            types << pgMetaType(PQftype(res, c));
        }
    }

    // Queues the run in a pipeline: the text with its values, parsed for this run alone.
    void pgQueue(PGconn *pg, const Params &params) {
        const PgValues values = pgValues(params);
        const std::vector<const char *> &pointers = values.pointers;
        if (!PQsendQueryParams(pg, pgText.constData(), int(params.size()), nullptr, pointers.data(), nullptr, nullptr, 0))
            throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
    }

    static QByteArray pgValueText(const QVariant &v) {
        switch (v.metaType().id()) {
        case QMetaType::Double: {
            const double d = v.toDouble();
            return qIsNaN(d) ? QByteArray("NaN") : qIsInf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                                           : QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QMetaType::QByteArray: return "\\x" + v.toByteArray().toHex();
        default: return v.toString().toUtf8();
        }
    }

    Recordset pgQuery(PGconn *pg, const Params &params) {
        pgSend(pg, params, false);
        return pgRecordset(pgResult(pg));
    }

    // The rows of a result, which it frees.
    Recordset pgRecordset(PGresult *res) const {
        QStringList names;
        QVector<int> types;
        pgColumns(res, names, types);
        const int rowCount = PQntuples(res);
        QVector<QVector<QVariant>> rows;
        rows.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r) {
            QVector<QVariant> row(names.size());
            for (int c = 0; c < names.size(); ++c) row[c] = pgValue(res, r, c, types[c]);
            rows.append(std::move(row));
        }
        PQclear(res);
        return Recordset(names, std::move(rows));
    }

    int pgExecute(PGconn *pg, const Params &params) {
        pgSend(pg, params, false);
        PGresult *res = pgResult(pg);
        const int n = PQresultStatus(res) == PGRES_TUPLES_OK ? -1 : QByteArray(PQcmdTuples(res)).toInt();
        PQclear(res);
        return n;
    }

    // Rows one at a time as they arrive: a large result is never held whole.
    void pgEach(PGconn *pg, const Params &params, const std::function<void(const PGresult *res, const QStringList &names, const QVector<int> &types)> &columns,
                const std::function<void(const PGresult *res, const QVector<int> &types)> &visit) {
        pgSend(pg, params, true);
        const StreamingMark mark(conn);
        QStringList names;
        QVector<int> types;
        bool first = true;
        while (PGresult *res = PQgetResult(pg)) {
            const ExecStatusType st = PQresultStatus(res);
            if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) pgFail(pg, res);
            try {
                if (first) {
                    pgColumns(res, names, types);
                    first = false;
                    columns(res, names, types);
                }
                if (st == PGRES_SINGLE_TUPLE) visit(res, types);
            } catch (...) {
                PQclear(res);
                while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
                throw;
            }
            PQclear(res);
        }
    }

    void run(const Params &params) {
        refuseWhileStreaming(conn);
        conn.refuseIfFailed();
        conn.countStatement();
        bool ok;
        if (params.isEmpty() && !prepared && !(parseOnce && !conn.isPostgres())) {
            ok = q.exec(sql);
        } else {
            if (!prepared) {
                if (!q.prepare(sql)) {
                    const DbError e = DbError::fromSql(q.lastError(), conn.isPostgres(), shortSql());
                    conn.noteFailure(e);
                    throw e;
                }
                prepared = true;
            }
            for (int i = 0; i < params.size(); ++i) q.bindValue(i, conn.normaliseParam(params[i]));
            ok = q.exec();
        }
        if (!ok) {
            DbError e = DbError::fromSql(q.lastError(), conn.isPostgres());
            q.finish();
            conn.noteFailure(e);
            throw e;
        }
    }

    QString shortSql() const { return sql.simplified().left(120); }

    Recordset fetch() {
        QStringList names;
        QVector<int> types;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            names << rec.fieldName(i);
            types << rec.field(i).metaType().id();
        }
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> row(names.size());
            for (int i = 0; i < names.size(); ++i) row[i] = conn.normaliseResult(q.value(i), types[i]);
            rows.append(std::move(row));
        }
        q.finish();
        return Recordset(names, std::move(rows));
    }
};

namespace {
// set while preparedStatement makes the statement it keeps
thread_local bool g_makingKept = false;
} // namespace

Statement::Statement(Connection &conn, const QString &sql) : d(std::make_unique<Impl>(conn, sql)) { d->parseOnce = g_makingKept; }

void Statement::each(const Params &params, const std::function<void(const QStringList &names)> &columns,
                     const std::function<void(const QVector<QVariant> &row)> &visit) {
    if (PGconn *pg = d->pgFor(params)) {
        QVector<QVariant> row;
        d->pgEach(
            pg, params, [&](const PGresult *, const QStringList &names, const QVector<int> &) {
                row.resize(names.size());
                columns(names);
            },
            [&](const PGresult *res, const QVector<int> &types) {
                for (int c = 0; c < row.size(); ++c) row[c] = d->pgValue(res, 0, c, types[c]);
                visit(row);
            });
        return;
    }
    d->run(params);
    std::optional<StreamingMark> mark;
    if (d->conn.isPostgres()) mark.emplace(d->conn);
    QStringList names;
    QVector<int> types;
    const QSqlRecord rec = d->q.record();
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        types << rec.field(i).metaType().id();
    }
    columns(names);
    QVector<QVariant> row(names.size());
    while (d->q.next()) {
        for (int i = 0; i < names.size(); ++i) row[i] = d->conn.normaliseResult(d->q.value(i), types[i]);
        visit(row);
    }
    d->q.finish();
}

bool Statement::eachSqliteRow(const Params &params, const std::function<void(const QStringList &names)> &columns,
                              const std::function<void(sqlite3_stmt *row)> &visit) {
    if (d->conn.isPostgres()) return false;
    d->run(params);
    QStringList names;
    const QSqlRecord rec = d->q.record();
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    columns(names);
    // The driver steps to the first row when it runs the statement and holds that row back
    // for the first next(): after it the engine's cursor still stands on the first row.
    if (d->q.next()) {
        const QVariant h = d->q.result()->handle();
        sqlite3_stmt *st = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt *const *>(h.constData()) : nullptr;
        if (!st) {
            d->q.finish();
            throw DbError(DbError::Kind::Usage, QStringLiteral("SQLite: no statement handle"));
        }
        int rc = SQLITE_ROW;
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) visit(st);
        if (rc != SQLITE_DONE) {
            const DbError e = DbError::fromSql(QSqlError(QStringLiteral("Unable to fetch row"),
                                                         QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), QSqlError::StatementError,
                                                         QString::number(rc)),
                                               false);
            d->q.finish();
            d->conn.noteFailure(e);
            throw e;
        }
    }
    d->q.finish();
    return true;
}

namespace {
// the driver's handle names the type by its struct or by libpq's alias
bool isPgResult(const QVariant &h) {
    return h.isValid() && (qstrcmp(h.typeName(), "pg_result*") == 0 || qstrcmp(h.typeName(), "PGresult*") == 0);
}
} // namespace

bool Statement::eachPgRow(const Params &params,
                          const std::function<void(const QStringList &names, const QVector<unsigned> &types)> &columns,
                          const std::function<void(const pg_result *res, int row, const std::function<QVariant(int c)> &value)> &visit) {
    if (!d->conn.isPostgres()) return false;
    if (PGconn *pg = d->pgFor(params)) {
        const PGresult *current = nullptr;
        const QVector<int> *currentTypes = nullptr;
        const std::function<QVariant(int)> value = [&](int c) { return d->pgValue(current, 0, c, (*currentTypes)[c]); };
        d->pgEach(
            pg, params,
            [&](const PGresult *res, const QStringList &names, const QVector<int> &) {
                QVector<unsigned> oids(names.size());
                for (int i = 0; i < names.size(); ++i) oids[i] = PQftype(res, i);
                columns(names, oids);
            },
            [&](const PGresult *res, const QVector<int> &types) {
                current = res;
                currentTypes = &types;
                visit(res, 0, value);
            });
        return true;
    }
    d->run(params);
    const StreamingMark mark(d->conn);
    QStringList names;
    QVector<int> metaTypes;
    const QSqlRecord rec = d->q.record();
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        metaTypes << rec.field(i).metaType().id();
    }
    QVector<unsigned> oids(names.size(), 0);
    const std::function<QVariant(int)> value = [&](int c) { return d->conn.normaliseResult(d->q.value(c), metaTypes[c]); };
    bool first = true;
    // the driver still steps the rows (a forward-only query may come one row per result); only
    // the values are read from its result
    while (d->q.next()) {
        const QVariant h = d->q.result()->handle();
        const PGresult *res = h.isValid() && isPgResult(h) ? *static_cast<PGresult *const *>(h.constData()) : nullptr;
        if (!res) {
            d->q.finish();
            throw DbError(DbError::Kind::Usage, QStringLiteral("PostgreSQL: no result handle"));
        }
        if (first) {
            for (int i = 0; i < names.size(); ++i) oids[i] = PQftype(res, i);
            columns(names, oids);
            first = false;
        }
        visit(res, PQntuples(res) == 1 ? 0 : d->q.at(), value);
    }
    if (first) {
        // no row: the types as the driver read them (the handle may already be gone)
        const QVariant h = d->q.result()->handle();
        const PGresult *res = h.isValid() && isPgResult(h) ? *static_cast<PGresult *const *>(h.constData()) : nullptr;
        if (res && PQnfields(res) == names.size())
            for (int i = 0; i < names.size(); ++i) oids[i] = PQftype(res, i);
        columns(names, oids);
    }
    const QSqlError err = d->q.lastError();
    d->q.finish();
    if (err.isValid()) {
        const DbError e = DbError::fromSql(err, true);
        d->conn.noteFailure(e);
        throw e;
    }
    return true;
}

bool RowView::isNull(int c) const {
    return sqlite_ ? sqlite3_column_type(sqlite_, c) == SQLITE_NULL : PQgetisnull(pg_, row_, c) != 0;
}

QString RowView::text(int c) const {
    if (sqlite_) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(sqlite_, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(sqlite_, c)) : QString(QLatin1String(""));
    }
    return QString::fromUtf8(PQgetvalue(pg_, row_, c), PQgetlength(pg_, row_, c));
}

qint64 RowView::toInt(int c) const {
    if (sqlite_) return sqlite3_column_int64(sqlite_, c);
    return isNull(c) ? 0 : QByteArray::fromRawData(PQgetvalue(pg_, row_, c), PQgetlength(pg_, row_, c)).toLongLong();
}

QVariant RowView::value(int c) const {
    if (!sqlite_) return (*pgValue_)(c);
    // as the driver reads it with high precision: a real as its text
    switch (sqlite3_column_type(sqlite_, c)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(sqlite_, c)));
    case SQLITE_BLOB: return QByteArray(static_cast<const char *>(sqlite3_column_blob(sqlite_, c)), sqlite3_column_bytes(sqlite_, c));
    default: return text(c);
    }
}

void eachRow(Statement &st, const Params &params, const std::function<void(const RowView &row)> &visit) {
    RowView view;
    if (st.eachSqliteRow(params, [](const QStringList &) {}, [&](sqlite3_stmt *row) {
            view.sqlite_ = row;
            visit(view);
        }))
        return;
    st.eachPgRow(params, [](const QStringList &, const QVector<unsigned> &) {},
                 [&](const pg_result *res, int row, const std::function<QVariant(int)> &value) {
                     view.pg_ = res;
                     view.row_ = row;
                     view.pgValue_ = &value;
                     visit(view);
                 });
}

bool reusableConnection(const Connection &c) {
    const QSqlDatabase db = c.qdb();
    if (!db.isOpen() || c.inTransaction() || c.transactionFailed()) return false;
    if (!c.isPostgres()) return true;
    PGconn *pg = pgHandle(db);
    return pg && PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) == PQTRANS_IDLE;
}

Statement::~Statement() = default;

int Statement::execute(const Params &params) {
    if (PGconn *pg = d->pgFor(params)) return d->pgExecute(pg, params);
    d->run(params);
    const int n = d->q.isSelect() ? -1 : d->q.numRowsAffected();
    d->q.finish();
    return n;
}

std::shared_ptr<Statement> preparedStatement(Connection &conn, const QString &sql) {
    QMutexLocker lock(&g_keptMutex);
    if (KeptStatements::gone) return std::make_shared<Statement>(conn, sql);
    auto &kept = keptStatements().byConnection[conn.qtConnectionName()];
    if (auto it = kept.constFind(sql); it != kept.constEnd()) return it.value();
    if (kept.size() >= kMaxKeptStatements) kept.clear();
    g_makingKept = true;
    std::shared_ptr<Statement> st;
    try {
        st = std::make_shared<Statement>(conn, sql);
    } catch (...) {
        g_makingKept = false;
        throw;
    }
    g_makingKept = false;
    kept.insert(sql, st);
    return st;
}

Recordset Statement::query(const Params &params) {
    if (PGconn *pg = d->pgFor(params)) return d->pgQuery(pg, params);
    d->run(params);
    return d->fetch();
}

QVariant Statement::scalar(const Params &params) {
    Recordset rs = query(params);
    return rs.isEmpty() || rs.fieldCount() == 0 ? QVariant() : rs.at(0, 0);
}

int Connection::execute(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    return st.execute(params);
}

Recordset Connection::query(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    return st.query(params);
}

QVariant Connection::scalar(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    return st.scalar(params);
}

qint64 Connection::insertReturningId(const QString &sql, const Params &params) {
    const QVariant v = scalar(sql, params);
    if (v.isNull()) throw DbError(DbError::Kind::Other, QStringLiteral("the insert returned no id"));
    return v.toLongLong();
}

int Connection::executeUtility(const QString &sql, const Params &params) {
    // a statement with values goes to PostgreSQL through libpq's own parameters (Statement),
    // which take a utility statement as well
    return execute(sql, params);
}

QList<Recordset> Connection::runTogether(const QList<Batched> &statements) { return pipeline(statements, false); }

QList<Recordset> Connection::commitTogether(const QList<Batched> &statements) {
    if (depth_ == 0) throw DbError(DbError::Kind::Usage, QStringLiteral("commit without a transaction"));
    return pipeline(statements, true);
}

QList<Recordset> Connection::pipeline(const QList<Batched> &statements, bool commit) {
    refuseWhileStreaming(*this);
    PGconn *pg = isPostgres() ? pgHandle(qdb()) : nullptr;
    const PGTransactionStatusType before = pg ? PQtransactionStatus(pg) : PQTRANS_UNKNOWN;
    const bool together = (before == PQTRANS_IDLE || before == PQTRANS_INTRANS) && (!commit || depth_ == 1) &&
                          statements.size() + (commit ? 1 : 0) + (beginPending_ ? 1 : 0) > 1;
    QList<Recordset> out;
    if (!together) {
        // one after the other: what is kept whole is kept so by a transaction
        const auto runAll = [&] {
            for (const Batched &b : statements) {
                Statement st(*this, b.sql);
                out.append(st.query(b.params));
            }
        };
        if (commit) {
            runAll();
            CommitTrans();
        } else if (depth_ == 0 && statements.size() > 1) {
            Transaction tx(*this);
            runAll();
            tx.commit();
        } else {
            runAll();
        }
        return out;
    }
    refuseIfFailed();
    std::vector<std::unique_ptr<Statement>> runs;
    for (const Batched &b : statements) {
        runs.push_back(std::make_unique<Statement>(*this, b.sql));
        // a failpoint here sends nothing: the unit is refused whole
        countOrFail();
    }
    ++roundTrips_;
    const bool begin = beginPending_;
    beginPending_ = false;
    if (!PQenterPipelineMode(pg)) throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
    std::optional<DbError> failure;
    // sent: BEGIN (when pending), the statements, COMMIT (when asked), then the sync; each read back in turn
    const int queued = int(runs.size()) + (begin ? 1 : 0) + (commit ? 1 : 0);
    try {
        if (begin && !PQsendQueryParams(pg, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
        for (size_t i = 0; i < runs.size(); ++i) runs[i]->d->pgQueue(pg, statements[qsizetype(i)].params);
        if (commit && !PQsendQueryParams(pg, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
        if (!PQpipelineSync(pg)) throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(pg)));
    } catch (const DbError &e) {
        // what was queued is thrown away with the connection's pipeline
        failure = e;
    }
    if (!failure) {
        for (int q = 0; q < queued; ++q) {
            const int run = q - (begin ? 1 : 0);
            PGresult *kept = nullptr;
            while (PGresult *res = PQgetResult(pg)) {
                const ExecStatusType st = PQresultStatus(res);
                if (st == PGRES_FATAL_ERROR && !failure) {
                    const Statement *by = run >= 0 && run < int(runs.size()) ? runs[size_t(run)].get() : nullptr;
                    failure = by ? by->d->pgError(pg, res, true)
                                 : DbError::fromSql(QSqlError(QStringLiteral("QPSQL: Unable to execute statement"),
                                                              QString::fromUtf8(PQresultErrorMessage(res)), QSqlError::StatementError,
                                                              QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE))),
                                                    true);
                }
                if (!kept && run >= 0 && run < int(runs.size()) && (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK)) kept = res;
                else PQclear(res);
            }
            if (run >= 0 && run < int(runs.size())) out.append(kept ? runs[size_t(run)]->d->pgRecordset(kept) : Recordset());
        }
        // the sync's own result
        while (PGresult *res = PQgetResult(pg)) {
            const bool sync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            PQclear(res);
            if (sync) break;
        }
    }
    for (int left = 1000; !PQexitPipelineMode(pg) && left > 0; --left)
        if (PGresult *res = PQgetResult(pg)) PQclear(res);
    const PGTransactionStatusType after = PQtransactionStatus(pg);
    if (commit && after == PQTRANS_IDLE) {
        // committed, or the commit failed and rolled back: the level is closed either way
        depth_ = 0;
        failed_ = false;
        if (failure) throw *failure;
    }
    if (failure) {
        noteFailure(*failure);
        throw *failure;
    }
    return out;
}

void Connection::executeBatch(const QString &sqlText) {
    for (const QString &stmt : splitSqlScript(sqlText)) execute(stmt);
}

// ---- transactions ------------------------------------------------------------------------

void Connection::BeginTrans() {
    if (depth_ == 0) {
        // IMMEDIATE: take SQLite's write lock now, so two writers queue instead of deadlocking
        if (isPostgres()) beginPending_ = true;
        else execRaw(QStringLiteral("BEGIN IMMEDIATE"));
        failed_ = false;
    } else {
        refuseIfFailed();
        execRaw(QStringLiteral("SAVEPOINT tx_%1").arg(depth_));
    }
    ++depth_;
}

void Connection::rollbackSavepoint(const QString &name) {
    execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    failed_ = false;  // everything since the savepoint is undone, the error with it
    execRaw(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void Connection::CommitTrans() {
    if (depth_ == 0) throw DbError(DbError::Kind::Usage, QStringLiteral("commit without a transaction"));
    const QString rolledBack = messages::text("Y6.Qv.Db.RolledBack");
    if (depth_ > 1) {
        if (failed_) {
            const QString why = failure_;
            const QString sp = QStringLiteral("tx_%1").arg(depth_ - 1);
            --depth_;
            rollbackSavepoint(sp);
            // the failed commit is itself an error of the level around it
            const DbError e(DbError::Kind::Other, rolledBack + QStringLiteral(": ") + why);
            noteFailure(e);
            throw e;
        }
        const QString sp = QStringLiteral("tx_%1").arg(depth_ - 1);
        --depth_;
        try {
            execRaw(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        } catch (const DbError &) {
            try { rollbackSavepoint(sp); } catch (const DbError &) {}
            throw;
        }
        return;
    }
    // PostgreSQL answers COMMIT of a failed transaction with a silent rollback; SQLite would
    // keep what the failed statement left. Both roll back and say so.
    PGconn *pg = isPostgres() ? pgHandle(qdb()) : nullptr;
    if (failed_ || (pg && !beginPending_ && PQtransactionStatus(pg) == PQTRANS_INERROR)) {
        const QString why = failure_;
        depth_ = 0;
        failed_ = false;
        if (beginPending_) {
            // nothing was sent: nothing to undo
            beginPending_ = false;
        } else {
            // SQLite may have ended the transaction itself after some errors: nothing to undo then
            QSqlQuery q(qdb());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        throw DbError(DbError::Kind::Other, why.isEmpty() ? rolledBack : rolledBack + QStringLiteral(": ") + why);
    }
    depth_ = 0;
    if (beginPending_) {
        // nothing was sent: nothing to commit
        beginPending_ = false;
        return;
    }
    try {
        execRaw(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        QSqlQuery q(qdb());
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void Connection::RollbackTrans() {
    if (depth_ == 0) throw DbError(DbError::Kind::Usage, QStringLiteral("rollback without a transaction"));
    if (depth_ > 1) {
        const QString sp = QStringLiteral("tx_%1").arg(depth_ - 1);
        --depth_;
        rollbackSavepoint(sp);
        return;
    }
    depth_ = 0;
    failed_ = false;
    if (beginPending_) {
        beginPending_ = false;
        return;
    }
    execRaw(QStringLiteral("ROLLBACK"));
}

bool Connection::tryInSavepoint(const std::function<void()> &f, DbError *err) {
    if (depth_ == 0) {
        // a transaction of its own: f is kept whole or not at all
        Transaction tx(*this);
        try {
            f();
            tx.commit();
            return true;
        } catch (const DbError &e) {
            if (err) *err = e;
            return false;  // the guard rolls back
        }
    }
    refuseIfFailed();
    const QString sp = QStringLiteral("sp_try_%1").arg(++savepointSeq_);
    execRaw(QStringLiteral("SAVEPOINT ") + sp);
    const int depth = depth_;
    auto undo = [&] {
        // f may have left inner levels open; they went with the savepoint
        depth_ = depth;
        rollbackSavepoint(sp);
    };
    try {
        f();
        if (failed_) {
            // f swallowed an error of its own: its work is undone all the same
            const DbError e(DbError::Kind::Other, failure_);
            undo();
            if (err) *err = e;
            return false;
        }
        execRaw(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        return true;
    } catch (const DbError &e) {
        if (err) *err = e;
        undo();
        return false;
    } catch (...) {
        undo();
        throw;
    }
}

bool Connection::tryExecute(const QString &sql, const Params &params, DbError *err) {
    return tryInSavepoint([&] { execute(sql, params); }, err);
}

} // namespace db

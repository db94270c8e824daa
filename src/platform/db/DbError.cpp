/*
 * Turns a failed SQL call, or a number the module raises itself, into one exception whose kind
 * callers can branch on. fromSql hands the engine's native code to a PostgreSQL or a SQLite
 * classifier and picks the message separately, so wording does not affect the kind. The kind later
 * yields an error number and, together with the native code, decides whether the whole transaction
 * may run again.
 */
#include "db/DbError.h"

#include "messages/MessageService.h"

#include <QSqlError>

namespace db {

DbError::DbError(Kind kind, const QString &text, const QString &nativeCode)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text), native_(nativeCode) {}

DbError DbError::raised(long number, const QString &source, const QString &description) {
    DbError e(Kind::Other, description);
    e.number_ = number;
    e.source_ = source;
    return e;
}

long DbError::number() const {
    // A number given to raised() wins; zero counts as none given, so raised(0, ...) ends up with
    // the number for Other.
    if (number_ != 0) return number_;
    switch (kind_) {
    case Kind::Constraint: return static_cast<long>(0x80040E2FL);
    case Kind::Truncated: return static_cast<long>(0x80040E57L);
    case Kind::Conflict: return static_cast<long>(0x80004005L);
    default: return static_cast<long>(0x80004005L);
    }
}

bool DbError::worthRetryingWhole() const {
    // 55P03 and 57014 are conflicts too, yet give false here, and so does a busy SQLite database:
    // its code 5 matches neither SQLSTATE.
    return kind_ == Kind::Conflict && (native_ == QLatin1String("40P01") || native_ == QLatin1String("40001"));
}

static DbError::Kind classifyPostgres(const QString &state) {
    // Matching the class prefix covers 23505 (unique) and 23503 (foreign key) alike.
    if (state.startsWith(QLatin1String("23"))) return DbError::Kind::Constraint;
    if (state == QLatin1String("22001")) return DbError::Kind::Truncated;
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03")
        || state == QLatin1String("57014"))
        return DbError::Kind::Conflict;
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("3D000") || state == QLatin1String("28P01")
        || state == QLatin1String("28000"))
        return DbError::Kind::Connection;
    return DbError::Kind::Other;
}

static DbError::Kind classifySqlite(const QString &code) {
    bool ok = false;
    const int ext = code.toInt(&ok);
    if (!ok) return DbError::Kind::Other;
    // Extended result codes keep the primary code in their low byte: 2067 (unique constraint) &
    // 0xff = 19.
    switch (ext & 0xff) {
    case 19: return DbError::Kind::Constraint;  // SQLITE_CONSTRAINT
    case 5:                                       // SQLITE_BUSY
    case 6: return DbError::Kind::Conflict;      // SQLITE_LOCKED
    case 14: return DbError::Kind::Connection;   // SQLITE_CANTOPEN
    case 18: return DbError::Kind::Truncated;    // SQLITE_TOOBIG
    default: return DbError::Kind::Other;
    }
}

DbError DbError::fromSql(const QSqlError &e, bool postgres, const QString &context) {
    const QString native = e.nativeErrorCode();
    Kind kind = postgres ? classifyPostgres(native) : classifySqlite(native);
    // The driver's error type only fills in for Other; a kind found from the native code stands.
    if (e.type() == QSqlError::ConnectionError && kind == Kind::Other) kind = Kind::Connection;
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    if (text.isEmpty()) text = messages::text("Y6.Qv.Db.Error");
    if (!context.isEmpty()) text = context + QStringLiteral(": ") + text;
    return DbError(kind, text, native);
}

QString kindName(DbError::Kind k) {
    switch (k) {
    case DbError::Kind::Constraint: return QStringLiteral("constraint");
    case DbError::Kind::Conflict: return QStringLiteral("conflict");
    case DbError::Kind::Truncated: return QStringLiteral("truncated");
    case DbError::Kind::Connection: return QStringLiteral("connection");
    case DbError::Kind::Usage: return QStringLiteral("usage");
    case DbError::Kind::Other: break;
    }
    return QStringLiteral("other");
}

} // namespace db

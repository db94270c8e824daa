/*
 * Wraps a subquery in lateral join text, testing the engine before the alias, so SQLite is refused
 * whatever the alias holds.
 */
#include "db/PerRowJoin.h"

#include "db/DbError.h"

namespace db {

bool joinsPerRow(const Connection &c) { return c.isPostgres(); }

QString perRowJoin(const Connection &c, const QString &select, const QString &alias) {
    if (!joinsPerRow(c)) throw DbError(DbError::Kind::Usage, QStringLiteral("no per-row join on this engine"));
    requirePlainIdentifier(alias);
    return QStringLiteral(" LEFT JOIN LATERAL (") + select + QStringLiteral(") ") + alias + QStringLiteral(" ON TRUE");
}

} // namespace db

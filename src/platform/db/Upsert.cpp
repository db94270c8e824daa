#include "db/Upsert.h"

#include "db/StatementCache.h"

#include <QDateTime>

#include <algorithm>

namespace db {

void upsertRow(Connection &c, const QString &table, const ColumnValues &keys, const ColumnValues &values,
               const QStringList &updateColumns) {
    requirePlainIdentifier(table);
    if (keys.isEmpty()) throw DbError(DbError::Kind::Usage, QStringLiteral("an upsert needs its key columns"));
    QStringList columns, keyNames, marks;
    Params params;
    for (const auto &[name, value] : keys + values) {
        requirePlainIdentifier(name);
        columns << name;
        marks << QStringLiteral("?");
        params << value;
    }
    for (const auto &kv : keys) keyNames << kv.first;
    QStringList sets;
    for (const auto &[name, value] : values) {
        if (!updateColumns.isEmpty() && !updateColumns.contains(name, Qt::CaseInsensitive)) continue;
        sets << name + QStringLiteral(" = excluded.") + name;
    }
    for (const QString &name : updateColumns) {
        const bool known = std::any_of(values.cbegin(), values.cend(),
                                       [&](const auto &kv) { return kv.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (!known)
            throw DbError(DbError::Kind::Usage, QStringLiteral("upsert of %1: %2 is not among its values").arg(table, name));
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) ")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                           keyNames.join(QStringLiteral(", ")));
    sql += sets.isEmpty() ? QStringLiteral("DO NOTHING") : QStringLiteral("DO UPDATE SET ") + sets.join(QStringLiteral(", "));
    // kept prepared: a lock row or a counter is written with the same text once per save
    preparedStatement(c, sql)->execute(params);
}

void takeLockRow(Connection &c, const QString &name) {
    for (const Batched &b : lockRowStatements(c, name)) preparedStatement(c, b.sql)->execute(b.params);
}

QList<Batched> lockRowStatements(Connection &c, const QString &name) {
    if (!c.inTransaction())
        throw DbError(DbError::Kind::Usage, QStringLiteral("lock row %1 taken outside a transaction").arg(name));
    // the transaction holds SQLite's one write lock from its BEGIN IMMEDIATE: the row would only
    // add its pages to every commit
    if (!c.isPostgres()) return {};
    return {{QStringLiteral("INSERT INTO app_locks (lock_name, taken_at) VALUES (?, ?) ON CONFLICT (lock_name) "
                            "DO UPDATE SET taken_at = excluded.taken_at"),
             {name, dateTimeParam(QDateTime::currentDateTime())}}};
}

void takeKeyedLocks(Connection &c, int space, const QStringList &keys, bool wholeFamily) {
    // kept prepared: every check sends the same text
    for (const Batched &b : keyedLockStatements(c, space, keys, wholeFamily)) preparedStatement(c, b.sql)->query(b.params);
}

QList<Batched> keyedLockStatements(Connection &c, int space, const QStringList &keys, bool wholeFamily) {
    if (!c.inTransaction())
        throw DbError(DbError::Kind::Usage, QStringLiteral("keyed locks of %1 taken outside a transaction").arg(space));
    if (!c.isPostgres()) return {};
    // the family is one key of the one-number form, which no key of the two-number form meets
    if (wholeFamily || keys.isEmpty())
        return {{wholeFamily ? QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))")
                             : QStringLiteral("SELECT pg_advisory_xact_lock_shared(CAST(? AS BIGINT))"),
                 {space}}};
    QStringList unique = keys;
    unique.removeDuplicates();
    Params params{space, space};
    for (const QString &k : unique) params << k;
    // one statement: the family first, then the keys in order, each locked after the sort
    // (OFFSET 0 keeps the planner from calling the functions before it)
    return {{QStringLiteral("SELECT COUNT(CASE WHEN k IS NULL THEN pg_advisory_xact_lock_shared(CAST(? AS BIGINT)) "
                            "ELSE pg_advisory_xact_lock(CAST(? AS INTEGER), k) END) FROM (SELECT NULL AS k UNION ALL "
                            "SELECT DISTINCT hashtext(v) FROM (VALUES %1) t (v) ORDER BY 1 NULLS FIRST OFFSET 0) s")
                 .arg(QStringList(unique.size(), QStringLiteral("(CAST(? AS TEXT))")).join(QStringLiteral(", "))),
             params}};
}

void lockRows(Connection &c, const QString &table, const QString &keyColumn, const QString &keys, const Params &params) {
    requirePlainIdentifier(table);
    requirePlainIdentifier(keyColumn);
    if (!c.isPostgres() || !c.inTransaction()) return;
    // in key order, so that two holders of overlapping rows queue instead of deadlocking
    // kept prepared: a save-all runs the same text once per voucher
    preparedStatement(c, QStringLiteral("SELECT %2 FROM %1 WHERE %2 IN (%3) ORDER BY %2 FOR UPDATE").arg(table, keyColumn, keys))
        ->query(params);
}

void holdOffWriters(Connection &c, const QStringList &tables) {
    for (const Batched &b : holdOffWritersStatements(c, tables)) c.execute(b.sql, b.params);
}

QList<Batched> holdOffWritersStatements(Connection &c, const QStringList &tables) {
    if (!c.inTransaction())
        throw DbError(DbError::Kind::Usage, QStringLiteral("tables %1 held outside a transaction").arg(tables.join(QStringLiteral(", "))));
    for (const QString &t : tables) requirePlainIdentifier(t);
    if (!c.isPostgres() || tables.isEmpty()) return {};
    return {{QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", ")))}};
}

void followIdentity(Connection &c, const QString &table, const QString &column) {
    requirePlainIdentifier(table);
    requirePlainIdentifier(column);
    if (!c.isPostgres()) return;
    // is_called false: the next default takes exactly the value set
    preparedStatement(c, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%2) FROM %1), 0) + 1, false)")
                             .arg(table, column))
        ->execute({table.toLower(), column.toLower()});
}

void followIdentity(Connection &c, const QString &table, const QString &column, qlonglong largest) {
    requirePlainIdentifier(table);
    requirePlainIdentifier(column);
    if (!c.isPostgres()) return;
    preparedStatement(c, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), CAST(? AS BIGINT) + 1, false)"))
        ->execute({table.toLower(), column.toLower(), largest});
}

} // namespace db

/*
 * Answers questions about tables, columns and indexes from the engine's own catalogue, choosing
 * PostgreSQL or SQLite SQL by the connection. Both variants of a query return the same columns in
 * the same order, so one loop can read either result. Table and index names passed in go through
 * requirePlainIdentifier before they reach a statement. Names are compared or returned in lower
 * case, which makes lookups independent of letter case.
 */
#include "db/Catalog.h"

namespace db {

bool tableExists(Connection &c, const QString &table) {
    requirePlainIdentifier(table);
    // to_regclass gives null for an unknown name instead of raising an error, so a missing table
    // is simply 0.
    if (c.isPostgres())
        return c.scalar(QStringLiteral("SELECT CASE WHEN to_regclass(lower(?)) IS NULL THEN 0 ELSE 1 END"), {table}).toInt() == 1;
    // SQLite lists temporary objects in a separate master table, so both are searched and the name
    // is bound twice.
    return !c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?) "
                                   "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)"),
                    {table, table})
                .isEmpty();
}

// On PostgreSQL the search is limited to this session's temporary schema, so an index of the same
// name elsewhere does not count.
bool temporaryIndexExists(Connection &c, const QString &index) {
    requirePlainIdentifier(index);
    const QString sql = c.isPostgres()
        ? QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind = 'i' AND relnamespace = pg_my_temp_schema() AND relname = lower(?)")
        : QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'index' AND lower(name) = lower(?)");
    return c.scalar(sql, {index}).toInt() > 0;
}

QStringList tableColumns(Connection &c, const QString &table) {
    requirePlainIdentifier(table);
    // On PostgreSQL, system columns have numbers below 1 and dropped columns keep their catalogue
    // row, so both are filtered out.
    Recordset rs = c.isPostgres()
        ? c.query(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(lower(?)) "
                                 "AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
                  {table})
        : c.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    QStringList out;
    for (const auto &row : rs.rows()) out << row.value(0).toString().toLower();
    if (!c.isPostgres() && out.isEmpty()) {
        // pragma_table_info finds the main schema only; a connection table lives in temp
        Recordset t = c.query(QStringLiteral("SELECT name FROM pragma_table_info(?, 'temp') ORDER BY cid"), {table});
        for (const auto &row : t.rows()) out << row.value(0).toString().toLower();
    }
    // Empty when no such table was found; there is no separate error for that.
    return out;
}

bool columnExists(Connection &c, const QString &table, const QString &column) {
    // tableColumns returns lower case, so the name sought must be lowered too. A missing table
    // gives false.
    return tableColumns(c, table).contains(column.toLower());
}

QStringList userTables(Connection &c) {
    // The escape makes the underscore literal; as a LIKE wildcard it would match any character and
    // also hide a table named "sqlitex1". Names beginning with "sqlite_" belong to the engine.
    Recordset rs = c.isPostgres()
        ? c.query(QStringLiteral("SELECT lower(tablename) FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1"))
        : c.query(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 1"));
    QStringList out;
    for (const auto &row : rs.rows()) out << row.value(0).toString();
    return out;
}

void dropTableIfExists(Connection &c, const QString &table) {
    requirePlainIdentifier(table);
    // An identifier cannot be a bound parameter, so the name is joined into the text and has to be
    // checked first.
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
}

// Existence is judged by the index name alone: an index of that name stays as it is even if its
// columns differ. The column list must not be empty, since "()" is not valid SQL.
void createIndexIfMissing(Connection &c, const QString &index, const QString &table, const QStringList &columns) {
    requirePlainIdentifier(index);
    requirePlainIdentifier(table);
    for (const QString &col : columns) requirePlainIdentifier(col);
    c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(index, table, columns.join(QStringLiteral(", "))));
}

QString columnType(Connection &c, const QString &table, const QString &column) {
    requirePlainIdentifier(table);
    const QVariant t = c.isPostgres()
        ? c.scalar(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = to_regclass(lower(?)) "
                                  "AND lower(attname) = lower(?) AND attnum > 0 AND NOT attisdropped"),
                   {table, column})
        : c.scalar(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE lower(name) = lower(?)"), {table, column});
    // No matching row gives a null value, which turns into the empty text.
    return t.toString().toLower();
}

QList<ColumnInfo> tableColumnInfo(Connection &c, const QString &table) {
    requirePlainIdentifier(table);
    // The left join keeps columns that have no default; an inner join would lose them.
    const Recordset rs = c.isPostgres()
        ? c.query(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), CASE WHEN a.attnotnull THEN 1 ELSE 0 END, "
                                 "pg_get_expr(d.adbin, d.adrelid), CASE WHEN CAST(a.attidentity AS text) <> '' THEN 1 ELSE 0 END "
                                 "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                                 "WHERE a.attrelid = to_regclass(lower(?)) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                  {table})
        // an INTEGER key column is the row id, numbered by the engine
        : c.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, CASE WHEN pk > 0 AND upper(type) = 'INTEGER' THEN 1 ELSE 0 END "
                                 "FROM pragma_table_info(?) ORDER BY cid"),
                  {table});
    QList<ColumnInfo> out;
    for (const auto &row : rs.rows()) {
        ColumnInfo col;
        col.name = row.value(0).toString().toLower();
        col.type = row.value(1).toString().toLower();
        col.identity = row.value(4).toInt() == 1;
        // SQLite reports notnull as 0 for an INTEGER PRIMARY KEY declared without NOT NULL, so the
        // identity flag has to count as well.
        col.notNull = row.value(2).toInt() == 1 || col.identity;
        col.defaultText = row.value(3).isNull() ? QString() : row.value(3).toString();
        out << col;
    }
    return out;
}

QList<IndexInfo> tableIndexes(Connection &c, const QString &table) {
    requirePlainIdentifier(table);
    // The key columns of an index are spread over one row each. The order by index name, then key
    // position, is what the loop below depends on.
    const Recordset rs = c.isPostgres()
        ? c.query(QStringLiteral("SELECT i.relname, CASE WHEN x.indisunique THEN 1 ELSE 0 END, a.attname FROM pg_index x "
                                 "JOIN pg_class i ON i.oid = x.indexrelid "
                                 "JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord) ON true "
                                 "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                                 "WHERE x.indrelid = to_regclass(lower(?)) ORDER BY i.relname, k.ord"),
                  {table})
        : c.query(QStringLiteral("SELECT l.name, l.\"unique\", i.name FROM pragma_index_list(?) l "
                                 "JOIN pragma_index_info(l.name) i ORDER BY l.name, i.seqno"),
                  {table});
    QList<IndexInfo> out;
    for (const auto &row : rs.rows()) {
        const QString name = row.value(0).toString().toLower();
        // A new entry starts when the name changes, so rows (ix_a, x), (ix_a, y), (ix_b, z) give
        // ix_a with two columns and ix_b with one. Unsorted rows would split an index.
        if (out.isEmpty() || out.last().name != name) out.append({name, row.value(1).toInt() == 1, {}});
        out.last().columns << row.value(2).toString().toLower();
    }
    return out;
}

} // namespace db

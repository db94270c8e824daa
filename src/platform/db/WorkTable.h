// Stands in for the engine's temporary tables and the suite's naming of work tables: real
// tables whose names carry the session's suffix, dropped when their owner ends, and
// connection-private temporary tables, seen only on the connection that made them and gone
// when it closes.
#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace db {

class WorkTables {
public:
    // suffix: the session's qualifier and number, letters, digits and underscores only
    WorkTables(Connection &c, const QString &suffix);
    ~WorkTables();
    WorkTables(const WorkTables &) = delete;
    WorkTables &operator=(const WorkTables &) = delete;

    QString name(const QString &base) const;  // base + suffix, checked

    // columnsDdl is written by the code ("cInvCode VARCHAR(60), iQuantity NUMERIC(20,6)"), never by a user
    QString create(const QString &base, const QString &columnsDdl);
    QString createAs(const QString &base, const QString &selectSql, const Params &params = {});
    // A temporary table of the connection under the suffixed name.
    QString createTemporary(const QString &base, const QString &columnsDdl);
    // A table that only this connection reads, for a run's own rows: temporary on PostgreSQL (its
    // rows are not logged), a work table on SQLite (there the temporary database journals each
    // page it reuses, and costs more than the main file). Dropped by drop() or dropTableIfExists.
    QString createLocal(const QString &base, const QString &columnsDdl);
    void drop(const QString &base);
    void dropAll();
    const QStringList &created() const { return created_; }

private:
    Connection &c_;
    QString suffix_;
    QStringList created_;
    QStringList temporary_;
};

// The column type of an identity column counting from 1, per engine (a key of its table).
QString identityColumnType(const Connection &c);

// Temporary tables: the drop and the index look in the connection's own temporary schema
// only, so a permanent table or index of the same name is never touched. The name is the
// caller's (a suffixed session name, never a permanent table's).
void dropTemporaryTable(Connection &c, const QString &table);
// Empties the temporary table within the caller's transaction, its identity counting on. On
// PostgreSQL by TRUNCATE, which gives it a new empty file: a temporary table is never vacuumed,
// so the rows a DELETE leaves dead (and every version an update wrote) would stay in it, read
// again by each later pass and adding to it each time it is refilled. On SQLite by DELETE.
void emptyTemporaryTable(Connection &c, const QString &table);
// Drops the table when it exists, then makes it afresh with the columns given.
void createTemporaryTable(Connection &c, const QString &table, const QString &columnsDdl);
// Drops the table when it exists, then makes it from the SELECT with its bound values. On
// PostgreSQL this is the one way to write a big grouped read through a parallel plan: an
// INSERT ... SELECT never gets one.
void createTemporaryTableAs(Connection &c, const QString &table, const QString &select, const Params &values);
// Drops every temporary table of the connection, as closing it would.
void dropTemporaryTables(Connection &c);
void createTemporaryIndex(Connection &c, const QString &index, const QString &table, const QStringList &columns);
// Fills the empty temporary table the caller made (plain columns: no key, index, default or
// not null) from the SELECT, whose columns go into `columns` in order, the others staying null:
// what INSERT INTO table (columns) SELECT ... writes, and the types stay. On PostgreSQL the table
// is made again by CREATE TABLE AS, each column cast to the type it had, as an INSERT ... SELECT
// never gets a parallel plan; SQLite plans none and inserts (its CREATE TABLE AS could not keep
// the declared types: a cast to a number turns a date's text into one). A table with a row or a
// column that is not plain, or a column it lacks, is refused (DbError Usage) before anything is written.
void fillTemporaryTableAs(Connection &c, const QString &table, const QStringList &columns, const QString &select, const Params &values);
// The same for an empty ordinary table of the connection's schema (a report's result table): on
// PostgreSQL it is dropped and made again by CREATE TABLE AS with the same columns and types.
void fillTableAs(Connection &c, const QString &table, const QStringList &columns, const QString &select, const Params &values);

} // namespace db

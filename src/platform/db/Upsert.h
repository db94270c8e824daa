// Writing one row under its key whoever stored it first, and the lock rows that make a
// "check, then write" unit of work wait for the one before it.
#pragma once

#include "db/Connection.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace db {

using ColumnValues = QList<std::pair<QString, QVariant>>;

// INSERT ... ON CONFLICT (key columns) DO UPDATE, one statement on both engines: the row is
// inserted with keys and values, or, when its key is stored, the columns named in
// updateColumns (all of values when empty) take the new values and the others keep theirs.
// The key columns must be the table's primary key or a unique index. Names are checked
// (letters, digits, underscores); every value is bound.
void upsertRow(Connection &c, const QString &table, const ColumnValues &keys, const ColumnValues &values,
               const QStringList &updateColumns = {});

// Writes the lock row `name` inside the caller's transaction (DbError Usage outside one).
// A second transaction writing the same row waits until the first ends, so a check it runs
// afterwards sees the first one's committed rows. SQLite's write transaction (BEGIN IMMEDIATE)
// already queues them: there nothing is written.
void takeLockRow(Connection &c, const QString &name);

// Inside the caller's transaction (DbError Usage outside one): holds the keys of a family of
// checks (`space`, a number of the caller's own) until it ends. A transaction naming one of the
// same keys waits for it, one naming only other keys goes on; `wholeFamily` waits for every
// holder of any key of the family, and they for it. PostgreSQL takes transaction advisory
// locks, keys in one order so that two overlapping sets queue instead of deadlocking; SQLite's
// write transaction (BEGIN IMMEDIATE) already keeps every other check out.
void takeKeyedLocks(Connection &c, int space, const QStringList &keys, bool wholeFamily = false);

// The rows of `table` whose `keyColumn` is among the values of `keys` (a one-column select, its
// values bound in `params`) are held, in key order, until the caller's transaction ends: a row
// another transaction holds is waited for, and a check run afterwards sees that transaction's
// committed rows. PostgreSQL locks the rows (FOR UPDATE); SQLite's write transaction already
// keeps every other writer out. Outside a transaction there is nothing to hold them for and
// nothing is done. Names are checked (letters, digits, underscores).
void lockRows(Connection &c, const QString &table, const QString &keyColumn, const QString &keys, const Params &params = {});

// Inside the caller's transaction (DbError Usage outside one): until it ends, other sessions'
// writes to these tables wait while their reads go on, so what a check reads afterwards stays
// so until the commit. PostgreSQL locks the tables (SHARE ROW EXCLUSIVE, one holder at a
// time); SQLite's write transaction (BEGIN IMMEDIATE) already keeps every other writer out.
// Names are checked (letters, digits, underscores).
void holdOffWriters(Connection &c, const QStringList &tables);

// After rows were written with explicit keys into an identity column: the next default key
// comes after the largest one. SQLite's AUTOINCREMENT follows by itself; on PostgreSQL the
// column's sequence is moved. Names are checked (letters, digits, underscores).
void followIdentity(Connection &c, const QString &table, const QString &column);
// The same when the writer knows the largest key of the table (it counted its keys on from the
// largest under a lock): the sequence is set without looking for it. A statement kept prepared
// keeps its plan, and a plan of max() made while the table was small read the whole table.
void followIdentity(Connection &c, const QString &table, const QString &column, qlonglong largest);

// The statements takeLockRow, takeKeyedLocks and holdOffWriters run (none where the engine
// needs none), with the same checks, to be sent together with the statements that follow them
// (Connection::runTogether).
QList<Batched> lockRowStatements(Connection &c, const QString &name);
QList<Batched> keyedLockStatements(Connection &c, int space, const QStringList &keys, bool wholeFamily = false);
QList<Batched> holdOffWritersStatements(Connection &c, const QStringList &tables);

} // namespace db

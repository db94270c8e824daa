// Rows joined to each row of a statement by a subquery over that row's columns (a ledger line's
// splits summed per item detail, say). PostgreSQL runs it as a lateral join inside the one
// statement, looked up by the row's key, with no work table; SQLite has no lateral join, and its
// callers first gather those rows into an indexed work table and join that. On PostgreSQL the
// join and all built on it run in the leading process, not in parallel workers: the subquery
// names the outer row.
#pragma once

#include "db/Connection.h"

#include <QString>

namespace db {

// Whether the engine takes perRowJoin.
bool joinsPerRow(const Connection &c);

// " LEFT JOIN LATERAL (select) alias ON TRUE": every row of the statement kept, with the rows
// select gives for it, or nulls. select is the code's own text and may name the outer row's
// columns; alias is a plain identifier. Refused (DbError Usage) where joinsPerRow is false.
QString perRowJoin(const Connection &c, const QString &select, const QString &alias);

} // namespace db

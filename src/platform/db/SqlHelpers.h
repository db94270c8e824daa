// SQL functions with no common spelling on both engines: registered on every SQLite
// connection here, created on PostgreSQL by schema/functions/pg.sql under the same names.
#pragma once

class QSqlDatabase;

namespace db {

void registerSqliteHelpers(const QSqlDatabase &db);

} // namespace db

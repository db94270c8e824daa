// SQL functions with no common spelling on both engines: registered on every SQLite
// connection here, created on PostgreSQL by schema/functions/pg.sql under the same names.
#pragma once

class QSqlDatabase;
class QString;

namespace db {

void registerSqliteHelpers(const QSqlDatabase &db);

class Connection;
// UDF_GetLocaleID(): the session's locale id, matching Vx_Enum.LocaleId. 2052 zh-CN (and any
// other language), 1028 zh-TW, 1033 en-US.
int localeIdOf(const QString &language);
void setSessionLocaleId(Connection &c, int localeId);

} // namespace db

// Stands in for the catalogue questions (sysobjects, OBJECT_ID, COLUMNPROPERTY): one spelling
// per engine, behind names checked to be plain identifiers.
#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace db {

bool tableExists(Connection &c, const QString &table);
bool columnExists(Connection &c, const QString &table, const QString &column);
QStringList tableColumns(Connection &c, const QString &table);  // lower case, in table order
QStringList userTables(Connection &c);                           // lower case, sorted
void dropTableIfExists(Connection &c, const QString &table);
void createIndexIfMissing(Connection &c, const QString &index, const QString &table, const QStringList &columns);
// Whether the connection's own temporary tables hold an index of this name.
bool temporaryIndexExists(Connection &c, const QString &index);

// A column's declared type in lower case, as the engine spells it ("date", "varchar(20)" on
// SQLite, "character varying(20)" on PostgreSQL); empty when there is no such column.
QString columnType(Connection &c, const QString &table, const QString &column);

struct ColumnInfo {
    QString name;         // lower case
    QString type;         // as columnType gives it
    bool notNull = false;  // an identity column counts as not null
    QString defaultText;  // the default's expression as the engine keeps it, empty for none
    bool identity = false;  // numbered by the engine
};
// The table's columns in table order, a temporary table of the connection included.
QList<ColumnInfo> tableColumnInfo(Connection &c, const QString &table);

struct IndexInfo {
    QString name;          // lower case
    bool unique = false;
    QStringList columns;   // lower case, in key order
};
// The table's indexes, those behind its keys included, by name.
QList<IndexInfo> tableIndexes(Connection &c, const QString &table);

} // namespace db

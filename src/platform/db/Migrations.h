// The versioned schema: numbered scripts under schema/migrations, applied in order, each in its
// own transaction, with the version kept in schema_version so a later build upgrades in place.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QList>

namespace db {

struct Migration {
    int version = 0;
    QString name;
    QString sql;
};

QList<Migration> builtinMigrations();
int latestVersion(const QList<Migration> &migrations);
int schemaVersion(Connection &c);  // 0 for a database without the schema

// Brings the database up to the newest migration. A database of a newer version than this
// build knows is refused (DbError Usage) and left untouched.
void migrate(Connection &c, const QList<Migration> &migrations = builtinMigrations());

// A schema script (embedded under ":/schema/") with the engine's identity spelling and the given
// tokens filled in, statement by statement.
QString schemaResource(const QString &relativePath);
void applyScript(Connection &c, const QString &script, const QHash<QString, QString> &tokens = {});

} // namespace db

#include "BenchDb.h"

#include "db/Migrations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace bench {

namespace {

QString adminUrl() { return qEnvironmentVariable("COSTING_TEST_PG"); }

int &sequence() {
    static int n = 0;
    return n;
}

} // namespace

bool postgresAvailable() { return !adminUrl().isEmpty(); }

QString engineName(Engine e) { return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"); }

BenchDatabase::BenchDatabase(Engine e) : engine_(e) {
    const QString name = QStringLiteral("costing_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++sequence());
    if (e == Engine::PostgreSQL) {
        db::Connection admin(adminUrl());
        admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0").arg(name));
        pgName_ = name;
        db::ConnectionInfo ci = db::ConnectionInfo::parse(adminUrl());
        ci.database = name;
        url_ = ci.toString();
    } else {
        sqlitePath_ = QDir::temp().filePath(name + QStringLiteral(".db"));
        QFile::remove(sqlitePath_);
        url_ = QStringLiteral("sqlite:") + sqlitePath_;
    }
    conn_ = std::make_shared<db::Connection>(url_);
    db::migrate(*conn_);
}

BenchDatabase::~BenchDatabase() {
    conn_.reset();
    if (!pgName_.isEmpty()) {
        try {
            db::Connection admin(adminUrl());
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName_));
        } catch (const db::DbError &) {
            // a leftover bench database is harmless
        }
    }
    if (!sqlitePath_.isEmpty()) {
        QFile::remove(sqlitePath_);
        QFile::remove(sqlitePath_ + QStringLiteral("-wal"));
        QFile::remove(sqlitePath_ + QStringLiteral("-shm"));
    }
}

} // namespace bench

#include "TestDb.h"

#include "InitDb.h"
#include "db/Migrations.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

namespace testdb {

namespace {

QString pgAdminUrl() { return QString::fromUtf8(qgetenv("COSTING_TEST_PG")); }

struct State {
    std::unique_ptr<QTemporaryDir> dir;
    QString sqliteTemplate;
    QString pgTemplate;
    QStringList pgDatabases;
    QHash<QString, QString> seeds;  // key -> template file (SQLite) or database (PostgreSQL)
    std::unique_ptr<db::Connection> pgAdmin;
    QString pgStrategy;
    int seq = 0;
};

State &state() {
    static State s;
    return s;
}

QString pgUrlFor(const QString &dbName) {
    db::ConnectionInfo ci = db::ConnectionInfo::parse(pgAdminUrl());
    ci.database = dbName;
    return ci.toString();
}

QString uniqueName(const QString &kind) {
    return QStringLiteral("costing_%1_%2_%3").arg(kind).arg(QCoreApplication::applicationPid()).arg(++state().seq);
}

void createPgDatabase(const QString &name, const QString &templ) {
    State &s = state();
    if (!s.pgAdmin) {
        s.pgAdmin = std::make_unique<db::Connection>(pgAdminUrl());
        // A copy of the template's files costs the server half of what writing it through the
        // log does (the default since 15), and a test program makes hundreds.
        if (s.pgAdmin->scalar(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt() >= 150000)
            s.pgStrategy = QStringLiteral(" STRATEGY FILE_COPY");
    }
    s.pgAdmin->execute(
        QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE %2%3").arg(name, templ, s.pgStrategy));
    s.pgDatabases << name;
}

// A finished SQLite template: its log written back, so that a plain file copy is whole.
void closeSqliteTemplate(db::Connection &c) {
    c.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    c.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
}

// A new database made from templ (a database on PostgreSQL, a file on SQLite); an empty
// templ gives an empty database.
Database copyOf(const QString &templ) {
    Database d;
    if (onPostgres()) {
        const QString name = uniqueName(QStringLiteral("t"));
        createPgDatabase(name, templ.isEmpty() ? QStringLiteral("template0") : templ);
        d.url = pgUrlFor(name);
    } else {
        const QString path = state().dir->filePath(uniqueName(QStringLiteral("t")) + QStringLiteral(".db"));
        if (!templ.isEmpty()) QFile::copy(templ, path);
        d.url = QStringLiteral("sqlite:") + path;
    }
    d.conn = std::make_unique<db::Connection>(d.url);
    return d;
}

} // namespace

bool onPostgres() { return !pgAdminUrl().isEmpty(); }
QString engineName() { return onPostgres() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

Database fresh(bool withSchema) {
    State &s = state();
    if (!s.dir) s.dir = std::make_unique<QTemporaryDir>();
    if (!withSchema) return copyOf({});
    if (onPostgres() && s.pgTemplate.isEmpty()) {
        const QString t = uniqueName(QStringLiteral("tpl"));
        createPgDatabase(t, QStringLiteral("template0"));
        {
            db::Connection c(pgUrlFor(t));
            db::migrate(c);
        }
        s.pgTemplate = t;
    } else if (!onPostgres() && s.sqliteTemplate.isEmpty()) {
        const QString t = s.dir->filePath(QStringLiteral("template.db"));
        {
            db::Connection c(QStringLiteral("sqlite:") + t);
            db::migrate(c);
            closeSqliteTemplate(c);
        }
        s.sqliteTemplate = t;
    }
    return copyOf(onPostgres() ? s.pgTemplate : s.sqliteTemplate);
}

Database seeded(const QString &key, const std::function<void(db::Connection &)> &fill) {
    State &s = state();
    if (!s.seeds.contains(key)) {
        Database t = fresh();
        fill(*t.conn);
        QString templ;
        if (onPostgres()) {
            templ = db::ConnectionInfo::parse(t.url).database;
        } else {
            closeSqliteTemplate(*t.conn);
            templ = t.url.mid(7);  // after "sqlite:"
        }
        t.conn.reset();  // PostgreSQL copies a database only while nobody is connected to it
        s.seeds.insert(key, templ);
    }
    return copyOf(s.seeds.value(key));
}

Database initialised(bool demo, int year, const QString &demoPassword) {
    const QString key = QStringLiteral("init %1 %2 %3").arg(demo).arg(year).arg(demoPassword);
    return seeded(key, [&](db::Connection &c) { admin::initDatabase(c, demo, year, {}, demoPassword); });
}

void insert(db::Connection &c, const QString &table, const Row &row) {
    db::requirePlainIdentifier(table);
    QStringList cols, marks;
    db::Params params;
    for (const auto &[col, value] : row) {
        db::requirePlainIdentifier(col);
        cols << col;
        marks << QStringLiteral("?");
        params << value;
    }
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              params);
}

int count(db::Connection &c, const QString &table, const QString &where, const db::Params &params) {
    db::requirePlainIdentifier(table);
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return c.scalar(sql, params).toInt();
}

void dropAll() {
    State &s = state();
    if (!onPostgres() || (s.pgDatabases.isEmpty())) return;
    try {
        if (!s.pgAdmin) s.pgAdmin = std::make_unique<db::Connection>(pgAdminUrl());
        // DROP DATABASE runs outside any transaction, one at a time
        for (const QString &name : s.pgDatabases) {
            try {
                s.pgAdmin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const db::DbError &) {
            }
        }
    } catch (...) {
    }
    s.pgAdmin.reset();
    s.pgDatabases.clear();
    s.seeds.clear();
    s.pgTemplate.clear();
}

} // namespace testdb

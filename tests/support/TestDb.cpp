#include "TestDb.h"

#include "InitDb.h"
#include "db/Migrations.h"

#include <QCoreApplication>
#include <QDate>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLockFile>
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

db::Connection &pgAdmin() {
    State &s = state();
    if (!s.pgAdmin) {
        s.pgAdmin = std::make_unique<db::Connection>(pgAdminUrl());
        // A copy of the template's files costs the server half of what writing it through the
        // log does (the default since 15), and a test program makes hundreds.
        if (s.pgAdmin->scalar(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt() >= 150000)
            s.pgStrategy = QStringLiteral(" STRATEGY FILE_COPY");
    }
    return *s.pgAdmin;
}

void createPgDatabase(const QString &name, const QString &templ, bool dropAtEnd = true) {
    State &s = state();
    pgAdmin().execute(
        QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE %2%3").arg(name, templ, s.pgStrategy));
    if (dropAtEnd) s.pgDatabases << name;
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
        if (!templ.isEmpty() && !QFile::copy(templ, path))
            throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("cannot copy the test template %1").arg(templ));
        d.url = QStringLiteral("sqlite:") + path;
    }
    d.conn = std::make_unique<db::Connection>(d.url);
    return d;
}

// Templates shared by the programs of one ctest run. Migrating the schema costs seconds per
// program (SQLite re-reads its schema after every statement of a migration), so the first
// program that needs a template builds it and the others copy it. COSTING_TEST_CACHE names the
// run's folder (set by costing_add_test); without it every program builds its own, as before.
// A template's name carries a hash of the schema scripts and of what was filled in, and the
// fixture tests testdb_cache_setup/cleanup clear the folder's templates around each run.
QString cacheDir() { return qEnvironmentVariable("COSTING_TEST_CACHE"); }

QByteArray sha1(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex(); }

const QByteArray &schemaDigest() {
    static const QByteArray digest = [] {
        QStringList files;
        for (QDirIterator it(QStringLiteral(":/schema"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) files << it.next();
        files.sort();
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const QString &name : files) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly)) continue;
            h.addData(name.toUtf8());
            h.addData(f.readAll());
        }
        return h.result().toHex();
    }();
    return digest;
}

// PostgreSQL: the run's templates are the databases named with this prefix, which is unique to
// the cache folder, so that build folders sharing one server keep apart.
QString pgCachePrefix() { return QStringLiteral("costing_cache_") + QString::fromLatin1(sha1(cacheDir().toUtf8()).left(8)) + QLatin1Char('_'); }

// The shared template for key, built by build on a copy of from (empty: an empty database) when
// no program of the run has built it yet; empty when the run has no cache.
QString sharedTemplate(const QString &key, const std::function<void(db::Connection &)> &build, const QString &from = {}) {
    const QString dir = cacheDir();
    if (dir.isEmpty()) return {};
    const QString hash = QString::fromLatin1(sha1(schemaDigest() + '\n' + key.toUtf8()).left(16));
    if (onPostgres()) {
        const QString name = pgCachePrefix() + hash;
        db::Connection &admin = pgAdmin();
        const qint64 lockId = hash.left(15).toLongLong(nullptr, 16);
        admin.scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {lockId});
        try {
            if (admin.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {name}).toInt() == 0) {
                // built under another name and renamed: a template that exists is whole
                const QString building = name + QStringLiteral("_b");
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
                createPgDatabase(building, from.isEmpty() ? QStringLiteral("template0") : from, false);
                {
                    db::Connection c(pgUrlFor(building));
                    build(c);
                }
                admin.execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
            }
        } catch (...) {
            admin.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {lockId});
            throw;
        }
        admin.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {lockId});
        return name;
    }
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(hash + QStringLiteral(".db"));
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);  // a slow build is not stale; a dead owner's lock still is
    lock.lock();
    if (!QFile::exists(path)) {
        // built under another name and renamed: a template file that exists is whole
        const QString building = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QFile::remove(building);
        if (!from.isEmpty()) QFile::copy(from, building);
        {
            db::Connection c(QStringLiteral("sqlite:") + building);
            build(c);
            closeSqliteTemplate(c);
        }
        if (!QFile::rename(building, path)) QFile::remove(building);
    }
    return path;
}

} // namespace

void clearSharedTemplates() {
    const QString dir = cacheDir();
    if (dir.isEmpty()) return;
    if (onPostgres()) {
        db::Connection &admin = pgAdmin();
        const QString prefix = pgCachePrefix();
        const auto rows = admin.query(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, ?) = ?"),
                                      {int(prefix.size()), prefix}).rows();
        for (const auto &r : rows) {
            const QString name = r.value(0).toString();
            db::requirePlainIdentifier(name);
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        }
        state().pgAdmin.reset();  // while Qt is still up
        return;
    }
    const QDir d(dir);
    for (const QString &f : d.entryList({QStringLiteral("*.db"), QStringLiteral("*.db.*")}, QDir::Files)) QFile::remove(d.filePath(f));
}

bool onPostgres() { return !pgAdminUrl().isEmpty(); }
QString engineName() { return onPostgres() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

// The migrated template of this program (a file on SQLite, a database on PostgreSQL).
static const QString &schemaTemplate() {
    State &s = state();
    if (!s.dir) s.dir = std::make_unique<QTemporaryDir>();
    QString &templ = onPostgres() ? s.pgTemplate : s.sqliteTemplate;
    if (!templ.isEmpty()) return templ;
    templ = sharedTemplate(QStringLiteral("schema"), [](db::Connection &c) { db::migrate(c); });
    if (!templ.isEmpty()) return templ;
    if (onPostgres()) {
        const QString t = uniqueName(QStringLiteral("tpl"));
        createPgDatabase(t, QStringLiteral("template0"));
        {
            db::Connection c(pgUrlFor(t));
            db::migrate(c);
        }
        templ = t;
    } else {
        const QString t = s.dir->filePath(QStringLiteral("template.db"));
        {
            db::Connection c(QStringLiteral("sqlite:") + t);
            db::migrate(c);
            closeSqliteTemplate(c);
        }
        templ = t;
    }
    return templ;
}

Database fresh(bool withSchema) {
    State &s = state();
    if (!s.dir) s.dir = std::make_unique<QTemporaryDir>();
    if (!withSchema) return copyOf({});
    return copyOf(schemaTemplate());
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
    State &s = state();
    if (!s.seeds.contains(key)) {
        // the demo user's password comes from the environment when none is given
        const QString shared = sharedTemplate(key + QLatin1Char(' ') + qEnvironmentVariable("COSTING_DEMO_PASSWORD"), [&](db::Connection &c) {
            admin::initDatabase(c, demo, year, {}, demoPassword);
        }, schemaTemplate());
        if (!shared.isEmpty()) s.seeds.insert(key, shared);
    }
    return seeded(key, [&](db::Connection &c) { admin::initDatabase(c, demo, year, {}, demoPassword); });
}

void writeCalendar(db::Connection &c, std::initializer_list<int> years) {
    insert(c, QStringLiteral("Oq_Account"), {{"cAcc_Id", "001"}, {"cAcc_Name", "001"}});
    for (int y : years)
        for (int m = 1; m <= 12; ++m) {
            const QDate b(y, m, 1);
            insert(c, QStringLiteral("Oq_Period"), {{"cAcc_ID", "001"}, {"iYear", y}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                                    {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}, {"bIsDelete", 0}});
        }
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

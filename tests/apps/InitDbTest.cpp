#include "TestDb.h"

#include "InitDb.h"
#include "db/Catalog.h"
#include "db/Migrations.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

using namespace db;

namespace {

// table -> "columns | rows", the shape the two engines must agree on
QMap<QString, QString> shapeOf(Connection &c) {
    QMap<QString, QString> out;
    for (const QString &t : userTables(c))
        out.insert(t, tableColumns(c, t).join(QLatin1Char(',')) + QStringLiteral(" | ") +
                          QString::number(testdb::count(c, t)));
    return out;
}

struct Cli {
    int code = -1;
    QString out, err;
};

Cli runCli(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(COSTING_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(InitDb, DemoAccountIsCoherent) {
    auto d = testdb::fresh(false);
    admin::initDatabase(*d.conn, true, 2026);
    Connection &c = *d.conn;
    EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_Period"), QStringLiteral("cAcc_ID = ? AND iYear = ?"), {QStringLiteral("001"), 2026}), 12);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT dEnd FROM Oq_Period WHERE iYear = ? AND iID = 2"), {2026}).toString(), QStringLiteral("2026-02-28"));
    EXPECT_GT(testdb::count(c, QStringLiteral("AccInformation"), QStringLiteral("cSysID = ?"), {QStringLiteral("Qv")}), 0);
    const QStringList methods = {QStringLiteral("全月平均法"), QStringLiteral("移动平均法"), QStringLiteral("先进先出法"),
                                 QStringLiteral("后进先出法"), QStringLiteral("个别计价法"), QStringLiteral("计划价法"),
                                 QStringLiteral("售价法")};
    for (const QString &m : methods)
        EXPECT_GT(testdb::count(c, QStringLiteral("Inventory"), QStringLiteral("cValueType = ?"), {m}), 0) << m.toStdString();
    EXPECT_GT(testdb::count(c, QStringLiteral("InventoryClass"), QStringLiteral("iInvCGrade = 2")), 0);
    EXPECT_GT(testdb::count(c, QStringLiteral("Code"), QStringLiteral("iYear = ?"), {2026}), 10);
    for (const char *t : {"Warehouse", "Department", "Person", "Rd_Style", "Vendor", "Customer"})
        EXPECT_GT(testdb::count(c, QString::fromLatin1(t)), 0) << t;
    // every inventory's class exists
    EXPECT_EQ(testdb::count(c, QStringLiteral("Inventory"),
                            QStringLiteral("NOT EXISTS (SELECT 1 FROM InventoryClass k WHERE k.cInvCCode = Inventory.cInvCCode)")), 0);

    // a second run changes nothing
    const auto before = shapeOf(c);
    admin::initDatabase(c, true, 2026);
    EXPECT_EQ(shapeOf(c), before);
}

TEST(InitDb, BothEnginesGiveTheSameTablesColumnsAndCounts) {
    if (!testdb::onPostgres()) GTEST_SKIP() << "compares with PostgreSQL; runs in the PostgreSQL pass";
    auto pg = testdb::fresh(false);
    admin::initDatabase(*pg.conn, true, 2026);
    QTemporaryDir dir;
    Connection lite(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.db")));
    admin::initDatabase(lite, true, 2026);
    const auto a = shapeOf(*pg.conn), b = shapeOf(lite);
    EXPECT_EQ(a.keys(), b.keys());
    for (const QString &t : a.keys()) {
        if (t == QLatin1String("schema_version")) continue;
        EXPECT_EQ(a.value(t), b.value(t)) << t.toStdString();
    }
}

TEST(InitDb, CommandLineRefusesBadInputWithOneLine) {
    QTemporaryDir dir;
    struct Case { QStringList args; QString says; };
    const Case cases[] = {
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("mysql://x@h/db")}, QStringLiteral("unknown database address")},
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("postgresql://nobody@127.0.0.1:1/none")}, QStringLiteral("cannot open")},
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("y.db")),
          QStringLiteral("--year"), QStringLiteral("20x6")}, QStringLiteral("--year")},
        {{QStringLiteral("frobnicate")}, QStringLiteral("unknown command")},
    };
    for (const Case &k : cases) {
        const Cli r = runCli(k.args);
        EXPECT_NE(r.code, 0) << k.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(k.says)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y.db"))));
}

TEST(InitDb, CommandLineCreatesAndRefusesANewerSchema) {
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("sub/c.db"));
    Cli r = runCli({QStringLiteral("init-db"), QStringLiteral("--db"), url, QStringLiteral("--demo"), QStringLiteral("--year"), QStringLiteral("2025")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        Connection c(url);
        EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_Period"), QStringLiteral("iYear = ?"), {2025}), 12);
        c.execute(QStringLiteral("INSERT INTO schema_version (version, name) VALUES (?, 'future')"),
                  {latestVersion(builtinMigrations()) + 1});
    }
    r = runCli({QStringLiteral("init-db"), QStringLiteral("--db"), url});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("newer"))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1);
}

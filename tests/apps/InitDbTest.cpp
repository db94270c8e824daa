/*
 * Checks database set-up and user, rights and lock administration in two ways: by calling
 * admin::initDatabase in this process, and by starting the COSTING_CLI program and reading its
 * exit code, output and error text. What a run wrote is then checked through a database connection
 * of the test's own, mostly by counting rows. Each test works on a database or temporary directory
 * it makes itself, so the tests share no rows. Within a test the steps build on one another: later
 * counts include what earlier commands left behind, so steps can't be reordered or dropped without
 * adjusting the numbers.
 */
#include "SessionRows.h"
#include "TestDb.h"

#include "InitDb.h"
#include "db/Catalog.h"
#include "db/Migrations.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

using namespace db;

namespace {

// table -> "columns | rows", the shape the two engines must agree on
QMap<QString, QString> shapeOf(Connection &c) {
    // QMap keeps its keys sorted, so two shapes compare equal whatever order userTables lists the
    // tables in. Only column names and row counts go in: a changed value inside a row doesn't show
    // here.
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

const QString kDemoPw = QStringLiteral("Demo-Pw-2026");

// The environment carries no demo password: each call gives its own, or none.
Cli runCli(const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the variable from the test process, and the case that
    // expects --demo to be refused for want of a password would depend on the environment.
    env.remove(QStringLiteral("COSTING_DEMO_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(COSTING_CLI), args);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    // Closing the channel gives the child end of input, so a command that reads a password gets an
    // end instead of waiting for more. It has to come after the write.
    p.closeWriteChannel();
    // The limit is in milliseconds, so a command gets two minutes.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(InitDb, DemoAccountIsCoherent) {
    auto d = testdb::fresh(false);
    admin::initDatabase(*d.conn, true, 2026, {}, kDemoPw);
    Connection &c = *d.conn;
    EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_Period"), QStringLiteral("cAcc_ID = ? AND iYear = ?"), {QStringLiteral("001"), 2026}), 12);
    // 2026 is not a leap year, so period 2 must end on the 28th; a fixed 30-day or 31-day month
    // would fail here.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT dEnd FROM Oq_Period WHERE iYear = ? AND iID = 2"), {2026}).toString(), QStringLiteral("2026-02-28"));
    EXPECT_GT(testdb::count(c, QStringLiteral("AccInformation"), QStringLiteral("cSysID = ?"), {QStringLiteral("Qv")}), 0);
    // The seven stock valuation methods, spelled as cValueType stores them. The demo needs at
    // least one inventory for each, so that every method has something to work on.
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
    // one default standard-cost version, which posting the openings asks for
    EXPECT_EQ(testdb::count(c, QStringLiteral("bw_CO_CoVersion"), QStringLiteral("DefaultVer = 1")), 1);

    // the demo user logs in with the given password and holds every function right
    {
        // The inner block destroys the login object before the snapshot of row counts is taken
        // further down.
        host::HostLogin demo;
        ASSERT_TRUE(demo.Login(QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("demo"), kDemoPw, QDate(2026, 1, 5), d.url))
            << demo.LastError().toStdString();
        bool granted = false;
        EXPECT_TRUE(demo.TaskExec(QStringLiteral("Qv010301"), -1, 0, granted));
        EXPECT_TRUE(demo.TaskExec(QStringLiteral("QvFX001006"), 1, 0, granted));
    }
    // The demo account gets its function rights without a single data-right row.
    EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_UserDataRight")), 0);

    // a second run changes nothing, the password included
    const auto before = shapeOf(c);
    // The hash is compared on its own because shapeOf sees only counts: a second run that replaced
    // the password would leave the counts the same. That is also why the second run is given a
    // different password.
    const QString hash = c.scalar(QStringLiteral("SELECT cHash FROM Oq_UserSecret WHERE cUser_Id = 'demo'")).toString();
    admin::initDatabase(c, true, 2026, {}, QStringLiteral("another"));
    EXPECT_EQ(shapeOf(c), before);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT cHash FROM Oq_UserSecret WHERE cUser_Id = 'demo'")).toString(), hash);

    // without a password the demo is refused and nothing is written
    auto empty = testdb::fresh(false);
    // The environment belongs to the whole process, so the variable is removed just for this call
    // and set again right after. EXPECT_THROW doesn't leave the test when it fails, so the line
    // that sets it again is still reached.
    qunsetenv("COSTING_DEMO_PASSWORD");
    EXPECT_THROW(admin::initDatabase(*empty.conn, true, 2026), DbError);
    qputenv("COSTING_DEMO_PASSWORD", "demo-test-pw");
    // Version 0 shows that the refusal came before any migration was recorded.
    EXPECT_EQ(schemaVersion(*empty.conn), 0);
}

TEST(InitDb, BothEnginesGiveTheSameTablesColumnsAndCounts) {
    // Under the other engine there would be no PostgreSQL side to compare, so the test stops
    // before it makes a database.
    if (!testdb::onPostgres()) GTEST_SKIP() << "compares with PostgreSQL; runs in the PostgreSQL pass";
    auto pg = testdb::fresh(false);
    admin::initDatabase(*pg.conn, true, 2026, {}, kDemoPw);
    // Declared before the connection so that it is destroyed after it: the SQLite file is closed
    // before its directory is removed.
    QTemporaryDir dir;
    Connection lite(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.db")));
    admin::initDatabase(lite, true, 2026, {}, kDemoPw);
    const auto a = shapeOf(*pg.conn), b = shapeOf(lite);
    // The loop below walks only the PostgreSQL tables, so a table that exists in SQLite alone is
    // caught here and nowhere else.
    EXPECT_EQ(a.keys(), b.keys());
    for (const QString &t : a.keys()) {
        // The table must still exist on both sides, as the key comparison covers it; only its
        // columns and row count are left out.
        if (t == QLatin1String("schema_version")) continue;
        EXPECT_EQ(a.value(t), b.value(t)) << t.toStdString();
    }
}

TEST(InitDb, CommandLineRefusesBadInputWithOneLine) {
    QTemporaryDir dir;
    // One refused command line and a piece of text its error output must contain.
    struct Case { QStringList args; QString says; };
    // Where a message has a placeholder for details, section keeps the part before "{0}", so a
    // text such as "Cannot open {0}" would be matched as "Cannot open ". Several cases name the
    // same y.db, which must still be absent after all of them.
    const Case cases[] = {
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("mysql://x@h/db")}, messages::text("Y6.Qv.Db.UnknownAddress", {QStringLiteral("mysql")})},
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("postgresql://nobody@127.0.0.1:1/none")},
         messages::text("Y6.Qv.Db.CannotOpen").section(QStringLiteral("{0}"), 0, 0)},
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("y.db")),
          QStringLiteral("--year"), QStringLiteral("20x6")}, QStringLiteral("--year")},
        {{QStringLiteral("frobnicate")}, QStringLiteral("unknown command")},
        {{QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("y.db")),
          QStringLiteral("--demo")}, QStringLiteral("demo user needs a password")},
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--db"),
          QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("y.db"))}, QStringLiteral("run costing init-db first")},
        {{QStringLiteral("locks"), QStringLiteral("open")}, QStringLiteral("unknown command")},
    };
    for (const Case &k : cases) {
        const Cli r = runCli(k.args);
        EXPECT_NE(r.code, 0) << k.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(k.says)) << r.err.toStdString();
        // The test looks at the first argument, not the message: "locks open" is also reported as
        // an unknown command, yet is held to one line.
        if (k.args.first() != QLatin1String("frobnicate")) {  // an unknown command also shows the usage
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y.db"))));
}

TEST(InitDb, CommandLineCreatesAndRefusesANewerSchema) {
    QTemporaryDir dir;
    // The directory "sub" does not exist yet, so init-db has to create it as well as the file.
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("sub/c.db"));
    Cli r = runCli({QStringLiteral("init-db"), QStringLiteral("--db"), url, QStringLiteral("--demo"), QStringLiteral("--year"),
                    QStringLiteral("2025"), QStringLiteral("--demo-password"), kDemoPw});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // a password on the command line still works, with a warning
    EXPECT_TRUE(r.err.contains(QStringLiteral("warning: --demo-password"))) << r.err.toStdString();
    {
        // The block closes this connection before the command line opens the same file again.
        Connection c(url);
        EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_Period"), QStringLiteral("iYear = ?"), {2025}), 12);
        // Pretends that a later program has migrated the file: if the newest built-in migration
        // were 7, the row would say 8.
        c.execute(QStringLiteral("INSERT INTO schema_version (version, name) VALUES (?, 'future')"),
                  {latestVersion(builtinMigrations()) + 1});
    }
    r = runCli({QStringLiteral("init-db"), QStringLiteral("--db"), url});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(messages::text("Y6.Qv.Db.SchemaNewer").section(QStringLiteral("{0}"), 0, 0))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1);
}

TEST(InitDb, CommandLineAdministersUsersRightsAndLocks) {
    // No init-db is run in this test, so the database must come with its tables; the user commands
    // below rely on them.
    auto d = testdb::fresh();
    const QString url = d.url;
    // args is taken by value so that the database option can be appended without touching the
    // caller's list.
    auto cli = [&](QStringList args, const QByteArray &input = {}) {
        args << QStringLiteral("--db") << url;
        return runCli(args, input);
    };
    // the password comes from standard input; an empty one is refused and adds nobody
    Cli r = cli({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("zhang")}, "\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("empty"))) << r.err.toStdString();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_user")), 0);

    r = cli({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("zhang"), QStringLiteral("--name"), QStringLiteral("张三")},
            "Zhang-Pw-1\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Zhang-Pw-1")));
    EXPECT_EQ(d.conn->scalar(QStringLiteral("SELECT cUser_Name FROM Oq_user WHERE cUser_Id = 'zhang'")).toString(), QStringLiteral("张三"));
    EXPECT_TRUE(host::Users::checkPassword(*d.conn, QStringLiteral("zhang"), QStringLiteral("Zhang-Pw-1")));
    // The user id is already taken, so the second add must fail.
    r = cli({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("zhang")}, "x\n");
    EXPECT_NE(r.code, 0);

    r = cli({QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("zhang"), QStringLiteral("Qv0401"), QStringLiteral("QvSCPZ")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("user"), QStringLiteral("grant-data"), QStringLiteral("zhang"), QStringLiteral("warehouse"),
             QStringLiteral("--right"), QStringLiteral("W"), QStringLiteral("01"), QStringLiteral("02")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserRight"), QStringLiteral("cUser_Id = 'zhang'")), 2);
    // The kind was typed as "warehouse" but is stored as "Warehouse", and the two codes give one
    // row each.
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserDataRight"), QStringLiteral("cKind = 'Warehouse' AND cRight = 'W'")), 2);
    // In order: a data kind that doesn't exist, a right that is not accepted, a user that doesn't
    // exist, and a grant without any function id.
    for (const QStringList &bad : {QStringList {QStringLiteral("user"), QStringLiteral("grant-data"), QStringLiteral("zhang"), QStringLiteral("Shelf"), QStringLiteral("01")},
                                   QStringList {QStringLiteral("user"), QStringLiteral("grant-data"), QStringLiteral("zhang"), QStringLiteral("User"), QStringLiteral("--right"), QStringLiteral("X"), QStringLiteral("a")},
                                   QStringList {QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("ghost"), QStringLiteral("Qv0401")},
                                   QStringList {QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("zhang")}}) {
        r = cli(bad);
        EXPECT_NE(r.code, 0) << bad.join(' ').toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserDataRight")), 2);

    // only the module's function ids are granted, and the report names the rights that were new
    r = cli({QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("zhang"), QStringLiteral("Qv000202"), QStringLiteral("qv0401"),
             QStringLiteral("Qv0401;DROP")});
    // Function ids are case-sensitive, so qv0401 is refused although Qv0401 is held. One bad id
    // refuses the whole call: the valid Qv000202 is not granted either, and the count below stays
    // at 2.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("qv0401, Qv0401;DROP"))) << r.err.toStdString();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserRight"), QStringLiteral("cUser_Id = 'zhang'")), 2);
    r = cli({QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("zhang"), QStringLiteral("Qv0401"), QStringLiteral("Qv000202"),
             QStringLiteral("Zj0301-02")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Three ids were asked for and Qv0401 was held from before, so two are new and the user's rows
    // go from 2 to 4.
    EXPECT_EQ(r.out, QStringLiteral("2 function rights granted to zhang: Qv000202 Zj0301-02 (1 held already)\n"));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserRight"), QStringLiteral("cUser_Id = 'zhang'")), 4);

    // a running desk (this process) and a killed one, each with a function lock and a voucher-generation lock
    Connection &c = *d.conn;
    const int live = testsession::sessionRow(c, QStringLiteral("zhang"), true);
    const int dead = testsession::sessionRow(c, QStringLiteral("zhang"), false);
    for (const auto &[id, s] : {std::pair{QStringLiteral("Qv0401"), live}, {QStringLiteral("Qv0402"), dead}}) {
        c.execute(QStringLiteral("INSERT INTO Oq_task (cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, iSession) VALUES (?, 'zhang', 'PC1', '001', 2026, ?)"),
                  {id, s});
        // The session number is added to the computer name, so the two rows differ there: session
        // 7 would give PC17.
        c.execute(QStringLiteral("INSERT INTO Qv_PzMutex (cComputerName, cPersonName, cMutexType, cMutexValue, cStation, iSession) "
                                 "VALUES (?, '张三', 'cvoutype', '01', 'PC1', ?)"),
                  {QStringLiteral("PC1") + QString::number(s), s});
    }
    // Gives the total and the live session's share, so "1 1" means that one row is left and it is
    // the live one. "1 0" would show that the wrong row was deleted.
    const auto left = [&](const char *table) {
        return QStringLiteral("%1 %2").arg(testdb::count(c, QString::fromLatin1(table)))
            .arg(testdb::count(c, QString::fromLatin1(table), QStringLiteral("iSession = ?"), {live}));
    };
    // only the dead desk's rows go; --all takes the running one's too
    r = cli({QStringLiteral("locks"), QStringLiteral("clear")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The dead desk had one session row, one row in Oq_task and one in Qv_PzMutex; the last two
    // are the 2 locks.
    EXPECT_EQ(r.out, QStringLiteral("1 sessions and 2 locks cleared\n"));
    for (const char *table : {"Oq_Session", "Oq_task", "Qv_PzMutex"}) EXPECT_EQ(left(table), QStringLiteral("1 1")) << table;
    r = cli({QStringLiteral("locks"), QStringLiteral("clear"), QStringLiteral("--all")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char *table : {"Oq_Session", "Oq_task", "Qv_PzMutex"}) EXPECT_EQ(left(table), QStringLiteral("0 0")) << table;
}

#include "TestDb.h"

#include "db/Catalog.h"
#include "db/Migrations.h"

#include <gtest/gtest.h>

using namespace db;

TEST(Schema, FreshDatabaseReachesTheLatestVersionOnce) {
    auto d = testdb::fresh(false);
    const auto all = builtinMigrations();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().version, 1);
    migrate(*d.conn);
    EXPECT_EQ(schemaVersion(*d.conn), latestVersion(all));
    for (const char *t : {"AccInformation", "Qv_HeadSet", "Qv_OppHead", "Oq_Period", "Inventory", "Code"})
        EXPECT_TRUE(tableExists(*d.conn, QString::fromLatin1(t))) << t;
    migrate(*d.conn);  // again: nothing to do, nothing fails
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("schema_version")), all.size());
}

TEST(Schema, UpgradeKeepsRows) {
    auto d = testdb::fresh(false);
    QList<Migration> first = {builtinMigrations().first()};
    migrate(*d.conn, first);
    testdb::insert(*d.conn, QStringLiteral("Warehouse"),
                   {{QStringLiteral("cWhCode"), QStringLiteral("01")}, {QStringLiteral("cWhName"), QStringLiteral("原料库")}});

    QList<Migration> later = builtinMigrations();
    later << Migration{latestVersion(later) + 1, QStringLiteral("test_only"),
                       QStringLiteral("ALTER TABLE Warehouse ADD COLUMN cTestNote VARCHAR(20);\n"
                                      "CREATE TABLE t_test_only (AutoID {{IDENTITY}}, cNote VARCHAR(20));\n")};
    migrate(*d.conn, later);
    EXPECT_EQ(schemaVersion(*d.conn), latestVersion(later));
    EXPECT_EQ(d.conn->scalar(QStringLiteral("SELECT cWhName FROM Warehouse WHERE cWhCode = ?"), {QStringLiteral("01")}).toString(),
              QStringLiteral("原料库"));
    EXPECT_TRUE(columnExists(*d.conn, QStringLiteral("Warehouse"), QStringLiteral("cTestNote")));
    EXPECT_GT(d.conn->insertReturningId(QStringLiteral("INSERT INTO t_test_only (cNote) VALUES (?) RETURNING AutoID"), {QStringLiteral("x")}), 0);
}

TEST(Schema, NewerDatabaseIsRefusedAndLeftAlone) {
    auto d = testdb::fresh();
    const int latest = latestVersion(builtinMigrations());
    d.conn->execute(QStringLiteral("INSERT INTO schema_version (version, name) VALUES (?, 'from_the_future')"), {latest + 5});
    try {
        migrate(*d.conn);
        FAIL() << "newer schema accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Usage);
        EXPECT_TRUE(e.text().contains(QString::number(latest + 5)));
    }
    EXPECT_EQ(schemaVersion(*d.conn), latest + 5);
}

TEST(Schema, FailedMigrationLeavesTheVersionBefore) {
    auto d = testdb::fresh();
    const int before = schemaVersion(*d.conn);
    QList<Migration> broken = builtinMigrations();
    broken << Migration{before + 1, QStringLiteral("broken"),
                        QStringLiteral("CREATE TABLE t_half (a INTEGER);\nINSERT INTO no_such_table VALUES (1);\n")};
    EXPECT_THROW(migrate(*d.conn, broken), DbError);
    EXPECT_EQ(schemaVersion(*d.conn), before);
    EXPECT_FALSE(tableExists(*d.conn, QStringLiteral("t_half")));
}

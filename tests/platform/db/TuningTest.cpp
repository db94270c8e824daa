// The engine tuning vocabulary: statistics only of the session's own tables inside a
// transaction, planner settings held for a block and put back, and the spellings that differ
// between the engines giving the same rows on both.
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/PerRowJoin.h"
#include "db/SqlHelpers.h"
#include "db/Tuning.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace db;

namespace {

class Tuning : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        c().execute(QStringLiteral("CREATE TABLE tune_shared (k VARCHAR(10), n INTEGER)"));
        c().execute(QStringLiteral("CREATE TABLE tune_work (k VARCHAR(10), n INTEGER)"));
        c().execute(QStringLiteral("INSERT INTO tune_work (k, n) VALUES ('a', 1), ('b', 2), ('B', 3), ('Z', 4)"));
        c().ownWorkTable(QStringLiteral("TUNE_WORK"));
    }
    Connection &c() { return *d.conn; }
    // Whether the planner holds statistics of the table (SQLite: sqlite_stat1 rows).
    bool hasStatistics(const QString &table) {
        if (c().isPostgres())
            return c().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stats WHERE tablename = lower(?)"), {table}).toInt() > 0;
        if (!tableExists(c(), QStringLiteral("sqlite_stat1"))) return false;
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE lower(tbl) = lower(?)"), {table}).toInt() > 0;
    }
    testdb::Database d;
};

} // namespace

TEST_F(Tuning, InsideATransactionOnlyTheSessionsOwnTablesAreAnalysed) {
    {
        Transaction tx(c());
        // a table other sessions write is refused before anything runs, and the transaction goes on
        EXPECT_THROW(analyseWorkTable(c(), QStringLiteral("tune_shared"), Sample().onSqlite()), DbError);
        EXPECT_FALSE(c().transactionFailed());
        EXPECT_FALSE(hasStatistics(QStringLiteral("tune_shared")));
        if (c().isPostgres()) {
            // nor does another session see a lock of the gathering on it
            const auto other = d.connect();
            EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE relation = to_regclass('tune_shared') "
                                                   "AND mode = 'ShareUpdateExclusiveLock'"))
                          .toInt(),
                      0);
        }
        // its own work table and a temporary table are gathered
        analyseWorkTable(c(), QStringLiteral("tune_work"), Sample().of({QStringLiteral("k")}).onSqlite());
        EXPECT_TRUE(hasStatistics(QStringLiteral("tune_work")));
        c().execute(QStringLiteral("CREATE TEMP TABLE tune_temp (k VARCHAR(10))"));
        c().execute(QStringLiteral("INSERT INTO tune_temp (k) VALUES ('x')"));
        EXPECT_NO_THROW(analyseWorkTable(c(), QStringLiteral("tune_temp"), Sample().smallSample()));
        // a table let go is shared again
        c().disownWorkTable(QStringLiteral("tune_work"));
        EXPECT_THROW(analyseWorkTable(c(), QStringLiteral("tune_work")), DbError);
        tx.commit();
    }
    // outside a transaction any table may be gathered: the lock ends with the statement
    EXPECT_NO_THROW(analyseWorkTable(c(), QStringLiteral("tune_shared"), Sample().onSqlite()));
    EXPECT_THROW(analyseWorkTable(c(), QStringLiteral("tune_shared; DROP TABLE tune_work")), DbError);
}

TEST_F(Tuning, PlannerSettingsHoldForTheBlockAndArePutBack) {
    if (!c().isPostgres()) {
        // only the connection's page cache is set, and no statement is counted for it
        const auto cacheSize = [&] { return c().scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(); };
        const qint64 cache = cacheSize();
        {
            const qint64 before = c().statementCount();
            PlannerBlock b(c(), PlannerSettings().noCompiling().sortMemory(64).statisticsSample(10).noHashGrouping().pageCache(16));
            EXPECT_EQ(c().statementCount(), before);
            EXPECT_EQ(cacheSize(), -16 * 1024);
            b.restore();
            EXPECT_EQ(cacheSize(), cache);
        }
        EXPECT_EQ(cacheSize(), cache);
        // no rollback takes it back: the block's end does, though the transaction refuses statements
        Transaction tx(c());
        EXPECT_THROW(([&] {
                         PlannerBlock failing(c(), PlannerSettings().pageCache(16));
                         c().execute(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
                     }()),
                     DbError);
        tx.rollback();
        EXPECT_EQ(cacheSize(), cache);
        return;
    }
    const auto setting = [&](const char *name) { return c().scalar(QStringLiteral("SELECT current_setting(?)"), {QString::fromLatin1(name)}).toString(); };
    const QString mem = setting("work_mem"), target = setting("default_statistics_target"), hashed = setting("enable_hashagg"),
                  loops = setting("enable_nestloop");
    Transaction tx(c());
    PlannerBlock b(c(), PlannerSettings().noCompiling().sortMemory(64).statisticsSample(10).noHashGrouping().noNestedLoops());
    EXPECT_EQ(setting("jit"), QStringLiteral("off"));
    EXPECT_EQ(setting("enable_hashagg"), QStringLiteral("off"));
    EXPECT_EQ(setting("enable_nestloop"), QStringLiteral("off"));
    EXPECT_EQ(setting("work_mem"), QStringLiteral("64MB"));
    EXPECT_EQ(setting("default_statistics_target"), QStringLiteral("10"));
    b.restore();
    EXPECT_EQ(setting("work_mem"), mem);
    EXPECT_EQ(setting("default_statistics_target"), target);
    EXPECT_EQ(setting("enable_hashagg"), hashed);
    EXPECT_EQ(setting("enable_nestloop"), loops);
    // a block that fails goes with its savepoint
    EXPECT_FALSE(c().tryInSavepoint([&] {
        PlannerBlock failing(c(), PlannerSettings().sortMemory(32));
        c().execute(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    }));
    EXPECT_EQ(setting("work_mem"), mem);
    tx.commit();
}

TEST_F(Tuning, SpellingsGiveTheSameRowsOnBothEngines) {
    // code-point order: capitals before small letters, whatever the database's collation
    QStringList ordered;
    for (const auto &r : c().query(QStringLiteral("SELECT k FROM tune_work ORDER BY %1").arg(byteOrder(c(), QStringLiteral("k")))).rows())
        ordered << r.value(0).toString();
    EXPECT_EQ(ordered, (QStringList{"B", "Z", "a", "b"}));

    // codes as rows, quotes and all, joined to a table
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SUM(n) FROM tune_work WHERE k IN (SELECT code FROM %1 x)").arg(codeListRows(c())),
                         {QStringLiteral("[\"a\",\"Z\",\"it's\"]")})
                  .toInt(),
              5);

    // a bound date in a select list compares as a date; a text put into a timestamp column reads back the same
    c().execute(QStringLiteral("CREATE TABLE tune_dates (d DATE, ts TIMESTAMP)"));
    c().execute(QStringLiteral("INSERT INTO tune_dates (d, ts) SELECT %1, %2")
                    .arg(dateHole(c()), textAs(c(), QStringLiteral("CAST(? AS VARCHAR(30))"), QStringLiteral("TIMESTAMP"))),
                {dateParam(QDate(2026, 2, 28)), QStringLiteral("2026-02-28 10:30:00")});
    EXPECT_EQ(testdb::count(c(), QStringLiteral("tune_dates"), QStringLiteral("d = ? AND ts > ?"),
                            {dateParam(QDate(2026, 2, 28)), dateTimeParam(QDateTime(QDate(2026, 2, 28), QTime(10, 0)))}),
              1);

    // a table read in table order gives the rows an index would
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SUM(n) FROM tune_work w%1 WHERE n > 1").arg(readInTableOrder(c()))).toInt(), 9);

    // an identity key numbers the rows; a fenced subquery keeps its rows
    c().execute(QStringLiteral("CREATE TABLE tune_ids (AutoID %1, k VARCHAR(10))").arg(identityColumn(c())));
    c().execute(QStringLiteral("INSERT INTO tune_ids (k) SELECT k FROM (SELECT k FROM tune_work WHERE n > 1%1) s ORDER BY k")
                    .arg(plannerFence(c())));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(DISTINCT AutoID) FROM tune_ids WHERE AutoID IS NOT NULL")).toInt(), 3);
}

TEST_F(Tuning, ACodeSetBindsEveryCodeAsDataInOneValue) {
    // texts an array or JSON literal gives a meaning to, and a code that is not in the table
    const QStringList stored {QStringLiteral("a"),        QStringLiteral("it's"), QStringLiteral("q\"uote"), QStringLiteral("back\\slash"),
                              QStringLiteral("{b,r}"),    QStringLiteral("NULL"), QStringLiteral(" sp "),   QString(""),
                              QStringLiteral("中文")};
    c().execute(QStringLiteral("CREATE TABLE tune_codes (k VARCHAR(20) NOT NULL)"));
    for (const QString &k : stored) c().execute(QStringLiteral("INSERT INTO tune_codes (k) VALUES (?)"), {k});
    c().execute(QStringLiteral("INSERT INTO tune_codes (k) VALUES ('b'), ('r'), ('sp'), ('back')"));

    const auto found = [&](const QStringList &codes) {
        const CodeSet set = codeSetOf(c(), codes);
        QStringList out;
        for (const auto &r : c().query(QStringLiteral("SELECT k FROM tune_codes WHERE %1 ORDER BY %2")
                                           .arg(set.in(QStringLiteral("k")), byteOrder(c(), QStringLiteral("k"))),
                                       set.values)
                                 .rows())
            out << r.value(0).toString();
        return out;
    };
    QStringList expected = stored;
    std::sort(expected.begin(), expected.end());  // code-point order, as byteOrder sorts
    EXPECT_EQ(found(stored + QStringList {QStringLiteral("absent")}), expected);
    EXPECT_EQ(found({QStringLiteral("{b,r}")}), QStringList {QStringLiteral("{b,r}")});
    EXPECT_TRUE(found({}).isEmpty());
}

TEST_F(Tuning, APerRowJoinKeepsEveryRowWithTheRowsItsSubqueryGivesForIt) {
    c().execute(QStringLiteral("CREATE TABLE tune_split (k VARCHAR(10), d INTEGER, q NUMERIC(10,2))"));
    // two split rows of one detail, which the subquery sums; "Z" has none
    c().execute(QStringLiteral("INSERT INTO tune_split (k, d, q) VALUES ('a', 1, 1.5), ('a', 1, 2), ('a', 2, 4), ('b', 1, 7)"));
    if (!joinsPerRow(c())) {
        EXPECT_THROW(perRowJoin(c(), QStringLiteral("SELECT 1 AS x"), QStringLiteral("s")), DbError);
        return;
    }
    EXPECT_THROW(perRowJoin(c(), QStringLiteral("SELECT 1 AS x"), QStringLiteral("s; DROP TABLE tune_work")), DbError);
    QStringList out;
    for (const auto &r : c().query(QStringLiteral("SELECT w.k, s.d, s.q FROM tune_work w") +
                                       perRowJoin(c(), QStringLiteral("SELECT x.d, SUM(x.q) AS q FROM tune_split x WHERE x.k = w.k GROUP BY x.d"),
                                                  QStringLiteral("s")) +
                                       QStringLiteral(" WHERE w.n <> 3 ORDER BY w.k, s.d"))
                             .rows())
        out << QStringLiteral("%1 %2 %3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).isNull() ? QStringLiteral("-") : QString::number(r.value(2).toDouble()));
    EXPECT_EQ(out, (QStringList{QStringLiteral("Z  -"), QStringLiteral("a 1 3.5"), QStringLiteral("a 2 4"), QStringLiteral("b 1 7")}));
}

TEST_F(Tuning, TheSessionsLocaleReachesStatementsReadInParallel) {
    if (!c().isPostgres()) GTEST_SKIP() << "PostgreSQL's parallel workers";
    c().execute(QStringLiteral("INSERT INTO tune_shared (k, n) SELECT 'k', g FROM generate_series(1, 1000) g"));
    c().executeUtility(QStringLiteral("ANALYZE tune_shared"), {});
    Transaction tx(c());
    setSessionLocaleId(c(), 1028);
    // every plan that can run in parallel does: workers must read the setting the leader holds
    for (const char *s : {"parallel_setup_cost = 0", "parallel_tuple_cost = 0", "min_parallel_table_scan_size = 0", "force_parallel_mode = on"})
        c().execute(QStringLiteral("SET LOCAL ") + QLatin1String(s));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM tune_shared WHERE n + 0 * UDF_GetLocaleID() = UDF_GetLocaleID() - 1028 + n");
    QString plan;
    for (const auto &r : c().query(QStringLiteral("EXPLAIN ") + sql).rows()) plan += r.value(0).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("Gather"))) << qPrintable(plan);
    EXPECT_EQ(c().scalar(sql).toInt(), 1000);
}

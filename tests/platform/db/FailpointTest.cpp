#include "Failpoint.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace db;

namespace {

class Failpoints : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        c().execute(QStringLiteral("CREATE TABLE fp_head (id INTEGER PRIMARY KEY, total NUMERIC(18,2))"));
        c().execute(QStringLiteral("CREATE TABLE fp_line (id INTEGER PRIMARY KEY, head_id INTEGER, amount NUMERIC(18,2))"));
        c().execute(QStringLiteral("INSERT INTO fp_head (id, total) VALUES (1, 10)"));
        c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (1, 1, 10), (2, 1, 0)"));
    }
    Connection &c() { return *d.conn; }

    // Four statements: a read, an insert, a delete and an update that depends on both.
    void writeSteps() {
        const int next = c().scalar(QStringLiteral("SELECT MAX(id) + 1 FROM fp_line")).toInt();
        c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (?, 1, ?)"), {next, 5.5});
        c().execute(QStringLiteral("DELETE FROM fp_line WHERE amount = 0"));
        c().execute(QStringLiteral("UPDATE fp_head SET total = (SELECT SUM(amount) FROM fp_line WHERE head_id = fp_head.id)"));
    }
    void atomicOp() {
        Transaction tx(c());
        writeSteps();
        tx.commit();
    }
    testdb::Database d;
};

} // namespace

TEST_F(Failpoints, ArmedStatementFailsOnceAndFailsItsTransaction) {
    c().armFailpoint(2);
    c().BeginTrans();
    EXPECT_NO_THROW(c().scalar(QStringLiteral("SELECT COUNT(*) FROM fp_line")));
    EXPECT_FALSE(c().failpointFired());
    EXPECT_THROW(c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (9, 1, 1)")), DbError);
    EXPECT_TRUE(c().failpointFired());
    // like a real error: the transaction takes nothing more and its commit rolls back
    EXPECT_TRUE(c().transactionFailed());
    EXPECT_THROW(c().CommitTrans(), DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fp_line")), 2);
    // fired once: the same statement now runs
    EXPECT_EQ(c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (9, 1, 1)")), 1);
    // disarmed before it is reached: nothing fires
    c().armFailpoint(1);
    c().armFailpoint(0);
    EXPECT_NO_THROW(c().scalar(QStringLiteral("SELECT 1")));
    EXPECT_FALSE(c().failpointFired());
}

TEST_F(Failpoints, AtomicOperationLeavesEveryTableAsItWas) {
    const failpoint::Digest start = failpoint::digest(c());
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { atomicOp(); });
    EXPECT_EQ(r.statements, 4);
    EXPECT_TRUE(r.wrote);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
    // the counting run was undone too
    EXPECT_TRUE(failpoint::differences(start, failpoint::digest(c())).isEmpty());
    atomicOp();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT total FROM fp_head")).toDouble(), 15.5);
}

TEST_F(Failpoints, PartialWritesAreFound) {
    // without a transaction the insert stays when the delete or the update fails
    auto reset = [&] {
        c().execute(QStringLiteral("DELETE FROM fp_line"));
        c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (1, 1, 10), (2, 1, 0)"));
        c().execute(QStringLiteral("UPDATE fp_head SET total = 10"));
    };
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { writeSteps(); }, reset);
    EXPECT_EQ(r.statements, 4);
    ASSERT_EQ(r.faults.size(), 2) << r.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.faults[0].startsWith(QStringLiteral("statement 3: changed fp_line")));
    EXPECT_TRUE(r.faults[1].startsWith(QStringLiteral("statement 4: changed fp_line")));
}

TEST_F(Failpoints, DigestSeesValueChangesButNotRowOrder) {
    const failpoint::Digest a = failpoint::digest(c());
    c().execute(QStringLiteral("UPDATE fp_line SET amount = 10.01 WHERE id = 1"));
    EXPECT_EQ(failpoint::differences(a, failpoint::digest(c())).size(), 1);
    c().execute(QStringLiteral("UPDATE fp_line SET amount = 10 WHERE id = 1"));
    c().execute(QStringLiteral("DELETE FROM fp_line WHERE id = 1"));
    c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (1, 1, 10)"));
    EXPECT_TRUE(failpoint::differences(a, failpoint::digest(c())).isEmpty());
    c().execute(QStringLiteral("CREATE TABLE fp_new (id INTEGER)"));
    EXPECT_EQ(failpoint::differences(a, failpoint::digest(c())), QStringList{QStringLiteral("fp_new (new)")});
    // the last bit of a double counts
    c().execute(QStringLiteral("CREATE TABLE fp_real (v DOUBLE PRECISION)"));
    c().execute(QStringLiteral("INSERT INTO fp_real (v) VALUES (?)"), {0.1});
    const failpoint::Digest b = failpoint::digest(c());
    c().execute(QStringLiteral("UPDATE fp_real SET v = ?"), {std::nextafter(0.1, 1.0)});
    EXPECT_EQ(failpoint::differences(b, failpoint::digest(c())).size(), 1);
}

// A walk keeps its digest statements only while the schema stays as it was: a table made, or
// made again with another column, between two digests still counts with every column.
TEST_F(Failpoints, AKeptDigesterFollowsTheSchema) {
    failpoint::Digester digest(c());
    const failpoint::Digest a = digest();
    EXPECT_TRUE(failpoint::differences(a, digest()).isEmpty());
    c().execute(QStringLiteral("CREATE TABLE fp_new (id INTEGER)"));
    const failpoint::Digest b = digest();
    EXPECT_EQ(failpoint::differences(a, b), QStringList{QStringLiteral("fp_new (new)")});
    c().execute(QStringLiteral("DROP TABLE fp_new"));
    c().execute(QStringLiteral("CREATE TABLE fp_new (id INTEGER, v VARCHAR(10))"));
    c().execute(QStringLiteral("INSERT INTO fp_new (id, v) VALUES (1, 'a')"));
    const failpoint::Digest made = digest();
    EXPECT_EQ(failpoint::differences(b, made).size(), 1);
    c().execute(QStringLiteral("UPDATE fp_new SET v = 'b'"));
    EXPECT_EQ(failpoint::differences(made, digest()).size(), 1);
    EXPECT_EQ(digest(), failpoint::digest(c()));
    c().execute(QStringLiteral("DROP TABLE fp_new"));
    EXPECT_TRUE(failpoint::differences(a, digest()).isEmpty());
}

// Statements sent together: one unit outside a transaction, part of the caller's inside one.
TEST_F(Failpoints, StatementsSentTogetherAreKeptWholeOrNotAtAll) {
    const QList<Recordset> rs = c().runTogether({{QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (?, 1, ?)"), {3, 2.5}},
                                                 {QStringLiteral("SELECT COUNT(*) FROM fp_line WHERE head_id = ?"), {1}}});
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs[1].at(0, 0).toInt(), 3);  // the read sees the insert before it
    // the second fails (a key taken): the first is undone with it
    EXPECT_THROW(c().runTogether({{QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (4, 1, 1)")},
                                  {QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (3, 1, 1)")}}),
                 DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fp_line")), 3);
    // refused by the failpoint: nothing of the unit is written
    c().armFailpoint(2);
    EXPECT_THROW(c().runTogether({{QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (5, 1, 1)")},
                                  {QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (6, 1, 1)")}}),
                 DbError);
    EXPECT_TRUE(c().failpointFired());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fp_line")), 3);
}

TEST_F(Failpoints, StatementsSentWithTheCommitFailTheirTransaction) {
    {
        Transaction tx(c());
        c().execute(QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (7, 1, 1)"));
        EXPECT_THROW(tx.commitWith({{QStringLiteral("UPDATE fp_head SET total = 99")},
                                    {QStringLiteral("INSERT INTO fp_line (id, head_id, amount) VALUES (1, 1, 1)")}}),
                     DbError);
        EXPECT_TRUE(c().transactionFailed());
    }  // the guard rolls back
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fp_line")), 2);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT total FROM fp_head")).toDouble(), 10.0);
    {
        Transaction tx(c());
        const QList<Recordset> rs = tx.commitWith({{QStringLiteral("UPDATE fp_head SET total = ?"), {12}},
                                                   {QStringLiteral("SELECT total FROM fp_head")}});
        ASSERT_EQ(rs.size(), 2);
        EXPECT_EQ(rs[1].at(0, 0).toDouble(), 12.0);
    }
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT total FROM fp_head")).toDouble(), 12.0);
    // a transaction that sent nothing commits, and one rolled back leaves nothing
    c().BeginTrans();
    EXPECT_NO_THROW(c().CommitTrans());
    {
        Transaction tx(c());
        tx.commitWith({});
    }
    c().BeginTrans();
    c().RollbackTrans();
    EXPECT_FALSE(c().inTransaction());
    EXPECT_NO_THROW(c().scalar(QStringLiteral("SELECT 1")));
}

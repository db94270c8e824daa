/*
 * Checks the database layer against a real engine, SQLite or PostgreSQL, and holds both to the
 * same visible behaviour. Each fixture test starts from its own pair of tables, runs SQL through
 * one connection and compares what comes back; the concurrency tests open further connections to
 * the same database. The transaction tests share one rule: a failed statement spoils its level
 * until that level is rolled back. Later tests hold two ways of doing one thing against each
 * other, such as bound against literal values, a fill against an insert, or a document built
 * directly against one built from a recordset.
 */
#include "HeardRows.h"
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/Numeric.h"
#include "db/RecordsetXml.h"
#include "db/Upsert.h"
#include "db/WorkTable.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <tuple>

using namespace db;

namespace {

// Gives every test an open connection and two empty tables. Tests count whole tables and create
// further ones under fixed names, so a row or table left by an earlier test would make them fail.
class DbLayer : public ::testing::Test {
protected:
    // The tables are made with a plain CREATE TABLE, so this throws if the database already holds
    // them. That ties the fixture to a database that starts without them.
    void SetUp() override {
        d = testdb::fresh();
        c().execute(QStringLiteral("CREATE TABLE t_text (id INTEGER PRIMARY KEY, s VARCHAR(100))"));
        // Only k is a key and the other columns accept NULL, so a test inserts just the columns it
        // needs. The scales differ on purpose for the tests: two places for amount, four for qty
        // and price, and ten for big, whose values have more digits than a double can keep.
        c().execute(QStringLiteral("CREATE TABLE t_amt (k VARCHAR(10) PRIMARY KEY, amount NUMERIC(18,2), qty NUMERIC(18,4), "
                                   "price NUMERIC(18,4), big NUMERIC(38,10), d DATE, ts TIMESTAMP, flag SMALLINT)"));
    }
    // Dereferences the connection held by d, so it may be used only once SetUp has assigned d.
    Connection &c() { return *d.conn; }
    testdb::Database d;
};

} // namespace

// The index of a sample serves as its row's id, so the same number finds the row by id and is the
// expected answer when the row is looked up by its text.
TEST_F(DbLayer, TextRoundTripsThroughBoundValues) {
    // Each text could be altered by quoting, LIKE wildcards, escapes, trimming, encoding or
    // placeholder parsing. The last entry is a null QString and stands for SQL NULL, not for an
    // empty text.
    const QStringList samples = {
        QStringLiteral("O'Brien"), QStringLiteral("''"), QStringLiteral("100%_off"), QStringLiteral("C:\\path\\n"),
        QStringLiteral("trailing  "), QStringLiteral("存货核算 期初"), QStringLiteral("'; DROP TABLE t_text; --"),
        QStringLiteral("?"), QStringLiteral("$1"), QString()};
    Statement ins(c(), QStringLiteral("INSERT INTO t_text (id, s) VALUES (?, ?)"));
    // The null sample is turned into an invalid QVariant explicitly, so that the last row stores
    // NULL. The one prepared statement is run again for each sample.
    for (int i = 0; i < samples.size(); ++i) ins.execute({i, samples[i].isNull() ? QVariant() : QVariant(samples[i])});
    for (int i = 0; i < samples.size(); ++i) {
        Recordset rs = c().query(QStringLiteral("SELECT s FROM t_text WHERE id = ?"), {i});
        ASSERT_EQ(rs.RecordCount(), 1);
        // NULL equals nothing in SQL, so the lookup by value further down could never find this
        // row; the loop stops at the null check.
        if (samples[i].isNull()) {
            EXPECT_TRUE(rs.isNull(QStringLiteral("S")));
            continue;
        }
        EXPECT_EQ(rs.text(QStringLiteral("s")), samples[i]);
        // and the value finds its own row when compared
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT id FROM t_text WHERE s = ?"), {samples[i]}).toInt(), i) << samples[i].toStdString();
    }
    // One sample carries a DROP TABLE. The table still being there shows that it was stored as
    // data and not run.
    EXPECT_TRUE(tableExists(c(), QStringLiteral("t_text")));
}

// The three rows hold a text, an empty text and NULL, in that order, so each cursor step meets
// another kind of value.
TEST_F(DbLayer, RecordsetCursorAndFields) {
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a'), (2, ''), (3, NULL)"));
    Recordset rs = c().query(QStringLiteral("SELECT id AS iRow, s AS cText FROM t_text ORDER BY id"));
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.Bof());
    // The column is declared iRow and asked for as IROW. Lookup must ignore case, because
    // PostgreSQL folds unquoted names to lower case while SQLite keeps them as written.
    EXPECT_EQ(rs.value(QStringLiteral("IROW")).toInt(), 1);
    EXPECT_EQ(rs.value(0).toInt(), 1);
    rs.MoveNext();
    // Row 2 holds an empty text. QString treats empty and null as equal in a comparison, so text()
    // alone cannot tell row 2 from row 3; isNull() is what separates them.
    EXPECT_FALSE(rs.isNull(QStringLiteral("ctext")));
    EXPECT_EQ(rs.text(QStringLiteral("cText")), QString());
    rs.MoveLast();
    EXPECT_TRUE(rs.isNull(QStringLiteral("cText")));
    // One step past the last row sets Eof, and reading there throws instead of handing back an
    // empty value that could pass for NULL.
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs.value(QStringLiteral("iRow")), DbError);
    rs.MoveFirst();
    // Stepping back from the first row leaves the cursor before the data, which is what Bof
    // reports.
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    // Returns to a valid row first, so that the exception that follows can only come from the
    // unknown column name and not from the cursor's position.
    rs.MoveFirst();
    EXPECT_THROW(rs.value(QStringLiteral("nosuch")), DbError);

    // Without rows there is no position between the ends, so Bof and Eof hold at the same time. A
    // loop that runs until Eof therefore does no pass.
    Recordset empty = c().query(QStringLiteral("SELECT id FROM t_text WHERE id < 0"));
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
}

// The third insert repeats key 1 and throws. Leaving the try block destroys tx uncommitted, which
// rolls back, so the two good rows go as well and the count is 0 rather than 2.
TEST_F(DbLayer, FailureInsideTransactionLeavesNothing) {
    try {
        Transaction tx(c());
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'b')"));
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
        tx.commit();
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.text().toStdString();
    }
    // The guard has already ended the transaction by now, so the count below reads the table from
    // outside it.
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 0);
}

// tryExecute undoes only the statement that failed and returns false, so the transaction stays
// usable. Rows 1 and 2 are committed and the two failures between them leave no trace.
TEST_F(DbLayer, IgnoredFailureInSavepointLetsTransactionContinue) {
    Transaction tx(c());
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
    // Starts as Kind::Other so that finding Constraint afterwards proves that tryExecute filled it
    // in.
    DbError err(DbError::Kind::Other, {});
    EXPECT_FALSE(c().tryExecute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"), {}, &err));
    EXPECT_EQ(err.kind(), DbError::Kind::Constraint);
    // The error argument may be left out when the caller only needs to know whether the statement
    // worked. This failure is a bad column name, so it is not just key errors that are undone.
    EXPECT_FALSE(c().tryExecute(QStringLiteral("SELECT nosuchcolumn FROM t_text")));
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'b')"));
    tx.commit();
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 2);
}

// The inner guard goes out of scope without a commit and takes row 2 with it. The outer level
// keeps row 1, so one row remains after its commit.
TEST_F(DbLayer, NestedTransactionUndoesOnlyItsOwnPart) {
    Transaction outer(c());
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'outer')"));
    {
        Transaction inner(c());
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'inner')"));
    }  // not committed: undone alone
    // Depth counts open levels: 2 inside the block, 1 again once the inner guard is gone.
    EXPECT_EQ(c().transactionDepth(), 1);
    outer.commit();
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 1);
}

TEST_F(DbLayer, CommitAfterUnhandledErrorIsReportedNotSwallowed) {
    // A failed statement fails the whole transaction on both engines, as PostgreSQL does.
    c().BeginTrans();
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
    // The exception does not roll anything back here, since no guard is in use. The transaction
    // stays open but is marked as failed.
    EXPECT_THROW(c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')")), DbError);
    EXPECT_TRUE(c().transactionFailed());
    // CommitTrans both throws and ends the transaction, as the next line shows, so a caller who
    // catches this error has no open transaction left to roll back.
    EXPECT_THROW(c().CommitTrans(), DbError);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 0);
}

// What the layer refuses is said in the session's language: a bad address, a closed door, a
// transaction that failed before its commit.
TEST_F(DbLayer, RefusalsComeFromTheCatalogue) {
    using messages::text;
    // Returns the text of the refusal, or an empty string when the address is accepted, so a
    // wrongly accepted address shows up as a text that does not match.
    const auto refusal = [](const char *address) {
        try {
            ConnectionInfo::parse(QString::fromLatin1(address));
        } catch (const DbError &e) {
            return e.text();
        }
        return QString();
    };
    // Pairs an address with the catalogue key of the message it must give and the values filled
    // into that message. Comparing against the catalogue keeps the test independent of the
    // session's language.
    struct Case { const char *address; const char *key; QStringList args; };
    for (const Case &k : {Case{"mysql://x@h/db", "Y6.Qv.Db.UnknownAddress", {QStringLiteral("mysql")}},
                          Case{"sqlite:", "Y6.Qv.Db.SqlitePath", {}}, Case{"postgresql://", "Y6.Qv.Db.PgMalformed", {}},
                          Case{"postgresql://u@h:5432/", "Y6.Qv.Db.PgNoDatabase", {}},
                          Case{"postgresql://u:secret@h:5432/db", "Y6.Qv.Db.PgPassword", {}}})
        EXPECT_EQ(refusal(k.address), text(k.key, k.args)) << k.address;
    try {
        // Nothing is expected to listen on port 1 of the local machine, so opening fails without
        // needing a real server.
        Connection bad(QStringLiteral("postgresql://nobody@127.0.0.1:1/none"));
        FAIL();
    } catch (const DbError &e) {
        // Without arguments the message keeps its {0} marker, and section() returns what stands
        // before it. Only that fixed beginning is compared, because the part filled in comes from
        // the failure itself.
        EXPECT_TRUE(e.text().startsWith(text("Y6.Qv.Db.CannotOpen").section(QStringLiteral("{0}"), 0, 0))) << e.text().toStdString();
    }

    // a list meant as one value per placeholder is refused, not bound as one value
    for (const QVariant &list : {QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), QVariant(QVariantList{1, 2})}) {
        // Both list types go through both execute and executeUtility, four refusals in all.
        for (const bool utility : {false, true}) {
            try {
                // The single placeholder gets a single value, which happens to be a list. The
                // number of values is therefore right and only the type of the value can cause the
                // refusal.
                const QString sql = QStringLiteral("INSERT INTO t_text (id, s) SELECT 9, ? WHERE 1 = 1");
                if (utility) c().executeUtility(sql, {list});
                else c().execute(sql, {list});
                FAIL() << list.typeName();
            } catch (const DbError &e) {
                EXPECT_EQ(e.text(), text("Y6.Qv.Db.ListParam")) << list.typeName();
            }
        }
    }
    // A list that had been bound as one value would have left a row with id 9 here.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 0);

    c().BeginTrans();
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
    EXPECT_THROW(c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')")), DbError);
    try {
        // Id 2 is free, so this insert would succeed by itself. It is refused only because the
        // transaction failed one statement earlier, and the message says so.
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'b')"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(text("Y6.Qv.Db.FailedEarlier").section(QStringLiteral("{0}"), 0, 0))) << e.text().toStdString();
    }
    try {
        c().CommitTrans();
        FAIL();
    } catch (const DbError &e) {
        // The catalogue text is only the beginning of the message, so more may follow it.
        EXPECT_TRUE(e.text().startsWith(text("Y6.Qv.Db.RolledBack"))) << e.text().toStdString();
    }
    EXPECT_FALSE(c().inTransaction());
}

// Swallowing an error does not repair the transaction: the failed state outlives the catch block
// and comes out at the commit at the latest.
TEST_F(DbLayer, SwallowedStatementErrorFailsTheCommitAndKeepsNothing) {
    // The caller catches the error itself instead of using tryInSavepoint.
    try {
        Transaction tx(c());
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
        try {
            c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
        } catch (const DbError &) {
        }
        // nothing more is taken, reads included
        EXPECT_THROW(c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'b')")), DbError);
        // A count taken here could include row 1, which is about to be undone, so reads are
        // refused like writes.
        EXPECT_THROW(c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_text")), DbError);
        // Throws, which leads to the catch block below. The line after it is reached only if the
        // commit wrongly succeeds.
        tx.commit();
        FAIL() << "the commit of a failed transaction succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(messages::text("Y6.Qv.Db.RolledBack"))) << e.text().toStdString();
    }
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 0);
    // the connection is sound again
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (3, 'c')"));
    // Only row 3 counts, so the new insert was kept and nothing of the failed transaction came
    // back.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 1);
}

// Compares two ways of handling an error in an inner level. Letting it reach the guard clears it,
// while catching it inside and committing carries the failure to the outer level.
TEST_F(DbLayer, FailedInnerLevelUndoneByItsRollbackLetsTheOuterCommit) {
    Transaction outer(c());
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'outer')"));
    try {
        // Declared inside the try block, so it is destroyed while the exception unwinds, before
        // the catch body runs. That order is why the outer level is already usable again after the
        // catch.
        Transaction inner(c());
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (2, 'inner')"));
        // Collides with row 1 of the outer level, so the commit on the next line is skipped.
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
        inner.commit();
    } catch (const DbError &) {
    }  // the guard rolled the inner level back, and the error with it
    // The outer transaction could still commit at this point. The block that follows is what
    // spoils it.
    EXPECT_FALSE(c().transactionFailed());
    {
        // an inner level that swallowed its error cannot commit, and fails the outer one
        Transaction inner(c());
        try {
            c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
        } catch (const DbError &) {
        }
        EXPECT_THROW(inner.commit(), DbError);
        // inner is still in scope, yet its level has already been closed by the failed commit. The
        // guard must not roll back a second level when it is destroyed.
        EXPECT_EQ(c().transactionDepth(), 1);
        EXPECT_TRUE(c().transactionFailed());
    }
    // Row 1 was written before any error and is lost too, because the outer level as a whole has
    // failed.
    EXPECT_THROW(outer.commit(), DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 0);
}

TEST_F(DbLayer, TryInSavepointUndoesItsWholeWorkWithOrWithoutATransaction) {
    // Fails half way by design: row 5 is acceptable, and then id 1 clashes. Row 1 has to exist
    // before this is called, which is why it is inserted next.
    const auto twoInserts = [&] {
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (5, 'first')"));
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
    };
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
    // outside a transaction f runs in one of its own: the first insert goes with the second
    DbError err(DbError::Kind::Other, {});
    // Returns false instead of throwing and reports the cause through err. The count stays 1
    // because row 5 was undone with the clash.
    EXPECT_FALSE(c().tryInSavepoint(twoInserts, &err));
    EXPECT_EQ(err.kind(), DbError::Kind::Constraint);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 1);
    // When the function succeeds outside a transaction its work is committed: rows 1 and 6 remain,
    // and no transaction stays open.
    EXPECT_TRUE(c().tryInSavepoint([&] { c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (6, 'kept')")); }));
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 2);

    Transaction tx(c());
    // The same function inside a transaction: only the savepoint is undone, and tx stays usable
    // for the calls that follow.
    EXPECT_FALSE(c().tryInSavepoint(twoInserts));
    // f that catches its own error is undone all the same
    EXPECT_FALSE(c().tryInSavepoint([&] {
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (7, 'lost')"));
        try {
            c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'dup')"));
        } catch (const DbError &) {
        }
    }));
    // another exception is undone and passes on
    EXPECT_THROW(c().tryInSavepoint([&] {
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (8, 'lost')"));
        // Only database errors are turned into false. Anything else reaches the caller, but row 8
        // is undone first.
        throw std::logic_error("not a database error");
    }),
                 std::logic_error);
    // Three failures were each undone at their own savepoint, so the enclosing transaction never
    // counts as failed. It commits without new rows and the total stays at 2.
    EXPECT_FALSE(c().transactionFailed());
    tx.commit();
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 2);
}

// Two threads insert at the same time through connections of their own. Every id handed back must
// belong to the row which that thread wrote, not to the other thread's latest one.
TEST_F(DbLayer, TwoConnectionsInsertingAtOnceGetTheirOwnIds) {
    // The engines spell an automatic key differently, so the column type is filled in for the
    // engine in use.
    c().execute(QStringLiteral("CREATE TABLE t_ids (AutoID %1, who VARCHAR(10))")
                    .arg(testdb::onPostgres() ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                              : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
    const int perThread = 40;
    // Each thread writes only to the slot with its own number, and the slots are read after both
    // joins, so no lock is needed.
    QList<qint64> ids[2];
    QString failures[2];
    auto worker = [&](int n) {
        try {
            // Opened inside the thread, so the two transactions run on separate connections and
            // the fixture's own connection is not shared between threads.
            Connection own(d.url);
            for (int i = 0; i < perThread; ++i) {
                Transaction tx(own);
                // The RETURNING clause makes the insert itself deliver the id, so no second query
                // is needed that could see the other thread's row.
                ids[n] << own.insertReturningId(QStringLiteral("INSERT INTO t_ids (who) VALUES (?) RETURNING AutoID"),
                                                {QStringLiteral("w%1").arg(n)});
                tx.commit();
            }
        } catch (const DbError &e) {
            // An exception leaving a thread function ends the whole process. The text is kept
            // instead and checked on the main thread after the joins.
            failures[n] = e.text();
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    ASSERT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    QSet<qint64> all;
    for (const auto &list : ids)
        for (qint64 id : list) all.insert(id);
    // A set drops duplicates, so two threads given the same id would leave fewer than 80 entries.
    EXPECT_EQ(all.size(), 2 * perThread);
    // Being distinct is not enough: the row behind each id must also carry the tag of the thread
    // that received it, w0 or w1.
    for (int n = 0; n < 2; ++n)
        for (qint64 id : ids[n])
            EXPECT_EQ(c().scalar(QStringLiteral("SELECT who FROM t_ids WHERE AutoID = ?"), {id}).toString(), QStringLiteral("w%1").arg(n));
}

TEST_F(DbLayer, AmountsDivideAndRoundAlikeOnBothEngines) {
    // Chosen for rounding at a half: 3 * 1.335 = 4.005 must give 4.01, 1.005 must give 1.01, and
    // -2.5 must give -3. 100 / 3 has no exact decimal form and is cut to 33.3333.
    c().execute(QStringLiteral("INSERT INTO t_amt (k, amount, qty, price) VALUES ('a', 100, 3, 1.335), ('b', -2.5, 1, 1.005)"));
    // whole-valued amounts are stored as integers on SQLite: divide as amount * 1.0 / qty
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT round(amount * 1.0 / qty, 4) FROM t_amt WHERE k = 'a'")).toDouble(), 33.3333);
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT round(price * qty, 2) FROM t_amt WHERE k = 'a'")).toDouble(), 4.01);
    // Halves go away from zero: -2.5 becomes -3, where rounding to even or towards zero would give
    // -2.
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT round(amount, 0) FROM t_amt WHERE k = 'b'")).toDouble(), -3.0);
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT round(price, 2) FROM t_amt WHERE k = 'b'")).toDouble(), 1.01);
    // decimals as a bound value
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT round(price * qty, ?) FROM t_amt WHERE k = 'a'"), {2}).toDouble(), 4.01);

    struct Case { double v; int dec; double want; };
    // Values such as 1.005 are stored slightly below the written decimal, so scaling by 100 gives
    // about 100.49999999999999 and a plain round would yield 1.00. The expected results follow the
    // decimal as written. A result of zero may carry either sign, since the comparison treats both
    // as equal.
    const Case cases[] = {{2.345, 2, 2.35}, {1.005, 2, 1.01}, {2.675, 2, 2.68}, {3 * 1.335, 2, 4.01},
                          {-1.005, 2, -1.01}, {-2.5, 0, -3}, {0.125, 2, 0.13}, {-0.004, 2, 0},
                          // past 1e14 cents a product can end in an exact half at its 16th digit: it rounds up
                          {8522049849487.3047, 2, 8522049849487.31}, {-8528306331490.125, 2, -8528306331490.13}};
    for (const Case &k : cases) EXPECT_DOUBLE_EQ(roundHalfAway(k.v, k.dec), k.want) << k.v;
    // Rounding comes before the width is measured: 99999.995 becomes 100000.00, nine characters,
    // so one space fills the width of 10.
    EXPECT_EQ(formatStr(99999.995, 10, 2), QStringLiteral(" 100000.00"));
    // A number that does not fit is replaced by stars over the full width rather than cut, since
    // six digits squeezed into five places would read as another amount.
    EXPECT_EQ(formatStr(123456, 5), QStringLiteral("*****"));
    // The SQL function str must agree with formatStr: 4.005 rounds to 4.01, padded on the left to
    // eight characters.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT str(price * qty, 8, 2) FROM t_amt WHERE k = 'a'")).toString(),
              QStringLiteral("    4.01"));
}

TEST_F(DbLayer, ExactNumericsDatesAndFlagsReadTheSame) {
    // big is bound as text because its 24 digits do not fit a double, which keeps about 15 to 17.
    // The boolean goes into a SMALLINT column and must read back as 1.
    c().execute(QStringLiteral("INSERT INTO t_amt (k, amount, big, d, ts, flag) VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("a"), 12.5, QStringLiteral("12345678901234.1234567891"), QDate(2026, 3, 5),
                 QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), true});
    Recordset rs = c().query(QStringLiteral("SELECT amount, big, d, ts, flag FROM t_amt"));
    EXPECT_DOUBLE_EQ(rs.toDouble(QStringLiteral("amount")), 12.5);
    EXPECT_EQ(rs.text(QStringLiteral("d")), QStringLiteral("2026-03-05"));
    // Date and time are separated by a space and not by the T of the ISO form, so the text is the
    // same on both engines.
    EXPECT_EQ(rs.text(QStringLiteral("ts")), QStringLiteral("2026-03-05 14:07:09"));
    EXPECT_EQ(rs.toInt(QStringLiteral("flag")), 1);
    // Checked on PostgreSQL only: SQLite's NUMERIC affinity turns such a text into a floating
    // point number and drops the last digits.
    if (testdb::onPostgres()) {
        EXPECT_EQ(rs.text(QStringLiteral("big")), QStringLiteral("12345678901234.1234567891"));
    }
    // a date compares with a date value bound either way
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_amt"), QStringLiteral("d = ?"), {QDate(2026, 3, 5)}), 1);
    // The bounds are plain texts here. Year-month-day text sorts in date order, so 5 March lies
    // between them even where dates are compared as text.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_amt"), QStringLiteral("d BETWEEN ? AND ?"),
                            {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")}), 1);
}

// Row a has a partner with flag 1 and changes. Row b has a partner with flag 0, and c has none, so
// both keep their amounts.
TEST_F(DbLayer, PortableUpdateFromChangesOnlyJoinedRows) {
    c().execute(QStringLiteral("CREATE TABLE t_inv (k VARCHAR(10) PRIMARY KEY, flag SMALLINT)"));
    c().execute(QStringLiteral("INSERT INTO t_amt (k, amount) VALUES ('a', 1), ('b', 2), ('c', 3)"));
    c().execute(QStringLiteral("INSERT INTO t_inv (k, flag) VALUES ('a', 1), ('b', 0)"));
    // The return value is the number of rows changed, which tells a joined update apart from one
    // that touched the whole table.
    const int n = c().execute(QStringLiteral("UPDATE t_amt SET amount = 99 FROM t_inv WHERE t_inv.k = t_amt.k AND t_inv.flag = ?"), {1});
    EXPECT_EQ(n, 1);
    Recordset rs = c().query(QStringLiteral("SELECT k, amount FROM t_amt ORDER BY k"));
    QStringList got;
    // The amount goes through a double so that it prints as 99 whether the engine hands back an
    // integer, a double or a number with two decimals.
    for (const auto &row : rs.rows()) got << row[0].toString() + QLatin1Char('=') + QString::number(row[1].toDouble());
    EXPECT_EQ(got, (QStringList{QStringLiteral("a=99"), QStringLiteral("b=2"), QStringLiteral("c=3")}));
}

// A duplicate key must be told apart from other failures such as a missing table, because callers
// can react to a constraint while the rest is a plain error.
TEST_F(DbLayer, ErrorKindsFollowTheEngineCode) {
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'a')"));
    try {
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (?, ?)"), {1, QStringLiteral("b")});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint);
        // The message itself comes from the engine, so only its presence is checked and not its
        // wording.
        EXPECT_FALSE(e.text().isEmpty());
    }
    try {
        c().execute(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Other);
    }
}

// The object adds one suffix to every table name and drops its tables when it goes out of scope,
// which is why the work is done in an inner block.
TEST_F(DbLayer, WorkTablesCarryTheSuffixAndRefuseOtherNames) {
    {
        WorkTables wt(c(), QStringLiteral("_PC1_42"));
        EXPECT_EQ(wt.name(QStringLiteral("tmpQvJZ")), QStringLiteral("tmpQvJZ_PC1_42"));
        // A table name cannot be a bound value and has to be written into the SQL text, so a name
        // with other characters than an identifier's is refused before it gets there.
        EXPECT_THROW(wt.name(QStringLiteral("x; DROP TABLE t_text")), DbError);
        EXPECT_THROW(wt.name(QStringLiteral("a-b")), DbError);
        // create returns the full name, here wa_PC1_42. Later statements have to use that name and
        // not the short one.
        const QString n = wt.create(QStringLiteral("wa"), QStringLiteral("cInvCode VARCHAR(60), iQuantity NUMERIC(20,6)"));
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'O''Brien'), (2, 'x')"));
        // The literal above doubles its quote, while the bound value is given as it is. Only one
        // of the two rows matches, so the new table has a count of 1.
        const QString m = wt.createAs(QStringLiteral("wb"), QStringLiteral("SELECT id, s FROM t_text WHERE s = ?"), {QStringLiteral("O'Brien")});
        EXPECT_EQ(testdb::count(c(), m), 1);
        EXPECT_TRUE(tableExists(c(), n));
        // The column was declared as cInvCode, so the check has to ignore letter case.
        EXPECT_TRUE(columnExists(c(), n, QStringLiteral("ciNVcode")));
    }
    // Both tables were dropped by the destructor at the end of the block, without any call from
    // the test.
    EXPECT_FALSE(tableExists(c(), QStringLiteral("wa_PC1_42")));
    EXPECT_FALSE(tableExists(c(), QStringLiteral("wb_PC1_42")));
    // The suffix becomes part of every name, so it is checked once, when the object is made.
    EXPECT_THROW(WorkTables(c(), QStringLiteral("_a b")), DbError);
}

// PostgreSQL takes no parameters in utility statements such as CREATE TABLE AS, so the layer has
// to carry the values across itself. The samples are texts that would break careless quoting.
TEST_F(DbLayer, UtilityStatementsTakeTheirValuesBound) {
    // quotes, backslashes and placeholder look-alikes reach the table as they were bound
    const QStringList samples = {QStringLiteral("O'Brien"), QStringLiteral("C:\\new\\"), QStringLiteral("\\'; DROP TABLE t_text; --"),
                                 QStringLiteral("?"), QStringLiteral("$1"), QStringLiteral("存货")};
    for (int i = 0; i < samples.size(); ++i)
        c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (?, ?)"), {i, samples[i]});
    WorkTables wt(c(), QStringLiteral("_u1"));
    for (int i = 0; i < samples.size(); ++i) {
        // The same short name is used on every pass, so createAs has to replace the table left by
        // the pass before; otherwise the second sample would already fail.
        const QString n = wt.createAs(QStringLiteral("wu"), QStringLiteral("SELECT id, s, ? AS k FROM t_text WHERE s = ? AND id >= ?"),
                                      {QStringLiteral("k'\\"), samples[i], 0});
        Recordset rs = c().query(QStringLiteral("SELECT id, s, k FROM ") + n);
        ASSERT_EQ(rs.RecordCount(), 1) << samples[i].toStdString();
        // The id equals the sample's index, which proves that the comparison matched this sample's
        // row and no other.
        EXPECT_EQ(rs.value(0).toInt(), i);
        EXPECT_EQ(rs.text(QStringLiteral("s")), samples[i]);
        EXPECT_EQ(rs.text(QStringLiteral("k")), QStringLiteral("k'\\"));
    }
    // All rows are still there, so the sample holding a DROP TABLE did no damage.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), samples.size());
    // Two values for one placeholder are refused instead of the second being ignored.
    EXPECT_THROW(c().executeUtility(QStringLiteral("CREATE TABLE wv AS SELECT id FROM t_text WHERE id = ?"), {1, 2}), DbError);
    // a backslash in a literal is an ordinary character on both engines
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT length('a\\b')")).toInt(), 3);
}

TEST_F(DbLayer, UpsertInsertsOrUpdatesTheRowOfItsKey) {
    c().execute(QStringLiteral("CREATE TABLE t_up (k1 VARCHAR(10) NOT NULL, k2 INTEGER NOT NULL, v VARCHAR(20), "
                               "keep VARCHAR(20), PRIMARY KEY (k1, k2))"));
    // Folds the row into one text such as one|x, so a single comparison covers both columns. A
    // missing row gives an empty string.
    const auto row = [&](const QString &k1, int k2) {
        Recordset rs = c().query(QStringLiteral("SELECT v, keep FROM t_up WHERE k1 = ? AND k2 = ?"), {k1, k2});
        return rs.isEmpty() ? QString() : rs.text(QStringLiteral("v")) + QLatin1Char('|') + rs.text(QStringLiteral("keep"));
    };
    // The key has two columns and holds a quote, so the whole key must be matched and its values
    // must be bound.
    const ColumnValues key = {{QStringLiteral("k1"), QStringLiteral("a'b")}, {QStringLiteral("k2"), 1}};
    upsertRow(c(), QStringLiteral("t_up"), key, {{QStringLiteral("v"), QStringLiteral("one")}, {QStringLiteral("keep"), QStringLiteral("x")}});
    EXPECT_EQ(row(QStringLiteral("a'b"), 1), QStringLiteral("one|x"));
    // The last argument limits what an update may change: v becomes two while keep stays x,
    // although y was supplied. Its name is matched without regard to case, V for v.
    upsertRow(c(), QStringLiteral("t_up"), key, {{QStringLiteral("v"), QStringLiteral("two")}, {QStringLiteral("keep"), QStringLiteral("y")}},
              {QStringLiteral("V")});
    EXPECT_EQ(row(QStringLiteral("a'b"), 1), QStringLiteral("two|x"));  // only the named column changes
    // With no such list every supplied value column is updated, so keep changes too.
    upsertRow(c(), QStringLiteral("t_up"), key, {{QStringLiteral("v"), QStringLiteral("three")}, {QStringLiteral("keep"), QStringLiteral("z")}});
    EXPECT_EQ(row(QStringLiteral("a'b"), 1), QStringLiteral("three|z"));
    upsertRow(c(), QStringLiteral("t_up"), key, {});  // the key alone: present, nothing changes
    // A new key without values still inserts a row, which makes the count 2.
    upsertRow(c(), QStringLiteral("t_up"), {{QStringLiteral("k1"), QStringLiteral("a'b")}, {QStringLiteral("k2"), 2}}, {});
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_up")), 2);
    EXPECT_EQ(row(QStringLiteral("a'b"), 1), QStringLiteral("three|z"));

    // Three refusals in turn: a table name that is no identifier, a column name that is none, and
    // an update column that is not among the supplied values.
    for (const auto &[table, column, update] : std::vector<std::tuple<QString, QString, QString>>{
             {QStringLiteral("t_up; DROP TABLE t_text"), QStringLiteral("v"), {}},
             {QStringLiteral("t_up"), QStringLiteral("v = 1 --"), {}},
             {QStringLiteral("t_up"), QStringLiteral("v"), QStringLiteral("nosuch")}})
        EXPECT_THROW(upsertRow(c(), table, key, {{column, QStringLiteral("w")}}, update.isEmpty() ? QStringList() : QStringList{update}),
                     DbError)
            << table.toStdString() << column.toStdString();
    // Without key columns there is nothing to decide between insert and update, so an empty key is
    // refused.
    EXPECT_THROW(upsertRow(c(), QStringLiteral("t_up"), {}, {{QStringLiteral("v"), 1}}), DbError);
    // No transaction is open here. A row lock lasts only as long as its transaction, so taking one
    // outside would protect nothing.
    EXPECT_THROW(takeLockRow(c(), QStringLiteral("outside")), DbError);
    EXPECT_EQ(row(QStringLiteral("a'b"), 1), QStringLiteral("three|z"));
}

// Both threads write the same 30 keys in the same order, so they meet on the same rows as often as
// possible. Neither may report an error.
TEST_F(DbLayer, TwoConnectionsUpsertingOneKeyAtOnceBothSucceed) {
    // Check-then-insert would let both see no row and one fail on the key.
    c().execute(QStringLiteral("CREATE TABLE t_up (k VARCHAR(10) PRIMARY KEY, v INTEGER)"));
    const int perThread = 30;
    QString failures[2];
    auto worker = [&](int n) {
        try {
            Connection own(d.url);
            for (int i = 0; i < perThread; ++i) {
                Transaction tx(own);
                // v records the thread that wrote last. Which one that is depends on timing, so
                // the value is not checked, only that both upserts succeed.
                upsertRow(own, QStringLiteral("t_up"), {{QStringLiteral("k"), QStringLiteral("k%1").arg(i)}},
                          {{QStringLiteral("v"), n}});
                tx.commit();
            }
        } catch (const DbError &e) {
            failures[n] = e.text();
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    // 60 upserts on 30 keys must leave 30 rows: the second writer of each key updated the row
    // instead of adding one.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_up")), perThread);
}

// Parsing needs no database, so this test does without the fixture and its tables.
TEST(ConnectionStrings, ParseAndRefuse) {
    const ConnectionInfo pg = ConnectionInfo::parse(QStringLiteral("postgresql://costing@db.local:6543/acct001"));
    EXPECT_EQ(pg.engine, Engine::PostgreSQL);
    EXPECT_EQ(pg.user, QStringLiteral("costing"));
    EXPECT_EQ(pg.port, 6543);
    EXPECT_EQ(pg.database, QStringLiteral("acct001"));
    // Everything after the scheme is the path, blanks included; nothing is decoded or trimmed.
    EXPECT_EQ(ConnectionInfo::parse(QStringLiteral("sqlite:/tmp/a b.db")).path, QStringLiteral("/tmp/a b.db"));
    for (const char *bad : {"mysql://x@h/db", "sqlite:", "postgresql://u@h:5432/", "nonsense"})
        EXPECT_THROW(ConnectionInfo::parse(QString::fromLatin1(bad)), DbError) << bad;
    try {
        ConnectionInfo::parse(QStringLiteral("postgresql://u:secret@h:5432/db"));
        FAIL();
    } catch (const DbError &e) {
        // An address that holds a password is refused, and the message must not repeat the
        // password, since error texts end up on screens and in logs.
        EXPECT_FALSE(e.text().contains(QStringLiteral("secret")));
    }
    try {
        // Here the password comes as a separate argument and the connection fails later, at
        // opening. That message must not contain it either.
        Connection bad(QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), QStringLiteral("hunter2"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_FALSE(e.text().contains(QStringLiteral("hunter2")));
    }
}

// A temporary table may share names with permanent objects. Each helper has to work on the
// connection's own temporary ones and leave the permanent ones alone.
TEST_F(DbLayer, TemporaryWorkTablesBelongToTheirConnectionAndSpareThePermanentOnes) {
    // This index has the same name as the temporary one created below, so a check or drop that
    // ignored the schema would hit the wrong one.
    c().execute(QStringLiteral("CREATE INDEX ix_t_text_s ON t_text (s)"));
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'kept')"));
    // A second connection to the same database, used to show that temporary objects are not
    // visible from there.
    auto other = d.connect();
    {
        WorkTables wt(c(), QStringLiteral("_T1"));
        const QString n = wt.createTemporary(QStringLiteral("wt"), QStringLiteral("k INTEGER, g VARCHAR(36) NOT NULL DEFAULT (newid())"));
        createTemporaryIndex(c(), QStringLiteral("ix_t_text_s"), n, {QStringLiteral("k")});
        c().execute(QStringLiteral("INSERT INTO %1 (k) VALUES (1), (2)").arg(n));
        // Only k was inserted, so g comes from the default. Two distinct values show that newid()
        // runs once per row, giving 36 characters in upper case.
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(DISTINCT g) FROM %1 WHERE length(g) = 36 AND g = upper(g)").arg(n)).toInt(), 2);
        EXPECT_TRUE(tableExists(c(), n));
        EXPECT_FALSE(tableExists(*other, n));
        EXPECT_FALSE(userTables(c()).contains(n.toLower()));
        // the permanent index of that name is not the connection's own
        EXPECT_TRUE(temporaryIndexExists(c(), QStringLiteral("IX_T_TEXT_S")));
        // The other connection sees the permanent index of that name, yet the answer must be no,
        // because the question is about its own temporary indexes.
        EXPECT_FALSE(temporaryIndexExists(*other, QStringLiteral("ix_t_text_s")));
        // the temporary drop never reaches a permanent table of that name
        dropTemporaryTable(c(), QStringLiteral("t_text"));
    }
    // The end of the block dropped the table, and its index went with it.
    EXPECT_FALSE(tableExists(c(), QStringLiteral("wt_T1")));
    EXPECT_FALSE(temporaryIndexExists(c(), QStringLiteral("ix_t_text_s")));
    EXPECT_EQ(testdb::count(c(), QStringLiteral("t_text")), 1);
    // PostgreSQL keeps an index for the primary key and lists it too, while SQLite needs none for
    // an INTEGER PRIMARY KEY. After subtracting it, the one permanent index must remain.
    EXPECT_EQ(tableIndexes(c(), QStringLiteral("t_text")).size() - (c().isPostgres() ? 1 : 0), 1);
}

// Emptying a work table keeps its identity counting and is undone with the transaction.
TEST_F(DbLayer, AnEmptiedTemporaryTableCountsOnAndARollbackBringsItsRowsBack) {
    // The identity column is spelled differently on each engine, so its type is asked for and put
    // into the column list.
    createTemporaryTable(c(), QStringLiteral("wt_empty"), QStringLiteral("id %1, k INTEGER").arg(identityColumnType(c())));
    c().execute(QStringLiteral("INSERT INTO wt_empty (k) VALUES (1), (2)"));
    c().BeginTrans();
    emptyTemporaryTable(c(), QStringLiteral("wt_empty"));
    EXPECT_EQ(testdb::count(c(), QStringLiteral("wt_empty")), 0);
    c().RollbackTrans();
    // The sum of 1 and 2 is back, so the emptying was undone together with the transaction.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SUM(k) FROM wt_empty")).toInt(), 3);
    emptyTemporaryTable(c(), QStringLiteral("wt_empty"));
    c().execute(QStringLiteral("INSERT INTO wt_empty (k) VALUES (3)"));
    // Ids 1 and 2 were used up before the table was emptied, so the next row gets 3. A counter
    // that had been reset would give 1.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT id FROM wt_empty")).toInt(), 3);
    EXPECT_THROW(emptyTemporaryTable(c(), QStringLiteral("wt_empty; DROP TABLE t_text")), DbError);
}

// A temporary table filled through CREATE TABLE AS on PostgreSQL holds what an INSERT ... SELECT
// writes into its twin: the same declared types, values rounded to the columns' scales, dates as
// dates, the same value types and nulls. A table with a row, with more than plain columns or
// without a column named is refused and keeps what it had.
TEST_F(DbLayer, AFillThroughCreateTableAsWritesWhatAnInsertWrites) {
    // The source keeps four decimals in qty while the target has two, so the fill has to convert:
    // for key a, 1.2345 + 0.0051 = 1.2396 is stored as 1.24.
    c().execute(QStringLiteral("CREATE TABLE fill_src (k VARCHAR(10), qty NUMERIC(18,4), d DATE, flag SMALLINT)"));
    c().execute(QStringLiteral("INSERT INTO fill_src (k, qty, d, flag) VALUES ('a', 1.2345, '2026-03-01', 1), ('a', 0.0051, '2026-01-31', 0),"
                               " ('b', NULL, NULL, 1), ('x', 9, '2026-05-05', 1)"));
    // n is an INTEGER although COUNT(*) yields a BIGINT on PostgreSQL, and note is never filled.
    // Both the type and the missing column must come out as an insert would leave them.
    const QString ddl = QStringLiteral("k VARCHAR(10), amount NUMERIC(18,2), d DATE, n INTEGER, flag SMALLINT, note VARCHAR(5)");
    createTemporaryTable(c(), QStringLiteral("fill_as"), ddl);
    createTemporaryTable(c(), QStringLiteral("fill_ins"), ddl);
    const QStringList cols = {"k", "amount", "d", "n", "flag"};
    // Gives three rows: a with its sums, b with a null sum and date, and z, whose NULL literals
    // have no type of their own. Key x is filtered out by the bound value.
    const QString select = QStringLiteral("SELECT k, SUM(qty), MIN(d), COUNT(*), MAX(flag) FROM fill_src WHERE k <> ? GROUP BY k"
                                          " UNION ALL SELECT 'z', NULL, NULL, 0, NULL");
    fillTemporaryTableAs(c(), QStringLiteral("fill_as"), cols, select, {QStringLiteral("x")});
    c().execute(QStringLiteral("INSERT INTO fill_ins (k, amount, d, n, flag) ") + select, {QStringLiteral("x")});

    // the same columns, types and values as the insert's twin
    const auto sameAsInsert = [&](const QString &table) {
        // fill_ins is the reference for name, type and null rule of each column. The ASSERT checks
        // leave only this lambda when they fail, not the test around it.
        const QList<ColumnInfo> as = tableColumnInfo(c(), table), ins = tableColumnInfo(c(), QStringLiteral("fill_ins"));
        ASSERT_EQ(as.size(), ins.size()) << table.toStdString();
        for (qsizetype i = 0; i < as.size(); ++i) {
            EXPECT_EQ(as[i].name, ins[i].name);
            EXPECT_EQ(as[i].type, ins[i].type) << as[i].name.toStdString();
            EXPECT_EQ(as[i].notNull, ins[i].notNull);
        }
        // Both are sorted by k, so rows can be compared by position: a, b, z.
        const Recordset a = c().query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY k")),
                        b = c().query(QStringLiteral("SELECT * FROM fill_ins ORDER BY k"));
        ASSERT_EQ(a.rows().size(), 3);
        ASSERT_EQ(a.rows().size(), b.rows().size());
        for (qsizetype r = 0; r < a.rows().size(); ++r)
            for (int col = 0; col < a.fieldCount(); ++col) {
                const QVariant x = a.at(r, col), y = b.at(r, col);
                EXPECT_EQ(x.isNull(), y.isNull()) << r << ":" << col;
                // The type is compared as well as the text, because a number and a text holding
                // the same digits would look alike after toString().
                EXPECT_EQ(x.typeId(), y.typeId()) << r << ":" << col;
                EXPECT_EQ(x.toString(), y.toString()) << r << ":" << col;
            }
        // Checks against a fixed value too, since two equal tables could both be wrong: the
        // earlier of a's two dates is 31 January.
        EXPECT_EQ(a.at(0, 2).toString(), QStringLiteral("2026-01-31"));
    };
    sameAsInsert(QStringLiteral("fill_as"));

    // an ordinary table (a report's result) likewise, and it stays ordinary: a temporary table is
    // no ordinary one to fill
    c().execute(QStringLiteral("CREATE TABLE fill_res (") + ddl + QLatin1Char(')'));
    fillTableAs(c(), QStringLiteral("fill_res"), cols, select, {QStringLiteral("x")});
    sameAsInsert(QStringLiteral("fill_res"));
    // Asks the engine's own catalogue whether the table is still permanent. On PostgreSQL
    // relpersistence p means permanent; on SQLite the main schema lists no temporary tables.
    EXPECT_EQ(c().scalar(c().isPostgres() ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'fill_res' AND relpersistence = 'p'")
                                          : QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'fill_res'"))
                  .toInt(),
              1);
    // The table now holds rows, so a second fill is refused. The count further down is still 3.
    EXPECT_THROW(fillTableAs(c(), QStringLiteral("fill_res"), cols, select, {QStringLiteral("x")}), DbError);
    createTemporaryTable(c(), QStringLiteral("fill_tmp"), ddl);
    EXPECT_THROW(fillTableAs(c(), QStringLiteral("fill_tmp"), cols, select, {QStringLiteral("x")}), DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fill_res")), 3);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fill_tmp")), 0);
    // a temporary table of the same name is never written: PostgreSQL, whose plain names reach
    // it first, refuses; SQLite names the ordinary table's schema
    c().execute(QStringLiteral("CREATE TABLE fill_hidden (") + ddl + QLatin1Char(')'));
    // From here on the plain name reaches the temporary table first, on both engines, and hides
    // the ordinary one.
    createTemporaryTable(c(), QStringLiteral("fill_hidden"), ddl);
    if (c().isPostgres()) EXPECT_THROW(fillTableAs(c(), QStringLiteral("fill_hidden"), cols, select, {QStringLiteral("x")}), DbError);
    else fillTableAs(c(), QStringLiteral("fill_hidden"), cols, select, {QStringLiteral("x")});
    // The plain name reads the temporary table, so 0 shows that it was not written, whichever way
    // the call above went.
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fill_hidden")), 0);

    // refused before anything is written: rows there already, a column not plain, a column missing
    EXPECT_THROW(fillTemporaryTableAs(c(), QStringLiteral("fill_as"), cols, select, {QStringLiteral("x")}), DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fill_as")), 3);
    // NOT NULL alone makes a column more than plain, so the fill is refused although the select
    // would satisfy it.
    createTemporaryTable(c(), QStringLiteral("fill_key"), QStringLiteral("k VARCHAR(10) NOT NULL, n INTEGER"));
    EXPECT_THROW(fillTemporaryTableAs(c(), QStringLiteral("fill_key"), {"k"}, QStringLiteral("SELECT 'a'"), {}), DbError);
    createTemporaryTable(c(), QStringLiteral("fill_plain"), QStringLiteral("k VARCHAR(10)"));
    EXPECT_THROW(fillTemporaryTableAs(c(), QStringLiteral("fill_plain"), {"k", "nosuch"}, QStringLiteral("SELECT 'a', 1"), {}), DbError);
    // The table was plain until now. The index is enough to have a correct fill refused.
    createTemporaryIndex(c(), QStringLiteral("ix_fill_plain"), QStringLiteral("fill_plain"), {QStringLiteral("k")});
    EXPECT_THROW(fillTemporaryTableAs(c(), QStringLiteral("fill_plain"), {"k"}, QStringLiteral("SELECT 'a'"), {}), DbError);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("fill_key")) + testdb::count(c(), QStringLiteral("fill_plain")), 0);
}

// A statement with values and one without take different roads to PostgreSQL; what comes back
// must not depend on the road: the same types, the same values, the same errors.
TEST_F(DbLayer, ValuesReadWithBoundValuesAreTheValuesReadWithout) {
    // Row a fills every column and row b leaves all but the key null, so values and nulls of each
    // type are compared.
    c().execute(QStringLiteral("INSERT INTO t_amt (k, amount, qty, price, big, d, ts, flag) VALUES "
                               "('a', 12.50, -3.1250, 0.0001, 123456789012345678.1234567890, '2024-02-29', '2024-12-31 23:59:58', 1), "
                               "('b', NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // Literals are written as quoted texts and cast, so that both roads start from the same text.
    // %1 is used three times here, which matters for the order of the bound values.
    const QString cols = QStringLiteral(
        "CAST(%1 AS SMALLINT) AS i2, CAST(%1 AS INTEGER) AS i4, CAST(%2 AS BIGINT) AS i8, CAST(%3 AS BIGINT) AS i8n, "
        "CAST(%4 AS DOUBLE PRECISION) AS f8, CAST(%4 AS NUMERIC(18,4)) AS n, CAST(%5 AS VARCHAR(20)) AS s, "
        "CAST(%6 AS DATE) AS dt, CAST(%1 AS INTEGER) = 7 AS b, t.*");
    const QString from = QStringLiteral(" FROM t_amt t WHERE t.k = %1 OR t.k = %2 ORDER BY t.k");
    // 9007199254740993 is 2^53 + 1, which no double can hold. Were it read through a double on
    // either road, it would come back as ...992.
    const QString literal = QStringLiteral("SELECT ") + cols.arg(QStringLiteral("'7'"), QStringLiteral("'9007199254740993'"), QStringLiteral("'-42'"),
                                                                  QStringLiteral("'-1.25'"), QStringLiteral("'存货 O''Brien'"), QStringLiteral("'2025-01-31'"))
                            + from.arg(QStringLiteral("'a'"), QStringLiteral("'b'"));
    // the text's placeholders in order: %1 three times, then %2, %3, %4 twice, %5, %6, the two keys
    const Params values = {7, 7, QStringLiteral("9007199254740993"), -42, -1.25, -1.25, QStringLiteral("存货 O'Brien"),
                           QDate(2025, 1, 31), 7, QStringLiteral("a"), QStringLiteral("b")};
    // Question marks are filled by position and cannot be reused, so 7 and -1.25 are passed again
    // for each use: nine values for the columns and two for the keys.
    const QString boundInOrder = QStringLiteral(
        "SELECT CAST(? AS SMALLINT) AS i2, CAST(? AS INTEGER) AS i4, CAST(? AS BIGINT) AS i8, CAST(? AS BIGINT) AS i8n, "
        "CAST(? AS DOUBLE PRECISION) AS f8, CAST(? AS NUMERIC(18,4)) AS n, CAST(? AS VARCHAR(20)) AS s, "
        "CAST(? AS DATE) AS dt, CAST(? AS INTEGER) = 7 AS b, t.*") + from.arg(QStringLiteral("?"), QStringLiteral("?"));

    const Recordset a = c().query(literal);
    const Recordset b = c().query(boundInOrder, values);
    ASSERT_EQ(a.RecordCount(), 2);
    ASSERT_EQ(a.fieldNames(), b.fieldNames());
    ASSERT_EQ(b.RecordCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int f = 0; f < a.fieldCount(); ++f) {
            const QVariant x = a.at(r, f), y = b.at(r, f);
            // QVariant may convert between number types when it compares, so equal values do not
            // prove equal types. The type is checked by itself first.
            EXPECT_EQ(x.metaType().id(), y.metaType().id()) << a.fieldNames().at(f).toStdString() << " row " << r;
            EXPECT_EQ(x, y) << a.fieldNames().at(f).toStdString() << " row " << r << ": " << x.toString().toStdString()
                            << " / " << y.toString().toStdString();
        }
    // the long numeric stays exact text, the short ones are numbers
    EXPECT_EQ(b.at(0, b.indexOf(QStringLiteral("big"))).toString(), a.at(0, a.indexOf(QStringLiteral("big"))).toString());

    // row by row, and the statement run again (then prepared once for its later runs)
    Statement st(c(), boundInOrder);
    for (int run = 0; run < 3; ++run) {
        // Fresh for each run, so that a run which delivered nothing cannot pass on the results of
        // the one before.
        QStringList names;
        QVector<QVector<QVariant>> rows;
        // each() hands over the column names and then the rows one at a time, without building a
        // recordset.
        st.each(values, [&](const QStringList &n) { names = n; }, [&](const QVector<QVariant> &row) { rows << row; });
        EXPECT_EQ(names, a.fieldNames());
        ASSERT_EQ(rows.size(), 2) << "run " << run;
        for (int r = 0; r < 2; ++r) EXPECT_EQ(rows[r], a.rows().at(r)) << "run " << run;
        // Reads through query() between the runs as well, so both ways of reading share one
        // statement without disturbing each other.
        EXPECT_EQ(st.query(values).rows().at(1), a.rows().at(1));
    }
    // no row still names the columns
    QStringList none;
    int visited = 0;
    Params noKey = values;
    // Positions 9 and 10 are the two keys of the WHERE clause, the last of the eleven values. No
    // row has the key zz.
    noKey[9] = noKey[10] = QStringLiteral("zz");
    st.each(noKey, [&](const QStringList &n) { none = n; }, [&](const QVector<QVariant> &) { ++visited; });
    EXPECT_EQ(none, a.fieldNames());
    EXPECT_EQ(visited, 0);
}

// A failed run must leave the statement, the connection and the transaction state as usable as
// before, and must report the same error as plain SQL does.
TEST_F(DbLayer, ARunWithValuesFailsAsOneWithoutAndLeavesTheStatementUsable) {
    c().execute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'x')"));
    // Both start as Kind::Other and are filled by the same key clash, once from literal SQL and
    // once from bound values.
    DbError plain(DbError::Kind::Other, {}), bound(DbError::Kind::Other, {});
    EXPECT_FALSE(c().tryExecute(QStringLiteral("INSERT INTO t_text (id, s) VALUES (1, 'y')"), {}, &plain));
    Statement ins(c(), QStringLiteral("INSERT INTO t_text (id, s) VALUES (?, ?)"));
    EXPECT_EQ(ins.execute({2, QStringLiteral("a")}), 1);
    // The savepoint undoes the failed run, so ins can be used again right afterwards.
    EXPECT_FALSE(c().tryInSavepoint([&] { ins.execute({1, QStringLiteral("y")}); }, &bound));
    EXPECT_EQ(bound.kind(), DbError::Kind::Constraint);
    EXPECT_EQ(bound.kind(), plain.kind());
    EXPECT_EQ(bound.nativeCode(), plain.nativeCode());
    EXPECT_EQ(bound.text(), plain.text());
    // the same statement goes on, inside a transaction too
    {
        Transaction tx(c());
        EXPECT_EQ(ins.execute({3, QStringLiteral("b")}), 1);
        EXPECT_EQ(ins.execute({4, QStringLiteral("c")}), 1);
        tx.commit();
    }
    // Rows 1 to 4 are there: the first insert, the run before the failure and the two inside the
    // transaction.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_text WHERE id > ?"), {0}).toInt(), 4);
    // rows affected, and a statement that returns rows counts as none
    EXPECT_EQ(c().execute(QStringLiteral("UPDATE t_text SET s = ? WHERE id >= ?"), {QStringLiteral("z"), 3}), 2);
    // The result is -1 and not 0, so a caller can tell a statement that returns rows from an
    // update that changed none.
    EXPECT_EQ(c().execute(QStringLiteral("SELECT id FROM t_text WHERE id > ?"), {0}), -1);
    // a visitor that gives up half way leaves the connection ready for the next statement
    Statement all(c(), QStringLiteral("SELECT id FROM t_text WHERE id > ? ORDER BY id"));
    int seen = 0;
    // The visitor throws at the second of four rows, while unread rows may still be waiting. The
    // exception passes through each() unchanged.
    EXPECT_THROW(all.each({0}, [](const QStringList &) {}, [&](const QVector<QVariant> &) {
        if (++seen == 2) throw std::runtime_error("enough");
    }), std::runtime_error);
    EXPECT_EQ(seen, 2);
    // The next statement works, so the rows left unread did not block the connection. Row 2 still
    // has its text because the update began at id 3.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT s FROM t_text WHERE id = ?"), {2}).toString(), QStringLiteral("a"));
    // PostgreSQL sends the rows of one statement at a time: a statement run in between would
    // lose the rest of them, so it is refused; SQLite reads both
    int inner = 0;
    // Runs a second query from inside the visitor, once for each row that the outer statement
    // delivers.
    auto nested = [&] {
        all.each({0}, [](const QStringList &) {}, [&](const QVector<QVariant> &) {
            inner += c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_text WHERE id > ?"), {0}).toInt();
        });
    };
    if (c().isPostgres()) {
        EXPECT_THROW(nested(), DbError);
        // After the refusal the connection answers again, so the interrupted outer statement was
        // cleaned up.
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_text WHERE id > ?"), {0}).toInt(), 4);
    } else {
        nested();
        // Four outer rows, each adding a count of 4, give 16.
        EXPECT_EQ(inner, 16);
    }
    // a wrong number of values is refused before anything runs
    EXPECT_THROW(c().execute(QStringLiteral("UPDATE t_text SET s = ? WHERE id = ?"), {QStringLiteral("q")}), DbError);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_text WHERE s = ?"), {QStringLiteral("q")}).toInt(), 0);
    if (c().isPostgres()) {
        // statements prepared for their later runs are gone with them
        const QString left = QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'cst!_%' ESCAPE '!' AND statement LIKE ?");
        {
            // The comment inside the SQL is a marker by which the catalogue query finds this
            // statement. That query holds the marker only in a bound value, so it does not count
            // itself.
            Statement twice(c(), QStringLiteral("SELECT s FROM t_text WHERE id = ? /* twice */"));
            twice.scalar({1});
            // The second run is the one that has it prepared on the server, so one entry is
            // expected while the object lives.
            twice.scalar({2});
            EXPECT_EQ(c().scalar(left, {QStringLiteral("%twice%")}).toInt(), 1);
        }
        // Destroying the object removed the prepared statement from the session; otherwise they
        // would pile up on a long-lived connection.
        EXPECT_EQ(c().scalar(left, {QStringLiteral("%twice%")}).toInt(), 0);
    }
}

namespace {
using testsupport::HeardRows;

// Turns each data row into one text such as k=1|e=|editprop=. Attributes keep their document
// order, so a comparison covers order, names and values, and a null shows as a missing name.
QStringList rowTexts(const db::XmlDoc &doc) {
    QStringList out;
    for (const pugi::xpath_node &n : db::dataRows(doc)) {
        QStringList r;
        for (const pugi::xml_attribute &a : n.node().attributes()) r << QString::fromUtf8(a.name()) + u'=' + QString::fromUtf8(a.value());
        out << r.join(u'|');
    }
    return out;
}
} // namespace

// A query's document is made node by node; it must be the document its recordset's text gives
// once parsed, byte for byte when written out: schema and types, attribute order, nulls left out,
// the value texts of every kind, markup and control characters, and a column that is always null.
TEST_F(DbLayer, AQueryGivesTheDocumentItsRecordsetsTextGives) {
    // Has one column for each kind of value that needs its own text form. The column never is
    // filled by no insert, so its type must be settled without any value.
    c().execute(QStringLiteral("CREATE TABLE doc_mix (k INTEGER, i BIGINT, n NUMERIC(28,4), r DOUBLE PRECISION, d DATE, ts TIMESTAMP, "
                               "t VARCHAR(200), e VARCHAR(20), b BOOLEAN, never VARCHAR(5))"));
    // Holds extremes: a BIGINT next to the lower limit, 0.1 + 0.2, which needs 17 digits to read
    // back the same, a numeric too long for a double, markup, line breaks, control characters and
    // an emoji. Row 1 has an empty text and row 4 has only nulls, which must not look alike.
    const QVariantList rows[] = {
        {1, -9223372036854775807LL, 12.5, 0.1 + 0.2, QDate(2024, 2, 29), QStringLiteral("2024-03-02 10:11:12"),
         QStringLiteral("a&b <c> \"d\" 'e' &amp; ]]>"), QString(""), true},
        {2, QVariant(), QStringLiteral("123456789012345678.1234"), -1e-7, QVariant(), QVariant(),
         QStringLiteral("line\nbreak\r\n\ttab \x01 bell\x07 钢板 😀  "), QVariant(), false},
        {3, 0, -0.0001, 1e300, QDate(1999, 12, 31), QStringLiteral("2024-12-31 23:59:59.5"), QString(" "), QStringLiteral("x"), QVariant()},
        {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    Statement ins(c(), QStringLiteral("INSERT INTO doc_mix (k, i, n, r, d, ts, t, e, b) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList &r : rows) ins.execute(r);
    const struct {
        const char *sql;
        int rows;
    } cases[] = {
        {"SELECT * FROM doc_mix ORDER BY k", 4},
        // editprop named by the select, letter case kept, a column twice, text made by the engine
        {"SELECT t AS \"TxT\", k, k AS k2, '' AS EditProp, CAST(k AS VARCHAR(5)) || '<' AS kx FROM doc_mix ORDER BY k DESC", 4},
        {"SELECT * FROM doc_mix WHERE k < 0", 0},
        // a null first, then values: the type is the first value's
        {"SELECT k, n, r, i FROM doc_mix ORDER BY k DESC", 4},
        // rows with a great many different sets of null columns
        {"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 300) SELECT i, "
         "CASE WHEN i % 2 = 0 THEN i END AS a, CASE WHEN i % 3 = 0 THEN 'x&' END AS b, CASE WHEN i % 5 = 0 THEN i * 0.5 END AS c, "
         "CASE WHEN i % 7 = 0 THEN '' END AS d, CASE WHEN i % 11 = 0 THEN i END AS e, CASE WHEN i % 13 < 6 THEN 'y' END AS f, "
         "CASE WHEN i % 17 < 8 THEN i END AS g FROM s ORDER BY i", 300},
    };
    // The text made from the recordset is the reference. The directly built document is compared
    // with it twice, without and with a listener for the rows.
    for (const auto &k : cases) {
        const QString sql = QString::fromLatin1(k.sql);
        const QString viaText = db::xmlText(db::recordsetToDom(c().query(sql)));
        HeardRows heard;
        const db::XmlDoc direct = db::queryToDom(c(), sql), withSink = db::queryToDom(c(), sql, {}, heard);
        EXPECT_EQ(db::xmlText(direct).toStdString(), viaText.toStdString()) << k.sql;
        EXPECT_EQ(db::xmlText(withSink).toStdString(), viaText.toStdString()) << k.sql;
        // The listener must have been given the same rows, in the same order, as the finished
        // document contains.
        EXPECT_EQ(heard.rows, rowTexts(withSink)) << k.sql;
        EXPECT_EQ(int(db::dataRows(direct).size()), k.rows) << k.sql;
        // and the text reads back as the same document
        EXPECT_EQ(db::xmlText(db::xmlFromText(viaText)).toStdString(), viaText.toStdString()) << k.sql;
    }

    // a row's names and empty values are shared with the others: editing one row leaves the rest
    const db::XmlDoc doc = db::queryToDom(c(), QStringLiteral("SELECT k, e FROM doc_mix WHERE k IN (1, 3) ORDER BY k"));
    // Copied before any edit, so it can show later that a copy shares nothing with the original
    // that an edit could change.
    const db::XmlDoc kept = db::copyXmlDoc(doc);
    // A pugixml node is only a handle into its document, so the edits below change doc itself, and
    // the handle is valid only while doc lives.
    pugi::xml_node first = db::dataRows(doc)[0].node();
    // The new text is longer than the empty value it replaces, so it cannot be written over the
    // old place, which other rows may share.
    db::setRowValue(first, QStringLiteral("e"), QStringLiteral("edited, and longer than before"));
    db::setRowValue(first, QStringLiteral("editprop"), QStringLiteral("M"));
    db::setRowValue(first, QStringLiteral("k"), QStringLiteral("7"));
    // Done last, because the row no longer has an attribute called k after the rename, and the
    // call above still needs it.
    first.attribute("k").set_name("kk");
    // The second row is unchanged in names and values. Every row also has an empty editprop,
    // although the query did not select one.
    EXPECT_EQ(rowTexts(doc), QStringList({QStringLiteral("kk=7|e=edited, and longer than before|editprop=M"), QStringLiteral("k=3|e=x|editprop=")}));
    EXPECT_EQ(rowTexts(kept), QStringList({QStringLiteral("k=1|e=|editprop="), QStringLiteral("k=3|e=x|editprop=")}));

    // a text holding a NUL makes no document, by either road
    if (!c().isPostgres()) {
        // PostgreSQL cannot store a NUL in a text, so this applies to SQLite only. XML has no way
        // to write that character, so both roads must throw rather than cut the text at a.
        c().execute(QStringLiteral("INSERT INTO doc_mix (k, t) VALUES (5, ?)"), {QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")});
        const QString sql = QStringLiteral("SELECT k, t FROM doc_mix WHERE k = 5");
        EXPECT_THROW(db::recordsetToDom(c().query(sql)), DbError);
        EXPECT_THROW(db::queryToDom(c(), sql), DbError);
    }
}

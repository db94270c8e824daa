/*
 * Checks the per-session table of voucher lines against a real database. The fixture opens a
 * database and sets the session number, from which Create derives the table name that it also
 * records in the session. The tests then insert through the column lists, recreate the table and
 * drop it, using the catalog to see what exists.
 */
#include "TestDb.h"
#include "common/Session.h"
#include "db/Catalog.h"
#include "vouchers/PzLinesTable.h"

#include <gtest/gtest.h>

using namespace ledgerwick;

namespace {

class PzLinesTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh(false);
        session().strSessionNo = QStringLiteral("77");
        session().strMakePzTable.clear();
    }
    // The session is global state, so the number and table name set here would otherwise leak into
    // later tests.
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }
    testdb::Database d;
};

TEST_F(PzLinesTableTest, CreatesTheSessionsTableAfreshWithEveryColumnAndTailsThatFitIt) {
    const QString name = pzlines::Create(c());
    EXPECT_TRUE(name.startsWith("Qv_MakePz") && name.endsWith("77"));
    EXPECT_EQ(session().strMakePzTable, name);
    QStringList lower;
    for (const QString &col : pzlines::Columns()) lower << col.toLower();
    EXPECT_EQ(pzlines::Columns().size(), 91);
    EXPECT_EQ(db::tableColumns(c(), name), lower);
    EXPECT_EQ(pzlines::InsertHead().size(), 66);
    EXPECT_EQ((pzlines::InsertHead() + pzlines::InsertTail(pzlines::Tail::A)).size(), 81);

    // every tail inserts; AutoID counts from 1 and bSel defaults to 0; widths hold on both engines
    for (auto t : {pzlines::Tail::A, pzlines::Tail::B, pzlines::Tail::C, pzlines::Tail::D}) {
        // One NULL per listed column: a tail whose column text and list differ in length, or that
        // names an unknown column, makes the insert throw.
        const QStringList cols = pzlines::InsertHead() + pzlines::InsertTail(t);
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) marks << "NULL";
        c().execute("INSERT INTO " + name + " (" + pzlines::InsertColumnList(t) + ") VALUES (" + marks.join(", ") + ")");
    }
    // PostgreSQL enforces declared text widths while SQLite ignores them, so the 60 and 3000
    // character values only test the widths on PostgreSQL.
    c().execute("INSERT INTO " + name + " (cVouType, cVouCode, cDepName, iDebitPrice) VALUES (?, ?, ?, ?)",
                {"01", QString(60, 'x'), QString(3000, 'd'), 12.35});
    // Four tail rows plus the one above give 5.
    EXPECT_EQ(c().scalar("SELECT max(AutoID) FROM " + name).toInt(), 5);
    EXPECT_EQ(testdb::count(c(), name, "bSel = 0 AND iDebitPrice = ?", {12.35}), 1);

    // a second creation drops the lines of the first and numbers again from 1
    pzlines::Create(c());
    EXPECT_EQ(testdb::count(c(), name), 0);
    c().execute("INSERT INTO " + name + " (cVouType) VALUES ('01')");
    EXPECT_EQ(c().scalar("SELECT AutoID FROM " + name).toInt(), 1);

    pzlines::Drop(c());
    EXPECT_FALSE(db::tableExists(c(), name));
    pzlines::Drop(c());  // absent: nothing to do
}

TEST_F(PzLinesTableTest, SessionsKeepTheirOwnTables) {
    const QString mine = pzlines::Create(c());
    // strMakePzTable still holds the first name here, so Create must build a new one from 78.
    session().strSessionNo = QStringLiteral("78");
    const QString theirs = pzlines::Create(c());
    EXPECT_NE(mine, theirs);
    EXPECT_TRUE(db::tableExists(c(), mine));
    // The session is now 78, so this drops the second table.
    pzlines::Drop(c());
    EXPECT_TRUE(db::tableExists(c(), mine));
    EXPECT_FALSE(db::tableExists(c(), theirs));
}

} // namespace

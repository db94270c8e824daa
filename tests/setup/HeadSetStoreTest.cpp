/*
 * Checks how account settings are listed, saved and cleared for one year in a fresh database. The
 * tests put rows into the tables directly, call a HeadSetStore made for a connection and a year,
 * and read the tables back with plain SQL. Rows of another year or flag often stand beside them to
 * show that they stay untouched. Refusals come back as a ClassCheck value or false, while a
 * database error is thrown; either way the stored rows must remain and no transaction may stay
 * open.
 */
#include "TestDb.h"
#include "setup/HeadSetLayout.h"
#include "setup/HeadSetStore.h"

#include <gtest/gtest.h>

using namespace ledgerwick::headset;

namespace {

class HeadSetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        testdb::insert(c(), "InventoryClass", {{"cInvCCode", "01"}, {"cInvCName", "原材料"}});
        testdb::insert(c(), "Code", {{"iYear", 2024}, {"cCode", "1403"}, {"cCode_Name", "原材料"}, {"bEnd", 1}});
        testdb::insert(c(), "Code", {{"iYear", 2024}, {"cCode", "1404"}, {"cCode_Name", "材料成本差异"}, {"bEnd", 1}});
        // The same code as above with another name in 2023. A name lookup that ignored the year
        // could show this name or list a row twice.
        testdb::insert(c(), "Code", {{"iYear", 2023}, {"cCode", "1404"}, {"cCode_Name", "旧年科目"}, {"bEnd", 1}});
    }
    db::Connection &c() { return *d.conn; }
    // Writes a row past the store and its checks. Empty arguments become NULL, not empty text.
    void stored(const QString &cls, int year, const QString &inv = {}, const QString &dif = {}, const QString &wh = {}) {
        testdb::insert(c(), "Qv_HeadSet", {{"cInvCCode", cls.isEmpty() ? QVariant() : QVariant(cls)},
                                          {"cInvHead", inv.isEmpty() ? QVariant() : QVariant(inv)},
                                          {"cDifHead", dif.isEmpty() ? QVariant() : QVariant(dif)},
                                          {"cWhCode", wh.isEmpty() ? QVariant() : QVariant(wh)},
                                          {"iYear", year}});
    }
    // The account list must have one slot for each insert column, in the same order. Slot 0 is the
    // one read back as cInvHead; the rest stay empty.
    static InventoryRow row(const QString &cls, const QString &inv = {}, const QString &wh = {}) {
        InventoryRow r;
        r.classCode = cls;
        r.whCode = wh;
        r.accounts = QStringList(insertAccountColumns().size(), QString());
        r.accounts[0] = inv;
        return r;
    }
    int rowsOf(int year) { return testdb::count(c(), "Qv_HeadSet", "iYear = ?", {year}); }
    testdb::Database d;
};

TEST_F(HeadSetStoreTest, LayoutHasTheFieldsAndHiddenPairs) {
    // A field added to or taken out of the layout has to be matched in these counts.
    EXPECT_EQ(fieldKeys().size(), 115);
    EXPECT_EQ(insertAccountColumns().size(), 55);
    EXPECT_EQ(splitOnlyKeys().size(), 78);
    // the crossed name aliases stand beside their own codes
    const QStringList keys = fieldKeys();
    EXPECT_EQ(keys[keys.indexOf("cOmCostCode2") + 1], "iqtCode2Name");
    EXPECT_EQ(keys[keys.indexOf("cOiqtCode2") + 1], "OmCode2Name");
}

TEST_F(HeadSetStoreTest, ListShowsNamesOfTheYearAndKeepsRowsWithoutNames) {
    stored("01", 2024, "1403", "1404");
    stored("09", 2024, "9999");  // class and account unknown
    stored("01", 2023, "1403");
    HeadSetStore s(c(), 2024);
    auto rs = s.loadList("cInvCCode");
    // Of the three stored rows, the one of 2023 is left out, and class 09 stays although neither
    // its class nor its account has a name. The sort by cInvCCode puts 01 first, which the checks
    // below rely on.
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.text("cinvcname"), "原材料");
    EXPECT_EQ(rs.text("cMatilName"), "原材料");
    EXPECT_EQ(rs.text("difCodeName"), "材料成本差异");
    rs.MoveNext();
    EXPECT_EQ(rs.text("cInvCCode"), "09");
    EXPECT_EQ(rs.text("cinvcname"), "");
    EXPECT_EQ(rs.text("cMatilName"), "");
}

// The sort text goes into the statement, so it is accepted only as a list of known keys, each with
// an optional direction. The result is rebuilt from these parts: a typed desc comes out as DESC.
// Otherwise the query has no ORDER BY and the flag is set; an empty text gives no ORDER BY either
// but is no refusal.
TEST_F(HeadSetStoreTest, SortTextOnlyWithTheListsOwnKeys) {
    bool refused = false;
    EXPECT_FALSE(orderedListQuery("", &refused).contains("ORDER BY"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(orderedListQuery("cInvCCode desc, cInvHead", &refused).endsWith("ORDER BY cInvCCode DESC, cInvHead"));
    // The last entry starts with a known key and a valid direction; the extra word alone makes the
    // whole text refused.
    for (const char *bad : {"cInvCCode; DROP TABLE Code", "1=1", "nosuchkey", "cInvCCode DESC NULLS"}) {
        EXPECT_FALSE(orderedListQuery(bad, &refused).contains("ORDER BY")) << bad;
        EXPECT_TRUE(refused) << bad;
    }
}

TEST_F(HeadSetStoreTest, SaveReplacesTheYearInBatchesAndTrimsCodes) {
    stored("01", 2024, "1403");
    stored("01", 2023, "1403");
    QVector<InventoryRow> rows;
    // Gives the codes 10 to 34. All have two characters, so none is the beginning of another and
    // the class check passes.
    for (int i = 0; i < 25; ++i) rows << row(QString::asprintf("%02d", i + 10), i == 0 ? " 1403 " : "");
    rows << row("", "1404", "W1");  // keyed by warehouse: may have no class
    QList<int> progress;
    HeadSetStore s(c(), 2024);
    EXPECT_EQ(s.saveInventory(rows, [&](int done, int) { progress << done; }), ClassCheck::Passed);
    // Progress is reported after each batch of ten rows and once more for the rest: 25 class rows
    // and one warehouse row end at 26.
    EXPECT_EQ(progress, (QList<int>{10, 20, 26}));
    EXPECT_EQ(rowsOf(2024), 26);
    EXPECT_EQ(rowsOf(2023), 1);
    EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_HeadSet WHERE iYear = 2024 AND cInvCCode = '10'").toString(), "1403");
    // An account left empty in the row is stored as NULL.
    EXPECT_TRUE(c().scalar("SELECT cDifHead FROM Qv_HeadSet WHERE iYear = 2024 AND cInvCCode = '10'").isNull());
    EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_HeadSet WHERE iYear = 2024 AND cWhCode = 'W1'").toString(), "1404");
}

// Two equal codes count as repeated, and a code that begins another one as overlapping, whatever
// their order in the list. So 01 clashes with 010, while 010 and 011 may stand together. Letter
// case counts: A and a are different codes, and that list is refused because A begins Ab.
TEST_F(HeadSetStoreTest, RepeatedOrOverlappingClassesLeaveTheStoredRows) {
    struct Case {
        QStringList classes;
        ClassCheck expected;
    };
    const Case cases[] = {
        {{"01", "01"}, ClassCheck::Repeated},
        {{"01", "0101"}, ClassCheck::Overlapping},
        {{"0101", "01"}, ClassCheck::Overlapping},
        {{"01", "010"}, ClassCheck::Overlapping},
        {{"01", "02", "0201x"}, ClassCheck::Overlapping},
        {{"01", "02"}, ClassCheck::Passed},
        {{"010", "011"}, ClassCheck::Passed},
        {{"0101", "011", "01"}, ClassCheck::Overlapping},
        {{"Ab", "A", "a", "B"}, ClassCheck::Overlapping},
        {{"ab", "aC", "b"}, ClassCheck::Passed},
    };
    for (const auto &cs : cases) {
        // All cases share one database, so each starts with just the stored row of class 99. After
        // a refusal this row must still be there alone, which shows that the check comes before
        // anything is deleted for good.
        c().execute("DELETE FROM Qv_HeadSet");
        stored("99", 2024, "1403");
        QVector<InventoryRow> rows;
        for (const auto &cls : cs.classes) rows << row(cls);
        HeadSetStore s(c(), 2024);
        EXPECT_EQ(s.saveInventory(rows), cs.expected) << cs.classes.join(",").toStdString();
        if (cs.expected != ClassCheck::Passed) {
            EXPECT_EQ(rowsOf(2024), 1);
            EXPECT_EQ(testdb::count(c(), "Qv_HeadSet", "cInvCCode = '99'"), 1);
        }
    }
}

TEST_F(HeadSetStoreTest, ClassesOfWarehouseRowsAreNotComparedWithClassRows) {
    // Compared by class alone, these rows would be both repeated and overlapping. A row with a
    // warehouse is left out of that comparison, against the class row as well as against the other
    // warehouse row.
    QVector<InventoryRow> rows{row("01"), row("01", "1403", "W1"), row("0101", "", "W2")};
    HeadSetStore s(c(), 2024);
    EXPECT_EQ(s.saveInventory(rows), ClassCheck::Passed);
    EXPECT_EQ(rowsOf(2024), 3);
}

// A row the database refuses, on either engine.
void refuseClass(db::Connection &c, const QString &cls) {
    // PostgreSQL needs a separate function for a trigger, while SQLite takes the statements in the
    // trigger itself. Both make only the insert of the given class fail.
    if (testdb::onPostgres()) {
        c.execute(QStringLiteral("CREATE FUNCTION refuse_class() RETURNS trigger AS $$ BEGIN "
                                 "IF NEW.cInvCCode = '%1' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                 "LANGUAGE plpgsql").arg(cls));
        c.execute("CREATE TRIGGER refuse_class BEFORE INSERT ON Qv_HeadSet FOR EACH ROW EXECUTE FUNCTION refuse_class()");
    } else {
        c.execute(QStringLiteral("CREATE TRIGGER refuse_class BEFORE INSERT ON Qv_HeadSet WHEN NEW.cInvCCode = '%1' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(cls));
    }
}

TEST_F(HeadSetStoreTest, FailingStatementRollsBackTheDelete) {
    stored("01", 2024, "1403");
    refuseClass(c(), "boom");
    HeadSetStore s(c(), 2024);
    // Row 03 can be inserted and boom then fails, so the save breaks off in the middle. The old
    // row must come back, and the transaction must be closed although an exception leaves the
    // call.
    EXPECT_THROW(s.saveInventory({row("03"), row("boom")}), db::DbError);
    EXPECT_EQ(rowsOf(2024), 1);
    EXPECT_EQ(c().transactionDepth(), 0);
}

TEST_F(HeadSetStoreTest, DeleteAllTouchesOnlyTheYearAndTheKind) {
    stored("01", 2024, "1403");
    stored("01", 2023, "1403");
    // Freight and tax accounts share one table: cinpcode1 holds the freight account and cinpcode2
    // the tax account. Clearing one kind must therefore keep a row that still has the other.
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode1", "F1"}, {"cinpcode2", "T1"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", 2024}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "02"}, {"cinpcode1", "F2"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", 2024}});
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"ccode", "1002"}, {"cflag", "Jq"}, {"iyear", 2024}});
    // Differs from the row above only in cflag, so it must outlive the settlement delete.
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"ccode", "1002"}, {"cflag", "Ap"}, {"iyear", 2024}});
    HeadSetStore s(c(), 2024);
    s.deleteAllOfKind(Kind::Inventory);
    EXPECT_EQ(rowsOf(2024), 0);
    EXPECT_EQ(rowsOf(2023), 1);
    s.deleteAllOfKind(Kind::Freight);
    // the tax account of key 01 stays; the freight-only row goes
    EXPECT_EQ(testdb::count(c(), "Jq_InvCode"), 1);
    EXPECT_EQ(c().scalar("SELECT cinpcode2 FROM Jq_InvCode WHERE ckeycode = '01'").toString(), "T1");
    EXPECT_TRUE(c().scalar("SELECT cinpcode1 FROM Jq_InvCode WHERE ckeycode = '01'").isNull());
    s.deleteAllOfKind(Kind::Settlement);
    EXPECT_EQ(testdb::count(c(), "Jq_SStyleCode"), 1);
}

TEST_F(HeadSetStoreTest, PayablesSavesBindQuotesAndTagTheRows) {
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode2", "T1"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", 2024}});
    HeadSetStore s(c(), 2024);
    // Freight and tax take their tag from the last argument, payables from the second. For
    // payables a basis of 0 gives tag 2.
    const int tag = HeadSetStore::payablesTag(Kind::Freight, {}, "1");
    EXPECT_EQ(tag, 1);
    // Key 01 already has a tax account, so its row is updated and keeps T1. The key with the quote
    // is new and gets a row of its own, with no tax account.
    s.savePayables(Kind::Freight, {{"01", "F1", "", "ignored"}, {"0'2", "F2", "", ""}}, tag);
    EXPECT_EQ(c().scalar("SELECT cinpcode1 FROM Jq_InvCode WHERE ckeycode = '01'").toString(), "F1");
    EXPECT_EQ(c().scalar("SELECT cinpcode2 FROM Jq_InvCode WHERE ckeycode = '01'").toString(), "T1");
    EXPECT_EQ(c().scalar("SELECT itax FROM Jq_InvCode WHERE ckeycode = '0''2'").toInt(), -1);
    EXPECT_TRUE(c().scalar("SELECT cinpcode2 FROM Jq_InvCode WHERE ckeycode = '0''2'").isNull());
    // saving the tax kind again changes only the tax column
    s.savePayables(Kind::Tax, {{"0'2", "T2", "", ""}}, tag);
    // A save replaces its kind's column for the whole year: 01 is not in the new tax list, so it
    // loses T1 but keeps its freight account F1.
    EXPECT_TRUE(c().scalar("SELECT cinpcode2 FROM Jq_InvCode WHERE ckeycode = '01'").isNull());
    EXPECT_EQ(c().scalar("SELECT cinpcode1 FROM Jq_InvCode WHERE ckeycode = '01'").toString(), "F1");
    EXPECT_EQ(c().scalar("SELECT cinpcode2 FROM Jq_InvCode WHERE ckeycode = '0''2'").toString(), "T2");
    EXPECT_EQ(testdb::count(c(), "Jq_InvCode"), 2);

    EXPECT_EQ(HeadSetStore::payablesTag(Kind::Payable, "1", {}), 1);
    EXPECT_EQ(HeadSetStore::payablesTag(Kind::Payable, "0", {}), 2);
    EXPECT_EQ(HeadSetStore::payablesTag(Kind::Tax, {}, "2"), 2);
    s.savePayables(Kind::Payable, {{"V1", "人民币", "2202", ""}, {"V2", "", "", ""}}, 2);
    EXPECT_EQ(testdb::count(c(), "Jq_CtrlCode", "iTag = 2 AND cflag = 'Jq' AND iyear = 2024"), 2);
    EXPECT_EQ(c().scalar("SELECT cctrlcode FROM Jq_CtrlCode WHERE ckeycode = 'V2'").toString(), "");
}

TEST_F(HeadSetStoreTest, EveryWriterRefusesAYearClosedSinceTheEditsBegan) {
    stored("01", 2024, "1403");
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"ccode", "1002"}, {"cflag", "Jq"}, {"iyear", 2024}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode1", "F1"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", 2024}});
    // Period 12 with the flag set marks the year as closed.
    testdb::insert(c(), "Dz_mend", {{"iYear", 2024}, {"iPeriod", 12}, {"bFlag_Qv", 1}});
    HeadSetStore s(c(), 2024);
    // Every writer has to look at the closing itself and refuse before it changes a row. The rows
    // stored above are read back below to prove it.
    EXPECT_EQ(s.saveInventory({row("02", "1403")}), ClassCheck::YearClosed);
    EXPECT_FALSE(s.savePayables(Kind::Settlement, {{"2", "", "1001", ""}}, 0));
    EXPECT_FALSE(s.savePayables(Kind::Freight, {{"01", "F9", "", ""}}, 1));
    for (Kind k : {Kind::Inventory, Kind::Settlement, Kind::Freight}) EXPECT_FALSE(s.deleteAllOfKind(k));
    EXPECT_EQ(c().scalar("SELECT cInvCCode FROM Qv_HeadSet WHERE iYear = 2024").toString(), "01");
    EXPECT_EQ(c().scalar("SELECT ccode FROM Jq_SStyleCode WHERE iyear = 2024").toString(), "1002");
    EXPECT_EQ(c().scalar("SELECT cinpcode1 FROM Jq_InvCode WHERE iyear = 2024").toString(), "F1");
    EXPECT_EQ(rowsOf(2024), 1);
    EXPECT_EQ(c().transactionDepth(), 0);
    // another year is not held by it
    EXPECT_EQ(HeadSetStore(c(), 2025).saveInventory({row("02", "1403")}), ClassCheck::Passed);
}

// The same store object is asked before and after the period rows are added, so its answers must
// come from the table each time. Without any period row the year counts as open and firstOpenYear
// gives 0; afterwards 2024 is closed and 2025, with an open first period, is the answer.
TEST_F(HeadSetStoreTest, ClosedDecemberAndFirstOpenYear) {
    HeadSetStore s(c(), 2024);
    EXPECT_FALSE(s.isYearClosed());
    EXPECT_EQ(s.firstOpenYear(), 0);
    testdb::insert(c(), "Dz_mend", {{"iYear", 2024}, {"iPeriod", 12}, {"bFlag_Qv", 1}});
    testdb::insert(c(), "Dz_mend", {{"iYear", 2025}, {"iPeriod", 1}, {"bFlag_Qv", 0}});
    EXPECT_TRUE(s.isYearClosed());
    EXPECT_EQ(s.firstOpenYear(), 2025);
}

} // namespace

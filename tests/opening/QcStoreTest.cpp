/*
 * Checks the listing of opening stock rows against a small database: which rows are selected, how
 * their costs and planned money are worked out, and how cells and totals are formatted. The
 * fixture seeds classes, items and account names, and its helpers then add opening rows and the
 * split rows tied to them by id. A listing builds the statement for a year, fills in warehouse and
 * class prefix, and gathers the rows passed to a callback beside the returned totals. The last
 * test needs no database and covers finding a totals row that sorting has moved.
 */
#include "TestDb.h"
#include "opening/QcStore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2025;

class QcStoreTest : public ::testing::Test {
protected:
    // Gives each test its own data. Class 0101 lies under 01 so that a prefix can take in a
    // subtree, and 0_9 carries an underscore to show up wildcard matching. The items differ in
    // valuation method because planned money depends on it.
    void SetUp() override {
        d = testdb::fresh();
        for (auto [cls, name] : {std::pair{"01", "原材料"}, {"0101", "主料"}, {"0_9", "下划线类"}, {"02", "商品"}})
            testdb::insert(c(), "InventoryClass", {{"cInvCCode", cls}, {"cInvCName", name}});
        inventory("A01", "0101", "全月平均法");
        inventory("A02", "01", "先进先出法");
        inventory("U01", "0_9", "移动平均法");
        inventory("P01", "02", "计划价法");
        inventory("R01", "02", "售价法");
        // The same account code exists in two years under different names, so a lookup that
        // ignored the year could return the wrong one.
        testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", "1403"}, {"cCode_Name", "原材料"}, {"bEnd", 1}});
        testdb::insert(c(), "Code", {{"iYear", kYear - 1}, {"cCode", "1403"}, {"cCode_Name", "旧年名"}, {"bEnd", 1}});
    }
    // Dereferences the connection, so it may be used only after SetUp has filled d.
    db::Connection &c() { return *d.conn; }
    void inventory(const char *code, const char *cls, const char *method) {
        // Only A01 gets bFree2 = 1; the freeUsed checks rely on that.
        testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", QString("存货") + code}, {"cInvCCode", cls},
                                          {"cValueType", method}, {"bFree2", QString(code) == "A01" ? 1 : 0}});
    }
    // One opening row; returns its AutoID.
    qint64 opening(const char *inv, QVariant qty, QVariant price, const QString &wh = "01", int year = kYear,
                   testdb::Row more = {}) {
        // Month 0 with voucher type 34 makes the default row count as an opening row; a test
        // passes another type to get one that must be left out.
        testdb::Row r{{"bRdFlag", 1}, {"iYear", year}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", wh},
                      {"cInvCode", inv}, {"iAInQuantity", qty}, {"iAInPrice", price}};
        // Merged before the insert, so that more can replace a default such as cVouType as well as
        // add columns.
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        // The highest AutoID is the new row's as long as ids ascend; split needs it to attach cost
        // rows.
        return c().scalar("SELECT max(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    // May be called repeatedly for one id, which gives that opening row several splits. Without
    // labor a null QVariant is passed.
    void split(qint64 id, double invCost, QVariant labor = {}) {
        testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", id}, {"fInvStdCost", invCost}, {"fLaborStdCost", labor}});
    }
    struct Listed {
        QVector<qc::Row> rows;
        qc::Totals totals;
        QStringList codes() const {
            QStringList s;
            for (const auto &r : rows) s << r.cells[qc::ColInvCode];
            return s;
        }
    };
    Listed list(const QString &wh = "01", const QString &prefix = {}, int year = kYear) {
        Listed l;
        // Rows arrive one at a time through the callback and are moved into l.rows, while the
        // totals come back as the return value.
        l.totals = qc::listRows(c(), qc::FillQuery(qc::BuildQcSql(year), wh, prefix), dec,
                                [&](qc::Row &&r) { l.rows << std::move(r); });
        return l;
    }
    // Three places for quantities and four for planned unit cost, hence "40.000" and "12.5000"
    // below; money and actual unit cost show two.
    qc::Decimals dec{3, 4};
    testdb::Database d;
};

TEST_F(QcStoreTest, SelectsTheYearsOpeningRowsOfTheWarehouseWithFiguresWhetherSplitOrNot) {
    const qint64 split1 = opening("A01", 10, 100);
    opening("A02", 5, 40);                                      // no split row: still listed
    opening("A01", 0, 0);                                       // nothing to show
    // Quantity and price are null here, so the row is kept for its difference of 3 alone, unlike
    // the all-zero row above.
    opening("A01", QVariant(), QVariant(), "01", kYear, {{"iDebitDifCost", 3}});  // a difference alone counts
    opening("A01", 1, 1, "02");                                 // other warehouse
    opening("A01", 1, 1, "01", kYear - 1);                      // other year
    opening("A01", 1, 1, "01", kYear, {{"cVouType", "01"}});    // not an opening row
    split(split1, 9.5);
    const Listed l = list();
    EXPECT_EQ(l.codes(), (QStringList{"A01", "A02", "A01"}));
    EXPECT_EQ(l.totals.rows, 3);
    EXPECT_EQ(list("09").rows.size(), 0);
}

TEST_F(QcStoreTest, ClassPrefixIsMatchedLiterallyAndBound) {
    opening("A01", 1, 1);  // class 0101
    opening("A02", 1, 1);  // class 01
    opening("U01", 1, 1);  // class 0_9
    // An empty prefix sets no limit, and 01 also takes in 0101. Were the underscore in 0_ a
    // wildcard, A01 and A02 would be listed too.
    const struct {
        const char *prefix;
        QStringList codes;
    } cases[] = {{"", {"A01", "A02", "U01"}}, {"01", {"A01", "A02"}}, {"0101", {"A01"}},
                 {"0_", {"U01"}},  // '_' is no wildcard
                 {"%", {}}, {"0'1", {}}, {"x' OR '1'='1", {}}};
    for (const auto &k : cases) EXPECT_EQ(list("01", k.prefix).codes(), k.codes) << k.prefix;
    // a warehouse code with a quote is a value, not text of the statement
    EXPECT_EQ(list("01' OR '1'='1").rows.size(), 0);
}

TEST_F(QcStoreTest, PlannedPriceRowsShowActualCostAndPlannedMoney) {
    // planned money 500 with a debit difference of 20: actual 520 for 40 units
    const qint64 p = opening("P01", 40, 500, "01", kYear, {{"iDebitDifCost", 20}, {"iInCost", 12.5}});
    split(p, 12.5);
    // A credit difference is subtracted: 0 - 30 gives -30.00. With quantity 0 there is nothing to
    // divide by, so the unit cost stays empty while planned money still shows 0.00.
    const qint64 r = opening("R01", 0, 0, "01", kYear, {{"iCreditDifCost", 30}});  // quantity 0
    split(r, 88);
    const qint64 a = opening("A01", 3, 31, "01", kYear, {{"iInCost", 10.33333}});
    split(a, 10);  // a split on an average-priced row is not planned money
    const Listed l = list();
    ASSERT_EQ(l.rows.size(), 3);
    const QStringList &pc = l.rows[0].cells;
    EXPECT_EQ(pc[qc::ColQuantity], "40.000");
    // 520 / 40 = 13.00, the actual cost, which differs from the planned 12.5.
    EXPECT_EQ(pc[qc::ColUnitCost], "13.00");
    EXPECT_EQ(pc[qc::ColAmount], "520.00");
    EXPECT_EQ(pc[qc::ColPlanCost], "12.5000");
    EXPECT_EQ(pc[qc::ColPlanMoney], "500.00");
    const QStringList &rc = l.rows[1].cells;
    EXPECT_EQ(rc[qc::ColUnitCost], "");
    EXPECT_EQ(rc[qc::ColAmount], "-30.00");
    EXPECT_EQ(rc[qc::ColPlanMoney], "0.00");
    const QStringList &ac = l.rows[2].cells;
    EXPECT_EQ(ac[qc::ColUnitCost], "10.33");
    EXPECT_EQ(ac[qc::ColPlanCost], "");
    EXPECT_EQ(ac[qc::ColPlanMoney], "");
    EXPECT_DOUBLE_EQ(l.totals.planMoney, 500);
    // Amounts add up to 521 over the three rows; planned money stays at 500 because the
    // average-priced row contributes none.
    EXPECT_DOUBLE_EQ(l.totals.amount, 520 - 30 + 31);
    EXPECT_DOUBLE_EQ(l.totals.quantity, 43);
}

// Labor is (1.25 + 0.5) * 4 = 7.00: the splits of a row are added first, then multiplied by its
// quantity.
TEST_F(QcStoreTest, SplitRowsAreSummedAndTimesTheQuantity) {
    const qint64 id = opening("A01", 4, 80);
    split(id, 10, 1.25);
    split(id, 5, 0.5);
    opening("A02", -2, -20);  // negative figures lower the totals
    const Listed l = list();
    ASSERT_EQ(l.rows.size(), 2);
    EXPECT_EQ(l.rows[0].cells[qc::ColLaborE], "7.00");
    EXPECT_EQ(l.rows[0].cells[qc::ColManuFixE], "");  // no cost: empty, adds nothing
    EXPECT_EQ(l.rows[1].cells[qc::ColLaborE], "");
    EXPECT_EQ(l.rows[1].cells[qc::ColQuantity], "-2.000");
    // Totals are 4 - 2 = 2 for quantity and 80 - 20 = 60 for amount. A cost that no row has is
    // empty in the rows but 0.00 here.
    const QStringList t = qc::totalsCells(l.totals, "合计", dec);
    EXPECT_EQ(t[qc::ColInvCode], "合计");
    EXPECT_EQ(t[qc::ColQuantity], "2.000");
    EXPECT_EQ(t[qc::ColAmount], "60.00");
    EXPECT_EQ(t[qc::ColLaborE], "7.00");
    EXPECT_EQ(t[qc::ColManuFixE], "0.00");
    EXPECT_EQ(t.size(), qc::kColumnCount);
}

TEST_F(QcStoreTest, CellsTakeTheGridsForms) {
    testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVenName", "供应商一"}, {"cVenAbbName", "供一"}});
    opening("A01", 1, 1, "01", kYear,
            {{"dVouDate", "2024-12-31"}, {"cMassUnit", "2"}, {"cVenCode", "V1"}, {"cInvHead", "1403"},
             {"cDefine5", 7}, {"cDefine7", 2.5}, {"cDefine4", "2025-01-02"}, {"cFree2", "红"}});
    const Listed l = list();
    ASSERT_EQ(l.rows.size(), 1);
    // This local c hides the fixture's c() for the rest of the test.
    const QStringList &c = l.rows[0].cells;
    EXPECT_EQ(c.size(), qc::kColumnCount);
    // The voucher date is shown with slashes, whereas the date in cDefine4 keeps its hyphens in
    // cell 59.
    EXPECT_EQ(c[38], "2024/12/31");
    EXPECT_EQ(c[42], "月");
    // The vendor's abbreviation is shown, not its full name.
    EXPECT_EQ(c[45], "供一");
    EXPECT_EQ(c[51], "原材料");  // the account name of the window's year
    EXPECT_EQ(c[59], "2025-01-02");
    EXPECT_EQ(c[60], "7");
    EXPECT_EQ(c[62], "2.500000");
    EXPECT_EQ(c[7], "红");
    EXPECT_FALSE(c[qc::ColAutoId].isEmpty());
    // freeUsed counts from 0, so index 1 answers to bFree2. It follows the item's flag.
    EXPECT_TRUE(l.rows[0].freeUsed[1]);
    EXPECT_FALSE(l.rows[0].freeUsed[0]);
    EXPECT_EQ(l.rows[0].valueType, "全月平均法");
}

// The result is the index of the first row containing the term, or -1 when there is none or it is
// already last. Row 0 is the header, so in the fourth case the caption directly below it gives 1.
TEST(QcTotalsRow, RowToMoveAfterASort) {
    const struct {
        QStringList col1;
        int expected;
    } cases[] = {
        {{"存货编码"}, -1},                                // header only
        {{"存货编码", "A"}, -1},                           // no totals row
        {{"存货编码", "A", "合计"}, -1},                   // already last
        {{"存货编码", "合计", "A", "B"}, 1},               // sorted to the top
        {{"存货编码", "A", "合计X", "B"}, 2},              // the caption contains the term
        {{"存货编码", "合计品", "B", "合计"}, 1},          // first match wins, as the original did
    };
    // The cell text is supplied by a callback, so plain string lists can stand in for a grid.
    for (const auto &k : cases)
        EXPECT_EQ(qc::totalsRowToMove(int(k.col1.size()), [&](int r) { return k.col1[r]; }, "合计"), k.expected)
            << k.col1.join('|').toStdString();
}

} // namespace

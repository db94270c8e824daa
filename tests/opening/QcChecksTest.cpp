/*
 * Exercises the checks, the repricing and the standard-cost rebuild that run over opening rows of
 * Qv_Subsidiary, which are the rows of month 0 and voucher type 34. The fixture lays down two
 * warehouses and an inventory for each valuation method it needs. A test writes ledger rows with
 * row(), calls the function under test with a year rather than an id, and reads single rows back
 * through cols() by the id row() returned. Planned costs live in InvCheckFreeQv870, so they have
 * to be inserted before the call that looks them up.
 */
#include "PostingFixture.h"
#include "TestSession.h"
#include "opening/QcChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ledgerwick;

namespace {

using posting::kYear;

// Warehouse 01 values at planned price and holds rows by default, so an average-priced inventory
// in it gets a different verdict depending on whether the method is taken from the warehouse or
// from the inventory.
class QcChecksTest : public posting::PostingFixture {
protected:
    void SetUp() override {
        PostingFixture::SetUp();
        warehouse("01", "计划库", {{"cWhValueStyle", "计划价法"}});
        warehouse("02", "平均库", {{"cWhValueStyle", "全月平均法"}});
        for (const auto &[code, method] : QList<QPair<const char *, const char *>>{
                 {"S01", "个别计价法"}, {"P01", "计划价法"}, {"R01", "售价法"}, {"M01", "移动平均法"}})
            inventory(code, method);
    }
    // Without extra columns this is an unposted opening row that gives no quantity, cost or
    // amount. Entries in more take the place of defaults with the same name, which is how the
    // repricing test moves rows to another month or voucher type. The id is read as the highest
    // AutoID, so nothing may insert between the two statements.
    int row(const char *inv, testdb::Row more = {}, int year = kYear, const char *wh = "01") {
        testdb::Row r{{"iYear", year}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", wh}, {"cInvCode", inv}};
        testdb::insert(c(), "Qv_Subsidiary", with(r, more));
        return c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary").toInt();
    }
    QString cols(int id, const char *list) {
        const db::Recordset rs = c().query(QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE AutoID = ?").arg(list), {id});
        QStringList out;
        // NULL prints as a dash and so stays apart from a stored 0. QString::number keeps six
        // significant digits by default: 12.345600001 reads as 12.3456, while 202500 still prints
        // in full.
        for (int i = 0; i < rs.fieldCount(); ++i) out << (rs.value(i).isNull() ? QStringLiteral("-") : QString::number(rs.value(i).toDouble()));
        return out.join(' ');
    }
};

} // namespace

// Each case arranges a situation that trips at most one of the three checks, and all three run
// every time, so a check that reacts to another one's condition shows up too.
TEST_F(QcChecksTest, ChecksRefuseOnlyTheYearsBadOpenings) {
    const QString byInv = QStringLiteral("按存货核算"), byWh = QStringLiteral("按仓库核算");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        // Expected verdicts of CheckSpecNoAmount, CheckPlanNoCost and CheckSpecNegative, in that
        // order.
        bool amountOk, planOk, negativeOk;
        // Passed to CheckPlanNoCost alone: whether the valuation method comes from the inventory
        // or from the warehouse.
        QString basis;
    };
    const QList<Case> cases = {
        {"clean", [&] { row("S01", {{"iAInPrice", 5}, {"iAInQuantity", 1}}); }, true, true, true, byInv},
        {"specific row without amount", [&] { row("S01"); }, false, true, true, byInv},
        {"earlier year without amount does not count", [&] { row("S01", {}, kYear - 1); }, true, true, true, byInv},
        {"negative unposted", [&] { row("S01", {{"iAInPrice", 5}, {"iAInQuantity", -1}}); }, true, true, false, byInv},
        {"negative posted", [&] { row("S01", {{"iAInPrice", 5}, {"iAInQuantity", -1}, {"cAccounter", "x"}}); }, true, true, true, byInv},
        {"negative of another year", [&] { row("S01", {{"iAInPrice", 5}, {"iAInQuantity", -1}}, kYear + 1); }, true, true, true, byInv},
        {"planned without cost", [&] { row("P01"); }, true, false, true, byInv},
        {"retail with cost 0", [&] {
             row("R01");
             // A planned cost of 0 is still a cost; what the check refuses is a missing or a
             // negative one.
             testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "R01"}, {"fInvRCost", 0}});
         }, true, true, true, byInv},
        {"planned with a negative matching cost", [&] {
             row("P01", {{"cFree1", "红"}});
             testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 3}});
             // Both costs fit the row. The general 3 would pass by itself, but the -1 given for
             // exactly this free item makes the check refuse.
             testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", -1}});
         }, true, false, true, byInv},
        {"empty free items serve every combination", [&] {
             row("P01", {{"cFree1", "红"}, {"cFree2", "大"}});
             // cFree1 is empty text and cFree2 is not given at all; both mean "not specified", so
             // this cost covers the row's combination.
             testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", ""}, {"fInvRCost", 3}});
         }, true, true, true, byInv},
        {"other free item has no cost", [&] {
             row("P01", {{"cFree1", "蓝"}});
             // The only cost belongs to another value of free item 1, so it must not be borrowed
             // for this row.
             testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 3}});
         }, true, false, true, byInv},
        {"by warehouse: planned warehouse, average inventory", [&] { row("M01"); }, true, false, true, byWh},
        {"by inventory: the warehouse's method plays no part", [&] { row("M01"); }, true, true, true, byInv},
        {"planned row of another year", [&] { row("P01", {}, kYear - 1); }, true, true, true, byInv},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The rollback at the end of the loop body takes the case's rows and costs away again;
        // without it a bad row would go on failing the cases after it.
        db::Transaction tx(c());
        k.arrange();
        EXPECT_EQ(qc::CheckSpecNoAmount(c(), kYear).pass, k.amountOk);
        // M01 in warehouse 01 shows the effect of the basis: by warehouse it counts as planned and
        // lacks a cost, by inventory it is an average item and passes.
        EXPECT_EQ(qc::CheckPlanNoCost(c(), kYear, k.basis).pass, k.planOk);
        // A filled cAccounter marks a row as posted. Quantity -1 is refused without it and passes
        // with it.
        EXPECT_EQ(qc::CheckSpecNegative(c(), kYear).pass, k.negativeOk);
        tx.rollback();
    }
}

TEST_F(QcChecksTest, ACheckWhoseQueryFailsRefusesWithTheReason) {
    // Takes away what the planned-cost check reads, so that its query fails. A failed query must
    // not look like an empty result, since finding no bad rows would mean a pass.
    c().execute("DROP VIEW InvCheckFreeQv870");
    const qc::CheckResult plan = qc::CheckPlanNoCost(c(), kYear, QStringLiteral("按存货核算"));
    EXPECT_FALSE(plan.pass);
    EXPECT_FALSE(plan.error.isEmpty());
    // The remaining two checks do not depend on the view, so the ledger table itself has to go
    // before they can fail.
    c().execute("ALTER TABLE Qv_Subsidiary RENAME TO Qv_Subsidiary_x");
    for (const qc::CheckResult &r : {qc::CheckSpecNoAmount(c(), kYear), qc::CheckSpecNegative(c(), kYear)}) {
        EXPECT_FALSE(r.pass);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// Every row is written first and repriced in a single run, so each expectation also shows that
// neighbouring rows did not influence it.
TEST_F(QcChecksTest, RepricingBringsPlannedRowsToTheirCostAndFoldsOtherDifferences) {
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 12.3456}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 20}});
    const int changed = row("P01", {{"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}, {"iDebitDifCost", 4}, {"iCreditDifCost", 1}});
    const int free = row("P01", {{"cFree1", "红"}, {"iAInQuantity", 1}, {"iInCost", 10}, {"iAInPrice", 10}});
    // Differs from the planned cost only in the ninth decimal, which counts as equal: amount 9 and
    // difference 2 stay, although 1 at 12.35 would give another amount.
    const int same = row("P01", {{"iAInQuantity", 1}, {"iInCost", 12.345600001}, {"iAInPrice", 9}, {"iDebitDifCost", 2}});
    const int zeroQty = row("P01", {{"iAInQuantity", 0}, {"iInCost", 5}, {"iAInPrice", 7}, {"iDebitDifCost", 2}});
    // Neither quantity nor unit cost: the amount of 8 is kept and also appears as the debit
    // difference. The next row has quantity 2 and keeps its own difference of 1.
    const int noCost = row("P01", {{"iAInQuantity", 0}, {"iAInPrice", 8}});
    const int noCostQty = row("P01", {{"iAInQuantity", 2}, {"iAInPrice", 8}, {"iDebitDifCost", 1}});
    const int average = row("M01", {{"iAInQuantity", 4}, {"iInCost", 25}, {"iAInPrice", 100}, {"iDebitDifCost", 10}, {"iCreditDifCost", 3}});
    const int cancels = row("M01", {{"iAInQuantity", 1}, {"iInCost", 5}, {"iAInPrice", 5}, {"iDebitDifCost", 0.004}});
    // Type 61 in month 1 is repriced along with the openings, but through its outgoing columns.
    const int reversal = row("P01", {{"iMonth", 1}, {"cVouType", "61"}, {"iAOutQuantity", 2}, {"iOutCost", 10}, {"iAOutPrice", 20}});
    const int avgReversal = row("M01", {{"iMonth", 1}, {"cVouType", "61"}, {"iAOutQuantity", 2}, {"iOutCost", 10}, {"iAOutPrice", 20},
                                        {"iDebitDifCost", 4}});
    // These last three each miss one condition (month, voucher type, year) and must come back
    // unchanged.
    const int otherMonth = row("P01", {{"iMonth", 2}, {"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}});
    const int estimate = row("P01", {{"cVouType", "33"}, {"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}});
    const int otherYear = row("P01", {{"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}}, kYear - 1);

    qc::RepriceRows(c(), kYear, 2, 2);
    const char *in = "iInCost, iAInPrice, iDebitDifCost, iCreditDifCost";
    EXPECT_EQ(cols(changed, in), "12.3456 37.05 - 1");  // 12.35 x 3
    EXPECT_EQ(cols(free, in), "20 20 - -");             // the more specific planned cost
    EXPECT_EQ(cols(same, in), "12.3456 9 2 -");
    EXPECT_EQ(cols(zeroQty, in), "12.3456 0 - -");
    EXPECT_EQ(cols(noCost, in), "12.3456 8 8 -");
    EXPECT_EQ(cols(noCostQty, in), "12.3456 8 1 -");
    // The net difference goes into the amount, 100 + 10 - 3 = 107, and the unit cost follows as
    // 107 / 4 = 26.75. Both difference columns end up NULL.
    EXPECT_EQ(cols(average, in), "26.75 107 - -");
    EXPECT_EQ(cols(cancels, "iInCost, iAInPrice"), "5 5");  // 0.004 is no difference at two places
    // 2 at 12.35 makes 24.7; the change from the old amount, 20 - 24.7, is kept as a credit
    // difference of -4.7.
    EXPECT_EQ(cols(reversal, "iOutCost, iAOutPrice, iDebitDifCost, iCreditDifCost"), "12.3456 24.7 - -4.7");
    // On the outgoing side a debit difference lowers the amount: 20 - 4 = 16, and 16 / 2 = 8.
    EXPECT_EQ(cols(avgReversal, "iOutCost, iAOutPrice, iDebitDifCost, iCreditDifCost"), "8 16 - -");
    for (int id : {otherMonth, estimate, otherYear}) EXPECT_EQ(cols(id, in), "10 30 - -");

    // a second run finds nothing more to do
    const QString after = cols(changed, in) + cols(average, in) + cols(reversal, "iOutCost, iAOutPrice, iCreditDifCost");
    qc::RepriceRows(c(), kYear, 2, 2);
    EXPECT_EQ(cols(changed, in) + cols(average, in) + cols(reversal, "iOutCost, iAOutPrice, iCreditDifCost"), after);
}

// RepriceQcRows has two guards, the login year and the posted flag. The last call, with both
// satisfied, gives 3 x 12 = 36 and so proves that the earlier calls were held back by the guards
// and not by the data.
TEST_F(QcChecksTest, RepricingLeavesAPostedOrOtherYearAlone) {
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 12}});
    const int id = row("P01", {{"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}}, kYear - 1);
    qc::RepriceQcRows(c(), kYear - 1);  // not the login year
    EXPECT_EQ(cols(id, "iInCost, iAInPrice"), "10 30");
    const int mine = row("P01", {{"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}});
    session().blnQcPosted = true;
    qc::RepriceQcRows(c(), kYear);
    EXPECT_EQ(cols(mine, "iInCost, iAInPrice"), "10 30");
    session().blnQcPosted = false;
    qc::RepriceQcRows(c(), kYear);
    EXPECT_EQ(cols(mine, "iInCost, iAInPrice"), "12 36");
}

TEST_F(QcChecksTest, StandardCostSplitOfTheOpeningRows) {
    c().execute("UPDATE Inventory SET bConfigFree1 = 1, bCheckFree1 = 1 WHERE cInvCode = 'M01'");
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V1"}, {"DefaultVer", 1}});
    // A second default version: joined carelessly, it would give an opening row two splits.
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V2"}, {"DefaultVer", 1}});
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V0"}, {"DefaultVer", 0}});
    testdb::insert(c(), "bas_part", {{"InvCode", "M01"}, {"Free1", "红"}, {"Free2", ""}, {"Free3", ""}, {"Free4", ""}, {"Free5", ""},
                                     {"Free6", ""}, {"Free7", ""}, {"Free8", ""}, {"Free9", ""}, {"Free10", ""}});
    const int part = c().scalar("SELECT MAX(PartId) FROM bas_part").toInt();
    // All versions carry the same costs, so the expected amounts do not depend on which default
    // version is used.
    for (const char *v : {"V1", "V2", "V0"})
        testdb::insert(c(), "bw_CO_InvStdPrice", {{"iPartId", part}, {"CoVersion", v}, {"fInvStdCost", 7}, {"fLaborStdCost", 2.5},
                                                  {"fManuFixCost", 1}, {"fOmCost", 0.333}});
    const int red = row("M01", {{"cFree1", "红"}, {"iAInQuantity", 4}});
    // No part exists for this free item. The stale 9 must become 0 instead of surviving the
    // rebuild.
    const int blue = row("M01", {{"cFree1", "蓝"}, {"iAInQuantity", 4}, {"fLaborStdCostE", 9}});
    // Not an opening row, so neither its amounts nor its iymonth may be touched.
    const int later = row("M01", {{"cFree1", "红"}, {"iAInQuantity", 4}, {"iMonth", 3}, {"cVouType", "01"}, {"iymonth", 1}});
    // A leftover split with a wrong cost, which the rebuild has to replace rather than add to.
    // Running twice checks the same for its own output.
    testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", red}, {"fInvStdCost", 1}});

    for (int run = 0; run < 2; ++run) qc::RebuildQcStdSub(c(), kYear);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub", "iQvSubID = ?", {red}), 1);
    const db::Recordset s = c().query("SELECT fLaborStdCost, fLaborStdPrice, fOmPrice, fInvStdPrice, dCreateDate FROM Qv_Subsidiary_STSub");
    EXPECT_DOUBLE_EQ(s.value("fLaborStdCost").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(s.value("fLaborStdPrice").toDouble(), 10);
    // 4 x 0.333 = 1.332, stored rounded to two places.
    EXPECT_DOUBLE_EQ(s.value("fOmPrice").toDouble(), 1.33);
    EXPECT_DOUBLE_EQ(s.value("fInvStdPrice").toDouble(), 28);
    EXPECT_TRUE(s.text("dCreateDate").startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
    // iymonth is year x 100 + month, so month 0 of 2025 gives 202500. The variable overhead has no
    // standard cost and comes out as 0, not NULL.
    EXPECT_EQ(cols(red, "fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, iymonth"), "10 4 0 202500");
    EXPECT_EQ(cols(blue, "fLaborStdCostE, fManuFixStdCostE, fOmCostE"), "0 0 0");
    EXPECT_EQ(cols(later, "fLaborStdCostE, iymonth"), "- 1");
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub", "iQvSubID IN (?, ?)", {blue, later}), 0);
}

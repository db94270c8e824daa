/*
 * Exercises the transfer of stock vouchers into the opening rows of the costing ledger. Tests
 * write vouchers into the RdRecord tables, set the two start dates with starts() and call
 * FetchFromStock, which picks its path from those dates: copy the stock openings, compute a
 * balance from the movements, or do nothing. The dates therefore have to be set before the fetch.
 * A fetch also replaces the year's unposted openings of the warehouse, fills in accounts and
 * rebuilds standard-cost splits, so the tests check those effects in Qv_Subsidiary and
 * Qv_Subsidiary_STSub, along with the state left after a failure.
 */
#include "Failpoint.h"
#include "PostingFixture.h"
#include "TestSession.h"
#include "opening/QcFetch.h"
#include "opening/QcRowStore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ledgerwick;

namespace {

using posting::kYear;

// Warehouse 01 with stock opening vouchers, receipts and issues; costing and stock start dates
// chosen per test.
class QcFetchTest : public posting::PostingFixture {
protected:
    void SetUp() override {
        PostingFixture::SetUp();
        periods(kYear);
        // Equal start months make copying the default path; tests that need another path call
        // starts() again.
        starts("2025-03-01", "2025-03-01");
        rawMaterials();
        warehouse("09", "代管库", {{"bProxyWh", 1}});
        // The class code 0101 lies under 01, so account rules written for either class can match
        // this item.
        inventory("A01", "全月平均法", {{"cInvName", "A"}, {"cInvCCode", "0101"}});
        inventory("P01", "计划价法", {{"cInvName", "P"}, {"cInvCCode", "02"}, {"bCheckFree1", 1}});
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 2.5}});
        // Asks for a second free item that no voucher here carries. An amount based on 99 would
        // mean that a cost more specific than the row had been matched.
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"cFree2", "大"}, {"fInvRCost", 99}});
    }
    // The first date is the start of costing, the second the start of stock keeping.
    void starts(const char *qv, const char *wj) {
        testsession::setOption(c(), "Qv", "dQvStartDate", qv);
        testsession::setOption(c(), "Wj", "dWjStartDate", wj);
    }
    // Links a voucher's header to its line and also forms its code, V1, V2 and so on. Expectations
    // name these codes and ids, so the order of voucher() calls within a test matters.
    int nextId = 1;
    // One voucher of one line; returns nothing, ids run on.
    void voucher(const char *nn, const char *date, const char *inv, double qty, const QVariant &unitCost, const QVariant &amount,
                 testdb::Row head = {}, testdb::Row line = {}, const char *wh = "01") {
        // The voucher type selects the pair of tables: type 34 goes to RdRecord34 and RdRecords34.
        const QString h = QStringLiteral("RdRecord%1").arg(nn), l = QStringLiteral("RdRecords%1").arg(nn);
        // bRdFlag is 1 for receipts and issues alike unless head overrides it, so the minus sign
        // that the compute path gives issues cannot come from this flag.
        testdb::Row r{{"ID", nextId}, {"cVouchType", nn}, {"cCode", QStringLiteral("V%1").arg(nextId)}, {"dDate", date}, {"cWhCode", wh},
                      {"cMaker", "clerk"}, {"bRdFlag", 1}};
        testdb::insert(c(), h, with(r, head));
        testdb::Row x{{"ID", nextId}, {"cInvCode", inv}, {"iQuantity", qty}, {"iUnitCost", unitCost}, {"iPrice", amount}};
        testdb::insert(c(), l, with(x, line));
        ++nextId;
    }
    // Returns cells as stored text, with a dash for NULL. An empty string would show as nothing,
    // so a dash proves that the value really is NULL.
    QString rows(const QString &sql) {
        QStringList out;
        for (const auto &row : c().query(sql).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            out << cells.join(' ');
        }
        return out.join(" | ");
    }
    // Same layout as rows(), but each value goes through double, so 16 and 16.00 compare equal.
    // Text columns need rows() instead.
    QString nums(const QString &sql, const db::Params &p = {}) {
        QStringList out;
        for (const auto &row : c().query(sql, p).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
            out << cells.join(' ');
        }
        return out.join(" | ");
    }
};

} // namespace

TEST_F(QcFetchTest, PeriodsChooseThePath) {
    // Arguments are the costing month and the stock month as yyyymm. Equal months copy, a later
    // costing start computes, an earlier one fetches nothing, and 0 stands for a date that is not
    // set.
    EXPECT_EQ(qc::FetchPathOf(202103, 202103), qc::FetchPath::Copy);
    EXPECT_EQ(qc::FetchPathOf(202104, 202103), qc::FetchPath::Compute);
    EXPECT_EQ(qc::FetchPathOf(202102, 202103), qc::FetchPath::CostingEarlier);
    EXPECT_EQ(qc::FetchPathOf(0, 202103), qc::FetchPath::NoStart);
    EXPECT_EQ(qc::CurrentFetchPath(), qc::FetchPath::Copy);
    starts("2025-04-01", "2025-03-01");
    EXPECT_EQ(qc::CurrentFetchPath(), qc::FetchPath::Compute);
    starts("2025-02-01", "2025-03-01");
    EXPECT_EQ(qc::CurrentFetchPath(), qc::FetchPath::CostingEarlier);
    // The costing date is still set here; one missing date is enough for NoStart.
    testsession::setOption(c(), "Wj", "dWjStartDate", "");
    EXPECT_EQ(qc::CurrentFetchPath(), qc::FetchPath::NoStart);
}

TEST_F(QcFetchTest, CopyPathTakesEveryStockOpeningLineWithAccountsAndReplacesOnlyTheYearsUnpostedRows) {
    // Dated in the previous year, without a unit cost and with costing switched off, yet it is
    // copied: this path takes the opening lines regardless. The missing cost arrives as 0 and the
    // empty free item as NULL.
    voucher("34", "2024-12-31", "A01", 3, QVariant(), 30, {{"cMemo", "旧"}}, {{"cFree1", ""}, {"bCosting", 0}});
    voucher("34", "2025-01-05", "A01", 2, 4, 8);
    // The voucher's own cost of 1 gives way to the planned cost: 4 x 2.5 = 10.
    voucher("34", "2025-01-05", "P01", 4, 1, 4, {}, {{"cFree1", "红"}});
    voucher("34", "2025-01-05", "P01", 1, 1, 1, {}, {{"cFree1", "蓝"}});  // no planned cost: left out
    voucher("34", "2025-01-05", "A01", 7, 1, 7, {}, {}, "09");            // proxy warehouse
    // Reaches A01 through the prefix of its class 0101. P01 is in class 02 and gets its account
    // from the inventory rule below, which has no difference account.
    testdb::insert(c(), "Qv_HeadSet", {{"iYear", kYear}, {"cInvCCode", "01"}, {"cInvHead", "1403"}, {"cDifHead", "1404"}});
    testdb::insert(c(), "Qv_HeadSet", {{"iYear", kYear}, {"cInvCode", "P01"}, {"cInvHead", "1401"}});
    // unposted rows of the year go with their split rows; posted and other years' rows stay
    const auto opening = [&](int year, const QVariant &accounter) {
        // Quantity 100 occurs in no voucher, so it marks the rows that were there before the
        // fetch.
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", year}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvCode", "A01"},
                                              {"cAccounter", accounter}, {"iAInQuantity", 100}});
        return c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary").toInt();
    };
    const int old = opening(kYear, QVariant());
    opening(kYear, "x");
    opening(kYear - 1, QVariant());
    // Belongs to the row about to be deleted and must go with it, or it would point at an id that
    // no longer exists.
    testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", old}});

    EXPECT_TRUE(qc::HasUnpostedOpening(c(), kYear, " 01 "));
    // The blanks around the code check that it is trimmed, here as in HasUnpostedOpening above.
    const qc::FetchResult r = qc::FetchFromStock(c(), kYear, QStringLiteral(" 01 "), true);
    EXPECT_EQ(r.path, qc::FetchPath::Copy);
    EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(r.rows, 3);
    EXPECT_TRUE(r.droppedUnpriced);
    EXPECT_EQ(count("Qv_Subsidiary_STSub"), 0);
    // Survivors are the posted row and the row of the previous year.
    EXPECT_EQ(count("Qv_Subsidiary", "iAInQuantity = 100"), 2);
    EXPECT_EQ(nums("SELECT iYear, iymonth, iAInQuantity, iInCost, iAInPrice, ID FROM Qv_Subsidiary WHERE cAccounter IS NULL AND iYear = 2025 "
                   "ORDER BY AutoID"),
              "2025 202500 3 0 30 1 | 2025 202500 2 4 8 2 | 2025 202500 4 2.5 10 3");
    EXPECT_EQ(rows("SELECT cInvHead, cDifHead, cFree1, cMemo, cVouCode FROM Qv_Subsidiary WHERE cAccounter IS NULL AND iYear = 2025 ORDER BY AutoID"),
              "1403 1404 - 旧 V1 | 1403 1404 - - V2 | 1401 - 红 - V3");
    // The session's work table must be gone after the fetch.
    EXPECT_FALSE(db::tableExists(c(), SessionTableName("tempKcqc")));
}

TEST_F(QcFetchTest, ComputePathSumsTheStockUpToTheCostingStart) {
    // Costing starts two months after stock keeping, so the opening balance is the stock openings
    // plus the movements of February and March.
    starts("2025-04-01", "2025-02-01");
    voucher("34", "2025-01-31", "A01", 10, 2, 20, {{"bIsWjQc", 1}});
    voucher("34", "2025-04-02", "A01", 50, 2, 100, {{"bIsWjQc", 1}});                // after the costing start
    // Two of the ten are already pre-used, which leaves 8, and the amount shrinks in proportion to
    // 24.
    voucher("01", "2025-02-10", "A01", 10, 3, 30, {}, {{"iPreUseQty", 2}});           // 8 at 24.00
    voucher("01", "2025-02-11", "A01", 5, 1, 5, {{"bMzFirst", 1}});                   // purchase opening
    voucher("01", "2025-01-11", "A01", 5, 1, 5);                                      // before the stock start
    // This business type does not count as a receipt for the balance.
    voucher("08", "2025-02-12", "A01", 4, 1, 4, {{"cBusType", "预留入库"}});
    // A movement line with costing switched off stays out, unlike an opening line on the copy
    // path.
    voucher("10", "2025-02-12", "A01", 1, 6, 6, {}, {{"bCosting", 0}});
    voucher("09", "2025-03-12", "A01", 1, 2, 2);
    voucher("11", "2025-03-12", "A01", 1, 2, 2, {{"cBusType", "领料"}}, {{"iPreUseQty", 0}});
    // Of the three type 11 issues only the one with the first business type is subtracted; this
    // one and the one with no type are left out.
    voucher("11", "2025-03-12", "A01", 1, 2, 2, {{"cBusType", "假退料"}});
    voucher("11", "2025-03-12", "A01", 1, 2, 2);                                       // no business type
    // Rows are grouped by maker too, so this issue becomes a negative opening of its own, -2 at
    // -4, instead of reducing the clerk's.
    voucher("32", "2025-03-13", "A01", 2, 2, 4, {{"cMaker", "other"}});
    const qc::FetchResult r = qc::FetchFromStock(c(), kYear, QStringLiteral("01"), false);
    EXPECT_EQ(r.path, qc::FetchPath::Compute);
    EXPECT_FALSE(r.droppedUnpriced);
    // clerk: 10 + 8 - 1 - 1 = 16 at 20 + 24 - 2 - 2 = 40; another maker, another row
    EXPECT_EQ(rows("SELECT cMaker FROM Qv_Subsidiary ORDER BY cMaker"), "clerk | other");
    // The unit cost is derived from the sums, 40 / 16 = 2.5, and not taken from a voucher.
    EXPECT_EQ(nums("SELECT iAInQuantity, iAInPrice, iInCost, iDebitDifCost FROM Qv_Subsidiary ORDER BY cMaker"), "16 40 2.5 0 | -2 -4 2 0");
    // The fetch also sets the session's begin date to the costing start.
    EXPECT_EQ(session().dtBeginDate, QDate(2025, 4, 1));
}

// A fetch into one warehouse rebuilds the standard-cost splits of the whole year: a row saved in
// another warehouse keeps the one split row its save wrote, whether parts and rows hold NULL or ''
// for a free item, and its standard amounts follow that split.
TEST_F(QcFetchTest, AFetchElsewhereKeepsTheSplitASavedRowGotAndItsAmountsFollowIt) {
    testdb::insert(c(), "Warehouse", {{"cWhCode", "02"}, {"cWhName", "成品库"}, {"cWhValueStyle", "全月平均法"}});
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V1"}, {"DefaultVer", 1}});
    struct Case {
        const char *inv;
        int configures, checks;  // free item 1 in the configured-part key, in the costing key
        testdb::Row part;        // the part's free items given; the others stay NULL
        const char *free1;       // the row's free item 1 as typed
        // Whether a part matches the row, and so whether a split and non-zero standard amounts are
        // expected.
        bool served;
    };
    const std::vector<Case> cases = {
        {"X1", 0, 0, {}, "", true},                          // nothing configured, a part of NULL free items
        {"X2", 1, 1, {{"Free1", ""}}, "", true},              // the configured item empty on the part, NULL on the row
        {"X3", 1, 1, {{"Free1", "红"}}, "红", true},
        {"X4", 1, 0, {{"Free1", "红"}}, "红", true},           // configured, not a costing item: amounts still follow
        {"X5", 1, 1, {{"Free1", "蓝"}, {"Free2", ""}}, "红", false},
    };
    qc::SaveContext ctx;
    ctx.whCode = "01";
    ctx.year = kYear;
    ctx.beginDate = QDate(kYear, 3, 1);
    ctx.valueType = "全月平均法";
    // Gives an empty string when the row has no split, and two groups joined by a bar if there
    // were two, so one comparison covers the count as well as the values.
    const auto split = [&](qint64 id) {
        return nums("SELECT fLaborStdCost, fLaborStdPrice, fManuFixPrice, fInvStdPrice FROM Qv_Subsidiary_STSub WHERE iQvSubID = ?", {id});
    };
    std::vector<qint64> ids;
    std::vector<QString> saved;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case &k = cases[n];
        testdb::insert(c(), "Inventory", {{"cInvCode", k.inv}, {"cInvName", k.inv}, {"cValueType", "全月平均法"},
                                          {"bConfigFree1", k.configures}, {"bCheckFree1", k.checks}});
        // Each case has its own part id, which ties its standard costs to its inventory alone.
        const int part = 10 + int(n);
        testdb::insert(c(), "bas_part", with({{"PartId", part}, {"InvCode", k.inv}}, k.part));
        testdb::insert(c(), "bw_CO_InvStdPrice", {{"iPartId", part}, {"CoVersion", "V1"}, {"fInvStdCost", 7}, {"fLaborStdCost", 2.5},
                                                  {"fManuFixCost", 1}});
        QStringList cells(qc::kColumnCount, QString());
        cells[qc::ColInvCode] = k.inv;
        cells[qc::ColFirstFree] = QString::fromUtf8(k.free1);
        cells[qc::ColQuantity] = "4";
        cells[qc::ColAmount] = "40";
        const qc::SaveResult r = qc::QcRowStore(c()).save(cells, ctx);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ids.push_back(r.id);
        // Taken before the fetch, because the rebuild replaces the split and the comparison below
        // needs what the save itself wrote.
        saved.push_back(split(r.id));
    }
    // The only voucher, and it goes to the other warehouse; the saved rows in 01 are touched by
    // the year-wide rebuild alone.
    voucher("34", "2025-01-05", "X1", 2, 3, 6, {}, {}, "02");
    ASSERT_EQ(qc::FetchFromStock(c(), kYear, QStringLiteral("02"), true).rows, 1);

    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].inv);
        // Quantity 4 times the unit costs 2.5, 1 and 7 gives 10, 4 and 28. The last case has a
        // part for another colour only, so it gets no split and zero amounts.
        EXPECT_EQ(split(ids[n]), QString(cases[n].served ? "2.5 10 4 28" : ""));
        EXPECT_EQ(split(ids[n]), saved[n]);  // the save and the rebuild write the same split
        EXPECT_EQ(nums("SELECT fLaborStdCostE, fManuFixStdCostE FROM Qv_Subsidiary WHERE AutoID = ?", {ids[n]}),
                  QString(cases[n].served ? "10 4" : "0 0"));
    }
    // The fetched row has quantity 2, so 2 x 2.5 = 5 both in the split and on the row.
    EXPECT_EQ(nums("SELECT s.fLaborStdPrice, q.fLaborStdCostE FROM Qv_Subsidiary q INNER JOIN Qv_Subsidiary_STSub s "
                   "ON s.iQvSubID = q.AutoID WHERE q.cWhCode = '02'"),
              "5 5");
}

TEST_F(QcFetchTest, CostingStartingEarlierFetchesAndDeletesNothing) {
    starts("2025-02-01", "2025-03-01");
    voucher("34", "2025-01-05", "A01", 2, 4, 8);
    // An unposted opening that a fetch on another path would delete. It has to survive, since
    // nothing would come in its place.
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvCode", "A01"}});
    // Taken after all the setup, so any difference found later comes from the fetch.
    const failpoint::Digest before = failpoint::digest(c());
    EXPECT_EQ(qc::FetchFromStock(c(), kYear, QStringLiteral("01"), true).path, qc::FetchPath::CostingEarlier);
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

TEST_F(QcFetchTest, AFailureAtAnyStatementOfTheFetchLeavesTheDatabaseAsItWas) {
    // The planned item, the account rule and the existing opening row give the pricing, account
    // and delete steps data to work on when a statement is made to fail.
    voucher("34", "2025-01-05", "P01", 4, 1, 4, {}, {{"cFree1", "红"}});
    voucher("34", "2025-01-05", "A01", 2, 4, 8);
    testdb::insert(c(), "Qv_HeadSet", {{"iYear", kYear}, {"cWhCode", "01"}, {"cInvHead", "1405"}});
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvCode", "A01"}});
    // Equal months run the copy path, the later costing date the compute path.
    for (const char *qv : {"2025-03-01", "2025-04-01"}) {
        SCOPED_TRACE(qv);
        starts(qv, "2025-03-01");
        const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { qc::FetchFromStock(c(), kYear, QStringLiteral("01"), true); });
        // Without a write there would be nothing to undo, and the check for faults would pass
        // without proving anything.
        EXPECT_TRUE(r.wrote);
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    }
}

// Each case stores competing rules and names the account that must win for a single work row. The
// setups often list the weaker rule first, so insertion order cannot produce the right answer by
// chance.
TEST_F(QcFetchTest, AccountRulesInTheirOrder) {
    struct Setup {
        // nullptr leaves the column NULL, meaning the rule does not restrict it. An empty class is
        // stored as text and has a case of its own.
        const char *inv, *wh, *cls, *head;
    };
    struct Case {
        const char *name;
        QList<Setup> setups;
        const char *expect;
    };
    const QList<Case> cases = {
        {"inventory and warehouse first", {{"A01", nullptr, nullptr, "I"}, {"A01", "01", nullptr, "IW"}, {nullptr, "01", nullptr, "W"}}, "IW"},
        {"inventory before class", {{nullptr, nullptr, "01", "C"}, {"A01", nullptr, nullptr, "I"}}, "I"},
        {"class and warehouse before class", {{nullptr, nullptr, "01", "C"}, {nullptr, "01", "0101", "CW"}}, "CW"},
        {"class before warehouse", {{nullptr, "01", nullptr, "W"}, {nullptr, nullptr, "01", "C"}}, "C"},
        {"longer class than the inventory's never matches", {{nullptr, nullptr, "010101", "C"}}, "-"},
        {"empty class matches every class", {{nullptr, nullptr, "", "E"}}, "E"},
        {"longest class prefix wins", {{nullptr, nullptr, "01", "C1"}, {nullptr, nullptr, "0101", "C2"}}, "C2"},
        {"warehouse last", {{nullptr, "01", nullptr, "W"}, {nullptr, "02", nullptr, "X"}}, "W"},
    };
    const QString work = SessionTableName("AccRules");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The rollback removes both the rules and the work table, so the next case can create a
        // table of the same name.
        db::Transaction tx(c());
        c().execute(QStringLiteral("CREATE TEMP TABLE %1 (seq INTEGER, cInvCode VARCHAR(60), cWhCode VARCHAR(20), cinvclass VARCHAR(30), "
                                   "cInvHead VARCHAR(40), cDifHead VARCHAR(40))").arg(work));
        // The row being looked up: item A01 in warehouse 01, class 0101. Its account columns start
        // as NULL, so a dash in the result means that no rule matched.
        c().execute(QStringLiteral("INSERT INTO %1 (seq, cInvCode, cWhCode, cinvclass) VALUES (1, 'A01', '01', '0101')").arg(work));
        for (const Setup &s : k.setups)
            testdb::insert(c(), "Qv_HeadSet", {{"iYear", kYear}, {"cInvCode", s.inv ? QVariant(s.inv) : QVariant()},
                                               {"cWhCode", s.wh ? QVariant(s.wh) : QVariant()},
                                               {"cInvCCode", s.cls ? QVariant(s.cls) : QVariant()}, {"cInvHead", s.head}});
        qc::FillInvDifHeads(c(), work, kYear);
        EXPECT_EQ(rows(QStringLiteral("SELECT cInvHead FROM %1").arg(work)), k.expect);
        tx.rollback();
    }
}

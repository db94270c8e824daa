/*
 * Posts a year's opening balances with QcPost and takes them back with QcUndo, then judges the
 * outcome by comparing the books before and after. SetUp lays out a year that starts in March,
 * with rows of the neighbouring years as controls; a test sets its options, posts, and then undoes
 * or tries to. Whole-database digests show that a failed or refused undo wrote nothing, while row
 * texts without generated keys compare one posting with the next. The last two tests bring in a
 * second connection, to book between the check and the undo or while the undo holds its locks.
 */
#include "Failpoint.h"
#include "PostingFixture.h"
#include "TestSession.h"
#include "opening/QcPost.h"
#include "opening/QcUndo.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace ledgerwick;

namespace {

using posting::kYear;
const QString kUser = QStringLiteral("demo");

// The tables a posting writes and its undo puts back. Left out: the posting's hand-over table of
// layer sources and the lists of documents not yet costed, which every posting rebuilds whole.
const QStringList kBooks = {"Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Valuationass", "Qv_Summary", "Dz_mend", "AccInformation",
                            "PurSettleVouchs", "RdRecords01", "RdRecords11", "Mz_T_VMIUsedVouchs", "bw_CO_DispatchListCost",
                            "AccInformation_Year", "Qv_HisOption", "Qv_HisWarehouse", "Qv_HisInventory", "Qv_HisInvCheckFree"};

// Takes the digest of the whole database and keeps the tables named in kBooks. The names are
// matched without regard to case, because PostgreSQL folds unquoted table names to lower case.
failpoint::Digest books(db::Connection &c) {
    failpoint::Digest out;
    for (const auto &[table, d] : failpoint::digest(c))
        if (kBooks.contains(table, Qt::CaseInsensitive)) out[table] = d;
    return out;
}

// A first costing year starting in March, as an account looks before its first posting:
// opening rows of three methods, a goods-shipped row, receipts of February not (fully) settled
// at the start, and rows of the year before and after that no undo of this year may touch.
class QcUndoTest : public posting::PostingFixture {
protected:
    void SetUp() override {
        PostingFixture::SetUp();
        // The year before is flagged as posted and the year under test is not, so a test can tell
        // whether an undo cleared flags outside its own year.
        for (int y : {kYear - 1, kYear}) {
            // period 0 is the opening: its month-end row says whether a later year is posted
            monthEnds(y, 0, {{"bFlag_Qv", y < kYear ? 1 : 0}});
            periods(y);
        }
        firstYearFromMarch();
        option("Vx", "iStrsPriDecDgt", "2");
        option("Vx", "iStrsQuanDecDgt", "2");

        rawMaterials();
        threeMethods();

        opening(kYear, "A01", 10, 100);
        opening(kYear, "F01", 5, 50);
        // Two units at 12 make the 24. The voucher code lets a test find this very row again after
        // the undo, and the repricing test relies on these figures.
        opening(kYear, "P01", 2, 24, {{"cVouCode", "QC-7"}, {"iInCost", 12}});
        shippedOpening();

        // Of the 10 received, 7 are settled by the two settlements below: 4 for 40 in February and
        // 3 for 30 on 10 March. On 1 March, the start, 6 are therefore still open, although the
        // receipt itself already says 7 settled.
        receipt(1, "普通采购", "2025-02-10", "A01", 10, 100, {{"iSQuantity", 7}, {"iMoney", 70}, {"iUnitCost", 10}, {"facost", 10}, {"iAPrice", 100}});
        settle(1, "2025-02-20", 1, 4, 40, "01", 1);
        settle(2, "2025-03-10", 1, 3, 30, "01", 0);
        // Five at 8 make 40. No settlement follows, so this receipt is wholly open at the start.
        receipt(2, "委外加工", "2025-02-12", "A01", 5, 40, {{"iUnitCost", 8}, {"iMaterialfee", 25}, {"facost", 8}, {"iAPrice", 40}});
        vmiUsage();

        // the year before, posted: its opening row, estimate, reversal, layer and summary
        opening(kYear - 1, "A01", 1, 10, {{"cAccounter", "old"}, {"dKeepDate", "2024-03-01"}, {"cPZID", "0"}});
        // This row, the reversal below and the opening row above all carry cAccounter 'old'. Tests
        // expect 3 such rows after an undo; an undo that cleared or deleted without looking at the
        // year would lower that number.
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear - 1}, {"iMonth", 0}, {"cVouType", "33"}, {"cInvCode", "A01"},
                                              {"dKeepDate", "2025-03-01"}, {"cAccounter", "old"}, {"iAInQuantity", 1}});
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear - 1}, {"iMonth", 3}, {"cVouType", "24"}, {"cInvCode", "A01"},
                                              {"dKeepDate", "2025-03-01"}, {"cAccounter", "old"}, {"iAInQuantity", -1}});
        testdb::insert(c(), "Qv_Valuationass", {{"cInvCode", "F01"}, {"iPreYear", 1}, {"dIKeepDate", "2024-03-01"}, {"iIQuantity", 1}});
        // A layer dated in the following year and without iPreYear. Together with the layer above
        // it makes the 2 layers that have to outlive an undo of the year between them.
        testdb::insert(c(), "Qv_Valuationass", {{"cInvCode", "F01"}, {"dIKeepDate", "2026-01-05"}, {"iIQuantity", 2}});
        // The AutoID is generated on insert, so it can be copied into bakid only afterwards.
        c().execute("UPDATE Qv_Valuationass SET bakid = AutoID WHERE iPreYear = 1");
        testdb::insert(c(), "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", kYear - 1}, {"iMonth", 0}, {"iNum", 1}, {"iperiod", 1}});
    }
    // The assertion ends this helper only, not the calling test, which goes on with its next line.
    // The message key and failure text are printed so that the first cause can be told from what
    // follows.
    void post() {
        qc::QcPost p(kYear);
        ASSERT_TRUE(p.PostQc()) << p.message().key.toStdString() << " " << p.failure().toStdString();
    }
    // Works through a fresh QcUndo each time, with no earlier check on that object. A database
    // error is not caught here but passes to the caller, which the failed snapshot test depends
    // on.
    void undo() {
        qc::QcUndo u(kYear);
        ASSERT_TRUE(u.UndoQcPost()) << u.refusal().key.toStdString();
    }
    // Rows of a query in order, as text: books compared without their generated keys.
    QString rows(const QString &sql) {
        // Cells are joined by '|' and rows by line breaks in the order the query returns them, so
        // a query used for comparison needs an ORDER BY.
        QStringList out;
        for (const auto &row : c().query(sql).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << failpoint::renderValue(v);
            out << cells.join('|');
        }
        return out.join('\n');
    }
    // Leaves out AutoID and the columns that refer to it, since posting a second time may generate
    // other keys for the same rows. Two postings are equal when their ledger, summary and layer
    // rows agree in content.
    QString ledgerShape() {
        return rows("SELECT iYear, iMonth, cVouType, cInvCode, iAInQuantity, iAInPrice, iInCost, cAccounter, dKeepDate, cPZID, "
                    "iDebitDifCost, iCreditDifCost FROM Qv_Subsidiary ORDER BY iYear, iMonth, cVouType, cInvCode, iAInQuantity")
            + rows("SELECT iYear, iMonth, cInvCode, iNum, iMoney, iperiod FROM Qv_Summary ORDER BY iYear, iMonth, cInvCode, iperiod")
            + rows("SELECT cInvCode, iIQuantity, dIKeepDate FROM Qv_Valuationass ORDER BY cInvCode, dIKeepDate");
    }
};

} // namespace

TEST_F(QcUndoTest, UndoGivesBackTheBooksAndPostingAgainGivesTheSameBooks) {
    const failpoint::Digest before = books(c());
    post();
    const QString once = ledgerShape();
    // The posting's own rows, such as estimates and their reversals, must not count as later
    // business, or no posting could ever be undone.
    EXPECT_FALSE(qc::QcUndo(kYear).HasLaterBusiness());
    EXPECT_EQ(session().dtBeginDate, QDate(kYear, 3, 1));
    undo();
    EXPECT_TRUE(failpoint::differences(before, books(c())).isEmpty()) << failpoint::differences(before, books(c())).join('\n').toStdString();
    // the rows of the year before stay stamped, and the later year's layer stays
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cAccounter = 'old'", {kYear - 1}), 3);
    // The two layers are those SetUp inserted for 2024 and 2026; whatever layers the posting added
    // for its own year are gone.
    EXPECT_EQ(count("Qv_Valuationass"), 2);
    post();
    EXPECT_EQ(ledgerShape(), once);
}

// The undo reads its start period and first-year answer with its locks, not through the option
// service: the period it works on must be the one the check before it found.
TEST_F(QcUndoTest, TheUndoWorksOnThePeriodTheCheckFound) {
    struct Case {
        const char *name;
        const char *firstDate;  // dQvFirstDate; empty: left unset
        const char *startDate;  // dQvStartDate
        // The first day expected in the session: in a first year the first of the month holding
        // the start date, so 2025-05-20 gives 1 May; in a later year 1 January, whatever the month
        // of the start date.
        QDate begin;
        int marked;  // bKovin 'True' rows after the undo: a first year's undo clears its mark
    };
    const QList<Case> cases = {
        {"first year from March", "", "2025-03-01", QDate(kYear, 3, 1), 0},
        {"later year", "2024-03-01", "2024-03-01", QDate(kYear, 1, 1), 1},
        {"first year from a day inside May", "2025-05-20", "2025-05-20", QDate(kYear, 5, 1), 0},
    };
    // The cases share one database, so each posts again on the books the undo before it gave back.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        option("Qv", "dQvFirstDate", k.firstDate);
        option("Qv", "dQvStartDate", k.startDate);
        post();
        ASSERT_FALSE(qc::QcUndo(kYear).HasLaterBusiness());
        const QDate begin = session().dtBeginDate, end = session().dtEndDate;
        EXPECT_EQ(begin, k.begin);
        // Blanks the period that the posting and the check left in the session. Otherwise the
        // comparisons below would hold even if the undo never set the dates itself.
        session().dtBeginDate = session().dtEndDate = QDate();
        undo();
        EXPECT_EQ(session().dtBeginDate, begin);
        EXPECT_EQ(session().dtEndDate, end);
        EXPECT_EQ(count("AccInformation", "cName = 'bKovin' AND cValue = 'True'"), k.marked);
    }
}

TEST_F(QcUndoTest, AFailureAtAnyStatementOfTheUndoLeavesTheDatabaseAsItWas) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    post();
    for (bool firstYear : {true, false}) {
        SCOPED_TRACE(firstYear ? "first year" : "later year");
        // The posting above serves both rounds. Moving the first date to 2024 makes 2025 a later
        // year, so the second round takes the undo's other path, which keeps estimates and writes
        // history.
        if (!firstYear) option("Qv", "dQvFirstDate", "2024-03-01");
        // the undo's own transaction: no test transaction around the armed runs
        const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { qc::QcUndo(kYear).UndoQcPost(); });
        // An undo refused at the start would leave the database unchanged too and report no
        // faults. These two checks make sure the runs got as far as writing and had a fair number
        // of statements to fail at.
        EXPECT_TRUE(r.wrote);
        EXPECT_GT(r.statements, 10);
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    }
}

TEST_F(QcUndoTest, LaterBusinessBlocksTheUndo) {
    post();
    struct Case {
        const char *name;
        const char *sql;
        bool blocks;
    };
    // A reversal row blocks only once it has a cPZID, and the false material return without one
    // does not block either. The row without cVouType matters because in SQL a comparison with
    // NULL is not true, so a plain filter on the type would drop it. Dates count from the start of
    // March: 28 February passes, while the price adjustment on 1 March itself blocks.
    const QList<Case> cases = {
        {"nothing after the opening", "SELECT 1", false},
        {"reversal row without ledger voucher",
         "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode) VALUES (2025, 4, '24', 'A01')", false},
        {"false material return without ledger voucher",
         "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cBusType, iAOutQuantity, cInvCode) VALUES (2025, 4, '11', '假退料', 2, 'A01')",
         false},
        {"reversal row with ledger voucher",
         "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cPZID, cInvCode) VALUES (2025, 4, '24', 'P1', 'A01')", true},
        {"an issue in April", "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode) VALUES (2025, 4, '11', 'A01')", true},
        {"a row without type in April", "INSERT INTO Qv_Subsidiary (iYear, iMonth, cInvCode) VALUES (2025, 4, 'A01')", true},
        {"business of another year", "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode) VALUES (2024, 4, '11', 'A01')", false},
        {"goods shipped in April", "INSERT INTO Qv_EnSubsidiary (iYear, iMonth, cVouType, cInvCode) VALUES (2025, 4, '05', 'A01')", true},
        {"adjustment voucher of a later year", "INSERT INTO JustInVouch (cJVCode, dJVDate) VALUES ('J1', '2026-02-01')", true},
        {"adjustment voucher before the start", "INSERT INTO JustInVouch (cJVCode, dJVDate) VALUES ('J1', '2025-02-28')", false},
        {"price adjustment", "INSERT INTO CostJustVouch (cCode, dCJVDate) VALUES ('C1', '2025-03-01')", true},
        {"a closed month without rows", "INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iperiod) VALUES ('Z', 2025, 5, 5)", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each booking is rolled back before the next case; a blocking row left behind would make
        // the following cases block as well. The check runs on the same connection and so sees the
        // uncommitted row.
        db::Transaction tx(c());
        c().execute(k.sql);
        EXPECT_EQ(qc::QcUndo(kYear).HasLaterBusiness(), k.blocks);
        tx.rollback();
    }
}

TEST_F(QcUndoTest, FirstYearUndoRemovesWhatThePostingWrote) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    post();
    // Hangs a dispatch cost row on an existing goods-shipped row, so that the undo has something
    // to remove from this table.
    testdb::insert(c(), "bw_CO_DispatchListCost", {{"AutoID", c().scalar("SELECT AutoID FROM Qv_EnSubsidiary").toInt()}, {"iYear", kYear}});
    undo();
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cVouType IN ('33', '24')", {kYear}), 0);
    // Opening rows are kept and only lose the marks of the posting, unlike the estimates and
    // reversals checked above, which are deleted.
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND iYear = ? AND (cAccounter IS NOT NULL OR dKeepDate IS NOT NULL "
                                     "OR cPZID IS NOT NULL OR ValueID IS NOT NULL)", {kYear}), 0);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouCode = 'QC-7'"), 1);
    EXPECT_EQ(count("RdRecords01", "cbaccounter IS NOT NULL"), 0);
    EXPECT_EQ(count("Mz_T_VMIUsedVouchs", "cbaccounter IS NOT NULL"), 0);
    EXPECT_EQ(count("Dz_mend", "iYear = ? AND bFlag_Qv = 1", {kYear}), 0);
    // These are the rows SetUp flagged for the year before; the undo may clear only the flags of
    // its own year.
    EXPECT_EQ(count("Dz_mend", "iYear = ? AND bFlag_Qv = 1", {kYear - 1}), 13);
    // The mark is set to 'False', not deleted, so exactly one row has to remain.
    EXPECT_EQ(count("AccInformation", "cSysID = 'Qv' AND cName = 'bKovin' AND cValue = 'False'"), 1);
    EXPECT_EQ(count("bw_CO_DispatchListCost"), 0);
    // A first year has no costed year before it to record, so no history is written; the
    // later-year test expects the opposite.
    EXPECT_EQ(count("Qv_HisOption"), 0);
}

TEST_F(QcUndoTest, LaterYearUndoKeepsEstimatesAndWritesTheHistory) {
    // Both dates lie in 2024 and are set before the posting, which makes 2025 a later year
    // beginning in January.
    option("Qv", "dQvFirstDate", "2024-03-01");
    option("Qv", "dQvStartDate", "2024-03-01");
    // An estimate already carried in 2025. The posting must add its reversal in month 1, and the
    // undo must remove that reversal but leave this row with its 'x'.
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "33"}, {"cBusType", "普通采购"}, {"cWhCode", "01"},
                                          {"cInvCode", "A01"}, {"iAInQuantity", 2}, {"iAInPrice", 20}, {"cAccounter", "x"}});
    // History already there for 2024, with another costing method than the account has now. It
    // shows whether the undo replaces the year's history or adds to it. Of the two warehouses
    // below, OLD belongs to that year and must give way, while KEEP belongs to 2023 and must stay.
    testdb::insert(c(), "Qv_HisOption", {{"cSysID", "Qv"}, {"cName", "cValueStyle"}, {"cValue", "按仓库核算"}, {"iYear", kYear - 1}});
    testdb::insert(c(), "Qv_HisWarehouse", {{"cWhCode", "OLD"}, {"iYear", kYear - 1}});
    testdb::insert(c(), "Qv_HisWarehouse", {{"cWhCode", "KEEP"}, {"iYear", kYear - 2}});
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1"}, {"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 13}});
    // The only row of its table, so its generated key 1 is the mark expected in iIndiAutoid below.
    testdb::insert(c(), "Qv_Individual", {{"iYear", kYear}});
    post();
    ASSERT_EQ(count("Qv_Subsidiary", "cVouType = '24' AND iMonth = 1"), 1);
    undo();
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '33' AND iYear = ? AND cAccounter = 'x'", {kYear}), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '24' AND iYear = ?", {kYear}), 0);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cAccounter = 'old'", {kYear - 1}), 3);
    // Unlike a first year's undo, this one leaves the mark set, since the year before remains
    // posted.
    EXPECT_EQ(count("AccInformation", "cName = 'bKovin' AND cValue = 'True'"), 1);
    EXPECT_EQ(count("AccInformation_Year", "cName = 'OpenAccFlag' AND cValue = '2' AND iYear = ?", {kYear}), 1);
    // replaced, not added to; the high-water marks of the year before and of the whole tables
    EXPECT_EQ(count("Qv_HisOption", "iYear = ?", {kYear - 1}), 1);
    const db::Recordset h = c().query("SELECT cValue, cCreator, iSubAutoid, iIndiAutoid, iValuAutoid FROM Qv_HisOption");
    EXPECT_EQ(h.text("cValue"), "按存货核算");
    EXPECT_EQ(h.text("cCreator"), kUser);
    // The limit to 2024 matters: the estimate inserted above belongs to 2025 and has a higher
    // AutoID than the 2024 rows, so a maximum over the whole ledger would give another number.
    EXPECT_EQ(h.value("iSubAutoid").toInt(), c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary WHERE iYear = 2024").toInt());
    EXPECT_EQ(h.value("iIndiAutoid").toInt(), 1);
    EXPECT_EQ(h.value("iValuAutoid").toInt(), c().scalar("SELECT MAX(AutoID) FROM Qv_Valuationass").toInt());
    EXPECT_EQ(count("Qv_HisWarehouse", "iYear = ?", {kYear - 1}), 1);
    EXPECT_EQ(count("Qv_HisWarehouse", "cWhCode = 'KEEP'"), 1);
    EXPECT_EQ(count("Qv_HisInventory", "iYear = ?", {kYear - 1}), 3);
    EXPECT_EQ(count("Qv_HisInvCheckFree", "iYear = ? AND cFree1 = '红' AND fInvRCost = 13", {kYear - 1}), 1);
}

TEST_F(QcUndoTest, AFailedSnapshotAbortsTheWholeUndo) {
    option("Qv", "dQvFirstDate", "2024-03-01");
    post();
    // A later year's undo reads this table for its history, so that step now fails. The digest is
    // taken after the drop, because the drop itself changes the database.
    c().execute("DROP TABLE Qv_Individual");
    const failpoint::Digest before = failpoint::digest(c());
    EXPECT_THROW(undo(), db::DbError);
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    // The rollback has to be finished by the time the error reaches the caller, or the session's
    // next statements would run inside the abandoned transaction.
    EXPECT_FALSE(c().inTransaction());
}

TEST_F(QcUndoTest, APostingRepricesThePlannedRowsOfItsYear) {
    // Puts the 2 planned units at a cost of 10 and an amount of 20. Posting must bring them back
    // to 12 and 2 × 12 = 24, and the opening summary must be built from the new amount, not from
    // 20.
    c().execute("UPDATE Qv_Subsidiary SET iInCost = 10, iAInPrice = 20 WHERE cInvCode = 'P01' AND iYear = 2025");
    post();
    const db::Recordset rs = c().query("SELECT iInCost, iAInPrice FROM Qv_Subsidiary WHERE cInvCode = 'P01' AND cVouType = '34' AND iYear = 2025");
    EXPECT_DOUBLE_EQ(rs.value("iInCost").toDouble(), 12);
    EXPECT_DOUBLE_EQ(rs.value("iAInPrice").toDouble(), 24);
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iMoney FROM Qv_Summary WHERE cInvCode = 'P01' AND iYear = 2025 AND iMonth = 0").toDouble(), 24);
}

// Session A's check has passed; another session (B) then books, or the year is undone already.
// A's undo looks again under its locks, refuses with the reason and writes nothing.
TEST_F(QcUndoTest, AnUndoIsRefusedWhenBusinessWasBookedOrTheYearUndoneMeanwhile) {
    post();
    // Session B: a second connection to the same database, whose statements commit at once and are
    // therefore visible to A.
    std::unique_ptr<db::Connection> b = d.connect();
    struct Booking {
        const char *name, *book, *unbook;
    };
    const QList<Booking> bookings = {
        {"an issue in April", "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode, cVouCode) VALUES (2025, 4, '11', 'A01', 'B1')",
         "DELETE FROM Qv_Subsidiary WHERE cVouCode = 'B1'"},
        {"a price adjustment", "INSERT INTO CostJustVouch (cCode, dCJVDate) VALUES ('B1', '2025-05-01')",
         "DELETE FROM CostJustVouch WHERE cCode = 'B1'"},
        {"a closed month", "INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iperiod) VALUES ('B1', 2025, 4, 4)",
         "DELETE FROM Qv_Summary WHERE cInvCode = 'B1'"},
    };
    for (const Booking &k : bookings) {
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(qc::QcUndo(kYear).HasLaterBusiness());
        b->execute(k.book);
        // Taken after B's booking, so any difference found below can only come from A's refused
        // undo.
        const failpoint::Digest booked = failpoint::digest(c());
        qc::QcUndo u(kYear);
        EXPECT_FALSE(u.UndoQcPost());
        EXPECT_EQ(u.refusal().key, "Y6.Qv.Opening.Undo.LaterBusiness");
        EXPECT_TRUE(failpoint::differences(booked, failpoint::digest(c())).isEmpty());
        EXPECT_FALSE(c().inTransaction());
        // Removes B's booking, so that the next round's first check passes again and its refusal
        // comes from its own booking.
        b->execute(k.unbook);
    }

    // undone by another session first: the second undo finds nothing posted
    undo();
    const failpoint::Digest undone = failpoint::digest(c());
    // The undo just above plays the other session's part. This one must notice that the year is no
    // longer posted and name the year in its refusal.
    qc::QcUndo again(kYear);
    EXPECT_FALSE(again.UndoQcPost());
    EXPECT_EQ(again.refusal().key, "Y6.Qv.Undo.NotPosted");
    EXPECT_EQ(again.refusal().args, QStringList{"2025"});
    EXPECT_TRUE(failpoint::differences(undone, failpoint::digest(c())).isEmpty());
}

// Once the undo has checked, a booking by another session cannot slip in before its commit:
// on PostgreSQL it waits for the commit, on SQLite it finds the database's write lock taken.
TEST_F(QcUndoTest, ABookingWhileTheUndoHoldsItsLocksWaitsForItsCommit) {
    post();
    const QString later = "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode, cVouCode) VALUES (2025, 4, '11', 'A01', 'B1')";
    // 0 until the thread has connected, then the process id of its database session, or -1 once it
    // has failed. It is atomic because the waiting loop reads it while the thread runs; bError
    // needs no such care, being read only after the join.
    std::atomic<int> bPid{0};
    std::atomic<bool> bBooked{false};
    QString bError;
    std::thread bThread;
    std::unique_ptr<db::Connection> b;
    // Set when the progress step is reached. Without it the test would pass even if the step never
    // came and no booking was tried during the undo.
    bool checked = false;
    qc::QcUndo u(kYear);
    // the first step after the checks: A holds its locks
    u.setProgress([&](int, int, const QString &key) {
        if (key != "Y6.Qv.Undo.Step.Summary") return;
        checked = true;
        if (testdb::onPostgres()) {
            bThread = std::thread([&] {
                try {
                    db::Connection own(d.url);  // a connection belongs to the thread that opens it
                    // Fetched before the insert, because the thread is stuck in the insert from
                    // then on and could no longer report it.
                    bPid = own.scalar("SELECT pg_backend_pid()").toInt();
                    own.execute(later);
                    bBooked = true;
                } catch (const std::exception &e) {
                    bError = QString::fromUtf8(e.what());
                    bPid = -1;
                }
            });
            // Ends the wait on any outcome: the thread failed, the booking went through, or
            // PostgreSQL lists a lock that B's session has asked for and not been granted. The
            // last is the one hoped for.
            const auto waiting = [&] {
                return bPid != 0 && (bPid < 0 || bBooked ||
                                     c().scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted", {int(bPid)}).toInt() > 0);
            };
            EXPECT_TRUE(QTest::qWaitFor(waiting));
            EXPECT_FALSE(bBooked) << "the booking went through while the undo held its locks";
        } else {
            b = d.connect();
            // Makes SQLite report the lock at once. Waiting would be in vain, since the undo
            // cannot commit until this callback returns on the same thread.
            b->execute("PRAGMA busy_timeout = 0");
            try {
                b->execute(later);
                ADD_FAILURE() << "the booking went through while the undo held its locks";
            } catch (const db::DbError &e) {
                EXPECT_EQ(e.kind(), db::DbError::Kind::Conflict) << e.text().toStdString();
            }
        }
    });
    EXPECT_TRUE(u.UndoQcPost()) << u.refusal().key.toStdString();
    // Joined only after the undo has returned. A join inside the callback would never end: B waits
    // for A's commit, and the commit waits for the callback.
    if (bThread.joinable()) bThread.join();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(bError.isEmpty()) << bError.toStdString();
    if (b) b->execute(later);  // SQLite: once the undo has committed, the booking goes through
    // Exactly one booking on either database: on PostgreSQL the thread's insert, released by the
    // commit, and on SQLite the repeated one, as b is set only there. The checks below show that
    // the undo itself was carried through.
    EXPECT_EQ(count("Qv_Subsidiary", "cVouCode = 'B1'"), 1);
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kYear}), 0);
    EXPECT_EQ(count("AccInformation", "cSysID = 'Qv' AND cName = 'bKovin' AND cValue = 'False'"), 1);
}

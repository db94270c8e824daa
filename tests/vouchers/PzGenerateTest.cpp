// Voucher generation end to end on the engine: lines from demo documents are grouped, numbered
// and handed to the ledger-voucher component, which stores them and runs the write-back in its
// save transaction. Refusals store nothing; two sessions never share numbers or sources.
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestSession.h"
#include "common/Session.h"
#include "controls/PzVoucherWindow.h"
#include "db/Catalog.h"
#include "db/Numeric.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "suite/CancelNo.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/PzLinesTable.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

using namespace ledgerwick;

namespace {

// The expected group ids below spell the year out, such as "2026Qv0000000000041" and the prefix
// "Qv042026", so changing this constant means changing those literals too. The login, the session
// context and the Code rows of the set-up take the year from here and have to agree.
constexpr int kYear = 2026;

// Expected messages are looked up by key instead of being written out, so the tests check which
// message is shown and keep passing when its wording changes. The keys have to be Latin-1.
QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// One session of its own: connection, login, lines table, context.
struct PzSession {
    // Borrowed, not owned: the connection has to outlive the session's use of it. The context
    // holds a second pointer to the same connection, so whoever moves a session to another
    // connection has to set both, as the two-thread test does.
    db::Connection *c = nullptr;
    std::shared_ptr<host::HostLogin> login;
    PzContext ctx;

    // The tag becomes part of the lines table's name, which lets two sessions work on one database
    // without seeing each other's lines: "A1" gives Qv_MakePzA1. A failed login is reported with
    // EXPECT and the function runs on, so later failures in the same test may be mere consequences
    // of it.
    void open(db::Connection &conn, const QString &tag) {
        c = &conn;
        login = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(login->Login(testsession::handle(conn), "001", QString::number(kYear), "demo", "pw", QDate(kYear, 3, 15)))
            << login->LastError().toStdString();
        ctx.conn = &conn;
        ctx.linesTable = "Qv_MakePz" + tag;
        ctx.suffix = tag;
        ctx.accId = "001";
        ctx.year = kYear;
        ctx.period = 3;
        ctx.user = "demo";
        ctx.loginDate = QDate(kYear, 3, 15);
        // Clears a table left under the same name, since the CREATE below would fail on it and old
        // lines would enter the new vouchers.
        db::dropTableIfExists(conn, ctx.linesTable);
        conn.execute("CREATE TABLE " + ctx.linesTable + " (" + pzlines::ColumnsDdl(conn.engine()) + ")");
    }
    // Builds a new object at each call, bound to this session's login and connection. generate()
    // passes it on as a factory, so the object is made when the generation asks for it, and the
    // tests take the result from PzGenerateResult::pub to feed component().
    std::shared_ptr<ledger::LedgerPub> pub() const {
        auto p = std::make_shared<ledger::LedgerPub>();
        p->setOLogIn(login);
        p->InitPubs2("Qv", nullptr, std::make_shared<db::DatabaseHelper>(testsession::handle(*c)), ctx.accId, ctx.year,
                     ctx.user, ctx.loginDate);
        return p;
    }
    // An amount of 0 is stored as NULL, and the side flag bCodeFlag follows the debit: 1 with a
    // debit, 2 without one. So (10, 0) gives debit 10, credit NULL, flag 1, while (0, 0) gives two
    // NULLs and flag 2, which is how the tests make lines that move no amount. The kind goes into
    // both strCodeType and strCodeTypeDis, and iRdsID is written as 0, so a test that needs
    // another value updates the row afterwards.
    void line(int bSel, const QString &type, const QString &code, const QString &kind, const QString &account, double debit,
              double credit, int subId, const QString &source = "Sub", const QString &itemClass = {},
              const QString &itemCode = {}) {
        c->execute("INSERT INTO " + ctx.linesTable +
                       " (bSel, cVouType, cVouCode, cDigest, strCodeType, strCodeTypeDis, cCode, iDebitPrice, iCreditPrice, "
                       "iQvSubID, iRdsID, bCodeFlag, cInvCode, cVouDate, cSource, cItemClass, cItemCode) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {bSel, type, code, "receipt " + code, kind, kind, account, debit == 0 ? QVariant() : QVariant(debit),
                    credit == 0 ? QVariant() : QVariant(credit), subId, 0, debit == 0 ? 2 : 1, "I1", "2026-03-10 00:00:00",
                    source, itemClass.isEmpty() ? QVariant() : QVariant(itemClass),
                    itemCode.isEmpty() ? QVariant() : QVariant(itemCode)});
    }
    // Receipts R1, R2, R3 of 10, 20 and 30.
    void threeReceipts() {
        receipt(1, "R1", 10);
        receipt(1, "R2", 20);
        receipt(1, "R3", 30);
    }
    // A receipt: ledger row, stock head and its two lines (inventory debit, counterpart credit).
    int receipt(int bSel, const QString &code, double amount) {
        // The head's id goes into both ID and iPZID of the ledger row, which ties the row to its
        // stock document. The returned AutoID is what both lines carry as iQvSubID, and tests use
        // it to find the row again after the save.
        const qint64 head = c->insertReturningId("INSERT INTO RdRecord01 (cVouchType, cCode) VALUES ('01', ?) RETURNING ID", {code});
        const int sub = static_cast<int>(c->insertReturningId(
            "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cVouCode, ID, iPZID, cInvCode) "
            "VALUES (?, 3, '01', ?, ?, ?, 'I1') RETURNING AutoID",
            {kYear, code, head, head}));
        line(bSel, "01", code, "存货", "1403", amount, 0, sub);
        line(bSel, "01", code, "对方", "2202", 0, amount, sub);
        return sub;
    }
    // Passes on the part of the sign before the first space, so "记 记账凭证" arrives as "记" and an
    // empty string stays empty, which the refusal for a missing voucher type relies on. The
    // factory lambda holds this session's address, so the session must not move or end while the
    // generation runs.
    PzGenerateResult generate(bool merge, const QString &sign = "记 记账凭证", bool remarks = false) {
        return GeneratePz(ctx, merge, sign.section(' ', 0, 0), remarks, false, [this] { return pub(); });
    }
    // The component over the generated rows, its Save event handled by the write-back.
    std::unique_ptr<ledger::clsPZ> component(const std::shared_ptr<ledger::LedgerPub> &p, QStringList *shown = nullptr) {
        // The Save handler is connected before StartUpPz reads the vouchers, so no save can run
        // without the write-back. The handler keeps the addresses of this session and of the shown
        // list, and both have to outlive the returned component. A non-empty reason from the
        // write-back is collected in shown; SaveVoucher reports its own text separately through
        // its last parameter.
        auto pz = std::make_unique<ledger::clsPZ>();
        auto sys = p;
        pz->setGzSys(sys);
        QObject::connect(pz.get(), &ledger::clsPZ::Save, [this, shown](ledger::CurrentVouch &v, bool &ok) {
            const QString why = PzSaveHandler(ctx, v, ok);
            if (!why.isEmpty() && shown) *shown << why;
        });
        bool done = false;
        pz->StartUpPz("Qv", "*QvSCPZ", 0, "CN", {}, done);
        return pz;
    }
    // Distinct ids in sorted order. Lines without an id add one empty string to the list, so a
    // test that counts groups has to remove such lines first.
    QStringList clues() const {
        QStringList out;
        for (const auto &r : c->query("SELECT DISTINCT strClue FROM " + ctx.linesTable + " ORDER BY strClue").rows())
            out << r.value(0).toString();
        return out;
    }
};

class PzGenerateTest : public ::testing::Test {
protected:
    // Gives each test a new database with three end accounts and an open session "A1". Account
    // 1403 carries "Qv" in cOther and the other two carry nothing there; the auxiliary-column test
    // reads this difference back as the control and edit marks of the generated entries.
    void SetUp() override {
        d = testdb::fresh();
        testsession::install(c(), kYear);
        for (const auto &[code, other] : std::vector<std::pair<QString, QString>>{{"1403", "Qv"}, {"2202", ""}, {"6601", ""}})
            testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", code}, {"cCode_Name", code}, {"bEnd", 1}, {"cOther", other}});
        a.open(c(), "A1");
    }
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }
    // Counts ledger entries, not vouchers. A plain receipt makes a debit and a credit entry, so a
    // result of 2 stands for one stored voucher.
    int stored(const QString &where = {}) { return testdb::count(c(), "dz_AccVouch", where); }

    // Declared before the session on purpose of order: members are destroyed in reverse, so the
    // session lets go of its login while the database's connection still exists.
    testdb::Database d;
    PzSession a;
};

// ReserveCancelNo returns the counter's value before the run, so the caller owns the numbers from
// the result plus 1 up to the result plus the count. Jq_Proc_CancelNo takes a single number and
// returns that number itself. After a reservation of 3 from 0 the first returns 0 and the next
// single call returns 4.
TEST_F(PzGenerateTest, CounterReservesRunsOfNumbersAndCreatesItsRowWhenMissing) {
    // Without the row the first reservation has to create it; a count of 0 then leaves the counter
    // at 0, so the next run starts at number 1.
    c().execute("DELETE FROM Jq_CancelNo");
    EXPECT_EQ(suite::ReserveCancelNo(c(), "PZ", "Qv", 0), 0);  // created at 0
    EXPECT_EQ(suite::ReserveCancelNo(c(), "PZ", "Qv", 3), 0);  // 1..3
    EXPECT_EQ(suite::Jq_Proc_CancelNo(c(), "PZ", "Qv"), 4);
    c().execute("UPDATE Jq_CancelNo SET iCancelNo = NULL WHERE cType = 'PZ'");
    EXPECT_EQ(suite::ReserveCancelNo(c(), "PZ", "Qv", 2), 0);  // NULL counts as 0
    // Reads the stored value as well, because the returned 0 alone would not show that the NULL
    // was replaced by 2.
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ' AND cFlag = 'Qv'").toInt(), 2);
    EXPECT_EQ(suite::Jq_Proc_CancelNo(c(), "XX", "Jq"), 1);  // another counter starts on its own
}

TEST_F(PzGenerateTest, GroupIdsFollowTheLayoutsAndCountFromTheCounter) {
    // The first argument picks the layout: 0 puts the year before "Qv", 2 starts with "Qv04" and 1
    // with "Qv25", each followed by the year. The number is filled with leading zeros to a fixed
    // width, and a number wider than that, as in the third line, is written whole and not cut.
    EXPECT_EQ(PzGroupId(0, 2026, 7), "2026Qv0000000000007");
    EXPECT_EQ(PzGroupId(2, 2026, 7), "Qv0420260000000000007");
    EXPECT_EQ(PzGroupId(1, 2026, 12345678901234LL), "Qv25202612345678901234");

    a.receipt(1, "R1", 10);
    a.receipt(1, "R2", 20);
    a.line(1, "24", "R2", "存货", "1403", 5, 0, 901);  // two reversal rows of one document: two vouchers
    a.line(1, "24", "R2", "对方", "2202", 0, 5, 901);
    a.line(1, "24", "R2", "存货", "1403", 6, 0, 902);
    a.line(1, "24", "R2", "对方", "2202", 0, 6, 902);
    // one document from two sources: two numbers, every line of it takes the later group's id
    // and layout (sources ordered without regard to case)
    a.line(1, "01", "R3", "存货", "1403", 3, 0, 0, "JSD");
    a.line(1, "01", "R3", "对方", "2202", 0, 3, 0, "Sub");
    a.line(1, "01", "R4", "存货", "1403", 4, 0, 0, "Sub");
    a.line(1, "01", "R4", "对方", "2202", 0, 4, 0, "Zy");
    // Moves the counter to 40 so that the first group gets 41. Eight groups follow: R1 is 41, R2
    // is 42, R3 takes 43 for JSD and 44 for Sub, R4 takes 45 for Sub and 46 for Zy, and the two
    // reversal rows take 47 and 48.
    suite::ReserveCancelNo(c(), "PZ", "Qv", 40);
    MakePzClue(a.ctx, false);
    // Six ids for eight numbers: 43 and 45 are used up but stand on no line, because the later
    // group of the same document overwrites them. R3 ends in the Sub group and keeps the plain
    // layout, while R4 ends in the Zy group and gets the "Qv25" one. The list is in text order, so
    // the id starting with a letter comes last.
    EXPECT_EQ(a.clues(), (QStringList{"2026Qv0000000000041", "2026Qv0000000000042", "2026Qv0000000000044",
                                      "2026Qv0000000000047", "2026Qv0000000000048", "Qv2520260000000000046"}));
    // Both reversal documents share type and code, and iQvSubID is what tells them apart: 901
    // takes 47 and 902 takes 48.
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "iQvSubID = 902 AND strClue = '2026Qv0000000000048'"), 2);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "cVouCode = 'R3' AND strClue = '2026Qv0000000000044'"), 2);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "cVouCode = 'R4' AND strClue = 'Qv2520260000000000046'"), 2);
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ'").toInt(), 48);

    // one selection mark: one voucher; a settlement line anywhere gives every group its layout
    a.line(1, "01", "R9", "存货", "1403", 1, 0, 0, "jsd");
    MakePzClue(a.ctx, true);
    // Every line has mark 1 here, so one id replaces the six older ones. R4 still has a Zy line,
    // yet the "Qv04" layout is used: a settlement source outranks a direct shipment, and the
    // lower-case "jsd" counts like "JSD".
    EXPECT_EQ(a.clues(), QStringList{"Qv0420260000000000049"});
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ'").toInt(), 49);

    // each selection mark its voucher, numbered in mark order with no mark first
    c().execute("UPDATE " + a.ctx.linesTable + " SET bSel = 2 WHERE cVouCode = 'R1'");
    // The code R2 belongs to the receipt and to both reversal documents, so this clears the mark
    // on 2 + 4 = 6 lines. They come first and get 50. Mark 1 keeps the lines of R3, R4 and R9,
    // which is 2 + 2 + 1 = 5, under 51, and the two lines of R1 with mark 2 get 52.
    c().execute("UPDATE " + a.ctx.linesTable + " SET bSel = NULL WHERE cVouCode = 'R2'");
    MakePzClue(a.ctx, true);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "cVouCode = 'R2' AND strClue = 'Qv0420260000000000050'"), 6);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "bSel = 1 AND strClue = 'Qv0420260000000000051'"), 5);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "cVouCode = 'R1' AND strClue = 'Qv0420260000000000052'"), 2);
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ'").toInt(), 52);
}

TEST_F(PzGenerateTest, MergedCluesNumberEveryMarkInOrderUpToSixtyFourMarksAndBeyond) {
    // Runs the same check with 64 and with 65 marks, so that the numbering is tried on both sides
    // of that count. The lines table is emptied for each pass, but the counter runs on.
    for (const int marks : {64, 65}) {
        c().execute("DELETE FROM " + a.ctx.linesTable);
        // marks NULL, 1 .. marks - 1, entered backwards; mark 3 has two lines, one of a direct shipment
        for (int m = marks - 1; m >= 0; --m) a.line(m, "01", QStringLiteral("R%1").arg(m), "存货", "1403", 1, 0, 0);
        a.line(3, "01", "R3b", "对方", "2202", 0, 1, 0, "zy");
        // Mark 0 only stands in for NULL while the lines are entered, because line() takes the
        // mark as an int.
        c().execute("UPDATE " + a.ctx.linesTable + " SET bSel = NULL WHERE bSel = 0");
        // a document moving no amount, under a mark of its own and under a counted one: no number, no id
        a.line(marks + 5, "01", "S1", "存货", "1403", 0, 0, 0, "jsd");
        a.line(2, "01", "S2", "存货", "1403", 0, 0, 0);
        // The second pass goes on where the first one stopped, so the expected ids are worked out
        // from the value read here and not from 0.
        const qint64 start = c().scalar("SELECT COALESCE(MAX(iCancelNo), 0) FROM Jq_CancelNo WHERE cType = 'PZ' AND cFlag = 'Qv'").toLongLong();
        MakePzClue(a.ctx, true);
        EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "cVouCode IN ('S1', 'S2') AND strClue IS NULL"), 2) << marks;
        // Removed before counting, since their NULL ids would appear in clues() as one more, empty
        // entry.
        c().execute("DELETE FROM " + a.ctx.linesTable + " WHERE cVouCode IN ('S1', 'S2')");
        EXPECT_EQ(a.clues().size(), marks) << marks;
        const auto rows = c().query("SELECT bSel, strClue FROM " + a.ctx.linesTable).rows();
        for (const auto &r : rows) {
            // NULL is the first group and mark m is group m + 1, so mark 3 gets start + 4. Both
            // lines of mark 3 are compared with that same id, and the one "zy" line gives all
            // groups layout 1.
            const qint64 rank = r.value(0).isNull() ? 1 : r.value(0).toInt() + 1;
            EXPECT_EQ(r.value(1).toString(), PzGroupId(1, kYear, start + rank)) << marks << " marks, mark " << rank - 1;
        }
        EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ' AND cFlag = 'Qv'").toLongLong(), start + marks);
    }
}

TEST_F(PzGenerateTest, OneToOneSavesBalancedVouchersWithConsecutiveNumbersAndMarksTheirSources) {
    // The first amount has a third decimal, so the balance check and the saved sums are also tried
    // on a value that is not whole cents. R3 carries selection mark 2, which makes no difference
    // here: without merging, vouchers follow the documents and not the marks.
    const int s1 = a.receipt(1, "R1", 100.004), s2 = a.receipt(1, "R2", 250), s3 = a.receipt(2, "R3", 7.5);
    // A precondition of the rest: lines that do not balance would fail the test for a reason it is
    // not about.
    ASSERT_TRUE(CheckBalance(a.ctx));
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result) << (g.messages.isEmpty() ? "" : g.messages[0].text.toStdString());
    // entries numbered per voucher, debit first
    EXPECT_EQ(testdb::count(c(), g.interfaceTable), 6);
    // Each of the three vouchers starts its own entry count, so InID 1 occurs three times as the
    // debit on 1403 and InID 2 three times as the credit. The document count idoc is 1 because
    // each voucher covers a single receipt.
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "InID = 1 AND md IS NOT NULL AND cCode = '1403' AND idoc = 1"), 3);
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "InID = 2 AND mc IS NOT NULL AND bcodeedit = 1 AND csign = '记'"), 3);

    QStringList shown;
    auto pz = a.component(g.pub, &shown);
    ASSERT_FALSE(pz->Finished());
    ASSERT_EQ(pz->vouchers().size(), 3);
    QVector<int> progress;
    // The callback gets the number of vouchers done so far, which makes 1, 2, 3 for three
    // vouchers. The return value counts the vouchers saved.
    EXPECT_EQ(pz->SaveAll([&](int done, int) { progress << done; return true; }), 3);
    EXPECT_EQ(progress, (QVector<int>{1, 2, 3}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join("; ").toStdString();

    QStringList numbers;
    for (const auto &r : c().query("SELECT DISTINCT iNo_Id FROM dz_AccVouch ORDER BY iNo_Id").rows()) numbers << r.value(0).toString();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
    for (const auto &r : c().query("SELECT iNo_Id, sum(md), sum(mc) FROM dz_AccVouch GROUP BY iNo_Id").rows())
        EXPECT_NEAR(r.value(1).toDouble(), r.value(2).toDouble(), 0.001);
    // Follows the mark from the source to the ledger: the group id in the ledger row's cPZID has
    // to be the cOutNo_Id of exactly two stored entries. The debit account arrives as cInvHead and
    // the credit account as cOppHead.
    for (int sub : {s1, s2, s3}) {
        const auto row = c().query("SELECT cPZID, cInvHead, cOppHead, iPZDate, cPZType FROM Qv_Subsidiary WHERE AutoID = ?", {sub}).rows().value(0);
        EXPECT_TRUE(row.value(0).toString().startsWith("2026Qv")) << sub;
        EXPECT_EQ(row.value(1).toString(), "1403");
        EXPECT_EQ(row.value(2).toString(), "2202");
        EXPECT_EQ(row.value(4).toString(), "记");
        EXPECT_EQ(testdb::count(c(), "dz_AccVouch", "cOutNo_Id = ?", {row.value(0)}), 2);
    }
    // The write-back marks the stock heads as well as the ledger rows, three of each.
    EXPECT_EQ(testdb::count(c(), "RdRecord01", "cPzId LIKE '2026Qv%'"), 3);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable), 0);      // saved lines leave the table
    EXPECT_EQ(testdb::count(c(), g.interfaceTable), 0);
    EXPECT_EQ(pz->pendingCount(), 0);
    int unloads = 0;
    QObject::connect(pz.get(), &ledger::clsPZ::Unload, [&](int &) { ++unloads; });
    // Close succeeds again on a closed component but announces Unload a single time, so a listener
    // that cleans up on Unload is not run twice.
    EXPECT_TRUE(pz->Close());
    EXPECT_TRUE(pz->Close());
    EXPECT_EQ(unloads, 1);
}

// A component numbers on from its own last voucher only while no other save came between: here a
// second component saves in between, and the next number is found in the ledger again.
TEST_F(PzGenerateTest, NumbersStayConsecutiveWhenAnotherSaveComesBetween) {
    a.threeReceipts();
    // Three vouchers wait in the interface table, and both components read their lists from it.
    // The second one is made after a save and therefore lists two, while the first keeps its list
    // of three as it was read.
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result);
    auto first = a.component(g.pub);
    ASSERT_EQ(first->vouchers().size(), 3);
    ASSERT_TRUE(first->SaveVoucher(0));
    auto second = a.component(g.pub);  // reads the two vouchers still waiting
    ASSERT_EQ(second->vouchers().size(), 2);
    ASSERT_TRUE(second->SaveVoucher(0));
    QString why;
    // Positions in a component's list do not shift after a save. Position 0 was stored by this
    // component and position 1 by the other one, so 2 is the voucher still waiting.
    ASSERT_TRUE(first->SaveVoucher(2, &why)) << why.toStdString();
    QStringList numbers;
    // Counts the vouchers behind every number. Had the first component simply added 1 to its own
    // last number, both would have used 2 and the list would show "2:2" with no number 3.
    for (const auto &r : c().query("SELECT iNo_Id, COUNT(DISTINCT cOutNo_Id) FROM dz_AccVouch GROUP BY iNo_Id ORDER BY iNo_Id").rows())
        numbers << r.value(0).toString() + ":" + r.value(1).toString();
    EXPECT_EQ(numbers, (QStringList{"1:1", "2:1", "3:1"}));
}

TEST_F(PzGenerateTest, TheComponentsWindowSavesEveryVoucherAndClosesOnce) {
    a.receipt(1, "R1", 10);
    a.receipt(1, "R2", 20);
    // The generation does not stop at this mark; the write-back refuses the voucher at the save.
    // That gives the window one voucher that is saved and one that is not.
    c().execute("UPDATE Qv_Subsidiary SET cPZID = 'other' WHERE cVouCode = 'R2'");  // R2 was vouchered elsewhere
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result);
    QStringList shown;
    auto pz = a.component(g.pub, &shown);
    // A QPointer turns null when its widget is destroyed, which is how the end of the test sees
    // that the window is really gone and not just hidden.
    QPointer<controls::PzVoucherWindow> w = controls::PzVoucherWindow::of(pz.get());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->table()->rowCount(), 2);
    int unloads = 0;
    QObject::connect(pz.get(), &ledger::clsPZ::Unload, [&](int &) { ++unloads; });
    // Must exist before the click, because the message box appears while the click is being
    // handled and this object records it.
    messages::ScriptedResponder boxes;
    QTest::mouseClick(w->saveAllButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), 2);  // R1's voucher; R2's refused with the reason shown
    // the save-all's one plan per statement ends with it, a voucher refused or not
    if (c().isPostgres()) {
        EXPECT_EQ(c().scalar("SELECT current_setting('plan_cache_mode')").toString(), "auto");
    }
    // The refused voucher leads to one summary box from the window, while the reason itself
    // arrives once through the Save handler's list.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(text("Y6.Qv.Pz.NotSavedList")));
    EXPECT_EQ(shown.size(), 1);
    // Column 7 shows the state of each voucher. The refused one stays pending, which is why the
    // save button has to remain enabled.
    EXPECT_EQ(w->table()->item(0, 7)->text(), text("Y6.Qv.Pz.Saved"));
    EXPECT_EQ(w->table()->item(1, 7)->text(), text("Y6.Qv.Pz.Pending"));
    EXPECT_TRUE(w->saveButton()->isEnabled());
    QTest::mouseClick(w->closeButton(), Qt::LeftButton);
    // Qt carries out a deferred deletion when control returns to an event loop, and the test has
    // none running. Delivering these events by hand destroys the window now; without it the
    // pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(pz->isClosed());
    // The window has already closed the component, so this second close must succeed without
    // another Unload.
    EXPECT_TRUE(pz->Close());
    EXPECT_EQ(unloads, 1);
}

TEST_F(PzGenerateTest, RemarkColumnsTakeTheMappedValueElseTheDefault) {
    // Adds one remark field to the setup. The archive name ties the field to a value of the line,
    // as "department" does with cDepCode; a field with an empty archive name has just its default.
    auto field = [&](const QString &name, const QString &type, const QVariant &len, const QVariant &dec, const QVariant &def,
                     const QString &archive) {
        testdb::insert(c(), "autosetfieldinf", {{"cTableCode", "CodeRemark"}, {"cFieldEName", name}, {"cFieldType", type},
                                                {"cFieldLen", len}, {"cFieldDecLen", dec}, {"cFieldDefault", def},
                                                {"isDefined", "0"}, {"cArchiveName", archive}});
    };
    field("rmDept", "文本", QVariant(), QVariant(), "DX", "department");
    field("rmRate", "数字", 18, 2, "5.5", "");
    field("rmUnused", "日期", QVariant(), QVariant(), QVariant(), "");
    // Links the fields to account 1403 alone. Entries of 2202 are expected to hold NULL in both
    // columns, although the columns exist and the fields have defaults.
    for (const char *item : {"rmDept", "rmRate"}) testdb::insert(c(), "dz_coderemarkitem", {{"cCode", "1403"}, {"RemarkItem", item}});
    a.receipt(1, "R1", 10);
    a.receipt(1, "R2", 20);
    // Only R1 gets a department, so its entry takes D1 from the line and the entry of R2 falls
    // back on the default DX. The rate has no source in the lines and is 5.5 in both.
    c().execute("UPDATE " + a.ctx.linesTable + " SET cDepCode = 'D1' WHERE cVouCode = 'R1'");
    const PzGenerateResult g = a.generate(false, "记", true);
    ASSERT_TRUE(g.result) << (g.messages.isEmpty() ? "" : g.messages[0].text.toStdString());
    EXPECT_TRUE(db::columnExists(c(), g.interfaceTable, "rmUnused"));  // every field has its column
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "cCode = '1403' AND rmDept = 'D1' AND coutid = 'R1'"), 1);
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "cCode = '1403' AND rmDept = 'DX' AND coutid = 'R2'"), 1);
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "cCode = '1403' AND rmRate = 5.5"), 2);
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "cCode = '2202' AND rmDept IS NULL AND rmRate IS NULL"), 2);

    // a field name that is no plain column name is refused with its text, and nothing is made
    c().execute("DELETE FROM " + g.interfaceTable);
    field("bad name; --", "文本", QVariant(), QVariant(), QVariant(), "");
    const PzGenerateResult bad = a.generate(false, "记", true);
    EXPECT_FALSE(bad.result);
    ASSERT_EQ(bad.messages.size(), 1);
    EXPECT_TRUE(bad.messages[0].text.contains("bad name")) << bad.messages[0].text.toStdString();
    EXPECT_EQ(testdb::count(c(), g.interfaceTable), 0);
}

// An account's auxiliary flags split its entries by the lines' values; an account without them
// folds those values away, and its control and edit marks are its own.
TEST_F(PzGenerateTest, AuxiliaryColumnsSplitOnlyTheEntriesOfAccountsThatCarryThem) {
    // Lets 1403 carry a department and the third free field, while 2202 carries neither. The next
    // update fills both values on the lines of both accounts, so any difference in the result
    // comes from the account's flags.
    c().execute("UPDATE Code SET bDept = 1, bcDefine3 = 1 WHERE cCode = '1403'");
    a.threeReceipts();
    // R1 and R3 go to D1 and R2 to D2, so the debit on 1403 splits into 10 + 30 = 40 and 20. The
    // credits on 2202 have the same departments but fold into one entry of 60 with empty auxiliary
    // columns.
    c().execute("UPDATE " + a.ctx.linesTable + " SET cDefine3 = 'x', cDepCode = CASE WHEN cVouCode = 'R2' THEN 'D2' ELSE 'D1' END");
    const PzGenerateResult g = a.generate(true);
    ASSERT_TRUE(g.result);
    const auto rows = c().query("SELECT cCode, cDept_ID, cDefine3, md, mc, ccodecontrol, bvalueedit FROM " + g.interfaceTable +
                                " ORDER BY cCode, cDept_ID")
                          .rows();
    QStringList got;
    // Builds one text per entry, with "-" for NULL so that it differs from an empty string. The
    // amounts in columns 3 and 4 go through amountOf with two decimals, so the comparison does not
    // hang on how the engine writes a number such as 40.
    for (const auto &r : rows) {
        QStringList v;
        for (int i = 0; i < r.size(); ++i)
            v << (r.value(i).isNull() ? QStringLiteral("-")
                  : i == 3 || i == 4  ? QString::number(db::amountOf(r.value(i), 2))
                                      : r.value(i).toString());
        got << v.join('|');
    }
    EXPECT_EQ(got, (QStringList{"1403|D1|x|40|-|Qv|0", "1403|D2|x|20|-|Qv|0", "2202|-|-|-|60|Qv,Hx,#|1"}));
}

TEST_F(PzGenerateTest, AllToOneMakesOneVoucherWithTheDocumentCount) {
    a.threeReceipts();
    const PzGenerateResult g = a.generate(true);
    ASSERT_TRUE(g.result);
    // the three inventory debits and the three credits fold into one entry each
    EXPECT_EQ(testdb::count(c(), g.interfaceTable), 2);
    // The document count covers all three receipts even though their lines were folded, and coutid
    // holds the code of the last one, R3.
    EXPECT_EQ(testdb::count(c(), g.interfaceTable, "idoc = 3 AND coutid = 'R3'"), 2);
    auto pz = a.component(g.pub);
    ASSERT_EQ(pz->vouchers().size(), 1);
    ASSERT_TRUE(pz->SaveVoucher(0));
    EXPECT_EQ(stored("iNo_Id = 1"), 2);
    // Three ledger rows are marked by a voucher of two entries: the write-back goes by the lines,
    // which still know their documents, and not by the folded entries.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cPZID IS NOT NULL"), 3);
}

// Documents no voucher holds, in either layout: a receipt whose lines carry no amount and a
// selected receipt that gave no line are named to the clerk, kept out of the voucher and never
// marked; a document vouchered before is not named.
TEST_F(PzGenerateTest, DocumentsWithoutAmountAreNamedAndNeitherVoucheredNorMarked) {
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "AllToOne" : "OneToOne");
        // The prefix keeps documents and tables of the two passes apart, because both passes run
        // in the same database and the first one leaves its rows behind.
        const QString p = merge ? "M" : "O";
        PzSession s;
        s.open(c(), p + "1");
        const QString L = s.ctx.linesTable;
        const int moving = s.receipt(1, p + "-R1", 10);
        // An amount of 0 gives two lines whose debit and credit are both NULL, so this document
        // has lines but nothing to post.
        const int still = s.receipt(1, p + "-R0", 0);
        const int none = s.receipt(1, p + "-R9", 5);
        const int earlier = s.receipt(1, p + "-RX", 5);
        // Takes away the lines of R9 and RX while their ledger rows stay. Both are then selected
        // documents without a line; the mark set next on RX is what sets them apart.
        c().execute("DELETE FROM " + L + " WHERE cVouCode IN (?, ?)", {p + "-R9", p + "-RX"});
        c().execute("UPDATE Qv_Subsidiary SET cPZID = 'earlier' WHERE AutoID = ?", {earlier});
        // From here on the session also knows what was picked, in rows of type, code, source and
        // ledger row id. Without this table a document that gave no line, such as R9, would leave
        // no trace in the lines table.
        s.ctx.selectionTable = "Qv_PZSelectBills" + p + "1";
        db::dropTableIfExists(c(), s.ctx.selectionTable);
        c().execute("CREATE TABLE " + s.ctx.selectionTable + " (cVouType VARCHAR(20), cVouCode VARCHAR(40), cSource VARCHAR(50), iSrcID INTEGER)");
        for (int sub : {moving, still, none, earlier})
            c().execute("INSERT INTO " + s.ctx.selectionTable + " SELECT cVouType, cVouCode, 'Sub', AutoID FROM Qv_Subsidiary WHERE AutoID = ?",
                        {sub});

        const PzGenerateResult g = s.generate(merge);
        ASSERT_TRUE(g.result);
        // One message names both documents, joined by "、", and the generation still succeeds. RX
        // is absent because it already has a mark.
        ASSERT_EQ(g.messages.size(), 1);
        EXPECT_EQ(g.messages[0].key, "Y6.Qv.Pz.NotVouchered");
        EXPECT_EQ(g.messages[0].text,
                  messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.NotVouchered", {p + "-R0、" + p + "-R9"}));
        auto pz = s.component(g.pub);
        // One voucher results in both layouts, since R1 is the only document with an amount.
        ASSERT_EQ(pz->vouchers().size(), 1);
        EXPECT_EQ(pz->SaveAll(), 1);
        EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "AutoID = ? AND cPZID IS NOT NULL", {moving}), 1);
        EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "AutoID IN (?, ?) AND cPZID IS NULL", {still, none}), 2);
        EXPECT_EQ(testdb::count(c(), "RdRecord01", "cCode = ? AND cPzId IS NOT NULL", {p + "-R0"}), 0);
        // the lines without amount stay in the workbench, in no voucher; the saved one is not named again
        EXPECT_EQ(testdb::count(c(), L), 2);
        EXPECT_EQ(testdb::count(c(), L, "cVouCode = ? AND strClue IS NULL", {p + "-R0"}), 2);
        // Asked again after the save, the check gives the same two documents. R1 is selected too
        // and its lines are gone by now, but its new mark keeps it out of the list.
        EXPECT_EQ(PzDocumentsWithoutAmount(s.ctx), (QStringList{p + "-R0", p + "-R9"}));
    }
}

// Each refusal of the generation and of the save shows its message and stores nothing.
TEST_F(PzGenerateTest, RefusalsShowTheirMessageAndStoreNothing) {
    // The seed prepares the lines for one reason of refusal, and the expected text is put together
    // from message parts around the line number or item class it names.
    struct Case {
        const char *name;
        std::function<void()> seed;
        const char *sign;
        QString expected;
    };
    const QVector<Case> cases = {
        {"no voucher type", [&] { a.receipt(1, "R1", 10); }, "", text("Y6.Qv.DORVEL.03295")},
        {"line without account",
         [&] {
             a.receipt(1, "R1", 10);
             a.line(1, "01", "R1", "对方", "", 0, 0, 0);
         },
         "记", text("Y6.Qv.DORVEL.03300") + "3" + text("Y6.Qv.DORVEL.03301")},
        {"item class the account refuses",
         [&] {
             c().execute("UPDATE Code SET bItem = 1, cAss_Item = '00' WHERE cCode = '1403'");
             a.receipt(1, "R1", 10);
             c().execute("UPDATE " + a.ctx.linesTable + " SET cItemClass = '97', cItemCode = 'P1' WHERE cCode = '1403'");
         },
         "记", text("Y6.Qv.DORVEL.03300") + "1" + text("Y6.Qv.DORVEL.03303") + "00" + text("Y6.Qv.DORVEL.03304")},
        {"no entry left", [&] { a.line(1, "01", "R1", "存货", "1403", 0, 0, 1); }, "记", text("Y6.Qv.DORVEL.03362")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Undoes the previous case: its lines, and the item flags it may have set on the accounts,
        // would otherwise cause the wrong refusal in the next one.
        c().execute("DELETE FROM " + a.ctx.linesTable);
        c().execute("UPDATE Code SET bItem = 0, cAss_Item = NULL");
        k.seed();
        const PzGenerateResult g = a.generate(false, QString::fromUtf8(k.sign));
        EXPECT_FALSE(g.result);
        ASSERT_FALSE(g.messages.isEmpty());
        // Compares the last message, which leaves room for notices that come before the refusal.
        EXPECT_EQ(g.messages.last().text, k.expected);
        EXPECT_EQ(stored(), 0);
    }
    c().execute("DELETE FROM " + a.ctx.linesTable);
    a.receipt(1, "R1", 10);
    // Makes the credits 10.01 against a debit of 10: a difference of one cent is enough to fail
    // the balance.
    a.line(1, "01", "R1", "对方", "2202", 0, 0.01, 1);
    PzMessage m;
    EXPECT_FALSE(CheckBalance(a.ctx, &m));
    EXPECT_EQ(m.text, text("Y6.Qv.DORVEL.03459"));
}

TEST_F(PzGenerateTest, ClassNinetySevenLinesTakeTheCounterpartItemTheirAccountWants) {
    // The same mismatch as in the refusal test, class 97 on an account that takes class 00, but
    // this time a counterpart exists.
    c().execute("UPDATE Code SET bItem = 1, cAss_Item = '00' WHERE cCode = '1403'");
    testdb::insert(c(), "fitem", {{"cItem_Class", "00"}, {"cItem_Name", "Projects"}, {"cTable", "fitemss00"}});
    testdb::insert(c(), "fitem", {{"cItem_Class", "97"}, {"cItem_Name", "Inventory items"}, {"cTable", "Inventory"}});
    testdb::insert(c(), "fitemss00", {{"cItemCode", "P7"}, {"cItemName", "Project seven"}});
    // Maps item I1 of class 97 to item P7 of class 00. The class row in fitem then names the
    // table, fitemss00, from which the item's name is read.
    testdb::insert(c(), "fitemcontrast", {{"cItem_Class", "97"}, {"cItemCode", "I1"}, {"ccItem_Class", "00"}, {"ccItemCode", "P7"}});
    a.receipt(1, "R1", 10);
    c().execute("UPDATE " + a.ctx.linesTable + " SET cItemClass = '97', cItemCode = 'I1'");
    EXPECT_TRUE(FillItemClassNames(a.ctx));
    const auto row = c().query("SELECT cItemClass, cItemClassName, cItemCode, cItemName FROM " + a.ctx.linesTable +
                               " WHERE cCode = '1403'").rows().value(0);
    EXPECT_EQ(row.value(0).toString(), "00");
    EXPECT_EQ(row.value(1).toString(), "Projects");
    EXPECT_EQ(row.value(2).toString(), "P7");
    EXPECT_EQ(row.value(3).toString(), "Project seven");
    QVector<PzMessage> ms;
    // The line check passes because the class was replaced beforehand, so FillItemClassNames has
    // to run before CheckPzLines.
    EXPECT_TRUE(CheckPzLines(a.ctx, &ms));
    EXPECT_TRUE(ms.isEmpty());
    // an item table that the data names but the allow-list does not know is refused
    c().execute("UPDATE fitem SET cTable = 'Oq_UserSecret' WHERE cItem_Class = '00'");
    // Clears the names so that they have to be looked up again, which leads to the table now named
    // in fitem. That ends in an exception and not in a false result.
    c().execute("UPDATE " + a.ctx.linesTable + " SET cItemName = NULL");
    EXPECT_THROW(FillItemClassNames(a.ctx), db::DbError);
}

// The ledger takes a voucher only whole: entries that no longer balance, or that are gone since the
// list was read, are refused and leave nothing behind.
TEST_F(PzGenerateTest, TheLedgerRefusesAnUnbalancedOrVanishedVoucherAndStoresNothing) {
    struct Case {
        const char *spoil;  // %1 the interface table
        db::Params values;
        const char *key;
    };
    // The first case raises a debit of 10 to 10.01 against a credit of 10; the second removes the
    // entries altogether.
    const QVector<Case> cases = {
        {"UPDATE %1 SET md = md + ? WHERE md IS NOT NULL", {0.01}, "Y6.Qv.Pz.Unbalanced"},
        {"DELETE FROM %1", {}, "Y6.Qv.Pz.Gone"},
    };
    for (const auto &[spoil, values, key] : cases) {
        SCOPED_TRACE(key);
        c().execute("DELETE FROM " + a.ctx.linesTable);
        c().execute("DELETE FROM Qv_Subsidiary");
        a.receipt(1, "R1", 10);
        const PzGenerateResult g = a.generate(false);
        ASSERT_TRUE(g.result);
        auto pz = a.component(g.pub);
        ASSERT_EQ(pz->vouchers().size(), 1);
        // Runs after the component has read its list, so the voucher looks whole in memory and the
        // save can notice the change only by going back to the stored entries.
        c().execute(QString::fromLatin1(spoil).arg(g.interfaceTable), values);
        // Taken after the spoiling, so that the comparison shows what the save itself left behind.
        const auto before = failpoint::digest(c());
        QString why;
        EXPECT_FALSE(pz->SaveVoucher(0, &why));
        EXPECT_EQ(why, text(key));
        EXPECT_EQ(failpoint::differences(before, failpoint::digest(c())), QStringList());
        EXPECT_EQ(stored(), 0);
    }
}

TEST_F(PzGenerateTest, SaveRefusalsRollBackVoucherNumberAndMarksAndKeepTheLines) {
    struct Case {
        const char *name;
        std::function<void(int sub)> spoil;
        QString expected;
    };
    // The cases go through the kinds of source document, once with the source missing and once
    // with it marked. In the second case the mark is an empty string: a source counts as free only
    // while its mark is NULL. The added lines carry no amount and come after the generation, so
    // the voucher's own entries stay balanced and the source check is what fails.
    const QVector<Case> cases = {
        {"source deleted", [&](int sub) { c().execute("DELETE FROM Qv_Subsidiary WHERE AutoID = ?", {sub}); },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceDeleted", {text("Y6.Qv.Pz.Doc.Sub")})},
        {"source vouchered elsewhere", [&](int sub) { c().execute("UPDATE Qv_Subsidiary SET cPZID = '' WHERE AutoID = ?", {sub}); },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered", {text("Y6.Qv.Pz.Doc.Sub")})},
        {"goods-shipped row gone",
         [&](int) { a.line(1, "01", "R1", "发出商品对方", "1403", 0, 0.0, 999999, "En"); },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceDeleted", {text("Y6.Qv.Pz.Doc.En")})},
        {"goods-shipped row vouchered elsewhere",
         [&](int) {
             const int en = int(c().insertReturningId(
                 "INSERT INTO Qv_EnSubsidiary (iYear, cVouType, cPZID) VALUES (?, '05', 'other') RETURNING AutoID", {kYear}));
             a.line(1, "01", "R1", "发出商品对方", "1403", 0, 0.0, en, "En");
         },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered", {text("Y6.Qv.Pz.Doc.En")})},
        {"export refund gone",
         [&](int) {
             a.line(1, "01", "R1", "对方", "2202", 0, 0.0, 0, "Yk");
             // Export refunds are found through iRdsID, which line() writes as 0, so the id is put
             // in afterwards.
             c().execute("UPDATE " + a.ctx.linesTable + " SET iRdsID = ? WHERE cSource = 'Yk'", {999999});
         },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceDeleted", {text("Y6.Qv.Pz.Doc.Yk")})},
        {"export refund vouchered elsewhere",
         [&](int) {
             // For this kind of document the mark sits in cCredenceCode and not in a cPZID column.
             const qint64 yk = c().insertReturningId("INSERT INTO yk_drawback (cCode, cCredenceCode) VALUES ('YK1', 'other') RETURNING ID");
             a.line(1, "01", "R1", "对方", "2202", 0, 0.0, 0, "Yk");
             c().execute("UPDATE " + a.ctx.linesTable + " SET iRdsID = ? WHERE cSource = 'Yk'", {yk});
         },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered", {text("Y6.Qv.Pz.Doc.Yk")})},
        {"write-down provision gone", [&](int) { a.line(1, "01", "R1", "对方", "1471", 0, 0.0, 999999, "Dec"); },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceDeleted", {text("Y6.Qv.Pz.Doc.Dec")})},
        {"write-down provision vouchered elsewhere",
         [&](int) {
             // The mark is on the head while the line refers to a row below it, so the check has
             // to go from the row up to its head.
             const qint64 head = c().insertReturningId("INSERT INTO Qv_DecReady (cDecCode, cPZID) VALUES ('D1', 'other') RETURNING ID");
             const qint64 row = c().insertReturningId("INSERT INTO Qv_DecReadys (ID, cInvCode) VALUES (?, 'I1') RETURNING AutoID", {head});
             a.line(1, "01", "R1", "对方", "1471", 0, 0.0, int(row), "Dec");
         },
         messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered", {text("Y6.Qv.Pz.Doc.Dec")})},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("DELETE FROM " + a.ctx.linesTable);
        c().execute("DELETE FROM Qv_Subsidiary");
        const int sub = a.receipt(1, "R1", 10);
        const PzGenerateResult g = a.generate(false);
        ASSERT_TRUE(g.result);
        k.spoil(sub);
        // A line added by spoil has no group id yet and would not belong to the voucher. This
        // gives it the id of the receipt's lines; max() passes over the NULL.
        c().execute("UPDATE " + a.ctx.linesTable + " SET strClue = (SELECT max(strClue) FROM " + a.ctx.linesTable + ")");
        const auto before = failpoint::digest(c());
        QStringList shown;
        auto pz = a.component(g.pub, &shown);
        QString why;
        EXPECT_FALSE(pz->SaveVoucher(0, &why));
        // One entry in the list means the write-back ran once: unlike a deadlock, a refused source
        // is not tried again.
        ASSERT_EQ(shown.size(), 1);
        // The handler's text is the error number followed directly by the message, which is why
        // other tests compare only its end. The caller of SaveVoucher gets a general text instead,
        // checked below.
        EXPECT_EQ(shown[0], QString::number(db::DbError::SourceRefused) + k.expected);
        EXPECT_TRUE(shown[0].startsWith("-2147220974"));
        EXPECT_EQ(why, text("Y6.Qv.Pz.SaveRefused"));
        EXPECT_EQ(failpoint::differences(before, failpoint::digest(c())), QStringList());
    }
}

// Two sessions hold lines of the same documents: the first save wins, the second is refused.
TEST_F(PzGenerateTest, TwoSessionsOnTheSameDocumentsVoucherThemOnce) {
    auto second = d.connect();
    PzSession b;
    // Declared after its connection, so it is destroyed first and its login does not outlive the
    // connection.
    b.open(*second, "B2");
    const int s1 = a.receipt(1, "R1", 10);
    b.line(1, "01", "R1", "存货", "1403", 10, 0, s1);
    b.line(1, "01", "R1", "对方", "2202", 0, 10, s1);
    // Both generations succeed on the same receipt, because they mark nothing in the documents.
    // The marks are written at the save, and that is where the conflict shows.
    const PzGenerateResult ga = a.generate(false), gb = b.generate(false);
    ASSERT_TRUE(ga.result);
    ASSERT_TRUE(gb.result);
    EXPECT_NE(a.clues(), b.clues());
    // Read before the save, since saved lines leave the table and their id with them.
    const QString clueA = a.clues().value(0);
    auto pa = a.component(ga.pub);
    QStringList shown;
    auto pb = b.component(gb.pub, &shown);
    EXPECT_TRUE(pa->SaveVoucher(0));
    EXPECT_FALSE(pb->SaveVoucher(0));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered",
                                                                                        {text("Y6.Qv.Pz.Doc.Sub")})));
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(c().scalar("SELECT cPZID FROM Qv_Subsidiary WHERE AutoID = ?", {s1}).toString(), clueA);
    EXPECT_EQ(testdb::count(*second, b.ctx.linesTable), 2);  // the refused voucher keeps its lines
}

// The save holds the rows of its documents before it checks them: a mark another session has
// written but not yet committed is waited for, then refuses the save (no second voucher over it).
TEST_F(PzGenerateTest, ASaveWaitsForAnotherSessionsUncommittedMarkAndIsRefused) {
    const int s1 = a.receipt(1, "R1", 10);
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result);
    QStringList shown;
    auto pz = a.component(g.pub, &shown);
    // Signals that the other transaction has written its mark and so holds the row. A save started
    // earlier could finish first and would then rightly succeed.
    std::promise<void> held;
    std::thread other([&] {
        // The thread opens a connection of its own, because the open transaction has to belong to
        // another session than the save.
        auto conn = d.connect();
        db::Transaction tx(*conn);
        conn->execute("UPDATE Qv_Subsidiary SET cPZID = 'PZ-OTHER' WHERE AutoID = ?", {s1});
        held.set_value();
        // long enough for the save to reach the row; the outcome does not depend on it
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx.commit();
    });
    held.get_future().wait();
    EXPECT_FALSE(pz->SaveVoucher(0));
    // Joined before the first ASSERT: an ASSERT that fails leaves the function, and destroying a
    // thread that is still joinable ends the whole program.
    other.join();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.SourceVouchered",
                                                                                        {text("Y6.Qv.Pz.Doc.Sub")})));
    EXPECT_EQ(c().scalar("SELECT cPZID FROM Qv_Subsidiary WHERE AutoID = ?", {s1}).toString(), "PZ-OTHER");
    EXPECT_EQ(stored(), 0);
}

// A deadlock met during the save rolls the whole save back and runs it again; after three tries
// the save fails with it and nothing of it stays.
TEST_F(PzGenerateTest, ASaveThatMeetsADeadlockIsTriedAgainWholeThreeTimesAtMost) {
    const int s1 = a.receipt(1, "R1", 10);
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result);
    const QString clue = a.clues().value(0);
    // Set up by hand instead of through component(), because this test needs a Save handler that
    // counts its calls and fails on demand.
    auto pz = std::make_unique<ledger::clsPZ>();
    auto sys = g.pub;
    pz->setGzSys(sys);
    int calls = 0, failing = 0;
    QObject::connect(pz.get(), &ledger::clsPZ::Save, [&](ledger::CurrentVouch &v, bool &ok) {
        ++calls;
        PzSaveHandler(a.ctx, v, ok);  // the write-back is done when the deadlock comes
        // Fails the next calls as many times as failing says and lets later ones through. With 3
        // all tries are used up; with 1 the second call succeeds.
        if (failing-- > 0) throw db::DbError(db::DbError::Kind::Conflict, "deadlock detected", "40P01");
    });
    bool done = false;
    pz->StartUpPz("Qv", "*QvSCPZ", 0, "CN", {}, done);
    failing = 3;
    QString why;
    EXPECT_FALSE(pz->SaveVoucher(0, &why));
    // After the last try the caller gets the database's own text and not the general refusal text.
    EXPECT_EQ(why, "deadlock detected");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(stored(), 0);
    // The write-back had set this mark in each of the three tries, so NULL here shows that the
    // rollback covers it as well as the entries.
    EXPECT_TRUE(c().scalar("SELECT cPZID FROM Qv_Subsidiary WHERE AutoID = ?", {s1}).isNull());
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable), 2);

    calls = 0;
    failing = 1;
    EXPECT_TRUE(pz->SaveVoucher(0, &why));
    EXPECT_EQ(calls, 2);
    // The count runs on over several saves. Three calls mean two repeats, and the second save adds
    // one: 2 + 1 = 3.
    EXPECT_EQ(pz->retries(), 3);  // two before the give-up, one now
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(c().scalar("SELECT cPZID FROM Qv_Subsidiary WHERE AutoID = ?", {s1}).toString(), clue);
}

// The write-back runs before the voucher is numbered; the payables detail still gets the number
// the voucher was stored under, and the lines leave the table after it has read them.
TEST_F(PzGenerateTest, PayablesDetailCarriesTheNumberTheVoucherWasStoredUnder) {
    testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", "2203"}, {"cCode_Name", "2203"}, {"bEnd", 1}, {"cOther", ""}});
    // Number 6 is taken for the same year, period and sign, so the new voucher has to become 7. In
    // an empty ledger it would be 1, which proves less.
    testdb::insert(c(), "dz_AccVouch", {{"iYear", kYear}, {"iPeriod", 3}, {"cSign", "记"}, {"iNo_Id", 6}, {"inid", 1},
                                        {"cOutNo_Id", "OLD"}, {"md", 0}, {"mc", 0}});
    const int sub = a.receipt(1, "R1", 10);
    const qint64 head = c().insertReturningId(
        "INSERT INTO PurBillVouch (cPBVCode, cPBVBillType) VALUES ('INV1', '01') RETURNING PBVID", {});
    testdb::insert(c(), "PurBillVouchs", {{"PBVID", head}});
    // The payables row is the one that has to receive sign, number, group id and account. It names
    // its invoice by type and code, here INV1, while the voucher line below carries the invoice's
    // id.
    testdb::insert(c(), "Jq_Detail", {{"cFlag", "Jq"}, {"cProcStyle", "01"}, {"cVouchType", "01"}, {"cVouchID", "INV1"}});
    // Written out because line() has no parameter for iJsdsID, the link from the line to the
    // invoice. Together with the next insert it adds a credit of 7 on 2203 and a debit of 7 on
    // 1403, so the merged voucher balances at 17.
    c().execute("INSERT INTO " + a.ctx.linesTable +
                    " (bSel, cVouType, cVouCode, cDigest, strCodeType, strCodeTypeDis, cCode, iDebitPrice, iCreditPrice, "
                    "iQvSubID, iJsdsID, bCodeFlag, cInvCode, cVouDate, cSource) "
                    "VALUES (1, '01', 'R1', 'receipt R1', ?, ?, ?, ?, ?, ?, ?, ?, 'I1', '2026-03-10 00:00:00', 'Sub')",
                {"应付", "应付", "2203", QVariant(), 7, sub, head, 2});
    c().execute("INSERT INTO " + a.ctx.linesTable +
                    " (bSel, cVouType, cVouCode, cDigest, strCodeType, strCodeTypeDis, cCode, iDebitPrice, iCreditPrice, "
                    "iQvSubID, bCodeFlag, cInvCode, cVouDate, cSource) "
                    "VALUES (1, '01', 'R1', 'receipt R1', '存货', '存货', '1403', 7, NULL, ?, 1, 'I1', '2026-03-10 00:00:00', 'Sub')",
                {sub});
    const PzGenerateResult g = a.generate(true);
    ASSERT_TRUE(g.result) << (g.messages.isEmpty() ? std::string() : g.messages[0].text.toStdString());
    const QString clue = a.clues().value(0);
    QStringList shown;
    auto pz = a.component(g.pub, &shown);
    ASSERT_TRUE(pz->SaveVoucher(0)) << shown.join("; ").toStdString();
    const auto jq = c().query("SELECT cGLSign, iGLNo_ID, cPZID, cCode FROM Jq_Detail").rows().value(0);
    EXPECT_EQ(jq.value(0).toString(), "记");
    EXPECT_EQ(jq.value(1).toInt(), 7);
    EXPECT_EQ(jq.value(2).toString(), clue);
    EXPECT_EQ(jq.value(3).toString(), "2203");
    EXPECT_GT(stored("cOutNo_Id = '" + clue + "'"), 0);
    // Equal counts mean that the entries under number 7 are those of this voucher and nothing
    // else.
    EXPECT_EQ(stored("iNo_Id = 7"), stored("cOutNo_Id = '" + clue + "'"));
    EXPECT_EQ(c().scalar("SELECT cClue FROM PurBillVouchs").toString(), clue);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable), 0);
}

// Two sessions reserving and saving at the same time on their own connections.
TEST_F(PzGenerateTest, ConcurrentSessionsGetDisjointGroupIdsAndDistinctNumbers) {
    constexpr int kDocs = 12;
    QStringList tags{"C1", "C2"};
    std::vector<PzSession> sessions(2);
    std::vector<std::unique_ptr<db::Connection>> conns;
    for (int i = 0; i < 2; ++i) {
        conns.push_back(d.connect());
        sessions[i].open(*conns.back(), tags[i]);
        for (int k = 0; k < kDocs; ++k) sessions[i].receipt(1, QStringLiteral("%1-%2").arg(tags[i]).arg(k), 10 + k);
    }
    // the connections move to the threads that use them
    for (auto &s : sessions) s.login.reset();
    conns.clear();
    std::vector<QString> failures(2);
    std::vector<std::thread> threads;
    // Each thread writes its own element of failures, and the elements are read after the join, so
    // no lock is needed. Results are passed out this way instead of being checked inside the
    // threads.
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // An exception that left the thread's function would end the program, so it is turned
            // into a text for the checks after the join.
            try {
                auto conn = d.connect();
                PzSession &s = sessions[i];
                // Both pointers have to change: the helpers of the session use c and the
                // generation uses the context's connection.
                s.c = conn.get();
                s.ctx.conn = conn.get();
                s.login = std::make_shared<host::HostLogin>();
                s.login->Login(testsession::handle(*conn), "001", QString::number(kYear), "demo", "pw", QDate(kYear, 3, 15));
                const PzGenerateResult g = s.generate(false);
                if (!g.result) {
                    failures[i] = "generation: " + (g.messages.isEmpty() ? QString() : g.messages[0].text);
                    return;
                }
                auto pz = s.component(g.pub);
                QStringList whys;
                // SaveAll returns how many vouchers were saved; fewer than 12 is a failure,
                // reported with the collected reasons.
                if (pz->SaveAll({}, &whys) != kDocs) failures[i] = "save: " + whys.join("; ");
                // The component and then the login go before the connection, which is destroyed at
                // the end of the block.
                pz.reset();
                s.login.reset();
            } catch (const std::exception &e) {
                failures[i] = QString::fromUtf8(e.what());
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    // Two sessions of 12 receipts make 24 vouchers. 24 different numbers with a highest value of
    // 24 leave no gap and no double, and the counter at 24 shows that each session reserved just
    // its own 12.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cPZID IS NOT NULL"), 2 * kDocs);
    EXPECT_EQ(c().scalar("SELECT COUNT(DISTINCT cPZID) FROM Qv_Subsidiary").toInt(), 2 * kDocs);
    EXPECT_EQ(c().scalar("SELECT COUNT(DISTINCT iNo_Id) FROM dz_AccVouch").toInt(), 2 * kDocs);
    EXPECT_EQ(c().scalar("SELECT max(iNo_Id) FROM dz_AccVouch").toInt(), 2 * kDocs);
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ' AND cFlag = 'Qv'").toInt(), 2 * kDocs);
}

// A failure at any statement of the generation or of a save leaves the database as it was
// (the reserved numbers excepted: they are committed before the generation's unit of work).
TEST_F(PzGenerateTest, AFailureAtAnyStatementLeavesTheDatabaseAsItWas) {
    a.receipt(1, "R1", 10);
    a.receipt(2, "R2", 20);
    testdb::insert(c(), "bw_CO_SubsiDiary", {{"Qv_AutoId", 1}});
    // Turns a refusal into an exception, so that the loop below can treat a generation that
    // reports failure and one that throws alike.
    auto generation = [&] {
        const PzGenerateResult g = a.generate(true);
        if (!g.result) throw std::runtime_error(g.messages.isEmpty() ? "refused" : g.messages[0].text.toStdString());
    };
    // without the counter, which the generation commits on purpose before its unit of work
    auto digest = [&] {
        auto dg = failpoint::digest(c());
        dg.erase("jq_cancelno");
        return dg;
    };
    const auto before = digest();
    // Zero disarms the failpoint. This undisturbed run counts the statements of a generation,
    // which sets how many failures the loop has to try.
    c().armFailpoint(0);
    const qint64 start = c().statementCount();
    generation();
    const qint64 count = c().statementCount() - start;
    // Guards the loop: with a count near zero it would pass without having tested anything.
    ASSERT_GT(count, 5);
    const QString T = a.pub()->interfaceTableBase() + a.login->station() + QString::number(a.login->sessionNumber());
    auto undo = [&] {
        db::dropTableIfExists(c(), T);
        db::dropTableIfExists(c(), a.ctx.workTable("Qv_CreatePzInfo"));
        c().execute("UPDATE " + a.ctx.linesTable + " SET strClue = NULL");
    };
    // Takes the undisturbed run back and then compares with the first digest. If the two differed
    // here, each later comparison would report a difference that no failed statement caused.
    undo();
    ASSERT_EQ(failpoint::differences(before, digest()), QStringList());
    // There is no undo between the rounds: a failed generation has to restore the state itself,
    // and leftovers of one round would show in the digest.
    for (qint64 n = 1; n <= count; ++n) {
        c().armFailpoint(n);
        bool threw = false;
        try {
            generation();
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_TRUE(c().failpointFired()) << n;
        // Disarmed before the digest, whose own statements must not be hit.
        c().armFailpoint(0);
        EXPECT_TRUE(threw) << n;
        EXPECT_FALSE(c().inTransaction()) << n;
        EXPECT_EQ(failpoint::differences(before, digest()), QStringList()) << "statement " << n;
    }

    // the save: statements of reading the vouchers and of the save transaction with its write-back
    const PzGenerateResult g = a.generate(false);
    ASSERT_TRUE(g.result);
    // Makes a new component for each run, so the statements that read the vouchers are among those
    // made to fail.
    auto save = [&] {
        auto pz = a.component(g.pub);
        QString why;
        if (!pz->SaveVoucher(0, &why)) throw std::runtime_error(why.toStdString());
    };
    const failpoint::Result r = failpoint::atEveryStatement(c(), save);
    EXPECT_TRUE(r.wrote);
    EXPECT_GT(r.statements, 7);  // the save (five statements with the reading) and its write-back ran
    EXPECT_EQ(r.faults, QStringList());
}

// Each ledger row takes the accounts of the kinds of lines that reach it and keeps the others;
// the voucher's mark, date, type and digest come with inventory and variance lines only.
TEST_F(PzGenerateTest, TheWriteBackWritesEachLedgerRowTheAccountsOfItsLinesKinds) {
    const QString G = "2026Qv0000000000077";
    // All account columns start as "old", so a column the write-back should leave alone can be
    // told from one it overwrote.
    auto row = [&](const QVariant &mark) {
        return static_cast<int>(c().insertReturningId(
            "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cVouCode, cPZID, cInvHead, cDifHead, cOppHead, "
            "cMaterialHead, cProcessHead) VALUES (?, 3, '01', 'R1', ?, 'old', 'old', 'old', 'old', 'old') RETURNING AutoID",
            {kYear, mark}));
    };
    auto line = [&](int sub, const QString &kind, const QVariant &dis, const QString &code, const QString &source,
                    const QString &clue) {
        testdb::insert(c(), a.ctx.linesTable, {{"cVouType", "01"}, {"cVouCode", "R1"}, {"strCodeType", kind}, {"strCodeTypeDis", dis},
                                               {"cCode", code}, {"iQvSubID", sub}, {"cSource", source}, {"strClue", clue}});
    };
    struct Case {
        const char *what;
        QVariant mark;  // the row's mark before
        QVector<std::tuple<QString, QVariant, QString, QString>> lines;  // kind, display kind, account, source
        QStringList expected;  // cPZID, cInvHead, cDifHead, cOppHead, cMaterialHead, cProcessHead, cPZType, cPZDigest
    };
    // Display kind and source decide the columns. Outsourced material goes to cOppHead and
    // cMaterialHead, but from a direct shipment to cOppHead alone; estimated payables go to
    // cOppHead and cProcessHead. An inventory line without display kind still brings the mark but
    // no account, voucher type or digest.
    const QVector<Case> cases = {
        {"inventory and counterpart", {}, {{"存货", "存货", "1403", "Sub"}, {"对方", "对方", "2202", "Sub"}},
         {G, "1403", "old", "2202", "old", "old", "记", "receipt"}},
        {"variance", {}, {{"材料价差", "材料价差", "1404", "Sub"}}, {G, "old", "1404", "old", "old", "old", "记", "receipt"}},
        {"outsourced material", {}, {{"委外材料费", "委外材料费", "1408", "JSD"}}, {G, "old", "old", "1408", "1408", "old", "", ""}},
        {"outsourced material, direct shipment", {}, {{"委外材料费", "委外材料费", "1408", "ZY"}},
         {G, "old", "old", "1408", "old", "old", "", ""}},
        {"estimated payables", {}, {{"应付暂估", "应付暂估", "2203", "Sub"}}, {G, "old", "old", "2203", "old", "2203", "", ""}},
        {"inventory without display kind", {}, {{"存货", QVariant(), "1403", "Sub"}}, {G, "old", "old", "old", "old", "old", "", ""}},
        {"already marked by this voucher", G, {{"对方", "对方", "2202", "Sub"}}, {G, "old", "old", "2202", "old", "old", "", ""}},
        {"a kind of no account column", {}, {{"人工费用", "人工费用", "5001", "Sub"}}, {G, "old", "old", "old", "old", "old", "", ""}},
        {"another voucher's line", {}, {{"存货", "存货", "1403", "Sub"}}, {"", "old", "old", "old", "old", "old", "", ""}},
    };
    QVector<int> rows;
    // The rows of all cases are prepared first and handled by one write-back, so a line that
    // touched the row of another case would show up too.
    for (const Case &cs : cases) {
        rows << row(cs.mark);
        const QString clue = QString::fromLatin1(cs.what) == "another voucher's line" ? QStringLiteral("2026Qv0000000000078") : G;
        for (const auto &[kind, dis, code, source] : cs.lines) line(rows.last(), kind, dis, code, source, clue);
    }
    // A voucher made by hand with the fields the write-back reads, which lets the test call it
    // directly without a component or a stored voucher.
    ledger::CurrentVouch cur;
    cur.fields = db::Recordset({"coutno_id", "iNo_id", "doutbilldate", "csign", "cDigest", "iPeriod"},
                               {{G, 5, "2026-03-15", "记", "receipt", 3}});
    cur.ActiveConnection = testsession::handle(c());
    WriteBackPz(a.ctx, cur);
    for (int i = 0; i < cases.size(); ++i) {
        const auto got = c().query("SELECT cPZID, cInvHead, cDifHead, cOppHead, cMaterialHead, cProcessHead, cPZType, cPZDigest, "
                                   "  CASE WHEN iPZDate IS NULL THEN 0 ELSE 1 END FROM Qv_Subsidiary WHERE AutoID = ?",
                                   {rows[i]})
                             .rows()
                             .value(0);
        QStringList values;
        for (int k = 0; k < 8; ++k) values << got.value(k).toString();
        EXPECT_EQ(values, cases[i].expected) << cases[i].what;
        // Position 6 is the voucher type. The test compares only whether a date was written, and
        // it has to be there exactly when the type is.
        EXPECT_EQ(got.value(8).toInt() == 1, !cases[i].expected[6].isEmpty()) << cases[i].what;  // the date with the mark
    }
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable, "strClue = '" + G + "'"), 0);
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable), 1);  // the other voucher's line stays
}

// Goods-shipped rows: the voucher's mark on every row its lines reach, the shipped account with
// date, type and digest from shipped lines (kinds beginning like a shipped kind count, but a line
// of a shipped kind itself wins), the counter account from counter lines; the same for
// the shipped rows of dispatch lines, whose mark comes with shipped lines only; split rows take
// their standard-cost and variance accounts.
TEST_F(PzGenerateTest, TheWriteBackWritesEachGoodsShippedRowTheAccountsOfItsLinesKinds) {
    const QString G = "2026Qv0000000000077";
    // The InID matters for dispatch lines, which reach the shipped row through it; rows meant for
    // direct goods-shipped lines get 0.
    auto enRow = [&](int inId) {
        return int(c().insertReturningId("INSERT INTO Qv_EnSubsidiary (iYear, cVouType, InID, cOutHead, cOppHead) "
                                         "VALUES (?, '05', ?, 'old', 'old') RETURNING AutoID",
                                         {kYear, inId}));
    };
    auto line = [&](int id, const QString &type, const QString &kind, const QString &dis, const QString &code, const QString &source) {
        testdb::insert(c(), a.ctx.linesTable, {{"cVouType", type}, {"cVouCode", "F1"}, {"strCodeType", kind}, {"strCodeTypeDis", dis},
                                               {"cCode", code}, {"iQvSubID", id}, {"cSource", source}, {"strClue", G}});
    };
    // goods-shipped lines
    const int both = enRow(0), counterOnly = enRow(0);
    // Two lines compete for the shipped account of this row: 1406 of the shipped kind itself and
    // 1407 of a kind that merely begins like it. 1406 has to win, and 1407 appears only as the
    // variance account of the split row.
    line(both, "05", "发出商品", "分期收款发出商品直接材料", "1406", "En");
    line(both, "05", "发出商品对方", "直接材料对方", "6401", "En");
    line(both, "05", "发出商品-材料价差", "发出商品-材料价差", "1407", "En");
    line(counterOnly, "05", "发出商品对方", "直接材料对方", "6402", "En");
    testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", both}});
    // dispatch lines on detail-ledger rows, reaching their shipped rows by type and id
    auto dispatch = [&](int id) {
        // The ledger row's ID equals the shipped row's InID, for example 701 on both, and the type
        // "05" is the same. The line carries the ledger row's AutoID, so the write-back has to go
        // through that row to find the shipped one.
        const int sub = int(c().insertReturningId(
            "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cVouCode, ID) VALUES (?, 3, '05', 'F1', ?) RETURNING AutoID",
            {kYear, id}));
        return std::pair<int, int>{sub, enRow(id)};
    };
    const auto [shipSub, shipEn] = dispatch(701);
    line(shipSub, "05", "发出商品", "直接材料", "1406", "Sub");
    line(shipSub, "05", "对方", "直接材料对方", "6403", "Sub");
    const auto [oppSub, oppEn] = dispatch(702);
    line(oppSub, "05", "对方", "直接材料对方", "6404", "Sub");

    ledger::CurrentVouch cur;
    cur.fields = db::Recordset({"coutno_id", "iNo_id", "doutbilldate", "csign", "cDigest", "iPeriod"},
                               {{G, 5, "2026-03-15", "记", "shipped", 3}});
    cur.ActiveConnection = testsession::handle(c());
    WriteBackPz(a.ctx, cur);

    struct Expect {
        const char *what;
        int id;
        QString values;  // cPZID|cOutHead|cOppHead|cPZType|cPZDigest|dated
    };
    // The counter-only row gets 6402 as shipped account too, because its kind 发出商品对方 begins like a
    // shipped kind and no better line is there. The counter line of a dispatch has the kind 对方, so
    // its row takes the counter account and keeps the old shipped account, without mark or date.
    const QVector<Expect> expected = {
        {"shipped and counter lines", both, G + "|1406|6401|记|shipped|1"},
        {"counter line only", counterOnly, G + "|6402|6402|记|shipped|1"},
        {"dispatch, shipped and counter lines", shipEn, G + "|1406|6403|记|shipped|1"},
        {"dispatch, counter line only", oppEn, "|old|6404|||0"},
    };
    for (const Expect &e : expected) {
        const auto r = c().query("SELECT cPZID, cOutHead, cOppHead, cPZType, cPZDigest, CASE WHEN iPZDate IS NULL THEN 0 ELSE 1 END "
                                 "FROM Qv_EnSubsidiary WHERE AutoID = ?",
                                 {e.id})
                           .rows()
                           .value(0);
        QStringList got;
        for (int k = 0; k < 6; ++k) got << r.value(k).toString();
        EXPECT_EQ(got.join('|'), e.values) << e.what;
    }
    // The split row keeps the accounts apart that compete in its parent: 1406 as standard cost,
    // 6401 as its counter account and 1407 as price variance, with the voucher's id in cDifPZid.
    const auto split = c().query("SELECT cInvStdCode, cInvStdOppCode, fInvPriceDifCode, cDifPZid FROM Qv_EnSubsidiary_STSub "
                                 "WHERE iQvEnSubID = ?",
                                 {both})
                           .rows()
                           .value(0);
    EXPECT_EQ(QStringList({split.value(0).toString(), split.value(1).toString(), split.value(2).toString(), split.value(3).toString()}),
              QStringList({"1406", "6401", "1407", G}));
    EXPECT_EQ(testdb::count(c(), a.ctx.linesTable), 0);
}

} // namespace

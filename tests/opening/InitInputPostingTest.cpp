// The opening-balance window's undo, checks and fetch members on the demo account, as the
// toolbar commands call them: opened from the menu, a warehouse chosen, boxes answered.
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "InitInputCommandsFixture.h"
#include "OpeningWindowFixture.h"

#include "opening/QcPost.h"

#include <gtest/gtest.h>

#include <QComboBox>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

using openingtest::kYear;

// the account as the demo leaves it: no opening start date of its own
class InitInputPosting : public openingtest::OpeningWindow {
protected:
    InitInputPosting() : OpeningWindow({{"tester", "测试员"}}, false) {}
    frmInitInput *open() { return openWindow(); }
};

// The recover command as the command tests drive it: buttons pressed, boxes answered by script.
class Recover : public commandstest::Commands {};

} // namespace

TEST_F(InitInputPosting, PostUndoAndPostAgainFromTheWindow) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->CheckSpecNoAmount());
    EXPECT_TRUE(w->CheckPlanNoCost());
    EXPECT_TRUE(w->CheckSpecNegative());
    const int opening = count("Qv_Subsidiary", "cVouType = '34' AND iYear = ?", {kYear});
    qc::QcPost post(kYear);
    ASSERT_TRUE(post.PostQc()) << post.failure().toStdString();
    // the demo year holds a year of costed documents: no undo
    EXPECT_TRUE(w->HasLaterBusiness());
    for (const char *sql : {"DELETE FROM Qv_Subsidiary WHERE iMonth <> 0 AND cVouType <> '24'", "DELETE FROM Qv_EnSubsidiary WHERE iMonth <> 0",
                            "DELETE FROM JustInVouch", "DELETE FROM CostJustVouch",
                            "DELETE FROM Qv_Summary WHERE iMonth <> 0 AND COALESCE(iperiod, 0) <> 0"})
        c().execute(sql);
    EXPECT_FALSE(w->HasLaterBusiness());

    // the undo in its own transaction on the session's connection
    QString refusal;
    EXPECT_TRUE(w->UndoQcPost(refusal)) << refusal.toStdString();
    EXPECT_FALSE(session().db().inTransaction());
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND iYear = ? AND cAccounter IS NULL", {kYear}), opening);
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kYear}), 0);
    EXPECT_EQ(count("AccInformation", "cSysID = 'Qv' AND cName = 'bKovin' AND cValue = 'False'"), 1);
    qc::QcPost again(kYear);
    EXPECT_TRUE(again.PostQc()) << again.failure().toStdString();

    // business after the opening: undo no longer offered
    c().execute("INSERT INTO CostJustVouch (cCode, dCJVDate) VALUES ('C1', '2024-06-01')");
    EXPECT_TRUE(w->HasLaterBusiness());
}

TEST_F(InitInputPosting, ChecksRefuseBadOpeningsAndAFailedQueryIsShown) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    c().execute("UPDATE Qv_Subsidiary SET iAInPrice = NULL WHERE AutoID = (SELECT MIN(q.AutoID) FROM Qv_Subsidiary q "
                "INNER JOIN Inventory i ON i.cInvCode = q.cInvCode WHERE i.cValueType = '个别计价法' AND q.cVouType = '34')");
    if (count("Qv_Subsidiary", "iAInPrice IS NULL AND cVouType = '34'") == 1) {
        EXPECT_FALSE(w->CheckSpecNoAmount());
    }
    ScriptedResponder answers;
    c().execute("DROP VIEW InvCheckFreeQv870");
    EXPECT_FALSE(w->CheckPlanNoCost());
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.lastText().startsWith(msg("Y6.Qv.Check.Failed").section(QStringLiteral("{0}"), 0, 0)));
    EXPECT_EQ(answers.shown()[0].style, messages::IconError);
}

TEST_F(InitInputPosting, FetchSaysWhyNothingCanBeFetchedAndChangesNothing) {
    setOption("Wj", "dWjStartDate", "2024-06-01");
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    const failpoint::Digest before = failpoint::digest(c());
    ScriptedResponder answers;
    int ask = 0, yes = 1;
    EXPECT_FALSE(w->Existqcdate(ask));  // no question when nothing can be fetched
    w->Existqcdate(yes);
    w->GetFromKc();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Fetch.CostingEarlier"));
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

TEST_F(InitInputPosting, FetchReplacesTheWarehousesUnpostedRowsFromStock) {
    const QString start = c().scalar("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'dQvStartDate'").toString();
    setOption("Wj", "dWjStartDate", start);
    c().execute("DELETE FROM Dz_mend WHERE iPeriod = 0");  // purchasing's opening not posted: stock documents alone
    c().execute("INSERT INTO RdRecord34 (ID, cVouchType, cCode, dDate, cWhCode, bRdFlag) VALUES (9001, '34', 'KC1', '2023-12-31', '01', 1)");
    c().execute("INSERT INTO RdRecords34 (ID, cInvCode, iQuantity, iUnitCost, iPrice) "
                "SELECT 9001, MIN(cInvCode), 5, 2, 10 FROM Inventory WHERE cValueType = '全月平均法'");
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    int ask = 0, yes = 1;
    const bool had = w->Existqcdate(ask);
    EXPECT_EQ(had, count("Qv_Subsidiary", "cWhCode = '01' AND cVouType = '34' AND cAccounter IS NULL AND iYear = ?", {kYear}) > 0);
    w->Existqcdate(yes);
    ScriptedResponder answers;
    w->GetFromKc();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(count("Qv_Subsidiary", "cWhCode = '01' AND cVouType = '34' AND cAccounter IS NULL AND iYear = ?", {kYear}), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouCode = 'KC1' AND iAInQuantity = 5 AND iInCost = 2 AND iMonth = 0 AND iYear = ?", {kYear}), 1);
}

// A later year: the recover command asks first. While the question is open another session
// (the test's own connection) books a document; the user says Yes, and the undo, looking again
// under its locks, refuses with the reason and changes nothing. Without the document the same
// command undoes the year.
TEST_F(Recover, RefusesBusinessBookedWhileItsQuestionWasOpen) {
    onlyTheOpening();
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    ASSERT_NO_FATAL_FAILURE(postFromTheWindow(w));
    startTheYearBefore();

    failpoint::Digest booked;
    {
        ScriptedResponder answers;  // Yes to the question
        const messages::MessageService::Responder scripted = messages::ms().responder();
        messages::ms().setResponder([&](const QString &text, int style, const QString &title, QWidget *parent) {
            if (text == msg("Y6.Qv.Opening.Undo.Confirm")) {
                c().execute("INSERT INTO Qv_Subsidiary (cVouCode, iYear, iMonth, cVouType, cWhCode, cInvCode, iAInQuantity, iAInPrice) "
                            "SELECT 'LATER1', iYear, 3, '01', cWhCode, cInvCode, 1, 1 FROM Qv_Subsidiary "
                            "WHERE cVouType = '34' AND iYear = ? LIMIT 1",
                            {kYear});
                booked = failpoint::digest(c());
                booked.erase("oq_task");  // the command's own function lock, given up at its end
            }
            return scripted(text, style, title, parent);
        });
        press(w, "recover");
        messages::ms().setResponder(scripted);
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Opening.Undo.Confirm"));
        EXPECT_EQ(answers.shown()[0].answer, messages::AnswerYes);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Opening.Undo.LaterBusiness"));
    }
    ASSERT_FALSE(booked.empty());
    failpoint::Digest after = failpoint::digest(c());
    after.erase("oq_task");
    const QStringList changed = failpoint::differences(booked, after);
    EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_EQ(tasks("ASM3102"), 0);

    c().execute("DELETE FROM Qv_Subsidiary WHERE cVouCode = 'LATER1'");
    {
        ScriptedResponder answers;
        ASSERT_TRUE(press(w, "recover"));
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00739"));
    }
    EXPECT_FALSE(session().blnQcPosted);
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kYear}), 0);
    EXPECT_EQ(count("Qv_HisOption", "iYear = ?", {kYear - 1}), 1);
    EXPECT_EQ(count("AccInformation_Year", "cName = 'OpenAccFlag' AND cValue = '2' AND iYear = ?", {kYear}), 1);
}

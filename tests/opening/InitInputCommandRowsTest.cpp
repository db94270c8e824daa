// The row commands of the opening-balance window with the rows they really add and delete, the
// whole-grid check behind Save: run once the window's row procedures are in.
#include "InitInputCommandsFixture.h"
#include "ScriptedAnswers.h"

#include "controls/SmallControls.h"

#include <QLineEdit>

using namespace ledgerwick;
using namespace commandstest;
using messages::ScriptedResponder;

// All three ways in share one grid, so each pass counts the rows afresh and deletes its empty row
// before the next. With 5 rows (header, three data rows, totals at index 4) an Add makes 6: the
// empty row takes index 4, where the totals stood, and the totals text is found at 5.
TEST_F(Commands, AddPutsAnEmptyRowAboveTheTotalsRowFromEveryWayIn) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    const QString total = g->TextMatrix(g->Rows() - 1, 1);
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"Add", [&] { press(w, "Add"); }},
        {"Ctrl+I", [&] { QTest::keyClick(g, Qt::Key_I, Qt::ControlModifier); }},
        {"mnuAdd", [&] { QString n = "mnuAdd"; w->PopMenuMgr_Click(n); }},
    };
    for (const auto &[name, run] : ways) {
        const int rows = g->Rows();
        // Starting from row 1 gives the Row() check below its meaning: the command itself has to
        // move the cursor down to the new row.
        g->setRow(1);
        g->setFocus();
        run();
        ASSERT_EQ(g->Rows(), rows + 1) << name;
        EXPECT_EQ(g->TextMatrix(rows - 1, 1), "") << name;
        EXPECT_EQ(g->TextMatrix(rows, 1), total) << name;
        EXPECT_EQ(g->Row(), rows - 1) << name;
        EXPECT_EQ(g->Col(), 1) << name;
        // the empty row goes again before the next way in
        QString del = "mnuDelete";
        ScriptedResponder answers;
        answers.answer(messages::AnswerOk);
        w->PopMenuMgr_Click(del);
    }
    // Three additions and three deletions leave one lock entry for this user, so taking the lock
    // for each command doesn't pile up entries.
    EXPECT_EQ(tasks("ASM310102", "tester"), 1);
}

TEST_F(Commands, AddToAnEmptyGridBringsTheTotalsRow) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    auto *cls = w->findChild<QLineEdit *>(QStringLiteral("txtInvCls"));
    // The class filter has to be in place before the warehouse is chosen, because that choice
    // reads the rows. With no row matching, the grid holds its header alone; Add then brings two
    // rows, the blank one at 1 and the totals at 2.
    cls->setText(QStringLiteral("NOCLASS"));
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->Rows(), 1);
    // Cleared here so that the flag found set further down can come from Add alone.
    session().blnEdited = false;
    press(w, "Add");
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(2, 1), msg("Y6.Qv.Kovin.00500"));
    EXPECT_EQ(g->Row(), 1);
    EXPECT_TRUE(session().blnEdited);
    // the added row left blank holds nothing to keep: the window closes without a question and
    // lets its locks go
    const QPointer<frmInitInput> alive(w);
    ScriptedResponder answers;
    closeWindow(w);
    EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
    // closeWindow flushes deferred deletions, so the window may already be destroyed, which leaves
    // the QPointer null. Either that or an unloaded window counts as closed.
    EXPECT_TRUE(!alive || !alive->isLoaded());
    EXPECT_EQ(tasks("ASM310101"), 0);
    EXPECT_EQ(tasks("ASM310102"), 0);
}

TEST_F(Commands, ClosingOverATypedRowThatIsRefusedKeepsTheWindowAndItsLocks) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    const QString inv = g->TextMatrix(1, qc::ColInvCode);
    press(w, "Add");
    const int r = g->Row();
    // an inventory typed, neither quantity nor amount
    g->setCol(qc::ColInvCode);
    g->setFocus();
    // Return on the grid opens the cell's editor and Return inside the editor commits the text, so
    // the value takes the same path as one typed by a user.
    QTest::keyClick(g, Qt::Key_Return);
    auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
    ASSERT_TRUE(ed);
    typeText(ed, inv);
    QTest::keyClick(ed, Qt::Key_Return);
    ASSERT_EQ(g->TextMatrix(r, qc::ColInvCode), inv);
    {
        ScriptedResponder answers;
        answers.answer(messages::AnswerYes);  // save: the row's check refuses it
        closeWindow(w);
        // Two boxes are expected: the save question, which the script answers with Yes, and the
        // refusal of the row. One answer is queued, for the question.
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Close.SaveWork"));
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00566"));
    }
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(tasks("ASM310102", "tester"), 1);
    // The refused row is taken straight out of the grid, so that a later close doesn't meet it and
    // ask again.
    g->RemoveItem(r);
}

// Each way in runs twice on the same stored row: Cancel must leave the grid alone, OK must remove
// the row. The AutoID is read before either run, because afterwards the grid no longer holds it;
// the rows of Qv_Subsidiary_STSub are looked up by the same number.
TEST_F(Commands, DeleteAsksThenRemovesTheStoredRowFromEveryWayIn) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"Delete", [&] { press(w, "Delete"); }},
        {"Ctrl+D", [&] { QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier); }},
        {"mnuDelete", [&] { QString n = "mnuDelete"; w->PopMenuMgr_Click(n); }},
    };
    for (const auto &[name, run] : ways) {
        ASSERT_GE(g->Rows(), 3) << name;
        g->setRow(1);
        g->setFocus();
        const qint64 id = g->TextMatrix(1, qc::ColAutoId).toLongLong();
        const int rows = g->Rows();
        {
            ScriptedResponder answers;
            answers.answer(messages::AnswerCancel);
            run();
            ASSERT_EQ(answers.shown().size(), 1) << name;
            EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00573")) << name;
            EXPECT_EQ(g->Rows(), rows) << name;
        }
        ScriptedResponder answers;
        answers.answer(messages::AnswerOk);
        run();
        EXPECT_EQ(count("Qv_Subsidiary", QStringLiteral("AutoID = ?"), {id}), 0) << name;
        EXPECT_EQ(count("Qv_Subsidiary_STSub", QStringLiteral("iQvSubID = ?"), {id}), 0) << name;
        EXPECT_TRUE(session().blnEdited) << name;
        // The totals row goes together with the last data row. From 5 rows a deletion leaves 4,
        // but from 3 (header, one data row, totals) it leaves the header alone, 1 and not 2.
        if (rows > 3) EXPECT_EQ(g->Rows(), rows - 1) << name;
        else EXPECT_EQ(g->Rows(), 1) << name;
        // A warehouse emptied by this pass is replaced by another, since the next way in needs at
        // least one data row to delete.
        if (g->Rows() < 3) chooseWarehouse(w, "06");
    }
}

TEST_F(Commands, DeleteMenusDeleteTheSelectionOrEveryRow) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->Rows(), 5);
    const qint64 first = g->TextMatrix(1, qc::ColAutoId).toLongLong();
    const qint64 second = g->TextMatrix(2, qc::ColAutoId).toLongLong();
    // The selection runs upwards, from row 2 back to row 1, so the command can't take the current
    // row as the top of the range. Two of the 5 rows go and 3 stay.
    g->setRow(2);
    g->setRowSel(1);
    {
        ScriptedResponder answers;
        answers.answer(messages::AnswerOk);
        pressMenu(w, "Delete", "delete");
        EXPECT_EQ(answers.shown().size(), 1);  // one question for the whole selection
    }
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(count("Qv_Subsidiary", QStringLiteral("AutoID IN (?, ?)"), {first, second}), 0);
    {
        ScriptedResponder answers;
        answers.answer(messages::AnswerOk);
        pressMenu(w, "Delete", "deleteall");
    }
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(count("Qv_Subsidiary", QStringLiteral("cWhCode = '01' AND cVouType = '34' AND iYear = ?"), {kYear}), 0);
}

TEST_F(Commands, SaveShowsTheWholeGridCheckAndReadsTheRowsAgainWhenItPasses) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    // two rows of one first-in-first-out inventory with quantities of opposite sign
    const int rows = g->Rows();
    // These writes change grid cells and not the stored rows. That is why choosing the warehouse
    // again, further down, brings back rows that pass the check.
    g->setTextMatrix(2, 1, g->TextMatrix(1, 1));
    g->setTextMatrix(1, qc::ColQuantity, QStringLiteral("5"));
    g->setTextMatrix(2, qc::ColQuantity, QStringLiteral("-2"));
    w->valueTypeLabel()->setCaption(msg("Y6.Qv.Kovin.00559"));
    session().blnEdited = true;
    {
        ScriptedResponder answers;
        press(w, "Save");
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Kovin.00560"));
        EXPECT_EQ(answers.shown()[0].style, messages::IconError);
        EXPECT_EQ(answers.shown()[1].text, msg("Y6.Qv.Kovin.00720"));
    }
    // The flag stays set after a failed check, so the window still counts the changes as unsaved.
    EXPECT_TRUE(session().blnEdited);
    EXPECT_EQ(g->TextMatrix(2, qc::ColQuantity), "-2");  // the grid as it was

    chooseWarehouse(w, "01");
    // The fresh read left nothing edited, and Save does nothing without changes, so the flag is
    // raised by hand to reach the check.
    session().blnEdited = true;
    ScriptedResponder answers;
    press(w, "Save");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00721"));
    EXPECT_FALSE(session().blnEdited);
    EXPECT_EQ(g->Rows(), rows);
}

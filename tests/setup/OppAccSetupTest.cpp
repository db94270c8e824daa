/*
 * Drives an account setup window as a clerk would and compares three views of the result: the
 * grid's cells, the rows in Qv_OppHead and the messages shown. Rows meant to be listed are stored
 * before open(), because opening the window loads the list. Typed values live in the grid until
 * the cursor leaves the row; EndEdit performs that leave and returns 0 when the cursor may go, 1
 * when it is held. Scripted answers are queued before the action that asks the question, since the
 * dialog is answered inside that call. AutoID links a grid row to its stored row, and an empty
 * AutoID marks a row not stored yet.
 */
#include "OppAccFixture.h"
#include "ScriptedAnswers.h"

#include "opening/frmInitFind.h"
#include "reference/PickDialog.h"
#include "reports/GridPrintService.h"
#include "setup/OppAccStore.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPrintPreviewDialog>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using ledgerwick::frmOppAccSetup;
using messages::ScriptedResponder;

namespace {
// Refusal for a row whose department, receipt/issue type and inventory class are all empty. It is
// compared literally, while the other messages are looked up by key.
const QString kNoKey = QStringLiteral("部门、收发类别、存货分类至少要输入一项。");
// Resolves a catalogue key through the message service, so an expectation names the message and
// does not repeat its wording.
QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }
} // namespace

TEST_F(OppAcc, ListShowsTheYearsRowsWithNamesOfTheLoginYearsChart) {
    {
        // The block closes this window before the rows are stored; the second open() below loads
        // the list afresh.
        auto w = open();
        EXPECT_EQ(grid(*w)->Rows(), 1);  // no rows: the header only
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), text("Y6.Qv.DORVEL.01764"));
    }
    const qint64 id = storeRow({{"cDepCode", "01"}, {"cRdCode", "11"}, {"cInvCCode", "01"}, {"cOppHead", "1403"},
                                {"cOiqtCode", "9999"}, {"cOTaxRefundCode", "1405"}});
    // A row of the previous year. The grid must still show one data row below, so the list is
    // restricted to the login year.
    testdb::insert(*d.conn, "Qv_OppHead", {{"iYear", kYear - 1}, {"cDepCode", "02"}});
    auto w = open();
    ASSERT_EQ(grid(*w)->Rows(), 2);
    EXPECT_EQ(cell(*w, 1, "AutoID"), QString::number(id));
    EXPECT_EQ(cell(*w, 1, "cDepName"), QStringLiteral("采购部"));
    EXPECT_EQ(cell(*w, 1, "cRdName"), QStringLiteral("采购入库"));
    EXPECT_EQ(cell(*w, 1, "cInvCName"), QStringLiteral("原材料"));
    EXPECT_EQ(cell(*w, 1, "cOppMaterial"), QStringLiteral("原材料"));
    EXPECT_EQ(cell(*w, 1, "fOTaxRefund"), QStringLiteral("库存商品"));
    EXPECT_EQ(cell(*w, 1, "cOiqtCode"), QStringLiteral("9999"));
    EXPECT_EQ(cell(*w, 1, "cOiqt"), QString());  // the code exists only in another year
    // The count is pinned because other expectations address columns by their position in this
    // list, such as 21 to 46 for the variance columns.
    EXPECT_EQ(w->strFieldKeys().split(',').size(), 49);
    EXPECT_TRUE(w->blnSaved());
}

// Only the exact value "0" hides columns. "1", "2" and an empty option all leave every checked
// column visible, so a missing setting must not be treated as zero.
TEST_F(OppAcc, VarianceColumnsHideOnlyWhenTheMethodIsZero) {
    for (const QString &v : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QString()}) {
        setOption("Kj", "ICYFTMethod", v);
        auto w = open();
        controls::VouchList *g = grid(*w);
        const QStringList keys = w->strFieldKeys().split(',');
        for (int i = 1; i < keys.size(); ++i) {
            // A hidden column keeps its place in the grid with width 0, so column indexes do not
            // shift when the option changes.
            const bool hidden = g->ColWidth(g->GetColIndex(keys[i])) == 0;
            // With option "0", positions 21 and 46 are the first and last hidden ones: 20 and 47
            // must stay visible.
            EXPECT_EQ(hidden, v == "0" && i >= 21 && i <= 46) << keys[i].toStdString() << " option " << v.toStdString();
        }
    }
}

TEST_F(OppAcc, ClerkTypesARowAndItIsSavedWhenTheCursorLeaves) {
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    ASSERT_EQ(grid(*w)->Rows(), 2);
    EXPECT_FALSE(w->blnSaved());
    // Surrounding blanks are trimmed before the code is checked, so " 11 " ends up as "11" and
    // finds its name.
    type(*w, 1, "cRdCode", " 11 ");
    type(*w, 1, "cOppHead", QStringLiteral("  1403 "));
    type(*w, 1, "cOTaxRefundCode", QStringLiteral("库存商品"));  // a name designates its code
    EXPECT_EQ(cell(*w, 1, "cRdCode"), "11");
    EXPECT_EQ(cell(*w, 1, "cRdName"), QStringLiteral("采购入库"));
    EXPECT_EQ(cell(*w, 1, "cOppHead"), "1403");
    EXPECT_EQ(cell(*w, 1, "cOTaxRefundCode"), "1405");
    EXPECT_EQ(cell(*w, 1, "fOTaxRefund"), QStringLiteral("库存商品"));
    EXPECT_EQ(stored(), 0);  // nothing is written before the row is left

    EXPECT_EQ(grid(*w)->EndEdit(), 0);
    EXPECT_TRUE(answers.shown().isEmpty());
    ASSERT_EQ(stored(), 1);
    const db::Recordset rs = d.conn->query(QStringLiteral("SELECT * FROM Qv_OppHead"));
    // The id given by the database is written back to the grid. Without it the next leave would
    // insert a second row where it should update this one.
    EXPECT_EQ(cell(*w, 1, "AutoID"), rs.value("AutoID").toString());
    // Columns nobody filled are stored as NULL, not as empty strings; the later queries with IS
    // NULL depend on that.
    EXPECT_TRUE(rs.isNull("cDepCode"));
    EXPECT_TRUE(rs.isNull("cInvCCode"));
    EXPECT_TRUE(rs.isNull("cProcessHead"));
    EXPECT_EQ(rs.text("cRdCode"), "11");
    EXPECT_EQ(rs.text("cOppHead"), "1403");
    EXPECT_EQ(rs.toInt("iYear"), kYear);
    EXPECT_TRUE(w->blnSaved());
    EXPECT_TRUE(asked.contains("Qv100/3"));

    // the stored row is updated on the next leave, under its own id; blanks store NULL
    type(*w, 1, "cOppHead", QStringLiteral("   "));
    // Blanks alone count as clearing the cell, and the name that belongs to the code goes with it.
    EXPECT_EQ(cell(*w, 1, "cOppHead"), QString());
    EXPECT_EQ(cell(*w, 1, "cOppMaterial"), QString());
    type(*w, 1, "cDepCode", "02");
    EXPECT_EQ(grid(*w)->EndEdit(), 0);
    ASSERT_EQ(stored(), 1);
    EXPECT_EQ(stored("AutoID = ? AND cDepCode = '02' AND cOppHead IS NULL", {cell(*w, 1, "AutoID").toLongLong()}), 1);
}

// Walks through the ways a row save can fail. A full copy and a row that has vanished hold the
// cursor (EndEdit 1); a clash of keys found after writing lets it go (EndEdit 0). In none of these
// cases may the stored data change.
TEST_F(OppAcc, RowSaveRefusalsKeepTheDatabaseAndTheCursorAsTheyWere) {
    const qint64 a = storeRow({{"cDepCode", "01"}, {"cRdCode", "11"}, {"cOppHead", "1403"}});
    const qint64 b = storeRow({{"cDepCode", "02"}, {"cRdCode", "11"}});
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    ASSERT_EQ(g->Rows(), 3);

    // a copy of a stored row in all 24 columns: refused before anything is written
    click(*w, "Add");
    // The cursor stood on row 1, so the new row becomes row 2 and pushes b down to row 3. The
    // steps below rely on these positions.
    ASSERT_EQ(g->Row(), 2);
    type(*w, 2, "cDepCode", "01");
    type(*w, 2, "cRdCode", "11");
    type(*w, 2, "cOppHead", "1403");
    EXPECT_EQ(g->EndEdit(), 1);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02599"));
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(g->Row(), 2);

    // the same keys with another account: inserted, found twice by the year scan, rolled back;
    // the cursor moves on and the row is again not stored
    type(*w, 2, "cOppHead", "1405");
    EXPECT_EQ(g->EndEdit(), 0);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02299"));
    EXPECT_EQ(answers.shown().last().style, 0);
    EXPECT_EQ(stored(), 2);
    // The rolled-back insert must not leave its id in the grid; otherwise the next save would try
    // to update a row that does not exist.
    EXPECT_EQ(cell(*w, 2, "AutoID"), QString());
    EXPECT_FALSE(w->blnSaved());

    // a stored row changed to another row's keys: rolled back, it keeps its id and old values
    type(*w, 3, "cDepCode", "01");
    g->setRow(3);
    EXPECT_EQ(g->EndEdit(), 0);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02299"));
    EXPECT_EQ(cell(*w, 3, "AutoID"), QString::number(b));
    EXPECT_EQ(stored("AutoID = ? AND cDepCode = '02'", {b}), 1);

    // a stored row deleted meanwhile
    d.conn->execute(QStringLiteral("DELETE FROM Qv_OppHead WHERE AutoID = ?"), {a});
    g->setRow(1);
    // Row 1 was never typed into, yet leaving it attempts a save while the window has unsaved
    // work, and that save finds the id gone.
    EXPECT_EQ(g->EndEdit(), 1);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02598"));
    EXPECT_EQ(stored(), 1);
}

TEST_F(OppAcc, RowWithoutAnyKeyIsRefusedWithTheCursorOnTheDepartment) {
    // cInvCode is not one of the three key columns, so this row is listed but has no key.
    storeRow({{"cInvCode", "001"}, {"cOppHead", "1403"}});  // imported without keys
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    type(*w, 1, "cOppHead", "1405");
    g->setCol(col(*w, "cOppHead"));
    QTest::keyClick(g, Qt::Key_Down);  // nothing below: EndEdit is what leaves
    EXPECT_EQ(g->EndEdit(), 1);
    EXPECT_EQ(answers.lastText(), kNoKey);
    EXPECT_EQ(answers.shown().last().style, 48);
    // The refusal moves the cursor from the account column to the department, the first place
    // where a key can be entered.
    EXPECT_EQ(g->Col(), col(*w, "cDepCode"));
    EXPECT_EQ(stored("cOppHead = '1403'"), 1);

    // blanks typed into a key clear it and do not count as a key
    type(*w, 1, "cRdCode", "   ");
    EXPECT_EQ(cell(*w, 1, "cRdCode"), QString());
    EXPECT_EQ(g->EndEdit(), 1);
    EXPECT_EQ(answers.lastText(), kNoKey);
}

// SQL does not treat two NULLs as equal, so a plain comparison of key columns would miss this
// pair. An empty department has to match an empty department.
TEST_F(OppAcc, RowsWithAnEmptyDepartmentAndEqualOtherKeysAreDuplicates) {
    storeRow({{"cRdCode", "11"}, {"cInvCCode", "01"}, {"cOppHead", "1403"}});
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    type(*w, 2, "cRdCode", "11");
    type(*w, 2, "cInvCCode", "01");
    // The stored row has account 1403 and the new one has none, so this is a clash of keys and not
    // a full copy: the cursor may leave, but the row is rolled back.
    EXPECT_EQ(grid(*w)->EndEdit(), 0);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02299"));
    EXPECT_EQ(stored(), 1);
}

// Each refused code gives exactly one message and the old code returns. For three groups the name
// returns as well; for cRdCode the name stays empty.
TEST_F(OppAcc, TypedCodesAreCheckedPerGroup) {
    ScriptedResponder answers;
    storeRow({{"cDepCode", "01"}, {"cRdCode", "11"}, {"cInvCCode", "01"}, {"cOppHead", "1403"}});
    auto w = open();
    struct Case {
        const char *key, *name, *typed, *message;
        QString codeAfter, nameAfter;
    };
    // The cases share one grid row. That works because every refusal puts the old code back, so
    // the next case starts from the same codes.
    const Case cases[] = {
        {"cRdCode", "cRdName", "1", "Y6.Qv.DORVEL.02586", "11", ""},  // not an end entry: both emptied, value back
        {"cDepCode", "cDepName", "99", "Y6.Qv.DORVEL.02591", "01", QStringLiteral("采购部")},
        {"cInvCCode", "cInvCName", "zz", "Y6.Qv.DORVEL.01721", "01", QStringLiteral("原材料")},
        {"cOppHead", "cOppMaterial", "9999", "Y6.Qv.DORVEL.01722", "1403", QStringLiteral("原材料")},
    };
    for (const Case &c : cases) {
        // Forgets the previous case's message, so the size check below counts this case alone.
        answers.clear();
        type(*w, 1, c.key, c.typed);
        ASSERT_EQ(answers.shown().size(), 1) << c.key;
        EXPECT_EQ(answers.lastText(), text(c.message)) << c.key;
        EXPECT_EQ(answers.shown().last().style, 0);
        EXPECT_EQ(cell(*w, 1, c.key), c.codeAfter) << c.key;
        EXPECT_EQ(cell(*w, 1, c.name), c.nameAfter) << c.key;
    }
    // clearing a department empties its name, with no message
    answers.clear();
    type(*w, 1, "cDepCode", QString());
    EXPECT_EQ(cell(*w, 1, "cDepName"), QString());
    EXPECT_TRUE(answers.shown().isEmpty());
    // a lower-level class is accepted for the class group
    type(*w, 1, "cInvCCode", " 02");
    EXPECT_EQ(cell(*w, 1, "cInvCCode"), "02");
    EXPECT_EQ(cell(*w, 1, "cInvCName"), QStringLiteral("产成品"));
}

TEST_F(OppAcc, LookupsFillTheCodeAndItsNameColumn) {
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    controls::VouchList *g = grid(*w);
    reference::ScriptedChooser chooser;
    // The picks are consumed in the order of the loop below: "11" for cRdCode, "02" for cDepCode,
    // "1405" for cOppHead, "5001" for fSemiLaborDifCode, and the cancel for cOTaxRefundCode.
    chooser.pick("11").pick("02").pick("1405").pick("5001").cancel();
    for (const char *key : {"cRdCode", "cDepCode", "cOppHead", "fSemiLaborDifCode", "cOTaxRefundCode"}) {
        g->setRow(1);
        g->setCol(col(*w, key));
        QTest::keyClick(g, Qt::Key_F2);
    }
    EXPECT_EQ(cell(*w, 1, "cRdCode"), "11");
    EXPECT_EQ(cell(*w, 1, "cRdName"), QStringLiteral("采购入库"));
    EXPECT_EQ(cell(*w, 1, "cDepName"), QStringLiteral("销售部"));
    EXPECT_EQ(cell(*w, 1, "cOppMaterial"), QStringLiteral("库存商品"));
    EXPECT_EQ(cell(*w, 1, "fSemiLaborDifName"), QStringLiteral("生产成本"));
    EXPECT_EQ(cell(*w, 1, "cOTaxRefundCode"), QString());  // cancelled: nothing changes
    // A value picked from a look-up counts as an edit just like a typed one, so Exit has something
    // to ask about.
    EXPECT_FALSE(w->blnSaved());

    // Exit, Yes: the picked values are saved before the window closes
    answers.answer(messages::AnswerYes);
    w->Toolbar1_ButtonClick(w->toolbar()->Button("Exit"));
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(stored("cRdCode = '11' AND cDepCode = '02' AND cOppHead = '1405' AND fSemiLaborDifCode = '5001'"), 1);
    // Compared as a whole list, so closing the window must release this entry exactly once.
    EXPECT_EQ(released, QStringList{"Qv000302"});
}

// For an account pair, 0 asks for the code column and 1 for the name column: cOppHead gives itself
// and cOppMaterial. The AutoID column is the answer for a column that is not an account code, such
// as cDepCode, although that one has a name column too.
TEST_F(OppAcc, PartnerColumnsFollowTheFieldKeys) {
    auto w = open();
    EXPECT_EQ(w->GetPartnerCol(col(*w, "cDepCode"), 0), col(*w, "AutoID"));
    EXPECT_EQ(w->GetPartnerCol(col(*w, "cOppHead"), 0), col(*w, "cOppHead"));
    EXPECT_EQ(w->GetPartnerCol(col(*w, "cOppHead"), 1), col(*w, "cOppMaterial"));
    EXPECT_EQ(w->GetPartnerCol(col(*w, "cOppMaterial"), 0), col(*w, "AutoID"));
    EXPECT_EQ(w->GetPartnerCol(col(*w, "cOTaxRefundCode"), 1), col(*w, "fOTaxRefund"));
}

// Typing, leaving the row, Add and Delete are all refused in a closed year, while the list still
// loads. The refusal names the closed year and the earliest open one, or "0" when no open period
// exists.
TEST_F(OppAcc, ClosedYearRefusesEveryEditButStillLists) {
    struct Case {
        bool open2025;
        QString earliest;
    };
    for (const Case &c : {Case{true, "2025"}, Case{false, "0"}}) {
        // Each pass needs fresh data: the second expects a single stored row again and no open
        // period left over from the first.
        SetUp();
        const qint64 id = storeRow({{"cDepCode", "01"}, {"cRdCode", "11"}});
        closeDecember(kYear);
        testdb::insert(*d.conn, "Dz_mend", {{"iYear", kYear}, {"iPeriod", 11}, {"bFlag_Qv", 1}});
        // The open January of the following year makes "2025" the earliest open year. Without this
        // row the message carries "0".
        if (c.open2025) testdb::insert(*d.conn, "Dz_mend", {{"iYear", kYear + 1}, {"iPeriod", 1}, {"bFlag_Qv", 0}});
        ScriptedResponder answers;
        auto w = open();
        ASSERT_EQ(grid(*w)->Rows(), 2);
        const QString refusal = messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Y671.00315", {"2024", c.earliest});

        type(*w, 1, "cDepCode", "02");
        EXPECT_EQ(answers.lastText(), refusal);
        EXPECT_EQ(cell(*w, 1, "cDepCode"), "01");
        EXPECT_EQ(grid(*w)->EndEdit(), 1);
        EXPECT_EQ(answers.lastText(), refusal);
        answers.clear();
        click(*w, "Add");
        EXPECT_EQ(grid(*w)->Rows(), 2);
        // A refused Delete must leave the saved state as it was, so the flag is taken just before
        // the click and compared afterwards.
        const bool savedBefore = w->blnSaved();
        click(*w, "Delete");
        // One message from Add and one from Delete since the clear; the last is Delete's own text,
        // which differs from the refusal shown for typing.
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.lastText(), text("Y6.Qv.Y671.00316"));
        EXPECT_EQ(w->blnSaved(), savedBefore);
        EXPECT_EQ(stored("AutoID = ? AND cDepCode = '01'", {id}), 1);
        TearDown();
    }
}

// Eleven closed months do not close the year as long as the December row has flag 0.
TEST_F(OppAcc, OnlyTheDecemberRowClosesTheYear) {
    for (int m = 1; m <= 11; ++m) testdb::insert(*d.conn, "Dz_mend", {{"iYear", kYear}, {"iPeriod", m}, {"bFlag_Qv", 1}});
    testdb::insert(*d.conn, "Dz_mend", {{"iYear", kYear}, {"iPeriod", 12}, {"bFlag_Qv", 0}});
    auto w = open();
    EXPECT_TRUE(w->CheckYearNotClosed(QString()));
}

TEST_F(OppAcc, AddInsertsBelowTheCurrentRowAndOnlyBelowAKeyedRow) {
    for (const char *dep : {"01", "02"}) storeRow({{"cDepCode", dep}});
    for (const char *rd : {"11", "12"}) storeRow({{"cRdCode", rd}});
    storeRow({{"cInvCCode", "01"}});
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    ASSERT_EQ(g->Rows(), 6);
    // Remembers which row stood fourth, to show that Add moves it to fifth place and does not
    // overwrite it.
    const QString fourth = cell(*w, 4, "AutoID");
    g->setRow(3);
    click(*w, "Add");
    EXPECT_EQ(g->Rows(), 7);
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(cell(*w, 4, "AutoID"), QString());
    EXPECT_EQ(cell(*w, 5, "AutoID"), fourth);
    click(*w, "Add");  // the new row has no key yet
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.Y671.00340"));
    EXPECT_EQ(g->Rows(), 7);
    // F5 runs the same command
    type(*w, 4, "cInvCCode", "02");
    QTest::keyClick(g, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(g->Rows(), 8);
    EXPECT_EQ(g->Row(), 5);
    // Five rows were stored at the start and row 4 makes six. The row just added at position 5
    // exists only in the grid.
    EXPECT_EQ(stored(), 6);  // the keyed row was saved as the cursor left it
}

// A database error in a command, from its button or from its key, is shown in the catalogue's
// words; the window stays open and the command then works.
TEST_F(OppAcc, ADatabaseErrorInACommandIsShownAndTheWindowStaysOpen) {
    storeRow({{"cDepCode", "01"}});
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    ASSERT_EQ(g->Rows(), 2);
    const QString framed = messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Err.Database", {"failpoint"});
    for (bool byKey : {false, true}) {
        answers.clear();
        // Armed anew for each pass, because the button and the key each have to meet the error
        // themselves.
        d.conn->armFailpoint(1);
        if (byKey) QTest::keyClick(g, Qt::Key_F5, Qt::ShiftModifier);
        else click(*w, "Add");
        // Shows that the command really reached the database; otherwise the message check could
        // pass or fail for another reason.
        EXPECT_TRUE(d.conn->failpointFired()) << byKey;
        d.conn->armFailpoint(0);
        ASSERT_EQ(answers.shown().size(), 1) << byKey;
        // Only the beginning is compared, since further text may follow the framed part.
        EXPECT_TRUE(answers.lastText().startsWith(framed)) << answers.lastText().toStdString();
        EXPECT_TRUE(w->isVisible());
        // A failed Add must not leave a half-added row in the grid.
        EXPECT_EQ(g->Rows(), 2);
    }
    click(*w, "Add");
    EXPECT_EQ(g->Rows(), 3);
}

TEST_F(OppAcc, DeleteRemovesTheStoredRowAfterConfirmation) {
    const qint64 a = storeRow({{"cDepCode", "01"}});
    storeRow({{"cDepCode", "02"}});
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    g->setRow(1);
    answers.answer(messages::AnswerCancel);
    click(*w, "Delete");
    EXPECT_EQ(answers.shown().last().style, 289);
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(g->Rows(), 3);

    QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier);  // default answer of 289 is Cancel
    EXPECT_EQ(stored(), 2);
    answers.answer(messages::AnswerOk);
    click(*w, "Delete");
    // The confirmed Delete removes row a by its id. The count falls from two rows to one in the
    // database and from 3 to 2 in the grid, header included.
    EXPECT_EQ(stored("AutoID = ?", {a}), 0);
    EXPECT_EQ(g->Rows(), 2);

    // a row never stored leaves the grid only; the last row leaves the header alone
    click(*w, "Add");
    answers.answer(messages::AnswerOk);
    click(*w, "Delete");
    EXPECT_EQ(stored(), 1);
    g->setRow(1);
    answers.answer(messages::AnswerOk);
    click(*w, "Delete");
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(g->Rows(), 1);
    // With only the header left, no edit is waiting, so closing the window would not ask.
    EXPECT_TRUE(w->blnSaved());
}

TEST_F(OppAcc, EditingCommandsAskTheEditRight) {
    storeRow({{"cDepCode", "01"}});
    // Refuses right 3, the one asked before changes.
    refused = {3};
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    EXPECT_EQ(grid(*w)->Rows(), 2);
    // An OK is queued, so it is the missing right and not a declined confirmation that keeps the
    // row.
    answers.answer(messages::AnswerOk);
    click(*w, "Delete");
    EXPECT_EQ(stored(), 1);
    type(*w, 1, "cDepCode", "02");
    EXPECT_EQ(grid(*w)->EndEdit(), 1);
    EXPECT_EQ(stored("cDepCode = '01'"), 1);
    // Add, Delete and the row save account for the three requests. Typing changes only the grid;
    // the right is checked when the row is to be written.
    EXPECT_EQ(asked.count("Qv100/3"), 3);
}

// Covers the three answers to the save question. Cancel keeps the window and the edit; Yes closes
// only if the save succeeds; No closes and drops what is unsaved. An untouched window closes
// without asking.
TEST_F(OppAcc, ExitAsksOnlyWhenAnEditWaits) {
    ScriptedResponder answers;
    {
        auto w = open();
        int cancel = 0, mode = 0;
        w->ExitForm(cancel, mode);
        EXPECT_TRUE(w->isUnloaded());
        EXPECT_TRUE(answers.shown().isEmpty());
    }
    storeRow({{"cDepCode", "01"}});
    auto w = open();
    type(*w, 1, "cDepCode", "02");
    ASSERT_FALSE(w->blnSaved());

    answers.answer(messages::AnswerCancel);
    int cancel = 0, mode = 0;
    w->ExitForm(cancel, mode);
    // cancel works as an output: 1 tells the caller that the window stays open.
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_EQ(answers.shown().last().text, messages::MessageService::instance().GetText("Y6.Qv.Close.SaveWork"));
    EXPECT_EQ(answers.shown().last().style, messages::YesNoCancel | messages::IconQuestion | messages::DefaultButton3);

    // Yes with a row that cannot be saved: the window stays, the cursor on that row
    click(*w, "Add");  // saves row 1
    // Reset because the first exit left it at 1; the check below must see it set by this call.
    cancel = 0;
    answers.answer(messages::AnswerYes);
    w->ExitForm(cancel, mode);
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_EQ(answers.lastText(), kNoKey);
    EXPECT_EQ(grid(*w)->Row(), 2);

    // No drops the edit
    type(*w, 2, "cRdCode", "12");
    answers.answer(messages::AnswerNo);
    // Goes through the window's ordinary close and not ExitForm, and must lead to the same
    // question.
    w->close();
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(stored(), 1);
    // Row 1 went from 01 to 02 when Add made the cursor leave it, so No drops only the keyed row
    // 2.
    EXPECT_EQ(stored("cDepCode = '02'"), 1);
}

// Exit with Yes has to save every waiting row, not just the current one. Order matters: row 1 must
// move from 01 to 02 first, because saving the new 01 row before that would still clash with the
// stored 01.
TEST_F(OppAcc, ExitYesSavesARowLeftUnsavedEarlier) {
    storeRow({{"cDepCode", "01"}, {"cOppHead", "1403"}});
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    type(*w, 2, "cDepCode", "01");
    EXPECT_EQ(grid(*w)->EndEdit(), 0);  // duplicate keys: not stored, the cursor may leave
    EXPECT_EQ(stored(), 1);
    type(*w, 1, "cDepCode", "02");  // the stored row now moves away from the new one's keys
    answers.answer(messages::AnswerYes);
    w->Toolbar1_ButtonClick(w->toolbar()->Button("Exit"));
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(stored(), 2);
    // The empty account tells the new row from the old one, which carried 1403.
    EXPECT_EQ(stored("cDepCode = '01' AND cOppHead IS NULL"), 1);
}

TEST_F(OppAcc, FindSelectsTheRowWhoseKeyCodeOrNameMatches) {
    storeRow({{"cDepCode", "01"}});
    storeRow({{"cRdCode", "12"}});
    storeRow({{"cInvCCode", "02"}});
    ScriptedResponder answers;
    auto w = open();
    controls::VouchList *g = grid(*w);
    QString typed;
    // Runs each time the find dialog opens. It reads typed by reference, so a test step changes
    // the search by assigning the variable before the command.
    ledgerwick::frmInitFind::setDriver([&](ledgerwick::frmInitFind &dlg) {
        typeText(dlg.findChild<QLineEdit *>("txtInv"), typed);
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOkCancel_0"), Qt::LeftButton);
        // A search without a hit leaves the dialog open; the second button then closes it, so the
        // command can return.
        if (dlg.isVisible()) QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOkCancel_1"), Qt::LeftButton);
    });
    g->setRow(1);
    typed = QStringLiteral("产成品入库");
    click(*w, "Find");
    EXPECT_EQ(g->Row(), 2);
    EXPECT_TRUE(asked.contains("Qv100/4"));
    // "02" is the class code of row 3. Rows 1 and 2 hold 01 and 12, so only a whole code in any of
    // the three key columns leads there.
    typed = QStringLiteral("02");
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(ledgerwick::frmInitFind::instance().voucherList(), g);
    // "0" is part of 01 and 02 but equals no code or name. Partial matches do not count, so the
    // cursor stays on row 3.
    typed = QStringLiteral("0");
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.Kovin.00100"));
    EXPECT_EQ(g->Row(), 3);
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);  // nothing
    // The driver is static and captures local variables by reference, so it must be removed before
    // they go out of scope.
    ledgerwick::frmInitFind::setDriver({});
}

TEST_F(OppAcc, PrintPreviewAndOutputNeedRowsAndTheirRights) {
    ScriptedResponder answers;
    {
        auto w = open();
        click(*w, "Print");
        EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.00156"));
        w->CTBCtrl1_Click(1, "Print", "TLBMENUPREVIEWV11");
        EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.00156"));
        click(*w, "OutPut");
        EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.00157"));
        EXPECT_EQ(answers.shown().size(), 3);
        // Each command asks its own right, 0 for print, 1 for preview and 2 for output, and does
        // so even when there is nothing to print.
        EXPECT_EQ(asked, (QStringList{"Qv100/0", "Qv100/1", "Qv100/2"}));
        w->CTBCtrl1_Click(0, "print", {});  // keys compare with case: nothing
        EXPECT_EQ(answers.shown().size(), 3);
    }
    storeRow({{"cDepCode", "01"}, {"cOppHead", "1403"}});
    auto w = open();
    QTemporaryDir dir;
    const QString path = dir.filePath("opp.csv");
    // Supplies the path in place of a file dialog. It is cleared right after the command because
    // it refers to the local path.
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    click(*w, "OutPut");
    reports::GridPrintService::setFileChooser({});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("采购部")));
    EXPECT_EQ(asked.count("Qv100/2"), 3);  // the command, then the grid's own output permission

    int previews = 0;
    auto *svc = grid(*w)->printService();
    QObject::connect(svc, &reports::GridPrintService::previewShown, [&](QWidget *dlg) {
        ++previews;
        // Queued, so the dialog is closed from the event loop once it is running and not while it
        // is still being shown.
        QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
    });
    // The menu key is accepted here in lower case and above in upper case, unlike the button key,
    // which must match exactly.
    w->CTBCtrl1_Click(1, "Print", "tlbmenupreviewv11");
    EXPECT_EQ(previews, 1);
    refused = {1};
    w->CTBCtrl1_Click(1, "Print", "tlbmenupreviewv11");
    // The count stays at 1: without right 1 the preview is not even opened.
    EXPECT_EQ(previews, 1);
}

TEST_F(OppAcc, TwoSessionsSavingRowsEachGetTheirOwnIds) {
    auto other = d.connect();
    // The empty deleter leaves ownership with other, which is declared before the windows and
    // therefore destroyed after them.
    auto otherConn = std::shared_ptr<db::Connection>(other.get(), [](db::Connection *) {});
    ScriptedResponder answers;
    auto a = open();
    auto b = open(contextFor(otherConn));
    const char *deps[] = {"01", "02"};
    const char *rds[] = {"11", "12"};
    for (int i = 0; i < 2; ++i) {
        for (auto *w : {a.get(), b.get()}) {
            click(*w, "Add");
            const int r = grid(*w)->Row();
            type(*w, r, "cDepCode", deps[i]);
            // The two windows take turns and use different types, giving 01/11, 01/12, 02/11 and
            // 02/12. All four keys differ, so no save may be refused.
            type(*w, r, "cRdCode", w == a.get() ? rds[0] : rds[1]);
            EXPECT_EQ(grid(*w)->EndEdit(), 0);
        }
    }
    EXPECT_TRUE(answers.shown().isEmpty());
    ASSERT_EQ(stored(), 4);
    for (auto *w : {a.get(), b.get()})
        for (int r = 1; r < grid(*w)->Rows(); ++r)
            EXPECT_EQ(stored("AutoID = ? AND cDepCode = ? AND cRdCode = ?",
                             {cell(*w, r, "AutoID").toLongLong(), cell(*w, r, "cDepCode"), cell(*w, r, "cRdCode")}),
                      1);
}

// A list, a column set or a look-up that cannot be read says so; an unread list is never taken
// for an empty one: Add, Delete and the row save wait until a load succeeds.
TEST_F(OppAcc, ReadFailuresAreShownAndAnUnreadListRefusesEdits) {
    auto &ms = messages::MessageService::instance();
    const qint64 id = storeRow({{"cDepCode", "01"}});
    // With both tables renamed, reading the column set and reading the list each fail; the window
    // reports them in that order and still opens.
    d.conn->execute("ALTER TABLE Qv_OppHead RENAME TO Qv_OppHead_away");
    d.conn->execute("ALTER TABLE column_sets RENAME TO column_sets_away");
    ScriptedResponder answers;
    auto w = open();
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_TRUE(answers.shown()[0].text.startsWith(ms.GetTextWithArgs("Y6.Qv.OppAcc.ColumnSetFailed", {QString()})));
    EXPECT_TRUE(answers.shown()[1].text.startsWith(ms.GetTextWithArgs("Y6.Qv.OppAcc.LoadFailed", {QString()})));
    EXPECT_EQ(answers.shown()[1].style, messages::OkOnly | messages::IconError);
    EXPECT_FALSE(w->isListLoaded());
    EXPECT_EQ(grid(*w)->Rows(), 1);
    EXPECT_GT(col(*w, "cDepCode"), 0);  // the registered layout stands in for the user's own
    d.conn->execute("ALTER TABLE Qv_OppHead_away RENAME TO Qv_OppHead");
    d.conn->execute("ALTER TABLE column_sets_away RENAME TO column_sets");

    // The tables are back, but the list has not been read again. The commands must still refuse,
    // since the empty grid says nothing about what is stored.
    for (const char *command : {"Add", "Delete"}) {
        answers.clear();
        click(*w, command);
        ASSERT_EQ(answers.shown().size(), 1) << command;
        EXPECT_EQ(answers.lastText(), text("Y6.Qv.OppAcc.NotLoaded"));
        EXPECT_EQ(grid(*w)->Rows(), 1);
    }
    EXPECT_EQ(stored("AutoID = ? AND cDepCode = '01'", {id}), 1);

    // loaded again, the commands work
    w->LoadList(w->BuildListSql());
    EXPECT_TRUE(w->isListLoaded());
    ASSERT_EQ(grid(*w)->Rows(), 2);
    click(*w, "Add");
    EXPECT_EQ(grid(*w)->Rows(), 3);
    controls::VouchList *g = grid(*w);
    const int fresh = g->Row();

    // a look-up whose year check cannot be read says so, opens no list and changes nothing
    answers.clear();
    // The table is away only during the key press and is put back before the checks.
    d.conn->execute("ALTER TABLE Dz_mend RENAME TO Dz_mend_away");
    // No pick is scripted; the chooser only records whether a list was opened.
    reference::ScriptedChooser chooser;
    g->setCol(col(*w, "cDepCode"));
    QTest::keyClick(g, Qt::Key_F2);
    d.conn->execute("ALTER TABLE Dz_mend_away RENAME TO Dz_mend");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.lastText().startsWith(ms.GetTextWithArgs("Y6.Qv.Err.Database", {QString()})));
    EXPECT_TRUE(chooser.shown().isEmpty());
    EXPECT_EQ(cell(*w, fresh, "cDepCode"), QString());
}

// Two transactions each insert a row with the same keys before either can see the other's. The
// later save has to wait for the first commit and then find the duplicate, or both rows would be
// kept.
TEST_F(OppAcc, TwoSessionsSavingTheSameKeysAtOnceKeepOnlyTheFirst) {
    // The department stays empty in both: keys with an empty part count as equal.
    ScriptedResponder answers;
    auto w = open();
    click(*w, "Add");
    const int r = grid(*w)->Row();
    type(*w, r, "cRdCode", "11");
    type(*w, r, "cInvCCode", "01");
    type(*w, r, "cOppHead", "1405");
    ASSERT_TRUE(answers.shown().isEmpty());

    // Another session has written and checked the same keys and not yet committed; it commits
    // once this window's save waits for it (or, without a wait, once the save has run).
    const int windowPid = testdb::onPostgres() ? d.conn->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() : 0;
    // Tells the main thread that the first row is written but not committed; only then may the
    // window start its save.
    std::promise<void> checked;
    std::atomic<bool> saveDone{false};
    std::atomic<bool> saving{false};
    ledgerwick::oppacc::SaveResult first;
    QString failure;
    std::thread session([&] {
        bool signalled = false;
        try {
            db::Connection other(d.url);  // a connection belongs to the thread that opens it
            other.BeginTrans();
            first = ledgerwick::oppacc::saveRow(other, kYear, {{"cRdCode", "11"}, {"cInvCCode", "01"}, {"cOppHead", "1403"}});
            checked.set_value();
            signalled = true;
            // Limits the wait to ten seconds, so the transaction is committed even if the window's
            // save never shows up as waiting.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!saveDone && std::chrono::steady_clock::now() < until) {
                // A lock request not yet granted means the window's save is blocked, which is the
                // moment to commit and let it continue.
                if (windowPid && other.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted"),
                                               {windowPid}).toInt() > 0)
                    break;
                if (!windowPid) {
                    // SQLite shows no waiting lock: commit once this session's save is under way
                    while (!saving && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            other.CommitTrans();
        } catch (const db::DbError &e) {
            failure = e.text();
        }
        // After an error before the signal, the main thread would wait for ever without this. The
        // flag prevents a second set_value, which would throw.
        if (!signalled) checked.set_value();
    });
    checked.get_future().wait();
    // Set before the save starts, because on SQLite the other session holds its commit until it
    // sees this.
    saving = true;
    grid(*w)->EndEdit();
    saveDone = true;
    // first and failure are plain variables written by the thread, so they may be read only after
    // the join. The join also has to precede the assertions, since returning with a running thread
    // would end the program.
    session.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(first.outcome, ledgerwick::oppacc::SaveOutcome::Saved);
    // The accounts differ, 1403 against 1405, so the row is no full copy; only the check of the
    // keys can refuse it.
    EXPECT_EQ(answers.lastText(), text("Y6.Qv.DORVEL.02299"));
    EXPECT_EQ(cell(*w, r, "AutoID"), QString());
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(stored("cOppHead = '1405'"), 0);
}

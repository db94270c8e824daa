// The opening-balance window opened from the menu on the demo account, driven through its
// named controls: warehouse and year selections, the listed rows with their totals and colours,
// the class filter, the function locks between two sessions, and closing.
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"

#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "opening/QcGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <QLineEdit>
#include <QPointer>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

using openingtest::kYear;
using testsession::closeAllForms;

class InitInput : public openingtest::OpeningWindow {
protected:
    InitInput() : OpeningWindow({{"tester", "测试员"}, {"other", "李四"}}) {}
    frmInitInput *open() { return openWindow(); }
    template <class T> T *named(QWidget *w, const char *name) {
        T *child = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    bool enabled(frmInitInput *w, const char *key) { return w->toolbar()->Button(QString::fromLatin1(key))->Enabled(); }
    // Leaves the current row with the arrow key.
    void keyUp(controls::SuperGrid *g) {
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Up);
        QCoreApplication::processEvents();
    }
    int openingRows(const char *wh) {
        return testdb::count(c(), QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '34' AND cWhCode = ?"),
                             {QString::fromLatin1(wh)});
    }
    // A new row of 0102001 in warehouse 03 with quantity -5, which the row check refuses as the
    // cursor leaves it (the caller answers the box); without batch control the cell takes it.
    int refusedRow(controls::SuperGrid *g) {
        c().execute(QStringLiteral("UPDATE Inventory SET bInvBatch = 0 WHERE cInvCode = '0102001'"));
        const int r = newRow(g);
        typeCell(g, r, qc::ColInvCode, "0102001");
        typeCell(g, r, qc::ColQuantity, "-5");
        keyUp(g);
        return r;
    }
    QVariant ledger(qint64 id, const char *column) {
        return c().scalar(QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE AutoID = ?").arg(QString::fromLatin1(column)), {id});
    }
};

} // namespace

TEST_F(InitInput, AWarehouseListsItsOpeningRowsWithTotalsAndColours) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = named<controls::SuperGrid>(w, "Grid");
    EXPECT_EQ(g->Rows(), 1);  // nothing until a warehouse is chosen
    EXPECT_EQ(g->Cols(), 93);
    EXPECT_EQ(named<QComboBox>(w, "cmbYear")->currentText(), QString::number(kYear));
    for (int col : {34, 35}) EXPECT_GT(g->ColWidth(col), 0) << col;
    for (int col : {50, 51}) EXPECT_EQ(g->ColWidth(col), 0) << col;  // the column format hides the account
    EXPECT_EQ(g->ColWidth(qc::ColAutoId), 0);
    EXPECT_EQ(g->TextMatrix(0, 6), "规格颜色");  // a named free item is shown under its name
    EXPECT_GT(g->ColWidth(6), 0);
    EXPECT_EQ(g->ColWidth(7), 0);

    chooseWarehouse(w, "06");  // planned price: two rows, each with its split
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 1), "0102003");
    EXPECT_EQ(g->TextMatrix(1, qc::ColAmount), "5120.00");  // planned money plus its difference
    EXPECT_EQ(g->TextMatrix(1, qc::ColPlanCost), "12.5000");  // the price decimals of the account
    EXPECT_EQ(g->TextMatrix(1, qc::ColPlanMoney), "5000.00");
    EXPECT_EQ(g->TextMatrix(1, 51), "辅助材料");
    EXPECT_EQ(g->TextMatrix(3, 1), messages::MessageService::instance().GetText("Y6.Qv.Kovin.00500"));
    EXPECT_EQ(g->TextMatrix(3, qc::ColAmount), "7730.00");
    EXPECT_EQ(g->TextMatrix(3, qc::ColPlanMoney), "7700.00");
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_1")->Caption(), "7730.00");
    EXPECT_TRUE(named<controls::ZkLabel>(w, "Label2")->Caption().endsWith("计划价法"));
    EXPECT_EQ(g->cellBackColor(1, 2), qc::kGrey);
    EXPECT_EQ(g->cellBackColor(1, qc::ColUnitCost), qc::kWhite);
    EXPECT_EQ(g->cellBackColor(1, 6), qc::kGrey);  // free item 1 shown, this inventory has none
    for (int col : {0, int(qc::ColUnitCost), 92}) EXPECT_EQ(g->cellBackColor(3, col), qc::kGrey) << col;
    EXPECT_EQ(g->ColAlignment(qc::ColUnitCost), 7);

    chooseWarehouse(w, "01");  // rows without split rows are listed too
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(3, 6), "白色");
    EXPECT_EQ(g->cellBackColor(3, 6), qc::kWhite);  // this inventory uses free item 1
    EXPECT_EQ(g->TextMatrix(4, qc::ColAmount), "36700.00");

    // the class filter narrows the next listing; the prefix is taken as typed, not as a pattern
    auto *cls = named<QLineEdit>(w, "txtInvCls");
    typeText(cls, QStringLiteral("0302"));
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(1, 1), "0302001");
    cls->clear();
    typeText(cls, QStringLiteral("0_"));
    chooseWarehouse(w, "01");
    EXPECT_EQ(g->Rows(), 1);  // no rows: no totals row
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_0")->Caption(), "0.00");
}

TEST_F(InitInput, SortedTotalsRowGoesBackToTheBottomWithItsColours) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 5);
    g->setColAlignment(1, 1);
    g->Sort(1, false);  // descending: the totals caption sorts first
    ASSERT_TRUE(g->TextMatrix(1, 1).contains("合计"));
    const QString second = g->TextMatrix(2, 1);
    w->MoveTotalsRowLast();
    EXPECT_TRUE(g->TextMatrix(4, 1).contains("合计"));
    EXPECT_EQ(g->TextMatrix(1, 1), second);  // the data rows keep their sorted order
    EXPECT_EQ(g->TextMatrix(4, qc::ColAmount), "36700.00");
    EXPECT_EQ(g->cellBackColor(4, qc::ColUnitCost), qc::kGrey);
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->Row(), 1);
    w->MoveTotalsRowLast();  // already last: nothing changes
    EXPECT_TRUE(g->TextMatrix(4, 1).contains("合计"));
}

TEST_F(InitInput, EditableOnlyWithTheLocksAnUnpostedYearAndAWarehouse) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(tasks("ASM310101"), 1);
    EXPECT_EQ(tasks("ASM310102"), 1);
    EXPECT_FALSE(w->lockedOut());
    EXPECT_FALSE(enabled(w, "Add"));  // no warehouse yet
    chooseWarehouse(w, "03");
    EXPECT_TRUE(w->editable());
    EXPECT_TRUE(enabled(w, "Add"));
    EXPECT_FALSE(w->Grid()->Locked());
    session().blnQcPosted = true;
    chooseWarehouse(w, "03");
    EXPECT_FALSE(w->editable());
    EXPECT_FALSE(enabled(w, "Delete"));
}

TEST_F(InitInput, AnotherSessionsOpeningLockMakesTheWindowReadOnlyAndNamesTheHolder) {
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    other->TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ASSERT_TRUE(granted);
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->lockedOut());
    auto *lock = named<controls::ZkLabel>(w, "lblLock");
    EXPECT_TRUE(lock->isVisible());
    EXPECT_TRUE(lock->Caption().contains("李四")) << lock->Caption().toStdString();
    for (const char *wh : {"03", "05"}) {  // whatever warehouse is chosen
        chooseWarehouse(w, QString::fromLatin1(wh));
        EXPECT_FALSE(w->editable()) << wh;
        EXPECT_FALSE(enabled(w, "Add")) << wh;
        EXPECT_GT(w->Grid()->Rows(), 1) << wh;  // the rows are still shown
    }
    // closing releases what this window holds, not the other session's lock
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(tasks("ASM310101"), 0);
    EXPECT_EQ(tasks("ASM310102"), 1);
}

TEST_F(InitInput, ASecondSessionIsRefusedAtTheMenuWithTheHolderNamed) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // the other session's host asks the same module for the window while this one is open
    auto other = newLogin(QStringLiteral("other"));
    bool granted = true;
    other->TaskExec(QStringLiteral("ASM310101"), static_cast<int>(host::TaskMode::Register), 0, granted);
    EXPECT_FALSE(granted);
    EXPECT_TRUE(other->LastError().contains("测试员")) << other->LastError().toStdString();
}

TEST_F(InitInput, ClosingReleasesBothLocksOrIsRefused) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(session().gConnInitObj);
    session().blnQcSumInfoOpen = true;
    {
        ScriptedResponder r;
        int cancel = 0, mode = 0;
        w->ExitForm(cancel, mode);
        EXPECT_EQ(cancel, 1);
        ASSERT_EQ(r.shown().size(), 1);
        EXPECT_EQ(r.shown()[0].text, messages::MessageService::instance().GetText("Y6.Qv.Y671.00196"));
        w->close();  // the frame's close button asks the same
        EXPECT_EQ(r.shown().size(), 2);
    }
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(tasks("ASM310102"), 1);
    session().blnQcSumInfoOpen = false;
    const QPointer<frmInitInput> closing(w);
    QTest::keyClick(w, Qt::Key_Escape);  // Escape closes as the close button does
    QApplication::processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_EQ(tasks("ASM310101"), 0);
    EXPECT_EQ(tasks("ASM310102"), 0);
    EXPECT_FALSE(session().gConnInitObj);
}

TEST_F(InitInput, PeriodDatesOfTheAccountsYear) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    QString begin = "x", end = "y";
    EXPECT_TRUE(w->GetQcPeriodDates(kYear, 1, &begin, &end));
    EXPECT_EQ(begin, "2024-01-01");
    EXPECT_EQ(end, "2024-01-31");
    begin = "x";
    EXPECT_FALSE(w->GetQcPeriodDates(kYear + 5, 1, &begin, nullptr));
    EXPECT_EQ(begin, "x");
    EXPECT_TRUE(w->GetQcPeriodDates(kYear, 12));
}

// ---- row editing -------------------------------------------------------------------------------

TEST_F(InitInput, ATypedRowIsStoredWhenLeftAndUpdatedWhenLeftAgain) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 5);
    const int before = openingRows("01");
    const int r = newRow(g);
    ScriptedResponder answers;
    typeCell(g, r, qc::ColInvCode, "0101002");
    typeCell(g, r, qc::ColQuantity, "12");
    typeCell(g, r, qc::ColAmount, "60");
    EXPECT_TRUE(session().blnEdited);
    EXPECT_TRUE(w->isRowUnsaved(r));
    const int totals = g->Rows() - 1;
    EXPECT_EQ(g->TextMatrix(totals, qc::ColAmount), "36760.00");  // the totals follow each accepted cell
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_1")->Caption(), "36760.00");
    keyUp(g);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(g->Row(), r - 1);
    EXPECT_EQ(openingRows("01"), before + 1);
    const qint64 id = g->TextMatrix(r, qc::ColAutoId).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(ledger(id, "cInvCode").toString(), "0101002");
    EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), 12);
    EXPECT_EQ(ledger(id, "cAccDep").toString(), "05");  // the warehouse's department
    EXPECT_EQ(ledger(id, "iYear").toInt(), kYear);
    EXPECT_FALSE(w->isRowUnsaved(r));

    typeCell(g, r, qc::ColQuantity, "15");
    keyUp(g);
    EXPECT_EQ(openingRows("01"), before + 1);  // the same row, updated
    EXPECT_EQ(g->TextMatrix(r, qc::ColAutoId).toLongLong(), id);
    EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), 15);

    // moving over saved rows that were not touched writes nothing; the totals row is never a row
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET cMemo = 'x' WHERE AutoID = ?"), {id});
    g->setRow(r);
    keyUp(g);
    g->setRow(g->Rows() - 1);
    keyUp(g);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(openingRows("01"), before + 1);
    EXPECT_EQ(ledger(id, "cMemo").toString(), "x");

    // a cursor moved by code (as the find dialog moves it) leaves no row: Save names the row
    typeCell(g, r, qc::ColQuantity, "16");
    g->setRow(1);
    ASSERT_TRUE(w->toolbar()->clickButton(QStringLiteral("Save")));
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Opening.Row.Unsaved", {QString::number(r)}));
    EXPECT_EQ(g->Row(), r);
    EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), 15);
    ASSERT_TRUE(w->toolbar()->clickButton(QStringLiteral("Save")));  // the row is left, written, then saved
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00721"));
    EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), 16);
}

TEST_F(InitInput, ARefusedRowShowsWhyKeepsTheCursorAndBlocksSave) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "03");  // first in, first out: two rows of 0102001 with positive quantities
    const int before = openingRows("03");
    ScriptedResponder answers;
    const int r = refusedRow(g);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Kovin.00560"));
    EXPECT_EQ(answers.shown()[0].style, messages::IconError);
    EXPECT_EQ(g->Row(), r);  // the cursor stays
    EXPECT_TRUE(g->TextMatrix(r, qc::ColAutoId).isEmpty());
    EXPECT_EQ(openingRows("03"), before);
    EXPECT_TRUE(w->isRowUnsaved(r));

    // Save refuses while the row is unsaved: the row under the cursor says why again
    answers.clear();
    ASSERT_TRUE(w->toolbar()->clickButton(QStringLiteral("Save")));
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00560"));
    EXPECT_TRUE(session().blnEdited);
    EXPECT_EQ(openingRows("03"), before);

    // a date that is none keeps the row too: the cell refuses it, and so does the row's save
    answers.clear();
    typeCell(g, r, qc::ColQuantity, "5");
    typeCell(g, r, 38, "2023-02-30");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00658"));
    if (QWidget *ed = g->editorWidget()) QTest::keyClick(ed, Qt::Key_Escape);
    answers.clear();
    g->setTextMatrix(r, 38, QStringLiteral("2023-02-30"));
    keyUp(g);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.lastText().contains("2023-02-30")) << answers.lastText().toStdString();
    EXPECT_EQ(g->Row(), r);
    EXPECT_EQ(openingRows("03"), before);

    answers.clear();
    typeCell(g, r, 38, "2023/12/30");
    keyUp(g);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(openingRows("03"), before + 1);
    ASSERT_TRUE(w->toolbar()->clickButton(QStringLiteral("Save")));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00721"));
    EXPECT_FALSE(session().blnEdited);
    EXPECT_EQ(g->Rows(), 5);  // listed again with the new row
}

// Another warehouse or year would drop a refused row: the row is checked as closing checks it,
// and while it is refused the row and both selections stay.
TEST_F(InitInput, AnotherWarehouseOrYearKeepsARefusedRowAndTheSelections) {
    admin::writeYearRows(c(), openingtest::kAcc, kYear + 1);
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    auto *wh = named<QComboBox>(w, "cboWh");
    auto *year = named<QComboBox>(w, "cmbYear");
    ASSERT_EQ(year->count(), 2);
    chooseWarehouse(w, "03");
    const int before = openingRows("03");
    ScriptedResponder answers;
    const int r = refusedRow(g);
    ASSERT_EQ(answers.shown().size(), 1);
    const int rows = g->Rows();

    auto kept = [&](const char *what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00560"));
        EXPECT_TRUE(wh->currentText().startsWith("03 ")) << wh->currentText().toStdString();
        EXPECT_EQ(session().strCurWhCode, "03");
        EXPECT_EQ(year->currentText(), QString::number(kYear));
        EXPECT_EQ(w->intYear, kYear);
        EXPECT_EQ(g->Rows(), rows);
        EXPECT_EQ(g->Row(), r);
        EXPECT_EQ(g->TextMatrix(r, qc::ColInvCode), "0102001");
        EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "-5.00");
        EXPECT_TRUE(w->isRowUnsaved(r));
        EXPECT_FALSE(g->Locked());
    };
    answers.clear();
    chooseWarehouse(w, "01");
    kept("warehouse");
    answers.clear();
    year->setFocus();
    QTest::keyClick(year, Qt::Key_Down);  // the next year, chosen by key
    QCoreApplication::processEvents();
    kept("year");
    EXPECT_EQ(openingRows("03"), before);

    // mended, the row is stored on the way to the other warehouse
    answers.clear();
    typeCell(g, r, qc::ColQuantity, "5");
    chooseWarehouse(w, "01");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(openingRows("03"), before + 1);
    EXPECT_TRUE(wh->currentText().startsWith("01 "));
    EXPECT_EQ(g->Rows(), 5);

    // an added row left blank goes with the warehouse's rows unasked, as it goes with the window
    g->setRow(newRow(g));
    year->setFocus();
    QTest::keyClick(year, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(w->intYear, kYear + 1);
    EXPECT_EQ(wh->currentIndex(), -1);
    EXPECT_EQ(g->Rows(), 1);
}

TEST_F(InitInput, AnEmptyNewRowIsRefusedWithEveryReasonInTurn) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    const int r = newRow(g);
    g->setRow(r);
    ScriptedResponder answers;
    keyUp(g);
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Kovin.00544"));
    EXPECT_EQ(answers.shown()[1].text, msg("Y6.Qv.Kovin.00566"));
    EXPECT_EQ(g->Row(), r);
    g->RemoveItem(r);  // as deleting the row does
}

TEST_F(InitInput, SqlTextAndApostrophesInCellsAreStoredAsData) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    auto snapshot = [&] {
        QStringList rows;
        const db::Recordset rs = c().query(QStringLiteral("SELECT AutoID, cVouCode, cInvCode, iAInQuantity, cBatchQv FROM Qv_Subsidiary ORDER BY AutoID"));
        for (const auto &row : rs.rows()) {
            QStringList v;
            for (const QVariant &x : row) v << x.toString();
            rows << v.join('|');
        }
        return rows;
    };
    // the batch cell takes a batch only of stock under batch control
    c().execute(QStringLiteral("UPDATE Inventory SET bInvBatch = 1 WHERE cInvCode = '0101001'"));
    QStringList others = snapshot();
    const int r = 1;
    const qint64 id = g->TextMatrix(r, qc::ColAutoId).toLongLong();
    const QString hostile = QStringLiteral("'; DELETE FROM Qv_Subsidiary--");
    ScriptedResponder answers;
    typeCell(g, r, qc::ColVouCode, hostile);
    typeCell(g, r, 39, QStringLiteral("O'Neil"));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(ledger(id, "cVouCode").toString(), hostile);
    EXPECT_EQ(ledger(id, "cBatchQv").toString(), "O'Neil");
    QStringList after = snapshot();
    for (QStringList *l : {&others, &after}) l->erase(std::remove_if(l->begin(), l->end(), [&](const QString &s) {
        return s.startsWith(QString::number(id) + '|');
    }), l->end());
    EXPECT_EQ(after, others);  // no other row changed

    // a text too long for its column is refused as data too, and nothing changes; the batch
    // cell refuses it first
    answers.clear();
    typeCell(g, r, 39, QString(70, 'q'));
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00661"));
    if (QWidget *ed = g->editorWidget()) QTest::keyClick(ed, Qt::Key_Escape);
    answers.clear();
    g->setTextMatrix(r, 39, QString(70, 'q'));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00165"));
    EXPECT_EQ(g->Row(), r);
    EXPECT_EQ(ledger(id, "cBatchQv").toString(), "O'Neil");
    typeCell(g, r, 39, QString(60, 'q'));  // the longest the column takes
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(ledger(id, "cBatchQv").toString(), QString(60, 'q'));
}

TEST_F(InitInput, CellCheckFrameRightsColumnTableAndTotals) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    const int totals = g->Rows() - 1;
    const QString qtyTotal = g->TextMatrix(totals, qc::ColQuantity);

    // a column's rule plugs into the table; a refusal that stops leaves the totals alone
    int calls = 0;
    w->setCellHandler(qc::CellRule::Quantity, [&](frmInitInput::CellEdit &e) {
        ++calls;
        if (e.newText == "7") {
            e.answer = 1;
            return frmInitInput::RuleEnd::Stop;
        }
        e.newText = e.newText + "0";
        e.answer = 3;
        return frmInitInput::RuleEnd::Totals;
    });
    ScriptedResponder answers;
    typeCell(g, 1, qc::ColQuantity, "7");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g->TextMatrix(totals, qc::ColQuantity), qtyTotal);
    QTest::keyClick(g->editorWidget() ? static_cast<QWidget *>(g->editorWidget()) : g, Qt::Key_Escape);
    typeCell(g, 1, qc::ColQuantity, "8");
    EXPECT_EQ(g->TextMatrix(1, qc::ColQuantity), "80");
    EXPECT_EQ(g->TextMatrix(totals, qc::ColQuantity), "3280.00");  // 80 + 3000 + 200
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_0")->Caption(), "3280.00");
    EXPECT_EQ(calls, 2);

    // no write right on the row's inventory: refused before the column is looked at
    auto rights = std::make_shared<testsession::FakeRights>();
    rights->granted << "inventory/0101002/W";
    session().rights = rights;
    session().blnEdited = false;
    typeCell(g, 1, qc::ColQuantity, "9");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00635"));
    EXPECT_EQ(g->TextMatrix(1, qc::ColQuantity), "80");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(session().blnEdited);
    // nor on its department (05)
    rights->granted << "inventory/0101001/W";
    typeCell(g, 1, qc::ColQuantity, "9");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00637"));
    EXPECT_EQ(g->TextMatrix(1, qc::ColQuantity), "80");
    EXPECT_EQ(calls, 2);

    // the totals row takes no typing
    answers.clear();
    rights->granted << "department/05/W";
    QString t = "5";
    int answer = 2;
    w->CheckCellInput(t, answer, totals, qc::ColQuantity);
    EXPECT_EQ(answer, 0);
    // a colouring raises nothing
    session().blnEdited = false;
    w->blnColoring = true;
    answer = 2;
    w->CheckCellInput(t, answer, 1, qc::ColQuantity);
    w->blnColoring = false;
    EXPECT_FALSE(session().blnEdited);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(calls, 2);
}

TEST(OpeningCellRules, DateTypedUserColumnsAreDateCells) {
    const std::vector<std::pair<int, qc::CellRule>> cases = {
        {1, qc::CellRule::Inventory}, {59, qc::CellRule::Date},       {61, qc::CellRule::Date},
        {86, qc::CellRule::Date},      {87, qc::CellRule::Date},       {30, qc::CellRule::Date},
        {40, qc::CellRule::Date},      {60, qc::CellRule::HeaderDefine}, {71, qc::CellRule::HeaderDefine},
        {72, qc::CellRule::BodyDefine}, {85, qc::CellRule::BodyDefine}, {6, qc::CellRule::FreeFirst},
        {8, qc::CellRule::FreeOther},  {89, qc::CellRule::StdCost},    {2, qc::CellRule::None},
        {88, qc::CellRule::None},      {33, qc::CellRule::Quantity},   {54, qc::CellRule::ItemCode}};
    for (auto [col, rule] : cases) EXPECT_EQ(qc::cellRuleOf(col), rule) << col;
}

TEST_F(InitInput, LookupsOfTheWindow) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "03");
    ScriptedResponder answers;
    EXPECT_DOUBLE_EQ(w->GetInvExchRate(QStringLiteral("none")), 0);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00742"));
    EXPECT_FALSE(w->GetInvCanFill(QStringLiteral("0901001")));  // a service
    EXPECT_TRUE(w->GetInvCanFill(QStringLiteral(" 0102001 ")));

    // batch and shelf-life cells by the inventory's flags; a row without shelf life loses its dates
    const int r = newRow(g);
    g->setTextMatrix(r, qc::ColInvCode, QStringLiteral("0101001"));
    g->setTextMatrix(r, 40, QStringLiteral("2023-01-01"));
    w->SetEveryRow(*g);
    EXPECT_EQ(g->cellBackColor(1, 39), qc::kWhite);  // 0102001 is kept by batch
    EXPECT_EQ(g->cellBackColor(r, 39), qc::kGrey);
    EXPECT_EQ(g->cellBackColor(r, 40), qc::kGrey);
    EXPECT_TRUE(g->TextMatrix(r, 40).isEmpty());
    EXPECT_TRUE(g->TextMatrix(1, 39).size() > 0);  // the batch text stays
    EXPECT_NE(g->cellBackColor(g->Rows() - 1, 39), qc::kWhite);  // the totals row is not painted
}

// Escape in a cell's editor ends only the edit. Closing with a row not yet written asks: Cancel
// keeps the window and the row, No closes without writing it, Yes writes it and closes.
TEST_F(InitInput, ClosingWithAPendingRowAsksToSaveDropOrStay) {
    struct Case {
        int answer;
        bool closes;
        bool written;
    };
    for (const Case &k : {Case{messages::AnswerCancel, false, false}, Case{messages::AnswerNo, true, false},
                          Case{messages::AnswerYes, true, true}}) {
        SCOPED_TRACE(k.answer);
        const QPointer<frmInitInput> w = open();
        ASSERT_TRUE(w);
        controls::SuperGrid *g = w->Grid();
        chooseWarehouse(w, "01");
        const qint64 id = g->TextMatrix(1, qc::ColAutoId).remove(QLatin1Char(',')).toLongLong();
        const double stored = ledger(id, "iAInQuantity").toDouble();
        ScriptedResponder answers;
        typeCell(g, 1, qc::ColQuantity, "7");
        QLineEdit *ed = openEditor(g, 1, 38);
        ASSERT_TRUE(ed);
        typeText(ed, "2024-01-05");
        QTest::keyClick(ed, Qt::Key_Escape);
        EXPECT_FALSE(g->editorWidget());
        ASSERT_TRUE(w && w->isVisible());
        ASSERT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();

        answers.answer(k.answer);
        QTest::keyClick(g, Qt::Key_Escape);  // outside any editor: closes as the close button does
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Close.SaveWork"));
        EXPECT_EQ(answers.shown()[0].style, messages::YesNoCancel | messages::IconQuestion | messages::DefaultButton3);
        EXPECT_EQ(!w || !w->isVisible(), k.closes);
        EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), k.written ? 7.0 : stored);
        if (w && w->isVisible()) {
            EXPECT_TRUE(w->isRowUnsaved(1));  // the row stays as typed
            answers.answer(messages::AnswerNo);
            w->close();
            EXPECT_DOUBLE_EQ(ledger(id, "iAInQuantity").toDouble(), stored);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(tasks("ASM310102"), 0);
    }
}

// The keyboard passes over what the archives fill in: Tab and Enter go from one white cell to
// the next, and a new row keeps the valuation method in view.
TEST_F(InitInput, KeysPassOverGreyCellsAndANewRowKeepsTheMethodShown) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    const QString inv = g->TextMatrix(1, qc::ColInvCode);
    g->setRow(1);
    const QString method = named<controls::ZkLabel>(w, "Label2")->Caption();
    ASSERT_NE(method, msg("Y6.Qv.Kovin.00540"));  // a method is named
    ScriptedResponder answers;
    ASSERT_TRUE(w->toolbar()->clickButton(QStringLiteral("Add")));
    QCoreApplication::processEvents();
    const int r = g->Row();
    ASSERT_TRUE(g->TextMatrix(r, qc::ColInvCode).isEmpty());
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label2")->Caption(), method);

    QLineEdit *ed = openEditor(g, r, qc::ColInvCode);
    ASSERT_TRUE(ed);
    typeText(ed, inv);
    QTest::keyClick(ed, Qt::Key_Tab);
    QList<int> stops{g->Col()};
    for (int i = 0; i < 4 && g->Col() != qc::ColQuantity; ++i) {
        QTest::keyClick(g->editorWidget() ? static_cast<QWidget *>(g->editorWidget()) : g, Qt::Key_Tab);
        stops << g->Col();
    }
    EXPECT_EQ(stops.last(), int(qc::ColQuantity));
    EXPECT_LE(stops.size(), 2);  // at most the shown free item lies between
    for (int col : stops) EXPECT_NE(g->cellBackColor(r, col), qc::kGrey) << col;
    ASSERT_TRUE(g->editorWidget());
    typeText(g->editorWidget(), "2");
    QTest::keyClick(g->editorWidget(), Qt::Key_Return);
    EXPECT_EQ(g->Row(), r);
    EXPECT_GT(g->Col(), int(qc::ColQuantity));
    EXPECT_NE(g->cellBackColor(r, g->Col()), qc::kGrey);
    EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
}

// The opening-balance window's commands on the demo account, driven as a person drives them: the
// toolbar wrapper's buttons and menus, the grid's pop-up menu, hot keys, the format dialog and
// the boxes answered by script. Function locks are watched in the host's task table, between
// this window's session and a second one.
#include "InitInputCommandsFixture.h"
#include "ScriptedAnswers.h"

#include "controls/PopupMenu.h"
#include "host/ComponentFactory.h"
#include "opening/FrmQcSumCon.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using namespace ledgerwick;
using namespace commandstest;
using messages::ScriptedResponder;

namespace {

// What the stock opening summary's dialog was given, when the test registers its stand-in.
int sumYear = 0;
// The window gets its summary dialog from the component factory by class name, then sets a year
// and runs it. This class offers the same iYear property and exec method through Qt's meta-object
// system, so both names have to stay as they are. Having Q_OBJECT in a .cpp file is what makes the
// .moc include at the end necessary.
class SumDialogStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(int iYear MEMBER year_)
public:
    // The factory creates the object and the test holds no pointer to it, so the year leaves
    // through the file-level sumYear. Returning at once keeps a modal loop from holding up the
    // test.
    Q_INVOKABLE int exec() {
        sumYear = year_;
        return 1;
    }

private:
    int year_ = 0;
};

} // namespace

// ---- dispatch, sorting, summary ------------------------------------------------------------

TEST_F(Commands, SortsByTheChosenColumnAsTextOrNumberAndPutsTheTotalsRowLast) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 5);
    const QString total = g->TextMatrix(4, 1);
    // the text column ignores case; the quantity column sorts as numbers
    const QStringList codes = {"B1", "a2", "c3"}, quantities = {"10", "9", "100"};
    // The values tell the two kinds of order apart. Compared with case, B1 would come before a2;
    // without it a2 comes first. As text the quantities would run 10, 100, 9; as numbers they run
    // 9, 10, 100.
    for (int r = 1; r <= 3; ++r) {
        g->setTextMatrix(r, 1, codes[r - 1]);
        g->setTextMatrix(r, qc::ColQuantity, quantities[r - 1]);
    }
    QComboBox *type = sortList(w);
    const QStringList before = column(g, 1);
    type->setCurrentIndex(0);  // the empty entry: nothing
    EXPECT_TRUE(press(w, "Order"));
    EXPECT_EQ(column(g, 1), before);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("order"), {});  // keys compare with case
    EXPECT_EQ(column(g, 1), before);

    type->setCurrentIndex(type->findText(g->TextMatrix(0, 1)));
    // The list carries the header texts and its entry 0 is the empty one. An index above 0 shows
    // that the header was found; with -1 or 0 the sort checks below would prove nothing.
    ASSERT_GT(type->currentIndex(), 0);
    press(w, "Order");
    EXPECT_EQ(column(g, 1), (QStringList{"a2", "B1", "c3", total}));
    press(w, "ROrder");
    EXPECT_EQ(column(g, 1), (QStringList{"c3", "B1", "a2", total}));
    EXPECT_EQ(g->cellBackColor(4, qc::ColUnitCost), qc::kGrey);  // the totals row moves with its colours

    type->setCurrentIndex(type->findText(g->TextMatrix(0, qc::ColQuantity)));
    press(w, "Order");
    EXPECT_EQ(column(g, qc::ColQuantity).mid(0, 3), (QStringList{"9", "10", "100"}));
    EXPECT_EQ(g->TextMatrix(4, 1), total);
    press(w, "ROrder");
    EXPECT_EQ(column(g, qc::ColQuantity).mid(0, 3), (QStringList{"100", "10", "9"}));
    // Descending order would be the easiest place for the totals row to end up on top, so its
    // place at row 4 is checked after both directions.
    EXPECT_EQ(g->TextMatrix(4, 1), total);

    // a list text that no header carries sorts nothing
    type->addItem(QStringLiteral("无此列"));
    type->setCurrentIndex(type->count() - 1);
    const QStringList sorted = column(g, 1);
    press(w, "Order");
    EXPECT_EQ(column(g, 1), sorted);
}

TEST_F(Commands, SumHandsTheYearToTheSummaryDialogAndHelpAsksForTheWindowsTopic) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    auto &factory = host::ComponentFactory::instance();
    const QString cls = QString::fromLatin1(frmInitInput::SumDialogClass);
    ASSERT_TRUE(factory.isRegistered(cls));  // the summary's dialog
    factory.registerClass(cls, [] { return new SumDialogStandIn; });
    sumYear = 0;
    press(w, "Sum");
    EXPECT_EQ(sumYear, kYear);
    factory.registerClass(cls, [] { return new FrmQcSumConEntry; });
    int topic = 0;
    // The help request is caught as a signal, so no help viewer has to be present; the topic
    // starts at 0 to show that the signal arrived.
    QObject::connect(w, &frmInitInput::helpRequested, [&](int id) { topic = id; });
    press(w, "Help");
    EXPECT_EQ(topic, frmInitInput::HelpContextId);
}

// ---- print, preview, output, find ----------------------------------------------------------

TEST_F(Commands, PrintPreviewAndOutputNeedDataRows) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    {
        // With the header row alone, each of the four commands must answer with one message and
        // open no dialog. Collecting the texts in order shows that printing by button and by menu
        // share a message, while preview and output have their own.
        ScriptedResponder answers;
        press(w, "Print");
        pressMenu(w, "Print", "tlbmenupreviewv11");
        pressMenu(w, "Print", "tlbmenuprintv11");
        press(w, "OutPut");
        QStringList texts;
        for (const auto &s : answers.shown()) texts << s.text;
        EXPECT_EQ(texts, (QStringList{msg("Y6.Qv.Kovin.00059"), msg("Y6.Qv.Kovin.00060"), msg("Y6.Qv.Kovin.00059"),
                                      msg("Y6.Qv.Kovin.00061")}));
    }
    chooseWarehouse(w, "01");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opening.xlsx"));
    // The chooser returns the path without showing a file dialog, which would block the test. It
    // is a static hook, and the fixture's TearDown clears it.
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    press(w, "OutPut");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_GT(QFile(path).size(), 0);
    ASSERT_TRUE(w->objPrintSettings());
    EXPECT_EQ(w->objPrintSettings()->functionId(), "ASM3101");
    EXPECT_TRUE(w->objPrintSettings()->conditionLines().join(QLatin1Char(' ')).contains(QStringLiteral("01")));

    int previews = 0;
    QObject::connect(w->objPrintSettings(), &reports::GridPrintService::previewShown, [&](QWidget *dlg) {
        ++previews;
        // The rejection is queued, so it is handled once the event loop runs again and not inside
        // the signal itself, while the preview is still being shown.
        QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
    });
    w->CTBCtrl1_ButtonClick(1, QStringLiteral("Print"), QStringLiteral("TLBMENUPREVIEWV11"));  // menu keys in any case
    EXPECT_EQ(previews, 1);
    QString printDialog;
    // The print dialog is modal and press doesn't return until it closes, so the timer has to be
    // armed first. It fires inside the dialog's own event loop, notes the object name and closes
    // the dialog.
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            printDialog = m->objectName();
            m->close();
        }
    });
    press(w, "Print");
    EXPECT_EQ(printDialog, "PrintDialog");
}

TEST_F(Commands, FindAndItsHotKeyOpenTheDialogOnlyOverDataRows) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    int shown = 0;
    QString typed;
    // The driver plays the user: it fills in the search text and clicks the button. It captures
    // typed by reference, so a value assigned later in the test is the one the next opening
    // searches for.
    frmInitFind::setDriver([&](frmInitFind &f) {
        ++shown;
        f.txtInv()->setText(typed);
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdOkCancel_0")), Qt::LeftButton);
    });
    press(w, "Find");
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shown, 0);  // the header row alone

    chooseWarehouse(w, "01");
    // The code of row 3 is typed in lower case, so landing on row 3 also shows that the search
    // ignores case.
    typed = g->TextMatrix(3, 1).toLower();
    press(w, "Find");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(frmInitFind::instance().voucherList(), g);
    typed = g->TextMatrix(2, 1);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(g->Row(), 2);
    // With Shift added the key is a different one and must not open the dialog, so the counter
    // stays at 2.
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, 2);
}

// ---- adding and deleting: the posting state and the opening-balance lock -------------------

TEST_F(Commands, RowCommandsTakeTheOpeningLockAfreshAndSayWhoHoldsIt) {
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    // The second session takes the lock before the window is opened. The window therefore comes up
    // read-only, although its user has the right to edit.
    other->TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ASSERT_TRUE(granted);
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    g->setRow(1);
    ASSERT_FALSE(enabled(w, "Add"));  // read-only while the other session edits
    ScriptedResponder answers;
    QTest::keyClick(g, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(answers.shown().size(), 0);  // hot keys follow the buttons

    // every way in to adding or deleting asks for the lock, and hears who has it
    for (const char *key : {"Add", "Delete"}) w->toolbar()->Button(QString::fromLatin1(key))->setEnabled(true);
    // The refusal is a fixed text, a line break and then details of the holder. The test compares
    // the beginning and looks for the holder's name, leaving the rest of the details open.
    const QString refused = msg("Y6.Qv.Kovin.00169") + QStringLiteral("\r\n");
    const auto ways = rowCommandWays(w);
    for (const auto &[name, run] : ways) {
        answers.clear();
        run();
        ASSERT_EQ(answers.shown().size(), 1) << name;
        EXPECT_TRUE(answers.lastText().startsWith(refused)) << name;
        EXPECT_TRUE(answers.lastText().contains(QStringLiteral("李四"))) << name << " " << answers.lastText().toStdString();
        EXPECT_EQ(answers.shown()[0].style, messages::OkOnly) << name;
    }
    // Eight refused attempts must leave the lock table as it was: the holder's entry still there
    // and none for this user.
    EXPECT_EQ(tasks("ASM310102", "other"), 1);
    EXPECT_EQ(tasks("ASM310102", "tester"), 0);
    answers.clear();
    QString insert = QStringLiteral("mnuInsert");
    // The pop-up menu's insert entry raises no box even while the lock is held elsewhere, unlike
    // the add and delete entries.
    w->PopMenuMgr_Click(insert);
    EXPECT_EQ(answers.shown().size(), 0);

    // the other session done: the next Add takes the lock over
    other->TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Release), 0, granted);
    press(w, "Add");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(tasks("ASM310102", "tester"), 1);
}

// Two refusals are driven one after the other: first the missing right through all the ways in,
// then the posted year through the toolbar handler. The right is still withdrawn in the second
// part, and the last message there is nevertheless the one about posting.
TEST_F(Commands, RowCommandsRefuseAPostedYearAndAMissingRight) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    ASSERT_TRUE(enabled(w, "Add"));
    controls::SuperGrid *g = w->Grid();
    const int rows = g->Rows();
    ScriptedResponder answers;
    // The rights change in the table while the window is open, so its buttons are still enabled.
    // The functions granted again leave out ASM310102, the one whose lock the row commands need,
    // which means each command has to look the right up at the moment it runs.
    c().execute("DELETE FROM Oq_UserRight WHERE cUser_Id = 'tester'");
    host::Users::grantFunctions(c(), QStringLiteral("tester"), {QStringLiteral("ASM310101"), QStringLiteral("ASM3102")});
    // every way in to adding or deleting asks for the right first
    const auto ways = rowCommandWays(w);
    for (const auto &[name, run] : ways) {
        answers.clear();
        g->setRow(1);
        g->setFocus();
        run();
        ASSERT_EQ(answers.shown().size(), 1) << name;
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00709")) << name;
        EXPECT_EQ(g->Rows(), rows) << name;
        EXPECT_EQ(tasks("ASM310102"), 0) << name;  // given up before the request, not taken back
    }
    // The grid's header and totals rows have no stored record, hence the 2: with 5 grid rows, 3
    // are expected in the table.
    EXPECT_EQ(count("Qv_Subsidiary", QStringLiteral("cWhCode = '01' AND cVouType = '34' AND iYear = ?"), {kYear}), rows - 2);

    // Only the session's flag is set and no posting is run, which is enough to reach the refusal.
    // The handler is then called directly, so the check doesn't depend on whether the toolbar
    // button is enabled.
    session().blnQcPosted = true;
    for (const char *key : {"Add", "Delete"}) {
        answers.clear();
        w->CTBCtrl1_ButtonClick(0, QString::fromLatin1(key), {});
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00723")) << key;
    }
    answers.clear();
    w->CTBCtrl1_ButtonClick(1, QStringLiteral("Delete"), QStringLiteral("deleteall"));
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00723"));
}

TEST_F(Commands, TheGridMenuFollowsTheButtonsAndRoutesItsPicks) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    g->setRow(1);
    w->Grid_MouseButton(2, 0, 300, 300);
    QMenu *menu = w->PopMenuMgr()->shown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "mnuPopup");
    QStringList names;
    for (QAction *a : menu->actions()) names << a->objectName();
    // The names are compared as a list, so the order of the entries matters as well as their
    // presence.
    EXPECT_EQ(names, (QStringList{"mnuAdd", "mnuInsert", "mnuDelete"}));
    for (QAction *a : menu->actions()) EXPECT_TRUE(a->isEnabled());
    menu->close();

    // The flag has to be set before the warehouse is chosen again, because that choice is what
    // brings the window into its read-only state. The menu opened afterwards shows the same
    // entries, all disabled.
    session().blnQcPosted = true;
    chooseWarehouse(w, "01");  // a posted year: read-only
    g->setRow(1);
    w->Grid_MouseButton(2, 0, 300, 300);
    menu = w->PopMenuMgr()->shown();
    ASSERT_TRUE(menu);
    for (QAction *a : menu->actions()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    menu->close();
}

// ---- save and fetch ------------------------------------------------------------------------

TEST_F(Commands, SaveDoesNothingWithoutChanges) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    ScriptedResponder answers;
    // The rows have just been read and the flag is cleared as well, so silence from Save can be
    // put down to the missing changes and not to a missing warehouse.
    session().blnEdited = false;
    press(w, "Save");
    EXPECT_EQ(answers.shown().size(), 0);
}

TEST_F(Commands, GetcountHoldsTheFetchLockOnlyWhileItRunsAndAsksBeforeReplacing) {
    setOption("Wj", "dWjStartDate", "2024-01-01");
    c().execute("DELETE FROM Dz_mend WHERE iPeriod = 0");  // purchasing's opening not posted: stock documents alone
    // One stock document dated the day before the year begins, with one line of 5 at 2, amount 10.
    // It is the single document the fetch should bring in, which is what the counts of 1 at the
    // end rely on.
    c().execute("INSERT INTO RdRecord34 (ID, cVouchType, cCode, dDate, cWhCode, bRdFlag) VALUES (9001, '34', 'KC1', '2023-12-31', '01', 1)");
    c().execute("INSERT INTO RdRecords34 (ID, cInvCode, iQuantity, iUnitCost, iPrice) "
                "SELECT 9001, MIN(cInvCode), 5, 2, 10 FROM Inventory WHERE cValueType = '全月平均法'");
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ScriptedResponder answers;
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Getcount"), {});  // no warehouse: nothing at all
    EXPECT_EQ(answers.shown().size(), 0);

    chooseWarehouse(w, "01");
    const QString unposted = QStringLiteral("cWhCode = '01' AND cVouType = '34' AND cAccounter IS NULL AND iYear = ?");
    const int before = count("Qv_Subsidiary", unposted, {kYear});
    ASSERT_GT(before, 0);
    // a row added but never stored: fetch refused, lock given back
    g->AddItem(QString(), g->Rows() - 1);
    // The handler is called directly here and below, so the fetch runs whatever the state of its
    // toolbar button. The added row has no stored record, and the refusal must also give the fetch
    // lock back.
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Getcount"), {});
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00711"));
    EXPECT_EQ(tasks("ASM310103"), 0);
    // Reading the warehouse again drops the unstored row. Without this the next attempts would
    // stop at the same refusal and not reach the question.
    chooseWarehouse(w, "01");

    // The digest covers the database as it stands before the question. An empty difference after
    // Cancel shows that nothing had been deleted or written ahead of the answer.
    const failpoint::Digest untouched = failpoint::digest(c());
    answers.clear();
    answers.answer(messages::AnswerCancel);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Getcount"), {});
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00712"));
    EXPECT_EQ(answers.shown()[0].style, messages::YesNoCancel | messages::IconQuestion);
    EXPECT_TRUE(failpoint::differences(untouched, failpoint::digest(c())).isEmpty());
    EXPECT_EQ(tasks("ASM310103"), 0);

    // another session fetching: refused with its name
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    // The fetch has a lock of its own, ASM310103, apart from the editing lock ASM310102 that the
    // window holds. Here the other session takes just the fetch lock.
    other->TaskExec(QStringLiteral("ASM310103"), static_cast<int>(host::TaskMode::Register), 0, granted);
    answers.clear();
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Getcount"), {});
    EXPECT_TRUE(answers.lastText().contains(QStringLiteral("李四")));
    other->TaskExec(QStringLiteral("ASM310103"), static_cast<int>(host::TaskMode::Release), 0, granted);

    answers.clear();
    answers.answer(messages::AnswerYes);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Getcount"), {});
    // The fetch replaces the unposted rows instead of adding to them: the count was above 0 before
    // and is 1 now, the row that came from the stock document.
    EXPECT_EQ(count("Qv_Subsidiary", unposted, {kYear}), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouCode = 'KC1' AND iAInQuantity = 5 AND iYear = ?", {kYear}), 1);
    EXPECT_EQ(g->Rows(), 3);  // read again: the fetched row and the totals row
    EXPECT_EQ(tasks("ASM310103"), 0);
}

// ---- column format -------------------------------------------------------------------------

namespace {
// Clicks a cell of the format grid where the user sees it.
void clickCell(controls::SuperGrid *g, int row, int col) {
    // Frozen columns are drawn by a separate view laid over the grid, so the click has to go to
    // the view that shows the column. The model doesn't count the header row: grid row 1 is model
    // row 0.
    QTableView *view = col < g->FrozenCols() ? g->frozenView() : g;
    const QModelIndex at = g->gridModel()->index(row - 1, col);
    view->scrollTo(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
}
// The format grid lists column positions from 0 beneath a header row, so position 3 is found on
// row 4.
int rowOf(int pos) { return pos + 1; }
// A person's double click on a cell of the format grid: both presses and the double click.
void doubleClickCell(controls::SuperGrid *g, int row, int col) {
    QTableView *view = col < g->FrozenCols() ? g->frozenView() : g;
    const QModelIndex at = g->gridModel()->index(row - 1, col);
    view->scrollTo(at);
    QWidget *top = view->window();
    // The event goes to the native window and not to the viewport, so the cell's centre has to be
    // mapped into the coordinates of the top-level window first.
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(top, view->visualRect(at).center()));
}
} // namespace

// A double click on a Display mark toggles it once, as a click does; the captions are the
// grid's own, so a named free item shows its name.
TEST_F(Commands, FormatDoubleClickTogglesOnceAndNamesColumnsAsTheGrid) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->TextMatrix(0, 6), "规格颜色");
    bool shown = false;
    FrmSetFormat::setDriver([&](FrmSetFormat &f) {
        controls::SuperGrid *s = f.GrdStyle();
        // The captions are compared with the window's own header row, position by position, so a
        // renamed free item has to read the same in both places.
        for (int pos : {1, 6, 33}) EXPECT_EQ(s->TextMatrix(rowOf(pos), FrmSetFormat::ColCaption), g->TextMatrix(0, pos)) << pos;
        const int r = rowOf(3);
        const QString before = s->TextMatrix(r, FrmSetFormat::ColDisplay);
        doubleClickCell(s, r, FrmSetFormat::ColDisplay);
        // If both presses of a double click toggled the mark, it would end up where it began and
        // this check would fail. The second double click takes it back, and the single click then
        // changes it once more.
        EXPECT_NE(s->TextMatrix(r, FrmSetFormat::ColDisplay), before);
        doubleClickCell(s, r, FrmSetFormat::ColDisplay);
        EXPECT_EQ(s->TextMatrix(r, FrmSetFormat::ColDisplay), before);
        clickCell(s, r, FrmSetFormat::ColDisplay);
        EXPECT_NE(s->TextMatrix(r, FrmSetFormat::ColDisplay), before);
        shown = true;
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    press(w, "Format");
    // The checks above live in the driver and would be skipped silently if the dialog did not
    // open; this flag shows that they ran.
    EXPECT_TRUE(shown);
}

TEST_F(Commands, FormatTicksAColumnKeepsItAfterReopeningAndOnlyForThisUser) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int pos = 3;  // a plain column: shown by default
    // The stored default is changed behind the open window. The format is read when a window
    // opens, so the window is closed and opened again, and the grid pointer fetched anew, before
    // the width of 0 can be seen.
    c().execute("UPDATE Qv_QcFormat SET bDisp = 0, iColWidth = 0 WHERE iColPos = 3");
    closeWindow(w);
    w = open();
    g = w->Grid();
    EXPECT_EQ(g->ColWidth(pos), 0);

    ScriptedResponder answers;
    bool shownOnce = false;
    FrmSetFormat::setDriver([&](FrmSetFormat &f) {
        controls::SuperGrid *s = f.GrdStyle();
        // One header row and one row for each of the 89 positions, 0 to 88. The same 89 turns up
        // below as the number of rows stored for the user.
        EXPECT_EQ(s->Rows(), 90);
        EXPECT_TRUE(s->isRowHidden(88));  // the row id column is never offered
        EXPECT_EQ(s->TextMatrix(rowOf(pos), FrmSetFormat::ColDisplay), "");
        clickCell(s, rowOf(pos), FrmSetFormat::ColDisplay);
        EXPECT_EQ(s->TextMatrix(rowOf(pos), FrmSetFormat::ColDisplay), "Y");
        EXPECT_EQ(s->TextMatrix(rowOf(pos), FrmSetFormat::ColWidth), "1000");  // a hidden column comes back 1000 wide
        // a fixed column cannot be toggled
        EXPECT_EQ(s->TextMatrix(rowOf(1), FrmSetFormat::ColFixed), msg("Y6.Qv.Kovin.00415"));
        clickCell(s, rowOf(1), FrmSetFormat::ColDisplay);
        EXPECT_EQ(s->TextMatrix(rowOf(1), FrmSetFormat::ColDisplay), "Y");
        shownOnce = true;
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("CmdConfirm")), Qt::LeftButton);
    });
    press(w, "Format");
    ASSERT_TRUE(shownOnce);
    EXPECT_EQ(answers.shown().size(), 0);
    EXPECT_NEAR(g->ColWidth(pos), 1000, 15);  // the grid keeps whole pixels
    EXPECT_GE(sortList(w)->findText(g->TextMatrix(0, pos)), 1);  // the sort list offers it again
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester' AND iColPos = 3 AND bDisp = 1 AND iColWidth = 1000"), 1);
    // Confirming stores the user's own copy of all 89 positions, not just the one that changed.
    // The rows with an empty user are the account's default and stay as they were, which is why
    // another user still finds the column hidden.
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester'"), 89);
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = '' AND iColPos = 3 AND bDisp = 0"), 1);  // the default stays

    closeWindow(w);
    w = open();
    EXPECT_NEAR(w->Grid()->ColWidth(pos), 1000, 15);  // kept after reopening
    w = open(QStringLiteral("other"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Grid()->ColWidth(pos), 0);  // another user keeps the account's format
}

// The dialog is opened three times. Twice a warehouse is chosen and it works on the grid's state,
// keeping an unticked mark even after Cancel; the third time no warehouse is chosen and it reads
// the stored format. The counter in the driver picks the checks for each opening.
TEST_F(Commands, FormatCancelKeepsTheTicksOfTheGridModeAndTheTableModeRereads) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    controls::SuperGrid *g = w->Grid();
    g->setColWidth(4, 2340);  // dragged wider
    int calls = 0;
    FrmSetFormat::setDriver([&](FrmSetFormat &f) {
        controls::SuperGrid *s = f.GrdStyle();
        ++calls;
        if (calls == 1) {
            EXPECT_EQ(s->TextMatrix(rowOf(4), FrmSetFormat::ColWidth), "2340");  // from the grid
            clickCell(s, rowOf(0), FrmSetFormat::ColDisplay);  // untick
            EXPECT_EQ(s->TextMatrix(rowOf(0), FrmSetFormat::ColDisplay), "");
            QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        } else if (calls == 2) {
            EXPECT_EQ(s->TextMatrix(rowOf(0), FrmSetFormat::ColDisplay), "");  // kept, though not stored
            QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        } else {
            EXPECT_EQ(s->TextMatrix(rowOf(0), FrmSetFormat::ColDisplay), "Y");  // the stored mark
            EXPECT_EQ(s->TextMatrix(rowOf(4), FrmSetFormat::ColWidth), "1000");  // the stored width
            // Select none leaves the fixed rows, Select all ticks the rest
            QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("CmdSelNone")), Qt::LeftButton);
            EXPECT_EQ(s->TextMatrix(rowOf(1), FrmSetFormat::ColDisplay), "Y");
            EXPECT_EQ(s->TextMatrix(rowOf(0), FrmSetFormat::ColDisplay), "");
            // Select all gives a width of 1000 to a column that has 0 and keeps a width already
            // there: 0 becomes 1000, 700 stays 700.
            s->setTextMatrix(rowOf(5), FrmSetFormat::ColWidth, QStringLiteral("0"));
            s->setTextMatrix(rowOf(6), FrmSetFormat::ColWidth, QStringLiteral("700"));
            QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("CmdSelAll")), Qt::LeftButton);
            EXPECT_EQ(s->TextMatrix(rowOf(0), FrmSetFormat::ColDisplay), "Y");
            EXPECT_EQ(s->TextMatrix(rowOf(5), FrmSetFormat::ColWidth), "1000");
            EXPECT_EQ(s->TextMatrix(rowOf(6), FrmSetFormat::ColWidth), "700");
            f.close();  // the close button: not confirmed, loaded anew next time
        }
    });
    press(w, "Format");
    press(w, "Format");
    const FrmSetFormat *dialog = w->formatDialog();
    auto *cbo = w->findChild<QComboBox *>(QStringLiteral("cboWh"));
    // With index -1 no warehouse is chosen, and that switches the dialog to the stored format: the
    // width goes back from 2340 to 1000 and the unticked mark to Y.
    cbo->setCurrentIndex(-1);
    press(w, "Format");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(w->formatDialog(), dialog);  // one dialog for the window
    // The last opening ended with the close button, which unloads the form while the dialog object
    // itself stays the same one.
    EXPECT_FALSE(w->formatDialog()->isFormLoaded());
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester'"), 0);  // nothing confirmed, nothing stored
}

TEST_F(Commands, FormatWidthEntriesAreCheckedAsTyped) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // Each pair holds the text typed and the message expected, with a null key for an accepted
    // entry. The limits 0 and 10000 are themselves allowed. 100.0 is refused although its value
    // lies within them, with the message used for numbers out of range; text that is no number, or
    // nothing at all, gets the other one.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"10000", nullptr}, {"0", nullptr}, {"10001", "Y6.Qv.Kovin.00424"}, {"-1", "Y6.Qv.Kovin.00424"},
        {"100.0", "Y6.Qv.Kovin.00424"}, {"abc", "Y6.Qv.Kovin.00425"}, {"", "Y6.Qv.Kovin.00425"}};
    FrmSetFormat::setDriver([&](FrmSetFormat &f) {
        controls::SuperGrid *s = f.GrdStyle();
        const int r = rowOf(4);
        for (const auto &[typed, key] : cases) {
            ScriptedResponder answers;
            // Each pass starts from 1000, so a refused entry can be recognised by the cell still
            // showing 1000 afterwards.
            s->setTextMatrix(r, FrmSetFormat::ColWidth, QStringLiteral("1000"));
            s->setRow(r);
            s->setCol(FrmSetFormat::ColWidth);
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Return);
            auto *ed = qobject_cast<QLineEdit *>(s->editorWidget());
            ASSERT_TRUE(ed) << typed;
            ed->selectAll();
            // Typing an empty text would leave the old one selected and unchanged, so the empty
            // case deletes the selection instead.
            if (*typed) typeText(ed, QString::fromLatin1(typed));
            else QTest::keyClick(ed, Qt::Key_Delete);
            QTest::keyClick(ed, Qt::Key_Return);
            if (!key) {
                EXPECT_EQ(answers.shown().size(), 0) << typed;
                EXPECT_EQ(s->TextMatrix(r, FrmSetFormat::ColWidth), QString::fromLatin1(typed));
            } else {
                ASSERT_GE(answers.shown().size(), 1) << typed;
                EXPECT_EQ(answers.shown()[0].text, msg(key)) << typed;
                EXPECT_EQ(answers.shown()[0].style, messages::IconError) << typed;
                // The editor may stay open after a refusal. Escape drops the text typed, so that
                // the cell can be compared and the next pass can open an editor of its own.
                if (QWidget *open = s->editorWidget()) QTest::keyClick(open, Qt::Key_Escape);
                EXPECT_EQ(s->TextMatrix(r, FrmSetFormat::ColWidth), "1000") << typed;
            }
        }
        // Display is not typed into
        s->setRow(r);
        s->setCol(FrmSetFormat::ColDisplay);
        QTest::keyClick(s, Qt::Key_Return);
        // Return opens no editor on the Display column, whose mark changes by clicking.
        EXPECT_FALSE(s->editorWidget());
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    press(w, "Format");
}

TEST_F(Commands, AppliedFormatHidesUnnamedItemsAndFixesTheAccountAndCostColumns) {
    // All these columns are stored as visible and 900 wide, so any that show 0 below were hidden
    // by the window's rules and not by the stored format.
    c().execute("UPDATE Qv_QcFormat SET bDisp = 1, iColWidth = 900 WHERE iColPos IN (6, 7, 50, 51, 34, 35)");
    c().execute("UPDATE UserDef SET cItemName = NULL WHERE cID = '20'");
    // A missing name and an empty one are tried side by side, since both must count as unnamed.
    c().execute("UPDATE UserDef SET cItemName = '' WHERE cID = '21'");
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    EXPECT_EQ(g->ColWidth(6), 0);  // item "20" without a name
    EXPECT_EQ(g->ColWidth(7), 0);
    for (int col : {50, 51, int(qc::ColAutoId)}) EXPECT_EQ(g->ColWidth(col), 0) << col;
    for (int col : {34, 35}) EXPECT_EQ(g->ColWidth(col), 900) << col;  // the cost and amount stay in view
    // The stored format covers positions 0 to 88. The columns after them have no entry there and
    // get a fixed width of 1200.
    for (int col = 89; col <= 92; ++col) EXPECT_EQ(g->ColWidth(col), 1200) << col;
    c().execute("UPDATE UserDef SET cItemName = '颜色' WHERE cID = '20'");
    // The names are read again with each application of the format: once the item has a name,
    // column 6 goes from 0 to its stored 900 without the window being reopened.
    w->ApplyColumnFormat();
    EXPECT_EQ(g->ColWidth(6), 900);
}

TEST_F(Commands, ExitStoresTheWidthsOnlyWithAWarehouseAndNeverTheMarks) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // The width is changed here with no warehouse chosen, so Exit must not store anything. The
    // second half repeats it with a warehouse and expects the user's full set of 89 rows.
    w->Grid()->setColWidth(2, 2220);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Exit"), {});
    QApplication::processEvents();
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester'"), 0);
    EXPECT_EQ(tasks("ASM310102"), 0);  // the window has gone

    w = open();
    chooseWarehouse(w, "01");
    w->Grid()->setColWidth(2, 2220);
    w->Grid()->setColWidth(4, 0);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Exit"), {});
    QApplication::processEvents();
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester'"), 89);
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester' AND iColPos = 2 AND iColWidth = 2220"), 1);
    // A column dragged to nothing is stored with width 0 while bDisp stays 1: Exit records widths
    // and leaves the marks to the format dialog.
    EXPECT_EQ(count("Qv_QcFormat", "cUser_Id = 'tester' AND iColPos = 4 AND iColWidth = 0 AND bDisp = 1"), 1);
}

// ---- posting and undo ----------------------------------------------------------------------

TEST_F(Commands, KeepIsRefusedWhileTheNeighbouringModulesAreNotReady) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    struct Case {
        const char *mz, *pn, *qv;
        QString text;
    };
    const QString behind = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02041656"), {"0"});
    const std::vector<Case> cases = {
        {"2024-01-01", "", "2024-01-01", msg("Y6.Qv.Kovin.00724")},  // purchasing in the same period
        {"2023-12-01", "", "2024-01-01", behind},                     // purchasing behind: its opening asked
        {"", "2024-01-01", "2024-01-01", msg("Y6.Qv.Y671.0024")},    // outsourcing in the same period
        {"2024-01-01", "2024-01-01", "", msg("Y6.Qv.Y671.00329")},   // no costing start: on to the version
    };
    // the neighbours' openings not posted yet, the demo's default version set aside
    c().execute("DELETE FROM Dz_mend WHERE iPeriod = 0");
    // Without a default version a posting can't get past the version check. The last case relies
    // on this: with no costing start, the comparison with the neighbouring modules is passed over
    // and the refusal comes from the version.
    c().execute("UPDATE bw_CO_CoVersion SET DefaultVer = 0");
    for (const Case &k : cases) {
        setOption("Mz", "dMzStartDate", k.mz);
        setOption("Pn", "dPnFirstDate", k.pn);
        setOption("Qv", "dQvStartDate", k.qv);
        ScriptedResponder answers;
        press(w, "Keep");
        ASSERT_EQ(answers.shown().size(), 1) << k.mz << "/" << k.pn << "/" << k.qv;
        // The single box shows that the first failing check ends the command. The posting lock
        // must be given back each time, while the lock for editing stays with the window.
        EXPECT_EQ(answers.lastText(), k.text) << k.mz << "/" << k.pn << "/" << k.qv;
        EXPECT_EQ(tasks("ASM3102"), 0);
        EXPECT_EQ(tasks("ASM310102", "tester"), 1);  // the window keeps its lock
    }
    setOption("Qv", "dQvStartDate", "2024-01-01");
    setOption("Mz", "dMzStartDate", "");
    setOption("Pn", "dPnFirstDate", "");
    // The neighbours' start dates are cleared and a default version is back, so Keep now gets as
    // far as the checks on the opening rows.
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "STD"}, {"DefaultVer", 1}});

    // a specific-identification opening row without amount
    c().execute("UPDATE Qv_Subsidiary SET iAInPrice = NULL WHERE AutoID = (SELECT MIN(q.AutoID) FROM Qv_Subsidiary q "
                "INNER JOIN Inventory i ON i.cInvCode = q.cInvCode WHERE i.cValueType = '个别计价法' AND q.cVouType = '34')");
    if (count("Qv_Subsidiary", "iAInPrice IS NULL AND cVouType = '34'") > 0) {
        ScriptedResponder answers;
        press(w, "Keep");
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00729"));
        EXPECT_EQ(tasks("ASM3102"), 0);
    }
    // An amount of 0 passes where a missing one doesn't. Filling it in clears the way to the next
    // check.
    c().execute("UPDATE Qv_Subsidiary SET iAInPrice = 0 WHERE iAInPrice IS NULL AND cVouType = '34'");

    // planned-price rows without a planned cost, then a specific-identification row below zero
    c().execute("CREATE TABLE plan_keep AS SELECT * FROM InvCheckFree");
    c().execute("DELETE FROM InvCheckFree");
    {
        ScriptedResponder answers;
        press(w, "Keep");
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00810"));
        EXPECT_EQ(tasks("ASM3102"), 0);
    }
    // The planned costs return from the copy taken before the table was emptied, so the next
    // refusal can't come from them.
    c().execute("INSERT INTO InvCheckFree SELECT * FROM plan_keep");
    c().execute("DROP TABLE plan_keep");
    // The count of 1 makes sure that a matching row existed. Without it Keep might go through, and
    // the refusal checked below would have no cause.
    ASSERT_EQ(c().execute("UPDATE Qv_Subsidiary SET iAInQuantity = -1 WHERE AutoID = (SELECT MIN(q.AutoID) FROM Qv_Subsidiary q "
                          "INNER JOIN Inventory i ON i.cInvCode = q.cInvCode WHERE i.cValueType = '个别计价法' AND q.cVouType = '34' "
                          "AND q.iMonth = 0 AND q.cAccounter IS NULL)"),
              1);
    {
        ScriptedResponder answers;
        press(w, "Keep");
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00730"));
        EXPECT_EQ(tasks("ASM3102"), 0);
        EXPECT_EQ(tasks("ASM310102", "tester"), 1);
    }

    // another session posting: refused with its name, the window's lock stays
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    // The row with quantity -1 is still in place, yet the message is now the one about the lock:
    // the posting lock is asked for before the rows are examined.
    other->TaskExec(QStringLiteral("ASM3102"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ScriptedResponder answers;
    press(w, "Keep");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(answers.lastText().startsWith(msg("Y6.Qv.Kovin.00169")));
    EXPECT_TRUE(answers.lastText().contains(QStringLiteral("李四")));
    EXPECT_EQ(tasks("ASM310102", "tester"), 1);
    EXPECT_FALSE(session().blnQcPosted);
}

TEST_F(Commands, KeepPostsAndASecondSessionSeesAndUndoesIt) {
    // The demo year has business after its opening, and that would block the undo. It is removed
    // before the window is opened, so the recover button can come on after the posting.
    onlyTheOpening();
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    ASSERT_TRUE(enabled(w, "Keep"));
    ASSERT_FALSE(enabled(w, "recover"));
    {
        ScriptedResponder answers;
        ASSERT_TRUE(press(w, "Keep"));
        ASSERT_FALSE(answers.shown().isEmpty());
        // Other boxes may come before the closing one, so the last is checked and not the number
        // of boxes.
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00733"));
        EXPECT_EQ(answers.shown().last().title, msg("Y6.Qv.Kovin.00734"));
    }
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_TRUE(w->Grid()->Locked());
    EXPECT_FALSE(enabled(w, "Keep"));
    EXPECT_FALSE(enabled(w, "Add"));
    // the posting's own estimate and reversal rows are no business after the opening
    EXPECT_FALSE(w->HasLaterBusiness());
    EXPECT_TRUE(enabled(w, "recover"));
    // A successful posting gives up both locks, the one for posting and the one for editing, since
    // the window is read-only from here on.
    EXPECT_EQ(tasks("ASM3102"), 0);
    EXPECT_EQ(tasks("ASM310102"), 0);
    {
        ScriptedResponder answers;
        // The toolbar's Keep is disabled by now, so the handler is called directly to show that a
        // second posting is refused by the command itself.
        w->CTBCtrl1_ButtonClick(0, QStringLiteral("Keep"), {});
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00723"));
    }

    // a second session opens the window: the posting is there
    w = open(QStringLiteral("other"));
    ASSERT_TRUE(w);
    // This session did no posting, so the flag it shows must have come from what the first session
    // stored.
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_FALSE(enabled(w, "Keep"));
    EXPECT_TRUE(enabled(w, "recover"));
    chooseWarehouse(w, "01");
    EXPECT_TRUE(w->Grid()->Locked());
    {
        ScriptedResponder answers;  // the first year: no question
        ASSERT_TRUE(press(w, "recover"));
        ASSERT_EQ(answers.shown().size(), 1) << answers.lastText().toStdString();
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00739"));
    }
    EXPECT_FALSE(session().blnQcPosted);
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kYear}), 0);
    // The undo clears cAccounter on the year's opening rows, which marks them as unposted again,
    // and removes the year's rows from Qv_Summary.
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND iYear = ? AND cAccounter IS NOT NULL", {kYear}), 0);
    EXPECT_TRUE(enabled(w, "Keep"));
    EXPECT_FALSE(enabled(w, "recover"));
    EXPECT_FALSE(w->Grid()->Locked());
    EXPECT_TRUE(enabled(w, "Add"));
    EXPECT_EQ(tasks("ASM310102", "other"), 1);  // editable again, under its lock
    EXPECT_EQ(tasks("ASM3102"), 0);
}

TEST_F(Commands, RecoverAsksOutsideTheFirstYearAndRollsBackAFailedUndo) {
    onlyTheOpening();
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // An ASSERT inside the helper leaves just the helper. This wrapper ends the test as well, so
    // the undo isn't tried on a year that was not posted.
    ASSERT_NO_FATAL_FAILURE(postFromTheWindow(w));

    // not the first year: the question; No changes nothing
    startTheYearBefore();
    // Taken after the earlier year was set up; taken before, the rows inserted for that setup
    // would show as differences.
    const failpoint::Digest posted = failpoint::digest(c());
    {
        ScriptedResponder answers;
        answers.answer(messages::AnswerNo);
        press(w, "recover");
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Opening.Undo.Confirm"));
        EXPECT_EQ(answers.shown()[0].style, messages::YesNo);
    }
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_EQ(tasks("ASM3102"), 0);
    EXPECT_TRUE(failpoint::differences(posted, failpoint::digest(c())).isEmpty());
    // With the earlier period gone and the first date back in 2024, the year is the first one
    // again. The undo then asks nothing, and the one box counted below is the failure itself.
    c().execute("DELETE FROM Oq_Period WHERE iYear = 2023");
    setOption("Qv", "dQvFirstDate", "2024-01-01");

    // the undo fails half way: rolled back, the reason shown, the window still posted
    c().execute("DROP TABLE Qv_Valuationass");
    // The missing table is part of this digest, so the comparison after the failure shows what the
    // undo left behind and not the dropped table.
    const failpoint::Digest before = failpoint::digest(c());
    {
        ScriptedResponder answers;
        press(w, "recover");
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].style, messages::OkOnly);
        // The reason shown comes from the failed statement, so its wording isn't fixed here; it
        // must merely not be the success message.
        EXPECT_NE(answers.lastText(), msg("Y6.Qv.Kovin.00739"));
    }
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_FALSE(enabled(w, "Keep"));
    EXPECT_TRUE(enabled(w, "recover"));
    EXPECT_EQ(tasks("ASM3102"), 0);
}

TEST_F(Commands, AFailedPostingIsSaidChangesNothingAndKeepsTheEditLock) {
    onlyTheOpening();
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    ASSERT_EQ(tasks("ASM310102", "tester"), 1);
    // The posting has already begun its work when it meets the missing table, so the empty
    // difference below shows a rollback and not just an early refusal.
    c().execute("DROP TABLE Qv_Valuationass");  // the posting fails half way
    const failpoint::Digest before = failpoint::digest(c());
    {
        ScriptedResponder answers;
        ASSERT_TRUE(press(w, "Keep"));
        ASSERT_FALSE(answers.shown().isEmpty());
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00735"));
        EXPECT_EQ(answers.shown().last().title, msg("Y6.Qv.Kovin.00734"));
    }
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    EXPECT_FALSE(session().blnQcPosted);
    EXPECT_TRUE(enabled(w, "Keep"));
    EXPECT_FALSE(enabled(w, "recover"));
    EXPECT_TRUE(enabled(w, "Add"));
    EXPECT_FALSE(w->Grid()->Locked());
    // The window was editable before the attempt and must be so afterwards, with its lock still
    // registered and the posting lock gone. Otherwise the user could edit rows that another
    // session may lock as well.
    EXPECT_EQ(tasks("ASM310102", "tester"), 1);
    EXPECT_EQ(tasks("ASM3102"), 0);
}

TEST_F(Commands, UndoRefusesBusinessBookedMeanwhileAndACommittedUndoStandsWhenTheRefreshFails) {
    onlyTheOpening();
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    chooseWarehouse(w, "01");
    // Used twice, because the year has to be posted again after the counted undo. Its ASSERTs
    // leave the lambda alone, which is why each call is wrapped.
    const auto post = [&] {
        ScriptedResponder answers;
        press(w, "Keep");
        ASSERT_TRUE(session().blnQcPosted) << answers.lastText().toStdString();
        ASSERT_TRUE(enabled(w, "recover"));
    };
    ASSERT_NO_FATAL_FAILURE(post());

    // another session books a document after the buttons were set: the undo is refused
    c().execute("INSERT INTO Qv_Subsidiary (cVouCode, iYear, iMonth, cVouType, cWhCode, cInvCode, iAInQuantity, iAInPrice) "
                "SELECT 'LATER1', iYear, 3, '01', cWhCode, cInvCode, 1, 1 FROM Qv_Subsidiary WHERE cVouType = '34' AND iYear = ? LIMIT 1",
                {kYear});
    // The digest includes the document booked in between, so it proves that the refused undo
    // changed neither the posting nor that document.
    const failpoint::Digest posted = failpoint::digest(c());
    {
        ScriptedResponder answers;
        press(w, "recover");
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Opening.Undo.LaterBusiness"));
    }
    EXPECT_TRUE(failpoint::differences(posted, failpoint::digest(c())).isEmpty());
    EXPECT_TRUE(session().blnQcPosted);
    EXPECT_EQ(tasks("ASM3102"), 0);
    c().execute("DELETE FROM Qv_Subsidiary WHERE cVouCode = 'LATER1'");

    // an undo counted once, posted again, then undone with its last statement made to fail:
    // that statement belongs to the refresh after the commit, and the undo stands
    db::Connection &sc = session().db();
    qint64 start = sc.statementCount();
    {
        ScriptedResponder answers;
        press(w, "recover");
        ASSERT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00739"));
    }
    // The number of statements one complete undo sends, measured on the session's own connection.
    // If it were 40, the failpoint below would hit the 40th. This holds as long as the second undo
    // runs the same statements as the first, so both have to start from the same posted state.
    const qint64 statements = sc.statementCount() - start;
    ASSERT_GT(statements, 0);
    ASSERT_NO_FATAL_FAILURE(post());
    sc.armFailpoint(statements);
    {
        ScriptedResponder answers;
        press(w, "recover");
        EXPECT_TRUE(sc.failpointFired());
        ASSERT_GE(answers.shown().size(), 1);
        // The first box is checked and not the last: the success message comes as soon as the undo
        // stands, and the failed refresh may add a box of its own after it.
        EXPECT_EQ(answers.shown().first().text, msg("Y6.Qv.Kovin.00739"));
    }
    // The failpoint is disarmed before anything else uses the session's connection.
    sc.armFailpoint(0);
    EXPECT_FALSE(session().blnQcPosted);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND iYear = ? AND cAccounter IS NOT NULL", {kYear}), 0);
    EXPECT_EQ(tasks("ASM3102"), 0);
}

TEST_F(Commands, RefreshFollowsTheYearAndTheStockModule) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // unposted, editable, first year, stock started with the costing module
    setOption("Wj", "dWjStartDate", "2024-01-01");
    // The start dates are options read by the window, so after each change the warehouse is chosen
    // again and the buttons are refreshed before they are looked at.
    chooseWarehouse(w, "01");
    w->RefreshPostButtons();
    EXPECT_TRUE(enabled(w, "Keep"));
    EXPECT_FALSE(enabled(w, "recover"));
    EXPECT_TRUE(enabled(w, "Getcount"));
    // the stock module a period ahead: no comparing, fetching as before
    setOption("Wj", "dWjStartDate", "2024-02-01");
    chooseWarehouse(w, "01");
    w->RefreshPostButtons();
    // Comparing depends on the two modules starting in the same period, and February against
    // January rules it out. Fetching needs a stock start date of some kind, so it stays available
    // until the date is empty.
    EXPECT_FALSE(enabled(w, "Compare"));
    EXPECT_TRUE(enabled(w, "Getcount"));
    // no stock start: neither
    setOption("Wj", "dWjStartDate", "");
    chooseWarehouse(w, "01");
    w->RefreshPostButtons();
    EXPECT_FALSE(enabled(w, "Getcount"));
    EXPECT_FALSE(enabled(w, "Compare"));
    // a posted year with business after its opening: no undo, the grid locked
    session().blnQcPosted = true;
    // This test leaves the demo's later business in place, so the flag alone produces a posted
    // year that can't be undone. Both Keep and recover are off then, one because the year is
    // posted and the other because of what was booked after the opening.
    w->RefreshPostButtons();
    EXPECT_FALSE(enabled(w, "recover"));
    EXPECT_FALSE(enabled(w, "Keep"));
    EXPECT_TRUE(w->Grid()->Locked());
}

#include "InitInputCommandsTest.moc"

// The account find dialog over a set-up grid that the tests fill with the set-up window's keys,
// in an order of their own: layouts, searches, pick lists, focus buttons and the key filter.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "common/modRights.h"
#include "TestSession.h"
#include "controls/SmallControls.h"
#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "reference/RefEdit.h"
#include "setup/frmOppHeadFind.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHash>
#include <QTest>
#include <QTimer>

using ledgerwick::frmOppHeadFind;
using messages::ScriptedResponder;
using reference::RefEdit;
using reference::ScriptedChooser;

namespace {

// Expected texts are read from the message service by key, so the tests hold for whatever wording
// the catalogue has and compare only which message was chosen.
QString ms(const char *key) { return messages::MessageService::instance().GetText(key); }

// Gives each test a fresh database, rights object and grid, while the dialog is the one shared
// Instance(). Whatever a test leaves in the dialog would reach the next one, so TearDown closes it
// and takes the grid away.
class HeadFind : public ::testing::Test {
protected:
    void SetUp() override {
        ledgerwick::ResetSession();
        d = testdb::fresh();
        rights = testsession::installWithRights(c(), 2024);
        seed();
        grid = std::make_unique<controls::VouchList>();
        grid->resize(400, 60);  // short, so that any row can scroll to the top
        grid->show();
        // The dialog gets a raw pointer only; the fixture stays the owner of the grid.
        dlg().setSearchGrid(grid.get());
    }
    void TearDown() override {
        // A test may end with the dialog still open, for example after a search that found
        // nothing, so it is closed here before the next test lays it out again.
        if (dlg().isVisible()) dlg().reject();
        // The grid dies with the fixture after TearDown, so the long-lived dialog must let go of
        // the pointer first.
        dlg().setSearchGrid(nullptr);
        ledgerwick::ResetSession();
    }

    static frmOppHeadFind &dlg() { return frmOppHeadFind::Instance(); }
    db::Connection &c() { return *d.conn; }
    // Deletes before it inserts, so a test can set the same option repeatedly and one row per
    // module and name remains. A layout made earlier does not change by this; call it before
    // layout().
    void setOption(const char *module, const char *name, const QString &value) {
        c().execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?", {module, name});
        testdb::insert(c(), "AccInformation", {{"cSysID", module}, {"cName", name}, {"cValue", value}});
    }

    void seed() {
        using testdb::insert;
        insert(c(), "Warehouse", {{"cWhCode", "01"}, {"cWhName", QString::fromUtf8("原料库")}});
        insert(c(), "Warehouse", {{"cWhCode", "02"}, {"cWhName", QString::fromUtf8("成品库")}});
        for (auto [code, name] : {std::pair{"01", "原材料"}, {"0101", "钢材"}, {"02", "产成品"}})
            insert(c(), "InventoryClass", {{"cInvCCode", code}, {"cInvCName", QString::fromUtf8(name)}});
        // The insert order fixes the ids noted at the line ends, and the rights lists in the tests
        // name these ids. With only({"1", "3"}) the user may see 001 and S01 but not 002, so a new
        // inventory belongs after these three.
        insert(c(), "Inventory", {{"cInvCode", "001"}, {"cInvName", "bolt"}, {"cInvCCode", "0101"}, {"bService", 0}});   // iid 1
        insert(c(), "Inventory", {{"cInvCode", "002"}, {"cInvName", "nut"}, {"cInvCCode", "02"}, {"bService", 0}});      // iid 2
        insert(c(), "Inventory", {{"cInvCode", "S01"}, {"cInvName", "freight"}, {"cInvCCode", "02"}, {"bService", 1}});  // iid 3
        for (auto code : {"1403", "1405", "1406", "1407", "2221"})
            insert(c(), "Code", {{"iYear", 2024}, {"cCode", code}, {"cCode_Name", code}});
        // An account that exists, but not in the login year 2024. Searches for 9999 must therefore
        // report an unknown account.
        insert(c(), "Code", {{"iYear", 2023}, {"cCode", "9999"}, {"cCode_Name", "old"}});
        insert(c(), "SettleStyle", {{"cSSCode", "1"}, {"cSSName", QString::fromUtf8("现金")}});
        insert(c(), "SettleStyle", {{"cSSCode", "2"}, {"cSSName", QString::fromUtf8("支票")}});
        insert(c(), "ForeignCurrency", {{"cExch_Code", "RMB"}, {"cExch_Name", QString::fromUtf8("人民币")}});
        insert(c(), "ForeignCurrency", {{"cExch_Code", "USD"}, {"cExch_Name", QString::fromUtf8("美元")}});
        insert(c(), "VendorClass", {{"cVCCode", "V1"}, {"cVCName", "home"}});
        insert(c(), "Vendor", {{"cVenCode", "S01"}, {"cVenName", "Acme"}, {"cVCCode", "V1"}});
    }

    // The set-up grid: the window's keys in an order of the column set, not the field list's.
    void fillInventoryGrid() {
        QVector<controls::VouchColumn> cols;
        // Cells are filled by position below, so a change of this order needs the same change in
        // every row of the table.
        for (auto k : {"cInvHead", "cMatilName", "cInvCCode", "cinvcname", "AutoID", "cDifHead", "cWhCode", "cInvCode", "cOutHead",
                       "cEnDispHead"})
            cols.append(controls::VouchColumn{k, k});
        grid->setColumns(cols);
        // Row 0 of the grid is the header, so the first entry lands in grid row 1. Rows 2 and 3
        // share account 1405 and class 0101, the latter with a trailing blank in row 3. A search
        // for the class alone stops at row 2; warehouse 02 or inventory 001 is needed to reach row
        // 3.
        const QStringList rows[] = {
            {"1403", "", "01", "", "1", "", "", "", "", ""},
            {"1405", "", "0101", "", "2", "1407", "01", "", "1406", ""},
            {"1405", "", "0101 ", "", "3", "", "02", "001", "", "1406"},
            {"1405", "", "02", "", "4", "", "", "", "", ""},
        };
        // Going down to the header row first drops any earlier data rows before the four new ones
        // are made.
        grid->setRows(1);
        grid->setRows(5);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < rows[r].size(); ++col) grid->setTextMatrix(r + 1, col, rows[r][col]);
    }

    // Looks up a child by its full object name, index included, as in "Text2(0)". An unknown name
    // gives a null pointer that callers use unchecked.
    RefEdit *box(const char *name) { return dlg().findChild<RefEdit *>(name); }
    QWidget *w(const char *name) { return dlg().findChild<QWidget *>(name); }
    // Lays the dialog out and shows it without blocking, so the test can go on typing and
    // clicking. The window is made active because the focus checks depend on it. A failed ASSERT
    // leaves only this helper, not the calling test.
    void layout(int kind) {
        ASSERT_TRUE(dlg().LayoutFrame(kind));
        dlg().show();
        QApplication::setActiveWindow(&dlg());
    }
    // Presses the button that starts the search. A hit closes the dialog; a miss leaves it open,
    // and the caller then has to reject it before the next layout.
    void ok() { QTest::mouseClick(static_cast<QPushButton *>(w("cmdOk(0)")), Qt::LeftButton); }

    // Members are destroyed in reverse order, so the database declared first outlives the rights
    // and the grid.
    testdb::Database d;
    std::shared_ptr<testsession::FakeRights> rights;
    std::unique_ptr<controls::VouchList> grid;
};

// Sizes in the table are in units of 15 to a pixel, and each is rounded on its own. For kind 1 the
// frame height 2385 gives 159 pixels, and the buttons sit at (3557 - 872) / 15 = 179.
TEST_F(HeadFind, LayoutsPerKind) {
    // With this basis kind 5 refers to vendor classes in its first box, which its row in the table
    // expects.
    setOption("Jq", "iSetDealBasis", "1");
    // ref0 is the expected reference of the first box, and an empty one means that no reference id
    // is set. buttons lists every reference button that may show; all others must be hidden.
    struct Case {
        int kind;
        const char *purBasis;
        int height, frameTop, frameHeight;
        QStringList shown, hidden;
        const char *ref0;
        QStringList buttons;
    } cases[] = {
        {1, "1", 3557, 0, 2385, {"Text2(0)", "Text2(1)", "Text2(2)", "Text2(3)", "Txtinvcode", "TxtFQSKhead", "TxtWTDXhead"}, {}, "Warehouse_Vx", {}},
        {4, "1", 2597, 200, 1425, {"Text2(0)", "Text2(1)", "Text2(2)"}, {"Text2(3)", "Txtinvcode", "TxtFQSKhead", "TxtWTDXhead"}, "SettleStyle_Vx", {}},
        {5, "1", 2797, 200, 1425, {"Text2(0)", "Text2(1)", "Text2(2)"}, {"Text2(3)", "Txtinvcode"}, "VendorClass_Vx", {}},
        {6, "1", 2482, 200, 1110, {"Text2(0)", "Text2(1)"}, {"Text2(2)", "Label1(3)", "Text2(3)"}, "inventoryclass_vx", {"cmdRefInv(0)", "cmdRefInv(1)"}},
        {6, "0", 2482, 200, 1110, {"Text2(0)", "Text2(1)"}, {"Text2(2)"}, "", {"cmdRefInv(0)", "cmdRefInv(1)"}},
        {7, "1", 2597, 200, 1425, {"Text2(0)", "Text2(1)", "Text2(2)"}, {"Text2(3)"}, "inventoryclass_vx", {"cmdRefInv(1)"}},
        {7, "0", 2597, 200, 1425, {"Text2(0)", "Text2(1)", "Text2(2)"}, {"Text2(3)"}, "", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        SCOPED_TRACE(k.purBasis);
        // The option has to be stored before LayoutFrame, since kinds 6 and 7 choose their first
        // reference and their buttons by it.
        setOption("Jq", "iSetPurBasis", k.purBasis);
        // Unloads the previous case's window, so that its hidden boxes and moved frames do not
        // carry over. Nothing may be loaded yet on the first pass.
        if (dlg().isFormLoaded()) dlg().reject();
        ASSERT_TRUE(dlg().LayoutFrame(k.kind));
        EXPECT_EQ(dlg().OuterWidth(), 4485);
        EXPECT_EQ(dlg().OuterHeight(), k.height);
        EXPECT_EQ(w("fraInvHead")->geometry(), QRect(0, qRound(k.frameTop / 15.0), 299, qRound(k.frameHeight / 15.0)));
        EXPECT_EQ(w("cmdOk(0)")->x(), qRound(2241 / 15.0));
        EXPECT_EQ(w("cmdOk(1)")->x(), qRound(3313 / 15.0));
        EXPECT_EQ(w("cmdOk(0)")->y(), qRound((k.height - 872) / 15.0));
        // The dialog itself is never shown in this test, so isVisible() would be false for every
        // child. isVisibleTo() tells whether a child would show together with the dialog.
        for (const auto &n : k.shown) EXPECT_TRUE(w(n.toLatin1())->isVisibleTo(&dlg())) << n.toStdString();
        for (const auto &n : k.hidden) EXPECT_FALSE(w(n.toLatin1())->isVisibleTo(&dlg())) << n.toStdString();
        EXPECT_EQ(box("Text2(0)")->RefId(), QString::fromLatin1(k.ref0));
        EXPECT_EQ(box("Text2(0)")->Style(), 1);
        for (auto *b : dlg().findChildren<controls::ZkCommandButton *>()) {
            // The two buttons named cmdOk are no reference buttons and stand outside the buttons
            // list.
            if (ledgerwick::controlBaseName(b) == "cmdOk") continue;
            EXPECT_EQ(b->isVisibleTo(&dlg()), k.buttons.contains(b->objectName())) << b->objectName().toStdString();
        }
    }
    EXPECT_EQ(dlg().strFindKind, QString::fromUtf8("运费科目"));
    EXPECT_EQ(dlg().lngBasis, 0);  // the last kind-6 layout's, not touched by kind 7
    EXPECT_EQ(static_cast<QLabel *>(w("Label1(1)"))->text(), ms("Y6.Qv.DORVEL.00128"));
    // a later kind-1 layout starts from the window as loaded
    dlg().reject();
    ASSERT_TRUE(dlg().LayoutFrame(1));
    EXPECT_TRUE(w("TxtWTDXhead")->isVisibleTo(&dlg()));
    EXPECT_EQ(static_cast<QLabel *>(w("Label1(1)"))->text(), ms("Y6.Qv.dorvel.frmOppHeadFind.Label1(1)"));  // language caption
    EXPECT_EQ(dlg().windowTitle(), QString::fromUtf8("定位"));
    // A kind without a layout is refused by the return value.
    EXPECT_FALSE(dlg().LayoutFrame(2));
}

// Runs one box at a time through the kind-1 search. A text is first checked against its own table,
// with a message for each sort of unknown code, and only a known code is looked for in the grid.
// So 0102 is reported as an unknown class, while account 1406, which exists but stands in no
// cInvHead cell, gives the general message 01729.
TEST_F(HeadFind, InventoryKindFindsRowsByColumnKey) {
    fillInventoryGrid();
    rights->lists.insert("Inventory/", testsession::only({"1", "3"}));
    struct Case {
        const char *field, *text;
        int row;               // 0: no hit
        const char *message;   // expected box, or ""
    } cases[] = {
        {"Text2(1)", " 0101 ", 2, ""},           // trimmed; cells compare trimmed too
        {"Text2(1)", QT_TRANSLATE_NOOP("", "钢材"), 2, ""},  // a name resolves to its code
        {"Text2(0)", "02", 3, ""},
        {"Txtinvcode", "001", 3, ""},
        {"Text2(3)", "1407", 2, ""},
        {"TxtFQSKhead", "1406", 2, ""},
        {"TxtWTDXhead", "1406", 3, ""},
        {"Text2(1)", "0102", 0, "Y6.Qv.DORVEL.01721"},
        {"Text2(0)", "09", 0, "Y6.Qv.DORVEL.01719"},
        {"Text2(2)", "9999", 0, "Y6.Qv.DORVEL.01722"},
        {"Txtinvcode", "404", 0, "Y6.Qv.DORVEL.01726"},
        {"Txtinvcode", "002", 0, "Y6.Qv.DORVEL.01727"},  // exists, outside the user's rights
        {"Text2(2)", "1406", 0, "Y6.Qv.DORVEL.01729"},
        {"Text2(0)", "  ", 0, "Y6.Qv.DORVEL.01717"},
    };
    ledgerwick::session().blnInventoryCheck = true;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        // Made anew for each case, so that shown() counts only this case's messages.
        ScriptedResponder answers;
        layout(1);
        // No case expects row 1 as its hit, so a moved row proves that the search set it, and an
        // unmoved one proves that a miss left the grid alone.
        grid->setRow(1);
        grid->setTopRow(1);
        box(k.field)->setText(QString::fromUtf8(k.text));
        ok();
        if (k.row) {
            EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
            EXPECT_EQ(grid->Row(), k.row);
            EXPECT_EQ(grid->Col(), 0);
            EXPECT_EQ(grid->TopRow(), k.row);
            EXPECT_FALSE(dlg().isVisible());
        } else {
            // Must stop the test when no message came, because shown()[0] is read below.
            ASSERT_EQ(answers.shown().size(), 1);
            EXPECT_EQ(answers.lastText(), ms(k.message));
            EXPECT_EQ(answers.shown()[0].style, 0);
            EXPECT_EQ(grid->Row(), 1);
            EXPECT_TRUE(dlg().isVisible());
            EXPECT_EQ(box(k.field)->text(), QString::fromUtf8(k.text));  // input kept for a correction
            // After a miss the window is still loaded with the old text, so it is closed before
            // the next case lays it out.
            dlg().reject();
        }
    }
}

// Filled boxes are joined with "and". Class 0101 alone would stop at row 2, whose warehouse is 01;
// adding warehouse 02 leads to row 3.
TEST_F(HeadFind, InventoryKindCombinesCodesAndReportsAnEmptyGrid) {
    fillInventoryGrid();
    ScriptedResponder answers;
    layout(1);
    box("Text2(1)")->setText("0101");
    box("Text2(0)")->setText("02");
    ok();
    EXPECT_EQ(grid->Row(), 3);
    // letter case counts
    grid->setTextMatrix(3, grid->GetColIndex("cWhCode"), "A1");
    // The typed a1 now passes the check against the warehouse table, and the only near match in
    // the grid is A1. The message is thus the one for no matching row, not the one for an unknown
    // warehouse.
    c().execute("INSERT INTO Warehouse (cWhCode, cWhName) VALUES ('a1', 'lower')");
    layout(1);
    box("Text2(0)")->setText("a1");
    ok();
    EXPECT_EQ(answers.lastText(), ms("Y6.Qv.DORVEL.01729"));
    dlg().reject();
    // blank boxes put the focus into the first box
    layout(1);
    ok();
    EXPECT_EQ(answers.lastText(), ms("Y6.Qv.DORVEL.01717"));
    EXPECT_EQ(QApplication::focusWidget(), box("Text2(0)"));
    dlg().reject();
    // a grid without data rows still says nothing was found
    grid->setRows(1);
    layout(1);
    box("Text2(1)")->setText("01");
    ok();
    // One responder serves the whole test: the letter case miss, the blank boxes and the empty
    // grid make three messages. The first search was a hit and added none.
    EXPECT_EQ(answers.shown().size(), 3);
    EXPECT_EQ(answers.lastText(), ms("Y6.Qv.DORVEL.01729"));
}

TEST_F(HeadFind, LoadFrameShowsModallyAndCloses) {
    fillInventoryGrid();
    int kind = 1;
    // LoadFrame does not return until the dialog closes, so the input is queued beforehand and
    // runs once its event loop starts. A search that found nothing would leave the dialog open and
    // the test waiting.
    QTimer::singleShot(0, [this] {
        box("Text2(1)")->setText("02");
        ok();
    });
    dlg().LoadFrame(kind);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_FALSE(dlg().isFormLoaded());
    // Put back to row 1 so that the cancel below can be told from a search: the same text 02 would
    // lead to row 4 again.
    grid->setRow(1);
    QTimer::singleShot(0, [this] {
        box("Text2(1)")->setText("02");
        QTest::mouseClick(static_cast<QPushButton *>(w("cmdOk(1)")), Qt::LeftButton);
    });
    dlg().LoadFrame(kind);
    EXPECT_EQ(grid->Row(), 1);
    // The kind's name can still be read after the window has been closed and unloaded.
    EXPECT_EQ(dlg().strFindKind, QString::fromUtf8("存货科目"));
}

TEST_F(HeadFind, PickListsWriteCodesThatTheSearchFinds) {
    fillInventoryGrid();
    ScriptedResponder answers;
    ScriptedChooser chooser;
    // The answers are used up in the order in which the pick lists open: warehouse, class,
    // account, inventory. chooser.shown() has the same order, so index 3 is the cancelled
    // inventory list.
    chooser.pick("02").pick("0101").pick("1405").cancel();
    layout(1);
    // The blanks around the 0 must not keep the two warehouse codes from being listed.
    box("Text2(0)")->setText(" 0 ");
    box("Text2(0)")->setFocus();
    QTest::keyClick(box("Text2(0)"), Qt::Key_F2);  // F2 although the button never shows
    EXPECT_EQ(box("Text2(0)")->text(), "02");      // the code, not the name
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"01", "02"}));
    // The typed text narrows the list: 01 leaves 01 and 0101 and drops class 02.
    box("Text2(1)")->setText("01");
    dlg().cmdRefInv_Click(1);
    EXPECT_EQ(box("Text2(1)")->text(), "0101");
    EXPECT_EQ(chooser.shown()[1].codes, QStringList({"01", "0101"}));
    // column titles come from the catalogue, the statements select plain column names
    EXPECT_EQ(chooser.shown()[0].titles, QStringList({ms("Y6.Qv.HeadFind.Col.WhCode"), ms("Y6.Qv.HeadFind.Col.WhName")}));
    EXPECT_EQ(chooser.shown()[1].titles, QStringList({ms("Y6.Qv.HeadFind.Col.InvCCode"), ms("Y6.Qv.HeadFind.Col.InvCName")}));
    dlg().cmdRefInv_Click(2);  // ledger account reference
    EXPECT_EQ(box("Text2(2)")->text(), "1405");
    box("Txtinvcode")->setText("00");
    dlg().CmdInvCode_Click();  // cancelled: the box keeps its text
    EXPECT_EQ(box("Txtinvcode")->text(), "00");
    EXPECT_EQ(chooser.shown()[3].codes, QStringList({"001", "002"}));
    EXPECT_EQ(chooser.shown()[3].caption, ms("Y6.Qv.DORVEL.APP.0504141454"));
    // The cancelled list left 00 in the box, which is no inventory code and would make the search
    // below fail its check.
    box("Txtinvcode")->clear();
    // Searches with the three picked codes together: account 1405, class 0101 and warehouse 02
    // meet only in row 3.
    ok();
    EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
    EXPECT_EQ(grid->Row(), 3);
}

// A reference button shows while its box, or the button itself, has the focus. Moving on to any
// other control must hide it, and the boxes without a button in the current kind must hide the
// others' buttons as well.
TEST_F(HeadFind, ReferenceButtonsFollowTheFocus) {
    setOption("Jq", "iSetPurBasis", "1");
    layout(1);
    box("Text2(2)")->setFocus();
    EXPECT_TRUE(w("cmdRefInv(2)")->isVisible());
    // In kind 1 the class box has a pick list but never shows its button, so both buttons have to
    // be hidden here.
    box("Text2(1)")->setFocus();
    EXPECT_FALSE(w("cmdRefInv(2)")->isVisible());
    EXPECT_FALSE(w("cmdRefInv(1)")->isVisible());
    box("TxtFQSKhead")->setFocus();
    EXPECT_TRUE(w("CmdFQSKhead")->isVisible());
    QTest::keyClick(box("TxtFQSKhead"), Qt::Key_Tab);  // Tab reaches the visible button, which stays
    EXPECT_EQ(QApplication::focusWidget(), w("CmdFQSKhead"));
    EXPECT_TRUE(w("CmdFQSKhead")->isVisible());
    box("Txtinvcode")->setFocus();
    EXPECT_FALSE(w("CmdInvCode")->isVisible());
    EXPECT_FALSE(w("CmdFQSKhead")->isVisible());
    {
        // a click on the shown button keeps it and runs the account reference
        ScriptedChooser chooser;
        chooser.pick("1406");
        box("Text2(2)")->setFocus();
        QTest::mouseClick(static_cast<QPushButton *>(w("cmdRefInv(2)")), Qt::LeftButton);
        EXPECT_TRUE(w("cmdRefInv(2)")->isVisible());
        EXPECT_EQ(box("Text2(2)")->text(), "1406");
    }
    box("Text2(2)")->setFocus();
    // The focus goes to a control that is neither the box nor its button, which ends the button's
    // turn.
    w("cmdOk(0)")->setFocus();
    EXPECT_FALSE(w("cmdRefInv(2)")->isVisible());
    dlg().reject();
    // Both kind-6 buttons are visible right after the layout; the focus in the second box leaves
    // only that box's own.
    layout(6);
    box("Text2(1)")->setFocus();
    EXPECT_TRUE(w("cmdRefInv(1)")->isVisible());
    EXPECT_FALSE(w("cmdRefInv(0)")->isVisible());
}

// Which characters are refused depends on the kind and the box. The star is kept in the kind-1
// inventory box and in the first box of kinds 6 and 7, and refused in the other boxes tried here,
// so a*b becomes ab. Quotes and # are dropped even where the star is allowed.
TEST_F(HeadFind, KeyFilterRefusesPerKindAndBox) {
    struct Case {
        int kind;
        const char *field;
        const char *typed;
        const char *kept;
    } cases[] = {
        {1, "Txtinvcode", "a*b", "a*b"}, {1, "Text2(0)", "a*b", "ab"}, {6, "Text2(0)", "a*b", "a*b"}, {6, "Text2(1)", "a*b", "ab"},
        {7, "Text2(0)", "1*", "1*"},     {1, "Txtinvcode", "x|~[]'@?\"#y", "xy"}, {6, "Text2(0)", "x'#y", "xy"},
        {1, "Text2(2)", "1<>&,2", "12"},  // the box's own refused characters
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        layout(k.kind);
        RefEdit *b = box(k.field);
        b->setFocus();
        // The text is typed key by key because the filter works on key presses; setText would not
        // show what it refuses.
        QTest::keyClicks(b, k.typed);
        EXPECT_EQ(b->text(), QString::fromLatin1(k.kept));
        dlg().reject();
    }
}

TEST_F(HeadFind, CurrencyBoxPicksTheNameThatItsSearchChecks) {
    ScriptedChooser chooser;
    // The first answer goes to the currency list and the second to the settlement list, where 1 is
    // first entered as the search text and then picked.
    chooser.pick("USD").searchAndPick("1", "1");
    layout(4);
    box("Text2(1)")->lookupAction()->trigger();  // the box's own button
    EXPECT_EQ(box("Text2(1)")->text(), QString::fromUtf8("美元"));
    box("Text2(0)")->setFocus();
    QTest::keyClick(box("Text2(0)"), Qt::Key_F2);
    EXPECT_EQ(box("Text2(0)")->text(), "1");
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"RMB", "USD"}));
    EXPECT_EQ(chooser.shown()[0].titles, QStringList({ms("Y6.Qv.HeadFind.Col.ExchCode"), ms("Y6.Qv.HeadFind.Col.ExchName")}));
    dlg().reject();
    // payables: vendor classes or vendors by the basis option
    for (auto [basis, code] : {std::pair{"1", "V1"}, {"2", "S01"}}) {
        // The basis is read when kind 5 is laid out, so the option comes first. Basis 1 lists
        // vendor classes and gives V1; basis 2 lists vendors and gives S01.
        setOption("Jq", "iSetDealBasis", basis);
        ScriptedChooser picks;
        picks.pick(code);
        layout(5);
        EXPECT_EQ(dlg().lngBasis, QString(basis).toInt());
        dlg().cmdRefInv_Click(0);
        EXPECT_EQ(box("Text2(0)")->text(), code);
        dlg().reject();
    }
}

// Here the boxes do not match grid cells directly. They select stored settlement records of the
// login year, and each record is then looked for in the grid until one is found.
TEST_F(HeadFind, SettlementKindTriesRecordsInOrderWithinTheLoginYear) {
    QVector<controls::VouchColumn> cols;
    for (auto k : {"ccode", "cexch_name", "csettlestyle"}) cols.append(controls::VouchColumn{k, k});
    grid->setColumns(cols);
    grid->setRows(3);
    const QStringList rows[] = {{"2221", QString::fromUtf8("人民币"), "1"}, {"1403", QString::fromUtf8("美元"), "2"}};
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) grid->setTextMatrix(r + 1, col, rows[r][col]);
    auto add = [&](const char *style, const char *cur, const char *code, int year) {
        testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", style}, {"cexch_name", QString::fromUtf8(cur)}, {"ccode", code},
                                               {"cflag", "Jq"}, {"iyear", year}});
    };
    add("2", "美元", "1403", 2023);  // another year's row comes first
    add("2", "美元", "1405", 2024);  // not in the grid
    // Style 2 has two records in 2024. The first, with 1405, has no grid row, so the search must
    // go on to this one to reach row 2.
    add("2", "美元", "1403", 2024);
    add("1", "人民币", "2221", 2024);
    // Style 1 with account 1403 passes both checks, but no record joins the two, hence the general
    // message 01729 and not one about an unknown code.
    struct Case {
        const char *style, *cur, *code;
        int row;
        const char *message;
    } cases[] = {
        {"2", "", "", 2, ""},
        {"", "人民币", "", 1, ""},
        {"", "币", "", 1, ""},  // ends with: passes the check; the contains-query finds the row
        {"1", "", "1403", 0, "Y6.Qv.DORVEL.01729"},
        {"3", "", "", 0, "Y6.Qv.DORVEL.01731"},
        {"", "欧元", "", 0, "Y6.Qv.DORVEL.01732"},
        {"", "", "9999", 0, "Y6.Qv.DORVEL.01722"},  // an account of another year
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.style);
        SCOPED_TRACE(k.cur);
        ScriptedResponder answers;
        layout(4);
        grid->setRow(1);
        // All three boxes are set in every case, blanks included, so that a case has only its own
        // conditions.
        box("Text2(0)")->setText(k.style);
        box("Text2(1)")->setText(QString::fromUtf8(k.cur));
        box("Text2(2)")->setText(k.code);
        ok();
        if (k.row) {
            EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
            EXPECT_EQ(grid->Row(), k.row);
        } else {
            EXPECT_EQ(answers.lastText(), ms(k.message));
            EXPECT_TRUE(dlg().isVisible());
            dlg().reject();
        }
    }
}

TEST_F(HeadFind, TaxAndFreightKindsCheckInventoriesUnderRights) {
    QVector<controls::VouchColumn> cols;
    for (auto k : {"ckeycode", "cinpcode1", "cinpcode2"}) cols.append(controls::VouchColumn{k, k});
    grid->setColumns(cols);
    grid->setRows(3);
    const QStringList rows[] = {{"001", "", "2221"}, {"S01", "1403", ""}};
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) grid->setTextMatrix(r + 1, col, rows[r][col]);
    // Each record has one account column left NULL, while the grid shows an empty cell there. The
    // tag 2 agrees with the basis option set below.
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "001"}, {"cinpcode2", "2221"}, {"cflag", "Jq"}, {"iTag", 2}, {"iyear", 2024}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "S01"}, {"cinpcode1", "1403"}, {"cflag", "Jq"}, {"iTag", 2}, {"iyear", 2024}});
    // With basis 2 the first box takes inventory codes; with basis 1 it would take inventory
    // classes.
    setOption("Jq", "iSetPurBasis", "2");
    ledgerwick::session().blnInventoryCheck = true;
    rights->lists.insert("Inventory/", testsession::only({"1", "3"}));
    struct Case {
        int kind;
        const char *key, *account;
        int row;
        const char *message;
    } cases[] = {
        {6, "001", "", 1, ""},
        {6, "", "2221", 1, ""},
        {6, "002", "", 0, "Y6.Qv.DORVEL.01746"},  // outside the rights
        {7, "S01", "", 2, ""},                    // a NULL tax account matches the empty cell
        {7, "001", "", 0, "Y6.Qv.DORVEL.01726"},  // not a service inventory
        {7, "", "9", 0, "Y6.Qv.DORVEL.01754"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.key);
        ScriptedResponder answers;
        layout(k.kind);
        grid->setRow(1);
        // Starts on a row other than the expected one. For an expected row 1 it starts at 2,
        // otherwise at 1, so a hit always has to move the row.
        grid->setRow(k.row == 1 ? 2 : 1);
        box("Text2(0)")->setText(k.key);
        box("Text2(1)")->setText(k.account);
        ok();
        if (k.row) {
            EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
            EXPECT_EQ(grid->Row(), k.row);
        } else {
            EXPECT_EQ(answers.lastText(), ms(k.message));
            dlg().reject();
        }
    }
    // the inventory list keeps to the rights, with a typed text or without
    ScriptedChooser chooser;
    chooser.cancel().cancel();
    layout(6);
    dlg().cmdRefInv_Click(0);
    box("Text2(0)")->setText("00");
    dlg().cmdRefInv_Click(0);
    // Without a text the list holds what the rights allow, 001 and S01. With 00 typed, 002 would
    // match too, but its id 2 is outside the rights, so 001 is left alone.
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"001", "S01"}));
    EXPECT_EQ(chooser.shown()[1].codes, QStringList({"001"}));
}

} // namespace

// The grid's editing lifecycle as a person meets it: keys typed into the editor the grid opens,
// refusal boxes really shown (with their own modal loop) while the edit ends, pick lists opened
// from a cell by its button or F2 and answered with keys while they run.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"

#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using controls::VouchList;
using messages::ScriptedResponder;

namespace {

const QString kRefused = QStringLiteral("no such code");

// A shown, active grid: column 1 is a reference column whose codes must be listed in kCodes.
class Editing : public ::testing::Test {
protected:
    void SetUp() override {
        g.setColumns({{QStringLiteral("cCode"), QStringLiteral("编码"), 80, false, false},
                      {QStringLiteral("cAcc"), QStringLiteral("科目"), 120, false, true},
                      {QStringLiteral("cName"), QStringLiteral("名称"), 80, false, false}});
        g.setRows(3);
        g.setTextMatrix(1, 1, QStringLiteral("1403"));
        g.setTextMatrix(2, 1, QStringLiteral("1405"));
        QObject::connect(&g, &VouchList::CellCheck, [this](int, int col, QVariant &v, const QVariant &old, bool &keep) {
            if (col != 1 || kCodes.contains(v.toString())) return;
            openUnderABox += g.isEditing();  // the box's loop would close and free it
            messages::MessageService::instance().ShowBox(kRefused, messages::OkOnly, {}, &g);
            if (keepTyped) keep = true;
            else v = old;
        });
        QObject::connect(&g, &VouchList::Reference, [this](QVariant &v, int &, int &) {
            reference::PickDialog dlg(&g);
            dlg.setRows(db::Recordset({QStringLiteral("code"), QStringLiteral("name")},
                                      {{QStringLiteral("1403"), QStringLiteral("原材料")},
                                       {QStringLiteral("1405"), QStringLiteral("库存商品")},
                                       {QStringLiteral("5001"), QStringLiteral("生产成本")}}));
            startTexts << v.toString();
            openUnderABox += g.isEditing();
            if (dlg.run()) v = dlg.rows().at(dlg.pickedRow(), 0);
        });
        g.resize(500, 300);
        g.show();
        g.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setRow(1);
        g.setCol(1);
    }
    // Typing on the cell opens the editor with the first key, as it does for a person.
    QLineEdit *typeOnCell(const QString &text) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&g));  // keys reach a window once it is active again
        QTest::keyClicks(&g, text.left(1));
        auto *ed = qobject_cast<QLineEdit *>(g.editorWidget());
        if (ed) QTest::keyClicks(ed, text.mid(1));
        return ed;
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(g.editorWidget()); }
    // The focus comes back once the window is active again after a box or a list.
    static bool getsFocus(QWidget *w) {
        return w && QTest::qWaitFor([w] { return w->hasFocus(); }, 1000);
    }

    const QStringList kCodes{QStringLiteral("1403"), QStringLiteral("1405"), QStringLiteral("5001")};
    bool keepTyped = false;
    int openUnderABox = 0;
    QStringList startTexts;
    VouchList g;
};

} // namespace

// Each way of ending an edit with a refused code: the box is answered while the edit ends, the
// old code stays, the cursor and the focus are back on the refused cell.
TEST_F(Editing, RefusalBoxWhileTheEditEndsLeavesTheCellAndTheFocus) {
    const struct {
        const char *how;
        std::function<void(VouchList &, QLineEdit *)> end;
    } ends[] = {
        {"Tab", [](VouchList &, QLineEdit *ed) { QTest::keyClick(ed, Qt::Key_Tab); }},
        {"Shift+Tab", [](VouchList &, QLineEdit *ed) { QTest::keyClick(ed, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Enter", [](VouchList &, QLineEdit *ed) { QTest::keyClick(ed, Qt::Key_Return); }},
        {"Down", [](VouchList &, QLineEdit *ed) { QTest::keyClick(ed, Qt::Key_Down); }},
        {"click on another row",
         [](VouchList &g, QLineEdit *) {
             QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.gridModel()->index(1, 0)).center());
         }},
        {"EndEdit", [](VouchList &g, QLineEdit *) { EXPECT_EQ(g.EndEdit(), 1); }},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.how);
        ScriptedResponder box;
        g.setRow(1);
        g.setCol(1);
        g.setFocus();
        QLineEdit *ed = typeOnCell(QStringLiteral("999999"));
        ASSERT_TRUE(ed);
        e.end(g, ed);
        QApplication::processEvents();
        ASSERT_EQ(box.shown().size(), 1);
        EXPECT_EQ(box.lastText(), kRefused);
        EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1403"));
        EXPECT_EQ(g.Row(), 1);
        EXPECT_EQ(g.Col(), 1);
        EXPECT_FALSE(g.isEditing());
        EXPECT_TRUE(getsFocus(&g));
    }
    EXPECT_EQ(openUnderABox, 0);
}

TEST_F(Editing, RefusalThatKeepsEditingGivesTheTypedTextBackAndAGoodCodeMovesOn) {
    ScriptedResponder box;
    keepTyped = true;
    QLineEdit *ed = typeOnCell(QStringLiteral("999999"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_Tab);
    ASSERT_EQ(box.shown().size(), 1);
    ASSERT_TRUE(g.isEditing());
    EXPECT_EQ(editor()->text(), QStringLiteral("999999"));
    EXPECT_TRUE(getsFocus(editor()));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1403"));

    // the user mends the code: Tab commits it and goes on to the next cell's editor
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("5001"));
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(box.shown().size(), 1);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("5001"));
    EXPECT_EQ(g.Col(), 2);
    EXPECT_TRUE(g.isEditing());
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(openUnderABox, 0);
}

// A pick list opened from a cell writes into the cell, never into an editor its modal loop may
// have freed; the focus comes back to the cell.
TEST_F(Editing, PickListsFromACellWriteTheCellAndGiveTheFocusBack) {
    reference::ScriptedChooser chooser;

    // the cell's button, a filter and Enter
    chooser.typeAndEnter(QStringLiteral("生产"));
    QLineEdit *ed = typeOnCell(QStringLiteral("50"));
    ASSERT_TRUE(ed);
    QToolButton *button = ed->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("5001"));
    EXPECT_EQ(startTexts.last(), QStringLiteral("50"));
    EXPECT_FALSE(g.isEditing());
    EXPECT_TRUE(getsFocus(&g));
    EXPECT_EQ(g.currentIndex(), g.gridModel()->index(0, 1));

    // F2 in the editor, then a pick
    chooser.typeAndEnter(QStringLiteral("库存"));
    ed = typeOnCell(QStringLiteral("1"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1405"));
    EXPECT_FALSE(g.isEditing());
    EXPECT_TRUE(getsFocus(&g));

    // F2 in the editor, then Escape: the cell keeps its code and the typed text comes back
    chooser.escape();
    ed = typeOnCell(QStringLiteral("14"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1405"));
    ASSERT_TRUE(g.isEditing());
    EXPECT_EQ(editor()->text(), QStringLiteral("14"));
    EXPECT_TRUE(getsFocus(editor()));
    QTest::keyClick(editor(), Qt::Key_Escape);

    // F2 on the cell without an editor, then Escape: nothing changes
    chooser.escape();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&g));
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1405"));
    EXPECT_FALSE(g.isEditing());
    EXPECT_TRUE(getsFocus(&g));
    EXPECT_EQ(chooser.pending(), 0);
    EXPECT_EQ(chooser.shown().size(), 4);
    EXPECT_EQ(openUnderABox, 0);
}

// A box from elsewhere while an editor is open (the window loses the focus to it) keeps the
// editor and what was typed.
TEST_F(Editing, ABoxShownOverAnOpenEditorKeepsIt) {
    ScriptedResponder box;
    QLineEdit *ed = typeOnCell(QStringLiteral("14"));
    ASSERT_TRUE(ed);
    messages::MessageService::instance().ShowBox(QStringLiteral("elsewhere"), messages::OkOnly, {}, &g);
    QApplication::processEvents();
    ASSERT_TRUE(g.isEditing());
    EXPECT_EQ(editor()->text(), QStringLiteral("14"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1403"));
}

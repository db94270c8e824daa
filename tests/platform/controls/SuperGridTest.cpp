#include "TestDb.h"
#include "TestUi.h"

#include "controls/SuperGrid.h"
#include "messages/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using controls::SuperGrid;

namespace {

// A shown grid: three columns (the second a lookup column, the third a number column) and
// three data rows.
class SGrid : public ::testing::Test {
protected:
    void SetUp() override {
        g.setCols(3);
        g.setTextMatrix(0, 0, QStringLiteral("编码"));
        g.setColButtonKind(1, 1);
        g.setColInputKind(2, 4);
        g.setColNumeric(2, 22, 0, 4, 2, QStringLiteral(","));
        g.setColMaxLength(0, 4);
        for (int r = 1; r <= 3; ++r) g.AddItem(QStringLiteral("r%1c0\tr%1c1\t%1").arg(r));
        g.resize(500, 300);
        g.show();
        g.setFocus();
        g.setRow(1);
        g.setCol(0);
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(g.editorWidget()); }
    // The delegate commits Return on the next turn of the event loop.
    void enter() {
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    SuperGrid g;
};

} // namespace

TEST(SuperGridBasics, HeaderRowTabTextAndRows) {
    SuperGrid g;
    g.setCols(4);
    EXPECT_EQ(g.Rows(), 1);
    g.AddItem(QStringLiteral("a\tb\tc\td\textra"));  // more parts than columns: cut
    g.AddItem(QStringLiteral("x"), 1);                // before row 1
    g.AddItem(QString());
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 0), "x");
    EXPECT_EQ(g.TextMatrix(2, 3), "d");
    EXPECT_EQ(g.TextMatrix(3, 0), "");
    g.setTextMatrix(0, 1, QStringLiteral("名称"));
    EXPECT_EQ(g.TextMatrix(0, 1), "名称");
    g.RemoveItem(1);
    EXPECT_EQ(g.TextMatrix(1, 0), "a");
    g.RemoveItem(0);  // the header row stays
    EXPECT_EQ(g.Rows(), 3);
    g.setRows(1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.TextMatrix(0, 1), "名称");
    g.setColWidth(2, 0);
    EXPECT_TRUE(g.isColumnHidden(2));
    g.setColWidth(2, 1500);
    EXPECT_EQ(g.columnWidth(2), 100);  // twips to pixels
}

TEST(SuperGridBasics, ColoursOfColumnsCellsAndTheCurrentCell) {
    SuperGrid g;
    g.setCols(3);
    for (int i = 0; i < 3; ++i) g.AddItem(QStringLiteral("a\tb\tc"));
    g.setRangeBackColor(1, 1, 3, 1, 0xE8E8E8);  // a whole column
    g.setRangeBackColor(2, 2, 2, 2, 0x00FF00);  // one cell
    g.setRow(3);
    g.setCol(0);
    g.setCellBackColor(0x0000FF);
    EXPECT_EQ(g.cellBackColor(1, 1), 0xE8E8E8u);
    EXPECT_EQ(g.cellBackColor(2, 2), 0x00FF00u);
    EXPECT_EQ(g.cellBackColor(1, 2), 0xFFFFFFu);
    EXPECT_EQ(g.CellBackColor(), 0x0000FFu);
    // a cell's own colour wins over its column's until the column is coloured again
    g.setCellBackColorAt(2, 1, 0x123456);
    EXPECT_EQ(g.cellBackColor(2, 1), 0x123456u);
    g.setRangeBackColor(1, 1, 3, 1, 0xFFFFFF);
    EXPECT_EQ(g.cellBackColor(2, 1), 0xFFFFFFu);
    // colours travel with their rows
    g.RemoveItem(1);
    EXPECT_EQ(g.cellBackColor(1, 2), 0x00FF00u);
    // row 0 addresses the header cells
    g.setRow(0);
    g.setCol(2);
    g.setCellAlignment(4);
    EXPECT_EQ(g.CellAlignment(), 4);
    EXPECT_EQ(g.ColAlignment(2), 1);
}

TEST_F(SGrid, ValidateCellAnswersAcceptRewriteRefuseAndRestore) {
    int answer = 2;
    QList<int> seen;
    QObject::connect(&g, &SuperGrid::ValidateCell, [&](QString &text, int &a, int row, int col) {
        seen << row;
        EXPECT_EQ(g.TextMatrix(row, col), text);  // the typed text is already in the cell
        if (answer == 3) text = text.toUpper();
        a = answer;
    });
    const struct {
        int answer;
        const char *typed;
        const char *cell;
        bool stillEditing;
    } cases[] = {{2, "ab", "ab", false}, {3, "cd", "CD", false}, {0, "ef", "CD", false}, {1, "gh", "CD", true}};
    for (const auto &k : cases) {
        answer = k.answer;
        QTest::keyClicks(&g, QString::fromLatin1(k.typed).left(1));
        ASSERT_TRUE(g.isEditing()) << k.answer;
        QTest::keyClicks(editor(), QString::fromLatin1(k.typed).mid(1));
        enter();
        EXPECT_EQ(g.isEditing(), k.stillEditing) << k.answer;
        EXPECT_EQ(g.TextMatrix(1, 0), k.cell) << k.answer;
        if (!k.stillEditing) g.setCol(0);  // Enter went on to the next cell
    }
    EXPECT_EQ(editor()->text(), "gh");  // what the user typed is not lost
    EXPECT_EQ(g.EndEdit(), 1);
    QTest::keyClick(editor(), Qt::Key_Down);  // nor can the cursor leave while refused
    EXPECT_EQ(g.Row(), 1);
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(g.TextMatrix(1, 0), "CD");
    EXPECT_EQ(seen.size(), 6);  // the refused text was checked again by EndEdit and by Down
    // the column's length and number rules hold in the editor
    QTest::keyClicks(&g, QStringLiteral("1"));
    QTest::keyClicks(editor(), QStringLiteral("2345"));
    EXPECT_EQ(editor()->text(), "1234");
    QTest::keyClick(editor(), Qt::Key_Escape);
    g.setCol(2);
    QTest::keyClicks(&g, QStringLiteral("-"));
    QTest::keyClicks(editor(), QStringLiteral("1x2.345"));
    EXPECT_EQ(editor()->text(), "-12.34");
    QTest::keyClick(editor(), Qt::Key_Escape);
}

TEST_F(SGrid, ABoxShownFromValidateCellLeavesOneEditAndOneBox) {
    messages::ScriptedResponder responder;
    responder.answer(1);
    QObject::connect(&g, &SuperGrid::ValidateCell, [&](QString &, int &a, int, int) {
        messages::MessageService::instance().ShowBox(QStringLiteral("bad"), 48);
        a = 0;
    });
    QTest::keyClicks(&g, QStringLiteral("z"));
    // Tab commits and moves on; the refusal's box comes once, not again as the editor closes
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(g.TextMatrix(1, 0), "r1c0");
    EXPECT_EQ(g.Col(), 1);
}

TEST_F(SGrid, LeaveRowHoldsTheCursorAndEndEditAsksIt) {
    bool hold = true;
    QList<int> left;
    QObject::connect(&g, &SuperGrid::LeaveRow, [&](int &cancel, int row, int) {
        left << row;
        if (hold) cancel = 1;
    });
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.EndEdit(), 1);
    hold = false;
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClick(&g, Qt::Key_Right);  // within the row: no check
    EXPECT_EQ(left, (QList<int>{1, 1, 1}));
    g.setRow(3);  // from code: no check
    EXPECT_EQ(left.size(), 3);
    // a click on another row asks too
    hold = true;
    const QRect cell = g.visualRect(g.gridModel()->index(0, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(left.last(), 3);
    // so does a click on a frozen column, which lies over the grid in a view of its own
    int clicks = 0;
    QObject::connect(&g, &SuperGrid::CellClick, [&] { ++clicks; });
    g.setFrozenCols(1);
    QWidget *frozen = g.frozenView()->viewport();
    const QPoint frozenCell = g.frozenView()->visualRect(g.gridModel()->index(0, 0)).center();
    QTest::mouseClick(frozen, Qt::LeftButton, {}, frozenCell);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(clicks, 0);
    hold = false;
    g.setCol(2);
    QTest::keyClicks(&g, QStringLiteral("7"));  // an open edit ends before the cursor moves
    QTest::mouseClick(frozen, Qt::LeftButton, {}, frozenCell);
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(g.TextMatrix(3, 2), "7");
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SGrid, RefButtonClosesTheEditorAndWritesThePickThroughTheCheck) {
    QList<QString> asked;
    QString pick = QStringLiteral("P1");
    int openUnderTheList = 0;
    QObject::connect(&g, &SuperGrid::RefButton, [&](QString &text, int, int) {
        asked << text;
        openUnderTheList += g.isEditing();
        if (!pick.isEmpty()) text = pick;
    });
    QList<QString> validated;
    QObject::connect(&g, &SuperGrid::ValidateCell, [&](QString &text, int &a, int, int) {
        validated << text;
        if (text == "BAD") a = 1;
    });
    g.setCol(1);
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), "P1");
    // typed text, then the editor's button: the list gets the typed text, the pick the cell
    pick = QStringLiteral("P2");
    QTest::keyClicks(&g, QStringLiteral("q"));
    ASSERT_TRUE(editor());
    editor()->findChild<QAction *>(QStringLiteral("GridRefButton"))->trigger();
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(g.TextMatrix(1, 1), "P2");
    EXPECT_EQ(g.currentIndex(), g.gridModel()->index(0, 1));
    // nothing picked: the typed text comes back in the editor
    pick.clear();
    QTest::keyClicks(&g, QStringLiteral("w"));
    QTest::keyClick(editor(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), "w");
    QTest::keyClick(editor(), Qt::Key_Escape);
    // a pick the check refuses stays out of the cell
    pick = QStringLiteral("BAD");
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), "P2");
    EXPECT_EQ(asked, (QList<QString>{"r1c1", "q", "w", "P2"}));
    EXPECT_EQ(validated, (QList<QString>{"P1", "P2", "BAD"}));
    EXPECT_EQ(openUnderTheList, 0);
    // F2 on an ordinary column opens the editor; a locked grid opens nothing
    g.setCol(0);
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_TRUE(g.isEditing());
    QTest::keyClick(editor(), Qt::Key_Escape);
    g.setLocked(true);
    QTest::keyClicks(&g, QStringLiteral("x"));
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(g.TextMatrix(1, 0), "r1c0");
}

TEST_F(SGrid, CopyFrozenColumnsMergeAndSort) {
    g.selectionModel()->select(QItemSelection(g.gridModel()->index(0, 0), g.gridModel()->index(1, 2)),
                               QItemSelectionModel::ClearAndSelect);
    QTest::keySequence(&g, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "r1c0\tr1c1\t1\nr2c0\tr2c1\t2");
    g.setFrozenCols(1);
    EXPECT_TRUE(g.frozenView()->isVisible());
    EXPECT_FALSE(g.frozenView()->isColumnHidden(0));
    EXPECT_TRUE(g.frozenView()->isColumnHidden(1));
    g.MergeCells(1, 0, 1, 2);
    EXPECT_EQ(g.columnSpan(0, 0), 2);
    g.setColAlignment(2, 7);  // numbers sort as numbers
    g.AddItem(QStringLiteral("x\ty\t10"));
    g.Sort(2, false);
    EXPECT_EQ(g.TextMatrix(1, 2), "10");
    EXPECT_EQ(g.TextMatrix(4, 2), "1");
}

TEST(SuperGridBasics, TwentyThousandRowsGoInAtOnce) {
    SuperGrid g;
    g.setCols(93);
    g.resize(1000, 700);
    g.show();
    QVector<controls::SuperRow> rows(20000);
    for (int i = 0; i < rows.size(); ++i) rows[i].cells = QStringList(93, QStringLiteral("%1").arg(i));
    QElapsedTimer t;
    t.start();
    g.AppendRows(std::move(rows));
    g.setRangeBackColor(1, 2, g.Rows() - 1, 5, 0xE8E8E8);
    QCoreApplication::processEvents();
    g.setRow(20000);
    g.scrollTo(g.currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(g.Rows(), 20001);
    EXPECT_LT(t.elapsed(), 2000);
}

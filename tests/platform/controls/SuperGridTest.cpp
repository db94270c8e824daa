#include "FigureCheck.h"
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"

#include "controls/SuperGrid.h"
#include "messages/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDate>
#include <QLineEdit>
#include <QSignalSpy>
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
    EXPECT_EQ(editor()->text(), "-12.345");  // decimals beyond the column's are the rule's to round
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
    for (int i = 0; i < rows.size(); ++i) rows[i].cells() = QStringList(93, QStringLiteral("%1").arg(i));
    // one insertion and one change reach the view, not one per row
    int inserted = 0, changed = 0;
    QObject::connect(g.model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(g.model(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    g.AppendRows(std::move(rows));
    g.setRangeBackColor(1, 2, g.Rows() - 1, 5, 0xE8E8E8);
    QCoreApplication::processEvents();
    g.setRow(20000);
    g.scrollTo(g.currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(g.Rows(), 20001);
    EXPECT_EQ(inserted, 1);
    EXPECT_LE(changed, 1);
}

TEST(SuperGridBasics, HeldChangesReachTheViewsAsOneChange) {
    SuperGrid g;
    g.setCols(6);
    for (int r = 1; r <= 5; ++r) g.AddItem(QStringLiteral("r%1").arg(r));
    QSignalSpy changes(g.gridModel(), &QAbstractItemModel::dataChanged);
    g.HoldChanges(true);
    g.setTextMatrix(2, 1, QStringLiteral("a"));
    g.setCellBackColorAt(3, 4, 0xE8E8E8);
    g.setCellAlignmentAt(2, 3, 7);
    g.RemoveItem(5);  // rows leaving meanwhile neither lose the change nor stretch it past the grid
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(g.TextMatrix(2, 1), "a");  // the cells hold their values at once
    g.HoldChanges(false);
    ASSERT_EQ(changes.count(), 1);
    const auto from = changes[0][0].value<QModelIndex>(), to = changes[0][1].value<QModelIndex>();
    EXPECT_EQ(std::make_pair(from.row(), from.column()), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(to.row(), to.column()), std::make_pair(3, 4));
    EXPECT_EQ(g.cellBackColor(3, 4), 0xE8E8E8u);
    g.HoldChanges(true);
    g.HoldChanges(false);  // nothing changed: nothing told
    g.setTextMatrix(1, 0, QStringLiteral("b"));
    EXPECT_EQ(changes.count(), 2);  // not held: told at once
}

// ---- block fill, merged runs, edit lock ----------------------------------------------------

TEST(SuperGridBlocks, BlockFillFromARecordsetInOneModelChange) {
    SuperGrid g;
    g.setCols(5);
    const int n = 20000;
    g.setRows(n + 2);
    QVector<QVector<QVariant>> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i)
        records.append({QStringLiteral("D%1").arg(i), 12.5 + i, QVariant(QMetaType(QMetaType::QString)), QDate(2024, 1, 1),
                        QStringLiteral("not in the block")});
    db::Recordset rs({QStringLiteral("code"), QStringLiteral("amount"), QStringLiteral("none"), QStringLiteral("day"),
                      QStringLiteral("extra")},
                     records);
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(n);
    g.setColSel(4);
    EXPECT_EQ(g.RowSel(), n);
    EXPECT_EQ(g.ColSel(), 4);
    QSignalSpy changes(g.gridModel(), &QAbstractItemModel::dataChanged);
    g.FillFromRecordset(rs);
    EXPECT_EQ(changes.count(), 1);
    // field k into column Col + k; what lies outside the block stays
    EXPECT_EQ(g.TextMatrix(1, 0), "");
    EXPECT_EQ(g.TextMatrix(1, 1), "D0");
    EXPECT_EQ(g.TextMatrix(1, 2), "12.5");
    EXPECT_EQ(g.TextMatrix(1, 3), "");
    EXPECT_EQ(g.TextMatrix(1, 4), "2024-01-01");
    EXPECT_EQ(g.TextMatrix(n, 1), QStringLiteral("D%1").arg(n - 1));
    EXPECT_EQ(g.TextMatrix(n + 1, 1), "");
    // a block longer than the records left takes what there is, from the current record on
    rs.setAbsolutePosition(n - 2);
    g.setRow(1);
    g.setCol(0);
    g.setRowSel(5);
    g.setColSel(1);
    g.FillFromRecordset(rs);
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("D%1").arg(n - 2));
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("20011.5"));
    EXPECT_EQ(g.TextMatrix(3, 0), "");
    EXPECT_EQ(g.TextMatrix(3, 1), "D2");
    // a display format shows the number; the cell keeps what it holds
    g.setColFormat(1, QStringLiteral("#,##0.00"));
    g.setColFormat(0, QStringLiteral("#,##0."));
    g.setTextMatrix(4, 0, QStringLiteral("-1234567.56"));
    auto shown = [&](int r, int c) { return g.gridModel()->index(r - 1, c).data().toString(); };
    EXPECT_EQ(shown(2, 1), "20,011.50");
    EXPECT_EQ(shown(3, 1), "D2");
    EXPECT_EQ(shown(4, 0), "-1,234,568");
    EXPECT_EQ(g.TextMatrix(2, 1), "20011.5");
}

TEST(SuperGridBlocks, MergeModeShowsRunsWithinTheFlaggedColumnsToTheirLeft) {
    SuperGrid g;
    g.setCols(3);
    for (const char *r : {"A\tx\t1", "A\tx\t2", "B\tx\t3", "B\ty\t4", "B\ty\t5"}) g.AddItem(QString::fromLatin1(r));
    g.setMergeCol(0, true);
    g.setMergeCol(1, true);
    auto column = [&](int c) {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r) out << g.gridModel()->index(r - 1, c).data().toString();
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{"A", "A", "B", "B", "B"}));  // mode 0 merges nothing
    g.setMergeMode(3);
    EXPECT_FALSE(g.showGrid());
    EXPECT_EQ(column(0), (QStringList{"A", "", "B", "", ""}));
    EXPECT_EQ(column(1), (QStringList{"x", "", "x", "y", ""}));  // x of B is a run of its own
    EXPECT_EQ(column(2), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(g.TextMatrix(2, 0), "A");
    g.selectionModel()->select(QItemSelection(g.gridModel()->index(0, 0), g.gridModel()->index(1, 1)),
                               QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(g.selectionText(), "A\tx\nA\tx");
    // a changed cell leaves its run, and so do the cells to its right
    g.setTextMatrix(2, 0, QStringLiteral("C"));
    EXPECT_EQ(column(0), (QStringList{"A", "C", "B", "", ""}));
    EXPECT_EQ(column(1), (QStringList{"x", "x", "x", "y", ""}));
    // a run whose head is scrolled away shows its text in the top row
    for (int i = 0; i < 200; ++i) g.AddItem(QStringLiteral("Z\tz\t%1").arg(i));
    g.resize(300, 200);
    g.show();
    g.scrollTo(g.gridModel()->index(100, 2), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int top = g.TopRow();
    ASSERT_GT(top, 50);
    EXPECT_EQ(column(0).mid(top - 1, 2), (QStringList{"Z", ""}));
    EXPECT_FALSE(g.grab().isNull());
    g.setMergeMode(0);
    EXPECT_TRUE(g.showGrid());
    EXPECT_EQ(column(0).mid(top - 1, 2), (QStringList{"Z", "Z"}));
}

TEST_F(SGrid, EditLockHoldsTheCellAgainstEveryKindOfEdit) {
    QStringList seen;
    bool busy = false;
    // a window's rule: column 0 is never edited, nothing is while busy
    auto rule = [&] { g.setEditLock(busy || g.Col() == 0); };
    QObject::connect(&g, &SuperGrid::BeforeMouseDown, [&](int, int, int, int) { seen << "down"; });
    QObject::connect(&g, &SuperGrid::AfterMove, [&](int r0, int c0, int r1, int c1) {
        seen << QStringLiteral("move %1,%2>%3,%4").arg(r0).arg(c0).arg(r1).arg(c1);
    });
    QObject::connect(&g, &SuperGrid::EnterRow, [&](int r) { seen << QStringLiteral("row %1").arg(r); });
    QObject::connect(&g, &SuperGrid::EnterCell, [&] {
        seen << "cell";
        rule();
    });
    QObject::connect(&g, &SuperGrid::BeforeEdit, [&] {
        seen << "edit";
        rule();
    });
    int validated = 0, picks = 0;
    QObject::connect(&g, &SuperGrid::ValidateCell, [&](QString &, int &, int, int) { ++validated; });
    QObject::connect(&g, &SuperGrid::RefButton, [&](QString &text, int, int) {
        ++picks;
        text = QStringLiteral("picked");
    });
    // on column 0: a typed letter, Return, F2, Delete, a double click open and change nothing,
    // and the letter does not send the cursor to a row that begins with it
    QTest::keyClicks(&g, QStringLiteral("r"));
    QTest::keyClick(&g, Qt::Key_Return);
    QTest::keyClick(&g, Qt::Key_F2);
    QTest::keyClick(&g, Qt::Key_Delete);
    const QPoint c10 = g.visualRect(g.gridModel()->index(0, 0)).center();
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, c10);
    EXPECT_FALSE(g.isEditing());
    EXPECT_EQ(g.TextMatrix(1, 0), "r1c0");
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(validated, 0);
    // the lookup column opens; while busy, the lock set before the edit wins over the cell's
    QTest::keyClick(&g, Qt::Key_Right);
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(picks, 1);
    busy = true;
    QTest::keyClick(&g, Qt::Key_F2);
    QTest::keyClicks(&g, QStringLiteral("q"));
    EXPECT_EQ(picks, 1);
    EXPECT_FALSE(g.isEditing());
    busy = false;
    QTest::keyClicks(&g, QStringLiteral("q"));
    ASSERT_TRUE(editor());
    QTest::keyClick(editor(), Qt::Key_Escape);
    // a click on another row: the notifications in their order
    seen.clear();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.gridModel()->index(2, 2)).center());
    EXPECT_EQ(seen, (QStringList{"down", "move 1,1>3,2", "row 3", "cell"}));
    QTest::keyClicks(&g, QStringLiteral("7"));
    EXPECT_EQ(seen.last(), "edit");
    EXPECT_TRUE(g.isEditing());
    QTest::keyClick(editor(), Qt::Key_Escape);
}

TEST_F(SGrid, InputFormatAndMousePointer) {
    g.setColInputFormat(0, 3, 1, 1, 60);   // text, filled through its button
    g.setColInputFormat(2, 20, 0, 4, 1);   // number shown with one decimal
    QTest::keyClicks(&g, QStringLiteral("a"));
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), QStringLiteral("bcd"));
    EXPECT_EQ(editor()->text(), "abc");
    EXPECT_TRUE(editor()->findChild<QAction *>(QStringLiteral("GridRefButton")));
    QTest::keyClick(editor(), Qt::Key_Escape);
    // a number column takes every decimal typed (its rule rounds), never a letter or a second point
    g.setCol(2);
    QTest::keyClicks(&g, QStringLiteral("1"));
    QTest::keyClicks(editor(), QStringLiteral("0a.2x5.6-"));
    EXPECT_EQ(editor()->text(), "10.256");
    QTest::keyClick(editor(), Qt::Key_Escape);
    g.setMousePointer(11);
    EXPECT_EQ(g.viewport()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(g.frozenView()->viewport()->cursor().shape(), Qt::WaitCursor);
    g.setMousePointer(0);
    EXPECT_FALSE(g.viewport()->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(g.MousePointer(), 0);
}

// ---- figures never shown cut ------------------------------------------------------------------

TEST(SuperGridFigures, AmountsAndDatesShowWholeAfterLoadEditsAndNarrowerWidths) {
    SuperGrid g;
    g.setCols(6);
    g.setColFormat(1, QStringLiteral("#,##0.00"));
    for (int c = 0; c < 6; ++c) g.setColWidth(c, 450);  // 30 pixels
    g.setColWidth(5, 0);
    g.resize(800, 300);
    g.show();
    QVector<controls::SuperRow> rows(3);
    rows[0].cells() = {QStringLiteral("一个名字很长很长很长很长的存货"), QStringLiteral("520000123.4"), QStringLiteral("437.71234"),
                     QStringLiteral("2026-01-31"), QStringLiteral("r1"), QStringLiteral("98765432109")};
    rows[1].cells() = {QStringLiteral("x"), QStringLiteral("-7.5"), QStringLiteral("1"), QStringLiteral("2025-12-01 08:30:00"),
                     QStringLiteral("r2"), QString()};
    rows[2].cells() = QStringList(6, QString());
    g.AppendRows(rows);
    EXPECT_EQ(g.TextMatrix(1, 1), "520000123.4");
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    EXPECT_GE(testfig::shownFigures(g), 6);
    EXPECT_EQ(g.ColWidth(0), 450);  // a name keeps the width it was given
    EXPECT_EQ(g.ColWidth(4), 450);
    EXPECT_TRUE(g.isColumnHidden(5));

    // a window laying its columns out again after the load: the figures still win
    g.setColWidth(1, 300);
    g.setColWidth(3, 150);
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    g.setFrozenCols(2);
    EXPECT_EQ(g.frozenView()->columnWidth(1), g.columnWidth(1));

    // a larger amount typed into a cell widens its column
    g.setFocus();
    g.setRow(3);
    g.setCol(2);
    QTest::keyClick(&g, Qt::Key_Return);
    QLineEdit *ed = g.editorWidget();
    ASSERT_TRUE(ed);
    QTest::keyClicks(ed, QStringLiteral("1234567890123.25"));
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.TextMatrix(3, 2) == QStringLiteral("1234567890123.25"); }));
    EXPECT_EQ(testfig::cutFigures(g), QStringList());

    // a hidden column shown later comes in whole
    g.setColWidth(5, 300);
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
}

TEST(SuperGridFigures, ALongGridShowsWholeTheFiguresScrolledTo) {
    SuperGrid g;
    g.setCols(3);
    for (int c = 0; c < 3; ++c) g.setColWidth(c, 600);
    g.resize(600, 300);
    g.show();
    QVector<controls::SuperRow> rows(20000);
    for (int i = 0; i < rows.size(); ++i) rows[i].cells() = {QString::number(i), QStringLiteral("1.5"), QStringLiteral("x")};
    rows.last().cells()[1] = QStringLiteral("-88,888,888,888.88");
    g.AppendRows(std::move(rows));
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    g.setRow(20000);
    g.scrollTo(g.currentIndex());
    EXPECT_EQ(testfig::cutFiguresSettled(g), QStringList());
    EXPECT_EQ(g.TextMatrix(20000, 1), "-88,888,888,888.88");
    EXPECT_EQ(g.ColWidth(2), 600);
}

namespace {

// Texts "r<record>c<col>", counting the rows made.
struct CountingTexts : controls::RowTextSource {
    int cols;
    mutable int made = 0;
    explicit CountingTexts(int n) : cols(n) {}
    QStringList texts(int record) const override {
        ++made;
        QStringList t;
        for (int c = 0; c < cols; ++c) t << QStringLiteral("r%1c%2").arg(record).arg(c);
        return t;
    }
};

} // namespace

TEST(SuperGridLazyRows, RowsMadeOnlyWhenShownOrReadAndTheSameAfterwards) {
    SuperGrid g;
    g.setCols(4);
    g.setColAlignment(2, 7);
    g.resize(600, 300);
    g.show();
    auto src = std::make_shared<CountingTexts>(5);  // one text more than the grid has columns
    QVector<controls::SuperRow> rows;
    for (int i = 0; i < 5000; ++i) rows << controls::SuperRow(src, i);
    g.AppendRows(std::move(rows));
    QCoreApplication::processEvents();
    EXPECT_GT(src->made, 0);     // the rows in view were painted
    EXPECT_LT(src->made, 200);  // and no others
    EXPECT_EQ(g.TextMatrix(4000, 3), "r3999c3");
    EXPECT_EQ(g.gridModel()->rows[3999].cells().size(), 4);  // cut to the grid's width

    // an edit keeps the rest of the row; a narrower grid cuts rows not made yet too
    g.setTextMatrix(3000, 1, QStringLiteral("typed"));
    EXPECT_EQ(g.TextMatrix(3000, 0), "r2999c0");
    EXPECT_EQ(g.TextMatrix(3000, 1), "typed");
    g.setCols(2);
    EXPECT_EQ(g.gridModel()->rows[4999].cells(), QStringList({"r4999c0", "r4999c1"}));

    // a sort reads every row; cleared rows keep their alignments and lose the texts waiting
    g.Sort(0, false);
    EXPECT_EQ(src->made, 5000);
    EXPECT_EQ(g.TextMatrix(1, 0), "r9c0");  // as text: the greatest
    g.setCellAlignmentAt(5, 1, 4);
    g.Clear();
    EXPECT_EQ(g.TextMatrix(1, 0), "");
    EXPECT_EQ(g.gridModel()->rows[4].alignments.value(1, -1), 4);
}

// A read down one column (a column total) leaves a waiting row waiting when its source tells the
// cell alone; any other row is made, as by any read, and kept.
TEST(SuperGridLazyRows, PeekReadsAWaitingRowsCellWithoutMakingTheRow) {
    struct OneCell : CountingTexts {
        using CountingTexts::CountingTexts;
        mutable int asked = 0;
        std::optional<QString> text(int record, int col) const override {
            ++asked;
            return QStringLiteral("p%1c%2").arg(record).arg(col);
        }
    };
    SuperGrid g;
    g.setCols(3);
    g.setTextMatrix(0, 1, QStringLiteral("caption"));
    g.resize(300, 120);
    g.show();
    auto alone = std::make_shared<OneCell>(5);
    auto plain = std::make_shared<CountingTexts>(3);
    QVector<controls::SuperRow> rows;
    for (int i = 0; i < 60; ++i) rows << controls::SuperRow(alone, i);
    rows << controls::SuperRow(plain, 60);
    g.AppendRows(std::move(rows));
    QCoreApplication::processEvents();
    const int inView = alone->made;  // the rows the view shows are made

    EXPECT_EQ(g.PeekText(51, 1), "p50c1");
    EXPECT_EQ(g.PeekText(51, 3), "");  // past the grid's width, though the source has more
    EXPECT_EQ(g.PeekText(61, 1), "r60c1");
    EXPECT_EQ(g.PeekText(0, 1), "caption");
    EXPECT_EQ(g.PeekText(62, 0), "");
    EXPECT_EQ(alone->asked, 1);
    EXPECT_EQ(alone->made, inView);
    EXPECT_EQ(g.PeekText(61, 2), "r60c2");
    EXPECT_EQ(plain->made, 1);
    EXPECT_TRUE(g.gridModel()->rows[50].waiting());
    EXPECT_FALSE(g.gridModel()->rows[60].waiting());

    // a made row answers what it holds
    g.setTextMatrix(51, 0, QStringLiteral("typed"));
    EXPECT_EQ(g.PeekText(51, 0), "typed");
    EXPECT_EQ(g.PeekText(51, 1), "r50c1");
    EXPECT_EQ(alone->asked, 1);
}

TEST(SuperGridLazyRows, RowsInsertedAndRemovedAroundWaitingRowsKeepTheirRecords) {
    SuperGrid g;
    g.setCols(2);
    auto src = std::make_shared<CountingTexts>(2);
    QVector<controls::SuperRow> rows;
    for (int i = 0; i < 5; ++i) rows << controls::SuperRow(src, i);
    g.AppendRows(std::move(rows));
    g.AddItem(QStringLiteral("typed\tx"), 2);
    g.RemoveItem(4);  // record 2
    QVector<controls::SuperRow> more{controls::SuperRow(src, 7)};
    g.InsertRows(1, std::move(more));
    QStringList col0;
    for (int r = 1; r < g.Rows(); ++r) col0 << g.TextMatrix(r, 0);
    EXPECT_EQ(col0, QStringList({"r7c0", "r0c0", "typed", "r1c0", "r3c0", "r4c0"}));
    // the source outlives the grid's rows only as long as rows wait on it
    g.setRows(1);
    EXPECT_EQ(src.use_count(), 1);
}

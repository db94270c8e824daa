#include "FigureCheck.h"
#include "TestDb.h"

#include "controls/VouchList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using controls::VouchColumn;
using controls::VouchList;

namespace {

// A shown grid with three keyed columns (the middle one a reference column) and three rows.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        g.setObjectName(QStringLiteral("Grid"));
        g.setColumns({{QStringLiteral("cCode"), QStringLiteral("编码"), 80, false, false},
                      {QStringLiteral("cAcc"), QStringLiteral("科目"), 80, false, true},
                      {QStringLiteral("cName"), QStringLiteral("名称"), 80, false, false}});
        g.setRows(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 3; ++c) g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        g.resize(500, 300);
        g.show();
        g.setFocus();
        g.setRow(1);
        g.setCol(0);
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(g.editorWidget()); }
    bool editing() { return g.isEditing(); }
    // The delegate commits Return on the next turn of the event loop.
    void enter() {
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    VouchList g;
};

} // namespace

TEST(VouchListBasics, HeaderRowIsCountedAndAddressed) {
    VouchList g;
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Row(), 0);
    g.setColumns({{QStringLiteral("AutoID"), QStringLiteral("序号"), 40, false, false},
                  {QStringLiteral("cInvCCode"), QString(), 80, false, false}});
    g.setRows(3);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("序号"));
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("cInvCCode"));  // no caption: the key shows
    g.setTextMatrix(2, 1, QStringLiteral("01"));
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("01"));
    EXPECT_EQ(g.TextMatrix(3, 1), QString());  // past the last row
    EXPECT_EQ(g.TextMatrix(1, 5), QString());
    g.setRow(2);
    EXPECT_EQ(g.Row(), 2);
    g.setRows(1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(g.Cols(), 2);  // emptying keeps the columns
}

TEST(VouchListBasics, BindsRecordsetByKeyAndKeepsItsOwnCopy) {
    auto d = testdb::fresh();
    d.conn->execute(QStringLiteral("CREATE TABLE t_grid (AutoID INTEGER, cInvCCode VARCHAR(20), amount NUMERIC(12,2), note VARCHAR(20))"));
    testdb::insert(*d.conn, QStringLiteral("t_grid"),
                   {{QStringLiteral("AutoID"), 1}, {QStringLiteral("cInvCCode"), QStringLiteral("01")},
                    {QStringLiteral("amount"), QStringLiteral("12.50")}, {QStringLiteral("note"), QVariant()}});
    testdb::insert(*d.conn, QStringLiteral("t_grid"),
                   {{QStringLiteral("AutoID"), 2}, {QStringLiteral("cInvCCode"), QStringLiteral("0101")},
                    {QStringLiteral("amount"), 3}, {QStringLiteral("note"), QStringLiteral("存货")}});
    db::Recordset rs = d.conn->query(QStringLiteral("SELECT * FROM t_grid ORDER BY AutoID"));

    VouchList g;
    // Without columns the recordset's fields become the columns.
    g.BindRecordset(rs);
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.Rows(), 3);

    // With a layout and FillByKey 1: cells follow the keys; a key the query lacks stays empty.
    g.setColumns({{QStringLiteral("CINVCCODE"), QStringLiteral("分类"), 80, false, false},
                  {QStringLiteral("note"), QStringLiteral("备注"), 80, false, false},
                  {QStringLiteral("missing"), QStringLiteral("无"), 80, false, false},
                  {QStringLiteral("AutoID"), QStringLiteral("ID"), 0, false, false}});
    g.setFillByKey(1);
    g.BindRecordset(rs);
    rs.Close();
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("01"));
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("存货"));
    EXPECT_EQ(g.TextMatrix(1, 1), QString());  // NULL shows empty
    EXPECT_EQ(g.TextMatrix(1, 2), QString());
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("2"));
    EXPECT_EQ(g.GetColIndex(QStringLiteral("autoid")), 3);
    EXPECT_EQ(g.GetColIndex(QStringLiteral("nope")), -1);
    EXPECT_EQ(g.GetColKey(1), QStringLiteral("note"));
    EXPECT_EQ(g.ColWidth(3), 0);
    EXPECT_TRUE(g.isColumnHidden(3));
    g.setColWidth(3, 60);
    EXPECT_EQ(g.ColWidth(3), 60);
    EXPECT_FALSE(g.isColumnHidden(3));
    EXPECT_EQ(g.Row(), 1);  // the cursor stands on the first data row
}

// Bound rows turn into text only when read: whatever touches them first (a read, an edit, a row
// inserted or removed beside them, a new column order) sees the texts a bound row always had.
TEST(VouchListBasics, BoundRowsReadTheSameHoweverTheyAreReached) {
    const QVariant null(QMetaType(QMetaType::QString));
    db::Recordset rs({QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("day"), QStringLiteral("stamp")},
                     {{QStringLiteral("甲"), 12.5, QDate(2026, 1, 31), QDateTime(QDate(2026, 2, 1), QTime(8, 5, 9))},
                      {QStringLiteral("乙"), 1.0 / 3, null, null},
                      {null, 1234567890123.0, QDate(2025, 12, 1), null},
                      {QStringLiteral("丁"), 7, null, null}});
    VouchList g;
    g.setColumns({{QStringLiteral("NAME"), QStringLiteral("名称"), 80, false, false},
                  {QStringLiteral("amount"), QStringLiteral("金额"), 80, false, false},
                  {QStringLiteral("day"), QStringLiteral("日期"), 80, false, false},
                  {QStringLiteral("stamp"), QStringLiteral("时间"), 80, false, false},
                  {QStringLiteral("missing"), QStringLiteral("无"), 80, false, false}});
    g.setFillByKey(1);
    g.BindRecordset(rs);
    rs.Close();
    auto rowsOf = [&g](const QStringList &keys) {
        QList<QStringList> out;
        for (int r = 1; r < g.Rows(); ++r) {
            QStringList cells;
            for (const QString &k : keys) {
                const int c = g.GetColIndex(k);
                cells << g.TextMatrix(r, c);
                // the view reads what the program reads
                EXPECT_EQ(g.gridModel()->index(r - 1, c).data().toString(), cells.last()) << r << ' ' << k.toStdString();
            }
            out << cells;
        }
        return out;
    };
    const QStringList keys{QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("day"), QStringLiteral("stamp"),
                           QStringLiteral("missing")};
    // row 2 read first, then the others
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(rowsOf(keys), (QList<QStringList>{{"甲", "12.5", "2026-01-31", "2026-02-01 08:05:09", ""},
                                                {"乙", "0.333333333333333", "", "", ""},
                                                {"", "1234567890123", "2025-12-01", "", ""},
                                                {"丁", "7", "", "", ""}}));

    g.BindRecordset(db::Recordset(rs.fieldNames(), {{QStringLiteral("a"), 1, null, null},
                                                    {QStringLiteral("b"), 2, null, null},
                                                    {QStringLiteral("c"), 3, QDate(2026, 3, 4), null},
                                                    {QStringLiteral("d"), 4, null, null},
                                                    {QStringLiteral("e"), 5, null, null}}));
    g.setTextMatrix(3, 0, QStringLiteral("c2"));  // an edit before any read of its row
    g.InsertRow(QStringLiteral("new	9"), 2);
    g.RemoveRow(1);
    g.setRows(g.Rows() - 1);  // the last bound row goes unread
    // a new order: unread rows and read ones alike follow their keys
    g.setColumns({{QStringLiteral("day"), QString(), 80, false, false},
                  {QStringLiteral("name"), QString(), 80, false, false},
                  {QStringLiteral("amount"), QString(), 80, false, false}});
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(rowsOf({QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("day")}),
              (QList<QStringList>{{"new", "9", ""}, {"b", "2", ""}, {"c2", "3", "2026-03-04"}, {"d", "4", ""}}));
    g.setRows(6);  // rows added after the bound ones are empty
    EXPECT_EQ(g.TextMatrix(5, 1), QString());
    EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("d"));
}

TEST(VouchListBasics, InsertAndRemoveRowsKeepTheHeader) {
    VouchList g;
    g.setColumns({{QStringLiteral("a"), {}, 50, false, false}, {QStringLiteral("b"), {}, 50, false, false}});
    g.InsertRow(QStringLiteral("x\ty"), 1);
    g.InsertRow(QString(), 1);        // above the first
    g.InsertRow(QStringLiteral("z"), 99);  // past the end: appended
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("y"));
    EXPECT_EQ(g.TextMatrix(3, 0), QStringLiteral("z"));
    g.RemoveRow(0);  // the header cannot go
    g.RemoveRow(2);
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("z"));
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("a"));
}

TEST_F(Grid, CellCheckRewritesRevertsOrKeepsTheEditorOpen) {
    int mode = 0;  // 0 accept upper-cased, 1 revert to old, 2 keep editing
    QList<int> seenRows;
    QObject::connect(&g, &VouchList::CellCheck, [&](int row, int col, QVariant &v, const QVariant &old, bool &keep) {
        seenRows << row;
        EXPECT_EQ(g.TextMatrix(row, col), v.toString());  // the cell already holds the new text
        if (mode == 0) v = v.toString().toUpper();
        if (mode == 1) v = old;
        if (mode == 2) keep = true;
    });

    QTest::keyClicks(&g, QStringLiteral("a"));
    ASSERT_TRUE(editing());
    QTest::keyClicks(editor(), QStringLiteral("bc"));
    enter();
    EXPECT_FALSE(editing());
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("ABC"));
    EXPECT_EQ(seenRows, QList<int>{1});

    mode = 1;
    QTest::keyClicks(&g, QStringLiteral("q"));
    enter();
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("ABC"));

    mode = 2;
    QTest::keyClicks(&g, QStringLiteral("w"));
    enter();
    ASSERT_TRUE(editing());
    EXPECT_EQ(editor()->text(), QStringLiteral("w"));  // what the user typed is not lost
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("ABC"));
    EXPECT_EQ(g.EndEdit(), 1);
    QTest::keyClick(editor(), Qt::Key_Down);  // nor can the cursor leave while refused
    EXPECT_EQ(g.Row(), 1);
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(editing());
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("ABC"));

    // An unchanged edit raises no check.
    seenRows.clear();
    g.edit(g.currentIndex());
    enter();
    EXPECT_TRUE(seenRows.isEmpty());
}

TEST_F(Grid, LeaveRowCanHoldTheCursor) {
    bool hold = true;
    QList<int> left;
    QObject::connect(&g, &VouchList::LeaveRow, [&](int &action, int row, int &col) {
        EXPECT_EQ(action, 2);
        left << row;
        if (hold) {
            action = 1;
            col = 2;
        }
    });
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 2);
    QTest::keyClick(&g, Qt::Key_Left);  // moves inside the row raise nothing
    EXPECT_EQ(left, QList<int>{1});
    EXPECT_EQ(g.EndEdit(), 1);

    // A mouse click on another row is held too.
    const QRect other = g.visualRect(g.gridModel()->index(2, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(g.Row(), 1);

    hold = false;
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.EndEdit(), 0);
    // Tab from the last column goes on to the next row, leaving this one.
    g.setCol(2);
    left.clear();
    QTest::keyClick(&g, Qt::Key_Tab);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(left, QList<int>{2});
}

TEST_F(Grid, ReferenceByF2AndReadOnlyColumns) {
    QObject::connect(&g, &VouchList::Reference, [&](QVariant &v, int &row, int &col) {
        EXPECT_EQ(row, 1);
        EXPECT_EQ(col, 1);
        EXPECT_EQ(v.toString(), QStringLiteral("r1c1"));
        v = QStringLiteral("1403");
    });
    g.setCol(1);
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1403"));
    EXPECT_FALSE(editing());

    // The button in an open editor closes the editor and writes the pick into the cell.
    g.setTextMatrix(1, 1, QStringLiteral("r1c1"));
    g.edit(g.currentIndex());
    ASSERT_TRUE(editing());
    QAction *button = editor()->findChild<QAction *>(QStringLiteral("GridRefButton"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_FALSE(editing());
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1403"));

    g.setCol(0);
    QTest::keyClick(&g, Qt::Key_F2);  // a plain column: F2 edits
    EXPECT_TRUE(editing());
    QTest::keyClick(editor(), Qt::Key_Escape);

    g.setColReadOnly(2, true);
    g.setCol(2);
    QTest::keyClicks(&g, QStringLiteral("x"));
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_FALSE(editing());
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("r1c2"));
}

TEST_F(Grid, CtrlCCopiesTheSelectionAsTabSeparatedText) {
    g.setColWidth(1, 0);  // hidden columns are not copied
    g.setTextMatrix(2, 2, QStringLiteral("a\tb"));
    g.selectionModel()->clearSelection();
    g.selectionModel()->select(QItemSelection(g.gridModel()->index(0, 0), g.gridModel()->index(1, 2)),
                               QItemSelectionModel::Select);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1c0\tr1c2\nr2c0\ta b"));
}

// A set-up grid with narrow columns: amounts and dates from the load and from typing show whole,
// a name keeps its width.
TEST(VouchListFigures, AmountsAndDatesShowWhole) {
    VouchList g;
    g.setColumns({{QStringLiteral("cName"), QStringLiteral("名称"), 40, false, false},
                  {QStringLiteral("iMoney"), QStringLiteral("金额"), 30, false, false},
                  {QStringLiteral("dDate"), QStringLiteral("日期"), 30, false, false}});
    g.InsertRow(QStringLiteral("很长很长很长很长的名称\t520000123.45\t2026-01-31"), 1);
    g.InsertRow(QStringLiteral("b\t-3\t2025/12/1"), 2);
    g.resize(600, 300);
    g.show();
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    EXPECT_GE(testfig::shownFigures(g), 4);
    EXPECT_EQ(g.ColWidth(0), 40);
    g.setColWidth(1, 20);
    EXPECT_EQ(testfig::cutFigures(g), QStringList());

    g.setFocus();
    g.setRow(2);
    g.setCol(1);
    QTest::keyClick(&g, Qt::Key_Return);
    QLineEdit *ed = g.editorWidget();
    ASSERT_TRUE(ed);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("99999999999999.99"));
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.TextMatrix(2, 1) == QStringLiteral("99999999999999.99"); }));
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
}

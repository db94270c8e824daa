/*
 * Drives a DocListGrid through its own calls and through real mouse and key events, on small
 * recordsets built in memory. Row 0 holds the captions and data starts at row 1, so three records
 * read as four rows. The tests take binding, sorting and cell access first, then amounts and dates
 * in columns set too narrow for them, and last the row that a click or a key is reported for.
 */
#include "FigureCheck.h"

#include "controls/DocListGrid.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSignalSpy>
#include <QTest>

namespace {

db::Recordset sample() {
    return db::Recordset({"cVouCode", "cWhName"}, {{"b-2", "东库"}, {"A-1", "西库"}, {"a-3", "南库"}});
}

TEST(DocListGrid, BindsSortsAndAddressesCellsFromRowOne) {
    controls::DocListGrid g;
    g.resize(400, 300);
    g.show();
    g.bind(sample());
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.TextMatrix(0, 1), "cWhName");
    g.setTextMatrix(0, 1, "仓库");
    EXPECT_EQ(g.TextMatrix(0, 1), "仓库");
    EXPECT_EQ(g.TextMatrix(1, 0), "b-2");
    // The bound order is b-2, A-1, a-3, so the sort has to move rows to pass.
    g.Sort(0);  // without regard to case, stable
    EXPECT_EQ((QStringList{g.TextMatrix(1, 0), g.TextMatrix(2, 0), g.TextMatrix(3, 0)}), (QStringList{"A-1", "a-3", "b-2"}));
    g.Sort(0, false);
    EXPECT_EQ(g.TextMatrix(1, 0), "b-2");
    g.setTextMatrix(2, 1, "x");
    EXPECT_EQ(g.TextMatrix(2, 1), "x");
    // Row 9 lies past the last row; reading it gives an empty text, not a failure.
    EXPECT_EQ(g.TextMatrix(9, 1), QString());
    g.setColWidth(0, 1500);
    EXPECT_EQ(g.ColWidth(0), 1500);
    g.setColWidth(1, 0);
    EXPECT_EQ(g.ColWidth(1), 0);
    g.clear();
    EXPECT_EQ(g.Rows(), 1);
}

// The document list as the selection dialog lays it out: narrow columns set after the bind.
TEST(DocListGrid, AmountsAndDatesShowWhole) {
    controls::DocListGrid g;
    g.resize(600, 300);
    g.show();
    g.bind(db::Recordset({"cVouCode", "dDate", "iMoney", "cMemo"},
                         {{"RK-0001", QDate(2026, 1, 31), 520000123.45, QStringLiteral("很长很长很长很长的备注")},
                          {"RK-0002", QDate(2025, 12, 1), -7.5, QString()}}));
    for (int c = 0; c < g.Cols(); ++c) g.setColWidth(c, 450);
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    // Two rows with a date and an amount each make the four figures; the memo is text and keeps
    // the narrow width.
    EXPECT_GE(testfig::shownFigures(g), 4);
    EXPECT_EQ(g.ColWidth(3), 450);
    g.setTextMatrix(2, 2, QStringLiteral("123456789012.34"));
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
    g.bind(db::Recordset({"iMoney"}, {{QStringLiteral("88888888888888.88")}}));
    EXPECT_EQ(testfig::cutFigures(g), QStringList());
}

TEST(DocListGrid, MouseAndKeysReportTheirRow) {
    controls::DocListGrid g;
    g.resize(400, 300);
    g.show();
    g.bind(sample());
    QSignalSpy clicks(&g, &controls::DocListGrid::Click);
    QSignalSpy leaves(&g, &controls::DocListGrid::LeaveCell);
    const QRect cell = g.CellRect(2, 0);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center() - g.viewport()->pos());
    EXPECT_EQ(g.MouseRow(), 2);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(clicks.count(), 1);
    QList<int> keys;
    // The handler gets the key by reference. Setting it to 0 swallows the space, so the row stays
    // at 2, while Down passes through and moves to 3.
    QObject::connect(&g, &controls::DocListGrid::KeyPress, [&](int &key) {
        keys << key;
        if (key == ' ') key = 0;  // the caller takes the space
    });
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(keys, (QList<int>{' ', Qt::Key_Down}));
    EXPECT_GE(leaves.count(), 1);
}

} // namespace

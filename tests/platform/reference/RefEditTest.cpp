// The reference edit box: refused characters typed or pasted, its own pick list once bound,
// focus reports and key presses its owner may swallow; the arrows in the pick list's find box.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "db/DbError.h"
#include "reference/PickDialog.h"
#include "reference/RefEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using reference::RefEdit;

TEST(RefEdit, RefusesItsBadCharactersTypedOrPasted) {
    RefEdit box;
    box.show();
    QList<QChar> refused;
    QObject::connect(&box, &RefEdit::Refused, [&](QChar c) { refused << c; });
    QTest::keyClicks(&box, "a<b>c'd\"e|f&g,h*");
    EXPECT_EQ(box.text(), "abcdefgh*");
    EXPECT_EQ(refused.size(), 7);
    box.clear();
    QApplication::clipboard()->setText("x,y");
    box.paste();
    EXPECT_EQ(box.text(), "");
    QApplication::clipboard()->setText("xy");
    box.paste();
    EXPECT_EQ(box.text(), "xy");
    box.setBadstr("*");
    QTest::keyClicks(&box, "*,");
    EXPECT_EQ(box.text(), "xy,");
}

TEST(RefEdit, BoundBoxPicksCodesFromItsSource) {
    testdb::Database d = testdb::fresh();
    testdb::insert(*d.conn, "Warehouse", {{"cWhCode", "01"}, {"cWhName", "raw"}});
    testdb::insert(*d.conn, "Warehouse", {{"cWhCode", "02"}, {"cWhName", "goods"}});
    db::ConnectionPtr conn(d.conn.get(), [](db::Connection *) {});
    RefEdit box;
    EXPECT_FALSE(box.RunReference());  // not bound
    EXPECT_THROW(box.Bind("NoSuch_Vx", conn), db::DbError);
    box.setStyle(1);
    box.Bind("warehouse_vx", conn);  // ids without regard to case
    ASSERT_TRUE(box.lookupAction());
    EXPECT_TRUE(box.lookupAction()->isVisible());
    reference::ScriptedChooser chooser;
    chooser.pick("02").cancel();
    box.setText(" goo ");
    box.lookupAction()->trigger();
    EXPECT_EQ(box.text(), "02");
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"02"}));  // the trimmed text narrows the list
    EXPECT_FALSE(box.RunReference());
    EXPECT_EQ(box.text(), "02");
    box.setStyle(0);
    EXPECT_FALSE(box.lookupAction()->isVisible());
}

TEST(RefEdit, ReportsFocusAndLetsTheOwnerSwallowKeys) {
    QWidget window;
    auto *box = new RefEdit(&window);
    auto *other = new RefEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget *next = nullptr;
    int gotFocus = 0;
    QObject::connect(box, &RefEdit::GotFocus, [&] { ++gotFocus; });
    QObject::connect(box, &RefEdit::LostFocus, [&](QWidget *w) { next = w; });
    QObject::connect(box, &RefEdit::KeyDown, [](int &code, int) {
        if (code == 113 || code == Qt::Key_X) code = 0;
    });
    other->setFocus();
    box->setFocus();
    EXPECT_EQ(gotFocus, 1);
    QTest::keyClicks(box, "axb");
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), "ab");
    other->setFocus();
    EXPECT_EQ(next, other);
}

// Up and Down in the find box walk the rows the typed text leaves in the list, the focus staying
// in the box; Enter takes the row they reached.
TEST(PickDialog, ArrowsInTheFindBoxMoveTheChosenRow) {
    reference::PickDialog dlg;
    dlg.setRows(db::Recordset({"cCode", "cName"}, {{"01", "raw steel"}, {"02", "paint"}, {"03", "steel bar"}, {"04", "steel wire"}}));
    QStringList seen;
    reference::ScriptedChooser chooser;
    chooser.act([&](reference::PickDialog &d) {
        auto *search = d.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        auto *list = d.findChild<QTableWidget *>(QStringLiteral("gridList"));
        search->setFocus();
        QTest::keyClicks(search, "steel");
        auto current = [&] { return list->item(list->currentRow(), 0)->text(); };
        seen << current();
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            QTest::keyClick(search, k);
            seen << current();
        }
        EXPECT_EQ(search->text(), "steel");
        EXPECT_EQ(d.focusWidget(), search);
        QTest::keyClick(search, Qt::Key_Return);
    });
    ASSERT_TRUE(dlg.run());
    EXPECT_EQ(seen, QStringList({"01", "03", "04", "04", "03"}));  // 02 is not shown; the last row holds
    EXPECT_EQ(dlg.pickedRow(), 2);
}

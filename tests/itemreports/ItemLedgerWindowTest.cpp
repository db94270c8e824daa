// The detail ledger and the transaction list as a person uses them: the filter dialog answered by
// keys with its refusal in a real box, the lines, a document opened by Enter and a ledger voucher
// through the context menu, on the desk's viewers.
#include "FoldviewFixture.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "reports/ReportWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>

namespace {

using fxtest::Fixture;

QWidget *topLevel(const char *name) {
    QWidget *found = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) found = w;
        return found != nullptr;
    });
    return found;
}

int rowWhere(reports::ReportWindow &w, const char *column, const QString &value) {
    QTableWidget *g = w.grid();
    const int c = w.table().columnOf(QString::fromLatin1(column));
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, c) && g->item(r, c)->text() == value) return r;
    return -1;
}

void contextDrill(QTableWidget *g, int entry) {
    QTest::keyClick(g, Qt::Key_Menu);
    QWidget *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
    for (int i = 0; i <= entry; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
}

TEST(ItemLedgerWindow, RefusedThenShownAndDrilledByKeys) {
    Fixture f;
    fxtest::prepare(f);
    db::Connection &c = f.c();
    testdb::insert(c, "RdRecord01", {{"ID", 7}, {"cCode", "RK001"}, {"cWhCode", "01"}});
    auto w = std::make_unique<reports::ReportWindow>(f.host("item-ledger"));
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        sf.type("cInvCode", "A1").ok();  // refused: costing by warehouse needs the warehouse
        sf.type("cWhCode", "01").ok();
        ASSERT_TRUE(w->start());
        ASSERT_EQ(sf.shown().size(), 1);
    }
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00217"));
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    EXPECT_GE(g->rowCount(), 12);
    const int receipt = rowWhere(*w, "cVouCode", "RK001");
    ASSERT_GE(receipt, 0);
    EXPECT_EQ(g->item(receipt, w->table().columnOf("cPZCode"))->text(), "记 12");
    // Enter opens the receipt's document
    g->setFocus();
    g->setCurrentCell(receipt, 0);
    QTest::keyClick(g, Qt::Key_Return);
    QWidget *doc = topLevel("DocumentViewer");
    ASSERT_NE(doc, nullptr);
    doc->close();
    // the context menu's second drill opens its ledger voucher, read-only
    g->activateWindow();
    g->setFocus();
    g->setCurrentCell(receipt, 0);
    contextDrill(g, 1);
    QWidget *pz = topLevel("PzViewWindow");
    ASSERT_NE(pz, nullptr);
    auto *lines = pz->findChild<QTableWidget *>("lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->rowCount(), 1);
    pz->close();
    // the issue has no ledger voucher: a box says so
    g->activateWindow();
    g->setFocus();
    g->setCurrentCell(rowWhere(*w, "cVouCode", "XS001"), 0);
    contextDrill(g, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown().size() == 2; }));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.02787"));
}

QStringList headings(QTableWidget *g) {
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c) out << g->horizontalHeaderItem(c)->text();
    return out;
}

// By cost item the class columns are left out; Ctrl+T steps to the class view and back.
TEST(ItemLedgerWindow, EachViewShowsItsOwnColumns) {
    Fixture f;
    fxtest::prepare(f);
    auto w = std::make_unique<reports::ReportWindow>(f.host("item-ledger"));
    {
        filter::ScriptedFilter sf;
        sf.type("cWhCode", "01").type("cInvCode", "A1").type("ccatype", "成本项目").ok();
        ASSERT_TRUE(w->start());
    }
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    const QString classCode = messages::text("Y6.Qv.Rpt.Col.cfxCCode"), className = messages::text("Y6.Qv.Rpt.Col.cfxCName"),
                  itemCode = messages::text("Y6.Qv.Rpt.Col.cFXCode");
    const QStringList byItem = headings(g);
    EXPECT_EQ(w->host().viewClass(), "Qv_FXDetail_FXDef");
    EXPECT_TRUE(byItem.contains(itemCode));
    EXPECT_FALSE(byItem.contains(classCode));
    EXPECT_FALSE(byItem.contains(className));
    const int rows = g->rowCount();
    ASSERT_GT(rows, 0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w->host().viewClass(), "Qv_FXDetail_FXClass");
    const QStringList byClass = headings(g);
    EXPECT_EQ(byClass.size(), byItem.size() + 2);
    ASSERT_TRUE(byClass.contains(classCode));
    EXPECT_LT(byClass.indexOf(classCode), byClass.indexOf(itemCode));
    EXPECT_EQ(g->rowCount(), rows);
    // the class column holds the classes of the details
    EXPECT_GE(rowWhere(*w, "cfxCCode", "0101"), 0);
    QTest::keyClick(g, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(headings(g), byItem);
}

TEST(ItemTransactionsWindow, ChosenTypesListedAndADocumentOpened) {
    Fixture f;
    fxtest::prepare(f);
    f.c().execute("UPDATE Qv_Subsidiary SET iPZID = 8 WHERE cVouCode = 'XS001'");
    testdb::insert(f.c(), "RdRecord32", {{"ID", 8}, {"cCode", "XS001"}, {"cWhCode", "01"}});
    auto w = std::make_unique<reports::ReportWindow>(f.host("item-transactions"));
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        sf.type("cVouType", "32").ok();
        ASSERT_TRUE(w->start());
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    const int issue = rowWhere(*w, "cVouCode", "XS001");
    ASSERT_GE(issue, 0);
    EXPECT_EQ(rowWhere(*w, "cVouCode", "RK001"), -1);
    // Enter opens the issue's document by its head id
    g->setFocus();
    g->setCurrentCell(issue, 0);
    QTest::keyClick(g, Qt::Key_Return);
    QWidget *doc = topLevel("DocumentViewer");
    ASSERT_NE(doc, nullptr);
    doc->close();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace

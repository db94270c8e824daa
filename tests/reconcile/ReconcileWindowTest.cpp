// The stock-account reconciliation as a person uses it: the filter dialog answered by keys (the
// month picked from its choices, a malformed month refused in a real box), the lines, the hide
// switch through the filter again, the drill by Enter and the chart of both closing balances.
#include "ReconcileFixture.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "reports/ReportWindow.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>

namespace {

QStringList column(QTableWidget *g, int c) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

TEST(ReconcileWindow, TheStockSummaryWalkedByKeys) {
    recontest::Fixture f;
    auto w = std::make_unique<reports::ReportWindow>(f.host("recon-stock"));
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        reference::ScriptedChooser months;
        months.pick("2026.02");
        sf.openList("iMonth").type("iMonth", "2026-03").ok();  // refused: the dialog stays open
        sf.type("iMonth", "2026.03").type("cHideBanlance", "0").ok();
        ASSERT_TRUE(w->start());
        ASSERT_EQ(sf.shown().size(), 1);
        ASSERT_EQ(months.shown().size(), 1);
        EXPECT_EQ(months.shown()[0].codes.size(), 12);
        EXPECT_EQ(months.shown()[0].codes.first(), "2026.01");
    }
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains("2026-03")) << boxes.lastText().toStdString();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    const int code = w->table().columnOf("cCode");
    EXPECT_EQ(column(g, code).mid(0, 4), (QStringList{"1404", "1405", "1407", "1411"}));
    EXPECT_EQ(column(g, w->table().columnOf("DIFDebitMoney")).mid(0, 4), (QStringList{"0.00", "5.00", "0.00", "7.00"}));

    // the chart: costing and ledger closing per account, the accounts that differ marked
    auto *chart = qobject_cast<QChartView *>(w->chartPane());
    ASSERT_NE(chart, nullptr);
    auto *bars = qobject_cast<QBarSeries *>(chart->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 2);
    EXPECT_DOUBLE_EQ(bars->barSets()[0]->at(1), 120);
    EXPECT_DOUBLE_EQ(bars->barSets()[1]->at(1), 115);
    auto *axis = qobject_cast<QBarCategoryAxis *>(chart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->categories().value(0), "1404");
    EXPECT_TRUE(axis->categories().value(1).startsWith("1405") && axis->categories().value(1) != "1405");

    // Enter on 1405 opens its detail in a window of its own, one sum row per voucher
    g->setFocus();
    g->setCurrentCell(1, code);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(boxes.shown().size(), 1);
    reports::ReportWindow *detail = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *rw = qobject_cast<reports::ReportWindow *>(tw); rw && rw != w.get() && rw->isVisible()) detail = rw;
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->host().entry().cliName, "recon-stock-detail");
    EXPECT_GT(detail->grid()->rowCount(), 0) << detail->host().lastError().toStdString();
    delete detail;
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    g->setFocus();

    // F3: the filter again, balanced lines hidden
    {
        filter::ScriptedFilter sf;
        sf.type("cHideBanlance", "1").ok();
        QTest::keyClick(g, Qt::Key_F3);
        ASSERT_EQ(sf.shown().size(), 1);
    }
    EXPECT_EQ(column(g, code).mid(0, 2), (QStringList{"1405", "1411"}));
    EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList());
}

QWidget *activePopup() {
    QWidget *p = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (p = QApplication::activePopupWidget()) != nullptr; }));
    return p;
}

int rowWhere(reports::ReportWindow &w, const char *column, const QString &value, const char *column2 = nullptr, const QString &value2 = {}) {
    QTableWidget *g = w.grid();
    const int c = w.table().columnOf(QString::fromLatin1(column));
    const int c2 = column2 ? w.table().columnOf(QString::fromLatin1(column2)) : -1;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, c) && g->item(r, c)->text() == value && (c2 < 0 || (g->item(r, c2) && g->item(r, c2)->text() == value2))) return r;
    return -1;
}

// The stock-account detail by keys: Enter on a voucher's sum row shows its lines and Enter again
// hides them; the context menu's ledger-voucher drill on a row without mark says so in a box.
TEST(ReconcileWindow, TheDetailExpandedAndCollapsedByKeys) {
    recontest::Fixture f(true);
    auto w = std::make_unique<reports::ReportWindow>(f.host("recon-stock-detail"));
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        sf.type("iMonth", "2026.03").type("cCode", "1405").type("cHideBanlance", "0").ok();
        ASSERT_TRUE(w->start());
    }
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    const int sums = g->rowCount();
    const int order = w->table().columnOf("cOrder");
    g->setFocus();
    g->setCurrentCell(rowWhere(*w, "cOrder", "3记0000000012"), order);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->rowCount(), sums + 3);
    EXPECT_EQ(rowWhere(*w, "cOrder", "3记0000000012", "cVouCode", "D3"), rowWhere(*w, "cOrder", "3记0000000012") + 1);
    // the sum row comes after the lines: Enter on it collapses the voucher
    int sumRow = -1;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, order)->text() == "3记0000000012") sumRow = r;
    g->setCurrentCell(sumRow, order);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->rowCount(), sums);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // the ledger's own voucher has no mark: its ledger voucher cannot be opened
    g->setCurrentCell(rowWhere(*w, "cOrder", "3记0000000013"), order);
    QTest::keyClick(g, Qt::Key_Menu);
    QWidget *menu = activePopup();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), messages::MessageService::instance().GetText("Y6.Qv.DORVEL.02787"));
    EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList());
}

// The counter-account analysis: Enter on an account that is neither payables, estimate nor
// goods shipped answers with an information box.
TEST(ReconcileWindow, TheCounterAccountsUnmatchedAccount) {
    recontest::Fixture f(true);
    auto w = std::make_unique<reports::ReportWindow>(f.host("recon-counter"));
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        sf.type("iMonth", "2026.03").type("cInvHead", "1405").ok();
        ASSERT_TRUE(w->start());
    }
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    g->setFocus();
    g->setCurrentCell(rowWhere(*w, "cCode", "5401"), w->table().columnOf("cCode"));
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), messages::MessageService::instance().GetText("Y6.Qv.Y671.00246"));
}

} // namespace

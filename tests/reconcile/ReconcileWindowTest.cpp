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

    // Enter on 1405 asks for its detail, which the catalogue does not hold yet: a box says so
    g->setFocus();
    g->setCurrentCell(1, code);
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.lastText().contains("c4f4a1e6")) << boxes.lastText().toStdString();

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

} // namespace

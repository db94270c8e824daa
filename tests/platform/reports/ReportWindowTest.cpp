#include "ReportFixture.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "controls/VouchList.h"
#include "reports/GridPrintService.h"
#include "reports/LinkReportOpener.h"
#include "reports/ReportWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>

namespace {

using rpttest::seen;

QStringList column(QTableWidget *g, int c) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

QMenu *shownMenu(QWidget *w) {
    for (QMenu *m : w->findChildren<QMenu *>())
        if (m->isVisible()) return m;
    return nullptr;
}

TEST(ReportWindow, AReportWalkedByKeys) {
    rpttest::HostFixture f;
    auto w = std::make_unique<reports::ReportWindow>(f.host());
    messages::ScriptedResponder boxes;
    {
        filter::ScriptedFilter sf;
        sf.type("cWhCode", "01").ok();
        ASSERT_TRUE(w->start());
        ASSERT_EQ(sf.shown().size(), 1);
        EXPECT_TRUE(sf.shown()[0].items.contains("iYear"));
    }
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableWidget *g = w->grid();
    const int money = w->table().columnOf("iMoney");
    EXPECT_EQ(column(g, money), (QStringList{"53.00", "7.50", "60.50", "60.50"}));
    EXPECT_EQ(column(g, w->table().columnOf("cInvCode")), (QStringList{"A1", "B'2", "", ""}));
    EXPECT_TRUE(g->item(2, 0)->font().bold());

    // Enter drills from the line under the cursor
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(seen().drills, QStringList{"Detail:B'2"});
    // a subtotal line has nothing to drill to
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(seen().drills.size(), 1);

    // the context menu: its second entry drills and the provider refreshes the report
    QTest::keyClick(g, Qt::Key_Up);
    QTest::keyClick(g, Qt::Key_Menu);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = shownMenu(w.get())) != nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(seen().drills.size(), 2);
    EXPECT_EQ(seen().drills.last(), "Again:B'2");
    EXPECT_EQ(seen().runs, 2);
    EXPECT_EQ(g->rowCount(), 4);

    // F5 runs again; Ctrl+T shows the cross view
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(g, Qt::Key_F5);
    EXPECT_EQ(seen().runs, 3);
    QTest::keyClick(g, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w->host().viewClass(), "cross");
    ASSERT_EQ(g->columnCount(), 3);
    EXPECT_TRUE(g->horizontalHeaderItem(1)->text().startsWith("01/"));
    EXPECT_EQ(column(g, 2), (QStringList{"53.00", "7.50", "60.50"}));

    // the chart: the balance per warehouse
    auto *chart = qobject_cast<QChartView *>(w->chartPane());
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->chart()->series().size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(chart->chart()->series()[0]);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 1);
    EXPECT_DOUBLE_EQ(bars->barSets()[0]->at(0), 60.5);

    // Ctrl+E writes the lines shown
    QTemporaryDir dir;
    const QString csv = dir.filePath("out.csv");
    reports::GridPrintService::setFileChooser([&](const QString &) { return csv; });
    QTest::keyClick(g, Qt::Key_E, Qt::ControlModifier);
    reports::GridPrintService::setFileChooser({});
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("60.5")) << text.toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList());
}

TEST(ReportWindow, RefusalsAndCancelShowNoFigures) {
    rpttest::HostFixture f;
    messages::ScriptedResponder boxes;
    {
        // no right: one box, no dialog, no run
        auto nobody = rpttest::login(*f.d.conn, false, "nobody");
        reports::ReportWindow w(std::make_unique<reports::ReportHost>(rpttest::ledgerEntry(), nobody));
        filter::ScriptedFilter sf;
        EXPECT_FALSE(w.start());
        EXPECT_TRUE(sf.shown().isEmpty());
        ASSERT_EQ(boxes.shown().size(), 1);
    }
    {
        // cancelled: no box, no run
        reports::ReportWindow w(f.host());
        filter::ScriptedFilter sf;
        sf.cancel();
        EXPECT_FALSE(w.start());
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    {
        // a failed run: its box, an empty grid but for the total line
        reports::ReportWindow w(f.host());
        filter::ScriptedFilter sf;
        sf.type("cFail", "1").ok();
        EXPECT_TRUE(w.start());
        EXPECT_EQ(boxes.shown().size(), 2);
        EXPECT_LE(w.grid()->rowCount(), 1);
    }
    EXPECT_EQ(seen().runs, 1);
    EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList());
}

// A drill that opens another report: the link opener shows it in a window of its own, run on
// the filter it was handed.
TEST(ReportWindow, TheLinkOpenerShowsAReportWithTheFilterGiven) {
    rpttest::HostFixture f;
    auto opener = host::ComponentFactory::instance().createOwned("ZkReport.LinkReportOpener");
    auto *link = qobject_cast<reports::LinkReportOpener *>(opener.get());
    ASSERT_NE(link, nullptr);
    auto filter = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(f.session, rpttest::kFilterId));
    filter->SetValue("cWhCode", "02");
    QString id = "no-such-report";
    EXPECT_FALSE(link->open(id, f.session, {}, filter).toBool());
    id = rpttest::kReportId;
    ASSERT_TRUE(link->open(id, f.session, {}, filter).toBool());
    reports::ReportWindow *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<reports::ReportWindow *>(w); r && r->isVisible()) shown = r;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(column(shown->grid(), shown->table().columnOf("cWhCode")), (QStringList{"02", "", ""}));
    // The window deletes itself when closed and logs its session off then: that has to happen
    // while this test's database lives, not in a later test's event loop.
    QPointer<reports::ReportWindow> closed(shown);
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

} // namespace

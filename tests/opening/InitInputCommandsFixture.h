// The opening-balance window on the demo account as the command tests open it: logged in through
// the host (a new session when the user changes), boxes answered by script, buttons pressed on
// the visible toolbar.
#pragma once

#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "OpeningWindowFixture.h"
#include "TestToolbar.h"

#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "opening/FrmSetFormat.h"
#include "opening/QcGrid.h"
#include "opening/frmInitFind.h"
#include "reports/GridPrintService.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <functional>

namespace commandstest {

using namespace ledgerwick;
using openingtest::kAcc;
using openingtest::kYear;

class Commands : public openingtest::OpeningWindow {
protected:
    Commands() : OpeningWindow({{"tester", "测试员"}, {"other", "李四"}}) {}
    void TearDown() override {
        FrmSetFormat::setDriver({});
        frmInitFind::setDriver({});
        reports::GridPrintService::setFileChooser({});
        OpeningWindow::TearDown();
    }
    frmInitInput *open(const QString &user = QStringLiteral("tester")) { return openWindow(user); }
    void closeWindow(frmInitInput *w) {
        w->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A button of the visible toolbar, as the user clicks it; false when it is disabled.
    bool press(frmInitInput *w, const char *key) { return testui::clickToolbar(w, key); }
    // Every way in to adding or deleting rows: buttons, hot keys, the button menus, the pop-up menu.
    std::vector<std::pair<const char *, std::function<void()>>> rowCommandWays(frmInitInput *w) {
        controls::SuperGrid *g = w->Grid();
        return {
            {"Add", [=, this] { press(w, "Add"); }},
            {"Delete", [=, this] { press(w, "Delete"); }},
            {"Ctrl+I", [=] { QTest::keyClick(g, Qt::Key_I, Qt::ControlModifier); }},
            {"Ctrl+D", [=] { QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier); }},
            {"delete", [=, this] { pressMenu(w, "Delete", "delete"); }},
            {"deleteall", [=, this] { pressMenu(w, "Delete", "deleteall"); }},
            {"mnuAdd", [=] { QString n = "mnuAdd"; w->PopMenuMgr_Click(n); }},
            {"mnuDelete", [=] { QString n = "mnuDelete"; w->PopMenuMgr_Click(n); }},
        };
    }
    bool pressMenu(frmInitInput *w, const char *key, const char *entry) {
        auto *menu = w->findChild<QMenu *>(QString::fromLatin1(key) + QStringLiteral("Menu"));
        if (!menu) return false;
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(entry)) {
                a->trigger();
                return true;
            }
        return false;
    }
    bool enabled(frmInitInput *w, const char *key) { return w->toolbar()->Button(QString::fromLatin1(key))->Enabled(); }
    // Keep pressed, its boxes answered: the year posted and its undo offered.
    void postFromTheWindow(frmInitInput *w) {
        messages::ScriptedResponder answers;
        press(w, "Keep");
        ASSERT_TRUE(session().blnQcPosted) << answers.lastText().toStdString();
        ASSERT_TRUE(enabled(w, "recover"));
    }
    // The costing module started the year before: the window's year is not its first.
    void startTheYearBefore() {
        c().execute("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd) VALUES ('001', 2023, 1, '2023-01-01', '2023-01-31')");
        setOption("Qv", "dQvFirstDate", "2023-01-01");
    }
    QComboBox *sortList(frmInitInput *w) { return w->findChild<QComboBox *>(QStringLiteral("cboType")); }
    // The business that a demo year holds after its opening goes, so that a posting is the year's
    // only business; purchasing and outsourcing start later. The demo's own default standard-cost
    // version stays the only one.
    void onlyTheOpening() {
        for (const char *sql : {"DELETE FROM Qv_Subsidiary WHERE iMonth <> 0", "DELETE FROM Qv_EnSubsidiary WHERE iMonth <> 0",
                                "DELETE FROM JustInVouch", "DELETE FROM CostJustVouch", "DELETE FROM Qv_Summary"})
            c().execute(QString::fromLatin1(sql));
        setOption("Mz", "dMzStartDate", "");
        setOption("Pn", "dPnFirstDate", "");
        ASSERT_EQ(count("bw_CO_CoVersion", QStringLiteral("DefaultVer = 1")), 1);
    }
};

} // namespace commandstest

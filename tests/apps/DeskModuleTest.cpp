#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestToolbar.h"

#include "DeskWindow.h"
#include "InitDb.h"
#include "LoginDialog.h"

#include "messages/MessageService.h"
#include "suite/clsUniVch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QAction>
#include <QSet>
#include <QTreeWidget>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"

namespace {

QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// The desk with the real module, loaded by its library name as the suite's host loads it.
class DeskModule : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::initialised(true, year, QStringLiteral("s3cret-pw"));
        desk::LoginDialog dlg(d.url);
        dlg.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("s3cret-pw"));
        dlg.findChild<QSpinBox *>(QStringLiteral("spnYear"))->setValue(year);
        dlg.findChild<QDateEdit *>(QStringLiteral("dtLoginDate"))->setDate(QDate(year, 1, 15));
        ASSERT_TRUE(dlg.tryLogin()) << boxes.lastText().toStdString();
        w = std::make_unique<desk::DeskWindow>();
        ASSERT_TRUE(w->start(dlg.login())) << boxes.lastText().toStdString();
        w->show();  // a window loads when it is first shown
        tabs = w->findChild<QTabWidget *>(QStringLiteral("tabFrame"));
    }
    void TearDown() override {
        if (w) {
            for (int i = 0; i < 8; ++i) boxes.answer(messages::AnswerNo);
            EXPECT_TRUE(w->logOff()) << boxes.lastText().toStdString();
            w.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void closeTab(int i) {
        boxes.answer(messages::AnswerNo);  // unsaved changes, if asked
        emit tabs->tabCloseRequested(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const int year = QDate::currentDate().year();
    testdb::Database d;
    messages::ScriptedResponder boxes;
    std::unique_ptr<desk::DeskWindow> w;
    QTabWidget *tabs = nullptr;
};

// The year opening comes from its own library on a connection of its own: its dialog shows the
// login's year and closes with Exit.
TEST_F(DeskModule, TheYearOpeningShowsItsDialogUntilExit) {
    QString shownYear;
    QTimer exit;
    QObject::connect(&exit, &QTimer::timeout, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        if (!dlg || dlg->objectName() != QLatin1String("frmOpenAcc")) return;
        shownYear = dlg->findChild<controls::StatusBar *>(QStringLiteral("Status"))->PanelText(1);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    exit.start(10);
    w->runMenu(QStringLiteral("QvYearOpen"));
    EXPECT_EQ(shownYear, QStringLiteral("年度:%1").arg(year)) << boxes.lastText().toStdString();
}

} // namespace

TEST_F(DeskModule, OpensTheModulesWindowsAndReleasesTheirLocks) {
    w->runMenu(QStringLiteral("Qv010301"));
    w->runMenu(QStringLiteral("Qv010302"));
    ASSERT_EQ(tabs->count(), 2) << boxes.lastText().toStdString();
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("frmHead"));
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("frmOppAccSetup"));
    EXPECT_EQ(tabs->tabText(1), text("Y6.Qv.Desk.Menu.Qv010302"));

    // the opening balances list the demo's opening rows of a warehouse
    w->runMenu(QStringLiteral("Qv010201"));
    ASSERT_EQ(tabs->count(), 3) << boxes.lastText().toStdString();
    QWidget *opening = tabs->widget(2);
    EXPECT_EQ(opening->objectName(), QStringLiteral("frmInitInput"));
    auto *wh = opening->findChild<QComboBox *>(QStringLiteral("cboWh"));
    ASSERT_TRUE(wh);
    ASSERT_GT(wh->count(), 0);
    wh->setCurrentIndex(0);
    emit wh->activated(0);
    EXPECT_GT(opening->findChild<controls::SuperGrid *>(QStringLiteral("Grid"))->Rows(), 2);

    // the difference goes to its component
    for (const char *id : {"Qv010202"}) {
        const int boxesBefore = boxes.shown().size();
        w->runMenu(QString::fromLatin1(id));
        EXPECT_EQ(tabs->count(), 3) << id;
        ASSERT_EQ(boxes.shown().size(), boxesBefore + 1) << id;
        if (QLatin1String(id) != QLatin1String("Qv010202")) {
            EXPECT_EQ(boxes.lastText(), messages::MessageService::instance().GetTextWithArgs(
                                            QStringLiteral("Y6.Qv.Desk.NotBuilt"),
                                            {text((QByteArray("Y6.Qv.Desk.Menu.") + id).constData())}))
                << id;
        }
    }

    for (int i = 0; i < 8; ++i) boxes.answer(messages::AnswerNo);
    EXPECT_TRUE(w->logOff());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_task")), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_Session")), 0);
}

// Session A opens the inventory accounts twice: one tab, brought to the front, holding the lock;
// session B gets the set-up only once A's tab has closed.
TEST_F(DeskModule, AnOpenWindowComesToTheFrontAndKeepsItsLockUntilItCloses) {
    host::HostLogin b;
    ASSERT_TRUE(b.Login(QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), QStringLiteral("s3cret-pw"),
                        QDate(year, 1, 15), d.url));
    for (const char *menu : {"Qv010301", "Qv010302"}) {
        const QString lock = QLatin1String(menu) == QLatin1String("Qv010301") ? QStringLiteral("Qv000202")
                                                                               : QStringLiteral("Qv000302");
        w->runMenu(QString::fromLatin1(menu));
        QWidget *first = tabs->currentWidget();
        w->runMenu(QStringLiteral("Qv010301") == QLatin1String(menu) ? QStringLiteral("Qv010302") : QStringLiteral("Qv010301"));
        ASSERT_EQ(tabs->count(), 2) << menu;
        w->runMenu(QString::fromLatin1(menu));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the unshown copy
        EXPECT_EQ(tabs->count(), 2) << menu;
        EXPECT_EQ(tabs->currentWidget(), first) << menu;

        EXPECT_FALSE(b.TaskExec(lock, host::TaskMode::Register)) << menu;
        closeTab(tabs->indexOf(first));
        EXPECT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
        EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_task"), QStringLiteral("cAuth_Id = ?"), {lock}), 0) << menu;
        EXPECT_TRUE(b.TaskExec(lock, host::TaskMode::Register)) << menu;
        EXPECT_TRUE(b.TaskExec(lock, host::TaskMode::Release)) << menu;
        closeTab(0);
        ASSERT_EQ(tabs->count(), 0);
    }
}

// The demo as a clerk finds it: its openings are posted from the desk; the undo waits until the
// year's later business is gone and the window is opened again.
TEST_F(DeskModule, TheDemoOpeningsArePostedAndUndoneFromTheDesk) {
    const auto open = [&] {
        w->runMenu(QStringLiteral("Qv010201"));
        EXPECT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
        QWidget *opening = tabs->currentWidget();
        auto *wh = opening->findChild<QComboBox *>(QStringLiteral("cboWh"));
        EXPECT_GT(wh->count(), 0);
        wh->setCurrentIndex(0);
        emit wh->activated(0);
        return opening;
    };
    const QString posted = QStringLiteral("cVouType = '34' AND cAccounter IS NOT NULL");

    QWidget *opening = open();
    int before = boxes.shown().size();
    ASSERT_TRUE(testui::clickToolbar(opening, "Keep"));
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.lastText(), text("Y6.Qv.Kovin.00733"));
    EXPECT_GT(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), posted), 0);
    EXPECT_FALSE(testui::toolbarEnabled(opening, "Keep"));
    EXPECT_FALSE(testui::toolbarEnabled(opening, "recover"));  // the demo year holds costed documents after its opening

    // the year's later business set aside, the window opened again: the undo is offered
    for (const char *sql : {"DELETE FROM Qv_Subsidiary WHERE iMonth <> 0", "DELETE FROM Qv_EnSubsidiary WHERE iMonth <> 0",
                            "DELETE FROM JustInVouch", "DELETE FROM CostJustVouch"})
        d.conn->execute(QString::fromLatin1(sql));
    d.conn->execute(QStringLiteral("DELETE FROM Qv_Summary WHERE iMonth <> 0"));
    closeTab(0);
    ASSERT_EQ(tabs->count(), 0);
    opening = open();
    EXPECT_FALSE(testui::toolbarEnabled(opening, "Keep"));
    before = boxes.shown().size();
    ASSERT_TRUE(testui::clickToolbar(opening, "recover"));
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.lastText(), text("Y6.Qv.Kovin.00739"));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), posted), 0);
    EXPECT_TRUE(testui::toolbarEnabled(opening, "Keep"));
    EXPECT_FALSE(testui::toolbarEnabled(opening, "recover"));
}

TEST_F(DeskModule, MenuNamesHelpTopicsAndQtTranslations) {
    // every entry shows a function name of its own, not its id
    auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("treeMenu"));
    QSet<QString> names;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        if (id.isEmpty()) continue;
        EXPECT_FALSE((*it)->text(0).contains(id)) << id.toStdString();
        names << (*it)->text(0);
    }
    // with the year opening, the itemized adjustment, the two itemized summaries, the itemized
    // detail ledger and transaction list, the three reconciliation summaries, their three details
    // and the counter-account analysis, and the itemized opening
    EXPECT_EQ(names.size(), 56);

    // F1 in a window without its own help names the window's topic; the counter accounts name theirs
    w->runMenu(QStringLiteral("Qv010301"));
    w->runMenu(QStringLiteral("Qv010302"));
    ASSERT_EQ(tabs->count(), 2);
    const int before = boxes.shown().size();
    QTest::keyClick(tabs->widget(0), Qt::Key_F1);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.lastText(), messages::MessageService::instance().GetTextWithArgs(
                                    QStringLiteral("Y6.Qv.Desk.Help.TopicNoId"), {tabs->widget(0)->windowTitle()}));
    QTest::keyClick(tabs->widget(1), Qt::Key_F1);
    ASSERT_EQ(boxes.shown().size(), before + 2);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("21000220")));

    // Qt's own dialogs in the user's language when the system has Qt's translations
    if (!desk::installQtTranslations(QStringLiteral("zh-CN"))) GTEST_SKIP() << "Qt's Chinese translations are not installed";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

// The price adjustment comes from a component of its own, loaded by its class name: it opens on
// the demo's last voucher, and a user without the right gets the refusal instead of the window.
TEST_F(DeskModule, ThePriceAdjustmentOpensFromItsOwnComponent) {
    w->runMenu(QStringLiteral("Qv0310"));
    ASSERT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
    QWidget *form = tabs->widget(0);
    EXPECT_EQ(form->objectName(), QStringLiteral("VoucherFormHost"));
    EXPECT_EQ(tabs->tabText(0), text("Y6.Qv.Desk.Menu.Qv0310"));
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("cCode"))->text(), QStringLiteral("0000000002"));
    closeTab(0);
    ASSERT_EQ(tabs->count(), 0);

    d.conn->execute(QStringLiteral("DELETE FROM Oq_UserRight WHERE cUser_Id = 'demo'"));
    const int before = boxes.shown().size();
    w->runMenu(QStringLiteral("Qv0310"));
    EXPECT_EQ(tabs->count(), 0);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    const QString refusal = text("Y6.Qv.Host.NoRight");
    EXPECT_TRUE(boxes.lastText().startsWith(refusal.section(QStringLiteral("{0}"), 0, 0))) << boxes.lastText().toStdString();
}

// The itemized adjustment voucher comes through its own host entry into the desk's frame; the
// itemized reports open it on a voucher by code; without a posted itemized opening it refuses.
TEST_F(DeskModule, TheItemizedAdjustmentOpensThroughItsHostEntry) {
    auto headCode = [&](int tab) {
        auto *card = tabs->widget(tab)->findChild<QWidget *>(QStringLiteral("ctlVoucher1"));
        return card ? card->findChild<QLineEdit *>(QStringLiteral("cjvcode"))->text() : QStringLiteral("?");
    };
    w->runMenu(QStringLiteral("QvFX001001"));
    ASSERT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("FrmProjAdjust"));
    EXPECT_EQ(headCode(0), QString()) << "no code: no voucher";
    closeTab(0);
    ASSERT_EQ(tabs->count(), 0);

    ASSERT_TRUE(suite::clsUniVch().ShowProJust(QStringLiteral("FXTZ0002"), nullptr));
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(headCode(0), QStringLiteral("FXTZ0002"));
    closeTab(0);

    d.conn->execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'IsFxAccount'"));
    const int before = boxes.shown().size();
    w->runMenu(QStringLiteral("QvFX001001"));
    EXPECT_EQ(tabs->count(), 0);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.lastText(), text("Y6.Qv.Y671.00223"));
}

// ---- the itemized reports -------------------------------------------------------------------

#include "ReportCommand.h"
#include "controls/VouchList.h"
#include "filter/FilterDialog.h"
#include "reports/GridPrintService.h"
#include "reports/ReportWindow.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// The numbers of a CSV line, as written.
QStringList figures(const QString &line) {
    QStringList out;
    for (const QString &cell : line.split(QLatin1Char(','))) {
        bool ok = false;
        QString(cell).remove(QLatin1Char('"')).toDouble(&ok);
        if (ok) out << QString(cell).remove(QLatin1Char('"'));
    }
    return out;
}

// The itemized summary from the Reports group with the cost items chosen in its dialog, walked by
// keys; the issue summary beside it; the command line writes the same total.
TEST_F(DeskModule, TheItemizedSummariesOpenFromTheReportsGroup) {
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("shown.csv"));
    {
        filter::ScriptedFilter sf;
        sf.type(QStringLiteral("cModal"), QStringLiteral("1")).ok();
        w->runMenu(QStringLiteral("QvFX0201"));
        ASSERT_EQ(sf.shown().size(), 1);
        EXPECT_TRUE(sf.shown()[0].items.contains(QStringLiteral("iYear")));
    }
    ASSERT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
    auto *rw = qobject_cast<reports::ReportWindow *>(tabs->widget(0));
    ASSERT_TRUE(rw);
    QTableWidget *g = rw->grid();
    // cross view: the cost items side by side
    EXPECT_EQ(rw->host().viewClass(), QStringLiteral("cross"));
    QStringList heads;
    for (int c = 0; c < g->columnCount(); ++c) heads << g->horizontalHeaderItem(c)->text();
    EXPECT_TRUE(heads.join(QLatin1Char('|')).contains(QStringLiteral("材料费"))) << heads.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(g->rowCount(), 2);
    EXPECT_NE(rw->chartPane(), nullptr);
    // Ctrl+T: every line in the ordinary view; Ctrl+E writes it
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(rw->host().viewClass(), QStringLiteral("ordin"));
    const int lines = g->rowCount();
    EXPECT_GT(lines, 5);
    reports::GridPrintService::setFileChooser([&](const QString &) { return shown; });
    QTest::keyClick(g, Qt::Key_E, Qt::ControlModifier);
    reports::GridPrintService::setFileChooser({});
    QFile file(shown);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList shownLines = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    closeTab(0);

    // the command line with the same values
    const QString csv = dir.filePath(QStringLiteral("s.csv"));
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = cli::reportCommand(
        {QStringLiteral("report"), QStringLiteral("item-summary"), QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--filter"),
         QStringLiteral("iYear=%1").arg(year), QStringLiteral("--filter"), QStringLiteral("cModal=1"), QStringLiteral("--view"),
         QStringLiteral("ordin"), QStringLiteral("--out"), csv},
        o, e, [&](const cli::BatchLoginArgs &, QString *) {
            auto l = std::make_unique<host::HostLogin>();
            l->Login(db::ConnectionPtr(d.conn.get(), [](db::Connection *) {}), QStringLiteral("001"), QString::number(year),
                     QStringLiteral("demo"), QStringLiteral("s3cret-pw"), QDate(year, 1, 15));
            return l;
        });
    ASSERT_EQ(code, 0) << err.toStdString();
    QFile cli(csv);
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    const QStringList cliLines = QString::fromUtf8(cli.readAll()).trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(cliLines.size(), lines + 1);
    ASSERT_FALSE(figures(cliLines.last()).isEmpty());
    EXPECT_EQ(figures(cliLines.last()), figures(shownLines.last())) << cliLines.last().toStdString() << " / " << shownLines.last().toStdString();

    // the issue summary from the same group, its dialog taken as it comes
    {
        filter::ScriptedFilter sf;
        sf.ok();
        w->runMenu(QStringLiteral("QvFX0202"));
    }
    ASSERT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
    auto *issues = qobject_cast<reports::ReportWindow *>(tabs->widget(0));
    ASSERT_TRUE(issues);
    EXPECT_GT(issues->grid()->rowCount(), 1);
    closeTab(0);
}

} // namespace

// ---- the itemized opening input ------------------------------------------------------------

namespace {

// It comes through its own host entry after its filter; a cancelled filter shows nothing.
TEST_F(DeskModule, TheItemizedOpeningOpensThroughItsHostEntryAfterItsFilter) {
    {
        filter::ScriptedFilter sf;
        sf.cancel();
        w->runMenu(QStringLiteral("QvFX000101"));
    }
    EXPECT_EQ(tabs->count(), 0);
    {
        filter::ScriptedFilter sf;
        sf.ok();
        w->runMenu(QStringLiteral("QvFX000101"));
        EXPECT_EQ(sf.shown().size(), 1);
    }
    ASSERT_EQ(tabs->count(), 1) << boxes.lastText().toStdString();
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("FrmKovin"));
    auto *list = tabs->widget(0)->findChild<controls::VouchList *>(QStringLiteral("VouchList1"));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->Rows(), 1) << "the demo lists no opening rows: " << boxes.lastText().toStdString();
    // its Help shows the desk's box for the window's topic
    ASSERT_TRUE(testui::clickToolbar(tabs->widget(0), "Help"));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("39211005"))) << boxes.lastText().toStdString();
    closeTab(0);
}

} // namespace

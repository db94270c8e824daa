#include "TestDb.h"

#include "DeskWindow.h"
#include "InitDb.h"
#include "LoginDialog.h"

#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

// The desk with the real module, loaded by its library name as the suite's host loads it.
TEST(DeskModule, OpensTheModulesWindowsAndReleasesTheirLocks) {
    auto d = testdb::fresh();
    const int year = QDate::currentDate().year();
    admin::initDatabase(*d.conn, true, year, {}, QStringLiteral("s3cret-pw"));
    messages::ScriptedResponder boxes;

    desk::LoginDialog dlg(d.url);
    dlg.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("s3cret-pw"));
    dlg.findChild<QSpinBox *>(QStringLiteral("spnYear"))->setValue(year);
    dlg.findChild<QDateEdit *>(QStringLiteral("dtLoginDate"))->setDate(QDate(year, 1, 15));
    ASSERT_TRUE(dlg.tryLogin()) << boxes.lastText().toStdString();
    desk::DeskWindow w;
    ASSERT_TRUE(w.start(dlg.login())) << boxes.lastText().toStdString();

    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabFrame"));
    w.runMenu(QStringLiteral("Qv010301"));
    w.runMenu(QStringLiteral("Qv010302"));
    ASSERT_EQ(tabs->count(), 2) << boxes.lastText().toStdString();
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("frmHead"));
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("frmOppAccSetup"));

    // the other commands open their windows or say why not
    struct Case { const char *id; bool opens; };
    const Case cases[] = {{"Qv010201", true}, {"Qv010203", true}, {"Qv010204", true}, {"Qv010202", false}, {"Qv0401", false}};
    for (const Case &k : cases) {
        const int tabsBefore = tabs->count();
        const int boxesBefore = boxes.shown().size();
        w.runMenu(QString::fromLatin1(k.id));
        EXPECT_EQ(tabs->count(), tabsBefore + (k.opens ? 1 : 0)) << k.id;
        if (!k.opens) {
            EXPECT_EQ(boxes.shown().size(), boxesBefore + 1) << k.id;
        }
    }
    // the workbench needs posted opening balances, which a new demo account does not have
    EXPECT_EQ(boxes.lastText(), messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.02962")));

    // closing the windows (answering the unsaved-changes question, if one comes, with No) frees the desk
    for (int i = 0; i < 8; ++i) boxes.answer(messages::AnswerNo);
    EXPECT_TRUE(w.logOff());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_task")), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_Session")), 0);
}

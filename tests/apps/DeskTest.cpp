/*
 * Drives the desk through its own objects rather than through key and mouse events. The tests that
 * log in build an initialised database, register a fake module under the product's class name, and
 * pass a logged-in session to the desk window, whose menu commands then open tabs. Results are
 * read from widgets found by object name, from the scripted message boxes and from the session
 * table. The module has to be registered before the window starts, because starting logs in to it.
 * The fake module's counters are static and are not reset, so the counts one test expects depend
 * on what ran earlier in the same process.
 */
#include "TestDb.h"
#include "../platform/reports/ReportFixture.h"
#include "ScriptedAnswers.h"

#include "DeskWindow.h"
#include "InitDb.h"
#include "LoginDialog.h"

#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "reports/ReportWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QDateEdit>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Stands in for the module's entry class: opens one window per menu command, holding the
// command's function lock until the window goes, as the module's windows do.
class FakeModule : public QObject, public host::ILoginable {
public:
    void setBusiness(std::shared_ptr<host::HostBusiness> b) override { business_ = std::move(b); }
    std::shared_ptr<host::HostBusiness> business() const override { return business_; }
    bool ILoginable_Login() override {
        ++logins;
        // The test reads this string back through the dialog's login, which shows that the module
        // and the desk work on one login object.
        business_->GetVBclsLogin()->setAuthString(QStringLiteral("W=0"));
        return true;
    }
    // Takes the function lock first and builds a window only if it is granted. Both paths return
    // null: the window reaches the desk through ShowForm, so the return value does not tell
    // success from refusal.
    QObject *ILoginable_CallFunction(const QString &menuId, const QString &, const QString &, const QString &cmd) override {
        lastCommand = cmd;
        auto login = business_->GetVBclsLogin();
        bool granted = false;
        login->TaskExec(QStringLiteral("Qv000202"), -1, 0, granted);
        if (!granted) return nullptr;
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("frm_") + menuId);
        w->setWindowTitle(menuId);
        // Held weakly so that a window still open does not keep the login alive; if the login goes
        // first, the release is skipped.
        std::weak_ptr<host::HostLogin> weak = login;
        QObject::connect(w, &QObject::destroyed, [weak] {
            if (auto l = weak.lock()) l->TaskExec(QStringLiteral("Qv000202"), host::TaskMode::Release);
        });
        QString key = QStringLiteral("K1");
        QWidget *win = w;
        auto env = business_->CreateFormEnv(key, win);
        business_->ShowForm(win, QStringLiteral("Qv"), key, false, true, env);
        return nullptr;
    }
    bool ILoginable_LogOff() override {
        ++logoffs;
        return true;
    }
    // Static because the factory creates the instance and the tests hold no pointer to it.
    static inline int logins = 0, logoffs = 0;
    static inline QString lastCommand;

private:
    std::shared_ptr<host::HostBusiness> business_;
};

// Finds the fields by object name, so renaming one in the dialog breaks these tests. The date lies
// in 2026, the year the login tests initialise their database for.
void fill(desk::LoginDialog &d, const QString &user, const QString &password) {
    d.findChild<QLineEdit *>(QStringLiteral("txtUser"))->setText(user);
    d.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
    d.findChild<QSpinBox *>(QStringLiteral("spnYear"))->setValue(2026);
    d.findChild<QDateEdit *>(QStringLiteral("dtLoginDate"))->setDate(QDate(2026, 3, 10));
}

} // namespace

TEST(Desk, LoginMenuTabAndLocks) {
    auto d = testdb::initialised(true, 2026, QStringLiteral("s3cret-pw"));
    host::ComponentFactory::instance().registerClass(QStringLiteral("Ledgerwick.clsProductFacade"),
                                                     [] { return new FakeModule; });
    messages::ScriptedResponder boxes;

    desk::LoginDialog dlg(d.url);
    EXPECT_EQ(dlg.findChild<QComboBox *>(QStringLiteral("cboAccount"))->currentData().toString(), QStringLiteral("001"));
    // The wrong password comes first, while no session exists, so the zero count below proves that
    // a failed login leaves no row behind.
    fill(dlg, QStringLiteral("demo"), QStringLiteral("wrong"));
    EXPECT_FALSE(dlg.tryLogin());
    ASSERT_EQ(boxes.shown().size(), 1);
    // The box must not repeat the password that was typed.
    EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("wrong")));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_Session")), 0);

    fill(dlg, QStringLiteral("demo"), QStringLiteral("s3cret-pw"));
    ASSERT_TRUE(dlg.tryLogin()) << boxes.lastText().toStdString();
    desk::DeskWindow w;
    ASSERT_TRUE(w.start(dlg.login()));
    EXPECT_EQ(FakeModule::logins, 1);
    EXPECT_EQ(dlg.login()->AuthString(), QStringLiteral("W=0"));

    // items whose command opens nothing stay disabled
    auto *tree = w.findChild<QTreeWidget *>(QStringLiteral("treeMenu"));
    // Counts only items that carry a command id; those with empty user data are left out even when
    // enabled.
    int enabled = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!(*it)->data(0, Qt::UserRole).toString().isEmpty() && ((*it)->flags() & Qt::ItemIsEnabled)) ++enabled;
    // the price adjustment, the itemized adjustment, the year opening, the three reconciliation
    // summaries, the three reconciliation details, the counter-account analysis, the two
    // itemized summaries, the itemized detail ledger and transaction list, the itemized opening
    // input among them
    EXPECT_EQ(enabled, 22);

    w.runMenu(QStringLiteral("Qv010301"));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabFrame"));
    ASSERT_EQ(tabs->count(), 1);
    // The module names its window "frm_" plus the menu id, so Qv010301 gives frm_Qv010301, which
    // proves that the tab holds the module's own window.
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("frm_Qv010301"));
    EXPECT_TRUE(FakeModule::lastCommand.startsWith(QStringLiteral("ID:Qv010301&&&Name:")));

    // another session is refused the function while the window is open, granted once it closed
    host::HostLogin other;
    ASSERT_TRUE(other.Login(QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("demo"), QStringLiteral("s3cret-pw"),
                            QDate(2026, 3, 10), d.url));
    EXPECT_FALSE(other.TaskExec(QStringLiteral("Qv000202"), host::TaskMode::Register));
    emit tabs->tabCloseRequested(0);
    // No event loop runs here, so deferred deletions are delivered by hand. The window's destroyed
    // signal then releases the lock, which the second session needs for its registration below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(other.TaskExec(QStringLiteral("Qv000202"), host::TaskMode::Register));

    EXPECT_TRUE(w.logOff());
    EXPECT_EQ(FakeModule::logoffs, 1);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_Session")), 1);  // the other session only
}

// A mistyped SQLite path is refused instead of becoming a new empty database.
TEST(Desk, AMissingDatabaseFileIsRefusedNotCreated) {
    QTemporaryDir dir;
    // Only the folder exists; nothing creates the file, and the last check relies on that.
    const QString path = dir.filePath(QStringLiteral("typo.db"));
    const QString url = QStringLiteral("sqlite:") + path;
    EXPECT_EQ(desk::missingDatabaseFile(url), path);
    // A URL that names a server has no file to look for, so the result is empty.
    EXPECT_TRUE(desk::missingDatabaseFile(QStringLiteral("postgresql://costing@127.0.0.1:5432/costing")).isEmpty());

    messages::ScriptedResponder boxes;
    desk::LoginDialog dlg(url);
    // The missing path is already reported when the dialog is built, before any login attempt.
    EXPECT_TRUE(dlg.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(path));
    fill(dlg, QStringLiteral("demo"), QStringLiteral("any"));
    EXPECT_FALSE(dlg.tryLogin());
    EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
    // Checked after the login attempt because opening a SQLite database by default creates a
    // missing file.
    EXPECT_FALSE(QFile::exists(path));
}

// The Reports group lists the catalogue; an entry opens its filter, then its window as a tab.
TEST(Desk, AReportOpensFromTheReportsGroup) {
    rpttest::registerLedgerReport();
    auto d = testdb::initialised(true, 2026, QStringLiteral("s3cret-pw"));
    rpttest::fillLedger(*d.conn);
    // The right's id is also the menu entry's id: the search below compares it with the item's
    // user data, and runMenu takes it as the command.
    host::Users::grantFunctions(*d.conn, QStringLiteral("demo"), {rpttest::kRight});
    host::ComponentFactory::instance().registerClass(QStringLiteral("Ledgerwick.clsProductFacade"),
                                                     [] { return new FakeModule; });
    messages::ScriptedResponder boxes;
    auto login = std::make_shared<host::HostLogin>();
    ASSERT_TRUE(login->Login(QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("demo"), QStringLiteral("s3cret-pw"),
                             QDate(2026, 3, 10), d.url));
    desk::DeskWindow w;
    ASSERT_TRUE(w.start(login));
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(w.findChild<QTreeWidget *>(QStringLiteral("treeMenu"))); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == rpttest::kRight) item = *it;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(item->parent()->text(0), messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Desk.Group.Reports")));
    {
        // Must exist before runMenu, since the filter is answered inside that call; the braces end
        // its life straight afterwards.
        filter::ScriptedFilter sf;
        sf.type(QStringLiteral("cInvCode"), QStringLiteral("B'2")).ok();  // an inventory of the test rows only
        w.runMenu(rpttest::kRight);
    }
    ASSERT_EQ(w.frame()->count(), 1);
    auto *report = qobject_cast<reports::ReportWindow *>(w.frame()->widget(0));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->grid()->rowCount(), 3);  // one line, its subtotal, the total
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    // The report tab is still open here, and logging off is expected to succeed all the same.
    EXPECT_TRUE(w.logOff());
}

// The opening-balance window on a fresh demo account, opened as the desk opens it: the user logs
// in through the host (a new session when the user changes) and the menu command is sent. The
// fixtures of the window tests differ only in their users and in the opening start date.
#pragma once

#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "dispatch/clsProductFacade.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "opening/frmInitInput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <utility>
#include <vector>

namespace openingtest {

using namespace ledgerwick;

constexpr int kYear = 2024;
inline const QString kAcc = QStringLiteral("001");

struct WindowUser {
    const char *id;
    const char *name;
};

class OpeningWindow : public ::testing::Test {
protected:
    // Each user gets the password "pw" and every function; startDate sets the opening start date.
    explicit OpeningWindow(std::vector<WindowUser> users = {{"tester", "测试员"}}, bool startDate = true)
        : users_(std::move(users)), startDate_(startDate) {}

    void SetUp() override {
        ResetSession();
        d = testdb::initialised(true, kYear);
        if (startDate_) setOption("Qv", "dQvStartDate", "2024-01-01");
        int number = 1000;
        for (const WindowUser &u : users_) {
            const QString id = QString::fromUtf8(u.id);
            host::Users::addUser(c(), id, QString::fromUtf8(u.name), QStringLiteral("pw"), number++);
            host::Users::grantFunctions(c(), id, {QStringLiteral("*")});
        }
    }
    void TearDown() override {
        // rows left incomplete on purpose would hold the window open
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmInitInput *>(f)) w->Grid()->setRows(1);
        messages::ScriptedResponder closing;
        testsession::closeAllForms();
        facade.reset();
        ResetSession();
    }

    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QVariant &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }
    int count(const char *table, const QString &where = {}, const db::Params &p = {}) { return testdb::count(c(), table, where, p); }
    int tasks(const char *id, const char *user = nullptr) {
        if (!user) return count("Oq_task", QStringLiteral("cAuth_Id = ?"), {QString::fromLatin1(id)});
        return count("Oq_task", QStringLiteral("cAuth_Id = ? AND cUser_Id = ?"), {QString::fromLatin1(id), QString::fromLatin1(user)});
    }

    // A login of its own, beside the window's session.
    std::shared_ptr<host::HostLogin> newLogin(const QString &user) {
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(kAcc, QString::number(kYear), user, QStringLiteral("pw"), QDate(kYear, 3, 15), d.url))
            << l->LastError().toStdString();
        return l;
    }
    // The host logs the user in (a new session when the user changes) and sends the menu command;
    // the window that opened, if any.
    frmInitInput *openWindow(const QString &user = QStringLiteral("tester")) {
        logInAs(user);
        facade->ILoginable_CallFunction(QStringLiteral("Qv010201"), QStringLiteral("期初余额"), QStringLiteral("Qv010201"), QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmInitInput *>(f)) return w;
        return nullptr;
    }
    // The host's login of the user: a new session when the user changes.
    void logInAs(const QString &user) {
        if (!facade || user != loggedIn) {
            if (facade) {
                testsession::closeAllForms();
                facade->ILoginable_LogOff();
                facade.reset();
                ResetSession();
            }
            login = newLogin(user);
            business = std::make_shared<host::HostBusiness>(login, &frame);
            facade = std::make_unique<clsProductFacade>();
            facade->setBusiness(business);
            EXPECT_TRUE(facade->ILoginable_Login());
            loggedIn = user;
        }
    }
    // The window with the warehouse chosen (none when warehouse is null).
    frmInitInput *openAt(const char *warehouse, const QString &user = QStringLiteral("tester")) {
        frmInitInput *w = openWindow(user);
        if (w && warehouse) chooseWarehouse(w, QString::fromLatin1(warehouse));
        return w;
    }
    // Chooses the warehouse whose list entry starts with the code, as the user does.
    void chooseWarehouse(frmInitInput *w, const QString &code) {
        auto *cbo = w->findChild<QComboBox *>(QStringLiteral("cboWh"));
        ASSERT_TRUE(cbo);
        int i = 0;
        while (i < cbo->count() && !cbo->itemText(i).startsWith(code + QLatin1Char(' '))) ++i;
        ASSERT_LT(i, cbo->count()) << code.toStdString();
        cbo->setCurrentIndex(i);
        emit cbo->activated(i);
    }

    // Enter on the cell opens its editor with the text selected; nullptr (and a failure) when none.
    QLineEdit *openEditor(controls::SuperGrid *g, int row, int col) {
        g->setRow(row);
        g->setCol(col);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
        EXPECT_TRUE(ed) << "no editor on column " << col;
        if (ed) ed->selectAll();
        return ed;
    }
    // Types into a cell as a person does: Enter opens the editor, the text is typed (Delete for
    // none), Enter commits.
    void typeCell(controls::SuperGrid *g, int row, int col, const QString &t) {
        QLineEdit *ed = openEditor(g, row, col);
        if (!ed) return;
        if (t.isEmpty()) QTest::keyClick(ed, Qt::Key_Delete);
        else typeText(ed, t);
        QTest::keyClick(ed, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A refusal that kept the editor open: the user gives up with Escape.
    void escape(controls::SuperGrid *g) {
        if (QWidget *ed = g->editorWidget()) QTest::keyClick(ed, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // A new empty row above the totals row, as the Add command gives one.
    int newRow(controls::SuperGrid *g) {
        const int at = g->Rows() - 1;
        g->AddItem(QString(), at);
        return at;
    }
    QStringList column(controls::SuperGrid *g, int col) {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, col);
        return out;
    }
    QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

    testdb::Database d;
    testsession::TestFrame frame;  // outlives the business that shows windows in it
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    QString loggedIn;

private:
    std::vector<WindowUser> users_;
    bool startDate_ = true;
};

} // namespace openingtest

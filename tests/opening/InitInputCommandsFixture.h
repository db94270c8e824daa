// The opening-balance window on the demo account as the command tests open it: logged in through
// the host (a new session when the user changes), boxes answered by script, buttons pressed on
// the visible toolbar.
#pragma once

#include "Failpoint.h"
#include "TestDb.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "dispatch/clsProductFacade.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "opening/FrmSetFormat.h"
#include "opening/QcGrid.h"
#include "opening/frmInitFind.h"
#include "opening/frmInitInput.h"
#include "reports/GridPrintService.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

namespace commandstest {

using namespace ledgerwick;

constexpr int kYear = 2024;
inline const QString kAcc = QStringLiteral("001");

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::fresh();
        admin::initDatabase(c(), true, kYear);
        setOption("Qv", "dQvStartDate", "2024-01-01");
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::addUser(c(), QStringLiteral("other"), QStringLiteral("李四"), QStringLiteral("pw"), 1001);
        for (const char *u : {"tester", "other"}) host::Users::grantFunctions(c(), QString::fromLatin1(u), {QStringLiteral("*")});
    }
    void TearDown() override {
        FrmSetFormat::setDriver({});
        frmInitFind::setDriver({});
        reports::GridPrintService::setFileChooser({});
        testsession::closeAllForms();
        facade.reset();
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QVariant &value) { testsession::setOption(c(), module, name, value); }
    int count(const char *table, const QString &where = {}, const db::Params &p = {}) { return testdb::count(c(), table, where, p); }
    int tasks(const char *id, const char *user = nullptr) {
        if (!user) return count("Oq_task", QStringLiteral("cAuth_Id = ?"), {QString::fromLatin1(id)});
        return count("Oq_task", QStringLiteral("cAuth_Id = ? AND cUser_Id = ?"), {QString::fromLatin1(id), QString::fromLatin1(user)});
    }
    std::shared_ptr<host::HostLogin> newLogin(const QString &user) {
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(kAcc, QString::number(kYear), user, QStringLiteral("pw"), QDate(kYear, 3, 15), d.url))
            << l->LastError().toStdString();
        return l;
    }
    // The host logs the user in (a new session when the user changes) and sends the menu command.
    frmInitInput *open(const QString &user = QStringLiteral("tester")) {
        if (!facade || user != loggedIn) {
            testsession::closeAllForms();
            if (facade) facade->ILoginable_LogOff();
            facade.reset();
            ResetSession();
            login = newLogin(user);
            business = std::make_shared<host::HostBusiness>(login, &frame);
            facade = std::make_unique<clsProductFacade>();
            facade->setBusiness(business);
            EXPECT_TRUE(facade->ILoginable_Login());
            loggedIn = user;
        }
        facade->ILoginable_CallFunction(QStringLiteral("Qv010201"), QStringLiteral("期初余额"), QStringLiteral("Qv010201"), QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmInitInput *>(f)) return w;
        return nullptr;
    }
    void closeWindow(frmInitInput *w) {
        w->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void chooseWarehouse(frmInitInput *w, const QString &code) {
        auto *cbo = w->findChild<QComboBox *>(QStringLiteral("cboWh"));
        int i = 0;
        while (i < cbo->count() && !cbo->itemText(i).startsWith(code + QLatin1Char(' '))) ++i;
        ASSERT_LT(i, cbo->count()) << code.toStdString();
        cbo->setCurrentIndex(i);
        emit cbo->activated(i);
    }
    // A button of the visible toolbar, as the user clicks it; false when it is disabled.
    bool press(frmInitInput *w, const char *key) {
        auto *wrapper = w->findChild<controls::ZkToolbar *>(QStringLiteral("CTBCtrl1"));
        for (QAction *a : wrapper->bar()->actions()) {
            if (a->objectName() != QLatin1String(key)) continue;
            if (!a->isEnabled()) return false;
            a->trigger();
            QApplication::processEvents();
            return true;
        }
        ADD_FAILURE() << "no button " << key;
        return false;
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
    QComboBox *sortList(frmInitInput *w) { return w->findChild<QComboBox *>(QStringLiteral("cboType")); }
    QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }
    QStringList column(controls::SuperGrid *g, int col) {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, col);
        return out;
    }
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

    testdb::Database d;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    testsession::TestFrame frame;
    QString loggedIn;
};

} // namespace commandstest

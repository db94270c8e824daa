// The demo year's database, a tester with every right logged into it, and the module's component
// made by the factory and logged in as the desk does it, with the session completed by a first
// command. Logged off and the session reset when it goes.
#pragma once

#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "dispatch/clsProductFacade.h"
#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <memory>

struct DemoComponent {
    testdb::Database d;
    std::shared_ptr<host::HostLogin> login;
    testsession::TestFrame frame;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<QObject> component;
    ledgerwick::clsProductFacade *facade = nullptr;

    // Call through ASSERT_NO_FATAL_FAILURE: a step that fails ends the test.
    void open(int year, const QDate &loginDate) {
        ledgerwick::ResetSession();
        d = testdb::initialised(true, year);
        host::Users::addUser(*d.conn, QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(*d.conn, QStringLiteral("tester"), {QStringLiteral("*")});
        login = std::make_shared<host::HostLogin>();
        ASSERT_TRUE(login->Login(QStringLiteral("001"), QString::number(year), QStringLiteral("tester"), QStringLiteral("pw"), loginDate, d.url));
        business = std::make_shared<host::HostBusiness>(login, &frame);
        component = host::ComponentFactory::instance().createOwned(QStringLiteral("Ledgerwick.clsProductFacade"));
        facade = dynamic_cast<ledgerwick::clsProductFacade *>(component.get());
        ASSERT_TRUE(facade);
        facade->setBusiness(business);
        ASSERT_TRUE(facade->ILoginable_Login());
        messages::ScriptedResponder notBuilt;  // the first command completes the session, whatever it names
        facade->ILoginable_CallFunction(QStringLiteral("Qv9999"), QStringLiteral("-"), QStringLiteral("Qv9999"), QString());
    }
    ~DemoComponent() {
        if (facade) facade->ILoginable_LogOff();
        ledgerwick::ResetSession();
    }
};

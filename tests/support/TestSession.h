// A session for the shared procedures and windows, filled in the one Session object the way the
// login fills it: a login of a test user on the test connection, the database helper on that
// connection, the options object and the ledger's public object. The rights source is a fake
// whose answers the test sets. Also the host frame the front-door tests show windows in.
#pragma once

#include "SessionRows.h"
#include "TestDb.h"
#include "common/Session.h"
#include "host/AuthIds.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "ledger/LedgerPub.h"
#include "options/OptionService.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

namespace testsession {

// Rights answers by "kind/right" ("Warehouse/W"); a kind the test does not list is not limited.
class FakeRights : public ledgerwick::RightsSource {
public:
    QHash<QString, host::AuthIds> lists;
    QSet<QString> granted;  // "warehouse/01/R"
    QString module = QStringLiteral("Qv");
    QStringList asked;
    host::AuthIds AuthorizedIds(const QString &kind, const QString &right) override {
        asked << kind + QLatin1Char('/') + right;
        return lists.value(kind + QLatin1Char('/') + right);
    }
    bool CheckCode(const QString &kind, const QString &code, const QString &right) override {
        asked << kind + QLatin1Char('/') + code + QLatin1Char('/') + right;
        return granted.contains(kind + QLatin1Char('/') + code + QLatin1Char('/') + right);
    }
    QString ModuleCode() override { return module; }
};

inline host::AuthIds only(const QStringList &ids) { return host::AuthIds::only(ids); }
inline host::AuthIds nothing() { return host::AuthIds::only({}); }

// A non-owning handle on the test database's connection.
inline db::ConnectionPtr handle(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

// Logs `user` (created when missing) into account `acc` (created when missing) for `year` on
// the connection and puts the login, the database helper, the options object and a ledger
// object into the session. Anything else of the session stays as it was.
inline std::shared_ptr<host::HostLogin> install(db::Connection &c, int year, const QString &user = QStringLiteral("demo"),
                                                const QString &acc = QStringLiteral("001"), QDate date = {}) {
    if (!date.isValid()) date = QDate(year, 3, 15);
    if (!host::Users::exists(c, user)) host::Users::addUser(c, user, user, QStringLiteral("pw"), 1000);
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = ?"), {acc}).toInt() == 0)
        c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES (?, ?)"), {acc, acc});
    ledgerwick::Session &s = ledgerwick::session();
    s.gLogin.reset();  // the previous login logs off first
    auto login = std::make_shared<host::HostLogin>();
    EXPECT_TRUE(login->Login(handle(c), acc, QString::number(year), user, QStringLiteral("pw"), date))
        << login->LastError().toStdString();
    s.gLogin = login;
    s.gDbHelper = std::make_shared<db::DatabaseHelper>(handle(c));
    s.gConn = s.gDbConnect = s.gDbHelper->connectionPtr();
    s.gOption = std::make_shared<options::OptionService>(*s.gDbHelper, acc, year, date);
    if (!s.gLedgerPub) {
        s.gLedgerPub = std::make_shared<ledger::LedgerPub>();
        s.gLedgerPub->setRefParam(std::make_shared<reference::LedgerRefParam>());
    }
    return login;
}

// install() with a fresh fake rights source in the session.
inline std::shared_ptr<FakeRights> installWithRights(db::Connection &c, int year) {
    install(c, year);
    auto rights = std::make_shared<FakeRights>();
    ledgerwick::session().rights = rights;
    return rights;
}

inline void setOption(db::Connection &c, const QString &module, const QString &name, const QVariant &value) {
    c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name});
    testdb::insert(c, QStringLiteral("AccInformation"), {{QStringLiteral("cSysID"), module}, {QStringLiteral("cName"), name},
                                                         {QStringLiteral("cValue"), value}});
}

// The desk's frame: takes each window and shows it.
class TestFrame : public host::FrameHost {
public:
    void addWindow(QWidget *window, const QString &) override {
        windows << window;
        window->show();
    }
    QList<QPointer<QWidget>> windows;
};

} // namespace testsession

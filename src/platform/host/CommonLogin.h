// Stands in for the suite's business-layer login context: the host login, the data rights of
// its user, the module code, the session's connection and the account object.
#pragma once

#include "host/AuthIds.h"
#include "host/HostLogin.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

namespace host {

class CommonLogin : public QObject {
    Q_OBJECT
public:
    explicit CommonLogin(std::shared_ptr<HostLogin> login = {}, QObject *parent = nullptr);

    // Login initialisation: takes the login (the same object comes back).
    bool InitLogin(std::shared_ptr<HostLogin> &login);
    std::shared_ptr<HostLogin> Login() const { return login_; }

    // Authorised ids of a kind ("Warehouse", "Department", "Inventory", "User") for a right
    // ("W", "R" or ""): not limited when the scope is off or the user has no rows of the kind,
    // else exactly the granted codes (inventory ids (iid) for inventories), in order.
    AuthIds GetAuthIds(const QString &kind, const QString &right) const;
    // May the user read ("R") or write ("W") this code of the kind ("warehouse", "department",
    // "inventory", "user", any letter case)? Written into `ok` too.
    bool CheckCode(const QString &kind, QString &code, const QString &right, const QString &reserved, QVariant &ok) const;
    bool CheckCode(const QString &kind, const QString &code, const QString &right) const {
        QString c = code;
        QVariant ok;
        return CheckCode(kind, c, right, {}, ok);
    }
    // Of many codes of a kind, those CheckCode grants, in a fixed number of statements.
    QSet<QString> CodesHeld(const QString &kind, const QStringList &codes, const QString &right) const;
    // Whether the login's data-rights scope switches the kind on (its AuthString).
    bool switchedOn(const QString &kind) const;

    Q_INVOKABLE QString ModuleCode() const { return module_; }
    void setModuleCode(const QString &m) { module_ = m; }

    db::Connection &Connection() const;
    LoginDatabase &DbObject() const;

    std::shared_ptr<QObject> Account() const { return account_; }
    void setAccount(std::shared_ptr<QObject> a) { account_ = std::move(a); }

private:
    std::shared_ptr<HostLogin> login_;
    QString module_ = QStringLiteral("Qv");
    std::shared_ptr<QObject> account_;
};

} // namespace host

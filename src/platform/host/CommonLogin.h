// Stands in for the suite's business-layer login context: the host login, the data rights of
// its user, the module code, the session's connection and the account object.
#pragma once

#include "host/HostLogin.h"

#include <QObject>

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
    // ("W", "R" or ""): "" when the user is not limited, "Null" when nothing is allowed, else a
    // list that stands inside SQL IN (...): quoted codes, inventory ids (iid), quoted user ids.
    // The list is also written into `list`.
    QString GetAuthList(const QString &kind, const QString &subKind, const QString &right, QString &list) const;
    QString GetAuthList(const QString &kind, const QString &right) const {
        QString l;
        return GetAuthList(kind, {}, right, l);
    }
    // May the user read ("R") or write ("W") this code of the kind ("warehouse", "department",
    // "inventory", "user", any letter case)? Written into `ok` too.
    bool CheckCode(const QString &kind, QString &code, const QString &right, const QString &reserved, QVariant &ok) const;
    bool CheckCode(const QString &kind, const QString &code, const QString &right) const {
        QString c = code;
        QVariant ok;
        return CheckCode(kind, c, right, {}, ok);
    }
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

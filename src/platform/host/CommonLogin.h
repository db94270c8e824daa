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

// The site of a login in a multi-site installation; "" on a single site.
class RemoteSite : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RemoteId READ RemoteId WRITE setRemoteId)
public:
    using QObject::QObject;
    QString RemoteId() const { return id_; }
    void setRemoteId(const QString &id) { id_ = id; }

private:
    QString id_;
};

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

    // The date a new voucher takes when its head brings none: the login date.
    Q_INVOKABLE QDate VoucherDate() const { return login_ ? login_->CurDate() : QDate(); }
    // The text the numbering service connects with: the session's database (its connection serves).
    Q_INVOKABLE QString NumberingConnection() const;
    RemoteSite *Remote() const { return remote_.get(); }

private:
    std::shared_ptr<RemoteSite> remote_ = std::make_shared<RemoteSite>();
    std::shared_ptr<HostLogin> login_;
    QString module_ = QStringLiteral("Qv");
    std::shared_ptr<QObject> account_;
};

using CommonLoginPtr = std::shared_ptr<CommonLogin>;

} // namespace host

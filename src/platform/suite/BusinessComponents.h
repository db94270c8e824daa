// Stands in for the suite's business components that share the login (ZwERPCO.VoucherCO,
// StockCO, InventoryCO, WarehouseCO, accountCo) and the account value object (ZwERPVO.Account).
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace host {
class HostLogin;
class CommonLogin;
}

namespace suite {

// The account as the business layer sees it.
class Account : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Assmble MEMBER Assmble)
    Q_PROPERTY(bool Trans MEMBER Trans)
public:
    explicit Account(QObject *parent = nullptr) : QObject(parent) {}
    QString cAcc_Id;
    QString cAcc_Name;
    int iYear = 0;
    bool Assmble = false;
    bool Trans = false;
    bool loaded = false;
};

// Common part: the business-layer login context the component works with.
class LoginBoundComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::shared_ptr<host::CommonLogin> Login() const { return login_; }
    void setLogin(std::shared_ptr<host::CommonLogin> login) { login_ = std::move(login); }

protected:
    std::shared_ptr<host::CommonLogin> login_;
};

class VoucherCO : public LoginBoundComponent {
    Q_OBJECT
public:
    using LoginBoundComponent::LoginBoundComponent;
    // Builds the login context from the host login; the login comes back unchanged. False with
    // err set when no login is given.
    bool IniLogin(std::shared_ptr<host::HostLogin> &login, QString &err);
};

class StockCO : public LoginBoundComponent {
    Q_OBJECT
public:
    using LoginBoundComponent::LoginBoundComponent;
};

class InventoryCO : public LoginBoundComponent {
    Q_OBJECT
public:
    using LoginBoundComponent::LoginBoundComponent;
};

class WarehouseCO : public LoginBoundComponent {
    Q_OBJECT
public:
    using LoginBoundComponent::LoginBoundComponent;
};

class accountCo : public LoginBoundComponent {
    Q_OBJECT
public:
    using LoginBoundComponent::LoginBoundComponent;
    bool IniLogin(std::shared_ptr<host::HostLogin> &login, QString &err);
    // Fills the account object from the account and year of the login.
    bool Load(std::shared_ptr<Account> &account, QString &err);

private:
    std::shared_ptr<host::HostLogin> hostLogin_;
};

} // namespace suite

/*
 * Turns a host login into what the business components work with. VoucherCO builds a separate
 * login context holding its own account, while accountCo keeps the host login itself and reads it
 * only in Load, so its IniLogin must succeed first.
 */
#include "suite/BusinessComponents.h"

#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"

namespace suite {

bool VoucherCO::IniLogin(std::shared_ptr<host::HostLogin> &login, QString &err) {
    if (!login) {
        err = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Err.NoLogin"));
        return false;
    }
    login_ = std::make_shared<host::CommonLogin>();
    login_->InitLogin(login);
    auto account = std::make_shared<Account>();
    account->cAcc_Id = login->cAcc_Id();
    // Only id and year are filled; the name and both flags keep their defaults although loaded is
    // set.
    account->iYear = login->iYear();
    account->loaded = true;
    login_->setAccount(account);
    err.clear();
    return true;
}

bool accountCo::IniLogin(std::shared_ptr<host::HostLogin> &login, QString &err) {
    if (!login) {
        err = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Err.NoLogin"));
        return false;
    }
    hostLogin_ = login;
    err.clear();
    return true;
}

bool accountCo::Load(std::shared_ptr<Account> &account, QString &err) {
    if (!hostLogin_) {
        err = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Err.NoLogin"));
        return false;
    }
    if (!account) account = std::make_shared<Account>();
    account->cAcc_Id = hostLogin_->cAcc_Id();
    // Text that is not a number gives year 0, and Load still succeeds.
    account->iYear = hostLogin_->cIYear().trimmed().toInt();
    account->loaded = true;
    err.clear();
    return true;
}

} // namespace suite

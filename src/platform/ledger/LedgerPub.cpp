#include "ledger/LedgerPub.h"


namespace ledger {

void LedgerPub::InitPubs2(const QString &module, host::LoginDatabase *loginDb,
                          const std::shared_ptr<db::DatabaseHelper> &helper, const QString &accId, int year,
                          const QString &user, const QDate &date, const QString &password) {
    module_ = module;
    loginDb_ = loginDb;
    helper_ = helper;
    accId_ = accId;
    year_ = year;
    user_ = user;
    date_ = date;
    password_ = password;
    initialised_ = true;
}

} // namespace ledger

// Stands in for the general ledger's public object (GzPub.clsPub): it keeps the login and the
// module's login values that the ledger references and the voucher maker read.
#pragma once

#include "ledger/LedgerRefParam.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace db {
class DatabaseHelper;
}
namespace host {
class LoginDatabase;
class HostLogin;
class HostBusiness;
}

namespace ledger {

class LedgerPub : public QObject, public reference::LedgerRefHolder {
    Q_OBJECT
    Q_PROPERTY(QString InterfaceTable READ InterfaceTable)
public:
    explicit LedgerPub(QObject *parent = nullptr) : QObject(parent) {}

    void setOLogIn(std::shared_ptr<host::HostLogin> login) { login_ = std::move(login); }
    std::shared_ptr<host::HostLogin> oLogIn() const { return login_; }
    void setG_business(std::shared_ptr<host::HostBusiness> business) { business_ = std::move(business); }

    // Initialises the object for a module; the password stays in memory only.
    void InitPubs2(const QString &module, host::LoginDatabase *loginDb,
                   const std::shared_ptr<db::DatabaseHelper> &helper, const QString &accId, int year,
                   const QString &user, const QDate &date, const QString &password = {});

    bool isInitialised() const { return initialised_; }
    QString module() const { return module_; }
    QString accountId() const { return accId_; }
    int year() const { return year_; }
    QString user() const { return user_; }
    QDate loginDate() const { return date_; }
    std::shared_ptr<db::DatabaseHelper> helper() const { return helper_; }

    // The name of the ledger's voucher interface table of this object: a session table (base,
    // the login's station and session number) with the fixed interface columns and one column
    // per code-remark field, made afresh on the first read (an older one of the session is
    // dropped). Needs InitPubs2 and a login; the voucher component reads the same table.
    QString InterfaceTable();
    static QString interfaceTableBase() { return QStringLiteral("GL_VouchInterface"); }

    // The account reference's current parameters ("Viewpara1", picked flag and value).
    reference::LedgerRefParamPtr RefParam() const override { return refParam_; }
    void setRefParam(reference::LedgerRefParamPtr p) override { refParam_ = std::move(p); }

private:
    std::shared_ptr<host::HostLogin> login_;
    std::shared_ptr<host::HostBusiness> business_;
    reference::LedgerRefParamPtr refParam_;
    host::LoginDatabase *loginDb_ = nullptr;
    std::shared_ptr<db::DatabaseHelper> helper_;
    QString module_;
    QString accId_;
    int year_ = 0;
    QString user_;
    QDate date_;
    QString password_;
    bool initialised_ = false;
    QString interfaceTable_;
};

} // namespace ledger

/*
 * Keeps the login values handed to the ledger object and, on the first read of the table name,
 * builds the voucher interface table that clsPZ loads from.
 */
#include "ledger/LedgerPub.h"

#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "host/HostLogin.h"
#include "ledger/VoucherInterface.h"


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

QString LedgerPub::InterfaceTable() {
    if (!interfaceTable_.isEmpty()) return interfaceTable_;
    if (!initialised_ || !helper_ || !helper_->isOpen())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the ledger object is not initialised"));
    if (!login_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the ledger object has no login"));
    // Station "PC01" with session 7 gives GL_VouchInterfacePC017. SQL cannot bind a table name, so
    // it is checked before being pasted into the statements.
    const QString name = interfaceTableBase() + login_->station() + QString::number(login_->sessionNumber());
    db::requirePlainIdentifier(name);
    db::Connection &c = helper_->Connection();
    QString ddl = interfaceColumnsDdl();
    // Bad remark definitions raise here, before the drop, so an older table survives them.
    for (const RemarkField &f : remarkFields(c)) ddl += QStringLiteral(", ") + f.name + QLatin1Char(' ') + f.sqlType;
    db::dropTableIfExists(c, name);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, ddl));
    c.execute(QStringLiteral("CREATE INDEX ix_%1 ON %1 (coutno_id)").arg(name));
    // Stored only once table and index exist; after a failure the next read builds again.
    interfaceTable_ = name;
    return name;
}

} // namespace ledger

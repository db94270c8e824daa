#include "common/modServiceContext.h"

namespace ledgerwick {

ServiceContext &Services() {
    static ServiceContext s;
    return s;
}

db::Connection &ServiceContext::db() const {
    if (!conn) throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the session has no open database"));
    return *conn;
}

db::Connection &ServiceContext::loginDb() const { return loginConn ? *loginConn : db(); }

RightsSource &ServiceContext::rightsSource() const {
    if (!rights) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the session has no business-layer login"));
    return *rights;
}

QString ServiceContext::option(const QString &module, const QString &name) const {
    if (optionValue) return optionValue(module, name);
    const QVariant v = db().scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name});
    return v.isNull() ? QString() : v.toString();
}

} // namespace ledgerwick

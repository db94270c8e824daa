/*
 * Answers what shared procedures ask of the session: connections, rights, options, login values
 * and the ledger. Each getter prefers the field of the context and falls back to the global
 * objects of the login, looked up at each call, so a later login is seen without refilling the
 * context. A missing database or rights source throws, while missing login values come back empty
 * or 0.
 */
#include "common/modServiceContext.h"

#include "common/Session.h"
#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "options/OptionService.h"

namespace ledgerwick {

namespace {

// The business-layer login's rights answers, as the shared procedures ask them.
class CommonLoginRights : public RightsSource {
public:
    // Uses gCommonLogin without a test; rightsSource hands this object out only while that login
    // exists.
    QString AuthorizedIdList(const QString &kind, const QString &right) override {
        return gCommonLogin->GetAuthList(kind, right);
    }
    bool CheckCode(const QString &kind, const QString &code, const QString &right) override {
        return gCommonLogin->CheckCode(kind, code, right);
    }
    QString ModuleCode() override { return gCommonLogin->ModuleCode(); }
};

} // namespace

ServiceContext &Services() {
    static ServiceContext s;
    return s;
}

db::Connection &ServiceContext::db() const {
    // The reference is valid only as long as the context or the helper keeps its connection.
    if (conn) return *conn;
    if (gDbHelper && gDbHelper->isOpen()) return gDbHelper->Connection();
    throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the session has no open database"));
}

db::Connection &ServiceContext::loginDb() const { return loginConn ? *loginConn : db(); }

RightsSource &ServiceContext::rightsSource() const {
    if (rights) return *rights;
    if (gCommonLogin) {
        // One shared instance is enough, as it holds no state and reads gCommonLogin at each
        // question.
        static CommonLoginRights fromSession;
        return fromSession;
    }
    throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the session has no business-layer login"));
}

QString ServiceContext::option(const QString &module, const QString &name) const {
    if (optionValue) return optionValue(module, name);
    if (gOption) return gOption->value(module, name);
    // Last resort: module and name match in any case, and a missing or null value gives an empty
    // text.
    const QVariant v = db().scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE upper(cSysID) = upper(?) AND upper(cName) = upper(?)"),
                                   {module, name});
    return v.isNull() ? QString() : v.toString();
}

QString ServiceContext::account() const {
    if (!accId.isEmpty() || !gLogin) return accId;
    return gLogin->cAcc_Id();
}

QString ServiceContext::userId() const {
    if (!user.isEmpty() || !gLogin) return user;
    return gLogin->cUserId();
}

int ServiceContext::loginYear() const {
    // Year 0 stands for not set, and is also the answer when there is no login.
    if (year != 0 || !gLogin) return year;
    return gLogin->iYear();
}

// The pointer may be null and stays owned by the context or the global.
reference::LedgerRefHolder *ServiceContext::ledger() const {
    if (ledgerPub) return ledgerPub.get();
    return gLedgerPub.get();
}

} // namespace ledgerwick

#include "setup/OppAccContext.h"

#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"

namespace ledgerwick {

namespace {
OppAccContextProvider &provider() {
    static OppAccContextProvider p;
    return p;
}
} // namespace

void setOppAccContextProvider(OppAccContextProvider p) { provider() = std::move(p); }

OppAccContext currentOppAccContext() {
    if (provider()) return provider()();
    // The session's objects; the rights and locks go through the component's shared procedures.
    OppAccContext c;
    c.conn = gDbHelper && gDbHelper->isOpen() ? gDbHelper->connectionPtr() : gConn;
    c.generalConn = gConn ? gConn : c.conn;
    c.login = gLogin;
    c.options = gOption;
    c.business = gBusiness;
    if (gLogin) {
        c.year = gLogin->iYear();
        c.userId = gLogin->cUserId();
    }
    c.checkSetupRight = [](const QString &kind, int action) { return CheckSetupRight(kind, action); };
    c.releaseTask = [](const QString &id) { PubTaskExec(id, true, false); };
    c.accInfoValue = [](const QString &module, const QString &name) { return GetAccInfoValue(module, name).toString(); };
    return c;
}

db::Connection &OppAccContext::db() const {
    if (!conn) throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the session has no open database"));
    return *conn;
}

db::Connection &OppAccContext::general() const { return generalConn ? *generalConn : db(); }

bool OppAccContext::CheckSetupRight(const QString &kind, int action) const {
    if (checkSetupRight) return checkSetupRight(kind, action);
    const QString id = SetupRightId(kind, action);
    if (id.isEmpty()) return true;
    auto &ms = messages::MessageService::instance();
    bool granted = false;
    if (login) login->TaskExec(id, 1, 0, granted);
    if (!granted) {
        if (login) login->ResetTaskState();
        ms.ShowBox(ms.GetText(QStringLiteral("Y6.Qv.DORVEL.00856")), messages::IconWarning);
    }
    return granted;
}

void OppAccContext::ReleaseTask(const QString &id) const {
    if (releaseTask) {
        releaseTask(id);
        return;
    }
    bool granted = false;
    if (login) login->TaskExec(id, 0, 0, granted);
}

QString OppAccContext::GetAccInfoValue(const QString &module, const QString &name) const {
    if (accInfoValue) return accInfoValue(module, name);
    const db::Recordset rs =
        db().query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name});
    if (rs.isEmpty() || rs.isNull(QStringLiteral("cValue"))) return {};
    return rs.text(QStringLiteral("cValue"));
}

QString OppAccContext::optionValue(const QString &module, const QString &name) const {
    if (options) return options->value(module, name);
    return GetAccInfoValue(module, name);
}

} // namespace ledgerwick

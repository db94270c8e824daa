/*
 * Collects what the window needs from the session into one value, and puts checks in front of it.
 * fromSession() accepts a session without helper or login: the pointers stay null and the year
 * stays 0. A missing connection or option service shows only on use, when db(), general() or
 * optionValue() throws a Refusal.
 */
#include "setup/OppAccContext.h"

#include "common/ErrorBox.h"

#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"

namespace ledgerwick {

OppAccContext OppAccContext::fromSession() {
    const Session &s = session();
    OppAccContext c;
    // gConn, gDbConnect and the helper's connection are one physical connection
    c.conn = s.gDbHelper ? s.gDbHelper->connectionPtr() : nullptr;
    c.generalConn = c.conn;
    c.login = s.gLogin;
    c.options = s.gOption;
    c.business = s.gBusiness;
    if (s.gLogin) {
        c.year = s.gLogin->iYear();
        c.userId = s.gLogin->cUserId();
    }
    // The calls are held as function objects so that a context built by hand can supply its own.
    c.checkSetupRight = [](const QString &kind, int action) { return ledgerwick::CheckSetupRight(kind, action); };
    c.releaseTask = [](const QString &id) { PubTaskExec(id, true, false); };
    return c;
}

db::Connection &OppAccContext::db() const {
    if (!conn) throw Refusal("Y6.Qv.Err.NoDatabase", {}, db::DbError::Kind::Connection);
    return *conn;
}

db::Connection &OppAccContext::general() const {
    if (!generalConn) throw Refusal("Y6.Qv.Err.NoDatabase", {}, db::DbError::Kind::Connection);
    return *generalConn;
}

bool OppAccContext::CheckSetupRight(const QString &kind, int action) const {
    // Testing the function first matters, because calling an empty std::function throws; without
    // one the right is denied.
    return checkSetupRight && checkSetupRight(kind, action);
}

void OppAccContext::ReleaseTask(const QString &id) const {
    if (releaseTask) releaseTask(id);
}

// The option's own value, "" when it has no row or no value; module and name in any case.
QString OppAccContext::GetAccInfoValue(const QString &module, const QString &name) const {
    const db::Recordset rs = db().query(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE LOWER(cSysID) = LOWER(?) AND LOWER(cName) = LOWER(?)"), {module, name});
    // A missing row and a null value both give "", so callers can't tell them apart.
    if (rs.isEmpty() || rs.isNull(QStringLiteral("cValue"))) return {};
    return rs.text(QStringLiteral("cValue"));
}

QString OppAccContext::optionValue(const QString &module, const QString &name) const {
    if (!options) throw Refusal("Y6.Qv.Err.NoOptions");
    return options->value(module, name);
}

} // namespace ledgerwick

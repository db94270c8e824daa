/*
 * Holds the single Session object and guards access to what the login puts in it. The accessors
 * for the connection, login, options and rights throw a catalogue refusal when their object is
 * absent, so callers get a readable error instead of a null pointer.
 */
#include "common/Session.h"

#include "common/ErrorText.h"

#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "host/PerfLogger.h"
#include "host/SysInfo.h"
#include "ledger/LedgerPub.h"
#include "options/OptionService.h"
#include "suite/BusinessComponents.h"

namespace ledgerwick {

Session &session() {
    static Session s;
    return s;
}

db::Connection &Session::db() const {
    if (gDbHelper && gDbHelper->isOpen()) return gDbHelper->Connection();
    throw Refusal("Y6.Qv.Err.NoDatabase", {}, db::DbError::Kind::Connection);
}

db::ConnectionPtr Session::dbPtr() const {
    // Called only for its check: it throws when no connection is open.
    db();
    return gDbHelper->connectionPtr();
}

namespace {
const host::HostLogin &loginOf(const Session &s) {
    if (!s.gLogin) throw Refusal("Y6.Qv.Err.NoLogin");
    return *s.gLogin;
}
} // namespace

QString Session::account() const { return loginOf(*this).cAcc_Id(); }
QString Session::userId() const { return loginOf(*this).cUserId(); }
int Session::loginYear() const { return loginOf(*this).iYear(); }

QString Session::option(const QString &module, const QString &name) const {
    if (!gOption) throw Refusal("Y6.Qv.Err.NoOptions");
    return gOption->value(module, name);
}

RightsSource &Session::rightsSource() const {
    if (!rights) throw Refusal("Y6.Qv.Err.NoBusinessLogin");
    return *rights;
}

host::SysInfo &SysInfoObj() {
    Session &s = session();
    if (!s.gSysInfo) s.gSysInfo = std::make_shared<host::SysInfo>();
    return *s.gSysInfo;
}

QString SessionTableName(const QString &base) {
    // With base "T", station "PC1" and session number "7" the name is "TPC17".
    const QString name = base + SysInfoObj().Station() + session().strSessionNo;
    // the session's own table: its statistics may be gathered inside its transactions
    if (session().gDbHelper && session().gDbHelper->isOpen()) session().db().ownWorkTable(name);
    return name;
}

// Assigns into the same object, so references from session() stay valid, while references to what
// its members held do not.
void ResetSession() {
    // members go in their order: the components that hold the login before the login
    session() = Session();
}

} // namespace ledgerwick

#include "vouchers/PzWorkTables.h"

#include "common/Session.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"

namespace ledgerwick {

QStringList WorkbenchTables() {
    const Session &s = session();
    QStringList names{s.strMakePzTable, s.strSelectBillsTable, s.strBillListTable};
    for (const char *base : {"Qv_JqInfo", "Qv_PSVTable", "Qv_ZGTable", "Qv_RvRemarkTmpTable", "Qv_CreatePzInfo"})
        names << SessionTableName(QString::fromLatin1(base));
    // named by the login as the ledger object names it; each new session number made a new one
    // that outlived the session
    if (s.gLogin && s.gLogin->sessionNumber() > 0)
        names << ledger::LedgerPub::interfaceTableBase() + s.gLogin->station() + QString::number(s.gLogin->sessionNumber());
    names.removeAll(QString());
    return names;
}

} // namespace ledgerwick

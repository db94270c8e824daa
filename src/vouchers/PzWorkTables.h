// The work tables a session's voucher workbench leaves behind it, so that its close (the
// window's, or a caller's without one) drops every one of them.
#pragma once

#include <QStringList>

namespace ledgerwick {

// The bill list, the selection, the voucher lines, the generation's tables and the
// ledger-interface table of the session; names only, whether the tables exist or not.
QStringList WorkbenchTables();

} // namespace ledgerwick

// Pick lists by kind over the archives, and the ledger's account reference.
#pragma once

#include "db/Connection.h"

#include <QString>

class QObject;

namespace ledgerwick {

// control: any object with a "text" property (a line edit, a reference edit). Lists the rows of
// the kind's archive whose code or name contains the control's text (literally, without regard
// to case) and writes the picked row's name, then its code, into the control. Always "".
QString ShowRefByKind(QObject *control, const QString &kind, const QString &filter);

// Runs the ledger's account reference with the search text of the current reference
// parameters; the new parameters, holding the pick, replace them.
void RunLedgerPubRef();

using db::likeContains;
using db::likeStartsWith;

} // namespace ledgerwick

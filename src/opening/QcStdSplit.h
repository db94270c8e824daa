// Which standard price serves a ledger row's standard-cost split. Every statement that writes
// split rows takes it from here: the save of an opening row, the rebuild of the opening rows'
// splits and the goods-shipped split of the opening posting; so a row keeps the split one path
// wrote when another rewrites it.
//
// A configured part (bas_part) serves a row of its inventory when each of its free items equals
// the row's where the inventory configures that item, and is empty where it does not. NULL is
// empty on both sides: parts and rows are stored with NULL and with '' alike.
#pragma once

#include "db/Connection.h"

#include <QString>

namespace ledgerwick::qc {

// A query of (id, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost): for each row
// of the ledger table (alias t) that meets `where` and has a configured part with a price in a
// default cost version, the unit costs of that price. One per row: the first version, then the
// first part. The ledger table needs AutoID, cInvCode and cFree1-cFree10.
QString StdPriceOfRows(const QString &ledger, const QString &where);

// Writes the split rows of the Qv_Subsidiary rows (alias t) that meet `where`, with its
// parameters: one per row a standard price serves, each amount the row's quantity times the unit
// cost to the cent. Rows without a price get none.
int InsertStdSplitRows(db::Connection &c, const QString &where, const db::Params &params);

} // namespace ledgerwick::qc

// Stands in for the stored procedure the itemized adjustment voucher runs after each save
// (Qv_sp_SetJustInVouchsID): every adjustment line takes the ID of the head of its code.
#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace suite {

// Every line of the table whose link is missing or stale.
void Qv_sp_SetJustInVouchsID(db::Connection &c);
// The lines of the codes given (the voucher a save or delete just wrote) and every line that has
// no link at all. A stale link in another voucher stays: finding one means comparing every line
// with its head, which made each save as long as the table.
void Qv_sp_SetJustInVouchsID(db::Connection &c, const QStringList &codes);

} // namespace suite

// Stands in for the stored procedure the itemized adjustment voucher runs after each save
// (Qv_sp_SetJustInVouchsID): every adjustment line takes the ID of the head of its code.
#pragma once

#include "db/Connection.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c);

} // namespace suite

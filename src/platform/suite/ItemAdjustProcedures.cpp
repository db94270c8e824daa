#include "suite/ItemAdjustProcedures.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // only lines whose link is missing or stale, so a save rewrites no other voucher's lines
    c.execute(QStringLiteral("UPDATE JustInVouchs SET ID = j.ID FROM JustInVouch j "
                             "WHERE j.cJVCode = JustInVouchs.cJVCode AND (JustInVouchs.ID IS NULL OR JustInVouchs.ID <> j.ID)"));
}

} // namespace suite

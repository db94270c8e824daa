#include "suite/ItemAdjustProcedures.h"

#include "db/LinkRepair.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // every line of the table, only those whose link is missing or stale being written: a save
    // rewrites no other voucher's correct lines, and a line whose code has no head keeps its own
    db::repairHeadLinks(c, {QStringLiteral("JustInVouchs"), QStringLiteral("AutoID"), QStringLiteral("JustInVouch"), QStringLiteral("ID"),
                            QStringLiteral("cJVCode"), QStringLiteral("ID")});
}

} // namespace suite

#include "suite/ItemAdjustProcedures.h"

#include "db/LinkRepair.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // every line of the table in effect, through the notes the tables' triggers keep of the
    // writes that may have left a link wrong: a save rewrites no other voucher's correct lines,
    // reads none of them either, and a line whose code has no head keeps its own
    db::repairNotedHeadLinks(c, {QStringLiteral("JustInVouchs"), QStringLiteral("AutoID"), QStringLiteral("JustInVouch"), QStringLiteral("ID"),
                                 QStringLiteral("cJVCode"), QStringLiteral("ID"), QStringLiteral("JustInVouchsLinkDue")});
}

} // namespace suite

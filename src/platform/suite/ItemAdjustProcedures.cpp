#include "suite/ItemAdjustProcedures.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // only lines whose link is missing or stale, so a save rewrites no other voucher's lines.
    // Every head is still looked at, each by three look-ups in the index on code and link
    // (missing, below, above its id), whatever the statistics say of the tables: joined on the
    // code, every line of the table was read on every save.
    c.execute(QStringLiteral("UPDATE JustInVouchs SET ID = (SELECT j.ID FROM JustInVouch j WHERE j.cJVCode = JustInVouchs.cJVCode) "
                             "WHERE cJVCode IN (SELECT j.cJVCode FROM JustInVouch j WHERE "
                             "EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = j.cJVCode AND s.ID IS NULL) "
                             "OR EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = j.cJVCode AND s.ID < j.ID) "
                             "OR EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = j.cJVCode AND s.ID > j.ID)) "
                             "AND (ID IS NULL OR ID <> (SELECT j.ID FROM JustInVouch j WHERE j.cJVCode = JustInVouchs.cJVCode))"));
}

} // namespace suite

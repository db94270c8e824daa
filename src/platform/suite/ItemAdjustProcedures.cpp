#include "suite/ItemAdjustProcedures.h"

#include "db/StatementCache.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // Every line of the table whose link is missing or differs from its head's id, and only
    // those: per head, the lines of its code below and above its id (two range look-ups in the
    // code and link key), and the unlinked lines through the link index. A line whose code has
    // no head keeps its own. Comparing every line with its head grew with the table on each save.
    db::preparedStatement(c, QStringLiteral("UPDATE JustInVouchs SET ID = w.hid FROM ("
                                            "SELECT s.AutoID AS lid, h.ID AS hid FROM JustInVouch h JOIN JustInVouchs s ON s.cJVCode = h.cJVCode AND s.ID < h.ID "
                                            "UNION ALL SELECT s.AutoID, h.ID FROM JustInVouch h JOIN JustInVouchs s ON s.cJVCode = h.cJVCode AND s.ID > h.ID "
                                            "UNION ALL SELECT s.AutoID, h.ID FROM JustInVouchs s JOIN JustInVouch h ON h.cJVCode = s.cJVCode WHERE s.ID IS NULL"
                                            ") w WHERE JustInVouchs.AutoID = w.lid"))
        ->execute();
}

} // namespace suite

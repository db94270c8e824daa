#include "suite/ItemAdjustProcedures.h"

#include "db/StatementCache.h"

namespace suite {

void Qv_sp_SetJustInVouchsID(db::Connection &c) {
    // only lines whose link is missing or stale, so a save rewrites no other voucher's lines
    c.execute(QStringLiteral("UPDATE JustInVouchs SET ID = j.ID FROM JustInVouch j "
                             "WHERE j.cJVCode = JustInVouchs.cJVCode AND (JustInVouchs.ID IS NULL OR JustInVouchs.ID <> j.ID)"));
}

void Qv_sp_SetJustInVouchsID(db::Connection &c, const QStringList &codes) {
    if (!codes.isEmpty()) {
        // the head by its unique code, the lines by the code's index
        db::Params params;
        for (const QString &code : codes) params << code;
        // kept prepared: every save runs it
        db::preparedStatement(c, QStringLiteral("UPDATE JustInVouchs SET ID = j.ID FROM JustInVouch j WHERE j.cJVCode IN (%1) "
                                                "AND JustInVouchs.cJVCode = j.cJVCode AND (JustInVouchs.ID IS NULL OR JustInVouchs.ID <> j.ID)")
                                     .arg(QStringList(codes.size(), QStringLiteral("?")).join(u',')))
            ->execute(params);
    }
    // lines without a link, found through the index on the link
    c.execute(QStringLiteral("UPDATE JustInVouchs SET ID = j.ID FROM JustInVouch j WHERE JustInVouchs.ID IS NULL AND j.cJVCode = JustInVouchs.cJVCode"));
}

} // namespace suite

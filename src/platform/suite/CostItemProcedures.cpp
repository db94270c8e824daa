#include "suite/CostItemProcedures.h"

#include "db/Command.h"
#include "db/WorkTable.h"
#include "suite/SessionTables.h"

#include <QDate>
#include <QStringList>

namespace suite {

namespace {

QString fxFreeList(const QString &alias) {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << QStringLiteral("%1cfree%2").arg(alias).arg(i);
    return out.join(QStringLiteral(", "));
}

// A mapping row m serves the request i when the inventory matches and each free item the
// mapping names (a blank one names none) equals the request's.
QString fxMatch() {
    QString s = QStringLiteral("m.cInvCode = i.cinvcode AND m.bInvaild = 0");
    for (int n = 1; n <= 10; ++n)
        s += QStringLiteral(" AND (COALESCE(m.cFree%1, '') = '' OR m.cFree%1 = i.cfree%1)").arg(n);
    return s;
}

void fxFillRequests(db::Connection &c, const QString &lines, const QString &where, const db::Params &params) {
    const QString info = sessionTableName(QStringLiteral("Qv_AccountArea_Info"));
    const QString items = sessionTableName(QStringLiteral("Qv_AccountArea_Info_Item"));
    c.execute(QStringLiteral("DELETE FROM ") + items);
    c.execute(QStringLiteral("DELETE FROM ") + info);
    const QString frees = fxFreeList({});
    c.execute(QStringLiteral("INSERT INTO %1 (iItemType, cinvcode, %2) SELECT DISTINCT 0, cinvcode, %2 FROM %3 "
                             "WHERE cinvcode IS NOT NULL%4 ORDER BY cinvcode, %2")
                  .arg(info, frees, lines, where),
              params);
}

} // namespace

int KjP_Qv_GetFxDIDAndRefCost(db::Connection &c, int) {
    int code = kFxOk;
    const bool done = c.tryInSavepoint([&] {
        const QString info = sessionTableName(QStringLiteral("Qv_AccountArea_Info"));
        const QString items = sessionTableName(QStringLiteral("Qv_AccountArea_Info_Item"));
        const QString unmapped = sessionTableName(QStringLiteral("Kj_tmp_UnFxMap_Inv"));
        QStringList freeCols;
        for (int n = 1; n <= 10; ++n) freeCols << QStringLiteral("cFree%1 VARCHAR(60)").arg(n);
        db::createTemporaryTable(c, unmapped, QStringLiteral("cInvCode VARCHAR(60),\n") + freeCols.join(QStringLiteral(",\n")));
        c.execute(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM %2 i WHERE i.AutoID = %1.ID)").arg(items, info));
        c.execute(QStringLiteral("INSERT INTO %1 (ID, iItemDetailID, iItemID, fRCost, fRQuantity) "
                                 "SELECT i.AutoID, m.iFxDID, m.iFxID, m.fRCost, m.fRQuantity FROM %2 i JOIN Kj_FxMapExpDID m ON %3 "
                                 "ORDER BY i.AutoID, m.iFxDID")
                      .arg(items, info, fxMatch()));
        const int missing = c.execute(QStringLiteral("INSERT INTO %1 (cInvCode, %2) SELECT DISTINCT i.cinvcode, %3 FROM %4 i "
                                                     "WHERE NOT EXISTS (SELECT 1 FROM Kj_FxMapExpDID m WHERE %5)")
                                          .arg(unmapped, fxFreeList({}), fxFreeList(QStringLiteral("i.")), info, fxMatch()));
        if (missing > 0) code |= kFxSomeUnmapped;
    });
    return done ? code : kFxFailed;
}

void Qv_SP_GetCalMaterialCostInfo_Item(db::Connection &c) {
    fxFillRequests(c, sessionTableName(QStringLiteral("Qv_AccountArea")), {}, {});
}

void Qv_SP_GetRollAccInfo_Item(db::Connection &c, int year, int month) {
    const QDate first(year, month, 1);
    if (month < 1 || month > 12 || !first.isValid())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no month %1 of year %2").arg(month).arg(year));
    fxFillRequests(c, sessionTableName(QStringLiteral("Qv_EnAccountArea")), QStringLiteral(" AND ddate >= ? AND ddate < ?"),
                 {db::dateParam(first), db::dateParam(first.addMonths(1))});
}

namespace {

const bool fxRegistered = [] {
    db::Command::registerProcedure(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"),
                                   {{QStringLiteral("@iRollMode")},
                                    {QStringLiteral("@iRetCode")},
                                    [](db::Connection &c, QVariantMap &p) {
                                        p[QStringLiteral("@iRetCode")] =
                                            KjP_Qv_GetFxDIDAndRefCost(c, p.value(QStringLiteral("@iRollMode")).toInt());
                                    }});
    return true;
}();

} // namespace

} // namespace suite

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
        // kept between calls and emptied: made afresh each time, its catalogue rows cost more than the look-up
        c.execute(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (cInvCode VARCHAR(60), %2)").arg(unmapped, freeCols.join(QStringLiteral(", "))));
        c.ownWorkTable(unmapped);
        c.execute(QStringLiteral("DELETE FROM ") + unmapped);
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

namespace suite {

void Qv_SP_CalItemPriceByTmpTable(db::Connection &c) {
    const QString main = sessionTableName(QStringLiteral("Qv_CalItemPriceMain"));
    const QString items = sessionTableName(QStringLiteral("Qv_CalItemPriceMain_Item"));
    const QString shares = QStringLiteral(
        "SELECT i.AutoID AS id, m.iPrice AS total, m.iQuantity AS qty, "
        "CASE WHEN t.amount <> 0 THEN COALESCE(i.iPrice, 0) * 1.0 / t.amount ELSE 1.0 / t.n END AS share "
        "FROM %1 i JOIN %2 m ON m.AreaID = i.AreaID AND m.cVouType = i.cVouType "
        "JOIN (SELECT AreaID, cVouType, SUM(COALESCE(iPrice, 0)) AS amount, COUNT(*) AS n FROM %1 "
        "GROUP BY AreaID, cVouType) t ON t.AreaID = i.AreaID AND t.cVouType = i.cVouType")
                               .arg(items, main);
    c.execute(QStringLiteral("UPDATE %1 SET iQuantity = fRQuantity, iPrice = round(COALESCE(x.total, 0) * x.share, 2) FROM (%2) x "
                             "WHERE x.id = %1.AutoID")
                  .arg(items, shares));
    // the rounding rest on the last item, from the amounts just written
    c.execute(QStringLiteral("UPDATE %1 SET iPrice = iPrice + r.rest FROM (SELECT t.last, COALESCE(m.iPrice, 0) - t.amount AS rest FROM %2 m "
                             "JOIN (SELECT AreaID, cVouType, SUM(iPrice) AS amount, MAX(AutoID) AS last FROM %1 GROUP BY AreaID, cVouType) t "
                             "ON t.AreaID = m.AreaID AND t.cVouType = m.cVouType) r WHERE r.last = %1.AutoID")
                  .arg(items, main));
    c.execute(QStringLiteral("UPDATE %1 SET iUnitPrice = CASE WHEN COALESCE(m.iQuantity, 0) = 0 THEN %1.iPrice ELSE round(%1.iPrice * 1.0 / m.iQuantity, 10) END "
                             "FROM %2 m WHERE m.AreaID = %1.AreaID AND m.cVouType = %1.cVouType")
                  .arg(items, main));
}

} // namespace suite

namespace suite {

namespace {

// A stock decimals option, the fallback when it is not a number.
int decimalsOption(db::Connection &c, const char *name, int fallback) {
    bool ok = false;
    const int v = c.scalar(QStringLiteral("SELECT COALESCE(cValue, cDefault) FROM AccInformation WHERE cSysID = 'Vx' AND cName = ?"),
                           {QString::fromLatin1(name)})
                      .toString()
                      .trimmed()
                      .toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

void Qv_SP_CalItemPriceByAccIDpl(db::Connection &c) {
    const QString area = sessionTableName(QStringLiteral("Qv_AccountArea"));
    const QString items = sessionTableName(QStringLiteral("Qv_AccountArea_Item"));
    const QString handled = sessionTableName(QStringLiteral("Qv_GetItemInfoAccID"));
    const int qd = decimalsOption(c, "iStrsQuanDecDgt", 2), pd = decimalsOption(c, "iStrsPriDecDgt", 2);
    // Each line's unit price is written with its amount, and again on the line that takes the
    // rest: a third pass over every line only for the unit prices rewrote each line once more
    // (PostgreSQL writes a new version of a row for every change).
    c.execute(QStringLiteral("UPDATE %1 SET iPrice = round(COALESCE(x.total, 0) * x.share, 2), "
                             "iQuantity = CASE WHEN %1.fRQuantity IS NULL THEN NULL ELSE round(%1.fRQuantity * COALESCE(x.qty, 0), ?) END, "
                             "iUnitPrice = CASE WHEN COALESCE(x.qty, 0) = 0 THEN NULL ELSE round(round(COALESCE(x.total, 0) * x.share, 2) * 1.0 / x.qty, ?) END "
                             "FROM (SELECT i.AutoID AS id, a.iprice AS total, a.iquantity AS qty, "
                             "CASE WHEN round(t.ref, 10) <> 0 THEN COALESCE(i.fRCost, 0) * 1.0 / t.ref ELSE 1.0 / t.n END AS share "
                             "FROM %1 i JOIN %2 a ON a.AreaID = i.AreaID "
                             "JOIN (SELECT AreaID, SUM(COALESCE(fRCost, 0)) AS ref, COUNT(*) AS n FROM %1 "
                             "WHERE AreaID IN (SELECT AreaID FROM %3) GROUP BY AreaID) t ON t.AreaID = i.AreaID) x "
                             "WHERE x.id = %1.AutoID")
                  .arg(items, area, handled),
              {qd, pd});
    // the rest on the largest line of each row
    c.execute(QStringLiteral("UPDATE %1 SET iPrice = iPrice + r.rest, "
                             "iUnitPrice = CASE WHEN COALESCE(r.qty, 0) = 0 THEN NULL ELSE round((iPrice + r.rest) * 1.0 / r.qty, ?) END "
                             "FROM (SELECT p.pick, round(COALESCE(a.iprice, 0), 2) - p.amount AS rest, a.iquantity AS qty "
                             "FROM (SELECT i.AreaID, MIN(i.AutoID) AS pick, MAX(s.amount) AS amount FROM %1 i "
                             "JOIN (SELECT AreaID, MAX(iPrice) AS top, SUM(iPrice) AS amount FROM %1 WHERE AreaID IN (SELECT AreaID FROM %3) "
                             "GROUP BY AreaID) s ON s.AreaID = i.AreaID AND i.iPrice = s.top GROUP BY i.AreaID) p "
                             "JOIN %2 a ON a.AreaID = p.AreaID) r WHERE r.pick = %1.AutoID AND round(r.rest, 2) <> 0")
                  .arg(items, area, handled),
              {pd});
}

void insertPricedItemLines(db::Connection &c, const QString &lines, const db::Params &params) {
    const QString area = sessionTableName(QStringLiteral("Qv_AccountArea"));
    const QString items = sessionTableName(QStringLiteral("Qv_AccountArea_Item"));
    const int qd = decimalsOption(c, "iStrsQuanDecDgt", 2), pd = decimalsOption(c, "iStrsPriDecDgt", 2);
    // The expressions of Qv_SP_CalItemPriceByAccIDpl, so that both price alike: each line's
    // share of its row's amount at cents, then the rest (the row's amount less the sum of those)
    // on the first of the largest lines; one ordering of a row's lines gives both that line and
    // the sum. The weights are summed by a window too: joined as sums per request, PostgreSQL
    // took the requests for one row and read all the sums again for every row.
    const QString priced =
        QStringLiteral("SELECT l.AreaID, l.iItemDetailID, l.iItemID, l.fRCost, l.fRQuantity, l.ord, a.iprice AS total, a.iquantity AS qty, "
                       "round(COALESCE(a.iprice, 0) * CASE WHEN round(SUM(COALESCE(l.fRCost, 0)) OVER w, 10) <> 0 "
                       "THEN COALESCE(l.fRCost, 0) * 1.0 / SUM(COALESCE(l.fRCost, 0)) OVER w ELSE 1.0 / COUNT(*) OVER w END, 2) AS price "
                       "FROM (%1) l INNER JOIN %2 a ON a.AreaID = l.AreaID WINDOW w AS (PARTITION BY l.AreaID)")
            .arg(lines, area);
    const QString withRest =
        QStringLiteral("SELECT p.*, CASE WHEN row_number() OVER w = 1 THEN round(COALESCE(p.total, 0), 2) - SUM(p.price) OVER w ELSE 0 END AS rest "
                       "FROM (%1) p WINDOW w AS (PARTITION BY p.AreaID ORDER BY p.price DESC, p.iItemDetailID, p.ord "
                       "ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)")
            .arg(priced);
    // the decimals come first in the text, the caller's values inside the lines' select
    db::Params all {qd, pd, pd};
    all << params;
    // in the order the procedure's callers insert them, so the ids run alike
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID, iItemDetailID, iItemID, fRCost, fRQuantity, iQuantity, iPrice, iUnitPrice) "
                             "SELECT r.AreaID, r.iItemDetailID, r.iItemID, r.fRCost, r.fRQuantity, "
                             "CASE WHEN r.fRQuantity IS NULL THEN NULL ELSE round(r.fRQuantity * COALESCE(r.qty, 0), ?) END, "
                             "CASE WHEN round(r.rest, 2) <> 0 THEN round(r.price + r.rest, 2) ELSE r.price END, "
                             "CASE WHEN COALESCE(r.qty, 0) = 0 THEN NULL WHEN round(r.rest, 2) <> 0 THEN round((r.price + r.rest) * 1.0 / r.qty, ?) "
                             "ELSE round(r.price * 1.0 / r.qty, ?) END "
                             "FROM (%2) r ORDER BY r.AreaID, r.iItemDetailID, r.ord")
                  .arg(items, withRest),
              all);
}

} // namespace suite

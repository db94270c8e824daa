/*
 * Builds a query that picks one standard price per ledger row, and an insert that joins that query
 * back to Qv_Subsidiary to write the split rows. StdPriceOfRows returns text only, so the values
 * for its where clause travel separately and InsertStdSplitRows binds them. Both take the five
 * cost columns from one list.
 */
#include "opening/QcStdSplit.h"

#include <QDateTime>
#include <QStringList>

namespace ledgerwick::qc {

namespace {

// InsertStdSplitRows pairs values with its column list by position, so this order must match it.
const char *const kStdCosts[] = {"fInvStdCost", "fLaborStdCost", "fManuFixCost", "fManuVarCost", "fOmCost"};

// The part's free items against the row's: NULL and '' are one value on both sides.
QString partKeyMatch() {
    QStringList key;
    for (int k = 1; k <= 10; ++k)
        key << QStringLiteral("COALESCE(bp.Free%1, '') = CASE WHEN i.bConfigFree%1 = 1 THEN COALESCE(t.cFree%1, '') ELSE '' END").arg(k);
    return key.join(QStringLiteral(" AND "));
}

} // namespace

QString StdPriceOfRows(const QString &ledger, const QString &where) {
    // A table name cannot be bound as a parameter; it becomes part of the text.
    db::requirePlainIdentifier(ledger);
    QStringList costs;
    for (const char *col : kStdCosts) costs << QStringLiteral("sp.") + QString::fromLatin1(col);
    // Matches are numbered per AutoID and only number 1 is kept: with parts 7 and 9 priced in the
    // same version, part 7 serves. One arg call fills all four places, so a %1 inside where is
    // left alone.
    return QStringLiteral("SELECT m.id, m.fInvStdCost, m.fLaborStdCost, m.fManuFixCost, m.fManuVarCost, m.fOmCost FROM "
                          "(SELECT t.AutoID AS id, %1, row_number() OVER (PARTITION BY t.AutoID ORDER BY v.CoVersion, bp.PartId) AS n "
                          "FROM %2 t INNER JOIN Inventory i ON i.cInvCode = t.cInvCode "
                          "INNER JOIN bas_part bp ON bp.InvCode = t.cInvCode AND %3 "
                          "INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId "
                          "INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND COALESCE(v.DefaultVer, 0) = 1 "
                          "WHERE %4) m WHERE m.n = 1")
        .arg(costs.join(QStringLiteral(", ")), ledger, partKeyMatch(), where);
}

int InsertStdSplitRows(db::Connection &c, const QString &where, const db::Params &params) {
    QStringList units, amounts;
    for (const char *col : kStdCosts) {
        const QString name = QString::fromLatin1(col);
        units << QStringLiteral("p.") + name;
        // A Null quantity or cost makes the amount 0, while the unit cost itself is copied as
        // Null.
        amounts << QStringLiteral("round(COALESCE(r.iAInQuantity, 0) * COALESCE(p.%1, 0), 2)").arg(name);
    }
    // The date's placeholder stands in the select list, ahead of those in where, so its value goes
    // first.
    db::Params all{db::dateTimeParam(QDateTime::currentDateTime())};
    all += params;
    return c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, "
                                    "fOmCost, fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, dCreateDate) "
                                    "SELECT r.AutoID, %1, %2, ? FROM Qv_Subsidiary r INNER JOIN (%3) p ON p.id = r.AutoID ORDER BY r.AutoID")
                         .arg(units.join(QStringLiteral(", ")), amounts.join(QStringLiteral(", ")),
                              StdPriceOfRows(QStringLiteral("Qv_Subsidiary"), where)),
                     all);
}

} // namespace ledgerwick::qc

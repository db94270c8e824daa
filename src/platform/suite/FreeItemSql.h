// SQL pieces on an item's ten free items, shared by the price-adjustment service and its import,
// which must price a line alike.
#pragma once

#include <QString>

namespace suite::freeitems {

// " AND (COALESCE(flags.bCheckFree1, 0) = 0 OR a.cFree1 = b.cFree1) ..." for the ten free items.
inline QString freeItemsMatch(const QString &flags, const QString &a, const QString &b) {
    QString s;
    for (int n = 1; n <= 10; ++n)
        s += QStringLiteral(" AND (COALESCE(%1.bCheckFree%4, 0) = 0 OR %2.cFree%4 = %3.cFree%4)").arg(flags, a, b).arg(n);
    return s;
}

// Free item n of a row as the item uses it: its own text (null as empty) or the empty text.
inline QString usedFree(const QString &flags, const QString &row, int n) {
    return QStringLiteral("CASE WHEN COALESCE(%1.bCheckFree%3, 0) = 1 THEN COALESCE(%2.cFree%3, '') ELSE '' END").arg(flags, row).arg(n);
}

// The highest archive price of row's item whose used free items equal the row's cFree1..cFree10
// (already those the item tracks, others empty), looked up once stock is summed: the archive
// (InvCheckFree) has no unique key, and joined before the sum a second row of one item would
// count its stock twice. `inventoryFilter` narrows the flags' join as the caller's own join of
// Inventory is narrowed.
inline QString archivePrice(const QString &row, const QString &inventoryFilter = QString()) {
    QString match;
    for (int n = 1; n <= 10; ++n)
        match += QStringLiteral(" AND ") + usedFree(QStringLiteral("AI"), QStringLiteral("AV"), n) + QStringLiteral(" = %1.cFree%2").arg(row).arg(n);
    return QStringLiteral("(SELECT MAX(AV.fInvRCost) FROM InvCheckFreeQv870 AV LEFT JOIN Inventory AI ON AI.cInvCode = AV.cInvCode%1 "
                          "WHERE AV.cInvCode = %2.cInvCode%3)")
        .arg(inventoryFilter, row, match);
}

} // namespace suite::freeitems

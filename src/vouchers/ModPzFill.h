// Shared pieces of the voucher-line fills: the lines table, the login year and the spellings
// every rule repeats.
#pragma once

#include "common/Session.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Tuning.h"

#include <QCryptographicHash>
#include <QString>

namespace ledgerwick::modpz::fill {

inline db::Connection &conn() { return session().db(); }
inline int year() { return session().loginYear(); }
// A caption or name written in the source.
inline QString T(const char *s) { return QString::fromUtf8(s); }

// The session's lines table, checked to be a plain name.
inline QString lines() {
    const QString t = session().strMakePzTable;
    db::requirePlainIdentifier(t);
    return t;
}

// A line "has no account" (spelt so that the planner can estimate it from the column's statistics).
inline QString noCode(const QString &t) { return QStringLiteral("(%1.cCode IS NULL OR %1.cCode = '')").arg(t); }

// The inventory of a line of table t, joined as ci (one row at most: the code is unique).
inline QString inventoryJoin(const QString &t) { return QStringLiteral("LEFT JOIN Inventory ci ON ci.cInvCode = %1.cInvCode").arg(t); }

// Set-up row s matches by class the line whose inventory is joined as ci: its class code is a
// leading part of the inventory's class (never when the code is empty or the inventory unknown).
inline QString classMatch(const QString &s) {
    return QStringLiteral("COALESCE(rtrim(%1.cInvCCode), '') <> '' AND rtrim(%1.cInvCCode) = substr(ci.cInvCCode, 1, length(rtrim(%1.cInvCCode)))")
        .arg(s);
}

// A key column of a set-up row that is left open.
inline QString isOpen(const QString &col) { return QStringLiteral("COALESCE(rtrim(%1), '') = ''").arg(col); }

// An index of a work table; the name is short and stands for the table (index names are global
// on PostgreSQL), and goes with the table.
inline void indexWorkTable(db::Connection &c, const QString &table, const char *suffix, const QStringList &columns) {
    const QByteArray h = QCryptographicHash::hash(table.toLower().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    db::createIndexIfMissing(c, QStringLiteral("ixw%1%2").arg(QString::fromLatin1(h), QString::fromLatin1(suffix)), table, columns);
}

inline QString identity(const db::Connection &c) { return db::identityColumn(c); }

// The digest of every line of table t (the document type's digest, else the type's name) as one
// expression over the line, named l, with its values and the look-ups it reads (joins, to follow
// "FROM ... l"); readsAccount when a digest names the line's account or its name, which must then
// be written first.
struct LineDigests {
    QString expr;
    db::Params params;
    QString joins;
    bool readsAccount = false;
};
LineDigests lineDigests(const QString &t);

// The currency of the purchase-side credit lines of table t: selects of (AutoID, cur, rate, fm),
// each with its values. A line meets at most one of them (they differ in document type, ledger
// flag, business type or settlement kind).
struct CurrencySource {
    QString select;
    db::Params params;
};
QList<CurrencySource> currencySources(const QString &t);

} // namespace ledgerwick::modpz::fill

// Helpers the members of the price-adjustment service share across its source files.
#pragma once

#include "db/Connection.h"
#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "suite/FreeItemSql.h"
#include "voucherform/CommonPublic.h"

#include <QDate>
#include <QString>

namespace pricejust::detail {

inline const QString kCard = QStringLiteral("Qv51");
inline const QString kModule = QStringLiteral("Qv");
inline const QString kByInventory = QStringLiteral("按存货核算");
inline const QString kByWarehouse = QStringLiteral("按仓库核算");

using suite::freeitems::freeItemsMatch;
using suite::freeitems::usedFree;
using suite::freeitems::archivePrice;

inline db::Recordset headRows(const db::XmlDoc &doc) { return voucherform::CommonPublic::instance().DomToRecordset(doc); }

inline db::Params priceMethods() { return {QStringLiteral("计划价法"), QStringLiteral("售价法")}; }

// The options object over the caller's connection (it stays the caller's).
inline options::OptionService optionsOn(db::Connection &c, int year) {
    return options::OptionService(db::DatabaseHelper(db::ConnectionPtr(&c, [](db::Connection *) {})), QString(), year, QDate());
}

// "yyyy-MM-dd" of a date value (text or date); "" for null.
inline QString dayText(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

// An option read as a Boolean: "True"/"False" in any case or a whole number.
inline bool optionTrue(const QVariant &v) {
    const QString t = v.toString().trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t.toInt() != 0;
}

// Names handed in by a caller: a work table of this connection's session, nothing else.
inline void requireWorkTable(db::Connection &c, const QString &name) {
    db::requirePlainIdentifier(name);
    if (!c.ownsWorkTable(name)) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Tallow.NotAWorkTable", {name}));
}

// The archive's price per item and the free items it tracks, one row however many archive rows
// share them (InvCheckFree has no unique key): joined row by row before stock is summed, a
// second row would count the stock twice. Columns cInvCode, uFree1..uFree10, fInvRCost; only
// the items `items` (SQL yielding codes) names; `inventoryFilter` narrows the flags' join as
// the caller's own join of Inventory is narrowed (an item outside it tracks no free item).
inline QString archivePrices(const QString &items, const QString &inventoryFilter = QString()) {
    QString used, group;
    for (int n = 1; n <= 10; ++n) {
        const QString e = usedFree(QStringLiteral("AI"), QStringLiteral("AV"), n);
        used += QStringLiteral(", %1 AS uFree%2").arg(e).arg(n);
        group += QStringLiteral(", ") + e;
    }
    return QStringLiteral("(SELECT AV.cInvCode%1, MAX(AV.fInvRCost) AS fInvRCost FROM InvCheckFreeQv870 AV LEFT JOIN Inventory AI "
                          "ON AI.cInvCode = AV.cInvCode%2 WHERE AV.cInvCode IN (%3) GROUP BY AV.cInvCode%4)")
        .arg(used, inventoryFilter, items, group);
}

// " AND price.uFree1 = <row's used free item 1> ..." joining archivePrices to a row.
inline QString archivePriceMatch(const QString &price, const QString &flags, const QString &row) {
    QString s;
    for (int n = 1; n <= 10; ++n) s += QStringLiteral(" AND %1.uFree%2 = ").arg(price).arg(n) + usedFree(flags, row, n);
    return s;
}

inline int digits(const QVariant &v, const char *name) {
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Tallow.NotANumber", {QString::fromLatin1(name)}));
    return n;
}

// The new prices per item and free items that Update reads.
inline const QString kResourceColumns =
    QStringLiteral("cWhCode VARCHAR(20), cInvCode VARCHAR(60), bRandom SMALLINT, iCJVACost NUMERIC(38,10), cFree1 VARCHAR(120), "
                   "cFree2 VARCHAR(120), cFree3 VARCHAR(120), cFree4 VARCHAR(120), cFree5 VARCHAR(120), cFree6 VARCHAR(120), "
                   "cFree7 VARCHAR(120), cFree8 VARCHAR(120), cFree9 VARCHAR(120), cFree10 VARCHAR(120)");

// Fills table (kResourceColumns) with the new prices of voucher id's saved lines, one row per
// item and the free items it tracks: a warehouse the service chose passes on, one that came
// from stock does not (the stock decides again). With priceDigits the prices are rounded to
// them, as the lines priced from the table round them (rounding again changes nothing).
// noFreeItems: the lines' items track none (linesTrackNoFreeItem), so no flags are read.
void fillRefreshInput(db::Connection &c, const QString &table, qint64 id, int priceDigits = -1, bool noFreeItems = false);

// Whether every line of voucher id is of an item on file whose ten free-item flags are all 0:
// the lines' free items then mask to empty texts and always match, and the statements over the
// lines can leave the flags (and the item, when read for them alone) out.
bool linesTrackNoFreeItem(db::Connection &c, qint64 id);

// The columns of the lines Update writes.
QString resultColumns();

} // namespace pricejust::detail

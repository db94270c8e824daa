// Helpers the members of the price-adjustment service share across its source files.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseHelper.h"
#include "options/OptionService.h"
#include "voucherform/CommonPublic.h"

#include <QDate>
#include <QString>

namespace pricejust::detail {

inline const QString kCard = QStringLiteral("Qv51");
inline const QString kModule = QStringLiteral("Qv");
inline const QString kByInventory = QStringLiteral("按存货核算");
inline const QString kByWarehouse = QStringLiteral("按仓库核算");

// " AND (COALESCE(flags.bCheckFree1, 0) = 0 OR a.cFree1 = b.cFree1) ..." for the ten free items.
inline QString freeItemsMatch(const QString &flags, const QString &a, const QString &b) {
    QString s;
    for (int n = 1; n <= 10; ++n)
        s += QStringLiteral(" AND (COALESCE(%1.bCheckFree%4, 0) = 0 OR %2.cFree%4 = %3.cFree%4)").arg(flags, a, b).arg(n);
    return s;
}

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

} // namespace pricejust::detail

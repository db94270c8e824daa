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

} // namespace pricejust::detail

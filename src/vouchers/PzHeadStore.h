// The account look-ups of the document selection in the set-ups of a year: inventory accounts
// by inventory, warehouse and class (Qv_HeadSet), the input-tax and freight accounts (Jq_InvCode)
// and the settlement-style accounts (Jq_SStyleCode). Codes are bound and compared without
// trailing blanks; where several rows answer, the longer class prefix comes first and then the
// older row.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace ledgerwick::pzhead {

// czyHead by inventory (with no warehouse: of a row with none), warehouse and class, class,
// warehouse; nothing when no row answers.
std::optional<QString> zyHead(db::Connection &c, int year, const QString &whCode, const QString &invClass, const QString &invCode);
// The same four steps over the rows whose account column (cInvHead, cEnDispHead, cOutHead) is
// filled, the first by inventory whatever the warehouse.
std::optional<QString> filledHead(db::Connection &c, int year, const QString &column, const QString &whCode, const QString &invClass,
                                  const QString &invCode);

// The input-tax and freight accounts of an inventory by the payables' basis (by inventory, or
// by each leading part of its class); the tax account falls back to the input-code set-up.
// DbError(Usage) "Y6.Qv.FrmP.BadPurBasis" when the basis is not a whole number.
struct PurHeads {
    QString tax, freight;
};
PurHeads purTaxHeads(db::Connection &c, int year, const QString &invCode);

// The account of a settlement style and currency name; "" when none.
QString settleStyleHead(db::Connection &c, int year, const QString &settleStyle, const QString &currencyName);

} // namespace ledgerwick::pzhead

// Shared procedures of the price-adjustment service: card of a voucher type and the next number.
#pragma once

#include "db/Recordset.h"
#include "host/CommonLogin.h"

#include <QString>

namespace pricejust::PubMod {

// "22" <-> "Qv51"; every other text gives "".
QString CardOfType(const QString &text, bool toCard);
// The next number by the card's rule (validate False previews, True takes it); "" when none
// could be had: it traps its own errors.
QString NextVoucherNumber(const host::CommonLoginPtr &moLogin, const QString &vouchType, const db::Recordset &rstHead,
                          bool validate, bool phase);

} // namespace pricejust::PubMod

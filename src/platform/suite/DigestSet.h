// The suite's voucher-digest set-up as the engine reads it: the digest elements of each document
// kind, in digest order, kept in Qv_DigestSet (the dialog that arranges them is DigestSetUI).
#pragma once

#include "db/Connection.h"

#include <QString>

namespace suite {

// One row per element of the kind, in digest order, with the field cfield (possibly none).
db::Recordset ReadDigestSet(db::Connection &c, const QString &module, const QString &kind);

} // namespace suite

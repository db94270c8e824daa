// Stands in for the payables product's running-number counters (Jq_CancelNo) and its procedure
// Jq_Proc_CancelNo. One counter row per type and flag; numbers only ever rise.
#pragma once

#include "db/Connection.h"

namespace suite {

// Reserves n numbers of the counter (type, flag) in one statement, creating the row when it is
// missing: the reserved numbers are the result + 1 .. result + n. A NULL counter counts as 0.
// Two sessions never receive the same numbers; n = 0 creates the row or leaves it as it is.
qint64 ReserveCancelNo(db::Connection &conn, const QString &type, const QString &flag, int n);

// The procedure: (@cType, @cFlag, @cID) -> @iNum, the next number of that counter.
qint64 Jq_Proc_CancelNo(db::Connection &conn, const QString &cType, const QString &cFlag, const QString &cID = {});

} // namespace suite

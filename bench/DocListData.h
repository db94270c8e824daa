// Costed documents for the voucher-workbench benchmarks: n documents of the year spread over
// purchase receipts, material issues, transfers, sales issues, receipt adjustments and goods
// shipped, each with posted source lines and ledger rows; one in seven already vouchered.
#pragma once

#include "db/Connection.h"

namespace bench {

// Replaces the documents of earlier calls. Returns the number of ledger and goods-shipped rows.
int writeDocuments(db::Connection &c, int year, int n);

} // namespace bench

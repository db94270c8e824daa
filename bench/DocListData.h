// Costed documents for the voucher-workbench benchmarks: n documents of the year spread over
// purchase receipts, material issues, transfers, sales issues, receipt adjustments, goods
// shipped, instalment dispatches, variance adjustments, direct-shipment sales and purchases,
// sales invoices settling goods shipped, goods-shipped credit adjustments, export refunds and
// write-down provisions, each with posted source lines, ledger rows and standard-cost splits;
// one in seven already vouchered.
#pragma once

#include "db/Connection.h"

namespace bench {

// Replaces the documents of earlier calls. Returns the number of ledger and goods-shipped rows.
int writeDocuments(db::Connection &c, int year, int n);

} // namespace bench

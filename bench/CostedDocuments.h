// Costed documents for the voucher-workbench benchmarks and the load driver: documents of the
// year spread over purchase receipts, material issues, transfers, sales issues, receipt
// adjustments, goods shipped, instalment dispatches, variance adjustments, direct-shipment sales
// and purchases, sales invoices settling goods shipped, goods-shipped credit adjustments, export
// refunds and write-down provisions, each with posted source lines, ledger rows and
// standard-cost splits; one in seven already vouchered. No widgets, so a display-less program
// links it.
#pragma once

#include "db/Connection.h"

namespace bench {

// Documents first .. first + n - 1 (ids and codes follow the number, so later calls add to the
// earlier ones), inside the caller's transaction. Returns the number of ledger and goods-shipped
// rows written.
int appendDocuments(db::Connection &c, int year, int first, int n);

// The documents not yet made ready as the vouchers need them: direct-purchase invoices approved
// and payable, receipt adjustments carrying their variance, excise refunds without excise.
void readyForVouchers(db::Connection &c);

// Set-ups that give every line the documents make an account, beside the demo's own (idempotent); readyForVouchers
// included.
void writeVoucherSetup(db::Connection &c, int year);

} // namespace bench

// The itemized ledger the report benchmarks read: warehouses, inventories, a class tree of cost
// items, a year's opening and movement rows of the detail ledger, and the split of every row
// into three cost items. Shared by the benchmarks of the itemized and reconciliation reports.
#pragma once

#include "db/Connection.h"

namespace bench {

struct ItemLedgerShape {
    int year = 2026;
    int rows = 100000;         // ledger rows of the year; a tenth of them openings
    int warehouses = 4;
    int inventories = 400;
};

// Replaces the ledger, its splits and the master rows the reports join with generated ones.
void writeItemLedger(db::Connection &c, const ItemLedgerShape &shape);

} // namespace bench

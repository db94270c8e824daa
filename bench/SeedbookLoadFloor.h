// The itemized opening's first load in plain SQL, shared by the benchmarks of the load and of
// the window: the work tables the product must make, the same work rows and split lines, the
// list numbered, the first page's three documents and the list totals read as recordsets.
#pragma once

#include "db/Connection.h"

namespace bench {

// The benchmarks' archives: 20 warehouses W0-W19, inventories INV0-INV399 with their sub records,
// each mapped to five item details of weights 1 to 5.
void seedbookBenchArchives(db::Connection &c);
// n opening rows of the year over those archives, each split into the five item details (every
// earlier ledger row goes).
void seedbookBenchOpenings(db::Connection &c, int year, int n);

// One pass, in one transaction, for the openings of the year with pages of `pageSize` rows.
void seedbookLoadFloorPass(db::Connection &c, int year, int pageSize);

} // namespace bench

// The itemized opening's first load in plain SQL, shared by the benchmarks of the load and of
// the window: the work tables the product must make, the same work rows and split lines, the
// list numbered, the first page's three documents and the list totals read as recordsets.
#pragma once

#include "db/Connection.h"

namespace bench {

// One pass, in one transaction, for the openings of the year with pages of `pageSize` rows.
void seedbookLoadFloorPass(db::Connection &c, int year, int pageSize);

} // namespace bench

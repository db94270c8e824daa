// Fills the workbench's line grid from the lines table: the lines in grid order, then the
// totals row of the two amount columns (decimal sums of the shown amounts).
#pragma once

#include "db/Connection.h"

#include <QString>

namespace controls {
class SuperGrid;
}

namespace ledgerwick::pz {

struct FillResult {
    bool ok = false;
    QString error;
    int lines = 0;
};

// The grid holds its caption row only (62 columns); an empty table leaves one empty row.
FillResult FillLinesGrid(controls::SuperGrid &grid, db::Connection &c, const QString &table, int quanDecimals,
                         const QString &totalsLabel);
// The totals row (the last one) from the line rows' amounts.
void WriteTotals(controls::SuperGrid &grid, const QString &totalsLabel);
void RebuildTotal(controls::SuperGrid &grid, int col);

} // namespace ledgerwick::pz

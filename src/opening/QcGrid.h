// The opening rows of a warehouse put into the opening-balance grid: rows appended in one
// model change, the totals row, and the colours of read-only columns and unused free items.
#pragma once

#include "opening/QcStore.h"

#include <QRgb>

#include <array>

namespace controls { class SuperGrid; }

namespace ledgerwick::qc {

constexpr QRgb kGrey = 0xE8E8E8;
constexpr QRgb kWhite = 0xFFFFFF;

// Free items 1-10 whose columns (6-15) are shown; false when none is.
bool GetShownFreeCols(const controls::SuperGrid &grid, std::array<bool, 10> &shown);

struct FillResult {
    Totals totals;
    bool ok = true;
    QString error;  // the database's text when !ok
};

// Appends the rows of the fill statement to a grid cut to its header row, then the totals row
// captioned `totalsCaption`, and colours the grid; the grid's locked state is kept.
FillResult FillQcGrid(controls::SuperGrid &grid, db::Connection &c, const Query &fill, const Decimals &dec,
                      const QString &totalsCaption);

// Moves the totals row (recognised by `term` in column 1) back to the bottom with its texts and
// colours; true when a row moved.
bool MoveTotalsRowLast(controls::SuperGrid &grid, const QString &term);

} // namespace ledgerwick::qc

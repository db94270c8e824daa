// The suite grid's sort setting, applied to the current column of a SuperGrid: 1 / 2 text
// ascending / descending, 3 / 4 numbers, 5 / 6 text ignoring case. The header row stays where
// it is; equal keys keep their order.
#pragma once

namespace controls {

class SuperGrid;

void SetGridSort(SuperGrid &grid, int setting);

} // namespace controls

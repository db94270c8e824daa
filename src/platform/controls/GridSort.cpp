/*
 * Reorders the model's rows in place by the text of the grid's current column, between the model's
 * two layout signals so that attached views redraw.
 */
#include "controls/GridSort.h"

#include "controls/SuperGrid.h"

#include <algorithm>

namespace controls {

void SetGridSort(SuperGrid &grid, int setting) {
    SuperGridModel &m = *grid.gridModel();
    const int col = grid.Col();
    if (setting < 1 || setting > 6 || col < 0 || col >= grid.Cols() || m.rows.size() < 2) return;
    // Odd settings ascend and even ones descend: 4 sorts numbers downwards, 5 sorts text upwards
    // ignoring case.
    const bool ascending = setting % 2 == 1;
    const bool numeric = setting == 3 || setting == 4;
    const Qt::CaseSensitivity cs = setting >= 5 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto key = [col](const SuperRow &r) { return r.cells().value(col); };
    emit m.layoutAboutToBeChanged();
    std::stable_sort(m.rows.begin(), m.rows.end(), [&](const SuperRow &a, const SuperRow &b) {
        if (!numeric) {
            const int cmp = QString::compare(key(a), key(b), cs);
            return ascending ? cmp < 0 : cmp > 0;
        }
        // Group commas are dropped first, so "1,234.50" compares as 1234.5; text that is no number
        // converts to 0.
        const double x = QString(key(a)).remove(QLatin1Char(',')).toDouble();
        const double y = QString(key(b)).remove(QLatin1Char(',')).toDouble();
        return ascending ? x < y : x > y;
    });
    emit m.layoutChanged();
}

} // namespace controls

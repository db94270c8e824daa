/*
 * Fills a grid with opening rows and a totals row, and can move that totals row back to the
 * bottom. The query's records stay in one shared text source; each listed row holds its index
 * there, and cell texts are made when the grid asks for them. Totals are summed in the loop that
 * builds the rows, and the rows reach the grid in one AppendRows call. Redraw is off during the
 * work, so each later way out turns it on again.
 */
#include "opening/QcGrid.h"

#include "controls/SuperGrid.h"
#include "db/DbError.h"

namespace ledgerwick::qc {

bool GetShownFreeCols(const controls::SuperGrid &grid, std::array<bool, 10> &shown) {
    bool any = false;
    for (int i = 0; i < 10; ++i) {
        shown[size_t(i)] = grid.ColWidth(ColFirstFree + i) > 0;
        any = any || shown[size_t(i)];
    }
    return any;
}

namespace {

// Hidden free columns get no colour entry at all.
void colourFree(controls::SuperRow &row, const std::array<bool, 10> &shown, const std::array<bool, 10> &used) {
    for (int j = 0; j < 10; ++j)
        if (shown[size_t(j)]) row.colors.insert(ColFirstFree + j, used[size_t(j)] ? kWhite : kGrey);
}

// The listed records, turned into cell texts row by row as the grid reads them.
struct Texts : controls::RowTextSource {
    Texts(QVector<QVector<QVariant>> r, const Decimals &d) : records(std::move(r)), dec(d) {}
    QStringList texts(int record) const override { return cellsOf(records.at(record), dec); }
    // Rows address this list by index, so it must not change while a row still holds the source.
    const QVector<QVector<QVariant>> records;
    const Decimals dec;
};

} // namespace

FillResult FillQcGrid(controls::SuperGrid &grid, db::Connection &c, const Query &fill, const Decimals &dec,
                      const QString &totalsCaption) {
    FillResult result;
    grid.setRedraw(false);
    std::array<bool, 10> shown{};
    const bool anyFree = GetShownFreeCols(grid, shown);
    QVector<controls::SuperRow> rows;
    try {
        auto source = std::make_shared<Texts>(c.query(fill.sql, fill.params).rows(), dec);
        const QVector<QVector<QVariant>> &records = source->records;
        rows.reserve(records.size() + 1);
        for (int i = 0; i < records.size(); ++i) {
            addToTotals(records[i], dec, result.totals);
            rows.append(controls::SuperRow(source, i));
            if (anyFree) colourFree(rows.last(), shown, freeUsedOf(records[i]));
        }
    } catch (const db::DbError &e) {
        result.ok = false;
        result.error = e.text();
        // Nothing has been appended at this point, but the grid still has to be drawn again.
        grid.setRedraw(true);
        return result;
    }
    // An empty result gets no totals row.
    if (!rows.isEmpty()) {
        controls::SuperRow total;
        total.setCells(totalsCells(result.totals, totalsCaption, dec));
        // the caption is no inventory: every shown free item counts as unused
        if (anyFree) colourFree(total, shown, {});
        rows.append(std::move(total));
    }
    const bool locked = grid.Locked();
    grid.AppendRows(std::move(rows));
    const int last = grid.Rows() - 1;
    auto column = [&](int col, QRgb colour) {
        if (grid.Rows() >= 2) grid.setRangeBackColor(1, col, last, col, colour);
    };
    for (int col : {2, 3, 4, 5}) column(col, kGrey);
    for (int col : {ColQuantity, ColUnitCost, ColAmount}) grid.setColAlignment(col, 7);
    for (int col = 16; col <= 31; ++col) column(col, kGrey);
    for (int col : {32, 36, 37, 41, 42, 45, 47, 49, 51, 53, 55, 89, 90, 91, 92}) column(col, kGrey);
    // Painted after the grey lists, so white wins where a list covers one of these columns.
    for (int col : {ColUnitCost, ColAmount}) column(col, kWhite);
    grid.setLocked(locked);
    grid.setRedraw(true);
    return result;
}

bool MoveTotalsRowLast(controls::SuperGrid &grid, const QString &term) {
    const int found = totalsRowToMove(grid.Rows(), [&](int r) { return grid.TextMatrix(r, ColInvCode); }, term);
    if (found < 1) return false;  // the header row is never moved
    grid.setRedraw(false);
    // The copy is appended before the old row goes, so found stays valid while it is read. With 5
    // rows and found = 2 the copy is row 5 and becomes row 4 after RemoveItem.
    grid.AddItem(QString());
    const int last = grid.Rows() - 1;
    for (int col = 0; col < grid.Cols(); ++col) {
        const QRgb colour = grid.cellBackColor(found, col);
        grid.setTextMatrix(last, col, grid.TextMatrix(found, col));
        grid.setCellBackColorAt(last, col, colour);
    }
    grid.RemoveItem(found);
    grid.setRedraw(true);
    grid.setRow(1);
    return true;
}

} // namespace ledgerwick::qc

/*
 * Runs the voucher-lines query, copies its records into the grid and keeps the totals row at the
 * bottom. The fill writes straight into the grid's model, then takes the totals from the text now
 * shown, so the lines must be in place before the totals are written. Grid row 0 stays outside the
 * sums and the last row holds the totals: 3 lines give 5 rows, lines in 1 to 3 and totals in 4.
 */
#include "vouchers/PzGrid.h"

#include "controls/SuperGrid.h"
#include "vouchers/PzStore.h"

namespace ledgerwick::pz {

FillResult FillLinesGrid(controls::SuperGrid &grid, db::Connection &c, const QString &table, int quanDecimals,
                         const QString &totalsLabel) {
    FillResult res;
    db::Recordset lines;
    try {
        lines = c.query(LinesQuery(table, quanDecimals));
    } catch (const db::DbError &e) {
        // A failed query returns before the grid is touched, so the previous rows stay on show.
        res.error = e.text();
        return res;
    }
    const int n = lines.RecordCount();
    if (n == 0) {
        grid.setRows(2);
        res.ok = true;
        return res;
    }
    // every line in one pass: amounts, quantities and dates take their shown form directly,
    // the rest the block fill's text; the totals row follows
    grid.setRows(n + 2);
    static const int formatted[] = {ColDebit, ColCredit, ColDebitQty, ColCreditQty, ColForMoney, ColVouDate, ColCodeFlag, 33, 35};
    const int cols = grid.Cols();
    // Bounds both the copy and the flags below: fields beyond the grid's width are dropped, and
    // columns beyond the query's fields get no text here.
    const int fields = std::min(cols, lines.fieldCount());
    QVector<bool> shown(fields, false);
    for (int col : formatted)
        if (col < fields) shown[col] = true;
    const auto &src = lines.rows();
    auto &rows = grid.gridModel()->rows;
    // the rows' cell arrays first: allocated between the small frees of the conversions, each
    // would make the allocator consolidate its free lists again
    for (int r = 0; r < n; ++r)
        if (rows[r].cells().size() < cols) rows[r].cells().resize(cols);
    for (int r = 0; r < n; ++r) {
        QStringList &cells = rows[r].cells();
        const QVector<QVariant> &rec = src[r];
        for (int col = 0; col < fields; ++col) {
            const QVariant &v = rec.at(col);
            cells[col] = shown[col] ? CellText(v, col, quanDecimals) : controls::SuperGrid::FieldText(v);
        }
    }
    // The cells were written behind the grid's back, so the model has to announce the change; its
    // row 0 is grid row 1.
    grid.gridModel()->cellsChanged(0, 0, n - 1, cols - 1);
    grid.setRow(1);
    grid.setCol(0);
    grid.setRowSel(1);
    grid.setColSel(0);
    if (n > 0) WriteTotals(grid, totalsLabel);
    res.ok = true;
    res.lines = n;
    return res;
}

void WriteTotals(controls::SuperGrid &grid, const QString &totalsLabel) {
    const int last = grid.Rows() - 1;
    if (last < 1) return;
    grid.setTextMatrix(last, 0, totalsLabel);
    for (int col : {int(ColDebit), int(ColCredit)}) {
        qint64 sum = 0;
        // Tells a column with no amounts, whose total stays blank, from one whose amounts sum to
        // zero.
        bool any = false;
        for (int r = 1; r < last; ++r) {
            const QString t = grid.TextMatrix(r, col);
            if (t.isEmpty()) continue;
            any = true;
            sum += CellCents(t);
        }
        grid.setTextMatrix(last, col, any ? CentsText(sum) : QString());
    }
    grid.setTextMatrix(last, ColDebitQty, QString());
    grid.setTextMatrix(last, ColCreditQty, QString());
}

// Re-adds one column after its cells changed; unlike the full totals, an all-blank column gets the
// text of zero.
void RebuildTotal(controls::SuperGrid &grid, int col) {
    const int R = grid.Rows();
    if (R < 2) return;
    qint64 sum = 0;
    for (int r = 1; r <= R - 2; ++r) sum += CellCents(grid.TextMatrix(r, col));
    grid.setTextMatrix(R - 1, col, CentsText(sum));
}

} // namespace ledgerwick::pz

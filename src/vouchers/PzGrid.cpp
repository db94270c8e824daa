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
        res.error = e.text();
        return res;
    }
    const int n = lines.RecordCount();
    if (n == 0) {
        grid.setRows(2);
        res.ok = true;
        return res;
    }
    // one block fill for every line; the totals row follows
    grid.setRows(n + 2);
    grid.setRow(1);
    grid.setCol(0);
    grid.setRowSel(n);
    grid.setColSel(kColCount - 1);
    grid.FillFromRecordset(lines);
    // amounts, quantities and dates in their shown form
    static const int formatted[] = {ColDebit, ColCredit, ColDebitQty, ColCreditQty, ColForMoney, ColVouDate, 33, 35};
    const auto &src = lines.rows();
    for (int col : formatted)
        for (int r = 0; r < n; ++r) {
            const QVariant &v = src[r].at(col);
            if (!v.isNull()) grid.gridModel()->rows[r].cells[col] = CellText(v, col, quanDecimals);
        }
    grid.gridModel()->cellsChanged(0, 0, n - 1, kColCount - 1);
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

void RebuildTotal(controls::SuperGrid &grid, int col) {
    const int R = grid.Rows();
    if (R < 2) return;
    qint64 sum = 0;
    for (int r = 1; r <= R - 2; ++r) sum += CellCents(grid.TextMatrix(r, col));
    grid.setTextMatrix(R - 1, col, CentsText(sum));
}

} // namespace ledgerwick::pz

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
    QVector<controls::SuperRow> rows(n + 1);
    for (int r = 0; r < n; ++r) {
        QStringList &cells = rows[r].cells;
        cells.reserve(kColCount);
        const auto &src = lines.rows()[r];
        for (int col = 0; col < kColCount; ++col) cells << CellText(src.value(col), col, quanDecimals);
    }
    rows[n].cells = QStringList(kColCount, QString());
    grid.AppendRows(std::move(rows));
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

/*
 * Fills a list grid from a recordset and lays per-cell background colours under its normal
 * painting. The colours sit in a hash keyed by row and column, data rows counting from 1;
 * paintCell looks them up on each paint, and a load drops them first because they belong to the
 * old rows.
 */
#include "controls/DocVouchList.h"

#include <QPainter>

namespace controls {

namespace {
// Row in the high 32 bits, column in the low; the quint32 casts keep a negative column's sign bits
// out of the row half.
quint64 cellKey(int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); }
} // namespace

void DocVouchList::LoadFromDom(const db::XmlDoc &doc) {
    ClearCellColors();
    if (!doc) {
        Clear();
        return;
    }
    BindRecordset(db::domToRecordset(doc));
}

void DocVouchList::SetCellBackColor(int r, int c, int bgr) {
    if (r < 1 || r >= Rows() || c < 0 || c >= Cols()) return;
    cellColors_.insert(cellKey(r, c), bgr);
    viewport()->update();
}

int DocVouchList::CellBackColor(int r, int c) const { return cellColors_.value(cellKey(r, c), -1); }

void DocVouchList::ClearCellColors() {
    cellColors_.clear();
    viewport()->update();
}

void DocVouchList::setTitle(const QString &t) {
    title_ = t;
    setAccessibleName(t);
}

void DocVouchList::SetTotals(const db::Recordset *rs) {
    totals_.clear();
    if (!rs || rs->isEmpty()) return;
    const QStringList names = rs->fieldNames();
    const QVector<QVariant> &row = rs->rows().first();
    for (int i = 0; i < names.size() && i < row.size(); ++i) totals_.insert(names[i].toLower(), VouchRows::text(row[i]));
}

void DocVouchList::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                             const QStyledItemDelegate *base) const {
    if (index.isValid()) {
        const int bgr = CellBackColor(index.row() + 1, index.column());
        // The lowest byte is red, so 0x0000FF fills red and 0xFF0000 blue. Filling comes first so
        // that the base draws over it.
        if (bgr >= 0) painter->fillRect(option.rect, QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff));
    }
    VouchList::paintCell(painter, option, index, base);
}

} // namespace controls

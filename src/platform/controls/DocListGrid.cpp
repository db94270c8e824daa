/*
 * Shows a recordset as a read-only table. DocListModel holds captions, rows and alignments, and
 * DocListGrid translates grid coordinates, where row 0 is the header, into model rows by
 * subtracting one. Data comes in through bind, which replaces the model's whole content; later
 * changes to texts, captions and order go through the model so that the view is told. Mouse, key,
 * cell and scroll events are turned into signals for the caller, which also gets cell positions
 * for its own editor.
 */
#include "controls/DocListGrid.h"

#include "controls/FigureWidths.h"
#include "controls/Twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace controls {

void DocListModel::reset(QStringList captions, QVector<QVector<QVariant>> rows) {
    beginResetModel();
    captions_ = std::move(captions);
    rows_ = std::move(rows);
    // Alignments start afresh here, so setColAlignment has to follow bind.
    align_ = QVector<Qt::Alignment>(captions_.size(), Qt::AlignLeft | Qt::AlignVCenter);
    endResetModel();
}

QVariant DocListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    // A row may be shorter than the caption list; value() then gives an empty cell.
    if (role == Qt::DisplayRole) return rows_[index.row()].value(index.column()).toString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(align_.value(index.column()));
    return {};
}

QVariant DocListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return captions_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString DocListModel::text(int row, int col) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_[row].value(col).toString();
}

void DocListModel::setText(int row, int col, const QString &text) {
    if (row < 0 || row >= rows_.size() || col < 0 || col >= captions_.size()) return;
    QVector<QVariant> &r = rows_[row];
    // Widens a short row to the full caption count, which the guard above has shown to exceed col.
    if (r.size() <= col) r.resize(captions_.size());
    r[col] = text;
    emit dataChanged(index(row, col), index(row, col));
}

void DocListModel::setCaption(int col, const QString &text) {
    if (col < 0 || col >= captions_.size()) return;
    captions_[col] = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void DocListModel::setAlignment(int col, Qt::Alignment a) {
    if (col < 0 || col >= align_.size()) return;
    align_[col] = a;
    if (!rows_.isEmpty()) emit dataChanged(index(0, col), index(static_cast<int>(rows_.size()) - 1, col));
}

// Compares cells as text, so "10" comes before "9". Rows with equal text keep their order in both
// directions, which allows sorting by a minor column first and a major one after it. The model
// reset makes the view drop its current cell.
void DocListModel::sortRows(int col, bool ascending) {
    beginResetModel();
    std::stable_sort(rows_.begin(), rows_.end(), [col, ascending](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        const int c = QString::compare(a.value(col).toString(), b.value(col).toString(), Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    endResetModel();
}

DocListGrid::DocListGrid(QWidget *parent) : QTableView(parent), model_(new DocListModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Without tracking, move events come only while a button is held, and MouseRow() would lag
    // behind the pointer.
    setMouseTracking(true);
    FigureWidths::attach(this);
}

void DocListGrid::bind(const db::Recordset &rs) { model_->reset(rs.fieldNames(), rs.rows()); }

// The rows move into the grid: a list of thousands of documents is not copied cell by cell.
void DocListGrid::bind(db::Recordset &&rs) {
    QStringList names = rs.fieldNames();
    model_->reset(std::move(names), std::move(rs).rows());
}

void DocListGrid::clear() { model_->reset({}, {}); }

QString DocListGrid::TextMatrix(int row, int col) const {
    if (row == 0) return model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return model_->text(row - 1, col);
}

void DocListGrid::setTextMatrix(int row, int col, const QString &text) {
    if (row == 0) model_->setCaption(col, text);
    else model_->setText(row - 1, col, text);
}

int DocListGrid::ColWidth(int col) const { return isColumnHidden(col) ? 0 : columnWidth(col) * kTwipsPerPixel; }

void DocListGrid::setColWidth(int col, int twips) {
    if (twips <= 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    // Whole pixels only: 100 twips become 6 pixels and read back as 90. Anything from 1 to 14 is
    // raised to one pixel.
    setColumnWidth(col, std::max(1, twips / kTwipsPerPixel));
}

void DocListGrid::setColAlignment(int col, Qt::Alignment a) { model_->setAlignment(col, a); }

void DocListGrid::Sort(int col, bool ascending) { model_->sortRows(col, ascending); }

int DocListGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 0; }
int DocListGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void DocListGrid::setRow(int row) {
    if (row < 1 || row > model_->rowCount()) return;
    setCurrentIndex(model_->index(row - 1, std::max(0, Col())));
}

void DocListGrid::setCol(int col) {
    if (col < 0 || col >= model_->columnCount()) return;
    // With no current cell Row() is 0, so the first data row is used.
    setCurrentIndex(model_->index(std::max(0, Row() - 1), col));
}

QRect DocListGrid::CellRect(int row, int col) const {
    if (row < 1) return {};
    QRect r = visualRect(model_->index(row - 1, col));
    // The rectangle from visualRect is relative to the viewport, which lies below the header.
    r.translate(viewport()->pos());
    return r;
}

int DocListGrid::TopRow() const {
    // A row partly scrolled out at the top still counts as the top row.
    const QModelIndex top = indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() + 1 : 0;
}

void DocListGrid::noteMouse(const QPoint &pos) {
    const QModelIndex at = indexAt(pos);
    mouseRow_ = at.isValid() ? at.row() + 1 : 0;
    mouseCol_ = at.isValid() ? at.column() : 0;
}

void DocListGrid::mousePressEvent(QMouseEvent *e) {
    // Noted before the base call, so that slots it triggers already see this cell in MouseRow()
    // and MouseCol().
    noteMouse(e->position().toPoint());
    QTableView::mousePressEvent(e);
}

void DocListGrid::mouseMoveEvent(QMouseEvent *e) {
    noteMouse(e->position().toPoint());
    QTableView::mouseMoveEvent(e);
}

void DocListGrid::mouseReleaseEvent(QMouseEvent *e) {
    QTableView::mouseReleaseEvent(e);
    // Comes after the base handling; a release over empty space gives no Click.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid()) emit Click();
}

void DocListGrid::keyPressEvent(QKeyEvent *e) {
    int key = e->key();
    // Printable keys are reported by character, so a typed "a" arrives as 97 and not as the key
    // code 65.
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) key = e->text().at(0).unicode();
    // Slots change key through the reference, so they must be connected directly. Only 0 has an
    // effect: any other new value leaves the event as it was.
    emit KeyPress(key);
    if (key == 0) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DocListGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (previous.isValid() && current != previous) emit LeaveCell();
    QTableView::currentChanged(current, previous);
}

void DocListGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Emitted after the contents have moved, so CellRect() already gives the new positions.
    emit Scroll();
}

} // namespace controls

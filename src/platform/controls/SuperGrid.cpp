/*
 * Presents an editable table whose row 0 is the caption row and whose data rows count from 1, on
 * top of a Qt table model that counts data rows from 0. The grid translates between the two
 * numberings, keeps the cursor and puts text, colours, alignments and column settings into the
 * model, which tells the views what to repaint. A second table view lies over the left edge for
 * the frozen columns and shares the model, the selection and the vertical scroll position. Typed
 * or picked text passes one validation step that stores it, asks a signal handler, then keeps,
 * replaces or restores it. Cursor moves made by code raise a flag that keeps the leave-row check
 * quiet. Handlers may delete the grid or its rows, which is why several emits are followed by a
 * QPointer or index test.
 */
#include "controls/SuperGrid.h"

#include "controls/FigureWidths.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QDate>
#include <QDateTime>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace controls {

namespace {

// Codes other than 4 and 7 fall to left, vertically centred, so an unknown code still gives a
// usable alignment.
Qt::Alignment qtAlignment(int a) {
    switch (a) {
    case 4: return Qt::AlignCenter;
    case 7: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A display format such as "#,##0.00" or "###0.00" on a number; any other text stays.
QString formatted(const QString &text, const QString &format) {
    if (format.isEmpty() || text.isEmpty()) return text;
    bool ok = false;
    const double v = QString(text).remove(QLatin1Char(',')).toDouble(&ok);
    if (!ok) return text;
    const int dot = int(format.indexOf(QLatin1Char('.')));
    // Decimals are the characters after the point, whatever they are: "#,##0.00" has 8 characters
    // with the point at 5, so 8 - 5 - 1 = 2. A format without a point rounds to a whole number.
    const int decimals = dot < 0 ? 0 : int(format.size()) - dot - 1;
    QString out = QString::number(v, 'f', decimals);
    if (!format.contains(QLatin1Char(','))) return out;
    // Commas go in from the point leftwards so that earlier inserts do not shift later positions:
    // "1234567.89" has its point at 7, gets commas at 4 and 1 and becomes "1,234,567.89". The sign
    // offset stops the loop before a minus: "-123456" gets one at 4, and position 1 is refused, so
    // "-,123,456" cannot arise.
    const int sign = out.startsWith(QLatin1Char('-')) ? 1 : 0;
    int point = int(out.indexOf(QLatin1Char('.')));
    if (point < 0) point = int(out.size());
    for (int i = point - 3; i > sign; i -= 3) out.insert(i, QLatin1Char(','));
    return out;
}

QString fieldText(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 gives "0.3" and not
    // "0.30000000000000004". From 1e15 upwards this notation changes to an exponent.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// model

int SuperGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows.size()); }

// A valid parent reports no children, since the table is flat.
int SuperGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns.size()); }

// A row may hold fewer cells than there are columns; value() reads a missing one as empty, so
// callers need no width check.
QString SuperGridModel::cell(int dataRow, int col) const {
    if (dataRow < 0 || dataRow >= rows.size()) return {};
    return rows[dataRow].cells().value(col);
}

// The cell's own colour wins over the column's, and the column's over the grid's. A cell without
// its own entry therefore follows a later change of the column colour.
QRgb SuperGridModel::colorOf(int dataRow, int col) const {
    if (dataRow >= 0 && dataRow < rows.size()) {
        if (const QRgb *own = rows[dataRow].colors.find(col)) return *own;
    }
    if (col >= 0 && col < columns.size() && columns[col].hasBackColor) return columns[col].backColor;
    return gridBack;
}

// The display role gives the formatted text and the edit role the stored one: with "#,##0.00" a
// cell holding "1234.5" shows "1,234.50", yet its editor works on "1234.5".
QVariant SuperGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // a merged run shows its text once: at its head, or in the top row while the head is scrolled away
        if (mergeMode != 0 && r != mergeTop && continuesAbove(r, c)) return QString();
        return shownText(r, c);
    case Qt::EditRole: return cell(r, c);
    case Qt::BackgroundRole: {
        const QRgb rgb = colorOf(r, c);
        // No brush for a cell in the grid's own colour, which leaves its background to the view.
        if (rgb == gridBack) return {};
        return QColor(rgb);
    }
    case Qt::TextAlignmentRole: {
        // An alignment set on the cell replaces the column's; without one the column's applies.
        return QVariant::fromValue(qtAlignment(rows[r].alignments.value(c, columns.value(c).alignment)));
    }
    default: return {};
    }
}

// A cell joins the one above when this column merges and the two rows agree in it and in the
// merging columns to its left. With columns 0 and 1 merging, rows (A, x) and (B, x) do not join in
// column 1, because column 0 differs. Columns that do not merge are skipped in the comparison. The
// row after the last one gives false, which paintCell() relies on to close the final run.
bool SuperGridModel::continuesAbove(int dataRow, int col) const {
    if (mergeMode == 0 || dataRow <= 0 || dataRow >= rows.size() || col < 0 || col >= columns.size() || !columns[col].merge)
        return false;
    const QStringList &here = rows[dataRow].cells(), &above = rows[dataRow - 1].cells();
    for (int c = 0; c <= col; ++c)
        if (columns[c].merge && here.value(c) != above.value(c)) return false;
    return true;
}

QString SuperGridModel::shownText(int dataRow, int col) const {
    return formatted(cell(dataRow, col), columns.value(col).format);
}

// Commits through the model take the same path as text set from code, so the change signals are
// the same. True comes back even if the text was already there.
bool SuperGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

QVariant SuperGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers count from 1, in step with the grid's own row numbers.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columns.size()) return {};
    if (role == Qt::DisplayRole) return columns[section].caption;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(qtAlignment(columns[section].headerAlignment));
    return {};
}

Qt::ItemFlags SuperGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Locking takes away editing alone; cells can still be selected and made current.
    if (!locked) f |= Qt::ItemIsEditable;
    return f;
}

void SuperGridModel::setCell(int dataRow, int col, const QString &text) {
    if (dataRow < 0 || dataRow >= rows.size() || col < 0 || col >= columns.size()) return;
    QStringList &cells = rows[dataRow].cells();
    // Short rows are widened on the first write past their end, to the full column count so that
    // it happens once per row.
    if (cells.size() <= col) cells.resize(columns.size());
    // Unchanged text raises no signal, so refilling a grid with the same values costs no repaint.
    if (cells[col] == text) return;
    cells[col] = text;
    // merged: the row below may join or leave the run, in this column and those to its right
    const bool merged = mergeMode != 0 && dataRow + 1 < rows.size();
    if (holding_) {
        cellsChanged(dataRow, col, merged ? dataRow + 1 : dataRow, merged ? int(columns.size()) - 1 : col);
        return;
    }
    const QModelIndex i = index(dataRow, col);
    // No role list here means all roles may have changed, over the block from this cell to the
    // last column of the next row.
    if (merged) emit dataChanged(i, index(dataRow + 1, int(columns.size()) - 1));
    else emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

// Rows that are already short stay short, because cell() reads the gap as empty and setCell()
// widens on demand. The reset also makes the grid apply the column widths again, through the
// modelReset connection in its constructor.
void SuperGridModel::setColumnCount(int n) {
    n = std::max(0, n);
    beginResetModel();
    columns.resize(n);
    for (auto &r : rows)
        if (r.waiting() || r.cells().size() > n) r.setWidth(n);
    endResetModel();
}

// The count is of data rows, without the caption row. The begin and end calls must enclose the
// change and name the exact range, or the views' indexes and selection go out of step with the
// rows.
void SuperGridModel::resizeRows(int n) {
    n = std::max(0, n);
    if (n < rows.size()) {
        beginRemoveRows({}, n, int(rows.size()) - 1);
        rows.resize(n);
        endRemoveRows();
    } else if (n > rows.size()) {
        beginInsertRows({}, int(rows.size()), n - 1);
        rows.resize(n);
        endInsertRows();
    }
}

void SuperGridModel::appendRows(QVector<SuperRow> add) {
    // An empty insert would announce a last row before its first, which Qt does not allow.
    if (add.isEmpty()) return;
    beginInsertRows({}, int(rows.size()), int(rows.size() + add.size()) - 1);
    rows.append(std::move(add));
    endInsertRows();
}

void SuperGridModel::insertRowAt(int at, SuperRow row) {
    at = std::clamp(at, 0, int(rows.size()));
    beginInsertRows({}, at, at);
    rows.insert(at, std::move(row));
    endInsertRows();
}

// Opens a gap of blank rows first and then moves the new rows into it, so their contents are not
// copied. The block goes in under one insert notice instead of one per row.
void SuperGridModel::insertRowsAt(int at, QVector<SuperRow> add) {
    if (add.isEmpty()) return;
    at = std::clamp(at, 0, int(rows.size()));
    beginInsertRows({}, at, at + int(add.size()) - 1);
    rows.insert(at, add.size(), SuperRow());
    std::move(add.begin(), add.end(), rows.begin() + at);
    endInsertRows();
}

void SuperGridModel::removeRowAt(int at) {
    if (at < 0 || at >= rows.size()) return;
    beginRemoveRows({}, at, at);
    rows.removeAt(at);
    endRemoveRows();
}

// Collects changes into one rectangle while on and announces it once when turned off. Calls do not
// nest: a second "on" is ignored and the first "off" ends the hold.
void SuperGridModel::holdChanges(bool on) {
    if (on == holding_) return;
    holding_ = on;
    if (on) {
        // An end before the start marks the rectangle as empty; cellsChanged() tests for this to
        // know that the next change is the first one.
        heldR1 = heldC1 = 0;
        heldR2 = heldC2 = -1;
        return;
    }
    // to the last row: rows added or removed meanwhile moved the changed ones
    if (heldR2 >= heldR1 && heldC2 >= heldC1)
        cellsChanged(heldR1, heldC1, std::max(heldR2, int(rows.size()) - 1), heldC2, std::exchange(heldRoles_, {}));
}

// During a hold, changes grow one enclosing rectangle: cell (2, 1) followed by (5, 3) gives rows 2
// to 5 and columns 1 to 3. Outside a hold, the range is announced at once. Inserted and removed
// rows are not held back; they have their own notices.
void SuperGridModel::cellsChanged(int r1, int c1, int r2, int c2, const QList<int> &roles) {
    if (holding_) {
        if (heldR2 < heldR1) {
            heldR1 = r1, heldC1 = c1, heldR2 = r2, heldC2 = c2;
            heldRoles_ = roles;
        } else {
            heldR1 = std::min(heldR1, r1), heldC1 = std::min(heldC1, c1);
            heldR2 = std::max(heldR2, r2), heldC2 = std::max(heldC2, c2);
            // An empty role list means every role, so it must win over a named one. A colour
            // change followed by a text change ends with no list, and the views refresh both.
            if (roles.isEmpty() || heldRoles_.isEmpty()) heldRoles_.clear();
            else
                for (int role : roles)
                    if (!heldRoles_.contains(role)) heldRoles_ << role;
        }
        return;
    }
    if (rows.isEmpty() || columns.isEmpty()) return;
    // Held positions can lie beyond the table once rows or columns have gone, so both corners are
    // clamped; the test above makes sure there is a cell to clamp to.
    emit dataChanged(index(std::clamp(r1, 0, int(rows.size()) - 1), std::clamp(c1, 0, int(columns.size()) - 1)),
                     index(std::clamp(r2, 0, int(rows.size()) - 1), std::clamp(c2, 0, int(columns.size()) - 1)), roles);
}

// ---------------------------------------------------------------------------------------------
// grid

// The frozen columns never edit; they paint as the grid's own cells do.
class FrozenCellDelegate : public QStyledItemDelegate {
public:
    explicit FrozenCellDelegate(SuperGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Passes itself along so that the standard painting runs on this delegate, while the merge
        // lines come from the grid.
        grid_->paintCell(painter, option, index, this);
    }

private:
    SuperGrid *grid_;
};

SuperGrid::SuperGrid(QWidget *parent) : EditableGrid(parent), model_(new SuperGridModel(this)) {
    // The model goes in first because the view makes its selection model at this point, and the
    // frozen view takes that one over further down.
    setModel(model_);
    returnMovesOn_ = true;
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    // fixed row heights: the view never measures rows, which keeps 20,000 rows fast
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    frozenView_ = new QTableView(this);
    frozenView_->setObjectName(QStringLiteral("FrozenColumns"));
    frozenView_->setModel(model_);
    frozenView_->setItemDelegate(new FrozenCellDelegate(this));
    // Must follow the frozen view's own setModel(), which installs a fresh selection model.
    // Sharing one gives both views the same current cell and selection.
    frozenView_->setSelectionModel(selectionModel());
    // Keys stay with the grid: the overlay takes no focus and opens no editors.
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->verticalHeader()->hide();
    frozenView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozenView_->hide();
    // a click on a frozen cell is a click on the grid: the same edit end and row check
    frozenView_->viewport()->installEventFilter(this);
    // The two scroll bars drive each other. The loop ends by itself, as a slider emits
    // valueChanged only when its value really changes.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &SuperGrid::mergeTopChanged);
    // After a reset the column settings in the model are the reference, so widths and hidden
    // columns are set from them again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < model_->columns.size(); ++c) applyColumn(c);
        updateFrozen();
    });
    // Writes a dragged width back to the model in twips, in whole pixels. Hidden or zero-sized
    // sections are left out, so hiding a column does not overwrite its stored width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical >= 0 && logical < model_->columns.size() && size > 0 && !isColumnHidden(logical))
            model_->columns[logical].widthTwips = size * kTwipsPerPixel;
        if (logical < frozen_) updateFrozen();
    });
    FigureWidths::attach(this);
}

SuperGrid::~SuperGrid() = default;

// Counts the caption row: five data rows make Rows() 6, and an empty grid has 1.
int SuperGrid::Rows() const { return int(model_->rows.size()) + 1; }

// The count includes the caption row, so setRows(6) leaves five data rows and 1 or less leaves
// none. An open edit is dropped first, since its row may be among those cut away.
void SuperGrid::setRows(int n) {
    cancelEdit();
    inLeaveCheck_ = true;  // rows cut away are not left by the user
    model_->resizeRows(std::max(1, n) - 1);
    inLeaveCheck_ = false;
    if (model_->rows.isEmpty()) setCurrentIndex({});
}

int SuperGrid::Cols() const { return int(model_->columns.size()); }

void SuperGrid::setCols(int n) { model_->setColumnCount(n); }

void SuperGrid::setFrozenCols(int n) {
    // Clamped to the columns present now, so the column count has to be set before the frozen
    // count.
    frozen_ = std::clamp(n, 0, Cols());
    updateFrozen();
}

// Gives 0 for the caption row and also when there is no current cell; callers use r < 1 to cover
// both.
int SuperGrid::Row() const {
    if (onHeader_) return 0;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Row 0 only raises a flag and leaves the current cell where it is. Data rows move the current
// cell within its column; rows out of range are ignored.
void SuperGrid::setRow(int r) {
    if (r == 0) {
        onHeader_ = true;  // the header row: cell calls address the captions
        return;
    }
    if (r < 1 || r > int(model_->rows.size())) return;
    // Cleared here as well as in currentChanged(), because going back to the cell that is still
    // current raises no change.
    onHeader_ = false;
    const int c = std::max(0, Col());
    inLeaveCheck_ = true;  // moving the cursor from code is not the user leaving the row
    setCurrentIndex(model_->index(r - 1, std::min(c, std::max(0, Cols() - 1))));
    inLeaveCheck_ = false;
}

// On the caption row, or without a current cell, the remembered column answers, so setCol() still
// has an effect there.
int SuperGrid::Col() const {
    const QModelIndex i = currentIndex();
    return !onHeader_ && i.isValid() ? i.column() : col0_;
}

void SuperGrid::setCol(int c) {
    if (c < 0 || c >= Cols()) return;
    col0_ = c;
    const QModelIndex i = currentIndex();
    if (i.isValid() && !onHeader_) {
        inLeaveCheck_ = true;
        setCurrentIndex(model_->index(i.row(), c));
        inLeaveCheck_ = false;
    }
}

// the end of the selected block that is not the current cell
int SuperGrid::RowSel() const {
    const QModelIndex cur = currentIndex();
    if (onHeader_ || !cur.isValid() || !selectionModel()) return Row();
    const QItemSelection sel = selectionModel()->selection();
    // With the current cell in data row 2 and a block over rows 2 to 5, the far end is 5 and the
    // result 6; with the current cell in row 5 it is the top, giving 3. A current cell that lies
    // in no selected range falls back to Row().
    for (const QItemSelectionRange &r : sel)
        if (r.contains(cur)) return (r.top() == cur.row() ? r.bottom() : r.top()) + 1;
    return Row();
}

int SuperGrid::ColSel() const {
    const QModelIndex cur = currentIndex();
    if (onHeader_ || !cur.isValid() || !selectionModel()) return Col();
    const QItemSelection sel = selectionModel()->selection();
    for (const QItemSelectionRange &r : sel)
        if (r.contains(cur)) return r.left() == cur.column() ? r.right() : r.left();
    return Col();
}

void SuperGrid::setRowSel(int r) { selectBlock(r, ColSel()); }

void SuperGrid::setColSel(int c) { selectBlock(RowSel(), c); }

// Spans the block between the current cell and the given corner, in either direction. It changes
// the selection and not the current cell, so setRowSel() followed by setColSel() extends from the
// same anchor. The corner is clamped to the table.
void SuperGrid::selectBlock(int rowSel, int colSel) {
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || model_->rows.isEmpty() || Cols() == 0) return;
    const int r = std::clamp(rowSel, 1, int(model_->rows.size())) - 1;
    const int c = std::clamp(colSel, 0, Cols() - 1);
    selectionModel()->select(QItemSelection(model_->index(std::min(r, cur.row()), std::min(c, cur.column())),
                                            model_->index(std::max(r, cur.row()), std::max(c, cur.column()))),
                             QItemSelectionModel::ClearAndSelect);
}

// rowAt() gives -1 if no row lies at the top edge, which turns into 0 here.
int SuperGrid::TopRow() const { return rowAt(0) + 1; }

// Returns the stored text without the column's format; row 0 is the caption. Positions outside the
// table give an empty string.
QString SuperGrid::TextMatrix(int r, int c) const {
    if (r == 0) return model_->columns.value(c).caption;
    return model_->cell(r - 1, c);
}

// Checks the row itself because it goes straight to the row object, past the range check in
// cell().
QString SuperGrid::PeekText(int r, int c) const {
    if (r == 0) return model_->columns.value(c).caption;
    if (r < 1 || r > int(model_->rows.size())) return {};
    return model_->rows[r - 1].peek(c);
}

// Text set from code is stored as it is, without raising ValidateCell. A row outside the table is
// dropped by setCell().
void SuperGrid::setTextMatrix(int r, int c, const QString &text) {
    if (c < 0 || c >= Cols()) return;
    if (r == 0) {
        model_->columns[c].caption = text;
        emit model_->headerDataChanged(Qt::Horizontal, c, c);
        return;
    }
    model_->setCell(r - 1, c, text);
}

int SuperGrid::ColWidth(int c) const { return model_->columns.value(c).widthTwips; }

void SuperGrid::setColWidth(int c, int twips) {
    if (c < 0 || c >= Cols()) return;
    model_->columns[c].widthTwips = std::max(0, twips);
    applyColumn(c);
    if (c < frozen_) updateFrozen();
}

// Width 0 means hidden. A positive width gets at least one pixel, because a width below one pixel
// would divide to 0 and make the column vanish without being marked hidden.
void SuperGrid::applyColumn(int c) {
    const int w = model_->columns[c].widthTwips;
    setColumnHidden(c, w == 0);
    if (w > 0) setColumnWidth(c, std::max(1, w / kTwipsPerPixel));
}

int SuperGrid::ColAlignment(int c) const { return model_->columns.value(c).alignment; }

void SuperGrid::setColAlignment(int c, int alignment) {
    if (c < 0 || c >= Cols()) return;
    model_->columns[c].alignment = alignment;
    model_->cellsChanged(0, c, int(model_->rows.size()) - 1, c, {Qt::TextAlignmentRole});
}

// Answers for the current cell: its own alignment, else the column's. On the caption row, or with
// no current cell, it is the caption alignment, and 1, which draws as left, if the column is out
// of range.
int SuperGrid::CellAlignment() const {
    const int c = Col();
    if (c < 0 || c >= Cols()) return 1;
    const int r = Row();
    if (r == 0) return model_->columns[c].headerAlignment;
    return model_->rows[r - 1].alignments.value(c, model_->columns[c].alignment);
}

void SuperGrid::setCellAlignment(int alignment) {
    const int c = Col();
    if (c < 0 || c >= Cols()) return;
    const int r = Row();
    // Row() is 0 without a current cell too, so in that state the call sets the caption alignment
    // of the remembered column.
    if (r == 0) {
        model_->columns[c].headerAlignment = alignment;
        emit model_->headerDataChanged(Qt::Horizontal, c, c);
        return;
    }
    model_->rows[r - 1].alignments[c] = alignment;
    model_->cellsChanged(r - 1, c, r - 1, c, {Qt::TextAlignmentRole});
}

void SuperGrid::setCellAlignmentAt(int r, int c, int alignment) {
    if (r < 1 || r > int(model_->rows.size()) || c < 0 || c >= Cols()) return;
    model_->rows[r - 1].alignments[c] = alignment;
    model_->cellsChanged(r - 1, c, r - 1, c, {Qt::TextAlignmentRole});
}

QRgb SuperGrid::cellBackColor(int r, int c) const { return r < 1 ? model_->gridBack : model_->colorOf(r - 1, c); }

QRgb SuperGrid::CellBackColor() const { return cellBackColor(Row(), Col()); }

void SuperGrid::setCellBackColor(QRgb color) {
    const int r = Row(), c = Col();
    if (r < 1 || c < 0 || c >= Cols()) return;
    // Drops the alpha byte, since data() and isTabStop() compare colours as whole numbers:
    // 0xFFFF0000 and 0x00FF0000 both become 0xFF0000.
    model_->rows[r - 1].colors[c] = color & 0xFFFFFF;
    model_->cellsChanged(r - 1, c, r - 1, c, {Qt::BackgroundRole});
}

void SuperGrid::setCellBackColorAt(int r, int c, QRgb color) {
    if (r < 1 || r > int(model_->rows.size()) || c < 0 || c >= Cols()) return;
    model_->rows[r - 1].colors[c] = color & 0xFFFFFF;
    model_->cellsChanged(r - 1, c, r - 1, c, {Qt::BackgroundRole});
}

// Sets many colours in one row with a single change notice. Pairs are gathered while the columns
// rise and handed over as a batch once one does not: columns 1, 3, 2 go in as {1, 3} and then {2}.
// A repeated column starts a new batch too, so columns within a batch strictly increase.
void SuperGrid::setRowBackColors(int r, const QVector<QPair<int, QRgb>> &colours) {
    if (r < 1 || r > int(model_->rows.size()) || colours.isEmpty()) return;
    int first = Cols(), last = -1;
    QVector<QPair<int, QRgb>> sorted;
    sorted.reserve(colours.size());
    for (const auto &[c, colour] : colours) {
        if (c < 0 || c >= Cols()) continue;
        if (!sorted.isEmpty() && sorted.last().first >= c) {  // out of order: column by column
            auto &cells = model_->rows[r - 1].colors;
            cells.insertSorted(sorted);
            sorted.clear();
        }
        sorted.append({c, colour & 0xFFFFFF});
        first = std::min(first, c);
        last = std::max(last, c);
    }
    model_->rows[r - 1].colors.insertSorted(sorted);
    // If no column was in range, last is still -1 and nothing is announced. Otherwise the notice
    // runs from the lowest to the highest column touched.
    if (last >= first) model_->cellsChanged(r - 1, first, r - 1, last, {Qt::BackgroundRole});
}

// Corners are clamped to the data rows and columns. In a grid without data rows nothing is set,
// not even a column colour. Rows 1 to n cover whole columns, and rows added later then show the
// colour too, because colorOf() falls back to the column.
void SuperGrid::setRangeBackColor(int r1, int c1, int r2, int c2, QRgb color) {
    color &= 0xFFFFFF;
    const int n = int(model_->rows.size());
    r1 = std::max(1, r1);
    r2 = std::min(n, r2);
    c1 = std::max(0, c1);
    c2 = std::min(Cols() - 1, c2);
    if (r1 > r2 || c1 > c2) return;
    for (int c = c1; c <= c2; ++c) {
        if (r1 == 1 && r2 == n) {
            // a whole column: one colour for the column, the cells' own colours give way
            model_->columns[c].backColor = color;
            model_->columns[c].hasBackColor = true;
            // Cell colours win in colorOf(), so old ones have to go or they would show through the
            // new column colour.
            for (auto &row : model_->rows) row.colors.remove(c);
        } else {
            for (int r = r1; r <= r2; ++r) model_->rows[r - 1].colors[c] = color;
        }
    }
    model_->cellsChanged(r1 - 1, c1, r2 - 1, c2, {Qt::BackgroundRole});
}

// A limit of 0 or less leaves the editor's own maximum in place; setUpEditor() applies positive
// values alone.
void SuperGrid::setColMaxLength(int c, int n) {
    if (c >= 0 && c < Cols()) model_->columns[c].maxLength = n;
}
int SuperGrid::ColMaxLength(int c) const { return model_->columns.value(c).maxLength; }
// Kind 1 is the one that cellReferences() accepts.
void SuperGrid::setColButtonKind(int c, int kind) {
    if (c >= 0 && c < Cols()) model_->columns[c].buttonKind = kind;
}
int SuperGrid::ColButtonKind(int c) const { return model_->columns.value(c).buttonKind; }
// Kind 4 gives the cell editor a validator for numbers.
void SuperGrid::setColInputKind(int c, int kind) {
    if (c >= 0 && c < Cols()) model_->columns[c].inputKind = kind;
}
int SuperGrid::ColInputKind(int c) const { return model_->columns.value(c).inputKind; }
void SuperGrid::setColFormat(int c, const QString &format) {
    if (c >= 0 && c < Cols()) model_->columns[c].format = format;
}
QString SuperGrid::ColFormat(int c) const { return model_->columns.value(c).format; }

void SuperGrid::setColNumeric(int c, int digits, int second, int kind, int decimals, const QString &separator) {
    if (c < 0 || c >= Cols()) return;
    SuperColumn &col = model_->columns[c];
    col.numDigits = digits;
    col.numSecond = second;
    col.numKind = kind;
    // Kind 3 has no decimals, whatever the caller passes.
    col.numDecimals = kind == 3 ? 0 : decimals;
    col.numSeparator = separator;
}
int SuperGrid::ColDecimals(int c) const { return model_->columns.value(c).numDecimals; }

// A fixed span, independent of the merge mode that joins equal texts. Both views need it, or a
// merged cell in the frozen columns would look split in the overlay.
void SuperGrid::MergeCells(int r, int c, int rowSpan, int colSpan) {
    if (r < 1 || c < 0) return;
    setSpan(r - 1, c, std::max(1, rowSpan), std::max(1, colSpan));
    frozenView_->setSpan(r - 1, c, std::max(1, rowSpan), std::max(1, colSpan));
}

// Mode 0 turns merging off, and other values are treated alike here. The top row is worked out
// again at once, because data() needs it to decide where a run shows its text.
void SuperGrid::setMergeMode(int mode) {
    model_->mergeMode = mode;
    // merged runs draw their own lines: no line between the cells of one run
    setShowGrid(mode == 0);
    frozenView_->setShowGrid(mode == 0);
    mergeTopChanged();
}

void SuperGrid::setMergeCol(int c, bool on) {
    if (c < 0 || c >= Cols()) return;
    model_->columns[c].merge = on;
    // The notice reaches to the last column because continuesAbove() compares the merging columns
    // to the left, so runs further right can split or join as well.
    if (model_->mergeMode != 0) model_->cellsChanged(0, c, int(model_->rows.size()) - 1, Cols() - 1);
}

// Runs on each vertical scroll. Scrolling repaints just the strip that comes into view, yet the
// text of a run has to move to the new top row, so both views are repainted in full.
void SuperGrid::mergeTopChanged() {
    const int top = rowAt(0);
    model_->mergeTop = top < 0 ? 0 : top;
    if (model_->mergeMode == 0) return;
    viewport()->update();
    frozenView_->viewport()->update();
}

void SuperGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          const QStyledItemDelegate *base) const {
    // The qualified call skips virtual dispatch. A plain paint() on the frozen delegate would come
    // back here and recurse without end.
    base->QStyledItemDelegate::paint(painter, option, index);
    if (model_->mergeMode == 0) return;
    // The views' own grid is off in merge mode, so the lines are drawn here in the colour the
    // style gives for table grids.
    const int hint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    painter->save();
    painter->setPen(QColor::fromRgba(static_cast<QRgb>(hint)));
    const QRect r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    // The lower line is left out when the next row continues the run, which makes the run look
    // like one cell. After the last row nothing continues, so the table gets its bottom edge.
    if (!model_->continuesAbove(index.row() + 1, index.column())) painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

void SuperGrid::setColInputFormat(int c, int length, int flag, int kind, int last) {
    if (c < 0 || c >= Cols()) return;
    SuperColumn &col = model_->columns[c];
    col.maxLength = std::max(0, length);
    col.buttonKind = flag == 1 ? 1 : 0;
    col.inputKind = kind;
    // The last argument counts for kind 4 alone; for other kinds the earlier number of decimals
    // stays.
    if (kind == 4) col.numDecimals = std::max(0, last);
}

QString SuperGrid::FieldText(const QVariant &v) { return fieldText(v); }

// Copies records into the selected block, starting at the recordset's current position and without
// moving it. The block, the records left and the field count limit each other: rows 2 to 6
// selected and a set of 10 standing at 7 fill three rows, 2 to 4. Cells beyond that keep their
// text. On the caption row nothing is filled.
void SuperGrid::FillFromRecordset(const db::Recordset &rs) {
    const int n = int(model_->rows.size());
    if (n == 0 || Cols() == 0) return;
    int r1 = Row(), r2 = RowSel(), c1 = Col(), c2 = ColSel();
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(1, r1);
    r2 = std::min(n, r2);
    c1 = std::max(0, c1);
    c2 = std::min(Cols() - 1, c2);
    const int first = std::max(0, rs.AbsolutePosition());
    const int records = std::min(r2 - r1 + 1, rs.RecordCount() - first);
    const int fields = std::min(c2 - c1 + 1, rs.fieldCount());
    if (records <= 0 || fields <= 0) return;
    const QVector<QVector<QVariant>> &data = rs.rows();
    for (int i = 0; i < records; ++i) {
        // Writes to the cells directly, without validation or a notice per cell; one notice for
        // the filled block follows the loop.
        QStringList &cells = model_->rows[r1 - 1 + i].cells();
        if (cells.size() < Cols()) cells.resize(Cols());
        const QVector<QVariant> &record = data[first + i];
        for (int k = 0; k < fields; ++k) cells[c1 + k] = fieldText(record.at(k));
    }
    model_->cellsChanged(r1 - 1, c1, r1 - 2 + records, c1 + fields - 1);
}

void SuperGrid::setMousePointer(int p) {
    pointer_ = p;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (p) {
    case 2: shape = Qt::CrossCursor; break;
    case 3: shape = Qt::IBeamCursor; break;
    case 11: shape = Qt::WaitCursor; break;
    case 12: shape = Qt::ForbiddenCursor; break;
    case 13: shape = Qt::BusyCursor; break;
    case 15: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    // The overlay covers part of the grid, so its viewport needs the same cursor. Pointer 0 goes
    // back to the inherited cursor, and codes not listed show the arrow.
    for (QWidget *w : {viewport(), frozenView_->viewport()}) {
        if (p == 0) w->unsetCursor();
        else w->setCursor(shape);
    }
}

void SuperGrid::setLocked(bool on) {
    // An editor opened before the lock could still commit its text, so it is cancelled first.
    if (on) cancelEdit();
    model_->locked = on;
}

// While off, the model goes on taking changes and only the painting rests; switching on repaints
// the viewport once.
void SuperGrid::setRedraw(bool on) {
    redraw_ = on;
    viewport()->setUpdatesEnabled(on);
    if (on) viewport()->update();
}

// ---- rows ------------------------------------------------------------------------------------

void SuperGrid::AddItem(const QString &text, int index) {
    SuperRow row;
    // Tabs separate the cells, filled from column 0: "a\tb" puts a in column 0 and b in column 1.
    row.setCells(text.split(QLatin1Char('\t')));
    row.setWidth(Cols());
    // The new row goes before row number index; index 1 makes it the first data row. Values below
    // 1 or past the last row append.
    if (index < 1 || index > int(model_->rows.size())) model_->appendRows({std::move(row)});
    else model_->insertRowAt(index - 1, std::move(row));
}

void SuperGrid::AppendRows(QVector<SuperRow> rows) {
    for (auto &r : rows) r.setWidth(Cols());
    model_->appendRows(std::move(rows));
}

void SuperGrid::InsertRows(int index, QVector<SuperRow> rows) {
    for (auto &r : rows) r.setWidth(Cols());
    if (index < 1 || index > int(model_->rows.size())) model_->appendRows(std::move(rows));
    else model_->insertRowsAt(index - 1, std::move(rows));
}

// Takes a data row number; the caption row cannot be removed. The edit is dropped before the
// removal, while its cell still exists.
void SuperGrid::RemoveItem(int index) {
    if (index < 1 || index > int(model_->rows.size())) return;
    cancelEdit();
    inLeaveCheck_ = true;  // the row is going away: nothing to check
    model_->removeRowAt(index - 1);
    inLeaveCheck_ = false;
}

// Empties texts and the cells' own colours but keeps the rows. Captions, column colours and cell
// alignments are not touched here.
void SuperGrid::Clear() {
    for (auto &r : model_->rows) {
        r.setCells(QStringList(Cols(), QString()));
        r.colors.clear();
    }
    model_->cellsChanged(0, 0, int(model_->rows.size()) - 1, Cols() - 1);
}

// Alignment code 1 makes a column sort as text, other codes as numbers. As numbers "900" comes
// before "1,200", as text after it. Text that is no number counts as 0. Rows with equal keys keep
// their order, so sorting by a second column and then by the first gives a two-level order.
void SuperGrid::Sort(int col, bool ascending) {
    if (col < 0 || col >= Cols() || model_->rows.size() < 2) return;
    const bool asText = model_->columns[col].alignment == 1;
    auto key = [col](const SuperRow &r) { return r.cells().value(col); };
    emit model_->layoutAboutToBeChanged();
    std::stable_sort(model_->rows.begin(), model_->rows.end(), [&](const SuperRow &a, const SuperRow &b) {
        if (asText) {
            const int cmp = QString::compare(key(a), key(b));
            return ascending ? cmp < 0 : cmp > 0;
        }
        const double x = QString(key(a)).remove(QLatin1Char(',')).toDouble();
        const double y = QString(key(b)).remove(QLatin1Char(',')).toDouble();
        return ascending ? x < y : x > y;
    });
    emit model_->layoutChanged();
}

// ---- editing ---------------------------------------------------------------------------------

void SuperGrid::setUpEditor(QLineEdit *ed, const QModelIndex &index) const {
    const SuperColumn col = model_->columns.value(index.column());
    if (col.maxLength > 0) ed->setMaxLength(col.maxLength);
    ed->setAlignment(qtAlignment(col.alignment));
    // a number with as many decimals as typed: the column's own rule rounds it, and a rule may
    // compute from the full value before it does
    if (col.inputKind == 4)
        ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[\\d,]*(\\.\\d*)?")), ed));
}

bool SuperGrid::cellReferences(const QModelIndex &index) const {
    return index.isValid() && model_->columns.value(index.column()).buttonKind == 1;
}

// Stores the typed text before asking, so the ValidateCell handler finds it in the grid. Answer 2
// keeps it and is the default without a handler, 3 stores the handler's replacement, and 1 or
// anything else puts the old text back. The result tells the caller which it was; 0 also stands
// for a grid or row that has gone.
int SuperGrid::runValidate(int dataRow, int col, const QString &typed) {
    const QString old = model_->cell(dataRow, col);
    model_->setCell(dataRow, col, typed);
    QString newText = typed;
    int answer = 2;
    const QPointer<SuperGrid> self(this);
    emit ValidateCell(newText, answer, dataRow + 1, col);
    if (!self) return 0;
    if (dataRow >= model_->rows.size()) return 0;  // the handler removed the row
    switch (answer) {
    case 3: model_->setCell(dataRow, col, newText); return 3;
    case 2: return 2;
    case 1: model_->setCell(dataRow, col, old); return 1;
    default: model_->setCell(dataRow, col, old); return 0;
    }
}

bool SuperGrid::checkCommitted(const QModelIndex &index, const QString &typed, bool *keepEditing) {
    if (!index.isValid()) return true;
    // 0 drops the text and lets the key's move go on; only 1 holds the user on the cell
    const int answer = runValidate(index.row(), index.column(), typed);
    if (keepEditing) *keepEditing = answer == 1;
    return answer != 1;
}

bool SuperGrid::pickInto(const QModelIndex &index, const QString &startText) {
    // The RefButton handler may insert or remove rows; the persistent index follows the cell and
    // turns invalid if its row goes.
    const QPersistentModelIndex at(index);
    QString text = startText;
    const QPointer<SuperGrid> self(this);
    emit RefButton(text, at.row() + 1, at.column());
    if (!self || !at.isValid()) return false;
    if (text == startText) return false;  // nothing picked
    // The stored text can differ from the start text, for instance when "A" was typed over "A1"
    // and "A1" is picked. The cell already holds the pick, so it counts as done without another
    // check.
    if (text == at.data(Qt::EditRole).toString()) return true;
    // a pick is checked as a typed value would be
    return runValidate(at.row(), at.column(), text) >= 2;
}

// Returns 1 if the edit or the LeaveRow handler refuses, else 0. The signal is raised here
// directly because the cursor stays in its row, a case in which mayLeaveRow() asks nothing.
int SuperGrid::EndEdit() {
    if (!finishEdit(QAbstractItemDelegate::NoHint)) return 1;
    const int r = Row();
    if (r < 1) return 0;
    int cancel = 0;
    emit LeaveRow(cancel, r, 0);
    return cancel == 1 ? 1 : 0;
}

void SuperGrid::setLockedColorReadOnly(bool on) {
    if (on) model_->readOnlyColour = lockedColor_;
    else model_->readOnlyColour.reset();
}

// Cells painted in the read-only colour are passed over by the Tab key. The test uses the
// effective colour, so a column colour counts as much as a cell's own.
bool SuperGrid::isTabStop(const QModelIndex &index) const {
    if (!EditableGrid::isTabStop(index)) return false;
    return !model_->readOnlyColour || model_->colorOf(index.row(), index.column()) != *model_->readOnlyColour;
}

bool SuperGrid::mayEdit(const QModelIndex &) {
    const QPointer<SuperGrid> self(this);
    emit BeforeEdit();
    // The lock is read after the signal, which lets a BeforeEdit handler refuse the edit by
    // setting it.
    return self && !editLock_;
}

// Rows count from 0 here and from 1 in the signal. The flag stays up during the signal so that a
// setRow() made by the handler does not raise LeaveRow again. If the grid was deleted meanwhile,
// the function returns before touching the flag.
bool SuperGrid::mayLeaveRow(int fromRow, int toRow, int *) {
    if (inLeaveCheck_ || fromRow == toRow || fromRow < 0 || fromRow >= model_->rows.size()) return true;
    int cancel = 0;
    inLeaveCheck_ = true;
    const QPointer<SuperGrid> self(this);
    emit LeaveRow(cancel, fromRow + 1, 0);
    if (!self) return false;
    inLeaveCheck_ = false;
    return cancel != 1;
}

bool SuperGrid::eventFilter(QObject *obj, QEvent *ev) {
    if (!frozenView_ || obj != frozenView_->viewport()) return EditableGrid::eventFilter(obj, ev);
    // a double click comes as one press and this event: the press was its click
    if (ev->type() == QEvent::MouseButtonDblClick) return true;
    if (ev->type() != QEvent::MouseButtonPress) return false;
    auto *me = static_cast<QMouseEvent *>(ev);
    const QPoint p = me->position().toPoint();
    // Persistent, because the signals raised below can change the rows before the cell is used.
    const QPersistentModelIndex target = frozenView_->indexAt(p);
    const QPointer<SuperGrid> self(this);
    // Maps the point from the overlay through the grid to the grid's viewport, so handlers get the
    // same coordinates as for a click on an ordinary cell.
    emitMouseButton(me, viewport()->mapFrom(this, frozenView_->viewport()->mapTo(this, p)));
    if (!self || !target.isValid()) return true;
    // The edit ends before the row check, so the LeaveRow handler sees the row with its final
    // text. Either refusal swallows the click and leaves the cursor in place.
    if (isEditing() && !finishEdit(QAbstractItemDelegate::NoHint)) return true;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() != target.row() && !mayLeaveRow(cur.row(), target.row(), nullptr)) return true;
    if (!target.isValid()) return true;
    programMove_ = true;
    setCurrentIndex(target);
    programMove_ = false;
    setFocus();
    emit CellClick();
    return true;
}

// Buttons are 1 for left, 2 for right and 4 for middle. Modifiers add up as bits, Shift 1, Ctrl 2
// and Alt 4, so Ctrl+Shift arrives as 3. Positions are sent in twips.
void SuperGrid::emitMouseButton(QMouseEvent *event, QPoint p) {
    const int button = event->button() == Qt::RightButton ? 2 : event->button() == Qt::MiddleButton ? 4 : 1;
    const int shift = (event->modifiers() & Qt::ShiftModifier ? 1 : 0) | (event->modifiers() & Qt::ControlModifier ? 2 : 0) |
                      (event->modifiers() & Qt::AltModifier ? 4 : 0);
    const QPointer<SuperGrid> self(this);
    emit MouseButton(button, shift, p.x() * kTwipsPerPixel, p.y() * kTwipsPerPixel);
    if (self) emit BeforeMouseDown(button, shift, p.x() * kTwipsPerPixel, p.y() * kTwipsPerPixel);
}

void SuperGrid::mousePressEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    // Looked up before the signals, since a handler may scroll or change rows and another cell
    // would then lie under the pointer.
    const QPersistentModelIndex target = indexAt(p);
    const QPointer<SuperGrid> self(this);
    emitMouseButton(event, p);
    if (!self) return;
    EditableGrid::mousePressEvent(event);
    // a click the edit or the row check held back is no click on that cell
    if (self && target.isValid() && currentIndex() == target) emit CellClick();
}

// ---- frozen columns --------------------------------------------------------------------------

void SuperGrid::updateFrozen() {
    if (!frozenView_) return;
    if (frozen_ <= 0) {
        frozenView_->hide();
        return;
    }
    int width = 0;
    for (int c = 0; c < Cols(); ++c) {
        const bool show = c < frozen_ && !isColumnHidden(c);
        // The overlay shares the whole model, so columns beyond the frozen ones have to be hidden
        // in it, as do frozen columns of width 0.
        frozenView_->setColumnHidden(c, !show);
        if (show) {
            frozenView_->setColumnWidth(c, columnWidth(c));
            width += columnWidth(c);
        }
    }
    frozenView_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Placed right of the row headers and inside the frame, covering the column header as well.
    // The width is the sum of the visible frozen columns: 80 and 120 pixels give 200. The same
    // columns still exist underneath in the grid.
    frozenView_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width,
                             viewport()->height() + horizontalHeader()->height());
    frozenView_->show();
    frozenView_->raise();
}

// The header flag and the remembered column are set before the signals, so handlers that call
// Row() or Col() get the new cell. AfterMove comes first, then EnterRow if the row changed, then
// EnterCell; row 0 stands for no cell.
void SuperGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (current.isValid()) {
        onHeader_ = false;
        col0_ = current.column();
    }
    EditableGrid::currentChanged(current, previous);
    const int oldRow = previous.isValid() ? previous.row() + 1 : 0, newRow = current.isValid() ? current.row() + 1 : 0;
    const QPointer<SuperGrid> self(this);
    emit AfterMove(oldRow, previous.isValid() ? previous.column() : 0, newRow, current.isValid() ? current.column() : 0);
    if (self && newRow != oldRow) emit EnterRow(newRow);
    if (self) emit EnterCell();
}

void SuperGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    updateFrozen();
}

// Also runs when headers change size, for instance when the row numbers gain a digit, so the
// overlay moves along with them.
void SuperGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (frozen_ > 0) updateFrozen();
}

void SuperGrid::scrollTo(const QModelIndex &index, ScrollHint hint) {
    // frozen columns never scroll out of view: only scroll for the others
    if (index.column() >= frozen_) QTableView::scrollTo(index, hint);
}

} // namespace controls

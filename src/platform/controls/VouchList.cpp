/*
 * Runs a table view whose cells are plain texts; its public row numbers count the header as 0,
 * while the model counts data rows from 0. BindRecordset hands records through the model to the
 * row store, which makes a row's texts when that row is first taken through row(). Column keys,
 * captions, widths and flags live in the model, and applyWidths carries the widths to the header
 * view. A committed edit passes through checkCommitted and runCellCheck, and a change of row
 * through mayLeaveRow, where signal handlers can alter or refuse it. The inLeaveCheck_ flag
 * switches the row check off while the program moves the cursor.
 */
#include "controls/VouchList.h"

#include "controls/ColumnSetService.h"
#include "controls/FigureWidths.h"
#include "reports/GridPrintService.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace controls {

// ---------------------------------------------------------------------------------------------
// rows

QString VouchRows::text(const QVariant &v) {
    // A null value becomes an empty text, not a zero or a blank date pattern.
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3. From 1e15 upward the
    // format turns to an exponent, so 1e15 gives 1e+15.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// Converts a waiting row in place, which a const method can do because the store's members are
// mutable. waiting_ is tested first since record_ is empty once no row waits. The cells are
// appended, so this relies on bind leaving a waiting row's list empty.
QStringList &VouchRows::row(qsizetype r) const {
    QStringList &cells = cells_[r];
    if (waiting_ == 0 || record_[r] < 0) return cells;
    const QVector<QVariant> &rec = records_[record_[r]];
    cells.reserve(fields_.size());
    // A field of -1, or one past the end of a short record, still adds an empty cell, so each
    // column keeps its position.
    for (int f : fields_) cells << (f >= 0 ? text(rec.value(f)) : QString());
    record_[r] = -1;
    if (--waiting_ == 0) {
        // every row converted: the records are no longer needed
        record_.clear();
        records_.clear();
    }
    return cells;
}

// While the row waits, the text is made straight from its record and not stored. That lets data()
// serve the view without converting whole rows.
QString VouchRows::cell(qsizetype r, qsizetype c) const {
    if (r < 0 || r >= size() || c < 0) return {};
    if (waiting_ == 0 || record_[r] < 0) return cells_[r].value(c);
    const int f = fields_.value(c, -1);
    return f >= 0 ? text(records_[record_[r]].value(f)) : QString();
}

void VouchRows::makeAll() const {
    for (qsizetype r = 0; waiting_ > 0 && r < size(); ++r) row(r);
}

void VouchRows::insert(qsizetype at, const QStringList &row) {
    cells_.insert(at, row);
    // record_ must stay parallel to cells_ while rows wait; -1 marks the new row as already text.
    if (waiting_ > 0) record_.insert(at, -1);
}

void VouchRows::removeAt(qsizetype at) {
    // A waiting row must leave the count before its entry is gone. If it was the last one waiting,
    // the records are released below, just as row() does after the last conversion.
    if (waiting_ > 0 && record_[at] >= 0) --waiting_;
    cells_.removeAt(at);
    if (!record_.isEmpty()) record_.removeAt(at);
    if (waiting_ == 0) {
        record_.clear();
        records_.clear();
    }
}

void VouchRows::resize(qsizetype n) {
    // Waiting rows beyond the new end leave the count before they are cut off. With 5 rows, of
    // which 0 and 1 are converted, waiting_ is 3: resize(3) brings it to 1, resize(2) to 0, which
    // releases the records. When growing, the loop has nothing to do.
    if (waiting_ > 0)
        for (qsizetype r = n; r < size(); ++r) waiting_ -= record_[r] >= 0 ? 1 : 0;
    cells_.resize(n);
    if (waiting_ > 0) {
        record_.resize(n, -1);
    } else {
        record_.clear();
        records_.clear();
    }
}

// Replaces all rows without making a single text: each row gets an empty list and the number of
// its record, and waiting_ starts at the full count.
void VouchRows::bind(QVector<QVector<QVariant>> records, QVector<int> fields) {
    const qsizetype n = records.size();
    cells_ = QVector<QStringList>(n);
    record_.resize(n);
    for (qsizetype r = 0; r < n; ++r) record_[r] = int(r);
    waiting_ = n;
    records_ = std::move(records);
    fields_ = std::move(fields);
    if (n == 0) {
        record_.clear();
        records_.clear();
    }
}

// Converted rows have their cells rearranged, while for waiting rows only the field list changes.
// With from {2, 0, -1}, a converted row a, b, c becomes c, a and an empty cell, and fields {5, 6,
// 7} become {7, 5, -1}. Both halves are needed, as a list can hold both kinds of row.
void VouchRows::remap(const QVector<int> &from) {
    for (qsizetype r = 0; r < size(); ++r) {
        if (waiting_ > 0 && record_[r] >= 0) continue;
        const QStringList old = cells_[r];
        QStringList n;
        n.reserve(from.size());
        for (int f : from) n << (f >= 0 ? old.value(f) : QString());
        cells_[r] = n;
    }
    // rows still waiting take their fields in the new order
    QVector<int> fields;
    fields.reserve(from.size());
    for (int f : from) fields << (f >= 0 ? fields_.value(f, -1) : -1);
    fields_ = fields;
}

// ---------------------------------------------------------------------------------------------
// model

int VouchListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows.size(); }
int VouchListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns.size(); }

QVariant VouchListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return rows.cell(index.row(), index.column());
    return {};
}

bool VouchListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // This path raises no CellCheck, and the true below is returned even if setCell finds the text
    // unchanged.
    setCell(index.row(), index.column(), value.toString());
    return true;
}

QVariant VouchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns.size()) return {};
        const VouchColumn &c = columns[section];
        return c.caption.isEmpty() ? c.key : c.caption;
    }
    return section + 1;  // grid row numbers: the header is row 0
}

Qt::ItemFlags VouchListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!readOnly && index.column() < columns.size() && !columns[index.column()].readOnly) f |= Qt::ItemIsEditable;
    return f;
}

// The assignment builds a new row store, so records still waiting from an earlier bind are dropped
// with the old rows. Short rows are padded to the column count; longer ones keep their extra
// cells.
void VouchListModel::reset(QVector<VouchColumn> cols, QVector<QStringList> data) {
    beginResetModel();
    columns = std::move(cols);
    for (QStringList &r : data)
        while (r.size() < columns.size()) r << QString();
    rows = std::move(data);
    endResetModel();
}

void VouchListModel::bindRecords(QVector<VouchColumn> cols, QVector<QVector<QVariant>> records, QVector<int> fields) {
    beginResetModel();
    columns = std::move(cols);
    rows.bind(std::move(records), std::move(fields));
    endResetModel();
}

void VouchListModel::relayout(QVector<VouchColumn> cols, const QVector<int> &from) {
    beginResetModel();
    columns = std::move(cols);
    rows.remap(from);
    endResetModel();
}

// Without a model reset the current cell and the selection survive. The cells are not moved, so
// this is right only when the key order is unchanged.
void VouchListModel::relabel(QVector<VouchColumn> cols) {
    columns = std::move(cols);
    if (!columns.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columns.size() - 1);
}

// Edits, picks and setTextMatrix all write through here. Taking rows[dataRow] converts a waiting
// row first, so a later conversion cannot undo the new text. An unchanged text returns before
// dataChanged, and positions out of range are ignored.
void VouchListModel::setCell(int dataRow, int col, const QString &text) {
    if (dataRow < 0 || dataRow >= rows.size() || col < 0 || col >= columns.size()) return;
    QStringList &r = rows[dataRow];
    while (r.size() <= col) r << QString();
    if (r[col] == text) return;
    r[col] = text;
    const QModelIndex i = index(dataRow, col);
    emit dataChanged(i, i);
}

void VouchListModel::setCaption(int col, const QString &text) {
    if (col < 0 || col >= columns.size()) return;
    columns[col].caption = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void VouchListModel::insertDataRow(int at, const QStringList &cells) {
    // The position is clamped first because beginInsertRows has to announce the place really used.
    // The cells are then cut or padded to the column count: with 3 columns, a and b become a, b
    // and an empty cell.
    at = std::clamp(at, 0, int(rows.size()));
    beginInsertRows({}, at, at);
    QStringList r = cells.mid(0, columns.size());
    while (r.size() < columns.size()) r << QString();
    rows.insert(at, r);
    endInsertRows();
}

void VouchListModel::removeDataRow(int at) {
    if (at < 0 || at >= rows.size()) return;
    beginRemoveRows({}, at, at);
    rows.removeAt(at);
    endRemoveRows();
}

void VouchListModel::resizeData(int count) {
    // The announced range must match the change exactly: going from 5 rows to 3 removes 3 to 4,
    // going from 3 to 5 inserts 3 to 4. An equal count announces nothing, since its range would be
    // empty.
    count = std::max(0, count);
    if (count < rows.size()) {
        beginRemoveRows({}, count, rows.size() - 1);
        rows.resize(count);
        endRemoveRows();
    } else if (count > rows.size()) {
        beginInsertRows({}, rows.size(), count - 1);
        QStringList empty;
        for (int i = 0; i < columns.size(); ++i) empty << QString();
        while (rows.size() < count) rows << empty;
        endInsertRows();
    }
}

// ---------------------------------------------------------------------------------------------
// grid

VouchList::VouchList(QWidget *parent) : EditableGrid(parent), model_(new VouchListModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // A width dragged by the user is stored in the model, so the next applyWidths keeps it. Widths
    // caused by stretching and the zero size of a column being hidden are skipped, or they would
    // replace the stored width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (sizeSwitch_ || logical < 0 || logical >= model_->columns.size()) return;
        if (!isColumnHidden(logical) && size > 0) model_->columns[logical].width = size;
    });
    FigureWidths::attach(this);
}

VouchList::~VouchList() = default;

int VouchList::Rows() const { return model_->rows.size() + 1; }

void VouchList::setRows(int n) {
    cancelEdit();
    // Both 0 and 1 leave no data row, because the header always counts as one.
    model_->resizeData(std::max(1, n) - 1);
    if (model_->rows.isEmpty()) setCurrentIndex({});
}

int VouchList::Cols() const { return model_->columns.size(); }

int VouchList::Row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Row 0 or a row past the end clears the current cell rather than going to the nearest row. For a
// valid row the flag makes mayLeaveRow answer true at once, without raising LeaveRow.
void VouchList::setRow(int r) {
    if (r <= 0 || r >= Rows()) {
        setCurrentIndex({});
        return;
    }
    const int c = std::clamp(Col(), 0, std::max(0, Cols() - 1));
    inLeaveCheck_ = true;  // a move by the program is the caller's decision
    setCurrentIndex(model_->index(r - 1, c));
    inLeaveCheck_ = false;
}

int VouchList::Col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void VouchList::setCol(int c) {
    if (c < 0 || c >= Cols()) return;
    const int r = Row();
    if (r < 1) return;
    setCurrentIndex(model_->index(r - 1, c));
}

int VouchList::TopRow() const {
    if (model_->rows.isEmpty()) return 0;
    const int r = rowAt(0);
    // rowAt gives -1 when no row lies at the top edge; row 1 is reported then.
    return r < 0 ? 1 : r + 1;
}

void VouchList::setTopRow(int r) {
    if (r < 1 || r >= Rows()) return;
    verticalScrollBar()->setValue(r - 1);
    scrollTo(model_->index(r - 1, std::max(0, Col())), QAbstractItemView::PositionAtTop);
}

QString VouchList::TextMatrix(int r, int c) const {
    if (c < 0 || c >= Cols()) return {};
    if (r == 0) {
        const VouchColumn &col = model_->columns[c];
        return col.caption.isEmpty() ? col.key : col.caption;
    }
    if (r < 0 || r >= Rows()) return {};
    // Unlike data(), this converts the whole row if it still waits, so a loop over many rows makes
    // all their texts.
    return model_->rows[r - 1].value(c);
}

// Rows out of range are left to setCell, which ignores them. Writing here raises no CellCheck.
void VouchList::setTextMatrix(int r, int c, const QString &text) {
    if (c < 0 || c >= Cols()) return;
    if (r == 0) model_->setCaption(c, text);
    else model_->setCell(r - 1, c, text);
}

// The key passed in is trimmed, the stored keys are not. With duplicate keys the first column
// wins.
int VouchList::GetColIndex(const QString &key) const {
    const QString k = key.trimmed();
    for (int i = 0; i < model_->columns.size(); ++i)
        if (model_->columns[i].key.compare(k, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString VouchList::GetColKey(int c) const { return c >= 0 && c < Cols() ? model_->columns[c].key : QString(); }

int VouchList::ColWidth(int c) const {
    if (c < 0 || c >= Cols()) return 0;
    return isColumnHidden(c) ? 0 : model_->columns[c].width;
}

void VouchList::setColWidth(int c, int width) {
    if (c < 0 || c >= Cols()) return;
    if (width <= 0) {
        setColumnHidden(c, true);
        return;
    }
    model_->columns[c].width = width;
    setColumnHidden(c, false);
    // While the columns stretch, the width is only stored; applyWidths uses it once the size
    // switch is off.
    if (!sizeSwitch_) setColumnWidth(c, width);
}

bool VouchList::ColReadOnly(int c) const { return c >= 0 && c < Cols() && model_->columns[c].readOnly; }

void VouchList::setColReadOnly(int c, bool on) {
    if (c >= 0 && c < Cols()) model_->columns[c].readOnly = on;
}

void VouchList::setColReference(int c, bool on) {
    if (c >= 0 && c < Cols()) model_->columns[c].reference = on;
}

void VouchList::setReadOnly(bool on) {
    if (on) {
        cancelEdit();
    }
    model_->readOnly = on;
}

void VouchList::setUserLayout(int v) {
    userLayout_ = v;
    applyWidths();
}

void VouchList::setColumns(const QVector<VouchColumn> &cols) {
    cancelEdit();
    // The cursor's row and column key are read now because relayout resets the model, which clears
    // the current cell. They are used at the end to put the cursor back on the same key, or on
    // column 0 if that key is gone.
    const int curRow = Row();
    const QString curKey = GetColKey(Col());
    // Cells follow their keys into the new order.
    QVector<int> from;
    bool sameOrder = cols.size() == Cols();
    for (const VouchColumn &c : cols) {
        // Holds the old position of each new column. Old keys a, b, c and new keys c, a, d give
        // {2, 0, -1}; only {0, 1, 2} with an equal count means the same order.
        from << GetColIndex(c.key);
        sameOrder = sameOrder && from.last() == from.size() - 1;
    }
    if (sameOrder) {
        // a large list re-laid in its own order need not be copied
        model_->relabel(cols);
        applyWidths();
        return;
    }
    // The header hides columns by position, not by key, so a hidden position would otherwise pass
    // to whatever column lands there.
    for (int c = 0; c < Cols(); ++c) setColumnHidden(c, false);
    model_->relayout(cols, from);
    applyWidths();
    if (curRow >= 1 && curRow < Rows()) {
        const int c = GetColIndex(curKey);
        inLeaveCheck_ = true;
        setCurrentIndex(model_->index(curRow - 1, c >= 0 ? c : 0));
        inLeaveCheck_ = false;
    }
}

// Brings the header in line with the widths in the model. With the size switch on, the header
// stretches and the stored widths stay untouched, so switching it off brings them back.
void VouchList::applyWidths() {
    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(false);
    // the mode first: widths set while the header still stretches would not hold
    if (sizeSwitch_) h->setSectionResizeMode(QHeaderView::Stretch);
    else h->setSectionResizeMode(userLayout_ ? QHeaderView::Interactive : QHeaderView::Fixed);
    for (int c = 0; c < Cols(); ++c) {
        const VouchColumn &col = model_->columns[c];
        setColumnHidden(c, col.width <= 0);
        if (col.width > 0 && !sizeSwitch_) setColumnWidth(c, col.width);
    }
}

void VouchList::BindRecordset(const db::Recordset &rs) {
    cancelEdit();
    QVector<VouchColumn> cols = model_->columns;
    if (!fillByKey_ || cols.isEmpty()) {
        cols.clear();
        for (const QString &f : rs.fieldNames()) cols << VouchColumn{f, f, 80, false, false};
    }
    QVector<int> field;
    // Links each column to its field by name: columns code, name, note over fields name, code
    // should give {1, 0, -1}, and the note column stays empty.
    for (const VouchColumn &c : cols) field << rs.indexOf(c.key);
    const bool empty = rs.RecordCount() == 0;
    for (int c = 0; c < Cols(); ++c) setColumnHidden(c, false);
    // the grid shares the recordset's values (its own copy once either side changes)
    model_->bindRecords(cols, rs.rows(), field);
    applyWidths();
    inLeaveCheck_ = true;
    setCurrentIndex(empty ? QModelIndex() : model_->index(0, 0));
    inLeaveCheck_ = false;
}

bool VouchList::SetColumnSet(const QString &definition) {
    QVector<VouchColumn> cols;
    // Parsing goes into a local list, so an unreadable text leaves the grid as it was.
    if (!ColumnSetService::parseDefinition(definition, &cols)) return false;
    setColumns(cols);
    return true;
}

void VouchList::Clear() { setRows(1); }

void VouchList::InsertRow(const QString &text, int index) {
    // An index out of range appends. With 3 data rows Rows() is 4, so 0, 4 and 9 all insert at
    // data position 3, after the last row.
    if (index < 1 || index > Rows()) index = Rows();
    model_->insertDataRow(index - 1, text.isEmpty() ? QStringList() : text.split(QLatin1Char('\t')));
}

void VouchList::RemoveRow(int index) {
    if (index < 1 || index >= Rows()) return;
    cancelEdit();
    inLeaveCheck_ = true;  // the row is going away: nothing to check
    model_->removeDataRow(index - 1);
    inLeaveCheck_ = false;
}

// An action of 1 from the handler holds the cursor; other values let it go. With no current row
// there is nothing to leave, and the result is 0.
int VouchList::EndEdit() {
    if (!finishEdit(QAbstractItemDelegate::NoHint)) return 1;
    const int r = Row();
    if (r < 1) return 0;
    int action = 2;
    int col = Col();
    emit LeaveRow(action, r, col);
    if (action == 1) {
        // The row is checked again because the handler may have removed rows.
        if (r < Rows()) setCurrentIndex(model_->index(r - 1, std::clamp(col, 0, std::max(0, Cols() - 1))));
        return 1;
    }
    return 0;
}

void VouchList::SetSizeSwitch(bool on) {
    sizeSwitch_ = on;
    applyWidths();
}

void VouchList::setPrintService(reports::GridPrintService *svc) { print_ = svc; }

reports::GridPrintService *VouchList::printService() {
    // print_ is a guarded pointer, so it reads as null after its service is deleted, and the next
    // call makes a new one.
    if (!print_) {
        auto *svc = new reports::GridPrintService(this);
        svc->attach(nullptr, this);
    }
    return print_;
}

bool VouchList::Print() {
    const bool ok = printService()->Print();
    // The settings are reported whether or not printing succeeded.
    reportPrintFormat();
    return ok;
}
bool VouchList::Preview() {
    const bool ok = printService()->Preview();
    reportPrintFormat();
    return ok;
}
bool VouchList::Output(const QString &fileName) { return printService()->Output(fileName); }

bool VouchList::askOutputRight() {
    // Output is allowed unless a handler of OutputRight says otherwise.
    bool answer = true;
    emit OutputRight(answer);
    return answer;
}

// Passes without asking when the row stays the same, no longer exists, or a check is already
// running; the last case keeps a handler that moves the cursor from raising LeaveRow again. Row
// numbers here start at 0, so the signal gets one more.
bool VouchList::mayLeaveRow(int fromViewRow, int targetViewRow, int *stayCol) {
    if (inLeaveCheck_ || fromViewRow < 0 || fromViewRow == targetViewRow || fromViewRow >= model_->rows.size()) return true;
    inLeaveCheck_ = true;
    int action = 2;
    int col = Col();
    emit LeaveRow(action, fromViewRow + 1, col);
    inLeaveCheck_ = false;
    if (action == 1) {
        if (stayCol) *stayCol = std::clamp(col, 0, std::max(0, Cols() - 1));
        return false;
    }
    return true;
}

// The result says whether the edit was accepted. With old text 5 and typed 7, a handler that
// leaves 7 or sets 8 gives true and that text; one that puts 5 back gives false. Typing 5 over 5
// is no refusal, hence the comparison with newText at the end.
bool VouchList::runCellCheck(int viewRow, int col, const QString &newText, bool *keepEditing) {
    const QString old = model_->rows.value(viewRow).value(col);
    model_->setCell(viewRow, col, newText);
    QVariant value = newText;
    bool keep = false;
    emit CellCheck(viewRow + 1, col, value, QVariant(old), keep);
    if (keepEditing) *keepEditing = keep;
    if (keep) {
        model_->setCell(viewRow, col, old);
        return false;
    }
    model_->setCell(viewRow, col, value.toString());
    // a check that put the old value back over other text refused it
    return !(newText != old && value.toString() == old);
}

bool VouchList::cellReferences(const QModelIndex &index) const {
    return index.isValid() && index.column() < model_->columns.size() && model_->columns[index.column()].reference;
}

bool VouchList::checkCommitted(const QModelIndex &index, const QString &typed, bool *keepEditing) {
    if (!index.isValid()) return true;
    return runCellCheck(index.row(), index.column(), typed, keepEditing);
}

void VouchList::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    EditableGrid::currentChanged(current, previous);
    const int r = current.isValid() ? current.row() + 1 : 0;
    // Moves within a row raise nothing. lastRow_ is updated before the signal, so a handler that
    // moves the cursor compares against the right row.
    if (r != lastRow_) {
        lastRow_ = r;
        emit RowChanged(r);
    }
}

void VouchList::resizeEvent(QResizeEvent *event) { EditableGrid::resizeEvent(event); }

bool VouchList::pickInto(const QModelIndex &index, const QString &startText) {
    // The handler may insert or remove rows, so the cell is tracked by a persistent index; if its
    // row is gone, nothing is written. Changes the handler makes to r and c are not used.
    const QPersistentModelIndex at(index);
    const QString cellBefore = model_->rows.value(at.row()).value(at.column());
    QVariant value = startText;
    int r = at.row() + 1, c = at.column();
    emit Reference(value, r, c);
    if (!at.isValid()) return false;
    const QString picked = value.toString();
    const QString cellNow = model_->rows.value(at.row()).value(at.column());
    if (cellNow != cellBefore) return true;  // the handler wrote the cell itself
    // A value left as it came in counts as no pick. Otherwise it goes in through setCell, without
    // a CellCheck from here.
    if (picked == startText) return false;
    model_->setCell(at.row(), at.column(), picked);
    return true;
}

} // namespace controls

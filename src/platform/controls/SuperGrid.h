// Stands in for the suite's editable grid: row 0 is the fixed header row (data rows from 1),
// rows are appended from tab-separated text, cells carry their own back colour and alignment,
// columns their input kind, format, button and maximum length. One model and one delegate over
// a QTableView, so large grids stay fast; frozen columns are an overlay view on the same model.
#pragma once

#include "controls/EditableGrid.h"
#include "controls/Twips.h"
#include "db/Recordset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <memory>
#include <optional>

namespace controls {

struct SuperColumn {
    QString caption;
    int widthTwips = 1000;  // 0 hides
    int alignment = 1;      // 1 left, 4 centre, 7 right (each vertically centred)
    int headerAlignment = 1;
    int maxLength = 0;      // 0: no limit
    int buttonKind = 0;     // 1 lookup, 3 date
    int inputKind = 0;      // 1 text, 4 number, 5 date
    QString format;         // display format such as "###0.00"
    int numDigits = 0, numSecond = 0, numKind = 0, numDecimals = -1;
    QString numSeparator;
    QRgb backColor = 0;     // 0: the grid's back colour
    bool hasBackColor = false;
    bool merge = false;     // equal neighbouring cells show as one (under a merge mode)
};

// What some cells of a row carry, by column: a short list kept in column order, one allocation a
// row (a fill paints thousands of rows, each a few dozen cells).
template <typename T>
class CellMap {
public:
    // nullptr when the column carries none
    const T *find(int col) const {
        const auto it = lower(col);
        return it != items_.cend() && it->first == col ? &it->second : nullptr;
    }
    T value(int col, T otherwise) const {
        const T *v = find(col);
        return v ? *v : otherwise;
    }
    T &operator[](int col) {
        if (items_.isEmpty() || items_.last().first < col) {  // painted left to right: appended
            items_.append({col, T()});
            return items_.last().second;
        }
        auto it = std::lower_bound(items_.begin(), items_.end(), col, [](const auto &p, int c) { return p.first < c; });
        if (it == items_.end() || it->first != col) it = items_.insert(it, {col, T()});
        return it->second;
    }
    void insert(int col, T v) { (*this)[col] = v; }
    // Many columns at once, given in rising column order: merged in one pass and one allocation
    // rather than put one by one between the columns already held.
    void insertSorted(const QVector<QPair<int, T>> &sorted) {
        if (sorted.isEmpty()) return;
        QVector<QPair<int, T>> out;
        out.reserve(items_.size() + sorted.size());
        auto held = items_.cbegin();
        for (const auto &item : sorted) {
            for (; held != items_.cend() && held->first < item.first; ++held) out.append(*held);
            if (held != items_.cend() && held->first == item.first) ++held;
            out.append(item);
        }
        for (; held != items_.cend(); ++held) out.append(*held);
        items_ = std::move(out);
    }
    // All of them at once, in rising column order, in place of any held.
    void assignSorted(QVector<QPair<int, T>> sorted) { items_ = std::move(sorted); }
    void remove(int col) {
        const auto it = lower(col);
        if (it != items_.cend() && it->first == col) items_.removeAt(it - items_.cbegin());
    }
    void clear() { items_.clear(); }
    void reserve(qsizetype n) { items_.reserve(n); }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }

private:
    typename QVector<QPair<int, T>>::const_iterator lower(int col) const {
        return std::lower_bound(items_.cbegin(), items_.cend(), col, [](const auto &p, int c) { return p.first < c; });
    }
    QVector<QPair<int, T>> items_;
};

// Makes the cell texts of a row when it is first read, so a grid of thousands of rows converts
// only the rows that are shown, read or edited.
class RowTextSource {
public:
    virtual ~RowTextSource() = default;
    virtual QStringList texts(int record) const = 0;
    // One cell of a record, for a read down one column of many rows (a column total) that should
    // make none of them: a source that can tell a cell alone answers it here; nullopt makes the
    // row, as any other read does.
    virtual std::optional<QString> text(int /*record*/, int /*col*/) const { return std::nullopt; }
};

struct SuperRow {
    SuperRow() = default;
    // A row whose texts are source's record, made when first read.
    SuperRow(std::shared_ptr<const RowTextSource> source, int record) : source_(std::move(source)), record_(record) {}

    QStringList &cells() {
        make();
        return cells_;
    }
    const QStringList &cells() const {
        make();
        return cells_;
    }
    bool waiting() const { return source_ != nullptr; }
    // One cell's text; a waiting row whose source tells the cell alone stays waiting.
    QString peek(int col) const {
        if (!source_) return cells_.value(col);
        if (width_ >= 0 && col >= width_) return {};
        if (std::optional<QString> alone = source_->text(record_, col)) return *std::move(alone);
        return cells().value(col);
    }
    void setCells(QStringList texts) {
        source_.reset();
        width_ = -1;
        cells_ = std::move(texts);
    }
    // n cells: those past it go, missing ones are empty (a waiting row gets them when made)
    void setWidth(int n) {
        if (source_) width_ = n;
        else cells_.resize(n);
    }

    CellMap<QRgb> colors;      // cell back colours of this row
    CellMap<int> alignments;   // cell alignments of this row

private:
    void make() const {
        if (!source_) return;
        cells_ = source_->texts(record_);
        if (width_ >= 0) cells_.resize(width_);
        source_.reset();
    }
    mutable QStringList cells_;
    mutable std::shared_ptr<const RowTextSource> source_;
    int record_ = -1;
    int width_ = -1;  // of a waiting row: its cell count once made (-1: as made)
};

class SuperGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QVector<SuperColumn> columns;
    QVector<SuperRow> rows;  // data rows only (grid row r is rows[r - 1])
    bool locked = false;
    std::optional<QRgb> readOnlyColour;  // Tab and Enter pass over cells of this colour
    QRgb gridBack = 0xFFFFFF;
    int mergeMode = 0;
    int mergeTop = 0;  // the first row in view: a merged run shows its text there too

    // The cell continues the merged run of the cell above it: its column is flagged, and it and
    // every flagged column to its left hold what the row above holds.
    bool continuesAbove(int dataRow, int col) const;
    // The text a cell shows: the column's display format applied to a number.
    QString shownText(int dataRow, int col) const;

    QString cell(int dataRow, int col) const;
    void setCell(int dataRow, int col, const QString &text);
    void setColumnCount(int n);
    void resizeRows(int n);
    void appendRows(QVector<SuperRow> add);
    void insertRowAt(int at, SuperRow row);
    void insertRowsAt(int at, QVector<SuperRow> add);
    void removeRowAt(int at);
    // roles: what changed (none: anything, the text too)
    void cellsChanged(int r1, int c1, int r2, int c2, const QList<int> &roles = {});
    QRgb colorOf(int dataRow, int col) const;

    // While held, cell changes are gathered and told to the views as one change on release.
    void holdChanges(bool on);

private:
    bool holding_ = false;
    int heldR1 = 0, heldC1 = 0, heldR2 = -1, heldC2 = -1;  // the block changed meanwhile
    QList<int> heldRoles_;  // and what changed in it (empty: anything)
};

class SuperGrid : public EditableGrid {
    Q_OBJECT
    Q_PROPERTY(int Rows READ Rows WRITE setRows)
    Q_PROPERTY(int Cols READ Cols WRITE setCols)
    Q_PROPERTY(int Row READ Row WRITE setRow)
    Q_PROPERTY(int Col READ Col WRITE setCol)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(bool Redraw READ Redraw WRITE setRedraw)
public:
    explicit SuperGrid(QWidget *parent = nullptr);
    ~SuperGrid() override;

    static constexpr int kTwipsPerPixel = controls::kTwipsPerPixel;

    // Rows counts the header row 0: 1 keeps only the header, more adds empty rows.
    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    int FixedRows() const { return 1; }
    int FrozenCols() const { return frozen_; }
    void setFrozenCols(int n);

    // Current cell; row 0 when there is no data row. RowSel/ColSel: the other end of the selection,
    // which the setters move (the block from the current cell to them is selected).
    int Row() const;
    void setRow(int r);
    int Col() const;
    void setCol(int c);
    int RowSel() const;
    void setRowSel(int r);
    int ColSel() const;
    void setColSel(int c);
    int TopRow() const;

    Q_INVOKABLE QString TextMatrix(int r, int c) const;
    // The same text, read without making a row that waits for its texts when its source can tell
    // the cell alone: for reads down a column of thousands of rows.
    QString PeekText(int r, int c) const;
    Q_INVOKABLE void setTextMatrix(int r, int c, const QString &text);

    int ColWidth(int c) const;
    void setColWidth(int c, int twips);
    int ColAlignment(int c) const;
    void setColAlignment(int c, int alignment);
    // Of the current cell; on row 0 the header cell.
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    QRgb CellBackColor() const;
    void setCellBackColor(QRgb color);
    void setRangeBackColor(int r1, int c1, int r2, int c2, QRgb color);
    QRgb cellBackColor(int r, int c) const;
    void setCellBackColorAt(int r, int c, QRgb color);
    // Several cells of one row (column, colour), told to the views as one change.
    void setRowBackColors(int r, const QVector<QPair<int, QRgb>> &colours);
    // The alignment of one data cell without moving the cursor.
    void setCellAlignmentAt(int r, int c, int alignment);
    // The colour the grid gives cells it cannot edit.
    void ColorSetup(QRgb color) {
        lockedColor_ = color;
        if (model_->readOnlyColour) model_->readOnlyColour = color;
    }
    QRgb lockedColor() const { return lockedColor_; }
    // Tab and Enter pass over cells painted in that colour, as over a read-only column; the
    // cell's own check still answers what is typed into it.
    void setLockedColorReadOnly(bool on);

    void setColMaxLength(int c, int n);
    int ColMaxLength(int c) const;
    void setColButtonKind(int c, int kind);
    int ColButtonKind(int c) const;
    void setColInputKind(int c, int kind);
    int ColInputKind(int c) const;
    void setColFormat(int c, const QString &format);
    QString ColFormat(int c) const;
    // Numeric set-up: maximum digits, a second value, kind (4 decimal, 3 whole), decimals, separator.
    void setColNumeric(int c, int digits, int second, int kind, int decimals, const QString &separator);
    int ColDecimals(int c) const;

    // Merged cells: rowSpan x colSpan from (r, c); rows count from 1.
    void MergeCells(int r, int c, int rowSpan, int colSpan);
    // Merge mode 0 merges nothing; any other mode (the windows use 3) shows equal neighbouring
    // cells of a flagged column as one cell, a run never crossing a change in a flagged column
    // to its left (a digest merges within its document, not across documents).
    int MergeMode() const { return model_->mergeMode; }
    void setMergeMode(int mode);
    bool MergeCol(int c) const { return model_->columns.value(c).merge; }
    void setMergeCol(int c, bool on);

    // Column input format: maximum length, flag (1: the cell is filled through its lookup
    // button), kind (1 text, 4 number) and, for a number, its decimals.
    void setColInputFormat(int c, int length, int flag, int kind, int last);

    // Block fill: the selected block (Row..RowSel, Col..ColSel) takes the recordset from its
    // current record on, record i into row Row + i, field k into column Col + k, as far as both
    // reach; one model change however many rows.
    void FillFromRecordset(const db::Recordset &rs);
    // The text a block fill shows for a field value.
    static QString FieldText(const QVariant &v);

    // The edit lock of the current cell: while set the user can neither type into the cell nor
    // clear it nor pick into it. A window decides it in its handlers of the five lock
    // notifications (see the signals), the last of which, BeforeEdit, comes before every edit.
    bool EditLock() const { return editLock_; }
    void setEditLock(bool on) { editLock_ = on; }

    // Mouse pointer over the cells: 0 default, 1 arrow, 2 cross, 3 I-beam, 11 hourglass,
    // 12 no entry, 13 arrow and hourglass, 15 size all.
    int MousePointer() const { return pointer_; }
    void setMousePointer(int p);

    bool Locked() const { return model_->locked; }
    void setLocked(bool on);
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);
    // Cell texts, colours and alignments set while held reach the views as one change when the
    // hold ends: a fill of thousands of rows then tells them once, not once per cell.
    void HoldChanges(bool on) { model_->holdChanges(on); }

    // Answers 1 when the edit in progress cannot be ended (the check refused or the row may not
    // be left); raises LeaveRow for the current row otherwise.
    int EndEdit();

    // Tab-separated text fills the cells from column 0; index 1 .. Rows inserts before that
    // row, no index appends.
    void AddItem(const QString &text, int index = -1);
    // Many rows at once (one model change): what a fill of thousands of rows uses.
    void AppendRows(QVector<SuperRow> rows);
    // Many rows before row index (1 .. Rows; any other index appends), in one model change.
    void InsertRows(int index, QVector<SuperRow> rows);
    void RemoveItem(int index);
    void Clear();

    // Sorts the data rows by a column: as text when its alignment is 1, else as numbers.
    void Sort(int col, bool ascending);

    SuperGridModel *gridModel() const { return model_; }
    // frozen columns never scroll out of view
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QTableView *frozenView() const { return frozenView_; }

signals:
    // Before the cursor leaves a data row: cancel 1 keeps it there.
    void LeaveRow(int &cancel, int row, int reserved);
    // After an edit, raised with the editor closed: the cell holds the typed text. answer comes
    // in as 2; 3 takes newText as the cell text, 1 refuses and reopens the editor on the typed
    // text, 0 refuses and restores the old text (the cursor goes on where the key sent it).
    void ValidateCell(QString &newText, int &answer, int row, int col);
    // The cell's lookup button or F2 on a lookup column, raised with the editor closed: text
    // comes in as the editor's text (the cell's without one); what is left there goes into the
    // cell through ValidateCell.
    void RefButton(QString &text, int row, int col);
    void CellClick();
    void MouseButton(int button, int shift, int x, int y);

    // The five edit-lock notifications, in the order a click on another row raises them:
    // BeforeMouseDown (before the cursor moves), AfterMove, EnterRow (another row only),
    // EnterCell; BeforeEdit before any edit begins on the current cell (after which EditLock
    // is read). Rows count from 1, 0 for none; x and y in twips.
    void BeforeMouseDown(int button, int shift, int x, int y);
    void AfterMove(int oldRow, int oldCol, int newRow, int newCol);
    void EnterRow(int row);
    void EnterCell();
    void BeforeEdit();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;

    bool cellReferences(const QModelIndex &index) const override;
    bool checkCommitted(const QModelIndex &index, const QString &typed, bool *keepEditing) override;
    bool mayLeaveRow(int fromRow, int toRow, int *stayCol) override;
    bool pickInto(const QModelIndex &index, const QString &startText) override;
    void setUpEditor(QLineEdit *editor, const QModelIndex &index) const override;
    bool mayEdit(const QModelIndex &index) override;
    bool isTabStop(const QModelIndex &index) const override;
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QStyledItemDelegate *base) const override;

private:
    // 0 refused and restored, 1 refused (the typed text comes back), 2/3 accepted
    int runValidate(int dataRow, int col, const QString &typed);
    void applyColumn(int c);
    void updateFrozen();
    void emitMouseButton(QMouseEvent *event, QPoint p);
    void selectBlock(int rowSel, int colSel);
    void mergeTopChanged();
    friend class FrozenCellDelegate;

    SuperGridModel *model_;
    QTableView *frozenView_ = nullptr;
    int frozen_ = 0;
    int col0_ = 0;
    bool onHeader_ = false;
    bool redraw_ = true;
    QRgb lockedColor_ = 0xE8E8E8;
    bool inLeaveCheck_ = false;
    bool editLock_ = false;
    int pointer_ = 0;
};

} // namespace controls

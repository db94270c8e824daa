// Stands in for the suite's editable grid: row 0 is the fixed header row (data rows from 1),
// rows are appended from tab-separated text, cells carry their own back colour and alignment,
// columns their input kind, format, button and maximum length. One model and one delegate over
// a QTableView, so large grids stay fast; frozen columns are an overlay view on the same model.
#pragma once

#include "controls/EditableGrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>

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
};

struct SuperRow {
    QStringList cells;
    QHash<int, QRgb> colors;      // cell back colours of this row
    QHash<int, int> alignments;   // cell alignments of this row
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
    QRgb gridBack = 0xFFFFFF;

    QString cell(int dataRow, int col) const;
    void setCell(int dataRow, int col, const QString &text);
    void setColumnCount(int n);
    void resizeRows(int n);
    void appendRows(QVector<SuperRow> add);
    void insertRowAt(int at, SuperRow row);
    void removeRowAt(int at);
    void cellsChanged(int r1, int c1, int r2, int c2);
    QRgb colorOf(int dataRow, int col) const;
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

    static constexpr int kTwipsPerPixel = 15;

    // Rows counts the header row 0: 1 keeps only the header, more adds empty rows.
    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    int FixedRows() const { return 1; }
    int FrozenCols() const { return frozen_; }
    void setFrozenCols(int n);

    // Current cell; row 0 when there is no data row. RowSel/ColSel: the other end of the selection.
    int Row() const;
    void setRow(int r);
    int Col() const;
    void setCol(int c);
    int RowSel() const;
    int ColSel() const;
    int TopRow() const;

    Q_INVOKABLE QString TextMatrix(int r, int c) const;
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
    // The colour the grid gives cells it cannot edit.
    void ColorSetup(QRgb color) { lockedColor_ = color; }
    QRgb lockedColor() const { return lockedColor_; }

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

    bool Locked() const { return model_->locked; }
    void setLocked(bool on);
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);

    // Answers 1 when the edit in progress cannot be ended (the check refused or the row may not
    // be left); raises LeaveRow for the current row otherwise.
    int EndEdit();

    // Tab-separated text fills the cells from column 0; index 1 .. Rows inserts before that
    // row, no index appends.
    void AddItem(const QString &text, int index = -1);
    // Many rows at once (one model change): what a fill of thousands of rows uses.
    void AppendRows(QVector<SuperRow> rows);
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

private:
    // 0 refused and restored, 1 refused (the typed text comes back), 2/3 accepted
    int runValidate(int dataRow, int col, const QString &typed);
    void applyColumn(int c);
    void updateFrozen();
    void emitMouseButton(QMouseEvent *event, QPoint p);

    SuperGridModel *model_;
    QTableView *frozenView_ = nullptr;
    int frozen_ = 0;
    int col0_ = 0;
    bool onHeader_ = false;
    bool redraw_ = true;
    QRgb lockedColor_ = 0xE8E8E8;
    bool inLeaveCheck_ = false;
};

} // namespace controls

// Stands in for the suite's list grid of the set-up windows: a keyed-column grid whose row 0 is
// the header (data rows from 1), bound to a recordset or filled cell by cell, laid out by a
// column-set definition, edited in place with cell checks, row-leave checks and references.
#pragma once

#include "controls/EditableGrid.h"
#include "db/Recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reports { class GridPrintService; }

namespace controls {

struct VouchColumn {
    QString key;
    QString caption;
    int width = 80;          // pixels; 0 hides the column
    bool readOnly = false;
    bool reference = false;  // F2 or the cell's button raises Reference
};

// The data rows of a VouchList, read and written as a vector of string lists. Rows bound from a
// recordset keep its values and become cell texts when first read or written, so a list of
// thousands of rows converts only what is shown, read or edited; a walk over all of them
// (iteration) converts every row first.
class VouchRows {
public:
    using iterator = QVector<QStringList>::iterator;
    using const_iterator = QVector<QStringList>::const_iterator;

    VouchRows() = default;
    VouchRows(QVector<QStringList> rows) : cells_(std::move(rows)) {}  // NOLINT: assigned as a vector

    qsizetype size() const { return cells_.size(); }
    qsizetype count() const { return cells_.size(); }
    bool isEmpty() const { return cells_.isEmpty(); }
    const QStringList &operator[](qsizetype r) const { return row(r); }
    QStringList &operator[](qsizetype r) { return row(r); }
    const QStringList &at(qsizetype r) const { return row(r); }
    QStringList value(qsizetype r) const { return r >= 0 && r < size() ? row(r) : QStringList(); }
    // One cell's text without converting the rest of its row (empty out of range).
    QString cell(qsizetype r, qsizetype c) const;

    iterator begin() { makeAll(); return cells_.begin(); }
    iterator end() { makeAll(); return cells_.end(); }
    const_iterator begin() const { makeAll(); return cells_.cbegin(); }
    const_iterator end() const { makeAll(); return cells_.cend(); }

    void insert(qsizetype at, const QStringList &row);
    void removeAt(qsizetype at);
    void resize(qsizetype n);
    void reserve(qsizetype n) { cells_.reserve(n); }
    void append(const QStringList &row) { insert(size(), row); }
    VouchRows &operator<<(const QStringList &row) {
        append(row);
        return *this;
    }
    void clear() { *this = VouchRows(); }

    // Row r becomes record r, its cell c the text of field fields[c] (empty for -1).
    void bind(QVector<QVector<QVariant>> records, QVector<int> fields);
    // New column i takes the cells of old column from[i] (-1: empty).
    void remap(const QVector<int> &from);
    // The text a bound value shows as.
    static QString text(const QVariant &v);

private:
    QStringList &row(qsizetype r) const;
    void makeAll() const;

    mutable QVector<QStringList> cells_;
    // per row its record while it waits to be converted, -1 after; empty when none waits
    mutable QVector<int> record_;
    mutable qsizetype waiting_ = 0;
    mutable QVector<QVector<QVariant>> records_;
    QVector<int> fields_;
};

class VouchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QVector<VouchColumn> columns;
    VouchRows rows;  // data rows only
    bool readOnly = false;

    void reset(QVector<VouchColumn> cols, QVector<QStringList> data);
    // The records become the rows, field fields[c] in column c; their texts are made when read.
    void bindRecords(QVector<VouchColumn> cols, QVector<QVector<QVariant>> records, QVector<int> fields);
    // New columns, column i taking the cells of old column from[i] (-1: empty).
    void relayout(QVector<VouchColumn> cols, const QVector<int> &from);
    // Same keys in the same order: new captions, widths and flags without touching the rows.
    void relabel(QVector<VouchColumn> cols);
    void setCell(int dataRow, int col, const QString &text);
    void setCaption(int col, const QString &text);
    void insertDataRow(int at, const QStringList &cells);
    void removeDataRow(int at);
    void resizeData(int count);
};

class VouchList : public EditableGrid {
    Q_OBJECT
    Q_PROPERTY(int Rows READ Rows WRITE setRows)
    Q_PROPERTY(int Cols READ Cols)
    Q_PROPERTY(int Row READ Row WRITE setRow)
    Q_PROPERTY(int Col READ Col WRITE setCol)
    Q_PROPERTY(int TopRow READ TopRow WRITE setTopRow)
public:
    explicit VouchList(QWidget *parent = nullptr);
    ~VouchList() override;

    // Rows count the header row 0; setting 1 leaves only the header, more adds empty rows.
    int Rows() const;
    void setRows(int n);
    int Cols() const;
    // Current row (0 when the grid has no data row) and column. Setting the row raises
    // LeaveRow for the row left (it may keep the cursor) and RowChanged.
    int Row() const;
    void setRow(int r);
    int Col() const;
    void setCol(int c);
    int TopRow() const;
    void setTopRow(int r);

    // Row 0 reads and writes the captions.
    Q_INVOKABLE QString TextMatrix(int r, int c) const;
    Q_INVOKABLE void setTextMatrix(int r, int c, const QString &text);

    // Column keys compare without regard to case; -1 for a key the grid lacks.
    Q_INVOKABLE int GetColIndex(const QString &key) const;
    Q_INVOKABLE QString GetColKey(int c) const;
    int ColWidth(int c) const;
    void setColWidth(int c, int width);  // 0 hides
    bool ColReadOnly(int c) const;
    void setColReadOnly(int c, bool on);
    void setColReference(int c, bool on);
    bool ReadOnly() const { return model_->readOnly; }
    void setReadOnly(bool on);

    // Columns as laid out, in display order.
    QVector<VouchColumn> columnLayout() const { return model_->columns; }
    void setColumns(const QVector<VouchColumn> &cols);

    // FillByKey 1: binding fills the grid's columns by key; 0 (or a grid without columns):
    // the recordset's fields become the columns.
    int FillByKey() const { return fillByKey_; }
    void setFillByKey(int v) { fillByKey_ = v; }
    // UserLayout 1: the user may move and resize columns on the header; 0: the column set rules.
    int UserLayout() const { return userLayout_; }
    void setUserLayout(int v);

    // The grid keeps its own copy of the rows.
    void BindRecordset(const db::Recordset &rs);
    // Column-set definition text (see ColumnSetService): keys, order, captions, widths,
    // visibility. Cells already in the grid follow their keys. False for an unreadable text.
    bool SetColumnSet(const QString &definition);
    void Clear();

    // Inserts at that row (1 .. Rows); tab-separated text fills the cells from column 0.
    void InsertRow(const QString &text, int index);
    void RemoveRow(int index);

    // Commits the open editor and raises LeaveRow for the current row. 1 when the edit could
    // not be ended or the cursor had to stay in its row.
    int EndEdit();

    // Size switch: true fits the visible columns to the grid's width.
    bool SizeSwitch() const { return sizeSwitch_; }
    void SetSizeSwitch(bool on);

    // Print, preview and output go through the attached print service (one is made on demand).
    void setPrintService(reports::GridPrintService *svc);
    reports::GridPrintService *printService();
    bool Print();
    bool Preview();
    bool Output(const QString &fileName = {});
    // Asks OutputRight; true when output is allowed.
    bool askOutputRight();

    VouchListModel *gridModel() const { return model_; }

    // ---- column-format document, display formats, footer, find ----
    // The column-format document of a column set (ColumnSetService::ColumnFormatXml): element
    // "Data", one child per column with cFld (key), cCaption, iWidth, bVisible and CanModify
    // ("1" editable, anything else read-only). Cells follow their keys. False without "Data".
    bool SetColumnFormat(const QString &xml);
    // Display format ("#,##0.00", "###0.000") and decimals of a column by key: the cells show
    // their numbers rounded to the decimals (the format's own when none are set), grouped when
    // the format has a comma; a text that is no number shows as it is. The cells keep their text.
    void SetColFormat(const QString &key, const QString &format);
    void SetColDecimals(const QString &key, int decimals);
    QString ColFormat(const QString &key) const;
    int ColDecimals(const QString &key) const;  // -1 when unset
    // What the cell shows: its text through the column's format.
    QString DisplayText(int r, int c) const;
    static QString FormatNumber(const QString &text, const QString &format, int decimals = -1);
    // The print footer "<表尾><字段>label value</字段> ...</表尾>": each field prints as a line
    // under the title. An empty text prints none.
    void SetFooter(const QString &xml);
    QString Footer() const { return footer_; }
    // The stored print settings of the grid's print key (read before printing).
    void SetPrintFormat(const QString &format);
    QString PrintFormat() const { return printFormat_; }
    // The find bar: a text and "next", modeless over the grid's window.
    void Find();
    // Moves to the next cell (after the current one, by rows, visible columns only) whose text
    // contains the text, without regard to case, wrapping once; false when none does.
    bool Locate(const QString &text);

signals:
    // Reference request for a cell (F2 or the cell's button), raised with the editor closed:
    // value comes in as the editor's text (the cell's without an editor); what the handler
    // leaves there goes into the cell unless the handler wrote the cell itself.
    void Reference(QVariant &value, int &row, int &col);
    // After the user changed a cell: the cell already holds the new text; what the handler
    // leaves in value becomes the cell text. keepEditing true reopens the editor with the typed
    // text and puts the old value back.
    void CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &keepEditing);
    // Before the cursor leaves a data row: action comes in as 2 (leave); 1 keeps the cursor
    // in the row, at col.
    void LeaveRow(int &action, int row, int &col);
    void OutputRight(bool &answer);
    void RowChanged(int row);
    // The print settings changed (print or preview ended): the two parts of the new settings.
    void PrintFormatChanged(const QString &first, const QString &second);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

    bool cellReferences(const QModelIndex &index) const override;
    bool checkCommitted(const QModelIndex &index, const QString &typed, bool *keepEditing) override;
    bool mayLeaveRow(int fromViewRow, int targetViewRow, int *stayCol) override;
    bool pickInto(const QModelIndex &index, const QString &startText) override;
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QStyledItemDelegate *base) const override;

private:
    bool runCellCheck(int viewRow, int col, const QString &newText, bool *keepEditing);
    void applyWidths();

    VouchListModel *model_;
    int fillByKey_ = 0;
    int userLayout_ = 1;
    bool sizeSwitch_ = false;
    bool inLeaveCheck_ = false;
    int lastRow_ = -1;
    QPointer<reports::GridPrintService> print_;
    // display formats and decimals by lower-cased key; footer; print settings
    QHash<QString, QString> colFormats_;
    QHash<QString, int> colDecimals_;
    QString footer_;
    QString printFormat_;
    // raises PrintFormatChanged with the print service's settings
    void reportPrintFormat();
};

} // namespace controls

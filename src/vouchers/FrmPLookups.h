// What the selection dialog's look-up members share without widgets: a grid read and written by
// cell, the type conditions its builders accept, the running
// number and the dialog's own image list.
#pragma once

#include "db/Connection.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>

namespace ledgerwick::frmp {

// Any grid the members read or fill by row and column; row 0 is the caption row.
class CellGrid {
public:
    virtual ~CellGrid() = default;
    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    virtual void setRows(int n) = 0;
    virtual void setCols(int n) = 0;
    virtual QString TextMatrix(int row, int col) const = 0;
    virtual void setTextMatrix(int row, int col, const QString &text) = 0;
};

// A plain grid of texts (cells outside it read empty).
class CellTable : public CellGrid {
public:
    CellTable(int rows = 1, int cols = 0) : rows_(rows), cols_(cols) {}
    int Rows() const override { return rows_; }
    int Cols() const override { return cols_; }
    void setRows(int n) override { rows_ = n; }
    void setCols(int n) override { cols_ = n; }
    QString TextMatrix(int row, int col) const override { return cells_.value(row).value(col); }
    void setTextMatrix(int row, int col, const QString &text) override;
    int written() const { return written_; }

private:
    int rows_, cols_;
    int written_ = 0;
    QVector<QVector<QString>> cells_;
};

enum class WhereTarget { Refund, Ledger, GoodsShipped };

// A type condition of the form "cVouType= N'01' or (cBusType= N'x' and cVouType= N'y')": the
// column names qualified by table, every value bound. DbError(Usage) for anything else.
struct TypeCondition {
    QString sql;
    db::Params values;
};
TypeCondition ParseTypeCondition(const QString &text, const QString &table);

// The number a cell's text begins with, 0 when none.
qint64 LeadingNumber(const QString &text);

// The next running number of the voucher counter through the stored-procedure call, tried at
// most three times; DbError(Usage) with a catalogue text when it stays empty.
QString NextRunningNumber(db::Connection &c);

// The dialog's image list: index (from 1), key, icon resource id and the icon.
struct ImageEntry {
    int index = 0;
    QString key;
    int resourceId = 0;
    QIcon icon;
};
using ImageList = QList<ImageEntry>;

} // namespace ledgerwick::frmp

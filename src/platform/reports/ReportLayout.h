// The lines a report shows, worked out once for the window and the command line alike: the
// ordinary view with its group subtotals and total line, the cross view (a block of value columns
// per value of the pivot column), numbers in the account's decimals, CSV and plain text.
#pragma once

#include "reports/ReportCatalog.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

namespace reports {

// The rows of a result, held by column so that a result of millions of wide rows fits in memory:
// per cell a one-byte kind and eight bytes of value, each text once per distinct value of its
// column, and nothing at all for a column that is null so far. Read back, a cell is the QVariant
// appended (same type and value).
class ReportRows {
public:
    class Row {
    public:
        Row(const ReportRows *rows, qsizetype row) : rows_(rows), row_(row) {}
        QVariant operator[](qsizetype c) const { return rows_->value(row_, c); }
        QVariant value(qsizetype c) const { return rows_->value(row_, c); }
        qsizetype size() const { return rows_->columnCount(); }
        QVector<QVariant> toVector() const;

    private:
        const ReportRows *rows_;
        qsizetype row_;
    };
    class const_iterator {
    public:
        const_iterator(const ReportRows *rows, qsizetype row) : rows_(rows), row_(row) {}
        Row operator*() const { return Row(rows_, row_); }
        const_iterator &operator++() {
            ++row_;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return row_ == o.row_; }
        bool operator!=(const const_iterator &o) const { return row_ != o.row_; }

    private:
        const ReportRows *rows_;
        qsizetype row_;
    };

    qsizetype size() const { return rows_; }
    qsizetype count() const { return rows_; }
    bool isEmpty() const { return rows_ == 0; }
    qsizetype columnCount() const { return columns_.size(); }
    Row operator[](qsizetype r) const { return Row(this, r); }
    Row at(qsizetype r) const { return Row(this, r); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows_}; }
    // An invalid QVariant outside the rows or columns, as QVector::value gives.
    QVariant value(qsizetype r, qsizetype c) const;

    // Starts over with `columns` columns and no row.
    void reset(qsizetype columns);
    // A row of columnCount() values (fewer: the rest null).
    void append(const QVector<QVariant> &row);
    void set(qsizetype r, qsizetype c, const QVariant &v);
    // Builders that read the engine's values themselves append cell by cell: the cells of a row
    // in column order, then endRow().
    void appendNull(qsizetype c) { (void)c; }
    void appendText(qsizetype c, const QString &text);
    void appendDouble(qsizetype c, double v);
    void appendLongLong(qsizetype c, qint64 v);
    void endRow() { ++rows_; }

private:
    enum Kind : quint8 { Null, Int, LongLong, Double, Bool, Text, Other };
    struct Column {
        std::vector<quint8> kinds;   // per row up to the last non-null cell; beyond it null
        std::vector<quint64> bits;   // the value, or the index of the text or other value
        QStringList texts;
        QHash<QString, quint32> textIndex;
        QVector<QVariant> others;
    };
    void put(Column &col, qsizetype r, Kind k, quint64 bits);
    quint32 textOf(Column &col, const QString &t);

    std::vector<Column> columns_;
    qsizetype rows_ = 0;
};

// A result table as read: its columns and rows in the report's order.
struct ReportResult {
    QStringList columns;
    ReportRows rows;
    int columnIndex(const QString &name) const;
};

struct Decimals {
    int quantity = 2;
    int price = 2;
    int amount = 2;
    int of(ColumnKind kind) const;
};

struct LayoutLine {
    enum Kind { Detail, Subtotal, Total };
    Kind kind = Detail;
    int level = 0;       // the group a subtotal closes (0 outermost)
    int sourceRow = -1;  // the result row of a detail line
    QVariantList values;
};

struct ReportTable {
    QStringList keys;       // column keys
    QStringList headings;
    QList<ColumnKind> kinds;
    QList<LayoutLine> lines;
    Decimals decimals;

    QString cell(int line, int column) const;  // as shown
    int columnOf(const QString &key) const;
    QString toCsv() const;
    QString toText() const;
};

ReportTable layoutOrdinary(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals);
ReportTable layoutCross(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals);
ReportTable layoutView(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals, const QString &viewClass);

// Chart figures: per category of the entry's chart the sum of its value column, in first-seen order.
QList<QPair<QString, double>> chartSeries(const ChartSpec &chart, const ReportResult &result);
// The categories that the chart's mark column flags (0 on some line of the category).
QSet<QString> chartMarked(const ChartSpec &chart, const ChartCompare &compare, const ReportResult &result);

} // namespace reports

// Stands in for the ADO recordset: every row is read into memory when the statement runs, so
// RecordCount is exact for any query and the cursor can move both ways.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {

class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList fieldNames, QVector<QVector<QVariant>> rows);

    // ADO-style cursor (Bof/Eof stand for BOF/EOF, which clash with C macros). A new recordset stands on its first row; an empty one has BOF and EOF.
    bool Bof() const { return rows_.isEmpty() || pos_ < 0; }
    bool Eof() const { return rows_.isEmpty() || pos_ >= rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    void MoveFirst() { pos_ = 0; }
    void MoveLast() { pos_ = rows_.size() - 1; }
    void MoveNext();
    void MovePrevious();
    void Close();
    bool isOpen() const { return open_; }
    int RecordCount() const { return rows_.size(); }
    int AbsolutePosition() const { return pos_; }
    void setAbsolutePosition(int row) { pos_ = row; }

    // Fields of the current row. Names are matched without regard to case; an unknown name or
    // a read at BOF/EOF raises, as ADO did.
    int fieldCount() const { return names_.size(); }
    QString fieldName(int i) const { return names_.value(i); }
    const QStringList &fieldNames() const { return names_; }
    int indexOf(const QString &name) const;
    bool hasField(const QString &name) const { return indexOf(name) >= 0; }
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool isNull(const QString &name) const;
    // Null as "" and trimmed of nothing: the text the grid shows.
    QString text(const QString &name) const;
    int toInt(const QString &name) const;
    double toDouble(const QString &name) const;

    // Whole-table access for binding to grids and for the client-side Filter.
    const QVector<QVector<QVariant>> &rows() const & { return rows_; }
    // on a temporary recordset (conn.query(...).rows()) the rows move out, so a range-for over
    // them never reads freed memory
    QVector<QVector<QVariant>> rows() && { return std::move(rows_); }
    QVariant at(int row, int col) const { return rows_.value(row).value(col); }
    void setAt(int row, int col, const QVariant &v);
    void appendRow(const QVector<QVariant> &row);

private:
    const QVariant &current(int index) const;

    QStringList names_;
    QHash<QString, int> index_;  // upper-case name -> column
    QVector<QVector<QVariant>> rows_;
    int pos_ = 0;
    bool open_ = true;
};

} // namespace db

// Stands in for the hierarchical flex grid of the document selection: a read-only list bound to
// a recordset, one fixed header row (grid row 0), data rows from 1. Its in-cell editor is the
// caller's: the grid tells where a cell lies. Widths in twips (15 per pixel).
#pragma once

#include "db/Recordset.h"

#include <QAbstractTableModel>
#include <QRect>
#include <QStringList>
#include <QTableView>
#include <QVector>

namespace controls {

class DocListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(QStringList captions, QVector<QVector<QVariant>> rows);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(captions_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    void setCaption(int col, const QString &text);
    void setAlignment(int col, Qt::Alignment a);
    void sortRows(int col, bool ascending);

private:
    QStringList captions_;
    QVector<QVector<QVariant>> rows_;  // as the recordset gave them; shown as text
    QVector<Qt::Alignment> align_;
};

class DocListGrid : public QTableView {
    Q_OBJECT
public:
    explicit DocListGrid(QWidget *parent = nullptr);

    // The recordset's rows under its field names (captions may be set afterwards).
    void bind(const db::Recordset &rs);
    void bind(db::Recordset &&rs);
    void clear();
    int Rows() const { return model_->rowCount() + 1; }  // with the header row
    int Cols() const { return model_->columnCount(); }
    // Row 0 is the header.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);  // 0 hides
    void setColAlignment(int col, Qt::Alignment a);
    // Sorts the data rows by a column, without regard to case.
    void Sort(int col, bool ascending = true);
    // Current cell (grid rows; 0 when none).
    int Row() const;
    int Col() const;
    void setRow(int row);
    void setCol(int col);
    // The grid row under the mouse at the last press or move; 0 over the header or outside.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    // A cell's edges in the grid's own coordinates (the in-cell editor goes there).
    QRect CellRect(int row, int col) const;
    int TopRow() const;

signals:
    void Click();
    void KeyPress(int &key);  // set key 0 to drop it
    void LeaveCell();
    void Scroll();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void noteMouse(const QPoint &pos);
    DocListModel *model_;
    int mouseRow_ = 0;
    int mouseCol_ = 0;
};

} // namespace controls

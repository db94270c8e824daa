// Amounts, quantities and dates are never shown cut in a grid: a column holding them is kept at
// least as wide as its widest shown figure, measured with the view's own font, after a load,
// after an edit and whenever the program sets a narrower width. Text columns keep the width they
// are given (a long name may be cut; a figure may not). Every grid of the platform attaches one.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <utility>

class QFontMetricsF;
class QTableView;

namespace controls {

class FigureWidths : public QObject {
public:
    // Attaches to the view (and the model it has now), once; the view owns it.
    static FigureWidths *attach(QTableView *view);

    // Text that reads as a number or a date ("1,234.50", "-3", "2026-01-31", "2026/1/5 08:00").
    static bool isFigure(const QString &text);
    // The text the view shows in the cell (its delegate's display text).
    static QString shownText(const QTableView *view, const QModelIndex &index);
    // The pixels a cell's text needs: the text itself plus the delegate's margins and the grid line.
    static int widthFor(const QTableView *view, const QModelIndex &index, const QString &text);

    // The width the column's figures need so far (0 when it holds none).
    int needed(int col) const { return col >= 0 && col < need_.size() ? need_[col] : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FigureWidths(QTableView *view);
    void hook();
    void forget();
    // Measures the figures of a block of cells and widens their columns as far as they need.
    void measure(int r1, int c1, int r2, int c2);
    void measureShown();
    std::pair<int, int> shownRows() const;  // first and last row in view
    static int widthIn(const QTableView *view, const QFontMetricsF &fm, const QString &text);
    void sectionResized(int col, int oldSize, int newSize);
    void widen(int col);

    QPointer<QTableView> view_;
    const QObject *viewObject_, *viewport_;
    QPointer<QObject> model_;
    QVector<int> need_, chars_;  // per column: pixels and characters of the widest figure
    bool widening_ = false;
};

} // namespace controls

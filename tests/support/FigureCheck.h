// Reading a grid as a person reads it: the numbers and dates it shows cut. A cell is cut when the
// text the view would draw in its rectangle (the item view elides what does not fit, keeping the
// delegate's margins and the grid line) is not the whole text.
#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace testfig {

inline bool looksLikeFigure(const QString &t) {
    static const QRegularExpression re(QStringLiteral(
        "^[-+]?[0-9][0-9,]*(\\.[0-9]+)?%?$|^[0-9]{4}[-/.][0-9]{1,2}[-/.][0-9]{1,2}([ T][0-9]{1,2}:[0-9]{2}(:[0-9]{2})?)?$"));
    return re.match(t).hasMatch();
}

// "row,col 'text' room N" for every cut figure of the rows in view (all rows when asked).
inline QStringList cutFigures(const QTableView &view, bool allRows = false) {
    const QAbstractItemModel *m = view.model();
    int first = 0, last = m->rowCount() - 1;
    if (!allRows) {
        first = std::max(0, view.rowAt(0));
        const int bottom = view.rowAt(view.viewport()->height() - 1);
        if (bottom >= 0) last = bottom;
    }
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QFontMetrics fm(view.font(), view.viewport());
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view.isColumnHidden(c)) continue;
        const int room = view.columnWidth(c) - (view.showGrid() ? 1 : 0) - 2 * margin;
        for (int r = first; r <= last; ++r) {
            const QString t = m->index(r, c).data().toString();
            if (looksLikeFigure(t) && fm.elidedText(t, Qt::ElideRight, room) != t)
                out << QStringLiteral("%1,%2 '%3' room %4").arg(r).arg(c).arg(t).arg(room);
        }
    }
    return out;
}

// The cut figures once the view has had up to two seconds to lay itself out (none, when it does).
inline QStringList cutFiguresSettled(const QTableView &view, int ms = 2000) {
    static_cast<void>(QTest::qWaitFor([&] { return cutFigures(view).isEmpty(); }, ms));
    return cutFigures(view);
}

// How many figures the rows in view show at all (a check over none proves nothing).
inline int shownFigures(const QTableView &view) {
    const QAbstractItemModel *m = view.model();
    const int first = std::max(0, view.rowAt(0));
    int last = view.rowAt(view.viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    int n = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        for (int r = first; r <= last && !view.isColumnHidden(c); ++r) n += looksLikeFigure(m->index(r, c).data().toString());
    return n;
}

} // namespace testfig

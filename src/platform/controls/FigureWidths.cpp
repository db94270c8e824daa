/*
 * Widens table columns until the numbers, dates and times in them fit. Model signals, scrolling,
 * viewport resizes and font changes lead to measure, which keeps per column the widest figure seen
 * in need_ and the longest one's character count in chars_, and calls widen when the need grew.
 * Both lists only grow until forget empties them, which has to come before a new measurement
 * whenever columns shift or fonts change. The code makes columns wider, never narrower, and leaves
 * headers that size themselves alone.
 */
#include "controls/FigureWidths.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cmath>

namespace controls {

// The view becomes the QObject parent and frees the result, so the caller need not delete it.
FigureWidths *FigureWidths::attach(QTableView *view) {
    return view ? new FigureWidths(view) : nullptr;
}

FigureWidths::FigureWidths(QTableView *view)
    : QObject(view), view_(view), viewObject_(view), viewport_(view->viewport()) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &FigureWidths::sectionResized);
    connect(view->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { measureShown(); });
    hook();
}

// Connects to the model the view has at this moment. The constructor calls it, so the model goes
// on the view before attach; measure does nothing while the view holds a different one.
void FigureWidths::hook() {
    QAbstractItemModel *m = view_->model();
    model_ = m;
    if (!m) return;
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        forget();
        measureShown();
    });
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Rows under a valid parent are skipped, since a table view shows one level only.
                if (!parent.isValid()) measure(first, 0, last, view_->model()->columnCount() - 1);
            });
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                // a colour or an alignment changes no figure
                const bool text = roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole) ||
                                  roles.contains(Qt::FontRole);
                if (text && !tl.parent().isValid()) measure(tl.row(), tl.column(), br.row(), br.column());
            });
    // need_ and chars_ are indexed by column number, so after an insert or removal their entries
    // would describe the wrong columns.
    for (auto sig : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m, sig, this, [this] {
            forget();
            measureShown();
        });
    connect(m, &QAbstractItemModel::columnsMoved, this, [this] {
        forget();
        measureShown();
    });
}

void FigureWidths::forget() {
    need_.clear();
    chars_.clear();
}

// Accepts "1,234.50", "2024-01-31" and "-5%"; rejects "12a" for its letter and "--" for having no
// digit. Every accepted character is ASCII, which the 128-entry advance table in measure relies
// on.
bool FigureWidths::isFigure(const QString &text) {
    if (text.isEmpty() || text.size() > 40) return false;
    bool digit = false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9') digit = true;
        else if (!(u == u',' || u == u'.' || u == u'-' || u == u'+' || u == u'/' || u == u':' || u == u' ' ||
                   u == u'%' || u == u'T'))
            return false;
    }
    return digit;
}

// Goes through the delegate's displayText, so the text measured has the locale formatting the user
// sees, not the raw value.
QString FigureWidths::shownText(const QTableView *view, const QModelIndex &index) {
    const QVariant v = index.data(Qt::DisplayRole);
    if (auto *d = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index))) return d->displayText(v, view->locale());
    return v.toString();
}

int FigureWidths::widthFor(const QTableView *view, const QModelIndex &index, const QString &text) {
    const QVariant f = index.data(Qt::FontRole);
    return widthIn(view, QFontMetricsF(f.isValid() ? f.value<QFont>() : view->font(), view->viewport()), text);
}

int FigureWidths::widthIn(const QTableView *view, const QFontMetricsF &fm, const QString &text) {
    // the delegate keeps this margin on either side of the text; the grid line takes a pixel
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a style margin of 2 and the grid shown, the surround is 2 * 3 + 1 + 1 = 8 pixels. An
    // empty text yields just that surround, which is how measure obtains it.
    return int(std::ceil(fm.horizontalAdvance(text))) + 2 * margin + (view->showGrid() ? 1 : 0) + 1;
}

void FigureWidths::measure(int r1, int c1, int r2, int c2) {
    if (!view_ || view_->model() != model_ || !model_) return;
    QAbstractItemModel *m = view_->model();
    const int rows = m->rowCount(), cols = m->columnCount();
    // Clamping lets callers pass rough ranges; an empty model gives r2 = -1 and returns below.
    r1 = std::max(r1, 0);
    c1 = std::max(c1, 0);
    r2 = std::min(r2, rows - 1);
    c2 = std::min(c2, cols - 1);
    if (r1 > r2 || c1 > c2) return;
    // A block taller than the view (a fill, a column coming into view) is measured only where the
    // view shows it: scrolling measures the rest as it comes into view.
    if (const auto [top, bottom] = shownRows(); r2 - r1 > bottom - top) {
        // Example: 500 inserted rows, 0 to 499, with rows 0 to 21 shown are cut to 0 to 21.
        r1 = std::max(r1, top);
        r2 = std::min(r2, bottom);
        if (r1 > r2) return;
    }
    // a figure is plain ASCII: its width is the sum of its characters' advances, each measured once
    const QFontMetricsF viewFm(view_->font(), view_->viewport());
    std::array<qreal, 128> advance;
    // -1 marks a character not measured yet, as 0 could be a real advance.
    advance.fill(-1);
    const int margins = widthIn(view_, viewFm, QString());
    auto figureWidth = [&](const QString &t) {
        qreal sum = 0;
        for (const QChar ch : t) {
            qreal &a = advance[ch.unicode() & 0x7F];
            if (a < 0) a = viewFm.horizontalAdvance(ch);
            sum += a;
        }
        return int(std::ceil(sum)) + margins + 1;
    };
    if (need_.size() < cols) {
        need_.resize(cols, 0);
        chars_.resize(cols, 0);
    }
    for (int c = c1; c <= c2; ++c) {
        if (view_->isColumnHidden(c)) continue;
        bool grew = false;
        for (int r = r1; r <= r2; ++r) {
            const QModelIndex i = m->index(r, c);
            const QString t = shownText(view_, i);
            // figures are set in even digits: a shorter one is not the wider
            if (t.size() < chars_[c] || !isFigure(t)) continue;
            const QVariant f = i.data(Qt::FontRole);
            // The cached advances hold for the view's font only, so a cell with its own font is
            // measured separately.
            const int w = f.isValid() ? widthFor(view_, i, t) : figureWidth(t);
            chars_[c] = std::max<int>(chars_[c], int(t.size()));
            if (w > need_[c]) {
                need_[c] = w;
                grew = true;
            }
        }
        // Done after the row loop, so a column is resized at most once per call however many rows
        // raised its need.
        if (grew) widen(c);
    }
}

// An estimate from the default row height: 600 pixels at 30 per row gives top to top + 21. rowAt
// returns -1 where there is no row, hence the floor of 0; measure clamps the far end.
std::pair<int, int> FigureWidths::shownRows() const {
    const int top = std::max(0, view_->rowAt(0));
    const int rowH = std::max(1, view_->verticalHeader()->defaultSectionSize());
    return {top, top + view_->viewport()->height() / rowH + 1};
}

void FigureWidths::measureShown() {
    if (!view_ || !view_->model()) return;
    const auto [top, bottom] = shownRows();
    measure(top, 0, bottom, view_->model()->columnCount() - 1);
}

void FigureWidths::widen(int col) {
    // A need of 0 means no figure was measured in the column. widening_ is set around
    // setColumnWidth because that call emits sectionResized at once, which would lead back here.
    if (!view_ || widening_ || col >= need_.size() || need_[col] <= 0 || view_->isColumnHidden(col)) return;
    QHeaderView *h = view_->horizontalHeader();
    const QHeaderView::ResizeMode mode = h->sectionResizeMode(col);
    // a header that fits the columns to the grid decides their widths itself
    if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents) return;
    if (view_->columnWidth(col) >= need_[col]) return;
    widening_ = true;
    view_->setColumnWidth(col, need_[col]);
    widening_ = false;
}

void FigureWidths::sectionResized(int col, int oldSize, int newSize) {
    // A new size of 0 is a column being hidden, and an old size of 0 below is one being shown
    // again.
    if (widening_ || !view_ || newSize <= 0) return;
    // the user dragging a column narrower may do so
    if ((QApplication::mouseButtons() & Qt::LeftButton) && view_->horizontalHeader()->underMouse()) return;
    if (oldSize <= 0 && view_->model()) {
        // a column coming into view is measured where it shows
        measure(0, col, view_->model()->rowCount() - 1, col);
        return;
    }
    // Reached by a resize other than a header drag: a column set narrower than its recorded need
    // is raised back to it.
    widen(col);
}

bool FigureWidths::eventFilter(QObject *watched, QEvent *event) {
    // compared as plain objects: a view being destroyed still sends its last events
    if (event->type() == QEvent::Resize && watched == viewport_) measureShown();
    else if (event->type() == QEvent::FontChange && watched == viewObject_) {
        forget();
        measureShown();
    }
    // False lets the view and viewport handle the event as usual; this object only listens.
    return false;
}

} // namespace controls

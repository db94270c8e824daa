/*
 * Shows one report as a widget with toolbar, title, grid, optional bar chart and progress bar, on
 * top of a ReportHost that holds the filter and fetches the data. A run passes through runNow and
 * showResult to fill, which copies the host's table into table_ and rebuilds the grid, the printed
 * conditions and the chart. Changing the view goes straight to fill, without a new run. Grid cells
 * carry the number of their result row, by which a drill finds its line. The print service reads
 * the same grid and table_. The constructor loads nothing, so start has to follow it.
 */
#include "reports/ReportWindow.h"

#include "controls/PopupMenu.h"
#include "controls/VouchList.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "reports/GridPrintService.h"
#include "reports/LinkReportOpener.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

namespace reports {

namespace {

QString winText(const char *key, const QStringList &args = {}) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

// Item data slot where fill leaves the result row of a line and currentSourceRow reads it back.
const int kSourceRole = Qt::UserRole + 1;

// reports opened from another report's drill show in a window, wherever the UI library is loaded
const bool reportOpenerInstalled = [] {
    ReportWindow::installOpener();
    return true;
}();

// The function-local static exists from its first use, whatever the order of static
// initialisation. The reference lets setFrame write the very pointer the opener reads; the frame
// is not owned here.
host::FrameHost *&frameSlot() {
    static host::FrameHost *f = nullptr;
    return f;
}

// The grid as the print service reads it.
class ReportPrintSource : public PrintSource {
public:
    // The table is held by address: fill replaces the content of the window's table_, so the
    // source sees each new result without being attached again.
    ReportPrintSource(QTableWidget *grid, const ReportTable *table) : grid_(grid), table_(table) {}
    // Row 0 is the heading line, so 10 grid lines give 11 rows and TextMatrix reads grid row r -
    // 1.
    int Rows() const override { return grid_ ? grid_->rowCount() + 1 : 0; }
    int Cols() const override { return grid_ ? grid_->columnCount() : 0; }
    // Widths are given at 15 units per pixel: a column of 100 pixels reports 1500.
    int ColWidth(int c) const override { return grid_ ? grid_->columnWidth(c) * 15 : 0; }
    QString TextMatrix(int r, int c) const override {
        if (!grid_) return {};
        if (r == 0) return grid_->horizontalHeaderItem(c) ? grid_->horizontalHeaderItem(c)->text() : QString();
        const QTableWidgetItem *it = grid_->item(r - 1, c);
        return it ? it->text() : QString();
    }
    QString GetColKey(int c) const override { return table_->keys.value(c); }
    bool askOutputRight() override { return true; }
    QWidget *widget() const override { return grid_; }
    bool isNumberColumn(int c) const override { return table_->kinds.value(c) != ColumnKind::Text; }
    QString numberFormat(int c) const override {
        const int d = table_->decimals.of(table_->kinds.value(c));
        // Two decimals give "#,##0.00", none give "#,##0" without the point.
        return d > 0 ? QStringLiteral("#,##0.") + QString(d, QLatin1Char('0')) : QStringLiteral("#,##0");
    }

private:
    QPointer<QTableWidget> grid_;
    const ReportTable *table_;
};

} // namespace

// Takes over the host and wires everything to it. The print service is attached last because it
// needs the title label and the grid to exist.
ReportWindow::ReportWindow(std::unique_ptr<ReportHost> host, QWidget *parent)
    : QWidget(parent), host_(std::move(host)), print_(std::make_unique<GridPrintService>()) {
    (void)reportOpenerInstalled;
    setObjectName(QStringLiteral("ReportWindow"));
    const ReportEntry &e = host_->entry();
    setWindowTitle(messages::MessageService::instance().GetText(e.titleKey));
    auto *layout = new QVBoxLayout(this);
    tools_ = new QToolBar(this);
    tools_->setObjectName(QStringLiteral("tbReport"));
    layout->addWidget(tools_);
    title_ = new QLabel(windowTitle(), this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("gridReport"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Enter, the menu key and context menu requests reach eventFilter before the grid handles them
    // itself.
    grid_->installEventFilter(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    // Without a chart in the entry chart_ stays null and fillChart leaves early.
    if (e.chart) {
        auto *view = new QChartView(this);
        view->setObjectName(QStringLiteral("chartReport"));
        view->setMinimumHeight(160);
        chart_ = view;
        split->addWidget(view);
    }
    layout->addWidget(split, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbRun"));
    progress_->setRange(0, 100);
    progress_->hide();
    layout->addWidget(progress_);

    // A command with a shortcut is added to the window as well as to the toolbar: the shortcut
    // context covers a widget and its children, so the toolbar alone would not catch keys pressed
    // in the grid.
    auto add = [this](const char *name, const char *key, const QKeySequence &keys, auto slot) {
        QAction *a = tools_->addAction(winText(key));
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("actFilter", "Y6.Qv.Rpt.Cmd.Filter", QKeySequence(Qt::Key_F3), [this] {
        // A false return with no error text is a cancelled dialog and passes silently; only a real
        // reason is shown.
        if (host_->askFilter()) runNow();
        else if (!host_->lastError().isEmpty())
            messages::MessageService::instance().ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
    });
    add("actRefresh", "Y6.Qv.Rpt.Cmd.Refresh", QKeySequence(Qt::Key_F5), [this] { runNow(); });
    QAction *view = add("actView", "Y6.Qv.Rpt.Cmd.View", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { switchView(); });
    view->setEnabled(e.views.size() > 1);
    add("actPreview", "Y6.Qv.Rpt.Cmd.Preview", QKeySequence(), [this] { print_->Preview(); });
    add("actPrint", "Y6.Qv.Rpt.Cmd.Print", QKeySequence(QKeySequence::Print), [this] { print_->Print(); });
    add("actExport", "Y6.Qv.Rpt.Cmd.Export", QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        if (!print_->Output() && !print_->lastError().isEmpty())
            messages::MessageService::instance().ShowBox(print_->lastError(), messages::IconWarning, windowTitle(), this);
    });

    popup_ = new controls::PopupMenu(this);
    popup_->attach(this);
    // The entry name is the drill action itself, which the Click handler passes on to
    // drillCurrent. The name "Refresh" is taken by the entry below and runs the report again.
    for (const QString &a : e.drillActions)
        popup_->addEntry(QStringLiteral("mnuReport"), a, winText("Y6.Qv.Rpt.Drill", {a}));
    popup_->addEntry(QStringLiteral("mnuReport"), QStringLiteral("Refresh"), winText("Y6.Qv.Rpt.Cmd.Refresh"));
    connect(popup_, &controls::PopupMenu::Click, this, [this](QString &name) {
        if (name == QLatin1String("Refresh")) runNow();
        else drillCurrent(name);
    });

    // Called back while run() is still busy, so events are processed here to repaint the bar. User
    // input is held back, or a key press could start a second run inside the first. The bar
    // replaces %p by the percentage: the text "Reading" at 40 shows "Reading 40%".
    host_->onProgress = [this](int percent, const QString &text) {
        progress_->show();
        progress_->setValue(percent);
        progress_->setFormat(text.isEmpty() ? QStringLiteral("%p%") : text + QStringLiteral(" %p%"));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A refresh reported by the host ends in the same place as one started by runNow.
    host_->onRefreshed = [this](bool ok) { showResult(ok); };

    print_->setFunctionId(e.functionId);
    print_->setTitle(windowTitle());
    print_->attach(title_, std::make_shared<ReportPrintSource>(grid_, &table_));
    resize(1000, 640);
}

ReportWindow::~ReportWindow() = default;

QAction *ReportWindow::action(const QString &name) const { return findChild<QAction *>(name); }

// Checks the right before any filter is asked for or prepared. With askFilter false, a filter is
// prepared only if the host has none yet. True means that the run was started, not that it
// succeeded: showResult reports a failed run itself.
bool ReportWindow::start(bool askFilter) {
    auto &ms = messages::MessageService::instance();
    if (!host_->checkRight()) {
        ms.ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
        return false;
    }
    if (askFilter) {
        if (!host_->askFilter()) {
            if (!host_->lastError().isEmpty()) ms.ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
            return false;
        }
    } else if (!host_->filter() && !host_->prepareFilter()) {
        ms.ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
        return false;
    }
    runNow();
    return true;
}

void ReportWindow::runNow() {
    progress_->setValue(0);
    progress_->show();
    const bool ok = host_->run();
    showResult(ok);
}

// The grid is refilled after a failed run too, so it matches whatever table the host then holds,
// and the message comes last, over the updated window.
void ReportWindow::showResult(bool ok) {
    progress_->hide();
    fill();
    if (!ok) messages::MessageService::instance().ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
}

// Rebuilds the conditions printed with the report from the visible filter items that have a value;
// without a filter the list stays empty.
void ReportWindow::conditionLines() {
    print_->clearConditionLines();
    if (!host_->filter()) return;
    for (filter::FilterItem *item : host_->filter()->items()) {
        if (!item->visible) continue;
        QString v = item->codes().join(QLatin1Char(','));
        // A range with code 1001 and second value 1999 reads "1001 .. 1999"; if only the second
        // value is filled, the line still appears, as " .. 1999".
        if (item->RangeInput() && !item->varValue2.trimmed().isEmpty()) v += QStringLiteral(" .. ") + item->varValue2.trimmed();
        if (!v.isEmpty()) print_->addConditionLine(item->caption(), v);
    }
}

void ReportWindow::fill() {
    table_ = host_->table();
    // Drops the old items and the headings with them, so the headings are set again below, once
    // the column count is known.
    grid_->clear();
    grid_->setColumnCount(int(table_.keys.size()));
    grid_->setRowCount(int(table_.lines.size()));
    grid_->setHorizontalHeaderLabels(table_.headings);
    for (int l = 0; l < table_.lines.size(); ++l) {
        const LayoutLine &line = table_.lines[l];
        for (int c = 0; c < table_.keys.size(); ++c) {
            auto *it = new QTableWidgetItem(table_.cell(l, c));
            if (table_.kinds.value(c) != ColumnKind::Text) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (line.kind != LayoutLine::Detail) {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
            // Stored on each cell of the line, so that column 0 is enough to find the row. Lines
            // without a result row of their own keep the default -1.
            it->setData(kSourceRole, line.sourceRow);
            grid_->setItem(l, c, it);
        }
    }
    grid_->resizeColumnsToContents();
    // Makes the first line current, so that Enter has a line to act on right after a run.
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
    conditionLines();
    fillChart();
}

// Builds a new chart from the host's result each time and swaps it in whole, instead of updating
// the old one.
void ReportWindow::fillChart() {
    const ReportEntry &e = host_->entry();
    if (!e.chart) return;
    auto *view = qobject_cast<QChartView *>(chart_);
    if (!view) return;
    const auto &ms = messages::MessageService::instance();
    auto *chart = new QChart;
    chart->setTitle(ms.GetText(e.chart->titleKey));
    auto *set = new QBarSet(ms.GetText(e.chart->titleKey));
    QStringList categories;
    // An entry without a comparison gets an empty one, whose empty value column means a single set
    // of bars below.
    const ChartCompare compare = e.chartCompare.value_or(ChartCompare{});
    const QSet<QString> marked = chartMarked(*e.chart, compare, host_->result());
    for (const auto &[category, value] : chartSeries(*e.chart, host_->result())) {
        // A flagged category changes only its label on the axis; its bar keeps the same figure.
        categories << (marked.contains(category) ? ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Rpt.Chart.Differs"), {category}) : category);
        *set << value;
    }
    auto *series = new QBarSeries;
    series->append(set);
    if (!compare.valueColumn.isEmpty()) {
        // the second figure of each category beside the first (same categories, same order)
        ChartSpec second = *e.chart;
        second.valueColumn = compare.valueColumn;
        auto *other = new QBarSet(ms.GetText(compare.titleKey));
        for (const auto &kv : chartSeries(second, host_->result())) *other << kv.second;
        series->append(other);
    }
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    // An axis has to belong to the chart before a series can be attached to it, hence add first
    // and attach second.
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    if (compare.valueColumn.isEmpty()) chart->legend()->hide();
    // setChart gives the view ownership of the new chart and releases the previous one to the
    // caller, so the old chart is fetched before the swap and deleted after it.
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
}

// Gives -1 when no cell is current, as in an empty grid, and on lines that carry no result row.
int ReportWindow::currentSourceRow() const {
    const QTableWidgetItem *it = grid_->item(grid_->currentRow(), 0);
    return it ? it->data(kSourceRole).toInt() : -1;
}

// Does nothing on a line without a result row or when the report has no drill action. The drilled
// signal goes out only after the host has succeeded, and after its notice, if there is one, has
// been shown.
void ReportWindow::drillCurrent(const QString &action) {
    const int row = currentSourceRow();
    if (row < 0 || action.isEmpty()) return;
    if (!host_->drill(action, row)) {
        messages::MessageService::instance().ShowBox(host_->lastError(), messages::IconWarning, windowTitle(), this);
        return;
    }
    const ReportArgs::Notice notice = host_->lastNotice();
    if (!notice.text.isEmpty())
        messages::MessageService::instance().ShowBox(notice.text, notice.style, notice.title.isEmpty() ? windowTitle() : notice.title, this);
    emit drilled(action, row);
}

// Steps to the next view and wraps round: with three views, index 2 leads to (2 + 1) % 3 = 0. A
// current view not found in the list gives -1 and so leads to the first.
void ReportWindow::switchView() {
    const QStringList views = host_->entry().views;
    if (views.size() < 2) return;
    const int at = int(views.indexOf(host_->entry().viewNamed(host_->viewClass())));
    host_->setViewClass(views.value((at + 1) % views.size()));
    fill();
}

bool ReportWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == grid_) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter takes the first drill action; an empty list yields an empty name, which
                // drillCurrent ignores.
                drillCurrent(host_->entry().drillActions.value(0));
                return true;
            }
            if (k->key() == Qt::Key_Menu) {
                const QRect r = grid_->visualItemRect(grid_->currentItem());
                // Opens the menu at the lower left corner of the current cell. Positions go in at
                // 15 units per pixel: a bottom edge at 20 is passed as 300.
                popup_->Show(QStringLiteral("mnuReport"), grid_->viewport(), r.left() * 15, r.bottom() * 15);
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            auto *c = static_cast<QContextMenuEvent *>(event);
            // The position is mapped to the viewport because that is the widget the menu is placed
            // against; the grid's own origin would be off by its headers.
            const QPoint at = grid_->viewport()->mapFromGlobal(c->globalPos());
            popup_->Show(QStringLiteral("mnuReport"), grid_->viewport(), at.x() * 15, at.y() * 15);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportWindow::setFrame(host::FrameHost *frame) { frameSlot() = frame; }

// Registers how a linked report opens. The shower returns false for an unknown report, a missing
// login or a refused filter, and true once the window is up, whatever start then returns.
void ReportWindow::installOpener() {
    LinkReportOpener::setShower([](const QString &reportId, std::shared_ptr<host::HostLogin> login,
                                   std::shared_ptr<filter::FilterObject> filter) {
        const ReportEntry *e = ReportCatalog::instance().find(reportId);
        if (!e || !login) return false;
        auto host = std::make_unique<ReportHost>(*e, login);
        // Checked before the window exists, so a refusal leaves nothing on screen and the host is
        // freed with its pointer.
        if (!host->adoptFilter(filter)) return false;
        auto *w = new ReportWindow(std::move(host));
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (host::FrameHost *frame = frameSlot()) frame->addWindow(w, w->windowTitle());
        else w->QWidget::show();
        // Started after the window is placed, so that progress and messages appear over it; the
        // filter came with the link, so none is asked for.
        w->start(false);
        return true;
    });
}

} // namespace reports

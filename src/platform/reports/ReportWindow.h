// The report platform's viewer: the lines of one report (ordinary view with group subtotals and
// the total line, or the cross view the filter callbacks chose), its title and conditions, a
// progress bar while the data run goes, the chart the catalogue names, and the commands filter,
// refresh, view, print, preview and export. A detail line drills by double-click, Enter or the
// context menu.
#pragma once

#include "reports/ReportHost.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QTableWidget;
class QToolBar;

namespace controls {
class PopupMenu;
}
namespace host {
class FrameHost;
}

namespace reports {

class GridPrintService;

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportWindow(std::unique_ptr<ReportHost> host, QWidget *parent = nullptr);
    ~ReportWindow() override;

    // Asks for the filter (unless it was given) and runs; false when cancelled or refused (the
    // reason shown). start(false) runs on the filter as it stands.
    bool start(bool askFilter = true);

    ReportHost &host() { return *host_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *titleLabel() const { return title_; }
    QWidget *chartPane() const { return chart_; }
    GridPrintService &printService() { return *print_; }
    const ReportTable &table() const { return table_; }
    QAction *action(const QString &name) const;

    // Opens a catalogue report in a window of its own with a filled filter (the link opener's way
    // in); the frame, when there is one, takes the window.
    static void installOpener();
    // Where opened reports go (the desk's frame); null: a window of their own.
    static void setFrame(host::FrameHost *frame);

signals:
    void drilled(const QString &action, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runNow();
    void showResult(bool ok);
    void fill();
    void fillChart();
    void drillCurrent(const QString &action);
    void switchView();
    int currentSourceRow() const;
    void conditionLines();

    std::unique_ptr<ReportHost> host_;
    QLabel *title_;
    QToolBar *tools_;
    QTableWidget *grid_;
    QProgressBar *progress_;
    QWidget *chart_ = nullptr;
    controls::PopupMenu *popup_;
    std::unique_ptr<GridPrintService> print_;
    ReportTable table_;
};

} // namespace reports

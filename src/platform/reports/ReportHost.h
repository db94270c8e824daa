// Stands in for the report platform's runner: for one catalogue entry it checks the right,
// prepares the filter with the report's callback object (on a copy of the session's login), asks
// for it in the dialog or takes the values given, creates the provider by class name (its
// library loaded on demand), runs GETSQL into a fresh result table named with the session's
// suffix, reads the table in the report's order and drops it, also after a failed run. Drills
// and refreshes go back to the same provider.
#pragma once

#include "filter/FilterSrv.h"
#include "reports/ReportArgs.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportDataProvider.h"
#include "reports/ReportLayout.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace host {
class HostLogin;
}
namespace db {
class Connection;
}

namespace reports {

// The rows of a SELECT as the host reads its result table: one row at a time into the compact
// rows, never the whole result as values per cell.
ReportResult readResult(db::Connection &conn, const QString &select);

class ReportHost {
public:
    ReportHost(const ReportEntry &entry, std::shared_ptr<host::HostLogin> session);
    ~ReportHost();
    ReportHost(const ReportHost &) = delete;
    ReportHost &operator=(const ReportHost &) = delete;

    const ReportEntry &entry() const { return entry_; }
    QString lastError() const { return error_; }

    // The user's right to the report's function (asked, nothing registered).
    bool checkRight();
    // Loads the filter and the callback object and lets it set the filter up. False with lastError().
    bool prepareFilter();
    filter::FilterObject *filter() const { return filter_.get(); }
    std::shared_ptr<filter::FilterObject> filterHandle() const { return filter_; }
    // Takes a filter filled elsewhere (a drill from another report); the callback still sets it up.
    bool adoptFilter(std::shared_ptr<filter::FilterObject> filter);
    // The condition dialog; true when confirmed. Needs prepareFilter().
    bool askFilter();
    // Sets an item's value as a person typing it would (the callback hears of it); false with
    // lastError() for an unknown key or a value of the wrong kind.
    bool setValue(const QString &key, const QString &value, const QString &value2 = {});
    // The OK check: every value of its kind, then the callback's consent.
    bool confirm();

    // The view class the callbacks chose ("ordin", "cross"); the first of the entry's views until then.
    QString viewClass() const { return view_; }
    void setViewClass(const QString &view) { view_ = view; }

    // The data run; false with lastError() when it failed. The result table is gone either way.
    bool run();
    const ReportResult &result() const { return result_; }
    ReportTable table() const { return layoutView(entry_, result_, decimals_, view_); }
    const Decimals &decimals() const { return decimals_; }

    // The drill from result row `row` with one of the entry's actions; errors of the provider's
    // drill reach the caller.
    bool drill(const QString &action, int row);
    // The message the last drill asked to show (empty text: none).
    const ReportArgs::Notice &lastNotice() const { return notice_; }
    // Runs again with the same filter (the provider's Refresh()).
    bool refresh();

    // Percent and text of the running data run.
    std::function<void(int, const QString &)> onProgress;
    // After a run the provider asked for through Refresh().
    std::function<void(bool ok)> onRefreshed;
    // The host business object handed to each deliverable's ClsBusiness.Init (may be null).
    void setBusiness(QObject *business) { business_ = business; }

    // The name the next run's result table gets.
    QString nextResultTable() const;

private:
    class CallbackRelay;
    bool fail(const QString &text);
    ReportDataProvider *provider();
    void readDecimals();
    void takeView(const QVariant &view);

    ReportEntry entry_;
    std::shared_ptr<host::HostLogin> session_;
    std::shared_ptr<host::HostLogin> filterLogin_;
    std::shared_ptr<filter::FilterObject> filter_;
    std::unique_ptr<QObject> callbackObject_;
    filter::ReportFilterCallback *callback_ = nullptr;
    std::unique_ptr<CallbackRelay> relay_;
    std::unique_ptr<QObject> providerObject_;
    ReportDataProvider *provider_ = nullptr;
    std::unique_ptr<ReportArgs> args_;
    QObject *business_ = nullptr;
    ReportResult result_;
    Decimals decimals_;
    QString view_;
    QString error_;
    ReportArgs::Notice notice_;
    int seq_ = 0;
    bool inRun_ = false;
};

} // namespace reports

// Stands in for the suite's condition dialog service: a new instance per dialog; OpenFilter
// fills a filter object from the stored definition, lets the callback object prepare it, shows
// it and reports whether the user confirmed. The dialog itself lives in the UI library, which
// installs itself as the presenter; a program without it (the command line) has none and every
// OpenFilter is refused.
#pragma once

#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <functional>
#include <memory>

namespace filter {

class FilterSrv {
public:
    // The object the dialog calls back; not owned.
    ReportFilterCallback *BehaviorObject = nullptr;

    // True when the user confirmed; filter() then holds the values. An unknown id or no
    // presenter: false with lastError().
    bool OpenFilter(std::shared_ptr<host::HostLogin> login, const QString &filterId);
    // Another report's filter by id for a login, unfilled and not shown.
    static std::unique_ptr<FilterObject> LoadFilter(std::shared_ptr<host::HostLogin> login, const QString &filterId);

    FilterObject &filter() { return *filter_; }
    bool hasFilter() const { return static_cast<bool>(filter_); }
    const QString &lastError() const { return error_; }

    // Shows the filled filter modally and returns whether it was confirmed; calls the
    // callback's ValueChange and FilterClick as the user works.
    using Presenter = std::function<bool(FilterObject &, ReportFilterCallback *)>;
    static void setPresenter(Presenter p);
    static bool hasPresenter();
    // Shows a filter that is already filled (its values stay); false without a presenter.
    static bool Show(FilterObject &filter, ReportFilterCallback *callback);

private:
    std::unique_ptr<FilterObject> filter_;
    QString error_;
};

} // namespace filter

/*
 * Builds a filter object from its stored definition and hands it to the one presenter the whole
 * program shares. OpenFilter loads the filter, lets BehaviorObject prepare it and then shows it;
 * Show does only the last step.
 */
#include "filter/FilterSrv.h"

#include "host/HostLogin.h"

namespace filter {

namespace {

FilterSrv::Presenter &presenterSlot() {
    static FilterSrv::Presenter p;
    return p;
}

} // namespace

void FilterSrv::setPresenter(Presenter p) { presenterSlot() = std::move(p); }
bool FilterSrv::hasPresenter() { return static_cast<bool>(presenterSlot()); }

bool FilterSrv::Show(FilterObject &filter, ReportFilterCallback *callback) {
    if (!hasPresenter()) return false;
    // Works on a copy, so a setPresenter during the call cannot destroy the running function.
    const Presenter p = presenterSlot();
    return p(filter, callback);
}

std::unique_ptr<FilterObject> FilterSrv::LoadFilter(std::shared_ptr<host::HostLogin> login, const QString &filterId) {
    const FilterDefinition *def = findDefinition(filterId);
    if (!def) return nullptr;
    auto f = std::make_unique<FilterObject>(*def);
    f->LoginObj = login;
    if (login) f->connection = login->connection();
    return f;
}

bool FilterSrv::OpenFilter(std::shared_ptr<host::HostLogin> login, const QString &filterId) {
    // Cleared first, so false with an empty lastError means the presenter itself returned false.
    error_.clear();
    filter_ = LoadFilter(std::move(login), filterId);
    if (!filter_) {
        error_ = QStringLiteral("unknown filter ") + filterId;
        return false;
    }
    if (!hasPresenter()) {
        error_ = QStringLiteral("no condition dialog in this program");
        return false;
    }
    if (BehaviorObject) BehaviorObject->CallBack_FilterInit(*filter_);
    const Presenter p = presenterSlot();
    return p(*filter_, BehaviorObject);
}

} // namespace filter

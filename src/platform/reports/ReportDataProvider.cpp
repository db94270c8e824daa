#include "reports/ReportDataProvider.h"

#include "db/DbError.h"
#include "host/HostLogin.h"

namespace reports {

ReportDataProvider::~ReportDataProvider() = default;

namespace {

std::shared_ptr<db::Connection> defaultConnector(const QString &url, const QString &password) {
    return std::make_shared<db::Connection>(url, password);
}

ReportArgs::Connector &connectorSlot() {
    static ReportArgs::Connector c = defaultConnector;
    return c;
}

} // namespace

void ReportArgs::setConnector(Connector connector) { connectorSlot() = connector ? std::move(connector) : defaultConnector; }

db::Connection &ReportArgs::openRunConnection() {
    if (!Login) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report has no login"));
    run_.reset();
    run_ = connectorSlot()(Login->ZkDbName(), Login->SysPassword());
    return *run_;
}

void ReportArgs::Refresh() {
    if (refresher) refresher();
}

void ReportArgs::progress(int percent, const QString &text) const {
    if (progressSink) progressSink(percent, text);
}

QVariant ReportRow::value(const QString &column) const {
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return values_.value(i);
    return {};
}

QString ReportRow::GetData(const QString &column) const { return value(column).toString(); }

void ReportProvider::GETSQL(ReportArgs &e) {
    args_ = &e;
    last_ = QStringLiteral(" ");
    e.openRunConnection();
    e.DataSource.Type = 2;
    table_ = e.DataSource.SQL;
    last_ = MoveDataDetail();
    if (last_.isEmpty()) e.closeRunConnection();
    args_ = nullptr;
}

ReportArgs &ReportProvider::runArgs() const {
    if (!args_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no report run in progress"));
    return *args_;
}

db::Connection &ReportProvider::runConnection() const {
    db::Connection *c = runArgs().runConnection();
    if (!c) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report run has no connection"));
    return *c;
}

filter::FilterObject &ReportProvider::runFilter() const {
    if (!runArgs().rawFilter) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the report run has no filter"));
    return *runArgs().rawFilter;
}

void ReportProvider::progress(int percent, const QString &text) const {
    if (args_) args_->progress(percent, text);
}

} // namespace reports

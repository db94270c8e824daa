/*
 * Passes a link to another report on to whatever display function setShower installed, once the id
 * is found in the catalogue, and registers the class by name with the component factory during
 * static initialisation.
 */
#include "reports/LinkReportOpener.h"

#include "host/ComponentFactory.h"
#include "reports/ReportCatalog.h"

namespace reports {

namespace {

// A function-local static exists from its first use, so setShower may run before this file's
// statics.
LinkReportOpener::Shower &showerSlot() {
    static LinkReportOpener::Shower s;
    return s;
}

const bool linkOpenerRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("ZkReport.LinkReportOpener"),
                                                     [] { return new LinkReportOpener; });
    return true;
}();

} // namespace

void LinkReportOpener::setShower(Shower shower) { showerSlot() = std::move(shower); }

QVariant LinkReportOpener::open(QString &reportId, std::shared_ptr<host::HostLogin> login, const QString &text,
                                std::shared_ptr<filter::FilterObject> &filter) {
    (void)text;
    (void)linkOpenerRegistered;
    if (reportId.isEmpty() || !filter || !ReportCatalog::instance().find(reportId) || !showerSlot()) return false;
    return showerSlot()(reportId, std::move(login), filter);
}

} // namespace reports

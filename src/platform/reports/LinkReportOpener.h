// Stands in for the report platform's link opener: opens another report of the catalogue by its
// id with a filled filter. The window library installs how a report is shown; a program without
// it (the command line) opens nothing.
#pragma once

#include "filter/FilterObject.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace host {
class HostLogin;
}

namespace reports {

class LinkReportOpener : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString HelpFile READ HelpFile WRITE setHelpFile)
public:
    explicit LinkReportOpener(QObject *parent = nullptr) : QObject(parent) {}
    QString HelpFile() const { return helpFile_; }
    void setHelpFile(const QString &f) { helpFile_ = f; }

    // Opens the report whose id (or catalogue name) reportId holds, with the filter's values;
    // an empty id or filter opens nothing. True when a report was shown.
    QVariant open(QString &reportId, std::shared_ptr<host::HostLogin> login, const QString &text,
                  std::shared_ptr<filter::FilterObject> &filter);

    using Shower = std::function<bool(const QString &reportId, std::shared_ptr<host::HostLogin>, std::shared_ptr<filter::FilterObject>)>;
    static void setShower(Shower shower);

private:
    QString helpFile_;
};

} // namespace reports

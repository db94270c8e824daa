/*
 * Times labelled stretches of work: begin stores a running timer under the label, end logs its
 * milliseconds and drops it.
 */
#include "host/PerfLogger.h"

#include <QLoggingCategory>

// The warning threshold keeps these debug lines silent until logging rules enable the category.
Q_LOGGING_CATEGORY(lcPerf, "costing.perf", QtWarningMsg)

namespace host {

void PerfLogger::begin(const QString &label) {
    QElapsedTimer t;
    t.start();
    // A second begin of an open label restarts its timing.
    open_.insert(label, t);
}

void PerfLogger::end(const QString &label) {
    const auto it = open_.find(label);
    if (it == open_.end()) return;
    qCDebug(lcPerf).noquote() << name_ << label << it->elapsed() << "ms";
    open_.erase(it);
}

std::shared_ptr<PerfLogger> PerfLoggerFactory::create(const QString &name) {
    if (name.trimmed().isEmpty()) return {};
    return std::make_shared<PerfLogger>(name);
}

} // namespace host

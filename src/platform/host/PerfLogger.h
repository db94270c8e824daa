// Stands in for the suite's start-up timing log: begin and end marks of a label, written to the
// debug log (category costing.perf) and nowhere else.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <memory>

namespace host {

class PerfLogger {
public:
    explicit PerfLogger(QString name) : name_(std::move(name)) {}
    void begin(const QString &label);
    void end(const QString &label);  // an end without a begin is ignored

private:
    QString name_;
    QHash<QString, QElapsedTimer> open_;
};

class PerfLoggerFactory {
public:
    // The logger of a product ("SCM"); none when the name is empty.
    static std::shared_ptr<PerfLogger> create(const QString &name);
};

} // namespace host

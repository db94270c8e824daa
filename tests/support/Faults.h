// Makes the suite's components refuse at their fault points (host/FaultSeam.h) while it lives:
// each armed point refuses once, at the next time it is asked.
#pragma once

#include "host/FaultSeam.h"

#include <QMutex>
#include <QStringList>

namespace testfaults {

class FailOnce : public host::FaultInjector {
public:
    FailOnce() : previous_(host::setFaultInjector(this)) {}
    ~FailOnce() override { host::setFaultInjector(previous_); }
    FailOnce(const FailOnce &) = delete;
    FailOnce &operator=(const FailOnce &) = delete;

    void arm(const char *point) {
        QMutexLocker lock(&mutex_);
        armed_ << QString::fromLatin1(point);
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        armed_.clear();
    }
    bool fails(const QString &point) override {
        QMutexLocker lock(&mutex_);
        return armed_.removeOne(point);
    }

private:
    host::FaultInjector *previous_;
    QMutex mutex_;
    QStringList armed_;
};

} // namespace testfaults

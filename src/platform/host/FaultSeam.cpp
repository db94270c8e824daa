/*
 * Holds one process-wide injector in an atomic pointer without owning it, so the installer must
 * keep it alive.
 */
#include "host/FaultSeam.h"

#include <atomic>

namespace host {

namespace {
std::atomic<FaultInjector *> g_faultInjector{nullptr};
}

FaultInjector *setFaultInjector(FaultInjector *injector) { return g_faultInjector.exchange(injector); }

bool faultAt(const QString &point) {
    FaultInjector *i = g_faultInjector.load();
    return i && i->fails(point);
}

} // namespace host

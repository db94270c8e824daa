/*
 * Keeps the process's one current session number in an atomic, 0 until one is set.
 */
#include "host/SessionNumberSource.h"

#include <atomic>

namespace host {

namespace {
std::atomic<int> g_current {0};
}

int SessionNumberSource::current() { return g_current.load(); }
void SessionNumberSource::setCurrent(int sessionNumber) { g_current.store(sessionNumber); }

} // namespace host

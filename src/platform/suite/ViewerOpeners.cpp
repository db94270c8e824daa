/*
 * Keeps one process-wide opener in a function-local static: empty until install, replaced by a
 * later install, shared by installed().
 */
#include "suite/ViewerOpeners.h"

namespace suite {

namespace {
std::shared_ptr<ViewerOpeners> &slot() {
    static std::shared_ptr<ViewerOpeners> s;
    return s;
}
} // namespace

void ViewerOpeners::install(std::shared_ptr<ViewerOpeners> openers) { slot() = std::move(openers); }
std::shared_ptr<ViewerOpeners> ViewerOpeners::installed() { return slot(); }

} // namespace suite

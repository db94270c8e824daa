/*
 * Holds one refusal per filter object, keyed by its address; a second replaces the first, and
 * taking removes it.
 */
#include "filter/FilterRefusal.h"

#include <QHash>

namespace filter {

namespace {
QHash<const FilterObject *, Refusal> &refusals() {
    static QHash<const FilterObject *, Refusal> r;
    return r;
}
} // namespace

void setRefusal(const FilterObject &f, const Refusal &r) { refusals().insert(&f, r); }

Refusal takeRefusal(const FilterObject &f) { return refusals().take(&f); }

} // namespace filter

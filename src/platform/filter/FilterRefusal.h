// Stands in for the filter service's message of a refused OK: a callback that refuses leaves its
// message here for the filter object, and the dialog (or the report runner) takes it and shows
// it, so the callbacks themselves need no widgets.
#pragma once

#include <QString>

namespace filter {

class FilterObject;

struct Refusal {
    QString text;
    int style = 0;  // the box style
};

void setRefusal(const FilterObject &f, const Refusal &r);
// The refusal left for f, which is then cleared; empty text when none.
Refusal takeRefusal(const FilterObject &f);

} // namespace filter

// Lines that carry their head's key, found by a code both share: the repair of every line whose
// copy of the key is missing or stale.
#pragma once

#include "db/Connection.h"

namespace db {

struct HeadLink {
    QString lines, lineKey;  // the line table and its primary key
    QString heads, headKey;  // the head table and its key
    QString code;            // the column both tables hold, unique among the heads
    QString link;            // the line's copy of its head's key
};

// Every row of the line table whose link is missing or differs from the key of the head of its
// code takes that key; a line whose code has no head keeps its own. The whole table in effect,
// each engine finding the wrong lines its fastest way: SQLite through an index of the lines by
// (code, link) and one of the link, two range look-ups per head (below and above its key) and one
// for the missing links; PostgreSQL by one hashed pass over the lines (its planner guesses the
// ranges to hold a third of the table each and would read it three times). Names are checked
// (letters, digits, underscores).
void repairHeadLinks(Connection &c, const HeadLink &l);

} // namespace db

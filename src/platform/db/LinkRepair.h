// Lines that carry their head's key, found by a code both share: the repair of every line whose
// copy of the key is missing or stale.
#pragma once

#include "db/Connection.h"

#include <vector>

namespace db {

struct HeadLink {
    QString lines, lineKey;  // the line table and its primary key
    QString heads, headKey;  // the head table and its key
    QString code;            // the column both tables hold, unique among the heads
    QString link;            // the line's copy of its head's key
    // Notes of the writes that may have left a link wrong, kept by the database's triggers: a
    // row names a line (lineKey), a code (code), or neither (the whole table); its own key is
    // DueID.
    QString due;
};

// Every row of the line table whose link is missing or differs from the key of the head of its
// code takes that key; a line whose code has no head keeps its own. The whole table in effect,
// each engine finding the wrong lines its fastest way: SQLite through an index of the lines by
// (code, link) and one of the link, two range look-ups per head (below and above its key) and one
// for the missing links; PostgreSQL by one hashed pass over the lines (its planner guesses the
// ranges to hold a third of the table each and would read it three times). Names are checked
// (letters, digits, underscores).
void repairHeadLinks(Connection &c, const HeadLink &l);

// The same outcome over the whole table, visiting only the lines and codes noted in l.due since
// the last call (the whole table for a note of neither), and taking the notes it read away: with
// every write noted, a line left wrong is always among them. Usually nothing is noted and this is
// one look-up. Notes written meanwhile by other transactions stay for the next call.
void repairNotedHeadLinks(Connection &c, const HeadLink &l);

// The notes of a table of them (key DueID): each note names a row by the first of keyColumns it
// fills (its value in keys[that column's place]); a note that fills none stands for the whole table.
struct DueNotes {
    QList<QVariant> ids;
    std::vector<QList<QVariant>> keys;
    bool whole = false;
    bool isEmpty() const { return ids.isEmpty(); }
};
DueNotes readNotes(Connection &c, const QString &due, const QStringList &keyColumns);

// Takes the notes read away, a few hundred to a statement; notes written since stay.
void dropNotes(Connection &c, const QString &due, const DueNotes &notes);

// Runs sql once for each slice of at most a few hundred values, the slice's marks put for "%1".
void forEachSlice(Connection &c, const QString &sql, const QList<QVariant> &values);

} // namespace db

// A mark that lives exactly as long as one connection, for telling live sessions from dead ones.
// PostgreSQL keeps it as an advisory lock of the server, which the server drops with the
// connection however the connection ends (a killed program included). SQLite has no server to
// keep one: there the calls do nothing and marksKnown() says so.
#pragma once

#include "db/Connection.h"

#include <QSet>

namespace db {

// Whether the engine keeps marks at all.
bool marksKnown(const Connection &c);
// Marks `key` of namespace `space` held by this connection (both positive 32-bit numbers). A key
// held already by another connection stays theirs.
void holdMark(Connection &c, int space, int key);
void dropMark(Connection &c, int space, int key);
// The keys of `space` that some connection to this database holds.
QSet<int> heldMarks(Connection &c, int space);

} // namespace db

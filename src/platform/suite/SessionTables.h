// The session's names of the costing work area's tables (the connection tables the original
// wrote with '#'): the base name followed by the station and the session number, so that a work
// table never bears a permanent table's name. The creating code, the procedures that read the
// work area and every caller take the names from here.
#pragma once

#include <QString>

namespace suite {

// "Qv_AccountArea" -> "Qv_AccountArea" + station + session number. Only the work area's own
// base names are accepted (DbError Usage otherwise).
QString sessionTableName(const QString &base);

} // namespace suite

// The stored print formats (prn_format): one row per function and user, written by one
// function for the windows and the print service alike.
#pragma once

#include "db/Connection.h"

namespace reports {

// "<function id>_Print_<user id>".
QString printFormatId(const QString &functionId, const QString &userId);
// The stored text, empty when there is none.
QString loadPrintFormat(db::Connection &c, const QString &moduleId);
// Inserts or replaces the row in one statement.
void savePrintFormat(db::Connection &c, const QString &moduleId, const QString &format);

} // namespace reports

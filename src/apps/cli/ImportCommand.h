// costing import FILE.xml --kind K --user NAME: hands an XML document to the import class of its
// kind, created by class name as the integration platform creates it, under a batch login, and
// writes the reply. Exit codes: 0 every record imported, 1 the document or the login refused,
// 2 usage, 3 some records refused.
#pragma once

#include "ReportCommand.h"

namespace cli {

// args: the program's arguments from "import" on ("import", FILE, options...).
int importCommand(const QStringList &args, QTextStream &out, QTextStream &err, const LoginFn &login = batchLogin);

} // namespace cli

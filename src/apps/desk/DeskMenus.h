// The costing module's menu tree as the desk shows it (function ids, names and groups come from
// the module's function list that the command line shares).
#pragma once

#include "ModuleFunctions.h"

namespace desk {

using admin::MenuItem;
using admin::menuGroups;
using admin::moduleMenu;

// "ID:…&&&Name:…&&&SubSysID:Qv&&&AuthID:…&&&CmdLine:…" as the suite's host hands it over.
QString commandLine(const MenuItem &item, const QString &caption);

} // namespace desk

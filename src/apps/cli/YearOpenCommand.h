// costing year-open: opens, adjust-opens or cancels the opening of a year from the command line.
#pragma once

#include <QStringList>

namespace cli {

// args as the program got them ("costing", "year-open", ...); the exit code.
int yearOpenCommand(const QStringList &args, const QString &defaultDatabase);

} // namespace cli

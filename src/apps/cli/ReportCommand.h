// costing report: runs a report of the catalogue as the desk does (right, filter callbacks,
// data run) with the filter values given on the command line, and writes its lines as a table
// or CSV. Progress goes to standard error; a refusal is one line and exit code 1.
#pragma once

#include "BatchLogin.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace cli {

using LoginFn = std::function<std::unique_ptr<host::HostLogin>(const BatchLoginArgs &, QString *)>;

// args: the program's arguments from "report" on ("report", NAME, options...).
int reportCommand(const QStringList &args, QTextStream &out, QTextStream &err, const LoginFn &login = batchLogin);

} // namespace cli

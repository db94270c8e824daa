// The command line's login for batch runs: a user of the costing module logged into a year of
// the database's account through the host's login, as the desk logs in.
#pragma once

#include "host/HostLogin.h"

#include <QDate>
#include <QString>

#include <memory>

namespace cli {

struct BatchLoginArgs {
    QString dbUrl;
    QString user;
    int year = 0;
    QDate date;
};

// One line of standard input; quiet: without echo on the terminal (a new line on stderr after
// it). The buffer is wiped after use.
QString readLine(bool quiet);

// Logs the user in (password read as `user add` reads it); null with *error (one line) on refusal.
std::unique_ptr<host::HostLogin> batchLogin(const BatchLoginArgs &args, QString *error);

} // namespace cli

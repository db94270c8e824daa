// The batch commands' login: the user's password from the terminal without echo, else one line
// of standard input, and a session in the database's account for a year and a login date.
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

// Logs the user in (password read as `user add` reads it); null with *error (one line) on refusal.
std::unique_ptr<host::HostLogin> batchLogin(const BatchLoginArgs &args, QString *error);

} // namespace cli

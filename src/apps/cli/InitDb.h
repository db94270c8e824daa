// Creating and upgrading a database, and the demo account, shared by the command line, the desk's
// first start and the tests.
#pragma once

#include "db/Connection.h"

#include <functional>

namespace admin {

using Progress = std::function<void(const QString &)>;

// COSTING_DB, else the SQLite file in the user's data folder.
QString defaultDatabase();

// The demo user's password from COSTING_DEMO_PASSWORD ("" when unset).
QString demoPasswordFromEnvironment();

// Schema up to date, option rows present, and with demo the demo account for `year` and the
// user "demo" (every function right, no data-rights limits) with demoPassword, else the one of
// COSTING_DEMO_PASSWORD; without either the demo is refused (DbError Usage) before anything is
// written. All in one transaction, so a failure leaves the database as it was.
void initDatabase(db::Connection &c, bool demo, int year, const Progress &progress = {},
                  const QString &demoPassword = {});
void writeDemoUser(db::Connection &c, const QString &password);

void writeOptionRows(db::Connection &c);
void writeYearRows(db::Connection &c, const QString &accId, int year);
// The modules' start dates, on the first day of `year`, where none is set yet.
void writeStartDates(db::Connection &c, int year);
bool demoPresent(db::Connection &c);
void writeDemo(db::Connection &c, int year);

} // namespace admin

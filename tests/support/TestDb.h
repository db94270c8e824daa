// Test databases: each call gives a fresh database with the schema, on SQLite by default or on
// the PostgreSQL server that COSTING_TEST_PG names (an admin address such as
// postgresql://costing@127.0.0.1:55432/postgres).
#pragma once

#include "db/Connection.h"

#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <ostream>

#include <memory>
#include <utility>
#include <vector>

namespace testdb {

bool onPostgres();
QString engineName();

struct Database {
    QString url;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Connection> connect() const { return std::make_unique<db::Connection>(url); }
};

// withSchema false: an empty database, for the schema tests.
Database fresh(bool withSchema = true);

// A fresh database as fill leaves one: fill runs once per program and key, on a database that
// is then kept as the template of the key's later ones (a file copy on SQLite, a database
// made from it on PostgreSQL).
Database seeded(const QString &key, const std::function<void(db::Connection &)> &fill);
// A fresh database as admin::initDatabase(c, demo, year, {}, demoPassword) leaves it.
Database initialised(bool demo, int year, const QString &demoPassword = {});

using Row = std::vector<std::pair<QString, QVariant>>;
// INSERT of one row, columns as given; returns nothing. Names come from the test code.
void insert(db::Connection &c, const QString &table, const Row &row);
// Account "001" with calendar months for each year (periods 1-12, the month's first to last day).
void writeCalendar(db::Connection &c, std::initializer_list<int> years);
// Each entry of more replaces the row's entry of that column (names compared ignoring case) or
// is added after them.
inline void overrideColumns(Row &row, const Row &more) {
    for (const auto &[k, v] : more) {
        auto same = std::find_if(row.begin(), row.end(), [&](const auto &kv) { return kv.first.compare(k, Qt::CaseInsensitive) == 0; });
        if (same != row.end()) same->second = v;
        else row.emplace_back(k, v);
    }
}
int count(db::Connection &c, const QString &table, const QString &where = {}, const db::Params &params = {});

void dropAll();  // called once at the end of the program

// Removes the templates that the programs of a ctest run share (see TestDb.cpp), on the engine
// of this run; a program does it when started with --testdb-cache-clear.
void clearSharedTemplates();

} // namespace testdb

// Readable QString values in gtest messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

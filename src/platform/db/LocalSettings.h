// PostgreSQL planner settings for a stretch of the caller's transaction: set on construction,
// put back by restore(). After a failure the transaction (or its savepoint) is rolled back and
// the settings with it. Nothing on SQLite. Module code asks through PlannerBlock (Tuning.h).
#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>

#include <utility>

namespace db {

class LocalSettings {
public:
    // name and value pairs are the code's own (setting names, fixed values), sent as bound values
    LocalSettings(Connection &c, const QList<std::pair<QString, QString>> &values);
    LocalSettings(const LocalSettings &) = delete;
    LocalSettings &operator=(const LocalSettings &) = delete;
    void restore();

private:
    void set(const QList<std::pair<QString, QString>> &values);
    Connection &c_;
    QList<std::pair<QString, QString>> saved_;
};

} // namespace db

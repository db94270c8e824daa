// Stands in for the engine's temporary tables and the suite's naming of work tables: real
// tables whose names carry the session's suffix, dropped when their owner ends.
#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace db {

class WorkTables {
public:
    // suffix: the session's qualifier and number, letters, digits and underscores only
    WorkTables(Connection &c, const QString &suffix);
    ~WorkTables();
    WorkTables(const WorkTables &) = delete;
    WorkTables &operator=(const WorkTables &) = delete;

    QString name(const QString &base) const;  // base + suffix, checked

    // columnsDdl is written by the code ("cInvCode VARCHAR(60), iQuantity NUMERIC(20,6)"), never by a user
    QString create(const QString &base, const QString &columnsDdl);
    QString createAs(const QString &base, const QString &selectSql, const Params &params = {});
    void drop(const QString &base);
    void dropAll();
    const QStringList &created() const { return created_; }

private:
    Connection &c_;
    QString suffix_;
    QStringList created_;
};

} // namespace db

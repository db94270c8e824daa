/*
 * Builds the shared connection and lends it by reference, throwing while none exists.
 */
#include "db/DatabaseHelper.h"

namespace db {

void DatabaseHelper::open(const QString &connectionString, bool, bool, const QString &password) {
    // If construction throws, the earlier connection stays in place.
    conn_ = std::make_shared<db::Connection>(connectionString, password);
}

db::Connection &DatabaseHelper::Connection() const {
    if (!conn_) throw DbError(DbError::Kind::Usage, QStringLiteral("the database-access object is not open"));
    return *conn_;
}

} // namespace db

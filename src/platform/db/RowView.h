// Rows read as the engine holds them, a column at a time, without a QVariant for every value:
// for a large result that goes into the caller's own structures at once.
#pragma once

#include "db/Connection.h"

#include <functional>

namespace db {

class RowView {
public:
    bool isNull(int c) const;
    QString text(int c) const;    // "" for NULL
    qint64 toInt(int c) const;    // 0 for NULL
    QVariant value(int c) const;  // the value Statement::each gives

private:
    friend void eachRow(Statement &st, const Params &params, const std::function<void(const RowView &row)> &visit);
    sqlite3_stmt *sqlite_ = nullptr;
    const pg_result *pg_ = nullptr;
    int row_ = 0;
    const std::function<QVariant(int c)> *pgValue_ = nullptr;
};

void eachRow(Statement &st, const Params &params, const std::function<void(const RowView &row)> &visit);

// Whether another unit of work may take the connection as it stands: open, outside any
// transaction, no failure pending (PostgreSQL: the session idle and sound).
bool reusableConnection(const Connection &c);

} // namespace db

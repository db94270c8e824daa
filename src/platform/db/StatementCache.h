// Statements kept prepared for the life of their connection: a loop that runs the same text
// once per voucher prepares it once. Parsing and, on PostgreSQL, the PREPARE and DEALLOCATE
// round trips are paid the first time only.
#pragma once

#include "db/Connection.h"

#include <memory>

namespace db {

// The statement for this exact text on this connection, prepared on its first use. Hold the
// result only while running it: a full cache is emptied to make room.
std::shared_ptr<Statement> preparedStatement(Connection &conn, const QString &sql);

} // namespace db

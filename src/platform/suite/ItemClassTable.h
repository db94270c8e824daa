// Stands in for the suite's project archive as far as the module names a class's item table:
// fitem.cTable is spliced into statements, so only the names this allow-list passes ever are.
#pragma once

#include "db/Connection.h"

#include <QString>

namespace suite {

// The table that holds the class's items: "Inventory" for "INVENTORY" in any case, or one of the
// suite's item tables (fitemss..., not a category table) that exists; "" when the class is
// unknown or names none. Any other name raises DbError(Usage): it never reaches a statement.
QString ItemTableOfClass(db::Connection &c, const QString &classCode);

} // namespace suite

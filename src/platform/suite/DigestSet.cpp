/*
 * Selects by module and kind as bound values; iOrder alone fixes the order of the rows.
 */
#include "suite/DigestSet.h"

namespace suite {

db::Recordset ReadDigestSet(db::Connection &c, const QString &module, const QString &kind) {
    return c.query(QStringLiteral("SELECT cField AS cfield FROM Qv_DigestSet WHERE cModule = ? AND cKind = ? ORDER BY iOrder"),
                   {module, kind});
}

} // namespace suite

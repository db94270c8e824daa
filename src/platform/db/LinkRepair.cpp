#include "db/LinkRepair.h"

#include "db/StatementCache.h"

namespace db {

void repairHeadLinks(Connection &c, const HeadLink &l) {
    for (const QString &name : {l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link}) requirePlainIdentifier(name);
    QString sql;
    if (c.isPostgres()) {
        sql = QStringLiteral("UPDATE %1 SET %6 = h.%4 FROM %3 h WHERE h.%5 = %1.%5 AND (%1.%6 IS NULL OR %1.%6 <> h.%4)");
    } else {
        sql = QStringLiteral("UPDATE %1 SET %6 = w.hk FROM ("
                             "SELECT s.%2 AS lk, h.%4 AS hk FROM %3 h JOIN %1 s ON s.%5 = h.%5 AND s.%6 < h.%4 "
                             "UNION ALL SELECT s.%2, h.%4 FROM %3 h JOIN %1 s ON s.%5 = h.%5 AND s.%6 > h.%4 "
                             "UNION ALL SELECT s.%2, h.%4 FROM %1 s JOIN %3 h ON h.%5 = s.%5 WHERE s.%6 IS NULL"
                             ") w WHERE %1.%2 = w.lk");
    }
    // kept prepared: every save of a voucher runs it
    preparedStatement(c, sql.arg(l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link))->execute();
}

} // namespace db

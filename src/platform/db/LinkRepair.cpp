#include "db/LinkRepair.h"

#include "db/StatementCache.h"

namespace db {

void repairHeadLinks(Connection &c, const HeadLink &l) {
    for (const QString &name : {l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link}) requirePlainIdentifier(name);
    QString sql;
    if (c.isPostgres()) {
        sql = QStringLiteral("UPDATE {lines} SET {link} = h.{headKey} FROM {heads} h "
                             "WHERE h.{code} = {lines}.{code} AND ({lines}.{link} IS NULL OR {lines}.{link} <> h.{headKey})");
    } else {
        sql = QStringLiteral("UPDATE {lines} SET {link} = w.hk FROM ("
                             "SELECT s.{lineKey} AS lk, h.{headKey} AS hk FROM {heads} h JOIN {lines} s ON s.{code} = h.{code} AND s.{link} < h.{headKey} "
                             "UNION ALL SELECT s.{lineKey}, h.{headKey} FROM {heads} h JOIN {lines} s ON s.{code} = h.{code} AND s.{link} > h.{headKey} "
                             "UNION ALL SELECT s.{lineKey}, h.{headKey} FROM {lines} s JOIN {heads} h ON h.{code} = s.{code} WHERE s.{link} IS NULL"
                             ") w WHERE {lines}.{lineKey} = w.lk");
    }
    sql.replace(QLatin1String("{lines}"), l.lines)
        .replace(QLatin1String("{lineKey}"), l.lineKey)
        .replace(QLatin1String("{heads}"), l.heads)
        .replace(QLatin1String("{headKey}"), l.headKey)
        .replace(QLatin1String("{code}"), l.code)
        .replace(QLatin1String("{link}"), l.link);
    // kept prepared: every save of a voucher runs it
    preparedStatement(c, sql)->execute();
}

} // namespace db

#include "db/ConnectionMark.h"

namespace db {

bool marksKnown(const Connection &c) { return c.isPostgres(); }

void holdMark(Connection &c, int space, int key) {
    if (!marksKnown(c)) return;
    // try, never wait: a key is never handed out twice, so another holder means nothing to wait for
    c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))"), {space, key});
}

void dropMark(Connection &c, int space, int key) {
    if (!marksKnown(c)) return;
    c.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"), {space, key});
}

QSet<int> heldMarks(Connection &c, int space) {
    QSet<int> out;
    if (!marksKnown(c)) return out;
    // the two-number form shows as classid/objid with objsubid 2; other databases' marks are not ours
    const Recordset rs = c.query(QStringLiteral("SELECT CAST(objid AS BIGINT) FROM pg_locks WHERE locktype = 'advisory' "
                                                "AND objsubid = 2 AND granted AND CAST(classid AS BIGINT) = ? "
                                                "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"),
                                 {space});
    for (const auto &row : rs.rows()) out.insert(static_cast<int>(row.value(0).toLongLong()));
    return out;
}

} // namespace db

#include "suite/CancelNo.h"

namespace suite {

qint64 ReserveCancelNo(db::Connection &conn, const QString &type, const QString &flag, int n) {
    if (n < 0) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("a negative count of numbers"));
    // The upsert reads and advances the row under its row lock (PostgreSQL) or the database's
    // write lock (SQLite), so a second session waits and then counts on from the first one's value.
    const QVariant last = conn.scalar(
        QStringLiteral("INSERT INTO Jq_CancelNo (cType, cFlag, iCancelNo) VALUES (?, ?, ?) "
                       "ON CONFLICT (cType, cFlag) DO UPDATE SET iCancelNo = COALESCE(Jq_CancelNo.iCancelNo, 0) + ? "
                       "RETURNING iCancelNo"),
        {type.trimmed(), flag.trimmed(), n, n});
    if (last.isNull()) throw db::DbError(db::DbError::Kind::Other, QStringLiteral("the counter returned no number"));
    return last.toLongLong() - n;
}

qint64 Jq_Proc_CancelNo(db::Connection &conn, const QString &cType, const QString &cFlag, const QString &) {
    return ReserveCancelNo(conn, cType, cFlag, 1) + 1;
}

} // namespace suite

/*
 * Reads the new-prices table through without using its values, and offers the costing service
 * through the component factory. One switch text, shared by the whole process, is compared on each
 * call and decides whether that call raises or the factory returns null.
 */
#include "suite/CostJustServices.h"

#include "db/Catalog.h"
#include "host/ComponentFactory.h"

namespace suite {

namespace {

QString &fault() {
    static QString f;
    return f;
}

// Raises only on an exact match, so an empty or unknown switch text lets every call through.
void raiseIf(const char *name) {
    if (fault() == QLatin1String(name))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("%1 failed (test switch)").arg(QLatin1String(name)));
}

void readPrices(db::Connection &c, const QString &table) {
    // The table name is put into the SQL text, where no parameter can be bound, so it must pass as
    // a plain identifier first.
    db::requirePlainIdentifier(table);
    if (!c.ownsWorkTable(table))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("%1 is not a work table of this session").arg(table));
    // every row read from the engine's cursor, none held or converted: the stand-in only reads
    db::Statement rows(c, QStringLiteral("SELECT cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, "
                                         "iInvRCost FROM %1")
                              .arg(table));
    if (!rows.eachSqliteRow({}, [](const QStringList &) {}, [](sqlite3_stmt *) {}))
        rows.eachPgRow({}, [](const QStringList &, const QVector<unsigned> &) {}, [](const pg_result *, int, const std::function<QVariant(int)> &) {});
}

// Registers during static initialisation; the switch is read at each creation, so changing it
// later still takes effect.
const bool registered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("WjCostInterface.clsQvService"),
                                                     []() -> QObject * { return fault() == QLatin1String("unavailable") ? nullptr : new clsQvService; });
    return true;
}();

} // namespace

bool clsQvService::CostJustAccounting(db::ConnectionPtr &conn, const QVariant &voucherId) {
    raiseIf("CostJustAccounting");
    // An id that is not a number becomes 0 here rather than raising.
    conn->query(QStringLiteral("SELECT AutoID FROM CostJustVouch WHERE ID = ?"), {voucherId.toString().trimmed().toLongLong()});
    return true;
}

void Wj_AdjustInvRCost(db::Connection &c, const QString &, const QString &table) {
    raiseIf("Wj_AdjustInvRCost");
    readPrices(c, table);
}

void Mz_AdjustInvRCost(db::Connection &c, const QString &, const QString &table) {
    raiseIf("Mz_AdjustInvRCost");
    readPrices(c, table);
}

void setCostJustFault(const QString &which) { fault() = which; }

} // namespace suite

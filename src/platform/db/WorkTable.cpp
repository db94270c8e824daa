/*
 * Creates real tables named base plus suffix on one connection and remembers the names it made, so
 * that whatever was not dropped by hand goes when the object ends. Both ways of creating first
 * drop a table already stored under that name.
 */
#include "db/WorkTable.h"

#include "db/Catalog.h"

namespace db {

WorkTables::WorkTables(Connection &c, const QString &suffix) : c_(c), suffix_(suffix) {
    // Checked behind a letter because it will stand behind a base name: a suffix 12 is tested as
    // x12.
    if (!suffix.isEmpty()) requirePlainIdentifier(QStringLiteral("x") + suffix);
}

WorkTables::~WorkTables() {
    // An exception leaving a destructor would end the program.
    try {
        dropAll();
    } catch (...) {
    }
}

QString WorkTables::name(const QString &base) const {
    const QString n = base + suffix_;
    requirePlainIdentifier(n);
    c_.ownWorkTable(n);
    return n;
}

QString WorkTables::create(const QString &base, const QString &columnsDdl) {
    const QString n = name(base);
    dropTableIfExists(c_, n);
    c_.execute(QStringLiteral("CREATE TABLE ") + n + QStringLiteral(" (") + columnsDdl + QStringLiteral(")"));
    if (!created_.contains(n)) created_ << n;
    return n;
}

QString WorkTables::createAs(const QString &base, const QString &selectSql, const Params &params) {
    const QString n = name(base);
    dropTableIfExists(c_, n);
    c_.executeUtility(QStringLiteral("CREATE TABLE ") + n + QStringLiteral(" AS ") + selectSql, params);
    if (!created_.contains(n)) created_ << n;
    return n;
}

void WorkTables::drop(const QString &base) {
    const QString n = name(base);
    dropTableIfExists(c_, n);
    created_.removeAll(n);
}

void WorkTables::dropAll() {
    while (!created_.isEmpty()) dropTableIfExists(c_, created_.takeLast());
}

} // namespace db

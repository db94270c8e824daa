/*
 * Holds the reads behind the opening window's look-ups. Some functions run their query at once and
 * return rows or a single answer; others only build a Query, its text and bound values, for the
 * caller to run. In those, each added condition appends its values in the same order as its
 * question marks, and that order must be kept when a condition is moved. ESCAPE names the
 * backslash, so \% in a pattern matches a plain percent sign.
 */
#include "opening/InitInputStore.h"

#include "db/Connection.h"
#include "common/modRights.h"

namespace ledgerwick::qc {

db::Recordset userDefItems(db::Connection &c) {
    return c.query(QStringLiteral("SELECT cID, cItem, cItemName, cType, iLength FROM UserDef"));
}

// The name comes first here and the item second, the reverse of userDefItems, which matters to
// callers that read by column index.
db::Recordset userDefItem(db::Connection &c, const QString &id) {
    return c.query(QStringLiteral("SELECT cItemName, cItem FROM UserDef WHERE cID = ?"), {id});
}

Query userDefineValues(const QString &id, const QString &search) {
    Query q{QStringLiteral("SELECT cAlias, cValue FROM UserDefine WHERE cID = ?"), {id}};
    if (!search.isEmpty()) {
        q.sql += QStringLiteral(" AND (cAlias LIKE ? ESCAPE '\\' OR cValue LIKE ? ESCAPE '\\')");
        // The pattern is bound twice because alias and value each have their own question mark,
        // after the one for the id.
        q.params << db::likeContains(search) << db::likeContains(search);
    }
    q.sql += QStringLiteral(" ORDER BY cValue");
    return q;
}

db::Recordset periodDates(db::Connection &c, const QString &accId, int year, int periodId) {
    return c.query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ?"),
                   {accId, year, periodId});
}

bool hasDefaultCostVersion(db::Connection &c) {
    // One row is enough to answer the question, so the read stops there.
    return !c.query(QStringLiteral("SELECT CoVersion FROM bw_CO_CoVersion WHERE DefaultVer = 1 LIMIT 1")).isEmpty();
}

Query itemClassList(const QString &search) {
    Query q{QStringLiteral("SELECT * FROM fitem"), {}};
    if (!search.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" WHERE citem_class LIKE ? ESCAPE '\\'");
        q.params << db::likeContains(search);
    }
    q.sql += QStringLiteral(" ORDER BY citem_class");
    return q;
}

QString itemClassTable(db::Connection &c, const QString &itemClass) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT ctable FROM fitem WHERE citem_class = ?"), {itemClass});
    // An unknown class gives an empty name. Blanks are trimmed because itemList puts a table name
    // into its SQL as it stands.
    return rs.isEmpty() ? QString() : rs.value(0).toString().trimmed();
}

Query itemList(const QString &table, const QString &search, QString *codeColumn) {
    // A table name cannot be bound, so this check must come before the name is spliced into the
    // text.
    db::requirePlainIdentifier(table);
    // The inventory table has its own column names. Any letter case matches, so "Inventory" reads
    // cinvcode and any other table citemcode.
    const bool inventory = table.toUpper() == QLatin1String("INVENTORY");
    const QString codeCol = inventory ? QStringLiteral("cinvcode") : QStringLiteral("citemcode");
    Query q{inventory ? QStringLiteral("SELECT cinvcode, cinvname FROM inventory") : QStringLiteral("SELECT citemcode, citemname FROM %1").arg(table),
            {}};
    if (!search.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" WHERE %1 LIKE ? ESCAPE '\\'").arg(codeCol);
        q.params << db::likeContains(search);
    }
    if (codeColumn) *codeColumn = codeCol;
    return q;
}

namespace {

// The query passed in must already have a WHERE with its OR terms in parentheses, since the rights
// are joined on with AND. The order goes last, after the rights.
Query qcCellListWithRights(Query q, const SqlCondition &rights, const QString &order) {
    if (!rights.isEmpty()) {
        q.sql += QStringLiteral(" AND ") + rights.sql;
        q.params << rights.values;
    }
    q.sql += QStringLiteral(" ORDER BY ") + order;
    return q;
}

} // namespace

Query inventoryCellList(const QString &search, const QString &classPrefix, const QDate &today) {
    const QString like = db::likeContains(search);
    // only inventories the inventory cell accepts: an ended one would be refused there
    return qcCellListWithRights({QStringLiteral("SELECT * FROM Inventory WHERE (cInvCode LIKE ? ESCAPE '\\' OR cInvName LIKE ? ESCAPE '\\') "
                                          "AND cInvCCode LIKE ? ESCAPE '\\' AND bService = 0 AND bInvType = 0 AND (dEDate IS NULL OR dEDate > ?)"),
                           {like, like, db::likeContains(classPrefix), db::dateParam(today)}},
                          GetRightWhere(QStringLiteral("Inventory.iid"), QStringLiteral("存货"), true), QStringLiteral("cInvCode"));
}

Query departmentCellList(const QString &search) {
    const QString like = db::likeContains(search);
    return qcCellListWithRights({QStringLiteral("SELECT * FROM Department WHERE (cDepCode LIKE ? ESCAPE '\\' OR cDepName LIKE ? ESCAPE '\\')"),
                           {like, like}},
                          GetRightWhere(QStringLiteral("cDepCode"), QStringLiteral("部门"), true), QStringLiteral("cDepCode"));
}

// Ordering by code puts a class before those whose codes extend it, such as 01 before 0101.
QString inventoryClassTree() { return QStringLiteral("SELECT cInvCCode, cInvCName FROM InventoryClass ORDER BY cInvCCode"); }

Query inventoryArchiveFilter(const QString &search, const QDate &today) {
    // Builds a bare condition without SELECT or WHERE. The search part ends in AND, so the fixed
    // part completes it, and with a blank search the fixed part stands alone with one bound value
    // instead of five.
    Query q;
    if (!search.trimmed().isEmpty()) {
        const QString like = db::likeContains(search);
        // Upper case on both sides makes the match ignore letter case, whichever way the
        // database's LIKE treats it.
        q.sql = QStringLiteral("(upper(#FN[cInvCode]) LIKE upper(?) ESCAPE '\\' OR upper(#FN[cInvName]) LIKE upper(?) ESCAPE '\\' "
                               "OR upper(#FN[cInvMnemCode]) LIKE upper(?) ESCAPE '\\' OR upper(#FN[cInvAddCode]) LIKE upper(?) ESCAPE '\\') AND ");
        q.params = {like, like, like, like};
    }
    // only what the cell accepts
    q.sql += QStringLiteral("#FN[bService] = 0 AND #FN[bInvType] = 0 AND (#FN[dEDate] IS NULL OR #FN[dEDate] > ?)");
    q.params << db::dateParam(today);
    return q;
}

Query userDefArchiveFilter(const QString &id) { return {QStringLiteral("#FN[cID] = ?"), {id}}; }

// FrmQcSumCon::fillWarehouses reads these columns by index, so code, name and style must keep this
// order.
db::Recordset warehousesWithValueStyle(db::Connection &c) {
    return c.query(QStringLiteral("SELECT cWhCode, cWhName, cWhValueStyle FROM Warehouse ORDER BY cWhCode"));
}

} // namespace ledgerwick::qc

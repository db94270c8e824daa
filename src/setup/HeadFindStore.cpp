/*
 * Builds the SQL and bound values behind a set-up search, in two styles. The pick-list functions
 * only assemble text through hfPick and hand back a PickList for someone else to run, while
 * archiveHolds and the two setupRows functions query the connection they are given. Throughout,
 * placeholders and values must grow in the same order, because the values are bound by position.
 * Column names, fixed conditions and sort orders are joined in as text; what the user typed goes
 * in as a value.
 */
#include "setup/HeadFindStore.h"

#include "common/modRights.h"
#include "db/Connection.h"

namespace ledgerwick::headfind {

namespace {


// A list of select with its conditions joined by AND and its order.
PickList hfPick(const QString &select, const QStringList &where, const db::Params &params, const QString &order,
              const QString &classTree = {}) {
    // The conditions carry their own placeholders, so params must already stand in the order of
    // where. An empty where leaves the WHERE out altogether, since a bare keyword would not parse.
    QString sql = select;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return {classTree, sql + QStringLiteral(" ORDER BY ") + order, params};
}

// The code (or name) column of a list containing text, when there is a text.
PickList hfByCode(const QString &select, const QString &column, const QString &text, const QString &order,
                const QString &classTree = {}) {
    // An empty text drops the condition instead of matching an empty pattern, so rows whose column
    // is NULL stay in the list.
    if (text.isEmpty()) return hfPick(select, {}, {}, order, classTree);
    return hfPick(select, {db::likeCondition(column)}, {db::likeContains(text)}, order, classTree);
}

// Appends the user's data-right condition and its values together, which lets callers add it
// before or after their own conditions. kind is read as UTF-8 because the callers pass Chinese
// names; field is plain Latin-1.
void hfAddRights(QStringList &where, db::Params &params, const char *field, const char *kind) {
    const SqlCondition r = GetRightWhere(QString::fromLatin1(field), QString::fromUtf8(kind), false);
    // An empty condition means there is nothing to restrict. Adding it anyway would leave a
    // dangling AND in the joined WHERE.
    if (r.isEmpty()) return;
    where << r.sql;
    params += r.values;
}

// Class tree shared by both inventory lists, which differ only in their columns and in how they
// match the text.
const QString kHfClassTree = QStringLiteral("SELECT * FROM InventoryClass ORDER BY cInvCCode");

} // namespace

PickList warehouses(const QString &text) {
    QStringList where;
    db::Params p;
    if (!text.isEmpty()) {
        where << db::likeCondition(QStringLiteral("cWhCode"));
        p << db::likeContains(text);
    }
    // The field is qualified with the table name, so the FROM of the select below must keep
    // Warehouse without an alias.
    hfAddRights(where, p, "warehouse.cwhcode", "仓库");
    return hfPick(QStringLiteral("SELECT cWhCode, cWhName FROM Warehouse"), where, p, QStringLiteral("cWhCode"));
}

// Widens the finished code list rather than building a second one. For the text 01 with alsoByName
// the WHERE becomes the code condition OR the name condition, and 01 is bound twice. The OR needs
// no brackets only because the code condition stands alone; a further AND condition here would
// need them.
PickList inventoryClasses(const QString &text, bool alsoByName) {
    PickList l = hfByCode(QStringLiteral("SELECT cInvCCode, cInvCName FROM InventoryClass"), QStringLiteral("cInvCCode"), text,
                        QStringLiteral("cInvCCode"));
    if (alsoByName && !text.isEmpty()) {
        // Finds the ORDER BY that hfPick appended last, so the name condition lands inside the
        // WHERE. With an empty text there is no WHERE to extend, hence the check above.
        const qsizetype order = l.sql.lastIndexOf(QStringLiteral(" ORDER BY "));
        l.sql.insert(order, QStringLiteral(" OR ") + db::likeCondition(QStringLiteral("cInvCName")));
        l.params << db::likeContains(text);
    }
    return l;
}

// The text is matched against the name although the rows are sorted by code.
PickList currencies(const QString &text) {
    return hfByCode(QStringLiteral("SELECT cExch_Code, cExch_Name FROM ForeignCurrency"), QStringLiteral("cExch_Name"), text,
                  QStringLiteral("cExch_Code"));
}

PickList settleStyles(const QString &text) {
    return hfByCode(QStringLiteral("SELECT cSSCode, cSSName FROM SettleStyle"), QStringLiteral("cSSCode"), text, QStringLiteral("cSSCode"));
}

PickList vendorClasses(const QString &text) {
    return hfByCode(QStringLiteral("SELECT cVCCode, cVCName FROM VendorClass"), QStringLiteral("cVCCode"), text, QStringLiteral("cVCCode"));
}

PickList vendors(const QString &text) {
    return hfByCode(QStringLiteral("SELECT cVenCode, cVenName FROM Vendor"), QStringLiteral("cVenCode"), text, QStringLiteral("cVenCode"),
                  QStringLiteral("SELECT * FROM VendorClass ORDER BY cVCCode"));
}

// The up to three conditions are joined by AND, so the service condition narrows the list whether
// or not a text is given.
PickList inventories(const QString &text, bool serviceOnly) {
    QStringList where;
    db::Params p;
    if (serviceOnly) where << QStringLiteral("bService = 1 AND bInvType <> 1");
    if (!text.isEmpty()) {
        where << db::likeCondition(QStringLiteral("cInvCode"));
        p << db::likeContains(text);
    }
    // the inventory data rights hold for every form of the list
    hfAddRights(where, p, "inventory.iid", "存货");
    return hfPick(QStringLiteral("SELECT cInvCode, cInvName FROM Inventory"), where, p, QStringLiteral("cInvCode"), kHfClassTree);
}

PickList inventoriesByCode(const QString &text) {
    QStringList where;
    db::Params p;
    // The rights come first here, so their values precede the code pattern, just as their
    // condition precedes it in the WHERE.
    hfAddRights(where, p, "inventory.iid", "存货");
    if (!text.isEmpty()) {
        where << db::likeCondition(QStringLiteral("cInvCode"));
        p << db::likeStartsWith(text);
    }
    return hfPick(QStringLiteral("SELECT cInvCode, cInvAddCode, cInvName, cInvStd, cInvCCode FROM Inventory"), where, p,
                QStringLiteral("cInvCode"), kHfClassTree);
}

// Answers whether at least one row matches. Values are added in the order of the placeholders: the
// year (accounts only), then the text, then the values of the inventory rights.
bool archiveHolds(db::Connection &c, int year, Archive archive, const QString &text) {
    QString sql;
    db::Params p;
    switch (archive) {
    case Archive::SettleStyle:
        sql = QStringLiteral("SELECT cSSCode, cSSName FROM SettleStyle WHERE cSSCode = ?");
        break;
    case Archive::Currency:
        sql = QStringLiteral("SELECT cExch_Code, cExch_Name FROM ForeignCurrency WHERE ") + db::likeCondition(QStringLiteral("cExch_Name"));
        break;
    case Archive::Account:
        sql = QStringLiteral("SELECT cCode, cCode_Name FROM Code WHERE iYear = ? AND ") + db::likeCondition(QStringLiteral("cCode"));
        // Must be added before the text, because iYear = ? is the first placeholder of this
        // statement.
        p << year;
        break;
    case Archive::InventoryClass:
        sql = QStringLiteral("SELECT cInvCCode, cInvCName FROM InventoryClass WHERE cInvCCode = ?");
        break;
    case Archive::Inventory:
        sql = QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode = ?");
        break;
    case Archive::ServiceInventory:
        sql = QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE bService = 1 AND bInvType <> 1 AND cInvCode = ?");
        break;
    case Archive::VendorClass:
        sql = QStringLiteral("SELECT cVCCode, cVCName FROM VendorClass WHERE cVCCode = ?");
        break;
    case Archive::Vendor:
        sql = QStringLiteral("SELECT cVenCode, cVenName FROM Vendor WHERE cVenCode = ?");
        break;
    }
    // Only the leading % is a wildcard; the text itself is escaped, so a typed % or _ counts as a
    // literal character. USD becomes %USD, which finds names ending in USD. Accounts take the
    // opposite form, a prefix, and the remaining archives compare the whole code.
    if (archive == Archive::Currency) p << QLatin1Char('%') + db::escapeLike(text);
    else if (archive == Archive::Account) p << db::likeStartsWith(text);
    else p << text;
    // An inventory the user has no right to counts as not found, in line with the pick lists. Both
    // inventory statements read FROM Inventory without an alias, which the qualified field relies
    // on.
    if (archive == Archive::Inventory || archive == Archive::ServiceInventory) {
        const SqlCondition r = GetRightWhere(QStringLiteral("inventory.iid"), QStringLiteral("存货"), false);
        if (!r.isEmpty()) {
            sql += QStringLiteral(" AND ") + r.sql;
            p += r.values;
        }
    }
    return !c.query(sql, p).isEmpty();
}

namespace {

// The select of a set-up up to its fixed conditions (the year is its one value), and its order.
std::pair<QString, QString> hfSetupQuery(Setup setup) {
    switch (setup) {
    case Setup::Settlement:
        return {QStringLiteral("SELECT * FROM Jq_SStyleCode WHERE cflag = 'Jq' AND iyear = ?"), QStringLiteral(" ORDER BY auto_id")};
    case Setup::Payable:
        return {QStringLiteral("SELECT * FROM Jq_CtrlCode WHERE cflag = 'Jq' AND iyear = ?"), QStringLiteral(" ORDER BY auto_id")};
    // Tax and both freight set-ups share Jq_InvCode; the tax rows are picked out by a filled
    // cinpcode2.
    case Setup::Tax:
        return {QStringLiteral("SELECT * FROM Jq_InvCode WHERE cflag = 'Jq' AND cinpcode2 IS NOT NULL AND iyear = ?"),
                QStringLiteral(" ORDER BY auto_id")};
    // The LEFT JOIN has no condition on InventoryClass in the WHERE, so a row whose ckeycode is no
    // known class is still returned.
    case Setup::FreightByClass:
        return {QStringLiteral("SELECT Jq_InvCode.* FROM Jq_InvCode LEFT JOIN InventoryClass ON Jq_InvCode.ckeycode = "
                               "InventoryClass.cInvCCode WHERE Jq_InvCode.cflag = 'Jq' AND Jq_InvCode.iyear = ?"),
                QStringLiteral(" ORDER BY Jq_InvCode.auto_id")};
    // Here the WHERE tests Inventory columns, so rows whose ckeycode matches no inventory drop out
    // in spite of the LEFT JOIN.
    case Setup::FreightByInventory:
        return {QStringLiteral("SELECT Jq_InvCode.* FROM Jq_InvCode LEFT JOIN Inventory ON Jq_InvCode.ckeycode = Inventory.cInvCode "
                               "WHERE Inventory.bService = 1 AND Inventory.bInvType <> 1 AND Jq_InvCode.cflag = 'Jq' AND "
                               "Jq_InvCode.iyear = ?"),
                QStringLiteral(" ORDER BY Jq_InvCode.auto_id")};
    }
    return {};
}

// Common body of the two searches. columns and values pair up by position, and each pair adds one
// AND condition; no columns gives every row of the set-up for that year. For 2024 with the column
// ckeycode and the value 01, the equal form ends in iyear = ? AND ckeycode = ? and binds 2024,
// then 01.
db::Recordset hfSetupRows(db::Connection &c, int year, Setup setup, const QStringList &columns, const QStringList &values,
                        bool contains) {
    const auto [base, order] = hfSetupQuery(setup);
    QString sql = base;
    db::Params p{year};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A column name cannot be bound as a value and goes into the statement as text, so this
        // check has to come before the name is used.
        rights::requireColumnName(columns[i]);
        sql += QStringLiteral(" AND ") + (contains ? db::likeCondition(columns[i]) : columns[i] + QStringLiteral(" = ?"));
        // QStringList::value gives an empty string past the end, so a shorter values list compares
        // the remaining columns with an empty text.
        p << (contains ? db::likeContains(values.value(i)) : values.value(i));
    }
    return c.query(sql + order, p);
}

} // namespace

db::Recordset setupRowsEqual(db::Connection &c, int year, Setup setup, const QStringList &columns, const QStringList &values) {
    return hfSetupRows(c, year, setup, columns, values, false);
}

db::Recordset setupRowsContaining(db::Connection &c, int year, Setup setup, const QStringList &columns, const QStringList &texts) {
    return hfSetupRows(c, year, setup, columns, texts, true);
}

} // namespace ledgerwick::headfind

/*
 * Turns the login's grants into code lists, SQL conditions and yes or no answers, and builds the
 * warehouse list. Grants come from the session's rights source as ids with a limited mark: not
 * limited means everything, limited with no ids means nothing, and the two must never be confused.
 * Ids travel as bound values, while column and table names, which cannot be bound, are checked or
 * fixed in the code. GetRightWhere relies on the switches that LoadRightFlags puts into the
 * session, whereas GetAuthInCond reads its options from the database at each call.
 */
#include "common/modRights.h"

#include "db/Catalog.h"
#include "messages/MessageService.h"

#include <QRegularExpression>

namespace ledgerwick {

namespace rights {

// Accepts cWhCode or inventory.iid and throws on a.b.c, 1a or an empty name. Blanks around the
// name are ignored in the check, so a field such as "inventory.iid " passes, but the caller's text
// itself is not trimmed.
void requireColumnName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!re.match(name.trimmed()).hasMatch())
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.BadColumn"), {name}));
}

} // namespace rights

namespace {

// A write request asks for "W". A read request asks for readRight, which is empty unless the
// caller gives another, as GetAuthUserIds does with "R".
host::AuthIds authIds(const QString &kind, bool write, const QString &readRight = {}) {
    return session().rightsSource().AuthorizedIds(kind, write ? QStringLiteral("W") : readRight);
}

// 3 gives "?,?,?" and 0 gives an empty text. Since IN () is not valid SQL, callers deal with an
// empty list first.
QString placeholders(qsizetype n) {
    QStringList q;
    for (qsizetype i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QLatin1Char(','));
}

// Codes of the first column: every row when not limited, else those whose granted column holds
// one of the ids, bound.
QStringList codeList(const host::AuthIds &ids, const QString &all, const QString &granted, const QString &tail) {
    db::Connection &c = session().db();
    db::Recordset rs;
    if (!ids.limited) {
        rs = c.query(all + tail);
    } else {
        // Limited with no ids: the answer is empty without a query.
        if (ids.ids.isEmpty()) return {};
        db::Params p;
        for (const QString &id : ids.ids) p << id;
        // The granted text must end with the column to compare. Two warehouse ids give "... WHERE
        // cWhCode IN (?,?) ORDER BY cWhCode". Ids that match no row drop out here.
        rs = c.query(granted + QStringLiteral(" IN (") + placeholders(ids.ids.size()) + QStringLiteral(")") + tail, p);
    }
    QStringList codes;
    for (const auto &row : rs.rows()) codes << (row.value(0).isNull() ? QString() : row.value(0).toString());
    return codes;
}

// Inventory ids are numbers; anything else in a grant is refused, never passed on.
db::Params inventoryIds(const host::AuthIds &ids) {
    // One bad id refuses the whole list: " 12 " becomes the number 12, but "12a" throws, and the
    // message shows all the ids. The limited mark is not looked at, so callers have to test it
    // themselves.
    db::Params out;
    for (const QString &id : ids.ids) {
        bool ok = false;
        const qlonglong v = id.trimmed().toLongLong(&ok);
        if (!ok)
            throw db::DbError(db::DbError::Kind::Usage, messages::MessageService::instance().GetTextWithArgs(
                                                            QStringLiteral("Y6.Qv.Svc.BadIdList"), {ids.ids.join(QLatin1Char(','))}));
        out << v;
    }
    return out;
}

// Ids 3 and 5 on iid give "iid IN (?,?)" with both values. An empty list gives IN (NULL), which is
// true for no row.
SqlCondition inList(const QString &field, const db::Params &values) {
    if (values.isEmpty()) return {field + QStringLiteral(" IN (NULL)"), {}};
    return {field + QStringLiteral(" IN (") + placeholders(values.size()) + QStringLiteral(")"), values};
}

// The module id of an option compares without regard to case.
bool optionOn(const QString &name) {
    // A missing row or a null value counts as off, and so does anything but TRUE in upper or lower
    // case.
    const QVariant v = session().db().scalar(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE upper(cSysID) = 'QV' AND cName = ?"), {name});
    return !v.isNull() && v.toString().toUpper() == QStringLiteral("TRUE");
}

} // namespace

QStringList GetAuthWhList(bool write) {
    return codeList(authIds(QStringLiteral("Warehouse"), write), QStringLiteral("SELECT cWhCode FROM Warehouse"),
                    QStringLiteral("SELECT cWhCode FROM Warehouse WHERE cWhCode"), QStringLiteral(" ORDER BY cWhCode"));
}

QStringList GetAuthDepList(bool write) {
    // Both statements keep bDepEnd = 1, so a granted department without that mark is left out of
    // the list.
    return codeList(authIds(QStringLiteral("Department"), write), QStringLiteral("SELECT cDepCode FROM Department WHERE bDepEnd = 1"),
                    QStringLiteral("SELECT cDepCode FROM Department WHERE bDepEnd = 1 AND cDepCode"),
                    QStringLiteral(" ORDER BY cDepCode"));
}

QStringList GetAuthInvList(bool write) {
    host::AuthIds ids = GetAuthInvIds(write);
    // the inventories in the order of their ids, the order the table gives them
    return codeList(ids, QStringLiteral("SELECT cInvCode FROM Inventory"), QStringLiteral("SELECT cInvCode FROM Inventory WHERE iid"),
                    QStringLiteral(" ORDER BY iid"));
}

host::AuthIds GetAuthInvIds(bool write) {
    host::AuthIds ids = authIds(QStringLiteral("Inventory"), write);
    // Called for its exception only; the ids are returned as the text they came in.
    inventoryIds(ids);
    return ids;
}

host::AuthIds GetAuthUserIds(bool write) { return authIds(QStringLiteral("User"), write, QStringLiteral("R")); }

// An empty result means no restriction, so a user with no grants must get a condition that says
// so. The caller adds its own AND.
SqlCondition GetRightWhere(const QString &field, const QString &kind, bool write) {
    const Session &s = session();
    if (kind == QStringLiteral("存货")) {
        if (!s.blnInventoryCheck) return {};
        rights::requireColumnName(field);
        const host::AuthIds ids = GetAuthInvIds(write);
        if (!ids.limited) return {};
        // nothing granted matches nothing
        return inList(field, inventoryIds(ids));
    }
    if (kind == QStringLiteral("操作员")) {
        if (!s.blnOperatorCheck) return {};
        rights::requireColumnName(field);
        const host::AuthIds ids = GetAuthUserIds(write);
        if (!ids.limited) return {};
        // With nothing granted, rows that carry no operator still match, unlike the inventory
        // branch, where nothing matches.
        if (ids.ids.isEmpty()) return {QStringLiteral("(") + field + QStringLiteral(" is null)"), {}};
        db::Params values;
        for (const QString &id : ids.ids) values << id;
        return inList(field, values);
    }
    // Other kinds, 部门 and 仓库 among them, add no condition here.
    return {};
}

// Has to run before GetRightWhere is relied on, and again after an option changes, since the
// session keeps the values read here.
void LoadRightFlags() {
    Session &s = session();
    // Only the exact code Wj selects its own options; any other module code reads those of Qv.
    const QString module = s.rightsSource().ModuleCode() == QStringLiteral("Wj") ? QStringLiteral("Wj") : QStringLiteral("Qv");
    auto on = [&](const char *name) { return s.option(module, QString::fromLatin1(name)).toUpper() == QStringLiteral("TRUE"); };
    s.blnWarehouseCheck = on("bWarehouseCheck");
    s.blnDepartmentCheck = on("bDepartmentCheck");
    s.blnInventoryCheck = on("bInventoryCheck");
    s.blnOperatorCheck = on("bOperatorCheck");
}

// The result begins with a blank because the caller puts it straight after a column name: codes 01
// and 02 turn cWhCode into "cWhCode in (?,?)".
SqlCondition GetAuthInCond(const QString &kind) {
    bool limited = false;
    QStringList list;
    if (kind == QStringLiteral("仓库") && optionOn(QStringLiteral("bWarehouseCheck"))) {
        // Asked apart from the list, because an empty list alone does not tell a user without
        // grants from an unlimited user whose table has no rows.
        limited = authIds(QStringLiteral("Warehouse"), false).limited;
        list = GetAuthWhList(false);
    } else if (kind == QStringLiteral("部门") && optionOn(QStringLiteral("bDepartmentCheck"))) {
        limited = authIds(QStringLiteral("Department"), false).limited;
        list = GetAuthDepList(false);
    } else if (kind == QStringLiteral("存货") && optionOn(QStringLiteral("bInventoryCheck"))) {
        limited = authIds(QStringLiteral("Inventory"), false).limited;
        list = GetAuthInvList(false);
    } else {
        return {};
    }
    // A limited user whose grants name nothing that exists sees nothing, not everything.
    if (list.isEmpty()) return limited ? SqlCondition{QStringLiteral(" in (NULL)"), {}} : SqlCondition{};
    db::Params values;
    for (const QString &code : list) values << code;
    return {QStringLiteral(" in (") + placeholders(values.size()) + QStringLiteral(")"), values};
}

bool CheckCodeRight(QString &code, const QString &kind, bool write) {
    // The caller's string is trimmed in place, even when the check then fails.
    code = code.trimmed();
    // An empty code passes without asking the rights source; an unknown kind is refused below.
    if (code.isEmpty()) return true;
    QString object;
    if (kind == QStringLiteral("仓库")) object = QStringLiteral("warehouse");
    else if (kind == QStringLiteral("部门")) object = QStringLiteral("department");
    else if (kind == QStringLiteral("存货")) object = QStringLiteral("inventory");
    else return false;
    return session().rightsSource().CheckCode(object, code, write ? QStringLiteral("W") : QStringLiteral("R"));
}

QStringList WarehouseListEntries(const QString &depCode, const QString &source) {
    db::Connection &c = session().db();
    // The source becomes part of the SQL text, so it must be a plain identifier of an existing
    // table before it is used.
    const QString table = source.trimmed().isEmpty() ? QStringLiteral("WareHouse") : source.trimmed();
    auto &ms = messages::MessageService::instance();
    if (!db::isPlainIdentifier(table) || !db::tableExists(c, table))
        throw db::DbError(db::DbError::Kind::Usage, ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.NoTable"), {table}));
    const QStringList cols = db::tableColumns(c, table);
    // The comparison is case-sensitive, so it depends on tableColumns giving names in lower case.
    for (const char *col : {"cwhcode", "cwhname", "bincost", "cdepcode"})
        if (!cols.contains(QString::fromLatin1(col)))
            throw db::DbError(db::DbError::Kind::Usage,
                              ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.NoColumn"), {table, QString::fromLatin1(col)}));
    QString sql = QStringLiteral("SELECT cWhCode, cWhName FROM ") + table;
    db::Params params;
    // An empty depCode lists the warehouses of all departments; both branches keep bInCost = 1.
    if (!depCode.isEmpty()) {
        sql += QStringLiteral(" WHERE cDepCode = ? AND bInCost = 1");
        params << depCode;
    } else {
        sql += QStringLiteral(" WHERE bInCost = 1");
    }
    sql += QStringLiteral(" ORDER BY cWhCode");
    // A side effect on the session that outlasts the call.
    session().strRightField = QStringLiteral("cWhCode");
    const db::Recordset rs = c.query(sql, params);
    QStringList entries;
    for (const auto &row : rs.rows()) {
        // Code 01 is followed by 13 blanks, so the name starts at position 15 counted from 0;
        // after a code of exactly 15 characters it starts at 16.
        const QString code = row.value(0).toString();
        // a code of 15 characters or more keeps one blank before the name
        entries << (code.size() < 15 ? code.leftJustified(15) : code + QLatin1Char(' ')) + row.value(1).toString();
    }
    return entries;
}

} // namespace ledgerwick

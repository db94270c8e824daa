#include "common/modRights.h"

#include "db/Catalog.h"
#include "messages/MessageService.h"

#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>

namespace ledgerwick {

bool blnWarehouseCheck = false;
bool blnDepartmentCheck = false;
bool blnInventoryCheck = false;
bool blnOperatorCheck = false;
QString strRightField;

namespace rights {

QStringList parseIdList(const QString &list) {
    QStringList out;
    const QString text = list.trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("Null"), Qt::CaseInsensitive) == 0) return out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(','))) ++i;
        if (i >= n) break;
        if ((text[i] == QLatin1Char('N') || text[i] == QLatin1Char('n')) && i + 1 < n && text[i + 1] == QLatin1Char('\'')) ++i;
        QString item;
        if (text[i] == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        item += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && text[i] != QLatin1Char(',')) ++i;
        } else {
            while (i < n && text[i] != QLatin1Char(',')) item += text[i++];
            item = item.trimmed();
        }
        out << item;
    }
    return out;
}

QString quoteList(const QStringList &codes) {
    QStringList q;
    for (QString c : codes) q << QLatin1Char('\'') + c.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return q.join(QLatin1Char(','));
}

void requireColumnName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!re.match(name.trimmed()).hasMatch())
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.BadColumn"), {name}));
}

} // namespace rights

namespace {

QString idList(const QString &kind, bool write, const QString &readRight = {}) {
    return Services().rightsSource().AuthorizedIdList(kind, write ? QStringLiteral("W") : readRight);
}

QString placeholders(int n) {
    QStringList q;
    for (int i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QLatin1Char(','));
}

db::Params toParams(const QStringList &items) {
    db::Params p;
    for (const auto &s : items) p << s;
    return p;
}

// Codes of the first column, granted ids bound; "Null" grants nothing.
QString codeList(const QString &ids, const QString &all, const QString &granted, const QString &tail) {
    db::Connection &c = Services().db();
    db::Recordset rs;
    if (ids.trimmed().isEmpty()) {
        rs = c.query(all + tail);
    } else {
        const QStringList items = rights::parseIdList(ids);
        if (items.isEmpty()) return {};
        rs = c.query(granted + QStringLiteral(" IN (") + placeholders(items.size()) + QStringLiteral(")") + tail, toParams(items));
    }
    QStringList codes;
    for (const auto &row : rs.rows()) codes << (row.value(0).isNull() ? QString() : row.value(0).toString());
    return rights::quoteList(codes);
}

bool optionOn(const QString &name) {
    const QVariant v = Services().db().scalar(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = ?"), {name});
    return !v.isNull() && v.toString().toUpper() == QStringLiteral("TRUE");
}

} // namespace

QString GetAuthWhList(bool write) {
    return codeList(idList(QStringLiteral("Warehouse"), write), QStringLiteral("SELECT cWhCode FROM Warehouse"),
                    QStringLiteral("SELECT cWhCode FROM Warehouse WHERE cWhCode"), QStringLiteral(" ORDER BY cWhCode"));
}

QString GetAuthDepList(bool write) {
    return codeList(idList(QStringLiteral("Department"), write), QStringLiteral("SELECT cDepCode FROM Department WHERE bDepEnd = 1"),
                    QStringLiteral("SELECT cDepCode FROM Department WHERE bDepEnd = 1 AND cDepCode"),
                    QStringLiteral(" ORDER BY cDepCode"));
}

QString GetAuthInvList(bool write) {
    const QString ids = idList(QStringLiteral("Inventory"), write);
    for (const QString &id : rights::parseIdList(ids)) {
        bool ok = false;
        id.toLongLong(&ok);
        if (!ok)
            throw db::DbError(db::DbError::Kind::Usage,
                              messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.BadIdList"), {ids}));
    }
    // the inventories in the order of their ids, the order the table gives them
    return codeList(ids, QStringLiteral("SELECT cInvCode FROM Inventory"), QStringLiteral("SELECT cInvCode FROM Inventory WHERE iid"),
                    QStringLiteral(" ORDER BY iid"));
}

QString GetAuthInvIds(bool write) { return idList(QStringLiteral("Inventory"), write); }

QString GetAuthUserIds(bool write) { return idList(QStringLiteral("User"), write, QStringLiteral("R")); }

QString GetRightWhere(const QString &field, const QString &kind, bool write) {
    if (kind == QStringLiteral("存货")) {
        if (!blnInventoryCheck) return {};
        rights::requireColumnName(field);
        const QString ids = GetAuthInvIds(write);
        if (ids.trimmed().isEmpty()) return {};
        QStringList items;
        for (const QString &id : rights::parseIdList(ids)) {
            bool ok = false;
            const qlonglong v = id.toLongLong(&ok);
            if (!ok)
                throw db::DbError(db::DbError::Kind::Usage,
                                  messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.BadIdList"), {ids}));
            items << QString::number(v);
        }
        // nothing granted matches nothing
        if (items.isEmpty()) return field + QStringLiteral(" IN (NULL)");
        return field + QStringLiteral(" IN (") + items.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    if (kind == QStringLiteral("操作员")) {
        if (!blnOperatorCheck) return {};
        rights::requireColumnName(field);
        const QString ids = GetAuthUserIds(write);
        if (ids.trimmed().compare(QStringLiteral("Null"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("(") + field + QStringLiteral(" is null)");
        const QStringList items = rights::parseIdList(ids);
        if (items.isEmpty()) return {};
        return field + QStringLiteral(" IN (") + rights::quoteList(items) + QStringLiteral(")");
    }
    return {};
}

void LoadRightFlags() {
    const QString module =
        Services().rightsSource().ModuleCode() == QStringLiteral("Wj") ? QStringLiteral("Wj") : QStringLiteral("Qv");
    auto on = [&](const char *name) { return Services().option(module, QString::fromLatin1(name)).toUpper() == QStringLiteral("TRUE"); };
    blnWarehouseCheck = on("bWarehouseCheck");
    blnDepartmentCheck = on("bDepartmentCheck");
    blnInventoryCheck = on("bInventoryCheck");
    blnOperatorCheck = on("bOperatorCheck");
}

QString GetAuthInCond(const QString &kind) {
    bool limited = false;
    QString list;
    if (kind == QStringLiteral("仓库") && optionOn(QStringLiteral("bWarehouseCheck"))) {
        limited = !idList(QStringLiteral("Warehouse"), false).trimmed().isEmpty();
        list = GetAuthWhList(false);
    } else if (kind == QStringLiteral("部门") && optionOn(QStringLiteral("bDepartmentCheck"))) {
        limited = !idList(QStringLiteral("Department"), false).trimmed().isEmpty();
        list = GetAuthDepList(false);
    } else if (kind == QStringLiteral("存货") && optionOn(QStringLiteral("bInventoryCheck"))) {
        limited = !idList(QStringLiteral("Inventory"), false).trimmed().isEmpty();
        list = GetAuthInvList(false);
    } else {
        return {};
    }
    // A limited user whose grants name nothing that exists sees nothing, not everything.
    if (list.isEmpty()) return limited ? QStringLiteral(" in (NULL)") : QString();
    return QStringLiteral(" in (") + list + QStringLiteral(")");
}

bool CheckCodeRight(QString &code, const QString &kind, bool write) {
    code = code.trimmed();
    if (code.isEmpty()) return true;
    QString object;
    if (kind == QStringLiteral("仓库")) object = QStringLiteral("warehouse");
    else if (kind == QStringLiteral("部门")) object = QStringLiteral("department");
    else if (kind == QStringLiteral("存货")) object = QStringLiteral("inventory");
    else return false;
    return Services().rightsSource().CheckCode(object, code, write ? QStringLiteral("W") : QStringLiteral("R"));
}

void FillWarehouseList(QWidget *list, const QString &depCode, const QString &source) {
    auto *lw = qobject_cast<QListWidget *>(list);
    auto *cb = qobject_cast<QComboBox *>(list);
    if (lw) lw->clear();
    if (cb) cb->clear();
    db::Connection &c = Services().db();
    const QString table = source.trimmed().isEmpty() ? QStringLiteral("WareHouse") : source.trimmed();
    auto &ms = messages::MessageService::instance();
    if (!db::isPlainIdentifier(table) || !db::tableExists(c, table))
        throw db::DbError(db::DbError::Kind::Usage, ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.NoTable"), {table}));
    const QStringList cols = db::tableColumns(c, table);
    for (const char *col : {"cwhcode", "cwhname", "bincost", "cdepcode"})
        if (!cols.contains(QString::fromLatin1(col)))
            throw db::DbError(db::DbError::Kind::Usage,
                              ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.NoColumn"), {table, QString::fromLatin1(col)}));
    QString sql = QStringLiteral("SELECT cWhCode, cWhName FROM ") + table;
    db::Params params;
    if (!depCode.isEmpty()) {
        sql += QStringLiteral(" WHERE cDepCode = ? AND bInCost = 1");
        params << depCode;
    } else {
        sql += QStringLiteral(" WHERE bInCost = 1");
    }
    sql += QStringLiteral(" ORDER BY cWhCode");
    strRightField = QStringLiteral("cWhCode");
    const db::Recordset rs = c.query(sql, params);
    for (const auto &row : rs.rows()) {
        const QString code = row.value(0).toString();
        // a code of 15 characters or more keeps one blank before the name
        const QString entry = (code.size() < 15 ? code.leftJustified(15) : code + QLatin1Char(' ')) + row.value(1).toString();
        if (lw) lw->addItem(entry);
        if (cb) cb->addItem(entry);
    }
}

} // namespace ledgerwick

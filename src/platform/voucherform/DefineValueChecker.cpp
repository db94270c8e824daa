/*
 * Checks typed values of user-defined fields against the lists kept in UserDef and UserDefine, and
 * offers those lists for picking. Init has to succeed first, because checking and picking do
 * nothing until it has set the started flag. CheckFree and CheckDefine share one test, and both
 * pick methods share one query through the callback. fieldRules stands apart: it uses only the
 * connection it is given and needs no Init.
 */
#include "voucherform/DefineValueChecker.h"

namespace voucherform {

namespace {
const char *kItemOfField = "LOWER(cDicDbName) = LOWER(?)";
}

bool DefineValueChecker::Init(int, const db::ConnectionPtr &conn, const QString &userId) {
    conn_ = conn;
    started_ = false;
    if (!conn || userId.trimmed().isEmpty()) return false;
    try {
        // WHERE 1 = 0 returns no rows, so the two queries only prove that the tables and columns
        // can be read; a failure throws and leaves the checker off.
        conn->query(QStringLiteral("SELECT cID FROM UserDef WHERE 1 = 0"));
        conn->query(QStringLiteral("SELECT cValue FROM UserDefine WHERE 1 = 0"));
    } catch (const db::DbError &) {
        return false;
    }
    started_ = true;
    return true;
}

bool DefineValueChecker::rejected(const QString &key, QString &value) {
    if (!started_ || value.isEmpty()) return false;
    const db::Recordset item = conn_->query(QStringLiteral("SELECT cID, bCheckVal FROM UserDef WHERE %1").arg(QLatin1String(kItemOfField)), {key});
    // A field without an item, or whose item has bCheckVal 0, takes any value.
    if (item.isEmpty() || item.at(0, 1).toInt() == 0) return false;
    const db::Recordset found = conn_->query(QStringLiteral("SELECT cValue FROM UserDefine WHERE cID = ? AND (cValue = ? OR cAlias = ?) ORDER BY cValue"),
                                             {item.at(0, 0), value, value});
    if (found.isEmpty()) return true;
    // Hands back the listed value even when the alias was typed: with value "Red" and alias "R",
    // typing "R" leaves "Red".
    value = found.at(0, 0).toString();
    return false;
}

bool DefineValueChecker::CheckFree(const QString &, const QString &, const QString &key, const QString &value, const QString &) {
    // The test may rewrite its argument, so it works on a copy and the caller's value stays as
    // typed.
    QString copy = value;
    return rejected(key, copy);
}

bool DefineValueChecker::CheckDefine(int, int, const QString &key, const QString &, const QString &, QString &value, const QString &,
                                     const QString &, const QString &) {
    return rejected(key, value);
}

QString DefineValueChecker::refer(const QString &key, const QString &like) {
    if (!started_ || !pickList_) return {};
    db::Recordset picked;
    QString error;
    const QString filter = QStringLiteral("#FN[cID] IN (SELECT cID FROM UserDef WHERE %1) AND (#FN[cValue] LIKE ? ESCAPE '\\' OR #FN[cAlias] LIKE ? ESCAPE '\\')")
                               .arg(QLatin1String(kItemOfField));
    // The bound values follow the order of the marks: the key, then the same pattern for value and
    // for alias.
    if (!pickList_(QStringLiteral("userdefine_vx"), filter, {key, db::likeStartsWith(like), db::likeStartsWith(like)}, picked, error)) return {};
    return picked.isEmpty() ? QString() : picked.text(QStringLiteral("cValue"));
}

QString DefineValueChecker::ReferDefine(const QString &key, const QString &like) { return refer(key, like); }

QString DefineValueChecker::ReferFree(const QString &, const QString &key, const QString &like) { return refer(key, like); }

QHash<QString, DefineValueChecker::Rules> DefineValueChecker::fieldRules(db::Connection &c, const QStringList &keys) {
    QHash<QString, Rules> out;
    if (keys.isEmpty()) return out;
    db::Params params;
    QStringList marks;
    for (const QString &k : keys) {
        params << k.toLower();
        marks << QStringLiteral("?");
    }
    const db::Recordset rs = c.query(QStringLiteral("SELECT LOWER(cDicDbName), cItemName, iLength, cType, cID, bCheckVal FROM UserDef "
                                                    "WHERE LOWER(cDicDbName) IN (%1)")
                                         .arg(marks.join(QStringLiteral(", "))),
                                     params);
    for (const auto &r : rs.rows()) {
        Rules rules;
        rules.title = r.value(1).toString();
        // A length of 20 gives "True,20"; null or zero leaves the rule empty.
        if (r.value(2).toInt() > 0) rules.lengthRule = QStringLiteral("True,%1").arg(r.value(2).toInt());
        rules.valueType = r.value(3).toString();
        rules.sourceText = r.value(4).toString();
        rules.checkValue = r.value(5).toInt() != 0;
        out.insert(r.value(0).toString(), rules);
    }
    return out;
}

} // namespace voucherform

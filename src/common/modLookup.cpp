/*
 * Finds archive rows by code or name and reads single values from tables the caller names. Names
 * cannot be bound as parameters and are written into the SQL, so requireTable and requireColumn
 * must run before a statement is put together. CheckCodeOrName also sends its statement through
 * ReplaceIIFWithCase, because the caller's condition may contain iif. Wrong names and arguments
 * surface as Usage errors built by one helper, while a search without a match is in most look-ups
 * an ordinary result.
 */
#include "common/modLookup.h"

#include "common/modRights.h"
#include "common/Session.h"
#include "db/Catalog.h"
#include "db/SqlText.h"
#include "messages/MessageService.h"

#include <QObject>

namespace ledgerwick {

namespace {

db::DbError usage(const QString &key, const QStringList &args) {
    return db::DbError(db::DbError::Kind::Usage, messages::MessageService::instance().GetTextWithArgs(key, args));
}

} // namespace

void requireTable(db::Connection &c, const QString &table) {
    // The identifier test comes first, so text that is no plain name does not get as far as the
    // schema look-up.
    if (!db::isPlainIdentifier(table) || !db::tableExists(c, table)) throw usage(QStringLiteral("Y6.Qv.Svc.NoTable"), {table});
}

// Checks the column alone; callers pass the table through requireTable beforehand.
void requireColumn(db::Connection &c, const QString &table, const QString &column) {
    if (!db::isPlainIdentifier(column) || !db::columnExists(c, table, column))
        throw usage(QStringLiteral("Y6.Qv.Svc.NoColumn"), {table, column});
}

// Rewrites the first call and leaves the rest to recursion: into each argument, and into the text
// after the closing parenthesis. "iif(a,iif(b,x,y),z)" splits into a, iif(b,x,y) and z; the middle
// one becomes (CASE WHEN b THEN x ELSE y END) and is set into (CASE WHEN a THEN ... ELSE z END).
QString ReplaceIIFWithCase(const QString &text) {
    using namespace db::sqltext;
    const QList<Token> tokens = tokenize(text);
    qsizetype name = -1, open = -1;
    for (qsizetype i = 0; i < tokens.size() && open < 0; ++i) {
        // The word iif without a parenthesis after it, such as a column of that name, is passed
        // over.
        const qsizetype n = tokens[i].isWord(u"iif") ? nextSignificant(tokens, i) : -1;
        if (n >= 0 && tokens[n].isSymbol(QLatin1Char('('))) name = i, open = n;
    }
    if (open < 0) return text;
    const qsizetype close = closingParen(tokens, open);
    if (close < 0) throw usage(QStringLiteral("Y6.Qv.Svc.BadIif"), {text});
    // the arguments are the pieces between the commas of the call's own level
    QStringList args;
    qsizetype from = tokens[open].start + 1;
    for (qsizetype i = open + 1; i < close; ++i) {
        // Commas of inner calls lie deeper and do not split: "iif(f(a,b),c)" has the two arguments
        // f(a,b) and c.
        if (tokens[i].depth != tokens[open].depth + 1 || !tokens[i].isSymbol(QLatin1Char(','))) continue;
        args << ReplaceIIFWithCase(text.mid(from, tokens[i].start - from));
        from = tokens[i].start + 1;
    }
    // The piece after the last comma. It is added even when empty, so "iif()" has one argument and
    // fails the count below.
    args << ReplaceIIFWithCase(text.mid(from, tokens[close].start - from));
    if (args.size() < 2 || args.size() > 3) throw usage(QStringLiteral("Y6.Qv.Svc.BadIif"), {text});
    // Whatever stands between iif and its parenthesis is carried over into the result.
    const qsizetype afterName = tokens[name].start + tokens[name].length;
    QString out = text.left(tokens[name].start) + QStringLiteral("(CASE WHEN ") +
                  text.mid(afterName, tokens[open].start - afterName) + args[0] + QStringLiteral(" THEN ") + args[1];
    // With two arguments there is no ELSE, and SQL then yields NULL when the condition fails.
    if (args.size() == 3) out += QStringLiteral(" ELSE ") + args[2];
    return out + QStringLiteral(" END)") + ReplaceIIFWithCase(text.mid(tokens[close].start + 1));
}

QVariant NullToBlank(const QVariant &vValue, bool bNum) {
    if (vValue.isNull() || !vValue.isValid()) return bNum ? QVariant(static_cast<short>(0)) : QVariant(QString());
    return vValue;
}

// Outcomes differ in what the control keeps: one row leaves its code, no row leaves the typed text
// and returns false, several rows clear the text and return false. Several can arise when "01" is
// the code of one row and the name of another.
bool CheckCodeOrName(QObject *txt, const QString &sCField, const QString &sNField, const QString &sTable,
                     const QString &sRefField, const QString &sRefTable, const QString &sRefValue, const QString &sWhere,
                     const db::Params &whereParams) {
    if (!txt) return false;
    const QString text = txt->property("text").toString().trimmed();
    if (text.isEmpty()) {
        txt->setProperty("text", QString());
        return true;
    }
    // a caller's wrong name, or a failing read, is no "not found": it reaches the caller, and the
    // control keeps what the user typed
    db::Connection &c = session().db();
    requireTable(c, sTable);
    requireColumn(c, sTable, sCField);
    requireColumn(c, sTable, sNField);
    if (!sRefField.isEmpty()) {
        requireTable(c, sRefTable);
        requireColumn(c, sTable, sRefField);
        // The join uses the same column name on both sides, so both tables must have it.
        requireColumn(c, sRefTable, sRefField);
    }
    QString sql = QStringLiteral("SELECT %1.%2, %1.%3 FROM %1").arg(sTable, sCField, sNField);
    if (!sRefField.isEmpty()) sql += QStringLiteral(", ") + sRefTable;
    // The parentheses keep the OR together; without them the AND conditions that follow would bind
    // to the name comparison alone.
    sql += QStringLiteral(" WHERE (%1.%2 = ? OR %1.%3 = ?)").arg(sTable, sCField, sNField);
    db::Params params{text, text};
    if (!sRefField.isEmpty()) {
        sql += QStringLiteral(" AND %1.%3 = %2.%3 AND %2.%3 LIKE ? ESCAPE '\\'").arg(sTable, sRefTable, sRefField);
        // Values are bound by position: the text twice, then this prefix, then the caller's
        // whereParams, in the order of the question marks.
        params << db::likeStartsWith(sRefValue.trimmed());
    }
    // sWhere is appended as it stands, so it must bring its own leading AND, and for Department it
    // must allow a further AND after it.
    sql += QLatin1Char(' ') + sWhere;
    params += whereParams;
    if (sTable == QStringLiteral("Department")) sql += QStringLiteral(" AND bDepEnd = 1");
    sql = ReplaceIIFWithCase(sql);
    const db::Recordset rs = c.query(sql, params);
    if (rs.Eof()) return false;
    if (rs.RecordCount() == 1) {
        txt->setProperty("text", NullToBlank(rs.value(1)).toString());
        // Replaces the name just written, so the control ends up with the code.
        txt->setProperty("text", NullToBlank(rs.value(0)).toString());
        return true;
    }
    txt->setProperty("text", QString());
    return false;
}

// The index is the item number, so element 0 is left alone and 17 elements cover all items. A
// shorter vector fails only when an item beyond it has a caption: with 11 elements, a caption on
// item 11 throws. Items without a caption leave their element unchanged.
void GetInvDefNames(QVector<QString> &strInvDefName) {
    db::Connection &c = session().db();
    for (int i = 1; i <= 16; ++i) {
        const db::Recordset rs = c.query(
            QStringLiteral("SELECT cItemName FROM UserDef WHERE cClass = ? AND cItem = ? AND COALESCE(cItemName, '') <> ''"),
            {QStringLiteral("存货"), QStringLiteral("自定义项") + QString::number(i)});
        for (const auto &row : rs.rows()) {
            if (i >= strInvDefName.size()) throw usage(QStringLiteral("Y6.Qv.Svc.ArrayTooSmall"), {QString::number(i)});
            strInvDefName[i] = row.value(0).toString();
        }
    }
}

// Numbers 1 to 48 run through three classes of 16 items: 20 is item 4 of the second class, 33 is
// item 1 of the third. Any other number throws, as does an item without a row or with a null cID.
QString GetUserDefCid(int n) {
    QString cls;
    int item = n;
    if (n >= 1 && n <= 16) cls = QStringLiteral("单据头");
    else if (n >= 17 && n <= 32) cls = QStringLiteral("单据体"), item = n - 16;
    else if (n >= 33 && n <= 48) cls = QStringLiteral("存货"), item = n - 32;
    else throw usage(QStringLiteral("Y6.Qv.Svc.BadUserDefNo"), {QString::number(n)});
    const db::Recordset rs = session().db().query(QStringLiteral("SELECT cID FROM UserDef WHERE cClass = ? AND cItem = ? ORDER BY cID"),
                                                   {cls, QStringLiteral("自定义项") + QString::number(item)});
    if (rs.Eof() || rs.isNull(QStringLiteral("cID"))) throw usage(QStringLiteral("Y6.Qv.Svc.NoUserDef"), {QString::number(n)});
    return rs.text(QStringLiteral("cID"));
}

// Unlike CheckCodeOrName, several matches are no failure: the lowest code wins. The rights
// condition's values follow the three search values because its SQL follows them; without a match
// both code and result are empty.
QString GetInvByCodeName(const QString &text, bool write, QString &code) {
    const QString t = text.trimmed();
    const SqlCondition cond = GetRightWhere(QStringLiteral("inventory.iid"), QStringLiteral("存货"), write);
    QString sql = QStringLiteral("SELECT DISTINCT cInvCode, cInvName FROM Inventory WHERE (cInvCode = ? OR cInvName = ? OR cInvAddCode = ?)");
    db::Params params{t, t, t};
    if (!cond.isEmpty()) {
        sql += QStringLiteral(" AND ") + cond.sql;
        params += cond.values;
    }
    sql += QStringLiteral(" ORDER BY cInvCode");
    const db::Recordset rs = session().db().query(sql, params);
    if (rs.Eof()) {
        code.clear();
        return {};
    }
    code = rs.text(QStringLiteral("cInvCode"));
    return rs.text(QStringLiteral("cInvName"));
}

QVariant GetOneValue(const QString &table, const QString &field, const QString &keyField, const QString &keyValue) {
    db::Connection &c = session().db();
    requireTable(c, table);
    requireColumn(c, table, field);
    requireColumn(c, table, keyField);
    // No order is given, so the answer is definite only when keyValue identifies a single row.
    const db::Recordset rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(field, table, keyField), {keyValue});
    if (rs.Eof()) return {};
    return NullToBlank(rs.value(0));
}

// A missing row throws here, where GetOneValue returns an invalid value. A null name is replaced
// by cItem; an empty one is returned as it is.
QVariant GetArchiveNameItem(const QString &keyField, const QString &keyValue, const QString &nameField, const QString &table) {
    db::Connection &c = session().db();
    requireTable(c, table);
    requireColumn(c, table, keyField);
    requireColumn(c, table, nameField);
    requireColumn(c, table, QStringLiteral("cItem"));
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT %1 AS name, cItem FROM %2 WHERE %3 = ?").arg(nameField, table, keyField), {keyValue});
    if (rs.Eof()) throw usage(QStringLiteral("Y6.Qv.Svc.NoRow"), {table, keyValue});
    return rs.isNull(QStringLiteral("name")) ? rs.value(QStringLiteral("cItem")) : rs.value(QStringLiteral("name"));
}

// Rows whose cType is not the text type are ignored; 0 stands for no matching row as well as for a
// null length.
int GetDefTextLength(const QString &keyField, const QString &keyValue, const QString &lengthField, const QString &table) {
    db::Connection &c = session().db();
    requireTable(c, table);
    requireColumn(c, table, keyField);
    requireColumn(c, table, lengthField);
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT %1 AS iLong FROM %2 WHERE cType = ? AND %3 = ?").arg(lengthField, table, keyField),
        {QStringLiteral("文本"), keyValue});
    if (rs.Eof() || rs.isNull(QStringLiteral("iLong"))) return 0;
    return rs.toInt(QStringLiteral("iLong"));
}

// Accepts a class code or a name. If the text is the code of one class and the name of another,
// the lower class code decides.
QString GetItemClassName(const QString &text) {
    const QString t = text.trimmed();
    const db::Recordset rs = session().db().query(
        QStringLiteral("SELECT cItem_Name FROM fitem WHERE cItem_Class = ? OR cItem_Name = ? ORDER BY cItem_Class"), {t, t});
    if (rs.Eof()) return {};
    return rs.text(QStringLiteral("cItem_Name"));
}

} // namespace ledgerwick

/*
 * Builds the SQL that reads a table of voucher lines for the grid, turns its cells into text, and
 * writes edits and deletions back to that table. The table is named in each call and an edited
 * line is found by its AutoID; nothing but constant lookup data is kept between calls. Amounts
 * travel as whole cents: ParseCents reads text, WriteAmount stores what CentsText makes of them.
 * Items are reached through their class, whose fitem row names the table ItemTableOf returns for
 * FindItem and ItemPickQuery. The rest answers account and code-remark questions and keeps column
 * widths in an XML file.
 */
#include "vouchers/PzStore.h"

#include "messages/MessageService.h"

#include "db/Catalog.h"
#include "db/Numeric.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>

namespace ledgerwick::pz {

namespace {

// The 62 fields of the grid, in column order; b is the lines table, a the enumeration row.
const char *const kSelect[kColCount] = {
    "b.bSel", "b.cVouType", "b.cVouTypeName", "a.EnumName AS cBusTypeName", "rtrim(b.cVouCode) AS cVouCodeT",
    "b.cDigest", "b.strCodeTypeDis", "b.cCode", "b.cCodeName", "b.iDebitPrice", "b.iCreditPrice",
    "b.iDebitQuantity", "b.iCreditQuantity", "b.iQvSubID", "b.iRdsID", "b.iJsdID", "b.bCodeFlag", "b.cInvCode",
    "b.cInvName", "b.cInvAddCode", "b.cInvStd", "b.cDepCode", "b.cDepName", "b.cPersonCode", "b.cPersonName",
    "b.cVenCode", "b.cVenName", "b.cCusCode", "b.cCusName", "b.cVouDate", "b.cDefine1", "b.cDefine2", "b.cDefine3",
    "b.cDefine4", "b.cDefine5", "b.cDefine6", "b.cDefine7", "b.cDefine8", "b.cDefine9", "b.strClue", "b.cDefine10",
    "b.cMoneyType", "b.iRate", "b.iForMoney", "CAST('' AS VARCHAR(1)) AS iPzFlag", "b.cItemClass",
    "b.cItemClassName", "b.cItemCode", "b.cItemName", "b.cDefine11", "b.cDefine12", "b.cDefine13", "b.cDefine14",
    "b.cDefine15", "b.cDefine16", "b.iJsdsID", "b.cSScode", "b.AutoID", "b.iOriVouID", "b.iOriVouAutoID",
    "b.cOriVouType", "b.cBusType AS cBusTypeCode"};

// A table name cannot be a bound parameter and has to be spliced into the SQL text, so the
// functions taking the lines table call this before they build a statement.
void requireTable(const QString &table) { db::requirePlainIdentifier(table); }

// Midnight counts as "no time given" and shows the date alone; any other time stays visible. The
// value may come as a date-time, a date or plain text, depending on how the column was read.
QString dateText(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    QString t = v.toString();
    // Text gets the same treatment as a real date-time: "2024-03-05 00:00:00" is cut to its first
    // ten characters, "2024-03-05".
    if (t.size() > 10 && t.endsWith(QLatin1String(" 00:00:00"))) t.truncate(10);
    return t;
}

// Null gives an empty cell, and text that is not a number passes through unchanged instead of
// turning into 0.
QString fixed(const QVariant &v, int decimals) {
    if (v.isNull()) return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return v.toString();
    const double r = db::roundHalfAway(d, decimals);
    // The comparison also holds for negative zero, so -0.004 at two decimals shows as "0.00" and
    // not "-0.00".
    return QString::number(r == 0 ? 0.0 : r, 'f', decimals);
}

} // namespace

QString LinesQuery(const QString &table, int quanDecimals) {
    requireTable(table);
    Q_UNUSED(quanDecimals);  // quantities are rounded when shown (CellText)
    // The result columns take their positions from kSelect, and CellText and UserDefColumn rely on
    // those positions. A field inserted in the middle shifts every later one, so both must change
    // with it.
    QStringList fields;
    for (const char *f : kSelect) fields << QString::fromLatin1(f);
    // The left join keeps lines whose business type has no enumeration row; their type name is
    // then null. In the sort, all 'jsd' lines of a document share the value 1 in place of
    // iQvSubID, so their sides and accounts order them instead. AutoID comes last to give
    // otherwise equal lines a fixed order.
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
           QStringLiteral(" b LEFT JOIN Vx_Enum a ON b.cBusType = a.EnumCode AND a.EnumType = 'Qv.Bustype' "
                          "AND a.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) "
                          "ORDER BY b.cVouCode, b.cVouTypeName, b.cVouDate, "
                          "CASE WHEN b.cSource = 'jsd' THEN 1 ELSE b.iQvSubID END, b.bCodeFlag, b.strCodeType, "
                          "b.cItemCode, b.AutoID");
}

// Over an empty table SQL sum gives one row of nulls, not zeros, so the reader has to treat null
// as nothing to add.
QString TotalsQuery(const QString &table) {
    requireTable(table);
    return QStringLiteral("SELECT sum(iDebitPrice) AS iDebitPrice, sum(iCreditPrice) AS iCreditPrice FROM ") + table;
}

// Formats by column position first and by value type only for what is left over. Null is handled
// ahead of both, so an amount that was never set stays blank while a stored 0 shows as "0.00".
QString CellText(const QVariant &v, int col, int quanDecimals) {
    if (v.isNull()) return {};
    switch (col) {
    case ColDebit:
    case ColCredit:
    case ColForMoney: return fixed(v, 2);
    case ColDebitQty:
    // A negative number of decimals is raised to 0 before it reaches the rounding and the
    // formatting.
    case ColCreditQty: return fixed(v, std::max(0, quanDecimals));
    case ColVouDate:
    case 33:  // cDefine4
    case 35:  // cDefine6
        return dateText(v);
    // A flag other than 1 or 2 leaves the switch and is shown as its raw value.
    case ColCodeFlag:  // the side as a clerk reads it, not its code
        if (v.toInt() == 1) return messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Pz.Side.Debit"));
        if (v.toInt() == 2) return messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Pz.Side.Credit"));
        break;
    default: break;
    }
    // Fifteen significant digits hide binary noise: a stored 0.30000000000000004 shows as 0.3.
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Maps user-defined item 1 to 16 to its position in kSelect. cDefine1 to cDefine9 sit at 30 to 38,
// strClue takes 39, cDefine10 follows at 40, and cDefine11 to cDefine16 come after the item fields
// at 49 to 54. The range is not checked: 0 would give 38, the column of cDefine9.
int UserDefColumn(int item) {
    if (item >= 1 && item <= 9) return 29 + item;
    if (item == 10) return 40;
    return 38 + item;  // 11..16 -> 49..54
}

QStringList UserDefTitles(db::Connection &c) {
    QStringList ids;
    // The ids are two-digit text with a gap: items 1 to 10 are "01" to "10", items 11 to 16 are
    // "36" to "41". The query below has one placeholder for each of the sixteen, so the two counts
    // must stay equal.
    for (int n = 1; n <= 16; ++n) ids << QStringLiteral("%1").arg(n <= 10 ? n : n + 25, 2, 10, QLatin1Char('0'));
    QHash<QString, QString> names;
    const db::Recordset rs = c.query(QStringLiteral("SELECT cID, cItemName FROM UserDef WHERE cID IN (?, ?, ?, ?, ?, ?, ?, "
                                                    "?, ?, ?, ?, ?, ?, ?, ?, ?) ORDER BY cID"),
                                     db::Params(ids.cbegin(), ids.cend()));
    // If an id occurs more than once, the first row read supplies the name.
    for (const auto &row : rs.rows())
        if (!names.contains(row.value(0).toString())) names.insert(row.value(0).toString(), row.value(1).toString());
    QStringList titles;
    for (int n = 1; n <= 16; ++n) {
        // An id without a row and a row with a blank name end alike, in the numbered default
        // title, so the list has sixteen entries whatever the table holds.
        const QString name = names.value(ids[n - 1]);
        titles << (name.isEmpty() ? QStringLiteral("表头自定义项") + QString::number(n) : name);
    }
    return titles;
}

// ---- amounts ---------------------------------------------------------------------------------

std::optional<qint64> ParseCents(const QString &text) {
    // Takes an optional sign and digits with at most one point, so "12", "12." and ".5" pass.
    // Empty text, a lone point, thousands separators and exponents give no value, which a caller
    // can tell apart from zero.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    const auto m = number.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString digits = m.captured(2);
    const int dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
    // Fifteen digits also keep the arithmetic below in range: times 1000 the value stays under
    // 10^18, which a qint64 holds. Leading zeros count towards the limit.
    if (whole.size() > 15) return std::nullopt;  // beyond what an amount column holds
    // Padding and cutting leave exactly three decimals. "1.005" gives 1005 thousandths, then 100
    // cents plus 1 for the final 5, so 101; as a binary double 1.005 lies just below the half and
    // could round down. Digits past the third cannot change the result.
    frac = (frac + QStringLiteral("000")).left(3);
    qint64 milli = (whole.isEmpty() ? 0 : whole.toLongLong()) * 1000 + frac.toLongLong();
    // half away from zero on the decimal digits, the third place decides
    qint64 cents = milli / 10 + (milli % 10 >= 5 ? 1 : 0);
    // The sign is applied after rounding, so "-1.005" becomes -101, the mirror image of the
    // positive case.
    if (m.captured(1) == QLatin1String("-")) cents = -cents;
    return cents;
}

// The sign is written separately because whole-number division would lose it for small amounts: -5
// / 100 is 0, yet -5 must read "-0.05".
QString CentsText(qint64 cents) {
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Blank and unreadable text both count as 0, which suits adding up cells. Where the difference
// matters, ParseCents has to be asked directly.
qint64 CellCents(const QString &text) { return ParseCents(text).value_or(0); }

// ---- write-through -----------------------------------------------------------------------------

void WriteAmount(db::Connection &c, const QString &table, qint64 autoId, bool debit, std::optional<qint64> cents) {
    // No value stores NULL and so empties the cell, unlike 0. Only the chosen side is written; the
    // opposite amount of the line stays as it was.
    requireTable(table);
    const QString col = debit ? QStringLiteral("iDebitPrice") : QStringLiteral("iCreditPrice");
    // the exact decimal text: NUMERIC keeps it on PostgreSQL, SQLite stores the nearest REAL
    const QVariant v = cents ? QVariant(CentsText(*cents)) : db::nullParam();
    c.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + col +
                  (cents ? QStringLiteral(" = CAST(? AS NUMERIC(34,2))") : QStringLiteral(" = ?")) +
                  QStringLiteral(" WHERE AutoID = ?"),
              {v, autoId});
}

// The table carries its own copy of the account name, and LinesQuery reads that copy without
// joining the account list. Code and name therefore have to be written together, or the grid would
// show a name belonging to another code.
void WriteAccount(db::Connection &c, const QString &table, qint64 autoId, const QString &code, const QString &name) {
    requireTable(table);
    c.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET cCode = ?, cCodeName = ? WHERE AutoID = ?"),
              {code, name, autoId});
}

// Leaves cItemCode and cItemName alone. After a change of class the old item stays on the line
// until WriteItem replaces it.
void WriteItemClass(db::Connection &c, const QString &table, qint64 autoId, const QString &cls, const QString &name) {
    requireTable(table);
    c.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET cItemClass = ?, cItemClassName = ? WHERE AutoID = ?"),
              {cls, name, autoId});
}

void WriteItem(db::Connection &c, const QString &table, qint64 autoId, const QString &code, const QString &name) {
    requireTable(table);
    c.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET cItemCode = ?, cItemName = ? WHERE AutoID = ?"),
              {code, name, autoId});
}

// ---- accounts ----------------------------------------------------------------------------------

std::optional<Account> FindLeafAccount(db::Connection &c, int year, const QString &text) {
    // The text may be a code or a full name and must match exactly. Only end accounts of the given
    // year qualify. When several match, for instance two accounts with the same name, the lowest
    // code wins.
    const db::Recordset rs = c.query(QStringLiteral("SELECT cCode, cCode_Name, cOther FROM Code WHERE bEnd = 1 AND iYear = ? "
                                                    "AND (cCode = ? OR cCode_Name = ?) ORDER BY cCode LIMIT 1"),
                                     {year, text, text});
    if (rs.isEmpty()) return std::nullopt;
    return Account{rs.at(0, 0).toString(), rs.at(0, 1).toString(), rs.at(0, 2).toString()};
}

bool StlProvidOn(db::Connection &c) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Jq' AND cName = 'iCtlStlProvid'"));
    // Only the exact text "True" switches it on; a missing row or any other spelling counts as
    // off.
    return !rs.isEmpty() && rs.at(0, 0).toString() == QLatin1String("True");
}

// Returns the message key of the first rule that refuses the account, or empty text when it may be
// used. The rules concern document type "04" alone and compare the line's type text with both
// fixed words and the display texts in t.
QString AccountRefusal(const AccountRuleInput &in, const LineTypeTexts &t) {
    if (in.vouType != QLatin1String("04")) return {};
    const QString &T = in.lineType;
    const QString &o = in.other;
    const bool qvJfJq = o == QLatin1String("Qv") || o == QLatin1String("Jf") || o == QLatin1String("Jq");
    const bool jfJq = o == QLatin1String("Jf") || o == QLatin1String("Jq");
    // The empty test matters in both helpers. An unset display text would equal an empty line
    // type, and every string ends with an empty one, so a single missing text would make the last
    // rule apply to all lines.
    const auto is = [&](const QString &text) { return !text.isEmpty() && T == text; };
    const auto endsWith = [&](const QString &text) { return !text.isEmpty() && T.endsWith(text); };
    if ((T == QStringLiteral("税金") || is(t.taxDisplay)) && qvJfJq) return QStringLiteral("Y6.Qv.DORVEL.03432");
    if (is(t.settleDisplay) && qvJfJq) return QStringLiteral("Y6.Qv.DORVEL.03434");
    // This rule works the other way round from its neighbours: it refuses accounts that are not
    // "Jq". It gives way when the provision option is on or Jq has not been started.
    if (is(t.payablesDisplay) && o != QLatin1String("Jq")) {
        if (in.stlProvidOn || !in.jqStarted) return {};
        return QStringLiteral("Y6.Qv.DORVEL.03436");
    }
    if ((T == QStringLiteral("存货") || is(t.inventoryText)) && jfJq) return QStringLiteral("Y6.Qv.DORVEL.03438");
    // Compares endings because other words may precede the variance word: a line type ending in 差异
    // is refused for a "Jf" or "Jq" account but allowed for a "Qv" one.
    if ((T.endsWith(QStringLiteral("差异")) || T.endsWith(QStringLiteral("差价")) || endsWith(t.varianceA) ||
         endsWith(t.varianceB)) &&
        jfJq)
        return QStringLiteral("Y6.Qv.DORVEL.03441");
    return {};
}

// ---- item classes and items --------------------------------------------------------------------

std::optional<Item> FindItemClass(db::Connection &c, const QString &text) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cItem_Class, cItem_Name FROM fitem WHERE cItem_Class = ? "
                                                    "OR cItem_Name = ? ORDER BY cItem_Class LIMIT 1"),
                                     {text, text});
    if (rs.isEmpty()) return std::nullopt;
    return Item{rs.at(0, 0).toString(), rs.at(0, 1).toString()};
}

// The stored name ends up inside SQL text, so it is returned only if it is the inventory table or
// fits the pattern of item tables and exists. Empty text means no usable table: FindItem answers
// that with no item, while ItemPickQuery has no such branch, so its caller must test first.
QString ItemTableOf(db::Connection &c, const QString &itemClass) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT cTable FROM fitem WHERE cItem_Class = ? LIMIT 1"), {itemClass});
    if (rs.isEmpty()) return {};
    const QString tb = rs.at(0, 0).toString().trimmed();
    if (tb.compare(QLatin1String("INVENTORY"), Qt::CaseInsensitive) == 0) return QStringLiteral("Inventory");
    // only the suite's item tables: fitemss<class>, never its category table, and only one that exists
    static const QRegularExpression known(QStringLiteral("^fitemss[0-9A-Za-z]+$"), QRegularExpression::CaseInsensitiveOption);
    // The pattern alone would let a category table through, as "class" is made of letters too:
    // "fitemss00" passes, "fitemss00class" is stopped by the suffix test.
    if (!known.match(tb).hasMatch() || tb.endsWith(QLatin1String("class"), Qt::CaseInsensitive)) return {};
    return db::tableExists(c, tb) ? tb : QString();
}

std::optional<Item> FindItem(db::Connection &c, const QString &itemTable, const QString &text) {
    if (itemTable.isEmpty()) return std::nullopt;
    db::requirePlainIdentifier(itemTable);
    // Inventory names its code and name columns differently from the other item tables, hence the
    // two statements. Both return code and name in the same positions.
    const bool inv = itemTable.compare(QLatin1String("Inventory"), Qt::CaseInsensitive) == 0;
    const QString sql = inv ? QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode = ? OR cInvName = ? "
                                             "ORDER BY cInvCode LIMIT 1")
                            : QStringLiteral("SELECT cItemCode, cItemName FROM ") + itemTable +
                                  QStringLiteral(" WHERE cItemCode = ? OR cItemName = ? ORDER BY cItemCode LIMIT 1");
    const db::Recordset rs = c.query(sql, {text, text});
    if (rs.isEmpty()) return std::nullopt;
    return Item{rs.at(0, 0).toString(), rs.at(0, 1).toString()};
}

// With search the text holds one placeholder, and the caller must bind a LIKE pattern to it. A
// literal %, _ or backslash in that pattern needs a backslash in front.
QString ItemClassPickQuery(bool withSearch) {
    return QStringLiteral("SELECT cItem_Class AS 项目大类编码, cItem_Name AS 项目大类名称 FROM fitem ") +
           (withSearch ? QStringLiteral("WHERE cItem_Class LIKE ? ESCAPE '\\' ") : QString()) +
           QStringLiteral("ORDER BY cItem_Class");
}

QStringList VoucherSigns(db::Connection &c) {
    QStringList out;
    // A row whose iAdjustFlag is null is left out as well, since in SQL null <> 1 is not true.
    const db::Recordset rs = c.query(QStringLiteral("SELECT cSign, cText FROM dSign WHERE iAdjustFlag <> 1 ORDER BY i_id"));
    for (const auto &row : rs.rows()) out << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
    return out;
}

// The prefix is four characters long, Q, v and the two Chinese ones, which is why substr takes 4.
// Locks with a longer cAuth starting this way go too; other locks of the station stay.
void DeleteStationLocks(db::Connection &c, const QString &station) {
    c.execute(QStringLiteral("DELETE FROM LockVouch WHERE cWorkStation = ? AND substr(cAuth, 1, 4) = ?"), {station, QStringLiteral("Qv制证")});
}

// The aliases give the result the same two headings whichever table is read. The search condition
// follows the same binding and escaping rule as in ItemClassPickQuery.
QString ItemPickQuery(const QString &itemTable, bool withSearch) {
    db::requirePlainIdentifier(itemTable);
    const bool inv = itemTable.compare(QLatin1String("Inventory"), Qt::CaseInsensitive) == 0;
    const QString code = inv ? QStringLiteral("cInvCode") : QStringLiteral("cItemCode");
    const QString name = inv ? QStringLiteral("cInvName") : QStringLiteral("cItemName");
    return QStringLiteral("SELECT ") + code + QStringLiteral(" AS 项目编码, ") + name + QStringLiteral(" AS 项目名称 FROM ") +
           (inv ? QStringLiteral("Inventory") : itemTable) +
           (withSearch ? QStringLiteral(" WHERE ") + code + QStringLiteral(" LIKE ? ESCAPE '\\'") : QString()) +
           QStringLiteral(" ORDER BY ") + code;
}

// ---- deletes and account questions -------------------------------------------------------------

int DeleteDocumentLines(db::Connection &c, const QString &table, const QString &vouType, const QString &vouCode) {
    // LinesQuery hands out the document code with trailing blanks removed, so the stored code is
    // trimmed here as well; a padded code would otherwise match nothing.
    requireTable(table);
    return c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE cVouType = ? AND rtrim(cVouCode) = ?"),
                     {vouType, vouCode});
}

// Lines whose strClue is null are out of reach, because equality with null does not hold. An empty
// clue would remove the lines that store empty text.
int DeleteGroupLines(db::Connection &c, const QString &table, const QString &clue) {
    requireTable(table);
    return c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE strClue = ?"), {clue});
}

// Asks without a year, unlike FindLeafAccount, so a matching row of any year is enough.
bool IsAccountOf(db::Connection &c, const QString &code, const QString &module) {
    return !c.query(QStringLiteral("SELECT cOther FROM Code WHERE cCode = ? AND cOther = ? LIMIT 1"), {code, module}).isEmpty();
}

// Tests "Jq" before "Qv", so a code found under both counts as "Jq". A code found under neither,
// even an unknown one, gets the combined list. Empty text is kept for a database error.
QString CodeControl(db::Connection &c, const QString &code) {
    try {
        if (IsAccountOf(c, code, QStringLiteral("Jq"))) return QStringLiteral("Jq");
        if (IsAccountOf(c, code, QStringLiteral("Qv"))) return QStringLiteral("Qv");
        return QStringLiteral("Qv,Ek,#");
    } catch (const db::DbError &) {
        return {};
    }
}

// ---- code remarks ------------------------------------------------------------------------------

QString AutoSetFieldInfQuery() {
    // Holds one placeholder and is also nested as a subquery by CodeRemarkItems. Lowering both
    // sides lets "coderemark" find rows stored as "CodeRemark".
    return QStringLiteral("SELECT * FROM autosetfieldinf WHERE lower(cTableCode) = lower(?)");
}

QVector<RemarkField> AutoSetFieldInf(db::Connection &c, QVector<RemarkField> *partial) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT * FROM autosetfieldinf WHERE cTableCode = 'CodeRemark' "
                                                    "AND isDefined = '0' ORDER BY intID"));
    // Sized for all rows at once and filled in place, so a failure midway leaves the remaining
    // entries untouched. With three rows and a null length in the second, partial receives the
    // first complete, the second with only its leading text fields, and the third blank.
    QVector<RemarkField> out(rs.RecordCount());
    const auto text = [&](int row, const char *name) {
        const int i = rs.indexOf(QString::fromLatin1(name));
        return i < 0 ? QString() : rs.at(row, i).toString();
    };
    // Numbers are stricter than text: a missing column or a null raises an error, where the text
    // helper gives an empty string. What has been read so far is handed over before the throw.
    const auto whole = [&](int row, const char *name) {
        const int i = rs.indexOf(QString::fromLatin1(name));
        const QVariant v = i < 0 ? QVariant() : rs.at(row, i);
        if (v.isNull()) {
            if (partial) *partial = out;
            throw db::DbError(db::DbError::Kind::Other,
                              QStringLiteral("autosetfieldinf.%1 is Null").arg(QString::fromLatin1(name)));
        }
        return v.toInt();
    };
    for (int r = 0; r < out.size(); ++r) {
        RemarkField &f = out[r];
        f.tableCode = text(r, "cTableCode");
        f.fieldEName = text(r, "cFieldEName");
        f.fieldCName = text(r, "cFieldCName");
        f.fieldType = text(r, "cFieldType");
        f.fieldLen = whole(r, "cFieldLen");
        f.fieldDecLen = whole(r, "cFieldDecLen");
        f.fieldDefault = text(r, "cFieldDefault");
        f.isDefined = text(r, "isDefined");
        f.isUsed = text(r, "isUsed");
        f.archiveName = text(r, "cArchiveName");
        f.archiveField = text(r, "cArchiveField");
    }
    return out;
}

std::optional<RemarkTable> AutoSetTableInf(db::Connection &c) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cTableCode, cTableEName, cTableCName FROM autosettableinf "
                                                    "WHERE cTableCode = 'CodeRemark' AND cTableEName = 'Dz_CodeRemark' LIMIT 1"));
    if (rs.isEmpty()) return std::nullopt;
    return RemarkTable{rs.at(0, 0).toString(), rs.at(0, 1).toString(), rs.at(0, 2).toString()};
}

QVector<RemarkItem> CodeRemarkItems(db::Connection &c, const QString &code) {
    // The subquery's placeholder comes first in the statement, so the table code is bound before
    // the account code. A remark item without a field definition survives the left join and comes
    // back with an empty name and id 0.
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT A.cArchiveName, A.intID FROM dz_coderemarkitem d LEFT JOIN (") + AutoSetFieldInfQuery() +
            QStringLiteral(") A ON d.RemarkItem = A.cFieldEName WHERE d.cCode = ? ORDER BY d.i_id"),
        {QStringLiteral("coderemark"), code});
    QVector<RemarkItem> out;
    for (const auto &row : rs.rows()) out.push_back({row.value(0).toString(), row.value(1).toInt()});
    return out;
}

// Looks up one field by one key, with table and column names checked against a fixed list because
// they go into the SQL unbound. For example, cCode_Name of Code by cCode is allowed, while cOther
// of fitem is not. Empty text may mean a refused name, a failed query, no row or an empty value.
QString GetValue(db::Connection &c, const QString &field, const QString &table, const QString &keyField,
                 const QVariant &value) {
    static const QHash<QString, QStringList> allowed = {
        {QStringLiteral("code"), {QStringLiteral("ccode"), QStringLiteral("ccode_name"), QStringLiteral("cother")}},
        {QStringLiteral("fitem"), {QStringLiteral("citem_class"), QStringLiteral("citem_name"), QStringLiteral("ctable")}},
        {QStringLiteral("inventory"), {QStringLiteral("cinvcode"), QStringLiteral("cinvname")}},
        {QStringLiteral("userdef"), {QStringLiteral("cid"), QStringLiteral("citemname")}},
        {QStringLiteral("accinformation"), {QStringLiteral("csysid"), QStringLiteral("cname"), QStringLiteral("cvalue")}},
    };
    // An unknown table yields an empty column list, so the next test turns it away without a case
    // of its own.
    const QStringList cols = allowed.value(table.toLower());
    if (!cols.contains(field.toLower()) || !cols.contains(keyField.toLower())) return {};
    QString out;
    // The savepoint confines a failing query, so a transaction the caller has open can go on.
    if (!c.tryInSavepoint([&] {
            const db::Recordset rs = c.query(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table +
                                                 QStringLiteral(" WHERE ") + keyField + QStringLiteral(" = ? LIMIT 1"),
                                             {value});
            if (!rs.isEmpty()) out = rs.at(0, 0).toString();
        }))
        return {};
    return out;
}

// ---- column layout file ------------------------------------------------------------------------

QString LayoutPath(const QString &dataDir, const QString &language, const QString &account) {
    // Everything but letters, digits and hyphens is dropped, so neither part can add a folder to
    // the path: "zh-CN" stays whole, "../7" becomes "7". Values that differ only in dropped
    // characters share one file.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9-]"));
    QString lang = language;
    QString acc = account;
    lang.remove(other);
    acc.remove(other);
    return QDir(dataDir).filePath(QStringLiteral("Config/MakePz_%1_%2.xml").arg(lang, acc));
}

bool SaveLayout(const QString &path, const QVector<int> &widths) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("表格");
    // LoadLayout looks up the column number and width by these same attribute names, so a change
    // on one side must be made on the other.
    root.append_attribute("名称") = "frmMakePz";
    root.append_attribute("列数") = int(widths.size());
    for (int c = 0; c < widths.size(); ++c) {
        pugi::xml_node col = root.append_child("列");
        col.append_attribute("列号") = c;
        col.append_attribute("宽度") = widths[c];
    }
    // written beside and moved over, so a failed write keeps the old file
    const QString tmp = path + QStringLiteral(".new");
    if (!doc.save_file(QFile::encodeName(tmp).constData(), "  ", pugi::format_default, pugi::encoding_utf8)) return false;
    // QFile::rename does not replace an existing file, so the old one has to go first. On a first
    // save there is nothing to remove, which is why the result is not examined.
    QFile::remove(path);
    return QFile::rename(tmp, path);
}

// A missing or unreadable file gives an empty map, and a damaged entry is skipped without losing
// the others, so the caller needs a width of its own for any column not in the result.
QHash<int, int> LoadLayout(const QString &path) {
    QHash<int, int> out;
    pugi::xml_document doc;
    if (!doc.load_file(QFile::encodeName(path).constData())) return out;
    for (pugi::xml_node col : doc.document_element().children()) {
        bool okCol = false, okWidth = false;
        const int c = QString::fromUtf8(col.attribute("列号").value()).toInt(&okCol);
        const int w = QString::fromUtf8(col.attribute("宽度").value()).toInt(&okWidth);
        // Negative values are dropped, but no upper limit is applied, so a column number beyond
        // the grid can come back. If a column is listed twice, the later entry wins.
        if (okCol && okWidth && c >= 0 && w >= 0) out.insert(c, w);
    }
    return out;
}

} // namespace ledgerwick::pz

/*
 * Turns what a user types in a cell of the opening grid into a result, and reads the inventories,
 * planned costs, accounts and archived values behind it. The money, date and shelf-life rules are
 * pure calculations: they take the input by value, work on a copy and hand back new texts with a
 * message key, style and answer for the grid. A refusal comes back in that result, while a
 * division by zero or a strict reading of a non-number is thrown. The database functions use the
 * caller's connection and keep nothing between calls. The inventory readers share column constants
 * whose order recordOf relies on by position, so those must change together.
 */
#include "opening/QcCellLogic.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "messages/MessageService.h"
#include "opening/QcStore.h"

#include <QRegularExpression>

#include <cmath>

namespace ledgerwick::qc {

namespace {

using db::Decimal;

// Builds the error with its message text already looked up; the caller has to throw it.
db::DbError usage(const QString &key, const QStringList &args) {
    return db::DbError(db::DbError::Kind::Usage, messages::MessageService::instance().GetTextWithArgs(key, args));
}

// An empty result from dividedBy is taken as a zero divisor. The money rules test divisors with
// leadingNumber but divide by valueOf, so a quantity text such as "5x" passes the test as 5, reads
// as 0 here and raises.
Decimal quotient(const Decimal &a, const Decimal &b, int decimals) {
    const std::optional<Decimal> q = a.dividedBy(b, decimals);
    if (!q) throw usage(QStringLiteral("Y6.Qv.Opening.Cell.DivByZero"), {});
    return *q;
}

} // namespace

// ---- typed numbers ---------------------------------------------------------------------------

bool isNumericText(const QString &text) {
    if (text.isEmpty()) return false;
    // Needs at least one digit: "1.", ".5" and "-1,234.50" match, a lone "-" does not. The places
    // of the group separators are not checked, so "1,2,3" matches as well.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\s*(\d[\d,]*(\.\d*)?|\.\d+)\s*$)"));
    return re.match(text).hasMatch();
}

Decimal leadingNumber(const QString &text) {
    QString t = text;
    // Blanks go before matching, so "1 200" reads as 1200. A group separator ends the number, so
    // "1,200" reads as 1; applyMoneyRule therefore uses this reading for zero tests and calculates
    // with valueOf.
    t.remove(QLatin1Char(' '));
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+))"));
    const QRegularExpressionMatch m = re.match(t);
    return m.hasMatch() ? Decimal::parse(m.captured(0)).value_or(Decimal()) : Decimal();
}

Decimal valueOf(const QString &text) {
    if (!isNumericText(text)) return {};
    return Decimal::parse(text).value_or(Decimal());
}

Decimal strictValue(const QString &text) {
    if (!isNumericText(text)) throw usage(QStringLiteral("Y6.Qv.Opening.Cell.NotNumber"), {text});
    // A text that fits the pattern but that parse cannot turn into a number gives 0 here too; the
    // error is for texts outside the pattern.
    return Decimal::parse(text).value_or(Decimal());
}

QString formatHash(const Decimal &v, int decimals) {
    if (decimals > 0) return v.toString(decimals);
    // Rounding comes before the zero test, so 0.4 at 0 decimals shows as an empty text, not as
    // "0". With decimals a zero stays visible.
    const Decimal r = v.rounded(0);
    return r.isZero() ? QString() : r.toString(0);
}

// A negative count of decimals is treated as 0.
QString formatFixed(const Decimal &v, int decimals) { return v.toString(qMax(0, decimals)); }

bool isPlannedValueType(const QString &valueType) {
    // The labels are compared whole after trimming, so an empty value type counts as not planned.
    const QString t = valueType.trimmed();
    return t == QStringLiteral("计划价法") || t == QStringLiteral("售价法");
}

// ---- money cells -----------------------------------------------------------------------------

MoneyResult applyMoneyRule(const MoneyInput &in) {
    MoneyResult r;
    r.newText = in.newText;
    r.cells = in.cells;
    // c refers to the cells inside the result, so what a branch writes before it refuses is
    // returned with the refusal. A refused quantity, for example, comes back in cells.qty as
    // typed.
    MoneyCells &c = r.cells;
    auto refuse = [&r](const char *key, int style, int answer, bool totals = false) {
        r.messageKey = QString::fromLatin1(key);
        r.style = style;
        r.answer = answer;
        r.totals = totals;
        return r;
    };
    // An empty entry passes, since emptying a cell is allowed, and reads as 0 further down. The
    // test covers the standard-cost columns too.
    if (!in.newText.isEmpty() && !isNumericText(in.newText)) return refuse("Y6.Qv.Kovin.00181", messages::IconError, 1);

    if (in.col == ColQuantity) {
        c.qty = in.newText;
        // Without an inventory the entry is dropped from both the text and the row, and the answer
        // stays -1.
        if (!in.hasInventory) {
            r.newText.clear();
            c.qty.clear();
            return refuse("Y6.Qv.Kovin.00678", messages::IconError, -1);
        }
        const Decimal qty = valueOf(c.qty);
        if ((in.specific || in.noNegative) && qty.sign() < 0)
            return refuse(in.specific ? "Y6.Qv.Kovin.00547" : "Y6.Qv.Kovin.00683", messages::IconError, 1);
        // Under specific identification a positive quantity may not stand beside a negative
        // amount; the amount branch checks the same pair from its side.
        if (in.specific && qty.sign() > 0 && valueOf(c.amount).sign() < 0) return refuse("Y6.Qv.Kovin.00685", messages::IconError, 1);
        // A planned row takes its cost from the planned cost, whatever the cost cell held. An
        // emptied quantity is not numeric and skips this block, which leaves the cost and both
        // amounts as they were.
        if (in.planned && isNumericText(c.qty)) {
            c.cost = c.planCost;
            if (leadingNumber(c.cost).isZero()) {
                r.newText.clear();
                c.qty.clear();
                return refuse("Y6.Qv.DORVEL.APP.02050922", messages::IconWarning, -1);
            }
            // Uses the quantity as typed, before the rounding below: planned cost 12.5 and
            // quantity 4 give 50.00 in both amounts. strictValue raises when the planned cost
            // merely starts with a number.
            c.amount = c.planMoney = formatMoney(strictValue(c.planCost) * strictValue(c.qty));
            r.clearDifferences = in.savedRow;
        }
        // Rounds to the quantity decimals. With 0 decimals an entry of 0.4 becomes empty here, and
        // the steps below then treat the row as having no quantity.
        if (!r.newText.isEmpty()) r.newText = formatHash(valueOf(r.newText), in.quanDec);
        c.qty = r.newText;
        if (!in.planned) {
            // The cost takes precedence: quantity 4 at cost 2.50 gives amount 10.00. Without a
            // cost, quantity 4 and amount 10.00 give cost 2.50. When the quantity is gone the
            // amount is emptied and the cost stays.
            const bool qtySet = !leadingNumber(r.newText).isZero();
            if (qtySet && !leadingNumber(c.cost).isZero()) c.amount = formatMoney(valueOf(c.cost) * valueOf(r.newText));
            else if (qtySet && !leadingNumber(c.amount).isZero())
                c.cost = formatHash(quotient(valueOf(c.amount), valueOf(r.newText), in.priceDec), in.priceDec);
            else if (!qtySet && !leadingNumber(c.amount).isZero()) c.amount.clear();
        }
        r.answer = 2;
        r.rightAlign = true;
        return r;
    }
    if (in.col == ColUnitCost) {
        c.cost = in.newText;
        const Decimal cost = valueOf(c.cost);
        r.rightAlign = true;
        // A negative cost is refused whatever the row's flags say. This is the one refusal that
        // keeps the totals refresh, and right alignment is already set when it returns.
        if (cost.sign() < 0) return refuse("Y6.Qv.Kovin.00188", messages::IconError, 1, true);
        // An emptied cost reads as 0, so at 2 decimals the cell comes back as "0.00" and the
        // amount becomes "0.00" too.
        r.newText = formatFixed(cost, in.priceDec);
        // the amount from the cost as typed, before its rounding
        c.amount = formatMoney(cost * valueOf(c.qty));
        c.cost = r.newText;
        r.answer = 2;
        return r;
    }
    if (in.col == ColAmount) {
        c.amount = in.newText;
        const Decimal amount = valueOf(c.amount);
        // With noNegative alone a negative amount is refused with its own message. Under specific
        // identification the quantity decides: with one the user gets a message, without one the
        // entry is refused silently.
        if ((in.specific || in.noNegative) && amount.sign() < 0) {
            if (!in.specific) return refuse("Y6.Qv.Kovin.00696", messages::IconError, 1);
            if (!valueOf(c.qty).isZero()) return refuse("Y6.Qv.Kovin.00685", messages::IconError, 1);
            r.answer = 1;  // no quantity: refused without a word
            r.totals = false;
            return r;
        }
        // The quantity takes precedence: amount 100 with quantity 3 gives cost 33.33 at 2
        // decimals. Without a quantity, amount 100 at cost 2.5 gives quantity 40. A planned row
        // keeps both, because its cost comes from the planned cost.
        if (!in.planned) {
            if (!leadingNumber(c.qty).isZero())
                c.cost = formatHash(quotient(amount, valueOf(c.qty), in.priceDec), in.priceDec);
            else if (!leadingNumber(in.newText).isZero() && !leadingNumber(c.cost).isZero())
                c.qty = formatHash(quotient(valueOf(in.newText), valueOf(c.cost), in.quanDec), in.quanDec);
        }
        // An emptied amount comes back as "0.00", because formatMoney shows a zero.
        r.newText = formatMoney(amount);
        c.amount = r.newText;
        r.answer = 2;
        r.rightAlign = true;
        return r;
    }
    // standard-cost amounts: a number or nothing, kept as typed
    return r;
}

// ---- inventories -----------------------------------------------------------------------------

namespace {

// The positions recordOf reads depend on these lists: 6 columns in the head, 16 user-defined
// items, 4 in the tail. The pieces are joined without separators, so each carries its own trailing
// comma or blank.
const QString kInvHead = QStringLiteral("i.cInvCode, i.cInvName, i.cInvAddCode, i.cInvStd, u.cComUnitName, i.iInvSPrice, ");
const QString kInvDefines = QStringLiteral(
    "i.cInvDefine1, i.cInvDefine2, i.cInvDefine3, i.cInvDefine4, i.cInvDefine5, i.cInvDefine6, i.cInvDefine7, "
    "i.cInvDefine8, i.cInvDefine9, i.cInvDefine10, i.cInvDefine11, i.cInvDefine12, i.cInvDefine13, i.cInvDefine14, "
    "i.cInvDefine15, i.cInvDefine16, ");
const QString kInvTail = QStringLiteral("i.cReplaceItem, i.cValueType, i.iMassDate, i.cMassUnit ");
// The outer join keeps inventories whose unit code has no match; their unit name is then empty.
const QString kInvFrom = QStringLiteral("FROM Inventory i LEFT JOIN ComputationUnit u ON u.cComunitCode = i.cComunitCode ");
// Must stay below the pieces it joins, since constants in one source file are initialised in the
// order they are defined.
const QString kInvColumns = kInvHead + kInvDefines + kInvTail + kInvFrom;
// Holds one placeholder and is appended after the other conditions, so the login date is bound
// last. An end date equal to the bound date already excludes the inventory.
const QString kUsable = QStringLiteral(" AND i.bService = 0 AND i.bInvType = 0 AND (i.dEDate IS NULL OR i.dEDate > ?)");

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The text a user-defined item cell shows for the value of cInvDefine(i + 1).
QString defineText(int i, const QVariant &d) {
    if (d.isNull()) return {};
    // The index counts from 0: items 11 and 12 show as whole numbers, 13 and 14 with six decimals,
    // 15 and 16 as their first ten characters, which leaves the date part of an ISO timestamp.
    if (i == 10 || i == 11) return Decimal::fromVariant(d).toString(0);
    if (i == 12 || i == 13) return Decimal::fromVariant(d).toString(6);
    if (i >= 14) return d.toString().left(10);
    return d.toString();
}

// An inventory from the values of kInvHead, of kInvDefines (none: all empty) and of kInvTail.
InvRecord recordOf(const QVariant *v, const QVariant *defines, const QVariant *tail) {
    InvRecord r;
    r.code = text(v[0]);
    r.name = text(v[1]);
    r.addCode = text(v[2]);
    r.std = text(v[3]);
    r.unit = text(v[4]);
    r.salePrice = v[5];
    static const QStringList kNoDefines(16);  // shared by every inventory without any
    // Assigning shares the list's data; writing an element below makes a private copy first, so
    // the shared empty list stays empty. Either way defines has 16 entries.
    r.defines = kNoDefines;
    if (defines)
        for (int i = 0; i < 16; ++i) r.defines[i] = defineText(i, defines[i]);
    r.replaceItem = text(tail[0]);
    const QString valueType = text(tail[1]).trimmed();
    r.valueType = valueType.isEmpty() ? QVariant() : QVariant(valueType);
    r.massDate = tail[2];
    r.massUnit = tail[3];
    return r;
}

// Fits rows selected through kInvColumns alone: the items start at 6 and the tail at 22, after 6 +
// 16 columns. ForEachInventory selects a shorter row and passes its own pointers.
InvRecord recordOf(const db::Recordset &rs, int row) {
    const QVariant *v = rs.rows()[row].constData();
    return recordOf(v, v + 6, v + 22);
}

QVector<InvRecord> records(const db::Recordset &rs) {
    QVector<InvRecord> out;
    for (int i = 0; i < rs.rows().size(); ++i) out << recordOf(rs, i);
    return out;
}

} // namespace

QVector<InvRecord> SearchInventories(db::Connection &c, const QString &text, const QDate &loginDate) {
    // The one pattern is bound four times, once for each column condition below, with the date
    // after them.
    const QString like = db::likeStartsWith(text.trimmed());
    QStringList any;
    for (const char *col : {"i.cInvCode", "i.cInvAddCode", "i.cInvName", "i.cInvMnemCode"})
        any << db::likeCondition(QString::fromLatin1(col));
    const db::Recordset rs = c.query(QStringLiteral("SELECT ") + kInvColumns + QStringLiteral("WHERE (") +
                                         any.join(QStringLiteral(" OR ")) + QLatin1Char(')') + kUsable +
                                         QStringLiteral(" ORDER BY i.cInvCode"),
                                     {like, like, like, like, db::dateParam(loginDate)});
    return records(rs);
}

std::optional<InvRecord> FindInventory(db::Connection &c, const QString &code, const QDate &loginDate) {
    // An unknown code and one that is no longer usable both give nullopt; the caller cannot tell
    // them apart.
    const db::Recordset rs = c.query(QStringLiteral("SELECT ") + kInvColumns + QStringLiteral("WHERE i.cInvCode = ?") + kUsable,
                                     {code.trimmed(), db::dateParam(loginDate)});
    if (rs.isEmpty()) return std::nullopt;
    return recordOf(rs, 0);
}

QHash<QString, InvRecord> FindInventories(db::Connection &c, const QStringList &codes, const QDate &loginDate,
                                          const QString &moreColumns, QHash<QString, QVector<QVariant>> *more) {
    QHash<QString, InvRecord> out;
    // Counts the columns by their commas, so "i.bFree1, i.bInvBatch" gives 2. moreColumns must
    // therefore be plain column names: a function call with a comma inside would raise the count
    // and read past the row.
    const int extra = more && !moreColumns.isEmpty() ? int(moreColumns.count(QLatin1Char(','))) + 1 : 0;
    ForEachInventory(c, codes, loginDate, extra ? moreColumns : QString(), [&](InvRecord &&r, const QVariant *further) {
        // The further values are copied because the pointer leads into a row that ForEachInventory
        // owns. Both maps are keyed by the stored code, and a code without a usable inventory is
        // simply absent.
        if (extra) more->insert(r.code, QVector<QVariant>(further, further + extra));
        // The code is copied first, since moving r in the same call could empty it before it is
        // used as the key.
        const QString code = r.code;
        out.emplace(code, std::move(r));
    });
    return out;
}

void ForEachInventory(db::Connection &c, const QStringList &codes, const QDate &loginDate, const QString &moreColumns,
                      const std::function<void(InvRecord &&, const QVariant *)> &take) {
    QStringList distinct;
    // Codes are trimmed before blanks and duplicates go, so " A1" and "A1" count as one. With
    // nothing left, no statement runs and take is not called.
    for (const QString &code : codes) distinct << code.trimmed();
    distinct.removeAll(QString());
    distinct.removeDuplicates();
    if (distinct.isEmpty()) return;
    // Most inventories leave their user-defined items empty: those are read for the others only,
    // so that thousands of rows do not carry sixteen empty values each.
    const QVariant chosen = CodeRowsParam(distinct);
    QHash<QString, QVector<QVariant>> defined;
    {
        QStringList any;
        for (int i = 1; i <= 16; ++i) any << QStringLiteral("i.cInvDefine%1 IS NOT NULL").arg(i);
        // chopped(2) drops the trailing comma and blank of kInvDefines. Usability is not tested
        // here; an entry for an unusable inventory is just not looked up later.
        db::Recordset rs = c.query(QStringLiteral("SELECT i.cInvCode, ") + kInvDefines.chopped(2) +
                                       QStringLiteral(" FROM Inventory i WHERE i.cInvCode IN (SELECT code FROM ") + db::codeListRows(c) +
                                       QStringLiteral(" x) AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                                   {chosen});
        // The code becomes the key and the rest of the row starts at cInvDefine1, the layout
        // recordOf expects of its defines pointer.
        for (auto &row : std::move(rs).rows()) defined.insert(text(row[0]), row.mid(1));
    }
    // moreColumns goes into the statement as text, after the tail and before FROM, so its values
    // follow the ten fixed ones.
    QString columns = kInvHead + kInvTail;
    if (!moreColumns.isEmpty()) columns += QStringLiteral(", ") + moreColumns + QLatin1Char(' ');
    columns += kInvFrom;
    const db::Recordset rs = c.query(QStringLiteral("SELECT ") + columns + QStringLiteral("WHERE i.cInvCode IN (SELECT code FROM ") +
                                         db::codeListRows(c) + QStringLiteral(" x)") + kUsable,
                                     {chosen, db::dateParam(loginDate)});
    // 6 head columns and 4 tail columns; this and the offset 6 below must follow a change to
    // either list.
    constexpr int shared = 10;  // the columns of kInvHead and kInvTail
    // The statement sets no order, so take must not rely on one. Its pointer is valid during the
    // call, and with no further columns it points past the row's end and must not be read.
    for (const QVector<QVariant> &row : rs.rows()) {
        const auto defines = defined.constFind(text(row[0]));
        take(recordOf(row.constData(), defines == defined.constEnd() ? nullptr : defines->constData(), row.constData() + 6),
             row.constData() + shared);
    }
}

QVariant CodeRowsParam(const QStringList &codes) {
    // a JSON array of strings, written directly: thousands of codes go through here per fill
    QString out;
    // Two brackets, then two quotes and a comma per code. Escapes can exceed this; the string then
    // grows by itself.
    qsizetype size = 2;
    for (const QString &code : codes) size += code.size() + 3;
    out.reserve(size);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i) out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar ch : codes[i]) {
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                out += ch;
            } else if (ch.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += ch;
            }
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char(']');
    return out;
}

QVector<InvRecord> NarrowToCodePrefix(const QVector<InvRecord> &found, const QString &text) {
    const QString t = text.trimmed();
    QVector<InvRecord> kept;
    for (const InvRecord &r : found)
        if (r.code.startsWith(t, Qt::CaseInsensitive)) kept << r;
    // The fallback keeps a search that hit names or mnemonic codes alone from ending up empty.
    return kept.isEmpty() ? found : kept;
}

std::optional<Decimal> PlannedCostOf(db::Connection &c, const QString &invCode, const std::array<QString, 10> &free) {
    QStringList match, specificity;
    db::Params params{invCode.trimmed()};
    for (int i = 1; i <= 10; ++i) {
        // An empty item in the planned-cost row fits whatever the row holds. The placeholders take
        // the inventory code first, then the ten free items in order, as params is filled.
        match << QStringLiteral("(COALESCE(v.cFree%1, '') = '' OR v.cFree%1 = ?)").arg(i);
        // The sum counts a row's filled free items: for red in size L, a row naming both scores 2
        // and beats one naming just red, which scores 1. Equal scores go to the higher cost.
        specificity << QStringLiteral("CASE WHEN COALESCE(v.cFree%1, '') = '' THEN 0 ELSE 1 END").arg(i);
        params << free[size_t(i - 1)];
    }
    const db::Recordset rs = c.query(QStringLiteral("SELECT v.fInvRCost FROM InvCheckFreeQv870 v WHERE v.cInvCode = ? "
                                                    "AND v.fInvRCost IS NOT NULL AND %1 ORDER BY %2 DESC, v.fInvRCost DESC LIMIT 1")
                                         .arg(match.join(QStringLiteral(" AND ")), specificity.join(QStringLiteral(" + "))),
                                     params);
    if (rs.isEmpty()) return std::nullopt;
    return Decimal::fromVariant(rs.value(0));
}

// The warehouse decides only between rows of equal rank: a row for the inventory without a
// warehouse beats a class row that names the warehouse. The last tie goes to the lowest AutoID. An
// inventory code not on file gives no account, because of the inner join.
QString DefaultInvHead(db::Connection &c, const QString &whCode, const QString &invCode, int year) {
    // inventory rows before class rows, longer class prefixes first, the warehouse's own first
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT h.cInvHead FROM Qv_HeadSet h INNER JOIN Inventory i ON i.cInvCode = ? "
                       "WHERE h.iYear = ? AND COALESCE(h.cInvHead, '') <> '' "
                       "AND (COALESCE(h.cWhCode, '') = '' OR h.cWhCode = ?) "
                       "AND (h.cInvCode = i.cInvCode OR (COALESCE(h.cInvCode, '') = '' AND COALESCE(h.cInvCCode, '') <> '' "
                       "AND substr(COALESCE(i.cInvCCode, ''), 1, length(h.cInvCCode)) = h.cInvCCode)) "
                       "ORDER BY CASE WHEN h.cInvCode = i.cInvCode THEN 0 ELSE 1 END, length(COALESCE(h.cInvCCode, '')) DESC, "
                       "CASE WHEN COALESCE(h.cWhCode, '') = '' THEN 1 ELSE 0 END, h.AutoID LIMIT 1"),
        {invCode.trimmed(), year, whCode});
    return rs.isEmpty() ? QString() : rs.value(0).toString().trimmed();
}

// ---- user-defined archive --------------------------------------------------------------------

QString UserDefIdOf(const QString &fieldName, const std::function<QString(int)> &userDefCid) {
    const QString f = fieldName.trimmed();
    static const QRegularExpression freeRe(QStringLiteral("^cFree(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression defRe(QStringLiteral("^cdefine(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = freeRe.match(f); m.hasMatch()) {
        const int k = m.captured(1).toInt();
        // The ids fall in two runs: cFree1 and 2 give 20 and 21, cFree3 to 10 give 28 to 35.
        if (k == 1 || k == 2) return QString::number(19 + k);
        if (k >= 3 && k <= 10) return QString::number(25 + k);
        return {};
    }
    if (const auto m = defRe.match(f); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n >= 1 && n <= 16) return userDefCid(n);
        // Closes the gap in the numbering: cdefine22 asks for 17 and cdefine37 for 32. Numbers 17
        // to 21 have no id and give an empty text.
        if (n >= 22 && n <= 37) return userDefCid(n - 5);
        return {};
    }
    if (f.size() == 1 || f.size() == 2) {
        bool ok = false;
        const int n = f.toInt(&ok);
        // A single digit is padded, so "7" becomes "07"; a short text that is not a number is
        // taken as the id itself.
        return ok && n >= 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : f;
    }
    return {};
}

std::optional<QString> ArchivedValue(db::Connection &c, const QString &id, const QString &value) {
    // An exact value beats an alias: typing "R" finds a row whose value is "R" before one that has
    // "R" as alias for another value. The lowest AutoID settles a tie.
    const db::Recordset rs = c.query(QStringLiteral("SELECT cValue FROM UserDefine WHERE cID = ? AND (cAlias = ? OR cValue = ?) "
                                                    "ORDER BY CASE WHEN cValue = ? THEN 0 ELSE 1 END, AutoID LIMIT 1"),
                                     {id, value, value, value});
    if (rs.isEmpty()) return std::nullopt;
    return text(rs.value(0));
}

void AddArchivedValue(db::Connection &c, const QString &id, const QString &value) {
    // 120 characters pass, 121 raise before anything is written. No equal value is looked for
    // here; ArchivedValue answers that.
    if (value.size() > kArchiveValueLength) throw usage(QStringLiteral("Y6.Qv.Kovin.00746"), {});
    c.execute(QStringLiteral("INSERT INTO UserDefine (cID, cValue) VALUES (?, ?)"), {id, value});
}

bool UserDefSwitch(db::Connection &c, const QString &id, const QString &column) {
    // A column name cannot be bound, so the text put into the statement comes from the fixed list
    // and not from the argument. Another name gives false without a query.
    QString col;
    for (const char *known : {"bCheckVal", "bArchive"})
        if (column.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) col = QLatin1String(known);
    if (col.isEmpty()) return false;
    const db::Recordset rs = c.query(QStringLiteral("SELECT %1 FROM UserDef WHERE cID = ?").arg(col), {id});
    return !rs.isEmpty() && !rs.value(0).isNull() && rs.value(0).toInt() == 1;
}

// ---- date, shelf-life and item cells ---------------------------------------------------------

QDate cellDate(const QString &text) {
    QString t = text.trimmed();
    // After this one pattern serves the three separators, even mixed: "2024/3.5" becomes 2024-3-5.
    // An impossible day such as 2024-2-30 matches the pattern but yields an invalid date.
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = parts.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    static const QRegularExpression packed(QStringLiteral("^\\d{8}$"));
    return packed.match(t).hasMatch() ? QDate::fromString(t, QStringLiteral("yyyyMMdd")) : QDate();
}

namespace {

// A template returning a reference, so a ShelfLifeResult keeps its additional fields on a refusal.
// clearText decides whether the typed text stays in the cell.
template <typename Verdict>
Verdict &refuseDate(Verdict &r, const char *key, int style, bool clearText) {
    r.messageKey = QString::fromLatin1(key);
    r.style = style;
    r.answer = 1;
    r.totals = false;
    if (clearText) r.newText.clear();
    return r;
}

} // namespace

DateVerdict plainDateRule(const QString &typed, int col, const QDate &periodStart) {
    DateVerdict r;
    r.newText = typed;
    // Emptying the cell keeps the default answer and the totals refresh, with no message.
    if (typed.trimmed().isEmpty()) {
        r.newText.clear();
        return r;
    }
    const QDate d = cellDate(typed);
    if (!d.isValid()) return refuseDate(r, "Y6.Qv.Kovin.00658", messages::OkOnly, false);
    if (d <= QDate(1949, 1, 1)) return refuseDate(r, "Y6.Qv.Kovin.00659", messages::IconError, true);
    // an opening row lies before the period the login works in
    if (col == 38 && periodStart.isValid() && d >= periodStart)
        return refuseDate(r, "Y6.Qv.Kovin.00660", messages::IconError, false);
    // Written with slashes, while shelfLifeRule writes dashes; cellDate reads both.
    r.newText = d.toString(QStringLiteral("yyyy/MM/dd"));
    r.answer = 2;
    return r;
}

ShelfLifeResult shelfLifeRule(const ShelfLifeInput &in) {
    ShelfLifeResult r;
    r.newText = in.typed;
    // The shelf life counts when both its number and its shown unit are filled; the unit code is
    // checked separately before calculating.
    const bool hasLife = !in.massDate.trimmed().isEmpty() && !in.unitShown.trimmed().isEmpty();
    if (in.typed.trimmed().isEmpty()) {
        r.newText.clear();
        // Without a shelf life the two dates are independent, so emptying one leaves the other
        // alone.
        if (!hasLife) return r;
        // one date without the other means nothing under a shelf life
        r.clearOther = true;
        r.answer = 2;
        r.totals = false;
        return r;
    }
    const QDate typed = cellDate(in.typed);
    if (!typed.isValid()) return refuseDate(r, "Y6.Qv.Kovin.00658", messages::IconError, false);
    if (typed <= QDate(1900, 1, 1)) return refuseDate(r, "Y6.Qv.Kovin.00659", messages::IconError, true);

    // the shelf life in whole units, when the row has one in a known unit
    std::optional<int> life;
    if (hasLife && !in.unitCode.isEmpty()) {
        bool ok = false;
        // The fraction is cut off, so 1.5 years shifts by 1. The bound also has to precede the
        // cast, since converting a double outside the range of int is undefined.
        const double v = QString(in.massDate).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
        // a shelf life beyond any calendar still ends past the last expiry date allowed
        if (ok) life = static_cast<int>(qBound(-1e6, v, 1e6));
    }
    // A unit code other than "1" or "2" counts in days. Qt moves a day the target month lacks to
    // that month's end: 2023-01-31 plus one month is 2023-02-28, and shifting back from there
    // gives 2023-01-28, so the two directions need not agree.
    auto shifted = [&](const QDate &d, int n) {
        if (in.unitCode == QLatin1String("1")) return d.addYears(n);
        if (in.unitCode == QLatin1String("2")) return d.addMonths(n);
        return d.addDays(n);
    };
    const bool made = in.col == 40;
    // The typed date stands and the other is calculated, or read from its cell when there is no
    // life: expiry 2025-06-30 with 6 months gives production 2024-12-30.
    QDate madeDate = made ? typed : (life ? shifted(typed, -*life) : cellDate(in.made));
    QDate expiryDate = made ? (life ? shifted(typed, *life) : cellDate(in.expiry)) : typed;
    // a date the other cell does not hold is left out; one computed out of range is refused
    const bool madeKnown = made || life || madeDate.isValid();
    const bool expiryKnown = !made || life || expiryDate.isValid();
    if (madeKnown && (!madeDate.isValid() || madeDate < QDate(1900, 1, 1)))
        return refuseDate(r, "Y6.Qv.Kovin.00666", messages::IconError, true);
    if (expiryKnown && (!expiryDate.isValid() || expiryDate > QDate(2099, 12, 31)))
        return refuseDate(r, "Y6.Qv.Kovin.00667", messages::IconError, true);
    // Equal dates pass. A negative shelf life ends here too, as it puts the calculated expiry
    // before the production.
    if (madeKnown && expiryKnown && expiryDate < madeDate)
        return refuseDate(r, "Y6.Qv.Kovin.00668", messages::IconError, true);

    const QString form = QStringLiteral("yyyy-MM-dd");
    // On success the answer stays -1, unlike plainDateRule, which sets 2; write tells the caller
    // to fill both date cells. An unknown other date goes back with its text unchanged.
    r.write = true;
    r.made = madeKnown ? madeDate.toString(form) : in.made;
    r.expiry = expiryKnown ? expiryDate.toString(form) : in.expiry;
    r.newText = made ? r.made : r.expiry;
    r.writeLife = hasLife;
    r.massDate = in.massDate.trimmed();
    r.unitCode = in.unitCode;
    return r;
}

QString defineFieldOf(int col) {
    if (col >= 56 && col <= 71) return QStringLiteral("cdefine%1").arg(col - 55);
    // Column 72 gives cdefine22 and 87 gives cdefine37, the names UserDefIdOf maps on to 17 and
    // 32.
    if (col >= 72 && col <= 87) return QStringLiteral("cdefine%1").arg(col - 50);
    return {};
}

std::optional<CodeName> FindItemClass(db::Connection &c, const QString &code) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cItem_Class, cItem_Name FROM fitem WHERE cItem_Class = ?"), {code});
    if (rs.isEmpty()) return std::nullopt;
    return CodeName{text(rs.value(0)), text(rs.value(1))};
}

std::optional<CodeName> FindClassItem(db::Connection &c, const QString &table, const QString &code) {
    // The table name becomes part of the statement text, as a placeholder cannot stand for it, so
    // this check must run before the text is built.
    db::requirePlainIdentifier(table);
    // Inventory has its own column names and needs its own statement. Unlike FindInventory, this
    // lookup ignores whether the inventory is still usable.
    const bool inventory = table.compare(QLatin1String("Inventory"), Qt::CaseInsensitive) == 0;
    const QString sql = inventory ? QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode = ?")
                                  : QStringLiteral("SELECT cItemCode, cItemName FROM %1 WHERE cItemCode = ?").arg(table);
    const db::Recordset rs = c.query(sql, {code});
    if (rs.isEmpty()) return std::nullopt;
    return CodeName{text(rs.value(0)), text(rs.value(1))};
}

} // namespace ledgerwick::qc

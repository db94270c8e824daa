// The editing members of the price-adjustment service: lines from current stock, the two
// validators, saving, deleting, cancelling and the lookups made while a line is typed.
#include "pricejust/clsTallow.h"

#include "db/Catalog.h"
#include "db/WorkTable.h"
#include "messages/MessageService.h"
#include "db/StatementCache.h"
#include "pricejust/PubMod.h"
#include "pricejust/TallowInternal.h"

#include <algorithm>
#include <array>
#include <memory>

namespace pricejust {

using namespace detail;

namespace {

using messages::text;

// Save hands this view to CheckTimeStamp when a voucher that already exists is written again; the
// version compared there comes from the head's zkts field.
const QString kHeadView = QStringLiteral("V_Qv_CostJustVouchT");
// an empty text, not NULL (a null QString binds as NULL)
const QString kEmptyText = QStringLiteral("");

// The same against bound values: one parameter per free item, in order.
QString freeItemsBound(const QString &flags, const QString &a) {
    // Ten conditions are always written, so the caller must bind ten values even for an item that
    // tracks no free item. With B and A as aliases, n = 3 gives " AND (COALESCE(B.bCheckFree3, 0)
    // = 0 OR A.cFree3 = ?)": an item with the flag off passes whatever is bound.
    QString s;
    for (int n = 1; n <= 10; ++n) s += QStringLiteral(" AND (COALESCE(%1.bCheckFree%3, 0) = 0 OR %2.cFree%3 = ?)").arg(flags, a).arg(n);
    return s;
}

QString nullText(const QVariant &v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// A field of a document row in any letter case; null when the row lacks it.
QVariant field(const db::Recordset &rs, int row, const QString &name) {
    const int c = rs.indexOf(name);
    return c < 0 ? QVariant() : rs.at(row, c);
}

// Just these three types count as numbers. A numeric text such as "12" does not, so blank and
// number treat it as text and trim it first.
bool isNumber(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return true;
    default: return false;
    }
}

// A numeric 0 is a given value, not a blank; null, an empty text and a text of spaces are blank.
// The validators rely on this to tell a price of 0 from no price at all.
bool blank(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return true;
    return !isNumber(v) && v.toString().trimmed().isEmpty();
}

// Numbers of a document row: null (or blank) as 0.
QVariant number(const QVariant &v) {
    // Surrounding spaces are dropped before the conversion: " 12.5 " gives 12.5, while null and ""
    // give 0. The result is never null, so the numeric line columns are not written as NULL.
    if (isNumber(v)) return v.toDouble();
    return blank(v) ? QVariant(0) : QVariant(v.toString().trimmed().toDouble());
}
// An empty text stays an empty text here; only a null or invalid value becomes NULL. givenFree
// uses the same test, and the two must agree or a value could be left out of the write list.
QVariant textOrNull(const QVariant &v) { return v.isNull() || !v.isValid() ? QVariant() : QVariant(v.toString()); }

// Free items 1..10 by number (index 0 unused).
using FreeSet = std::array<bool, 11>;

// The line columns of a body recordset, found once: -1 for a column the document lacks.
struct LineColumns {
    // Keeps a reference to the recordset, not a copy, so the recordset must outlive this object.
    // Looking the columns up once spares a search by name for each cell of each line.
    explicit LineColumns(const db::Recordset &rs) : rs(rs) {
        unit = rs.indexOf(QStringLiteral("cUnitCode"));
        num = rs.indexOf(QStringLiteral("iNum"));
        inv = rs.indexOf(QStringLiteral("cInvCode"));
        before = rs.indexOf(QStringLiteral("iCJVBCost"));
        after = rs.indexOf(QStringLiteral("iCJVACost"));
        price = rs.indexOf(QStringLiteral("iCJVPrice"));
        for (int n = 1; n <= 10; ++n) free[n] = rs.indexOf(QStringLiteral("cFree%1").arg(n));
        random = rs.indexOf(QStringLiteral("bRandom"));
        mark = rs.indexOf(QStringLiteral("editprop"));
        autoId = rs.indexOf(QStringLiteral("AutoID"));
        amountAfter = rs.indexOf(QStringLiteral("iCJVAPrice"));
    }
    // A column the document lacks reads as an invalid value, which number turns into 0 and
    // textOrNull into NULL, so a document with fewer columns can still be written.
    QVariant at(int r, int c) const { return c < 0 ? QVariant() : rs.rows()[r][c]; }
    // The values in the order of the line table's write list (after ID).
    db::Params values(int r) const {
        // Gives 17 values: six fixed columns, ten free items and bRandom. The reserved 18th place
        // is for one more value, such as the ID the caller adds.
        db::Params p;
        p.reserve(18);
        appendValues(r, kAllFree, p);
        return p;
    }
    // The same for a write list naming only the free items in `given`.
    void appendValues(int r, const FreeSet &given, db::Params &p) const {
        // The order must be that of lineWriteList and of the UPDATE in saveLines, since the values
        // are bound by position. The document's iCJVPrice is what ends up in the table column
        // iPrice.
        p << textOrNull(at(r, unit)) << number(at(r, num)) << textOrNull(at(r, inv)) << number(at(r, before)) << number(at(r, after))
          << number(at(r, price));
        for (int n = 1; n <= 10; ++n)
            if (given[n]) p << textOrNull(at(r, free[n]));
        // A blank flag is stored as 0; anything else goes through number and is cut to an integer,
        // so the text "1" is written as 1.
        const QVariant b = at(r, random);
        p << (blank(b) ? 0 : static_cast<int>(number(b).toDouble()));
    }
    // The free items some row gives a value (textOrNull not null); the others are NULL on every row.
    FreeSet givenFree() const {
        // Looks at the free items column by column and stops at the first row holding a value. One
        // line with a value is enough to put the column into the write list for the whole voucher;
        // the other lines then bind NULL for it.
        FreeSet given{};
        for (int n = 1; n <= 10; ++n) {
            if (free[n] < 0) continue;
            for (const auto &row : rs.rows())
                if (row[free[n]].isValid() && !row[free[n]].isNull()) {
                    given[n] = true;
                    break;
                }
        }
        return given;
    }
    // Index 0 is false because free items count from 1. With this set the write list has its full
    // 17 columns, which validate needs for its fixed batch statement.
    static constexpr FreeSet kAllFree = {false, true, true, true, true, true, true, true, true, true, true};
    const db::Recordset &rs;
    int unit, num, inv, before, after, price, free[11] = {}, random, mark, autoId, amountAfter;
};

// The line table's write list naming only the free items in `given`, and its placeholders.
std::pair<QString, QString> lineWriteList(const FreeSet &given) {
    // Columns and marks grow together so that their counts stay equal. If only free item 2 is
    // given, the list is the six fixed columns, cFree2 and bRandom, with eight marks; appendValues
    // must be called with the same set.
    QString columns = QStringLiteral("cUnitCode, iNum, cInvCode, iCJVBCost, iCJVACost, iPrice");
    QString marks = QStringLiteral("?, ?, ?, ?, ?, ?");
    for (int n = 1; n <= 10; ++n)
        if (given[n]) {
            columns += QStringLiteral(", cFree%1").arg(n);
            marks += QStringLiteral(", ?");
        }
    return {columns + QStringLiteral(", bRandom"), marks + QStringLiteral(", ?")};
}

// Accepts a date alone, or a ten-character date followed by T or a space and then a time.
// "2024-03-05T10:00:00" passes by its first ten characters and "2024/3/5" by the second format,
// while "2024-03-051" is refused because its eleventh character is a digit. An invalid QDate means
// that no format fitted.
QDate documentDate(const QString &text) {
    const QString t = text.trimmed();
    for (const QString &f : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d")}) {
        const QDate d = QDate::fromString(t.left(10), f);
        if (d.isValid() && (t.size() <= 10 || t.at(10) == QLatin1Char('T') || t.at(10) == QLatin1Char(' '))) return d;
        const QDate whole = QDate::fromString(t, f);
        if (whole.isValid()) return whole;
    }
    return {};
}

// The first z:row of a document.
pugi::xml_node firstRow(const db::XmlDoc &doc) {
    // A document without rows gives an empty node. Reading an attribute from it gives an empty
    // attribute and no error, which is why Save tests the attribute before its value.
    const pugi::xpath_node_set rows = db::dataRows(doc);
    return rows.empty() ? pugi::xml_node() : rows[0].node();
}

} // namespace

// ---- lines from current stock ----------------------------------------------------------------

bool clsTallow::TakeOutInv(const QString &AInvCode, db::XmlDoc &ABodyDom, db::XmlDoc &TempBodyDom, db::Recordset &RstGrid,
                           host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, int R, QString &AErr) {
    // Fills lineKey_, compares it with the lines already in ABodyDom and then builds the new lines
    // into TempBodyDom. The key keeps free items at 1 to 10, the item code at 11, cInvName at 12
    // and cInvStd at 13; the later steps read it by these positions. On a refusal AErr is set and
    // TempBodyDom is left as it was.
    db::Connection &c = *conn;
    lineKey_[0] = QStringLiteral("14");
    // The test is on columns, not rows: a recordset without any columns means no combination was
    // handed over, so the key is read from the archive by the item code.
    if (RstGrid.fieldCount() == 0) {
        if (!LoadInventoryKey(AInvCode, c, AErr)) return false;
    } else {
        for (int n = 1; n <= 10; ++n) lineKey_[n] = nullText(RstGrid.value(QStringLiteral("cFree%1").arg(n)));
        lineKey_[11] = AInvCode;
        lineKey_[12] = nullText(RstGrid.value(QStringLiteral("cInvName")));
        lineKey_[13] = nullText(RstGrid.value(QStringLiteral("cInvStd")));
    }
    if (!CheckDuplicateLine(lineKey_, ABodyDom, c, R, AErr)) return false;
    BuildStockLines(lineKey_, TempBodyDom, moLogin, c, false);
    return true;
}

bool clsTallow::LoadInventoryKey(const QString &code, db::Connection &c, QString &err) {
    // the first combination in a written order, where the original took whatever came first
    const db::Recordset rs = open(c, QStringLiteral("SELECT Inv.cInvCode, Inv.cInvName, Inv.cInvStd, Inv.cInvAddCode AS cinvaddcode, "
                                                    "C.cFree1, C.cFree2, C.cFree3, C.cFree4, C.cFree5, C.cFree6, C.cFree7, C.cFree8, "
                                                    "C.cFree9, C.cFree10 FROM Inventory Inv "
                                                    "LEFT JOIN InvCheckFreeQv870 C ON C.cInvCode = Inv.cInvCode WHERE Inv.cInvCode = ? "
                                                    "ORDER BY C.cFree1, C.cFree2, C.cFree3, C.cFree4, C.cFree5, C.cFree6, C.cFree7, "
                                                    "C.cFree8, C.cFree9, C.cFree10 LIMIT 1"),
                                     {code});
    // The left join still gives a row for an item without free item combinations, with those
    // fields null. An empty result therefore means that the item code itself is unknown, and
    // lineKey_ has not been touched beyond its first entry.
    if (rs.isEmpty()) {
        err = text("Y6.Qv.DORVEL.02022");
        return false;
    }
    for (int n = 1; n <= 10; ++n) lineKey_[n] = rs.text(QStringLiteral("cFree%1").arg(n));
    lineKey_[11] = code;
    lineKey_[12] = rs.text(QStringLiteral("cInvName"));
    lineKey_[13] = rs.text(QStringLiteral("cInvStd"));
    return true;
}

// Returns true when the line may be added and false with err set when an equal line exists. Lines
// are equal when the item code and the free items that the item tracks agree, ignoring case; the
// warehouse is not compared.
bool clsTallow::CheckDuplicateLine(const LineKey &key, const db::XmlDoc &body, db::Connection &c, int position, QString &err) {
    if (!body || !body->child("xml")) return true;  // no lines yet
    const db::Recordset rs = voucherform::CommonPublic::instance().DomToRecordset(body);
    // With fewer than two rows nothing is compared, and the item's flags are not read either.
    if (rs.RecordCount() < 2) return true;
    std::array<bool, 11> uses{};
    bool flagsRead = false;
    bool duplicate = false;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        // position counts from 1 and r from 0, so position 2 skips the row at index 1, the line
        // being edited, which would otherwise match itself. Lines marked D are on their way out
        // and do not count as duplicates.
        if (r + 1 == position || nullText(field(rs, r, "editprop")).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0) continue;
        if (!flagsRead) {
            // one read of the item's flags; an item missing from the archive fails the call
            const db::Recordset f = open(c, QStringLiteral("SELECT * FROM Inventory WHERE cInvCode = ?"), {key[11]});
            if (f.isEmpty()) throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.DORVEL.02022"));
            for (int n = 1; n <= 10; ++n) uses[n] = f.toInt(QStringLiteral("bCheckFree%1").arg(n)) != 0;
            flagsRead = true;
        }
        bool same = nullText(field(rs, r, "cInvCode")).compare(key[11], Qt::CaseInsensitive) == 0;
        // A free item the item does not track is ignored: if only bCheckFree1 is set, two lines
        // that differ just in cFree2 are still duplicates. The loop ends at the first tracked item
        // that differs.
        for (int n = 1; same && n <= 10; ++n)
            same = !uses[n] || nullText(field(rs, r, QStringLiteral("cFree%1").arg(n))).compare(key[n], Qt::CaseInsensitive) == 0;
        if (same) {
            duplicate = true;
            break;
        }
    }
    if (!duplicate) return true;
    err = text("Y6.Qv.Y671.0082");
    return false;
}

// Replaces target with one line for each warehouse and tracked free item combination found in
// Qv_Subsidiary, or with a single zero line when that query finds nothing. With keepAfterCost the
// new price comes from the first line already in target, so it has to be read before target is
// overwritten at the end.
void clsTallow::BuildStockLines(const LineKey &key, db::XmlDoc &target, const host::CommonLoginPtr &moLogin, db::Connection &c,
                                bool keepAfterCost) {
    const bool standardCosting = optionTrue(ReadOption(QStringLiteral("Kj"), QStringLiteral("bRLOrST"), c));
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    bool ok = false;
    // The two digit settings are written into the SQL text as numbers rather than bound, so a
    // setting that does not parse must stop the call here. toInt would otherwise hand back 0 and
    // the amounts would be rounded to whole units.
    const int q = ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt"), c).toString().toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotANumber", {QStringLiteral("iStrsQuanDecDgt")}));
    const int p = ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c).toString().toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotANumber", {QStringLiteral("iStrsPriDecDgt")}));
    const auto login = moLogin->Login();
    const int year = login->iYear();
    const int month = login->iMonth();
    const bool byInventory = basis == kByInventory;

    QVariant after;
    if (keepAfterCost) {
        const db::Recordset first = voucherform::CommonPublic::instance().DomToRecordset(target);
        const QVariant v = first.isEmpty() ? QVariant() : field(first, 0, "iCJVACost");
        if (blank(v)) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NoPriceAfter"));
        // Kept as text and cast to NUMERIC in the query, so the typed price does not pass through
        // a binary floating-point value on its way.
        after = v.toString().trimmed();
    }

    // The price of the matching archive row goes first, and the item's own iInvRCost stands in
    // when that price is NULL. A price of 0 is not NULL and is therefore used as it is.
    const QString p0 = QStringLiteral("(CASE WHEN Invc.fInvRCost IS NULL THEN B.iInvRCost ELSE Invc.fInvRCost END)");
    // The same expression is placed in several spots of the query. With keepAfterCost each spot
    // holds its own question mark and needs the price bound once more.
    const QString p1 = keepAfterCost ? QStringLiteral("CAST(? AS NUMERIC(38, 10))") : p0;
    const QString rowQty = QStringLiteral("round(COALESCE(A.iAInQuantity, 0) - COALESCE(A.iAOutQuantity, 0), %1)").arg(q);
    // Costed by item, each movement is rounded before the sum; otherwise the sum is rounded once.
    // With two digits and two movements of 0.004, the first way gives 0.00 and the second rounds
    // 0.008 to 0.01.
    const QString qty = byInventory ? QStringLiteral("SUM(%1)").arg(rowQty)
                                    : QStringLiteral("round(SUM(COALESCE(A.iAInQuantity, 0) - COALESCE(A.iAOutQuantity, 0)), %1)").arg(q);
    QString frees, freeGroup;
    // A free item the item does not track is turned into NULL both in the select list and in the
    // grouping. Stock that differs only in such a value is thus added up into one line instead of
    // being split.
    for (int n = 1; n <= 10; ++n) {
        const QString e = QStringLiteral("CASE WHEN B.bCheckFree%1 = 1 THEN A.cFree%1 ELSE NULL END").arg(n);
        frees += QStringLiteral(", %1 AS cFree%2").arg(e).arg(n);
        freeGroup += QStringLiteral(", ") + e;
    }
    // Values are bound by position, so they must be added in the order in which the question marks
    // appear in the finished SQL, not in the order in which its pieces are built.
    db::Params params;
    const QString sums =
        QStringLiteral(", round(%1, %3) AS iCJVBCost, round(%2, %3) AS iCJVACost, %4 AS iNum, "
                       "SUM(round(COALESCE(A.iAInPrice, 0), 2)) - SUM(round(COALESCE(A.iAOutPrice, 0), 2)) AS iCJVBPrice, "
                       "round(SUM(%5) * %2, 2) AS iCJVAPrice, ")
            .arg(p0, p1)
            .arg(p)
            .arg(qty, rowQty);
    // Two values for this piece: one for iCJVACost and one inside iCJVAPrice.
    if (keepAfterCost) params << after << after;
    QString adjustment = QStringLiteral("0");
    if (keepAfterCost) {
        // The adjustment is the stock amount at the new price less the amount at the old one. For
        // 10 units going from 2.50 to 3.00 it is 30.00 - 25.00 = 5.00. Without keepAfterCost both
        // prices are the same, and the constant 0 is used.
        adjustment = QStringLiteral("round(round(%1 * %2, %4) - round(SUM(%3) * %5, %4), 2)").arg(qty, p1, rowQty).arg(p).arg(p0);
        params << after;
    }
    // the closed-month guard: any counted summary row of the item closed in the login month
    QString guard = QStringLiteral("SELECT MAX(S.iPeriod) AS iPeriod, S.cInvCode FROM Qv_Summary S ");
    db::Params guardParams;
    // Costed by item, the summary rows of the item count whatever the warehouse. Otherwise the
    // warehouse is joined by its own code or by its department, so that its valuation method can
    // be tested below.
    if (!byInventory)
        guard += basis == kByWarehouse ? QStringLiteral("LEFT JOIN Warehouse W ON W.cWhCode = S.cWhCode ")
                                       : QStringLiteral("LEFT JOIN Warehouse W ON W.cDepCode = S.cDepCode ");
    guard += QStringLiteral("WHERE COALESCE(S.iDirect, 0) = 0 AND S.iMonth = ? AND S.iYear = ? AND S.cInvCode = ?");
    guardParams << month << year << key[11];
    if (!byInventory) {
        // This condition drops the rows for which the left join found no warehouse, so only
        // summary rows tied to a warehouse with one of the two methods can mark the item as
        // closed.
        guard += QStringLiteral(" AND W.cWhValueStyle IN (?, ?)");
        guardParams << priceMethods();
    }
    guard += QStringLiteral(" GROUP BY S.cInvCode");

    // bRandom is 0 on lines taken from stock and 1 on the zero line further down. ID, AutoID and
    // editprop start empty because these lines are not stored yet.
    QString sql = QStringLiteral("SELECT 0 AS bRandom, '' AS ID, '' AS AutoID, A.cWhCode AS cUnitCode, C.cWhName, A.cInvCode, B.cInvName, "
                                 "B.cInvStd, B.cInvAddCode AS cinvaddcode, '' AS editprop")
                  + frees + sums + adjustment
                  + QStringLiteral(" AS iCJVPrice FROM Qv_Subsidiary A JOIN Warehouse C ON C.cWhCode = A.cWhCode "
                                   "JOIN Inventory B ON B.cInvCode = A.cInvCode "
                                   "LEFT JOIN ")
                  + archivePrices(QStringLiteral("?")) + QStringLiteral(" Invc ON Invc.cInvCode = A.cInvCode")
                  + archivePriceMatch(QStringLiteral("Invc"), QStringLiteral("B"), QStringLiteral("A")) + QStringLiteral(" LEFT JOIN (")
                  + guard
                  + QStringLiteral(") D ON D.cInvCode = A.cInvCode WHERE COALESCE(D.iPeriod, 0) = 0 AND A.cInvCode = ? "
                                   "AND A.cVouType <> '33'")
                  + freeItemsBound(QStringLiteral("B"), QStringLiteral("A"))
                  + QStringLiteral(" AND A.iYear = ? AND COALESCE(A.cBusType, '') NOT IN (?, ?) AND B.bService = 0 AND B.bInvType = 0 "
                                   "AND COALESCE(B.bPTOModel, 0) = 0");
    // The order follows the text: the code for the archive prices, the guard's values, the code
    // for the stock rows, ten free items, the year and the two business types. The prices for the
    // select list were added earlier because they stand first.
    params << key[11] << guardParams << key[11];
    for (int n = 1; n <= 10; ++n) params << key[n];
    // The two bound texts are the business types for direct-shipment sales and purchases, whose
    // rows are left out of the stock. COALESCE keeps rows with a NULL type, which NOT IN alone
    // would drop.
    params << year << QStringLiteral("直运销售") << QStringLiteral("直运采购");
    if (!byInventory) {
        sql += QStringLiteral(" AND C.cWhValueStyle IN (?, ?)");
        params << priceMethods();
    } else if (standardCosting) {
        // Under this setting movements of the login month itself do not count: logged in to month
        // 5, only rows with iMonth below 5 are added up.
        sql += QStringLiteral(" AND A.iMonth < ?");
        params << month;
    }
    // Both price columns are part of the grouping because the price expression uses them outside
    // any sum.
    sql += QStringLiteral(" GROUP BY A.cWhCode, C.cWhName, A.cInvCode, B.cInvName, B.cInvStd, B.cInvAddCode, B.iInvRCost, Invc.fInvRCost")
           + freeGroup + QStringLiteral(" ORDER BY A.cWhCode") + freeGroup;
    db::Recordset lines = open(c, sql, params);

    // This also happens when the guard finds the item closed in the login month, since its
    // condition removes each stock row of the item.
    if (lines.isEmpty()) {
        // one zero line in the warehouse assigned to the item when it qualifies, else the first
        db::Params z;
        // The item's code, name and cInvStd come from the key and not from a table. The casts give
        // these bound values a column type, which a bare question mark in a select list does not
        // have.
        QString zs = QStringLiteral("SELECT 1 AS bRandom, '' AS ID, '' AS AutoID, A.cWhCode AS cUnitCode, A.cWhName, A.cDepCode, "
                                    "B.cDepName, '' AS editprop, CAST(? AS VARCHAR(60)) AS cInvCode, CAST(? AS VARCHAR(255)) AS cInvName, "
                                    "CAST(? AS VARCHAR(255)) AS cInvStd, Inv.cInvAddCode AS cinvaddcode");
        z << key[11] << key[12] << key[13];
        for (int n = 1; n <= 10; ++n) {
            zs += QStringLiteral(", CAST(? AS VARCHAR(120)) AS cFree%1").arg(n);
            // An empty free item is bound as NULL, so the zero line looks like a stock line with
            // an untracked free item.
            z << (key[n].isEmpty() ? QVariant() : QVariant(key[n]));
        }
        // Both prices come from the archive row that fits the free items and are NULL when none
        // fits, because the join is a left one. MAX picks a single warehouse when the item is
        // assigned to several, so the join cannot repeat a warehouse.
        zs += QStringLiteral(", C.fInvRCost AS iCJVBCost, C.fInvRCost AS iCJVACost, 0 AS iNum, 0 AS iCJVBPrice, 0 AS iCJVAPrice, "
                             "0 AS iCJVPrice FROM Warehouse A LEFT JOIN Department B ON B.cDepCode = A.cDepCode "
                             "LEFT JOIN (SELECT MAX(cWhCode) AS cwhcode FROM whinvcontrapose WHERE cInvCode = ?) d ON A.cWhCode = d.cwhcode "
                             "LEFT JOIN Inventory Inv ON Inv.cInvCode = ? LEFT JOIN InvCheckFreeQv870 C ON C.cInvCode = ?")
              + freeItemsBound(QStringLiteral("Inv"), QStringLiteral("C"))
              + QStringLiteral(" WHERE A.bInCost = 1 AND Inv.bService = 0 AND Inv.bInvType = 0 AND COALESCE(Inv.bPTOModel, 0) = 0");
        // The code is bound three times, for the assigned warehouse, the item and its
        // combinations; the ten free items follow for the join condition. Together with the 13
        // values of the select list that makes 26, before any valuation methods.
        z << key[11] << key[11] << key[11];
        for (int n = 1; n <= 10; ++n) z << key[n];
        if (!byInventory) {
            zs += QStringLiteral(" AND A.cWhValueStyle IN (?, ?)");
            z << priceMethods();
        }
        // NULLs last on both engines, then a written order among the other warehouses
        zs += QStringLiteral(" ORDER BY CASE WHEN d.cwhcode IS NULL THEN 1 ELSE 0 END, A.cWhCode LIMIT 1");
        lines = open(c, zs, z);
    }
    // Whatever the queries gave becomes the whole document; if the zero line query finds no
    // warehouse either, target ends up without lines.
    target = voucherform::CommonPublic::instance().RecordsetToDom(lines);
}

void clsTallow::RefreshBodyDom(db::XmlDoc &BodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn) {
    // Rebuilds the lines from current stock while keeping the new price. The item, its free items
    // and the price are read from the first line alone, so the body is expected to hold one
    // combination; the other lines are replaced along with it.
    const db::Recordset rs = voucherform::CommonPublic::instance().DomToRecordset(BodyDom);
    if (rs.isEmpty()) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.DORVEL.13013"));
    lineKey_[0] = QStringLiteral("14");
    for (int n = 1; n <= 10; ++n) lineKey_[n] = nullText(field(rs, 0, QStringLiteral("cFree%1").arg(n)));
    lineKey_[11] = nullText(field(rs, 0, "cInvCode"));
    lineKey_[12] = nullText(field(rs, 0, "cInvName"));
    lineKey_[13] = nullText(field(rs, 0, "cInvStd"));
    BuildStockLines(lineKey_, BodyDom, moLogin, *conn, true);
}

// ---- lookups while a line is typed ------------------------------------------------------------

bool clsTallow::InvIsPeriod(const QString &InvCode, db::ConnectionPtr &conn, host::CommonLoginPtr &moLogin) {
    // True when at least one summary row of the item is closed for the login month and year. Rows
    // with iDirect set are not counted.
    db::Connection &c = *conn;
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    const auto login = moLogin->Login();
    QString sql = QStringLiteral("SELECT COUNT(cInvCode) FROM Qv_Summary WHERE cInvCode = ? AND COALESCE(iPeriod, 0) = 1 "
                                 "AND COALESCE(iDirect, 0) = 0 AND iMonth = ? AND iYear = ?");
    db::Params params{InvCode, login->iMonth(), login->iYear()};
    if (basis == kByWarehouse || basis == QStringLiteral("按部门核算")) {
        // Costed by department, a department is left out as soon as one of its warehouses uses
        // another valuation method, because the list is made of department codes.
        const QString col = basis == kByWarehouse ? QStringLiteral("cWhCode") : QStringLiteral("cDepCode");
        // NOT IN over a list holding a null matches nothing: the list leaves null codes out
        sql += QStringLiteral(" AND %1 NOT IN (SELECT %1 FROM Warehouse WHERE %1 IS NOT NULL AND cWhValueStyle <> ? AND cWhValueStyle <> ?)")
                   .arg(col);
        params << priceMethods();
    }
    return c.scalar(sql, params).toInt() > 0;
}

// Serves both lookups: InvckfreeUnique asks for two rows at most, and a limit of 0 means no limit.
// A row is an item with one free item combination, so an item with two combinations gives two
// rows. The typed text is matched against the code, name, cInvAddCode and cInvMnemCode.
db::Recordset clsTallow::planPriceRows(const QString &typed, db::Connection &c, int limit) {
    const bool byInventory = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString() == kByInventory;
    const QString like = db::likeStartsWith(typed);
    db::Params params;
    QString sql = QStringLiteral("SELECT F.cInvCode, I.cInvName, I.cInvStd, F.cFree1, F.cFree2, F.cFree3, F.cFree4, F.cFree5, F.cFree6, "
                                 "F.cFree7, F.cFree8, F.cFree9, F.cFree10 FROM InvCheckFreeQv870 F "
                                 "LEFT JOIN Inventory I ON I.cInvCode = F.cInvCode WHERE ");
    if (byInventory) {
        sql += QStringLiteral("I.cValueType IN (?, ?) AND ");
        params << priceMethods();
    }
    // The conditions on the item also drop combinations whose item is not on file, despite the
    // left join. The doubled backslash is C++ escaping; the database sees a single one.
    sql += QStringLiteral("(F.cInvCode LIKE ? ESCAPE '\\' OR I.cInvName LIKE ? ESCAPE '\\' OR I.cInvAddCode LIKE ? ESCAPE '\\' "
                          "OR I.cInvMnemCode LIKE ? ESCAPE '\\') AND I.bService = 0 AND I.bInvType = 0 AND COALESCE(I.bPTOModel, 0) = 0 "
                          "ORDER BY F.cInvCode, F.cFree1, F.cFree2, F.cFree3, F.cFree4, F.cFree5, F.cFree6, F.cFree7, F.cFree8, F.cFree9, "
                          "F.cFree10");
    params << like << like << like << like;
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        params << limit;
    }
    return open(c, sql, params);
}

bool clsTallow::InvckfreeUnique(QString &InvCode, db::ConnectionPtr &conn) {
    // Two rows are enough to tell a single match from several. One match completes InvCode and
    // returns true; no match empties it; several leave the typed text as it is. A caller can
    // therefore tell the two false cases apart by whether InvCode is empty.
    const db::Recordset rs = planPriceRows(InvCode, *conn, 2);
    if (rs.RecordCount() == 1) {
        InvCode = rs.text(QStringLiteral("cInvCode"));
        return true;
    }
    if (rs.isEmpty()) InvCode.clear();
    return false;
}

db::Recordset clsTallow::InvckfreeRows(const QString &InvCode, db::ConnectionPtr &conn) { return planPriceRows(InvCode, *conn, 0); }

// ---- deleting and cancelling ------------------------------------------------------------------

bool clsTallow::CanModifyOrDeleteVouchs(int ID, QString &, db::ConnectionPtr &conn) {
    // -1 passes without a query. A voucher that is not in the table passes as well; only a stored
    // head with a cAccounter blocks the change. The text parameter is not filled in, so callers
    // have to supply their own message.
    if (ID == -1) return true;
    const db::Recordset rs = open(*conn, QStringLiteral("SELECT cAccounter FROM CostJustVouch WHERE ID = ? ORDER BY AutoID"), {ID});
    return rs.isEmpty() || rs.text(QStringLiteral("cAccounter")).isEmpty();
}

void clsTallow::DeleteVoucher(int VoucherID, db::ConnectionPtr &conn, bool InTrans) {
    db::Connection &c = *conn;
    // a posted voucher keeps its ledger rows: deleting it would orphan them
    QString none;
    if (!CanModifyOrDeleteVouchs(VoucherID, none, conn)) throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.DORVEL.08018"));
    // With InTrans the caller owns the transaction: nothing is committed or rolled back here, and
    // an error just travels up. Otherwise ownTransaction_ marks the transaction begun here as the
    // one to be ended.
    if (!InTrans) {
        c.BeginTrans();
        ownTransaction_ = true;
    }
    try {
        // The lines go first and the head second. Lines are found by ID and the head by AutoID;
        // one number fits both because Save makes the ID of a new head equal to its AutoID.
        c.execute(QStringLiteral("DELETE FROM CostJustVouchs WHERE ID = ?"), {VoucherID});
        c.execute(QStringLiteral("DELETE FROM CostJustVouch WHERE AutoID = ?"), {VoucherID});
        if (!InTrans && ownTransaction_) {
            ownTransaction_ = false;
            c.CommitTrans();
        }
    } catch (...) {
        if (!InTrans && ownTransaction_) {
            ownTransaction_ = false;
            // An error during the rollback is swallowed so that the exception thrown further down
            // is the original one, which tells why the delete failed.
            try { c.RollbackTrans(); } catch (...) {}
        }
        throw;
    }
}

void clsTallow::Cancel(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, const QString &HeadViewName, const QString &BodyViewName,
                       db::ConnectionPtr &conn, int CurID, QString &Info) {
    // Reads the voucher back from the database in place of the edited documents. A negative CurID
    // stands for the voucher with the highest ID, in which case the condition has no question mark
    // and the parameter list has to be empty too.
    Info.clear();
    db::Connection &c = *conn;
    const QString hv = voucherView(c, HeadViewName);
    const QString bv = voucherView(c, BodyViewName);
    auto condition = [&](const QString &view) {
        return CurID < 0 ? QStringLiteral(" WHERE %1.ID = (SELECT MAX(ID) FROM %1)").arg(view) : QStringLiteral(" WHERE %1.ID = ?").arg(view);
    };
    const db::Params params = CurID < 0 ? db::Params{} : db::Params{CurID};
    auto &pub = voucherform::CommonPublic::instance();
    // The call for T comes before the head query is built and the call for B before the body
    // query; keep each pair in this order.
    LoadExtendInfo(kCard, QStringLiteral("T"), kModule, conn);
    const db::Recordset head = open(c, headQuery(hv) + condition(hv) + QStringLiteral(" ORDER BY %1.AutoID").arg(hv), params);
    LoadExtendInfo(kCard, QStringLiteral("B"), kModule, conn);
    const db::XmlDoc body = db::queryToDom(c, bodyQuery(bv) + condition(bv) + QStringLiteral(" ORDER BY %1.AutoID").arg(bv), params);
    // Both documents are assigned after the two queries have run, so a failing query leaves the
    // caller's head and body as they were.
    AHeadDom = pub.RecordsetToDom(head);
    ABodyDom = body;
}

// ---- validation ------------------------------------------------------------------------------

bool clsTallow::ValidCheck_Save(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, QString &AErr, db::ConnectionPtr &conn) {
    return validate(Check::Save, AHeadDom, ABodyDom, AErr, conn);
}

bool clsTallow::ValidCheck_Input(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, QString &AErr, db::ConnectionPtr &conn) {
    return validate(Check::Input, AHeadDom, ABodyDom, AErr, conn);
}

// Runs the checks from cheap to costly: first those on the documents, then those on a copy of the
// lines in a work table, and the date last. The first refusal sets err and ends the run, so this
// order decides which message the user sees.
bool clsTallow::validate(Check kind, const db::XmlDoc &headDoc, const db::XmlDoc &bodyDoc, QString &err, db::ConnectionPtr &conn) {
    db::Connection &c = *conn;
    auto &pub = voucherform::CommonPublic::instance();
    const db::Recordset head = pub.DomToRecordset(headDoc);
    const db::Recordset body = head.isEmpty() ? db::Recordset() : pub.DomToRecordset(bodyDoc);
    if (!checkLinesGiven(kind, head, body, err)) return false;
    const QVariant headId = field(head, 0, "ID");
    // The ID only ties the copied rows to the query that checks them. A head without one borrows
    // the value from GetMaxID; nothing is stored under it, as the copy is rolled back.
    const qint64 id = blank(headId) ? GetMaxID(conn, false) : headId.toString().trimmed().toLongLong();

    const LineColumns cols(body);
    const db::WorkTables work(c, pub.WorkTableSuffix());
    const QString table = work.name(QStringLiteral("TempTable"));
    // the copy runs in one transaction, rolled back at the end: the work table goes with it, and
    // no statement is left to run (and fail unseen) after the checks
    db::Transaction scratch(c);
    // a kept table was made before the caller's transaction and outlives this rollback: no
    // schema change a voucher (on SQLite a schema reload after each rollback)
    const bool kept = keep_ && keptTables_.contains(table, Qt::CaseInsensitive);
    if (!kept) {
        db::dropTableIfExists(c, table);
        // The impossible condition copies the columns without any rows, so the work table follows
        // the shape of the real line table.
        c.executeUtility(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM CostJustVouchs WHERE 1 = 0").arg(table), {});
    }
    {
        // up to 25 lines a statement, the full batches through one prepared statement: preparing
        // costs more than linearly in the placeholders (100 lines took 7x the time of 25 on SQLite)
        constexpr int kBatch = 25;
        // All ten free items are named even if no line gives them, because a statement prepared
        // once must fit vouchers with different free items.
        const std::pair<QString, QString> line = lineWriteList(LineColumns::kAllFree);  // columns, marks
        auto batchSql = [&](int rows) {
            QStringList values;
            for (int i = 0; i < rows; ++i) values << QStringLiteral("(?, %1)").arg(line.second);
            return QStringLiteral("INSERT INTO %1 (ID, %2) VALUES ").arg(table, line.first) + values.join(QStringLiteral(", "));
        };
        std::shared_ptr<db::Statement> full;
        // A voucher of 60 lines goes in as 25, 25 and 10: the two full batches share one prepared
        // statement and the last one gets a text of its own size. Each line takes 18 values, the
        // ID and the 17 of its columns.
        for (int start = 0; start < body.RecordCount(); start += kBatch) {
            const int rows = std::min(kBatch, body.RecordCount() - start);
            db::Params params;
            params.reserve(rows * 18);
            for (int r = start; r < start + rows; ++r) params << id << cols.values(r);
            if (rows == kBatch) {
                // over a kept table the statement is prepared once for all the caller's vouchers
                if (!full) full = kept ? db::preparedStatement(c, batchSql(kBatch)) : std::make_shared<db::Statement>(c, batchSql(kBatch));
                full->execute(params);
            } else {
                c.execute(batchSql(rows), params);
            }
        }
    }
    // The date is looked at only when the lines have passed. Both results are settled before the
    // scratch transaction goes out of scope and takes the copied lines away.
    return checkLinesStored(kind, table, id, err, c) && checkDate(head, err);
}

// The checks that need no database, in their order: a head, a line, each line's price after
// (save) or amount after (input) in document order.
bool clsTallow::checkLinesGiven(Check kind, const db::Recordset &head, const db::Recordset &body, QString &err) {
    auto fail = [&](const char *key) {
        err = text(key);
        return false;
    };
    if (head.isEmpty()) return fail("Y6.Qv.Y671.0090");
    if (body.isEmpty()) return fail("Y6.Qv.DORVEL.13013");
    const LineColumns cols(body);
    for (int r = 0; r < body.RecordCount(); ++r) {
        if (kind == Check::Save) {
            // On save a blank or negative price is refused while a price of 0 passes.
            const QVariant v = cols.at(r, cols.after);
            // a line saved without a price after would set the item's price to 0 at posting
            if (blank(v)) return fail("Y6.Qv.Tallow.NoPriceAfter");
            if (number(v).toDouble() < 0) return fail("Y6.Qv.Y671.0091");
        } else {
            const QVariant v = cols.at(r, cols.amountAfter);
            // While typing, a blank amount is accepted because the line may be unfinished, but an
            // amount that is given must be above 0.
            if (!blank(v) && number(v).toDouble() <= 0) return fail("Y6.Qv.Y671.0097");
        }
    }
    return true;
}

// The checks over lines in a table (the work copy, or the lines a save has just written), each
// one query, in their order.
bool clsTallow::checkLinesStored(Check kind, const QString &table, qint64 id, QString &err, db::Connection &c, bool noFreeItems) {
    // Looks at the rows of one ID in the given table and sets err to the first of four refusals
    // that applies. The table must have the columns of CostJustVouchs. With noFreeItems the caller
    // vouches that the items are on file and track no free items.
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    auto fail = [&](const char *key) {
        err = text(key);
        return false;
    };

    // the four checks in one pass over the lines (each a maximum, so a repeated line changes
    // nothing; sorting out the repeats first cost more than it saved); the refusal is the first
    // in their order.
    // A warehouse (or an item, costed by item) valued otherwise:
    const QString otherValuation = basis != kByInventory ? QStringLiteral("W.cWhValueStyle <> ? AND W.cWhValueStyle <> ?")
                                                         : QStringLiteral("I.cValueType <> ? AND I.cValueType <> ?");
    // A price of 0 counts as missing while typing but not on save. The price is also NULL when no
    // archive row fits the line, as that table is left joined.
    const QString priceMissing = kind == Check::Save ? QStringLiteral("Invc.fInvRCost IS NULL")
                                                     : QStringLiteral("(Invc.fInvRCost IS NULL OR Invc.fInvRCost = 0)");
    // a free item given where the item tracks none, or missing where it tracks one
    // (items on file tracking none: every free item given is wrong, every one matches, and the
    // item is read only for its valuation when costing by item)
    QString wrongFree = QStringLiteral("1 = 0");
    if (kind == Check::Save) {
        wrongFree.clear();
        for (int n = 1; n <= 10; ++n)
            wrongFree += (noFreeItems ? QStringLiteral("%1COALESCE(TA.cFree%2, '') <> ''")
                                      : QStringLiteral("%1(COALESCE(I.bCheckFree%2, 0) <> 0 AND COALESCE(TA.cFree%2, '') = '') "
                                                       "OR (COALESCE(I.bCheckFree%2, 0) = 0 AND COALESCE(TA.cFree%2, '') <> '')"))
                             .arg(n == 1 ? QString() : QStringLiteral(" OR "))
                             .arg(n);
    }
    // Must stay true whenever some part of the query names I. The join is left out only if the
    // free items are skipped and the valuation is taken from the warehouse.
    const bool readsItem = !noFreeItems || basis == kByInventory;
    // The two valuation methods are bound before the ID because their question marks stand in the
    // select list, ahead of the WHERE. The left joins keep a line with unknown codes in the
    // result, which is what lets the last check see it.
    const db::Recordset found = c.query(
        QStringLiteral("SELECT MAX(CASE WHEN %2 THEN 1 ELSE 0 END), MAX(CASE WHEN %3 THEN 1 ELSE 0 END), MAX(CASE WHEN %4 THEN 1 ELSE 0 END), "
                       "MAX(CASE WHEN %5COALESCE(W.cWhCode, '') = '' THEN 1 ELSE 0 END) "
                       "FROM (SELECT cInvCode, cUnitCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, "
                       "cFree10 FROM %1 WHERE ID = ?) TA%6 LEFT JOIN Warehouse W ON W.cWhCode = TA.cUnitCode "
                       "LEFT JOIN InvCheckFreeQv870 Invc ON Invc.cInvCode = TA.cInvCode")
                .arg(table, otherValuation, priceMissing, wrongFree,
                     noFreeItems ? QString() : QStringLiteral("COALESCE(I.cInvCode, '') = '' OR "),
                     readsItem ? QStringLiteral(" LEFT JOIN Inventory I ON I.cInvCode = TA.cInvCode") : QString())
            + (noFreeItems ? QString() : freeItemsMatch(QStringLiteral("I"), QStringLiteral("TA"), QStringLiteral("Invc"))),
        priceMethods() << id);
    // The keys stand in the order of the four result columns. If the ID has no lines, the maxima
    // are NULL, read as 0, and nothing is refused.
    const char *keys[] = {"Y6.Qv.Y671.0092", "Y6.Qv.Y671.0093", "Y6.Qv.Y671.0094", "Y6.Qv.Y671.0095"};
    for (int k = 0; k < 4; ++k)
        if (!found.isEmpty() && found.at(0, k).toInt() == 1) return fail(keys[k]);
    return true;
}

bool clsTallow::checkDate(const db::Recordset &head, QString &err) {
    const QVariant date = field(head, 0, "dCJVDate");
    if (blank(date)) {
        err = text("Y6.Qv.Y671.0096");
        return false;
    }
    // A value that already is a QDate needs no parsing; anything else must be readable by
    // documentDate as text.
    if (date.metaType().id() != QMetaType::QDate && !documentDate(date.toString()).isValid()) {
        err = text("Y6.Qv.DORVEL.08535");
        return false;
    }
    return true;
}

// ---- saving ----------------------------------------------------------------------------------

void clsTallow::saveLines(int voucherMode, qint64 id, const db::Recordset &body, db::Connection &c) {
    // Mode 2 inserts each line that is not marked D. In other modes the mark decides: A inserts, M
    // updates, D deletes, and a line with another mark or none is not written. Each statement is
    // prepared at its first use and then reused for the following lines.
    std::unique_ptr<db::Statement> insert, update, remove;
    const LineColumns cols(body);
    // free items no line gives are left to their default NULL, not bound NULL on every line
    const FreeSet given = cols.givenFree();
    db::Params values;
    for (int r = 0; r < body.RecordCount(); ++r) {
        const QString mark = nullText(cols.at(r, cols.mark)).trimmed().toUpper();
        // a line the user deleted stays deleted, in a new voucher too
        if (mark == QLatin1String("D") && voucherMode == 2) continue;
        if (voucherMode == 2 || mark == QLatin1String("A")) {
            if (!insert) {
                // The column list and the values appended below come from the same set, which
                // keeps names and values in step. The statement is built once because the set
                // holds for the whole body.
                const auto [columns, marks] = lineWriteList(given);
                insert = std::make_unique<db::Statement>(c, QStringLiteral("INSERT INTO CostJustVouchs (ID, %1) VALUES (?, %2)").arg(columns, marks));
            }
            values.clear();
            values << id;
            cols.appendValues(r, given, values);
            insert->execute(values);
        } else if (mark == QLatin1String("M")) {
            if (!update)
                update = std::make_unique<db::Statement>(
                    c, QStringLiteral("UPDATE CostJustVouchs SET cUnitCode = ?, iNum = ?, cInvCode = ?, iCJVBCost = ?, iCJVACost = ?, "
                                      "iPrice = ?, cFree1 = ?, cFree2 = ?, cFree3 = ?, cFree4 = ?, cFree5 = ?, cFree6 = ?, cFree7 = ?, "
                                      "cFree8 = ?, cFree9 = ?, cFree10 = ?, bRandom = ? WHERE ID = ? AND AutoID = ?"));
            // The 17 line values are followed by the two keys of the WHERE. Asking for both ID and
            // AutoID means a line number belonging to another voucher changes nothing.
            update->execute(cols.values(r) << id << number(cols.at(r, cols.autoId)).toLongLong());
        } else if (mark == QLatin1String("D")) {
            if (!remove) remove = std::make_unique<db::Statement>(c, QStringLiteral("DELETE FROM CostJustVouchs WHERE AutoID = ? AND ID = ?"));
            remove->execute({number(cols.at(r, cols.autoId)).toLongLong(), id});
        }
    }
}

bool clsTallow::Save(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, int VoucherMode, QString &sErr, db::ConnectionPtr &conn, bool InTrans,
                     host::CommonLoginPtr &moLogin) {
    db::Connection &c = *conn;
    auto &pub = voucherform::CommonPublic::instance();
    const db::Recordset head = pub.DomToRecordset(HeadDom);
    const db::Recordset body = pub.DomToRecordset(BodyDom);
    auto refuse = [&](const QString &message) {
        sErr = message;
        return false;
    };
    const QString noNumber = text("Y6.Qv.Y671.0080") + QStringLiteral("\r\n") + text("Y6.Qv.Y671.0081");
    bool savepoint = false;
    try {
        // The refusals up to the start of the transaction return directly, as nothing has been
        // written that would need taking back.
        if (!ValidCheckAccounted(HeadDom)) return refuse(text("Y6.Qv.DORVEL.08018"));
        // Read from the XML itself to tell a number that is absent from one that is empty: a head
        // without cCode goes on, while an empty or blank one is refused.
        const pugi::xml_attribute codeAttr = firstRow(HeadDom).attribute("cCode");
        if (codeAttr && QString::fromUtf8(codeAttr.value()).trimmed().isEmpty()) return refuse(noNumber);
        if (body.RecordCount() < 1) return refuse(text("Y6.Qv.DORVEL.13013"));
        const qint64 headId = field(head, 0, "ID").toString().trimmed().toLongLong();
        const QVariant version = field(head, 0, "zkts");
        if (VoucherMode != 2 && !CheckTimeStamp(static_cast<int>(headId), version, kHeadView, conn))
            return refuse(text("Y6.Qv.Y671.00194"));
        // A new voucher without deleted lines and with a valid date has its lines checked where
        // the save writes them, inside its transaction, instead of in a copy made first: the same
        // checks in the same order, and a refusal rolls the lines back. Otherwise (a changed
        // voucher, deleted lines kept in the document, a date the last check refuses) the
        // copy is checked before anything is written.
        bool checkWritten = VoucherMode == 2;
        if (checkWritten) {
            const LineColumns cols(body);
            for (int r = 0; checkWritten && r < body.RecordCount(); ++r)
                checkWritten = nullText(cols.at(r, cols.mark)).trimmed().toUpper() != QLatin1String("D");
            // The message is dropped on purpose. A bad date only sends the voucher to the check on
            // a copy, which reports the date after the lines, so a fault in a line is still named
            // first.
            QString ignored;
            checkWritten = checkWritten && checkDate(head, ignored);
        }
        if (!checkWritten) {
            db::XmlDoc h = HeadDom, b = BodyDom;
            if (!ValidCheck_Save(h, b, sErr, conn)) return false;
        } else if (!checkLinesGiven(Check::Save, head, body, sErr)) {
            return false;
        }

        if (!InTrans) {
            c.BeginTrans();
            ownTransaction_ = true;
        } else if (checkWritten) {
            // a savepoint inside the caller's transaction: a refusal takes back the lines alone
            c.BeginTrans();
            savepoint = true;
        }
        // Ends whichever level was opened here, the savepoint or the own transaction. The flags
        // are cleared before the rollback so that the handler at the end does not roll back a
        // second time if it throws.
        auto undo = [&] {
            if (savepoint || (!InTrans && ownTransaction_)) {
                savepoint = false;
                ownTransaction_ = false;
                c.RollbackTrans();
            }
        };
        QString number = field(head, 0, "cCode").toString();
        // For a voucher that exists, only the memo of the head is written; the other changes are
        // in the lines. The update stands before the lines, so an outdated version stops the save
        // ahead of any line change.
        if (VoucherMode == 1) {
            const QVariant memo = field(head, 0, "cMemo");
            // written under the version read: no row changed means another user saved first
            const int changed = c.execute(QStringLiteral("UPDATE CostJustVouch SET cMemo = ?, zkts = zkts + 1 WHERE ID = ? AND zkts = ?"),
                                          {memo.isNull() ? kEmptyText : memo.toString(), headId,
                                           QString::number(version.toString().trimmed().toDouble(), 'f', 0).toLongLong()});
            // The version was compared once before the transaction, but another user may have
            // saved in between. The throw leads to the handler below, which rolls back and returns
            // the message.
            if (changed == 0) throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.Y671.00194"));
            saveLines(1, headId, body, c);
        } else if (VoucherMode == 2) {
            // A guess at the key the head will get. It fills the ID column on insert and is
            // corrected afterwards if the database hands out another key.
            const int provisional = GetMaxID(conn, true) + 1;
            const QVariant date = field(head, 0, "dCJVDate");
            const QVariant memo = field(head, 0, "cMemo");
            const QVariant maker = field(head, 0, "cMaker");
            const QVariant accounter = field(head, 0, "cAccounter");
            const QVariant template_ = field(head, 0, "VT_ID");
            auto insertHead = [&](const QString &code) {
                const qint64 key = c.insertReturningId(
                    QStringLiteral("INSERT INTO CostJustVouch (dCJVDate, cInvCode, iCJVBCost, iCJVACost, cMemo, cCode, ID, cMaker, cAccounter, "
                                   "VT_ID, VouchType) VALUES (?, NULL, 0, 0, ?, ?, ?, ?, ?, ?, '22') RETURNING AutoID"),
                    {blank(date) ? db::dateParam(moLogin->VoucherDate()) : QVariant(dayText(date)), textOrNull(memo), code, provisional,
                     maker.isNull() ? kEmptyText : maker.toString(), textOrNull(accounter),
                     blank(template_) ? QVariant() : QVariant(template_.toString().trimmed().toInt())});
                // After this the head's ID equals its AutoID. The lines are written with the
                // returned key, and DeleteVoucher finds head and lines by that one number.
                if (key != provisional) c.execute(QStringLiteral("UPDATE CostJustVouch SET ID = AutoID WHERE AutoID = ?"), {key});
                return key;
            };
            qint64 autoId = 0;
            if (checkWritten) {
                // the number is taken only after the checks: until then the head holds a code no
                // one can type, the session's own
                autoId = insertHead(QChar(1) + pub.WorkTableSuffix());
                saveLines(2, autoId, body, c);
                // Reads back the rows just written under the new key, inside the same transaction.
                // On a refusal undo removes head and lines, no voucher number has been taken, and
                // the caller's documents are unchanged.
                if (!checkLinesStored(Check::Save, QStringLiteral("CostJustVouchs"), autoId, sErr, c)) {
                    undo();
                    return false;
                }
            }
            // the number is settled before the head goes in: the number is unique in the table
            auto take = [&] { return GetVouchNum(moLogin, QStringLiteral("22"), pub.DomToRecordset(HeadDom), true, false); };
            if (!IsCodeUnique(-1, number, c)) {
                // numbers held by vouchers entered by hand are passed over
                number = take();
                // Counting the call before the loop, 100 numbers are tried at most. An empty
                // number ends the search at once and is refused below.
                for (int tries = 1; !number.isEmpty() && !IsCodeUnique(-1, number, c) && tries < 100; ++tries) number = take();
            } else if (GetVouchNum(moLogin, QStringLiteral("22"), pub.DomToRecordset(HeadDom), false, false) == number) {
                number = take();
            }
            if (number.trimmed().isEmpty()) throw db::DbError(db::DbError::Kind::Other, noNumber);
            if (checkWritten) {
                // The head has been stored under its temporary code up to here; in the other path
                // it is inserted with the final number straight away.
                c.execute(QStringLiteral("UPDATE CostJustVouch SET cCode = ? WHERE AutoID = ?"), {number, autoId});
            } else {
                autoId = insertHead(number);
                saveLines(2, autoId, body, c);
            }
        }
        getBillBarCode(conn, moLogin->Login()->cAcc_Id(), GetCardNum(22, conn), number, QStringLiteral("22"), QString(),
                       QStringLiteral("CostJustVouch"), QString());
        // The voucher is read back into fresh documents while the transaction is still open. If
        // that fails, the whole save is rolled back and the caller keeps the documents handed in.
        db::XmlDoc newHead = db::newXmlDoc(), newBody = db::newXmlDoc();
        GetDBDom(QStringLiteral("22"), newHead, newBody, number, conn);
        // At most one of the two commits runs: a savepoint exists only inside the caller's
        // transaction, and the other commit only without one. Each flag is cleared before its
        // commit, so the handler does not try to roll back after a commit that failed.
        if (savepoint) {
            savepoint = false;
            c.CommitTrans();
        }
        if (!InTrans && ownTransaction_) {
            ownTransaction_ = false;
            c.CommitTrans();
        }
        HeadDom = newHead;
        BodyDom = newBody;
        return true;
    } catch (const std::exception &e) {
        if (savepoint) {
            savepoint = false;
            // A failing rollback is ignored here so that sErr still reports the first error.
            // Inside the caller's transaction without a savepoint nothing is rolled back, and the
            // caller has to act on the false result.
            try { c.RollbackTrans(); } catch (...) {}
        }
        if (!InTrans && ownTransaction_) {
            ownTransaction_ = false;
            try { c.RollbackTrans(); } catch (...) {}
        }
        // A DbError brings its message as a QString; any other exception offers only what(), which
        // is read as UTF-8.
        const auto *dbError = dynamic_cast<const db::DbError *>(&e);
        sErr = dbError ? dbError->text() : QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace pricejust

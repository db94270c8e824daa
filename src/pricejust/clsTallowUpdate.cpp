// Lines priced against stock: Update turns new prices per item into voucher lines, one per
// warehouse holding the item; DoUpdate recomputes the lines of a saved voucher that way.
#include "pricejust/clsTallow.h"

#include "db/Catalog.h"
#include "db/RecordsetXml.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "messages/MessageService.h"
#include "pricejust/TallowInternal.h"

namespace pricejust {

using namespace detail;
using messages::text;

namespace {

// The voucher lines Update writes, in their order.
const QString kResultColumns =
    QStringLiteral("AutoID INTEGER, ID INTEGER, cBVenCode VARCHAR(30), cUnitCode VARCHAR(20), cWhName VARCHAR(255), cInvCode VARCHAR(60), "
                   "cInvName VARCHAR(255), cInvStd VARCHAR(255), cinvaddcode VARCHAR(255), cFree1 VARCHAR(120), cFree2 VARCHAR(120), "
                   "cFree3 VARCHAR(120), cFree4 VARCHAR(120), cFree5 VARCHAR(120), cFree6 VARCHAR(120), cFree7 VARCHAR(120), "
                   "cFree8 VARCHAR(120), cFree9 VARCHAR(120), cFree10 VARCHAR(120), iperiod INTEGER, iCJVBCost NUMERIC(38,10), "
                   "iCJVACost NUMERIC(38,10), iNum NUMERIC(38,10), iCJVBPrice NUMERIC(38,2), iCJVAPrice NUMERIC(38,2), "
                   "iCJVPrice NUMERIC(38,2), bRandom SMALLINT, editprop VARCHAR(2)");

// The batch filter as SQL over bound values: each condition's column from the allow-list, its
// operator from a fixed set; "like" matches the value as a literal prefix.
QString batchFilter(const QVariant &filter, db::Params &params) {
    // Built once and kept in lower case, because a requested column is trimmed and lowered before
    // it is looked up here. A listed name must also be one the batch statement knows by its
    // aliases, inventory and invcheckfreeqv870.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("inventory.cinvcode"), QStringLiteral("inventory.cinvccode"), QStringLiteral("inventory.cinvname"),
                      QStringLiteral("inventory.cinvaddcode"), QStringLiteral("inventory.cinvstd"), QStringLiteral("inventory.cinvmnemcode"),
                      QStringLiteral("inventory.cvaluetype"), QStringLiteral("invcheckfreeqv870.cinvcode")};
        for (int n = 1; n <= 10; ++n) c << QStringLiteral("invcheckfreeqv870.cfree%1").arg(n);
        return c;
    }();
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),   QStringLiteral("<="),
                                       QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("like")};
    QString sql;
    for (const QVariant &item : filter.toList()) {
        // An entry that is no map gives empty texts here and so ends in the error below.
        const QVariantMap m = item.toMap();
        const QString column = m.value(QStringLiteral("column")).toString().trimmed().toLower();
        const QString op = m.value(QStringLiteral("op")).toString().trimmed().toLower();
        // Column and operator go into the SQL as text, as neither can be bound, so both must be
        // found in the lists before anything is appended. An unknown one stops the whole batch;
        // leaving the condition out instead would widen it to more items.
        if (!columns.contains(column) || !operators.contains(op))
            throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.BadFilter", {column, op}));
        const QString value = m.value(QStringLiteral("value")).toString();
        if (op == QLatin1String("like")) {
            // The literal yields a single backslash as the escape character, which has to agree
            // with the one db::likeStartsWith puts into the pattern.
            sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'").arg(column);
            params << db::likeStartsWith(value);
        } else {
            // Each piece starts with AND, so the result can be hung on an existing WHERE and an
            // empty list adds nothing. Column inventory.cinvcode, operator >= and value A1 give "
            // AND inventory.cinvcode >= ?" with A1 bound.
            sql += QStringLiteral(" AND %1 %2 ?").arg(column, op);
            params << value;
        }
    }
    return sql;
}

} // namespace

// Hands the list out of the unnamed namespace, so that a table made elsewhere can have the column
// order priceLines fills by position.
QString detail::resultColumns() { return kResultColumns; }

// Condenses the saved lines of voucher `id` to one row per item and used free items, the form
// priceLines takes as its resource. The voucher has a line per warehouse, and priceLines spreads
// the item over the warehouses again from the stock, so the repeated lines must fold into one here
// or the stock would be counted once for each of them.
void detail::fillRefreshInput(db::Connection &c, const QString &table, qint64 id, int priceDigits, bool noFreeItems) {
    QString frees, empty;
    for (int n = 1; n <= 10; ++n) {
        frees += QStringLiteral(", ") + usedFree(QStringLiteral("Inv"), QStringLiteral("OT"), n);
        empty += QStringLiteral(", ''");
    }
    // A negative priceDigits leaves the saved price as it is. The lines of an item should share
    // one price; where they differ, the highest is taken.
    const QString price = priceDigits < 0 ? QStringLiteral("MAX(OT.iCJVACost)") : QStringLiteral("round(MAX(OT.iCJVACost), %1)").arg(priceDigits);
    // A line with bRandom 0 got its warehouse from the stock and gives it up here, to be found
    // again; any other line keeps its warehouse, and MAX prefers a code to the empty text. The
    // insert names no columns, so the order must stay warehouse, item, bRandom, price, ten free
    // items. Without free items the join to Inventory is not needed and ten empty texts fill the
    // places.
    const QString sql = noFreeItems ? QStringLiteral("INSERT INTO %1 SELECT MAX(CASE WHEN OT.bRandom = 0 THEN '' ELSE OT.cUnitCode END), OT.cInvCode, "
                                                     "MAX(OT.bRandom), %2%3 FROM CostJustVouchs OT WHERE OT.ID = ? GROUP BY OT.cInvCode")
                                          .arg(table, price, empty)
                                    : QStringLiteral("INSERT INTO %1 SELECT MAX(CASE WHEN OT.bRandom = 0 THEN '' ELSE OT.cUnitCode END), OT.cInvCode, "
                                                     "MAX(OT.bRandom), %3%2 FROM CostJustVouchs OT LEFT JOIN Inventory Inv "
                                                     "ON Inv.cInvCode = OT.cInvCode WHERE OT.ID = ? GROUP BY OT.cInvCode%2")
                                          .arg(table, frees, price);
    c.execute(sql, {id});
}

// True when no line's item has any of the ten free item flags set. A null flag and an item missing
// from Inventory both count as tracking, so a doubtful voucher takes the longer way through the
// free items. A voucher without lines gives true as well.
bool detail::linesTrackNoFreeItem(db::Connection &c, qint64 id) {
    QString tracks;
    for (int n = 1; n <= 10; ++n)
        tracks += QStringLiteral("%1COALESCE(I.bCheckFree%2, 1) <> 0").arg(n == 1 ? QString() : QStringLiteral(" OR ")).arg(n);
    // LIMIT 1 is enough, since one tracking line already decides the answer.
    return c.query(QStringLiteral("SELECT 1 FROM CostJustVouchs L LEFT JOIN Inventory I ON I.cInvCode = L.cInvCode WHERE L.ID = ? AND (%1) LIMIT 1")
                       .arg(tracks),
                   {id})
        .isEmpty();
}

// Leaves the LineSource at its defaults; code that filled the resource itself calls priceLines and
// says what it knows about the rows.
void clsTallow::Update(const QString &ResourceTableName, const QString &ResultTableName, host::CommonLoginPtr &moLogin,
                       db::ConnectionPtr &conn, int ID, bool IsCheck) {
    priceLines(ResourceTableName, ResultTableName, moLogin, conn, ID, IsCheck, {});
}

// Builds one INSERT ... SELECT: the inner query TT sums the stock per item, free items, price and
// warehouse, and the outer one adds warehouse names, archive price and amounts. The resource must
// hold an item with its free items once: two equal rows would both join the same stock and double
// the quantity, and two with different prices would each take all of it.
void clsTallow::priceLines(const QString &ResourceTableName, const QString &ResultTableName, host::CommonLoginPtr &moLogin,
                           db::ConnectionPtr &conn, int ID, bool IsCheck, const LineSource &source) {
    // Bound by position, not by name: the order here must follow the fields of LineSource, or the
    // flags change places without a compile error.
    const auto [keysOnly, maskedResource, resultReady, archiveInResource, noFreeItems] = source;
    db::Connection &c = *conn;
    // Both table names are put into the SQL as text further down, so these calls have to come
    // before the first statement that uses them.
    requireWorkTable(c, ResourceTableName);
    requireWorkTable(c, ResultTableName);
    const bool standardCosting = optionTrue(ReadOption(QStringLiteral("Kj"), QStringLiteral("bRLOrST"), c));
    // Three cases come of this value: by inventory, by warehouse, and anything else, which is
    // treated as by department.
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    const int q = digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt"), c), "iStrsQuanDecDgt");
    const int p = digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c), "iStrsPriDecDgt");
    const auto login = moLogin->Login();
    const bool byInventory = basis == kByInventory;
    // Holds two placeholders, so wherever this text is added priceMethods() must be added to the
    // values at the same point.
    const QString priced = QStringLiteral("(SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN (?, ?))");

    // The stock of each item and free items per warehouse (no separate work table: the rows go
    // straight into the result through one statement).
    db::Params tp;
    // `frees` goes into the select list and `freeGroup` into GROUP BY; both must be made from the
    // same expression, or the database refuses the ungrouped column.
    QString frees, freeGroup;
    // a resource the service masked holds the used free items already, unless costing by
    // inventory, where an item valued otherwise joins no flags and uses none
    // (a resource of items that track none holds empty texts, whatever the costing: they are
    // written as such and group nothing)
    const bool asGiven = maskedResource && !byInventory;
    for (int n = 1; n <= 10; ++n) {
        if (noFreeItems) {
            frees += QStringLiteral(", '' AS cFree%1").arg(n);
            continue;
        }
        // When the texts are taken as given, the expression is the bare column; otherwise the
        // item's flags in Inv decide.
        const QString e = asGiven ? QStringLiteral("NT.cFree%1").arg(n) : usedFree(QStringLiteral("Inv"), QStringLiteral("NT"), n);
        frees += QStringLiteral(", %1 AS cFree%2").arg(e).arg(n);
        freeGroup += QStringLiteral(", ") + e;
    }
    // A stock row's own warehouse wins. Without a stock row, or with one that has no warehouse,
    // the resource row's warehouse stands in, and noStock marks the group with 1.
    const QString wh = QStringLiteral("CASE WHEN COALESCE(S.cWhCode, '') = '' THEN NT.cWhCode ELSE S.cWhCode END");
    const QString noStock = QStringLiteral("CASE WHEN COALESCE(S.cWhCode, '') = '' THEN 1 ELSE 0 END");
    // An item without stock rows still forms a group through the left join, and the COALESCE makes
    // its quantity and amount 0 instead of null.
    const QString qty = QStringLiteral("round(SUM(COALESCE(S.iAInQuantity, 0) - COALESCE(S.iAOutQuantity, 0)), %1)").arg(q);
    const QString after = QStringLiteral("round(MAX(NT.iCJVACost), %1)").arg(p);
    // Amounts are rounded to 2 digits row by row before they are summed, so the total is that of
    // the rounded rows: two receipts of 1.004 give 2.00, not 2.01.
    const QString before = QStringLiteral("round(SUM(round(COALESCE(S.iAInPrice, 0), 2)) - SUM(round(COALESCE(S.iAOutPrice, 0), 2)), 2)");
    // the item's names only where they are shown; they depend on the item alone, so the groups
    // are the same
    const QString names = keysOnly ? QStringLiteral("NULL AS cInvName, NULL AS cInvStd, NULL AS cInvAddCode")
                                   : QStringLiteral("Inv.cInvName, Inv.cInvStd, Inv.cInvAddCode");
    // The outer query reads TT by column name, so the order here is free. MAX around iPeriod
    // merely satisfies the grouping: the WHERE below lets through nothing but 0.
    QString tt = QStringLiteral("SELECT NT.cInvCode, %3, %1 AS cWhCode, MAX(NT.bRandom) AS bRandom, "
                                "%2 AS iCJVACost")
                     .arg(wh, after, names)
                 + frees
                 + QStringLiteral(", %5 AS iCJVBCost, MAX(COALESCE(D.iPeriod, 0)) AS iperiod, %1 AS iNum, %2 AS iCJVBPrice, "
                                  "%3 AS bNewRandom FROM %4 NT LEFT JOIN Inventory Inv ON Inv.cInvCode = NT.cInvCode")
                       .arg(qty, before, noStock, ResourceTableName,
                            archiveInResource ? QStringLiteral("MAX(NT.iCJVBCost)") : QStringLiteral("CAST(NULL AS NUMERIC(38,10))"));
    // In the ON clause, not in WHERE: an item valued by another method stays in the result, but
    // without its Inventory columns.
    if (byInventory) {
        tt += QStringLiteral(" AND Inv.cValueType IN (?, ?)");
        tp << priceMethods();
    }
    // The stock conditions up to the next join also belong to ON. Moved to WHERE they would drop
    // the items without matching stock, which are meant to get a line with quantity 0.
    tt += QStringLiteral(" LEFT JOIN Qv_Subsidiary S ON S.cInvCode = NT.cInvCode AND S.cVouType <> '33'")
          + (noFreeItems ? QString() : freeItemsMatch(QStringLiteral("Inv"), QStringLiteral("NT"), QStringLiteral("S")))
          + QStringLiteral(" AND S.iYear = ? AND COALESCE(S.cBusType, '') NOT IN (?, ?)");
    // From here on the values must be added in the order their placeholders appear in the text.
    // The COALESCE before NOT IN keeps stock rows whose cBusType is null, which the bare
    // comparison would lose.
    tp << login->iYear() << QStringLiteral("直运销售") << QStringLiteral("直运采购");
    if (!byInventory) {
        tt += QStringLiteral(" AND S.cWhCode IN ") + priced;
        tp << priceMethods();
    }
    // With this option on, the stock is that at the start of the login month: for month 5 the rows
    // of months below 5 count. Otherwise the whole login year counts.
    if (standardCosting) {
        tt += QStringLiteral(" AND S.iMonth < ?");
        tp << login->iMonth();
    }
    // Grouped to one row per item so that the join cannot multiply the stock rows.
    tt += QStringLiteral(" LEFT JOIN (SELECT cInvCode, MAX(COALESCE(iPeriod, 0)) AS iPeriod FROM Qv_Summary WHERE iYear = ? AND iMonth = ? "
                           "AND COALESCE(iDirect, 0) = 0 AND cInvCode IN (SELECT cInvCode FROM %1)")
                .arg(ResourceTableName);
    tp << login->iYear() << login->iMonth();
    // Costing by warehouse or department looks only at the summaries of qualifying warehouses or
    // their departments. As D knows the item alone, one closed summary row among them takes the
    // item out in all its warehouses.
    if (!byInventory) {
        tt += basis == kByWarehouse ? QStringLiteral(" AND cWhCode IN ") + priced
                                    : QStringLiteral(" AND cDepCode IN (SELECT cDepCode FROM Warehouse WHERE cWhValueStyle IN (?, ?))");
        tp << priceMethods();
    }
    // Items closed in the login month are left out without an error; DoUpdate therefore makes its
    // own check first. Price, warehouse and the noStock mark are group keys because the select
    // list uses them outside an aggregate or needs them apart.
    tt += QStringLiteral(" GROUP BY cInvCode) D ON D.cInvCode = NT.cInvCode WHERE COALESCE(D.iPeriod, 0) = 0 GROUP BY NT.cInvCode")
          + (keysOnly ? QString() : QStringLiteral(", Inv.cInvStd, Inv.cInvAddCode, Inv.cInvName"))
          + QStringLiteral(", NT.iCJVACost") + freeGroup + QStringLiteral(", ") + wh + QStringLiteral(", ") + noStock;

    db::Params rp;
    QString unit, name, random, from;
    // both summaries only over the resource's items: an import calls this once a voucher
    const QString whinv = QStringLiteral("LEFT JOIN (SELECT MAX(cwhcode) AS cwhcode, cinvcode AS cwhinvcode FROM whinvcontrapose "
                                         "WHERE cinvcode IN (SELECT cInvCode FROM %1) GROUP BY cinvcode) whinv ON whinv.cwhinvcode = TT.cInvCode")
                              .arg(ResourceTableName);
    if (!IsCheck) {
        // an item without stock rows: the resource row's warehouse, else the item's assigned one,
        // else the first warehouse that qualifies (none qualifying: no line)
        unit = QStringLiteral("CASE WHEN COALESCE(TT.cWhCode, '') = '' THEN COALESCE(whinv.cwhcode, RdmWH.cWhCode) ELSE TT.cWhCode END");
        name = QStringLiteral("CASE WHEN COALESCE(TT.cWhCode, '') = '' AND COALESCE(whinv.cwhcode, '') = '' THEN RdmWH.cWhName "
                              "ELSE Wh.cWhName END");
        random = QStringLiteral("TT.bNewRandom");
        // The CROSS JOIN puts the one chosen warehouse beside each row. If no warehouse qualifies,
        // its side is empty and the statement writes no lines at all, even for items with stock.
        from = QStringLiteral(" CROSS JOIN (SELECT cWhCode, cWhName FROM Warehouse")
               + (byInventory ? QString() : QStringLiteral(" WHERE cWhValueStyle IN (?, ?)"))
               + QStringLiteral(" ORDER BY cWhCode LIMIT 1) RdmWH ") + whinv + QStringLiteral(" LEFT JOIN Warehouse Wh ON Wh.cWhCode = ")
               + unit;
        // Two separate pushes, as the methods are bound twice: first for RdmWH, then for the join
        // that fetches the name.
        if (!byInventory) rp << priceMethods();
        if (!byInventory) {
            from += QStringLiteral(" AND Wh.cWhValueStyle IN (?, ?)");
            rp << priceMethods();
        }
    } else {
        // the form posting compares with: no warehouse of the service's choosing
        unit = QStringLiteral("COALESCE(TT.cWhCode, COALESCE(whinv.cwhcode, ''))");
        name = keysOnly ? QStringLiteral("NULL") : QStringLiteral("CASE WHEN COALESCE(TT.cWhCode, '') = '' THEN '' ELSE Wh.cWhName END");
        random = QStringLiteral("TT.bRandom");
        from = QStringLiteral(" ") + whinv;
        if (!byInventory) {
            // This extends the ON clause that `whinv` ends with, so an assigned warehouse that
            // does not qualify is treated as none and the line remains.
            from += QStringLiteral(" AND whinv.cwhcode IN ") + priced;
            rp << priceMethods();
        }
        if (!keysOnly) from += QStringLiteral(" LEFT JOIN Warehouse Wh ON Wh.cWhCode = TT.cWhCode");
    }
    // the archive's price of each line, looked up once the stock is summed: joined before, a
    // second archive row of the item and free items (the archive has no unique key) would count
    // the stock twice; the line's free items are those the item tracks already
    db::Params bp;
    QString archive = QStringLiteral("TT.iCJVBCost");
    // With keysOnly the lookup is left out as well; unless the resource brought the price along,
    // iCJVBCost is then null.
    if (!keysOnly && !archiveInResource) {
        archive = archivePrice(QStringLiteral("TT"), byInventory ? QStringLiteral(" AND AI.cValueType IN (?, ?)") : QString());
        if (byInventory) bp << priceMethods();
    }
    QString outFrees;
    for (int n = 1; n <= 10; ++n) outFrees += QStringLiteral(", TT.cFree%1").arg(n);
    // Inserted by position, so the select list must follow kResultColumns from AutoID to editprop.
    // With iNum 10, iCJVACost 3.46 and iCJVBPrice 30.00, iCJVAPrice becomes 34.60 and iCJVPrice
    // 4.60. A null new price leaves both null.
    const QString sql = QStringLiteral("INSERT INTO %1 SELECT NULL, CAST(? AS INTEGER), NULL, %2, %3, TT.cInvCode, TT.cInvName, TT.cInvStd, TT.cInvAddCode")
                            .arg(ResultTableName, unit, name)
                        + outFrees
                        // the amounts from the group's rounded figures, each rounding done once a group
                        // (on SQLite a rounding to digits costs a formatted print and a parse)
                        + QStringLiteral(", TT.iperiod, %2, TT.iCJVACost, TT.iNum, TT.iCJVBPrice, round(TT.iNum * TT.iCJVACost, 2), "
                                         "round(round(TT.iNum * TT.iCJVACost, 2) - TT.iCJVBPrice, 2), %1, 'A' FROM (")
                              .arg(random, archive)
                        + tt + QStringLiteral(") TT") + from;
    db::Params all;
    // The order of the placeholders in the finished text: the ID and the archive price in the
    // select list, then the inner query, then the warehouse joins. A placeholder added to one part
    // needs its value in that part's list.
    all << ID << bp << tp << rp;
    if (resultReady) {
        // made empty by the caller just now
    } else if (keep_ && keptTables_.contains(ResultTableName, Qt::CaseInsensitive)) {
        // kept between calls: emptied, no schema change
        c.execute(QStringLiteral("DELETE FROM %1").arg(ResultTableName));
    } else {
        db::dropTableIfExists(c, ResultTableName);
        c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(ResultTableName, kResultColumns));
    }
    c.execute(sql, all);
}

// Puts the recomputed body into ABodyDom and leaves CostJustVouchs itself unchanged. A refusal
// returns false with Err set; a head without a usable ID throws instead.
bool clsTallow::DoUpdate(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, bool InTrans,
                         QString &Err) {
    db::Connection &c = *conn;
    auto &pub = voucherform::CommonPublic::instance();
    db::WorkTables work(c, pub.WorkTableSuffix());
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    bool result = true;
    const db::Recordset head = pub.DomToRecordset(AHeadDom);
    const int accounter = head.indexOf(QStringLiteral("cAccounter"));
    // A head without the cAccounter column, or with it empty, passes this test.
    if (!head.isEmpty() && accounter >= 0 && !head.at(0, accounter).toString().isEmpty()) {
        Err = text("Y6.Qv.Y671.0088");
        result = false;
    }
    if (result) {
        const int idColumn = head.indexOf(QStringLiteral("ID"));
        bool ok = false;
        // `ok` stays false for an empty head and for a missing ID column too, so these end in the
        // same error as a text that is no number.
        const int id = head.isEmpty() || idColumn < 0 ? 0 : head.at(0, idColumn).toString().trimmed().toInt(&ok);
        if (!ok) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotANumber", {QStringLiteral("ID")}));
        const auto login = moLogin->Login();
        // a saved line whose item (and warehouse, unless costing by inventory) is closed in the login month
        QString closed = QStringLiteral("SELECT 1 FROM CostJustVouchs L JOIN (SELECT S.cInvCode, %1MAX(COALESCE(S.iPeriod, 0)) AS iPeriod "
                                        "FROM Qv_Summary S %2WHERE S.iYear = ? AND S.iMonth = ? AND COALESCE(S.iDirect, 0) = 0 "
                                        "GROUP BY S.cInvCode%3) M ON M.cInvCode = L.cInvCode%4 WHERE L.ID = ? AND M.iPeriod = 1 LIMIT 1");
        // The four places take the extra key column, the join to Warehouse, the extra grouping and
        // the extra match. By inventory they stay empty, and one closed summary row of the item is
        // enough; otherwise the line's own warehouse must match, by department through the
        // warehouses of that department.
        if (basis == kByInventory)
            closed = closed.arg(QString(), QString(), QString(), QString());
        else if (basis == kByWarehouse)
            closed = closed.arg(QStringLiteral("S.cWhCode, "), QString(), QStringLiteral(", S.cWhCode"),
                                QStringLiteral(" AND M.cWhCode = L.cUnitCode"));
        else
            closed = closed.arg(QStringLiteral("W.cWhCode, "), QStringLiteral("JOIN Warehouse W ON W.cDepCode = S.cDepCode "),
                                QStringLiteral(", W.cWhCode"), QStringLiteral(" AND M.cWhCode = L.cUnitCode"));
        // One closed line refuses the whole voucher. Without this, priceLines would leave the item
        // out and the body below would still mark its saved line for deletion.
        if (!c.query(closed, {login->iYear(), login->iMonth(), id}).isEmpty()) {
            Err = text("Y6.Qv.Y671.0089");
            result = false;
        } else {
            const QString prices = work.create(QStringLiteral("NewTable_"), kResourceColumns);
            fillRefreshInput(c, prices, id);
            const QString lines = work.create(QStringLiteral("ResultTable_"), kResultColumns);
            // The flags hold because fillRefreshInput has already reduced the free items to the
            // used ones, and `lines` was created just above.
            priceLines(prices, lines, moLogin, conn, id, false, {.maskedResource = true, .resultReady = true});
            // The body replaces the voucher's lines: the new ones come marked 'A' with no AutoID,
            // the saved ones follow marked 'D' with theirs. The second SELECT must keep the column
            // order of kResultColumns, with NULL where the saved table gives nothing.
            ABodyDom = db::queryToDom(
                c, QStringLiteral("SELECT * FROM %1 UNION ALL SELECT AutoID, ID, cBVenCode, cUnitCode, NULL, cInvCode, NULL, NULL, NULL, "
                               "cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, NULL, iCJVBCost, "
                               "iCJVACost, iNum, NULL, NULL, NULL, bRandom, 'D' FROM CostJustVouchs WHERE ID = ?")
                    .arg(lines),
                {id});
        }
    }
    // After queryToDom, which still reads these tables.
    work.dropAll();
    if (!InTrans && ownTransaction_) {
        // Cleared before the commit, so a commit that throws does not leave the flag set. This
        // also runs after a refusal; with InTrans the transaction is left to the caller.
        ownTransaction_ = false;
        c.CommitTrans();
    }
    return result;
}

// Prices a whole range of items at once: the archive rows that pass the filter become the
// resource, iBanchStyle decides where the new price comes from, and priceLines makes the lines.
// Nothing is saved; the lines go back in BodyDom.
void clsTallow::BatchJustPCost(QVariant &sWhere, double &newRcost, int iBanchStyle, db::XmlDoc &BodyDom, host::CommonLoginPtr &moLogin,
                               db::ConnectionPtr &conn, const QVariant &dPurDateFrom, const QVariant &dPurDateTo, double iRate) {
    db::Connection &c = *conn;
    auto &pub = voucherform::CommonPublic::instance();
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    const int p = digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c), "iStrsPriDecDgt");
    // text is never taken as a condition: only the empty one, which comes back as " 1=1 "
    if (sWhere.metaType().id() != QMetaType::QVariantList) {
        const QString given = sWhere.toString().trimmed();
        if (!given.isEmpty() && given != QLatin1String("1=1"))
            throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.BadFilter", {given, QString()}));
    }
    // Kept apart from `params`, because the filter is built first but its placeholders stand last
    // in the statement.
    db::Params filterParams;
    const QString filter = batchFilter(sWhere, filterParams);
    // An empty list comes back as this text too. It is accepted again on a further call, as the
    // test above trims it to 1=1.
    if (filter.isEmpty()) sWhere = QStringLiteral(" 1=1 ");

    db::Params params;
    QString price, join;
    switch (iBanchStyle) {
    case 1:
        price = QStringLiteral("round(inventory.iInvNCost, %1)").arg(p);
        break;
    case 2: {
        QString frees;
        for (int n = 1; n <= 10; ++n) frees += QStringLiteral(", S.cFree%1").arg(n);
        // The average weighted by quantity: 10 pieces for 25.00 and 30 for 95.00 give 120 / 40 =
        // 3.00. The factor 1.0 prevents a whole-number division, and a quantity sum of 0 gives
        // null instead of dividing. Items without a settlement in the range, both end dates
        // included, keep their row with a null price.
        join = QStringLiteral(" LEFT JOIN (SELECT S.cInvCode%1, CASE WHEN SUM(COALESCE(S.iSVQuantity, 0)) = 0 THEN NULL "
                              "ELSE SUM(COALESCE(S.iSVPrice, 0)) * 1.0 / SUM(COALESCE(S.iSVQuantity, 0)) END AS iSVCost "
                              "FROM PurSettleVouchs S JOIN PurSettleVouch H ON H.PSVID = S.PSVID WHERE H.dSVDate BETWEEN ? AND ? "
                              "GROUP BY S.cInvCode%1) PurSettleVouchs ON PurSettleVouchs.cInvCode = invcheckfreeqv870.cInvCode")
                   .arg(frees)
               + freeItemsMatch(QStringLiteral("inventory"), QStringLiteral("PurSettleVouchs"), QStringLiteral("invcheckfreeqv870"));
        params << db::dateParam(dPurDateFrom.toDate()) << db::dateParam(dPurDateTo.toDate());
        price = QStringLiteral("round(PurSettleVouchs.iSVCost, %1)").arg(p);
        break;
    }
    case 3:
        // The archive price times the rate: 20 with iRate 1.1 gives 22.
        price = QStringLiteral("round(invcheckfreeqv870.fInvRCost * CAST(? AS NUMERIC(38,10)), %1)").arg(p);
        params << iRate;
        break;
    default:
        // Any other style sets one price for all chosen items. A negative newRcost means no new
        // price and gives null, while 0 is a price like others; the value is added only when the
        // text has its placeholder.
        price = newRcost < 0 ? QStringLiteral("CAST(NULL AS NUMERIC(38,10))") : QStringLiteral("round(CAST(? AS NUMERIC(38,10)), %1)").arg(p);
        if (newRcost >= 0) params << newRcost;
    }
    // one row an item and the free items it tracks, however many archive rows share them (the
    // archive has no unique key): two would each take the item's whole stock
    QString frees;
    for (int n = 1; n <= 10; ++n) frees += QStringLiteral(", ") + usedFree(QStringLiteral("inventory"), QStringLiteral("invcheckfreeqv870"), n);

    // each row's archive price (the highest of its group) goes with it, so the lines need not look
    // it up again; not when the filter picks archive rows by a free item, which may leave some of
    // a group's rows out
    bool byFree = false;
    for (const QVariant &item : sWhere.toList())
        byFree = byFree || item.toMap().value(QStringLiteral("column")).toString().trimmed().toLower().startsWith(QLatin1String("invcheckfreeqv870.cfree"));
    db::WorkTables work(c, pub.WorkTableSuffix());
    const QString condition = work.create(QStringLiteral("ConditionTable_"), kResourceColumns + QStringLiteral(", iCJVBCost NUMERIC(38,10)"));
    // An empty warehouse and bRandom 0 leave the choice of warehouse to priceLines. Here the
    // columns are named, as iCJVBCost was appended to the usual ones. The conditions on inventory
    // also drop archive rows whose item does not exist, despite the left join.
    QString sql = QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, bRandom, iCJVACost, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, "
                                 "cFree7, cFree8, cFree9, cFree10, iCJVBCost) SELECT '', invcheckfreeqv870.cInvCode, 0, MAX(%2)%3, "
                                 "MAX(invcheckfreeqv870.fInvRCost) FROM InvCheckFreeQv870 "
                                 "invcheckfreeqv870 LEFT JOIN Inventory inventory ON inventory.cInvCode = invcheckfreeqv870.cInvCode")
                      .arg(condition, price, frees)
                  + join
                  + QStringLiteral(" WHERE invcheckfreeqv870.fInvRCost IS NOT NULL AND inventory.bService = 0 AND inventory.bInvType = 0 "
                                   "AND COALESCE(inventory.bPTOModel, 0) = 0");
    if (basis == kByInventory) {
        sql += QStringLiteral(" AND inventory.cValueType IN (?, ?)");
        params << priceMethods();
    }
    // The filter must come before GROUP BY, and its values after those of the price, the join and
    // the costing condition.
    sql += filter + QStringLiteral(" GROUP BY invcheckfreeqv870.cInvCode") + frees;
    params << filterParams;
    c.execute(sql, params);
    // PostgreSQL would plan the pricing by the empty table's counts: at 20,000 items its groups
    // then spill to disk
    db::analyseWorkTable(c, condition, db::Sample().of({QStringLiteral("cInvCode")}).smallSample());
    const QString lines = work.create(QStringLiteral("BatchResultTable_"), kResultColumns);
    // No voucher exists yet, so the lines carry -1 as their ID. When archiveInResource is false,
    // priceLines looks the archive price up itself.
    priceLines(condition, lines, moLogin, conn, -1, false, {.maskedResource = true, .resultReady = true, .archiveInResource = !byFree});
    // Fixes the order of the lines, with an item's warehouses next to each other.
    QString order = QStringLiteral("cInvCode");
    for (int n = 1; n <= 10; ++n) order += QStringLiteral(", cFree%1").arg(n);
    BodyDom = db::queryToDom(c, QStringLiteral("SELECT * FROM %1 ORDER BY %2, cUnitCode").arg(lines, order));
    work.dropAll();
}

} // namespace pricejust

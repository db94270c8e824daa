/*
 * Builds, pages, totals and edits the list of a year's opening rows and their split into cost
 * items, working in tables on the caller's connection. A first load fills the work rows and their
 * lines, numbers the filtered list in PageTempTable and then cuts out a page by id range; later
 * loads reuse those tables with the current page number. Each page becomes three documents: the
 * rows, their sums per cost item, and the item details. Totals and edits read the same tables, so
 * they need a first load on the same connection, with year_ and fromQC_ unchanged since then.
 */
#include "itemopening/SeedbookSO.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "itemopening/SeedbookTables.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"
#include "worktables/clsCreateTmpTable.h"

#include <QRegularExpression>

namespace seedbook {

namespace {

// Bound beside valueStyle_ in InitAccountArea, so it has to stay character for character what the
// option and the SQL use.
const QString kByInventory = QStringLiteral("按存货核算");

// Goes through toInt, so " 2 " gives 2, while an empty text or "2.5" raises instead of silently
// becoming 0 decimals.
int sbOptionNumber(db::Connection &c, const char *module, const char *name) {
    const QString text = suite::ClsQvPub::GetAccInformation(QString::fromLatin1(module), QString::fromLatin1(name), c).trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.BadOption", {QString::fromLatin1(name), text}));
    return v;
}

// The list of the current page: ids above `from`, at most `to`.
struct PageBounds {
    qint32 from, to;
};
// Page 3 of size 30 gives from 60 and to 90, that is ids 61 to 90. Page 0 gives -30 and 0, which
// matches nothing because ids start at 1.
PageBounds sbPageBounds(qint32 page, qint32 size) {
    const qint64 from = (qint64(page) - 1) * size, to = qint64(page) * size;
    // The products are formed in 64 bits so that this test sees the true value: page 100000 of
    // size 30000 ends at 3000000000, beyond 32 bits, and raises rather than wrapping round to a
    // wrong range.
    if (from < INT32_MIN || from > INT32_MAX || to < INT32_MIN || to > INT32_MAX)
        throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.Overflow", {QString::number(page), QString::number(size)}));
    return {qint32(from), qint32(to)};
}

} // namespace

// Serves the 16-bit getters over the 32-bit fields: 32767 passes, 32768 raises instead of turning
// negative.
short SeedbookSO::narrow(qint32 v) {
    if (v < -32768 || v > 32767) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.Overflow16", {QString::number(v)}));
    return short(v);
}

// Both tables are asked for because they are made in two steps: InitAccountArea makes the work
// rows and BuildPageTable the list. A connection that got through just the first step still counts
// as having no work area.
void SeedbookSO::requireWorkArea(db::Connection &c) {
    if (!db::tableExists(c, areaTable(QStringLiteral("Qv_AccountArea"))) || !db::tableExists(c, ownTable(QStringLiteral("PageTempTable"))))
        throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.NoWorkArea"));
}

// The order matters: tables first, then the options, then the rows, and last the lines, which take
// their AreaID from the rows.
void SeedbookSO::InitAccountArea(db::Connection &c) {
    {
        worktables::clsCreateTmpTable builder;
        // the work rows are written at once below: no index but the keys to keep up meanwhile
        builder.CreateTempTableOfAccAreaForFill(c);
        builder.GetDataToTempTable(c, year_, QString(), QString());
    }
    // Read again at every build, so a changed option shows from the next first load on; paging in
    // between keeps the decimals it began with.
    quantityDecimals_ = sbOptionNumber(c, "Vx", "iStrsQuanDecDgt");
    priceDecimals_ = sbOptionNumber(c, "Vx", "iStrsPriDecDgt");
    // Must be set before the row insert below, which binds it twice.
    valueStyle_ = suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), c);

    // ADD COLUMN fails on a column that is already there, so this step relies on the builder
    // having just made the table afresh.
    const QString data = areaTable(QStringLiteral("Qv_Data_Subsidiary"));
    // the ledger's account columns the shared staging layout lacks, as wide as the ledger's
    for (const char *col : {"cmaterialhead VARCHAR(40)", "cprocesshead VARCHAR(40)"})
        c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(data, QLatin1String(col)));

    // fromQC_ selects the row table, the item table and the key column joining them. Paging and
    // saving ask again with the same flag, so changing it without a new first load would mix one
    // source's work rows with the other's tables.
    const OpeningTables t = openingTables(fromQC_);
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    // The values are bound by position. The last two belong to the condition written here, the
    // year and the excluded business type; the eight before them go to the placeholders areaInsert
    // puts ahead of it. COALESCE keeps rows without a business type, which a bare comparison with
    // NULL would drop.
    c.execute(areaInsert(t.rows, false,
                         QStringLiteral("s.iMonth = 0 AND s.iYear = ? AND s.cVouType = '34' AND substr(COALESCE(s.cBusType, ''), 1, 2) <> ? "
                                        "ORDER BY s.AutoID")),
              {valueStyle_, kByInventory, QStringLiteral("全月平均法"), QStringLiteral("移动平均法"), QStringLiteral("先进先出法"),
               QStringLiteral("后进先出法"), valueStyle_, kByInventory, year_, QStringLiteral("直运")});
    // Runs after the row insert because it looks up each line's AreaID through the row's AutoID.
    // Rows without lines simply get none here, which refillUnbalanced later recognises as a
    // missing sum.
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID, iItemDetailID, iItemID, iUnitPrice, iQuantity, iPrice) "
                             "SELECT area.AreaID, i.iItemDetailID, i.iItemID, i.iItemInCost, i.iItemInQuantity, i.iItemInPrice "
                             "FROM %3 area INNER JOIN %2 i ON i.%4 = area.AutoID ORDER BY area.AreaID, i.AutoID")
                  .arg(areaTable(QStringLiteral("Qv_AccountArea_Item")), t.items, area, t.itemKey));
    // the page reads find a row's lines by it; the work area's other indexes wait for the steps
    // that look rows up by them (clsCreateTmpTable::CreateIndexesOfAccArea)
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_AccountArea_Item_AreaID"), areaTable(QStringLiteral("Qv_AccountArea_Item")),
                             {QStringLiteral("AreaID")});
    // temporary tables are never analysed by the server on its own: the spread of the lines' key
    // is what the page reads' plans need, the rest is found by keys
    db::analyseWorkTable(c, areaTable(QStringLiteral("Qv_AccountArea_Item")), db::Sample().of({QStringLiteral("AreaID")}).smallSample());
}

// Fixes the list's order once, as ids 1 to n without gaps. Paging is then a plain id range, and a
// new order or filter takes effect only when the list is built again.
void SeedbookSO::BuildPageTable(db::Connection &c, const filter::SqlFragment &where) {
    const QString page = ownTable(QStringLiteral("PageTempTable"));
    // iprice is kept to 2 decimals, the precision at which the proportions in the documents are
    // worked out.
    db::createTemporaryTable(c, page, QStringLiteral("id INTEGER NOT NULL PRIMARY KEY, AreaID INTEGER NOT NULL, iquantity NUMERIC(38,8), "
                                                     "iprice NUMERIC(38,2)"));
    // The alias must match the one used in the numbering select below, since the columns come back
    // qualified with it.
    const QString order = orderList(orderSql1_, dom1Columns(), QStringLiteral("temp"));
    // the list's order, then the work row, so that equal keys number alike on both engines
    const QString numbering = (order.isEmpty() ? QString() : order + QStringLiteral(", ")) + QStringLiteral("temp.AreaID");
    // Both must be empty: an order alone still needs the list's columns, which the work table does
    // not offer under all their names.
    if (where.isEmpty() && order.isEmpty()) {
        // neither filter nor order reads the list's names: the work rows alone make the list
        c.execute(QStringLiteral("INSERT INTO %1 (id, AreaID, iquantity, iprice) SELECT row_number() OVER (ORDER BY area.AreaID), area.AreaID, "
                                 "area.iquantity, area.iprice FROM %2 area")
                      .arg(page, areaTable(QStringLiteral("Qv_AccountArea"))));
    } else {
        // The year comes first because its placeholder sits inside the list select, ahead of the
        // WHERE clause that takes the filter's values.
        db::Params params {year_};
        params << where.values;
        // Passing all the texts in one arg call replaces them in a single pass, so a percent sign
        // and digit inside the filter is not taken for a place marker. The LEFT JOIN lets the
        // filter name Inventory columns while rows with an unknown code stay in the list.
        c.execute(QStringLiteral("INSERT INTO %1 (id, AreaID, iquantity, iprice) SELECT row_number() OVER (ORDER BY %2), temp.AreaID, "
                                 "temp.iquantity, temp.iprice FROM (%3) temp LEFT JOIN Inventory ON Inventory.cInvCode = temp.cInvCode %4")
                      .arg(page, numbering, dom1Select(openingTables(fromQC_), QString(), QString()),
                           where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.sql),
                  params);
    }
    dom1Count_ = c.scalar(QStringLiteral("SELECT count(*) FROM ") + page).toInt();
    // The former page number may lie beyond the end of the new list.
    pageCur_ = 1;
}

// Tests the list as BuildPageTable left it, then refills it from the whole work area under the
// same filter. The result tells whether a split row was off, not whether the list has rows.
bool SeedbookSO::refillUnbalanced(db::Connection &c, const filter::SqlFragment &where) {
    const QString page = ownTable(QStringLiteral("PageTempTable"));
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    const QString areaItem = areaTable(QStringLiteral("Qv_AccountArea_Item"));
    // One sum per row that has lines. An amount of 100.00 with three lines of 33.33 sums to 99.99
    // and is off; with 33.34 as the last line it adds up. Rows without lines are absent here, so
    // the inner join of the test skips them and the left join of the refill finds them by NULL.
    const QString sums = QStringLiteral("(SELECT AreaID, round(SUM(iPrice), 2) AS fx FROM %1 GROUP BY AreaID)").arg(areaItem);
    // nothing is listed unless a split row of the list fails to add up
    const bool anyOff = c.scalar(QStringLiteral("SELECT count(*) FROM %1 p INNER JOIN %2 area ON area.AreaID = p.AreaID "
                                                "INNER JOIN %3 it ON it.AreaID = p.AreaID WHERE round(COALESCE(area.iprice, 0), 2) <> it.fx")
                                     .arg(page, area, sums))
                            .toInt() > 0;
    // Must follow the test, which reads this table, and come before the refill, whose ids start at
    // 1 again.
    c.execute(QStringLiteral("DELETE FROM ") + page);
    // The refill numbers by AreaID alone and does not apply orderSql1_. The filter is put in
    // brackets because an OR inside it would otherwise let balanced rows through.
    if (anyOff) {
        // the filter names the list's columns (alias temp): the work area offers them under it,
        // and the quantities come along so that unit quantities show in this mode too
        c.execute(QStringLiteral("INSERT INTO %1 (id, AreaID, iquantity, iprice) SELECT row_number() OVER (ORDER BY temp.AreaID), "
                                 "temp.AreaID, temp.iquantity, temp.iprice FROM %2 temp LEFT JOIN Inventory ON Inventory.cInvCode = temp.cInvCode "
                                 "LEFT JOIN %3 it ON it.AreaID = temp.AreaID "
                                 "WHERE (it.AreaID IS NULL OR round(COALESCE(temp.iprice, 0), 2) <> it.fx)%4")
                      .arg(page, area, sums, where.isEmpty() ? QString() : QStringLiteral(" AND (") + where.sql + QLatin1Char(')')),
                  where.values);
    }
    dom1Count_ = c.scalar(QStringLiteral("SELECT count(*) FROM ") + page).toInt();
    pageCur_ = 1;
    return anyOff;
}

bool SeedbookSO::LoadData(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3, bool isShow,
                          const filter::SqlFragment &where, bool isFirst) {
    // On later loads isShow and the filter have no effect: the list stays as the first load left
    // it, and the page is whatever pageCur_ says.
    if (isFirst) {
        InitAccountArea(c);
        BuildPageTable(c, where);
        // Comes after BuildPageTable because it starts from the filtered list.
        if (isShow) refillUnbalanced(c, where);
    }
    GetDataFromAccountArea(c, dom1, dom2, dom3);
    return false;
}

// Reads the work area only through the list's id range. A page past the end, say page 5 of size 30
// over 100 rows, gives documents without rows and no error.
bool SeedbookSO::GetDataFromAccountArea(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3) {
    requireWorkArea(c);
    const PageBounds b = sbPageBounds(pageCur_, pageSize_);
    const QString page = ownTable(QStringLiteral("PageTempTable"));
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    const QString areaItem = areaTable(QStringLiteral("Qv_AccountArea_Item"));
    // Resolved before the first statement that writes, so an order list that is refused leaves the
    // tables as they were.
    const QString order3 = orderList(orderSql3_, dom3Columns(), QStringLiteral("d"));
    // the page's amounts as the work rows have them now (the totals read the work rows themselves)
    c.execute(QStringLiteral("UPDATE %1 SET iprice = (SELECT area.iprice FROM %2 area WHERE area.AreaID = %1.AreaID) WHERE id > ? AND id <= ?")
                  .arg(page, area),
              {b.from, b.to});

    const QString choose = ownTable(QStringLiteral("tmpQvChoose"));
    // Used twice, for tmpQvChoose and for the first document, so both hold the same rows. Its
    // placeholders are the year, then the two page bounds.
    const QString rows = dom1Select(openingTables(fromQC_), QStringLiteral("INNER JOIN %1 temp ON temp.AreaID = area.AreaID ").arg(page),
                                    QStringLiteral("WHERE temp.id > ? AND temp.id <= ?"));
    // The name is the same for every page, and creating the table again would fail while the
    // previous page's still exists. Marks set on that page go with it.
    db::dropTemporaryTable(c, choose);
    // the page with the user's marks: made from the select, its mark column a text of its own
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS %2 ORDER BY temp.id").arg(choose, rows), {year_, b.from, b.to});
    c.ownWorkTable(choose);
    // The order is asked for again, as it is not a property the stored table could pass on.
    dom1 = db::queryToDom(c, rows + QStringLiteral(" ORDER BY temp.id"), {year_, b.from, b.to});

    // Carries two placeholders, so each use of this text in a statement needs its own pair of
    // bounds among the values.
    const QString pageRows = QStringLiteral("(SELECT AreaID, iprice FROM %1 WHERE id > ? AND id <= ?)").arg(page);
    // One line per row and cost item. An item summing to 25 in a row of 200 shows a proportion of
    // 12.5; a row with no amount shows 0 instead of dividing by zero. Items without a definition
    // stay, with empty code and name.
    dom2 = db::queryToDom(c,
                          QStringLiteral("SELECT 0 AS ListSerialNum, i.AreaID AS AreaID, i.iItemID AS iItemID, fx.cFxCode AS cfxCode, "
                                         "fx.cFxName AS cfxName, SUM(i.iPrice) AS cfxPrice, "
                                         "CASE WHEN COALESCE(p.iprice, 0) = 0 THEN 0 ELSE round(SUM(i.iPrice) * 100.0 / p.iprice, 2) END "
                                         "AS proportion FROM %1 i INNER JOIN %2 p ON p.AreaID = i.AreaID "
                                         "LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID GROUP BY i.AreaID, i.iItemID, fx.cFxCode, fx.cFxName, "
                                         "p.iprice ORDER BY i.AreaID, i.iItemID")
                              .arg(areaItem, pageRows),
                          {b.from, b.to});

    QStringList frees;
    for (int i = 1; i <= 10; ++i) frees << QStringLiteral("m.cFree%1 AS cFree%1").arg(i);
    // FxProportion is the detail's share of its cost item and DetailProportion its share of the
    // whole row: 20 in an item of 50 in a row of 200 gives 40 and 10. Unit figures become NULL
    // when the quantity is zero, while the shares become 0. For type '0' code and name come from
    // Inventory, otherwise from the mapping and the cost details of the period.
    const QString details =
        QStringLiteral("SELECT 0 AS ListSerialNum, i.AreaID AS AreaID, i.iItemID AS iItemID, i.iItemDetailID AS iItemDetailID, "
                       "fx.cFxCode AS cfxCode, fx.cFxName AS cfxName, an.cAmoTypeName AS cAmoTypeName, "
                       "CASE WHEN CAST(m.cAmoType AS VARCHAR(30)) = '0' THEN m.cInvCode ELSE m.cAmoID END AS cAmoID, "
                       "i.iQuantity AS iQuantity, i.iPrice AS iPrice, i.iUnitPrice AS iunitCost, %3, "
                       "CASE WHEN CAST(m.cAmoType AS VARCHAR(30)) = '0' THEN dinv.cInvName ELSE ep.cAmoName END AS cAmoName, "
                       "CASE WHEN COALESCE(area.iquantity, 0) = 0 THEN NULL ELSE round(i.iQuantity * 1.0 / area.iquantity, ?) END AS iunitQuantity, "
                       "CASE WHEN COALESCE(i.iQuantity, 0) = 0 THEN NULL ELSE round(i.iPrice * 1.0 / i.iQuantity, ?) END AS iunitPrice, "
                       "CASE WHEN COALESCE(s.fx, 0) = 0 THEN 0 ELSE round(i.iPrice * 100.0 / s.fx, 2) END AS FxProportion, "
                       "CASE WHEN COALESCE(p.iprice, 0) = 0 THEN 0 ELSE round(i.iPrice * 100.0 / p.iprice, 2) END AS DetailProportion "
                       "FROM %1 i INNER JOIN %2 p ON p.AreaID = i.AreaID "
                       "INNER JOIN (SELECT AreaID, iItemID, SUM(iPrice) AS fx FROM %1 WHERE AreaID IN (SELECT AreaID FROM %2 q) "
                       "GROUP BY AreaID, iItemID) s "
                       "ON s.AreaID = i.AreaID AND s.iItemID = i.iItemID "
                       "INNER JOIN %4 area ON area.AreaID = i.AreaID "
                       "LEFT JOIN Kj_FxDef fx ON fx.iFxID = i.iItemID LEFT JOIN Kj_FxMapExpDID m ON m.iFxDID = i.iItemDetailID "
                       "LEFT JOIN Kj_CostExpDetail_Period ep ON ep.cAmoID = COALESCE(m.cAmoID, '') AND ep.cAmoType = m.cAmoType "
                       "AND COALESCE(m.cInvCode, '') = '' AND ep.iPeriod = ? "
                       "LEFT JOIN Inventory dinv ON dinv.cInvCode = m.cInvCode "
                       "LEFT JOIN Kj_AmoTypeName an ON an.cAmoType = m.cAmoType AND an.localid = ?")
            .arg(areaItem, pageRows, frees.join(QStringLiteral(", ")), area);
    // Year 2024 and month 3 give "202403"; without the padding the month would be one digit and
    // match no six-digit period.
    const QString period = QString::number(year_) + QString::number(month_).rightJustified(2, QLatin1Char('0'));
    // The values follow the placeholders in the text: the two decimals in the select list, the
    // bounds for p, the bounds again for the sums in s, then period and language. Wrapping the
    // select as d lets the order name its output columns.
    dom3 = db::queryToDom(c,
                          QStringLiteral("SELECT * FROM (%1) d ORDER BY %2").arg(details, order3.isEmpty() ? QStringLiteral("d.AreaID, d.iItemID, d.iItemDetailID") : order3),
                          {quantityDecimals_, priceDecimals_, b.from, b.to, b.from, b.to, period, language_});
    return false;
}

// Totals cover the whole list, not the current page. With an empty list the answer is one row of
// NULLs, since there is no grouping.
db::Recordset SeedbookSO::GetSumData(db::Connection &c, const QString &sumSql) {
    requireWorkArea(c);
    // Matches each part from start to end, because the pieces end up in SQL text and cannot be
    // bound as values.
    static const QRegularExpression item(QStringLiteral("^\\s*sum\\s*\\(\\s*(?:(a|[A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*\\)"
                                                        "(?:\\s+as\\s+([A-Za-z_][A-Za-z0-9_]*))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QStringList areaColumns = QStringLiteral("iquantity iunitprice iprice iDebit iCredit imaterialfee").split(QLatin1Char(' '));
    QStringList select;
    // An empty sumSql still yields one empty part, which fails the match and raises.
    for (const QString &part : sumSql.split(QLatin1Char(','))) {
        const auto m = item.match(part);
        QString column;
        if (m.hasMatch()) {
            // Prefix a selects the two figures computed per list row; any other prefix, or none,
            // is read as a work area column.
            const bool ofList = m.captured(1).compare(QLatin1String("a"), Qt::CaseInsensitive) == 0;
            const QStringList allowed = ofList ? QStringList {QStringLiteral("cfxPrice"), QStringLiteral("cDifPrice")} : areaColumns;
            // Takes the spelling from the allowed list, not from the caller, so "SUM(A.CFXPRICE)"
            // becomes a.cfxPrice.
            for (const QString &a : allowed)
                if (a.compare(m.captured(2), Qt::CaseInsensitive) == 0) column = (ofList ? QStringLiteral("a.") : QStringLiteral("area.")) + a;
        }
        if (column.isEmpty()) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.BadColumnList", {part.trimmed()}));
        // Without an alias the bare column name is used, here cfxPrice without its prefix.
        const QString name = m.captured(3).isEmpty() ? column.section(QLatin1Char('.'), 1) : m.captured(3);
        select << QStringLiteral("round(SUM(%1), 8) AS %2").arg(column, name);
    }
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    const QString areaItem = areaTable(QStringLiteral("Qv_AccountArea_Item"));
    // The lines are summed per row before the join; joining them directly would count a row's
    // amount once for each line. cDifPrice is what the split leaves over: 100.00 with lines of
    // 99.99 gives 0.01.
    return c.query(QStringLiteral("SELECT %1 FROM %2 area INNER JOIN (SELECT p.AreaID, COALESCE(it.fx, 0) AS cfxPrice, "
                                  "w.iprice - COALESCE(it.fx, 0) AS cDifPrice FROM %3 p INNER JOIN %2 w ON w.AreaID = p.AreaID "
                                  "LEFT JOIN (SELECT AreaID, SUM(iPrice) AS fx FROM %4 GROUP BY AreaID) it ON it.AreaID = p.AreaID) a "
                                  "ON a.AreaID = area.AreaID")
                       .arg(select.join(QStringLiteral(", ")), area, ownTable(QStringLiteral("PageTempTable")), areaItem));
}

// Writes the work area first and then copies from it into the stored split. The two updates hold
// together only within the caller's transaction. The documents already handed out keep the old
// amounts until the page is loaded again.
QVariant SeedbookSO::SaveEditData1(db::Connection &c, const QMap<QString, QString> &amounts, qint32 areaId, qint32 itemId) {
    requireWorkArea(c);
    // every value is checked before the first statement runs
    QList<std::pair<qint64, double>> edits;
    for (auto it = amounts.constBegin(); it != amounts.constEnd(); ++it) {
        bool okKey = false, okValue = false;
        const qint64 detail = it.key().trimmed().toLongLong(&okKey);
        const double amount = it.value().trimmed().toDouble(&okValue);
        if (!okKey || !okValue)
            throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.NotANumber", {it.key(), it.value()}));
        edits.append({detail, amount});
    }
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    const QString areaItem = areaTable(QStringLiteral("Qv_AccountArea_Item"));
    // The amount is bound twice, for the price and for the unit price, which divides by the
    // quantity of the whole row: 100.00 over 8 gives 12.5, and a zero quantity gives NULL. A
    // detail the row does not have changes nothing and raises nothing.
    db::Statement update(c, QStringLiteral("UPDATE %1 SET iPrice = round(?, 2), iUnitPrice = (SELECT CASE WHEN area.iquantity = 0 THEN NULL "
                                           "ELSE round(?, 2) * 1.0 / area.iquantity END FROM %2 area WHERE area.AreaID = %1.AreaID) "
                                           "WHERE AreaID = ? AND iItemID = ? AND iItemDetailID = ?")
                                .arg(areaItem, area));
    for (const auto &[detail, amount] : edits) update.execute({amount, amount, areaId, itemId, detail});

    const OpeningTables t = openingTables(fromQC_);
    // Copies every line of this row and cost item, not just the edited ones. brdflag picks the
    // side: 1 fills the In columns and clears the Out columns to NULL, 0 does the reverse, as a
    // CASE without ELSE yields NULL.
    c.execute(QStringLiteral("UPDATE %1 SET iItemInPrice = CASE WHEN w.rd = 1 THEN w.iPrice END, iItemInCost = CASE WHEN w.rd = 1 THEN w.iUnitPrice END, "
                             "iItemOutPrice = CASE WHEN w.rd = 0 THEN w.iPrice END, iItemOutCost = CASE WHEN w.rd = 0 THEN w.iUnitPrice END "
                             "FROM (SELECT area.AutoID, area.brdflag AS rd, i.iItemID, i.iItemDetailID, i.iPrice, i.iUnitPrice FROM %2 area "
                             "INNER JOIN %3 i ON i.AreaID = area.AreaID WHERE area.AreaID = ? AND i.iItemID = ?) w "
                             "WHERE w.AutoID = %1.%4 AND w.iItemID = %1.iItemID AND w.iItemDetailID = %1.iItemDetailID")
                  .arg(t.items, area, areaItem, t.itemKey),
              {areaId, itemId});
    // Carries no result; a failure shows as an exception.
    return QVariant();
}

namespace {

// The initialiser runs for its side effect when the program's statics are set up, so the class can
// be created by name without any other call. The new object has no parent, so whoever receives it
// must take care of its deletion.
const bool sbRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.SeedbookSO"), []() -> QObject * { return new SeedbookSO(); });
    return true;
}();

} // namespace

} // namespace seedbook

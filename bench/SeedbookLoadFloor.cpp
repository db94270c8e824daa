// The plain-SQL first load of the itemized opening (see the header).
#include "SeedbookLoadFloor.h"

#include "BenchDb.h"

#include "db/Tuning.h"
#include "itemopening/SeedbookTables.h"
#include "worktables/WorkTableLayouts.h"
#include "worktables/clsCreateTmpTable.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace bench {

// Fills the ledger and archives that the benchmarks read, then runs the itemized opening's first
// load as plain SQL. The archives come first, because the openings name their warehouses and
// inventories by computed codes and the load joins both archives back in. seedbookBenchOpenings
// replaces the ledger rows and may be called again for another size. seedbookLoadFloorPass then
// copies the year's openings and their split lines into work tables, numbers the list, reads one
// page of it and the totals of the whole list, and commits. A pass leaves the ledger rows
// unchanged, so it can be repeated.
void seedbookBenchArchives(db::Connection &c) {
    for (int w = 0; w < 20; ++w)
        c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES (?, ?, ?)"),
                  {QStringLiteral("W%1").arg(w), QStringLiteral("W%1").arg(w), QStringLiteral("全月平均法")});
    // The count is bound first because kSeq stands at the head of the statement, and the rows then
    // take their number from i.
    c.execute(kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName) SELECT 'INV' || CAST(i - 1 AS VARCHAR(10)), "
                                    "'INV' || CAST(i - 1 AS VARCHAR(10)) FROM n"),
              {400});
    // The NOT IN keeps an inventory that already has a sub record from getting a second one.
    c.execute(QStringLiteral("INSERT INTO Inventory_Sub (cInvSubCode) SELECT cInvCode FROM Inventory WHERE cInvCode NOT IN "
                             "(SELECT cInvSubCode FROM Inventory_Sub)"));
    // Five rows an inventory, by integer division: i = 7 gives INV1, iFxID 2 and weight 2, and i =
    // 2000 gives INV399 with weight 5.
    c.execute(kSeq + QStringLiteral("INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, cAmoType, fRCost, fRQuantity) "
                                    "SELECT i, (i - 1) % 5 + 1, 'INV' || CAST((i - 1) / 5 AS VARCHAR(10)), '0', (i - 1) % 5 + 1, 1 FROM n"),
              {2000});
}

void seedbookBenchOpenings(db::Connection &c, int year, int n) {
    // The split lines go before the ledger rows they point to through iSubID. Neither delete looks
    // at the year, so openings of other years go as well.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
    // Row i = 401 lands in W1 with INV1 and the free item F401. The free item differs on each row,
    // so no two openings share all their keys. Quantity 10 at cost 5 gives the amount 50.
    c.execute(kSeq + QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, bRdFlag, cWhCode, cInvCode, cInvHead, cFree1, "
                                    "iAInQuantity, iInCost, iAInPrice) SELECT CAST(? AS INTEGER), 0, '34', 1, "
                                    "'W' || CAST(i % 20 AS VARCHAR(10)), 'INV' || CAST(i % 400 AS VARCHAR(10)), '1403', "
                                    "'F' || CAST(i AS VARCHAR(10)), 10, 5, 50 FROM n"),
              {n, year});
    // Each round adds one line to every opening of the year, with the amount 10. Five rounds make
    // 50, the opening's own iAInPrice, so the difference in the list totals comes to zero.
    for (int k = 1; k <= 5; ++k)
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, "
                                 "iItemInPrice, iItemInCost) SELECT AutoID, ?, ?, 1, iYear, 0, 10, 10, 1 FROM Qv_Subsidiary WHERE iYear = ?"),
                  {k, k * 10, year});
    // The tables have just been emptied and refilled, so the planner's statistics are gathered
    // anew before anything is timed.
    c.execute(QStringLiteral("ANALYZE"));
}

void seedbookLoadFloorPass(db::Connection &c, int year, int pageSize) {
    const auto table = [&](const QString &base) { return seedbook::areaTable(base); };
    const QString area = table(QStringLiteral("Qv_AccountArea")), item = table(QStringLiteral("Qv_AccountArea_Item"));
    const QString page = seedbook::ownTable(QStringLiteral("PageTempTable")), choose = seedbook::ownTable(QStringLiteral("tmpQvChoose"));
    // The drops name the temporary schema, so that they can't hit a permanent table of the same
    // name. The creates need no prefix, since TEMPORARY already puts the table there.
    const QString temp = c.isPostgres() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.");
    const auto remake = [&](const QString &name, const QString &how, const db::Params &values = {}) {
        c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + temp + name);
        c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE ") + name + how, values);
    };
    QStringList frees, freeCase;
    for (int i = 1; i <= 10; ++i) {
        frees << QStringLiteral("cFree%1").arg(i);
        // A free item is kept where the inventory's flag for that column is 1. A flag of null or
        // 0, or an inventory that isn't found, gives an empty string.
        freeCase << QStringLiteral("CASE WHEN COALESCE(inv.bCheckFree%1, 0) = 1 THEN COALESCE(s.cFree%1, '') ELSE '' END").arg(i);
    }
    // Holds two placeholders, so a statement has to bind pageBounds once for each time it uses
    // this text. The range leaves out its lower end: 0 and 30 pick the ids 1 to 30.
    const QString pageRows = QStringLiteral("(SELECT AreaID, iprice FROM %1 WHERE id > ? AND id <= ?)").arg(page);
    const db::Params pageBounds{0, pageSize};
    c.BeginTrans();
    // a drop and a create per table, as the product's builder makes them
    worktables::clsCreateTmpTable().CreateTempTableOfAccAreaForFill(c);
    remake(table(QStringLiteral("Qv_Summary")), QStringLiteral(" AS SELECT ") + worktables::summaryCopyColumns().join(QStringLiteral(", ")) +
                                                    QStringLiteral(" FROM Qv_Summary WHERE iDirect = 0 AND iYear = ?"), {year});
    remake(table(QStringLiteral("Qv_Summary_Item")), QStringLiteral(" AS SELECT * FROM Qv_Summary_Item WHERE iYear = ?"), {year});
    remake(table(QStringLiteral("Qv_Valuationass")), QStringLiteral(" AS SELECT * FROM Qv_Valuationass WHERE InID IS NULL OR OutID IS NULL"));
    // The left joins keep an opening whose inventory or warehouse is missing. AutoID is carried
    // along because the split lines find their work row through it.
    c.execute(QStringLiteral("INSERT INTO %1 (AutoID, cInvCode, %2, cBatchQv, cVouType, cBusType, brdflag, cwhcode, cdepcode, iquantity, "
                             "iunitprice, iprice, cValueStyle, iDebit, iCredit, bMoneyFlag, bSale, bFlag, cBusCode, imaterialfee, psvsid, ipzid) "
                             "SELECT s.AutoID, s.cInvCode, %3, CASE WHEN COALESCE(inv.bCheckBatch, 0) = 1 THEN s.cBatchQv ELSE '' END, "
                             "s.cVouType, s.cBusType, s.bRdFlag, s.cWhCode, s.cDepCode, s.iAInQuantity, s.iInCost, s.iAInPrice, wh.cWhValueStyle, "
                             "s.iDebitDifCost, s.iCreditDifCost, s.bMoneyFlag, s.bSale, s.bFlag, s.cBusCode, s.imaterialfee, s.psvsid, s.iPZID "
                             "FROM Qv_Subsidiary s LEFT JOIN Inventory inv ON inv.cInvCode = s.cInvCode LEFT JOIN Warehouse wh ON wh.cWhCode = s.cWhCode "
                             "WHERE s.iMonth = 0 AND s.iYear = ? AND s.cVouType = '34' ORDER BY s.AutoID")
                  .arg(area, frees.join(QStringLiteral(", ")), freeCase.join(QStringLiteral(", "))),
              {year});
    // Swaps the ledger key for the work row's AreaID, by which the later reads join the lines.
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID, iItemDetailID, iItemID, iUnitPrice, iQuantity, iPrice) SELECT a.AreaID, i.iItemDetailID, "
                             "i.iItemID, i.iItemInCost, i.iItemInQuantity, i.iItemInPrice FROM %2 a INNER JOIN Qv_Subsidiary_Item i ON i.iSubID = a.AutoID "
                             "ORDER BY a.AreaID, i.AutoID")
                  .arg(item, area));
    // Built after the lines are in, so the insert doesn't have to maintain it row by row.
    c.execute(QStringLiteral("CREATE INDEX ix_floor_item ON %1 (AreaID)").arg(item));
    // the statistics the page reads' plans need, as the product gathers them
    db::analyseWorkTable(c, item, db::Sample().of({QStringLiteral("AreaID")}).smallSample());
    remake(page, QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY, AreaID INTEGER NOT NULL, iquantity NUMERIC(38,8), iprice NUMERIC(38,2))"));
    // row_number counts from 1 without gaps even if AreaID has some, so a range of ids holds
    // exactly a page of rows.
    c.execute(QStringLiteral("INSERT INTO %1 (id, AreaID, iquantity, iprice) SELECT row_number() OVER (ORDER BY AreaID), AreaID, iquantity, iprice "
                             "FROM %2").arg(page, area));
    // The text takes the year first and then the two page bounds; both uses below bind them in
    // that order.
    const QString rows = seedbook::dom1Select(seedbook::openingTables(false),
                                              QStringLiteral("INNER JOIN %1 temp ON temp.AreaID = area.AreaID ").arg(page),
                                              QStringLiteral("WHERE temp.id > ? AND temp.id <= ?"));
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + temp + choose);
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS %2 ORDER BY temp.id").arg(choose, rows), db::Params{year} << pageBounds);
    benchmark::DoNotOptimize(c.query(rows + QStringLiteral(" ORDER BY temp.id"), db::Params{year} << pageBounds).RecordCount());
    // One sum per opening and item on the page: 30 openings with five items each give 150 rows.
    benchmark::DoNotOptimize(c.query(QStringLiteral("SELECT i.AreaID, i.iItemID, SUM(i.iPrice) FROM %1 i INNER JOIN %2 p ON p.AreaID = i.AreaID "
                                                    "GROUP BY i.AreaID, i.iItemID ORDER BY i.AreaID, i.iItemID").arg(item, pageRows),
                                     pageBounds)
                                 .RecordCount());
    // Each line comes with the total of its opening and item. The page range stands in the text
    // twice, in the outer join and in the inner IN, so its bounds are bound twice.
    benchmark::DoNotOptimize(c.query(QStringLiteral("SELECT i.AreaID, i.iItemID, i.iItemDetailID, i.iQuantity, i.iPrice, i.iUnitPrice, s.fx "
                                                    "FROM %1 i INNER JOIN %2 p ON p.AreaID = i.AreaID INNER JOIN (SELECT AreaID, iItemID, SUM(iPrice) "
                                                    "AS fx FROM %1 WHERE AreaID IN (SELECT AreaID FROM %2 q) GROUP BY AreaID, iItemID) s "
                                                    "ON s.AreaID = i.AreaID AND s.iItemID = i.iItemID ORDER BY i.AreaID, i.iItemID, i.iItemDetailID")
                                     .arg(item, pageRows),
                                     db::Params(pageBounds) << pageBounds)
                                 .RecordCount());
    // Totals of the whole list, not of the page. The lines are summed per AreaID before the join;
    // joined singly, five lines would count their opening's amount five times. An opening without
    // lines counts its full amount as difference.
    benchmark::DoNotOptimize(c.query(QStringLiteral("SELECT SUM(a.iquantity), SUM(a.iprice), SUM(it.fx), SUM(a.iprice - COALESCE(it.fx, 0)) "
                                                    "FROM %1 a INNER JOIN %2 p ON p.AreaID = a.AreaID LEFT JOIN (SELECT AreaID, SUM(iPrice) AS fx "
                                                    "FROM %3 GROUP BY AreaID) it ON it.AreaID = a.AreaID")
                                     .arg(area, page, item))
                                 .RecordCount());
    c.CommitTrans();
}

} // namespace bench

/*
 * Builds a year's itemized ledger from a row counter, with no random part. Months, master rows and
 * cost items go in first, then the ledger rows, which look up their dates in those months, and
 * last the splits, which are selected from the stored ledger rows. One transaction covers it all.
 */
#include "ItemLedgerData.h"

#include "BenchDb.h"

#include <QDate>

namespace bench {

// The seven tables are emptied whole, whatever the year, because the splits are later taken from
// Qv_Subsidiary without a filter. The warehouse and inventory counts must be at least 1, as the
// row number is taken modulo each.
void writeItemLedger(db::Connection &c, const ItemLedgerShape &s) {
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary_Item", "Qv_Subsidiary", "Warehouse", "Inventory", "Kj_FxDef", "Kj_FxClassDef", "Department"})
        c.execute(QStringLiteral("DELETE FROM ") + t);
    option(c, QStringLiteral("Qv"), QStringLiteral("dFxStartDate"), QStringLiteral("%1-01-01").arg(s.year));
    // the year's calendar months: the ledger's posting dates and the reports' period rule read them
    c.execute(QStringLiteral("DELETE FROM Oq_Period WHERE cAcc_ID = '001' AND iYear = ?"), {s.year});
    // These rows must precede the ledger insert: its dates are subqueries on them and come out
    // null where no month matches.
    for (int m = 1; m <= 12; ++m) {
        const QDate b(s.year, m, 1);
        c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd) VALUES ('001', ?, ?, ?, ?)"),
                  {s.year, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
    }
    // Ledger row i picks its warehouse by 1 + i % warehouses, so with 4 of them row 7 goes to W4.
    // An even count keeps receipts (odd i) and issues (even i) in different warehouses.
    c.execute(kSeq + QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName) SELECT 'W' || i, 'W' || i FROM n"), {s.warehouses});
    c.execute(QStringLiteral("INSERT INTO Department (cDepCode, cDepName) VALUES ('D1', 'D1')"));
    // Seven neighbouring ledger rows share an inventory through the whole-number division i / 7:
    // with 400 inventories, row 7 is the first on I2.
    c.execute(kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode) SELECT 'I' || i, 'I' || i, '01' FROM n"), {s.inventories});
    c.execute(QStringLiteral("INSERT INTO Kj_FxClassDef (iFxCID, cFxCCode, cfxCName, iGrade) VALUES (1, '01', 'C01', 1), (2, '0101', 'C0101', 2), "
                             "(3, '02', 'C02', 1)"));
    // The ids 1 to 3 are the ones the splits below refer to. Each split repeats its row's full
    // quantity and only the amount is shared: an issue of 40 becomes 24, 12 and 4.
    c.execute(QStringLiteral("INSERT INTO Kj_FxDef (iFxID, cFxCode, cFxName, iFxDefault, cFxCID) VALUES (1, 'F1', 'F1', 0, 2), (2, 'F2', 'F2', 0, 3), "
                             "(3, 'F3', 'F3', 0, 1)"));
    // row i: an opening (month 0) for every tenth, else a receipt (odd) or an issue (even) of month 1 + i % 12
    c.execute(kSeq + QStringLiteral(
                         "INSERT INTO Qv_Subsidiary (bRdFlag, iYear, iMonth, cVouType, cWhCode, cInvCode, cDepCode, dKeepDate, dVouDate, cVouCode, "
                         "cBusType, iAInQuantity, iAInPrice, iAOutQuantity, iAOutPrice, bFlag, bMoneyFlag, bSale) "
                         "SELECT CASE WHEN i % 10 = 0 OR i % 2 = 1 THEN 1 ELSE 0 END, ?, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 + i % 12 END, "
                         "CASE WHEN i % 10 = 0 THEN '34' WHEN i % 2 = 1 THEN '01' ELSE '32' END, 'W' || (1 + i % ?), 'I' || (1 + (i / 7) % ?), 'D1', "
                         "(SELECT MIN(p.dBegin) FROM Oq_Period p WHERE p.iYear = ? AND p.iID = CASE WHEN i % 10 = 0 THEN 1 ELSE 1 + i % 12 END), "
                         "(SELECT MIN(p.dBegin) FROM Oq_Period p WHERE p.iYear = ? AND p.iID = 1), 'V' || i, "
                         "CASE WHEN i % 2 = 1 THEN '普通采购' ELSE '普通销售' END, "
                         "CASE WHEN i % 10 = 0 OR i % 2 = 1 THEN 10 END, CASE WHEN i % 10 = 0 OR i % 2 = 1 THEN 100 END, "
                         "CASE WHEN i % 10 <> 0 AND i % 2 = 0 THEN 4 END, CASE WHEN i % 10 <> 0 AND i % 2 = 0 THEN 40 END, 0, 1, 0 FROM n"),
              {s.rows, s.year, s.warehouses, s.inventories, s.year, s.year});
    // three items a row: 60%, 30% and 10% of its quantity side and amount
    for (const auto &[item, share] : {std::pair{1, 0.6}, {2, 0.3}, {3, 0.1}})
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, "
                                 "iItemInPrice, iItemOutQuantity, iItemOutPrice) SELECT AutoID, ?, ?, bRdFlag, iYear, iMonth, iAInQuantity, "
                                 "round(iAInPrice * ?, 2), iAOutQuantity, round(iAOutPrice * ?, 2) FROM Qv_Subsidiary"),
                  {item, item, share, share});
    tx.commit();
}

} // namespace bench

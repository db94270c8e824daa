/*
 * Generates costing documents straight into the tables, deriving kind, date, quantity and amount
 * from the document number, so a number gives the same data on every engine. appendDocuments
 * writes the source records, ledger rows and cost splits. readyForVouchers then adjusts rows
 * already present, so it has to run after the documents are appended. writeVoucherSetup calls it
 * and supplies the fallback accounts in a transaction of its own.
 */
#include "CostedDocuments.h"

#include "setup/HeadSetLayout.h"

namespace bench {

// Each remainder of the number by 12 stands for one kind of document, so twelve consecutive
// numbers cover them all. Ranges of separate calls must not overlap, because ids and codes come
// from the number alone and would repeat.
int appendDocuments(db::Connection &c, int year, int first, int n) {
    // The placeholders follow the order in which the `ledger` lambda below lists its values; a
    // column added here needs its value at the same position there.
    db::Statement sub(c, QStringLiteral(
        "INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cBusCode, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, "
        "iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInQuantity, iAInPrice, iAOutQuantity, iAOutPrice, "
        "cAccounter, bFlag, bMoneyFlag, bSale, cPZID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '01', '05', '05', ?, ?, ?, ?, ?, ?, "
        "'bench', 0, 1, 0, ?)"));
    // Used for instalment dispatches only. The goods-shipped rows of cases 9 and 10 also carry a
    // customer and a memo, so they have a statement of their own.
    db::Statement en(c, QStringLiteral(
        "INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, "
        "cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAOutQuantity, iAOutPrice, cAccounter, cPZID) "
        "VALUES (0, '分期收款', ?, ?, ?, ?, ?, ?, ?, ?, 1, '05', '01', '04', '04', '201', ?, ?, ?, 'bench', ?)"));
    // Writes a source line already marked as costed. Table and key names are put into the text
    // because identifiers cannot be bound; the dispatch table, known by its DLID key, names its
    // line id differently from the others.
    auto line = [&](const char *table, const char *key, int head, int lineId) {
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3, cInvCode, bCosting, cbAccounter) VALUES (?, ?, '0101001', 1, 'bench')")
                      .arg(QString::fromLatin1(table), QString::fromLatin1(key),
                           QString::fromLatin1(key) == QLatin1String("DLID") ? QStringLiteral("iDLsID") : QStringLiteral("AutoID")),
                  {head, lineId});
    };
    // A null of string type, bound as SQL NULL wherever a value does not apply.
    const QVariant none(QMetaType(QMetaType::QString));
    int rows = 0;
    for (int i = first; i < first + n; ++i) {
        // Month and kind both come from the remainder by 12, so each kind falls into a single
        // month: transfers, remainder 2, are all in March.
        const int month = 1 + i % 12;
        // The day stays within 1 to 28 and so exists in every month. Number 14 in 2024 gives
        // 2024-03-15.
        const QString day = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // Numbers 6, 13, 20 and so on carry a voucher id. As 7 and 12 share no factor, these move
        // through the kinds instead of always hitting the same one. The default case does not use
        // the value.
        const QVariant pz = i % 7 == 6 ? QVariant(QStringLiteral("PZ-%1").arg(i)) : none;
        const QString code = QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0'));
        const int head = 100000 + i, lineId = 1000000 + 2 * i;
        // Quantities run from 1 to 40 and unit prices from 3.5 to 19.5. Number 14 has 15 pieces at
        // 17.5, an amount of 262.5.
        const double qty = 1 + i % 40, amount = qty * (3.5 + i % 17);
        // A receipt (rd 1) fills the incoming quantity and amount and leaves the outgoing pair
        // NULL; an issue (rd 0) does the reverse. The price columns take the whole amount, not the
        // unit price.
        auto ledger = [&](int rd, const char *bus, const QVariant &busCode, const char *type, int id, const char *rdCode) {
            sub.execute({rd, QString::fromUtf8(bus), busCode, code, id, head, day, day, year, month, year * 100 + month,
                         QString::fromLatin1(type), QString::fromLatin1(rdCode), QStringLiteral("0101001"),
                         rd ? QVariant(qty) : none, rd ? QVariant(amount) : none, rd ? none : QVariant(qty),
                         rd ? none : QVariant(amount), pz});
            ++rows;
        };
        switch (i % 12) {
        case 0:
            // Both lines carry the full quantity and amount, so this receipt totals twice
            // `amount`.
            line("RdRecords01", "ID", head, lineId);
            line("RdRecords01", "ID", head, lineId + 1);
            ledger(1, "普通采购", none, "01", lineId, "101");
            ledger(1, "普通采购", none, "01", lineId + 1, "101");
            break;
        case 1:
            line("RdRecords11", "ID", head, lineId);
            ledger(0, "领料", none, "11", lineId, "202");
            break;
        case 2:
            // The issue and the receipt of a transfer share the document code as cBusCode, which
            // ties the two ledger rows together.
            line("RdRecords09", "ID", head, lineId);
            line("RdRecords08", "ID", head, lineId + 1);
            ledger(0, "调拨出库", code, "09", lineId, "203");
            ledger(1, "调拨入库", code, "08", lineId + 1, "103");
            break;
        case 3:
            line("RdRecords32", "ID", head, lineId);
            ledger(0, "普通销售", none, "32", lineId, "201");
            break;
        case 4:
            c.execute(QStringLiteral("INSERT INTO JustInVouch (ID, cJVCode, cVouchType) VALUES (?, ?, '20')"), {head, code});
            ledger(1, "普通采购", none, "20", lineId, "101");
            break;
        case 5:
            line("DispatchLists", "DLID", head, lineId);
            // The dispatch is recorded as goods shipped only and gets no row in Qv_Subsidiary.
            en.execute({code, head, lineId, day, day, year, month, head, QStringLiteral("0201001"), qty, amount, pz});
            ++rows;
            break;
        // voucher-line kinds: an instalment dispatch, a variance adjustment, direct shipments,
        // a sales invoice settling goods shipped, a goods-shipped credit adjustment, an export
        // refund or a write-down provision
        case 6:
            ledger(0, "分期收款", none, "05", lineId, "201");
            break;
        case 7:
            c.execute(QStringLiteral("INSERT INTO JustInVouch (ID, cJVCode, cVouchType, cBusType, iJustType) VALUES (?, ?, '21', '差异调整', 0)"),
                      {head, code});
            ledger(0, "差异调整", none, "21", lineId, "202");
            break;
        case 8:
            // The sale uses lineId and the purchase lineId + 1, which is also the id of the
            // purchase invoice line, so the second ledger row points at its source.
            ledger(0, "直运销售", none, "32", lineId, "201");
            c.execute(QStringLiteral("INSERT INTO PurBillVouch (PBVID, cPBVCode, cBusType, cVenCode) VALUES (?, ?, '直运采购', '0001')"),
                      {head, code});
            c.execute(QStringLiteral("INSERT INTO PurBillVouchs (ID, PBVID, cInvCode, iPBVQuantity, iMoney, bCosting, cbAccounter) "
                                     "VALUES (?, ?, '0101001', ?, ?, 1, 'bench')"),
                      {lineId + 1, head, qty, amount});
            ledger(1, "直运采购", none, "25", lineId + 1, "101");
            break;
        case 9:
        case 10: {
            // Remainder 9 is a sales invoice of type 26. Remainder 10 is an adjustment of type 66,
            // which also needs its own head and line records.
            const bool adjustment = i % 12 == 10;
            if (adjustment) {
                c.execute(QStringLiteral("INSERT INTO JustInVouch (ID, cJVCode, cVouchType, cBusType) VALUES (?, ?, '66', '委托代销')"), {head, code});
                c.execute(QStringLiteral("INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode) VALUES (?, ?, ?, '0201001')"), {lineId, head, code});
            }
            c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, OutID, dVouDate, dKeepDate, iYear, iMonth, "
                                     "iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iAOutPrice, "
                                     "cAccounter, cMemo, cPZID) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, '05', '04', '04', '201', '0201001', "
                                     "'0001', ?, ?, 'bench', ?, ?)"),
                      {adjustment ? QStringLiteral("委托代销") : QStringLiteral("普通销售"), code, head, lineId, day, day, year, month, head,
                       adjustment ? QStringLiteral("66") : QStringLiteral("26"), qty, amount,
                       adjustment ? QVariant(QStringLiteral("标准成本计算")) : none, pz});
            ++rows;
            break;
        }
        default:
            // Numbers with remainder 11 alternate: 11 and 35 become refunds, 23 and 47 provisions.
            if (i % 24 == 11) {
                c.execute(QStringLiteral("INSERT INTO yk_drawback (ID, cVouchType, cCode, dDate, cDepCode, iState) VALUES (?, 'Yk63', ?, ?, '04', 2)"),
                          {head, code, day});
                // Only every second refund has an excise amount: number 11, with an amount of 174,
                // gets 8.7, while number 35 gets NULL.
                c.execute(QStringLiteral("INSERT INTO yk_drawbackdetailex (ID, InvoiceAutoID, cInvCode, cCusCode, cSTCode, cBusType, "
                                         "fDrbTaxMoney, fVatMoney, fExciseMoney, fDrQty) VALUES (?, ?, '0201002', '0002', '02', '普通销售', ?, ?, ?, ?)"),
                          {head, lineId, amount * 0.17, amount * 0.13, i % 48 == 11 ? QVariant(amount * 0.05) : none, qty});
            } else {
                c.execute(QStringLiteral("INSERT INTO Qv_DecReady (ID, cDecCode, cVouchType, dDate, cDepCode, cMaker, cVeriPerson, dVeriDate) "
                                         "VALUES (?, ?, '47', ?, '04', 'bench', 'bench', ?)"),
                          {head, code, day, day});
                // Every second provision also takes back half its amount: number 23 has 228 and
                // 114, number 47 has 132 and 0.
                c.execute(QStringLiteral("INSERT INTO Qv_DecReadys (ID, cWhCode, cInvCode, iThisPrice, iThisRePrice) VALUES (?, '05', '0201002', ?, ?)"),
                          {head, amount, i % 48 == 23 ? QVariant(amount / 2) : QVariant(0)});
            }
            // A refund or provision counts as one row as well, so twelve consecutive documents add
            // 15 to the result.
            ++rows;
            break;
        }
    }
    // standard-cost splits: material at the costed amount, labour and manufacturing on issues and
    // dispatches, price differences on variance adjustments and goods-shipped credit adjustments
    c.execute(QStringLiteral(
        "INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdPrice, fLaborStdCost, fLaborStdPrice, fManuFixCost, fManuFixPrice, fInvPriceDif, "
        "fLbrQuanDif) SELECT AutoID, COALESCE(iAInPrice, iAOutPrice), "
        "CASE WHEN cVouType IN ('11', '05') THEN 1 END, CASE WHEN cVouType IN ('11', '05') THEN COALESCE(iAOutQuantity, 0) END, "
        "CASE WHEN cVouType = '11' THEN 0.5 END, CASE WHEN cVouType = '11' THEN round(COALESCE(iAOutQuantity, 0) * 0.5, 2) END, "
        "CASE WHEN cVouType = '21' THEN -1.5 END, CASE WHEN cVouType = '21' THEN 2 END FROM Qv_Subsidiary s "
        "WHERE NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_STSub t WHERE t.iQvSubID = s.AutoID)"));
    // Covers every goods-shipped row that has no split yet, whoever wrote it, and the NOT EXISTS
    // test keeps a later call from splitting earlier rows twice. A CASE without a match leaves its
    // column NULL.
    c.execute(QStringLiteral(
        "INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdPrice, fLaborStdPrice, fInvPriceDif) SELECT AutoID, iAOutPrice, "
        "CASE WHEN cVouType = '26' THEN COALESCE(iAOutQuantity, 0) END, CASE WHEN cVouType = '66' THEN -2 END FROM Qv_EnSubsidiary e "
        "WHERE NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub t WHERE t.iQvEnSubID = e.AutoID)"));
    return rows;
}

// Works on whole tables, not only on generated documents, and opens no transaction. Each condition
// skips rows already adjusted, so a repeated call changes nothing.
void readyForVouchers(db::Connection &c) {
    // direct-purchase invoices approved, their totals payable
    c.execute(QStringLiteral("UPDATE PurBillVouch SET cPBVVerifier = 'bench' WHERE cPBVVerifier IS NULL"));
    c.execute(QStringLiteral("UPDATE PurBillVouchs SET iSum = iMoney WHERE iSum IS NULL"));
    // receipt adjustments carry their amount as a variance, so that they balance
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iCreditDifCost = iAInPrice WHERE cVouType = '20' AND iCreditDifCost IS NULL"));
    // no rule gives the counter line of an excise refund an account
    c.execute(QStringLiteral("UPDATE yk_drawbackdetailex SET fExciseMoney = NULL WHERE fExciseMoney IS NOT NULL"));
}

// Must not be called with a transaction already open on the connection, as it begins and commits
// its own.
void writeVoucherSetup(db::Connection &c, int year) {
    db::Transaction tx(c);
    readyForVouchers(c);
    // every account a class's set-up lacks, and a counter-account row that matches any line
    const QString fallback = QStringLiteral("190101");
    QStringList headSet;
    db::Params headSetValues;
    // Each column adds one placeholder and one value, keeping the two lists in step. COALESCE
    // leaves an account already chosen as it is and fills only a NULL.
    for (const QString &col : ledgerwick::headset::insertAccountColumns()) {
        headSet << QStringLiteral("%1 = COALESCE(%1, ?)").arg(col);
        headSetValues << fallback;
    }
    // The year is bound last, after the column values, matching its place in the WHERE clause.
    // Only rows that exist for that year are filled; none are added.
    c.execute(QStringLiteral("UPDATE Qv_HeadSet SET %1 WHERE iYear = ?").arg(headSet.join(QStringLiteral(", "))), headSetValues + db::Params{year});
    // Deletes the row for any year, so a single 'bench' row remains, that of the latest call, and
    // repeated calls do not pile up duplicates.
    c.execute(QStringLiteral("DELETE FROM Qv_OppHead WHERE cName = 'bench'"));
    // Both the column list and the number of placeholders below come from this list, so a further
    // account column needs adding only here.
    const QStringList opp = {"cOppHead", "cProcessHead", "cMaterialHead", "cOLaborStdCostCode", "cOManuFixStdCostCode", "cOManuVarStdCostCode",
                             "cOOmCostCode", "cOiqtCode", "cOPriceCode", "fLaborCostEffRateDifCode", "fLaborCostRateDifCode", "fSemiLaborDifCode",
                             "fManuFixCostEffRateDifCode", "fManuFixCostRateDifCode", "fSemiManuFixDifCode", "fManuVarCostEffRateDifCode",
                             "fManuVarCostRateDifCode", "fSemiManuVarDifCode", "fOmCostEDifCode", "fSemiOmDifCode", "cOTaxRefundCode", "cEstHead"};
    c.execute(QStringLiteral("INSERT INTO Qv_OppHead (iYear, cName, %1) VALUES (?, 'bench'%2)")
                  .arg(opp.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(int(opp.size()))),
              db::Params{year} + db::Params(opp.size(), QVariant(fallback)));
    tx.commit();
}

} // namespace bench

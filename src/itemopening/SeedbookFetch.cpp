// The fetch of the itemized opening from the ledger: the stock at the start of the login month
// as type "34" rows of the opening copy, updated in place so that their splits stay, and the
// receipts unsettled at that date as type "33" rows. Every step is one statement over the year.
#include "itemopening/SeedbookSO.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemopening/SeedbookTables.h"
#include "suite/YearOpenProcedures.h"

namespace seedbook {

namespace {

// Costing by department and costing by inventory item, compared with valueStyle_ as exact text.
// With any other value the costing method comes from the warehouse and departments are not told
// apart.
const QString kFetchByDepartment = QStringLiteral("按部门核算");
const QString kFetchByInventory = QStringLiteral("按存货核算");
// The business type of goods held on consignment; two of the three estimate branches leave such
// rows out.
const QString kFetchConsigned = QStringLiteral("受托代销");

// The same ten names serve the grouping, the row key and the column lists, so a change here
// reaches all of them together.
QStringList fetchFrees() {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << QStringLiteral("cFree%1").arg(i);
    return out;
}

// A copy row q against a staged row st: the same inventory; warehouse, account, free items and
// batch equal with NULL as empty; under costing by department the department too, alike.
QString fetchKey(const QString &q, const QString &st, bool byDepartment) {
    // The inventory code is compared without COALESCE, so a row with a NULL code matches nothing.
    QStringList parts {QStringLiteral("%1.cInvCode = %2.cInvCode").arg(q, st)};
    QStringList loose {QStringLiteral("cWhCode"), QStringLiteral("cInvHead")};
    loose << fetchFrees() << QStringLiteral("cBatchQv");
    if (byDepartment) loose << QStringLiteral("cDepCode");
    // In SQL NULL = NULL is not true. Without COALESCE a stock row with no batch would never find
    // its copy row again: it would be deleted and added anew, and its splits would be lost.
    for (const QString &col : loose) parts << QStringLiteral("COALESCE(%1.%3, '') = COALESCE(%2.%3, '')").arg(q, st, col);
    return parts.join(QStringLiteral(" AND "));
}

// The ledger's columns a type "33" row takes from its ledger row.
const QStringList &fetchReceiptColumns() {
    // Built once, at the first call. The list is used both as insert target and, prefixed, as
    // select list, so names and values stay in the same order.
    static const QStringList cols = [] {
        QStringList c = QStringLiteral("cBusType cBusCode cVouCode ID ValueID JustID dVouDate iPZID cInvHead cOppHead cDifHead cPTCode cSTCode "
                                       "cWhCode cInvCode cAccDep cRdCode cVenCode cCusCode cBillCode cDLCode cPSPCode cProCode cDepCode "
                                       "cPersonCode cBatchCode cMaker cHandler cMemo")
                            .split(QLatin1Char(' '));
        for (int i = 1; i <= 16; ++i) c << QStringLiteral("cDefine%1").arg(i);
        c << fetchFrees();
        // The numbering jumps from cDefine16 to cDefine22; 17 to 21 are not copied.
        for (int i = 22; i <= 37; ++i) c << QStringLiteral("cDefine%1").arg(i);
        c << QStringLiteral("cPZID citem_class citemcode citemcname cname cBatchQv dMadeDateqv iMassDateqv cMassUnit dVDateqv cproordercode "
                            "iproorderid iproorderids cworkprocode cworkprocodedis cworkcentercode cworkcentername cendcode "
                            "csaleordercode isaleorderid isaleordersid isaleorderids centrustordercode ientrustorderid "
                            "ientrustordersid cpurordercode ipurordersid idlsid strContractCode inum cAssUnit exocode iexrowno "
                            "consignmentcode iconsignmentautoid cMaterialHead cProcessHead cIMOrdercode cDemandCode cDemandMemo")
                 .split(QLatin1Char(' '));
        return c;
    }();
    return cols;
}

// Turns cFree1, cFree2 with alias s into "s.cFree1, s.cFree2"; an empty list gives an empty
// string.
QString prefixed(const QStringList &cols, const QString &alias) {
    QStringList out;
    for (const QString &c : cols) out << alias + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

} // namespace

// Works through two temporary tables. The stage has the copy's layout and is filled twice, first
// with stock groups, then with receipts; the second table holds only the open quantities and
// amounts of the receipts, whichever estimate method found them. Each filling is compared with or
// moved into Qv_Subsidiary_QC before the next step, so the order of the steps matters. The values
// bound to each statement must follow the order of its question marks in the finished text,
// including those inside pasted fragments.
QVariant SeedbookSO::GetDataFromQv(db::Connection &c, const host::HostLogin &login) {
    requireWorkArea(c);
    const bool byDepartment = valueStyle_ == kFetchByDepartment;
    // Digits for quantities and unit costs; amounts are rounded to two places throughout.
    const int q = quantityDecimals_, p = priceDecimals_;
    const QDate loginDate = login.CurDate();
    // With a login date of 1 April the stock rows get 31 March as voucher date and 1 April as
    // keeping date.
    const QVariant today = db::dateParam(loginDate), dayBefore = db::dateParam(loginDate.addDays(-1));
    const QString estimate = suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cEstimate"), c);

    // empty free items and batches of the year's ledger rows read as NULL from here on
    QStringList blanks, anyBlank, blankable = fetchFrees();
    // GROUP BY puts NULL and '' into different groups, so one stock could be split into two rows
    // that the key then takes for the same one. This changes the ledger itself, not the copy.
    blankable << QStringLiteral("cBatchQv");
    for (const QString &col : blankable) {
        blanks << QStringLiteral("%1 = CASE WHEN COALESCE(%1, '') = '' THEN NULL ELSE %1 END").arg(col);
        anyBlank << col + QStringLiteral(" = ''");
    }
    // only rows holding a blank change: a NULL stays NULL
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET %1 WHERE iYear = ? AND (%2)")
                  .arg(blanks.join(QStringLiteral(", ")), anyBlank.join(QStringLiteral(" OR "))),
              {year_});

    // staging in the copy's own layout (the shared staging table is narrower than the ledger)
    const QString stage = ownTable(QStringLiteral("FetchStage"));
    // A stage left on this connection by an earlier run would make the CREATE below fail.
    db::dropTemporaryTable(c, stage);
    // WHERE 1 = 0 takes over the columns but no rows. Defaults and constraints are not taken over,
    // so a column that an insert leaves out stays NULL in the stage.
    c.executeUtility(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT * FROM Qv_Subsidiary_QC WHERE 1 = 0").arg(stage), {});
    c.ownWorkTable(stage);
    // The inventory code is the one part of the key compared bare; the others are wrapped in
    // COALESCE, which a plain column index cannot serve.
    db::createTemporaryIndex(c, QStringLiteral("ix_sb_fetchstage_inv"), stage, {QStringLiteral("cInvCode")});

    // 1. the stock groups at the start of the month
    const QString method = QStringLiteral("(CASE WHEN ? = ? THEN inv.cValueType ELSE wh.cWhValueStyle END)");
    // Unless costing is by department, the department is a constant NULL and does not split the
    // groups: 5 pieces in one department and 7 in another become one row of 12.
    const QString dep = byDepartment ? QStringLiteral("s.cDepCode") : QStringLiteral("CAST(NULL AS VARCHAR(30))");
    const QString groupCols = QStringLiteral("s.cWhCode, %1, s.cInvCode, s.cInvHead, %2, s.cBatchQv").arg(dep, prefixed(fetchFrees(), QStringLiteral("s")));
    // Sums receipts less issues from month 0 to the month before month_, where month 0 counts only
    // with its type '34' rows; for month_ 4 these are months 0 to 3. Goods costed individually,
    // first-in first-out or last-in first-out are left out, and so are those whose method is NULL,
    // since NOT IN is then not true. A quantity of 3 with an amount of 10 gives a unit cost of
    // 3.33 at two decimals. A zero quantity with an amount left is kept, at unit cost 0; the
    // factor 1.0 prevents integer division.
    c.execute(QStringLiteral("INSERT INTO %1 (bRdFlag, iYear, iMonth, cInvHead, cVouType, cWhCode, cDepCode, cInvCode, iAInQuantity, iInCost, "
                             "iAInPrice, cAccounter, cMaker, cPZID, %2, cBatchQv) "
                             "SELECT 1, CAST(? AS INTEGER), 0, g.cInvHead, '34', g.cWhCode, g.cDepCode, g.cInvCode, g.SumQ, "
                             "CASE WHEN g.SumQ = 0 THEN 0 ELSE round(g.SumM * 1.0 / g.SumQ, CAST(? AS INTEGER)) END, g.SumM, NULL, "
                             "CAST(? AS VARCHAR(60)), '0', %3, g.cBatchQv FROM ("
                             "SELECT s.cWhCode AS cWhCode, %4 AS cDepCode, s.cInvCode AS cInvCode, s.cInvHead AS cInvHead, %5, s.cBatchQv AS cBatchQv, "
                             "round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), CAST(? AS INTEGER)) AS SumQ, "
                             "SUM(round(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0), 2)) AS SumM "
                             "FROM Qv_Subsidiary s INNER JOIN Warehouse wh ON wh.cWhCode = s.cWhCode INNER JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                             "WHERE s.iYear = ? AND s.iMonth BETWEEN 0 AND ? AND (s.iMonth > 0 OR s.cVouType = '34') "
                             "AND %6 NOT IN (?, ?, ?) GROUP BY %7) g WHERE g.SumQ <> 0 OR round(g.SumM, 2) <> 0")
                  .arg(stage, fetchFrees().join(QStringLiteral(", ")), prefixed(fetchFrees(), QStringLiteral("g")), dep,
                       [] {
                           QStringList l;
                           for (const QString &f : fetchFrees()) l << QStringLiteral("s.%1 AS %1").arg(f);
                           return l.join(QStringLiteral(", "));
                       }(),
                       method, groupCols),
              {year_, p, login.cUserName(), q, year_, month_ - 1, valueStyle_, kFetchByInventory, QStringLiteral("个别计价法"),
               QStringLiteral("先进先出法"), QStringLiteral("后进先出法")});
    // dates as an update: a bound date in a select list has no type on PostgreSQL
    c.execute(QStringLiteral("UPDATE %1 SET dVouDate = ?, dKeepDate = ?").arg(stage), {dayBefore, today});
    db::analyseWorkTable(c, stage);

    // 2. the year's type "34" copy rows: updated in place (their splits stay), added, or gone
    const QString key34 = fetchKey(QStringLiteral("Qv_Subsidiary_QC"), QStringLiteral("st"), byDepartment);
    // Only quantity, unit cost and amount change. AutoID, by which the splits refer to their row,
    // is untouched, as are the dates and the maker of a row already there.
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary_QC SET iAInQuantity = st.iAInQuantity, iInCost = st.iInCost, iAInPrice = st.iAInPrice "
                             "FROM %1 st WHERE Qv_Subsidiary_QC.cVouType = '34' AND Qv_Subsidiary_QC.iYear = ? AND %2")
                  .arg(stage, key34),
              {year_});
    const QStringList stockCols = QStringLiteral("bRdFlag dVouDate dKeepDate iYear iMonth cInvHead cVouType cWhCode cDepCode cInvCode "
                                                 "iAInQuantity iInCost iAInPrice cAccounter cMaker cPZID cBatchQv")
                                      .split(QLatin1Char(' '))
                                  + fetchFrees();
    // If the copy holds A with 5 and B with 3 and the stage holds A with 8 and C with 2, the
    // update above sets A to 8, this insert adds C, and the delete below removes B.
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC (%1) SELECT %2 FROM %3 st WHERE NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q "
                             "WHERE q.cVouType = '34' AND q.iYear = ? AND %4) ORDER BY st.cWhCode, st.cInvCode")
                  .arg(stockCols.join(QStringLiteral(", ")), prefixed(stockCols, QStringLiteral("st")), stage,
                       fetchKey(QStringLiteral("q"), QStringLiteral("st"), byDepartment)),
              {year_});
    // Needs the stage still filled: against an empty one it would delete all type '34' rows of the
    // year. Splits of the rows deleted here go in the last sweep of the function.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE cVouType = '34' AND iYear = ? AND NOT EXISTS (SELECT 1 FROM %1 st WHERE %2)")
                  .arg(stage, key34),
              {year_});
    // Emptied for the receipts; stock groups left here would be mixed with them in step 4.
    c.execute(QStringLiteral("DELETE FROM ") + stage);

    // 3. the receipts unsettled at the start of the month, by the estimate method
    const QString jz = ownTable(QStringLiteral("tmpQvJZ"));
    // The digits q and p become the scale of the columns, so quantities and unit costs are also
    // rounded when stored.
    db::createTemporaryTable(c, jz,
                             QStringLiteral("ID INTEGER NOT NULL, cVouType VARCHAR(10), cSrcVouType VARCHAR(10), iaInQuantity NUMERIC(34,%1) DEFAULT 0, "
                                            "iInCost NUMERIC(34,%2) DEFAULT 0, IAinPrice NUMERIC(34,2) DEFAULT 0, iPCost NUMERIC(34,%2) DEFAULT 0, "
                                            "IAIPrice NUMERIC(34,2) DEFAULT 0, bCalDif SMALLINT NOT NULL, imaterialfee NUMERIC(34,2), "
                                            "iProcessFee NUMERIC(34,2)")
                                 .arg(q)
                                 .arg(p));
    // Each of the three branches must select ten values in exactly this order. bCalDif has no
    // default and may not be NULL, hence the constant 0 in each select.
    const QString into = QStringLiteral("INSERT INTO %1 (ID, cVouType, cSrcVouType, iaInQuantity, iInCost, IAIPrice, iPCost, bCalDif, imaterialfee, "
                                        "iProcessFee) ")
                             .arg(jz);
    // COALESCE keeps rows without a business type, which a bare <> would drop.
    const QString notConsigned = QStringLiteral("COALESCE(%1.cBusType, '') <> ?");
    if (estimate == QStringLiteral("单到补差")) {
        // purchase receipts, then vendor-managed usage: the part not settled before the login date
        struct Pass {
            const char *head, *lines, *quantity, *cost, *settleType;
            bool fees;
        };
        // Both passes share one statement; the table names, the quantity and cost columns and the
        // settlement type differ, and only the first pass works out fees.
        for (const Pass &ps : {Pass {"RdRecord01", "RdRecords01", "iQuantity", "fACost", "01", true},
                               Pass {"Mz_T_VMIUsedVouch", "Mz_T_VMIUsedVouchs", "iConfirmQuantity", "iACost", "70", false}}) {
            // The quantity still open: 10 received and 4 settled before the login date leave 6. A
            // line with no settlement has NULL from the left join and keeps its full 10; a fully
            // settled one gives 0 and is filtered out.
            const QString rest = QStringLiteral("round(COALESCE(l.%1, 0) - COALESCE(pur.iSQuantity, 0), ?)").arg(QLatin1String(ps.quantity));
            // The amount without the material fee, per piece: (100 - 40) / 10 = 6. NULLIF makes
            // the result NULL for a zero quantity instead of dividing by zero.
            const QString unit = QStringLiteral("round((COALESCE(l.iAPrice, 0) - COALESCE(l.iMaterialFee, 0)) * 1.0 / NULLIF(l.%1, 0), ?)")
                                     .arg(QLatin1String(ps.quantity));
            // The fees are worked out only for subcontracted processing (委外加工); for other business
            // types the CASE has no ELSE and gives NULL.
            const QString fees = ps.fees ? QStringLiteral("CASE WHEN h.cBusType = ? THEN CASE WHEN pur.iRdsID IS NULL THEN l.iMaterialFee "
                                                          "ELSE COALESCE(l.iAPrice, 0) - %1 * %2 END END, "
                                                          "CASE WHEN h.cBusType = ? THEN CASE WHEN pur.iRdsID IS NULL THEN "
                                                          "COALESCE(l.iAPrice, 0) - COALESCE(l.iMaterialFee, 0) ELSE %1 * %2 END END")
                                               .arg(rest, unit)
                                         : QStringLiteral("NULL, NULL");
            // The open quantity carries its own question mark, so q is bound again wherever that
            // text is pasted: in the select list, twice in the fees and in the filter. With fees
            // there are 11 values, without them 5.
            db::Params params {q};
            if (ps.fees) params << QStringLiteral("委外加工") << q << p << QStringLiteral("委外加工") << q << p;
            params << q << QString::fromLatin1(ps.settleType) << today << q;
            // the select list's values come first, then the settled part's, then the filter's
            c.execute(into + QStringLiteral("SELECT l.AutoID, '33', h.cVouchType, %1, l.%2, round(COALESCE(l.iAPrice, 0) - COALESCE(pur.isvprice, 0), 2), "
                                            "NULL, 0, %3 FROM %4 h INNER JOIN %5 l ON l.ID = h.ID "
                                            "LEFT JOIN (SELECT sl.iRdsID, SUM(round(sl.iSVQuantity, ?)) AS iSQuantity, "
                                            "SUM(round(sl.iSVQuantity * rl.%2, 2)) AS isvprice FROM PurSettleVouchs sl "
                                            "INNER JOIN PurSettleVouch sh ON sh.PSVID = sl.PSVID INNER JOIN %5 rl ON rl.AutoID = sl.iRdsID "
                                            "WHERE sl.cUpSoType = ? AND sh.dSVDate < ? GROUP BY sl.iRdsID) pur ON pur.iRdsID = l.AutoID "
                                            "WHERE h.cVouchType IN ('01', '70', '33') AND COALESCE(l.cbAccounter, '') <> '' AND %1 <> 0")
                                .arg(rest, QLatin1String(ps.cost), fees, QLatin1String(ps.head), QLatin1String(ps.lines)),
                      params);
        }
    } else if (estimate == QStringLiteral("月初回冲")) {
        // Takes the flagged rows of the month before month_ as they stand, with no netting against
        // settlements: for month_ 4 those of month 3.
        c.execute(into + QStringLiteral("SELECT s.ID, s.cVouType, s.cSRCVouType, s.iAInQuantity, s.iInCost, s.iAInPrice, NULL, 0, s.imaterialfee, "
                                        "s.iProcessFee FROM Qv_Subsidiary s WHERE s.cVouType IN ('01', '70', '30') AND s.bFlag = 1 AND s.iMonth = ? "
                                        "AND %1 AND s.iYear = ?")
                             .arg(notConsigned.arg(QStringLiteral("s"))),
                  {month_ - 1, kFetchConsigned, year_});
    } else {
        // The source voucher type, or the row's own type where the source is NULL or empty, so
        // that a receipt and the later rows naming it as source fall under one key.
        const QString src = QStringLiteral("COALESCE(NULLIF(%1.cSRCVouType, ''), %1.cVouType)");
        QStringList distinctCols = QStringLiteral("ID cVouType cSRCVouType cInvCode bFlag cBusType").split(QLatin1Char(' '));
        distinctCols << fetchFrees();
        // Nets all flagged rows of the year that share ID and source type: quantities of 10 and -4
        // leave 6, while 10 and -10 leave 0 and HAVING drops the receipt. DISTINCT keeps repeated
        // ledger rows of a receipt from multiplying the joined result.
        c.execute(into + QStringLiteral("SELECT d.ID, d.cVouType, d.cSRCVouType, n.nq, CASE WHEN n.nq = 0 THEN 0 ELSE round(n.nm * 1.0 / n.nq, ?) END, "
                                        "n.nm, NULL, 0, n.nmf, n.npf FROM (SELECT DISTINCT %1 FROM Qv_Subsidiary s WHERE s.iYear = ? "
                                        "AND s.cVouType IN ('01', '70', '33') AND s.bFlag = 1 AND %2) d INNER JOIN ("
                                        "SELECT s.ID AS ID, %3 AS src, SUM(round(s.iAInQuantity, ?)) AS nq, SUM(s.iAInPrice) AS nm, "
                                        "SUM(s.imaterialfee) AS nmf, SUM(s.iProcessFee) AS npf FROM Qv_Subsidiary s WHERE s.iYear = ? "
                                        "AND s.cVouType IN ('01', '70', '24', '30', '33') AND s.bFlag = 1 AND %2 GROUP BY s.ID, %3 "
                                        "HAVING round(SUM(round(s.iAInQuantity, ?)), ?) <> 0) n ON n.ID = d.ID AND n.src = %4")
                             .arg(prefixed(distinctCols, QStringLiteral("s")), notConsigned.arg(QStringLiteral("s")), src.arg(QStringLiteral("s")),
                                  src.arg(QStringLiteral("d"))),
                  {p, year_, kFetchConsigned, q, year_, kFetchConsigned, q, q});
    }
    db::analyseWorkTable(c, jz);

    // 4. stage them from their ledger rows, then the year's type "33" copy rows are replaced
    const QString ledgerSrc = QStringLiteral("CASE WHEN s.cVouType = '33' THEN s.cSRCVouType ELSE s.cVouType END");
    // Descriptive columns come from the ledger row, quantity and amounts from the work table. The
    // ID alone is not enough for the join, so the source type must agree too. A ledger row of type
    // '01' is staged as type '33' with source '01', in month 0.
    c.execute(QStringLiteral("INSERT INTO %1 (bRdFlag, cVouType, iYear, iMonth, bFlag, bMoneyFlag, bSale, iAInQuantity, iInCost, iAInPrice, "
                             "imaterialfee, iprocessfee, cSRCVouType, %2) SELECT 1, '33', CAST(? AS INTEGER), 0, 1, 1, 0, j.iaInQuantity, j.iInCost, "
                             "j.IAIPrice, j.imaterialfee, j.iProcessFee, %4, %3 FROM Qv_Subsidiary s INNER JOIN %5 j ON j.ID = s.ID "
                             "AND %4 = COALESCE(NULLIF(j.cSrcVouType, ''), j.cVouType) WHERE s.iYear = ? AND s.bFlag = 1")
                  .arg(stage, fetchReceiptColumns().join(QStringLiteral(", ")), prefixed(fetchReceiptColumns(), QStringLiteral("s")), ledgerSrc, jz),
              {year_, year_});
    // Only the keeping date is set; the voucher date has come from the ledger row with the other
    // receipt columns.
    c.execute(QStringLiteral("UPDATE %1 SET dKeepDate = ?").arg(stage), {today});
    // The splits are found through their row's type and AutoID, so they must go before the rows
    // do.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC_Item WHERE EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q WHERE q.AutoID = "
                             "Qv_Subsidiary_QC_Item.iSubQCID AND q.cVouType = '33' AND q.iYear = ?)"),
              {year_});
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE cVouType = '33' AND iYear = ?"), {year_});
    QStringList receiptCols = QStringLiteral("bRdFlag cVouType iYear iMonth dKeepDate bFlag bMoneyFlag bSale iAInQuantity iInCost iAInPrice "
                                             "imaterialfee iprocessfee cSRCVouType")
                                  .split(QLatin1Char(' '));
    receiptCols << fetchReceiptColumns();
    // The type '33' rows of the year are gone by now, so a receipt is skipped only if a row of
    // another type already has its ID. Stock rows added above have no ID and block nothing.
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC (%1) SELECT %2 FROM %3 st WHERE NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q "
                             "WHERE q.ID = st.ID AND q.iYear = ?) ORDER BY st.ID")
                  .arg(receiptCols.join(QStringLiteral(", ")), prefixed(receiptCols, QStringLiteral("st")), stage),
              {year_});
    // Each row just inserted matches its own staged row, so only one with a NULL inventory code
    // can be removed here.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE cVouType = '33' AND iYear = ? AND NOT EXISTS (SELECT 1 FROM %1 st WHERE %2)")
                  .arg(stage, fetchKey(QStringLiteral("Qv_Subsidiary_QC"), QStringLiteral("st"), byDepartment)),
              {year_});
    // splits whose row is gone, of this year only
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC_Item WHERE iYear = ? AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q "
                             "WHERE q.AutoID = Qv_Subsidiary_QC_Item.iSubQCID)"),
              {year_});
    db::dropTemporaryTable(c, jz);
    db::dropTemporaryTable(c, stage);
    // The result is empty and carries no count or message.
    return QVariant();
}

} // namespace seedbook

// The carry of unsettled estimated receipts, the reversal of December's false returns and the
// opening bookkeeping of the new year (codes, stamps, month-start reversals, layers, summary).
#include "yearopen/ClsQc.h"

#include "db/Catalog.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "suite/CostItemProcedures.h"
#include "suite/OpeningProcedures.h"
#include "worktables/WorkTableLayouts.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearSql.h"

#include <QStringList>

namespace yearhinge {

namespace {

using messages::text;

// With from 1, to 3 and alias "r.", the pattern cFree%1 gives "r.cFree1, r.cFree2, r.cFree3". A
// from above to gives an empty string, which would leave a stray comma in the column lists built
// here.
QString listOf(const QString &pattern, int from, int to, const QString &alias = {}) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << alias + pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

// Splits at each comma, so the list must hold plain column names: an expression such as
// COALESCE(a, b) would be cut in two and a literal would get the alias as well. The order is kept,
// which lets one list serve as both the INSERT columns and the SELECT values.
QString aliased(const QString &list, const QString &alias) {
    QStringList out;
    for (const QString &col : list.split(QLatin1Char(','))) out << alias + col.trimmed();
    return out.join(QStringLiteral(", "));
}

QString joined(const QStringList &parts, const char *sep) { return parts.join(QString::fromLatin1(sep)); }

// the document references and batch attributes that carried and reversed rows copy
const QString kDocColumns = QStringLiteral(
    "cBatchQv, dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, cproordercode, iproorderid, iproorderids, cworkprocode, cworkprocodedis, "
    "cworkcentercode, cworkcentername, cendcode, csaleordercode, isaleorderid, isaleordersid, isaleorderids, centrustordercode, "
    "ientrustorderid, ientrustordersid, cpurordercode, ipurordersid, idlsid, strContractCode, inum, cAssUnit, exocode, iexrowno");

// %1 takes the row alias. The COALESCE makes a row without a business type count as not consigned;
// a bare <> on NULL would drop it.
const QString kNotConsigned = QStringLiteral("COALESCE(%1.cBusType, '') <> '受托代销'");
const QString kPlannedMethods = QStringLiteral("('计划价法', '售价法')");

} // namespace

// The costing basis of a step: where the valuation method and the summary's location come from.
struct ClsQc::Book {
    // Values set here stay bound by name for the later statements of the step: book() sets
    // oldYear, newYear, pd, user and begin once, and the methods add their own, such as fxMonth,
    // before the SQL that names them.
    YearSql sql;
    QString basis;
    bool byInventory = false;
    bool byWarehouse = false;
    bool byDept = false;
    QString suffix;

    explicit Book(db::Connection &c) : sql(c) {}
    // The name is spliced into the SQL text and not bound as a value, so the joined name is
    // checked as a plain identifier before it is handed out.
    QString work(const QString &base) const {
        const QString n = base + suffix;
        db::requirePlainIdentifier(n);
        return n;
    }
    // the valuation method of the row aliased `a` through the joins of methodJoin
    QString method() const { return byInventory ? QStringLiteral("vi.cValueType") : QStringLiteral("vw.cWhValueStyle"); }
    // Must accompany method(), which reads the alias vi or vw joined here. The default left join
    // keeps a row whose item or warehouse is missing, with a NULL method; inner drops it. invCol
    // matters only when costing by inventory, whAlias only otherwise, for line tables whose
    // warehouse code sits on the header.
    QString methodJoin(const QString &a, bool inner = false, const QString &invCol = QStringLiteral("cInvCode"),
                       const QString &whAlias = {}) const {
        const QString join = inner ? QStringLiteral(" JOIN ") : QStringLiteral(" LEFT JOIN ");
        if (byInventory) return join + QStringLiteral("Inventory vi ON vi.cInvCode = %1.%2").arg(a, invCol);
        // Costing by department also lands here: the method then comes from the warehouse, while
        // decemberSummary looks the summary up by department.
        return join + QStringLiteral("Warehouse vw ON vw.cWhCode = %1.cWhCode").arg(whAlias.isEmpty() ? a : whAlias);
    }
};

// mYearBeginDate must be valid before this call, because it is bound as :begin, the cut-off of the
// settlements and the date of the new rows. A basis that matches none of the three texts leaves
// the flags false, and the method is then read from the warehouse.
ClsQc::Book ClsQc::book() {
    Book b(conn());
    ModuleState &s = state();
    b.basis = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString();
    b.byInventory = b.basis == QStringLiteral("按存货核算");
    b.byWarehouse = b.basis == QStringLiteral("按仓库核算");
    b.byDept = b.basis == QStringLiteral("按部门核算");
    // Station and session number keep the scratch tables of two sessions apart.
    b.suffix = login().station() + QString::number(login().sessionNumber());
    b.sql.setInt(QStringLiteral("oldYear"), s.mOldYear);
    b.sql.setInt(QStringLiteral("newYear"), s.mNewYear);
    b.sql.setInt(QStringLiteral("pd"), s.mPriceDec);
    b.sql.setText(QStringLiteral("user"), operatorName());
    b.sql.setDate(QStringLiteral("begin"), mYearBeginDate);
    return b;
}

// ---- AccSubsidiary3: unsettled estimated receipts ---------------------------------------------

bool ClsQc::AccSubsidiary3(QString &sErr, int bItem) {
    // Errors raised below, the missing period included, end in the catch and become false with a
    // reason. Statements already executed are not undone here; that is left to the owner of the
    // transaction.
    try {
        ModuleState &s = state();
        if (!mYearBeginDate.isValid())
            throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.YearOpen.NoPeriod", {QString::number(s.mNewYear)}));
        Book b = book();
        const QString mode = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cEstimate")).toString();
        // Only the text true, in any letter case, gives 1. An unset option, or one stored as 1,
        // gives 0.
        const int difFlag = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bDifCredit")).toString().toLower() == QLatin1String("true");
        // 0 stands for the 工业 value and 1 for anything else, an unset option included; the number
        // is passed on to Qv_fn_GetDifCost.
        const int edition = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).toString() == QStringLiteral("工业") ? 0 : 1;
        b.sql.setInt(QStringLiteral("edition"), edition);
        b.sql.setInt(QStringLiteral("difFlag"), difFlag);

        const QString jz = b.work(QStringLiteral("tmpQvJZ"));
        db::Connection &c = conn();
        // A table of the same name left by an interrupted run of this session would make the
        // CREATE fail.
        db::dropTableIfExists(c, jz);
        const QString pd = QString::number(s.mPriceDec);
        // iAIPrice holds the actual open amount and iAInPrice the amount to be booked, filled from
        // it by the later UPDATE. Unit costs carry the configured price decimals, amounts two.
        // bCalDif has no default, so each insert must supply it; iFromQC stays NULL except for
        // rows found through the itemized opening.
        c.executeUtility(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, cVouType VARCHAR(10), cSrcVouType VARCHAR(10), "
                                        "iAInQuantity NUMERIC(34,8) DEFAULT 0, iInCost NUMERIC(34,%2) DEFAULT 0, iAInPrice NUMERIC(34,2) DEFAULT 0, "
                                        "iPCost NUMERIC(34,%2) DEFAULT 0, iAIPrice NUMERIC(34,2) DEFAULT 0, iDebitDifCost NUMERIC(34,2), "
                                        "iCreditDifCost NUMERIC(34,2), bCalDif SMALLINT NOT NULL, imaterialfee NUMERIC(34,2), "
                                        "iProcessFee NUMERIC(34,2), iFromQC INTEGER)")
                             .arg(jz, pd),
                         {});
        c.ownWorkTable(jz);

        // The estimate mode decides what fills the scratch table. A mode other than these three
        // leaves it empty, so no type-33 rows are written, yet the December false returns are
        // still reversed.
        if (mode == QStringLiteral("单到补差")) {
            openReceipts(b, jz, false);
            openReceipts(b, jz, true);
        } else if (mode == QStringLiteral("月初回冲")) {
            // December's rows are taken as they stand, type 30 included. The amount goes into
            // iAIPrice because the UPDATE below copies that column back to iAInPrice, and bCalDif
            // 0 keeps the ledger's own differences and unit cost even for planned and retail
            // prices. Consigned rows are left out here since consignedReceipts adds them from the
            // receipt lines.
            b.sql.execute(QStringLiteral(
                "INSERT INTO %1 (ID, cVouType, cSrcVouType, iAInQuantity, iInCost, iDebitDifCost, iCreditDifCost, imaterialfee, iProcessFee, "
                "iAIPrice, iPCost, bCalDif) "
                "SELECT s.ID, s.cVouType, s.cSrcVouType, round(s.iAInQuantity, 8), round(s.iInCost, :pd), round(s.iDebitDifCost, 2), "
                "round(s.iCreditDifCost, 2), round(s.imaterialfee, 2), round(s.iprocessfee, 2), round(s.iAInPrice, 2), NULL, 0 "
                "FROM Qv_Subsidiary s WHERE s.iYear = :oldYear AND s.iMonth = 12 AND s.cVouType IN ('01', '70', '30') AND s.bFlag = 1 "
                "AND s.ID IS NOT NULL AND %2")
                              .arg(jz, kNotConsigned.arg(QStringLiteral("s"))));
            consignedReceipts(b, jz);
        } else if (mode == QStringLiteral("单到回冲")) {
            // The itemized path applies when the itemized run is asked for and itemized accounting
            // did not start together with the costing; the same condition is passed to
            // writeEstimates below, and the two must agree.
            reversedBalances(b, jz, bItem == 1 && !s.mSameDate);
            consignedReceipts(b, jz);
        }

        // planned and retail prices: the planned amount, the rest a difference
        const QString planned = QStringLiteral("round(iAInQuantity * COALESCE(iPCost, 0), 2)");
        // The right-hand sides see the row as it was before the UPDATE, so the order of the
        // assignments does not matter. For 10 pieces with a planned price of 5 and an actual
        // amount of 53, iAInPrice becomes 50, iInCost becomes 5, and 50 and 53 go to
        // Qv_fn_GetDifCost for the debit and the credit side. A missing planned price counts as 0.
        b.sql.execute(QStringLiteral(
            "UPDATE %1 SET iAInPrice = CASE WHEN bCalDif = 1 THEN %2 ELSE iAIPrice END, "
            "iDebitDifCost = CASE WHEN bCalDif = 1 THEN round(Qv_fn_GetDifCost(1, 0, :edition, :difFlag, %2, iAIPrice), 2) ELSE iDebitDifCost END, "
            "iCreditDifCost = CASE WHEN bCalDif = 1 THEN round(Qv_fn_GetDifCost(1, 1, :edition, :difFlag, %2, iAIPrice), 2) ELSE iCreditDifCost END, "
            "iInCost = CASE WHEN bCalDif = 1 THEN COALESCE(iPCost, 0) ELSE iInCost END")
                          .arg(jz, planned));

        // Comes before itemSplits, which finds the new type-33 and type-61 rows in the ledger by
        // year, ID and type and hangs the items on their AutoID.
        writeEstimates(b, jz, bItem == 1 && !s.mSameDate && mode == QStringLiteral("单到回冲"));
        reverseFalseReturns(b);
        if (bItem == 1) itemSplits(b, jz, mode);
        // the scratch rows are this session's and nothing reads them after the step
        db::dropTableIfExists(c, jz);
        return true;
    } catch (const std::exception &e) {
        // Just the first line of the message reaches the caller; sErr is not touched on success.
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

namespace {

// the planned or retail price of a row aliased `a` (free items matched where the price row has them)
QString plannedPrice(const QString &a, const QString &method) {
    // A blank free item in the price row fits any value, a filled one must equal the row's. A
    // price row with only cFree1 filled thus fits each row with that cFree1, whatever its other
    // nine.
    QStringList free;
    for (int i = 1; i <= 10; ++i) free << QStringLiteral("(COALESCE(p.cFree%2, '') = '' OR p.cFree%2 = %1.cFree%2)").arg(a).arg(i);
    // NULL for the other valuation methods and where no price row fits. If several fit, the
    // highest price is taken, which also keeps the subquery to a single value.
    return QStringLiteral("CASE WHEN %1 IN %2 THEN round((SELECT MAX(p.fInvRCost) FROM InvCheckFreeQv870 p WHERE p.cInvCode = %3.cInvCode "
                          "AND %4), :pd) END")
        .arg(method, kPlannedMethods, a, joined(free, " AND "));
}

// A NULL method, from a left join without a match, falls to ELSE and gives 0, as the NOT NULL
// column bCalDif requires.
QString calDif(const QString &method) { return QStringLiteral("CASE WHEN %1 IN %2 THEN 1 ELSE 0 END").arg(method, kPlannedMethods); }

} // namespace

// Mode "单到补差": posted receipt lines (or vendor-managed usage) less what settlements dated
// before the new year took from them, whatever their year.
void ClsQc::openReceipts(Book &b, const QString &jz, bool vmi) {
    // Both calls run the same statement over different tables and columns: vendor-managed usage
    // counts its confirmed quantity and costs at iACost, receipts count iQuantity and cost at
    // fACost.
    const QString head = vmi ? QStringLiteral("Mz_T_VMIUsedVouch") : QStringLiteral("RdRecord01");
    const QString lines = vmi ? QStringLiteral("Mz_T_VMIUsedVouchs") : QStringLiteral("RdRecords01");
    const QString qty = vmi ? QStringLiteral("l.iConfirmQuantity") : QStringLiteral("l.iQuantity");
    const QString cost = vmi ? QStringLiteral("iACost") : QStringLiteral("fACost");
    // The second call overwrites the value bound by the first. It keeps the settlements of the two
    // sources apart, whose line numbers come from different tables.
    b.sql.setText(QStringLiteral("upso"), vmi ? QStringLiteral("70") : QStringLiteral("01"));
    // The settled amount is priced at the receipt line's own cost, not at the settlement's price,
    // so the rest stays at the estimate. A line of 100 at 2.00 with 60 settled has 120.00 taken
    // from its 200.00, leaving 40 pieces and 80.00.
    const QString settled = QStringLiteral(
        "SELECT sv.iRdsID, SUM(round(sv.iSVQuantity, 8)) AS qty, SUM(round(sv.iSVQuantity * rl.%1, 2)) AS amount "
        "FROM PurSettleVouchs sv JOIN PurSettleVouch sh ON sh.PSVID = sv.PSVID JOIN %2 rl ON rl.AutoID = sv.iRdsID "
        "WHERE sv.cUpSoType = :upso AND sh.dSVDate < :begin GROUP BY sv.iRdsID")
                                .arg(cost, lines);
    // Without a settlement the left join yields NULL, which counts as 0, so the whole line is
    // open.
    const QString open = QStringLiteral("round(COALESCE(%1, 0) - COALESCE(st.qty, 0), 8)").arg(qty);
    QString fees = QStringLiteral("NULL, NULL");
    // Usage lines get NULL fees, and so do receipts of business types other than 委外加工, because the
    // CASE has no ELSE.
    if (!vmi) {
        // outsourced processing: the open part of the material and processing fees
        const QString unit = QStringLiteral("round((l.iAPrice - l.iProcessFee) * 1.0 / NULLIF(l.iQuantity, 0), :pd)");
        // The settled quantity takes material at the unit below, the processing fee is what
        // remains of the open amount, so the two add up to it. Take 10 pieces, amount 150,
        // material 100, processing 50, and 4 settled at 15: the unit is 10, material falls to 60,
        // the open amount is 90 and processing 30. The factor 1.0 avoids integer division, NULLIF
        // a division by zero.
        const QString material = QStringLiteral("CASE WHEN COALESCE(st.qty, 0) = 0 THEN l.iMaterialFee ELSE l.iMaterialFee - st.qty * %1 END").arg(unit);
        fees = QStringLiteral("CASE WHEN h.cBusType = '委外加工' THEN round(%1, 2) END, "
                              "CASE WHEN h.cBusType = '委外加工' THEN round(CASE WHEN COALESCE(st.qty, 0) = 0 THEN l.iAPrice - l.iMaterialFee "
                              "ELSE round(l.iAPrice - COALESCE(st.amount, 0), 2) - (%1) END, 2) END")
                   .arg(material);
    }
    // Posted means that the line has a bookkeeper. An open quantity below zero is carried too, as
    // the test is <> 0. When costing by inventory the join is an inner one and drops lines whose
    // item is not in Inventory; otherwise a line without a warehouse match stays, with no planned
    // price and bCalDif 0.
    b.sql.execute(QStringLiteral(
        "INSERT INTO %1 (ID, cVouType, cSrcVouType, iAInQuantity, iInCost, iAIPrice, iPCost, bCalDif, imaterialfee, iProcessFee) "
        "SELECT l.AutoID, '33', h.cVouchType, %2, round(l.%3, :pd), round(COALESCE(l.iAPrice, 0) - COALESCE(st.amount, 0), 2), %4, %5, %6 "
        "FROM %7 h JOIN %8 l ON l.ID = h.ID%9 LEFT JOIN (%10) st ON st.iRdsID = l.AutoID "
        "WHERE h.cVouchType IN ('01', '70', '33') AND COALESCE(l.cbAccounter, '') <> '' AND %2 <> 0 ORDER BY l.AutoID")
                      .arg(jz, open, cost, plannedPrice(QStringLiteral("l"), b.method()), calDif(b.method()), fees, head, lines,
                           b.methodJoin(QStringLiteral("l"), b.byInventory, QStringLiteral("cInvCode"), QStringLiteral("h")), settled));
}

// Mode "单到回冲": the old year's balance of estimates and reversals per receipt line.
void ClsQc::reversedBalances(Book &b, const QString &jz, bool itemized) {
    // These are the receipt rows that may be carried. Types 24 and 30 enter the balance below but
    // are not carried as rows themselves.
    const QString rows = QStringLiteral("r.iYear = :oldYear AND r.cVouType IN ('01', '70', '33') AND r.bFlag = 1 AND %1")
                             .arg(kNotConsigned.arg(QStringLiteral("r")));
    // Grouped by receipt line and source type, so a reversal meets its receipt only through its
    // cSrcVouType. Quantities 10 and -4 leave 6; 10 and -10 leave 0 and the line drops out. The
    // amount is the booked price plus debit less credit difference, which turns planned prices
    // back into actual cost.
    const QString balance = QStringLiteral(
        "SELECT s.ID, COALESCE(s.cSrcVouType, s.cVouType) AS src, round(SUM(s.iAInQuantity), 8) AS qty, "
        "SUM(COALESCE(s.iAInPrice, 0) + COALESCE(s.iDebitDifCost, 0) - COALESCE(s.iCreditDifCost, 0)) AS amount, "
        "SUM(s.imaterialfee) AS mfee, SUM(s.iprocessfee) AS pfee FROM Qv_Subsidiary s "
        "WHERE s.iYear = :oldYear AND s.cVouType IN ('01', '70', '24', '30', '33') AND s.bFlag = 1 AND %1 "
        "GROUP BY s.ID, COALESCE(s.cSrcVouType, s.cVouType) HAVING round(SUM(s.iAInQuantity), 8) <> 0")
                                .arg(kNotConsigned.arg(QStringLiteral("s")));
    // the layer methods take the balance's own unit cost
    const QString layers = b.byInventory ? QStringLiteral("('个别计价法', '先进先出法', '后进先出法')") : QStringLiteral("('个别计价法', '先进先出法')");
    const QString target = QStringLiteral("INSERT INTO %1 (ID, cVouType, cSrcVouType, iAInQuantity, iAIPrice, imaterialfee, iProcessFee, "
                                          "iPCost, bCalDif, iInCost) ")
                               .arg(jz);
    // the receipts' own rows with their own unit cost (from a table, under a filter, the itemized
    // opening's marked as such)
    const auto ownCost = [&](const QString &table, const QString &filter, const QString &methods, bool fromQC) {
        // Joining the balance drops settled lines, and quantity, amount and fees come from it,
        // while the unit cost stays the receipt's. NOT IN is not true for NULL, so rows without a
        // valuation method are left out.
        b.sql.execute(QStringLiteral("INSERT INTO %1 (ID, cVouType, cSrcVouType, iAInQuantity, iAIPrice, imaterialfee, iProcessFee, iPCost, bCalDif, "
                                     "iInCost, iFromQC) "
                                     "SELECT r.ID, r.cVouType, r.cSrcVouType, bl.qty, round(bl.amount, 2), round(bl.mfee, 2), round(bl.pfee, 2), "
                                     "%2, %3, round(r.iInCost, :pd), %4 FROM %5 r%6 "
                                     "JOIN (%7) bl ON bl.ID = r.ID AND bl.src = COALESCE(r.cSrcVouType, r.cVouType) "
                                     "WHERE %8 AND %9 NOT IN %10%11 ORDER BY r.AutoID")
                          .arg(jz, plannedPrice(QStringLiteral("r"), b.method()), calDif(b.method()),
                               fromQC ? QStringLiteral("1") : QStringLiteral("NULL"), table, b.methodJoin(QStringLiteral("r")), balance, rows,
                               b.method(), methods, filter));
    };
    // The start month bound here is read again by writeEstimates in its itemized form, so this
    // method has to run first.
    if (itemized) {
        // itemized accounting began after the old year's costing: receipts from its start month
        // in the ledger, earlier ones through the itemized opening; no specific-identification
        // or first-in-first-out items
        b.sql.setInt(QStringLiteral("fxMonth"), state().mFxStartMonth);
        const QString notItemized = QStringLiteral("('个别计价法', '先进先出法')");
        ownCost(QStringLiteral("Qv_Subsidiary"), QStringLiteral(" AND r.iMonth >= :fxMonth"), notItemized, false);
        // Must come after the insert from the ledger: the NOT EXISTS looks at the scratch rows
        // written so far and skips receipt lines already found there, which would otherwise be
        // carried twice.
        ownCost(QStringLiteral("Qv_Subsidiary_QC"), QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 x WHERE x.ID = r.ID)").arg(jz), notItemized,
                true);
        return;
    }
    ownCost(QStringLiteral("Qv_Subsidiary"), QString(), layers, false);
    // The warehouse takes part in the DISTINCT below unless costing is by inventory.
    const QString where = b.byInventory ? QString() : QStringLiteral("r.cWhCode, ");
    // DISTINCT folds ledger rows of a line that agree in these columns into one, since the balance
    // is already the line's total and would be carried once per row. The unit cost is derived from
    // it: an amount of 61 over 6 pieces gives 10.1667 at four price decimals.
    b.sql.execute(target + QStringLiteral(
                               "SELECT r.ID, r.cVouType, r.cSrcVouType, bl.qty, round(bl.amount, 2), round(bl.mfee, 2), round(bl.pfee, 2), "
                               "NULL, 0, CASE WHEN bl.qty = 0 THEN 0 ELSE round(bl.amount * 1.0 / bl.qty, :pd) END "
                               "FROM (SELECT DISTINCT r.ID, r.cVouType, r.cSrcVouType, %1r.cInvCode, r.bFlag, r.cBusType, %2 "
                               "FROM Qv_Subsidiary r%3 WHERE %4 AND %5 IN %6) r "
                               "JOIN (%7) bl ON bl.ID = r.ID AND bl.src = COALESCE(r.cSrcVouType, r.cVouType) ORDER BY r.ID")
                               .arg(where, listOf(QStringLiteral("cFree%1"), 1, 10, QStringLiteral("r.")), b.methodJoin(QStringLiteral("r")),
                                    rows, b.method(), layers, balance));
}

// Consignment receipts under the two reversing modes: the receipt line less all its settlements.
void ClsQc::consignedReceipts(Book &b, const QString &jz) {
    // Unlike openReceipts, the settlements are not narrowed by cUpSoType; the cut-off before the
    // new year is the same.
    const QString settled = QStringLiteral(
        "SELECT sv.iRdsID, SUM(round(sv.iSVQuantity, 8)) AS qty, SUM(round(sv.iSVQuantity * rl.fACost, 2)) AS amount "
        "FROM PurSettleVouchs sv JOIN PurSettleVouch sh ON sh.PSVID = sv.PSVID JOIN RdRecords01 rl ON rl.AutoID = sv.iRdsID "
        "WHERE sh.dSVDate < :begin GROUP BY sv.iRdsID");
    const QString open = QStringLiteral("round(l.iQuantity - COALESCE(st.qty, 0), 8)");
    // The ledger row only selects the receipt; quantity, cost and amount come from the receipt
    // line. If that line is gone, the open quantity is NULL, the test <> 0 is not true and the row
    // is dropped despite the left join.
    b.sql.execute(QStringLiteral(
        "INSERT INTO %1 (ID, cVouType, cSrcVouType, iAInQuantity, iInCost, iAIPrice, iPCost, bCalDif, imaterialfee, iProcessFee) "
        "SELECT s.ID, s.cVouType, s.cSrcVouType, %2, round(l.fACost, :pd), round(l.iAPrice - round(COALESCE(st.amount, 0), 2), 2), %3, %4, "
        "NULL, NULL FROM Qv_Subsidiary s%5 LEFT JOIN RdRecords01 l ON l.AutoID = s.ID LEFT JOIN (%6) st ON st.iRdsID = l.AutoID "
        "WHERE s.iYear = :oldYear AND s.cVouType IN ('01', '70', '33') AND s.bFlag = 1 AND s.cBusType = '受托代销' AND %2 <> 0 "
        "ORDER BY s.AutoID")
                      .arg(jz, open, plannedPrice(QStringLiteral("s"), b.method()), calDif(b.method()), b.methodJoin(QStringLiteral("s")),
                           settled));
}

// One type-33 row per scratch row and base row of the old year with its receipt line and source.
void ClsQc::writeEstimates(Book &b, const QString &jz, bool itemized) {
    // Used both as the INSERT column list and, prefixed with b., as the SELECT list, so a column
    // added here is copied with no further change. Keep to plain names that exist in Qv_Subsidiary
    // and Qv_Subsidiary_QC alike.
    const QString fromBase = QStringLiteral(
        "cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, iPZID, cInvHead, cDifHead, cOppHead, cPTCode, cSTCode, cWhCode, "
        "cInvCode, cAccDep, cRdCode, cVenCode, cCusCode, cBillCode, cDLCode, cPSPCode, cProCode, cDepCode, cPersonCode, cBatchCode, cMaker, "
        "cHandler, cMemo, %1, %2, %3, cPZID, cItem_class, cItemCode, cItemCName, cName, %4, consignmentcode, iconsignmentautoid, "
        "cMaterialHead, cProcessHead, cimordercode, cDemandCode, cDemandMemo")
                                 .arg(listOf(QStringLiteral("cDefine%1"), 1, 16), listOf(QStringLiteral("cFree%1"), 1, 10),
                                      listOf(QStringLiteral("cDefine%1"), 22, 37), kDocColumns);
    const QString fromScratch = QStringLiteral("iAInQuantity, iInCost, iAInPrice, iDebitDifCost, iCreditDifCost, imaterialfee, iProcessFee");
    // Year and month in one number: 2024 gives 202400 for month 0.
    b.sql.setInt(QStringLiteral("newMonth0"), state().mNewYear * 100);
    const auto insert = [&](const QString &baseTable, const QString &filter) {
        // The match is on receipt line and source type, because the same ID may occur under
        // different voucher types. A type-33 row of the old year counts by its cSrcVouType, any
        // other by its own type, so a type-30 reversal does not match a scratch row that stems
        // from type 01. An estimate carried over again thus keeps its first source.
        b.sql.execute(QStringLiteral(
            "INSERT INTO Qv_Subsidiary (bRdFlag, dKeepDate, iYear, iMonth, iymonth, cVouType, iAOutQuantity, iOutCost, iAOutPrice, bFlag, bMoneyFlag, "
            "bSale, cSrcVouType, %1, %2) "
            "SELECT 1, :begin, :newYear, 0, :newMonth0, '33', NULL, NULL, NULL, 1, 1, 0, "
            "CASE WHEN b.cVouType = '33' THEN b.cSrcVouType ELSE b.cVouType END, %3, %4 "
            "FROM %5 t JOIN %6 b ON b.ID = t.ID AND b.bFlag = 1 AND b.iYear = :oldYear "
            "AND (CASE WHEN b.cVouType = '33' THEN b.cSrcVouType ELSE b.cVouType END) = COALESCE(t.cSrcVouType, t.cVouType)%7 "
            "ORDER BY t.ID, b.AutoID")
                          .arg(fromBase, fromScratch, aliased(fromBase, QStringLiteral("b.")), aliased(fromScratch, QStringLiteral("t.")), jz,
                               baseTable, filter));
    };
    if (!itemized) {
        insert(QStringLiteral("Qv_Subsidiary"), QString());
        return;
    }
    // The filter starts with its own WHERE because it follows the join conditions. The two inserts
    // cannot take the same scratch row: the first wants types other than 33 that did not come
    // through the itemized opening, the second type 33 that did.
    insert(QStringLiteral("Qv_Subsidiary"), QStringLiteral(" WHERE b.iMonth >= :fxMonth AND t.cVouType <> '33' AND COALESCE(t.iFromQC, 0) = 0"));
    insert(QStringLiteral("Qv_Subsidiary_QC"), QStringLiteral(" WHERE t.cVouType = '33' AND t.iFromQC = 1"));
    // Fills a missing contra account from the old year's rows with the same ID; MAX settles for
    // one if they differ. The EXISTS limits the update to rows that have something to take.
    b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cOppHead = (SELECT MAX(o.cOppHead) FROM Qv_Subsidiary o WHERE o.iYear = :oldYear "
                                 "AND o.ID = Qv_Subsidiary.ID AND o.bFlag = 1 AND o.cOppHead IS NOT NULL) "
                                 "WHERE iYear = :newYear AND cVouType = '33' AND cOppHead IS NULL AND EXISTS (SELECT 1 FROM Qv_Subsidiary o "
                                 "WHERE o.iYear = :oldYear AND o.ID = Qv_Subsidiary.ID AND o.bFlag = 1 AND o.cOppHead IS NOT NULL)"));
}

namespace {

// The December summary row of a false return aliased f (the costing basis's key; free items and
// batch equal, or empty in the summary row): the exact match where there is one.
QString decemberSummary(const ClsQc::Book &b, const QString &value, bool nullAsEmpty, const QString &period) {
    // period is a condition on q supplied by the caller and may refer to f. The location follows
    // the basis: warehouse, none when costing by inventory, and department otherwise.
    QStringList match{QStringLiteral("q.cInvCode = f.cInvCode"), period};
    if (b.byWarehouse) match << QStringLiteral("q.cWhCode = f.cWhCode");
    else if (!b.byInventory) match << QStringLiteral("q.cDepCode = f.cDepCode");
    QStringList exact = match;
    QStringList cols;
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("cFree%1").arg(i);
    cols << QStringLiteral("cBatchQv");
    for (const QString &col : cols) {
        // Two blanks are equal whether they are stored as NULL or as an empty string.
        const QString same = QStringLiteral("COALESCE(q.%1, '') = COALESCE(f.%1, '')").arg(col);
        // nullAsEmpty decides whether a NULL in the summary row also stands for a blank that fits
        // any value; without it only a stored empty string does.
        const QString empty = nullAsEmpty ? QStringLiteral("COALESCE(q.%1, '') = ''").arg(col) : QStringLiteral("q.%1 = ''").arg(col);
        match << QStringLiteral("(%1 OR %2)").arg(same, empty);
        exact << same;
    }
    // (SQLite refuses an outer row's column in a subquery's ORDER BY: the choice is made by EXISTS)
    const QString pick = QStringLiteral("(SELECT MAX(%1) FROM Qv_Summary q WHERE %2)");
    // For a return of batch A, the December row of batch A is used if there is one; otherwise a
    // row with a blank batch will do. Without the split, MAX would mix both kinds. If neither
    // exists the value is NULL. Several equal candidates give the highest value.
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM Qv_Summary q WHERE %1) THEN %2 ELSE %3 END")
        .arg(joined(exact, " AND "), pick.arg(value, joined(exact, " AND ")), pick.arg(value, joined(match, " AND ")));
}

} // namespace

// December's false returns of the old year reversed in month 1: by their own amounts, or (for
// the pooled methods unless bJTLGetOriCost asks for the original cost) by quantity, then costed.
void ClsQc::reverseFalseReturns(Book &b) {
    // Either 1 or a text that optionIsTrueText accepts asks for the original cost.
    const QString option = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bJTLGetOriCost")).toString().trimmed();
    const bool originalCost = option == QLatin1String("1") || optionIsTrueText(option);
    const QString pooled = QStringLiteral("('计划价法', '售价法', '全月平均法', '移动平均法')");
    // The period refers to f, still the old year's row here, so the rate comes from the December
    // summary that the return itself belongs to.
    const QString rate = decemberSummary(b, QStringLiteral("q.iDifRate"), true,
                                         QStringLiteral("q.iYear = f.iYear AND q.iMonth = f.iMonth AND q.iMonth = 12 AND COALESCE(q.iDirect, 0) = 0"));
    const QString copied = QStringLiteral(
        "bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, iPZID, cPTCode, cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, cVenCode, "
        "cCusCode, cOrderCode, cARVCode, cBillCode, cDLCode, cPSPCode, cProCode, cDepCode, cPersonCode, cHandler, cBatchCode, cMaker, bFlag, "
        "bSale, cMemo, %1, %2, %3, %4, consignmentcode, iconsignmentautoid, cDemandCode, cDemandMemo, cItem_class, cItemCode, cName, "
        "cItemCName, cInvHead, cDifHead")
                               .arg(listOf(QStringLiteral("cDefine%1"), 1, 16), listOf(QStringLiteral("cDefine%1"), 22, 37),
                                    listOf(QStringLiteral("cFree%1"), 1, 10), kDocColumns);
    // Shared by both inserts below. The method is joined in as a left join, so a return without
    // one stays in the source and is lost only where the method is tested.
    const QString source = QStringLiteral("FROM Qv_Subsidiary f%1 WHERE f.iYear = :oldYear AND f.iMonth = 12 AND f.cVouType = '11' "
                                          "AND COALESCE(f.cBusType, '') = '假退料'")
                               .arg(b.methodJoin(QStringLiteral("f")));
    b.sql.setInt(QStringLiteral("newMonth1"), state().mNewYear * 100 + 1);
    // The copied columns fill %1 at once; %2 and %3 remain for the callers, as extra target
    // columns and the f. prefixed values. An extra column comes last in the target, so its value
    // must come last in the SELECT.
    const QString head = QStringLiteral("INSERT INTO Qv_Subsidiary (%1, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, iAInQuantity, "
                                        "iAOutQuantity, iInCost, iOutCost, iAInPrice, iAOutPrice, iDebitDifCost, iCreditDifCost, cAccounter, "
                                        "bMoneyFlag%2) SELECT %3, :begin, :begin, :newYear, 1, :newMonth1, '61', ")
                             .arg(copied);
    const QString m = b.method();
    // Quantity and amount change sign, the unit cost does not: -10 at 5 with -50 becomes 10 at 5
    // with 50. Differences are negated where the return was costed; otherwise they are worked out
    // from the rate, 50 at 0.02 giving 1.00, on the debit side for 售价法 and the credit side for
    // 计划价法. Without the original cost, pooled methods are held back for the second insert.
    b.sql.execute(head.arg(QStringLiteral(", CostSource"), aliased(copied, QStringLiteral("f.")))
                  + QStringLiteral("f.iAInQuantity, -f.iAOutQuantity, f.iInCost, f.iOutCost, f.iAInPrice, -f.iAOutPrice, "
                                   "CASE WHEN f.bMoneyFlag = 1 THEN -f.iDebitDifCost WHEN %1 = '售价法' THEN round(-f.iAOutPrice * %2, 2) END, "
                                   "CASE WHEN f.bMoneyFlag = 1 THEN -f.iCreditDifCost WHEN %1 = '计划价法' THEN round(-f.iAOutPrice * %2, 2) END, "
                                   "NULL, 1, 30 %3%4 ORDER BY f.AutoID")
                        .arg(m, rate, source, originalCost ? QString() : QStringLiteral(" AND %1 NOT IN %2").arg(m, pooled)));
    // With the original cost the insert above had no method filter and has reversed the pooled
    // methods too; going on would reverse them twice.
    if (originalCost) return;

    // The complement of the first insert: quantities only, with no cost and bMoneyFlag 0. The
    // updates below fill in the cost for three of the four methods; 全月平均法 rows leave this method
    // without one.
    b.sql.execute(head.arg(QString(), aliased(copied, QStringLiteral("f.")))
                  + QStringLiteral("-f.iAInQuantity, -f.iAOutQuantity, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0 %1 AND %2 IN %3 ORDER BY f.AutoID")
                        .arg(source, m, pooled));
    // the reversed quantities costed: planned and retail prices, then the December moving average
    const QString reversals = QStringLiteral("f.iYear = :newYear AND f.iMonth = 1 AND f.cBusType = '假退料' AND f.cVouType = '61' "
                                             "AND f.iAOutQuantity > 0");
    // A free item has to agree with the price row unless the item's bCheckFree flag for it is 0,
    // hence the join to Inventory even when the method comes from the warehouse.
    QStringList free;
    for (int i = 1; i <= 10; ++i)
        free << QStringLiteral("(COALESCE(f.cFree%1, '') = COALESCE(p.cFree%1, '') OR i.bCheckFree%1 = 0)").arg(i);
    const QString method = b.byInventory ? QStringLiteral("i.cValueType") : QStringLiteral("w.cWhValueStyle");
    // A reversal for which no price is found keeps its NULL cost, so a missing price is not booked
    // as zero.
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_Subsidiary SET iOutCost = x.cost, iAOutPrice = round(iAOutQuantity * x.cost, 2) "
        "FROM (SELECT f.AutoID AS id, (SELECT MAX(p.fInvRCost) FROM InvCheckFreeQv870 p WHERE p.cInvCode = f.cInvCode AND %1) AS cost "
        "FROM Qv_Subsidiary f JOIN Inventory i ON i.cInvCode = f.cInvCode JOIN Warehouse w ON w.cWhCode = f.cWhCode "
        "WHERE %2 AND %3 IN ('计划价法', '售价法')) x WHERE x.id = Qv_Subsidiary.AutoID AND x.cost IS NOT NULL")
                      .arg(joined(free, " AND "), reversals, method));
    // The rows costed now belong to month 1 of the new year, so the period names the old year's
    // December outright instead of following f. An empty or zero quantity in the summary gives a
    // cost of 0 and no division.
    const QString average = decemberSummary(b, QStringLiteral("CASE WHEN COALESCE(q.iNum, 0) = 0 THEN 0 ELSE q.iMoney * 1.0 / q.iNum END"), false,
                                            QStringLiteral("q.iYear = :oldYear AND q.iMonth = 12"));
    // The unit cost is stored with 6 decimals, but the amount uses the unrounded average: 100 over
    // 3 pieces stores 33.333333, and 3 pieces cost 100.00. Without a December row the cost becomes
    // 0, not NULL.
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_Subsidiary SET iOutCost = round(x.cost, 6), iAOutPrice = round(iAOutQuantity * x.cost, 2) "
        "FROM (SELECT f.AutoID AS id, COALESCE(%1, 0) AS cost FROM Qv_Subsidiary f%2 WHERE %3 AND %4 = '移动平均法') x "
        "WHERE x.id = Qv_Subsidiary.AutoID")
                      .arg(average, b.methodJoin(QStringLiteral("f"), true), reversals, m));
}

// ---- item splits of the carried rows ----------------------------------------------------------

// The type-33 rows take the items of their receipt's old-year rows (copied from the latest, or
// scaled from every row under "单到补差"), the type-61 rows the negated items of their false
// return; then the items' unit costs, and under "单到补差" the rebuild of splits that do not add up.
void ClsQc::itemSplits(Book &b, const QString &jz, const QString &mode) {
    const ModuleState &s = state();
    b.sql.setInt(QStringLiteral("fxMonth"), s.mFxStartMonth);
    // A template for the source type of a row: %1 is the alias, filled in at each use.
    const QString src = QStringLiteral("COALESCE(%1.cSrcVouType, %1.cVouType)");
    // True when the base row's receipt line was carried. jz and the source type are filled in
    // here, %3 stays open for a further condition on the scratch row, so the scratch table has to
    // exist until the splits are done.
    const QString scratched = QStringLiteral("EXISTS (SELECT 1 FROM %1 t WHERE t.ID = b.ID AND COALESCE(t.cSrcVouType, t.cVouType) = %2%3)")
                                  .arg(jz, src.arg(QStringLiteral("b")));
    // The first arg call fills only the consignment test; %2 stays open for the scratch condition
    // that copy and scale insert.
    const QString base = QStringLiteral("b.iYear = :oldYear AND b.bFlag = 1 AND %1 AND %2").arg(kNotConsigned.arg(QStringLiteral("b")));
    const QString newRows = QStringLiteral("n.iYear = :newYear AND n.cVouType = '33' AND n.ID = b.ID AND n.cSrcVouType = %1").arg(src.arg(QStringLiteral("b")));
    const QString target = QStringLiteral("INSERT INTO Qv_Subsidiary_Item (bRdFlag, iSubID, iItemID, iItemDetailID, iItemInPrice, iItemInQuantity, "
                                          "iMonth, iYear) ");
    // copy: the items of the latest base row of each receipt line
    const auto copy = [&](const QString &rows, const QString &itemTable, const QString &link, const QString &filter, const QString &fromQC,
                          bool onlyBare) {
        // Taking only the highest AutoID per receipt line and source keeps the items from being
        // added once for each ledger row of the line. Amounts and quantities are copied unscaled.
        // onlyBare skips new rows that already have items, so a second source only fills gaps.
        b.sql.execute(target + QStringLiteral(
                                   "SELECT 1, n.AutoID, it.iItemID, it.iItemDetailID, it.iItemInPrice, it.iItemInQuantity, n.iMonth, :newYear "
                                   "FROM (SELECT MAX(b.AutoID) AS latest, b.ID, %1 AS src FROM %2 b WHERE %3%4 GROUP BY b.ID, %1) lb "
                                   "JOIN %5 it ON it.%6 = lb.latest JOIN Qv_Subsidiary n ON n.iYear = :newYear AND n.cVouType = '33' "
                                   "AND n.ID = lb.ID AND n.cSrcVouType = lb.src%7 ORDER BY n.AutoID, it.AutoID")
                                   .arg(src.arg(QStringLiteral("b")), rows, base.arg(scratched.arg(fromQC)), filter, itemTable, link,
                                        onlyBare ? QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_Item x WHERE x.iSubID = n.AutoID)")
                                                 : QString()));
    };
    // scale: the items of every base row, by the carried quantity
    const auto scale = [&](const QString &rows, const QString &itemTable, const QString &link, const QString &filter) {
        // With an item cost of 0.50, 200 item units on a base row of 100 and 40 carried, the new
        // row gets 20.00 and 80 units. A base row without quantity gives a NULL item quantity.
        // Each matching base row adds its own items.
        b.sql.execute(target + QStringLiteral(
                                   "SELECT 1, n.AutoID, it.iItemID, it.iItemDetailID, round(it.iItemInCost * n.iAInQuantity, 2), "
                                   "CASE WHEN COALESCE(b.iAInQuantity, 0) = 0 THEN NULL ELSE round(it.iItemInQuantity * 1.0 / b.iAInQuantity * n.iAInQuantity, 10) END, "
                                   "n.iMonth, :newYear FROM %1 b JOIN %2 it ON it.%3 = b.AutoID JOIN Qv_Subsidiary n ON %4 WHERE %5%6 "
                                   "ORDER BY n.AutoID, b.AutoID, it.AutoID")
                                   .arg(rows, itemTable, link, newRows, base.arg(scratched.arg(QString())), filter));
    };
    const QString estimateTypes = QStringLiteral(" AND b.cVouType IN ('01', '70', '24', '30', '33')");
    const QString fromFx = QStringLiteral(" AND b.iMonth >= :fxMonth");
    const QString ledger = QStringLiteral("Qv_Subsidiary"), items = QStringLiteral("Qv_Subsidiary_Item");
    const QString qc = QStringLiteral("Qv_Subsidiary_QC"), qcItems = QStringLiteral("Qv_Subsidiary_QC_Item");
    const QString viaQC = QStringLiteral(" AND t.iFromQC = 1");
    // This mode scales because its estimates are carried with only the unsettled part of the
    // quantity; the two reversing modes copy.
    if (mode == QStringLiteral("单到补差")) {
        if (s.mSameDate) {
            scale(ledger, items, QStringLiteral("iSubID"), QString());
        } else {
            // Itemized accounting that started later has ledger items only from its start month
            // on; earlier rows have theirs in the itemized opening.
            scale(ledger, items, QStringLiteral("iSubID"), fromFx);
            scale(qc, qcItems, QStringLiteral("iSubQCID"), QString());
        }
    } else if (mode == QStringLiteral("单到回冲") && !s.mSameDate) {
        // The ledger has to be copied first, as the copy from the itemized opening passes onlyBare
        // and relies on seeing these items.
        copy(ledger, items, QStringLiteral("iSubID"), estimateTypes + fromFx, QString(), false);
        copy(qc, qcItems, QStringLiteral("iSubQCID"), estimateTypes, viaQC, true);
    } else if (mode == QStringLiteral("月初回冲") || mode == QStringLiteral("单到回冲")) {
        // With one common start date the ledger alone holds the items, so neither the start month
        // nor the opening table is needed.
        copy(ledger, items, QStringLiteral("iSubID"), QString(), QString(), false);
    }

    // the false returns' items, negated on the reversals
    b.sql.execute(QStringLiteral(
        "INSERT INTO Qv_Subsidiary_Item (bRdFlag, iSubID, iItemID, iItemDetailID, iItemOutPrice, iItemOutQuantity, iMonth, iYear) "
        "SELECT 0, n.AutoID, it.iItemID, it.iItemDetailID, -it.iItemOutPrice, -it.iItemOutQuantity, n.iMonth, :newYear "
        "FROM Qv_Subsidiary f JOIN Qv_Subsidiary_Item it ON it.iSubID = f.AutoID JOIN Qv_Subsidiary n ON n.ID = f.ID AND n.iYear = :newYear "
        "AND n.cVouType = '61' AND n.cBusType = '假退料' "
        "WHERE f.iYear = :oldYear AND f.iMonth = 12 AND f.cVouType = '11' AND f.cBusType = '假退料' ORDER BY n.AutoID, it.AutoID"));
    // unit costs over the ledger row's quantity (the amount itself where it has none)
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_Subsidiary_Item SET "
        "iItemInCost = round(CASE WHEN COALESCE(s.iAInQuantity, 0) <> 0 THEN Qv_Subsidiary_Item.iItemInPrice * 1.0 / s.iAInQuantity "
        "ELSE Qv_Subsidiary_Item.iItemInPrice END, 8), "
        "iItemOutCost = round(CASE WHEN COALESCE(s.iAOutQuantity, 0) <> 0 THEN Qv_Subsidiary_Item.iItemOutPrice * 1.0 / s.iAOutQuantity "
        "ELSE Qv_Subsidiary_Item.iItemOutPrice END, 8) "
        "FROM Qv_Subsidiary s WHERE s.AutoID = Qv_Subsidiary_Item.iSubID AND s.cVouType IN ('33', '61') AND s.iYear = :newYear"));
    // Has to follow the unit cost update, because the rebuild loads iItemInCost into its work
    // table.
    if (mode == QStringLiteral("单到补差")) RebuildItemPrices(b);
}

// Carried estimates whose items do not add up to the row get their items spread anew.
void ClsQc::RebuildItemPrices(Book &b) {
    db::Connection &c = conn();
    const QString main = worktables::createTable(c, worktables::calItemPriceMain());
    const QString items = worktables::createTable(c, worktables::calItemPriceMainItem());
    // Picks rows whose items miss the booked amount after rounding: three items of 33.33 give
    // 99.99 against 100.00. The left join lets a row without items count as 0; it is selected but
    // has no items to spread. Direct shipments and consignments are left out, and so is a row with
    // a NULL amount, since the comparison is then not true.
    const QString off = QStringLiteral(
        "SELECT s.AutoID, s.cVouType, s.iInCost, s.iAInQuantity, s.iAInPrice FROM Qv_Subsidiary s "
        "LEFT JOIN Qv_Subsidiary_Item it ON it.iSubID = s.AutoID WHERE s.iYear = :newYear AND s.cVouType = '33' "
        "AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运' AND COALESCE(s.cBusType, '') <> '受托代销' "
        "GROUP BY s.AutoID, s.cVouType, s.iInCost, s.iAInQuantity, s.iAInPrice "
        "HAVING round(SUM(COALESCE(it.iItemInPrice, 0)), 2) <> round(s.iAInPrice, 2)");
    // The ledger row's AutoID serves as AreaID and ties the items to their row through both work
    // tables.
    b.sql.execute(QStringLiteral("INSERT INTO %1 (AreaID, cVouType, iUnitPrice, iQuantity, iPrice) %2 ORDER BY 1").arg(main, off));
    // Cost and quantity are each loaded into two columns; the read-back below takes iUnitPrice and
    // iQuantity, not fRCost and fRQuantity.
    b.sql.execute(QStringLiteral("INSERT INTO %1 (AreaID, cVouType, iItemDetailID, iItemID, fRCost, iUnitPrice, fRQuantity, iQuantity, iPrice) "
                                 "SELECT m.AreaID, m.cVouType, it.iItemDetailID, it.iItemID, it.iItemInCost, it.iItemInCost, it.iItemInQuantity, "
                                 "it.iItemInQuantity, it.iItemInPrice FROM %2 m JOIN Qv_Subsidiary_Item it ON it.iSubID = m.AreaID "
                                 "ORDER BY it.AutoID")
                      .arg(items, main));
    // Gets the connection alone and no table names, so both work tables must be filled before the
    // call and must stay until the results are read back.
    suite::Qv_SP_CalItemPriceByTmpTable(c);
    // Results are matched by ledger row and item detail, not by the item row's own AutoID. Rows
    // that already added up are not in the work table and keep their items.
    b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary_Item SET iItemInCost = p.iUnitPrice, iItemInQuantity = p.iQuantity, iItemInPrice = p.iPrice "
                                 "FROM %1 p WHERE p.AreaID = Qv_Subsidiary_Item.iSubID AND p.iItemDetailID = Qv_Subsidiary_Item.iItemDetailID")
                      .arg(items));
    db::dropTableIfExists(c, items);
    db::dropTableIfExists(c, main);
}

} // namespace yearhinge

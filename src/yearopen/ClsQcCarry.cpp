// The goods-shipped and direct-shipment carries of the year opening, and the standard-cost
// splits of the new year's rows with the revaluations that follow from them.
#include "yearopen/ClsQc.h"

#include "db/Catalog.h"
#include "db/Tuning.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearSql.h"

#include <QStringList>

namespace yearhinge {

namespace {

// Both ends are included, so cFree%1 from 1 to 3 gives "cFree1, cFree2, cFree3". The
// comma-and-space separator is part of the contract: callers split the result on it again to get
// single column names.
QString nums(const QString &pattern, int from, int to, const QString &alias = {}) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << alias + pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

// The alias has to bring its own dot, as in "S.". Order is kept, so the result lines up with an
// insert list joined from the same names.
QString withAlias(const QStringList &cols, const QString &alias) {
    QStringList out;
    for (const QString &c : cols) out << alias + c;
    return out.join(QStringLiteral(", "));
}

// Each term is wrapped in COALESCE because one null operand would turn the whole SQL sum into
// null. With amounts 100, null and 20 the expression yields 120.
QString sumOf(const QStringList &cols, const QString &alias) {
    QStringList out;
    for (const QString &c : cols) out << QStringLiteral("COALESCE(%1%2, 0)").arg(alias, c);
    return out.join(QStringLiteral(" + "));
}

// The brackets are part of the text, so it goes straight after IN. The codes are compared as
// strings, which is why '05' and '5' both have to be listed.
const QString kDispatchTypes = QStringLiteral("('05', '06', '5', '6', '3201')");

// The cost elements of a split: unit cost (also the standard price's column), amount, and the
// stem of their dispatch-cost family.
struct CostElement {
    // This name is read from two tables, the split and bw_CO_InvStdPrice, so it must exist under
    // the same spelling in both.
    const char *unit;
    const char *amount;
    // The stem is completed with prefixes: Lbr becomes fStdLbr, fStdBackLbr, fStdBillLbr,
    // fStdSumLbr and fUnitStdLbr.
    const char *stem;
};
// Insert lists and their value lists are both produced by walking this array, so a new element or
// a changed order stays consistent by itself. A new element needs its columns in the split, price
// and dispatch-cost tables.
const CostElement kCostElements[] = {{"fInvStdCost", "fInvStdPrice", "Price"},
                             {"fLaborStdCost", "fLaborStdPrice", "Lbr"},
                             {"fManuFixCost", "fManuFixPrice", "FixManu"},
                             {"fManuVarCost", "fManuVarPrice", "VarManu"},
                             {"fOmCost", "fOmPrice", "OM"}};

// A variance of a goods-shipped row, its account column and the stem of its dispatch-cost family.
struct Variance {
    const char *amount;
    const char *code;
    // Unlike the cost elements, these families have no "Std" in their names: PriceDif becomes
    // fPriceDif, fBackPriceDif, fBillPriceDif, fSumPriceDif and fUnitPriceDif.
    const char *stem;
};
// The array order pairs each variance amount with its account code and its dispatch-cost sum in
// the carry's insert, so the three names of one entry must belong together.
const Variance kVariances[] = {{"fInvQuanDif", "cInvQuanDifCode", "QuantityDif"},
                               {"fInvPriceDif", "cInvPriceDifCode", "PriceDif"},
                               {"fLbrQuanDif", "cLbrQuanDifCode", "LbrQuantityDif"},
                               {"fLbrPriceDif", "cLbrPriceDifCode", "LbrPriceDif"},
                               {"fLbrSemiDif", "cSemiLbrDifCode", "SemiLbrDif"},
                               {"fManuFixQuanDif", "cManuFixQuanDifCode", "FixManuNumDif"},
                               {"fManuFixPriceDif", "cManuFixPriceDifCode", "FixManuDif"},
                               {"fSemiManuFixDif", "cSemiManuFixDifCode", "SemiFixManuDif"},
                               {"fManuVarQuanDif", "cManuVarQuanDifCode", "VarManuNumDif"},
                               {"fManuVarPriceDif", "cManuVarPriceDifCode", "VarManuDif"},
                               {"fSemiManuVarDif", "cSemiManuVarDifCode", "SemiVarManuDif"},
                               {"fOmCostDif", "cOmCostDifCode", "OMDif"},
                               {"fSemiOmDif", "cSemiOmDifCode", "SemiOMDif"}};

// The member pointer chooses which of the three names is collected. Two calls with different
// members return lists of equal length and matching positions.
QStringList elementColumns(const char *CostElement::*member) {
    QStringList out;
    for (const CostElement &e : kCostElements) out << QString::fromLatin1(e.*member);
    return out;
}
QStringList varianceColumns(const char *Variance::*member) {
    QStringList out;
    for (const Variance &v : kVariances) out << QString::fromLatin1(v.*member);
    return out;
}

// The split's account columns that a carried goods-shipped row takes over from the old row's.
const QStringList kSplitCodes = {QStringLiteral("cInvStdCode"),    QStringLiteral("cLaborStdCode"),    QStringLiteral("cManuFixCode"),
                                 QStringLiteral("cManuVarCode"),   QStringLiteral("cOmCode"),          QStringLiteral("cInvStdOppCode"),
                                 QStringLiteral("cLaborStdOppCode"), QStringLiteral("cManuFixOppCode"), QStringLiteral("cManuVarOppCode"),
                                 QStringLiteral("cOmOppCode"),     QStringLiteral("cInvVerDifCode"),   QStringLiteral("cInvQuanDifCode")};

// Rows aliased t that find their standard price p: the default version, the configured part of
// the inventory's checked free items (unchecked ones stored empty), its price in that version.
QString standardPriceJoins() {
    // These are inner joins, so a row without a matching part or without a price in the default
    // version drops out; splitRows then gives it a one-part split. The version join has no
    // condition on t, so it relies on there being a single default version: a second one with
    // prices would match the same row twice.
    QStringList key;
    // A free item that is not configured is compared as an empty string whatever the row holds,
    // because it does not distinguish parts. If bConfigFree3 is 1 and the row's cFree3 is null,
    // the part must have an empty Free3.
    for (int i = 1; i <= 10; ++i)
        key << QStringLiteral("bp.Free%1 = CASE WHEN si.bConfigFree%1 = 1 THEN COALESCE(t.cFree%1, '') ELSE '' END").arg(i);
    return QStringLiteral(" JOIN Inventory si ON si.cInvCode = t.cInvCode JOIN bas_part bp ON bp.InvCode = t.cInvCode AND %1 "
                          "JOIN bw_CO_CoVersion cv ON COALESCE(cv.DefaultVer, 0) = 1 "
                          "JOIN bw_CO_InvStdPrice p ON p.iPartId = bp.PartId AND p.CoVersion = cv.CoVersion")
        .arg(key.join(QStringLiteral(" AND ")));
}

// Standard splits, then one-part splits, of the rows of a ledger (t) that have none yet; the
// standard ones only for rows meeting stdWhere.
void splitRows(YearSql &sql, const QString &ledger, const QString &split, const QString &link, const QString &stdWhere) {
    // This condition keeps the two inserts apart: the second sees the splits written by the first
    // and takes what is left. It also means a repeated run adds no second split to a row.
    const QString none = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 x WHERE x.%2 = t.AutoID)").arg(split, link);
    // The quantity comes from the side the row moves on: a row with bRdFlag 0 is valued by what
    // went out, and otherwise by what came in.
    const QString qty = QStringLiteral("(CASE WHEN t.bRdFlag = 0 THEN t.iAOutQuantity ELSE t.iAInQuantity END)");
    QStringList amounts;
    // Each element is rounded to cents by itself, so the split's total is the sum of rounded
    // parts. A quantity of 4 at a unit price of 2.126 gives 8.50.
    for (const CostElement &e : kCostElements) amounts << QStringLiteral("round(%1 * p.%2, 2)").arg(qty, QString::fromLatin1(e.unit));
    // The extra condition is appended directly behind :newYear, so it must be empty or begin with
    // a space and AND; otherwise it would run into the parameter name. The caller has to set :now
    // beforehand.
    sql.execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, dCreateDate) SELECT t.AutoID, %5, %6, :now FROM %7 t%8 "
                               "WHERE t.iYear = :newYear%9 AND %10 ORDER BY t.AutoID")
                    .arg(split, link, elementColumns(&CostElement::unit).join(QStringLiteral(", ")),
                         elementColumns(&CostElement::amount).join(QStringLiteral(", ")), withAlias(elementColumns(&CostElement::unit), QStringLiteral("p.")),
                         amounts.join(QStringLiteral(", ")), ledger, standardPriceJoins(), stdWhere, none));
    // The fallback puts the row's whole cost and amount into the first element and leaves the
    // other elements unset. It must run after the standard insert, or it would claim the rows that
    // do have a standard price. It ignores stdWhere, so rows excluded there end up here as well.
    sql.execute(QStringLiteral("INSERT INTO %1 (%2, fInvStdCost, fInvStdPrice, dCreateDate) "
                               "SELECT t.AutoID, CASE WHEN t.bRdFlag = 1 THEN t.iInCost ELSE t.iOutCost END, "
                               "CASE WHEN t.bRdFlag = 1 THEN t.iAInPrice ELSE t.iAOutPrice END, :now FROM %3 t "
                               "WHERE t.iYear = :newYear AND %4 ORDER BY t.AutoID")
                    .arg(split, link, ledger, none));
}

// The columns of a carried direct-shipment row that repeat its source row.
QStringList directCopied() {
    // The insert list and the select list are both built from this list, which keeps their
    // positions equal. Dates, periods, cAccDep, quantities and amounts are left out because
    // AccSubsidiaryDir appends them with values of its own; naming one here too would put the
    // column in the insert twice.
    QStringList cols = QStringLiteral("bRdFlag, cBusType, cBusCode, cVouCode, ID, dVouDate, iPZID, iPZDate, cPZtype, cPZdigest, cInvHead, "
                                      "cOppHead, cVouType, cSTCode, cWhCode, cInvCode, cRdCode, cCusCode, cBillCode, cDLCode, cDepCode, "
                                      "cPersonCode, cHandler, cBatchCode, cAccounter, cMaker, bSale, cMemo, cPZID, cItem_class, cItemCode, "
                                      "cName, cItemCName")
                             .split(QStringLiteral(", "));
    cols += nums(QStringLiteral("cDefine%1"), 1, 16).split(QStringLiteral(", "));
    cols += nums(QStringLiteral("cDefine%1"), 22, 37).split(QStringLiteral(", "));
    cols += nums(QStringLiteral("cFree%1"), 1, 10).split(QStringLiteral(", "));
    return cols;
}

} // namespace

// ---- standard-cost splits --------------------------------------------------------------------

bool ClsQc::IsCalEnSubsidiaryForST() {
    // Counting rows makes a missing option read as off, and a value other than the exact text '1'
    // does too.
    return conn()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'bCalEnSubsidiaryForST' "
                                      "AND cValue = '1'"))
               .toLongLong()
        > 0;
}

// The split must be written before the update, because the standard amount is the sum of the
// split's elements. With the empty extra condition the standard split is tried on the new year's
// rows in whatever month they stand.
void ClsQc::SplitSubsidiaryST() {
    Book b = book();
    b.sql.setNow(QStringLiteral("now"));
    splitRows(b.sql, QStringLiteral("Qv_Subsidiary"), QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("iQvSubID"), QString());
    // the opening receipts at their standard amount; the rest of what they carry stays with them
    // as a difference on the edition's side, so that amount plus difference is unchanged
    const bool commercial = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).toString() != QStringLiteral("工业");
    // The right-hand sides read the row as it was before the update, so the difference is the old
    // amount less the standard one. With 10 pieces carried at 105 and a standard of 100, the
    // amount becomes 100 and the unit cost 10; an industrial edition adds 5 to the debit
    // difference, any other takes 5 off the credit difference. The last condition skips rows
    // already at standard, so a repeat does not book the difference again. Zero quantities are
    // excluded because of the division.
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_Subsidiary SET iAInPrice = x.std, iInCost = round(x.std * 1.0 / iAInQuantity, :pd), "
        "iDebitDifCost = %1, iCreditDifCost = %2 "
        "FROM (SELECT s.AutoID AS id, round(SUM(%3), 2) AS std FROM Qv_Subsidiary s JOIN Qv_Subsidiary_STSub st ON st.iQvSubID = s.AutoID "
        "WHERE s.iYear = :newYear AND s.cVouType = '34' AND COALESCE(s.iAInQuantity, 0) <> 0 GROUP BY s.AutoID) x "
        "WHERE x.id = Qv_Subsidiary.AutoID AND round(COALESCE(Qv_Subsidiary.iAInPrice, 0), 2) <> x.std")
                      .arg(commercial ? QStringLiteral("iDebitDifCost")
                                      : QStringLiteral("COALESCE(iDebitDifCost, 0) + round(COALESCE(iAInPrice, 0) - x.std, 2)"),
                           commercial ? QStringLiteral("COALESCE(iCreditDifCost, 0) - round(COALESCE(iAInPrice, 0) - x.std, 2)")
                                      : QStringLiteral("iCreditDifCost"),
                           sumOf(elementColumns(&CostElement::amount), QStringLiteral("st."))));
}

// With the option on, AccEnSubsidiary has already given the carried rows their splits and
// variances from the old year, so the prices are not consulted and the rows are only revalued.
// That carry therefore has to come first.
void ClsQc::SplitEnSubsidiaryST() {
    if (IsCalEnSubsidiaryForST()) {
        RevalueEnSubsidiaryST();
        return;
    }
    Book b = book();
    // In this branch the standard price applies to the opening month alone; rows of later months
    // without a split receive the one-part split at their own cost.
    b.sql.setNow(QStringLiteral("now"));
    splitRows(b.sql, QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("Qv_EnSubsidiary_STSub"), QStringLiteral("iQvEnSubID"),
              QStringLiteral(" AND t.iMonth = 0"));
}

// The steps build on each other: the amount comes from split and variances, the unit cost from
// that amount, and the dispatch cost is then rebuilt from the same split and variances.
void ClsQc::RevalueEnSubsidiaryST() {
    Book b = book();
    const QString opening = QStringLiteral("g.iYear = :newYear AND g.iMonth = 0");
    // Both joins are inner, so an opening row takes part when it has a split and a variance
    // record. One of each per row is assumed, since a duplicate would repeat the row in the insert
    // below.
    const QString withSplit = QStringLiteral("FROM Qv_EnSubsidiary g JOIN Qv_EnSubsidiary_STSub s ON s.iQvEnSubID = g.AutoID "
                                             "JOIN bw_CO_EnSubsidiary v ON v.iQvSubID = g.AutoID WHERE ")
        + opening;
    // The amount is replaced, not adjusted, so running this twice gives the same figure. Elements
    // of 100 and 20 with a variance of -5 make 115.
    b.sql.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = x.total FROM (SELECT g.AutoID AS id, round(%1 + %2, 2) AS total %3) x "
                                 "WHERE x.id = Qv_EnSubsidiary.AutoID")
                      .arg(sumOf(elementColumns(&CostElement::amount), QStringLiteral("s.")),
                           sumOf(varianceColumns(&Variance::amount), QStringLiteral("v.")), withSplit));
    // Without a quantity the amount itself stands as the unit cost, which avoids dividing by zero.
    // An amount of 115 over 4 pieces gives 28.75; the factor 1.0 keeps the division from being
    // done in integers.
    const QString unit = QStringLiteral("CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice ELSE round(iAInPrice * 1.0 / iAInQuantity, :pd) END");
    // This reads iAInPrice as the statement before it left it, so the two cannot change places. It
    // covers the opening rows without a split too, which keep their amount and get the calculated
    // columns aligned to it.
    b.sql.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice, iInCost = %1, iCalUnitCost = %1 "
                                 "WHERE iYear = :newYear AND iMonth = 0")
                      .arg(unit));
    // Removing the opening rows' earlier cost records first lets the insert below run again
    // without leaving two records for one AutoID.
    b.sql.execute(QStringLiteral("DELETE FROM bw_CO_DispatchListCost WHERE AutoID IN (SELECT g.AutoID FROM Qv_EnSubsidiary g WHERE %1)").arg(opening));
    // Columns and values grow side by side from here, and each addition must put the same number
    // of entries, in the same order, into both lists. The returned and billed quantities start at
    // zero, so the sum equals the quantity.
    QStringList cols{QStringLiteral("AutoID, InID, iYear, cVouType, iQuantity, iBackQuantity, iBillQuantity, iSumQuantity")};
    QStringList values{QStringLiteral("g.AutoID, g.InID, g.iYear, g.cVouType, g.iAInQuantity, 0, 0, g.iAInQuantity")};
    for (const CostElement &e : kCostElements) {
        const QString stem = QString::fromLatin1(e.stem);
        cols << QStringLiteral("fStd%1, fStdBack%1, fStdBill%1, fStdSum%1, fUnitStd%1").arg(stem);
        // The amount is stored both as the line's own figure and as its sum, with nothing returned
        // or billed yet. AccEnSubsidiary reads the fStdSum and fUnitStd columns when it carries a
        // year forward, so these two must be filled.
        values << QStringLiteral("s.%1, 0, 0, s.%1, s.%2").arg(QString::fromLatin1(e.amount), QString::fromLatin1(e.unit));
    }
    for (const Variance &v : kVariances) {
        const QString stem = QString::fromLatin1(v.stem);
        cols << QStringLiteral("f%1, fBack%1, fBill%1, fSum%1, fUnit%1").arg(stem);
        // The variance per piece is the amount over the quantity: 10 over 4 pieces gives 2.5. With
        // no quantity the full variance is used, the same rule as for the unit cost above.
        values << QStringLiteral("v.%1, 0, 0, v.%1, round(CASE WHEN COALESCE(g.iAInQuantity, 0) = 0 THEN v.%1 ELSE v.%1 * 1.0 / g.iAInQuantity END, :pd)")
                      .arg(QString::fromLatin1(v.amount));
    }
    b.sql.execute(QStringLiteral("INSERT INTO bw_CO_DispatchListCost (%1) SELECT %2 %3 ORDER BY g.AutoID")
                      .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), withSplit));
}

// ---- AccEnSubsidiary: goods shipped --------------------------------------------------------

bool ClsQc::AccEnSubsidiary(QString &sErr) {
    // Errors from any statement end in the handler below and come back as false with sErr filled;
    // a true result can also mean that there was nothing to carry.
    try {
        ModuleState &s = state();
        // an old year without goods shipped has nothing to normalise or carry
        if (conn().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Qv_EnSubsidiary WHERE iYear = ? LIMIT 1) x"), {s.mOldYear}).toInt() == 0)
            return true;
        Book b = book();
        b.sql.setInt(QStringLiteral("qd"), s.mQuanDec);
        // Period zero of the new year, written as year times 100: 2025 gives 202500, which sorts
        // before 202501.
        b.sql.setInt(QStringLiteral("newMonth0"), s.mNewYear * 100);
        db::Connection &c = conn();
        // The voucher id is among the copied columns, so a '0' has to become null here, before the
        // carry would take it into the new year.
        b.sql.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET cPZID = NULL WHERE cPZID = '0' AND iYear = :oldYear"));
        // The balances below are grouped by iSrcID and matched to a line's InID. A row without a
        // source is made its own source first; otherwise its quantity would be missing from the
        // balance of its line.
        b.sql.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iSrcID = InID WHERE COALESCE(iSrcID, 0) = 0 AND iYear = :oldYear"));

        // what the open lines carry, copied from the line's own row (the first of its kind)
        const QString copied = QStringLiteral(
            "cBusType, cBusCode, cVouCode, InID, OutID, dVouDate, dKeepDate, iPZID, iPZDate, cPZtype, cPZdigest, cOutHead, cOppHead, "
            "cVouType, cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, cCusCode, cBillCode, cDLCode, cDepCode, cPersonCode, cHandler, "
            "cBatchCode, cAccounter, cMaker, bSale, cMemo, %1, %2, %3, cBatchQv, cPZID, cItem_class, cItemCode, cName, cItemCName, "
            "ienid, cSrcVouType, iDlsid")
                                   .arg(nums(QStringLiteral("cDefine%1"), 1, 16), nums(QStringLiteral("cDefine%1"), 22, 37),
                                        nums(QStringLiteral("cFree%1"), 1, 10));
        // Splitting the finished text back into names lets the select list take the S. prefix
        // while the insert list stays bare, both in one order.
        const QStringList copiedList = copied.split(QStringLiteral(", "));
        // The select that fills the work table supplies its values in exactly this order, so a
        // column added here needs its value at the same place there.
        const QString figures = QStringLiteral("iSrcID, bRdFlag, iMonth, iAInQuantity, iAOutQuantity, iInCost, iOutCost, iAInPrice, isoutquantity, "
                                               "isoutmoney, iAOutPrice");
        const QString work = b.work(QStringLiteral("QvEnSub0_"));
        // the ledger's own column types, so nothing is altered afterwards
        b.sql.createAs(work, QStringLiteral("SELECT %1, %2 FROM Qv_EnSubsidiary WHERE 1 = 0").arg(figures, copied));
        // What came in less what went out, per source line and voucher type. A line shipped with
        // 10 pieces for 100, of which 4 for 40 were taken, leaves bq 6 and bm 60. Each row is
        // rounded before summing, so the balance adds up from rounded figures.
        const QString balances = QStringLiteral(
            "SELECT iSrcID, cSrcVouType, SUM(round(CASE WHEN bRdFlag = 1 THEN COALESCE(iAInQuantity, 0) ELSE -COALESCE(iAOutQuantity, 0) END, :qd)) AS bq, "
            "SUM(round(CASE WHEN bRdFlag = 1 THEN COALESCE(iAInPrice, 0) ELSE -COALESCE(iAOutPrice, 0) END, 2)) AS bm "
            "FROM Qv_EnSubsidiary WHERE iYear = :oldYear GROUP BY iSrcID, cSrcVouType");
        // The smallest AutoID per InID and voucher type picks one row to represent the line, so a
        // line is carried once however many rows it has. The balance becomes the incoming side, 6
        // pieces for 60 at 10 each, while the outgoing columns hold the line's original quantity,
        // unit cost and amount. Negative balances are carried too; only zero ones are dropped.
        b.sql.execute(QStringLiteral(
            "INSERT INTO %1 (%2, %3) SELECT S.iSrcID, 1, 0, x.bq, S.iAInQuantity, "
            "CASE WHEN round(x.bq, :qd) = 0 THEN 0 ELSE x.bm * 1.0 / x.bq END, COALESCE(S.iCalUnitCost, S.iInCost), x.bm, NULL, NULL, "
            "COALESCE(S.iCalPrice, S.iAInPrice), %4 "
            "FROM Qv_EnSubsidiary S JOIN (SELECT MIN(AutoID) AS id FROM Qv_EnSubsidiary WHERE iYear = :oldYear AND cVouType IN %5 "
            "GROUP BY InID, cVouType) f ON f.id = S.AutoID "
            "JOIN (%6) x ON x.iSrcID = S.InID AND x.cSrcVouType = S.cVouType WHERE round(x.bq, :qd) <> 0 ORDER BY S.AutoID")
                          .arg(work, figures, copied, withAlias(copiedList, QStringLiteral("S.")), kDispatchTypes, balances));
        // The quantity is tested again because it has since passed through the ledger's column
        // type, which may have rounded it to zero. The calculated price, unit cost and quantity
        // start out equal to the balance.
        b.sql.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary (%1, %2, iYear, iymonth, bMoneyFlag, iCalPrice, iCalUnitCost, iCalQuantity) "
                                     "SELECT %1, %2, :newYear, :newMonth0, bSale, iAInPrice, iInCost, iAInQuantity FROM %3 "
                                     "WHERE round(iAInQuantity, :qd) <> 0 ORDER BY iSrcID, cVouType")
                          .arg(figures, copied, work));
        db::dropTableIfExists(c, work);
        // The dispatch cost, variances and splits matter only when the option is on; without it
        // the carried ledger rows are complete here.
        if (!IsCalEnSubsidiaryForST()) return true;

        // the old line's dispatch cost (its latest row), variance record and split go with the new row
        const QString pairs = QStringLiteral(
            "FROM Qv_EnSubsidiary t1 JOIN (SELECT InID, cVouType, MAX(AutoID) AS id FROM bw_CO_DispatchListCost WHERE iYear = :oldYear "
            "GROUP BY InID, cVouType) k ON k.InID = t1.InID AND k.cVouType = t1.cVouType JOIN bw_CO_DispatchListCost t2 ON t2.AutoID = k.id "
            "LEFT JOIN %1 t3 ON t3.%2 = t2.AutoID WHERE t1.iYear = :newYear AND NOT EXISTS (SELECT 1 FROM %1 n WHERE n.%2 = t1.AutoID)");
        // The same period zero as :newMonth0, bound under the name that the variance insert uses.
        b.sql.setInt(QStringLiteral("period"), s.mNewYear * 100);
        QStringList difs;
        for (const Variance &v : kVariances) difs << QStringLiteral("t2.fSum%1").arg(QString::fromLatin1(v.stem));
        // New rows find their old line through InID and voucher type, which the carry copied
        // unchanged. The amounts are the summed variances of the latest old dispatch cost, and the
        // account codes come from the old variance record; that is a left join, so a line without
        // one is still written, with null codes. Rows that already have a record are passed over.
        b.sql.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPartID, iPeriod, %1, %2) SELECT t1.AutoID, t3.iPartID, :period, %3, %4 "
                                     "%5 ORDER BY t1.AutoID")
                          .arg(varianceColumns(&Variance::amount).join(QStringLiteral(", ")), varianceColumns(&Variance::code).join(QStringLiteral(", ")),
                               difs.join(QStringLiteral(", ")), withAlias(varianceColumns(&Variance::code), QStringLiteral("t3.")),
                               pairs.arg(QStringLiteral("bw_CO_EnSubsidiary"), QStringLiteral("iQvSubID"))));
        QStringList std;
        // Unit costs go in first and amounts second, matching the order of the column lists in the
        // insert; mixing the two in one loop would shift the values.
        for (const CostElement &e : kCostElements) std << QStringLiteral("t2.fUnitStd%1").arg(QString::fromLatin1(e.stem));
        for (const CostElement &e : kCostElements) std << QStringLiteral("t2.fStdSum%1").arg(QString::fromLatin1(e.stem));
        b.sql.setNow(QStringLiteral("now"));
        // The split reuses the pairing of the variance insert, pointed at the split table.
        // RevalueEnSubsidiaryST needs both records for a row, so the two inserts belong together.
        b.sql.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, %1, %2, %3, dCreateDate) SELECT t1.AutoID, %4, %5, :now "
                                     "%6 ORDER BY t1.AutoID")
                          .arg(elementColumns(&CostElement::unit).join(QStringLiteral(", ")), elementColumns(&CostElement::amount).join(QStringLiteral(", ")),
                               kSplitCodes.join(QStringLiteral(", ")), std.join(QStringLiteral(", ")), withAlias(kSplitCodes, QStringLiteral("t3.")),
                               pairs.arg(QStringLiteral("Qv_EnSubsidiary_STSub"), QStringLiteral("iQvEnSubID"))));
        return true;
    } catch (const std::exception &e) {
        // Only the first line of the message is handed on; further lines of a multi-line database
        // error are cut off.
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

// ---- AccSubsidiaryDir: direct shipments ----------------------------------------------------

bool ClsQc::AccSubsidiaryDir(QString &sErr) {
    // Four groups are carried: open sales-order lines, open purchase-order lines, and sales and
    // purchase rows outside orders with something left over.
    try {
        ModuleState &s = state();
        Book b = book();
        b.sql.setInt(QStringLiteral("newMonth0"), s.mNewYear * 100);
        db::Connection &c = conn();
        // the old year's direct rows, read once: every group below takes its rows from these
        const QString dir = b.work(QStringLiteral("QvDirOld_"));
        // The prefix match takes direct sales and direct purchases alike, and a null business type
        // counts as no match. The groups are told apart later by the full type name.
        b.sql.createAs(dir, QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE iYear = :oldYear AND COALESCE(cBusType, '') LIKE '直运%'"));
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 1) x").arg(dir)).toInt() == 0) {
            db::dropTableIfExists(c, dir);
            return true;
        }
        // The remainder queries join back to this table by AutoID, which the index serves; the
        // statistics are gathered after it is filled so that the planner sees its real size.
        db::createIndexIfMissing(c, dir + QStringLiteral("_a"), dir, {QStringLiteral("AutoID")});
        db::analyseWorkTable(c, dir);
        const QStringList copiedList = directCopied();
        const QString copied = copiedList.join(QStringLiteral(", "));
        // Only the first marker is filled here. The second stays open for each group to add its
        // order column, or an empty string when the rows belong to no order.
        const QString target = QStringLiteral("INSERT INTO Qv_Subsidiary (%1, dKeepDate, iYear, iMonth, iymonth, cAccDep, iAInQuantity, "
                                              "iAOutQuantity, iInCost, iOutCost, iAInPrice, iAOutPrice%2) ")
                                   .arg(copied);
        // After the copied columns come the values for dKeepDate, iYear, iMonth, iymonth and
        // cAccDep, in the order of the insert list. Each select has to follow with the six
        // quantity, cost and amount figures.
        const QString common = withAlias(copiedList, QStringLiteral("S.")) + QStringLiteral(", :begin, :newYear, 0, :newMonth0, S.cDepCode");

        // A and B: every direct row of an order line still open, as it is
        const QString soTurn = b.work(QStringLiteral("QvSoTurn_"));
        // The table of open lines is dropped at the end of each call, because both calls use the
        // same name. Incoming and outgoing rows of an open line are carried whole instead of
        // netted, and rows with neither quantity nor amount are left behind.
        const auto orderLines = [&](const QString &openLines, const QString &orderColumn) {
            b.sql.createAs(soTurn, openLines);
            b.sql.execute(target.arg(QStringLiteral(", ") + orderColumn)
                          + QStringLiteral("SELECT %1, S.iAInQuantity, S.iAOutQuantity, S.iInCost, S.iOutCost, S.iAInPrice, S.iAOutPrice, S.%2 "
                                           "FROM %3 S WHERE S.%2 IN (SELECT id FROM %4) "
                                           "AND (COALESCE(S.iAOutQuantity, 0) <> 0 OR COALESCE(S.iAOutPrice, 0) <> 0 "
                                           "OR COALESCE(S.iAInQuantity, 0) <> 0 OR COALESCE(S.iAInPrice, 0) <> 0) ORDER BY S.AutoID")
                                .arg(common, orderColumn, dir, soTurn));
            db::dropTableIfExists(c, soTurn);
        };
        // The order column fills both places of the first marker, giving the incoming and outgoing
        // totals per order line. Joining to it limits the search to orders that have rows in the
        // old year.
        const QString ledgerFlows = QStringLiteral("SELECT %1, SUM(iAInQuantity) AS inq, SUM(iAOutQuantity) AS outq FROM %2 GROUP BY %1");
        // A sales line is finished when ordered, purchase-billed, incoming and outgoing quantities
        // agree to nine decimals. With 10, 10, 10 and 8 it is still open, and its rows are
        // carried.
        orderLines(QStringLiteral("SELECT DISTINCT d.iSOsID AS id FROM Fz_sodetails d JOIN Fz_somain m ON m.id = d.id JOIN (%1) l "
                                  "ON l.isaleordersid = d.iSOsID WHERE COALESCE(m.cBusType, '') = '直运销售' "
                                  "AND (round(d.iQuantity, 9) <> round(COALESCE(d.fPurBillQty, 0), 9) "
                                  "OR round(COALESCE(d.fPurBillQty, 0), 9) <> round(COALESCE(l.inq, 0), 9) "
                                  "OR round(COALESCE(d.fPurBillQty, 0), 9) <> round(COALESCE(l.outq, 0), 9))")
                       .arg(ledgerFlows.arg(QStringLiteral("isaleordersid"), dir)),
                   QStringLiteral("isaleordersid"));
        // A purchase line is judged by the ledger alone: it stays open while incoming and outgoing
        // totals differ at eight decimals.
        orderLines(QStringLiteral("SELECT DISTINCT d.AutoID AS id FROM yk_orderdetail d JOIN yk_order o ON o.id = d.id JOIN (%1) l "
                                  "ON l.iproorderid = d.AutoID WHERE o.iBusTypeID = 5 AND round(COALESCE(l.inq, 0), 8) <> round(COALESCE(l.outq, 0), 8)")
                       .arg(ledgerFlows.arg(QStringLiteral("iproorderid"), dir)),
                   QStringLiteral("iproorderid"));

        // C and D: rows outside orders, less what the rows tied to them took
        const QString outside = QStringLiteral("COALESCE(S.isaleordersid, 0) = 0 AND COALESCE(S.iproorderid, 0) = 0");
        // The ID is cast to text because it is compared with cBillCode and cDLCode, the columns
        // through which rows on the other side refer to it.
        const QString sid = QStringLiteral("CAST(S.ID AS VARCHAR(30))");
        const QString tmp1 = b.work(QStringLiteral("QvSubTmp1_")), tmp2 = b.work(QStringLiteral("QvSubTmp2_"));
        // Sales are totalled per bill, so that the purchases tied to a bill can be taken off its
        // whole quantity and amount.
        b.sql.createAs(tmp1, QStringLiteral("SELECT bRdFlag, COALESCE(cBusType, '') AS cBusType, cBillCode, SUM(COALESCE(iAOutQuantity, 0)) AS iAOutQuantity, "
                                            "SUM(COALESCE(iAOutPrice, 0)) AS iAOutPrice FROM %1 WHERE COALESCE(cBusType, '') = '直运销售' "
                                            "GROUP BY bRdFlag, COALESCE(cBusType, ''), cBillCode").arg(dir));
        db::createIndexIfMissing(c, tmp1 + QStringLiteral("_tt"), tmp1, {QStringLiteral("cBillCode"), QStringLiteral("cBusType")});
        b.sql.createAs(tmp2, QStringLiteral("SELECT cBillCode, iAInQuantity, iAInPrice, bRdFlag FROM %1 "
                                            "WHERE COALESCE(cBusType, '') = '直运采购' AND cBillCode IS NOT NULL").arg(dir));
        db::createIndexIfMissing(c, tmp2 + QStringLiteral("_tt"), tmp2, {QStringLiteral("cBillCode")});
        // The remainder of a sales bill is its total less the purchases that name it: 10 out for
        // 200 with 6 bought for 120 leaves 4 for 80. The left join lets a bill without purchases
        // keep its full figures. A remaining amount is enough to carry the row even when the
        // quantity is used up. Results go to the outgoing columns, the incoming ones stay null.
        b.sql.execute(target.arg(QString())
                      + QStringLiteral("SELECT %1, NULL, y.q, NULL, S.iOutCost, NULL, y.m FROM (SELECT S.AutoID AS id, U.iAOutQuantity - SUM(COALESCE(P.iAInQuantity, 0)) AS q, "
                                       "U.iAOutPrice - SUM(COALESCE(P.iAInPrice, 0)) AS m FROM %6 S "
                                       "JOIN %2 U ON U.cBillCode = %3 AND U.cBusType = COALESCE(S.cBusType, '') LEFT JOIN %4 P ON P.cBillCode = %3 "
                                       "WHERE %5 AND COALESCE(S.cVouType, '') <> '21' AND COALESCE(S.cBusType, '') = '直运销售' AND S.cDLCode IS NULL "
                                       "GROUP BY S.AutoID, U.bRdFlag, U.cBusType, U.cBillCode, U.iAOutQuantity, U.iAOutPrice, P.bRdFlag) y "
                                       "JOIN %6 S ON S.AutoID = y.id WHERE round(COALESCE(y.q, 0), 8) <> 0 OR round(COALESCE(y.m, 0), 8) <> 0 "
                                       "ORDER BY S.AutoID")
                            .arg(common, tmp1, sid, tmp2, outside, dir));
        db::dropTableIfExists(c, tmp2);
        db::dropTableIfExists(c, tmp1);
        // The first table has been dropped, so its name can be reused for the opposite direction:
        // sales rows that name a purchase in cDLCode.
        b.sql.createAs(tmp1, QStringLiteral("SELECT cDLCode, iAOutQuantity, iAOutPrice, bRdFlag FROM %1 "
                                            "WHERE COALESCE(cBusType, '') = '直运销售' AND cDLCode IS NOT NULL").arg(dir));
        db::createIndexIfMissing(c, tmp1 + QStringLiteral("_tt2"), tmp1, {QStringLiteral("cDLCode")});
        // The mirror of the sales case: a purchase of 8 with 5 sold against it leaves 3 on the
        // incoming side. Here the quantity alone decides, so a purchase with no quantity left is
        // not carried even if an amount remains.
        b.sql.execute(target.arg(QString())
                      + QStringLiteral("SELECT %1, y.q, NULL, S.iInCost, NULL, y.m, NULL FROM (SELECT S.AutoID AS id, S.iAInQuantity - SUM(COALESCE(Q.iAOutQuantity, 0)) AS q, "
                                       "S.iAInPrice - SUM(COALESCE(Q.iAOutPrice, 0)) AS m FROM %5 S LEFT JOIN %2 Q ON Q.cDLCode = %3 "
                                       "WHERE %4 AND COALESCE(S.cBusType, '') = '直运采购' AND S.cBillCode IS NULL "
                                       "GROUP BY S.AutoID, S.iAInQuantity, S.iAInPrice, Q.bRdFlag) y "
                                       "JOIN %5 S ON S.AutoID = y.id WHERE round(y.q, 8) <> 0 ORDER BY S.AutoID")
                            .arg(common, tmp1, sid, outside, dir));
        db::dropTableIfExists(c, tmp1);
        // The snapshot goes last because the purchase remainder just above still reads from it.
        db::dropTableIfExists(c, dir);
        return true;
    } catch (const std::exception &e) {
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

} // namespace yearhinge

#include "opening/QcChecks.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Tuning.h"
#include "opening/QcStdSplit.h"
#include "options/OptionService.h"

namespace ledgerwick::qc {

namespace {


QString joined(const QString &pattern, int from, int to, const QString &sep) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString(pattern).replace(QStringLiteral("%k"), QString::number(i));
    return out.join(sep);
}

CheckResult firstRowRefuses(db::Connection &c, const QString &sql, const db::Params &params) {
    try {
        return {c.query(sql, params).isEmpty(), {}};
    } catch (const db::DbError &e) {
        return {false, e.text()};
    }
}

// dec_d(x): x rounded to d places.
QString dec(const QString &x, int d) { return QStringLiteral("round(%1, %2)").arg(x).arg(d); }

int decimals(const QString &name, int fallback) {
    bool ok = false;
    const int v = session().gOption ? session().gOption->value(QStringLiteral("Vx"), name).trimmed().toInt(&ok) : 0;
    return ok && v >= 0 ? v : fallback;
}

} // namespace

QString plannedCostExpr(const QString &alias) {
    const QString match = joined(QStringLiteral("(COALESCE(v.cFree%k, '') = '' OR v.cFree%k = %1.cFree%k)"), 1, 10,
                                 QStringLiteral(" AND "))
                              .arg(alias);
    const QString specific = joined(QStringLiteral("CASE WHEN COALESCE(v.cFree%k, '') = '' THEN 0 ELSE 1 END"), 1, 10,
                                    QStringLiteral(" + "));
    return QStringLiteral("(SELECT v.fInvRCost FROM InvCheckFreeQv870 v WHERE v.cInvCode = %1.cInvCode AND v.fInvRCost IS NOT NULL "
                          "AND %2 ORDER BY %3 DESC, v.fInvRCost DESC LIMIT 1)")
        .arg(alias, match, specific);
}

CheckResult CheckSpecNoAmount(db::Connection &c, qint16 year) {
    return firstRowRefuses(c,
                           QStringLiteral("SELECT q.AutoID FROM Qv_Subsidiary q INNER JOIN Inventory i ON i.cInvCode = q.cInvCode "
                                          "WHERE i.cValueType = '个别计价法' AND q.cVouType = '34' AND q.iAInPrice IS NULL "
                                          "AND q.iYear = ? LIMIT 1"),
                           {int(year)});
}

CheckResult CheckPlanNoCost(db::Connection &c, qint16 year, const QString &costingBasis) {
    const bool byInventory = costingBasis == QStringLiteral("按存货核算");
    const QString join = byInventory ? QStringLiteral("INNER JOIN Inventory m ON m.cInvCode = q.cInvCode")
                                     : QStringLiteral("INNER JOIN Warehouse m ON m.cWhCode = q.cWhCode");
    const QString method = byInventory ? QStringLiteral("m.cValueType") : QStringLiteral("m.cWhValueStyle");
    // every matching planned-cost row counts: a negative one refuses as a missing one does
    const QString match = joined(QStringLiteral("(COALESCE(v.cFree%k, '') = '' OR v.cFree%k = q.cFree%k)"), 1, 10, QStringLiteral(" AND "));
    return firstRowRefuses(c,
                           QStringLiteral("SELECT q.AutoID FROM Qv_Subsidiary q %1 LEFT JOIN InvCheckFreeQv870 v "
                                          "ON v.cInvCode = q.cInvCode AND %2 WHERE %3 IN %4 AND q.cVouType = '34' AND q.iYear = ? "
                                          "AND COALESCE(v.fInvRCost, -1) < 0 LIMIT 1")
                               .arg(join, match, method, kPlanned),
                           {int(year)});
}

CheckResult CheckSpecNegative(db::Connection &c, qint16 year) {
    return firstRowRefuses(c,
                           QStringLiteral("SELECT q.AutoID FROM Qv_Subsidiary q INNER JOIN Inventory i ON i.cInvCode = q.cInvCode "
                                          "WHERE q.cAccounter IS NULL AND i.cValueType = '个别计价法' AND q.iMonth = 0 "
                                          "AND q.iAInQuantity < 0 AND q.cVouType = '34' AND q.iYear = ? LIMIT 1"),
                           {int(year)});
}

namespace {

const QString kPlannedRows = QStringLiteral("cInvCode IN (SELECT cInvCode FROM Inventory WHERE cValueType IN %1)").arg(kPlanned);
const QString kOtherRows =
    QStringLiteral("cInvCode IN (SELECT cInvCode FROM Inventory WHERE COALESCE(cValueType, '') NOT IN %1)").arg(kPlanned);

// The planned cost depends only on the inventory and its free items (NULL and empty alike), so
// it is looked up once per distinct key of the rows, not once per row: per row, PostgreSQL ran
// the lookup for each of tens of thousands of rows and could join the rows back to the ledger
// one by one. cond names the ledger's columns as "@.".
QString plannedRows(const QString &alias, const QString &cond) {
    return QString(cond).replace(QStringLiteral("@."), alias + QLatin1Char('.')) + QStringLiteral(" AND ") + alias + QLatin1Char('.')
        + kPlannedRows;
}
QString withPlan(const QString &cond) {
    return QStringLiteral("(SELECT k.*, %1 AS plan FROM (SELECT DISTINCT s.cInvCode, %2 FROM Qv_Subsidiary s WHERE %3) k) p")
        .arg(plannedCostExpr(QStringLiteral("k")), joined(QStringLiteral("COALESCE(s.cFree%k, '') AS cFree%k"), 1, 10, QStringLiteral(", ")),
             plannedRows(QStringLiteral("s"), cond));
}
QString sameKey() {
    return QStringLiteral("p.cInvCode = Qv_Subsidiary.cInvCode AND ")
        + joined(QStringLiteral("p.cFree%k = COALESCE(Qv_Subsidiary.cFree%k, '')"), 1, 10, QStringLiteral(" AND "));
}
QString keyed(const QString &cond) {
    return QStringLiteral("%1 WHERE %2 AND %3").arg(withPlan(cond), sameKey(), plannedRows(QStringLiteral("Qv_Subsidiary"), cond));
}

// Statement 4's terms: the differences at two places and the amount they fold into.
const QString kDebit = QStringLiteral("round(COALESCE(iDebitDifCost, 0), 2)");
const QString kCredit = QStringLiteral("round(COALESCE(iCreditDifCost, 0), 2)");
const QString kFolded = QStringLiteral("(round(COALESCE(iAInPrice, 0), 2) + %1 - %2)").arg(kDebit, kCredit);

// 2: reversal rows of false material returns
void repriceReturns(db::Connection &c, int y, int p, int q) {
    const QString fresh = QStringLiteral("round(%1 * %2, 2)")
                              .arg(dec(QStringLiteral("p.plan"), p), dec(QStringLiteral("COALESCE(Qv_Subsidiary.iAOutQuantity, 0)"), q));
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iCreditDifCost = round(Qv_Subsidiary.iAOutPrice, 2) - %1, iAOutPrice = %1, "
                             "iOutCost = p.plan, iDebitDifCost = NULL FROM %2 AND p.plan IS NOT NULL "
                             "AND abs(Qv_Subsidiary.iOutCost - p.plan) > 0.00000001")
                  .arg(fresh, keyed(QStringLiteral("@.iYear = ? AND @.iMonth = 1 AND @.cVouType = '61'"))),
              {y, y});
}

// 5: reversal rows of other methods fold their differences into the amount
void foldReturns(db::Connection &c, int y, int q) {
    const QString out = QStringLiteral("(round(COALESCE(iAOutPrice, 0), 2) - %1 + %2)").arg(kDebit, kCredit);
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAOutPrice = %1, iOutCost = CASE WHEN %2 = 0 THEN iOutCost ELSE %1 / %2 END, "
                             "iDebitDifCost = NULL, iCreditDifCost = NULL WHERE iYear = ? AND iMonth = 1 AND cVouType = '61' "
                             "AND %3 - %4 <> 0 AND %5")
                  .arg(out, dec(QStringLiteral("COALESCE(iAOutQuantity, 0)"), q), kDebit, kCredit, kOtherRows),
              {y});
}

bool repricedYear(qint16 year, int &p, int &q) {
    if (session().blnQcPosted || !IsYearEditable(year)) return false;
    p = decimals(QStringLiteral("iStrsPriDecDgt"), session().intPriceDec);
    q = decimals(QStringLiteral("iStrsQuanDecDgt"), session().intQuanDec);
    return true;
}

} // namespace

void RepriceRows(db::Connection &c, qint16 year, int p, int q) {
    const int y = year;
    // 1: receipts at a changed planned cost
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInPrice = round(%1 * %2, 2), iInCost = p.plan, iDebitDifCost = NULL FROM %3 "
                             "AND p.plan IS NOT NULL AND abs(Qv_Subsidiary.iInCost - p.plan) > 0.00000001")
                  .arg(dec(QStringLiteral("p.plan"), p), dec(QStringLiteral("Qv_Subsidiary.iAInQuantity"), q),
                       keyed(QStringLiteral("@.iYear = ? AND @.iMonth = 0 AND COALESCE(@.cVouType, '') <> '33'"))),
              {y, y});
    repriceReturns(c, y, p, q);
    // 3: rows without a unit cost; an amount-only row's amount becomes its difference
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iInCost = p.plan, iDebitDifCost = CASE WHEN %1 = 0 THEN Qv_Subsidiary.iAInPrice "
                             "ELSE Qv_Subsidiary.iDebitDifCost END FROM %2")
                  .arg(dec(QStringLiteral("COALESCE(Qv_Subsidiary.iAInQuantity, 0)"), q),
                       keyed(QStringLiteral("@.iYear = ? AND @.iMonth = 0 AND COALESCE(@.cVouType, '') <> '33' AND @.iInCost IS NULL"))),
              {y, y});
    // 4: other methods fold their differences into the amount
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInPrice = %1, iInCost = CASE WHEN %2 = 0 THEN iInCost ELSE %1 / %2 END, "
                             "iDebitDifCost = NULL, iCreditDifCost = NULL WHERE iYear = ? AND iMonth = 0 AND %3 - %4 <> 0 AND %5")
                  .arg(kFolded, dec(QStringLiteral("COALESCE(iAInQuantity, 0)"), q), kDebit, kCredit, kOtherRows),
              {y});
    foldReturns(c, y, q);
}

void RepriceQcRows(db::Connection &c, qint16 year) {
    int p = 0, q = 0;
    if (repricedYear(year, p, q)) RepriceRows(c, year, p, q);
}

OpeningRepricing OpeningRepricingOf(db::Connection &c, qint16 year, const QString &planTable) {
    OpeningRepricing r;
    int p = 0, q = 0;
    if (!repricedYear(year, p, q)) return r;
    db::requirePlainIdentifier(planTable);
    r.active = true;
    r.plan = planTable;
    // Every key of the year's opening rows, so that the join keeps each row; the cost only for
    // planned- and retail-price inventories. A table, not a subquery: PostgreSQL would pull the
    // subquery up and look the cost up again for every row and every use.
    db::dropTableIfExists(c, planTable);
    // The inventory's method is judged here once per key as well, not by a look-up per row and
    // use: planned (planned or retail price), other (an inventory of any other method) and
    // layered (specific identification, FIFO or LIFO).
    c.executeUtility(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT k.*, CASE WHEN i.cValueType IN %2 THEN %3 END AS plan, "
                                    "CASE WHEN i.cValueType IN %2 THEN 1 ELSE 0 END AS planned, "
                                    "CASE WHEN i.cInvCode IS NOT NULL AND COALESCE(i.cValueType, '') NOT IN %2 THEN 1 ELSE 0 END AS other, "
                                    "CASE WHEN i.cValueType IN ('个别计价法', '先进先出法', '后进先出法') THEN 1 ELSE 0 END AS layered "
                                    "FROM (SELECT DISTINCT COALESCE(s.cInvCode, '') AS cInvCode, "
                                    "%4 FROM Qv_Subsidiary s WHERE s.iYear = ? AND s.iMonth = 0) k LEFT JOIN Inventory i ON i.cInvCode = k.cInvCode")
                         .arg(planTable, kPlanned, plannedCostExpr(QStringLiteral("k")),
                              joined(QStringLiteral("COALESCE(s.cFree%k, '') AS cFree%k"), 1, 10, QStringLiteral(", "))),
                     {int(year)});
    db::analyseWorkTable(c, planTable, db::Sample().indexOnSqlite({QStringLiteral("cInvCode")}));
    r.sameKey = QStringLiteral("p.cInvCode = COALESCE(Qv_Subsidiary.cInvCode, '') AND ")
        + joined(QStringLiteral("p.cFree%k = COALESCE(Qv_Subsidiary.cFree%k, '')"), 1, 10, QStringLiteral(" AND "));
    // statements 1, 3 and 4 of RepriceRows; each row meets at most one of them
    // A row without inventory code meets the key '' but no inventory's method.
    const QString known = QStringLiteral("Qv_Subsidiary.cInvCode IS NOT NULL");
    const QString planned = QStringLiteral("(COALESCE(Qv_Subsidiary.cVouType, '') <> '33' AND %1 AND p.planned = 1)").arg(known);
    const QString r1 = QStringLiteral("(%1 AND p.plan IS NOT NULL AND abs(Qv_Subsidiary.iInCost - p.plan) > 0.00000001)").arg(planned);
    const QString r3 = QStringLiteral("(%1 AND Qv_Subsidiary.iInCost IS NULL)").arg(planned);
    const QString r4 = QStringLiteral("(%1 - %2 <> 0 AND %3 AND p.other = 1)").arg(kDebit, kCredit, known);
    r.layered = QStringLiteral("(%1 AND p.layered = 1)").arg(known);
    const QString qty = dec(QStringLiteral("COALESCE(Qv_Subsidiary.iAInQuantity, 0)"), q);
    r.changes = QStringLiteral("(%1 OR %2 OR %3)").arg(r1, r3, r4);
    r.sets << QStringLiteral("iAInPrice = CASE WHEN %1 THEN round(%2 * %3, 2) WHEN %4 THEN %5 ELSE Qv_Subsidiary.iAInPrice END")
                  .arg(r1, dec(QStringLiteral("p.plan"), p), dec(QStringLiteral("Qv_Subsidiary.iAInQuantity"), q), r4, kFolded)
           << QStringLiteral("iInCost = CASE WHEN %1 OR %2 THEN p.plan WHEN %3 THEN CASE WHEN %4 = 0 THEN Qv_Subsidiary.iInCost "
                             "ELSE %5 / %4 END ELSE Qv_Subsidiary.iInCost END")
                  .arg(r1, r3, r4, qty, kFolded)
           << QStringLiteral("iDebitDifCost = CASE WHEN %1 OR %2 THEN NULL WHEN %3 AND %4 = 0 THEN Qv_Subsidiary.iAInPrice "
                             "ELSE Qv_Subsidiary.iDebitDifCost END")
                  .arg(r1, r4, r3, qty)
           << QStringLiteral("iCreditDifCost = CASE WHEN %1 THEN NULL ELSE Qv_Subsidiary.iCreditDifCost END").arg(r4);
    return r;
}

void RepriceLaterRows(db::Connection &c, qint16 year) {
    int p = 0, q = 0;
    if (!repricedYear(year, p, q)) return;
    repriceReturns(c, year, p, q);
    foldReturns(c, year, q);
}

void RebuildQcStdSub(db::Connection &c, qint16 year) {
    const int y = year;
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iymonth = iYear * 100 + iMonth WHERE iYear = ? AND iMonth = 0 "
                             "AND (iymonth IS NULL OR iymonth <> iYear * 100 + iMonth)"),
              {y});
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE iMonth = 0 AND iYear = ?)"),
              {y});
    InsertStdSplitRows(c, QStringLiteral("t.iYear = ? AND t.iMonth = 0"), {y});
    // the four non-material standard amounts of the opening rows, from the split just written, so
    // that a row's amounts and its split never disagree; a row without a split gets 0
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET fLaborStdCostE = COALESCE(Qv_Subsidiary.iAInQuantity, 0) * COALESCE(x.c2, 0), "
                             "fManuFixStdCostE = COALESCE(Qv_Subsidiary.iAInQuantity, 0) * COALESCE(x.c3, 0), "
                             "fManuVarStdCostE = COALESCE(Qv_Subsidiary.iAInQuantity, 0) * COALESCE(x.c4, 0), "
                             "fOmCostE = COALESCE(Qv_Subsidiary.iAInQuantity, 0) * COALESCE(x.c5, 0) "
                             "FROM (SELECT t.AutoID AS id, s.fLaborStdCost AS c2, s.fManuFixCost AS c3, s.fManuVarCost AS c4, "
                             "s.fOmCost AS c5 FROM Qv_Subsidiary t LEFT JOIN Qv_Subsidiary_STSub s ON s.iQvSubID = t.AutoID "
                             "WHERE t.iYear = ? AND t.iMonth = 0) x WHERE x.id = Qv_Subsidiary.AutoID"),
              {y});
}

} // namespace ledgerwick::qc

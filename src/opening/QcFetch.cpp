/*
 * Fills the opening rows (month 0) of the Qv_Subsidiary ledger from stock records, for one year
 * and one warehouse. Comparing two start periods decides whether opening stock lines are copied
 * one by one or netted from earlier receipts and issues. Both ways fill a temporary work table,
 * where planned costs and heads are set before the rows go to the ledger and the standard-cost
 * split is rebuilt, all in one transaction. Separate helpers rebuild a per-session table of
 * current stock and find the period of a date.
 */
#include "opening/QcFetch.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "host/HostLogin.h"
#include "opening/QcChecks.h"
#include "options/OptionService.h"

namespace ledgerwick::qc {

namespace {

// Puts each number from..to in place of every %k in the pattern, so "a%k = b%k" over 1..2 gives
// "a1 = b1" and "a2 = b2" joined by sep. from > to gives an empty string.
QString seq(const QString &pattern, int from, int to, const QString &sep = QStringLiteral(", ")) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString(pattern).replace(QStringLiteral("%k"), QString::number(i));
    return out.join(sep);
}


// Columns of the opening rows the fetch writes, in the work table's order.
QString keyColumns() {
    // keyValues pairs its values with these 51 names by position, and callers split the list at ",
    // ". A column added or moved here must change there too, and the separator must stay comma and
    // one space.
    return QStringLiteral("cWhCode, cAccDep, cInvCode, cVenCode, cMaker, %1, %2, %3, cItem_class, cItemCode, cItemCName, cName")
        .arg(seq(QStringLiteral("cDefine%k"), 1, 16), seq(QStringLiteral("cFree%k"), 1, 10), seq(QStringLiteral("cDefine%k"), 22, 37));
}

QString writtenColumns() {
    // The same list shapes the work table and names both sides of the final insert, so the two
    // cannot drift apart. The work table's extra columns cinvclass, cValueType and seq are left
    // out and never reach the ledger.
    return QStringLiteral("bRdFlag, cBusType, cBusCode, cVouCode, ID, dVouDate, iYear, iMonth, iymonth, cVouType, cPTCode, cSTCode, "
                          "cRdCode, cCusCode, cPersonCode, cHandler, iAInQuantity, iInCost, iAInPrice, cBatchQv, dMadeDateqv, "
                          "iMassDateqv, cMassUnit, dVDateqv, iDebitDifCost, iCreditDifCost, bFlag, bMoneyFlag, bSale, cMemo, "
                          "cInvHead, cDifHead, ")
        + keyColumns();
}

// The key values of one stock line (head r, line l) under the key columns' names: empty free
// items read as NULL.
QString keyValues() {
    // The order must follow keyColumns. The vendor is the first non-null of head and line; an
    // empty string counts as present and ends the search.
    QStringList values = {QStringLiteral("r.cWhCode"), QStringLiteral("r.cDepCode"), QStringLiteral("l.cInvCode"),
                          QStringLiteral("COALESCE(r.cVenCode, l.cbVenCode, l.cVMIVenCode)"), QStringLiteral("r.cMaker")};
    for (int k = 1; k <= 16; ++k) values << QStringLiteral("r.cDefine%1").arg(k);
    // Without NULLIF, a line with '' and a line with NULL in the same free item would form two
    // groups in the Compute path.
    for (int k = 1; k <= 10; ++k) values << QStringLiteral("NULLIF(l.cFree%1, '')").arg(k);
    for (int k = 22; k <= 37; ++k) values << QStringLiteral("l.cDefine%1").arg(k);
    values << QStringLiteral("l.cItem_class") << QStringLiteral("l.cItemCode") << QStringLiteral("l.cItemCName") << QStringLiteral("l.cName");
    const QStringList names = keyColumns().split(QStringLiteral(", "));
    // The aliases are needed because the grouping query reads these values as m.cWhCode,
    // m.cInvCode and so on.
    for (int i = 0; i < values.size(); ++i) values[i] += QStringLiteral(" AS ") + names[i];
    return values.join(QStringLiteral(", "));
}

} // namespace

// Takes periods as year * 100 + month, so plain integer order is time order: costing 202403
// against stock 202401 gives Compute, the reverse gives CostingEarlier. Zero or less on either
// side means that module has no start.
FetchPath FetchPathOf(int costingPeriod, int stockPeriod) {
    if (costingPeriod <= 0 || stockPeriod <= 0) return FetchPath::NoStart;
    if (costingPeriod == stockPeriod) return FetchPath::Copy;
    return costingPeriod > stockPeriod ? FetchPath::Compute : FetchPath::CostingEarlier;
}

// Needs session().gOption to be set. Year 0 is tested before the periods are combined, because
// year 0 with month 5 would become 5, which FetchPathOf takes for a real period.
FetchPath CurrentFetchPath() {
    const options::OptionService &o = *session().gOption;
    const options::ModulePeriod qv = o.GetModulePeriod(QString());
    const options::ModulePeriod wj = o.GetModulePeriod(QStringLiteral("Wj"));
    if (qv.year == 0 || wj.year == 0) return FetchPath::NoStart;
    return FetchPathOf(qv.year * 100 + qv.month, wj.year * 100 + wj.month);
}

namespace {
// Binds the year first, then the warehouse code. The check and both deletes share this condition,
// so what HasUnpostedOpening reports is what deleteUnposted removes.
const QString kUnposted = QStringLiteral("cVouType = '34' AND cAccounter IS NULL AND iMonth = 0 AND iYear = ? AND cWhCode = ?");
}

// Trims the warehouse code as FetchFromStock does, so both look at the same rows.
bool HasUnpostedOpening(db::Connection &c, qint16 year, const QString &whCode) {
    return !c.query(QStringLiteral("SELECT 1 FROM Qv_Subsidiary WHERE %1 LIMIT 1").arg(kUnposted), {int(year), whCode.trimmed()}).isEmpty();
}

// For paths other than Copy and Compute it returns with only the path set and the database
// untouched. With deleteUnposted false, existing unposted rows stay and the fetched ones are added
// beside them; HasUnpostedOpening lets the caller find out first.
FetchResult FetchFromStock(db::Connection &c, qint16 year, const QString &whCodeIn, bool deleteUnposted) {
    FetchResult out;
    out.path = CurrentFetchPath();
    if (out.path != FetchPath::Copy && out.path != FetchPath::Compute) return out;
    const QString wh = whCodeIn.trimmed();
    const int y = year;
    const QString work = SessionTableName(QStringLiteral("tempKcqc"));
    db::requirePlainIdentifier(work);

    // Covers the deletes as well as the inserts, so the old opening rows are given up only when
    // the new ones are committed with them.
    db::Transaction tx(c);
    if (deleteUnposted) {
        // Split rows must go first: they are found through the AutoIDs of the ledger rows, which
        // the next statement deletes.
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE %1)").arg(kUnposted),
                  {y, wh});
        out.deleted = c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE %1").arg(kUnposted), {y, wh});
    }

    // A table of this name left in the session would make the CREATE below fail.
    db::dropTableIfExists(c, work);
    // typed like the ledger; class, method and order ride along
    c.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 FROM Qv_Subsidiary WHERE 1 = 0").arg(work, writtenColumns()));
    // seq is the work table's row key: the planned-cost update and FillInvDifHeads join on it, and
    // the ledger insert is ordered by it.
    for (const char *extra : {"cinvclass VARCHAR(30)", "cValueType VARCHAR(20)", "seq INTEGER"})
        c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(work, QString::fromLatin1(extra)));

    // Stands in the select list twice with different bound values, iYear and then iymonth: for
    // 2024 these are 2024 and 202400. The cast gives the parameter an integer type there.
    const QString opening = QStringLiteral("CAST(? AS INTEGER)");
    if (out.path == FetchPath::Copy) {
        // Writes one ledger row per stock line, with the line's AutoID in ID. Missing costs and
        // amounts become 0 rather than NULL, because a NULL iInCost later marks a row for
        // deletion.
        c.execute(QStringLiteral("INSERT INTO %1 (bRdFlag, cBusType, cBusCode, cVouCode, ID, dVouDate, iYear, iMonth, iymonth, cVouType, "
                                 "cPTCode, cSTCode, cRdCode, cCusCode, cPersonCode, cHandler, iAInQuantity, iInCost, iAInPrice, cBatchQv, "
                                 "dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, bFlag, bMoneyFlag, bSale, cMemo, %2, seq) "
                                 "SELECT COALESCE(r.bRdFlag, 1), r.cBusType, r.cBusCode, r.cCode, l.AutoID, r.dDate, %3, 0, %3, '34', r.cPTCode, "
                                 "r.cSTCode, r.cRdCode, r.cCusCode, r.cPersonCode, r.cHandler, l.iQuantity, COALESCE(l.iUnitCost, 0), "
                                 "COALESCE(l.iPrice, 0), l.cBatch, l.dMadeDate, l.iMassDate, l.cMassUnit, l.dVDate, 0, COALESCE(l.iFlag, 0), 0, "
                                 "r.cMemo, %4, row_number() OVER (ORDER BY r.dDate, l.AutoID) "
                                 "FROM RdRecord34 r INNER JOIN RdRecords34 l ON l.ID = r.ID INNER JOIN Warehouse w ON w.cWhCode = r.cWhCode "
                                 "WHERE r.cVouchType = '34' AND COALESCE(w.bProxyWh, 0) = 0 AND r.cWhCode = ?")
                      .arg(work, keyColumns(), opening, keyValues()),
                  {y, y * 100, wh});
    } else {
        // Both dates bound the range of vouchers to net, so one that cannot be read stops the
        // fetch before anything is committed.
        const QDate qvStart = DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")));
        const QDate wjStart = DateOfValue(GetAccInfoValue(QStringLiteral("Wj"), QStringLiteral("dWjStartDate")));
        if (!qvStart.isValid() || !wjStart.isValid())
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("dQvStartDate / dWjStartDate"));
        // This changes the session, not the database, so it is outside the transaction.
        session().dtBeginDate = qvStart;
        const QString qty = QStringLiteral("(COALESCE(l.iQuantity, 0) - COALESCE(l.iPreUseQty, 0))");
        // Without pre-used quantity the line's own amount stands; otherwise the rest is priced
        // again. Quantity 10, pre-used 4 and unit cost 2.5 give round(6 * 2.5, 2) = 15.00.
        const QString amount = QStringLiteral("CASE WHEN COALESCE(l.iPreUseQty, 0) = 0 THEN l.iPrice "
                                              "ELSE round((l.iQuantity - l.iPreUseQty) * l.iUnitCost, 2) END");
        // order 2 and 6: no opening voucher of another module
        const QString fromStock = QStringLiteral("(((r.dDate >= ? AND COALESCE(r.bMzFirst, 0) = 0 AND COALESCE(r.bQvFirst, 0) = 0 "
                                                 "AND COALESCE(r.bPnFirst, 0) = 0) OR r.bIsWjQc = 1) AND r.dDate < ?)");
        // Like fromStock, this takes two dates, stock start and then costing start, so one binding
        // order serves every source. The costing start day itself is excluded, and rows with
        // bIsWjQc = 1 may be older than the stock start.
        const QString plain = QStringLiteral("((r.dDate >= ? OR r.bIsWjQc = 1) AND r.dDate < ?)");
        // nn completes the table names RdRecord and RdRecords; sign is 1 where lines add to stock
        // and -1 where they reduce it.
        struct Source {
            const char *nn;
            int sign;
            QString when;
        };
        // In 08 and 09, COALESCE keeps vouchers with a null cBusType, which a bare <> would drop.
        const QList<Source> sources = {
            {"01", 1, fromStock},
            {"08", 1, plain + QStringLiteral(" AND COALESCE(r.cBusType, '') <> '预留入库'")},
            {"10", 1, plain},
            {"09", -1, plain + QStringLiteral(" AND COALESCE(r.cBusType, '') <> '预留出库'")},
            {"11", -1, fromStock + QStringLiteral(" AND r.cBusType <> '假退料'")},
            {"32", -1, plain},
        };
        QStringList parts;
        // Placeholders are positional, so values must be appended in the order of parts: two for
        // the opening lines and three for each of six sources, 20 in all. The year and iymonth go
        // in front at the insert, as their placeholders come first in the text.
        db::Params params;
        parts << QStringLiteral("SELECT %1, %2 AS q, %3 AS a FROM RdRecord34 r INNER JOIN RdRecords34 l ON l.ID = r.ID "
                                "INNER JOIN Warehouse w ON w.cWhCode = r.cWhCode WHERE r.cWhCode = ? AND COALESCE(w.bProxyWh, 0) = 0 "
                                "AND r.dDate < ? AND r.bIsWjQc = 1")
                     .arg(keyValues(), qty, amount);
        params << wh << db::dateParam(qvStart);
        for (const Source &s : sources) {
            const QString nn = QString::fromLatin1(s.nn);
            parts << QStringLiteral("SELECT %1, %2 AS q, %3 AS a FROM RdRecord%4 r INNER JOIN RdRecords%4 l ON l.ID = r.ID "
                                    "WHERE r.cWhCode = ? AND l.bCosting = 1 AND %5")
                         .arg(keyValues(), s.sign > 0 ? qty : QStringLiteral("-") + qty,
                              s.sign > 0 ? amount : QStringLiteral("-COALESCE(%1, 0)").arg(amount), nn, s.when);
            params << wh << db::dateParam(wjStart) << db::dateParam(qvStart);
        }
        // one row per group; its unit cost is amount / quantity (0 without quantity)
        const QString sumQ = QStringLiteral("SUM(COALESCE(m.q, 0))");
        // Each line is rounded before adding, so a group's amount is the sum of its rounded lines:
        // 1.004 + 1.004 gives 2.00, not 2.01.
        const QString sumA = QStringLiteral("SUM(COALESCE(round(m.a, 2), 0))");
        QStringList grouped;
        for (const QString &col : keyColumns().split(QStringLiteral(", "))) grouped << QStringLiteral("m.") + col;
        // Receipts of 10 for 25.00 less issues of 4 for 10.00 leave 6 for 15.00 at unit cost 2.5.
        // A group that nets to zero quantity is still written, with cost 0 rather than NULL, so
        // the later delete does not take it for unpriced.
        c.executeUtility(
            QStringLiteral("INSERT INTO %1 (bRdFlag, iYear, iMonth, iymonth, cVouType, iAInQuantity, iAInPrice, iInCost, iDebitDifCost, "
                           "iCreditDifCost, bFlag, bMoneyFlag, bSale, %2, seq) "
                           "SELECT 1, %3, 0, %3, '34', %4, %5, CASE WHEN %4 = 0 THEN 0 ELSE %5 / %4 END, 0, 0, 0, 0, 0, %6, "
                           "row_number() OVER (ORDER BY %6) FROM (%7) m GROUP BY %6")
                .arg(work, keyColumns(), opening, sumQ, sumA, grouped.join(QStringLiteral(", ")),
                     parts.join(QStringLiteral(" UNION ALL "))),
            db::Params{y, y * 100} + params);
    }

    // class and method of the inventory; planned- and retail-price rows at the planned cost of
    // the free items the inventory checks
    c.execute(QStringLiteral("UPDATE %1 SET cinvclass = (SELECT i.cInvCCode FROM Inventory i WHERE i.cInvCode = %1.cInvCode), "
                             "cValueType = (SELECT i.cValueType FROM Inventory i WHERE i.cInvCode = %1.cInvCode)")
                  .arg(work));
    // Stricter than plannedCostExpr: a free item the inventory checks must be equal, and one it
    // does not check must be empty in the planned-cost row. If only item 1 is checked, a stock row
    // with cFree1 'A' needs a planned row with 'A' there and nothing in items 2 to 10.
    const QString match = seq(QStringLiteral("((i.bCheckFree%k = 1 AND COALESCE(t.cFree%k, '') = COALESCE(v.cFree%k, '')) "
                                             "OR (COALESCE(i.bCheckFree%k, 0) <> 1 AND COALESCE(v.cFree%k, '') = ''))"),
                              1, 10, QStringLiteral(" AND "));
    // If several rows fit, the highest cost wins; if none fits, the result is NULL.
    const QString plan = QStringLiteral("(SELECT v.fInvRCost FROM InvCheckFreeQv870 v INNER JOIN Inventory i ON i.cInvCode = v.cInvCode "
                                        "WHERE v.cInvCode = t.cInvCode AND v.fInvRCost IS NOT NULL AND %1 ORDER BY v.fInvRCost DESC LIMIT 1)")
                             .arg(match);
    // Replaces the stock cost and amount: plan 12.5 for quantity 6 gives 75.00. With no planned
    // cost both become NULL, which the next statement relies on.
    c.execute(QStringLiteral("UPDATE %1 SET iInCost = p.plan, iAInPrice = round(p.plan * %1.iAInQuantity, 2) "
                             "FROM (SELECT t.seq AS s, %2 AS plan FROM %1 t WHERE t.cValueType IN %3) p WHERE p.s = %1.seq")
                  .arg(work, plan, kPlanned));
    // Only planned- and retail-price rows can have a NULL cost here, since both inserts write a
    // number for the others. The result tells that rows were dropped, not how many.
    out.droppedUnpriced = c.execute(QStringLiteral("DELETE FROM %1 WHERE iInCost IS NULL").arg(work)) > 0;

    // Must run after cinvclass is filled, which its class rules read, and before the insert, which
    // copies the heads to the ledger.
    FillInvDifHeads(c, work, year);
    const QString cols = writtenColumns();
    out.rows = c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1) SELECT %1 FROM %2 ORDER BY seq").arg(cols, work));
    // Reads the rows just inserted, so it must follow the insert. It rebuilds the split for the
    // year's opening rows of all warehouses, not just this one.
    RebuildQcStdSub(c, year);
    db::dropTableIfExists(c, work);
    tx.commit();
    return out;
}

// Sets both heads from Qv_HeadSet, trying the rules from the most specific to the least. The table
// must have a unique seq, and cinvclass already filled.
void FillInvDifHeads(db::Connection &c, const QString &table, qint16 year) {
    db::requirePlainIdentifier(table);
    // A head set for a class also serves its subclasses: class '0102' matches heads for '01' and
    // '0102', and the ordering below prefers the longer code.
    const QString prefix = QStringLiteral("substr(t.cinvclass, 1, length(h.cInvCCode)) = h.cInvCCode");
    const QStringList rules = {
        QStringLiteral("h.cInvCode = t.cInvCode AND h.cWhCode = t.cWhCode"),
        QStringLiteral("h.cInvCode = t.cInvCode"),
        prefix + QStringLiteral(" AND h.cWhCode = t.cWhCode"),
        prefix,
        QStringLiteral("h.cWhCode = t.cWhCode"),
    };
    for (int i = 0; i < rules.size(); ++i) {
        // The first rule may overwrite a head already present; later rules fill only rows whose
        // cInvHead is still empty, so a less specific rule cannot replace a better match.
        const QString open = i == 0 ? QString() : QStringLiteral(" AND COALESCE(t.cInvHead, '') = ''");
        // Ranks the matches so that exactly one updates each row. The asked year comes first, then
        // the latest other year: for 2024, a 2024 head beats one of 2025, which beats one of 2023.
        // AutoID settles ties.
        c.execute(QStringLiteral("UPDATE %1 SET cInvHead = m.inv, cDifHead = m.dif FROM (SELECT t.seq AS s, h.cInvHead AS inv, "
                                 "h.cDifHead AS dif, row_number() OVER (PARTITION BY t.seq ORDER BY CASE WHEN h.iYear = ? THEN 0 ELSE 1 END, "
                                 "h.iYear DESC, length(COALESCE(h.cInvCCode, '')) DESC, h.AutoID) AS n FROM %1 t INNER JOIN Qv_HeadSet h "
                                 "ON %2 WHERE 1 = 1%3) m WHERE m.n = 1 AND m.s = %1.seq")
                      .arg(table, rules[i], open),
                  {int(year)});
    }
}

QString CurrentStockTable() { return SessionTableName(QStringLiteral("CurrentStock")); }

// Gathers signed quantities in a scratch table, then sums them into the session's table. That
// table is emptied first, so after a false result its content is not a usable stock figure. Errors
// before the try block reach the caller as exceptions.
bool RebuildCurrentStock(db::Connection &c, const QDate &dFrom) {
    const QString table = CurrentStockTable();
    const QString scratch = SessionTableName(QStringLiteral("CurrentStockWork"));
    db::requirePlainIdentifier(table);
    db::requirePlainIdentifier(scratch);
    // the session's table is made here when it is missing
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (cWhCode VARCHAR(20), cInvCode VARCHAR(60), iQuantity NUMERIC(28,6), "
                             "iNum NUMERIC(28,6), cFree1 VARCHAR(120), cFree2 VARCHAR(120))")
                  .arg(table));
    c.execute(QStringLiteral("DELETE FROM %1").arg(table));
    c.tryInSavepoint([&] { db::dropTableIfExists(c, scratch); });
    // The outcome is not looked at here: without the scratch table the first insert below fails
    // and the method returns false.
    c.tryInSavepoint([&] { c.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE 1 = 0").arg(scratch, table)); });
    const QVariant from = db::dateParam(dFrom);
    // Receipts from RdRecord01 count only if Dz_mend has such a row for period 0.
    const bool receipts = !c.query(QStringLiteral("SELECT 1 FROM Dz_mend WHERE iPeriod = 0 AND bFlag_Mz = 1 LIMIT 1")).isEmpty();
    try {
        const QString into = QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, cFree1, cFree2, iQuantity, iNum) ").arg(scratch);
        // Opening lines are taken whatever their date; dFrom limits only the vouchers that bind
        // it.
        c.execute(into + QStringLiteral("SELECT r.cWhCode, l.cInvCode, l.cFree1, l.cFree2, SUM(l.iQuantity), SUM(l.iNum) FROM RdRecord34 r "
                                        "INNER JOIN RdRecords34 l ON l.ID = r.ID WHERE l.iQuantity IS NOT NULL AND r.cVouchType = '34' "
                                        "GROUP BY r.cWhCode, l.cInvCode, l.cFree1, l.cFree2"));
        if (receipts)
            c.execute(into + QStringLiteral("SELECT r.cWhCode, l.cInvCode, l.cFree1, l.cFree2, SUM(l.iQuantity), SUM(l.iNum) FROM RdRecord01 r "
                                            "INNER JOIN RdRecords01 l ON l.ID = r.ID WHERE l.iQuantity IS NOT NULL AND r.cVouchType = '01' "
                                            "AND r.dDate >= ? GROUP BY r.cWhCode, l.cInvCode, l.cFree1, l.cFree2"),
                      {from});
        // Settled less dispatched is negative while goods are open: 3 settled of 10 gives -7.
        c.execute(into + QStringLiteral("SELECT cWhCode, cInvCode, cFree1, cFree2, COALESCE(iSettleQuantity, 0) - COALESCE(iQuantity, 0), "
                                        "COALESCE(iSettleNum, 0) - COALESCE(iNum, 0) FROM EnDispatchs WHERE cWhCode IS NOT NULL"));
        c.execute(into + QStringLiteral("SELECT l.cWhCode, l.cInvCode, l.cFree1, l.cFree2, -l.iQuantity, -l.iNum FROM DispatchList h "
                                        "INNER JOIN DispatchLists l ON l.DLID = h.DLID WHERE h.cVouchType = '07' AND l.cWhCode IS NOT NULL "
                                        "AND h.dDate >= ?"),
                  {from});
        // Unlike type 07 above, type 05 counts only where iSale is 0 or null.
        c.execute(into + QStringLiteral("SELECT l.cWhCode, l.cInvCode, l.cFree1, l.cFree2, -l.iQuantity, -l.iNum FROM DispatchList h "
                                        "INNER JOIN DispatchLists l ON l.DLID = h.DLID WHERE h.cVouchType = '05' AND COALESCE(h.iSale, 0) = 0 "
                                        "AND l.cWhCode IS NOT NULL AND h.dDate >= ?"),
                  {from});
        c.execute(into + QStringLiteral("SELECT l.cWhCode, l.cInvCode, l.cFree1, l.cFree2, -l.iQuantity, -l.iNum FROM SaleBillVouch h "
                                        "INNER JOIN SaleBillVouchs l ON l.SBVID = h.SBVID WHERE COALESCE(h.iDisp, 0) = 0 "
                                        "AND l.cWhCode IS NOT NULL AND h.cSTCode IS NOT NULL AND h.cInvalider IS NULL AND h.dDate >= ?"),
                  {from});
        // Opposite signs cancel here, leaving one row per warehouse, inventory and pair of free
        // items.
        c.execute(QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, cFree1, cFree2, iQuantity, iNum) SELECT cWhCode, cInvCode, cFree1, "
                                 "cFree2, SUM(iQuantity), SUM(iNum) FROM %2 GROUP BY cWhCode, cInvCode, cFree1, cFree2")
                      .arg(table, scratch));
        db::dropTableIfExists(c, scratch);
    } catch (const db::DbError &) {
        return false;
    }
    return true;
}

// Returns the position, 1 to 12, of the first period holding the date, 0 if none does, and -1 if
// the account has no periods for the login year.
int GetPeriodOfDate(db::Connection &c, const QDate &date) {
    Session &s = session();
    const db::Recordset rs = c.query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? ORDER BY iID"),
                                     {s.account(), s.loginYear()});
    if (rs.isEmpty()) return -1;
    int n = 0;
    for (const auto &row : rs.rows()) {
        // n counts rows in iID order and is not the iID itself; a thirteenth row ends the search,
        // so a date found only there gives 0.
        if (++n > 12) break;
        // Both end days belong to the period.
        if (DateOfValue(row.value(0)) <= date && date <= DateOfValue(row.value(1))) return n;
    }
    return 0;
}

} // namespace ledgerwick::qc

// The fetch of instalment goods-shipped openings from 10,000 and 20,000 dispatch lines before the
// costing start, partly invoiced by checked and unchecked invoices: openings written, split,
// priced and their sources marked, against a plain-SQL floor writing the same openings, splits
// and marks under the same source rules, on the same engine. Every run's row counts are checked.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "opening/FcspStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

using namespace ledgerwick;

namespace {

// The costing year. The cut-off is its first day, and writeLines dates its dispatches 20 November
// and its invoices 10 December of the year before, so all of them pass the strict "before the
// cut-off" tests in the floor's statements.
constexpr int kYear = 2024;
const QDate kCutOff(kYear, 1, 1);
// Maker and checker of the bench documents, and also the name both bodies write as the mark. check
// counts marks equal to this name, so the user given to the fetch and the one bound in the floor
// must stay the same.
const QString kUser = QStringLiteral("演示用户");
const QString kInstalment = QStringLiteral("分期收款");

// storedLines starts at -1, a size no run asks for, so the first use of an engine writes its
// documents.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int storedLines = -1;
};

// Built on first call and shared by every benchmark of the program, so the fetch and its floor run
// on the same stored documents. main empties it by hand.
std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// n dispatch lines, four to a head (quantities 5 to 8 by position): position 1 half invoiced by a
// checked invoice, 2 by an unchecked one, 3 not at all, 4 fully by a checked one (no opening).
// Each of the three goods has a standard price in the default version.
void writeLines(db::Connection &c, int n) {
    // Earlier bench documents are found by the code prefixes BF (dispatches and openings) and BP
    // (invoices), which leaves the demo's own rows alone. Detail rows go before their heads
    // because the subselects find them through the head's code; with the head gone first, they
    // would match nothing and stay behind.
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID IN (SELECT AutoID FROM Qv_EnSubsidiary WHERE cVouCode LIKE 'BF%')"));
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE cVouCode LIKE 'BF%'"));
    c.execute(QStringLiteral("DELETE FROM SaleBillVouchs WHERE SBVID IN (SELECT SBVID FROM SaleBillVouch WHERE cSBVCode LIKE 'BP%')"));
    c.execute(QStringLiteral("DELETE FROM SaleBillVouch WHERE cSBVCode LIKE 'BP%'"));
    c.execute(QStringLiteral("DELETE FROM DispatchLists WHERE DLID IN (SELECT DLID FROM DispatchList WHERE cDLCode LIKE 'BF%')"));
    c.execute(QStringLiteral("DELETE FROM DispatchList WHERE cDLCode LIKE 'BF%'"));
    // Parts and prices are added only when neither good is in bas_part, so a second call on the
    // same database doesn't duplicate them. They get one price row for each default version.
    if (c.query(QStringLiteral("SELECT COUNT(*) FROM bas_part WHERE InvCode IN ('0201001', '0201002')")).value(0).toInt() == 0) {
        c.execute(QStringLiteral("INSERT INTO bas_part (InvCode) VALUES ('0201001')"));
        c.execute(QStringLiteral("INSERT INTO bas_part (InvCode) VALUES ('0201002')"));
        c.execute(QStringLiteral("INSERT INTO bw_CO_InvStdPrice (iPartId, CoVersion, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost) "
                                 "SELECT PartId, v.CoVersion, 41000.5, 5000, 2500.25, 1500, 300 FROM bas_part, bw_CO_CoVersion v "
                                 "WHERE InvCode IN ('0201001', '0201002') AND v.DefaultVer = 1"));
    }
    // Both dates must stay before kCutOff, with nothing else depending on the exact day.
    const QVariant shipped = db::dateParam(QDate(kYear - 1, 11, 20)), billed = db::dateParam(QDate(kYear - 1, 12, 10));
    // The first bound value is the number of heads, taken by the kSeq prefix. 10,000 lines make
    // 2,500 heads; a size that is not a multiple of four loses its remainder, as 10 gives 2 heads
    // and 8 lines.
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO DispatchList (cDLCode, cVouchType, cBusType, dDate, cDepCode, cCusCode, cMaker) "
                                           "SELECT 'BF' || CAST(100000 + i AS VARCHAR(10)), '05', ?, ?, '04', '0001', ? FROM n"),
              {n / 4, kInstalment, shipped, kUser});
    // The quantity, 4 + k, doubles as the line's position: the invoice insert below tells the four
    // cases apart by 5, 6, 7 and 8. The goods rotate by (DLID + k) % 3, so the four lines of any
    // head touch all three goods. bQvCreateBill is set to 0 because the floor's source rule asks
    // for exactly that.
    c.execute(QStringLiteral("INSERT INTO DispatchLists (DLID, cWhCode, cInvCode, iQuantity, bQvCreateBill) "
                             "SELECT h.DLID, '05', CASE (h.DLID + k.k) % 3 WHEN 0 THEN '0201001' WHEN 1 THEN '0201002' ELSE '0201003' END, 4 + k.k, 0 "
                             "FROM DispatchList h CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k "
                             "WHERE h.cDLCode LIKE 'BF%' ORDER BY h.DLID, k.k"));
    // Two invoices per head, sharing its digits: BF100007 gets BP100007C, checked by the user, and
    // BP100007U, whose checker is NULL. The cast gives the bound checker a type beside the NULL of
    // the other branch.
    c.execute(QStringLiteral("INSERT INTO SaleBillVouch (cSBVCode, cVouchType, cBusType, dDate, cChecker) "
                             "SELECT 'BP' || substr(h.cDLCode, 3) || s.tag, '26', ?, ?, s.checker FROM DispatchList h "
                             "CROSS JOIN (SELECT 'C' AS tag, CAST(? AS VARCHAR(30)) AS checker UNION ALL SELECT 'U', NULL) s WHERE h.cDLCode LIKE 'BF%'"),
              {kInstalment, billed, kUser});
    // Invoiced quantities: a line of 5 has 1 on the checked invoice, a line of 6 has 1 on the
    // unchecked one, a line of 8 has all 8 on the checked one, and a line of 7 is left out. The
    // join rebuilds the invoice code from the dispatch code, so the tag rule here must match the
    // insert above.
    c.execute(QStringLiteral("INSERT INTO SaleBillVouchs (SBVID, cInvCode, iQuantity, iDLsID) "
                             "SELECT b.SBVID, l.cInvCode, CASE WHEN l.iQuantity = 8 THEN 8 ELSE 1 END, l.iDLsID FROM DispatchLists l "
                             "INNER JOIN DispatchList h ON h.DLID = l.DLID INNER JOIN SaleBillVouch b "
                             "ON b.cSBVCode = 'BP' || substr(h.cDLCode, 3) || CASE WHEN l.iQuantity = 6 THEN 'U' ELSE 'C' END "
                             "WHERE h.cDLCode LIKE 'BF%' AND l.iQuantity <> 7"));
    tx.commit();
    // Refreshes the planner's statistics after the bulk change, so that neither body is timed with
    // plans made for the old table sizes.
    c.execute(QStringLiteral("ANALYZE"));
}

// The bench documents unmarked and their openings gone (the demo's own stay marked).
void reset(db::Connection &c) {
    // Both detail deletes look up the openings through the same subselect, so the openings
    // themselves must go last. The marks are cleared as well: the floor takes only lines with a
    // NULL cbAccounter, and with old marks left in place its next iteration would write no
    // openings.
    db::Transaction tx(c);
    const QString ours = QStringLiteral("(SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0 AND cVouCode LIKE 'BF%')");
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID IN ") + ours, {kYear});
    c.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary WHERE iQvSubID IN ") + ours, {kYear});
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0 AND cVouCode LIKE 'BF%'"), {kYear});
    c.execute(QStringLiteral("UPDATE DispatchLists SET cbAccounter = NULL WHERE DLID IN (SELECT DLID FROM DispatchList WHERE cDLCode LIKE 'BF%')"));
    c.execute(QStringLiteral("UPDATE DispatchList SET cAccounter = NULL WHERE cDLCode LIKE 'BF%'"));
    c.execute(QStringLiteral("UPDATE SaleBillVouchs SET cbAccounter = NULL WHERE SBVID IN (SELECT SBVID FROM SaleBillVouch WHERE cSBVCode LIKE 'BP%')"));
    c.execute(QStringLiteral("UPDATE SaleBillVouch SET cAccounter = NULL WHERE cSBVCode LIKE 'BP%'"));
    tx.commit();
}

// Writes the documents only when the size differs from the stored one, so consecutive runs of one
// size share them and rely on reset to undo the marks and openings in between.
EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) d.database = bench::demoDatabase(e, kYear);
    if (d.storedLines != n) {
        writeLines(*d.database->connection(), n);
        d.storedLines = n;
    }
    return d;
}

// Openings, their split rows, marked dispatch lines and marked invoices of the bench documents:
// three openings and two invoices per four lines.
void check(benchmark::State &state, db::Connection &c, int n) {
    // The four counts come back as one row: priced openings, split rows, marked lines, marked
    // invoices. The test iAInPrice > 0 makes an opening that was written but never priced count as
    // missing.
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0 AND cVouCode LIKE 'BF%' AND iAInPrice > 0), "
                       "(SELECT COUNT(*) FROM Qv_EnSubsidiary_STSub s INNER JOIN Qv_EnSubsidiary e ON e.AutoID = s.iQvEnSubID "
                       "WHERE e.iYear = ? AND e.iMonth = 0 AND e.cVouCode LIKE 'BF%'), "
                       "(SELECT COUNT(*) FROM DispatchLists l INNER JOIN DispatchList h ON h.DLID = l.DLID WHERE h.cDLCode LIKE 'BF%' AND l.cbAccounter = ?), "
                       "(SELECT COUNT(*) FROM SaleBillVouch WHERE cSBVCode LIKE 'BP%' AND cAccounter = ?)"),
        {kYear, kYear, kUser, kUser});
    // The integer division repeats the one in writeLines. For 10,000 lines the check expects 7,500
    // openings, 7,500 split rows, 10,000 marked lines and 5,000 invoices: the fully invoiced line
    // gets no opening but is still marked.
    const int openings = 3 * (n / 4), invoices = 2 * (n / 4);
    if (rs.value(0).toInt() != openings || rs.value(1).toInt() != openings || rs.value(2).toInt() != 4 * (n / 4) || rs.value(3).toInt() != invoices)
        state.SkipWithError(QStringLiteral("row counts %1 %2 %3 %4")
                                .arg(rs.value(0).toInt())
                                .arg(rs.value(1).toInt())
                                .arg(rs.value(2).toInt())
                                .arg(rs.value(3).toInt())
                                .toUtf8()
                                .constData());
}

// Runs body once per iteration on the documents unmarked, checking the counts after each.
template <typename F>
void timed(benchmark::State &state, bench::Engine e, F body) {
    const int n = int(state.range(0));
    db::Connection &c = *use(e, n).database->connection();
    for (auto _ : state) {
        state.PauseTiming();
        reset(c);
        state.ResumeTiming();
        body(c);
        state.PauseTiming();
        check(state, c, n);
        state.ResumeTiming();
    }
    state.counters["lines"] = double(n);
}

// The scope mirrors the floor's constants: the same year, cut-off and user, and two price decimals
// to match the floor's rounding to 2. Changing one side alone would make the two timings cover
// different work.
void FcspFetch(benchmark::State &state, bench::Engine e) {
    timed(state, e, [](db::Connection &c) {
        fcsp::FetchScope f;
        f.windowYear = f.loginYear = kYear;
        f.mode = 0;
        f.cutOff = kCutOff;
        f.user = kUser;
        f.priceDec = 2;
        fcsp::GetFromXsFcsp(c, f);
    });
}

// Joins the pattern for each number from first to last, both included: "cFree%1" from 1 to 3 gives
// "cFree1, cFree2, cFree3". It returns an empty string when from is above to.
QString numbered(const QString &pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

// The same openings (every column the fetch writes), split rows, figures and marks in plain
// statements: one insert of the openings, one of the split, one update of the figures from the
// split and the marks on the four source tables and the flag.
void FcspFetchFloor(benchmark::State &state, bench::Engine e) {
    // 42 columns in three groups: 16 and 16 of cDefine, then 10 of cFree.
    const QString copied = numbered(QStringLiteral("cDefine%1"), 1, 16) + QStringLiteral(", ") + numbered(QStringLiteral("cDefine%1"), 22, 37) +
                           QStringLiteral(", ") + numbered(QStringLiteral("cFree%1"), 1, 10);
    // The source side of the same 42 columns, 1 to 16 from the head and the rest from the line.
    // Order and count must match the list above, because INSERT ... SELECT pairs columns by
    // position alone.
    const QString copiedFrom = numbered(QStringLiteral("h.cDefine%1"), 1, 16) + QStringLiteral(", ") + numbered(QStringLiteral("l.cDefine%1"), 22, 37) +
                               QStringLiteral(", ") + numbered(QStringLiteral("l.cFree%1"), 1, 10);
    // Two sums per line decide the opening. billed, over all valid invoices before the cut-off,
    // decides whether there is one; checked, over the checked ones, is what comes off its
    // quantity. So the line of 5 opens with 5 - 1 = 4, the line of 6 with all 6 as its invoice is
    // unchecked, the line of 7 with 7, and the line of 8 not at all since 8 is not above 8. The
    // last condition also keeps zero quantities out, which the unit cost below divides by.
    const QString openings = QStringLiteral(
        "INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cBusCode, cVouCode, InID, dVouDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, "
        "cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, cCusCode, cDLCode, cDepCode, cPersonCode, iAInQuantity, iAOutQuantity, iInCost, iOutCost, "
        "iAInPrice, isoutquantity, isoutmoney, iAOutPrice, iCalQuantity, iCalUnitCost, iCalPrice, cMaker, cMemo, bMoneyFlag, bSale, %1, "
        "cItem_class, cItemCode, cName, cItemCName, iEnID, iSrcID, iDlsid) "
        "SELECT 1, h.cBusType, '', h.cDLCode, l.iDLsID, h.dDate, CAST(? AS INTEGER), 0, CAST(? AS INTEGER) * 100, h.cVouchType, h.cVouchType, "
        "h.cSTCode, l.cWhCode, h.cDepCode, l.cInvCode, st.cRdCode, h.cCusCode, CAST(h.DLID AS VARCHAR(30)), NULL, h.cPersonCode, "
        "l.iQuantity - COALESCE(x.checked, 0), l.iQuantity, 0, 0, 0, 0, 0, 0, l.iQuantity - COALESCE(x.checked, 0), 0, 0, h.cMaker, h.cMemo, 1, 1, %2, "
        "l.cItem_class, l.cItemCode, l.cItemName, l.cItem_CName, h.DLID, l.iDLsID, l.iDLsID "
        "FROM DispatchList h INNER JOIN DispatchLists l ON l.DLID = h.DLID INNER JOIN Warehouse w ON w.cWhCode = l.cWhCode "
        "INNER JOIN Inventory i ON i.cInvCode = l.cInvCode LEFT JOIN SaleType st ON st.cSTCode = h.cSTCode "
        "LEFT JOIN (SELECT b.iDLsID AS id, SUM(b.iQuantity) AS billed, SUM(CASE WHEN v.cChecker IS NOT NULL THEN b.iQuantity ELSE 0 END) AS checked "
        "FROM SaleBillVouchs b INNER JOIN SaleBillVouch v ON v.SBVID = b.SBVID WHERE v.cInvalider IS NULL AND v.dDate < ? GROUP BY b.iDLsID) x "
        "ON x.id = l.iDLsID WHERE h.cVouchType = '05' AND h.cBusType = ? AND h.dDate < ? AND l.cbAccounter IS NULL AND l.bQvCreateBill = 0 "
        "AND COALESCE(i.bService, 0) = 0 AND COALESCE(i.bInvType, 0) = 0 AND w.bInCost = 1 "
        "AND abs(l.iQuantity) > abs(COALESCE(x.billed, 0)) AND l.iQuantity - COALESCE(x.checked, 0) <> 0")
                                 .arg(copied, copiedFrom);
    // the openings this run wrote: those after the last one before it
    const QString ours = QStringLiteral("e.AutoID > ? AND e.iYear = ? AND e.iMonth = 0");
    // One split row per opening at the prices of the default version: unit costs copied, amounts
    // as opened quantity times cost, each rounded to 2. With the price inserted by writeLines, an
    // opening of 4 gets 4 * 41000.5 = 164002. The inner joins mean that a good without a default
    // price gets no split, and so no figures from the update either.
    const QString split = QStringLiteral(
        "INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost, fInvStdPrice, "
        "fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, dCreateDate) SELECT e.AutoID, sp.fInvStdCost, sp.fLaborStdCost, sp.fManuFixCost, "
        "sp.fManuVarCost, sp.fOmCost, round(e.iAInQuantity * sp.fInvStdCost, 2), round(e.iAInQuantity * sp.fLaborStdCost, 2), "
        "round(e.iAInQuantity * sp.fManuFixCost, 2), round(e.iAInQuantity * sp.fManuVarCost, 2), round(e.iAInQuantity * sp.fOmCost, 2), ? "
        "FROM Qv_EnSubsidiary e INNER JOIN bas_part bp ON bp.InvCode = e.cInvCode INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId "
        "INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND v.DefaultVer = 1 WHERE ") + ours;
    // each element: shipped, invoiced (shipped less remaining) and remaining amounts
    QStringList sets{QStringLiteral("iOutCost = round(s.fInvStdCost, 2)")};
    // Per row: the unit cost column of the split, then the columns of the opening that take the
    // shipped, invoiced and remaining amounts. The loop reads them by position, so the order
    // within a row matters.
    const char *elements[][4] = {{"fInvStdCost", "iAOutPrice", "MatilCostE", "MatilCostE1"},
                                 {"fLaborStdCost", "fOutLaborStdCostE", "LaborStdCostE", "LaborStdCostE1"},
                                 {"fManuFixCost", "fOutManuFixStdCostE", "ManuFixStdCostE", "ManuFixStdCostE1"},
                                 {"fManuVarCost", "fOutManuVarStdCostE", "ManuVarStdCostE", "ManuVarStdCostE1"},
                                 {"fOmCost", "fOutOmCostE", "OmCostE", "OmCostE1"}};
    QStringList remaining;
    // Each amount is rounded on its own. For 5 shipped and 4 remaining at 41000.5 the three are
    // 205002.50, 41000.50 and 164002.00.
    for (const auto &el : elements) {
        const QString cost = QStringLiteral("s.") + QLatin1String(el[0]);
        sets << QStringLiteral("%1 = round(Qv_EnSubsidiary.iAOutQuantity * %2, 2)").arg(QLatin1String(el[1]), cost)
             << QStringLiteral("%1 = round((Qv_EnSubsidiary.iAOutQuantity - Qv_EnSubsidiary.iAInQuantity) * %2, 2)").arg(QLatin1String(el[2]), cost)
             << QStringLiteral("%1 = round(Qv_EnSubsidiary.iAInQuantity * %2, 2)").arg(QLatin1String(el[3]), cost);
        remaining << QStringLiteral("round(Qv_EnSubsidiary.iAInQuantity * %1, 2)").arg(cost);
    }
    // The opening's value is the sum of the five rounded remaining amounts, not a rounded total.
    // At the inserted prices an opening of 4 comes to 164002 + 20000 + 10001 + 6000 + 1200 =
    // 201203.
    const QString amount = remaining.join(QStringLiteral(" + "));
    // 201203 / 4 gives a unit cost of 50300.75. The factor 1.0 keeps the division from being done
    // on integers, which would cut off the fraction.
    const QString unit = QStringLiteral("round((%1) * 1.0 / Qv_EnSubsidiary.iAInQuantity, 8)").arg(amount);
    // The full expressions are repeated because the right-hand sides of an UPDATE see the row as
    // it was before; reading iAInPrice here would give its old value, 0.
    sets << QStringLiteral("iAInPrice = ") + amount << QStringLiteral("iCalPrice = ") + amount << QStringLiteral("iInCost = ") + unit
         << QStringLiteral("iCalUnitCost = ") + unit;
    // The placeholders of the statement come only from the embedded condition, so it is bound with
    // the last earlier AutoID and the year.
    const QString figures = QStringLiteral("UPDATE Qv_EnSubsidiary SET %1 FROM Qv_EnSubsidiary_STSub s WHERE s.iQvEnSubID = Qv_EnSubsidiary.AutoID "
                                           "AND Qv_EnSubsidiary.AutoID IN (SELECT e.AutoID FROM Qv_EnSubsidiary e WHERE %2)")
                                .arg(sets.join(QStringLiteral(", ")), ours);
    const QString heads = QStringLiteral("SELECT DLID FROM DispatchList WHERE dDate < ? AND cBusType = ? AND cVouchType = '05'");
    // Unlike the head query above, this one takes only invoices not yet marked, and that fixes the
    // order of the two invoice updates below.
    const QString bills = QStringLiteral("SELECT SBVID FROM SaleBillVouch WHERE dDate < ? AND cBusType = ? AND cAccounter IS NULL AND cInvalider IS NULL");
    // The statement texts are built once, outside the timed body, and captured by reference; the
    // loop times only their execution and the commit.
    timed(state, e, [&](db::Connection &c) {
        const QVariant cutOff = db::dateParam(kCutOff);
        db::Transaction tx(c);
        // Must be read before the insert: the split and the figures find this run's openings as
        // those with a higher AutoID. An empty table gives 0.
        const QVariant last = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_EnSubsidiary"));
        // Bound in the order of the text: year twice in the select list, cut-off for the invoices,
        // business type, cut-off for the dispatches.
        c.execute(openings, {kYear, kYear, cutOff, kInstalment, cutOff});
        c.execute(split, {db::dateTimeParam(QDateTime::currentDateTime()), last, kYear});
        c.execute(figures, {last, kYear});
        // Marks every line of the heads before the cut-off, whether or not it got an opening, and
        // therefore has to follow the openings insert, which skips marked lines.
        c.execute(QStringLiteral("UPDATE DispatchLists SET cbAccounter = ? WHERE cbAccounter IS NULL AND bQvCreateBill = 0 AND DLID IN (") + heads +
                      QLatin1Char(')'),
                  {kUser, cutOff, kInstalment});
        c.execute(QStringLiteral("UPDATE DispatchList SET cAccounter = ? WHERE cAccounter IS NULL AND DLID IN (") + heads + QLatin1Char(')'),
                  {kUser, cutOff, kInstalment});
        // Invoice lines before invoice heads: the subselect wants heads with a NULL cAccounter, so
        // after the update of the heads it would find none and the lines would stay unmarked.
        c.execute(QStringLiteral("UPDATE SaleBillVouchs SET cbAccounter = ? WHERE SBVID IN (") + bills + QLatin1Char(')'), {kUser, cutOff, kInstalment});
        c.execute(QStringLiteral("UPDATE SaleBillVouch SET cAccounter = ? WHERE SBVID IN (") + bills + QLatin1Char(')'), {kUser, cutOff, kInstalment});
        c.execute(QStringLiteral("UPDATE AccInformation SET cValue = 'TRUE' WHERE cSysID = 'Qv' AND cName = 'cGetDataFqsk'"));
        tx.commit();
    });
}

// Both bodies are registered with the same sizes, so each fetch time has a floor time for the same
// number of lines.
void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"FcspFetchFloor", FcspFetchFloor}, {"FcspFetch", FcspFetch}}, bench::sizesFromEnv("FCSPFETCH_LINES", {10000, 20000}), 3,
                        true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // Releases the databases while the QCoreApplication still exists, instead of leaving them to
    // static destruction after main has returned.
    engines().clear();
    return 0;
}

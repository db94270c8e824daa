// The opening bookkeeping of the new year (AccQC) with its fixes, counts and the rebuild of the
// year's summary, all on the run's connection inside its transaction.
#include "yearopen/ClsQc.h"

#include "db/Catalog.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "suite/OpeningProcedures.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearSql.h"

#include <QStringList>

namespace yearhinge {

namespace {

using messages::text;

// Expands a numbered pattern into a comma-separated list, both ends included: series("cFree%1", 1,
// 3) gives "cFree1, cFree2, cFree3". When from is greater than to, the result is an empty string.
QString series(const QString &pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

// These two are ready-made SQL IN lists, quotes and brackets included, spliced into statements as
// text. The first covers specific identification, FIFO and LIFO and picks the rows
// SetLotOpeningCodes works on. The second covers monthly average, moving average, FIFO and LIFO
// and decides in SumKey::batch whether the batch is part of the key. FIFO and LIFO stand in both.
const QString kLayerMethods = QStringLiteral("('个别计价法', '先进先出法', '后进先出法')");
const QString kBatchMethods = QStringLiteral("('全月平均法', '移动平均法', '先进先出法', '后进先出法')");

// A reason that ends AccQC with False (no database error behind it).
struct Refusal {
    // Message text ready for the user. AccQC's handler copies it whole into sErr, whereas the text
    // of an exception is cut to its first line.
    QString reason;
};

// free item n of a row aliased `a` against a view's column, through the inventory's flags
QString stdFreeMatch(const QString &a, const QString &v, const QString &viewCol) {
    // The caller's query must join Inventory as `i`. An item whose flag is not 1 counts as ''
    // whatever the row holds, so it matches only a view row whose own column is null or empty.
    // With bCheckFree3 = 0 a row holding 'red' still matches Free3 = '' but not Free3 = 'red'.
    QStringList out;
    for (int i = 1; i <= 10; ++i)
        out << QStringLiteral("(CASE WHEN i.bCheckFree%3 = 1 THEN COALESCE(%1.cFree%3, '') ELSE '' END) = COALESCE(%2.%4%3, '')")
                   .arg(a, v, QString::number(i), viewCol);  // one pass: "%4%3" must not read as "%41"
    return out.join(QStringLiteral(" AND "));
}

// One cost element of standard costing: the label that selects its price rows, and the ledger
// columns that receive the amounts. FillOpeningStdCosts and FillEnOpeningCosts loop over these, so
// a new element needs one more entry in kElements and its columns in both ledgers.
struct Element {
    // Compared with cMemo of v_Co_InvStdPrceItems. It is bound as a parameter and read as UTF-8,
    // unlike the column names below, which are spliced in as Latin-1.
    const char *memo;
    // Column of Qv_Subsidiary that gets incoming quantity times standard cost.
    const char *ledger;
    // Column of Qv_EnSubsidiary for the full outgoing quantity times the cost.
    const char *issued;
    // Column of Qv_EnSubsidiary for outgoing less incoming quantity, times the cost.
    const char *balance;
    // Column of Qv_EnSubsidiary for the incoming quantity times the cost. Before rounding, this
    // and the balance add up to the issued amount.
    const char *received;
};
const Element kElements[] = {
    {"人工费用", "fLaborStdCostE", "fOutLaborStdCostE", "LaborStdCostE", "LaborStdCostE1"},
    {"固定制造费用", "fManuFixStdCostE", "fOutManuFixStdCostE", "ManuFixStdCostE", "ManuFixStdCostE1"},
    {"变动制造费用", "fManuVarStdCostE", "fOutManuVarStdCostE", "ManuVarStdCostE", "ManuVarStdCostE1"},
    {"委外加工费用", "fOmCostE", "fOutOmCostE", "OmCostE", "OmCostE1"},
};

// Accepts true/1 and false/0 in either case and with blanks around them. An empty option counts as
// false, and any other text throws, so a mistyped setting stops the run instead of choosing a
// costing mode by accident.
bool optionBoolean(const QString &module, const QString &name) {
    const QString v = GetOptionValue(module, name).toString().trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1")) return true;
    if (v.isEmpty() || v == QLatin1String("false") || v == QLatin1String("0")) return false;
    throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("option %1 is not a Boolean: %2").arg(name, v));
}

} // namespace

// Counts rows of a table. The name is checked because it is joined into the SQL as text; sWhere is
// appended as given, so it must bring its own WHERE keyword, with its values passed through
// params. An empty sWhere counts the whole table.
qint64 ClsQc::GetRdCount(const QString &sTable, const QString &sWhere, const db::Params &params) {
    db::requirePlainIdentifier(sTable);
    return conn().scalar(QStringLiteral("SELECT COUNT(0) FROM ") + sTable + QLatin1Char(' ') + sWhere, params).toLongLong();
}

// Builds the SQL expression for the difference rate by replacing the letters of a general formula.
// C, D, E and F become 0, A becomes the money and B the difference, which leaves (cast(iDif as
// float)+0-0)/(cast(iMoney as float)+0-0). The casts avoid integer division. A zero iMoney is not
// handled here; setDifRates tests for it before using the expression.
QString ClsQc::GetDifRateFormula() {
    QString f = QStringLiteral("(B+D-F)/(A+C-E)");
    // the order matters: B's text holds a "D"
    for (const auto &[from, to] : {std::pair<const char *, const char *>{"C", "0"}, {"D", "0"}, {"E", "0"}, {"F", "0"},
                                   {"A", "cast(iMoney as float)"}, {"B", "cast(iDif as float)"}})
        f.replace(QString::fromLatin1(from), QString::fromLatin1(to), Qt::CaseSensitive);
    return f;
}

// Runs the whole opening bookkeeping and returns false with sErr filled when a step refuses or
// throws. It neither commits nor rolls back, so after false the ledger changes made so far remain
// until the caller rolls back. `just` adds the valuation layers taken from Qv_SubsidiaryPreAss,
// and bItem = 1 adds the breakdown by item.
bool ClsQc::AccQC(bool just, QString &sErr, int bItem) {
    const auto dropWork = [](const QStringList &tables) {
        for (const QString &t : tables) db::dropTableIfExists(conn(), t);
    };
    // Declared outside the try so that the cleanup after the handlers can still see which work
    // tables exist.
    QStringList work;
    try {
        ModuleState &s = state();
        // The first day of period 1 becomes the keep date of the openings. Without it no row could
        // be stamped, so a missing period ends the run before anything is written.
        QDate begin;
        if (!ReadPeriodDates(s.mNewYear, 1, &begin))
            throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.YearOpen.NoPeriod", {QString::number(s.mNewYear)}));
        // This one date both stamps dKeepDate and later selects the month 0 rows in
        // rebuildSummary. If stamp and filter used different dates, the openings would be absent
        // from the summary.
        mOpeningDate = begin;
        Book b = book();
        b.sql.setDate(QStringLiteral("open"), mOpeningDate);
        db::Connection &c = conn();

        // Switches standard costing on. It governs the filling of costs here and the splitting of
        // the ledger rows further down.
        const bool standard = optionBoolean(QStringLiteral("Kj"), QStringLiteral("bRLOrST"));
        if (standard) {
            FillOpeningStdCosts(b);
            // The goods-shipped rows are priced here only when IsCalEnSubsidiaryForST() says no.
            if (!IsCalEnSubsidiaryForST()) FillEnOpeningCosts(b);
        }
        b.sql.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iYear = :newYear AND iPeriod < 1"));
        // Has to run before the next statement: it recognises unstamped rows by a null cAccounter,
        // which that statement fills. Done later, it would find only the rows inside the stamped
        // key range.
        SetLotOpeningCodes(b);
        // A null cAccounter marks a row as not yet stamped, so rows that already carry a
        // bookkeeper keep their user and date.
        b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cPZID = '0', dKeepDate = :open, cAccounter = :user, cHandler = :user, cMaker = :user "
                                     "WHERE iMonth = 0 AND iYear = :newYear AND cAccounter IS NULL"));
        // Rows without a voucher code take their negated key: AutoID 57 gets the code '-57'. This
        // must come before the next statement, which derives the ID from that code.
        b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cVouCode = CAST(-AutoID AS VARCHAR(30)) "
                                     "WHERE iMonth = 0 AND iYear = :newYear AND cVouCode IS NULL"));
        // Turns the code '-57' into the ID -57. The LIKE test keeps ordinary codes such as 'RK001'
        // away from the cast to integer, which would fail on them.
        b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = CAST(cVouCode AS INTEGER) "
                                     "WHERE iMonth = 0 AND iYear = :newYear AND ID IS NULL AND cVouCode LIKE '-%'"));
        // The goods-shipped ledger gets the same stamp, but no codes or ids are made up for it.
        b.sql.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET dKeepDate = :open, cAccounter = :user, cHandler = :user, cMaker = :user "
                                     "WHERE iMonth = 0 AND iYear = :newYear AND cAccounter IS NULL"));
        // The reversals come after the codes and ids because they copy both from the estimates,
        // and before the data source is built because that takes the type '24' rows written here.
        if (GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cEstimate")).toString() == QStringLiteral("月初回冲")) monthStartReversals(b);
        // the splits before anything reads the amounts (data source, layers, summary), so that all
        // of them see the revalued rows
        if (standard) {
            SplitSubsidiaryST();
            SplitEnSubsidiaryST();
        }

        const QString source = b.work(QStringLiteral("Qv_TMPQC_DataSource"));
        // Noted before the table is created, so a failure during creation still leaves its name on
        // the cleanup list.
        work << source;
        // Only the new year's rows of type '24' go into the source, among them the reversals just
        // written.
        b.sql.createAs(source, QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE cVouType = '24' AND iYear = :newYear"));
        // the work area's rows of this run: those above its highest key before the procedure
        const qint64 areaMark = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_AccountArea")).toLongLong();
        suite::Qv_ADDQCArea(c, source, b.basis);
        // Direct shipments, recognised by the first two characters of the business type, may lack
        // a valuation method; other new rows may not. The COALESCE matters: with a null type the
        // comparison would yield null and the row would escape the check.
        const QString unvalued = QStringLiteral("WHERE cValueStyle IS NULL AND substr(COALESCE(cBusType, ''), 1, 2) <> '直运' AND AutoID > ?");
        // The count covers all unvalued rows while the query below fetches the first three, so
        // with 12 such rows the message gives 12 and names three by warehouse, item and voucher
        // type.
        if (const qint64 n = GetRdCount(QStringLiteral("Qv_AccountArea"), unvalued, {areaMark}); n > 0) {
            const db::Recordset rs = c.query(QStringLiteral("SELECT cWhCode, cInvCode, cVouType FROM Qv_AccountArea ") + unvalued
                                                 + QStringLiteral(" ORDER BY AutoID LIMIT 3"),
                                             {areaMark});
            QStringList rows;
            for (int r = 0; r < rs.RecordCount(); ++r)
                rows << text("Y6.Qv.YearOpen.UnvaluedRow", {rs.at(r, 0).toString(), rs.at(r, 1).toString(), rs.at(r, 2).toString()});
            // Refuses before layers or summary are written, since both depend on the valuation
            // method.
            throw Refusal{text("Y6.Qv.YearOpen.Unvalued", {QString::number(n), rows.join(QStringLiteral("；"))})};
        }

        if (just) {
            // Highest layer key before the insert; the layers of this run are those above it.
            const qint64 layerMark = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Valuationass")).toLongLong();
            // Creates one layer per source row. bakid holds the source's AutoID for the moment,
            // which is how the next statement finds the layer again. Warehouse and department stay
            // null unless costing goes by them, and iPreYear = 1 marks the layer as carried over.
            b.sql.execute(QStringLiteral(
                "INSERT INTO Qv_Valuationass (bakid, cIVouCode, cWhCode, cInvCode, cDepCode, dIDate, InID, bJustInFlag, bJustOutFlag, dIKeepDate, "
                "iIQuantity, iICost, iIPrice, cOVouCode, dODate, OutID, dOKeepDate, iOQuantity, iOCost, iOPrice, SubID, cflag, iJSDID, bFlag, "
                "bMoneyFlag, %1, cInVouType, cOutVouType, iPreYear) "
                "SELECT AutoID, cInVouCode, %2, cInvCode, %3, dInVouDate, InID, 0, 0, dInKeepDate, inQuantity, incost, inPrice, cVouCode, "
                "dVouDate, ID, dKeepDate, iAOutQuantity, iOutCost, iAOutPrice, NULL, NULL, NULL, bFlag, bMoneyFlag, %1, cInVouType, cVouType, 1 "
                "FROM Qv_SubsidiaryPreAss ORDER BY AutoID")
                              .arg(series(QStringLiteral("cFree%1"), 1, 10), b.byWarehouse ? QStringLiteral("cWhCode") : QStringLiteral("NULL"),
                                   b.byDept ? QStringLiteral("cDepCode") : QStringLiteral("NULL")));
            // earlier layers point at themselves: only this run's may be taken for a source's
            c.execute(QStringLiteral("UPDATE Qv_SubsidiaryPreAss SET valueid = v.AutoID FROM Qv_Valuationass v "
                                     "WHERE v.AutoID > ? AND v.bakid = Qv_SubsidiaryPreAss.AutoID"),
                      {layerMark});
            // After the link is written back, bakid takes its lasting value, the layer's own key.
            // For example, source row 8 creates layer 120 with bakid 8, the source's valueid
            // becomes 120, and then the layer's bakid becomes 120. Swapping the two updates would
            // lose the link.
            c.execute(QStringLiteral("UPDATE Qv_Valuationass SET bakid = AutoID WHERE COALESCE(iPreYear, 0) = 1"));
        }
        QString errmsg;
        suite::Qv_sp_QCAss(c, mOpeningDate, s.mNewYear, 1, operatorName(), 0, errmsg, QStringLiteral("期初记账"));
        suite::Qv_JTLQCAcc(c, s.mNewYear, 0, mOpeningDate, operatorName());
        db::dropTableIfExists(c, source);
        // Taken off the list because it has just been dropped; a later failure then has nothing
        // left to clean up for it.
        work.removeAll(source);

        // Without a costing basis no summary is built. The two steps after it rely on its rows:
        // AccQCItem looks up the AutoID of each summary row, and setDifRates fills in their rates.
        if (b.byWarehouse || b.byInventory || b.byDept) rebuildSummary(b);
        // no failure is skipped: items that do not add up fail the bookkeeping
        if (bItem == 1 && !AccQCItem(1, sErr)) throw Refusal{sErr};
        setDifRates(b);
        // Removes this run's rows from the work area and leaves those that were there before.
        c.execute(QStringLiteral("DELETE FROM Qv_AccountArea WHERE AutoID > ?"), {areaMark});
        // The option is set last, so it says 'True' only once every step before it has gone
        // through.
        c.execute(QStringLiteral("UPDATE AccInformation SET cValue = 'True' WHERE cSysID = 'Qv' AND cName = 'bKovin'"));
        return true;
    } catch (const Refusal &r) {
        sErr = r.reason;
    } catch (const std::exception &e) {
        // Keeps the first line of the error text only, so any further lines of a database message
        // do not reach the user.
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    // inside a failed transaction only the caller's rollback may clean up
    if (!conn().transactionFailed()) dropWork(work);
    return false;
}

// Layer-valued opening rows not yet stamped get negative codes and ids of their own.
void ClsQc::SetLotOpeningCodes(Book &b) {
    // the rows are chosen inside, code test included, and found by their key: the planner does not
    // know how many openings this run wrote, and a test on the outer rows lets it loop over them
    // (rows AccSummary wrote stamped count as not yet stamped)
    b.sql.setInt(QStringLiteral("stampedFrom"), int(mStampedFrom));
    // The range excludes its lower bound and includes its upper one: 100 and 140 cover the keys
    // 101 to 140. With equal bounds it is empty and only rows with a null cAccounter qualify.
    b.sql.setInt(QStringLiteral("stampedTo"), int(mStampedTo));
    // Three of the four markers are filled here. %4 stays open and takes each statement's own test
    // for a missing value, so both updates share the same choice of rows.
    const QString rows = QStringLiteral("AutoID IN (SELECT s.AutoID FROM Qv_Subsidiary s%1 WHERE s.iMonth = 0 AND s.iYear = :newYear "
                                        "AND (s.cAccounter IS NULL OR (s.AutoID > :stampedFrom AND s.AutoID <= :stampedTo)) AND %2 IN %3 AND %4)")
                             .arg(b.methodJoin(QStringLiteral("s")), b.method(), kLayerMethods);
    // An empty code counts as missing here as well as a null one, whereas the general update in
    // AccQC looks for null only.
    b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET cVouCode = CAST(-AutoID AS VARCHAR(30)) WHERE ")
                  + rows.arg(QStringLiteral("COALESCE(s.cVouCode, '') = ''")));
    // Null and 0 both count as no ID. The row with AutoID 57 gets ID -57, matching the code '-57'
    // it receives when that was missing too.
    b.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID WHERE ") + rows.arg(QStringLiteral("COALESCE(s.ID, 0) = 0")));
}

// Standard costs per element of the new year's opening rows, where the cost side uses them.
void ClsQc::FillOpeningStdCosts(Book &b) {
    // One update per element. Several price rows can fit one ledger row, so the inner query groups
    // by AutoID and takes the highest cost; without that the join could offer several values for
    // the same row.
    for (const Element &e : kElements) {
        b.sql.setText(QStringLiteral("memo"), QString::fromUtf8(e.memo));
        // Amounts are rounded to cents: 12 units at 1.234 give 14.81. A row with no matching price
        // is not in the subquery, so its column keeps the value it had.
        b.sql.execute(QStringLiteral(
            "UPDATE Qv_Subsidiary SET %1 = round(COALESCE(iAInQuantity, 0) * COALESCE(x.cost, 0), 2) "
            "FROM (SELECT s.AutoID AS id, MAX(v.iSTandCost) AS cost FROM Qv_Subsidiary s LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode "
            "JOIN v_Co_InvStdPrceItems v ON v.cInvCode = s.cInvCode AND %2 AND v.cMemo = :memo "
            "WHERE s.iYear = :newYear AND s.iMonth = 0 GROUP BY s.AutoID) x WHERE x.id = Qv_Subsidiary.AutoID")
                          .arg(QString::fromLatin1(e.ledger), stdFreeMatch(QStringLiteral("s"), QStringLiteral("v"), QStringLiteral("Free"))));
    }
}

// Planned and standard costs of the new year's goods-shipped opening rows.
void ClsQc::FillEnOpeningCosts(Book &b) {
    // Looser than stdFreeMatch: a plan price whose free item is empty fits any value in the ledger
    // row, and a filled one must be equal. No inventory flags are consulted.
    QStringList planFree;
    for (int i = 1; i <= 10; ++i) planFree << QStringLiteral("(COALESCE(p.cFree%1, '') = '' OR p.cFree%1 = e.cFree%1)").arg(i);
    // Null quantities count as 0, otherwise one missing side would turn the whole amount into
    // null.
    const QString o = QStringLiteral("COALESCE(iAOutQuantity, 0)"), in = QStringLiteral("COALESCE(iAInQuantity, 0)");
    // With 10 out, 4 in and a cost of 2.5 this writes iOutCost 2.5, iAOutPrice 25, MatilCostE 15
    // and MatilCostE1 10. The price comes from a scalar subquery, so rows without a plan price are
    // also updated, at cost 0.
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_EnSubsidiary SET iOutCost = round(x.cost, :pd), iAOutPrice = round(%1 * x.cost, 2), "
        "MatilCostE = round((%1 - %2) * x.cost, 2), MatilCostE1 = round(%2 * x.cost, 2) "
        "FROM (SELECT e.AutoID AS id, COALESCE((SELECT MAX(p.fInvRCost) FROM InvCheckFreeQv870 p WHERE p.cInvCode = e.cInvCode AND %3), 0) AS cost "
        "FROM Qv_EnSubsidiary e WHERE e.iYear = :newYear AND e.iMonth = 0) x WHERE x.id = Qv_EnSubsidiary.AutoID")
                      .arg(o, in, planFree.join(QStringLiteral(" AND "))));
    // The other elements are joined to the price view instead, so here a row without a matching
    // price is left untouched.
    for (const Element &e : kElements) {
        b.sql.setText(QStringLiteral("memo"), QString::fromUtf8(e.memo));
        // For the same 10 out and 4 in, a cost of 0.8 gives 8 issued, 4.8 as the balance and 3.2
        // received.
        b.sql.execute(QStringLiteral(
            "UPDATE Qv_EnSubsidiary SET %1 = round(%4 * x.cost, 2), %2 = round((%4 - %5) * x.cost, 2), %3 = round(%5 * x.cost, 2) "
            "FROM (SELECT s.AutoID AS id, COALESCE(MAX(v.iSTandCost), 0) AS cost FROM Qv_EnSubsidiary s LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode "
            "JOIN v_Co_InvStdPrceItems v ON v.cInvCode = s.cInvCode AND %6 AND v.cMemo = :memo "
            "WHERE s.iYear = :newYear AND s.iMonth = 0 GROUP BY s.AutoID) x WHERE x.id = Qv_EnSubsidiary.AutoID")
                          .arg(QString::fromLatin1(e.issued), QString::fromLatin1(e.balance), QString::fromLatin1(e.received), o, in,
                               stdFreeMatch(QStringLiteral("s"), QStringLiteral("v"), QStringLiteral("Free"))));
    }
}

// Mode "月初回冲": each carried estimate of a purchase kind is reversed at the start of month 1.
void ClsQc::monthStartReversals(Book &b) {
    // Columns the reversal takes over unchanged. ID and cSRCVouType must stay among them because
    // AccQCItem pairs a reversal with its estimate through both. Columns named in neither list nor
    // in the insert itself, such as cDefine17 to cDefine21, get their table default.
    const QString copied = QStringLiteral(
        "bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, iPZID, cPTCode, cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, "
        "cVenCode, cCusCode, cOrderCode, cARVCode, cBillCode, cDLCode, cPSPCode, cProCode, cDepCode, cPersonCode, cHandler, iInCost, iOutCost, "
        "cBatchcode, cMaker, bFlag, bMoneyFlag, bSale, cMemo, %1, %2, %3, cItem_class, cItemCode, cItemCName, cName, cBatchQv, dMadeDateqv, "
        "iMassDateqv, cMassUnit, dVDateqv, cproordercode, iproorderid, iproorderids, cworkprocode, cworkprocodedis, cworkcentercode, "
        "cworkcentername, cendcode, csaleordercode, isaleorderid, isaleordersid, isaleorderids, centrustordercode, ientrustorderid, "
        "ientrustordersid, cpurordercode, ipurordersid, idlsid, strContractCode, inum, cAssUnit, cSRCVouType, cimordercode, cDemandCode, "
        "cDemandMemo, exocode, iexrowno")
                               .arg(series(QStringLiteral("cDefine%1"), 1, 16), series(QStringLiteral("cDefine%1"), 22, 37),
                                    series(QStringLiteral("cFree%1"), 1, 10));
    // Columns whose sign is turned. The SELECT side is built from this same string, so the two
    // lists keep the same order when a column is added.
    const QString negated = QStringLiteral("iAInQuantity, iAOutQuantity, iAInPrice, iAOutPrice, iDebitDifCost, iCreditDifCost, iprocessfee, imaterialfee");
    QStringList minus;
    for (const QString &col : negated.split(QStringLiteral(", "))) minus << QStringLiteral("-%1").arg(col);
    // Year and month in one number: for 2025 this is 202501.
    b.sql.setInt(QStringLiteral("newMonth1"), state().mNewYear * 100 + 1);
    // An estimate of 10 units for 250.00 becomes a type '24' row of month 1 with -10 and -250.00.
    // The row is written with cAccounter already filled, and sorting by AutoID lets the reversals
    // follow the order of their estimates.
    b.sql.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1, %2, dKeepDate, iYear, iMonth, iymonth, cVouType, cAccounter) "
                                 "SELECT %1, %3, :open, :newYear, 1, :newMonth1, '24', :user FROM Qv_Subsidiary "
                                 "WHERE iYear = :newYear AND cVouType = '33' AND cBusType IN ('普通采购', '委外加工', '一般贸易进口', '进料加工') "
                                 "ORDER BY AutoID")
                      .arg(copied, negated, minus.join(QStringLiteral(", "))));
}

// ---- the summary of months 0 and 1 -------------------------------------------------------------

namespace {

// The summary's key under a costing basis: location column, joins, masked free items, batch.
struct SumKey {
    QString loc;       // "cWhCode", "cDepCode" or empty
    // An SQL expression rather than a value. A query that uses batch() must therefore join the
    // alias it names, `i` for Inventory or `w` for Warehouse.
    QString batchMethod;

    // Gives nothing when the key has no location, so callers can put it in front of a column list
    // without handling that case. The trailing comma belongs to it for the same reason.
    QString locCol(const QString &a, bool trailingComma = true) const {
        if (loc.isEmpty()) return {};
        return a + loc + (trailingComma ? QStringLiteral(", ") : QString());
    }
    // An item that is not flagged in the inventory becomes null, so rows that differ only there
    // fall into one group: with bCheckFree1 = 0, 'red' and 'blue' are summed together. The query
    // must have Inventory joined as `i`.
    static QString freeMasked(const QString &a) {
        QStringList out;
        for (int i = 1; i <= 10; ++i) out << QStringLiteral("CASE WHEN i.bCheckFree%2 = 1 THEN %1.cFree%2 END").arg(a).arg(i);
        return out.join(QStringLiteral(", "));
    }
    // The batch belongs to the key only when the item is batch-managed and its costing method is
    // in kBatchMethods; otherwise it is null and batches merge. When `direct` is given, rows
    // flagged as direct shipments lose their batch before that test is made.
    QString batch(const QString &a, const QString &direct = {}) const {
        const QString kept = QStringLiteral("WHEN i.bCheckBatch = 1 AND %1 IN %2 THEN %3.cBatchQv").arg(batchMethod, kBatchMethods, a);
        if (direct.isEmpty()) return QStringLiteral("CASE %1 END").arg(kept);
        return QStringLiteral("CASE WHEN %1 = 1 THEN NULL %2 END").arg(direct, kept);
    }
    // the same key of two aliases, free items and batch compared with null as empty
    QString same(const QString &a, const QString &b) const {
        // The COALESCE on both sides is essential, since masked items and batches are often null
        // and null = null would not join. The location is compared plainly, so rows with a null
        // location do not match.
        QStringList out;
        if (!loc.isEmpty()) out << QStringLiteral("%1.%3 = %2.%3").arg(a, b, loc);
        out << QStringLiteral("%1.cInvCode = %2.cInvCode").arg(a, b);
        for (int i = 1; i <= 10; ++i) out << QStringLiteral("COALESCE(%1.cfree%3, '') = COALESCE(%2.cfree%3, '')").arg(a, b).arg(i);
        out << QStringLiteral("COALESCE(%1.cBatchQv, '') = COALESCE(%2.cBatchQv, '')").arg(a, b);
        return out.join(QStringLiteral(" AND "));
    }
};

const QString kFreeCols = series(QStringLiteral("cfree%1"), 1, 10);
// Their order is fixed: the last six entries of `values` in rebuildSummary are inserted into these
// columns by position.
const QString kAbsCols = QStringLiteral("iAbsNum, iAbsMoney, iAbsINum, iAbsONum, iAbsIMoney, iAbsOMoney");

} // namespace

// Replaces the new year's rows of Qv_Summary using three work tables: one sums the ledger per key
// and month, one adds the months together, and one collects keys that still need zero rows. It
// expects a costing basis, and the openings must already be stamped, because month 0 is selected
// by keep date.
void ClsQc::rebuildSummary(Book &b) {
    db::Connection &c = conn();
    SumKey k;
    // Warehouse comes before department. When costing goes by inventory alone, the key has no
    // location.
    k.loc = b.byWarehouse ? QStringLiteral("cWhCode") : b.byDept ? QStringLiteral("cDepCode") : QString();
    k.batchMethod = b.byInventory ? QStringLiteral("i.cValueType") : QStringLiteral("w.cWhValueStyle");
    const QString locType = b.byWarehouse ? QStringLiteral("cWhCode VARCHAR(20), ") : b.byDept ? QStringLiteral("cDepCode VARCHAR(30), ") : QString();
    const QString keyTypes = locType + QStringLiteral("cInvCode VARCHAR(60), %1, cBatchQv VARCHAR(60)").arg(series(QStringLiteral("cfree%1 VARCHAR(120)"), 1, 10));
    // The order matches the key types and every key expression below, because the inserts fill
    // these columns by position.
    const QString keyCols = k.locCol(QString()) + QStringLiteral("cInvCode, %1, cBatchQv").arg(kFreeCols);
    const QString sums = QStringLiteral("iNum, iMoney, iDif, iINum, iONum, iIMoney, iOMoney, iIDif, iODif, ") + kAbsCols;
    const QString sum = b.work(QStringLiteral("Qv_TMP_Sum")), sum1 = b.work(QStringLiteral("Qv_TMP_Sum1")), sum33 = b.work(QStringLiteral("Qv_TMP_Sum33"));
    // Drops a leftover table of the same name first, so a repeated run does not fail on creation.
    const auto create = [&](const QString &t, const QString &cols) {
        db::dropTableIfExists(c, t);
        c.executeUtility(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, cols), {});
        c.ownWorkTable(t);
    };
    QStringList numeric;
    for (const QString &col : sums.split(QStringLiteral(", "))) numeric << col + QStringLiteral(" NUMERIC");

    // Clears the year first, otherwise a second run would add its rows to the old ones.
    b.sql.execute(QStringLiteral("DELETE FROM Qv_Summary WHERE iYear = :newYear"));
    // R3: the ledger per key and month (in-month columns 0 for month 0)
    create(sum, keyTypes + QStringLiteral(", iMonth INTEGER, iDirect SMALLINT, iUnitPrice NUMERIC, ") + numeric.join(QStringLiteral(", ")));
    // Direct shipments are flagged so that they get summary rows of their own, apart from the
    // stock rows of the same key.
    const QString direct = QStringLiteral("CASE WHEN substr(COALESCE(s.cBusType, ''), 1, 2) = '直运' THEN 1 ELSE 0 END");
    // The warehouse is needed only where it supplies the costing method. The leading blank
    // matters, as the text is appended straight to another join.
    const QString whJoin = b.byInventory ? QString() : QStringLiteral(" LEFT JOIN Warehouse w ON w.cWhCode = p.cWhCode");
    // the ledger's rows are summed by their plain columns first; the key's masks and the
    // inventory's flags then apply to those few sums rather than to every row
    const QString rawKey = QStringLiteral("s.cWhCode, s.cDepCode, s.cInvCode, %1, s.cBatchQv, s.iMonth").arg(series(QStringLiteral("s.cFree%1"), 1, 10));
    // Takes stamped month 0 rows except estimates (type '33'), plus types '24' and '61' in
    // whatever month they stand. The absolute sums have to be formed at this level: once +5 and -5
    // have been added to 0, their 10 cannot be recovered.
    const QString partial = QStringLiteral(
        "SELECT %1, %2 AS iDirect, SUM(s.iAInQuantity) AS inQ, SUM(s.iAOutQuantity) AS outQ, SUM(s.iAInPrice) AS inM, "
        "SUM(s.iAOutPrice) AS outM, SUM(s.iDebitDifCost) AS debit, SUM(s.iCreditDifCost) AS credit, SUM(abs(s.iAInQuantity)) AS absInQ, "
        "SUM(abs(s.iAOutQuantity)) AS absOutQ, SUM(abs(s.iAInPrice)) AS absInM, SUM(abs(s.iAOutPrice)) AS absOutM FROM Qv_Subsidiary s "
        "WHERE s.iYear = :newYear AND ((s.iMonth = 0 AND s.cVouType <> '33' AND s.dKeepDate = :open) OR s.cVouType IN ('24', '61')) "
        "GROUP BY %1, %2")
                                .arg(rawKey, direct);
    // Movements count only outside month 0, because an opening is a balance and not a movement.
    const auto inMonth = [](const QString &col, int dec) {
        return QStringLiteral("round(SUM(CASE WHEN p.iMonth = 0 THEN 0 ELSE %1 END), %2)").arg(col).arg(dec);
    };
    const auto net = [](const QString &in, const QString &out, int dec) {
        return QStringLiteral("round(COALESCE(SUM(%1), 0) - COALESCE(SUM(%2), 0), %3)").arg(in, out).arg(dec);
    };
    // Zero when the net is zero, otherwise the distance between the absolute sums. Receipts of +10
    // and -4 have a net of 6 and give 14; +5 and -5 have a net of 0 and give 0 although their
    // absolute sum is 10.
    const auto absNet = [&](const QString &in, const QString &out, const QString &absIn, const QString &absOut, int dec) {
        return QStringLiteral("CASE WHEN %1 = 0 THEN 0 ELSE abs(%2) END").arg(net(in, out, dec), net(absIn, absOut, dec));
    };
    // Quantities are rounded to 6 places and money to 2, the same throughout this rebuild.
    const QString qNet = net(QStringLiteral("p.inQ"), QStringLiteral("p.outQ"), 6);
    const QString mNet = net(QStringLiteral("p.inM"), QStringLiteral("p.outM"), 2);
    // Serves both as the select list and as the GROUP BY, so the two cannot drift apart. It ends
    // with month and direct flag, as the insert's column list expects.
    const QString group = k.locCol(QStringLiteral("p.")) + QStringLiteral("p.cInvCode, %1, %2, p.iMonth, p.iDirect")
                              .arg(SumKey::freeMasked(QStringLiteral("p")), k.batch(QStringLiteral("p"), QStringLiteral("p.iDirect")));
    // One expression per column of `sums`, in exactly that order; a column added there needs its
    // expression at the same place here.
    const QStringList values{qNet, mNet, net(QStringLiteral("p.debit"), QStringLiteral("p.credit"), 2),
                             inMonth(QStringLiteral("p.inQ"), 6), inMonth(QStringLiteral("p.outQ"), 6),
                             inMonth(QStringLiteral("p.inM"), 2), inMonth(QStringLiteral("p.outM"), 2),
                             inMonth(QStringLiteral("p.debit"), 2), inMonth(QStringLiteral("p.credit"), 2),
                             absNet(QStringLiteral("p.inQ"), QStringLiteral("p.outQ"), QStringLiteral("p.absInQ"), QStringLiteral("p.absOutQ"), 6),
                             absNet(QStringLiteral("p.inM"), QStringLiteral("p.outM"), QStringLiteral("p.absInM"), QStringLiteral("p.absOutM"), 2),
                             inMonth(QStringLiteral("p.absInQ"), 6), inMonth(QStringLiteral("p.absOutQ"), 6),
                             inMonth(QStringLiteral("p.absInM"), 2), inMonth(QStringLiteral("p.absOutM"), 2)};
    // The unit price is money over quantity to 6 places, so 100.00 over 3 gives 33.333333, and a
    // zero quantity gives 0 instead of a division error. Multiplying by 1.0 keeps the division
    // from being done in integers.
    b.sql.execute(QStringLiteral(
        "INSERT INTO %1 (%2, iMonth, iDirect, iUnitPrice, %3) "
        "SELECT %4, CASE WHEN %5 = 0 THEN 0 ELSE round(%6 * 1.0 / %5, 6) END, %7 "
        "FROM (%9) p LEFT JOIN Inventory i ON i.cInvCode = p.cInvCode%8 "
        "GROUP BY %4")
                      .arg(sum, keyCols, sums, group, qNet, mNet, values.join(QStringLiteral(", ")), whJoin, partial));

    // R5: both months per key (items missing from the inventory drop out)
    create(sum1, keyTypes + QStringLiteral(", iDirect SMALLINT, ") + numeric.join(QStringLiteral(", ")));
    QStringList summed;
    for (const QString &col : sums.split(QStringLiteral(", "))) summed << QStringLiteral("SUM(t.%1)").arg(col);
    const QString keyOfT = k.locCol(QStringLiteral("t.")) + QStringLiteral("t.cInvCode, %1, t.cBatchQv").arg(series(QStringLiteral("t.cfree%1"), 1, 10));
    // Adding the months turns the opening into the balance of month 1. An opening of 100 and a
    // reversal of -30 give iNum 70, while iINum stays -30 because the opening contributed 0 to it.
    b.sql.execute(QStringLiteral("INSERT INTO %1 (%2, iDirect, %3) SELECT %4, t.iDirect, %5 FROM %6 t JOIN Inventory i ON i.cInvCode = t.cInvCode "
                                 "GROUP BY %4, t.iDirect")
                      .arg(sum1, keyCols, sums, keyOfT, summed.join(QStringLiteral(", ")), sum));

    // R6, R7: month 0 closed, month 1 open with the reversals as movements
    const QString target = QStringLiteral("INSERT INTO Qv_Summary (%1, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iUnitPrice, iDifRate, "
                                          "iIDif, iODif, iDif, fMinInCost, fMaxInCost, iDirect, iperiod, %2) ")
                               .arg(keyCols, kAbsCols);
    // Opening rows keep their unit price, carry no movements and get iperiod 1. AccQCItem later
    // relies on that value to find them.
    b.sql.execute(target + QStringLiteral("SELECT %1, :newYear, 0, NULL, NULL, iNum, NULL, NULL, iMoney, iUnitPrice, 0, NULL, NULL, iDif, 0, 0, "
                                          "iDirect, 1, %2 FROM %3 WHERE iMonth = 0")
                               .arg(keyCols, kAbsCols, sum));
    // Month 1 carries movements and balance but no unit price, and has iperiod 0.
    b.sql.execute(target + QStringLiteral("SELECT %1, :newYear, 1, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, NULL, NULL, iIDif, iODif, iDif, "
                                          "NULL, NULL, iDirect, 0, %2 FROM %3")
                               .arg(keyCols, kAbsCols, sum1));

    // R9 to R13: zero rows for keys that only estimates or goods-shipped openings have
    create(sum33, keyTypes);
    // By warehouse, rows whose item or warehouse is unknown drop out; on the other bases they
    // stay, with their masked columns null. By inventory no warehouse is joined, since the batch
    // rule then reads only `i`.
    const QString joins = b.byWarehouse ? QStringLiteral(" JOIN Inventory i ON i.cInvCode = s.cInvCode JOIN Warehouse w ON w.cWhCode = s.cWhCode")
        : b.byInventory                 ? QStringLiteral(" LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode")
                                        : QStringLiteral(" LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode LEFT JOIN Warehouse w ON w.cWhCode = s.cWhCode");
    // No direct flag is passed to batch() because the estimates query excludes direct shipments
    // itself.
    const QString keyOfS = k.locCol(QStringLiteral("s.")) + QStringLiteral("s.cInvCode, %1, %2").arg(SumKey::freeMasked(QStringLiteral("s")), k.batch(QStringLiteral("s")));
    // Collects the distinct keys of the opening estimates, which the ledger sums above left out.
    b.sql.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM Qv_Subsidiary s%4 WHERE s.iMonth = 0 AND s.iYear = :newYear AND s.cVouType = '33' "
                                 "AND s.dKeepDate = :open AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运' GROUP BY %3")
                      .arg(sum33, keyCols, keyOfS, joins));
    // the goods-shipped ledger keeps no batch
    QStringList freeAs;
    // The aliases are needed because the outer query compares these columns by name as e.cfree1
    // and so on.
    for (int i = 1; i <= 10; ++i) freeAs << QStringLiteral("CASE WHEN i.bCheckFree%1 = 1 THEN s.cFree%1 END AS cfree%1").arg(i);
    // Adds the goods-shipped keys that the estimates have not already supplied, so each key stays
    // single and receives one zero row per month.
    b.sql.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM (SELECT %3s.cInvCode, %4, CAST(NULL AS VARCHAR(60)) AS cBatchQv "
                                 "FROM Qv_EnSubsidiary s%5 WHERE s.iYear = :newYear AND s.iMonth = 0 GROUP BY %3s.cInvCode, %6) e "
                                 "WHERE NOT EXISTS (SELECT 1 FROM %1 x WHERE %7)")
                      .arg(sum33, keyCols, k.locCol(QStringLiteral("s.")), freeAs.join(QStringLiteral(", ")), joins,
                           SumKey::freeMasked(QStringLiteral("s")), k.same(QStringLiteral("x"), QStringLiteral("e"))));
    // Removes keys that already have a stock row in the summary. Rows of direct shipments do not
    // count, so a key found only there still gets its zero rows.
    b.sql.execute(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM Qv_Summary q WHERE %2 AND COALESCE(q.iDirect, 0) = 0 AND q.iYear = :newYear)")
                      .arg(sum33, k.same(QStringLiteral("q"), sum33)));
    // Pairs month 0 with iperiod 1 and month 1 with iperiod 0, as in the two inserts above.
    // Quantities and money are 0, while price, rate and differences stay null.
    for (const auto &[month, period] : {std::pair<int, int>{0, 1}, std::pair<int, int>{1, 0}})
        b.sql.execute(target + QStringLiteral("SELECT %1, :newYear, %2, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, %3, 0, 0, 0, 0, 0, 0 "
                                              "FROM %4")
                                   .arg(keyCols)
                                   .arg(month)
                                   .arg(period)
                                   .arg(sum33));
    for (const QString &t : {sum33, sum, sum1}) db::dropTableIfExists(c, t);
}

// Breaks the opening down by item and returns false with sErr set when a ledger row's items do not
// add up to its amount. It must run after rebuildSummary, whose row keys it stores in
// Qv_Summary_Item.
bool ClsQc::AccQCItem(int imonth, QString &sErr) {
    ModuleState &s = state();
    QDate begin;
    // If the period has no dates, the member keeps its former value.
    if (ReadPeriodDates(s.mNewYear, imonth, &begin)) mYearBeginDate = begin;
    Book b = book();
    b.sql.setInt(QStringLiteral("month"), imonth);
    db::Connection &c = conn();
    const QString estimates = QStringLiteral("('普通采购', '委外加工', '一般贸易进口', '进料加工')");
    // Gives the reversals written by monthStartReversals their items, copied from the estimates
    // with quantities and amounts negated and unit costs unchanged. The pair is found by ID and
    // source voucher type, both of which the reversal took over from its estimate.
    if (GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cEstimate")).toString() == QStringLiteral("月初回冲"))
        b.sql.execute(QStringLiteral(
            "INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, iItemInQuantity, iItemInPrice, iItemOutQuantity, iItemOutPrice, "
            "iItemInCost, iItemOutCost, bRdFlag, iMonth, iYear) "
            "SELECT it.iItemDetailID, it.iItemID, r.AutoID, -it.iItemInQuantity, -it.iItemInPrice, -it.iItemOutQuantity, -it.iItemOutPrice, "
            "it.iItemInCost, it.iItemOutCost, it.bRdFlag, r.iMonth, r.iYear FROM Qv_Subsidiary e JOIN Qv_Subsidiary_Item it ON it.iSubID = e.AutoID "
            "JOIN Qv_Subsidiary r ON r.ID = e.ID AND r.cSrcVouType = e.cSrcVouType AND r.cVouType = '24' AND r.iYear = :newYear AND r.iMonth = :month "
            "WHERE e.iYear = :newYear AND e.cVouType = '33' AND e.cBusType IN %1 ORDER BY r.AutoID, it.AutoID")
                          .arg(estimates));
    // Looks for one row whose items do not add up to its incoming amount to the cent: 60.00 and
    // 39.99 against 100.00 fails. A row without items sums to 0, so it fails as soon as it has an
    // amount. Direct shipments and consigned goods (受托代销) are exempt.
    const QVariant off = b.sql.scalar(QStringLiteral(
        "SELECT s.AutoID FROM Qv_Subsidiary s LEFT JOIN Qv_Subsidiary_Item it ON it.iSubID = s.AutoID WHERE s.iYear = :newYear "
        "AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运' AND COALESCE(s.cBusType, '') <> '受托代销' GROUP BY s.AutoID, s.iAInPrice "
        "HAVING round(SUM(COALESCE(it.iItemInPrice, 0)), 2) <> round(s.iAInPrice, 2) LIMIT 1"));
    if (!off.isNull()) {
        sErr = text("Y6.Qv.Y671.00201");
        return false;
    }
    if (b.byWarehouse || b.byInventory || b.byDept) {
        SumKey k;
        // Same choice of location as in rebuildSummary, since the rows are matched with that
        // summary's key.
        k.loc = b.byWarehouse ? QStringLiteral("cWhCode") : b.byDept ? QStringLiteral("cDepCode") : QString();
        const QString locType = k.loc.isEmpty() ? QString() : k.loc + QStringLiteral(" VARCHAR(30), ");
        const QString keyTypes = locType + QStringLiteral("cInvCode VARCHAR(60), %1, cBatchQv VARCHAR(60), iItemID INTEGER, iItemDetailID INTEGER")
                                               .arg(series(QStringLiteral("cfree%1 VARCHAR(120)"), 1, 10));
        const QString keyCols = k.locCol(QString()) + QStringLiteral("cInvCode, %1, cBatchQv, iItemID, iItemDetailID").arg(kFreeCols);
        const QString items = b.work(QStringLiteral("Qv_TMP_Sum_Item")), items1 = b.work(QStringLiteral("Qv_TMP_Sum_Item1"));
        const auto create = [&](const QString &t, const QString &cols) {
            db::dropTableIfExists(c, t);
            c.executeUtility(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, cols), {});
            c.ownWorkTable(t);
        };
        // Cleared by year, as in rebuildSummary, so that a repeated run does not double the items.
        b.sql.execute(QStringLiteral("DELETE FROM Qv_Summary_Item WHERE iYear = :newYear"));
        create(items, keyTypes + QStringLiteral(", iMonth INTEGER, iINum NUMERIC, iONum NUMERIC, iNum NUMERIC, iIMoney NUMERIC, iOMoney NUMERIC, "
                                                "iMoney NUMERIC"));
        const QString group = k.locCol(QStringLiteral("s.")) + QStringLiteral("s.cInvCode, %1, CASE WHEN i.bCheckBatch = 1 THEN s.cBatchQv END, "
                                                                              "it.iItemID, it.iItemDetailID, s.iMonth")
                                                                   .arg(SumKey::freeMasked(QStringLiteral("s")));
        // Selects ledger rows by the same month and voucher type rules as the summary, here with
        // direct shipments excluded. Net figures treat a missing side as 0.
        b.sql.execute(QStringLiteral(
            "INSERT INTO %1 (%2, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney) "
            "SELECT %3, SUM(it.iItemInQuantity), SUM(it.iItemOutQuantity), COALESCE(SUM(it.iItemInQuantity), 0) - COALESCE(SUM(it.iItemOutQuantity), 0), "
            "SUM(it.iItemInPrice), SUM(it.iItemOutPrice), COALESCE(SUM(it.iItemInPrice), 0) - COALESCE(SUM(it.iItemOutPrice), 0) "
            "FROM Qv_Subsidiary_Item it JOIN Qv_Subsidiary s ON s.AutoID = it.iSubID LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode "
            "WHERE s.iYear = :newYear AND ((s.iMonth = 0 AND s.cVouType <> '33' AND s.dKeepDate = :begin) OR s.cVouType IN ('24', '61')) "
            "AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运' GROUP BY %3")
                          .arg(items, keyCols, group));
        create(items1, keyTypes + QStringLiteral(", iNum NUMERIC, iMoney NUMERIC, iDif NUMERIC"));
        const QString keyOfT = k.locCol(QStringLiteral("t.")) + QStringLiteral("t.cInvCode, %1, t.cBatchQv, t.iItemID, t.iItemDetailID")
                                                                 .arg(series(QStringLiteral("t.cfree%1"), 1, 10));
        // Adds the months per item, giving the balance after the reversals. Items missing from the
        // inventory drop out, as they do from the summary of month 1.
        b.sql.execute(QStringLiteral("INSERT INTO %1 (%2, iNum, iMoney, iDif) SELECT %3, SUM(t.iNum), SUM(t.iMoney), 0 FROM %4 t "
                                     "JOIN Inventory i ON i.cInvCode = t.cInvCode GROUP BY %3")
                          .arg(items1, keyCols, keyOfT, items));
        const QString target = QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemID, iItemDetailID, iYear, iMonth, iINum, iONum, iNum, "
                                              "iIMoney, iOMoney, iMoney, iUnitPrice, iUnitQuantity) ");
        // Each opening row is tied to its summary row through iSumID; the inner join leaves out
        // those for which no stock row exists.
        b.sql.execute(target + QStringLiteral("SELECT q.AutoID, t.iItemID, t.iItemDetailID, :newYear, 0, NULL, NULL, t.iNum, NULL, NULL, t.iMoney, "
                                              "NULL, NULL FROM %1 t JOIN Qv_Summary q ON q.iYear = :newYear AND q.iMonth = 0 "
                                              "AND COALESCE(q.iDirect, 0) = 0 AND %2 WHERE t.iMonth = 0")
                                   .arg(items, k.same(QStringLiteral("q"), QStringLiteral("t"))));
        // The movement is derived as balance less opening: with 100 at the start and 70
        // afterwards, iINum is -30. The outgoing columns stay null because that difference is
        // already net. An item without an opening has nothing to subtract and shows its full
        // balance as incoming.
        b.sql.execute(target + QStringLiteral("SELECT q.AutoID, t.iItemID, t.iItemDetailID, :newYear, :month, COALESCE(t.iNum, 0) - COALESCE(a.iNum, 0), "
                                              "NULL, t.iNum, COALESCE(t.iMoney, 0) - COALESCE(a.iMoney, 0), NULL, t.iMoney, NULL, NULL FROM %1 t "
                                              "LEFT JOIN %2 a ON a.iMonth = 0 AND %3 AND a.iItemDetailID = t.iItemDetailID "
                                              "JOIN Qv_Summary q ON q.iYear = :newYear AND q.iMonth = :month AND q.iDirect = 0 AND %4")
                                   .arg(items1, items, k.same(QStringLiteral("a"), QStringLiteral("t")), k.same(QStringLiteral("q"), QStringLiteral("t"))));
        db::dropTableIfExists(c, items1);
        db::dropTableIfExists(c, items);
    }
    // Both figures divide by the quantity of the whole summary row, not the item's own. With 20
    // units in the row, an item of 5 units and 50.00 gets a unit price of 2.5 and a unit quantity
    // of 0.25. The iperiod test limits this to opening rows.
    b.sql.execute(QStringLiteral(
        "UPDATE Qv_Summary_Item SET iUnitPrice = CASE WHEN COALESCE(q.iNum, 0) = 0 THEN 0 ELSE round(COALESCE(Qv_Summary_Item.iMoney, 0) * 1.0 / q.iNum, 6) END, "
        "iUnitQuantity = CASE WHEN COALESCE(q.iNum, 0) = 0 THEN 0 ELSE round(COALESCE(Qv_Summary_Item.iNum, 0) * 1.0 / q.iNum, 10) END "
        "FROM Qv_Summary q WHERE q.AutoID = Qv_Summary_Item.iSumID AND q.iperiod = 1 AND q.iYear = :newYear"));
    // the yearly options have a key: the row is written whether or not it is there
    b.sql.execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cID, cName, cCaption, cType, iYear, cValue, cDefault, bVisible, bEnable) "
                                 "VALUES ('Qv', '01', 'IsFxAccount', '分项期初是否记账', 'integer', :newYear, '1', '0', 1, 1) "
                                 "ON CONFLICT (cSysID, cName, iYear) DO UPDATE SET cValue = '1'"));
    return true;
}

// Difference over money for every summary row of the new year that carries a difference; the
// commercial edition keeps it negated.
void ClsQc::setDifRates(Book &b) {
    // Any value other than 工业, an empty option included, leads to the negative sign.
    const QString sign = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).toString() == QStringLiteral("工业") ? QString()
                                                                                                                               : QStringLiteral("-1*");
    // A difference of 5 on money of 200 gives 0.025, or -0.025 with the sign. Zero money gives
    // null instead of a division by zero. Rows without a difference keep what rebuildSummary
    // wrote, which is 0 for an ordinary month 0 row and null for month 1.
    b.sql.execute(QStringLiteral("UPDATE Qv_Summary SET iDifRate = CASE WHEN COALESCE(iMoney, 0) = 0 THEN NULL ELSE round(CAST(%1%2 AS NUMERIC), 8) END "
                                 "WHERE iYear = :newYear AND COALESCE(iDif, 0) <> 0")
                      .arg(sign, GetDifRateFormula()));
}

} // namespace yearhinge

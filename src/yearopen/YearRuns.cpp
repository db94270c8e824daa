/*
 * Runs the year opening, the adjusting opening and their cancellation, each as one locked
 * transaction. The public runs hand a body to runYear, which takes the task lock, checks the
 * year's flag, executes the body and commits, or rolls back and returns the reason in strErr. The
 * carry itself is done by ClsQc; CheckCarry then compares the old year's closing balances with the
 * new opening rows before the flag is written. Cancelling first looks for later business and
 * closed months, then deletes the new year's rows and the old year's snapshots. The thread's
 * connection, login and years must be set beforehand.
 */
#include "yearopen/YearRuns.h"

#include "db/Catalog.h"
#include "db/Tuning.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "yearopen/ClsQc.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearSql.h"

#include <functional>

namespace yearhinge {

namespace {

using messages::text;

// The same id registers and releases the lock, so both calls must keep using this constant.
const QString kPostingTask = QStringLiteral("ASM3102");

// Open and Adjust start from flag 0 and leave 1 and 2; Cancel starts from either of those and
// returns to 0.
enum class RunKind { Open, Adjust, Cancel };

// A refusal or a failed step: the run rolls back and reports the text.
struct RunStop {
    // Not derived from std::exception, so it needs its own catch. It may be thrown only inside
    // runYear's inner try, where the body runs; outside it, nothing here would catch it.
    QString reason;
};

// err is taken by reference on purpose: callers write requireStep(step(err), err), and the text is
// read only after the step has filled it. Passed by value, it could be copied before the step ran.
void requireStep(bool ok, const QString &err) {
    if (!ok) throw RunStop{err};
}

// One run: the opening posting's lock held throughout (the two share the opening's rows and
// never run at once), one transaction, the flag checked inside it.
bool runYear(RunKind kind, QString &strErr, const std::function<void(ClsQc &)> &body) {
    strErr.clear();
    try {
        host::HostLogin &l = login();
        db::Connection &c = conn();
        l.ResetTaskState();
        if (!l.TaskExec(kPostingTask, host::TaskMode::Register)) {
            strErr = l.LastError();
            l.ResetTaskState();
            return false;
        }
        // Declared before the transaction and therefore destroyed after it: the lock is given back
        // only when the commit or rollback is over, on every way out of the block.
        struct Release {
            host::HostLogin &l;
            ~Release() {
                l.TaskExec(kPostingTask, host::TaskMode::Release);
                l.ResetTaskState();
            }
        } release{l};
        db::Transaction tx(c);
        try {
            // Lives inside the inner try, so after a throw the planner settings end before the
            // handler rolls back; on success they end after the commit.
            const db::PlannerBlock planner(c, runPlannerSettings());
            const int flag = ReadOpenAccFlag();
            // With flag 1 or 2 a second opening would carry the balances again, so it stops here;
            // a cancel with flag 0 has nothing to undo and stops below.
            if (kind != RunKind::Cancel && flag != 0) throw RunStop{text("Y6.Qv.YearOpen.AlreadyOpen", {QString::number(state().mNewYear)})};
            if (kind == RunKind::Cancel && flag == 0) throw RunStop{text("Y6.Qv.YearOpen.NotOpen", {QString::number(state().mNewYear)})};
            ClsQc qc;
            // Cancel skips this check, so a year whose calendar lacks its first period can still
            // be cancelled.
            if (kind != RunKind::Cancel && !qc.readYearBegin())
                throw RunStop{text("Y6.Qv.YearOpen.NoPeriod", {QString::number(state().mNewYear)})};
            body(qc);
            tx.commit();
            return true;
        } catch (const RunStop &stop) {
            tx.rollback();
            strErr = stop.reason;
        } catch (const std::exception &e) {
            tx.rollback();
            // Only the first line of the exception's text reaches the caller; what follows a line
            // break is dropped.
            strErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        }
    } catch (const std::exception &e) {
        // Catches what fails outside the body, such as a missing login or connection, and also an
        // exception thrown by the rollback itself.
        strErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    return false;
}

// Turns a mismatch into a RunStop, so the rows just carried are rolled back with the rest. Call it
// after the last carrying step and before the flag is written.
void carryChecked() {
    const QString mismatch = CheckCarry();
    if (!mismatch.isEmpty()) throw RunStop{mismatch};
}

// Binds the names that the statements below share: :oldYear, :newYear and :qd, the quantity
// decimals. The years are read from the state at this moment, so setYears must come first.
YearSql yearSql() {
    YearSql s(conn());
    s.setInt(QStringLiteral("oldYear"), state().mOldYear);
    s.setInt(QStringLiteral("newYear"), state().mNewYear);
    s.setInt(QStringLiteral("qd"), state().mQuanDec);
    return s;
}

} // namespace

// the run passes over the old year's ledger several times: on SQLite it stays in memory between passes
db::PlannerSettings runPlannerSettings() { return db::PlannerSettings().noCompiling().sortMemory(64).pageCache(256); }

// Each stage throws through requireStep when it fails, so later stages never work on a partial
// carry. The flag comes last, after the balances have been compared. The comma expression after &&
// reports 100 only once runYear has committed; a failed run leaves the bar where it stopped.
bool OpenAcc(QString &strErr) {
    DoPBar(0, text("Y6.Qv.YearOpen.Step.Subsidiary"));
    return runYear(RunKind::Open, strErr, [](ClsQc &qc) {
        QString err;
        qc.mStampCarried = true;  // AccQC books the run's rows
        requireStep(qc.AccSubsidiary3(err, 0), err);
        DoPBar(30, text("Y6.Qv.YearOpen.Step.Shipped"));
        requireStep(qc.AccEnSubsidiary(err), err);
        DoPBar(40, text("Y6.Qv.YearOpen.Step.Direct"));
        requireStep(qc.AccSubsidiaryDir(err), err);
        DoPBar(60, text("Y6.Qv.YearOpen.Step.Summary"));
        requireStep(qc.AccSummary(err, 0), err);
        DoPBar(80, text("Y6.Qv.YearOpen.Step.Bookkeeping"));
        requireStep(qc.AccQC(false, err, 0), err);
        DoPBar(90);
        requireStep(qc.AccHeadset(err), err);
        carryChecked();
        DoPBar(95);
        WriteOpenAccFlag(1);
    }) && (DoPBar(100, text("Y6.Qv.YearOpen.Step.OpenDone")), true);
}

// Same carry as OpenAcc, but it first snapshots options and archives, and it runs neither AccQC
// nor AccHeadset. The snapshot must precede the carry because some of its marks are maxima over a
// whole table.
bool OpenForJust(QString &strErr) {
    DoPBar(0, text("Y6.Qv.YearOpen.Step.BackupOptions"));
    return runYear(RunKind::Adjust, strErr, [](ClsQc &qc) {
        QString err;
        BackupOptionHistory();
        DoPBar(5, text("Y6.Qv.YearOpen.Step.BackupArchives"));
        BackupArchiveHistory();
        DoPBar(15, text("Y6.Qv.YearOpen.Step.JustSubsidiary"));
        requireStep(qc.AccSubsidiary3(err, 0), err);
        DoPBar(50, text("Y6.Qv.YearOpen.Step.JustShipped"));
        requireStep(qc.AccEnSubsidiary(err), err);
        DoPBar(60, text("Y6.Qv.YearOpen.Step.JustDirect"));
        requireStep(qc.AccSubsidiaryDir(err), err);
        DoPBar(75, text("Y6.Qv.YearOpen.Step.JustSummary"));
        requireStep(qc.AccSummary(err, 0), err);
        carryChecked();
        DoPBar(95, text("Y6.Qv.YearOpen.Step.JustFlag"));
        WriteOpenAccFlag(2);
    }) && (DoPBar(100, text("Y6.Qv.YearOpen.Step.JustDone")), true);
}

// Takes the snapshots and sets flag 2 without carrying a balance, so there is nothing for
// CheckCarry to compare. Flag 0 and a first period are still required.
bool OpenForJustOnly(QString &strErr) {
    return runYear(RunKind::Adjust, strErr, [](ClsQc &) {
        BackupOptionHistory();
        BackupArchiveHistory();
        WriteOpenAccFlag(2);
    });
}

bool CancelAcc(QString &strErr) {
    DoPBar(0);
    return runYear(RunKind::Cancel, strErr, [](ClsQc &) {
        // Must come before ClearYearData: it looks for the very rows and closing flags that the
        // clearing removes.
        const QString refusal = CancelRefusal();
        if (!refusal.isEmpty()) throw RunStop{refusal};
        ClearYearData();
        DoPBar(95);
        WriteOpenAccFlag(0);
    }) && (DoPBar(100), true);
}

// Files the present costing basis under the old year, then adds the highest ids in use. For new
// year 2024 the row gets iYear 2023; GetLastHisOption asked for 2023 looks below that year, so
// CheckCarry in the same run still uses the earlier snapshot.
void BackupOptionHistory() {
    YearSql s = yearSql();
    s.setText(QStringLiteral("basis"), GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString());
    s.setText(QStringLiteral("user"), operatorName());
    s.setDate(QStringLiteral("today"), login().CurDate());
    s.execute(QStringLiteral("INSERT INTO Qv_HisOption (cSysID, cName, cCaption, cValue, iYear, cCreator, dCreatedDate) "
                             "VALUES ('Qv', 'cValueStyle', '存货核算方式', :basis, :oldYear, :user, :today)"));
    // The two ledger marks stop at the old year, while the other two take the whole table as it
    // stands now. An empty table gives NULL, which GetLastHisOption reads as 0.
    s.execute(QStringLiteral("UPDATE Qv_HisOption SET iSubAutoid = (SELECT MAX(AutoID) FROM Qv_Subsidiary WHERE iYear <= :oldYear), "
                             "iEnSubAutoid = (SELECT MAX(AutoID) FROM Qv_EnSubsidiary WHERE iYear <= :oldYear), "
                             "iIndiAutoid = (SELECT MAX(AutoID) FROM Qv_Individual), iValuAutoid = (SELECT MAX(AutoID) FROM Qv_Valuationass) "
                             "WHERE iYear = :oldYear"));
}

void BackupArchiveHistory() {
    YearSql s = yearSql();
    s.execute(QStringLiteral("INSERT INTO Qv_HisWarehouse (cWhCode, cWhValueStyle, iYear) SELECT cWhCode, cWhValueStyle, :oldYear FROM Warehouse"));
    QStringList flags;
    // Builds bFree1 to bFree10 and bCheckFree1 to bCheckFree10. The one list fills both places
    // marked %1 below, which keeps the insert and select columns in the same order.
    for (int i = 1; i <= 10; ++i) flags << QStringLiteral("bFree%1").arg(i);
    for (int i = 1; i <= 10; ++i) flags << QStringLiteral("bCheckFree%1").arg(i);
    const QString cols = flags.join(QStringLiteral(", "));
    s.execute(QStringLiteral("INSERT INTO Qv_HisInventory (cInvCode, cValueType, %1, iYear) SELECT cInvCode, cValueType, %1, :oldYear FROM Inventory")
                  .arg(cols));
}

QString CancelRefusal() {
    YearSql s = yearSql();
    // Rows of month 0 are the opening itself and do not block. Types '24' and '61' are let through
    // in month 1 only: a '24' in month 1 passes, one in month 2 refuses the cancel.
    const int later = s.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary WHERE iYear = :newYear AND iMonth > 0 "
                                              "AND NOT (iMonth = 1 AND cVouType IN ('24', '61'))"))
                          .toInt()
        + s.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_EnSubsidiary WHERE iYear = :newYear AND iMonth > 0")).toInt();
    if (later > 0) return text("Y6.Qv.YearOpen.CancelBusiness", {QString::number(state().mNewYear)});
    // MIN over no rows is NULL, meaning no closed month. With months 3 and 5 closed, the refusal
    // names 3.
    const QVariant closed = s.scalar(QStringLiteral("SELECT MIN(iPeriod) FROM Dz_mend WHERE iYear = :newYear AND iPeriod > 0 AND bFlag_Qv = 1"));
    if (!closed.isNull()) return text("Y6.Qv.YearOpen.CancelClosed", {QString::number(state().mNewYear), closed.toString()});
    return {};
}

void ClearYearData() {
    YearSql s = yearSql();
    db::Connection &c = conn();
    // Dependent rows are found through their parents' AutoID, so they have to go before the
    // parents; in the other order this subquery would be empty and they would stay behind.
    const QString rows = QStringLiteral("SELECT AutoID FROM Qv_Subsidiary WHERE iYear = :newYear");
    // the item, split and layer rows of the rows that go
    if (db::tableExists(c, QStringLiteral("Qv_Subsidiary_Item")))
        s.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID IN (%1)").arg(rows));
    s.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID IN (%1)").arg(rows));
    s.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID IN (SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = :newYear)"));
    // the carried goods-shipped rows' variance records and dispatch costs go with them
    s.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary WHERE iQvSubID IN (SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = :newYear)"));
    s.execute(QStringLiteral("DELETE FROM bw_CO_DispatchListCost WHERE AutoID IN (SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = :newYear)"));
    QDate begin;
    // These rows carry no year here and are chosen by date, from the first day of period 1.
    // Without that period nothing is deleted from the table.
    if (ReadPeriodDates(state().mNewYear, 1, &begin)) {
        s.setDate(QStringLiteral("begin"), begin);
        s.execute(QStringLiteral("DELETE FROM Qv_Valuationass WHERE dIKeepDate >= :begin OR dOKeepDate >= :begin"));
    }
    s.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE iYear = :newYear"));
    s.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iYear = :newYear"));
    s.execute(QStringLiteral("DELETE FROM Qv_Summary WHERE iYear = :newYear"));
    s.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = :newYear AND bFlag_Qv <> 0"));
    // Snapshots are filed under the old year. Left in place, the 2023 row of a cancelled 2024
    // opening would be picked up when 2025 is opened, and 2024 would be taken as the start of a
    // new basis.
    s.execute(QStringLiteral("DELETE FROM Qv_HisOption WHERE iYear = :oldYear"));
    s.execute(QStringLiteral("DELETE FROM Qv_HisWarehouse WHERE iYear = :oldYear"));
    s.execute(QStringLiteral("DELETE FROM Qv_HisInventory WHERE iYear = :oldYear"));
}

// Differences the carry makes on purpose are left out by name: rows without a valuation method
// (no stage carries them), reversal vouchers ("24", "30") of a layer method whose option leaves
// their layers behind, and specific-identification rows at or below the ledger mark of the last
// change of costing basis (their receipts are not read).
QString CheckCarry() {
    YearSql s = yearSql();
    const QString basis = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString();
    // The method sits on the item when costing is by inventory, and on the warehouse for any other
    // basis. The department joins the key only when costing is by department; otherwise '' merges
    // the departments into one balance.
    const bool byInventory = basis == QStringLiteral("按存货核算");
    const QString method = byInventory ? QStringLiteral("i.cValueType") : QStringLiteral("w.cWhValueStyle");
    const QString dept = basis == QStringLiteral("按部门核算") ? QStringLiteral("COALESCE(s.cDepCode, '')") : QStringLiteral("''");
    HisMarks marks;
    GetLastHisOption(state().mOldYear, marks);
    // Without a snapshot the mark is 0, so no row with a positive AutoID counts as early.
    s.setInt(QStringLiteral("subMark"), marks.iSubAutoid);
    // each side summed by key first (with the marks the exclusions read), then valued
    QString excluded = QStringLiteral(" AND NOT (%1 = '个别计价法' AND g.early = 1)").arg(method);
    const bool fifo = optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bFIFORedBlueCalc")));
    const bool lifo = optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bLIFORedBlueCalc")));
    if (!fifo) excluded += QStringLiteral(" AND NOT (%1 = '先进先出法' AND g.reversal = 1)").arg(method);
    if (!lifo) excluded += QStringLiteral(" AND NOT (%1 = '后进先出法' AND g.reversal = 1)").arg(method);
    // Balance as in minus out, plus debit minus credit difference: 100 in, 30 out, 5 debit and 2
    // credit give 73.
    const QString amount = QStringLiteral("COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0) + COALESCE(s.iDebitDifCost, 0) "
                                          "- COALESCE(s.iCreditDifCost, 0)");
    const QString qty = QStringLiteral("COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)");
    // Old and new sums are stacked with zeros in each other's columns, so a key found on one side
    // alone still compares, against 0. An old balance of 12 with an opening of 12 gives no row;
    // with no opening row it shows 12 against 0. New rows get 0 for early and reversal, so the
    // exclusions drop old rows only. At most three keys are returned.
    const db::Recordset rs = s.query(QStringLiteral(
        "SELECT g.cWhCode, g.cDep, g.cInvCode, %2 AS cMethod, round(SUM(g.oq), :qd) AS oq, round(SUM(g.om), 2) AS om, "
        "round(SUM(g.nq), :qd) AS nq, round(SUM(g.nm), 2) AS nm FROM ("
        "SELECT s.cWhCode, %1 AS cDep, s.cInvCode, CASE WHEN s.AutoID <= :subMark THEN 1 ELSE 0 END AS early, "
        "CASE WHEN s.cVouType IN ('24', '30') THEN 1 ELSE 0 END AS reversal, SUM(%3) AS oq, SUM(%4) AS om, 0 AS nq, 0 AS nm "
        "FROM Qv_Subsidiary s%6 WHERE s.iYear = :oldYear AND (s.iMonth > 0 OR (s.iMonth = 0 AND s.cVouType = '34')) "
        "GROUP BY 1, 2, 3, 4, 5 "
        "UNION ALL SELECT s.cWhCode, %1, s.cInvCode, 0, 0, 0, 0, SUM(%3), SUM(%4) FROM Qv_Subsidiary s "
        "WHERE s.iYear = :newYear AND s.iMonth = 0 AND s.cVouType = '34' GROUP BY 1, 2, 3) g "
        "JOIN Warehouse w ON w.cWhCode = g.cWhCode JOIN Inventory i ON i.cInvCode = g.cInvCode "
        "WHERE COALESCE(%2, '') <> ''%5 "
        "GROUP BY g.cWhCode, g.cDep, g.cInvCode, %2 "
        "HAVING round(SUM(g.oq), :qd) <> round(SUM(g.nq), :qd) OR round(SUM(g.om), 2) <> round(SUM(g.nm), 2) "
        "ORDER BY g.cWhCode, g.cDep, g.cInvCode LIMIT 3")
                                          .arg(dept, method, qty, amount, excluded, db::readInTableOrder(conn())));
    QStringList keys;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        const auto num = [&](int col, int dec) { return QString::number(rs.at(r, col).toDouble(), 'f', dec); };
        keys << text("Y6.Qv.YearOpen.CheckKey", {rs.at(r, 0).toString(), rs.at(r, 1).toString(), rs.at(r, 2).toString(), rs.at(r, 3).toString(),
                                                 num(4, state().mQuanDec), num(5, 2), num(6, state().mQuanDec), num(7, 2)});
    }
    // goods shipped: each dispatch line with a quantity left has one new row carrying its
    // quantity and money balance
    const db::Recordset shipped = s.query(QStringLiteral(
        "SELECT b.iSrcID, b.cSrcVouType, b.bq, b.bm, COALESCE(n.cnt, 0), n.q, n.m FROM "
        "(SELECT iSrcID, cSrcVouType, SUM(round(CASE WHEN bRdFlag = 1 THEN COALESCE(iAInQuantity, 0) ELSE -COALESCE(iAOutQuantity, 0) END, :qd)) AS bq, "
        "SUM(round(CASE WHEN bRdFlag = 1 THEN COALESCE(iAInPrice, 0) ELSE -COALESCE(iAOutPrice, 0) END, 2)) AS bm "
        "FROM Qv_EnSubsidiary WHERE iYear = :oldYear GROUP BY iSrcID, cSrcVouType) b "
        "JOIN (SELECT DISTINCT InID, cVouType FROM Qv_EnSubsidiary WHERE iYear = :oldYear AND cVouType IN ('05', '06', '5', '6', '3201')) d "
        "ON d.InID = b.iSrcID AND d.cVouType = b.cSrcVouType "
        "LEFT JOIN (SELECT InID, cVouType, COUNT(*) AS cnt, SUM(iAInQuantity) AS q, SUM(iAInPrice) AS m FROM Qv_EnSubsidiary "
        "WHERE iYear = :newYear AND iMonth = 0 GROUP BY InID, cVouType) n ON n.InID = b.iSrcID AND n.cVouType = b.cSrcVouType "
        "WHERE round(b.bq, :qd) <> 0 AND (COALESCE(n.cnt, 0) <> 1 OR round(n.q, :qd) <> round(b.bq, :qd) OR round(n.m, 2) <> round(b.bm, 2)) "
        "ORDER BY b.iSrcID, b.cSrcVouType LIMIT 3"));
    // Each row is a dispatch line whose carry does not fit: 10 shipped and 4 settled leave 6,
    // which needs exactly one new row of 6 with the same money. Column 4 is the number of new rows
    // found; with none, the new quantity and money are NULL and print as zero. Old rows are
    // rounded one by one before summing, so 1.004 twice at two decimals makes 2.00.
    for (int r = 0; r < shipped.RecordCount(); ++r) {
        const auto num = [&](int col, int dec) { return QString::number(shipped.at(r, col).toDouble(), 'f', dec); };
        keys << text("Y6.Qv.YearOpen.CheckShipped", {shipped.at(r, 0).toString(), shipped.at(r, 1).toString(), num(2, state().mQuanDec), num(3, 2),
                                                     shipped.at(r, 4).toString(), num(5, state().mQuanDec), num(6, 2)});
    }
    // An empty result means both comparisons agreed; carryChecked treats other text as a failed
    // run.
    if (keys.isEmpty()) return {};
    return text("Y6.Qv.YearOpen.CheckFailed", {keys.join(QStringLiteral("；"))});
}

} // namespace yearhinge

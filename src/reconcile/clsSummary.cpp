/*
 * Compares the costing module's figures with the general ledger's, account by account for one
 * month, for stock, estimate and goods-shipped accounts. The base class holds the frame: it reads
 * the filter into members, creates the tables, lets both sides write into one base table, merges
 * that into a mid table and fills the result from there. The derived classes supply the two sides
 * and the detail report a drill opens. A report run and GetReconcile share this path and differ in
 * whose table is filled and how errors are told. CloseCheck sets the members itself and stores
 * just the accounts whose amounts differ.
 */
#include "reconcile/clsSummary.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/WorkTable.h"
#include "filter/FilterDefinitions.h"
#include "host/HostError.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "reconcile/ModInputData.h"
#include "reconcile/ModRpt.h"

namespace quillrun {

namespace {

const QString kJudgeAmounts = QStringLiteral("核对金额");
const QString kSettledByDifference = QStringLiteral("单到补差");


} // namespace

clsSummary::clsSummary() { initSession(); }

QString clsSummary::baseTable() const { return workTableName(baseName()); }
QString clsSummary::midTable() const { return workTableName(midName()); }

// The values go into members that the later steps read, so this must run before build. An item the
// filter lacks leaves its member as it was.
void clsSummary::ReadFilter(filter::FilterObject &f, const host::HostLogin *login) {
    bool sawMonth = false;
    readItems(f, [&](const QString &name, const QString &raw) {
        const QString value = raw.trimmed();
        if (name == QLatin1String("imonth")) {
            sawMonth = true;
            // the month the figures are of, also when the login gave it: a drill needs it
            monthText = monthOrLogins(value, login);
            year = monthText.left(4).toInt();
            month = monthText.right(2).toInt();
        } else if (name == QLatin1String("ccode")) {
            accountCodes = CodeListOf(raw);
        } else if (name == QLatin1String("cjudgetype")) {
            // An empty choice means comparing amounts, the same default the filter dialog sets.
            judgeType = value.isEmpty() ? kJudgeAmounts : value;
        } else if (name == QLatin1String("chidebanlance")) {
            // Everything but "0" hides balanced accounts, an empty value included. The unposted
            // switch below works the other way round: it takes exactly "1" to include them.
            hideBalanced = value != QLatin1String("0");
        } else if (name == QLatin1String("bdisunaccount")) {
            includeUnposted = value == QLatin1String("1");
        }
    });
    // The flag is needed because year and month may still hold an earlier run's values when the
    // filter has no month item. The range test refuses text such as "2024.13" and text that gives
    // no number, which converts to 0.
    if (!sawMonth || year <= 0 || month < 1 || month > 12) throw host::HostError(messages::text("Y6.Qv.Recon.NoMonth"));
}

// The order is fixed by the data: the sides need the base table, the merge turns base into mid,
// and the result is filled from mid. The members must already be set.
void clsSummary::build(const QString &result) {
    const int q = quantityDecimals();
    const QString base = baseTable(), mid = midTable();
    createResultTable(result, q);
    createWorkTables(base, mid, q);
    progress(20);
    bothSides(base);
    progress(80);
    MergeWithNames(base, mid, year, q);
    FillResult(mid, result, {monthText, judgeType, hideBalanced, includeUnposted}, q);
    progress(100);
}

// The default is two separate passes, costing first; clsStandard replaces the pair with a single
// call.
void clsSummary::bothSides(const QString &base) {
    costingSide(base);
    progress(50);
    ledgerSide(base);
}

QString clsSummary::MoveDataDetail() {
    failure_.clear();
    try {
        UseConnection use(runConnection(), runArgs().Login);
        ReadFilter(runFilter(), runArgs().Login.get());
        build(orvan_tmpTable());
        return {};
    } catch (const std::exception &e) {
        // Errors do not leave this method: the message stays in failure_ and a single space is
        // returned, where success returns an empty text.
        failure_ = firstLine(e);
        return QStringLiteral(" ");
    }
}

// Fills a table named by the caller instead of the run's own. Unlike MoveDataDetail it lets errors
// through as exceptions.
void clsSummary::GetReconcile(const ReconcileArgs &args) {
    if (!args.FltSrv || !args.Login) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("GetReconcile needs a filter and a login"));
    // SQL carries the name of the table to create here, not a statement.
    const QString table = args.SQL.trimmed();
    // the caller's own table: a plain name that carries its station and session, never one shared by all
    if (!db::isPlainIdentifier(table) || !table.endsWith(callerSuffix(*args.Login), Qt::CaseInsensitive))
        throw host::HostError(messages::text("Y6.Qv.Recon.BadTable", {table, callerSuffix(*args.Login)}));
    // `run` holds the connection for this call and is declared outside the try block, so the
    // connection is still open when the handler drops the table.
    reports::ReportArgs run;
    run.Login = args.Login;
    db::Connection &c = run.openRunConnection();
    UseConnection use(c, args.Login);
    ReadFilter(*args.FltSrv, args.Login.get());
    // Set after ReadFilter so that it overrides the filter: the caller's table is built with
    // balanced accounts hidden, whatever the filter says.
    hideBalanced = true;
    try {
        build(table);
    } catch (...) {
        // a failed build leaves no half-filled table; its connection closes with `run`
        try {
            // An error while dropping is swallowed in its own handler, so the bare throw after it
            // passes on the build's error and not this one.
            db::dropTableIfExists(c, table);
        } catch (const std::exception &) {
        }
        throw;
    }
    // built: the connection serves the thread's next run, its work tables dropped
    run.releaseRunConnection();
}

// The result is meant to be appended to an existing WHERE: two limits give " AND first AND
// second", no limits give an empty fragment. SQL and values grow together, which keeps the bound
// values in the order of their question marks. The query that takes it must know the names NoSub
// and Inventory.
filter::SqlFragment clsSummary::RightCondOfRun() const {
    filter::SqlFragment out;
    const QList<QPair<QString, QString>> pairs = {{QStringLiteral("NoSub.cWhCode"), QStringLiteral("仓库")},
                                                  {QStringLiteral("NoSub.cDepCode"), QStringLiteral("部门")},
                                                  {QStringLiteral("Inventory.iid"), QStringLiteral("存货")}};
    for (const auto &[field, kind] : pairs) {
        const filter::SqlFragment c = GetRightCond(field, kind, false, false);
        if (c.isEmpty()) continue;
        out.sql += QStringLiteral(" AND ") + c.sql;
        out.values += c.values;
    }
    return out;
}

void clsSummary::Execute(reports::ReportArgs &e) {
    if (e.Action.compare(QLatin1String("Detail"), Qt::CaseInsensitive) != 0) {
        otherDrill(e);
        return;
    }
    // The choices are taken from the clicked row, not from this object's members, so the detail
    // opens with what the row shows.
    const QString code = e.RelateData.GetData(QStringLiteral("cCode")).trimmed();
    const QString m = e.RelateData.GetData(QStringLiteral("iMonth")).trimmed();
    const QString judge = e.RelateData.GetData(QStringLiteral("cJudge")).trimmed();
    // The row holds 是 or 否 where the filter expects "1" or "0". Any text but 是 gives "0" here, and
    // any text but 否 gives "1" for hiding below, matching how ReadFilter treats an empty value.
    const QString unposted = e.RelateData.GetData(QStringLiteral("bDisUnAccount")).trimmed() == QStringLiteral("是") ? QStringLiteral("1")
                                                                                                                      : QStringLiteral("0");
    const QString hide = e.RelateData.GetData(QStringLiteral("cHideBanlance")).trimmed() == QStringLiteral("否") ? QStringLiteral("0")
                                                                                                                : QStringLiteral("1");
    // A row lacking its account, month or judge type opens nothing.
    if (code.isEmpty() || m.isEmpty() || judge.isEmpty()) return;
    openReport(detailReport(), detailFilter(), e.Login,
               {{QStringLiteral("cCode"), code},
                {QStringLiteral("iMonth"), m},
                {QStringLiteral("cJudgeType"), judge},
                {QStringLiteral("bDisUnAccount"), unposted},
                {QStringLiteral("cHideBanlance"), hide}});
}

void clsSummary::otherDrill(reports::ReportArgs &e) {
    // any other action asks the opener for no report: nothing opens
    openReport({}, {}, e.Login, {});
}

// ---- stock accounts --------------------------------------------------------------------------

void clsStandard::costingSide(const QString &base) { InputStockLedger(base, year, month, accountCodes); }
void clsStandard::ledgerSide(const QString &base) { InputGeneralLedger(base, year, month, includeUnposted); }
// build calls this override, so a stock run does not pass through the two methods above; a change
// to how its figures are gathered belongs here.
void clsStandard::bothSides(const QString &base) { InputStockAndGeneralLedger(base, year, month, accountCodes, includeUnposted); }
QString clsStandard::detailReport() const { return QStringLiteral("Qv[__]c4f4a1e6-682d-412d-99b0-8d4ae0733714"); }
QString clsStandard::detailFilter() const { return QString::fromLatin1(filter::ReconStockDetailId); }

// Any action but "Detail" leads to the counter-account analysis, with the row's account handed
// over as cInvHead, the item name that filter uses.
void clsStandard::otherDrill(reports::ReportArgs &e) {
    const QString code = e.RelateData.GetData(QStringLiteral("cCode")).trimmed();
    const QString m = e.RelateData.GetData(QStringLiteral("iMonth")).trimmed();
    if (code.isEmpty() || m.isEmpty()) return;
    openReport(QStringLiteral("Qv[__]c206d7b6-e347-46e7-9b47-6d1484949d75"), QString::fromLatin1(filter::ReconOppId), e.Login,
               {{QStringLiteral("cInvHead"), code}, {QStringLiteral("iMonth"), m}});
}

bool clsStandard::InputInvHead(const QString &sTable, int sYear, int sMonth, const QStringList &sCodes) {
    db::requirePlainIdentifier(sTable);
    // The namespace is needed: unqualified, the name would find this member with the same
    // parameters, which would then call itself without end. CloseCheck qualifies its call for the
    // same reason.
    quillrun::InputInvHead(sTable, sYear, sMonth, sCodes);
    return false;
}

// Works on the caller's connection without filter or login. The result is an ordinary table, not a
// temporary one, and it is left in place for the caller to read.
void clsStandard::CloseCheck(db::Connection &c, const QString &tmpTable, int iyear, int iMonth) {
    UseConnection use(c, nullptr);
    db::requirePlainIdentifier(tmpTable);
    // These assignments stand in for ReadFilter. Clearing the account codes keeps an earlier run's
    // choice out of this check.
    year = iyear;
    month = iMonth;
    judgeType = kJudgeAmounts;
    includeUnposted = true;
    accountCodes.clear();
    const int q = quantityDecimals();
    // A table left by an earlier check would make the CREATE TABLE below fail.
    db::dropTableIfExists(c, tmpTable);
    const QString base = baseTable(), mid = midTable();
    createWorkTables(base, mid, q);
    quillrun::InputInvHead(base, year, month, {});
    InputGeneralLedger(base, year, month, true);
    MergeWithNames(base, mid, year, q);
    // One list serves the CREATE, the INSERT and the SELECT, so their columns stay in the same
    // order. It is split at a comma followed by one space, so a new column must be added with
    // exactly that separator.
    const QString figures = QStringLiteral(
        "QvQcQuantity, DzQcQuantity, QvQcMoney, DzQcMoney, QvDebitQuantity, DzDebitQuantity, QvDebitMoney, DzDebitMoney, "
        "QvCreditQuantity, DzCreditQuantity, QvCreditMoney, DzCreditMoney, QvQmQuantity, DzQmQuantity, QvQmMoney, DzQmMoney");
    QStringList ddl{QStringLiteral("cCode VARCHAR(40)"), QStringLiteral("cCode_Name VARCHAR(255)")};
    // The ending of the name decides the type: with q = 3, QvQcMoney becomes NUMERIC(34,2) and
    // QvQcQuantity NUMERIC(34,3).
    for (const QString &f : figures.split(QStringLiteral(", ")))
        ddl << f + (f.endsWith(QLatin1String("Money")) ? QStringLiteral(" NUMERIC(34,2)") : QStringLiteral(" NUMERIC(34,%1)").arg(q));
    // The copy that follows picks accounts by their debit, credit and closing amounts. Opening
    // amounts and quantities are carried along without being tested, so an account that differs in
    // quantity alone gets no row.
    c.execute(QStringLiteral("CREATE TABLE ") + tmpTable + QStringLiteral(" (") + ddl.join(QStringLiteral(", ")) + QLatin1Char(')'));
    // a side without figures counts as 0: an account booked on one side only differs
    c.execute(QStringLiteral("INSERT INTO ") + tmpTable + QStringLiteral(" (cCode, cCode_Name, ") + figures +
              QStringLiteral(") SELECT cCode, cCode_Name, ") + figures + QStringLiteral(" FROM ") + mid +
              QStringLiteral(" WHERE round(COALESCE(DzDebitMoney, 0) - COALESCE(QvDebitMoney, 0), 2) <> 0 "
                             "OR round(COALESCE(QvCreditMoney, 0) - COALESCE(DzCreditMoney, 0), 2) <> 0 "
                             "OR round(COALESCE(QvQmMoney, 0) - COALESCE(DzQmMoney, 0), 2) <> 0"));
}

// ---- estimates -------------------------------------------------------------------------------

bool clsEstimate::settledByDifference() {
    // Both GetQvData and GetDzData ask this, so the two sides follow the same estimate method. A
    // missing option reads as empty and gives false.
    return GetAccInfo(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed().compare(kSettledByDifference, Qt::CaseInsensitive) == 0;
}

// Appends up to two kinds of rows, so one account can have several rows in the table. The debit
// columns stay 0 because estimates are booked here as credits. The account list is left unnamed as
// it plays no part on this side.
bool clsEstimate::GetQvData(const QString &sTable, int sYear, int sMonth, const QStringList &) {
    db::requirePlainIdentifier(sTable);
    db::Connection &c = conn();
    const bool byDifference = settledByDifference();
    const QString head = QStringLiteral("INSERT INTO ") + sTable +
                         QStringLiteral(" (cCode, QvQcMoney, QvQcQuantity, QvDebitMoney, QvDebitQuantity, QvCreditMoney, QvCreditQuantity) ");
    // an outsourced-processing estimate counts with its processing fee
    const QString amount = QStringLiteral("CASE WHEN COALESCE(cBusType, '') = ? THEN COALESCE(iProcessFee, 0) "
                                          "ELSE COALESCE(iAInPrice, 0) + COALESCE(iDebitDifCost, 0) - COALESCE(iCreditDifCost, 0) END");
    // Bound to the question mark inside `amount`, which stands ahead of month and year in both
    // statements that use it; that is why it comes first in their value lists.
    const QString outsourced = QStringLiteral("委外加工");
    // Opening figures are written with the sign turned, as a credit balance: an estimate of 500
    // from month 2 gives an opening amount of -500 in a run for month 3. Type '33' counts here
    // even without a voucher mark. Under settlement by difference no opening is written.
    if (!byDifference)
        c.execute(head + QStringLiteral("SELECT cOppHead, SUM(-(") + amount + QStringLiteral(")), SUM(-COALESCE(iAInQuantity, 0)), 0, 0, 0, 0 "
                                                                                            "FROM Qv_Subsidiary WHERE (cPZID IS NOT NULL OR cVouType = '33') "
                                                                                            "AND cVouType IN ('01', '70', '24', '30', '33') AND bFlag = 1 "
                                                                                            "AND cOppHead IS NOT NULL AND iMonth < ? AND iYear = ? GROUP BY cOppHead"),
                  {outsourced, sMonth, sYear});
    // Runs under either method and takes the month's own estimates as credits. A price of 100 with
    // a debit difference of 5 and a credit difference of 2 counts as 103.
    c.execute(head + QStringLiteral("SELECT cOppHead, 0, 0, 0, 0, SUM(") + amount +
                  QStringLiteral("), SUM(COALESCE(iAInQuantity, 0)) FROM Qv_Subsidiary WHERE cPZID IS NOT NULL "
                                 "AND cVouType IN ('01', '70', '24', '30') AND bFlag = 1 AND iMonth = ? AND iYear = ? GROUP BY cOppHead"),
              {outsourced, sMonth, sYear});
    // The figures enter the credit columns negated: a settled price of 80 gives -80 and so reduces
    // the month's estimates. Rows are not grouped, so an account gets one per adjustment. The year
    // is bound twice, first for the receipt line and last for the adjustment.
    if (byDifference)
        // each settlement adjustment of the month, traced to the estimated receipt line it settled
        c.execute(head + QStringLiteral("SELECT qv_sub.cOppHead, 0, 0, 0, 0, -ps.iSVPrice, -ps.iSVQuantity FROM Qv_Subsidiary s "
                                        "LEFT JOIN PurSettleVouchs ps ON ps.ID = s.psvsid "
                                        "LEFT JOIN Qv_Subsidiary qv_sub ON ps.iRdsID = qv_sub.ID AND qv_sub.cVouType IN ('01', '70', '33') "
                                        "AND COALESCE(qv_sub.cSRCVouType, ps.cUpSoType) = ps.cUpSoType AND qv_sub.iYear = ? "
                                        "WHERE s.cPZID IS NOT NULL AND s.cVouType = '20' AND s.cBusType = ? AND s.bFlag = 2 "
                                        "AND s.iMonth = ? AND s.iYear = ?"),
                  {sYear, QStringLiteral("暂估报销"), sMonth, sYear});
    return false;
}

void clsEstimate::GetDzData(const QString &sTable, int sYear, int sMonth, bool bUnAccount, const QStringList &sCodes) {
    db::requirePlainIdentifier(sTable);
    // The accounts chosen in the filter come first; without any, the year's accounts in
    // Qv_V_EstimateCode are taken.
    filter::SqlFragment accounts = codeCondition(QStringLiteral("cCode"), sCodes);
    if (accounts.isEmpty())
        accounts = {QStringLiteral("cCode IN (SELECT ccode FROM Qv_V_EstimateCode WHERE iyear = ?)"), {sYear}};
    InputLedgerSide(sTable, sYear, sMonth, bUnAccount, accounts, settledByDifference());
}

void clsEstimate::costingSide(const QString &base) { GetQvData(base, year, month, accountCodes); }
void clsEstimate::ledgerSide(const QString &base) { GetDzData(base, year, month, includeUnposted, accountCodes); }
QString clsEstimate::detailReport() const { return QStringLiteral("Qv[__]fa15dd9e-6670-46a2-af20-c0fe2373efa0"); }
QString clsEstimate::detailFilter() const { return QString::fromLatin1(filter::ReconEstimateDetailId); }

// ---- goods shipped ---------------------------------------------------------------------------

bool clsOut::GetQvData(const QString &sTable, int sYear, int sMonth, const QStringList &sCodes) {
    // The statement below splits each account's rows by month in one pass. In a run for month 3, a
    // January row with 100 in and 40 out adds 60 to the opening, while a March row with 30 in and
    // 10 out adds 30 to the debit and 10 to the credit. Of a month 0 row just the incoming figures
    // count.
    db::requirePlainIdentifier(sTable);
    // opening rows (month 0) count with or without a voucher mark; later months only with one
    QString sql = QStringLiteral(
                      "INSERT INTO %1 (cCode, QvQcMoney, QvQcQuantity, QvDebitMoney, QvDebitQuantity, QvCreditMoney, QvCreditQuantity) "
                      "SELECT cOutHead, "
                      "SUM(CASE WHEN iMonth = 0 THEN COALESCE(iAInPrice, 0) WHEN iMonth < ? THEN COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0) ELSE 0 END), "
                      "SUM(CASE WHEN iMonth = 0 THEN COALESCE(iAInQuantity, 0) WHEN iMonth < ? THEN COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0) ELSE 0 END), "
                      "SUM(CASE WHEN iMonth = ? THEN COALESCE(iAInPrice, 0) ELSE 0 END), "
                      "SUM(CASE WHEN iMonth = ? THEN COALESCE(iAInQuantity, 0) ELSE 0 END), "
                      "SUM(CASE WHEN iMonth = ? THEN COALESCE(iAOutPrice, 0) ELSE 0 END), "
                      "SUM(CASE WHEN iMonth = ? THEN COALESCE(iAOutQuantity, 0) ELSE 0 END) "
                      "FROM Qv_EnSubsidiary WHERE cOutHead IS NOT NULL AND iYear = ? "
                      "AND (iMonth = 0 OR (cPZID IS NOT NULL AND iMonth > 0 AND iMonth <= ?))")
                      .arg(sTable);
    // The first six values belong to the six CASE columns, followed by the year and the upper
    // month limit. The order must follow the question marks in the text.
    db::Params values{sMonth, sMonth, sMonth, sMonth, sMonth, sMonth, sYear, sMonth};
    const filter::SqlFragment in = codeCondition(QStringLiteral("cOutHead"), sCodes);
    // The codes' values go to the end of the list because their condition is appended to the end
    // of the WHERE. Without a condition all accounts with a cOutHead are taken.
    if (!in.isEmpty()) {
        sql += QStringLiteral(" AND ") + in.sql;
        values += in.values;
    }
    // GROUP BY is added last, since the account condition still has to join the WHERE before it.
    conn().execute(sql + QStringLiteral(" GROUP BY cOutHead"), values);
    return false;
}

void clsOut::costingSide(const QString &base) { GetQvData(base, year, month, accountCodes); }
void clsOut::ledgerSide(const QString &base) { InputGeneralLedger(base, year, month, includeUnposted); }
QString clsOut::detailReport() const { return QStringLiteral("Qv[__]406de125-c63a-45b0-9b33-1cfc168b7445"); }
QString clsOut::detailFilter() const { return QString::fromLatin1(filter::ReconShippedDetailId); }

} // namespace quillrun

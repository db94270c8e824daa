/*
 * Posts the opening balances of one costing year: opening rows are stamped, receipts not fully
 * settled at the start become estimates, cost layers and the summary are built, and the posted
 * mark is set. PostQc reads dates and options into members the steps share, then runs the steps in
 * one transaction. Their order is binding: reversal rows are made from the estimates, the summary
 * reads both, and settlements are reopened by marks the estimates leave. A step that must stop the
 * posting calls refuse(), whose exception rolls the work back as a database error does.
 */
#include "opening/QcPost.h"

#include "opening/QcChecks.h"
#include "opening/QcStdSplit.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "suite/BookkeepingClaim.h"
#include "suite/OpeningProcedures.h"
#include "suite/clsAccount.h"

#include <QDateTime>

namespace ledgerwick::qc {

namespace {

// Spliced into statements straight after IN, so the parentheses belong to the value. Both names
// are compared with stored texts and must match them exactly.
const QString kPlannedMethods = QStringLiteral("('计划价法', '售价法')");

// Thrown inside the transaction by a check that refuses the posting.
struct Refused {
    // Filled by refuse() and handed to message_ once PostQc has rolled back.
    PostMessage message;
};

// Each number replaces the lowest placeholder of the pattern: cFree%1 from 1 to 3 gives cFree1,
// cFree2, cFree3. Other placeholders must have been filled before, and a start above the end gives
// an empty text.
QString list(const QString &pattern, int from, int to, const QString &sep = QStringLiteral(", ")) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out.join(sep);
}

// Free items as the summary keeps them: only those the inventory checks.
QString foldedFree(const QString &src, const QString &inv = QStringLiteral("inventory")) {
    // The third argument puts a literal %1 where %3 stood, and list() then fills it with the item
    // number. This form of arg() replaces in one pass, so the inserted %1 is not mistaken for the
    // first placeholder. For src qv, item 2 becomes CASE WHEN inventory.bCheckFree2 = 1 THEN
    // qv.cFree2 ELSE NULL END AS cfree2.
    return list(QStringLiteral("CASE WHEN %1.bCheckFree%3 = 1 THEN %2.cFree%3 ELSE NULL END AS cfree%3").arg(inv, src, QStringLiteral("%1")), 1, 10);
}

QString sameFree(const QString &a, const QString &b) {
    // NULL and empty text count as equal here; a plain comparison of two NULL items would not be
    // true and the join would lose the row.
    return list(QStringLiteral("COALESCE(%1.cfree%3, '') = COALESCE(%2.cfree%3, '')").arg(a, b, QStringLiteral("%1")), 1, 10,
                QStringLiteral(" AND "));
}

// The planned cost of a line with free items: the planned-cost row of its inventory whose free
// items match on every item the inventory checks; -1 when there is none or it has no cost.
QString plannedCostOf(const QString &line) {
    // The result is a subselect as text, tied to the outer row through the alias or table name in
    // line. If several planned-cost rows match, the highest cost is taken. Callers test for a
    // value below 0, so a planned cost of 0 passes as a real cost.
    return QStringLiteral("COALESCE((SELECT MAX(COALESCE(v.fInvRCost, -1)) FROM InvCheckFreeQv870 v "
                          "INNER JOIN Inventory vi ON vi.cInvCode = v.cInvCode WHERE v.cInvCode = %1.cInvCode AND %2), -1)")
        .arg(line, list(QStringLiteral("((vi.bCheckFree%2 = 1 AND COALESCE(v.cFree%2, '') = COALESCE(%1.cFree%2, '')) "
                                       "OR vi.bCheckFree%2 = 0)")
                            .arg(line, QStringLiteral("%1")),
                        1, 10, QStringLiteral(" AND ")));
}

} // namespace

// A real posting re-prices the year's planned-price rows while it stamps them; a caller may put
// its own step in.
QcPost::QcPost(qint16 year) : year_(year) {}
QcPost::~QcPost() = default;

bool QcPost::optionIsTrue(const QString &value) {
    // Blanks around the value and the case of True do not matter; any text other than True or 1
    // counts as false.
    const QString v = value.trimmed();
    return v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("1");
}

QString QcPost::option(const QString &module, const QString &name) const {
    return GetAccInfoValue(module, name).toString();
}

QString QcPost::scratch(const QString &base) const {
    const QString name = SessionTableName(base);
    // The name is spliced into SQL text and not bound as a value, so it has to be a plain
    // identifier before a caller gets it.
    db::requirePlainIdentifier(name);
    return name;
}

// Each use in a statement needs a db::dateParam at the matching place in the parameter list.
QString QcPost::dateHole() const { return db::dateHole(*c_); }

// Throws, so nothing after a call to it runs. It may be called from the steps inside PostQc's
// transaction block, where the exception is caught; elsewhere it would escape.
void QcPost::refuse(const QString &key, const QStringList &args, int style) { throw Refused{PostMessage{key, args, style}}; }

void QcPost::step(const QString &key) {
    // Reports the number of steps finished so far, then counts the new one: the first call reports
    // 0, the second 1.
    if (progress_) progress_(done_, StepCount, key);
    ++done_;
}

// ---- the posting ---------------------------------------------------------------------------

bool QcPost::PostQc() {
    // Message, error text and step counter of an earlier run on the same object must not show
    // through in this one.
    message_ = PostMessage();
    failure_.clear();
    done_ = 0;
    Session &s = session();
    c_ = &s.db();
    // Declared ahead of the transaction because it also carries out the commit at the end. A
    // session without a login is represented by the number 0.
    suite::BookkeepingClaim claim(*c_, s.gLogin ? s.gLogin->sessionNumber() : 0);

    // Values and the sales check: a question that cannot be answered refuses, nothing written.
    try {
        // Decides four things later on: the sales check, the estimates, the reopening of
        // settlements and the refill of the unposted lists are all limited to the first year.
        firstYear_ = IsFirstYear(year_);
        startPeriod_ = s.gOption ? s.gOption->GetYearStartPeriod(year_) : 1;
        // The first day of the start period becomes begin_, the border for the later steps:
        // documents dated before it belong to the opening, those of the day itself to the running
        // periods.
        const db::Recordset period = c_->query(
            QStringLiteral("SELECT dBegin FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ? AND bIsDelete = 0"),
            {s.account(), int(year_), startPeriod_});
        begin_ = period.isEmpty() ? QDate() : period.value(QStringLiteral("dBegin")).toDate();
        const db::Recordset first = c_->query(
            QStringLiteral("SELECT MIN(dBegin) AS d FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND bIsDelete = 0"),
            {s.account(), int(year_)});
        yearStart_ = first.isEmpty() ? QDate() : first.value(QStringLiteral("d")).toDate();
        // begin_ is bound as keep date and as date border, and yearStart_ is the lower border of
        // the outsourced issues, so the posting cannot go on without either.
        if (!begin_.isValid() || !yearStart_.isValid()) {
            message_ = {QStringLiteral("Y6.Qv.Post.NoPeriod"), {QString::number(year_), QString::number(startPeriod_)}, 48};
            return false;
        }
        // Asked before the claim is taken, so a refusal here has no claim to give back.
        if (refusedBySales()) return false;
        // This text is written as accounter, handler and maker on the stamped rows; the user id
        // stands in where the name is empty.
        user_ = s.gLogin->cUserName().isEmpty() ? s.gLogin->cUserId() : s.gLogin->cUserName();
        // The value 按存货核算 makes the inventory's valuation method decide; with any other value the
        // warehouse's method does.
        basis_ = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), year_).toString();
        industrial_ = option(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QStringLiteral("工业");
        // the bookkeeping's work tables are shared by name: another session's run refuses this one
        if (!claim.take()) {
            const suite::ClaimHolder &h = claim.holder();
            message_ = {QStringLiteral("Y6.Qv.Post.WorkBusy"), {h.userName, h.userId, h.station}, 48};
            return false;
        }
    } catch (const db::DbError &e) {
        failure_ = e.text();
        message_ = {QStringLiteral("Y6.Qv.Post.CheckFailed"), {e.text()}, 16};
        return false;
    }

    component_.reset();
    std::unique_ptr<QObject> made = host::ComponentFactory::instance().createOwned(QStringLiteral("ZwQvAcc.clsAccount"));
    // The cast gives null for an object of another class. Then made keeps ownership and deletes
    // the object; after a successful cast release() passes ownership to component_, so it is not
    // deleted twice.
    component_.reset(qobject_cast<suite::clsAccount *>(made.get()));
    if (component_) made.release();

    db::Transaction tx(*c_);
    bool closing = false;  // a commit that fails has closed the level itself
    try {
        // Raised inside the try block so that a component that could not be had ends in the same
        // rollback and message as a database error.
        if (!component_) throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.Post.NoEstimate"));
        step(QStringLiteral("Y6.Qv.Post.Step.Stamp"));
        // Periods before the start are flagged as closed for this module's flag column: with start
        // period 3 the rows with iPeriod below 3 are marked, the start period itself is not.
        c_->execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iPeriod < ? AND iYear = ?"), {startPeriod_, int(year_)});
        {
            db::ConnectionPtr posting = s.dbPtr();
            // Without a second connection in the session the posting's own one is used for both.
            // Whatever the variable holds after Init is stored back in the session.
            db::ConnectionPtr second = s.gDbConnect ? s.gDbConnect : posting;
            QDate begin = begin_;
            QString basis = basis_;
            component_->Init(posting, second, begin, user_, s.gLogin->cIYear(), 0, !industrial_, basis);
            s.gDbConnect = second;
        }
        stampOpeningRows();

        step(QStringLiteral("Y6.Qv.Post.Step.Reprice"));
        // Runs after the stamping because the two divide the work: without a caller's step,
        // stampOpeningRows has re-priced the opening rows and the later rows follow here. With a
        // caller's step, the stamping left all prices alone.
        if (reprice_) reprice_(*c_);
        else RepriceLaterRows(*c_, year_);

        step(QStringLiteral("Y6.Qv.Post.Step.Purchase"));
        const QDate mzStart = DateOfValue(option(QStringLiteral("Mz"), QStringLiteral("dMzStartDate")));
        // The module's start date is the lower border for the receipts to estimate. In a later
        // year, or without a valid date, the step is reported to the progress callback but changes
        // nothing.
        if (mzStart.isValid() && firstYear_) {
            estimatePurchase(mzStart);
            estimateVmi(mzStart);
        }
        step(QStringLiteral("Y6.Qv.Post.Step.Outsourced"));
        const QDate pnStart = DateOfValue(option(QStringLiteral("Pn"), QStringLiteral("dPnFirstDate")));
        if (pnStart.isValid() && firstYear_) estimateOutsourced(pnStart);

        step(QStringLiteral("Y6.Qv.Post.Step.Reversal"));
        // Has to stand between the estimates and the bookkeeping: it copies the estimate rows of
        // type 33, and the rows of type 24 it writes must be there when openingBookkeeping takes
        // its copy of the year.
        if (option(QStringLiteral("Qv"), QStringLiteral("cEstimate")) == QStringLiteral("月初回冲")) reversalRows();

        step(QStringLiteral("Y6.Qv.Post.Step.Layers"));
        openingBookkeeping();

        step(QStringLiteral("Y6.Qv.Post.Step.Settlements"));
        // Must come after the estimates, since it looks for receipt lines whose cbaccounter is
        // filled, which estimatePurchase and estimateOutsourced do.
        if (firstYear_) reopenSettlements();
        dropBookkeepingTables();
        recordPosted();

        step(QStringLiteral("Y6.Qv.Post.Step.Lists"));
        if (firstYear_) refillUnpostedLists();

        step(QStringLiteral("Y6.Qv.Post.Step.GoodsShipped"));
        if (optionIsTrue(option(QStringLiteral("Qv"), QStringLiteral("bCalEnSubsidiaryForST")))) splitGoodsShipped();

        step(QStringLiteral("Y6.Qv.Post.Step.Commit"));
        // The component was given the posting's connections in Init and is let go before the
        // transaction ends, here as in both handlers.
        component_.reset();
        // Set before the commit is tried: if that call throws, the handler below must not roll
        // back a level that is already closed.
        closing = true;
        claim.commit(tx);
        if (progress_) progress_(StepCount, StepCount, QStringLiteral("Y6.Qv.Post.Step.Done"));
        return true;
    } catch (const Refused &r) {
        component_.reset();
        tx.rollback();
        // failure_ stays empty on this path, which tells a refusal by a rule from a database
        // error.
        message_ = r.message;
        return false;
    } catch (const db::DbError &e) {
        component_.reset();
        try {
            // A rollback that fails as well is swallowed, so that the caller is told the first
            // error, the one that stopped the posting.
            if (!closing) tx.rollback();
        } catch (const db::DbError &) {
        }
        failure_ = e.text();
        message_ = {QStringLiteral("Y6.Qv.Post.RolledBack"), {e.text()}, 16};
        return false;
    }
}

// Refused in the first year when goods shipped are accounted for a kind of sale whose opening
// balances were never fetched.
bool QcPost::refusedBySales() {
    // Goods shipped matter here when the sales module has a valid start date; otherwise, and after
    // the first year, there is nothing to refuse.
    if (!firstYear_ || !DateOfValue(option(QStringLiteral("Kq"), QStringLiteral("dStartDate"))).isValid()) return false;
    const bool wtdx = optionIsTrue(option(QStringLiteral("Qv"), QStringLiteral("cGetDataWtdx")));
    const bool fqsk = optionIsTrue(option(QStringLiteral("Qv"), QStringLiteral("cGetDataFqsk")));
    const bool ptxs = optionIsTrue(option(QStringLiteral("Qv"), QStringLiteral("cGetDataPTXS")));
    const bool ordinaryShipped = option(QStringLiteral("Qv"), QStringLiteral("bSaleType")) == QStringLiteral("发出商品");
    // True in either of two cases: consignment is accounted as goods shipped, is in use and was
    // not fetched, or instalment sales are in use and were not fetched.
    const bool a = (option(QStringLiteral("Qv"), QStringLiteral("cEnDispAccountStyle")) == QStringLiteral("发出商品") && !wtdx
                    && optionIsTrue(option(QStringLiteral("Vx"), QStringLiteral("bCommitSell"))))
        || (optionIsTrue(option(QStringLiteral("Kq"), QStringLiteral("bFQSK"))) && !fqsk);
    const bool b = ordinaryShipped && !ptxs;
    if (!a && !b) return false;
    // The first key is used when ordinary sales lack their balances while the instalment balances
    // are there; the other combinations take the second. With ptxs and fqsk both false and
    // ordinary sales on goods shipped, the result is 00349.
    message_ = {b && fqsk ? QStringLiteral("Y6.Qv.Y671.00348") : QStringLiteral("Y6.Qv.Y671.00349"), {}, 48};
    return true;
}

// The opening rows of the year. First the layer-method rows not yet stamped take minus their
// AutoID for an empty voucher code and an empty (NULL or 0) line id; then in one pass the rows
// not yet stamped get the posting's stamp, any row without a voucher code gets minus its AutoID,
// and a row without a line id takes a negative code as its id. Unless the caller supplied its
// own re-pricing, the same pass re-prices the opening rows.
void QcPost::stampOpeningRows() {
    // One pass over the year's opening rows: rewriting them twice costs a second copy of every
    // row and index entry. Unstamped rows of specific identification, FIFO and LIFO first get
    // their own row as document code and id where they lack one; then every row still missing a
    // stamp, a code or an id gets them.
    // The method that decides follows the costing basis, as it does for the rows' layers. By
    // inventory, the re-pricing's table already knows it per key: no look-up per row and use.
    const QString planTable = scratch(QStringLiteral("qvplan0"));
    // A caller's own re-pricing step leaves this default-constructed, and the statement below then
    // takes the branch that writes stamps without prices.
    const OpeningRepricing price = reprice_ ? OpeningRepricing() : OpeningRepricingOf(*c_, year_, planTable);
    const bool byInventory = basis_ == QStringLiteral("按存货核算");
    // Condition for an unstamped row of a layer method, in three forms: the flag already worked
    // out in the re-pricing table, a look-up in Inventory, or a look-up in Warehouse when the
    // warehouse's method decides. The first form names the plan table, so it is valid only in the
    // statement that joins it.
    const QString special = byInventory && price.active
        ? QStringLiteral("(Qv_Subsidiary.cAccounter IS NULL AND %1)").arg(price.layered)
        : byInventory
        ? QStringLiteral("(Qv_Subsidiary.cAccounter IS NULL AND Qv_Subsidiary.cInvCode IN (SELECT cInvCode FROM Inventory "
                         "WHERE cValueType IN ('个别计价法', '先进先出法', '后进先出法')))")
        : QStringLiteral("(Qv_Subsidiary.cAccounter IS NULL AND Qv_Subsidiary.cWhCode IN (SELECT cWhCode FROM Warehouse "
                         "WHERE cWhValueStyle IN ('个别计价法', '先进先出法', '后进先出法')))");
    const QString ownCode = QStringLiteral("CAST(-Qv_Subsidiary.AutoID AS VARCHAR(20))");
    // A layer-method row with AutoID 57 and no code, or an empty one, gets '-57'. Rows of other
    // methods keep what they have at this stage, and a NULL left over is filled by the COALESCE
    // below.
    const QString code1 = QStringLiteral("(CASE WHEN %1 AND COALESCE(Qv_Subsidiary.cVouCode, '') = '' THEN %2 ELSE Qv_Subsidiary.cVouCode END)")
                              .arg(special, ownCode);
    // For layer methods an id of 0 counts as missing and becomes minus the AutoID. In other rows 0
    // is kept, because the later test asks for NULL alone.
    const QString id1 = QStringLiteral("(CASE WHEN %1 AND (Qv_Subsidiary.ID IS NULL OR Qv_Subsidiary.ID = 0) THEN -Qv_Subsidiary.AutoID "
                                       "ELSE Qv_Subsidiary.ID END)")
                            .arg(special);
    const QString code = QStringLiteral("COALESCE(%1, %2)").arg(code1, ownCode);
    const QString unstamped = QStringLiteral("CASE WHEN Qv_Subsidiary.cAccounter IS NULL THEN %1 ELSE Qv_Subsidiary.%2 END");
    // SET expressions read the row as it was before the update, so the new code is written out
    // again inside the ID expression instead of naming cVouCode. An average-cost row with AutoID
    // 57 and neither code nor id gets the code '-57' and from it the id -57. A row with the code
    // 'A12' and no id keeps the id NULL, since its code does not start with a minus.
    const QString stamps =
        QStringLiteral("cPZID = %1, dKeepDate = %2, cAccounter = %3, cHandler = %4, cMaker = %5, cVouCode = %6, "
                       "ID = CASE WHEN %7 IS NULL AND %6 LIKE '-%' THEN CAST(%6 AS INTEGER) ELSE %7 END")
            .arg(unstamped.arg(QStringLiteral("'0'"), QStringLiteral("cPZID")), unstamped.arg(dateHole(), QStringLiteral("dKeepDate")),
                 unstamped.arg(QStringLiteral("CAST(? AS VARCHAR(60))"), QStringLiteral("cAccounter")),
                 unstamped.arg(QStringLiteral("CAST(? AS VARCHAR(60))"), QStringLiteral("cHandler")),
                 unstamped.arg(QStringLiteral("CAST(? AS VARCHAR(60))"), QStringLiteral("cMaker")), code, id1);
    // Limits the pass to rows that still lack something, so finished rows are not rewritten. With
    // re-pricing active, rows whose price changes are taken in as well.
    const QString unfinished = QStringLiteral("(Qv_Subsidiary.cAccounter IS NULL OR Qv_Subsidiary.cVouCode IS NULL OR Qv_Subsidiary.ID IS NULL)");
    if (price.active) {
        // The bound values follow the text: keep date, then the user for accounter, handler and
        // maker, then the year.
        c_->execute(QStringLiteral("UPDATE Qv_Subsidiary SET %1, %2 FROM %3 p WHERE %4 AND Qv_Subsidiary.iMonth = 0 AND Qv_Subsidiary.iYear = ? "
                                   "AND (%5 OR %6)")
                        .arg(stamps, price.sets.join(QStringLiteral(", ")), price.plan, price.sameKey, unfinished, price.changes),
                    {db::dateParam(begin_), user_, user_, user_, int(year_)});
        db::dropTableIfExists(*c_, planTable);
    } else {
        c_->execute(QStringLiteral("UPDATE Qv_Subsidiary SET %1 WHERE iMonth = 0 AND iYear = ? AND %2").arg(stamps, unfinished),
                    {db::dateParam(begin_), user_, user_, user_, int(year_)});
    }
    // The goods-shipped openings get the four stamp columns and nothing else: codes, ids and
    // prices are left alone. Rows with an accounter are skipped, so an earlier stamp survives.
    c_->execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET dKeepDate = ?, cAccounter = ?, cHandler = ?, cMaker = ? "
                               "WHERE iMonth = 0 AND iYear = ? AND cAccounter IS NULL"),
                {db::dateParam(begin_), user_, user_, user_, int(year_)});
}

// Settlements of one source type made from the begin date on, summed per settled line.
void QcPost::buildLaterSettlements(const QString &table, const QString &upsoType) {
    // A table left over under the same name would make the CREATE fail; the purchase, VMI and
    // outsourced steps all use one name in turn.
    db::dropTableIfExists(*c_, table);
    c_->execute(QStringLiteral("CREATE TEMP TABLE %1 (irdsid INTEGER, iSVquantity NUMERIC(28,6), iSVPrice NUMERIC(28,2), cupsotype VARCHAR(10))")
                    .arg(table));
    // Grouping gives one row per settled line. The receipts join this table by irdsid, and a
    // second row for a line would double its estimate.
    c_->execute(QStringLiteral("INSERT INTO %1 (irdsid, iSVquantity, iSVPrice, cupsotype) "
                               "SELECT s.iRdsID, SUM(COALESCE(s.iSVQuantity, 0)), SUM(COALESCE(s.iSVAPrice, 0)), ? "
                               "FROM PurSettleVouchs s INNER JOIN PurSettleVouch h ON h.PSVID = s.PSVID "
                               "WHERE s.cUpsoType = ? AND h.dSVDate >= ? GROUP BY s.iRdsID")
                    .arg(table),
                {upsoType, upsoType, db::dateParam(begin_)});
    db::createIndexIfMissing(*c_, QStringLiteral("ix_") + table, table, {QStringLiteral("irdsid")});
}

// ---- estimates of purchase and VMI receipts -----------------------------------------------

namespace {

QString estimateTableDdl(const QString &table) {
    QStringList cols;
    // The columns come from the component, so the table has the shape it works with. The amount is
    // widened to six decimals whatever type the component names for it.
    for (const auto &[name, type] : suite::clsAccount::estimateColumns())
        cols << name + QLatin1Char(' ') + (name == QLatin1String("iAInPrice") ? QStringLiteral("NUMERIC(28,6)") : type);
    // Work columns behind the component's own: the source's accounting cost and unit cost, the
    // valuation method, and the planned cost that planEstimates fills.
    cols << QStringLiteral("xFacost NUMERIC(28,6)") << QStringLiteral("xUnitCost NUMERIC(28,6)")
         << QStringLiteral("xMethod VARCHAR(20)") << QStringLiteral("xPlan NUMERIC(28,6)");
    return QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, cols.join(QStringLiteral(", ")));
}

bool isTextDefine(int n) {
    static const QList<int> other = {4, 5, 6, 7, 15, 16, 26, 27, 34, 35, 36, 37};
    // Define columns with the listed numbers are passed on unchanged; in the others an empty text
    // becomes NULL.
    return !other.contains(n);
}

QString emptyAsNull(const QString &expr) { return QStringLiteral("NULLIF(%1, '')").arg(expr); }

// The define columns from..to of one alias, empty texts read as NULL.
QString defineColumns(const QString &alias, int from, int to) {
    // The columns come out in ascending order, which must match the insert list that list() builds
    // over the same range.
    QStringList out;
    for (int n = from; n <= to; ++n) {
        const QString col = QStringLiteral("%1.cDefine%2").arg(alias).arg(n);
        out << (isTextDefine(n) ? emptyAsNull(col) : col);
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

// Planned-price lines: a planned cost is required; the estimate is valued at it and the
// difference to the actual money is the component's. unitCostColumn: the source's own unit cost.
static void planEstimates(db::Connection &c, const QString &table, bool withDifference) {
    // xPlan becomes -1 where no planned cost is found. The values computed from it below are
    // meaningless then, so each caller looks for a negative xPlan right after this call and
    // refuses, which undoes them.
    c.execute(QStringLiteral("UPDATE %1 SET xPlan = %2 WHERE xMethod IN %3").arg(table, plannedCostOf(table), kPlannedMethods));
    // Both expressions read iAInPrice before the same UPDATE replaces it. With 6 units, a planned
    // cost of 5 and actual money of 33.00, the row is valued at 30.00 and the difference is taken
    // between 30.00 and 33.00.
    const QStringList dif = suite::clsAccount::calDifSql(QStringLiteral("round(iAInQuantity * xPlan, 2)"), QStringLiteral("iAInPrice"));
    // Lines without a unit cost of their own get no difference, because their money is no actual
    // cost to compare with.
    const QString when = withDifference ? QStringLiteral("xUnitCost IS NOT NULL") : QStringLiteral("1 = 0");
    c.execute(QStringLiteral("UPDATE %1 SET iInCost = xPlan, iAInPrice = round(iAInQuantity * xPlan, 2), "
                             "iDebitDifCost = CASE WHEN %2 THEN %3 ELSE NULL END, iCreditDifCost = CASE WHEN %2 THEN %4 ELSE NULL END "
                             "WHERE xMethod IN %5")
                  .arg(table, when, dif[0], dif[1], kPlannedMethods));
}

// Settlements of ordinary purchases before the start count as accounted. The tables are the
// receipt's head and lines, named by the caller.
void QcPost::markEarlierSettlements(const QString &upsoType, const QString &head, const QString &lines) {
    // The date test is strict: a settlement made on the begin date itself is not marked here but
    // counted by buildLaterSettlements. Each source type passes its own head and line tables,
    // since iRdsID points into a different table for each.
    c_->execute(QStringLiteral("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 0 WHERE cUpsoType = ? "
                               "AND EXISTS (SELECT 1 FROM PurSettleVouch h WHERE h.PSVID = PurSettleVouchs.PSVID AND h.dSVDate < ?) "
                               "AND EXISTS (SELECT 1 FROM %1 l INNER JOIN %2 r ON r.ID = l.ID "
                               "WHERE l.AutoID = PurSettleVouchs.iRdsID AND r.cBusType = '普通采购')")
                    .arg(lines, head),
                {upsoType, db::dateParam(begin_)});
}

// The valuation method of a receipt line (aliases i and w), by the costing basis.
QString QcPost::receiptMethod() const {
    // An unknown inventory or warehouse gives an empty text, which is none of the planned methods,
    // so the line goes on at its own cost. Statements using this must join both tables under the
    // aliases i and w.
    return basis_ == QStringLiteral("按存货核算") ? QStringLiteral("COALESCE(i.cValueType, '')")
                                                  : QStringLiteral("COALESCE(w.cWhValueStyle, '')");
}

void QcPost::estimatePurchase(const QDate &mzStart) {
    const QString later = scratch(QStringLiteral("pursettlevouchs0"));
    const QString est = scratch(QStringLiteral("qvestimate0"));
    // The settled quantities on the receipt lines cover settlements of any date. Those from the
    // begin date on are collected next, so that they can be added back.
    markEarlierSettlements(QStringLiteral("01"), QStringLiteral("RdRecord01"), QStringLiteral("RdRecords01"));
    buildLaterSettlements(later, QStringLiteral("01"));

    db::dropTableIfExists(*c_, est);
    c_->execute(estimateTableDdl(est));
    // The part still unsettled at the start. A line of 10 units with 7 settled in all, 3 of them
    // from the begin date on, gives 10 - 7 + 3 = 6.
    const QString qty0 = QStringLiteral("(l.iQuantity - COALESCE(l.iSQuantity, 0) + COALESCE(s.iSVquantity, 0))");
    const QString method = receiptMethod();
    // Takes receipts flagged bMzFirst whatever their date, and type 01 receipts other than
    // outsourced ones from the module's start up to, but not on, the begin date. Lines fully
    // settled at the start drop out through the quantity test. The money follows the same pattern
    // as the quantity: the line's amount, less what was settled, plus what was settled later. The
    // first arg() call fills %1 to %9 and the next one fills %10.
    c_->execute(
        QStringLiteral(
            "INSERT INTO %1 (cBusType, cBusCode, cVouCode, ID, dVouDate, iPZID, cPTCode, cSTCode, cWhCode, cInvCode, cAccDep, "
            "cRdCode, cCusCode, cPersonCode, iAInQuantity, iInCost, iAInPrice, cMaker, cMemo, %2, %3, %4, cItem_class, cItemCode, "
            "cItemCName, cVenCode, cHandler, cOrderCode, cARVCode, cName, cBatchQv, dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, "
            "cSRCVouType, seq, xFacost, xUnitCost, xMethod) "
            "SELECT r.cBusType, r.cBusCode, r.cCode, l.AutoID, r.dDate, r.ID, r.cPTCode, r.cSTCode, r.cWhCode, l.cInvCode, r.cDepCode, "
            "r.cRdCode, r.cCusCode, r.cPersonCode, %5, "
            "CASE WHEN l.facost IS NULL THEN COALESCE(l.iUnitCost, 0) ELSE l.facost END, "
            "round(CASE WHEN l.facost IS NULL THEN COALESCE(l.iPrice, 0) ELSE COALESCE(l.iAPrice, 0) END "
            "- COALESCE(l.iMoney, 0) + COALESCE(s.iSVPrice, 0), 2), "
            "r.cMaker, r.cMemo, %6, %7, %8, l.cItem_class, l.cItemCode, l.cItemCName, r.cVenCode, r.cHandler, r.cOrderCode, "
            "r.cARVCode, l.cName, NULLIF(l.cBatch, ''), l.dMadeDate, l.iMassDate, NULLIF(l.cMassUnit, ''), l.dVDate, '01', "
            "row_number() OVER (ORDER BY r.dDate, l.AutoID), l.facost, l.iUnitCost, %9 "
            "FROM RdRecord01 r INNER JOIN RdRecords01 l ON l.ID = r.ID LEFT JOIN %10 s ON s.irdsid = l.AutoID "
            "LEFT JOIN Inventory i ON i.cInvCode = l.cInvCode LEFT JOIN Warehouse w ON w.cWhCode = r.cWhCode "
            "WHERE (r.bMzFirst = 1 OR (r.cVouchType = '01' AND COALESCE(r.cBusType, '') <> '委外加工' AND r.dDate >= ? AND r.dDate < ?)) "
            "AND round(%5, 6) <> 0")
            .arg(est, list(QStringLiteral("cDefine%1"), 1, 16), list(QStringLiteral("cFree%1"), 1, 10),
                 list(QStringLiteral("cDefine%1"), 22, 37), qty0, defineColumns(QStringLiteral("r"), 1, 16),
                 list(QStringLiteral("NULLIF(l.cFree%1, '')"), 1, 10), defineColumns(QStringLiteral("l"), 22, 37), method)
            .arg(later),
        {db::dateParam(mzStart), db::dateParam(begin_)});
    db::dropTableIfExists(*c_, later);

    planEstimates(*c_, est, true);
    // seq follows receipt date and line key, so the refusal names the inventory of the earliest
    // line without a planned cost.
    const db::Recordset missing = c_->query(
        QStringLiteral("SELECT cInvCode FROM %1 WHERE xMethod IN %2 AND xPlan < 0 ORDER BY seq LIMIT 1").arg(est, kPlannedMethods));
    if (!missing.isEmpty()) refuse(QStringLiteral("Y6.Qv.DORVEL.APP.02050922"), {missing.text(QStringLiteral("cInvCode"))});

    // The receipt lines in one pass: costed by this posting, their own cost kept where they have
    // none, and planned-price lines given their planned cost (as accounting cost too where they
    // have no cost at all).
    const QString planned = QStringLiteral("e.xMethod IN %1").arg(kPlannedMethods);
    const QString uncosted = QStringLiteral("RdRecords01.iUnitCost IS NULL AND %1").arg(planned);
    // All CASE tests see the line as it was before the update, so iAPrice is judged by the old
    // facost. A line with facost 3 keeps it, one with just a unit cost of 4 gets facost 4, and a
    // planned-price line without either gets its planned cost. cbaccounter marks the line as taken
    // into costing, which reopenSettlements relies on.
    c_->execute(QStringLiteral("UPDATE RdRecords01 SET cbaccounter = ?, "
                               "facost = CASE WHEN RdRecords01.facost IS NOT NULL THEN RdRecords01.facost WHEN %1 THEN e.iInCost "
                               "ELSE RdRecords01.iUnitCost END, "
                               "iAPrice = CASE WHEN RdRecords01.facost IS NOT NULL THEN RdRecords01.iAPrice WHEN %1 THEN e.iAInPrice "
                               "ELSE RdRecords01.iPrice END, "
                               "ipunitcost = CASE WHEN %2 THEN e.iInCost ELSE RdRecords01.ipunitcost END, "
                               "ipprice = CASE WHEN %2 THEN e.iAInPrice ELSE RdRecords01.ipprice END "
                               "FROM %3 e WHERE e.ID = RdRecords01.AutoID")
                    .arg(uncosted, planned, est),
                {user_});
    // The component gets the table by name, so the table must hold its final values before this
    // call and be dropped after it.
    component_->AccountSubSet(est);
    db::dropTableIfExists(*c_, est);
}

void QcPost::estimateVmi(const QDate &mzStart) {
    const QString later = scratch(QStringLiteral("pursettlevouchs0"));
    const QString est = scratch(QStringLiteral("qvestimate0"));
    // Same path as estimatePurchase, on the VMI consumption documents with source type 70. Both
    // scratch names are the ones the purchase step used and dropped.
    markEarlierSettlements(QStringLiteral("70"), QStringLiteral("Mz_T_VMIUsedVouch"), QStringLiteral("Mz_T_VMIUsedVouchs"));
    buildLaterSettlements(later, QStringLiteral("70"));

    db::dropTableIfExists(*c_, est);
    c_->execute(estimateTableDdl(est));
    // Counts from the confirmed quantity: 10 confirmed, 7 settled in all and 3 of those later
    // leave 6.
    const QString qty0 = QStringLiteral("(l.iConfirmQuantity - COALESCE(l.iSQuantity, 0) + COALESCE(s.iSVquantity, 0))");
    const QString method = receiptMethod();
    // An accounting cost on the line takes precedence over its plain cost, and the money is chosen
    // by the same test, so cost and amount stem from the same pair. The item name is looked up by
    // class code or class name; LIMIT 1 keeps a double match from failing the statement, and no
    // match gives an empty text.
    c_->execute(
        QStringLiteral(
            "INSERT INTO %1 (cBusType, cVouCode, ID, dVouDate, iPZID, cPTCode, cWhCode, cInvCode, cAccDep, cRdCode, cPersonCode, "
            "iAInQuantity, iInCost, iAInPrice, cMaker, cMemo, %2, %3, %4, cItem_class, cItemCode, cItemCName, cVenCode, cHandler, "
            "cName, cBatchQv, cSRCVouType, seq, xFacost, xUnitCost, xMethod) "
            "SELECT r.cBusType, r.cCode, l.AutoID, r.dDate, r.ID, r.cPTCode, r.cWhCode, l.cInvCode, r.cDepCode, r.cRdCode, "
            "r.cPersonCode, %5, "
            "CASE WHEN l.iACost IS NOT NULL THEN l.iACost ELSE COALESCE(l.iCost, 0) END, "
            "CASE WHEN l.iACost IS NOT NULL THEN COALESCE(l.iAPrice, 0) ELSE COALESCE(l.iMoney, 0) END "
            "- COALESCE(l.iSMoney, 0) + COALESCE(s.iSVPrice, 0), "
            "r.cMaker, r.cMemo, %6, %7, %8, l.cItem_class, l.cItemCode, "
            "COALESCE((SELECT f.cItem_Name FROM fitem f WHERE f.cItem_Class = l.cItem_class OR f.cItem_Name = l.cItem_class "
            "ORDER BY f.cItem_Class LIMIT 1), ''), "
            "r.cVenCode, r.cVerify, l.cItemName, NULLIF(l.cBatch, ''), '70', "
            "row_number() OVER (ORDER BY r.dDate, l.AutoID), NULL, l.iCost, %9 "
            "FROM Mz_T_VMIUsedVouch r INNER JOIN Mz_T_VMIUsedVouchs l ON l.ID = r.ID LEFT JOIN %10 s ON s.irdsid = l.AutoID "
            "LEFT JOIN Inventory i ON i.cInvCode = l.cInvCode LEFT JOIN Warehouse w ON w.cWhCode = r.cWhCode "
            "WHERE (r.bMzFirst = 1 OR (r.cVouchType = '70' AND r.dDate >= ? AND r.dDate < ?)) AND round(%5, 6) <> 0")
            .arg(est, list(QStringLiteral("cDefine%1"), 1, 16), list(QStringLiteral("cFree%1"), 1, 10),
                 list(QStringLiteral("cDefine%1"), 22, 37), qty0, defineColumns(QStringLiteral("r"), 1, 16),
                 list(QStringLiteral("NULLIF(l.cFree%1, '')"), 1, 10), defineColumns(QStringLiteral("l"), 22, 37), method)
            .arg(later),
        {db::dateParam(mzStart), db::dateParam(begin_)});
    db::dropTableIfExists(*c_, later);

    planEstimates(*c_, est, true);
    const db::Recordset missing = c_->query(
        QStringLiteral("SELECT cInvCode FROM %1 WHERE xMethod IN %2 AND xPlan < 0 ORDER BY seq LIMIT 1").arg(est, kPlannedMethods));
    if (!missing.isEmpty()) refuse(QStringLiteral("Y6.Qv.DORVEL.APP.02050922"), {missing.text(QStringLiteral("cInvCode"))});

    // Marks the document lines as taken into costing; unlike the purchase receipts they get no
    // costs written back.
    c_->execute(QStringLiteral("UPDATE Mz_T_VMIUsedVouchs SET cbaccounter = ? WHERE AutoID IN (SELECT ID FROM %1)").arg(est), {user_});
    component_->AccountSubSet(est);
    db::dropTableIfExists(*c_, est);
}

// ---- outsourced-processing estimates and reversal rows ------------------------------------

void QcPost::estimateOutsourced(const QDate &pnStart) {
    const QVariant begin = db::dateParam(begin_);
    // The outsourced receipts go through three scratch tables: later settlements, the open lines
    // with their quantity, and the planned costs. The rows are written to Qv_Subsidiary directly,
    // not through the component.
    const QString later = scratch(QStringLiteral("pursettlevouchs0"));
    const QString r0 = scratch(QStringLiteral("rdrecords0"));
    const QString plan = scratch(QStringLiteral("rdrecordsplan0"));
    // The same marking as in markEarlierSettlements, for receipts of the outsourced business type,
    // which that method leaves out.
    c_->execute(QStringLiteral("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 0 WHERE cUpsoType = '01' "
                               "AND EXISTS (SELECT 1 FROM PurSettleVouch h WHERE h.PSVID = PurSettleVouchs.PSVID AND h.dSVDate < ?) "
                               "AND EXISTS (SELECT 1 FROM RdRecords01 l INNER JOIN RdRecord01 r ON r.ID = l.ID "
                               "WHERE l.AutoID = PurSettleVouchs.iRdsID AND r.cBusType = '委外加工')"),
                {begin});
    buildLaterSettlements(later, QStringLiteral("01"));

    db::dropTableIfExists(*c_, r0);
    const QString qty0 = QStringLiteral("(l.iQuantity - COALESCE(l.iSQuantity, 0) + COALESCE(s.iSVquantity, 0))");
    // iQuantity0 holds the unsettled part and is fixed here for all the statements below. Lines
    // with iProductType 1 are left out in both halves of the condition; a missing type counts as 0
    // and stays in.
    c_->executeUtility(
        QStringLiteral(
            "CREATE TEMP TABLE %1 AS SELECT CAST(%2 AS NUMERIC(28,6)) AS iQuantity0, r.bRdFlag, r.cVouchType, r.cBusType, r.cBusCode, "
            "r.cWhCode, r.dDate, r.cCode, r.cRdCode, r.cDepCode, r.cPersonCode, r.cPTCode, r.cSTCode, r.cCusCode, r.cVenCode, "
            "r.cOrderCode, r.cARVCode, r.cHandler, r.cMemo, r.cMaker, %3, r.cOrderCode AS centrustordercode, "
            "l.AutoID, l.ID, l.cInvCode, l.iQuantity, l.facost, l.iUnitCost, l.iPrice, l.iAPrice, l.iMaterialfee, %4, %5, "
            "l.cItem_class, l.cItemCode, l.cItemCName, l.cName, l.cBatch, l.dMadeDate, l.iMassDate, l.cMassUnit, l.dVDate, "
            "s.iSVquantity, s.iSVPrice "
            "FROM RdRecord01 r INNER JOIN RdRecords01 l ON l.ID = r.ID LEFT JOIN %6 s ON s.irdsid = l.AutoID "
            "WHERE ((r.bPnFirst = 1 AND COALESCE(l.iProductType, 0) <> 1) OR (r.cVouchType = '01' AND r.cBusType = '委外加工' "
            "AND COALESCE(l.iProductType, 0) <> 1 AND r.dDate >= ? AND r.dDate < ?)) AND round(%2, 6) <> 0")
            .arg(r0, qty0, list(QStringLiteral("r.cDefine%1"), 1, 16), list(QStringLiteral("l.cFree%1"), 1, 10),
                 list(QStringLiteral("l.cDefine%1"), 22, 37), later),
        {db::dateParam(pnStart), begin});

    // The process fee is later the amount less the material fee, so a receipt without a material
    // fee stops the posting and is named by its code.
    db::Recordset rs = c_->query(
        QStringLiteral("SELECT cCode FROM %1 WHERE iMaterialfee IS NULL ORDER BY dDate, AutoID LIMIT 1").arg(r0));
    if (!rs.isEmpty()) refuse(QStringLiteral("Y6.Qv.Y671.00320"), {rs.text(QStringLiteral("cCode"))});

    // the outsourced material issues of the year before the start
    c_->execute(QStringLiteral("UPDATE RdRecords11 SET cbaccounter = ?, dbKeepDate = ? WHERE ID IN (SELECT ID FROM RdRecord11 "
                               "WHERE cBusType = '委外发料' AND dDate < ? AND dDate >= ?)"),
                {user_, db::dateParam(session().gLogin->CurDate()), begin, db::dateParam(yearStart_)});

    // The left join also catches a line whose inventory does not exist. Without this check such a
    // line would miss the planned-cost table and pass as a line of another method.
    rs = c_->query(QStringLiteral("SELECT r.cInvCode FROM %1 r LEFT JOIN Inventory i ON i.cInvCode = r.cInvCode "
                                  "WHERE NULLIF(i.cValueType, '') IS NULL ORDER BY r.dDate, r.AutoID LIMIT 1")
                       .arg(r0));
    if (!rs.isEmpty()) refuse(QStringLiteral("Y6.Qv.DORVEL.APP.02050923"), {rs.text(QStringLiteral("cInvCode"))});

    // planned costs, judged by the inventory's own method
    db::dropTableIfExists(*c_, plan);
    // Holds planned- and retail-price lines alone. A line absent from it shows up as pid NULL in
    // the update of the receipt lines, which is how that update tells the two kinds apart.
    c_->execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT r.AutoID, r.cInvCode, r.dDate, r.iQuantity0, CAST(%2 AS NUMERIC(28,6)) AS finvrcost "
                               "FROM %3 r INNER JOIN Inventory i ON i.cInvCode = r.cInvCode WHERE i.cValueType IN %4")
                    .arg(plan, plannedCostOf(QStringLiteral("r")), r0, kPlannedMethods));
    rs = c_->query(QStringLiteral("SELECT cInvCode FROM %1 WHERE finvrcost < 0 ORDER BY dDate, AutoID LIMIT 1").arg(plan));
    if (!rs.isEmpty()) refuse(QStringLiteral("Y6.Qv.DORVEL.APP.02050922"), {rs.text(QStringLiteral("cInvCode"))});
    // The receipt lines in one pass: costed by this posting, their own cost kept where they have
    // none, and planned-price lines given their planned cost (as accounting cost too where they
    // have no cost at all).
    const QString uncosted = QStringLiteral("RdRecords01.iUnitCost IS NULL AND x.pid IS NOT NULL");
    // Must run before the insert into Qv_Subsidiary, because that insert reads facost and iAPrice
    // back from these lines. The inner select has one row per open line, so each receipt line is
    // written once.
    c_->execute(QStringLiteral("UPDATE RdRecords01 SET cbaccounter = ?, "
                               "facost = CASE WHEN RdRecords01.facost IS NOT NULL THEN RdRecords01.facost WHEN %1 THEN x.finvrcost "
                               "ELSE RdRecords01.iUnitCost END, "
                               "iAPrice = CASE WHEN RdRecords01.facost IS NOT NULL THEN RdRecords01.iAPrice "
                               "WHEN %1 THEN x.iQuantity0 * x.finvrcost ELSE RdRecords01.iPrice END, "
                               "ipunitcost = CASE WHEN x.pid IS NOT NULL THEN x.finvrcost ELSE RdRecords01.ipunitcost END, "
                               "ipprice = CASE WHEN x.pid IS NOT NULL THEN x.iQuantity0 * x.finvrcost ELSE RdRecords01.ipprice END "
                               "FROM (SELECT r.AutoID AS id, p.AutoID AS pid, p.finvrcost, p.iQuantity0 FROM %2 r "
                               "LEFT JOIN %3 p ON p.AutoID = r.AutoID) x WHERE x.id = RdRecords01.AutoID")
                    .arg(uncosted, r0, plan),
                {user_});

    // the estimate rows: the part not settled at the start, at the receipt's accounting cost
    const QString same = QStringLiteral("round(l.iQuantity, 6) = round(r.iQuantity0, 6)");
    // Takes the settled part off the full amount instead of multiplying the open part, so rounding
    // differences stay with the open part. For 10 units at 5 with an amount of 50.00 and 6 open:
    // 50 - 4 * 5 = 30.00.
    const QString priceElse = QStringLiteral("round(l.iAPrice - (l.iQuantity - r.iQuantity0) * l.facost, 2)");
    // The settled share of the material fee is taken off in the same way: a fee of 20 on 10 units
    // with 6 open gives 20 - 2 * 4 = 12.00. NULLIF turns a quantity of 0 into NULL, so the
    // division cannot fail.
    const QString feeElse = QStringLiteral("round(COALESCE(l.iMaterialfee, 0) - (COALESCE(l.iMaterialfee, 0) * 1.0 "
                                           "/ NULLIF(l.iQuantity, 0)) * (l.iQuantity - r.iQuantity0), 2)");
    // Estimates carry type 33 and month 0, and iymonth is the year times 100, such as 202400. A
    // line with nothing settled takes amount and fee unchanged; otherwise the reduced values are
    // used, and the process fee is amount less material fee, 30 - 12 = 18 in the numbers above.
    // The ordering makes keys follow receipt date and line.
    c_->execute(
        QStringLiteral(
            "INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, dKeepDate, iYear, "
            "iMonth, iymonth, iPZID, cVouType, cPTCode, cSTCode, cWhCode, cInvCode, cAccDep, cRdCode, cCusCode, cPersonCode, "
            "iAInQuantity, iInCost, iAInPrice, cMaker, cAccounter, bFlag, bMoneyFlag, bSale, cMemo, %1, %2, %3, cItem_class, "
            "cItemCode, cItemCName, cVenCode, cHandler, cOrderCode, cARVCode, cName, cBatchQv, dMadeDateqv, iMassDateqv, cMassUnit, "
            "dVDateqv, centrustordercode, imaterialfee, iprocessfee, cSRCVouType) "
            "SELECT 1, r.cBusType, r.cBusCode, r.cCode, r.AutoID, NULL, 0, r.dDate, %4, CAST(? AS INTEGER), 0, CAST(? AS INTEGER), "
            "r.ID, '33', r.cPTCode, r.cSTCode, r.cWhCode, r.cInvCode, r.cDepCode, r.cRdCode, r.cCusCode, r.cPersonCode, "
            "r.iQuantity0, l.facost, CASE WHEN %5 THEN l.iAPrice ELSE %6 END, r.cMaker, CAST(? AS VARCHAR(60)), 1, 1, 0, r.cMemo, "
            "%7, %8, %9, r.cItem_class, r.cItemCode, r.cItemCName, r.cVenCode, r.cHandler, r.cOrderCode, r.cARVCode, r.cName, "
            "r.cBatch, r.dMadeDate, r.iMassDate, r.cMassUnit, r.dVDate, r.centrustordercode, "
            "CASE WHEN %5 THEN l.iMaterialfee ELSE %10 END, "
            "CASE WHEN %5 THEN l.iAPrice - COALESCE(l.iMaterialfee, 0) ELSE %6 - %10 END, '01' "
            "FROM %11 r LEFT JOIN RdRecords01 l ON l.AutoID = r.AutoID ORDER BY r.dDate, r.AutoID")
            .arg(list(QStringLiteral("cDefine%1"), 1, 16), list(QStringLiteral("cFree%1"), 1, 10),
                 list(QStringLiteral("cDefine%1"), 22, 37), dateHole(), same, priceElse,
                 list(QStringLiteral("r.cDefine%1"), 1, 16), list(QStringLiteral("r.cFree%1"), 1, 10),
                 list(QStringLiteral("r.cDefine%1"), 22, 37))
            .arg(feeElse, r0),
        {begin, int(year_), year_ * 100, user_});

    // planned- or retail-price differences of those rows, by the method of the costing basis
    const QString method = industrial_ ? QStringLiteral("计划价法") : QStringLiteral("售价法");
    // The estimates were valued by the inventory's own method above; for the difference the
    // costing basis decides whose method counts.
    const QString methodOf = basis_ == QStringLiteral("按存货核算")
        ? QStringLiteral("(SELECT i.cValueType FROM Inventory i WHERE i.cInvCode = q.cInvCode)")
        : QStringLiteral("(SELECT w.cWhValueStyle FROM Warehouse w WHERE w.cWhCode = q.cWhCode)");
    // A free item left empty in the planned-cost row matches any value on the line; a filled one
    // has to be equal.
    const QString match = list(QStringLiteral("(COALESCE(q.cFree%1, '') = COALESCE(v.cFree%1, '') OR COALESCE(v.cFree%1, '') = '')"), 1,
                               10, QStringLiteral(" AND "));
    // Counts the filled free items of a planned-cost row, and the highest count wins. For a line
    // with A and B, a row for A and B (2) beats a row for A (1), which beats a row without items
    // (0). On a tie the higher cost is taken.
    QStringList specificity;
    for (int i = 1; i <= 10; ++i) specificity << QStringLiteral("CASE WHEN COALESCE(v.cFree%1, '') = '' THEN 0 ELSE 1 END").arg(i);
    // Brings two placeholders, year and method, wherever it is spliced in. The rows are picked by
    // type and business type, not by a mark of the insert above.
    const QString rows = QStringLiteral("q.iYear = ? AND q.cVouType = '33' AND COALESCE(q.cBusType, '') = '委外加工' AND %1 = ?").arg(methodOf);
    const QString planOf = QStringLiteral("(SELECT v.fInvRCost FROM InvCheckFreeQv870 v WHERE v.cInvCode = q.cInvCode AND v.fInvRCost IS NOT NULL "
                                          "AND %1 ORDER BY %2 DESC, v.fInvRCost DESC LIMIT 1)")
                               .arg(match, specificity.join(QStringLiteral(" + ")));
    // The check runs before the update: a missing planned cost would turn the amounts into NULL.
    rs = c_->query(QStringLiteral("SELECT q.cInvCode FROM Qv_Subsidiary q WHERE %1 AND %2 IS NULL ORDER BY q.AutoID LIMIT 1").arg(rows, planOf),
                   {int(year_), method});
    if (!rs.isEmpty()) refuse(QStringLiteral("Y6.Qv.DORVEL.APP.02050922"), {rs.text(QStringLiteral("cInvCode"))});
    const bool difCredit = optionIsTrue(option(QStringLiteral("Qv"), QStringLiteral("bDifCredit")));
    const QString q = QStringLiteral("round(COALESCE(p.qty, 0) * p.plan, 2)");
    const QString a = QStringLiteral("round(p.amount, 2)");
    // With an amount of 33.00 against a planned value of 30.00 the debit is 3.00 under either
    // setting. With 27.00 it is NULL when bDifCredit is on, and -3.00 when it is off.
    const QString debit = industrial_
        ? QStringLiteral("CASE WHEN p.rdflag = 1 AND ((CAST(? AS INTEGER) = 1 AND %1 > %2) OR CAST(? AS INTEGER) = 0) THEN %1 - %2 ELSE NULL END")
              .arg(a, q)
        : QStringLiteral("NULL");
    // Takes over what the debit side leaves: 27.00 against 30.00 with the option on gives a credit
    // of 3.00. In the non-industrial form the whole difference, planned value less amount, stands
    // here with its sign, so 33.00 against 30.00 gives -3.00.
    const QString credit = industrial_
        ? QStringLiteral("CASE WHEN p.rdflag = 1 AND CAST(? AS INTEGER) = 1 AND %1 < %2 THEN %2 - %1 ELSE NULL END").arg(a, q)
        : QStringLiteral("%1 - %2").arg(q, a);
    db::Params params;
    // Two of these values belong to the debit expression and one to the credit expression; the
    // other form has no placeholders, so nothing may be bound for it.
    if (industrial_) params << int(difCredit) << int(difCredit) << int(difCredit);
    params << int(year_) << method;
    // The inner select gives the amount and planned cost as they were before the update, so the
    // difference is not computed from the new iAInPrice.
    c_->execute(QStringLiteral("UPDATE Qv_Subsidiary SET iDebitDifCost = %1, iCreditDifCost = %2, iInCost = p.plan, iAInPrice = %3 "
                               "FROM (SELECT q.AutoID AS id, q.iAInQuantity AS qty, q.iAInPrice AS amount, q.bRdFlag AS rdflag, "
                               "%4 AS plan FROM Qv_Subsidiary q WHERE %5) p WHERE p.id = Qv_Subsidiary.AutoID")
                    .arg(debit, credit, q, planOf, rows),
                params);

    db::dropTableIfExists(*c_, later);
    db::dropTableIfExists(*c_, r0);
    db::dropTableIfExists(*c_, plan);
}

void QcPost::reversalRows() {
    // Columns taken over unchanged, the unit costs among them. One text serves as insert list and
    // select list, which keeps the two in the same order.
    const QString copied = QStringLiteral(
        "bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, iPZID, cPTCode, cSTCode, cWhCode, cAccDep, cInvCode, "
        "cRdCode, cVenCode, cCusCode, cOrderCode, cARVCode, cBillCode, cDLCode, cPSPCode, cProCode, cDepCode, cPersonCode, "
        "cHandler, iInCost, iOutCost, cBatchCode, cMaker, bFlag, bMoneyFlag, bSale, cMemo, %1, %2, %3, cItem_class, cItemCode, "
        "cItemCName, cName, cBatchQv, dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, cproordercode, iproorderid, iproorderids, "
        "cworkprocode, cworkprocodedis, cworkcentercode, cworkcentername, cendcode, csaleordercode, isaleorderid, isaleordersid, "
        "isaleorderids, centrustordercode, ientrustorderid, ientrustordersid, cpurordercode, ipurordersid, idlsid, strContractCode, "
        "inum, cAssUnit, cSRCVouType, cimordercode, cDemandCode, cDemandMemo, exocode, iexrowno")
                               .arg(list(QStringLiteral("cDefine%1"), 1, 16), list(QStringLiteral("cDefine%1"), 22, 37),
                                    list(QStringLiteral("cFree%1"), 1, 10));
    // Quantities, amounts, differences and fees change sign: an estimate of 6 units for 30.00 is
    // reversed as -6 and -30.00, still at the unit cost of 5.
    const QString negated = QStringLiteral("iAInQuantity, iAOutQuantity, iAInPrice, iAOutPrice, iDebitDifCost, iCreditDifCost, iprocessfee, imaterialfee");
    QStringList minus;
    for (const QString &col : negated.split(QStringLiteral(", "))) minus << QStringLiteral("-%1").arg(col);
    // The reversal is entered in the start period, not in month 0: year 2024 with start period 3
    // gives month 3 and iymonth 202403. Estimates of the listed business types are reversed
    // whichever step wrote them, and the ordering keeps the new keys in the sequence of the old.
    c_->execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1, %2, dKeepDate, iYear, iMonth, iymonth, cVouType, cAccounter) "
                               "SELECT %1, %3, %4, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), '24', CAST(? AS VARCHAR(60)) "
                               "FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '33' "
                               "AND cBusType IN ('普通采购', '委外加工', '一般贸易进口', '进料加工') ORDER BY AutoID")
                    .arg(copied, negated, minus.join(QStringLiteral(", ")), dateHole()),
                {db::dateParam(begin_), int(year_), startPeriod_, year_ * 100 + startPeriod_, user_, int(year_)});
}

// ---- opening bookkeeping and the summary -------------------------------------------------

void QcPost::openingBookkeeping() {
    const QString source = scratch(QStringLiteral("Qv_TMPQC_DataSource"));
    const QString sum = scratch(QStringLiteral("Qv_TMP_Sum"));
    const QString sum1 = scratch(QStringLiteral("Qv_TMP_Sum1"));
    const QString sum33 = scratch(QStringLiteral("Qv_TMP_Sum33"));
    const QVariant begin = db::dateParam(begin_);
    // Period under which the movement rows of the summary are filed; the opening rows go to month
    // 0.
    const int current = session().gOption ? session().gOption->CurrentPeriod(0) : startPeriod_;

    // The copy holds the columns the layers, the style check and the summary read: the ledger's
    // other hundred-odd columns would be copied for nothing.
    const QString read = QStringLiteral("AutoID, iYear, iMonth, cVouType, cBusType, cVouCode, ID, dVouDate, dKeepDate, cWhCode, cDepCode, "
                                        "cInvCode, iAInQuantity, iAOutQuantity, iInCost, iAInPrice, iAOutPrice, iDebitDifCost, "
                                        "iCreditDifCost, bFlag, bMoneyFlag, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE, %1")
                             .arg(list(QStringLiteral("cFree%1"), 1, 10));
    // Estimates are kept out, so they form no layers and no balances. The rows of type 24 are in
    // the copy, which is why the reversal must have been written before.
    db::createTemporaryTableAs(*c_, source, QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE cVouType <> '33' AND iYear = ?").arg(read),
                               {int(year_)});
    // the summary below reads the year's rows from this copy as well
    db::analyseWorkTable(*c_, source, db::Sample().of({QStringLiteral("cInvCode"), QStringLiteral("cWhCode"), QStringLiteral("iMonth"),
                                                       QStringLiteral("cVouType"), QStringLiteral("dKeepDate")}));
    // The work area's rows would only be counted and emptied again: the count is taken from the
    // copy (and any row the area already holds) without writing them.
    suite::Qv_ADDQCLayers(*c_, source, basis_);
    // the layer sources are this run's (claimed): planned by their empty state, tens of thousands
    // of layers would be joined row by row
    db::analyseWorkTable(*c_, QStringLiteral("Qv_SubsidiaryPreAss"));
    // a count that cannot be made refuses as well: the error ends the posting
    if (suite::Qv_QCAreaUnstyled(*c_, source, basis_)) refuse(QStringLiteral("Y6.Qv.Kovin.00602"), {}, 0);

    // The layers of this posting are those above the highest key before it: the statements that
    // follow touch them alone, whatever earlier years hold.
    const qint64 lastLayer = c_->scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Valuationass")).toLongLong();
    // bakid holds the key of the source row for the moment. It is the link by which the next
    // statement finds the layer made from each source row.
    c_->execute(QStringLiteral(
        "INSERT INTO Qv_Valuationass (bakid, cIVouCode, cWhCode, cDepCode, cInvCode, dIDate, InID, bJustInFlag, dIKeepDate, "
        "iIQuantity, iICost, iIPrice, cOVouCode, dODate, OutID, bJustOutFlag, dOKeepDate, iOQuantity, iOCost, iOPrice, SubID, cflag, "
        "iJSDID, bFlag, bMoneyFlag, %1, cInVouType, cOutVouType, iPreYear) "
        "SELECT AutoID, cInVouCode, NULL, NULL, cInvCode, dInVouDate, InID, 0, dInKeepDate, inQuantity, incost, inPrice, cVouCode, "
        "dVouDate, ID, 0, dKeepDate, iAOutQuantity, iOutCost, iAOutPrice, NULL, NULL, NULL, bFlag, bMoneyFlag, %1, cInVouType, "
        "cVouType, 1 FROM Qv_SubsidiaryPreAss ORDER BY AutoID")
                    .arg(list(QStringLiteral("cFree%1"), 1, 10)));
    // each source layer learns the layer made from it; then those layers point at themselves
    // (earlier layers did so since their own run)
    c_->execute(QStringLiteral("UPDATE Qv_SubsidiaryPreAss SET valueid = v.AutoID FROM Qv_Valuationass v "
                               "WHERE v.AutoID > ? AND v.iPreYear = 1 AND v.bakid = Qv_SubsidiaryPreAss.AutoID"),
                {lastLayer});
    // Must follow the update of valueid: once bakid points at the layer itself, the link to the
    // source row is gone.
    c_->execute(QStringLiteral("UPDATE Qv_Valuationass SET bakid = AutoID WHERE AutoID > ? AND iPreYear = 1"), {lastLayer});
    QString errmsg;
    suite::Qv_sp_QCAss(*c_, begin_, year_, startPeriod_, user_, 0, errmsg, QStringLiteral("期初记账"));

    // the year's summary is rebuilt whole
    c_->execute(QStringLiteral("DELETE FROM Qv_Summary WHERE iYear = ?"), {int(year_)});
    const QString direct = QStringLiteral("CASE WHEN substr(qv.cBusType, 1, 2) = '直运' THEN 1 ELSE 0 END");
    // The GROUP BY needs the same expressions as foldedFree, without the column names. Free items
    // the inventory does not check become NULL and fall into one group, so two lots differing in
    // such an item are summed together.
    QStringList groupFree;
    for (int i = 1; i <= 10; ++i) groupFree << QStringLiteral("CASE WHEN inventory.bCheckFree%1 = 1 THEN qv.cFree%1 ELSE NULL END").arg(i);
    db::dropTableIfExists(*c_, sum);
    // One row per inventory, checked free items, month and direct-shipment flag. Opening rows
    // count when their keep date is the begin date, and reversal rows of type 24 count in their
    // own month. Quantities and amounts are netted as in less out: 10 units for 50.00 give a unit
    // price of 5, and a net quantity of 0 gives the price 0 instead of a division by zero.
    c_->execute(QStringLiteral(
        "CREATE TEMP TABLE %1 (cInvCode VARCHAR(60), %2, iMonth INTEGER, iINum NUMERIC(28,6), iONum NUMERIC(28,6), iNum NUMERIC(28,6), "
        "iIMoney NUMERIC(28,2), iOMoney NUMERIC(28,2), iMoney NUMERIC(28,2), iUnitPrice NUMERIC(28,6), iDifRate NUMERIC(28,10), "
        "iIDif NUMERIC(28,2), iODif NUMERIC(28,2), iDif NUMERIC(28,2), fMinInCost NUMERIC(28,6), fMaxInCost NUMERIC(28,6), "
        "iDirect SMALLINT, iperiod SMALLINT, fLaborStdCostE NUMERIC(28,2), fManuFixStdCostE NUMERIC(28,2), "
        "fManuVarStdCostE NUMERIC(28,2), fOmCostE NUMERIC(28,2))")
                    .arg(sum, list(QStringLiteral("cfree%1 VARCHAR(120)"), 1, 10)));
    // The copy holds every row of the year but the estimates, as they still are; the ledger's
    // statistics would not know the stamps written in this transaction.
    c_->execute(QStringLiteral(
        "INSERT INTO %1 (cInvCode, %2, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iUnitPrice, iDifRate, iIDif, iODif, iDif, "
        "fMinInCost, fMaxInCost, iDirect, iperiod, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE) "
        "SELECT qv.cInvCode, %3, qv.iMonth, SUM(qv.iAInQuantity), SUM(qv.iAOutQuantity), "
        "COALESCE(SUM(qv.iAInQuantity), 0) - COALESCE(SUM(qv.iAOutQuantity), 0), SUM(qv.iAInPrice), SUM(qv.iAOutPrice), "
        "COALESCE(SUM(qv.iAInPrice), 0) - COALESCE(SUM(qv.iAOutPrice), 0), "
        "CASE WHEN COALESCE(SUM(qv.iAInQuantity), 0) - COALESCE(SUM(qv.iAOutQuantity), 0) = 0 THEN 0 "
        "ELSE (COALESCE(SUM(qv.iAInPrice), 0) - COALESCE(SUM(qv.iAOutPrice), 0)) * 1.0 "
        "/ (COALESCE(SUM(qv.iAInQuantity), 0) - COALESCE(SUM(qv.iAOutQuantity), 0)) END, 0, "
        "COALESCE(SUM(qv.iDebitDifCost), 0) - COALESCE(SUM(qv.iCreditDifCost), 0), 0, "
        "COALESCE(SUM(qv.iDebitDifCost), 0) - COALESCE(SUM(qv.iCreditDifCost), 0), 0, 0, %4, 1, "
        "SUM(COALESCE(qv.fLaborStdCostE, 0)), SUM(COALESCE(qv.fManuFixStdCostE, 0)), SUM(COALESCE(qv.fManuVarStdCostE, 0)), "
        "SUM(COALESCE(qv.fOmCostE, 0)) "
        "FROM %6 qv LEFT JOIN Inventory inventory ON qv.cInvCode = inventory.cInvCode "
        "WHERE qv.iYear = ? AND ((qv.iMonth = 0 AND qv.cVouType <> '33' AND qv.dKeepDate = ?) OR qv.cVouType = '24') "
        "GROUP BY qv.cInvCode, qv.iMonth, %5, %4")
                    .arg(sum, list(QStringLiteral("cfree%1"), 1, 10), foldedFree(QStringLiteral("qv")), direct,
                         groupFree.join(QStringLiteral(", ")), source),
                {int(year_), begin});

    db::analyseWorkTable(*c_, sum);
    // sum already holds folded free items under the names cfree1 to cfree10; folding them again
    // gives the expressions that select and group share.
    QStringList refold;
    for (int i = 1; i <= 10; ++i) refold << QStringLiteral("CASE WHEN inventory.bCheckFree%1 = 1 THEN qv.cfree%1 ELSE NULL END").arg(i);
    db::dropTableIfExists(*c_, sum1);
    c_->execute(QStringLiteral("CREATE TEMP TABLE %1 (cInvCode VARCHAR(60), %2, iDirect SMALLINT, iNum NUMERIC(28,6), iMoney NUMERIC(28,2), "
                               "iDif NUMERIC(28,2))")
                    .arg(sum1, list(QStringLiteral("cfree%1 VARCHAR(120)"), 1, 10)));
    // Adds the months of a key together, so each row is the balance after the opening and its
    // reversal.
    c_->execute(QStringLiteral("INSERT INTO %1 (cInvCode, %2, iDirect, iNum, iMoney, iDif) "
                               "SELECT qv.cInvCode, %3, qv.iDirect, SUM(qv.iNum), SUM(qv.iMoney), SUM(qv.iDif) "
                               "FROM %4 qv INNER JOIN Inventory inventory ON inventory.cInvCode = qv.cInvCode "
                               "GROUP BY qv.cInvCode, %5, qv.iDirect")
                    .arg(sum1, list(QStringLiteral("cfree%1"), 1, 10), refold.join(QStringLiteral(", ")) + QString(),
                         sum, refold.join(QStringLiteral(", "))));

    db::dropTableIfExists(*c_, sum33);
    c_->execute(QStringLiteral("CREATE TEMP TABLE %1 (cInvCode VARCHAR(60), %2)").arg(sum33, list(QStringLiteral("cfree%1 VARCHAR(120)"), 1, 10)));
    // Keys that have an opening estimate, direct shipments excepted. Those without a balance row
    // of their own still get rows in the summary, with zero amounts.
    c_->execute(QStringLiteral("INSERT INTO %1 (cInvCode, %2) SELECT qv.cInvCode, %3 "
                               "FROM Qv_Subsidiary qv LEFT JOIN Inventory inventory ON qv.cInvCode = inventory.cInvCode "
                               "WHERE qv.iYear = ? AND qv.iMonth = 0 AND qv.cVouType = '33' AND qv.dKeepDate = ? "
                               "AND substr(qv.cBusType, 1, 2) <> '直运' GROUP BY qv.cInvCode, %4")
                    .arg(sum33, list(QStringLiteral("cfree%1"), 1, 10), groupFree.join(QStringLiteral(", ")),
                         groupFree.join(QStringLiteral(", "))),
                {int(year_), begin});

    // The column order is shared by the three kinds of insert below; each select list has to
    // follow it, with iperiod last.
    const QString summaryCols = QStringLiteral("cInvCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iUnitPrice, "
                                               "iDifRate, iIDif, iODif, iDif, fMinInCost, fMaxInCost, iDirect, %1, iperiod")
                                    .arg(list(QStringLiteral("cfree%1"), 1, 10));
    // The opening row of each key: month 0, iperiod 1, balances and unit price without in and out
    // movements.
    c_->execute(QStringLiteral("INSERT INTO Qv_Summary (%1, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE) "
                               "SELECT cInvCode, CAST(? AS INTEGER), 0, NULL, NULL, iNum, NULL, NULL, iMoney, iUnitPrice, 0, NULL, NULL, "
                               "iDif, 0, 0, iDirect, %2, 1, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE "
                               "FROM %3 WHERE iMonth = 0")
                    .arg(summaryCols, list(QStringLiteral("cfree%1"), 1, 10), sum),
                {int(year_)});
    // The movement is the balance after reversal less the opening. An opening of 10 with a
    // reversal of -6 gives a balance of 4 and an in quantity of 4 - 10 = -6. A key without an
    // opening row counts from 0, so its whole balance is movement.
    c_->execute(QStringLiteral("INSERT INTO Qv_Summary (%1) "
                               "SELECT b.cInvCode, CAST(? AS INTEGER), CAST(? AS INTEGER), COALESCE(b.iNum, 0) - COALESCE(a.iNum, 0), NULL, "
                               "b.iNum, COALESCE(b.iMoney, 0) - COALESCE(a.iMoney, 0), NULL, b.iMoney, NULL, NULL, "
                               "COALESCE(b.iDif, 0) - COALESCE(a.iDif, 0), NULL, b.iDif, NULL, NULL, b.iDirect, %2, 0 "
                               "FROM %3 b LEFT JOIN %4 a ON a.iMonth = 0 AND a.cInvCode = b.cInvCode AND a.iDirect = b.iDirect AND %5")
                    .arg(summaryCols, list(QStringLiteral("b.cfree%1"), 1, 10), sum1, sum, sameFree(QStringLiteral("a"), QStringLiteral("b"))),
                {int(year_), current});

    // Done after both balance inserts, so that a key they have written does not get a zero row as
    // well.
    c_->execute(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM Qv_Summary b WHERE b.cInvCode = %1.cInvCode AND %2)")
                    .arg(sum33, sameFree(QStringLiteral("b"), sum33)));
    // Each remaining key gets a pair like the balance rows have: month 0 with iperiod 1, and the
    // current period with iperiod 0.
    for (const auto &[month, period] : {std::pair<int, int>{0, 1}, std::pair<int, int>{current, 0}}) {
        c_->execute(QStringLiteral("INSERT INTO Qv_Summary (%1) SELECT cInvCode, CAST(? AS INTEGER), CAST(? AS INTEGER), 0, 0, 0, 0, 0, 0, "
                                   "NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, %2, CAST(? AS INTEGER) FROM %3")
                        .arg(summaryCols, list(QStringLiteral("cfree%1"), 1, 10), sum33),
                    {int(year_), month, period});
    }
    db::dropTableIfExists(*c_, sum33);

    // A difference of 3 on an amount of 30 gives the rate 0.1. An amount that rounds to 0.00 gives
    // the rate 0, and rows without a difference are not touched.
    c_->execute(QStringLiteral("UPDATE Qv_Summary SET iDifRate = CASE WHEN round(COALESCE(iMoney, 0), 2) = 0 THEN 0 "
                               "ELSE iDif * 1.0 / iMoney END WHERE COALESCE(iDif, 0) <> 0 AND iYear = ?"),
                {int(year_)});
    c_->execute(QStringLiteral("DELETE FROM Qv_AccountArea"));
}

void QcPost::dropBookkeepingTables() {
    // The fourth work table, Qv_TMP_Sum33, is dropped by openingBookkeeping itself. The names have
    // to be the same base names used there.
    for (const char *base : {"Qv_TMPQC_DataSource", "Qv_TMP_Sum", "Qv_TMP_Sum1"})
        db::dropTableIfExists(*c_, scratch(QString::fromLatin1(base)));
}

// Purchase settlements dated from the begin date whose receipt line was taken into costing are
// open again.
void QcPost::reopenSettlements() {
    // Equal marks mean both set or both clear, so a settlement with bAccount 1 and bIsPurAcc 0, as
    // marked for the time before the start, does not match. A filled cbaccounter on the receipt
    // line is the sign that it was taken into costing.
    c_->execute(QStringLiteral("UPDATE PurSettleVouchs SET bAccount = 0, bIsPurAcc = 0, cbaccounter = NULL, dkeepdate = NULL "
                               "WHERE cUpsoType = '01' AND bAccount = bIsPurAcc "
                               "AND EXISTS (SELECT 1 FROM PurSettleVouch h WHERE h.PSVID = PurSettleVouchs.PSVID AND h.dSVDate >= ?) "
                               "AND EXISTS (SELECT 1 FROM RdRecords01 l WHERE l.AutoID = PurSettleVouchs.iRdsID AND l.cbaccounter IS NOT NULL)"),
                {db::dateParam(begin_)});
}

// The posted mark; written even where the option row was never created.
void QcPost::recordPosted() {
    // The conflict clause needs a unique key on cSysID and cName. An existing row keeps its
    // caption and default; just the value changes.
    c_->execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault) "
                               "VALUES ('Qv', 'bKovin', '期初记账标志', 'True', 'False') "
                               "ON CONFLICT (cSysID, cName) DO UPDATE SET cValue = 'True'"));
}

void QcPost::refillUnpostedLists() {
    // All lists are emptied before the first refill. Several calls below share a family, and
    // emptying between them could take away what an earlier call has written.
    for (const char *table : {"Qv_Wj_UnAccountVouch01", "Qv_Wj_UnAccountVouch08", "Qv_Wj_UnAccountVouch09", "Qv_Wj_UnAccountVouch10",
                              "Qv_Wj_UnAccountVouch11", "Qv_Wj_UnAccountVouch32", "Qv_Mz_UnAccountVouch", "Qv_Kq_UnAccountVouch",
                              "Qv_Yk_UnAccountVouch"})
        c_->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    const QList<QPair<QString, QString>> calls = {
        {"Wj", "01"}, {"Wj", "08"}, {"Wj", "09"}, {"Wj", "10"}, {"Wj", "11"}, {"Wj32", "32"}, {"Mz", "70"},
        {"Mz", "25"}, {"Mz", "2501"}, {"Mz", "2502"}, {"Kq", "05"}, {"Kq", "06"}, {"Kq", "5"}, {"Kq", "6"},
        {"Kq", "26"}, {"Kq", "27"}, {"Kq", "28"}, {"Kq", "29"}, {"Yk", "Yk26"}, {"Yk", "Yk27"}};
    for (const auto &[family, type] : calls) suite::Qv_SP_WriteUnAccountVouchFor(*c_, family, type);
}

// ---- standard-cost split of the goods-shipped opening rows --------------------------------

void QcPost::splitGoodsShipped() {
    const int y = year_;
    const QString stamp = db::dateTimeText(QDateTime::currentDateTime());
    int dec = session().intPriceDec;
    bool ok = false;
    // The option overrides the session's price decimals when it holds a number: 4 gives 4, a text
    // that is no number leaves the session's value. A negative result is raised to 0.
    const int fromOption = option(QStringLiteral("Qv"), QStringLiteral("iStrsPriDecDgt")).toInt(&ok);
    if (ok) dec = fromOption;
    if (dec < 0) dec = 0;

    // Adds a split row where an opening row has none, so a repeated run neither doubles rows nor
    // changes their creation time.
    c_->execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, dcreatedate) SELECT e.AutoID, ? FROM Qv_EnSubsidiary e "
                               "WHERE e.iYear = ? AND e.iMonth = 0 AND NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub s "
                               "WHERE s.iQvEnSubID = e.AutoID) ORDER BY e.AutoID"),
                {stamp, y});
    // Values each cost part as quantity times its standard cost: 6 units at 5 give 30.00. With no
    // quantity the row's whole amount goes to the inventory part and the other parts stay NULL.
    // Opening rows for which the standard-price select returns nothing are left as they are.
    c_->execute(QStringLiteral(
        "UPDATE Qv_EnSubsidiary_STSub SET fInvStdCost = p.c1, fLaborStdCost = p.c2, fManuFixCost = p.c3, fManuVarCost = p.c4, "
        "fOmCost = p.c5, fInvStdPrice = CASE WHEN COALESCE(p.qty, 0) = 0 THEN p.amount ELSE round(p.qty * p.c1, 2) END, "
        "fLaborStdPrice = CASE WHEN COALESCE(p.qty, 0) = 0 THEN NULL ELSE round(p.qty * p.c2, 2) END, "
        "fManuFixPrice = CASE WHEN COALESCE(p.qty, 0) = 0 THEN NULL ELSE round(p.qty * p.c3, 2) END, "
        "fManuVarPrice = CASE WHEN COALESCE(p.qty, 0) = 0 THEN NULL ELSE round(p.qty * p.c4, 2) END, "
        "fOmPrice = CASE WHEN COALESCE(p.qty, 0) = 0 THEN NULL ELSE round(p.qty * p.c5, 2) END "
        "FROM (SELECT e.AutoID AS id, e.iAInQuantity AS qty, e.iAInPrice AS amount, sp.fInvStdCost AS c1, sp.fLaborStdCost AS c2, "
        "sp.fManuFixCost AS c3, sp.fManuVarCost AS c4, sp.fOmCost AS c5 FROM Qv_EnSubsidiary e INNER JOIN (%1) sp ON sp.id = e.AutoID) p "
        "WHERE p.id = Qv_EnSubsidiary_STSub.iQvEnSubID")
                    .arg(StdPriceOfRows(QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("t.iYear = ? AND t.iMonth = 0"))),
                {y});
    const QStringList difs = {"fInvQuanDif", "fInvPriceDif", "fLbrQuanDif", "fLbrPriceDif", "fLbrSemiDif", "fManuFixQuanDif",
                              "fManuFixPriceDif", "fSemiManuFixDif", "fManuVarQuanDif", "fManuVarPriceDif", "fSemiManuVarDif",
                              "fOmCostDif", "fSemiOmDif"};
    // Five standard prices and thirteen differences are summed, each missing one as 0; a single
    // NULL term would otherwise make the whole amount NULL.
    QStringList terms;
    for (const char *p : {"fInvStdPrice", "fLaborStdPrice", "fManuFixPrice", "fManuVarPrice", "fOmPrice"})
        terms << QStringLiteral("COALESCE(s.%1, 0)").arg(QString::fromLatin1(p));
    for (const QString &d : difs) terms << QStringLiteral("COALESCE(v.%1, 0)").arg(d);
    // a split without a standard price leaves the row's amount as it was
    c_->execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = p.amount FROM (SELECT s.iQvEnSubID AS id, MAX(%1) AS amount "
                               "FROM Qv_EnSubsidiary_STSub s INNER JOIN bw_CO_EnSubsidiary v ON v.iQvSubID = s.iQvEnSubID "
                               "WHERE s.fInvStdCost IS NOT NULL GROUP BY s.iQvEnSubID) p "
                               "WHERE p.id = Qv_EnSubsidiary.AutoID AND Qv_EnSubsidiary.iYear = ? AND Qv_EnSubsidiary.iMonth = 0")
                    .arg(terms.join(QStringLiteral(" + "))),
                {y});
    // Uses the amount written by the statement before. 100.00 for 3 units with 4 decimals gives a
    // unit cost of 33.3333; with no quantity the amount itself is stored as the cost.
    c_->execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice, "
                               "iInCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END, "
                               "iCalUnitCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END "
                               "WHERE iYear = ? AND iMonth = 0"),
                {dec, dec, y});
    // Cost rows of an earlier run are removed first, so the insert below replaces them instead of
    // adding a second set.
    c_->execute(QStringLiteral("DELETE FROM bw_CO_DispatchListCost WHERE AutoID IN (SELECT AutoID FROM Qv_EnSubsidiary "
                               "WHERE iYear = ? AND iMonth = 0)"),
                {y});
    // Each difference fills five target columns, in the order total, back, bill, sum and unit. The
    // order inside each list has to match the five values appended for it below.
    const QList<QPair<QStringList, QString>> groups = {
        {{"fPriceDif", "fBackPricedif", "fBillPriceDif", "fSumPriceDif", "fUnitPriceDif"}, "fInvPriceDif"},
        {{"fQuantityDif", "fBackQuantitydif", "fBillQuantityDif", "fSumQuantityDif", "fUnitQuantityDif"}, "fInvQuanDif"},
        {{"fLbrPriceDif", "fBackLbrPricedif", "fBillLbrPriceDif", "fSumLbrPriceDif", "fUnitLbrPriceDif"}, "fLbrPriceDif"},
        {{"fLbrQuantityDif", "fBackLbrQuantitydif", "fBillLbrQuantityDif", "fSumLbrQuantityDif", "fUnitLbrQuantityDif"}, "fLbrQuanDif"},
        {{"fSemiLbrDif", "fBackSemiLbrdif", "fBillSemiLbrDif", "fSumSemiLbrDif", "fUnitSemiLbrDif"}, "fLbrSemiDif"},
        {{"fFixManuDif", "fBackFixManudif", "fBillFixManuDif", "fSumFixManuDif", "fUnitFixManuDif"}, "fManuFixPriceDif"},
        {{"fFixManuNumDif", "fBackFixManuNumdif", "fBillFixManuNumDif", "fSumFixManuNumDif", "fUnitFixManuNumDif"}, "fManuFixQuanDif"},
        {{"fSemiFixManuDif", "fBackSemiFixManudif", "fBillSemiFixManuDif", "fSumSemiFixManuDif", "fUnitSemiFixManuDif"}, "fSemiManuFixDif"},
        {{"fVarManuDif", "fBackVarManudif", "fBillVarManuDif", "fSumVarManuDif", "fUnitVarManuDif"}, "fManuVarPriceDif"},
        {{"fVarManuNumDif", "fBackVarManuNumdif", "fBillVarManuNumDif", "fSumVarManuNumDif", "fUnitVarManuNumDif"}, "fManuVarQuanDif"},
        {{"fSemiVarManuDif", "fBackSemiVarManudif", "fBillSemiVarManuDif", "fSumSemiVarManuDif", "fUnitSemiVarManuDif"}, "fSemiManuVarDif"},
        {{"fOMDif", "fBackOMdif", "fBillOMDif", "fSumOMDif", "fUnitOMDif"}, "fOmCostDif"},
        {{"fSemiOMDif", "fBackSemiOMdif", "fBillSemiOMDif", "fSumSemiOMDif", "fUnitSemiOMDif"}, "fSemiOmDif"}};
    // cols and values are parallel lists: the nth name receives the nth value. A column added to
    // one needs its counterpart at the same place in the other.
    QStringList cols = {"AutoID", "InID", "iYear", "cVouType", "iQuantity", "iBackQuantity", "iBillQuantity", "iSumQuantity",
                        "fStdPrice", "fStdBackPrice", "fStdBillPrice", "fStdSumPrice", "fUnitStdPrice",
                        "fStdLbr", "fStdBackLbr", "fStdBillLbr", "fStdSumLbr", "fUnitStdLbr",
                        "fStdFixManu", "fStdBackFixManu", "fStdBillFixManu", "fStdSumFixManu", "fUnitStdFixManu",
                        "fStdVarManu", "fStdBackVarManu", "fStdBillVarManu", "fStdSumVarManu", "fUnitStdVarManu",
                        "fStdOM", "fStdBackOM", "fStdBillOM", "fStdSumOM", "fUnitStdOM"};
    // These values belong to the first eight names, from AutoID to iSumQuantity. The returned and
    // billed quantities start at 0, and the remaining sum equals the opening quantity.
    QStringList values = {"r.AutoID", "r.InID", "r.iYear", "r.cVouType", "r.iAInQuantity", "0", "0", "r.iAInQuantity"};
    // Each cost part gives five values: its standard price, 0 for back, 0 for bill, the price
    // again as sum, and its unit cost.
    for (const auto &[price, unit] : QList<QPair<QString, QString>>{{"fInvStdPrice", "fInvStdCost"}, {"fLaborStdPrice", "fLaborStdCost"},
                                                                     {"fManuFixPrice", "fManuFixCost"}, {"fManuVarPrice", "fManuVarCost"},
                                                                     {"fOmPrice", "fOmCost"}})
        values << "s." + price << "0" << "0" << "s." + price << "s." + unit;
    int holes = 0;
    for (const auto &[names, dif] : groups) {
        cols << names;
        // The unit difference is the whole difference when there is no quantity. Each round() has
        // a placeholder for the number of decimals, which is what holes counts.
        values << "v." + dif << "0" << "0" << "v." + dif
               << QStringLiteral("round(CASE WHEN COALESCE(r.iAInQuantity, 0) = 0 THEN v.%1 ELSE v.%1 * 1.0 / r.iAInQuantity END, ?)").arg(dif);
        ++holes;
    }
    // One copy of dec per counted placeholder; the year comes last because its placeholder stands
    // in the WHERE clause, after the select list.
    db::Params params(holes, dec);
    params << y;
    // Both joins are inner, so an opening row gets a cost row when it has a split row as well as a
    // row in bw_CO_EnSubsidiary.
    c_->execute(QStringLiteral("INSERT INTO bw_CO_DispatchListCost (%1) SELECT %2 FROM Qv_EnSubsidiary r "
                               "INNER JOIN Qv_EnSubsidiary_STSub s ON s.iQvEnSubID = r.AutoID "
                               "INNER JOIN bw_CO_EnSubsidiary v ON v.iQvSubID = r.AutoID WHERE r.iYear = ? AND r.iMonth = 0 "
                               "ORDER BY r.AutoID")
                    .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                params);
}

} // namespace ledgerwick::qc

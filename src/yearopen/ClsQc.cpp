/*
 * Carries the inventory ledger from the old year into the new one. init fixes the years and the
 * opening date, AccHeadset copies the yearly account set-ups, and AccSummary writes the opening
 * rows, voucher type '34' in month 0. AccSummary passes one Carry object through its steps: pooled
 * methods are summed straight into the ledger, while specific identification and the FIFO and LIFO
 * layers go through a stage table that moveStaged empties into it. The order of the steps matters,
 * since later ones read the item keys, row ranges and IDs that earlier ones leave.
 */
#include "yearopen/ClsQc.h"

#include "db/Catalog.h"
#include "db/Tuning.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearSql.h"

#include <QStringList>

namespace yearhinge {

namespace {

const QString kFifo = QStringLiteral("先进先出法");
const QString kLifo = QStringLiteral("后进先出法");
const QString kIndividual = QStringLiteral("个别计价法");

// the batch attributes and document references a layer row copies from its receipt
const QString kExtraColumns = QStringLiteral(
    "cBatchQv, dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, cproordercode, iproorderid, iproorderids, cworkprocode, "
    "cworkprocodedis, cworkcentercode, cworkcentername, cendcode, csaleordercode, isaleorderid, isaleordersid, isaleorderids, "
    "centrustordercode, ientrustorderid, ientrustordersid, cpurordercode, ipurordersid, idlsid, strContractCode, inum, cAssUnit, "
    "exocode, iexrowno, consignmentcode, iconsignmentautoid, cDemandCode, cDemandMemo, cItem_class, cItemCode, cName, cItemCName");

// Fills %1 with each number of the range and puts the alias in front: cFree%1 from 1 to 3 with
// alias "s." gives "s.cFree1, s.cFree2, s.cFree3".
QString numbered(const QString &pattern, int from, int to, const QString &alias = {}) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << alias + pattern.arg(i);
    return out.join(QStringLiteral(", "));
}

QString prefixed(const QString &list, const QString &alias) {
    QStringList out;
    for (const QString &col : list.split(QLatin1Char(','))) out << alias + col.trimmed();
    return out.join(QStringLiteral(", "));
}

// the columns moved from the staging table into the ledger
QString ledgerColumns() {
    // One list serves both to create the stage table and to move its rows, and moveStaged splits
    // it at the commas, so an entry may be nothing but a plain column name. iymonth is left out
    // because moveStaged computes it.
    return QStringLiteral(
               "bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, dKeepDate, iYear, iMonth, iPZID, iPzDate, cPzType, "
               "cPzdigest, cInvHead, cDifHead, cOppHead, cVouType, cPTCode, cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, cVenCode, "
               "cCusCode, cOrderCode, cARVCode, cBillCode, cDLCode, cPSPCode, cProCode, cDepCode, cPersonCode, cHandler, iAInQuantity, "
               "iAOutQuantity, iInCost, iOutCost, iAInPrice, iAOutPrice, cBatchCode, iDebitDifCost, iCreditDifCost, cAccounter, cMaker, "
               "bFlag, bMoneyFlag, bSale, cMemo, %1, cFree1, cFree2, cPZID, %2, noJustQuantity, %3, %4, %5, "
               "psvsid, cCXHDcode, cCXFScode, cSrcVouType, ")
               .arg(numbered(QStringLiteral("cDefine%1"), 1, 10), numbered(QStringLiteral("cDefine%1"), 22, 27),
                    numbered(QStringLiteral("cFree%1"), 3, 10), numbered(QStringLiteral("cDefine%1"), 11, 16),
                    numbered(QStringLiteral("cDefine%1"), 28, 37))
        + kExtraColumns;
}

QString freeColumns(const QString &alias = {}) { return numbered(QStringLiteral("cFree%1"), 1, 10, alias); }

// "free item matched only when the inventory checks it", against the planned-price view
QString checkedFreeMatch(const QString &row, const QString &flags) {
    // For a free item the inventory does not check, the first half of its term holds and the
    // column does not matter; a checked one has to equal the price row's value. The second arg
    // call fills every %3 with the item's number.
    QStringList out;
    for (int i = 1; i <= 10; ++i)
        out << QStringLiteral("(COALESCE(%1.bCheckFree%3, 0) = 0 OR %2.cFree%3 = f.cFree%3)").arg(flags, row).arg(i);
    return out.join(QStringLiteral(" AND "));
}

// A ledger row (alias row) against an item balance key t, NULL as empty; anyDept: a key without
// department matches every department.
QString itemKeyMatch(const QString &row, bool anyDept) {
    // Only the ledger side needs COALESCE, since itemBalances has already turned the NULL keys of
    // t into ''. Warehouse and goods are compared as they stand.
    QStringList same{QStringLiteral("t.cWhCode = %1.cWhCode").arg(row), QStringLiteral("t.cInvCode = %1.cInvCode").arg(row),
                     QStringLiteral("(t.cDepCode = COALESCE(%1.cDepCode, '')%2)").arg(row, anyDept ? QStringLiteral(" OR t.cDepCode = ''") : QString())};
    for (const QString &col : QStringList{QStringLiteral("cInvHead"), QStringLiteral("cBatchQv")} + freeColumns().split(QStringLiteral(", ")))
        same << QStringLiteral("t.%1 = COALESCE(%2.%1, '')").arg(col, row);
    return same.join(QStringLiteral(" AND "));
}

} // namespace

// The context of one AccSummary run: options read once, bound parameters, work-table names and row
// marks. The steps take it by reference, and some fill fields that later ones read, such as the
// pooled range.
struct ClsQc::Carry {
    YearSql sql;
    QString basis;
    bool byInventory = false;
    bool deptKey = false;
    bool commercial = false;
    bool itemCarry = false;
    bool itemSplit = false;  // bItem 1: the item balances go with the pooled rows
    bool stamp = false;      // rows written with the bookkeeping's stamps
    HisMarks marks;
    QString itemKeys;        // keys (without item) that have an item balance
    qint64 pooledFrom = 0;   // this run's pooled quantity rows: AutoID in (from, to]
    qint64 pooledTo = 0;
    // Station and session number, appended to each work table's name to keep the tables of
    // different sessions apart.
    QString suffix;
    QString stage;
    QStringList made;  // work tables to drop at the end
    int staged = 0;    // rows staged so far (the next one's place)

    explicit Carry(db::Connection &c) : sql(c) {}
    QString work(const QString &base) {
        // The name goes straight into SQL text and part of it comes from the login, hence the
        // check. Listing it once in made lets AccSummary drop the table at the end.
        const QString n = base + suffix;
        db::requirePlainIdentifier(n);
        if (!made.contains(n)) made << n;
        return n;
    }
    // the valuation method of a ledger row aliased s (w: its warehouse, i: its inventory)
    QString method(const QString &s = QStringLiteral("s")) const {
        Q_UNUSED(s);
        return byInventory ? QStringLiteral("i.cValueType") : QStringLiteral("w.cWhValueStyle");
    }
    // the rows of row alias s whose method meets the test, found by their key alone
    QString methodIn(const QString &s, const QString &test) const {
        // Tests the code against a subquery instead of joining, so the caller's query needs no
        // further tables. A basis by department falls in the warehouse branch, as in method().
        return byInventory ? QStringLiteral("%1.cInvCode IN (SELECT cInvCode FROM Inventory WHERE cValueType %2)").arg(s, test)
                           : QStringLiteral("%1.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle %2)").arg(s, test);
    }
    // With inner false, a row whose warehouse or goods record is missing stays in the result, with
    // NULL for the method.
    QString methodJoins(const QString &s = QStringLiteral("s"), bool inner = true) const {
        const QString join = inner ? QStringLiteral(" JOIN ") : QStringLiteral(" LEFT JOIN ");
        return join + QStringLiteral("Warehouse w ON w.cWhCode = %1.cWhCode").arg(s) + join
            + QStringLiteral("Inventory i ON i.cInvCode = %1.cInvCode").arg(s);
    }
};

void ClsQc::init(host::HostLogin *l, db::ConnectionPtr connection) {
    initState(l, std::move(connection));
    // The year passed on is the one after the login's. Without its first period there is no
    // opening date, so init throws instead of going on without one.
    setYears(login().iYear() + 1);
    if (!readYearBegin())
        throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.YearOpen.NoPeriod", {QString::number(state().mNewYear)}));
}

bool ClsQc::readYearBegin() {
    QDate begin;
    if (!ReadPeriodDates(state().mNewYear, 1, &begin)) return false;
    mYearBeginDate = begin;
    return true;
}

// The outcome is left in mSameDate, while the return value is false on every path. It also stores
// mFxStartMonth, which AccSummary binds as :fxMonth, so it has to run before that. The flag is set
// for month 1, or for a later month that equals the start of Qv in the old year, such as month 4
// with Qv started in month 4 of that year. AccSummary then needs only one set of item balances.
bool ClsQc::CherkSameDate() {
    ModuleState &s = state();
    s.mFxStartMonth = suite::ClsQvPub::iFxStartMonth(s.mOldYear, conn(), login().cAcc_Id());
    int month = 0, year = 0;
    suite::ClsQvPub::StartMonthYear(month, year, conn(), QStringLiteral("Qv"), login().cAcc_Id());
    if (s.mFxStartMonth == 1 || (s.mFxStartMonth > 1 && year == s.mOldYear && month == s.mFxStartMonth)) s.mSameDate = true;
    return false;
}

// ---- AccHeadset ------------------------------------------------------------------------------

namespace {

// One table to copy. The columns leave out iYear, which AccHeadset supplies, and the filter is
// appended to the year condition, so a filter that is not empty has to begin with AND.
struct SetUp {
    const char *table;
    const char *columns;
    const char *filter;       // beyond the old year
    bool guardByFlag;         // the new year's guard looks at the 'Jq' rows only
    bool payablesOwned;       // skipped once the payables module has a first date
};

const SetUp kSetUps[] = {
    {"Qv_HeadSet",
     "cWhCode, cInvCCode, cInvHead, cDifHead, cOutHead, cInvCode, cEnDispHead, czyHead, cLaborStdCostCode, cManuFixStdCostCode, "
     "cManuVarStdCostCode, cOmCostCode, cLaborStdCostCode1, cManuFixStdCostCode1, cManuVarStdCostCode1, cOmCostCode1, cOiqtCode, "
     "imaterialfeeDifCode, fLaborCostEffRateDifCode, fLaborCostRateDifCode, fManuFixCostEffRateDifCode, fManuFixCostRateDifCode, "
     "fManuVarCostEffRateDifCode, fManuVarCostRateDifCode, fOmCostEDifCode, fSemiLaborDIfCode, fSemiManuFixDIfCode, fSemiManuVarDIfCode, "
     "fSemiOmCostDIfCode, cOutInvDifCode, cOutLaborCostEffRateDifCode, cOutLaborCostRateDifCode, cOutManuFixCostEffRateDifCode, "
     "cOutManuFixCostRateDifCode, cOutManuVarCostEffRateDifCode, cOutManuVarCostRateDifCode, cOutOmCostEDifCode, cOutSemiLaborDIfCode, "
     "cOutSemiManuFixDIfCode, cOutSemiManuVarDIfCode, cOutSemiOmCostDIfCode, cLaborStdCostCode2, cManuFixStdCostCode2, cManuVarStdCostCode2, "
     "cOmCostCode2, cOiqtCode2, cEnInvDifCode, cEnLaborCostEffRateDifCode, cEnLaborCostRateDifCode, cEnManuFixCostEffRateDifCode, "
     "cEnManuFixCostRateDifCode, cEnManuVarCostEffRateDifCode, cEnManuVarCostRateDifCode, cEnOmCostEDifCode, cEnSemiLaborDIfCode, "
     "cEnSemiManuFixDIfCode, cEnSemiManuVarDIfCode, cEnSemiOmCostDIfCode",
     "", false, false},
    {"Qv_OppHead",
     "cRdCode, cInvCCode, cInvCode, cDepCode, cObjCode, cOppHead, cEstHead, cItem_class, cItemCode, cName, cItemCName, cMaterialHead, "
     "cProcessHead, cOLaborStdCostCode, cOManuFixStdCostCode, cOManuVarStdCostCode, cOOmCostCode, cOiqtCode, cOPriceCode, "
     "fLaborCostEffRateDifCode, fLaborCostRateDifCode, fManuFixCostEffRateDifCode, fManuFixCostRateDifCode, fManuVarCostEffRateDifCode, "
     "fManuVarCostRateDifCode, fOmCostEDifCode, fSemiLaborDifCode, fSemiManuFixDifCode, fSemiManuVarDifCode, fSemiOmDifCode, cOTaxRefundCode",
     "", false, false},
    {"Jq_SStyleCode", "cSettleStyle, cexch_name, cCode, cFlag, cBAccount", " AND cflag = 'Jq'", false, false},
    {"Jq_InvCode", "iTag, cKeyCode, cInpCode1, cInpCode2, cInpCode3, cFlag, iTax, cInpCode4, cInpCode5",
     " AND cflag = 'Jq' AND cinpcode1 IS NOT NULL AND iTag IN (1, 2)", false, false},
    {"Qv_DrawbakTaxSet", "cInvCCode, cInvCode, cDrawbackTaxCode", "", false, false},
    {"Qv_OtherAcountSet", "ExciseTaxHead, CustomsDutyHead, AssemblyCostHead, DisAssemblageCostHead, IncomeTaxExitsHead", "", false, false},
    {"Qv_DecReadyHead", "cInvCode, cInvCCode, cDecHead, cFyHead, iActualPrice", "", false, false},
    {"Wastage_sub", "CWSTCode, ccode", "", false, false},
    {"Jq_OppCodeSet",
     "cInvCode, cInvCCode, cCusVendCode, cCusVendCCode, cSaPuTypeCode, cDistrictCode, cexch_name, iTax, cSaIncomeCode, cYjzzsCode, "
     "cSaRetCode, cCmIncomeCode, cExIncomeCode, cSrIncomeCode, cPuCode, cPuTaxCode, cJxszcCode, cExRetCode, cFlag",
     " AND cFlag = 'Jq'", true, true},
    {"Jq_CtrlCodeSet", "cInvCode, cInvCCode, cCusVendCode, cCusVendCCode, cSaPuTypeCode, cDistrictCode, cexch_name, cCtrlCode, cPreCode, cFlag",
     " AND cFlag = 'Jq'", true, true},
};

// "a date" as the options hold one: a typed date or its text in the ISO or slashed form
bool holdsDate(const QVariant &v) {
    // Typed values are judged by their own validity, texts by the formats below. Cutting at the
    // first space removes a time: "2024-1-5 00:00:00" is read as 2024-1-5. An empty option matches
    // no format and so holds no date.
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime) return v.toDate().isValid();
    const QString t = v.toString().trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"})
        if (QDate::fromString(t, QString::fromLatin1(f)).isValid()) return true;
    return false;
}

} // namespace

// The old year's account set-ups become the new year's, table by table, where the new year has
// none yet.
bool ClsQc::AccHeadset(QString &sErr) {
    try {
        db::Connection &c = conn();
        const ModuleState &s = state();
        const bool payablesStarted = holdsDate(GetOptionValue(QStringLiteral("Jq"), QStringLiteral("dJqFirstDate")));
        for (const SetUp &t : kSetUps) {
            if (t.payablesOwned && payablesStarted) continue;
            const QString table = QString::fromLatin1(t.table);
            const QString flag = t.guardByFlag ? QStringLiteral(" AND cFlag = 'Jq'") : QString();
            // The inner LIMIT 1 makes the count 0 or 1, so one row is enough to decide. Because a
            // table that already has rows for the new year is skipped, a second run does not copy
            // them twice. With guardByFlag only 'Jq' rows count, and other rows of the new year do
            // not hinder the copy.
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS x FROM %1 WHERE iYear = ?%2 LIMIT 1) g").arg(table, flag), {s.mNewYear})
                    .toInt()
                > 0)
                continue;
            const QString cols = QString::fromLatin1(t.columns);
            // Reads and writes the same table, but takes only rows of the old year, so the
            // inserted ones are not picked up. The new year is bound first, as the selected iYear,
            // and the old one second, in the condition.
            c.execute(QStringLiteral("INSERT INTO %1 (%2, iYear) SELECT %2, ? FROM %1 WHERE iYear = ?%3").arg(table, cols, QString::fromLatin1(t.filter)),
                      {s.mNewYear, s.mOldYear});
        }
        return true;
    } catch (const std::exception &e) {
        // Only the first line of the error reaches the caller. Nothing is undone here: rows copied
        // for earlier tables are left for the caller to deal with.
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

// ---- AccSummary ------------------------------------------------------------------------------

bool ClsQc::AccSummary(QString &sErr, int bItem) {
    try {
        db::Connection &c = conn();
        ModuleState &s = state();
        // The dates of the opening rows derive from this one, so the run stops here before
        // anything is written.
        if (!mYearBeginDate.isValid()) throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.YearOpen.NoPeriod", {QString::number(s.mNewYear)}));
        Carry k(c);
        // Any edition text other than 工业, an empty one included, counts as commercial and moves
        // the price difference to the credit side in carryPooled.
        k.commercial = GetOptionValue(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).toString() != QStringLiteral("工业");
        k.itemSplit = bItem == 1;
        // The two ways of handling cost items exclude each other: bItem 1 writes item balances as
        // rows of their own, otherwise the option decides whether the pooled rows are grouped by
        // item.
        if (k.itemSplit) CherkSameDate();
        else k.itemCarry = optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bJZByItem")));
        GetLastHisOption(s.mOldYear, k.marks);
        k.basis = GetOptionValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString();
        // Any basis but the one by inventory takes the method from the warehouse, the one by
        // department included; deptKey merely adds the department to the balance key.
        k.byInventory = k.basis == QStringLiteral("按存货核算");
        k.deptKey = k.basis == QStringLiteral("按部门核算");
        k.suffix = login().station() + QString::number(login().sessionNumber());
        k.sql.setInt(QStringLiteral("oldYear"), s.mOldYear);
        k.sql.setInt(QStringLiteral("newYear"), s.mNewYear);
        // Year and month as one number, with month 0 for the opening: 2025 gives 202500.
        k.sql.setInt(QStringLiteral("newMonth0"), s.mNewYear * 100);
        k.sql.setInt(QStringLiteral("qd"), s.mQuanDec);
        k.sql.setInt(QStringLiteral("pd"), s.mPriceDec);
        k.sql.setInt(QStringLiteral("subMark"), k.marks.iSubAutoid);
        k.sql.setInt(QStringLiteral("valuMark"), k.marks.iValuAutoid);
        k.sql.setInt(QStringLiteral("firstYear"), k.marks.firstYear);
        k.sql.setText(QStringLiteral("user"), operatorName());
        k.sql.setDate(QStringLiteral("begin"), mYearBeginDate);
        // Used as the voucher date of carried balances, while their keeping date is the first day
        // itself: 2024-12-31 and 2025-01-01 for a year that begins on the latter.
        k.sql.setDate(QStringLiteral("dayBefore"), mYearBeginDate.addDays(-1));
        k.sql.setInt(QStringLiteral("fxMonth"), s.mFxStartMonth);

        k.stamp = mStampCarried;
        const auto lastRow = [&] { return k.sql.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Subsidiary")).toLongLong(); };
        // Cleared first, so that a run that fails or writes no stamps leaves an empty range. After
        // a stamped run, its ledger rows are those with mStampedFrom < AutoID <= mStampedTo.
        mStampedFrom = mStampedTo = 0;
        const qint64 firstMark = k.stamp ? lastRow() : 0;

        // Has to precede carryIndividual, which subtracts what the remaining links say was issued.
        purgeIndividualLinks();
        // no batch where the inventory keeps none; empty free items and batches as NULL (one pass)
        const QString noBatch = QStringLiteral("(COALESCE(cBatchQv, '') <> '' AND EXISTS (SELECT 1 FROM Inventory b "
                                               "WHERE b.cInvCode = Qv_Subsidiary.cInvCode AND b.bInvBatch = 0))");
        // GROUP BY keeps NULL and '' apart, so a key stored both ways would yield two opening
        // balances; turning '' into NULL makes it one. The WHERE clause names the same cases as
        // the SET list, which leaves rows that need no change unwritten.
        QStringList emptied{QStringLiteral("cBatchQv = CASE WHEN %1 THEN NULL ELSE NULLIF(cBatchQv, '') END").arg(noBatch)};
        QStringList anyEmpty{noBatch, QStringLiteral("cBatchQv = ''")};
        for (int i = 1; i <= 10; ++i) {
            emptied << QStringLiteral("cFree%1 = NULLIF(cFree%1, '')").arg(i);
            anyEmpty << QStringLiteral("cFree%1 = ''").arg(i);
        }
        k.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET %1 WHERE iYear = :oldYear AND (%2)")
                          .arg(emptied.join(QStringLiteral(", ")), anyEmpty.join(QStringLiteral(" OR "))));

        QString balances;
        if (k.itemSplit) {
            // Taken before carryPooled, which needs itemKeys to add rows for keys that have items
            // but no balance of their own. DISTINCT is needed because one key can hold many items.
            balances = itemBalances(k, QStringLiteral("items"), false);
            k.itemKeys = k.work(QStringLiteral("TempQvSubItem"));
            k.sql.createAs(k.itemKeys, QStringLiteral("SELECT DISTINCT cWhCode, cInvCode, cDepCode, cInvHead, %1, cBatchQv FROM %2")
                                            .arg(freeColumns(), balances));
        }
        carryPooled(k);
        // With equal start dates the whole-year balances serve again; otherwise a second table
        // counts from :fxMonth and adds the itemized openings. This comes after carryPooled
        // because the item rows point to the AutoIDs it created.
        if (k.itemSplit) splitPooledRows(k, s.mSameDate ? balances : itemBalances(k, QStringLiteral("itemsFx"), true));
        // Opening rows without an ID get their own AutoID negated, which is distinct for each row:
        // AutoID 5120 gives ID -5120.
        k.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID WHERE cVouType = '34' AND ID IS NULL AND iYear = :newYear"));

        k.stage = k.work(QStringLiteral("Temp_subsidiary_Next"));
        // WHERE 1 = 0 copies the columns but no rows. iStageSeq fixes the order in which
        // moveStaged later writes the ledger.
        k.sql.createAs(k.stage, QStringLiteral("SELECT CAST(0 AS INTEGER) AS iStageSeq, %1 FROM Qv_Subsidiary WHERE 1 = 0").arg(ledgerColumns()));
        carryIndividual(k);
        carryLayers(k);
        // carryIndividual has already dropped its own work table, which is still listed here,
        // hence the if-exists form.
        for (const QString &t : k.made) db::dropTableIfExists(c, t);
        if (k.stamp) {
            mStampedFrom = firstMark;
            mStampedTo = lastRow();
        }
        return true;
    } catch (const std::exception &e) {
        sErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

// Quantity rows of the pooled methods (every method but the three layer methods), then a
// difference row for every key with a price-difference balance, whatever its method.
void ClsQc::carryPooled(Carry &k) {
    // Without a department basis the column is a typed NULL: the balances of all departments merge
    // into one row, and the column list stays the same in both variants.
    const QString dept = k.deptKey ? QStringLiteral("s.cDepCode") : QStringLiteral("CAST(NULL AS VARCHAR(30))");
    const QString items = k.itemCarry ? QStringLiteral("s.cItemCode, s.cName, s.cItem_class, s.cItemCName")
                                      : QStringLiteral("CAST(NULL AS VARCHAR(60)) AS cItemCode, CAST(NULL AS VARCHAR(255)) AS cName, "
                                                       "CAST(NULL AS VARCHAR(20)) AS cItem_class, CAST(NULL AS VARCHAR(60)) AS cItemCName");
    const QString itemGroup = k.itemCarry ? QStringLiteral(", s.cItemCode, s.cName, s.cItem_class, s.cItemCName") : QString();
    const QString deptGroup = k.deptKey ? QStringLiteral(", s.cDepCode") : QString();
    // The old year's closing balance is its movements plus its own opening rows of type '34';
    // other rows of month 0 are left out.
    const QString balance = QStringLiteral("s.iYear = :oldYear AND (s.iMonth > 0 OR (s.iMonth = 0 AND s.cVouType = '34'))");
    const QString method = k.method();
    const QString checks = numbered(QStringLiteral("i.bCheckFree%1"), 1, 10);
    // The planned price of a row: the highest fInvRCost among the price rows that agree in every
    // checked free item. It refers to the alias p, so both inserts have to offer the goods code,
    // the free items and the bCheckFree columns under that alias.
    const QString price = QStringLiteral("(SELECT MAX(f.fInvRCost) FROM InvCheckFreeQv870 f WHERE f.cInvCode = p.cInvCode AND %1)")
                              .arg(checkedFreeMatch(QStringLiteral("p"), QStringLiteral("p")));
    // commonValues has to follow this column list entry by entry. With stamp on, cHandler is added
    // to both, and the user also fills cAccounter, which stays NULL otherwise.
    const QString common = QStringLiteral("bRdFlag, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cDepCode, cInvCode, "
                                          "cItemCode, cName, cItem_class, cItemCName, cAccounter, cMaker, cPZID, %1, cBatchQv, cDefine7%2")
                               .arg(freeColumns(), k.stamp ? QStringLiteral(", cHandler") : QString());
    const QString commonValues = QStringLiteral("1, :dayBefore, :begin, :newYear, 0, :newMonth0, '34', p.cWhCode, p.cDepCode, p.cInvCode, "
                                                "p.cItemCode, p.cName, p.cItem_class, p.cItemCName, %2, :user, '0', %1, p.cBatchQv, NULL%3")
                                     .arg(freeColumns(QStringLiteral("p.")), k.stamp ? QStringLiteral(":user") : QStringLiteral("NULL"),
                                          k.stamp ? QStringLiteral(", :user") : QString());

    // These two decide in HAVING whether a key still has a balance. The amount that is stored is
    // SumM of the select, where each ledger row is rounded to 2 places before adding.
    const QString sumQ = QStringLiteral("round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), :qd)");
    const QString sumM = QStringLiteral("round(SUM(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0)), 2)");
    // the whole old year is read: in table order, not row by row through an index on the year
    const QString yearRead = db::readInTableOrder(k.sql.connection());
    // A template filled in two rounds: the first arg call takes %1 to %6, and the next one fills
    // the lowest markers left, %7 to %11. That lets the item keys below reuse it with another
    // condition and HAVING clause.
    const QString grouped = QStringLiteral(
        "SELECT s.cWhCode, %1 AS cDepCode, s.cInvCode, s.cInvHead, %2, s.cBatchQv, %3, %4 AS SumQ, "
        "SUM(round(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0), 2)) AS SumM "
        "FROM Qv_Subsidiary s%11 WHERE %5 AND %6%7 GROUP BY s.cWhCode%8, s.cInvCode, s.cInvHead, %2, s.cBatchQv%9 HAVING %10")
                                .arg(dept, freeColumns(QStringLiteral("s.")), items, sumQ,
                                     k.methodIn(QStringLiteral("s"), QStringLiteral("NOT IN ('个别计价法', '先进先出法', '后进先出法')")), balance);
    QString source = grouped.arg(QString(), deptGroup, itemGroup, QStringLiteral("%1 <> 0 OR %2 <> 0").arg(sumQ, sumM), yearRead);
    // The item keys hold an empty department unless the basis is by department, while ledger rows
    // still name theirs. So anyDept is true here, and such a key matches the rows of every
    // department.
    if (k.itemSplit) {
        // keys whose balance is nil but whose items are not still get a row of 0 and 0
        const QString withItems = QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 t WHERE %2)").arg(k.itemKeys, itemKeyMatch(QStringLiteral("s"), true));
        source += QStringLiteral(" UNION ALL ")
            + grouped.arg(withItems, deptGroup, itemGroup,
                          QStringLiteral("round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), 2) = 0 AND %1 = 0").arg(sumM), yearRead);
    }
    // The range has to enclose the quantity insert alone, so the second reading comes before the
    // difference rows are written; splitPooledRows relies on it.
    k.pooledFrom = k.sql.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Subsidiary")).toLongLong();
    // The average cost is amount over quantity: 8 pieces worth 100 open at 12.5. The factor 1.0
    // prevents an integer division, and an amount without quantity opens at cost 0. Under 计划价法 and
    // 售价法 the cost is the planned price, yet the amount is still the ledger balance, so cost times
    // quantity need not equal it.
    k.sql.execute(QStringLiteral(
        "INSERT INTO Qv_Subsidiary (%1, cInvHead, iAInQuantity, iInCost, iAInPrice) "
        "SELECT %2, p.cInvHead, p.SumQ, "
        "round(CASE WHEN p.cValueType IN ('计划价法', '售价法') THEN %3 WHEN p.SumQ <> 0 THEN p.SumM * 1.0 / p.SumQ ELSE 0 END, :pd), p.SumM "
        // grouped first, then valued: the method and the checked items follow from the key
        "FROM (SELECT g.*, %4 AS cValueType, %5 FROM (%6) g "
        "JOIN Warehouse w ON w.cWhCode = g.cWhCode JOIN Inventory i ON i.cInvCode = g.cInvCode) p "
        "ORDER BY p.cWhCode, p.cDepCode, p.cInvCode")
                      .arg(common, commonValues, price, method, checks, source));
    k.pooledTo = k.sql.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Subsidiary")).toLongLong();

    // a difference row carries no quantity and no amount; its side follows the edition; rows
    // without a difference add nothing to one
    const QString debit = k.commercial ? QStringLiteral("NULL") : QStringLiteral("p.SumDif");
    const QString credit = k.commercial ? QStringLiteral("-p.SumDif") : QStringLiteral("NULL");
    // Only the old year is read, so the quantity rows just written for the new year do not enter
    // the sums. The LEFT JOIN keeps ledger rows whose goods are missing from Inventory.
    k.sql.execute(QStringLiteral(
        "INSERT INTO Qv_Subsidiary (%1, cDifHead, iInCost, iDebitDifCost, iCreditDifCost) "
        "SELECT %2, p.cDifHead, %3, %4, %5 "
        "FROM (SELECT s.cWhCode, %6 AS cDepCode, s.cInvCode, s.cDifHead, %7, s.cBatchQv, %8, %9, "
        "SUM(round(COALESCE(s.iDebitDifCost, 0) - COALESCE(s.iCreditDifCost, 0), 2)) AS SumDif "
        "FROM Qv_Subsidiary s%13 LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode WHERE %10 "
        "AND (COALESCE(s.iDebitDifCost, 0) <> 0 OR COALESCE(s.iCreditDifCost, 0) <> 0) "
        "GROUP BY s.cWhCode%11, s.cInvCode, s.cDifHead, %7, s.cBatchQv%12, %9 "
        "HAVING round(SUM(COALESCE(s.iDebitDifCost, 0) - COALESCE(s.iCreditDifCost, 0)), 2) <> 0) p "
        "ORDER BY p.cWhCode, p.cDepCode, p.cInvCode")
                      .arg(common, commonValues, price, debit, credit, dept, freeColumns(QStringLiteral("s.")), items, checks, balance,
                           deptGroup, itemGroup, yearRead));
}

// Item balances of the old year per balance key (empty texts for NULL) and cost item, as a work
// table. From the itemized start month on, the itemized openings (but estimates) count as well.
QString ClsQc::itemBalances(Carry &k, const QString &name, bool fromFxMonth) {
    const QString dept = k.deptKey ? QStringLiteral("COALESCE(s.cDepCode, '')") : QStringLiteral("CAST('' AS VARCHAR(30))");
    QStringList key{QStringLiteral("s.cWhCode"), QStringLiteral("s.cInvCode"), dept, QStringLiteral("COALESCE(s.cInvHead, '')")};
    for (int i = 1; i <= 10; ++i) key << QStringLiteral("COALESCE(s.cFree%1, '')").arg(i);
    key << QStringLiteral("COALESCE(s.cBatchQv, '')");
    QStringList named = key;
    // names must run in step with key: entry i is the alias of expression i. The expressions turn
    // NULL into '', so that itemKeyMatch can compare them with plain equality.
    const QStringList names = QStringList{QStringLiteral("cWhCode"), QStringLiteral("cInvCode"), QStringLiteral("cDepCode"), QStringLiteral("cInvHead")}
        + freeColumns().split(QStringLiteral(", ")) + QStringList{QStringLiteral("cBatchQv")};
    for (int i = 0; i < named.size(); ++i) named[i] += QStringLiteral(" AS ") + names[i];
    const QString itemAmount = QStringLiteral("round(SUM(COALESCE(it.iItemInPrice, 0) - COALESCE(it.iItemOutPrice, 0)), 2)");
    // the ledger's quantity decides under a warehouse or department basis, the item's own by inventory
    const QString keep = k.byInventory
        ? QStringLiteral("round(SUM(COALESCE(it.iItemInQuantity, 0) - COALESCE(it.iItemOutQuantity, 0)), 10) <> 0 OR %1 <> 0").arg(itemAmount)
        : QStringLiteral("round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), :qd) <> 0 OR %1 <> 0").arg(itemAmount);
    const QString joins = k.byInventory ? QString() : k.methodJoins(QStringLiteral("s"));
    // The shape shared by both sources: item rows joined to their owner through %4, which is
    // iSubID for the ledger and iSubQCID for the itemized openings.
    const QString half = QStringLiteral(
        "SELECT %1, it.iItemID, it.iItemDetailID, SUM(round(COALESCE(it.iItemInQuantity, 0) - COALESCE(it.iItemOutQuantity, 0), 10)) AS SumQ, "
        "SUM(round(COALESCE(it.iItemInPrice, 0) - COALESCE(it.iItemOutPrice, 0), 2)) AS SumM "
        "FROM %2 it JOIN %3 s ON s.AutoID = it.%4%5 WHERE %6 GROUP BY %7, it.iItemID, it.iItemDetailID HAVING %8");
    const QString group = key.join(QStringLiteral(", "));
    const QString table = k.work(QStringLiteral("TempQCItem") + name);
    if (!fromFxMonth) {
        k.sql.createAs(table, half.arg(named.join(QStringLiteral(", ")), QStringLiteral("Qv_Subsidiary_Item"), QStringLiteral("Qv_Subsidiary"),
                                       QStringLiteral("iSubID"), joins,
                                       QStringLiteral("s.iYear = :oldYear AND (s.iMonth > 0 OR (s.iMonth = 0 AND s.cVouType = '34'))"), group, keep));
        return table;
    }
    const QString ledger = half.arg(named.join(QStringLiteral(", ")), QStringLiteral("Qv_Subsidiary_Item"), QStringLiteral("Qv_Subsidiary"),
                                    QStringLiteral("iSubID"), joins, QStringLiteral("s.iYear = :oldYear AND s.iMonth >= :fxMonth"), group, keep);
    const QString opening = half.arg(named.join(QStringLiteral(", ")), QStringLiteral("Qv_Subsidiary_QC_Item"), QStringLiteral("Qv_Subsidiary_QC"),
                                     QStringLiteral("iSubQCID"), joins, QStringLiteral("s.iYear = :oldYear AND COALESCE(s.cVouType, '') <> '33'"),
                                     group, keep);
    const QString cols = names.join(QStringLiteral(", "));
    // A key and item can come from both halves, so they are added once more: an opening of 60 and
    // movements of 40 give one row of 100.
    k.sql.createAs(table, QStringLiteral("SELECT %1, iItemID, iItemDetailID, SUM(SumQ) AS SumQ, SUM(SumM) AS SumM FROM (%2 UNION ALL %3) b "
                                         "GROUP BY %1, iItemID, iItemDetailID")
                              .arg(cols, ledger, opening));
    return table;
}

// The item balances go onto the quantity rows this run's pooled insert wrote (never a difference
// row or a row of an earlier step), each item's unit cost over the row's quantity.
void ClsQc::splitPooledRows(Carry &k, const QString &balances) {
    k.sql.setInt(QStringLiteral("pooledFrom"), int(k.pooledFrom));
    k.sql.setInt(QStringLiteral("pooledTo"), int(k.pooledTo));
    // Each item row takes its own amount and quantity but divides by the quantity of the whole
    // ledger row: an amount of 50 on a row of 200 gives 0.25. The item costs of a row are thus
    // shares of its cost per unit. A row without quantity gets NULL. anyDept is false, because
    // without a department basis both sides now have an empty department.
    k.sql.execute(QStringLiteral(
        "INSERT INTO Qv_Subsidiary_Item (bRdFlag, iSubID, iItemID, iItemDetailID, iItemInPrice, iItemInQuantity, iItemInCost, iMonth, iYear) "
        "SELECT 1, n.AutoID, t.iItemID, t.iItemDetailID, t.SumM, t.SumQ, "
        "CASE WHEN COALESCE(n.iAInQuantity, 0) <> 0 THEN round(t.SumM * 1.0 / n.iAInQuantity, 10) END, n.iMonth, n.iYear "
        "FROM Qv_Subsidiary n JOIN %1 t ON %2 "
        "WHERE n.AutoID > :pooledFrom AND n.AutoID <= :pooledTo AND n.iYear = :newYear AND n.cVouType = '34' "
        "ORDER BY n.AutoID, t.iItemID, t.iItemDetailID")
                      .arg(balances, itemKeyMatch(QStringLiteral("n"), false)));
}

// A link goes when its issue line is gone or not posted and no ledger row of that issue names
// the linked receipt. Issue documents this database does not keep have no links to purge.
void ClsQc::purgeIndividualLinks() {
    // Where the issue lines of a voucher type are kept: the table, the column that cOutId refers
    // to, and the types as an IN list.
    struct Issue {
        const char *table;
        const char *key;
        const char *types;
    };
    static const Issue issues[] = {
        {"RdRecords01", "AutoID", "('01')"}, {"RdRecords08", "AutoID", "('08')"}, {"RdRecords09", "AutoID", "('09')"},
        {"RdRecords10", "AutoID", "('10')"}, {"RdRecords11", "AutoID", "('11')"}, {"RdRecords32", "AutoID", "('32')"},
        {"SaleBillVouchs", "AutoID", "('27', '26', '2701', '2601', '28', '29')"},
        {"DispatchLists", "iDLsID", "('05', '06', '5', '6')"},
        {"Mz_T_VMIUsedVouchs", "AutoID", "('70')"},
        {"yk_invoicedetail", "AutoID", "('yk26', 'yk27')"},
    };
    db::Connection &c = conn();
    const QStringList kept = db::userTables(c);
    for (const Issue &is : issues) {
        const QString table = QString::fromLatin1(is.table);
        const bool known = kept.contains(table.toLower());
        // A document table without a cbaccounter column cannot show what is posted, so the ledger
        // test alone decides there.
        const bool posted = known && db::columnExists(c, table, QStringLiteral("cbaccounter"));
        // without the document table every such link has lost its issue line
        const QString stillPosted = posted
            ? QStringLiteral("AND NOT EXISTS (SELECT 1 FROM %1 r WHERE r.%2 = Qv_Individual.cOutId AND COALESCE(r.cbaccounter, '') <> '') ")
                  .arg(table, QString::fromLatin1(is.key))
            : QString();
        // A link is deleted only when both searches find nothing: no posted issue line, and no
        // ledger row of the issue whose cBatchCode names the receipt. The receipt may be named by
        // its number, hence the CAST to text, or by the link's cVouchCode.
        c.execute(QStringLiteral("DELETE FROM Qv_Individual WHERE cOutVouType IN %1 %2"
                                 "AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary sub WHERE sub.ID = Qv_Individual.cOutId "
                                 "AND sub.cVouType = Qv_Individual.cOutVouType "
                                 "AND (sub.cBatchCode = CAST(Qv_Individual.cInID AS VARCHAR(30)) OR sub.cBatchCode = Qv_Individual.cVouchCode))")
                      .arg(QString::fromLatin1(is.types), stillPosted));
    }
}

// Specific identification: one row per receipt layer (receipt line and department) that still
// holds quantity or an amount, with its remaining quantity and amount and its receipt's codes.
void ClsQc::carryIndividual(Carry &k) {
    // The work table holds the receipt side: rows without a cBatchCode, since issues name their
    // receipt there. Receipts of all years up to the old one count, because a layer can stay open
    // for years. Rows at or below :subMark are left out, and of the openings only those of
    // :firstYear are read, as later ones would count the same layers again.
    const QString in = k.work(QStringLiteral("QvTmpIndividualIn"));
    // the method found by the row's key (a join over warehouse and inventory walks every inventory
    // on SQLite); the inventory must exist, as the join asked under a warehouse basis
    k.sql.createAs(in, QStringLiteral(
        "SELECT s.AutoID, s.ID, COALESCE(s.cDepCode, '') AS cDep, COALESCE(s.cSrcVouType, s.cVouType) AS voutype, "
        "s.iAInQuantity, s.iAInPrice, s.iAOutQuantity, s.iAOutPrice, s.iInCost, s.iOutCost "
        "FROM Qv_Subsidiary s WHERE COALESCE(s.cBusType, '') <> '假退料' AND %1%2 "
        "AND ((s.iMonth > 0 AND s.iYear <= :oldYear) OR (s.iMonth = 0 AND s.cVouType = '34' AND s.iYear = :firstYear)) "
        "AND s.cBatchCode IS NULL AND (COALESCE(s.iAInQuantity, 0) <> 0 OR COALESCE(s.iAOutQuantity, 0) <> 0) AND s.AutoID > :subMark")
                                   .arg(k.methodIn(QStringLiteral("s"), QStringLiteral("= '个别计价法'")),
                                        k.byInventory ? QString()
                                                      : QStringLiteral(" AND EXISTS (SELECT 1 FROM Inventory i WHERE i.cInvCode = s.cInvCode)")));
    db::createIndexIfMissing(k.sql.connection(), in + QStringLiteral("_a"), in, {QStringLiteral("AutoID")});
    db::analyseWorkTable(k.sql.connection(), in);

    // The key of a layer. Each subquery of remaining is grouped by it before the join, so that
    // several links to one receipt do not multiply its quantity.
    const QString layerKey = QStringLiteral("t.ID, t.voutype, t.cDep");
    const QString same = QStringLiteral("x.ID = %1.ID AND x.voutype = %1.voutype AND x.cDep = %1.cDep");
    // What is left is received minus issued plus returned. A receipt of 100 worth 1000, issues of
    // 60 worth 600 and a return link of -10 with an amount of -100 leave 50 worth 500. Links of
    // type 1 with a negative quantity are the returns, negated in their subquery and therefore
    // added here. The other types count as issued, type 2 with its sign turned.
    const QString remaining = QStringLiteral(
        "SELECT x.ID, x.voutype, x.cDep, x.recv, "
        "x.inq - x.outq - COALESCE(q.q, 0) + COALESCE(r.rq, 0) AS qty, "
        "(CASE WHEN round(x.inm, 2) = 0 THEN 0 ELSE x.inm END) - x.outm - COALESCE(pr.p, 0) + COALESCE(r.rm, 0) AS amt "
        "FROM (SELECT %1, MIN(t.AutoID) AS recv, SUM(COALESCE(t.iAInQuantity, 0)) AS inq, SUM(round(COALESCE(t.iAInPrice, 0), 2)) AS inm, "
        "SUM(COALESCE(t.iAOutQuantity, 0)) AS outq, SUM(round(COALESCE(t.iAOutPrice, 0), 2)) AS outm FROM %2 t GROUP BY %1) x "
        // issued quantity
        "LEFT JOIN (SELECT %1, SUM(CASE WHEN l.cVouType = 2 THEN -l.cQuantity ELSE l.cQuantity END) AS q "
        "FROM Qv_Individual l JOIN %2 t ON t.AutoID = l.cInID WHERE l.cVouType <> 1 GROUP BY %1) q ON %3 "
        // issued amount
        "LEFT JOIN (SELECT %1, SUM(round(CASE WHEN l.cVouType = 2 THEN (CASE WHEN -o.iAInQuantity = -l.cQuantity THEN -o.iAInPrice "
        "ELSE -l.cQuantity * COALESCE(o.iInCost, t.iInCost) END) ELSE o.iAOutPrice END, 2)) AS p "
        "FROM Qv_Individual l JOIN %2 t ON t.AutoID = l.cInID "
        "LEFT JOIN (SELECT DISTINCT ID, cBatchCode, cVouType, cSrcVouType, iAInQuantity, iAInPrice, iInCost, iAOutPrice FROM Qv_Subsidiary "
        "WHERE AutoID > :subMark AND COALESCE(cVouType, '') NOT IN ('24', '30', '20', '21', '33') AND COALESCE(cBatchCode, '') <> '') o "
        "ON o.ID = l.cOutId AND o.cBatchCode = CAST(l.cInID AS VARCHAR(30)) AND COALESCE(o.cSrcVouType, o.cVouType) = l.cOutVouType "
        "WHERE l.cVouType <> 1 GROUP BY %1) pr ON %4 "
        // returned quantity and amount
        "LEFT JOIN (SELECT %1, SUM(-l.cQuantity) AS rq, SUM(-o.iAOutPrice) AS rm FROM Qv_Individual l JOIN %2 t ON t.AutoID = l.cInID "
        "LEFT JOIN (SELECT DISTINCT ID, cBatchCode, cVouType, cSrcVouType, iAOutPrice, iAOutQuantity FROM Qv_Subsidiary "
        "WHERE AutoID > :subMark AND iAOutQuantity < 0 AND cVouType <> '21' AND cVouType <> '20') o "
        "ON o.ID = l.cOutId AND o.cBatchCode = l.cVouchCode WHERE COALESCE(l.cQuantity, 0) < 0 AND l.cVouType = 1 GROUP BY %1) r ON %5")
                                  .arg(layerKey, in, same.arg(QStringLiteral("q")), same.arg(QStringLiteral("pr")),
                                       same.arg(QStringLiteral("r")));

    // Read before the insert: row_number starts at 1, so the new rows take the places after those
    // already staged. With 7 staged, the next is 8.
    const int offset = k.staged;
    // The codes come from recv, the layer's row with the lowest AutoID, while quantity and amount
    // are those of the whole layer. A layer whose quantity is used up but whose amount is not
    // still gets a row, with cost 0.
    k.staged += k.sql.execute(QStringLiteral(
        "INSERT INTO %1 (iStageSeq, iPZID, bFlag, cSrcVouType, bRdFlag, bMoneyFlag, bSale, dKeepDate, iYear, iMonth, cInvHead, cVouType, "
        "cWhCode, cAccDep, cBatchCode, cDepCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, cMaker, cPZID, cVouCode, dVouDate, "
        "%2, ID, cBusType, %3) "
        "SELECT %4 + row_number() OVER (ORDER BY y.ID, y.voutype, y.cDep), rc.iPZID, "
        "CASE WHEN y.voutype = '34' THEN NULL ELSE rc.bFlag END, y.voutype, 1, 0, 0, :begin, :newYear, 0, rc.cInvHead, '34', "
        "rc.cWhCode, rc.cAccDep, rc.cBatchCode, rc.cDepCode, COALESCE(rc.cInvCode, ''), round(y.qty, :qd), "
        "CASE WHEN round(y.qty, :qd) = 0 THEN 0 ELSE round(y.amt * 1.0 / y.qty, :pd) END, round(y.amt, 2), NULL, :user, "
        "CASE WHEN rc.cPZID IS NOT NULL THEN '0' END, rc.cVouCode, :dayBefore, %5, rc.ID, rc.cBusType, %6 "
        "FROM (%7) y JOIN Qv_Subsidiary rc ON rc.AutoID = y.recv "
        "WHERE round(y.qty, :qd) <> 0 OR round(y.amt, 2) <> 0")
                                  .arg(k.stage, freeColumns(), kExtraColumns, QString::number(offset), freeColumns(QStringLiteral("rc.")),
                                       prefixed(kExtraColumns, QStringLiteral("rc.")), remaining));
    db::dropTableIfExists(k.sql.connection(), in);
    // Staged before the move, so that both kinds of row go into the ledger and to the suite's
    // procedure together.
    stageFalseReturns(k, kIndividual);
    moveStaged(k, QStringLiteral("'个别计价法'"));
}

// December false returns of a method's items become receipts of the new year, opposite in sign.
void ClsQc::stageFalseReturns(Carry &k, const QString &method) {
    const int offset = k.staged;
    k.sql.setText(QStringLiteral("method"), method);
    // An issue of -5 worth -40 becomes a receipt of 5 worth 40, with the out columns NULL. Only
    // vouchers of type '11' from month 12 qualify. carryIndividual leaves this business type out
    // of its layers, so the rows are not counted there as well.
    k.staged += k.sql.execute(QStringLiteral(
        "INSERT INTO %1 (iStageSeq, bRdFlag, cBusType, cBusCode, cVouCode, ID, ValueID, JustID, dVouDate, dKeepDate, iYear, iMonth, iPZID, "
        "cVouType, cPTCode, cSTCode, cWhCode, cAccDep, cInvCode, cRdCode, cVenCode, cCusCode, cOrderCode, cARVCode, cBillCode, cDLCode, "
        "cPSPCode, cProCode, cDepCode, cPersonCode, cHandler, iAInQuantity, iAOutQuantity, iInCost, iOutCost, iAInPrice, iAOutPrice, "
        "cBatchCode, iDebitDifCost, iCreditDifCost, cAccounter, cMaker, bFlag, bMoneyFlag, bSale, cMemo, %2, %3, %4, %5, cInvHead, cDifHead) "
        "SELECT %6 + row_number() OVER (ORDER BY s.AutoID), 1, s.cBusType, s.cBusCode, s.cVouCode, s.ID, s.ValueID, s.JustID, s.dVouDate, "
        ":begin, :newYear, 0, s.iPZID, '34', s.cPTCode, s.cSTCode, s.cWhCode, s.cAccDep, s.cInvCode, NULL, s.cVenCode, s.cCusCode, "
        "s.cOrderCode, s.cARVCode, s.cBillCode, s.cDLCode, s.cPSPCode, s.cProCode, s.cDepCode, s.cPersonCode, s.cHandler, "
        "-s.iAOutQuantity, NULL, s.iOutCost, NULL, -s.iAOutPrice, NULL, s.cBatchCode, NULL, NULL, NULL, s.cMaker, s.bFlag, 1, s.bSale, "
        "s.cMemo, %7, %8, %9, %10, s.cInvHead, s.cDifHead "
        "FROM Qv_Subsidiary s%11 WHERE %12 = :method AND s.iMonth = 12 AND s.iYear = :oldYear AND s.cVouType = '11' "
        "AND COALESCE(s.cBusType, '') = '假退料'")
                                  .arg(k.stage, numbered(QStringLiteral("cDefine%1"), 1, 16), numbered(QStringLiteral("cDefine%1"), 22, 37),
                                       freeColumns(), kExtraColumns, QString::number(offset),
                                       numbered(QStringLiteral("cDefine%1"), 1, 16, QStringLiteral("s.")),
                                       numbered(QStringLiteral("cDefine%1"), 22, 37, QStringLiteral("s.")), freeColumns(QStringLiteral("s.")),
                                       prefixed(kExtraColumns, QStringLiteral("s.")), k.methodJoins(QStringLiteral("s"), false), k.method()));
}

// The staged rows go into the ledger in staging order; the suite's procedure is told of them.
void ClsQc::moveStaged(Carry &k, const QString &methodList) {
    // values has to match ledgerColumns() entry by entry, so it is built by walking that list.
    // Names that need no change stand for themselves; with stamp on, the bookkeeping columns are
    // overwritten by the user and '0'.
    QStringList values;
    for (const QString &col : ledgerColumns().split(QLatin1Char(','))) {
        const QString name = col.trimmed();
        // the ledger's flags are never NULL
        if (name == QLatin1String("bFlag") || name == QLatin1String("bMoneyFlag") || name == QLatin1String("bSale"))
            values << QStringLiteral("COALESCE(%1, 0)").arg(name);
        else if (k.stamp && (name == QLatin1String("cAccounter") || name == QLatin1String("cHandler") || name == QLatin1String("cMaker")))
            values << QStringLiteral(":user");
        else if (k.stamp && name == QLatin1String("cPZID")) values << QStringLiteral("'0'");
        else values << name;
    }
    // iymonth is computed to the same form as in the pooled rows: year 2025 and month 0 give
    // 202500.
    k.sql.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1, iymonth) SELECT %2, iYear * 100 + iMonth FROM %3 ORDER BY iStageSeq")
                      .arg(ledgerColumns(), values.join(QStringLiteral(", ")), k.stage));
    ModuleState &s = state();
    // The procedure gets the stage table by name, so the rows may be deleted only after it. The
    // stage has to be empty afterwards, or the next move would write the same rows again.
    suite::Qv_TurnOverNewJustVouch(conn(), s.mOldYear, k.stage, mYearBeginDate.addDays(-1), mYearBeginDate, operatorName(), k.basis,
                                   methodList);
    k.sql.execute(QStringLiteral("DELETE FROM %1").arg(k.stage));
}

// First-in-first-out and last-in-first-out: one row per open receipt layer, and a negative row
// per issue that no receipt layer covered.
void ClsQc::carryLayers(Carry &k) {
    // As in AccSummary's clean-up of the ledger, empty free items become NULL, and only rows that
    // have one are written. The two lambdas build the SET list and the matching condition.
    k.sql.execute(QStringLiteral("UPDATE Qv_Valuationass SET %1 WHERE AutoID > :valuMark AND (%2)")
                      .arg([] {
                          QStringList out;
                          for (int i = 1; i <= 10; ++i) out << QStringLiteral("cFree%1 = NULLIF(cFree%1, '')").arg(i);
                          return out.join(QStringLiteral(", "));
                      }(),
                           [] {
                               QStringList out;
                               for (int i = 1; i <= 10; ++i) out << QStringLiteral("cFree%1 = ''").arg(i);
                               return out.join(QStringLiteral(" OR "));
                           }()));
    // Rows without a receipt date get their amount from cost and quantity, 2.5 times 3 giving 7.5.
    // The selects below read iOPrice where iIPrice is NULL, so it has to be in place first.
    const QString issueAmounts = QStringLiteral("UPDATE Qv_Valuationass SET iOPrice = round(iOCost * iOQuantity, 2) "
                                                "WHERE dIKeepDate IS NULL AND AutoID > :valuMark");
    k.sql.execute(issueAmounts);
    // an open layer inherits the settlement flag of the layer it was split from (read before the update)
    k.sql.execute(QStringLiteral("UPDATE Qv_Valuationass SET cflag = a.cflag FROM (SELECT AutoID, cflag, dODate FROM Qv_Valuationass) a "
                                 "WHERE a.AutoID = Qv_Valuationass.bakid AND Qv_Valuationass.dODate IS NULL AND a.dODate IS NOT NULL "
                                 "AND Qv_Valuationass.cflag IS NULL AND Qv_Valuationass.AutoID > :valuMark"));
    // Must come before the next statement, which looks up these IDs by voucher code: a row without
    // an ID has none to lend to a layer.
    k.sql.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID WHERE ID IS NULL AND cVouType = '34' AND iYear = :newYear"));
    // An open layer without InID takes the highest ID of the '34' rows with its voucher code.
    // Without one, the join on t.ID = v.InID would drop the layer.
    k.sql.execute(QStringLiteral("UPDATE Qv_Valuationass SET InID = o.ID FROM (SELECT cVouCode, MAX(ID) AS ID FROM Qv_Subsidiary "
                                 "WHERE cVouType = '34' GROUP BY cVouCode) o WHERE o.cVouCode = Qv_Valuationass.cIVouCode "
                                 "AND Qv_Valuationass.dODate IS NULL AND Qv_Valuationass.InID IS NULL AND Qv_Valuationass.AutoID > :valuMark"));

    const bool fifoRedBlue = optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bFIFORedBlueCalc")));
    const bool lifoRedBlue = optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bLIFORedBlueCalc")));
    const QString method = k.method();
    // Decides whether types '24' and '30' are admitted. With both options on, reversal stays empty
    // and they count for both methods; with both off they are shut out; with one on, they count
    // only under that method.
    QString reversal;
    if (fifoRedBlue && !lifoRedBlue) reversal = QStringLiteral(" AND (%1 = '先进先出法' OR t.cVouType NOT IN ('24', '30'))").arg(method);
    else if (!fifoRedBlue && lifoRedBlue) reversal = QStringLiteral(" AND (%1 = '后进先出法' OR t.cVouType NOT IN ('24', '30'))").arg(method);
    else if (!fifoRedBlue && !lifoRedBlue) reversal = QStringLiteral(" AND t.cVouType NOT IN ('24', '30')");
    const QString joins = k.methodJoins(QStringLiteral("t"), false);
    const QString dept = k.deptKey ? QStringLiteral("t.cDepCode") : QStringLiteral("NULL");
    // target and common run in step, entry by entry; %1 of common is bMoneyFlag, 0 for receipt
    // layers and 1 for uncovered issues. x supplies quantity and amount, t the codes.
    const QString target = QStringLiteral("cBusType, bRdFlag, bMoneyFlag, bSale, dVouDate, dKeepDate, iYear, iMonth, cInvHead, cVouType, cWhCode, "
                                          "cDepCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, cMaker, cPZID, %1, %2")
                               .arg(freeColumns(), kExtraColumns);
    const QString common = QStringLiteral("t.cBusType, 1, %1, 0, :dayBefore, :begin, :newYear, 0, t.cInvHead, '34', t.cWhCode, %2, t.cInvCode, "
                                          "x.SumQ, CASE WHEN x.SumQ = 0 THEN 0 ELSE round(x.SumM * 1.0 / x.SumQ, :pd) END, x.SumM, NULL, :user, "
                                          "'0', %3, %4");
    // A layer counts as open while either its receipt date or its issue date is missing. Rows at
    // or below :valuMark are left out.
    const QString layerWhere = QStringLiteral("%1 IN ('先进先出法', '后进先出法') AND (t.iMonth > 0 OR (t.iMonth = 0 AND t.cVouType = '34')) "
                                              "AND v.cInvCode = t.cInvCode AND (v.dIKeepDate IS NULL OR v.dOKeepDate IS NULL)%2 "
                                              "AND v.AutoID > :valuMark")
                                   .arg(method, reversal);

    // receipt layers still open
    int offset = k.staged;
    // A layer can match several ledger rows, so the inner select groups by layer and takes the
    // lowest AutoID as sub; the outer join then fetches the codes of that row alone. An opening
    // row is matched by cSrcVouType where it has one, since its own type is just '34'. Quantity
    // and amount come from the receipt side or, where that is NULL, from the issue side.
    k.staged += k.sql.execute(QStringLiteral(
        "INSERT INTO %1 (iStageSeq, bFlag, cSrcVouType, ID, cVouCode, %2) "
        "SELECT %3 + row_number() OVER (ORDER BY x.bakid, x.AutoID), "
        "CASE WHEN x.cInVouType = '34' THEN NULL WHEN COALESCE(x.cflag, '') = '结算' THEN 0 END, x.cInVouType, x.InID, x.cIVouCode, %4 "
        "FROM (SELECT v.AutoID, v.bakid, v.cflag, v.cInVouType, v.InID, v.cIVouCode, MIN(t.AutoID) AS sub, "
        "round(COALESCE(v.iIQuantity, v.iOQuantity, 0), :qd) AS SumQ, COALESCE(v.iIPrice, v.iOPrice, 0) AS SumM "
        "FROM Qv_Valuationass v JOIN Qv_Subsidiary t ON t.ID = v.InID "
        "AND (CASE WHEN t.cVouType = '34' THEN COALESCE(t.cSrcVouType, t.cVouType) ELSE t.cVouType END) = v.cInVouType "
        "AND v.dIKeepDate = t.dKeepDate AND COALESCE(t.iAInQuantity, 0) - COALESCE(t.iAOutQuantity, 0) > 0%5 "
        "WHERE %6 GROUP BY v.AutoID, v.bakid, v.cflag, v.cInVouType, v.InID, v.cIVouCode, v.iIQuantity, v.iOQuantity, v.iIPrice, v.iOPrice) x "
        "JOIN Qv_Subsidiary t ON t.AutoID = x.sub")
                                  .arg(k.stage, target, QString::number(offset),
                                       common.arg(QStringLiteral("0"), dept, freeColumns(QStringLiteral("t.")),
                                                  prefixed(kExtraColumns, QStringLiteral("t."))),
                                       joins, layerWhere));
    k.sql.execute(issueAmounts);

    // issues that no receipt layer covered: negative rows
    offset = k.staged;
    // An issue of 4 worth 30 becomes -4 and -30, and the cost stays positive: -30 / -4 = 7.5.
    // Where iIQuantity is filled it is taken with its own sign. The match on OutID and a net
    // quantity below 0 pick issues, as InID and one above 0 picked receipts.
    k.staged += k.sql.execute(QStringLiteral(
        "INSERT INTO %1 (iStageSeq, %2) "
        "SELECT %3 + row_number() OVER (ORDER BY x.bakid, x.AutoID), %4 "
        "FROM (SELECT v.AutoID, v.bakid, MIN(t.AutoID) AS sub, "
        "round(CASE WHEN v.iIQuantity IS NULL THEN -v.iOQuantity ELSE v.iIQuantity END, :qd) AS SumQ, "
        "CASE WHEN v.iIPrice IS NULL THEN -v.iOPrice ELSE v.iIPrice END AS SumM "
        "FROM Qv_Valuationass v JOIN Qv_Subsidiary t ON t.ID = v.OutID AND t.cVouType = v.cOutVouType "
        "AND v.dOKeepDate = t.dKeepDate AND COALESCE(t.iAInQuantity, 0) - COALESCE(t.iAOutQuantity, 0) < 0%5 "
        "WHERE %6 AND v.iOQuantity IS NOT NULL GROUP BY v.AutoID, v.bakid, v.iIQuantity, v.iOQuantity, v.iIPrice, v.iOPrice) x "
        "JOIN Qv_Subsidiary t ON t.AutoID = x.sub")
                                  .arg(k.stage, target, QString::number(offset),
                                       common.arg(QStringLiteral("1"), dept, freeColumns(QStringLiteral("t.")),
                                                  prefixed(kExtraColumns, QStringLiteral("t."))),
                                       joins, layerWhere));

    // With a method's option on, its false returns are not staged here. Both methods share the
    // stage and are moved together, in one call of the suite's procedure.
    if (!optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bFIFOJTLCalc")))) stageFalseReturns(k, kFifo);
    if (!optionIsTrueText(GetOptionValue(QStringLiteral("Qv"), QStringLiteral("bLIFOJTLCalc")))) stageFalseReturns(k, kLifo);
    moveStaged(k, QStringLiteral("'先进先出法','后进先出法'"));
}

} // namespace yearhinge

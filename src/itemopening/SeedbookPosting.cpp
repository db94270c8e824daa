// The automatic split of work rows into cost items, the check that splits add up, the posting of
// the opening splits into the itemized summary (with the splits of the start month's estimate and
// reversal rows) and its cancel. Every statement runs on the caller's connection inside the view
// object's transaction; the error rows the look-up finds are kept here and written afterwards.
#include "itemopening/SeedbookSO.h"

#include "db/Catalog.h"
#include "db/Command.h"
#include "db/DbError.h"
#include "db/Rounding.h"
#include "db/Tuning.h"
#include "db/Upsert.h"
#include "db/WorkTable.h"
#include "itemopening/SeedbookTables.h"
#include "messages/MessageService.h"
#include "suite/CostItemProcedures.h"
#include "suite/YearOpenProcedures.h"
#include "worktables/clsCreateTmpTable.h"

#include <QScopeGuard>

namespace seedbook {

namespace {

const QString kFuncId = QStringLiteral("Qv_FXQC");
const QString kByWarehouse = QStringLiteral("按仓库核算");
const QString kByDepartment = QStringLiteral("按部门核算");

QString T(const char *base) { return areaTable(QString::fromLatin1(base)); }

QString frees(const QString &alias) {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << QStringLiteral("%1cFree%2").arg(alias).arg(i);
    return out.join(QStringLiteral(", "));
}

// Free items of two sides equal, null read as empty text.
QString freesMatch(const QString &a, const QString &b) {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << QStringLiteral("COALESCE(%1.cFree%3, '') = COALESCE(%2.cFree%3, '')").arg(a, b).arg(i);
    return out.join(QStringLiteral(" AND "));
}

// The item type of a work row (alias a) with its inventory (alias inv).
QString itemType() {
    return QStringLiteral("(CASE WHEN a.cVouType IN ('01', '70', '24', '30', '33') THEN "
                          "(CASE WHEN COALESCE(a.cBusType, '') <> '委外加工' THEN 1 ELSE 2 END) "
                          "ELSE CASE WHEN inv.bSelf = 0 AND inv.bProxyForeign = 1 THEN 2 WHEN inv.bSelf = 0 THEN 1 ELSE 0 END END)");
}

// The look-up request of the work rows in from (which names the work row a): one row per
// inventory, free items (null as empty) and item type. The rows' own columns are made distinct
// first, as they are stored (cheaper than distinct expressions), so that each inventory is read
// once rather than once per work row. The request rows are numbered in key order, so the error
// rows read in their order come alike on both engines.
QString requestInsert(const QString &from) {
    QStringList own, outer;
    for (int i = 1; i <= 10; ++i) {
        own << QStringLiteral("a.cFree%1").arg(i);
        outer << QStringLiteral("COALESCE(x.cFree%1, '')").arg(i);
    }
    return QStringLiteral("INSERT INTO %1 (cinvcode, %2, iItemType) SELECT DISTINCT x.cInvCode, %3, "
                          "COALESCE(CASE WHEN x.cVouType IN ('01', '70', '24', '30', '33') THEN "
                          "(CASE WHEN COALESCE(x.cBusType, '') <> '委外加工' THEN 1 ELSE 2 END) END, "
                          "CASE WHEN inv.bSelf = 0 AND inv.bProxyForeign = 1 THEN 2 WHEN inv.bSelf = 0 THEN 1 ELSE 0 END) "
                          "FROM (SELECT DISTINCT a.cInvCode, %4, a.cVouType, a.cBusType FROM %5) x "
                          "INNER JOIN Inventory inv ON inv.cInvCode = x.cInvCode INNER JOIN Inventory_Sub isub ON isub.cInvSubCode = x.cInvCode "
                          "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12")
        .arg(areaTable(QStringLiteral("Qv_AccountArea_Info")), frees(QString()), outer.join(QStringLiteral(", ")), own.join(QStringLiteral(", ")), from);
}

// The costing basis's key of a summary row (alias) and of a work or ledger row.
QString summaryKey(const QString &basis, const QString &alias) {
    if (basis == kByWarehouse) return QStringLiteral("COALESCE(%1.cWhCode, '')").arg(alias);
    if (basis == kByDepartment) return QStringLiteral("COALESCE(%1.cDepCode, '')").arg(alias);
    return QStringLiteral("''");
}

QString summaryMatch(const QString &basis, const QString &s, const QString &t) {
    return QStringLiteral("%1.cInvCode = %2.cInvCode AND %3 = %4 AND %5 AND COALESCE(%1.cBatchQv, '') = COALESCE(%2.cBatchQv, '')")
        .arg(s, t, summaryKey(basis, s), summaryKey(basis, t), freesMatch(s, t));
}

// Sort memory as for a large sum; the work area's size from a small sample.
db::PlannerSettings postingSettings() { return db::PlannerSettings().sortMemory(64).statisticsSample(10); }

} // namespace

QString SeedbookSO::areaInsert(const QString &rowTable, bool bothSides, const QString &where) const {
    // params: valueStyle, by-inventory, four methods, with bothSides the quantity and price
    // decimals, valueStyle, by-inventory, then the caller's
    const QString method = QStringLiteral("(CASE WHEN ? = ? THEN inv.cValueType ELSE wh.cWhValueStyle END)");
    const QString side = bothSides ? QStringLiteral("round(CASE WHEN s.bRdFlag = 1 THEN s.iAInQuantity ELSE s.iAOutQuantity END, ?), "
                                                    "round(CASE WHEN s.bRdFlag = 1 THEN s.iInCost ELSE s.iOutCost END, ?), "
                                                    "round(CASE WHEN s.bRdFlag = 1 THEN s.iAInPrice ELSE s.iAOutPrice END, 2)")
                                   : QStringLiteral("s.iAInQuantity, s.iInCost, s.iAInPrice");
    QStringList fr;
    for (int i = 1; i <= 10; ++i) fr << QStringLiteral("CASE WHEN COALESCE(inv.bCheckFree%1, 0) = 1 THEN COALESCE(s.cFree%1, '') ELSE '' END").arg(i);
    return QStringLiteral("INSERT INTO %1 (AutoID, cInvCode, %2, cBatchQv, cVouType, cBusType, brdflag, cwhcode, cdepcode, iquantity, iunitprice, "
                          "iprice, cValueStyle, iDebit, iCredit, bMoneyFlag, bSale, bFlag, cBusCode, imaterialfee, psvsid, ipzid) "
                          "SELECT s.AutoID, s.cInvCode, %3, "
                          "CASE WHEN COALESCE(inv.bCheckBatch, 0) = 1 AND %4 IN (?, ?, ?, ?) THEN s.cBatchQv ELSE '' END, "
                          "s.cVouType, s.cBusType, s.bRdFlag, s.cWhCode, s.cDepCode, %5, %4, "
                          "s.iDebitDifCost, s.iCreditDifCost, s.bMoneyFlag, s.bSale, s.bFlag, s.cBusCode, s.imaterialfee, s.psvsid, s.iPZID "
                          "FROM %6 s LEFT JOIN Inventory inv ON inv.cInvCode = s.cInvCode LEFT JOIN Warehouse wh ON wh.cWhCode = s.cWhCode "
                          "WHERE %7")
        .arg(T("Qv_AccountArea"), frees(QString()), fr.join(QStringLiteral(", ")), method, side, rowTable, where);
}

void SeedbookSO::insertAnswerLines(db::Connection &c) {
    // Each handled row takes the answer lines of its request (inventory, free items, item type),
    // written once already priced. The handled rows lead, so each work row is read once and
    // finds its request through the request's index (its free items are stored non-null, so they
    // are compared as they are). Led by the inventories, SQLite read each inventory's work rows
    // again for every answer line.
    QStringList match;
    for (int i = 1; i <= 10; ++i) match << QStringLiteral("q.cFree%1 = COALESCE(a.cFree%1, '')").arg(i);
    suite::insertPricedItemLines(c, QStringLiteral("SELECT a.AreaID, r.iItemDetailID, r.iItemID, r.fRCost, r.fRQuantity, r.AutoID AS ord "
                                                   "FROM %4 g CROSS JOIN %1 a CROSS JOIN Inventory inv CROSS JOIN Inventory_Sub isub "
                                                   "CROSS JOIN %2 q CROSS JOIN %3 r "
                                                   "WHERE a.AreaID = g.AreaID AND inv.cInvCode = a.cInvCode AND isub.cInvSubCode = a.cInvCode "
                                                   "AND q.cinvcode = a.cInvCode AND %5 AND q.iItemType = %6 AND r.ID = q.AutoID")
                                        .arg(T("Qv_AccountArea"), T("Qv_AccountArea_Info"), T("Qv_AccountArea_Info_Item"), T("Qv_GetItemInfoAccID"),
                                             match.join(QStringLiteral(" AND ")), itemType()));
}

void SeedbookSO::storeHandledLines(db::Connection &c, const QString &itemTable, const QString &key, const QString &where) {
    c.execute(QStringLiteral("INSERT INTO %1 (iItemDetailID, iItemID, %2, bRdFlag, iMonth, iYear, iItemInQuantity, iItemInPrice, iItemInCost, "
                             "iItemOutQuantity, iItemOutPrice, iItemOutCost) "
                             "SELECT i.iItemDetailID, i.iItemID, a.AutoID, a.brdflag, CASE WHEN a.cVouType = '61' THEN ? ELSE 0 END, ?, "
                             "CASE WHEN a.brdflag = 1 THEN i.iQuantity END, CASE WHEN a.brdflag = 1 THEN i.iPrice END, "
                             "CASE WHEN a.brdflag = 1 THEN i.iUnitPrice END, CASE WHEN a.brdflag = 0 THEN i.iQuantity END, "
                             "CASE WHEN a.brdflag = 0 THEN i.iPrice END, CASE WHEN a.brdflag = 0 THEN i.iUnitPrice END "
                             "FROM %3 g INNER JOIN %4 a ON a.AreaID = g.AreaID INNER JOIN %5 i ON i.AreaID = a.AreaID%6 "
                             "ORDER BY a.AreaID, i.AutoID")
                  .arg(itemTable, key, T("Qv_GetItemInfoAccID"), T("Qv_AccountArea"), T("Qv_AccountArea_Item"),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
              {month_, year_});
}

void SeedbookSO::indexWorkArea(db::Connection &c) {
    // one of the indexes the call makes tells whether it ran on this work area (all or none of
    // them are there, the call being inside one transaction)
    if (!db::temporaryIndexExists(c, QStringLiteral("IX_Qv_AccountArea_Info_cInvCode")))
        worktables::clsCreateTmpTable().CreateIndexesOfAccArea(c);
}

bool SeedbookSO::LoadSpiltData(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3, int spiltType) {
    requireWorkArea(c);
    const bool ok = SpiltAccountArea(c, spiltType);
    if (lookupFailed_) return false;
    GetDataFromAccountArea(c, dom1, dom2, dom3);
    return ok;
}

bool SeedbookSO::SpiltAccountArea(db::Connection &c, int spiltType) {
    indexWorkArea(c);
    // PostgreSQL would take the never-gathered work area for a few hundred rows; without the
    // rows' own ids it took them for 200 and cleared their stored lines by one index walk per
    // row (5 times as long at 20,000 rows as at 10,000, once the line table had grown)
    db::analyseWorkTable(c, T("Qv_AccountArea"), db::Sample().of({QStringLiteral("AreaID"), QStringLiteral("AutoID")}).smallSample());
    const QString area = T("Qv_AccountArea"), areaItem = T("Qv_AccountArea_Item"), handled = T("Qv_GetItemInfoAccID");
    QString which;
    if (spiltType == 2 || spiltType == 3)
        which = QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM %1 i WHERE i.AreaID = a.AreaID)").arg(areaItem);
    else if (spiltType == 4)
        // only the rows ticked in the page's copy
        which = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM %1 ch WHERE ch.AreaID = a.AreaID AND CAST(ch.SelCol AS VARCHAR(10)) IN ('1', 'True', 'true'))")
                    .arg(ownTable(QStringLiteral("tmpQvChoose")));
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID) SELECT a.AreaID FROM %2 a%3 ORDER BY a.AreaID").arg(handled, area, which));
    c.execute(requestInsert(QStringLiteral("%1 g INNER JOIN %2 a ON a.AreaID = g.AreaID").arg(handled, area)));
    const bool ok = GetItemRefCost(c);
    if (lookupFailed_) return false;
    const OpeningTables t = openingTables(fromQC_);
    if (which.isEmpty()) {
        // every work row is handled: their stored lines by the rows' own ids and all work lines,
        // without the handled list (on PostgreSQL a walk of the lines' index per handled row)
        c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT AutoID FROM %3)").arg(t.items, t.itemKey, area));
        // emptied as a new file: deleted and priced again, the lines' table grew with each split
        db::emptyTemporaryTable(c, areaItem);
    } else {
        c.execute(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM %2 g INNER JOIN %3 a ON a.AreaID = g.AreaID WHERE a.AutoID = %1.%4)")
                      .arg(t.items, handled, area, t.itemKey));
        c.execute(QStringLiteral("DELETE FROM %1 WHERE AreaID IN (SELECT AreaID FROM %2)").arg(areaItem, handled));
    }
    insertAnswerLines(c);
    storeHandledLines(c, t.items, t.itemKey, {});
    for (const char *done : {"Qv_AccountArea_Info", "Qv_AccountArea_Info_Item"}) c.execute(QStringLiteral("DELETE FROM ") + T(done));
    // the list of every row at most: deleted, its dead rows were read again by the next split
    db::emptyTemporaryTable(c, handled);
    if (spiltType == 2) SpiltDifData(c);
    return ok;
}

bool SeedbookSO::GetItemRefCost(db::Connection &c) {
    db::Command cmd(c, QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"));
    cmd.CommandTimeout = 0;
    cmd.Refresh();
    cmd.setParameter(QStringLiteral("@iRollMode"), 0);
    cmd.Execute();
    const QVariant raw = cmd.parameter(QStringLiteral("@iRetCode"));
    const int code = raw.isNull() ? suite::kFxFailed : raw.toInt();
    errorInfo_.clear();
    needShowReport_ = false;
    errorRows_.clear();
    errorsPending_ = false;
    lookupFailed_ = false;
    if (code > 0 && (code & suite::kFxFailed)) {
        errorInfo_ = messages::text("Y6.Qv.Y671.00293");
        lookupFailed_ = true;
        return false;
    }
    errorsPending_ = true;
    auto collect = [&](const char *key, const db::Recordset &rs) {
        for (const auto &row : rs.rows()) {
            QString inv = row.value(0).toString();
            for (int i = 1; i <= 10; ++i) {
                const QString f = row.value(i).toString();
                if (!f.isEmpty()) inv += QStringLiteral("  ") + f;
            }
            const QString cls = row.value(11).toString();
            errorInfo_ = messages::text(QString::fromLatin1(key), {inv, cls});
            errorRows_.append({errorInfo_, row.value(0).toString() + QLatin1Char('@') + cls});
        }
        if (!rs.isEmpty()) needShowReport_ = true;
    };
    if (code > 0 && (code & suite::kFxSomeUnmapped)) {
        collect("Y6.Qv.Y671.00289", c.query(QStringLiteral("SELECT u.cInvCode, %1, inv.cInvCCode FROM %2 u LEFT JOIN Inventory inv ON "
                                                           "inv.cInvCode = u.cInvCode ORDER BY u.cInvCode, %1")
                                                .arg(frees(QStringLiteral("u.")), suite::sessionTableName(QStringLiteral("Kj_tmp_UnFxMap_Inv")))));
        needShowReport_ = true;
    }
    const QString info = T("Qv_AccountArea_Info"), answer = T("Qv_AccountArea_Info_Item");
    collect("Y6.Qv.Y671.00287", c.query(QStringLiteral("SELECT q.cinvcode, %1, inv.cInvCCode FROM %2 q LEFT JOIN Inventory inv ON inv.cInvCode = q.cinvcode "
                                                       "WHERE q.iItemType = 0 AND NOT EXISTS (SELECT 1 FROM %3 r WHERE r.ID = q.AutoID) "
                                                       "ORDER BY q.AutoID")
                                            .arg(frees(QStringLiteral("q.")), info, answer)));
    const QVariant special = c.scalar(QStringLiteral("SELECT iFxDID FROM Kj_FxMapExpDID WHERE iSpecial = 1 AND bInvaild = 0 ORDER BY iFxDID LIMIT 1"));
    collect("Y6.Qv.Y671.00358", c.query(QStringLiteral("SELECT q.cinvcode, %1, inv.cInvCCode FROM %2 q LEFT JOIN Inventory inv ON inv.cInvCode = q.cinvcode "
                                                       "WHERE q.iItemType = 2 AND NOT EXISTS (SELECT 1 FROM %3 r WHERE r.ID = q.AutoID "
                                                       "AND r.iItemDetailID = ?) ORDER BY q.AutoID")
                                            .arg(frees(QStringLiteral("q.")), info, answer),
                                        {special.isNull() ? -1 : special.toInt()}));
    return !needShowReport_;
}

void SeedbookSO::WriteErrorRows(db::Connection &c) {
    if (!errorsPending_) return;
    errorsPending_ = false;
    // no rows to write and none of an earlier run to clear: no transaction
    if (errorRows_.isEmpty() && c.query(QStringLiteral("SELECT 1 FROM kj_tmpresult2 WHERE cFuncID = ? UNION ALL "
                                                       "SELECT 1 FROM kj_tmpresult WHERE cFuncID = ? LIMIT 1"),
                                        {kFuncId, kFuncId})
                                    .isEmpty())
        return;
    c.BeginTrans();
    try {
        c.execute(QStringLiteral("DELETE FROM kj_tmpresult2 WHERE cFuncID = ?"), {kFuncId});
        if (!errorRows_.isEmpty()) {
            db::Statement add(c, QStringLiteral("INSERT INTO kj_tmpresult2 (cFuncID, errMsg, errAt, errLevel, ErrParams) VALUES (?, ?, ?, 0, ?)"));
            for (const ErrorRow &r : errorRows_) add.execute({kFuncId, r.text, QStringLiteral("Y6.Qv.Convolution.002"), r.params});
        }
        c.execute(QStringLiteral("DELETE FROM kj_tmpresult WHERE cFuncID = ?"), {kFuncId});
        if (needShowReport_)
            c.execute(QStringLiteral("INSERT INTO kj_tmpresult (cFuncID, errMsg, errAt, errLevel) SELECT cFuncID, errMsg, errAt, errLevel "
                                     "FROM kj_tmpresult2 WHERE cFuncID = ? ORDER BY AutoID"),
                      {kFuncId});
        c.CommitTrans();
    } catch (...) {
        if (c.inTransaction()) c.RollbackTrans();
        throw;
    }
}

void SeedbookSO::SpiltDifData(db::Connection &c) {
    const QString area = T("Qv_AccountArea"), areaItem = T("Qv_AccountArea_Item"), handled = T("Qv_GetItemInfoAccID");
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID) SELECT a.AreaID FROM %2 a LEFT JOIN %3 i ON i.AreaID = a.AreaID GROUP BY a.AreaID "
                             "HAVING round(SUM(COALESCE(i.iPrice, 0)), 2) <> round(MAX(a.iprice), 2)")
                  .arg(handled, area, areaItem));
    // the current lines become the reference of the new prices
    c.execute(QStringLiteral("UPDATE %1 SET fRCost = CASE WHEN COALESCE(a.iquantity, 0) = 0 THEN %1.iPrice ELSE %1.iPrice * 1.0 / a.iquantity END, "
                             "fRQuantity = CASE WHEN COALESCE(a.iquantity, 0) = 0 THEN NULL ELSE %1.iQuantity * 1.0 / a.iquantity END "
                             "FROM %2 a WHERE a.AreaID = %1.AreaID AND %1.AreaID IN (SELECT AreaID FROM %3)")
                  .arg(areaItem, area, handled));
    suite::Qv_SP_CalItemPriceByAccIDpl(c);
    const OpeningTables t = openingTables(fromQC_);
    c.execute(QStringLiteral("UPDATE %1 SET iItemInPrice = CASE WHEN w.rd = 1 THEN w.iPrice END, iItemInCost = CASE WHEN w.rd = 1 THEN w.iUnitPrice END, "
                             "iItemOutPrice = CASE WHEN w.rd = 0 THEN w.iPrice END, iItemOutCost = CASE WHEN w.rd = 0 THEN w.iUnitPrice END "
                             "FROM (SELECT a.AutoID, a.brdflag AS rd, i.iItemDetailID, i.iPrice, i.iUnitPrice FROM %2 g "
                             "INNER JOIN %3 a ON a.AreaID = g.AreaID INNER JOIN %4 i ON i.AreaID = a.AreaID) w "
                             "WHERE w.AutoID = %1.%5 AND w.iItemDetailID = %1.iItemDetailID")
                  .arg(t.items, handled, area, areaItem, t.itemKey));
    c.execute(QStringLiteral("DELETE FROM ") + handled);
}

bool SeedbookSO::CherkItemToSum(db::Connection &c, bool isAccount, const filter::SqlFragment &where) {
    if (!isAccount) return refillUnbalanced(c, where);
    // before the first read of the work area, so that a missing one is refused with its text
    requireWorkArea(c);
    // the lines' AreaID index, made with the work area, is all the check reads by
    const QString area = T("Qv_AccountArea"), areaItem = T("Qv_AccountArea_Item");
    const QString sums = QStringLiteral("(SELECT AreaID, round(SUM(iPrice), 2) AS fx FROM %1 GROUP BY AreaID)").arg(areaItem);
    // A row is off when its lines (none: 0) and its amount round apart at cents. The lines are
    // summed in the order of their AreaID index, so each row's sum streams out without a sort.
    // A row without lines is off when its amount rounds away from 0, counted as all such rows
    // less those with lines.
    // PostgreSQL must know the work area's size to join it to the sums (taken for a few hundred
    // rows, it was slower than a look-up per row); gathered as the posting would, which then
    // gathers nothing. The posting keeps these settings: the per-row sums fit in memory too
    // (at the server's 4 MB they spilled to files at 20,000 rows).
    postPlanner_ = std::make_unique<db::PlannerBlock>(c, postingSettings());
    db::analyseWorkTable(c, area, db::Sample().of({QStringLiteral("AreaID")}));
    areaGathered_ = true;
    // PostgreSQL sums the lines row by row in the order of their AreaID index: hashed, the
    // 20,000 numeric sums took three times as long. The posting groups by hashing again.
    db::PlannerBlock ordered(c, db::PlannerSettings().noHashGrouping());
    const int off = c.scalar(QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE abs(iprice) >= 0.005) "
                                            "+ COALESCE(SUM(CASE WHEN %3 THEN 1 ELSE 0 END - CASE WHEN abs(x.p) >= 0.005 THEN 1 ELSE 0 END), 0) "
                                            "FROM (SELECT g.s, a.iprice AS p FROM (SELECT AreaID, COALESCE(SUM(iPrice), 0) AS s FROM %2 GROUP BY AreaID) g "
                                            "CROSS JOIN %1 a WHERE a.AreaID = g.AreaID) x")
                                 .arg(area, areaItem, db::roundedApart(c, QStringLiteral("x.s"), QStringLiteral("x.p"), 2)))
                        .toInt();
    ordered.restore();
    // no posting follows a refusal
    areaGathered_ = off == 0;
    if (off == 0) return false;
    postPlanner_.reset();
    const QString page = ownTable(QStringLiteral("PageTempTable"));
    c.execute(QStringLiteral("DELETE FROM ") + page);
    // the rows that do not add up and the rows without lines, numbered from 1 again
    c.execute(QStringLiteral("INSERT INTO %1 (id, AreaID, iquantity, iprice) SELECT row_number() OVER (ORDER BY a.AreaID), a.AreaID, a.iquantity, "
                             "a.iprice FROM %2 a LEFT JOIN %3 it ON it.AreaID = a.AreaID "
                             "WHERE it.AreaID IS NULL OR round(COALESCE(a.iprice, 0), 2) <> it.fx")
                  .arg(page, area, sums));
    dom1Count_ = c.scalar(QStringLiteral("SELECT count(*) FROM ") + page).toInt();
    pageCur_ = 1;
    return true;
}

bool SeedbookSO::Account(db::Connection &c, db::XmlDoc &, db::XmlDoc &, db::XmlDoc &) {
    // the check that passed just before asked already
    if (!areaGathered_) requireWorkArea(c);
    if (!AccountSummaryItem(c, true)) return false;
    SetFxAccountFlag(c, true);
    return true;
}

bool SeedbookSO::UnAccount(db::Connection &c) {
    AccountSummaryItem(c, false);
    SetFxAccountFlag(c, false);
    return true;
}

void SeedbookSO::SetFxAccountFlag(db::Connection &c, bool isAccount) {
    if (isAccount)
        // the year opening may have left the row: it takes the posted values
        db::upsertRow(c, QStringLiteral("AccInformation_Year"),
                      {{QStringLiteral("cSysID"), QStringLiteral("Qv")}, {QStringLiteral("cName"), QStringLiteral("IsFxAccount")}, {QStringLiteral("iYear"), year_}},
                      {{QStringLiteral("cID"), QStringLiteral("01")},
                       {QStringLiteral("cCaption"), QStringLiteral("分项期初是否记账")},
                       {QStringLiteral("cType"), QStringLiteral("integer")},
                       {QStringLiteral("cValue"), QStringLiteral("1")},
                       {QStringLiteral("cDefault"), QStringLiteral("0")},
                       {QStringLiteral("bVisible"), 1},
                       {QStringLiteral("bEnable"), 1}});
    else
        c.execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = ?"), {year_});
}

bool SeedbookSO::AccountSummaryItem(db::Connection &c, bool isAccount) {
    const int m = month_, y = year_;
    if (!isAccount) {
        c.execute(QStringLiteral("DELETE FROM Qv_Summary_Item WHERE iYear = ?"), {y});
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE EXISTS (SELECT 1 FROM Qv_Subsidiary s WHERE s.AutoID = Qv_Subsidiary_Item.iSubID "
                                 "AND s.iYear = ? AND (s.iMonth > ? OR (s.iMonth = ? AND s.cVouType <> '61')))"),
                  {y, m, m});
        return false;
    }
    // The work area's other indexes are left to the steps that read by them: the posting reads
    // the work rows whole and their lines by AreaID (indexed with the work area), and at 20,000
    // rows making them all cost about as much as the posting itself.
    const int m0 = fromQC_ ? m - 1 : 0;
    // the check's settings when it ran just before; they end with the transaction anyway
    const auto release = qScopeGuard([this] { postPlanner_.reset(); });
    if (!postPlanner_) postPlanner_ = std::make_unique<db::PlannerBlock>(c, postingSettings());
    // the two options in one read
    QString basis, pdText;
    for (const auto &row : c.query(QStringLiteral("SELECT cSysID, COALESCE(cValue, cDefault) FROM AccInformation "
                                                  "WHERE (cSysID = 'Qv' AND cName = 'cValueStyle') OR (cSysID = 'Vx' AND cName = 'iStrsPriDecDgt')"))
                              .rows())
        (row.value(0).toString() == QLatin1String("Qv") ? basis : pdText) = row.value(1).toString();
    pdText = pdText.trimmed();
    bool okPd = false;
    const int pd = pdText.toInt(&okPd);
    if (!okPd) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.BadOption", {QStringLiteral("iStrsPriDecDgt"), pdText}));

    const bool byDep = basis == kByDepartment;
    const bool byInv = basis != kByWarehouse && !byDep;
    const QString lineCols = QStringLiteral("iSumID, iItemDetailID, iItemID, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iUnitPrice, iUnitQuantity, "
                                            "iMonth, iYear");
    // the opening month: lines the summary row does not hold yet
    // Asked once: the month usually has no lines yet, and then the per-line test is left out.
    // PostgreSQL planned it as a walk over every line of a detail for each sum (seconds at 20,000
    // rows once the emptied line table's statistics were stale). With it, in the same read, the
    // kinds of start-month ledger rows the steps below work on: mostly there are none, and each
    // step without rows to read is still planned as a pass over the year's ledger.
    const int kinds = ledgerKinds(c, m0);
    const bool monthHasLines = kinds & kMonthHasLines;
    // Each work row meets the summary rows of its key (inventory, costing basis, free items,
    // batch) and its lines are summed per summary row: the same sums as grouping the lines by
    // the key first, without writing and sorting the long key. The inventory must exist, asked
    // per row: joined, it led SQLite's plan into an index walk over the whole work area.
    const QString rowKey = byDep ? QStringLiteral("wh.cDepCode") : QStringLiteral("a.cwhcode");
    // The planner must know the work area's size, and the key beyond the inventory is asked as
    // one test: as thirteen equalities PostgreSQL took them for one matching row in 10^30, walked
    // the lines of each work row by index and sorted every line to sum them. Nothing asks the
    // lines in an order, so the sums are grouped by hashing, under the block's settings.
    if (!areaGathered_) db::analyseWorkTable(c, T("Qv_AccountArea"), db::Sample().of({QStringLiteral("AreaID")}));
    areaGathered_ = false;
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (%1) SELECT t.sid, t.iItemDetailID, t.iItemID, NULL, NULL, t.iNum, NULL, NULL, t.iMoney, "
                             "CASE WHEN COALESCE(t.snum, 0) = 0 THEN NULL ELSE round(t.iMoney * 1.0 / t.snum, ?) END, "
                             "CASE WHEN COALESCE(t.snum, 0) = 0 THEN NULL ELSE round(t.iNum * 1.0 / t.snum, 8) END, ?, ? "
                             "FROM (SELECT summ.AutoID AS sid, summ.iNum AS snum, i.iItemDetailID, i.iItemID, SUM(i.iQuantity) AS iNum, "
                             "SUM(i.iPrice) AS iMoney FROM %2 a %3CROSS JOIN Qv_Summary summ CROSS JOIN %7 i "
                             "WHERE summ.cInvCode = a.cInvCode AND (CASE WHEN %4 = %5 AND %6 "
                             "AND COALESCE(summ.cBatchQv, '') = COALESCE(a.cBatchQv, '') THEN 1 ELSE 0 END) <> 0 "
                             "AND (summ.iDirect = 0 OR summ.iDirect IS NULL) AND summ.iMonth = ? "
                             "AND summ.iYear = ? AND i.AreaID = a.AreaID "
                             "AND EXISTS (SELECT 1 FROM Inventory inv WHERE inv.cInvCode = a.cInvCode) "
                             "GROUP BY summ.AutoID, summ.iNum, i.iItemDetailID, i.iItemID) t%8")
                  .arg(lineCols, T("Qv_AccountArea"), byDep ? QStringLiteral("LEFT JOIN Warehouse wh ON wh.cWhCode = a.cwhcode ") : QString(),
                       summaryKey(basis, QStringLiteral("summ")), byInv ? QStringLiteral("''") : QStringLiteral("COALESCE(%1, '')").arg(rowKey),
                       freesMatch(QStringLiteral("summ"), QStringLiteral("a")), T("Qv_AccountArea_Item"),
                       monthHasLines ? QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM Qv_Summary_Item x WHERE x.iSumID = t.sid "
                                                      "AND x.iItemDetailID = t.iItemDetailID AND x.iItemID = t.iItemID)")
                                     : QString()),
              {pd, m0, y, m0, y});
    // carried into the start month: only to a summary row that month has
    // from the summary rows to their lines, so each side is found through an index
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (%1) SELECT nw.AutoID, bi.iItemDetailID, bi.iItemID, NULL, NULL, bi.iNum, NULL, NULL, bi.iMoney, "
                             "NULL, NULL, nw.iMonth, bi.iYear FROM Qv_Summary base "
                             "INNER JOIN Qv_Summary nw ON nw.iYear = ? AND nw.iMonth = ? AND COALESCE(nw.iDirect, 0) = 0 AND %2 "
                             "INNER JOIN Qv_Summary_Item bi ON bi.iSumID = base.AutoID AND bi.iMonth = ? "
                             "WHERE base.iYear = ? AND base.iMonth = ? AND COALESCE(base.iDirect, 0) = 0 ORDER BY nw.AutoID, bi.AutoID")
                  .arg(lineCols, summaryMatch(basis, QStringLiteral("nw"), QStringLiteral("base"))),
              {y, m, m0, y, m0});

    if (!SpiltEstimateData(c, kinds)) return false;

    // the start month's reversal rows summed per summary key, a temporary table of the session;
    // a null business type counts as none. Without such rows nothing is made.
    if (!(kinds & (kReversals | kMonthEstimates))) return true;
    const QString sums = ownTable(QStringLiteral("FXItem"));
    db::dropTemporaryTable(c, sums);
    QStringList freeCols;
    for (int i = 1; i <= 10; ++i) freeCols << QStringLiteral("cFree%1 VARCHAR(120)").arg(i);
    db::createTemporaryTable(c, sums, QStringLiteral("cInvCode VARCHAR(60), cWhCode VARCHAR(20), cDepCode VARCHAR(20), %1, cBatchQv VARCHAR(120), "
                                                     "iItemDetailID INTEGER, iItemID INTEGER, iINum NUMERIC(38,10), iONum NUMERIC(38,10), "
                                                     "iNum NUMERIC(38,10), iIMoney NUMERIC(38,2), iOMoney NUMERIC(38,2), iMoney NUMERIC(38,2)")
                                          .arg(freeCols.join(QStringLiteral(", "))));
    // the sums meet the summary rows by inventory first
    db::createTemporaryIndex(c, QStringLiteral("IX_FXItem_cInvCode"), sums, {QStringLiteral("cInvCode")});
    // a constant is no grouping key on PostgreSQL
    const auto keyGroup = [&](const QString &key) { return byInv ? QString() : key + QStringLiteral(", "); };
    const QString ledgerKey = byDep ? QStringLiteral("COALESCE(wh.cDepCode, '')") : byInv ? QStringLiteral("''") : QStringLiteral("COALESCE(s.cWhCode, '')");
    QStringList fr;
    for (int i = 1; i <= 10; ++i) fr << QStringLiteral("CASE WHEN COALESCE(inv.bCheckFree%1, 0) = 1 THEN COALESCE(s.cFree%1, '') ELSE '' END").arg(i);
    const QString batch = QStringLiteral("CASE WHEN COALESCE(inv.bCheckBatch, 0) = 1 THEN COALESCE(s.cBatchQv, '') ELSE '' END");
    const int reversals = c.execute(QStringLiteral("INSERT INTO %1 (cInvCode, cWhCode, cDepCode, %2, cBatchQv, iItemDetailID, iItemID, iINum, iIMoney, iONum, iOMoney, iNum, iMoney) "
                             "SELECT s.cInvCode, %3, %4, %5, %6, si.iItemDetailID, si.iItemID, SUM(si.iItemInQuantity), SUM(si.iItemInPrice), "
                             "SUM(si.iItemOutQuantity), SUM(si.iItemOutPrice), SUM(COALESCE(si.iItemInQuantity, 0) - COALESCE(si.iItemOutQuantity, 0)), "
                             "SUM(COALESCE(si.iItemInPrice, 0) - COALESCE(si.iItemOutPrice, 0)) "
                             "FROM Qv_Subsidiary_Item si INNER JOIN Qv_Subsidiary s ON si.iSubID = s.AutoID INNER JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                             "%7WHERE substr(COALESCE(s.cBusType, ''), 1, 2) <> ? AND s.cVouType IN ('24', '61') AND s.iMonth = ? AND s.iYear = ? "
                             "GROUP BY s.cInvCode, si.iItemDetailID, si.iItemID, %8%5, %6")
                  .arg(sums, frees(QString()), byDep ? QStringLiteral("''") : ledgerKey, byDep ? ledgerKey : QStringLiteral("''"),
                       fr.join(QStringLiteral(", ")), batch,
                       byDep ? QStringLiteral("INNER JOIN Warehouse wh ON s.cWhCode = wh.cWhCode ") : QString(), keyGroup(ledgerKey)),
              {QStringLiteral("直运"), m, y});
    if (reversals == 0) {
        db::dropTemporaryTable(c, sums);
        return true;
    }
    // PostgreSQL takes a temporary table it knows nothing of for a few rows, and then matches
    // every sum with every summary row by the long key
    db::analyseWorkTable(c, sums);
    const QString startRows = QStringLiteral("(SELECT S.AutoID AS sid, S.iNum AS snum, t.* FROM Qv_Summary S INNER JOIN %1 t ON %2 "
                                             "WHERE COALESCE(S.iDirect, 0) = 0 AND S.iMonth = ? AND S.iYear = ?)")
                                  .arg(sums, summaryMatch(basis, QStringLiteral("S"), QStringLiteral("t")));
    c.execute(QStringLiteral("UPDATE Qv_Summary_Item SET iIMoney = COALESCE(Qv_Summary_Item.iIMoney, 0) + COALESCE(x.iIMoney, 0), "
                             "iMoney = COALESCE(Qv_Summary_Item.iMoney, 0) + COALESCE(x.iMoney, 0), "
                             "iONum = COALESCE(Qv_Summary_Item.iONum, 0) + COALESCE(x.iONum, 0), "
                             "iOMoney = COALESCE(Qv_Summary_Item.iOMoney, 0) + COALESCE(x.iOMoney, 0), "
                             "iINum = COALESCE(Qv_Summary_Item.iINum, 0) + COALESCE(x.iINum, 0), "
                             "iNum = COALESCE(Qv_Summary_Item.iNum, 0) + COALESCE(x.iNum, 0), "
                             "iUnitQuantity = CASE WHEN COALESCE(x.snum, 0) = 0 THEN NULL "
                             "ELSE round((COALESCE(Qv_Summary_Item.iNum, 0) + COALESCE(x.iNum, 0)) * 1.0 / x.snum, 8) END, "
                             "iUnitPrice = CASE WHEN COALESCE(x.snum, 0) = 0 THEN NULL "
                             "ELSE round(round((COALESCE(Qv_Summary_Item.iMoney, 0) + COALESCE(x.iMoney, 0)) * 1.0 / x.snum, 6), ?) END "
                             "FROM %1 x WHERE Qv_Summary_Item.iSumID = x.sid AND Qv_Summary_Item.iItemDetailID = x.iItemDetailID")
                  .arg(startRows),
              {pd, m, y});
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (%1) SELECT x.sid, x.iItemDetailID, x.iItemID, x.iINum, x.iONum, x.iNum, x.iIMoney, x.iOMoney, "
                             "x.iMoney, NULL, NULL, ?, ? FROM %2 x WHERE NOT EXISTS (SELECT 1 FROM Qv_Summary_Item l WHERE l.iSumID = x.sid "
                             "AND l.iItemDetailID = x.iItemDetailID) ORDER BY x.sid, x.iItemDetailID")
                  .arg(lineCols, startRows),
              {m, y, m, y});
    db::dropTemporaryTable(c, sums);
    return true;
}

int SeedbookSO::ledgerKinds(db::Connection &c, int openingMonth) {
    const int m = month_, y = year_;
    // each kind asked by the ledger index that holds it
    return c.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM Qv_Summary_Item x INNER JOIN Qv_Summary s ON s.AutoID = x.iSumID "
                                   "WHERE s.iYear = ? AND s.iMonth = ?) THEN %1 ELSE 0 END "
                                   "+ CASE WHEN EXISTS (SELECT 1 FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = ? AND cVouType = '61') THEN %2 ELSE 0 END "
                                   "+ CASE WHEN EXISTS (SELECT 1 FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '33') THEN %3 ELSE 0 END "
                                   "+ CASE WHEN EXISTS (SELECT 1 FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = ? AND cVouType = '24') THEN %4 ELSE 0 END")
                        .arg(kMonthHasLines)
                        .arg(kMonthEstimates)
                        .arg(kYearEstimates)
                        .arg(kReversals),
                    {y, openingMonth, y, m, y, y, m})
        .toInt();
}

bool SeedbookSO::SpiltEstimateData(db::Connection &c, int kinds) {
    const int m = month_, y = year_;
    const db::Params methods {valueStyle_, QStringLiteral("按存货核算"), QStringLiteral("全月平均法"), QStringLiteral("移动平均法"), QStringLiteral("先进先出法"),
                              QStringLiteral("后进先出法"), quantityDecimals_, priceDecimals_, valueStyle_, QStringLiteral("按存货核算")};
    db::Params p = methods;
    p << y << m << (fromQC_ ? 1 : 0);
    // the type list ahead of the alternatives lets the year's ledger be read by type
    const QString estimates = QStringLiteral("s.iYear = ? AND s.cVouType IN ('61', '33') AND ((s.cVouType = '61' AND s.iMonth = ?) OR (? = 0 AND s.cVouType = '33'))");
    // Asked first (ledgerKinds): mostly there are none, and the insert, ordered by the rows'
    // ids, reads the year's ledger whole to find none.
    const bool anyEstimate = (kinds & kMonthEstimates) || (!fromQC_ && (kinds & kYearEstimates));
    int added = !anyEstimate ? 0
                             : c.execute(areaInsert(QStringLiteral("Qv_Subsidiary"), true,
                                                    estimates + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_Item si WHERE si.iSubID = s.AutoID) "
                                                                               "ORDER BY s.AutoID")),
                                         p);
    if (fromQC_) {
        p = methods;
        p << y;
        added += c.execute(areaInsert(QStringLiteral("Qv_Subsidiary_QC"), true,
                             QStringLiteral("s.iYear = ? AND s.cVouType = '33' AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_QC_Item si "
                                            "WHERE si.iSubQCID = s.AutoID) ORDER BY s.AutoID")),
                  p);
    }
    const QString area = T("Qv_AccountArea"), areaItem = T("Qv_AccountArea_Item"), handled = T("Qv_GetItemInfoAccID");
    // The work area holds opening rows ("34") only, but for the rows just added: without them
    // the steps over "61" and "33" rows find nothing, and run, they cost passes over every row.
    if (added > 0) {
        // the added rows are split as the split does, by the work area's indexes
        indexWorkArea(c);
        c.execute(QStringLiteral("INSERT INTO %1 (AreaID) SELECT AreaID FROM %2 WHERE cVouType IN ('61', '33') ORDER BY AreaID").arg(handled, area));
    }
    // the request covers every work row, the opening rows too
    c.execute(requestInsert(area + QStringLiteral(" a")));
    if (!GetItemRefCost(c)) return false;
    if (added > 0) {
        insertAnswerLines(c);
        storeHandledLines(c, QStringLiteral("Qv_Subsidiary_Item"), QStringLiteral("iSubID"), fromQC_ ? QStringLiteral("a.cVouType = '61'") : QString());
        if (fromQC_) storeHandledLines(c, QStringLiteral("Qv_Subsidiary_QC_Item"), QStringLiteral("iSubQCID"), QStringLiteral("a.cVouType = '33'"));
    }
    // the month's "24" rows take the negated splits of the estimates they reverse; other months keep theirs
    const bool reversalRows = kinds & kReversals;
    // by the ledger rows' ids, so the line index is used instead of a pass over every line
    if (reversalRows) c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID IN (SELECT s.AutoID FROM Qv_Subsidiary s "
                             "WHERE s.cVouType = '24' AND s.iYear = ? AND s.iMonth = ?)"),
              {y, m});
    const OpeningTables est = openingTables(fromQC_);
    if (reversalRows)
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, bRdFlag, iMonth, iYear, iItemInQuantity, iItemInPrice, iItemInCost) "
                             "SELECT ni.iItemDetailID, ni.iItemID, base.AutoID, base.bRdFlag, base.iMonth, base.iYear, -1 * ni.iItemInQuantity, "
                             "-1 * ni.iItemInPrice, ni.iItemInCost FROM Qv_Subsidiary base INNER JOIN %1 nw ON base.ID = nw.ID "
                             "AND base.cSrcVouType = nw.cSrcVouType INNER JOIN %2 ni ON ni.%3 = nw.AutoID "
                             "WHERE base.cVouType = '24' AND base.iYear = ? AND base.iMonth = ? AND nw.cVouType = '33' AND nw.iYear = ? "
                             "ORDER BY base.AutoID, ni.AutoID")
                  .arg(est.rows, est.items, est.itemKey),
              {y, m, y});
    if (added > 0) {
        c.execute(QStringLiteral("DELETE FROM %1 WHERE AreaID IN (SELECT AreaID FROM %2 WHERE cVouType IN ('61', '33'))").arg(areaItem, area));
        c.execute(QStringLiteral("DELETE FROM %1 WHERE cVouType IN ('61', '33')").arg(area));
    }
    for (const char *done : {"Qv_AccountArea_Info", "Qv_AccountArea_Info_Item", "Qv_GetItemInfoAccID"})
        c.execute(QStringLiteral("DELETE FROM ") + T(done));
    return true;
}

} // namespace seedbook

// Posting of an itemized adjustment voucher: the guards of the view object and the set-based
// statements of the service object, one transaction for the whole.
#include "itemadjust/ProjectAdjustSO.h"
#include "itemadjust/ProjectAdjustVO.h"

#include "db/WorkTable.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"

#include <QRegularExpression>

namespace itemsway {

namespace {

const QString kByWarehouse = QStringLiteral("按仓库核算");
const QString kByInventory = QStringLiteral("按存货核算");

struct Basis {
    bool warehouse = false, department = false;
    explicit Basis(const QString &style) {
        warehouse = style == kByWarehouse;
        // any other value but the inventory basis keys by department, as the other postings do
        department = !warehouse && style != kByInventory;
    }
};

Basis readBasis(db::Connection &c) { return Basis(suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), c)); }

QString plainName(QString name) {
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]"));
    return name.replace(other, QStringLiteral("_"));
}

QString freeColumns(const QString &prefix) {
    QStringList out;
    for (int n = 1; n <= 10; ++n) out << QStringLiteral("%1cFree%2").arg(prefix).arg(n);
    return out.join(QStringLiteral(", "));
}

// A line's free items and batch as the summaries count them: only where the inventory checks
// them, empty for null.
QString countedColumns() {
    QString out;
    for (int n = 1; n <= 10; ++n)
        out += QStringLiteral(", CAST(CASE WHEN I.bCheckFree%1 = 1 THEN COALESCE(L.cFree%1, '') ELSE '' END AS VARCHAR(120)) AS cFree%1").arg(n);
    out += QStringLiteral(", CAST(CASE WHEN I.bCheckBatch = 1 THEN COALESCE(L.cJVBatch, '') ELSE '' END AS VARCHAR(60)) AS cBatchQv");
    return out;
}

// The one matching rule of a work row G and the month's summary rows S (never a direct
// shipment): same inventory, key, free items and batch, empty equal to null.
QString summaryTarget(const Basis &b) {
    QString t = QStringLiteral("SELECT MIN(S.AutoID) FROM Qv_Summary S WHERE S.iYear = ? AND S.iMonth = ? AND COALESCE(S.iDirect, 0) = 0 "
                               "AND S.cInvCode = G.cInvCode");
    if (b.warehouse) t += QStringLiteral(" AND COALESCE(S.cWhCode, '') = COALESCE(G.cWhCode, '')");
    if (b.department) t += QStringLiteral(" AND COALESCE(S.cDepCode, '') = COALESCE(G.cDepCode, '')");
    // free item 1 written as the month index has it, so the look-up goes through it (compared
    // as text on both sides, which SQLite needs to use an index on an expression)
    t += QStringLiteral(" AND CAST(COALESCE(S.cFree1, '') AS VARCHAR(120)) = G.cFree1");
    for (int n = 2; n <= 10; ++n) t += QStringLiteral(" AND COALESCE(S.cFree%1, '') = G.cFree%1").arg(n);
    return t + QStringLiteral(" AND COALESCE(S.cBatchQv, '') = G.cBatchQv");
}

QString keyColumn(const Basis &b) {
    if (b.warehouse) return QStringLiteral(", H.cWhCode AS cWhCode");
    if (b.department) return QStringLiteral(", W.cDepCode AS cDepCode");
    return {};
}

QString keyGroup(const Basis &b) {
    if (b.warehouse) return QStringLiteral(", H.cWhCode");
    if (b.department) return QStringLiteral(", W.cDepCode");
    return {};
}

QString warehouseJoin(const Basis &b) { return b.department ? QStringLiteral(" LEFT JOIN Warehouse W ON W.cWhCode = H.cWhCode") : QString(); }

QString countedGroup() {
    QString out;
    for (int n = 1; n <= 10; ++n) out += QStringLiteral(", CASE WHEN I.bCheckFree%1 = 1 THEN COALESCE(L.cFree%1, '') ELSE '' END").arg(n);
    return out + QStringLiteral(", CASE WHEN I.bCheckBatch = 1 THEN COALESCE(L.cJVBatch, '') ELSE '' END");
}

} // namespace

// ---- service object: the posting statements ----------------------------------------------------

bool ProjectAdjustSO::Account(db::Connection &conn, const host::HostLogin &login, qint64 version, int lines) {
    db::Connection &c = conn;
    const Basis basis = readBasis(c);
    const QString code = code_;
    const int year = login.iYear(), month = login.iMonth();
    const QVariant day = db::dateParam(login.CurDate());
    const QString user = login.cUserName();
    const QString suffix = plainName(suite::ClsQvPub::GetComputerName() + QLatin1Char('_') + suite::ClsQvPub::GetCurrentSessionID());
    const QString amounts = QStringLiteral("FxPostA_") + suffix, items = QStringLiteral("FxPostI_") + suffix;
    const auto changed = [] { return db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.Y671.00194")); };

    // the version the guards read, raised at once: a change since then, or a second posting
    // waiting on this row, is refused
    if (c.execute(QStringLiteral("UPDATE JustInVouch SET zkts = zkts + 1 WHERE cJVCode = ? AND zkts = ?"), {code, version}) != 1)
        throw changed();

    const int written = c.execute(
        QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouType, bMoneyFlag, cInvCode, iOutCost, iAOutPrice, cWhCode, dVouDate, "
                       "iCreditDifCost, iDebitDifCost, cDepCode, cBusType, cBusCode, cVouCode, iPZID, ID, JustID, bFlag, bSale, cMemo, "
                       "dKeepDate, iMonth, cAccounter, cMaker, %1, iYear, cRdCode, cBatchQv) "
                       "SELECT 0, '21', 1, L.cInvCode, NULL, L.iJVPrice, H.cWhCode, H.dJVDate, NULL, NULL, %2, H.cBusType, NULL, "
                       "H.cJVCode, H.ID, L.AutoID, L.AutoID, 0, 0, H.cJVMemo, ?, ?, ?, ?, %3, ?, H.cRdCode, L.cJVBatch "
                       "FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode%4 WHERE H.cJVCode = ?")
            .arg(freeColumns(QString()), basis.department ? QStringLiteral("W.cDepCode") : QStringLiteral("NULL"), freeColumns(QStringLiteral("L.")),
                 warehouseJoin(basis)),
        {day, month, user, user, year, code});
    // every line the guards saw has its ledger row; an emptied voucher posts nothing
    if (written == 0 || written != lines) throw changed();

    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, iItemInQuantity, iItemInPrice, iItemInCost, "
                             "iItemOutQuantity, iItemOutPrice, iItemOutCost, bRdFlag, iMonth, iYear) "
                             "SELECT T.iItemDetailID, T.iItemID, S.AutoID, NULL, NULL, NULL, T.iquantity, T.iPrice, NULL, 0, ?, ? "
                             "FROM JustInVouchs L JOIN Qv_JustInvouchs_Item T ON T.iJustAutoID = L.AutoID "
                             "JOIN Qv_Subsidiary S ON S.cVouCode = L.cJVCode AND S.cVouType = '21' AND S.ID = L.AutoID "
                             "WHERE L.cJVCode = ? AND S.iYear = ? AND S.iMonth = ?"),
              {month, year, code, year, month});

    // amounts per inventory, key, counted free items and batch, each with its summary row
    const QString target = summaryTarget(basis);
    db::createTemporaryTableAs(
        c, amounts,
        QStringLiteral("SELECT G.*, (%1) AS TargetID FROM (SELECT L.cInvCode AS cInvCode%2%3, SUM(COALESCE(L.iJVPrice, 0)) AS iPrice "
                       "FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode LEFT JOIN Inventory I ON I.cInvCode = L.cInvCode%4 "
                       "WHERE H.cJVCode = ? GROUP BY L.cInvCode%5%6) G")
            .arg(target, keyColumn(basis), countedColumns(), warehouseJoin(basis), keyGroup(basis), countedGroup()),
        {year, month, code});
    // all work rows of one summary row together, then one change of that row
    c.execute(QStringLiteral("UPDATE Qv_Summary SET iOMoney = COALESCE(iOMoney, 0) + G.p, iMoney = COALESCE(iMoney, 0) - G.p "
                             "FROM (SELECT TargetID, SUM(iPrice) AS p FROM %1 WHERE TargetID IS NOT NULL GROUP BY TargetID) G "
                             "WHERE G.TargetID = Qv_Summary.AutoID")
                  .arg(amounts));
    c.execute(QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, cDepCode, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, "
                             "iIDif, iODif, iDif, iDirect, %1, bManual, iYear, cBatchQv) "
                             "SELECT %2, G.cInvCode, %3, ?, 0, 0, 0, 0, G.iPrice, -G.iPrice, 0, 0, 0, 0, %4, 0, ?, G.cBatchQv "
                             "FROM %5 G WHERE G.TargetID IS NULL")
                  .arg(freeColumns(QString()), basis.warehouse ? QStringLiteral("G.cWhCode") : QStringLiteral("NULL"),
                       basis.department ? QStringLiteral("G.cDepCode") : QStringLiteral("NULL"), freeColumns(QStringLiteral("G.")), amounts),
              {month, year});
    db::dropTemporaryTable(c, amounts);

    // item amounts and quantities: their summary row exists now (found or just inserted); a
    // line whose inventory is missing takes no part
    db::createTemporaryTableAs(
        c, items,
        QStringLiteral("SELECT G.*, (%1) AS SumID, CAST(NULL AS BIGINT) AS ItemTargetID FROM "
                       "(SELECT T.iItemDetailID, T.iItemID, SUM(COALESCE(T.iPrice, 0)) AS iPrice, SUM(COALESCE(T.iquantity, 0)) AS iquantity, "
                       "L.cInvCode AS cInvCode%2%3 FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode "
                       "JOIN Qv_JustInvouchs_Item T ON T.iJustAutoID = L.AutoID JOIN Inventory I ON I.cInvCode = L.cInvCode%4 "
                       "WHERE H.cJVCode = ? GROUP BY T.iItemDetailID, T.iItemID, L.cInvCode%5%6) G")
            .arg(target, keyColumn(basis), countedColumns(), warehouseJoin(basis), keyGroup(basis), countedGroup()),
        {year, month, code});
    // the item row of each work row, in a statement of its own: written into the statement
    // above, the summary row's look-up went into this one's condition, where no index serves it
    c.execute(QStringLiteral("UPDATE %1 SET ItemTargetID = (SELECT MIN(Q.AutoID) FROM Qv_Summary_Item Q WHERE Q.iSumID = %1.SumID "
                             "AND Q.iItemDetailID = %1.iItemDetailID AND Q.iItemID = %1.iItemID AND Q.iYear = ? AND Q.iMonth = ?) "
                             "WHERE SumID IS NOT NULL")
                  .arg(items),
              {year, month});
    c.execute(QStringLiteral("UPDATE Qv_Summary_Item SET iOMoney = COALESCE(iOMoney, 0) + G.p, iMoney = COALESCE(iMoney, 0) - G.p, "
                             "iONum = COALESCE(iONum, 0) + G.q, iNum = COALESCE(iNum, 0) - G.q "
                             "FROM (SELECT ItemTargetID, SUM(iPrice) AS p, SUM(iquantity) AS q FROM %1 WHERE ItemTargetID IS NOT NULL "
                             "GROUP BY ItemTargetID) G WHERE G.ItemTargetID = Qv_Summary_Item.AutoID")
                  .arg(items));
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iMonth, iYear) "
                             "SELECT SumID, iItemDetailID, iItemID, 0, SUM(iquantity), -SUM(iquantity), 0, SUM(iPrice), -SUM(iPrice), ?, ? "
                             "FROM %1 WHERE ItemTargetID IS NULL AND SumID IS NOT NULL GROUP BY SumID, iItemDetailID, iItemID")
                  .arg(items),
              {month, year});
    db::dropTemporaryTable(c, items);

    c.execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = ?, dKeepDate = ? WHERE cJVCode = ?"), {user, day, code});
    return true;
}

// ---- view object: the guards and the transaction -----------------------------------------------

bool ProjectAdjustVO::CanAccount() {
    bool result = false;
    if (mianBE_) {
        for (const auto &[guid, line] : mianBE_->JustInVouchss()) {
            if (!line->Fileds().value(QStringLiteral("cbaccounter")).isEmpty()) return false;
            result = true;
        }
    }
    if (!CherkPeriod()) result = false;
    return result;
}

bool ProjectAdjustVO::CherkPeriod() {
    if (!mianBE_ || mianBE_->JustInVouchss().empty()) return true;
    db::Connection &c = *conn_;
    const Basis basis = readBasis(c);
    const QString wh = mianBE_->Fileds().value(QStringLiteral("cwhcode"));
    QString key;
    db::Params params{so_->cJVCode()};
    if (basis.warehouse) {
        key = QStringLiteral(" AND S.cWhCode = ?");
        params << wh;
    } else if (basis.department) {
        key = QStringLiteral(" AND S.cDepCode IN (SELECT cDepCode FROM Warehouse WHERE cWhCode = ?)");
        params << wh;
    }
    params << curPeriodYear_ << curPeriod_;
    // the stored lines of the shown voucher (browse: the loaded ones); the first summary row of
    // each of their inventories decides. The first rows are found per inventory by a grouped
    // minimum: a first row by "ORDER BY AutoID LIMIT 1" per line lets PostgreSQL walk the whole
    // summary in key order for every line whose inventory has no row.
    return c.query(QStringLiteral("SELECT 1 FROM Qv_Summary F WHERE F.AutoID IN (SELECT MIN(S.AutoID) FROM Qv_Summary S "
                                  "JOIN (SELECT DISTINCT cInvCode FROM JustInVouchs WHERE cJVCode = ?) L ON S.cInvCode = L.cInvCode "
                                  "WHERE 1 = 1%1 AND S.iYear = ? AND S.iMonth = ? GROUP BY S.cInvCode) AND COALESCE(F.iperiod, 0) = 1 LIMIT 1")
                       .arg(key),
                   params)
        .isEmpty();
}

bool ProjectAdjustVO::CheckLastPostingDate() {
    const db::Recordset rs = conn_->query(QStringLiteral("SELECT (SELECT MAX(dKeepDate) FROM Qv_Subsidiary), (SELECT MAX(dKeepDate) FROM Qv_EnSubsidiary)"));
    QString latest;
    for (int i = 0; i < 2; ++i) {
        const QVariant v = rs.at(0, i);
        if (v.isNull()) continue;
        const QString text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (latest < text) latest = text;
    }
    const auto &l = Module().Login;
    const QString today = l ? l->CurDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    if (today < latest) {
        errorMessage_ = messages::text(QStringLiteral("Y6.Qv.DORVEL.APP.02011126"), {latest});
        return false;
    }
    return true;
}

bool ProjectAdjustVO::CheckBeforeAccount() {
    if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
    if (GetPostedState() != 0) return refuse("Y6.Qv.DORVEL.08018");
    bool result = true;
    const auto &l = Module().Login;
    if (!l || l->iMonth() != curPeriod_ || l->cIYear().toInt() != curPeriodYear_) result = refuse("Y6.Qv.Y671.0098");
    if (!CheckLastPostingDate()) result = false;
    if (!CherkPeriod()) result = refuse("Y6.Qv.DORVEL.07178");
    return result;
}

bool ProjectAdjustVO::Account() {
    errorMessage_.clear();
    if (!mianBE_) BuildEntities();
    if (!CheckBeforeAccount()) return false;
    db::Connection &c = *conn_;
    const auto &l = Module().Login;
    if (!l) return refuse("Y6.Qv.Y671.0098");
    int lines = 0;
    for (const auto &[guid, line] : mianBE_->JustInVouchss())
        if (line->editprop() != QLatin1String("D")) ++lines;
    const qint64 version = mianBE_->Fileds().value(QStringLiteral("zkts")).trimmed().toDouble();
    try {
        db::Transaction tx(c);
        if (!so_->Account(c, *l, version, lines)) return false;
        tx.commit();
    } catch (const std::exception &e) {
        const auto *d = dynamic_cast<const db::DbError *>(&e);
        errorMessage_ = d ? d->text() : QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace itemsway

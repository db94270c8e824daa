// Posting a price adjustment: the checks before it (the period, the saved lines against current
// stock) and the posting itself, every step one set-based statement over the voucher's lines.
#include "pricejust/clsTallow.h"

#include "db/RecordsetXml.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "pricejust/TallowInternal.h"
#include "suite/CostJustServices.h"

namespace pricejust {

using namespace detail;
using messages::text;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// "True"/"False" in any case or a whole number; anything else is refused.
bool strictBoolean(const QVariant &v, const char *name) {
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotABoolean", {QString::fromLatin1(name), t}));
    return n != 0;
}

// ", <masked free item 1>, ..." for a GROUP BY; named adds " AS cFreeN" for a select list.
QString masked(const QString &flags, const QString &row, bool named = false) {
    QString s;
    for (int n = 1; n <= 10; ++n)
        s += QStringLiteral(", ") + usedFree(flags, row, n) + (named ? QStringLiteral(" AS cFree%1").arg(n) : QString());
    return s;
}

QString freeList(const QString &prefix) {
    QString s;
    for (int n = 1; n <= 10; ++n) s += QStringLiteral(", %1cFree%2").arg(prefix).arg(n);
    return s;
}

const QString kFreeColumnsDdl = [] {
    QString s;
    for (int n = 1; n <= 10; ++n) s += QStringLiteral(", cFree%1 VARCHAR(120)").arg(n);
    return s;
}();

// " AND (flag n is 0 OR a's free item n = b's)", nulls as empty texts.
QString sameUsedFrees(const QString &flags, const QString &a, const QString &b) {
    QString s;
    for (int n = 1; n <= 10; ++n)
        s += QStringLiteral(" AND (COALESCE(%1.bCheckFree%4, 0) = 0 OR COALESCE(%2.cFree%4, '') = COALESCE(%3.cFree%4, ''))").arg(flags, a, b).arg(n);
    return s;
}

} // namespace

bool clsTallow::ValidCheck_Account(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn,
                                   QString &AErr) {
    return checkForPosting(AHeadDom, ABodyDom, moLogin, conn, AErr, false);
}

bool clsTallow::checkForPosting(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn,
                                QString &AErr, bool noFreeItems) {
    if (!validateForPosting(AHeadDom, ABodyDom, AErr, conn, noFreeItems)) return false;
    const auto login = moLogin->Login();
    const int month = GetCurrentPeriod(*conn, login->iYear());
    // a month without a period row leaves both at the zero date
    QVariant start = QStringLiteral("1899-12-30"), end = start;
    GetValidStartEndDate(month, moLogin, conn, start, end);
    const QString day = dayText(login->CurDate());
    if (day > end.toString() || day < start.toString()) {
        AErr = text("Y6.Qv.Y671.0098");
        return false;
    }
    return true;
}

// The save's checks in their order: the document's own lines for the checks that need no
// database; those over the database read the saved lines, the ones the posting posts, where
// they are (no copy). A voucher without a key is checked as a save checks it.
bool clsTallow::validateForPosting(const db::XmlDoc &headDoc, const db::XmlDoc &bodyDoc, QString &err, db::ConnectionPtr &conn, bool noFreeItems) {
    const db::Recordset head = headRows(headDoc);
    const QString key = head.isEmpty() || head.indexOf(QStringLiteral("ID")) < 0 ? QString() : head.text(QStringLiteral("ID")).trimmed();
    bool numeric = false;
    const qint64 id = key.toLongLong(&numeric);
    if (!numeric) {
        db::XmlDoc h = headDoc, b = bodyDoc;
        return ValidCheck_Save(h, b, err, conn);
    }
    // the document's lines give only the price after to these checks
    return checkLinesGiven(Check::Save, head, db::domToRecordset(bodyDoc, {QStringLiteral("iCJVACost")}), err) && checkLinesStored(Check::Save, QStringLiteral("CostJustVouchs"), id, err, *conn, noFreeItems)
           && checkDate(head, err);
}

bool clsTallow::headVersionsHold(const db::XmlDoc &head, db::ConnectionPtr &conn) {
    const db::Recordset rs = headRows(head);
    for (int r = 0; r < rs.RecordCount(); ++r)
        if (!CheckTimeStamp(rs.at(r, rs.indexOf(QStringLiteral("ID"))).toString().trimmed().toInt(), rs.at(r, rs.indexOf(QStringLiteral("zkts"))),
                            QStringLiteral("V_Qv_CostJustVouchT"), conn))
            return false;
    return true;
}

bool clsTallow::CanAccount(db::XmlDoc &AHeadDom, db::XmlDoc &, const QString &TempOldTable, const QString &TempNewTable,
                           const QString &ResultTable, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QString &Err) {
    return compareWithStock(AHeadDom, TempOldTable, TempNewTable, ResultTable, moLogin, conn, Err, std::nullopt);
}

bool clsTallow::compareWithStock(db::XmlDoc &AHeadDom, const QString &TempOldTable, const QString &TempNewTable, const QString &ResultTable,
                                 host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QString &Err, std::optional<bool> noFreeItems) {
    db::Connection &c = *conn;
    for (const QString &t : {TempOldTable, TempNewTable, ResultTable}) requireWorkTable(c, t);
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    if (!ValidCheckAccounted(AHeadDom)) {
        Err = text("Y6.Qv.DORVEL.08018");
        return false;
    }
    const db::Recordset head = headRows(AHeadDom);
    const qint64 id = head.isEmpty() ? 0 : head.text(QStringLiteral("ID")).trimmed().toLongLong();
    if (!headVersionsHold(AHeadDom, conn)) {
        Err = text("Y6.Qv.Y671.00194");
        return false;
    }
    // the saved lines, whatever the form holds unsaved
    db::dropTableIfExists(c, TempOldTable);
    c.executeUtility(QStringLiteral("CREATE TABLE %1 AS SELECT ID, cUnitCode AS cWhCode, iNum, cInvCode, iCJVBCost, iCJVACost, iPrice, bRandom%2 "
                                    "FROM CostJustVouchs WHERE ID = ?")
                         .arg(TempOldTable, freeList(QString())),
                     {id});
    db::dropTableIfExists(c, TempNewTable);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(TempNewTable, kResourceColumns));
    const bool plain = noFreeItems ? *noFreeItems : linesTrackNoFreeItem(c, id);
    // the new prices rounded once here: the lines priced from them and the posting's archive
    // prices take them so
    fillRefreshInput(c, TempNewTable, id, digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c), "iStrsPriDecDgt"),
                     plain);
    priceLines(TempNewTable, ResultTable, moLogin, conn, static_cast<int>(id), true,
               {.keysOnly = true, .maskedResource = true, .noFreeItems = plain});
    // the comparison below and the posting's line update look lines up by item and warehouse
    c.execute(QStringLiteral("CREATE INDEX %1_k ON %1 (cInvCode, cUnitCode)").arg(ResultTable));
    c.execute(QStringLiteral("CREATE INDEX %1_k ON %1 (cInvCode, cWhCode)").arg(TempOldTable));
    // the stock side counts only lines of price-valued warehouses (any, costing by inventory):
    // joined where compared rather than copied out first
    db::Params params;
    QString stockSide = QStringLiteral("%1 RT").arg(ResultTable);
    if (basis != kByInventory) {
        stockSide += QStringLiteral(" JOIN Warehouse W ON W.cWhCode = RT.cUnitCode AND W.cWhValueStyle IN (?, ?)");
        params << priceMethods() << priceMethods() << priceMethods();
    }
    // a saved line without stock behind it, or stock that no saved line covers
    const QString match = plain ? QString() : freeItemsMatch(QStringLiteral("I"), QStringLiteral("OT"), QStringLiteral("RT"));
    const QString flags = plain ? QString() : QStringLiteral(" LEFT JOIN Inventory I ON I.cInvCode = OT.cInvCode");
    // each side on its own (no OR around the NOT EXISTS), so the server can take them as anti-joins
    const QString mismatch =
        QStringLiteral("SELECT 1 FROM %1 OT WHERE OT.cWhCode IS NULL UNION ALL SELECT 1 FROM %1 OT%4 "
                       "WHERE NOT EXISTS (SELECT 1 FROM %2 WHERE RT.cUnitCode = OT.cWhCode "
                       "AND RT.cInvCode = OT.cInvCode%3) "
                       "UNION ALL SELECT 1 FROM %2 WHERE RT.cUnitCode IS NULL UNION ALL SELECT 1 FROM %2 WHERE NOT EXISTS "
                       "(SELECT 1 FROM %1 OT%4 WHERE OT.cWhCode = RT.cUnitCode "
                       "AND OT.cInvCode = RT.cInvCode%3) LIMIT 1")
            .arg(TempOldTable, stockSide, match, flags);
    if (c.query(mismatch, params).isEmpty()) return true;
    Err = text("Y6.Qv.Y671.0083") + kLineBreak + QStringLiteral("1.") + text("Y6.Qv.Y671.0084") + kLineBreak + QStringLiteral("2.") +
          text("Y6.Qv.Y671.0085");
    return false;
}

bool clsTallow::DoAccount(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, bool InTrans,
                          QString &Err) {
    db::Connection &c = *conn;
    auto &pub = voucherform::CommonPublic::instance();
    constexpr int kSteps = 10;
    emit postingProgress(0, kSteps);
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    // refused before anything runs, as the checks would refuse it
    digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt"), c), "iStrsQuanDecDgt");
    const int p = digits(ReadOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c), "iStrsPriDecDgt");
    const db::Recordset head = headRows(AHeadDom);
    const QString idText = head.isEmpty() ? QString() : head.text(QStringLiteral("ID")).trimmed();
    const qint64 id = idText.toLongLong();
    const qint64 autoId = head.isEmpty() ? 0 : head.text(QStringLiteral("AutoID")).trimmed().toLongLong();
    const qint64 version = head.isEmpty() ? 0 : QString::number(head.text(QStringLiteral("zkts")).trimmed().toDouble(), 'f', 0).toLongLong();
    db::WorkTables work(c, pub.WorkTableSuffix());
    const QString oldTable = work.name(QStringLiteral("OldTable")), newTable = work.name(QStringLiteral("NewTable_")),
                  resultTable = work.name(QStringLiteral("ResultTable_")), tempTable = work.name(QStringLiteral("TempTable_")),
                  pricesTable = work.name(QStringLiteral("TempQvRCost_"));
    const QStringList tables{oldTable, newTable, resultTable, tempTable, pricesTable};
    auto dropTables = [&] {
        for (const QString &t : tables) db::dropTableIfExists(c, t);
    };
    // after a failure: what can still be dropped (a failed transaction of the caller's refuses all)
    auto dropQuietly = [&] {
        if (c.transactionFailed()) return;
        for (const QString &t : tables) {
            try {
                db::dropTableIfExists(c, t);
            } catch (...) {
            }
        }
    };
    auto refuse = [&](const QString &message) {
        Err = message;
        dropTables();
        return false;
    };

    // the checks: outside the transaction, their errors reach the caller
    try {
        dropTables();
        if (!ValidCheckAccounted(AHeadDom)) return refuse(text("Y6.Qv.DORVEL.08018"));
        if (db::dataRows(ABodyDom).empty()) return refuse(text("Y6.Qv.Y671.0086"));
        // read once for both checks
        const bool plain = linesTrackNoFreeItem(c, id);
        if (!checkForPosting(AHeadDom, ABodyDom, moLogin, conn, Err, plain)) return refuse(Err);
        emit postingProgress(1, kSteps);
        if (!compareWithStock(AHeadDom, oldTable, newTable, resultTable, moLogin, conn, Err, plain))
            return refuse(Err.isEmpty() ? text("Y6.Qv.Y671.0087") : Err);
        if (!headVersionsHold(AHeadDom, conn)) return refuse(text("Y6.Qv.Y671.00194"));
    } catch (...) {
        dropQuietly();
        throw;
    }
    emit postingProgress(2, kSteps);

    const auto login = moLogin->Login();
    const int year = login->iYear(), month = login->iMonth();
    const bool byWarehouse = basis == kByWarehouse, byDepartment = basis != kByInventory && !byWarehouse;
    bool opened = false;
    db::XmlDoc posted;
    try {
        bool standard = strictBoolean(ReadOption(QStringLiteral("Kj"), QStringLiteral("bRLOrST"), c), "bRLOrST");
        const bool split = standard;
        if (standard) {
            // standard costing takes one adjustment of an item a month
            const db::Recordset done = c.query(QStringLiteral("SELECT DISTINCT L.cInvCode FROM CostJustVouchs L JOIN Qv_Subsidiary S "
                                                              "ON S.cInvCode = L.cInvCode AND S.cVouType = '22' AND S.iYear = ? AND S.iMonth = ? "
                                                              "WHERE L.ID = ? ORDER BY L.cInvCode"),
                                               {year, month, id});
            if (!done.isEmpty()) {
                QString m = text("Y6.Qv.DORVEL.01398") + kLineBreak;
                for (int r = 0; r < done.RecordCount(); ++r)
                    m += text("Y6.Qv.DORVEL.00164") + done.at(r, 0).toString() + text("Y6.Qv.Tallow.AdjustedThisMonth") + kLineBreak;
                return refuse(m);
            }
            if (ReadOption(QStringLiteral("Kj"), QStringLiteral("iCyFtMethod"), c).toString().trimmed() == QLatin1String("1")) standard = false;
        }
        // inside the caller's transaction this is a savepoint: a failure undoes the posting alone
        c.BeginTrans();
        opened = true;
        if (!InTrans) ownTransaction_ = true;

        c.execute(QStringLiteral("UPDATE CostJustVouch SET ID = ? WHERE AutoID = ?"), {id, autoId});
        // read again inside the transaction: the statements below read the flags when they run
        const bool plain = linesTrackNoFreeItem(c, id);
        // the price before from the archive. The amount is left to the refresh below: the checks
        // passed, so every line has its stock line there, and the refresh leaves each line with
        // the stock's amount whatever amount it held (an amount from the price before would be
        // overwritten or equal, at three roundings a line)
        c.execute(QStringLiteral("UPDATE CostJustVouchs SET iCJVBCost = P.fInvRCost FROM (SELECT L.AutoID, "
                                 "MAX(V.fInvRCost) AS fInvRCost FROM CostJustVouchs L%1 "
                                 "LEFT JOIN InvCheckFreeQv870 V ON V.cInvCode = L.cInvCode%2 WHERE L.ID = ? GROUP BY L.AutoID) P "
                                 "WHERE P.AutoID = CostJustVouchs.AutoID")
                      .arg(plain ? QString() : QStringLiteral(" LEFT JOIN Inventory I ON I.cInvCode = L.cInvCode"),
                           plain ? QString() : sameUsedFrees(QStringLiteral("I"), QStringLiteral("L"), QStringLiteral("V"))),
                  {id});
        emit postingProgress(3, kSteps);
        // quantities and amounts from current stock
        QString sameFrees;
        for (int n = 1; n <= 10; ++n) sameFrees += QStringLiteral(" AND COALESCE(R.cFree%1, '') = COALESCE(CostJustVouchs.cFree%1, '')").arg(n);
        // a line that already holds the stock's figures is left as it is. The stock lines' price
        // after is rounded to these digits already and their amount to cents: rounded again only
        // where the digits are fewer (a rounding is a formatted print and a parse on SQLite)
        const QString stockAmount = p >= 2 ? QStringLiteral("R.iCJVPrice") : QStringLiteral("round(R.iCJVPrice, %1)").arg(p);
        c.execute(QStringLiteral("UPDATE CostJustVouchs SET iNum = R.iNum, iCJVACost = R.iCJVACost, iPrice = %1 "
                                 "FROM %2 R WHERE CostJustVouchs.ID = ? AND R.cUnitCode = CostJustVouchs.cUnitCode "
                                 "AND R.cInvCode = CostJustVouchs.cInvCode%3 AND (CostJustVouchs.iNum IS DISTINCT FROM R.iNum "
                                 "OR CostJustVouchs.iCJVACost IS DISTINCT FROM R.iCJVACost OR CostJustVouchs.iPrice IS DISTINCT FROM %1)")
                      .arg(stockAmount, resultTable, sameFrees),
                  {id});
        // the marks under the version the checks read
        if (c.execute(QStringLiteral("UPDATE CostJustVouch SET cAccounter = ?, dAccountDate = ?, zkts = zkts + 1 WHERE ID = ? AND zkts = ?"),
                      {login->cUserName(), db::dateParam(login->CurDate()), id, version}) == 0)
            throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.Y671.00194"));
        posted = db::queryToDom(c, QStringLiteral("SELECT *, '' AS editprop FROM V_Qv_CostJustVouchT WHERE ID = ?"), {id});
        emit postingProgress(4, kSteps);

        // one ledger row a line
        const QString cost = standard ? QStringLiteral("iOutCost") : QStringLiteral("iInCost");
        const QString amount = standard ? QStringLiteral("iAOutPrice") : QStringLiteral("iAInPrice");
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouType, bMoneyFlag, cInvCode, %1, %2, cWhCode, dVouDate, iCreditDifCost, "
                                 "iDebitDifCost, cDepCode, cBusType, cBusCode, cVouCode, iPzID, ID, bFlag, bSale, cMemo, dKeepDate, iMonth, "
                                 "cAccounter, cMaker%3, iYear) SELECT %4, '22', 1, L.cInvCode, L.iCJVACost, %5, L.cUnitCode, H.dCJVDate, %6, %7, "
                                 "%8, NULL, NULL, H.cCode, H.AutoID, L.AutoID, 0, 0, H.cMemo, ?, ?, ?, ?%9, ? FROM CostJustVouch H "
                                 "JOIN CostJustVouchs L ON L.ID = H.ID%10 WHERE H.ID = ?")
                      .arg(cost, amount, freeList(QString()), standard ? QStringLiteral("0") : QStringLiteral("1"),
                           standard ? QStringLiteral("-L.iPrice") : QStringLiteral("L.iPrice"), standard ? QStringLiteral("NULL") : QStringLiteral("L.iPrice"),
                           standard ? QStringLiteral("-L.iPrice") : QStringLiteral("NULL"), byDepartment ? QStringLiteral("W.cDepCode") : QStringLiteral("NULL"),
                           freeList(QStringLiteral("L.")))
                      .arg(byDepartment ? QStringLiteral(" LEFT JOIN Warehouse W ON W.cWhCode = L.cUnitCode") : QString()),
                  {db::dateParam(login->CurDate()), month, login->cUserName(), login->cUserName(), year, id});
        emit postingProgress(5, kSteps);

        const QString ledgerRows = QStringLiteral("S.cVouType = '22' AND S.iPzID = (SELECT AutoID FROM CostJustVouch WHERE ID = ?)");
        if (split) {
            QString parts;
            for (int n = 1; n <= 10; ++n)
                parts += QStringLiteral(" AND COALESCE(B.Free%1, '') = CASE WHEN I.bConfigFree%1 = 1 THEN COALESCE(S.cFree%1, '') ELSE '' END").arg(n);
            c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost, "
                                     "fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, dCreateDate) SELECT S.AutoID, S.%1, "
                                     "P.fLaborStdCost, P.fManuFixCost, P.fManuVarCost, P.fOmCost, S.%2, 0, 0, 0, 0, CURRENT_TIMESTAMP "
                                     "FROM Qv_Subsidiary S JOIN bw_CO_CoVersion V ON COALESCE(V.DefaultVer, 0) = 1 "
                                     "JOIN Inventory I ON I.cInvCode = S.cInvCode JOIN bas_part B ON B.InvCode = S.cInvCode%3 "
                                     "JOIN bw_CO_InvStdPrice P ON P.iPartId = B.PartId AND P.CoVersion = V.CoVersion WHERE %4")
                          .arg(cost, amount, parts, ledgerRows),
                      {id});
            c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice, dCreateDate) SELECT S.AutoID, "
                                     "CASE WHEN S.bRdFlag = 1 THEN S.iInCost ELSE S.iOutCost END, "
                                     "CASE WHEN S.bRdFlag = 1 THEN S.iAInPrice ELSE S.iAOutPrice END, CURRENT_TIMESTAMP FROM Qv_Subsidiary S "
                                     "WHERE %1 AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_STSub T WHERE T.iQvSubID = S.AutoID)")
                          .arg(ledgerRows),
                      {id});
        }
        emit postingProgress(6, kSteps);

        // the summary: each group of lines lands on the one row of the login period with its key
        // and free items (the first such row), or on a new row of its own
        const QString unit = byWarehouse ? QStringLiteral("L.cUnitCode") : QStringLiteral("NULL");
        const QString dep = byDepartment ? QStringLiteral("W.cDepCode") : QStringLiteral("NULL");
        // each group's row: the first summary row of the login period per key and free items,
        // taken over the voucher's items only, then joined to the groups (one match at most, so
        // no second grouping over the join; a look-up a group instead made PostgreSQL plan badly)
        QString targetKey = QStringLiteral("S.cInvCode"), targetOn = QStringLiteral("T.cInvCode = G.cInvCode");
        if (byWarehouse) {
            targetKey += QStringLiteral(", COALESCE(S.cWhCode, '')");
            targetOn += QStringLiteral(" AND T.cKey = COALESCE(G.cUnitCode, '')");
        }
        if (byDepartment) {
            targetKey += QStringLiteral(", COALESCE(S.cDepCode, '')");
            targetOn += QStringLiteral(" AND T.cKey = COALESCE(G.cDepCode, '')");
        }
        QString targetColumns = targetKey;
        if (byWarehouse || byDepartment) targetColumns += QStringLiteral(" AS cKey");
        for (int n = 1; n <= 10; ++n) {
            targetKey += QStringLiteral(", COALESCE(S.cFree%1, '')").arg(n);
            targetColumns += QStringLiteral(", COALESCE(S.cFree%1, '') AS cFree%1").arg(n);
            targetOn += QStringLiteral(" AND T.cFree%1 = G.cFree%1").arg(n);
        }
        const QString targets = QStringLiteral("(SELECT %1, MIN(S.AutoID) AS TargetID FROM Qv_Summary S WHERE S.iYear = ? AND S.iMonth = ? "
                                               "AND COALESCE(S.iDirect, 0) = 0 AND S.cInvCode IN (SELECT cInvCode FROM CostJustVouchs WHERE ID = ?) "
                                               "GROUP BY %2) T")
                                    .arg(targetColumns, targetKey);
        const QString groupColumns = QStringLiteral("G.cInvCode, G.cUnitCode, G.cDepCode") + freeList(QStringLiteral("G.")) + QStringLiteral(", G.iPrice");
        // the work tables are made and dropped here, not by WorkTables: nothing may run after the commit
        db::dropTableIfExists(c, oldTable);
        c.execute(QStringLiteral("CREATE TABLE %1 (cInvCode VARCHAR(60), cUnitCode VARCHAR(20), cDepCode VARCHAR(30)%2, iPrice NUMERIC(38,10), "
                                 "TargetID INTEGER)")
                      .arg(oldTable, kFreeColumnsDdl));
        const QString key = byWarehouse ? QStringLiteral(", L.cUnitCode") : byDepartment ? QStringLiteral(", W.cDepCode") : QString();
        QString lineFrees = plain ? QString() : masked(QStringLiteral("I"), QStringLiteral("L"), true);
        if (plain)
            for (int n = 1; n <= 10; ++n) lineFrees += QStringLiteral(", '' AS cFree%1").arg(n);
        const QString lineJoins = (plain ? QString() : QStringLiteral(" LEFT JOIN Inventory I ON I.cInvCode = L.cInvCode"))
                                  + (byDepartment ? QStringLiteral(" LEFT JOIN Warehouse W ON W.cWhCode = L.cUnitCode") : QString());
        c.execute(QStringLiteral("INSERT INTO %1 SELECT %2, T.TargetID FROM (SELECT L.cInvCode, %3 AS cUnitCode, %4 AS cDepCode%5, "
                                 "round(SUM(COALESCE(L.iPrice, 0)), %6) AS iPrice FROM CostJustVouchs L%7 "
                                 "WHERE L.ID = ? GROUP BY L.cInvCode%8%9) G LEFT JOIN %10 ON %11")
                      .arg(oldTable, groupColumns, unit, dep, lineFrees)
                      .arg(p)
                      .arg(lineJoins, key, plain ? QString() : masked(QStringLiteral("I"), QStringLiteral("L")), targets, targetOn),
                  {id, year, month, id});
        const QString receipt = QStringLiteral("iIMoney = COALESCE(iIMoney, 0) + G.iPrice, iIDif = COALESCE(iIDif, 0) - G.iPrice");
        const QString issue = QStringLiteral("iOMoney = COALESCE(iOMoney, 0) - G.iPrice, iODif = COALESCE(iODif, 0) + G.iPrice");
        c.execute(QStringLiteral("UPDATE Qv_Summary SET %1, iMoney = COALESCE(iMoney, 0) + G.iPrice, iDif = COALESCE(iDif, 0) - G.iPrice "
                                 "FROM %2 G WHERE G.TargetID = Qv_Summary.AutoID")
                      .arg(standard ? issue : receipt, oldTable));
        c.execute(QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, cDepCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, "
                                 "iIDif, iODif, iDif, iDirect%1, bManual) SELECT G.cUnitCode, G.cInvCode, G.cDepCode, ?, ?, 0, 0, 0, %2, %3, G.iPrice, "
                                 "%4, %5, -G.iPrice, 0%6, 0 FROM %7 G WHERE G.TargetID IS NULL")
                      .arg(freeList(QString()), standard ? QStringLiteral("0") : QStringLiteral("G.iPrice"),
                           standard ? QStringLiteral("-G.iPrice") : QStringLiteral("0"), standard ? QStringLiteral("0") : QStringLiteral("-G.iPrice"),
                           standard ? QStringLiteral("G.iPrice") : QStringLiteral("0"), freeList(QStringLiteral("G.")), oldTable),
                  {year, month});
        emit postingProgress(7, kSteps);

        // the new prices in the archives: the item's own for items without free items, each
        // combination's, then the average of the combinations for items that track them
        // an item that tracks no free item, its flags read on the row named
        const auto noFreesOf = [](const QString &item) {
            QString out;
            for (int n = 1; n <= 10; ++n) out += QStringLiteral(" AND %1.bCheckFree%2 = 0").arg(item).arg(n);
            return out;
        };
        const QString noFrees = noFreesOf(QStringLiteral("I"));
        QString anyFree;
        for (int n = 1; n <= 10; ++n) anyFree += QStringLiteral("%1COALESCE(cFree%2, '') <> ''").arg(n == 1 ? QString() : QStringLiteral(" OR ")).arg(n);
        // each group's new price from the checks' grouped input (an item and the free items it
        // tracks, the highest price of its lines, rounded to the price digits): the lines
        // refreshed from stock hold that price, so regrouping them gives the same maximum
        // (the voucher's items on file tracking none, the flags need no reading)
        c.execute(QStringLiteral("UPDATE Inventory SET iInvRCost = P.iCJVACost FROM %1 P WHERE P.cInvCode = Inventory.cInvCode%2")
                      .arg(newTable, plain ? QString() : noFreesOf(QStringLiteral("Inventory"))));
        // an item without free items has one group; only items with a sub-item row (most have none)
        c.execute(QStringLiteral("UPDATE Inventory_Sub SET fMaterialCost = P.c FROM (SELECT P.cInvCode, P.iCJVACost AS c "
                                 "FROM %1 P%2 WHERE P.cInvCode IN (SELECT cInvSubCode FROM Inventory_Sub)) P "
                                 "WHERE P.cInvCode = Inventory_Sub.cInvSubCode")
                      .arg(newTable, plain ? QString() : QStringLiteral(" JOIN Inventory I ON I.cInvCode = P.cInvCode") + noFrees));
        QString combination;
        for (int n = 1; n <= 10; ++n)
            combination += QStringLiteral(" AND (COALESCE(I.bCheckFree%1, 0) = 0 OR COALESCE(InvCheckFree.cFree%1, '') = P.cFree%1)").arg(n);
        c.execute(QStringLiteral("UPDATE InvCheckFree SET fInvRCost = P.iCJVACost, fMaterialCost = P.iCJVACost FROM %1 P%2 "
                                 "WHERE P.cInvCode = InvCheckFree.cInvCode%3")
                      .arg(newTable, plain ? QString() : QStringLiteral(", Inventory I"),
                           plain ? QString() : QStringLiteral(" AND I.cInvCode = InvCheckFree.cInvCode") + combination));
        const QString average = QStringLiteral("(SELECT F.cInvCode, round(AVG(F.fInvRCost), %1) AS c FROM InvCheckFree F WHERE F.cInvCode IN "
                                               "(SELECT cInvCode FROM CostJustVouchs WHERE ID = ? AND (%2)) GROUP BY F.cInvCode) A")
                                    .arg(p)
                                    .arg(anyFree);
        c.execute(QStringLiteral("UPDATE Inventory SET iInvRCost = A.c FROM %1 WHERE A.cInvCode = Inventory.cInvCode").arg(average), {id});
        c.execute(QStringLiteral("UPDATE Inventory_Sub SET fMaterialCost = A.c FROM %1 WHERE A.cInvCode = Inventory_Sub.cInvSubCode").arg(average), {id});
        emit postingProgress(8, kSteps);

        // the stock and purchasing modules take the adjustment
        if (standard) {
            std::unique_ptr<QObject> service;
            try {
                service = host::ComponentFactory::instance().createOwned(QStringLiteral("WjCostInterface.clsQvService"));
            } catch (...) {
                // not installed: skipped without a message
            }
            if (service) {
                QVariantList args{QVariant::fromValue(conn), idText};
                host::ComponentFactory::invoke(service.get(), QStringLiteral("CostJustAccounting"), args);
            }
        }
        db::dropTableIfExists(c, pricesTable);
        c.execute(QStringLiteral("CREATE TABLE %1 (cInvCode VARCHAR(60)%2, iInvRCost NUMERIC(38,10))").arg(pricesTable, kFreeColumnsDdl));
        c.execute(QStringLiteral("INSERT INTO %1 SELECT DISTINCT cInvCode%2, iCJVACost FROM CostJustVouchs WHERE ID = ?").arg(pricesTable, freeList(QString())),
                  {id});
        suite::Wj_AdjustInvRCost(c, basis, pricesTable);
        suite::Mz_AdjustInvRCost(c, basis, pricesTable);
        emit postingProgress(9, kSteps);

        // dropped inside the transaction: a drop that fails undoes the posting with it
        dropTables();
        opened = false;
        c.CommitTrans();
        if (!InTrans) ownTransaction_ = false;
    } catch (const std::exception &e) {
        if (opened) {
            try {
                c.RollbackTrans();
            } catch (...) {
            }
        }
        if (!InTrans) ownTransaction_ = false;
        dropQuietly();
        const auto *dbError = dynamic_cast<const db::DbError *>(&e);
        Err = (dbError ? dbError->text() : QString::fromUtf8(e.what())).section(QLatin1Char('\n'), 0, 0);
        emit postingProgress(kSteps, kSteps);
        return false;
    }
    AHeadDom = posted;
    emit postingProgress(kSteps, kSteps);
    return true;
}

} // namespace pricejust

/*
 * Reads and rewrites the account set-ups of one year, and turns set-up kinds into the codes and
 * numbers used for them elsewhere. Both savers and the delete take the same path: open a
 * transaction, have yearStillOpen() write and read December's row, remove the old data, write the
 * new, commit. A return before the commit leaves the stored rows as they were. Inventory rows are
 * checked after they are written, because the check is made of queries on the table. Freight and
 * tax share the rows of one table, so they clear and fill one column instead of replacing rows.
 */
#include "setup/HeadSetStore.h"

#include "setup/HeadSetLayout.h"

#include "db/Tuning.h"

namespace ledgerwick::headset {

namespace {

// Blank text becomes a typed null and other text is stored trimmed: " 1405 " binds as "1405", "  "
// as NULL.
QVariant textOrNull(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// Rows go in ten to a statement: far fewer round trips than one by one, and well under
// either engine's limit of bound values.
constexpr int kRowsPerInsert = 10;

// The column order here must match bindRow in insertInventoryRows: class, warehouse, inventory,
// accounts, year. With 55 account columns a row has 3 + 55 + 1 = 59 marks, so ten rows bind 590
// values. rowCount must be at least 1, since 0 would leave nothing after VALUES.
QString inventoryInsert(int rowCount) {
    QString sql = QStringLiteral("INSERT INTO Qv_HeadSet (cInvCCode,cWhCode,cInvCode,");
    sql += insertAccountColumns().join(QLatin1Char(','));
    sql += QStringLiteral(",iYear) VALUES ");
    const QString one = QStringLiteral("(") + QStringLiteral("?,").repeated(3 + insertAccountColumns().size()) +
                        QStringLiteral("?)");
    for (int i = 0; i < rowCount; ++i) {
        if (i) sql += QLatin1Char(',');
        sql += one;
    }
    return sql;
}

} // namespace

// The match is exact, with no trimming. An empty or unknown code gives Other, for which the
// writers below change no set-up rows.
Kind kindOfCode(const QString &code) {
    if (code == QStringLiteral("存货科目")) return Kind::Inventory;
    if (code == QStringLiteral("结算科目")) return Kind::Settlement;
    if (code == QStringLiteral("应付科目")) return Kind::Payable;
    if (code == QStringLiteral("税金科目")) return Kind::Tax;
    if (code == QStringLiteral("运费科目")) return Kind::Freight;
    return Kind::Other;
}

QString kindCode(Kind kind) {
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later. Other falls through to the empty string, which kindOfCode() maps back to Other.
    switch (kind) {
    case Kind::Inventory: return QStringLiteral("存货科目");
    case Kind::Settlement: return QStringLiteral("结算科目");
    case Kind::Payable: return QStringLiteral("应付科目");
    case Kind::Tax: return QStringLiteral("税金科目");
    case Kind::Freight: return QStringLiteral("运费科目");
    case Kind::Other: break;
    }
    return {};
}

int findKindNumber(Kind kind) {
    switch (kind) {
    case Kind::Inventory: return 1;
    case Kind::Settlement: return 4;
    case Kind::Payable: return 5;
    case Kind::Tax: return 6;
    case Kind::Freight: return 7;
    case Kind::Other: break;
    }
    return 0;
}

QString printFunctionId(Kind kind) {
    switch (kind) {
    case Kind::Inventory: return QStringLiteral("qv010301");
    case Kind::Settlement: return QStringLiteral("qv010305");
    case Kind::Payable: return QStringLiteral("qv010306");
    case Kind::Tax: return QStringLiteral("qv010303");
    case Kind::Freight: return QStringLiteral("qv010304");
    case Kind::Other: break;
    }
    return {};
}

// The result goes into iTag and, for freight and tax, also selects the row to update. A payable
// basis of "1" or "1.0" gives 1, while "2", "" or "abc" gives 2. Settlement and the remaining
// kinds carry no basis and get 0.
int HeadSetStore::payablesTag(Kind kind, const QString &dealBasis, const QString &purBasis) {
    bool ok = false;
    if (kind == Kind::Payable) {
        // Payable accounts are keyed by vendor class under basis 1, else by vendor.
        const double v = dealBasis.trimmed().toDouble(&ok);
        return ok && v == 1 ? 1 : 2;
    }
    if (kind == Kind::Tax || kind == Kind::Freight) {
        // The readers look for rows tagged with the basis itself (2: by inventory).
        const int v = qRound(purBasis.trimmed().toDouble(&ok));
        return ok && v == 2 ? 2 : 1;
    }
    return 0;
}

db::Recordset HeadSetStore::loadList(const QString &sortText, bool *sortRefused) const {
    return conn_.query(orderedListQuery(sortText, sortRefused), yearParams(year_));
}

// Needs a December row with the flag at 1; a year without that row, or with a null flag, counts as
// open.
bool HeadSetStore::isYearClosed() const {
    const auto rs = conn_.query(
        QStringLiteral("SELECT bFlag_Qv FROM Dz_mend WHERE iYear = ? AND iPeriod = 12 AND bFlag_Qv = 1"), {year_});
    return !rs.isEmpty();
}

int HeadSetStore::firstOpenYear() const {
    // Any open period counts here, not just December. MIN over no rows is null, which becomes 0.
    const QVariant v = conn_.scalar(QStringLiteral("SELECT MIN(iYear) AS iyear FROM Dz_mend WHERE bFlag_Qv = 0"));
    return v.isNull() ? 0 : v.toInt();
}

// Runs inside the caller's transaction. 23 rows go in as two batches of ten and one of three, with
// progress reported as 10, 20 and 23 of 23. An empty list writes nothing and reports nothing.
void HeadSetStore::insertInventoryRows(const QVector<InventoryRow> &rows, const Progress &progress) {
    const int total = static_cast<int>(rows.size());
    const int full = total / kRowsPerInsert;
    const int rest = total % kRowsPerInsert;
    // The 4 stands for the three key columns and the year.
    const int width = 4 + static_cast<int>(insertAccountColumns().size());
    auto bindRow = [&](db::Params &p, const InventoryRow &r) {
        p << textOrNull(r.classCode) << textOrNull(r.whCode) << textOrNull(r.invCode);
        // value(i) gives an empty string past the end of the list, so a short account list is
        // filled up with nulls.
        for (qsizetype i = 0; i < insertAccountColumns().size(); ++i) p << textOrNull(r.accounts.value(i));
        p << year_;
    };
    int done = 0;
    if (full > 0) {
        // The full batches share one prepared statement, so each execute must bind exactly ten
        // rows; hence the clear() in the loop.
        db::Statement batch(conn_, inventoryInsert(kRowsPerInsert));
        db::Params p;
        p.reserve(width * kRowsPerInsert);
        for (int b = 0; b < full; ++b) {
            p.clear();
            for (int i = 0; i < kRowsPerInsert; ++i) bindRow(p, rows[done + i]);
            batch.execute(p);
            done += kRowsPerInsert;
            if (progress) progress(done, total);
        }
    }
    if (rest > 0) {
        db::Params p;
        // The remainder needs a statement of its own, as the number of value groups is part of the
        // SQL text.
        for (int i = 0; i < rest; ++i) bindRow(p, rows[done + i]);
        conn_.execute(inventoryInsert(rest), p);
        done += rest;
        if (progress) progress(done, total);
    }
}

// Call this inside the transaction and before any other write. The update sets the flag to itself,
// so no value changes.
bool HeadSetStore::yearStillOpen() {
    // December's row is written before it is read: a close committed meanwhile is seen, and
    // one that comes later waits until this save has ended.
    conn_.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = bFlag_Qv WHERE iYear = ? AND iPeriod = 12"), {year_});
    return !isYearClosed();
}

ClassCheck HeadSetStore::saveInventory(const QVector<InventoryRow> &rows, const Progress &progress) {
    db::Transaction tx(conn_);
    if (!yearStillOpen()) return ClassCheck::YearClosed;  // the guard rolls back
    conn_.execute(QStringLiteral("DELETE FROM Qv_HeadSet WHERE iYear = ?"), {year_});
    insertInventoryRows(rows, progress);
    // The queries see this transaction's own uncommitted rows. On a failed check the rollback also
    // brings back the rows deleted above.
    const ClassCheck check = checkClassCodes();
    if (check != ClassCheck::Passed) {
        tx.rollback();
        return check;
    }
    tx.commit();
    return ClassCheck::Passed;
}

ClassCheck HeadSetStore::checkClassCodes() const {
    // Rows keyed by warehouse or inventory carry a class only as a filter of their own.
    static const QString classOnly = QStringLiteral(
        "COALESCE(%1.cWhCode, '') = '' AND COALESCE(%1.cInvCode, '') = '' AND %1.iYear = ?");
    // GROUP BY puts nulls in one group, so two rows with class, warehouse and inventory all blank
    // count as repeated too.
    const auto repeated = conn_.query(
        QStringLiteral("SELECT A.cInvCCode FROM Qv_HeadSet A WHERE ") + classOnly.arg(QStringLiteral("A")) +
            QStringLiteral(" GROUP BY A.cInvCCode HAVING COUNT(*) > 1"),
        {year_});
    if (!repeated.isEmpty()) return ClassCheck::Repeated;
    // In code-point order a class that is a prefix of another is a prefix of the class right
    // after it, so one sorted pass finds any overlap instead of a join of every pair.
    const QString order = db::byteOrder(conn_, QStringLiteral("A.cInvCCode"));
    // For classes 01, 0102 and 02, the row 01 has 0102 as its next, which starts with 01, so the
    // check reports an overlap. The last class has a null next and drops out of the comparison.
    // One hit is enough, hence LIMIT 1.
    const auto overlapping = conn_.query(
        QStringLiteral("SELECT cls FROM (SELECT A.cInvCCode AS cls, LEAD(A.cInvCCode) OVER (ORDER BY %1) AS nxt "
                       "FROM Qv_HeadSet A WHERE ").arg(order) +
            classOnly.arg(QStringLiteral("A")) +
            QStringLiteral(" AND A.cInvCCode IS NOT NULL) Sorted "
                           "WHERE nxt <> cls AND SUBSTR(nxt, 1, LENGTH(cls)) = cls LIMIT 1"),
        {year_});
    return overlapping.isEmpty() ? ClassCheck::Passed : ClassCheck::Overlapping;
}

// Freight owns cinpcode1 and any other kind passed in is treated as tax, so call this for those
// two only. The delete must come first: once the update has emptied the column, the delete's IS
// NOT NULL test would find nothing and rows without any account would stay behind.
void HeadSetStore::clearOwnInvCodeColumn(Kind kind) {
    const QString own = kind == Kind::Freight ? QStringLiteral("cinpcode1") : QStringLiteral("cinpcode2");
    const QString other = kind == Kind::Freight ? QStringLiteral("cinpcode2") : QStringLiteral("cinpcode1");
    // A row that holds nothing but this kind's account goes; a row that also holds another
    // account keeps it and loses only this kind's.
    conn_.execute(QStringLiteral("DELETE FROM Jq_InvCode WHERE cflag = 'Jq' AND iyear = ? AND %1 IS NOT NULL "
                                 "AND %2 IS NULL AND cInpCode3 IS NULL AND cInpCode4 IS NULL AND cInpCode5 IS NULL")
                      .arg(own, other),
                  {year_});
    conn_.execute(QStringLiteral("UPDATE Jq_InvCode SET %1 = NULL WHERE cflag = 'Jq' AND iyear = ? AND %1 IS NOT NULL")
                      .arg(own),
                  {year_});
}

// Rows are written one by one, with progress after each. The tag is used for payable, tax and
// freight but not for settlement. Inventory and Other write no rows here and still return true.
bool HeadSetStore::savePayables(Kind kind, const QVector<PayablesRow> &rows, int tag, const Progress &progress) {
    db::Transaction tx(conn_);
    if (!yearStillOpen()) return false;
    const int total = static_cast<int>(rows.size());
    int done = 0;
    auto step = [&] {
        ++done;
        if (progress) progress(done, total);
    };
    switch (kind) {
    case Kind::Settlement: {
        conn_.execute(QStringLiteral("DELETE FROM Jq_SStyleCode WHERE cflag = 'Jq' AND iyear = ?"), {year_});
        db::Statement ins(conn_, QStringLiteral("INSERT INTO Jq_SStyleCode (csettlestyle, cexch_name, ccode, cflag, iyear) "
                                                "VALUES (?, ?, ?, 'Jq', ?)"));
        for (const auto &r : rows) {
            ins.execute({r.c0, r.c2, r.c3, year_});
            step();
        }
        break;
    }
    case Kind::Payable: {
        conn_.execute(QStringLiteral("DELETE FROM Jq_CtrlCode WHERE cflag = 'Jq' AND iyear = ?"), {year_});
        db::Statement ins(conn_, QStringLiteral("INSERT INTO Jq_CtrlCode (ckeycode, cctrlcode_f, cctrlcode, cflag, iTag, iyear) "
                                                "VALUES (?, ?, ?, 'Jq', ?, ?)"));
        for (const auto &r : rows) {
            ins.execute({r.c0, r.c2, r.c3, tag, year_});
            step();
        }
        break;
    }
    case Kind::Tax:
    case Kind::Freight: {
        clearOwnInvCodeColumn(kind);
        const QString own = kind == Kind::Freight ? QStringLiteral("cinpcode1") : QStringLiteral("cinpcode2");
        db::Statement upd(conn_, QStringLiteral("UPDATE Jq_InvCode SET %1 = ? WHERE cflag = 'Jq' AND iyear = ? "
                                                "AND ckeycode = ? AND iTag = ?").arg(own));
        db::Statement ins(conn_, QStringLiteral("INSERT INTO Jq_InvCode (ckeycode, %1, cflag, iTag, itax, iyear) "
                                                "VALUES (?, ?, 'Jq', ?, -1, ?)").arg(own));
        for (const auto &r : rows) {
            // Clearing may have left a row that holds another account under this key, so the
            // update is tried first and a row is inserted only when none was touched. When two
            // grid rows have the same key, the second updates the row of the first, so the last
            // one wins. The account is in c2 here, not in c3 as for the kinds above.
            if (upd.execute({r.c2, year_, r.c0, tag}) == 0) ins.execute({r.c0, r.c2, tag, year_});
            step();
        }
        break;
    }
    case Kind::Inventory:
    case Kind::Other:
        break;
    }
    tx.commit();
    return true;
}

bool HeadSetStore::deleteAllOfKind(Kind kind) {
    db::Transaction tx(conn_);
    if (!yearStillOpen()) return false;
    switch (kind) {
    case Kind::Inventory:
        conn_.execute(QStringLiteral("DELETE FROM Qv_HeadSet WHERE iYear = ?"), {year_});
        break;
    case Kind::Settlement:
        conn_.execute(QStringLiteral("DELETE FROM Jq_SStyleCode WHERE cflag = 'Jq' AND iyear = ?"), {year_});
        break;
    case Kind::Payable:
        conn_.execute(QStringLiteral("DELETE FROM Jq_CtrlCode WHERE cflag = 'Jq' AND iyear = ?"), {year_});
        break;
    case Kind::Tax:
    case Kind::Freight:
        // The rows may also hold the other kind's account, so only this kind's column is cleared
        // rather than the table's rows for the year.
        clearOwnInvCodeColumn(kind);
        break;
    case Kind::Other:
        break;
    }
    tx.commit();
    return true;
}

} // namespace ledgerwick::headset

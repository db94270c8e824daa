/*
 * Fills cCode in a work table with one UPDATE whose value is a correlated subquery over the
 * payables set-up tables. The kind chooses the subquery: by vendor for payables, by inventory item
 * for the other three accounts. Each subquery holds exactly one placeholder, the year, which
 * GetJqKMCode binds from the login.
 */
#include "suite/clsKmPub.h"

#include "host/FaultSeam.h"
#include "host/HostLogin.h"

#include <utility>

namespace suite {

namespace {

// Most specific row first: a row keyed by the item itself, then the longest class prefix, then
// the smallest key, so the answer is the same on every engine.
QString byInventoryOrClass(const QString &column, const QString &table) {
    // A class row matches when its key begins the item's class: class 0102 matches keys 01 and
    // 0102, and the longer one wins. Blank keys are excluded because a prefix of length zero would
    // match every class. Rows without the wanted account are skipped, so they cannot hide a more
    // general row that has it. The LEFT JOIN keeps item rows usable when Inventory lacks the item.
    return QStringLiteral(
               "(SELECT s.%1 FROM Jq_InvCode s LEFT JOIN Inventory i ON i.cInvCode = %2.cInvCode "
               "WHERE s.cflag = 'Jq' AND s.iyear = ? AND s.%1 IS NOT NULL AND "
               "((s.iTag = 2 AND s.ckeycode = %2.cInvCode) OR (s.iTag <> 2 AND COALESCE(rtrim(s.ckeycode), '') <> '' "
               "AND rtrim(s.ckeycode) = substr(i.cInvCCode, 1, length(rtrim(s.ckeycode))))) "
               "ORDER BY CASE WHEN s.iTag = 2 THEN 0 ELSE 1 END, length(rtrim(s.ckeycode)) DESC, s.auto_id LIMIT 1)")
        .arg(column, table);
}

QString byVendorOrClass(const QString &table) {
    // The same search as byInventoryOrClass, with the vendor code as direct key and cVCCode as the
    // class.
    return QStringLiteral(
               "(SELECT s.cctrlcode FROM Jq_CtrlCode s LEFT JOIN Vendor v ON v.cVenCode = %1.cCusVendCode "
               "WHERE s.cflag = 'Jq' AND s.iyear = ? AND s.cctrlcode IS NOT NULL AND "
               "((s.iTag = 2 AND s.ckeycode = %1.cCusVendCode) OR (s.iTag <> 2 AND COALESCE(rtrim(s.ckeycode), '') <> '' "
               "AND rtrim(s.ckeycode) = substr(v.cVCCode, 1, length(rtrim(s.ckeycode))))) "
               "ORDER BY CASE WHEN s.iTag = 2 THEN 0 ELSE 1 END, length(rtrim(s.ckeycode)) DESC, s.auto_id LIMIT 1)")
        .arg(table);
}

} // namespace

bool clsKmPub::GetJqKMCode(db::ConnectionPtr conn, std::shared_ptr<host::HostLogin> login, const QString &workTable,
                           qint16 kind, QString &err) {
    if (host::faultAt(QString::fromLatin1(host::kFaultAccountCodes))) {
        err = QStringLiteral("clsKmPub");
        return false;
    }
    if (!conn || !login || !db::isPlainIdentifier(workTable)) {
        err = QStringLiteral("clsKmPub");
        return false;
    }
    QString value;
    switch (kind) {
    case Payable: value = byVendorOrClass(workTable); break;
    case Tax: value = byInventoryOrClass(QStringLiteral("cinpcode2"), workTable); break;
    case InTaxOut: value = byInventoryOrClass(QStringLiteral("cInpCode3"), workTable); break;
    case ExportRefund: value = byInventoryOrClass(QStringLiteral("cInpCode4"), workTable); break;
    // An unknown kind leaves before the UPDATE, so the work table stays untouched.
    default: err = QStringLiteral("clsKmPub"); return false;
    }
    conn->execute(QStringLiteral("UPDATE %1 SET cCode = %2").arg(workTable, value), {login->iYear()});
    return true;
}

} // namespace suite

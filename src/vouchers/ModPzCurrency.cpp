// Currency, rate and foreign amount of the purchase-side credit lines, from the receipt, usage
// confirmation, purchase or import invoice they come from. A rate of NULL, 0 or 1 is the home
// currency: the currency name is written, rate and foreign amount stay NULL.
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"

namespace ledgerwick::modpz {

using namespace fill;

namespace {


// src yields AutoID, cur, rate and fm (the foreign amount) per selected line.
void applyCurrency(const QString &t, const QString &src, const db::Params &params) {
    conn().execute(QStringLiteral("UPDATE %1 SET cMoneyType = substr(x.cur, 1, 10), "
                                  "iRate = CASE WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL ELSE x.rate END, "
                                  "iForMoney = CASE WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL ELSE round(x.fm, 2) END "
                                  "FROM (%2) x WHERE x.AutoID = %1.AutoID")
                       .arg(t, src),
                   params);
}

// The foreign part of a receipt or usage line that a settlement line settles: the whole when
// the whole quantity is settled, else unit cost times the settled quantity.
QString settledPart(const char *line, const char *quantity) {
    return QStringLiteral("CASE WHEN round(ps.iSVQuantity, 6) = round(%1.%2, 6) THEN %1.iOriMoney ELSE %1.iOriCost * ps.iSVQuantity END")
        .arg(QString::fromLatin1(line), QString::fromLatin1(quantity));
}

} // namespace

namespace fill {

QList<CurrencySource> currencySources(const QString &t) {
    QList<CurrencySource> out;
    const QString credit = QStringLiteral("l.bCodeFlag = 2 ");
    const QString ledgerLine = QStringLiteral("FROM %1 l JOIN Qv_Subsidiary q ON q.AutoID = l.iQvSubID AND q.ID = l.iRdsID ").arg(t);
    const QString receiptOrUsage = QStringLiteral(
        "LEFT JOIN RdRecords01 rs ON l.cVouType = '01' AND rs.AutoID = q.ID "
        "LEFT JOIN RdRecord01 r ON r.ID = rs.ID "
        "LEFT JOIN Mz_T_VMIUsedVouch m ON l.cVouType = '70' AND m.ID = q.iPZID "
        "LEFT JOIN Mz_T_VMIUsedVouchs ms ON ms.ID = m.ID AND ms.AutoID = q.ID ");
    const QString purchaseSide = QStringLiteral("AND l.cVouType IN ('01', '70') AND upper(l.cSource) = 'SUB' ");
    const db::Params imports{T("一般贸易进口"), T("进料加工")};
    const db::Params claims{T("暂估报销"), T("费用报销")};

    // 1: estimates, from the receipt or usage head
    out.append({QStringLiteral("SELECT l.AutoID, CASE WHEN l.cVouType = '01' THEN r.cExch_Name ELSE m.cExch_Name END AS cur, "
                                 "CASE WHEN l.cVouType = '01' THEN r.iExchRate ELSE m.iExchRate END AS rate, "
                                 "CASE WHEN l.cVouType = '01' THEN rs.iOriMoney ELSE ms.iOriMoney END AS fm ") +
                      ledgerLine + receiptOrUsage + QStringLiteral("WHERE ") + credit + purchaseSide + QStringLiteral("AND q.bFlag = 1"),
                  {}});
    // 2: settled receipts and usage, from the invoice of the line (the first when several)
    out.append({QStringLiteral("SELECT l.AutoID, pb.cExch_Name AS cur, pb.cExchRate AS rate, "
                                 "l.iCreditPrice * 1.0 / NULLIF(pb.cExchRate, 0) AS fm ") +
                      ledgerLine + receiptOrUsage +
                      QStringLiteral("LEFT JOIN PurBillVouchs pbs ON pbs.ID = (SELECT min(b.ID) FROM PurBillVouchs b "
                                     "WHERE b.RdsID = COALESCE(rs.AutoID, ms.AutoID)) "
                                     "LEFT JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID WHERE ") +
                      credit + purchaseSide + QStringLiteral("AND l.cBusType IS NOT NULL AND l.cBusType NOT IN (?, ?) AND q.bFlag IN (0, 2)"),
                  imports});
    // 3, 4: adjustments of estimates, the invoice's foreign amount less the settled part
    const QString adjustment = QStringLiteral(
        "FROM %1 l JOIN Qv_Subsidiary q ON q.AutoID = l.iQvSubID "
        "JOIN PurSettleVouchs ps ON ps.ID = q.psvsid AND ps.cUpSoType = '%2' "
        "JOIN PurSettleVouch psh ON psh.PSVID = ps.PSVID ");
    const QString adjusted = QStringLiteral("WHERE ") + credit +
                             QStringLiteral("AND l.cVouType = '20' AND l.cBusType IN (?, ?) AND COALESCE(l.iDebitPrice, 0) = 0 "
                                            "AND COALESCE(psh.cBusType, '') %1 ('10', '20')");
    const QString invoice = QStringLiteral("JOIN PurBillVouchs pbs ON pbs.ID = ps.iBsID JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID ");
    out.append({QStringLiteral("SELECT l.AutoID, pb.cExch_Name AS cur, pb.cExchRate AS rate, pbs.iOriMoney - (%1) AS fm ")
                          .arg(settledPart("rs", "iQuantity")) +
                      adjustment.arg(t, QStringLiteral("01")) + invoice + QStringLiteral("JOIN RdRecords01 rs ON rs.AutoID = ps.iRdsID ") +
                      adjusted.arg(QStringLiteral("NOT IN")),
                  claims});
    out.append({QStringLiteral("SELECT l.AutoID, pb.cExch_Name AS cur, pb.cExchRate AS rate, pbs.iOriMoney - (%1) AS fm ")
                          .arg(settledPart("ms", "iConfirmQuantity")) +
                      adjustment.arg(t, QStringLiteral("70")) + invoice +
                      QStringLiteral("JOIN Mz_T_VMIUsedVouchs ms ON ms.AutoID = ps.iRdsID ") + adjusted.arg(QStringLiteral("NOT IN")),
                  claims});
    // 5: imported receipts, from the import invoice of the settlement line
    out.append({QStringLiteral("SELECT l.AutoID, v.cExch_Name AS cur, v.fExchRate AS rate, "
                                 "l.iCreditPrice * 1.0 / NULLIF(v.fExchRate, 0) AS fm ") +
                      ledgerLine +
                      QStringLiteral("LEFT JOIN PurSettleVouchs ps ON ps.ID = q.psvsid "
                                     "LEFT JOIN Vj_InvoiceDetail d ON d.AutoID = ps.iBsID LEFT JOIN Vj_Invoice v ON v.ID = d.ID WHERE ") +
                      credit + QStringLiteral("AND l.cVouType = '01' AND upper(l.cSource) = 'SUB' AND l.cBusType IN (?, ?) AND q.bFlag IN (0, 2)"),
                  imports});
    // 6: adjustments settled against an import invoice
    out.append({QStringLiteral("SELECT l.AutoID, v.cExch_Name AS cur, v.fExchRate AS rate, d.fNatMoney - (%1) AS fm ")
                          .arg(settledPart("rs", "iQuantity")) +
                      adjustment.arg(t, QStringLiteral("01")) + QStringLiteral("JOIN RdRecords01 rs ON rs.AutoID = ps.iRdsID ") +
                      QStringLiteral("LEFT JOIN Vj_InvoiceDetail d ON d.AutoID = ps.iBsID LEFT JOIN Vj_Invoice v ON v.ID = d.ID ") +
                      adjusted.arg(QStringLiteral("IN")),
                  claims});
    return out;
}

} // namespace fill

void FillPzCurrency() {
    const QString t = lines();
    for (const CurrencySource &s : currencySources(t)) applyCurrency(t, s.select, s.params);
}

} // namespace ledgerwick::modpz

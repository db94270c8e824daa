/*
 * Answers yes/no questions and fetches keys, codes and sums about purchase invoices, settlements,
 * receipts and ledger rows, by running SELECT statements on the connection the caller passes in.
 * No function keeps state or depends on another having run first. Two private helpers cover the
 * common shapes: one returns a positioned recordset or nothing, the other reduces a query to
 * whether it found a row. Several checks search for a counterexample and negate the result, so
 * they also hold when there are no matching rows at all.
 */
#include "vouchers/SelectionChecks.h"

#include "common/modLookup.h"

namespace ledgerwick::selcheck {

namespace {

// Turns an empty result into nullopt, so a caller holding a value can rely on at least one row,
// with the cursor on the first.
std::optional<db::Recordset> selFirstOrNothing(db::Connection &c, const QString &sql, const db::Params &p) {
    db::Recordset rs = c.query(sql, p);
    if (rs.isEmpty()) return std::nullopt;
    rs.MoveFirst();
    return rs;
}

// Only the presence of a row counts, not its content. Don't pass a bare aggregate such as
// count(*): it yields a row even when nothing matches, so the answer would be true every time.
bool selHasRow(db::Connection &c, const QString &sql, const db::Params &p) { return !c.query(sql, p).isEmpty(); }

// Invoice lines of a settlement. A clue or an audit mark of blanks counts as none.
const char *const kSettleBills =
    "SELECT PurBillVouchs.cClue FROM PurBillVouch "
    "JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
    "JOIN PurSettleVouchs ON PurBillVouchs.ID = PurSettleVouchs.iBsID ";

} // namespace

// LIMIT 1 keeps the existence test from fetching a row for each settlement in the table.
bool anySettlement(db::Connection &c) { return selHasRow(c, QStringLiteral("SELECT 1 FROM PurSettleVouch LIMIT 1"), {}); }

// The inner join drops an invoice without lines, and DISTINCT folds the one row per line back into
// a single id.
std::optional<db::Recordset> purBill(db::Connection &c, qint32 id) {
    return selFirstOrNothing(c,
                             QStringLiteral("SELECT DISTINCT PurBillVouch.PBVID FROM PurBillVouch "
                                            "JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
                                            "WHERE PurBillVouch.PBVID = ?"),
                             {id});
}

// An empty string stands for a missing invoice as well as for an empty code; settleVouchCode keeps
// those two cases apart.
QString purBillCode(db::Connection &c, qint32 id) {
    db::Recordset rs = c.query(QStringLiteral("SELECT cPBVCode FROM PurBillVouch WHERE PBVID = ?"), {id});
    return rs.isEmpty() ? QString() : rs.at(0, 0).toString();
}

std::optional<QString> payablesStartDate(db::Connection &c) {
    const db::Recordset opt = c.query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Jq' AND cName = 'dJqStartDate'"));
    if (opt.isEmpty()) return std::nullopt;
    return opt.at(0, 0).toString();
}

// One open line is enough, even if the others carry clues. COALESCE sits outside rtrim so that
// NULL, '' and '   ' all compare equal to ''.
bool purBillHasOpenLine(db::Connection &c, qint64 id, bool verifiedOnly) {
    QString sql = QStringLiteral("SELECT 1 FROM PurBillVouch JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
                                 "WHERE COALESCE(rtrim(PurBillVouchs.cClue), '') = '' AND PurBillVouch.PBVID = ?");
    // This condition adds no marker, so the bound list stays a single id with or without it.
    if (verifiedOnly) sql += QStringLiteral(" AND COALESCE(rtrim(PurBillVouch.cPBVVerifier), '') <> ''");
    return selHasRow(c, sql, {id});
}

// ID names the receipt and AutoID its line, so a settlement holding three lines of the receipt
// would come up three times without DISTINCT. The lowest PSVID comes first and is where the cursor
// stands.
std::optional<db::Recordset> purSettleByReceipt(db::Connection &c, qint32 receiptId) {
    return selFirstOrNothing(c,
                             QStringLiteral("SELECT DISTINCT PurSettleVouch.PSVID FROM PurSettleVouch "
                                            "JOIN PurSettleVouchs ON PurSettleVouch.PSVID = PurSettleVouchs.PSVID "
                                            "JOIN RdRecords01 ON PurSettleVouchs.iRdsID = RdRecords01.AutoID "
                                            "WHERE PurSettleVouch.bMakePz IS NULL AND RdRecords01.ID = ? ORDER BY PurSettleVouch.PSVID"),
                             {receiptId});
}

// Unlike purSettleByReceipt this does not look at bMakePz, so settlements are found whatever that
// column holds.
std::optional<db::Recordset> purSettleByLine(db::Connection &c, qint32 lineId) {
    return selFirstOrNothing(c, QStringLiteral("SELECT DISTINCT PSVID FROM PurSettleVouchs WHERE iRdsID = ? ORDER BY PSVID"), {lineId});
}

// Looks for an invoice line that breaks the rule and negates the answer. With clues '', NULL and
// 'A1' the third line is found and the result is false; a settlement with no joined invoice lines
// gives true.
bool settleBillsOpen(db::Connection &c, qint32 settleId, bool verifiedOnly) {
    QString cond = QStringLiteral("COALESCE(rtrim(PurBillVouchs.cClue), '') <> ''");
    if (verifiedOnly) cond += QStringLiteral(" OR COALESCE(rtrim(PurBillVouch.cPBVVerifier), '') = ''");
    // The parentheses are needed because AND binds tighter than OR: without them, a clue on any
    // settlement's invoice line would match, whatever settleId is.
    return !selHasRow(c, QString::fromLatin1(kSettleBills) + QStringLiteral("WHERE (") + cond + QStringLiteral(") AND PurSettleVouchs.PSVID = ?"),
                      {settleId});
}

// A single paid invoice line makes the whole settlement count as paid; a NULL bPayment counts as
// unpaid.
bool settlePaid(db::Connection &c, qint32 settleId) {
    return selHasRow(c, QString::fromLatin1(kSettleBills) + QStringLiteral("WHERE COALESCE(PurBillVouchs.bPayment, 0) <> 0 AND PurSettleVouchs.PSVID = ?"),
                     {settleId});
}

bool isDifferenceRow(db::Connection &c, qint32 autoId) {
    return selHasRow(c, QStringLiteral("SELECT bFlag FROM Qv_Subsidiary WHERE AutoID = ? AND bFlag = 2"), {autoId});
}

// Also true when the voucher id has no ledger rows at all.
bool noEstimatedRow(db::Connection &c, qint32 voucherId) {
    return !selHasRow(c, QStringLiteral("SELECT bFlag FROM Qv_Subsidiary WHERE cVouType = '01' AND iPZID = ? AND bFlag = 1"), {voucherId});
}

// SQL's sum over no rows is NULL rather than 0, and neither query coalesces it, so the caller has
// to allow for a missing amount on either side.
std::pair<QVariant, QVariant> settledAndReceived(db::Connection &c, qint32 settleLineId) {
    const QVariant settled = c.scalar(QStringLiteral("SELECT sum(iSVQuantity) FROM PurSettleVouchs WHERE ID = ?"), {settleLineId});
    const QVariant received = c.scalar(QStringLiteral("SELECT sum(iAInQuantity) FROM Qv_Subsidiary WHERE psvsid = ?"), {settleLineId});
    return {settled, received};
}

// Runs the same statement twice, with bFlag bound to 0 and then 1. Rows with another flag or NULL
// fall in neither count: flags 0, 0, 1, 2 give {2, 1}, so the pair need not add up to all rows.
std::pair<int, int> receiptRowCounts(db::Connection &c, qint64 receiptId) {
    const QString count = QStringLiteral("SELECT count(AutoID) FROM Qv_Subsidiary WHERE cVouType = '01' AND bFlag = ? AND ID = ?");
    return {c.scalar(count, {0, receiptId}).toInt(), c.scalar(count, {1, receiptId}).toInt()};
}

QSet<qint64> multiLineSettlements(db::Connection &c, const QList<qint64> &settleIds) {
    QSet<qint64> multi;
    // Without this return an empty list would build "IN ()", which standard SQL does not accept.
    if (settleIds.isEmpty()) return multi;
    QStringList marks;
    db::Params p;
    // Markers and parameters grow together, one per id, so their number and order stay matched.
    // Ids 7 and 9 give "?, ?"; if 7 has three joined lines and 9 has one, only 7 is returned.
    for (qint64 id : settleIds) {
        marks << QStringLiteral("?");
        p << id;
    }
    const db::Recordset found = c.query(QStringLiteral("SELECT PurSettleVouch.PSVID FROM PurSettleVouch "
                                                       "JOIN PurSettleVouchs ON PurSettleVouch.PSVID = PurSettleVouchs.PSVID "
                                                       "JOIN RdRecords01 ON PurSettleVouchs.iRdsID = RdRecords01.AutoID "
                                                       "WHERE PurSettleVouch.PSVID IN (") +
                                            marks.join(QStringLiteral(", ")) +
                                            QStringLiteral(") GROUP BY PurSettleVouch.PSVID HAVING count(*) > 1"),
                                        p);
    for (const auto &row : found.rows()) multi.insert(row.value(0).toLongLong());
    return multi;
}

// Adds up the invoice line's amounts across all settlements, not just one.
QVariant settleSum(db::Connection &c, qint32 invoiceLineId) {
    return c.scalar(QStringLiteral("SELECT sum(iSVPrice) FROM PurSettleVouchs WHERE iBsID = ?"), {invoiceLineId});
}

bool receiptSettled(db::Connection &c, qint32 receiptId, qint32 settleId) {
    // settled when no line of the receipt lacks a line of that settlement
    return c.query(QStringLiteral("SELECT 1 FROM RdRecords01 r WHERE r.ID = ? AND NOT EXISTS (SELECT 1 FROM PurSettleVouchs s "
                                  "WHERE s.iRdsID = r.AutoID AND s.PSVID = ?) LIMIT 1"),
                   {receiptId, settleId})
        .isEmpty();
}

std::optional<QString> settleVouchCode(db::Connection &c, qint32 settleId) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cSVCode FROM PurSettleVouch WHERE PSVID = ?"), {settleId});
    if (rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).toString();
}

// DISTINCT counts vouchers rather than rows: cPZID values 5, 5, 8 and '0' give 2. NULL is left out
// too, since comparing it with '0' is never true.
qint64 madeVoucherCount(db::Connection &c, const QString &vouCode) {
    return c
        .scalar(QStringLiteral("SELECT count(DISTINCT cPZID) FROM Qv_Subsidiary WHERE cPZID <> '0' AND cVouType = '35' AND rtrim(cVouCode) = ?"),
                {vouCode})
        .toLongLong();
}

// Nothing comes back both for a code unknown in that year and for an account whose bItem is not 1.
// Code and column are both trimmed, so trailing blanks on either side don't prevent a match.
std::optional<QString> accountItemKind(db::Connection &c, int year, const QString &code) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT cAss_Item FROM Code WHERE iYear = ? AND bItem = 1 AND rtrim(cCode) = ?"), {year, rtrimmed(code)});
    if (rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).toString();
}

QVariant qvOption(db::Connection &c, const QString &name) {
    return c.scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = ?"), {name});
}

// The highest AutoID stands for the last row. The family may appear anywhere within cBusType,
// because a % is put on both sides of it.
QVariant lastBusinessRow(db::Connection &c, const QString &busCode, const QString &family) {
    return c.scalar(QStringLiteral("SELECT max(AutoID) FROM Qv_Subsidiary WHERE rtrim(cBusCode) = ? AND cBusType LIKE ?"),
                    {rtrimmed(busCode), QLatin1Char('%') + family + QLatin1Char('%')});
}

// The difference columns count in opposite directions for the two sides. With price 100, credit
// difference 5 and debit difference 2, the out amount is 103 and the in amount 97. Each sum is
// coalesced on its own, as one NULL would otherwise turn the whole expression NULL; without rows
// the amount is 0.
std::pair<QVariant, QVariant> businessAmounts(db::Connection &c, const QString &busCode, const QString &outType, const QString &inType) {
    const QString code = rtrimmed(busCode);
    const QVariant out = c.scalar(QStringLiteral("SELECT COALESCE(sum(iAOutPrice), 0) + COALESCE(sum(iCreditDifCost), 0) "
                                                 "- COALESCE(sum(iDebitDifCost), 0) FROM Qv_Subsidiary "
                                                 "WHERE rtrim(cBusCode) = ? AND cBusType = ?"),
                                  {code, outType});
    const QVariant in = c.scalar(QStringLiteral("SELECT COALESCE(sum(iAInPrice), 0) + COALESCE(sum(iDebitDifCost), 0) "
                                                "- COALESCE(sum(iCreditDifCost), 0) FROM Qv_Subsidiary "
                                                "WHERE rtrim(cBusCode) = ? AND cBusType = ?"),
                                 {code, inType});
    return {out, in};
}

// Takes the lowest AutoID among the rows that match one of the two valuations, so earlier rows
// valued otherwise are passed over. The IN test also discards rows the LEFT JOIN found no
// inventory for. The literals are compared with stored text and must stay exactly as the database
// spells them.
std::optional<QString> plannedValuation(db::Connection &c, const QString &vouCode, const QString &vouType, qint32 voucherId) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT Inventory.cValueType FROM Qv_Subsidiary LEFT JOIN Inventory ON Qv_Subsidiary.cInvCode = Inventory.cInvCode "
                       "WHERE rtrim(Qv_Subsidiary.cVouCode) = ? AND Qv_Subsidiary.cVouType = ? AND Qv_Subsidiary.iPZID = ? "
                       "AND Inventory.cValueType IN (?, ?) ORDER BY Qv_Subsidiary.AutoID LIMIT 1"),
        {rtrimmed(vouCode), vouType, voucherId, QStringLiteral("计划价法"), QStringLiteral("售价法")});
    if (rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).toString();
}

} // namespace ledgerwick::selcheck

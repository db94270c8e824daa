// What the document-selection dialog reads to check and key its rows: purchase invoices,
// settlements and estimated receipts, the assembly and valuation look-ups and the module's
// account options. Every id and code is bound; a failing query reaches the caller.
#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace ledgerwick::selcheck {

// ---- invoices and settlements

bool anySettlement(db::Connection &c);
// The invoice's id when it has lines; nothing otherwise.
std::optional<db::Recordset> purBill(db::Connection &c, qint32 id);
QString purBillCode(db::Connection &c, qint32 id);
// The payables start date option as written; nothing when the option row is missing.
std::optional<QString> payablesStartDate(db::Connection &c);
// Whether the invoice has a line without a clue (blanks count as none), and with verifiedOnly,
// only when the invoice is verified.
bool purBillHasOpenLine(db::Connection &c, qint64 id, bool verifiedOnly);
// The settlements not yet vouchered that hold lines of a receipt, and those holding a line.
std::optional<db::Recordset> purSettleByReceipt(db::Connection &c, qint32 receiptId);
std::optional<db::Recordset> purSettleByLine(db::Connection &c, qint32 lineId);
// No invoice line of the settlement carries a clue (nor, with verifiedOnly, lacks a verifier).
bool settleBillsOpen(db::Connection &c, qint32 settleId, bool verifiedOnly);
bool settlePaid(db::Connection &c, qint32 settleId);
bool isDifferenceRow(db::Connection &c, qint32 autoId);
// No estimated purchase-receipt row of that voucher id.
bool noEstimatedRow(db::Connection &c, qint32 voucherId);
// The settled quantity of a settlement line and the received quantity booked against it.
std::pair<QVariant, QVariant> settledAndReceived(db::Connection &c, qint32 settleLineId);
// The receipt's rows in the ledger: plain ones, estimated ones.
std::pair<int, int> receiptRowCounts(db::Connection &c, qint64 receiptId);
// Of the settlements, those that settle more than one receipt line.
QSet<qint64> multiLineSettlements(db::Connection &c, const QList<qint64> &settleIds);
QVariant settleSum(db::Connection &c, qint32 invoiceLineId);
bool receiptSettled(db::Connection &c, qint32 receiptId, qint32 settleId);
std::optional<QString> settleVouchCode(db::Connection &c, qint32 settleId);

// ---- ledger rows and options

// How many vouchers the ledger rows of a document of type 35 went into.
qint64 madeVoucherCount(db::Connection &c, const QString &vouCode);
// The auxiliary-item kind of an account of the year that carries items; nothing otherwise.
std::optional<QString> accountItemKind(db::Connection &c, int year, const QString &code);
// A Qv option's value (cDisAssemKm, cAssemKm).
QVariant qvOption(db::Connection &c, const QString &name);
// The last ledger row of an assembly or dismantling business of the family.
QVariant lastBusinessRow(db::Connection &c, const QString &busCode, const QString &family);
// The out-going and in-coming amounts of a business's rows of the two types.
std::pair<QVariant, QVariant> businessAmounts(db::Connection &c, const QString &busCode, const QString &outType, const QString &inType);
// The valuation of the first row of a voucher whose inventory is valued at planned or sale price.
std::optional<QString> plannedValuation(db::Connection &c, const QString &vouCode, const QString &vouType, qint32 voucherId);

} // namespace ledgerwick::selcheck

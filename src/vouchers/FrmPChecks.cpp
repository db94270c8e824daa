// The selection dialog's checks of purchase invoices, settlements and estimated receipts; a failing
// query reaches the caller, except where a check answers its safe value.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "messages/MessageService.h"
#include "vouchers/SelectionChecks.h"

namespace ledgerwick {

using messages::ms;
using messages::text;

void FrmP::SetLinkBillVisible() { chkBill_->setVisible(selcheck::anySettlement(session().db())); }

std::optional<db::Recordset> FrmP::GetPurBill(qint32 id) { return selcheck::purBill(session().db(), id); }

QString FrmP::GetPurBillCode(qint32 id) { return selcheck::purBillCode(session().db(), id); }

bool FrmP::CheckPurBill(const frmp::CellGrid &grid, int row) {
    // a failing query reaches the caller: an invoice that could not be checked does not pass
    db::Connection &c = session().db();
    const std::optional<QString> start = selcheck::payablesStartDate(c);
    if (!start) return true;  // no option row: nothing to hold the invoice to
    const qint64 id = frmp::LeadingNumber(grid.TextMatrix(row, 15));
    const bool started = !start->trimmed().isEmpty();
    // an invoice without lines has nothing left to voucher
    if (selcheck::purBillHasOpenLine(c, id, started)) return true;
    ms().ShowBox(text(started ? "Y6.Qv.DORVEL.06014" : "Y6.Qv.DORVEL.06012"), messages::IconInfo, text("Y6.Qv.DORVEL.01947"), this);
    return false;
}

std::optional<db::Recordset> FrmP::GetPurSettleByReceipt(qint32 id) { return selcheck::purSettleByReceipt(session().db(), id); }

std::optional<db::Recordset> FrmP::GetPurSettleByLine(qint32 id) { return selcheck::purSettleByLine(session().db(), id); }

bool FrmP::IsSettleBillOpen(qint32 id) { return selcheck::settleBillsOpen(session().db(), id, jqStarted_); }

bool FrmP::IsSettlePaid(qint32 id) { return selcheck::settlePaid(session().db(), id); }

bool FrmP::IsDifferenceRow(qint32 id) { return selcheck::isDifferenceRow(session().db(), id); }

bool FrmP::Check01Vouch(qint32 lngId) { return selcheck::noEstimatedRow(session().db(), lngId); }

bool FrmP::IsSettleQtyAccounted(qint32 id) {
    try {
        const auto [settled, received] = selcheck::settledAndReceived(session().db(), id);
        if (settled.isNull() || received.isNull()) return false;
        // quantities carry six decimals
        const qint64 s = qRound64(settled.toDouble() * 1e6), r = qRound64(received.toDouble() * 1e6);
        return s > 0 && s == r;
    } catch (const db::DbError &) {
        return false;
    }
}

bool FrmP::CheckSettleRow(const frmp::CellGrid &grid, int row) {
    strVouType = grid.TextMatrix(row, 8);
    const QString type = strVouType;
    bool result = true;
    const auto refuse = [&](const char *key) {
        ms().ShowBox(text(key), messages::IconError, Caption(), this);
        result = false;
    };
    const qint32 id = static_cast<qint32>(frmp::LeadingNumber(grid.TextMatrix(row, 15)));
    if (type == QLatin1String("01")) {
        if (session().option(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed() != QStringLiteral("单到补差") && !Check01Vouch(id))
            refuse("Y6.Qv.DORVEL.06018");
    } else if (type == QLatin1String("30") && !IsDifferenceRow(id)) {
        refuse("Y6.Qv.DORVEL.06019");
    }
    const qint64 line = frmp::LeadingNumber(grid.TextMatrix(row, 16));
    const auto [plain, estimated] = selcheck::receiptRowCounts(session().db(), line);
    if (estimated > 0 && plain > 0 && chkBill_->Value() != 0) refuse("Y6.Qv.DORVEL.06020");
    return result;
}

} // namespace ledgerwick

// The selection dialog's checks of purchase invoices, settlements and estimated receipts. Every id
// is bound; a failing query reaches the caller, except where a check answers its safe value.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "messages/MessageService.h"

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

std::optional<db::Recordset> openOrNothing(const QString &sql, const db::Params &p) {
    db::Recordset rs = session().db().query(sql, p);
    if (rs.isEmpty()) return std::nullopt;
    rs.MoveFirst();
    return rs;
}

bool hasRow(const QString &sql, const db::Params &p) { return !session().db().query(sql, p).isEmpty(); }

// Invoice lines of a settlement. A clue or an audit mark of blanks counts as none.
const char *const kSettleBills =
    "SELECT PurBillVouchs.cClue FROM PurBillVouch "
    "JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
    "JOIN PurSettleVouchs ON PurBillVouchs.ID = PurSettleVouchs.iBsID ";

} // namespace

void FrmP::SetLinkBillVisible() {
    chkBill_->setVisible(hasRow(QStringLiteral("SELECT 1 FROM PurSettleVouch LIMIT 1"), {}));
}

std::optional<db::Recordset> FrmP::GetPurBill(qint32 id) {
    return openOrNothing(QStringLiteral("SELECT DISTINCT PurBillVouch.PBVID FROM PurBillVouch "
                                        "JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
                                        "WHERE PurBillVouch.PBVID = ?"),
                         {id});
}

QString FrmP::GetPurBillCode(qint32 id) {
    db::Recordset rs = session().db().query(QStringLiteral("SELECT cPBVCode FROM PurBillVouch WHERE PBVID = ?"), {id});
    return rs.isEmpty() ? QString() : rs.at(0, 0).toString();
}

bool FrmP::CheckPurBill(const frmp::CellGrid &grid, int row) {
    // a failing query reaches the caller: an invoice that could not be checked does not pass
    db::Connection &c = session().db();
    const db::Recordset opt = c.query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Jq' AND cName = 'dJqStartDate'"));
    if (opt.isEmpty()) return true;  // no option row: nothing to hold the invoice to
    const qint64 id = frmp::LeadingNumber(grid.TextMatrix(row, 15));
    const bool started = !opt.at(0, 0).toString().trimmed().isEmpty();
    // an invoice without lines has nothing left to voucher
    QString sql = QStringLiteral("SELECT 1 FROM PurBillVouch JOIN PurBillVouchs ON PurBillVouch.PBVID = PurBillVouchs.PBVID "
                                 "WHERE COALESCE(rtrim(PurBillVouchs.cClue), '') = '' AND PurBillVouch.PBVID = ?");
    if (started) sql += QStringLiteral(" AND COALESCE(rtrim(PurBillVouch.cPBVVerifier), '') <> ''");
    if (hasRow(sql, {id})) return true;
    ms().ShowBox(text(started ? "Y6.Qv.DORVEL.06014" : "Y6.Qv.DORVEL.06012"), messages::IconInfo, text("Y6.Qv.DORVEL.01947"), this);
    return false;
}

std::optional<db::Recordset> FrmP::GetPurSettleByReceipt(qint32 id) {
    return openOrNothing(QStringLiteral("SELECT DISTINCT PurSettleVouch.PSVID FROM PurSettleVouch "
                                        "JOIN PurSettleVouchs ON PurSettleVouch.PSVID = PurSettleVouchs.PSVID "
                                        "JOIN RdRecords01 ON PurSettleVouchs.iRdsID = RdRecords01.AutoID "
                                        "WHERE PurSettleVouch.bMakePz IS NULL AND RdRecords01.ID = ? ORDER BY PurSettleVouch.PSVID"),
                         {id});
}

std::optional<db::Recordset> FrmP::GetPurSettleByLine(qint32 id) {
    return openOrNothing(QStringLiteral("SELECT DISTINCT PSVID FROM PurSettleVouchs WHERE iRdsID = ? ORDER BY PSVID"), {id});
}

bool FrmP::IsSettleBillOpen(qint32 id) {
    QString cond = QStringLiteral("COALESCE(rtrim(PurBillVouchs.cClue), '') <> ''");
    if (jqStarted_) cond += QStringLiteral(" OR COALESCE(rtrim(PurBillVouch.cPBVVerifier), '') = ''");
    return !hasRow(QString::fromLatin1(kSettleBills) + QStringLiteral("WHERE (") + cond + QStringLiteral(") AND PurSettleVouchs.PSVID = ?"),
                   {id});
}

bool FrmP::IsSettlePaid(qint32 id) {
    return hasRow(QString::fromLatin1(kSettleBills) +
                      QStringLiteral("WHERE COALESCE(PurBillVouchs.bPayment, 0) <> 0 AND PurSettleVouchs.PSVID = ?"),
                  {id});
}

bool FrmP::IsDifferenceRow(qint32 id) {
    return hasRow(QStringLiteral("SELECT bFlag FROM Qv_Subsidiary WHERE AutoID = ? AND bFlag = 2"), {id});
}

bool FrmP::Check01Vouch(qint32 lngId) {
    return !hasRow(QStringLiteral("SELECT bFlag FROM Qv_Subsidiary WHERE cVouType = '01' AND iPZID = ? AND bFlag = 1"), {lngId});
}

bool FrmP::IsSettleQtyAccounted(qint32 id) {
    try {
        db::Connection &c = session().db();
        const QVariant settled = c.scalar(QStringLiteral("SELECT sum(iSVQuantity) FROM PurSettleVouchs WHERE ID = ?"), {id});
        const QVariant received = c.scalar(QStringLiteral("SELECT sum(iAInQuantity) FROM Qv_Subsidiary WHERE psvsid = ?"), {id});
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
    db::Connection &c = session().db();
    const QString count = QStringLiteral("SELECT count(AutoID) FROM Qv_Subsidiary WHERE cVouType = '01' AND bFlag = ? AND ID = ?");
    const int plain = c.scalar(count, {0, line}).toInt();
    const int estimated = c.scalar(count, {1, line}).toInt();
    if (estimated > 0 && plain > 0 && chkBill_->Value() != 0) refuse("Y6.Qv.DORVEL.06020");
    return result;
}

} // namespace ledgerwick

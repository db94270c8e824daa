// The selection dialog's account look-ups in the set-ups of the login year.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "vouchers/PzHeadStore.h"

namespace ledgerwick {

// When no account is found, strHeadCode keeps the value it came in with, so the caller must set
// its starting value, such as an empty text, before the call.
void FrmP::GetzyHead(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode) {
    if (const auto found = pzhead::zyHead(session().db(), session().loginYear(), cWhcode, cInvClass, strInvCode)) strHeadCode = *found;
}

// The four steps of the family, each only over rows whose account column is filled.
void FrmP::headFamily(const char *column, const QString &whCode, const QString &invClass, const QString &invCode,
                      QString &result) {
    // A miss leaves result as the caller passed it, so a code from an earlier look-up survives
    // unless the caller clears it first.
    if (const auto found = pzhead::filledHead(session().db(), session().loginYear(), QString::fromLatin1(column), whCode, invClass, invCode))
        result = *found;
}

// Only first is written; the unnamed text parameter stays untouched.
void FrmP::GetInvHead(const QString &whCode, const QString &invClass, QString &first, QString &, const QString &invCode) {
    headFamily("cInvHead", whCode, invClass, invCode, first);
}
// The mirror of GetInvHead: the answer goes into second, and the unnamed parameter before it stays
// as it was.
void FrmP::GetEnDispHead(const QString &whCode, const QString &invClass, QString &, QString &second, const QString &invCode) {
    headFamily("cEnDispHead", whCode, invClass, invCode, second);
}
// Reads the same column as GetInvHead, so equal arguments give the same account.
void FrmP::GetInvHead2(const QString &whCode, const QString &invClass, QString &first, QString &, const QString &invCode) {
    headFamily("cInvHead", whCode, invClass, invCode, first);
}
// Answers in second, like GetEnDispHead, but from cOutHead.
void FrmP::GetOutHead(const QString &whCode, const QString &invClass, QString &, QString &second, const QString &invCode) {
    headFamily("cOutHead", whCode, invClass, invCode, second);
}

void FrmP::GetPurTaxHeads(const QString &invCode, QString &taxHead, QString &freightHead) {
    // Both are emptied before the query, so an exception from it cannot leave codes of a previous
    // item behind.
    taxHead.clear();
    freightHead.clear();
    const pzhead::PurHeads heads = pzhead::purTaxHeads(session().db(), session().loginYear(), invCode);
    taxHead = heads.tax;
    freightHead = heads.freight;
}

// Only an invalid currency falls back to the option and then, if that is blank, to 人民币. A valid
// but empty text is searched for as it stands.
QString FrmP::GetSettleStyleHead(const QString &settleStyle, const QVariant &currency) {
    QString cur = currency.isValid() ? currency.toString() : session().option(QStringLiteral("Vx"), QStringLiteral("cCurrencyName"));
    if (!currency.isValid() && cur.trimmed().isEmpty()) cur = QStringLiteral("人民币");
    return pzhead::settleStyleHead(session().db(), session().loginYear(), settleStyle, cur);
}

} // namespace ledgerwick

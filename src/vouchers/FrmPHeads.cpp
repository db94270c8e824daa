// The selection dialog's account look-ups in the set-ups of the login year: inventory accounts
// by inventory, warehouse and class, the input-tax and freight accounts and the settlement-style
// accounts. Codes are bound and compared without trailing blanks; where several rows answer, the
// longer class prefix comes first and then the older row.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modLookup.h"

namespace ledgerwick {

namespace {


// The class of the set-up row is the given class or a leading part of it.
const char *const kClassMatch = "rtrim(cInvCCode) = substr(?, 1, length(rtrim(cInvCCode)))";
const char *const kOrder = " ORDER BY length(rtrim(COALESCE(cInvCCode, ''))) DESC, AutoID LIMIT 1";

// The first row's column, or nothing when no row answers.
std::optional<QString> firstOf(const QString &column, const QString &where, const db::Params &p) {
    const db::Recordset rs = session().db().query(
        QStringLiteral("SELECT %1 FROM Qv_HeadSet WHERE iYear = ? AND ").arg(column) + where + QString::fromLatin1(kOrder),
        db::Params{session().loginYear()} + p);
    if (rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).isNull() ? QString() : rs.at(0, 0).toString();
}

} // namespace

void FrmP::GetzyHead(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode) {
    const QString col = QStringLiteral("czyHead");
    const QString wh = rtrimmed(cWhcode);
    std::optional<QString> found;
    if (!strInvCode.isEmpty())
        found = firstOf(col, QStringLiteral("rtrim(cInvCode) = ?") + (wh.isEmpty() ? QStringLiteral(" AND cWhCode IS NULL") : QString()),
                        {rtrimmed(strInvCode)});
    if (!found) found = firstOf(col, QStringLiteral("rtrim(cWhCode) = ? AND ") + QString::fromLatin1(kClassMatch), {wh, cInvClass});
    if (!found) found = firstOf(col, QString::fromLatin1(kClassMatch), {cInvClass});
    if (!found) found = firstOf(col, QStringLiteral("rtrim(cWhCode) = ?"), {wh});
    if (found) strHeadCode = *found;
}

// The four steps of the family, each only over rows whose account column is filled.
void FrmP::headFamily(const char *column, const QString &whCode, const QString &invClass, const QString &invCode,
                      QString &result) {
    const QString col = QString::fromLatin1(column);
    const QString filled = QStringLiteral(" AND COALESCE(rtrim(%1), '') <> ''").arg(col);
    const QString wh = rtrimmed(whCode);
    std::optional<QString> found = firstOf(col, QStringLiteral("rtrim(cInvCode) = ?") + filled, {rtrimmed(invCode)});
    if (!found) found = firstOf(col, QStringLiteral("rtrim(cWhCode) = ? AND ") + QString::fromLatin1(kClassMatch) + filled, {wh, invClass});
    if (!found) found = firstOf(col, QString::fromLatin1(kClassMatch) + filled, {invClass});
    if (!found) found = firstOf(col, QStringLiteral("rtrim(cWhCode) = ?") + filled, {wh});
    if (found) result = *found;
}

void FrmP::GetInvHead(const QString &whCode, const QString &invClass, QString &first, QString &, const QString &invCode) {
    headFamily("cInvHead", whCode, invClass, invCode, first);
}
void FrmP::GetEnDispHead(const QString &whCode, const QString &invClass, QString &, QString &second, const QString &invCode) {
    headFamily("cEnDispHead", whCode, invClass, invCode, second);
}
void FrmP::GetInvHead2(const QString &whCode, const QString &invClass, QString &first, QString &, const QString &invCode) {
    headFamily("cInvHead", whCode, invClass, invCode, first);
}
void FrmP::GetOutHead(const QString &whCode, const QString &invClass, QString &, QString &second, const QString &invCode) {
    headFamily("cOutHead", whCode, invClass, invCode, second);
}

void FrmP::GetPurTaxHeads(const QString &invCode, QString &taxHead, QString &freightHead) {
    taxHead.clear();
    freightHead.clear();
    db::Connection &c = session().db();
    const int year = session().loginYear();
    // the basis: the payables module's row first, then any other module's
    const db::Recordset opt = c.query(QStringLiteral("SELECT cValue, cDefault FROM AccInformation WHERE cName = 'iSetPurBasis' "
                                                     "ORDER BY CASE WHEN cSysID = 'Jq' THEN 0 ELSE 1 END, cSysID LIMIT 1"));
    if (!opt.isEmpty()) {
        const QString text = (opt.at(0, 0).isNull() ? opt.at(0, 1) : opt.at(0, 0)).toString().trimmed();
        bool ok = false;
        const int basis = text.toInt(&ok);
        if (!ok || basis < -32768 || basis > 32767) throw Refusal("Y6.Qv.FrmP.BadPurBasis", {text});
        if (basis == 2) {
            const db::Recordset rs = c.query(QStringLiteral("SELECT cinpcode2, cinpcode1 FROM Jq_InvCode WHERE iyear = ? AND iTag = 2 "
                                                            "AND rtrim(ckeycode) = ? AND cflag = 'Jq' ORDER BY auto_id LIMIT 1"),
                                             {year, rtrimmed(invCode)});
            if (!rs.isEmpty()) {
                taxHead = rs.at(0, 0).toString();
                freightHead = rs.at(0, 1).toString();
            }
        } else {
            // every leading part of the class, longest first; each result takes the first row's
            // column while it is still empty
            const QString cls = GetOneValue(QStringLiteral("Inventory"), QStringLiteral("cInvCCode"), QStringLiteral("cInvCode"),
                                            rtrimmed(invCode))
                                    .toString()
                                    .trimmed();
            if (!cls.isEmpty()) {
                const db::Recordset rs = c.query(
                    QStringLiteral("SELECT length(rtrim(ckeycode)) AS n, cinpcode2, cinpcode1 FROM Jq_InvCode WHERE iyear = ? AND iTag = ? "
                                   "AND cflag = 'Jq' AND length(rtrim(ckeycode)) BETWEEN 1 AND ? "
                                   "AND rtrim(ckeycode) = substr(?, 1, length(rtrim(ckeycode))) "
                                   "ORDER BY length(rtrim(ckeycode)) DESC, auto_id"),
                    {year, basis, static_cast<int>(cls.size()), cls});
                int lastLength = -1;
                for (const auto &row : rs.rows()) {
                    const int n = row.value(0).toInt();
                    if (n == lastLength) continue;  // the first row of each key length
                    lastLength = n;
                    if (taxHead.isEmpty()) taxHead = row.value(1).toString();
                    if (freightHead.isEmpty()) freightHead = row.value(2).toString();
                }
            }
        }
    }
    if (taxHead.isEmpty()) {
        const db::Recordset rs = c.query(QStringLiteral("SELECT cApCode FROM Jq_InputCode WHERE cNum = '22'"));
        if (!rs.isEmpty()) taxHead = rs.at(0, 0).toString();
    }
}

QString FrmP::GetSettleStyleHead(const QString &settleStyle, const QVariant &currency) {
    QString cur = currency.isValid() ? currency.toString() : session().option(QStringLiteral("Vx"), QStringLiteral("cCurrencyName"));
    if (!currency.isValid() && cur.trimmed().isEmpty()) cur = QStringLiteral("人民币");
    const db::Recordset rs = session().db().query(
        QStringLiteral("SELECT ccode FROM Jq_SStyleCode WHERE iyear = ? AND rtrim(csettlestyle) = ? AND rtrim(cexch_name) = ? "
                       "AND cflag = 'Jq' ORDER BY auto_id LIMIT 1"),
        {session().loginYear(), rtrimmed(settleStyle), rtrimmed(cur)});
    return rs.isEmpty() || rs.at(0, 0).isNull() ? QString() : rs.at(0, 0).toString();
}

} // namespace ledgerwick

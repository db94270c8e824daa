/*
 * Finds account codes in the set-up tables of one year, trying the most specific key first and
 * then wider ones. zyHead and filledHead send each step through firstHeadOf, which answers with a
 * value or with nothing, and only nothing lets the next step run. purTaxHeads reads the basis
 * option first, picks its rows by inventory or by class part, and last fills a still empty tax
 * account from Jq_InputCode. The functions only read, and they keep no state between calls.
 */
#include "vouchers/PzHeadStore.h"

#include "common/ErrorBox.h"
#include "common/modLookup.h"

namespace ledgerwick::pzhead {

namespace {

// The class of the set-up row is the given class or a leading part of it.
const char *const kHeadClassMatch = "rtrim(cInvCCode) = substr(?, 1, length(rtrim(cInvCCode)))";
// A row without a class counts as length 0 and so comes after the rows with one. For class 0102, a
// row for 0102 beats one for 01, and the lower AutoID decides between equal lengths.
const char *const kHeadOrder = " ORDER BY length(rtrim(COALESCE(cInvCCode, ''))) DESC, AutoID LIMIT 1";

// The first row's column, or nothing when no row answers.
std::optional<QString> firstHeadOf(db::Connection &c, int year, const QString &column, const QString &where, const db::Params &p) {
    // The year is bound before the caller's values, so the placeholders in the condition must come
    // in the order of p.
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT %1 FROM Qv_HeadSet WHERE iYear = ? AND ").arg(column) + where + QString::fromLatin1(kHeadOrder),
        db::Params{year} + p);
    if (rs.isEmpty()) return std::nullopt;
    // A row whose column is NULL still answers, with an empty text, and that is different from
    // nullopt: it ends the caller's chain of steps.
    return rs.at(0, 0).isNull() ? QString() : rs.at(0, 0).toString();
}

} // namespace

// A row found with an empty czyHead stops the search here, whereas filledHead passes over such
// rows and goes on to the next step.
std::optional<QString> zyHead(db::Connection &c, int year, const QString &whCode, const QString &invClass, const QString &invCode) {
    const QString col = QStringLiteral("czyHead");
    const QString wh = rtrimmed(whCode);
    const QString cls = QString::fromLatin1(kHeadClassMatch);
    std::optional<QString> found;
    // Without an inventory code the search starts at warehouse and class. The extra NULL test
    // applies only when no warehouse was given; with one, a row of the inventory answers whatever
    // its warehouse.
    if (!invCode.isEmpty())
        found = firstHeadOf(c, year, col, QStringLiteral("rtrim(cInvCode) = ?") + (wh.isEmpty() ? QStringLiteral(" AND cWhCode IS NULL") : QString()),
                            {rtrimmed(invCode)});
    if (!found) found = firstHeadOf(c, year, col, QStringLiteral("rtrim(cWhCode) = ? AND ") + cls, {wh, invClass});
    if (!found) found = firstHeadOf(c, year, col, cls, {invClass});
    if (!found) found = firstHeadOf(c, year, col, QStringLiteral("rtrim(cWhCode) = ?"), {wh});
    return found;
}

std::optional<QString> filledHead(db::Connection &c, int year, const QString &column, const QString &whCode, const QString &invClass,
                                  const QString &invCode) {
    // The column name becomes part of the SQL text and cannot be bound, so it is checked before
    // the first query is built.
    db::requirePlainIdentifier(column);
    // NULL, empty and all-blank accounts count as not filled. The test is part of the query, so an
    // unfilled row cannot hide a filled one further down the order.
    const QString filled = QStringLiteral(" AND COALESCE(rtrim(%1), '') <> ''").arg(column);
    const QString cls = QString::fromLatin1(kHeadClassMatch);
    const QString wh = rtrimmed(whCode);
    std::optional<QString> found = firstHeadOf(c, year, column, QStringLiteral("rtrim(cInvCode) = ?") + filled, {rtrimmed(invCode)});
    if (!found) found = firstHeadOf(c, year, column, QStringLiteral("rtrim(cWhCode) = ? AND ") + cls + filled, {wh, invClass});
    if (!found) found = firstHeadOf(c, year, column, cls + filled, {invClass});
    if (!found) found = firstHeadOf(c, year, column, QStringLiteral("rtrim(cWhCode) = ?") + filled, {wh});
    return found;
}

PurHeads purTaxHeads(db::Connection &c, int year, const QString &invCode) {
    PurHeads out;
    // the basis: the payables module's row first, then any other module's
    const db::Recordset opt = c.query(QStringLiteral("SELECT cValue, cDefault FROM AccInformation WHERE cName = 'iSetPurBasis' "
                                                     "ORDER BY CASE WHEN cSysID = 'Jq' THEN 0 ELSE 1 END, cSysID LIMIT 1"));
    if (!opt.isEmpty()) {
        // cDefault stands in only for a NULL cValue. An empty cValue is taken as it is, fails the
        // number conversion and is refused below.
        const QString text = (opt.at(0, 0).isNull() ? opt.at(0, 1) : opt.at(0, 0)).toString().trimmed();
        bool ok = false;
        const int basis = text.toInt(&ok);
        if (!ok || basis < -32768 || basis > 32767) throw Refusal("Y6.Qv.FrmP.BadPurBasis", {text});
        if (basis == 2) {
            // With basis 2 the key is the inventory code itself, and the oldest matching row gives
            // both accounts.
            const db::Recordset rs = c.query(QStringLiteral("SELECT cinpcode2, cinpcode1 FROM Jq_InvCode WHERE iyear = ? AND iTag = 2 "
                                                            "AND rtrim(ckeycode) = ? AND cflag = 'Jq' ORDER BY auto_id LIMIT 1"),
                                             {year, rtrimmed(invCode)});
            if (!rs.isEmpty()) {
                out.tax = rs.at(0, 0).toString();
                out.freight = rs.at(0, 1).toString();
            }
        } else {
            // every leading part of the class, longest first; each result takes the first row's
            // column while it is still empty
            const QString cls = GetOneValue(QStringLiteral("Inventory"), QStringLiteral("cInvCCode"), QStringLiteral("cInvCode"),
                                            rtrimmed(invCode))
                                    .toString()
                                    .trimmed();
            // An inventory without a class leaves both accounts empty at this point, and only the
            // tax account has a further fallback.
            if (!cls.isEmpty()) {
                const db::Recordset rs = c.query(
                    QStringLiteral("SELECT length(rtrim(ckeycode)) AS n, cinpcode2, cinpcode1 FROM Jq_InvCode WHERE iyear = ? AND iTag = ? "
                                   "AND cflag = 'Jq' AND length(rtrim(ckeycode)) BETWEEN 1 AND ? "
                                   "AND rtrim(ckeycode) = substr(?, 1, length(rtrim(ckeycode))) "
                                   "ORDER BY length(rtrim(ckeycode)) DESC, auto_id"),
                    {year, basis, static_cast<int>(cls.size()), cls});
                // No key length can be -1, so the first row is taken. For class 0102, if the row
                // for 0102 has only a freight account and the row for 01 has both, freight comes
                // from 0102 and tax from 01.
                int lastLength = -1;
                for (const auto &row : rs.rows()) {
                    const int n = row.value(0).toInt();
                    if (n == lastLength) continue;  // the first row of each key length
                    lastLength = n;
                    if (out.tax.isEmpty()) out.tax = row.value(1).toString();
                    if (out.freight.isEmpty()) out.freight = row.value(2).toString();
                }
            }
        }
    }
    // This also covers a missing option row and a basis without matching rows. The freight account
    // has no such fallback and may be returned empty.
    if (out.tax.isEmpty()) {
        const db::Recordset rs = c.query(QStringLiteral("SELECT cApCode FROM Jq_InputCode WHERE cNum = '22'"));
        if (!rs.isEmpty()) out.tax = rs.at(0, 0).toString();
    }
    return out;
}

QString settleStyleHead(db::Connection &c, int year, const QString &settleStyle, const QString &currencyName) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT ccode FROM Jq_SStyleCode WHERE iyear = ? AND rtrim(csettlestyle) = ? AND rtrim(cexch_name) = ? "
                       "AND cflag = 'Jq' ORDER BY auto_id LIMIT 1"),
        {year, rtrimmed(settleStyle), rtrimmed(currencyName)});
    // A missing row and a NULL account give the same empty text, so the caller cannot tell them
    // apart.
    return rs.isEmpty() || rs.at(0, 0).isNull() ? QString() : rs.at(0, 0).toString();
}

} // namespace ledgerwick::pzhead

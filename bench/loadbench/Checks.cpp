// The invariants of a load run, checked by SQL over what the clerks left.
#include "LoadBench.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "host/SysInfo.h"

#include <QSet>

#include <cmath>

namespace loadbench {

namespace {

// Both status words are four characters wide, so the check names line up below each other. The
// detail and its colon appear only when there is text: a failed balance check over one voucher
// reads "FAIL every voucher balanced: 1 (1 记 3)".
QString verdict(bool ok, const char *name, const QString &detail = {}) {
    return QStringLiteral("%1 %2%3").arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), QString::fromLatin1(name),
                                         detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
}

QStringList column(db::Connection &c, const QString &sql, const db::Params &p = {}) {
    QStringList out;
    for (const auto &r : c.query(sql, p).rows()) out << r.value(0).toString();
    return out;
}

// Gives the full count but at most five entries, so a badly failed run still prints a short line:
// seven ids a to g give "7 (a, b, c, d, e)", and an empty list gives "0 ()".
QString sample(const QStringList &l) { return QStringLiteral("%1 (%2)").arg(l.size()).arg(l.mid(0, 5).join(QStringLiteral(", "))); }

// The voucher ids the documents carry: detail ledger, goods shipped, provisions, export refunds,
// direct-purchase invoices.
const char *const kMarks =
    "SELECT cPZID AS id FROM Qv_Subsidiary UNION SELECT cPZID FROM Qv_EnSubsidiary UNION SELECT cPZID FROM Qv_DecReady "
    "UNION SELECT cCredenceCode FROM yk_drawback UNION SELECT cClue FROM PurBillVouchs";

} // namespace

// Must be taken before the clerks start, since the later check treats each id not in this list as
// the run's own. It joins the ids in the books with those the documents carry, so leftovers on
// either side are excluded.
QStringList voucherIdsBefore(db::Connection &c) {
    return column(c, QStringLiteral("SELECT cOutNo_Id FROM dz_AccVouch WHERE cOutNo_Id IS NOT NULL UNION SELECT id FROM (%1) m WHERE id IS NOT NULL")
                         .arg(QString::fromLatin1(kMarks)));
}

// Compares three views of the run: what the clerks logged as saved, what the books hold and what
// the documents are marked with. Each check adds its verdict whether it passes or fails, so one
// failure does not hide the ones after it.
QStringList checkVoucherInvariants(db::Connection &c, const QList<SavedVoucher> &saved, const QStringList &before,
                                   const QList<int> &sessions) {
    QStringList out;
    const QSet<QString> old(before.begin(), before.end());
    QHash<QString, double> logged;
    QStringList twice;
    for (const SavedVoucher &v : saved) {
        // A second log line for the same id is the sign of a double save. The insert below then
        // replaces the amount, so the later debit is the one compared with the books.
        if (logged.contains(v.clue)) twice << v.clue;
        logged.insert(v.clue, v.debit);
    }
    QSet<QString> run;
    for (const QString &id : column(c, QStringLiteral("SELECT DISTINCT cOutNo_Id FROM dz_AccVouch WHERE cOutNo_Id IS NOT NULL")))
        if (!old.contains(id)) run.insert(id);
    const QStringList marked = column(c, QStringLiteral("SELECT DISTINCT id FROM (%1) m WHERE id IS NOT NULL").arg(QString::fromLatin1(kMarks)));
    const QSet<QString> markedSet(marked.begin(), marked.end());

    // a voucher no document carries lost its documents to another voucher (or never had them)
    QStringList orphans, unlogged;
    for (const QString &id : run) {
        // The two tests feed different verdicts: an id no document carries counts against the
        // first, an id no clerk logged against the second.
        if (!markedSet.contains(id)) orphans << id;
        if (!logged.contains(id)) unlogged << id;
    }
    out << verdict(twice.isEmpty() && orphans.isEmpty(), "no document vouchered twice",
                   twice.isEmpty() && orphans.isEmpty() ? QString()
                                                        : QStringLiteral("saved twice %1, vouchers without documents %2").arg(sample(twice), sample(orphans)));

    // every document marked in the run names a saved voucher, which holds what the clerk's lines held
    QStringList missing, wrong, split;
    // Marks from before the run and marks starting with "PZ-" are passed over; the rest need a
    // voucher in the books.
    for (const QString &id : marked)
        if (!old.contains(id) && !id.startsWith(QLatin1String("PZ-")) && !run.contains(id)) missing << id;
    for (auto it = logged.cbegin(); it != logged.cend(); ++it) {
        // Period and number are folded into one value so that DISTINCT counts the pairs: period
        // 12, number 34 becomes 1200034. The pairs stay distinct as long as numbers are below
        // 100000.
        const auto r = c.query(QStringLiteral("SELECT COUNT(DISTINCT iPeriod * 100000 + iNo_Id), SUM(md) FROM dz_AccVouch WHERE cOutNo_Id = ?"),
                               {it.key()}).rows().value(0);
        // An id with no rows in the books counts 0 and is listed here as well. The amounts are
        // compared only when the id sits under exactly one number.
        if (r.value(0).toInt() != 1) split << it.key();
        else if (std::abs(r.value(1).toDouble() - it.value()) > 0.01) wrong << QStringLiteral("%1 %2/%3").arg(it.key()).arg(r.value(1).toDouble()).arg(it.value());
    }
    out << verdict(missing.isEmpty() && wrong.isEmpty() && split.isEmpty() && unlogged.isEmpty(),
                   "every vouchered document's amounts in exactly one saved voucher",
                   missing.isEmpty() && wrong.isEmpty() && split.isEmpty() && unlogged.isEmpty()
                       ? QStringLiteral("%1 vouchers").arg(logged.size())
                       : QStringLiteral("marked without voucher %1, amounts differ %2, in several vouchers %3, saved unseen %4")
                             .arg(sample(missing), sample(wrong), sample(split), sample(unlogged)));

    // numbers of a period and voucher type run 1, 2, 3 ... once each
    const QStringList gaps = column(c, QStringLiteral(
        "SELECT CAST(iPeriod AS VARCHAR(4)) || ' ' || cSign FROM (SELECT iPeriod, cSign, COUNT(DISTINCT iNo_Id) AS n, MAX(iNo_Id) AS top "
        "FROM dz_AccVouch WHERE iYear = ? GROUP BY iPeriod, cSign) g WHERE n <> top"), {kYear});
    // The gap query cannot see a number used twice: 1, 2, 4 gives 3 distinct against a top of 4
    // and is caught, but 1, 2, 2 gives 2 against 2 and passes. This query finds that case by its
    // differing ids.
    const QStringList shared = column(c, QStringLiteral(
        "SELECT CAST(iPeriod AS VARCHAR(4)) || ' ' || cSign || ' ' || CAST(iNo_Id AS VARCHAR(10)) FROM dz_AccVouch WHERE iYear = ? "
        "GROUP BY iPeriod, cSign, iNo_Id HAVING COUNT(DISTINCT cOutNo_Id) > 1"), {kYear});
    out << verdict(gaps.isEmpty() && shared.isEmpty(), "voucher numbers per period without gaps or duplicates",
                   gaps.isEmpty() && shared.isEmpty() ? QString() : QStringLiteral("gaps %1, shared %2").arg(sample(gaps), sample(shared)));

    // Without COALESCE a voucher with only debit lines would have a NULL credit sum, the
    // comparison would be NULL and HAVING would drop the very group it should report.
    const QStringList unbalanced = column(c, QStringLiteral(
        "SELECT CAST(iPeriod AS VARCHAR(4)) || ' ' || cSign || ' ' || CAST(iNo_Id AS VARCHAR(10)) FROM dz_AccVouch WHERE iYear = ? "
        "GROUP BY iPeriod, cSign, iNo_Id HAVING abs(SUM(COALESCE(md, 0)) - SUM(COALESCE(mc, 0))) >= 0.005"), {kYear});
    out << verdict(unbalanced.isEmpty(), "every voucher balanced", unbalanced.isEmpty() ? QString() : sample(unbalanced));

    // what a finished clerk leaves: no lock row, no registration, no work table
    QStringList left;
    // The counts cover whole tables, whoever owns the rows, so this holds only once all clerks
    // have finished.
    for (const char *table : {"Qv_PzMutex", "Qv_WorkClaim", "Oq_task", "Oq_SharedTask"}) {
        const int n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
        if (n > 0) left << QStringLiteral("%1 rows of %2").arg(n).arg(QString::fromLatin1(table));
    }
    // Work tables are recognised by their ending, station then session number: station "desk" and
    // session 12 match names ending in "desk12". The comparison is case-sensitive, hence the lower
    // case.
    const QString station = ledgerwick::SysInfoObj().Station().toLower();
    for (const QString &t : db::userTables(c))
        for (int s : sessions)
            if (t.endsWith(station + QString::number(s))) left << t;
    out << verdict(left.isEmpty(), "no lock or scratch row left by a finished clerk", left.join(QStringLiteral(", ")));
    return out;
}

// Takes the state and amounts the clerk noted last and folds all differences into a single
// verdict.
QStringList checkOpeningInvariants(db::Connection &c, bool posted, const QList<std::pair<QString, double>> &rows, int session) {
    QStringList out;
    const bool flag = c.scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'bKovin'")).toString() ==
                      QLatin1String("True");
    QStringList differ;
    for (const auto &[inv, amount] : rows) {
        // Exactly one row is required, so a row written twice fails even if the sum agrees. In
        // round 3 the clerk writes LI2 with quantity 6 at 12, so 72 is expected here.
        const auto r = c.query(QStringLiteral("SELECT COUNT(*), SUM(iAInPrice) FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 "
                                              "AND cWhCode = ? AND cInvCode = ?"),
                               {kYear, QString::fromLatin1(kOpeningWarehouse), inv}).rows().value(0);
        if (r.value(0).toInt() != 1 || std::abs(r.value(1).toDouble() - amount) > 0.005)
            differ << QStringLiteral("%1 %2 rows %3/%4").arg(inv).arg(r.value(0).toInt()).arg(r.value(1).toDouble()).arg(amount);
    }
    // a posting stamps the rows; an undo takes the stamp off again
    const int stamped = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 AND cAccounter IS NOT NULL"),
                                 {kYear}).toInt();
    // When posted, one stamped row is enough to pass; when not posted, a single stamp fails.
    if ((stamped > 0) != posted) differ << QStringLiteral("%1 rows stamped").arg(stamped);
    int held = 0;
    for (const char *table : {"Qv_WorkClaim", "Oq_task", "Oq_SharedTask"})
        held += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    if (held > 0) differ << QStringLiteral("%1 lock rows left").arg(held);
    const QString station = ledgerwick::SysInfoObj().Station().toLower();
    for (const QString &t : db::userTables(c))
        if (t.endsWith(station + QString::number(session))) differ << t;
    // The row count matters because an empty or shortened list would leave the loop above with
    // nothing to find. The detail is passed on success too, so a good line still shows "posted
    // 1/1" or "posted 0/0".
    out << verdict(flag == posted && differ.isEmpty() && rows.size() == kOpeningRows, "the opening books equal the clerk's last action",
                   QStringLiteral("posted %1/%2 %3").arg(flag).arg(posted).arg(differ.join(QStringLiteral(", "))));
    return out;
}

} // namespace loadbench

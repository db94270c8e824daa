/*
 * Keeps the inventory-account set-up rows in memory and answers which accounts apply to an item.
 * LoadYear queries the rows of a year in AutoID order and hands them to SetRecordSet, which stores
 * them together with their count. A look-up returns the first match in stored order, so that order
 * decides between two rows that fit equally well. The public look-ups share findFQSK for their
 * class and warehouse passes and leave their output arguments as they were when nothing matches.
 */
#include "setup/clsQvHead.h"

#include "db/DbError.h"
#include "messages/MessageService.h"

namespace ledgerwick {

namespace {

// The row's class is a non-empty prefix of the item's class ("01" covers "0101").
bool classMatch(const clsQvHead::Row &r, const QString &cInvClass) {
    // An empty row class would be a prefix of any text and match every item, so it is ruled out
    // first.
    return !r.cInvccode.isEmpty() && cInvClass.startsWith(r.cInvccode);
}

} // namespace

void clsQvHead::SetRecordSet(db::Recordset &aRecordSet) {
    // The look-ups stop at a zero count, so clearing it first makes them find nothing if the load
    // raises below, even while rows_ still holds older rows.
    count_ = 0;
    if (aRecordSet.Bof() && aRecordSet.Eof()) return;
    const int n = aRecordSet.RecordCount();
    // The bound is the largest value a qint16 holds, so the cast into count_ further down cannot
    // overflow.
    if (n > MaxRows)
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.HeadFind.TooManyRows"),
                                                                               {QString::number(n), QString::number(MaxRows)}));
    static const char *const columns[6] = {"cInvcode", "cInvHead", "cWhcode", "cInvccode", "cOutHead", "cDifHead"};
    for (const char *col : columns)
        if (!aRecordSet.hasField(QString::fromLatin1(col)))
            throw db::DbError(db::DbError::Kind::Usage,
                              messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.HeadFind.MissingColumn"),
                                                                                   {QString::fromLatin1(col)}));
    QVector<Row> table;
    table.reserve(n);
    for (aRecordSet.MoveFirst(); !aRecordSet.Eof(); aRecordSet.MoveNext()) {
        // rows written by the set-up window carry no warehouse and no inventory: NULL is empty
        auto f = [&](int i) { return aRecordSet.text(QString::fromLatin1(columns[i])); };
        table.append(Row{f(0), f(1), f(2), f(3), f(4), f(5)});
    }
    rows_ = std::move(table);
    count_ = static_cast<qint16>(n);
}

void clsQvHead::LoadYear(db::Connection &conn, int year) {
    db::Recordset rs = conn.query(QStringLiteral("SELECT cInvCode AS cInvcode, cInvHead, cWhCode AS cWhcode, cInvCCode AS cInvccode, "
                                                 "cOutHead, cDifHead FROM Qv_HeadSet WHERE iYear = ? ORDER BY AutoID"),
                                  {year});
    SetRecordSet(rs);
}

int clsQvHead::findFQSK(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString Row::*account) const {
    if (count_ == 0) return -1;
    const int n = qMin<int>(count_, rows_.size());
    auto considered = [&](const Row &r) { return !account || !(r.*account).isEmpty(); };
    // An exact inventory match beats class and warehouse. An empty code skips the pass, as it
    // would otherwise equal rows that name no inventory.
    if (!strInvCode.isEmpty())
        for (int i = 0; i < n; ++i)
            if (considered(rows_[i]) && rows_[i].cInvcode == strInvCode) return i;
    for (int i = 0; i < n; ++i)
        if (considered(rows_[i]) && rows_[i].cWhcode == cWhcode && classMatch(rows_[i], cInvClass)) return i;
    // From here the warehouse is ignored, so a row of another warehouse can win through its class.
    // With rows "01" then "0101", item class "0101" gets "01": the first prefix counts, not the
    // longest.
    for (int i = 0; i < n; ++i)
        if (considered(rows_[i]) && classMatch(rows_[i], cInvClass)) return i;
    for (int i = 0; i < n; ++i)
        if (considered(rows_[i]) && rows_[i].cWhcode == cWhcode) return i;
    return -1;
}

void clsQvHead::getFQSKHeadNew(const QString &cWhcode, const QString &cInvClass, QString &strHeadCode, QString &,
                               const QString &strInvCode) const {
    // Rows with an empty cInvHead are passed over, so a later pass can still supply an account
    // instead of an empty text.
    const int i = findFQSK(cWhcode, cInvClass, strInvCode, &Row::cInvHead);
    if (i >= 0) strHeadCode = rows_[i].cInvHead;
}

void clsQvHead::getFQSKHead2New(const QString &cWhcode, const QString &cInvClass, QString &, QString &strDifCode,
                                const QString &strInvCode) const {
    const int i = findFQSK(cWhcode, cInvClass, strInvCode, &Row::cOutHead);
    if (i >= 0) strDifCode = rows_[i].cOutHead;
}

void clsQvHead::GetInvDifHeadNew(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode,
                                 QString &strDifCode) const {
    if (count_ == 0) return;
    const int n = qMin<int>(count_, rows_.size());
    int found = -1;
    if (!strInvCode.isEmpty()) {
        if (!cWhcode.isEmpty()) {
            for (int i = 0; i < n && found < 0; ++i)
                if (rows_[i].cWhcode == cWhcode && rows_[i].cInvcode == strInvCode) found = i;
            for (int i = 0; i < n && found < 0; ++i)
                if (rows_[i].cInvcode == strInvCode) found = i;
        } else {
            // With no warehouse asked for, a row tied to one does not qualify here, though its
            // inventory matches.
            for (int i = 0; i < n && found < 0; ++i)
                if (rows_[i].cInvcode == strInvCode && rows_[i].cWhcode.isEmpty()) found = i;
        }
    }
    if (found < 0) {
        // the class and warehouse passes are those of the other look-ups, with no account condition
        found = findFQSK(cWhcode, cInvClass, QString(), nullptr);
    }
    if (found < 0) return;
    strHeadCode = rows_[found].cInvHead;
    strDifCode = rows_[found].cDifHead;
}

} // namespace ledgerwick

// In-memory inventory-account rows of the account set-up and the look-up of the accounts that
// apply to a warehouse, an inventory class and optionally an inventory, by a fixed order of
// passes. It reads no database of its own: its holder loads it from a recordset.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVector>

namespace ledgerwick {

class clsQvHead {
public:
    struct Row {
        QString cInvcode;
        QString cInvHead;
        QString cWhcode;
        QString cInvccode;
        QString cOutHead;
        QString cDifHead;
    };
    static constexpr int MaxRows = 32767;

    // Replaces the rows by the recordset's (columns cInvcode, cInvHead, cWhcode, cInvccode,
    // cOutHead, cDifHead; NULL reads as empty text). A recordset without rows empties the table.
    // Raises DbError when a column is missing or there are more than MaxRows rows; the table is
    // then empty. The recordset is left after its last row.
    void SetRecordSet(db::Recordset &aRecordSet);
    // Loads the set-up rows of a year, in the order they were written.
    void LoadYear(db::Connection &conn, int year);

    // Inventory account of the first qualifying row into strHeadCode; strDifCode is not written.
    void getFQSKHeadNew(const QString &cWhcode, const QString &cInvClass, QString &strHeadCode, QString &strDifCode,
                        const QString &strInvCode = {}) const;
    // Goods-shipped account of the first qualifying row into strDifCode; strHeadCode is not written.
    void getFQSKHead2New(const QString &cWhcode, const QString &cInvClass, QString &strHeadCode, QString &strDifCode,
                         const QString &strInvCode = {}) const;
    // Inventory and difference account of the first matching row.
    void GetInvDifHeadNew(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode,
                          QString &strDifCode) const;

    int count() const { return count_; }
    const QVector<Row> &rows() const { return rows_; }

private:
    // Index of the first row found by the shared passes, -1 for none. account: the field a
    // row must have filled to be considered (nullptr: any row).
    int findFQSK(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString Row::*account) const;

    QVector<Row> rows_;
    qint16 count_ = 0;
};

} // namespace ledgerwick

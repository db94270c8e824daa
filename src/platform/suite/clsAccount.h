// Stands in for the estimate-posting component (ZwQvAcc.clsAccount): it books estimate rows
// (voucher type "33", month 0) of receipts not settled at the costing start into the cost
// ledger, through the posting connection, so that the caller's rollback takes them back.
// A record is either one document <root a0=".." .../> (values "a" + text, invariant numbers and
// ISO dates) or, for a whole set, a work table with the columns of estimateColumns().
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace suite {

class clsAccount : public QObject {
    Q_OBJECT
public:
    explicit clsAccount(QObject *parent = nullptr) : QObject(parent) {}

    // Keeps the posting connection and the posting's values; the second connection comes back
    // as it went in (one physical connection per session).
    void Init(db::ConnectionPtr postingConn, db::ConnectionPtr &second, QDate &beginDate, const QString &userName,
              const QString &yearText, int reserved, bool notIndustrial, QString &costingBasis);
    bool initialised() const { return conn_ != nullptr; }

    // Difference of a planned-price line: the actual money above the planned money as the first
    // difference (NULL when none), no second difference.
    void CalDif(int mode, double &plannedMoney, double &actualMoney, QVariant &dif1, QVariant &dif2);
    // The same rule as SQL over two money expressions, for a set: {first, second}.
    static QStringList calDifSql(const QString &plannedMoney, const QString &actualMoney);

    // One record; False when the record lacks its line, inventory or year.
    Q_INVOKABLE bool AccountSub(QString &record);
    // Every row of the work table in the order of its column seq; the number written.
    int AccountSubSet(const QString &workTable);

    // The work-table columns a set carries, in order, with their declared types.
    static const QList<QPair<QString, QString>> &estimateColumns();

private:
    db::ConnectionPtr conn_;
    QDate begin_;
    QString user_;
    int year_ = 0;
};

} // namespace suite

// Stands in for the suite's costing helper (Qv_Pub.ClsQvPub) as far as the year opening asks it
// (the first itemized month of a year, the costing module's start), over the period calendar,
// and for the procedure told of the rows a year opening carried (Qv_TurnOverNewJustVouch).
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace suite {

class ClsQvPub : public QObject {
    Q_OBJECT
public:
    explicit ClsQvPub(QObject *parent = nullptr) : QObject(parent) {}

    // The first itemized (cost-item) month of the year; 0 when itemized accounting has not
    // begun by the year's end. accId empty: the database's account.
    static int iFxStartMonth(int year, db::Connection &conn, const QString &accId = {});
    // The start month and year of a module ("Qv": the costing module), 0 when it has none.
    static void StartMonthYear(int &month, int &year, db::Connection &conn, const QString &module, const QString &accId = {});
};

// Told of the rows staged in `stagingTable` once they are in the ledger; nothing is read back
// and it changes nothing the year opening reads. Raises DbError on bad arguments.
void Qv_TurnOverNewJustVouch(db::Connection &c, int oldYear, const QString &stagingTable, const QDate &dayBefore,
                             const QDate &openingDate, const QString &user, const QString &costingBasis, const QString &methodList);

} // namespace suite

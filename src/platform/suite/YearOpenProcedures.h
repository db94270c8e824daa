// Stands in for the suite's costing helper (Qv_Pub.ClsQvPub) as far as the year opening asks it
// (the first itemized month of a year, the costing module's start), over the period calendar,
// and for the procedure told of the rows a year opening carried (Qv_TurnOverNewJustVouch).
#pragma once

#include "db/Connection.h"
#include "host/HostLogin.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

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

    // ---- the members the itemized opening asks for ----
    // An option's value as text (the default when none is set).
    static QString GetAccInformation(const QString &module, const QString &name, db::Connection &conn);
    // True when the month of the year is closed for costing (Dz_mend.bFlag_Qv set); month 0, the
    // opening, is closed when January is.
    static bool GetMonthState(int month, int year, db::Connection &conn);
    // The years of the account's period calendar, in order (the dictionary's items "1" to n).
    static QStringList GetQvUsedYears(const QString &accId, db::Connection &conn);
    // First and last day of a period; false (dates invalid) when the calendar lacks it.
    static bool iGetFXStartEndDate(int year, int month, QDate &start, QDate &end, db::Connection &conn, const QString &accId = {});
    // The year and period holding the date; both 0 when no period does.
    static void GetPeriodFromDate(int &year, int &month, const QDate &date, db::Connection &conn, const QString &accId = {});
    // ---- asked by the itemized adjustment voucher
    // The year option IsFxAccount: the itemized opening of that year is posted.
    static bool IsFxFinishQC(const QString &year, db::Connection &conn);
    // The costing period: the first month of the year not closed for costing (12 when all are);
    // the year is the one given, else the earliest of the calendar with a month not closed (the
    // latest when every month is).
    static int CurPeriod(db::Connection &conn, int year = 0);
    static int CurPeriodYear(db::Connection &conn, int year = 0);
    // First and last day of an accounting month.
    static void GetDateFromPeriod(int &year, int &month, QDate &begin, QDate &end, db::Connection &conn, const QString &accId = {});
    // A condition over the column keeping the codes of the kind ("存货" by inventory id, "仓库",
    // "部门", "操作员" by user name) the user may see: "" unlimited, "1=0" nothing; codes come
    // from the rights lists only, quoted with doubled quotes.
    static QString GetCheckString(const QString &column, const QString &kind, const std::shared_ptr<host::HostLogin> &login,
                                  db::Connection &conn);
    static QString CreateGUID();
    // The station text and the session number that work-table names carry.
    static QString GetComputerName();
    static QString GetCurrentSessionID();
};

// Told of the rows staged in `stagingTable` once they are in the ledger; nothing is read back
// and it changes nothing the year opening reads. Raises DbError on bad arguments.
void Qv_TurnOverNewJustVouch(db::Connection &c, int oldYear, const QString &stagingTable, const QDate &dayBefore,
                             const QDate &openingDate, const QString &user, const QString &costingBasis, const QString &methodList);

} // namespace suite

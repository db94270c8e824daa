// The itemized reports' shared module: the session string of work-table names, the costing
// basis valid for a year, the costing start month, and the costing helper's answers the
// reports and their filter callbacks ask for (years in use, the current period's year).
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"

#include <QString>
#include <QStringList>

namespace foldview {

// The text of the session number, without blanks.
QString GetSessionNo();
// The station text and the session number: what every work-table name of a run ends in.
QString WorkTableSuffix();

// The costing basis ("按仓库核算", "按部门核算", "按存货核算") valid for the year: the option of the
// current period's year, else the year's history row, else the option.
QString GetValueStyleOfYear(int year, db::Connection &conn, const QString &accId = {});
// The month of the costing start date when it lies in the year, else 0.
int GetCostingStartMonth(int year, db::Connection &conn);

// The costing helper's answers.
QString GetAccInformation(const QString &module, const QString &name, db::Connection &conn);
// The year of the costing module's current period: the first year of the account with a month
// not closed for costing; the last year when all are closed; 0 without periods.
int CurPeriodYear(db::Connection &conn, const QString &accId);
// The account's years in use, in order.
QStringList GetQvUsedYears(const QString &accId, db::Connection &conn);

// The connection of a filter's callbacks: a new one of the filter's login, whose copy gets the
// scope that lists every department, inventory and warehouse; else the filter's own. accId gets
// the login's account.
db::ConnectionPtr openFilterConnection(filter::FilterObject &f, QString *accId = nullptr);

// The stock decimals option of module Vx (its default when none is set).
int StockDecimals(db::Connection &conn, const QString &name, int fallback);

// A year value of the filter as a number; refuses (DbError Usage, a message naming the key)
// any text that is not a whole number.
int yearOf(const QString &key, const QString &value);

} // namespace foldview

// The account's settings and calendar as the windows ask for them. Nothing is cached: every call
// reads the database again.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace ledgerwick {

// An option's value, "" when the option has no row or no value (no fall-back to its default).
QVariant GetAccInfoValue(const QString &module, const QString &name);
// An option as it stood in a year: the costing basis from its history, the costing start date
// moved to the first day of another year.
QVariant GetYearOption(const QString &module, const QString &name, qint16 year);
bool IsFirstYear(qint16 year);
bool IsYearEditable(qint16 year);
void SetOpenAccFlag(qint16 flag);
bool IsCalEnSubsidiaryForST(db::Connection &connection);
// Begin and end of a period of the login year as "yyyy-MM-dd"; False, and nothing written, when
// the year lacks the period.
bool GetPeriodDate(qint16 period, QString *begin = nullptr, QString *end = nullptr);

// A stored option or column value read as a date; invalid when it is none.
QDate DateOfValue(const QVariant &value);
QString IsoDate(const QDate &d);

} // namespace ledgerwick

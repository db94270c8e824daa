// Stands in for the suite's period calendar (Oq_Period): the periods of an account and year,
// read on the session's connection each time, deleted periods ignored.
#pragma once

#include "db/Connection.h"

#include <QDate>

namespace host {

class PeriodCalendar {
public:
    PeriodCalendar(db::Connection &c, QString accId) : c_(c), acc_(std::move(accId)) {}

    // The period of `year` that holds the date; 0 when none does.
    int periodOf(int year, const QDate &date) const;
    // First and last day of a period; false (dates left invalid) when the calendar lacks it.
    bool dates(int year, int period, QDate &begin, QDate &end) const;
    bool hasYear(int year) const;

private:
    db::Connection &c_;
    QString acc_;
};

} // namespace host

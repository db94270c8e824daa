// Money and quantity arithmetic as the original database did it: rounding half away from zero
// on the decimal value, and comparisons only after rounding.
#pragma once

#include <QString>
#include <QVariant>

namespace db {

// Rounds half away from zero at `decimals` places, on the value's shortest decimal text so that
// 1.005 gives 1.01 (as round() in SQL gives on both engines), not 1.00 as binary doubles would.
double roundHalfAway(double value, int decimals);

// Equal after rounding both to `decimals` places.
bool amountsEqual(double a, double b, int decimals);

// T-SQL STR(): right-justified in `len` characters, '*'s when it does not fit.
QString formatStr(double value, int len = 10, int decimals = 0);

// A value read from either engine (integer, double or exact numeric text) as a rounded double.
double amountOf(const QVariant &v, int decimals);

} // namespace db

// Comparisons of rounded numbers that the engines make at different costs (defined in Tuning.cpp).
#pragma once

#include "db/Connection.h"

#include <QString>

namespace db {

// A condition: numbers a and b (plain column references, read more than once) round apart at
// `digits` decimals, as round(a, digits) <> round(b, digits); not true when either is NULL.
// SQLite rounds to decimals through text, which over many rows costs more than the rest of a
// statement, so there values within 1e-7 of each other and clear of a half unit at those
// decimals are taken as rounding alike without rounding them. PostgreSQL rounds as written.
QString roundedApart(const Connection &c, const QString &a, const QString &b, int digits);

} // namespace db

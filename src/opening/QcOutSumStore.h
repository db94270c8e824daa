// The goods-shipped opening summary's work tables, per mode (0 instalment, 1 consignment), so
// that the summaries of both modes live side by side: one row per inventory of the year's
// goods-shipped openings (QCOutSumTempMX), one row per class and grade (QCOutSumTempGJ), and both
// merged into the table the result window reads (QCOutSumTemp0). Each carries the mode and the
// session in its name.
#pragma once

#include "db/Connection.h"
#include "opening/FcspStore.h"
#include "opening/GradeSum.h"

#include <QString>

namespace qcoutsum {

// The session's table of a base name ("QCOutSumTemp0") for a mode.
QString TableName(const QString &base, int mode);

// Drops and rebuilds the mode's three tables from the openings (month 0) that pass the filter
// (its mode, bound year, warehouses, class, inventory range) and the user's rights, under the
// class-code scheme goodClass. The first statement that fails stops the build, drops the mode's
// tables and raises.
void BuildOutSumTables(db::Connection &c, const fcsp::Filter &filter, const QString &goodClass, int quanDec, int priceDec);

// The merged rows of the mode between two grade terms ("1".."G", "明细"); raises when the table
// is missing.
db::Recordset GetData(db::Connection &c, int mode, const QString &gradeFrom, const QString &gradeTo, int grades);

// Drops the mode's three tables; the other mode's stay.
void DropTables(db::Connection &c, int mode);

} // namespace qcoutsum

// What the opening summaries by class grade share: the grade terms and their bounds, the display
// style of a range, the read of a summary table's rows of a grade range, the text and unit-cost
// expressions of the sums, the roll-up of class rows by the scheme's code lengths, and a build
// that stops at its first failing statement and leaves none of its tables behind.
#pragma once

#include "db/Connection.h"
#include "db/Tuning.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace gradesum {

// The grade term of the inventories themselves.
inline const QString kDetail = QStringLiteral("明细");

// "明细" (items only), "级次明细" (grades down to items) or "级次" (class grades only), from the
// terms of the range: "1".."G" or "明细".
QString DispStyle(const QString &gradeFrom, const QString &gradeTo);

// The grade of a term: "" or "明细" is G + 1; a number is itself. Raises on any other text.
int GradeOfTerm(const QString &term, int grades);

// The rows of a summary table (a column "grade") between two grade terms, ordered by class code
// (rows without a class first), grade and item code. A from-grade after the to-grade reads every
// row. Raises when the table is missing.
db::Recordset ReadGrades(db::Connection &c, const QString &table, const QString &gradeFrom, const QString &gradeTo, int grades);

// ltrim(str(expr, 20, decimals)): the fixed-width text of a figure.
QString AsText(const QString &expr, int decimals);
// Amount sum over quantity sum as a real division; 0 for a zero quantity sum.
QString UnitCost(const QString &qtySum, const QString &moneySum);

// One statement per class grade g = G down to 1, each given g and the length of a grade-g class
// code under the scheme (the options service's length of the scheme's first g characters).
void ForEachGradeDown(const QString &goodClass, const std::function<void(int grade, int codeLength)> &f);

// Runs a build's statements in order on c, in one transaction. The first that fails stops the
// build: all of it is rolled back, the build's tables are dropped (so no reader finds part of a
// summary) and the error passes on.
// The planner settings of a summary's build (PostgreSQL: memory to group without spilling).
db::PlannerSettings buildPlannerSettings();

class Build {
public:
    Build(db::Connection &c, QStringList tables);
    // Drops the build's tables (every one is rebuilt).
    void dropAll();
    void run(const QString &sql, const db::Params &values = {});
    // Runs body; on any failure drops the tables and rethrows.
    void operator()(const std::function<void(Build &)> &body);

private:
    void dropQuietly();
    db::Connection &c_;
    QStringList tables_;
};

} // namespace gradesum

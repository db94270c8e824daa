#include "opening/GradeSum.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "options/OptionService.h"

namespace gradesum {

QString DispStyle(const QString &gradeFrom, const QString &gradeTo) {
    if (gradeFrom == kDetail && gradeTo == kDetail) return kDetail;
    if (gradeTo == kDetail) return QStringLiteral("级次明细");
    return QStringLiteral("级次");
}

int GradeOfTerm(const QString &term, int grades) {
    if (term.isEmpty() || term == kDetail) return grades + 1;
    bool ok = false;
    const int g = term.trimmed().toInt(&ok);
    if (!ok) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("grade: ") + term);
    return g;
}

db::Recordset ReadGrades(db::Connection &c, const QString &table, const QString &gradeFrom, const QString &gradeTo, int grades) {
    const int from = GradeOfTerm(gradeFrom, grades), to = GradeOfTerm(gradeTo, grades);
    db::requirePlainIdentifier(table);
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    db::Params values;
    if (from <= to) {
        sql += QStringLiteral(" WHERE grade BETWEEN ? AND ?");
        values << from << to;
    }
    sql += QStringLiteral(" ORDER BY cInvCCode NULLS FIRST, grade, cInvCode");
    return c.query(sql, values);
}

QString AsText(const QString &expr, int decimals) {
    return QStringLiteral("ltrim(str(%1, 20, %2))").arg(expr, QString::number(decimals));
}

QString UnitCost(const QString &qtySum, const QString &moneySum) {
    return QStringLiteral("CASE WHEN %1 = 0 THEN 0 ELSE CAST(%2 AS DOUBLE PRECISION) / CAST(%1 AS DOUBLE PRECISION) END").arg(qtySum, moneySum);
}

void ForEachGradeDown(const QString &goodClass, const std::function<void(int, int)> &f) {
    for (int g = int(goodClass.size()); g >= 1; --g) f(g, options::OptionService::CodeLengthOfScheme(goodClass.left(g)));
}

db::PlannerSettings buildPlannerSettings() {
    // a summary groups every opening of the year at once; at the server's default memory the
    // grouping spills to files from about 200,000 rows and takes three times as long
    return db::PlannerSettings().sortMemory(64);
}

Build::Build(db::Connection &c, QStringList tables) : c_(c), tables_(std::move(tables)) {
    for (const QString &t : tables_) db::requirePlainIdentifier(t);
}

void Build::dropAll() {
    for (const QString &t : tables_) db::dropTableIfExists(c_, t);
}

void Build::run(const QString &sql, const db::Params &values) { c_.execute(sql, values); }

void Build::dropQuietly() {
    for (const QString &t : tables_) {
        try {
            db::dropTableIfExists(c_, t);
        } catch (const std::exception &) {
            // the build's own error is the one to show
        }
    }
}

void Build::operator()(const std::function<void(Build &)> &body) {
    try {
        // one transaction: a single commit for the whole build (SQLite writes once), and a
        // failure takes back all of it before the tables are dropped
        db::Transaction tx(c_);
        const db::PlannerBlock planner(c_, buildPlannerSettings());
        dropAll();
        body(*this);
        tx.commit();
    } catch (...) {
        dropQuietly();
        throw;
    }
}

} // namespace gradesum

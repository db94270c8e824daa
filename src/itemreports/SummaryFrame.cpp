/*
 * Runs an itemized summary as a fixed sequence whose steps the derived class supplies: read the
 * filter, make the result table, fill the work table, move it to the result. The helpers turn
 * filter values into conditions in cond_, with each value bound next to its text, so placeholders
 * and values must be added in the same order. One transaction spans the run, and its outcome is a
 * text: empty for done, one blank for failed. A refused filter value leaves as an exception
 * instead.
 */
#include "itemreports/SummaryFrame.h"

#include "db/SqlHelpers.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"
#include "messages/MessageService.h"
#include "reports/LinkReportOpener.h"
#include "suite/YearOpenProcedures.h"

#include <QDate>

namespace foldview {

// A type of its own lets MoveDataDetail pass this error on while it turns statement failures into
// a text.
FilterRefused::FilterRefused(const QString &key, const QString &value)
    : db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Fx.BadValue", {key, value})) {}

QString SummaryProvider::AppendHaving(const QString &having, const QString &condition) {
    // The first condition brings the keyword, later ones are joined with AND. A condition
    // containing OR must come in brackets, or the AND binds to only part of it.
    return having.isEmpty() ? QStringLiteral("HAVING ") + condition : having + QStringLiteral(" AND ") + condition;
}

// "A01", tab, tab, " B02 " gives A01 and B02. The codes come back without quotes, since addList
// binds them as values.
QStringList SummaryProvider::QuoteCodeList(const QString &text) {
    QStringList out;
    for (const QString &part : text.split(QLatin1Char('\t'))) {
        const QString code = part.trimmed();
        if (!code.isEmpty()) out << code;
    }
    return out;
}

// state counts from 1 and must lie between 1 and 4; 1 picks the first key.
QString SummaryProvider::stateText(int state) {
    static const char *const keys[] = {"Y6.Qv.DORVEL.00182", "Y6.Qv.Y671.00269", "Y6.Qv.Y671.00270", "Y6.Qv.Y671.00271"};
    return messages::text(keys[state - 1]);
}

void SummaryProvider::readFilter(filter::FilterObject &f,
                                 const std::function<bool(const QString &, const QString &, const QString &)> &handle) {
    // Starting from a condition that is always true lets every helper begin with " AND ", and the
    // assignment drops the conditions of an earlier run.
    cond_ = SqlPart{QStringLiteral(" WHERE 1 = 1"), {}};
    for (filter::FilterItem *item : f.items()) {
        item->LngGrouptoken = 1;
        if (!handle(item->Name(), item->varValue, item->varValue2)) item->LngGrouptoken = 0;
    }
    // Only items with token 0 are collected here. Those handle() took have token 1 and already
    // stand in cond_, so no item is applied twice.
    const filter::SqlFragment rest = f.GetWhereWithToken(0);
    if (!rest.isEmpty()) cond_.add(QStringLiteral(" AND ") + rest.sql, rest.values);
}

void SummaryProvider::addList(const QString &expr, const QString &x) {
    const QStringList codes = QuoteCodeList(x);
    // No choice means no restriction; an empty IN () would also be a syntax error. Two codes give
    // "IN (?, ?)". expr goes into the statement as it is, so it must be a column expression from
    // code, never a filter value.
    if (codes.isEmpty()) return;
    QStringList marks;
    db::Params values;
    for (const QString &c : codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    cond_.add(QStringLiteral(" AND ") + expr + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values);
}

void SummaryProvider::addTextEqual(const QString &expr, const QString &x) {
    if (x.isEmpty()) return;
    cond_.add(QStringLiteral(" AND ") + expr + QStringLiteral(" = ?"), {x});
}

void SummaryProvider::addNumberEqual(const QString &key, const QString &expr, const QString &x) {
    const QString v = x.trimmed();
    if (v.isEmpty()) return;
    bool whole = false;
    const qlonglong n = v.toLongLong(&whole);
    bool real = false;
    const double d = v.toDouble(&real);
    if (!whole && !real) throw FilterRefused(key, x);
    // "12" is bound as an integer and "12.5" as a double. Trying the integer first keeps long
    // whole numbers exact, which a double cannot do beyond 2^53.
    cond_.add(QStringLiteral(" AND ") + expr + QStringLiteral(" = ?"), {whole ? QVariant(n) : QVariant(d)});
}

void SummaryProvider::addPrefix(const QString &expr, const QString &x) {
    if (x.isEmpty()) return;
    cond_.add(QStringLiteral(" AND ") + db::likeCondition(expr), {db::likeStartsWith(x)});
}

bool SummaryProvider::addNumberedKey(const QString &name, const QString &x) {
    const QString key = name.toLower();
    bool ok = false;
    if (key.startsWith(QLatin1String("cfree"))) {
        const int n = key.mid(5).toInt(&ok);
        // cFree11 is refused here, and readFilter then leaves an item whose handler returns false
        // to the filter service.
        if (!ok || n < 1 || n > 10) return false;
        addList(QStringLiteral("base.cFree%1").arg(n), x);
        return true;
    }
    if (!key.startsWith(QLatin1String("cdefine"))) return false;
    const int n = key.mid(7).toInt(&ok);
    if (!ok) return false;
    const QString col = QStringLiteral("base.cDefine%1").arg(n);
    // Numbers 17 to 21 are in none of the lists, so cDefine18 returns false. A listed number
    // returns true even when its value is empty: the key is taken and adds no condition.
    static const QList<int> text = {4, 6, 16, 36, 37}, number = {5, 7, 15, 26, 27, 34, 35},
                            list = {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 22, 23, 24, 25, 28, 29, 30, 31, 32, 33};
    if (text.contains(n)) addTextEqual(col, x.trimmed());
    else if (number.contains(n)) addNumberEqual(name, col, x);
    else if (list.contains(n)) addList(col, x);
    else return false;
    return true;
}

void SummaryProvider::addDate(SqlPart &into, const QString &key, const QString &expr, const char *op, const QString &x) {
    const QString v = x.trimmed();
    if (v.isEmpty()) return;
    const QDate d = QDate::fromString(v, Qt::ISODate);
    if (!d.isValid()) throw FilterRefused(key, x);
    // op is pasted into the text, so it must be a fixed operator such as ">=". The date itself is
    // bound.
    into.add(QStringLiteral(" AND ") + expr + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {db::dateParam(d)});
}

int SummaryProvider::startMonthRule(int year) {
    const int d = suite::ClsQvPub::iFxStartMonth(year, conn());
    // With itemized start month 4, a costing start in January gives 4 and one in April gives 0.
    // GetCostingStartMonth returns 0 for a start outside the year, which also counts as earlier.
    if (d > 1 && GetCostingStartMonth(year, conn()) < d) return d;
    return 0;
}

QString SummaryProvider::MoveDataDetail() {
    try {
        db::Connection &c = conn();
        // Leaving by an exception before commit rolls everything back, the result table included.
        db::Transaction tx(c);
        // compiling the wide grouped reads of the year costs seconds a statement, more than it
        // saves, and their sorts are wide
        const db::PlannerBlock planner(c, db::PlannerSettings().noCompiling().sortMemory(64));
        if (runArgs().Login) db::setSessionLocaleId(c, db::localeIdOf(runArgs().Login->LanguageRegion()));
        // Parsed before any table is made, so a refused value stops the run early. The suffix must
        // be set before the steps below, as runTable() builds names from it.
        ParseFilter(runFilter());
        suffix_ = WorkTableSuffix();
        CreateResultTable(orvan_tmpTable());
        progress(10);
        FillWorkTable();
        progress(70);
        MoveWorkToResult(orvan_tmpTable());
        // This class never assigns work_, so a step of the derived class must have set it by now.
        db::dropTemporaryTable(c, work_);
        tx.commit();
        progress(100);
        return {};
    } catch (const FilterRefused &) {
        // This handler must come before the general one, which would reduce the refusal to a blank
        // and lose the key and value.
        throw;
    } catch (const std::exception &) {
        return QStringLiteral(" ");
    }
}

void SummaryProvider::Execute(reports::ReportArgs &e) {
    try {
        reports::LinkReportOpener opener;
        opener.setHelpFile(QString());
        QString text;
        auto none = std::make_shared<filter::FilterObject>();
        opener.open(text, e.Login, QString(), none);
    } catch (...) {
        // a drill that opens nothing is no error of the report
    }
}

} // namespace foldview

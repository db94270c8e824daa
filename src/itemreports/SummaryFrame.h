// What the itemized summaries share as report providers: the data run in one transaction of
// the run connection (result table made and filled, work tables temporary to that connection),
// the reading of the filter into bound conditions, the HAVING and code-list helpers, the
// itemized start-month rule, and the drill to a linked report.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"
#include "reports/ReportDataProvider.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace foldview {

// A piece of statement text and the values of its placeholders, in order.
struct SqlPart {
    QString sql;
    db::Params values;
    SqlPart &add(const QString &text, const db::Params &v = {}) {
        sql += text;
        values += v;
        return *this;
    }
    SqlPart &add(const SqlPart &other) { return add(other.sql, other.values); }
    bool isEmpty() const { return sql.isEmpty(); }
};

// A filter value the run refuses (a year that is no number, a judge value without its digit):
// the run does not start, and the message names the key and the value.
class FilterRefused : public db::DbError {
public:
    FilterRefused(const QString &key, const QString &value);
};

class SummaryProvider : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    // ParseFilter, CreateResultTable, FillWorkTable, MoveWorkToResult and the drop of the work
    // table: "" when done, " " when a statement failed (nothing of the run stays). A refused
    // filter value raises FilterRefused before anything runs.
    QString MoveDataDetail() override;
    // Opens the linked report (nothing named: an empty filter); every error is ignored.
    void Execute(reports::ReportArgs &e) override;

    static QString AppendHaving(const QString &having, const QString &condition);
    // The codes of a TAB-separated choice, each trimmed; an empty text gives none.
    static QStringList QuoteCodeList(const QString &text);

    // The work table of the last run (temporary, of the run connection).
    QString workTable() const { return work_; }

protected:
    virtual QString workBase() const = 0;
    virtual void ParseFilter(filter::FilterObject &f) = 0;
    virtual void CreateResultTable(const QString &result) = 0;
    virtual void FillWorkTable() = 0;
    virtual void MoveWorkToResult(const QString &result) = 0;

    // The filter reading of both summaries: every item gets token 1 when handle() takes its key,
    // else 0; the items left to the filter service join the condition through their own columns.
    void readFilter(filter::FilterObject &f, const std::function<bool(const QString &key, const QString &x, const QString &y)> &handle);
    // The condition forms; each appends " AND ..." to cond_.
    void addList(const QString &expr, const QString &x);
    void addTextEqual(const QString &expr, const QString &x);
    void addNumberEqual(const QString &key, const QString &expr, const QString &x);
    void addPrefix(const QString &expr, const QString &x);
    // The numbered keys both summaries read: cFree1..10 (lists of the ledger's free items) and
    // cDefine1..37 (list, text or number by the field's kind). False for another key.
    bool addNumberedKey(const QString &name, const QString &x);
    // A date bound "expr op ?" into `into`; a value that is no date is refused.
    static void addDate(SqlPart &into, const QString &key, const QString &expr, const char *op, const QString &x);
    // The first itemized month d when the rule applies (d > 1 and the costing started earlier), else 0.
    int startMonthRule(int year);

    db::Connection &conn() const { return runConnection(); }
    QString runTable(const QString &base) const { return base + suffix_; }
    int exec(const QString &sql, const db::Params &values = {}) { return conn().execute(sql, values); }
    int exec(const SqlPart &p) { return conn().execute(p.sql, p.values); }
    // One state text by its catalogue key.
    static QString stateText(int state);

    SqlPart cond_;   // " WHERE 1 = 1 AND ..." of the ledger rows
    QString work_;   // the run's work table
    QString suffix_; // station and session number
};

} // namespace foldview

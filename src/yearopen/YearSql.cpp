/*
 * Turns statement texts with named values into texts with typed ? holes and runs them on the
 * connection. The setters fill holes_, and execute, query, scalar and createAs pass their text
 * through bind before it reaches the connection. Values stay set between statements, so a name
 * must be set before its first use, and setting it again replaces the value for later statements.
 */
#include "yearopen/YearSql.h"

#include "db/Catalog.h"
#include "db/Tuning.h"

#include <QDateTime>
#include <QRegularExpression>

namespace yearhinge {

void YearSql::setInt(const QString &name, int v) { holes_[name] = {QStringLiteral("CAST(? AS INTEGER)"), v}; }
void YearSql::setText(const QString &name, const QString &v) { holes_[name] = {QStringLiteral("CAST(? AS VARCHAR(255))"), v}; }
void YearSql::setDate(const QString &name, const QDate &v) { holes_[name] = {db::dateHole(c_), db::dateParam(v)}; }
// The clock is read here, not when a statement runs, so statements sharing the name get the same
// moment.
void YearSql::setNow(const QString &name) {
    holes_[name] = {db::textAs(c_, QStringLiteral("?"), QStringLiteral("TIMESTAMP")), db::dateTimeParam(QDateTime::currentDateTime())};
}

// Parameters are appended in order of appearance, once per occurrence: "a = :user OR b = :user"
// gives two holes and two equal values. A colon followed by a letter counts as a name even inside
// a quoted literal.
QString YearSql::bind(const QString &sql, db::Params &params) const {
    static const QRegularExpression token(QStringLiteral(":([A-Za-z][A-Za-z0-9]*)"));
    QString out;
    qsizetype from = 0;
    for (auto it = token.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const auto hole = holes_.constFind(m.captured(1));
        if (hole == holes_.constEnd())
            throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no value for %1 in the year opening's statement").arg(m.captured(0)));
        out += sql.mid(from, m.capturedStart() - from) + hole->text;
        params << hole->value;
        from = m.capturedEnd();
    }
    // Adds the text after the last name; without names, from is still 0 and the whole statement
    // returns unchanged.
    return out + sql.mid(from);
}

int YearSql::execute(const QString &sql) {
    db::Params p;
    const QString text = bind(sql, p);
    return c_.execute(text, p);
}

db::Recordset YearSql::query(const QString &sql) {
    db::Params p;
    const QString text = bind(sql, p);
    return c_.query(text, p);
}

QVariant YearSql::scalar(const QString &sql) {
    db::Params p;
    const QString text = bind(sql, p);
    return c_.scalar(text, p);
}

void YearSql::createAs(const QString &table, const QString &select) {
    // The table name is joined into the text and cannot be a bound value, hence the check before
    // any statement uses it.
    db::requirePlainIdentifier(table);
    db::dropTableIfExists(c_, table);
    db::Params p;
    const QString text = bind(select, p);
    c_.executeUtility(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS ") + text, p);
    c_.ownWorkTable(table);
}

} // namespace yearhinge

// Statements of the year opening with named values (":user", ":newYear"): each name becomes a
// bound hole typed for both engines, so that the texts read like the statements they port.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QString>

namespace yearhinge {

class YearSql {
public:
    explicit YearSql(db::Connection &c) : c_(c) {}
    void setInt(const QString &name, int v);
    void setText(const QString &name, const QString &v);
    void setDate(const QString &name, const QDate &v);
    // the clock's date and time, for a date-time column
    void setNow(const QString &name);

    int execute(const QString &sql);
    db::Recordset query(const QString &sql);
    QVariant scalar(const QString &sql);
    // CREATE TABLE work AS select (the work table's name is the caller's)
    void createAs(const QString &table, const QString &select);
    db::Connection &connection() { return c_; }

private:
    struct Hole {
        QString text;
        QVariant value;
    };
    QString bind(const QString &sql, db::Params &params) const;
    db::Connection &c_;
    QHash<QString, Hole> holes_;
};

} // namespace yearhinge

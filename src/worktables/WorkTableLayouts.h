// The layouts of the costing work area, one definition per table in the original's own type
// names, from which the tables are made as temporary tables of the caller's connection under the
// session's names (suite::sessionTableName).
#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace worktables {

struct ColumnDef {
    QString name;
    QString sourceType;   // as the original declared it: "nvarchar(60)", "decimal(38,8)", "money", ...
    bool notNull = false;
    bool identity = false;
    QString defaultExpr;  // "newid()", "1", "0"; empty for none
};

struct IndexDef {
    QString name;
    QStringList columns;
};

struct TableLayout {
    QString base;  // the work area's base name, without the original's '#'
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
};

// The portable column type of an original type (nvarchar -> VARCHAR, bit and tinyint ->
// SMALLINT, money -> NUMERIC(19,4), uniqueidentifier -> VARCHAR(36), ...).
QString portableType(const QString &sourceType);

// Every layout, in the order the creating members make them.
const QList<TableLayout> &allLayouts();
// The layout of a base name; DbError Usage for one the work area does not have.
const TableLayout &layout(const QString &base);
// The item-price tables, which the year opening's item-price rebuild makes too.
const TableLayout &calItemPriceMain();
const TableLayout &calItemPriceMainItem();

// The columns of the session's copy of the summary, in their order.
const QStringList &summaryCopyColumns();

// The column list of a CREATE statement, one column a line.
QString columnsDdl(const db::Connection &c, const TableLayout &t);
// Drops the session's table when it exists and makes it afresh (empty); indexes are separate,
// since some members make them later than the table. Returns the session's name.
QString createTable(db::Connection &c, const TableLayout &t);
void createIndexes(db::Connection &c, const TableLayout &t);
// The table, then its indexes.
QString createWithIndexes(db::Connection &c, const TableLayout &t);

} // namespace worktables

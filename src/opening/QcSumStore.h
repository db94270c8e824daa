// The stock opening summary's work tables: one year's opening rows that pass the conditions,
// grouped by item and planned-price key with their row count (QCSumTemp1), then the summary
// itself (QCSumTempGJ): one row per item at grade G + 1 and one row per inventory class of every
// grade 1..G, each class summing every opening row of its subtree.
// Both tables carry the session suffix and live until the session's next build.
#pragma once

#include "db/Connection.h"
#include "opening/GradeSum.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace qcsum {

using gradesum::kDetail;
using gradesum::DispStyle;

// What the condition dialog hands the build.
struct Conditions {
    int year = 0;
    QStringList warehouses;  // ticked warehouse codes
    QString classCode;       // the class and every class below it; empty: any
    QString invFrom, invTo;  // inventory code bounds; empty: open
};

// The named user-defined inventory items: entry i (1..16) holds the name of item i or "".
using DefNames = QVector<QString>;
DefNames ReadInvDefNames(db::Connection &c);
int NamedCount(const DefNames &names);

// The session's table of a base name ("QCSumTempGJ").
QString TableName(const QString &base);

// The condition on the ledger (alias q) and inventory (alias i) rows, "" for none, with its values.
struct Where {
    QString sql;
    db::Params values;
    bool readsInventory = false;  // the condition names the inventory (alias i)
};
Where BuildSumWhere(const Conditions &cond);

// Drops and rebuilds the session's work tables under the class-code scheme goodClass. The first
// statement that fails stops the build, drops its tables and raises: no part of a summary stays.
void BuildSumTables(db::Connection &c, const Conditions &cond, const QString &goodClass, int quanDec, int priceDec);

// The rows of the summary between two grade terms ("" or "明细" = G + 1), ordered by class code
// (rows without a class first), grade and item code; every field as the table holds it.
// A from-grade after the to-grade selects every row. Raises when the table is missing.
db::Recordset GetData(db::Connection &c, const QString &gradeFrom, const QString &gradeTo, int grades);

// Item iNo (from 0) of a text whose items are separated by sep (a blank when empty); skipping
// past the last item keeps the last item.
QString GetStringItem(const QString &text, int iNo = 0, QString sep = {});
// strSub is strSource or one of its comma-separated items (exact, case-sensitive).
bool CodeInStr(const QString &strSource, const QString &strSub);

// The money format of the summary's amount columns: "#,##0.00".
QString FormatMoney(const QVariant &value);

} // namespace qcsum

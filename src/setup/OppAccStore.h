// The counter-account set-up rows of a year in Qv_OppHead: the list query, the closing-year
// test, the row write with its copy and duplicate rules, and the delete.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace ledgerwick::oppacc {

// The grid's 49 column keys, in order (code columns followed by their name columns).
const QStringList &fieldKeys();
// cDepCode, cRdCode, cInvCCode.
const QStringList &keyColumns();
// The 21 account columns in the order the save writes them.
const QStringList &accountColumns();
// Positions 21..46 of fieldKeys(): the variance accounts that "ICYFTMethod" "0" hides.
bool isVarianceKey(const QString &key);

// The list of a year; the year goes in as bound values (see listParams).
QString BuildListSql();
db::Params listParams(int year);
// "key [ASC|DESC], ..." when every item names a column of the list; empty otherwise.
QString checkedSortText(const QString &sortText);
// The list ordered by a checked sort text (see checkedSortText), then by AutoID.
QString orderedListSql(const QString &listSql, const QString &checkedSort);

struct ClosedYear {
    bool closed = false;
    int earliestOpenYear = 0;  // MIN(iyear) of the months still open, 0 when none
};
// The year is closed once its December carries bFlag_Qv 1.
ClosedYear closedYear(db::Connection &c, int year);

enum class SaveOutcome { Saved, NoKeys, Missing, Copy, Duplicate, Error };

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Error;
    QString autoId;  // the row's id after the save; empty when it is (again) not stored
    QString error;   // the database's text for Error
};

// One grid row by column key (cells missing from the map count as empty). Updates the row of
// the AutoID cell or inserts a new one, in one transaction on c; commits only when the year
// holds no key combination twice.
SaveResult saveRow(db::Connection &c, int year, const QHash<QString, QString> &cells);

// Deletes the stored row (no-op for an id that is empty or not a number); true on success.
bool deleteRow(db::Connection &c, int year, const QString &autoIdText, QString *error);

} // namespace ledgerwick::oppacc

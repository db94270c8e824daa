// The fixed shape of the inventory-account list: its account columns, the name column and
// code-table alias of each, the field list the grid is keyed by and the list statement.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace ledgerwick::headset {

struct AccountPair {
    const char *code;   // column of Qv_HeadSet
    const char *name;   // key of the name column beside it
    const char *alias;  // alias of the joined chart of accounts
    bool hiddenWithoutSplit;  // hidden when ICYFTMethod of "Kj" is "0"
};

// The 55 account columns in field-list (display) order.
const QVector<AccountPair> &accountPairs();
// The 55 account columns in the order the save writes them.
const QStringList &insertAccountColumns();
// "AutoID,cInvCCode,cinvcname,cInvCode,cWhCode," then each account column and its name column.
QString fieldList();
QStringList fieldKeys();
// The keys hidden by ICYFTMethod = "0": 39 code columns and their 39 name columns.
QStringList splitOnlyKeys();

// The list statement of a year. The year is the single bound value, given once per join:
// yearParams() builds that parameter list.
QString listQuery();
QVariantList yearParams(int year);

// The list statement wrapped for the grid's order. The sort text must name field keys only
// (optionally ASC/DESC, comma-separated); anything else is dropped and *sortRefused set.
QString orderedListQuery(const QString &sortText, bool *sortRefused = nullptr);
// A checked sort text ("" for an empty or refused one).
QString checkedSort(const QString &sortText, bool *refused = nullptr);

} // namespace ledgerwick::headset

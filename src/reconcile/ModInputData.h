// The building blocks the three reconciliation summaries share: the account list of a filter,
// the work tables of a run, the costing ledger's inventory and difference accounts, the general
// ledger's balances and unposted lines, the merge per account with the account names, and the
// result with its differences and balance marks. Every year, month and code is a bound value;
// table names are plain identifiers made by the module.
#pragma once

#include "filter/FilterObject.h"

#include <QString>
#include <QStringList>

namespace quillrun {

// "1405" TAB " 1406 " -> {"1405", "1406"}: each code trimmed, empty ones dropped.
QStringList CodeListOf(const QString &text);
// "column IN (?, ?)" with the codes bound; empty for no codes.
filter::SqlFragment codeCondition(const QString &column, const QStringList &codes);

// The quantity decimals (option iStrsQuanDecDgt of "Vx"); a run cannot go on without them.
int quantityDecimals();

// The layout of the result and of the base and mid work tables.
QString resultColumnsDdl(int quantityDecimals);
void createResultTable(const QString &name, int quantityDecimals);
// The run's base and mid tables afresh as temporary tables of the module's connection.
void createWorkTables(const QString &base, const QString &mid, int quantityDecimals);

// Costing side of the stock accounts: inventory accounts (InputInvHead) and difference accounts.
void InputInvHead(const QString &table, int year, int month, const QStringList &codes);
void InputStockLedger(const QString &table, int year, int month, const QStringList &codes);

// The general ledger's side: the year's opening of period 1 (credit balances negative), the
// movements of the earlier periods, the month's debit and credit, and with unposted the lines
// neither void nor posted. Only the accounts in `accounts` (a condition on cCode); with
// creditOnly the month's credit alone.
void InputLedgerSide(const QString &table, int year, int month, bool unposted, const filter::SqlFragment &accounts,
                     bool creditOnly = false);
// The ledger side over exactly the accounts the costing side put into the table.
void InputGeneralLedger(const QString &table, int year, int month, bool unposted);
// InputStockLedger then InputGeneralLedger, the big ledgers grouped by one statement.
void InputStockAndGeneralLedger(const QString &table, int year, int month, const QStringList &codes, bool unposted);

// One line per account with its name of the year; closing = opening + debit - credit per side.
void MergeWithNames(const QString &from, const QString &into, int year, int quantityDecimals);

struct ResultHeader {
    QString monthText;
    QString judgeType;
    bool hideBalanced = false;
    bool includeUnposted = false;
};
void FillResult(const QString &mid, const QString &result, const ResultHeader &h, int quantityDecimals);

} // namespace quillrun

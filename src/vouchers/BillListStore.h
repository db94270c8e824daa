// The document selection dialog's work on the database, without widgets: the four list
// conditions in the form the bill list accepts, the list query, and the ticks of whole documents.
#pragma once

#include "common/modRights.h"
#include "db/Connection.h"
#include "vouchers/ModPz.h"

#include <QString>

namespace ledgerwick::pzsel {
struct SelectionWhere;
}

namespace ledgerwick::frmp {

// The dialog's five inputs.
struct BillListInputs {
    modpz::Condition sub;
    modpz::Condition en;
    modpz::Condition ex;
    modpz::Condition dec;
    bool invRight = false;
};

// A fragment our own code wrote, with its quoted literals moved into bound values, so that it
// carries no literal text; `ledger` also notes whether it names a paired business (transfer,
// assembly, dismantling, conversion), which asks the list for the other halves.
modpz::Condition ToListCondition(const SqlCondition &c, bool ledger = false);
BillListInputs ToBillListInputs(const pzsel::SelectionWhere &w);

// The list query over the list table: one row per document row, the tick column always empty.
QString ListQuery(const QString &listTable);
inline constexpr int kListCols = 21;
enum ListCol {
    ColSel = 0, ColKeepDate = 1, ColVouDate = 2, ColVouchName = 3, ColVouCode = 4, ColWhName = 5, ColRdName = 6,
    ColAccounter = 7, ColVouType = 8, ColWhCode = 9, ColRdCode = 10, ColAccDepName = 11, ColAccDepCode = 12,
    ColDepCode = 13, ColBusCode = 14, ColBusType = 15, ColBusTypeDis = 16, ColValueStyle = 17, ColID = 18,
    ColMemo = 19, ColDigest = 20
};

// Reversal rows (types 24 and 30) are documents of their own source line.
bool IsLineDocument(const QString &docType);

// Sets bSel of every list row of one document: by type and source line for the reversal types,
// else by type and code.
void SetDocumentTick(db::Connection &c, const QString &listTable, const QString &docType, const QString &code,
                     const QString &id, int value);
void SetAllTicks(db::Connection &c, const QString &listTable, bool on);
// The number a typed tick stands for: its leading whole number, 0 when it has none.
int TickValue(const QString &text);

} // namespace ledgerwick::frmp

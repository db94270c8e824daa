// The goods-shipped openings (ledger rows of month 0): the list statement of the filter dialog in
// its two shapes, the test whether a year already holds openings of a mode, the split rows the
// year's openings lack, and the store of one edited cell with the recomputation of its row.
// Statements carry their values bound; a store runs in one transaction.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace fcsp {

// Mode 0: goods shipped on instalment; 1: on consignment. A row belongs to consignment when its
// business type (null read as empty) begins with "委托".
inline bool isConsignment(int mode) { return mode != 0; }

// The column-set key of the window and of its print format.
QString ColumnSetKey(int mode, bool standardCost);

// What the filter dialog hands the statement.
struct Filter {
    int mode = 0;
    int year = 0;
    QStringList warehouses;  // ticked codes, in list order
    QString invClass, invFrom, invTo;
    QString cusClass, cusFrom, cusTo;
    bool salesAsShipped = false;  // option bSaleType is "发出商品": ordinary sales count as instalment
};

struct Statement {
    QString sql;
    db::Params values;
};

// The conditions of both shapes (warehouses, class, ranges, mode, year), joined by " AND ".
// Codes are matched literally: bound, and LIKE patterns escaped.
Statement Conditions(const Filter &f);

// The rights conditions (warehouse, department, inventory), each " and " condition.
Statement RightsConditions();

// The fixed list: texts of quantities and amounts, only rows that have a split.
Statement FixedListStatement(const Filter &f, int quanDec, int priceDec);

// The column-set list over the split, the variances and the 18 account joins. selectKeys and the
// order text come from the column set; only keys the statement offers are taken (unknown ones are
// left out), AutoID always comes along.
Statement ColumnSetListStatement(const Filter &f, const QStringList &selectKeys, const QString &orderText);

// The keys the column-set shape offers, in their default order.
QStringList OfferedKeys();
bool IsOfferedKey(const QString &key);

// The column-format document with the goods-shipped account column (cFld "cOutHead", in any
// case) made editable; other columns as they are.
QString SetCanModifyinfo(const QString &xml);

// Whether the year holds openings of the mode. A failing read raises.
bool HasOpeningRows(db::Connection &c, int year, int mode);

// Adds the variance rows (where a configured part matches) and split rows that the year's
// openings lack; all or nothing.
void AddMissingStdCostRows(db::Connection &c, int year);

// The year's openings of the mode (null business type read as empty), alias e: SQL and values.
Statement ModeRows(int year, int mode);

// Rebuilds the split of the year's openings of the mode from the default version's standard
// prices and prices them: with the split kept (standardCost) a split row for each and a variance
// row for each configured part, the amount from the split and the variances; otherwise split
// rows only where a price serves and the element columns from the split and the element items.
// One transaction.
void SplitStdCost(db::Connection &c, int year, int mode, bool standardCost, int priceDec);

// Before a refresh while the split is kept: split rows the openings lack added, the splits that
// a standard price serves re-priced, the amounts recomputed. One transaction.
void RebuildStdSplit(db::Connection &c, int year, int mode, int priceDec);

// What the deletion of a mode's openings works on.
struct DeleteScope {
    int year = 0;  // the login year: its openings go
    int mode = 0;
    QDate cutOff;                 // sales documents dated before it lose the fetch's marks
    bool salesAsShipped = false;  // option bSaleType: ordinary sales count as instalment
};
// Deletes the openings of the mode with exactly their split and variance rows (whatever the
// split option), clears the fetch's marks on the sales documents before the cut-off and resets
// the mode's fetch flags. One transaction.
void DeleteQCFCSP(db::Connection &c, const DeleteScope &scope);

// The eighteen accounts of the year's openings of the mode from the inventory account set-up of
// the year: with all, cleared first and filled afresh; otherwise only the empty ones filled. Per
// account three passes: class and warehouse, class alone, warehouse alone; within a pass the
// longest class, then the first set-up row. One transaction.
void FillHeads(db::Connection &c, int year, int mode, bool all);

// What the fetch of a mode's openings from the sales documents works with.
struct FetchScope {
    int windowYear = 0;  // sales-issue rows, the split, the pricing and the accounts
    int loginYear = 0;   // dispatch rows
    int mode = 0;
    bool standardCost = false;
    QDate cutOff;  // documents dated before it, not fully invoiced by then
    bool salesAsShipped = false;
    bool byDepartment = false;  // costing by department: the warehouse's department
    QString user;               // written into the sources' accounter marks
    int priceDec = 2;
};
// Builds the mode's openings from the dispatch lines (and in instalment mode the sales-issue
// lines) before the cut-off that are not yet fully invoiced by checked invoices, splits and
// prices them, marks the sources and sets the mode's fetch flags; with the split kept it assigns
// the split's accounts. One transaction. The count of openings written.
int GetFromXsFcsp(db::Connection &c, const FetchScope &scope);

// The codes a row's write rights are checked on, read from the row itself.
struct RowCodes {
    bool found = false;
    QString warehouse, department, inventory;
};
RowCodes ReadRowCodes(db::Connection &c, qint64 autoId);

// Grid keys of the split: the standard-cost account pairs, the variance account pairs and the
// variance unit / amount pairs.
struct KeyPair {
    QString first, second;
};
const QVector<KeyPair> &StdAccountPairs();
const QVector<KeyPair> &DifAccountPairs();
const QVector<KeyPair> &DifPairs();  // unit, amount
const QStringList &StdUnitKeys();
const QStringList &StdAmountKeys();

// One cell's store, each with the row's recomputation where the amount may change; one
// transaction. An empty code or a missing amount stores NULL.
void StoreOutHead(db::Connection &c, qint64 autoId, const QString &code);
void StoreStdAccount(db::Connection &c, qint64 autoId, const QString &codeKey, const QString &code, bool standardCost);
void StoreDifference(db::Connection &c, qint64 autoId, const QString &amountKey, std::optional<double> amount, int year,
                     int priceDec);

// The row's amount: standard amounts plus variances; its unit costs by the received quantity.
// Only a row of that year's openings changes.
void ReCalcInPrice(db::Connection &c, qint64 autoId, int year, int priceDec);

} // namespace fcsp

// The goods-shipped openings (ledger rows of month 0): the list statement of the filter dialog in
// its two shapes, the test whether a year already holds openings of a mode, the split rows the
// year's openings lack, and the store of one edited cell with the recomputation of its row.
// Statements carry their values bound; a store runs in one transaction.
#pragma once

#include "db/Connection.h"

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

// The opening rows of a year and warehouse (voucher type '34' of the cost ledger) as the
// opening-balance grid shows them: the list statement with every value bound, the 93 cell texts
// of a row, the running totals and the totals row. No widgets here.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace ledgerwick::qc {

constexpr int kColumnCount = 93;

// Grid columns addressed by other code.
enum Column {
    ColVouCode = 0,
    ColInvCode = 1,
    ColFirstFree = 6,
    ColQuantity = 33,
    ColUnitCost = 34,
    ColAmount = 35,
    ColPlanCost = 36,
    ColPlanMoney = 37,
    ColAutoId = 88,
    ColLaborE = 89,
    ColManuFixE = 90,
    ColManuVarE = 91,
    ColOmE = 92
};

struct Query {
    QString sql;
    db::Params params;
};

// The year's opening rows. The inventory and warehouse tables are those the year archive names
// (checked against its known tables). Rows are listed whether or not they have split rows.
Query BuildQcSql(int year, const QString &inventoryTable = QStringLiteral("Inventory"));

// The base narrowed to rows that carry a quantity, amount or difference, to one warehouse, and
// to inventory classes that begin with classPrefix (matched literally, case-blind); by AutoID.
Query FillQuery(const Query &base, const QString &whCode, const QString &classPrefix);

struct Decimals {
    int quantity = 2;  // iStrsQuanDecDgt
    int price = 2;     // iStrsPriDecDgt
};

bool isPlannedMethod(const QString &valueType);  // 计划价法, 售价法

// Numbers in the grid's own patterns: fixed decimals, no separators, no "-0.00"; "" for Null.
QString fixed(const QVariant &v, int decimals);
QString fixed(double v, int decimals);

struct Totals {
    double quantity = 0;
    double amount = 0;
    double planMoney = 0;
    double labor = 0;
    double manuFix = 0;
    double manuVar = 0;
    double om = 0;
    int rows = 0;
};

// One listed row: its 93 cell texts, the free items its inventory uses, its valuation method.
struct Row {
    QStringList cells;
    std::array<bool, 10> freeUsed{};
    QString valueType;
};

// Cells of the current record of a FillQuery result; adds its figures to totals.
Row rowOf(const db::Recordset &rs, const Decimals &dec, Totals &totals);

// The same for one record of a FillQuery result, in parts: a grid makes the texts of a row only
// when the row is shown or read, the totals and free items of every row at once.
QStringList cellsOf(const QVector<QVariant> &record, const Decimals &dec);
void addToTotals(const QVector<QVariant> &record, const Decimals &dec, Totals &totals);
std::array<bool, 10> freeUsedOf(const QVector<QVariant> &record);

// The totals row: caption in column 1, sums in 33, 35, 37 and 89-92.
QStringList totalsCells(const Totals &t, const QString &caption, const Decimals &dec);

// Runs the fill statement and hands each row over; returns the totals.
Totals listRows(db::Connection &c, const Query &fill, const Decimals &dec, const std::function<void(Row &&)> &each);

// The row a sort has moved the totals row to: the first row (header included) whose column-1
// text contains term; -1 when there is none, it is already last, or fewer than 2 rows.
int totalsRowToMove(int rowCount, const std::function<QString(int)> &column1Text, const QString &term);

} // namespace ledgerwick::qc

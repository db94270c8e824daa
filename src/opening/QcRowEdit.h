// What adding, deleting and filling opening rows needs of the database, without widgets: the
// deletion of one stored opening row in its own transaction, the whole-grid check's rules, and
// the data of many chosen inventories read in a few set-based statements for the fill.
#pragma once

#include "db/Connection.h"
#include "db/Numeric.h"
#include "opening/QcCellLogic.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace ledgerwick::qc {

// ---- deleting --------------------------------------------------------------------------------

// One transaction: the opening row with that AutoID (type '34', month 0) and its split rows, then
// the inventory's opening differences without a voucher. A failure rolls all of it back and
// passes on. Returns the opening rows removed (0 when the row was already gone).
int DeleteOpeningRow(db::Connection &c, qint64 id, int year, const QString &invCode);

// ---- the whole-grid check --------------------------------------------------------------------

struct GridCheckRow {
    QString invCode;                 // as the cell shows it
    double quantity = 0;             // the number the quantity cell stands for
    std::array<bool, 10> freeUsed{}; // the inventory uses free item k
    std::array<bool, 10> freeEmpty{};
};

// The message key of the first rule a row breaks, "" when every row passes. fifoLabel: the
// valuation label shows first-in-first-out exactly; specificLabel: it names specific
// identification.
QString CheckGridRows(const QVector<GridCheckRow> &rows, const std::array<bool, 10> &freeInUse, bool specificLabel,
                      bool fifoLabel);

// Free-item switches of many inventories, in one statement.
QHash<QString, std::array<bool, 10>> InventoryFreeFlags(db::Connection &c, const QStringList &codes);

// ---- filling a row from its inventory -----------------------------------------------------

// What a row's inventory brings to it.
struct RowInventory {
    explicit RowInventory(const InvRecord &record) : inv(record) {}
    const InvRecord &inv;
    QString valueType;                 // the row's method
    std::array<bool, 10> freeUsed{};   // the inventory uses free item k
    std::array<bool, 10> freeInUse{};  // free item k is in use at all
    bool batch = false;
    bool shelfLife = false;
    int priceDec = 0;
};

// The look-ups whose need depends on what the row holds already.
struct RowLookups {
    std::function<std::optional<db::Decimal>(const std::array<QString, 10> &free)> plannedCost;
    std::function<QString()> account;                         // the default inventory account, "" for none
    std::function<QString(const QString &account)> accountName;
    std::function<QString(const QString &unit)> massUnitText;  // the shown text of a stored unit 1-3
};

// The last column whose cell an inventory fills: the cells past it are never its.
constexpr int kLastInventoryColumn = 51;

// Puts the inventory's texts into a row's cells (all of its texts; the others stay as they are)
// and answers, in column order, which cells the inventory opens (true) or closes (false) to input.
// One rule for a code typed into its cell and for a row the fill builds.
QVector<QPair<int, bool>> FillCellsFromInventory(QStringList &cells, const RowInventory &row, const RowLookups &look);
// Of those, the cost cells (unit cost, amount, planned cost and money) alone, for what the row's
// quantity and free items hold.
void FillCostCells(QStringList &cells, const RowInventory &row, const RowLookups &look);
// Which cells the inventory opens to input, in column order; it depends on the row's method, the
// free items in use and the inventory's switches only.
QVector<QPair<int, bool>> CellsOpenTo(const RowInventory &row);

// ---- the multi-select fill -------------------------------------------------------------------

// What filling a row from its inventory reads, for one inventory.
struct InvFillData {
    InvRecord inv;
    QString valueType;                 // the row's method by the costing basis
    QString ownValueType;              // Inventory.cValueType
    std::optional<db::Decimal> plannedCost;  // for a row without free items
    std::array<bool, 10> freeUsed{};
    bool batch = false;
    bool shelfLife = false;
    QString account;                   // default inventory account, "" for none
};

struct FillSet {
    QHash<QString, InvFillData> byCode;  // usable inventories among the chosen, by exact code
    QHash<QString, QString> otherValueType;  // Inventory.cValueType of the other chosen codes that exist
    QSet<QString> ambiguous;             // chosen codes with which another usable code begins
    std::array<bool, 10> freeInUse{};
    // Inventory.cValueType of a chosen code, "" when it has none or does not exist.
    QString ownValueType(const QString &code) const {
        const auto it = byCode.constFind(code);
        return it != byCode.cend() ? it->ownValueType : otherValueType.value(code);
    }
};

struct FillContext {
    QDate loginDate;
    int year = 0;
    QString whCode;
    QString valueStyle;       // the year's costing basis
    QString whDepartment;     // the warehouse's department
};

// Everything the fill needs of the chosen inventories, in a fixed number of statements whatever
// their number.
FillSet LoadFillSet(db::Connection &c, const QStringList &codes, const FillContext &ctx);

} // namespace ledgerwick::qc

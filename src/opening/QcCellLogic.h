// What the inventory, money and free-item cells of the opening grid compute, without widgets:
// the readings of a typed number, the grid's number patterns, the money rules of a row (one
// place, exact decimals), the inventory search, the planned cost of a free-item combination, the
// default inventory account, and the user-defined archive.
#pragma once

#include "db/Connection.h"
#include "db/Numeric.h"
#include "suite/ItemClassTable.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace ledgerwick::qc {

// ---- typed numbers ---------------------------------------------------------------------------

// Blanks, a sign, digits with group separators, a decimal part; blanks alone are not a number.
bool isNumericText(const QString &text);
// The number at the start of the text (blanks ignored) up to the first other character; 0 when
// the text does not start with one.
db::Decimal leadingNumber(const QString &text);
// The number a grid text stands for; 0 for an empty or non-numeric text.
db::Decimal valueOf(const QString &text);
// The number of a numeric text; DbError(Usage) with a catalogue message otherwise.
db::Decimal strictValue(const QString &text);

// "###" at 0 decimals (a zero shows as ""), else "###0." and the decimals.
QString formatHash(const db::Decimal &v, int decimals);
// "###0" at 0 decimals, else "###0." and the decimals.
QString formatFixed(const db::Decimal &v, int decimals);
inline QString formatMoney(const db::Decimal &v) { return formatFixed(v, 2); }

bool isPlannedValueType(const QString &valueType);  // 计划价法, 售价法

// ---- the money cells of a row: quantity 33, unit cost 34, amount 35 ----------------------------

struct MoneyCells {
    QString qty, cost, amount, planCost, planMoney;
    bool operator==(const MoneyCells &) const = default;
};

struct MoneyInput {
    int col = 0;           // 33, 34, 35, or 89-92 (standard-cost amounts)
    QString newText;       // the entry; the row's own cell already shows it
    MoneyCells cells;
    int quanDec = 2;
    int priceDec = 2;
    bool hasInventory = true;
    bool planned = false;   // the row is valued at planned or retail price
    bool specific = false;  // specific identification
    bool noNegative = false;
    bool savedRow = false;  // the row has a ledger id
};

struct MoneyResult {
    QString messageKey;   // empty: no message
    int style = 0;
    int answer = -1;      // -1: the grid's own answer stands
    bool totals = true;   // false: the check ends without the totals refresh
    bool rightAlign = false;
    bool clearDifferences = false;  // the row's save drops its stored planned-price differences
    QString newText;
    MoneyCells cells;
};

// The rule of a money column. A strict reading of a non-number or a division by zero raises.
MoneyResult applyMoneyRule(const MoneyInput &in);

// ---- inventories -----------------------------------------------------------------------------

struct InvRecord {
    QString code, name, addCode, std, unit;
    QVariant salePrice;     // iInvSPrice
    QStringList defines;    // cInvDefine1 .. 16
    QString replaceItem;
    QVariant valueType;     // Null when the inventory has none
    QVariant massDate, massUnit;
};

// Inventories usable on the date (goods, not service, not ended) whose code, add code, name or
// mnemonic code begins with the text, matched literally and without regard to case; by code.
QVector<InvRecord> SearchInventories(db::Connection &c, const QString &text, const QDate &loginDate);
// The usable inventory of exactly that code (trimmed).
std::optional<InvRecord> FindInventory(db::Connection &c, const QString &code, const QDate &loginDate);
// The usable inventories of many exact codes, by code, in one statement; with more, the values of
// the further Inventory columns named in moreColumns ("i.bFree1, i.bInvBatch"), by code too.
QHash<QString, InvRecord> FindInventories(db::Connection &c, const QStringList &codes, const QDate &loginDate,
                                          const QString &moreColumns = {}, QHash<QString, QVector<QVariant>> *more = nullptr);

// The same, each inventory handed to take with the values of the further Inventory columns named
// in moreColumns, in their order (nothing to read there when moreColumns is empty).
void ForEachInventory(db::Connection &c, const QStringList &codes, const QDate &loginDate, const QString &moreColumns,
                      const std::function<void(InvRecord &&, const QVariant *)> &take);

// The one bound value of db::codeListRows for many codes, so a statement over thousands of codes
// neither grows with them nor binds one value per code.
QVariant CodeRowsParam(const QStringList &codes);
// Of several found, those whose code begins with the text; all of them when none does.
QVector<InvRecord> NarrowToCodePrefix(const QVector<InvRecord> &found, const QString &text);

// Planned cost of the inventory for the row's free items: of the planned-cost rows whose every
// free item is empty or equal to the row's, the most specific one with a cost; nullopt for none.
std::optional<db::Decimal> PlannedCostOf(db::Connection &c, const QString &invCode, const std::array<QString, 10> &free);

// The inventory account the year's account set-up gives the inventory in the warehouse: by the
// inventory, then by its class (longest class prefix), the warehouse's own rows first; "" for none.
QString DefaultInvHead(db::Connection &c, const QString &whCode, const QString &invCode, int year);

// ---- user-defined archive --------------------------------------------------------------------

// Length of UserDefine.cValue: a longer value is refused before it is stored.
constexpr int kArchiveValueLength = 120;

// The archive id of a field name: cFree1..10, a one- or two-character id, cdefineN (header
// items 1-16, body items 22-37 through userDefCid(N - 5)); "" for none.
QString UserDefIdOf(const QString &fieldName, const std::function<QString(int)> &userDefCid);
// The archived value the text stands for (by value or alias, as typed); nullopt when none.
std::optional<QString> ArchivedValue(db::Connection &c, const QString &id, const QString &value);
void AddArchivedValue(db::Connection &c, const QString &id, const QString &value);
// A switch of the item's definition ("bCheckVal", "bArchive"); false without a definition.
bool UserDefSwitch(db::Connection &c, const QString &id, const QString &column);

// ---- date, shelf-life and item cells ---------------------------------------------------------

// A date cell's text as a date: a four-digit year, month and day joined by "-", "/" or ".", or
// yyyyMMdd (what the row's save reads); invalid when it is none.
QDate cellDate(const QString &text);

// What a date or shelf-life rule decides for a typed cell.
struct DateVerdict {
    QString messageKey;  // empty: no message
    int style = 0;
    int answer = -1;     // -1: the grid's own answer stands
    bool totals = true;  // false: the check ends without the totals refresh
    QString newText;
};

// The document date (38) and the date-typed user-defined items: empty passes; a date after
// 1 January 1949, the document date also before the first day of the login period (no limit
// when the period is unknown), comes back as yyyy/MM/dd.
DateVerdict plainDateRule(const QString &typed, int col, const QDate &periodStart);

struct ShelfLifeInput {
    int col = 40;             // 40 production date, 43 expiry date
    QString typed;
    QString made, expiry;     // cells 40 and 43, the edited one already holding the typed text
    QString massDate;         // cell 41, the shelf life
    QString unitShown;        // cell 42 as shown
    QString unitCode;         // "1" year, "2" month, "3" day, "" for none
};

struct ShelfLifeResult : DateVerdict {
    bool write = false;       // cells 40 and 43 get the dates below
    bool writeLife = false;   // cells 41 and 42 get the shelf life and the shown unit of the code
    QString made, expiry, massDate, unitCode;
    bool clearOther = false;  // the other date cell is emptied
};

// Production and expiry date of stock under shelf-life control: only a date after 1 January 1900
// or nothing. With a shelf life and a unit the other date follows from the one typed; the pair
// must lie within 1900-01-01 and 2099-12-31, the expiry not before the production.
ShelfLifeResult shelfLifeRule(const ShelfLifeInput &in);

// The field name of a user-defined item column for the archive: 56-71 "cdefine1".."cdefine16",
// 72-87 "cdefine22".."cdefine37"; "" for any other column.
QString defineFieldOf(int col);

struct CodeName {
    QString code, name;
};

// The item class of exactly that code, as stored.
std::optional<CodeName> FindItemClass(db::Connection &c, const QString &code);
// The class's item table by the allow-list rule the platform keeps (suite::ItemTableOfClass).
inline QString ItemTableOfClass(db::Connection &c, const QString &classCode) { return suite::ItemTableOfClass(c, classCode); }
// The item of exactly that code in the class's table, as stored.
std::optional<CodeName> FindClassItem(db::Connection &c, const QString &table, const QString &code);

} // namespace ledgerwick::qc

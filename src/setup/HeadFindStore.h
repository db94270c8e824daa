// The statements of the set-up find dialog: the pick lists of its boxes, the check that a box
// names something in its archive, and the set-up rows a search finds. Every text is bound; the
// inventory lists carry the user's inventory data rights, the warehouse list the warehouse rights.
#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>
#include <QStringList>

namespace ledgerwick::headfind {

// A pick list for the reference dialog: its class tree (may be empty), the list and its values.
struct PickList {
    QString classTree;
    QString sql;
    db::Params params;
};

// Lists whose code contains text (every row when text is empty).
PickList warehouses(const QString &text);
// alsoByName: a class whose name contains the text is listed too.
PickList inventoryClasses(const QString &text, bool alsoByName = false);
PickList currencies(const QString &text);  // by name
PickList settleStyles(const QString &text);
PickList vendorClasses(const QString &text);
PickList vendors(const QString &text);
// serviceOnly: the service items that are not of the fixed-asset type.
PickList inventories(const QString &text, bool serviceOnly);
// Inventories whose code begins with text, with their extra columns.
PickList inventoriesByCode(const QString &text);

// What a box of the search names. A currency is matched by the end of its name, an account (of
// the year) by the beginning of its code, everything else by its code.
enum class Archive { SettleStyle, Currency, Account, InventoryClass, Inventory, ServiceInventory, VendorClass, Vendor };
bool archiveHolds(db::Connection &c, int year, Archive archive, const QString &text);

// The set-up table a search reads, with its fixed conditions.
enum class Setup { Settlement, Payable, Tax, FreightByClass, FreightByInventory };
// Rows of the year whose columns equal the values, in the set-up's order. The columns are the
// caller's own names of the set-up table.
db::Recordset setupRowsEqual(db::Connection &c, int year, Setup setup, const QStringList &columns, const QStringList &values);
// Rows of the year whose columns contain the texts.
db::Recordset setupRowsContaining(db::Connection &c, int year, Setup setup, const QStringList &columns, const QStringList &texts);

} // namespace ledgerwick::headfind

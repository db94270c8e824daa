// The look-ups of the opening-balance window that are not rows of the grid: the user-defined
// items and their values, the period dates, the project-item lists, the reference lists of the
// inventory and department cells and the filters of the inventory archive's list. Every text is
// bound; the only names spliced are the project-item table the item class names (checked) and
// the rights columns.
#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "opening/QcStore.h"

#include <QDate>
#include <QString>

namespace ledgerwick::qc {

// cID, cItem, cItemName, cType, iLength of every user-defined item.
db::Recordset userDefItems(db::Connection &c);
// cItemName, cItem of one item.
db::Recordset userDefItem(db::Connection &c, const QString &id);
// cAlias, cValue of an item's values whose alias or value contains search, by value.
Query userDefineValues(const QString &id, const QString &search);

// dBegin, dEnd of a period of the account set's year.
db::Recordset periodDates(db::Connection &c, const QString &accId, int year, int periodId);

// Whether a default cost version is set.
bool hasDefaultCostVersion(db::Connection &c);

// The project-item classes whose class contains search.
Query itemClassList(const QString &search);
// The table an item class keeps its items in, "" when it names none.
QString itemClassTable(db::Connection &c, const QString &itemClass);
// The items of that table whose code contains search; codeColumn tells the code's column.
Query itemList(const QString &table, const QString &search, QString *codeColumn);

// The reference list of an inventory cell (inventories whose code or name contains search, of
// classes beginning with classPrefix, that the cell accepts on today) or of a department cell,
// with the user's rights.
Query inventoryCellList(const QString &search, const QString &classPrefix, const QDate &today);
Query departmentCellList(const QString &search);
QString inventoryClassTree();

// The inventory archive's filter for an inventory cell: what the cell accepts on today, whose
// code, name, mnemonic or extra code contains search (any when search is blank).
Query inventoryArchiveFilter(const QString &search, const QDate &today);
// The user-defined archive's filter for one item.
Query userDefArchiveFilter(const QString &id);

// cWhCode, cWhName, cWhValueStyle of every warehouse, by code.
db::Recordset warehousesWithValueStyle(db::Connection &c);

} // namespace ledgerwick::qc

// Reading the values of a record's elements: numbers by their leading numeric part, dates in the
// forms a document carries them, and the item tables a project class may name.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>


namespace bridgewell {

// "12.5kg" -> 12.5; text without a leading number -> 0.
double leadingNumber(const QString &text);
// yyyy-MM-dd, yyyy/M/d, yyyy.M.d, yyyyMMdd, optionally followed by a time; invalid otherwise.
QDate parseDate(const QString &text);
// A table that holds the projects of an item class: "Inventory" or an existing "fitemss..." table.
bool isItemTable(db::Connection &c, const QString &table);

} // namespace bridgewell

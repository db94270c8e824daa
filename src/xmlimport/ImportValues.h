// Reading the values of a record's elements: numbers by their leading numeric part, dates in the
// forms a document carries them, and the item tables a project class may name.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>

#include <stdexcept>

namespace bridgewell {

// A record refused while it is being written (an element no column may take): its text is the
// record's message.
class RecordRefused : public std::runtime_error {
public:
    explicit RecordRefused(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// "12.5kg" -> 12.5; text without a leading number -> 0.
double leadingNumber(const QString &text);
// yyyy-MM-dd, yyyy/M/d, yyyy.M.d, yyyyMMdd, optionally followed by a time; invalid otherwise.
QDate parseDate(const QString &text);
// A table that holds the projects of an item class: "Inventory" or an existing "fitemss..." table.
bool isItemTable(db::Connection &c, const QString &table);

} // namespace bridgewell

// Stands in for the suite's multi-select inventory list: the user ticks any number of usable
// inventories; the chosen ones come back as a recordset, the code in field 1.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <memory>

class QWidget;

namespace reference {

class InventoryReference {
public:
    // Which inventories the list offers: no service items, stock inventories only, and none that
    // ended on or before usableOn (a null date offers ended ones too).
    struct Filter {
        QDate usableOn;
    };

    InventoryReference() = default;

    // Shows the list modally on the login's connection: a class tree beside the inventories,
    // several marked at once. The mode is kept for the callers' sake. False (with lastError)
    // when its statement fails; a closed list is no failure and leaves records() null.
    bool Show(db::Connection &login, int mode, const Filter &filter, QWidget *parent = nullptr);

    // The chosen inventories in the list's order, positioned on the first; null when the list
    // was closed without a choice.
    std::shared_ptr<db::Recordset> records() const { return records_; }
    // A choice made elsewhere (a saved selection, a test): read as if the list had given it.
    void setRecords(std::shared_ptr<db::Recordset> records) { records_ = std::move(records); }
    const QString &lastError() const { return lastError_; }
    int mode() const { return mode_; }

private:
    int mode_ = 0;
    std::shared_ptr<db::Recordset> records_;
    QString lastError_;
};

} // namespace reference

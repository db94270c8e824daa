// Stands in for the suite's stored filter definitions: per filter id the items a condition
// dialog offers, each with its caption key, its kind and the column its condition applies to.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace filter {

enum class ItemKind {
    CodeList,  // one or more codes (varValue: codes separated by TAB); column IN (...)
    Range,     // lower and upper bound, either may be empty; column >= ? / column <= ?
    DateRange, // as Range, the bounds are dates (yyyy-MM-dd)
    Prefix,    // one code; column LIKE 'code%' with the code taken literally
    Text       // one value; column = ?
};

struct ItemDefinition {
    QString name;        // the qualified column the item filters ("qv_subsidiary.cWhCode")
    QString captionKey;  // catalogue key of the caption
    ItemKind kind = ItemKind::Text;
    QString referenceId; // reference source whose codes the item's pick list offers; empty: none
    bool visible = true;
};

struct FilterDefinition {
    QString id;
    QString captionKey;
    QList<ItemDefinition> items;
};

// The document selection of the voucher workbench.
inline constexpr const char *DocumentSelectionId = "FDA66B8A-C8DF-4F0E-8DFA-FA0C6DF0260E";

// The definition of an id (compared without regard to case), or nullptr.
const FilterDefinition *findDefinition(const QString &id);

} // namespace filter

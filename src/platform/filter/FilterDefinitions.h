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
    Text,      // one value; column = ?
    Choice,    // one code of the item's choice list; column = ?
    Number,    // one number; column = ? bound as a number
    FreeText,  // a value the callbacks and the report read; no condition of its own
    Month      // a month "YYYY.MM" (or empty) that the report reads; no condition of its own
};

struct ItemDefinition {
    QString name;        // the qualified column the item filters ("qv_subsidiary.cWhCode")
    QString captionKey;  // catalogue key of the caption
    ItemKind kind = ItemKind::Text;
    QString referenceId; // reference source whose codes the item's pick list offers; empty: none
    bool visible = true;
    QString column;      // the column the condition applies to when the name is a key ("iYear"); empty: name
    QString choices;     // fixed choice list ("0,1,2"), for Choice items
};

struct FilterDefinition {
    QString id;
    QString captionKey;
    QList<ItemDefinition> items;
};

// The document selection of the voucher workbench.
inline constexpr const char *DocumentSelectionId = "FDA66B8A-C8DF-4F0E-8DFA-FA0C6DF0260E";

// The report filters: the itemized receipt/issue/balance summary and the itemized issue summary.
inline constexpr const char *ItemSummaryId = "CA3BAD03-9D4C-463A-827E-E971D5A36C81";
inline constexpr const char *ItemIssueSummaryId = "E55F9D31-F4C3-44D2-BDEB-9F83A208CAEE";

// The reconciliation reports: the stock-account, goods-shipped and estimate summaries, their
// details and the counter-account analysis; and the view filter of the receipt/issue summary.
inline constexpr const char *ReconStockId = "35C2478F-ED3D-4479-AE9E-734CFB13A2F3";
inline constexpr const char *ReconShippedId = "41C23E8F-ED3D-221F-8542-7DECFB133211";
inline constexpr const char *ReconEstimateId = "82351F24-DBD0-44B8-B3E2-2D2B9FA2A738";
inline constexpr const char *ReconStockDetailId = "18E9B757-EE4E-46CF-81ED-D490734559EE";
inline constexpr const char *ReconShippedDetailId = "6A1EBF92-8801-4DC9-9A0A-92FFEF80CA99";
inline constexpr const char *ReconEstimateDetailId = "CF97EA37-6B7C-4190-BB9E-27F2548837C0";
inline constexpr const char *ReconOppId = "722A7ABA-D93B-4B4F-BDC5-0A3C1B722C86";
inline constexpr const char *ReceiptIssueViewId = "收发存汇总表";
QList<FilterDefinition> reconcileFilters();

// The definition of an id (compared without regard to case), or nullptr.
const FilterDefinition *findDefinition(const QString &id);
// Adds a definition, or replaces the one of the same id (a report added outside the module).
void registerDefinition(const FilterDefinition &def);

} // namespace filter

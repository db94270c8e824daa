// Which rule checks a typed cell of the opening grid: one entry per column, so that the column
// handlers plug into one table. Where column ranges overlap, the first rule listed wins (the
// date-typed user-defined columns are date cells).
#pragma once

#include <array>

namespace ledgerwick::qc {

enum class CellRule {
    Inventory,     // 1
    Date,          // 38, 59, 61, 87, 86, 30, 31 and 40, 43
    Batch,         // 39
    Department,    // 46
    Account,       // 50
    Person,        // 48
    Vendor,        // 44
    StdCost,       // 89-92
    Quantity,      // 33
    UnitCost,      // 34
    Amount,        // 35
    ItemClass,     // 52
    ItemCode,      // 54
    FreeFirst,     // 6, 7
    FreeOther,     // 8-15
    HeaderDefine,  // 56-71
    BodyDefine,    // 72-87
    None,          // every other column
    Count
};

constexpr int kCellRuleCount = static_cast<int>(CellRule::Count);

CellRule cellRuleOf(int col);

} // namespace ledgerwick::qc

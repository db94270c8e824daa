/*
 * Builds the column-to-rule table once, on the first lookup, and answers later lookups from it.
 * Assignments run from listed columns to whole ranges, and a column keeps the first rule it gets,
 * so their order decides the outcome.
 */
#include "opening/CellRules.h"

#include "opening/QcStore.h"

#include <initializer_list>

namespace ledgerwick::qc {

namespace {

std::array<CellRule, kColumnCount> buildTable() {
    std::array<CellRule, kColumnCount> t;
    // Count marks a column without a rule yet; what still holds it at the end becomes None.
    t.fill(CellRule::Count);
    auto set = [&](CellRule rule, std::initializer_list<int> cols) {
        for (int c : cols)
            if (t[size_t(c)] == CellRule::Count) t[size_t(c)] = rule;  // first listed wins
    };
    auto range = [&](CellRule rule, int from, int to) {
        for (int c = from; c <= to; ++c) set(rule, {c});
    };
    set(CellRule::Inventory, {1});
    set(CellRule::Date, {38, 59, 61, 87, 86, 30, 31});
    set(CellRule::Batch, {39});
    set(CellRule::Date, {40, 43});
    set(CellRule::Department, {46});
    set(CellRule::Account, {50});
    set(CellRule::Person, {48});
    set(CellRule::Vendor, {44});
    set(CellRule::StdCost, {89, 90, 91, 92});
    set(CellRule::Quantity, {33});
    set(CellRule::UnitCost, {34});
    set(CellRule::Amount, {35});
    set(CellRule::ItemClass, {52});
    set(CellRule::ItemCode, {54});
    set(CellRule::FreeFirst, {6, 7});
    range(CellRule::FreeOther, 8, 15);
    // Column 59 is already Date and stays so, while 60 becomes HeaderDefine.
    range(CellRule::HeaderDefine, 56, 71);
    range(CellRule::BodyDefine, 72, 87);
    for (auto &r : t)
        if (r == CellRule::Count) r = CellRule::None;
    return t;
}

} // namespace

// A column outside the grid gets None instead of reading past the table.
CellRule cellRuleOf(int col) {
    static const std::array<CellRule, kColumnCount> table = buildTable();
    return col >= 0 && col < kColumnCount ? table[size_t(col)] : CellRule::None;
}

} // namespace ledgerwick::qc

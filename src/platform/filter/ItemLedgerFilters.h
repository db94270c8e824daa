// The filter definitions of the itemized detail ledger and the itemized transaction list.
#pragma once

#include "filter/FilterDefinitions.h"

namespace filter {

inline constexpr const char *ItemLedgerId = "ED4EFC3E-B7CA-451C-96C1-6019A87C1947";
inline constexpr const char *ItemTransactionsId = "3D1986A9-884B-4835-B4AA-DCCBD2E1487C";
QList<FilterDefinition> itemLedgerFilters();

// The itemized opening input: year, inventory class and inventory, warehouse or department, and
// whether only rows whose items do not add up are listed.
inline constexpr const char *ItemOpeningId = "FA8A6500-4D12-4688-A3B6-CD3113B97F1E";

} // namespace filter

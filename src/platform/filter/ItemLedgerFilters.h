// The filter definitions of the itemized detail ledger and the itemized transaction list.
#pragma once

#include "filter/FilterDefinitions.h"

namespace filter {

inline constexpr const char *ItemLedgerId = "ED4EFC3E-B7CA-451C-96C1-6019A87C1947";
inline constexpr const char *ItemTransactionsId = "3D1986A9-884B-4835-B4AA-DCCBD2E1487C";
QList<FilterDefinition> itemLedgerFilters();

} // namespace filter

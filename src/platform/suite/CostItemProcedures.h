// Stands in for the cost-accounting module's procedures over the costing work area of the
// session (suite::sessionTableName): the cost items and reference costs of inventories, and the
// two that prepare the requests of a material-cost and of a roll run.
#pragma once

#include "db/Connection.h"

namespace suite {

// Return codes of KjP_Qv_GetFxDIDAndRefCost, bits that may come together.
constexpr int kFxOk = 0;
constexpr int kFxSomeUnmapped = 2;  // some requests found no mapping (listed in Kj_tmp_UnFxMap_Inv)
constexpr int kFxFailed = 4;        // nothing was written

// For every request of the work area's Qv_AccountArea_Info (inventory and free items) writes its
// cost items into Qv_AccountArea_Info_Item (ID = the request's AutoID) from the mapping
// Kj_FxMapExpDID, replacing that request's earlier items, and lists the requests without a valid
// mapping in the session's Kj_tmp_UnFxMap_Inv, made afresh each call. A failure (the work area
// missing) is undone alone and answered kFxFailed; it never raises.
int KjP_Qv_GetFxDIDAndRefCost(db::Connection &c, int rollMode = 0);

// The requests of a material-cost run: one per inventory and free-item combination of the lines
// of Qv_AccountArea, replacing the earlier requests and their items. Raises when the work area
// is missing.
void Qv_SP_GetCalMaterialCostInfo_Item(db::Connection &c);

// The requests of a roll run: as above over the goods-shipped lines of Qv_EnAccountArea dated in
// the month. Raises for a month outside 1 to 12 or when the work area is missing.
void Qv_SP_GetRollAccInfo_Item(db::Connection &c, int year, int month);

} // namespace suite

namespace suite {

// Spreads each ledger row of the session's Qv_CalItemPriceMain over its items in the session's
// Qv_CalItemPriceMain_Item: every item keeps its quantity (fRQuantity) and takes a share of the
// row's amount in proportion to its present amount (equal shares when those add up to 0), the
// last item of a row the rounding rest; its unit price is its amount over the row's quantity.
void Qv_SP_CalItemPriceByTmpTable(db::Connection &c);

} // namespace suite

namespace suite {

// Prices the lines of the session's Qv_AccountArea_Item whose work row is listed in
// Qv_GetItemInfoAccID: each line takes a share of its row's amount in proportion to its fRCost
// (equal shares when those add up to 0), rounded to cents, the rounding rest on the line of the
// largest amount (the first of equal ones); its quantity is fRQuantity times the row's quantity
// at the quantity decimals, its unit price its amount over the row's quantity at the price
// decimals (none when the row has no quantity).
void Qv_SP_CalItemPriceByAccIDpl(db::Connection &c);

// Writes lines into the session's Qv_AccountArea_Item already priced as
// Qv_SP_CalItemPriceByAccIDpl prices them, so that each line is written once rather than
// inserted and then updated. `lines` is a SELECT (its values in `params`) giving AreaID,
// iItemDetailID, iItemID, fRCost, fRQuantity and ord (the lines' order within a row after the
// detail) for every line of the work rows it names, which have no lines yet; lines of a row the
// work area lacks are left out. Amounts are at cents: on SQLite the rest's line carries no
// binary residue.
void insertPricedItemLines(db::Connection &c, const QString &lines, const db::Params &params = {});

} // namespace suite

// Opening balances of a warehouse taken from the stock module: copied from the stock opening
// vouchers when both modules start in the same period, computed from the stock movements up to
// the costing start when costing starts later, nothing when it starts earlier. One transaction:
// the optional delete of the warehouse's unposted opening rows and the insert. No widgets.
#pragma once

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace ledgerwick::qc {

enum class FetchPath { Copy, Compute, CostingEarlier, NoStart };

// How the two start periods (year * 100 + month) stand; NoStart when either module has none.
FetchPath FetchPathOf(int costingPeriod, int stockPeriod);
// The same from the session's options.
FetchPath CurrentFetchPath();

// Unposted opening rows (type "34", month 0, no accounter) of the warehouse in the year.
bool HasUnpostedOpening(db::Connection &c, qint16 year, const QString &whCode);

struct FetchResult {
    FetchPath path = FetchPath::NoStart;
    int rows = 0;              // rows written
    int deleted = 0;           // unposted rows deleted first
    bool droppedUnpriced = false;  // planned- or retail-price rows without a planned cost left out
};

// The fetch for the warehouse in the year. deleteUnposted: the warehouse's unposted opening rows
// of the year and their split rows go first, in the same transaction. Raises on a database
// error, with nothing written.
FetchResult FetchFromStock(db::Connection &c, qint16 year, const QString &whCode, bool deleteUnposted);

// Inventory and difference accounts of the work table's rows from the account set-up, rule by
// rule (inventory and warehouse, inventory, class and warehouse, class, warehouse); where several
// set-up rows match, the year's own, then the latest year, then the longest class.
void FillInvDifHeads(db::Connection &c, const QString &table, qint16 year);

// The session's current-stock table rebuilt from the stock and sales documents from dFrom on.
// False when a statement after the scratch copy failed.
bool RebuildCurrentStock(db::Connection &c, const QDate &dFrom);
QString CurrentStockTable();
// Position (1-12) of the login year's period holding the date; 0 when none of the first twelve
// does; -1 when the year has no periods.
int GetPeriodOfDate(db::Connection &c, const QDate &date);

} // namespace ledgerwick::qc

// Stands in for what the stock and purchasing modules offer a posted price adjustment: the
// stock-side costing service ("WjCostInterface.clsQvService") and the two procedures that take
// the new planned prices (Wj_AdjustInvRCost, Mz_AdjustInvRCost). They read what they are given
// and succeed; a test switch makes one of them raise, or the service unavailable.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QVariant>

namespace suite {

class clsQvService : public QObject {
    Q_OBJECT
public:
    // Reads the voucher's head on the connection it is handed; the result is not used.
    Q_INVOKABLE bool CostJustAccounting(db::ConnectionPtr &conn, const QVariant &voucherId);
};

// Each reads the new-prices table (cInvCode, cFree1..cFree10, iInvRCost), which must be a work
// table of the connection's session; anything else is refused.
void Wj_AdjustInvRCost(db::Connection &c, const QString &costingBasis, const QString &table);
void Mz_AdjustInvRCost(db::Connection &c, const QString &costingBasis, const QString &table);

// Test switch: "CostJustAccounting", "Wj_AdjustInvRCost" or "Mz_AdjustInvRCost" raises;
// "unavailable" makes the service impossible to create; empty for none.
void setCostJustFault(const QString &which);

} // namespace suite

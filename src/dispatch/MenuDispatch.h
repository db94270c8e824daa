// Every menu command of the host ends here: the availability checks, then the opener of the
// command's window.
#pragma once

#include <QString>

namespace ledgerwick {

void DoMenuCommand(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId, const QString &cCmdLine);

bool CheckCostingStartDate();
bool CheckOpeningPostedFor(const QString &cMenuId);
bool CheckSalesStartDateFor(const QString &cMenuId);
bool CheckConsignmentStyleFor(const QString &cMenuId);
bool CheckPurchaseStartDatesFor(const QString &cMenuId);
bool CheckOpeningPosted();
bool CheckSalesStartDate();
bool CheckPurchaseStartDates();
bool IsConsignmentAsSales();

// Menu ids whose command needs the opening balances of the login year posted.
bool NeedsPostedOpening(const QString &cMenuId);

void OpenOpeningBalances();
void RunCostAccountingDifference();
void OpenInstalmentOpening();
void OpenConsignmentOpening();
void OpenInventoryAccounts();
void OpenCounterAccounts();
void OpenVoucherGeneration();

} // namespace ledgerwick

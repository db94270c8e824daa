// The three runs the year-opening dialog starts (open, adjust-open, cancel) and the adjust-open
// snapshots without a carry. Each is one transaction on the run's connection, holds the opening
// posting's function lock while it runs, checks the year-opening flag itself, and reports its
// progress through the module state's Progress. False with the reason in strErr; nothing stays.
#pragma once

#include "db/Tuning.h"

#include <QString>

namespace yearhinge {

bool OpenAcc(QString &strErr);
bool OpenForJust(QString &strErr);
bool CancelAcc(QString &strErr);
// History snapshots and flag 2 without carrying anything (clsInterface.bOpenForJust).
bool OpenForJustOnly(QString &strErr);

// Parts of the runs, inside their transaction; they raise DbError.
void BackupOptionHistory();
void BackupArchiveHistory();
void ClearYearData();
// Why the new year cannot be cancelled (business beyond its opening), empty when it can.
QString CancelRefusal();
// The carry check: the old year's closing balances against the new year's opening rows, per
// costing key, inventory and valuation method. Empty when they agree, else the first keys
// that differ with both figures.
QString CheckCarry();

// The planner settings a run works under (PostgreSQL): its statements are few and large, so no
// compiling, and sort memory enough for the old year's grouped ledger not to spill.
db::PlannerSettings runPlannerSettings();

} // namespace yearhinge

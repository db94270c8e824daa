// Function locks of the host and the rights of the account set-up windows.
#pragma once

#include <QString>

namespace ledgerwick {

// take: right test only; release: drop this session's registration; neither: test the right and
// register the function as in use. Take wins when both flags are set. True when granted or
// when it was a release; a release answers False only when the database failed (the error has
// been shown). Without a login a release has nothing to drop and answers True.
bool PubTaskExec(const QString &taskId, bool release, bool take);

// The right of one action of a set-up kind, taken through PubTaskExec; kinds without rights
// answer True, kinds refused outright False.
bool CheckSetupRight(const QString &kind, int action);

// The right id that CheckSetupRight asks for; empty when no request is made. refused is set for
// the kinds refused outright.
QString SetupRightId(const QString &kind, int action, bool *refused = nullptr);

} // namespace ledgerwick

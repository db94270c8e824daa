// The session start of a login and the small shared services around it: session number,
// performance marks, the data-rights scope of the login.
#pragma once

#include <QString>

#include <memory>

namespace host {
class CommonLogin;
class PerfLogger;
}

namespace ledgerwick {

class RightsSource;

// Database access, options object and login context of the session. Empty when the session
// started; else the text the caller shows: message "Y6.Qv.DORVEL.07047" with the reason.
QString InitPubSession();

// The rights source that answers from the session's business-layer login (CommonLogin).
std::shared_ptr<RightsSource> LoginRights();

QString GetSessionNo();

std::shared_ptr<host::PerfLogger> GetPerfLogger();
void PerfBegin(const QString &label);
void PerfEnd(const QString &label);

// Writes the data-rights scope into the login of the given login context.
void SetCommonLoginAuth(host::CommonLogin &common);

// The data-rights scope texts, from the four right-check options of the costing module.
QString LoginAuthString();
QString CommonLoginAuthString();

// The help file for a language beside the component's folder; the current one for any other.
QString HelpFileFor(const QString &componentDir, const QString &language, const QString &current);
// Folder of the loaded component.
QString ComponentDir();

} // namespace ledgerwick

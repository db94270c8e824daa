// Where the suite's components may refuse on their own (the estimate component, the account-code
// service), they ask faultAt() first, so that a refusal can be brought about on demand and its
// handling exercised. With no injector installed nothing is refused.
#pragma once

#include <QString>

namespace host {

class FaultInjector {
public:
    virtual ~FaultInjector() = default;
    // True when the component at this point is to refuse now.
    virtual bool fails(const QString &point) = 0;
};

// Installs an injector (nullptr removes it) and gives back the one it replaces.
FaultInjector *setFaultInjector(FaultInjector *injector);
bool faultAt(const QString &point);

// The points the components consult.
inline constexpr char kFaultEstimateInit[] = "estimate.init";      // clsAccount::Init raises
inline constexpr char kFaultEstimateRecord[] = "estimate.record";  // AccountSub answers False, AccountSubSet raises
inline constexpr char kFaultAccountCodes[] = "accountcodes";       // clsKmPub::GetJqKMCode answers False

} // namespace host

// Class names by which the integration platform (here the command `costing import`) creates
// the import classes, a fresh instance per document.
#include "host/ComponentFactory.h"
#include "xmlimport/ClsBridgewell.h"
#include "xmlimport/ClsBridgewellProof.h"
#include "xmlimport/ClsPriceJustVou.h"
#include "xmlimport/SettingsImports.h"

namespace {

const bool bridgewellRegistered = [] {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Bridgewell.ClsBridgewell"), [] { return new bridgewell::ClsBridgewell; });
    f.registerClass(QStringLiteral("Bridgewell.ClsInvSubject"), [] { return new bridgewell::ClsInvSubject; });
    f.registerClass(QStringLiteral("Bridgewell.ClsOppSubject"), [] { return new bridgewell::ClsOppSubject; });
    f.registerClass(QStringLiteral("Bridgewell.ClsOppSubjectST"), [] { return new bridgewell::ClsOppSubjectST; });
    f.registerClass(QStringLiteral("Bridgewell.ClsBridgewellProof"), [] { return new bridgewell::ClsBridgewellProof; });
    f.registerClass(QStringLiteral("Bridgewell.ClsPriceJustVou"), [] { return new bridgewell::ClsPriceJustVou; });
    return true;
}();

} // namespace

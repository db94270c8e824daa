// Class names by which hosts create the component's entry classes and the component creates the
// platform objects it needs.
#include "dispatch/clsProductFacade.h"
#include "dispatch/clsQC.h"
#include "host/ComponentFactory.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "suite/BusinessComponents.h"
#include "suite/ClsInterface.h"
#include "opening/FrmQcSumCon.h"
#include "vouchers/FrmP.h"
#include "vouchers/FrmMemoset2.h"
#include "vouchers/FrmPFind.h"

namespace {

// T must derive from QObject and be constructible without arguments. Each create call yields a new
// object that belongs to the caller.
template <class T> void add(const char *name) {
    host::ComponentFactory::instance().registerClass(QString::fromLatin1(name),
                                                     []() -> QObject * { return new T(); });
}

// The constant exists to run these calls during static initialisation. Nothing refers to it, so a
// linker taking this object from a static library may leave it out unless told to keep it. The
// strings are lookup keys: createByName asks for "ZwERPCO.VoucherCO" by exactly this text, so a
// renamed key must change at its callers too.
const bool registered = [] {
    add<ledgerwick::clsProductFacade>("Ledgerwick.clsProductFacade");
    add<ledgerwick::clsQC>("Ledgerwick.clsQC");
    add<ledger::LedgerPub>("GzPub.clsPub");
    add<ledger::clsPZ>("GzPz.clsPZ");
    add<suite::VoucherCO>("ZwERPCO.VoucherCO");
    add<suite::StockCO>("ZwERPCO.StockCO");
    add<suite::InventoryCO>("ZwERPCO.InventoryCO");
    add<suite::WarehouseCO>("ZwERPCO.WarehouseCO");
    add<suite::accountCo>("ZwERPCO.accountCo");
    add<suite::Account>("ZwERPVO.Account");
    add<suite::ClsInterface>("ZwKjSCSQLForQv.ClsInterface");
    add<ledgerwick::FrmP>("Ledgerwick.FrmP");
    add<ledgerwick::FrmQcSumConEntry>("Ledgerwick.FrmQcSumCon");
    add<ledgerwick::FrmMemoset2>("Ledgerwick.FrmMemoset2");
    add<ledgerwick::FrmPFind>("Ledgerwick.FrmPFind");
    return true;
}();

} // namespace

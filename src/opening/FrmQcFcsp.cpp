#include "opening/FrmQcFcsp.h"

#include "common/FunctionLocks.h"
#include "messages/MessageService.h"

namespace ledgerwick {

QPointer<FrmQcFcsp> FrmQcFcsp::instance_;

FrmQcFcsp::FrmQcFcsp(QWidget *parent) : ComponentForm(QStringLiteral("FrmQcFcsp"), parent) {}

FrmQcFcsp *FrmQcFcsp::Instance() {
    if (!instance_) instance_ = new FrmQcFcsp();
    return instance_;
}

void FrmQcFcsp::Form_Load() {
    typeAtLoad = intType;
    HoldLock(intType == 1 ? QStringLiteral("Qv001101") : QStringLiteral("Qv001001"));
    auto &ms = messages::MessageService::instance();
    SetCaption(ms.GetText(intType == 1 ? QStringLiteral("Y6.Qv.Caption.FrmQcFcsp.Consignment")
                                       : QStringLiteral("Y6.Qv.Caption.FrmQcFcsp.Instalment")));
}

void FrmQcFcsp::Form_Unload() {
    PubTaskExec(intType == 1 ? QStringLiteral("Qv001101") : QStringLiteral("Qv001001"), true, false);
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick

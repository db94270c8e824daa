#include "opening/FrmQcFcsp.h"

#include "common/FunctionLocks.h"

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
    SetCaption(intType == 1 ? QStringLiteral("委托代销发出商品期初") : QStringLiteral("分期收款发出商品期初"));
}

void FrmQcFcsp::Form_Unload() {
    PubTaskExec(intType == 1 ? QStringLiteral("Qv001101") : QStringLiteral("Qv001001"), true, false);
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick

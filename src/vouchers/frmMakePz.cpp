#include "vouchers/frmMakePz.h"

#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "messages/MessageService.h"

namespace ledgerwick {

QPointer<frmMakePz> frmMakePz::instance_;

frmMakePz::frmMakePz(QWidget *parent) : ComponentForm(QStringLiteral("frmMakePz"), parent) {
    SetCaption(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Caption.frmMakePz")));
}

frmMakePz *frmMakePz::Instance() {
    if (!instance_) instance_ = new frmMakePz();
    return instance_;
}

bool frmMakePz::HasInstance() { return static_cast<bool>(instance_); }

void frmMakePz::Form_Load() { decPzModeAtLoad = session().blnDecPzMode; }

void frmMakePz::Form_Unload() {
    // "Qv3020" too: the workbench's own lock, harmless when not held
    for (const char *id : {"QvSCPZ", "Qv0404", "Qv3020"})
        if (!PubTaskExec(QString::fromLatin1(id), true, false)) break;  // one message is enough
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick

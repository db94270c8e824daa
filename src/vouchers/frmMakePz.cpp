#include "vouchers/frmMakePz.h"

#include "common/Session.h"
#include "host/HostLogin.h"

namespace ledgerwick {

QPointer<frmMakePz> frmMakePz::instance_;

frmMakePz::frmMakePz(QWidget *parent) : ComponentForm(QStringLiteral("frmMakePz"), parent) {
    SetCaption(QStringLiteral("生成凭证"));
}

frmMakePz *frmMakePz::Instance() {
    if (!instance_) instance_ = new frmMakePz();
    return instance_;
}

bool frmMakePz::HasInstance() { return static_cast<bool>(instance_); }

void frmMakePz::Form_Load() { decPzModeAtLoad = session().blnDecPzMode; }

void frmMakePz::Form_Unload() {
    // "Qv3020" too: the workbench's own lock, harmless when not held
    for (const char *id : {"QvSCPZ", "Qv0404", "Qv3020"}) {
        bool granted = false;
        session().gLogin->TaskExec(QString::fromLatin1(id), 0, 0, granted);
    }
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick

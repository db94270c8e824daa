// The workbench's Select and TlbClearMutex commands.
#include "vouchers/frmMakePz.h"

#include "common/ErrorBox.h"
#include "common/FunctionLocks.h"
#include "messages/MessageService.h"
#include "vouchers/FrmP.h"
#include "vouchers/PzSelection.h"
#include "vouchers/frmPzMutex.h"

namespace ledgerwick {

// The callback and the where object live on this stack frame: PrepareSelection receives both, and
// the dialog later gets its inputs from the same where object.
void frmMakePz::cmdSelect() {
    pzsel::SelectionFilterCallback callback;
    pzsel::SelectionWhere where;
    try {
        const pzsel::SelectionStart started = pzsel::PrepareSelection(&callback, where);
        if (!started.refusal.isEmpty()) messages::MessageService::instance().ShowBox(started.refusal, messages::IconInfo, {}, this);
        // Showing the refusal does not end the command; only a start that tests false does.
        if (!started) return;
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        return;
    }
    FrmP *dlg = FrmP::Instance();
    dlg->setInputs(frmp::ToBillListInputs(where));
    // FrmP::Instance may hand back a dialog that is already connected; UniqueConnection keeps a
    // repeated Select from sending each help request twice.
    connect(dlg, &FrmP::helpRequested, this, &frmMakePz::helpRequested, Qt::UniqueConnection);
    dlg->exec();
}

void frmMakePz::cmdClearMutex() {
    if (!PubTaskExec(QStringLiteral("Qv0399"), false, false)) return;
    auto *list = new frmPzMutex(this);
    list->exec();
    // exec returns only when the list is closed, so the function lock stays held for as long as it
    // is open.
    PubTaskExec(QStringLiteral("Qv0399"), true, false);
}

} // namespace ledgerwick

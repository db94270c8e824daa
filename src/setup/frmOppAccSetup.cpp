#include "setup/frmOppAccSetup.h"

#include "common/FunctionLocks.h"

namespace ledgerwick {

frmOppAccSetup::frmOppAccSetup(QWidget *parent) : ComponentForm(QStringLiteral("frmOppAccSetup"), parent) {
    SetCaption(QStringLiteral("对方科目"));
}

void frmOppAccSetup::Form_Unload() { PubTaskExec(QStringLiteral("Qv000302"), true, false); }

} // namespace ledgerwick

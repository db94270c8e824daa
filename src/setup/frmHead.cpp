#include "setup/frmHead.h"

#include "common/FunctionLocks.h"

namespace ledgerwick {

frmHead::frmHead(QWidget *parent) : ComponentForm(QStringLiteral("frmHead"), parent) {}

void frmHead::Form_Load() { SetCaption(strHeadType); }

void frmHead::Form_Unload() { PubTaskExec(QStringLiteral("Qv000202"), true, false); }

} // namespace ledgerwick

/*
 * Shows the summary rows of one mode and looks after what belongs to them: the session's open flag
 * and the work tables. intType picks the title, toolbar, flag and tables, and is const because all
 * of these must stay on the same mode for the window's life. QueryCommand closes the circle by
 * handing the window's current conditions back to the mode's condition dialog.
 */
#include "opening/frmQCOutSumInfo.h"

#include "common/Session.h"
#include "messages/MessageService.h"
#include "opening/QcOutSumStore.h"
#include "opening/frmQCOutSumCon.h"

namespace ledgerwick {

using messages::text;

QPointer<frmQCOutSumInfo> frmQCOutSumInfo::instances_[2];

frmQCOutSumInfo *frmQCOutSumInfo::Instance(int mode) {
    QPointer<frmQCOutSumInfo> &p = instances_[mode != 0];
    if (!p) p = new frmQCOutSumInfo(mode != 0);
    return p;
}

frmQCOutSumInfo::frmQCOutSumInfo(int mode, QWidget *parent) : FrmGradeSumInfo(QStringLiteral("frmQCOutSumInfo"), parent), intType(mode) {
    SetCaption(titleText());
}

// Has to run in this destructor: once the base destructor is reached, virtual calls no longer
// arrive at overrides of this class such as setOpenFlag.
frmQCOutSumInfo::~frmQCOutSumInfo() { clearFlagIfNotUnloaded(); }

QString frmQCOutSumInfo::titleText() const { return text(intType != 0 ? "Y6.Qv.Kovin.00276" : "Y6.Qv.Kovin.00274"); }

QStringList frmQCOutSumInfo::valueCaptions() const {
    return {text("Y6.Qv.Kovin.00303"), text("Y6.Qv.Kovin.00139"), text("Y6.Qv.Kovin.00305")};
}

QStringList frmQCOutSumInfo::moneyCaptions() const { return {text("Y6.Qv.Kovin.00305")}; }

QString frmQCOutSumInfo::toolbarId() const {
    return intType != 0 ? QStringLiteral("Qv_CollecteInstalSum_Wj") : QStringLiteral("Qv_InstallReceiveSum_Wj");
}

db::Recordset frmQCOutSumInfo::readRows() { return qcoutsum::GetData(session().db(), intType, InvGradeF, InvGradeT, grades()); }

void frmQCOutSumInfo::setOpenFlag(bool open) {
    if (intType != 0) session().blnWtdxSumOpen = open;
    else session().blnFqskSumOpen = open;
}

void frmQCOutSumInfo::unloadWork() {
    // the tables go with the window; one that cannot go now is replaced by the next build
    try {
        qcoutsum::DropTables(session().db(), intType);
    } catch (const std::exception &) {
    }
}

void frmQCOutSumInfo::QueryCommand() {
    // The presets go in before showModal so that the dialog opens on this window's conditions; an
    // iYear of 0 would leave it on the login year.
    frmQCOutSumCon *dlg = frmQCOutSumCon::Instance(intType);
    dlg->intType = intType;
    dlg->invGradeFrom = invGradeFrom;
    dlg->invGradeTo = invGradeTo;
    dlg->presetGrades(invGradeFrom, invGradeTo);
    dlg->presetTexts(InvCls, InventoryF, InventoryT);
    dlg->presetYear(iYear);
    dlg->showModal(this);
}

} // namespace ledgerwick

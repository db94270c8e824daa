/*
 * Shows the rows of the built summary between two class grades, with captions that depend on the
 * system version. Its query command leads back to the condition dialog, which in turn names this
 * window for its result, so both work through their shared instances. The session carries the flag
 * that tells others the window is loaded.
 */
#include "opening/FrmQcSumInfo.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modWinUtil.h"
#include "controls/SuperGrid.h"
#include "messages/MessageService.h"
#include "opening/FrmQcSumCon.h"
#include "opening/QcSumStore.h"

namespace ledgerwick {

using messages::text;

// The pointer clears itself when the window is deleted, which is what lets Instance and isOpen
// notice that it is gone.
QPointer<FrmQcSumInfo> FrmQcSumInfo::instance_;

FrmQcSumInfo *FrmQcSumInfo::Instance() {
    if (!instance_) instance_ = new FrmQcSumInfo();
    return instance_;
}

FrmQcSumInfo::FrmQcSumInfo(QWidget *parent) : FrmGradeSumInfo(QStringLiteral("FrmQcSumInfo"), parent) {
    SetCaption(titleText());
}

FrmQcSumInfo::~FrmQcSumInfo() {
    // a window deleted without its unload still gives the opening window back its close
    clearFlagIfNotUnloaded();
}

QString FrmQcSumInfo::titleText() const { return text("Y6.Qv.kovin.FrmQcSumInfo"); }

bool FrmQcSumInfo::business() const {
    return session().option(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QStringLiteral("商业");
}

// The order is fixed: three captions common to both versions, then two that differ, so five in
// either case.
QStringList FrmQcSumInfo::valueCaptions() const {
    const bool b = business();
    QStringList c;
    for (const char *key : {"Y6.Qv.Kovin.00303", "Y6.Qv.Kovin.00398", "Y6.Qv.Kovin.00305"}) c << text(key);
    c << text(b ? "Y6.Qv.Kovin.00400" : "Y6.Qv.Kovin.00402");
    c << text(b ? "Y6.Qv.Kovin.00401" : "Y6.Qv.Kovin.00403");
    return c;
}

QStringList FrmQcSumInfo::moneyCaptions() const { return {text("Y6.Qv.Kovin.00305"), text("Y6.Qv.Kovin.00403")}; }

db::Recordset FrmQcSumInfo::readRows() { return qcsum::GetData(session().db(), InvGradeF, InvGradeT, grades()); }

void FrmQcSumInfo::setOpenFlag(bool open) { session().blnQcSumInfoOpen = open; }

void FrmQcSumInfo::unloadWork() {
    // the widths are a courtesy: a failure to keep them never keeps the window
    try {
        if (keepWidths()) SaveGridColWidths(ColWidthTable, Grid());
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

void FrmQcSumInfo::QueryCommand() {
    FrmQcSumCon *dlg = FrmQcSumCon::Instance();
    // The dialog is shared, so this window's grades, texts and year must replace whatever it last
    // held before it is shown.
    dlg->invGradeFrom = invGradeFrom;
    dlg->invGradeTo = invGradeTo;
    dlg->presetGrades(invGradeFrom, invGradeTo);
    dlg->presetTexts(InvCls, InventoryF, InventoryT);
    dlg->iYear = iYear;
    dlg->showModal(this);
}

} // namespace ledgerwick

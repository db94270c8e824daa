#include "opening/frmInitInput.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "options/OptionService.h"

namespace ledgerwick {

QPointer<frmInitInput> frmInitInput::instance_;

frmInitInput::frmInitInput(QWidget *parent) : ComponentForm(QStringLiteral("frmInitInput"), parent) {
    SetCaption(QStringLiteral("期初余额"));
}

frmInitInput *frmInitInput::Instance() {
    if (!instance_) instance_ = new frmInitInput();
    return instance_;
}

void frmInitInput::Form_Load() {
    bool granted = false;
    session().gLogin->TaskExec(QStringLiteral("ASM310102"), -1, 0, granted);
    const qint16 year = qint16(session().gLogin->cIYear().trimmed().toInt());
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), year).toString();
    session().blnQcPosted = session().gOption->IsYearPosted(QStringLiteral("Qv"), 0, year);
    session().intQuanDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt());
    session().intPriceDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).toInt());
    session().intNumDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iNumDecDgt")).toInt());
    session().intExchRateDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iExchRateDecDgt")).toInt());
    session().dtBeginDate = DateOfValue(GetYearOption(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"), year));
}

void frmInitInput::Form_Unload() {
    // the next menu command builds the connection stage again, with a new session number
    session().gConnInitObj.reset();
    bool granted = false;
    session().gLogin->TaskExec(QStringLiteral("ASM310101"), 0, 0, granted);
    session().gLogin->TaskExec(QStringLiteral("ASM310102"), 0, 0, granted);
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick

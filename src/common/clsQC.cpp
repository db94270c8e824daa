/*
 * Opens frmInitInput or FrmQcFcsp in the host frame, on a login prepared for it. InitNew and
 * InitFcsp both run LoginPart first, which fills the shared login, session number and account; a
 * throw there leaves gLogin unchanged and no window is created.
 */
#include "common/clsQC.h"

#include "common/ComponentForm.h"
#include "common/Session.h"
#include "common/SessionStart.h"
#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "opening/FrmQcFcsp.h"
#include "opening/frmInitInput.h"
#include "suite/BusinessComponents.h"

namespace ledgerwick {

namespace {

std::shared_ptr<suite::accountCo> gQcAccountCo;
QString gQcErr;

} // namespace

void ReleaseModuleComponents() {
    // Declared here rather than through a header: both names refer to functions of this namespace,
    // so the signatures must match their definitions.
    void ReleaseFacadeComponents();
    void ReleaseCostAccounting();
    ReleaseFacadeComponents();
    ReleaseCostAccounting();
    gQcAccountCo.reset();
}

clsQC::clsQC(QObject *parent) : QObject(parent) {}

void clsQC::Init(QString &, QString &, bool *) {}

// The account must be loaded before setAccount hands it on; gAccountVO and the login then share
// one object. A failing IniLogin or Load throws with the text left in gQcErr.
void clsQC::LoginPart(std::shared_ptr<host::HostLogin> &mLogIn) {
    gCommonLogin = std::make_shared<host::CommonLogin>();
    gCommonLogin->InitLogin(mLogIn);
    strSessionNo = GetSessionNo();
    gQcAccountCo = std::make_shared<suite::accountCo>();
    gAccountVO = std::make_shared<suite::Account>();
    if (!gQcAccountCo->IniLogin(mLogIn, gQcErr)) throw std::runtime_error(gQcErr.toStdString());
    if (!gQcAccountCo->Load(gAccountVO, gQcErr)) throw std::runtime_error(gQcErr.toStdString());
    gCommonLogin->setAccount(gAccountVO);
}

void clsQC::InitNew(std::shared_ptr<host::HostLogin> &mLogIn, bool IsBusiness, const QString &) {
    LoginPart(mLogIn);
    blnBusiness = IsBusiness;
    gLogin = mLogIn;
    ComponentForm *form = new frmInitInput();
    ShowInHostFrame(form);
}

void clsQC::InitHelp(const QString &strHelp) { gHelpFile = strHelp; }

void clsQC::InitFcsp(std::shared_ptr<host::HostLogin> &mLogIn, qint16 intTypt) {
    LoginPart(mLogIn);
    gLogin = mLogIn;
    auto *window = new FrmQcFcsp();
    // Set before the window is shown, so that it is there from the start.
    window->intType = intTypt;
    ComponentForm *form = window;
    ShowInHostFrame(form);
}

std::shared_ptr<host::HostBusiness> clsQC::business() const { return gBusiness; }
void clsQC::setBusiness(std::shared_ptr<host::HostBusiness> business) { gBusiness = std::move(business); }

} // namespace ledgerwick

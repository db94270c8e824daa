/*
 * Opens one of two opening windows for a caller that brings its own login. InitNew and InitFcsp
 * both run LoginPart first, which fills the shared session with common login, rights, session
 * number and account, and then store the login and show a new window. LoginPart throws when the
 * account cannot be loaded; no window opens then, but the session fields set up to that point keep
 * their new values.
 */
#include "dispatch/clsQC.h"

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

clsQC::clsQC(QObject *parent) : QObject(parent) {}

void clsQC::Init(QString &, QString &, bool *) {}

void clsQC::LoginPart(std::shared_ptr<host::HostLogin> &mLogIn) {
    session().gCommonLogin = std::make_shared<host::CommonLogin>();
    session().gCommonLogin->InitLogin(mLogIn);
    session().rights = LoginRights();
    session().strSessionNo = GetSessionNo();
    session().qcAccountCo = std::make_shared<suite::accountCo>();
    // Created empty and filled by Load below, which needs the account component logged in first.
    // The common login receives it after both steps have succeeded.
    session().gAccountVO = std::make_shared<suite::Account>();
    // the components' reasons are catalogue texts
    if (!session().qcAccountCo->IniLogin(mLogIn, session().qcErr)) throw db::DbError(db::DbError::Kind::Usage, session().qcErr);
    if (!session().qcAccountCo->Load(session().gAccountVO, session().qcErr)) throw db::DbError(db::DbError::Kind::Usage, session().qcErr);
    session().gCommonLogin->setAccount(session().gAccountVO);
}

void clsQC::InitNew(std::shared_ptr<host::HostLogin> &mLogIn, bool IsBusiness, const QString &) {
    LoginPart(mLogIn);
    session().blnBusiness = IsBusiness;
    session().gLogin = mLogIn;
    ComponentForm *form = new frmInitInput();
    ShowInHostFrame(form);
}

void clsQC::InitHelp(const QString &strHelp) { session().gHelpFile = strHelp; }

void clsQC::InitFcsp(std::shared_ptr<host::HostLogin> &mLogIn, qint16 intTypt) {
    LoginPart(mLogIn);
    session().gLogin = mLogIn;
    auto *window = new FrmQcFcsp();
    // Takes the values the menu openers use, 0 for the instalment opening and 1 for consignment,
    // and has to be set before the window is shown.
    window->intType = intTypt;
    ComponentForm *form = window;
    ShowInHostFrame(form);
}

std::shared_ptr<host::HostBusiness> clsQC::business() const { return session().gBusiness; }
void clsQC::setBusiness(std::shared_ptr<host::HostBusiness> business) { session().gBusiness = std::move(business); }

} // namespace ledgerwick

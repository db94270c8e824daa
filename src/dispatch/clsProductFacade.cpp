/*
 * Ties the host to the shared session: login fills it, and the first menu command completes it in
 * two stages before the command is dispatched. The usual path is ILoginable_Login, then
 * ILoginable_CallFunction, which goes through CallFunction to DoMenuCommand. Each stage has a
 * session field as its mark, gLedgerPub for the first and gConnInitObj for the second, set as its
 * last step, so a stage that throws is run again by the next command. The second stage uses the
 * database helper left by the first, which fixes their order.
 */
#include "dispatch/clsProductFacade.h"

#include "common/ErrorBox.h"

#include "dispatch/MenuDispatch.h"
#include "common/Session.h"
#include "common/SessionStart.h"
#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "suite/BusinessComponents.h"

namespace ledgerwick {

namespace {

template <class T> std::shared_ptr<T> createByName(const QString &className) {
    // The shared pointer takes ownership before the cast, so an object of the wrong class is
    // destroyed when the refusal is thrown. A null from the factory ends in the same refusal.
    std::shared_ptr<QObject> obj(host::ComponentFactory::instance().create(className));
    auto typed = std::dynamic_pointer_cast<T>(obj);
    if (!typed) throw Refusal("Y6.Qv.Err.CannotCreate", {className});
    return typed;
}

} // namespace

clsProductFacade::clsProductFacade(QObject *parent) : QObject(parent) {}

bool clsProductFacade::SetCommandLine(const QString &) { return true; }
bool clsProductFacade::LogOff() { return true; }
bool clsProductFacade::SetFrmProxy(std::shared_ptr<QObject> &oFrmProxy) {
    frmProxy_ = oFrmProxy;
    return false;
}
void clsProductFacade::SetReportMgr(std::shared_ptr<QObject> &oRep) { reportMgr_ = oRep; }
void clsProductFacade::SetSysInterface(std::shared_ptr<QObject> &pSys) { sysInterface_ = pSys; }

// The business object lives in the session and not in this object, so clsQC sees the same one.
std::shared_ptr<host::HostBusiness> clsProductFacade::business() const { return session().gBusiness; }
void clsProductFacade::setBusiness(std::shared_ptr<host::HostBusiness> business) { session().gBusiness = std::move(business); }

// An empty text from InitPubSession means success. The login is stored before that call and stays
// stored on failure; blnLoggedIn is left to ILoginable_Login, which sets it after a true result.
bool clsProductFacade::Login(std::shared_ptr<host::HostLogin> &pLogin) {
    PerfBegin(QStringLiteral("Qvlogin"));
    session().gLogin = pLogin;
    const QString failure = InitPubSession();
    if (!failure.isEmpty()) messages::MessageService::instance().ShowBox(failure, messages::OkOnly, QString());
    PerfEnd(QStringLiteral("Qvlogin"));
    PerfBegin(QStringLiteral("sysloginsetleftmenu"));
    PerfEnd(QStringLiteral("sysloginsetleftmenu"));
    // a session that did not start cannot serve menu commands: the host learns it here
    if (!failure.isEmpty()) return false;
    session().gLogin->setAuthString(LoginAuthString());
    return true;
}

bool clsProductFacade::ILoginable_Login() {
    // Without a business object there is no login to fetch; the host gets success and the
    // logged-in flag stays as it was.
    if (!session().gBusiness) return true;
    std::shared_ptr<host::HostLogin> login = session().gBusiness->GetVBclsLogin();
    // the same login twice is one session; a host that comes with another login (after one that
    // never logged off) gets a session of its own, never the last user's
    if (session().blnLoggedIn && login == session().gLogin) return true;
    session().gLogin = login;
    const bool ok = Login(login);
    if (ok) session().blnLoggedIn = true;
    return ok;
}

QObject *clsProductFacade::ILoginable_CallFunction(const QString &cMenuId, const QString &cMenuName,
                                                   const QString &cAuthId, const QString &cCmdLine) {
    return CallFunction(cMenuId, cMenuName, cAuthId, cCmdLine);
}

// Clears the flag and leaves the session's other fields alone. The next ILoginable_Login therefore
// goes through Login again, even with the same login object.
bool clsProductFacade::ILoginable_LogOff() {
    if (!session().blnLoggedIn) return true;
    const bool ok = LogOff();
    if (ok) session().blnLoggedIn = false;
    return ok;
}

// Each step rests on the ones before: the ledger object is given the database helper, the
// components are created by name, the voucher component logs in, and its common login is then
// shared with the other four.
void clsProductFacade::RunFirstStage() {
    PerfBegin(QStringLiteral("firstinitgzpub"));
    auto pub = createByName<ledger::LedgerPub>(QStringLiteral("GzPub.clsPub"));
    pub->setOLogIn(session().gLogin);
    // InitPubs2 is handed the helper, so one must exist by now; a helper left by an attempt that
    // broke off is used again.
    if (!session().gDbHelper) session().gDbHelper = std::make_shared<db::DatabaseHelper>();
    pub->InitPubs2(QStringLiteral("Qv"), &session().gLogin->DbObject(), session().gDbHelper, session().gLogin->cAcc_Id(),
                   qint16(session().gLogin->cIYear().trimmed().toInt()), session().gLogin->cUserId(), session().gLogin->CurDate(),
                   session().gLogin->SysPassword());
    PerfEnd(QStringLiteral("firstinitgzpub"));

    session().gHelpFile = HelpFileFor(ComponentDir(), session().gLogin->LanguageRegion(), session().gHelpFile);

    PerfBegin(QStringLiteral("firstinitNewCoandZwCommonVo"));
    Session &c = session();
    c.voucherCo = createByName<suite::VoucherCO>(QStringLiteral("ZwERPCO.VoucherCO"));
    c.stockCo = createByName<suite::StockCO>(QStringLiteral("ZwERPCO.StockCO"));
    c.accountCoObj = createByName<suite::accountCo>(QStringLiteral("ZwERPCO.accountCo"));
    c.inventoryCo = createByName<suite::InventoryCO>(QStringLiteral("ZwERPCO.InventoryCO"));
    c.warehouseCo = createByName<suite::WarehouseCO>(QStringLiteral("ZwERPCO.WarehouseCO"));
    PerfEnd(QStringLiteral("firstinitNewCoandZwCommonVo"));

    PerfBegin(QStringLiteral("firstVoucherCo"));
    // IniLogin works on a local pointer, and whatever that holds afterwards becomes the session's
    // login.
    std::shared_ptr<host::HostLogin> login = session().gLogin;
    c.voucherCo->IniLogin(login, c.componentErr);
    session().gLogin = login;
    PerfEnd(QStringLiteral("firstVoucherCo"));

    PerfBegin(QStringLiteral("firstinitconection"));
    // the session has one physical connection: the main connection is the helper's
    session().gConn = session().gDbHelper->connectionPtr();
    if (!session().gConn) throw Refusal("Y6.Qv.Err.NoDatabase");
    // The voucher component's own common login is preferred; if it has none, one is built from the
    // host's login. All components below get the same object.
    session().gCommonLogin = c.voucherCo->Login();
    if (!session().gCommonLogin) {
        session().gCommonLogin = std::make_shared<host::CommonLogin>();
        session().gCommonLogin->InitLogin(session().gLogin);
    }
    c.warehouseCo->setLogin(session().gCommonLogin);
    c.inventoryCo->setLogin(session().gCommonLogin);
    c.accountCoObj->setLogin(session().gCommonLogin);
    c.stockCo->setLogin(session().gCommonLogin);
    // The cast gives null without an error when the account is of another class, so gAccountVO may
    // be empty after this stage.
    session().gAccountVO = std::dynamic_pointer_cast<suite::Account>(session().gCommonLogin->Account());
    PerfEnd(QStringLiteral("firstinitconection"));

    // the stage counts as done only now that every step has run
    session().gLedgerPub = pub;
}

void clsProductFacade::RunSecondStage() {
    PerfBegin(QStringLiteral("syslogininitconnection"));
    session().gDbConnect = session().gDbHelper->connectionPtr();
    if (!session().gDbConnect) throw Refusal("Y6.Qv.Err.NoDatabase");
    // Held in a local until the end, so that the session receives its number together with the
    // stage's mark.
    const QString sessionNo = GetSessionNo();
    PerfEnd(QStringLiteral("syslogininitconnection"));

    PerfBegin(QStringLiteral("syslogingetmonthandinitINV"));
    db::Recordset rs = session().gDbConnect->query(
        QStringLiteral("SELECT * FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND bIsDelete = 0 ORDER BY iID"),
        {session().gLogin->cAcc_Id(), session().gLogin->cIYear().trimmed().toInt()});
    // Missing periods bring a message and nothing more: the stage goes on and counts as done, so
    // the next command does not repeat the message.
    if (rs.RecordCount() == 0) {
        auto &m = messages::MessageService::instance();
        m.ShowBox(m.GetText(QStringLiteral("Y6.Qv.Front.NoPeriods")), messages::OkOnly, QString());
    }
    rs.Close();
    PerfEnd(QStringLiteral("syslogingetmonthandinitINV"));
    PerfBegin(QStringLiteral("syslogininitzkstock"));
    PerfEnd(QStringLiteral("syslogininitzkstock"));

    session().strSessionNo = sessionNo;
    // An empty object is enough as a mark, since CallFunction tests just whether the pointer is
    // set.
    session().gConnInitObj = std::make_shared<QObject>();
}

QObject *clsProductFacade::CallFunction(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId,
                                        const QString &cCmdLine) {
    const QString menuId = cMenuId, menuName = cMenuName, authId = cAuthId, cmdLine = cCmdLine;
    PerfBegin(QStringLiteral("BeginCallFunction"));
    PerfEnd(QStringLiteral("BeginCallFunction"));
    if (!session().gLedgerPub) RunFirstStage();
    if (!session().gConnInitObj) RunSecondStage();
    DoMenuCommand(menuId, menuName, authId, cmdLine);
    PerfBegin(QStringLiteral("EndCallFunction"));
    PerfEnd(QStringLiteral("EndCallFunction"));
    return nullptr;
}

} // namespace ledgerwick

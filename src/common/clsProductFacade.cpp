/*
 * Turns the login handed over by the host into a working session and passes menu commands on to
 * DoMenuCommand. The ILoginable_ methods wrap Login, LogOff and CallFunction, with blnLoggedIn
 * keeping a repeated login or logoff from doing anything. The costly set-up waits for the first
 * command: CallFunction runs RunFirstStage and then RunSecondStage, which needs the database
 * helper made by the first. Their results go into session variables, and two of these, gLedgerPub
 * and gConnInitObj, also mark the stages as done.
 */
#include "common/clsProductFacade.h"

#include "common/MenuDispatch.h"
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

// The business-layer components of the session, created by the first menu command.
struct Components {
    std::shared_ptr<suite::VoucherCO> voucher;
    std::shared_ptr<suite::StockCO> stock;
    std::shared_ptr<suite::accountCo> account;
    std::shared_ptr<suite::InventoryCO> inventory;
    std::shared_ptr<suite::WarehouseCO> warehouse;
    // Receives the error text of the voucher component's IniLogin.
    QString err;
};

// Built on first use, so releasing works even when no menu command has run.
Components &components() {
    static Components c;
    return c;
}

// The cast yields null both for a missing object and for one of another type, so either case
// throws here and callers can use the result without a test.
template <class T> std::shared_ptr<T> createByName(const QString &className) {
    std::shared_ptr<QObject> obj(host::ComponentFactory::instance().create(className));
    auto typed = std::dynamic_pointer_cast<T>(obj);
    if (!typed) throw std::runtime_error(("cannot create " + className).toStdString());
    return typed;
}

} // namespace

// Drops this module's references; an object still held elsewhere lives on. gLedgerPub is not
// touched, and it is what CallFunction tests, so the components are created again only once that
// is cleared too.
void ReleaseFacadeComponents() { components() = Components(); }

clsProductFacade::clsProductFacade(QObject *parent) : QObject(parent) {}

bool clsProductFacade::SetCommandLine(const QString &) { return true; }
bool clsProductFacade::LogOff() { return true; }
bool clsProductFacade::SetFrmProxy(std::shared_ptr<QObject> &oFrmProxy) {
    frmProxy_ = oFrmProxy;
    return false;
}
void clsProductFacade::SetReportMgr(std::shared_ptr<QObject> &oRep) { reportMgr_ = oRep; }
void clsProductFacade::SetSysInterface(std::shared_ptr<QObject> &pSys) { sysInterface_ = pSys; }

std::shared_ptr<host::HostBusiness> clsProductFacade::business() const { return gBusiness; }
void clsProductFacade::setBusiness(std::shared_ptr<host::HostBusiness> business) { gBusiness = std::move(business); }

bool clsProductFacade::Login(std::shared_ptr<host::HostLogin> &pLogin) {
    PerfBegin(QStringLiteral("Qvlogin"));
    gLogin = pLogin;
    const bool started = InitPubSession();
    PerfEnd(QStringLiteral("Qvlogin"));
    PerfBegin(QStringLiteral("sysloginsetleftmenu"));
    PerfEnd(QStringLiteral("sysloginsetleftmenu"));
    // a session that did not start cannot serve menu commands: the host learns it here
    if (!started) return false;
    gLogin->setAuthString(LoginAuthString());
    return true;
}

// Without a business object there is no login to fetch, and that counts as success, as does a
// session already logged in. The flag is set only after Login succeeds, so a failed attempt can be
// repeated.
bool clsProductFacade::ILoginable_Login() {
    if (!gBusiness || blnLoggedIn) return true;
    gLogin = gBusiness->GetVBclsLogin();
    // Login takes its argument by non-const reference and assigns gLogin from it; the local copy
    // keeps the argument apart from the variable being set.
    std::shared_ptr<host::HostLogin> login = gLogin;
    const bool ok = Login(login);
    if (ok) blnLoggedIn = true;
    return ok;
}

QObject *clsProductFacade::ILoginable_CallFunction(const QString &cMenuId, const QString &cMenuName,
                                                   const QString &cAuthId, const QString &cCmdLine) {
    return CallFunction(cMenuId, cMenuName, cAuthId, cCmdLine);
}

// Clears only the flag; the next ILoginable_Login then fetches the login from gBusiness again.
bool clsProductFacade::ILoginable_LogOff() {
    if (!blnLoggedIn) return true;
    const bool ok = LogOff();
    if (ok) blnLoggedIn = false;
    return ok;
}

// Every step may throw, so pub stays local and reaches gLedgerPub at the very end. After a failure
// gLedgerPub is still empty and the next menu command runs the whole stage again.
void clsProductFacade::RunFirstStage() {
    PerfBegin(QStringLiteral("firstinitgzpub"));
    auto pub = createByName<ledger::LedgerPub>(QStringLiteral("GzPub.clsPub"));
    pub->setOLogIn(gLogin);
    // A helper left by an earlier attempt is used again, since the session's connections are taken
    // from it.
    if (!gDbHelper) gDbHelper = std::make_shared<db::DatabaseHelper>();
    pub->InitPubs2(QStringLiteral("Qv"), &gLogin->DbObject(), gDbHelper, gLogin->cAcc_Id(),
                   qint16(gLogin->cIYear().trimmed().toInt()), gLogin->cUserId(), gLogin->CurDate(),
                   gLogin->SysPassword());
    PerfEnd(QStringLiteral("firstinitgzpub"));

    gHelpFile = HelpFileFor(ComponentDir(), gLogin->LanguageRegion(), gHelpFile);

    PerfBegin(QStringLiteral("firstinitNewCoandZwCommonVo"));
    Components &c = components();
    c.voucher = createByName<suite::VoucherCO>(QStringLiteral("ZwERPCO.VoucherCO"));
    c.stock = createByName<suite::StockCO>(QStringLiteral("ZwERPCO.StockCO"));
    c.account = createByName<suite::accountCo>(QStringLiteral("ZwERPCO.accountCo"));
    c.inventory = createByName<suite::InventoryCO>(QStringLiteral("ZwERPCO.InventoryCO"));
    c.warehouse = createByName<suite::WarehouseCO>(QStringLiteral("ZwERPCO.WarehouseCO"));
    PerfEnd(QStringLiteral("firstinitNewCoandZwCommonVo"));

    PerfBegin(QStringLiteral("firstVoucherCo"));
    // IniLogin gets the login by reference; copying it back lets the session follow should the
    // component put another one in its place.
    std::shared_ptr<host::HostLogin> login = gLogin;
    c.voucher->IniLogin(login, c.err);
    gLogin = login;
    PerfEnd(QStringLiteral("firstVoucherCo"));

    PerfBegin(QStringLiteral("firstinitconection"));
    // the session has one physical connection: the main connection is the helper's
    gConn = gDbHelper->connectionPtr();
    if (!gConn) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the session has no open database"));
    // The voucher component's login is preferred; if it has none, one is made from gLogin. Either
    // way the four components below share a single CommonLogin, so this must be settled before the
    // setLogin calls.
    gCommonLogin = c.voucher->Login();
    if (!gCommonLogin) {
        gCommonLogin = std::make_shared<host::CommonLogin>();
        gCommonLogin->InitLogin(gLogin);
    }
    c.warehouse->setLogin(gCommonLogin);
    c.inventory->setLogin(gCommonLogin);
    c.account->setLogin(gCommonLogin);
    c.stock->setLogin(gCommonLogin);
    // Becomes null when the login carries no account or one of another type.
    gAccountVO = std::dynamic_pointer_cast<suite::Account>(gCommonLogin->Account());
    PerfEnd(QStringLiteral("firstinitconection"));

    // the stage counts as done only now that every step has run
    gLedgerPub = pub;
}

// Relies on gDbHelper from the first stage. The session number is kept in a local and stored at
// the end together with gConnInitObj, a plain object whose mere presence marks the stage as done;
// a throw before that makes the next command repeat the stage.
void clsProductFacade::RunSecondStage() {
    PerfBegin(QStringLiteral("syslogininitconnection"));
    gDbConnect = gDbHelper->connectionPtr();
    if (!gDbConnect) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the session has no open database"));
    const QString sessionNo = GetSessionNo();
    PerfEnd(QStringLiteral("syslogininitconnection"));

    PerfBegin(QStringLiteral("syslogingetmonthandinitINV"));
    db::Recordset rs = gDbConnect->query(
        QStringLiteral("SELECT * FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND bIsDelete = 0 ORDER BY iID"),
        {gLogin->cAcc_Id(), gLogin->cIYear().trimmed().toInt()});
    // A login year without periods brings a message but does not stop the stage. As the stage is
    // then marked done, the message does not return with the next command.
    if (rs.RecordCount() == 0) {
        auto &m = messages::MessageService::instance();
        m.ShowBox(m.GetText(QStringLiteral("Y6.Qv.Front.NoPeriods")), messages::OkOnly, QString());
    }
    rs.Close();
    PerfEnd(QStringLiteral("syslogingetmonthandinitINV"));
    PerfBegin(QStringLiteral("syslogininitzkstock"));
    PerfEnd(QStringLiteral("syslogininitzkstock"));

    strSessionNo = sessionNo;
    gConnInitObj = std::make_shared<QObject>();
}

QObject *clsProductFacade::CallFunction(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId,
                                        const QString &cCmdLine) {
    // The parameters are references; the copies keep the command's values fixed even if the
    // caller's strings change during the set-up or the command.
    const QString menuId = cMenuId, menuName = cMenuName, authId = cAuthId, cmdLine = cCmdLine;
    PerfBegin(QStringLiteral("BeginCallFunction"));
    PerfEnd(QStringLiteral("BeginCallFunction"));
    // The order matters: the second stage takes its connection from the helper that the first one
    // creates.
    if (!gLedgerPub) RunFirstStage();
    if (!gConnInitObj) RunSecondStage();
    DoMenuCommand(menuId, menuName, authId, cmdLine);
    PerfBegin(QStringLiteral("EndCallFunction"));
    PerfEnd(QStringLiteral("EndCallFunction"));
    return nullptr;
}

} // namespace ledgerwick

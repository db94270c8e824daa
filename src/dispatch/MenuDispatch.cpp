/*
 * Runs a host menu command in two steps: DoMenuCommand passes the command id through a row of
 * availability checks and then picks the opener for that id. Checks and openers read options,
 * login and database from the shared session, so the session has to be built before. The functions
 * ending in For decide whether a rule concerns the id and leave the test itself to their plain
 * counterpart, which shows its message on failure. An opener asks PubTaskExec for its task before
 * it creates or shows a window, and ends there when the task is refused.
 */
#include "dispatch/MenuDispatch.h"

#include "common/ErrorBox.h"

#include "common/ComponentForm.h"
#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "host/ComponentFactory.h"
#include "host/Dictionary.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/FrmQcFcsp.h"
#include "opening/frmInitInput.h"
#include "options/OptionService.h"
#include "setup/frmHead.h"
#include "setup/frmOppAccSetup.h"
#include "suite/ClsInterface.h"
#include "vouchers/frmMakePz.h"

#include <QSet>

namespace ledgerwick {

namespace {

messages::MessageService &msg() { return messages::MessageService::instance(); }

void info(const char *key) {
    msg().ShowBox(msg().GetText(QString::fromLatin1(key)), messages::IconInfo,
                  msg().GetText(QStringLiteral("Y6.Qv.DORVEL.00104")));
}

QString option(const char *module, const char *name) {
    return session().gOption->value(QString::fromLatin1(module), QString::fromLatin1(name));
}

// A start date counts as set when the option's text converts to a valid date; that something was
// entered is not enough.
bool isDate(const QString &value) { return DateOfValue(value).isValid(); }

} // namespace

// Ids are compared whole and with their case, so a new command escapes the opening check until its
// full id is listed. Qv0401 is listed; Qv010201 is not, so the opening balances can be entered
// before they are posted.
bool NeedsPostedOpening(const QString &cMenuId) {
    static const QSet<QString> ids = {
        "Qv0207",   "Qv0208",   "Qv0209",   "Qv0213", "Qv0214", "Qv021007", "Qv021008", "Qv021009", "Qv021011",
        "Qv021012", "Qv021013", "Qv021014", "Qv0301", "Qv0311", "Qv0312",   "Qv0302",   "Qv0303",   "Qv0304",
        "Qv0305",   "Qv0306",   "Qv0307",   "Qv0308", "Qv0309", "Qv0319",   "Qv0401",   "Qv0402",
        "Qv0403",   "Qv0404",   "Qv0405",   "Qv0406", "Qv0504", "Qv0503",   "Qv0505",   "Qv0506"};
    return ids.contains(cMenuId);
}

bool CheckCostingStartDate() { return isDate(option("Qv", "dQvStartDate")); }

bool CheckOpeningPostedFor(const QString &cMenuId) { return NeedsPostedOpening(cMenuId) ? CheckOpeningPosted() : true; }

bool CheckOpeningPosted() {
    // The login year is text. Text that is no number becomes 0 here, and the option service is
    // then asked about year 0.
    const qint16 year = qint16(session().gLogin->cIYear().trimmed().toInt());
    if (session().gOption->IsYearPosted(QStringLiteral("Qv"), 0, year)) return true;
    info("Y6.Qv.Front.OpeningNotPosted");
    return false;
}

bool CheckSalesStartDateFor(const QString &cMenuId) {
    if (cMenuId == QLatin1String("Qv010203") || cMenuId == QLatin1String("Qv0406")) return CheckSalesStartDate();
    return true;
}

bool CheckSalesStartDate() {
    if (isDate(option("Kq", "dSALEStartDate"))) return true;
    info("Y6.Qv.DORVEL.02964");
    return false;
}

// The sense is turned round: IsConsignmentAsSales answers true when the setting rules the command
// out, and has shown its message by then.
bool CheckConsignmentStyleFor(const QString &cMenuId) {
    return cMenuId == QLatin1String("Qv010204") ? !IsConsignmentAsSales() : true;
}

// More than a query: each call that answers true also shows a box. The option's value must match
// the compared text character for character.
bool IsConsignmentAsSales() {
    if (option("Qv", "cENDispaccountstyle") != QStringLiteral("普通销售")) return false;
    info("Y6.Qv.DORVEL.02969");
    return true;
}

bool CheckPurchaseStartDatesFor(const QString &cMenuId) {
    if (cMenuId == QLatin1String("Qv0305") || cMenuId == QLatin1String("Qv060305")) return CheckPurchaseStartDates();
    return true;
}

// One valid date out of the three is enough, so the message appears when all three are missing.
bool CheckPurchaseStartDates() {
    const bool mz = isDate(option("Mz", "dMzStartDate"));
    const bool pn = isDate(option("Pn", "dPnFirstDate"));
    const bool vj = isDate(option("Vj", "dVjFirstDate"));
    if (mz || pn || vj) return true;
    info("Y6.Qv.DORVEL.02966");
    return false;
}

void OpenOpeningBalances() {
    if (!PubTaskExec(QStringLiteral("ASM310101"), false, false)) return;
    ComponentForm *form = frmInitInput::Instance();
    ShowInHostFrame(form);
}

void RunCostAccountingDifference() {
    if (!PubTaskExec(QStringLiteral("Qv000101"), false, true)) return;
    // The session keeps the component, so it outlives this function; a later run replaces it with
    // a new one.
    session().costAccounting.reset(host::ComponentFactory::instance().create(QStringLiteral("ZwKjSCSQLForQv.ClsInterface")));
    auto *component = qobject_cast<suite::ClsInterface *>(session().costAccounting.get());
    // The cast gives null both when the factory delivered nothing and when it delivered another
    // class, so this one test covers both.
    if (!component) throw Refusal("Y6.Qv.Err.NoCostComponent");
    auto dict = std::make_shared<host::Dictionary>();
    dict->RemoveAll();
    // Business and login travel as plain pointers that own nothing; the session has to keep both
    // objects alive while the component uses them.
    dict->Add(QStringLiteral("gbusiness"), QVariant::fromValue<QObject *>(session().gBusiness.get()));
    dict->Add(QStringLiteral("login"), QVariant::fromValue<QObject *>(session().gLogin.get()));
    dict->Add(QStringLiteral("helpfile"), session().gHelpFile);
    component->SetInitParams(dict);
    // The last argument repeats the ids and the name of the first three as text, so a changed id
    // has to be changed in both places.
    component->MenuOnCommand(QStringLiteral("Kj0155"), QStringLiteral("存货差异"), QStringLiteral("Kj01551"),
                             QStringLiteral("ID:Kj0155&&&Name:存货差异&&&SubSysID:Kj&&&AuthID:Kj01551&&&CmdLine:1"));
}

void OpenInstalmentOpening() {
    if (!PubTaskExec(QStringLiteral("Qv001001"), false, false)) return;
    auto *window = new FrmQcFcsp();
    // Set before the window is shown, so that it knows its kind by then: 0 here, 1 for the
    // consignment opening.
    window->intType = 0;
    ComponentForm *form = window;
    ShowInHostFrame(form);
}

void OpenConsignmentOpening() {
    if (!PubTaskExec(QStringLiteral("Qv001101"), false, false)) return;
    FrmQcFcsp *window = FrmQcFcsp::Instance();
    window->intType = 1;
    ComponentForm *form = window;
    ShowInHostFrame(form);
}

void OpenInventoryAccounts() {
    if (!PubTaskExec(QStringLiteral("Qv000202"), false, false)) return;
    auto *window = new frmHead();
    window->strHeadType = msg().GetGroupText(QStringLiteral("Qv.Heading"), QStringLiteral("存货科目"));
    ComponentForm *form = window;
    ShowInHostFrame(form);
}

void OpenCounterAccounts() {
    db::Recordset rs = session().gDbHelper->OpenQuery(QStringLiteral("SELECT * FROM Rd_Style"));
    // Bof and Eof together mean that there are no rows. The test comes before PubTaskExec, so this
    // early return asks for no task.
    if (rs.Bof() && rs.Eof()) {
        msg().ShowBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.03148")), messages::IconWarning,
                      msg().GetText(QStringLiteral("Y6.Qv.DORVEL.00070")));
        rs.Close();
        return;
    }
    rs.Close();
    if (!PubTaskExec(QStringLiteral("Qv000302"), false, false)) return;
    ComponentForm *form = new frmOppAccSetup();
    ShowInHostFrame(form);
}

void OpenVoucherGeneration() {
    const QString lockId = session().blnDecPzMode ? QStringLiteral("Qv0404") : QStringLiteral("QvSCPZ");
    // With the window already open, the period check and the window call are left out. Both ids
    // are passed to TaskExec because the open window may have been started in either mode, and
    // then the id of the present mode is asked for.
    if (FindOpenFormByCaption(msg().GetText(QStringLiteral("Y6.Qv.Caption.frmMakePz")))) {
        bool granted = false;
        session().gLogin->TaskExec(QStringLiteral("Qv0404"), 0, 0, granted);
        session().gLogin->TaskExec(QStringLiteral("QvSCPZ"), 0, 0, granted);
        PubTaskExec(lockId, false, false);
        return;
    }
    const qint16 period = qint16(session().gOption->CurrentPeriod());
    QString begin;
    QString end;
    GetPeriodDate(period, &begin, &end);
    const QString today = IsoDate(session().gLogin->CurDate());
    // Text comparison works because ISO dates sort in date order, which relies on GetPeriodDate
    // giving the same form. Both ends belong to the period: for 2024-03-01 to 2024-03-31, a login
    // on 2024-03-31 passes and one on 2024-04-01 is refused.
    if (today < begin || today > end) {
        // the clerk learns which dates the period holds and how to get a login inside it
        msg().ShowBox(msg().GetTextWithArgs(QStringLiteral("Y6.Qv.Front.DateOutsidePeriod"),
                                            {QString::number(period), today, begin, end}),
                      messages::IconWarning, QString());
        return;
    }
    if (!PubTaskExec(lockId, false, false)) return;
    ComponentForm *form = frmMakePz::Instance();
    ShowInHostFrame(form, true);
}

// The first check that fails ends the command, so at most one check message comes up. The id alone
// decides; an id without a branch below ends after the checks.
void DoMenuCommand(const QString &cMenuId, const QString &, const QString &, const QString &) {
    if (!CheckCostingStartDate()) return;
    if (!CheckOpeningPostedFor(cMenuId)) return;
    if (!CheckSalesStartDateFor(cMenuId)) return;
    if (!CheckConsignmentStyleFor(cMenuId)) return;
    if (!CheckPurchaseStartDatesFor(cMenuId)) return;

    if (cMenuId == QLatin1String("Qv010201")) OpenOpeningBalances();
    else if (cMenuId == QLatin1String("Qv010202")) RunCostAccountingDifference();
    else if (cMenuId == QLatin1String("Qv010203")) OpenInstalmentOpening();
    else if (cMenuId == QLatin1String("Qv010204")) OpenConsignmentOpening();
    else if (cMenuId == QLatin1String("Qv010301")) OpenInventoryAccounts();
    else if (cMenuId == QLatin1String("Qv010302")) OpenCounterAccounts();
    else if (cMenuId == QLatin1String("Qv0401")) {
        // Has to be set before the call, which derives its task id from it: false gives QvSCPZ.
        session().blnDecPzMode = false;
        OpenVoucherGeneration();
    }
}

} // namespace ledgerwick

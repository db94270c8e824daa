// The front door driven as the host drives it: business setter, login, one call per menu
// command, log-off; with the checks, locks, openers and the shared year and period answers.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestForms.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/modRights.h"
#include "common/modWinUtil.h"
#include "common/ComponentForm.h"
#include "common/FunctionLocks.h"
#include "dispatch/MenuDispatch.h"
#include "common/Session.h"
#include "common/SessionStart.h"
#include "common/YearsAndPeriods.h"
#include "dispatch/clsProductFacade.h"
#include "dispatch/clsQC.h"
#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "host/Users.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "opening/FrmQcFcsp.h"
#include "opening/frmInitInput.h"
#include "options/OptionService.h"
#include "setup/frmHead.h"
#include "setup/frmOppAccSetup.h"
#include "suite/ClsInterface.h"
#include "vouchers/frmMakePz.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

constexpr int kYear = 2024;
const QString kAcc = QStringLiteral("001");

// Expected texts are looked up by key in the same message service that the product uses, so a
// reworded message does not break the tests.
QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

using testsession::TestFrame;

using testsession::closeAllForms;

// Each test gets its own database, but the session is one shared object, so it is reset both
// before and after the test. The baseline has the start dates of three modules set, the opening
// balances posted and a user who may take the function locks. A test then removes just the
// condition it is about.
class FrontDoor : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(true, kYear);
        setOption("Qv", "dQvStartDate", "2024-01-01");
        setOption("Kq", "dSALEStartDate", "2024-01-01");
        setOption("Mz", "dMzStartDate", "2024-01-01");
        setOpeningPosted(true);
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c(), QStringLiteral("tester"), {QStringLiteral("*")});
    }
    // Windows close first because their unload releases function locks through the session's
    // login. With the session reset beforehand the registrations would stay in the lock tables.
    void TearDown() override {
        closeAllForms();
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }

    // Deleting before inserting leaves one row per module and name, whatever the initialised
    // database held. The default column gets a marker text, so code that fell back to the default
    // instead of the value would give a visibly wrong answer.
    void setOption(const char *module, const char *name, const QVariant &value) {
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                    {QString::fromLatin1(module), QString::fromLatin1(name)});
        c().execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue, cDefault) VALUES (?, ?, ?, 'dflt')"),
                    {QString::fromLatin1(module), QString::fromLatin1(name), value});
    }
    // The posted state is the flag on period 0 of the year in Dz_mend. The row is replaced as a
    // whole, so a test can switch the state back and forth, as the table-driven check test does
    // for every row.
    void setOpeningPosted(bool posted) {
        c().execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0"), {kYear});
        c().execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 0, ?)"),
                    {kYear, posted ? 1 : 0});
        setOption("Qv", "bKovin", "False");
    }
    // registrations of the id, exclusive or per session
    int tasks(const QString &id) {
        // Exclusive and shared registrations live in different tables. Adding both counts lets a
        // test ask whether a function is held without knowing which kind of lock it uses. The
        // count covers all sessions, not just the current one.
        return testdb::count(c(), QStringLiteral("Oq_task"), QStringLiteral("cAuth_Id = ?"), {id}) +
               testdb::count(c(), QStringLiteral("Oq_SharedTask"), QStringLiteral("cAuth_Id = ?"), {id});
    }

    // A host with its business object and login on the test database; the facade logged in.
    std::shared_ptr<host::HostLogin> newLogin(const QDate &date = QDate(kYear, 3, 15),
                                              const QString &user = QStringLiteral("tester")) {
        // Uses EXPECT_TRUE because the ASSERT macros of GoogleTest need a function that returns
        // void. The login is returned even if it failed, with its last error in the test output.
        // Each call makes a separate login, which the lock tests use as a second session.
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(kAcc, QString::number(kYear), user, QStringLiteral("pw"), date, d.url)) << l->LastError().toStdString();
        return l;
    }
    // Builds the chain from the login through the business object to the facade, and then logs the
    // facade in. The business object must be set before ILoginable_Login, since without one that
    // call does nothing. Calling this again replaces all three objects, which is how tests change
    // the login date or the user.
    void startHost(bool withFrame = true, const QDate &date = QDate(kYear, 3, 15),
                   const QString &user = QStringLiteral("tester")) {
        login = newLogin(date, user);
        business = std::make_shared<host::HostBusiness>(login, &frame);
        facade = std::make_unique<clsProductFacade>();
        if (withFrame) facade->setBusiness(business);
        else {
            // no frame: the host logs the facade in directly
            std::shared_ptr<host::HostLogin> l = login;
            ASSERT_TRUE(facade->Login(l));
        }
        if (withFrame) {
            ASSERT_TRUE(facade->ILoginable_Login());
        }
    }
    // Runs one menu command the way the host does. The caption is fixed because the tests tell
    // commands apart by their id, which is passed both as the menu id and as the third argument.
    void call(const QString &menuId) { facade->ILoginable_CallFunction(menuId, QStringLiteral("菜单"), menuId, QString()); }
    // Counts loaded forms by object name, whether or not they are visible or in front, so a window
    // hidden behind another one still counts.
    int shownForms(const QString &className) {
        int n = 0;
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (f->objectName() == className) ++n;
        return n;
    }

    // Declared first and therefore destroyed last, so that the login, the business object and the
    // facade, which work on this database, are gone before it.
    testdb::Database d;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    TestFrame frame;
};

} // namespace

// ---------------------------------------------------------------- login and session start

TEST_F(FrontDoor, LoginWritesBothDataRightScopesFromTheRightOptions) {
    setOption("Qv", "bWarehouseCheck", "True");
    setOption("Qv", "bDepartmentCheck", "true");  // only the exact word counts
    setOption("Qv", "bOperatorCheck", "True");
    startHost();
    // The same rights are written in two forms, True/False for the host login and '1'/'0' for the
    // common login. Department comes out as False and '0' because its option was stored in lower
    // case. The uneven blanks around the equals signs and commas are part of the compared text.
    EXPECT_EQ(login->AuthString(), QStringLiteral("warehouse=True,department=False,inventory=False,user=True,"
                                                  "vendor = False,customer = False"));
    EXPECT_EQ(CommonLoginAuthString(),
              QStringLiteral("warehouse='1' ,department='0',inventory='0',user='1',vendor = '0',customer = '0'"));
    EXPECT_TRUE(session().blnLoggedIn);
    // The session works on the login's own connection and does not open a second one.
    EXPECT_EQ(session().gDbHelper->connectionPtr(), login->connection());
}

TEST_F(FrontDoor, LoginFlagRules) {
    clsProductFacade bare;
    EXPECT_TRUE(bare.ILoginable_Login());  // no business object: nothing happens
    EXPECT_FALSE(session().gLogin);
    EXPECT_TRUE(bare.ILoginable_LogOff());

    startHost();
    // The option object serves as a marker for the session start: the same object means that the
    // start was skipped, another object means that it ran again. Here a repeated login keeps it,
    // and a login after a log-off replaces it.
    auto firstOption = session().gOption;
    EXPECT_TRUE(facade->ILoginable_Login());
    EXPECT_EQ(session().gOption, firstOption);  // the session start did not run again
    EXPECT_TRUE(facade->ILoginable_LogOff());
    EXPECT_FALSE(session().blnLoggedIn);
    EXPECT_TRUE(facade->ILoginable_Login());
    EXPECT_NE(session().gOption, firstOption);
    EXPECT_TRUE(session().blnLoggedIn);

    // a host that comes with another user's login while the last one never logged off: the
    // session and the rights checks are the new user's
    host::Users::addUser(c(), QStringLiteral("other"), QStringLiteral("李四"), QStringLiteral("pw"), 1001);
    auto otherLogin = newLogin(QDate(kYear, 3, 15), QStringLiteral("other"));
    auto otherBusiness = std::make_shared<host::HostBusiness>(otherLogin, &frame);
    // Being logged in already is not enough to skip the session start, the login must also be the
    // same one. No log-off happens between the two facades, so a check of the flag alone would
    // leave the first user's options and rights in force.
    const auto lastOption = session().gOption;
    clsProductFacade second;
    second.setBusiness(otherBusiness);
    EXPECT_TRUE(second.ILoginable_Login());
    EXPECT_EQ(session().gLogin, otherLogin);
    EXPECT_NE(session().gOption, lastOption);
    ASSERT_TRUE(session().gCommonLogin);
    EXPECT_EQ(session().gCommonLogin->Login(), otherLogin);
    EXPECT_TRUE(session().blnLoggedIn);
}

TEST_F(FrontDoor, FailedSessionStartAnswersFalseAndSaysWhy) {
    ScriptedResponder r;
    login = std::make_shared<host::HostLogin>();  // never logged in: it names no database
    business = std::make_shared<host::HostBusiness>(login, &frame);
    clsProductFacade f;
    f.setBusiness(business);
    EXPECT_FALSE(f.ILoginable_Login());
    EXPECT_FALSE(session().blnLoggedIn);
    ASSERT_EQ(r.shown().size(), 1);
    // The fixed message comes first and the cause follows it, so just the beginning is compared.
    EXPECT_TRUE(r.shown()[0].text.startsWith(text("Y6.Qv.DORVEL.07047")));
    EXPECT_EQ(r.shown()[0].style, 0);
}

// ---------------------------------------------------------------- the two stages

TEST_F(FrontDoor, StagesRunOnceAndTheConnectionStageAgainAfterTheOpeningWindow) {
    startHost();
    ScriptedResponder r;
    // The first command after the login runs both stages. The first stage leaves gLedgerPub behind
    // and the connection stage leaves gConnInitObj, so the pointers kept below tell which stage
    // runs again later.
    call(QStringLiteral("Qv0209"));
    ASSERT_TRUE(session().gLedgerPub);
    ASSERT_TRUE(session().gConnInitObj);
    EXPECT_TRUE(session().gLedgerPub->isInitialised());
    EXPECT_EQ(session().gLedgerPub->module(), QStringLiteral("Qv"));
    EXPECT_EQ(session().gConn, session().gDbHelper->connectionPtr());
    EXPECT_EQ(session().gDbConnect, session().gDbHelper->connectionPtr());
    EXPECT_TRUE(session().gAccountVO);
    const auto pub = session().gLedgerPub;
    const auto marker = session().gConnInitObj;
    const QString firstNo = session().strSessionNo;
    EXPECT_FALSE(firstNo.isEmpty());
    // The table name carries the session number, so a new number from the connection stage must
    // also lead to another table name.
    const QString tableBefore = SessionTableName(QStringLiteral("Qv_MakePz"));

    // A second command finds both stages done: the objects and the session number stay as they
    // were.
    call(QStringLiteral("Qv0209"));
    EXPECT_EQ(session().gLedgerPub, pub);
    EXPECT_EQ(session().gConnInitObj, marker);
    EXPECT_EQ(session().strSessionNo, firstNo);

    // The opening window holds two registrations while it is open. Closing it releases both and
    // clears gConnInitObj, which makes the next command repeat the connection stage. gLedgerPub
    // stays, so the first stage is not repeated.
    call(QStringLiteral("Qv010201"));
    ASSERT_EQ(shownForms(QStringLiteral("frmInitInput")), 1);
    EXPECT_EQ(tasks(QStringLiteral("ASM310101")), 1);
    EXPECT_EQ(tasks(QStringLiteral("ASM310102")), 1);
    closeAllForms();
    EXPECT_FALSE(session().gConnInitObj);
    // Moves the host's number well away from the first one, so that the comparison below can tell
    // a freshly fetched session number from the kept one.
    host::SessionNumberSource::setCurrent(firstNo.toInt() + 1000);  // the number the host hands out now
    EXPECT_EQ(tasks(QStringLiteral("ASM310101")), 0);
    EXPECT_EQ(tasks(QStringLiteral("ASM310102")), 0);

    call(QStringLiteral("Qv0209"));
    EXPECT_TRUE(session().gConnInitObj);
    EXPECT_NE(session().gConnInitObj, marker);
    EXPECT_EQ(session().gLedgerPub, pub);
    EXPECT_NE(session().strSessionNo, firstNo);
    EXPECT_NE(SessionTableName(QStringLiteral("Qv_MakePz")), tableBefore);
    EXPECT_TRUE(r.shown().isEmpty());
}

TEST_F(FrontDoor, AFailedStageRunsAgainOnTheNextCommand) {
    startHost();
    // Without the period table the connection stage throws after the first stage is complete. The
    // exception leaves the menu call, and the marker of the failed stage stays empty, so the same
    // command can try again once the table is back.
    c().execute(QStringLiteral("ALTER TABLE Oq_Period RENAME TO Oq_Period_away"));
    EXPECT_ANY_THROW(call(QStringLiteral("Qv0209")));
    EXPECT_TRUE(session().gLedgerPub);     // the first stage completed
    EXPECT_FALSE(session().gConnInitObj);  // the second did not
    c().execute(QStringLiteral("ALTER TABLE Oq_Period_away RENAME TO Oq_Period"));
    call(QStringLiteral("Qv0209"));
    EXPECT_TRUE(session().gConnInitObj);
    EXPECT_FALSE(session().strSessionNo.isEmpty());
}

TEST_F(FrontDoor, AYearWithoutPeriodsSaysImpossibleAndGoesOn) {
    // The missing periods are noticed by the first command and not by the login. The message is a
    // fixed word without a catalogue key, and the connection stage still completes, as its marker
    // shows.
    c().execute(QStringLiteral("DELETE FROM Oq_Period"));
    startHost();
    ScriptedResponder r;
    call(QStringLiteral("Qv0209"));
    ASSERT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].text, QStringLiteral("Impossible!"));
    EXPECT_TRUE(session().gConnInitObj);
}

// ---------------------------------------------------------------- the checks

TEST_F(FrontDoor, WithoutCostingStartDateNothingOpensAndNothingShows) {
    // An empty value and a text that is no date both count as no start date. The four commands
    // belong to different groups, the opening window, the workbench, a posted-opening check and
    // the counter accounts, and each of them ends silently.
    for (const char *value : {"", "not a date"}) {
        setOption("Qv", "dQvStartDate", value);
        startHost();
        ScriptedResponder r;
        for (const char *id : {"Qv010201", "Qv0401", "Qv0209", "Qv010302"}) call(QString::fromLatin1(id));
        EXPECT_TRUE(r.shown().isEmpty());
        EXPECT_TRUE(ComponentForm::LoadedForms().isEmpty());
        ResetSession();
    }
}

TEST_F(FrontDoor, ChecksRunInOrderAndStopAtTheFirstRefusal) {
    // Each row sets every condition the checks read, so no row inherits a state from the one
    // before. The expected key belongs to the first check that refuses, even where a later check
    // would refuse as well.
    struct Case {
        const char *menu;
        bool posted;
        const char *sales;          // Kq dSALEStartDate
        const char *consignStyle;   // Qv cEnDispAccountStyle
        const char *mz, *pn, *vj;   // purchase start dates
        const char *expectedKey;    // nullptr: no message
    };
    // The Qv0406 rows show the order. With the opening not posted and no sales date, the opening
    // message wins. With the opening posted, the missing sales date is reported as 02964. With
    // both in order nothing is shown. The two Qv060305 rows show that one purchase date from
    // either Vj or Pn is enough, written with hyphens or with slashes.
    const Case cases[] = {
        {"Qv0209", false, "2024-01-01", "发出商品", "2024-01-01", "", "", "Y6.Qv.Front.OpeningNotPosted"},
        {"Qv0406", false, "", "发出商品", "2024-01-01", "", "", "Y6.Qv.Front.OpeningNotPosted"},
        {"Qv0406", true, "", "发出商品", "2024-01-01", "", "", "Y6.Qv.DORVEL.02964"},
        {"Qv0406", true, "2024-01-01", "发出商品", "2024-01-01", "", "", nullptr},
        {"Qv010203", true, "", "发出商品", "", "", "", "Y6.Qv.DORVEL.02964"},
        {"Qv010204", true, "", "普通销售", "", "", "", "Y6.Qv.DORVEL.02969"},
        {"Qv0305", true, "", "发出商品", "", "", "", "Y6.Qv.DORVEL.02966"},
        {"Qv060305", true, "", "发出商品", "", "", "2024-02-01", nullptr},
        {"Qv060305", true, "", "发出商品", "", "2024/02/01", "", nullptr},
        {"Qv0306", true, "", "发出商品", "", "", "", nullptr},
        {"qv0209", false, "", "发出商品", "", "", "", nullptr},  // ids compare exactly
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.menu);
        setOpeningPosted(k.posted);
        setOption("Kq", "dSALEStartDate", k.sales);
        setOption("Qv", "cEnDispAccountStyle", k.consignStyle);
        setOption("Mz", "dMzStartDate", k.mz);
        setOption("Pn", "dPnFirstDate", k.pn);
        setOption("Vj", "dVjFirstDate", k.vj);
        // The login comes after all options are stored, so the result does not depend on whether a
        // value is read at login or at the command.
        startHost();
        {
            ScriptedResponder r;
            call(QString::fromLatin1(k.menu));
            if (!k.expectedKey) {
                EXPECT_TRUE(r.shown().isEmpty());
            } else {
                ASSERT_EQ(r.shown().size(), 1);
                EXPECT_EQ(r.shown()[0].text, text(k.expectedKey));
                EXPECT_EQ(r.shown()[0].style, 64);
                EXPECT_EQ(r.shown()[0].title, text("Y6.Qv.DORVEL.00104"));
            }
        }
        // Holds for the rows without a message too: passing the checks opens no window for the ids
        // used here.
        EXPECT_TRUE(ComponentForm::LoadedForms().isEmpty());
        closeAllForms();
        ResetSession();
    }
}

TEST_F(FrontDoor, ExactlyTheThirtyFourWindowIdsNeedPostedOpeningBalances) {
    const QStringList ids = {
        "Qv0207",   "Qv0208",   "Qv0209",   "Qv0213", "Qv0214", "Qv021007", "Qv021008", "Qv021009", "Qv021011",
        "Qv021012", "Qv021013", "Qv021014", "Qv0301", "Qv0311", "Qv0312",   "Qv0302",   "Qv0303",   "Qv0304",
        "Qv0305",   "Qv0306",   "Qv0307",   "Qv0308", "Qv0309", "Qv0319",   "Qv0401",   "Qv0402",
        "Qv0403",   "Qv0404",   "Qv0405",   "Qv0406", "Qv0504", "Qv0503",   "Qv0505",   "Qv0506"};
    // Guards the list itself, so that an id dropped or added by mistake fails here and not in the
    // message count below.
    ASSERT_EQ(ids.size(), 34);
    setOpeningPosted(false);
    startHost();
    ScriptedResponder r;
    // All ids run in one login. A refusal leaves the session usable, so each command adds its own
    // message and the total is 34.
    for (const QString &id : ids) call(id);
    EXPECT_EQ(r.shown().size(), 34);
    for (const auto &s : r.shown()) EXPECT_EQ(s.text, text("Y6.Qv.Front.OpeningNotPosted"));
    r.clear();
    // the price adjustment (Qv0310) is served by its own component, not by this dispatcher
    for (const char *id : {"Qv0210", "Qv0215", "Qv0501", "Qv0507", "Qv0320", "Qv040", "Qv021010", "Qv0310"}) {
        EXPECT_FALSE(NeedsPostedOpening(QString::fromLatin1(id)));
        call(QString::fromLatin1(id));
    }
    EXPECT_TRUE(r.shown().isEmpty());
}

// ---------------------------------------------------------------- the openers

TEST_F(FrontDoor, CounterAccountsNeedReceiveSendTypes) {
    c().execute(QStringLiteral("DELETE FROM Rd_Style"));
    startHost();
    {
        ScriptedResponder r;
        call(QStringLiteral("Qv010302"));
        ASSERT_EQ(r.shown().size(), 1);
        EXPECT_EQ(r.shown()[0].text, text("Y6.Qv.DORVEL.03148"));
        EXPECT_EQ(r.shown()[0].style, 48);
        EXPECT_EQ(r.shown()[0].title, text("Y6.Qv.DORVEL.00070"));
        EXPECT_EQ(tasks(QStringLiteral("Qv000302")), 0);  // PubTaskExec was not asked
        EXPECT_EQ(shownForms(QStringLiteral("frmOppAccSetup")), 0);
    }
    // One row is enough, and no new login is needed: the type table is read when the command runs.
    // The window then opens, takes its lock and is handed to the host's frame.
    testdb::insert(c(), QStringLiteral("Rd_Style"), {{"cRdCode", "101"}, {"cRdName", "采购入库"}});
    call(QStringLiteral("Qv010302"));
    EXPECT_EQ(shownForms(QStringLiteral("frmOppAccSetup")), 1);
    EXPECT_EQ(tasks(QStringLiteral("Qv000302")), 1);
    EXPECT_EQ(frame.windows.size(), 1);
    closeAllForms();
    EXPECT_EQ(tasks(QStringLiteral("Qv000302")), 0);
}

TEST_F(FrontDoor, GoodsShippedWindowsNewForInstalmentSharedForConsignment) {
    startHost();
    // Each command is called twice. The instalment command opens a new window every time, giving
    // two, while the consignment command goes back to the window that is already open, giving one.
    call(QStringLiteral("Qv010203"));
    call(QStringLiteral("Qv010203"));
    call(QStringLiteral("Qv010204"));
    call(QStringLiteral("Qv010204"));
    int instalment = 0, consignment = 0;
    for (ComponentForm *f : ComponentForm::LoadedForms()) {
        if (auto *w = qobject_cast<FrmQcFcsp *>(f)) (w->typeAtLoad == 0 ? instalment : consignment)++;
    }
    EXPECT_EQ(instalment, 2);
    EXPECT_EQ(consignment, 1);
    // Two instalment windows share a single registration, so the lock belongs to the session and
    // not to one window.
    EXPECT_EQ(tasks(QStringLiteral("Qv001001")), 1);
    EXPECT_EQ(tasks(QStringLiteral("Qv001101")), 1);
    // the instalment lock stays while the second instalment window is still open
    for (ComponentForm *f : ComponentForm::LoadedForms()) {
        // Closes one instalment window and leaves the loop at once. The lock may go just when the
        // last window of its kind closes, so the count must still be 1 afterwards.
        auto *w = qobject_cast<FrmQcFcsp *>(f);
        if (w && w->typeAtLoad == 0) {
            w->close();
            break;
        }
    }
    EXPECT_EQ(tasks(QStringLiteral("Qv001001")), 1);
    closeAllForms();
    EXPECT_EQ(tasks(QStringLiteral("Qv001001")), 0);
    EXPECT_EQ(tasks(QStringLiteral("Qv001101")), 0);
}

TEST_F(FrontDoor, InventoryAccountsWindowGetsItsKindName) {
    startHost();
    call(QStringLiteral("Qv010301"));
    frmHead *w = nullptr;
    for (ComponentForm *f : ComponentForm::LoadedForms())
        if (auto *h = qobject_cast<frmHead *>(f)) w = h;
    ASSERT_TRUE(w);
    // The heading type is the translated text for the kind, not the key itself, so the expectation
    // asks the message service in the same way.
    EXPECT_EQ(w->strHeadType,
              messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Heading"), QStringLiteral("存货科目")));
    EXPECT_EQ(tasks(QStringLiteral("Qv000202")), 1);
}

TEST_F(FrontDoor, CostAccountingDifferenceGoesToItsComponent) {
    startHost();
    // The list of received commands is static and may hold entries from an earlier test, so it is
    // emptied first.
    suite::ClsInterface::receivedCommands().clear();
    ScriptedResponder r;
    call(QStringLiteral("Qv010202"));
    ASSERT_EQ(suite::ClsInterface::receivedCommands().size(), 1);
    // The receiver gets the id, the name and the right id, followed by one command line that
    // repeats them as Name:value parts joined by &&&. The texts are compared exactly, order of the
    // parts included.
    EXPECT_EQ(suite::ClsInterface::receivedCommands()[0],
              QStringList({"Kj0155", "存货差异", "Kj01551",
                           "ID:Kj0155&&&Name:存货差异&&&SubSysID:Kj&&&AuthID:Kj01551&&&CmdLine:1"}));
    EXPECT_EQ(r.shown().size(), 1);
    EXPECT_EQ(tasks(QStringLiteral("Qv000101")), 0);  // a right test registers nothing
}

TEST_F(FrontDoor, WorkbenchOpensOnlyInsideTheCurrentPeriodAndOnce) {
    // current period 3: January and February closed
    c().execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = CASE WHEN iPeriod IN (1, 2) THEN 1 ELSE 0 END WHERE iYear = ? AND iPeriod BETWEEN 1 AND 12"), {kYear});
    // The dates are the last day before March and the first day after it, while the second loop
    // takes the first and the last day of March. Together they fix both ends of the period as
    // inclusive.
    for (const QDate date : {QDate(kYear, 2, 29), QDate(kYear, 4, 1)}) {
        startHost(true, date);
        ScriptedResponder r;
        call(QStringLiteral("Qv0401"));
        ASSERT_EQ(r.shown().size(), 1);
        // the refusal names the period's dates, so that the clerk knows which date to log in with
        EXPECT_EQ(r.shown()[0].text, messages::MessageService::instance().GetTextWithArgs(
                                         QStringLiteral("Y6.Qv.Front.DateOutsidePeriod"),
                                         {"3", date.toString(Qt::ISODate), QStringLiteral("%1-03-01").arg(kYear),
                                          QStringLiteral("%1-03-31").arg(kYear)}));
        EXPECT_EQ(r.shown()[0].style, 48);
        EXPECT_EQ(shownForms(QStringLiteral("frmMakePz")), 0);
        ResetSession();
    }
    for (const QDate date : {QDate(kYear, 3, 1), QDate(kYear, 3, 31)}) {
        startHost(true, date);
        // Set beforehand so that the check after the command proves that opening the workbench
        // clears it.
        session().blnDecPzMode = true;
        call(QStringLiteral("Qv0401"));
        EXPECT_FALSE(session().blnDecPzMode);
        EXPECT_EQ(shownForms(QStringLiteral("frmMakePz")), 1);
        EXPECT_EQ(tasks(QStringLiteral("QvSCPZ")), 1);
        closeAllForms();
        EXPECT_EQ(tasks(QStringLiteral("QvSCPZ")), 0);
        ResetSession();
    }
    // open again while the workbench stands behind another window
    startHost(true, QDate(kYear, 3, 10));
    // The other window covers the workbench before the third command. That command must bring back
    // the existing workbench and not create a second one, which is why both the form count and the
    // lock count stay at 1.
    call(QStringLiteral("Qv0401"));
    call(QStringLiteral("Qv010203"));
    call(QStringLiteral("Qv0401"));
    EXPECT_EQ(shownForms(QStringLiteral("frmMakePz")), 1);
    EXPECT_EQ(tasks(QStringLiteral("QvSCPZ")), 1);  // released and registered again
    // Captions are compared as a whole: the second text is the beginning of the first and still
    // finds nothing.
    EXPECT_TRUE(FindOpenFormByCaption(QStringLiteral("生成凭证")));
    EXPECT_FALSE(FindOpenFormByCaption(QStringLiteral("生成")));
}

// ---------------------------------------------------------------- locks and set-up rights

TEST_F(FrontDoor, LockModesAndTheirMessages) {
    startHost();
    // a second session of another station holds an exclusive function (the workbench's own id is
    // shared between sessions)
    auto other = newLogin();
    bool granted = false;
    // In these calls -1 takes the function and 0 gives it back, with the outcome in the last
    // argument. The granted flag is asserted because the refusals below mean nothing unless the
    // other session really holds the lock.
    other->TaskExec(QStringLiteral("Qv0404"), -1, 0, granted);
    ASSERT_TRUE(granted);
    {
        ScriptedResponder r;
        EXPECT_FALSE(PubTaskExec(QStringLiteral("Qv0404"), false, false));
        ASSERT_EQ(r.shown().size(), 1);
        // The message is the fixed text, a line break and then the holder. Its length must exceed
        // the text by more than the two characters of the line break, which proves that something
        // follows.
        EXPECT_TRUE(r.shown()[0].text.startsWith(text("Y6.Qv.DORVEL.00857") + QStringLiteral("\r\n")));
        EXPECT_GT(r.shown()[0].text.size(), text("Y6.Qv.DORVEL.00857").size() + 2);  // the holder is named
        EXPECT_EQ(r.shown()[0].style, 0);
    }
    // release answers True even when nothing is held; take with both flags takes
    EXPECT_TRUE(PubTaskExec(QStringLiteral("Qv9999"), true, false));
    EXPECT_TRUE(PubTaskExec(QStringLiteral("Qv0404"), true, true));
    EXPECT_EQ(tasks(QStringLiteral("Qv0404")), 1);  // the other session's row stays
    other->TaskExec(QStringLiteral("Qv0404"), 0, 0, granted);
    // With the other session's row gone, the request refused above is granted. The single row
    // counted next is therefore this session's own, and its release brings the count to 0.
    EXPECT_TRUE(PubTaskExec(QStringLiteral("Qv0404"), false, false));
    EXPECT_EQ(tasks(QStringLiteral("Qv0404")), 1);
    EXPECT_TRUE(PubTaskExec(QStringLiteral("Qv0404"), true, false));
    EXPECT_EQ(tasks(QStringLiteral("Qv0404")), 0);
}

// Every window that holds a lock, closed when the lock table cannot be written and when the
// session has lost its login: the close goes through, the desk goes on, and a failing release
// is shown (the lock row stays for log-off to clear).
TEST_F(FrontDoor, AnUnloadThatMeetsADatabaseErrorOrNoLoginShowsItAndGoesOn) {
    const struct Case {
        const char *menu;
        const char *window;
        const char *lock;
        const char *table;  // where the host keeps that registration
    } cases[] = {{"Qv010301", "frmHead", "Qv000202", "Oq_task"},
                 {"Qv010302", "frmOppAccSetup", "Qv000302", "Oq_task"},
                 {"Qv0401", "frmMakePz", "QvSCPZ", "Oq_SharedTask"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.window);
        const QString window = QString::fromLatin1(k.window), lock = QString::fromLatin1(k.lock);
        // Each window is closed under both failures, first with the lock table renamed and then
        // with the login removed from the session.
        for (const bool noLogin : {false, true}) {
            {
                // This responder lives just for the opening, so that the messages counted later
                // come from the close alone.
                ScriptedResponder opening;
                startHost(true, QDate(kYear, 12, 15));  // inside the workbench's current period
                call(QString::fromLatin1(k.menu));
                ASSERT_TRUE(opening.shown().isEmpty()) << opening.lastText().toStdString();
            }
            ASSERT_EQ(shownForms(window), 1);
            ASSERT_EQ(tasks(lock), 1);
            ScriptedResponder r;
            if (noLogin) session().gLogin.reset();
            else c().execute(QStringLiteral("ALTER TABLE %1 RENAME TO lock_table_away").arg(QLatin1String(k.table)));
            closeAllForms();
            // The table must be back before tasks() runs, because that helper reads both lock
            // tables.
            if (!noLogin) c().execute(QStringLiteral("ALTER TABLE lock_table_away RENAME TO %1").arg(QLatin1String(k.table)));
            EXPECT_EQ(shownForms(window), 0);
            EXPECT_EQ(tasks(lock), 1);  // nothing could release it; log-off does
            if (noLogin) {
                EXPECT_TRUE(r.shown().isEmpty());  // after a log-off there is nothing left to release
            } else {
                ASSERT_EQ(r.shown().size(), 1);
                // The expected text is built with an empty cause. The real message carries the
                // database error at that place, at its end, so comparing the beginning avoids
                // depending on the driver's wording.
                EXPECT_TRUE(r.shown()[0].text.startsWith(
                    messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.ReleaseLock"), {lock, QString()})));
                EXPECT_EQ(r.shown()[0].style, messages::OkOnly | messages::IconError);
            }
            login.reset();
            facade.reset();
            business.reset();
            ResetSession();
            // The release was blocked on purpose, so an exclusive row is left over. It is removed
            // here so that the next round can take the lock and count its own row.
            c().execute(QStringLiteral("DELETE FROM Oq_task"));
        }
    }
}

// A window whose own unload fails says why and stays open with what it holds; the next close,
// once the cause is gone, goes through.
TEST_F(FrontDoor, AFailingUnloadIsShownAndKeepsTheWindowOpen) {
    // A minimal form whose unload throws a connection error for as long as fail is set. The
    // counter shows how often the form was asked to unload, including the attempts that failed.
    struct Failing : ComponentForm {
        Failing() : ComponentForm(QStringLiteral("Failing")) {}
        bool fail = true;
        int unloads = 0;
        void Form_Unload() override {
            ++unloads;
            if (fail) throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("server closed the connection"));
        }
    };
    // The form deletes itself after a successful close, and QPointer turns null when that happens.
    // This lets the test tell a closed and deleted form from one that stayed.
    QPointer<Failing> f = new Failing;
    f->show();
    {
        ScriptedResponder r;
        f->close();
        // Qt runs a deferred deletion from the event loop, which this test does not enter. Sending
        // these events by hand makes a deletion queued by mistake happen now, before the pointer
        // is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->isLoaded());
        ASSERT_EQ(r.shown().size(), 1);
        EXPECT_EQ(r.shown()[0].text, messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"),
                                                                                         {QStringLiteral("server closed the connection")}));
        EXPECT_EQ(r.shown()[0].style, messages::OkOnly | messages::IconError);
        f->reject();  // Escape goes the same way
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(r.shown().size(), 2);
    }
    f->fail = false;
    f->close();
    // Three attempts in all: the refused close, the refused reject and this close, which succeeds.
    EXPECT_EQ(f->unloads, 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);
}

TEST_F(FrontDoor, RefusedTakeShowsTheKeyAlone) {
    host::Users::addUser(c(), QStringLiteral("limited"), QStringLiteral("受限"), QStringLiteral("pw"), 1000);
    // The user holds a single right, so a request for a different id is refused by the rights and
    // not by another session's lock.
    host::Users::grantFunctions(c(), QStringLiteral("limited"), {QStringLiteral("Qv000204")});
    startHost(true, QDate(kYear, 3, 15), QStringLiteral("limited"));
    ScriptedResponder r;
    // A refusal for lack of rights shows the catalogue text without a holder behind it, and no
    // registration may be left in the lock tables.
    EXPECT_FALSE(CheckSetupRight(QStringLiteral("Qv91"), 1));
    ASSERT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].text, text("Y6.Qv.DORVEL.00856"));
    EXPECT_EQ(r.shown()[0].style, 48);
    EXPECT_EQ(tasks(QStringLiteral("Qv000203")), 0);
    EXPECT_TRUE(CheckSetupRight(QStringLiteral("Qv91"), 2));  // another id
    EXPECT_TRUE(CheckSetupRight(QStringLiteral("Qv91"), 5));  // out of range: not asked
    EXPECT_TRUE(CheckSetupRight(QStringLiteral("Qv91"), -1));
    EXPECT_TRUE(CheckSetupRight(QStringLiteral("qv91"), 1));  // kinds compare exactly
    // This kind is refused outright without a request, so it answers false but adds no message.
    // The count stays at the 1 from the first refusal.
    EXPECT_FALSE(CheckSetupRight(QStringLiteral("Qv88"), 1));
    EXPECT_EQ(r.shown().size(), 1);
}

TEST(SetupRights, TheTableOfIds) {
    struct Row {
        const char *kind;
        int action;
        const char *id;  // "" no request; "-" refused outright
    };
    // Several actions can share an id: kind 24 maps 0 and 1 to Zj0301-02, 2 to Zj0301-03, and 3 to
    // no request. An empty id therefore means that nothing has to be asked, while a dash stands
    // for a refusal reported through the third argument of SetupRightId.
    const Row rows[] = {
        {"24", 0, "Zj0301-02"},       {"24", 1, "Zj0301-02"},        {"24", 2, "Zj0301-03"},  {"24", 3, ""},
        {"0302", 2, "Zj0403-02"},     {"Qv51", 1, "Qv02040602"},     {"Qv77", 2, "Qv02040603"},
        {"假退料", 0, "Qv02040102"},  {"Qv24", 2, "Qv003002"},       {"Qv30", 2, "Qv003103"},
        {"Qv0004", 0, "Qv000403"},    {"Qv0004", 4, "Qv000402"},     {"Qv0004", 5, ""},
        {"Qv100", 1, "Qv000303"},     {"Qv100", 2, "Qv000304"},      {"Qv100", 4, "Qv000302"},
        {"Qv91", 3, "Qv000201"},      {"Qv99", 2, "Qv000704"},       {"Qv97", 4, "Qv000802"},
        {"最大最小单价/差异率", 5, "Qv001305"}, {"最大最小单价/差异率", 6, "Qv001306"},
        {"最大最小单价/差异率", 7, ""}, {"Qv61", 1, "-"},            {"Qv76", 0, "-"},        {"Qv77", 0, "Qv02040602"},
        {"0316", 2, "-"},             {"Qv130", 9, "-"},              {"Qv60", 1, ""},         {"Qv90", 1, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::to_string(r.action));
        bool refused = false;
        const QString id = SetupRightId(QString::fromUtf8(r.kind), r.action, &refused);
        if (QString::fromUtf8(r.id) == QLatin1String("-")) {
            EXPECT_TRUE(refused);
            EXPECT_FALSE(CheckSetupRight(QString::fromUtf8(r.kind), r.action));  // no login needed: not asked
        } else {
            EXPECT_FALSE(refused);
            EXPECT_EQ(id, QString::fromUtf8(r.id));
        }
    }
}

// ---------------------------------------------------------------- options, years and periods

TEST_F(FrontDoor, OptionsYearsAndPeriods) {
    startHost();
    // missing, null and set values; the default is never used
    c().execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue, cDefault) VALUES ('Qv', 'xNull', NULL, 'd')"));
    EXPECT_EQ(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("xNull")).toString(), QString());
    EXPECT_EQ(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("xMissing")).toString(), QString());
    // Module and option names are found regardless of case, in contrast to the menu ids and the
    // set-up kinds, which compare exactly.
    EXPECT_EQ(GetAccInfoValue(QStringLiteral("qv"), QStringLiteral("DQVSTARTDATE")).toString(), QStringLiteral("2024-01-01"));
    // A quote in the name must lead to an empty answer and not to a broken SQL statement.
    EXPECT_EQ(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("O'Brien")).toString(), QString());

    // costing basis from the history: earliest year at or after the one asked
    setOption("Qv", "cValueStyle", "按仓库核算");
    c().execute(QStringLiteral("INSERT INTO Qv_HisOption (cName, iYear, cValue) VALUES ('cValueStyle', 2011, '按部门核算')"));
    c().execute(QStringLiteral("INSERT INTO Qv_HisOption (cName, iYear, cValue) VALUES ('cValueStyle', 2013, '按存货核算')"));
    // For 2012 the 2011 entry is too early and the 2013 entry is taken. For 2014 no entry is left,
    // so the current option answers.
    EXPECT_EQ(GetYearOption(QStringLiteral("Qv"), QStringLiteral("CVALUESTYLE"), 2012).toString(), QStringLiteral("按存货核算"));
    EXPECT_EQ(GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), 2014).toString(), QStringLiteral("按仓库核算"));

    setOption("Qv", "dQvStartDate", "2011-03-15");
    // The start date is returned as stored for its own year and as 1 January for other years,
    // earlier ones included: 2012 gives 2012-01-01 and 2010 gives 2010-01-01. Without a stored
    // date the answer is empty and no January date is made up.
    EXPECT_EQ(GetYearOption(QStringLiteral("x"), QStringLiteral("dQvStartDate"), 2011).toString(), QStringLiteral("2011-03-15"));
    EXPECT_EQ(GetYearOption(QStringLiteral("x"), QStringLiteral("dQvStartDate"), 2012).toString(), QStringLiteral("2012-01-01"));
    EXPECT_EQ(GetYearOption(QStringLiteral("x"), QStringLiteral("dQvStartDate"), 2010).toString(), QStringLiteral("2010-01-01"));
    setOption("Qv", "dQvStartDate", "");
    EXPECT_EQ(GetYearOption(QStringLiteral("x"), QStringLiteral("dQvStartDate"), 2010).toString(), QString());

    // first year
    setOption("Qv", "dQvFirstDate", "");
    EXPECT_TRUE(IsFirstYear(2023));
    // The year comes from the period that contains the date, so 2024-05-06 makes 2024 a first year
    // and 2025 not. When the date is empty or lies in no period, as in 2030, the answer is true.
    setOption("Qv", "dQvFirstDate", "2024-05-06");
    EXPECT_TRUE(IsFirstYear(2024));
    EXPECT_FALSE(IsFirstYear(2025));
    setOption("Qv", "dQvFirstDate", "2030-05-06");  // no period holds it
    EXPECT_TRUE(IsFirstYear(2025));

    // editable: the login year only
    EXPECT_TRUE(IsYearEditable(2024));
    EXPECT_FALSE(IsYearEditable(2023));

    // the year-opening flag: inserted, then updated
    c().execute(QStringLiteral("DELETE FROM AccInformation_Year WHERE cName = 'OpenAccFlag'"));
    SetOpenAccFlag(2);
    db::Recordset rs = c().query(QStringLiteral("SELECT cValue, cDefault, bVisible, bEnable FROM AccInformation_Year "
                                                "WHERE cSysID = 'Qv' AND cName = 'OpenAccFlag' AND iYear = 2024"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("cValue"), QStringLiteral("2"));
    EXPECT_EQ(rs.text("cDefault"), QStringLiteral("0"));
    // a stored row changes its value only
    c().execute(QStringLiteral("UPDATE AccInformation_Year SET cCaption = 'own', bVisible = 0 WHERE cName = 'OpenAccFlag'"));
    SetOpenAccFlag(1);
    rs = c().query(QStringLiteral("SELECT cValue, cCaption, bVisible FROM AccInformation_Year WHERE cName = 'OpenAccFlag' AND iYear = 2024"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("cValue"), QStringLiteral("1"));
    EXPECT_EQ(rs.text("cCaption"), QStringLiteral("own"));
    EXPECT_EQ(rs.toInt("bVisible"), 0);

    // This option is on for exactly "1". The word True, which switches on the data-right options,
    // counts as off here, and so does a 1 with a blank in front.
    for (const auto &[value, on] : std::vector<std::pair<const char *, bool>>{{"1", true}, {"True", false}, {"0", false}, {" 1", false}}) {
        setOption("Qv", "bCalEnSubsidiaryForST", value);
        EXPECT_EQ(IsCalEnSubsidiaryForST(c()), on) << value;
    }

    // periods of the login year; a missing one leaves the outputs alone
    QString begin = QStringLiteral("keep"), end = QStringLiteral("keep");
    EXPECT_FALSE(GetPeriodDate(13, &begin, &end));
    EXPECT_EQ(begin, QStringLiteral("keep"));
    EXPECT_TRUE(GetPeriodDate(2));
    EXPECT_TRUE(GetPeriodDate(2, &begin, &end));
    EXPECT_EQ(begin, QStringLiteral("2024-02-01"));
    // 2024 is a leap year, so the period ends on the 29th.
    EXPECT_EQ(end, QStringLiteral("2024-02-29"));
}

// ---------------------------------------------------------------- small shared services

TEST(SharedServices, KeysSessionNumbersHelpFilesAndTableNames) {
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
    const QString key = NewGuidKey();
    EXPECT_TRUE(hex.match(key).hasMatch()) << key.toStdString();
    EXPECT_NE(NewGuidKey(), key);
    // The argument names what the key must not contain. One random key could lack a 0 by chance,
    // so twenty are drawn.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(NewGuidKey(QStringLiteral("0")).contains(QLatin1Char('0')));

    bool ok = false;
    GetSessionNo().toInt(&ok);
    EXPECT_TRUE(ok);

    // The help folder lies beside the program folder, so /opt/suite/Qv leads to /opt/suite/help.
    // The language code must match exactly: zh-cn and fr-FR give back the file name passed as the
    // third argument.
    EXPECT_EQ(HelpFileFor(QStringLiteral("/opt/suite/Qv"), QStringLiteral("zh-CN"), QStringLiteral("old")),
              QStringLiteral("/opt/suite/help/QvWj_zh-CN.chm"));
    EXPECT_EQ(HelpFileFor(QStringLiteral("/opt/suite/Qv"), QStringLiteral("en-US"), QStringLiteral("old")),
              QStringLiteral("/opt/suite/help/QvWj_en-US.chm"));
    EXPECT_EQ(HelpFileFor(QStringLiteral("/opt/suite/Qv"), QStringLiteral("zh-cn"), QStringLiteral("old")), QStringLiteral("old"));
    EXPECT_EQ(HelpFileFor(QStringLiteral("/opt/suite/Qv"), QStringLiteral("fr-FR"), QStringLiteral("old")), QStringLiteral("old"));

    ResetSession();
    // The number is set by hand, so the name can be checked without a login. It must remain a
    // plain identifier because SQL cannot bind a table name as a parameter.
    session().strSessionNo = QStringLiteral("42");
    const QString name = SessionTableName(QStringLiteral("Qv_MakePz"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("Qv_MakePz")));
    EXPECT_TRUE(name.endsWith(QStringLiteral("42")));
    EXPECT_TRUE(db::isPlainIdentifier(name));
    ResetSession();
}

TEST(SharedServices, EntryClassesAreCreatedByName) {
    auto &f = host::ComponentFactory::instance();
    // The entry classes are found by their registered text names, so renaming a registration
    // breaks a caller without any compile error. The casts check that each name yields the right
    // type.
    std::unique_ptr<QObject> facade = f.createOwned(QStringLiteral("Ledgerwick.clsProductFacade"));
    EXPECT_TRUE(dynamic_cast<host::ILoginable *>(facade.get()));
    std::unique_ptr<QObject> qc = f.createOwned(QStringLiteral("Ledgerwick.clsQC"));
    EXPECT_TRUE(qobject_cast<clsQC *>(qc.get()));
}

// ---------------------------------------------------------------- second entry

TEST_F(FrontDoor, SecondEntryOpensWindowsWithItsOwnLogin) {
    startHost();
    call(QStringLiteral("Qv0209"));
    clsQC qc;
    QString path = QStringLiteral("p"), user = QStringLiteral("u");
    qc.Init(path, user);
    EXPECT_EQ(path, QStringLiteral("p"));

    qc.setBusiness(business);
    // A second login on the same database stands for a caller that brings its own. After the calls
    // the session must hold this login and not the one from startHost.
    auto own = newLogin();
    const QString before = session().strSessionNo;
    // The second argument chooses the window's mode and reappears as typeAtLoad, which serves as
    // the index of the counting array below. One window of each mode is expected.
    qc.InitFcsp(own, 1);
    qc.InitFcsp(own, 0);
    int modes[2] = {0, 0};
    for (ComponentForm *f : ComponentForm::LoadedForms())
        if (auto *w = qobject_cast<FrmQcFcsp *>(f)) modes[w->typeAtLoad]++;
    EXPECT_EQ(modes[0], 1);
    EXPECT_EQ(modes[1], 1);
    EXPECT_EQ(session().gLogin, own);
    EXPECT_TRUE(session().gAccountVO);
    EXPECT_FALSE(session().strSessionNo.isEmpty());
    closeAllForms();

    // without a frame the call returns only when the opening window has closed
    qc.setBusiness(nullptr);
    session().blnBusiness = true;
    bool closedByTimer = false;
    // InitNew blocks in its own event loop until the window closes, so the test has to close it
    // from a timer that fires inside that loop. The lambda may refer to local variables because
    // the call returns before they go out of scope.
    QTimer::singleShot(50, [&] {
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (f->objectName() == QLatin1String("frmInitInput")) {
                closedByTimer = true;
                f->close();
            }
    });
    qc.InitNew(own);
    EXPECT_TRUE(closedByTimer);
    // The flag was set before the call, so finding it cleared shows that InitNew did it.
    EXPECT_FALSE(session().blnBusiness);
    EXPECT_EQ(shownForms(QStringLiteral("frmInitInput")), 0);
}

TEST_F(FrontDoor, SharedServicesAnswerFromTheSession) {
    // The check is switched on and one warehouse is granted before the login, so the user starts
    // with a right to 01 alone.
    setOption("Qv", "bWarehouseCheck", "True");
    host::Users::grantData(c(), QStringLiteral("tester"), QStringLiteral("Warehouse"), QStringLiteral("W"), {QStringLiteral("01")});
    c().execute(QStringLiteral("UPDATE Oq_Account SET cUnitName = ? WHERE cAcc_Id = ?"), {QStringLiteral("演示公司"), kAcc});
    startHost();
    call(QStringLiteral("Qv0209"));
    LoadRightFlags();
    EXPECT_TRUE(session().blnWarehouseCheck);
    QString granted = QStringLiteral(" 01 "), other = QStringLiteral("02");
    // The code is trimmed in place before it is compared, so " 01 " is accepted and comes back as
    // "01". Code 02 is well formed but not granted, and is refused.
    EXPECT_TRUE(CheckCodeRight(granted, QStringLiteral("仓库"), true));
    EXPECT_EQ(granted, QStringLiteral("01"));
    EXPECT_FALSE(CheckCodeRight(other, QStringLiteral("仓库"), true));
    EXPECT_EQ(GetUnitName(), QStringLiteral("演示公司"));
    SavePrnFormat(QStringLiteral("<fmt/>"), QStringLiteral("Qv000202"));
    EXPECT_EQ(GetPrnFormat(QStringLiteral("Qv000202")), QStringLiteral("<fmt/>"));
}

TEST(FunctionLocksWithoutLogin, ReleaseIsHarmlessAndRequestsAreRefused) {
    ResetSession();
    messages::ScriptedResponder boxes;
    // Closing windows after a log-off still calls the release, so it must succeed without a
    // message. A take and a right test, on the other hand, are both refused, each with its own
    // message, which gives the count of 2.
    EXPECT_TRUE(PubTaskExec(QStringLiteral("Qv000202"), true, false));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(PubTaskExec(QStringLiteral("Qv000202"), false, false));
    EXPECT_FALSE(PubTaskExec(QStringLiteral("Qv000101"), false, true));
    EXPECT_EQ(boxes.shown().size(), 2);
}

// The opening-balance window opened from the menu on the demo account, driven through its
// named controls: warehouse and year selections, the listed rows with their totals and colours,
// the class filter, the function locks between two sessions, and closing.
#include "TestDb.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "dispatch/clsProductFacade.h"
#include "controls/SuperGrid.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "opening/QcGrid.h"
#include "opening/frmInitInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

constexpr int kYear = 2024;
const QString kAcc = QStringLiteral("001");

using testsession::closeAllForms;

class InitInput : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::fresh();
        admin::initDatabase(c(), true, kYear);
        setOption("Qv", "dQvStartDate", "2024-01-01");
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::addUser(c(), QStringLiteral("other"), QStringLiteral("李四"), QStringLiteral("pw"), 1001);
        for (const char *u : {"tester", "other"}) host::Users::grantFunctions(c(), QString::fromLatin1(u), {QStringLiteral("*")});
    }
    void TearDown() override {
        closeAllForms();
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QVariant &value) {
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                    {QString::fromLatin1(module), QString::fromLatin1(name)});
        c().execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(module), QString::fromLatin1(name), value});
    }
    int tasks(const char *id) { return testdb::count(c(), QStringLiteral("Oq_task"), QStringLiteral("cAuth_Id = ?"), {QString::fromLatin1(id)}); }
    std::shared_ptr<host::HostLogin> newLogin(const QString &user) {
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(kAcc, QString::number(kYear), user, QStringLiteral("pw"), QDate(kYear, 3, 15), d.url))
            << l->LastError().toStdString();
        return l;
    }
    // The host logs the facade in and sends the menu command; the window that opened, if any.
    frmInitInput *open() {
        if (!facade) {
            login = newLogin(QStringLiteral("tester"));
            business = std::make_shared<host::HostBusiness>(login, &frame);
            facade = std::make_unique<clsProductFacade>();
            facade->setBusiness(business);
            EXPECT_TRUE(facade->ILoginable_Login());
        }
        facade->ILoginable_CallFunction(QStringLiteral("Qv010201"), QStringLiteral("期初余额"), QStringLiteral("Qv010201"), QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmInitInput *>(f)) return w;
        return nullptr;
    }
    template <class T> T *named(QWidget *w, const char *name) {
        T *child = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    // Chooses the warehouse whose list entry starts with the code, as the user does.
    void chooseWarehouse(frmInitInput *w, const QString &code) {
        auto *cbo = named<QComboBox>(w, "cboWh");
        int i = 0;
        while (i < cbo->count() && !cbo->itemText(i).startsWith(code + QLatin1Char(' '))) ++i;
        ASSERT_LT(i, cbo->count()) << code.toStdString();
        cbo->setCurrentIndex(i);
        emit cbo->activated(i);
    }
    bool enabled(frmInitInput *w, const char *key) { return w->toolbar()->Button(QString::fromLatin1(key))->Enabled(); }

    testdb::Database d;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    testsession::TestFrame frame;
};

} // namespace

TEST_F(InitInput, AWarehouseListsItsOpeningRowsWithTotalsAndColours) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = named<controls::SuperGrid>(w, "Grid");
    EXPECT_EQ(g->Rows(), 1);  // nothing until a warehouse is chosen
    EXPECT_EQ(g->Cols(), 93);
    EXPECT_EQ(named<QComboBox>(w, "cmbYear")->currentText(), QString::number(kYear));
    for (int col : {34, 35, 50, 51}) EXPECT_GT(g->ColWidth(col), 0) << col;
    EXPECT_EQ(g->ColWidth(qc::ColAutoId), 0);
    EXPECT_EQ(g->TextMatrix(0, 6), "规格颜色");  // a named free item is shown under its name
    EXPECT_GT(g->ColWidth(6), 0);
    EXPECT_EQ(g->ColWidth(7), 0);

    chooseWarehouse(w, "06");  // planned price: two rows, each with its split
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 1), "0102003");
    EXPECT_EQ(g->TextMatrix(1, qc::ColAmount), "5120.00");  // planned money plus its difference
    EXPECT_EQ(g->TextMatrix(1, qc::ColPlanCost), "12.5000");  // the price decimals of the account
    EXPECT_EQ(g->TextMatrix(1, qc::ColPlanMoney), "5000.00");
    EXPECT_EQ(g->TextMatrix(1, 51), "辅助材料");
    EXPECT_EQ(g->TextMatrix(3, 1), messages::MessageService::instance().GetText("Y6.Qv.Kovin.00500"));
    EXPECT_EQ(g->TextMatrix(3, qc::ColAmount), "7730.00");
    EXPECT_EQ(g->TextMatrix(3, qc::ColPlanMoney), "7700.00");
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_1")->Caption(), "7730.00");
    EXPECT_TRUE(named<controls::ZkLabel>(w, "Label2")->Caption().endsWith("计划价法"));
    EXPECT_EQ(g->cellBackColor(1, 2), qc::kGrey);
    EXPECT_EQ(g->cellBackColor(1, qc::ColUnitCost), qc::kWhite);
    EXPECT_EQ(g->cellBackColor(1, 6), qc::kGrey);  // free item 1 shown, this inventory has none
    for (int col : {0, int(qc::ColUnitCost), 92}) EXPECT_EQ(g->cellBackColor(3, col), qc::kGrey) << col;
    EXPECT_EQ(g->ColAlignment(qc::ColUnitCost), 7);

    chooseWarehouse(w, "01");  // rows without split rows are listed too
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(3, 6), "白色");
    EXPECT_EQ(g->cellBackColor(3, 6), qc::kWhite);  // this inventory uses free item 1
    EXPECT_EQ(g->TextMatrix(4, qc::ColAmount), "36700.00");

    // the class filter narrows the next listing; the prefix is taken as typed, not as a pattern
    auto *cls = named<QLineEdit>(w, "txtInvCls");
    typeText(cls, QStringLiteral("0302"));
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(1, 1), "0302001");
    cls->clear();
    typeText(cls, QStringLiteral("0_"));
    chooseWarehouse(w, "01");
    EXPECT_EQ(g->Rows(), 1);  // no rows: no totals row
    EXPECT_EQ(named<controls::ZkLabel>(w, "Label4_0")->Caption(), "0.00");
}

TEST_F(InitInput, SortedTotalsRowGoesBackToTheBottomWithItsColours) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    chooseWarehouse(w, "01");
    ASSERT_EQ(g->Rows(), 5);
    g->setColAlignment(1, 1);
    g->Sort(1, false);  // descending: the totals caption sorts first
    ASSERT_TRUE(g->TextMatrix(1, 1).contains("合计"));
    const QString second = g->TextMatrix(2, 1);
    w->MoveTotalsRowLast();
    EXPECT_TRUE(g->TextMatrix(4, 1).contains("合计"));
    EXPECT_EQ(g->TextMatrix(1, 1), second);  // the data rows keep their sorted order
    EXPECT_EQ(g->TextMatrix(4, qc::ColAmount), "36700.00");
    EXPECT_EQ(g->cellBackColor(4, qc::ColUnitCost), qc::kGrey);
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->Row(), 1);
    w->MoveTotalsRowLast();  // already last: nothing changes
    EXPECT_TRUE(g->TextMatrix(4, 1).contains("合计"));
}

TEST_F(InitInput, EditableOnlyWithTheLocksAnUnpostedYearAndAWarehouse) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(tasks("ASM310101"), 1);
    EXPECT_EQ(tasks("ASM310102"), 1);
    EXPECT_FALSE(w->lockedOut());
    EXPECT_FALSE(enabled(w, "Add"));  // no warehouse yet
    chooseWarehouse(w, "03");
    EXPECT_TRUE(w->editable());
    EXPECT_TRUE(enabled(w, "Add"));
    EXPECT_TRUE(w->Grid()->Locked());  // no row editing in this window yet
    session().blnQcPosted = true;
    chooseWarehouse(w, "03");
    EXPECT_FALSE(w->editable());
    EXPECT_FALSE(enabled(w, "Delete"));
}

TEST_F(InitInput, AnotherSessionsOpeningLockMakesTheWindowReadOnlyAndNamesTheHolder) {
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    other->TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ASSERT_TRUE(granted);
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->lockedOut());
    auto *lock = named<controls::ZkLabel>(w, "lblLock");
    EXPECT_TRUE(lock->isVisible());
    EXPECT_TRUE(lock->Caption().contains("李四")) << lock->Caption().toStdString();
    for (const char *wh : {"03", "05"}) {  // whatever warehouse is chosen
        chooseWarehouse(w, QString::fromLatin1(wh));
        EXPECT_FALSE(w->editable()) << wh;
        EXPECT_FALSE(enabled(w, "Add")) << wh;
        EXPECT_GT(w->Grid()->Rows(), 1) << wh;  // the rows are still shown
    }
    // closing releases what this window holds, not the other session's lock
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(tasks("ASM310101"), 0);
    EXPECT_EQ(tasks("ASM310102"), 1);
}

TEST_F(InitInput, ASecondSessionIsRefusedAtTheMenuWithTheHolderNamed) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    // the other session's host asks the same module for the window while this one is open
    auto other = newLogin(QStringLiteral("other"));
    bool granted = true;
    other->TaskExec(QStringLiteral("ASM310101"), static_cast<int>(host::TaskMode::Register), 0, granted);
    EXPECT_FALSE(granted);
    EXPECT_TRUE(other->LastError().contains("测试员")) << other->LastError().toStdString();
}

TEST_F(InitInput, ClosingReleasesBothLocksOrIsRefused) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(session().gConnInitObj);
    session().blnQcSumInfoOpen = true;
    {
        ScriptedResponder r;
        int cancel = 0, mode = 0;
        w->ExitForm(cancel, mode);
        EXPECT_EQ(cancel, 1);
        ASSERT_EQ(r.shown().size(), 1);
        EXPECT_EQ(r.shown()[0].text, messages::MessageService::instance().GetText("Y6.Qv.Y671.00196"));
        w->close();  // the frame's close button asks the same
        EXPECT_EQ(r.shown().size(), 2);
    }
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(tasks("ASM310102"), 1);
    session().blnQcSumInfoOpen = false;
    const QPointer<frmInitInput> closing(w);
    QTest::keyClick(w, Qt::Key_Escape);  // Escape closes as the close button does
    QApplication::processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_EQ(tasks("ASM310101"), 0);
    EXPECT_EQ(tasks("ASM310102"), 0);
    EXPECT_FALSE(session().gConnInitObj);
}

TEST_F(InitInput, PeriodDatesOfTheAccountsYear) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    QString begin = "x", end = "y";
    EXPECT_TRUE(w->GetQcPeriodDates(kYear, 1, &begin, &end));
    EXPECT_EQ(begin, "2024-01-01");
    EXPECT_EQ(end, "2024-01-31");
    begin = "x";
    EXPECT_FALSE(w->GetQcPeriodDates(kYear + 5, 1, &begin, nullptr));
    EXPECT_EQ(begin, "x");
    EXPECT_TRUE(w->GetQcPeriodDates(kYear, 12));
}

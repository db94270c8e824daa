// The selection road from the workbench on the demo account: Select with the condition dialog
// answered, the document selection dialog ticked and confirmed, the workbench reloaded with
// "OneToOne" enabled (as it may be before); a refused lock shows its box and no dialog; the lock list opened by its
// command clears a stale station and keeps a live one.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "controls/DocListGrid.h"
#include "controls/PzVoucherWindow.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "dispatch/clsProductFacade.h"
#include "filter/FilterDialog.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "host/UserSettings.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "vouchers/FrmP.h"
#include "vouchers/PzSelection.h"
#include "vouchers/PzStore.h"
#include "vouchers/frmMakePz.h"
#include "vouchers/frmPzMutex.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

constexpr int kWorkbenchYear = 2024;

// Acts on a modal window of kind W once it is up, from inside its modal loop; closes it when the
// action leaves it open.
template <class W>
QPointer<QTimer> whenShown(std::function<void(W *)> act, int *ran) {
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ran, tries] {
        if (++*tries > 500) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        for (ComponentForm *f : ComponentForm::LoadedForms()) {
            auto *w = qobject_cast<W *>(f);
            if (!w || !w->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            QPointer<W> alive(w);
            act(w);
            ++*ran;
            QApplication::processEvents();
            if (alive && alive->isVisible()) alive->close();
            return;
        }
    });
    timer->start();
    return timer;
}

class FrmPWorkbench : public ::testing::Test {
public:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(true, kWorkbenchYear);
        testsession::setOption(c(), "Qv", "dQvStartDate", "2024-01-01");
        c().execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0"), {kWorkbenchYear});
        c().execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 0, 1)"), {kWorkbenchYear});
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c(), QStringLiteral("tester"), {QStringLiteral("*")});
        settingsDir = std::make_unique<QTemporaryDir>();
        FrmP::setSettings(std::make_shared<host::UserSettings>(settingsDir->filePath("user.ini")));
    }
    void TearDown() override {
        // the lines a test built go without the close question
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *m = qobject_cast<frmMakePz *>(f)) m->Grid()->setRows(1);
        testsession::closeAllForms();
        FrmP::setSettings(nullptr);
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    frmMakePz *open() {
        login = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(login->Login(QStringLiteral("001"), QString::number(kWorkbenchYear), QStringLiteral("tester"), QStringLiteral("pw"),
                                 QDate(kWorkbenchYear, 12, 31), d.url))
            << login->LastError().toStdString();
        business = std::make_shared<host::HostBusiness>(login, &frame);
        facade = std::make_unique<clsProductFacade>();
        facade->setBusiness(business);
        EXPECT_TRUE(facade->ILoginable_Login());
        facade->ILoginable_CallFunction(QStringLiteral("Qv0401"), QStringLiteral("生成凭证"), QStringLiteral("Qv0401"), QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmMakePz *>(f)) return w;
        return nullptr;
    }

    testdb::Database d;
    std::unique_ptr<QTemporaryDir> settingsDir;
    testsession::TestFrame frame;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
};

TEST_F(FrmPWorkbench, SelectListsTicksAndHandsTheLinesToTheWorkbench) {
    frmMakePz *wb = open();
    ASSERT_NE(wb, nullptr);
    controls::ToolButton *one = wb->toolbar()->Button("OneToOne");
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(wb->toolbar()->Button("Select")->Enabled());

    filter::ScriptedFilter sf;
    sf.type("qv_subsidiary.dKeepDate", QString("%1-01-01").arg(kWorkbenchYear), QString("%1-12-31").arg(kWorkbenchYear)).ok();
    int ran = 0;
    int listed = 0;
    QString count, digest;
    QSet<QString> codes;
    whenShown<FrmP>(
        [&](FrmP *f) {
            controls::DocListGrid *g = f->grid();
            listed = g->Rows() - 1;
            count = f->statusBar()->PanelText(0);
            for (int r = 1; r < g->Rows(); ++r) codes << g->TextMatrix(r, frmp::ColVouCode);
            if (listed == 0) return;
            digest = g->TextMatrix(1, frmp::ColDigest);
            const QRect cell = g->visualRect(g->model()->index(0, frmp::ColVouCode));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QApplication::processEvents();
            f->toolbar()->clickButton("Ok");
        },
        &ran);
    ScriptedResponder boxes;
    EXPECT_TRUE(wb->toolbar()->clickButton("Select"));
    ASSERT_EQ(ran, 1);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    ASSERT_GT(listed, 0);
    EXPECT_EQ(count, messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02041014", {QString::number(listed)}));
    EXPECT_FALSE(digest.isEmpty());
    // every kind of document is offered under a posting period: the export refunds and the provision too
    for (const char *code : {"CK-0001", "FH-0001", "TS-0001", "DR-0001"}) EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code;
    EXPECT_EQ(session().intBillSelFlag, 1);
    // the ticked document was selected, the workbench reloaded from the lines table
    EXPECT_GE(testdb::count(c(), session().strSelectBillsTable), 1);
    EXPECT_GE(wb->Grid()->Rows(), 2);
    EXPECT_TRUE(one->Enabled());
    // the session holds its lock
    EXPECT_GT(testdb::count(c(), "Qv_PzMutex", "cComputerName = ?", {pzsel::SessionIdentity().computerName}), 0);
}

// Select, tick every document of the demo year, OK: the workbench shows every line with its
// account and name and digest, except the two line types no rule names; the clerk types those,
// generates, and the voucher window saves balanced vouchers that are written back.
void walkTheDemoYear(FrmPWorkbench &t, frmMakePz *wb, const char *command) {
    ASSERT_NE(wb, nullptr);
    filter::ScriptedFilter sf;  // by voucher date: the export refunds have no keep date
    sf.type("qv_subsidiary.dVouDate", QString("%1-01-01").arg(kWorkbenchYear), QString("%1-12-31").arg(kWorkbenchYear)).ok();
    int ran = 0;
    whenShown<FrmP>(
        [&](FrmP *f) {
            f->toolbar()->clickButton("ButSelAll");
            QApplication::processEvents();
            f->toolbar()->clickButton("Ok");
        },
        &ran);
    ScriptedResponder boxes;
    ASSERT_TRUE(wb->toolbar()->clickButton("Select"));
    ASSERT_EQ(ran, 1);
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();

    controls::SuperGrid *g = wb->Grid();
    QSet<QString> documents;
    QList<int> open;
    for (int r = 1; r < g->Rows() - 1; ++r) {  // the last row holds the totals
        documents << g->TextMatrix(r, pz::ColVouCode);
        EXPECT_FALSE(g->TextMatrix(r, pz::ColDigest).isEmpty()) << r;
        if (g->TextMatrix(r, pz::ColCode).isEmpty()) open << r;
        else EXPECT_FALSE(g->TextMatrix(r, pz::ColCodeName).isEmpty()) << r;
    }
    EXPECT_GE(documents.size(), 20) << QStringList(documents.begin(), documents.end()).join(",").toStdString();
    ASSERT_EQ(open.size(), 2);
    QStringList openTypes;
    for (int r : open) openTypes << g->TextMatrix(r, pz::ColCodeTypeDis);
    openTypes.sort();
    EXPECT_EQ(openTypes, (QStringList{QString::fromUtf8("对方"), QString::fromUtf8("折扣")}));
    // the clerk types an account into each: F2 opens the cell, the code, Return
    for (int r : open) {
        const bool discount = g->TextMatrix(r, pz::ColCodeTypeDis) == QString::fromUtf8("折扣");
        g->setFocus();
        g->setRow(r);
        g->setCol(pz::ColCode);
        wb->ApplyLockRule(frmMakePz::LockRule::Full);
        if (g->ColButtonKind(pz::ColCode) == 1) typeText(g, QStringLiteral("x"));
        else QTest::keyClick(g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(g->editorWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, discount ? QStringLiteral("660301") : QStringLiteral("6401"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(g->TextMatrix(r, pz::ColCodeName).isEmpty()) << boxes.lastText().toStdString();
    }
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();

    ASSERT_TRUE(wb->toolbar()->clickButton(command));
    ASSERT_TRUE(wb->voucherComponent()) << boxes.lastText().toStdString();
    // the ticked adjustment that moves no amount is named before the vouchers open
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("TZ-0001"))) << boxes.shown()[0].text.toStdString();
    auto *vw = controls::PzVoucherWindow::of(wb->voucherComponent());
    ASSERT_TRUE(vw);
    const int vouchers = vw->table()->rowCount();
    EXPECT_EQ(vouchers == 1, QString::fromLatin1(command) == QLatin1String("AllToOne"));
    db::Connection &c = t.c();
    // the lines saved now, not the demo's own ledger vouchers
    const QVariant before = c.scalar(QStringLiteral("SELECT COALESCE(MAX(i_id), 0) FROM dz_AccVouch"));
    QTest::mouseClick(vw->saveAllButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT iNo_Id) FROM dz_AccVouch WHERE i_id > ?"), {before}).toInt(), vouchers);
    for (const auto &r : c.query(QStringLiteral("SELECT iNo_Id, SUM(COALESCE(md, 0)) - SUM(COALESCE(mc, 0)) FROM dz_AccVouch WHERE i_id > ? GROUP BY iNo_Id"),
                                 {before}).rows())
        EXPECT_NEAR(r.value(1).toDouble(), 0.0, 0.001) << r.value(0).toInt();
    // written back: the receipts, the goods shipped and the export refund carry their voucher
    for (const char *code : {"RK-0001", "RK-USD", "BL-CK01", "BL-QM30", "BL-JG22", "ZY-0001"})
        EXPECT_GT(testdb::count(c, "Qv_Subsidiary", "cVouCode = ? AND cPZID IS NOT NULL", {QString::fromLatin1(code)}), 0) << code;
    EXPECT_GT(testdb::count(c, "Qv_EnSubsidiary", "cVouCode = 'BL-FP26' AND cPZID IS NOT NULL"), 0);
    QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(wb->voucherComponent());
}

TEST_F(FrmPWorkbench, EveryDemoDocumentTickedBecomesOneSavedVoucher) { walkTheDemoYear(*this, open(), "AllToOne"); }

TEST_F(FrmPWorkbench, EveryDemoDocumentTickedBecomesItsOwnSavedVoucher) { walkTheDemoYear(*this, open(), "OneToOne"); }

// A selection of which no document makes a line leaves the workbench empty, where no generation
// can name them: the dialog's OK names them and they stay in the list.
TEST_F(FrmPWorkbench, ASelectionThatMakesNoLineNamesItsDocuments) {
    frmMakePz *wb = open();
    ASSERT_NE(wb, nullptr);
    filter::ScriptedFilter sf;
    sf.type("qv_subsidiary.cVouType", "20").ok();
    int ran = 0;
    bool ticked = false;
    whenShown<FrmP>(
        [&](FrmP *f) {
            controls::DocListGrid *g = f->grid();
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, frmp::ColVouCode) == QLatin1String("TZ-0001")) {
                    f->TickDocument(r);
                    ticked = true;
                }
            f->toolbar()->clickButton("Ok");
        },
        &ran);
    ScriptedResponder boxes;
    ASSERT_TRUE(wb->toolbar()->clickButton("Select"));
    ASSERT_EQ(ran, 1);
    ASSERT_TRUE(ticked);
    EXPECT_LE(wb->Grid()->Rows(), 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("TZ-0001"))) << boxes.shown()[0].text.toStdString();
    EXPECT_GT(testdb::count(c(), "Qv_Subsidiary", "cVouCode = 'TZ-0001' AND cPZID IS NULL"), 0);
}

TEST_F(FrmPWorkbench, ARefusedLockShowsItsBoxAndNoDialog) {
    frmMakePz *wb = open();
    ASSERT_NE(wb, nullptr);
    // another session holds every document type on every warehouse
    QString all;
    ASSERT_TRUE(pzsel::IfMutex(c(), {"OTHER9", "clerk", "OTHER"}, all, "", false));
    filter::ScriptedFilter sf;
    sf.type("qv_subsidiary.cVouType", "01").ok();
    int ran = 0;
    const QPointer<QTimer> waiting = whenShown<FrmP>([](FrmP *) {}, &ran);
    ScriptedResponder boxes;
    wb->toolbar()->clickButton("Select");
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    auto &m = messages::MessageService::instance();
    EXPECT_EQ(boxes.shown()[0].text, m.GetText("Y6.Qv.DORVEL.APP.0506211705") + "\r\n" +
                                         m.GetTextWithArgs("Y6.Qv.Pz.MutexHolder", {"clerk", "OTHER"}));
    EXPECT_EQ(session().intBillSelFlag, 0);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cComputerName = ?", {pzsel::SessionIdentity().computerName}), 0);
    delete waiting.data();  // no list comes: nothing is left waiting for one in a later test
}

TEST_F(FrmPWorkbench, ClosingDropsEveryLockRowItsSessionWrote) {
    frmMakePz *wb = open();
    ASSERT_NE(wb, nullptr);
    const pzsel::MutexIdentity mine = pzsel::SessionIdentity();
    ASSERT_EQ(mine.session, login->sessionNumber());
    QString types = "01";
    ASSERT_TRUE(pzsel::IfMutex(types, ""));
    // written under the user id, as the identity has it for a login without a user name
    pzsel::MutexIdentity byId = mine;
    byId.personName = login->cUserId();
    ASSERT_NE(byId.personName, mine.personName);
    types = "08";
    ASSERT_TRUE(pzsel::IfMutex(c(), byId, types, "", false));
    // the same user at the same station in another session of its own
    QString theirs = "09";
    ASSERT_TRUE(pzsel::IfMutex(c(), {mine.station + "0", mine.personName, mine.station}, theirs, "", false));
    QPointer<frmMakePz> alive(wb);
    wb->RunCommand("Exit");
    QApplication::processEvents();
    ASSERT_TRUE(!alive || !alive->isVisible());
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "iSession = ?", {mine.session}), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cComputerName = ?", {mine.station + "0"}), 3);
}

TEST_F(FrmPWorkbench, TheLockListClearsAStaleStationAndKeepsTheRunningWorkbench) {
    frmMakePz *wb = open();
    ASSERT_NE(wb, nullptr);
    QString mine = "01";
    ASSERT_TRUE(pzsel::IfMutex(mine, ""));  // this workbench's lock
    QString old = "08";
    ASSERT_TRUE(pzsel::IfMutex(c(), {"OLD1", "clerk", "OLD"}, old, "", false));  // a desk that ended without closing
    int ran = 0;
    int before = 0, after = 0;
    QString liveBox;
    whenShown<frmPzMutex>(
        [&](frmPzMutex *w) {
            controls::SuperGrid *g = w->grid();
            before = g->Rows() - 1;
            ScriptedResponder boxes;
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, 0) == SysInfoObj().Station()) g->setRow(r);
            QTest::mouseClick(w->clearButton(), Qt::LeftButton);
            liveBox = boxes.lastText();
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, 0) == "OLD") g->setRow(r);
            QTest::mouseClick(w->clearButton(), Qt::LeftButton);
            after = g->Rows() - 1;
            QTest::mouseClick(w->exitButton(), Qt::LeftButton);
        },
        &ran);
    wb->toolbar()->clickButton("TlbClearMutex");
    ASSERT_EQ(ran, 1);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(liveBox, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.APP.04060951"));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cStation = 'OLD'"), 0);
    EXPECT_GT(testdb::count(c(), "Qv_PzMutex", "cStation = ?", {SysInfoObj().Station()}), 0);
    // "Qv0399" is held only while the list is open
    EXPECT_EQ(testdb::count(c(), "Oq_task", "cAuth_Id = 'Qv0399'"), 0);
}

} // namespace

// The voucher workbench opened from the menu on the demo account, with a seeded lines table:
// the reload and its totals, the cell editing with its checks and write-through, deleting a
// document's lines, the column layout, output, and what closing leaves behind.
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "controls/PzVoucherWindow.h"
#include "controls/Toolbar.h"
#include "db/Catalog.h"
#include "dispatch/clsProductFacade.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "controls/VouchList.h"
#include "reports/GridPrintService.h"
#include "vouchers/PzLinesTable.h"
#include "vouchers/PzStore.h"
#include "suite/DigestSetUI.h"
#include "suite/VzUniVch.h"
#include "ledger/clsPZ.h"
#include "vouchers/frmMakePz.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

constexpr int kYear = 2024;
const QString kAcc = QStringLiteral("001");
const QString kInjection = QStringLiteral("' OR 1=1--");

struct Line {
    const char *type, *typeName, *code, *busType, *lineType, *codeType;
    QVariant debit, credit;
    int subId, flag;
};

class MakePz : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(layoutFile());  // each test starts from the default widths
        ResetSession();
        d = testdb::initialised(true, kYear);
        setOption("Qv", "dQvStartDate", "2024-01-01");
        // the opening balances are posted: the workbench opens only then
        c().execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0"), {kYear});
        c().execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 0, 1)"), {kYear});
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c(), QStringLiteral("tester"), {QStringLiteral("*")});
        for (auto [code, name, end, other, year] :
             {std::tuple{"9000", "测试父科目", 0, "", kYear}, {"9001", "测试甲", 1, "Jf", kYear}, {"9002", "测试乙", 1, "Jq", kYear},
              {"9003", "测试丙", 1, "", kYear}, {"9004", "旧年科目", 1, "", kYear - 1}, {"9005", "核算科目", 1, "Qv", kYear}})
            testdb::insert(c(), "Code", {{"iYear", year}, {"cCode", code}, {"cCode_Name", name}, {"bEnd", end},
                                         {"cOther", *other ? QVariant(other) : QVariant()}});
        for (auto [cls, name, table] : {std::tuple{"97", "存货核算", "inventory"}, {"98", "无档案类", ""}, {"99", "坏表类", "Code"}})
            testdb::insert(c(), "fitem", {{"cItem_Class", cls}, {"cItem_Name", name}, {"cTable", *table ? QVariant(table) : QVariant()}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "T01"}, {"cInvName", "测试存货"}});
    }
    void TearDown() override {
        // lines left in a workbench would make it ask before dropping them
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *m = qobject_cast<frmMakePz *>(f)) m->Grid()->setRows(1);
        testsession::closeAllForms();
        ResetSession();
        QFile::remove(layoutFile());
    }
    static QString layoutFile() {
        return pz::LayoutPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), "zh-CN", "001");
    }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QVariant &value) {
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                    {QString::fromLatin1(module), QString::fromLatin1(name)});
        c().execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(module), QString::fromLatin1(name), value});
    }
    frmMakePz *open() {
        if (!facade) {
            login = std::make_shared<host::HostLogin>();
            EXPECT_TRUE(login->Login(kAcc, QString::number(kYear), QStringLiteral("tester"), QStringLiteral("pw"),
                                     QDate(kYear, 12, 31), d.url))
                << login->LastError().toStdString();
            business = std::make_shared<host::HostBusiness>(login, &frame);
            facade = std::make_unique<clsProductFacade>();
            facade->setBusiness(business);
            EXPECT_TRUE(facade->ILoginable_Login());
        }
        facade->ILoginable_CallFunction(QStringLiteral("Qv0401"), QStringLiteral("生成凭证"), QStringLiteral("Qv0401"), QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<frmMakePz *>(f)) return w;
        qWarning() << "no workbench; frame windows" << frame.windows.size() << ComponentForm::LoadedForms().size()
                   << frmMakePz::HasInstance();
        return nullptr;
    }
    db::Connection &sc() { return session().db(); }
    // A lines table of three documents, inserted out of grid order.
    void seed() {
        table = pzlines::Create(sc());
        const Line lines[] = {
            {"01", "采购入库单", "RK002", "普通采购", "直接材料", "存货", 30, QVariant(), 7, 1},
            {"01", "采购入库单", "RK001", "普通采购", "直接材料对方", "对方", QVariant(), 100, 6, 2},
            {"01", "采购入库单", "RK001", "普通采购", "直接材料", "存货", 100, QVariant(), 5, 1},
            {"04", "结算单", "JS001", "无名类型", "税金", "税金", 17, QVariant(), 9, 1},
            {"04", "结算单", "JS001", "", "存货", "存货", 50.5, QVariant(), 8, 1},
            {"04", "结算单", "JS001", "", "应付", "应付", QVariant(), 67.5, 10, 2},
            {"04", "结算单", "JS001", "", "材料成本差异", "材料价差", 0, QVariant(), 11, 1},
        };
        for (const Line &l : lines)
            sc().execute("INSERT INTO " + table + " (cVouType, cVouTypeName, cVouCode, cBusType, strCodeTypeDis, strCodeType, "
                         "iDebitPrice, iCreditPrice, iQvSubID, bCodeFlag, cVouDate, cSource, iOriVouID) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Sub', ?)",
                         {l.type, l.typeName, l.code, l.busType, l.lineType, l.codeType, l.debit, l.credit, l.subId, l.flag,
                          QStringLiteral("2024-01-10"), l.subId * 10});
    }
    // The grid row of the line with this costing-ledger id.
    int rowOf(int subId) {
        for (int r = 1; r < g->Rows() - 1; ++r)
            if (g->TextMatrix(r, pz::ColQvSubID) == QString::number(subId)) return r;
        return -1;
    }
    QVariant stored(int subId, const char *col) {
        return sc().scalar("SELECT " + QString::fromLatin1(col) + " FROM " + table + " WHERE iQvSubID = ?", {subId});
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(g->editorWidget()); }
    // Types into a cell as the user does and presses Return; an empty text clears the cell.
    void type(int row, int col, const QString &text) {
        g->setFocus();
        g->setRow(row);
        g->setCol(col);
        w->ApplyLockRule(frmMakePz::LockRule::Full);
        // F2 on a looked-up column opens its pick list: a typed key opens the editor there
        if (g->ColButtonKind(col) == 1) typeText(g, QStringLiteral("x"));
        else QTest::keyClick(g, Qt::Key_F2);
        ASSERT_TRUE(editor()) << "cell " << row << "," << col << " did not open";
        editor()->selectAll();
        QTest::keyClick(editor(), Qt::Key_Delete);
        typeText(editor(), text);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Everything but the one line, to show that no other line changed.
    QString othersSnapshot(int subId) {
        QStringList out;
        for (const auto &row : sc().query("SELECT * FROM " + table + " WHERE iQvSubID <> ? ORDER BY AutoID", {subId}).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << v.toString();
            out << cells.join('|');
        }
        return out.join('\n');
    }
    // The workbench over the lines of the demo's receipts not yet vouchered; their ledger rows.
    int openOnReceipts();
    frmMakePz *openSeeded() {
        w = open();
        EXPECT_TRUE(w);
        if (!w) return nullptr;
        g = w->Grid();
        seed();
        EXPECT_TRUE(w->ReLoadGrid());
        return w;
    }

    testdb::Database d;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    testsession::TestFrame frame;
    frmMakePz *w = nullptr;
    controls::SuperGrid *g = nullptr;
    QString table;
};

} // namespace

TEST_F(MakePz, OpensFromTheMenuWarnsOnAnEmptyGridAndClosingLeavesNothingOfTheSession) {
    ScriptedResponder r;
    QPointer<frmMakePz> win = open();
    ASSERT_TRUE(win) << r.lastText().toStdString();
    EXPECT_TRUE(win->windowState() & Qt::WindowMaximized);
    QStringList types;
    for (int i = 0; i < win->signBox()->count(); ++i) types << win->signBox()->itemText(i);
    EXPECT_EQ(types, (QStringList{"记 记账凭证", "转 转账凭证"}));  // the adjusting type is not offered
    EXPECT_EQ(win->voucherSign(), "记");
    EXPECT_EQ(win->Grid()->Rows(), 1);
    EXPECT_TRUE(win->Grid()->EditLock());
    for (const char *key : {"Select", "TlbClearMutex"}) EXPECT_TRUE(win->toolbar()->Button(key)->Enabled()) << key;
    // nothing to generate from yet: greyed, and the tooltip says what comes first
    for (const char *key : {"OneToOne", "AllToOne"}) {
        EXPECT_FALSE(win->toolbar()->Button(key)->Enabled()) << key;
        EXPECT_EQ(win->toolbar()->Button(key)->ToolTip(), messages::MessageService::instance().GetText("Y6.Qv.Pz.Why.NoLines"));
    }

    // print, preview and output of the caption row alone warn and do nothing else
    win->RunCommand("Print");
    win->PrintMenu("TLBMENUPREVIEWV11");
    win->RunCommand("OutPut");
    ASSERT_EQ(r.shown().size(), 3);
    EXPECT_EQ(r.shown()[0].text, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.00155"));
    EXPECT_EQ(r.shown()[1].text, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.00156"));
    EXPECT_EQ(r.shown()[2].text, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.00157"));
    for (const auto &s : r.shown()) EXPECT_EQ(s.style, 48);

    // the session's tables and rows, and another station's and session's
    const QString station = host::SysInfo::stationName();
    const QString lines = pzlines::Create(sc());
    session().strBillListTable = SessionTableName("Qv_PZSelectBillList");
    sc().execute("CREATE TABLE " + session().strBillListTable + " (x INTEGER)");
    sc().execute("CREATE TABLE " + SessionTableName("Qv_CreatePzInfo") + " (x INTEGER)");
    for (auto [st, auth] : {std::pair{station, QString("Qv制证01")}, {station, QString("Qv其他")}, {QString("OTHERPC"), QString("Qv制证01")}})
        testdb::insert(c(), "LockVouch", {{"cWorkStation", st}, {"cAuth", auth}});
    for (const QString &pc : {station + session().strSessionNo, station + "999"})
        testdb::insert(c(), "Qv_PzMutex", {{"cComputerName", pc}, {"cPersonName", "测试员"}, {"cMutexType", "cvoutype"}});
    EXPECT_EQ(testdb::count(c(), "Oq_SharedTask", "cAuth_Id = 'QvSCPZ'"), 1);

    // closing is refused while a voucher is open, then goes through
    win->setBusy(true);
    int cancel = 0, mode = 0;
    win->ExitForm(cancel, mode);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText("Y6.Qv.Y671.00192"));
    ASSERT_TRUE(win);
    win->setBusy(false);
    win->RunCommand("Exit");
    QCoreApplication::processEvents();
    EXPECT_TRUE(!win || !win->isLoaded());
    EXPECT_TRUE(!win || !win->isVisible());  // closed, not only unloaded
    for (const QString &t : {lines, SessionTableName("Qv_PZSelectBillList"), SessionTableName("Qv_CreatePzInfo")})
        EXPECT_FALSE(db::tableExists(c(), t)) << t.toStdString();
    EXPECT_EQ(testdb::count(c(), "LockVouch"), 2);
    EXPECT_EQ(testdb::count(c(), "LockVouch", "cWorkStation = 'OTHERPC'"), 1);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex"), 1);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cComputerName = ?", {station + "999"}), 1);
    EXPECT_EQ(testdb::count(c(), "Oq_SharedTask", "cAuth_Id = 'QvSCPZ'"), 0);
    EXPECT_EQ(testdb::count(c(), "Oq_task", "cAuth_Id IN ('QvSCPZ', 'Qv3020')"), 0);
}

TEST_F(MakePz, ReloadShowsTheLinesInOrderWithTheirTotalsRow) {
    ASSERT_TRUE(openSeeded());
    ASSERT_EQ(g->Rows(), 1 + 7 + 1);
    QStringList order;
    for (int r = 1; r <= 7; ++r) order << g->TextMatrix(r, pz::ColQvSubID);
    EXPECT_EQ(order, (QStringList{"8", "9", "10", "11", "5", "6", "7"}));  // by code, then ledger row, then side
    // a document's number shows once; a run never crosses into the next document
    EXPECT_EQ(g->MergeMode(), 3);
    const auto *m = g->gridModel();
    EXPECT_TRUE(m->continuesAbove(1, pz::ColVouCode));   // JS001's second line
    EXPECT_FALSE(m->continuesAbove(4, pz::ColVouCode));  // RK001's first
    EXPECT_FALSE(m->continuesAbove(1, pz::ColCodeTypeDis));  // an unflagged column
    EXPECT_EQ(g->TextMatrix(5, pz::ColCodeFlag), "借");  // the side in words, not its code
    EXPECT_EQ(g->TextMatrix(6, pz::ColCodeFlag), "贷");
    EXPECT_EQ(g->TextMatrix(5, pz::ColBusType), "普通采购");  // the name of the login's locale
    EXPECT_EQ(g->TextMatrix(2, pz::ColBusType), "");          // no enumeration row: empty, still listed
    EXPECT_EQ(g->TextMatrix(2, pz::ColBusTypeCode), "无名类型");
    EXPECT_EQ(g->TextMatrix(5, pz::ColDebit), "100.00");
    EXPECT_EQ(g->TextMatrix(5, pz::ColVouDate), "2024-01-10");
    const int totals = g->Rows() - 1;
    EXPECT_EQ(g->TextMatrix(totals, 0), "合计");
    EXPECT_EQ(g->TextMatrix(totals, pz::ColDebit), "197.50");
    EXPECT_EQ(g->TextMatrix(totals, pz::ColCredit), "167.50");
    EXPECT_EQ(g->TextMatrix(totals, pz::ColDebitQty), "");
    // hidden and shown columns; captions from the catalogue and the user-defined titles
    for (int col : {1, 13, 14, 15, 44, 55, 56, 57, 58, 59, 60, 61}) EXPECT_EQ(g->ColWidth(col), 0) << col;
    for (int col : {0, 2, 3, 4, 9, 10, 23, 46}) EXPECT_GT(g->ColWidth(col), 0) << col;
    EXPECT_EQ(g->TextMatrix(0, pz::ColDebit), "借方金额");
    EXPECT_EQ(g->TextMatrix(0, 30), "合同号");  // item 1 is named in the demo
    EXPECT_NEAR(g->ColWidth(30), 1700, 15);  // whole pixels
    EXPECT_EQ(g->TextMatrix(0, 31), "表头自定义项2");
    EXPECT_EQ(g->ColWidth(31), 0);

    // an emptied table: caption row and one empty row; a missing table: the error, the grid still there
    sc().execute("DELETE FROM " + table);
    ASSERT_TRUE(w->ReLoadGrid());
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(g->TextMatrix(1, 0), "");
    ScriptedResponder r;
    pzlines::Drop(sc());
    EXPECT_FALSE(w->ReLoadGrid());
    EXPECT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].style, 16);
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_TRUE(g->isVisible());
    EXPECT_TRUE(g->Redraw());
    EXPECT_EQ(g->Cols(), pz::kColCount);
}

TEST_F(MakePz, AmountsAreCheckedStoredRoundedAndTotalled) {
    ASSERT_TRUE(openSeeded());
    ScriptedResponder r;
    struct Case {
        int subId, col;
        QString typed;
        QString shown;   // the cell afterwards
        QVariant stored; // NULL when cleared
        const char *message;
    } cases[] = {
        {7, pz::ColDebit, "12.3", "12.30", 12.30, nullptr},
        {7, pz::ColDebit, "12.3456", "12.35", 12.35, nullptr},  // every decimal typed reaches the rounding
        {7, pz::ColDebit, "-0.01", "-0.01", -0.01, nullptr},
        {5, pz::ColCredit, "40", "", QVariant(), "Y6.Qv.DORVEL.03442"},  // the debit side holds 100.00
        {11, pz::ColDebit, "abc", "", QVariant(), nullptr},  // the editor takes no letters: the cell is emptied
        {11, pz::ColDebit, "0", "0.00", 0, nullptr},
        {9, pz::ColDebit, "", "", QVariant(), nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        r.clear();
        const QString before = othersSnapshot(k.subId);
        const int row = rowOf(k.subId);
        type(row, k.col, k.typed);
        EXPECT_EQ(g->TextMatrix(row, k.col), k.shown);
        const QVariant v = stored(k.subId, k.col == pz::ColDebit ? "iDebitPrice" : "iCreditPrice");
        if (k.stored.isNull()) EXPECT_TRUE(v.isNull() || k.message) << v.toString().toStdString();
        else EXPECT_DOUBLE_EQ(v.toDouble(), k.stored.toDouble());
        ASSERT_EQ(r.shown().size(), k.message ? 1 : 0);
        if (k.message) {
            EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText(k.message));
            EXPECT_EQ(r.shown()[0].style, 16);
        }
        EXPECT_EQ(othersSnapshot(k.subId), before);
    }
    EXPECT_TRUE(stored(9, "iDebitPrice").isNull());
    // debit column: 50.50 + 0 (cleared) + 0.00 + 100.00 - 0.01 = 150.49, summed from the stored amounts
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, pz::ColDebit), "150.49");
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, pz::ColCredit), "167.50");
}

TEST_F(MakePz, AccountsTypedOrPickedPassTheLeafAndLineTypeChecks) {
    ASSERT_TRUE(openSeeded());
    ScriptedResponder r;
    struct Case {
        int subId;
        QString typed;
        QString code, name;  // stored afterwards
        const char *message;
    } cases[] = {
        {5, "测试丙", "9003", "测试丙", nullptr},                   // a name gives the code
        {5, "9000", "", "", "Y6.Qv.DORVEL.03430"},                  // not a leaf: refused and cleared
        {5, "9004", "", "", "Y6.Qv.DORVEL.03430"},                  // another year's chart
        {5, "9001", "9001", "测试甲", nullptr},                     // not type 04: any leaf
        {9, "9001", "", "", "Y6.Qv.DORVEL.03432"},                  // tax line, controlled account
        {8, "9002", "", "", "Y6.Qv.DORVEL.03438"},                  // inventory line, Jq
        {8, "9005", "9005", "核算科目", nullptr},                   // inventory line, Qv
        {11, "9002", "", "", "Y6.Qv.DORVEL.03441"},                 // line type ending in a variance word
        {10, "9003", "", "", "Y6.Qv.DORVEL.03436"},                 // payables, started, option missing
        {10, "9002", "9002", "测试乙", nullptr},                    // payables, Jq
        {7, kInjection, "", "", "Y6.Qv.DORVEL.03430"},
    };
    setOption("Jq", "dJqStartDate", "2024-01-01");
    r.answer(messages::AnswerOk);  // the lines go with the window
    w->close();
    QCoreApplication::processEvents();
    w = open();  // the payables start is read at load
    g = w->Grid();
    table = pzlines::Create(sc());
    seed();
    ASSERT_TRUE(w->ReLoadGrid());
    ASSERT_TRUE(w->jqStarted());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        r.clear();
        const QString before = othersSnapshot(k.subId);
        const int row = rowOf(k.subId);
        type(row, pz::ColCode, k.typed);
        EXPECT_EQ(stored(k.subId, "cCode").toString(), k.code);
        EXPECT_EQ(stored(k.subId, "cCodeName").toString(), k.name);
        EXPECT_EQ(g->TextMatrix(row, pz::ColCode), k.code);
        EXPECT_EQ(g->TextMatrix(row, pz::ColCodeName), k.name);
        ASSERT_EQ(r.shown().size(), k.message ? 1 : 0);
        if (k.message) {
            EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText(k.message));
        }
        EXPECT_EQ(othersSnapshot(k.subId), before);
    }
    // the option on lets a payables line take an uncontrolled account
    setOption("Jq", "iCtlStlProvid", "True");
    type(rowOf(10), pz::ColCode, "9003");
    EXPECT_EQ(stored(10, "cCode").toString(), "9003");

    // a picked account passes the same checks
    reference::ScriptedChooser chooser;
    chooser.pick("9001");
    r.clear();
    g->setRow(rowOf(9));
    g->setCol(pz::ColCode);
    w->ApplyLockRule(frmMakePz::LockRule::Full);
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText("Y6.Qv.DORVEL.03432"));
    EXPECT_EQ(stored(9, "cCode").toString(), "");
    chooser.pick("9003");
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(stored(9, "cCode").toString(), "9003");
    EXPECT_EQ(g->TextMatrix(rowOf(9), pz::ColCodeName), "测试丙");
}

TEST_F(MakePz, ItemClassesAndItemsWithTheRowLeaveCheck) {
    ASSERT_TRUE(openSeeded());
    ScriptedResponder r;
    const int row = rowOf(7);
    sc().execute("UPDATE " + table + " SET cItemClass = '97', cItemCode = 'OLD', cItemName = '旧' WHERE iQvSubID = 7");
    ASSERT_TRUE(w->ReLoadGrid());
    struct Case {
        int col;
        QString typed;
        QString cls, item, itemName;
        const char *message;
    } cases[] = {
        {pz::ColItemClass, "存货核算", "97", "", "", nullptr},             // by name; the item goes
        {pz::ColItemCode, "测试存货", "97", "T01", "测试存货", nullptr},    // inventory items by name
        {pz::ColItemCode, "NOPE", "97", "", "", "Y6.Qv.DORVEL.00940"},
        {pz::ColItemCode, kInjection, "97", "", "", "Y6.Qv.DORVEL.00940"},
        {pz::ColItemClass, "98", "98", "", "", nullptr},
        {pz::ColItemCode, "X", "98", "", "", "Y6.Qv.DORVEL.00933"},         // a class without item table
        {pz::ColItemClass, "99", "99", "", "", nullptr},
        {pz::ColItemCode, "9001", "99", "", "", "Y6.Qv.DORVEL.00933"},      // names a table that holds no items
        {pz::ColItemClass, "ZZ", "", "", "", "Y6.Qv.DORVEL.00933"},
        {pz::ColItemCode, "T01", "", "", "", "Y6.Qv.DORVEL.02585"},         // no class
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        r.clear();
        const QString before = othersSnapshot(7);
        type(row, k.col, k.typed);
        EXPECT_EQ(stored(7, "cItemClass").toString(), k.cls);
        EXPECT_EQ(stored(7, "cItemCode").toString(), k.item);
        EXPECT_EQ(stored(7, "cItemName").toString(), k.itemName);
        EXPECT_EQ(g->TextMatrix(row, pz::ColItemClass), k.cls);
        EXPECT_EQ(g->TextMatrix(row, pz::ColItemCode), k.item);
        ASSERT_EQ(r.shown().size(), k.message ? 1 : 0);
        if (k.message) {
            EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText(k.message));
        }
        EXPECT_EQ(othersSnapshot(7), before);
    }
    // a class without item keeps the cursor in its row
    type(row, pz::ColItemClass, "97");
    r.clear();
    g->setFocus();
    g->setRow(row);
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(g->Row(), row);
    EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetText("Y6.Qv.DORVEL.03458"));
    EXPECT_FALSE(w->linesValid());
    type(row, pz::ColItemCode, "T01");
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(g->Row(), row - 1);
    EXPECT_TRUE(w->linesValid());
}

TEST_F(MakePz, CellsThatMayNotBeEditedAreLocked) {
    ASSERT_TRUE(openSeeded());
    const int totals = g->Rows() - 1;
    struct Case { int row, col; bool busy; frmMakePz::LockRule rule; bool locked; } cases[] = {
        {1, pz::ColDebit, false, frmMakePz::LockRule::Full, false},
        {1, pz::ColDigest, false, frmMakePz::LockRule::Full, true},
        {totals, pz::ColDebit, false, frmMakePz::LockRule::Full, true},
        {1, pz::ColDebit, true, frmMakePz::LockRule::Full, true},
        {1, pz::ColDebit, true, frmMakePz::LockRule::NoBusy, false},
    };
    for (const Case &k : cases) {
        g->setRow(k.row);
        g->setCol(k.col);
        w->setBusy(k.busy);
        w->ApplyLockRule(k.rule);
        EXPECT_EQ(g->EditLock(), k.locked) << k.row << "," << k.col;
    }
    // the totals-only test never unlocks
    g->setRow(1);
    g->setCol(pz::ColDigest);
    w->setBusy(false);
    w->ApplyLockRule(frmMakePz::LockRule::Full);
    w->ApplyLockRule(frmMakePz::LockRule::TotalsOnly);
    EXPECT_TRUE(g->EditLock());
}

TEST_F(MakePz, DeleteRemovesOneDocumentsLinesAndSaysWhyWhenItCannot) {
    ASSERT_TRUE(openSeeded());
    g->setRow(rowOf(5));
    w->RunCommand("Delete");
    EXPECT_EQ(testdb::count(sc(), table, "cVouCode = 'RK001'"), 0);
    EXPECT_EQ(testdb::count(sc(), table), 5);
    EXPECT_EQ(g->Rows(), 1 + 5 + 1);
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, pz::ColDebit), "97.50");
    g->setRow(g->Rows() - 1);
    w->RunCommand("Delete");  // the totals row: nothing
    EXPECT_EQ(testdb::count(sc(), table), 5);

    sc().execute("UPDATE " + table + " SET strClue = 'G1' WHERE cVouCode = 'JS001'");
    w->DeleteVoucherGroup("G1");
    EXPECT_EQ(testdb::count(sc(), table), 1);
    EXPECT_TRUE(w->IsQvAccount("9005"));
    EXPECT_FALSE(w->IsJqAccount("9005"));
    EXPECT_TRUE(w->IsJqAccount("9002"));
    EXPECT_EQ(w->getCodeControl("9002"), "Jq");
    EXPECT_EQ(w->getCodeControl("nope"), "Qv,Ek,#");

    ScriptedResponder r;
    ASSERT_TRUE(w->ReLoadGrid());
    sc().execute("DROP TABLE " + table);
    g->setRow(1);
    EXPECT_FALSE(w->DeleteDocumentLines(1));
    EXPECT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].style, 16);
}

TEST_F(MakePz, TheUsersColumnWidthsAreKeptAcrossReloadsAndWindows) {
    ASSERT_TRUE(openSeeded());
    const QString path = w->layoutPath();
    EXPECT_TRUE(path.endsWith("Config/MakePz_zh-CN_001.xml")) << path.toStdString();
    g->setColWidth(pz::ColDigest, 3000);  // as the user's drag leaves it
    g->setColWidth(pz::ColCodeName, 0);
    ASSERT_TRUE(w->ReLoadGrid());
    EXPECT_EQ(g->ColWidth(pz::ColDigest), 3000);
    EXPECT_EQ(g->ColWidth(pz::ColCodeName), 0);
    // a layout that shows always-hidden columns, names unknown columns or has a bad width
    QVector<int> widths(70, 900);
    widths[pz::ColDebit] = -5;
    ASSERT_TRUE(pz::SaveLayout(path, widths));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(xml.contains("名称=\"frmMakePz\"")) << xml.left(200).toStdString();
    const int debitBefore = 0;
    Q_UNUSED(debitBefore);
    w->initGrid();
    EXPECT_EQ(g->ColWidth(pz::ColDigest), 900);
    EXPECT_EQ(g->ColWidth(1), 900);  // a width stored for a column hidden by default shows it
    for (int col : {44, 56, 57, 61}) EXPECT_EQ(g->ColWidth(col), 0) << col;
    EXPECT_GT(g->ColWidth(pz::ColDebit), 0);
    // closing saves; another account's file is not this one
    g->setColWidth(pz::ColDigest, 2100);
    ScriptedResponder drop;
    drop.answer(messages::AnswerOk);  // the lines go with the window
    w->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(pz::LoadLayout(path).value(pz::ColDigest), 2100);
    EXPECT_NE(pz::LayoutPath("/x", "zh-CN", "002"), pz::LayoutPath("/x", "zh-CN", "001"));
    EXPECT_EQ(pz::LayoutPath("/x", "../zh-CN", "0/0\\1"), "/x/Config/MakePz_zh-CN_001.xml");
    EXPECT_TRUE(pz::LoadLayout("/nonexistent/file.xml").isEmpty());
}

TEST_F(MakePz, OutputWritesTheShownColumnsToAWorkbook) {
    ASSERT_TRUE(openSeeded());
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.xlsx");
    reports::GridPrintService::setFileChooser([&](const QString &) { return file; });
    w->RunCommand("OutPut");
    reports::GridPrintService::setFileChooser({});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

TEST_F(MakePz, TheDigestSetUpKeepsWhatIsEnteredAndTheSourceDocumentOpensReadOnly) {
    ASSERT_TRUE(openSeeded());
    suite::DigestSetDialog::setScript([](suite::DigestSetDialog &dlg) {
        dlg.selectKind("04");
        EXPECT_TRUE(dlg.chosen().isEmpty());
        dlg.choose("cVouCode");
        dlg.choose("cVouchName");
        dlg.moveUp("cVouchName");
        dlg.selectKind("01");
        dlg.remove("cVouchName");
        dlg.accept();
    });
    w->RunCommand("TlbDig");
    suite::DigestSetDialog::setScript({});
    QStringList four, one;
    for (const auto &row : suite::clsDigestSetUI::GetDigestSet(sc(), "Qv", "04").rows()) four << row.value(0).toString();
    for (const auto &row : suite::clsDigestSetUI::GetDigestSet(sc(), "Qv", "01").rows()) one << row.value(0).toString();
    EXPECT_EQ(four, (QStringList{"cVouchName", "cVouCode"}));
    EXPECT_EQ(one, (QStringList{"cVouCode"}));
    // the set text is well-formed, whatever the folder holds
    QXmlStreamReader r(w->digestSetText());
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.attributes().value("cauthid").toString(), "Qv0023");
    EXPECT_TRUE(r.attributes().value("helpfile").toString().endsWith("help/QvWj_zh-CN.chm"));

    // the source document of a line: its ledger rows, read-only
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 1}, {"cVouType", "01"}, {"cVouCode", "RK001"},
                                          {"iPZID", 50}, {"ID", 50}, {"cWhCode", "01"}, {"cInvCode", "T01"}, {"bRdFlag", 1}});
    int listed = -1;
    suite::clsVzUniVch::setScript([&](QDialog &dlg) {
        auto *t = dlg.findChild<QTableWidget *>("tblRows");
        ASSERT_TRUE(t);
        listed = t->rowCount();
        EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    });
    g->setRow(rowOf(5));
    w->RunCommand("ToBill");
    EXPECT_EQ(listed, 1);
    listed = -1;
    g->setRow(g->Rows() - 1);
    w->RunCommand("ToBill");  // the totals row opens nothing
    EXPECT_EQ(listed, -1);
    suite::clsVzUniVch::setScript({});
}

// ---- voucher generation from the workbench ----------------------------------------------------

namespace {

// Lines of the demo year's receipts not yet vouchered: an inventory debit and a payables
// credit for each ledger row.
int seedFromDemoReceipts(db::Connection &c, const QString &table) {
    for (auto [kind, account, flag] : {std::tuple{"存货", "140301", 1}, {"对方", "220202", 2}})
        c.execute("INSERT INTO " + table +
                      " (bSel, cVouType, cVouTypeName, cVouCode, cDigest, strCodeType, strCodeTypeDis, cCode, cCodeName, "
                      "  iDebitPrice, iCreditPrice, iQvSubID, iRdsID, bCodeFlag, cInvCode, cVouDate, cSource, iOriVouID) "
                      "SELECT 1, s.cVouType, '采购入库单', s.cVouCode, '采购入库单', ?, ?, ?, ?, "
                      "  CASE WHEN ? = 1 THEN s.iAInPrice END, CASE WHEN ? = 2 THEN s.iAInPrice END, "
                      "  s.AutoID, s.ID, ?, s.cInvCode, '2024-03-31', 'Sub', s.iPZID "
                      "FROM Qv_Subsidiary s WHERE s.iYear = ? AND s.cVouType = '01' AND s.cPZID IS NULL",
                  {QString(kind), QString(kind), QString(account), QString(account), flag, flag, flag, kYear});
    return c.scalar("SELECT COUNT(*) FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '01' AND cPZID IS NULL", {kYear})
        .toInt();
}

int MakePz::openOnReceipts() {
    w = open();
    if (!w) return 0;
    g = w->Grid();
    table = pzlines::Create(sc());
    return seedFromDemoReceipts(sc(), table);
}

} // namespace

TEST_F(MakePz, OneToOneHandsTheLinesToTheLedgerVoucherWhoseSavesAreWrittenBackAndLeaveTheGrid) {
    ScriptedResponder r;
    const int docs = openOnReceipts();
    ASSERT_TRUE(w);
    ASSERT_GE(docs, 2);
    const int docCodes = c().scalar("SELECT COUNT(DISTINCT cVouCode) FROM " + table).toInt();
    ASSERT_TRUE(w->ReLoadGrid());
    bool granted = false;
    login->TaskExec("Qv3020", static_cast<int>(host::TaskMode::Register), 0, granted);

    ASSERT_TRUE(w->toolbar()->clickButton("OneToOne"));
    ASSERT_TRUE(w->voucherComponent()) << r.lastText().toStdString();
    auto *vw = controls::PzVoucherWindow::of(w->voucherComponent());
    ASSERT_TRUE(vw);
    EXPECT_EQ(vw->table()->rowCount(), docCodes);
    EXPECT_TRUE(w->busy());
    EXPECT_EQ(g->MousePointer(), 0);
    for (const char *key : {"Delete", "OneToOne", "AllToOne"}) EXPECT_FALSE(w->toolbar()->Button(key)->Enabled()) << key;
    // the workbench stays while the voucher window is open
    int cancel = 0, mode = 0;
    w->ExitForm(cancel, mode);
    EXPECT_EQ(cancel, 1);

    QTest::mouseClick(vw->saveAllButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.shown().size() == 1) << r.lastText().toStdString();  // only the refused close
    QStringList numbers;
    for (const auto &row : c().query("SELECT DISTINCT iNo_Id FROM dz_AccVouch ORDER BY iNo_Id").rows())
        numbers << row.value(0).toString();
    QStringList expected;
    for (int n = 1; n <= docCodes; ++n) expected << QString::number(n);
    EXPECT_EQ(numbers, expected);
    for (const auto &row : c().query("SELECT iNo_Id, sum(md), sum(mc) FROM dz_AccVouch GROUP BY iNo_Id").rows())
        EXPECT_NEAR(row.value(1).toDouble(), row.value(2).toDouble(), 0.001) << row.value(0).toInt();
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "iYear = ? AND cVouType = '01' AND cPZID IS NULL", {kYear}), 0);
    EXPECT_EQ(testdb::count(c(), table), 0);

    QPointer<controls::PzVoucherWindow> guard(vw);
    QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->voucherComponent());
    EXPECT_FALSE(w->busy());
    EXPECT_EQ(g->Rows(), 2);  // reloaded: the saved lines are gone
    EXPECT_TRUE(w->toolbar()->Button("Delete")->Enabled());
    // the voucher window is gone, and so are the lines: that is what the greyed commands say now
    for (const char *key : {"OneToOne", "AllToOne"})
        EXPECT_EQ(w->toolbar()->Button(key)->ToolTip(), messages::MessageService::instance().GetText("Y6.Qv.Pz.Why.NoLines")) << key;
    EXPECT_EQ(testdb::count(c(), "Oq_task", "cAuth_Id = 'Qv3020'"), 0);

    // closed, the workbench leaves no table of its session, the generation's interface table included
    const QString suffix = (host::SysInfo::stationName() + session().strSessionNo).toLower();
    w->RunCommand("Exit");
    QCoreApplication::processEvents();
    for (const QString &t : db::userTables(c())) EXPECT_FALSE(t.endsWith(suffix)) << t.toStdString();
}

TEST_F(MakePz, AllToOneRefusedByTheWriteBackShowsWhyStoresNothingAndKeepsTheLines) {
    ScriptedResponder r;
    openOnReceipts();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ReLoadGrid());
    const int lines = g->Rows() - 2;

    ASSERT_TRUE(w->toolbar()->clickButton("AllToOne"));
    ASSERT_TRUE(w->voucherComponent()) << r.lastText().toStdString();
    auto *vw = controls::PzVoucherWindow::of(w->voucherComponent());
    ASSERT_TRUE(vw);
    EXPECT_EQ(vw->table()->rowCount(), 1);
    EXPECT_TRUE(w->blnMerge);
    // another session vouchers one of the sources meanwhile
    c().execute("UPDATE Qv_Subsidiary SET cPZID = 'OTHER' WHERE AutoID = (SELECT min(iQvSubID) FROM " + table + ")");
    const QString before = c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ'").toString();
    const int ledger = testdb::count(c(), "dz_AccVouch");  // the demo's own vouchers
    r.clear();
    QTest::mouseClick(vw->saveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QStringList texts;
    for (const auto &s : r.shown()) texts << s.text;
    const auto &ms = messages::MessageService::instance();
    // the write-back's reason, with its error number, and the voucher window's refusal
    EXPECT_TRUE(texts.join('\n').contains(ms.GetTextWithArgs("Y6.Qv.Pz.SourceVouchered", {ms.GetText("Y6.Qv.Pz.Doc.Sub")})))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(testdb::count(c(), "dz_AccVouch"), ledger);
    // (the demo's direct shipments of November come with their vouchers)
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cPZID IS NOT NULL AND cPZID NOT IN ('OTHER', '记-0001', '记-0201') AND cPZID NOT LIKE '记-09%'"), 0);
    EXPECT_EQ(c().scalar("SELECT iCancelNo FROM Jq_CancelNo WHERE cType = 'PZ'").toString(), before);
    EXPECT_EQ(testdb::count(c(), table), lines);

    QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->busy());
    EXPECT_EQ(g->Rows(), lines + 2);  // the lines are still there to be corrected
}

TEST_F(MakePz, GenerationStopsOnAnUnbalancedGridOrALineWithoutAccount) {
    ScriptedResponder r;
    ASSERT_TRUE(openSeeded());
    const auto &ms = messages::MessageService::instance();
    const int ledger = testdb::count(c(), "dz_AccVouch");  // the demo's own vouchers
    // the seeded lines: debits 197.5, credits 167.5
    ASSERT_TRUE(w->toolbar()->clickButton("OneToOne"));
    EXPECT_EQ(r.lastText(), ms.GetText("Y6.Qv.DORVEL.03459"));
    EXPECT_EQ(g->MousePointer(), 0);
    EXPECT_FALSE(w->voucherComponent());

    // balanced, but every line lacks its account: the first line in table order is named
    sc().execute("UPDATE " + table + " SET iCreditPrice = 130 WHERE iQvSubID = 6");
    ASSERT_TRUE(w->ReLoadGrid());
    r.clear();
    ASSERT_TRUE(w->toolbar()->clickButton("AllToOne"));
    ASSERT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].text, ms.GetText("Y6.Qv.DORVEL.03300") + "1" + ms.GetText("Y6.Qv.DORVEL.03301"));
    EXPECT_EQ(g->TextMatrix(g->Row(), pz::ColQvSubID), "7");  // the first line inserted
    EXPECT_EQ(g->Col(), pz::ColCode);
    EXPECT_FALSE(w->voucherComponent());
    EXPECT_FALSE(w->busy());
    EXPECT_EQ(testdb::count(c(), "dz_AccVouch"), ledger);

    // an empty voucher type
    w->signBox()->setCurrentIndex(-1);
    r.clear();
    ASSERT_TRUE(w->toolbar()->clickButton("AllToOne"));
    EXPECT_EQ(r.lastText(), ms.GetText("Y6.Qv.DORVEL.03295"));
}

// A database error at any statement of a generation command, counted from the click, is shown
// in a box; the database is as it was and the workbench goes on working.
TEST_F(MakePz, AFailureAtAnyStatementOfAGenerationIsShownAndLeavesTheDatabaseAndTheWorkbenchAsTheyWere) {
    ScriptedResponder r;
    openOnReceipts();
    ASSERT_TRUE(w);
    // one document: the command runs once per statement
    sc().execute("DELETE FROM " + table + " WHERE cVouCode <> (SELECT min(cVouCode) FROM " + table + ")");
    ASSERT_TRUE(w->ReLoadGrid());
    const int rows = g->Rows();
    ASSERT_GT(rows, 2);
    // the voucher numbers are committed on purpose before the generation's unit of work
    const auto digest = [&] {
        failpoint::Digest dg = failpoint::digest(sc());
        dg.erase("jq_cancelno");
        return dg;
    };
    const auto closeVouchers = [&] {
        if (auto *vw = w->voucherComponent() ? controls::PzVoucherWindow::of(w->voucherComponent()) : nullptr) {
            QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
    };
    const auto usable = [&] {
        EXPECT_FALSE(w->busy());
        EXPECT_EQ(g->MousePointer(), 0);
        EXPECT_EQ(g->Rows(), rows);
        for (const char *key : {"Delete", "Select", "OneToOne", "AllToOne"}) EXPECT_TRUE(w->toolbar()->Button(key)->Enabled()) << key;
    };
    const failpoint::Digest before = digest();
    for (const char *command : {"OneToOne", "AllToOne"}) {
        SCOPED_TRACE(command);
        // the unarmed click, counted and undone
        sc().armFailpoint(0);
        sc().BeginTrans();
        const qint64 start = sc().statementCount();
        ASSERT_TRUE(w->toolbar()->clickButton(command));
        const qint64 count = sc().statementCount() - start;
        EXPECT_TRUE(w->voucherComponent()) << r.lastText().toStdString();
        closeVouchers();
        sc().RollbackTrans();
        ASSERT_TRUE(w->ReLoadGrid());
        ASSERT_EQ(failpoint::differences(before, digest()), QStringList());
        ASSERT_GT(count, 10);
        for (qint64 n = 1; n <= count; ++n) {
            r.clear();
            sc().armFailpoint(n);
            ASSERT_TRUE(w->toolbar()->clickButton(command)) << "statement " << n;
            const bool fired = sc().failpointFired();
            sc().armFailpoint(0);
            EXPECT_TRUE(fired) << "statement " << n;
            QStringList texts;
            for (const auto &box : r.shown()) texts << box.text;
            EXPECT_TRUE(texts.join('\n').contains("failpoint")) << "statement " << n << ": " << texts.join(" | ").toStdString();
            EXPECT_FALSE(sc().inTransaction()) << "statement " << n;
            closeVouchers();
            EXPECT_EQ(failpoint::differences(before, digest()), QStringList()) << "statement " << n;
            usable();
        }
    }
    // and the command then goes through
    r.clear();
    ASSERT_TRUE(w->toolbar()->clickButton("OneToOne"));
    ASSERT_TRUE(w->voucherComponent()) << r.lastText().toStdString();
    EXPECT_TRUE(controls::PzVoucherWindow::of(w->voucherComponent()));
    closeVouchers();
    usable();
}

// Lines not yet made into vouchers go with the window: Escape in a cell's editor ends only the
// edit, and every way of closing asks before the lines are dropped; Cancel keeps them.
TEST_F(MakePz, ClosingWithLinesAsksBeforeDroppingThem) {
    ASSERT_TRUE(openSeeded());
    const QPointer<frmMakePz> win(w);
    const int rows = g->Rows();
    ASSERT_GT(rows, 2);
    ScriptedResponder r;
    g->setRow(1);
    g->setCol(pz::ColCode);
    g->setFocus();
    w->ApplyLockRule(frmMakePz::LockRule::Full);
    typeText(g, QStringLiteral("6"));
    ASSERT_TRUE(editor());
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(g->editorWidget());
    ASSERT_TRUE(win && win->isVisible());
    EXPECT_TRUE(r.shown().isEmpty());

    const std::vector<std::function<void()>> closes = {[&] { QTest::keyClick(g, Qt::Key_Escape); }, [&] { win->close(); },
                                                       [&] { win->RunCommand("Exit"); }};
    for (size_t i = 0; i < closes.size(); ++i) {
        r.answer(messages::AnswerCancel);
        closes[i]();
        QCoreApplication::processEvents();
        ASSERT_TRUE(win && win->isVisible()) << i;
        ASSERT_EQ(r.shown().size(), qsizetype(i + 1));
        EXPECT_EQ(r.shown().last().text, messages::MessageService::instance().GetText("Y6.Qv.Close.DropWork"));
        EXPECT_EQ(r.shown().last().style, messages::OkCancel | messages::IconQuestion | messages::DefaultButton2);
        EXPECT_EQ(g->Rows(), rows);
        EXPECT_TRUE(db::tableExists(c(), table));
    }
    r.answer(messages::AnswerOk);
    win->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!win || !win->isVisible());
    EXPECT_EQ(r.shown().size(), 4);
    EXPECT_FALSE(db::tableExists(c(), table));
}

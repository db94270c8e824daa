// The itemized opening window as a person uses it: the entry with its rights, the filter and its
// callbacks, the three grids with their cascade, marks, pages and typed amounts, the toolbar's
// commands with their questions, messages and rights, and the splitter bars.
#include "ExampleWorkbook.h"
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestToolbar.h"

#include "controls/DocVouchList.h"
#include "controls/FileDialog.h"
#include "controls/PageDivider.h"
#include "db/Catalog.h"
#include "filter/FilterSrv.h"
#include "filter/ItemLedgerFilters.h"
#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "host/Users.h"
#include "itemopening/ClsSeedbook.h"
#include "itemopening/FrmKovin.h"
#include "itemopening/ModFXPub.h"
#include "itemopening/SeedbookFilter.h"
#include "itemopening/SeedbookTables.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using seedbook::FrmKovin;

// Every row of the tables, one sorted text each: what a failed command must leave as it was.
QStringList tableRows(db::Connection &c, std::initializer_list<const char *> tables) {
    QStringList out;
    for (const char *t : tables)
        for (const QVector<QVariant> &row : c.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t)).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << failpoint::renderValue(v);
            out << QString::fromLatin1(t) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    out.sort();
    return out;
}

void kvOption(db::Connection &c, const char *sys, const char *name, const char *value) {
    c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {sys, name});
    testdb::insert(c, "AccInformation", {{"cSysID", sys}, {"cName", name}, {"cValue", QString::fromUtf8(value)}});
}

void kvRow(db::Connection &c, const char *inv, double qty, double money, const QList<std::tuple<int, int, double>> &splits = {}) {
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvHead", "1403"}, {"bRdFlag", 1},
                                        {"bFlag", 0}, {"cInvCode", inv}, {"iAInQuantity", qty}, {"iAInPrice", money}});
    const int id = c.scalar(QStringLiteral("SELECT MAX(AutoID) FROM Qv_Subsidiary")).toInt();
    for (const auto &[item, detail, amount] : splits)
        testdb::insert(c, "Qv_Subsidiary_Item", {{"iSubID", id}, {"iItemID", item}, {"iItemDetailID", detail}, {"bRdFlag", 1}, {"iYear", 2026},
                                                 {"iMonth", 0}, {"iItemInQuantity", qty}, {"iItemInPrice", amount}});
}

// Openings of 2026 under itemized accounting from April: A1 10 / 100 split 60 + 40 on items
// 1 and 2, B2 5 / 50 unsplit; maps for both; January to March closed.
void kvFill(db::Connection &c) {
    testdb::writeCalendar(c, {2025, 2026});
    kvOption(c, "Vx", "iStrsQuanDecDgt", "0");
    kvOption(c, "Vx", "iStrsPriDecDgt", "3");
    kvOption(c, "Qv", "cValueStyle", "按仓库核算");
    kvOption(c, "Qv", "cEstimate", "单到回冲");
    kvOption(c, "Qv", "dFxStartDate", "2026-04-01");
    kvOption(c, "Qv", "dQvStartDate", "2026-04-01");
    testdb::insert(c, "Warehouse", {{"cWhCode", "01"}, {"cWhName", "原料库"}, {"cWhValueStyle", "全月平均法"}});
    testdb::insert(c, "ComputationUnit", {{"cComunitCode", "u1"}, {"cComUnitName", "件"}});
    testdb::insert(c, "Inventory", {{"cInvCode", "A1"}, {"cInvName", "钢板"}, {"cInvCCode", "01"}, {"cComunitCode", "u1"}});
    testdb::insert(c, "Inventory", {{"cInvCode", "B2"}, {"cInvName", "螺钉"}, {"cInvCCode", "02"}, {"cComunitCode", "u1"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "F1"}, {"cFxName", "主材料"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 2}, {"cFxCode", "F2"}, {"cFxName", "制造费用"}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 10}, {"iFxID", 1}, {"cInvCode", "A1"}, {"cAmoType", "0"}, {"fRCost", 7}, {"fRQuantity", 1}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 20}, {"iFxID", 2}, {"cInvCode", "A1"}, {"cAmoType", "1"}, {"cAmoID", "E1"}, {"fRCost", 3}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 40}, {"iFxID", 1}, {"cInvCode", "B2"}, {"cAmoType", "0"}, {"fRCost", 1}});
    testdb::insert(c, "Kj_CostExpDetail_Period", {{"cAmoID", "E1"}, {"cAmoType", "1"}, {"cAmoName", "电费"}, {"iPeriod", "202604"}});
    for (const char *inv : {"A1", "B2"}) {
        testdb::insert(c, "Inventory_Sub", {{"cInvSubCode", inv}});
        for (int month : {0, 4})
            testdb::insert(c, "Qv_Summary", {{"cInvCode", inv}, {"cWhCode", "01"}, {"iYear", 2026}, {"iMonth", month}, {"iDirect", 0}, {"iNum", 1}});
    }
    for (int m = 1; m <= 12; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", m < 4 ? 1 : 0}});
    kvRow(c, "A1", 10, 100, {{1, 10, 60}, {2, 20, 40}});
    kvRow(c, "B2", 5, 50);
    for (const char *user : {"demo", "other"}) {
        host::Users::addUser(c, QString::fromLatin1(user), QString::fromLatin1(user) + QStringLiteral("名"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c, QString::fromLatin1(user), {QStringLiteral("*")});
    }
}

struct KvWindow : ::testing::Test {
    testdb::Database d = testdb::seeded(QStringLiteral("kovin"), kvFill);
    db::ConnectionPtr conn{d.conn.get(), [](db::Connection *) {}};
    std::shared_ptr<host::HostLogin> login = logIn(conn, "demo");
    std::vector<db::ConnectionPtr> others;
    seedbook::ClsSeedbook entry;
    FrmKovin *w = nullptr;

    void TearDown() override {
        if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the module outlives the test: nothing of this database may stay in it
        seedbook::Fx().Login.reset();
        seedbook::Fx().Conn.reset();
        seedbook::Fx().QvPub.reset();
    }
    static std::shared_ptr<host::HostLogin> logIn(const db::ConnectionPtr &on, const char *user) {
        auto l = std::make_shared<host::HostLogin>();
        l->Login(on, QStringLiteral("001"), QStringLiteral("2026"), QString::fromLatin1(user), QStringLiteral("pw"), QDate(2026, 4, 15));
        l->setLanguageRegion(QStringLiteral("zh-CN"));
        return l;
    }
    db::Connection &c() { return *d.conn; }
    // The window through the entry, the filter answered by the steps given (OK at the end).
    FrmKovin *open(const std::function<void(filter::ScriptedFilter &)> &steps = {}) {
        filter::ScriptedFilter sf;
        if (steps) steps(sf);
        sf.ok();
        EXPECT_FALSE(entry.InitFXQC(login, nullptr, conn));
        w = qobject_cast<FrmKovin *>(entry.lastWindow());
        if (w) {
            w->resize(900, 600);
            w->activateWindow();
            QApplication::processEvents();
        }
        return w;
    }
    // Another user on a connection of their own; this process's session stays the test's.
    std::shared_ptr<host::HostLogin> otherLogin() {
        testdb::Database same{d.url, d.connect()};
        others.push_back(db::ConnectionPtr(same.conn.release()));
        const int session = host::SessionNumberSource::current();
        auto l = logIn(others.back(), "other");
        host::SessionNumberSource::setCurrent(session);
        return l;
    }
    // Whether a user on another connection may take the right now (taken back at once).
    bool otherMayTake(const char *right) {
        auto l = otherLogin();
        bool granted = false;
        l->TaskExec(QString::fromLatin1(right), static_cast<int>(host::TaskMode::Register), 0, granted);
        if (granted) l->TaskExec(QString::fromLatin1(right), static_cast<int>(host::TaskMode::Release), 0, granted);
        return granted;
    }
    QStringList column(controls::DocVouchList *g, const char *key) {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, g->GetColIndex(QString::fromLatin1(key)));
        return out;
    }
    void key(QWidget *target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        target->setFocus();
        QTest::keyClick(target, k, m);
        QApplication::processEvents();
    }
    // Types into the current cell's editor of the grid and commits with the key.
    void typeCell(controls::DocVouchList *g, int row, const char *colKey, const QString &text, Qt::Key commit = Qt::Key_Return) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g->setFocus();
        g->setRow(row);
        g->setCol(g->GetColIndex(QString::fromLatin1(colKey)));
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, commit);
        QApplication::processEvents();
    }
    double stored(const char *inv, int detail) {
        return c().scalar(QStringLiteral("SELECT SUM(i.iItemInPrice) FROM Qv_Subsidiary_Item i INNER JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID "
                                         "WHERE s.cInvCode = ? AND i.iItemDetailID = ?"),
                          {inv, detail})
            .toDouble();
    }
};

TEST_F(KvWindow, EntryTakesTheQueryRightAndTheWindowGivesItBackWithItsWorkArea) {
    messages::ScriptedResponder boxes;
    // a cancelled filter: no window, the right back
    {
        filter::ScriptedFilter sf;
        sf.cancel();
        EXPECT_FALSE(entry.InitFXQC(login, nullptr, conn));
    }
    EXPECT_FALSE(entry.opened());
    EXPECT_TRUE(otherMayTake("QvFX000101"));
    EXPECT_FALSE(seedbook::FxTaskExec(QStringLiteral("query"), false));
    EXPECT_EQ(seedbook::FxRightId(QStringLiteral("Print")), QString());

    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), messages::text("Y6.Qv.Y671.00202"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    EXPECT_FALSE(otherMayTake("QvFX000101"));
    // a second session is refused with one box naming the holder; no window, no costing helper
    {
        auto other = otherLogin();
        seedbook::ClsSeedbook second;
        filter::ScriptedFilter sf;
        sf.ok();
        EXPECT_FALSE(second.InitFXQC(other, nullptr, others.back()));
        EXPECT_FALSE(second.opened());
        EXPECT_EQ(sf.shown().size(), 0);
        EXPECT_EQ(seedbook::Fx().QvPub, nullptr);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith(messages::text("Y6.Qv.DORVEL.00857"))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("demo"))) << boxes.lastText().toStdString();
        seedbook::Fx().Login = login;
        seedbook::Fx().Conn = conn;
    }
    // an earlier helper stays when nothing is given
    QObject helper;
    EXPECT_FALSE(entry.InitParm(&helper));
    EXPECT_FALSE(entry.InitParm(nullptr));
    EXPECT_EQ(seedbook::Fx().KjHelper.data(), &helper);
    seedbook::Fx().KjHelper = nullptr;

    // closing gives the right back and drops the work area; the connection stays usable
    const QString area = seedbook::areaTable(QStringLiteral("Qv_AccountArea"));
    EXPECT_TRUE(db::tableExists(c(), area));
    w->close();
    w = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(otherMayTake("QvFX000101"));
    EXPECT_FALSE(db::tableExists(c(), area));
    EXPECT_FALSE(db::tableExists(c(), seedbook::ownTable(QStringLiteral("tmpQvChoose"))));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(*) FROM Qv_Subsidiary")).toInt(), 2);
}

TEST_F(KvWindow, FilterCallbacksFollowTheBasisAndTheYearsInUse) {
    seedbook::Fx().Login = login;
    seedbook::Fx().Conn = conn;
    seedbook::clsFilterControl cb;
    struct Case {
        const char *basis;
        bool warehouse, department;
    };
    for (const Case &k : {Case{"按部门核算", false, true}, Case{"按仓库核算", true, false}, Case{"按存货核算", true, false}, Case{"", true, false}}) {
        kvOption(c(), "Qv", "cValueStyle", k.basis);
        auto f = filter::FilterSrv::LoadFilter(login, QString::fromLatin1(filter::ItemOpeningId));
        ASSERT_NE(f, nullptr);
        f->Item(QStringLiteral("iYear"))->varValue = k.basis[0] ? QString() : QStringLiteral("2025");
        cb.CallBack_FilterInit(*f);
        EXPECT_EQ(f->Item(QStringLiteral("cWhCode"))->enabled, k.warehouse) << k.basis;
        EXPECT_EQ(f->Item(QStringLiteral("cDepCode"))->enabled, k.department) << k.basis;
        // an empty year takes the login's, a given one stays
        EXPECT_EQ(f->GetValue(QStringLiteral("iYear")), k.basis[0] ? QStringLiteral("2026") : QStringLiteral("2025"));
        EXPECT_EQ(f->Item(QStringLiteral("iYear"))->choiceCodes().size(), 2);
    }
    auto f = filter::FilterSrv::LoadFilter(login, QString::fromLatin1(filter::ItemOpeningId));
    f->SetValue(QStringLiteral("iYear"), QStringLiteral("1999"));
    cb.CallBack_ValueChange(QStringLiteral("IYEAR"), *f);  // only the exact key counts
    EXPECT_EQ(f->GetValue(QStringLiteral("iYear")), QStringLiteral("1999"));
    cb.CallBack_ValueChange(QStringLiteral("iYear"), *f);
    EXPECT_EQ(f->GetValue(QStringLiteral("iYear")), QStringLiteral("2026"));
    // the class is a bound, LIKE-escaped prefix
    f->SetValue(QStringLiteral("cInvCCode"), QStringLiteral("0_'%"));
    cb.CallBack_ValueChange(QStringLiteral("cInvCCode"), *f);
    const filter::SqlFragment ref = f->Item(QStringLiteral("cInvCode"))->referenceCondition();
    EXPECT_FALSE(ref.sql.contains(QStringLiteral("0_"))) << ref.sql.toStdString();
    ASSERT_EQ(ref.values.size(), 1);
    EXPECT_EQ(ref.values.first().toString(), db::likeStartsWith(QStringLiteral("0_'%")));
    bool cancel = false;
    cb.CallBack_FilterClick(*f, cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(KvWindow, AnInventoryTypedIntoTheFilterListsOnlyItsRows) {
    messages::ScriptedResponder boxes;
    // a quote in the value stays a value: nothing listed, nothing broken
    ASSERT_NE(open([](filter::ScriptedFilter &sf) { sf.type("cInvCode", "B2' OR '1'='1"); }), nullptr);
    EXPECT_EQ(w->VouchList1()->Rows(), 1);
    {
        filter::ScriptedFilter sf;
        sf.type("cInvCode", "B2").ok();
        w->DoToolbarCommand(QStringLiteral("tlbQuery"));
    }
    EXPECT_EQ(column(w->VouchList1(), "cInvCode"), QStringList{"B2"});
    // a cancelled filter keeps the rows
    {
        filter::ScriptedFilter sf;
        sf.cancel();
        w->DoToolbarCommand(QStringLiteral("tlbQuery"));
    }
    EXPECT_EQ(column(w->VouchList1(), "cInvCode"), QStringList{"B2"});
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(KvWindow, GridsFollowTheCurrentRowAndTypedAmountsReachTheStoredSplit) {
    messages::ScriptedResponder boxes;
    ASSERT_NE(open(), nullptr);
    auto *up = w->VouchList1(), *items = w->VouchList2(), *details = w->VouchList3();
    ASSERT_EQ(column(up, "cInvCode"), (QStringList{"A1", "B2"}));
    EXPECT_EQ(up->ColFormat(QStringLiteral("iQuantity")), QStringLiteral("#,##0."));
    EXPECT_EQ(up->ColFormat(QStringLiteral("iunitprice")), QStringLiteral("#,##0.000"));
    EXPECT_EQ(up->TotalText(QStringLiteral("iprice")).toDouble(), 150);
    EXPECT_EQ(up->TotalText(QStringLiteral("cDifPrice")).toDouble(), 50);
    // the first row is current and painted; its items and the first item's details below
    EXPECT_EQ(up->Row(), 1);
    EXPECT_EQ(up->CellBackColor(1, 1), FrmKovin::kMarked);
    EXPECT_EQ(column(items, "cfxCode"), (QStringList{"F1", "F2"}));
    EXPECT_EQ(column(details, "iItemDetailID"), QStringList{"10"});

    // the second item by key: its details follow, the highlight moves
    key(items, Qt::Key_Down);
    EXPECT_EQ(column(details, "iItemDetailID"), QStringList{"20"});
    EXPECT_EQ(items->CellBackColor(2, 1), FrmKovin::kMarked);
    EXPECT_EQ(items->CellBackColor(1, 1), FrmKovin::kWhite);

    // a detail amount typed and committed by Enter: stored, the same rows shown again
    typeCell(details, 1, "iPrice", QStringLiteral("30"));
    EXPECT_EQ(stored("A1", 20), 30);
    EXPECT_EQ(items->Row(), 2);
    EXPECT_EQ(column(details, "iItemDetailID"), QStringList{"20"});
    EXPECT_EQ(up->TotalText(QStringLiteral("cfxPrice")).toDouble(), 90);
    // text that is no amount: refused with a message, nothing saved, the old value stays
    boxes.clear();
    typeCell(details, 1, "iPrice", QStringLiteral("abc"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Sb.Win.NotAnAmount", {QStringLiteral("abc")}));
    EXPECT_EQ(stored("A1", 20), 30);
    EXPECT_EQ(details->TextMatrix(1, details->GetColIndex(QStringLiteral("iPrice"))).toDouble(), 30);
    // an item amount committed by Tab spreads over its details
    typeCell(items, 1, "cfxPrice", QStringLiteral("70"), Qt::Key_Tab);
    EXPECT_EQ(stored("A1", 10), 70);
    EXPECT_TRUE(otherMayTake("QvFX000102")) << "the input right was kept after an edit";

    // the second opening row: no items, both lower grids empty
    key(up, Qt::Key_Down);
    EXPECT_EQ(up->CellBackColor(2, 1), FrmKovin::kMarked);
    EXPECT_EQ(up->CellBackColor(1, 1), FrmKovin::kWhite);
    EXPECT_EQ(items->Rows(), 1);
    EXPECT_EQ(details->Rows(), 1);

    // Space marks the current row in the session's page table, Ctrl+A every row
    const QString choose = seedbook::ownTable(QStringLiteral("tmpQvChoose"));
    key(up, Qt::Key_Space);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT string_agg(cInvCode, ',') FROM %1 WHERE SelCol = '1'").arg(choose)).toString(), "B2");
    key(up, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE SelCol = '1'").arg(choose)).toInt(), 2);
    key(up, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE SelCol = '0'").arg(choose)).toInt(), 2);
}

TEST_F(KvWindow, SplitQuestionPostingAndCancelWithTheirMessagesButtonsAndRights) {
    messages::ScriptedResponder boxes;
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(testui::toolbarEnabled(w, "CostSpit"));
    EXPECT_TRUE(testui::toolbarEnabled(w, "Account"));
    EXPECT_FALSE(testui::toolbarEnabled(w, "UnAccount"));
    EXPECT_FALSE(testui::toolbarEnabled(w, "GetData"));
    // keys are exact for buttons; menu keys any case
    w->DoToolbarCommand(QStringLiteral("account"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // split data exists: the question, answered No, changes nothing and gives the right back
    boxes.answer(messages::AnswerNo);
    w->DoMenuCommand(QStringLiteral("costspitall"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, messages::text("Y6.Qv.Y671.00204"));
    EXPECT_EQ(boxes.shown().first().style, 292);
    EXPECT_EQ(stored("A1", 10), 60);
    EXPECT_TRUE(otherMayTake("QvFX000102"));

    // posting refused while B2 has no split
    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "Account"));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_NE(boxes.lastText(), messages::text("Y6.Qv.Y670.0412"));
    // the list then holds the row that does not add up
    EXPECT_EQ(column(w->VouchList1(), "cInvCode"), QStringList{"B2"});

    // Yes: every row split 7:3 from the maps, then the closing message
    boxes.clear();
    boxes.answer(messages::AnswerYes);
    w->DoMenuCommand(QStringLiteral("CostSpitAll").toLower());
    ASSERT_GE(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00238"));
    EXPECT_EQ(stored("A1", 10), 70);
    EXPECT_EQ(stored("B2", 40), 50);
    EXPECT_EQ(column(w->VouchList2(), "cfxCode"), QStringList{"F1"});

    // posting, the portal told, the buttons follow
    seedbook::cPortal::notices().clear();
    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "Account"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y670.0412"));
    EXPECT_EQ(seedbook::cPortal::notices().size(), 1);
    EXPECT_FALSE(testui::toolbarEnabled(w, "Account"));
    EXPECT_FALSE(testui::toolbarEnabled(w, "CostSpit"));
    EXPECT_TRUE(testui::toolbarEnabled(w, "UnAccount"));
    EXPECT_TRUE(w->VouchList2()->ReadOnly());
    EXPECT_TRUE(otherMayTake("QvFX000103"));

    // the cancel refused while another session holds the posting right
    auto holder = otherLogin();
    bool granted = false;
    holder->TaskExec(QStringLiteral("QvFX000103"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ASSERT_TRUE(granted);
    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "UnAccount"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(messages::text("Y6.Qv.DORVEL.00857")));
    EXPECT_TRUE(testui::toolbarEnabled(w, "UnAccount"));
    holder->TaskExec(QStringLiteral("QvFX000103"), static_cast<int>(host::TaskMode::Release), 0, granted);

    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "UnAccount"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Kovin.00739"));
    EXPECT_EQ(seedbook::cPortal::notices().size(), 2);
    EXPECT_TRUE(testui::toolbarEnabled(w, "Account"));
    EXPECT_FALSE(w->VouchList2()->ReadOnly());
}

TEST_F(KvWindow, AFailingStatementOfASplitFromTheWindowKeepsGridsAndDatabase) {
    messages::ScriptedResponder boxes;
    ASSERT_NE(open(), nullptr);
    // the tables a split writes, row by row
    const auto written = [&] { return tableRows(c(), {"Qv_Subsidiary_Item", "kj_tmpresult", "kj_tmpresult2"}); };
    const QStringList before = written();
    const QStringList shown = column(w->VouchList2(), "cfxPrice");
    boxes.answer(messages::AnswerYes);
    c().armFailpoint(20);
    w->DoMenuCommand(QStringLiteral("costspitall"));
    const bool fired = c().failpointFired();
    c().armFailpoint(0);
    ASSERT_TRUE(fired);
    EXPECT_FALSE(c().inTransaction());
    ASSERT_GE(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00238"));
    EXPECT_FALSE(boxes.shown().at(1).text.isEmpty());
    EXPECT_EQ(written(), before);
    EXPECT_EQ(column(w->VouchList2(), "cfxPrice"), shown);
    EXPECT_TRUE(otherMayTake("QvFX000102"));
}

TEST_F(KvWindow, AFailingStatementOfAPostingFromTheWindowKeepsGridsAndDatabase) {
    messages::ScriptedResponder boxes;
    ASSERT_NE(open(), nullptr);
    boxes.answer(messages::AnswerYes);
    w->DoMenuCommand(QStringLiteral("costspitall"));
    // what a posting writes: the summary lines, the year's flag and the split lines it rewrites
    const auto written = [&] { return tableRows(c(), {"Qv_Summary_Item", "AccInformation_Year", "Qv_Subsidiary_Item", "kj_tmpresult"}); };
    const QStringList before = written();
    const QStringList shown = column(w->VouchList2(), "cfxPrice");
    // early, middle and late statements of the posting
    for (int nth : {2, 12, 24}) {
        boxes.clear();
        c().armFailpoint(nth);
        ASSERT_TRUE(testui::clickToolbar(w, "Account"));
        const bool fired = c().failpointFired();
        c().armFailpoint(0);
        ASSERT_TRUE(fired) << nth;
        EXPECT_FALSE(c().inTransaction()) << nth;
        ASSERT_EQ(boxes.shown().size(), 1) << nth;
        EXPECT_NE(boxes.lastText(), messages::text("Y6.Qv.Y670.0412")) << nth;
        EXPECT_FALSE(boxes.lastText().isEmpty()) << nth;
        EXPECT_EQ(written(), before) << nth;
        EXPECT_EQ(column(w->VouchList2(), "cfxPrice"), shown) << nth;
        EXPECT_TRUE(testui::toolbarEnabled(w, "Account")) << nth;
        EXPECT_FALSE(testui::toolbarEnabled(w, "UnAccount")) << nth;
        EXPECT_TRUE(otherMayTake("QvFX000103")) << nth;
    }
    // and the same posting without the failure goes through
    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "Account"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y670.0412"));
}

TEST_F(KvWindow, PagesStopAtTheEdgesAndSplittersWithinTheirNeighbours) {
    messages::ScriptedResponder boxes;
    // 61 rows: two full pages of 30 and one row
    for (int i = 0; i < 59; ++i) kvRow(c(), "B2", 1, 1);
    ASSERT_NE(open(), nullptr);
    controls::PageDivider *pager = w->pager();
    auto *up = w->VouchList1();
    EXPECT_EQ(up->TotalRowCount(), 61);
    EXPECT_EQ(up->Rows(), 31);
    EXPECT_EQ(pager->PageCount(), 3);
    // a page beyond the last shows the last; Ctrl+PageDown at the end stays; page keys back
    auto *page = pager->findChild<QLineEdit *>(QStringLiteral("txtPage"));
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, QStringLiteral("9"));
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(w->vo()->PageCur1(), 3);
    EXPECT_EQ(up->Rows(), 2);
    key(up, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->vo()->PageCur1(), 3);
    key(up, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->vo()->PageCur1(), 2);
    EXPECT_EQ(up->Rows(), 31);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();

    // the horizontal bar: a move within both grids applies, one beyond the lower grid does not
    auto *bar1 = w->ZkFrame1();
    const int upper = up->height(), lower = w->VouchList2()->height(), top = bar1->y();
    QTest::mousePress(bar1, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseRelease(bar1, Qt::LeftButton, {}, QPoint(5, -20));
    EXPECT_EQ(up->height(), upper - 20);
    EXPECT_EQ(bar1->y(), top - 20);
    EXPECT_EQ(w->VouchList2()->height(), lower + 20);
    EXPECT_EQ(w->VouchList3()->y(), w->VouchList2()->y());
    QTest::mousePress(bar1, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseRelease(bar1, Qt::LeftButton, {}, QPoint(5, lower + 40));
    EXPECT_EQ(bar1->y(), top - 20);
    // a release without a press moves nothing
    QTest::mouseRelease(bar1, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(bar1->y(), top - 20);
    // the vertical bar
    auto *bar2 = w->ZkFrame2();
    const int left = w->VouchList2()->width(), right = w->VouchList3()->width();
    QTest::mousePress(bar2, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseRelease(bar2, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(w->VouchList2()->width(), left + 30);
    EXPECT_EQ(w->VouchList3()->width(), right - 30);
    QTest::mousePress(bar2, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseRelease(bar2, Qt::LeftButton, {}, QPoint(-left - 40, 5));
    EXPECT_EQ(w->VouchList2()->width(), left + 30);
}

// On the demo (itemized from April, its opening in the opening copy and posted) with no itemized
// business from April on (its April transfer's and May receipt's lines and its adjustments taken
// away): posting and its cancel are offered only in the itemized start month;
// there, once the posting is cancelled, the window fetches the opening from the ledger and imports
// the demo workbook picked in the file dialog, each with its message.
TEST(KvDemo, ButtonsFollowTheMonthAndTheWindowFetchesAndImportsTheDemoWorkbook) {
    constexpr int year = 2024;
    auto d = testdb::initialised(true, year, QStringLiteral("pw"));
    db::ConnectionPtr conn{d.conn.get(), [](db::Connection *) {}};
    d.conn->execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iYear = ? AND iMonth >= 4"), {year});
    d.conn->execute(QStringLiteral("DELETE FROM JustInVouchs WHERE ID IN (SELECT ID FROM JustInVouch WHERE cBusType = '分项调整')"));
    d.conn->execute(QStringLiteral("DELETE FROM JustInVouch WHERE cBusType = '分项调整'"));
    messages::ScriptedResponder boxes;
    QPointer<FrmKovin> w;
    const auto close = [&] {
        if (w) w->close();
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the module outlives the test: nothing of this database may stay in it
        seedbook::Fx().Login.reset();
        seedbook::Fx().Conn.reset();
        seedbook::Fx().QvPub.reset();
    };
    struct Guard {
        std::function<void()> atEnd;
        ~Guard() { atEnd(); }
    } guard{close};
    const auto open = [&](const QDate &day) {
        auto login = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(login->Login(conn, QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), QStringLiteral("pw"), day))
            << login->LastError().toStdString();
        seedbook::ClsSeedbook entry;
        filter::ScriptedFilter sf;
        sf.ok();
        EXPECT_FALSE(entry.InitFXQC(login, nullptr, conn));
        w = qobject_cast<FrmKovin *>(entry.lastWindow());
        return w != nullptr;
    };
    // December, the demo's costing month: the posted opening is only shown
    ASSERT_TRUE(open(QDate(year, 12, 30)));
    for (const char *key : {"Account", "UnAccount", "CostSpit", "GetData", "InputData"}) EXPECT_FALSE(testui::toolbarEnabled(w, key)) << key;
    EXPECT_TRUE(w->VouchList3()->ReadOnly());
    close();
    // April: the cancel, then everything but the cancel
    ASSERT_TRUE(open(QDate(year, 4, 30)));
    EXPECT_FALSE(testui::toolbarEnabled(w, "Account"));
    ASSERT_TRUE(testui::clickToolbar(w, "UnAccount"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Kovin.00739"));
    for (const char *key : {"Account", "CostSpit", "GetData", "InputData"}) EXPECT_TRUE(testui::toolbarEnabled(w, key)) << key;
    EXPECT_FALSE(testui::toolbarEnabled(w, "UnAccount"));
    EXPECT_FALSE(w->VouchList3()->ReadOnly());
    const int rows = w->VouchList1()->TotalRowCount();
    ASSERT_GT(rows, 0);

    boxes.clear();
    ASSERT_TRUE(testui::clickToolbar(w, "GetData"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00232"));
    EXPECT_EQ(w->VouchList1()->TotalRowCount(), rows);

    QTemporaryDir dir;
    const QString file = copyExampleWorkbook(dir);
    ASSERT_FALSE(file.isEmpty());
    QByteArray original;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    controls::FileDialog::setChooser([&](const QString &) { return file; });
    boxes.clear();
    const bool clicked = testui::clickToolbar(w, "InputData");
    controls::FileDialog::setChooser({});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00224"));
    // each row's outcome is written into the workbook
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_NE(after.readAll(), original);
}

} // namespace

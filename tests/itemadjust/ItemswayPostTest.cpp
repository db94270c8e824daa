// Posting, attachments and printing of the itemized adjustment voucher on a small account: two
// vouchers in warehouse W1 (department D1), one with item rows on two inventories (I01 counts
// free item 1 and its batch, I02 counts nothing), one without item rows.
#include "Failpoint.h"
#include "ItemswayWindowSupport.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestUi.h"

#include "controls/FileDialog.h"
#include "host/Users.h"
#include "itemadjust/ClsProjAdjust.h"
#include "itemadjust/FrmProjAdjust.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"
#include "messages/MessageService.h"
#include "voucherform/ctlVoucher.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace itemsway;
using testdb::insert;

// Answers the next modal window once it is up (the key that opens it runs the event loop first).
void whenModal(std::function<void(QWidget *)> answer) {
    // Allocated on the heap because it outlives this call. It keeps ticking every 5 ms until a
    // modal widget is active, so this function has to be called before the key or click that opens
    // the dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m) return;
        // Stopped before answering: the answer may open a further dialog with its own event loop,
        // where a running timer would fire again and answer twice. deleteLater is used because
        // this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        answer(m);
    });
    timer->start(5);
}

// Seeds the account that reopen() builds for each fixture. The expected sums in the tests are
// worked out from these figures, so changing a price or quantity here means recalculating them.
void seedPosting(db::Connection &c) {
    host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo名"), QStringLiteral("pw"), 1000);
    host::Users::grantFunctions(c, QStringLiteral("demo"), {QStringLiteral("*")});
    // A second user for the window tests, where another session has to hold a right that demo then
    // asks for.
    host::Users::addUser(c, QStringLiteral("other"), QStringLiteral("other名"), QStringLiteral("pw"), 1000);
    host::Users::grantFunctions(c, QStringLiteral("other"), {QStringLiteral("*")});
    c.execute("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', '001')");
    // Twelve monthly periods, of which January and February carry bFlag_Qv = 1. March, the period
    // that reopen() sets, has 0.
    for (int m = 1; m <= 12; ++m) {
        // The period ends one day before the next month begins, so month lengths need no table:
        // 2024-02-01 plus a month is 2024-03-01, less a day is 2024-02-29.
        const QDate b(2024, m, 1);
        insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2024}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}});
        insert(c, "Dz_mend", {{"iYear", 2024}, {"iPeriod", m}, {"bFlag_Qv", m <= 2 ? 1 : 0}});
    }
    insert(c, "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", 2024}, {"cValue", "1"}});
    insert(c, "Warehouse", {{"cWhCode", "W1"}, {"cWhName", "一库"}, {"cDepCode", "D1"}});
    insert(c, "Inventory", {{"cInvCode", "I01"}, {"cInvName", "钢板"}, {"bCheckFree1", 1}, {"bCheckBatch", 1}});
    insert(c, "Inventory", {{"cInvCode", "I02"}, {"cInvName", "毛巾"}});
    // The voucher's own department is D9 while its warehouse belongs to D1. Under the department
    // basis the summary tests match a row on D1, so the two must stay different for that to prove
    // anything.
    insert(c, "JustInVouch", {{"ID", 101}, {"cJVCode", "FX-1"}, {"cVouchType", "21"}, {"cBusType", "分项调整"}, {"dJVDate", "2024-03-05"},
                              {"cWhCode", "W1"}, {"cDepCode", "D9"}, {"cRdCode", "R1"}, {"cJVMemo", "备注"}, {"cMaker", "demo名"}});
    insert(c, "JustInVouch", {{"ID", 102}, {"cJVCode", "FX-2"}, {"cVouchType", "21"}, {"cBusType", "分项调整"}, {"dJVDate", "2024-03-06"},
                              {"cWhCode", "W1"}, {"cMaker", "demo名"}});
    struct L {
        int autoId, id;
        const char *code, *inv, *free1, *free2, *batch;
        double price;
    };
    for (const L l : {L{1011, 101, "FX-1", "I01", "A", "x", "B1", 100}, L{1012, 101, "FX-1", "I01", "A", "y", "B1", 50},
                      L{1013, 101, "FX-1", "I02", "Z", "", "Q", 30}, L{1021, 102, "FX-2", "I02", "", "", "", 20}})
        insert(c, "JustInVouchs", {{"AutoID", l.autoId}, {"ID", l.id}, {"cJVCode", l.code}, {"cInvCode", l.inv}, {"cFree1", l.free1},
                                   {"cFree2", l.free2}, {"cJVBatch", l.batch}, {"iJVPrice", l.price}});
    struct I {
        int line, detail;
        double price, qty;
    };
    for (const I i : {I{1011, 11, 60, 5}, I{1011, 12, 40, 3}, I{1012, 11, 50, 2}, I{1013, 11, 30, 1}})
        insert(c, "Qv_JustInvouchs_Item", {{"iJustAutoID", i.line}, {"iItemID", 1}, {"iItemDetailID", i.detail}, {"iPrice", i.price},
                                           {"iquantity", i.qty}});
}

// Fixture for posting without a window: it owns the test database, a logged-in session in Module()
// and a ProjectAdjustVO on March 2024. Tests set the costing basis, load a voucher, post it and
// compare tables as text.
class ItemswayPost : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // A fresh copy of the account with a new login and view object.
    void reopen() {
        // The old view object and the module state hold the previous connection, so both are
        // dropped before the database below is replaced.
        vo.reset();
        Module() = {};
        d = testdb::seeded(QStringLiteral("itemswaypost"), seedPosting);
        // The deleter does nothing because d owns the connection. conn and every copy of it are
        // therefore borrowed and must be gone before d is.
        conn = db::ConnectionPtr(d.conn.get(), [](db::Connection *) {});
        Module().Login = logIn(conn, QStringLiteral("demo"));
        Module().Conn = conn;
        // Boxes raised by the module go through the message service, where the window tests read
        // them back from a ScriptedResponder.
        Module().ShowBox = [](const QString &text, int style, const QString &title) {
            return messages::MessageService::instance().ShowBox(text, style, title);
        };
        vo = std::make_unique<ProjectAdjustVO>();
        vo->setConn(conn);
        vo->setProperty("CardNum", QStringLiteral("Qv52"));
        // Period 3 of 2024 agrees with the default login date 2024-03-15. The guard test sets 4 to
        // make the two disagree.
        vo->setProperty("CurPeriod", 3);
        vo->setProperty("CurPeriodYear", 2024);
    }
    // Module() outlives the fixture, so its login and borrowed connection are cleared before d
    // closes the real one.
    void TearDown() override { Module() = {}; }

    static std::shared_ptr<host::HostLogin> logIn(const db::ConnectionPtr &on, const QString &user, QDate day = QDate(2024, 3, 15)) {
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value. A failed login is thus reported but still returned.
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(on, QStringLiteral("001"), QStringLiteral("2024"), user, QStringLiteral("pw"), day)) << l->LastError().toStdString();
        return l;
    }
    db::Connection &c() { return *d.conn; }
    // Sets the costing basis. The old setting is deleted first so that repeated calls, as in the
    // loop over the bases, leave exactly one row.
    void basis(const char *style) {
        c().execute("DELETE FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'cValueStyle'");
        insert(c(), "AccInformation", {{"cSysID", "Qv"}, {"cName", "cValueStyle"}, {"cValue", QString::fromUtf8(style)}});
    }
    // Loads the voucher with this code and posts it. Account() works on what LoadData put into vo,
    // so CurID has to be set before the load; tests that change data between load and posting do
    // the steps themselves.
    bool post(const char *code) {
        vo->setProperty("CurID", QString::fromLatin1(code));
        vo->LoadData(5);
        return vo->Account();
    }
    // Turns a result into text for one comparison: cells joined by a bar, a line break after each
    // row, no rows giving an empty string. Null becomes ~ and an empty string stays empty, so
    // "A||R1" and "A|~|R1" tell the two apart.
    QString rows(const QString &sql) {
        QString out;
        for (const auto &row : c().query(sql).rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
            out += cells.join(u'|') + u'\n';
        }
        return out;
    }
    // Every table posting writes, as text.
    QString written() {
        // Each table is read in key order so that two snapshots of the same data are equal. Of the
        // voucher itself only zkts and the posting marks are included; a test that changes another
        // column, such as the memo, has to add it to the snapshot.
        return rows("SELECT * FROM Qv_Subsidiary ORDER BY AutoID") + rows("SELECT * FROM Qv_Subsidiary_Item ORDER BY AutoID") +
               rows("SELECT * FROM Qv_Summary ORDER BY AutoID") + rows("SELECT * FROM Qv_Summary_Item ORDER BY AutoID") +
               rows("SELECT ID, zkts FROM JustInVouch ORDER BY ID") + rows("SELECT AutoID, cbAccounter, dKeepDate FROM JustInVouchs ORDER BY AutoID") +
               rows("SELECT * FROM VoucherAccessories ORDER BY AutoID");
    }
    // Adds a summary row for I01 in March with zero amounts, changed or extended by the columns in
    // r, and returns its AutoID. The id is read back as the highest one, which relies on new rows
    // getting rising ids.
    int summaryRow(const testdb::Row &r) {
        testdb::Row row{{"iYear", 2024}, {"iMonth", 3}, {"cInvCode", "I01"}, {"iOMoney", 0}, {"iMoney", 0}};
        testdb::overrideColumns(row, r);
        insert(c(), "Qv_Summary", row);
        return c().scalar(QStringLiteral("SELECT MAX(AutoID) FROM Qv_Summary")).toInt();
    }

    // Members are destroyed in reverse order: first vo, then the borrowed conn, then the database
    // that owns the connection. Reordering these declarations would break that.
    testdb::Database d;
    db::ConnectionPtr conn;
    std::unique_ptr<ProjectAdjustVO> vo;
};

// ---- posting ------------------------------------------------------------------------------------

TEST_F(ItemswayPost, PostingWritesLedgerItemRowsSummariesAndMarks) {
    basis("按仓库核算");
    // Starts with amounts other than zero so that adding can be told from overwriting: 10 + 150 =
    // 160 issued and 90 - 150 = -60 left.
    const int i01 = summaryRow({{"cWhCode", "W1"}, {"cFree1", "A"}, {"cBatchQv", "B1"}, {"iOMoney", 10}, {"iMoney", 90}});
    // Detail 11 receives 60 + 50 from the two I01 lines, so 1 becomes 111 and 9 becomes -101. Its
    // quantities move by 5 + 2: 1 becomes 8 and 4 becomes -3.
    insert(c(), "Qv_Summary_Item", {{"iSumID", i01}, {"iItemDetailID", 11}, {"iItemID", 1}, {"iYear", 2024}, {"iMonth", 3}, {"iOMoney", 1},
                                    {"iMoney", 9}, {"iONum", 1}, {"iNum", 4}});
    ASSERT_TRUE(post("FX-1")) << vo->ErrorMessage().toStdString();

    // one money-only issue row per line, free items and batch as stored
    EXPECT_EQ(rows("SELECT bRdFlag, cVouType, bMoneyFlag, cInvCode, iOutCost, CAST(iAOutPrice AS INTEGER), cWhCode, dVouDate, cDepCode, cBusType, "
                   "cVouCode, iPZID, ID, JustID, bFlag, bSale, cMemo, dKeepDate, iMonth, iYear, cAccounter, cMaker, cFree1, cFree2, cRdCode, cBatchQv "
                   "FROM Qv_Subsidiary ORDER BY ID"),
              QStringLiteral("0|21|1|I01|~|100|W1|2024-03-05|~|分项调整|FX-1|101|1011|1011|0|0|备注|2024-03-15|3|2024|demo名|demo名|A|x|R1|B1\n"
                             "0|21|1|I01|~|50|W1|2024-03-05|~|分项调整|FX-1|101|1012|1012|0|0|备注|2024-03-15|3|2024|demo名|demo名|A|y|R1|B1\n"
                             "0|21|1|I02|~|30|W1|2024-03-05|~|分项调整|FX-1|101|1013|1013|0|0|备注|2024-03-15|3|2024|demo名|demo名|Z||R1|Q\n"));
    // The item rows hang on the ledger row's AutoID through iSubID, so the join also proves that
    // each was written under its own line.
    EXPECT_EQ(rows("SELECT S.ID, T.iItemDetailID, T.iItemID, CAST(T.iItemOutQuantity AS INTEGER), CAST(T.iItemOutPrice AS INTEGER), "
                   "T.iItemInPrice, T.bRdFlag, T.iMonth, T.iYear FROM Qv_Subsidiary_Item T JOIN Qv_Subsidiary S ON S.AutoID = T.iSubID "
                   "ORDER BY S.ID, T.iItemDetailID"),
              QStringLiteral("1011|11|1|5|60|~|0|3|2024\n1011|12|1|3|40|~|0|3|2024\n1012|11|1|2|50|~|0|3|2024\n1013|11|1|1|30|~|0|3|2024\n"));
    // the two I01 lines on their one row; I02 counts no free item or batch and gets a new row
    EXPECT_EQ(rows("SELECT cInvCode, cWhCode, cDepCode, cFree1, cBatchQv, CAST(iOMoney AS INTEGER), CAST(iMoney AS INTEGER), iDirect, bManual "
                   "FROM Qv_Summary ORDER BY AutoID"),
              QStringLiteral("I01|W1|~|A|B1|160|-60|0|~\nI02|W1|~|||30|-30|0|0\n"));
    // Detail 11 of I01 updates the row placed above, whose iIMoney stays null. Detail 12 and the
    // row for I02 are new and start with 0 there, which is why the last column differs.
    EXPECT_EQ(rows("SELECT S.cInvCode, Q.iItemDetailID, CAST(Q.iOMoney AS INTEGER), CAST(Q.iMoney AS INTEGER), CAST(Q.iONum AS INTEGER), "
                   "CAST(Q.iNum AS INTEGER), CAST(Q.iIMoney AS INTEGER) FROM Qv_Summary_Item Q JOIN Qv_Summary S ON S.AutoID = Q.iSumID "
                   "ORDER BY S.cInvCode, Q.iItemDetailID"),
              QStringLiteral("I01|11|111|-101|8|-3|~\nI01|12|40|-40|3|-3|0\nI02|11|30|-30|1|-1|0\n"));
    // All three lines get the poster's name and the login date, not the voucher date 2024-03-05.
    EXPECT_EQ(rows("SELECT cbAccounter, dKeepDate FROM JustInVouchs WHERE cJVCode = 'FX-1' ORDER BY AutoID"),
              QStringLiteral("demo名|2024-03-15\n").repeated(3));
    EXPECT_EQ(c().scalar("SELECT zkts FROM JustInVouch WHERE ID = 101").toInt(), 2);
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM JustInVouchs WHERE cbAccounter IS NOT NULL").toInt(), 3) << "FX-2 untouched";

    // posted once: the reloaded voucher is offered no posting and a second one is refused
    vo->LoadData(5);
    // The reload matters: it brings the posting marks just written into vo, and CanAccount is
    // asked about that state.
    EXPECT_FALSE(vo->CanAccount());
    EXPECT_FALSE(vo->Account());
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.DORVEL.08018"));

    // a voucher without item rows moves the summary row just made and writes no item rows
    ASSERT_TRUE(post("FX-2")) << vo->ErrorMessage().toStdString();
    // One ledger row joins the three of FX-1. The item tables keep their counts: four ledger item
    // rows, and three summary item rows (details 11 and 12 of I01, 11 of I02).
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 4);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_Item"), 4);
    EXPECT_EQ(testdb::count(c(), "Qv_Summary_Item"), 3);
    // FX-2 adds its 20 to the 30 that FX-1 left on the I02 row, instead of opening another row.
    EXPECT_EQ(rows("SELECT CAST(iOMoney AS INTEGER) FROM Qv_Summary WHERE cInvCode = 'I02'"), QStringLiteral("50\n"));
}

// One line (I01, free item A, batch B1, 100 split in one item row) under each basis against each
// state of the month's summary: the amount lands on exactly one row, never a direct-shipment row.
TEST_F(ItemswayPost, SummaryStatesUnderEachBasisTakeTheAmountOnce) {
    c().execute("DELETE FROM JustInVouchs WHERE AutoID IN (1012, 1013)");
    c().execute("DELETE FROM Qv_JustInvouchs_Item WHERE iJustAutoID <> 1011 OR iItemDetailID <> 11");
    c().execute("UPDATE Qv_JustInvouchs_Item SET iPrice = 100");
    // For each basis, the key of a row it has to accept. The last one, by inventory, gets a
    // foreign warehouse and department on purpose: neither may keep the row from matching.
    const struct Basis {
        const char *style;
        testdb::Row key;  // a row's key that this basis matches
    } bases[] = {{"按仓库核算", {{"cWhCode", "W1"}}}, {"按部门核算", {{"cDepCode", "D1"}}}, {"按存货核算", {{"cWhCode", "OTHER"}, {"cDepCode", "D7"}}}};
    // Exact has a matching row with an item row, EmptyFrees a row lacking the counted free item
    // and batch, None no row at all, and Direct a row that matches but for iDirect = 1.
    enum State { Exact, EmptyFrees, None, Direct };
    for (const Basis &b : bases) {
        for (const State s : {Exact, EmptyFrees, None, Direct}) {
            SCOPED_TRACE(std::string(b.style) + " state " + std::to_string(s));
            // Each round starts with empty ledgers and summaries, so that counts and sums speak
            // for one posting.
            for (const char *t : {"Qv_Subsidiary", "Qv_Subsidiary_Item", "Qv_Summary", "Qv_Summary_Item"}) c().execute(QStringLiteral("DELETE FROM ") + t);
            // Without clearing the marks, the second round would be refused because the line is
            // already posted.
            c().execute("UPDATE JustInVouchs SET cbAccounter = NULL, dKeepDate = NULL");
            basis(b.style);
            testdb::Row row = b.key;
            // Ids of the prepared row: expected when it must take the amount, untouched when it
            // must not. Zero means there is no such row, and the checks below branch on that.
            int expected = 0, untouched = 0;
            if (s == Exact || s == Direct) testdb::overrideColumns(row, {{"cFree1", "A"}, {"cBatchQv", "B1"}});
            if (s == Direct) testdb::overrideColumns(row, {{"iDirect", 1}});
            if (s == EmptyFrees) testdb::overrideColumns(row, {{"cFree2", ""}});  // null free item 1 and batch, empty 2
            if (s == Exact) expected = summaryRow(row);
            if (s == EmptyFrees || s == Direct) untouched = summaryRow(row);
            // The item row has no amounts yet. The final count of one shows that posting filled
            // this row rather than adding a second.
            if (s == Exact) insert(c(), "Qv_Summary_Item", {{"iSumID", expected}, {"iItemDetailID", 11}, {"iItemID", 1}, {"iYear", 2024}, {"iMonth", 3}});
            ASSERT_TRUE(post("FX-1")) << vo->ErrorMessage().toStdString();
            // Prepared rows start at zero, so the row that took the posting shows exactly 100
            // issued and -100 left. One match here and a total of 100 below rule out a double or
            // split booking.
            const QString taken = rows("SELECT AutoID, cFree1, cBatchQv, iDirect FROM Qv_Summary WHERE iOMoney = 100 AND iMoney = -100");
            EXPECT_EQ(taken.count(u'\n'), 1) << taken.toStdString();
            EXPECT_EQ(c().scalar("SELECT SUM(iOMoney) FROM Qv_Summary").toInt(), 100);
            // With no usable row, the new one must carry the line's free item A and batch B1 and
            // iDirect 0.
            if (expected) EXPECT_TRUE(taken.startsWith(QString::number(expected) + u'|')) << taken.toStdString();
            else EXPECT_TRUE(taken.endsWith(QStringLiteral("|A|B1|0\n"))) << taken.toStdString();
            if (untouched) EXPECT_EQ(c().scalar("SELECT iOMoney FROM Qv_Summary WHERE AutoID = ?", {untouched}).toInt(), 0);
            EXPECT_EQ(rows("SELECT CAST(Q.iOMoney AS INTEGER), CAST(Q.iONum AS INTEGER) FROM Qv_Summary_Item Q JOIN Qv_Summary S ON S.AutoID = Q.iSumID "
                           "WHERE S.iOMoney = 100"),
                      QStringLiteral("100|5\n"));
            EXPECT_EQ(testdb::count(c(), "Qv_Summary_Item"), 1);
        }
    }
    // empty equals null: an inventory that counts no free item meets a row with null ones
    c().execute("UPDATE JustInVouchs SET cbAccounter = NULL, cInvCode = 'I02'");
    // The basis is still the last of the loop, by inventory. The line keeps A and B1, but as I02
    // counts neither they are compared as empty, which has to match the nulls of the row made
    // next.
    c().execute("DELETE FROM Qv_Summary");
    const int plain = summaryRow({{"cInvCode", "I02"}});
    ASSERT_TRUE(post("FX-1")) << vo->ErrorMessage().toStdString();
    // Still one row, so the null columns were accepted as equal to empty and no second row was
    // opened.
    EXPECT_EQ(testdb::count(c(), "Qv_Summary"), 1);
    EXPECT_EQ(c().scalar("SELECT iOMoney FROM Qv_Summary WHERE AutoID = ?", {plain}).toInt(), 100);
}

// Each case loads FX-1, spoils one precondition and expects Account() to return false with that
// guard's message and leave the tables as the case arranged them.
TEST_F(ItemswayPost, GuardsRefuseWithTheirMessageAndWriteNothing) {
    struct Case {
        const char *what;
        std::function<void()> arrange;  // after the voucher was loaded
        QString message;
    };
    // The message names the latest posting date found, 2024-03-16, one day after the login date
    // that would be used for posting.
    const QString latest = messages::text("Y6.Qv.DORVEL.APP.02011126", {QStringLiteral("2024-03-16")});
    const Case cases[] = {
        {"changed by another session", [&] { c().execute("UPDATE JustInVouch SET zkts = zkts + 1 WHERE ID = 101"); }, messages::text("Y6.Qv.Y671.00194")},
        {"deleted since loaded", [&] { c().execute("DELETE FROM JustInVouch WHERE ID = 101"); }, messages::text("Y6.Qv.Y671.00194")},
        {"emptied since loaded", [&] { c().execute("DELETE FROM JustInVouchs WHERE ID = 101"); }, messages::text("Y6.Qv.Y671.00194")},
        {"a line lost since loaded", [&] { c().execute("DELETE FROM JustInVouchs WHERE AutoID = 1013"); }, messages::text("Y6.Qv.Y671.00194")},
        {"a line posted", [&] { vo->MianBE()->JustInVouchss().front().second->Fileds().set("cbaccounter", "x"); }, messages::text("Y6.Qv.DORVEL.08018")},
        {"another costing period", [&] { vo->setProperty("CurPeriod", 4); }, messages::text("Y6.Qv.Y671.0098")},
        {"before the latest posting date", [&] { insert(c(), "Qv_EnSubsidiary", {{"iYear", 2024}, {"iMonth", 3}, {"dKeepDate", "2024-03-16"}}); }, latest},
        {"closed month", [&] { summaryRow({{"cWhCode", "W1"}, {"iperiod", 1}}); }, messages::text("Y6.Qv.DORVEL.07178")},
        {"closed month in another period",
         [&] {
             // Both the wrong period and the closed month apply here, and the closed month's
             // message is expected. This fixes the order of the two guards.
             vo->setProperty("CurPeriod", 4);
             summaryRow({{"cWhCode", "W1"}, {"iMonth", 4}, {"iperiod", 1}});
         },
         messages::text("Y6.Qv.DORVEL.07178")},
    };
    basis("按仓库核算");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // each case's arrangement is undone with the level it runs in
        c().BeginTrans();
        // The rollback at the end of a case restores the tables but not vo, so period and code are
        // set again and the voucher is reloaded. Otherwise period 4 or the mark set on the loaded
        // line would leak into the next case.
        vo->setProperty("CurPeriod", 3);
        vo->setProperty("CurID", QStringLiteral("FX-1"));
        vo->LoadData(5);
        k.arrange();
        // Taken after the arrangement, since some cases change these tables themselves.
        const QString arranged = written();
        EXPECT_FALSE(vo->Account());
        EXPECT_EQ(vo->ErrorMessage(), k.message);
        EXPECT_EQ(written(), arranged);
        c().RollbackTrans();
        // A refused posting must not leave a transaction level of its own open; after the single
        // rollback nothing may remain.
        EXPECT_FALSE(c().inTransaction());
    }
    // the latest date itself passes, over both ledgers
    insert(c(), "Qv_Subsidiary", {{"iYear", 2024}, {"iMonth", 3}, {"dKeepDate", "2024-03-15"}});
    // The last case left the period at 4.
    vo->setProperty("CurPeriod", 3);
    vo->LoadData(5);
    // The ledger's latest date, 2024-03-15, equals the login date, so the guard refuses earlier
    // days only.
    EXPECT_TRUE(vo->CanAccount());
    EXPECT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
}

// Posts once to count the statements, rolls that back, then posts again with the first, second and
// each further statement failing, and expects false, no open transaction and unchanged tables
// every time.
TEST_F(ItemswayPost, AFailingStatementOfThePostingChangesNothing) {
    basis("按部门核算");
    // This row and its item row make the I01 lines take the update path, while I02 finds no row
    // and is inserted, so failures hit both paths.
    const int row = summaryRow({{"cDepCode", "D1"}, {"cFree1", "A"}, {"cBatchQv", "B1"}});
    insert(c(), "Qv_Summary_Item", {{"iSumID", row}, {"iItemDetailID", 11}, {"iItemID", 1}, {"iYear", 2024}, {"iMonth", 3}});
    vo->setProperty("CurID", QStringLiteral("FX-1"));
    vo->LoadData(5);
    const QString before = written();
    c().armFailpoint(0);
    const qint64 start = c().statementCount();
    // The measured posting runs inside an outer transaction so that it can be undone and the loop
    // starts from the same data.
    c().BeginTrans();
    ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
    const qint64 statements = c().statementCount() - start;
    EXPECT_NE(written(), before);
    c().RollbackTrans();
    EXPECT_EQ(written(), before);
    // Keeps the loop from passing with next to nothing to fail.
    EXPECT_GT(statements, 10);
    for (qint64 n = 1; n <= statements; ++n) {
        c().armFailpoint(n);
        bool ok = true;
        try {
            // The voucher is not reloaded between attempts. A failed posting must therefore leave
            // vo fit for another try; if it kept posting marks, a guard would refuse early and the
            // failpoint would not be reached.
            ok = vo->Account();
        } catch (const std::exception &) {
            ok = false;  // the guards' reads reach the caller
        }
        // Proves that the nth statement was really reached, so that the false below comes from the
        // failure and not from an earlier refusal.
        EXPECT_TRUE(c().failpointFired()) << n;
        c().armFailpoint(0);
        EXPECT_FALSE(ok) << n;
        EXPECT_FALSE(c().inTransaction()) << n;
        EXPECT_EQ(written(), before) << n;
    }
}

// ---- attachments ----------------------------------------------------------------------------------

TEST_F(ItemswayPost, AttachmentListsReplaceTheirElementAndAServerErrorFailsTheSave) {
    voucherform::ctlVoucher card;
    // Attachments are filed under the card number and the value of the named header field, here
    // the voucher code.
    card.setAccessoryOwner(QStringLiteral("Qv52"), QStringLiteral("cjvcode"));
    vo->setProperty("CurID", QStringLiteral("FX-1"));
    vo->LoadData(5);
    card.setVoucherDataXML(vo->HeadDom(), vo->BodyDom());
    // unchanged list: an empty element, nothing sent
    ASSERT_TRUE(vo->AddAccessoriesInfo(&card));
    ASSERT_TRUE(vo->Save(QStringLiteral("1"))) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(testdb::count(c(), "VoucherAccessories"), 0);

    // the newest list replaces the element, and a stored voucher keeps its list under its code
    vo->LoadData(5);
    card.setVoucherState(1);
    card.setAccessories({});
    // Fills the card's list from scratch through its own dialog, adding one file per showing. The
    // chooser stands in for the file dialog and hands out the next name on each call.
    const auto choose = [&](const QStringList &files) {
        card.setAccessories({});
        controls::FileDialog::setChooser([files, i = 0](const QString &) mutable { return files.value(i++); });
        for (int k = 0; k < files.size(); ++k) {
            // Queued before showFiles(), which blocks while the list is open; the callback runs
            // inside that dialog's event loop and closes it.
            QTimer::singleShot(0, [&] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(dlg && dlg->objectName() == QLatin1String("AccessoryList"));
                dlg->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
                static_cast<QDialog *>(dlg)->accept();
            });
            card.showFiles();
        }
        // The chooser is shared beyond this test, so it is removed again; the window tests use the
        // real dialog.
        controls::FileDialog::setChooser({});
    };
    choose({QStringLiteral("/tmp/a.pdf")});
    ASSERT_TRUE(vo->AddAccessoriesInfo(&card));
    choose({QStringLiteral("/tmp/b.pdf"), QStringLiteral("/tmp/c.pdf")});
    ASSERT_TRUE(vo->AddAccessoriesInfo(&card));
    // The second list must replace the first in the head document. With two elements, a.pdf could
    // still reach the server.
    EXPECT_EQ(vo->HeadDom()->select_nodes("//accessories").size(), 1u);
    ASSERT_TRUE(vo->Save(QStringLiteral("1"))) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(rows("SELECT CardNumber, cVoucherID, iOrder, cFileName FROM VoucherAccessories ORDER BY iOrder"),
              QStringLiteral("Qv52|FX-1|1|/tmp/b.pdf\nQv52|FX-1|2|/tmp/c.pdf\n"));

    // a list the server cannot take (no card number) fails the save: nothing changes
    vo->LoadData(5);
    card.setAccessoryOwner(QString(), QStringLiteral("cjvcode"));
    choose({QStringLiteral("/tmp/d.pdf")});
    ASSERT_TRUE(vo->AddAccessoriesInfo(&card));
    // The header is changed as well, so that the failing attachment list has something to take
    // back: the memo must not be saved without it.
    SetRowsAttribute(vo->HeadDom(), QStringLiteral("cjvmemo"), QStringLiteral("改"));
    SetRowsAttribute(vo->HeadDom(), QStringLiteral("editprop"), QStringLiteral("M"));
    // The memo is added because written() does not cover it.
    const QString before = written() + rows("SELECT cJVMemo FROM JustInVouch");
    EXPECT_FALSE(vo->Save(QStringLiteral("1")));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Ctl.Accessories.Unreadable"));
    EXPECT_EQ(written() + rows("SELECT cJVMemo FROM JustInVouch"), before);
}

// The same count-then-fail method as for posting, applied to Save with a changed header and an
// attachment list.
TEST_F(ItemswayPost, AFailingStatementOfASaveWithAttachmentsChangesNothing) {
    vo->setProperty("CurID", QStringLiteral("FX-1"));
    vo->LoadData(5);
    SetRowsAttribute(vo->HeadDom(), QStringLiteral("editprop"), QStringLiteral("M"));
    pugi::xml_node root = vo->HeadDom()->select_node("//xml").node();
    // The list travels as text inside the accessories element, not as child nodes, so the inner
    // markup is escaped when the document is written out.
    root.append_child("accessories").text().set("<accessories CardNumber='Qv52' VoucherID='FX-1'><file name='/tmp/a.pdf'/></accessories>");
    const db::XmlDoc head = db::copyXmlDoc(vo->HeadDom());
    // An attachment stored earlier. If replacing the list stopped halfway and was not undone, the
    // missing old.pdf would show up in the snapshot.
    insert(c(), "VoucherAccessories", {{"CardNumber", "Qv52"}, {"cVoucherID", "FX-1"}, {"iOrder", 1}, {"cFileName", "/tmp/old.pdf"}});
    const QString before = written();
    c().armFailpoint(0);
    const qint64 start = c().statementCount();
    c().BeginTrans();
    ASSERT_TRUE(vo->Save(QStringLiteral("1"))) << vo->ErrorMessage().toStdString();
    const qint64 statements = c().statementCount() - start;
    EXPECT_NE(written(), before);
    c().RollbackTrans();
    for (qint64 n = 1; n <= statements; ++n) {
        // Each attempt starts from a copy of the untouched header, so nothing an earlier save did
        // to the document carries over.
        vo->setHeadDom(db::copyXmlDoc(head));
        c().armFailpoint(n);
        // No try block here, unlike in the posting loop: Save has to turn each failure into false,
        // and an exception would fail the test.
        EXPECT_FALSE(vo->Save(QStringLiteral("1"))) << n;
        EXPECT_TRUE(c().failpointFired()) << n;
        c().armFailpoint(0);
        EXPECT_EQ(written(), before) << n;
    }
}

// ---- the window ---------------------------------------------------------------------------------

class ItemswayPostWindow : public ItemswayPost {
protected:
    void SetUp() override {
        ItemswayPost::SetUp();
        basis("按仓库核算");
        db::followIdentity(c(), QStringLiteral("JustInVouch"), QStringLiteral("ID"));
    }
    void TearDown() override {
        // The window goes first, while the login and connection it works with are still in
        // Module().
        itemswaytest::closeWindow(w);
        ItemswayPost::TearDown();
    }
    void open(const char *code) {
        w = itemswaytest::openWindow(entry, conn, code);
        ASSERT_TRUE(w);
        w->activateWindow();
        w->setFocus();
    }
    // A button that does not exist also counts as disabled, so a true result proves both.
    bool enabled(const char *key) {
        QAction *a = itemswaytest::toolbarAction(w, key);
        return a && a->isEnabled();
    }
    // Sends a shortcut to the card's grid. The window must be active for shortcuts to work, hence
    // the wait. A key that opens a modal dialog does not return until the dialog closes, so its
    // answer has to be queued first.
    void key(QKeyCombination k) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->ctlVoucher1()->grid()->setFocus();
        QTest::keyClick(w->ctlVoucher1()->grid(), k.key(), k.keyboardModifiers());
        QApplication::processEvents();
    }
    // Another session holding a right of this window.
    std::shared_ptr<host::HostLogin> holding(const char *operation) {
        // Opens a second connection to the same database. release() hands it over to others, which
        // keeps it open after the local Database object is gone.
        testdb::Database same{d.url, d.connect()};
        others.push_back(db::ConnectionPtr(same.conn.release()));
        auto l = logIn(others.back(), QStringLiteral("other"));
        messages::ScriptedResponder quiet;
        // Fails if somebody else still has the right, so calling holding() also serves to check
        // that a right was given back.
        EXPECT_TRUE(ExecOperationRight(QString::fromLatin1(operation), false, l.get()));
        return l;
    }

    ClsProjAdjust entry;
    FrmProjAdjust *w = nullptr;
    // Declared in the derived class and thus destroyed before the base's database.
    std::vector<db::ConnectionPtr> others;
};

TEST_F(ItemswayPostWindow, F9PostsTheShownVoucherWhichThenRefusesEveryEdit) {
    messages::ScriptedResponder boxes;
    open("FX-1");
    ASSERT_TRUE(enabled("tlbAccount"));
    // another desk process writes the voucher: refused, nothing posted
    c().execute("UPDATE JustInVouch SET zkts = zkts + 1 WHERE ID = 101");
    key(QKeyCombination(Qt::Key_F9));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00194"));
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 0);

    // The refresh loads the raised zkts, so the next F9 no longer counts as a conflict.
    w->DoToolbarCommand(QStringLiteral("tlbRefresh"));
    boxes.clear();
    key(QKeyCombination(Qt::Key_F9));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y670.0412"));
    EXPECT_EQ(boxes.shown().last().title, messages::text("Y6.Qv.DORVEL.01947"));
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 3);
    // The card shows the poster without another refresh, so the window reloaded the voucher after
    // posting.
    EXPECT_EQ(w->ctlVoucher1()->bodyText(1, QStringLiteral("cbaccounter")), QStringLiteral("demo名"));
    EXPECT_FALSE(enabled("tlbAccount"));
    // the right went back
    holding("Account");

    // every edit refused, F9 does nothing now
    boxes.clear();
    w->ToolbarClick(0, QStringLiteral("tlbModify"), QString());
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.08588"));
    // State 0 means the card did not enter editing.
    EXPECT_EQ(w->ctlVoucher1()->VoucherState(), 0);
    boxes.clear();
    key(QKeyCombination(Qt::Key_F9));
    // The disabled action swallows the key: not even the refusal for a posted voucher appears.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ItemswayPostWindow, PrintPreviewAndOutputUseThePickedPrintTemplateUnderTheirRights) {
    // a second print template with the batch only
    insert(c(), "VoucherTemplates", {{"VT_ID", 5203}, {"VT_CardNumber", "Qv52"}, {"VT_Name", "批号打印"}, {"VT_TemplateMode", "1"}, {"VT_Title", "批号单"}, {"VT_Landscape", 0}});
    insert(c(), "VoucherTemplateItems", {{"VT_ID", 5203}, {"cSection", "B"}, {"iOrder", 1}, {"cFieldName", "cjvbatch"}, {"cCaption", "批号"}, {"iWidth", 1000}});
    messages::ScriptedResponder boxes;
    open("FX-1");
    QTemporaryDir dir;
    // Queues the answer to the save dialog, then presses Ctrl+E, which returns once the dialog is
    // closed.
    const auto exportTo = [&](const QString &path) {
        // the real save dialog, answered with the file
        whenModal([path](QWidget *m) {
            auto *dlg = qobject_cast<QFileDialog *>(m);
            ASSERT_TRUE(dlg) << m->objectName().toStdString();
            dlg->selectFile(path);
            // The cast is needed because accept() is protected in QFileDialog but public in
            // QDialog.
            static_cast<QDialog *>(dlg)->accept();
        });
        key(Qt::CTRL | Qt::Key_E);
    };
    const auto readFile = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_EQ(w->CmbVTID()->findData(5203), 1);
    w->CmbVTID()->setCurrentIndex(0);
    exportTo(dir.filePath("a.csv"));
    // The first template prints inventory code, inventory name and amount in its body.
    EXPECT_TRUE(readFile(dir.filePath("a.csv")).contains(QStringLiteral("存货编码,存货名称,金额"))) << readFile(dir.filePath("a.csv")).toStdString();
    w->CmbVTID()->setCurrentIndex(1);
    exportTo(dir.filePath("b.csv"));
    const QString b = readFile(dir.filePath("b.csv"));
    // Only the batch column remains, one line per voucher row in their order: B1, B1, Q.
    EXPECT_TRUE(b.contains(QStringLiteral("批号\r\nB1\r\nB1\r\nQ"))) << b.toStdString();
    // Template 5203 has no header field, yet the card still shows its code: the picked template
    // affects output and not the display.
    EXPECT_EQ(w->ctlVoucher1()->headerText(QStringLiteral("cjvcode")), QStringLiteral("FX-1"));

    // print and preview open their dialogs
    for (const QKeyCombination k : {Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::SHIFT | Qt::Key_P}) {
        QString shown;
        // The dialog's name is noted and the dialog closed at once, which lets key() return for
        // the comparison below.
        whenModal([&](QWidget *m) {
            shown = m->objectName();
            m->close();
        });
        key(k);
        EXPECT_EQ(shown, k == (Qt::CTRL | Qt::Key_P) ? QStringLiteral("PrintDialog") : QStringLiteral("PrintPreviewDialog"));
    }

    // another session holds the rights: refused with the box, no dialog, no file
    auto printer = holding("Print");
    auto exporter = holding("Output");
    boxes.clear();
    // No answer is queued for these two keys, so a dialog opened by mistake would stay up instead
    // of passing unnoticed.
    key(Qt::CTRL | Qt::Key_P);
    key(Qt::CTRL | Qt::Key_E);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().first().text.startsWith(messages::text("Y6.Qv.DORVEL.00857")));
    EXPECT_FALSE(QFile::exists(dir.filePath("c.csv")));
}

// A copied voucher gets a file while it still has its proposed code, then loses that code before
// saving. The attachment must follow the code finally given.
TEST_F(ItemswayPostWindow, AttachmentsOfANewVoucherAreStoredUnderItsFinalCode) {
    messages::ScriptedResponder boxes;
    open("FX-1");
    for (QAction *a : w->ZkToolbar1()->bar()->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("tlbAddCopyAll")) a->trigger();
    QApplication::processEvents();
    ASSERT_EQ(w->ctlVoucher1()->VoucherState(), 2);
    const QString proposed = w->ctlVoucher1()->headerText(QStringLiteral("cjvcode"));
    // the attachment list: the real open-file dialog answered with a file
    QTemporaryDir dir;
    const QString file = dir.filePath("发票.pdf");
    // Creates the empty file, since an open-file dialog accepts only a file that exists.
    QFile(file).open(QIODevice::WriteOnly);
    whenModal([&](QWidget *list) {
        ASSERT_EQ(list->objectName(), QStringLiteral("AccessoryList"));
        // Queued before the click, which blocks in the file dialog. Its timer first ticks inside
        // that dialog's event loop, so it finds the file dialog and not the list beneath it.
        whenModal([&](QWidget *m) {
            auto *dlg = qobject_cast<QFileDialog *>(m);
            ASSERT_TRUE(dlg);
            dlg->selectFile(file);
            static_cast<QDialog *>(dlg)->accept();
        });
        list->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
        EXPECT_EQ(list->findChild<QListWidget *>()->count(), 1);
        static_cast<QDialog *>(list)->accept();
    });
    // Returns after both queued answers have run and the list is closed.
    w->ToolbarClick(0, QStringLiteral("tlbFile"), QString());
    // the proposed code is taken meanwhile: the save renumbers
    insert(c(), "JustInVouch", {{"ID", 900}, {"cJVCode", proposed}, {"cVouchType", "21"}, {"cBusType", "分项调整"}, {"dJVDate", "2024-03-05"}});
    w->ToolbarClick(0, QStringLiteral("tlbSave"), QString());
    // Back in state 0, so the save went through despite the taken code; otherwise the last box
    // tells why.
    ASSERT_EQ(w->ctlVoucher1()->VoucherState(), 0) << boxes.lastText().toStdString();
    const QString saved = w->ctlVoucher1()->headerText(QStringLiteral("cjvcode"));
    EXPECT_NE(saved, proposed);
    EXPECT_EQ(rows("SELECT CardNumber, cVoucherID, cFileName FROM VoucherAccessories"), QStringLiteral("Qv52|%1|%2\n").arg(saved, file));
    EXPECT_EQ(w->ctlVoucher1()->accessories(), QStringList{file}) << "the stored list is shown with its voucher";
}

} // namespace

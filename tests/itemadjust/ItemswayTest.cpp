// The itemized adjustment voucher's engine on a small account: three vouchers of this kind, one
// adjustment voucher of another business type and one of another voucher type (never shown or
// written), lines with cost-item splits, and a user whose inventory rights hide one voucher.
#include "Failpoint.h"
#include "HeardRows.h"
#include "ItemswayWindowSupport.h"
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"

#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "db/Upsert.h"
#include "host/ComponentFactory.h"
#include "host/Users.h"
#include "itemadjust/ClsProjAdjust.h"
#include "itemadjust/FrmProjAdjust.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"
#include "messages/MessageService.h"
#include "suite/ItemAdjustProcedures.h"
#include "suite/YearOpenProcedures.h"
#include "voucherform/AutoFill.h"
#include "voucherform/ctlVoucher.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGuiApplication>
#include <QStyleHints>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QRegularExpression>
#include <QToolBar>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

using namespace itemsway;
using testdb::insert;

// SetUp hands this to testdb::seeded to fill the small account. The values are tied to the tests:
// period flags decide the current period, voucher ids and line keys decide the next keys, and the
// inventory of each line decides what limited rights hide. Changing a row here shifts expected
// numbers further down, such as 1042 as the next line key.
void seed(db::Connection &c) {
    for (const char *u : {"demo", "other"}) {
        // The display name is the user id followed by 名, so "demo" appears as "demo名". The seeded
        // cMaker and the checks on cmaker and cModifier use that display name, while the logins
        // use the bare id.
        host::Users::addUser(c, QString::fromLatin1(u), QString::fromLatin1(u) + QStringLiteral("名"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c, QString::fromLatin1(u), {QStringLiteral("*")});
    }
    c.execute("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', '001')");
    for (int m = 1; m <= 12; ++m) {
        const QDate b(2024, m, 1);
        // The last day of a month is taken as its first day plus one month minus one day, so leap
        // years need no table: for m = 2 that is 2024-03-01 less a day, 2024-02-29.
        insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2024}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}});
        // Months 1 and 2 get the flag 1 and months 3 to 12 get 0. The costing helper then reports
        // period 3 as the current one, which matches the login date of 2024-03-15.
        insert(c, "Dz_mend", {{"iYear", 2024}, {"iPeriod", m}, {"bFlag_Qv", m <= 2 ? 1 : 0}});
    }
    insert(c, "Inventory", {{"cInvCode", "I01"}, {"cInvName", "钢板"}});
    insert(c, "Inventory", {{"cInvCode", "I02"}, {"cInvName", "毛巾"}});
    // The two cost items differ in iFxDefault. Splits of item 1 are subject to the quantity
    // clearing of a save, while splits of a default item such as item 2 keep their quantities
    // whatever their detail says.
    insert(c, "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "FX01"}, {"cFxName", "材料费"}, {"iFxDefault", 0}});
    insert(c, "Kj_FxDef", {{"iFxID", 2}, {"cFxCode", "FX02"}, {"cFxName", "人工费"}, {"iFxDefault", 1}});
    // Details 11 and 12 map the same item and inventory and differ in bCalQua alone. A save
    // therefore clears the quantity of a split under 11 and leaves one under 12, so a pair of
    // splits on one line shows both outcomes.
    insert(c, "Kj_FxMapExpDID", {{"iFxDID", 11}, {"iFxID", 1}, {"cInvCode", "I01"}, {"bCalQua", 0}});
    insert(c, "Kj_FxMapExpDID", {{"iFxDID", 12}, {"iFxID", 1}, {"cInvCode", "I01"}, {"bCalQua", 1}});
    // Five heads in three groups: FX-1 to FX-3 share voucher type 21 and the itemized business
    // type, CY-4 differs in the business type alone and TZ-5 in the voucher type alone. A load
    // that filtered by just one of the two columns would let one of the last two through.
    struct H {
        int id;
        const char *code, *type, *bus, *bar;
    };
    // ids far above what the identity gives new rows
    for (const H h : {H{101, "FX-1", "21", "分项调整", "B1"}, H{102, "FX-2", "21", "分项调整", "B2"}, H{103, "FX-3", "21", "分项调整", "B3"},
                      H{104, "CY-4", "21", "差异调整", "B4"}, H{105, "TZ-5", "20", "分项调整", "B5"}})
        insert(c, "JustInVouch", {{"ID", h.id}, {"cJVCode", h.code}, {"cVouchType", h.type}, {"cBusType", h.bus}, {"dJVDate", "2024-03-05"},
                                  {"cMaker", "demo名"}, {"cSysBarCode", h.bar}});
    // Lines carry both the id and the code of their head. A save goes by the code when it repairs
    // the id, so the two must agree here for the vouchers to start consistent.
    struct L {
        int autoId, id;
        const char *code, *inv;
    };
    // FX-1 has two lines of I01, FX-2 a single line of I02, and FX-3 a line that gets no splits
    // below. TZ-5 has no line at all. The I02 line is what makes FX-2 disappear once a user may
    // see I01 alone.
    for (const L l : {L{1011, 101, "FX-1", "I01"}, L{1012, 101, "FX-1", "I01"}, L{1021, 102, "FX-2", "I02"}, L{1031, 103, "FX-3", "I01"},
                      L{1041, 104, "CY-4", "I01"}})
        insert(c, "JustInVouchs", {{"AutoID", l.autoId}, {"ID", l.id}, {"cJVCode", l.code}, {"cInvCode", l.inv}, {"iJVPrice", 100}});
    // A split belongs to its line through iJustAutoID, which holds the line's AutoID. Item and
    // detail together decide whether its quantity is kept.
    struct I {
        int line, item, detail;
        double price, qty;
    };
    for (const I i : {I{1011, 1, 11, 60, 5}, I{1011, 1, 12, 40, 3}, I{1012, 1, 11, 100, 2}, I{1021, 1, 11, 100, 1}, I{1041, 1, 11, 100, 9}})
        insert(c, "Qv_JustInvouchs_Item", {{"iJustAutoID", i.line}, {"iItemID", i.item}, {"iItemDetailID", i.detail}, {"iPrice", i.price},
                                           {"iquantity", i.qty}});
}

// Gives one text per data row in document order. A row without the attribute yields an empty text,
// because a missing pugixml attribute reads as "", so a null and an empty value look alike in the
// result.
QStringList column(const db::XmlDoc &d, const char *name) {
    QStringList out;
    for (const pugi::xpath_node &n : db::dataRows(d)) out << QString::fromUtf8(db::rowAttribute(n.node(), QString::fromLatin1(name)).value());
    return out;
}

// A document with item rows of the guids given, each row's iprice its position.
db::XmlDoc itemDoc(const QStringList &guids) {
    // A guid of "-" leaves the attribute out, while "" writes guid=''. The two are different
    // inputs even though column() reads both as empty. For {"1", "-", ""} the rows carry iprice 0,
    // 1 and 2, which lets a test tell rows apart by position.
    QString rows;
    for (int i = 0; i < guids.size(); ++i)
        rows += guids[i] == QLatin1String("-") ? QStringLiteral("<z:row iprice='%1'/>").arg(i)
                                               : QStringLiteral("<z:row guid='%1' iprice='%2'/>").arg(guids[i]).arg(i);
    // The row text goes into the document without escaping, so the guids passed in must not
    // contain XML markup. An empty list gives a document that has its schema and data elements but
    // no rows.
    return db::xmlFromText(QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                                          "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'/>"
                                          "<rs:data>%1</rs:data></xml>")
                               .arg(rows));
}

// Fixture for the tests below: a seeded database, a session of user "demo" placed in the shared
// Module() state, and a view object on the same connection. The module procedures take their
// session, connection and batch from Module(), so a test that swaps the login there changes who
// those procedures act for.
class Itemsway : public ::testing::Test {
protected:
    // The order matters: the database comes first because the login runs on its connection, and
    // Module() is emptied before it is filled so that no batch, observer or login of an earlier
    // test stays behind.
    void SetUp() override {
        d = testdb::seeded(QStringLiteral("itemsway"), seed);
        // The deleter does nothing because d keeps ownership of the connection. Copies of conn, in
        // Module(), the login or the view object, must therefore not be used once d is gone.
        conn = db::ConnectionPtr(d.conn.get(), [](db::Connection *) {});
        Module() = {};
        Module().Login = logIn(conn, QStringLiteral("demo"));
        Module().Conn = conn;
        // Message boxes of the module procedures go through the MessageService instance, where a
        // test's ScriptedResponder can record and answer them instead of a dialog waiting for a
        // person.
        Module().ShowBox = [](const QString &text, int style, const QString &title) {
            return messages::MessageService::instance().ShowBox(text, style, title);
        };
        vo = std::make_unique<ProjectAdjustVO>();
        vo->setConn(conn);
        vo->setProperty("CardNum", QStringLiteral("Qv52"));
    }
    // Runs before the fixture's members are destroyed, so the login and the connection pointer
    // held in Module() are dropped while the database is still there.
    void TearDown() override { Module() = {}; }

    // Logs a user into account 001 for 2024 with the work date 2024-03-15, the date that later
    // shows up as make date, modification date and date of a new voucher. A refused login is
    // recorded as a failure with its reason, but the object is returned and the test goes on.
    static std::shared_ptr<host::HostLogin> logIn(const db::ConnectionPtr &on, const QString &user) {
        auto l = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(l->Login(on, QStringLiteral("001"), QStringLiteral("2024"), user, QStringLiteral("pw"), QDate(2024, 3, 15)))
            << l->LastError().toStdString();
        return l;
    }
    db::Connection &c() { return *d.conn; }
    // Every line linked and every quantity to clear cleared, as a save leaves the tables.
    void settleStoredRows() {
        // Both whole-table passes run here without any voucher being saved. Afterwards, of the
        // seeded quantities just the 3 of split 1011/12 is left, since the other splits all stand
        // under detail 11.
        c().BeginTrans();
        suite::Qv_sp_SetJustInVouchsID(c());
        ClearItemQuantities(c());
        c().CommitTrans();
    }
    // Empty when no voucher is shown, because GetFirstRowAttribute answers a document without rows
    // with an empty text.
    QString shownCode() const { return GetFirstRowAttribute(vo->HeadDom(), QStringLiteral("cjvcode")); }
    // The user sees only inventory I01: FX-2 (a line of I02) is hidden.
    void limitToI01() {
        // The auth string is set on the login object that is in Module() at the time of the call.
        // A login put there afterwards does not have it, so call this after any change of session
        // and before the loads that should be limited.
        host::Users::grantData(c(), QStringLiteral("demo"), QStringLiteral("Inventory"), QStringLiteral("R"), {QStringLiteral("I01")});
        Module().Login->setAuthString(QStringLiteral("Inventory=True"));
    }
    // Rows of the three tables, as text, for before-and-after comparisons.
    QString tables() {
        // Builds one text from the listed columns, each query in a fixed order so that equal
        // tables give equal texts. Columns not listed, such as zkts, cbAccounter and dKeepDate,
        // can change without this noticing, so tests about them query them directly.
        QString out;
        for (const char *sql : {"SELECT ID, cJVCode, cMaker, cJVMemo, bSale, dnmaketime, cModifier, VT_ID FROM JustInVouch ORDER BY ID",
                                "SELECT AutoID, ID, cJVCode, cInvCode, iJVPrice, cFree1 FROM JustInVouchs ORDER BY AutoID",
                                "SELECT iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity FROM Qv_JustInvouchs_Item "
                                "ORDER BY iJustAutoID, iItemDetailID, iPrice"}) {
            const db::Recordset rs = c().query(QString::fromLatin1(sql));
            for (const auto &row : rs.rows()) {
                QStringList cells;
                // A null is written as "~" so that a column changed from null to an empty text, or
                // the other way round, still shows as a difference.
                for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
                out += cells.join(u'|') + u'\n';
            }
            out += QStringLiteral("--\n");
        }
        return out;
    }
    // Runs a save or a delete in a transaction of its own and returns the batch statements it sent
    // as verb and table, in order. It is meant for operations expected to succeed. The observer
    // refers to the local list, so it is taken off again before the list is returned.
    std::vector<QString> saveTraced(JustInVouchBE &be, bool remove = false) {
        std::vector<QString> run;
        // The verb is the first word in capitals: a statement beginning "INSERT INTO JustInVouchs
        // (" is recorded as "INSERT JustInVouchs", and one beginning "exec" as "EXEC" with the
        // procedure name.
        Module().BatchSql.observer = [&](const BoundSql &s) { run.push_back(s.sql.section(u' ', 0, 0).toUpper() + u' ' + tableOf(s.sql)); };
        c().BeginTrans();
        remove ? be.Delete(c()) : be.Save(c());
        c().CommitTrans();
        Module().BatchSql.observer = nullptr;
        return run;
    }
    // The table is the second word after "exec" or "UPDATE", and the third word otherwise, as in
    // INSERT INTO and DELETE FROM. Cutting at "(" handles a column list written directly behind
    // the table name. The comparison is by exact letter case, and a text with too few words gives
    // an empty name.
    static QString tableOf(const QString &sql) {
        const QStringList w = sql.split(u' ', Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("exec")) return w.value(1);
        if (w.value(0) == QLatin1String("UPDATE")) return w.value(1);
        return w.value(2).section(u'(', 0, 0);
    }

    // Declared first and so destroyed last: the view object and the non-owning pointer below both
    // depend on the connection that lives in here.
    testdb::Database d;
    db::ConnectionPtr conn;
    std::unique_ptr<ProjectAdjustVO> vo;
};

// ---- documents ------------------------------------------------------------------------------

TEST_F(Itemsway, ItemDocumentShowsAndTakesBackTheCurrentLineOnly) {
    // Each case goes through the same steps: store rows while no line is current, make one line
    // current, read its rows, then hand rows back. readBefore is what the read must give,
    // storedAfter what the store must hold at the end.
    struct Case {
        const char *name;
        QStringList stored;
        QString row;
        QStringList given;
        QStringList readBefore, storedAfter;  // guids
    };
    const QList<Case> cases = {
        {"current line replaced, others kept in place", {"1", "2", "1"}, "1", {"1", "2", "1"}, {"1", "1"}, {"2", "1", "1"}},
        {"no row of the current line empties it", {"1", "2"}, "1", {"2"}, {"1"}, {"2"}},
        {"no current line: rows without guid read", {"1", "-", ""}, "", {}, {"-", ""}, {"1", "-", ""}},
        {"no current line: rows replace all", {"1", "2"}, "", {"3"}, {}, {"3"}},
        {"a row without guid shows with any line", {"-", "2"}, "2", {"2"}, {"-", "2"}, {"-", "2"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ProjectAdjustVO v;
        // With an empty row index, setChirdDom replaces the whole store. If a line were current
        // here, the rows of other lines in the test data would not get in.
        v.setRowIndex(QString());
        v.setChirdDom(itemDoc(k.stored));
        v.setRowIndex(k.row);
        const QString before = db::xmlText(v.storedItems());
        const QStringList read = column(v.ChirdDom(), "guid");
        QStringList expect = k.readBefore;
        // The cases write "-" for a row without guid, but column() reads such a row as an empty
        // text, so the expectation is brought to the same form before comparing.
        for (QString &g : expect)
            if (g == QLatin1String("-")) g.clear();
        EXPECT_EQ(read, expect);
        EXPECT_EQ(db::xmlText(v.storedItems()), before) << "reading changes nothing stored";
        v.setChirdDom(itemDoc(k.given));
        QStringList after = column(v.storedItems(), "guid");
        QStringList expectAfter = k.storedAfter;
        for (QString &g : expectAfter)
            if (g == QLatin1String("-")) g.clear();
        EXPECT_EQ(after, expectAfter);
    }
}

// The helpers accept poor input quietly: an unknown attribute, a document without rows and a null
// document all give an empty text, and a null value becomes an empty text too. Callers such as
// shownCode rely on this instead of checking first.
TEST_F(Itemsway, DocumentHelpers) {
    const db::XmlDoc doc = itemDoc({"1", "2"});
    SetRowsAttribute(doc, QStringLiteral("editprop"), QStringLiteral("A"));
    EXPECT_EQ(column(doc, "editprop"), (QStringList{"A", "A"}));
    EXPECT_EQ(GetFirstRowAttribute(doc, QStringLiteral("guid")), QStringLiteral("1"));
    EXPECT_EQ(GetFirstRowAttribute(doc, QStringLiteral("nosuch")), QString());
    EXPECT_EQ(GetFirstRowAttribute(itemDoc({}), QStringLiteral("guid")), QString());
    EXPECT_EQ(GetFirstRowAttribute(nullptr, QStringLiteral("guid")), QString());
    EXPECT_EQ(NullToText(QVariant()), QString());
    EXPECT_EQ(NullToText(12), QStringLiteral("12"));
}

// ---- module procedures --------------------------------------------------------------------

TEST_F(Itemsway, BatchRunsInOrderAtItsLimitInsideTheCallersTransaction) {
    // Collects the first parameter of each statement as it runs, which shows both when the batch
    // is sent and in which order.
    std::vector<QString> ran;
    // The flushing statement used below has no text and no parameters. It is passed over here so
    // that the list holds just the inserts.
    Module().BatchSql.observer = [&](const BoundSql &s) {
        if (!s.sql.isEmpty()) ran.push_back(s.params.value(0).toString());
    };
    const QString ins = QStringLiteral("INSERT INTO VouchType (cVouchType, cVouchName) VALUES (?, 'x')");
    c().BeginTrans();
    // each statement counts its text and a line break: 2998 + 2 = 3000 waits, one more runs all
    AppendBatchSql({ins + QString(2998 - ins.size(), u' '), {"b1"}, {}}, c(), false);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(Module().BatchSql.size(), 3000);
    // The batch already stands at its limit of 3000, so one more statement takes it over. Both
    // inserts then run, oldest first, and the size falls back to 0.
    AppendBatchSql({ins, {"b2"}, {}}, c(), false);
    EXPECT_EQ(ran, (std::vector<QString>{"b1", "b2"}));
    EXPECT_EQ(Module().BatchSql.size(), 0);
    AppendBatchSql({ins, {"b3"}, {}}, c(), false);
    AppendBatchSql({QString(), {}, {}}, c(), true);  // an empty flushing statement still runs what waits
    EXPECT_EQ(ran.back(), QStringLiteral("b3"));
    // The inserts disappear with the caller's rollback, which shows that the batch neither opens
    // nor commits a transaction of its own. A caller that wants several statements to stand or
    // fall together has to open one.
    c().RollbackTrans();
    EXPECT_EQ(testdb::count(c(), "VouchType", "cVouchType IN ('b1', 'b2', 'b3')"), 0);

    // a failing statement leaves the batch for the next reset
    AppendBatchSql({ins, {"21"}, {}}, c(), false);
    // The insert of code 21 fails when the flush reaches it. Nothing is taken off the list: the
    // insert and the empty flushing statement both still wait, which is why two are pending.
    EXPECT_THROW(AppendBatchSql({QString(), {}, {}}, c(), true), db::DbError);
    EXPECT_EQ(Module().BatchSql.pending().size(), 2u);
    // After a failure the batch must be emptied explicitly, or the failed statement would run
    // again in front of the next one appended.
    ResetBatchSql();
    EXPECT_TRUE(Module().BatchSql.pending().empty());
}

// ExecOperationRight takes the name of a function and whether to release it. Names are matched by
// exact letter case: "query" and "Delete" are refused, and without a message, because a box
// appears for a right that somebody else holds and not for an unknown name.
TEST_F(Itemsway, FunctionRightsAreHeldAgainstOtherSessions) {
    messages::ScriptedResponder boxes;
    EXPECT_FALSE(ExecOperationRight(QStringLiteral("query"), false));
    EXPECT_FALSE(ExecOperationRight(QStringLiteral("Delete"), true));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(RightIdOf(QStringLiteral("Account")), QStringLiteral("QvFX001006"));

    EXPECT_TRUE(ExecOperationRight(QStringLiteral("Query"), false));
    // a second session of another user on its own connection
    testdb::Database same{d.url, d.connect()};
    // The connection is released from the helper object into a shared pointer, so it belongs to
    // this test and not to the fixture's database object.
    db::ConnectionPtr second(same.conn.release());
    auto mine = Module().Login;
    // The procedure acts for whatever login is in Module(), so swapping it is enough to play the
    // second user. The first login is kept aside because its hold on "Query" has to be released
    // under its own name later.
    Module().Login = logIn(second, QStringLiteral("other"));
    EXPECT_FALSE(ExecOperationRight(QStringLiteral("Query"), false));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(messages::text("Y6.Qv.DORVEL.00857") + QStringLiteral("\r\n")));
    // The box names the holder, so the refused user can tell whom to ask. The test looks for the
    // user id of the first session in the text.
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("demo"))) << boxes.lastText().toStdString();
    Module().Login = mine;
    EXPECT_TRUE(ExecOperationRight(QStringLiteral("Query"), true));
    EXPECT_TRUE(ExecOperationRight(QStringLiteral("Input"), true)) << "releasing what was never held";
    Module().Login = logIn(second, QStringLiteral("other"));
    // The right is free again as soon as its holder has given it back, so the same request that
    // was refused above now succeeds.
    EXPECT_TRUE(ExecOperationRight(QStringLiteral("Query"), false));
    ExecOperationRight(QStringLiteral("Query"), true);
    Module().Login.reset();
}

// ---- costing helper ------------------------------------------------------------------------

TEST_F(Itemsway, CostingHelperMembers) {
    // Without a row in AccInformation_Year the itemized opening counts as not finished. The answer
    // is per year: the row inserted for 2024 makes 2024 true and leaves 2025 false.
    EXPECT_FALSE(suite::ClsQvPub::IsFxFinishQC(QStringLiteral("2024"), c()));
    insert(c(), "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", 2024}, {"cValue", "1"}});
    EXPECT_TRUE(suite::ClsQvPub::IsFxFinishQC(QStringLiteral("2024"), c()));
    EXPECT_FALSE(suite::ClsQvPub::IsFxFinishQC(QStringLiteral("2025"), c()));
    EXPECT_EQ(suite::ClsQvPub::CurPeriod(c(), 2024), 3);
    EXPECT_EQ(suite::ClsQvPub::CurPeriodYear(c()), 2024);
    int y = 2024, m = 2;
    QDate b, e;
    suite::ClsQvPub::GetDateFromPeriod(y, m, b, e, c(), QStringLiteral("001"));
    EXPECT_EQ(b, QDate(2024, 2, 1));
    EXPECT_EQ(e, QDate(2024, 2, 29));
    EXPECT_NE(suite::ClsQvPub::CreateGUID(), suite::ClsQvPub::CreateGUID());
    // The name is put straight into SQL text, as the search test below does, because a table name
    // cannot be bound as a parameter. It must therefore be a plain identifier.
    EXPECT_TRUE(db::isPlainIdentifier(ProjectAdjustSO::HitTableName()));

    const auto &login = Module().Login;
    EXPECT_EQ(suite::ClsQvPub::GetCheckString(QStringLiteral("cwhcode"), QStringLiteral("仓库"), login, c()), QString()) << "unlimited";
    // The granted code contains a quote to show the escaping: O'1 comes out as 'O''1' in the
    // condition. Before the grant and the auth string the condition is empty, which means no limit
    // and not that nothing is allowed.
    host::Users::grantData(c(), QStringLiteral("demo"), QStringLiteral("Warehouse"), QStringLiteral("R"), {QStringLiteral("O'1")});
    login->setAuthString(QStringLiteral("Warehouse=True,User=True"));
    EXPECT_EQ(suite::ClsQvPub::GetCheckString(QStringLiteral("cwhcode"), QStringLiteral("仓库"), login, c()),
              QStringLiteral("cwhcode IN ('O''1')"));
}

// ---- entities -------------------------------------------------------------------------------

TEST_F(Itemsway, NewVoucherWritesHeadLinesAndItemsInOrder) {
    // The tree is put together by hand here instead of being loaded, so the test controls each
    // field and mark, including ones a window would not send.
    auto be = std::make_unique<JustInVouchBE>();
    // a copied head brings its own make date and bsale; the insert names each once
    for (const auto &[k, v] : std::vector<std::pair<QString, QString>>{{"editprop", "A"}, {"id", "101"}, {"cjvcode", "N-1"},
                                                                       {"cvouchtype", "21"}, {"cbustype", "分项调整"}, {"cmaker", "demo名"},
                                                                       {"dnmaketime", "2020-01-01"}, {"bsale", "1"}, {"cwhname", "shown only"},
                                                                       {"vt_id", "7"}, {"cjvmemo", "O'Neil"}, {"djvdate", "2024-03-20T00:00:00"}})
        be->Fileds().add(k, v);
    // The id 999 is a decoy. A line's ID must come from the head that is stored, so neither this
    // value nor the head's own field 101 may reach the table.
    auto line = [&](const QString &guid, const QString &mark, const QString &autoId) {
        JustInVouchsBE *l = be->addLine(guid);
        for (const auto &[k, v] : std::vector<std::pair<QString, QString>>{
                 {"editprop", mark}, {"guid", guid}, {"autoid", autoId}, {"cjvcode", "N-1"}, {"cinvcode", "I01"}, {"ijvprice", "10.5"}, {"id", "999"}})
            l->Fileds().add(k, v);
        return l;
    };
    // Splits are owned by their line through unique pointers, and their ijustautoid has to repeat
    // the line's key, since that is how the table ties them together.
    auto item = [](JustInVouchsBE *l, const QString &mark, const QString &line, const QString &detail) {
        auto i = std::make_unique<Qv_JustInvouchs_ItemBE>();
        for (const auto &[k, v] : std::vector<std::pair<QString, QString>>{
                 {"editprop", mark}, {"ijustautoid", line}, {"iitemid", "1"}, {"iitemdetailid", detail}, {"iprice", "5"}, {"iquantity", "4"}})
            i->Fileds().add(k, v);
        l->Qv_JustInVouchs_Items().push_back(std::move(i));
    };
    JustInVouchsBE *a = line("g1", "A", "5001");
    item(a, "A", "5001", "11");
    item(a, "D", "5001", "12");  // removed before the first save
    item(a, "A", "5001", "12");
    // A line marked "D" that has no stored key was taken out before it was ever saved. It writes
    // nothing, and neither does its split, although that one is marked "A".
    JustInVouchsBE *gone = line("g2", "D", QString());
    item(gone, "A", QString(), "11");
    const std::vector<QString> order = saveTraced(*be);
    // The head goes first, then the line, then its two live splits. The procedure that links lines
    // to heads by their code runs last, when the rows it reads are in place.
    EXPECT_EQ(order, (std::vector<QString>{"INSERT JustInVouch", "INSERT JustInVouchs", "INSERT Qv_JustInvouchs_Item", "INSERT Qv_JustInvouchs_Item",
                                          "EXEC Qv_sp_SetJustInVouchsID"}));
    const db::Recordset h = c().query("SELECT ID, bSale, dnmaketime, cJVMemo, VT_ID, dJVDate FROM JustInVouch WHERE cJVCode = 'N-1'");
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_NE(h.at(0, 0).toInt(), 101) << "the head's id is the database's";
    // The copied bsale of 1 is stored as 0 and the copied make date of 2020 as the login date: the
    // save sets both columns itself instead of taking them from the fields.
    EXPECT_EQ(h.at(0, 1).toInt(), 0);
    EXPECT_EQ(h.at(0, 2).toString(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(h.at(0, 3).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(h.at(0, 4).toInt(), 7);
    EXPECT_EQ(h.at(0, 5).toString(), QStringLiteral("2024-03-20"));
    EXPECT_EQ(c().scalar("SELECT ID FROM JustInVouchs WHERE AutoID = 5001"), h.at(0, 0)) << "the line's id is its head's, not its field";
    EXPECT_EQ(testdb::count(c(), "JustInVouchs", "cJVCode = 'N-1'"), 1);
    // detail 11 counts no quantity under a non-default item: cleared; 12 counts it
    EXPECT_TRUE(c().scalar("SELECT iquantity FROM Qv_JustInvouchs_Item WHERE iJustAutoID = 5001 AND iItemDetailID = 11").isNull());
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iquantity FROM Qv_JustInvouchs_Item WHERE iJustAutoID = 5001 AND iItemDetailID = 12").toDouble(), 4);
    EXPECT_TRUE(c().scalar("SELECT iquantity FROM Qv_JustInvouchs_Item WHERE iJustAutoID = 1041").isNull())
        << "the clearing runs over the whole item table";
}

// Both whole-table passes of a save reach every voucher: lines of other vouchers without a link or
// with a stale one get their head's id (a line whose code has no head keeps its own), and a split
// that counts no quantity loses it wherever it is, also when its detail stopped counting after it
// was stored. The rows stored before are settled first, so that every wrong row below is one a
// write of the test left.
TEST_F(Itemsway, ASaveRepairsEveryLinesLinkAndClearsQuantitiesOverTheWholeTable) {
    settleStoredRows();
    // The three updates leave a missing link, a wrong link, and a wrong link on a voucher of
    // another kind. The two inserts that follow have a code no head carries, one with an id and
    // one without, and must come out unchanged.
    c().execute("UPDATE JustInVouchs SET ID = NULL WHERE AutoID = 1021");
    c().execute("UPDATE JustInVouchs SET ID = 999 WHERE AutoID = 1031");
    c().execute("UPDATE JustInVouchs SET ID = 1 WHERE AutoID = 1041");
    insert(c(), "JustInVouchs", {{"AutoID", 1091}, {"ID", 555}, {"cJVCode", "NO-HEAD"}, {"cInvCode", "I01"}});
    insert(c(), "JustInVouchs", {{"AutoID", 1092}, {"cJVCode", "NO-HEAD"}, {"cInvCode", "I01"}});
    c().execute("UPDATE Qv_JustInvouchs_Item SET iquantity = 7 WHERE iJustAutoID = 1021");  // detail 11: counts none
    c().execute("UPDATE Kj_FxMapExpDID SET bCalQua = 0 WHERE iFxDID = 12");                  // 1011's second split stops counting
    // Kind 5 loads the voucher whose code was set with setCurID. It is FX-1 that gets saved below,
    // and no broken line belongs to it, so any repair comes from the whole-table passes.
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    JustInVouchBE &be = *vo->MianBE();
    be.Fileds().set("cjvmemo", QStringLiteral("saved again"));
    saveTraced(be);
    const db::Recordset links = c().query("SELECT AutoID, ID FROM JustInVouchs WHERE AutoID IN (1011, 1021, 1031, 1041, 1091, 1092) ORDER BY AutoID");
    QStringList got;
    for (const auto &row : links.rows()) got << row.value(0).toString() + u'>' + (row.value(1).isNull() ? QStringLiteral("~") : row.value(1).toString());
    EXPECT_EQ(got.join(u' '), QStringLiteral("1011>101 1021>102 1031>103 1041>104 1091>555 1092>~"));
    EXPECT_EQ(testdb::count(c(), "Qv_JustInvouchs_Item", "iquantity IS NOT NULL"), 0) << "every split under a non-counting detail";
    c().execute("UPDATE Kj_FxMapExpDID SET bCalQua = 1 WHERE iFxDID = 12");
    // Two quantities are put back under item 1: one under detail 12, which counts again, and one
    // under detail 11, which does not. Once item 1 is made a default item, both survive the next
    // save, hence the count of 2.
    c().execute("UPDATE Qv_JustInvouchs_Item SET iquantity = 3 WHERE iJustAutoID = 1011 AND iItemDetailID = 12");
    c().execute("UPDATE Qv_JustInvouchs_Item SET iquantity = 4 WHERE iJustAutoID = 1041");
    c().execute("UPDATE Kj_FxDef SET iFxDefault = 1 WHERE iFxID = 1");  // a default item keeps its quantities
    // The voucher is loaded again so that the second save starts from what the first one wrote,
    // and the tree is asked for anew instead of going on with the reference taken earlier.
    vo->LoadData(5);
    saveTraced(*vo->MianBE());
    EXPECT_EQ(testdb::count(c(), "Qv_JustInvouchs_Item", "iquantity IS NOT NULL"), 2);
}

// The writes on the other side of each pass: a head stored after its lines, a head whose id
// changes, a line moved to another voucher, an item or a detail stored after the splits that name
// them. What counts is the tables at the save: a line whose head is gone by then keeps its id.
TEST_F(Itemsway, TheSavesPassesMeetWritesOfHeadsItemsAndDetailsToo) {
    // Settling first means that a wrong link or quantity found after the save can only come from
    // the writes below.
    settleStoredRows();
    insert(c(), "JustInVouchs", {{"AutoID", 1093}, {"ID", 7}, {"cJVCode", "LATE-H"}, {"cInvCode", "I01"}});
    insert(c(), "JustInVouch", {{"ID", 106}, {"cJVCode", "LATE-H"}, {"cVouchType", "21"}, {"cBusType", "分项调整"}});
    c().execute("UPDATE JustInVouch SET ID = 204 WHERE ID = 104");
    c().execute("UPDATE JustInVouchs SET cJVCode = 'FX-2' WHERE AutoID = 1031");
    insert(c(), "JustInVouchs", {{"AutoID", 1094}, {"ID", 555}, {"cJVCode", "TZ-5"}, {"cInvCode", "I01"}});
    c().execute("DELETE FROM JustInVouch WHERE ID = 105");
    // Items 3 and 4 and detail 13 are unknown when these three splits are stored. Their
    // definitions come afterwards: item 3 is not a default, detail 13 counts no quantity, and item
    // 4 is a default, so just the last split keeps its quantity.
    insert(c(), "Qv_JustInvouchs_Item", {{"iJustAutoID", 1021}, {"iItemID", 3}, {"iItemDetailID", 11}, {"iPrice", 1}, {"iquantity", 6}});
    insert(c(), "Qv_JustInvouchs_Item", {{"iJustAutoID", 1021}, {"iItemID", 1}, {"iItemDetailID", 13}, {"iPrice", 1}, {"iquantity", 5}});
    insert(c(), "Qv_JustInvouchs_Item", {{"iJustAutoID", 1021}, {"iItemID", 4}, {"iItemDetailID", 11}, {"iPrice", 1}, {"iquantity", 8}});
    insert(c(), "Kj_FxDef", {{"iFxID", 3}, {"cFxCode", "FX03"}, {"cFxName", "制造费"}, {"iFxDefault", 0}});
    insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 13}, {"iFxID", 1}, {"cInvCode", "I01"}, {"bCalQua", 0}});
    insert(c(), "Kj_FxDef", {{"iFxID", 4}, {"cFxCode", "FX04"}, {"cFxName", "其他"}, {"iFxDefault", 1}});
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    saveTraced(*vo->MianBE());
    const db::Recordset links = c().query("SELECT AutoID, ID FROM JustInVouchs WHERE AutoID IN (1031, 1041, 1093, 1094) ORDER BY AutoID");
    QStringList got;
    for (const auto &row : links.rows()) got << row.value(0).toString() + u'>' + row.value(1).toString();
    EXPECT_EQ(got.join(u' '), QStringLiteral("1031>102 1041>204 1093>106 1094>555"));
    const db::Recordset kept = c().query("SELECT iItemID, iItemDetailID FROM Qv_JustInvouchs_Item WHERE iquantity IS NOT NULL AND iJustAutoID = 1021");
    ASSERT_EQ(kept.RecordCount(), 1) << "item 3 and detail 13 stored later clear theirs; the default item 4 keeps its";
    EXPECT_EQ(kept.at(0, 0).toInt(), 4);
}

// The editprop of a row decides its statement: "A" inserts, "M" updates and "D" deletes. An
// unmarked split of an updated line is updated as it stands. The expected list shows these rules
// and the order, line by line with the splits of each line beside it.
TEST_F(Itemsway, StoredVoucherFollowsEachRowsMark) {
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    ASSERT_EQ(shownCode(), QStringLiteral("FX-1"));
    JustInVouchBE &be = *vo->MianBE();
    be.Fileds().set("cjvmemo", QString());  // empty: written as null
    be.Fileds().set("vt_id", "3");
    JustInVouchsBE *first = be.line("1011");
    JustInVouchsBE *second = be.line("1012");
    ASSERT_TRUE(first && second);
    first->Fileds().set("editprop", "M");
    first->Fileds().set("cfree1", "红");
    // Index 0 is the split under detail 11 and index 1 the one under detail 12, the order in which
    // the load gave them.
    first->Qv_JustInVouchs_Items()[0]->Fileds().set("editprop", "D");
    first->Qv_JustInVouchs_Items()[1]->Fileds().set("iprice", "41");  // unmarked: updated as it stands
    second->Fileds().set("editprop", "D");
    JustInVouchsBE *added = be.addLine("new-guid");
    // The added line brings the code FX-1 but no id. The link pass at the end of the save fills in
    // 101 by that code, which is checked below.
    for (const auto &[k, v] : std::vector<std::pair<QString, QString>>{{"editprop", "A"}, {"autoid", "5002"}, {"cjvcode", "FX-1"}, {"cinvcode", "I01"}})
        added->Fileds().add(k, v);
    // Marked for deletion but never stored, so no statement may appear for this line in the trace.
    JustInVouchsBE *never = be.addLine("never-saved");
    never->Fileds().add("editprop", "D");
    const std::vector<QString> order = saveTraced(be);
    EXPECT_EQ(order, (std::vector<QString>{"UPDATE JustInVouch", "UPDATE JustInVouchs", "DELETE Qv_JustInvouchs_Item", "UPDATE Qv_JustInvouchs_Item",
                                          "DELETE Qv_JustInvouchs_Item", "DELETE JustInVouchs", "INSERT JustInVouchs",
                                          "EXEC Qv_sp_SetJustInVouchsID"}));
    // The save itself records who changed the voucher and when: the display name of the user, the
    // login date and a time. An empty memo is stored as null, not as an empty text.
    const db::Recordset h = c().query("SELECT cJVMemo, VT_ID, cModifier, dModifiedDate, dModifiedTime FROM JustInVouch WHERE ID = 101");
    EXPECT_TRUE(h.at(0, 0).isNull());
    EXPECT_EQ(h.at(0, 1).toInt(), 3);
    EXPECT_EQ(h.at(0, 2).toString(), QStringLiteral("demo名"));
    EXPECT_EQ(h.at(0, 3).toString(), QStringLiteral("2024-03-15"));
    EXPECT_FALSE(h.at(0, 4).isNull());
    EXPECT_EQ(c().scalar("SELECT cFree1 FROM JustInVouchs WHERE AutoID = 1011").toString(), QStringLiteral("红"));
    EXPECT_EQ(testdb::count(c(), "JustInVouchs", "AutoID = 1012"), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_JustInvouchs_Item", "iJustAutoID IN (1011, 1012)"), 1);
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iPrice FROM Qv_JustInvouchs_Item WHERE iJustAutoID = 1011").toDouble(), 41);
    EXPECT_EQ(c().scalar("SELECT ID FROM JustInVouchs WHERE AutoID = 5002").toInt(), 101);

    // the delete: each line's items and the line, then the head
    vo->LoadData(5);
    EXPECT_EQ(saveTraced(*vo->MianBE(), true),
              (std::vector<QString>{"DELETE Qv_JustInvouchs_Item", "DELETE JustInVouchs", "DELETE JustInVouchs", "DELETE JustInVouch",
                                    "EXEC Qv_sp_SetJustInVouchsID"}));
    EXPECT_EQ(testdb::count(c(), "JustInVouch", "ID = 101"), 0);
    EXPECT_EQ(testdb::count(c(), "JustInVouchs", "cJVCode = 'FX-1'"), 0);
}

// Values arrive as text and are turned into the kind of their column. A text that does not fit
// refuses the whole save with an error naming the field, while a field that is no column of the
// line table is left out of the statement without an error.
TEST_F(Itemsway, ValuesAreWrittenOnlyIntoTheirListedColumnsAndKinds) {
    vo->setCurID(QStringLiteral("FX-3"));
    vo->LoadData(5);
    const QString before = tables();
    struct Case {
        const char *field, *value;
        bool refused;
    };
    // "id" is no line column (only a part of "corid", "autoid"...), so it is never written
    for (const Case k : {Case{"ijvprice", "12abc", true}, Case{"dmadedate", "2024-13-40", true}, Case{"imoseq", "1; DROP TABLE x", true},
                         Case{"id", "555", false}, Case{"cinvname", "display only", false}}) {
        SCOPED_TRACE(k.field);
        // Loading again drops the edit of the previous case, so each case changes exactly one
        // field of an untouched voucher.
        vo->LoadData(5);
        JustInVouchsBE *l = vo->MianBE()->line("1031");
        l->Fileds().set("editprop", "M");
        l->Fileds().set(QString::fromLatin1(k.field), QString::fromUtf8(k.value));
        c().BeginTrans();
        if (k.refused) {
            // The exception is caught by hand because its text matters: it has to name the field
            // the user must correct.
            try {
                vo->MianBE()->Save(c());
                ADD_FAILURE() << "saved";
            } catch (const db::DbError &e) {
                EXPECT_TRUE(e.text().contains(QString::fromLatin1(k.field))) << e.text().toStdString();
            }
            c().RollbackTrans();
            EXPECT_EQ(tables(), before);
        } else {
            QStringList sql;
            // The observer keeps the full statement texts here, since the check is about which
            // columns the update names and not about the order.
            Module().BatchSql.observer = [&](const BoundSql &st) { sql << st.sql; };
            vo->MianBE()->Save(c());
            Module().BatchSql.observer = nullptr;
            c().CommitTrans();
            const QString lineUpdate = sql.filter(QStringLiteral("UPDATE JustInVouchs")).value(0);
            EXPECT_FALSE(lineUpdate.isEmpty());
            // The pattern asks for a space or comma in front of the name and "=" behind it, so it
            // finds "id=" as a whole column. Names that merely end in those letters, such as
            // "autoid" or "corid", do not match.
            EXPECT_FALSE(lineUpdate.contains(QRegularExpression(QStringLiteral("[ ,]%1=").arg(QString::fromLatin1(k.field)))))
                << lineUpdate.toStdString();
            EXPECT_EQ(c().scalar("SELECT ID FROM JustInVouchs WHERE AutoID = 1031").toInt(), 103);
        }
    }
}

// Walks a failure through each statement of a save and of a delete. The entities open no
// transaction themselves, so it is the caller's rollback that has to bring the tables back, and
// nothing may have been committed on the way.
TEST_F(Itemsway, AFailingStatementOfASaveOrDeleteLeavesTheTablesAsTheyWere) {
    const QString before = tables();
    // Loads FX-1 afresh and makes the same edit each time: one line updated, one deleted, one
    // inserted. A run cut short by a failure thus leaves no half-changed tree for the next one.
    // The pointer belongs to the view object's tree and is good until the next load.
    const auto edit = [&] {
        vo->setCurID(QStringLiteral("FX-1"));
        vo->LoadData(5);
        JustInVouchBE &be = *vo->MianBE();
        be.line("1011")->Fileds().set("editprop", "M");
        be.line("1012")->Fileds().set("editprop", "D");
        JustInVouchsBE *added = be.addLine("n");
        for (const auto &[k, v] : std::vector<std::pair<QString, QString>>{{"editprop", "A"}, {"autoid", "5003"}, {"cjvcode", "FX-1"}})
            added->Fileds().add(k, v);
        return &be;
    };
    for (const bool remove : {false, true}) {
        // a clean run counts the statements
        JustInVouchBE *be = edit();
        // The first run goes through and is rolled back; it only measures how many statements
        // there are. The loop below then lets the first, the second and so on up to the last one
        // fail.
        const qint64 start = c().statementCount();
        c().BeginTrans();
        remove ? be->Delete(c()) : be->Save(c());
        const qint64 statements = c().statementCount() - start;
        c().RollbackTrans();
        // Guards the walk itself: with a count near zero the loop would pass without having tested
        // anything.
        ASSERT_GE(statements, 4);
        for (qint64 n = 1; n <= statements; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 fails at %2").arg(remove ? "delete" : "save").arg(n).toStdString());
            be = edit();
            c().BeginTrans();
            c().armFailpoint(n);
            EXPECT_THROW(remove ? be->Delete(c()) : be->Save(c()), db::DbError);
            c().RollbackTrans();
            // Zero disarms the failpoint, so the queries of tables() that follow run undisturbed.
            c().armFailpoint(0);
            EXPECT_EQ(tables(), before);
        }
    }
}

// ---- loading and navigation ------------------------------------------------------------------

TEST_F(Itemsway, LoadKindsMoveOverTheVouchersOfThisKindOnly) {
    // The load kinds as these steps show them: 0 empties the card for a new voucher, 1 goes to the
    // first, 2 to the previous, 3 to the next, 4 to the last, and 5 loads the current one. From a
    // fresh view object, "next" goes to the first voucher. An unknown kind such as 9 changes
    // nothing.
    struct Step {
        int kind;
        const char *code;
    };
    // CY-4 and TZ-5 share the tables but are other vouchers; previous at the first and next at
    // the last stay where they are; a new voucher is empty and the current load returns
    for (const Step s : {Step{3, "FX-1"}, Step{3, "FX-2"}, Step{1, "FX-1"}, Step{2, "FX-1"}, Step{4, "FX-3"}, Step{3, "FX-3"}, Step{2, "FX-2"},
                         Step{0, ""}, Step{5, "FX-2"}, Step{9, "FX-2"}}) {
        vo->LoadData(s.kind);
        EXPECT_EQ(shownCode(), QString::fromLatin1(s.code)) << "kind " << s.kind;
    }
    // After kind 0 there is no current code, so CurID is empty, and the following "previous" has
    // no place to start from.
    vo->LoadData(0);
    EXPECT_TRUE(db::dataRows(vo->HeadDom()).empty());
    EXPECT_TRUE(db::dataRows(vo->BodyDom()).empty());
    EXPECT_EQ(vo->CurID(), QString());
    vo->LoadData(2);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3")) << "previous without a current voucher goes to the last";

    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    EXPECT_EQ(column(vo->BodyDom(), "guid"), (QStringList{"1011", "1012"}));
    EXPECT_EQ(column(vo->BodyDom(), "editprop"), (QStringList{"", ""}));
    EXPECT_EQ(column(vo->storedItems(), "guid"), (QStringList{"1011", "1011", "1012"}));
    // A load makes the first line current, so ChirdDom shows the two splits of 1011, while
    // storedItems holds the three splits of the whole voucher.
    EXPECT_EQ(vo->RowIndex(), QStringLiteral("1011"));
    EXPECT_EQ(column(vo->ChirdDom(), "iitemdetailid"), (QStringList{"11", "12"}));
    EXPECT_EQ(vo->MianBE()->line("1011")->Qv_JustInVouchs_Items().size(), 2u);
    EXPECT_EQ(vo->MianBE()->Fileds().value("cjvcode"), QStringLiteral("FX-1"));
    vo->setCurID(QStringLiteral("FX-3"));
    vo->LoadData(5);
    // The single line of FX-3 has no splits, so the item card is empty although a line is current.
    EXPECT_TRUE(db::dataRows(vo->ChirdDom()).empty());
    vo->setCurID(QStringLiteral("CY-4"));
    vo->LoadData(5);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3")) << "a code of another kind of voucher loads nothing";

    // the service's own members keep no rights and find the same vouchers
    ProjectAdjustSO &so = vo->service();
    // The service writes into documents handed to it and keeps its own place between calls. At the
    // last voucher LoadNext returns false and still leaves FX-3 in the documents, and LoadPer then
    // goes from there to FX-2.
    db::XmlDoc h, b, i;
    EXPECT_TRUE(so.LoadFirst(c(), h, b, i));
    EXPECT_EQ(GetFirstRowAttribute(h, "cjvcode"), QStringLiteral("FX-1"));
    EXPECT_TRUE(so.LoadLast(c(), h, b, i));
    EXPECT_EQ(GetFirstRowAttribute(h, "cjvcode"), QStringLiteral("FX-3"));
    EXPECT_FALSE(so.LoadNext(c(), h, b, i));
    EXPECT_EQ(GetFirstRowAttribute(h, "cjvcode"), QStringLiteral("FX-3"));
    EXPECT_TRUE(so.LoadPer(c(), h, b, i));
    EXPECT_EQ(column(b, "guid"), (QStringList{"1021"}));
    EXPECT_TRUE(so.LoadForPrint(c(), h, b, i));
    // For printing, the lines also carry the date of their head, which an ordinary body row does
    // not need to show.
    EXPECT_EQ(column(b, "djvdate"), (QStringList{"2024-03-05"}));
    // Returning false here goes with three emptied documents, so a caller cannot mistake the rows
    // of an earlier load for the result.
    EXPECT_FALSE(so.Load(c(), h, b, i));
    EXPECT_TRUE(db::dataRows(h).empty() && db::dataRows(b).empty() && db::dataRows(i).empty());
}

// FX-2 contains a line of I02, which the limited user may not see, so the whole voucher is left
// out: moves pass over it, a load by code finds nothing, and a search does not reveal that it
// exists.
TEST_F(Itemsway, DataRightsHideAVoucherFromEveryLoadAndSearch) {
    limitToI01();
    // First gives FX-1, next gives FX-3 because FX-2 is passed over, next again stays at FX-3, and
    // previous goes back to FX-1.
    for (const int kind : {1, 3, 3, 2}) vo->LoadData(kind);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-1")) << "FX-2 skipped both ways";
    vo->setCurID(QStringLiteral("FX-2"));
    vo->LoadData(5);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-1")) << "a code outside the rights loads nothing and keeps the voucher shown";
    EXPECT_EQ(column(vo->BodyDom(), "guid"), (QStringList{"1011", "1012"}));
    // Next leads from FX-1 to FX-3. The refused FX-2 set with setCurID above has not become the
    // place the moves start from.
    vo->LoadData(3);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3")) << "the moves go on from the voucher shown";

    QObject card;
    vo->SearchClick(QStringLiteral("FX-2"), &card);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3"));
    // The card's properties are set when there is a list to show. A search without hits leaves the
    // card object untouched, so the property does not exist at all.
    EXPECT_FALSE(card.property("ClearButtonVisible").isValid());
}

// Three outcomes: no hit changes nothing, one hit is loaded, and several hits are written to a
// table whose name is handed to the card as a property while the shown voucher stays. A search
// looks for part of the code or bar code in either letter case, so "b3" finds B3.
TEST_F(Itemsway, SearchFindsNothingLoadsItsOneHitOrHandsTheCardTheList) {
    QObject card;
    vo->SearchClick(QStringLiteral("%"), &card);
    EXPECT_EQ(shownCode(), QString()) << "a wildcard is matched literally";
    EXPECT_FALSE(card.property("SearchTableName").isValid());
    vo->SearchClick(QStringLiteral("b3"), &card);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3")) << "by bar code";
    vo->SearchClick(QStringLiteral("FX-"), &card);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-3"));
    const QString hits = card.property("SearchTableName").toString();
    EXPECT_EQ(hits, ProjectAdjustSO::HitTableName());
    EXPECT_TRUE(card.property("ClearButtonVisible").toBool());
    // The hits are read back from the table named in the property. Each row carries a code and a
    // name to be listed.
    const db::Recordset rs = c().query(QStringLiteral("SELECT id, cVoucherCode, cVoucherName FROM %1 ORDER BY id").arg(hits));
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.at(2, 1).toString(), QStringLiteral("FX-3"));
    EXPECT_FALSE(rs.at(0, 2).toString().isEmpty());
}

TEST_F(Itemsway, AFailedLoadLeavesTheShownVoucherWhole) {
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    // The documents are compared as text, so even a changed attribute would be noticed and not
    // merely another voucher code.
    const QString head = db::xmlText(vo->HeadDom()), body = db::xmlText(vo->BodyDom());
    // the line statement fails after the next head has loaded
    vo->service().strExtendBodyField = QStringLiteral(", nosuchcolumn");
    vo->LoadData(3);
    EXPECT_EQ(db::xmlText(vo->HeadDom()), head);
    EXPECT_EQ(db::xmlText(vo->BodyDom()), body);
    EXPECT_EQ(vo->MianBE()->Fileds().value("cjvcode"), QStringLiteral("FX-1"));
    vo->service().strExtendBodyField.clear();
    // The failed move must not have moved the current place: next gives FX-2 and not FX-3.
    vo->LoadData(3);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-2")) << "the failed move did not count";
}

// The tree has exactly one head, so a second head row is refused. A split whose guid fits no line
// is refused as well, since it would otherwise be lost without a word.
TEST_F(Itemsway, EntitiesRefuseADocumentTheyCannotHold) {
    const db::XmlDoc head = itemDoc({"1", "2"});  // two head rows
    EXPECT_THROW(ProjectAdjustVO::BuildEntities(head, nullptr, nullptr), db::DbError);
    EXPECT_THROW(ProjectAdjustVO::BuildEntities(itemDoc({"h"}), itemDoc({"1"}), itemDoc({"2"})), db::DbError);
    const auto be = ProjectAdjustVO::BuildEntities(itemDoc({"h"}), itemDoc({"1", "2"}), itemDoc({"2", "1", "2"}));
    ASSERT_EQ(be->JustInVouchss().size(), 2u);
    EXPECT_EQ(be->line("2")->Qv_JustInVouchs_Items().size(), 2u);
    EXPECT_EQ(be->line("2")->Qv_JustInVouchs_Items()[1]->Fileds().value("iprice"), QStringLiteral("2"));
}

using testsupport::HeardRows;

// A query built with a sink gives the same document, and the sink hears each row as the
// document's reader gets it: escapes expanded, nulls left out, numbers as written, editprop added.
TEST_F(Itemsway, ARowSinkHearsEachRowAsItsDocumentHoldsIt) {
    // Two rows over five column types, with the values bound as parameters. The second row is
    // mostly nulls to show how absent values reach the sink.
    const QString sql = QStringLiteral(
        "SELECT CAST(? AS INTEGER) AS n, CAST(? AS DOUBLE PRECISION) AS r, CAST(? AS VARCHAR(60)) AS t, CAST(? AS NUMERIC(28,2)) AS m, "
        "CAST(? AS VARCHAR(20)) AS e UNION ALL SELECT CAST(? AS INTEGER), CAST(? AS DOUBLE PRECISION), CAST(? AS VARCHAR(60)), "
        "CAST(? AS NUMERIC(28,2)), CAST(? AS VARCHAR(20))");
    // The text holds markup characters, line breaks, a tab, a character outside the basic plane
    // and a literal "&amp;". That last one must come out as it went in; expanding it twice would
    // turn it into "&".
    const db::Params params{-7, 2.5, QStringLiteral("a&b<c>\"d\"\ne\r\tf 红🙂 &amp;"), 12.5, QString(""),
                            db::nullParam(), db::nullParam(), QStringLiteral("纯文本"), 3, db::nullParam()};
    HeardRows heard;
    const db::XmlDoc withSink = db::queryToDom(c(), sql, params, heard);
    EXPECT_EQ(db::xmlText(withSink), db::xmlText(db::queryToDom(c(), sql, params)));
    QStringList inDoc;
    // Writes the rows of the finished document in the same "name=value" form the sink's helper
    // uses, so the two lists can be compared directly.
    for (const pugi::xpath_node &n : db::dataRows(withSink)) {
        QStringList r;
        for (const pugi::xml_attribute &a : n.node().attributes()) r << QString::fromUtf8(a.name()) + u'=' + QString::fromUtf8(a.value());
        inDoc << r.join(u'|');
    }
    EXPECT_EQ(heard.rows, inDoc);
    ASSERT_EQ(heard.rows.size(), 2);
    EXPECT_TRUE(heard.rows[0].startsWith(QStringLiteral("n=-7|r=2.5|t=a&b<c>\"d\"\ne\r\tf 红🙂 &amp;|m=12.5|"))) << heard.rows[0].toStdString();
    // Three null columns are missing altogether from the second row, and editprop is there as an
    // empty text although the query does not select it.
    EXPECT_EQ(heard.rows[1], QStringLiteral("t=纯文本|m=3|editprop="));
}

// A load builds the entity tree from the rows it reads; it holds what BuildEntities makes of the
// loaded documents, and a row the tree cannot hold refuses the load as before.
TEST_F(Itemsway, ALoadBuildsTheEntitiesItsDocumentsGive) {
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cFree1 = ?, cDefine22 = '', iJVPrice = 1.25 WHERE AutoID = 1012"),
                {QStringLiteral("x&y<\"z\">\n红")});
    // Writes a tree as text with its fields in their stored order, so two trees are equal here
    // only if names, values, field order, lines and splits all agree.
    const auto dump = [](const JustInVouchBE &be) {
        const auto fields = [](const Fields &f) {
            QStringList out;
            for (qsizetype i = 0; i < f.size(); ++i) out << f.nameAt(i) + u'=' + f.valueAt(i);
            return out.join(u'|');
        };
        QStringList out{fields(be.Fileds())};
        for (const auto &[guid, line] : be.JustInVouchss()) {
            out << guid + u':' + fields(line->Fileds());
            for (const auto &item : line->Qv_JustInVouchs_Items()) out << QStringLiteral("  ") + fields(item->Fileds());
        }
        return out.join(u'\n');
    };
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    ASSERT_EQ(vo->MianBE()->JustInVouchss().size(), 2u);
    // Builds a second tree from the loaded documents. It has to equal the one the load made on its
    // own, so code may use either way and get the same entities.
    const auto fromDocs = ProjectAdjustVO::BuildEntities(vo->HeadDom(), vo->BodyDom(), vo->storedItems());
    EXPECT_EQ(dump(*vo->MianBE()), dump(*fromDocs));
    EXPECT_EQ(vo->MianBE()->line("1012")->Fileds().value("cfree1"), QStringLiteral("x&y<\"z\">\n红"));
    EXPECT_TRUE(vo->MianBE()->line("1012")->Fileds().contains("cdefine22")) << "an empty text is a value, not a null";
    EXPECT_EQ(vo->MianBE()->line("1011")->Qv_JustInVouchs_Items().size(), 2u);

    // two columns of one name in a line: nothing loads, the voucher shown stays
    vo->service().strExtendBodyField = QStringLiteral(", cinvcode AS CINVCODE");
    vo->LoadData(3);
    EXPECT_EQ(shownCode(), QStringLiteral("FX-1"));
    EXPECT_EQ(vo->MianBE()->JustInVouchss().size(), 2u);
    vo->service().strExtendBodyField.clear();
}

// ---- saving, deleting, copying and numbering ---------------------------------------------------

using Row = std::vector<std::pair<const char *, QString>>;

// Builds a document from rows of name and value pairs. Names keep the letter case they are given
// in, which the tests use to mix "guid" and "GUID", and a value left out of a row stands for a
// null.
db::XmlDoc rowsDoc(const std::vector<Row> &rows) {
    db::XmlDoc d = itemDoc({});
    pugi::xml_node data = d->select_node("//rs:data").node();
    for (const Row &r : rows) {
        pugi::xml_node n = data.append_child("z:row");
        for (const auto &[k, v] : r) db::setRowValue(n, QString::fromLatin1(k), v);
    }
    return d;
}

// Changes the document in place: XmlDoc is a pointer type, so a constant reference to it still
// reaches the shared document, also one held by a view object. Rows count from 0, and the row must
// exist.
void setCell(const db::XmlDoc &d, int row, const char *key, const QString &value) {
    db::setRowValue(db::dataRows(d)[static_cast<size_t>(row)].node(), QString::fromLatin1(key), value);
}

// Lines read with the same column names share them; each line's values and later fields stay its own.
TEST_F(Itemsway, LinesWithTheSameColumnsKeepTheirOwnValuesAndFields) {
    const db::XmlDoc body = rowsDoc({{{"guid", "1"}, {"cInvCode", "I01"}, {"cfree1", "红"}, {"ijvprice", "10"}},
                                     {{"GUID", "2"}, {"cInvCode", "I01"}, {"ijvprice", "10"}},  // a null cfree1 has no attribute
                                     {{"guid", "3"}, {"cInvCode", "I02"}, {"cfree1", "红"}, {"ijvprice", "11"}},
                                     {{"guid", "4"}, {"cInvCode", "I01"}, {"cfree1", "红"}, {"ijvprice", "10"}}});
    // The splits name guids 2 and 4, one each. Guid 2 is written as "GUID" in its row, so the line
    // is found whatever the letter case of the attribute name.
    const auto be = ProjectAdjustVO::BuildEntities(rowsDoc({{{"cjvcode", "N-1"}}}), body, itemDoc({"2", "4"}));
    ASSERT_EQ(be->JustInVouchss().size(), 4u);
    Fields &one = be->line("1")->Fileds(), &two = be->line("2")->Fileds(), &three = be->line("3")->Fileds(), &four = be->line("4")->Fileds();
    EXPECT_FALSE(two.contains("cfree1"));
    EXPECT_EQ(two.value("cinvcode"), QStringLiteral("I01"));
    EXPECT_EQ(three.value("cinvcode") + three.value("ijvprice"), QStringLiteral("I0211"));
    EXPECT_EQ(be->line("4")->Qv_JustInVouchs_Items().size(), 1u);
    // From here on one line is changed at a time and the others are checked. A change that leaked
    // through shared column names would show up in a neighbour.
    one.set("cinvcode", QStringLiteral("I09"));
    one.set("cjvcode", QStringLiteral("N-1"));
    four.set("autoid", QStringLiteral("5"));
    four.set("cjvcode", QStringLiteral("N-2"));
    EXPECT_EQ(four.value("cinvcode"), QStringLiteral("I01")) << "a value equal to the line before's is still its own";
    EXPECT_FALSE(three.contains("cjvcode"));
    EXPECT_FALSE(one.contains("autoid"));
    const auto names = [](const Fields &f) {
        QStringList out;
        for (qsizetype i = 0; i < f.size(); ++i) out << f.nameAt(i) + u'=' + f.valueAt(i);
        return out.join(u' ');
    };
    // A value that is set again keeps its place among the fields, and a new name goes to the end.
    // The order is thus the reading order followed by the order of the additions.
    EXPECT_EQ(names(one), QStringLiteral("guid=1 cinvcode=I09 cfree1=红 ijvprice=10 cjvcode=N-1"));
    EXPECT_EQ(names(four), QStringLiteral("guid=4 cinvcode=I01 cfree1=红 ijvprice=10 autoid=5 cjvcode=N-2"));
    // add() refuses a name that is already there, while set() overwrites it. Use set() when the
    // field may exist.
    EXPECT_THROW(four.add("autoid", QStringLiteral("6")), db::DbError);

    // one name twice in a row, in any letter case, is refused as a second head row is
    const db::XmlDoc twice = rowsDoc({{{"guid", "1"}}});
    // The attribute is appended directly to the node so that it really holds both spellings of the
    // name.
    db::dataRows(twice)[0].node().append_attribute("GUID") = "1";
    EXPECT_THROW(ProjectAdjustVO::BuildEntities(rowsDoc({{{"cjvcode", "N-1"}}}), twice, nullptr), db::DbError);
}

// A new voucher: two lines of I01, each split 60 + 40.
struct Draft {
    // The three documents of one voucher, kept apart from any view object so that a test can alter
    // them before handing them over.
    db::XmlDoc head, body, items;
};

// The head has neither id nor zkts and is marked "A", which makes it a new voucher. The code
// passed in is a proposal: a save keeps it if it is free and takes a number otherwise.
Draft draft(const QString &code) {
    Draft d;
    d.head = rowsDoc({{{"editprop", "A"}, {"cjvcode", code}, {"djvdate", "2024-03-15"}, {"cvouchtype", "21"}, {"cbustype", "分项调整"},
                       {"cmaker", "demo名"}}});
    // The lines are tied to their splits by the guids g1 and g2. They have no autoid, because the
    // save gives out the line keys and passes them on to the splits.
    d.body = rowsDoc({{{"guid", "g1"}, {"editprop", "A"}, {"cinvcode", "I01"}, {"ijvprice", "100"}},
                      {{"guid", "g2"}, {"editprop", "A"}, {"cinvcode", "I01"}, {"ijvprice", "100"}}});
    std::vector<Row> items;
    // The splits come out in a fixed order: rows 0 and 1 belong to g1 and rows 2 and 3 to g2, with
    // 60 before 40. The cases below address them by these positions.
    for (const char *g : {"g1", "g2"})
        for (const char *price : {"60", "40"})
            items.push_back({{"guid", g}, {"editprop", "A"}, {"iitemid", "1"}, {"iitemdetailid", "11"}, {"iprice", price}});
    d.items = rowsDoc(items);
    return d;
}

// Copies the documents, so a save that fills in keys and codes does not alter the draft. The row
// index is emptied before the splits are set, or only those of the current line would be taken.
// The entity tree is not built here.
void put(ProjectAdjustVO &v, const Draft &d) {
    v.setHeadDom(db::copyXmlDoc(d.head));
    v.setBodyDom(db::copyXmlDoc(d.body));
    v.setRowIndex(QString());
    v.setChirdDom(db::copyXmlDoc(d.items));
}

class ItemswaySave : public Itemsway {
protected:
    // The last number taken, or 0 while no counter row exists. A test compares it before and after
    // to see whether a save used up a number.
    qlonglong counter() {
        return c().scalar(QStringLiteral("SELECT COALESCE(MAX(iLast), 0) FROM VoucherNumberCounter WHERE CardNumber = '0402'")).toLongLong();
    }
    QString savedCode() { return vo->service().cJVCode(); }
    // Results are read by column position: 0 line key, 1 head id, 2 code, 3 amount, 4 who posted
    // the line, 5 the posting date and 6 the number of splits. Ordering by key puts new lines
    // last.
    db::Recordset lines(const QString &code) {
        return c().query(QStringLiteral("SELECT s.AutoID, s.ID, s.cJVCode, s.iJVPrice, s.cbAccounter, s.dKeepDate, "
                                        "(SELECT COUNT(*) FROM Qv_JustInvouchs_Item t WHERE t.iJustAutoID = s.AutoID) FROM JustInVouchs s "
                                        "WHERE s.cJVCode = ? ORDER BY s.AutoID"),
                         {code});
    }
};

TEST_F(ItemswaySave, ChecksRefuseInTheirOrderAndWriteNothing) {
    // batch management is bCheckBatch: I01's bInvBatch alone asks no batch of the other cases
    c().execute(QStringLiteral("UPDATE Inventory SET bCheckBatch = 1 WHERE cInvCode = 'I02'"));
    c().execute(QStringLiteral("UPDATE Inventory SET bInvBatch = 1 WHERE cInvCode = 'I01'"));
    // Each case starts from a correct new voucher, applies one change and names the message the
    // save must then give.
    struct Case {
        const char *name;
        std::function<void(Draft &)> change;
        const char *key;
    };
    // Turns a new draft into a stored voucher with the given id and version. Id 999 has no row at
    // all, and voucher 101 is not at version 7, so both count as changed by someone else.
    const auto stored = [](const char *id, const char *zkts) {
        return [=](Draft &d) {
            setCell(d.head, 0, "editprop", QString());
            setCell(d.head, 0, "id", QString::fromLatin1(id));
            setCell(d.head, 0, "zkts", QString::fromLatin1(zkts));
        };
    };
    // The cases run from the version check over the lines to the splits. The one without inventory
    // also breaks a split, and the message about the inventory shows that the lines are checked
    // first. An amount of "0.00" counts as zero, the same as an empty one.
    const QList<Case> cases = {
        {"a stored voucher whose row is gone", stored("999", "1"), "Y6.Qv.Y671.00194"},
        {"a stored voucher written since it was loaded", stored("101", "7"), "Y6.Qv.Y671.00194"},
        {"only deleted lines",
         [](Draft &d) {
             setCell(d.body, 0, "editprop", "D");
             setCell(d.body, 1, "editprop", "D");
         },
         "Y6.Qv.DORVEL.13013"},
        {"a line without inventory, before any item check",
         [](Draft &d) {
             setCell(d.body, 1, "cinvcode", QString());
             setCell(d.items, 0, "iitemdetailid", QString());
         },
         "Y6.Qv.DORVEL.02020"},
        {"a batch-managed inventory without batch", [](Draft &d) { setCell(d.body, 1, "cinvcode", "I02"); }, "Y6.Qv.Kovin.00812"},
        {"an item without detail", [](Draft &d) { setCell(d.items, 3, "iitemdetailid", QString()); }, "Y6.Qv.Y671.00234"},
        {"an item amount of zero written with decimals", [](Draft &d) { setCell(d.items, 1, "iprice", "0.00"); }, "Y6.Qv.Y671.00235"},
        {"an empty item amount", [](Draft &d) { setCell(d.items, 1, "iprice", QString()); }, "Y6.Qv.Y671.00235"},
        {"a line whose items are all deleted",
         [](Draft &d) {
             setCell(d.items, 2, "editprop", "D");
             setCell(d.items, 3, "editprop", "D");
         },
         "Y6.Qv.Y671.00236"},
    };
    const QString before = tables();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Draft d = draft(QStringLiteral("NEW-1"));
        k.change(d);
        // The previous case has left its documents in the view object, so a complete fresh set is
        // put in each time.
        put(*vo, d);
        EXPECT_FALSE(vo->Save(QStringLiteral("2")));
        EXPECT_EQ(vo->ErrorMessage(), messages::text(QString::fromLatin1(k.key)));
        EXPECT_EQ(tables(), before);
        // The refusal comes before a number is taken, so refused saves leave no gaps in the
        // numbering.
        EXPECT_EQ(counter(), 0);
    }
    // a batch given passes, and a typed line amount is kept although its splits differ
    Draft d = draft(QStringLiteral("NEW-1"));
    setCell(d.body, 1, "cinvcode", "I02");
    setCell(d.body, 1, "cjvbatch", "B7");
    setCell(d.body, 1, "ijvprice", "999");
    put(*vo, d);
    ASSERT_TRUE(vo->Save(QStringLiteral("2"))) << vo->ErrorMessage().toStdString();
    const db::Recordset rs = lines(QStringLiteral("NEW-1"));
    ASSERT_EQ(rs.RecordCount(), 2);
    // The line amount 999 is stored as typed although its splits add up to 100. Save does not
    // recompute it; keeping the two equal is done while editing in the window.
    EXPECT_EQ(rs.at(1, 3).toDouble(), 999.0);
}

// A proposed code is kept when it is free. Otherwise the save counts on from the last number until
// it meets a code nobody uses, and codes of other voucher types in the same table count as used.
TEST_F(ItemswaySave, NewVoucherTakesTheFirstFreeNumberAndConsecutiveLineKeys) {
    // taken codes of other vouchers, whatever their type
    insert(c(), "JustInVouch", {{"cJVCode", "FXTZ0001"}, {"cVouchType", "20"}, {"cBusType", "普通采购"}});
    insert(c(), "JustInVouch", {{"cJVCode", "FXTZ0002"}, {"cVouchType", "21"}, {"cBusType", "差异调整"}});
    // FX-1 is taken by a seeded voucher and the numbers 1 and 2 by the two rows above, so the
    // voucher ends as FXTZ0003 and the counter stands at 3, past the two numbers it skipped.
    put(*vo, draft(QStringLiteral("FX-1")));
    ASSERT_TRUE(vo->Save(QStringLiteral("2"))) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(savedCode(), QStringLiteral("FXTZ0003"));
    EXPECT_EQ(counter(), 3);
    const qlonglong id = c().scalar(QStringLiteral("SELECT ID FROM JustInVouch WHERE cJVCode = 'FXTZ0003'")).toLongLong();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cSysBarCode FROM JustInVouch WHERE ID = ?"), {id}).toString(), QStringLiteral("||0402|FXTZ0003"));
    db::Recordset rs = lines(QStringLiteral("FXTZ0003"));
    ASSERT_EQ(rs.RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // The largest line key in the seed is 1041, on a voucher of another kind. The two new
        // lines therefore get 1042 and 1043.
        EXPECT_EQ(rs.at(r, 0).toLongLong(), 1042 + r) << "after the largest key of the table";
        EXPECT_EQ(rs.at(r, 1).toLongLong(), id);
        EXPECT_EQ(rs.at(r, 6).toInt(), 2) << "the splits follow their line";
    }
    vo->LoadData(5);
    EXPECT_EQ(shownCode(), QStringLiteral("FXTZ0003"));

    // a free code stays, and one number is taken all the same
    put(*vo, draft(QStringLiteral("NEW-1")));
    ASSERT_TRUE(vo->Save(QStringLiteral("2")));
    EXPECT_EQ(savedCode(), QStringLiteral("NEW-1"));
    // The typed code stays, yet the counter goes from 3 to 4: each new voucher saved uses one
    // number whether or not it appears in its code.
    EXPECT_EQ(counter(), 4);
    EXPECT_EQ(lines(QStringLiteral("NEW-1")).at(0, 0).toLongLong(), 1044);
    // a default key written afterwards comes after the explicit ones on either engine
    c().execute(QStringLiteral("INSERT INTO JustInVouchs (cJVCode, cInvCode) VALUES ('OTHER', 'I01')"));
    // The keys up to 1045 were written explicitly. A row that leaves its key to the database must
    // still get a larger one and not collide with them.
    EXPECT_GT(c().scalar(QStringLiteral("SELECT AutoID FROM JustInVouchs WHERE cJVCode = 'OTHER'")).toLongLong(), 1045);

    // the typed code and the next 100 numbers are all taken: refused, nothing written
    c().execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 104) "
                               "INSERT INTO JustInVouch (ID, cJVCode, cVouchType) SELECT 2000 + i, 'FXTZ' || CASE WHEN i < 10 THEN '000' "
                               "WHEN i < 100 THEN '00' ELSE '0' END || CAST(i AS VARCHAR(10)), '20' FROM n"));
    // With the counter at 4, the hundred tries cover 5 to 104, and the rows just inserted take
    // exactly these codes. The typed NEW-1 is taken too, by the save above.
    const QString before = tables();
    put(*vo, draft(QStringLiteral("NEW-1")));
    EXPECT_FALSE(vo->Save(QStringLiteral("2")));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Y671.00205"));
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(counter(), 4);
    // Frees the last of the hundred codes. The same save now succeeds, so the hundredth try is
    // still made before the save gives up.
    c().execute(QStringLiteral("DELETE FROM JustInVouch WHERE cJVCode = 'FXTZ0104'"));
    put(*vo, draft(QStringLiteral("NEW-1")));
    ASSERT_TRUE(vo->Save(QStringLiteral("2")));
    EXPECT_EQ(savedCode(), QStringLiteral("FXTZ0104")) << "the hundredth number";
}

// Two sessions hold the same voucher. The head carries the version it was loaded with in zkts; a
// save whose version is no longer the stored one is refused, so the later writer cannot overwrite
// the earlier one unnoticed.
TEST_F(ItemswaySave, StoredVoucherKeepsItsCodeAndIsRefusedOnceAnotherSessionWroteIt) {
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    // another session saves the same voucher first
    testdb::Database same{d.url, d.connect()};
    db::ConnectionPtr second(same.conn.release());
    ProjectAdjustVO other;
    other.setConn(second);
    other.setCurID(QStringLiteral("FX-1"));
    other.LoadData(5);
    setCell(other.HeadDom(), 0, "cjvmemo", "改过");
    setCell(other.HeadDom(), 0, "editprop", "M");
    // Kind "1" saves a changed stored voucher and "2" a new one. This save raises the version in
    // the table, which makes the copy loaded by the first session stale.
    ASSERT_TRUE(other.Save(QStringLiteral("1"))) << other.ErrorMessage().toStdString();

    // a new line and a renamed code on the stale copy
    db::XmlDoc body = vo->BodyDom();
    // The row is appended to the very document the view object holds, so there is no need to hand
    // it back.
    pugi::xml_node data = body->select_node("//rs:data").node();
    pugi::xml_node added = data.append_child("z:row");
    for (const auto &[k, v] : Row{{"guid", "n1"}, {"editprop", "A"}, {"cinvcode", "I01"}, {"ijvprice", "5"}})
        db::setRowValue(added, QString::fromLatin1(k), v);
    setCell(vo->HeadDom(), 0, "cjvcode", "RENAMED");
    vo->setRowIndex(QStringLiteral("n1"));
    vo->setChirdDom(rowsDoc({{{"guid", "n1"}, {"editprop", "A"}, {"iitemid", "1"}, {"iitemdetailid", "11"}, {"iprice", "5"}}}));
    const QString before = tables();
    EXPECT_FALSE(vo->Save(QStringLiteral("1")));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Y671.00194"));
    EXPECT_EQ(tables(), before);

    // with the current version the same edit saves: the code stays, the new line takes it
    setCell(vo->HeadDom(), 0, "zkts", c().scalar(QStringLiteral("SELECT zkts FROM JustInVouch WHERE ID = 101")).toString());
    // The code is put back as well, because the voucher is to be saved under the code it has.
    setCell(vo->HeadDom(), 0, "cjvcode", "FX-1");
    ASSERT_TRUE(vo->Save(QStringLiteral("1"))) << vo->ErrorMessage().toStdString();
    const db::Recordset rs = lines(QStringLiteral("FX-1"));
    ASSERT_EQ(rs.RecordCount(), 3);
    // The new line gets the next key after 1041. The refused save before it has used up none.
    EXPECT_EQ(rs.at(2, 0).toLongLong(), 1042);
    EXPECT_EQ(rs.at(2, 1).toLongLong(), 101);
    EXPECT_EQ(rs.at(2, 6).toInt(), 1);
    // Two successful saves, one by each session, take the version from 1 to 3. The refused attempt
    // in between does not count.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT zkts FROM JustInVouch WHERE ID = 101")).toInt(), 3) << "each save raises the version";
    EXPECT_EQ(counter(), 0) << "a stored voucher takes no number";
}

// Posted lines guard the two commands differently. A voucher may still be modified as long as one
// line is not posted, but a single posted line is enough to refuse its deletion.
TEST_F(ItemswaySave, PostedLinesAndVersionsGuardModifyAndDelete) {
    struct Case {
        const char *first, *second;
        bool modify;
        const char *modifyKey;
    };
    for (const Case k : {Case{"", "", true, ""}, Case{"记账人", "", true, ""}, Case{"记账人", "记账人", false, "Y6.Qv.DORVEL.08588"}}) {
        SCOPED_TRACE(std::string("posted: ") + k.first + "/" + k.second);
        // An empty name in the case is written as null and not as an empty text, since a line
        // counts as not posted when the column is null.
        c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = ? WHERE AutoID = 1011"), {*k.first ? QVariant(k.first) : db::nullParam()});
        c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = ? WHERE AutoID = 1012"), {*k.second ? QVariant(k.second) : db::nullParam()});
        vo->setCurID(QStringLiteral("FX-1"));
        vo->LoadData(5);
        EXPECT_EQ(vo->CanModify(), k.modify);
        if (!k.modify) EXPECT_EQ(vo->ErrorMessage(), messages::text(QString::fromLatin1(k.modifyKey)));
        // In both cases with a posted first line the delete is refused, also where modifying is
        // allowed.
        if (*k.first) {
            const QString before = tables();
            EXPECT_FALSE(vo->Delete());
            EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.DORVEL.08550"));
            EXPECT_EQ(tables(), before);
        }
    }
    // The voucher is loaded again after the marks are cleared, and then the delete takes its lines
    // and their splits along with the head.
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = NULL"));
    vo->LoadData(5);
    ASSERT_TRUE(vo->Delete()) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouch WHERE ID = 101")).toInt(), 0);
    EXPECT_EQ(lines(QStringLiteral("FX-1")).RecordCount(), 0);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_JustInvouchs_Item WHERE iJustAutoID IN (1011, 1012)")).toInt(), 0);

    // changed or deleted by someone else since it was loaded
    for (const char *sql : {"UPDATE JustInVouch SET zkts = zkts + 1 WHERE ID = 102", "DELETE FROM JustInVouch WHERE ID = 102"}) {
        SCOPED_TRACE(sql);
        vo->setCurID(QStringLiteral("FX-2"));
        vo->LoadData(5);
        ASSERT_EQ(shownCode(), QStringLiteral("FX-2"));
        // The write comes after the load, so the view object holds an outdated version, or in the
        // second round a voucher that no longer exists. Both give the same message for modify and
        // for delete.
        c().execute(QString::fromLatin1(sql));
        EXPECT_FALSE(vo->CanModify());
        EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Y671.00194"));
        EXPECT_FALSE(vo->Delete());
        EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Y671.00194"));
    }
}

TEST_F(ItemswaySave, CopiesCarryNoMarksOfTheirSource) {
    // Fills the source with the traces of a used voucher: posted, printed, modified and several
    // versions on. A copy that carried any of them would count as posted or changed before it was
    // ever saved.
    c().execute(QStringLiteral("UPDATE JustInVouch SET bPZ = 1, iPrintCount = 3, cAccounter = 'acc', cModifier = 'mod', dModifiedDate = ?, "
                               "dModifiedTime = ?, zkts = 5 WHERE ID = 101"),
                {db::dateParam(QDate(2024, 3, 2)), db::dateTimeParam(QDateTime(QDate(2024, 3, 2), QTime(9, 0)))});
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = 'acc', dKeepDate = ? WHERE AutoID = 1011"), {db::dateParam(QDate(2024, 3, 1))});
    // These head fields belong to the stored source and not to its content, so they must be empty
    // in a copy. The id and zkts in particular would make the save treat the copy as the source.
    const QStringList marks = {"id", "zkts", "bpz", "iprintcount", "caccounter", "cmodifier", "dmodifieddate", "dmodifiedtime", "csysbarcode"};
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    bool first = false;
    vo->CopyDoucment(first);
    for (const QString &m : marks) EXPECT_EQ(GetFirstRowAttribute(vo->HeadDom(), m), QString()) << m.toStdString();
    EXPECT_EQ(GetFirstRowAttribute(vo->HeadDom(), "editprop"), QStringLiteral("A"));
    EXPECT_EQ(GetFirstRowAttribute(vo->HeadDom(), "cmaker"), QStringLiteral("demo名"));
    EXPECT_EQ(GetFirstRowAttribute(vo->HeadDom(), "djvdate"), QStringLiteral("2024-03-15"));
    // The code shown is only a proposal, read without moving the counter. Two people copying at
    // the same time may see the same one, and the save settles who gets it.
    EXPECT_EQ(shownCode(), QStringLiteral("FXTZ0001"));
    EXPECT_EQ(counter(), 0) << "the copy only proposes its number";
    EXPECT_EQ(column(vo->BodyDom(), "cbaccounter"), (QStringList{"", ""}));
    EXPECT_EQ(column(vo->BodyDom(), "dkeepdate"), (QStringList{"", ""}));
    // The splits are all marked as new, including those of the lines that are not current, so the
    // save inserts the three of them.
    EXPECT_EQ(column(vo->storedItems(), "editprop"), (QStringList{"A", "A", "A"}));
    ASSERT_TRUE(vo->Save(QStringLiteral("2"))) << vo->ErrorMessage().toStdString();
    const db::Recordset head = c().query(
        QStringLiteral("SELECT bPZ, iPrintCount, cAccounter, cModifier, dModifiedDate, zkts, ID FROM JustInVouch WHERE cJVCode = 'FXTZ0001'"));
    ASSERT_EQ(head.RecordCount(), 1);
    // The stored copy starts like a fresh voucher: the flag is 0, the other marks are null and the
    // version is 1, although its source stood at version 5.
    EXPECT_EQ(head.at(0, 0).toInt(), 0);
    for (int col : {1, 2, 3, 4}) EXPECT_TRUE(head.at(0, col).isNull()) << col;
    EXPECT_EQ(head.at(0, 5).toInt(), 1);
    EXPECT_NE(head.at(0, 6).toInt(), 101);
    const db::Recordset rs = lines(QStringLiteral("FXTZ0001"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_TRUE(rs.at(0, 4).isNull() && rs.at(0, 5).isNull());
    // The copy has the same three splits as FX-1, two under its first line and one under its
    // second.
    EXPECT_EQ(rs.at(0, 6).toInt() + rs.at(1, 6).toInt(), 3);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT zkts FROM JustInVouch WHERE ID = 101")).toInt(), 5) << "the source is untouched";
    EXPECT_EQ(lines(QStringLiteral("FX-1")).RecordCount(), 2);

    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    // Copies the head without lines or splits. HasData follows from the lines that are there, so
    // setting it to true has no effect.
    vo->CopyHead(first);
    vo->setHasData(true);
    EXPECT_FALSE(vo->HasData()) << "no lines, whatever was set";
    EXPECT_TRUE(db::dataRows(vo->BodyDom()).empty());
    for (const QString &m : marks) EXPECT_EQ(GetFirstRowAttribute(vo->HeadDom(), m), QString()) << m.toStdString();
    // FXTZ0001 was used by the save above, so the next proposal is FXTZ0002.
    EXPECT_EQ(shownCode(), QStringLiteral("FXTZ0002"));
}

// The same walk as for the entities, one level up: here the view object's Save and Delete open and
// close the transaction themselves, so they have to undo a failure without help from the caller.
TEST_F(ItemswaySave, AFailingStatementOfTheViewObjectsSaveOrDeleteChangesNothing) {
    vo->setCurID(QStringLiteral("FX-1"));
    vo->LoadData(5);
    // Copies are changed instead of the loaded documents, so that each run can start again from
    // the same edit: a new memo, one line updated, one deleted and one added with a split.
    Draft stored{db::copyXmlDoc(vo->HeadDom()), db::copyXmlDoc(vo->BodyDom()), db::copyXmlDoc(vo->storedItems())};
    setCell(stored.head, 0, "cjvmemo", "改");
    setCell(stored.body, 0, "editprop", "M");
    setCell(stored.body, 1, "editprop", "D");
    pugi::xml_node added = stored.body->select_node("//rs:data").node().append_child("z:row");
    for (const auto &[k, v] : Row{{"guid", "n1"}, {"editprop", "A"}, {"cinvcode", "I01"}, {"ijvprice", "5"}})
        db::setRowValue(added, QString::fromLatin1(k), v);
    pugi::xml_node item = stored.items->select_node("//rs:data").node().append_child("z:row");
    for (const auto &[k, v] : Row{{"guid", "n1"}, {"editprop", "A"}, {"iitemid", "1"}, {"iitemdetailid", "11"}, {"iprice", "5"}})
        db::setRowValue(item, QString::fromLatin1(k), v);
    insert(c(), "VoucherNumberCounter", {{"CardNumber", "0402"}, {"cPrefix", "FXTZ"}, {"iLast", 7}});
    // The operation is run again for each statement that is made to fail, so it has to set up its
    // documents anew every time and must not depend on the run before.
    struct Walk {
        const char *name;
        std::function<void()> op;
    };
    const Walk walks[] = {
        {"new voucher", [&] { put(*vo, draft(QStringLiteral("NEW-1"))); vo->Save(QStringLiteral("2")); }},
        {"stored voucher", [&] {
             vo->setHeadDom(db::copyXmlDoc(stored.head));
             vo->setBodyDom(db::copyXmlDoc(stored.body));
             vo->setRowIndex(QString());
             vo->setChirdDom(db::copyXmlDoc(stored.items));
             vo->Save(QStringLiteral("1"));
         }},
        {"delete", [&] {
             // put() sets nothing but documents, so the mark left on the first line is removed and
             // the tree is then built from them before the delete.
             put(*vo, {db::copyXmlDoc(stored.head), db::copyXmlDoc(stored.body), db::copyXmlDoc(stored.items)});
             setCell(vo->BodyDom(), 0, "editprop", QString());
             vo->BuildEntities();
             vo->Delete();
         }},
    };
    for (const Walk &w : walks) {
        SCOPED_TRACE(w.name);
        const failpoint::Result r = failpoint::atEveryStatement(c(), w.op);
        // Asks first whether the operation wrote anything, then for a minimum of statements. An
        // operation refused by a check would otherwise pass without testing any rollback.
        EXPECT_TRUE(r.wrote);
        EXPECT_GE(r.statements, 5);
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    }
}

// Both sessions hold the proposal FXTZ0001 and save at nearly the same time. Neither save may
// fail: one keeps the code and the other is moved on to the next number.
TEST_F(ItemswaySave, TwoSessionsSavingTheSameProposedCodeEndWithTwoCodes) {
    const QString proposed = vo->GetBillNum(false);
    ASSERT_EQ(proposed, QStringLiteral("FXTZ0001"));
    std::vector<QString> codes(2), errors(2);
    // Holds both threads until each has its connection and its documents ready, so that the saves
    // overlap as closely as possible.
    std::latch ready(2);
    std::vector<std::thread> clerks;
    for (int i = 0; i < 2; ++i)
        clerks.emplace_back([&, i] {
            // Each thread has its own connection and view object. The results go into separate
            // elements of vectors sized beforehand, so they need no lock.
            db::ConnectionPtr own = d.connect();
            ProjectAdjustVO v;
            v.setConn(own);
            put(v, draft(proposed));
            ready.arrive_and_wait();
            if (v.Save(QStringLiteral("2"))) codes[i] = v.service().cJVCode();
            else errors[i] = v.ErrorMessage();
        });
    for (auto &t : clerks) t.join();
    EXPECT_EQ(errors, (std::vector<QString>{QString(), QString()}));
    QStringList got{codes[0], codes[1]};
    // Which thread wins the proposed code is not fixed, so the codes are sorted before comparing.
    got.sort();
    EXPECT_EQ(got, (QStringList{"FXTZ0001", "FXTZ0002"}));
    // Two vouchers with two lines each make four distinct line keys. A smaller count would mean
    // that a key was given out twice.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(DISTINCT AutoID) FROM JustInVouchs WHERE cJVCode LIKE 'FXTZ%'")).toInt(), 4);
}

} // namespace

// ---- host entry and window ---------------------------------------------------------------------

namespace window {

QString head(FrmProjAdjust *w) { return w->ctlVoucher1()->headerText(QStringLiteral("cjvcode")); }

// Finds the toolbar action by its key and triggers it. The assertion ends this helper and not the
// calling test, so a missing or disabled button is reported by name and the test carries on.
void click(FrmProjAdjust *w, const char *button) {
    auto *bar = w->findChild<controls::ZkToolbar *>(QStringLiteral("ZkToolbar1"));
    QAction *a = bar->bar()->findChild<QAction *>(QString::fromLatin1(button));
    ASSERT_TRUE(a && a->isEnabled()) << button;
    a->trigger();
}

} // namespace window

TEST_F(Itemsway, EntryOpensTheWindowOnlyWhenTheItemizedOpeningIsPosted) {
    messages::ScriptedResponder boxes;
    auto demo = Module().Login;
    // The session is taken out of Module() so that the entry has to put it there itself, as when
    // the component is started by its host.
    Module().Login.reset();
    Module().Conn.reset();
    ClsProjAdjust entry;
    EXPECT_FALSE(entry.InitProjAdjust(demo, nullptr, conn, QStringLiteral("FX-1")));
    EXPECT_FALSE(entry.opened());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, messages::text("Y6.Qv.Y671.00223"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_FALSE(Module().Login) << "a refused check keeps nothing";

    insert(c(), "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", 2024}, {"cValue", "1"}});
    // InitProjAdjust returns false even when the window has opened. Whether it did is told by
    // opened(), so callers must not go by the return value.
    EXPECT_FALSE(entry.InitProjAdjust(demo, nullptr, conn, QStringLiteral("FX-1"))) << "False after opening too";
    ASSERT_TRUE(entry.opened());
    auto *w = qobject_cast<FrmProjAdjust *>(entry.lastWindow());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->helpTopic(), 39210001);
    EXPECT_EQ(window::head(w), QStringLiteral("FX-1"));
    EXPECT_EQ(w->ctlVoucher1()->rowCount(), 2);
    // The first line is made current on opening, and its two splits fill the second card.
    EXPECT_EQ(w->ctlVoucher2()->rowCount(), 2) << "the item card shows the first line's split";
    EXPECT_FALSE(w->Toolbar1()->Button(QStringLiteral("tlbSave"))->Enabled());
    EXPECT_FALSE(w->Toolbar1()->Button(QStringLiteral("tlbAddLine"))->Visible());

    struct Step {
        const char *button, *code;
    };
    // The steps include both ends: next at FX-3 and previous at FX-1 leave the voucher where it
    // is, and a refresh keeps it too.
    for (const Step s : {Step{"tlbNext", "FX-2"}, Step{"tlbEnd", "FX-3"}, Step{"tlbNext", "FX-3"}, Step{"tlbFirst", "FX-1"},
                         Step{"tlbPer", "FX-1"}, Step{"tlbRefresh", "FX-1"}}) {
        window::click(w, s.button);
        EXPECT_EQ(window::head(w), QString::fromLatin1(s.code)) << s.button;
    }
    w->SearchVoucher(QStringLiteral("fx-3"));
    EXPECT_EQ(window::head(w), QStringLiteral("FX-3"));
    w->OpenVoucher(QStringLiteral("FX-2"));
    EXPECT_EQ(window::head(w), QStringLiteral("FX-2"));
    EXPECT_EQ(w->ctlVoucher2()->rowCount(), 1);

    // another session is refused the window while this one holds "Query", with the holder named
    testdb::Database same{d.url, d.connect()};
    db::ConnectionPtr second(same.conn.release());
    // The second user gets a login on a connection of its own, so the window's hold on "Query" is
    // seen from a real second session.
    auto other = logIn(second, QStringLiteral("other"));
    ClsProjAdjust secondEntry;
    boxes.clear();
    EXPECT_FALSE(secondEntry.InitProjAdjust(other, nullptr, second, {}));
    EXPECT_FALSE(secondEntry.opened());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("demo"))) << boxes.lastText().toStdString();

    // closing releases "Query" (and "Input") of the window's own session
    w->close();
    // The call is the same one that was refused above. It opens a window now because closing the
    // first one gave the right back.
    EXPECT_FALSE(secondEntry.InitProjAdjust(other, nullptr, second, {}));
    ASSERT_TRUE(secondEntry.opened());
    EXPECT_EQ(window::head(qobject_cast<FrmProjAdjust *>(secondEntry.lastWindow())), QString()) << "no code: no voucher";
    secondEntry.lastWindow()->close();
    // the windows go before the logins and connections they hold
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- window commands, toolbar state and templates ------------------------------------------------

class ItemswayWindow : public Itemsway {
protected:
    void SetUp() override {
        Itemsway::SetUp();
        // The entry refuses to open a window without this row, so the window tests need it before
        // open() is called.
        insert(c(), "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", 2024}, {"cValue", "1"}});
        // new vouchers come after the seeded ones, as in the demo
        db::followIdentity(c(), QStringLiteral("JustInVouch"), QStringLiteral("ID"));
    }
    // The window holds the session and the connection, so it is closed before the base fixture
    // empties Module().
    void TearDown() override {
        itemswaytest::closeWindow(w);
        Itemsway::TearDown();
    }
    void open(const char *code) {
        w = itemswaytest::openWindow(entry, conn, code);
        ASSERT_TRUE(w);
    }
    QAction *button(const char *key) { return itemswaytest::toolbarAction(w, key); }
    // A button that does not exist counts as disabled, so a misspelt key in a list of disabled
    // buttons would pass unnoticed.
    bool enabled(const char *key) {
        QAction *a = button(key);
        return a && a->isEnabled();
    }
    // Returns false for a missing or disabled button instead of triggering it, so
    // ASSERT_TRUE(click(...)) also checks that the command is available. Pending events are
    // handled before returning, so the test sees the finished state.
    bool click(const char *key) {
        QAction *a = button(key);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        QApplication::processEvents();
        return true;
    }
    // A button's menu is found under the button's name with "Menu" added: the entries below
    // tlbCopy are in tlbCopyMenu.
    bool pickMenu(const char *button, const char *item) {
        auto *menu = w->ZkToolbar1()->bar()->findChild<QMenu *>(QString::fromLatin1(button) + QStringLiteral("Menu"));
        QAction *a = menu ? menu->findChild<QAction *>(QString::fromLatin1(item)) : nullptr;
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        QApplication::processEvents();
        return true;
    }
    // The states the tests meet are 0 for browsing, 1 while a stored voucher is modified and 2 for
    // a new voucher.
    int state() const { return w->ctlVoucher1()->VoucherState(); }
    QString head(const char *key) const { return w->ctlVoucher1()->headerText(QString::fromLatin1(key)); }
    // Replaces the field's text but does not confirm it. The field's check runs when the focus
    // leaves it, for example through typing into the next field, or on Return.
    void typeHead(const char *key, const QString &text) {
        auto *e = w->ctlVoucher1()->findChild<QLineEdit *>(QString::fromLatin1(key));
        ASSERT_TRUE(e && !e->isReadOnly()) << key;
        e->setFocus();
        e->selectAll();
        typeText(e, text);
    }
    // Types into a cell as a person does: the first key opens the editor, Return commits.
    void typeCell(voucherform::ctlVoucher *card, int row, const char *key, const QString &t) {
        controls::SuperGrid *g = card->grid();
        // Rows count from 1 here. Typing into the row below the last one starts a new line, which
        // is how the tests add lines and splits.
        g->setRow(row);
        g->setCol(card->columnOf(QString::fromLatin1(key)));
        g->setFocus();
        // The first character goes to the grid and opens the editor, and the rest goes to the
        // editor. A text of one character leaves nothing more to type before Return.
        typeText(g, t.left(1));
        auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
        ASSERT_TRUE(ed) << key;
        typeText(ed, t.mid(1));
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Another session asking for the input right: refused while this window holds it.
    bool otherMayInput() {
        // The second session is opened on the first call and kept for the later ones, so repeated
        // questions do not log in again.
        if (!second) {
            testdb::Database same{d.url, d.connect()};
            second = db::ConnectionPtr(same.conn.release());
            other = logIn(second, QStringLiteral("other"));
        }
        // Takes the box that a refusal shows while this question is asked, so it neither waits for
        // an answer nor has to be expected by the test.
        messages::ScriptedResponder quiet;
        const bool ok = ExecOperationRight(QStringLiteral("Input"), false, other.get());
        // A granted right is given back at once. Otherwise the question itself would block the
        // window's next edit.
        if (ok) ExecOperationRight(QStringLiteral("Input"), true, other.get());
        return ok;
    }

    ClsProjAdjust entry;
    FrmProjAdjust *w = nullptr;
    db::ConnectionPtr second;
    std::shared_ptr<host::HostLogin> other;
};

// Goes through the life of a voucher from the toolbar. At each step the input right is checked as
// well: held while editing, also after a refused save, and given back after cancel, save, a
// refused modify and an unanswered delete alike.
TEST_F(ItemswayWindow, AddCopySaveCancelModifyAndDeleteFromTheToolbar) {
    messages::ScriptedResponder boxes;
    open("FX-1");
    EXPECT_TRUE(enabled("tlbModify") && enabled("tlbAdd") && enabled("tlbDel") && enabled("tlbCopy"));
    EXPECT_FALSE(enabled("tlbSave"));
    EXPECT_TRUE(enabled("tlbAccount")) << "a saved voucher of the current month without posted lines can be posted";

    // a new voucher proposes the next number; a refused save keeps the input and the right
    ASSERT_TRUE(click("tlbAdd"));
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FXTZ0001"));
    EXPECT_EQ(head("cmaker"), QStringLiteral("demo名"));
    EXPECT_EQ(head("djvdate"), QStringLiteral("2024-03-15"));
    EXPECT_EQ(GetFirstRowAttribute(w->viewObject()->property("HeadDom").value<db::XmlDoc>(), "cbustype"), QStringLiteral("分项调整"));
    EXPECT_TRUE(enabled("tlbSave") && !enabled("tlbAdd") && !enabled("tlbFirst") && !enabled("tlbPrint"));
    typeHead("cjvmemo", QStringLiteral("新备注"));
    // The new voucher has no lines yet, so the save is refused with the message for that. The mode
    // and the typed memo stay, and the user can go on.
    ASSERT_TRUE(click("tlbSave"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.13013"));
    EXPECT_EQ(boxes.shown().last().title, messages::text("Y6.Qv.DORVEL.01947"));
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(head("cjvmemo"), QStringLiteral("新备注"));
    EXPECT_FALSE(otherMayInput()) << "the window keeps the right while editing";

    // cancel drops the unsaved voucher and gives the right back
    ASSERT_TRUE(click("tlbCancel"));
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(otherMayInput());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouch WHERE cJVMemo = '新备注'")).toInt(), 0);

    // a copy of the whole voucher, typed into both cards and saved
    ASSERT_TRUE(click("tlbFirst"));
    boxes.clear();
    ASSERT_TRUE(pickMenu("tlbCopy", "tlbAddCopyAll"));
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FXTZ0001"));
    typeHead("cjvmemo", QStringLiteral("复制"));
    // Changes the second split of the first copied line from 40 to 75. The count after the save
    // checks that an edit in the item card reaches the table and touches one split only.
    typeCell(w->ctlVoucher2(), 1, "iprice", QStringLiteral("75"));
    ASSERT_TRUE(click("tlbSave"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.01080"));
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FXTZ0001"));
    EXPECT_TRUE(otherMayInput());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cJVMemo FROM JustInVouch WHERE cJVCode = 'FXTZ0001'")).toString(), QStringLiteral("复制"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_JustInvouchs_Item t JOIN JustInVouchs s ON s.AutoID = t.iJustAutoID "
                                        "WHERE s.cJVCode = 'FXTZ0001' AND t.iPrice = 75"))
                  .toInt(),
              1);

    // modify refused: the reason is shown, the window stays in browse and the right goes back
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = 'x' WHERE cJVCode = 'FXTZ0001'"));
    // The mark was written directly to the table, so the window has to load the voucher again
    // before its commands can see it.
    ASSERT_TRUE(click("tlbRefresh"));
    ASSERT_TRUE(click("tlbModify"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.08588"));
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(otherMayInput());
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = NULL WHERE cJVCode = 'FXTZ0001'"));
    ASSERT_TRUE(click("tlbRefresh"));

    // delete asks: No keeps the voucher, Yes deletes it and shows the one before
    boxes.clear();
    // The answers are used up in order: 7 is No for the first question and 6 is Yes for the
    // second.
    boxes.answer(7).answer(6);
    ASSERT_TRUE(click("tlbDel"));
    EXPECT_EQ(boxes.shown()[0].style, 68);
    EXPECT_EQ(boxes.shown()[0].text, messages::text("Y6.Qv.DORVEL.08012"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouch WHERE cJVCode = 'FXTZ0001'")).toInt(), 1);
    EXPECT_TRUE(otherMayInput()) << "No gives the right back too";
    ASSERT_TRUE(click("tlbDel"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouch WHERE cJVCode = 'FXTZ0001'")).toInt(), 0);
    // The new voucher got an id after the seeded ones, thanks to the identity being moved on in
    // SetUp. FX-3 is therefore the one before it and is shown once it is deleted.
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FX-3"));
}

TEST_F(ItemswayWindow, LineCommandsSparePostedLinesAndTheToolbarFollowsModeDataAndPeriod) {
    // Just one of the two lines is posted, so the voucher can still be modified, and the two lines
    // show the difference between an open and a guarded line.
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = 'x' WHERE AutoID = 1012"));
    messages::ScriptedResponder boxes;
    open("FX-1");
    ASSERT_TRUE(click("tlbModify"));
    EXPECT_EQ(state(), 1);
    voucherform::ctlVoucher *lines = w->ctlVoucher1(), *splits = w->ctlVoucher2();
    // deleting a split leaves the line amount at what the remaining splits add up to
    ASSERT_EQ(splits->rowCount(), 2);
    // The first split, 60, is deleted and 40 remains, so the line amount becomes 40. After the
    // second split is gone too, the amount is 0 and not empty.
    splits->setCurrentRow(1);
    ASSERT_TRUE(click("tlbDelLine2"));
    EXPECT_EQ(splits->rowCount(), 1);
    EXPECT_EQ(lines->bodyText(1, "ijvprice"), QStringLiteral("40"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << "no question for a split";
    splits->setCurrentRow(1);
    ASSERT_TRUE(click("tlbDelLine2"));
    EXPECT_EQ(lines->bodyText(1, "ijvprice"), QStringLiteral("0"));

    // the posted second line keeps its splits and its place
    lines->setCurrentRow(2);
    // Inserting a split, deleting a split and deleting the line are each refused on the posted
    // line with the same message, and no question comes first.
    for (const char *key : {"tlbInsertLine2", "tlbDelLine2", "tlbDelLine"}) {
        boxes.clear();
        ASSERT_TRUE(click(key)) << key;
        EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00237")) << key;
        EXPECT_EQ(lines->rowCount(), 2);
    }
    // deleting a line asks with its number first; No keeps it
    lines->setCurrentRow(1);
    boxes.clear();
    boxes.answer(7).answer(6);
    ASSERT_TRUE(click("tlbDelLine"));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The question is put together from two texts around the line number, here 1, so the user sees
    // which line is meant.
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.08074") + QStringLiteral("1") + messages::text("Y6.Qv.DORVEL.08075"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[0].title, messages::text("Y6.Qv.DORVEL.02978"));
    EXPECT_EQ(lines->rowCount(), 2);
    ASSERT_TRUE(click("tlbDelLine"));
    EXPECT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->bodyText(1, "guid"), QStringLiteral("1012"));
    // Leaves the edit mode without saving. The deletions above are dropped with it, and the
    // toolbar cases below start in browse mode with a voucher shown.
    ASSERT_TRUE(click("tlbCancel"));

    // the toolbar by mode, data and period
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QStringList on, off;
    };
    QObject *vo = w->viewObject();
    // The cases build on one another: the second moves the current period to 4, away from the
    // March voucher, and the third sets it back to 3 and empties the card. Posting is off in the
    // first case because a line of this voucher is already posted.
    const QList<Case> cases = {
        {"browse, a voucher, the current period", [] {}, {"tlbFirst", "tlbPrint", "tlbModify", "tlbDel", "tlbCopy", "tlbAdd", "tlbLocal", "Template"},
         {"tlbSave", "tlbAccount", "tlbDelLine"}},
        {"browse, another period", [&] { vo->setProperty("CurPeriod", 4); }, {"tlbFirst", "tlbPrint", "tlbSendTo", "Notes", "tlbFormatSet"},
         {"tlbModify", "tlbDel", "tlbCopy", "tlbAdd", "tlbRefresh"}},
        {"browse, nothing shown", [&] {
             vo->setProperty("CurPeriod", 3);
             QVariantList empty{0};
             // The load is called by name through the component factory, as the view object is
             // known here only as a QObject.
             host::ComponentFactory::invoke(vo, QStringLiteral("LoadData"), empty);
         },
         {"tlbFirst", "tlbEnd", "tlbAdd", "tlbLocal", "tlbFormatSet", "Template"}, {"tlbPrint", "tlbModify", "Notes", "tlbRefresh"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.setUp();
        // The period and the document were changed behind the window's back, so it is told to work
        // out its buttons again.
        w->SetToolBarStatus();
        for (const QString &key : k.on) EXPECT_TRUE(enabled(key.toLatin1().constData())) << key.toStdString();
        for (const QString &key : k.off) EXPECT_FALSE(enabled(key.toLatin1().constData())) << key.toStdString();
        EXPECT_FALSE(button("tlbAddLine")->isVisible() || button("tlbSize")->isVisible());
    }
    // a key in another case, or unknown, does nothing
    const int before = state();
    // Toolbar keys are compared by exact letter case. "tlbadd" is no command, and the state stays
    // as it was.
    w->DoToolbarCommand(QStringLiteral("tlbadd"));
    w->DoToolbarCommand(QStringLiteral("nosuchkey"));
    EXPECT_EQ(state(), before);
}

// The picked layout is stored with the voucher as its vt_id. The test goes from picking by key and
// by mouse over saving to moving away and back, and finally drags the bar between the two cards.
TEST_F(ItemswayWindow, APickedTemplateIsKeptWithTheVoucherAndTheSplitBarDrags) {
    // A small second template of two head fields and two line columns. The default layout shows
    // seven head fields, so counting them tells which of the two is in use.
    insert(c(), "VoucherTemplates", {{"VT_ID", 5203}, {"VT_CardNumber", "Qv52"}, {"VT_Name", "简洁模板"}, {"VT_TemplateMode", "0"}, {"VT_Title", "t"}, {"VT_Landscape", 0}});
    for (const auto &[section, order, field] : std::vector<std::tuple<const char *, int, const char *>>{
             {"T", 1, "cjvcode"}, {"T", 2, "cjvmemo"}, {"B", 1, "cinvcode"}, {"B", 2, "ijvprice"}})
        insert(c(), "VoucherTemplateItems", {{"VT_ID", 5203}, {"cSection", section}, {"iOrder", order}, {"cFieldName", field}, {"cCaption", field}, {"iWidth", 1000}});
    messages::ScriptedResponder boxes;
    open("FX-1");
    auto *combo = w->ZkToolbar1()->bar()->findChild<QComboBox *>(QStringLiteral("Template"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("分项调整单打印模板")) << "browsing lists print templates";
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 7);

    ASSERT_TRUE(click("tlbModify"));
    // The combo is looked up again by name after the mode change and after each pick by mouse,
    // instead of going on with a pointer taken before.
    combo = w->ZkToolbar1()->bar()->findChild<QComboBox *>(QStringLiteral("Template"));
    ASSERT_EQ(combo->count(), 2) << "editing lists the head card's entry templates";
    combo->setFocus();
    // Moving the selection with the keyboard is enough to apply a template; the list need not be
    // opened.
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 2) << "the head card takes the picked layout";
    EXPECT_EQ(head("vt_id"), QStringLiteral("5203"));
    // by mouse: the combo's list opened with a click, an entry clicked in it
    // a release right after the opening click counts as part of it: no double-click time here
    const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The interval belongs to the whole application, so the old value is kept and put back after
    // the last mouse pick.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    // Opens the combo's list by a click and clicks the middle of an entry in the list's viewport,
    // where the entry's rectangle is measured.
    const auto clickEntry = [&](int index) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QApplication::processEvents();
        QAbstractItemView *view = combo->view();
        ASSERT_TRUE(view->isVisible()) << "the click opens the list";
        const QPoint at = view->visualRect(combo->model()->index(index, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        combo = w->ZkToolbar1()->bar()->findChild<QComboBox *>(QStringLiteral("Template"));
    };
    clickEntry(0);
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 7);
    EXPECT_EQ(head("vt_id"), QStringLiteral("5201"));
    clickEntry(1);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClick);
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 2);
    EXPECT_EQ(head("vt_id"), QStringLiteral("5203"));
    ASSERT_TRUE(click("tlbSave"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.01080"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT VT_ID FROM JustInVouch WHERE ID = 101")).toInt(), 5203);

    // another voucher shows the default layout, this one its own again
    ASSERT_TRUE(click("tlbNext"));
    // FX-2 has no template of its own and falls back to the default layout of seven fields.
    // Returning to FX-1 brings its two fields back from the stored vt_id.
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 7);
    ASSERT_TRUE(click("tlbFirst"));
    EXPECT_EQ(w->ctlVoucher1()->headFields().size(), 2);

    // the split bar: a press and a release 40 pixels lower move it; a release alone does not
    QFrame *bar = w->ZkFrame1();
    const int headHeight = w->ctlVoucher1()->height(), itemTop = w->ctlVoucher2()->y();
    // The cards move by the release position inside the bar, 45, and not by the distance from the
    // press, which is 40. Both the height of the upper card and the top of the lower one change by
    // this amount.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 45));
    EXPECT_EQ(w->ctlVoucher1()->height(), headHeight + 45);
    EXPECT_EQ(w->ctlVoucher2()->y(), itemTop + 45);
    // The press before it has been used up by the first release, so this one moves nothing.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 45));
    EXPECT_EQ(w->ctlVoucher1()->height(), headHeight + 45);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 5));
    // A release far below would push the bar over the item card. Such a drag is dropped
    // altogether, not cut down to the largest possible move.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 5000));
    EXPECT_EQ(w->ctlVoucher1()->height(), headHeight + 45) << "not past the item card";
}

// The help folder stands next to the component's own folder, so the last part of the path gives
// way to "help", and the language code goes into the file name. A language without a help file
// gives an empty path.
TEST(ItemswayHelp, HelpFileLiesBesideTheComponentFolder) {
    EXPECT_EQ(ClsProjAdjust::helpFileFor(QStringLiteral("C:\\Apps\\Costing"), QStringLiteral("zh-TW")), QStringLiteral("C:\\Apps\\help\\Kj_zh-TW.chm"));
    EXPECT_EQ(ClsProjAdjust::helpFileFor(QStringLiteral("Costing"), QStringLiteral("en-US")), QStringLiteral("Costinghelp\\Kj_en-US.chm"));
    EXPECT_EQ(ClsProjAdjust::helpFileFor(QStringLiteral("C:\\Apps\\Costing"), QStringLiteral("fr-FR")), QString());
}

// ---- cell checks and the cost items of a line ------------------------------------------------------

namespace cells {

// Archives the checks look values up in: inventories that share a beginning, one with a free
// item, one in batches, codes holding LIKE's wildcards, a project class whose items are the
// inventories, order lines and user-defined values.
void seedArchives(db::Connection &c) {
    // Together with the seeded I01 there are three codes that begin with "I01". I011 uses a free
    // item and I012 is kept in batches, so the two differ in which cells are open.
    insert(c, "Inventory", {{"cInvCode", "I011"}, {"cInvName", "钢板甲"}, {"bCheckFree1", 1}});
    insert(c, "Inventory", {{"cInvCode", "I012"}, {"cInvName", "钢板乙"}, {"bCheckBatch", 1}});
    // The codes P%1, P_1 and PX1 tell literal matching from pattern matching: if "%" or "_" acted
    // as a wildcard, typing "P%" or "P_" would find all three instead of one.
    insert(c, "Inventory", {{"cInvCode", "P%1"}, {"cInvName", "百分"}});
    insert(c, "Inventory", {{"cInvCode", "P_1"}, {"cInvName", "下划"}});
    insert(c, "Inventory", {{"cInvCode", "PX1"}, {"cInvName", "叉"}});
    // I01 and I011 are listed here and I02 is not. An inventory missing from this table gets no
    // cost items.
    for (const char *inv : {"I01", "I011"}) insert(c, "Inventory_Sub", {{"cInvSubCode", inv}});
    insert(c, "Warehouse", {{"cWhCode", "W1"}, {"cWhName", "原料库"}});
    insert(c, "Department", {{"cDepCode", "D1"}, {"cDepName", "一车间"}});
    insert(c, "Customer", {{"cCusCode", "C1"}, {"cCusAbbName", "客户甲"}});
    insert(c, "Rd_Style", {{"cRdCode", "R1"}, {"cRdName", "调整"}});
    insert(c, "Person", {{"cPersonCode", "P1"}, {"cPersonName", "张三"}});
    // A project class names the table that holds its items. 00 has a table of its own and CH uses
    // the inventories, while XX names the voucher table, which is no item table and has to be
    // refused.
    insert(c, "fitem", {{"cItem_Class", "00"}, {"cItem_Name", "项目管理"}, {"cTable", "fitemss00"}});
    insert(c, "fitem", {{"cItem_Class", "CH"}, {"cItem_Name", "存货"}, {"cTable", "Inventory"}});
    insert(c, "fitem", {{"cItem_Class", "XX"}, {"cItem_Name", "坏"}, {"cTable", "JustInVouch"}});
    insert(c, "fitemss00", {{"cItemCode", "001"}, {"cItemName", "研发"}});
    insert(c, "UserDef", {{"cID", "U1"}, {"cDicDbName", "cfree1"}});
    insert(c, "UserDefine", {{"cID", "U1"}, {"cValue", "红"}, {"cAlias", "red"}});
    // An order line can be chosen for a month if it has been released and was not closed before
    // the month began. M2 was closed in February and M4 never released. M3 has two usable lines,
    // the second closed on the last day of March.
    struct Mo {
        const char *code;
        int seq;
        const char *inv, *released, *closed;
    };
    for (const Mo m : {Mo{"M1", 1, "I01", "2024-03-01", nullptr}, Mo{"M2", 1, "I01", "2024-01-01", "2024-02-20"},
                       Mo{"M3", 1, "I01", "2024-03-01", nullptr}, Mo{"M3", 2, "I01", "2024-03-01", "2024-03-31"}, Mo{"M4", 1, "I01", nullptr, nullptr}}) {
        testdb::Row r{{"MoCode", m.code}, {"SortSeq", m.seq}, {"OpSeq", "10"}, {"cOpDesc", "装配"}, {"cInvCode", m.inv},
                      {"cmWorkCenterCode", "WC"}, {"cWorkCenter", "总装"}, {"MoLotCode", "L1"}};
        // The dates are added to the row only when there is one, so a missing release or closing
        // date stays null in the table.
        if (m.released) r.push_back({"RelsDate", db::dateParam(QDate::fromString(QString::fromLatin1(m.released), Qt::ISODate))});
        if (m.closed) r.push_back({"CloseDate", db::dateParam(QDate::fromString(QString::fromLatin1(m.closed), Qt::ISODate))});
        insert(c, "Qv_MoOrder", r);
    }
}

} // namespace cells

// Adds the archives to the account and sets the view object to March 2024, the month against which
// the order checks compare release and closing dates.
class ItemswayCells : public Itemsway {
protected:
    void SetUp() override {
        Itemsway::SetUp();
        cells::seedArchives(c());
        vo->setProperty("CurPeriod", 3);
        vo->setProperty("CurPeriodYear", 2024);
    }
};

// BodyCherk gets a column key and a typed text, says whether the text is acceptable, and puts the
// values to fill in into the result. Where a beginning fits several inventories, RecordCount tells
// the caller that a list is to be offered.
TEST_F(ItemswayCells, EachColumnFindsOneRowSeveralOrNone) {
    using Pairs = QList<QPair<const char *, QString>>;
    struct Case {
        const char *key;
        QString value;
        bool ok;
        Pairs fill;
        int count = -1;  // RecordCount, -1 none
    };
    // Some values carry two parts divided by a comma: class and code for a project, inventory and
    // order for an order number. "I01," has an empty order and so clears the order fields. For
    // "I01" there are three matches, yet the fields are filled from the exact one.
    const Case cases[] = {
        {"cinvcode", "I011", true, {{"cinvcode", "I011"}, {"cinvname", "钢板甲"}, {"cfree1", ""}}, 1},
        {"cinvcode", "I01", true, {{"cinvcode", "I01"}, {"cinvname", "钢板"}}, 3},
        {"CInvCode", "ZZ", false, {}},
        {"cinvcode", "P%", true, {{"cinvcode", "P%1"}}, 1},
        {"cinvcode", "P_", true, {{"cinvcode", "P_1"}}, 1},
        {"cinvcode", "I0'", false, {}},
        {"cwhname", "W1", true, {{"cwhcode", "W1"}, {"cwhname", "原料库"}}},
        {"cwhname", "原料库", true, {{"cwhcode", "W1"}, {"cwhname", "原料库"}}},
        {"cwhname", "W9", false, {}},
        {"cwhname", "", true, {{"cwhcode", ""}, {"cwhname", ""}}},
        {"cdepname", "一车间", true, {{"cdepcode", "D1"}}},
        {"ccusabbname", "C1", true, {{"ccuscode", "C1"}, {"ccusabbname", "客户甲"}}},
        {"crdname", "调整", true, {{"crdcode", "R1"}}},
        {"cpersonname", "张三", true, {{"cpersoncode", "P1"}}},
        {"citem_class", "00", true, {{"citem_class", "00"}, {"citem_name", "项目管理"}}},
        {"citem_class", "99", false, {}},
        {"citemcode", "00,001", true, {{"citemcode", "001"}, {"citemname", "研发"}}},
        {"citemcode", "00,999", false, {}},
        {"citemcode", "CH,I011", true, {{"citemcode", "I011"}, {"citemname", "钢板甲"}}},
        {"citemcode", "99,001", false, {}},
        {"cmocode", "I01,", true, {{"cmocode", ""}, {"imoseq", ""}, {"cmolotcode", ""}}},
        {"cmocode", "I01,M1", true, {{"cmocode", "M1"}, {"imoseq", "1"}, {"copdesc", "装配"}, {"cmworkcentername", "总装"}, {"cmolotcode", "L1"}}},
        {"cmocode", "I01,M2", false, {}},  // closed before the month
        {"cmocode", "I01,M4", false, {}},  // never released
        {"cfree1", "red", true, {{"cfree1", "红"}}},
        {"cfree1", "蓝", false, {}},
        {"cfree1", "", true, {{"cfree1", ""}}},
        {"CFree1", "蓝", true, {}},  // not a free-item key as written
        {"ijvprice", "x", true, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.key) + " " + k.value.toStdString());
        CheckResult r;
        EXPECT_EQ(vo->BodyCherk(QString::fromLatin1(k.key), k.value, r), k.ok);
        // After a refusal the content of the result is not looked at. Callers should not use it
        // either.
        if (!k.ok) continue;
        for (const auto &[key, v] : k.fill) EXPECT_EQ(r.text(QString::fromLatin1(key)), v) << key;
        if (k.count >= 0) {
            EXPECT_EQ(r.RecordCount(), k.count);
        }
        if (k.fill.isEmpty()) {
            EXPECT_EQ(r.count(), 0);
        }
    }
    // the empty inventory fills its fifteen keys; the empty cost item hands back sixteen
    CheckResult inv;
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("cinvcode"), QString(), inv));
    EXPECT_EQ(inv.count(), 15);
    CheckResult item;
    // The entry put in beforehand is gone afterwards: for an empty cost item the collection is
    // replaced, not added to.
    item.add(QStringLiteral("stale"), 1);
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("iitemcode"), QString(), item));
    EXPECT_EQ(item.count(), 16);
    EXPECT_FALSE(item.contains(QStringLiteral("stale")));
    // a key the collection already holds is a failure; so is a project table that is no item table
    CheckResult taken;
    taken.add(QStringLiteral("CWHCODE"), QString());
    // The result already holds the key in capitals, and keys clash whatever their letter case.
    // This is an error and not a refusal, so it throws instead of returning false.
    EXPECT_THROW(vo->BodyCherk(QStringLiteral("cwhname"), QStringLiteral("W1"), taken), db::DbError);
    CheckResult bad;
    EXPECT_THROW(vo->BodyCherk(QStringLiteral("citemcode"), QStringLiteral("XX,1"), bad), db::DbError);
    // order checks that refuse say why
    CheckResult none;
    EXPECT_FALSE(vo->BodyCherk(QStringLiteral("cmocode"), QStringLiteral(",M1"), none));
    // An order typed for a line without inventory gets the message about the missing inventory,
    // while a closed order gets one about the order itself.
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.DORVEL.02020"));
    EXPECT_FALSE(vo->BodyCherk(QStringLiteral("cmocode"), QStringLiteral("I01,M2"), none));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Y671.0025"));
    // rights on inventories narrow the beginning to the codes granted
    limitToI01();
    CheckResult limited;
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("cinvcode"), QStringLiteral("I01"), limited));
    // I011 and I012 also begin with "I01" but lie outside the granted codes, so a single match
    // remains and no list would be offered.
    EXPECT_EQ(limited.RecordCount(), 1);
}

// Order M3 has two open lines, so the typed number alone does not settle which is meant. The view
// object then asks through the callback set here, which a window would answer with a list.
TEST_F(ItemswayCells, AnOrderOfSeveralLinesIsPickedFromItsList) {
    vo->setReferenceList([](const QString &source, const QString &filter, const db::Params &params, db::Recordset &picked, QString &) {
        EXPECT_EQ(source, QStringLiteral("Qv_MoCodeRef"));
        EXPECT_TRUE(filter.contains(QStringLiteral("#FN[mocode] = ?")));
        EXPECT_EQ(params.size(), 4);
        // The picked row deliberately differs from the archive: step 20 with another description.
        // Finding its values in the result proves that they come from the pick.
        picked = db::Recordset({QStringLiteral("mocode"), QStringLiteral("sortseq"), QStringLiteral("opseq"), QStringLiteral("copdesc"),
                                QStringLiteral("cmworkcentercode"), QStringLiteral("cworkcenter"), QStringLiteral("molotcode")},
                               {{QStringLiteral("M3"), 2, QStringLiteral("20"), QStringLiteral("包装"), QStringLiteral("WC"), QStringLiteral("总装"),
                                 QStringLiteral("L2")}});
        return true;
    });
    CheckResult r;
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("cmocode"), QStringLiteral("I01,M3"), r));
    EXPECT_EQ(r.text(QStringLiteral("imoseq")), QStringLiteral("2"));
    EXPECT_EQ(r.text(QStringLiteral("copdesc")), QStringLiteral("包装"));
    // A list that fails returns false and gives a reason, and that text becomes the view object's
    // error message unchanged.
    vo->setReferenceList([](const QString &, const QString &, const db::Params &, db::Recordset &, QString &error) {
        error = QStringLiteral("坏了");
        return false;
    });
    CheckResult failed;
    EXPECT_FALSE(vo->BodyCherk(QStringLiteral("cmocode"), QStringLiteral("I01,M3"), failed));
    EXPECT_EQ(vo->ErrorMessage(), QStringLiteral("坏了"));
}

// FreeState answers for eleven cells at once, the batch among them, so a card can open or lock
// them after the inventory changes. An unknown inventory locks them all, and CheckBatch must agree
// with the batch entry.
TEST_F(ItemswayCells, FreeItemsAndBatchAreOpenWhereTheInventoryUsesThem) {
    struct Case {
        const char *inv;
        bool free1, batch;
    };
    for (const Case k : {Case{"I011", true, false}, Case{"I012", false, true}, Case{"NONE", false, false}}) {
        SCOPED_TRACE(k.inv);
        const QHash<QString, bool> s = vo->FreeState(QString::fromLatin1(k.inv));
        EXPECT_EQ(s.size(), 11);
        EXPECT_EQ(s.value(QStringLiteral("cfree1")), k.free1);
        EXPECT_FALSE(s.value(QStringLiteral("cfree2")));
        EXPECT_EQ(s.value(QStringLiteral("cjvbatch")), k.batch);
        EXPECT_EQ(vo->CheckBatch(QString::fromLatin1(k.inv)), k.batch);
    }
}

namespace cells {

// Cost items of I01: two mappings the procedure finds, and from the summary an expense detail of
// this month, one of last month, one without period rows, and a mapping the procedure gives too;
// a summary row with another free item adds nothing.
void seedCostItems(db::Connection &c) {
    // These three mappings name no inventory and point to an expense detail instead. E01 has a row
    // for March, E02 one for February alone and E03 none, which decides below whether they are
    // offered.
    insert(c, "Kj_FxMapExpDID", {{"iFxDID", 13}, {"iFxID", 2}, {"cInvCode", ""}, {"cAmoID", "E01"}, {"cAmoType", "1"}});
    insert(c, "Kj_FxMapExpDID", {{"iFxDID", 14}, {"iFxID", 2}, {"cInvCode", ""}, {"cAmoID", "E02"}, {"cAmoType", "1"}});
    insert(c, "Kj_FxMapExpDID", {{"iFxDID", 15}, {"iFxID", 2}, {"cInvCode", ""}, {"cAmoID", "E03"}, {"cAmoType", "1"}});
    insert(c, "Kj_CostExpDetail_Period", {{"cAmoID", "E01"}, {"cAmoType", "1"}, {"cAmoName", "水电费"}, {"iPeriod", "202403"}});
    insert(c, "Kj_CostExpDetail_Period", {{"cAmoID", "E02"}, {"cAmoType", "1"}, {"cAmoName", "折旧"}, {"iPeriod", "202402"}});
    // Both summary rows are for I01 in February, and they differ in the free item. Only the first
    // fits a line whose free items are empty.
    insert(c, "Qv_Summary", {{"AutoID", 1}, {"cInvCode", "I01"}, {"iYear", 2024}, {"iMonth", 2}});
    insert(c, "Qv_Summary", {{"AutoID", 2}, {"cInvCode", "I01"}, {"cfree1", "X"}, {"iYear", 2024}, {"iMonth", 2}});
    struct S {
        int sum, detail, item;
    };
    for (const S s : {S{1, 13, 2}, S{1, 14, 2}, S{1, 15, 2}, S{1, 11, 1}, S{2, 12, 1}})
        insert(c, "Qv_Summary_Item", {{"iSumID", s.sum}, {"iItemDetailID", s.detail}, {"iItemID", s.item}, {"iYear", 2024}, {"iMonth", 2}});
}

// Describes a line as CreateRefData expects it: inventory, ten free items, batch and period as
// year and month. The free items must be present even when they are empty.
CheckResult request(const char *inv, const char *period = "202403") {
    CheckResult r;
    r.add(QStringLiteral("cinvcode"), QString::fromLatin1(inv));
    for (int i = 1; i <= 10; ++i) r.add(QStringLiteral("cfree%1").arg(i), QString());
    r.add(QStringLiteral("cbatchqv"), QString());
    r.add(QStringLiteral("iperiod"), QString::fromLatin1(period));
    return r;
}

} // namespace cells

// The offered cost items are kept in a table shared by the sessions, each with its own key.
// Building them anew removes the rows of the own session and must not touch those of others.
TEST_F(ItemswayCells, TheCostItemsOfALineReplaceTheSessionsRows) {
    cells::seedCostItems(c());
    insert(c(), "Qv_FxRefTemp", {{"cFxID", 9}, {"cFxCode", "OLD"}, {"cSpid", "another session"}});
    insert(c(), "Qv_FxRefTemp", {{"cFxID", 9}, {"cFxCode", "OLD"}, {"cSpid", ProjectAdjustVO::SessionKey()}});
    const auto rows = [&] {
        QStringList out;
        const db::Recordset rs = c().query(QStringLiteral("SELECT cFxDID, cFxDCode, cFxDName, cFxCode, cInvCode, iPeriod FROM Qv_FxRefTemp "
                                                          "WHERE cSpid = ? ORDER BY cFxDID"),
                                           {ProjectAdjustVO::SessionKey()});
        for (const auto &r : rs.rows()) {
            QStringList cells;
            for (const QVariant &v : r) cells << NullToText(v);
            out << cells.join(u'|');
        }
        return out;
    };
    vo->CreateRefData(cells::request("I01"));
    // Detail 11 appears twice, once from the mapping and once from the summary. Detail 13 has a
    // March row and shows its name and period. Detail 14 is missing, as its only row is for
    // February, and detail 15, without period rows, is offered with no name.
    EXPECT_EQ(rows(), (QStringList{"11|I01|钢板|FX01|I01|", "11|I01|钢板|FX01|I01|", "12|I01|钢板|FX01|I01|", "13|E01|水电费|FX02|I01|202403",
                                   "15|E03||FX02|I01|"}));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_FxRefTemp WHERE cSpid = 'another session'")).toInt(), 1);

    // a typed cost item is found among them: several rows of FX01, one of FX02
    CheckResult line;
    for (int i = 1; i <= 10; ++i) line.add(QStringLiteral("cFree%1").arg(i), QString());
    line.add(QStringLiteral("cInvCode"), QStringLiteral("I01"));
    // Each look-up starts from a fresh copy of the line, because the check writes its findings
    // into the same collection.
    CheckResult found = line;
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("iitemcode"), QStringLiteral("FX01"), found));
    // FX01 covers the rows of details 11, 11 and 12, and FX02 those of 13 and 15. In both cases
    // several rows mean that the user still has to choose.
    EXPECT_EQ(found.RecordCount(), 3);
    found = line;
    ASSERT_TRUE(vo->BodyCherk(QStringLiteral("iitemcode"), QStringLiteral("FX02"), found));
    EXPECT_EQ(found.RecordCount(), 2);
    EXPECT_EQ(found.text(QStringLiteral("cFxName")), QStringLiteral("人工费"));
    found = line;
    EXPECT_FALSE(vo->BodyCherk(QStringLiteral("iitemcode"), QStringLiteral("FX%"), found));
    CheckResult missing;
    // The line's inventory and free items are read from the collection passed in. An empty one is
    // an error of the caller and throws, unlike an unknown cost item, which is refused.
    EXPECT_THROW(vo->BodyCherk(QStringLiteral("iitemcode"), QStringLiteral("FX01"), missing), db::DbError);

    // a failing statement leaves the session's rows as they were
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { vo->CreateRefData(cells::request("I01", "202402")); });
    // Replacing the rows is a delete followed by inserts, so a failure in between could leave the
    // session with none. The walk checks that the earlier rows are back after a failure at any
    // statement.
    EXPECT_TRUE(r.wrote);
    EXPECT_GE(r.statements, 6);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();

    // an inventory outside Inventory_Sub leaves the session with no rows
    vo->CreateRefData(cells::request("I02"));
    EXPECT_TRUE(rows().isEmpty());
}

// Types a voucher the way a clerk would, so the checks, look-ups, lists and sums run in their real
// order across both cards before anything is saved.
TEST_F(ItemswayWindow, ANewVoucherIsTypedLineByLineIntoBothCardsAndSaved) {
    cells::seedArchives(c());
    // I011 has one detail for each cost item, so a typed item is settled at once. I01 has two
    // details under FX01, which makes the list appear later on.
    insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 21}, {"iFxID", 1}, {"cInvCode", "I011"}});
    insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 23}, {"iFxID", 2}, {"cInvCode", "I011"}});
    messages::ScriptedResponder boxes;
    reference::ScriptedChooser lists;
    open("FX-1");
    ASSERT_TRUE(click("tlbAdd"));
    voucherform::ctlVoucher *lines = w->ctlVoucher1(), *splits = w->ctlVoucher2();
    const auto text = [](voucherform::ctlVoucher *card, int row, const char *key) { return card->bodyText(row, QString::fromLatin1(key)); };

    // without a head warehouse no line is taken
    typeCell(lines, 1, "cinvcode", QStringLiteral("I011"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.08350"));
    EXPECT_EQ(lines->rowCount(), 0);
    // head look-ups by code or name fill their code fields; an unknown one goes back
    typeHead("cwhname", QStringLiteral("W9"));
    // Typing into the department moves the focus away from the warehouse, and that starts the
    // check of W9. The unknown code is reported and the field goes back to empty.
    typeHead("cdepname", QStringLiteral("D1"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00207"));
    EXPECT_EQ(head("cwhname"), QString());
    typeHead("cwhname", QStringLiteral("原料库"));
    typeCell(lines, 1, "cinvcode", QStringLiteral("I011"));
    EXPECT_EQ(head("cwhcode"), QStringLiteral("W1"));
    EXPECT_EQ(head("cdepname"), QStringLiteral("一车间"));
    EXPECT_EQ(head("cdepcode"), QStringLiteral("D1"));
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(text(lines, 1, "cinvname"), QStringLiteral("钢板甲"));
    // The new line gets a guid at once, before it has a stored key. The splits typed under it
    // carry the same guid until the save replaces it with real keys.
    const QString guid = text(lines, 1, "guid");
    EXPECT_FALSE(guid.isEmpty());

    // splits typed under the line: the cost item fills its row, the line amount follows the splits
    typeCell(splits, 1, "cfxcode", QStringLiteral("FX01"));
    ASSERT_EQ(splits->rowCount(), 1);
    EXPECT_EQ(text(splits, 1, "iitemdetailid"), QStringLiteral("21"));
    EXPECT_EQ(text(splits, 1, "guid"), guid);
    typeCell(splits, 1, "iprice", QStringLiteral("30"));
    typeCell(splits, 2, "cfxcode", QStringLiteral("FX02"));
    typeCell(splits, 2, "iprice", QStringLiteral("20.5"));
    // The line amount is kept at the sum of its splits, 30 + 20.5 = 50.5, each time a split amount
    // is confirmed.
    EXPECT_EQ(text(lines, 1, "ijvprice"), QStringLiteral("50.5"));
    typeCell(splits, 3, "cfxcode", QStringLiteral("FX9"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00207"));
    EXPECT_EQ(splits->rowCount(), 2);

    // a beginning that fits several inventories opens their list; the new line starts bare
    lists.pick(QStringLiteral("I01"));
    typeCell(lines, 2, "cinvcode", QStringLiteral("I0"));
    ASSERT_EQ(lines->rowCount(), 2) << boxes.lastText().toStdString() << " lists " << lists.shown().size();
    EXPECT_EQ(text(lines, 2, "cinvcode"), QStringLiteral("I01"));
    ASSERT_EQ(lists.shown().size(), 1);
    // "I0" begins four codes: I01, I02, I011 and I012. The pick set beforehand then chooses I01
    // from the list.
    EXPECT_EQ(lists.shown()[0].rowCount, 4);
    EXPECT_EQ(lines->currentRow(), 2);
    // The new line has become the current one, so the item card shows its splits, of which there
    // are none yet.
    EXPECT_EQ(splits->rowCount(), 0);
    // I01 has two details of FX01: their list opens
    lists.pick(QStringLiteral("FX01"));
    typeCell(splits, 1, "cfxcode", QStringLiteral("FX01"));

    ASSERT_EQ(lists.shown().size(), 2) << boxes.lastText().toStdString();
    EXPECT_EQ(lists.shown()[1].rowCount, 2);
    typeCell(splits, 1, "iprice", QStringLiteral("10"));
    EXPECT_EQ(text(lines, 2, "ijvprice"), QStringLiteral("10"));

    boxes.clear();
    ASSERT_TRUE(click("tlbSave"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.01080"));
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouchs WHERE cJVCode = 'FXTZ0001'")).toInt(), 2);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cWhCode FROM JustInVouch WHERE cJVCode = 'FXTZ0001'")).toString(), QStringLiteral("W1"));
    // The two lines are stored with 50.5 and 10, together 60.5. The splits in the other table must
    // add up to the same amount.
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT SUM(iJVPrice) FROM JustInVouchs WHERE cJVCode = 'FXTZ0001'")).toDouble(), 60.5);
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT SUM(t.iPrice) FROM Qv_JustInvouchs_Item t JOIN JustInVouchs s ON s.AutoID = t.iJustAutoID "
                                               "WHERE s.cJVCode = 'FXTZ0001'"))
                         .toDouble(),
                     60.5);
}

// ---- reference buttons, user-defined values and the cards' events ------------------------------------

namespace refs {

// F2 on a line cell or a head field, as a person asks for its list.
void pressF2(voucherform::ctlVoucher *card, int row, const char *key) {
    controls::SuperGrid *g = card->grid();
    g->setRow(row);
    g->setCol(card->columnOf(QString::fromLatin1(key)));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    QApplication::processEvents();
}

// For a head field the key goes to its line edit, found by the field's name, instead of a grid
// cell.
void pressF2(voucherform::ctlVoucher *card, const char *key) {
    auto *e = card->findChild<QLineEdit *>(QString::fromLatin1(key));
    ASSERT_TRUE(e) << key;
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F2);
    QApplication::processEvents();
}

} // namespace refs

// Follows the lists from the order in which a voucher is filled: what a list offers depends on the
// fields before it, and without them a message appears and no list opens. The scripted picks
// answer the lists in the order they open.
TEST_F(ItemswayWindow, ListsOpenedFromHeadFieldsLinesAndSplitsFillThem) {
    cells::seedArchives(c());
    insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 21}, {"iFxID", 1}, {"cInvCode", "I011"}});
    insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 23}, {"iFxID", 2}, {"cInvCode", "I011"}});
    // The texts with and without a percent sign make sure that a typed "100%" finds the first one
    // alone and is not taken as "begins with 100".
    for (const auto &[id, text] : std::vector<std::pair<const char *, const char *>>{{"D1", "100%返工"}, {"D2", "100返工"}, {"D3", "报废"}})
        insert(c(), "Dz_bDigest", {{"cID", id}, {"cText", text}});
    // I012 has the batch B2 in two rows. The list must show it once, and must not show B9, which
    // belongs to I01.
    int sum = 10;
    for (const auto &[inv, batch] : std::vector<std::pair<const char *, const char *>>{{"I012", "B1"}, {"I012", "B2"}, {"I012", "B2"}, {"I01", "B9"}})
        insert(c(), "Qv_Summary", {{"AutoID", ++sum}, {"cInvCode", inv}, {"cBatchQv", batch}, {"iYear", 2024}, {"iMonth", 2}});
    messages::ScriptedResponder boxes;
    reference::ScriptedChooser lists;
    open("FX-1");
    ASSERT_TRUE(click("tlbAdd"));
    voucherform::ctlVoucher *lines = w->ctlVoucher1(), *splits = w->ctlVoucher2();
    const auto text = [](voucherform::ctlVoucher *card, int row, const char *key) { return card->bodyText(row, QString::fromLatin1(key)); };

    // no list for a line before the head has its warehouse
    refs::pressF2(lines, 1, "cinvcode");
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.08350"));
    // nor for a split before its line has an inventory
    refs::pressF2(splits, 1, "cfxcode");
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00206"));
    EXPECT_TRUE(lists.shown().isEmpty());
    // head lists: the warehouse picked by code shows its name; memo texts holding "100%" literally
    lists.pick(QStringLiteral("W1"));
    refs::pressF2(lines, "cwhname");
    EXPECT_EQ(head("cwhname"), QStringLiteral("原料库"));
    EXPECT_EQ(head("cwhcode"), QStringLiteral("W1"));
    // a batch needs the line's inventory first
    refs::pressF2(lines, 1, "cjvbatch");
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.DORVEL.02020"));
    // Still just the warehouse list: asking for a batch on a line without inventory opened none.
    EXPECT_EQ(lists.shown().size(), 1);
    typeHead("cjvmemo", QStringLiteral("100%"));
    lists.pick(QStringLiteral("100%返工"));
    refs::pressF2(lines, "cjvmemo");
    ASSERT_EQ(lists.shown().size(), 2);
    EXPECT_EQ(lists.shown()[1].codes, QStringList{QStringLiteral("100%返工")});
    EXPECT_EQ(head("cjvmemo"), QStringLiteral("100%返工"));

    // three inventories picked at once fill three lines; only the first line's splits reset
    lists.pickMany({QStringLiteral("I011"), QStringLiteral("I012"), QStringLiteral("P%1")});
    refs::pressF2(lines, 1, "cinvcode");
    ASSERT_EQ(lines->rowCount(), 3) << boxes.lastText().toStdString();
    EXPECT_EQ(text(lines, 1, "cinvcode"), QStringLiteral("I011"));
    EXPECT_EQ(text(lines, 2, "cinvname"), QStringLiteral("钢板乙"));
    EXPECT_EQ(text(lines, 3, "cinvname"), QStringLiteral("百分"));
    // The block holds the first and last row filled by one pick, here 1 to 3, for whatever works
    // on the picked lines afterwards.
    EXPECT_EQ(w->multiPickBlock(), qMakePair(1, 3));
    // the batch list offers the batches of the line's inventory only
    lists.pick(QStringLiteral("B2"));
    refs::pressF2(lines, 2, "cjvbatch");
    ASSERT_EQ(lists.shown().size(), 4);
    EXPECT_EQ(lists.shown()[3].codes, (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_EQ(text(lines, 2, "cjvbatch"), QStringLiteral("B2"));

    // a project picked for a line without class brings its class; the project's name follows
    lists.pick(QStringLiteral("001"));
    refs::pressF2(lines, 1, "citemcode");
    // The line had no class, so the list offered the projects of the usable classes together.
    // Picking 001 also sets the class it came from, since the code alone would not say which
    // archive it belongs to.
    EXPECT_EQ(text(lines, 1, "citem_class"), QStringLiteral("00"));
    EXPECT_EQ(text(lines, 1, "citemcname"), QStringLiteral("项目管理"));
    EXPECT_EQ(text(lines, 1, "citemcode"), QStringLiteral("001"));
    EXPECT_EQ(text(lines, 1, "cname"), QStringLiteral("研发"));
    EXPECT_TRUE(w->projectPicked());
    EXPECT_EQ(lists.shown().last().rowCount, 8) << "one project and seven inventories; a class naming no item table offers nothing";

    // two cost items picked in the split list: a split each, under the first line
    lines->setCurrentRow(1);
    // The item card has to follow to the first line before its list is opened, or the picked cost
    // items would go to the line that was current before.
    w->RowChanged(1);
    lists.pickMany({QStringLiteral("FX01"), QStringLiteral("FX02")});
    refs::pressF2(splits, 1, "cfxcode");
    ASSERT_EQ(splits->rowCount(), 2) << boxes.lastText().toStdString();
    EXPECT_EQ(text(splits, 1, "iitemdetailid"), QStringLiteral("21"));
    EXPECT_EQ(text(splits, 2, "iitemdetailid"), QStringLiteral("23"));
    EXPECT_EQ(text(splits, 2, "guid"), text(lines, 1, "guid"));
    // No prepared pick is left over, so each expected list really opened.
    EXPECT_TRUE(lists.pending() == 0);
}

// A typed value is first measured against the field's length and then looked up in its list, if
// the field is checked at all. A refused value leaves the cell as it was before.
TEST_F(ItemswayWindow, UserDefinedAndFreeItemValuesAreCheckedAsTyped) {
    cells::seedArchives(c());
    c().execute(QStringLiteral("UPDATE UserDef SET cItemName = '颜色', iLength = 3, bCheckVal = 1 WHERE cID = 'U1'"));
    insert(c(), "UserDef", {{"cID", "U2"}, {"cDicDbName", "cdefine1"}, {"cItemName", "等级"}, {"iLength", 3}, {"bCheckVal", 1}});
    insert(c(), "UserDefine", {{"cID", "U2"}, {"cValue", "AAA"}, {"cAlias", "a"}});
    insert(c(), "UserDefine", {{"cID", "U2"}, {"cValue", "B"}, {"cAlias", "b"}});
    insert(c(), "UserDef", {{"cID", "U3"}, {"cDicDbName", "cdefine22"}, {"cItemName", "备注"}, {"iLength", 2}, {"bCheckVal", 0}});
    messages::ScriptedResponder boxes;
    reference::ScriptedChooser lists;
    open("FX-1");
    ASSERT_TRUE(click("tlbAdd"));
    voucherform::ctlVoucher *lines = w->ctlVoucher1();
    typeHead("cwhname", QStringLiteral("W1"));
    typeCell(lines, 1, "cinvcode", QStringLiteral("I011"));
    ASSERT_EQ(lines->rowCount(), 1);

    struct Case {
        const char *key;
        QString typed, kept, message;
    };
    // The two refusals are worded differently, the one about the length with a bracket before the
    // field's name, so each expected text also tells which check spoke.
    const QString tooLong = messages::text("Y6.Qv.DORVEL.08258"), unlisted = messages::text("Y6.Qv.DORVEL.08260");
    const Case head[] = {
        {"cdefine1", "AAAA", "", QStringLiteral("[等级") + tooLong},
        {"cdefine1", "Z", "", QStringLiteral("等级") + unlisted},
        {"cdefine1", "a", "AAA", ""},  // an alias is taken as its value
    };
    // Return confirms the field at once, without the focus having to move to another one.
    const auto typeHeadAndEnter = [&](const char *key, const QString &typed) {
        typeHead(key, typed);
        QTest::keyClick(lines->findChild<QLineEdit *>(QString::fromLatin1(key)), Qt::Key_Return);
        QApplication::processEvents();
    };
    for (const Case &k : head) {
        SCOPED_TRACE(k.typed.toStdString());
        boxes.clear();
        typeHeadAndEnter(k.key, k.typed);
        EXPECT_EQ(this->head(k.key), k.kept);
        EXPECT_EQ(boxes.lastText(), k.message);
    }
    // Four characters are too many for a length of 3, also in Chinese: characters are counted, not
    // bytes. "red" is an alias and is stored as 红, while "xy" is kept as typed because its field
    // has no list to obey.
    const Case cellCases[] = {
        {"cfree1", "红红红红", "", QStringLiteral("[颜色") + tooLong},
        {"cfree1", "蓝", "", QStringLiteral("颜色") + unlisted},
        {"cfree1", "red", "红", ""},
        {"cdefine22", "xyz", "", QStringLiteral("[备注") + tooLong},
        {"cdefine22", "xy", "xy", ""},  // not checked against a list
    };
    for (const Case &k : cellCases) {
        SCOPED_TRACE(k.typed.toStdString());
        boxes.clear();
        typeCell(lines, 1, k.key, k.typed);
        EXPECT_EQ(lines->bodyText(1, QString::fromLatin1(k.key)), k.kept);
        EXPECT_EQ(boxes.lastText(), k.message);
    }
    // the value list of a user-defined field, from its reference button, over the emptied field;
    // a list closed without a pick leaves the field as it was
    auto *define1 = lines->findChild<QLineEdit *>(QStringLiteral("cdefine1"));
    define1->setFocus();
    define1->selectAll();
    // The field is emptied first so that the whole list is offered and not just what fits the old
    // value.
    QTest::keyClick(define1, Qt::Key_Backspace);
    lists.pick(QStringLiteral("B"));
    refs::pressF2(lines, "cdefine1");
    EXPECT_EQ(this->head("cdefine1"), QStringLiteral("B"));
    ASSERT_EQ(lists.shown().size(), 1);
    EXPECT_EQ(lists.shown()[0].rowCount, 2);
    lists.cancel();
    refs::pressF2(lines, "cdefine1");
    EXPECT_EQ(this->head("cdefine1"), QStringLiteral("B"));

    // a checker that cannot start refuses user-defined and free-item values alike, saying why
    c().execute(QStringLiteral("DROP TABLE UserDefine"));
    boxes.clear();
    // AAA is a listed value and would normally be accepted. It is refused here because it cannot
    // be checked, and the field keeps its B.
    typeHeadAndEnter("cdefine1", QStringLiteral("AAA"));
    EXPECT_EQ(this->head("cdefine1"), QStringLiteral("B"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Itemsway.NoValueChecker"));
    boxes.clear();
    typeCell(lines, 1, "cfree1", QStringLiteral("蓝"));
    EXPECT_EQ(lines->bodyText(1, QStringLiteral("cfree1")), QStringLiteral("红"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Itemsway.NoValueChecker"));
}

// The card shows the hits in a list of its own, and the voucher on display stays until one of them
// is chosen.
TEST_F(ItemswayWindow, ASearchWithSeveralHitsListsThemAndOpensThePickedOne) {
    messages::ScriptedResponder boxes;
    open("FX-1");
    auto *search = w->ctlVoucher1()->findChild<QLineEdit *>(QStringLiteral("txtSearchVoucher"));
    auto *hits = w->ctlVoucher1()->findChild<QListWidget *>(QStringLiteral("lstHits"));
    ASSERT_TRUE(search && hits);
    const auto searchFor = [&](const QString &typed) {
        search->setFocus();
        search->clear();
        typeText(search, typed);
        QTest::keyClick(search, Qt::Key_Return);
        QApplication::processEvents();
    };
    searchFor(QStringLiteral("fx-"));
    ASSERT_TRUE(hits->isVisible());
    QStringList listed;
    // The voucher code is kept in the item's user data, apart from the text the list displays.
    for (int i = 0; i < hits->count(); ++i) listed << hits->item(i)->data(Qt::UserRole).toString();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("FX-1"), QStringLiteral("FX-2"), QStringLiteral("FX-3")})) << "other adjustment kinds are never hits";
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FX-1")) << "several hits load nothing";
    hits->setFocus();
    // The list starts on its first entry, so two steps down lead to the third, FX-3.
    QTest::keyClick(hits, Qt::Key_Down);
    QTest::keyClick(hits, Qt::Key_Down);
    QTest::keyClick(hits, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(head("cjvcode"), QStringLiteral("FX-3"));
    EXPECT_FALSE(hits->isVisible());
    // one hit is loaded at once; a search text with LIKE's wildcards matches literally
    for (const char *typed : {"2", "%"}) {
        // "2" is found in FX-2 alone, which is loaded at once. "%" then finds nothing, so FX-2
        // stays on display.
        SCOPED_TRACE(typed);
        searchFor(QString::fromLatin1(typed));
        EXPECT_EQ(head("cjvcode"), QStringLiteral("FX-2"));
        EXPECT_FALSE(hits->isVisible());
    }
}

// ---- custom relations: the auto-fill service and the card's auto-fill ---------------------------

namespace autofill {

// Relations of the head card (lines and head), one of another card, one naming a field the card
// does not show.
void seedRelations(db::Connection &c) {
    // A relation copies from a source field to a target field within one section: "B" stands for
    // the lines and "T" for the head. The order number decides the sequence in which the relations
    // are applied.
    struct R {
        const char *id, *card, *section, *source, *target;
        int order;
    };
    // R3 writes to autoid, which a card does not show and which must therefore never be filled,
    // and R4 belongs to another card although its fields are the same as those of R1.
    for (const R r : {R{"R1", "Qv52", "B", "cinvcode", "cdefine22", 2}, R{"R2", "Qv52", "T", "cdepcode", "cjvmemo", 1},
                      R{"R3", "Qv52", "B", "cinvcode", "autoid", 3}, R{"R4", "Qv53", "B", "cinvcode", "cdefine22", 0},
                      R{"R5", "Qv52", "B", "cfree1", "cdefine23", 4}})
        insert(c, "AutoFillRelation", {{"cRelationID", r.id}, {"cCardNum", r.card}, {"cSection", r.section}, {"cSourceField", r.source},
                                       {"cTargetField", r.target}, {"iOrder", r.order}});
    struct V {
        const char *id, *source, *target;
    };
    // The value I'0%_ holds a quote and both wildcards, so that a look-up built from loose text or
    // by pattern would give itself away.
    for (const V v : {V{"R1", "I01", "一等品"}, V{"R1", "I011", "一等品"}, V{"R1", "I012", "二等品"}, V{"R1", "I'0%_", "引号"},
                      V{"R2", "D1", "车间月末"}, V{"R3", "I01", "999"}, V{"R4", "I01", "别卡"}, V{"R5", "红", "红品"}})
        insert(c, "AutoFillRelationValue", {{"cRelationID", v.id}, {"cSourceValue", v.source}, {"cTargetValue", v.target}});
}

// A card of one head row and one line showing the fields given.
struct FakeCard : voucherform::AutoFillCard {
    // Fields are kept by row and lower-case name, with row 0 for the head. Reading a field that
    // was never set gives an empty text.
    QHash<int, QHash<QString, QString>> cells;
    QString fillText(int row, const QString &key) const override { return cells.value(row).value(key.toLower()); }
    void setFillText(int row, const QString &key, const QString &value) override { cells[row][key.toLower()] = value; }
    // The service asks this before it writes. autoid is in neither list, so a relation aimed at it
    // is passed over.
    bool showsField(int section, const QString &key) const override {
        static const QStringList head{QStringLiteral("cdepcode"), QStringLiteral("cjvmemo")};
        static const QStringList line{QStringLiteral("cinvcode"), QStringLiteral("cdefine22"), QStringLiteral("cdefine23"), QStringLiteral("cfree1")};
        return (section == 0 ? head : line).contains(key, Qt::CaseInsensitive);
    }
};

} // namespace autofill

// The fields just set decide which relations apply, not the fields that happen to hold a value.
// That is what keeps a target typed by the user from being overwritten while something else on the
// row is edited.
TEST_F(Itemsway, CustomRelationsFillTheTargetsOfTheFieldsJustSet) {
    autofill::seedRelations(c());
    voucherform::clsAutoFill service;
    db::ConnectionPtr cn = conn;
    const db::Recordset relations = service.GetCustomRelationRecord(cn, QStringLiteral("Qv52"));
    // The connection is handed over by reference and must come back unchanged.
    EXPECT_EQ(cn, conn);
    QStringList ids;
    for (const auto &r : relations.rows()) ids << r.value(0).toString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("R2"), QStringLiteral("R1"), QStringLiteral("R3"), QStringLiteral("R5")})) << "the card's own, in order";

    // before is what the row holds, changed the fields reported as just set, and after the values
    // expected afterwards.
    struct Case {
        const char *name;
        int row;
        QHash<QString, QString> before;
        QStringList changed;
        QHash<QString, QString> after;  // the row's fields afterwards (only these are compared)
    };
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    // The sixth case reports an inventory on row 0 as well, but the head applies relations of
    // section "T" alone, so the memo is filled and cdefine22 stays empty. In the last case the
    // inventory is empty and the old target remains.
    const std::vector<Case> cases{
        {"a listed inventory fills its grade; a field the card does not show is never written", 1, {{s("cinvcode"), s("I01")}},
         {s("cinvcode")}, {{s("cdefine22"), s("一等品")}, {s("autoid"), QString()}}},
        {"quotes and wildcards are matched as typed", 1, {{s("cinvcode"), s("I'0%_")}}, {s("cinvcode")}, {{s("cdefine22"), s("引号")}}},
        {"a wildcard matches nothing else", 1, {{s("cinvcode"), s("I0%")}, {s("cdefine22"), s("原值")}}, {s("cinvcode")},
         {{s("cdefine22"), s("原值")}}},
        {"a target typed by the user is kept when its source did not change", 1, {{s("cinvcode"), s("I01")}, {s("cdefine22"), s("手填")}},
         {s("cdefine22")}, {{s("cdefine22"), s("手填")}}},
        {"two sources set at once fill both targets", 1, {{s("cinvcode"), s("I012")}, {s("cfree1"), s("红")}}, {s("cinvcode"), s("cfree1")},
         {{s("cdefine22"), s("二等品")}, {s("cdefine23"), s("红品")}}},
        {"the head takes the head's relations only", 0, {{s("cdepcode"), s("D1")}, {s("cinvcode"), s("I01")}}, {s("cdepcode"), s("cinvcode")},
         {{s("cjvmemo"), s("车间月末")}, {s("cdefine22"), QString()}}},
        {"an empty source fills nothing", 1, {{s("cdefine22"), s("原值")}}, {s("cinvcode")}, {{s("cdefine22"), s("原值")}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        autofill::FakeCard card;
        card.cells[k.row] = k.before;
        QVariantMap fields;
        for (const QString &f : k.changed) fields.insert(f, k.before.value(f));
        // The row travels with the relations and selects the section: 0 for the head and any line
        // number for the lines.
        voucherform::RelationValues rel{relations, k.row};
        // Starts with an old text to show that a successful fill clears the message and does not
        // merely leave it alone.
        QString text = QStringLiteral("old");
        EXPECT_TRUE(service.AutoFillRelations(cn, &card, fields, rel, text));
        EXPECT_TRUE(text.isEmpty());
        for (auto it = k.after.cbegin(); it != k.after.cend(); ++it) EXPECT_EQ(card.fillText(k.row, it.key()), it.value()) << it.key().toStdString();
    }
    // without relations nothing is read or written
    autofill::FakeCard card;
    card.cells[1] = {{s("cinvcode"), s("I01")}};
    QVariantMap fields{{s("cinvcode"), s("I01")}};
    voucherform::RelationValues none{db::Recordset(), 1};
    QString text;
    EXPECT_TRUE(service.AutoFillRelations(cn, &card, fields, none, text));
    // The card still has the one field it started with: no target was added, not even an empty
    // one.
    EXPECT_EQ(card.cells[1].size(), 1);
}

// The same relations as above, now through the real window: after a typed line, after a look-up in
// the head that sets a code, and after several lines picked at once.
TEST_F(ItemswayWindow, CustomRelationsFillATypedLineEachPickedLineAndTheHead) {
    cells::seedArchives(c());
    autofill::seedRelations(c());
    messages::ScriptedResponder boxes;
    reference::ScriptedChooser lists;
    open("FX-1");
    voucherform::ctlVoucher *lines = w->ctlVoucher1();
    // both cards read through the login's data source
    ASSERT_TRUE(lines->DataSource());
    EXPECT_EQ(lines->DataSource(), w->ctlVoucher2()->DataSource());
    EXPECT_EQ(lines->DataSource()->login(), Module().Login);
    // the toolbar knows the cards by their index
    const QVariantMap cards = w->ZkToolbar1()->voucherCards();
    EXPECT_EQ(cards.value(QStringLiteral("0")).value<QObject *>(), lines);
    EXPECT_EQ(cards.value(QStringLiteral("1")).value<QObject *>(), w->ctlVoucher2());
    EXPECT_EQ(w->ZkToolbar1()->voucherCardsWindow(), w);
    ASSERT_TRUE(click("tlbAdd"));
    const auto grade = [&](int row) { return lines->bodyText(row, QStringLiteral("cdefine22")); };

    typeHead("cwhname", QStringLiteral("W1"));
    typeHead("cdepname", QStringLiteral("一车间"));
    typeCell(lines, 1, "cinvcode", QStringLiteral("I011"));
    ASSERT_EQ(lines->rowCount(), 1) << boxes.lastText().toStdString();
    EXPECT_EQ(grade(1), QStringLiteral("一等品"));
    EXPECT_EQ(head("cdepcode"), QStringLiteral("D1"));
    // The user typed the department's name, and the relation starts from its code. Fields set by a
    // look-up therefore count as changed too.
    EXPECT_EQ(head("cjvmemo"), QStringLiteral("车间月末")) << "the department's code was set by the look-up";
    // the user's own grade stays while other cells of the line are confirmed
    typeCell(lines, 1, "cdefine22", QStringLiteral("特等"));
    typeCell(lines, 1, "ijvprice", QStringLiteral("5"));
    EXPECT_EQ(grade(1), QStringLiteral("特等"));

    // three picked at once: every line of the block is filled, and the block is consumed
    lists.pickMany({QStringLiteral("I012"), QStringLiteral("I011"), QStringLiteral("P%1")});
    refs::pressF2(lines, 2, "cinvcode");
    ASSERT_EQ(lines->rowCount(), 4) << boxes.lastText().toStdString();
    QStringList filled;
    for (int r = 1; r <= 4; ++r) filled << lines->bodyText(r, QStringLiteral("cinvcode")) + u'=' + grade(r);
    EXPECT_EQ(filled, (QStringList{QStringLiteral("I011=特等"), QStringLiteral("I011=一等品"), QStringLiteral("I012=二等品"), QStringLiteral("P%1=")}));
    // The block is reset once its lines have been filled. Left standing, a later edit of one line
    // would fill these lines again.
    EXPECT_EQ(w->multiPickBlock(), qMakePair(0, 0));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

// Goes through the cells with different kinds of checks, since each of them could forget the
// guard. The message must be the one about the posted line and not one from the column's own
// check.
TEST_F(ItemswayWindow, EveryCellOfAPostedLineRefusesItsEditAndKeepsTheLine) {
    cells::seedArchives(c());
    // One line of the two is posted, so the voucher can be opened for editing. The class and its
    // name are filled so that a lost value would show.
    c().execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = 'x', cItem_class = '00', cItemCName = '项目管理' WHERE AutoID = 1012"));
    messages::ScriptedResponder boxes;
    open("FX-1");
    ASSERT_TRUE(click("tlbModify"));
    // The warehouse is needed first. Without it a line edit is refused for that reason, and the
    // test would not reach the guard it is about.
    typeHead("cwhname", QStringLiteral("W1"));
    voucherform::ctlVoucher *lines = w->ctlVoucher1(), *splits = w->ctlVoucher2();
    lines->setCurrentRow(2);
    w->RowChanged(2);
    // Reads the edited cells and the class name, which depends on the class, so a refused edit
    // that cleared a neighbouring cell is noticed as well.
    const auto line = [&] {
        QStringList out;
        for (const char *k : {"cinvcode", "citem_class", "citemcname", "citemcode", "cdefine22", "ijvprice"})
            out << lines->bodyText(2, QString::fromLatin1(k));
        return out;
    };
    const QStringList before = line();
    ASSERT_EQ(before.value(1), QStringLiteral("00"));
    for (const auto &[key, typed] : std::vector<std::pair<const char *, const char *>>{
             {"cinvcode", "I011"}, {"citem_class", "CH"}, {"citemcode", "001"}, {"cdefine22", "x"}, {"ijvprice", "7"}}) {
        SCOPED_TRACE(key);
        boxes.clear();
        typeCell(lines, 2, key, QString::fromLatin1(typed));
        EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00237"));
        EXPECT_EQ(line(), before);
    }
    // its splits too
    ASSERT_EQ(splits->rowCount(), 1);
    boxes.clear();
    // The guard covers the splits under the posted line: the amount stays at 100, and so the sum
    // of the line cannot change either.
    typeCell(splits, 1, "iprice", QStringLiteral("5"));
    EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.Y671.00237"));
    EXPECT_EQ(splits->bodyText(1, QStringLiteral("iprice")), QStringLiteral("100"));
}

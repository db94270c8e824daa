// The imports on the demo account: openings into the demo year are refused (it has business),
// into its next year they are imported and listed as the opening-balance window lists them;
// inventory accounts are added, edited and refused among the demo's set-up rows.
#include "BridgewellFixture.h"
#include "TestSession.h"
#include "opening/QcPost.h"
#include "opening/QcStore.h"

using namespace bwtest;

namespace {

// Given both to the set-up of the account and to the login, which have to agree.
const QString kDemoPassword = QStringLiteral("demo-import-pw");

// Works on the initialised demo account and not on the rows of fill. There is no shared login:
// each test opens its own for the year and date it needs, and as these are locals they end before
// d and its connection.
class Demo : public ::testing::Test {
protected:
    void SetUp() override { d = testdb::initialised(true, kYear, kDemoPassword); }
    // Without a date the login falls on 15 January of its year, so logIn(2027) works on
    // 2027-01-15. The connection again stays with d, hence the empty deleter.
    std::unique_ptr<host::HostLogin> logIn(int year, const QDate &date = {}) {
        auto l = std::make_unique<host::HostLogin>();
        EXPECT_TRUE(l->Login(db::ConnectionPtr(d.conn.get(), [](db::Connection *) {}), QStringLiteral("001"), QString::number(year),
                             QStringLiteral("demo"), kDemoPassword, date.isValid() ? date : QDate(year, 1, 15)))
            << l->LastError().toStdString();
        return l;
    }
    // Takes the login as an argument because one test sends the same document under logins of
    // different years.
    Reply run(const char *cls, const QString &xml, host::HostLogin &login) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.") + QString::fromLatin1(cls));
        QVariantList args {xml, QVariant::fromValue<QObject *>(&login)};
        return parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
    }
    // Runs the query of the opening-balance window for one warehouse and counts what it returns. A
    // row that was stored but isn't listed would show up here, where a count of the table would
    // miss it.
    int listed(int year, const QString &wh) {
        const auto q = ledgerwick::qc::FillQuery(ledgerwick::qc::BuildQcSql(year), wh, QString());
        return d.conn->query(q.sql, q.params).RecordCount();
    }
    testdb::Database d;
};

TEST_F(Demo, OpeningsGoIntoTheNextYearOnly) {
    // The same three records go to both years. The first gives a quantity and an amount, the
    // second also a unit cost (2 at 100 makes 200), and the third lacks the free item its
    // inventory asks for.
    const QString doc = document(QStringLiteral("add"), {
        QStringLiteral("<cWhCode>06</cWhCode><cInvCode>0102003</cInvCode><iQuantity>10</iQuantity><iPrice>130</iPrice>"),
        QStringLiteral("<cWhCode>01</cWhCode><cInvCode>0101001</cInvCode><iQuantity>2</iQuantity><iCost>100</iCost><iPrice>200</iPrice>"),
        QStringLiteral("<cWhCode>01</cWhCode><cInvCode>0302001</cInvCode><iQuantity>2</iQuantity><iPrice>20</iPrice>"),
    });
    {
        // The block ends this login before the one for the next year is opened on the same
        // connection.
        auto demoYear = logIn(kYear);
        const Reply r = run("ClsBridgewell", doc, *demoYear);
        // The refusal is for the document as a whole, so it comes as an error root and not as an
        // item per record.
        EXPECT_EQ(r.errorCode, QStringLiteral("101"));
        EXPECT_EQ(r.errorText, QStringLiteral("已有业务数据，不能导入期初数据。"));
    }
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cBusType = 'EAI'")), 0);
    auto next = logIn(kYear + 1);
    // Counted after the refused attempt, so the difference below comes from the second import
    // alone.
    const int openingRows = testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"));
    const Reply r = run("ClsBridgewell", doc, *next);
    // ASSERT and not EXPECT, because items[2] is read below.
    ASSERT_EQ(r.items.size(), 3) << r.raw.toStdString();
    // The third record is refused alone; the two before it are still written.
    EXPECT_EQ(r.count(0), 2);
    EXPECT_EQ(r.items[2].dsc, QStringLiteral("设置自由项的存货必须输入自由项。"));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary")), openingRows + 2);
    EXPECT_EQ(listed(kYear + 1, QStringLiteral("06")), 1);
    EXPECT_EQ(listed(kYear + 1, QStringLiteral("01")), 1);
    // In warehouse 06 the given amount is split: 130 is stored as 125 in iAInPrice and 5 in
    // iDebitDifCost.
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"),
                            QStringLiteral("iYear = ? AND cWhCode = '06' AND iAInPrice = 125 AND iDebitDifCost = 5"), {kYear + 1}),
              1);
}

// Both records name warehouse 06 and differ only in the account, so the refusal of the second must
// come from the account code.
TEST_F(Demo, InventoryAccountsAmongTheDemosSetUps) {
    auto login = logIn(kYear);
    const int rows = testdb::count(*d.conn, QStringLiteral("Qv_HeadSet"), QStringLiteral("iYear = ?"), {kYear});
    const Reply r = run("ClsInvSubject",
                        document(QStringLiteral("edit"), {QStringLiteral("<cWhCode>06</cWhCode><cInvHead>140301</cInvHead>"),
                                                          QStringLiteral("<cWhCode>06</cWhCode><cInvHead>1403</cInvHead>")}),
                        *login);
    ASSERT_EQ(r.items.size(), 2) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].code, 0);
    EXPECT_EQ(r.items[1].dsc, QStringLiteral("存货科目编码不合法。"));
    // The accepted edit raises the year's count by one, so an edit can add a set-up as well as
    // change one. The refused record adds nothing.
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_HeadSet"), QStringLiteral("iYear = ?"), {kYear}), rows + 1);
}

// The demo's costing month is December, after its last posting: refused until the openings are
// posted, then a price adjustment of a planned-price item is saved with a line per stocked
// warehouse and posted into the ledger.
TEST_F(Demo, APriceAdjustmentIsImportedAndPostedInTheCostingMonth) {
    // The year is filled into the record before document() wraps it, which gives 2026-12-31. The
    // same text is sent before and after the openings are posted, so only the posting can explain
    // the different answers.
    const QString doc = document(QStringLiteral("add"), {QStringLiteral("<header><ID>D1</ID><dCJVDate>%1-12-31</dCJVDate><cMaker>demo</cMaker>"
                                                                        "<cAccounter>demo</cAccounter><cMemo>imported</cMemo></header><body>"
                                                                        "<entry><cInvCode>0102003</cInvCode><iCJVACost>13.5</iCJVACost></entry></body>")
                                                             .arg(kYear)});
    {
        // The date is given because the default of 15 January would not lie in the costing month.
        auto early = logIn(kYear, QDate(kYear, 12, 31));
        const Reply r = run("ClsPriceJustVou", doc, *early);
        ASSERT_EQ(r.items.size(), 1) << r.raw.toStdString();
        // Only the start of the text is compared; what follows it is left open.
        EXPECT_TRUE(r.items[0].dsc.startsWith(QStringLiteral("单据D1导入失败：系统没有期初记账"))) << r.items[0].dsc.toStdString();
    }
    // The posting runs in a session of its own for the user poster. The resets on both sides keep
    // it apart from the imports before and after it.
    ledgerwick::ResetSession();
    testsession::install(*d.conn, kYear, QStringLiteral("poster"), QStringLiteral("001"), QDate(kYear, 12, 31));
    {
        ledgerwick::qc::QcPost post(kYear);
        // The test stops here if the posting fails, as the import below depends on it.
        ASSERT_TRUE(post.PostQc()) << post.message().key.toStdString() << " " << post.failure().toStdString();
    }
    ledgerwick::ResetSession();
    auto login = logIn(kYear, QDate(kYear, 12, 31));
    const int vouchers = testdb::count(*d.conn, QStringLiteral("CostJustVouch"));
    const Reply r = run("ClsPriceJustVou", doc, *login);
    ASSERT_EQ(r.items.size(), 1) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].code, 0) << r.items[0].dsc.toStdString();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("CostJustVouch")), vouchers + 1);
    // The voucher is found by its memo, and its number is read and not assumed. The condition on
    // cAccounter leaves out a voucher that was saved but not posted, so the code would then be
    // empty.
    const QString code = d.conn->scalar(QStringLiteral("SELECT cCode FROM CostJustVouch WHERE cMemo = 'imported' AND cAccounter IS NOT NULL")).toString();
    ASSERT_FALSE(code.isEmpty()) << "saved and posted";
    const int lines = testdb::count(*d.conn, QStringLiteral("CostJustVouchs"), QStringLiteral("ID = (SELECT ID FROM CostJustVouch WHERE cCode = ?)"), {code});
    // Without this check, a voucher with no lines would pass the comparison below as 0 equals 0.
    EXPECT_GT(lines, 0);
    // The ledger must hold one row in month 12 for each line of the voucher.
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '22' AND cVouCode = ? AND iMonth = 12"), {code}), lines);
}

} // namespace

/*
 * Tests the code that turns selected source documents into voucher lines and then into saved
 * vouchers. The Builders cases insert source rows, put them on the session's selection table, run
 * one or more builders and read the session's lines table back as text rows, so each expectation
 * is compared with what was really stored. Lines are traced to their origin through iQvSubID and
 * cSource. Both table names live in the session, which the fixture sets up before a case and
 * resets after it. The last two tests skip the hand-made rows and drive the demo year's documents
 * through selection and confirmation, the final one up to saving the vouchers and listing the
 * documents again.
 */
#include "DemoComponent.h"
#include "ScriptedAnswers.h"
#include "Failpoint.h"
#include "TestDb.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "db/Catalog.h"
#include "dispatch/clsProductFacade.h"
#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "messages/MessageService.h"
#include "ledger/clsPZ.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/PzLinesTable.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledgerwick;
using namespace ledgerwick::modpz;

namespace {

// Login year of the session and default year of the inserted rows. The cases use kYear - 1 to show
// that rows of another year give no lines.
constexpr int kYear = 2025;

// Decodes a literal as UTF-8. The captions compared here are Chinese, so a Latin-1 conversion
// would garble them and no comparison with stored text would hold.
QString T(const char *s) { return QString::fromUtf8(s); }

// NULL becomes "-" while a stored zero becomes "0", so the expectations can tell an unset side
// from a zero amount. Twelve significant digits are enough for the amounts used and hide binary
// rounding noise.
QString num(const QVariant &v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'g', 12); }

// The selection and the lines table built directly: each case below selects its own rows and
// runs the builders it is about.
class Builders : public ::testing::Test {
protected:
    // Order matters: the session must be installed before anything reads table names from it, and
    // the bill list must exist before the selection is made from it. The ASSERT is fatal, so if
    // the list can't be built the case body does not run at all. The archive rows give the
    // builders names to look up for A, D1, P1, V1, V2 and C1; any other code stands for an unknown
    // one.
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        testsession::install(c(), kYear);
        host::Users::grantFunctions(c(), QStringLiteral("demo"), {QStringLiteral("*")});
        session().strSessionNo = QStringLiteral("77");
        testdb::insert(c(), "Inventory", {{"cInvCode", "A"}, {"cInvName", T("钢板")}, {"cInvAddCode", "A+"}, {"cInvStd", "10mm"}});
        testdb::insert(c(), "Department", {{"cDepCode", "D1"}, {"cDepName", T("车间")}});
        testdb::insert(c(), "Person", {{"cPersonCode", "P1"}, {"cPersonName", T("张伟")}});
        testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVenName", T("钢厂")}});
        testdb::insert(c(), "Vendor", {{"cVenCode", "V2"}, {"cVenName", T("直运商")}});
        testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", T("客户甲")}});
        ASSERT_TRUE(MakeBillList({}, {}, {}, {}));
        {
            db::Transaction tx(c());
            MakeSelectBills(true);
            tx.commit();
        }
        // The selection was made only to get its table. Emptying it leaves the structure, so a
        // case starts with no selected rows and adds its own through sub() or shipped().
        c().execute(QStringLiteral("DELETE FROM ") + sel());
        pzlines::Create(c());
    }
    // Runs before the member d is destroyed, so the session is reset while the database it was
    // installed on still exists.
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }
    // Read from the session at each call rather than kept in a member, so the name is the one the
    // session holds now. Usable after SetUp and before TearDown.
    QString sel() const { return session().strSelectBillsTable; }
    QString lines() const { return session().strMakePzTable; }

    // Returns the highest key after the insert, which is the new row's key as long as the caller
    // leaves that column to the database. A row inserted with a lower explicit key would make this
    // return another row's id. The row r is taken by value, so the overrides change a copy; a
    // column in `more` replaces the default of the same name.
    qint64 insertReturning(const QString &table, testdb::Row r, const testdb::Row &more, const QString &key = QStringLiteral("AutoID")) {
        testdb::overrideColumns(r, more);
        testdb::insert(c(), table, r);
        return c().scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toLongLong();
    }
    // A ledger row of the login year, selected once (or `times`).
    qint64 sub(const testdb::Row &more, int times = 1) {
        static int nextId = 1;
        const qint64 id = insertReturning("Qv_Subsidiary",
                                          {{"bRdFlag", 0},         {"iYear", kYear},       {"iMonth", 3},        {"cVouType", "11"},
                                           {"cVouCode", "CK1"},    {"ID", nextId++},       {"iPZID", 500},       {"cWhCode", "01"},
                                           {"cRdCode", "201"},     {"cAccDep", "D1"},      {"cInvCode", "A"},    {"cPersonCode", "P1"},
                                           {"cBusType", T("领料")}, {"dVouDate", "2025-03-05"}, {"cMemo", "m"}, {"cDefine1", "d1"}},
                                          more);
        // The selection row is copied from the stored ledger row and not from the arguments, so
        // overridden types, codes and IDs arrive in it as well. iSrcID holds the ledger row's
        // AutoID, the value the lines later carry as iQvSubID.
        for (int i = 0; i < times; ++i)
            c().execute(QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouchName, cVouCode, cBusType, cSource, iSrcID, ID, MainID) "
                                       "SELECT 1, cVouType, 'doc', cVouCode, cBusType, 'Sub', AutoID, ID, iPZID FROM Qv_Subsidiary WHERE AutoID = ?")
                            .arg(sel()),
                        {id});
        return id;
    }
    // Adds the breakdown of a ledger row by cost element, linked through iQvSubID. The amounts per
    // element come from here: a row with iAOutPrice 8 and no split gets a material line without an
    // amount.
    void split(qint64 subId, const testdb::Row &values) {
        testdb::Row r{{"iQvSubID", subId}};
        testdb::overrideColumns(r, values);
        testdb::insert(c(), "Qv_Subsidiary_STSub", r);
    }
    // A goods-shipped row, selected.
    qint64 shipped(const testdb::Row &more, const testdb::Row &splitValues = {}, int times = 1) {
        static int nextOut = 7000;
        const qint64 id = insertReturning("Qv_EnSubsidiary",
                                          {{"bRdFlag", 0},          {"iYear", kYear},  {"iMonth", 7},       {"cVouType", "26"},
                                           {"cVouCode", "FP1"},     {"OutID", nextOut++}, {"iPZID", 70},     {"cWhCode", "05"},
                                           {"cAccDep", "D1"},       {"cInvCode", "A"}, {"cCusCode", "C1"},  {"cBusType", T("普通销售")},
                                           {"dVouDate", "2025-07-05"}, {"iAOutQuantity", 2}},
                                          more);
        // The split's key column is iQvEnSubID here, not iQvSubID as for ledger rows.
        if (!splitValues.empty()) {
            testdb::Row r{{"iQvEnSubID", id}};
            testdb::overrideColumns(r, splitValues);
            testdb::insert(c(), "Qv_EnSubsidiary_STSub", r);
        }
        for (int i = 0; i < times; ++i)
            c().execute(QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouchName, cVouCode, cBusType, cSource, iSrcID, ID, MainID) "
                                       "SELECT 1, cVouType, 'doc', cVouCode, cBusType, 'En', AutoID, OutID, iPZID FROM Qv_EnSubsidiary "
                                       "WHERE AutoID = ?")
                            .arg(sel()),
                        {id});
        return id;
    }
    // "display|type|debit|credit|debit qty|credit qty|side" of the lines, in AutoID order
    QStringList got(const QString &where = QStringLiteral("1 = 1"), const db::Params &params = {}) {
        QStringList out;
        const auto rs = c().query(QStringLiteral("SELECT strCodeTypeDis, strCodeType, iDebitPrice, iCreditPrice, iDebitQuantity, "
                                                 "iCreditQuantity, bCodeFlag FROM %1 WHERE %2 ORDER BY AutoID")
                                      .arg(lines(), where),
                                  params);
        for (const auto &r : rs.rows())
            out << QStringList{r.value(0).toString(), r.value(1).toString(), num(r.value(2)), num(r.value(3)), num(r.value(4)),
                               num(r.value(5)), num(r.value(6))}
                       .join(QLatin1Char('|'));
        return out;
    }
    // Filters by row id alone. Ledger rows and goods-shipped rows take their ids from separate
    // tables, so the same number can occur in both; a case that builds lines from both sources has
    // to filter by cSource too, as net() does.
    QStringList of(qint64 subId) { return got(QStringLiteral("iQvSubID = ?"), {subId}); }
    // debit minus credit of the lines of one source row
    double net(qint64 subId, const QString &source = QStringLiteral("Sub")) {
        return c().scalar(QStringLiteral("SELECT SUM(COALESCE(iDebitPrice, 0)) - SUM(COALESCE(iCreditPrice, 0)) FROM %1 "
                                         "WHERE iQvSubID = ? AND cSource = ?")
                              .arg(lines()),
                          {subId, source})
            .toDouble();
    }
    // Stores an account option. It has to be set before the builder that depends on it runs.
    void option(const char *module, const char *name, const QString &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }

    // Owns the connection that c() hands out, so no reference from c() may outlive the fixture.
    testdb::Database d;
};

// Builds the expected list from UTF-8 literals, one string per line, in the format got() produces.
QStringList L(std::initializer_list<const char *> l) {
    QStringList out;
    for (const char *s : l) out << QString::fromUtf8(s);
    return out;
}

// ---------------------------------------------------------------- inventory and counter lines

TEST_F(Builders, InventoryAndCounterLinesOfEachKindOfLedgerRow) {
    // One kind of ledger row. `make` inserts and selects the row and returns its AutoID; it is a
    // function so that nothing is inserted until the loop below calls it. `balanced` tells whether
    // debit equals credit after just the two builders run here, since some counters come from a
    // later step.
    struct Case {
        const char *name;
        std::function<qint64()> make;
        QStringList expected;
        bool balanced;
    };
    const std::vector<Case> cases = {
        {"material issue with a labour element",
         [&] {
             // The split 54 + 6 makes up the row's 60. Each element gets its own credit line and
             // its own debit counter, so 60 stands on either side. The quantity 6 goes with the
             // material lines alone; otherwise it would be counted once per element.
             const qint64 id = sub({{"iAOutQuantity", 6}, {"iAOutPrice", 60}});
             split(id, {{"fInvStdPrice", 54}, {"fLaborStdCost", 1}, {"fLaborStdPrice", 6}});
             return id;
         },
         L({"直接材料|存货|-|54|-|6|2", "人工费用|人工费用|-|6|-|-|2", "直接材料对方|直接材料对方|54|-|6|-|1", "人工费用对方|人工费用|6|-|-|-|1"}),
         true},
        {"planned-price receipt with both differences",
         [&] {
             // Debit is 90 material + 12 difference = 102. The credit difference 2 shares the line
             // with the 12, and the counter takes the net 90 + 12 - 2 = 100, so credit is 2 + 100
             // = 102 as well.
             const qint64 id = sub({{"cVouType", "01"}, {"bRdFlag", 1}, {"cBusType", T("普通采购")}, {"iAInQuantity", 10}, {"iAInPrice", 90},
                                    {"iDebitDifCost", 12}, {"iCreditDifCost", 2}, {"cVenCode", "V1"}});
             split(id, {{"fInvStdPrice", 90}});
             return id;
         },
         L({"直接材料|存货|90|-|10|-|1", "材料价差|材料价差|12|2|-|-|1", "直接材料对方|直接材料对方|-|100|-|10|2"}), true},
        {"instalment dispatch",
         [&] {
             // The material side is the same as for a plain issue; the business type changes the
             // counter, which goes to goods shipped instead of the usual counter caption.
             const qint64 id = sub({{"cVouType", "05"}, {"cBusType", T("分期收款")}, {"iAOutQuantity", 1}, {"iAOutPrice", 40}});
             split(id, {{"fInvStdPrice", 40}});
             return id;
         },
         L({"直接材料|存货|-|40|-|1|2", "分期收款发出商品直接材料|分期收款发出商品直接材料|40|-|1|-|1"}), true},
        {"consignment dispatch",
         [&] {
             const qint64 id = sub({{"cVouType", "06"}, {"cBusType", T("委托代销")}, {"iAOutQuantity", 1}, {"iAOutPrice", 40}});
             split(id, {{"fInvStdPrice", 40}});
             return id;
         },
         L({"直接材料|存货|-|40|-|1|2", "委托代销发出商品直接材料|委托代销发出商品直接材料|40|-|1|-|1"}), true},
        {"receipt adjustment without standard amount carries its difference only",
         [&] {
             // The standard amount is zero, so no material line appears. The difference 5 gets its
             // line and the counter takes 0 + 5 = 5. Without a quantity on the row the quantity
             // columns stay NULL.
             const qint64 id = sub({{"cVouType", "20"}, {"bRdFlag", 1}, {"cBusType", T("普通采购")}, {"iAInPrice", 5}, {"iDebitDifCost", 5}});
             split(id, {{"fInvStdPrice", 0}});
             return id;
         },
         L({"材料价差|材料价差|5|-|-|-|1", "直接材料对方|直接材料对方|-|5|-|-|2"}), true},
        {"outsourced receipt: material fee, elements by quantity, their counters",
         [&] {
             // The row's 34 splits into 20 material, 4 labour and 10 fee, all debited. The two
             // counters credit 20 + 10 = 30, which leaves 4 open until the labour counter exists,
             // hence balanced = false.
             const qint64 id = sub({{"cVouType", "01"}, {"bRdFlag", 1}, {"cBusType", T("委外加工")}, {"iAInQuantity", 4}, {"iAInPrice", 34}});
             split(id, {{"fInvStdPrice", 20}, {"fLaborStdCost", 1}, {"fLaborStdPrice", 4}, {"fOmCost", 2.5}, {"fOmPrice", 10}});
             return id;
         },
         L({"委外加工材料费|存货|20|-|4|-|1", "人工费用|人工费用|4|-|-|-|1", "委外加工费用|委外加工费用|10|-|-|-|1",
            "直接材料对方|存货|-|20|-|4|1", "委外加工费用对方|委外加工费用|-|10|-|-|2"}),
         false},  // the labour counter comes with the cost-element step
        {"period-end receipt with an outsourcing fee: one counter each, opposite its inventory line",
         [&] {
             // Here 30 + 4 = 34 is debited and both parts have their counter at once, so the row
             // balances without the later cost-element step.
             const qint64 id = sub({{"cVouType", "30"}, {"bRdFlag", 1}, {"cBusType", T("期末处理")}, {"iAInQuantity", 1}, {"iAInPrice", 34}});
             split(id, {{"fInvStdPrice", 30}, {"fOmCost", 4}, {"fOmPrice", 4}});
             return id;
         },
         L({"直接材料|存货|30|-|1|-|1", "委外加工费用|委外加工费用|4|-|-|-|1", "直接材料对方|存货|-|30|-|1|1",
            "委外加工费用对方|委外加工费用|-|4|-|-|2"}),
         true},
        {"outsourced issue: its fee countered once",
         [&] {
             const qint64 id = sub({{"cVouType", "11"}, {"bRdFlag", 0}, {"cBusType", T("委外加工")}, {"iAOutQuantity", 2}, {"iAOutPrice", 20}});
             split(id, {{"fInvStdPrice", 16}, {"fOmCost", 2}, {"fOmPrice", 4}});
             return id;
         },
         L({"委外加工材料费|存货|16|-|-|2|2", "委外加工费用|委外加工费用|-|4|-|-|2", "直接材料对方|存货|16|-|2|-|2",
            "委外加工费用对方|委外加工费用|4|-|-|-|2"}),
         false},  // outsourced material stays on the debit side whatever the flag
        {"hand-made variance adjustment: items and their counters",
         [&] {
             // The adjustment's header carries the same code as the ledger row, and its iJustType
             // decides what is built: 0 gives items and counters, 1 items alone, 2 nothing. A
             // negative difference keeps its sign on its side instead of switching sides: credit
             // -5 + 2 = -3 meets debit -5 + 2 = -3.
             testdb::insert(c(), "JustInVouch", {{"ID", 1}, {"cJVCode", "CY1"}, {"iJustType", 0}});
             const qint64 id = sub({{"cVouType", "21"}, {"cVouCode", "CY1"}, {"cBusType", T("差异调整")}});
             split(id, {{"fInvPriceDif", -5}, {"fLbrQuanDif", 2}});
             return id;
         },
         L({"材料价差|材料价差|-|-5|-|-|2", "人工费用效率差|人工费用效率差|-|2|-|-|2", "材料价差对方|材料价差对方|-5|-|-|-|1",
            "人工费用效率差对方|人工费用效率差对方|2|-|-|-|1"}),
         true},
        {"variance adjustment of kind 1: items without counters",
         [&] {
             // With kind 1 the credit of 7 has no counter, so the net is -7 and the balance check
             // is left out for this case.
             testdb::insert(c(), "JustInVouch", {{"ID", 2}, {"cJVCode", "CY2"}, {"iJustType", 1}});
             const qint64 id = sub({{"cVouType", "21"}, {"cVouCode", "CY2"}, {"cBusType", T("差异调整")}});
             split(id, {{"fInvPriceDif", 7}});
             return id;
         },
         L({"材料价差|材料价差|-|7|-|-|2"}), false},
        {"variance adjustment of kind 2: nothing",
         [&] {
             testdb::insert(c(), "JustInVouch", {{"ID", 3}, {"cJVCode", "CY3"}, {"iJustType", 2}});
             const qint64 id = sub({{"cVouType", "21"}, {"cVouCode", "CY3"}, {"cBusType", T("差异调整")}});
             split(id, {{"fInvPriceDif", 7}});
             return id;
         },
         {}, true},
        {"price adjustment: material line, update difference credited against it, counter of its differences",
         [&] {
             // The debit of 7 is met by an update difference of 7 on the credit side. The counter
             // carries the row's own differences, of which there are none, so it shows a credit of
             // 0 and the row still balances. This depends on the option iCyFtMethod being 0, set
             // before the build.
             const qint64 id = sub({{"cVouType", "22"}, {"bRdFlag", 1}, {"cBusType", T("普通采购")}});
             split(id, {{"fInvStdPrice", 7}});
             return id;
         },
         L({"直接材料|存货|7|-|-|-|2", "材料更新差异|材料更新差异|-|7|-|-|2", "直接材料对方|直接材料对方|-|0|-|-|1"}), true},
        {"a row without receive flag fills both sides",
         [&] {
             // The empty QVariant replaces the default flag 0 with NULL, which is a third case
             // beside receipt and issue.
             const qint64 id = sub({{"cVouType", "08"}, {"bRdFlag", QVariant()}, {"cBusType", T("其他入库")}, {"iAInQuantity", 3}, {"iAInPrice", 30}});
             split(id, {{"fInvStdPrice", 30}});
             return id;
         },
         L({"直接材料|存货|-|-|3|-|1", "直接材料对方|直接材料对方|30|30|-|3|2"}), true},
        {"red receipt stays on the debit side",
         [&] {
             // A reversal keeps the sides of a normal receipt and carries negative figures: -50
             // debit against -50 credit, quantities -5 on both.
             const qint64 id = sub({{"cVouType", "08"}, {"bRdFlag", 1}, {"cBusType", T("其他入库")}, {"iAInQuantity", -5}, {"iAInPrice", -50}});
             split(id, {{"fInvStdPrice", -50}});
             return id;
         },
         L({"直接材料|存货|-50|-|-5|-|1", "直接材料对方|直接材料对方|-|-50|-|-5|2"}), true},
        {"a row without split: empty material line, zero counter without quantities",
         [&] { return sub({{"iAOutQuantity", 2}, {"iAOutPrice", 8}}); },
         L({"直接材料|存货|-|-|-|2|2", "直接材料对方|直接材料对方|0|-|-|-|1"}), true},
        {"variance carry-over with no difference still gets its price-difference line",
         [&] {
             // Both amounts are zero and still two lines are written. These two builders do not
             // drop empty lines; MakeCostElementLines does that later.
             const qint64 id = sub({{"cVouType", "35"}, {"bRdFlag", 1}, {"cBusType", T("普通采购")}, {"iAInPrice", 0}});
             split(id, {{"fInvStdPrice", 0}});
             return id;
         },
         L({"材料价差|材料价差|-|-|-|-|1", "直接材料对方|直接材料对方|-|0|-|-|2"}), true},
        {"vouchered row", [&] { return sub({{"cPZID", "PZ-1"}, {"iAOutPrice", 8}}); }, {}, true},
        {"row of another year", [&] { return sub({{"iYear", kYear - 1}, {"iAOutPrice", 8}}); }, {}, true},
        {"row listed twice gives each line once",
         [&] {
             // The second argument selects the row twice. The quantity 1 and amount 9 must appear
             // once, not doubled, and no line may be repeated.
             const qint64 id = sub({{"iAOutQuantity", 1}, {"iAOutPrice", 9}}, 2);
             split(id, {{"fInvStdPrice", 9}});
             return id;
         },
         L({"直接材料|存货|-|9|-|1|2", "直接材料对方|直接材料对方|9|-|1|-|1"}), true},
    };
    option("Kj", "iCyFtMethod", "0");  // price adjustments by their standard material amount
    std::vector<qint64> ids;
    // All rows go in before a single build, so the cases also show that one kind of row does not
    // disturb another. ids[i] belongs to cases[i], which the loop below relies on.
    for (const Case &k : cases) ids.push_back(k.make());
    // Same order as in the full pipeline, where the lines of the inventory step come before their
    // counters; the demo test further down checks this order.
    MakeInventoryLines(true);
    MakeCounterLines();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // lines of one statement come in no fixed order
        QStringList want = cases[i].expected, have = of(ids[i]);
        want.sort();
        have.sort();
        EXPECT_EQ(have, want);
        if (cases[i].balanced) {
            EXPECT_DOUBLE_EQ(net(ids[i]), 0.0);
        }
    }
    // the standard mapping of the first case's material line
    const auto r = c().query(QStringLiteral("SELECT * FROM %1 WHERE iQvSubID = ? ORDER BY AutoID").arg(lines()), {ids[0]});
    // Guards the reads below, which need at least one line. With AutoID order the first line is
    // the material line of the first case.
    ASSERT_GT(r.RecordCount(), 0);
    auto field = [&](const char *n) { return r.value(QString::fromLatin1(n)); };
    EXPECT_EQ(field("cInvName").toString(), T("钢板"));
    EXPECT_EQ(field("cInvAddCode").toString(), "A+");
    EXPECT_EQ(field("cDepName").toString(), T("车间"));
    EXPECT_EQ(field("cPersonName").toString(), T("张伟"));
    // The default row names no vendor, so the column stays NULL rather than taking a value from
    // somewhere else.
    EXPECT_TRUE(field("cVenCode").isNull());
    EXPECT_EQ(field("cSource").toString(), "Sub");
    EXPECT_EQ(field("cVouTypeName").toString(), "doc");
    EXPECT_EQ(field("iOriVouID").toInt(), 500);
    // Both columns are compared with each other and not with a number, because the row's ID comes
    // from the running counter in sub().
    EXPECT_EQ(field("iRdsID").toInt(), field("iOriVouAutoID").toInt());
    EXPECT_EQ(field("cOriVouType").toString(), "11");
    EXPECT_EQ(field("cDefine1").toString(), "d1");
    EXPECT_EQ(field("bCreateDegist").toInt(), 1);
    // The builders leave the account open; it is filled in at a later stage. toString() gives an
    // empty string for NULL too, so this does not tell NULL from empty.
    EXPECT_EQ(field("cCode").toString(), QString());
    EXPECT_TRUE(field("iRate").isNull());
    // Cut to ten characters so that a time part, if the column holds one, does not matter.
    EXPECT_EQ(field("cVouDate").toString().left(10), "2025-03-05");
}

TEST_F(Builders, SettledDispatchAdjustmentsTakeTheGoodsShippedBusinessTypeAndUpdateDifferencesFollowTheOption) {
    // The two rows differ in their ID: 9001 finds a goods-shipped row through InID, 9002 finds
    // none. The counter takes the business type of the row found and is NULL when there is none,
    // while the variance line keeps the ledger row's own type.
    const qint64 matched = sub({{"cVouType", "21"}, {"cBusCode", T("结算_发货单")}, {"cBusType", T("普通销售")}, {"ID", 9001}, {"iCreditDifCost", 3}});
    const qint64 alone = sub({{"cVouType", "21"}, {"cBusCode", T("结算_发货单")}, {"cBusType", T("普通销售")}, {"ID", 9002}, {"iCreditDifCost", 4}});
    testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kYear}, {"InID", 9001}, {"cBusType", T("委托代销")}, {"cVouType", "05"}});
    // price adjustments under the update-difference method: year and type decide, not the voucher mark
    option("Kj", "iCyFtMethod", "1");
    // The row already carries a voucher mark and still gets its line under this method. With the
    // mark respected, as for other ledger rows, the expected list would be empty.
    const qint64 updated = sub({{"cVouType", "22"}, {"bRdFlag", 1}, {"cBusType", T("普通采购")}, {"cPZID", "PZ-9"}});
    split(updated, {{"fInvStdPrice", 0}});
    // Of the two difference rows the one with cType 1 counts: the expected credit is 3, not 9 or 3
    // + 9. Its quantity difference is zero and gives no line.
    testdb::insert(c(), "bw_co_coverstdif", {{"qv_AutoID", updated}, {"cType", 1}, {"fPriceDifChg", 3}, {"fQuanDifChg", 0}});
    testdb::insert(c(), "bw_co_coverstdif", {{"qv_AutoID", updated}, {"cType", 2}, {"fPriceDifChg", 9}, {"fQuanDifChg", 9}});
    MakeInventoryLines(true);
    MakeCounterLines();
    auto busOf = [&](qint64 id, const char *type) {
        return c().scalar(QStringLiteral("SELECT cBusType FROM %1 WHERE iQvSubID = ? AND strCodeType = ?").arg(lines()), {id, T(type)});
    };
    EXPECT_EQ(busOf(matched, "直接材料对方").toString(), T("委托代销"));
    EXPECT_TRUE(busOf(alone, "直接材料对方").isNull());
    EXPECT_EQ(busOf(matched, "材料价差").toString(), T("普通销售"));
    // The text means "to be replaced". A line still carrying it would show that a business type
    // was left unresolved after the build.
    EXPECT_EQ(testdb::count(c(), lines(), QStringLiteral("cBusType = ?"), {T("待替换")}), 0);
    EXPECT_EQ(of(updated), L({"材料更新价差|材料更新价差|-|3|-|-|2"}));
}

// The selected rows are read through session work tables: each build makes them from the
// selection as it stands, even over a table a failed build left, and leaves none behind.
TEST_F(Builders, EachBuildReadsTheSelectionAsItStandsAndLeavesNoWorkTable) {
    // The names are formed the same way as the builders form them, from the session and the shared
    // base names, so the checks look at the very tables a build would use.
    const QString ledgerRows = SessionTableName(QString::fromLatin1(kLedgerRowsBase));
    const QString shippedRows = SessionTableName(QString::fromLatin1(kGoodsShippedRowsBase));
    // This leftover has a single column. A build that failed on an existing table, or one that
    // reused it, would break here; the build has to replace it.
    c().execute(QStringLiteral("CREATE TABLE %1 (AutoID INTEGER)").arg(ledgerRows));  // left by a build that failed
    const qint64 first = sub({{"iAOutQuantity", 1}, {"iAOutPrice", 5}});
    split(first, {{"fInvStdPrice", 5}});
    // Lists which of the two work tables exist now. Names are compared in lower case, so the
    // capitals in the session name play no part.
    auto workTables = [&] {
        QStringList out;
        for (const QString &t : db::userTables(c()))
            if (t == ledgerRows.toLower() || t == shippedRows.toLower()) out << t;
        return out;
    };
    MakeInventoryLines(true);
    // Just the inventory builder ran, so there is no counter yet.
    EXPECT_EQ(of(first), L({"直接材料|存货|-|5|-|1|2"}));
    EXPECT_EQ(workTables(), QStringList());

    // the whole build reads the selection of now: an unknown inventory's rows in
    c().execute(QStringLiteral("DELETE FROM ") + sel());
    // ZZ is not in the inventory archive, which makes every lookup by inventory code come back
    // empty. The labour amounts, 2 here and 3 for the shipped row, are there to give an element
    // line and its counter in each source.
    const qint64 unknown = sub({{"cInvCode", "ZZ"}, {"iAOutQuantity", 1}, {"iAOutPrice", 7}});
    split(unknown, {{"fInvStdPrice", 5}, {"fLaborStdCost", 2}, {"fLaborStdPrice", 2}});
    const qint64 shippedUnknown = shipped({{"cInvCode", "ZZ"}, {"cBusType", T("分期收款")}}, {{"fInvStdPrice", 6}, {"fLaborStdPrice", 3}});
    MakePzLineBuilders(true);
    EXPECT_EQ(workTables(), QStringList());
    // an element line names the row's inventory, its counter the archive's: none when unknown
    for (const auto &[id, source] : {std::pair{unknown, "Sub"}, std::pair{shippedUnknown, "En"}}) {
        SCOPED_TRACE(source);
        // Both element lines are credits with flag 2 and their counters debits with flag 1, so
        // descending order puts the element line at row 0 and the counter at row 1. The source is
        // part of the condition because the two ids can be the same number.
        const auto r = c().query(QStringLiteral("SELECT strCodeTypeDis, cInvCode, cInvName FROM %1 WHERE iQvSubID = ? AND cSource = ? "
                                                "AND strCodeType = ? ORDER BY bCodeFlag DESC")
                                     .arg(lines()),
                                 {id, QString::fromLatin1(source), T("人工费用")});
        ASSERT_EQ(r.RecordCount(), 2);
        EXPECT_EQ(r.at(0, 1).toString(), "ZZ");
        EXPECT_TRUE(r.at(0, 2).isNull());
        EXPECT_TRUE(r.at(1, 1).isNull()) << r.at(1, 0).toString().toStdString();
    }
}

// ---------------------------------------------------------------- provisions

TEST_F(Builders, ProvisionLinesAndTheirCountersOncePerSelectedRow) {
    testdb::insert(c(), "Qv_DecReady", {{"ID", 1}, {"cDecCode", "DR1"}, {"cVouchType", "47"}, {"dDate", "2025-12-31"}, {"cDepCode", "D1"},
                                        {"cPersonCode", "P1"}, {"cMaker", "mk"}, {"cVeriPerson", "vp"}, {"dVeriDate", "2025-12-31"},
                                        {"cDefine1", "h1"}});
    testdb::insert(c(), "Qv_DecReadys", {{"AutoID", 11}, {"ID", 1}, {"cWhCode", "05"}, {"cInvCode", "A"}, {"iThisPrice", 800},
                                         {"iThisRePrice", 50}, {"cDefine22", "l22"}});
    testdb::insert(c(), "Qv_DecReadys", {{"AutoID", 12}, {"ID", 1}, {"cInvCode", "A"}, {"iThisPrice", 0}, {"iThisRePrice", -3}});
    testdb::insert(c(), "Qv_DecReadys", {{"AutoID", 13}, {"ID", 1}, {"cInvCode", "A"}});
    for (int line : {11, 11, 12, 13})
        c().execute(QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouchName, cVouCode, cSource, iSrcID) VALUES (1, '47', 'dec', 'DR1', 'Dec', ?)")
                        .arg(sel()),
                    {line});
    MakeProvisionLines();
    // The displayed caption comes from the message service and is asked for here the same way, so
    // the test holds whatever caption it returns. The stored type in the second column stays fixed
    // text.
    const QString cap = messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Codetype"), T("计提"));
    const QString provision = cap + T("|计提|-|800|-|-|2"), reversal = cap + T("|计提|50|-|-|-|1");
    const QString counter = T("直接材料|对方|800|-|-|-|1"), reversalCounter = T("直接材料对方|对方|-|50|-|-|2");
    // The comparison can be in exact order because each kind of line forms a block, and the two
    // lines within a block are equal. Per selection 800 + 50 is debited and 800 + 50 credited.
    EXPECT_EQ(got(), (QStringList{provision, provision, counter, counter, reversal, reversal, reversalCounter, reversalCounter}));
    // Two selections times two counters give 4. The counters carry the provision type in cStandby,
    // which tells them apart from lines of other origin with the same type; the provision lines
    // themselves leave it NULL.
    EXPECT_EQ(testdb::count(c(), lines(), QStringLiteral("cStandby = ? AND strCodeType = ?"), {T("计提"), T("对方")}), 4);
    EXPECT_EQ(testdb::count(c(), lines(), QStringLiteral("cStandby IS NULL AND strCodeType = ?"), {T("计提")}), 4);
    const auto r = c().query(QStringLiteral("SELECT cSource, dveridate, cMaker, cVeriPerson, iQvSubID, iRdsID, iOriVouID, iOriVouAutoID, "
                                            "cOriVouType, cBusType, cDefine1, cDefine22, bRdFlag, cPersonName, cWhCode, cInvStd FROM %1")
                                 .arg(lines()));
    EXPECT_EQ(r.value("cSource").toString(), "Dec");
    EXPECT_EQ(r.value("dveridate").toString(), "2025-12-31");
    EXPECT_EQ(r.value("cVeriPerson").toString(), "vp");
    EXPECT_EQ(r.value("iQvSubID").toInt(), 11);
    EXPECT_EQ(r.value("iRdsID").toInt(), 1);
    EXPECT_EQ(r.value("iOriVouAutoID").toInt(), 11);
    EXPECT_EQ(r.value("cOriVouType").toString(), "47");
    EXPECT_EQ(r.value("cBusType").toString(), QString());
    // cDefine1 comes from the header and cDefine22 from the line, so the two levels must not be
    // mixed up when the columns are mapped.
    EXPECT_EQ(r.value("cDefine1").toString(), "h1");
    EXPECT_EQ(r.value("cDefine22").toString(), "l22");
    EXPECT_EQ(r.value("bRdFlag").toInt(), 1);
    EXPECT_EQ(r.value("cPersonName").toString(), T("张伟"));
    EXPECT_EQ(r.value("cInvStd").toString(), "10mm");
}

// ---------------------------------------------------------------- goods shipped

TEST_F(Builders, GoodsShippedLinesFollowTheDispatchStyle) {
    // Three rows with amounts: the labour amount 0 of the first gives no line, the second is
    // selected twice and must not double, and the third has no business type. That third row gets
    // its manufacturing cost pair under the instalment captions but no material lines, although
    // its split holds 10.
    const qint64 consign = shipped({{"cBusType", T("委托代销")}}, {{"fInvStdPrice", 100}, {"fLaborStdPrice", 0}, {"fOmPrice", 12.5}});
    const qint64 instal = shipped({{"cBusType", T("分期收款")}}, {{"fInvStdPrice", 60}, {"fLaborStdPrice", 30}}, 2);
    const qint64 empty = shipped({{"cBusType", QVariant()}}, {{"fInvStdPrice", 10}, {"fManuVarPrice", 4}});
    // Four reasons for giving nothing: no split, a voucher mark, another document type, another
    // year.
    const std::vector<qint64> nothing = {shipped({}), shipped({{"cPZID", "PZ"}}, {{"fInvStdPrice", 5}}),
                                         shipped({{"cVouType", "05"}}, {{"fInvStdPrice", 5}}),
                                         shipped({{"iYear", kYear - 1}}, {{"fInvStdPrice", 5}})};
    for (const char *style : {"", "发出商品"}) {
        SCOPED_TRACE(style);
        option("Qv", "cEnDispAccountStyle", T(style));
        // Starts each pass with an empty lines table. Otherwise the second pass would find the
        // lines of the first next to its own and the exact lists would not match.
        pzlines::Create(c());
        MakeGoodsShippedLines();
        auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        const bool on = *style != 0;
        // The style changes one line: the material line of the consignment row is shown as goods
        // shipped when the option is set and as plain inventory when it is empty. The instalment
        // row and all counters are the same in both passes.
        EXPECT_EQ(sorted(of(consign)),
                  sorted(L({on ? "委托代销发出商品直接材料|发出商品|-|100|-|2|2" : "直接材料|存货|-|100|-|2|2", "直接材料对方|对方|100|-|2|-|1",
                            "委托代销发出商品委外加工费用|委外加工费用|-|12.5|-|-|2", "委外加工费用对方|委外加工费用|12.5|-|-|-|1"})));
        EXPECT_EQ(sorted(of(instal)), sorted(L({"分期收款发出商品直接材料|发出商品|-|60|-|2|2", "直接材料对方|对方|60|-|2|-|1",
                                                "分期收款发出商品人工费用|人工费用|-|30|-|-|2", "人工费用对方|人工费用|30|-|-|-|1"})));
        EXPECT_EQ(sorted(of(empty)), sorted(L({"分期收款发出商品变动制造费用|变动制造费用|-|4|-|-|2", "变动制造费用对方|变动制造费用|4|-|-|-|1"})));
        for (qint64 id : nothing) EXPECT_EQ(of(id), QStringList());
        for (qint64 id : {consign, instal, empty}) EXPECT_DOUBLE_EQ(net(id, QStringLiteral("En")), 0.0);
    }
    const auto r = c().query(QStringLiteral("SELECT iRdsID, iOriVouAutoID, iOriVouID, cOriVouType, cCusName, bRdFlag, cVenCode FROM %1 "
                                            "WHERE iQvSubID = ?")
                                 .arg(lines()),
                             {consign});
    // OutID comes from the running counter in shipped(), so it is read back instead of being
    // written as a number.
    const qint64 outId = c().scalar(QStringLiteral("SELECT OutID FROM Qv_EnSubsidiary WHERE AutoID = ?"), {consign}).toLongLong();
    EXPECT_EQ(r.value("iRdsID").toLongLong(), outId);
    EXPECT_EQ(r.value("iOriVouAutoID").toLongLong(), outId);
    EXPECT_EQ(r.value("iOriVouID").toInt(), 70);
    EXPECT_EQ(r.value("cOriVouType").toString(), "26");
    EXPECT_EQ(r.value("cCusName").toString(), T("客户甲"));
    EXPECT_EQ(r.value("bRdFlag").toInt(), 0);
    EXPECT_TRUE(r.value("cVenCode").isNull());
}

// ---------------------------------------------------------------- cost elements and zero lines

TEST_F(Builders, CostElementCountersOnePerGroupThenZeroLinesGo) {
    // Writes base lines straight into the lines table, without source rows or other builders, so
    // this step is tested by itself. `src` is a made-up row id that keeps the groups apart, and
    // the fixed "keep" in cDefine1 shows later whether a counter copied its base line.
    auto line = [&](int src, const char *type, const char *dis, const char *code, QVariant debit, QVariant credit, int flag,
                    const char *source = "Sub", const char *bus = "") {
        testdb::insert(c(), lines(), {{"iQvSubID", src}, {"cVouType", type}, {"strCodeTypeDis", T(dis)}, {"strCodeType", T(code)},
                                      {"iDebitPrice", debit}, {"iCreditPrice", credit}, {"bCodeFlag", flag}, {"cSource", source},
                                      {"cBusType", T(bus)}, {"cVouCode", "X"}, {"cInvCode", "A"}, {"cDefine1", "keep"}});
    };
    const QVariant none;
    line(1, "11", "人工费用", "人工费用", none, 30, 2);
    line(2, "11", "人工费用", "人工费用", 10, none, 1);  // one group, two base lines
    line(2, "11", "人工费用", "人工费用", 5, none, 1);
    // The side turns with the base line: a debit of 8 gets a credit counter. For type 05 the
    // counter carries the goods-shipped caption instead of the usual one.
    line(3, "05", "变动制造费用", "变动制造费用", 8, none, 1);
    // Goods-shipped lines arrive with their counter already in place, so this step must leave the
    // pair at two lines.
    line(4, "26", "分期收款发出商品人工费用", "人工费用", none, 30, 2, "En");
    line(4, "26", "人工费用对方", "人工费用", 30, none, 1, "En");
    // Two receipts alike except for the business type: the ordinary purchase gets no labour
    // counter, the outsourced one does. This is the counter that the outsourced receipt in the
    // first test was still lacking.
    line(5, "01", "人工费用", "人工费用", 4, none, 1, "Sub", "普通采购");
    line(6, "01", "人工费用", "人工费用", 4, none, 1, "Sub", "委外加工");
    line(7, "11", "委外加工费用", "委外加工费用", 10, none, 1);  // outsourcing fee: no counter
    // Row 8 below holds four lines of zero or NULL amount. The two of type 存货 stay, one with 0 and
    // one with NULL; the other two are removed. What decides is the stored type, not the displayed
    // caption.
    line(8, "11", "直接材料", "存货", 0, none, 1);
    line(8, "11", "直接材料对方", "直接材料对方", 0, none, 1);
    line(8, "11", "委外加工材料费", "存货", none, none, 1);
    line(8, "11", "材料价差", "材料价差", none, none, 1);
    MakeCostElementLines();
    EXPECT_EQ(of(1), L({"人工费用|人工费用|-|30|-|-|2", "人工费用对方|人工费用|30|-|-|-|1"}));
    // One counter for the group: 10 + 5 = 15, not a counter for each base line.
    EXPECT_EQ(of(2), L({"人工费用|人工费用|10|-|-|-|1", "人工费用|人工费用|5|-|-|-|1", "人工费用对方|人工费用|-|15|-|-|2"}));
    EXPECT_EQ(of(3), L({"变动制造费用|变动制造费用|8|-|-|-|1", "分期收款发出商品变动制造费用|变动制造费用|-|8|-|-|2"}));
    EXPECT_EQ(of(4).size(), 2);
    EXPECT_EQ(of(5), L({"人工费用|人工费用|4|-|-|-|1"}));
    EXPECT_EQ(of(6), L({"人工费用|人工费用|4|-|-|-|1", "人工费用对方|人工费用|-|4|-|-|2"}));
    EXPECT_EQ(of(7), L({"委外加工费用|委外加工费用|10|-|-|-|1"}));
    EXPECT_EQ(of(8), L({"直接材料|存货|0|-|-|-|1", "委外加工材料费|存货|-|-|-|-|1"}));
    // Rows 5 and 7 are left out because their lines keep no counter, and row 4 because net() looks
    // at source Sub by default and would find nothing to add up.
    for (int src : {1, 2, 3, 6}) EXPECT_DOUBLE_EQ(net(src), 0.0) << src;
    // a counter line copies its base line
    const auto r = c().query(QStringLiteral("SELECT cVouCode, cInvCode, cDefine1, bCreateDegist, cCode FROM %1 WHERE iQvSubID = 6 AND bCodeFlag = 2")
                                 .arg(lines()));
    EXPECT_EQ(r.value("cDefine1").toString(), "keep");
    EXPECT_EQ(r.value("bCreateDegist").toInt(), 1);
    EXPECT_EQ(r.value("cCode").toString(), QString());
}

// ---------------------------------------------------------------- direct shipments

TEST_F(Builders, DirectShipmentLines) {
    // The material line credits the full 80. The counter is reduced by the net difference, 80 - (3
    // - 1) = 78, so these two lines alone do not balance.
    const qint64 issue = sub({{"cVouType", "32"}, {"cBusType", T("直运销售")}, {"iAOutQuantity", 2}, {"iAOutPrice", 80}, {"iDebitDifCost", 3},
                              {"iCreditDifCost", 1}, {"cCusCode", "C1"}});
    // No amount and a difference of 4 give just a counter, on the credit side. The next two rows
    // show the other partial cases: type 35 gets a counter without a material line, type 22 a
    // material line without a counter.
    const qint64 netZero = sub({{"cVouType", "20"}, {"bRdFlag", 1}, {"cBusType", T("直运销售")}, {"iDebitDifCost", 4}});
    const qint64 carry = sub({{"cVouType", "35"}, {"bRdFlag", 1}, {"cBusType", T("直运销售")}, {"iAInQuantity", 1}, {"iAInPrice", 6}});
    const qint64 price = sub({{"cVouType", "22"}, {"bRdFlag", 1}, {"cBusType", T("直运销售")}, {"iAInPrice", 6}});
    // Settled dispatch again: the counter's business type is taken from the goods-shipped row
    // whose InID equals the ledger row's ID.
    const qint64 settled = sub({{"cVouType", "21"}, {"cBusCode", T("结算_发货单")}, {"cBusType", T("直运销售")}, {"ID", 8803}, {"iCreditDifCost", 2}});
    testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kYear}, {"InID", 8803}, {"cBusType", T("普通销售")}, {"cVouType", "05"}});
    // The purchase rows differ in whether an invoice line with the ledger row's ID exists. Without
    // one the line is still written, with no amount and no quantity.
    const qint64 noInvoice = sub({{"cVouType", "01"}, {"bRdFlag", 1}, {"cBusType", T("直运采购")}, {"ID", 8801}, {"cVenCode", "V1"}});
    const qint64 invoiced = sub({{"cVouType", "01"}, {"bRdFlag", 1}, {"cBusType", T("直运采购")}, {"ID", 8802}, {"cVenCode", "V1"}});
    // The invoice names vendor V2 while the ledger row names V1, so the result shows which of the
    // two the line follows.
    testdb::insert(c(), "PurBillVouch", {{"PBVID", 300}, {"cPBVCode", "FP-300"}, {"cVenCode", "V2"}});
    testdb::insert(c(), "PurBillVouchs", {{"ID", 8802}, {"PBVID", 300}, {"iMoney", 500}, {"iPBVQuantity", 5}});
    const qint64 vouchered = sub({{"cVouType", "32"}, {"cBusType", T("直运销售")}, {"iAOutPrice", 80}, {"cPZID", "PZ"}});
    // Each builder picks its own rows: material lines of sales, counters of sales, material lines
    // of purchases. A purchase therefore has a single line after these three.
    MakeDirectSaleInvLines();
    MakeDirectSaleOppLines();
    MakeDirectPurInvLines();
    EXPECT_EQ(of(issue), L({"直接材料|存货|-|80|-|2|2", "直接材料对方|直接材料对方|78|-|2|-|1"}));
    EXPECT_EQ(of(netZero), L({"直接材料对方|直接材料对方|-|4|-|-|1"}));
    EXPECT_EQ(of(carry), L({"直接材料对方|直接材料对方|-|6|-|1|2"}));
    EXPECT_EQ(of(price), L({"直接材料|存货|6|-|-|-|1"}));
    EXPECT_EQ(of(noInvoice), L({"直接材料|存货|-|-|-|-|1"}));
    // Amount 500 and quantity 5 come from the invoice line, as the ledger row itself has neither.
    EXPECT_EQ(of(invoiced), L({"直接材料|存货|500|-|5|-|1"}));
    EXPECT_EQ(of(vouchered), QStringList());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cBusType FROM %1 WHERE iQvSubID = ?").arg(lines()), {settled}).toString(), T("普通销售"));
    const auto r = c().query(QStringLiteral("SELECT cVouType, cSource, iJsdID, cVenName, iOriVouID, iOriVouAutoID, iRdsID, iBG_Ctrl FROM %1 "
                                            "WHERE iQvSubID = ?")
                                 .arg(lines()),
                             {invoiced});
    // The ledger row is of type 01, but its line is written as type 25 with source ZY, and the
    // header and vendor are those of the invoice. The type changes even when there is no invoice,
    // as the last check shows.
    EXPECT_EQ(r.value("cVouType").toString(), "25");
    EXPECT_EQ(r.value("cSource").toString(), "ZY");
    EXPECT_EQ(r.value("iJsdID").toString(), "FP-300");
    EXPECT_EQ(r.value("cVenName").toString(), T("直运商"));
    EXPECT_EQ(r.value("iOriVouID").toInt(), 300);
    EXPECT_EQ(r.value("iOriVouAutoID").toInt(), 8802);
    EXPECT_EQ(r.value("iRdsID").toInt(), 8802);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cVouType FROM %1 WHERE iQvSubID = ?").arg(lines()), {noInvoice}).toString(), "25");
}

// ---------------------------------------------------------------- standard-cost differences of goods shipped

TEST_F(Builders, GoodsShippedAdjustmentsByFamilyAndBusinessType) {
    // Two adjustments that differ in cAuto. A goods-shipped row reaches its adjustment through
    // OutID, which equals the AutoID of the adjustment line: 51 leads to the first, 52 to the
    // second.
    testdb::insert(c(), "JustInVouch", {{"ID", 1}, {"cJVCode", "TZ1"}});
    testdb::insert(c(), "JustInVouch", {{"ID", 2}, {"cJVCode", "TZ2"}, {"cAuto", "1"}});
    testdb::insert(c(), "JustInVouchs", {{"AutoID", 51}, {"ID", 1}, {"cJVCode", "TZ1"}});
    testdb::insert(c(), "JustInVouchs", {{"AutoID", 52}, {"ID", 2}, {"cJVCode", "TZ2"}});
    // The same amounts serve both kinds so that the result shows which fields are read: -5 from
    // the difference for one made by hand, 100 from the standard amount for an automatic one.
    const testdb::Row amounts{{"fInvPriceDif", -5}, {"fInvStdPrice", 100}, {"fLaborStdPrice", 0}};
    // listed twice in the selection: its lines still stand once
    const qint64 byHand = shipped({{"cVouType", "66"}, {"cBusType", T("委托代销")}, {"OutID", 51}}, amounts, 2);
    const qint64 automatic = shipped({{"cVouType", "66"}, {"cBusType", T("委托代销")}, {"OutID", 52}}, amounts);
    // OutID 59 matches no adjustment line. The row is then handled like one made by hand, from its
    // differences.
    const qint64 instal = shipped({{"cVouType", "66"}, {"cBusType", T("分期收款")}, {"OutID", 59}}, {{"fLbrPriceDif", 3}});
    // In turn: a direct sale, another document type, a zero difference, and a row that already has
    // a voucher.
    const std::vector<qint64> nothing = {shipped({{"cVouType", "66"}, {"cBusType", T("直运销售")}, {"OutID", 51}}, amounts),
                                         shipped({{"cVouType", "26"}, {"OutID", 51}}, amounts),
                                         shipped({{"cVouType", "66"}, {"OutID", 51}}, {{"fInvPriceDif", 0}}),
                                         shipped({{"cVouType", "66"}, {"OutID", 51}, {"cPZID", "PZ"}}, amounts)};
    MakeEnStdDifLines();
    EXPECT_EQ(of(byHand), L({"委托代销-材料价差|委托代销-材料价差|-|-5|-|2|2", "材料价差对方|材料价差对方|-5|-|2|-|1"}));
    EXPECT_EQ(of(automatic), L({"委托代销-材料标准|委托代销-材料标准|-|100|-|2|2", "材料标准对方|材料标准对方|100|-|2|-|1"}));
    // Unlike the cost-element lines of ordinary issues, a labour difference carries the quantity 2
    // here.
    EXPECT_EQ(of(instal), L({"发出商品-人工费用费率差|发出商品-人工费用费率差|-|3|-|2|2", "人工费用费率差对方|人工费用费率差对方|3|-|2|-|1"}));
    for (qint64 id : nothing) EXPECT_EQ(of(id), QStringList());
}

// ---------------------------------------------------------------- export refunds

TEST_F(Builders, ExportRefundPairsWithCaptionsFromTheService) {
    // Three refund headers: the first is open, the second already has a voucher code, the third is
    // of another type. Just the first may give lines.
    testdb::insert(c(), "yk_drawback", {{"ID", 1}, {"cVouchType", "Yk63"}, {"cCode", "TS1"}, {"dDate", "2025-09-15"}, {"cDepCode", "D1"},
                                        {"cPersonCode", "P1"}, {"cDefine1", "h"}});
    testdb::insert(c(), "yk_drawback", {{"ID", 2}, {"cVouchType", "Yk63"}, {"cCode", "TS2"}, {"cCredenceCode", "PZ-1"}});
    testdb::insert(c(), "yk_drawback", {{"ID", 3}, {"cVouchType", "Yk64"}, {"cCode", "TS3"}});
    // Inserts a refund detail and selects it. The selection row says Yk63 for every header, so
    // leaving out the third one has to come from the header's own type.
    auto refund = [&](int head, int invoiceLine, const char *inv, double tax, double vat, QVariant excise, double qty) {
        testdb::insert(c(), "yk_drawbackdetailex", {{"ID", head}, {"InvoiceAutoID", invoiceLine}, {"cInvCode", inv}, {"cCusCode", "C1"},
                                                    {"fDrbTaxMoney", tax}, {"fVatMoney", vat}, {"fExciseMoney", excise}, {"fDrQty", qty},
                                                    {"cItem_CName", T("存货")}});
        c().execute(QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouchName, cVouCode, cSource, iSrcID, ID, MainID, cRdCode) "
                                   "VALUES (1, 'Yk63', 'ts', 'TS', 'Yk', ?, ?, ?, '9')")
                        .arg(sel()),
                    {invoiceLine, invoiceLine, head});
    };
    // Tax 170 less refundable 130 leaves 40 for the cost pair, and 130 goes to the receivable
    // pair. The next detail has 50 - 50 = 0, so it has no cost pair, but its excise of 25 makes a
    // receivable pair of its own. A NULL or zero excise gives none.
    refund(1, 100, "A", 170, 130, QVariant(), 3);
    refund(1, 101, "A", 50, 50, 25, 1);
    refund(1, 102, "ZZ", 10, 5, 0, 1);  // no inventory archive
    refund(2, 103, "A", 10, 5, 0, 1);
    refund(3, 104, "A", 10, 5, 0, 1);
    MakeDrawbackLines();
    const auto &ms = messages::MessageService::instance();
    auto cap = [&](const char *k) { return ms.GetGroupText(QStringLiteral("Qv.Codetype"), T(k)); };
    // Puts the service's caption in front of the fixed type. The two may read differently, so the
    // expectation must not assume they are equal.
    auto l = [&](const char *k, const char *rest) { return cap(k) + QLatin1Char('|') + T(k) + QLatin1Char('|') + T(rest); };
    EXPECT_EQ(of(100), (QStringList{l("退税转成本", "40|-|3|-|1"), l("进项税额转出", "-|40|-|3|2"), l("应收出口退税", "130|-|3|-|1"),
                                    l("出口退税", "-|130|-|3|2")}));
    EXPECT_EQ(of(101), (QStringList{l("应收出口退税", "50|-|1|-|1"), l("出口退税", "-|50|-|1|2"), l("应收出口退税", "25|-|1|-|1"),
                                    l("对方", "-|25|-|1|2")}));
    for (int gone : {102, 103, 104}) EXPECT_EQ(of(gone), QStringList()) << gone;
    const auto r = c().query(QStringLiteral("SELECT iRdsID, cRdCode, cWhCode, cMemo, cDepName, cCusName, cDefine1, cItemClassName, bRdFlag, "
                                            "cSource, cInvAddCode FROM %1 WHERE iQvSubID = 100")
                                 .arg(lines()));
    // iRdsID is the refund header's id, while cRdCode 9 exists nowhere but in the selection row.
    // cInvAddCode stays NULL although the archive has a value for A, so this builder does not map
    // that column.
    EXPECT_EQ(r.value("iRdsID").toInt(), 1);
    EXPECT_EQ(r.value("cRdCode").toString(), "9");
    EXPECT_EQ(r.value("cWhCode").toString(), QString());
    EXPECT_TRUE(r.value("cMemo").isNull());
    EXPECT_TRUE(r.value("cInvAddCode").isNull());
    EXPECT_EQ(r.value("cDepName").toString(), T("车间"));
    EXPECT_EQ(r.value("cCusName").toString(), T("客户甲"));
    EXPECT_EQ(r.value("cDefine1").toString(), "h");
    EXPECT_EQ(r.value("cItemClassName").toString(), T("存货"));
    EXPECT_EQ(r.value("cSource").toString(), "Yk");
}

// ---------------------------------------------------------------- the demo year through the component

TEST(PzBuildersHarness, DemoDocumentsOfEveryKindThroughTheLoadedComponent) {
    // Not a fixture test: the demo brings its own database and session. The ASSERT stops the test
    // if opening fails, because everything after it uses that session.
    DemoComponent demo;
    ASSERT_NO_FATAL_FAILURE(demo.open(kYear, QDate(kYear, 12, 20)));
    db::Connection &c = session().db();
    messages::ScriptedResponder boxes;
    ASSERT_TRUE(MakeBillList({}, {}, {}, {}));
    // Sets the tick on every listed row, 1 or 0, so whatever was ticked before has no influence on
    // which documents are confirmed.
    c.execute(QStringLiteral("UPDATE %1 SET bSel = CASE WHEN cVouCode LIKE 'BL-%' OR cVouCode IN ('DR-0001', 'TS-0001', 'CK-0001') "
                             "THEN 1 ELSE 0 END")
                  .arg(session().strBillListTable));
    const Outcome built = ConfirmSelection(true);
    ASSERT_TRUE(built) << built.notices.value(0).text.toStdString();
    const QString lines = session().strMakePzTable;

    // every kind of document gave lines
    QStringList codes;
    for (const auto &r : c.query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(lines)).rows()) codes << r.value(0).toString();
    EXPECT_EQ(codes, (QStringList{"BL-CK01", "BL-CY21", "BL-FH05", "BL-FP26", "BL-JG22", "BL-QM30", "BL-TS02", "BL-TZ20", "BL-TZ66", "BL-WT06",
                                  "BL-ZC25", "BL-ZY32", "CK-0001", "DR-0001", "TS-0001"}));
    auto of = [&](const char *code) {
        QStringList out;
        for (const auto &r : c.query(QStringLiteral("SELECT strCodeTypeDis, strCodeType, iDebitPrice, iCreditPrice, bCodeFlag FROM %1 "
                                                    "WHERE cVouCode = ? ORDER BY AutoID")
                                         .arg(lines),
                                     {QString::fromLatin1(code)})
                                 .rows())
            out << QStringList{r.value(0).toString(), r.value(1).toString(), num(r.value(2)), num(r.value(3)), num(r.value(4))}.join(QLatin1Char('|'));
        return out;
    };
    // The order of the lines counts here as well: the element lines come first, then the counters.
    // 160 + 20 + 10 = 190 stands on both sides.
    EXPECT_EQ(of("BL-CK01"), L({"直接材料|存货|-|160|2", "人工费用|人工费用|-|20|2", "固定制造费用|固定制造费用|-|10|2", "直接材料对方|直接材料对方|160|-|1",
                                "人工费用对方|人工费用|20|-|1", "固定制造费用对方|固定制造费用|10|-|1"}));
    // A different order from the issue above: the material pair is complete before the element
    // lines begin. Both sides come to 130.
    EXPECT_EQ(of("BL-FP26"), L({"分期收款发出商品直接材料|发出商品|-|100|2", "直接材料对方|对方|100|-|1", "分期收款发出商品人工费用|人工费用|-|20|2",
                                "分期收款发出商品固定制造费用|固定制造费用|-|10|2", "人工费用对方|人工费用|20|-|1", "固定制造费用对方|固定制造费用|10|-|1"}));
    EXPECT_EQ(of("BL-ZC25"), L({"直接材料|存货|76|-|1", "应付|应付|-|76|2"}));
    // the material issue carries its 255.00 on both sides
    EXPECT_EQ(of("CK-0001"), L({"直接材料|存货|-|255|2", "直接材料对方|直接材料对方|255|-|1"}));
    // every kind balances
    for (const char *code : {"BL-CK01", "BL-FH05", "BL-WT06", "BL-TZ20", "BL-CY21", "BL-JG22", "BL-QM30", "BL-ZY32", "BL-ZC25", "BL-FP26",
                             "BL-TZ66", "BL-TS02", "DR-0001", "TS-0001", "CK-0001"})
        EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT SUM(COALESCE(iDebitPrice, 0)) - SUM(COALESCE(iCreditPrice, 0)) FROM %1 WHERE cVouCode = ?")
                                      .arg(lines),
                                  {QString::fromLatin1(code)})
                             .toDouble(),
                         0.0)
            << code;
    // the builders ran in the pipeline's order
    auto stepOf = [](const QString &source, const QString &type, const QString &dis, const QString &bus, const QString &vouType) {
        if (source == QLatin1String("Dec")) return 3;
        if (source == QLatin1String("Yk")) return 11;
        if (source == QLatin1String("ZY")) return 8;
        if (source == QLatin1String("En")) return vouType == QLatin1String("66") ? 10 : 4;
        if (bus == QString::fromUtf8("直运销售")) return type == QString::fromUtf8("存货") ? 6 : 7;
        const bool counter = dis.endsWith(QString::fromUtf8("对方")) || dis.startsWith(QString::fromUtf8("分期收款发出商品")) ||
                             dis.startsWith(QString::fromUtf8("委托代销发出商品"));
        return counter ? 2 : 1;
    };
    // Highest step seen so far. Lines are read in the order of writing, so a smaller step after a
    // larger one means a builder ran too early or too late.
    int last = 0;
    for (const auto &r : c.query(QStringLiteral("SELECT cSource, strCodeType, strCodeTypeDis, cBusType, cVouType, AutoID FROM %1 ORDER BY AutoID")
                                     .arg(lines))
                             .rows()) {
        const int step = stepOf(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(4).toString());
        EXPECT_GE(step, last) << "line " << r.value(5).toInt();
        last = std::max(last, step);
    }
    // Makes sure the walk got as far as the refunds; an empty or shortened table would pass the
    // loop without complaint.
    EXPECT_EQ(last, 11);

    // a failure at any statement of the confirm, builders included, leaves the earlier tables
    const failpoint::Result r = failpoint::atEveryStatement(c, [&] { ConfirmSelection(true); });
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(r.statements, 60);
}

// ---------------------------------------------------------------- every demo document to a saved voucher

// The demo year's documents of every kind ticked at once: each line takes its account, name and
// digest, each document balances, and both layouts make vouchers that save and are written back.
TEST(PzDemoVouchers, EveryDocumentBecomesABalancedSavedVoucher) {
    // Each layout gets a freshly opened demo. Saving marks the documents as vouchered, so a second
    // pass on the same data would find hardly anything to build.
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "AllToOne" : "OneToOne");
        DemoComponent demo;
        ASSERT_NO_FATAL_FAILURE(demo.open(kYear, QDate(kYear, 12, 20)));
        db::Connection &c = session().db();
        messages::ScriptedResponder boxes;
        ASSERT_TRUE(MakeBillList({}, {}, {}, {}));
        // What the list shows is recorded before the confirm and later compared with the documents
        // that have lines, so a document lost on the way is noticed.
        const QString list = session().strBillListTable;
        QStringList listed;
        for (const auto &r : c.query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(list)).rows()) listed << r.value(0).toString();
        c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(list));
        const Outcome confirmed = ConfirmSelection(false);
        ASSERT_TRUE(confirmed) << confirmed.notices.value(0).text.toStdString();
        const QString lines = session().strMakePzTable;

        // every listed document has lines; only the types no rule names are left without account
        QStringList built;
        for (const auto &r : c.query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(lines)).rows()) built << r.value(0).toString();
        // the goods shipped FH-0001 and FH0001 and the adjustment TZ-0001 carry no standard-cost split
        // and no difference, the goods-shipped openings FH0002, FH0003, WT0001 and WT0002 no variance:
        // nothing to voucher
        for (const char *none : {"FH-0001", "FH0001", "FH0002", "FH0003", "TZ-0001", "WT0001", "WT0002"})
            listed.removeOne(QString::fromLatin1(none));
        // Both lists come from the same ORDER BY, so they can be compared without sorting. A
        // document that starts or stops giving lines has to be moved in or out of the list of
        // names above.
        EXPECT_EQ(built, listed);
        EXPECT_GE(built.size(), 20);
        QStringList open;
        for (const auto &r : c.query(QStringLiteral("SELECT cVouCode, strCodeTypeDis FROM %1 WHERE COALESCE(cCode, '') = '' ORDER BY cVouCode").arg(lines)).rows())
            open << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
        // An exact list: a further line without an account means a rule no longer matches, and a
        // missing one means a rule now covers it.
        EXPECT_EQ(open, (QStringList{T("BL-TS02|对方"), T("ZY-0001|折扣")}));
        EXPECT_EQ(testdb::count(c, lines, "COALESCE(cCode, '') <> '' AND COALESCE(cCodeName, '') = ''"), 0);
        EXPECT_EQ(testdb::count(c, lines, "COALESCE(cDigest, '') = ''"), 0);
        // the foreign-currency receipt carries its currency, rate and foreign amount; an account with items its class
        EXPECT_EQ(testdb::count(c, lines, "cVouCode = 'RK-USD' AND cMoneyType = ? AND iRate = 7.1 AND iForMoney = 2500", {T("美元")}), 1);
        EXPECT_GT(testdb::count(c, lines, "cCode = '140602'"), 0);
        EXPECT_EQ(testdb::count(c, lines, "cCode = '140602' AND NOT (cItemClass = 'ch' AND cItemCode = cInvCode)"), 0);
        for (const auto &r : c.query(QStringLiteral("SELECT cVouCode, SUM(COALESCE(iDebitPrice, 0)) - SUM(COALESCE(iCreditPrice, 0)) FROM %1 "
                                                    "GROUP BY cVouCode").arg(lines)).rows())
            EXPECT_NEAR(r.value(1).toDouble(), 0.0, 0.001) << r.value(0).toString().toStdString();

        // the clerk gives the two open lines their accounts in the workbench
        c.execute(QStringLiteral("UPDATE %1 SET cCode = '6401', cCodeName = ? WHERE strCodeTypeDis = ? AND COALESCE(cCode, '') = ''").arg(lines),
                  {T("主营业务成本"), T("对方")});
        c.execute(QStringLiteral("UPDATE %1 SET cCode = '660301', cCodeName = ? WHERE strCodeTypeDis = ?").arg(lines), {T("现金折扣"), T("折扣")});

        // every document with lines moves an amount: the issue and the transfer carry theirs
        const QString moving = QStringLiteral("(COALESCE(iDebitPrice, 0) <> 0 OR COALESCE(iCreditPrice, 0) <> 0)");
        // Counts the documents that move an amount. This number is the expected count of vouchers
        // when each document gets its own.
        const int documents = c.scalar(QStringLiteral("SELECT COUNT(DISTINCT cVouCode) FROM %1 WHERE %2").arg(lines, moving)).toInt();
        EXPECT_EQ(documents, built.size());

        const PzContext ctx = PzContext::fromSession();
        PzMessage why;
        // Comes after the open accounts are filled in and before generation, which the test
        // attempts just on balanced lines.
        ASSERT_TRUE(CheckBalance(ctx, &why)) << why.text.toStdString();
        // The second argument chooses the layout: true puts all lines into one voucher, false
        // makes one for each document.
        const PzGenerateResult g = GeneratePz(ctx, merge, T("记"), false, false);
        ASSERT_TRUE(g.result) << (g.messages.isEmpty() ? "" : g.messages[0].text.toStdString());
        // the clerk is told which ticked documents no voucher holds
        ASSERT_EQ(g.messages.size(), 1);
        EXPECT_EQ(g.messages[0].text,
                  messages::MessageService::instance().GetTextWithArgs("Y6.Qv.Pz.NotVouchered", {T("FH-0001、FH0001、FH0002、FH0003、TZ-0001、WT0001、WT0002")}));
        auto pz = std::make_unique<ledger::clsPZ>();
        auto pub = g.pub;
        pz->setGzSys(pub);
        QStringList refused;
        // Connected before SaveAll so that the handler takes part in every save. It gets the
        // voucher and the ok flag by reference, and any text it returns is kept as a refusal.
        QObject::connect(pz.get(), &ledger::clsPZ::Save, [&](ledger::CurrentVouch &v, bool &ok) {
            const QString text = PzSaveHandler(ctx, v, ok);
            if (!text.isEmpty()) refused << text;
        });
        bool done = false;
        pz->StartUpPz("Qv", "*QvSCPZ", 0, "CN", {}, done);
        const int vouchers = int(pz->vouchers().size());
        EXPECT_EQ(vouchers, merge ? 1 : documents);
        // the lines saved now, not the demo's own ledger vouchers
        const QVariant before = c.scalar(QStringLiteral("SELECT COALESCE(MAX(i_id), 0) FROM dz_AccVouch"));
        EXPECT_EQ(pz->SaveAll(), vouchers);
        EXPECT_TRUE(refused.isEmpty()) << refused.join("; ").toStdString();
        // stored balanced, every line handed over, every selected ledger row marked
        for (const auto &r : c.query(QStringLiteral("SELECT iNo_Id, SUM(COALESCE(md, 0)) - SUM(COALESCE(mc, 0)) FROM dz_AccVouch "
                                                    "WHERE i_id > ? GROUP BY iNo_Id"),
                                     {before}).rows())
            EXPECT_NEAR(r.value(1).toDouble(), 0.0, 0.001) << r.value(0).toString().toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT iNo_Id) FROM dz_AccVouch WHERE i_id > ?"), {before}).toInt(), vouchers);
        // Saving takes the lines out of the work table, so one left behind belongs to no saved
        // voucher.
        EXPECT_EQ(testdb::count(c, lines), 0);
        // Looks for selected ledger rows still without a voucher mark. TZ-0001 is excepted because
        // it gave no lines and so can have no voucher.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 s JOIN Qv_Subsidiary l ON l.AutoID = s.iSrcID "
                                          "WHERE upper(s.cSource) = 'SUB' AND l.cPZID IS NULL AND l.cVouCode <> 'TZ-0001'")
                          .arg(session().strSelectBillsTable))
                      .toInt(),
                  0);
        EXPECT_GT(testdb::count(c, "Qv_Subsidiary", "cVouCode = 'RK-USD' AND cPZID IS NOT NULL"), 0);
        // the provision carries its voucher and is not listed again; nor is any vouchered document
        EXPECT_EQ(testdb::count(c, "Qv_DecReady", "cDecCode = 'DR-0001' AND cPZID IS NOT NULL"), 1);
        // Builds the list anew from the marked data. A vouchered document that showed up again
        // could be vouchered twice.
        ASSERT_TRUE(MakeBillList({}, {}, {}, {}));
        QStringList again;
        for (const auto &r : c.query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(session().strBillListTable)).rows())
            again << r.value(0).toString();
        // only the documents the clerk was told of are listed again
        again.sort();
        EXPECT_EQ(again, (QStringList{"FH-0001", "FH0001", "FH0002", "FH0003", "TZ-0001", "WT0001", "WT0002"}));
    }
}

} // namespace

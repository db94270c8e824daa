/*
 * Tests, against a fresh database, how a bill list is built, how ticked rows become a selection,
 * and how that selection is checked and turned into voucher lines. Data runs from inserted source
 * rows through MakeBillList into a list table named in the session, then through ConfirmSelection
 * into a selection table and a lines table. The steps depend on that order: a list must exist and
 * be ticked before a confirm, and both calls find their tables through the session. One fixture
 * supplies base data and row helpers, and a second one adds a complete receipt, settlement and
 * invoice chain that single cases then break. The last test runs the same two calls on a demo year
 * opened through the component.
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
#include "vouchers/ModPz.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace ledgerwick;
using namespace ledgerwick::modpz;

namespace {

// The login year of the tests. Dates in the rows below are written out as text in this same year,
// so a change here has to be carried into those literals too.
constexpr int kYear = 2025;

// The literals holding Chinese text are UTF-8, so they must be decoded as such here; a Latin-1
// conversion would give text that matches no row.
QString T(const char *s) { return QString::fromUtf8(s); }
// A null that still has the type QString, so an insert writes SQL NULL rather than an empty
// string. The tests need both, because an unposted line may hold either in cbAccounter.
QVariant null() { return QVariant(QMetaType(QMetaType::QString)); }
// What an outcome has for the clerk, for a failure's trace.
std::string said(const Outcome &o) {
    QStringList texts;
    for (const Notice &n : o.notices) texts << n.text;
    return texts.join(QLatin1Char('\n')).toStdString();
}

// Base fixture: a new database and session for each test, helpers that insert source rows with
// sensible defaults, and helpers that read back the tables named in the session.
class ModPz : public ::testing::Test {
protected:
    // The order counts: the old session is cleared, the database is made, and then its connection
    // is installed in the session, before options and rows go in. Settlement calls this first in
    // its own SetUp, and one test there runs it again for each case.
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        testsession::install(c(), kYear);
        host::Users::grantFunctions(c(), QStringLiteral("demo"), {QStringLiteral("*")});
        session().strSessionNo = QStringLiteral("77");
        setOption("Qv", "cEstimate", T("月初回冲"));
        for (auto [code, name] : {std::pair{"01", "采购入库单"}, {"08", "其他入库单"}, {"09", "其他出库单"}, {"11", "材料出库单"},
                                  {"20", "入库调整单"}, {"22", "价格调整单"}, {"24", "红字回冲单"}, {"25", "采购发票"},
                                  {"30", "蓝字回冲单"}, {"32", "销售出库单"}, {"05", "发货单"}, {"26", "销售发票"},
                                  {"66", "发出商品调整单"}, {"70", "代管挂账确认单"}, {"Yk63", "出口退税单"}})
            testdb::insert(c(), "VouchType", {{"cVouchType", code}, {"cVouchName", T(name)}});
        // display names of the codes the tests look at, in the session's locale
        for (auto [type, code, name] :
             {std::tuple{"Qv.VchType", "采购入库单", "采购入库单(显示)"}, {"Qv.VchType", "直运采购发票", "直运采购发票(显示)"},
              {"Qv.VchType", "差异结转单", "差异结转单(显示)"}, {"Qv.VchType", "假退料单", "假退料单(显示)"},
              {"Qv.VchType", "出口退税单", "出口退税单(显示)"}, {"Qv.Bustype", "普通采购", "普通采购(显示)"},
              {"Qv.ValueStyle", "全月平均法", "全月平均(显示)"}})
            testdb::insert(c(), "Vx_Enum", {{"EnumType", type}, {"EnumCode", T(code)}, {"LocaleId", LocaleId()}, {"EnumName", T(name)}});
        // The same type and code in a second locale. If the name lookup ignored the locale, the
        // receipt would appear twice or as "Receipt"; the row count and the name check in the
        // value test would both notice.
        testdb::insert(c(), "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", T("采购入库单")}, {"LocaleId", "1033"},
                                        {"EnumName", "Receipt"}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "01"}, {"cWhName", T("原料仓")}, {"cWhValueStyle", T("全月平均法")}});
        testdb::insert(c(), "Department", {{"cDepCode", "D1"}, {"cDepName", T("采购部")}});
        testdb::insert(c(), "Rd_Style", {{"cRdCode", "101"}, {"cRdName", T("采购入库")}});
        // Two valuation methods: A is valued by monthly average and P by planned price. The
        // settlement tests rely on the difference, since a planned-price item follows other rules
        // there.
        testdb::insert(c(), "Inventory", {{"cInvCode", "A"}, {"cInvName", "A"}, {"cValueType", T("全月平均法")}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "P"}, {"cInvName", "P"}, {"cValueType", T("计划价法")}});
    }
    // Runs before the fixture's members are destroyed, so the session is reset while the database
    // it was given still exists.
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }

    void setOption(const char *module, const char *name, const QString &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }

    // A ledger row of the login year; later entries of `more` replace the defaults.
    qint64 sub(testdb::Row more = {}) {
        // As it stands this row is admitted to the list: right year, no voucher number, an amount.
        // ID becomes the list's iRdsID (1) and iPZID its MainID (100), so document lines inserted
        // elsewhere refer to 100 as the head and to ID as the line.
        testdb::Row r{{"bRdFlag", 1},           {"iYear", kYear},      {"iMonth", 3},          {"cVouType", "01"},
                      {"cVouCode", "R1"},        {"ID", 1},             {"iPZID", 100},         {"cWhCode", "01"},
                      {"cRdCode", "101"},        {"cAccDep", "D1"},     {"cDepCode", "D1"},     {"cInvCode", "A"},
                      {"cBusType", T("普通采购")}, {"dVouDate", "2025-03-05"}, {"dKeepDate", "2025-03-06"},
                      {"cAccounter", "acc"},     {"iAInQuantity", 10},  {"iAInPrice", 100}};
        testdb::overrideColumns(r, more);
        return insertReturning("Qv_Subsidiary", r, "AutoID");
    }
    // The highest key is taken as the new row's key. That holds while the database assigns rising
    // keys and one connection does the inserting, so do not pass an explicit key in the row.
    qint64 insertReturning(const QString &table, const testdb::Row &r, const QString &key) {
        testdb::insert(c(), table, r);
        return c().scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toLongLong();
    }

    // The four conditions belong, in this order, to the ledger, goods-shipped, export-refund and
    // provision sources. An empty one leaves its source unrestricted.
    Outcome list(const Condition &ledger = {}, const Condition &en = {}, const Condition &yk = {}, const Condition &dec = {}) {
        return MakeBillList(ledger, en, yk, dec);
    }
    // Read from the session at each use rather than kept, so a helper called after a new list or
    // confirm looks at the table that is current then.
    QString billList() const { return session().strBillListTable; }
    QString selection() const { return session().strSelectBillsTable; }
    // "cSource:iSrcID" of the list rows, in AutoID order
    QStringList keys(const QString &table, const QString &where = {}) {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT cSource, iSrcID FROM %1 %2 ORDER BY AutoID").arg(table, where)).rows())
            out << row.value(0).toString() + QLatin1Char(':') + row.value(1).toString();
        return out;
    }
    QStringList listed() { return keys(billList()); }
    static QString k(const char *source, qint64 id) { return QString::fromLatin1(source) + QLatin1Char(':') + QString::number(id); }
    void tickAll() { c().execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(billList())); }
    // Matches on iSrcID without cSource. Keys of different sources are numbered separately and can
    // coincide, so use this where the list holds rows of one source.
    void tick(qint64 srcId) { c().execute(QStringLiteral("UPDATE %1 SET bSel = 1 WHERE iSrcID = ?").arg(billList()), {srcId}); }

    testdb::Database d;
};

// ---------------------------------------------------------------- bill list

TEST_F(ModPz, EmptySourcesGiveTheTwentyNineColumnTableWithoutRows) {
    ASSERT_TRUE(list());
    EXPECT_EQ(billList(), SessionTableName(QStringLiteral("Qv_PZSelectBillList")));
    EXPECT_EQ(db::tableColumns(c(), billList()).size(), 29);
    // The expected name is in lower case although the queries write AutoID; unquoted SQL
    // identifiers ignore case. The column checks on the lines table work the same way.
    EXPECT_EQ(db::tableColumns(c(), billList()).first(), QStringLiteral("autoid"));
    EXPECT_EQ(testdb::count(c(), billList()), 0);
}

TEST_F(ModPz, LedgerRowsAreAdmittedByTheirTypeYearVoucherAndAmounts) {
    struct Case {
        const char *what;
        testdb::Row row;
        bool listed;
    };
    // The cases go into one ledger and are listed together, so each must be decided by its own
    // values. Two pairs show where the limit lies: direct shipments are out in month 0 but in for
    // month 3, and a type 20 adjustment with a null price is out while one with price 0 and a cost
    // difference of 3 is in.
    const std::vector<Case> cases = {
        {"plain receipt", {}, true},
        {"other year", {{"iYear", kYear - 1}}, false},
        {"estimate row", {{"cVouType", "33"}}, false},
        {"opening row", {{"cVouType", "34"}, {"iMonth", 0}}, false},
        {"vouchered", {{"cPZID", "PZ-1"}}, false},
        {"second outsourcing write-off", {{"cBusType", T("委外二次核销")}}, false},
        {"direct shipment of month 0", {{"cBusType", T("直运采购")}, {"iMonth", 0}}, false},
        {"direct shipment of month 3", {{"cBusType", T("直运采购")}}, true},
        {"adjustment without amounts", {{"cVouType", "20"}, {"iAInPrice", null()}}, false},
        {"adjustment with a difference", {{"cVouType", "20"}, {"iAInPrice", 0}, {"iCreditDifCost", 3}}, true},
        {"price adjustment without split", {{"cVouType", "22"}}, false},
    };
    QStringList expected;
    for (const Case &cs : cases) {
        const qint64 id = sub(cs.row);
        if (cs.listed) expected << k("Sub", id);
    }
    // A type 22 row needs a split row with an amount in it. This one has a split of zeros and
    // stays out, the next has a labour price of 2 and is listed; the price of 100 that both carry
    // from the defaults does not help.
    const qint64 zeroSplit = sub({{"cVouType", "22"}});
    testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", zeroSplit}, {"fInvStdPrice", 0}, {"fOmPrice", 0}});
    const qint64 split = sub({{"cVouType", "22"}});
    testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", split}, {"fLaborStdPrice", 2}});
    expected << k("Sub", split);
    ASSERT_TRUE(list());
    // Both sides are sorted as text, because this test is about which rows are admitted and not
    // about their order.
    QStringList got = listed();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
}

TEST_F(ModPz, LedgerRowValuesFollowTheNameRuleAndTheTypeRules) {
    // Each row leans on one rule. Type 2501 is named as a direct-shipment invoice, type 35 as a
    // difference carry-over with its department and receipt style blanked, and a type 11 row of
    // the false-return business type takes that name instead of its type's. The reversal is its
    // own main document, and a business code shows for the transfer but not for the row without a
    // business type.
    const qint64 receipt = sub({{"psvsid", 7}, {"cMemo", "m"}});
    const qint64 direct = sub({{"cVouType", "2501"}, {"ID", 2}});
    const qint64 carry = sub({{"cVouType", "35"}, {"ID", 3}});
    const qint64 falseReturn = sub({{"cVouType", "11"}, {"cBusType", T("假退料")}, {"ID", 4}});
    const qint64 reversal = sub({{"cVouType", "30"}, {"ID", 5}, {"cSRCVouType", "01"}});
    const qint64 transfer = sub({{"cVouType", "08"}, {"cBusType", T("调拨入库")}, {"cBusCode", "B9"}, {"ID", 6}});
    const qint64 other = sub({{"cVouType", "08"}, {"cBusType", null()}, {"cBusCode", "B9"}, {"ID", 8}});
    ASSERT_TRUE(list());
    auto row = [&](qint64 id) {
        return c().query(QStringLiteral("SELECT * FROM %1 WHERE iSrcID = ?").arg(billList()), {id});
    };
    db::Recordset r = row(receipt);
    // Exactly one row, so a join that multiplied rows, for instance over two locales or two names
    // for one code, fails here before the values are looked at.
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_EQ(r.value("cVouchName").toString(), T("采购入库单(显示)"));  // the session's locale, not another locale's
    EXPECT_EQ(r.value("cBusTypeDis").toString(), T("普通采购(显示)"));
    EXPECT_EQ(r.value("cWhValueStyleDis").toString(), T("全月平均(显示)"));
    EXPECT_EQ(r.value("dKeepDate").toString(), QStringLiteral("2025-03-06"));
    EXPECT_EQ(r.value("dVouDate").toString(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(r.value("cWhName").toString(), T("原料仓"));
    EXPECT_EQ(r.value("cRdName").toString(), T("采购入库"));
    EXPECT_EQ(r.value("cAccDepName").toString(), T("采购部"));
    EXPECT_EQ(r.value("MainID").toInt(), 100);
    EXPECT_EQ(r.value("iRdsID").toInt(), 1);
    EXPECT_EQ(r.value("psvsid").toInt(), 7);
    EXPECT_EQ(r.value("cMemo").toString(), QStringLiteral("m"));
    EXPECT_EQ(r.value("cSource").toString(), QStringLiteral("Sub"));
    EXPECT_EQ(r.value("bSel").toInt(), 0);
    EXPECT_TRUE(r.value("cDigest").isNull());
    // toString gives an empty string for SQL NULL too, so comparisons with QString() accept
    // either. Where NULL itself is required, as for cDigest above, the test asks isNull.
    EXPECT_EQ(r.value("cBusCode").toString(), QString());
    EXPECT_EQ(row(direct).value("cVouchName").toString(), T("直运采购发票(显示)"));
    r = row(carry);
    EXPECT_EQ(r.value("cVouchName").toString(), T("差异结转单(显示)"));
    EXPECT_EQ(r.value("cRdName").toString(), QString());
    EXPECT_EQ(r.value("cAccDepCode").toString(), QString());
    EXPECT_EQ(row(falseReturn).value("cVouchName").toString(), T("假退料单(显示)"));
    // The default iPZID of 100 is passed over here: a reversal's MainID is the AutoID of its own
    // ledger row.
    EXPECT_EQ(row(reversal).value("MainID").toLongLong(), reversal);
    EXPECT_EQ(row(transfer).value("cBusCode").toString(), QStringLiteral("B9"));
    r = row(other);
    EXPECT_EQ(r.value("cBusCode").toString(), QString());
    EXPECT_EQ(r.value("cBusType").toString(), QString());
    // Type 08 does have a name in VouchType, but SetUp gives that name no display entry, and the
    // plain name is not used in its place.
    EXPECT_TRUE(r.value("cVouchName").isNull());  // no display name: empty
}

TEST_F(ModPz, AnUnpostedLineOfTheSourceDocumentRemovesItsRows) {
    // list type, lines table, the line's key column, key value from the row, extra line columns
    struct Case {
        const char *type;
        const char *lines;
        testdb::Row line;
    };
    // Each line points at document 100, the default iPZID of a ledger row. The key column differs
    // by table: ID for most, DLID for dispatches, SBVID for sales invoices and PBVID for purchase
    // invoices.
    const std::vector<Case> cases = {
        {"01", "RdRecords01", {{"ID", 100}}},
        {"08", "RdRecords08", {{"ID", 100}}},
        {"09", "RdRecords09", {{"ID", 100}}},
        {"10", "RdRecords10", {{"ID", 100}}},
        {"11", "RdRecords11", {{"ID", 100}}},
        {"3201", "RdRecords32", {{"ID", 100}, {"bQvCreateBill", 1}}},
        {"32", "RdRecords32", {{"ID", 100}}},
        {"70", "Mz_T_VMIUsedVouchs", {{"ID", 100}}},
        {"05", "DispatchLists", {{"DLID", 100}}},
        {"6", "DispatchLists", {{"DLID", 100}}},
        {"2601", "SaleBillVouchs", {{"SBVID", 100}}},
        {"25", "PurBillVouchs", {{"PBVID", 100}}},
        {"yk01", "yk_invoicedetail", {{"ID", 100}}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.type);
        c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
        // Needed because some cases share a table: RdRecords32 serves types 3201 and 32, and
        // DispatchLists serves 05 and 6. An unposted line left from the earlier case would remove
        // the next case's row before it was tested.
        c().execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(cs.lines)));
        const qint64 id = sub({{"cVouType", cs.type}});
        // Two lines of one document that differ in cbAccounter alone. With just the posted line
        // the ledger row is listed; once the pending line joins it, the row goes, although its own
        // line may be posted. Here the pending line holds an empty string, and the adjustment at
        // the end holds NULL.
        testdb::Row posted = cs.line, pending = cs.line;
        testdb::overrideColumns(posted, {{"bCosting", 1}, {"cbAccounter", "acc"}});
        testdb::overrideColumns(pending, {{"bCosting", 1}, {"cbAccounter", ""}});
        testdb::insert(c(), QString::fromLatin1(cs.lines), posted);
        ASSERT_TRUE(list());
        EXPECT_EQ(listed(), QStringList{k("Sub", id)});
        testdb::insert(c(), QString::fromLatin1(cs.lines), pending);
        ASSERT_TRUE(list());
        EXPECT_EQ(listed(), QStringList{});
    }
    // an adjustment is judged by its voucher's lines, whatever their costing flag
    c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary"));
    sub({{"cVouType", "21"}, {"cVouCode", "J1"}, {"iAInPrice", 5}});
    testdb::insert(c(), "JustInVouchs", {{"cJVCode", "J1"}, {"cbAccounter", null()}});
    ASSERT_TRUE(list());
    EXPECT_EQ(listed(), QStringList{});
}

TEST_F(ModPz, PartnerHalvesJoinOnlyWhenTheConditionAsksForThem) {
    // The two halves share business code T1. The outgoing half is already vouchered and has a
    // business type the condition does not ask for, so nothing but partnerTypes can bring it in.
    // The T2 row is vouchered as well and has no partner in the list, so it must stay out in both
    // runs.
    const qint64 in = sub({{"cVouType", "08"}, {"cBusType", T("调拨入库")}, {"cBusCode", "T1"}});
    const qint64 out = sub({{"cVouType", "09"}, {"cBusType", T("调拨出库")}, {"cBusCode", "T1"}, {"cPZID", "PZ-9"}, {"bRdFlag", 0}});
    sub({{"cVouType", "09"}, {"cBusType", T("调拨出库")}, {"cBusCode", "T2"}, {"cPZID", "PZ-9"}});
    Condition transfersIn{QStringLiteral(" AND Qv_Subsidiary.cBusType = ?"), {T("调拨入库")}, true};
    ASSERT_TRUE(list(transfersIn));
    EXPECT_EQ(listed(), (QStringList{k("Sub", in), k("Sub", out)}));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cBusCode FROM %1 WHERE iSrcID = ?").arg(billList()), {out}).toString(),
              QStringLiteral("T1"));
    transfersIn.partnerTypes = false;
    ASSERT_TRUE(list(transfersIn));
    EXPECT_EQ(listed(), QStringList{k("Sub", in)});
}

TEST_F(ModPz, GoodsShippedRowsStandOncePerStatementThatAdmitsThem) {
    // Defaults describe a dispatch, type 05 with bPZ set, whose InID and OutID differ so that the
    // id check can tell which one was taken.
    auto en = [&](testdb::Row more) {
        testdb::Row r{{"iYear", kYear}, {"cVouType", "05"}, {"cVouCode", "F1"}, {"iEnID", 50}, {"InID", 5}, {"OutID", 6},
                      {"bRdFlag", 0},   {"bPZ", 1},         {"iPZID", 50},      {"cWhCode", "01"}, {"dKeepDate", "2025-04-02"}};
        testdb::overrideColumns(r, more);
        return insertReturning("Qv_EnSubsidiary", r, "AutoID");
    };
    // Two statements feed this source. The first admits type 05 whatever its memo, giving dispatch
    // and stdZero. The second admits types 05 and 66 but asks a standard-cost row for a split with
    // an amount, giving dispatch again, adj66 and std66; stdZero has no split and std66Zero has a
    // split of 0.
    const qint64 dispatch = en({});
    const qint64 adj66 = en({{"cVouType", "66"}});
    const qint64 stdZero = en({{"cMemo", T("标准成本计算")}});
    const qint64 std66Zero = en({{"cVouType", "66"}, {"cMemo", T("标准成本计算")}});
    const qint64 std66 = en({{"cVouType", "66"}, {"cMemo", T("标准成本计算")}});
    testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", std66Zero}, {"fInvStdPrice", 0}});
    testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", std66}, {"fOmPrice", 1}});
    // The rows from here on break one requirement each: bPZ is 0, a voucher number is present, the
    // type is 2201, or the dispatch still has an unposted line.
    en({{"bPZ", 0}});
    en({{"cPZID", "PZ"}});
    en({{"cVouType", "2201"}});
    const qint64 pending = en({{"iPZID", 51}});
    testdb::insert(c(), "DispatchLists", {{"DLID", 51}, {"bCosting", 1}, {"cbAccounter", null()}});
    ASSERT_TRUE(list());
    // each rule's rows after the previous rule's, in list order within the rule
    EXPECT_EQ(listed(), (QStringList{k("En", dispatch), k("En", stdZero), k("En", dispatch), k("En", adj66), k("En", std66)}));
    Q_UNUSED(pending);
    // adj66 is read because it is in the list once. The plain dispatch stands there twice, and a
    // query by its key would return two rows.
    const db::Recordset r = c().query(QStringLiteral("SELECT MainID, id, dKeepDate FROM %1 WHERE iSrcID = ?").arg(billList()), {adj66});
    EXPECT_EQ(r.value("MainID").toInt(), 50);
    EXPECT_EQ(r.value("id").toInt(), 6);  // an issue takes OutID
    EXPECT_EQ(r.value("dKeepDate").toString(), QStringLiteral("2025-04-02"));
}

TEST_F(ModPz, ExportRefundsAndProvisionsAreListedByLine) {
    testdb::insert(c(), "SaleType", {{"cSTCode", "S1"}, {"cRdCode", "101"}});
    testdb::insert(c(), "yk_drawback", {{"ID", 9}, {"cVouchType", "Yk63"}, {"cCode", "TS1"}, {"dDate", "2025-05-06"},
                                        {"cDepCode", "D1"}, {"iState", 2}});
    testdb::insert(c(), "yk_drawbackdetailex", {{"InvoiceAutoID", 91}, {"ID", 9}, {"cSTCode", "S1"}, {"cInvCode", "A"}});
    testdb::insert(c(), "yk_drawbackdetailex", {{"InvoiceAutoID", 92}, {"ID", 9}, {"cSTCode", "NONE"}, {"cInvCode", "A"}});
    testdb::insert(c(), "yk_drawback", {{"ID", 10}, {"cVouchType", "Yk63"}, {"cCode", "TS2"}, {"cDepCode", "D1"}, {"iState", 1}});
    testdb::insert(c(), "yk_drawbackdetailex", {{"InvoiceAutoID", 93}, {"ID", 10}, {"cSTCode", "S1"}});

    // Inserts a provision head and one line per amount, and returns the line keys in the order of
    // the amounts. The verification date is a day after the document date, so the test can see
    // which of them the list shows.
    auto dec = [&](int id, std::vector<double> amounts, const char *veri = "v") {
        testdb::insert(c(), "Qv_DecReady", {{"ID", id}, {"cDecCode", QStringLiteral("DR%1").arg(id)}, {"cVouchType", "47"},
                                            {"cVeriPerson", veri}, {"dVeriDate", "2025-06-30"}, {"dDate", "2025-06-29"},
                                            {"cDepCode", "D1"}});
        QList<qint64> lines;
        for (double a : amounts)
            lines << insertReturning("Qv_DecReadys", {{"ID", id}, {"cInvCode", "A"}, {"iThisPrice", a}, {"iThisRePrice", 0}}, "AutoID");
        return lines;
    };
    // One amount other than zero brings in the whole provision, so 0, 12.5 and 0 give three rows.
    // The second provision has zeros alone and the third, though it has an amount of 4, has an
    // empty verifier; neither is listed.
    const QList<qint64> mixed = dec(1, {0, 12.5, 0});
    dec(2, {0, 0});
    dec(3, {4}, "");
    ASSERT_TRUE(list());
    QStringList want{k("Yk", 91)};
    for (qint64 id : mixed) want << k("Dec", id);
    EXPECT_EQ(listed(), want);
    db::Recordset r = c().query(QStringLiteral("SELECT * FROM %1 WHERE cSource = 'Yk'").arg(billList()));
    // The stored type is "Yk63"; the list shows it without the prefix, as "63".
    EXPECT_EQ(r.value("cVouType").toString(), QStringLiteral("63"));
    EXPECT_EQ(r.value("dVouDate").toString(), QStringLiteral("2025-05-06"));
    EXPECT_EQ(r.value("cVouchName").toString(), T("出口退税单(显示)"));
    EXPECT_EQ(r.value("cRdCode").toString(), QStringLiteral("101"));
    r = c().query(QStringLiteral("SELECT * FROM %1 WHERE cSource = 'Dec' ORDER BY AutoID").arg(billList()));
    EXPECT_EQ(r.value("cVouchName").toString(),
              messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.VchType"), T("跌价准备")));
    // The verification fills the posting columns: the date is the 30th from dVeriDate, not the
    // 29th from dDate, and cAccounter is the verifier.
    EXPECT_EQ(r.value("dKeepDate").toString(), QStringLiteral("2025-06-30"));
    EXPECT_EQ(r.value("cAccounter").toString(), QStringLiteral("v"));
    EXPECT_EQ(r.value("MainID").toInt(), 1);

    // a condition on the lines lists a provision whole or not at all: its voucher marks the document
    c().execute(QStringLiteral("UPDATE Qv_DecReadys SET cWhCode = CASE WHEN AutoID = ? THEN '02' ELSE '01' END"), {mixed[2]});
    // The three lines now stand in warehouses 01, 01 and 02. Asking for both warehouses matches
    // three of three and lists them; asking for 01 matches two of three, and then none is listed.
    const Condition both{QStringLiteral(" AND Qv_DecReadys.cWhCode IN (?, ?)"), {"01", "02"}};
    ASSERT_TRUE(list({}, {}, {}, both));
    EXPECT_EQ(keys(billList(), QStringLiteral("WHERE cSource = 'Dec'")).size(), mixed.size());
    ASSERT_TRUE(list({}, {}, {}, {QStringLiteral(" AND Qv_DecReadys.cWhCode = ?"), {"01"}}));
    EXPECT_TRUE(keys(billList(), QStringLiteral("WHERE cSource = 'Dec'")).isEmpty());
}

TEST_F(ModPz, ExclusionsAfterTheInserts) {
    const qint64 invoice = sub({{"cVouType", "25"}, {"iPZID", 300}});
    testdb::insert(c(), "PurBillVouchs", {{"ID", 1}, {"PBVID", 300}, {"cClue", "CL"}, {"bCosting", 0}});
    const qint64 stcost = sub({{"cVouType", "20"}, {"cVouCode", "J1"}, {"iAInPrice", 5}});
    testdb::insert(c(), "JustInVouch", {{"ID", 1}, {"cJVCode", "J1"}, {"cAuto", "stcost"}});
    const qint64 outsourced = sub({{"cVouType", "20"}, {"cVouCode", "J2"}, {"iAInPrice", 5}, {"ID", 41}});
    testdb::insert(c(), "RdRecord01", {{"ID", 40}, {"cBusType", T("委外加工")}});
    testdb::insert(c(), "RdRecords01", {{"AutoID", 41}, {"ID", 40}, {"bCosting", 1}, {"cbAccounter", "acc"}});
    const qint64 madeInStandard = sub({{"ID", 2}});
    testdb::insert(c(), "bw_CO_JustvouchMakedPZInST", {{"Autoid_Qv", madeInStandard}});
    const qint64 kept = sub({{"ID", 3}});
    ASSERT_TRUE(list());
    EXPECT_EQ(listed(), (QStringList{k("Sub", kept), k("Sub", invoice)}));  // no payables start date: the clue stays
    // A payables start date switches on the rule against invoices with a clue. The same ledger
    // gave two rows before this setting and gives one after it.
    setOption("Jq", "dJqStartDate", QStringLiteral("2025-01-01"));
    ASSERT_TRUE(list());
    EXPECT_EQ(listed(), QStringList{k("Sub", kept)});
    Q_UNUSED(stcost);
    Q_UNUSED(outsourced);
}

TEST_F(ModPz, ConditionsCarryValuesAndNameOnlyTheirTables) {
    // Both rows would pass without a condition. The second one's voucher code contains quotes and
    // an OR, so pasting it into the SQL as text would change the query instead of finding the row.
    const qint64 a = sub({{"cVouCode", "R1"}});
    sub({{"cVouCode", "x' OR '1'='1"}, {"ID", 2}});
    ASSERT_TRUE(list({QStringLiteral(" AND Qv_Subsidiary.cVouCode = ? AND Warehouse.cWhCode IN (?, ?)"), {"R1", "01", "02"}}));
    EXPECT_EQ(listed(), QStringList{k("Sub", a)});
    // a hostile value is only a value: it finds the row holding exactly that text
    for (const QString &hostile : {QStringLiteral("x' OR '1'='1"), QStringLiteral("'); DROP TABLE Qv_Subsidiary; --")}) {
        ASSERT_TRUE(list({QStringLiteral(" and Qv_Subsidiary.cVouCode = ?"), {hostile}}));
        // The first value equals the code of the second row and finds it; the other equals no code
        // and finds nothing, without being an error.
        EXPECT_EQ(listed().size(), hostile.startsWith(QLatin1Char('x')) ? 1 : 0);
    }
    EXPECT_TRUE(db::tableExists(c(), QStringLiteral("Qv_Subsidiary")));

    ASSERT_TRUE(list());
    const QStringList before = listed();
    // Each text contains something a condition may not have, and the refusal must come for that
    // reason. The entry with cVouCode(1) shows that a column name followed by a parenthesis is
    // treated as a function call.
    const std::vector<Condition> refused = {
        {QStringLiteral(" AND Qv_Subsidiary.cVouCode = 'R1'"), {}},                          // a literal
        {QStringLiteral(" OR 1 = 1"), {}},                                                    // not an AND
        {QStringLiteral(" AND Oq_UserSecret.cUser_Id = ?"), {"x"}},                           // a table of no source
        {QStringLiteral(" AND Qv_Subsidiary.AutoID IN (SELECT AutoID FROM Qv_Subsidiary)"), {}},  // a subquery
        {QStringLiteral(" AND Qv_Subsidiary.cVouCode = ?"), {}},                              // a value missing
        {QStringLiteral(" AND Qv_Subsidiary.cVouCode = ?; DELETE FROM Qv_Subsidiary"), {"R1"}},
        // a function outside those the conditions call, bare or qualified
        {QStringLiteral(" AND pg_sleep(1) IS NULL"), {}},
        {QStringLiteral(" AND Qv_Subsidiary.AutoID > random ()"), {}},
        {QStringLiteral(" AND load_extension(?) IS NULL"), {"x"}},
        {QStringLiteral(" AND EXISTS (VALUES (1))"), {}},
        {QStringLiteral(" AND pg_catalog.pg_sleep(1) IS NULL"), {}},
        {QStringLiteral(" AND Qv_Subsidiary.cVouCode(1) = ?"), {"R1"}},
        {QStringLiteral(" AND Qv_Subsidiary.cVouCode = ? /* x */"), {"R1"}},
    };
    for (const Condition &bad : refused) {
        SCOPED_TRACE(bad.sql.toStdString());
        const Outcome refusal = list(bad);
        EXPECT_FALSE(refusal);
        ASSERT_EQ(refusal.notices.size(), 1);
        EXPECT_EQ(refusal.notices[0].text, messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.PzList.BadCondition")));
        // A refused condition must leave the earlier list readable and unchanged, so the check on
        // the condition has to come before that list is replaced.
        EXPECT_EQ(listed(), before);
    }
    // each source has its own tables
    EXPECT_FALSE(list({}, {QStringLiteral(" AND Vendor.cVenCode = ?"), {"1"}}));
    // These tables are accepted for their own sources. Vendor in the goods-shipped condition above
    // is refused, so a new condition has to name tables admitted for the source it is passed to.
    EXPECT_TRUE(list({}, {}, {QStringLiteral(" AND SaleType.cSTCode = ?"), {"1"}}, {QStringLiteral(" AND Qv_DecReadys.cWhCode = ?"), {"1"}}));
    // the functions the selection's own conditions call pass, in any letter case
    EXPECT_TRUE(list({QStringLiteral(" AND rtrim(Qv_Subsidiary.cWhCode) = ? AND COALESCE(Qv_Subsidiary.iAInPrice, 0) = 0"
                                     " AND Upper(Qv_Subsidiary.cVouCode) LIKE upper(?) AND NOT (substr(Qv_Subsidiary.cBusType, 1, 2) IN (?))"),
                      {"01", "R%", "x"}}));
}

// ---------------------------------------------------------------- selection and lines

TEST_F(ModPz, SelectionCompletesTickedReceiptsAndUsageDocuments) {
    // Ticking r1 brings in the other lines of receipt R1 from this year: r2 although it has a
    // voucher, r3 although it is unticked and flagged. Usage document U1 is completed in the same
    // way by u2. The row from last year stays out, and so do the siblings of the type 08 and type
    // 30 rows, since those types are not completed.
    const qint64 r1 = sub({{"ID", 1}});
    const qint64 r2 = sub({{"ID", 2}, {"cPZID", "PZ-1"}});  // already vouchered: added all the same
    const qint64 r3 = sub({{"ID", 3}, {"bFlag", 1}});
    const qint64 lastYear = sub({{"ID", 4}, {"iYear", kYear - 1}});
    const qint64 u1 = sub({{"cVouType", "70"}, {"cVouCode", "U1"}, {"ID", 11}});
    const qint64 u2 = sub({{"cVouType", "70"}, {"cVouCode", "U1"}, {"ID", 12}, {"cPZID", "PZ-2"}});
    const qint64 t1 = sub({{"cVouType", "08"}, {"cVouCode", "T1"}, {"ID", 21}});
    sub({{"cVouType", "08"}, {"cVouCode", "T1"}, {"ID", 22}, {"cPZID", "PZ-3"}});
    const qint64 rev = sub({{"cVouType", "30"}, {"cVouCode", "R9"}, {"ID", 31}, {"cSRCVouType", "01"}});
    sub({{"cVouType", "30"}, {"cVouCode", "R9"}, {"ID", 32}, {"cSRCVouType", "01"}, {"cPZID", "PZ-4"}});
    const qint64 stcost = sub({{"ID", 5}});
    ASSERT_TRUE(list());
    for (qint64 id : {r1, u1, t1, rev, stcost}) tick(id);
    // Sets a mark other than 1 on a ticked row. The row still counts as ticked and keeps its 2 in
    // the selection, while rows added to complete a document get 1.
    c().execute(QStringLiteral("UPDATE %1 SET bSel = 2 WHERE iSrcID = ?").arg(billList()), {r1});
    // Entered after the list was made, so the confirm has to apply this exclusion itself. The row
    // also belongs to R1 and must not return when that receipt is completed.
    testdb::insert(c(), "bw_CO_JustvouchMakedPZInST", {{"Autoid_Qv", stcost}});

    // The second round confirms the same list again, so the selection has to be rebuilt rather
    // than added to.
    for (bool linkBills : {false, true}) {
        ASSERT_TRUE(ConfirmSelection(linkBills));
        EXPECT_EQ(selection(), SessionTableName(QStringLiteral("Qv_PZSelectBills")));
        EXPECT_EQ(db::tableColumns(c(), selection()).size(), 26);
        QStringList got = keys(selection());
        QStringList want{k("Sub", r1), k("Sub", u1), k("Sub", t1), k("Sub", rev), k("Sub", r2), k("Sub", r3), k("Sub", u2)};
        // The order of added rows is left open, hence the sets. A set would hide a row taken
        // twice, which is why the sizes are compared as well.
        EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(want.begin(), want.end()));
        EXPECT_EQ(got.size(), want.size());
        const db::Recordset added = c().query(QStringLiteral("SELECT * FROM %1 WHERE iSrcID = ?").arg(selection()), {r2});
        EXPECT_EQ(added.value("bSel").toInt(), 1);
        EXPECT_TRUE(added.value("cWhName").isNull());
        // The value style is filled in when linked bills are handled and stays empty otherwise.
        // The warehouse name of an added row is NULL either way.
        EXPECT_EQ(added.value("cwhvaluestyle").toString(), linkBills ? T("全月平均法") : QString());
        EXPECT_EQ(added.value("cVouchName").toString(), T("采购入库单(显示)"));
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT bSel FROM %1 WHERE iSrcID = ?").arg(selection()), {r1}).toInt(), 2);
        Q_UNUSED(lastYear);
    }
}

TEST_F(ModPz, ConfirmLeavesAnEmptyNinetyOneColumnLinesTableEachTime) {
    ASSERT_TRUE(list());
    // Confirming with nothing ticked is no failure: it passes and leaves an empty selection and an
    // empty lines table, both with their full set of columns.
    ASSERT_TRUE(ConfirmSelection(true));
    const QString lines = session().strMakePzTable;
    EXPECT_EQ(lines, SessionTableName(QStringLiteral("Qv_MakePz")));
    const QStringList cols = db::tableColumns(c(), lines);
    ASSERT_EQ(cols.size(), 91);
    EXPECT_EQ(cols.first(), QStringLiteral("autoid"));
    EXPECT_EQ(cols.last(), QStringLiteral("corivoutype"));
    EXPECT_EQ(testdb::count(c(), lines), 0);
    EXPECT_EQ(testdb::count(c(), selection()), 0);
    // The progress test below builds its expected total on this count, and the first and last
    // names pin the order of the steps. Adding or moving a step means changing these lines.
    EXPECT_EQ(PzLineSteps().size(), 13);
    EXPECT_EQ(PzLineSteps().first(), QStringLiteral("MakeInventoryLines"));
    EXPECT_EQ(PzLineSteps().last(), QStringLiteral("SetItemClassCh"));
}

TEST_F(ModPz, ConfirmTellsEveryStepInOrderAndNothingAfterAFailure) {
    ASSERT_TRUE(list());
    QList<std::pair<int, int>> told;
    QList<qint64> statementsAt;  // statements run when each step was told
    const qint64 start = c().statementCount();
    // Called by the confirm after each step. Besides the progress numbers it stores how many
    // statements had run by then, measured from the start of the confirm, so that the second half
    // can aim a failure between two steps.
    const auto record = [&](int done, int total) {
        told.append({done, total});
        statementsAt.append(c().statementCount() - start);
    };
    ASSERT_TRUE(ConfirmSelection(true, record));
    // Two reports come on top of the line steps: 13 + 2 = 15, so the reports run from (1, 15) to
    // (15, 15).
    const int total = int(PzLineSteps().size()) + 2;
    ASSERT_EQ(told.size(), total);
    for (int i = 0; i < total; ++i) EXPECT_EQ(told.at(i), std::make_pair(i + 1, total)) << i;

    // a statement after the fifth step fails: five steps told, none after them
    ASSERT_TRUE(list());
    told.clear();
    // Index 4 is the fifth report, so one more statement is the first to run after it. This relies
    // on the second confirm issuing the same statements as the first, which is why the list is
    // rebuilt from unchanged data beforehand.
    c().armFailpoint(statementsAt.at(4) + 1);
    const Outcome failed = ConfirmSelection(true, record);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(c().failpointFired());
    // Zero disarms the failpoint, so it cannot strike the count or clean-up that follows.
    c().armFailpoint(0);
    EXPECT_EQ(failed.notices.size(), 1);
    EXPECT_EQ(told.size(), 5);
}

// ---------------------------------------------------------------- settlement checks

class Settlement : public ModPz {
protected:
    // One estimate style a case, so that the two long runs can go to different shards.
    void expectAtomicUnder(const char *style);
    // A selected purchase receipt line (receipt R1, line 1) settled by settlement 1 (line 10)
    // against invoice line 20; every fact in order, so that each case breaks one of them.
    void SetUp() override {
        ModPz::SetUp();
        testdb::insert(c(), "RdRecord01", {{"ID", 100}, {"cBusType", T("普通采购")}});
        receiptLine(1, 100, "A");
        receipt = sub({{"ID", 1}, {"psvsid", 10}});
        testdb::insert(c(), "PurSettleVouch", {{"PSVID", 1}, {"cSettleType", "01"}, {"bFirst", 0}});
        settleLine(10, 1, 1, "01", 20, 10);
        testdb::insert(c(), "PurBillVouch", {{"PBVID", 200}, {"cPBVVerifier", "boss"}});
        testdb::insert(c(), "PurBillVouchs", {{"ID", 20}, {"PBVID", 200}, {"dSDate", "2025-03-10"}});
    }
    // The defaults make a line that is fully settled, 10 of 10, and posted. Pass a smaller settled
    // quantity or another accounter to get one that is not.
    void receiptLine(int autoId, int head, const char *inv, double qty = 10, double settled = 10, const char *accounter = "acc") {
        testdb::insert(c(), "RdRecords01", {{"AutoID", autoId}, {"ID", head}, {"cInvCode", inv}, {"iQuantity", qty},
                                            {"iSQuantity", settled}, {"bCosting", 1}, {"cbAccounter", accounter}});
    }
    // rdsId names the line being settled, and type says in which table to find it: "01" for a
    // purchase receipt, "70" for a usage document. By default the line counts as posted through
    // bAccount.
    void settleLine(int id, int head, int rdsId, const char *type, QVariant invoiceLine, double qty, int account = 1) {
        testdb::insert(c(), "PurSettleVouchs", {{"ID", id}, {"PSVID", head}, {"iRdsID", rdsId}, {"cUpSoType", type},
                                                {"iBsID", invoiceLine}, {"iSVQuantity", qty}, {"bAccount", account}});
    }
    bool lockHeld() {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_task WHERE cAuth_Id = 'Qv3020'")).toInt() > 0;
    }
    // An ASSERT in a helper leaves the helper and not the test, so a lock that was not granted is
    // reported here while the calling test goes on.
    void holdLock() {
        bool granted = false;
        session().gLogin->TaskExec(QStringLiteral("Qv3020"), -1, 0, granted);
        ASSERT_TRUE(granted);
        ASSERT_TRUE(lockHeld());
    }
    // The confirm after ticking everything; the text of its refusal ("" when it passed).
    QString confirm(bool linkBills = true) {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The list
        // is rebuilt and ticked at each call, so changes a test has just made to the ledger take
        // effect.
        EXPECT_TRUE(list());
        tickAll();
        const Outcome out = ConfirmSelection(linkBills);
        shown = out.notices;
        if (out) {
            // A confirm that passes may still bring notices, but each must be a warning; they
            // remain in shown for the test to read.
            EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](const auto &s) { return s.style == messages::IconWarning; }));
            return {};
        }
        // The refusal is the last notice, after possible warnings. A refusal without a notice
        // gives "?", so it cannot be mistaken for a pass, which returns an empty string.
        return shown.isEmpty() ? QStringLiteral("?") : shown.last().text;
    }
    static QString text(const char *key, bool oneEmptyArg = false) {
        const auto &ms = messages::MessageService::instance();
        // Some messages contain a placeholder. Filling it with an empty string gives the same text
        // the confirm shows, where the raw text would not match.
        return oneEmptyArg ? ms.GetTextWithArgs(QString::fromLatin1(key), {QString()}) : ms.GetText(QString::fromLatin1(key));
    }
    qint64 receipt = 0;
    QList<Notice> shown;
};

TEST_F(Settlement, ACleanSelectionPassesUnderEitherEstimateStyle) {
    for (const char *style : {"月初回冲", "单到补差"}) {
        SCOPED_TRACE(style);
        setOption("Qv", "cEstimate", T(style));
        EXPECT_EQ(confirm(), QString());
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_TRUE(db::tableExists(c(), session().strMakePzTable));
    }
}

TEST_F(Settlement, EachBrokenFactIsRefusedWithItsMessage) {
    struct Case {
        const char *what;
        const char *estimate;
        std::function<void()> breakIt;
        const char *key;
        int style;
    };
    // Looks up c() when the case runs, not when the table of cases is built. SetUp runs again in
    // between and replaces the connection, so one taken here would be out of date.
    auto sql = [this](const char *s) { return std::function<void()>([this, s] { c().execute(QString::fromUtf8(s)); }); };
    // The cases for an unposted source line also set bCosting to 0. With costing on, the list
    // itself would drop the receipt, and the settlement check under test would have nothing to
    // refuse.
    const std::vector<Case> cases = {
        {"invoice with a clue", "月初回冲", sql("UPDATE PurBillVouchs SET cClue = 'C'"), "Y6.Qv.DORVEL.06032", 16},
        {"invoice with a clue", "单到补差", sql("UPDATE PurBillVouchs SET cClue = 'C'"), "Y6.Qv.DORVEL.06032", 16},
        {"planned-price line in the settlement", "月初回冲",
         [this] {
             // The planned-price item is on another receipt, 101, and not in the selection.
             // Sharing settlement 1 with the selected line is enough for the refusal.
             receiptLine(2, 101, "P");
             settleLine(11, 1, 2, "01", 20, 5);
         },
         "Y6.Qv.DORVEL.06034", 16},
        {"invoice without settlement date", "单到补差", sql("UPDATE PurBillVouchs SET dSDate = NULL"), "Y6.Qv.DORVEL.APP.02011038", 64},
        {"settled line not posted", "月初回冲", sql("UPDATE PurSettleVouchs SET bAccount = 0"), "Y6.Qv.DORVEL.APP.02011038", 64},
        {"source line not posted", "月初回冲", sql("UPDATE RdRecords01 SET cbAccounter = NULL, bCosting = 0"), "Y6.Qv.DORVEL.06041", 16},
        {"source line not posted", "单到补差", sql("UPDATE RdRecords01 SET cbAccounter = NULL, bCosting = 0"), "Y6.Qv.DORVEL.06041", 16},
        {"settlement line already vouchered", "月初回冲",
         [this] { sub({{"ID", 1}, {"psvsid", 10}, {"cPZID", "PZ-1"}, {"cVouCode", "R0"}, {"iYear", kYear - 1}}); },
         "Y6.Qv.DORVEL.06052", 16},
        {"estimate reimbursed with a voucher", "单到补差",
         [this] {
             sub({{"ID", 1}, {"bFlag", 1}, {"cVouCode", "R0"}});
             sub({{"ID", 1}, {"cVouType", "20"}, {"cBusType", T("暂估报销")}, {"cPZID", "PZ-7"}, {"cVouCode", "J0"}});
         },
         "Y6.Qv.DORVEL.06057", 16},
        {"receipt not fully settled", "单到补差", sql("UPDATE RdRecords01 SET iSQuantity = 4"), "Y6.Qv.Y671.0030", 16},
        {"opening estimate settled for more than booked", "月初回冲",
         [this] {
             sub({{"ID", 1}, {"cVouType", "33"}, {"cSRCVouType", "01"}, {"iMonth", 0}, {"cVouCode", "E1"}});
             c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInQuantity = 8 WHERE psvsid = 10"));
         },
         "Y6.Qv.DORVEL.06066", 64},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(std::string(cs.what) + " / " + cs.estimate);
        // Each case starts from a new database and an unbroken chain, so the damage done by one
        // cannot cause the refusal of the next.
        TearDown();
        SetUp();
        setOption("Qv", "cEstimate", T(cs.estimate));
        // Passing first proves that the chain is in order under this estimate style, so the later
        // refusal comes from the broken fact. It also leaves a lines table whose survival can be
        // checked.
        ASSERT_EQ(confirm(), QString());  // the clean case first: lines built
        const QString linesBefore = session().strMakePzTable;
        c().execute(QStringLiteral("INSERT INTO %1 (cVouCode) VALUES ('kept')").arg(linesBefore));
        cs.breakIt();
        // Taken after the clean confirm and before the refused one, so a lock that is gone
        // afterwards was released by the refusal.
        holdLock();
        // This one message differs in two ways: it takes an argument, and it is shown without a
        // title. Both checks below use this flag.
        const bool oneEmpty = std::string(cs.key) == "Y6.Qv.DORVEL.APP.02011038";
        EXPECT_EQ(confirm(), text(cs.key, oneEmpty));
        EXPECT_EQ(shown.last().style, cs.style);
        // the settlement-date message goes without the window's caption
        EXPECT_EQ(shown.last().titled, !oneEmpty);
        EXPECT_FALSE(lockHeld());
        // nothing built: the lines of the previous confirm stand
        EXPECT_EQ(testdb::count(c(), linesBefore, QStringLiteral("cVouCode = 'kept'")), 1);
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cwhvaluestyle <> ''").arg(selection())).toInt(), 1);
        // The work table of this name must not outlast a refusal; a leftover could meet the next
        // confirm in the same session.
        EXPECT_FALSE(db::tableExists(c(), SessionTableName(QStringLiteral("qv_checkqcjsdtmp"))));
    }
}

TEST_F(Settlement, WithoutLinkedBillsOnlyTheDirectShipmentCheckRefusesAndOnlyWithPayables) {
    c().execute(QStringLiteral("UPDATE PurBillVouchs SET cClue = 'C'"));
    sub({{"cVouType", "2501"}, {"cBusType", T("直运采购")}, {"ID", 20}, {"cVouCode", "Z1"}});
    c().execute(QStringLiteral("UPDATE PurBillVouch SET cPBVVerifier = NULL"));
    for (const char *style : {"月初回冲", "单到补差"}) {
        SCOPED_TRACE(style);
        setOption("Qv", "cEstimate", T(style));
        // Cleared at the start of each round, because the previous style leaves the start date set
        // and the first confirm must run without one.
        setOption("Jq", "dJqStartDate", QString());
        EXPECT_EQ(confirm(false), QString());
        setOption("Jq", "dJqStartDate", QStringLiteral("2025-01-01"));
        EXPECT_EQ(confirm(false), text("Y6.Qv.DORVEL.06014"));
    }
}

TEST_F(Settlement, TwoReceiptsInOneSettlementWarnOnlyWhenInvoicesAdjustTheEstimate) {
    receiptLine(3, 102, "A");
    sub({{"ID", 3}, {"cVouCode", "R2"}, {"psvsid", 12}});
    settleLine(12, 1, 3, "01", 20, 10);
    setOption("Qv", "cEstimate", T("月初回冲"));
    EXPECT_EQ(confirm(), QString());
    EXPECT_TRUE(shown.isEmpty());
    setOption("Qv", "cEstimate", T("单到补差"));
    EXPECT_EQ(confirm(), QString());
    ASSERT_EQ(shown.size(), 1);  // one warning, however many rows
    EXPECT_EQ(shown[0].text, text("Y6.Qv.DORVEL.06031"));
    EXPECT_EQ(shown[0].style, 48);
    // a refusal after the warning: both shown, warning first
    c().execute(QStringLiteral("UPDATE PurBillVouchs SET cClue = 'C'"));
    // The same data with a clue added: the warning about the two receipts comes first and the
    // refusal second, and the helper returns the text of the last one.
    EXPECT_EQ(confirm(), text("Y6.Qv.DORVEL.06032"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].style, 48);
}

TEST_F(Settlement, UsageDocumentsAndPlannedReceiptsFollowTheirOwnRules) {
    // the receipt's own inventory valued by planned price: no candidate, no check sees it
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET cInvCode = 'P'"));
    // The invoice is broken on purpose while the item is valued by planned price, so a pass shows
    // that the receipt was never examined. Both changes are undone before the next part.
    c().execute(QStringLiteral("UPDATE PurBillVouchs SET cClue = 'C'"));
    EXPECT_EQ(confirm(), QString());
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET cInvCode = 'A'"));
    c().execute(QStringLiteral("UPDATE PurBillVouchs SET cClue = NULL"));
    // a usage document whose settlement line is unposted refuses through the usage routine
    testdb::insert(c(), "Mz_T_VMIUsedVouchs", {{"AutoID", 7}, {"ID", 70}, {"cInvCode", "A"}, {"iConfirmQuantity", 3},
                                               {"iSQuantity", 3}, {"bCosting", 1}, {"cbAccounter", null()}});
    // ID 7 points to the usage line and iPZID 70 to its head, matching the usage row above. The
    // accounter is filled in before the first confirm, which therefore passes.
    sub({{"cVouType", "70"}, {"cVouCode", "U1"}, {"ID", 7}, {"iPZID", 70}, {"psvsid", 30}});
    testdb::insert(c(), "PurSettleVouch", {{"PSVID", 3}, {"cSettleType", "01"}, {"bFirst", 0}});
    settleLine(30, 3, 7, "70", 20, 3);
    c().execute(QStringLiteral("UPDATE Mz_T_VMIUsedVouchs SET cbAccounter = 'acc'"));
    EXPECT_EQ(confirm(), QString());
    // The line is put back unposted and with bCosting 0. Had costing stayed at 1, the list would
    // have removed the document, and the refusal expected here could not happen.
    c().execute(QStringLiteral("DELETE FROM Mz_T_VMIUsedVouchs"));
    testdb::insert(c(), "Mz_T_VMIUsedVouchs", {{"AutoID", 7}, {"ID", 70}, {"cInvCode", "A"}, {"iConfirmQuantity", 3},
                                               {"iSQuantity", 3}, {"bCosting", 0}, {"cbAccounter", null()}});
    for (const char *style : {"月初回冲", "单到补差"}) {
        SCOPED_TRACE(style);
        setOption("Qv", "cEstimate", T(style));
        EXPECT_EQ(confirm(), text("Y6.Qv.DORVEL.06041"));
    }
}

// ---------------------------------------------------------------- atomicity and the harness

void Settlement::expectAtomicUnder(const char *style) {
    setOption("Qv", "cEstimate", T(style));
    // A confirm that passes comes first, so that a list, a selection and a lines table exist for
    // the failures below to leave alone.
    ASSERT_EQ(confirm(), QString());
    tickAll();
    // Runs the action with a failure placed at each of its statements in turn and collects a text
    // for each deviation. An empty collection means that no failure point disturbed the previous
    // tables.
    const failpoint::Result bill = failpoint::atEveryStatement(c(), [this] { list(); });
    EXPECT_TRUE(bill.faults.isEmpty()) << bill.faults.join(QLatin1Char('\n')).toStdString();
    // A lower bound, so the test cannot pass merely because hardly any statements were counted.
    // The confirm has its own bound of 10.
    EXPECT_GT(bill.statements, 8);
    const failpoint::Result confirmed = failpoint::atEveryStatement(c(), [] { ConfirmSelection(true); });
    EXPECT_TRUE(confirmed.faults.isEmpty()) << confirmed.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(confirmed.statements, 10);
}

TEST_F(Settlement, AFailureAtAnyStatementLeavesThePreviousTablesAsTheyWereWithMonthStartReversal) {
    expectAtomicUnder("月初回冲");
}

TEST_F(Settlement, AFailureAtAnyStatementLeavesThePreviousTablesAsTheyWereWithDifferenceOnArrival) {
    expectAtomicUnder("单到补差");
}

TEST(ModPzHarness, TheDemoYearThroughTheLoadedComponent) {
    DemoComponent demo;
    // A fatal failure inside open would just return from open. The wrapper turns it into an end of
    // this test, before the session is used.
    ASSERT_NO_FATAL_FAILURE(demo.open(kYear, QDate(kYear, 12, 20)));
    ASSERT_FALSE(session().strSessionNo.isEmpty());
    db::Connection &c = session().db();

    ASSERT_TRUE(MakeBillList({}, {}, {}, {}));
    // The name is kept because the list is made once. The three confirms below work on the same
    // table and differ in the rows ticked.
    const QString list = session().strBillListTable;
    // The condition goes into the SQL as text, so pass fixed conditions and no outside values.
    auto countOf = [&](const QString &where) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(list, where)).toInt();
    };
    // each source's documents without voucher, one row per line (each dispatch twice, the
    // opening goods-shipped rows among them); nothing vouchered, nothing of the receipt with an
    // unposted line
    QStringList rows;
    for (const auto &r : c.query(QStringLiteral("SELECT cSource, cVouCode FROM %1 ORDER BY cSource, cVouCode, AutoID").arg(list)).rows())
        rows << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
    // Sorted by source and code, so equal codes stand together. "FH-0001" comes before "FH0001"
    // because a hyphen sorts below a digit in byte order; a database that sorts by language rules
    // could arrange them differently.
    EXPECT_EQ(rows, (QStringList{"Dec/DR-0001", "Dec/DR-0001", "En/BL-FP26", "En/BL-FP26", "En/BL-TZ66", "En/FH-0001", "En/FH-0001",
                                 "En/FH0001", "En/FH0001", "En/FH0002", "En/FH0002", "En/FH0003", "En/FH0003", "En/WT0001", "En/WT0001",
                                 "En/WT0002", "En/WT0002", "Sub/BL-CK01", "Sub/BL-CY21", "Sub/BL-FH05", "Sub/BL-JG22", "Sub/BL-QM30",
                                 "Sub/BL-TZ20", "Sub/BL-WT06", "Sub/BL-ZC25", "Sub/BL-ZY32", "Sub/CK-0001", "Sub/QT-0008", "Sub/QT-0009",
                                 "Sub/RK-0001", "Sub/RK-0001", "Sub/RK-0002", "Sub/RK-USD", "Sub/TZ-0001", "Sub/ZY-0001", "Yk/BL-TS02",
                                 "Yk/TS-0001"}));
    // the settled receipt with its whole settlement passes; its vouchered sibling line is added
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1 WHERE cVouCode = 'RK-0001'").arg(list));
    Outcome built = ConfirmSelection(true);
    ASSERT_TRUE(built) << said(built);
    // More rows in the selection than the list has for this receipt: the line that already has a
    // voucher is not listed, but is added when the receipt is completed.
    EXPECT_GT(testdb::count(c, session().strSelectBillsTable), countOf(QStringLiteral("cVouCode = 'RK-0001'")));
    EXPECT_GT(testdb::count(c, session().strMakePzTable), 0);
    // Counts lines that carry another voucher code. In SQL a NULL code is not unequal to anything,
    // so a line without a code would not be counted here.
    EXPECT_EQ(testdb::count(c, session().strMakePzTable, QStringLiteral("cVouCode <> 'RK-0001'")), 0);
    // the receipt whose settlement has an unverified invoice with a clue is refused
    c.execute(QStringLiteral("UPDATE %1 SET bSel = CASE WHEN cVouCode = 'RK-0002' THEN 1 ELSE 0 END").arg(list));
    // The CASE above unticks the previous receipt in the same statement, so this refusal concerns
    // RK-0002 alone.
    built = ConfirmSelection(true);
    EXPECT_FALSE(built);
    ASSERT_FALSE(built.notices.isEmpty());
    EXPECT_EQ(built.notices.last().text, messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.06032")));
    // the direct-shipment invoice with a payment and a cash discount: its tax, settlement,
    // discount and remaining payable, with accounts, names and digests
    c.execute(QStringLiteral("UPDATE %1 SET bSel = CASE WHEN cVouCode = 'ZY-0001' THEN 1 ELSE 0 END").arg(list));
    built = ConfirmSelection(true);
    ASSERT_TRUE(built) << said(built);
    QStringList made;
    // COALESCE takes the debit amount and falls back to the credit amount, so the text shows how
    // much but not on which side. QString::number keeps six significant digits, which is enough
    // for these amounts; larger ones would come out in exponent form.
    for (const auto &r : c.query(QStringLiteral("SELECT strCodeType, COALESCE(iDebitPrice, iCreditPrice), cCode, cCodeName, cDigest FROM %1 "
                                                "ORDER BY AutoID").arg(session().strMakePzTable)).rows())
        made << QStringList{r.value(0).toString(), QString::number(r.value(1).toDouble()), r.value(2).toString(), r.value(3).toString(),
                            r.value(4).toString()}.join(QLatin1Char('|'));
    // the direct-purchase line itself, its tax, settlement, discount and the payable left: balanced
    EXPECT_EQ(made, (QStringList{T("存货|1000|1402|在途物资|采购发票_同力五金机电有限公司_"), T("税金|170|22210101|进项税额|采购发票_同力五金机电有限公司_"), T("结算|1000|1002|银行存款|采购发票"),
                                 T("折扣|20|||采购发票"), T("应付|150|220201|应付货款|采购发票")}));
}

} // namespace

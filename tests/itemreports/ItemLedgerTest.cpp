// The detail ledger of one inventory and the transaction list: their periods, rows, conditions,
// filter callbacks and drills, on the small itemized ledger of FoldviewFixture.h.
#include "FoldviewFixture.h"
#include "ReportCommand.h"
#include "itemreports/ItemDrill.h"
#include "itemreports/clsFXDetail.h"
#include "itemreports/clsFXWt.h"
#include "itemreports/clsFilterControl.h"
#include "itemreports/clsWtFilterControl.h"
#include "filter/ItemLedgerFilters.h"
#include "db/SqlHelpers.h"
#include "messages/MessageService.h"
#include "suite/ViewerOpeners.h"

#include <gtest/gtest.h>

#include <map>

#include <QTextStream>

namespace {

using fxtest::Fixture;

using fxtest::prepare;

reports::ReportResult runReport(Fixture &f, const char *report, const QList<QStringList> &values) {
    auto h = f.host(report);
    EXPECT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    for (const QStringList &v : values) EXPECT_TRUE(h->setValue(v[0], v[1], v.value(2))) << v.join(' ').toStdString() << h->lastError().toStdString();
    EXPECT_TRUE(h->run()) << h->lastError().toStdString();
    return h->result();
}

// "kind|cost item|item amount|line amount" per row, in the report's order.
QStringList ledgerLines(const reports::ReportResult &r) {
    QStringList out;
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[r.columnIndex("datatype")].toInt())
                   .arg(row[r.columnIndex("cFXCode")].toString())
                   .arg(row[r.columnIndex("iItemPrice")].toDouble())
                   .arg(row[r.columnIndex("iPrice")].toDouble());
    return out;
}

TEST(ItemLedger, ThePeriodRule) {
    struct Case {
        const char *fxStart, *qvStart, *first, *last;
        int closed;
        bool ok;
        int startMonth, endMonth;
        const char *startDate, *endDate;
        bool fromQc;
        int qcMonth;
    };
    const Case cases[] = {
        // itemized from January: the ledger's own opening; month ends up to the first open month
        {"2026-01-01", "2025-01-01", "", "", 2, true, 1, 3, "2026-01-01", "2026-12-31", false, 0},
        // itemized from April, costing earlier: the copy tables' opening
        {"2026-04-01", "2025-01-01", "", "", 5, true, 4, 6, "2026-04-01", "2026-12-31", true, 4},
        // itemized and costing both from April: the ledger's opening
        {"2026-04-01", "2026-04-01", "", "", 0, true, 4, 4, "2026-04-01", "2026-12-31", false, 4},
        // a first date before the itemized start keeps its date but starts at the start month
        {"2026-04-01", "2025-01-01", "2026-02-10", "", 0, true, 4, 4, "2026-02-10", "2026-12-31", true, 4},
        // a first date of an earlier year starts at the start month
        {"2026-01-01", "2025-01-01", "2025-06-01", "", 0, true, 1, 1, "2025-06-01", "2026-12-31", false, 0},
        // a last date: the walk stops at it
        {"2026-01-01", "2025-01-01", "", "2026-02-15", 5, true, 1, 2, "2026-01-01", "2026-02-15", false, 0},
        // a last date after the year is the year's last day
        {"2026-01-01", "2025-01-01", "", "2027-02-01", 1, true, 1, 2, "2026-01-01", "2026-12-31", false, 0},
        // no ledger: a first date after the year, a last date before it, no itemized month
        {"2026-01-01", "2025-01-01", "2027-01-05", "", 0, false, 0, 0, "", "", false, 0},
        {"2026-01-01", "2025-01-01", "", "2025-12-01", 0, false, 0, 0, "", "", false, 0},
        {"2027-01-01", "2025-01-01", "", "", 0, false, 0, 0, "", "", false, 0},
    };
    Fixture f;
    db::Connection &c = f.c();
    testdb::insert(c, "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"cValue", "1"}, {"iYear", 2026}});
    for (const Case &k : cases) {
        fxtest::option(c, "Qv", "dFxStartDate", k.fxStart);
        fxtest::option(c, "Qv", "dQvStartDate", k.qvStart);
        c.execute("DELETE FROM Dz_mend WHERE iYear = 2026");
        for (int m = 1; m <= k.closed; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", 1}});
        foldview::LedgerPeriod p;
        const std::string at = std::string(k.fxStart) + " " + k.first + " " + k.last;
        ASSERT_EQ(foldview::clsFXDetail::GetLedgerPeriod(c, 2026, QDate::fromString(k.first, Qt::ISODate), QDate::fromString(k.last, Qt::ISODate), p),
                  k.ok)
            << at;
        if (!k.ok) continue;
        EXPECT_EQ(p.startMonth, k.startMonth) << at;
        EXPECT_EQ(p.endMonth, k.endMonth) << at;
        EXPECT_EQ(p.startDate, QDate::fromString(k.startDate, Qt::ISODate)) << at;
        EXPECT_EQ(p.endDate, QDate::fromString(k.endDate, Qt::ISODate)) << at;
        EXPECT_EQ(p.fromQc, k.fromQc) << at;
        if (k.fromQc) EXPECT_EQ(p.qcMonth, k.qcMonth) << at;
    }
    // an itemized opening that is not finished gives no ledger
    c.execute("DELETE FROM AccInformation_Year");
    foldview::LedgerPeriod p;
    EXPECT_FALSE(foldview::clsFXDetail::GetLedgerPeriod(c, 2026, {}, {}, p));
}

TEST(ItemLedger, OpeningLinesWithTheirItemsAndMonthEnds) {
    Fixture f;
    prepare(f);
    // an opening row without a posting date still counts in the last month's end
    f.c().execute("UPDATE Qv_Subsidiary SET dKeepDate = NULL WHERE cVouType = '34'");
    const reports::ReportResult r = runReport(f, "item-ledger", {{"iYear", "2026"}, {"cWhCode", "01"}, {"cInvCode", "A1"}});
    // opening per item, January's receipt and February's issue with their items, month ends up to
    // March (the first open month)
    EXPECT_EQ(ledgerLines(r), (QStringList{"0|0101F1|60|100", "0|02F2|40|100", "1|0101F1|30|55", "1|02F2|25|55", "2|0101F1|90|155",
                                           "2|02F2|65|155", "1|0101F1|24|40", "1|02F2|16|40", "2|0101F1|66|115", "2|02F2|49|115",
                                           "2|0101F1|66|115", "2|02F2|49|115"}));
    // one number per line; the items of a line share it
    const int no = r.columnIndex("RowNo");
    EXPECT_EQ(r.rows[0][no], r.rows[1][no]);
    EXPECT_EQ(r.rows[2][no], r.rows[3][no]);
    EXPECT_NE(r.rows[1][no], r.rows[2][no]);
    // names, the voucher number, the opening's unit cost
    EXPECT_EQ(r.rows[2][r.columnIndex("cVouType")].toString(), "采购入库单");
    EXPECT_EQ(r.rows[2][r.columnIndex("cPZCode")].toString(), "记 12");
    EXPECT_EQ(r.rows[6][r.columnIndex("cVouType")].toString(), "销售出库单");
    EXPECT_DOUBLE_EQ(r.rows[0][r.columnIndex("iCost")].toDouble(), 10);
    EXPECT_EQ(r.rows[4][r.columnIndex("cPZdigest")].toString(), "1 月末结存");
    EXPECT_EQ(r.rows[0][r.columnIndex("cPZdigest")].toString(), "期初结存");
    EXPECT_DOUBLE_EQ(r.rows[2][r.columnIndex("iQuantity")].toDouble(), 5);
    EXPECT_DOUBLE_EQ(r.rows[6][r.columnIndex("iItemQuantity")].toDouble(), 4);

    // a first date in February: January's receipt joins the opening; a last date in February
    // ends with its month end by date
    EXPECT_EQ(ledgerLines(runReport(f, "item-ledger", {{"iYear", "2026"}, {"cWhCode", "01"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-02-01", "2026-02-09"}})),
              (QStringList{"0|0101F1|90|155", "0|02F2|65|155", "2|0101F1|90|155", "2|02F2|65|155"}));
    // another warehouse under the warehouse basis: nothing
    EXPECT_EQ(ledgerLines(runReport(f, "item-ledger", {{"iYear", "2026"}, {"cWhCode", "99"}, {"cInvCode", "A1"}})), QStringList{});
}

TEST(ItemLedger, OpeningFromTheCopyTablesAndTheMonthEndsAfterIt) {
    Fixture f;
    prepare(f, 3);
    db::Connection &c = f.c();
    fxtest::option(c, "Qv", "dFxStartDate", "2026-02-01");
    fxtest::ledgerRow(c, {{"cVouType", "34"}, {"iMonth", 0}, {"cInvCode", "A1"}, {"dKeepDate", "2026-02-01"}, {"iAInQuantity", 15},
                          {"iAInPrice", 155}},
                      {{1, 15, 90}, {2, 15, 65}}, "Qv_Subsidiary_QC", "Qv_Subsidiary_QC_Item", "iSubQCID");
    const reports::ReportResult r = runReport(f, "item-ledger", {{"iYear", "2026"}, {"cWhCode", "01"}, {"cInvCode", "A1"}});
    // the items open from the copy tables; month ends add them to the ledger from February on,
    // the inventory's figures count the whole year's ledger
    EXPECT_EQ(ledgerLines(r), (QStringList{"0|0101F1|90|155", "0|02F2|65|155", "1|0101F1|24|40", "1|02F2|16|40", "2|0101F1|66|115",
                                           "2|02F2|49|115", "2|0101F1|66|115", "2|02F2|49|115", "2|0101F1|66|115", "2|02F2|49|115"}));
}

TEST(ItemLedger, NoLedgerGivesTheEmptyLayout) {
    Fixture f;
    prepare(f);
    const reports::ReportResult r = runReport(f, "item-ledger", {{"iYear", "2026"}, {"cWhCode", "01"}, {"cInvCode", "A1"}, {"dKeepDate", "2027-01-05", ""}});
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_LT(r.columnIndex("RowNo"), 0);
    EXPECT_GE(r.columnIndex("cDepName"), 0);
}

TEST(ItemLedger, FreeItemsAndBatchOnlyWhereTheInventoryChecksThem) {
    Fixture f;
    db::Connection &c = f.c();
    c.execute("UPDATE Inventory SET bCheckFree2 = 1 WHERE cInvCode = 'A1'");
    auto h = f.host("item-ledger");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    ASSERT_TRUE(h->setValue("cFree2", "红"));
    ASSERT_TRUE(h->setValue("cFree3", "大"));
    ASSERT_TRUE(h->setValue("cBatchQv", "B1"));
    std::array<bool, 11> flags{};
    foldview::SqlPart p = foldview::clsFXDetail::GetFreeItemCondition(c, "Inventory", "A1", *h->filter(), flags);
    EXPECT_EQ(p.sql, " AND 1 = 1 AND base.cFree2 = ?");
    EXPECT_EQ(p.values, db::Params{"红"});
    // nothing checked, or no such inventory: the bare condition
    for (const char *inv : {"B2", "ZZ"}) {
        p = foldview::clsFXDetail::GetFreeItemCondition(c, "Inventory", inv, *h->filter(), flags);
        EXPECT_EQ(p.sql, " AND 1 = 1") << inv;
        EXPECT_TRUE(p.values.isEmpty());
    }
    // a table name outside the archive's is refused
    EXPECT_THROW(foldview::clsFXDetail::GetFreeItemCondition(c, "Inventory; DROP", "A1", *h->filter(), flags), db::DbError);
}

TEST(ItemLedgerFilter, RefusalsByBasisAndInventoryFlags) {
    Fixture f;
    db::Connection &c = f.c();
    c.execute("UPDATE Inventory SET bCheckFree3 = 1 WHERE cInvCode = 'A1'");
    c.execute("UPDATE Inventory SET bCheckBatch = 1 WHERE cInvCode = 'B2'");
    struct Case {
        const char *basis, *inv, *wh, *dep, *key;
    };
    const Case cases[] = {
        {"按仓库核算", "ZZ", "", "", "Y6.Qv.Y671.00217"},  // the empty department does not matter
        {"按仓库核算", "ZZ", "01", "", ""},                 // no such inventory: no flags to require
        {"按部门核算", "ZZ", "", "", "Y6.Qv.Y671.00218"},
        {"按存货核算", "ZZ", "", "", ""},
        {"按存货核算", "A1", "", "", "Y6.Qv.Y671.00228"},   // free item 3 only, though 2 is empty too
        {"按存货核算", "B2", "", "", "Y6.Qv.DORVEL.00010"},
    };
    auto h = f.host("item-ledger");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    filter::FilterObject &flt = *h->filter();
    for (const Case &k : cases) {
        fxtest::option(c, "Qv", "cValueStyle", QString::fromUtf8(k.basis));
        flt.SetValue("cInvCode", k.inv);
        flt.SetValue("cWhCode", k.wh);
        flt.SetValue("cDepCode", k.dep);
        const auto r = foldview::clsFilterControl::refusal(flt, c, "001");
        EXPECT_EQ(r.first, QString::fromLatin1(k.key)) << k.basis << " " << k.inv;
        if (r.first == QLatin1String("Y6.Qv.Y671.00228")) EXPECT_EQ(r.second, flt.Item("cFree3")->caption());
    }
    // OK refused through the callback: the box says why and the dialog stays
    fxtest::option(c, "Qv", "cValueStyle", "按仓库核算");
    flt.SetValue("cWhCode", "");
    EXPECT_FALSE(h->confirm());
    EXPECT_EQ(h->lastError(), messages::text("Y6.Qv.Y671.00217"));
}

TEST(ItemLedgerFilter, YearsDefaultsTheBasisAndTheLookUps) {
    Fixture f(2025);
    db::Connection &c = f.c();
    for (int m = 1; m <= 12; ++m)
        testdb::insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2027}, {"iID", m}, {"dBegin", db::dateParam(QDate(2027, m, 1))},
                                        {"dEnd", db::dateParam(QDate(2027, m, 1).addMonths(1).addDays(-1))}, {"bIsDelete", 0}});
    host::Users::grantFunctions(c, QStringLiteral("demo"), {QStringLiteral("QvFX0203")});
    auto h = f.host("item-ledger");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    filter::FilterObject &flt = *h->filter();
    // 2025 has no itemized month; the login year is not offered, so the current period's year stands
    QStringList years;
    for (const auto &ch : flt.Item("iYear")->choiceCodes()) years << ch.code;
    EXPECT_EQ(years, (QStringList{"2026", "2027"}));
    EXPECT_EQ(foldview::clsFilterControl::GetFxYearList("001", c), "2026,2027");
    EXPECT_EQ(flt.GetValue("iYear"), "2026");
    EXPECT_EQ(flt.GetValue("ccatype"), "项目分类");
    EXPECT_EQ(h->viewClass().toLower(), "qv_fxdetail_fxclass");
    ASSERT_TRUE(h->setValue("ccatype", "成本项目"));
    EXPECT_EQ(h->viewClass().toLower(), "qv_fxdetail_fxdef");
    EXPECT_EQ(flt.LoginObj->AuthString(), "department=False,inventory=False,warehouse=False");
    // by warehouse: the department is off; a year of costing by inventory clears and turns off both
    EXPECT_TRUE(flt.Item("cWhCode")->enabled);
    EXPECT_FALSE(flt.Item("cDepCode")->enabled);
    ASSERT_TRUE(h->setValue("cWhCode", "01"));
    fxtest::option(c, "Qv", "cValueStyle", "按存货核算");
    ASSERT_TRUE(h->setValue("iYear", "2026"));
    EXPECT_FALSE(flt.Item("cWhCode")->enabled);
    EXPECT_EQ(flt.GetValue("cWhCode"), "");
    // the class narrows the inventories, the inventory the batches; clearing it lifts that
    ASSERT_TRUE(h->setValue("cInvCCode", "01"));
    EXPECT_EQ(flt.Item("cInvCode")->referenceCondition().values, db::Params{"01%"});
    ASSERT_TRUE(h->setValue("cInvCode", "A1"));
    EXPECT_EQ(flt.Item("cBatchQv")->referenceCondition().values, db::Params{"A1"});
    ASSERT_TRUE(h->setValue("cInvCode", ""));
    EXPECT_TRUE(flt.Item("cBatchQv")->referenceCondition().isEmpty());
}

void ledgerFilter(Fixture &, reports::ReportHost &h) {
    ASSERT_TRUE(h.setValue("cWhCode", "01"));
    ASSERT_TRUE(h.setValue("cInvCode", "A1"));
}
void prepareDefault(Fixture &f) { prepare(f); }
void noValues(Fixture &, reports::ReportHost &) {}

TEST(ItemLedger, AFailureAtAnEarlyStatementOfTheRunLeavesNothing) { fxtest::failEachStatement("item-ledger", false, ledgerFilter, prepareDefault); }
TEST(ItemLedger, AFailureAtALateStatementOfTheRunLeavesNothing) { fxtest::failEachStatement("item-ledger", true, ledgerFilter, prepareDefault); }
TEST(ItemTransactions, AFailureAtAnyStatementOfTheRunLeavesNothing) {
    fxtest::failEachStatement("item-transactions", false, noValues, prepareDefault);
    fxtest::failEachStatement("item-transactions", true, noValues, prepareDefault);
}

// ---- the transaction list ------------------------------------------------------------------

// "type|cost item|item in|item out" per row, sorted.
QStringList listLines(const reports::ReportResult &r) {
    QStringList out;
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[r.columnIndex("cVouType")].toString(), row[r.columnIndex("cfxCode")].toString())
                   .arg(row[r.columnIndex("iItemInPrice")].toDouble())
                   .arg(row[r.columnIndex("iItemOutPrice")].toDouble());
    out.sort();
    return out;
}

TEST(ItemTransactions, LinesWithTheirItemsAndWhatIsLeftOut) {
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    // left out: an estimate, direct shipment, an empty receipt adjustment, a line before the first date
    fxtest::ledgerRow(c, {{"cVouType", "33"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-20"}, {"iAInPrice", 5}}, {});
    fxtest::ledgerRow(c, {{"cVouType", "01"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-20"}, {"cBusType", "直运采购"}, {"iAInPrice", 5}}, {});
    fxtest::ledgerRow(c, {{"cVouType", "20"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-20"}, {"iAInPrice", 0}}, {});
    fxtest::ledgerRow(c, {{"cVouType", "20"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-21"}, {"iDebitDifCost", 3}}, {});
    fxtest::ledgerRow(c, {{"cVouType", "01"}, {"cInvCode", "A1"}, {"dKeepDate", "2025-12-20"}, {"iYear", 2025}, {"iMonth", 12}, {"iAInPrice", 5}}, {});
    fxtest::option(c, "Qv", "dQvFirstDate", "2026-01-01");
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.Bustype"}, {"EnumCode", "普通采购"}, {"LocaleId", "2052"}, {"EnumName", "采购(名)"}});
    const reports::ReportResult r = runReport(f, "item-transactions", {});
    EXPECT_EQ(listLines(r), (QStringList{"01|F1|30|0", "01|F2|25|0", "01|F3|20|0", "01|F3|9|0", "20||0|0", "32|F1|0|24", "32|F2|0|16"}));
    for (const auto &row : r.rows) {
        if (row[r.columnIndex("cVouType")].toString() != "01" || row[r.columnIndex("cInvCode")].toString() != "A1") continue;
        EXPECT_EQ(row[r.columnIndex("PzNoId")].toInt(), 12);
        EXPECT_EQ(row[r.columnIndex("cBusType")].toString(), "采购(名)");
        EXPECT_EQ(row[r.columnIndex("cVouCode")].toString(), "RK001");
        EXPECT_DOUBLE_EQ(row[r.columnIndex("iUnitUsed")].toDouble(), 1);
        EXPECT_DOUBLE_EQ(row[r.columnIndex("iAInQuantity")].toDouble(), 5);
    }
    // voucher numbers by the filter's own item, dates and a warehouse list
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"PzNoId", "12"}})), (QStringList{"01|F1|30|0", "01|F2|25|0"}));
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"dKeepDate", "2026-02-01", "2026-02-28"}})), (QStringList{"32|F1|0|24", "32|F2|0|16"}));
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"cWhCode", "99"}})), (QStringList{"01|F3|9|0"}));
}

// The command line prints what the report's window shows for the same filter values, line for line.
TEST(ReportCommand, PrintsTheLedgerAndTheListAsTheirWindowsShowThem) {
    Fixture f;
    prepare(f);
    host::Users::grantFunctions(f.c(), QStringLiteral("demo"), {QStringLiteral("QvFX0203"), QStringLiteral("QvFX0204")});
    struct Case {
        const char *report;
        QList<QStringList> values;
        QStringList args;
    };
    const Case cases[] = {
        {"item-ledger", {{"iYear", "2026"}, {"cWhCode", "01"}, {"cInvCode", "A1"}}, {"--filter", "iYear=2026", "--filter", "cWhCode=01", "--filter", "cInvCode=A1"}},
        {"item-transactions", {{"dKeepDate", "2026-01-01", "2026-02-28"}}, {"--filter", "dKeepDate=2026-01-01..2026-02-28"}},
    };
    for (const Case &k : cases) {
        const reports::ReportResult r = runReport(f, k.report, k.values);
        EXPECT_GE(r.rows.size(), 4) << k.report;
        auto h = f.host(k.report);
        ASSERT_TRUE(h->prepareFilter());
        for (const QStringList &v : k.values) ASSERT_TRUE(h->setValue(v[0], v[1], v.value(2)));
        ASSERT_TRUE(h->run()) << h->lastError().toStdString();
        QString out, err;
        QTextStream o(&out), e(&err);
        ASSERT_EQ(cli::reportCommand(QStringList{"report", k.report, "--user", "demo"} + k.args, o, e,
                                     [&](const cli::BatchLoginArgs &, QString *) {
                                         auto l = std::make_unique<host::HostLogin>();
                                         l->Login(fxtest::handleOf(f.c()), "001", "2026", "demo", "pw", QDate(2026, 3, 15));
                                         return l;
                                     }),
                  0)
            << k.report << " " << err.toStdString();
        EXPECT_EQ(out, h->table().toText()) << k.report;
    }
}

TEST(ItemTransactions, ALineCountsOnceHoweverItsSplitIsStored) {
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    // two split rows of one detail at different unit costs
    fxtest::ledgerRow(c, {{"cVouType", "08"}, {"cInvCode", "B2"}, {"dKeepDate", "2026-01-25"}, {"iAInQuantity", 4}, {"iAInPrice", 50}},
                      {{1, 2, 20}, {1, 2, 30}});
    c.execute("UPDATE Qv_Subsidiary_Item SET iItemInCost = iItemInPrice / iItemInQuantity");
    const reports::ReportResult r = runReport(f, "item-transactions", {{"cVouType", "08"}});
    ASSERT_EQ(r.rows.size(), 1);
    const auto &row = r.rows[0];
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iAInQuantity")].toDouble(), 4);
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iAInPrice")].toDouble(), 50);
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iItemInQuantity")].toDouble(), 4);
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iIteminCost")].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iUnitCost")].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(row[r.columnIndex("iUnitUsed")].toDouble(), 1);
}

TEST(ItemTransactions, DocumentTypeVariants) {
    struct Case {
        QStringList codes;
        const char *sql;
        QStringList values;
    };
    const Case cases[] = {
        {{"011"}, " ((base.cVouType = ? AND base.bFlag = 1))", {"01"}},
        {{"01", "011"}, " (base.cVouType IN (?))", {"01"}},
        {{"01", "30", "701"}, " ((base.cVouType = ? AND base.bFlag <> 1) OR (base.cVouType = ? AND base.bFlag <> 1) OR (base.cVouType = ? AND base.bFlag = 1))",
         {"01", "30", "70"}},
        {{"32", "05", "08"}, " (base.cVouType IN (?, ?, ?, ?, ?))", {"32", "3201", "05", "06", "08"}},
        {{"25", "301"}, " (base.cVouType IN (?, ?) OR (base.cVouType = ? AND base.bFlag = 1))", {"25", "2501", "30"}},
        {{}, "", {}},
    };
    for (const Case &k : cases) {
        const foldview::SqlPart p = foldview::clsFXWt::voucherTypeCondition(k.codes);
        EXPECT_EQ(p.sql, QString::fromLatin1(k.sql)) << k.codes.join(',').toStdString();
        db::Params v;
        for (const QString &s : k.values) v << s;
        EXPECT_EQ(p.values, v) << k.codes.join(',').toStdString();
    }
    // on rows: an estimated receipt and a 3201 issue
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    fxtest::ledgerRow(c, {{"cVouType", "01"}, {"bFlag", 1}, {"cInvCode", "B2"}, {"dKeepDate", "2026-01-26"}, {"iAInPrice", 7}}, {});
    fxtest::ledgerRow(c, {{"cVouType", "3201"}, {"bRdFlag", 0}, {"cInvCode", "B2"}, {"dKeepDate", "2026-01-26"}, {"iAOutPrice", 7}}, {});
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"cVouType", "011"}})), QStringList{"01||0|0"});
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"cVouType", "32"}})), (QStringList{"3201||0|0", "32|F1|0|24", "32|F2|0|16"}));
}

TEST(ItemTransactions, BusinessTypesClassesAndTheKeysItTakes) {
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    c.execute("UPDATE Qv_Subsidiary SET cBusType = '委托', cCusCode = 'C1' WHERE cVouType = '32'");
    testdb::insert(c, "Customer", {{"cCusCode", "C1"}, {"cCusName", "甲"}, {"cCCCode", "K1"}});
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.Bustype"}, {"EnumCode", "委托"}, {"LocaleId", "1033"}, {"EnumName", "Consignment sales, long name"}});
    // consignment sales take the rows of the short type
    EXPECT_EQ(listLines(runReport(f, "item-transactions", {{"cBusType", "委托代销"}})), (QStringList{"32|F1|0|24", "32|F2|0|16"}));
    // a class without range: its prefix; an empty class with a second value: every row with a class
    EXPECT_EQ(runReport(f, "item-transactions", {{"Customer.cCCCode", "K"}}).rows.size(), 2);
    EXPECT_EQ(runReport(f, "item-transactions", {{"Customer.cCCCode", "", "Z"}}).rows.size(), 2);
    // a code key with an empty value but a second one: only rows with an empty code
    EXPECT_EQ(runReport(f, "item-transactions", {{"Customer.cCusCode", "", "Z"}}).rows.size(), 0);
    // English names of the business types
    f.session->setLanguageRegion("en-us");
    const reports::ReportResult en = runReport(f, "item-transactions", {{"cVouType", "32"}});
    ASSERT_FALSE(en.rows.isEmpty());
    EXPECT_EQ(en.rows[0][en.columnIndex("cBusType")].toString(), "Consignment sales, long name");
    // a key the list cannot turn into a ledger column is refused before anything runs
    filter::FilterDefinition odd = *filter::findDefinition(filter::ItemTransactionsId);
    odd.items.append({"iAInPrice", "Y6.Qv.Flt.Rpt.cInvCode", filter::ItemKind::Text, {}, true, "base.iAInPrice", {}});
    filter::FilterObject flt(odd);
    flt.SetValue("iAInPrice", "1");
    QStringList types;
    try {
        foldview::clsFXWt::filterCondition(flt, types);
        ADD_FAILURE() << "an unknown key was taken";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains("iAInPrice")) << e.text().toStdString();
    }
}

TEST(ItemTransactionsFilter, ChoicesAndTheItemsByBasis) {
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    fxtest::option(c, "Qv", "cValueStyle", "按仓库核算");
    auto h = f.host("item-transactions");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    filter::FilterObject &flt = *h->filter();
    const auto bus = flt.Item("cBusType")->choiceCodes();
    EXPECT_EQ(bus.size(), 41);
    EXPECT_EQ(bus[7].code, "直运出口发票");
    // by warehouse: the department hides; by inventory too
    EXPECT_TRUE(flt.Item("cWhCode")->visible);
    EXPECT_FALSE(flt.Item("cDepCode")->visible);
    // the document types of the edition, with the six fixed rows
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.BillforVch"}, {"EnumCode", "采购入库单"}, {"LocaleId", "2052"}, {"EnumName", "采购入库单"}});
    testdb::insert(c, "VouchType", {{"cVouchType", "10"}, {"cVouchName", "产成品入库单"}});
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.BillforVch"}, {"EnumCode", "产成品入库单"}, {"LocaleId", "2052"}, {"EnumName", "产成品入库单"}});
    for (bool industrial : {true, false}) {
        const filter::SqlFragment q = foldview::clsWtFilterControl::voucherTypeQuery("zh-CN", industrial);
        QStringList codes;
        for (const auto &row : c.query(q.sql, q.values).rows()) codes << row.value(0).toString();
        const QStringList want = industrial ? QStringList{"01", "011", "10", "30", "301", "70", "701"} : QStringList{"01", "011", "30", "301", "70", "701"};
        EXPECT_EQ(codes, want);
    }
    // a class narrows its look-up; clearing it lifts that
    ASSERT_TRUE(h->setValue("Inventory.cInvCCode", "01"));
    EXPECT_EQ(flt.Item("Inventory.cInvCode")->referenceCondition().values, db::Params{"01"});
    ASSERT_TRUE(h->setValue("Inventory.cInvCCode", ""));
    EXPECT_TRUE(flt.Item("Inventory.cInvCode")->referenceCondition().isEmpty());
    ASSERT_TRUE(h->setValue("Vendor.cVCCode", "V"));
    EXPECT_EQ(flt.Item("Vendor.cVenCode")->referenceCondition().values, db::Params{"V"});
}

// ---- the drill -----------------------------------------------------------------------------

struct Recorder : suite::ViewerOpeners {
    QStringList calls;
    bool ShowVoucher(db::ConnectionPtr, const QString &, const QString &type, const QString &key, bool byId,
                     std::shared_ptr<host::HostLogin>) override {
        calls << QStringLiteral("voucher %1 %2 %3").arg(type, key, byId ? QStringLiteral("id") : QStringLiteral("code"));
        return true;
    }
    bool ShowDifVouchs(db::ConnectionPtr, bool, const QString &, const QString &code) override {
        calls << "dif " + code;
        return true;
    }
    bool ShowCostJustVouch(db::ConnectionPtr, const QString &code, QObject *, const QString &, bool) override {
        calls << "costjust " + code;
        return true;
    }
    bool ShowProJust(const QString &code, QObject *) override {
        calls << "projust " + code;
        return true;
    }
};

TEST(ItemDrill, TargetsByTypeAndByMark) {
    Fixture f;
    prepare(f);
    db::Connection &c = f.c();
    db::setSessionLocaleId(c, 2052);
    testdb::insert(c, "Qv_EnSubsidiary", {{"iYear", 2025}, {"iMonth", 3}, {"cPZID", "EN-1"}});
    struct Case {
        const char *action, *type, *busType, *mark;
        QString expect;
    };
    const Case cases[] = {
        {"Vouch", "出库调整单", "分项调整", "", "1 21 A-9"},
        {"Vouch", "21", "其他", "", "2 21 A-9"},
        {"Vouch", "红字回冲单", "", "", "3 24 77"},
        {"Vouch", "35", "", "", "4 35 A-9"},
        {"Vouch", "22", "", "", "5 22 A-9"},
        {"Vouch", "01", "", "", "3 01 5"},
        {"vouch", "01", "", "QV-1", "6  QV-1 2026"},
        {"Link", "01", "", "EN-1", "6  EN-1 2025"},
        {"Pz", "01", "", "NONE", "6  NONE 2026"},
        {"Pz", "01", "", "", "7  "},
        {"Pz", "", "", "QV-1", "0  "},
    };
    for (const Case &k : cases) {
        reports::ReportArgs e;
        e.Login = f.session;
        e.Action = k.action;
        e.RelateData = reports::ReportRow({"cVouType", "cVouCode", "iPZID", "ID", "cBusType", "cPZID"},
                                          {QString::fromUtf8(k.type), "A-9", "5", 77, QString::fromUtf8(k.busType), k.mark});
        const foldview::DrillTarget t = foldview::drillTarget(e, c, "ID");
        const QString got = QStringLiteral("%1 %2 %3").arg(static_cast<int>(t.kind)).arg(t.typeCode, t.key) + (t.year ? QStringLiteral(" %1").arg(t.year) : QString());
        EXPECT_EQ(got, k.expect) << k.action << " " << k.type;
    }
}

TEST(ItemDrill, RowsOfBothReportsOpenTheirDocumentsThroughTheOpeners) {
    Fixture f;
    prepare(f);
    auto rec = std::make_shared<Recorder>();
    suite::ViewerOpeners::install(rec);
    struct Reset {
        ~Reset() { suite::ViewerOpeners::install({}); }
    } reset;
    auto ledger = f.host("item-ledger");
    ASSERT_TRUE(ledger->prepareFilter());
    ASSERT_TRUE(ledger->setValue("cWhCode", "01"));
    ASSERT_TRUE(ledger->setValue("cInvCode", "A1"));
    ASSERT_TRUE(ledger->run()) << ledger->lastError().toStdString();
    // the January receipt's row: the document by the name's code, then no voucher on the issue
    ASSERT_TRUE(ledger->drill("Vouch", 2));
    ASSERT_TRUE(ledger->drill("Pz", 6));
    EXPECT_EQ(ledger->lastNotice().text, messages::text("Y6.Qv.DORVEL.02787"));
    ASSERT_TRUE(ledger->drill("Vouch", 0));  // an opening row opens nothing
    auto list = f.host("item-transactions");
    ASSERT_TRUE(list->prepareFilter());
    ASSERT_TRUE(list->setValue("cVouType", "32"));
    ASSERT_TRUE(list->run()) << list->lastError().toStdString();
    ASSERT_TRUE(list->drill("Vouch", 0));
    EXPECT_EQ(rec->calls, (QStringList{"voucher 01 7 id", "voucher 32  id"}));
}

} // namespace

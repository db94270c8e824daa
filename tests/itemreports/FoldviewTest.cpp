#include "FoldviewFixture.h"
#include "Failpoint.h"
#include "itemreports/clsSFCFilterControl.h"
#include "itemreports/clsSFC_Item.h"


#include <gtest/gtest.h>

#include <map>

namespace {

using fxtest::Fixture;

// Sums of a result column per key made of other columns ("F1|2" for cFXCode and iState).
std::map<QString, double> sums(const reports::ReportResult &r, const QStringList &keyColumns, const QString &column) {
    std::map<QString, double> out;
    const int v = r.columnIndex(column);
    EXPECT_GE(v, 0) << column.toStdString();
    for (const auto &row : r.rows) {
        QStringList key;
        for (const QString &k : keyColumns) key << row[r.columnIndex(k)].toString();
        out[key.join(QLatin1Char('|'))] += row[v].toDouble();
    }
    return out;
}
double total(const reports::ReportResult &r, const QString &column) {
    double t = 0;
    for (const auto &row : r.rows) t += row[r.columnIndex(column)].toDouble();
    return t;
}

// Runs a report with the values given (key, value[, upper]); fails the test when refused.
reports::ReportResult run(Fixture &f, const char *report, const QList<QStringList> &values) {
    auto h = f.host(report);
    EXPECT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    for (const QStringList &v : values) EXPECT_TRUE(h->setValue(v[0], v[1], v.value(2))) << v.join(' ').toStdString() << h->lastError().toStdString();
    EXPECT_TRUE(h->run()) << h->lastError().toStdString();
    EXPECT_EQ(fxtest::leftTables(f.c()), QStringList());
    return h->result();
}

TEST(ItemSummary, CostItemsBesideTheLedgersFigures) {
    Fixture f;
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}});
    // item figures per cost item and state: opening, receipt, issue, balance per posting date
    using M = std::map<QString, double>;
    EXPECT_EQ(sums(r, {"cFXCode", "iState"}, "iMoney"),
              (M{{"F1|1", 60}, {"F1|2", 30}, {"F1|3", 24}, {"F1|4", 66}, {"F2|1", 40}, {"F2|2", 25}, {"F2|3", 16}, {"F2|4", 49},
                 {"F3|2", 20}, {"F3|4", 20}}));
    // the ledger's figures stand on the rows of the smallest item code of their group; the row of
    // the unknown warehouse is outside a report that names no warehouse
    EXPECT_EQ(sums(r, {"cInvCode", "cFXCode"}, "iInMoney"), (M{{"A1|F1", 55}, {"A1|F2", 0}, {"B2|F3", 20}}));
    EXPECT_DOUBLE_EQ(total(r, "iQcMoney"), 100);
    EXPECT_DOUBLE_EQ(total(r, "iOutMoney"), 40);
    EXPECT_DOUBLE_EQ(total(r, "iQmMoney"), 135);
    // state texts and names from their tables
    const int st = r.columnIndex("cState"), name = r.columnIndex("cInvName"), unit = r.columnIndex("cUnitName");
    ASSERT_FALSE(r.rows.isEmpty());
    QSet<QString> states;
    for (const auto &row : r.rows) states << row[st].toString();
    EXPECT_EQ(states, (QSet<QString>{"期初", "收入", "发出", "结存"}));
    EXPECT_EQ(r.rows[0][unit].toString(), "件");
    EXPECT_FALSE(r.rows[0][name].toString().isEmpty());
}

// The run sums the ledger rows by their codes before it joins the names: codes without their
// archive row still fall in one row of empty names, and an opening-type row posted in a month
// counts as an opening and as a movement, as when the rows are grouped by the names at once.
TEST(ItemSummary, SumsByCodesKeepTheGroupsOfTheNames) {
    Fixture f;
    for (const auto &[code, qty, money] : {std::tuple{"X1", 1, 7}, {"X2", 2, 8}})
        fxtest::ledgerRow(f.c(), {{"cVouType", "01"}, {"iMonth", 4}, {"cInvCode", code}, {"dKeepDate", "2026-04-02"}, {"iAInQuantity", qty},
                                  {"iAInPrice", money}},
                          {{1, double(qty), double(money)}});
    fxtest::ledgerRow(f.c(), {{"cVouType", "34"}, {"iMonth", 3}, {"cInvCode", "B2"}, {"dKeepDate", "2026-03-07"}, {"iAInQuantity", 3},
                              {"iAInPrice", 30}},
                      {{3, 3, 30}});
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}});
    const int inv = r.columnIndex("cInvCode"), state = r.columnIndex("iState"), money = r.columnIndex("iMoney"), in = r.columnIndex("iInMoney");
    int unnamed = 0;
    for (const auto &row : r.rows)
        if (row[inv].toString().isEmpty() && row[state].toInt() == 2) {
            ++unnamed;
            EXPECT_DOUBLE_EQ(row[money].toDouble(), 15);
            EXPECT_DOUBLE_EQ(row[in].toDouble(), 15);
        }
    EXPECT_EQ(unnamed, 1);
    const auto byItem = sums(r, {"cFXCode", "iState"}, "iMoney");
    EXPECT_DOUBLE_EQ(byItem.at("F3|1"), 30);
    EXPECT_DOUBLE_EQ(byItem.at("F3|2"), 50);
    EXPECT_DOUBLE_EQ(byItem.at("F3|4"), 80);
    EXPECT_DOUBLE_EQ(total(r, "iQcMoney"), 130);
}

// Ledger rows that differ in nothing but a free item or a custom field are groups of their own,
// each row of the report with its own values and the figures of its own rows.
TEST(ItemSummary, RowsApartOnlyByAFreeItemOrCustomFieldStayApart) {
    Fixture f;
    for (const auto &[free, define, money] : {std::tuple{"", "", 7}, {"red", "", 8}, {"", "x", 9}, {"red", "", 10}}) {
        testdb::Row row = {{"cVouType", "01"}, {"iMonth", 4}, {"cInvCode", "A1"}, {"dKeepDate", "2026-04-02"}, {"iAInQuantity", 1},
                           {"iAInPrice", money}};
        if (*free) row.emplace_back("cFree1", free);
        if (*define) row.emplace_back("cDefine22", define);
        fxtest::ledgerRow(f.c(), row, {{3, 1, double(money)}});
    }
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}});
    using M = std::map<QString, double>;
    const QStringList key = {"cInvCode", "cFXCode", "cFree1", "cDefine22", "iState"};
    const auto item = sums(r, key, "iMoney"), ledger = sums(r, key, "iInMoney");
    for (const auto &[k, v] : M{{"A1|F3|||2", 7}, {"A1|F3|red||2", 18}, {"A1|F3||x|2", 9}}) {
        EXPECT_DOUBLE_EQ(item.at(k), v) << k.toStdString();
        EXPECT_DOUBLE_EQ(ledger.at(k), v) << k.toStdString();
    }
}

TEST(ItemSummary, ClassesRollUpToTheChosenGrade) {
    Fixture f;
    using M = std::map<QString, double>;
    // F1's class 0101 lies under 01; F2's class 02 and F3's class 01 stand at grade 1
    EXPECT_EQ(sums(run(f, "item-summary", {{"cModal", "0"}, {"iGrade", "1"}}), {"cFXCode", "iState"}, "iMoney"),
              (M{{"01|1", 60}, {"01|2", 50}, {"01|3", 24}, {"01|4", 86}, {"02|1", 40}, {"02|2", 25}, {"02|3", 16}, {"02|4", 49}}));
    // at grade 2 a class above the grade shows itself
    const auto g2 = sums(run(f, "item-summary", {{"cModal", "0"}, {"iGrade", "2"}}), {"cFXCode", "cFXName"}, "iMoney");
    EXPECT_EQ(g2.count("0101|主材"), 1u);
    EXPECT_EQ(g2.count("02|人工"), 1u);
    EXPECT_EQ(g2.count("01|材料"), 1u);
}

TEST(ItemSummary, ExpenseDetailModeCarriesTheSplitInTheFourColumns) {
    Fixture f;
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "2"}});
    using M = std::map<QString, double>;
    EXPECT_EQ(sums(r, {"cFXCode"}, "iQcMoney"), (M{{"F1", 60}, {"F2", 40}, {"F3", 0}}));
    EXPECT_EQ(sums(r, {"cFXCode"}, "iInMoney"), (M{{"F1", 30}, {"F2", 25}, {"F3", 20}}));
    EXPECT_EQ(sums(r, {"cFXCode"}, "iOutMoney"), (M{{"F1", 24}, {"F2", 16}, {"F3", 0}}));
    EXPECT_EQ(sums(r, {"cFXCode"}, "iQmMoney"), (M{{"F1", 66}, {"F2", 49}, {"F3", 20}}));
}

TEST(ItemSummary, HavingDecidesPerWarehouseAndInventory) {
    Fixture f;
    struct Case {
        QList<QStringList> values;
        QStringList inventories;
    };
    const Case cases[] = {
        {{{"cFSType", "3"}}, {"B2"}},                        // receipts without issues
        {{{"cFSType", "1"}}, {"A1", "B2"}},                  // any movement
        {{{"cFSType", "2"}}, {}},                            // no movement
        {{{"cJudgeMoney", "0"}}, {"A1", "B2"}},              // balance above zero
        {{{"cJudgeMoney", "12"}}, {}},                       // zero or below
        {{{"cFSType", "4"}, {"cJudgeQuantity", "0"}}, {}},   // issues only, and above zero
        {{{"cModal", "2"}, {"cJudgeCost", "0"}}, {"A1", "B2"}},  // mode 2: per result row
    };
    auto h = f.host("item-summary");
    ASSERT_TRUE(h->prepareFilter());
    for (const Case &c : cases) {
        QList<QStringList> values = {{"cModal", "1"}};
        values += c.values;
        for (const QStringList &v : values) ASSERT_TRUE(h->setValue(v[0], v[1])) << h->lastError().toStdString();
        ASSERT_TRUE(h->run()) << h->lastError().toStdString();
        QStringList inv;
        for (const auto &[k, v] : sums(h->result(), {"cInvCode"}, "iQmMoney")) inv << k;
        EXPECT_EQ(inv, c.inventories) << values.last().join('=').toStdString();
        for (const QStringList &v : c.values) ASSERT_TRUE(h->setValue(v[0], ""));
        EXPECT_EQ(h->result().rows.isEmpty(), c.inventories.isEmpty());
    }
    // the statistics type is written into every row
    const reports::ReportResult typed = run(f, "item-summary", {{"cModal", "1"}, {"cFSType", "3"}});
    for (const auto &row : typed.rows) EXPECT_EQ(row[typed.columnIndex("cFSType")].toString(), "3");
}

TEST(ItemSummary, AnEarlierLowerDateTurnsMovementsIntoOpenings) {
    Fixture f;
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}, {"dKeepDate", "2026-02-01", ""}});
    EXPECT_DOUBLE_EQ(total(r, "iQcMoney"), 155);  // opening and the January receipt
    EXPECT_DOUBLE_EQ(total(r, "iInMoney"), 20);
    EXPECT_DOUBLE_EQ(total(r, "iOutMoney"), 40);
    using M = std::map<QString, double>;
    EXPECT_EQ(sums(r, {"cFXCode", "iState"}, "iMoney"),
              (M{{"F1|1", 90}, {"F1|3", 24}, {"F1|4", 66}, {"F2|1", 65}, {"F2|3", 16}, {"F2|4", 49}, {"F3|2", 20}, {"F3|4", 20}}));
    // an upper date leaves the later rows out; an issue before the lower date turns negative
    const reports::ReportResult u = run(f, "item-summary", {{"cModal", "1"}, {"dKeepDate", "2026-03-01", "2026-02-28"}});
    EXPECT_EQ(sums(u, {"cFXCode", "iState"}, "iMoney"), (M{{"F1|1", 66}, {"F1|4", 66}, {"F2|1", 49}, {"F2|4", 49}}));
}

TEST(ItemSummary, AnItemizedStartAfterTheCostingStartTakesTheCopyOpening) {
    Fixture f;
    db::Connection &c = f.c();
    fxtest::option(c, "Qv", "dFxStartDate", "2026-03-01");
    fxtest::ledgerRow(c, {{"cVouType", "34"}, {"iMonth", 0}, {"cInvCode", "A1"}, {"dKeepDate", "2026-03-01"}, {"iAInQuantity", 11},
                          {"iAInPrice", 111}},
                      {{1, 11, 111}}, "Qv_Subsidiary_QC", "Qv_Subsidiary_QC_Item", "iSubQCID");
    using M = std::map<QString, double>;
    // openings from the copy tables, movements from March on
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}});
    EXPECT_EQ(sums(r, {"cFXCode", "iState"}, "iMoney"), (M{{"F1|1", 111}, {"F1|4", 111}, {"F3|2", 20}, {"F3|4", 20}}));
    EXPECT_DOUBLE_EQ(total(r, "iQcMoney"), 111);
    // the start month 1, or a costing start at or after the itemized start, keeps the ledger's openings
    for (const auto &[fx, qv] : {std::pair{"2026-01-01", "2025-01-01"}, std::pair{"2026-03-01", "2026-03-01"}}) {
        fxtest::option(c, "Qv", "dFxStartDate", fx);
        fxtest::option(c, "Qv", "dQvStartDate", qv);
        EXPECT_DOUBLE_EQ(total(run(f, "item-summary", {{"cModal", "1"}}), "iQcMoney"), 100) << fx << " " << qv;
    }
}

TEST(ItemSummary, ValuesAreBoundAndRefusedBeforeTheRun) {
    Fixture f;
    // a quote in a code is data; blanks around codes go
    const reports::ReportResult r = run(f, "item-summary", {{"cModal", "1"}, {"cInvCode", " A1 \tB'2"}, {"cWhCode", "01"}});
    QStringList inv;
    for (const auto &[k, v] : sums(r, {"cInvCode"}, "iQmMoney")) inv << k;
    EXPECT_EQ(inv, QStringList{"A1"});
    // values of the wrong kind never reach a run
    struct Case {
        const char *key, *value;
    };
    for (const Case &c : {Case{"iYear", "20x6"}, Case{"cJudgeMoney", "5"}, Case{"cModal", "7"}}) {
        auto h = f.host("item-summary");
        ASSERT_TRUE(h->prepareFilter());
        EXPECT_FALSE(h->setValue(c.key, c.value)) << c.key;
        EXPECT_FALSE(h->run()) << c.key;
        EXPECT_TRUE(h->lastError().contains(QString::fromLatin1(c.value))) << h->lastError().toStdString();
    }
    // the provider refuses them too, when a filter carries them past the dialog
    EXPECT_THROW(foldview::clsSFC_Item::judgeGroup("cJudgeMoney", "9"), foldview::FilterRefused);
    EXPECT_EQ(foldview::clsSFC_Item::judgeGroup("cJudgeQuantity", "20"),
              "(SUM(COALESCE(iQmQuantity, 0)) > 0 OR SUM(COALESCE(iQmQuantity, 0)) < 0)");
    EXPECT_EQ(foldview::SummaryProvider::AppendHaving("", "c"), "HAVING c");
    EXPECT_EQ(foldview::SummaryProvider::AppendHaving("HAVING c", "d"), "HAVING c AND d");
    EXPECT_EQ(foldview::SummaryProvider::QuoteCodeList("01\t02 "), (QStringList{"01", "02"}));
}

void failEachStatement(const char *report, bool secondHalf) {
    fxtest::failEachStatement(report, secondHalf, [&](Fixture &, reports::ReportHost &h) {
        // the group-index table is part of this run
        if (QLatin1String(report) == QLatin1String("item-summary")) ASSERT_TRUE(h.setValue("cFSType", "1"));
    });
}

TEST(ItemSummary, AFailureAtAnEarlyStatementOfTheRunLeavesNothing) { failEachStatement("item-summary", false); }
TEST(ItemSummary, AFailureAtALateStatementOfTheRunLeavesNothing) { failEachStatement("item-summary", true); }
TEST(ItemIssueSummary, AFailureAtAnEarlyStatementOfTheRunLeavesNothing) { failEachStatement("item-issue-summary", false); }
TEST(ItemIssueSummary, AFailureAtALateStatementOfTheRunLeavesNothing) { failEachStatement("item-issue-summary", true); }

TEST(ItemIssueSummary, IssuesWithTheirSplitsByDocument) {
    Fixture f;
    db::Connection &c = f.c();
    testdb::insert(c, "VouchType", {{"cVouchType", "32"}, {"cVouchName", "销售出库单"}});
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", "销售出库单"}, {"LocaleId", 2052}, {"EnumName", "销售出库单"}});
    testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.Bustype"}, {"EnumCode", "普通销售"}, {"LocaleId", 2052}, {"EnumName", "普通销售(名)"}});
    const reports::ReportResult r = run(f, "item-issue-summary", {{"cModal", "1"}, {"cSource", "0"}, {"cVouType", "05\t32"}});
    using M = std::map<QString, double>;
    EXPECT_EQ(sums(r, {"cFXCode"}, "iFXMoney"), (M{{"", 0}, {"F1", 24}, {"F2", 16}}));
    EXPECT_EQ(sums(r, {"cFXCode"}, "iMoney"), (M{{"", 40}, {"F1", 0}, {"F2", 0}}));
    for (const auto &row : r.rows) {
        EXPECT_EQ(row[r.columnIndex("cVouType")].toString(), "销售出库单");
        EXPECT_EQ(row[r.columnIndex("cBusType")].toString(), "普通销售(名)");
        EXPECT_EQ(row[r.columnIndex("cVouCode")].toString(), "XS001");
        EXPECT_EQ(row[r.columnIndex("cworkprocode")].toString(), "007");
    }
    // the work process code compares as text: "7" is not "007"
    EXPECT_TRUE(run(f, "item-issue-summary", {{"cSource", "0"}}).rows.size() == 3);
    // a business type without a name in the language keeps its code
    c.execute("DELETE FROM Vx_Enum WHERE EnumType = 'Qv.Bustype'");
    const reports::ReportResult unnamed = run(f, "item-issue-summary", {{"cModal", "1"}, {"cSource", "0"}, {"cVouType", "05\t32"}});
    ASSERT_EQ(unnamed.rows.size(), r.rows.size());
    for (const auto &row : unnamed.rows) {
        EXPECT_EQ(row[r.columnIndex("cBusType")].toString(), "普通销售");
        EXPECT_EQ(row[r.columnIndex("cVouType")].toString(), "销售出库单");
    }
}

TEST(ItemIssueSummary, AnIssueOfTheInventoryCatalogueShowsItsInventorysClass) {
    Fixture f;
    db::Connection &c = f.c();
    testdb::insert(c, "InventoryClass", {{"cInvCCode", "01"}, {"cInvCName", "原材料"}});
    c.execute("UPDATE Qv_Subsidiary SET cItem_class = 'ch', cItemCName = 'x' WHERE cVouCode = 'XS001'");
    for (const char *mode : {"1", "2"}) {
        const reports::ReportResult r = run(f, "item-issue-summary", {{"cModal", mode}, {"cSource", "0"}});
        ASSERT_FALSE(r.rows.isEmpty()) << mode;
        for (const auto &row : r.rows) {
            EXPECT_EQ(row[r.columnIndex("cItemCCode")].toString(), "01") << mode;
            EXPECT_EQ(row[r.columnIndex("cItemCName")].toString(), "原材料") << mode;
        }
    }
}

TEST(ItemIssueSummary, TheSourceKeyChoosesTheSplitsAndLimitsTheIssues) {
    Fixture f;
    db::Connection &c = f.c();
    const int issue = c.scalar("SELECT AutoID FROM Qv_Subsidiary WHERE cVouCode = 'XS001'").toInt();
    testdb::insert(c, "Qv_Subsidiary_ItemOut", {{"iSubID", issue}, {"iItemID", 3}, {"bRdFlag", 0}, {"iItemOutQuantity", 4}, {"iItemOutPrice", 40}});
    using M = std::map<QString, double>;
    // empty: the handed-over splits, and only the issues they name
    EXPECT_EQ(sums(run(f, "item-issue-summary", {{"cModal", "1"}, {"cSource", ""}}), {"cFXCode"}, "iFXMoney"), (M{{"", 0}, {"F3", 40}}));
    // mode 0 rolls up the handed-over item too, mode 2 gives one row per split with its quantity
    EXPECT_EQ(sums(run(f, "item-issue-summary", {{"cModal", "0"}, {"cSource", "1"}}), {"cFXCode"}, "iFXMoney"), (M{{"", 0}, {"01", 40}}));
    EXPECT_EQ(sums(run(f, "item-issue-summary", {{"cModal", "2"}, {"cSource", "0"}}), {"cFXCode"}, "iQuantity"), (M{{"F1", 4}, {"F2", 4}}));
}

TEST(SummaryFilter, YearsDefaultsGradesAndTheViewClass) {
    Fixture f(2025);
    auto h = f.host("item-summary");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    filter::FilterObject &flt = *h->filter();
    // 2025 has no itemized month: not offered, and the current period's year is proposed
    QStringList years;
    for (const auto &ch : flt.Item("iYear")->choiceCodes()) years << ch.code;
    EXPECT_EQ(years, QStringList{"2026"});
    EXPECT_EQ(flt.GetValue("iYear"), "2026");
    EXPECT_EQ(flt.GetValue("cModal"), "0");
    EXPECT_EQ(flt.GetValue("bIncludeExpire"), "1");
    EXPECT_EQ(flt.Item("iGrade")->choiceCodes().size(), 2);
    EXPECT_EQ(flt.GetValue("iGrade"), "1");
    EXPECT_EQ(h->viewClass(), "cross");
    // the filter's login is a copy: the session keeps its own scope
    EXPECT_EQ(flt.LoginObj->AuthString(), "department=False,inventory=False,warehouse=False");
    EXPECT_NE(f.session->AuthString(), "department=False,inventory=False,warehouse=False");
    // by warehouse: the department item hides, the transfer option too
    EXPECT_TRUE(flt.Item("cWhCode")->visible);
    EXPECT_FALSE(flt.Item("cDepCode")->visible);
    EXPECT_FALSE(flt.Item("bIncludeTransVouch")->visible);
    struct Step {
        const char *modal, *view;
        bool grade;
    };
    for (const Step &s : {Step{"2", "ordin", false}, Step{"0", "cross", true}, Step{"1", "cross", false}}) {
        ASSERT_TRUE(h->setValue("cModal", s.modal));
        EXPECT_EQ(h->viewClass(), s.view) << s.modal;
        EXPECT_EQ(flt.Item("iGrade")->visible, s.grade) << s.modal;
    }
    // a class narrows the inventory look-up
    ASSERT_TRUE(h->setValue("cInvClass", "01"));
    EXPECT_EQ(flt.Item("cInvCode")->referenceCondition().values, db::Params{"01%"});
    // under costing by inventory both items hide and the transfer option shows
    fxtest::option(f.c(), "Qv", "cValueStyle", "按存货核算");
    ASSERT_TRUE(h->setValue("iYear", "2026"));
    EXPECT_FALSE(flt.Item("cWhCode")->visible);
    EXPECT_FALSE(flt.Item("cDepCode")->visible);
    EXPECT_TRUE(flt.Item("bIncludeTransVouch")->visible);
}

TEST(SummaryFilter, IssueTypesOfTheYear) {
    Fixture f;
    db::Connection &c = f.c();
    for (const auto &[code, name] : {std::pair{"32", "销售出库单"}, {"08", "其他出库单"}})
        testdb::insert(c, "VouchType", {{"cVouchType", code}, {"cVouchName", name}});
    for (const char *n : {"销售出库单", "其他出库单"})
        testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", n}, {"LocaleId", 2052}, {"EnumName", n}});
    for (const char *n : {"普通销售", "其他出库"})
        testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.Bustype"}, {"EnumCode", n}, {"LocaleId", 2052}, {"EnumName", n}});
    // a 3201 issue beside the 32 one: 32 alone is offered
    fxtest::ledgerRow(c, {{"cVouType", "3201"}, {"bRdFlag", 0}, {"cInvCode", "A1"}, {"cBusType", "普通销售"}, {"iAOutPrice", 1}}, {});
    auto h = f.host("item-issue-summary");
    ASSERT_TRUE(h->prepareFilter()) << h->lastError().toStdString();
    auto codes = [&](const char *key) {
        QStringList out;
        for (const auto &ch : h->filter()->Item(key)->choiceCodes()) out << ch.code + "=" + ch.name;
        return out;
    };
    EXPECT_EQ(codes("cVouType"), QStringList{"32=销售出库单"});
    EXPECT_EQ(codes("cBusType"), QStringList{"普通销售=普通销售"});
    EXPECT_EQ(h->filter()->GetValue("cSource"), "0");
    // a year without issues offers other issues alone
    ASSERT_TRUE(h->setValue("iYear", "2025"));
    EXPECT_EQ(codes("cVouType"), QStringList{"08=其他出库单"});
    EXPECT_EQ(codes("cBusType"), QStringList{"其他出库=其他出库"});
}

} // namespace


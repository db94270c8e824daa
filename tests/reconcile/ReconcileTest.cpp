#include "Failpoint.h"
#include "ReconcileFixture.h"
#include "ReportCommand.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterSrv.h"
#include "host/ComponentFactory.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsFilterControl.h"
#include "reconcile/clsSummary.h"
#include "reports/LinkReportOpener.h"

#include <gtest/gtest.h>

namespace {

using recontest::Fixture;
using recontest::Rows;

double num(const Rows &r, const char *code, const char *column) { return r.value(code).value(QString::fromLatin1(column).toLower()).toDouble(); }
bool isNull(const Rows &r, const char *code, const char *column) {
    return r.value(code).value(QString::fromLatin1(column).toLower()).isNull();
}

// The figures of March: costing side from the vouchered rows of the year, ledger side from the
// balances of period 1 (signed) and the movements, a ledger-only account absent, names of the year.
TEST(StockSummary, BothSidesOfAMonthPerAccount) {
    Fixture f;
    const Rows r = recontest::run(f, "recon-stock", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}});
    ASSERT_EQ(r.keys(), (QStringList{"1404", "1405", "1407", "1411"}));
    struct Case {
        const char *code, *column;
        double value;
    };
    const Case cases[] = {
        // 1405: opening Jan + Feb, March's receipt; the ledger misses 5.00 of it
        {"1405", "QvQcMoney", 70}, {"1405", "QvQcQuantity", 7}, {"1405", "QvDebitMoney", 50}, {"1405", "QvQmMoney", 120},
        {"1405", "DzQcMoney", 70}, {"1405", "DzQcQuantity", 7}, {"1405", "DzDebitMoney", 45}, {"1405", "DzQmMoney", 115},
        {"1405", "DIFDebitMoney", 5}, {"1405", "DIFQmMoney", 5}, {"1405", "bBanlanceMoney", 0}, {"1405", "bBanlanceQuantity", 1},
        // 1404: difference amounts only
        {"1404", "QvQcMoney", 4}, {"1404", "QvCreditMoney", 1}, {"1404", "QvQmMoney", 3}, {"1404", "DzQmMoney", 3},
        {"1404", "bBanlanceMoney", 1},
        // 1407: a credit opening is negative on both sides
        {"1407", "QvQcMoney", -30}, {"1407", "DzQcMoney", -30}, {"1407", "DzQcQuantity", -3}, {"1407", "DzDebitQuantity", 5},
        {"1407", "DIFDebitQuantity", -1}, {"1407", "bBanlanceMoney", 1}, {"1407", "bBanlanceQuantity", 0},
        // 1411: costing only: the difference is the costing figure, the ledger's closing 0
        {"1411", "QvDebitMoney", 7}, {"1411", "QvCreditMoney", 7}, {"1411", "DIFDebitMoney", 7}, {"1411", "DzQmMoney", 0},
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(num(r, c.code, c.column), c.value) << c.code << " " << c.column;
    EXPECT_TRUE(isNull(r, "1411", "DzQcMoney"));
    EXPECT_TRUE(isNull(r, "1411", "DzDebitMoney"));
    EXPECT_EQ(r["1405"]["ccode_name"].toString(), "库存商品");
    EXPECT_EQ(r["1405"]["imonth"].toString(), "2026.03");
    EXPECT_EQ(r["1405"]["cjudge"].toString(), "核对金额");
    EXPECT_EQ(r["1405"]["chidebanlance"].toString(), "否");
    EXPECT_EQ(r["1405"]["bdisunaccount"].toString(), "否");

    // two accounts chosen (blanks around them): those alone, on both sides
    const Rows two = recontest::run(f, "recon-stock", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}, {"cCode", " 1405\t1407 "}});
    EXPECT_EQ(two.keys(), (QStringList{"1405", "1407"}));
    // January: the opening is period 1's balance alone
    const Rows jan = recontest::run(f, "recon-stock", {{"iMonth", "2026.01"}, {"cHideBanlance", "0"}});
    EXPECT_DOUBLE_EQ(num(jan, "1405", "DzQcMoney"), 20);
    EXPECT_DOUBLE_EQ(num(jan, "1405", "DzDebitMoney"), 80);
    EXPECT_DOUBLE_EQ(num(jan, "1405", "QvDebitMoney"), 100);
    EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList());
}

TEST(StockSummary, HidingByWhatIsJudgedAndUnpostedLines) {
    Fixture f;
    struct Case {
        const char *judge, *unposted;
        QStringList shown;
    };
    const Case cases[] = {
        {"核对金额", "0", {"1405", "1411"}},             // 1407 agrees in amounts
        {"核对数量", "0", {"1407", "1411"}},             // 1405 agrees in quantities
        {"核对金额和数量", "0", {"1405", "1407", "1411"}},
        // the unposted line mends 1405's debit; last year's unposted line opens 1404 apart
        {"核对金额", "1", {"1404", "1411"}},
    };
    for (const Case &c : cases) {
        const Rows r = recontest::run(f, "recon-stock", {{"iMonth", "2026.03"}, {"cJudgeType", c.judge}, {"bDisUnAccount", c.unposted}});
        EXPECT_EQ(r.keys(), c.shown) << c.judge << " " << c.unposted;
    }
    const Rows unposted = recontest::run(f, "recon-stock", {{"iMonth", "2026.03"}, {"bDisUnAccount", "1"}, {"cHideBanlance", "0"}});
    EXPECT_DOUBLE_EQ(num(unposted, "1405", "DzDebitMoney"), 50);  // 45 + 5; the posted and the void lines not
    EXPECT_DOUBLE_EQ(num(unposted, "1404", "DzQcMoney"), 6);
    EXPECT_EQ(unposted["1405"]["bdisunaccount"].toString(), "是");
}

TEST(StockSummary, TheMonthIsAYearPointMonthOrTheLogins) {
    Fixture f;
    for (const char *bad : {"2026.13", "2026-03", "26.03", "abc"}) {
        QString error;
        EXPECT_TRUE(recontest::run(f, "recon-stock", {{"iMonth", bad}}, &error).isEmpty()) << bad;
        EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    }
    // empty: the login's March, which the line then names
    auto h = f.host("recon-stock");
    ASSERT_TRUE(h->prepareFilter());
    EXPECT_EQ(h->filter()->GetValue("iMonth"), "2026.03");  // the callbacks' default
    ASSERT_TRUE(h->setValue("iMonth", ""));
    ASSERT_TRUE(h->setValue("cHideBanlance", "0"));
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    const Rows r = recontest::byAccount(h->result());
    EXPECT_DOUBLE_EQ(num(r, "1405", "QvDebitMoney"), 50);
    EXPECT_EQ(r["1405"]["imonth"].toString(), "2026.03");
}

TEST(EstimateSummary, CostingSideUnderEachEstimateMethod) {
    Fixture f;
    // reversed at the month's start: opening and the month's estimates as credit, the fee of an
    // outsourced receipt, the opening estimate without voucher
    Rows r = recontest::run(f, "recon-estimate", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}});
    ASSERT_EQ(r.keys(), QStringList{"2202"});
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvQcMoney"), -80.5);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvQcQuantity"), -8);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvCreditMoney"), 38);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvCreditQuantity"), 4);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DzQcMoney"), -80.5);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DzCreditMoney"), 38);
    EXPECT_EQ(r["2202"]["bbanlancemoney"].toInt(), 1);

    // an account chosen narrows the ledger side only
    r = recontest::run(f, "recon-estimate", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}, {"cCode", "1471"}});
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvCreditMoney"), 38);
    EXPECT_TRUE(isNull(r, "2202", "DzCreditMoney"));

    // settled by difference: the month's credit alone, less the estimates the month settled
    recontest::option(*f.d.conn, "Qv", "cEstimate", "单到补差");
    r = recontest::run(f, "recon-estimate", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}});
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvQcMoney"), 0);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DzQcMoney"), 0);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvCreditMoney"), 18);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvCreditQuantity"), 2);
    EXPECT_DOUBLE_EQ(num(r, "2202", "QvQmMoney"), -18);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DzCreditMoney"), 38);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DzQmMoney"), -38);
    EXPECT_DOUBLE_EQ(num(r, "2202", "DIFCreditMoney"), -20);
}

TEST(ShippedSummary, OpeningRowsCountWithoutAVoucher) {
    Fixture f;
    Rows r = recontest::run(f, "recon-shipped", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}});
    ASSERT_EQ(r.keys(), QStringList{"1406"});
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvQcMoney"), 120);
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvQcQuantity"), 1);
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvDebitMoney"), 10);
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvCreditMoney"), 5);
    EXPECT_EQ(r["1406"]["bbanlancemoney"].toInt(), 1);
    // January: the opening rows alone
    r = recontest::run(f, "recon-shipped", {{"iMonth", "2026.01"}, {"cHideBanlance", "0"}});
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvQcMoney"), 100);
    EXPECT_DOUBLE_EQ(num(r, "1406", "QvDebitMoney"), 0);
    // another account chosen: none
    EXPECT_TRUE(recontest::run(f, "recon-shipped", {{"iMonth", "2026.03"}, {"cHideBanlance", "0"}, {"cCode", "1405"}}).isEmpty());
}

// A failure at any statement of a data run: reported, its connection closed, no table left, the
// database as it was.
TEST(StockSummary, AFailureAtAnyStatementLeavesNothing) {
    Fixture f;
    qint64 armAt = 0;
    std::shared_ptr<db::Connection> keep;
    reports::ReportArgs::setConnector([&](const QString &url, const QString &pw) {
        keep = std::make_shared<db::Connection>(url, pw);
        keep->armFailpoint(armAt);
        return keep;
    });
    auto h = f.host("recon-stock");
    ASSERT_TRUE(h->prepareFilter());
    ASSERT_TRUE(h->setValue("bDisUnAccount", "1"));
    const failpoint::Digest before = failpoint::digest(*f.d.conn);
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    const qint64 statements = keep->statementCount();
    ASSERT_GE(statements, 8);
    for (armAt = 1; armAt <= statements; ++armAt) {
        EXPECT_FALSE(h->run()) << armAt;
        EXPECT_TRUE(keep->failpointFired()) << armAt;
        EXPECT_EQ(keep.use_count(), 1) << "the run connection is still held after statement " << armAt;
        keep.reset();
        EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList()) << armAt;
    }
    // runs only add and drop tables: a change any of them left would still be there
    EXPECT_EQ(failpoint::differences(before, failpoint::digest(*f.d.conn)), QStringList());
    reports::ReportArgs::setConnector({});
}

// GetReconcile fills a table of the caller's session, balanced lines always hidden; CloseCheck
// compares amounts on the caller's connection with a missing side as 0.
TEST(StockSummary, GetReconcileAndCloseCheckForOtherCallers) {
    Fixture f;
    auto flt = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(f.session, filter::ReconStockId));
    flt->SetValue("iMonth", "2026.03");
    flt->SetValue("cHideBanlance", "0");
    quillrun::clsStandard s;
    const QString mine = "recon_" + quillrun::callerSuffix(*f.session);
    for (const QString &bad : {QStringLiteral("tempdb..T1"), QStringLiteral("T1"), QStringLiteral("x; DROP TABLE Code")}) {
        EXPECT_THROW(s.GetReconcile({flt, f.session, bad}), std::exception) << bad.toStdString();
        EXPECT_FALSE(db::tableExists(*f.d.conn, "T1"));
    }
    s.GetReconcile({flt, f.session, mine});
    EXPECT_EQ(f.d.conn->scalar("SELECT count(*) FROM " + mine).toInt(), 2);  // 1405 and 1411; 1404, 1407 balanced
    f.d.conn->execute("DROP TABLE " + mine);
    // a month refused before anything is made
    flt->SetValue("iMonth", "2026/03");
    EXPECT_THROW(s.GetReconcile({flt, f.session, mine}), std::exception);
    EXPECT_FALSE(db::tableExists(*f.d.conn, mine));

    // the month-end check, twice on one connection: the second replaces the first's table
    auto caller = f.d.connect();
    quillrun::clsStandard check;
    for (int round = 0; round < 2; ++round) {
        check.CloseCheck(*caller, "close_check", 2026, 3);
        const db::Recordset rs = caller->query("SELECT cCode, QvDebitMoney, DzDebitMoney FROM close_check ORDER BY cCode");
        // 1411 was booked in costing only: a difference though its closing is 0 on both sides;
        // 1404 is a difference account and never listed; 1405 agrees with the unposted line
        ASSERT_EQ(rs.rows().size(), 1);
        EXPECT_EQ(rs.rows()[0].value(0).toString(), "1411");
        EXPECT_TRUE(rs.rows()[0].value(2).isNull());
    }
    caller->execute("DROP TABLE close_check");
}

TEST(FilterControl, MonthChoicesDefaultsAndTheAccountYear) {
    Fixture f;
    quillrun::clsFilterControl cb;
    auto flt = filter::FilterSrv::LoadFilter(f.session, filter::ReconStockId);
    flt->SetValue("cJudgeType", "核对数量");
    flt->SetValue("cHideBanlance", "0");
    cb.CallBack_FilterInit(*flt);
    EXPECT_EQ(cb.sLoginPeriod, "2026.03");
    // defaults only where empty; "0" is a value
    EXPECT_EQ(flt->GetValue("iMonth"), "2026.03");
    EXPECT_EQ(flt->Item("iMonth")->varValue2, "2026.03");
    EXPECT_EQ(flt->GetValue("cJudgeType"), "核对数量");
    EXPECT_EQ(flt->GetValue("cHideBanlance"), "0");
    EXPECT_EQ(flt->GetValue("bDisUnAccount"), "0");
    const auto months = flt->Item("iMonth")->choiceCodes();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first().code, "2026.01");
    EXPECT_EQ(months.last().name, "2026.12");
    // the account list of the login's year, bound; a change of month moves it
    EXPECT_EQ(flt->Item("cCode")->referenceCondition().sql, "iYear = ?");
    EXPECT_EQ(flt->Item("cCode")->referenceCondition().values, db::Params{2026});
    flt->SetValue("iMonth", "2025.12");
    cb.CallBack_ValueChange("iMonth", *flt);
    EXPECT_EQ(flt->Item("cCode")->referenceCondition().values, db::Params{2025});

    // a month of another year kept, the account list still the login's year until changed
    auto opp = filter::FilterSrv::LoadFilter(f.session, filter::ReconOppId);
    opp->SetValue("iMonth", "2025.12");
    cb.CallBack_FilterInit(*opp);
    EXPECT_EQ(opp->GetValue("iMonth"), "2025.12");
    EXPECT_EQ(opp->Item("cInvHead")->referenceCondition().values, db::Params{2026});

    // the summaries are always accepted; the detail filters leave Cancel as it was
    for (const char *id : {filter::ReconStockId, filter::ReconStockDetailId}) {
        auto x = filter::FilterSrv::LoadFilter(f.session, id);
        bool cancel = true;
        cb.CallBack_FilterClick(*x, cancel);
        EXPECT_EQ(cancel, QString(id) == filter::ReconStockId ? false : true) << id;
    }
}

TEST(FilterControl, PeriodListFromTheCostingStart) {
    Fixture f;
    db::Connection &c = *f.d.conn;
    for (int m = 11; m <= 12; ++m)
        testdb::insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2025}, {"iID", m}, {"dBegin", QString("2025-%1-01").arg(m)},
                                        {"dEnd", QString("2025-%1-28").arg(m)}});
    c.execute("UPDATE Oq_Period SET bIsDelete = 1 WHERE iYear = 2026 AND iID = 7");
    quillrun::UseConnection use(c, f.session);
    auto periods = [] {
        QStringList out;
        for (const auto &p : quillrun::state().periods) out << p.first + "=" + p.second;
        return out;
    };
    struct Case {
        const char *start, *archive;
        int count;
        const char *first;
    };
    const Case cases[] = {
        {"2025-12-01", "", 12, "202512=2025.12"},    // from the start month; the deleted period left out
        {"2026-03-01", "", 9, "202603=2026.03"},
        {"2025-11-01", "2025-11-10", 11, "202601=2026.01"},  // the archive's year and before left out
        {"2025-11-01", "2030-01-01", 0, ""},         // an archive date in no period: nothing
        {"", "", 0, ""},                             // no costing start: nothing
    };
    for (const Case &k : cases) {
        recontest::option(c, "Qv", "dQvStartDate", k.start);
        recontest::option(c, "vx", "ArchiveDate", k.archive);
        quillrun::FillPeriodList();
        quillrun::FillPeriodList();  // rebuilt, not doubled
        const QStringList p = periods();
        EXPECT_EQ(p.size(), k.count) << k.start << " " << k.archive;
        EXPECT_EQ(p.value(0), k.first) << k.start << " " << k.archive;
        EXPECT_FALSE(p.contains("202607=2026.07"));
    }
    // an empty list leaves the month without choices and does not fail the dialog
    quillrun::clsFilterControl cb;
    auto flt = filter::FilterSrv::LoadFilter(f.session, filter::ReconShippedId);
    EXPECT_NO_THROW(cb.CallBack_FilterInit(*flt));
    EXPECT_TRUE(flt->Item("iMonth")->choiceCodes().isEmpty());
    EXPECT_EQ(flt->GetValue("iMonth"), "2026.03");
}

TEST(FilterControl, ViewClassOfTheGrade) {
    Fixture f;
    quillrun::clsFilterControl cb;
    auto view = filter::FilterSrv::LoadFilter(f.session, filter::ReceiptIssueViewId);
    struct Case {
        const char *grade, *view;
    };
    for (const Case &c : {Case{" 0 ", "ordin"}, Case{"2", "cross"}, Case{"", "ordin"}, Case{"x", "ordin"}}) {
        view->SetValue("rdgrade", c.grade);
        QVariant changed, init;
        cb.CallBack_ReportViewChange("RDGRADE", *view, changed);
        cb.CallBack_ReportViewInit(*view, init);
        EXPECT_EQ(changed.toString(), c.view) << c.grade;
        EXPECT_EQ(init.toString(), c.view) << c.grade;
    }
    // another key, or a reconciliation filter at its first showing: untouched
    QVariant untouched = "keep";
    cb.CallBack_ReportViewChange("iMonth", *view, untouched);
    auto stock = filter::FilterSrv::LoadFilter(f.session, filter::ReconStockId);
    cb.CallBack_ReportViewInit(*stock, untouched);
    EXPECT_EQ(untouched.toString(), "keep");
}

// Enter on a line asks the opener for the detail of that account and month with the line's
// settings; the counter-account analysis by the other drill.
TEST(StockSummary, DrillsOpenTheDetailWithTheLinesValues) {
    Fixture f;
    QStringList asked;
    reports::LinkReportOpener::setShower([&](const QString &id, std::shared_ptr<host::HostLogin>, std::shared_ptr<filter::FilterObject> flt) {
        QStringList v;
        for (filter::FilterItem *i : flt->items())
            if (!i->varValue.isEmpty()) v << i->Name() + "=" + i->varValue;
        asked << id.left(12) + " " + v.join(",");
        return true;
    });
    auto h = f.host("recon-stock");
    ASSERT_TRUE(h->prepareFilter());
    ASSERT_TRUE(h->setValue("iMonth", "2026.03"));
    ASSERT_TRUE(h->setValue("bDisUnAccount", "1"));
    ASSERT_TRUE(h->run());
    ASSERT_EQ(h->result().rows.size(), 2);
    ASSERT_TRUE(h->drill("Detail", 0)) << h->lastError().toStdString();
    ASSERT_TRUE(h->drill("Link", 0));
    EXPECT_EQ(asked, (QStringList{"Qv[__]c4f4a1 iMonth=2026.03,cCode=1404,cJudgeType=核对金额,cHideBanlance=1,bDisUnAccount=1",
                                  "Qv[__]c206d7 iMonth=2026.03,cInvHead=1404"}));
    reports::LinkReportOpener::setShower({});
}

TEST(Rights, ConditionsFromTheLoginsListsWithBoundCodes) {
    Fixture f;
    db::Connection &c = *f.d.conn;
    quillrun::UseConnection use(c, f.session);
    // no switch on: the warehouse condition keeps the costed warehouses, the others none
    EXPECT_TRUE(quillrun::GetRightCond("NoSub.cWhCode", "仓库", false, false).sql.contains("bInCost = 1"));
    EXPECT_TRUE(quillrun::GetRightCond("NoSub.cDepCode", "部门", false, false).isEmpty());
    EXPECT_TRUE(quillrun::IsRightCheckOn("user"));
    EXPECT_FALSE(quillrun::IsRightCheckOn("Department"));
    recontest::option(c, "Qv", "bDepartmentCheck", "True");
    f.session->setAuthString("department=True");
    testdb::insert(c, "Oq_UserDataRight", {{"cUser_Id", "demo"}, {"cKind", "Department"}, {"cCode", "0'1"}, {"cRight", "W"}});
    const filter::SqlFragment dep = quillrun::GetRightCond(" NoSub.cDepCode", "部门", false, false);
    EXPECT_EQ(dep.sql, "(NoSub.cDepCode IN (?) OR NoSub.cDepCode IS NULL)");
    EXPECT_EQ(dep.values, db::Params{"0'1"});
    EXPECT_THROW(quillrun::GetRightCond("x) OR (1=1", "部门", false, false), std::exception);
    // built for the rows, applied by no run
    quillrun::clsStandard s;
    EXPECT_TRUE(s.RightCondOfRun().sql.contains("NoSub.cDepCode IN (?)"));
}

TEST(ReportCommand, RunsTheStockReconciliation) {
    Fixture f;
    auto command = [&](const QString &month, QString &out, QString &err) {
        QTextStream o(&out), e(&err);
        return cli::reportCommand({"report", "recon-stock", "--user", "demo", "--filter", "iMonth=" + month}, o, e,
                                  [&](const cli::BatchLoginArgs &, QString *) {
                                      auto l = std::make_unique<host::HostLogin>();
                                      l->Login(recontest::handleOf(*f.d.conn), "001", "2026", "demo", "pw", QDate(2026, 3, 15));
                                      return l;
                                  });
    };
    QString out, err;
    ASSERT_EQ(command("2026.03", out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("1405")) << out.toStdString();
    EXPECT_FALSE(out.contains("1404"));
    QString out2, err2;
    EXPECT_NE(command("2026-03", out2, err2), 0);
    EXPECT_TRUE(err2.contains("2026-03")) << err2.toStdString();
}

} // namespace

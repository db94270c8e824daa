#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestSession.h"
#include "common/Session.h"
#include "filter/FilterDialog.h"
#include "filter/FilterSrv.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "vouchers/PzSelection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <tuple>

using namespace ledgerwick;
using namespace ledgerwick::pzsel;

namespace {

const QString kInjection = QStringLiteral("x' OR '1'='1");

filter::FilterObject docFilter() { return filter::FilterObject(*filter::findDefinition(filter::DocumentSelectionId)); }

// ---- document types ---------------------------------------------------------------------------

TEST(PzSelectionConditions, DocumentTypesExpandOnTheChosenCodes) {
    struct Case {
        QStringList codes;
        QString sql;
        QStringList values;
    };
    const QString r01 = "(qv_subsidiary.cVouType = '01' AND qv_subsidiary.bFlag <> 1)";
    const QString r011 = "(qv_subsidiary.cVouType = '01' AND qv_subsidiary.bFlag = 1)";
    const QList<Case> cases = {
        {{}, "", {}},
        // 01 and 011 with others: the others in the list, or-ed with both receipt conditions
        {{"01", "011", "08"}, "(qv_subsidiary.cVouType IN (?) OR " + r01 + " OR " + r011 + ")", {"08"}},
        // only 01 and 011: the list is emptied and the conditions stand alone
        {{"01", "011"}, "(" + r01 + " OR " + r011 + ")", {}},
        // companions of 32, 25 and 05
        {{"32", "25", "05"}, "(qv_subsidiary.cVouType IN (?, ?, ?, ?, ?, ?))", {"32", "3201", "25", "2501", "05", "06"}},
        // 12 with 08: only the issue side is added; 12 stays in the list
        {{"12", "08"},
         "(qv_subsidiary.cVouType IN (?, ?) OR (qv_subsidiary.cVouType = '09' AND substr(qv_subsidiary.cBusType, 1, 2) = '调拨'))",
         {"12", "08"}},
        // 13 and 15 alone: receipts then issues
        {{"13", "15"},
         "(qv_subsidiary.cVouType IN (?, ?) OR (qv_subsidiary.cVouType = '08' AND substr(qv_subsidiary.cBusType, 1, 2) = '组装')"
         " OR (qv_subsidiary.cVouType = '08' AND substr(qv_subsidiary.cBusType, 1, 2) = '转换')"
         " OR (qv_subsidiary.cVouType = '09' AND substr(qv_subsidiary.cBusType, 1, 2) = '组装')"
         " OR (qv_subsidiary.cVouType = '09' AND substr(qv_subsidiary.cBusType, 1, 2) = '转换'))",
         {"13", "15"}},
        // a code that merely contains "12" is not a transfer, and a value never enters the text
        {{"0112", kInjection}, "(qv_subsidiary.cVouType IN (?, ?))", {"0112", kInjection}},
    };
    for (const Case &c : cases) {
        const SqlCondition got = ExpandDocTypeCondition(c.codes);
        EXPECT_EQ(got.sql, c.sql) << c.codes.join(",").toStdString();
        QStringList values;
        for (const QVariant &v : got.values) values << v.toString();
        EXPECT_EQ(values, c.values) << c.codes.join(",").toStdString();
    }
}

TEST(PzSelectionConditions, NoValuesListEveryKindOfDocument) {
    filter::FilterObject f = docFilter();
    const FilterReading r = ReadFilter(f);
    const SelectionWhere w = BuildSelectionWhere(f, r, {});
    EXPECT_EQ(w.sub.sql, " AND iMonth <> 0" + ExclusionText());
    EXPECT_EQ(w.en.sql, " AND iMonth <> 0");
    EXPECT_TRUE(w.ex.sql.isEmpty());
    EXPECT_TRUE(w.dec.sql.isEmpty());
    EXPECT_FALSE(w.invRight);
    // groups as the workbench assigns them
    EXPECT_EQ(f.Item("qv_subsidiary.cVouType")->LngGrouptoken, 1);
    EXPECT_EQ(f.Item("qv_subsidiary.cBusType")->LngGrouptoken, 2);
    EXPECT_EQ(f.Item("Vendor.cVCCode")->LngGrouptoken, 0);
    EXPECT_EQ(f.Item("qv_subsidiary.cVenCode")->LngGrouptoken, 0);
    EXPECT_EQ(f.Item("qv_subsidiary.cWhCode")->LngGrouptoken, 3);
}

TEST(PzSelectionConditions, ChoicesShapeTheFourClauses) {
    struct Case {
        const char *label;
        QList<std::tuple<QString, QString, QString>> values;
        bool exShut;
        bool enShut;
        bool decShut;
    };
    const QList<Case> cases = {
        {"warehouse", {{"qv_subsidiary.cWhCode", "01", ""}}, true, false, false},
        {"operator", {{"qv_subsidiary.cAccounter", "demo", ""}}, true, false, false},
        // refunds and provisions are booked on a date of their own
        {"posting date upper only", {{"qv_subsidiary.dKeepDate", "", "2026-03-31"}}, false, false, false},
        {"category", {{"qv_subsidiary.cRdCode", "1", ""}}, false, false, true},
        {"vendor class", {{"Vendor.cVCCode", "01", ""}}, true, true, true},
        {"vendor", {{"qv_subsidiary.cVenCode", "V1", ""}}, true, true, true},
        {"customer", {{"qv_subsidiary.cCusCode", "C1", ""}}, false, false, true},
        {"document type without export", {{"qv_subsidiary.cVouType", "08", ""}}, true, false, true},
        {"export refund type", {{"qv_subsidiary.cVouType", "Yk63", ""}}, false, false, true},
        {"provision type", {{"qv_subsidiary.cVouType", "47", ""}}, true, false, false},
        {"ordinary sales", {{"qv_subsidiary.cBusType", "普通销售", ""}}, false, false, true},
        {"other business type", {{"qv_subsidiary.cBusType", "调拨入库", ""}}, true, false, true},
    };
    for (const Case &c : cases) {
        filter::FilterObject f = docFilter();
        for (const auto &[k, v, v2] : c.values) f.SetValue(k, v, v2);
        const FilterReading r = ReadFilter(f);
        const SelectionWhere w = BuildSelectionWhere(f, r, {});
        EXPECT_EQ(w.ex.sql.contains(" AND 1=2"), c.exShut) << c.label << " ex: " << w.ex.sql.toStdString();
        EXPECT_EQ(w.en.sql.endsWith(" AND 1=2"), c.enShut) << c.label << " en: " << w.en.sql.toStdString();
        EXPECT_EQ(w.dec.sql.contains(" AND 1=2"), c.decShut) << c.label << " dec: " << w.dec.sql.toStdString();
        EXPECT_FALSE(w.en.sql.contains("qv_subsidiary.")) << c.label;
        for (const SqlCondition *cond : {&w.sub, &w.ex, &w.dec}) EXPECT_EQ(cond->sql.count('?'), cond->values.size()) << c.label;
    }
    // consignment also takes the agency rows
    filter::FilterObject f = docFilter();
    f.SetValue("qv_subsidiary.cBusType", "委托代销");
    const SelectionWhere w = BuildSelectionWhere(f, ReadFilter(f), {});
    EXPECT_TRUE(w.sub.sql.contains("qv_subsidiary.cBusType IN (?, ?)"));
    EXPECT_EQ(w.sub.values, (db::Params{"委托代销", "委托"}));
    // the goods-shipped ledger has no estimate flag
    f.SetValue("qv_subsidiary.cVouType", "01\t011");
    const SelectionWhere w2 = BuildSelectionWhere(f, ReadFilter(f), {SqlCondition{"inventory.iid IN (?)", {7}}});
    EXPECT_FALSE(w2.en.sql.contains("bFlag"));
    EXPECT_TRUE(w2.en.sql.contains("(qv_ensubsidiary.cVouType = '01' AND 1=1)"));
    EXPECT_TRUE(w2.sub.sql.endsWith(" AND inventory.iid IN (?)"));
    EXPECT_EQ(w2.sub.values.last(), 7);
}

// ---- with a database ------------------------------------------------------------------------

class PzSelectionDb : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        other = d.connect();
    }
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }
    int rowsOf(const MutexIdentity &who) {
        return testdb::count(c(), "Qv_PzMutex", "cComputerName = ? AND cPersonName = ?", {who.computerName, who.personName});
    }
    bool check(db::Connection &conn, const MutexIdentity &who, QString types, const QString &wh) {
        return IfMutex(conn, who, types, wh, false, QDate(2026, 3, 15));
    }
    testdb::Database d;
    std::unique_ptr<db::Connection> other;
    const MutexIdentity a{"ST1" "5", "demo", "ST1"};
    const MutexIdentity b{"ST2" "9", "clerk", "ST2"};
};

TEST_F(PzSelectionDb, InjectionInEveryItemStaysData) {
    testsession::install(c(), 2026);  // the customer class is read on the session's connection
    testdb::insert(c(), "Inventory", {{"cInvCode", "I1"}, {"cInvCCode", "01"}});
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCCCode", "01"}});
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", 2026}, {"iMonth", 3}, {"cVouType", "08"}, {"cWhCode", "01"},
                                          {"cInvCode", "I1"}, {"cCusCode", "C1"}, {"cVenCode", "V1"}});
    filter::FilterObject f = docFilter();
    for (filter::FilterItem *item : f.items()) {
        if (item->kind() == filter::ItemKind::DateRange) item->varValue = "2026-01-01";
        else item->varValue = kInjection + "\t" + kInjection + "%_\\";
        if (item->RangeInput() && item->kind() != filter::ItemKind::DateRange) item->varValue2 = kInjection;
    }
    const FilterReading r = ReadFilter(f);
    const SelectionWhere w = BuildSelectionWhere(f, r, {});
    for (const SqlCondition *cond : {&w.sub, &w.en, &w.ex, &w.dec}) {
        EXPECT_FALSE(cond->sql.contains("1'='1")) << cond->sql.toStdString();
        EXPECT_EQ(cond->sql.count('?'), cond->values.size());
    }
    const QString from = " FROM Qv_Subsidiary qv_subsidiary LEFT JOIN Inventory ON Inventory.cInvCode = qv_subsidiary.cInvCode"
                         " LEFT JOIN Customer customer ON customer.cCusCode = qv_subsidiary.cCusCode"
                         " LEFT JOIN Vendor ON Vendor.cVenCode = qv_subsidiary.cVenCode WHERE 1=1";
    EXPECT_EQ(c().scalar("SELECT COUNT(*)" + from + w.sub.sql, w.sub.values).toInt(), 0);
    // without the values the same row is listed
    filter::FilterObject empty = docFilter();
    const SelectionWhere open = BuildSelectionWhere(empty, ReadFilter(empty), {});
    EXPECT_EQ(c().scalar("SELECT COUNT(*)" + from + open.sub.sql, open.sub.values).toInt(), 1);
    // the export-refund clause runs on its tables
    EXPECT_NO_THROW(c().scalar("SELECT COUNT(*) FROM yk_drawback, yk_drawbackdetailex, Rd_Style, Inventory WHERE 1=1" + w.ex.sql,
                               w.ex.values));
    EXPECT_NO_THROW(c().scalar("SELECT COUNT(*) FROM Qv_DecReady, Qv_DecReadys, Inventory WHERE 1=1" + w.dec.sql, w.dec.values));
}

TEST_F(PzSelectionDb, LocksAcrossTwoSessions) {
    struct Case {
        const char *label;
        QString aTypes, aWh, bTypes, bWh;
        bool bGranted;
    };
    const QList<Case> cases = {
        {"same type, other warehouse", "01", "01", "01", "02", true},
        {"same type, all warehouses held", "01", "", "01", "02", false},
        {"same type, all warehouses asked", "01", "02", "01", "", false},
        {"several warehouses held, one of them asked", "01", "01\t02", "01", "02", false},
        {"one held, several asked", "01", "02", "01", "01\t02", false},
        {"lists apart", "01", "02\t04", "01", "01\t03", true},
        {"other type", "01", "", "08", "", true},
        {"transfer against transfer", "12", "", "12", "01", false},
        {"one of two types free", "01", "", "01\t08", "", false},
    };
    for (const Case &k : cases) {
        c().execute("DELETE FROM Qv_PzMutex");
        ASSERT_TRUE(check(c(), a, k.aTypes, k.aWh)) << k.label;
        const int aRows = rowsOf(a);
        EXPECT_EQ(check(*other, b, k.bTypes, k.bWh), k.bGranted) << k.label;
        EXPECT_EQ(rowsOf(a), aRows) << k.label;
        if (!k.bGranted) EXPECT_EQ(rowsOf(b), 0) << k.label;
        else EXPECT_GT(rowsOf(b), 0) << k.label;
    }
    // a warehouse row granted beside conflicting type rows: the group stands, both marks kept
    c().execute("DELETE FROM Qv_PzMutex");
    ASSERT_TRUE(check(c(), a, "01", "01"));
    ASSERT_TRUE(check(*other, b, "01", "02"));
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cComputerName = ? AND bMutexResule = 1", {b.computerName}), 1);
    EXPECT_EQ(c().scalar("SELECT cMutexValue FROM Qv_PzMutex WHERE cComputerName = ? AND cMutexType = 'cwhcode'",
                         {a.computerName}).toString(), "01");
}

TEST_F(PzSelectionDb, TwoChecksAtOnceAreNotBothGranted) {
    // Another session has checked and written its rows and not yet committed; it commits once
    // this session's check waits for it (or, without a wait, once that check has run).
    const int myPid = testdb::onPostgres() ? c().scalar("SELECT pg_backend_pid()").toInt() : 0;
    std::promise<void> checked;
    std::atomic<bool> mineDone{false};
    std::atomic<bool> checking{false};
    bool theirs = false;
    QString failure;
    std::thread rival([&] {
        bool signalled = false;
        try {
            db::Connection conn(d.url);  // a connection belongs to the thread that opens it
            conn.BeginTrans();
            QString types = "01";
            theirs = IfMutex(conn, b, types, "", false, QDate(2026, 3, 15));
            checked.set_value();
            signalled = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!mineDone && std::chrono::steady_clock::now() < until) {
                if (myPid && conn.scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted", {myPid}).toInt() > 0) break;
                if (!myPid) {
                    // SQLite shows no waiting lock: commit once this session's check is under way
                    while (!checking && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            conn.CommitTrans();
        } catch (const db::DbError &e) {
            failure = e.text();
        }
        if (!signalled) checked.set_value();
    });
    checked.get_future().wait();
    checking = true;
    const bool mine = check(c(), a, "01", "01");
    mineDone = true;
    rival.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(theirs);
    EXPECT_FALSE(mine);
    EXPECT_EQ(rowsOf(a), 0);
    EXPECT_EQ(rowsOf(b), 3);
}

// Another session's check stays uncommitted while this session checks: the answer, and on
// PostgreSQL whether this check had to wait for the other to end (SQLite's one writer always does).
namespace {

struct RivalRun {
    bool theirs = false, mine = false, waited = false;
    QString failure;
};

RivalRun checkBesideARival(testdb::Database &d, db::Connection &mineConn, const std::function<bool(db::Connection &)> &rivalCheck,
                           const std::function<bool(db::Connection &)> &myCheck) {
    RivalRun run;
    const int myPid = testdb::onPostgres() ? mineConn.scalar("SELECT pg_backend_pid()").toInt() : 0;
    std::promise<void> checked;
    std::atomic<bool> mineDone{false}, checking{false};
    std::thread rival([&] {
        bool signalled = false;
        try {
            db::Connection conn(d.url);
            conn.BeginTrans();
            run.theirs = rivalCheck(conn);
            checked.set_value();
            signalled = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!checking) std::this_thread::yield();
            while (myPid && !mineDone && std::chrono::steady_clock::now() < until) {
                if (conn.scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted", {myPid}).toInt() > 0) {
                    run.waited = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            conn.CommitTrans();
        } catch (const db::DbError &e) {
            run.failure = e.text();
        }
        if (!signalled) checked.set_value();
    });
    checked.get_future().wait();
    checking = true;
    run.mine = myCheck(mineConn);
    mineDone = true;
    rival.join();
    return run;
}

} // namespace

TEST_F(PzSelectionDb, ChecksWaitOnlyForChecksThatShareADocumentType) {
    const auto ifMutex = [](const MutexIdentity &who, QString types, QString wh) {
        return [=](db::Connection &conn) mutable { return IfMutex(conn, who, types, wh, false, QDate(2026, 3, 15)); };
    };
    // a request that tests every document type meets every check
    const auto anyType = [](const MutexIdentity &who) {
        return [=](db::Connection &conn) {
            return TakeMutexRows(conn, who, {{0, "cvoutype", "*", {}, "*"}, {0, "cbustype", "*", {}, "*"}, {0, "cwhcode", "07", {}, "07"}});
        };
    };
    struct Case {
        const char *label;
        std::function<bool(db::Connection &)> rival, mine;
        bool mineGranted, waits;
    };
    const QList<Case> cases = {
        {"other types, same warehouse", ifMutex(b, "08\t47", "01"), ifMutex(a, "01\t05", "01"), true, false},
        {"one type shared, other warehouses", ifMutex(b, "08\t01", "02"), ifMutex(a, "01", "01"), true, true},
        {"transfer against the receipts it stands for", ifMutex(b, "12", ""), ifMutex(a, "08", ""), false, true},
        {"a request of every type", anyType(b), ifMutex(a, "05", "07"), false, true},
        {"beside a request of every type", ifMutex(b, "05", "08"), anyType(a), true, true},
    };
    for (const Case &k : cases) {
        c().execute("DELETE FROM Qv_PzMutex");
        const RivalRun run = checkBesideARival(d, c(), k.rival, k.mine);
        ASSERT_TRUE(run.failure.isEmpty()) << k.label << ": " << run.failure.toStdString();
        EXPECT_TRUE(run.theirs) << k.label;
        EXPECT_EQ(run.mine, k.mineGranted) << k.label;
        if (testdb::onPostgres()) {
            EXPECT_EQ(run.waited, k.waits) << k.label;
        }
    }
}

// A refusal changes no lock row, so it gives its wait back at once, even inside a transaction
// that goes on: checks of the same type queued behind it otherwise.
TEST_F(PzSelectionDb, ARefusedCheckInALongerTransactionHoldsNoOneUp) {
    const MutexIdentity holder{"ST3" "4", "keeper", "ST3"};
    ASSERT_TRUE(check(c(), holder, "01", ""));
    const RivalRun run = checkBesideARival(
        d, c(), [&](db::Connection &conn) { return check(conn, b, "01", "01"); },
        [&](db::Connection &conn) { return check(conn, a, "01\t05", "01"); });
    ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
    EXPECT_FALSE(run.theirs);
    EXPECT_FALSE(run.mine);
    if (testdb::onPostgres()) {
        EXPECT_FALSE(run.waited);
    }
    EXPECT_EQ(rowsOf(a) + rowsOf(b), 0);
    EXPECT_EQ(rowsOf(holder), 3);
}

TEST_F(PzSelectionDb, LockRowsOfOneCheck) {
    // 01 and 12 with two warehouses: nine rows, the issue side in its own group
    QString types = "01\t12";
    ASSERT_TRUE(IfMutex(c(), a, types, "01\t02", false, QDate(2026, 3, 15)));
    const db::Recordset rs = c().query("SELECT iMutexGroup, cMutexType, cMutexValue, cStation FROM Qv_PzMutex ORDER BY iMutexGroup, AutoID");
    QStringList got;
    for (const auto &r : rs.rows()) got << r[0].toString() + "/" + r[1].toString() + "/" + r[2].toString();
    EXPECT_EQ(got, (QStringList{"0/cvoutype/01", "0/cbustype/*", "0/cwhcode/01,02", "1/cvoutype/08", "1/cbustype/调拨入库",
                                "1/cwhcode/01,02", "101/cvoutype/09", "101/cbustype/调拨出库", "101/cwhcode/01,02"}));
    EXPECT_EQ(rs.rows().first()[3].toString(), "ST1");
    // a new check replaces the session's rows; an empty list takes the edition's default, written back
    QString none;
    ASSERT_TRUE(IfMutex(c(), a, none, "", true, QDate(2026, 3, 15)));
    EXPECT_EQ(none, DefaultTypeList(true));
    EXPECT_TRUE(none.contains(",10,11,"));
    EXPECT_FALSE(DefaultTypeList(false).contains(",10,"));
    EXPECT_EQ(rowsOf(a), 3 * 27 + 6 * 4);
    EXPECT_TRUE(none.contains(",47,"));
}

TEST_F(PzSelectionDb, RowsOfADeadSessionRefuseNothingAndALiveHolderIsNamed) {
    auto login = testsession::install(c(), 2026);
    const QString station = login->station();
    // a desk killed while it held 01 and 12 on every warehouse, a running one holding 05
    const int killed = testsession::sessionRow(c(), "ghost", false);
    const MutexIdentity ghost{station + QString::number(killed), "ghost", station, killed};
    ASSERT_TRUE(check(c(), ghost, "01\t12", ""));
    const MutexIdentity running = SessionIdentity();
    ASSERT_EQ(running.session, login->sessionNumber());
    ASSERT_TRUE(check(c(), running, "05", ""));
    const int runningRows = rowsOf(running);

    // another clerk asks for 01 and 12: the dead desk's rows go, its session with them
    MutexHolder holder;
    QString types = "01\t12";
    EXPECT_TRUE(IfMutex(*other, b, types, "01", false, QDate(2026, 3, 15), &holder));
    EXPECT_EQ(rowsOf(ghost), 0);
    EXPECT_EQ(testdb::count(c(), "Oq_Session", "iSession = ?", {killed}), 0);
    EXPECT_GT(rowsOf(b), 0);

    // the running desk still refuses, and the refusal names its user and station
    types = "05";
    EXPECT_FALSE(IfMutex(*other, b, types, "", false, QDate(2026, 3, 15), &holder));
    EXPECT_EQ(holder.person, login->cUserName());
    EXPECT_EQ(holder.station, station);
    EXPECT_EQ(rowsOf(running), runningRows);
    EXPECT_EQ(rowsOf(b), 0);

    // the rows carry their session and today's date
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "iSession = ? AND tMutexTime = ?", {running.session, "2026-03-15"}), runningRows);
}

// Every check waits behind the one before it: a refusal runs the clearing of dead sessions only
// when there are any, so that many clerks refused by live holders do not queue behind it.
TEST_F(PzSelectionDb, ARefusalClearsDeadSessionsOnlyWhenThereAreAny) {
    testsession::install(c(), 2026);
    ASSERT_TRUE(check(c(), a, "01", ""));
    // a function lock left without a session, which the clearing takes with the dead sessions
    testdb::insert(c(), "Oq_task", {{"cAuth_Id", "Qv0399"}, {"cUser_Id", "old"}, {"cStation", "OLDPC"}, {"cAcc_Id", "001"}, {"iYear", 2026}});
    QString types = "01";
    EXPECT_FALSE(IfMutex(*other, b, types, "01", false, QDate(2026, 3, 15)));
    EXPECT_EQ(testdb::count(c(), "Oq_task", "cStation = 'OLDPC'"), 1);  // no clearing ran

    // a desk killed while it held 05: the next refusal clears it, and the leftover with it
    const int killed = testsession::sessionRow(c(), "ghost", false);
    const QString station = host::SysInfo::stationName();
    ASSERT_TRUE(check(c(), MutexIdentity{station + QString::number(killed), "ghost", station, killed}, "05", ""));
    EXPECT_FALSE(IfMutex(*other, b, types, "01", false, QDate(2026, 3, 15)));
    EXPECT_EQ(testdb::count(c(), "Oq_Session", "iSession = ?", {killed}), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "iSession = ?", {killed}), 0);
    EXPECT_EQ(testdb::count(c(), "Oq_task", "cStation = 'OLDPC'"), 0);
    EXPECT_GT(rowsOf(a), 0);
}

TEST_F(PzSelectionDb, AFailureAtAnyStatementOfTheCheckLeavesTheLocksAsTheyWere) {
    ASSERT_TRUE(check(c(), a, "01", ""));
    ASSERT_TRUE(check(c(), b, "08", "01"));  // b's earlier rows, replaced by its next check
    for (const QString &types : {QString("05"), QString("01")}) {  // granted, refused
        bool result = true;
        const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { result = check(c(), b, types, "01"); });
        EXPECT_GE(r.statements, 3) << types.toStdString();
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join("\n").toStdString();
        EXPECT_FALSE(result);
    }
}

// ---- the Select with its dialog -------------------------------------------------------------

TEST_F(PzSelectionDb, SelectThroughTheConditionDialog) {
    testsession::install(c(), 2026);
    session().strSessionNo = "41";
    testdb::insert(c(), "Vx_Enum", {{"EnumType", "Qv.BillforVch"}, {"EnumCode", "其他入库单"}, {"LocaleId", "zh-CN"}, {"EnumName", "其他入库单"}});
    testdb::insert(c(), "VouchType", {{"cVouchType", "08"}, {"cVouchName", "其他入库单"}});
    SelectionFilterCallback cb;

    {  // cancelled: nothing taken, nothing set
        filter::ScriptedFilter sf;
        sf.type("qv_subsidiary.cVouType", "08").cancel();
        SelectionWhere out;
        const SelectionStart cancelled = PrepareSelection(&cb, out);
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(cancelled.refusal.isEmpty());  // nothing for the window to show
        EXPECT_EQ(testdb::count(c(), "Qv_PzMutex"), 0);
        EXPECT_EQ(session().intBillSelFlag, 0);
    }
    {  // a bad date is refused with the dialog kept open; the type picked from its list
        filter::ScriptedFilter sf;
        reference::ScriptedChooser chooser;
        chooser.pick("08");
        messages::ScriptedResponder boxes;
        sf.type("qv_subsidiary.dVouDate", "2026-02-30").ok()
            .type("qv_subsidiary.dVouDate", "2026-02-01", "2026-02-28")
            .openList("qv_subsidiary.cVouType")
            .type("qv_subsidiary.cWhCode", "01, 02")
            .ok();
        SelectionWhere out;
        ASSERT_TRUE(PrepareSelection(&cb, out));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.contains("2026") || boxes.shown()[0].text.contains("日期"));
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_TRUE(chooser.shown()[0].codes.contains("08"));
        EXPECT_TRUE(chooser.shown()[0].codes.contains("Yk63"));
        EXPECT_EQ(session().intBillSelFlag, 1);
        EXPECT_TRUE(out.sub.values.contains("2026-02-01"));
        EXPECT_TRUE(out.sub.sql.contains("qv_subsidiary.cWhCode IN (?, ?)"));
        EXPECT_EQ(c().scalar("SELECT cMutexValue FROM Qv_PzMutex WHERE cMutexType = 'cwhcode'").toString(), "01,02");
    }
    {  // another session holds the type on every warehouse: refused with the box, flag and lock untouched
        session().intBillSelFlag = 0;
        c().execute("DELETE FROM Qv_PzMutex");
        ASSERT_TRUE(check(*other, b, "08", ""));
        filter::ScriptedFilter sf;
        sf.type("qv_subsidiary.cVouType", "08").ok();
        SelectionWhere out;
        const SelectionStart refused = PrepareSelection(&cb, out);
        EXPECT_FALSE(refused);
        // the message, then who holds the lock (user, station)
        auto &m = messages::MessageService::instance();
        EXPECT_EQ(refused.refusal, m.GetText("Y6.Qv.DORVEL.APP.0506211705") + "\r\n" +
                                       m.GetTextWithArgs("Y6.Qv.Pz.MutexHolder", {"clerk", "ST2"}));
        EXPECT_EQ(session().intBillSelFlag, 0);
        EXPECT_EQ(rowsOf(SessionIdentity()), 0);
        EXPECT_TRUE(out.sub.isEmpty());
    }
}

TEST_F(PzSelectionDb, ChosenClassNarrowsThePartnerList) {
    testsession::install(c(), 2026);
    for (const auto &[code, cls] : {std::pair{"C1", "01"}, {"C2", "0101"}, {"C3", "02"}, {"C4", "0_"}})
        testdb::insert(c(), "Customer", {{"cCusCode", code}, {"cCCCode", cls}, {"cCusAbbName", code}});
    SelectionFilterCallback cb;
    filter::ScriptedFilter sf;
    reference::ScriptedChooser chooser;
    chooser.pick("C2").cancel();
    sf.type("customer.cCCCode", "01").openList("qv_subsidiary.cCusCode")
        .type("customer.cCCCode", "0_").openList("qv_subsidiary.cCusCode").cancel();
    filter::FilterSrv srv;
    srv.BehaviorObject = &cb;
    EXPECT_FALSE(srv.OpenFilter(session().gLogin, filter::DocumentSelectionId));
    ASSERT_EQ(chooser.shown().size(), 2);
    EXPECT_EQ(chooser.shown()[0].codes, (QStringList{"C1", "C2"}));
    EXPECT_EQ(chooser.shown()[1].codes, (QStringList{"C4"}));  // "_" taken literally
    EXPECT_EQ(srv.filter().GetValue("qv_subsidiary.cCusCode"), "C2");
}

} // namespace

namespace {

// The list steps from holder to holder: every station and person once, in the order a grouping
// of all rows gives, whatever rows lie between (several persons at a station, several rows of
// one, rows with an empty station or none).
TEST_F(PzSelectionDb, TheLockListNamesEachStationAndPersonOnce) {
    const QList<std::tuple<QString, QString, QVariant>> rows = {
        {"PC21", "zed", "PC2"}, {"PC11", "amy", "PC1"}, {"PC22", "bob", "PC2"}, {"PC12", "zed", "PC1"},
        {"PC23", "bob", "PC2"}, {"X1", "nul", QVariant()}, {"X2", "nul", QVariant()}, {"X3", "eve", QVariant()},
        {"E1", "amy", ""}, {"PC10", "amy", "PC10"}};
    for (int pass = 0; pass < 3; ++pass)
        for (const auto &[computer, person, station] : rows)
            testdb::insert(c(), "Qv_PzMutex", {{"cComputerName", computer}, {"cPersonName", person}, {"iMutexGroup", pass},
                                               {"cMutexType", "cvoutype"}, {"cMutexValue", "01"}, {"cStation", station}});
    const auto listed = [](const db::Recordset &rs) {
        QStringList out;
        for (const auto &r : rs.rows()) out << (r.value(0).isNull() ? QString("<none>") : r.value(0).toString()) + "/" + r.value(1).toString();
        return out;
    };
    const QStringList grouped = listed(c().query("SELECT cStation, cPersonName FROM Qv_PzMutex GROUP BY cStation, cPersonName "
                                                 "ORDER BY cStation, cPersonName"));
    ASSERT_EQ(grouped.size(), 8);
    EXPECT_EQ(listed(LockHolders(c())), grouped);
    c().execute("DELETE FROM Qv_PzMutex");
    EXPECT_TRUE(LockHolders(c()).rows().isEmpty());
}

TEST_F(PzSelectionDb, TheLockListClearsAStaleStationAndKeepsALiveOne) {
    auto login = testsession::install(c(), 2026);
    const QString station = login->station();
    const MutexIdentity mine{station + "1", login->cUserName(), station};
    const MutexIdentity earlier{station + "2", login->cUserName(), station};  // an old workbench of the same user
    ASSERT_TRUE(check(c(), mine, "01", ""));
    ASSERT_TRUE(check(c(), earlier, "08", ""));
    ASSERT_TRUE(check(c(), b, "09", ""));
    const db::Recordset holders = LockHolders(c());
    ASSERT_EQ(holders.rows().size(), 2);  // one line per station and person

    // the user's workbench is running: its registration keeps the locks
    // (kept where the host keeps it: the workbench's id is shared between sessions)
    testdb::insert(c(), "Oq_SharedTask", {{"cAuth_Id", "QvSCPZ"}, {"cUser_Id", login->cUserId()}, {"cStation", station},
                                          {"cAcc_Id", "001"}, {"iYear", 2026}, {"iSession", login->sessionNumber()}});
    EXPECT_EQ(ClearStationLocks(c(), station, login->cUserName(), "001", 2026), ClearOutcome::Live);
    EXPECT_EQ(rowsOf(mine), 3);
    // once it has closed, both of its sessions' rows go and nobody else's
    c().execute("DELETE FROM Oq_SharedTask WHERE cAuth_Id = 'QvSCPZ'");
    EXPECT_EQ(ClearStationLocks(c(), station, login->cUserName(), "001", 2026), ClearOutcome::Cleared);
    EXPECT_EQ(rowsOf(mine) + rowsOf(earlier), 0);
    EXPECT_EQ(rowsOf(b), 3);
    // a person the user table does not know is cleared
    EXPECT_EQ(ClearStationLocks(c(), "ST2", "clerk", "001", 2026), ClearOutcome::Cleared);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex"), 0);

    // a workbench whose desk was killed keeps its registration row but not the locks
    const int killed = testsession::sessionRow(c(), "ghost", false);
    testdb::insert(c(), "Oq_SharedTask", {{"cAuth_Id", "QvSCPZ"}, {"cUser_Id", "ghost"}, {"cStation", station},
                                          {"cAcc_Id", "001"}, {"iYear", 2026}, {"iSession", killed}});
    const MutexIdentity ghost{station + "3", "ghost", station};
    ASSERT_TRUE(check(c(), ghost, "01", ""));
    EXPECT_EQ(ClearStationLocks(c(), station, "ghost", "001", 2026), ClearOutcome::Cleared);
    EXPECT_EQ(rowsOf(ghost), 0);
    EXPECT_EQ(testdb::count(c(), "Oq_SharedTask", "iSession = ?", {killed}), 0);
}

} // namespace

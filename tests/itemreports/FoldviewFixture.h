// A small itemized ledger for the summaries: one warehouse, two inventories, three cost items in a
// two-grade class tree, an opening with its split, receipts and an issue of 2026, and "demo"
// logged in to account 001 for 2026 with the summaries' rights.
#pragma once

#include "Failpoint.h"
#include "TestDb.h"
#include "db/Catalog.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportHost.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

namespace fxtest {

// The deleter does nothing, so the pointer only lends the connection out. The owner of c must
// outlive every copy of the handle.
inline db::ConnectionPtr handleOf(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

inline void option(db::Connection &c, const char *sys, const char *name, const QString &value) {
    // Deleting first makes a second call replace the value: a test can move dFxStartDate after
    // fill has set it and still leave one row for the pair.
    c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {sys, name});
    testdb::insert(c, "AccInformation", {{"cSysID", sys}, {"cName", name}, {"cValue", value}});
}

// A ledger row and its split: items as (cost item id, quantity, money) on the row's side.
struct Split {
    int item;
    double qty, money;
};
// Writes one row and its splits and returns the row's AutoID. The defaults describe a January 2026
// receipt in warehouse 01, and row overrides them column by column. The last three arguments
// redirect both inserts, for instance to the copy tables, where the split points to its parent
// through iSubQCID instead of iSubID.
inline int ledgerRow(db::Connection &c, const testdb::Row &row, const QList<Split> &splits, const char *table = "Qv_Subsidiary",
                     const char *itemTable = "Qv_Subsidiary_Item", const char *key = "iSubID") {
    testdb::Row r = {{"iYear", 2026}, {"iMonth", 1}, {"cWhCode", "01"}, {"cDepCode", "D1"}, {"bRdFlag", 1}};
    testdb::overrideColumns(r, row);
    testdb::insert(c, table, r);
    // The highest AutoID is taken as the row just inserted, which holds while ids ascend and
    // nothing else writes to the table in between.
    const int id = c.scalar(QStringLiteral("SELECT MAX(AutoID) FROM ") + table).toInt();
    int rd = 1, month = 1;
    // Direction and month are read from the merged row, so an override reaches the splits too: the
    // February issue gives them bRdFlag 0 and iMonth 2. The year is not carried over; splits are
    // written for 2026.
    for (const auto &[k, v] : r) {
        if (k == QLatin1String("bRdFlag")) rd = v.toInt();
        if (k == QLatin1String("iMonth")) month = v.toInt();
    }
    for (const Split &s : splits) {
        testdb::Row i = {{key, id}, {"iItemID", s.item}, {"iItemDetailID", s.item * 10}, {"bRdFlag", rd}, {"iYear", 2026}, {"iMonth", month}};
        // Only the columns of the row's own side are filled, so an issue's split has no incoming
        // figures.
        if (rd == 1) testdb::overrideColumns(i, {{"iItemInQuantity", s.qty}, {"iItemInPrice", s.money}});
        else testdb::overrideColumns(i, {{"iItemOutQuantity", s.qty}, {"iItemOutPrice", s.money}});
        testdb::insert(c, itemTable, i);
    }
    return id;
}

// Tests rely on these amounts. In warehouse 01, A1 ends at 100 + 55 - 40 = 115 and B2 at 20,
// together 135. Each row's split money adds up to the row's own, as in 60 + 40 = 100.
inline void fill(db::Connection &c) {
    testdb::writeCalendar(c, {2025, 2026});
    for (int m = 1; m <= 12; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2025}, {"iPeriod", m}, {"bFlag_Qv", 1}});
    // The itemized start lies after the costing start but in month 1, which keeps the openings in
    // the ledger itself. A start in March would take them from Qv_Subsidiary_QC.
    option(c, "Qv", "dFxStartDate", "2026-01-01");
    option(c, "Qv", "dQvStartDate", "2025-01-01");
    testdb::insert(c, "Warehouse", {{"cWhCode", "01"}, {"cWhName", "原料库"}});
    testdb::insert(c, "Department", {{"cDepCode", "D1"}, {"cDepName", "一车间"}});
    testdb::insert(c, "ComputationUnit", {{"cComunitCode", "u1"}, {"cComUnitName", "件"}});
    testdb::insert(c, "Inventory", {{"cInvCode", "A1"}, {"cInvName", "钢板"}, {"cInvCCode", "01"}, {"cComunitCode", "u1"}});
    testdb::insert(c, "Inventory", {{"cInvCode", "B2"}, {"cInvName", "螺栓"}, {"cInvCCode", "02"}, {"cComunitCode", "u1"}});
    for (const auto &[id, code, name, grade] : {std::tuple{1, "01", "材料", 1}, {2, "0101", "主材", 2}, {3, "02", "人工", 1}})
        testdb::insert(c, "Kj_FxClassDef", {{"iFxCID", id}, {"cFxCCode", code}, {"cfxCName", name}, {"iGrade", grade}});
    // The last value is the class's iFxCID, not its code: F1 points to 2, which is 0101, and so
    // rolls up into 01 at grade 1 together with F3.
    for (const auto &[id, code, name, cls] : {std::tuple{1, "F1", "主材料", 2}, {2, "F2", "人工费", 3}, {3, "F3", "辅料", 1}})
        testdb::insert(c, "Kj_FxDef", {{"iFxID", id}, {"cFxCode", code}, {"cFxName", name}, {"cFxCID", cls}});
    // A1: opening 10 / 100, receipt 5 / 55 in January, issue 4 / 40 in February; B2: receipt 2 / 20 in March
    ledgerRow(c, {{"cVouType", "34"}, {"iMonth", 0}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-01"}, {"dVouDate", "2026-01-01"},
                  {"iAInQuantity", 10}, {"iAInPrice", 100}},
              {{1, 10, 60}, {2, 10, 40}});
    ledgerRow(c, {{"cVouType", "01"}, {"cInvCode", "A1"}, {"dKeepDate", "2026-01-15"}, {"dVouDate", "2026-01-14"}, {"iAInQuantity", 5},
                  {"iAInPrice", 55}, {"cBusType", "普通采购"}},
              {{1, 5, 30}, {2, 5, 25}});
    // bRdFlag 0 sends the splits to the outgoing columns. Tests find this issue by XS001 and
    // expect 007 back with its zeros.
    ledgerRow(c, {{"cVouType", "32"}, {"iMonth", 2}, {"bRdFlag", 0}, {"cInvCode", "A1"}, {"dKeepDate", "2026-02-10"}, {"dVouDate", "2026-02-10"},
                  {"cVouCode", "XS001"}, {"iAOutQuantity", 4}, {"iAOutPrice", 40}, {"cBusType", "普通销售"}, {"cworkprocode", "007"}},
              {{1, 4, 24}, {2, 4, 16}});
    ledgerRow(c, {{"cVouType", "01"}, {"iMonth", 3}, {"cInvCode", "B2"}, {"dKeepDate", "2026-03-05"}, {"dVouDate", "2026-03-05"},
                  {"iAInQuantity", 2}, {"iAInPrice", 20}},
              {{3, 2, 20}});
    // a row of a warehouse the warehouse list lacks
    ledgerRow(c, {{"cVouType", "01"}, {"iMonth", 3}, {"cWhCode", "99"}, {"cInvCode", "B2"}, {"dKeepDate", "2026-03-06"}, {"iAInQuantity", 1},
                  {"iAInPrice", 9}},
              {{3, 1, 9}});
}

// The session holds a handle that does not own the connection. Members are destroyed in reverse
// order, so d must stay declared before session.
struct Fixture {
    testdb::Database d = testdb::seeded(QStringLiteral("foldview"), fill);
    std::shared_ptr<host::HostLogin> session;
    // The year changes the login only; the ledger rows stay in 2026. Fixture(2025) logs in on 15
    // March 2025.
    explicit Fixture(int year = 2026) {
        db::Connection &c = *d.conn;
        host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c, QStringLiteral("demo"), {QStringLiteral("QvFX0201"), QStringLiteral("QvFX0202")});
        session = std::make_shared<host::HostLogin>();
        session->Login(handleOf(c), QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), QStringLiteral("pw"),
                       QDate(year, 3, 15));
    }
    // The catalogue entry is dereferenced unchecked, so name must be a registered report. Hosts
    // share the session but each is a new object.
    std::unique_ptr<reports::ReportHost> host(const char *name) {
        return std::make_unique<reports::ReportHost>(*reports::ReportCatalog::instance().find(QString::fromLatin1(name)), session);
    }
    db::Connection &c() { return *d.conn; }
};

// Tables a run left behind: result tables and work tables.
inline QStringList leftTables(db::Connection &c) {
    QStringList out;
    // Tables are recognised by prefix alone, so a work table with a new prefix goes unnoticed
    // until it is added here.
    for (const QString &t : db::userTables(c))
        if (t.startsWith(QLatin1String("tmprpt")) || t.startsWith(QLatin1String("qv_sfc")) || t.startsWith(QLatin1String("qv_outsum"))) out << t;
    return out;
}

// The fixture with what the two reports need besides: the rights, the itemized opening of 2026
// finished, January and February closed, type names, and a ledger voucher for the January receipt.
inline void prepare(Fixture &f, int closedMonths = 2) {
    db::Connection &c = f.c();
    host::Users::grantFunctions(c, QStringLiteral("demo"), {QStringLiteral("QvFX0203"), QStringLiteral("QvFX0204")});
    option(c, "Qv", "cValueStyle", QStringLiteral("按仓库核算"));
    testdb::insert(c, "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"cValue", "1"}, {"iYear", 2026}});
    // Months close from January on; 0 closes none.
    for (int m = 1; m <= closedMonths; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", 1}});
    for (const auto &[code, name] : {std::pair{"01", "采购入库单"}, {"32", "销售出库单"}, {"21", "出库调整单"}, {"24", "红字回冲单"}}) {
        // The old rows go first, so a type the database or a test already holds ends up with a
        // single name.
        c.execute(QStringLiteral("DELETE FROM VouchType WHERE cVouchType = ?"), {code});
        c.execute(QStringLiteral("DELETE FROM Vx_Enum WHERE EnumType = 'Qv.VchType' AND EnumCode = ? AND LocaleId = '2052'"), {name});
        testdb::insert(c, "VouchType", {{"cVouchType", code}, {"cVouchName", name}});
        testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", name}, {"LocaleId", "2052"}, {"EnumName", name}});
    }
    // The QV-1 written here is what the voucher below carries in cOutNo_Id. The B2 receipts keep
    // no voucher.
    c.execute("UPDATE Qv_Subsidiary SET cPZID = 'QV-1', cVouCode = 'RK001', iPZID = 7 WHERE cVouType = '01' AND cInvCode = 'A1'");
    testdb::insert(c, "dz_AccVouch", {{"iYear", 2026}, {"iPeriod", 1}, {"cSign", "记"}, {"iNo_Id", 12}, {"inid", 1}, {"cOutNo_Id", "QV-1"}});
}

// Each statement of a report's data run made to fail in turn, the first half of them or the rest:
// every failed run is reported, leaves no table and changes nothing. setup fills the filter.
inline void failEachStatement(const char *report, bool secondHalf, const std::function<void(Fixture &, reports::ReportHost &)> &setup,
                              const std::function<void(Fixture &)> &prepare = {}) {
    Fixture f;
    // Runs before the digest is taken, so its changes belong to the state compared against.
    if (prepare) prepare(f);
    qint64 armAt = 0;
    std::shared_ptr<db::Connection> keep;
    // Every connection a run opens is armed with the current value of armAt, captured by
    // reference, and kept so its counters can be read after the run.
    reports::ReportArgs::setConnector([&](const QString &url, const QString &pw) {
        keep = std::make_shared<db::Connection>(url, pw);
        keep->armFailpoint(armAt);
        return keep;
    });
    // A failed ASSERT returns early, so a destructor removes the connector, which refers to locals
    // of this function. Declared after them, it runs before they are gone.
    struct Reset {
        ~Reset() { reports::ReportArgs::setConnector({}); }
    } reset;
    auto h = f.host(report);
    ASSERT_TRUE(h->prepareFilter());
    setup(f, *h);
    const failpoint::Digest before = failpoint::digest(f.c());
    // With 0 the run must succeed; it supplies the statement count for the loop.
    armAt = 0;
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    ASSERT_FALSE(h->result().rows.isEmpty()) << report;
    const qint64 statements = keep->statementCount();
    ASSERT_GE(statements, 4);
    // The loop variable is the armed statement number itself. With 9 statements the first half
    // covers 1 to 4 and the second 5 to 9, so the two calls together miss none.
    for (armAt = secondHalf ? statements / 2 + 1 : 1; armAt <= (secondHalf ? statements : statements / 2); ++armAt) {
        EXPECT_FALSE(h->run()) << report << " " << armAt;
        // Shows that the run reached the armed statement and did not fail for another reason
        // beforehand.
        EXPECT_TRUE(keep->failpointFired()) << armAt;
        EXPECT_FALSE(h->lastError().isEmpty());
        // Lets go of the failed run's connection before the fixture's own connection looks for
        // leftovers.
        keep.reset();
        EXPECT_EQ(leftTables(f.c()), QStringList()) << armAt;
    }
    // a change any failed run left would still stand
    EXPECT_EQ(failpoint::differences(before, failpoint::digest(f.c())), QStringList());
}

} // namespace fxtest

// The setting-up of the opening posting, its undo, the checks before it and the fetch from stock:
// a session of account 001 in 2025, the year's periods and month ends, options, warehouses,
// inventories, opening rows, receipts and their settlements. Each test's fixture builds its own
// account from these pieces.
#pragma once

#include "TestSession.h"

#include <gtest/gtest.h>

namespace posting {

inline constexpr int kYear = 2025;

class PostingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ledgerwick::ResetSession();
        d = testdb::fresh();
        testsession::install(c(), kYear, QStringLiteral("demo"), QStringLiteral("001"), QDate(kYear, 3, 15));
    }
    void TearDown() override {
        ledgerwick::ResetSession();
        d.conn.reset();
    }
    db::Connection &c() { return *d.conn; }
    void option(const char *module, const char *name, const QVariant &value) { testsession::setOption(c(), module, name, value); }
    int count(const char *table, const QString &where = {}, const db::Params &p = {}) { return testdb::count(c(), table, where, p); }
    // base with the columns of more put in place of its own
    static testdb::Row with(testdb::Row base, const testdb::Row &more) {
        testdb::overrideColumns(base, more);
        return base;
    }

    // The accounting periods 1 to 12 of a year, a calendar month each.
    void periods(int year) {
        for (int m = 1; m <= 12; ++m) {
            const QDate b(year, m, 1);
            testdb::insert(c(), "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", year}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                              {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}});
        }
    }
    // The month-end rows of a year from period `first` to 12.
    void monthEnds(int year, int first, const testdb::Row &more = {}) {
        for (int m = first; m <= 12; ++m) {
            testdb::Row r{{"iYear", year}, {"iPeriod", m}, {"iyPeriod", year * 100 + m}};
            testdb::overrideColumns(r, more);
            testdb::insert(c(), "Dz_mend", r);
        }
    }
    // The options of a first costing year that starts in March, by inventory, estimates
    // reversed at the start of the month, purchases and outsourcing in use since January.
    void firstYearFromMarch() {
        option("Qv", "dQvStartDate", "2025-03-01");
        option("Qv", "dQvFirstDate", "2025-03-01");
        option("Qv", "cValueStyle", "按存货核算");
        option("Qv", "cEstimate", "月初回冲");
        option("Qv", "bKovin", "False");
        option("Mz", "dMzStartDate", "2025-01-01");
        option("Pn", "dPnFirstDate", "2025-01-01");
        option("Vx", "cSysVersion", "工业");
    }

    void warehouse(const char *code, const char *name, const testdb::Row &more) {
        testdb::Row r{{"cWhCode", code}, {"cWhName", name}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Warehouse", r);
    }
    // Warehouse 01, valued by monthly average.
    void rawMaterials() { warehouse("01", "原料库", {{"cWhValueStyle", "全月平均法"}}); }
    void inventory(const char *code, const char *method, const testdb::Row &more = {}) {
        testdb::Row r{{"cInvCode", code}, {"cInvName", code}, {"cValueType", method}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Inventory", r);
    }
    // An average (A01), a first-in-first-out (F01) and a planned-price (P01, planned at 12) item.
    void threeMethods() {
        inventory("A01", "全月平均法");
        inventory("F01", "先进先出法");
        inventory("P01", "计划价法");
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 12}});
    }

    // An opening row of warehouse 01.
    void opening(int year, const char *inv, double qty, double amount, const testdb::Row &more = {}) {
        testdb::Row r{{"bRdFlag", 1}, {"iYear", year}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvCode", inv},
                      {"iAInQuantity", qty}, {"iAInPrice", amount}, {"cBusType", "期初"}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
    }
    void opening(const char *inv, double qty, double amount, const testdb::Row &more = {}) { opening(kYear, inv, qty, amount, more); }
    // The goods-shipped opening row of A01: 3 for 30.
    void shippedOpening() {
        testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "05"}, {"cInvCode", "A01"},
                                                {"iAInQuantity", 3}, {"iAInPrice", 30}, {"cWhCode", "01"}});
    }

    // A purchase receipt of warehouse 01 with one line (AutoID = ID = id).
    void receipt(int id, const char *busType, const char *date, const char *inv, double qty, double amount, const testdb::Row &line = {}) {
        testdb::insert(c(), "RdRecord01", {{"ID", id}, {"cVouchType", "01"}, {"cCode", QStringLiteral("RK%1").arg(id)},
                                           {"dDate", date}, {"cBusType", busType}, {"cWhCode", "01"}, {"bMzFirst", 0},
                                           {"bPnFirst", 0}, {"bRdFlag", 1}, {"cMaker", "clerk"}});
        testdb::Row r{{"AutoID", id}, {"ID", id}, {"cInvCode", inv}, {"iQuantity", qty}, {"iPrice", amount}};
        testdb::overrideColumns(r, line);
        testdb::insert(c(), "RdRecords01", r);
    }
    // A settlement of a receipt line; `accounted` marks it as taken into the books.
    void settle(int psvid, const char *date, int line, double qty, double amount, const char *type, int accounted = 0) {
        testdb::insert(c(), "PurSettleVouch", {{"PSVID", psvid}, {"dSVDate", date}});
        testdb::insert(c(), "PurSettleVouchs", {{"PSVID", psvid}, {"iRdsID", line}, {"cUpsoType", type}, {"iSVQuantity", qty},
                                                {"iSVAPrice", amount}, {"bAccount", accounted}, {"bIsPurAcc", accounted}});
    }
    // A VMI usage of February, not settled at the start: 4 of F01 at 5.
    void vmiUsage() {
        testdb::insert(c(), "Mz_T_VMIUsedVouch", {{"ID", 1}, {"cVouchType", "70"}, {"cCode", "VMI1"}, {"dDate", "2025-02-15"},
                                                  {"cBusType", "普通采购"}, {"cWhCode", "01"}, {"bMzFirst", 0}});
        testdb::insert(c(), "Mz_T_VMIUsedVouchs", {{"AutoID", 1}, {"ID", 1}, {"cInvCode", "F01"}, {"iConfirmQuantity", 4},
                                                   {"iCost", 5}, {"iMoney", 20}});
    }

    testdb::Database d;
};

} // namespace posting

// A fresh database with a few archive rows, installed as the session's database, and a
// business-layer login whose grants the test sets.
#pragma once

#include "TestDb.h"
#include "TestSession.h"
#include "common/modRights.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using testsession::FakeRights;

// Runs each test against its own copy of the migrated schema. SetUp makes the copy, installs it
// with a rights object the test can reach through rights, then seeds it; helpers and tests all
// work through the one connection in d. The seed rows are picked to tell near-miss queries apart,
// with codes that contain one another, quotes and wildcards in names, a null class and a row from
// another year, so changing a row can change what a test proves.
class SharedServices : public ::testing::Test {
protected:
    void SetUp() override {
        ledgerwick::ResetSession();
        // Must come before any use of c(), which dereferences d.conn, a null pointer until this
        // assignment.
        d = testdb::fresh();
        rights = testsession::installWithRights(c(), 2024);
        seed();
    }
    // gtest calls this before the fixture's members are destroyed, so the session is reset while
    // d.conn is still open.
    void TearDown() override { ledgerwick::ResetSession(); }

    db::Connection &c() { return *d.conn; }

    void setOption(const QString &module, const QString &name, const QString &value) { testsession::setOption(c(), module, name, value); }

    // Inventory ids count up from 1 because every test seeds a new database; insert new items
    // after the last one to keep the existing ids.
    void seed() {
        using testdb::insert;
        // 0301 starts with 03, so a prefix match on 03 finds two departments and an exact match
        // one.
        for (auto [code, name, end] : std::vector<std::tuple<const char *, const char *, int>>{{"01", "采购部", 1}, {"02", "销售", 0}, {"03", "仓储部", 1}, {"0301", "一库组", 1}})
            insert(c(), "Department", {{"cDepCode", code}, {"cDepName", QString::fromUtf8(name)}, {"bDepEnd", end}});
        // Only 02 has bInCost 0, and the quote in 04 breaks SQL that pastes names in unescaped.
        for (auto [code, name, dep, cost] : std::vector<std::tuple<const char *, const char *, const char *, int>>{{"01", "原料库", "03", 1}, {"02", "代管库", "03", 0}, {"03", "成品库", "01", 1},
                                             {"04", "O'Neil库", "03", 1}})
            insert(c(), "Warehouse", {{"cWhCode", code}, {"cWhName", QString::fromUtf8(name)}, {"cDepCode", dep}, {"bInCost", cost}});
        // 101 contains 01 but does not start with it: a substring search for 01 finds two classes,
        // a prefix search one.
        for (auto [code, name] : std::vector<std::pair<const char *, const char *>>{{"01", "原材料"}, {"02", "产成品"}, {"101", "外购件"}})
            insert(c(), "InventoryClass", {{"cInvCCode", code}, {"cInvCName", QString::fromUtf8(name)}});
        // iid 1..6 in this order
        for (auto [code, name, cls, std, svc] :
             std::vector<std::tuple<const char *, const char *, const char *, const char *, int>>{{"001", "螺丝", "01", "M6", 0}, {"002", "O'Neil", "101", "M8", 0}, {"003", "50%_off", "02", "50%_off", 0},
              {"004", "50a-off", "02", "X", 0}, {"005", "服务费", "01", "", 1}, {"01'; --", "注入", "01", "", 0}})
            insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", QString::fromUtf8(name)}, {"cInvCCode", cls},
                                      {"cInvStd", std}, {"bService", svc}, {"cComunitCode", "g"}});
        insert(c(), "ComputationUnit", {{"cComunitCode", "g"}, {"cComUnitName", QString::fromUtf8("克")}});
        insert(c(), "CustomerClass", {{"cCCCode", "01"}, {"cCCName", QString::fromUtf8("批发")}});
        insert(c(), "Customer", {{"cCusCode", "C01"}, {"cCusName", "Alpha Ltd"}, {"cCusAbbName", "Alpha"}, {"cCCCode", "01"}});
        // With no class, Beta drops out of an inner join to CustomerClass; an outer join keeps it.
        insert(c(), "Customer", {{"cCusCode", "C02"}, {"cCusName", "Beta"}, {"cCusAbbName", "Beta"}, {"cCCCode", QVariant()}});
        insert(c(), "VendorClass", {{"cVCCode", "V1"}, {"cVCName", QString::fromUtf8("国内")}});
        insert(c(), "Vendor", {{"cVenCode", "S01"}, {"cVenAbbName", QString::fromUtf8("宏达")}, {"cVCCode", "V1"}});
        insert(c(), "Rd_Style", {{"cRdCode", "1"}, {"cRdName", QString::fromUtf8("入库")}, {"bRdEnd", 0}});
        insert(c(), "Rd_Style", {{"cRdCode", "11"}, {"cRdName", QString::fromUtf8("采购入库")}, {"bRdEnd", 1}});
        insert(c(), "fitem", {{"cItem_Class", "00"}, {"cItem_Name", QString::fromUtf8("工程项目")}, {"cTable", "fitemss00"}});
        // testdb::insert binds values as parameters, so this cTable is stored as plain text; it
        // would act only if pasted into a statement as a table name.
        insert(c(), "fitem", {{"cItem_Class", "97"}, {"cItem_Name", QString::fromUtf8("坏表")}, {"cTable", "fitem; DROP TABLE fitem"}});
        insert(c(), "fitemss00", {{"cItemCode", "P1"}, {"cItemName", QString::fromUtf8("一号工程")}});
        for (auto [code, name] : std::vector<std::pair<const char *, const char *>>{{"1403", "原材料"}, {"1405", "库存商品"}, {"1406", "发出商品"}})
            insert(c(), "Code", {{"iYear", 2024}, {"cCode", code}, {"cCode_Name", QString::fromUtf8(name)}});
        // Shows up beside the three 2024 codes when a query forgets to filter on iYear.
        insert(c(), "Code", {{"iYear", 2023}, {"cCode", "9999"}, {"cCode_Name", "old"}});
    }

    testdb::Database d;
    std::shared_ptr<FakeRights> rights;
};

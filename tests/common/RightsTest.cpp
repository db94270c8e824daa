/*
 * Checks how a login's grants become code lists, SQL conditions and yes-or-no answers. Grants are
 * set by hand in the scripted rights object, except in one test that goes through the real login.
 * Whether a grant restricts anything depends on options stored in the database for GetAuthInCond
 * and on flags in the session for GetRightWhere. An empty condition means no restriction, whereas
 * one with NULL in its list lets nothing through. Values travel beside the SQL text and are bound
 * in the order of its question marks.
 */
#include "ServicesFixture.h"

#include "common/SessionStart.h"
#include "common/modWinUtil.h"
#include "host/CommonLogin.h"
#include "host/Users.h"

#include <QComboBox>
#include <QListWidget>

using namespace ledgerwick;

namespace {
using testsession::nothing;
using testsession::only;

// The codes of a table's code column that a condition lets through.
QStringList codesWhere(db::Connection &c, const QString &table, const QString &column, const QString &lead, const SqlCondition &cond) {
    // GetAuthInCond returns only the tail " in (...)" and needs the column as lead. GetRightWhere
    // already includes the field, so its conditions go in with an empty lead. Table, column and
    // lead are joined in as plain text and must be fixed names.
    QStringList out;
    const db::Recordset rs =
        c.query("SELECT " + column + " FROM " + table + " WHERE " + lead + cond.sql + " ORDER BY " + column, cond.values);
    for (const auto &row : rs.rows()) out << row.value(0).toString();
    return out;
}
} // namespace

TEST_F(SharedServices, CodeListsUnlimitedGrantedAndNothing) {
    // unlimited: every warehouse, every end department, every inventory
    EXPECT_EQ(GetAuthWhList(false), QStringList({"01", "02", "03", "04"}));
    EXPECT_EQ(GetAuthDepList(false), QStringList({"01", "03", "0301"}));
    EXPECT_EQ(GetAuthInvList(false), QStringList({"001", "002", "003", "004", "005", "01'; --"}));
    // granted ids that exist, in code order; write asks for "W"
    rights->lists["Warehouse/W"] = only({"03", "01", "99"});
    rights->lists["Department/"] = only({"02", "03"});
    // Inventory is granted by id, unlike warehouses and departments, which are granted by code: 2
    // stands for 002 and 6 for 01'; --.
    rights->lists["Inventory/"] = only({"2", "6"});
    // Granted as 03, 01, 99. The result is sorted by code, and 99 drops out because no such
    // warehouse exists.
    EXPECT_EQ(GetAuthWhList(true), QStringList({"01", "03"}));
    EXPECT_EQ(GetAuthDepList(false), QStringList({"03"}));  // 02 is not an end department
    EXPECT_EQ(GetAuthInvList(false), QStringList({"002", "01'; --"}));
    // nothing granted
    rights->lists["Warehouse/"] = nothing();
    rights->lists["Inventory/"] = nothing();
    EXPECT_EQ(GetAuthWhList(false), QStringList());
    EXPECT_EQ(GetAuthInvList(false), QStringList());
    // inventory ids that are not ids are refused, not passed on
    rights->lists["Inventory/"] = only({"1) OR (1=1"});
    EXPECT_THROW(GetAuthInvList(false), db::DbError);
}

TEST_F(SharedServices, InConditionFollowsTheOptionAndTheGrants) {
    // Builds the condition anew on each call, so it follows the options and grants changed between
    // the checks.
    auto warehouses = [&] { return codesWhere(c(), "Warehouse", "cWhCode", "cWhCode", GetAuthInCond(QStringLiteral("仓库"))); };
    rights->lists["Warehouse/"] = only({"01", "03"});
    // With the option off the grants of 01 and 03 are ignored and no condition is produced.
    setOption("Qv", "bWarehouseCheck", "false");
    EXPECT_TRUE(GetAuthInCond(QStringLiteral("仓库")).isEmpty());
    setOption("Qv", "bWarehouseCheck", "True");
    const SqlCondition cond = GetAuthInCond(QStringLiteral("仓库"));
    EXPECT_EQ(cond.sql, " in (?,?)");
    EXPECT_EQ(cond.values, db::Params({"01", "03"}));
    EXPECT_EQ(warehouses(), QStringList({"01", "03"}));
    // the option's module id in any case
    c().execute("UPDATE AccInformation SET cSysID = 'qV' WHERE cName = 'bWarehouseCheck'");
    EXPECT_EQ(warehouses(), QStringList({"01", "03"}));
    // grants that name nothing that exists: nothing, not everything
    rights->lists["Warehouse/"] = only({"77"});
    // A comparison with NULL is never true, so this form matches no row and is still valid SQL. An
    // empty condition at this point would open every warehouse.
    EXPECT_EQ(GetAuthInCond(QStringLiteral("仓库")).sql, " in (NULL)");
    EXPECT_EQ(warehouses(), QStringList());
    rights->lists["Warehouse/"] = host::AuthIds::unlimited();
    EXPECT_EQ(warehouses(), QStringList({"01", "02", "03", "04"}));
    setOption("Qv", "bInventoryCheck", "TRUE");
    rights->lists["Inventory/"] = nothing();
    EXPECT_EQ(codesWhere(c(), "Inventory", "cInvCode", "cInvCode", GetAuthInCond(QStringLiteral("存货"))), QStringList());
    setOption("Qv", "bDepartmentCheck", "TRUE");
    // No department list was set, which counts as unlimited. The condition then names every end
    // department, so 02 stays out even here.
    EXPECT_EQ(GetAuthInCond(QStringLiteral("部门")).values, db::Params({"01", "03", "0301"}));
    EXPECT_TRUE(GetAuthInCond(QStringLiteral("客户")).isEmpty());
}

TEST_F(SharedServices, RightWhereByKindAndFlag) {
    // The keys differ by kind: reading inventory uses the key with nothing after the slash,
    // reading users the one with R. Writing uses W for both.
    rights->lists["Inventory/"] = only({"1", "3"});
    rights->lists["Inventory/W"] = nothing();
    rights->lists["User/R"] = nothing();
    rights->lists["User/W"] = only({"demo", "O'Neil"});
    rights->lists["Warehouse/"] = only({"01"});
    struct Case { const char *field, *kind; bool write, invOn, opOn; const char *sql; db::Params values; };
    // Inventory and operators each obey their own flag; the other two kinds get no condition even
    // with both flags on. With nothing granted, inventory matches no row, but operators still see
    // rows without a maker. The field is copied as written, so its trailing blank yields two
    // blanks before IN. Inventory ids are bound as numbers, user names as text.
    const Case cases[] = {
        {"inventory.iid ", "存货", false, false, false, "", {}},
        {"inventory.iid ", "存货", false, true, false, "inventory.iid  IN (?,?)", {1LL, 3LL}},
        {"inventory.iid", "存货", true, true, false, "inventory.iid IN (NULL)", {}},
        {"cMaker", "操作员", false, false, true, "(cMaker is null)", {}},
        {"cMaker", "操作员", true, false, true, "cMaker IN (?,?)", {"demo", "O'Neil"}},
        {"cMaker", "操作员", true, true, false, "", {}},
        {"inventory.iid", "仓库", false, true, true, "", {}},
        {"cDepCode", "部门", false, true, true, "", {}},
    };
    for (const Case &k : cases) {
        session().blnInventoryCheck = k.invOn;
        session().blnOperatorCheck = k.opOn;
        const SqlCondition r = GetRightWhere(k.field, QString::fromUtf8(k.kind), k.write);
        EXPECT_EQ(r.sql, k.sql) << k.kind << k.write;
        EXPECT_EQ(r.values, k.values) << k.kind << k.write;
    }
    session().blnInventoryCheck = true;
    const SqlCondition granted = GetRightWhere("iid", QStringLiteral("存货"), false);
    EXPECT_EQ(codesWhere(c(), "Inventory", "cInvCode", "", granted), QStringList({"001", "003"}));
    EXPECT_EQ(codesWhere(c(), "Inventory", "cInvCode", "", GetRightWhere("inventory.iid", QStringLiteral("存货"), true)), QStringList());
    // The field becomes part of the SQL text and cannot be bound, so anything but a column name
    // has to be refused.
    EXPECT_THROW(GetRightWhere("iid); DROP TABLE Inventory; --", QStringLiteral("存货"), false), db::DbError);
}

// The login's own grants, through its business-layer login: a code holding a backslash and a
// quote is one value, on both engines, and matches itself only.
TEST_F(SharedServices, GrantedCodesWithBackslashAndQuoteRestrictToThemselves) {
    // After C++ escaping the code has four characters: A, backslash, quote, B. The other two codes
    // are the pieces it would fall into if it were cut at the quote, so a wrong split would bring
    // up their rows.
    const QString odd = QStringLiteral("A\\'B");
    for (const QString &code : {odd, QStringLiteral("A\\"), QStringLiteral("B")}) {
        testdb::insert(c(), "Warehouse", {{"cWhCode", code}, {"cWhName", code}, {"cDepCode", "03"}, {"bInCost", 1}});
        testdb::insert(c(), "Department", {{"cDepCode", code}, {"cDepName", code}, {"bDepEnd", 1}});
    }
    host::Users::grantData(c(), "demo", "Warehouse", "R", {odd});
    host::Users::grantData(c(), "demo", "User", "R", {odd});
    Session &s = session();
    // The order matters: the authority string is set before the CommonLogin is made from this
    // login, and LoginRights then replaces the scripted rights used in the other tests.
    s.gLogin->setAuthString("warehouse='1' ,department='0',inventory='0',user='1',vendor = '0',customer = '0'");
    s.gCommonLogin = std::make_shared<host::CommonLogin>(s.gLogin);
    s.rights = LoginRights();
    setOption("Qv", "bWarehouseCheck", "True");
    EXPECT_EQ(codesWhere(c(), "Warehouse", "cWhCode", "cWhCode", GetAuthInCond(QStringLiteral("仓库"))), QStringList({odd}));
    s.blnOperatorCheck = true;
    // The operator grant is tried against department codes, which works because a department with
    // the same odd code was inserted above.
    EXPECT_EQ(codesWhere(c(), "Department", "cDepCode", "", GetRightWhere("cDepCode", QStringLiteral("操作员"), false)),
              QStringList({odd}));
    EXPECT_EQ(testdb::count(c(), "Warehouse"), 7);
}

TEST_F(SharedServices, FlagsReadUnderTheLoginsModule) {
    // Options are stored per module, and LoadRightFlags reads those of the login's module. Under
    // Qv inventory is on and warehouse off; after the switch to Wj it is the reverse, so loading
    // also clears a flag set before. "true" counts in any letter case, "yes" does not.
    setOption("Qv", "bInventoryCheck", "true");
    setOption("Wj", "bWarehouseCheck", "TRUE");
    setOption("Wj", "bOperatorCheck", "yes");
    LoadRightFlags();
    EXPECT_TRUE(session().blnInventoryCheck);
    EXPECT_FALSE(session().blnWarehouseCheck);
    rights->module = "Wj";
    LoadRightFlags();
    EXPECT_FALSE(session().blnInventoryCheck);
    EXPECT_TRUE(session().blnWarehouseCheck);
    EXPECT_FALSE(session().blnOperatorCheck);
}

TEST_F(SharedServices, CheckCodeRightAsksTheLogin) {
    // Entries have the form kind/code/right, so 01 may be read but not written, and 002 may be
    // written.
    rights->granted = {"warehouse/01/R", "inventory/002/W"};
    QString empty, wh = " 01 ", inv = "002", cus = "C01";
    // An empty code passes without the login being asked, which the empty list of questions
    // confirms.
    EXPECT_TRUE(CheckCodeRight(empty, QStringLiteral("仓库"), false));
    EXPECT_TRUE(rights->asked.isEmpty());
    EXPECT_TRUE(CheckCodeRight(wh, QStringLiteral("仓库"), false));
    // The code is trimmed in the caller's own string, which is why the test passes variables.
    EXPECT_EQ(wh, "01");
    EXPECT_FALSE(CheckCodeRight(wh, QStringLiteral("仓库"), true));
    EXPECT_TRUE(CheckCodeRight(inv, QStringLiteral("存货"), true));
    EXPECT_FALSE(CheckCodeRight(cus, QStringLiteral("客户"), false));
}

TEST_F(SharedServices, WarehouseListOfADepartment) {
    QListWidget list;
    // An old entry that has to be gone after filling, since the list is cleared first.
    list.addItem("stale");
    FillWarehouseList(&list, "03");
    ASSERT_EQ(list.count(), 2);  // 02 takes no part in costing
    // Code and name share one text, with the code padded to 15 characters: "01" is followed by 13
    // blanks and then the name.
    EXPECT_EQ(list.item(0)->text(), QString("01").leftJustified(15) + QString::fromUtf8("原料库"));
    EXPECT_EQ(list.item(1)->text(), QString("04").leftJustified(15) + "O'Neil" + QString::fromUtf8("库"));
    // Filling the list also leaves the code column's name in the session.
    EXPECT_EQ(session().strRightField, "cWhCode");
    QComboBox combo;
    FillWarehouseList(&combo, "03' OR '1'='1");
    EXPECT_EQ(combo.count(), 0);
    FillWarehouseList(&combo, "");
    // An empty department means no restriction by department. Three of the four warehouses appear,
    // because 02 is still left out.
    EXPECT_EQ(combo.count(), 3);
    EXPECT_THROW(FillWarehouseList(&combo, "", "Warehouse; DROP TABLE Warehouse"), db::DbError);
    EXPECT_THROW(FillWarehouseList(&combo, "", "Department"), db::DbError);  // lacks cWhCode
    EXPECT_EQ(testdb::count(c(), "Warehouse"), 4);
}

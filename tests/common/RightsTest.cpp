#include "ServicesFixture.h"

#include <QComboBox>
#include <QListWidget>

using namespace ledgerwick;

TEST_F(SharedServices, CodeListsUnlimitedGrantedAndNothing) {
    // unlimited: every warehouse, every end department, every inventory
    EXPECT_EQ(GetAuthWhList(false), "'01','02','03','04'");
    EXPECT_EQ(GetAuthDepList(false), "'01','03','0301'");
    EXPECT_EQ(GetAuthInvList(false), "'001','002','003','004','005','01''; --'");
    // granted, in any spelling the login gives; write asks for "W"
    rights->lists["Warehouse/W"] = "N'03',N'01',N'99'";
    rights->lists["Department/"] = "'02','03'";
    rights->lists["Inventory/"] = "2,6";
    EXPECT_EQ(GetAuthWhList(true), "'01','03'");
    EXPECT_EQ(GetAuthDepList(false), "'03'");  // 02 is not an end department
    EXPECT_EQ(GetAuthInvList(false), "'002','01''; --'");
    // "Null" grants nothing
    rights->lists["Warehouse/"] = "Null";
    rights->lists["Inventory/"] = "Null";
    EXPECT_EQ(GetAuthWhList(false), "");
    EXPECT_EQ(GetAuthInvList(false), "");
    // an id list that is not ids is refused, not spliced
    rights->lists["Inventory/"] = "1) OR (1=1";
    EXPECT_THROW(GetAuthInvList(false), db::DbError);
}

TEST_F(SharedServices, InConditionFollowsTheOptionAndTheGrants) {
    rights->lists["Warehouse/"] = "'01','03'";
    setOption("Qv", "bWarehouseCheck", "false");
    EXPECT_EQ(GetAuthInCond(QStringLiteral("仓库")), "");
    setOption("Qv", "bWarehouseCheck", "True");
    EXPECT_EQ(GetAuthInCond(QStringLiteral("仓库")), " in ('01','03')");
    // the condition works in a statement and matches what it names
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM Warehouse WHERE cWhCode" + GetAuthInCond(QStringLiteral("仓库"))).toInt(), 2);
    // grants that name nothing that exists: nothing, not everything
    rights->lists["Warehouse/"] = "'77'";
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM Warehouse WHERE cWhCode" + GetAuthInCond(QStringLiteral("仓库"))).toInt(), 0);
    rights->lists["Warehouse/"] = "";
    EXPECT_EQ(GetAuthInCond(QStringLiteral("仓库")), " in ('01','02','03','04')");
    setOption("Qv", "bInventoryCheck", "TRUE");
    rights->lists["Inventory/"] = "Null";
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM Inventory WHERE cInvCode" + GetAuthInCond(QStringLiteral("存货"))).toInt(), 0);
    setOption("Qv", "bDepartmentCheck", "TRUE");
    EXPECT_EQ(GetAuthInCond(QStringLiteral("部门")), " in ('01','03','0301')");
    EXPECT_EQ(GetAuthInCond(QStringLiteral("客户")), "");
}

TEST_F(SharedServices, RightWhereByKindAndFlag) {
    rights->lists["Inventory/"] = "1,3";
    rights->lists["Inventory/W"] = "Null";
    rights->lists["User/R"] = "Null";
    rights->lists["User/W"] = "'demo','O''Neil'";
    rights->lists["Warehouse/"] = "'01'";
    struct Case { const char *field, *kind; bool write, invOn, opOn; const char *expected; };
    const Case cases[] = {
        {"inventory.iid ", "存货", false, false, false, ""},
        {"inventory.iid ", "存货", false, true, false, "inventory.iid  IN (1,3)"},
        {"inventory.iid", "存货", true, true, false, "inventory.iid IN (NULL)"},
        {"cMaker", "操作员", false, false, true, "(cMaker is null)"},
        {"cMaker", "操作员", true, false, true, "cMaker IN ('demo','O''Neil')"},
        {"cMaker", "操作员", true, true, false, ""},
        {"inventory.iid", "仓库", false, true, true, ""},
        {"cDepCode", "部门", false, true, true, ""},
    };
    for (const Case &k : cases) {
        blnInventoryCheck = k.invOn;
        blnOperatorCheck = k.opOn;
        EXPECT_EQ(GetRightWhere(k.field, QString::fromUtf8(k.kind), k.write), k.expected) << k.kind << k.write;
    }
    blnInventoryCheck = true;
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM Inventory WHERE " + GetRightWhere("inventory.iid", QStringLiteral("存货"), true)).toInt(), 0);
    EXPECT_THROW(GetRightWhere("iid); DROP TABLE Inventory; --", QStringLiteral("存货"), false), db::DbError);
}

TEST_F(SharedServices, FlagsReadUnderTheLoginsModule) {
    setOption("Qv", "bInventoryCheck", "true");
    setOption("Wj", "bWarehouseCheck", "TRUE");
    setOption("Wj", "bOperatorCheck", "yes");
    LoadRightFlags();
    EXPECT_TRUE(blnInventoryCheck);
    EXPECT_FALSE(blnWarehouseCheck);
    rights->module = "Wj";
    LoadRightFlags();
    EXPECT_FALSE(blnInventoryCheck);
    EXPECT_TRUE(blnWarehouseCheck);
    EXPECT_FALSE(blnOperatorCheck);
}

TEST_F(SharedServices, CheckCodeRightAsksTheLogin) {
    rights->granted = {"warehouse/01/R", "inventory/002/W"};
    QString empty, wh = " 01 ", inv = "002", cus = "C01";
    EXPECT_TRUE(CheckCodeRight(empty, QStringLiteral("仓库"), false));
    EXPECT_TRUE(rights->asked.isEmpty());
    EXPECT_TRUE(CheckCodeRight(wh, QStringLiteral("仓库"), false));
    EXPECT_EQ(wh, "01");
    EXPECT_FALSE(CheckCodeRight(wh, QStringLiteral("仓库"), true));
    EXPECT_TRUE(CheckCodeRight(inv, QStringLiteral("存货"), true));
    EXPECT_FALSE(CheckCodeRight(cus, QStringLiteral("客户"), false));
}

TEST_F(SharedServices, WarehouseListOfADepartment) {
    QListWidget list;
    list.addItem("stale");
    FillWarehouseList(&list, "03");
    ASSERT_EQ(list.count(), 2);  // 02 takes no part in costing
    EXPECT_EQ(list.item(0)->text(), QString("01").leftJustified(15) + QString::fromUtf8("原料库"));
    EXPECT_EQ(list.item(1)->text(), QString("04").leftJustified(15) + "O'Neil" + QString::fromUtf8("库"));
    EXPECT_EQ(strRightField, "cWhCode");
    QComboBox combo;
    FillWarehouseList(&combo, "03' OR '1'='1");
    EXPECT_EQ(combo.count(), 0);
    FillWarehouseList(&combo, "");
    EXPECT_EQ(combo.count(), 3);
    EXPECT_THROW(FillWarehouseList(&combo, "", "Warehouse; DROP TABLE Warehouse"), db::DbError);
    EXPECT_THROW(FillWarehouseList(&combo, "", "Department"), db::DbError);  // lacks cWhCode
    EXPECT_EQ(testdb::count(c(), "Warehouse"), 4);
}

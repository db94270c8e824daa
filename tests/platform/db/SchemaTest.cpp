/*
 * Runs the schema migrations against temporary databases and checks what they leave behind. Tests
 * about the upgrade itself start from fresh(false) and call migrate themselves, with the built-in
 * list, a shortened one or one with an extra entry; the others start from fresh(), whose schema is
 * already in place. The results are read back through schemaVersion and the catalog functions, or
 * by inserting rows and seeing which ones the keys refuse. A test takes its own database, so they
 * can run in any order.
 */
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/Migrations.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace db;

TEST(Schema, FreshDatabaseReachesTheLatestVersionOnce) {
    auto d = testdb::fresh(false);
    const auto all = builtinMigrations();
    // ASSERT rather than EXPECT, because first() on an empty list in the next check would be
    // undefined.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().version, 1);
    migrate(*d.conn);
    EXPECT_EQ(schemaVersion(*d.conn), latestVersion(all));
    // A sample of tables rather than the full list; the loop goes on after a miss, and the
    // streamed name tells which table it was.
    for (const char *t : {"AccInformation", "Qv_HeadSet", "Qv_OppHead", "Oq_Period", "Inventory", "Code"})
        EXPECT_TRUE(tableExists(*d.conn, QString::fromLatin1(t))) << t;
    migrate(*d.conn);  // again: nothing to do, nothing fails
    // schema_version holds one row per migration, so a second run that recorded its work again
    // would push the count past all.size().
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("schema_version")), all.size());
}

TEST(Schema, UpgradeKeepsRows) {
    auto d = testdb::fresh(false);
    // Stopping after the first migration gives an old database that already has Warehouse, so a
    // row can be stored before the remaining migrations run over it.
    QList<Migration> first = {builtinMigrations().first()};
    migrate(*d.conn, first);
    testdb::insert(*d.conn, QStringLiteral("Warehouse"),
                   {{QStringLiteral("cWhCode"), QStringLiteral("01")}, {QStringLiteral("cWhName"), QStringLiteral("原料库")}});

    QList<Migration> later = builtinMigrations();
    // The extra migration takes the next free number, so it runs last. Its script holds two
    // statements: one alters a table that already has a row, the other creates a table whose
    // {{IDENTITY}} mark has to be turned into an id column that numbers itself.
    later << Migration{latestVersion(later) + 1, QStringLiteral("test_only"),
                       QStringLiteral("ALTER TABLE Warehouse ADD COLUMN cTestNote VARCHAR(20);\n"
                                      "CREATE TABLE t_test_only (AutoID {{IDENTITY}}, cNote VARCHAR(20));\n")};
    migrate(*d.conn, later);
    EXPECT_EQ(schemaVersion(*d.conn), latestVersion(later));
    // The name is not ASCII, so this also shows that the text came through the upgrade undamaged.
    EXPECT_EQ(d.conn->scalar(QStringLiteral("SELECT cWhName FROM Warehouse WHERE cWhCode = ?"), {QStringLiteral("01")}).toString(),
              QStringLiteral("原料库"));
    EXPECT_TRUE(columnExists(*d.conn, QStringLiteral("Warehouse"), QStringLiteral("cTestNote")));
    // The insert gives no AutoID; a positive id back proves that the {{IDENTITY}} mark was
    // replaced and that the database does the numbering.
    EXPECT_GT(d.conn->insertReturningId(QStringLiteral("INSERT INTO t_test_only (cNote) VALUES (?) RETURNING AutoID"), {QStringLiteral("x")}), 0);
}

TEST(Schema, NewerDatabaseIsRefusedAndLeftAlone) {
    auto d = testdb::fresh();
    const int latest = latestVersion(builtinMigrations());
    // A row five above the latest makes the database look as if a newer program had upgraded it.
    // With a latest version of 30, for example, it would claim 35, which no built-in migration
    // provides.
    d.conn->execute(QStringLiteral("INSERT INTO schema_version (version, name) VALUES (?, 'from_the_future')"), {latest + 5});
    // Written as try and catch because the kind and the text of the error are checked too, which
    // EXPECT_THROW can't do. FAIL returns from the test, so a migrate that doesn't throw never
    // reaches the checks below.
    try {
        migrate(*d.conn);
        FAIL() << "newer schema accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Usage);
        // The message has to name the version found, so that the user can tell which database is
        // too new.
        EXPECT_TRUE(e.text().contains(QString::number(latest + 5)));
    }
    EXPECT_EQ(schemaVersion(*d.conn), latest + 5);
}

TEST(Schema, FailedMigrationLeavesTheVersionBefore) {
    auto d = testdb::fresh();
    const int before = schemaVersion(*d.conn);
    QList<Migration> broken = builtinMigrations();
    // The first statement is valid and the second names a missing table, so the failure comes when
    // t_half has already been created. The table creation must therefore be undone together with
    // the version, or a later retry would stop at a table that exists.
    broken << Migration{before + 1, QStringLiteral("broken"),
                        QStringLiteral("CREATE TABLE t_half (a INTEGER);\nINSERT INTO no_such_table VALUES (1);\n")};
    EXPECT_THROW(migrate(*d.conn, broken), DbError);
    EXPECT_EQ(schemaVersion(*d.conn), before);
    EXPECT_FALSE(tableExists(*d.conn, QStringLiteral("t_half")));
}

// Each column has one type on both engines, and no table carries the same index twice.
TEST(Schema, OneTypePerColumnAndNoIndexTwice) {
    auto d = testdb::fresh();
    EXPECT_EQ(columnType(*d.conn, QStringLiteral("Qv_PzMutex"), QStringLiteral("tMutexTime")), QStringLiteral("date"));
    for (const QString &t : userTables(*d.conn)) {
        QMap<QString, QString> seen;  // unique flag and columns -> index
        for (const IndexInfo &ix : tableIndexes(*d.conn, t)) {
            // The key is the unique flag followed by the columns in index order: a unique index on
            // ID and AutoID gives "1ID,AutoID". The same columns in another order, or with the
            // other flag, count as a different index.
            const QString key = QString::number(ix.unique) + ix.columns.join(QLatin1Char(','));
            EXPECT_FALSE(seen.contains(key)) << t.toStdString() << ": " << ix.name.toStdString() << " repeats "
                                             << seen.value(key).toStdString();
            seen.insert(key, ix.name);
        }
    }
}

// The voucher-generation lock rows of an older database keep their ids and dates when the date
// column changes its type, and new rows number on after them.
TEST(Schema, LockRowsKeepTheirIdsAndDatesThroughTheTypeChange) {
    auto d = testdb::fresh(false);
    Connection &c = *d.conn;
    QList<Migration> before;
    // Stops at version 26, where tMutexTime still has its older type and accepts text that is no
    // date, as the second insert below needs.
    for (const Migration &m : builtinMigrations())
        if (m.version < 27) before << m;
    migrate(c, before);
    const QString row = QStringLiteral("INSERT INTO Qv_PzMutex (cComputerName, cPersonName, iMutexGroup, cMutexType, cMutexValue, "
                                       "tMutexTime, bMutexResule, cStation) VALUES ('PC17', '张三', 0, 'cvoutype', '01', ?, 1, 'PC') "
                                       "RETURNING AutoID");
    const qint64 dated = c.insertReturningId(row, {QStringLiteral("2026-03-15")});
    // Text that can't be read as a date: the upgrade has to turn it into NULL and keep the row,
    // not fail on it or drop it.
    const qint64 undated = c.insertReturningId(row, {QStringLiteral("yesterday")});
    migrate(c);
    const QString dateOf = QStringLiteral("SELECT tMutexTime FROM Qv_PzMutex WHERE AutoID = ?");
    EXPECT_EQ(c.scalar(dateOf, {dated}).toString(), QStringLiteral("2026-03-15"));
    EXPECT_TRUE(c.scalar(dateOf, {undated}).isNull());
    // Both rows must still have their other values. iSession was not set by the inserts, so it has
    // to be NULL in them.
    EXPECT_EQ(testdb::count(c, QStringLiteral("Qv_PzMutex"), QStringLiteral("cPersonName = '张三' AND bMutexResule = 1 AND iSession IS NULL")), 2);
    // If numbering restarted after the type change, the new row would get an id already in use or
    // one below the kept ids. Being above undated, the later of the two old rows, shows that it
    // went on from there.
    EXPECT_GT(c.insertReturningId(QStringLiteral("INSERT INTO Qv_PzMutex (cComputerName, cPersonName, tMutexTime) VALUES ('PC2', 'x', ?) "
                                                 "RETURNING AutoID"),
                                  {QStringLiteral("2026-03-16")}),
              undated);
    EXPECT_EQ(columnType(c, QStringLiteral("Qv_PzMutex"), QStringLiteral("tMutexTime")), QStringLiteral("date"));
}

// The other modules' tables that costing reads and marks, each with the columns it joins on.
TEST(Schema, OtherModulesTablesHaveTheirKeyColumns) {
    auto d = testdb::fresh();
    // The lists name selected columns, not whole tables, so a table may have more columns than are
    // given here. To cover another table or column, add it to this list.
    const QList<QPair<const char *, QStringList>> cases = {
        {"RdRecord01", {"ID", "cVouchType", "cBusType", "dDate", "cWhCode", "bIsWjQc", "bMzFirst", "bPnFirst", "cPzId"}},
        {"RdRecords01", {"AutoID", "ID", "cInvCode", "iQuantity", "iSQuantity", "fACost", "iPUnitCost", "cbAccounter",
                         "dbKeepDate", "bCosting", "cBatch", "dVDate", "cFree10", "cDefine37", "cItemCName", "iNum"}},
        {"RdRecord08", {"ID", "cPzId"}},          {"RdRecords08", {"AutoID", "ID", "bCosting"}},
        {"RdRecord09", {"ID", "cPzId"}},          {"RdRecords09", {"AutoID", "ID", "bCosting"}},
        {"RdRecord10", {"ID", "cPzId"}},          {"RdRecords10", {"AutoID", "ID", "bCosting"}},
        {"RdRecord11", {"ID", "cPzId"}},          {"RdRecords11", {"AutoID", "ID", "dbKeepDate"}},
        {"RdRecord32", {"ID", "cAccounter"}},     {"RdRecords32", {"AutoID", "ID", "iDLsID", "bQvCreateBill"}},
        {"RdRecord34", {"ID", "bIsWjQc"}},        {"RdRecords34", {"AutoID", "ID", "iNum"}},
        {"JustInVouch", {"ID", "cJVCode", "dJVDate", "iJustType", "cAuto", "zkts"}},
        {"JustInVouchs", {"AutoID", "ID", "cJVCode", "cInvCode", "iJVPrice", "cbAccounter", "dKeepDate"}},
        {"PurSettleVouch", {"PSVID", "dSVDate", "cSettleType", "bFirst", "bMakePz"}},
        {"PurSettleVouchs", {"ID", "PSVID", "iRdsID", "cUpSoType", "iBsID", "iSVQuantity", "bAccount", "bIsPurAcc"}},
        {"PurBillVouch", {"PBVID", "cPBVCode", "cExchRate", "bPayment", "cDefine16"}},
        {"PurBillVouchs", {"ID", "PBVID", "RdsID", "cClue", "dSignDate", "mNLostTax"}},
        {"Mz_T_VMIUsedVouch", {"ID", "bMzFirst", "iExchRate"}},
        {"Mz_T_VMIUsedVouchs", {"AutoID", "ID", "iConfirmQuantity", "iSMoney", "cbAccounter"}},
        {"DispatchList", {"DLID", "cVouchType", "iSale"}},
        {"DispatchLists", {"iDLsID", "DLID", "bCosting", "bQvCreateBill", "cbAccounter"}},
        {"SaleBillVouch", {"SBVID", "iDisp", "cChecker", "cInvalider"}},
        {"SaleBillVouchs", {"AutoID", "SBVID", "iDLsID", "iSaleOutID", "cbAccounter"}},
        {"EnDispatchs", {"iSettleQuantity", "iSettleNum"}},
        {"Fz_somain", {"id", "cBusType"}},        {"Fz_sodetails", {"iSOsID", "id", "fPurBillQty"}},
        {"yk_drawback", {"ID", "cCredenceCode", "iState"}},
        {"yk_drawbackdetailex", {"InvoiceAutoID", "ID", "fDrbTaxMoney", "fDrQty"}},
        {"yk_invoicedetail", {"AutoID", "ID", "bCosting", "cbAccounter"}},
        {"yk_order", {"id", "iBusTypeID"}},       {"yk_orderdetail", {"AutoID", "id"}},
        {"Vj_Invoice", {"ID", "cInvoiceTypeCode", "fExchRate"}},
        {"Vj_InvoiceDetail", {"ID", "fNatMoney", "cCredence"}},
        {"Jq_CloseBill", {"iID", "cCoVouchType", "cCoVouchID", "iAmount_f", "cSSCode"}},
        {"Jq_Detail", {"Auto_ID", "iBVid", "cProcStyle", "iDAmount_s", "cPZID", "iSignSeq"}},
        {"Jq_InputCode", {"cNum", "cApCode"}},
        {"Jq_OppCodeSet", {"cInvCCode", "cPuTaxCode", "cFlag", "iYear"}},
        {"Jq_CtrlCodeSet", {"cCusVendCode", "cCtrlCode", "cPreCode", "iYear"}},
        {"Jq_CancelNo", {"iCancelNo", "cType", "cFlag"}},
        {"bw_CO_CoVersion", {"CoVersion", "DefaultVer"}},
        {"bw_CO_InvStdPrice", {"iPartId", "CoVersion", "fInvStdCost", "fOmCost"}},
        {"bas_part", {"PartId", "InvCode", "Free10"}},
        {"bw_CO_EnSubsidiary", {"iQvSubID", "fInvQuanDif", "fSemiOmDif", "cSemiOmDifCode"}},
        {"bw_CO_DispatchListCost", {"AutoID", "InID", "iSumQuantity", "fUnitStdOM", "fBackSemiOMdif", "fUnitSemiOMDif"}},
        {"bw_CO_SubsiDiary", {"Qv_AutoId", "fInvQuanDifCode", "fSemiOmQuanDifCode", "cDifPZid"}},
        {"bw_co_coverstdif", {"qv_AutoID", "cType", "fPriceDifChg", "fQuanDifChg"}},
        {"bw_CO_InvCCode", {"cInvCCode", "cType", "iYear", "cOMCostDifCode"}},
        {"bw_CO_JustvouchMakedPZInST", {"Autoid_Qv"}},
        {"Inventory_Sub", {"cInvSubCode", "fMaterialCost", "bFree10", "bImport"}},
        {"InvCheckFree", {"InvChkFreeGuid", "cInvCode", "cFree10", "fInvRCost"}},
        {"SaleType", {"cSTCode", "cRdCode"}},
        {"VouchType", {"cVouchType", "cVouchName"}},
        {"Vx_Enum", {"EnumCode", "EnumType", "LocaleId", "EnumName"}},
        {"Vx_VouchersDigestDefine", {"cMakeType", "cSubID", "cField", "cFieldValue"}},
        {"UserDefine", {"cID", "cValue", "cAlias"}},
        {"fitemcontrast", {"cItem_Class", "ccItemCode"}},
        {"whinvcontrapose", {"cWhCode", "cInvCode"}},
        {"LockVouch", {"cWorkStation", "cAuth"}},
        {"dSign", {"cSign", "cText", "iAdjustFlag", "i_id"}},
        {"dz_coderemarkitem", {"cCode", "RemarkItem", "i_id"}},
        {"autosettableinf", {"cTableCode", "cTableEName"}},
        {"autosetfieldinf", {"cFieldEName", "cTableCode", "cArchiveName", "intID"}},
        {"dz_AccVouch", {"iYear", "iPeriod", "cSign", "iNo_Id", "inid", "cOutNo_Id", "cOutSysName", "iBook", "nc_s"}},
        {"Dz_AccSum", {"iYear", "cCode", "iPeriod", "mb", "nb_s", "cBegind_c"}},
        {"Oq_SubSys", {"cSub_ID", "cSub_Name"}},
    };
    for (const auto &[table, columns] : cases) {
        const QString t = QString::fromLatin1(table);
        // A missing table ends the test here, since its column checks would all fail as well. A
        // missing column is just reported, and the loop goes on to show the others.
        ASSERT_TRUE(tableExists(*d.conn, t)) << table;
        for (const QString &c : columns) EXPECT_TRUE(columnExists(*d.conn, t, c)) << table << "." << c.toStdString();
    }
    // Line ids come from the database.
    const qint64 head = d.conn->insertReturningId(QStringLiteral("INSERT INTO RdRecord32 (cCode) VALUES (?) RETURNING ID"), {QStringLiteral("0001")});
    // The line takes its ID from the head inserted above and leaves out AutoID, so a positive
    // result means the database assigned it.
    EXPECT_GT(d.conn->insertReturningId(QStringLiteral("INSERT INTO RdRecords32 (ID, cInvCode) VALUES (?, ?) RETURNING AutoID"),
                                        {head, QStringLiteral("A1")}),
              0);
}

TEST(Schema, OtherModulesUniqueKeysRefuseADuplicate) {
    auto d = testdb::fresh();
    auto &c = *d.conn;
    c.execute(QStringLiteral("INSERT INTO Jq_CancelNo (cType, cFlag, iCancelNo) VALUES ('PZ', 'Qv', 1)"));
    c.execute(QStringLiteral("INSERT INTO Jq_CancelNo (cType, cFlag, iCancelNo) VALUES ('PZ', 'Jq', 1)"));
    // Refused although iCancelNo is 2 this time: the key is on cType and cFlag, and the pair PZ
    // and Qv is taken. The row before it passed because its cFlag is Jq.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO Jq_CancelNo (cType, cFlag, iCancelNo) VALUES ('PZ', 'Qv', 2)")), DbError);

    // The five parameters are the values that identify a voucher line; account and amount stay
    // fixed, so they can't be what makes a row differ.
    const QString line = QStringLiteral("INSERT INTO dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid, cCode, md) VALUES (?, ?, ?, ?, ?, '1405', 10)");
    c.execute(line, {2024, 3, QStringLiteral("记"), 7, 1});
    c.execute(line, {2024, 3, QStringLiteral("记"), 7, 2});  // second line of the voucher
    c.execute(line, {2025, 3, QStringLiteral("记"), 7, 1});  // same number another year
    c.execute(line, {2024, 3, QStringLiteral("转"), 7, 1});  // another voucher type
    // Repeats the first row in all five values. The three rows between differ from it in one value
    // each, inid, iYear or cSign, which shows that these belong to the key; iPeriod and iNo_Id
    // stay the same throughout.
    EXPECT_THROW(c.execute(line, {2024, 3, QStringLiteral("记"), 7, 1}), DbError);
    // Four rows were accepted, and the refused one left nothing behind.
    EXPECT_EQ(testdb::count(c, QStringLiteral("dz_AccVouch")), 4);

    c.execute(QStringLiteral("INSERT INTO JustInVouch (cJVCode) VALUES ('0000000001')"));
    // The same cJVCode twice is enough to be refused, with no other column given.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO JustInVouch (cJVCode) VALUES ('0000000001')")), DbError);
}

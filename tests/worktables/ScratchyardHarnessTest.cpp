// The work-table builder as the itemized opening uses it: created by class name through the
// component factory, on a connection of the caller's own, called by member name.
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "host/ComponentFactory.h"
#include "host/SessionNumberSource.h"
#include "suite/SessionTables.h"

#include <gtest/gtest.h>

namespace {

QString wtName(const char *base) { return suite::sessionTableName(QString::fromLatin1(base)); }

} // namespace

TEST(ScratchyardHarness, BuildsFillsAndAsksForCostItemsByName) {
    // The session number is set before any work table is named, so the names built by wtName and
    // those the builder makes come from the same number.
    host::SessionNumberSource::setCurrent(73);
    auto d = testdb::fresh();
    db::Connection &seed = *d.conn;
    // Two rows for 2024 against one for 2023 below: the copy for 2024 must end up with 2 rows.
    for (int month : {0, 1}) testdb::insert(seed, "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", 2024}, {"iMonth", month}, {"iNum", 2}});
    testdb::insert(seed, "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", 2023}, {"iMonth", 0}});
    testdb::insert(seed, "Qv_Valuationass", {{"cInvCode", "A01"}, {"InID", 1}});
    testdb::insert(seed, "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "FX1"}});
    testdb::insert(seed, "Kj_FxMapExpDID", {{"iFxDID", 5}, {"iFxID", 1}, {"cInvCode", "A01"}, {"fRCost", 2.5}, {"fRQuantity", 1}});

    // A second connection to the same database. The builder works on this one while seed holds the
    // permanent rows, so the last check of this part can show that seed sees none of the work
    // tables.
    const db::ConnectionPtr own(d.connect());
    QVariant cn = QVariant::fromValue(own);
    {
        // The builder lives in this inner block so that it is destroyed before the counts below
        // are taken.
        std::unique_ptr<QObject> builder = host::ComponentFactory::instance().createLoaded(QStringLiteral("Scratchyard.clsCreateTmpTable"));
        ASSERT_TRUE(builder) << "the library did not register the class";
        QVariantList args {cn};
        host::ComponentFactory::invoke(builder.get(), QStringLiteral("CreateTempTableOfAccArea"), args);
        args = {cn, 2024, QString()};
        EXPECT_FALSE(host::ComponentFactory::invoke(builder.get(), QStringLiteral("GetDataToTempTable"), args).isValid());

        testdb::insert(*own, wtName("Qv_AccountArea_Info"), {{"cinvcode", "A01"}});
        testdb::insert(*own, wtName("Qv_AccountArea_Info"), {{"cinvcode", "Z99"}});
        args = {cn};
        // The member name is in lower case here and in mixed case elsewhere, and invoke has to
        // find it either way. A01 is mapped and Z99 is not, hence 2 rather than 0.
        EXPECT_EQ(host::ComponentFactory::invoke(builder.get(), QStringLiteral("getfxdidandrefcost"), args).toInt(), 2) << "Z99 unmapped";

        args = {cn, 2024, QStringLiteral("记账"), QStringLiteral("按批次核算")};
        // The database error has to pass through invoke with its type intact. The refused call
        // also leaves the earlier copies alone, as the counts below show.
        EXPECT_THROW(host::ComponentFactory::invoke(builder.get(), QStringLiteral("GetDataToTempTable"), args), db::DbError);
    }
    // the builder is gone; its tables stay with the connection, and only there
    EXPECT_EQ(testdb::count(*own, wtName("Qv_Summary")), 2);
    EXPECT_EQ(testdb::count(*own, wtName("Qv_Valuationass")), 1);
    EXPECT_EQ(testdb::count(*own, wtName("Qv_AccountArea")), 0);
    // The mapping's iFxDID 5 comes back as iItemDetailID, with its reference cost 2.5.
    EXPECT_EQ(own->scalar(QStringLiteral("SELECT fRCost FROM %1 WHERE iItemDetailID = 5").arg(wtName("Qv_AccountArea_Info_Item"))).toDouble(), 2.5);
    EXPECT_EQ(testdb::count(*own, wtName("Kj_tmp_UnFxMap_Inv")), 1);
    EXPECT_FALSE(db::tableExists(seed, wtName("Qv_AccountArea")));

    // the other members answer by name too
    std::unique_ptr<QObject> again = host::ComponentFactory::instance().createLoaded(QStringLiteral("Scratchyard.clsCreateTmpTable"));
    // These calls leave the area tables empty, so the two reference-cost calls below have no lines
    // to map and return 0.
    for (const char *member : {"CreateQvTmpTable", "CreateTempTableOfAcc", "CreateTempTableAccountData", "CreateTmpTableForRoll",
                               "GetVoucherHistoryToTempTable"}) {
        QVariantList args {cn};
        EXPECT_NO_THROW(host::ComponentFactory::invoke(again.get(), QString::fromLatin1(member), args)) << member;
    }
    QVariantList args {cn};
    EXPECT_EQ(host::ComponentFactory::invoke(again.get(), QStringLiteral("GetItemAndRefCostForMaterialCost"), args).toInt(), 0);
    // This member takes the connection last, after year and month.
    args = {2024, 3, cn};
    EXPECT_EQ(host::ComponentFactory::invoke(again.get(), QStringLiteral("GetItemAndRefCostForRoll"), args).toInt(), 0);
    EXPECT_EQ(testdb::count(*own, wtName("VoucherHistory_Qv_Tmp")), 0);
}

// The costing work tables: their layouts as the catalogue shows them, their life on a connection,
// the copies of the summary, its cost-item split and the open layers, and the reference-cost
// members' return codes.
#include "Failpoint.h"
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/Command.h"
#include "host/ComponentFactory.h"
#include "host/SessionNumberSource.h"
#include "suite/CostItemProcedures.h"
#include "suite/SessionTables.h"
#include "worktables/WorkTableLayouts.h"
#include "worktables/clsCreateTmpTable.h"

#include <gtest/gtest.h>

#include <QSet>

using worktables::clsCreateTmpTable;

namespace {

// The year being costed. The fixtures put earlier history in 2023, so changing this value alone
// would upset the expected layers and floors.
constexpr int kYear = 2024;

QString wt(const char *base) { return suite::sessionTableName(QString::fromLatin1(base)); }

// The connection as callers by name hand it over; the test database keeps owning it.
QVariant handed(db::Connection &c) { return QVariant::fromValue(db::ConnectionPtr(std::shared_ptr<void>(), &c)); }

// Reads the first column of each row in query order. A null comes out as 0, so tests that care
// about nulls check for them in the SQL or on the value itself.
QList<int> ints(db::Connection &c, const QString &sql, const db::Params &p = {}) {
    QList<int> out;
    for (const auto &row : c.query(sql, p).rows()) out << row.value(0).toInt();
    return out;
}

class Scratchyard : public ::testing::Test {
protected:
    // Each test starts from a fresh database under a fixed session number, which is set before any
    // table name is worked out.
    void SetUp() override {
        host::SessionNumberSource::setCurrent(41);
        d = testdb::fresh();
    }
    db::Connection &c() { return *d.conn; }

    // Layers: 1 A01/W1/D1 open, 2 A01/W2/D2 open, 3 B01/W1/D1 open, 4 A01/W1/D1 closed,
    // 5 C01/W1/D1 open (no receipt). Period-end scope: A01 and C01, W1 and D2. Lines of the
    // posting run: A01 at W1/D2 by FIFO, B01 by monthly average, C01 at W9/D9 by LIFO.
    void layerFixture() {
        // The receipt and issue ids are QVariant so that {} is stored as null. A layer with both
        // ids set, such as layer 4, counts as closed; one with just one of them is open.
        struct L {
            const char *inv, *wh, *dep;
            QVariant in, out;
        };
        const QList<L> layers = {{"A01", "W1", "D1", 1, {}}, {"A01", "W2", "D2", 2, {}}, {"B01", "W1", "D1", 3, {}},
                                 {"A01", "W1", "D1", 4, 4}, {"C01", "W1", "D1", {}, 5}};
        // The insertion order matters: a fresh table numbers its rows from 1, and the tests name
        // the layers by those numbers.
        for (const L &l : layers)
            testdb::insert(c(), "Qv_Valuationass", {{"cInvCode", l.inv}, {"cWhCode", l.wh}, {"cDepCode", l.dep}, {"InID", l.in},
                                                    {"OutID", l.out}, {"iIQuantity", 2}, {"iPreYear", 2023}, {"bJustInFlag", 0}});
        for (const char *inv : {"A01", "C01"}) testdb::insert(c(), "Qv_PerdealInventory", {{"cInvCode", inv}});
        // Warehouse and department codes share one column. W1 therefore serves the warehouse basis
        // and D2 the department basis.
        for (const char *wd : {"W1", "D2"}) testdb::insert(c(), "Qv_PerDealWhDep", {{"cWhDepCode", wd}});
    }
    // Needs the area tables to exist already, so callers run CreateTempTableOfAccArea first.
    void areaLines() {
        struct A {
            const char *inv, *wh, *dep, *style;
        };
        for (const A &a : {A{"A01", "W1", "D2", "先进先出法"}, A{"B01", "W1", "D1", "全月平均法"}, A{"C01", "W9", "D9", "后进先出法"}})
            testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", a.inv}, {"cwhcode", a.wh}, {"cdepcode", a.dep}, {"cValueStyle", a.style}});
    }
    // The copy keeps the AutoID of the permanent layer, so the result can be compared directly
    // with the layer numbers of layerFixture.
    QList<int> copiedLayers() { return ints(c(), QStringLiteral("SELECT AutoID FROM %1 ORDER BY AutoID").arg(wt("Qv_Valuationass"))); }

    // Declared before the builder, so it is destroyed after it.
    testdb::Database d;
    clsCreateTmpTable t;
};

// The engine's spelling of a portable type, as the catalogue reports it.
QString catalogueSpelling(const QString &portable, bool postgres) {
    QString p = portable.toLower();
    if (!postgres) return p;
    // Dropping the seven letters of "varchar" keeps the length: varchar(36) becomes character
    // varying(36).
    if (p.startsWith(QLatin1String("varchar"))) return QStringLiteral("character varying") + p.mid(7);
    if (p == QLatin1String("timestamp")) return QStringLiteral("timestamp without time zone");
    return p;
}

} // namespace

// Walks the layouts in order and compares three things for each: the count written here, the
// definition, and what the catalogue reports for the table really made. A changed layout has to be
// changed in this list too.
TEST_F(Scratchyard, EveryLayoutIsMadeAsItsDefinitionSays) {
    t.CreateQvTmpTable(c());
    // the column counts of the layouts, in the order the members make them
    const QList<QPair<const char *, int>> counts = {
        {"Qv_AccountArea", 42},  {"Qv_AccountArea_Info", 13}, {"Qv_AccountArea_Info_Item", 6}, {"Qv_AccountArea_Item", 9},
        {"Qv_GetItemInfoAccID", 1}, {"Qv_CalItemPriceMain", 6}, {"Qv_CalItemPriceMain_Item", 10}, {"Qv_Data_Subsidiary", 150},
        {"Qv_temMoneySrc", 8},   {"Qv_Negativebalance", 21},  {"Qv_ManualInputcost", 16},      {"Qv_AutoJustIn", 14},
        {"Qv_AutoJustIn_Item", 9}, {"Qv_AccountData", 20},   {"RdRecords", 41},               {"Inventory", 3},
        {"Qv_Accounter", 1},     {"Qv_EnAccountArea", 40}};
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(worktables::allLayouts().size(), counts.size());
    for (int i = 0; i < counts.size(); ++i) {
        const worktables::TableLayout &l = worktables::allLayouts().at(i);
        SCOPED_TRACE(l.base.toStdString());
        EXPECT_EQ(l.base, QString::fromLatin1(counts[i].first));
        const QString name = suite::sessionTableName(l.base);
        // If the session name were the same as the base name, the work table would hide the
        // permanent table on this connection.
        EXPECT_NE(name.toLower(), l.base.toLower());
        const QList<db::ColumnInfo> cols = db::tableColumnInfo(c(), name);
        // Both sizes are asserted, not just expected, because the loop below reads the two column
        // lists side by side by position.
        ASSERT_EQ(cols.size(), counts[i].second);
        ASSERT_EQ(l.columns.size(), counts[i].second);
        for (int k = 0; k < cols.size(); ++k) {
            const worktables::ColumnDef &def = l.columns.at(k);
            SCOPED_TRACE(def.name.toStdString());
            // The catalogue gives names in lower case, while the definitions keep their mixed
            // case.
            EXPECT_EQ(cols[k].name, def.name.toLower());
            EXPECT_EQ(cols[k].identity, def.identity);
            EXPECT_EQ(cols[k].notNull, def.notNull);
            // An identity column is reported as integer whatever source type its definition
            // carries, so the type mapping is skipped for it.
            EXPECT_EQ(cols[k].type, def.identity ? QStringLiteral("integer")
                                                 : catalogueSpelling(worktables::portableType(def.sourceType), c().isPostgres()));
            // An identity column may show a default text of its own although its definition has
            // none. Where a default is defined, containing it is enough, since the catalogue can
            // wrap the expression, for instance in a cast.
            if (def.defaultExpr.isEmpty()) EXPECT_TRUE(cols[k].defaultText.isEmpty() || def.identity) << cols[k].defaultText.toStdString();
            else EXPECT_TRUE(cols[k].defaultText.contains(def.defaultExpr)) << cols[k].defaultText.toStdString();
        }
        // the named indexes, nothing more (a key's own index aside)
        QMap<QString, QStringList> want, got;
        // Column order within an index is part of the comparison, because the columns are kept as
        // a list and not as a set.
        for (const auto &ix : l.indexes) {
            QStringList lower;
            for (const QString &col : ix.columns) lower << col.toLower();
            want[ix.name.toLower()] = lower;
        }
        for (const db::IndexInfo &ix : db::tableIndexes(c(), name))
            if (!ix.name.endsWith(QLatin1String("_pkey"))) got[ix.name] = ix.columns;
        // Comparing whole maps catches a missing index and an extra one alike.
        EXPECT_EQ(got, want);
    }
    // the money type, the mapped bit and the GUID as the porting rules give them
    EXPECT_EQ(worktables::portableType(QStringLiteral("money")), QStringLiteral("NUMERIC(19,4)"));
    // As a number the flag can be added up in SQL, which the next test does with three of them.
    EXPECT_EQ(worktables::portableType(QStringLiteral("bit")), QStringLiteral("SMALLINT"));
    EXPECT_EQ(worktables::portableType(QStringLiteral("uniqueidentifier")), QStringLiteral("VARCHAR(36)"));
}

TEST_F(Scratchyard, DefaultsAndNumberingOfFreshTables) {
    t.CreateQvTmpTable(c());
    // Two rows per table, so that numbering and the GUID default can be seen to differ from row to
    // row. The IDs 0 and 1 let a later query pick a single Qv_AutoJustIn row.
    for (int i = 0; i < 2; ++i) {
        testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", "A01"}});
        testdb::insert(c(), wt("Qv_AutoJustIn"), {{"ID", i}});
    }
    EXPECT_EQ(ints(c(), QStringLiteral("SELECT areaID FROM %1 ORDER BY areaID").arg(wt("Qv_AccountArea"))), QList<int>({1, 2}));
    for (const char *table : {"Qv_AccountArea", "Qv_AutoJustIn"}) {
        const auto rows = c().query(QStringLiteral("SELECT GUID FROM %1").arg(wt(table))).rows();
        ASSERT_EQ(rows.size(), 2);
        // 36 is the length of a GUID written as text with its hyphens.
        EXPECT_EQ(rows[0].value(0).toString().size(), 36) << table;
        // The default has to be worked out for each row; one value fixed when the table is made
        // would repeat here.
        EXPECT_NE(rows[0].value(0).toString(), rows[1].value(0).toString()) << table;
    }
    // The inserts name a single column each, so what is read below can come from nothing but the
    // defaults and the numbering.
    testdb::insert(c(), wt("Qv_ManualInputcost"), {{"cInvCode", "A01"}});
    testdb::insert(c(), wt("Qv_Data_Subsidiary"), {{"ID", 1}});
    testdb::insert(c(), wt("Qv_AccountData"), {{"ID", 1}});
    testdb::insert(c(), wt("RdRecords"), {{"ID", 1}});
    // Adding three flags tests them together: if one had no default, its null would make the whole
    // sum null.
    const QList<QPair<QString, int>> defaults = {
        {QStringLiteral("SELECT bAcc FROM %1").arg(wt("Qv_ManualInputcost")), 1},
        {QStringLiteral("SELECT bAcc FROM %1 WHERE ID = 0").arg(wt("Qv_AutoJustIn")), 1},
        {QStringLiteral("SELECT bEn FROM %1").arg(wt("Qv_Data_Subsidiary")), 1},
        {QStringLiteral("SELECT bFX FROM %1").arg(wt("Qv_Data_Subsidiary")), 0},
        {QStringLiteral("SELECT AutoID FROM %1").arg(wt("Qv_Data_Subsidiary")), 1},
        {QStringLiteral("SELECT bUpdateCost + bPnUpdate + bRdUpdated FROM %1").arg(wt("Qv_AccountData")), 0},
        {QStringLiteral("SELECT bUpdate FROM %1").arg(wt("RdRecords")), 0}};
    for (const auto &[sql, value] : defaults) {
        const QVariant v = c().scalar(sql);
        // Checked apart from the value, because a null turns into 0 and would pass where 0 is
        // expected.
        EXPECT_FALSE(v.isNull()) << sql.toStdString();
        EXPECT_EQ(v.toInt(), value) << sql.toStdString();
    }
}

// Made for a fill that follows at once: keys only and no GUID per row while the rows go in; the
// indexes and the GUIDs come when asked for, as the ordinary member makes them.
TEST_F(Scratchyard, TablesForAFillGetTheirIndexesAndGuidsLater) {
    t.CreateTempTableOfAccAreaForFill(c());
    // Lists the indexes of a work table apart from the primary key's own, which is told by its
    // _pkey ending.
    const auto secondary = [&](const char *table) {
        QStringList names;
        for (const db::IndexInfo &ix : db::tableIndexes(c(), wt(table)))
            if (!ix.name.endsWith(QLatin1String("_pkey"))) names << ix.name;
        return names;
    };
    for (const char *table : {"Qv_AccountArea", "Qv_AccountArea_Item", "Qv_Data_Subsidiary"}) EXPECT_TRUE(secondary(table).isEmpty()) << table;
    for (int i = 0; i < 2; ++i) testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", "A01"}});
    // The rows went in without a GUID, unlike in the previous test, where the default gave each
    // row one.
    EXPECT_EQ(testdb::count(c(), wt("Qv_AccountArea"), "GUID IS NULL"), 2);

    // Adds the missing indexes and gives the rows already there their GUIDs, a different one for
    // each row.
    t.CreateIndexesOfAccArea(c());
    const auto guids = c().query(QStringLiteral("SELECT GUID FROM %1 ORDER BY areaID").arg(wt("Qv_AccountArea"))).rows();
    ASSERT_EQ(guids.size(), 2);
    EXPECT_EQ(guids[0].value(0).toString().size(), 36);
    EXPECT_NE(guids[0].value(0).toString(), guids[1].value(0).toString());
    // The first ten layouts run from Qv_AccountArea to Qv_Negativebalance in the order of the list
    // in the first test, so a layout inserted among them would shift this range.
    for (const worktables::TableLayout &l : worktables::allLayouts().mid(0, 10)) {
        QStringList want;
        for (const worktables::IndexDef &ix : l.indexes) want << ix.name.toLower();
        // The temporary byte array lives until the end of the full expression, long enough for the
        // call, which makes a QString of it.
        QStringList got = secondary(l.base.toLatin1().constData());
        // Both lists are sorted since the catalogue need not report indexes in the order of their
        // definition.
        want.sort();
        got.sort();
        EXPECT_EQ(got, want) << l.base.toStdString();
    }
    // asked again, nothing changes
    t.CreateIndexesOfAccArea(c());
    EXPECT_EQ(testdb::count(c(), wt("Qv_AccountArea"), "GUID IS NULL"), 0);
}

TEST_F(Scratchyard, TablesLiveWithTheirConnectionAndNeverHideThePermanentOnes) {
    // iDirect is 1, and the copy leaves such rows out. That makes the permanent table hold 1 row
    // and the copy 0, so the two counts further down tell which table a name reached.
    testdb::insert(c(), "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", kYear}, {"iMonth", 0}, {"iDirect", 1}});
    t.CreateQvTmpTable(c());
    testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", "A01"}});
    // This table belongs to another member, CreateTempTableAccountData, so the repeated call below
    // must not touch its row.
    testdb::insert(c(), wt("Qv_Accounter"), {{"cAccounter", "x"}});
    // a member called again leaves its own tables empty and numbering from 1, the others as they were
    t.CreateTempTableOfAccArea(c());
    EXPECT_EQ(testdb::count(c(), wt("Qv_AccountArea")), 0);
    EXPECT_EQ(testdb::count(c(), wt("Qv_Accounter")), 1);
    testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", "B01"}});
    // The earlier row also had number 1. Emptying the table without restarting its numbering would
    // give 2 here.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT areaID FROM %1").arg(wt("Qv_AccountArea"))).toInt(), 1);

    // another connection of the same session sees none of them and makes its own
    auto other = d.connect();
    // Same session number, hence the same table name: it is the connection that keeps the two sets
    // of tables apart.
    EXPECT_FALSE(db::tableExists(*other, wt("Qv_AccountArea")));
    t.CreateTempTableOfAccArea(*other);
    EXPECT_EQ(testdb::count(*other, wt("Qv_AccountArea")), 0);
    // Making the tables on the other connection has not emptied the ones here.
    EXPECT_EQ(testdb::count(c(), wt("Qv_AccountArea")), 1);

    // the copies carry the session's names: the permanent summary still reads in full
    t.GetDataToTempTable(c(), kYear, {});
    EXPECT_EQ(testdb::count(c(), wt("Qv_Summary")), 0);
    EXPECT_EQ(testdb::count(c(), QStringLiteral("Qv_Summary")), 1);

    // gone with the connection
    other.reset();
    auto third = d.connect();
    EXPECT_FALSE(db::tableExists(*third, wt("Qv_AccountArea")));
    // A work table made as an ordinary one would show up in this list, which is read in lower
    // case.
    EXPECT_FALSE(db::userTables(c()).contains(wt("Qv_AccountArea").toLower())) << "made as an ordinary table";
}

TEST_F(Scratchyard, LayerCopyFollowsSourceAndCostingBasis) {
    layerFixture();
    // Comes before areaLines, which inserts into one of the tables made here.
    t.CreateTempTableOfAccArea(c());
    areaLines();
    struct Case {
        const char *source, *style;
        QList<int> layers;
    };
    // Period end by warehouse takes layers 1 and 5: layer 3 is at W1 too, but B01 is outside the
    // scope. Posting by warehouse needs item and warehouse on one line, so C01, posted at W9,
    // loses layer 5. Posting by inventory ignores the place, but B01 stays out because it is
    // costed by monthly average. Other sources ignore the basis and take the open layers.
    const QList<Case> cases = {
        {"期末处理", "按存货核算", {1, 2, 5}}, {"期末处理", "按仓库核算", {1, 5}}, {"期末处理", "按部门核算", {2}},
        {"记账", "按存货核算", {1, 2, 5}},     {"记账", "按仓库核算", {1}},        {"记账", "按部门核算", {2}},
        {"自动计算", "按仓库核算", {1, 2, 3, 5}}, {"", "", {1, 2, 3, 5}},          {"其他", "随便", {1, 2, 3, 5}}};
    // The cases share one connection, so each call has to replace the copy of the case before.
    // Rows left over would show up in the next list.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.source) + " / " + k.style);
        EXPECT_FALSE(t.GetDataToTempTable(c(), kYear, QString::fromUtf8(k.source), QString::fromUtf8(k.style)).isValid());
        EXPECT_EQ(copiedLayers(), k.layers);
    }
    // the copy keeps each layer's id beside it, leaves the cost source open and takes nulls
    EXPECT_EQ(ints(c(), QStringLiteral("SELECT count(*) FROM %1 WHERE iOldAutoID = AutoID AND iCostSrc IS NULL").arg(wt("Qv_Valuationass"))),
              QList<int>({4}));
    // The statement passes only if the copied columns accept nulls; a failure would raise and end
    // the test.
    c().execute(QStringLiteral("UPDATE %1 SET iPreyear = NULL, bJustInFlag = NULL, bJustOutFlag = NULL").arg(wt("Qv_Valuationass")));
    EXPECT_EQ(db::columnType(c(), wt("Qv_Valuationass"), QStringLiteral("iPreyear")), QStringLiteral("integer"));
    // built whole, never altered afterwards
    const QStringList cols = db::tableColumns(c(), wt("Qv_Valuationass"));
    // The two added columns stand at the end, after the columns taken from the permanent table,
    // and account for the difference of 2 below.
    EXPECT_EQ(cols.mid(cols.size() - 2), QStringList({QStringLiteral("ioldautoid"), QStringLiteral("icostsrc")}));
    EXPECT_EQ(cols.size(), db::tableColumns(c(), QStringLiteral("Qv_Valuationass")).size() + 2);
}

// The floor is the iValuAutoid of the most recent year before the one asked for, and the copy
// takes open layers with a higher AutoID. No usable row means a floor of 0.
TEST_F(Scratchyard, LayerFloorComesFromTheLatestEarlierYear) {
    layerFixture();
    struct Case {
        const char *what;
        QList<QPair<int, QVariant>> history;  // year, iValuAutoid
        int floor;
        QList<int> layers;
    };
    // With floor 2 the layers 1 and 2 drop out, and 4 is closed, which leaves 3 and 5. With 2022
    // giving 1 and 2023 giving 3, the later year wins and just layer 5 remains. Rows for 2024 and
    // 2025 do not count for 2024.
    const QList<Case> cases = {{"no history", {}, 0, {1, 2, 3, 5}},
                               {"null id", {{2023, QVariant()}}, 0, {1, 2, 3, 5}},
                               {"one year", {{2023, 2}}, 2, {3, 5}},
                               {"latest earlier year", {{2022, 1}, {2023, 3}}, 3, {5}},
                               {"this year and later only", {{2024, 3}, {2025, 4}}, 0, {1, 2, 3, 5}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Also removes the cOther row of the previous case, so each case starts from its own
        // history.
        c().execute(QStringLiteral("DELETE FROM Qv_HisOption"));
        for (const auto &[year, id] : k.history)
            testdb::insert(c(), "Qv_HisOption", {{"cName", "cValueStyle"}, {"iYear", year}, {"iValuAutoid", id}});
        // another option's row never counts
        testdb::insert(c(), "Qv_HisOption", {{"cName", "cOther"}, {"iYear", 2023}, {"iValuAutoid", 4}});
        t.GetDataToTempTable(c(), kYear, {});
        // Checked besides the layers because floors 3 and 4 would both leave layer 5 alone; the
        // number shows that the cOther row was not picked.
        EXPECT_EQ(t.layerFloor(), k.floor);
        EXPECT_EQ(copiedLayers(), k.layers);
    }
}

TEST_F(Scratchyard, SummaryAndItemCopiesTakeTheYear) {
    // Adds a summary row that differs in year, direction and batch. The four figures are the same
    // each time, and their sum is checked on the copy.
    const auto sum = [&](int year, int direct, const char *batch) {
        testdb::insert(c(), "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", year}, {"iMonth", 1}, {"iDirect", direct}, {"cBatchQv", batch},
                                           {"iAbsINum", 3}, {"bManual", 1}, {"iTrans", 2}, {"iNum", 1.5}});
    };
    // Of the four rows, B2 falls out by its direction and B3 by its year, which leaves B1 and B4.
    sum(kYear, 0, "B1");
    sum(kYear, 1, "B2");
    sum(kYear - 1, 0, "B3");
    sum(kYear, 0, "B4");
    for (int year : {kYear, kYear, kYear - 1})
        testdb::insert(c(), "Qv_Summary_Item", {{"iSumID", 1}, {"iYear", year}, {"iMonth", 1}, {"iItemID", 7}, {"iUnitQuantity", 0.25}});
    t.GetDataToTempTable(c(), kYear, {});
    const auto rows = c().query(QStringLiteral("SELECT AutoID, cBatchQv, iAbsINum, bManual, iTrans, iNum FROM %1 ORDER BY AutoID")
                                    .arg(wt("Qv_Summary")))
                          .rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(0).toInt(), 1);
    // The copy keeps the permanent row's number 4 instead of numbering its second row 2, so item
    // rows can still refer to it by iSumID.
    EXPECT_EQ(rows[1].value(0).toInt(), 4);
    EXPECT_EQ(rows[1].value(1).toString(), QStringLiteral("B4"));
    // 3 + 1 + 2 + 1.5 = 7.5: one sum shows that the four columns arrived in their places.
    EXPECT_EQ(rows[1].value(2).toDouble() + rows[1].value(3).toInt() + rows[1].value(4).toInt() + rows[1].value(5).toDouble(), 7.5);
    EXPECT_EQ(db::tableColumns(c(), wt("Qv_Summary")).size(), 44);
    // Two of the three item rows are of this year.
    EXPECT_EQ(testdb::count(c(), wt("Qv_Summary_Item")), 2);
    EXPECT_EQ(db::tableColumns(c(), wt("Qv_Summary_Item")), db::tableColumns(c(), QStringLiteral("Qv_Summary_Item")));
    // Index names of the three copies are gathered in one set, so this checks that each index
    // exists but not which table carries it.
    QSet<QString> indexes;
    for (const char *table : {"Qv_Summary", "Qv_Summary_Item", "Qv_Valuationass"})
        for (const auto &ix : db::tableIndexes(c(), wt(table))) indexes << ix.name;
    for (const char *ix : {"ix_qv_summary_plus_autoid", "ix_qv_summary_plus_imonth", "ix_qv_summary_item_plus_isumid",
                           "ix_qv_summary_item_plus_autoid", "ix_qv_valuationass_bakid"})
        EXPECT_TRUE(indexes.contains(QString::fromLatin1(ix))) << ix;
}

// These two sources limit the layers by a costing basis, so a basis they do not know is an error,
// whereas the other sources ignore it.
TEST_F(Scratchyard, ScopedSourceWithoutACostingBasisIsRefusedByName) {
    layerFixture();
    for (const char *source : {"期末处理", "记账"}) {
        try {
            t.GetDataToTempTable(c(), kYear, QString::fromUtf8(source), QStringLiteral("按批次核算"));
            // Reached only when no exception came. It records the failure and lets the loop go on
            // to the next source.
            ADD_FAILURE() << "accepted " << source;
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::Usage);
            // The message has to name the basis that was refused.
            EXPECT_TRUE(e.text().contains(QStringLiteral("按批次核算"))) << e.text().toStdString();
        }
        // refused before anything was made
        EXPECT_FALSE(db::tableExists(c(), wt("Qv_Summary")));
    }
}

TEST_F(Scratchyard, FillFailingAtAnyStatementRaisesAndLeavesThePermanentTables) {
    layerFixture();
    // The summary, its items and the history each get a row, so the statements that read them have
    // data to work on.
    testdb::insert(c(), "Qv_Summary", {{"cInvCode", "A01"}, {"iYear", kYear}, {"iMonth", 0}});
    testdb::insert(c(), "Qv_Summary_Item", {{"iSumID", 1}, {"iYear", kYear}, {"iMonth", 0}});
    testdb::insert(c(), "Qv_HisOption", {{"cName", "cValueStyle"}, {"iYear", 2023}, {"iValuAutoid", 1}});
    testdb::insert(c(), "VoucherHistory", {{"CardNumber", "0402"}});
    t.CreateTempTableOfAccArea(c());
    QStringList swallowed;
    // The fill is run with a failure placed at its statements. The body catches the error itself
    // and notes each run in which the failure struck but no DbError came out.
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] {
        bool raised = false;
        try {
            t.GetDataToTempTable(c(), kYear, QStringLiteral("自动计算"));
        } catch (const db::DbError &) {
            raised = true;
        }
        if (c().failpointFired() && !raised) swallowed << QString::number(c().statementCount());
    });
    // Guards against an empty pass: with hardly any statements run, the two checks below would
    // hold without proving much.
    EXPECT_GE(r.statements, 15);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(swallowed.isEmpty()) << "a failed statement did not reach the caller: " << swallowed.join(QLatin1Char(' ')).toStdString();
}

// Rows of card 0402 are copied with their own numbers; the third row, 0301, stays out.
TEST_F(Scratchyard, VoucherHistoryCopyIsTheSessionsOwn) {
    for (const char *card : {"0402", "0402", "0301"}) testdb::insert(c(), "VoucherHistory", {{"CardNumber", card}});
    t.GetVoucherHistoryToTempTable(c());
    const QString copy = wt("VoucherHistory_Qv_Tmp");
    EXPECT_EQ(ints(c(), QStringLiteral("SELECT AutoID FROM %1 ORDER BY AutoID").arg(copy)), QList<int>({1, 2}));
    EXPECT_EQ(db::tableColumns(c(), copy), db::tableColumns(c(), QStringLiteral("VoucherHistory")));
    const db::ColumnInfo id = db::tableColumnInfo(c(), copy).first();
    // In the copy AutoID is a plain column that takes nulls, so the permanent numbers can be
    // stored as they are. The insert below relies on it.
    EXPECT_FALSE(id.identity);
    EXPECT_FALSE(id.notNull);
    testdb::insert(c(), copy, {{"AutoID", QVariant()}, {"CardNumber", "x"}});

    // a second run on another connection keeps its own copy beside this one
    testdb::insert(c(), "VoucherHistory", {{"CardNumber", "0402"}});
    auto other = d.connect();
    t.GetVoucherHistoryToTempTable(*other);
    // The new row has number 4 because 3 went to card 0301.
    EXPECT_EQ(ints(*other, QStringLiteral("SELECT AutoID FROM %1 ORDER BY AutoID").arg(copy)), QList<int>({1, 2, 4}));
    // The null row is read as 0 and ordered by that output column, which puts it first on either
    // engine; engines differ in where they sort nulls. Number 4 must be absent here.
    EXPECT_EQ(ints(c(), QStringLiteral("SELECT COALESCE(AutoID, 0) FROM %1 ORDER BY 1").arg(copy)), QList<int>({0, 1, 2}))
        << "the first run's copy as it left it";
    EXPECT_FALSE(db::userTables(c()).contains(copy.toLower()));
}

TEST_F(Scratchyard, AccounterMarkerIsStoredAsData) {
    t.CreateTempTableAccountData(c());
    // A quote with SQL behind it and a name outside ASCII show whether the value is passed as data
    // and not pasted into the statement.
    const QList<QString> names = {QStringLiteral("demo"), QString(), QStringLiteral("x'); DROP TABLE Qv_Summary; --"),
                                  QStringLiteral("张三")};
    for (QString n : names) {
        QVariantList args {handed(c()), n};
        host::ComponentFactory::invoke(&t, QStringLiteral("insertAccounter"), args);
        // The argument list can be written back to, so this makes sure that the caller's name
        // returns without the prefix put on the stored value.
        EXPECT_EQ(args.at(1).toString(), n);
    }
    QStringList stored;
    for (const auto &row : c().query(QStringLiteral("SELECT cAccounter FROM %1").arg(wt("Qv_Accounter"))).rows()) stored << row.value(0).toString();
    // The query sets no order, so both lists are sorted before they are compared.
    stored.sort();
    QStringList want;
    for (const QString &n : names) want << QStringLiteral("Qv_ASSUSER") + n;
    want.sort();
    EXPECT_EQ(stored, want);
    EXPECT_TRUE(db::tableExists(c(), QStringLiteral("Qv_Summary")));
    // the run's accounter table missing: the database's error reaches the caller
    auto other = d.connect();
    // The other connection has no accounter table of its own, and the one made on c() is out of
    // its sight.
    EXPECT_THROW(t.insertAccounter(*other, QStringLiteral("demo")), db::DbError);
}

// Cost items: FX1 material and FX2 labour; A01 maps to both whatever its free items, B01 to FX1
// only for colour "red", D01 through an invalid mapping only.
class ScratchyardFx : public Scratchyard {
protected:
    void SetUp() override {
        // Comes first, since the inserts below need the fresh database it opens.
        Scratchyard::SetUp();
        testdb::insert(c(), "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "FX1"}, {"cFxName", "材料"}});
        testdb::insert(c(), "Kj_FxDef", {{"iFxID", 2}, {"cFxCode", "FX2"}, {"cFxName", "人工"}});
        // Adds one mapping of an item to a cost item. The mapping's own id is what later appears
        // as iItemDetailID.
        const auto map = [&](int did, int fx, const char *inv, const QVariant &free1, double cost, int invalid = 0) {
            testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", did}, {"iFxID", fx}, {"cInvCode", inv}, {"cFree1", free1}, {"fRCost", cost},
                                                   {"fRQuantity", 1}, {"bInvaild", invalid}});
        };
        // This mapping has a null free item and the next an empty one; both must match a request
        // whatever its colour.
        map(11, 1, "A01", {}, 6);
        map(12, 2, "A01", QString(), 4);
        map(21, 1, "B01", QStringLiteral("red"), 9);
        map(31, 1, "D01", {}, 1, 1);
        t.CreateQvTmpTable(c());
    }
    // Adds one line to be mapped. Without a second argument its free item is null.
    void request(const char *inv, const QVariant &free1 = {}) {
        testdb::insert(c(), wt("Qv_AccountArea_Info"), {{"iItemType", 0}, {"cinvcode", inv}, {"cfree1", free1}});
    }
    // Joins each cost item to its request and writes it as item:mapping/cost item=cost.
    // "A01:11/1=6" is A01 through mapping 11 to cost item 1 at cost 6.
    QStringList items() {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT i.cinvcode, x.iItemDetailID, x.iItemID, x.fRCost FROM %1 x JOIN %2 i ON i.AutoID = x.ID "
                                                        "ORDER BY i.AutoID, x.iItemDetailID")
                                             .arg(wt("Qv_AccountArea_Info_Item"), wt("Qv_AccountArea_Info")))
                                  .rows())
            out << QStringLiteral("%1:%2/%3=%4").arg(row.value(0).toString()).arg(row.value(1).toInt()).arg(row.value(2).toInt()).arg(row.value(3).toDouble());
        return out;
    }
    // Writes each unmapped request as item/free item, with a null shown as nothing after the
    // slash, such as "D01/".
    QStringList unmapped() {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT cInvCode, COALESCE(cFree1, '') FROM %1 ORDER BY cInvCode, cFree1")
                                             .arg(wt("Kj_tmp_UnFxMap_Inv")))
                                  .rows())
            out << row.value(0).toString() + QLatin1Char('/') + row.value(1).toString();
        return out;
    }
};

// A01 in blue gets both its items, since its mappings name no colour. B01 gets one for red and
// none for blue, and D01 has nothing but an invalid mapping, so those two requests are listed.
TEST_F(ScratchyardFx, MappedRequestsGetTheirItemsAndUnmappedOnesAreListed) {
    request("A01", QStringLiteral("blue"));
    request("B01", QStringLiteral("red"));
    request("B01", QStringLiteral("blue"));
    request("D01");
    EXPECT_EQ(t.GetFxDIDAndRefCost(c()), suite::kFxSomeUnmapped);
    EXPECT_EQ(items(), QStringList({"A01:11/1=6", "A01:12/2=4", "B01:21/1=9"}));
    EXPECT_EQ(unmapped(), QStringList({"B01/blue", "D01/"}));

    // all mapped: 0, the list made afresh, the requests' items not doubled
    c().execute(QStringLiteral("DELETE FROM %1 WHERE cinvcode = 'D01' OR cfree1 = 'blue' AND cinvcode = 'B01'").arg(wt("Qv_AccountArea_Info")));
    // The roll mode, left out in the direct call above, is passed here as a short inside a
    // QVariant.
    short mode = 1;
    QVariantList args {handed(c()), QVariant::fromValue(mode)};
    EXPECT_EQ(host::ComponentFactory::invoke(&t, QStringLiteral("GetFxDIDAndRefCost"), args).toInt(), 0);
    EXPECT_EQ(items(), QStringList({"A01:11/1=6", "A01:12/2=4", "B01:21/1=9"}));
    EXPECT_TRUE(unmapped().isEmpty());
}

TEST_F(ScratchyardFx, ReturnCodesOfTheReferenceCostMembers) {
    // Kept so that the loop can put its own bodies under this name and the registered procedure
    // can be restored afterwards.
    const auto saved = db::Command::registered(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"));
    ASSERT_TRUE(saved.has_value());
    struct Case {
        const char *what;
        std::function<void(db::Connection &, QVariantMap &)> body;
        int result;
    };
    // A null code and a raised error both give 1, while other codes reach the caller as they are.
    // In the last case the mode 1 passed below gives 1 + 7 = 8, which shows that the parameter
    // arrives.
    const QList<Case> cases = {
        {"code 0", [](db::Connection &, QVariantMap &p) { p[QStringLiteral("@iRetCode")] = 0; }, 0},
        {"code left null", [](db::Connection &, QVariantMap &) {}, 1},
        {"other code", [](db::Connection &, QVariantMap &p) { p[QStringLiteral("@iRetCode")] = 6; }, 6},
        {"raises", [](db::Connection &c, QVariantMap &) { c.execute(QStringLiteral("SELECT * FROM no_such_table")); }, 1},
        {"roll mode passed", [](db::Connection &, QVariantMap &p) { p[QStringLiteral("@iRetCode")] = p.value(QStringLiteral("@iRollMode")).toInt() + 7; }, 8}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Only the body is exchanged; the declared inputs and outputs stay, so the call is bound
        // as usual.
        db::Command::registerProcedure(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"), {saved->inputs, saved->outputs, k.body});
        // inside the caller's transaction, which goes on whatever the procedure did
        c().BeginTrans();
        EXPECT_EQ(t.GetFxDIDAndRefCost(c(), 1), k.result);
        // On PostgreSQL a failed statement blocks its transaction until a rollback. In the
        // "raises" case the member therefore has to undo the procedure's failure without spoiling
        // the caller's transaction.
        EXPECT_FALSE(c().transactionFailed());
        c().RollbackTrans();
    }
    // The registration is not tied to this test's connection, so the saved procedure must go back
    // for the tests that follow.
    db::Command::registerProcedure(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"), *saved);

    // the work area missing: the stand-in fails as a whole
    auto bare = d.connect();
    // This connection has no work tables, since those made in SetUp belong to c(). The failure
    // comes back as a code and not as an exception.
    EXPECT_EQ(t.GetFxDIDAndRefCost(*bare), suite::kFxFailed);
    EXPECT_EQ(t.GetItemAndRefCostForMaterialCost(*bare), 1);
    EXPECT_EQ(t.GetItemAndRefCostForRoll(kYear, 3, *bare), 1);
}

TEST_F(ScratchyardFx, MaterialCostAndRollRunsAskForTheirLinesItems) {
    // A01 stands on two lines but is asked for once, so its two items appear once each.
    for (const char *inv : {"A01", "A01", "Z01"}) testdb::insert(c(), wt("Qv_AccountArea"), {{"cinvcode", inv}});
    EXPECT_EQ(t.GetItemAndRefCostForMaterialCost(c()), suite::kFxSomeUnmapped);
    EXPECT_EQ(items(), QStringList({"A01:11/1=6", "A01:12/2=4"}));
    EXPECT_EQ(unmapped(), QStringList({"Z01/"}));

    // The end of March with a time of day still belongs to month 3, while midnight on 1 April
    // belongs to month 4. A check that dropped the last day or took in that midnight would change
    // the codes below.
    testdb::insert(c(), wt("Qv_EnAccountArea"), {{"cinvcode", "A01"}, {"ddate", "2024-03-31 10:00:00"}});
    testdb::insert(c(), wt("Qv_EnAccountArea"), {{"cinvcode", "Z01"}, {"ddate", "2024-04-01 00:00:00"}});
    EXPECT_EQ(t.GetItemAndRefCostForRoll(kYear, 3, c()), 0);
    // The items of the material cost run are replaced; if they had stayed, each would be listed
    // twice.
    EXPECT_EQ(items(), QStringList({"A01:11/1=6", "A01:12/2=4"}));
    EXPECT_EQ(t.GetItemAndRefCostForRoll(kYear, 4, c()), suite::kFxSomeUnmapped);
    // Month 13 does not exist and gives the failure code 1.
    EXPECT_EQ(t.GetItemAndRefCostForRoll(kYear, 13, c()), 1);
}

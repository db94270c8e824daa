// The itemized opening's view and service objects on a small ledger: a year's opening rows with
// their splits, the list in pages with its three documents and totals, where the rows come from,
// the fetch of the stock at the itemized start month into the opening copy, and a manual edit of
// a split; each write all or nothing, each work area private to its connection.
#include "Failpoint.h"
#include "TestDb.h"

#include "db/Catalog.h"
#include "db/Command.h"
#include "db/DbError.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "itemopening/SeedbookSO.h"
#include "itemopening/SeedbookTables.h"
#include "itemopening/SeedbookVO.h"
#include "messages/MessageService.h"
#include "suite/CostItemProcedures.h"
#include "suite/KjHelper.h"
#include "suite/YearOpenProcedures.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include <future>
#include <mutex>
#include <thread>

namespace {

// The deleter does nothing, so view objects and logins can hold this handle while the test
// database keeps the connection.
db::ConnectionPtr sbHandle(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

// Replaces the option instead of adding to it, so a test can change the start dates or the
// estimate method in a loop and each round reads one value.
void sbOption(db::Connection &c, const char *sys, const char *name, const QString &value) {
    c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {sys, name});
    testdb::insert(c, "AccInformation", {{"cSysID", sys}, {"cName", name}, {"cValue", value}});
}

// One stored line of a split, as sbRow writes it: cost item, its detail, quantity and amount.
struct SbSplit {
    int item, detail;
    double qty, money;
};

// Inserts an opening row with its split lines and returns the row's id. `copy` sends both to the
// tables of the opening copy instead of the ledger. The defaults make a month 0 opening of type 34
// in warehouse 01; with other months, types and directions the same helper also makes issues and
// receipts.
int sbRow(db::Connection &c, const testdb::Row &row, const QList<SbSplit> &splits = {}, bool copy = false) {
    testdb::Row r = {{"iYear", 2026}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvHead", "1403"}, {"bRdFlag", 1}, {"bFlag", 0}};
    testdb::overrideColumns(r, row);
    const QString table = copy ? QStringLiteral("Qv_Subsidiary_QC") : QStringLiteral("Qv_Subsidiary");
    testdb::insert(c, table, r);
    const int id = c.scalar(QStringLiteral("SELECT MAX(AutoID) FROM ") + table).toInt();
    // The lines take their year from the finished row, after the overrides, so a 2025 row gets
    // 2025 lines. Their month is always written as 0, whatever the row's month is; a later check
    // on a February row depends on that.
    int year = 2026;
    for (const auto &[k, v] : r)
        if (k == QLatin1String("iYear")) year = v.toInt();
    for (const SbSplit &s : splits)
        testdb::insert(c, copy ? "Qv_Subsidiary_QC_Item" : "Qv_Subsidiary_Item",
                       {{copy ? "iSubQCID" : "iSubID", id}, {"iItemID", s.item}, {"iItemDetailID", s.detail}, {"bRdFlag", 1}, {"iYear", year},
                        {"iMonth", 0}, {"iItemInQuantity", s.qty}, {"iItemInPrice", s.money}});
    return id;
}

// Openings of 2026: A1 10 / 100 split 60 + 40, B2 5 / 50 unsplit, C3 0 / 0 with a 5 split, and a
// direct shipment; a 2025 opening. Ledger of 2026 for the fetch: an issue of A1, a late receipt,
// a first-in-first-out warehouse, estimated receipts of D4 and a purchase receipt partly settled.
void sbFill(db::Connection &c) {
    testdb::writeCalendar(c, {2025, 2026});
    sbOption(c, "Vx", "iStrsQuanDecDgt", "2");
    sbOption(c, "Vx", "iStrsPriDecDgt", "4");
    sbOption(c, "Qv", "cValueStyle", "按仓库核算");
    sbOption(c, "Qv", "cEstimate", "单到回冲");
    // Itemizing starts in April, later than the year and than the module. This is what makes
    // CherkSameDate choose the opening copy, and it sets the day whose stock the fetch takes.
    sbOption(c, "Qv", "dFxStartDate", "2026-04-01");
    sbOption(c, "Qv", "dQvStartDate", "2025-01-01");
    testdb::insert(c, "Warehouse", {{"cWhCode", "01"}, {"cWhName", "原料库"}, {"cWhValueStyle", "全月平均法"}});
    testdb::insert(c, "Warehouse", {{"cWhCode", "02"}, {"cWhName", "成品库"}, {"cWhValueStyle", "先进先出法"}});
    testdb::insert(c, "Department", {{"cDepCode", "D1"}, {"cDepName", "一车间"}});
    testdb::insert(c, "ComputationUnit", {{"cComunitCode", "u1"}, {"cComUnitName", "件"}});
    // Free item 1 and the batch are checked for A1, but free item 3 is not, although the rows
    // below fill it in. The work area must therefore keep "red" and B1 and drop the "x".
    testdb::insert(c, "Inventory", {{"cInvCode", "A1"}, {"cInvName", "钢板"}, {"cComunitCode", "u1"}, {"bCheckFree1", 1}, {"bCheckBatch", 1}});
    for (const char *inv : {"B2", "C3", "D4", "E5"}) testdb::insert(c, "Inventory", {{"cInvCode", inv}, {"cInvName", inv}, {"cComunitCode", "u1"}});
    testdb::insert(c, "Code", {{"iYear", 2026}, {"cCode", "1403"}, {"cCode_Name", "原材料"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "F1"}, {"cFxName", "主材料"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 2}, {"cFxCode", "F2"}, {"cFxName", "制造费用"}});
    // The two details take their names from different places: detail 10 is of type 0 and shows the
    // inventory's name, while detail 20 is of type 1 and shows the name of expense E1. Detail 20
    // also starts with no inventory code.
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 10}, {"iFxID", 1}, {"cInvCode", "A1"}, {"cAmoType", "0"}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 20}, {"iFxID", 2}, {"cInvCode", ""}, {"cAmoType", "1"}, {"cAmoID", "E1"}});
    testdb::insert(c, "Kj_CostExpDetail_Period", {{"cAmoID", "E1"}, {"cAmoType", "1"}, {"cAmoName", "电费"}, {"iPeriod", "202604"}});
    testdb::insert(c, "Kj_AmoTypeName", {{"cAmoType", "1"}, {"localid", "zh-CN"}, {"cAmoTypeName", "费用"}});

    sbRow(c, {{"cInvCode", "A1"}, {"cFree1", "red"}, {"cFree3", "x"}, {"cBatchQv", "B1"}, {"iAInQuantity", 10}, {"iInCost", 10}, {"iAInPrice", 100},
              {"cDepCode", "D1"}},
          {{1, 10, 10, 60}, {2, 20, 10, 40}});
    sbRow(c, {{"cInvCode", "B2"}, {"iAInQuantity", 5}, {"iInCost", 10}, {"iAInPrice", 50}});
    sbRow(c, {{"cInvCode", "C3"}, {"iAInQuantity", 0}, {"iAInPrice", 0}}, {{1, 10, 0, 5}});
    // A direct shipment of the same inventory, with a split of its own. The opening list leaves it
    // out because of its business type, and queries on A1 in the tests have to exclude it as well.
    sbRow(c, {{"cInvCode", "A1"}, {"cWhCode", "02"}, {"cBusType", "直运采购"}, {"iAInQuantity", 1}, {"iAInPrice", 10}}, {{1, 10, 1, 10}});
    sbRow(c, {{"iYear", 2025}, {"cInvCode", "A1"}, {"iAInQuantity", 10}, {"iAInPrice", 100}}, {{1, 10, 10, 100}});

    // Brings the stock of A1 at the start of April to 10 - 4 = 6 pieces and 100 - 40 = 60. The
    // receipt of May that follows is after the start and must not count.
    sbRow(c, {{"iMonth", 2}, {"cVouType", "32"}, {"bRdFlag", 0}, {"cInvCode", "A1"}, {"cFree1", "red"}, {"cFree3", "x"}, {"cBatchQv", "B1"},
              {"cDepCode", "D1"}, {"iAOutQuantity", 4}, {"iAOutPrice", 40}});
    sbRow(c, {{"iMonth", 5}, {"cVouType", "01"}, {"cInvCode", "A1"}, {"cFree1", "red"}, {"cFree3", "x"}, {"cBatchQv", "B1"}, {"iAInQuantity", 100},
              {"iAInPrice", 1000}});
    // E5 lies in warehouse 02, which is valued first in, first out. Its stock is positive, so its
    // absence after a fetch comes from the method and not from an empty group.
    sbRow(c, {{"iMonth", 1}, {"cVouType", "01"}, {"cWhCode", "02"}, {"cInvCode", "E5"}, {"iAInQuantity", 3}, {"iAInPrice", 30}});
    // estimated receipts: ids 501 (January), 502 (March) and the purchase line 1 (February)
    for (const auto &[id, month, qty, money] : {std::tuple{501, 1, 2, 20}, {502, 3, 1, 12}, {1, 2, 5, 50}})
        sbRow(c, {{"iMonth", month}, {"cVouType", "01"}, {"bFlag", 1}, {"ID", id}, {"cInvCode", "D4"}, {"cVouCode", "RK" + QString::number(id)},
                  {"iAInQuantity", qty}, {"iInCost", 10}, {"iAInPrice", money}});
    testdb::insert(c, "RdRecord01", {{"cVouchType", "01"}, {"cBusType", "普通采购"}});
    // The purchase line behind the estimated receipt with ID 1: 5 pieces for 50. With the
    // settlement of 2 pieces on March 20 below, 3 pieces and 30 are still open at the start of
    // April.
    testdb::insert(c, "RdRecords01", {{"ID", 1}, {"cInvCode", "D4"}, {"iQuantity", 5}, {"fACost", 10}, {"iAPrice", 50}, {"cbAccounter", "demo"}});
    testdb::insert(c, "PurSettleVouch", {{"dSVDate", "2026-03-20"}});
    testdb::insert(c, "PurSettleVouchs", {{"PSVID", 1}, {"iRdsID", 1}, {"cUpSoType", "01"}, {"iSVQuantity", 2}});

    // the opening copy of 2025, which no fetch of 2026 may touch
    sbRow(c, {{"iYear", 2025}, {"cInvCode", "A1"}, {"iAInQuantity", 1}, {"iAInPrice", 10}}, {{1, 10, 1, 10}}, true);
    sbRow(c, {{"iYear", 2025}, {"cVouType", "33"}, {"ID", 501}, {"cInvCode", "D4"}, {"iAInQuantity", 1}, {"iAInPrice", 10}}, {{1, 10, 1, 10}}, true);
    // A summary row for each year, so the test can see that the session's copy holds the loaded
    // year only.
    for (int y : {2025, 2026}) testdb::insert(c, "Qv_Summary", {{"cInvCode", "A1"}, {"cWhCode", "01"}, {"iYear", y}, {"iMonth", 0}, {"iDirect", 0}});
    host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("演示"), QStringLiteral("pw"), 1000);
}

// Base of the tests on the small ledger. The database is declared first, so it outlives the login
// and the view object, which hold handles to its connection. `object` owns the view object that
// `vo` points to.
struct SbFixture : ::testing::Test {
    testdb::Database d = testdb::seeded(QStringLiteral("seedbook"), sbFill);
    std::shared_ptr<host::HostLogin> login = std::make_shared<host::HostLogin>();
    std::unique_ptr<QObject> object;
    seedbook::SeedbookVO *vo = nullptr;

    void SetUp() override {
        // April 15 lies in the month in which itemizing starts. The fetched rows take their dates
        // from this login, and the availability test later logs in for May to leave that month.
        login->Login(sbHandle(c()), QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("demo"), QStringLiteral("pw"), QDate(2026, 4, 15));
        login->setLanguageRegion(QStringLiteral("zh-CN"));
        vo = open(c());
    }
    // A view object created by name, as the window makes it.
    seedbook::SeedbookVO *open(db::Connection &on) {
        // Replaces the view object made before, which destroys it, so a pointer from an earlier
        // call must not be used any more. The caller stores the new one in `vo`.
        object = host::ComponentFactory::instance().createLoaded(QStringLiteral("Seedbook.SeedbookVO"));
        auto *v = qobject_cast<seedbook::SeedbookVO *>(object.get());
        if (!v) return nullptr;
        v->setConn(sbHandle(on));
        v->setOLogIn(login.get());
        v->setIYear(2026);
        v->setPageSize1(30);
        return v;
    }
    db::Connection &c() { return *d.conn; }
    // The ledger's own openings (itemized accounting from January).
    void loadLedgerOpening() {
        // Sets the source by hand instead of letting CherkSameDate decide it; with the April start
        // that call would choose the opening copy.
        vo->service().setIFromQC(false);
        ASSERT_TRUE(vo->LoadData(true)) << vo->ErrorMessage().toStdString();
    }
    // The values of one attribute over all rows of a document, in document order. A missing or
    // NULL value comes out as an empty text, so a position in the list is also the position of the
    // row. It is static so that tests without this fixture can use it.
    static QStringList column(const db::XmlDoc &doc, const char *name) {
        QStringList out;
        for (const pugi::xpath_node &n : db::dataRows(doc))
            out << QString::fromUtf8(db::rowAttribute(n.node(), QString::fromLatin1(name)).value());
        return out;
    }
    // The AreaID of the first listed row of an inventory, or an empty text if the inventory is not
    // on the current page. Row selection works with this id and not with the AutoID of the ledger.
    QString areaOf(const char *inv) {
        const int i = column(vo->Dom1(), "cInvCode").indexOf(QString::fromLatin1(inv));
        return i < 0 ? QString() : column(vo->Dom1(), "AreaID").value(i);
    }
    // The AutoID of the first matching row of the opening copy, or an empty text. Comparing it
    // before and after a fetch tells an updated row from one that was deleted and inserted again.
    QString qcWhere(const QString &where, const db::Params &p = {}) {
        const db::Recordset rs = c().query(QStringLiteral("SELECT AutoID FROM Qv_Subsidiary_QC WHERE ") + where, p);
        return rs.isEmpty() ? QString() : rs.value(QStringLiteral("AutoID")).toString();
    }
};

// The fetch and the list treat the ledger and the copy alike, so a column added to the ledger must
// be added to the copy too, with the same type. The type of the identity column is left out of the
// comparison.
TEST(SeedbookSchema, CopyTablesCarryTheLedgerAndTheItemColumns) {
    auto d = testdb::fresh();
    QHash<QString, QString> copy;
    for (const db::ColumnInfo &col : db::tableColumnInfo(*d.conn, QStringLiteral("Qv_Subsidiary_QC"))) copy.insert(col.name, col.type);
    for (const db::ColumnInfo &col : db::tableColumnInfo(*d.conn, QStringLiteral("Qv_Subsidiary"))) {
        ASSERT_TRUE(copy.contains(col.name)) << col.name.toStdString();
        if (!col.identity) EXPECT_EQ(copy.value(col.name), col.type) << col.name.toStdString();
    }
    for (const char *col : {"cFxCID", "bHasDetails"}) EXPECT_TRUE(db::columnExists(*d.conn, QStringLiteral("Kj_FxDef"), QString::fromLatin1(col)));
    for (const char *col : {"iSpecial", "bInvaild", "cAmotype", "cAmoID"})
        EXPECT_TRUE(db::columnExists(*d.conn, QStringLiteral("Kj_FxMapExpDID"), QString::fromLatin1(col)));
    EXPECT_TRUE(db::tableExists(*d.conn, QStringLiteral("Kj_AmoTypeName")));
}

// Follows one load through its three documents: the rows of the opening, the cost items of the
// chosen row, and the details of the chosen item. Each derived column is checked on a full split,
// on a row without a split and on a row without quantity.
TEST_F(SbFixture, FirstLoadListsTheYearsOpeningWithItemsDetailsAndTotals) {
    ASSERT_NE(vo, nullptr) << "the library did not register Seedbook.SeedbookVO";
    int calls = 0;
    vo->setProgress([&](int, int, const QString &) { ++calls; });
    loadLedgerOpening();
    EXPECT_EQ(calls, 2);
    // the direct shipment and the other year are not there
    EXPECT_EQ(vo->Dom1Count1(), 3);
    EXPECT_EQ(column(vo->Dom1(), "cInvCode"), (QStringList {"A1", "B2", "C3"}));
    // The split total of A1 is 60 + 40 = 100. B2 has no lines, and its total is empty, not 0,
    // although its difference is still reckoned in full.
    EXPECT_EQ(column(vo->Dom1(), "cfxPrice").value(0).toDouble(), 100);
    EXPECT_EQ(column(vo->Dom1(), "cfxPrice").value(1), QString());
    // The difference is the row's amount less its split: 50 less nothing for B2, and 0 - 5 = -5
    // for C3. The sign tells a missing split from one that is too large.
    EXPECT_EQ(column(vo->Dom1(), "cDifPrice").value(1).toDouble(), 50);
    EXPECT_EQ(column(vo->Dom1(), "cDifPrice").value(2).toDouble(), -5);
    EXPECT_EQ(column(vo->Dom1(), "InvCodeName").value(0), QStringLiteral("原材料"));
    EXPECT_EQ(column(vo->Dom1(), "cInvM_Unit").value(0), QStringLiteral("件"));
    // the session's summary copy is of the year loaded
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT MIN(iYear) || '/' || COUNT(*) FROM ") + seedbook::areaTable(QStringLiteral("Qv_Summary"))).toString(),
              QStringLiteral("2026/1"));
    // free item 1 is checked, 3 is not; the batch stays under a monthly average
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cFree1 || '/' || cFree3 || '/' || cBatchQv FROM %1 WHERE cInvCode = 'A1'")
                             .arg(seedbook::areaTable(QStringLiteral("Qv_AccountArea"))))
                  .toString(),
              QStringLiteral("red//B1"));

    // The item and detail documents follow the current row, so the row has to be chosen before
    // they are read, and the item before the details.
    vo->setRowIndex(areaOf("A1"));
    const db::XmlDoc items = vo->Dom2();
    EXPECT_EQ(vo->Dom2Count1(), 2);
    // Shares in percent of the row's split: 60 and 40 out of 100.
    EXPECT_EQ(column(items, "proportion").value(0).toDouble(), 60);
    EXPECT_EQ(column(items, "proportion").value(1).toDouble(), 40);
    vo->setRowIndexChird(QStringLiteral("2"));
    const db::XmlDoc details = vo->Dom3();
    ASSERT_EQ(vo->Dom3Count1(), 1);
    EXPECT_EQ(column(details, "cAmoID"), QStringList {"E1"});
    EXPECT_EQ(column(details, "cAmoName"), QStringList {"电费"});
    EXPECT_EQ(column(details, "cAmoTypeName"), QStringList {"费用"});
    // Per piece of the row: 10 / 10 = 1 for the quantity and 40 / 10 = 4 for the amount.
    EXPECT_EQ(column(details, "iunitQuantity").value(0).toDouble(), 1);
    EXPECT_EQ(column(details, "iunitPrice").value(0).toDouble(), 4);
    // Two different shares. Within its item the only detail has 100 percent; within the whole row
    // it has 40 out of 100.
    EXPECT_EQ(column(details, "FxProportion").value(0).toDouble(), 100);
    EXPECT_EQ(column(details, "DetailProportion").value(0).toDouble(), 40);
    vo->setRowIndexChird(QStringLiteral("1"));
    EXPECT_EQ(column(vo->Dom3(), "cAmoName"), QStringList {"钢板"});
    // the zero row: proportions 0, no unit quantity
    vo->setRowIndex(areaOf("C3"));
    EXPECT_EQ(column(vo->Dom2(), "proportion").value(0).toDouble(), 0);
    // The row's quantity is 0, so no quantity per piece exists, and the column is left empty
    // instead of dividing.
    EXPECT_EQ(column(vo->Dom3(), "iunitQuantity"), QStringList {""});

    db::Recordset sums;
    ASSERT_TRUE(vo->GetrstSum(QStringLiteral("sum(iquantity), sum(iprice) as total, sum(a.cfxPrice), sum(a.cDifPrice)"), sums));
    // Over the three rows: 10 + 5 + 0 pieces, 100 + 50 + 0 in amount, 100 + 5 split, and 0 + 50 -
    // 5 = 45 in difference.
    EXPECT_EQ(sums.toDouble(QStringLiteral("iquantity")), 15);
    EXPECT_EQ(sums.toDouble(QStringLiteral("total")), 150);
    EXPECT_EQ(sums.toDouble(QStringLiteral("cfxPrice")), 105);
    EXPECT_EQ(sums.toDouble(QStringLiteral("cDifPrice")), 45);
    // a sum list may only name the list's columns
    EXPECT_FALSE(vo->GetrstSum(QStringLiteral("sum(iprice); DELETE FROM Inventory"), sums));
    // The refused call leaves the caller's record set alone, so the sums of the call before can
    // still be read.
    EXPECT_EQ(sums.toDouble(QStringLiteral("total")), 150);

    // a second first load gives the same work area, numbered from 1 again
    const QStringList first = column(vo->Dom1(), "AreaID");
    ASSERT_TRUE(vo->LoadData(true));
    // The same ids in the same order, so the second load cleared the work area and its numbering
    // instead of adding to them.
    EXPECT_EQ(column(vo->Dom1(), "AreaID"), first);
    EXPECT_EQ(first.value(0), QStringLiteral("1"));
}

// Pages, filters, order and the view of differences all narrow the same work area. The last parts
// give filter values and order expressions that are SQL, to see that the first is bound as data
// and the second refused.
TEST_F(SbFixture, PagesFiltersOrdersAndTheDifferencesView) {
    vo->setPageSize1(2);
    loadLedgerOpening();
    struct Page {
        qint32 page;
        QStringList rows;
    };
    // Three rows at two to a page. Pages past the end and page 0 are empty but no failure, and the
    // total stays 3 on each. The table of chosen rows holds the page only, so its count follows
    // the page and not the total.
    for (const Page &p : {Page {1, {"A1", "B2"}}, Page {2, {"C3"}}, Page {3, {}}, Page {0, {}}}) {
        vo->setPageCur1(p.page);
        ASSERT_TRUE(vo->LoadData(false)) << vo->ErrorMessage().toStdString();
        EXPECT_EQ(column(vo->Dom1(), "cInvCode"), p.rows) << "page " << p.page;
        EXPECT_EQ(vo->Dom1Count1(), 3);
        EXPECT_EQ(testdb::count(c(), seedbook::ownTable(QStringLiteral("tmpQvChoose"))), p.rows.size());
    }
    // the page bounds overflow: refused, nothing loaded
    vo->setPageCur1(INT32_MAX);
    EXPECT_FALSE(vo->LoadData(false));
    EXPECT_FALSE(vo->ErrorMessage().isEmpty());
    // both paging views are one field
    vo->setPageSize(20);
    EXPECT_EQ(vo->pageSize1(), 20);
    // 40000 is above 32767, the largest signed 16-bit number. Dom1Count throws for it instead of
    // returning a wrapped value, and Dom1Count1 still returns it whole.
    vo->service().setDom1Count1(40000);
    EXPECT_THROW(vo->Dom1Count(), db::DbError);
    EXPECT_EQ(vo->Dom1Count1(), 40000);

    vo->setPageSize1(30);
    vo->setOrderSql1(QStringLiteral("cInvCode desc"));
    // The filter may name the list's alias and the joined Inventory table. Its values travel apart
    // from the text, in the order of the question marks.
    vo->setSWhere({QStringLiteral("temp.cInvCode <> ? AND Inventory.cComunitCode = ?"), {QStringLiteral("A1"), QStringLiteral("u1")}});
    ASSERT_TRUE(vo->LoadData(true)) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(column(vo->Dom1(), "cInvCode"), (QStringList {"C3", "B2"}));
    // the filter's value is data, not SQL
    vo->setSWhere({QStringLiteral("temp.cInvCode = ?"), {QStringLiteral("x' OR '1'='1")}});
    ASSERT_TRUE(vo->LoadData(true));
    EXPECT_EQ(vo->Dom1Count1(), 0);
    EXPECT_EQ(column(vo->Dom2(), "AreaID"), QStringList {});
    // an order that is not a list column is refused
    vo->setOrderSql1(QStringLiteral("(SELECT 1)"));
    EXPECT_FALSE(vo->LoadData(true));

    // differences only: the unsplit row and the one whose split misses, with their quantities
    vo->setOrderSql1({});
    vo->setSWhere({});
    vo->setIsShow(true);
    ASSERT_TRUE(vo->LoadData(true));
    EXPECT_EQ(column(vo->Dom1(), "cInvCode"), (QStringList {"B2", "C3"}));
    // B2 brings 5 pieces and C3 none, so the page table must sum to 5; the 10 pieces of A1 would
    // show if its row had stayed.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SUM(iquantity) FROM ") + seedbook::ownTable(QStringLiteral("PageTempTable"))).toDouble(), 5);
}

// Reading a document gives a copy, and only writing it back changes the view object. A write goes
// to the current row, or the current row and item for details, so the order of selecting and
// writing decides what is replaced.
TEST_F(SbFixture, DocumentViewsAreCopiesWrittenBackRowByRow) {
    loadLedgerOpening();
    const QString a1 = areaOf("A1"), c3 = areaOf("C3");
    // no current row: empty views
    EXPECT_EQ(column(vo->Dom2(), "AreaID"), QStringList {});
    EXPECT_EQ(vo->Dom2Count(), 0);

    vo->setRowIndex(a1);
    db::XmlDoc items = vo->Dom2();
    // Changes the copy only. The amount of 61 must stay invisible until setDom2 is called under
    // the right row.
    db::setRowValue(db::dataRows(items).first().node(), QStringLiteral("cfxPrice"), QStringLiteral("61"));
    vo->setRowIndex(c3);
    EXPECT_EQ(column(vo->Dom2(), "cfxPrice").value(0).toDouble(), 5) << "a view is a copy";
    // written back under another row: that row has none of these rows, nothing changes
    vo->setDom2(items);
    vo->setRowIndex(a1);
    EXPECT_EQ(column(vo->Dom2(), "cfxPrice").value(0).toDouble(), 60);
    // under its own row it replaces that row's items only
    vo->setDom2(items);
    EXPECT_EQ(column(vo->Dom2(), "cfxPrice").value(0).toDouble(), 61);
    // Two items still belong to A1: the write replaced its rows and neither added to them nor
    // touched those of C3.
    EXPECT_EQ(vo->Dom2Count1(), 2);
    vo->setRowIndex(c3);
    EXPECT_EQ(column(vo->Dom2(), "cfxPrice").value(0).toDouble(), 5);

    // details: only those of the current row and item are replaced
    vo->setRowIndex(a1);
    vo->setRowIndexChird(QStringLiteral("2"));
    db::XmlDoc details = vo->Dom3();
    db::setRowValue(db::dataRows(details).first().node(), QStringLiteral("iPrice"), QStringLiteral("41"));
    vo->setDom3(details);
    EXPECT_EQ(column(vo->Dom3(), "iPrice").value(0).toDouble(), 41);
    // Item 1 of the same row keeps its 60, so writing the details of item 2 replaced no more than
    // those.
    vo->setRowIndexChird(QStringLiteral("1"));
    EXPECT_EQ(column(vo->Dom3(), "iPrice").value(0).toDouble(), 60);
    // with no current row a write-back replaces the whole document
    vo->setRowIndex({});
    // With no row chosen the scope is the whole document, so an empty one clears the items of all
    // rows, as the next lines see on A1.
    vo->setDom2(db::newXmlDoc());
    vo->setRowIndex(a1);
    EXPECT_EQ(column(vo->Dom2(), "AreaID"), QStringList {});
    EXPECT_EQ(vo->Dom2Count1(), 0);
}

// Openings are read from the ledger when itemizing begins on January 1 of the year or on the
// module's own start date, and from the copy otherwise. The third case has the same day and month
// one year apart, so whole dates are compared. The last begins after the loaded year and also uses
// the copy.
TEST_F(SbFixture, RowsComeFromTheCopyUnlessItemizingStartsWithTheYearOrTheModule) {
    struct Case {
        const char *fxStart, *qvStart;
        bool fromQC;
    };
    for (const Case &k : {Case {"2026-01-01", "2025-01-01", false}, Case {"2026-04-01", "2026-04-01", false},
                          Case {"2026-04-01", "2025-04-01", true}, Case {"2026-04-01", "2026-01-01", true}, Case {"2027-02-01", "2025-01-01", true}}) {
        sbOption(c(), "Qv", "dFxStartDate", QString::fromLatin1(k.fxStart));
        sbOption(c(), "Qv", "dQvStartDate", QString::fromLatin1(k.qvStart));
        // Reads both start dates from the options again at each call and sets the source in the
        // service, so it has to be called after an option has changed.
        vo->CherkSameDate();
        EXPECT_EQ(vo->service().iFromQC(), k.fromQC) << k.fxStart << " " << k.qvStart;
    }
}

// Three states of a month are set up: January closed, February open, and March without a row,
// which must read as open. Month 0, the opening, follows January.
TEST_F(SbFixture, CostingHelperAnswersMonthStateYearsAndPeriods) {
    using suite::ClsQvPub;
    testdb::insert(c(), "Dz_mend", {{"iYear", 2026}, {"iPeriod", 1}, {"bFlag_Qv", 1}});
    testdb::insert(c(), "Dz_mend", {{"iYear", 2026}, {"iPeriod", 2}, {"bFlag_Qv", 0}});
    EXPECT_TRUE(ClsQvPub::GetMonthState(0, 2026, c())) << "the opening is closed with January";
    EXPECT_TRUE(ClsQvPub::GetMonthState(1, 2026, c()));
    EXPECT_FALSE(ClsQvPub::GetMonthState(2, 2026, c()));
    EXPECT_FALSE(ClsQvPub::GetMonthState(3, 2026, c()));
    EXPECT_EQ(ClsQvPub::GetQvUsedYears(QStringLiteral("001"), c()), (QStringList {"2025", "2026"}));
    QDate from, to;
    EXPECT_TRUE(ClsQvPub::iGetFXStartEndDate(2026, 2, from, to, c(), QStringLiteral("001")));
    EXPECT_EQ(to, QDate(2026, 2, 28));
    // There is no calendar for 2027. The call says so and also clears the dates, so a caller
    // cannot go on with those of the period asked for before.
    EXPECT_FALSE(ClsQvPub::iGetFXStartEndDate(2027, 2, from, to, c()));
    EXPECT_FALSE(from.isValid());
    // The start values of -1 are no possible answer, so the zeros for a date outside the calendar
    // must have been written by the call.
    int year = -1, month = -1;
    ClsQvPub::GetPeriodFromDate(year, month, QDate(2025, 12, 31), c());
    EXPECT_EQ(std::pair(year, month), std::pair(2025, 12));
    ClsQvPub::GetPeriodFromDate(year, month, QDate(2030, 1, 1), c());
    EXPECT_EQ(std::pair(year, month), std::pair(0, 0));
}

// Asks for everything that needs a work area before one exists, and for a year without a calendar.
// Each is refused with a message or a false result, and the digest at the end covers the database
// for all of them together.
TEST_F(SbFixture, BadYearOrNoWorkAreaIsRefusedAndChangesNothing) {
    const failpoint::Digest before = failpoint::digest(c());
    vo->setIYear(2031);
    EXPECT_FALSE(vo->LoadData(true));
    EXPECT_TRUE(vo->ErrorMessage().contains(QStringLiteral("2031")));
    vo->setIYear(2026);
    EXPECT_FALSE(vo->LoadData(false));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Sb.NoWorkArea"));
    EXPECT_FALSE(vo->GetDataFromQv());
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Sb.NoWorkArea"));
    // Row and item are chosen although nothing is loaded, so the edit is refused for the missing
    // work area and not for a missing selection.
    vo->setRowIndex(QStringLiteral("1"));
    vo->setRowIndexChird(QStringLiteral("1"));
    EXPECT_FALSE(vo->SaveEdit1(60, 61, 10));
    db::Recordset sums;
    EXPECT_FALSE(vo->GetrstSum(QStringLiteral("sum(iprice)"), sums));
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

// The fetch: the stock at the start of April by group, the unsettled receipts by estimate method.
struct SbFetch : SbFixture {
    // The order matters: the source is decided first, then the load builds the work area, and only
    // then can the fetch run, which is refused without one. The check in between makes sure the
    // rows come from the copy.
    void fetch() {
        vo->CherkSameDate();
        ASSERT_TRUE(vo->service().iFromQC());
        ASSERT_TRUE(vo->LoadData(true)) << vo->ErrorMessage().toStdString();
        ASSERT_TRUE(vo->GetDataFromQv()) << vo->ErrorMessage().toStdString();
    }
    // The stock rows of one inventory as quantity/amount, for example 6/60, with a space between
    // groups. An empty text means that the fetch left no row for it.
    QString stock(const char *inv) {
        const db::Recordset rs = c().query(QStringLiteral("SELECT iAInQuantity, iAInPrice FROM Qv_Subsidiary_QC WHERE iYear = 2026 AND cVouType = '34' "
                                                          "AND cInvCode = ? ORDER BY cDepCode"),
                                           {QString::fromLatin1(inv)});
        QStringList out;
        for (const auto &row : rs.rows()) out << QStringLiteral("%1/%2").arg(row.value(0).toDouble()).arg(row.value(1).toDouble());
        return out.join(QLatin1Char(' '));
    }
    // The unsettled receipts as id:quantity/amount. The id is that of the receipt, not the AutoID,
    // because these rows are inserted anew by each fetch.
    QString receipts() {
        const db::Recordset rs = c().query(QStringLiteral("SELECT ID, iAInQuantity, iAInPrice FROM Qv_Subsidiary_QC WHERE iYear = 2026 "
                                                          "AND cVouType = '33' ORDER BY ID"));
        QStringList out;
        for (const auto &row : rs.rows())
            out << QStringLiteral("%1:%2/%3").arg(row.value(0).toInt()).arg(row.value(1).toDouble()).arg(row.value(2).toDouble());
        return out.join(QLatin1Char(' '));
    }
    // Count and amount of the 2025 rows, with the count of their lines, in one value. The copy
    // holds both years in the same tables, so a delete or update without a year condition would
    // change it.
    failpoint::Digest otherYear() {
        return {{QStringLiteral("2025"), c().scalar(QStringLiteral("SELECT COUNT(*) || '/' || SUM(iAInPrice) FROM Qv_Subsidiary_QC WHERE iYear = 2025")).toString() +
                                             QLatin1Char('/') +
                                             c().scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary_QC_Item WHERE iYear = 2025")).toString()}};
    }
};

// Fetches three times under different estimate methods on the same data. The stock must come out
// the same each time, while the list of unsettled receipts depends on the method.
TEST_F(SbFetch, StockAndUnsettledReceiptsByEstimateMethodOtherYearsUntouched) {
    // an earlier fetch left a group that is now empty: it goes with its split
    sbRow(c(), {{"cInvCode", "C3"}, {"iAInQuantity", 1}, {"iAInPrice", 1}}, {{1, 10, 1, 1}}, true);
    const failpoint::Digest before = otherYear();
    // the year opening's own scratch table of that name is not the fetch's
    c().execute(QStringLiteral("CREATE TABLE tmpQvJZ (ID INTEGER NOT NULL)"));
    c().execute(QStringLiteral("INSERT INTO tmpQvJZ (ID) VALUES (7)"));
    struct Case {
        const char *method, *receipts;
    };
    // The first method takes all three receipts whole. The second takes only the one of March, the
    // last month before the start. The third takes the purchase line less what was settled: 5 - 2
    // = 3 pieces and 50 - 20 = 30.
    for (const Case &k : {Case {"单到回冲", "1:5/50 501:2/20 502:1/12"}, Case {"月初回冲", "502:1/12"}, Case {"单到补差", "1:3/30"}}) {
        sbOption(c(), "Qv", "cEstimate", QString::fromUtf8(k.method));
        fetch();
        EXPECT_EQ(receipts(), QString::fromLatin1(k.receipts)) << k.method;
        EXPECT_EQ(stock("A1"), QStringLiteral("6/60")) << k.method;
        EXPECT_EQ(stock("B2"), QStringLiteral("5/50"));
        // The stock of D4 is the sum of its three receipts, 2 + 1 + 5 = 8 pieces and 20 + 12 + 50
        // = 82. The settlement does not reduce it, whatever the method.
        EXPECT_EQ(stock("D4"), QStringLiteral("8/82"));
        EXPECT_EQ(stock("C3"), QString());  // nothing left
        EXPECT_EQ(stock("E5"), QString());  // first in, first out
    }
    // A fetch writes rows and no split lines, and the line of the C3 row set up above went with
    // that row.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_QC_Item", "iYear = 2026"), 0);
    EXPECT_EQ(otherYear(), before);
    EXPECT_EQ(testdb::count(c(), "tmpQvJZ"), 1);
    // the fetched rows are the opening now, 30 to a page
    ASSERT_TRUE(vo->LoadData(true));
    EXPECT_EQ(column(vo->Dom1(), "cInvCode"), (QStringList {"A1", "B2", "D4"}));
    const db::Recordset a1 = c().query(QStringLiteral("SELECT iInCost, cFree1, cFree3, cBatchQv, dVouDate, dKeepDate, cMaker FROM Qv_Subsidiary_QC "
                                                      "WHERE iYear = 2026 AND cInvCode = 'A1'"));
    EXPECT_EQ(a1.toDouble(QStringLiteral("iInCost")), 10);
    EXPECT_EQ(a1.text(QStringLiteral("cBatchQv")), QStringLiteral("B1"));
    // With the login on April 15, the row is dated the day before and kept on the day itself.
    EXPECT_EQ(a1.value(QStringLiteral("dVouDate")).toDate(), QDate(2026, 4, 14));
    EXPECT_EQ(a1.value(QStringLiteral("dKeepDate")).toDate(), QDate(2026, 4, 15));
    // blank free items of the year's ledger read as NULL from the fetch on
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "iYear = 2026 AND cFree2 = ''"), 0);
}

// Splits hang on the AutoID of their row, so a repeated fetch must update stock rows and not
// replace them. B2 has no department, and its row must be found again when the department is part
// of the key, where comparing NULL with NULL would not match.
TEST_F(SbFetch, RefetchUpdatesRowsInPlaceSoSplitsStayAlsoWithoutDepartment) {
    for (const char *basis : {"按仓库核算", "按部门核算"}) {
        sbOption(c(), "Qv", "cValueStyle", QString::fromUtf8(basis));
        c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC WHERE iYear = 2026"));
        fetch();
        const QString a1 = qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '34' AND cInvCode = 'A1'"));
        const QString b2 = qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '34' AND cInvCode = 'B2'"));
        const QString r1 = qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '33' AND ID = 1"));
        // A line is attached to each kind of row, so the count at the end tells which rows kept
        // their id and which were replaced.
        for (const QString &id : {a1, b2, r1})
            testdb::insert(c(), "Qv_Subsidiary_QC_Item", {{"iSubQCID", id}, {"iItemID", 1}, {"iItemDetailID", 10}, {"iYear", 2026}, {"iItemInPrice", 1}});
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT cDepCode FROM Qv_Subsidiary_QC WHERE AutoID = ?"), {a1}).toString(),
                  QString::fromUtf8(basis) == QStringLiteral("按部门核算") ? QStringLiteral("D1") : QString());

        // the ledger changed: another issue of A1 in March
        const int issue = sbRow(c(), {{"iMonth", 3}, {"cVouType", "32"}, {"bRdFlag", 0}, {"cInvCode", "A1"}, {"cFree1", "red"}, {"cFree3", "x"},
                                      {"cBatchQv", "B1"}, {"cDepCode", "D1"}, {"iAOutQuantity", 1}, {"iAOutPrice", 10}});
        // After the new issue A1 stands at 6 - 1 = 5 pieces and 60 - 10 = 50, which proves that
        // the row was updated and not simply left alone.
        fetch();
        EXPECT_EQ(qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '34' AND cInvCode = 'A1'")), a1) << basis;
        EXPECT_EQ(qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '34' AND cInvCode = 'B2'")), b2) << basis << ": B2 has no department";
        EXPECT_EQ(stock("A1"), QStringLiteral("5/50"));
        // receipts are replaced: new rows, no split; the stock rows keep theirs
        EXPECT_NE(qcWhere(QStringLiteral("iYear = 2026 AND cVouType = '33' AND ID = 1")), r1);
        // Three lines were added and two are left, those of A1 and B2. The line of the receipt
        // went when its row was replaced.
        EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_QC_Item", "iYear = 2026"), 2) << basis;
        // Takes the issue back, so the second basis starts from the same ledger and expects the
        // same figures.
        c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE AutoID = ?"), {issue});
    }
}

// The first fetch fills the copy, so the one that is broken has rows to update and delete and not
// only to insert. The changes to C3 and B2 make sure that it has something to write.
TEST_F(SbFetch, FetchIsAllOrNothing) {
    vo->CherkSameDate();
    ASSERT_TRUE(vo->LoadData(true));
    ASSERT_TRUE(vo->GetDataFromQv());
    // a second fetch updates, inserts and deletes: the ledger moved on
    sbRow(c(), {{"iMonth", 3}, {"cVouType", "01"}, {"cInvCode", "C3"}, {"cFree5", ""}, {"iAInQuantity", 1}, {"iAInPrice", 7}});
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInPrice = 55 WHERE iYear = 2026 AND cInvCode = 'B2'"));
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { vo->GetDataFromQv(); });
    EXPECT_TRUE(r.wrote);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
}

// An edit has to reach three places in step: the documents in memory, the work area and the stored
// split. The walk breaks it at each statement first, and the real edit follows on data that must
// still be as loaded.
TEST_F(SbFixture, EditedDetailGoesToWorkAreaAndStoredSplitAtOnce) {
    loadLedgerOpening();
    const QString area = areaOf("A1");
    vo->setRowIndex(area);
    vo->setRowIndexChird(QStringLiteral("1"));
    // Old amount, new amount and detail: the 60 on detail 10 becomes 65.5.
    const auto edit = [&] { return vo->SaveEdit1(60, 65.5, 10); };
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] { edit(); });
    EXPECT_TRUE(r.wrote);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
    // the failed runs changed the documents only: a reload brings back what is stored
    ASSERT_TRUE(vo->LoadData(false));

    ASSERT_TRUE(edit()) << vo->ErrorMessage().toStdString();
    // The document shows amounts as text with two decimals, so 65.5 appears as 65.50.
    EXPECT_EQ(column(vo->Dom3(), "iPrice"), QStringList {"65.50"});
    EXPECT_EQ(column(vo->Dom2(), "cfxPrice").value(0).toDouble(), 65.5);
    // A1 has several rows in 2026, among them the direct shipment. The lowest AutoID is that of
    // the opening row, the first one the fill inserts for that year.
    const db::Recordset stored = c().query(QStringLiteral("SELECT iItemInPrice, iItemInCost, iItemOutPrice FROM Qv_Subsidiary_Item "
                                                          "WHERE iItemDetailID = 10 AND iYear = 2026 AND iSubID = (SELECT MIN(AutoID) FROM Qv_Subsidiary "
                                                          "WHERE iYear = 2026 AND cInvCode = 'A1')"));
    EXPECT_EQ(stored.toDouble(QStringLiteral("iItemInPrice")), 65.5);
    // The unit cost follows the edit: 65.5 over 10 pieces is 6.55.
    EXPECT_EQ(stored.toDouble(QStringLiteral("iItemInCost")), 6.55);
    EXPECT_TRUE(stored.isNull(QStringLiteral("iItemOutPrice")));
    ASSERT_TRUE(vo->LoadData(false));
    vo->setRowIndex(area);
    // The row's amount stays 100 while the split is now 65.5 + 40 = 105.5, so the reloaded list
    // shows a difference of -5.5. An edit may leave a row that does not add up; posting refuses it
    // later.
    EXPECT_EQ(column(vo->Dom1(), "cDifPrice").value(0).toDouble(), -5.5);

    // a value that is no number, or a zero quantity
    seedbook::SeedbookSO &so = vo->service();
    // Calls the service directly, because the view object takes numbers and could not pass such a
    // text on. It must be refused with an error and not become part of a statement.
    EXPECT_THROW(so.SaveEditData1(c(), {{QStringLiteral("10"), QStringLiteral("1; DROP TABLE Inventory")}}, area.toInt(), 1), db::DbError);
    const QString zero = areaOf("C3");
    // C3 has a quantity of 0. The amount is stored, but the unit cost is NULL and not the result
    // of a division.
    so.SaveEditData1(c(), {{QStringLiteral("10"), QStringLiteral("7")}}, zero.toInt(), 1);
    EXPECT_TRUE(c().query(QStringLiteral("SELECT iItemInCost FROM Qv_Subsidiary_Item i INNER JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID "
                                         "WHERE s.cInvCode = 'C3' AND s.iYear = 2026"))
                    .isNull(QStringLiteral("iItemInCost")));
}

// Two view objects on two connections load the same year with different filters. If they shared a
// work area, the second load would replace the rows of the first, so the first reloads its page
// afterwards and must still find its one row.
TEST_F(SbFixture, TwoConnectionsEachHaveTheirOwnWorkAreaGoneWhenClosed) {
    auto other = d.connect();
    seedbook::SeedbookVO first, second;
    for (auto &[v, cn] : {std::pair<seedbook::SeedbookVO *, db::Connection *> {&first, &c()}, {&second, other.get()}}) {
        v->setConn(sbHandle(*cn));
        v->setOLogIn(login.get());
        v->setIYear(2026);
        v->setPageSize1(30);
        v->service().setIFromQC(false);
    }
    first.setSWhere({QStringLiteral("temp.cInvCode = ?"), {QStringLiteral("A1")}});
    ASSERT_TRUE(first.LoadData(true)) << first.ErrorMessage().toStdString();
    ASSERT_TRUE(second.LoadData(true)) << second.ErrorMessage().toStdString();
    EXPECT_EQ(first.Dom1Count1(), 1);
    EXPECT_EQ(second.Dom1Count1(), 3);
    ASSERT_TRUE(first.LoadData(false));
    EXPECT_EQ(testdb::count(c(), seedbook::ownTable(QStringLiteral("tmpQvChoose"))), 1);
    EXPECT_EQ(testdb::count(*other, seedbook::ownTable(QStringLiteral("tmpQvChoose"))), 3);
    // the connection's tables are not the database's
    EXPECT_FALSE(db::userTables(c()).contains(seedbook::ownTable(QStringLiteral("tmpQvChoose")).toLower()));
    // Closes the second connection. The third one then looks for the tables by the same names,
    // which shows that they ended with the connection that made them.
    other.reset();
    auto third = d.connect();
    for (const char *t : {"PageTempTable", "tmpQvChoose"}) EXPECT_FALSE(db::tableExists(*third, seedbook::ownTable(QString::fromLatin1(t))));
    EXPECT_FALSE(db::tableExists(*third, seedbook::areaTable(QStringLiteral("Qv_AccountArea"))));
}

// Two sessions at the same moment: on PostgreSQL the first holds its load's transaction open,
// its work area built and nothing committed, while the second, on its own thread and connection,
// builds its work area, pages it and stores an edit; then the first edits too. SQLite lets one
// writer at a time, so there the second runs between the first's transactions. Each sees only its
// own rows.
TEST_F(SbFixture, TwoSessionsLoadAndEditAtTheSameMoment) {
    // Two signals between the threads: the first says that the work area is built, the second that
    // the other session has finished.
    std::promise<void> firstBuilt, secondDone;
    // A promise may be set only once; a second set_value would throw. The release is called from
    // the progress callback and again after the load, so it goes through call_once.
    std::once_flag builtOnce;
    const auto releaseSecond = [&] { std::call_once(builtOnce, [&] { firstBuilt.set_value(); }); };
    // Results of the second session. Its thread writes them and the test reads them only after the
    // join, so no lock is needed.
    struct Seen {
        bool loaded = false, edited = false;
        QString error;
        int listed = 0, chosen = 0;
        QStringList inventories;
    } second;
    std::thread other([&, wait = firstBuilt.get_future()]() mutable {
        wait.wait();
        // An exception leaving a thread function would end the whole program. Catching it here
        // also makes sure that the signal below is given, without which the first session would
        // wait for ever.
        try {
            // The connection is opened on the thread that uses it. It and the view object are gone
            // at the end of the try block, before the other side is told to go on.
            auto conn = d.connect();
            seedbook::SeedbookVO v;
            v.setConn(sbHandle(*conn));
            v.setIYear(2026);
            v.setPageSize1(30);
            v.service().setIFromQC(false);
            v.setSWhere({QStringLiteral("temp.cInvCode = ?"), {QStringLiteral("C3")}});
            second.loaded = v.LoadData(true);
            if (second.loaded) {
                second.inventories = column(v.Dom1(), "cInvCode");
                v.setRowIndex(column(v.Dom1(), "AreaID").value(0));
                v.setRowIndexChird(QStringLiteral("1"));
                second.edited = v.SaveEdit1(5, 7, 10);
                second.listed = v.Dom1Count1();
                second.chosen = testdb::count(*conn, seedbook::ownTable(QStringLiteral("tmpQvChoose")));
            }
            second.error = v.ErrorMessage();
        } catch (const std::exception &e) {
            second.error = QString::fromUtf8(e.what());
        }
        secondDone.set_value();
    });
    seedbook::SeedbookVO first;
    first.setConn(sbHandle(c()));
    first.setIYear(2026);
    first.setPageSize1(30);
    first.service().setIFromQC(false);
    first.setSWhere({QStringLiteral("temp.cInvCode = ?"), {QStringLiteral("A1")}});
    auto done = secondDone.get_future();
    const bool overlap = testdb::onPostgres();
    // The last step is reported while the load's transaction is still open, which is the moment
    // wanted. With SQLite the callback does nothing, because the second session could not write
    // while the first waits for it here, and both would hang.
    first.setProgress([&](int step, int steps, const QString &) {
        if (!overlap || step != steps) return;
        releaseSecond();
        done.wait();
    });
    const bool firstLoaded = first.LoadData(true);
    // Releases the second session if the callback did not: always with SQLite, and otherwise when
    // the load failed before its last step. Without it the join would never return.
    releaseSecond();
    // Joined before any assertion that can leave the test, since destroying a thread that has not
    // been joined ends the program.
    other.join();
    ASSERT_TRUE(firstLoaded) << first.ErrorMessage().toStdString();
    ASSERT_TRUE(second.loaded && second.edited) << second.error.toStdString();
    EXPECT_EQ(second.inventories, QStringList {"C3"});
    EXPECT_EQ(second.listed, 1);
    EXPECT_EQ(second.chosen, 1);

    // Removes the callback, so the steps of the edit that follows cannot run the waiting code
    // again.
    first.setProgress({});
    EXPECT_EQ(column(first.Dom1(), "cInvCode"), QStringList {"A1"});
    EXPECT_EQ(testdb::count(c(), seedbook::ownTable(QStringLiteral("tmpQvChoose"))), 1);
    first.setRowIndex(column(first.Dom1(), "AreaID").value(0));
    first.setRowIndexChird(QStringLiteral("1"));
    ASSERT_TRUE(first.SaveEdit1(60, 61, 10)) << first.ErrorMessage().toStdString();
    // both edits are stored, each on its own row's split
    const db::Recordset stored = c().query(QStringLiteral("SELECT s.cInvCode, i.iItemInPrice FROM Qv_Subsidiary_Item i INNER JOIN Qv_Subsidiary s "
                                                          "ON s.AutoID = i.iSubID WHERE s.iYear = 2026 AND i.iItemDetailID = 10 "
                                                          "AND s.cInvCode IN ('A1', 'C3') AND COALESCE(s.cBusType, '') = '' ORDER BY s.cInvCode"));
    // One line for each inventory. The query leaves out the direct shipment, which is also A1 with
    // detail 10 and would otherwise add a third.
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.rows().at(0).value(1).toDouble(), 61);
    EXPECT_EQ(stored.rows().at(1).value(1).toDouble(), 7);
}

} // namespace

namespace {

// The demo itemizes from April: its opening is the stock at April's start in the opening copy,
// split into three items whose details carry their expense names; a fetch in April finds the
// same stock groups, so the rows keep their ids and splits.
// Without a row of its own the cost accounting's current period is the costing module's: the
// first month not closed of the earliest year that has one, so a next year's calendar opened
// early does not move it; month 12 of the last year when every month is closed.
TEST(SeedbookSchema, TheCurrentPeriodIsTheFirstOpenMonthOfTheEarliestOpenYear) {
    auto d = testdb::fresh();
    db::Connection &c = *d.conn;
    // Each case sets the closed months and, if wanted, a period of the cost accounting's own, and
    // names the answer as year and month in six digits.
    struct Case {
        const char *name;
        int closedUpTo2025; // months 1..n of 2025 closed
        bool with2026;      // 2026's calendar, all open
        const char *own;    // a row of Kj_CurPeriod
        const char *expected;
    };
    // The second case is the telling one: 2025 is open in December only and 2026 is wholly open,
    // and the answer must be 202512. The last one has its own period, which wins although the
    // calendar would give 202504.
    const Case cases[] = {
        {"open month in the only year", 3, false, nullptr, "202504"},
        {"next year opened early", 11, true, nullptr, "202512"},
        {"year closed, next year current", 12, true, nullptr, "202601"},
        {"every month closed", 12, false, nullptr, "202512"},
        {"its own period", 3, true, "202407", "202407"},
    };
    // Both tables are emptied in each round, so a period row or a second year from one case cannot
    // decide the next.
    for (const Case &k : cases) {
        c.execute(QStringLiteral("DELETE FROM Dz_mend"));
        c.execute(QStringLiteral("DELETE FROM Kj_CurPeriod"));
        for (int m = 1; m <= 12; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2025}, {"iPeriod", m}, {"bFlag_Qv", m <= k.closedUpTo2025 ? 1 : 0}});
        if (k.with2026)
            for (int m = 1; m <= 12; ++m) testdb::insert(c, "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", 0}});
        if (k.own) testdb::insert(c, "Kj_CurPeriod", {{"cPeriod", QString::fromLatin1(k.own)}});
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT KjF_GetCurPeriod()")).toString(), QString::fromLatin1(k.expected)) << k.name;
    }
}

// The split writes its lines already priced: priced again by the pricing procedure, which
// other commands still use, not one of them may change (at the columns' scales: on SQLite the
// procedure's rest may leave a binary residue).
void expectPricedAsTheProcedureDoes(db::Connection &c) {
    // Two tables of the work area: the priced lines, and the list of area rows that the pricing
    // procedure is to handle.
    const QString lines = seedbook::areaTable(QStringLiteral("Qv_AccountArea_Item")), handled = seedbook::areaTable(QStringLiteral("Qv_GetItemInfoAccID"));
    // Renders all lines in a fixed order as text. Amounts are rounded to cents and quantities and
    // unit prices to ten decimals, so only differences beyond binary noise count.
    const auto render = [&] {
        QStringList out;
        for (const auto &row : c.query(QStringLiteral("SELECT AutoID, AreaID, iItemDetailID, iItemID, round(iQuantity, 10), round(iPrice, 2), "
                                                      "round(iUnitPrice, 10) FROM %1 ORDER BY AutoID")
                                           .arg(lines))
                                   .rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << failpoint::renderValue(v);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    const QStringList written = render();
    // An empty set of lines would equal itself and prove nothing.
    ASSERT_FALSE(written.isEmpty());
    // Puts every row that has lines on the list, so the procedure prices all of them again. The
    // list is emptied afterwards to leave the work area as it was found.
    c.execute(QStringLiteral("INSERT INTO %1 (AreaID) SELECT DISTINCT AreaID FROM %2").arg(handled, lines));
    suite::Qv_SP_CalItemPriceByAccIDpl(c);
    c.execute(QStringLiteral("DELETE FROM ") + handled);
    EXPECT_EQ(render(), written);
}

// Runs load, fetch and split on the demo database, whose opening rows already lie in the copy. It
// ties the demo data to the code: a stock group that the fetch did not recognise would get a new
// id and lose its split.
TEST(SeedbookDemo, TheDemoOpeningComesFromTheCopyAndSurvivesAFetch) {
    constexpr int year = 2024;
    auto d = testdb::initialised(true, year, QStringLiteral("pw"));
    db::Connection &c = *d.conn;
    host::HostLogin login;
    // A login in April, the month from which the demo is itemized.
    ASSERT_TRUE(login.Login(sbHandle(c), QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), QStringLiteral("pw"),
                            QDate(year, 4, 2)))
        << login.LastError().toStdString();
    seedbook::SeedbookVO vo;
    vo.setConn(sbHandle(c));
    vo.setOLogIn(&login);
    vo.setIYear(year);
    vo.CherkSameDate();
    EXPECT_TRUE(vo.service().iFromQC()) << "the demo itemizes from April";
    ASSERT_TRUE(vo.LoadData(true)) << vo.ErrorMessage().toStdString();
    // The ids of the opening rows in order. Comparing the whole list catches rows that were added,
    // dropped or replaced, which a count alone would miss.
    const auto ids = [&] {
        QStringList out;
        for (const auto &row : c.query(QStringLiteral("SELECT AutoID FROM Qv_Subsidiary_QC WHERE iYear = ? AND cVouType = '34' ORDER BY AutoID"), {year})
                                   .rows())
            out << row.value(0).toString();
        return out;
    };
    const QStringList before = ids();
    ASSERT_GT(before.size(), 0);
    EXPECT_EQ(vo.Dom1Count1(), before.size());
    const QString first = SbFixture::column(vo.Dom1(), "AreaID").value(0);
    vo.setRowIndex(first);
    EXPECT_EQ(SbFixture::column(vo.Dom2(), "iItemID"), (QStringList {"9001", "9002", "9003"}));
    vo.setRowIndexChird(QStringLiteral("9001"));
    EXPECT_EQ(SbFixture::column(vo.Dom3(), "cAmoName"), QStringList {"材料费用"});
    EXPECT_EQ(SbFixture::column(vo.Dom3(), "cAmoTypeName"), QStringList {"费用"});
    db::Recordset sums;
    ASSERT_TRUE(vo.GetrstSum(QStringLiteral("sum(a.cDifPrice)"), sums));
    // All splits together match all amounts.
    EXPECT_EQ(sums.toDouble(QStringLiteral("cDifPrice")), 0);

    const int lines = testdb::count(c, "Qv_Subsidiary_QC_Item", "iYear = ?", {year});
    ASSERT_TRUE(vo.GetDataFromQv()) << vo.ErrorMessage().toStdString();
    // Unchanged ids mean that the fetch updated the rows in place; the unchanged count of lines
    // below shows that their splits stayed with them.
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary_QC_Item", "iYear = ?", {year}), lines);

    // a split of all rows: every mapped row adds up, the one unmapped inventory is reported
    EXPECT_FALSE(vo.LoadSpiltData(1).toBool());
    expectPricedAsTheProcedureDoes(c);
    EXPECT_TRUE(vo.NeedShowReport());
    // The inventory without a map is the one with the highest code among the opening rows, so it
    // is looked up here instead of being written down.
    const QString unmapped = c.scalar(QStringLiteral("SELECT MAX(cInvCode) FROM Qv_Subsidiary_QC WHERE iYear = ? AND cVouType = '34'"), {year}).toString();
    EXPECT_TRUE(vo.ErrorMessage().contains(unmapped)) << vo.ErrorMessage().toStdString();
    EXPECT_GE(testdb::count(c, "kj_tmpresult", "cFuncID = 'Qv_FXQC'", {}), 1);
    // Counts mapped rows whose amount differs from the sum of their lines. Both sides are rounded
    // to cents before the comparison, and the reported inventory is left out.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Qv_Subsidiary_QC s WHERE iYear = ? AND cVouType = '34' AND cInvCode <> ? "
                                     "AND round(iAInPrice, 2) <> (SELECT round(SUM(iItemInPrice), 2) FROM Qv_Subsidiary_QC_Item i "
                                     "WHERE i.iSubQCID = s.AutoID)"),
                      {year, unmapped})
                  .toInt(),
              0);
}

} // namespace

namespace {

// The split, check, posting and cancel: the fixture's inventories get sub records and maps (A1
// two details 7:3, B2 one, C3 none), the costing periods are open from April, and the summary
// holds A1 and B2 in the opening month and in April, and D4 in April.
struct SbPost : SbFixture {
    // Extends the base fixture to the point where a split and a posting are possible. The base
    // set-up has to run first, because the updates below change map rows that it has seeded.
    void SetUp() override {
        SbFixture::SetUp();
        for (const char *inv : {"A1", "B2", "C3", "D4"}) testdb::insert(c(), "Inventory_Sub", {{"cInvSubCode", inv}});
        // The weights 7 and 3 are chosen to differ from the stored split of 60 and 40. A1 at 100
        // becomes 70 and 30 when it is split again, and keeps 60 and 40 when it is left alone.
        c().execute(QStringLiteral("UPDATE Kj_FxMapExpDID SET fRCost = 7, fRQuantity = 1 WHERE iFxDID = 10"));
        // Detail 20 had no inventory code until now. Giving it to A1 keeps it from matching the
        // other inventories, so C3 is left without any map.
        c().execute(QStringLiteral("UPDATE Kj_FxMapExpDID SET cInvCode = 'A1', fRCost = 3 WHERE iFxDID = 20"));
        testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 40}, {"iFxID", 1}, {"cInvCode", "B2"}, {"cAmoType", "0"}, {"fRCost", 1}});
        testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 41}, {"iFxID", 1}, {"cInvCode", "D4"}, {"cAmoType", "0"}, {"fRCost", 1}});
        // January to March are closed, which makes April 2026 the current period, the same month
        // in which itemizing starts.
        for (int m = 1; m <= 12; ++m) testdb::insert(c(), "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", m < 4 ? 1 : 0}});
        for (int month : {0, 4}) {
            summary("A1", month, 10, "red", "B1");
            summary("B2", month, 5);
        }
        // D4 has a summary row in April only, for the lines that come from the reversal of an
        // estimate.
        summary("D4", 4, 5);
        vo->setCurPeriodYear(2026);
    }
    // Adds a summary row for one key and month. Free item and batch are part of the key, so those
    // of A1 must be "red" and B1, as on its opening row, or the posting would not find it.
    void summary(const char *inv, int month, double num, const char *free1 = "", const char *batch = "") {
        testdb::insert(c(), "Qv_Summary", {{"cInvCode", inv}, {"cWhCode", "01"}, {"cFree1", free1}, {"cBatchQv", batch}, {"iYear", 2026},
                                           {"iMonth", month}, {"iDirect", 0}, {"iNum", num}});
    }
    // Gives C3 the map that the fixture leaves out on purpose. A test calls it when the missing
    // map is not its subject, since one unmapped row makes the split report a failure and the
    // posting refuse.
    void mapC3() { testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", 50}, {"iFxID", 1}, {"cInvCode", "C3"}, {"cAmoType", "0"}, {"fRCost", 1}}); }
    // inventory -> "detail:amount ..." of the stored opening splits of 2026
    QMap<QString, QString> stored() {
        // Each line adds "detail:amount" and a space, which is why the expected texts end with
        // one. The direct shipment and the other year are left out, so A1 stands for its opening
        // row alone.
        QMap<QString, QString> out;
        const db::Recordset rs = c().query(QStringLiteral("SELECT s.cInvCode, i.iItemDetailID, i.iItemInPrice, i.iItemInQuantity FROM Qv_Subsidiary_Item i "
                                                          "INNER JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID WHERE s.iYear = 2026 AND s.iMonth = 0 "
                                                          "AND s.cVouType = '34' AND COALESCE(s.cBusType, '') = '' ORDER BY s.cInvCode, i.iItemDetailID"));
        for (const auto &row : rs.rows())
            out[row.value(0).toString()] += QStringLiteral("%1:%2 ").arg(row.value(1).toInt()).arg(row.value(2).toDouble());
        return out;
    }
    // All reported messages joined by a bar; the text is empty when the report has no rows.
    QString report() {
        return c().query(QStringLiteral("SELECT string_agg(errMsg, '|') AS m FROM kj_tmpresult WHERE cFuncID = 'Qv_FXQC'")).value(QStringLiteral("m")).toString();
    }
    // The tables the split, the posting and the cancel write, row by row in any order.
    QString written() {
        // Takes all columns of the tables as text. The rows are sorted, because an unordered query
        // may return the same rows in another order after a rollback.
        QStringList out;
        for (const char *t : {"Qv_Subsidiary_Item", "Qv_Subsidiary_QC_Item", "Qv_Summary_Item", "AccInformation_Year", "kj_tmpresult", "kj_tmpresult2"}) {
            QStringList rows;
            for (const QVector<QVariant> &row : c().query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t)).rows()) {
                QStringList cells;
                for (const QVariant &v : row) cells << failpoint::renderValue(v);
                rows << cells.join(QLatin1Char('|'));
            }
            rows.sort();
            out << QString::fromLatin1(t) + QLatin1Char(':') + rows.join(QLatin1Char(';'));
        }
        return out.join(QLatin1Char('\n'));
    }
    // A failure at each statement of a command but the last `tail` ones (the error rows' own
    // transaction after the command's, or with no error rows old or new only its probe) leaves
    // the tables it writes as they were; only those are compared, which keeps the walk cheap.
    void walk(const std::function<void()> &op, int tail) {
        const QString before = written();
        // The first run is only for counting. It happens inside an outer transaction that is
        // rolled back, so the walk starts from the state saved in `before`.
        c().BeginTrans();
        const qint64 start = c().statementCount();
        op();
        const qint64 statements = c().statementCount() - start;
        // Guards the walk against an operation that was refused early: it would leave everything
        // unchanged and pass each round.
        EXPECT_NE(written(), before) << "the command wrote nothing";
        c().RollbackTrans();
        for (qint64 n = 1; n <= statements - tail; ++n) {
            c().armFailpoint(n);
            // An operation may report the failure by its result or by an exception. Either is
            // accepted, since only the state left behind is judged.
            try {
                op();
            } catch (const std::exception &) {
            }
            // Read before the failpoint is switched off, and switched off before the tables are
            // read, so the check itself cannot be hit.
            const bool fired = c().failpointFired();
            c().armFailpoint(0);
            EXPECT_TRUE(fired) << "statement " << n << " never reached";
            EXPECT_FALSE(c().inTransaction()) << "statement " << n << " left a transaction open";
            while (c().inTransaction()) c().RollbackTrans();
            EXPECT_EQ(written(), before) << "statement " << n;
        }
    }
};

// Tries the kinds of split one after another on the same data: 3 fills rows without lines, 4 takes
// the ticked rows, 1 replaces all, and 2 keeps the lines and prices them again in their present
// proportions. Each step builds on the result of the one before.
TEST_F(SbPost, SplitKindsReplaceReportAndReproportionTheLines) {
    loadLedgerOpening();
    // rows without lines: B2 only, C3 and A1 keep theirs
    ASSERT_TRUE(vo->LoadSpiltData(3).toBool()) << vo->ErrorMessage().toStdString();
    // A1 keeps 60 and 40 although its map would give 70 and 30, and C3 keeps its 5 although it has
    // no map: rows that have lines are not looked at. Only B2 gets something, its 50 on detail 40.
    EXPECT_EQ(stored(), (QMap<QString, QString> {{"A1", "10:60 20:40 "}, {"B2", "40:50 "}, {"C3", "10:5 "}}));
    EXPECT_TRUE(vo->HasFxData());
    // ticked rows only: nothing ticked, nothing changes
    ASSERT_TRUE(vo->LoadSpiltData(4).toBool());
    EXPECT_EQ(stored().value("C3"), "10:5 ");
    // all rows: C3 has no map, loses its lines and is reported; the rest is split 7:3. The
    // stored lines of ledger rows outside the work area (a direct shipment, 2025) stay.
    const auto outside = [&] {
        // Counts the lines of the direct shipment and of 2025. Both belong to rows that the load
        // leaves out, so a split that replaces all lines may not delete them.
        return c().scalar(QStringLiteral("SELECT count(*) FROM Qv_Subsidiary_Item i INNER JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID "
                                         "WHERE s.iYear = 2025 OR COALESCE(s.cBusType, '') <> ''"))
            .toInt();
    };
    const int outsideBefore = outside();
    // If there were none, the comparison after the split would hold without proving anything.
    ASSERT_GE(outsideBefore, 2);
    EXPECT_FALSE(vo->LoadSpiltData(1).toBool());
    EXPECT_EQ(outside(), outsideBefore);
    EXPECT_TRUE(vo->NeedShowReport());
    // A1 is now 100 * 7 / 10 = 70 and 30, and C3 is gone from the map because its old line was
    // deleted. One row that fails does not stop the others from being stored.
    EXPECT_EQ(stored(), (QMap<QString, QString> {{"A1", "10:70 20:30 "}, {"B2", "40:50 "}}));
    EXPECT_TRUE(vo->ErrorMessage().contains(QStringLiteral("C3"))) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(report(), messages::text(QStringLiteral("Y6.Qv.Y671.00289"), {QStringLiteral("C3"), QString()}));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT ErrParams FROM kj_tmpresult2 WHERE cFuncID = 'Qv_FXQC'")).toString(), "C3@");
    // A1 edited to 60 + 30 against 100: kind 2 prices it again in those proportions, quantities stay
    vo->setRowIndex(areaOf("A1"));
    vo->setRowIndexChird(QStringLiteral("1"));
    // Lowers the first line from 70 to 60, so the lines add up to 90 against an amount of 100.
    ASSERT_TRUE(vo->SaveEdit1(70, 60, 10));
    mapC3();
    ASSERT_TRUE(vo->LoadSpiltData(2).toBool()) << vo->ErrorMessage().toStdString();
    // The lines are in proportion 60 to 30, so 100 becomes 66.67 and 33.33. C3 has no lines to
    // keep, so it is split by its new map instead, and its amount of 0 gives a line of 0.
    EXPECT_EQ(stored(), (QMap<QString, QString> {{"A1", "10:66.67 20:33.33 "}, {"B2", "40:50 "}, {"C3", "50:0 "}}));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SUM(iItemInQuantity) FROM Qv_Subsidiary_Item i INNER JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID "
                                        "WHERE s.cInvCode = 'A1' AND s.iYear = 2026 AND s.cVouType = '34' AND COALESCE(s.cBusType, '') = ''"))
                  .toDouble(),
              10);
    // a clean look-up clears the report
    EXPECT_EQ(report(), QString());
}

// The pricing of a split: equal weights leave a rounding rest on the first of the largest lines,
// whose unit cost follows its final amount; a row without quantity has no unit costs.
TEST_F(SbPost, TheSplitPricesEachLineWithItsUnitCostAndTheRestOnTheLargest) {
    // C3 is in the ledger with the fill's zero row, so it needs a map for the split to succeed as
    // a whole.
    mapC3();
    // Three details of equal weight, because a third of an amount is what leaves a rest.
    for (int d : {42, 43}) testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", d}, {"iFxID", 1}, {"cInvCode", "D4"}, {"cAmoType", "0"}, {"fRCost", 1}});
    // C3 weighed 3:3:1, so that the rest falls on one of the largest lines, not on the smallest
    c().execute(QStringLiteral("UPDATE Kj_FxMapExpDID SET fRCost = 3 WHERE iFxDID = 50"));
    for (const auto &[d, w] : {std::pair {51, 3}, std::pair {52, 1}})
        testdb::insert(c(), "Kj_FxMapExpDID", {{"iFxDID", d}, {"iFxID", 1}, {"cInvCode", "C3"}, {"cAmoType", "0"}, {"fRCost", w}});
    struct Case {
        const char *inv;
        double qty, money;
        QStringList lines;  // detail:amount@unit cost
    };
    // In the first case 100 / 3 gives 33.33 three times, 0.01 short, so the first line takes 33.34
    // and its unit cost is 33.34 / 3 = 11.1133. In the last, 3:3:1 rounds to 42.86, 42.86 and
    // 14.29, together 100.01, so the first becomes 42.85. A negative row mirrors the positive one,
    // with the same positive unit costs.
    const QList<Case> cases = {
        {"D4", 3, 100, {"41:33.34@11.1133", "42:33.33@11.11", "43:33.33@11.11"}},
        {"D4", -3, -100, {"41:-33.34@11.1133", "42:-33.33@11.11", "43:-33.33@11.11"}},
        {"D4", 0, 10, {"41:3.34@-", "42:3.33@-", "43:3.33@-"}},
        {"C3", 7, 100, {"50:42.85@6.1214", "51:42.86@6.1229", "52:14.29@2.0414"}},
    };
    QList<int> rows;
    // The rows are added before the load, because the split works on the work area and would not
    // see later ones. Their ids are kept, since three of them share the inventory D4.
    for (const Case &k : cases) rows << sbRow(c(), {{"cInvCode", k.inv}, {"iAInQuantity", k.qty}, {"iAInPrice", k.money}});
    loadLedgerOpening();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    for (int i = 0; i < cases.size(); ++i) {
        QStringList got;
        for (const auto &row : c().query(QStringLiteral("SELECT iItemDetailID, iItemInPrice, iItemInCost FROM Qv_Subsidiary_Item WHERE iSubID = ? "
                                                        "ORDER BY iItemDetailID"),
                                         {rows[i]})
                                   .rows())
            got << QStringLiteral("%1:%2@%3").arg(row.value(0).toInt()).arg(row.value(1).toDouble()).arg(row.value(2).isNull() ? QStringLiteral("-")
                                                                                                                              : QString::number(row.value(2).toDouble()));
        EXPECT_EQ(got, cases[i].lines) << "row " << i;
    }
    // Compares the same lines with those of the pricing procedure, a second reckoning that shares
    // none of the expected figures above.
    expectPricedAsTheProcedureDoes(c());
}

// Covers two kinds of failure: a statement that breaks, and a look-up that runs but answers with
// an error code. In both the old lines and the old report must survive.
TEST_F(SbPost, ALookupFailingAsAWholeKeepsNothingAndAFailingStatementNeither) {
    mapC3();
    loadLedgerOpening();
    // every statement of the split of all rows
    walk([&] { vo->LoadSpiltData(1); }, 1);
    const auto saved = db::Command::registered(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"));
    ASSERT_TRUE(saved.has_value());
    // The replacement has the same parameters but only sets the return code to 4, so the failure
    // is that of the whole look-up and not of one inventory.
    db::Command::registerProcedure(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"),
                                   {saved->inputs, saved->outputs, [](db::Connection &, QVariantMap &p) { p[QStringLiteral("@iRetCode")] = 4; }});
    testdb::insert(c(), "kj_tmpresult", {{"cFuncID", "Qv_FXQC"}, {"errMsg", "older"}});
    const failpoint::Digest before = failpoint::digest(c());
    EXPECT_FALSE(vo->LoadSpiltData(1).toBool());
    db::Command::registerProcedure(QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"), *saved);
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00293")));
    // The digest was taken with the older report row in place, so that row must also still be
    // there: a failed look-up may not clear the report.
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

TEST_F(SbPost, PostingWritesSummaryAndReversalSplitsAndTheCancelTakesThemBack) {
    // estimate 33 of id 777 with lines 40 and 60; its "24" reversal in April without a business
    // type; a "24" of February keeps its line; a "61" of April without lines
    sbRow(c(), {{"iMonth", 1}, {"cVouType", "33"}, {"ID", 777}, {"cSrcVouType", "01"}, {"cInvCode", "D4"}, {"iAInQuantity", 5},
                                {"iAInPrice", 100}},
                          {{1, 41, 2, 40}, {2, 20, 3, 60}});
    // The reversal shares ID 777 and the source type with the estimate, and by these the posting
    // finds the lines to negate. It has no lines yet.
    const int rev = sbRow(c(), {{"iMonth", 4}, {"cVouType", "24"}, {"ID", 777}, {"cSrcVouType", "01"}, {"cInvCode", "D4"}, {"iAInQuantity", -5},
                                {"iAInPrice", -100}});
    // A reversal of an earlier month that already has a line. The posting works on April and must
    // leave it alone.
    const int feb = sbRow(c(), {{"iMonth", 2}, {"cVouType", "24"}, {"ID", 1}, {"cSrcVouType", "01"}, {"cInvCode", "D4"}}, {{1, 41, 1, 9}});
    const int r61 = sbRow(c(), {{"iMonth", 4}, {"cVouType", "61"}, {"cBusType", "普通采购"}, {"cInvCode", "B2"}, {"iAInQuantity", 1}, {"iAInPrice", 20}});
    testdb::insert(c(), "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", 2026}, {"cValue", "0"}});
    loadLedgerOpening();
    const auto flag = [&] {
        return c().scalar(QStringLiteral("SELECT cValue FROM AccInformation_Year WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = 2026")).toString();
    };
    // C3's 5 against 0 does not add up: refused, the list shows it and B2 without lines, nothing posted
    EXPECT_FALSE(vo->Account());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00201")));
    // The refusal leaves the list narrowed to the rows that stand in the way: B2 with no lines,
    // and C3 with 5 against an amount of 0.
    EXPECT_EQ(column(vo->Dom1(), "cInvCode"), (QStringList {"B2", "C3"}));
    // split again: C3 unmapped, the posting's look-up fails, its report stays readable
    vo->LoadSpiltData(1);
    EXPECT_FALSE(vo->Account());
    // The posting stops on the unmapped inventory, and the report has to outlive the rollback, or
    // the user would have nothing to read.
    EXPECT_TRUE(report().contains(QStringLiteral("C3")));
    EXPECT_EQ(flag(), "0");
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(*) FROM Qv_Summary_Item")).toInt(), 0);

    mapC3();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    // The last statement is left out of the walk because it belongs to the report, which is
    // handled in a transaction of its own after the posting.
    walk([&] { vo->Account(); }, 1);
    ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(flag(), "1");
    const auto lines = [&](int month) {
        QStringList out;
        const db::Recordset rs = c().query(QStringLiteral("SELECT s.cInvCode, l.iItemDetailID, l.iMoney, l.iUnitPrice FROM Qv_Summary_Item l "
                                                          "INNER JOIN Qv_Summary s ON s.AutoID = l.iSumID WHERE l.iMonth = ? ORDER BY s.cInvCode, l.iItemDetailID"),
                                           {month});
        for (const auto &row : rs.rows())
            out << QStringLiteral("%1 %2 %3 %4").arg(row.value(0).toString()).arg(row.value(1).toInt()).arg(row.value(2).toDouble()).arg(row.value(3).toDouble());
        return out;
    };
    // The opening month takes the split amounts and divides them by the quantity of the summary
    // row: 70 / 10 = 7 for A1 and 50 / 5 = 10 for B2. D4 has no summary row in month 0 and so no
    // line.
    EXPECT_EQ(lines(0), (QStringList {"A1 10 70 7", "A1 20 30 3", "B2 40 50 10"}));
    // April: carried, B2 plus its "61" (70 over 5), D4 the negated estimate
    EXPECT_EQ(lines(4), (QStringList {"A1 10 70 0", "A1 20 30 0", "B2 40 70 14", "D4 20 -60 0", "D4 41 -40 0"}));
    // The lines of one ledger row as detail:amount@month. The month is shown because the posting
    // writes lines into April, while those made by the helper carry month 0.
    const auto splitOf = [&](int sub) {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT iItemDetailID, iItemInPrice, iMonth FROM Qv_Subsidiary_Item WHERE iSubID = ? "
                                                        "ORDER BY iItemDetailID"),
                                         {sub})
                                   .rows())
            out << QStringLiteral("%1:%2@%3").arg(row.value(0).toInt()).arg(row.value(1).toDouble()).arg(row.value(2).toInt());
        return out;
    };
    // The estimate's lines of 40 and 60 come back with the opposite sign, dated in the month of
    // the reversal.
    EXPECT_EQ(splitOf(rev), (QStringList {"20:-60@4", "41:-40@4"}));
    EXPECT_EQ(splitOf(feb), QStringList {"41:9@0"});
    // The "61" row came without lines; the posting split its 20 by the map of B2, which has the
    // single detail 40.
    EXPECT_EQ(splitOf(r61), QStringList {"40:20@4"});
    // posted: refused again; cancel refused while a later line exists
    EXPECT_FALSE(vo->Account());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00226")));
    // A line of May, one month after the posting. Cancelling would take away figures that a later
    // month already builds on, so it is refused until this line is gone.
    testdb::insert(c(), "Qv_Subsidiary_Item", {{"iSubID", r61}, {"iItemDetailID", 99}, {"iYear", 2026}, {"iMonth", 5}, {"bRdFlag", 1}});
    EXPECT_FALSE(vo->UnAccount());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00233")));
    c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iItemDetailID = 99"));

    // No statement is left out here: with no report rows to write, the whole command lies within
    // the walk.
    walk([&] { vo->UnAccount(); }, 0);
    ASSERT_TRUE(vo->UnAccount()) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(flag(), QString());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT count(*) FROM Qv_Summary_Item WHERE iYear = 2026")).toInt(), 0);
    // The cancel removes the summary lines and those of the reversal. The split of the "61" row
    // and the opening splits stay, so a new posting can start from them.
    EXPECT_EQ(splitOf(rev), QStringList {});
    EXPECT_EQ(splitOf(r61), QStringList {"40:20@4"});
    EXPECT_EQ(stored().value("A1"), "10:70 20:30 ");
    // not posted any more
    EXPECT_FALSE(vo->UnAccount());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00227")));
    // the cost-accounting side in another period refuses everything that writes
    testdb::insert(c(), "Kj_CurPeriod", {{"cPeriod", "202605"}});
    // The current period is now May while the itemized start is April. Posting and splitting are
    // refused with the same text.
    EXPECT_FALSE(vo->Account());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00285")));
    EXPECT_FALSE(vo->LoadSpiltData(1).toBool());
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00285")));
}

// The posting skips its per-line test when the month has no lines; with one line there, that
// line stays as it is and only the missing ones are written.
TEST_F(SbPost, AnOpeningMonthLineAlreadyThereIsKeptAndOnlyTheMissingOnesAreAdded) {
    mapC3();
    loadLedgerOpening();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    // Picks the one summary row of the key in the opening month, the row that the posting would
    // write to.
    const int a1 = c().scalar(QStringLiteral("SELECT AutoID FROM Qv_Summary WHERE cInvCode = 'A1' AND iMonth = 0 AND cFree1 = 'red'")).toInt();
    const int item = c().scalar(QStringLiteral("SELECT iFxID FROM Kj_FxMapExpDID WHERE iFxDID = 10")).toInt();
    // The amount of 1 is unlike the 70 that the posting would write, so the result shows whether
    // the line was kept or overwritten.
    testdb::insert(c(), "Qv_Summary_Item", {{"iSumID", a1}, {"iItemDetailID", 10}, {"iItemID", item}, {"iMoney", 1}, {"iMonth", 0}, {"iYear", 2026}});
    ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
    QStringList got;
    for (const auto &row : c().query(QStringLiteral("SELECT s.cInvCode, l.iItemDetailID, l.iMoney FROM Qv_Summary_Item l INNER JOIN Qv_Summary s "
                                                    "ON s.AutoID = l.iSumID WHERE l.iMonth = 0 ORDER BY s.cInvCode, l.iItemDetailID"))
                               .rows())
        got << QStringLiteral("%1 %2 %3").arg(row.value(0).toString()).arg(row.value(1).toInt()).arg(row.value(2).toDouble());
    // Detail 10 keeps its 1, detail 20 of the same summary row is added with 30, and B2 gets its
    // line as usual.
    EXPECT_EQ(got, (QStringList {"A1 10 1", "A1 20 30", "B2 40 50"}));
}

// A posting on a work area fresh from the load (none of the split's indexes made yet), without
// and with a "61" row to split on the way; two summary rows of one key each take the key's sum,
// and both are carried into April.
TEST_F(SbPost, APostingRightAfterTheLoadGivesEverySummaryRowOfAKeyItsSum) {
    mapC3();
    // A second summary row with the same key as the one from the set-up, in the opening month only
    // at this point of the test; April has a single A1 row of its own from the set-up.
    summary("A1", 0, 10, "red", "B1");
    // before any load there is no work area: refused with its text, not the engine's
    const failpoint::Digest before = failpoint::digest(c());
    EXPECT_FALSE(vo->Account());
    // The message is the program's own and not the database's complaint about a missing table, and
    // the digest shows that nothing was written on the way.
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Sb.NoWorkArea"));
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    loadLedgerOpening();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    const auto lines = [&](int month) {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT s.cInvCode, l.iItemDetailID, l.iMoney, l.iUnitPrice FROM Qv_Summary_Item l INNER JOIN "
                                                        "Qv_Summary s ON s.AutoID = l.iSumID WHERE l.iMonth = ? ORDER BY s.cInvCode, l.iItemDetailID, l.iSumID"),
                                         {month})
                                   .rows())
            out << QStringLiteral("%1 %2 %3 %4").arg(row.value(0).toString()).arg(row.value(1).toInt()).arg(row.value(2).toDouble()).arg(row.value(3).toDouble());
        return out;
    };
    // The two rounds differ in the "61" row alone. With it the posting has a row to split before
    // it can sum up; without it that step has nothing to do.
    for (const bool with61 : {false, true}) {
        SCOPED_TRACE(with61 ? "with a 61 row" : "opening rows only");
        // Summary lines and the posted flag are both removed, otherwise the second posting would
        // be refused as already done.
        c().execute(QStringLiteral("DELETE FROM Qv_Summary_Item"));
        c().execute(QStringLiteral("DELETE FROM AccInformation_Year"));
        const int r61 = with61 ? sbRow(c(), {{"iMonth", 4}, {"cVouType", "61"}, {"cBusType", "普通采购"}, {"cInvCode", "B2"}, {"iAInQuantity", 1},
                                             {"iAInPrice", 20}})
                               : 0;
        // Loads again, so the posting meets a newly built work area. The splits come back from the
        // stored lines and need not be made again.
        loadLedgerOpening();
        ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
        // Each of the two A1 rows gets the full 70 and 30. The amount belongs to the key and is
        // not shared out among its rows.
        EXPECT_EQ(lines(0), (QStringList {"A1 10 70 7", "A1 10 70 7", "A1 20 30 3", "A1 20 30 3", "B2 40 50 10"}));
        EXPECT_EQ(lines(4), (QStringList {"A1 10 70 0", "A1 10 70 0", "A1 20 30 0", "A1 20 30 0", with61 ? "B2 40 70 14" : "B2 40 50 0"}));
        if (with61)
            EXPECT_EQ(c().scalar(QStringLiteral("SELECT iItemInPrice FROM Qv_Subsidiary_Item WHERE iSubID = ? AND iItemDetailID = 40"), {r61}).toDouble(), 20);
    }
}

// The costing basis decides by which key the rows are summed, and the source decides into which
// month the opening goes. Four cases combine them, with B2 as the inventory watched.
TEST_F(SbPost, EachCostingBasisAndOpeningSourcePostsToItsOwnKeyAndMonths) {
    // B2 is also opened in warehouse 02; both warehouses belong to department D1
    mapC3();
    // With this row B2 has 50 in warehouse 01 and 30 in warehouse 02, so a basis that ignores the
    // warehouse must show 80.
    sbRow(c(), {{"cInvCode", "B2"}, {"cWhCode", "02"}, {"iAInQuantity", 3}, {"iAInPrice", 30}});
    sbRow(c(), {{"cInvCode", "B2"}, {"iAInQuantity", 5}, {"iAInPrice", 50}}, {}, true);
    c().execute(QStringLiteral("UPDATE Warehouse SET cDepCode = 'D1'"));
    struct Case {
        const char *basis;
        bool fromQC;
        int month;
        QList<std::pair<const char *, const char *>> keys;  // warehouse, department of B2's summary rows
        QStringList expected;                                // B2's lines: month key money
    };
    // By warehouse the two amounts stay apart; by department and by inventory they meet in one row
    // of 80. The two spaces in the third case stand around an empty key. From the copy, the
    // opening goes to month 4, just before the current month 5, and only the 50 of the copy's
    // single row appears.
    const QList<Case> cases = {
        {"按仓库核算", false, 4, {{"01", ""}, {"02", ""}}, {"0 01 50", "0 02 30", "4 01 50", "4 02 30"}},
        {"按部门核算", false, 4, {{"", "D1"}}, {"0 D1 80", "4 D1 80"}},
        {"按存货核算", false, 4, {{"", ""}}, {"0  80", "4  80"}},
        {"按仓库核算", true, 5, {{"01", ""}}, {"4 01 50", "5 01 50"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.basis + std::string(k.fromQC ? " from the copy" : " from the ledger"));
        // The basis is changed before the load, because the work area is built with the key that
        // the basis asks for.
        sbOption(c(), "Qv", "cValueStyle", QString::fromUtf8(k.basis));
        c().execute(QStringLiteral("DELETE FROM Qv_Summary_Item"));
        c().execute(QStringLiteral("DELETE FROM AccInformation_Year"));
        c().execute(QStringLiteral("DELETE FROM Qv_Summary WHERE cInvCode = 'B2'"));
        // Makes a summary row for the opening month and one for the current month per key. For the
        // ledger 4 - 4 gives month 0, and for the copy 5 - 1 gives month 4.
        for (const auto &[wh, dep] : k.keys)
            for (int month : {k.month - (k.fromQC ? 1 : k.month), k.month})
                testdb::insert(c(), "Qv_Summary", {{"cInvCode", "B2"}, {"cWhCode", wh}, {"cDepCode", dep}, {"iYear", 2026}, {"iMonth", month},
                                                   {"iDirect", 0}, {"iNum", 8}});
        c().execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = 2026"));
        // Closes the months before the case's own, so that month becomes the current period.
        for (int m = 1; m <= 12; ++m) testdb::insert(c(), "Dz_mend", {{"iYear", 2026}, {"iPeriod", m}, {"bFlag_Qv", m < k.month ? 1 : 0}});
        vo->service().setIFromQC(k.fromQC);
        // The month is set by hand to match the calendar just written, as the last case works in
        // May and the others in April.
        vo->service().setCMonth(short(k.month));
        ASSERT_TRUE(vo->LoadData(true)) << vo->ErrorMessage().toStdString();
        vo->LoadSpiltData(1);
        ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
        QStringList got;
        for (const auto &row : c().query(QStringLiteral("SELECT l.iMonth, COALESCE(NULLIF(s.cWhCode, ''), s.cDepCode, '') AS k, l.iMoney FROM Qv_Summary_Item l "
                                                        "INNER JOIN Qv_Summary s ON s.AutoID = l.iSumID WHERE s.cInvCode = 'B2' ORDER BY l.iMonth, 2"))
                                   .rows())
            got << QStringLiteral("%1 %2 %3").arg(row.value(0).toInt()).arg(row.value(1).toString()).arg(row.value(2).toDouble());
        EXPECT_EQ(got, k.expected);
    }
}

// The posting's check compares each row's amount with its lines' sum at cents, as rounded
// values; rows without lines count 0. Amounts with more decimals than cents (SQLite keeps them,
// PostgreSQL's columns round them) must not pass because their difference is small.
TEST_F(SbPost, TheCheckComparesRowAndLinesAtCentsAndRowsWithoutLinesAsZero) {
    mapC3();
    loadLedgerOpening();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    const QString area = seedbook::areaTable(QStringLiteral("Qv_AccountArea")), lines = seedbook::areaTable(QStringLiteral("Qv_AccountArea_Item"));
    const QString a1 = areaOf("A1"), c3 = areaOf("C3");
    ASSERT_FALSE(a1.isEmpty());
    ASSERT_FALSE(c3.isEmpty());
    // Starts from a work area without differences, so a true result further down comes from the
    // amounts that the case sets.
    ASSERT_FALSE(vo->service().CherkItemToSum(c(), true));
    struct Case {
        const char *what;
        QVariant amount;   // A1's amount; its two lines take first and second
        double first, second;
        QVariant c3Amount;  // C3's amount, its lines removed
        bool off;
    };
    // Both sides are rounded and then compared: 60 + 39.999 = 99.999 becomes 100.00 and passes. An
    // amount of 1.005 becomes 1.01 and 1.00499999 becomes 1.00, a cent apart although the values
    // nearly meet. Without lines the sum counts as 0, so 0.004 passes and 0.005 does not.
    const QList<Case> cases = {
        {"lines a thousandth short round to the amount", 100, 60, 39.999, 0, false},
        {"0.1 + 0.2 against 0.3", 0.3, 0.1, 0.2, 0, false},
        {"a half cent apart by less than a millionth", 1.005, 1.00499999, 0, 0, true},
        {"a cent apart", 100, 60, 39.99, 0, true},
        {"no lines and 0.004", 100, 60, 40, 0.004, false},
        {"no lines and 0.005", 100, 60, 40, 0.005, true},
        {"no lines and no amount", 100, 60, 40, QVariant(), false},
        {"no lines and a negative amount", 100, 60, 40, -0.01, true},
    };
    // Once for all cases: C3 stands for the row without lines, and A1 for the row with two.
    c().execute(QStringLiteral("DELETE FROM %1 WHERE AreaID = ?").arg(lines), {c3});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c().execute(QStringLiteral("UPDATE %1 SET iprice = ? WHERE AreaID = ?").arg(area), {k.amount, a1});
        c().execute(QStringLiteral("UPDATE %1 SET iprice = ? WHERE AreaID = ?").arg(area), {k.c3Amount, c3});
        for (const auto &[detail, money] : {std::pair {10, k.first}, {20, k.second}})
            c().execute(QStringLiteral("UPDATE %1 SET iPrice = ? WHERE AreaID = ? AND iItemDetailID = ?").arg(lines), {money, a1, detail});
        // The check answers true when some row is off. Each case sets both rows again, so only the
        // one meant to differ can cause it.
        EXPECT_EQ(vo->service().CherkItemToSum(c(), true), k.off);
    }
}

// Setting a new amount for an item spreads it over the details in their old proportions. Amounts
// round half to even, and what is left goes to the largest detail, as long as its sign does not
// turn against the row's quantity.
TEST_F(SbPost, ItemAmountSpreadsOverItsDetailsHalfToEvenWithTheRestOnTheLargest) {
    loadLedgerOpening();
    struct Case {
        const char *name;
        double qty;
        QList<double> details;
        double oldPrice, newPrice;
        QStringList expected;
    };
    // 300 to 200 gives 66.67 three times, 0.01 too much, so the first gets 66.66. Halves show in
    // 0.125, which becomes 0.12, and 0.375, which becomes 0.38. With 0.03 over five, each rounds
    // from 0.006 to 0.01 and 0.02 must go: the first detail stops at 0.00 and the second gives the
    // other cent. With quantity 0 nothing stops the first, which ends at -0.01.
    const QList<Case> cases = {
        {"from zero, three details", 10, {0, 0, 0}, 0, 100, {"33.34", "33.33", "33.33"}},
        {"300 to 200", 10, {100, 100, 100}, 300, 200, {"66.66", "66.67", "66.67"}},
        {"halves go to even", 10, {1, 3}, 4, 0.5, {"0.12", "0.38"}},
        {"the largest goes to 0 against a positive quantity", 10, {1, 1, 1, 1, 1}, 5, 0.03, {"0.00", "0.00", "0.01", "0.01", "0.01"}},
        {"quantity 0: the largest takes it all", 0, {1, 1, 1, 1, 1}, 5, 0.03, {"-0.01", "0.01", "0.01", "0.01", "0.01"}},
        {"no room in the sign rule: it still ends", -10, {0, 0}, 0, 0.01, {"0.01", "0.00"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID = (SELECT MIN(AutoID) FROM Qv_Subsidiary WHERE iYear = 2026 AND cInvCode = 'A1')"));
        c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInQuantity = ? WHERE iYear = 2026 AND cInvCode = 'A1'"), {k.qty});
        // The lowest AutoID is the opening row, the one whose lines were just deleted and are
        // built again for this case.
        const int sub = c().scalar(QStringLiteral("SELECT MIN(AutoID) FROM Qv_Subsidiary WHERE iYear = 2026 AND cInvCode = 'A1'")).toInt();
        for (int i = 0; i < k.details.size(); ++i)
            testdb::insert(c(), "Qv_Subsidiary_Item", {{"iSubID", sub}, {"iItemID", 1}, {"iItemDetailID", 100 + i}, {"bRdFlag", 1}, {"iYear", 2026},
                                                       {"iMonth", 0}, {"iItemInPrice", k.details[i]}});
        // The case changed the stored rows directly, so the work area has to be built again before
        // the item is chosen.
        ASSERT_TRUE(vo->LoadData(true));
        vo->setRowIndex(areaOf("A1"));
        vo->setRowIndexChird(QStringLiteral("1"));
        ASSERT_TRUE(vo->SpiltItemPrice(k.oldPrice, k.newPrice)) << vo->ErrorMessage().toStdString();
        EXPECT_EQ(column(vo->Dom3(), "iPrice"), k.expected);
        // The stored lines are read as well, since the spread must reach the database and not only
        // the document.
        const db::Recordset rs = c().query(QStringLiteral("SELECT iItemInPrice FROM Qv_Subsidiary_Item WHERE iSubID = ? ORDER BY iItemDetailID"), {sub});
        QStringList stored;
        for (const auto &row : rs.rows()) stored << QString::number(row.value(0).toDouble(), 'f', 2);
        EXPECT_EQ(stored, k.expected);
    }
    // an item without details refuses a new amount and changes nothing
    vo->setRowIndexChird(QStringLiteral("2"));
    // The lines made here belong to item 1 only, so item 2 has no detail that could take the 10.
    EXPECT_FALSE(vo->SpiltItemPrice(0, 10));
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Sb.NoDetails")));
}

// Follows the error rows from the split to the window: the split writes them, ShowReport opens the
// window on them, and a later split without errors must empty both.
TEST_F(SbPost, SplitAndPostingReportProgressAndTheReportWindowListsTheirErrorRows) {
    loadLedgerOpening();
    QStringList steps;
    vo->setProgress([&](int done, int n, const QString &key) { steps << QStringLiteral("%1/%2 %3").arg(done).arg(n).arg(key); });
    EXPECT_FALSE(vo->LoadSpiltData(1).toBool()) << "C3 has no map";
    // A command of one step reports twice, at its start and at its end, with the same key.
    EXPECT_EQ(steps, (QStringList {"0/1 Y6.Qv.Sb.StepSplit", "1/1 Y6.Qv.Sb.StepSplit"}));
    suite::KjHelper helper(sbHandle(c()));
    vo->setKjHelper(&helper);
    ASSERT_TRUE(vo->ShowReport());
    // Showing the report settles the request; the flag was raised by the split that failed on C3.
    EXPECT_FALSE(vo->NeedShowReport());
    // A guarded pointer, because the window may be deleted when it closes. It then reads as null
    // instead of pointing to freed memory, which the last check on it allows for.
    QPointer<suite::ErrReportWindow> w = helper.window();
    ASSERT_TRUE(w && w->isVisible());
    const auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < w->list()->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < w->list()->columnCount(); ++col) cells << w->list()->item(r, col)->text();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    };
    // the message as the split wrote it, the place as its catalogue text
    EXPECT_EQ(shown(), QStringList {QStringLiteral("1|%1|%2|0").arg(messages::text(QStringLiteral("Y6.Qv.Y671.00289"), {QStringLiteral("C3"), QString()}),
                                                                    messages::text("Y6.Qv.Convolution.002"))});
    // a clean split empties the report; showing it again refills the open window
    mapC3();
    ASSERT_TRUE(vo->LoadSpiltData(1).toBool()) << vo->ErrorMessage().toStdString();
    ASSERT_TRUE(vo->ShowReport());
    // The same window is used again, so repeated reports do not pile up windows.
    EXPECT_EQ(helper.window(), w.data());
    EXPECT_EQ(shown(), QStringList());
    QTest::keyClick(w->list(), Qt::Key_Escape);
    EXPECT_FALSE(w && w->isVisible());
    steps.clear();
    ASSERT_TRUE(vo->Account()) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(steps, (QStringList {"0/1 Y6.Qv.Sb.StepPost", "1/1 Y6.Qv.Sb.StepPost"}));
}

// Each command has a question that tells whether it may run now. They are asked in three states:
// ready to post, posted, and logged in for a month other than the start.
TEST_F(SbPost, AvailabilityFollowsPeriodPostingAndStartMonthAndTheImportChecksItsName) {
    loadLedgerOpening();
    EXPECT_TRUE(vo->CanAccount());
    EXPECT_TRUE(vo->CanCostSpit());
    EXPECT_FALSE(vo->CanUnAccount());
    EXPECT_FALSE(vo->CanGetDataFromQv());
    EXPECT_FALSE(vo->ShowReport());
    c().execute(QStringLiteral("INSERT INTO AccInformation_Year (cSysID, cName, iYear, cValue) VALUES ('Qv', 'IsFxAccount', 2026, '1')"));
    // The posted flag alone turns the two answers round: what can be posted cannot be cancelled,
    // and the other way about.
    EXPECT_FALSE(vo->CanAccount());
    EXPECT_TRUE(vo->CanUnAccount());
    // a login in another month than the itemized start
    login->Login(sbHandle(c()), QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("demo"), QStringLiteral("pw"), QDate(2026, 5, 15));
    // The period is still marked as posted, so only the month of the login can have changed the
    // answer.
    EXPECT_FALSE(vo->CanUnAccount());
    // The name is refused for its extension. The file does not have to exist, as the message is
    // about the name and not about reading it.
    EXPECT_FALSE(vo->ExeclInputData(QStringLiteral("/tmp/rows.csv")));
    EXPECT_EQ(vo->ErrorMessage(), messages::text(QStringLiteral("Y6.Qv.Y671.00225")));
}

} // namespace

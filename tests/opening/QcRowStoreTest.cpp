// An opening row written from its grid cells: the checks before it, the typed values, insert and
// update of the same row, the month key of that row only, its new id under concurrent inserts,
// hostile text as data; the small look-ups and the column totals.
#include "TestDb.h"
#include "opening/QcRowStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ledgerwick;

namespace {

// The literal end dates in WhichInventoriesMayBeEntered are written for 2025, so a change of this
// year means changing them too.
constexpr int kYear = 2025;

// One empty string for each grid column, so a test can assign to a cell by its index; a shorter
// list would be indexed out of range.
QStringList emptyCells() { return QStringList(qc::kColumnCount, QString()); }

// Quantity and amount stay text, as a grid cell holds them; turning them into numbers is part of
// what is tested.
QStringList rowCells(const char *inv, const QString &qty, const QString &amount) {
    QStringList c = emptyCells();
    c[qc::ColInvCode] = QString::fromUtf8(inv);
    c[qc::ColQuantity] = qty;
    c[qc::ColAmount] = amount;
    return c;
}

// Each test gets its own object of this class, so rows saved or context values changed by one test
// do not reach the next.
class QcRowStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        testdb::insert(c(), "Department", {{"cDepCode", "D1"}, {"cDepName", "仓储部"}});
        testdb::insert(c(), "Department", {{"cDepCode", "D2"}, {"cDepName", "生产部"}});
        testdb::insert(c(), "Person", {{"cPersonCode", "P1"}, {"cPersonName", "张三"}, {"cDepCode", "D1"}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "01"}, {"cWhName", "原料库"}, {"cWhValueStyle", "先进先出法"}, {"cDepCode", "D1"}});
        // The two inventories point at each other on purpose: A01 has B02 as its cInvAddCode, and
        // B02 has A01 as its name. A look-up by code or name must therefore choose between them,
        // which SmallLookups relies on.
        testdb::insert(c(), "Inventory", {{"cInvCode", "A01"}, {"cInvName", "钢板"}, {"cInvAddCode", "B02"}, {"cValueType", "全月平均法"},
                                          {"iInvExchRate", 2.5}, {"bInvBatch", 1}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "B02"}, {"cInvName", "A01"}, {"cValueType", "计划价法"}, {"bInvQuality", 1}});
        // The context carries what the grid cells do not: warehouse, year, start date, valuation
        // method and the department used when none is typed. Tests change ctx.valueType before a
        // save to switch the method.
        ctx.whCode = "01";
        ctx.year = kYear;
        ctx.beginDate = QDate(kYear, 1, 1);
        ctx.valueType = "全月平均法";
        ctx.whDepartment = "D1";
    }
    db::Connection &c() { return *d.conn; }
    // A column name cannot be bound as a parameter, so it is put into the statement text; pass
    // only names written in the tests. The id is bound.
    QVariant field(qint64 id, const char *column) {
        return c().scalar(QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE AutoID = ?").arg(QString::fromLatin1(column)), {id});
    }
    // Saves and expects success, for inserts and updates alike. EXPECT is used because ASSERT
    // needs a void function; after a failure the id is still returned, so later checks in the same
    // test may fail as a consequence.
    qint64 saved(QStringList cells) {
        const qc::SaveResult r = qc::QcRowStore(c()).save(cells, ctx);
        EXPECT_TRUE(r.ok()) << r.error.toStdString() << " " << r.problem.key.toStdString();
        return r.id;
    }
    testdb::Database d;
    qc::SaveContext ctx;
};

// ---- checks ------------------------------------------------------------------------------------

struct CheckCase {
    // Printed when the case fails, since all cases share one EXPECT line.
    const char *what;
    QStringList cells;
    QString valueType;
    bool proxy = false;
    // The two flags differ on purpose: used alone does not make an empty free item a refusal, it
    // must be in use as well.
    std::array<bool, 10> inUse{};
    std::array<bool, 10> used{};
    // Message keys in the order they must come back; an empty list means the row is accepted.
    QStringList expected;
};

// The first case shows both groups: the empty row gives one key of group A and then both keys of
// group B. The second has quantity and amount, so 00566 drops out, but the missing vendor is still
// reported after the refused unit cost.
TEST(QcRowCheck, RefusalsInOrderGroupAStopsAtItsFirstGroupBAlwaysRuns) {
    // Takes the list by value, so each case changes a copy and the accepted base row stays as it
    // is.
    auto with = [](QStringList c, int col, const QString &v) {
        c[col] = v;
        return c;
    };
    const QStringList ok = rowCells("A01", "10", "100");
    // Marks the first free item alone; the accepted base row leaves its cell empty.
    std::array<bool, 10> first{};
    first[0] = true;
    // Each case states only what differs from an accepted row. In the last one the quantity is 0
    // and the amount "abc" counts as 0, so the row is refused like one with neither; a quantity or
    // an amount alone is enough to pass.
    const std::vector<CheckCase> cases = {
        {"empty row in a proxy warehouse", emptyCells(), "", true, {}, {}, {"Y6.Qv.Kovin.00544", "Y6.Qv.Y670.0007", "Y6.Qv.Kovin.00566"}},
        {"negative unit cost, no vendor in a proxy warehouse", with(ok, 34, "-1"), "", true, {}, {}, {"Y6.Qv.Kovin.00188", "Y6.Qv.Y670.0007"}},
        {"negative quantity, specific identification", with(ok, 33, "-2"), "个别计价法", false, {}, {}, {"Y6.Qv.Kovin.00547"}},
        {"negative quantity, other method", with(ok, 33, "-2"), "全月平均法", false, {}, {}, {}},
        {"required free item empty", ok, "", false, first, first, {"Y6.Qv.Kovin.00548"}},
        {"free item used but not captioned", ok, "", false, {}, first, {}},
        {"item class without item", with(ok, 52, " 01 "), "", false, {}, {}, {"Y6.Qv.Kovin.00561"}},
        {"quantity only", rowCells("A01", "3", ""), "", false, {}, {}, {}},
        {"amount only", rowCells("A01", "", "5"), "", false, {}, {}, {}},
        {"amount that is no number reads as 0", rowCells("A01", "0", "abc"), "", false, {}, {}, {"Y6.Qv.Kovin.00566"}},
    };
    for (const CheckCase &k : cases) {
        qc::RowCheck in;
        in.cells = k.cells;
        in.row = 1;
        // Header, this one data row and the totals row: there is no other data row to compare
        // signs with, which is why the accessor below can ignore its row argument.
        in.rowCount = 3;
        in.cell = [&](int, int col) { return k.cells.value(col); };
        in.valueType = k.valueType;
        in.proxyWarehouse = k.proxy;
        in.freeInUse = k.inUse;
        in.freeUsed = k.used;
        EXPECT_EQ(qc::CheckRowBeforeSave(in), k.expected) << k.what;
    }
}

TEST(QcRowCheck, FifoRowsOfOneInventoryKeepOneSignAndTheTotalsRowIsNoRow) {
    // grid: header, rows 1..3, totals row 4
    QVector<QStringList> grid = {emptyCells(), rowCells("A01", "10", "1"), rowCells("A01", "-5", "1"),
                                 rowCells("Z09", "-5", "1"), rowCells("A01", "-1", "")};
    // Reads the grid by reference, so the edits between the calls below are seen by the next
    // check.
    auto check = [&](int row, const QString &method) {
        qc::RowCheck in;
        in.cells = grid[row];
        in.row = row;
        in.rowCount = int(grid.size());
        in.cell = [&](int r, int col) { return grid[r].value(col); };
        in.valueType = method;
        return qc::CheckRowBeforeSave(in);
    };
    // Row 2 holds -5 of A01 against 10 in row 1, so the signs differ. Row 3 also holds -5 but
    // belongs to Z09 and plays no part.
    EXPECT_EQ(check(2, "先进先出法"), QStringList{"Y6.Qv.Kovin.00560"});
    EXPECT_TRUE(check(2, "移动平均法").isEmpty());  // the row's own method, not another label
    // With 0 here, the totals row matters: it holds A01 with -1, and comparing against it would
    // refuse this row.
    grid[2][qc::ColQuantity] = "0";
    EXPECT_TRUE(check(2, "先进先出法").isEmpty());  // 0 and 10: both not below zero
    grid[1][qc::ColQuantity] = "-5";
    EXPECT_EQ(check(2, "先进先出法"), QStringList{"Y6.Qv.Kovin.00560"});  // 0 and -5
    grid[2][qc::ColQuantity] = "-3";
    EXPECT_TRUE(check(2, "先进先出法").isEmpty());  // the totals row's "-1" is not compared with
}

// ---- writing -----------------------------------------------------------------------------------

TEST_F(QcRowStoreTest, InsertThenUpdateTheSameRowWithTheSameTypedValues) {
    // A row of another voucher type and month without a month key, there to show that saving an
    // opening row leaves its neighbours' key alone.
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 3}, {"cVouType", "01"}, {"cInvCode", "A01"}});
    const qint64 other = c().scalar("SELECT max(AutoID) FROM Qv_Subsidiary").toLongLong();

    // Thousands separators are accepted in number cells: "1,200.5" is stored as 1200.5. With the
    // unit cost 2 below, the amount is 1200.5 x 2 = 2401.
    QStringList cells = rowCells("A01", "1,200.5", "2,401.00");
    cells[0] = "QC-1";
    cells[34] = "2";
    // The shelf-life unit is typed as a label and stored as a code: this one becomes "2", while
    // the label 周 used further down reads back as empty text.
    cells[42] = "月";
    cells[60] = "2.5";   // cDefine5, whole: halves to even
    // 2.5 becomes 2 and 3.5 becomes 4. The pair is needed: rounding halves up would give 3 and 4,
    // cutting off the fraction 2 and 3.
    cells[70] = "3.5";   // cDefine15
    cells[71] = "1.125"; // cDefine16, decimal
    cells[56] = "A,B";   // text keeps its commas
    cells[59] = "2024/12/05";  // cDefine4, a date
    cells[6] = "红";
    const qint64 id = saved(cells);
    ASSERT_GT(id, 0);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 2);
    EXPECT_EQ(field(id, "cVouType").toString(), "34");
    EXPECT_EQ(field(id, "iMonth").toInt(), 0);
    // The key is year x 100 + month; an opening row has month 0, so 2025 gives 202500.
    EXPECT_EQ(field(id, "iymonth").toInt(), kYear * 100);
    EXPECT_TRUE(field(other, "iymonth").isNull());  // the month key of that row only
    EXPECT_EQ(field(id, "bRdFlag").toInt(), 1);
    EXPECT_EQ(field(id, "bMoneyFlag").toInt(), 1);
    EXPECT_EQ(field(id, "cAccDep").toString(), "D1");  // no department typed: the warehouse's
    EXPECT_EQ(field(id, "dVouDate").toDate(), QDate(kYear - 1, 12, 31));  // empty date: the day before the start
    EXPECT_DOUBLE_EQ(field(id, "iAInQuantity").toDouble(), 1200.5);
    EXPECT_DOUBLE_EQ(field(id, "iAInPrice").toDouble(), 2401.0);
    EXPECT_EQ(field(id, "cMassUnit").toString(), "2");
    EXPECT_EQ(field(id, "cDefine5").toInt(), 2);
    EXPECT_EQ(field(id, "cDefine15").toInt(), 4);
    EXPECT_DOUBLE_EQ(field(id, "cDefine16").toDouble(), 1.125);
    EXPECT_EQ(field(id, "cDefine1").toString(), "A,B");
    EXPECT_EQ(field(id, "cDefine4").toDate(), QDate(2024, 12, 5));
    EXPECT_EQ(field(id, "cFree1").toString(), "红");
    const QStringList cols = {"cWhCode", "dVouDate", "cAccDep", "iYear", "cVouCode", "cInvCode", "iAInQuantity", "iInCost",
                              "iAInPrice", "cMassUnit", "cDefine1", "cDefine4", "cDefine5", "cDefine15", "cDefine16", "cFree1"};
    // Values are compared as text, so a Null and an empty string look the same here.
    auto snapshot = [&] {
        QVariantList v;
        for (const QString &col : cols) v << field(id, col.toLatin1().constData()).toString();
        return v;
    };
    const QVariantList inserted = snapshot();

    // The id cell decides the path: empty, as before, the row is inserted; with an id, save
    // updates that row and returns the same id.
    cells[qc::ColAutoId] = QString::number(id);
    const qc::SaveResult again = qc::QcRowStore(c()).save(cells, ctx);
    ASSERT_EQ(again.status, qc::SaveResult::Updated);
    EXPECT_EQ(again.id, id);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 2);
    EXPECT_EQ(snapshot(), inserted);  // insert and update write the same values

    // Column 46 is the department typed on the row; it takes precedence over the warehouse's D1
    // from the context.
    cells[46] = "D2";
    cells[33] = "7";
    cells[42] = "周";
    saved(cells);
    EXPECT_EQ(field(id, "cAccDep").toString(), "D2");
    EXPECT_DOUBLE_EQ(field(id, "iAInQuantity").toDouble(), 7);
    EXPECT_EQ(field(id, "cMassUnit").toString(), "");

    // Updated is reported even when no row has that id any more, and no new row is inserted. The
    // one row left is the neighbour from the start, so a caller cannot take this status as proof
    // that the row exists.
    c().execute("DELETE FROM Qv_Subsidiary WHERE AutoID = ?", {id});
    EXPECT_EQ(qc::QcRowStore(c()).save(cells, ctx).status, qc::SaveResult::Updated);  // gone meanwhile: nothing changes
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 1);
}

// B02 is recorded as planned-price stock during both saves, so only ctx.valueType changes the
// outcome: 130 comes from the amount cell, 125 from the planned money cell.
TEST_F(QcRowStoreTest, AmountFollowsTheRowsValuationMethod) {
    QStringList cells = rowCells("B02", "10", "130");
    cells[qc::ColPlanMoney] = "125";
    ctx.valueType = "全月平均法";
    qint64 id = saved(cells);
    EXPECT_DOUBLE_EQ(field(id, "iAInPrice").toDouble(), 130);
    EXPECT_DOUBLE_EQ(field(id, "iInCost").toDouble(), 0);  // empty unit cost of actual-cost stock

    ctx.valueType = "计划价法";
    id = saved(cells);
    EXPECT_DOUBLE_EQ(field(id, "iAInPrice").toDouble(), 125);  // planned stock keeps its planned money
    // Under the planned method an empty unit cost has to stay Null rather than become 0.
    EXPECT_TRUE(field(id, "iInCost").isNull());
}

TEST_F(QcRowStoreTest, OneSplitRowFromTheDefaultVersionsFirstMatchingPart) {
    // Only configuring free items take part in finding the part. With free item 1 alone marked,
    // the text put into cell 7 below must not stop the match.
    c().execute("UPDATE Inventory SET bConfigFree1 = 1 WHERE cInvCode = 'A01'");
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V1"}, {"DefaultVer", 0}});
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V2"}, {"DefaultVer", 1}});
    // parts of A01: two for the red combination, one for blue; free item 2 does not configure
    testdb::insert(c(), "bas_part", {{"PartId", 7}, {"InvCode", "A01"}, {"Free1", "红"}});
    // Part 5 is added after part 7, and priced after it too, so picking the lowest PartId is told
    // apart from picking the first one inserted.
    testdb::insert(c(), "bas_part", {{"PartId", 5}, {"InvCode", "A01"}, {"Free1", "红"}});
    testdb::insert(c(), "bas_part", {{"PartId", 9}, {"InvCode", "A01"}, {"Free1", "蓝"}});
    // The fixed overhead is 0.5 per unit for every part, so it does not tell parts apart; the
    // other two costs do.
    auto price = [&](int part, const char *version, double inv, double labor) {
        testdb::insert(c(), "bw_CO_InvStdPrice", {{"iPartId", part}, {"CoVersion", version}, {"fInvStdCost", inv},
                                                  {"fLaborStdCost", labor}, {"fManuFixCost", 0.5}});
    };
    price(5, "V1", 1, 1);  // not the default version
    price(7, "V2", 3, 0.25);
    price(5, "V2", 2, 0.125);
    price(9, "V2", 4, 1);

    QStringList cells = rowCells("A01", "10", "100");
    cells[qc::ColFirstFree] = "红";
    cells[7] = "任意";
    const qint64 id = saved(cells);
    const db::Recordset rs = c().query(
        "SELECT fInvStdCost, fLaborStdCost, fManuFixCost, fInvStdPrice, fLaborStdPrice, fManuFixPrice FROM Qv_Subsidiary_STSub"
        " WHERE iQvSubID = ?", {id});
    // Two parts match the red combination, yet one split row is written.
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), 2);      // part 5 of the default version
    EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), 0.125);  // unit costs, as the rebuild at load keeps them
    // Amounts are quantity x unit cost: 10 x 2 = 20 here, and 10 x 0.5 = 5 for the fixed overhead.
    EXPECT_DOUBLE_EQ(rs.value(3).toDouble(), 20);
    EXPECT_DOUBLE_EQ(rs.value(4).toDouble(), 1.25);   // 10 x 0.125
    EXPECT_DOUBLE_EQ(rs.value(5).toDouble(), 5);

    cells[qc::ColFirstFree] = "绿";  // no part for this combination: no split row
    const qint64 none = saved(cells);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub", "iQvSubID = ?", {none}), 0);
    cells[qc::ColAutoId] = QString::number(none);
    saved(cells);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub", "iQvSubID = ?", {none}), 0);  // an update creates none

    // an update keeps one split row: planned money, and the row's standard amounts per unit
    cells = rowCells("A01", "4", "40");
    // The update runs the other way round from the insert: the labour cell holds an amount for the
    // whole row, which is divided by the quantity 4 for the split row, while the subsidiary row
    // keeps the amount 2 itself.
    cells[qc::ColAutoId] = QString::number(id);
    cells[qc::ColPlanMoney] = "9";
    cells[qc::ColLaborE] = "2";
    saved(cells);
    const db::Recordset up = c().query(
        "SELECT fInvStdPrice, fLaborStdCost, fManuFixCost FROM Qv_Subsidiary_STSub WHERE iQvSubID = ?", {id});
    ASSERT_EQ(up.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(up.value(0).toDouble(), 9);
    EXPECT_DOUBLE_EQ(up.value(1).toDouble(), 0.5);  // 2 / 4
    EXPECT_DOUBLE_EQ(up.value(2).toDouble(), 0.5);  // no amount in the cell: kept
    EXPECT_DOUBLE_EQ(field(id, "fLaborStdCostE").toDouble(), 2);
}

// Every case spoils one cell of an otherwise valid row, so the reported column must be that cell.
// Wrong form gives Refused, text too long gives Overflow, each with its own key.
TEST_F(QcRowStoreTest, CellsThatAreNoNumberDateOrFitAreRefusedBeforeAnythingIsWritten) {
    struct Bad {
        int col;
        QString text;
        qc::SaveResult::Status status;
        QString key;
    };
    const std::vector<Bad> cases = {
        {60, "2.x", qc::SaveResult::Refused, "Y6.Qv.Opening.Row.NotNumber"},   // whole user-defined
        {76, "1e", qc::SaveResult::Refused, "Y6.Qv.Opening.Row.NotNumber"},    // decimal user-defined
        {33, "十", qc::SaveResult::Refused, "Y6.Qv.Opening.Row.NotNumber"},
        {38, "2024-13-01", qc::SaveResult::Refused, "Y6.Qv.Opening.Row.NotDate"},
        {86, "明天", qc::SaveResult::Refused, "Y6.Qv.Opening.Row.NotDate"},
        {0, QString(31, QLatin1Char('x')), qc::SaveResult::Overflow, "Y6.Qv.Kovin.00165"},
        {56, QString(121, QChar(0x4E00)), qc::SaveResult::Overflow, "Y6.Qv.Kovin.00165"},
    };
    for (const Bad &b : cases) {
        QStringList cells = rowCells("A01", "1", "1");
        cells[b.col] = b.text;
        const qc::SaveResult r = qc::QcRowStore(c()).save(cells, ctx);
        EXPECT_EQ(r.status, b.status) << b.col;
        EXPECT_EQ(r.problem.col, b.col);
        EXPECT_EQ(r.problem.key, b.key);
    }
    // Counted once after the loop: a row written by any of the cases would show up here.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 0);
}

TEST_F(QcRowStoreTest, QuotesAndStatementTextAreStoredAsData) {
    const qint64 other = saved(rowCells("A01", "1", "1"));
    // Closes a string literal and a value list, then adds a statement of its own; if it were
    // pasted into the SQL, the row count below would not hold.
    const QString hostile = "x'); DELETE FROM Qv_Subsidiary; --";
    // This code is in no Inventory record; save stores it all the same, so it does not require the
    // inventory to exist.
    QStringList cells = rowCells("O'Brien", "2", "2");
    cells[0] = "it's";
    cells[56] = hostile;
    // The prefix looks like a national string literal and must come back as part of the text.
    cells[72] = "N'" + hostile;
    // Two characters, a backslash and a quote: a backslash can escape a quote in some SQL
    // dialects, so doubling quotes alone would not be enough there.
    cells[qc::ColFirstFree] = "\\'";
    const qint64 id = saved(cells);
    // The second save takes the update path, so the text is tried in both kinds of statement.
    cells[qc::ColAutoId] = QString::number(id);
    cells[57] = "' OR 1=1 --";
    saved(cells);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 2);
    EXPECT_EQ(field(id, "cInvCode").toString(), "O'Brien");
    EXPECT_EQ(field(id, "cVouCode").toString(), "it's");
    EXPECT_EQ(field(id, "cDefine1").toString(), hostile);
    EXPECT_EQ(field(id, "cDefine2").toString(), "' OR 1=1 --");
    EXPECT_EQ(field(id, "cDefine22").toString(), "N'" + hostile);
    EXPECT_EQ(field(id, "cFree1").toString(), "\\'");
    // The untouched first row shows that the update reached its own id only, in spite of the
    // condition text in cell 57.
    EXPECT_EQ(field(other, "cInvCode").toString(), "A01");
    EXPECT_TRUE(field(other, "cDefine1").isNull());
}

TEST_F(QcRowStoreTest, EachSessionGetsTheIdOfTheRowItInserted) {
    if (testdb::onPostgres()) {
        // one session's insert is still open while another commits a row: the largest id is
        // then the other's, and RETURNING still gives each its own
        auto other = d.connect();
        qc::QcRowStore mine(c());
        qc::CellProblem p;
        // The transaction must be open before insertRow, so that row a stays uncommitted while the
        // other session saves and commits row b.
        c().BeginTrans();
        const qint64 a = mine.insertRow(qc::RowFields(rowCells("A01", "1", "1"), ctx, p), kYear);
        const qint64 b = qc::QcRowStore(*other).save(rowCells("B02", "2", "2"), ctx).id;
        EXPECT_GT(b, a);
        // The first session already sees b here, so taking the largest id after its own insert
        // would have returned the other session's row.
        EXPECT_EQ(c().scalar("SELECT max(AutoID) FROM Qv_Subsidiary").toLongLong(), b);
        c().CommitTrans();
        EXPECT_EQ(field(a, "cInvCode").toString(), "A01");
        EXPECT_EQ(field(b, "cInvCode").toString(), "B02");
    }
    // two sessions saving rows at once, each on its own connection
    constexpr int kRows = 15;
    // Workers count failures instead of asserting, and the main thread checks the sum after both
    // have ended; both threads write it, hence atomic.
    std::atomic<int> failures{0};
    // Both inner lists exist before the threads start, so each worker appends to its own and the
    // outer vector does not grow.
    QVector<QVector<qint64>> ids(2);
    auto worker = [&](int w) {
        auto conn = d.connect();
        qc::QcRowStore store(*conn);
        for (int i = 0; i < kRows; ++i) {
            const qc::SaveResult r = store.save(rowCells(w == 0 ? "A01" : "B02", QString::number(i + 1), "1"), ctx);
            if (!r.ok()) ++failures;
            // The id is added even after a failed save, which keeps position i in step with
            // quantity i + 1.
            ids[w] << r.id;
        }
    };
    std::thread t0(worker, 0), t1(worker, 1);
    t0.join();
    t1.join();
    ASSERT_EQ(failures.load(), 0);
    QSet<qint64> all;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kRows; ++i) {
            all.insert(ids[w][i]);
            // Code and quantity together identify the row: finding i + 1 of the right inventory
            // under the returned id shows that it belongs to this very insert, not to the other
            // session's.
            EXPECT_EQ(field(ids[w][i], "cInvCode").toString(), w == 0 ? "A01" : "B02");
            EXPECT_DOUBLE_EQ(field(ids[w][i], "iAInQuantity").toDouble(), i + 1);
        }
    EXPECT_EQ(all.size(), 2 * kRows);
}

TEST_F(QcRowStoreTest, RowValuationMethodByTheCostingBasis) {
    // The two departments get different methods, and neither equals the warehouse's or A01's, so
    // each result below shows which record it was read from.
    c().execute("UPDATE Department SET cDepValueStyle = ? WHERE cDepCode = ?", {QString("移动平均法"), QString("D1")});
    c().execute("UPDATE Department SET cDepValueStyle = ? WHERE cDepCode = ?", {QString("售价法"), QString("D2")});
    const qc::QcRowStore s(c());
    // The basis selects the source: the warehouse's style here, whatever department and inventory
    // are passed; then the department's, then the inventory's own.
    EXPECT_EQ(s.rowValueType("按仓库核算", "01", "D2", "A01"), "先进先出法");
    EXPECT_EQ(s.rowValueType("按部门核算", "01", "", "A01"), "移动平均法");  // the warehouse's department
    EXPECT_EQ(s.rowValueType("按部门核算", "01", "D2", "A01"), "售价法");
    EXPECT_EQ(s.rowValueType("按存货核算", "01", "D2", "B02"), "计划价法");
    EXPECT_EQ(s.warehouseDepartment("01"), "D1");
    EXPECT_EQ(s.warehouseDepartment("99"), "");
}

// ---- look-ups and totals -----------------------------------------------------------------------

TEST_F(QcRowStoreTest, SmallLookups) {
    EXPECT_EQ(qc::GetTableValue(c(), "Inventory", "cValueType", "cInvCode", "A01").toString(), "全月平均法");
    // An invalid QVariant means no such record, a valid one that reads as empty means the record
    // is there but the field is Null. Callers can tell the two apart only through isValid.
    EXPECT_FALSE(qc::GetTableValue(c(), "Inventory", "cValueType", "cInvCode", "none").isValid());
    const QVariant nullField = qc::GetTableValue(c(), "Inventory", "cInvStd", "cInvCode", "A01");
    EXPECT_TRUE(nullField.isValid());
    EXPECT_EQ(nullField.toString(), "");
    // Column names cannot be bound, so a name that is no plain identifier has to end in an error,
    // as does an unknown column.
    EXPECT_THROW(qc::GetTableValue(c(), "Inventory", "cValueType; DROP TABLE x", "cInvCode", "A01"), db::DbError);
    EXPECT_THROW(qc::GetTableValue(c(), "Inventory", "noSuchColumn", "cInvCode", "A01"), db::DbError);

    EXPECT_DOUBLE_EQ(*qc::GetInvExchRate(c(), "A01"), 2.5);
    EXPECT_DOUBLE_EQ(*qc::GetInvExchRate(c(), "B02"), 0);  // Null
    // An empty optional means the inventory does not exist; an existing one without a rate gives
    // 0, as above.
    EXPECT_FALSE(qc::GetInvExchRate(c(), "O'x").has_value());

    EXPECT_TRUE(qc::IsDepartmentIn(c(), "P1", "D1"));
    EXPECT_TRUE(qc::IsDepartmentIn(c(), "张三", "D1"));
    EXPECT_FALSE(qc::IsDepartmentIn(c(), "张三", "仓储部"));  // a department by code only
    EXPECT_FALSE(qc::IsDepartmentIn(c(), "张三", "D2"));

    // Preset text shows that a failed look-up leaves both output arguments as they were.
    QString code = "keep", name = "keep";
    EXPECT_FALSE(qc::GetInvCodeName(c(), "nothing'", code, name));
    EXPECT_EQ(code, "keep");
    EXPECT_TRUE(qc::GetInvCodeName(c(), "A01", code, name));  // A01's code and B02's name: the first by code
    EXPECT_EQ(code, "A01");
    EXPECT_EQ(name, "钢板");
    EXPECT_TRUE(qc::GetInvCodeName(c(), "钢板", code, name));

    // Five codes give two entries: the repeated A01 counts once, and the empty and the unknown
    // code get no entry at all.
    const auto flags = qc::InventoryFlags(c(), {"A01", "B02", "A01", "", "none"});
    EXPECT_EQ(flags.size(), 2);
    EXPECT_TRUE(flags["A01"].batch);
    EXPECT_FALSE(flags["A01"].shelfLife);
    EXPECT_TRUE(flags["B02"].shelfLife);
}

TEST_F(QcRowStoreTest, WhichInventoriesMayBeEntered) {
    const QDate login(kYear, 3, 15);
    testdb::insert(c(), "Inventory", {{"cInvCode", "S01"}, {"cValueType", "全月平均法"}, {"bService", 1}});
    testdb::insert(c(), "Inventory", {{"cInvCode", "T01"}, {"cValueType", "全月平均法"}, {"bInvType", 1}});
    // The end date itself is already too late: with a login on 15 March this one is refused, while
    // E02, ending on the 16th, may still be entered.
    testdb::insert(c(), "Inventory", {{"cInvCode", "E01"}, {"cValueType", "全月平均法"}, {"dEDate", "2025-03-15"}});
    testdb::insert(c(), "Inventory", {{"cInvCode", "E02"}, {"cValueType", "全月平均法"}, {"dEDate", "2025-03-16"}});
    // Has no valuation method, which alone is enough to refuse it.
    testdb::insert(c(), "Inventory", {{"cInvCode", "N01"}});
    // Blanks around the code are ignored.
    EXPECT_TRUE(qc::GetInvCanFill(c(), "  A01 ", login, true));
    for (const char *no : {"S01", "T01", "E01", "N01", "none"}) EXPECT_FALSE(qc::GetInvCanFill(c(), no, login, true)) << no;
    EXPECT_TRUE(qc::GetInvCanFill(c(), "E02", login, true));
    EXPECT_TRUE(qc::GetInvCanFill(c(), "B02", login, false));  // planned, no planned price, no start date
    EXPECT_FALSE(qc::GetInvCanFill(c(), "B02", login, true));
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "B02"}, {"cFree1", "红"}});
    EXPECT_FALSE(qc::GetInvCanFill(c(), "B02", login, true));  // a combination without its planned cost
    // One combination with a planned cost is enough: the red one still has none, yet B02 may now
    // be entered.
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "B02"}, {"cFree1", "蓝"}, {"fInvRCost", 8}});
    EXPECT_TRUE(qc::GetInvCanFill(c(), "B02", login, true));
}

TEST(QcTotals, SumOfTheDataRowsWithoutTheTotalsRow) {
    QVector<QStringList> grid = {{"", "1.5"}, {"", "2.25"}, {"", "1,000"}, {"", "abc"}, {"", "999"}};
    auto cell = [&](int r, int c) { return grid[r].value(c); };
    // A grid with nothing but its header gives empty text rather than a zero.
    EXPECT_EQ(qc::ColumnTotal(1, cell, 1, 3), "");
    // Rows 1 to 3 are added: 2.25 + 1000 + 0 for "abc" = 1002.25, shown with the three decimals
    // asked for.
    EXPECT_EQ(qc::ColumnTotal(int(grid.size()), cell, 1, 3), "1002.250");  // row 0 is the header; 999 the totals row
    // Two rows are the header and the totals row, so the sum over no data rows is a formatted
    // zero.
    EXPECT_EQ(qc::ColumnTotal(2, cell, 1, 2), "0.00");
}

} // namespace

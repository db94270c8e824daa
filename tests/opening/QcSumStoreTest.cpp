// The stock opening summary's build and read-back on a small ledger: two classes at two grades,
// a class of grade 1 holding an item itself, an item without a class, and rows that must not
// count (another year, another voucher type, a warehouse not ticked).
#include "TestSession.h"

#include "db/Catalog.h"
#include "opening/FrmQcSumCon.h"
#include "opening/QcSumStore.h"

#include <gtest/gtest.h>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

class QcSumStore : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::fresh();
        testsession::install(c(), kYear);
        session().strSessionNo = QStringLiteral("77");
        for (const auto &[code, name, grade] : QList<std::tuple<const char *, const char *, int>>{
                 {"01", "原料", 1}, {"0101", "主料", 2}, {"02", "商品", 1}, {"0201", "外购", 2}})
            testdb::insert(c(), "InventoryClass", {{"cInvCCode", code}, {"cInvCName", name}, {"iInvCGrade", grade}});
        testdb::insert(c(), "ComputationUnit", {{"cComunitCode", "01"}, {"cComUnitName", "个"}});
        for (const auto &[code, cls] : QList<std::pair<const char *, const char *>>{
                 {"A1", "0101"}, {"A2", "0101"}, {"B1", "0201"}, {"C1", "01"}})
            testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", QStringLiteral("名") + code}, {"cInvCCode", cls},
                                              {"cInvStd", "S"}, {"cComunitCode", "01"}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "D1"}, {"cInvName", "无类"}});
        // a generic planned price and one for the colour red: a red row takes the red one only
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "A1"}, {"fInvRCost", 10}});
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "A1"}, {"cFree1", "红"}, {"fInvRCost", 11}});
        row("A1", "W1", 2, 20);
        row("A1", "W2", 3, 40, {{"cFree1", "红"}});
        row("A2", "W1", 4, 10, {{"iDebitDifCost", 2}, {"iCreditDifCost", 0.5}});
        row("B1", "W3", 1, 7);
        row("C1", "W1", 0, 5);
        row("D1", "W1", 1, 1);
        row("A1", "W1", 100, 100, {{"iYear", kYear - 1}});
        row("A1", "W1", 100, 100, {{"cVouType", "10"}});
    }
    void TearDown() override {
        ResetSession();
        d.conn.reset();
    }
    db::Connection &c() { return *d.conn; }
    void row(const char *inv, const char *wh, double qty, double money, const testdb::Row &more = {}) {
        testdb::Row r{{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", wh}, {"cInvCode", inv},
                      {"iAInQuantity", qty}, {"iAInPrice", money}};
        for (const auto &kv : more) {
            bool replaced = false;
            for (auto &b : r)
                if (b.first == kv.first) b.second = kv.second, replaced = true;
            if (!replaced) r.push_back(kv);
        }
        testdb::insert(c(), "Qv_Subsidiary", r);
    }
    // true when the build ran through; a failure is reported with its error
    bool build(qcsum::Conditions cond = {}, const QString &scheme = QStringLiteral("22")) {
        cond.year = kYear;
        if (cond.warehouses.isEmpty()) cond.warehouses = QStringList{"W1", "W2", "W3"};
        try {
            qcsum::BuildSumTables(c(), cond, scheme, 2, 2);
            return true;
        } catch (const db::DbError &e) {
            ADD_FAILURE() << e.what();
            return false;
        }
    }
    // "grade class item quantity unitcost money plannedcost plannedmoney" per row, in table order
    QStringList rows(const QString &from = QStringLiteral("1"), const QString &to = QStringLiteral("明细"), int grades = 2) {
        const db::Recordset rs = qcsum::GetData(c(), from, to, grades);
        QStringList out;
        const int n = rs.fieldCount();
        for (const auto &r : rs.rows()) {
            auto t = [&](int i) { return r[i].isNull() ? QStringLiteral("-") : r[i].toString(); };
            auto m = [&](int i) { return QString::number(r[i].toDouble(), 'f', 2); };
            out << QStringList{t(0), t(1), t(3), t(n - 5), t(n - 4), m(n - 3), t(n - 2), m(n - 1)}.join(QLatin1Char(' '));
        }
        return out;
    }
    testdb::Database d;
};

} // namespace

TEST_F(QcSumStore, ClassRowsSumTheirSubtreesAndItemRowsSumTheirOpeningRows) {
    ASSERT_TRUE(build());
    EXPECT_EQ(rows(), (QStringList{
                          "3 - D1 1.00 1.00 1.00 0.00 1.00",            // no class: first, no class row
                          "1 01  9.00 8.50 76.50  75.00",             // A1, A2 and C1
                          "3 01 C1 0.00 0.00 5.00 0.00 5.00",          // quantity 0: unit cost 0
                          "2 0101  9.00 7.94 71.50  70.00",
                          "3 0101 A1 5.00 12.00 60.00 10.50 60.00",     // two warehouses; plans 10 and 11
                          "3 0101 A2 4.00 2.88 11.50 0.00 10.00",       // differences in the actual cost only
                          "1 02  1.00 7.00 7.00  7.00",
                          "2 0201  1.00 7.00 7.00  7.00",
                          "3 0201 B1 1.00 7.00 7.00 0.00 7.00",
                      }));
    // the session's tables (the first one row per item and planned-price key: A1 has two), and a
    // second build replaces them
    EXPECT_TRUE(db::tableExists(c(), SessionTableName("QCSumTemp1")));
    EXPECT_EQ(testdb::count(c(), SessionTableName("QCSumTemp1")), 6);
    ASSERT_TRUE(build());
    EXPECT_EQ(rows().size(), 9);
}

// The build groups opening rows before it sums them: each row still counts once in the planned
// price's average, and each quantity is rounded to its places before the sum, as row by row.
TEST_F(QcSumStore, AnItemWeighsEveryOpeningRowAndRoundsEachQuantityBeforeTheSum) {
    row("A1", "W1", 1.005, 0);
    row("A1", "W1", 1.005, 0);
    ASSERT_TRUE(build());
    // plans 10, 11, 10, 10; quantities 2 + 3 + 1.01 + 1.01
    EXPECT_TRUE(rows().contains("3 0101 A1 7.02 8.55 60.00 10.25 60.00")) << rows().join(QLatin1Char('\n')).toStdString();
    // without any price for a free item every row of an item takes the same one
    c().execute("DELETE FROM InvCheckFree WHERE cFree1 = '红'");
    ASSERT_TRUE(build());
    EXPECT_TRUE(rows().contains("3 0101 A1 7.02 8.55 60.00 10.00 60.00")) << rows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows().size(), 9);
}

TEST_F(QcSumStore, ConditionsNarrowTheRowsAndTypedCodesStayValues) {
    struct Case {
        const char *name;
        qcsum::Conditions cond;
        QStringList items;  // item codes of the result, in order
        int classRows;
    };
    auto cond = [](QStringList wh, QString cls, QString from, QString to) {
        qcsum::Conditions k;
        k.warehouses = wh;
        k.classCode = cls;
        k.invFrom = from;
        k.invTo = to;
        return k;
    };
    const QList<Case> cases{
        {"two of three warehouses", cond({"W1", "W2"}, {}, {}, {}), {"D1", "C1", "A1", "A2"}, 2},
        {"one warehouse", cond({"W2"}, {}, {}, {}), {"A1"}, 2},
        {"class and its subtree", cond({}, " 01 ", {}, {}), {"C1", "A1", "A2"}, 2},
        {"grade-2 class", cond({}, "0101", {}, {}), {"A1", "A2"}, 2},
        {"lower bound only", cond({}, {}, "A2 ", {}), {"D1", "C1", "A2", "B1"}, 4},
        {"both bounds", cond({}, {}, "A2", "B1"), {"A2", "B1"}, 4},
        {"LIKE characters are literal", cond({}, "0_", {}, {}), {}, 0},
        {"a quote is a value", cond({}, "0'", "A' OR '1'='1", {}), {}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(build(k.cond));
        QStringList items;
        int classes = 0;
        for (const QString &line : rows()) {
            const QStringList f = line.split(' ');
            if (f[0] == "3") items << f[2];
            else ++classes;
        }
        EXPECT_EQ(items, k.items);
        EXPECT_EQ(classes, k.classRows);
    }
}

TEST_F(QcSumStore, GradeRangesAndSchemes) {
    ASSERT_TRUE(build());
    auto grades = [this](const QString &from, const QString &to) {
        QStringList g;
        for (const QString &line : rows(from, to)) g << line.section(' ', 0, 0);
        g.removeDuplicates();
        return g.join(',');
    };
    EXPECT_EQ(grades("1", "1"), "1");
    EXPECT_EQ(grades("明细", "明细"), "3");
    EXPECT_EQ(grades("", ""), "3");
    EXPECT_EQ(grades("2", "明细"), "3,2");  // D1 (no class) comes first
    EXPECT_EQ(grades("明细", "1"), "3,1,2");  // from after to: every row
    EXPECT_THROW(qcsum::GetData(c(), "x", "1", 2), db::DbError);

    // an empty scheme: item rows at grade 1 and no class rows
    ASSERT_TRUE(build({}, QString()));
    EXPECT_EQ(rows("明细", "明细", 0).size(), 5);
    EXPECT_EQ(rows("1", "1", 0).size(), 5);
    // a grade-1 class under a three-grade scheme yields one class row of grade 1 only
    ASSERT_TRUE(build({}, QStringLiteral("221")));
    QStringList c1;
    for (const QString &line : rows("1", "明细", 3))
        if (line.section(' ', 1, 1) == "01") c1 << line.section(' ', 0, 0);
    EXPECT_EQ(c1, (QStringList{"1", "4"}));
}

TEST_F(QcSumStore, NamedUserItemsBecomeColumnsAndAClashStopsTheBuildWithNothingLeft) {
    testdb::insert(c(), "UserDef", {{"cID", "S2"}, {"cClass", "存货"}, {"cItem", "自定义项2"}, {"cItemName", "色]\"号"}});
    testdb::insert(c(), "UserDef", {{"cID", "S5"}, {"cClass", "存货"}, {"cItem", "自定义项5"}, {"cItemName", "产地"}});
    c().execute("UPDATE Inventory SET cInvDefine2 = '红', cInvDefine5 = '沪' WHERE cInvCode = 'A1'");
    ASSERT_TRUE(build());
    const QStringList cols = db::tableColumns(c(), SessionTableName("QCSumTempGJ"));
    EXPECT_EQ(cols.mid(7, 2), (QStringList{"色]\"号", "产地"}));
    const db::Recordset rs = qcsum::GetData(c(), "1", "明细", 2);
    for (const auto &r : rs.rows()) {
        if (r[3].toString() == "A1") {
            EXPECT_EQ(r[7].toString() + r[8].toString(), "红沪");
        }
        if (r[0].toInt() < 3) {
            EXPECT_TRUE(r[7].isNull());  // class rows hold no item values
        }
    }
    QVector<QString> names(17);
    FrmQcSumCon::Instance()->GetInvDefName(names);
    EXPECT_EQ(names[2] + names[5], "色]\"号产地");

    // two items of one name: the summary table cannot be made; the build stops with the error and
    // leaves neither its rows table nor the last build's summary for a reader to take as figures
    testdb::insert(c(), "UserDef", {{"cID", "S6"}, {"cClass", "存货"}, {"cItem", "自定义项6"}, {"cItemName", "产地"}});
    qcsum::Conditions all;
    all.year = kYear;
    all.warehouses = QStringList{"W1", "W2", "W3"};
    EXPECT_THROW(qcsum::BuildSumTables(c(), all, "22", 2, 2), db::DbError);
    EXPECT_FALSE(db::tableExists(c(), SessionTableName("QCSumTemp1")));
    EXPECT_FALSE(db::tableExists(c(), SessionTableName("QCSumTempGJ")));
    EXPECT_THROW(qcsum::GetData(c(), "1", "1", 2), db::DbError);
}

TEST_F(QcSumStore, InventoryRightsLimitTheSummedRows) {
    auto rights = std::make_shared<testsession::FakeRights>();
    session().rights = rights;
    session().blnInventoryCheck = true;
    const QString a1 = c().scalar("SELECT iid FROM Inventory WHERE cInvCode = 'A1'").toString();
    rights->lists.insert(QStringLiteral("Inventory/"), testsession::only({a1}));
    ASSERT_TRUE(build());
    EXPECT_EQ(rows(), (QStringList{"1 01  5.00 12.00 60.00  60.00", "2 0101  5.00 12.00 60.00  60.00",
                                   "3 0101 A1 5.00 12.00 60.00 10.50 60.00"}));
    rights->lists.insert(QStringLiteral("Inventory/"), testsession::nothing());
    ASSERT_TRUE(build());
    EXPECT_TRUE(rows().isEmpty());
}

TEST(QcSumText, ItemsListsAndMoney) {
    const QString line = QStringLiteral("01  Main   全月平均法");
    EXPECT_EQ(qcsum::GetStringItem(line, 0), "01");
    EXPECT_EQ(qcsum::GetStringItem(line, 1), "Main");
    EXPECT_EQ(qcsum::GetStringItem(line, 2), "全月平均法");
    EXPECT_EQ(qcsum::GetStringItem("a b c", 5), "c");
    EXPECT_EQ(qcsum::GetStringItem("a,b", 1, ","), "b");
    EXPECT_TRUE(qcsum::CodeInStr("01,02,03", "02"));
    EXPECT_FALSE(qcsum::CodeInStr("01,02,03", "0"));
    EXPECT_TRUE(qcsum::CodeInStr("01", "01"));
    EXPECT_EQ(qcsum::FormatMoney(1234.5), "1,234.50");
    EXPECT_EQ(qcsum::FormatMoney(QStringLiteral("-1234567.1")), "-1,234,567.10");
    EXPECT_EQ(qcsum::DispStyle("明细", "明细"), "明细");
    EXPECT_EQ(qcsum::DispStyle("2", "明细"), "级次明细");
    EXPECT_EQ(qcsum::DispStyle("1", "3"), "级次");
    EXPECT_EQ(FrmQcSumCon::RePlaceStrForIIF("select iif(a=1,'x','y') from t"), "select (CASE WHEN a=1 THEN 'x' ELSE 'y' END) from t");
}

// The goods-shipped opening summary's build on a small ledger of both modes: classes of two
// grades, a grade-1 class holding an item itself, an item without a class, and rows that must
// not count (another year, a month after the opening, the other mode, a warehouse not ticked).
#include "TestSession.h"

#include "db/Catalog.h"
#include "opening/QcOutSumStore.h"

#include <gtest/gtest.h>

using namespace ledgerwick;

namespace {

constexpr int kOutYear = 2024;
const QString kInstal = QStringLiteral("分期收款"), kConsign = QStringLiteral("委托代销");

class QcOutSumStore : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::fresh();
        testsession::install(c(), kOutYear);
        session().strSessionNo = QStringLiteral("78");
        for (const auto &[code, name, grade] : QList<std::tuple<const char *, const char *, int>>{
                 {"01", "原料", 1}, {"0101", "主料", 2}, {"02", "商品", 1}, {"0201", "外购", 2}})
            testdb::insert(c(), "InventoryClass", {{"cInvCCode", code}, {"cInvCName", name}, {"iInvCGrade", grade}});
        for (const auto &[code, cls] : QList<std::pair<const char *, const char *>>{{"A1", "0101"}, {"A2", "0101"}, {"B1", "0201"}, {"C1", "01"}})
            testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", QStringLiteral("名") + code}, {"cInvCCode", cls}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "D1"}, {"cInvName", "无类"}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "A'1"}, {"cInvName", "引号"}, {"cInvCCode", "0101"}});
        row("A1", "W1", 2, 20);
        row("A1", "W2", 1, 13.33);  // 33.33 / 3: a real division
        row("A2", "W1", 4, 10);
        row("B1", "W3", 1, 7);
        row("C1", "W1", 0, 5);  // no quantity: unit cost 0
        row("D1", "W1", 1, 1);
        row("A1", "W1", 100, 100, {{"iYear", kOutYear - 1}});
        row("A1", "W1", 100, 100, {{"iMonth", 3}});
        row("A1", "W1", 7, 70, {{"cBusType", kConsign}});
        row("B1", "W2", 2, 9, {{"cBusType", kConsign}});
    }
    void TearDown() override {
        ResetSession();
        d.conn.reset();
    }
    db::Connection &c() { return *d.conn; }
    void row(const char *inv, const char *wh, double qty, double money, const testdb::Row &more = {}) {
        testdb::Row r{{"iYear", kOutYear}, {"iMonth", 0}, {"cVouType", "05"}, {"cBusType", kInstal}, {"cWhCode", wh},
                      {"cInvCode", inv},  {"iAInQuantity", qty}, {"iAInPrice", money}};
        for (const auto &kv : more)
            for (auto &b : r)
                if (b.first == kv.first) b.second = kv.second;
        testdb::insert(c(), "Qv_EnSubsidiary", r);
    }
    fcsp::Filter filter(int mode = 0) {
        fcsp::Filter f;
        f.mode = mode;
        f.year = kOutYear;
        f.warehouses = QStringList{"W1", "W2", "W3"};
        return f;
    }
    void build(const fcsp::Filter &f, const QString &scheme = QStringLiteral("22")) { qcoutsum::BuildOutSumTables(c(), f, scheme, 2, 2); }
    // "grade class item quantity unitcost money" per row, in the window's order
    QStringList rows(int mode = 0, const QString &from = QStringLiteral("1"), const QString &to = QStringLiteral("明细"), int grades = 2) {
        const db::Recordset rs = qcoutsum::GetData(c(), mode, from, to, grades);
        QStringList out;
        const int n = rs.fieldCount();
        for (const auto &r : rs.rows()) {
            auto t = [&](int i) { return r[i].isNull() ? QStringLiteral("-") : r[i].toString(); };
            out << QStringList{t(0), t(1), t(3), t(n - 3), t(n - 2), QString::number(r[n - 1].toDouble(), 'f', 2)}.join(QLatin1Char(' '));
        }
        return out;
    }
    testdb::Database d;
};

} // namespace

TEST_F(QcOutSumStore, ClassRowsSumTheirSubtreesAndEachModeKeepsItsOwnTables) {
    build(filter(0));
    const QStringList instalment{
        "3 - D1 1.00 1.00 1.00",  // no class: first, and in no class row
        "1 01  7.00 6.90 48.33",  // A1, A2, C1
        "3 01 C1 0.00 0.00 5.00",
        "2 0101  7.00 6.19 43.33",
        "3 0101 A1 3.00 11.11 33.33",
        "3 0101 A2 4.00 2.50 10.00",
        "1 02  1.00 7.00 7.00",
        "2 0201  1.00 7.00 7.00",
        "3 0201 B1 1.00 7.00 7.00",
    };
    EXPECT_EQ(rows(0), instalment);
    build(filter(1));
    EXPECT_EQ(rows(1), (QStringList{"1 01  7.00 10.00 70.00", "2 0101  7.00 10.00 70.00", "3 0101 A1 7.00 10.00 70.00",
                                    "1 02  2.00 4.50 9.00", "2 0201  2.00 4.50 9.00", "3 0201 B1 2.00 4.50 9.00"}));
    EXPECT_EQ(rows(0), instalment);  // the consignment build left the instalment tables alone

    // grade ranges read without a rebuild
    auto grades = [this](const QString &from, const QString &to) {
        QStringList g;
        for (const QString &line : rows(0, from, to)) g << line.section(' ', 0, 0);
        g.removeDuplicates();
        return g.join(',');
    };
    EXPECT_EQ(grades("1", "1"), "1");
    EXPECT_EQ(grades("2", "明细"), "3,2");
    EXPECT_EQ(grades("明细", "明细"), "3");

    qcoutsum::DropTables(c(), 0);
    EXPECT_THROW(qcoutsum::GetData(c(), 0, "1", "1", 2), db::DbError);
    EXPECT_EQ(rows(1).size(), 6);
}

TEST_F(QcOutSumStore, ConditionsNarrowTheRowsAndTypedCodesStayValues) {
    struct Case {
        const char *name;
        QStringList wh;
        QString cls, from, to;
        QStringList items;
    };
    const QList<Case> cases{
        {"one warehouse", {"W2"}, {}, {}, {}, {"A1"}},
        {"class and its subtree", {}, " 01 ", {}, {}, {"C1", "A1", "A2"}},
        {"both bounds", {}, {}, "A2", "B1", {"A2", "B1"}},
        {"LIKE characters are literal", {}, "0_", {}, {}, {}},
        {"a quote is a code", {}, "0'", "A'", "A'1", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fcsp::Filter f = filter();
        if (!k.wh.isEmpty()) f.warehouses = k.wh;
        f.invClass = k.cls;
        f.invFrom = k.from;
        f.invTo = k.to;
        ASSERT_NO_THROW(build(f));
        QStringList items;
        for (const QString &line : rows())
            if (line.startsWith('3')) items << line.section(' ', 2, 2);
        EXPECT_EQ(items, k.items);
    }
    // ordinary sales count as instalment when the option says goods shipped
    row("B1", "W1", 5, 50, {{"cBusType", "普通销售"}});
    fcsp::Filter f = filter();
    build(f);
    EXPECT_EQ(rows(0, "明细", "明细").filter("B1").first(), "3 0201 B1 1.00 7.00 7.00");
    f.salesAsShipped = true;
    build(f);
    EXPECT_EQ(rows(0, "明细", "明细").filter("B1").first(), "3 0201 B1 6.00 9.50 57.00");
}

TEST_F(QcOutSumStore, SchemesOfSeveralDepthsAndNamedItems) {
    // an empty scheme: item rows only, at grade 1
    build(filter(), QString());
    EXPECT_EQ(rows(0, "明细", "明细", 0).size(), 5);
    // three grades where the ledger's classes reach two: no grade-3 rows, grade 4 the items
    build(filter(), QStringLiteral("221"));
    QStringList g;
    for (const QString &line : rows(0, "1", "明细", 3)) g << line.section(' ', 0, 0);
    g.removeDuplicates();
    EXPECT_EQ(g, (QStringList{"4", "1", "2"}));

    // named items become columns in item order; a decimal item shows as fixed-width text
    testdb::insert(c(), "UserDef", {{"cID", "T2"}, {"cClass", "存货"}, {"cItem", "自定义项2"}, {"cItemName", "色"}});
    testdb::insert(c(), "UserDef", {{"cID", "T13"}, {"cClass", "存货"}, {"cItem", "自定义项13"}, {"cItemName", "重"}});
    c().execute("UPDATE Inventory SET cInvDefine2 = '红', cInvDefine13 = 1.5 WHERE cInvCode = 'A1'");
    build(filter());
    const QStringList cols = db::tableColumns(c(), qcoutsum::TableName("QCOutSumTemp0", 0));
    EXPECT_EQ(cols.mid(7).join(',').toLower(), "cinvdefine2,cinvdefine13,iainquantity,iincost,iainprice");
    const db::Recordset rs = qcoutsum::GetData(c(), 0, "明细", "明细", 2);
    for (const auto &r : rs.rows()) {
        if (r[3].toString() == "A1") {
            EXPECT_EQ(r[7].toString() + "|" + r[8].toString().trimmed(), "红|1.500000");
        }
    }
}

// Whichever statement fails, the build raises and leaves none of its mode's tables behind (so no
// reader takes a part for the whole); the other mode's summary stays.
TEST_F(QcOutSumStore, AFailingStatementStopsTheBuildAndLeavesNothingOfIt) {
    build(filter(1));
    const QStringList consignment = rows(1);
    const qint64 before = c().statementCount();
    build(filter(0));
    const qint64 statements = c().statementCount() - before;
    ASSERT_GT(statements, 8);
    for (qint64 nth = 1; nth <= statements; ++nth) {
        SCOPED_TRACE(nth);
        build(filter(0));  // a summary to lose
        c().armFailpoint(nth);
        EXPECT_THROW(build(filter(0)), db::DbError);
        c().armFailpoint(0);
        for (const char *base : {"QCOutSumTempMX", "QCOutSumTempGJ", "QCOutSumTemp0"})
            EXPECT_FALSE(db::tableExists(c(), qcoutsum::TableName(base, 0))) << base;
        EXPECT_EQ(rows(1), consignment);
    }
}

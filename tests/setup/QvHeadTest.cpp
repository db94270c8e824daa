// The account lookup class: pass order, ties by load order, empty and failed loads.
#include "TestDb.h"
#include "db/DbError.h"
#include "setup/clsQvHead.h"

#include <gtest/gtest.h>

using ledgerwick::clsQvHead;

namespace {

class QvHead : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        // wh, class, inv, inventory account, goods-shipped account, difference account; NULL for ""
        const char *rows[][6] = {
            {"", "01", "", "H-01", "O-01", "D-01"},
            {"W1", "0102", "", "H-W1-0102", "O-W1-0102", ""},
            {"W1", "", "", "H-W1", "O-W1", "D-W1"},
            {"W2", "", "I9", "H-I9", "", "D-I9"},
            {"W2", "02", "", "", "O-W2-02", "D-W2-02"},
            {"", "", "I7", "", "O-I7", "D-I7"},
        };
        for (auto &r : rows) {
            auto v = [](const char *s) { return *s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
            testdb::insert(*d.conn, "Qv_HeadSet", {{"cWhCode", v(r[0])}, {"cInvCCode", v(r[1])}, {"cInvCode", v(r[2])}, {"cInvHead", v(r[3])},
                                                   {"cOutHead", v(r[4])}, {"cDifHead", v(r[5])}, {"iYear", 2024}});
        }
        testdb::insert(*d.conn, "Qv_HeadSet", {{"cInvCCode", "01"}, {"cInvHead", "OTHER-YEAR"}, {"iYear", 2023}});
        head.LoadYear(*d.conn, 2024);
    }
    testdb::Database d;
    clsQvHead head;
};

TEST_F(QvHead, InventoryAndDifferenceAccountsByPassOrder) {
    struct Case {
        const char *wh, *cls, *inv, *head, *dif;
    } cases[] = {
        {"W2", "0101", "I9", "H-I9", "D-I9"},             // inventory in its warehouse
        {"W1", "0101", "I9", "H-I9", "D-I9"},             // inventory of another warehouse before any class row
        {"", "0101", "I9", "H-01", "D-01"},               // without a warehouse only rows without one count
        {"W1", "010203", "", "H-W1-0102", ""},            // warehouse with class prefix; empty account written as empty
        {"W3", "010203", "", "H-01", "D-01"},             // class prefix: the earliest row wins, not the longest
        {"W1", "0301", "", "H-W1-0102", ""},              // warehouse alone: first row of W1
        {"", "09", "", "H-01", "D-01"},                   // no warehouse: the first row without one
    };
    for (const auto &c : cases) {
        QString h = "keep", df = "keep";
        head.GetInvDifHeadNew(c.wh, c.cls, c.inv, h, df);
        EXPECT_EQ(h, QString::fromLatin1(c.head)) << c.wh << "/" << c.cls << "/" << c.inv;
        EXPECT_EQ(df, QString::fromLatin1(c.dif)) << c.wh << "/" << c.cls << "/" << c.inv;
    }
    QString h = "keep", df = "keep";
    head.GetInvDifHeadNew("W3", "09", "", h, df);  // nothing applies
    EXPECT_EQ(h, "keep");
    EXPECT_EQ(df, "keep");
}

TEST_F(QvHead, GoodsShippedLookupsSkipRowsWithoutTheirAccount) {
    QString h = "keep", o = "keep";
    // I7's row has no inventory account: on to warehouse-and-class
    head.getFQSKHeadNew("W1", "010203", h, o, "I7");
    EXPECT_EQ(h, "H-W1-0102");
    EXPECT_EQ(o, "keep");
    // W2/02 has no inventory account; W2's next row has one
    head.getFQSKHeadNew("W2", "0201", h, o);
    EXPECT_EQ(h, "H-I9");
    h = "keep";
    head.getFQSKHead2New("W2", "0201", h, o);
    EXPECT_EQ(o, "O-W2-02");
    EXPECT_EQ(h, "keep");  // only the fourth argument is written
    head.getFQSKHead2New("W9", "0201", h, o, "I7");
    EXPECT_EQ(o, "O-I7");
    o = "keep";
    head.getFQSKHead2New("W9", "0999", h, o, "I9");  // I9 has no goods-shipped account and nothing else applies
    EXPECT_EQ(o, "keep");
}

TEST_F(QvHead, EmptyAndFailedLoadsLeaveOutputsAlone) {
    clsQvHead fresh;
    QString h = "keep", df = "keep";
    fresh.GetInvDifHeadNew("W1", "01", "I9", h, df);
    fresh.getFQSKHeadNew("W1", "01", h, df, "I9");
    fresh.getFQSKHead2New("W1", "01", h, df, "I9");
    EXPECT_EQ(h, "keep");
    EXPECT_EQ(df, "keep");

    db::Recordset none = d.conn->query("SELECT cInvCode AS cInvcode, cInvHead, cWhCode AS cWhcode, cInvCCode AS cInvccode, cOutHead, "
                                       "cDifHead FROM Qv_HeadSet WHERE iYear = 1999");
    ASSERT_EQ(head.count(), 6);
    head.SetRecordSet(none);
    EXPECT_EQ(head.count(), 0);
    head.GetInvDifHeadNew("W1", "01", "I9", h, df);
    EXPECT_EQ(h, "keep");

    QVector<QVector<QVariant>> many(clsQvHead::MaxRows + 1, QVector<QVariant>{"", "H", "W1", "01", "", ""});
    db::Recordset big({"cInvcode", "cInvHead", "cWhcode", "cInvccode", "cOutHead", "cDifHead"}, many);
    head.LoadYear(*d.conn, 2024);
    EXPECT_THROW(head.SetRecordSet(big), db::DbError);
    EXPECT_EQ(head.count(), 0);
    head.GetInvDifHeadNew("W1", "01", "", h, df);
    EXPECT_EQ(h, "keep");
}

} // namespace

// The price-adjustment service's editing members called by name: lines from current stock, the
// two validators, saving, deleting, cancelling and the lookups made while a line is typed.
#include "Failpoint.h"
#include "TallowFixture.h"

#include "db/RecordsetXml.h"

using namespace tallowtest;

namespace {

// Stock of planned-price items over the two price-valued warehouses and one valued at average
// cost; F01 uses free item 1 and has a planned price for "红" only; Z01 has no stock and no price.
class TallowEdit : public Harness {
protected:
    // The base set-up runs first because the UPDATE of P01 and the archive row for R01 rely on
    // items that it has put in place. The option and stock helpers build on the same data.
    void SetUp() override {
        Harness::SetUp();
        using testdb::insert;
        // Warehouse 08 is the counterexample throughout: valued at a monthly average, it drops out
        // when costing goes by warehouse and comes back when costing goes by inventory.
        insert(c(), "Warehouse", {{"cWhCode", "08"}, {"cWhName", "均价库"}, {"cWhValueStyle", "全月平均法"}});
        // The item's own price 2 differs on purpose from the archive price 2.5 given below. Lines
        // of P01 are expected to show 2.5, so a 2 in a result would mean that the archive row was
        // passed over for the item's price.
        c().execute("UPDATE Inventory SET cValueType = '计划价法', iInvRCost = 2 WHERE cInvCode = 'P01'");
        // The 9 is the fallback price: a free item combination with no archive row, such as 蓝,
        // takes it, while 红 takes the archive's 3. bCheckFree1 is what makes cFree1 count for this
        // item; P01 has no such flag set here.
        insert(c(), "Inventory", {{"cInvCode", "F01"}, {"cInvName", "布"}, {"cValueType", "计划价法"}, {"iInvRCost", 9}, {"bCheckFree1", 1}});
        insert(c(), "Inventory", {{"cInvCode", "Z01"}, {"cInvName", "空"}, {"cValueType", "计划价法"}});
        insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1"}, {"cInvCode", "P01"}, {"fInvRCost", 2.5}});
        insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g2"}, {"cInvCode", "F01"}, {"cFree1", "红"}, {"fInvRCost", 3}});
        insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g3"}, {"cInvCode", "R01"}, {"fInvRCost", 4}});
    }

    // This only updates, so the option row must already exist; a wrong module or name would change
    // nothing and the test would go on under the old setting. A value stays in force until the
    // test sets it again.
    void option(const char *module, const char *name, const QString &value) {
        c().execute("UPDATE AccInformation SET cValue = ? WHERE cSysID = ? AND cName = ?", {value, module, name});
    }
    // One ledger row of 2024, quantities and amounts in and out. With free1 or bus left out, the
    // column is stored as null rather than as an empty text. The defaults describe an ordinary row
    // that counts as stock; the tests override vouType or bus to get rows that must not count.
    void stock(const char *wh, const char *inv, int month, double in, double out, double inMoney, double outMoney, const char *free1 = nullptr,
               const char *vouType = "10", const char *bus = nullptr) {
        testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", wh},          {"cInvCode", inv},         {"iYear", 2024},
                                              {"iMonth", month},        {"cVouType", vouType},     {"cBusType", bus ? QVariant(bus) : QVariant()},
                                              {"iAInQuantity", in},     {"iAOutQuantity", out},    {"iAInPrice", inMoney},
                                              {"iAOutPrice", outMoney}, {"cFree1", free1 ? QVariant(free1) : QVariant()}});
    }
    // TakeOutInv of a code against a body; the lines as "warehouse bRandom qty before after money before price".
    struct Taken {
        // On a refusal the lines stay empty, but doc still holds whatever the member left in the
        // document argument, so a test can check that nothing was put there.
        bool ok;
        QString err;
        QStringList lines;
        db::XmlDoc doc;
    };
    // Arguments go by position and the member's results are read back from the same list: the line
    // document from a[2], the error text from a[7]. The text starts as "untouched", which lets a
    // test tell a member that leaves it alone from one that clears it.
    Taken take(const QString &code, const db::XmlDoc &body = db::newXmlDoc(), int row = 1, const db::Recordset &grid = {}) {
        QVariantList a{code, doc(body), doc(), QVariant::fromValue(grid), loginArg(), connArg(), row, QStringLiteral("untouched")};
        const bool ok = call("TakeOutInv", a).toBool();
        const db::XmlDoc out = a[2].value<db::XmlDoc>();
        return {ok, a[7].toString(), ok ? summary(out) : QStringList(), out};
    }
    // A null value turns into an empty text but keeps its place, so null prices show up as
    // consecutive spaces: "06 1 0   0 0" is quantity 0, two null prices, then amounts 0 and 0.
    static QStringList summary(const db::XmlDoc &d) {
        QStringList out;
        const db::Recordset rs = db::domToRecordset(d);
        auto v = [&](int r, const char *name) { return rs.at(r, rs.indexOf(name)).toString(); };
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << QStringList{v(r, "cUnitCode"), v(r, "bRandom"), v(r, "iNum"), v(r, "iCJVBCost"), v(r, "iCJVACost"), v(r, "iCJVBPrice"),
                               v(r, "iCJVPrice")}
                       .join(' ');
        return out;
    }
    // A body document of lines "warehouse item free1 price-after amount-after mark" ("-" for null).
    db::XmlDoc lines(const QStringList &rows) {
        QStringList selects;
        db::Params params;
        for (const QString &l : rows) {
            // Splitting keeps empty parts, and the test rows depend on it. The closing space in
            // "06 P01 - 3 12 " gives an empty mark, and the leading space in " P01 - 3 12 " gives
            // an empty warehouse while the other fields keep their positions.
            const QStringList f = l.split(' ');
            // Six placeholders per line, filled below in the same order: warehouse, item, free
            // item, price after, amount after, mark. Quantity 4 and price before 2.5 are the same
            // for every line, and the amount after is taken as given, not worked out from the
            // price, so a test can set the two apart.
            selects << "SELECT CAST(? AS VARCHAR(20)) AS cUnitCode, CAST(? AS VARCHAR(60)) AS cInvCode, CAST(? AS VARCHAR(120)) AS cFree1, "
                       "4 AS iNum, 2.5 AS iCJVBCost, CAST(? AS VARCHAR(20)) AS iCJVACost, CAST(? AS VARCHAR(20)) AS iCJVAPrice, "
                       "0 AS iCJVPrice, 0 AS bRandom, CAST(? AS VARCHAR(2)) AS editprop";
            auto nullable = [](const QString &s) { return s == "-" ? QVariant() : QVariant(s); };
            params << f.value(0) << f.value(1) << nullable(f.value(2)) << nullable(f.value(3)) << nullable(f.value(4)) << f.value(5);
        }
        // UNION ALL is needed because some cases hold two identical lines, which a plain UNION
        // would merge into one. The list must not be empty, since that would leave no statement to
        // run; tests without lines use a query that returns no row instead.
        return db::recordsetToDom(c().query(selects.join(" UNION ALL "), params));
    }
};

// Quantity and amount are the sums of in minus out. For warehouse 06 that is 10 − 4 = 6 and 25 −
// 10 = 15. With the cut before the login month, March, the issue of month 3 falls away and leaves
// 10 and 25.
TEST_F(TallowEdit, StockLinesFollowBasisMonthsAndFilters) {
    stock("06", "P01", 1, 10, 0, 25, 0);
    stock("06", "P01", 3, 0, 4, 0, 10);
    // Month 0 counts as stock like the others: 07 shows 5 and 12.5 in all four cases.
    stock("07", "P01", 0, 5, 0, 12.5, 0);
    stock("08", "P01", 2, 3, 0, 6, 0);
    // This row and the next two must leave no trace. Counting the estimate would raise warehouse
    // 06 from 6 to 106, and the purchase shipment would take 07 from 5 down to −2.
    stock("06", "P01", 2, 100, 0, 250, 0, nullptr, "33");               // an estimate
    stock("06", "P01", 2, 50, 0, 125, 0, nullptr, "10", "直运销售");    // a direct shipment
    stock("07", "P01", 2, 0, 7, 0, 17.5, nullptr, "10", "直运采购");
    struct Case {
        const char *name, *basis, *rlOrSt;
        QStringList lines;
    };
    const Case cases[] = {
        {"by warehouse: the average-cost warehouse gives no line", "按仓库核算", "0", {"06 0 6 2.5 2.5 15 0", "07 0 5 2.5 2.5 12.5 0"}},
        {"by inventory: three warehouses", "按存货核算", "0", {"06 0 6 2.5 2.5 15 0", "07 0 5 2.5 2.5 12.5 0", "08 0 3 2.5 2.5 6 0"}},
        {"by inventory under standard costing: months before the login month", "按存货核算", "1",
         {"06 0 10 2.5 2.5 25 0", "07 0 5 2.5 2.5 12.5 0", "08 0 3 2.5 2.5 6 0"}},
        {"standard costing does not cut by warehouse", "按仓库核算", "1", {"06 0 6 2.5 2.5 15 0", "07 0 5 2.5 2.5 12.5 0"}},
    };
    for (const Case &k : cases) {
        // Both options are set for each case, because the previous case's values are still stored.
        // After the loop the last pair remains, so the column check below runs by warehouse with
        // bRLOrST at 1.
        option("Qv", "cValueStyle", QString::fromUtf8(k.basis));
        option("Kj", "bRLOrST", k.rlOrSt);
        const Taken t = take("P01");
        EXPECT_TRUE(t.ok) << k.name;
        EXPECT_EQ(t.lines, k.lines) << k.name;
    }
    // the line document's own columns, in their order
    const db::Recordset rs = db::domToRecordset(take("P01").doc);
    // The names are compared in lower case, so this fixes the order of the first ten columns but
    // not their spelling in capitals.
    EXPECT_EQ(rs.fieldNames().mid(0, 10).join(',').toLower(), "brandom,id,autoid,cunitcode,cwhname,cinvcode,cinvname,cinvstd,cinvaddcode,editprop");
    EXPECT_EQ(rs.text("cWhName"), "计划价库");
}

// When no stock line comes out, the member still gives one line, with bRandom 1 and quantity 0.
// The steps build on each other: assignments and closed months added early stay in force for the
// later expectations.
TEST_F(TallowEdit, ZeroLinesWhenNothingIsInStockOrTheMonthIsClosed) {
    testdb::insert(c(), "whinvcontrapose", {{"cWhCode", "07"}, {"cInvCode", "P01"}});
    EXPECT_EQ(take("P01").lines, QStringList{"07 1 0 2.5 2.5 0 0"}) << "the assigned warehouse";
    // With 07 and 08 both assigned, the greatest code is 08, which is not price-valued. The result
    // is then 06 and not the other assigned warehouse 07.
    testdb::insert(c(), "whinvcontrapose", {{"cWhCode", "08"}, {"cInvCode", "P01"}});
    EXPECT_EQ(take("P01").lines, QStringList{"06 1 0 2.5 2.5 0 0"}) << "the greatest assigned one does not qualify";
    EXPECT_EQ(take("Z01").lines, QStringList{"06 1 0   0 0"}) << "no planned price: null prices";
    // a closed login month leaves out the stock; a closed month elsewhere does not
    stock("06", "P01", 1, 10, 0, 25, 0);
    // Month 2 is closed here but the login month is 3, so the stock of 10 still shows. The next
    // two rows close month 3, first in warehouse 08, which does not count by warehouse, then in
    // 06, which does.
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 2}, {"iperiod", 1}});
    EXPECT_EQ(take("P01").lines, QStringList{"06 0 10 2.5 2.5 25 0"});
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "08"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
    EXPECT_EQ(take("P01").lines, QStringList{"06 0 10 2.5 2.5 25 0"}) << "a closed warehouse valued otherwise does not count";
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
    // The closed month turns the stock line into the zero line, and its warehouse is again 06
    // because the assignments from the start of the test still hold.
    EXPECT_EQ(take("P01").lines, QStringList{"06 1 0 2.5 2.5 0 0"});
    // free items: a combination without a planned price takes the item's own
    stock("07", "F01", 1, 2, 0, 18, 0, "蓝");
    // The grid hands over the chosen free items along with the item's name and specification. Only
    // cFree1 is filled, so the request means F01 in 蓝; the stock of 2 at the item's own price 9
    // agrees with the amount of 18.
    db::Recordset grid = c().query("SELECT '蓝' AS cFree1, NULL AS cFree2, NULL AS cFree3, NULL AS cFree4, NULL AS cFree5, NULL AS cFree6, "
                                   "NULL AS cFree7, NULL AS cFree8, NULL AS cFree9, NULL AS cFree10, '布' AS cInvName, NULL AS cInvStd");
    EXPECT_EQ(take("F01", db::newXmlDoc(), 1, grid).lines, QStringList{"07 0 2 9 9 18 0"});
    // Without a grid the combination comes from the archive, here 红 at price 3. The stock is all
    // in 蓝, so nothing matches and the zero line follows.
    EXPECT_EQ(take("F01").lines, QStringList{"06 1 0 3 3 0 0"}) << "by code alone: the first combination, 红";
    const Taken unknown = take("NOPE");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.err, msg("Y6.Qv.DORVEL.02022"));
}

// Archive rows of one item and the same used free items (the archive has no unique key) must
// not count its stock twice nor split its line.
TEST_F(TallowEdit, ArchiveRowsSharingAnItemCountItsStockOnce) {
    // P01 uses no free items, so 旧 in cFree3 does not make this a different combination. A plain
    // join to the archive would meet two rows for P01 and turn the stock of 10 into 20.
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1b"}, {"cInvCode", "P01"}, {"cFree3", "旧"}, {"fInvRCost", 2.5}});
    // Here the two rows for 红 disagree on the price, 3 against 3.5. One line at 3.5 is expected,
    // and its amount before stays 6 as booked, not 2 × 3.5 = 7.
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g2b"}, {"cInvCode", "F01"}, {"cFree1", "红"}, {"fInvRCost", 3.5}});
    stock("06", "P01", 1, 10, 0, 25, 0);
    stock("06", "F01", 1, 2, 0, 6, 0, "红");
    db::Recordset grid = c().query("SELECT '红' AS cFree1, NULL AS cFree2, NULL AS cFree3, NULL AS cFree4, NULL AS cFree5, NULL AS cFree6, "
                                   "NULL AS cFree7, NULL AS cFree8, NULL AS cFree9, NULL AS cFree10, '布' AS cInvName, NULL AS cInvStd");
    // Both costing bases are tried, so that the rule of counting once holds whichever way the
    // stock is gathered.
    for (const char *basis : {"按仓库核算", "按存货核算"}) {
        option("Qv", "cValueStyle", QString::fromUtf8(basis));
        EXPECT_EQ(take("P01").lines, QStringList{"06 0 10 2.5 2.5 25 0"}) << basis;
        EXPECT_EQ(take("F01", db::newXmlDoc(), 1, grid).lines, QStringList{"06 0 2 3.5 3.5 6 0"}) << basis;
    }
}

// The row number counts from 1 and names the line being typed, which is left out of the
// comparison. Lines marked D are left out too, and free items separate two lines only where the
// item uses them.
TEST_F(TallowEdit, ASecondLineOfTheSameItemAndFreeItemsIsRefused) {
    struct Case {
        const char *name;
        QStringList body;
        int row;
        const char *code;
        bool refused;
    };
    const Case cases[] = {
        {"same item", {"06 P01 - 3 12 ", "06 P01 - 3 12 "}, 2, "P01", true},
        {"letter case does not count", {"06 p01 - 3 12 ", "06 P01 - 3 12 "}, 2, "P01", true},
        {"a deleted line does not block", {"06 P01 - 3 12 D", "06 P01 - 3 12 "}, 2, "P01", false},
        {"the line itself does not block", {"06 P01 - 3 12 M", "06 R01 - 3 12 "}, 1, "P01", false},
        {"other free item", {"06 F01 蓝 3 12 ", "06 F01 - 3 12 "}, 2, "F01", false},
        {"an unused free item does not separate", {"06 P01 x 3 12 ", "06 P01 - 3 12 "}, 2, "P01", true},
        {"a single line is never checked", {"06 NOPE - 3 12 "}, 1, "P01", false},
    };
    for (const Case &k : cases) {
        const Taken t = take(QString::fromUtf8(k.code), lines(k.body), k.row);
        EXPECT_EQ(t.ok, !k.refused) << k.name;
        // An accepted line must leave the error text as it came in, not clear it, hence the
        // comparison with the starting value.
        EXPECT_EQ(t.err, k.refused ? msg("Y6.Qv.Y671.0082") : QStringLiteral("untouched")) << k.name;
        if (k.refused) EXPECT_EQ(db::dataRows(t.doc).size(), 0u) << k.name << ": the line document stays as it came";
    }
}

// The new price after is typed into the first line only, and the refresh is expected to carry it
// to the other line and work out the amounts again. For 07 that is 1.5 × 12.5 = 18.75 after and
// 18.75 − 3.75 = 15 of difference.
TEST_F(TallowEdit, RefreshingKeepsThePriceAfterOfTheFirstLine) {
    stock("06", "P01", 1, 3, 0, 7.5, 0);
    stock("07", "P01", 1, 1.5, 0, 3.75, 0);
    db::XmlDoc lines = take("P01").doc;
    // This changes the document alone; the amounts still belong to the old price until
    // RefreshBodyDom runs, which is what the test needs.
    db::setRowValue(db::dataRows(lines)[0].node(), "iCJVACost", "12.5");
    QVariantList a{doc(lines), loginArg(), connArg()};
    call("RefreshBodyDom", a);
    // 3 × 12.5 − 3 × 2.5 and 1.5 × 12.5 − 1.5 × 2.5
    EXPECT_EQ(summary(a[0].value<db::XmlDoc>()), (QStringList{"06 0 3 2.5 12.5 7.5 30", "07 0 1.5 2.5 12.5 3.75 15"}));
    EXPECT_EQ(column(a[0].value<db::XmlDoc>(), "iCJVAPrice"), (QStringList{"37.5", "18.75"}));
}

// The head document of a new voucher.
class TallowSave : public TallowEdit {
protected:
    // The defaults describe a new voucher: a null ID, a number that the tests treat as the clerk's
    // own, and a null memo. The casts give null values a definite column type. Passing an ID makes
    // it look like a voucher read earlier.
    db::XmlDoc head(const QVariant &code = "N-1", const QVariant &date = "2024-03-15", const QVariant &id = QVariant()) {
        return db::recordsetToDom(c().query("SELECT CAST(? AS INTEGER) AS ID, CAST(? AS VARCHAR(30)) AS cCode, CAST(? AS VARCHAR(20)) AS dCJVDate, "
                                            "'张三' AS cMaker, 5101 AS VT_ID, CAST(NULL AS VARCHAR(10)) AS cMemo, '' AS editprop",
                                            {id, code, date}));
    }
    struct Saved {
        bool ok;
        QString err;
        db::XmlDoc head, body;
    };
    // Mode 2 saves a new voucher and mode 1 a changed one; mode 0 stands in for the other values.
    // Head and body are read back from the list even after a refusal, so tests can check that they
    // came back unchanged. Giving a connection in on runs the save there instead of on the
    // fixture's own.
    Saved save(const db::XmlDoc &h, const db::XmlDoc &b, int mode, bool inTrans = false, const db::ConnectionPtr &on = {}) {
        QVariantList a{doc(h), doc(b), mode, QStringLiteral("untouched"), QVariant::fromValue(on ? on : conn), inTrans, loginArg()};
        const bool ok = call("Save", a).toBool();
        return {ok, a[3].toString(), a[0].value<db::XmlDoc>(), a[1].value<db::XmlDoc>()};
    }
    // A validator must return true exactly when it leaves the text alone. That is checked here on
    // each call, so callers need to compare only the returned text, where "untouched" means
    // passed.
    QString check(const char *member, const db::XmlDoc &h, const db::XmlDoc &b) {
        QVariantList a{doc(h), doc(b), QStringLiteral("untouched"), connArg()};
        const bool ok = call(member, a).toBool();
        EXPECT_EQ(ok, a[2].toString() == "untouched") << member;
        return a[2].toString();
    }
};

// Several rows hold two faults, so the expected key shows which check comes first. For "08 P01 -
// -1 12 " the save check reports the negative price, while the input check does not look at it and
// reports the warehouse.
TEST_F(TallowSave, EachValidatorChecksInItsOrder) {
    struct Case {
        const char *name;
        db::XmlDoc h;
        QStringList body;
        const char *save, *input;  // keys; nullptr passes
    };
    const Case cases[] = {
        {"a sound voucher", head(), {"06 P01 - 3 12 ", "07 R01 - 3 12 "}, nullptr, nullptr},
        {"no head row", db::recordsetToDom(c().query("SELECT 1 AS ID WHERE 1 = 0")), {"06 P01 - 3 12 "}, "Y6.Qv.Y671.0090", "Y6.Qv.Y671.0090"},
        {"no line", head(), {}, "Y6.Qv.DORVEL.13013", "Y6.Qv.DORVEL.13013"},
        {"no price after", head(), {"06 P01 - - 12 "}, "Y6.Qv.Tallow.NoPriceAfter", nullptr},
        {"price after below 0, before a bad warehouse", head(), {"08 P01 - -1 12 "}, "Y6.Qv.Y671.0091", "Y6.Qv.Y671.0092"},
        {"price after 0 passes saving, amount 0 fails input", head(), {"06 P01 - 0 0 "}, nullptr, "Y6.Qv.Y671.0097"},
        {"warehouse valued otherwise", head(), {"08 P01 - 3 12 "}, "Y6.Qv.Y671.0092", "Y6.Qv.Y671.0092"},
        {"warehouse valued otherwise before a missing price", head(), {"06 Z01 - 3 12 ", "08 P01 - 3 12 "}, "Y6.Qv.Y671.0092",
         "Y6.Qv.Y671.0092"},
        {"no planned price", head(), {"06 Z01 - 3 12 "}, "Y6.Qv.Y671.0093", "Y6.Qv.Y671.0093"},
        {"free item missing", head(), {"06 F01 - 3 12 "}, "Y6.Qv.Y671.0093", "Y6.Qv.Y671.0093"},
        {"free item not used but filled", head(), {"06 P01 x 3 12 "}, "Y6.Qv.Y671.0094", nullptr},
        {"unknown item", head(), {"06 NOPE - 3 12 "}, "Y6.Qv.Y671.0093", "Y6.Qv.Y671.0093"},
        {"no warehouse", head(), {" P01 - 3 12 "}, "Y6.Qv.Y671.0095", "Y6.Qv.Y671.0095"},
        {"a deleted line is checked too", head(), {"06 P01 - 3 12 ", "08 P01 - 3 12 D"}, "Y6.Qv.Y671.0092", "Y6.Qv.Y671.0092"},
        {"no date", head("N-1", QVariant()), {"06 P01 - 3 12 "}, "Y6.Qv.Y671.0096", "Y6.Qv.Y671.0096"},
        {"not a date", head("N-1", "2024-02-30"), {"06 P01 - 3 12 "}, "Y6.Qv.DORVEL.08535", "Y6.Qv.DORVEL.08535"},
    };
    // This makes R01's price zero rather than missing, which is where the two validators part:
    // saving accepts it, the input check refuses it as having no planned price.
    c().execute("UPDATE InvCheckFree SET fInvRCost = 0 WHERE cInvCode = 'R01'");
    for (const Case &k : cases) {
        const db::XmlDoc b = k.body.isEmpty() ? db::recordsetToDom(c().query("SELECT 1 AS ID WHERE 1 = 0")) : lines(k.body);
        EXPECT_EQ(check("ValidCheck_Save", k.h, b), k.save ? msg(k.save) : "untouched") << k.name;
        // a zero planned price fails the input check alone
        const QString input = check("ValidCheck_Input", k.h, b);
        // Where the table gives no input key, the answer depends on R01. The sound voucher is the
        // one case with no key at all and two lines, and its second line is R01 at price 0, so
        // 0093 is expected; the others without an input key must pass.
        EXPECT_EQ(input, k.input ? msg(k.input) : QString(k.save || k.body.size() < 2 ? "untouched" : msg("Y6.Qv.Y671.0093"))) << k.name;
    }
    // costing by inventory asks the item's method, not the warehouse's
    option("Qv", "cValueStyle", "按存货核算");
    // The methods are now crossed: P01 stays at planned price in the average-cost warehouse 08,
    // and R01 goes to average cost in the price-valued 06. By inventory the first passes and the
    // second is refused, the reverse of costing by warehouse.
    c().execute("UPDATE Inventory SET cValueType = '全月平均法' WHERE cInvCode = 'R01'");
    EXPECT_EQ(check("ValidCheck_Save", head(), lines({"08 P01 - 3 12 "})), "untouched");
    EXPECT_EQ(check("ValidCheck_Save", head(), lines({"06 R01 - 3 12 "})), msg("Y6.Qv.Y671.0092"));
    EXPECT_TRUE(db::userTables(c()).filter(QRegularExpression("^temptable")).isEmpty()) << "the work table goes with the check";
}

// The number holds a quote, an underscore and a percent sign, so it would break or match too much
// if it were pasted into a statement or used as a pattern.
TEST_F(TallowSave, ANewVoucherGetsItsKeyNumberAndBarCode) {
    const int before = testdb::count(c(), "CostJustVouch");
    QStringList many;
    // Odd i gives P01 in 06 and even i gives R01 in 07, so 250 lines make 125 of each. Counting
    // the 4.25 lines in 07 below shows that values stay with their own line when many are written.
    for (int i = 0; i < 250; ++i) many << (i % 2 ? "06 P01 - 3 12 " : "07 R01 - 4.25 12 ");
    many << "06 P01 - 3 12 D";
    const Saved s = save(head("O'Neil_%"), lines(many), 2);
    ASSERT_TRUE(s.ok) << s.err.toStdString();
    const db::Recordset h = db::domToRecordset(s.head);
    EXPECT_EQ(h.text("cCode"), "O'Neil_%") << "a unique number that is not the rule's stays";
    EXPECT_EQ(h.value("ID").toInt(), h.value("AutoID").toInt());
    EXPECT_FALSE(h.text("cSysBarCode").isEmpty());
    EXPECT_EQ(c().scalar("SELECT cSysBarCode FROM CostJustVouch WHERE cCode = ?", {"O'Neil_%"}).toString(), h.text("cSysBarCode"));
    EXPECT_EQ(db::dataRows(s.body).size(), 250u) << "the deleted line is not saved";
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = ?", {h.value("ID")}), 250);
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = ? AND iCJVACost = 4.25 AND cUnitCode = '07'", {h.value("ID")}), 125);
    // A new voucher keeps a null memo as null, whereas saving a changed voucher stores an empty
    // text instead.
    EXPECT_TRUE(c().scalar("SELECT cMemo FROM CostJustVouch WHERE cCode = ?", {"O'Neil_%"}).isNull());
    EXPECT_EQ(testdb::count(c(), "CostJustVouch"), before + 1);

    // a number another voucher holds is replaced by the rule's, passing over one held too; the
    // rule's own number is taken
    const Saved taken = save(head("0000000005"), lines({"06 P01 - 3 12 "}), 2);
    ASSERT_TRUE(taken.ok) << taken.err.toStdString();
    EXPECT_EQ(column(taken.head, "cCode"), QStringList{"0000000002"});
    const Saved proposed = save(head("0000000003"), lines({"06 P01 - 3 12 "}), 2);
    ASSERT_TRUE(proposed.ok) << proposed.err.toStdString();
    EXPECT_EQ(column(proposed.head, "cCode"), QStringList{"0000000003"});
    EXPECT_EQ(c().scalar("SELECT iLast FROM VoucherNumberCounter WHERE CardNumber = 'Qv51'").toInt(), 3) << "the proposal was taken";

    // no number to be had: refused, nothing written
    c().execute("DELETE FROM VoucherNumberRule");
    const int count = testdb::count(c(), "CostJustVouch");
    const Saved none = save(head("0000000005"), lines({"06 P01 - 3 12 "}), 2);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.err, msg("Y6.Qv.Y671.0080") + "\r\n" + msg("Y6.Qv.Y671.0081"));
    EXPECT_EQ(testdb::count(c(), "CostJustVouch"), count);
}

// The item without free items must be stored with nulls, not empty texts, even though the returned
// document shows both as an empty text. That is why the table is read as well as the document.
TEST_F(TallowSave, ANewVoucherStoresTheFreeItemsItsLinesGive) {
    const Saved s = save(head(), lines({"06 F01 红 3 12 ", "07 P01 - 3 12 ", "06 P01 - 3 12 D"}), 2);
    ASSERT_TRUE(s.ok) << s.err.toStdString();
    const QVariant id = db::domToRecordset(s.head).value("ID");
    // Ordering by AutoID puts the rows in the order of the given lines. Columns 1 to 3 of the
    // result are the free items, which the loop below walks through for the P01 line.
    const db::Recordset rs = c().query("SELECT cInvCode, cFree1, cFree2, cFree10 FROM CostJustVouchs WHERE ID = ? ORDER BY AutoID", {id});
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.at(0, 1).toString(), "红");
    for (int f = 1; f <= 3; ++f) EXPECT_TRUE(rs.at(1, f).isNull()) << f;
    EXPECT_TRUE(rs.at(0, 2).isNull());
    EXPECT_EQ(column(s.body, "cFree1"), (QStringList{"红", ""}));
}

// A new voucher's lines are checked where the save writes them: each refusal as the validator
// gives it, and nothing left behind, in a transaction of the save's own or inside the caller's,
// whose own work stays.
TEST_F(TallowSave, ANewVoucherIsRefusedAfterItsLinesAreWrittenAndKeepsNothing) {
    const QStringList refused[] = {{"06 P01 - 3 12 ", "08 P01 - 3 12 "}, {"06 Z01 - 3 12 "}, {"06 P01 x 3 12 "}, {"06 NOPE - 3 12 "},
                                   {" P01 - 3 12 "}};
    for (const bool inTrans : {false, true}) {
        if (inTrans) {
            c().BeginTrans();
            // The caller's own change comes before the digest, so it is part of the state that the
            // refusals must preserve. A refusal that rolled back the whole transaction would lose
            // this memo and show up as a difference.
            c().execute("UPDATE CostJustVouch SET cMemo = 'kept' WHERE ID = 5");
        }
        const failpoint::Digest before = failpoint::digest(c());
        for (const QStringList &body : refused) {
            const db::XmlDoc h = head(), b = lines(body);
            // The expected text comes from the validator itself, so the test holds the save and
            // ValidCheck_Save to the same answer for each body. The assertion after it makes sure
            // that the body really is one to refuse.
            const QString expected = check("ValidCheck_Save", h, b);
            ASSERT_NE(expected, "untouched") << body.join('|').toStdString();
            const Saved s = save(h, b, 2, inTrans);
            EXPECT_FALSE(s.ok);
            EXPECT_EQ(s.err, expected) << body.join('|').toStdString();
            // The head must come back as it went in, without a key, number or bar code from the
            // attempt that was undone.
            EXPECT_EQ(db::xmlText(s.head), db::xmlText(h));
        }
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty()) << inTrans;
        // the caller's transaction goes on: a sound voucher is saved in it
        const QString code = inTrans ? "N-3" : "N-2";
        const Saved ok = save(head(code), lines({"06 P01 - 3 12 "}), 2, inTrans);
        ASSERT_TRUE(ok.ok) << ok.err.toStdString();
        EXPECT_EQ(column(ok.head, "cCode"), QStringList{code});
        EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = (SELECT ID FROM CostJustVouch WHERE cCode = ?)", {code}), 1);
        if (inTrans) {
            EXPECT_EQ(c().scalar("SELECT cMemo FROM CostJustVouch WHERE ID = 5").toString(), "kept");
            c().RollbackTrans();
        }
        // Rolling back the caller's transaction must take N-3 with it; a count of 1 there would
        // mean that the save had committed work that was not its own. N-2, saved in a transaction
        // of the save's own, stays.
        EXPECT_EQ(testdb::count(c(), "CostJustVouch", "cCode = ?", {code}), inTrans ? 0 : 1);
    }
}

// Refusals have an order: the voucher with ID 99 and no line is refused for the missing line, and
// only with a line added does it get as far as being reported gone.
TEST_F(TallowSave, RefusalsComeBeforeAnyWrite) {
    struct Case {
        const char *name;
        db::XmlDoc h;
        QStringList body;
        int mode;
        QString err;
    };
    db::XmlDoc posted = dbDom("0000000005").head;
    // The mark is set in the document alone; the stored voucher 5 is not posted. The refusal
    // expected for this case therefore rests on the head that is handed in.
    db::setRowValue(db::dataRows(posted)[0].node(), "cAccounter", "李四");
    const Case cases[] = {
        {"posted", posted, {"06 P01 - 3 12 "}, 1, msg("Y6.Qv.DORVEL.08018")},
        {"blank number", head("  "), {"06 P01 - 3 12 "}, 2, msg("Y6.Qv.Y671.0080") + "\r\n" + msg("Y6.Qv.Y671.0081")},
        {"no line, before the version", head("N-1", "2024-03-15", 99), {}, 1, msg("Y6.Qv.DORVEL.13013")},
        {"gone since read", head("N-1", "2024-03-15", 99), {"06 P01 - 3 12 "}, 1, msg("Y6.Qv.Y671.00194")},
        {"invalid", head(), {"08 P01 - 3 12 "}, 2, msg("Y6.Qv.Y671.0092")},
    };
    const failpoint::Digest before = failpoint::digest(c());
    for (const Case &k : cases) {
        const db::XmlDoc b = k.body.isEmpty() ? db::recordsetToDom(c().query("SELECT 1 AS ID WHERE 1 = 0")) : lines(k.body);
        const QString headText = db::xmlText(k.h);
        const Saved s = save(k.h, b, k.mode);
        EXPECT_FALSE(s.ok) << k.name;
        EXPECT_EQ(s.err, k.err) << k.name;
        EXPECT_EQ(db::xmlText(s.head), headText) << k.name;
    }
    // One digest covers all the cases, so a write left by any of them would show here, a number
    // taken from the counter included.
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

// One save carries a change, a deletion and an addition. The first line must keep its key, the
// second must be gone and the new one must follow the first.
TEST_F(TallowSave, AChangedVoucherFollowsItsMarksUnderItsVersion) {
    Moved v = dbDom("0000000005");
    const db::Recordset lines0 = db::domToRecordset(v.body);
    const QString first = lines0.at(0, lines0.indexOf("AutoID")).toString(), second = lines0.at(1, lines0.indexOf("AutoID")).toString();
    // line 1 changed (mark in lower case), line 2 deleted, one added without its ID
    pugi::xml_node l1 = db::dataRows(v.body)[0].node(), l2 = db::dataRows(v.body)[1].node();
    db::setRowValue(l1, "iCJVACost", "7");
    db::setRowValue(l1, "editprop", "m");
    db::setRowValue(l2, "editprop", "D");
    pugi::xml_node added = l2.parent().append_copy(l1);
    added.remove_attribute(db::rowAttribute(added, "AutoID"));
    added.remove_attribute(db::rowAttribute(added, "ID"));
    db::setRowValue(added, "editprop", "A");
    db::setRowValue(added, "cUnitCode", "07");
    db::setRowValue(added, "cInvCode", "R01");
    // The copies are taken before the save and carry the version as first read, together with the
    // same marks. Sending them again repeats the request under an old version, and if it got
    // through it would add the R01 line a second time.
    const db::XmlDoc staleHead = db::copyXmlDoc(v.head), staleBody = db::copyXmlDoc(v.body);

    const Saved s = save(v.head, v.body, 1);
    ASSERT_TRUE(s.ok) << s.err.toStdString();
    EXPECT_EQ(column(s.body, "cInvCode"), (QStringList{"P01", "R01"}));
    EXPECT_EQ(column(s.body, "iCJVACost"), (QStringList{"7", "7"}));
    EXPECT_EQ(column(s.body, "AutoID").first(), first);
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "AutoID = ?", {second}), 0);
    EXPECT_EQ(c().scalar("SELECT cMemo FROM CostJustVouch WHERE ID = 5").toString(), "") << "a null memo is stored empty";
    EXPECT_FALSE(c().scalar("SELECT cMemo FROM CostJustVouch WHERE ID = 5").isNull());
    // The version zkts must rise with the save, since the refusal of the older documents depends
    // on that difference.
    EXPECT_GT(column(s.head, "zkts").first().toInt(), column(v.head, "zkts").first().toInt());
    // the documents read before that save are refused, and write nothing
    const int lineCount = testdb::count(c(), "CostJustVouchs");
    const Saved stale = save(staleHead, staleBody, 1);
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.err, msg("Y6.Qv.Y671.00194"));
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs"), lineCount);
    // another mode writes the bar code alone and reads the voucher back
    const Saved other = save(s.head, s.body, 0);
    ASSERT_TRUE(other.ok) << other.err.toStdString();
    EXPECT_EQ(column(other.body, "AutoID"), column(s.body, "AutoID"));
}

TEST_F(TallowSave, TwoConnectionsSavingOneVoucher) {
    // The released connection is handed to the pointer, which owns it from here on. It is passed
    // to the second save, so the two saves run on separate connections.
    db::ConnectionPtr second(d.connect().release());
    // Both documents are read before either is saved, so they carry the same version. The first
    // save moves the stored version on, and the second must then be refused although its voucher
    // still exists.
    const Moved mine = dbDom("0000000001");
    const Moved theirs = dbDom("0000000001");
    for (const Moved *m : {&mine, &theirs}) db::setRowValue(db::dataRows(m->head)[0].node(), "cMemo", "x");
    EXPECT_TRUE(save(mine.head, mine.body, 1).ok);
    const Saved late = save(theirs.head, theirs.body, 1, false, second);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.err, msg("Y6.Qv.Y671.00194"));
}

// A failing statement anywhere in the operation leaves the database as it was.
class TallowFailpoint : public TallowSave {
protected:
    // The operation runs repeatedly, so it must send the same request each time; the save tests
    // build their documents outside it for that reason. The check on wrote keeps a test from
    // passing when the operation never reached a write.
    void atEvery(const std::function<void()> &op) {
        dbDom("0000000001");  // the extension texts are read once per service: before the counting run
        const failpoint::Result r = failpoint::atEveryStatement(c(), op);
        EXPECT_TRUE(r.wrote);
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    }
};

TEST_F(TallowFailpoint, SavingANewVoucherKeepsDatabaseAndDocuments) {
    // taking numbers has its own failpoint test: a number of the clerk's here
    const db::XmlDoc h = head("N-9"), b = lines({"06 P01 - 3 12 "});
    const QString hText = db::xmlText(h), bText = db::xmlText(b);
    atEvery([&] {
        const Saved s = save(h, b, 2);
        // The documents are compared only after a failed save, since a successful one fills in the
        // key and the bar code and so differs rightly.
        if (!s.ok) {
            EXPECT_EQ(db::xmlText(s.head), hText);
            EXPECT_EQ(db::xmlText(s.body), bText);
        }
    });
}

TEST_F(TallowFailpoint, SavingAChangedVoucherKeepsDatabaseAndDocuments) {
    Moved v = dbDom("0000000005");
    // One line is changed and one deleted, so a single save has different kinds of line statements
    // to fail at, and the lines already handled must be undone too.
    db::setRowValue(db::dataRows(v.body)[0].node(), "editprop", "M");
    db::setRowValue(db::dataRows(v.body)[1].node(), "editprop", "D");
    const QString vText = db::xmlText(v.body);
    atEvery([&] {
        const Saved s = save(v.head, v.body, 1);
        if (!s.ok) EXPECT_EQ(db::xmlText(s.body), vText);
    });
}

TEST_F(TallowFailpoint, DeletingKeepsTheDatabase) {
    atEvery([&] {
        // The argument list is built anew inside the operation, so a run does not start from
        // values that an earlier one wrote back into it.
        QVariantList a{5, connArg(), false};
        call("DeleteVoucher", a);
    });
}

// The steps share one database and their order matters: voucher 2 is deleted first so that
// cancelling it later finds nothing, and voucher 5 is posted before the question whether it can be
// changed.
TEST_F(TallowSave, DeletingCancellingAndTheLookupsOfATypedLine) {
    // deleting: lines and head; a posted voucher stays; an unknown id deletes nothing
    QVariantList del{2, connArg(), false};
    call("DeleteVoucher", del);
    // Neither count can be negative, so a sum of 0 proves that both the head and its lines are
    // gone.
    EXPECT_EQ(testdb::count(c(), "CostJustVouch", "ID = 2") + testdb::count(c(), "CostJustVouchs", "ID = 2"), 0);
    // The stored voucher is posted here, not a document, because DeleteVoucher is given just an ID
    // and has to find the mark itself. The refusal comes as an exception, unlike Save, which
    // returns false with a text.
    c().execute("UPDATE CostJustVouch SET cAccounter = '李四' WHERE ID = 5");
    QVariantList posted{5, connArg(), false};
    try {
        call("DeleteVoucher", posted);
        ADD_FAILURE() << "a posted voucher was deleted";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.text(), msg("Y6.Qv.DORVEL.08018"));
    }
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = 5"), 2);
    QVariantList unknown{77, connArg(), false};
    call("DeleteVoucher", unknown);
    // Deleting an unknown ID is no error, but it must not leave a transaction open for the calls
    // that follow.
    EXPECT_FALSE(c().inTransaction());
    // Only the posted voucher 5 is held back. The ID −1 of a new voucher and the missing 77 both
    // count as free to change, and the text is left alone even when the answer is false.
    for (const auto &[id, can] : {std::pair{5, false}, std::pair{1, true}, std::pair{-1, true}, std::pair{77, true}}) {
        QVariantList a{id, QStringLiteral("untouched"), connArg()};
        EXPECT_EQ(call("CanModifyOrDeleteVouchs", a).toBool(), can) << id;
        EXPECT_EQ(a[1].toString(), "untouched");
    }

    // cancelling: the voucher as stored, the last for a new one, nothing for one gone
    auto cancel = [&](int id) {
        QVariantList a{doc(), doc(), QStringLiteral("V_Qv_CostJustVouchT"), QStringLiteral("V_Qv_CostJustVouchB"), connArg(), id, QStringLiteral("x")};
        call("Cancel", a);
        EXPECT_EQ(a[6].toString(), "");
        return column(a[0].value<db::XmlDoc>(), "ID").join(',') + ':' + QString::number(db::dataRows(a[1].value<db::XmlDoc>()).size());
    };
    EXPECT_EQ(cancel(1), "1:2");
    EXPECT_EQ(cancel(-1), "5:2");
    EXPECT_EQ(cancel(2), ":0");

    // an item closed in the login month (March), counted in price-valued warehouses only
    auto closed = [&](const char *inv) {
        QVariantList a{QString::fromUtf8(inv), connArg(), loginArg()};
        return call("InvIsPeriod", a).toBool();
    };
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "08"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cInvCode", "R01"}, {"iYear", 2024}, {"iMonth", 2}, {"iperiod", 1}});
    EXPECT_FALSE(closed("P01"));
    EXPECT_FALSE(closed("R01"));
    // The closed row for P01 lies in warehouse 08. By warehouse it does not count, but by
    // inventory the item's own method decides, so the same row now makes P01 closed.
    option("Qv", "cValueStyle", "按存货核算");
    EXPECT_TRUE(closed("P01"));

    // a typed text names one planned-price row as a literal prefix
    testdb::insert(c(), "Inventory", {{"cInvCode", "P%1"}, {"cInvName", "百分"}, {"cValueType", "计划价法"}});
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g4"}, {"cInvCode", "P%1"}, {"fInvRCost", 1}});
    // This second combination gives F01 two archive rows, so even its full code is not unique.
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g5"}, {"cInvCode", "F01"}, {"cFree1", "蓝"}, {"fInvRCost", 1}});
    struct Case {
        const char *typed;
        bool unique;
        const char *after;
    };
    // There are three outcomes: one match replaces the text with the item's code, several leave it
    // as typed, and none clears it. "P" fits P01 and P%1 and stays, while "_01" fits nothing as
    // literal text and is emptied. "钢" shows that the text is looked up in more than the code.
    for (const Case &k : {Case{"P0", true, "P01"}, Case{"钢", true, "P01"}, Case{"P%", true, "P%1"}, Case{"P", false, "P"},
                          Case{"F01", false, "F01"}, Case{"_01", false, ""}, Case{"Q", false, ""}}) {
        QVariantList a{QString::fromUtf8(k.typed), connArg()};
        EXPECT_EQ(call("InvckfreeUnique", a).toBool(), k.unique) << k.typed;
        EXPECT_EQ(a[0].toString(), QString::fromUtf8(k.after)) << k.typed;
    }
}

} // namespace

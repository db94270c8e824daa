// What the opening grid's cells compute without the window: exact decimals, the money rules of a
// row as a table of cases, the inventory search (literal, prefix, usable only), the planned cost
// of a free-item combination, the default inventory account and the user-defined archive.
#include "TestDb.h"
#include "opening/QcCellLogic.h"
#include "opening/QcRowEdit.h"
#include "opening/QcStore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ledgerwick;
using db::Decimal;

namespace {

// The optional from parse is dereferenced unchecked, so the literal must be a text that parse
// accepts; refused texts are tested through parse itself further down.
Decimal dec(const char *t) { return *Decimal::parse(QString::fromLatin1(t)); }

TEST(QcDecimal, ReadsRoundsMultipliesAndDividesExactly) {
    EXPECT_EQ(dec("1.005").toString(2), "1.01");  // half away on the decimal, not on a binary double
    EXPECT_EQ(dec("-1.005").toString(2), "-1.01");
    EXPECT_EQ(dec("-0.004").toString(2), "0.00");  // never "-0.00"
    // Outer blanks and thousands separators are dropped on reading, and toString pads with zeros
    // up to the places asked for.
    EXPECT_EQ(dec(" 1,234.5 ").toString(3), "1234.500");
    EXPECT_EQ((dec("0.1") * dec("3")).toString(2), "0.30");
    EXPECT_EQ((dec("2.346") * dec("10")).toString(2), "23.46");
    // The second argument is the number of places of the quotient. The last place is rounded half
    // away from zero: 10/3 gives 3.33, -2/3 gives -0.67 and 1/8 = 0.125 gives 0.13.
    EXPECT_EQ(dec("10").dividedBy(dec("3"), 2)->toString(2), "3.33");
    EXPECT_EQ(dec("-2").dividedBy(dec("3"), 2)->toString(2), "-0.67");
    EXPECT_EQ(dec("1").dividedBy(dec("8"), 2)->toString(2), "0.13");
    // A zero divisor written with decimals is still zero, and the result is an empty optional
    // rather than an exception, so callers have to test it before dereferencing.
    EXPECT_FALSE(dec("1").dividedBy(dec("0.000"), 2));
    EXPECT_EQ(Decimal::fromVariant(QVariant(12.5)).toString(3), "12.500");
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("3.200000"))).toString(4), "3.2000");
    // Blank text is no number, nor is a lone sign; the exponent form 1e5 is refused too, although
    // a floating-point parser would take it.
    for (const char *bad : {"", "  ", "-", "1.2.3", "abc", "1e5"}) EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
    // The product would be about 10 to the 40th. Overflow has to throw, since a wrapped amount
    // would look like a valid one.
    EXPECT_THROW(dec("99999999999999999999") * dec("99999999999999999999"), std::overflow_error);
}

// Three readers treat bad text differently: for "12abc" leadingNumber keeps 12 and valueOf gives
// 0, while strictValue throws on text that is no number. Swapping one for another changes what a
// half-numeric cell counts as.
TEST(QcNumbers, ReadingsAndPatterns) {
    EXPECT_TRUE(qc::isNumericText(" -1,000.5 "));
    EXPECT_FALSE(qc::isNumericText("   "));
    EXPECT_FALSE(qc::isNumericText("12a"));
    EXPECT_EQ(qc::leadingNumber("12abc").toString(0), "12");
    EXPECT_EQ(qc::leadingNumber("abc").toString(0), "0");
    EXPECT_EQ(qc::valueOf("12abc").toString(0), "0");
    EXPECT_THROW(qc::strictValue("x"), db::DbError);
    // 0.4 is rounded to no decimals first, and the resulting 0 is what disappears; formatFixed
    // below keeps its zero.
    EXPECT_EQ(qc::formatHash(dec("0.4"), 0), "");  // "###": a zero is shown as nothing
    EXPECT_EQ(qc::formatHash(dec("12.6"), 0), "13");
    EXPECT_EQ(qc::formatHash(dec("12.5"), 3), "12.500");
    EXPECT_EQ(qc::formatFixed(dec("0"), 0), "0");  // "###0"
}

// ---- the money rules ---------------------------------------------------------------------------

struct MoneyCase {
    // Printed through SCOPED_TRACE, so it should stay unique: all rows fail on the same assertion
    // lines and only the name tells them apart.
    const char *name;
    // In the rows 33 is the quantity, 34 the unit cost and 35 the amount; 89 and 90 are standard
    // costs, which leave the five money cells as they were.
    int col;
    const char *typed;
    qc::MoneyCells before;  // qty, cost, amount, plan cost, plan money (the edited cell as before)
    // Places for quantities and for unit costs. Computed amounts keep two places whatever priceDec
    // is: cost 0 with priceDec 0 and quantity 10 still gives "0.00".
    int quanDec, priceDec;
    bool planned, specific, noNegative, saved;
    // expected
    const char *key;
    // 2 comes with accepted quantities, costs and amounts, 1 with refusals. A refusal may carry no
    // message, as for the negative amount without a quantity. -1 comes with the standard cost that
    // is kept as typed and with the missing planned price.
    int answer;
    // Not the same as acceptance: a negative cost is refused with answer 1 and still asks for the
    // totals.
    bool totals;
    // The text left in the edited cell. Accepted quantities, costs and amounts come back rounded,
    // refused ones as typed, and a quantity without a planned price comes back empty.
    const char *newText;
    qc::MoneyCells after;
    // Expected only when a planned quantity is accepted on a row already saved; the same entry on
    // an unsaved row leaves it false.
    bool clearDifferences;
};

// Each row edits one cell and states what the others become. Quantity 3 with amount 10 and no cost
// gives cost 10/3 = 3.33, and the amount stays "10" instead of being recomputed as 9.99. Cost
// 2.346 with quantity 10 shows 2.35 but gives amount 23.46, because the typed cost is multiplied
// before rounding; the rounded one would give 23.50. On a planned row the planned cost wins:
// quantity 4 at planned cost 2.5 replaces cost 9 by 2.5 and fills amount and plan money with
// 10.00.
TEST(QcMoneyRules, TableOfCases) {
    const QString none;
    const std::vector<MoneyCase> cases = {
        {"qty x cost", 33, "4", {"", "2.5", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "4.00", {"4.00", "2.5", "10.00", "", ""}, false},
        {"qty from amount", 33, "3", {"", "", "10", "", ""}, 2, 2, false, false, false, false, "", 2, true, "3.00", {"3.00", "3.33", "10", "", ""}, false},
        {"qty from amount, no price decimals", 33, "3", {"", "", "10", "", ""}, 2, 0, false, false, false, false, "", 2, true, "3.00", {"3.00", "3", "10", "", ""}, false},
        {"qty 0 empties amount", 33, "0", {"", "", "10", "", ""}, 2, 2, false, false, false, false, "", 2, true, "0.00", {"0.00", "", "", "", ""}, false},
        {"qty 0 without decimals", 33, "0", {"", "", "10", "", ""}, 0, 2, false, false, false, false, "", 2, true, "", {"", "", "", "", ""}, false},
        {"qty emptied", 33, "", {"4", "2.5", "10.00", "", ""}, 2, 2, false, false, false, false, "", 2, true, "", {"", "2.5", "", "", ""}, false},
        {"qty emptied, planned", 33, "", {"4", "2.5", "10.00", "2.5", "10.00"}, 2, 2, true, false, false, false, "", 2, true, "", {"", "2.5", "10.00", "2.5", "10.00"}, false},
        {"qty rounds half away", 33, "1.005", {"", "", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "1.01", {"1.01", "", "", "", ""}, false},
        {"qty with separators", 33, "1,000", {"", "2", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "1000.00", {"1000.00", "2", "2000.00", "", ""}, false},
        {"qty negative, specific", 33, "-1", {"", "", "", "", ""}, 2, 2, false, true, true, false, "Y6.Qv.Kovin.00547", 1, false, "-1", {"-1", "", "", "", ""}, false},
        {"qty negative, never negative", 33, "-1", {"", "", "", "", ""}, 2, 2, false, false, true, false, "Y6.Qv.Kovin.00683", 1, false, "-1", {"-1", "", "", "", ""}, false},
        {"qty negative, allowed", 33, "-2", {"", "1.5", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "-2.00", {"-2.00", "1.5", "-3.00", "", ""}, false},
        {"qty against negative amount, specific", 33, "3", {"", "", "-5", "", ""}, 2, 2, false, true, false, false, "Y6.Qv.Kovin.00685", 1, false, "3", {"3", "", "-5", "", ""}, false},
        {"qty, planned price", 33, "4", {"", "9", "", "2.5", ""}, 2, 2, true, false, false, true, "", 2, true, "4.00", {"4.00", "2.5", "10.00", "2.5", "10.00"}, true},
        {"qty, planned, unsaved row", 33, "4", {"", "", "", "2.5", ""}, 2, 2, true, false, false, false, "", 2, true, "4.00", {"4.00", "2.5", "10.00", "2.5", "10.00"}, false},
        {"qty, no planned price", 33, "4", {"", "9", "", "", ""}, 2, 2, true, false, false, true, "Y6.Qv.DORVEL.APP.02050922", -1, false, "", {"", "", "", "", ""}, false},
        {"qty letters", 33, "4x", {"", "", "", "", ""}, 2, 2, false, false, false, false, "Y6.Qv.Kovin.00181", 1, false, "4x", {"4x", "", "", "", ""}, false},
        {"qty blanks", 33, "   ", {"", "", "", "", ""}, 2, 2, false, false, false, false, "Y6.Qv.Kovin.00181", 1, false, "   ", {"", "", "", "", ""}, false},
        {"cost x qty, cost as typed", 34, "2.346", {"10", "", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "2.35", {"10", "2.35", "23.46", "", ""}, false},
        {"cost without decimals", 34, "0", {"10", "", "", "", ""}, 2, 0, false, false, false, false, "", 2, true, "0", {"10", "0", "0.00", "", ""}, false},
        {"cost negative refreshes totals", 34, "-1", {"10", "", "", "", ""}, 2, 2, false, false, false, false, "Y6.Qv.Kovin.00188", 1, true, "-1", {"10", "-1", "", "", ""}, false},
        {"amount over qty", 35, "10", {"4", "", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "10.00", {"4", "2.50", "10.00", "", ""}, false},
        {"amount, planned changes nothing else", 35, "10", {"4", "3", "", "3", "12.00"}, 2, 2, true, false, false, false, "", 2, true, "10.00", {"4", "3", "10.00", "3", "12.00"}, false},
        {"amount over cost gives qty", 35, "10", {"", "2.5", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "10.00", {"4.00", "2.5", "10.00", "", ""}, false},
        {"amount rounds half away", 35, "-2.005", {"", "", "", "", ""}, 2, 2, false, false, false, false, "", 2, true, "-2.01", {"", "", "-2.01", "", ""}, false},
        {"amount negative, specific, no qty", 35, "-10", {"0", "", "", "", ""}, 2, 2, false, true, true, false, "", 1, false, "-10", {"0", "", "-10", "", ""}, false},
        {"amount negative, specific", 35, "-10", {"2", "", "", "", ""}, 2, 2, false, true, true, false, "Y6.Qv.Kovin.00685", 1, false, "-10", {"2", "", "-10", "", ""}, false},
        {"amount negative, never negative", 35, "-10", {"2", "", "", "", ""}, 2, 2, false, false, true, false, "Y6.Qv.Kovin.00696", 1, false, "-10", {"2", "", "-10", "", ""}, false},
        {"standard cost kept as typed", 89, "1.234", {"", "", "", "", ""}, 2, 2, false, false, false, false, "", -1, true, "1.234", {"", "", "", "", ""}, false},
        {"standard cost letters", 90, "1a", {"", "", "", "", ""}, 2, 2, false, false, false, false, "Y6.Qv.Kovin.00181", 1, false, "1a", {"", "", "", "", ""}, false},
    };
    for (const MoneyCase &t : cases) {
        // hasInventory is left at its default for all table rows, which lets the rules run; the
        // case after the loop switches it off.
        qc::MoneyInput in;
        in.col = t.col;
        in.newText = QString::fromLatin1(t.typed);
        // The edited cell still holds its old text here and the new text travels in newText, so a
        // rule can see both.
        in.cells = t.before;
        in.quanDec = t.quanDec;
        in.priceDec = t.priceDec;
        in.planned = t.planned;
        in.specific = t.specific;
        in.noNegative = t.noNegative;
        in.savedRow = t.saved;
        const qc::MoneyResult r = qc::applyMoneyRule(in);
        SCOPED_TRACE(t.name);
        // Qt treats a null and an empty QString as equal, so "" in the table matches a result
        // without a message.
        EXPECT_EQ(r.messageKey, QString::fromLatin1(t.key));
        EXPECT_EQ(r.answer, t.answer);
        EXPECT_EQ(r.totals, t.totals);
        EXPECT_EQ(r.newText, QString::fromLatin1(t.newText));
        // Only a message together with answer 1 skips the cells, so the after column of such rows
        // is not checked. The refusal without a message and the missing planned price with answer
        // -1 are still compared cell by cell.
        if (!r.messageKey.isEmpty() && r.answer == 1) continue;  // a refusal leaves the cells to the grid
        EXPECT_EQ(r.cells.qty, t.after.qty);
        EXPECT_EQ(r.cells.cost, t.after.cost);
        EXPECT_EQ(r.cells.amount, t.after.amount);
        EXPECT_EQ(r.cells.planCost, t.after.planCost);
        EXPECT_EQ(r.cells.planMoney, t.after.planMoney);
        EXPECT_EQ(r.clearDifferences, t.clearDifferences);
    }
    // Without an inventory even a plain quantity is refused, and the typed 5 is emptied instead of
    // being left in the cell for correction.
    qc::MoneyInput noInv;
    noInv.col = qc::ColQuantity;
    noInv.newText = "5";
    noInv.hasInventory = false;
    const qc::MoneyResult r = qc::applyMoneyRule(noInv);
    EXPECT_EQ(r.messageKey, "Y6.Qv.Kovin.00678");
    EXPECT_EQ(r.newText, "");
    EXPECT_FALSE(r.totals);
    // a leading number that is no value: a division by zero is an error, not a silent zero
    qc::MoneyInput zero;
    zero.col = qc::ColAmount;
    zero.newText = "10";
    // By the readings tested above, "5x" has the leading number 5 but the value 0, so it can pass
    // for a quantity and still be a zero divisor.
    zero.cells.qty = "5x";
    EXPECT_THROW(qc::applyMoneyRule(zero), db::DbError);
}

// ---- with a database ---------------------------------------------------------------------------

class QcCellLogicDb : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::fresh();
        // The inventories below carry unit code 01 by default; the look-up is expected to return
        // the unit's name, not this code.
        testdb::insert(c(), "ComputationUnit", {{"cComunitCode", "01"}, {"cComUnitName", "吨"}});
        auto inv = [&](const char *code, const char *name, std::initializer_list<std::pair<const char *, QVariant>> more = {}) {
            testdb::Row f{{"cInvCode", QString::fromUtf8(code)}, {"cInvName", QString::fromUtf8(name)},
                                                  {"cComunitCode", "01"}, {"cValueType", "全月平均法"}, {"cInvCCode", "0101"}};
            // An extra column replaces the default of the same name in place, so no column is
            // given twice to the insert: A%B gets class 02 instead of 0101. The comparison is
            // case-sensitive, so a column must be spelled as in the defaults to replace one.
            for (const auto &[k, v] : more) {
                auto same = std::find_if(f.begin(), f.end(), [&](const auto &p) { return p.first == QLatin1String(k); });
                if (same != f.end()) same->second = v;
                else f.emplace_back(QString::fromLatin1(k), v);
            }
            testdb::insert(c(), "Inventory", f);
        };
        inv("001", "钢板");
        inv("0011", "钢管", {{"cInvAddCode", "X-1"}, {"iInvSPrice", 4.85}, {"cMassUnit", "2"}, {"iMassDate", 24}});
        inv("0012", "圆钢", {{"cInvMnemCode", "YG"}});
        inv("A%B", "百分", {{"cInvCCode", "02"}});
        inv("S01", "运输", {{"bService", 1}});
        // This end date is the login date itself and the next one is a day later, so the pair pins
        // the boundary: ended on the day is already unusable.
        inv("E01", "旧钢板", {{"dEDate", "2024-03-15"}});
        inv("E02", "新钢板", {{"dEDate", "2024-03-16"}});
        // The only inventory valued at planned price. Its three user-defined items are an integer,
        // a fraction and a date, to show how each type is turned into text.
        inv("P01", "轴承", {{"cValueType", "计划价法"}, {"cInvDefine11", 7}, {"cInvDefine13", 1.5}, {"cInvDefine15", "2024-02-01"}});
    }
    db::Connection &c() { return *d.conn; }
    // Keeps the order of the records, so the comparisons below check the sorting of a search as
    // well as its hits.
    QStringList codes(const QVector<qc::InvRecord> &rs) {
        QStringList out;
        for (const auto &r : rs) out << r.code;
        return out;
    }
    // Serves as the login date in all searches; the end dates of E01 and E02 are set around it and
    // must move with it.
    const QDate day{2024, 3, 15};
    testdb::Database d;
};

TEST_F(QcCellLogicDb, InventorySearchIsLiteralPrefixAndUsableOnly) {
    EXPECT_EQ(codes(qc::SearchInventories(c(), " 001 ", day)), QStringList({"001", "0011", "0012"}));
    // Narrowing keeps the records whose code begins with the text. All three codes begin with 001,
    // so none is dropped.
    EXPECT_EQ(codes(qc::NarrowToCodePrefix(qc::SearchInventories(c(), "001", day), "001")), QStringList({"001", "0011", "0012"}));
    EXPECT_EQ(codes(qc::SearchInventories(c(), "圆", day)), QStringList({"0012"}));  // a name's beginning
    EXPECT_EQ(codes(qc::SearchInventories(c(), "yg", day)), QStringList({"0012"}));  // mnemonic, any case
    EXPECT_EQ(codes(qc::SearchInventories(c(), "x-", day)), QStringList({"0011"}));  // add code
    EXPECT_EQ(codes(qc::SearchInventories(c(), "%", day)), QStringList());           // no wildcard
    EXPECT_EQ(codes(qc::SearchInventories(c(), "A%", day)), QStringList({"A%B"}));
    EXPECT_EQ(codes(qc::SearchInventories(c(), "_", day)), QStringList());
    // a service, or one ended on or before the login date, is never found
    EXPECT_EQ(codes(qc::SearchInventories(c(), "S01", day)), QStringList());
    EXPECT_EQ(codes(qc::SearchInventories(c(), "E0", day)), QStringList({"E02"}));
    EXPECT_FALSE(qc::FindInventory(c(), "E01", day));
    // several names begin with the text, no code does: all of them stay
    EXPECT_EQ(codes(qc::NarrowToCodePrefix(qc::SearchInventories(c(), "钢", day), "钢")), QStringList({"001", "0011"}));

    const auto r = qc::FindInventory(c(), " 0011 ", day);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->unit, "吨");
    // The price comes as a QVariant and goes through Decimal, so the check doesn't depend on how
    // the driver delivers or prints the number.
    EXPECT_EQ(db::Decimal::fromVariant(r->salePrice).toString(2), "4.85");
    EXPECT_EQ(r->massUnit.toString(), "2");
    // An inventory without a price keeps a null, which a caller can tell from a price of zero.
    EXPECT_TRUE(qc::FindInventory(c(), "001", day)->salePrice.isNull());
    const auto p = qc::FindInventory(c(), "P01", day);
    ASSERT_TRUE(p);
    // defines counts from zero, so cInvDefine11 is entry 10. The integer comes back without
    // decimals, the fraction in the next check with six.
    EXPECT_EQ(p->defines.value(10), "7");
    EXPECT_EQ(p->defines.value(12), "1.500000");
    EXPECT_EQ(p->defines.value(14), "2024-02-01");
}

TEST_F(QcCellLogicDb, PlannedCostOfTheMostSpecificCombination) {
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 10}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 12}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"cFree3", "L"}, {"fInvRCost", 13.5}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "蓝"}, {"fInvRCost", QVariant()}});
    // Only the first and third free items vary. The array also counts from zero, so cFree1 is slot
    // 0 and cFree3 slot 2; the other slots stay empty.
    auto cost = [&](const char *f1, const char *f3) {
        std::array<QString, 10> free;
        free[0] = QString::fromUtf8(f1);
        free[2] = QString::fromUtf8(f3);
        const auto v = qc::PlannedCostOf(c(), "P01", free);
        // An empty optional becomes "none", which keeps a missing planned cost apart from a cost
        // of 0.00.
        return v ? v->toString(2) : QStringLiteral("none");
    };
    EXPECT_EQ(cost("", ""), "10.00");
    EXPECT_EQ(cost("红", ""), "12.00");
    EXPECT_EQ(cost("红", "L"), "13.50");
    // The row for 蓝 matches but its cost is null, so the search goes on to the general row and
    // gives 10.
    EXPECT_EQ(cost("蓝", "L"), "10.00");  // a row without a cost is no planned cost
    EXPECT_EQ(cost("红'--", ""), "10.00");  // a quote is data
    // Removes the general row, the fallback of the checks above. 绿 has no row of its own, so
    // nothing is left to find.
    c().execute("DELETE FROM InvCheckFreeQv870 WHERE cFree1 IS NULL");
    EXPECT_EQ(cost("绿", ""), "none");
}

TEST_F(QcCellLogicDb, DefaultInventoryAccountByInventoryClassAndWarehouse) {
    // A null pointer is stored as SQL NULL, meaning that the column does not restrict the row; an
    // empty string would be a different value.
    auto head = [&](const char *cls, const char *inv, const char *wh, const char *acc) {
        testdb::insert(c(), "Qv_HeadSet", {{"cInvCCode", cls ? QVariant(QString::fromLatin1(cls)) : QVariant()},
                                           {"cInvCode", inv ? QVariant(QString::fromLatin1(inv)) : QVariant()},
                                           {"cWhCode", wh ? QVariant(QString::fromLatin1(wh)) : QVariant()},
                                           {"cInvHead", QString::fromLatin1(acc)}, {"iYear", 2024}});
    };
    // Inventory 001 is of class 0101, so a row for class 01 applies to it by prefix.
    head("01", nullptr, nullptr, "1403");
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "001", 2024), "1403");
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "001", 2025), "");  // another year's set-up
    head("0101", nullptr, nullptr, "140301");
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "001", 2024), "140301");  // the longer class prefix
    head("0101", nullptr, "W1", "140311");
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "001", 2024), "140311");  // the warehouse's own
    EXPECT_EQ(qc::DefaultInvHead(c(), "W2", "001", 2024), "140301");
    head(nullptr, "001", nullptr, "1405");
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "001", 2024), "1405");  // the inventory's own row first
    // A%B is of class 02 and has no row of its own. None of the class rows is a prefix of 02, and
    // the answer is an empty text, not an error.
    EXPECT_EQ(qc::DefaultInvHead(c(), "W1", "A%B", 2024), "");
}

// Many codes go to the database as one value: any character in a code is data, and each
// inventory comes back as the single look-up gives it, user-defined items included.
TEST_F(QcCellLogicDb, ManyInventoriesReadAsEachAlone) {
    // A quote, a backslash, a tab and a non-ASCII character: each could break or change a code if
    // the list were joined into one text without proper escaping.
    const QStringList odd{"Q\"1", "B\\2", "T\t3", "码4"};
    for (const QString &code : odd) testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", code + "n"}});
    QStringList chosen = odd;
    // " 0011 " and "0011" are the same code once trimmed and must end up as one entry.
    chosen << "001" << " 0011 " << "P01" << "S01" << "none" << "0011";
    const QHash<QString, qc::InvRecord> many = qc::FindInventories(c(), chosen, day);
    // The four odd codes plus 001, 0011 and P01 make seven.
    EXPECT_EQ(many.size(), 7);  // the service and the unknown code are none
    for (const QString &code : chosen) {
        const std::optional<qc::InvRecord> one = qc::FindInventory(c(), code, day);
        ASSERT_EQ(many.contains(code.trimmed()), one.has_value()) << code.toStdString();
        if (!one) continue;
        // The hash is const, so its operator[] returns a copy; binding it to a const reference
        // keeps that copy alive to the end of the loop body.
        const qc::InvRecord &r = many[code.trimmed()];
        // All fields go into one list, so a failure shows the whole record. Comparing as text
        // doesn't distinguish a null variant from an empty one.
        EXPECT_EQ(QStringList({r.code, r.name, r.addCode, r.std, r.unit, r.replaceItem, r.salePrice.toString(), r.valueType.toString(),
                               r.massDate.toString(), r.massUnit.toString()}) + r.defines,
                  QStringList({one->code, one->name, one->addCode, one->std, one->unit, one->replaceItem, one->salePrice.toString(),
                               one->valueType.toString(), one->massDate.toString(), one->massUnit.toString()}) + one->defines)
            << code.toStdString();
    }
    EXPECT_EQ(many["P01"].defines.value(10), "7");
    EXPECT_EQ(many["P01"].defines.value(12), "1.500000");
    EXPECT_EQ(many["P01"].defines.value(14), "2024-02-01");
    // An inventory without user-defined items still has sixteen empty entries, so the positions
    // stay valid for every record.
    EXPECT_EQ(many["001"].defines, QStringList(16));
}

// The multi-select fill reads the set-up once for all its inventories: each must get what the
// single look-up gives it.
TEST_F(QcCellLogicDb, FillSetAccountsAreThoseOfTheSingleLookUp) {
    auto head = [&](const char *cls, const char *inv, const char *wh, const char *acc, int year = 2024) {
        auto v = [](const char *t) { return t ? QVariant(QString::fromLatin1(t)) : QVariant(); };
        testdb::insert(c(), "Qv_HeadSet", {{"cInvCCode", v(cls)}, {"cInvCode", v(inv)}, {"cWhCode", v(wh)}, {"cInvHead", v(acc)}, {"iYear", year}});
    };
    // The rows are inserted in an order that matters: two of them tie in rank, and the earlier one
    // has to win. Most rows exist to lose against another for a single reason.
    head("01", nullptr, nullptr, "1403");
    head("0101", nullptr, "W2", "140312");
    head("0101", nullptr, nullptr, "140301");
    head("0101", nullptr, nullptr, "140302");  // a later row of the same rank loses
    head("010", nullptr, "W1", "14031");      // shorter than 0101 though the warehouse's own
    head("0101", nullptr, "W1", "");          // no account: never chosen
    head("0101", nullptr, "W1", "9999", 2025);
    head(nullptr, "0011", "W1", "1405");
    head("0101", "0011", nullptr, "1406");     // the inventory's own with a longer class goes first
    head(nullptr, "0012", "W3", "1407");       // another warehouse's
    head("02", "P01", "W1", "1408");
    const QStringList chosen{"001", "0011", "0012", "A%B", "P01", "E02", "S01"};
    for (const char *wh : {"W1", "W2", "W3"}) {
        qc::FillContext ctx{day, 2024, QString::fromLatin1(wh), QStringLiteral("按存货核算"), QString()};
        const qc::FillSet set = qc::LoadFillSet(c(), chosen, ctx);
        EXPECT_EQ(set.byCode.size(), 6) << wh;  // the service is no usable inventory
        // Compared with the single look-up rather than with constants, so a change to the ranking
        // in only one of the two paths fails here for some warehouse.
        for (auto it = set.byCode.cbegin(); it != set.byCode.cend(); ++it)
            EXPECT_EQ(it->account, qc::DefaultInvHead(c(), ctx.whCode, it.key(), 2024)) << wh << " " << it.key().toStdString();
    }
    // the planned cost of a row without free items, for the rows valued at planned price
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"fInvRCost", 10}});
    // A dearer row for one colour: if free items were ignored in the bulk reading, 12 could be
    // taken instead of the general 10.
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "P01"}, {"cFree1", "红"}, {"fInvRCost", 12}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "001"}, {"fInvRCost", 3}});
    qc::FillContext w1{day, 2024, QStringLiteral("W1"), QStringLiteral("按存货核算"), QString()};
    const qc::FillSet set = qc::LoadFillSet(c(), chosen, w1);
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(set.byCode.value("P01").plannedCost);
    EXPECT_EQ(set.byCode.value("P01").plannedCost->toString(2), qc::PlannedCostOf(c(), "P01", {})->toString(2));
    EXPECT_EQ(set.byCode.value("P01").valueType, "计划价法");
    // Row 1405 names the warehouse and row 1406 only the class, both for inventory 0011. The class
    // length is weighed before the warehouse, so 1406 wins.
    EXPECT_EQ(set.byCode.value("0011").account, "1406");
    // For 001 in W1 the longest class prefix is 0101. Its W1 row has no account, and the other W1
    // row for 0101 belongs to 2025. Of the two general rows 140301 came first, and 14031 loses
    // with its shorter class 010.
    EXPECT_EQ(set.byCode.value("001").account, "140301");
    // Its own row is for W3 only, so in W1 it falls back to the class rows like 001.
    EXPECT_EQ(set.byCode.value("0012").account, "140301");
    // The only row of class 02 names P01, so it doesn't serve another inventory of that class.
    EXPECT_EQ(set.byCode.value("A%B").account, "");
}

TEST_F(QcCellLogicDb, UserDefinedArchive) {
    // Returns the number it is asked for behind an H, so the expected ids show what UserDefIdOf
    // passes on: cdefine22 asks for 17 and cDefine37 for 32.
    auto cid = [](int n) { return QStringLiteral("H%1").arg(n); };
    const std::vector<std::pair<const char *, const char *>> ids = {
        {"cFree1", "20"}, {"cFree2", "21"}, {"cFree3", "28"}, {"cFree10", "35"}, {"5", "05"}, {"20", "20"},
        {"cdefine5", "H5"}, {"cdefine22", "H17"}, {"cDefine37", "H32"}, {"cdefine20", ""}, {"cFree11", ""}, {"abc", ""}};
    // The ids of free items are not consecutive: cFree2 is 21 but cFree3 is 28, running on to 35
    // for cFree10. A bare number is padded to two digits, and a field without an id gives an empty
    // text.
    for (auto [field, id] : ids) EXPECT_EQ(qc::UserDefIdOf(QString::fromLatin1(field), cid), QString::fromLatin1(id)) << field;

    testdb::insert(c(), "UserDefine", {{"cID", "28"}, {"cValue", "Red"}, {"cAlias", "R"}});
    // The alias here equals a value of item 28, so a search that ignored the item id would mix up
    // the two.
    testdb::insert(c(), "UserDefine", {{"cID", "29"}, {"cValue", "Blue"}, {"cAlias", "Red"}});
    EXPECT_EQ(qc::ArchivedValue(c(), "28", "R"), std::optional<QString>("Red"));
    EXPECT_EQ(qc::ArchivedValue(c(), "28", "Red"), std::optional<QString>("Red"));
    EXPECT_EQ(qc::ArchivedValue(c(), "29", "Red"), std::optional<QString>("Blue"));  // by alias, within its own item
    EXPECT_FALSE(qc::ArchivedValue(c(), "28", "Blue"));
    qc::AddArchivedValue(c(), "28", "Blue");
    EXPECT_EQ(qc::ArchivedValue(c(), "28", "Blue"), std::optional<QString>("Blue"));
    // One character over the limit must throw before anything is stored; the count of 2 below is
    // Red and the added Blue alone.
    EXPECT_THROW(qc::AddArchivedValue(c(), "28", QString(qc::kArchiveValueLength + 1, 'x')), db::DbError);
    EXPECT_EQ(testdb::count(c(), "UserDefine", "cID = '28'"), 2);

    testdb::insert(c(), "UserDef", {{"cID", "28"}, {"bCheckVal", 1}, {"bArchive", 0}});
    // The switch name is accepted in any case. A stored 0 and an item without a row both read as
    // false.
    EXPECT_TRUE(qc::UserDefSwitch(c(), "28", "bcheckval"));
    EXPECT_FALSE(qc::UserDefSwitch(c(), "28", "bArchive"));
    EXPECT_FALSE(qc::UserDefSwitch(c(), "99", "bCheckVal"));
}

} // namespace

// The workbench's rules without the window: amounts, the account rule of voucher type "04",
// item tables, code remarks and the guarded value look-up.
#include "TestDb.h"
#include "db/SqlHelpers.h"
#include "vouchers/PzStore.h"

#include <gtest/gtest.h>

using namespace ledgerwick;

namespace {

// Fixture for the tests that need a database. SetUp fills d and c() hands out its connection, so
// c() must not be used before SetUp has run. gtest builds a new fixture object for each test, so
// nothing held in d carries over. The pure amount and account rules use plain TEST and need none
// of this.
class PzStoreTest : public ::testing::Test {
protected:
    void SetUp() override { d = testdb::fresh(); }
    db::Connection &c() { return *d.conn; }
    testdb::Database d;
};

} // namespace

// ParseCents answers with no value for text that is not a plain number, so a caller can tell a
// refused entry from a true zero.
TEST(PzAmounts, OnlyAWholeNumberIsAnAmountRoundedHalfAwayFromZero) {
    // 1.005 is 100.5 cents and must give 101; arithmetic on a binary double can land just below
    // the half and give 100. -0.004 is -0.4 cents and becomes 0. The sixteen nines are refused
    // although their cents would still fit in a qint64, so the limit lies lower than the type's.
    struct Case { const char *text; std::optional<qint64> cents; } cases[] = {
        {"100", 10000}, {" 12.3456 ", 1235}, {"1.005", 101}, {"-1.005", -101}, {"-0.004", 0}, {".5", 50},
        {"7.", 700}, {"+3", 300}, {"", std::nullopt}, {" ", std::nullopt}, {"12abc", std::nullopt},
        {"1,000", std::nullopt}, {"1e3", std::nullopt}, {"--1", std::nullopt}, {"' OR 1=1--", std::nullopt},
        {"9999999999999999", std::nullopt},
    };
    for (const Case &k : cases) EXPECT_EQ(pz::ParseCents(QString::fromUtf8(k.text)), k.cents) << k.text;
    // The whole part of -1 cent is 0 and carries no sign, so the minus has to be written
    // separately.
    EXPECT_EQ(pz::CentsText(-1), "-0.01");
    EXPECT_EQ(pz::CentsText(123456), "1234.56");
    // Unlike ParseCents, CellCents turns text that is no amount into 0, so a sum over cells can go
    // on.
    EXPECT_EQ(pz::CellCents("abc"), 0);
}

TEST(PzAccountRule, TypeFourLinesRefuseAccountsOfTheWrongModule) {
    // The D makes these texts differ from the plain names. 税金 and 税金D are both refused below, so
    // either spelling is recognised.
    const pz::LineTypeTexts t{"税金D", "结算D", "应付D", "存货D", "差额", ""};
    // refusal is a message key, and empty means the account is allowed. For 应付D with "Jf" both
    // flags count: it is refused only with option off and jqStarted on.
    struct Case {
        const char *vouType, *lineType, *other;
        bool option, jqStarted;
        const char *refusal;
    } cases[] = {
        {"01", "税金", "Jq", false, true, ""},
        {"04", "税金", "Jf", false, false, "Y6.Qv.DORVEL.03432"},
        {"04", "税金D", "Qv", false, false, "Y6.Qv.DORVEL.03432"},
        {"04", "税金", "", false, false, ""},
        {"04", "结算D", "Jq", false, false, "Y6.Qv.DORVEL.03434"},
        {"04", "应付D", "Jf", true, true, ""},
        {"04", "应付D", "Jf", false, true, "Y6.Qv.DORVEL.03436"},
        {"04", "应付D", "Jf", false, false, ""},
        {"04", "应付D", "Jq", false, true, ""},
        {"04", "存货", "Jf", false, false, "Y6.Qv.DORVEL.03438"},
        {"04", "存货D", "Qv", false, false, ""},
        {"04", "材料差价", "Jq", false, false, "Y6.Qv.DORVEL.03441"},
        {"04", "商品差额", "Jf", false, false, "Y6.Qv.DORVEL.03441"},
        {"04", "商品差额", "jf", false, false, ""},  // the module compares case-sensitively
        {"04", "其他", "Jq", false, false, ""},
    };
    for (const Case &k : cases) {
        // The members are filled by position, and the two flags are both bool, so the compiler
        // would not notice a swap. The 应付D row with option off and jqStarted on would then fail.
        pz::AccountRuleInput in{QString::fromUtf8(k.vouType), QString::fromUtf8(k.lineType), QString::fromUtf8(k.other),
                                k.option, k.jqStarted};
        EXPECT_EQ(pz::AccountRefusal(in, t), QString::fromUtf8(k.refusal)) << k.lineType << " " << k.other;
    }
}

TEST_F(PzStoreTest, ItemTablesComeOnlyFromTheInventoryOrAKnownItemTable) {
    // Class "01" is stored as "INVENTORY" but comes back as "Inventory", so the result is the
    // program's own spelling and not the stored text. "fitemss77" shows that a name of the right
    // shape is not enough.
    for (auto [cls, table] : {std::pair{"00", "fitemss00"}, {"01", "INVENTORY"}, {"02", "Code"}, {"03", "fitemss00class"},
                              {"04", "fitemss77"}, {"05", "fitemss00; DROP TABLE Code"}})
        testdb::insert(c(), "fitem", {{"cItem_Class", cls}, {"cItem_Name", QString("类") + cls}, {"cTable", table}});
    testdb::insert(c(), "fitemss00", {{"cItemCode", "P1"}, {"cItemName", "项目一"}});
    EXPECT_EQ(pz::ItemTableOf(c(), "00"), "fitemss00");
    EXPECT_EQ(pz::ItemTableOf(c(), "01"), "Inventory");
    // "no" has no row at all and gives the same empty text as a refused table, so callers cannot
    // tell the two apart.
    for (const char *cls : {"02", "03", "04", "05", "no"}) EXPECT_EQ(pz::ItemTableOf(c(), cls), "") << cls;
    const auto item = pz::FindItem(c(), "fitemss00", "项目一");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->code, "P1");
    // The text is compared as a value. Spliced into the statement it would be true for each row
    // and return P1.
    EXPECT_FALSE(pz::FindItem(c(), "fitemss00", "' OR 1=1--"));
    EXPECT_EQ(pz::FindItemClass(c(), "类00")->code, "00");
}

TEST_F(PzStoreTest, CodeRemarksAndTheGuardedValueLookUp) {
    // With empty tables the list is empty and the single record has no value; neither call throws.
    EXPECT_TRUE(pz::AutoSetFieldInf(c()).isEmpty());
    EXPECT_FALSE(pz::AutoSetTableInf(c()));
    // len is a QVariant so that a Null length can be stored further down.
    const auto field = [&](const char *name, QVariant len, const char *defined = "0") {
        testdb::insert(c(), "autosetfieldinf", {{"cTableCode", "CodeRemark"}, {"cFieldEName", name}, {"cFieldLen", len},
                                                {"cFieldDecLen", 0}, {"isDefined", defined}, {"cArchiveName", QString("档案") + name}});
    };
    field("cDepCode", 20);
    field("cMine", 10, "1");  // user-made: not listed
    field("cVenCode", 20);
    testdb::insert(c(), "autosettableinf", {{"cTableCode", "CodeRemark"}, {"cTableEName", "Dz_CodeRemark"}, {"cTableCName", "备注"}});
    // The items go in with cVenCode first, while the fields went in with cDepCode first. The
    // result below starts with cVenCode, and its name comes from the field's cArchiveName.
    for (const char *item : {"cVenCode", "cDepCode"}) testdb::insert(c(), "dz_coderemarkitem", {{"cCode", "2202"}, {"RemarkItem", item}});
    const auto fields = pz::AutoSetFieldInf(c());
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[1].fieldEName, "cVenCode");
    EXPECT_EQ(fields[1].fieldLen, 20);
    EXPECT_EQ(pz::AutoSetTableInf(c())->cName, "备注");
    const auto items = pz::CodeRemarkItems(c(), "2202");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "档案cVenCode");
    EXPECT_TRUE(pz::CodeRemarkItems(c(), "9999").isEmpty());
    // a Null length: the error, with the fields read before it
    field("cBad", QVariant());
    QVector<pz::RemarkField> partial;
    EXPECT_THROW(pz::AutoSetFieldInf(c(), &partial), db::DbError);
    // cDepCode, cVenCode and the row whose length failed make three; cMine is left out here too.
    // The last entry must not be taken as complete.
    EXPECT_EQ(partial.size(), 3);
    EXPECT_EQ(partial[1].fieldEName, "cVenCode");

    testdb::insert(c(), "Code", {{"iYear", 2024}, {"cCode", "1001"}, {"cCode_Name", "现金"}, {"bEnd", 1}});
    EXPECT_EQ(pz::GetValue(c(), "cCode_Name", "Code", "cCode", "1001"), "现金");
    EXPECT_EQ(pz::GetValue(c(), "cCode_Name", "Code", "cCode", "' OR 1=1--"), "");
    EXPECT_EQ(pz::GetValue(c(), "cUser_Id", "Oq_UserSecret", "cUser_Id", "x"), "");  // not on the list
    // The table is allowed here, but the column name is checked as well. Names cannot be bound as
    // parameters, so a refused one gives an empty text, just like a value that is not found.
    EXPECT_EQ(pz::GetValue(c(), "cCode_Name; DROP TABLE Code", "Code", "cCode", "1001"), "");
}

TEST_F(PzStoreTest, TheLocaleFunctionFollowsTheSessionsLanguage) {
    // A language outside the known ones falls back to 2052, the id of zh-CN. Setting a new id in
    // each pass also shows that the function does not keep its first answer.
    for (auto [lang, id] : {std::pair{"en-US", 1033}, {"zh-TW", 1028}, {"zh-CN", 2052}, {"fr-FR", 2052}}) {
        db::setSessionLocaleId(c(), db::localeIdOf(QString::fromLatin1(lang)));
        EXPECT_EQ(c().scalar("SELECT UDF_GetLocaleID()").toInt(), id) << lang;
    }
}

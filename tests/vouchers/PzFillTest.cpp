// The completion of the voucher lines on a seeded lines table: each account rule with its
// precedence, names from the login year's chart, currency, digests, item class, and the tax and
// payables lines of direct-shipment purchase invoices; a failure at any statement leaves the
// session's tables as they were.
#include "Failpoint.h"
#include "Faults.h"
#include "TestDb.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "db/Catalog.h"
#include "messages/MessageService.h"
#include "suite/clsKmPub.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzLinesTable.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledgerwick;
using namespace ledgerwick::modpz;

namespace {

// Set-up rows carry this year and the session logs in with it; kYear - 1 marks rows that belong to
// another year and must not be picked. The voucher dates used further down fall in the same year.
constexpr int kYear = 2025;

QString T(const char *s) { return QString::fromUtf8(s); }
// A typed NULL for binding. It is not the same as an empty text: a line with a NULL warehouse
// takes only class-only rows, while one with an empty warehouse may take the row of any warehouse
// of the class.
QVariant null() { return QVariant(QMetaType(QMetaType::QString)); }
// Gives the text a line type carries in strCodeTypeDis according to the message service, so the
// tests that depend on it need not spell out a literal that could differ from the one the fill
// compares with.
QString caption(const char *entry) {
    return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Codetype"), T(entry), T(entry));
}

// Each test gets its own database, session and empty lines table. The usual order is set-up rows
// first, then lines, then one fill, then reads by AutoID. The helpers act on whatever `table`
// names at that moment.
class PzFill : public ::testing::Test {
protected:
    // The order matters: the old session is cleared first, then the database is opened, the
    // session is installed on its connection and given a number, and only then is the lines table
    // created. A test that resets the session midway has to repeat these last steps.
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        testsession::install(c(), kYear);
        session().strSessionNo = QStringLiteral("77");
        table = pzlines::Create(c());
        // The classes are chosen for prefix matching. X in 0102 fits set-up rows for both 01 and
        // 0102, W in 0201 fits 02 and 0201, and Y in 03 fits neither family, so it serves as the
        // item without a match.
        for (auto [code, cls] : {std::pair{"X", "0102"}, {"Y", "03"}, {"W", "0201"}})
            testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", QStringLiteral("inv ") + code}, {"cInvCCode", cls}});
    }
    // The session is global state, so it is cleared here to keep it from reaching the next test.
    // This runs before the fixture's members, and with them the database, are destroyed.
    void TearDown() override { ResetSession(); }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QString &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }

    // A line of the lines table; `more` replaces the defaults. Returns its AutoID.
    qint64 line(const char *typeDis, const char *type, testdb::Row more = {}) {
        // The defaults describe a receipt line for item X in warehouse W1 with an empty account,
        // open to the account rules and to the digest. cCode is empty rather than NULL, so a case
        // about NULL has to ask for it.
        testdb::Row r{{"cVouType", "01"},     {"cVouTypeName", T("采购入库单")}, {"cVouCode", "R1"},   {"strCodeTypeDis", T(typeDis)},
                      {"strCodeType", T(type)}, {"cCode", ""},                  {"cCodeName", ""},     {"cInvCode", "X"},
                      {"cInvName", "inv X"},  {"cWhCode", "W1"},              {"bCodeFlag", 1},      {"bCreateDegist", 1},
                      {"cDigest", ""},        {"cSource", "Sub"}};
        // Columns that have no default, such as cRdCode, cStandby or cBusType, also come in
        // through `more`.
        testdb::overrideColumns(r, more);
        testdb::insert(c(), table, r);
        // The highest AutoID is the new row only because nothing else inserts into the table
        // between the two statements.
        return c().scalar(QStringLiteral("SELECT max(AutoID) FROM ") + table).toLongLong();
    }
    // Reads a column as text, with NULL and an empty text both coming back as "". Use val where
    // the difference counts. The column name is formatted into the statement because an identifier
    // cannot be bound; the id is bound.
    QString col(qint64 id, const char *column) {
        return c().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE AutoID = ?").arg(QString::fromLatin1(column), table), {id}).toString();
    }
    // Keeps NULL apart from an empty text or a zero, which the currency and empty-choice tests
    // need.
    QVariant val(qint64 id, const char *column) {
        return c().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE AutoID = ?").arg(QString::fromLatin1(column), table), {id});
    }
    // Adds one account row for a class and a warehouse, either of which may be NULL to make the
    // row general. Account columns not listed are left out of the insert, so one row can serve one
    // line type and have nothing for another.
    void headSet(const QVariant &cls, const QVariant &wh, testdb::Row accounts, int year = kYear) {
        accounts.insert(accounts.begin(), {{"iYear", year}, {"cInvCCode", cls}, {"cWhCode", wh}});
        testdb::insert(c(), "Qv_HeadSet", accounts);
    }
    // the completion as the line build runs it
    void fill() {
        // The fill runs inside a transaction the caller opens and commits. If FillPzLines throws,
        // commit is not reached.
        db::Transaction tx(c());
        FillPzLines();
        tx.commit();
    }

    testdb::Database d;
    // Name of the lines table that line, col and val work on. Assigning a new pzlines::Create
    // result starts a further round from an empty table, after which ids from the earlier round
    // are no longer valid.
    QString table;
};

// ---------------------------------------------------------------- inventory account set-up

TEST_F(PzFill, InventoryAccountsGoThroughThreePassesAndTheMostSpecificRowWins) {
    // With this row and the next, item X in W1 fits both 01 and 0102. The expected h0102W1 shows
    // that the longer class prefix decides.
    headSet("01", "W1", {{"cInvHead", "h01W1"}});
    headSet("0102", "W1", {{"cInvHead", "h0102W1"}});
    headSet("0102", null(), {{"cInvHead", "h0102"}});
    headSet("01", "W2", {{"cInvHead", "h01W2"}});
    // A row without a class is reached by warehouse alone. It serves item Y, whose class 03 has no
    // row, and item Q, which is not in the inventory archive and so has no class at all.
    headSet(null(), "W3", {{"cInvHead", "hW3"}});
    // This row fills only cZyHead, the column of direct shipments. The reverse case is a
    // direct-shipment line in W1, whose rows fill only cInvHead: it must stay empty and not borrow
    // that column.
    headSet("0102", "W4", {{"cZyHead", "zy0102W4"}});
    // If the year were ignored, this row would win for W5 as the exact class and warehouse. The
    // line is expected to fall through to the class-only row h0102 instead.
    headSet("0102", "W5", {{"cInvHead", "old"}}, kYear - 1);
    const struct {
        const char *what;
        testdb::Row row;
        const char *account;
    } cases[] = {
        {"warehouse and class: the longer class wins", {}, "h0102W1"},
        {"no warehouse: only the class-only row", {{"cWhCode", null()}}, "h0102"},
        {"empty warehouse: any warehouse of the class", {{"cWhCode", ""}}, "h0102W1"},
        {"class without rows: warehouse-only row", {{"cInvCode", "Y"}, {"cWhCode", "W3"}}, "hW3"},
        {"no inventory archive: warehouse-only row", {{"cInvCode", "Q"}, {"cWhCode", "W3"}}, "hW3"},
        {"direct shipment takes cZyHead", {{"cWhCode", "W4"}, {"cBusType", T("直运采购")}}, "zy0102W4"},
        {"direct shipment without cZyHead stays empty", {{"cBusType", T("直运采购")}}, ""},
        {"another year's row serves no line", {{"cWhCode", "W5"}}, "h0102"},
        {"nothing matches", {{"cInvCode", "Y"}, {"cWhCode", "W9"}}, ""},
    };
    std::vector<qint64> ids;
    // All cases sit in the table together and are completed by one fill, so the test also shows
    // that a row chosen for one line does not spill over to another.
    for (const auto &cs : cases) ids.push_back(line("直接材料", "存货", cs.row));
    fill();
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(col(ids[i], "cCode"), QString::fromLatin1(cases[i].account)) << cases[i].what;
}

// The rules' choices are written together: an empty choice leaves the line to the next pass,
// and is what the line keeps when nothing else names an account; a line's own account stays.
TEST_F(PzFill, AnEmptyChoiceLeavesTheLineToTheNextPassAndOwnAccountsStay) {
    // The most specific row for X in W1 matches but names nothing, so the class-only row below has
    // to supply h0102. Stopping at the first match would leave the line empty.
    headSet("0102", "W1", {{"cInvHead", ""}});
    headSet("0102", null(), {{"cInvHead", "h0102"}});
    // The only row that fits item Y in W7, and its account is empty. The line starts with NULL and
    // must end with an empty text, whereas the same item in W9 has no matching row and keeps its
    // NULL.
    headSet("03", "W7", {{"cInvHead", ""}});
    const struct {
        const char *what;
        testdb::Row row;
        // A QVariant so that a case can tell the two outcomes apart: QVariant() stands for NULL,
        // while a QVariant holding an empty QString is not null and stands for an empty text.
        QVariant account;
    } cases[] = {
        {"empty in the first pass, named in the second", {}, T("h0102")},
        {"only an empty choice: empty, not NULL", {{"cInvCode", "Y"}, {"cWhCode", "W7"}, {"cCode", null()}}, QString()},
        {"no choice: NULL stays", {{"cInvCode", "Y"}, {"cWhCode", "W9"}, {"cCode", null()}}, QVariant()},
        {"own account stays", {{"cCode", "own"}}, T("own")},
    };
    std::vector<qint64> ids;
    for (const auto &cs : cases) ids.push_back(line("直接材料", "存货", cs.row));
    fill();
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QVariant v = val(ids[i], "cCode");
        // Nullness is compared on its own because toString gives an empty text for NULL as well,
        // so the next check alone could not tell the two apart.
        EXPECT_EQ(v.isNull(), cases[i].account.isNull());
        EXPECT_EQ(v.toString(), cases[i].account.toString());
    }
}

TEST_F(PzFill, EachTypeTakesItsColumnAndTypesWithoutRuleKeepNoAccount) {
    // One class row fills every column with a different text, so the account found on a line tells
    // which column its type was sent to.
    headSet("01", null(), {{"cOutHead", "out"}, {"cEnDispHead", "endisp"}, {"cLaborStdCostCode1", "lab1"},
                           {"cEnOmCostEDifCode", "enom"}, {"cDifHead", "dif"}, {"imaterialfeeDifCode", "upd"}, {"cInvHead", "inv"}});
    // The rule is chosen by strCodeTypeDis. The case with both texts 存货 stays empty although
    // cInvHead is filled, and "直接材料 " with a trailing blank is not taken for 直接材料. For 发出商品 the
    // business type 委托代销 switches from cOutHead to cEnDispHead.
    const struct {
        const char *typeDis, *type, *account;
        testdb::Row row;
    } cases[] = {
        {"发出商品", "发出商品", "out", {}},
        {"发出商品", "发出商品", "endisp", {{"cBusType", T("委托代销")}}},
        {"发出商品-人工标准", "人工费用", "lab1", {}},
        {"分期收款发出商品人工费用", "人工费用", "lab1", {}},
        {"委托代销-委外加工费差异", "x", "enom", {}},
        {"材料更新量差", "x", "dif", {}},
        {"材料更新价差", "x", "upd", {}},
        {"存货", "存货", "", {}},
        {"对方", "对方", "", {}},
        {"折扣", "折扣", "", {}},
        {"直接材料 ", "存货", "", {}},
    };
    std::vector<qint64> ids;
    for (const auto &cs : cases) ids.push_back(line(cs.typeDis, cs.type, cs.row));
    fill();
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(col(ids[i], "cCode"), QString::fromLatin1(cases[i].account)) << cases[i].typeDis;
}

TEST_F(PzFill, PriceDifferencesFollowTheCostingOption) {
    // These accounts compete with those in bw_CO_InvCCode below; the texts begin with head or bw,
    // so a result shows which table it came from.
    headSet("01", null(), {{"imaterialfeeDifCode", "head-prc"}, {"fOmCostEDifCode", "head-om"}});
    for (auto [cls, prc, om] : {std::tuple{"01", "bw-prc-01", "bw-om-01"}, {"0102", "bw-prc-0102", "bw-om-0102"}})
        testdb::insert(c(), "bw_CO_InvCCode",
                       {{"cInvCCode", cls}, {"cType", "1"}, {"iYear", kYear}, {"cInvPrcDifCode", prc}, {"cOMCostDifCode", om}, {"cInvVerDifCode", "ver"}});
    // Same class and year but cType 2. If the type were not checked, "type2" could turn up as the
    // price difference account.
    testdb::insert(c(), "bw_CO_InvCCode", {{"cInvCCode", "0102"}, {"cType", "2"}, {"iYear", kYear}, {"cInvPrcDifCode", "type2"}});
    // Option "0" takes the accounts from bw_CO_InvCCode, again with class 0102 ahead of 01. Both
    // "1" and an empty option take them from Qv_HeadSet.
    for (auto [option, prc, om] : {std::tuple{"0", "bw-prc-0102", "bw-om-0102"}, {"1", "head-prc", "head-om"}, {"", "head-prc", "head-om"}}) {
        setOption("Kj", "iCyFtMethod", QString::fromLatin1(option));
        table = pzlines::Create(c());
        // The third line, 材料更新差异, does not depend on the option: it is expected to take
        // cInvVerDifCode in all three rounds.
        const qint64 p = line("材料价差", "材料价差"), o = line("委外加工费差异", "x"), v = line("材料更新差异", "x");
        fill();
        EXPECT_EQ(col(p, "cCode"), QString::fromLatin1(prc)) << option;
        EXPECT_EQ(col(o, "cCode"), QString::fromLatin1(om)) << option;
        EXPECT_EQ(col(v, "cCode"), QStringLiteral("ver")) << option;
    }
}

// ---------------------------------------------------------------- counter accounts

TEST_F(PzFill, CounterAccountsRankTheSevenColumnsThenTheKey) {
    // Adds a counter account row for the login year. A column that is not listed puts no condition
    // on the line. The row is taken by value, so putting the year in front changes only the copy.
    auto opp = [&](testdb::Row r) {
        r.insert(r.begin(), {"iYear", kYear});
        testdb::insert(c(), "Qv_OppHead", r);
    };
    opp({{"cRdCode", "R1"}, {"cOppHead", "by-rd"}});
    opp({{"cInvCCode", "01"}, {"cOppHead", "by-class"}});
    // Every column a row names has to fit. Class 0102 is longer than 01, but this row also asks
    // for department D9, so a line without that department falls back to by-class.
    opp({{"cInvCCode", "0102"}, {"cOppHead", "by-longer-class"}, {"cDepCode", "D9"}});
    opp({{"cDepCode", "D1"}, {"cOppHead", "dep-first"}});
    // Has the same conditions as the row before it, so only the key can decide, and the later row
    // is expected. Item Y is used for that case because its class 03 keeps the class rows out.
    opp({{"cDepCode", "D1"}, {"cOppHead", "dep-later"}});
    opp({{"cRdCode", "R1"}, {"cItemCode", "I1"}, {"cOppHead", "rd-item"}});
    // Fits category R1 just as the first row does and has a later key, but its cOppHead is NULL.
    // The plain counter line must still get by-rd, while the price difference counter line reads
    // cOPriceCode here and gets "price".
    opp({{"cRdCode", "R1"}, {"cOppHead", null()}, {"cOPriceCode", "price"}});
    // Category R1 wins over class 01 when both fit, and R1 together with item I1 wins over R1
    // alone. A stand-by text of "x" leaves the account empty even though R1 would fit.
    const struct {
        const char *what;
        testdb::Row row;
        const char *account;
    } cases[] = {
        {"category beats class", {{"cRdCode", "R1"}}, "by-rd"},
        {"class when no category matches", {{"cRdCode", "R2"}}, "by-class"},
        {"longer class needs its department", {{"cRdCode", "R2"}, {"cDepCode", "D9"}}, "by-longer-class"},
        {"a named item beats the bare category", {{"cRdCode", "R1"}, {"cItemCode", "I1"}}, "rd-item"},
        {"equal rows: the later key", {{"cInvCode", "Y"}, {"cDepCode", "D1"}}, "dep-later"},
        {"a stand-by text keeps the line out", {{"cRdCode", "R1"}, {"cStandby", "x"}}, ""},
        {"no match", {{"cInvCode", "Y"}}, ""},
    };
    std::vector<qint64> ids;
    for (const auto &cs : cases) ids.push_back(line("直接材料对方", "对方", cs.row));
    const qint64 price = line("材料价差对方", "对方", {{"cRdCode", "R1"}});
    fill();
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(col(ids[i], "cCode"), QString::fromLatin1(cases[i].account)) << cases[i].what;
    EXPECT_EQ(col(price, "cCode"), QStringLiteral("price"));
    // The name is rebuilt from the base constant and the session, so this looks for the very work
    // table this session would have used and expects it gone once the fill is done.
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kCodeRefBase))));
}

// ---------------------------------------------------------------- other set-ups

TEST_F(PzFill, ProvisionsComeFirstSoTheirCounterLinesTakeTheExpenseAccount) {
    // This row also fits the two counter lines of item X and of the plain line, since they are all
    // 直接材料. Only the order of the rules keeps inv-head off the provision's counter line.
    headSet("01", null(), {{"cInvHead", "inv-head"}});
    // Item X has both a row by item and a row by class 01, and the item row is expected to win.
    // Item W has only its class row and so shows the fallback.
    testdb::insert(c(), "Qv_DecReadyHead", {{"iYear", kYear}, {"cInvCode", "X"}, {"cDecHead", "dec-X"}, {"cFyHead", "fy-X"}});
    testdb::insert(c(), "Qv_DecReadyHead", {{"iYear", kYear}, {"cInvCCode", "01"}, {"cDecHead", "dec-01"}, {"cFyHead", "fy-01"}});
    testdb::insert(c(), "Qv_DecReadyHead", {{"iYear", kYear}, {"cInvCCode", "0201"}, {"cDecHead", "dec-0201"}, {"cFyHead", "fy-0201"}});
    // "直接材料" sorts before the provision caption; the provision rule must still go first
    const qint64 counterX = line("直接材料", "对方", {{"cStandby", T("计提")}, {"cVouType", "47"}});
    // Keeps the default voucher type, unlike the line above, so the stand-by text 计提 by itself is
    // enough to bring a counter line under the provision rule.
    const qint64 counterW = line("直接材料", "对方", {{"cStandby", T("计提")}, {"cInvCode", "W"}});
    // The byte array behind constData lives until the end of this statement. That is long enough,
    // because line copies the text into a QString before it returns.
    const qint64 ownX = line(caption("计提").toUtf8().constData(), "计提");
    const qint64 ownW = line(caption("计提").toUtf8().constData(), "计提", {{"cInvCode", "W"}});
    // The control line: the same type text without the stand-by text, which must still get the
    // ordinary inventory account.
    const qint64 plain = line("直接材料", "存货");
    fill();
    EXPECT_EQ(col(counterX, "cCode"), QStringLiteral("fy-X"));
    EXPECT_EQ(col(counterW, "cCode"), QStringLiteral("fy-0201"));
    EXPECT_EQ(col(ownX, "cCode"), QStringLiteral("dec-X"));
    EXPECT_EQ(col(ownW, "cCode"), QStringLiteral("dec-0201"));
    EXPECT_EQ(col(plain, "cCode"), QStringLiteral("inv-head"));
    // no kept-accounts table outlives the fill
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kCodeRefBase))));
}

TEST_F(PzFill, SettlementWastageOtherAccountAndExportRefundRules) {
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"cexch_name", T("美元")}, {"ccode", "ss-usd"}, {"cflag", "Jq"}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"cexch_name", T("人民币")}, {"ccode", "ss-rmb"}, {"cflag", "Jq"}, {"iyear", kYear}});
    // Matches the settlement line in style, currency and year and differs only in cflag, so
    // ss-other on the line would mean the flag was not checked.
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"cexch_name", T("人民币")}, {"ccode", "ss-other"}, {"cflag", "Ar"}, {"iyear", kYear}});
    testdb::insert(c(), "Wastage_sub", {{"CWSTCode", "01"}, {"iYear", kYear}, {"CCode", "waste"}});
    // This set-up has one account per year and no item or class, so the 进项税转出 line needs nothing
    // but its type to match.
    testdb::insert(c(), "Qv_OtherAcountSet", {{"iYear", kYear}, {"cInTaxKm", "intax"}});
    testdb::insert(c(), "Qv_DrawbakTaxSet", {{"iYear", kYear}, {"cInvCode", "X"}, {"cDrawbackTaxCode", "db-X"}});
    // Reaches item W through the prefix 02 of its class 0201, while X is served by the row that
    // names the item itself.
    testdb::insert(c(), "Qv_DrawbakTaxSet", {{"iYear", kYear}, {"cInvCCode", "02"}, {"cDrawbackTaxCode", "db-02"}});
    // For a settlement line cStandby holds the settlement style and cStandby2 the currency. Both
    // have to match: the next line has the right currency but style 2, which has no row, and stays
    // empty.
    const qint64 settle = line("结算", "结算", {{"cStandby", "1"}, {"cStandby2", T("人民币")}});
    const qint64 settleNone = line("结算", "结算", {{"cStandby", "2"}, {"cStandby2", T("人民币")}});
    // Here the same column cStandby holds the wastage code that is looked up in CWSTCode.
    const qint64 waste = line("损耗", "损耗", {{"cStandby", "01"}});
    const qint64 intax = line("进项税转出", "进项税转出");
    const qint64 refundX = line("应收出口退税", "应收出口退税");
    const qint64 refundW = line("应收出口退税", "应收出口退税", {{"cInvCode", "W"}});
    fill();
    EXPECT_EQ(col(settle, "cCode"), QStringLiteral("ss-rmb"));
    EXPECT_EQ(col(settleNone, "cCode"), QString());
    EXPECT_EQ(col(waste, "cCode"), QStringLiteral("waste"));
    EXPECT_EQ(col(intax, "cCode"), QStringLiteral("intax"));
    EXPECT_EQ(col(refundX, "cCode"), QStringLiteral("db-X"));
    EXPECT_EQ(col(refundW, "cCode"), QStringLiteral("db-02"));
}

TEST_F(PzFill, FreightFollowsThePurchaseBasisAndAnEmptyBasisMatchesNothing) {
    // iTag says what ckeycode holds, with 2 for an item code and 1 for a class code, and the
    // purchase basis selects between them. With basis 2 item X gets fr-inv; with basis 1 it gets
    // fr-0102, the longer of its two classes.
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "X"}, {"cinpcode1", "fr-inv"}, {"cflag", "Jq"}, {"iTag", 2}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "0102"}, {"cinpcode1", "fr-0102"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode1", "fr-01"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    // Class 02 would fit item W and the tag equals basis 3, yet W is expected to stay empty in
    // that round: a basis other than 1 or 2 finds no freight account.
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "02"}, {"cinpcode1", "fr-02-tag3"}, {"cflag", "Jq"}, {"iTag", 3}, {"iyear", kYear}});
    for (auto [basis, forX, forW] : {std::tuple{"2", "fr-inv", ""}, {"1", "fr-0102", ""}, {"3", "", ""}, {"", "", ""}}) {
        ResetSession();  // the basis is read once per session
        testsession::install(c(), kYear);
        // The reset cleared the number as well, so it is set again before the lines table is
        // created.
        session().strSessionNo = QStringLiteral("77");
        // Removes the existing row, including the one from the previous round, so that the row
        // inserted next is the only one for this option.
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cName = 'iSetPurBasis'"));
        // For the empty basis the value is NULL and the default an empty text, so neither of them
        // can supply 1 or 2.
        testdb::insert(c(), "AccInformation", {{"cSysID", "Jq"}, {"cName", "iSetPurBasis"}, {"cValue", *basis ? QVariant(basis) : null()},
                                               {"cDefault", *basis ? QVariant() : QVariant("")}});
        table = pzlines::Create(c());
        const qint64 x = line("运费", "运费"), w = line("运费", "运费", {{"cInvCode", "W"}});
        fill();
        EXPECT_EQ(col(x, "cCode"), QString::fromLatin1(forX)) << basis;
        EXPECT_EQ(col(w, "cCode"), QString::fromLatin1(forW)) << basis;
    }
}

TEST_F(PzFill, APurchaseBasisChangedBetweenTwoFillsHoldsForTheSecond) {
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "X"}, {"cinpcode1", "fr-inv"}, {"cflag", "Jq"}, {"iTag", 2}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "0102"}, {"cinpcode1", "fr-0102"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    // Here the session stays as it is between the rounds and only the stored option changes. The
    // second fill has to go by basis 1 and give fr-0102; fr-inv would mean it still used the first
    // round's value.
    for (auto [basis, forX] : {std::pair{"2", "fr-inv"}, {"1", "fr-0102"}}) {
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cName = 'iSetPurBasis'"));
        testdb::insert(c(), "AccInformation", {{"cSysID", "Jq"}, {"cName", "iSetPurBasis"}, {"cValue", basis}});
        table = pzlines::Create(c());
        const qint64 x = line("运费", "运费");
        fill();
        EXPECT_EQ(col(x, "cCode"), QString::fromLatin1(forX)) << basis;
    }
}

TEST_F(PzFill, PayablesAccountsComeFromTheComponentAndAFalseAnswerLeavesNone) {
    testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVenName", "v1"}, {"cVCCode", "0101"}});
    testdb::insert(c(), "Vendor", {{"cVenCode", "V2"}, {"cVenName", "v2"}, {"cVCCode", "02"}});
    // Vendor V1 has class 0101 and is reached through the class row 01, tag 1. V2 is reached
    // through the row with its own code, tag 2.
    testdb::insert(c(), "Jq_CtrlCode", {{"ckeycode", "01"}, {"cctrlcode", "ap-01"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_CtrlCode", {{"ckeycode", "V2"}, {"cctrlcode", "ap-V2"}, {"cflag", "Jq"}, {"iTag", 2}, {"iyear", kYear}});
    // Tax lines read cinpcode2 by item class. X fits 01 and gets tax-01, while Y in class 03 has
    // no row and stays empty.
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode2", "tax-01"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    const qint64 ap1 = line("应付", "应付", {{"cVenCode", "V1"}});
    const qint64 ap2 = line("应付", "应付", {{"cVenCode", "V2"}});
    const qint64 tax = line("税金", "税金");
    const qint64 taxY = line("税金", "税金", {{"cInvCode", "Y"}});
    fill();
    EXPECT_EQ(col(ap1, "cCode"), QStringLiteral("ap-01"));
    EXPECT_EQ(col(ap2, "cCode"), QStringLiteral("ap-V2"));
    EXPECT_EQ(col(tax, "cCode"), QStringLiteral("tax-01"));
    EXPECT_EQ(col(taxY, "cCode"), QString());
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kPayablesCodeBase))));

    table = pzlines::Create(c());
    // V2 just received ap-V2 from the same set-up, so an empty account in this round can only come
    // from the armed fault.
    const qint64 refused = line("应付", "应付", {{"cVenCode", "V2"}});
    testfaults::FailOnce faults;
    faults.arm(host::kFaultAccountCodes);
    db::Transaction tx(c());
    // Calls the rule for one line type directly, with the caption as its argument, rather than the
    // whole fill. The refusal must not throw, since the transaction is still committed afterwards.
    SetCodeByLineType(caption("应付"));
    tx.commit();
    EXPECT_EQ(col(refused, "cCode"), QString());
    // The work table has to be dropped on the refused path too, not only after a successful
    // answer.
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kPayablesCodeBase))));
}

// ---------------------------------------------------------------- names, item class

TEST_F(PzFill, NamesComeFromTheLoginYearsChartAndItemClassFollowsTheAccount) {
    // Account 1403 exists in both years under different names, and 1405 exists only in the year
    // before, where it is itemised. A lookup that ignored the year would give 1405 a name and
    // class ch; the line is expected to keep class 98 and item P1 with no name.
    for (auto [year, code, name, item] : {std::tuple{kYear, "1403", "原材料", "ch"}, {kYear - 1, "1403", "旧名", ""},
                                          {kYear - 1, "1405", "只在去年", "ch"}, {kYear, "2221", "应交税费", "ch"},
                                          {kYear, "5001", "生产成本", ""}})
        testdb::insert(c(), "Code", {{"iYear", year}, {"cCode", code}, {"cCode_Name", T(name)}, {"bItem", *item ? 1 : 0},
                                     {"cAss_Item", *item ? QVariant(item) : QVariant()}});
    const QString chName = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00070"));
    // An account itemised by ch replaces class 98 and item P1 with ch and the inventory code X,
    // but a 税金 line keeps its own pair. A line that is already ch keeps an item it has, and takes
    // X only when the item is empty.
    const struct {
        const char *what, *type, *code, *itemClass, *itemCode;
        const char *name, *expClass, *expItem;
    } cases[] = {
        {"account with class ch, other item class", "存货", "1403", "98", "P1", "原材料", "ch", "X"},
        {"tax line keeps its item", "税金", "2221", "98", "P1", "应交税费", "98", "P1"},
        {"already ch with item keeps it", "存货", "5001", "ch", "X2", "生产成本", "ch", "X2"},
        {"already ch without item takes the inventory", "存货", "5001", "ch", "", "生产成本", "ch", "X"},
        {"account only in another year's chart", "存货", "1405", "98", "P1", "", "98", "P1"},
        {"no account", "存货", "", "", "", "", "", ""},
    };
    std::vector<qint64> ids;
    for (const auto &cs : cases)
        ids.push_back(line("x", cs.type, {{"cItemClass", T(cs.itemClass)}, {"cItemCode", T(cs.itemCode)}, {"cItemName", "item"}}));
    // The type text "x" has no account rule, so the accounts written here reach the name and item
    // class steps unchanged.
    for (size_t i = 0; i < ids.size(); ++i)
        c().execute(QStringLiteral("UPDATE %1 SET cCode = ? WHERE AutoID = ?").arg(table), {QString::fromLatin1(cases[i].code), ids[i]});
    fill();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(col(ids[i], "cCodeName"), T(cases[i].name)) << cases[i].what;
        EXPECT_EQ(col(ids[i], "cItemClass"), T(cases[i].expClass)) << cases[i].what;
        EXPECT_EQ(col(ids[i], "cItemCode"), T(cases[i].expItem)) << cases[i].what;
        // The class name is checked only where the class ends up as ch, the one class whose name
        // the test looks up.
        if (QString::fromLatin1(cases[i].expClass) == QLatin1String("ch")) {
            EXPECT_EQ(col(ids[i], "cItemClassName"), chName) << cases[i].what;
        }
    }
}

// ---------------------------------------------------------------- currency

TEST_F(PzFill, CurrencyOfEstimatesSettlementsAndAdjustments) {
    auto sub = [&](testdb::Row r) {
        testdb::insert(c(), "Qv_Subsidiary", r);
        return c().scalar(QStringLiteral("SELECT max(AutoID) FROM Qv_Subsidiary")).toLongLong();
    };
    // Inserts a row and returns its new key, which the next document in the chain refers to. The
    // parameter `table` hides the fixture's member of the same name inside the lambda.
    auto returning = [&](const char *table, const char *key, testdb::Row r) {
        testdb::insert(c(), QString::fromLatin1(table), r);
        return c().scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(QString::fromLatin1(key), QString::fromLatin1(table))).toLongLong();
    };
    const qint64 rd = returning("RdRecord01", "ID", {{"cExch_Name", T("人民币")}, {"iExchRate", 1}});
    // The receipt line is 10 pieces at 50, so 500 in its own currency. The adjustment lines below
    // are measured against these figures.
    const qint64 rds = returning("RdRecords01", "AutoID", {{"ID", rd}, {"iOriMoney", 500}, {"iQuantity", 10}, {"iOriCost", 50}});
    const qint64 inv = returning("PurBillVouch", "PBVID", {{"cExch_Name", T("美元")}, {"cExchRate", 7.2}});
    // Links the invoice line to the receipt line. Its 120 is in the invoice's currency, 美元 at 7.2.
    const qint64 invLine = returning("PurBillVouchs", "ID", {{"PBVID", inv}, {"RdsID", rds}, {"iOriMoney", 120}});
    // Flag 1 makes this ledger row an estimate, which takes its currency from the receipt. The
    // next row refers to the same receipt line with flag 0 and takes currency and rate from the
    // invoice.
    const qint64 estimate = sub({{"ID", rds}, {"iYear", kYear}, {"bFlag", 1}});
    const qint64 settled = sub({{"ID", rds}, {"iYear", kYear}, {"bFlag", 0}});
    qint64 adjust[2];
    for (int i = 0; i < 2; ++i) {
        const qint64 head = returning("PurSettleVouch", "PSVID", {{"cBusType", "01"}});
        // The two settlement lines differ only in quantity: 10 covers the whole receipt line and 4
        // only part of it.
        const qint64 sline = returning("PurSettleVouchs", "ID", {{"PSVID", head}, {"iRdsID", rds}, {"cUpSoType", "01"}, {"iBsID", invLine},
                                                                 {"iSVQuantity", i == 0 ? 10 : 4}});
        adjust[i] = sub({{"ID", rds}, {"iYear", kYear}, {"psvsid", sline}});
    }
    auto credit = [&](qint64 subId, testdb::Row more) {
        testdb::Row r{{"iQvSubID", subId}, {"iRdsID", rds}, {"bCodeFlag", 2}, {"cBusType", T("普通采购")}};
        // The caller's columns go at the end, so cBusType can be in the list twice, with the
        // caller's value last.
        r.insert(r.end(), more.begin(), more.end());
        return line("应付暂估", "对方", r);
    };
    const qint64 lEstimate = credit(estimate, {{"iCreditPrice", 500}});
    const qint64 lSettled = credit(settled, {{"iCreditPrice", 720}});
    // A debit line on the settled ledger row that already has a currency. The fill must leave it
    // alone, although the credit line on the same ledger row is given 美元.
    const qint64 lDebit = line("直接材料", "存货", {{"iQvSubID", settled}, {"iRdsID", rds}, {"iDebitPrice", 720}, {"cMoneyType", "kept"}});
    const qint64 lWhole = credit(adjust[0], {{"cVouType", "20"}, {"cBusType", T("暂估报销")}, {"iCreditPrice", 30}});
    const qint64 lPart = credit(adjust[1], {{"cVouType", "20"}, {"cBusType", T("暂估报销")}, {"iCreditPrice", 30}});
    fill();
    EXPECT_EQ(col(lEstimate, "cMoneyType"), T("人民币"));
    // With the receipt in 人民币 only the currency name is written; rate and foreign amount stay
    // NULL. That is why val is used here, as col would show the same "" for an empty text.
    EXPECT_TRUE(val(lEstimate, "iRate").isNull());
    EXPECT_TRUE(val(lEstimate, "iForMoney").isNull());
    EXPECT_EQ(col(lSettled, "cMoneyType"), T("美元"));
    EXPECT_DOUBLE_EQ(val(lSettled, "iRate").toDouble(), 7.2);
    // The credit of 720 divided by the invoice rate 7.2 gives 100.
    EXPECT_DOUBLE_EQ(val(lSettled, "iForMoney").toDouble(), 100);
    EXPECT_EQ(col(lDebit, "cMoneyType"), QStringLiteral("kept"));
    // With the whole quantity settled, the invoice's 120 less the receipt's full 500 gives -380.
    // The line's own credit of 30 plays no part in the foreign amount.
    EXPECT_DOUBLE_EQ(val(lWhole, "iForMoney").toDouble(), 120 - 500);
    // With 4 of 10 pieces settled, the receipt's share is the unit cost 50 times 4, so 120 less
    // 200 gives -80.
    EXPECT_DOUBLE_EQ(val(lPart, "iForMoney").toDouble(), 120 - 50 * 4);
}

// ---------------------------------------------------------------- digests

TEST_F(PzFill, DigestsFollowTheSetUpWithBoundTextsAndFallBackToTheTypeName) {
    // The trailing blank is deliberate: the digest is expected to show the name without it.
    testdb::insert(c(), "WareHouse", {{"cWhCode", "W1"}, {"cWhName", T("原料仓 ")}});
    // Writes the digest fields of one voucher kind, numbered from 1 in the order given, which is
    // the order they take in the digest.
    auto set = [&](const char *kind, QStringList fields) {
        for (int i = 0; i < fields.size(); ++i)
            testdb::insert(c(), "Qv_DigestSet", {{"cModule", "Qv"}, {"cKind", kind}, {"iOrder", i + 1}, {"cField", fields[i]}});
    };
    // Clears the set-up that came with the database, so that only the fields listed below shape
    // the digests.
    c().execute(QStringLiteral("DELETE FROM Qv_DigestSet"));
    set("01", {"cVouchName", "cWhName", "cMemo", "nosuchcolumn", "cDigSetDefine1"});
    set("26", {"cMemo", "dVouDate"});
    set("47", {"cVouchName", "cDepName", "cDigSetDefine2"});
    // The field name is in lower case here and in mixed case in the set-up above, and the two
    // still have to meet. The text has blanks around it to be trimmed and an apostrophe that would
    // break a statement if it were pasted into the SQL.
    testdb::insert(c(), "Vx_VouchersDigestDefine", {{"cMakeType", "01"}, {"cSubID", "Qv"}, {"cField", "cdigsetdefine1"},
                                                    {"cFieldValue", T(" O'Brien ")}, {"LocaleId", LocaleId()}});
    testdb::insert(c(), "Vx_VouchersDigestDefine", {{"cMakeType", "47"}, {"cSubID", "Qv"}, {"cField", "cdigsetdefine2"},
                                                    {"cFieldValue", T("计提")}, {"LocaleId", LocaleId()}});
    const qint64 receipt = line("直接材料", "存货", {{"cMemo", ""}});
    // A memo of 70 letters with a digest of 60 expected, so this checks the cut at 60 characters.
    const qint64 sale = line("x", "x", {{"cVouType", "27"}, {"cMemo", QString(70, QLatin1Char('A'))}, {"cVouDate", "2025-03-05"}});
    // Kind 09 has no digest set-up. The line is expected to show its memo, and the next one, whose
    // memo is NULL, its voucher type name.
    const qint64 other = line("x", "x", {{"cVouType", "09"}, {"cVouTypeName", T("其他出库单")}, {"cMemo", T("备注")}});
    const qint64 noMemo = line("x", "x", {{"cVouType", "09"}, {"cVouTypeName", T("其他出库单")}, {"cMemo", null()}});
    const qint64 notBuilt = line("x", "x", {{"cVouType", "01"}, {"bCreateDegist", 0}});
    const qint64 prov = line("x", "x", {{"cVouType", "47"}, {"cVouTypeName", T("计提单")}, {"cDepName", T("财务部")}});
    // Digest building is off as on the notBuilt line, yet kind 47 is expected to be composed from
    // its set-up all the same. There is no department on this line, so that field is skipped
    // together with its separator.
    const qint64 provOff = line("x", "x", {{"cVouType", "47"}, {"cVouTypeName", T("计提单")}, {"bCreateDegist", 0}});
    // With an empty option the digests are expected to use an underscore.
    setOption("Dz", "cSepChar", "");
    fill();
    // Each field that has a value is followed by the separator, the last one included. The empty
    // memo and the unknown column leave nothing behind, not even a doubled underscore.
    EXPECT_EQ(col(receipt, "cDigest"), T("采购入库单_原料仓_O'Brien_"));
    EXPECT_EQ(col(sale, "cDigest"), QString(60, QLatin1Char('A')));
    EXPECT_EQ(col(other, "cDigest"), T("备注"));
    EXPECT_EQ(col(noMemo, "cDigest"), T("其他出库单"));
    EXPECT_EQ(col(notBuilt, "cDigest"), T("采购入库单"));
    EXPECT_EQ(col(prov, "cDigest"), T("计提单_财务部_计提_"));
    EXPECT_EQ(col(provOff, "cDigest"), T("计提单_计提_"));

    setOption("Dz", "cSepChar", "/");
    table = pzlines::Create(c());
    // Shows a separator from the option and the form of a date in a digest: 2025-03-05 becomes
    // 2025.03.05.
    const qint64 dated = line("x", "x", {{"cVouType", "26"}, {"cMemo", "S1"}, {"cVouDate", "2025-03-05"}});
    fill();
    EXPECT_EQ(col(dated, "cDigest"), T("S1/2025.03.05/"));
}

// A digest may show the line's account and its name: they are the ones this fill chose.
TEST_F(PzFill, ADigestNamingTheAccountShowsTheChosenOne) {
    headSet("01", null(), {{"cInvHead", "1403"}});
    testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", "1403"}, {"cCode_Name", T("原材料")}});
    c().execute(QStringLiteral("DELETE FROM Qv_DigestSet"));
    int order = 0;
    for (const char *f : {"cCode", "cCodeName", "cMemo"})
        testdb::insert(c(), "Qv_DigestSet", {{"cModule", "Qv"}, {"cKind", "01"}, {"iOrder", ++order}, {"cField", f}});
    const qint64 receipt = line("直接材料", "存货", {{"cMemo", "m"}});
    // The type "x" has no account rule, so account and account name stay empty and both fields
    // drop out, leaving n_. The receipt line instead gets 1403 and 原材料 in the same fill that
    // writes its digest.
    const qint64 none = line("x", "x", {{"cMemo", "n"}});
    fill();
    EXPECT_EQ(col(receipt, "cCode"), QStringLiteral("1403"));
    EXPECT_EQ(col(receipt, "cCodeName"), T("原材料"));
    EXPECT_EQ(col(receipt, "cDigest"), T("1403_原材料_m_"));
    EXPECT_EQ(col(none, "cDigest"), QStringLiteral("n_"));
}

// The completion writes every line once, yet each value is what the fills run one after the
// other give: the item class follows the account chosen in the same write, a digest shows the
// item as it stood before, and names come by their keys, none when the key is unknown.
TEST_F(PzFill, OneWriteGivesWhatTheFillsOneAfterTheOtherGive) {
    testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", "1403"}, {"cCode_Name", T("原材料")}, {"bItem", 1}, {"cAss_Item", "ch"}});
    headSet("01", null(), {{"cInvHead", "1403"}});
    testdb::insert(c(), "WareHouse", {{"cWhCode", "W1"}, {"cWhName", T("原料仓")}});
    testdb::insert(c(), "Rd_Style", {{"cRdCode", "11"}, {"cRdName", T("采购入库")}});
    c().execute(QStringLiteral("DELETE FROM Qv_DigestSet"));
    // The counter runs on over both kinds, so the only field of kind 09 has order 3. The order
    // only ranks fields within a kind and need not start at 1.
    int order = 0;
    for (auto [kind, field] : {std::pair{"01", "cWhName"}, {"01", "cItemCode"}, {"09", "cRdName"}})
        testdb::insert(c(), "Qv_DigestSet", {{"cModule", "Qv"}, {"cKind", kind}, {"iOrder", ++order}, {"cField", field}});
    setOption("Dz", "cSepChar", "");
    // In the first case account 1403 changes the item from P1 to X, yet the digest still shows P1.
    // Warehouse W9 has no name and is skipped, leaving P2_. Category 19 has no name either, and as
    // it was the only field, the digest falls back to the voucher type name.
    const struct {
        const char *what;
        testdb::Row row;
        const char *code, *name, *itemClass, *item, *digest;
    } cases[] = {
        {"chosen itemised account", {{"cItemClass", "98"}, {"cItemCode", "P1"}}, "1403", "原材料", "ch", "X", "原料仓_P1_"},
        {"unknown warehouse", {{"cWhCode", "W9"}, {"cItemCode", "P2"}}, "1403", "原材料", "ch", "X", "P2_"},
        {"receipt type by name", {{"strCodeTypeDis", "x"}, {"cVouType", "09"}, {"cRdCode", "11"}}, "", "", "", "", "采购入库_"},
        {"unknown receipt type", {{"strCodeTypeDis", "x"}, {"cVouType", "09"}, {"cRdCode", "19"}}, "", "", "", "", "采购入库单"},
    };
    // Two ways to the same result: the combined fill, and the account fill followed by the item
    // class step. In the second the item class must come last, because it looks at the account the
    // first step chose.
    const std::function<void()> roads[] = {FillPzLines, [] {
                                               FillPzAccounts();
                                               SetItemClassCh();
                                           }};
    for (const auto &road : roads) {
        // Each way starts from fresh lines; otherwise the second would find accounts and digests
        // already filled in and prove nothing.
        table = pzlines::Create(c());
        std::vector<qint64> ids;
        for (const auto &cs : cases) ids.push_back(line("直接材料", "存货", cs.row));
        db::Transaction tx(c());
        road();
        tx.commit();
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ(col(ids[i], "cCode"), T(cases[i].code));
            EXPECT_EQ(col(ids[i], "cCodeName"), T(cases[i].name));
            EXPECT_EQ(col(ids[i], "cItemClass"), T(cases[i].itemClass));
            EXPECT_EQ(col(ids[i], "cItemCode"), T(cases[i].item));
            EXPECT_EQ(col(ids[i], "cDigest"), T(cases[i].digest));
        }
    }
}

// ---------------------------------------------------------------- direct-shipment payables

class DirectPur : public PzFill {
protected:
    // The base set-up comes first because the table name and the statements below need its session
    // and connection.
    void SetUp() override {
        PzFill::SetUp();
        sel = SessionTableName(QString::fromLatin1(kSelectBillsBase));
        db::dropTableIfExists(c(), sel);
        c().execute(QStringLiteral("CREATE TABLE %1 (AutoID INTEGER, bSel INTEGER, cVouchName VARCHAR(255), cVouCode VARCHAR(40), "
                                   "cBusType VARCHAR(60), cSource VARCHAR(50), iSrcID INTEGER, iRdsID INTEGER)")
                        .arg(sel));
        // The build takes no arguments and finds the chosen bills through the table name kept in
        // the session.
        session().strSelectBillsTable = sel;
        testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVenName", "v1"}});
    }
    // An invoice with its lines (amount with tax, tax, non-deductible tax, quantity); each line
    // gets its ledger row and selection row.
    qint64 invoice(const char *code, int payment, double rate, const std::vector<std::tuple<double, double, double, double>> &lns) {
        // Amounts are given in home currency and the original ones are derived from the rate: 650
        // at 6.5 is stored as 100. A rate above 1 also makes the invoice 美元. The payment mark
        // decides whether its settlements are looked up or each line is simply payable.
        testdb::insert(c(), "PurBillVouch", {{"cPBVCode", code}, {"cPBVBillType", "01"}, {"cBusType", T("直运采购")}, {"cVenCode", "V1"},
                                              {"cUnitCode", "U1"}, {"cExch_Name", rate > 1 ? T("美元") : T("人民币")}, {"cExchRate", rate},
                                              {"bPayment", payment}});
        const qint64 head = c().scalar(QStringLiteral("SELECT max(PBVID) FROM PurBillVouch")).toLongLong();
        for (const auto &[sum, tax, lost, qty] : lns) {
            // A non-deductible tax also gets a quantity of 1, and without one the quantity is 0.
            testdb::insert(c(), "PurBillVouchs", {{"PBVID", head}, {"cInvCode", "X"}, {"iSum", sum}, {"iOriSum", sum / rate}, {"iTaxPrice", tax},
                                                  {"iOriTaxPrice", tax / rate}, {"mNLostTax", lost}, {"iNLostQuan", lost != 0 ? 1 : 0},
                                                  {"iPBVQuantity", qty}});
            const qint64 id = c().scalar(QStringLiteral("SELECT max(ID) FROM PurBillVouchs")).toLongLong();
            testdb::insert(c(), "Qv_Subsidiary", {{"ID", id}, {"iYear", kYear}, {"cBusType", T("直运采购")}, {"cVouType", "25"},
                                                  {"cInvCode", "X"}, {"bRdFlag", 1}, {"dVouDate", "2025-03-05"}, {"cMemo", "m"}});
            const qint64 subId = c().scalar(QStringLiteral("SELECT max(AutoID) FROM Qv_Subsidiary")).toLongLong();
            // AutoID is a plain integer in this table, so the fixture numbers the rows itself,
            // running on over several invoices.
            ++selId;
            // The selection row points both ways: iSrcID to the ledger row and iRdsID straight to
            // the invoice line. The build uses one or the other depending on the kind of line.
            testdb::insert(c(), sel, {{"AutoID", selId}, {"bSel", 1}, {"cVouchName", T("采购发票")}, {"cVouCode", code},
                                      {"cBusType", T("直运采购")}, {"cSource", "Sub"}, {"iSrcID", subId}, {"iRdsID", id}});
        }
        return head;
    }
    void build() {
        db::Transaction tx(c());
        MakeDirectPurTaxLines();
        tx.commit();
    }
    // "type amount quantity" per line, in AutoID order
    QStringList made() {
        // Makes the lines comparable as text. The amount is the debit or, if that is NULL, the
        // credit, and the last number is bCodeFlag, 1 or 2. A NULL quantity shows as 0.
        QStringList out;
        for (const auto &r : c().query(QStringLiteral("SELECT strCodeType, COALESCE(iDebitPrice, iCreditPrice), "
                                                      "COALESCE(iDebitQuantity, iCreditQuantity), bCodeFlag FROM %1 ORDER BY AutoID")
                                           .arg(table))
                                 .rows())
            out << QStringLiteral("%1 %2 %3 %4").arg(r.value(0).toString()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble()).arg(r.value(3).toInt());
        return out;
    }
    QString sel;
    int selId = 0;
};

TEST_F(DirectPur, AnInvoiceWithoutPaymentMarkGivesTaxAndAPayablePerLine) {
    // The first line has tax 17 and non-deductible tax 5, which gives a tax line and a
    // transfer-out of -5. The second has no tax and adds only its payable. Payables are for the
    // amount with tax, 117 and 234.
    invoice("P1", 0, 1, {{117, 17, 5, 1}, {234, 0, 0, 2}});
    build();
    EXPECT_EQ(made(), (QStringList{T("税金 17 1 1"), T("进项税转出 -5 1 1"), T("应付 117 1 2"), T("应付 234 2 2")}));
    // strClue must be blank on every line once the build has finished.
    EXPECT_EQ(testdb::count(c(), table, QStringLiteral("COALESCE(strClue, '') <> ''")), 0);
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kJqInfoBase))));
    // The payables carry the invoice's unit U1 in cStandby and the caption as their type text.
    EXPECT_EQ(testdb::count(c(), table, QStringLiteral("cStandby = 'U1' AND strCodeTypeDis = ?"), {caption("应付")}), 2);
}

TEST_F(DirectPur, PaymentsSettleTheInvoiceAndTheRestStaysPayable) {
    const qint64 head = invoice("P2", 1, 1, {{1170, 170, 0, 10}});
    testdb::insert(c(), "Jq_CloseBill", {{"cCoVouchType", "01"}, {"cCoVouchID", "P2"}, {"cVouchType", "49"}, {"cDigest", T("付款")},
                                         {"iAmount", 1000}, {"iExchRate", 1}, {"cExch_Name", T("人民币")}, {"cSSCode", "1"}, {"cDwCode", "V1"}});
    // A close bill with amount 0 must give no settlement line; the expected list has only the one
    // of 1000.
    testdb::insert(c(), "Jq_CloseBill", {{"cCoVouchType", "01"}, {"cCoVouchID", "P2"}, {"cVouchType", "48"}, {"cDigest", T("付款")},
                                         {"iAmount", 0}, {"cSSCode", "1"}});
    testdb::insert(c(), "Jq_Detail", {{"cCoVouchType", "01"}, {"cCoVouchID", "P2"}, {"iFlag", 5}, {"cDigest", T("现金折扣")}, {"iDAmount", 20},
                                      {"iDAmount_s", 0}, {"cInvCode", "X"}, {"cSSCode", "1"}, {"cExch_Name", T("人民币")}});
    build();
    // The payable is what remains of the invoice: 1170 less 1000 paid and 20 discount is 150, for
    // the full quantity of 10.
    EXPECT_EQ(made(), (QStringList{T("税金 170 10 1"), T("结算 1000 0 2"), T("折扣 20 0 2"), T("应付 150 10 2")}));
    EXPECT_EQ(testdb::count(c(), table, QStringLiteral("COALESCE(strClue, '') <> ''")), 0);
    EXPECT_EQ(testdb::count(c(), table, QStringLiteral("iJsdsID = ? AND strCodeType = ?"), {head, T("结算")}), 1);

    // a close bill of type 48 is a negative settlement, and settled quantity gets its own line
    table = pzlines::Create(c());
    c().execute(QStringLiteral("UPDATE Jq_CloseBill SET cVouchType = '48'"));
    c().execute(QStringLiteral("UPDATE Jq_Detail SET iDAmount_s = 4"));
    build();
    // A negative settlement raises the rest: 1170 plus 1000 less 20 is 2150. Of the quantity 10,
    // the 4 settled pieces move to a line of their own with amount 0, which leaves 6 on the
    // payable.
    EXPECT_EQ(made(), (QStringList{T("税金 170 10 1"), T("结算 -1000 0 2"), T("折扣 20 4 2"), T("应付 2150 6 2"), T("应付 0 4 2")}));
}

TEST_F(DirectPur, AForeignInvoiceCarriesItsRateExceptOnTheTransferOutAndSettledQuantity) {
    invoice("P3", 1, 6.5, {{650, 65, 13, 2}});
    // The discount is 13 in home currency and 2 in 美元, with 1 piece settled, so this invoice also
    // produces a line for settled quantity.
    testdb::insert(c(), "Jq_Detail", {{"cCoVouchType", "01"}, {"cCoVouchID", "P3"}, {"iFlag", 5}, {"cDigest", T("现金折扣")}, {"iDAmount", 13},
                                      {"iDAmount_f", 2}, {"iExchRate", 6.5}, {"iDAmount_s", 1}, {"cInvCode", "X"}, {"cExch_Name", T("美元")}});
    // An invoice without the payment mark in the same build. Its payable of 130 at 6.5 is 20 and
    // is expected ahead of the discount and the rest of P3, although P3 was entered first.
    invoice("P4", 0, 6.5, {{130, 0, 0, 1}});
    build();
    const db::Recordset rs = c().query(QStringLiteral("SELECT strCodeType, cMoneyType, iRate, iForMoney, iCreditPrice FROM %1 ORDER BY AutoID").arg(table));
    QStringList got;
    for (const auto &r : rs.rows())
        got << QStringLiteral("%1 %2 %3 %4").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).isNull() ? QStringLiteral("-") : QString::number(r.value(2).toDouble()),
                                                 r.value(3).isNull() ? QStringLiteral("-") : QString::number(r.value(3).toDouble()));
    // The rest of P3 is 650 less 13, so 637, and at 6.5 that is 98. The last line, for settled
    // quantity, has currency and rate but no foreign amount, and the transfer-out has none of the
    // three.
    EXPECT_EQ(got, (QStringList{T("税金 美元 6.5 10"), T("进项税转出  - -"), T("应付 美元 6.5 20"), T("折扣 美元 6.5 2"),
                                T("应付 美元 6.5 98"), T("应付 美元 6.5 -")}));
}

// The settlements are read through the selection row's own invoice line, the tax and the
// unmarked payables through the open ledger row: a vouchered ledger row stops only the latter.
TEST_F(DirectPur, AVoucheredLedgerRowStillLetsItsInvoiceSettle) {
    invoice("P6", 1, 1, {{1170, 170, 0, 10}});
    testdb::insert(c(), "Jq_CloseBill", {{"cCoVouchType", "01"}, {"cCoVouchID", "P6"}, {"cVouchType", "49"}, {"cDigest", T("付款")},
                                         {"iAmount", 1000}, {"iExchRate", 1}, {"cExch_Name", T("人民币")}, {"cSSCode", "1"}, {"cDwCode", "V1"}});
    // A voucher number in cPZID closes the ledger row. The tax line of 170 therefore disappears,
    // while the settlement of 1000 and the rest of 1170 less 1000 are still built.
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET cPZID = 'done'"));
    build();
    EXPECT_EQ(made(), (QStringList{T("结算 1000 0 2"), T("应付 170 10 2")}));
}

TEST_F(DirectPur, NoDirectShipmentWritesNothingAndLeavesNoWorkTable) {
    // The selection table exists but is empty, as no invoice was entered. The build must still
    // succeed and clean up after itself.
    build();
    EXPECT_EQ(testdb::count(c(), table), 0);
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QString::fromLatin1(kJqInfoBase))));
}

// ---------------------------------------------------------------- atomicity

TEST_F(DirectPur, AFailureAtAnyStatementOfTheFillsLeavesTheTablesAsTheyWere) {
    // The rows from here on give the different account rules, the item class and the settlement
    // something to find, so that the run reaches their statements.
    headSet("01", null(), {{"cInvHead", "inv"}});
    testdb::insert(c(), "Qv_OppHead", {{"iYear", kYear}, {"cOppHead", "opp"}});
    testdb::insert(c(), "Qv_DecReadyHead", {{"iYear", kYear}, {"cInvCode", "X"}, {"cDecHead", "dec"}, {"cFyHead", "fy"}});
    testdb::insert(c(), "Jq_InvCode", {{"ckeycode", "01"}, {"cinpcode2", "tax"}, {"cflag", "Jq"}, {"iTag", 1}, {"iyear", kYear}});
    testdb::insert(c(), "Code", {{"iYear", kYear}, {"cCode", "inv"}, {"cCode_Name", "n"}, {"bItem", 1}, {"cAss_Item", "ch"}});
    invoice("P5", 1, 1, {{117, 17, 0, 1}});
    testdb::insert(c(), "Jq_CloseBill", {{"cCoVouchType", "01"}, {"cCoVouchID", "P5"}, {"cVouchType", "49"}, {"iAmount", 100}, {"cSSCode", "1"}});
    for (const char *type : {"直接材料", "直接材料对方", "材料价差", "委外加工费差异", "运费"}) line(type, "存货");
    line(caption("计提").toUtf8().constData(), "计提", {{"cVouType", "47"}});
    {
        // This transaction is left without a commit on purpose: it is only there for the read, and
        // the lines must still be uncompleted when the real run starts.
        db::Transaction warm(c());  // the purchase basis is read once per session: read it now
        FillPzAccounts();
    }
    // The body is handed over as a function so it can be run again with the failure at another
    // statement. It opens its own transaction for that reason, which lets every attempt start from
    // the same tables.
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] {
        db::Transaction tx(c());
        // The tax and payables lines are added first so that the account fill finds them too, and
        // the item class step comes last because it follows the accounts.
        MakeDirectPurTaxLines();
        FillPzAccounts();
        SetItemClassCh();
        tx.commit();
    });
    // These two checks guard against an empty success: a body that stopped early or wrote nothing
    // would also leave the tables unchanged.
    EXPECT_GT(r.statements, 20);
    EXPECT_TRUE(r.wrote);
    // On failure the message lists each fault found, one to a line.
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace

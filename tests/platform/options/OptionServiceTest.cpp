/*
 * Runs OptionService against a demo account database that is built once for the suite. Each test
 * opens a transaction, shapes the rows it needs with setOption, closeMonths or plain inserts, asks
 * a service made by svc() on the same connection, and is rolled back afterwards. Because the
 * service shares that connection, it sees the uncommitted rows. The questions run from option
 * values and periods to archive codes, names and inventory attributes. The number tests at the end
 * use static functions and need no database.
 */
#include "TestDb.h"

#include "InitDb.h"
#include "options/OptionService.h"

#include <gtest/gtest.h>

using options::DefaultPolicy;
using options::OptionService;

namespace {

// The login year. Some tests spell it out as "2026", "2025" or "2026-03-15", so changing it means
// changing those texts too.
constexpr int kYear = 2026;

// One demo account per program; every test works inside a transaction that is rolled back.
class Options : public ::testing::Test {
protected:
    // Building the account is done once for the suite. The connection is moved out of the Database
    // object into a shared pointer, because each service made by svc() shares it.
    static void SetUpTestSuite() {
        db_ = new testdb::Database(testdb::initialised(true, kYear));
        conn_ = std::shared_ptr<db::Connection>(std::move(db_->conn));
    }
    static void TearDownTestSuite() {
        // The connection is released before the object it was taken from is deleted.
        conn_.reset();
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        // Must come before the update below, so that reopening the months is rolled back as well.
        c().BeginTrans();
        // the demo's months open again: each test closes those it needs
        c().execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ? AND iPeriod BETWEEN 1 AND 12"), {kYear});
    }
    void TearDown() override { c().RollbackTrans(); }

    db::Connection &c() { return *conn_; }
    // Builds a new service each time, logged in to account 001 on 20 May of the login year.
    OptionService svc() { return OptionService(db::DatabaseHelper(conn_), QStringLiteral("001"), kYear, QDate(kYear, 5, 20)); }
    // Replaces one option row. The delete goes by the exact spelling, so a row that differs only
    // in case stays beside the new one, which a later test relies on. An empty QVariant stores
    // NULL, which the default policies tell apart from an empty text.
    void setOption(const char *module, const char *name, const QVariant &value, const QVariant &def = {}) {
        c().execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                    {QString::fromUtf8(module), QString::fromUtf8(name)});
        testdb::insert(c(), QStringLiteral("AccInformation"),
                       {{QStringLiteral("cSysID"), QString::fromUtf8(module)}, {QStringLiteral("cName"), QString::fromUtf8(name)},
                        {QStringLiteral("cValue"), value}, {QStringLiteral("cDefault"), def}});
    }
    // Marks months as closed in one flag column. A column name cannot be bound as a parameter, so
    // it is put into the statement text, while year and month are bound. A month without a row is
    // silently left out.
    void closeMonths(int year, std::initializer_list<int> months, const char *column = "bFlag_Qv") {
        for (int m : months)
            c().execute(QStringLiteral("UPDATE Dz_mend SET %1 = 1 WHERE iYear = ? AND iPeriod = ?").arg(QLatin1String(column)),
                        {year, m});
    }

    static testdb::Database *db_;
    static std::shared_ptr<db::Connection> conn_;
};

testdb::Database *Options::db_ = nullptr;
std::shared_ptr<db::Connection> Options::conn_;

} // namespace

TEST_F(Options, ValueMatchesModuleAndNameWithoutCaseAndAppliesEachPolicy) {
    const OptionService o = svc();
    EXPECT_EQ(o.value(QStringLiteral("qv"), QStringLiteral("CVALUESTYLE")), QStringLiteral("按仓库核算"));
    EXPECT_EQ(o.value(QStringLiteral("Kj"), QStringLiteral("ICYFTMethod")), QStringLiteral("1"));
    // There is no row to take a default from, so the result is empty even under WhenEmpty.
    EXPECT_EQ(o.value(QStringLiteral("Qv"), QStringLiteral("noSuchOption"), DefaultPolicy::WhenEmpty), QString());

    // The four rows cover a null value, an empty one, one with spaces around it, and one where the
    // default is null too.
    setOption("Qv", "tNull", QVariant(), QStringLiteral("d1"));
    setOption("Qv", "tEmpty", QStringLiteral(""), QStringLiteral("d2"));
    setOption("Qv", "tPadded", QStringLiteral("  v  "), QStringLiteral("d3"));
    setOption("Qv", "tBoth", QVariant(), QVariant());

    struct Case { const char *name; DefaultPolicy policy; const char *expected; };
    // None returns the stored text as it is. WhenEmpty replaces null and empty alike.
    // WhenNullTrimmed replaces only null and trims the rest, so "  v  " becomes "v" while an empty
    // value stays empty. WhenEmptyElseBlank gives an empty text when the default is null as well.
    const Case cases[] = {
        {"tNull", DefaultPolicy::None, ""},            {"tEmpty", DefaultPolicy::None, ""},
        {"tPadded", DefaultPolicy::None, "  v  "},     {"tNull", DefaultPolicy::WhenEmpty, "d1"},
        {"tEmpty", DefaultPolicy::WhenEmpty, "d2"},    {"tPadded", DefaultPolicy::WhenEmpty, "  v  "},
        {"tNull", DefaultPolicy::WhenNullTrimmed, "d1"}, {"tEmpty", DefaultPolicy::WhenNullTrimmed, ""},
        {"tPadded", DefaultPolicy::WhenNullTrimmed, "v"}, {"tBoth", DefaultPolicy::WhenEmptyElseBlank, ""},
        {"tEmpty", DefaultPolicy::WhenEmptyElseBlank, "d2"}, {"tPadded", DefaultPolicy::WhenEmptyElseBlank, "  v  "},
    };
    // Names are asked for in lower case, so each row also passes through the match that ignores
    // case.
    for (const Case &k : cases)
        EXPECT_EQ(o.value(QStringLiteral("QV"), QString::fromUtf8(k.name).toLower(), k.policy), QString::fromUtf8(k.expected))
            << k.name << " policy " << int(k.policy);
    // several read at once: each as value() reads it, in the order asked, a missing one empty
    const QStringList names = {"tPadded", "noSuchOption", "tnull", "TEMPTY", "tBoth", "tPadded"};
    // The list holds tPadded twice and one unknown name, so the result must have six entries in
    // the order asked, with duplicates kept.
    for (const DefaultPolicy policy : {DefaultPolicy::None, DefaultPolicy::WhenEmpty, DefaultPolicy::WhenNullTrimmed, DefaultPolicy::WhenEmptyElseBlank}) {
        QStringList oneByOne;
        for (const QString &n : names) oneByOne << o.value(QStringLiteral("QV"), n, policy);
        EXPECT_EQ(o.values(QStringLiteral("QV"), names, policy), oneByOne) << "policy " << int(policy);
    }
    EXPECT_TRUE(o.values(QStringLiteral("Qv"), {}).isEmpty());
}

TEST_F(Options, ValuePrefersTheRowSpelledAsAskedAndTakesNamesLiterally) {
    // Adds a second row whose module and name differ from the demo's only in case.
    setOption("qv", "bkovin", QStringLiteral("lower"));
    const OptionService o = svc();
    // Both rows match when case is ignored; the one spelled as asked wins, hence "False" here and
    // "lower" below.
    EXPECT_EQ(o.value(QStringLiteral("Qv"), QStringLiteral("bKovin")), QStringLiteral("False"));
    EXPECT_EQ(o.value(QStringLiteral("qv"), QStringLiteral("bkovin")), QStringLiteral("lower"));
    // Quotes and wildcards are compared as plain characters. As a pattern, "cValue%" would find
    // cValueStyle.
    for (const char *hostile : {"O'Neil", "01'; --", "50%_off", "cValue%"})
        EXPECT_EQ(o.value(QStringLiteral("Qv"), QString::fromUtf8(hostile)), QString()) << hostile;
    // values() must choose between the two spellings just as value() does.
    EXPECT_EQ(o.values(QStringLiteral("qv"), {QStringLiteral("bkovin"), QStringLiteral("O'Neil")}), (QStringList{QStringLiteral("lower"), QString()}));
    EXPECT_EQ(o.values(QStringLiteral("Qv"), {QStringLiteral("bKovin")}), QStringList{QStringLiteral("False")});
}

TEST_F(Options, FailingStatementRaises) {
    // The rollback in TearDown has to bring the table back, since SetUp updates it for each test.
    c().execute(QStringLiteral("DROP TABLE Dz_mend"));
    // The error must reach the caller; a quiet fallback to some month would let work go on in the
    // wrong period.
    EXPECT_THROW(svc().CurrentPeriod(0), db::DbError);
}

TEST_F(Options, CurrentPeriodIsTheFirstMonthNotClosedForCosting) {
    const OptionService o = svc();
    EXPECT_EQ(o.CurrentPeriod(0), 1);
    closeMonths(kYear, {1, 2, 3});
    closeMonths(kYear, {4}, "bFlag");     // the ledger's own close does not count
    closeMonths(kYear, {5, 6});            // a gap: month 4 is still open
    // Months 1, 2, 3, 5 and 6 are closed for costing, so the first open one is 4, although later
    // months are already closed.
    EXPECT_EQ(o.CurrentPeriod(0), 4);
    EXPECT_EQ(o.CurrentYear(), kYear);
    closeMonths(kYear, {4, 7, 8, 9, 10, 11, 12});
    // With all twelve closed the answer stays at 12 rather than running on to 13.
    EXPECT_EQ(o.CurrentPeriod(0), 12);
}

TEST_F(Options, OnlyTheLoginYearIsEditable) {
    const OptionService o = svc();
    EXPECT_EQ(o.yearValue(), QStringLiteral("2026"));
    // An empty text means the year may be edited; otherwise the text states the restriction.
    EXPECT_TRUE(o.yearRestriction(kYear).isEmpty());
    EXPECT_FALSE(o.yearRestriction(kYear - 1).isEmpty());
    EXPECT_FALSE(o.yearRestriction(kYear + 1).isEmpty());
}

TEST_F(Options, PostedStateAndModulePeriods) {
    const OptionService o = svc();
    EXPECT_FALSE(o.IsYearPosted(QStringLiteral("Qv"), 0, kYear));
    // first year: the opening posting is recorded in bKovin
    setOption("Qv", "bKovin", QStringLiteral("True"));
    // An empty module name is taken as Qv.
    EXPECT_TRUE(o.IsYearPosted(QStringLiteral(""), 0, kYear));
    // The option speaks for the first year only; the year after is not posted just because bKovin
    // is set.
    EXPECT_FALSE(o.IsYearPosted(QStringLiteral("Qv"), 0, kYear + 1));
    // later years: period 0 of the month-end table (the demo has the row, open)
    c().execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0", {kYear + 1});
    // One flag is closed and the other open in the same row, so the two checks below show that the
    // module picks the column.
    testdb::insert(c(), QStringLiteral("Dz_mend"), {{QStringLiteral("iYear"), kYear + 1}, {QStringLiteral("iPeriod"), 0},
                                                    {QStringLiteral("bFlag_Qv"), 1}, {QStringLiteral("bFlag_Mz"), 0}});
    EXPECT_TRUE(o.IsYearPosted(QStringLiteral("qv"), 0, kYear + 1));
    EXPECT_FALSE(o.IsYearPosted(QStringLiteral("Mz"), 0, kYear + 1));
    closeMonths(kYear, {3}, "bFlag_Mz");
    EXPECT_TRUE(o.IsYearPosted(QStringLiteral("Mz"), 3, kYear));
    EXPECT_FALSE(o.IsYearPosted(QStringLiteral("Qv"), 3, kYear));

    setOption("Qv", "dQvStartDate", QStringLiteral("2026-03-15"));
    // An empty start date gives month 0, which callers can tell from a real month.
    setOption("Wj", "dWjStartDate", QStringLiteral(""));
    EXPECT_EQ(o.GetModulePeriod(QString()).month, 3);
    EXPECT_EQ(o.GetModulePeriod(QStringLiteral("QV")).year, kYear);
    EXPECT_EQ(o.GetModulePeriod(QStringLiteral("Wj")).month, 0);
    EXPECT_EQ(o.GetModulePeriod(QStringLiteral("Mz")).month, 1);
    // The year in which the module starts begins with its start month, here 3; the year after
    // begins with 1.
    EXPECT_EQ(o.GetYearStartPeriod(kYear), 3);
    EXPECT_EQ(o.GetYearStartPeriod(kYear + 1), 1);

    // Adds the year before, so that the list shows three years in ascending order.
    admin::writeYearRows(c(), QStringLiteral("001"), kYear - 1);
    // the demo carries the next year's periods for its year opening
    EXPECT_EQ(o.GetAccountYears(QStringLiteral("001")),
              (QStringList{QString::number(kYear - 1), QString::number(kYear), QString::number(kYear + 1)}));
    EXPECT_TRUE(o.GetAccountYears(QStringLiteral("O'Neil")).isEmpty());
}

TEST_F(Options, ClassCodeLengths) {
    // Each digit of a scheme is the length of one level and the result is their sum: "223" gives 2
    // + 2 + 3 = 7.
    EXPECT_EQ(OptionService::CodeLengthOfScheme(QStringLiteral("2")), 2);
    EXPECT_EQ(OptionService::CodeLengthOfScheme(QStringLiteral("22")), 4);
    EXPECT_EQ(OptionService::CodeLengthOfScheme(QStringLiteral("223")), 7);
    const OptionService o = svc();
    EXPECT_EQ(o.ClassCodeLength(1), 2);
    EXPECT_EQ(o.ClassCodeLength(3), 7);
    // A level deeper than the scheme gets the full length, as level 3 does.
    EXPECT_EQ(o.ClassCodeLength(9), 7);
}

TEST_F(Options, ArchiveChecksResolveTrimmedCodesAndUniqueNames) {
    // a second chart year must not leak into the login year's accounts
    testdb::insert(c(), QStringLiteral("Code"), {{QStringLiteral("iYear"), kYear - 1}, {QStringLiteral("cCode"), QStringLiteral("9999")},
                                                 {QStringLiteral("cCode_Name"), QStringLiteral("旧科目")}, {QStringLiteral("bEnd"), 1}});
    // two departments of one name: the name designates neither
    testdb::insert(c(), QStringLiteral("Department"), {{QStringLiteral("cDepCode"), QStringLiteral("06")}, {QStringLiteral("cDepName"), QStringLiteral("质检科")}});
    testdb::insert(c(), QStringLiteral("Department"), {{QStringLiteral("cDepCode"), QStringLiteral("07")}, {QStringLiteral("cDepName"), QStringLiteral("质检科")}});
    // hostile texts stored as real codes resolve to themselves and nothing else
    testdb::insert(c(), QStringLiteral("Department"), {{QStringLiteral("cDepCode"), QStringLiteral("O'Neil")}, {QStringLiteral("cDepName"), QStringLiteral("x")}});
    // This code would match "50%_off" if that were used as a pattern, so the case below shows that
    // the text is compared literally.
    testdb::insert(c(), QStringLiteral("Department"), {{QStringLiteral("cDepCode"), QStringLiteral("50ab_off")}, {QStringLiteral("cDepName"), QStringLiteral("y")}});

    const OptionService o = svc();
    struct Case { const char *text; bool endOnly; int kind; const char *expected; };
    // The kind number selects the archive: the rows added above are reached as 12 for departments
    // and 15 for accounts. A text is trimmed, then taken as a code or as a name that only one row
    // has. With endOnly, an entry with others below it is refused: "1403" gives nothing, but
    // "140301" is accepted. "06" still resolves by its code, although its name is shared.
    const Case cases[] = {
        {" 101 ", true, 4, "101"},       {"采购入库", true, 4, "101"},    {"1", true, 4, ""},
        {"1", false, 4, "1"},            {"999", false, 4, ""},
        {"0101", false, 7, "0101"},      {"01", false, 7, "01"},          {"01", true, 7, ""},
        {" 辅助材料", true, 7, "0102"},   {"0101001", false, 7, ""},
        {"0101", true, 12, "0101"},      {"财务科", true, 12, "0101"},    {"01", true, 12, ""},
        {"01", false, 12, "01"},         {"质检科", false, 12, ""},       {"管理部", true, 12, ""},
        {"管理部", false, 12, "01"},      {"原材料", true, 15, ""},       {"06", true, 12, "06"},
        {"140301 ", true, 15, "140301"}, {"1403", true, 15, ""},          {"1403", false, 15, "1403"},
        {"辅助材料", true, 15, "140302"}, {"9999", false, 15, ""},        {"", false, 15, ""},
        {"O'Neil", true, 12, "O'Neil"},  {"01'; --", false, 12, ""},      {"50%_off", false, 12, ""},
        {"50ab_off", false, 12, "50ab_off"}, {"01' OR '1'='1", false, 15, ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(o.CheckArchiveCode(QString::fromUtf8(k.text), k.endOnly, k.kind, 0), QString::fromUtf8(k.expected))
            << "text '" << k.text << "' kind " << k.kind << " endOnly " << k.endOnly;
    // An unknown kind raises, so it cannot be mistaken for a code that was not found.
    EXPECT_THROW(o.CheckArchiveCode(QStringLiteral("01"), false, 0, 0), db::DbError);
}

TEST_F(Options, InventoryAndWarehouseChecksAndNames) {
    const OptionService o = svc();
    // The numbers differ from what one might carry over from CheckArchiveCode: here 0 looks up
    // inventory items and 3 warehouses.
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral(" 0102001 "), 0, 0, QString()), QStringLiteral("0102001"));
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral("焊丝"), 0, 0, QString()), QStringLiteral("0102001"));
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral("0102%"), 0, 0, QString()), QString());
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral("03"), 3, 0, QString()), QStringLiteral("03"));
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral("成品仓"), 3, 0, QString()), QStringLiteral("05"));
    EXPECT_EQ(o.CheckArchiveCodeEx(QStringLiteral("O'Neil"), 3, 0, QString()), QString());
    // Kind 12 is valid for CheckArchiveCode but not here, and is refused even though the text
    // would be a warehouse code.
    EXPECT_THROW(o.CheckArchiveCodeEx(QStringLiteral("03"), 12, 0, QString()), db::DbError);

    EXPECT_EQ(o.ArchiveCodeName(QStringLiteral("0102"), 7), QStringLiteral("辅助材料"));
    EXPECT_EQ(o.ArchiveCodeName(QStringLiteral("1403"), 15), QStringLiteral("原材料"));
    EXPECT_EQ(o.ArchiveCodeName(QStringLiteral("nope"), 12), QString());
    EXPECT_EQ(o.GetCodeName(QStringLiteral("140602"), 15), QStringLiteral("委托代销发出商品"));

    // The last argument chooses the result: false gives the code, true the name. Either a code or
    // a name is accepted as input.
    EXPECT_EQ(o.GetArchiveText(QStringLiteral("管理费用"), true, 15, false), QStringLiteral("6602"));
    EXPECT_EQ(o.GetArchiveText(QStringLiteral("6602"), true, 15, true), QStringLiteral("管理费用"));
    // "03" has "0301" below it, so it is refused while only end entries are allowed; the next
    // check takes the entry below.
    EXPECT_EQ(o.GetArchiveText(QStringLiteral("03"), true, 12, true), QString());
    EXPECT_EQ(o.GetArchiveText(QStringLiteral("0301"), true, 12, true), QStringLiteral("一车间"));

    EXPECT_EQ(o.GetArchiveName(QStringLiteral(" 003"), 5, true, QString()), QStringLiteral("王强"));
    EXPECT_EQ(o.GetArchiveName(QStringLiteral("0002"), 1, true, QString()), QStringLiteral("华源有色"));
    // GetArchiveName takes codes only: a person's name finds nothing, unlike in GetArchiveText.
    EXPECT_EQ(o.GetArchiveName(QStringLiteral("王强"), 5, true, QString()), QString());
    // An extra condition text is not accepted; anything but an empty one used here raises.
    EXPECT_THROW(o.GetArchiveName(QStringLiteral("003"), 5, true, QStringLiteral("1=1")), db::DbError);

    // The code is what stands before the space; a text without a space is returned whole.
    EXPECT_EQ(OptionService::GetCodeOfText(QStringLiteral("05 成品仓")), QStringLiteral("05"));
    EXPECT_EQ(OptionService::GetCodeOfText(QStringLiteral("05")), QStringLiteral("05"));
}

TEST_F(Options, FieldValuesOnlyFromArchiveTablesAndTheirColumns) {
    const OptionService o = svc();
    // The arguments are the key column, the key value, the column wanted and the table.
    EXPECT_EQ(o.GetFieldValue(QStringLiteral("cID"), QStringLiteral("20"), QStringLiteral("cItemName"), QStringLiteral("UserDef")).toString(),
              QStringLiteral("规格颜色"));
    // Null tells the caller that there is no value, which an empty text would hide.
    EXPECT_TRUE(o.GetFieldValue(QStringLiteral("cID"), QStringLiteral("21"), QStringLiteral("cItemName"), QStringLiteral("UserDef")).isNull());
    EXPECT_EQ(o.GetFieldValue(QStringLiteral("cWhCode"), QStringLiteral("08"), QStringLiteral("bproxywh"), QStringLiteral("Warehouse")).toInt(), 1);
    // Table and column names are matched without regard to case.
    EXPECT_EQ(o.LookupArchiveField(QStringLiteral("cwhcode"), QStringLiteral("01"), QStringLiteral("BPROXYWH"), QStringLiteral("warehouse")).toInt(), 0);
    EXPECT_TRUE(o.GetFieldValue(QStringLiteral("cWhCode"), QStringLiteral("01' OR '1'='1"), QStringLiteral("cWhName"), QStringLiteral("Warehouse")).isNull());

    // Table and column names become part of the statement and cannot be bound, so each must be one
    // the service knows. Every row here breaks one of them: the table twice, the wanted column
    // twice, the key column once.
    const char *bad[][3] = {
        {"cUser_Id", "cUser_Name", "Oq_user"},           // a table outside the archives
        {"cWhCode", "cWhName", "Warehouse; DROP TABLE x"},
        {"cWhCode", "cWhName FROM Oq_user --", "Warehouse"},
        {"cWhCode", "cNoSuchColumn", "Warehouse"},
        {"1=1 OR cWhCode", "cWhName", "Warehouse"},
    };
    for (const auto &b : bad)
        EXPECT_THROW(o.GetFieldValue(QString::fromUtf8(b[0]), QStringLiteral("01"), QString::fromUtf8(b[1]), QString::fromUtf8(b[2])),
                     db::DbError) << b[0] << " / " << b[1] << " / " << b[2];
}

TEST_F(Options, InventoryAttributes) {
    const OptionService o = svc();
    EXPECT_EQ(o.GetWarehouseValueStyle(QStringLiteral("06")), QStringLiteral("计划价法"));
    // An unknown warehouse gives an empty text, not an error.
    EXPECT_EQ(o.GetWarehouseValueStyle(QStringLiteral("99")), QString());
    EXPECT_EQ(o.GetInvClassCode(QStringLiteral("0201001 ")), QStringLiteral("0201"));
    EXPECT_EQ(o.GetInvClassCode(QStringLiteral("O'Neil")), QString());
    EXPECT_TRUE(o.GetInvFlag(QStringLiteral("0102001"), QStringLiteral("bInvBatch")));
    EXPECT_FALSE(o.GetInvFlag(QStringLiteral("0102001"), QStringLiteral("binvquality")));
    // An unknown item simply has no flag set, whereas an unknown flag name, as in the next check,
    // raises.
    EXPECT_FALSE(o.GetInvFlag(QStringLiteral("none"), QStringLiteral("bInvBatch")));
    EXPECT_THROW(o.GetInvFlag(QStringLiteral("0102001"), QStringLiteral("bService")), db::DbError);

    EXPECT_TRUE(o.IsInvNoNegative(QStringLiteral("0102001")));   // batch
    EXPECT_TRUE(o.IsInvNoNegative(QStringLiteral("0201002")));   // specific identification
    EXPECT_FALSE(o.IsInvNoNegative(QStringLiteral("0101001")));
    // The caption of a total row can arrive where an item code is expected; it is treated as an
    // unknown item.
    EXPECT_FALSE(o.IsInvNoNegative(QStringLiteral("合计")));

    std::array<bool, 10> flags{};
    flags[9] = true;  // left as the caller set it
    // A flag that was true before can survive the call, so a caller who reuses an array has to
    // clear it first.
    o.GetInvFreeFlags(QStringLiteral("0302001"), flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(flags[9]);
    std::array<bool, 10> none{};
    // For an unknown item a cleared array stays cleared.
    o.GetInvFreeFlags(QStringLiteral("合计"), none);
    EXPECT_EQ(none, (std::array<bool, 10>{}));
}

TEST_F(Options, YearArchiveNamesTablesAndTheYearsCostingBasis) {
    // Only the earlier year gets a history row, with a costing basis that differs from the current
    // option, so the two sources cannot be confused.
    testdb::insert(c(), QStringLiteral("Qv_HisOption"), {{QStringLiteral("cSysID"), QStringLiteral("Qv")}, {QStringLiteral("cName"), QStringLiteral("cValueStyle")},
                                                         {QStringLiteral("cValue"), QStringLiteral("按存货核算")}, {QStringLiteral("iYear"), kYear - 1}});
    const OptionService o = svc();
    options::YearArchive a;
    o.BindYearArchive(QStringLiteral("2025"), a);
    EXPECT_EQ(a.year(), kYear - 1);
    EXPECT_EQ(a.valueStyle(), QStringLiteral("按存货核算"));
    // The table names handed out must come from the known list, since callers can only place them
    // in the statement text.
    EXPECT_TRUE(options::YearArchive::knownTables().contains(a.inventoryTable()));
    EXPECT_TRUE(options::YearArchive::knownTables().contains(a.warehouseTable()));
    // Binding the same object again must replace the basis of the earlier year.
    o.BindYearArchive(QStringLiteral("2026"), a);
    EXPECT_EQ(a.valueStyle(), QStringLiteral("按仓库核算"));
    // The year arrives as text and must be a plain number; anything trailing makes it raise.
    EXPECT_THROW(o.BindYearArchive(QStringLiteral("2026; --"), a), db::DbError);
}

TEST(OptionNumbers, FormatAndReadGridNumbers) {
    struct F { double v; int d; const char *text; };
    // Halves round away from zero: -2.5 becomes -3. The double nearest to 1.005 lies slightly
    // below it, so plain rounding would give 1.00 where 1.01 is wanted. A result that rounds to
    // zero loses its minus sign, and a negative number of decimals counts as none.
    for (const F &f : {F{1234.5, 2, "1234.50"}, F{1.005, 2, "1.01"}, F{-2.5, 0, "-3"}, F{-0.001, 2, "0.00"}, F{3, -1, "3"}})
        EXPECT_EQ(OptionService::FormatNumber(f.v, f.d), QString::fromUtf8(f.text)) << f.v;
    struct N { const char *text; bool ok; double v; };
    for (const N &n : {N{"1,234.50", true, 1234.5}, N{" -3 ", true, -3}, N{"", false, 0}, N{"abc", false, 0}, N{"合计", false, 0}}) {
        // Starts at a value that no case expects, so the check on v proves that a failed reading
        // writes 0 instead of leaving the variable alone.
        double v = 99;
        EXPECT_EQ(OptionService::GetNumberOfText(QString::fromUtf8(n.text), v), n.ok) << n.text;
        EXPECT_DOUBLE_EQ(v, n.v) << n.text;
    }
}

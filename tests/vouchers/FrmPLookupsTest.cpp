// The selection dialog's look-up members, on the dialog the component factory creates: the
// conditions given one by one and the list they admit, the settlement checks and their boxes,
// the account look-ups in the set-ups, the running number (two sessions at once), the other
// look-ups, the assembly look-ups, the grid fill, the local toolbar and the close.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/DocListGrid.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "db/Command.h"
#include "host/ComponentFactory.h"
#include "host/UserSettings.h"
#include "messages/MessageService.h"
#include "vouchers/FrmP.h"
#include "vouchers/BillListStore.h"
#include "vouchers/ModPz.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

// Runs the selection dialog's members against a seeded test database and compares the rows,
// accounts, numbers and message boxes they give. LookupsFixture resets the shared session, logs a
// test user in, writes the master rows and then creates the dialog; the fixtures derived from it
// add ledger rows, invoices or account set-ups through small insert helpers. Condition tests set
// properties on the dialog and fill the real list from its fragments, so they judge mostly by
// admitted rows and seldom by SQL text. Expected messages are fetched from the message service by
// key, which keeps the tests independent of their wording.
constexpr int kYear = 2025;
QString T(const char *s) { return QString::fromUtf8(s); }
// Spliced into SQL text, the quote would end the literal and the OR would make the condition true
// for every row. Bound as a value it is plain text that no seeded row holds, so tests using it
// expect an empty list, an untouched result or a refusal.
const QString kInjection = QStringLiteral("x' OR '1'='1");
// Looks up the text of a message key, so that a test names the message it expects and not its
// wording.
QString key(const char *k) { return messages::MessageService::instance().GetText(QString::fromLatin1(k)); }

// The session is one object shared by the whole process, so it is reset both before the set-up and
// after the test; otherwise flags or rights set by one test would reach the next.
class LookupsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        // Written before install(), which makes the options object. A test that changes this
        // option later installs again, as SettleRows does, to get an options object made after the
        // change.
        setOption("Qv", "cEstimate", T("月初回冲"));
        testsession::install(c(), kYear);
        session().strSessionNo = QStringLiteral("26");
        for (auto [code, name] : {std::pair{"01", "采购入库单"}, {"08", "其他入库单"}, {"09", "其他出库单"}})
            testdb::insert(c(), "VouchType", {{"cVouchType", code}, {"cVouchName", T(name)}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "01"}, {"cWhName", T("原料仓")}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "02"}, {"cWhName", T("成品仓")}});
        testdb::insert(c(), "Rd_Style", {{"cRdCode", "101"}, {"cRdName", T("采购入库")}});
        testdb::insert(c(), "Rd_Style", {{"cRdCode", "102"}, {"cRdName", T("其他入库")}});
        testdb::insert(c(), "Department", {{"cDepCode", "D1"}, {"cDepName", T("采购部")}});
        testdb::insert(c(), "Department", {{"cDepCode", "D2"}, {"cDepName", T("仓储部")}});
        // A and B differ in class and valuation, as V1 and V2 do in vendor class, so a class
        // prefix picks out one of them: "02" matches B's 0201 but not A's 0102.
        testdb::insert(c(), "Inventory", {{"cInvCode", "A"}, {"cInvName", "A"}, {"cInvCCode", "0102"}, {"cValueType", T("移动平均法")}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "B"}, {"cInvName", "B"}, {"cInvCCode", "0201"}, {"cValueType", T("计划价法")}});
        testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVenName", "V1"}, {"cVCCode", "VC1"}});
        testdb::insert(c(), "Vendor", {{"cVenCode", "V2"}, {"cVenName", "V2"}, {"cVCCode", "VC2"}});
        testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", "C1"}, {"cCCCode", "CC1"}});
        settingsDir = std::make_unique<QTemporaryDir>();
        // The dialog's settings go to a file in a temporary directory, so a test neither reads nor
        // changes the settings of whoever runs it. They are set before the dialog is created.
        FrmP::setSettings(std::make_shared<host::UserSettings>(settingsDir->filePath("user.ini")));
        // The factory hands back a raw pointer that the fixture takes over. f is a second,
        // non-owning view of the same object and has to be fetched again whenever dialog is reset.
        dialog.reset(host::ComponentFactory::instance().create(QStringLiteral("Ledgerwick.FrmP")));
        f = qobject_cast<FrmP *>(dialog.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests use f without
        // checking it. It does not stop the SetUp of a derived fixture, which goes on after the
        // base call returns.
        ASSERT_NE(f, nullptr);
    }
    // The dialog goes first, while the session and its connection still stand. The session is
    // reset before d is destroyed because the connection handles install() puts there do not own
    // the connection and would otherwise outlive it.
    void TearDown() override {
        dialog.reset();
        testsession::closeAllForms();
        FrmP::setSettings(nullptr);
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QVariant &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }
    // Inserts one ledger row and returns its AutoID. Without arguments it is the receipt R1 of
    // type 01: 10 pieces for 100, document date 2025-03-05, posted the day after under iPZID 100.
    // Columns named in more take the place of these defaults or are added to them, so a test
    // spells out just what matters to it.
    qint64 sub(testdb::Row more = {}) {
        testdb::Row r{{"bRdFlag", 1},     {"iYear", kYear},       {"iMonth", 3},          {"cVouType", "01"},
                      {"cVouCode", "R1"}, {"ID", 1},              {"iPZID", 100},         {"cWhCode", "01"},
                      {"cRdCode", "101"}, {"cAccDep", "D1"},      {"cDepCode", "D1"},     {"cInvCode", "A"},
                      {"cBusType", T("普通采购")}, {"dVouDate", "2025-03-05"}, {"dKeepDate", "2025-03-06"},
                      {"cAccounter", "acc"}, {"iAInQuantity", 10}, {"iAInPrice", 100}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        // The highest AutoID is the row just inserted, as long as nobody else writes to the table
        // in between.
        return c().scalar("SELECT max(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    // The codes the list holds when the dialog's own fragments condition it.
    QStringList listed() {
        // Two of the four conditions are shut with a false clause, so whatever the list holds came
        // in through BuildSubWhere or BuildRefundWhere. Goods shipped, conditioned by
        // BuildEnWhere, are therefore outside what listed() can show.
        const modpz::Condition never{QStringLiteral(" AND 1 = 2"), {}, false};
        EXPECT_TRUE(modpz::MakeBillList(f->BuildSubWhere(), never, f->BuildRefundWhere(), never));
        QStringList out;
        // DISTINCT and the sort make the result comparable with a literal list: a voucher with
        // several ledger lines counts once, and the order does not depend on how the list was
        // filled.
        for (const auto &row : c().query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(session().strBillListTable)).rows())
            out << row.value(0).toString();
        return out;
    }
    // A DbError's text, empty when f ran through.
    static QString refusal(const std::function<void()> &fn) {
        // Just DbError is turned into text. Another exception leaves this function and fails the
        // test, and the empty text returned when nothing was thrown fails a comparison with an
        // expected message.
        try {
            fn();
        } catch (const db::DbError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // Members are destroyed in reverse order, so the dialog goes before the settings directory,
    // and both before the database. Keep d first.
    testdb::Database d;
    std::unique_ptr<QTemporaryDir> settingsDir;
    std::unique_ptr<QObject> dialog;
    FrmP *f = nullptr;
};

// ---- conditions and where-clauses ---------------------------------------------------------------

class WhereTest : public LookupsFixture {
protected:
    // Lays out R1 and R2 so that a condition can tell them apart. R2 changes cAccDep to D2 but
    // keeps the default cDepCode D1; the case "department D1", which expects R1 alone, therefore
    // holds just when the department condition reads cAccDep.
    void SetUp() override {
        LookupsFixture::SetUp();
        sub({{"cVenCode", "V1"}, {"cCusCode", "C1"}, {"cDefine5", 12}, {"cDefine1", "x"}, {"cSTCode", "S1"}});
        sub({{"cVouCode", "R2"}, {"ID", 2}, {"iPZID", 200}, {"cVouType", "08"}, {"cWhCode", "02"}, {"cRdCode", "102"},
             {"cAccDep", "D2"}, {"cInvCode", "B"}, {"cBusType", T("其他入库")}, {"dVouDate", "2025-03-20"},
             {"dKeepDate", "2025-03-21"}, {"cAccounter", "bob"}, {"cVenCode", "V2"}, {"cDefine5", 14}});
        // an issue without unit cost: left out by the default type condition
        sub({{"cVouCode", "R3"}, {"ID", 3}, {"iPZID", 300}, {"cVouType", "09"}, {"bRdFlag", 0}, {"iAInQuantity", QVariant()},
             {"iAInPrice", QVariant()}, {"iAOutQuantity", 1}, {"cBusType", T("其他出库")}});
    }
};

// Each case sets its properties on a new dialog and compares the codes listed. R3 is in the table
// throughout and appears when a type condition names it, which is why the code range R1 to R3
// gives R1 and R2.
TEST_F(WhereTest, EachConditionAdmitsItsRows) {
    struct Case {
        const char *name;
        std::function<void(FrmP *)> set;
        QStringList codes;
    };
    // Several cases pin down a rule. "D_" would match D1 and D2 as a pattern, so the empty list
    // shows it is taken literally. cDefine5 holds 12 and 14: 12.5 goes to 12 and 13.5 to 14,
    // halves to the even neighbour. V2 belongs to VC2, so V2 with class VC1 still giving R2 shows
    // that the code outranks the class. The upper date 2025-03-05 admits R1 of that very day, so
    // bounds are inclusive.
    const QList<Case> cases = {
        {"nothing set", [](FrmP *) {}, {"R1", "R2"}},
        {"department prefix", [](FrmP *p) { p->strDepCode = "D"; }, {"R1", "R2"}},
        {"department D1", [](FrmP *p) { p->strDepCode = "D1"; }, {"R1"}},
        {"an underscore is no wildcard", [](FrmP *p) { p->strDepCode = "D_"; }, {}},
        {"category", [](FrmP *p) { p->strRdCode = "102"; }, {"R2"}},
        {"inventory class prefix", [](FrmP *p) { p->strInvCCode = "02"; }, {"R2"}},
        {"warehouse with a trailing blank", [](FrmP *p) { p->strWhCode = "01 "; }, {"R1"}},
        {"who posted", [](FrmP *p) { p->strAccounter = "bob"; }, {"R2"}},
        {"text field", [](FrmP *p) { p->strDefine1 = "x"; }, {"R1"}},
        {"whole number 12.5 is 12", [](FrmP *p) { p->strDefine5 = "12.5"; }, {"R1"}},
        {"whole number 13.5 is 14", [](FrmP *p) { p->strDefine5 = "13.5"; }, {"R2"}},
        {"sales type", [](FrmP *p) { p->SaleType = "S1"; }, {"R1"}},
        {"customer", [](FrmP *p) { p->CUSTOMER = "C1"; }, {"R1"}},
        {"customer class", [](FrmP *p) { p->CusClass = "CC"; }, {"R1"}},
        {"customer over its class", [](FrmP *p) { p->CUSTOMER = "C9"; p->CusClass = "CC1"; }, {}},
        {"vendor", [](FrmP *p) { p->VENDOR = "V2"; }, {"R2"}},
        {"vendor class", [](FrmP *p) { p->VenClass = "VC1"; }, {"R1"}},
        {"vendor over its class", [](FrmP *p) { p->VENDOR = "V2"; p->VenClass = "VC1"; }, {"R2"}},
        {"date from", [](FrmP *p) { p->setStrDate(0, "2025-03-10"); }, {"R2"}},
        {"date to", [](FrmP *p) { p->setStrDate(1, "2025-03-10"); }, {"R1"}},
        {"date between", [](FrmP *p) { p->setStrDate(0, "2025-03-01"); p->setStrDate(1, "2025-03-05"); }, {"R1"}},
        {"posting date from", [](FrmP *p) { p->setStrKeepDate(0, "2025-03-21"); }, {"R2"}},
        {"posting date between", [](FrmP *p) { p->setStrKeepDate(0, "2025-03-06"); p->setStrKeepDate(1, "2025-03-06"); }, {"R1"}},
        {"code from", [](FrmP *p) { p->CodeFrom = "R2"; }, {"R2"}},
        {"code to", [](FrmP *p) { p->CodeTo = "R1"; }, {"R1"}},
        {"code range", [](FrmP *p) { p->CodeFrom = "R1"; p->CodeTo = "R3"; }, {"R1", "R2"}},
        {"type condition", [](FrmP *p) { p->strVouType = "cVouType= N'08'"; }, {"R2"}},
        {"type condition names the issue", [](FrmP *p) { p->strVouType = "cvoutype= N'09'"; }, {"R3"}},
        {"types joined", [](FrmP *p) { p->strVouType = T("(CVOUTYPE= N'01' and cBusType= N'普通采购') OR cBusType= N'其他入库'"); },
         {"R1", "R2"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Properties stay on a dialog once set, so a case run on the previous one would inherit
        // its conditions. The old dialog dies here, which makes the next line's new f necessary.
        dialog.reset(host::ComponentFactory::instance().create(QStringLiteral("Ledgerwick.FrmP")));
        f = qobject_cast<FrmP *>(dialog.get());
        k.set(f);
        EXPECT_EQ(listed(), k.codes);
    }
}

// The same dialog with the same type condition is listed twice and just the session flag changes
// in between. The invoice vanishing shows that the flag is read when the list is made, not when
// the dialog is created.
TEST_F(WhereTest, SalesInvoicesOfShippedGoodsLeaveTheTypeCondition) {
    sub({{"cVouCode", "I1"}, {"ID", 4}, {"iPZID", 400}, {"cVouType", "27"}, {"bRdFlag", 0}, {"iOutCost", 5}, {"iAOutQuantity", 1}});
    f->strVouType = "cVouType= N'27'";
    EXPECT_EQ(listed(), QStringList{"I1"});
    session().blnShipInv27Sel = true;
    EXPECT_EQ(listed(), QStringList{});
}

TEST_F(WhereTest, PropertiesAndIndexedDatesKeepWhatIsSet) {
    // a set keeps the value exactly, through the factory's call by name too
    QVariantList args{QStringLiteral(" D1 ")};
    // The name is given in lower case, so the call also shows that the factory finds members
    // without regard to letter case. With an argument it sets the property; without one, as for
    // blnPay below, it reads it.
    host::ComponentFactory::invoke(f, QStringLiteral("strdepcode"), args);
    // The blanks survive the set. Trailing blanks are dealt with when a condition is built, as the
    // warehouse case "01 " in the test above shows.
    EXPECT_EQ(f->strDepCode, QStringLiteral(" D1 "));
    f->blnPay = true;
    EXPECT_TRUE(host::ComponentFactory::invoke(f, QStringLiteral("blnPay")).toBool());
    f->setStrDate(1, "2025-01-31");
    EXPECT_EQ(f->strDate(1), QStringLiteral("2025-01-31"));
    // The valid indexes are 0 for the lower bound and 1 for the upper one, so -1 and 2 are the
    // nearest wrong values on either side.
    for (int bad : {-1, 2}) {
        EXPECT_THROW(f->setStrDate(bad, "2025-01-01"), std::out_of_range);
        EXPECT_THROW(f->strKeepDate(bad), std::out_of_range);
        EXPECT_THROW(f->setStrKeepDate(bad, "2025-01-01"), std::out_of_range);
    }
    // A refused set leaves both slots as they were: the first still empty, the second with the
    // date set before the loop.
    EXPECT_EQ(f->strDate(0), QString());
    EXPECT_EQ(f->strDate(1), QStringLiteral("2025-01-31"));
}

// The setters take whatever they are given; the refusal comes when the fragments are built, as a
// DbError whose text names the property and repeats the value. That is why the cases set first and
// the check wraps the builders.
TEST_F(WhereTest, ValuesOfTheWrongKindAndForeignTypeConditionsAreRefused) {
    struct Case {
        const char *name;
        std::function<void(FrmP *)> set;
        QString text;
    };
    const QString typeKey = QStringLiteral("Y6.Qv.FrmP.BadTypeCondition");
    const auto ms = [](const QString &k, const QStringList &a) { return messages::MessageService::instance().GetTextWithArgs(k, a); };
    // 40000 would fit a 32-bit integer, so its refusal shows that strDefine15 has a narrower
    // range. Type conditions are held to a small grammar: a table prefix, another column, a second
    // statement, a comparison of constants, an open bracket and a trailing "or" are refused with
    // the same message.
    const QList<Case> cases = {
        {"date field", [](FrmP *p) { p->strDefine4 = "31.02.2025"; }, ms("Y6.Qv.FrmP.BadDate", {"strDefine4", "31.02.2025"})},
        {"whole number too large", [](FrmP *p) { p->strDefine15 = "40000"; }, ms("Y6.Qv.FrmP.BadWholeNumber", {"strDefine15", "40000"})},
        {"whole number no number", [](FrmP *p) { p->strDefine5 = kInjection; }, ms("Y6.Qv.FrmP.BadWholeNumber", {"strDefine5", kInjection})},
        {"decimal", [](FrmP *p) { p->strDefine16 = "1,5x"; }, ms("Y6.Qv.FrmP.BadNumber", {"strDefine16", "1,5x"})},
        {"document date", [](FrmP *p) { p->setStrDate(0, kInjection); }, ms("Y6.Qv.FrmP.BadDate", {"strDate(0)", kInjection})},
        {"posting date", [](FrmP *p) { p->setStrKeepDate(1, "tomorrow"); }, ms("Y6.Qv.FrmP.BadDate", {"strKeepDate(1)", "tomorrow"})},
        {"table named", [](FrmP *p) { p->strVouType = "Qv_Subsidiary.cVouType= N'01'"; }, ms(typeKey, {"Qv_Subsidiary.cVouType= N'01'"})},
        {"other column", [](FrmP *p) { p->strVouType = "cWhCode= N'01'"; }, ms(typeKey, {"cWhCode= N'01'"})},
        {"statement appended", [](FrmP *p) { p->strVouType = "cVouType= N'01'; DELETE FROM Qv_Subsidiary"; },
         ms(typeKey, {"cVouType= N'01'; DELETE FROM Qv_Subsidiary"})},
        {"always true", [](FrmP *p) { p->strVouType = "cVouType= N'01' or 1=1"; }, ms(typeKey, {"cVouType= N'01' or 1=1"})},
        {"unbalanced", [](FrmP *p) { p->strVouType = "(cVouType= N'01'"; }, ms(typeKey, {"(cVouType= N'01'"})},
        {"dangling or", [](FrmP *p) { p->strVouType = "cVouType= N'01' or"; }, ms(typeKey, {"cVouType= N'01' or"})},
        {"goods-shipped types", [](FrmP *p) { p->strEnVouType = kInjection; }, ms(typeKey, {kInjection})},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A dialog made directly is enough here, since the fragments are built but no list is
        // filled from them.
        FrmP p;
        k.set(&p);
        // Both builders run in one call because strEnVouType concerns the goods-shipped fragment
        // and the other properties the ledger fragment. The first refusal ends the call, and its
        // text is what gets compared.
        EXPECT_EQ(refusal([&] {
                      p.BuildSubWhere();
                      p.BuildEnWhere();
                  }),
                  k.text);
    }
    // The three rows from SetUp are still there, so the DELETE carried by one of the conditions
    // did not run.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 3);
}

// Puts a value with quotes into one text property after another and expects an empty list, since
// no row holds that text. The loop relies on positions in setters: number 10 must stay CodeFrom
// and the last must stay strVouType, so a new setter belongs between those two.
TEST_F(WhereTest, InjectionInEveryTextPropertyStaysData) {
    const QList<std::function<void(FrmP *, const QString &)>> setters = {
        [](FrmP *p, const QString &v) { p->strDepCode = v; },  [](FrmP *p, const QString &v) { p->strRdCode = v; },
        [](FrmP *p, const QString &v) { p->strInvCCode = v; }, [](FrmP *p, const QString &v) { p->strWhCode = v; },
        [](FrmP *p, const QString &v) { p->strAccounter = v; }, [](FrmP *p, const QString &v) { p->VENDOR = v; },
        [](FrmP *p, const QString &v) { p->VenClass = v; },    [](FrmP *p, const QString &v) { p->CUSTOMER = v; },
        [](FrmP *p, const QString &v) { p->CusClass = v; },    [](FrmP *p, const QString &v) { p->SaleType = v; },
        [](FrmP *p, const QString &v) { p->CodeFrom = v; },    [](FrmP *p, const QString &v) { p->strDefine1 = v; },
        [](FrmP *p, const QString &v) { p->strDefine14 = v; }, [](FrmP *p, const QString &v) { p->strVouType = "cVouType= N'" + v + "'"; },
    };
    for (int i = 0; i < setters.size(); ++i) {
        SCOPED_TRACE(i);
        dialog.reset(host::ComponentFactory::instance().create(QStringLiteral("Ledgerwick.FrmP")));
        f = qobject_cast<FrmP *>(dialog.get());
        // CodeFrom is a lower bound, so an empty list needs a value sorting behind R1 to R3. The
        // "zz" start sees to that while the rest keeps the same quotes.
        setters[i](f, i == 10 ? QStringLiteral("zz' OR '1'='1") : kInjection);
        if (i == setters.size() - 1) {  // a type condition of another form is refused, never spliced
            EXPECT_ANY_THROW(listed());
            continue;
        }
        EXPECT_EQ(listed(), QStringList{});
    }
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 3);
}

// The goods-shipped fragment is checked as text because listed() shuts that source out. The refund
// part below goes through the list itself.
TEST_F(WhereTest, GoodsShippedAndRefundFragments) {
    // with nothing set neither source lists anything; a vendor shuts out goods-shipped rows
    EXPECT_TRUE(f->BuildEnWhere().sql.contains(QStringLiteral("1 = 2")));
    // The two spellings tell the reasons apart: "1 = 2" with blanks stands in the fragment when no
    // goods-shipped type is set, "1=2" without blanks when a vendor is given.
    f->strEnVouType = "cVouType= N'05' or cBusType= N'x'";
    EXPECT_FALSE(f->BuildEnWhere().sql.contains(QStringLiteral("1=2")));
    f->VENDOR = "V1";
    EXPECT_TRUE(f->BuildEnWhere().sql.contains(QStringLiteral("1=2")));

    // export refunds: listed only when the type condition names Yk63 exactly
    testdb::insert(c(), "SaleType", {{"cSTCode", "S1"}, {"cSTName", "S1"}, {"cRdCode", "101"}});
    testdb::insert(c(), "yk_drawback", {{"cVouchType", "Yk63"}, {"cCode", "Y1"}, {"dDate", "2025-03-08"}, {"cDepCode", "D1"}, {"iState", 2}});
    // The generated ID ties the detail line to its header.
    const qint64 id = c().scalar("SELECT max(ID) FROM yk_drawback").toLongLong();
    testdb::insert(c(), "yk_drawbackdetailex", {{"ID", id}, {"cInvCode", "A"}, {"cCusCode", "C1"}, {"cSTCode", "S1"}, {"fDrQty", 1}});
    struct Case {
        const char *name;
        std::function<void(FrmP *)> set;
        bool listed;
    };
    // Here the type condition is matched by letter case: "cvoutype" is a valid condition for
    // ledger rows but does not bring in refunds. A warehouse, a poster or a vendor shuts the
    // refund out even when its type is named. For the dates, Y1 of 2025-03-08 lies inside a
    // posting period ending 2025-12-31, outside one ending 2025-03-07, and is admitted by a lower
    // document date of the same day.
    const QList<Case> cases = {
        {"no type condition", [](FrmP *) {}, false},
        {"named", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; }, true},
        {"other letter case", [](FrmP *p) { p->strVouType = "cvoutype= N'Yk63'"; }, false},
        {"customer class", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->CusClass = "CC1"; }, true},
        {"a warehouse", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->strWhCode = "01"; }, false},
        {"who posted", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->strAccounter = "acc"; }, false},
        {"a vendor", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->VenClass = "VC1"; }, false},
        // a refund is booked on its own date
        {"a posting period holding it", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->setStrKeepDate(1, "2025-12-31"); }, true},
        {"a posting period before it", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->setStrKeepDate(1, "2025-03-07"); }, false},
        {"its date", [](FrmP *p) { p->strVouType = "cVouType= N'Yk63'"; p->setStrDate(0, "2025-03-08"); }, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialog.reset(host::ComponentFactory::instance().create(QStringLiteral("Ledgerwick.FrmP")));
        f = qobject_cast<FrmP *>(dialog.get());
        k.set(f);
        EXPECT_EQ(listed().contains(QStringLiteral("Y1")), k.listed);
    }
}

// The lists under "Inventory/W" and "Inventory/" name different items, so the result tells which
// right was asked. The list gives R1, the row of A, from the write right. The empty warehouse list
// would leave no row at all if it were applied. Items are listed by iid, not by their code.
TEST_F(WhereTest, DataRights) {
    auto rights = std::make_shared<testsession::FakeRights>();
    const QString a = c().scalar("SELECT iid FROM Inventory WHERE cInvCode = 'A'").toString();
    const QString b = c().scalar("SELECT iid FROM Inventory WHERE cInvCode = 'B'").toString();
    rights->lists.insert(QStringLiteral("Inventory/W"), testsession::only({a}));
    rights->lists.insert(QStringLiteral("Inventory/"), testsession::only({b}));
    rights->lists.insert(QStringLiteral("Warehouse/W"), testsession::only({}));
    session().rights = rights;
    session().blnInventoryCheck = true;
    session().blnWarehouseCheck = true;
    session().blnDepartmentCheck = true;
    // the write rights limit the list; warehouses and departments add nothing
    EXPECT_EQ(listed(), QStringList{"R1"});

    // With blnInvRight off the fragment admits nothing, although the session checks inventory
    // rights.
    EXPECT_EQ(f->BuildRightWhere().sql, QStringLiteral(" And 1 = 2 "));
    f->blnInvRight = true;
    const modpz::Condition r = f->BuildRightWhere();
    EXPECT_TRUE(r.sql.startsWith(QStringLiteral(" And 1 = 1 ")));
    // The bound value is B's iid as a number. It comes from the list without a right letter,
    // unlike the list above, which went by "W".
    EXPECT_EQ(r.values, db::Params{b.toLongLong()});
}

// ---- purchase-settlement checks -----------------------------------------------------------------

class ChecksTest : public LookupsFixture {
protected:
    // Writes an invoice header and one line for each entry of clues. An invalid QVariant is stored
    // as an empty clue, meaning a line not yet vouchered, and an empty list gives an invoice
    // without lines. Returns the header's PBVID.
    qint64 invoice(const QString &code, const QVariant &verifier, const QList<QVariant> &clues, int payment = 0) {
        testdb::insert(c(), "PurBillVouch", {{"cPBVCode", code}, {"cPBVVerifier", verifier}});
        const qint64 id = c().scalar("SELECT max(PBVID) FROM PurBillVouch").toLongLong();
        for (const QVariant &clue : clues) testdb::insert(c(), "PurBillVouchs", {{"PBVID", id}, {"cClue", clue}, {"bPayment", payment}});
        return id;
    }
    // Gives the highest value of an id column, which is the row just written as long as ids grow
    // and nothing else inserts. The names go into the SQL text directly, so pass literals.
    qint64 lastId(const char *table, const char *col) {
        return c().scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(col), QLatin1String(table))).toLongLong();
    }
    // Builds the grid the checks read: row 0 for headings and row 1 for the line, with the type in
    // column 8, the id in column 15 and the line number in column 16. The id gets a tail, 7
    // becoming "7 x", so a check has to read the leading number and not the whole cell.
    frmp::CellTable row(const QString &type, qint64 id, qint64 line) {
        frmp::CellTable g(2, 17);
        g.setTextMatrix(1, 8, type);
        g.setTextMatrix(1, 15, QString::number(id) + QStringLiteral(" x"));
        g.setTextMatrix(1, 16, QString::number(line));
        return g;
    }
};

TEST_F(ChecksTest, PurchaseInvoices) {
    struct Case {
        const char *name;
        const char *startDate;  // nullptr: no option row; "": a row holding nothing
        QVariant verifier;
        QList<QVariant> clues;
        const char *message;  // nullptr: the invoice passes
    };
    // With the option row present but empty, an invoice passes while at least one line has no
    // clue; one without lines fails like one fully vouchered. Once a start date is set it must
    // also be audited, and a clue of blanks counts as none. With no option row the invoice passes
    // even though its one line has a clue.
    const QList<Case> cases = {
        {"not started, a line open", "", QVariant(), {"c1", QVariant()}, nullptr},
        {"not started, every line vouchered", "", "boss", {"c1", "c2"}, "Y6.Qv.DORVEL.06012"},
        {"not started, no line", "", QVariant(), {}, "Y6.Qv.DORVEL.06012"},
        {"started, audited, a clue of blanks", "2025-01-01", "boss", {"c1", "  "}, nullptr},
        {"started, not audited", "2025-01-01", QVariant(), {QVariant()}, "Y6.Qv.DORVEL.06014"},
        {"started, audited, all vouchered", "2025-01-01", "boss", {"c1"}, "Y6.Qv.DORVEL.06014"},
        {"no option row", nullptr, QVariant(), {"c1"}, nullptr},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("DELETE FROM AccInformation WHERE cSysID = 'Jq' AND cName = 'dJqStartDate'");
        // Three states come out of startDate: a null pointer leaves the row deleted, an empty
        // string writes a row with no value, and a date writes that date.
        if (k.startDate) setOption("Jq", "dJqStartDate", *k.startDate ? QVariant(QString::fromLatin1(k.startDate)) : QVariant());
        const qint64 id = invoice("PINV" + QString::number(++n), k.verifier, k.clues);  // invoice codes hold 30 characters
        // A new responder for each case, made before the check runs, so that boxes from an earlier
        // case are not counted.
        ScriptedResponder boxes;
        EXPECT_EQ(f->CheckPurBill(row("", id, 0), 1), k.message == nullptr);
        if (k.message) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, key(k.message));
            EXPECT_EQ(boxes.shown()[0].style, 64);
            EXPECT_EQ(boxes.shown()[0].title, key("Y6.Qv.DORVEL.01947"));
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
        }
    }
    // a failing query reaches the caller instead of passing the invoice
    setOption("Jq", "dJqStartDate", QVariant());
    // The option row has just been put back because without it an invoice passes, and the check
    // might then not need the lines at all. With the row there, the missing table must surface as
    // an error.
    c().execute("DROP TABLE PurBillVouchs");
    EXPECT_THROW(f->CheckPurBill(row("", 1, 0), 1), db::DbError);
}

TEST_F(ChecksTest, InvoicesSettlementsAndReceipts) {
    const qint64 inv = invoice("P1", "boss", {QVariant(), "c1"}, 1);
    EXPECT_TRUE(f->GetPurBill(static_cast<qint32>(inv)).has_value());
    EXPECT_FALSE(f->GetPurBill(999).has_value());
    EXPECT_EQ(f->GetPurBillCode(static_cast<qint32>(inv)), QStringLiteral("P1"));
    EXPECT_EQ(f->GetPurBillCode(999), QString());

    // receipt 7 with two lines, both in settlement S1 (no voucher); settlement S2 of line 1 only
    testdb::insert(c(), "RdRecords01", {{"ID", 7}, {"cInvCode", "A"}, {"iQuantity", 5}});
    const qint64 l1 = lastId("RdRecords01", "AutoID");
    testdb::insert(c(), "RdRecords01", {{"ID", 7}, {"cInvCode", "A"}, {"iQuantity", 5}});
    const qint64 l2 = lastId("RdRecords01", "AutoID");
    testdb::insert(c(), "PurSettleVouch", {{"cSVCode", "0012"}});
    const qint64 s1 = lastId("PurSettleVouch", "PSVID");
    testdb::insert(c(), "PurSettleVouch", {{"cSVCode", "S2"}, {"bMakePz", 1}});
    const qint64 s2 = lastId("PurSettleVouch", "PSVID");
    // The second invoice line is addressed further down as firstLine + 1, which relies on the two
    // lines having been given consecutive ids.
    const qint64 firstLine = c().scalar("SELECT min(ID) FROM PurBillVouchs").toLongLong();
    testdb::insert(c(), "PurSettleVouchs", {{"PSVID", s1}, {"iRdsID", l1}, {"iBsID", firstLine}, {"iSVQuantity", 5}, {"iSVPrice", 10.5}});
    const qint64 sl1 = lastId("PurSettleVouchs", "ID");
    testdb::insert(c(), "PurSettleVouchs", {{"PSVID", s1}, {"iRdsID", l2}, {"iSVQuantity", 5}, {"iSVPrice", 2}});
    testdb::insert(c(), "PurSettleVouchs", {{"PSVID", s2}, {"iRdsID", l1}, {"iBsID", firstLine + 1}, {"iSVQuantity", 0}});
    const qint64 sl3 = lastId("PurSettleVouchs", "ID");

    auto byReceipt = f->GetPurSettleByReceipt(7);
    ASSERT_TRUE(byReceipt.has_value());
    EXPECT_EQ(byReceipt->RecordCount(), 1);
    EXPECT_EQ(byReceipt->value(0).toLongLong(), s1);
    auto byLine = f->GetPurSettleByLine(static_cast<qint32>(l1));
    ASSERT_TRUE(byLine.has_value());
    EXPECT_EQ(byLine->RecordCount(), 2);
    EXPECT_FALSE(f->GetPurSettleByReceipt(8).has_value());

    // S1's invoice line has no clue: open; S2's has one: not open; the paid flag of the lines
    EXPECT_TRUE(f->IsSettleBillOpen(static_cast<qint32>(s1)));
    EXPECT_FALSE(f->IsSettleBillOpen(static_cast<qint32>(s2)));
    EXPECT_TRUE(f->IsSettlePaid(static_cast<qint32>(s1)));
    EXPECT_FALSE(f->IsSettlePaid(999));

    // settled quantity against the received quantity of the ledger
    sub({{"psvsid", sl1}, {"iAInQuantity", 5}});
    // Settlement line sl1 settled 5 and the ledger row carrying its id as psvsid received 5.
    // Matching zeros do not count: sl3 stays unaccounted even after a ledger row of quantity 0 is
    // added.
    EXPECT_TRUE(f->IsSettleQtyAccounted(static_cast<qint32>(sl1)));
    EXPECT_FALSE(f->IsSettleQtyAccounted(static_cast<qint32>(sl3)));  // nothing received
    sub({{"psvsid", sl3}, {"iAInQuantity", 0}});
    EXPECT_FALSE(f->IsSettleQtyAccounted(static_cast<qint32>(sl3)));  // nothing settled

    // A receipt counts as settled by a settlement that covers its lines in full. S1 has both l1
    // and l2; S2 has just l1.
    EXPECT_TRUE(f->IsReceiptSettled(7, static_cast<qint32>(s1)));
    EXPECT_FALSE(f->IsReceiptSettled(7, static_cast<qint32>(s2)));
    // The code is returned as a number, so "0012" becomes 12 and an unknown settlement gives 0. A
    // code such as "S2" is refused with a message, which keeps it from being mistaken for an
    // unknown one.
    EXPECT_EQ(f->GetSettleVouchCode(static_cast<qint32>(s1)), 12);
    EXPECT_EQ(f->GetSettleVouchCode(999), 0);
    EXPECT_EQ(refusal([&] { f->GetSettleVouchCode(static_cast<qint32>(s2)); }),
              messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.FrmP.SettleCodeNotNumber"), {"S2"}));

    // The sum is over the price column of the settlement lines on this invoice line, not price
    // times quantity, which would be 52.5 for 5 at 10.5.
    EXPECT_EQ(f->GetSettleSum(static_cast<qint32>(firstLine)), 10);  // 10.5 to the even 10
    EXPECT_EQ(f->GetSettleSum(999), 0);

    // settlement S1 covers two receipt lines
    db::Recordset rs({QStringLiteral("PSVID")}, {{s2}, {s1}, {s2}});
    EXPECT_EQ(f->HasMultiLineSettle(rs), 1);
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.MoveNext();
    EXPECT_EQ(f->HasMultiLineSettle(rs), 0);
    EXPECT_TRUE(rs.Eof());
    c().execute("DROP VIEW IF EXISTS rdrecords");  // the stock views read the table
    c().execute("DROP TABLE RdRecords01");
    // A new record set is needed because the first one already stands at its end and would give
    // nothing to look up.
    db::Recordset again({QStringLiteral("psvid")}, {{s1}});
    EXPECT_THROW(f->HasMultiLineSettle(again), db::DbError);
}

// The box follows whether a settlement exists at the moment of the call, so the same dialog is
// asked before and after one is inserted. isHidden() reads the box's own flag and works although
// the dialog itself is not shown; isVisible() would be false either way.
TEST_F(ChecksTest, LinkBoxFollowsTheSettlements) {
    f->linkBox()->show();
    f->SetLinkBillVisible();
    EXPECT_TRUE(f->linkBox()->isHidden());
    testdb::insert(c(), "PurSettleVouch", {{"cSVCode", "S1"}});
    f->SetLinkBillVisible();
    EXPECT_FALSE(f->linkBox()->isHidden());
}

TEST_F(ChecksTest, SettleRows) {
    // ledger: an estimated receipt vouchered under 100 (line 5), a plain row of line 5, a
    // difference row and a plain reversal row
    sub({{"cVouType", "01"}, {"bFlag", 1}, {"iPZID", 100}, {"ID", 5}});
    sub({{"cVouType", "01"}, {"bFlag", 0}, {"iPZID", 101}, {"ID", 5}});
    const qint64 diff = sub({{"cVouType", "30"}, {"bFlag", 2}, {"ID", 6}});
    const qint64 plain = sub({{"cVouType", "30"}, {"bFlag", 0}, {"ID", 6}});
    EXPECT_FALSE(f->Check01Vouch(100));
    EXPECT_TRUE(f->Check01Vouch(101));
    EXPECT_TRUE(f->IsDifferenceRow(static_cast<qint32>(diff)));
    EXPECT_FALSE(f->IsDifferenceRow(static_cast<qint32>(plain)));

    struct Case {
        const char *name;
        const char *estimate;
        QString type;
        qint64 id, line;
        bool link;
        QStringList keys;
    };
    // The id column means different things by type: for 01 it is the voucher number iPZID, 100
    // being the estimated receipt and 101 the plain one, while for 30 it is the AutoID of the
    // ledger row. The last case shows that the checks do not stop at the first finding: the
    // estimated receipt and the mixed line are both reported, in that order, and the mixed line
    // matters just while the link box is on.
    const QList<Case> cases = {
        {"estimated receipt", "月初回冲", "01", 100, 9, false, {"Y6.Qv.DORVEL.06018"}},
        {"difference mode", "单到补差", "01", 100, 9, false, {}},
        {"other receipt", "月初回冲", "01", 101, 9, false, {}},
        {"reversal without difference", "月初回冲", "30", plain, 6, false, {"Y6.Qv.DORVEL.06019"}},
        {"difference reversal", "月初回冲", "30", diff, 6, false, {}},
        {"mixed line without link", "月初回冲", "08", 0, 5, false, {}},
        {"two messages", "月初回冲", "01", 100, 5, true, {"Y6.Qv.DORVEL.06018", "Y6.Qv.DORVEL.06020"}},
    };
    f->SetCaption(QStringLiteral("cap"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        setOption("Qv", "cEstimate", T(k.estimate));
        // A new login brings a new options object, made after the option was changed for this
        // case.
        testsession::install(c(), kYear);
        f->linkBox()->setValue(k.link ? 1 : 0);
        ScriptedResponder boxes;
        EXPECT_EQ(f->CheckSettleRow(row(k.type, k.id, k.line), 1), k.keys.isEmpty());
        // The check leaves the row's type in the dialog's strVouType, also when it refuses the
        // row. As that property is a list condition too, a caller has to expect it to be
        // overwritten.
        EXPECT_EQ(f->strVouType, k.type);
        QStringList shown;
        for (const auto &b : boxes.shown()) {
            shown << b.text;
            EXPECT_EQ(b.style, 16);
            EXPECT_EQ(b.title, QStringLiteral("cap"));
        }
        QStringList expected;
        for (const QString &k2 : k.keys) expected << key(k2.toLatin1().constData());
        EXPECT_EQ(shown, expected);
    }
}

// ---- account look-ups -----------------------------------------------------------------------------

class HeadsTest : public LookupsFixture {
protected:
    // Adds the current year unless the row names one itself, so that a test can also place a row
    // in another year. The name is compared exactly, so it has to be spelled "iYear".
    void head(testdb::Row r) {
        if (std::none_of(r.begin(), r.end(), [](const auto &kv) { return kv.first == QLatin1String("iYear"); })) r.emplace_back("iYear", kYear);
        testdb::insert(c(), "Qv_HeadSet", r);
    }
};

// Follows the order in which an account row is looked for: the inventory item first, then the
// warehouse together with the class, the class in any warehouse, and the warehouse alone. Among
// classes the longest matching prefix is taken. The last row, for A in the year before, must not
// show up anywhere.
TEST_F(HeadsTest, InventoryAccountSteps) {
    head({{"cInvCode", "A"}, {"czyHead", "zyA"}, {"cInvHead", "invA"}});                           // inventory, no warehouse
    head({{"cInvCode", "B"}, {"cWhCode", "02"}, {"czyHead", "zyB02"}});                            // inventory in a warehouse
    head({{"cWhCode", "01"}, {"cInvCCode", "01"}, {"czyHead", "zy01-01"}, {"cInvHead", "inv01-01"}});  // warehouse and class
    head({{"cInvCCode", "02"}, {"czyHead", "zy02"}, {"cOutHead", "out02"}});                       // class in any warehouse
    head({{"cInvCCode", "0201"}, {"czyHead", QVariant()}, {"cOutHead", ""}});                      // longer class, accounts empty
    head({{"cWhCode", "03"}, {"czyHead", "zy03"}, {"cEnDispHead", "en03"}});                      // warehouse only
    head({{"cInvCode", "A"}, {"iYear", kYear - 1}, {"czyHead", "old"}});

    struct Case {
        const char *name;
        QString wh, cls, inv;
        QString zy;
    };
    // "kept" and "" are different outcomes. "kept" means no row was found and the caller's
    // variable was left alone. "" means a row was found whose account is empty: class 020101
    // matches both 02 and 0201, the longer 0201 wins, and its missing account is returned without
    // falling back to zy02.
    const QList<Case> cases = {
        {"inventory without warehouse", "", "", "A", "zyA"},
        {"inventory with a warehouse takes any row of it", "01", "", "B", "zyB02"},
        {"inventory without warehouse skips warehouse rows", "", "", "B", "kept"},
        {"warehouse and parent class", "01", "0102", "", "zy01-01"},
        {"class in any warehouse stops at the empty longer class", "09", "020101", "", ""},
        {"warehouse only", "03", "99", "", "zy03"},
        {"a trailing blank", "03 ", "99", "", "zy03"},
        {"nothing", "09", "99", "Z", "kept"},
        {"injection", kInjection, kInjection, kInjection, "kept"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QString zy = QStringLiteral("kept");
        f->GetzyHead(k.wh, k.cls, k.inv, zy);
        EXPECT_EQ(zy, k.zy);
    }

    // the family skips rows whose account is empty and fills only its own result
    QString first = "f", second = "s";
    // The same class as in the empty case above, but this family passes over rows without an
    // account: 0201 holds an empty cOutHead, so the search goes on to 02 and returns out02. Each
    // of these calls writes one of its two results, and the other keeps the text it came with.
    f->GetOutHead("09", "020101", first, second, "");
    EXPECT_EQ(first, QStringLiteral("f"));
    EXPECT_EQ(second, QStringLiteral("out02"));
    // Both variables are set back because the call before wrote one of them; otherwise an
    // untouched result could not be told from a filled one.
    first = "f";
    second = "s";
    f->GetInvHead("01", "0102", first, second, "");
    EXPECT_EQ(first, QStringLiteral("inv01-01"));
    EXPECT_EQ(second, QStringLiteral("s"));
    f->GetInvHead2("", "", first, second, "A");
    EXPECT_EQ(first, QStringLiteral("invA"));
    f->GetEnDispHead("03", "", first, second, "");
    EXPECT_EQ(second, QStringLiteral("en03"));
    second = "s";
    f->GetEnDispHead(kInjection, "", first, second, kInjection);
    EXPECT_EQ(second, QStringLiteral("s"));
}

// The option iSetPurBasis decides whether the account rows are read by inventory class (1, rows of
// iTag 1) or by inventory item (2, rows of iTag 2). If no row fits, the tax account comes from
// Jq_InputCode and the freight account is empty.
TEST_F(HeadsTest, TaxAndFreightAccounts) {
    const auto code = [&](int tag, const char *key, const QVariant &freight, const QVariant &tax) {
        testdb::insert(c(), "Jq_InvCode", {{"iTag", tag}, {"ckeycode", key}, {"cinpcode1", freight}, {"cinpcode2", tax},
                                          {"cflag", "Jq"}, {"iyear", kYear}});
    };
    code(1, "01", QVariant(), "tax01");
    code(1, "0", "fr0", "tax0");
    code(2, "B", "frB", "taxB");
    testdb::insert(c(), "Jq_InputCode", {{"cNum", "22"}, {"cApCode", "tax22"}});
    struct Case {
        const char *name;
        QVariant value, deflt;
        QString inv, tax, freight;
    };
    // A is in class 0102, so the keys "01" and "0" both match. The longer one supplies tax01 but
    // has no freight account, so freight alone moves on to "0" and becomes fr0. The default " 1 "
    // is used when the value is empty, and its blanks are ignored.
    const QList<Case> cases = {
        {"by class: the longest key first, each account its own", "1", QVariant(), "A", "tax01", "fr0"},
        {"the default when the value is empty", QVariant(), " 1 ", "A", "tax01", "fr0"},
        {"by inventory", "2", QVariant(), "B", "taxB", "frB"},
        {"by inventory, no row", "2", QVariant(), "A", "tax22", ""},
        {"no class row", "3", QVariant(), "A", "tax22", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("DELETE FROM AccInformation WHERE cName = 'iSetPurBasis'");
        // Inserted directly because the setOption helper writes no cDefault, which the second case
        // depends on.
        testdb::insert(c(), "AccInformation", {{"cSysID", "Jq"}, {"cName", "iSetPurBasis"}, {"cValue", k.value}, {"cDefault", k.deflt}});
        // Both start with a marker, so the empty freight account of the last cases shows that the
        // call writes its results even when it finds nothing.
        QString tax = "t", freight = "f";
        f->GetPurTaxHeads(k.inv, tax, freight);
        EXPECT_EQ(tax, k.tax);
        EXPECT_EQ(freight, k.freight);
    }
    c().execute("UPDATE AccInformation SET cValue = ? WHERE cName = 'iSetPurBasis'", {kInjection});
    QString tax, freight;
    EXPECT_EQ(refusal([&] { f->GetPurTaxHeads("A", tax, freight); }),
              messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.FrmP.BadPurBasis"), {kInjection}));
}

TEST_F(HeadsTest, SettlementStyleAccounts) {
    setOption("Vx", "cCurrencyName", T("人民币"));
    // Installed again after the currency name was written, so that the new options object is made
    // with it in the table. Asked without a currency, the look-up then takes the 人民币 row, and
    // 100201 comes back just when 美元 is named.
    testsession::install(c(), kYear);
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"cexch_name", T("人民币")}, {"ccode", "1002"}, {"cflag", "Jq"}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "1"}, {"cexch_name", T("美元")}, {"ccode", "100201"}, {"cflag", "Jq"}, {"iyear", kYear}});
    testdb::insert(c(), "Jq_SStyleCode", {{"csettlestyle", "2"}, {"cexch_name", T("人民币")}, {"ccode", QVariant()}, {"cflag", "Jq"}, {"iyear", kYear}});
    EXPECT_EQ(f->GetSettleStyleHead("1"), QStringLiteral("1002"));
    EXPECT_EQ(f->GetSettleStyleHead("1", T("美元")), QStringLiteral("100201"));
    // Style 2 has a row without an account and style 9 has no row at all. Both give an empty
    // string, so a caller cannot tell them apart.
    EXPECT_EQ(f->GetSettleStyleHead("2"), QString());
    EXPECT_EQ(f->GetSettleStyleHead("9"), QString());
    EXPECT_EQ(f->GetSettleStyleHead(kInjection, kInjection), QString());
}

// ---- running number and other look-ups ---------------------------------------------------------

class OtherTest : public LookupsFixture {};

// A number is the four-digit year followed by a count, so mid(4) leaves the count. One is drawn by
// name through the factory and one directly, and they must come from the same counter.
TEST_F(OtherTest, RunningNumbersFollowEachOther) {
    const QString a = host::ComponentFactory::invoke(f, QStringLiteral("GetXHNum")).toString();
    const QString b = f->GetXHNum();
    ASSERT_TRUE(a.startsWith(QString::number(kYear)));
    EXPECT_EQ(b.mid(4).toLongLong(), a.mid(4).toLongLong() + 1);
}

TEST_F(OtherTest, AProcedureThatGivesNoNumberIsAskedThreeTimes) {
    const auto real = db::Command::registered(QStringLiteral("Jq_Proc_CancelNo"));
    ASSERT_TRUE(real.has_value());
    int calls = 0;
    QVariantMap seen;
    db::Command::registerProcedure(QStringLiteral("Jq_Proc_CancelNo"),
                                   {real->inputs, real->outputs, [&](db::Connection &, QVariantMap &p) {
                                        ++calls;
                                        seen = p;
                                        // The second attempt answers with blanks and the others
                                        // with an empty string, so both have to count as no number
                                        // for the calls to reach three.
                                        p[QStringLiteral("@iNum")] = calls == 2 ? QStringLiteral("  ") : QString();
                                    }});
    const QString text = refusal([&] { f->GetXHNum(); });
    db::Command::registerProcedure(QStringLiteral("Jq_Proc_CancelNo"), *real);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(text, key("Y6.Qv.FrmP.NoRunningNumber"));
    EXPECT_EQ(seen.value("@cType").toString(), QStringLiteral("PZ"));
    EXPECT_EQ(seen.value("@cFlag").toString(), QStringLiteral("Qv"));
    EXPECT_EQ(seen.value("@cID").toString(), QString());
}

// Two threads draw 15 numbers each, and the 30 results must differ. The count before and after
// also shows that none was skipped: the dialog's next number is before + 31.
TEST_F(OtherTest, TwoSessionsGetDifferentNumbers) {
    constexpr int kEach = 15;
    const int before = f->GetXHNum().mid(4).toInt();
    std::vector<QStringList> got(2);
    std::vector<QString> failures(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // An exception that left the thread function would end the whole process, so its text
            // is stored and compared after the join.
            try {
                // Each thread opens a connection of its own and calls the free function with it;
                // the dialog would go through the session's one connection. Each thread also
                // writes just its own slot of got and failures, so no lock is needed.
                auto conn = d.connect();
                for (int k = 0; k < kEach; ++k) got[i] << frmp::NextRunningNumber(*conn);
            } catch (const std::exception &e) {
                failures[i] = QString::fromUtf8(e.what());
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    std::set<QString> all;
    for (const auto &l : got)
        for (const QString &n : l) all.insert(n);
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kEach));
    // and the dialog's next number follows both
    EXPECT_EQ(f->GetXHNum().mid(4).toInt(), before + 2 * kEach + 1);
}

// Checks the clue text for each kind of voucher. For type 35 it ends in a count of the ledger rows
// of that code whose cPZID is not 0: J1 has 7, 8 and 0, so the clue is Qv35 + J1 + 2.
TEST_F(OtherTest, BillClues) {
    sub({{"cVouType", "35"}, {"cVouCode", "J1"}, {"cPZID", "7"}});
    sub({{"cVouType", "35"}, {"cVouCode", "J1"}, {"cPZID", "8"}});
    sub({{"cVouType", "35"}, {"cVouCode", "J1"}, {"cPZID", "0"}});
    QStringList names;
    for (int i = 0; i < frmp::kListCols; ++i) names << QStringLiteral("c%1").arg(i);
    const auto rowOf = [](const char *type, const char *code, const char *wh, const char *bus) {
        QVector<QVariant> r(frmp::kListCols);
        r[frmp::ColVouType] = type;
        r[frmp::ColVouCode] = code;
        r[frmp::ColWhCode] = wh;
        r[frmp::ColBusType] = QString::fromUtf8(bus);
        return r;
    };
    struct Case {
        QVector<QVariant> row;
        QString clue;
    };
    // Types 24 and 30 join the warehouse and the business type, 20 and 22 the voucher code alone,
    // and 01 the warehouse and the code. Blanks around those parts are cut, but not around the
    // type: "24 " is no longer taken for 24 and falls into the general form, blank included, as
    // Qv24 02R1.
    const QList<Case> cases = {
        {rowOf("24", "R1 ", "01 ", "普通采购 "), T("Qv2401普通采购")},
        {rowOf("30", "R1", "01", "x"), "Qv3001x"},
        {rowOf("22", " C1 ", "01", "x"), "Qv22C1"},
        {rowOf("20", "C2", "01", "x"), "Qv20C2"},
        {rowOf("35", "J1 ", "01", "x"), "Qv35J12"},
        {rowOf("35", "J2", "01", "x"), "Qv35J20"},
        {rowOf("35", "J1' OR '1'='1", "01", "x"), "Qv35J1' OR '1'='10"},
        {rowOf("01", "R1", "02", "x"), "Qv0102R1"},
        {rowOf("24 ", "R1", "02", "x"), "Qv24 02R1"},
    };
    QVector<QVector<QVariant>> rows;
    for (const Case &k : cases) rows << k.row;
    f->grid()->bind(db::Recordset(names, rows));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Row 0 of the grid holds the headings, so case i sits in row i + 1.
        EXPECT_EQ(f->GetBillClue(i + 1), cases[i].clue);
    }
}

TEST_F(OtherTest, AccountsWithInventoryItemsAndTheLineGrid) {
    const auto code = [&](const char *cCode, int item, const QVariant &cls, int year) {
        testdb::insert(c(), "Code", {{"iYear", year}, {"cCode", cCode}, {"bItem", item}, {"cAss_Item", cls}});
    };
    code("1405", 1, "CH", kYear);
    code("1406", 0, "ch", kYear);
    code("1407", 1, "00", kYear);
    code("1408", 1, QVariant(), kYear);
    code("1409", 1, "ch", kYear - 1);
    struct Case {
        QString code;
        bool item;
    };
    // An account qualifies when bItem is set, its item class is "ch" in either letter case and the
    // row is of the current year. 1406 to 1409 each miss one of these; "1405 " shows that a
    // trailing blank in the code does no harm.
    for (const Case &k : QList<Case>{{"1405", true}, {"1405 ", true}, {"1406", false}, {"1407", false}, {"1408", false},
                                     {"1409", false}, {kInjection, false}}) {
        SCOPED_TRACE(k.code.toStdString());
        EXPECT_EQ(f->CodeIsItemInv(k.code), k.item);
    }
    EXPECT_EQ(f->EmptyCheck(), 0);
    // without the workbench there is no line to find
    EXPECT_FALSE(f->IsIdInLineGrid(0));
}

// ---- assembly and valuation look-ups ---------------------------------------------------------

TEST_F(OtherTest, AssemblyLookUps) {
    // The two options are set apart so that the look-ups cannot be confused: GetAssemHead stays
    // empty although cAssemKm holds 1411, and that account comes from GetGroupHead.
    setOption("Qv", "cDisAssemKm", QVariant());
    setOption("Qv", "cAssemKm", "1411");
    EXPECT_EQ(f->GetAssemHead(), QString());
    EXPECT_EQ(f->GetGroupHead(), QStringLiteral("1411"));

    sub({{"cBusCode", "Z1"}, {"cBusType", T("组装出库")}, {"cVouType", "09"}, {"iAOutPrice", 100}, {"iCreditDifCost", 4}});
    sub({{"cBusCode", "Z1"}, {"cBusType", T("组装入库")}, {"cVouType", "08"}, {"iAInPrice", 100}, {"iDebitDifCost", 7}});
    // Its price is 0, so it is the last line of the assembly receipt without changing the sums
    // GetAssemPrice is checked on.
    const qint64 last = sub({{"cBusCode", "Z1"}, {"cBusType", T("组装入库")}, {"cVouType", "08"}, {"iAInPrice", 0}});
    const qint64 conv = sub({{"cBusCode", "K1"}, {"cBusType", T("转换入库")}, {"iAInPrice", 50}});
    sub({{"cBusCode", "E1"}, {"cBusType", T("拆卸出库")}, {"iAOutPrice", 30}});
    sub({{"cBusCode", "E1"}, {"cBusType", T("拆卸入库")}, {"iAInPrice", 30}});

    struct Last {
        qint64 id;
        const char *code, *type;
        bool last;
    };
    // K1 has a single row, so it is the last of its voucher, yet the answer is false: conversion
    // receipts are not treated like assembly ones. An unknown code also gives false and no error.
    for (const Last &k : QList<Last>{{last, "Z1", "组装入库", true},
                                     {last - 1, "Z1", "组装入库", false},
                                     {conv, "K1", "转换入库", false},
                                     {last, "NONE", "组装入库", false},
                                     {last, "Z1' OR '1'='1", "组装入库", false}}) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(f->IsLastVouchRecord(static_cast<qint32>(k.id), {}, T(k.code), T(k.type)), k.last);
    }
    // receipt 100 + 7 less issue 100 + 4: a receipt-side debit difference raises, an issue-side
    // credit difference lowers
    EXPECT_DOUBLE_EQ(f->GetAssemPrice("Z1", T("组装出库")), 3.0);
    // Received 30 less issued 30 leaves 0. K1, below, received 50 with nothing issued and still
    // gives 0, so a conversion is left out of the calculation.
    EXPECT_DOUBLE_EQ(f->GetAssemPrice("E1", T("拆卸入库")), 0.0);
    EXPECT_DOUBLE_EQ(f->GetAssemPrice("K1", T("转换入库")), 0.0);
    EXPECT_DOUBLE_EQ(f->GetAssemPrice(kInjection, T("组装出库")), 0.0);

    // A is valued by moving average and B by planned price. With A alone the answer is 无计划价法; one
    // planned-price line added to the same voucher is enough to turn it.
    sub({{"cVouCode", "H1"}, {"cVouType", "01"}, {"iPZID", 500}, {"cInvCode", "A"}});
    EXPECT_EQ(f->HaveJHJInv("H1", "01", 500), T("无计划价法"));
    sub({{"cVouCode", "H1"}, {"cVouType", "01"}, {"iPZID", 500}, {"cInvCode", "B"}});
    EXPECT_EQ(f->HaveJHJInv("H1", "01", 500), T("计划价法"));
    EXPECT_EQ(f->HaveJHJInv(kInjection, kInjection, 500), T("无计划价法"));
}

// ---- grid fill, toolbar, close ---------------------------------------------------------------

TEST_F(OtherTest, RecordSetIntoAGrid) {
    // Starts with a size that fits nothing, so the result shows that the grid is resized both
    // ways: down to a heading and one blank row, and out to one column per field, with no cell
    // written.
    frmp::CellTable g(5, 1);
    db::Recordset empty({"a", "b"}, {});
    f->RecToPGrid(empty, g, 0);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.written(), 0);

    // offset 1: field 2 lands in column 3 and is shown as a document type; column 0 untouched
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < 2; ++r) {
        QVector<QVariant> row(16);
        row[0] = r;
        row[1] = 2.5;
        row[2] = T("采购入库单");
        row[14] = T("普通采购");
        row[15] = T("计划价法");
        rows << row;
    }
    QStringList names;
    for (int i = 0; i < 16; ++i) names << QStringLiteral("f%1").arg(i);
    db::Recordset rs(names, rows);
    frmp::CellTable grid;
    // Written before the fill, to show that the columns left of the offset survive the resizing.
    grid.setTextMatrix(1, 0, "keep");
    f->RecToPGrid(rs, grid, 1);
    auto &m = messages::MessageService::instance();
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 17);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("keep"));
    // Record 1 lands in row 2, below the headings, and its field 0 in column 1 because of the
    // offset.
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("1"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("2.5"));
    // Fields 2, 14 and 15 are translated through their message groups, and the offset of 1 puts
    // them in columns 3, 15 and 16. The choice goes by field and not by grid column.
    EXPECT_EQ(grid.TextMatrix(1, 3), m.GetGroupText("Qv.VchType", T("采购入库单"), T("采购入库单")));
    EXPECT_EQ(grid.TextMatrix(1, 15), m.GetGroupText("Qv.Bustype", T("普通采购"), T("普通采购")));
    EXPECT_EQ(grid.TextMatrix(1, 16), m.GetGroupText("Qv.ValueStyle", T("计划价法"), T("计划价法")));
    EXPECT_EQ(grid.TextMatrix(1, 5), QString());
}

TEST_F(OtherTest, LocalToolbarAndClose) {
    dialog.release();  // the shown dialog deletes itself on close
    f->show();
    QApplication::processEvents();
    f->SetupLocalToolbar();
    // Fatal, because the lines below read fixed positions up to 15 and at() must not be called
    // past the end.
    ASSERT_EQ(f->imageList().size(), 16);
    // image indexes count from 1: image 14 is "o" on the same icon as image 4, the last is "q"
    const frmp::ImageEntry &fourteenth = f->imageList().at(13);
    EXPECT_EQ(fourteenth.index, 14);
    EXPECT_EQ(fourteenth.key, QStringLiteral("o"));
    EXPECT_EQ(fourteenth.resourceId, 150);
    EXPECT_EQ(f->imageList().at(14).key, QStringLiteral("p"));
    EXPECT_EQ(f->imageList().at(15).index, 16);
    EXPECT_EQ(f->imageList().at(15).key, QStringLiteral("q"));
    EXPECT_EQ(f->imageList().at(15).resourceId, 165);
    struct Case {
        const char *key;
        int image;
        const char *tagTail;
    };
    // The image numbers count from 1 like the list above: Help shows image 15 and Cancel image 16.
    // The blank after "bill" belongs to the tag and has to stay.
    for (const Case &k : QList<Case>{{"Help", 15, "&&&IMAGE:Help&&&ACTIONSET:iAssistant&&&TOOLBARTYPE:PortalToolbar"},
                                     {"Cancel", 16, "&&&IMAGE:Cancel&&&ACTIONSET:ILISTDEAL&&&TOOLBARTYPE:PortalToolbar"},
                                     {"Vouch", 4, "&&&IMAGE:bill &&&ACTIONSET:ISEARCH&&&TOOLBARTYPE:PortalToolbar"},
                                     {"ButPrint", 1, "&&&IMAGE:Print&&&ACTIONSET:ifile&&&TOOLBARTYPE:PortalToolbar"}}) {
        SCOPED_TRACE(k.key);
        controls::ToolButton *b = f->toolbar()->Button(QString::fromLatin1(k.key));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->property("Image").toInt(), k.image);
        const QString tag = b->Tag().toString();
        EXPECT_TRUE(tag.startsWith(QStringLiteral("ID:")));
        // Just the start and the tail of the tag are compared; the id between them is left open.
        EXPECT_TRUE(tag.endsWith(QString::fromLatin1(k.tagTail))) << tag.toStdString();
    }
    // The dialog may delete itself once ExitForm has closed it, which would leave f dangling. The
    // QPointer turns null in that case, so nothing below goes through f again.
    QPointer<FrmP> alive(f);
    f->ExitForm(0, 0);
    QApplication::processEvents();
    // Either outcome counts as closed: already deleted, or hidden with its deferred deletion still
    // waiting for the event loop.
    EXPECT_TRUE(!alive || !alive->isVisible());
}

} // namespace

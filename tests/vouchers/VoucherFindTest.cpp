// The digest field set-up and the document find dialog: the conditions of the ticked entries,
// look-ups typed into, the lock between two holders, the digest rows kept per type, and both
// windows worked by keys with real boxes and pick lists.
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "common/Session.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "messages/MessageService.h"
#include "reference/RefEdit.h"
#include "suite/BusinessComponents.h"
#include "vouchers/FrmMemoset2.h"
#include "vouchers/FrmPFind.h"
#include "vouchers/PzSelection.h"
#include "vouchers/VoucherFind.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QRegularExpression>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ledgerwick;

// a name of its own: the program's files are compiled together
namespace vfindtest {

// One year for the database, the session, the start date and the closed periods. They have to
// agree, or the months layout would not run from 3 to 5.
constexpr int kYear = 2025;
// The literals hold Chinese text in UTF-8, which fromLatin1 would garble.
QString T(const char *s) { return QString::fromUtf8(s); }
// The text is looked up in the language set at the moment of the call, so a caption fetched before
// a language change stays in the old language.
QString key(const char *k) { return messages::MessageService::instance().GetText(QString::fromLatin1(k)); }

// Base of the tests here: a database for kYear, an installed session and a few user-defined items.
// The session and the message service are shared by the whole process, so SetUp and TearDown both
// put them back to a known state.
class VoucherFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        testsession::install(c(), kYear);
        session().strSessionNo = QStringLiteral("7");
        account = std::make_shared<suite::Account>();
        account->Assmble = account->Trans = true;
        session().gAccountVO = account;
        testsession::setOption(c(), "Vx", "cSysVersion", T("工业"));
        // The start date falls in March, which makes month 3 the first one in the months layout.
        testsession::setOption(c(), "Qv", "dQvStartDate", QStringLiteral("%1-03-01").arg(kYear));
        testdb::insert(c(), "UserDef", {{"cID", "01"}, {"cClass", T("单据头")}, {"cItem", "a"}, {"cItemName", T("合同号")}});
        // The name itself contains a space, so a caption cannot be taken apart at its first space
        // to find the item.
        testdb::insert(c(), "UserDef", {{"cID", "37"}, {"cClass", T("单据头")}, {"cItem", "b"}, {"cItemName", T("项目 批次")}});
        testdb::insert(c(), "UserDef", {{"cID", "20"}, {"cClass", T("单据头")}, {"cItem", "c"}, {"cItemName", T("不提供")}});
        testdb::insert(c(), "UserDef", {{"cID", "02"}, {"cClass", T("存货")}, {"cItem", "d"}, {"cItemName", T("存货项")}});
    }
    // Windows are closed first, while the session and the database they may still use exist. The
    // language is set back because the message service outlives the test, and captions left in
    // English would break the next one.
    void TearDown() override {
        testsession::closeAllForms();
        messages::MessageService::instance().setLanguage(QStringLiteral("zh-CN"));
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    // Takes the list by reference and returns a pointer into it, so that a tick set through it
    // lands in the caller's list. The pointer holds only until the list changes. It is null when
    // no entry has exactly this text, for example after a language change.
    static vfind::ListEntry *find(QList<vfind::ListEntry> &l, const QString &text) {
        for (auto &e : l)
            if (e.text == text) return &e;
        return nullptr;
    }
    // another session's identity on the same database
    static pzsel::MutexIdentity other(const char *station = "PC2") {
        // The default gives "PC29" and "PC2". other() and other("PC3") are therefore two different
        // holders, and both differ from the session's own identity.
        return {QString::fromLatin1(station) + QStringLiteral("9"), QStringLiteral("other"), QString::fromLatin1(station), 0};
    }
    testdb::Database d;
    std::shared_ptr<suite::Account> account;
};

// Builds an entry's text as the list shows it: the code in parentheses, then the name in the
// current language. Call it after setting the language; a text built earlier would no longer be
// found.
QString bill(const char *code, const char *name) {
    return QLatin1Char('(') + QString::fromLatin1(code) + QLatin1Char(')') +
           messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.BillforVch"), T(name), T(name));
}

// ---- conditions -------------------------------------------------------------------------------

TEST_F(VoucherFindTest, EachTickedEntryGivesItsCondition) {
    // Ticks and the two conditions they must give, plus the two flags for type 27.
    struct Case {
        QStringList ticked;
        QString vouType, enVouType;
        bool sale27, ship27;
    };
    // The conditions are compared character by character, double spaces included. The code alone
    // does not choose one: two entries carry code 27, and the name decides between the sale flag
    // and the ship flag. The instalment entry of 26 gets a main condition on type Vx, while its
    // real restriction stands in enVouType.
    const QList<Case> cases = {
        {{bill("01", "采购入库单(暂估记账)")}, T("((cVouType= N'01' and bFlag=1))"), "", false, false},
        // the instalment dispatch keeps its business-type and month restriction alone
        {{bill("05", "分期收款发出商品发货单")},
         T("((cVouType= N'05' and cbustype in ( N'分期收款',N'分期',N'普通销售') and imonth <> 0))"), "", false, false},
        {{bill("26", "直运销售发票")}, T("((cVouType in ( N'26',N'27') and cbustype= N'直运销售' and imonth <> 0 ))"),
         T("((cVouType= N'26' and isnull(cbustype,N'')= N'普通销售' and imonth <> 0))"), false, false},
        {{bill("27", "销售普通发票")}, T("((cVouType= N'27'  and cbustype <> N'直运销售' ))"),
         T("((cVouType= N'27' and isnull(cbustype,N'')= N'普通销售' and imonth <> 0))"), true, false},
        {{bill("27", "分期收款发出商品普通发票")},
         T("((cVouType= N'27' and not iOutCost is null and imonth <> 0 and not cbustype in (N'分期收款',N'委托',N'直运销售') ))"),
         T("((cVouType= N'27' and Left(isnull(cbustype,N''), 2) = N'分期' and imonth <> 0))"), false, true},
        {{bill("26", "分期收款发出商品专用发票")}, T("((cVouType= N'Vx') )"),
         T("((cVouType= N'26' and Left(isnull(cbustype,N''), 2) = N'分期' and imonth <> 0))"), false, false},
        // the direct-shipment export invoice reads its name past the four-character code
        {{bill("Yk26", "直运出口发票")}, T("((cVouType in ( N'Yk26',N'Yk27') and cbustype= N'直运销售' and imonth <> 0 ))"), "", false, false},
        {{bill("Yk26", "出口发票"), bill("Yk63", "出口退税")},
         T("((cVouType In ( N'Yk26',N'Yk27') and cbustype <> N'直运销售' )  or (cVouType= N'Yk63'))"), "", false, false},
        {{bill("12", "调拨单")},
         T("( (cVouType= N'08' and left(cBusType,2)= N'调拨' ) or  (cvoutype= N'09' and left(cBusType,2)= N'调拨') )"), "", false, false},
        {{}, "", "", false, false},
    };
    for (const Case &k : cases) {
        // A new list for each case, so that ticks from the case before cannot add conditions.
        QList<vfind::ListEntry> l = vfind::DocTypeEntries(true, true, true);
        for (const QString &t : k.ticked) {
            vfind::ListEntry *e = find(l, t);
            ASSERT_TRUE(e) << t.toStdString();
            e->ticked = true;
        }
        // false reads the list as document types, true as months. A month list never sets billSel,
        // as checked below.
        const vfind::Conditions got = vfind::BuildConditions(l, false);
        const std::string label = k.ticked.join(',').toStdString();
        EXPECT_EQ(got.vouType, k.vouType) << label;
        EXPECT_EQ(got.enVouType, k.enVouType) << label;
        EXPECT_EQ(got.saleInv27, k.sale27) << label;
        EXPECT_EQ(got.shipInv27, k.ship27) << label;
        EXPECT_EQ(got.billSel, !k.ticked.isEmpty()) << label;
    }
    // months: the first entry of a month stands for month 0
    QList<vfind::ListEntry> months = vfind::MonthEntries(3, 5);
    // Months 3 to 5 give two entries each, so six in all. Row 1 is month 3 itself.
    ASSERT_EQ(months.size(), 6);
    EXPECT_EQ(months[1].itemData, 3);
    // Row 0 stands for month 0, row 3 for month 4 and row 5 for month 5, which gives 0, 4 and 5 in
    // the condition.
    months[0].ticked = months[3].ticked = months[5].ticked = true;
    const vfind::Conditions m = vfind::BuildConditions(months, true);
    EXPECT_EQ(m.vouType, "( iMonth=0 or  iMonth=4 or  iMonth=5)");
    // The same ticks are written twice because the second condition names the column iperiod
    // instead of iMonth.
    EXPECT_EQ(m.enVouType, "( iperiod=0 or  iperiod=4 or  iperiod=5)");
    EXPECT_FALSE(m.billSel);
    // A start month after the current one gives an empty list, not a reversed one.
    EXPECT_TRUE(vfind::MonthEntries(6, 5).isEmpty());
    // The code is whatever stands in the leading parentheses, of any length; a text without them
    // has no code.
    EXPECT_EQ(vfind::GetBillCode("(Yk26)x"), "Yk26");
    EXPECT_EQ(vfind::GetBillCode(T("3月份")), "");
}

TEST_F(VoucherFindTest, ListsFollowEditionAndAccountOptions) {
    EXPECT_EQ(vfind::DocTypeEntries(true, true, true).size(), 34);
    // Switching off all three flags takes seven entries away, 34 against 27.
    EXPECT_EQ(vfind::DocTypeEntries(false, false, false).size(), 27);
    QStringList codes;
    for (const auto &r : vfind::DigestDocTypes(true, false, false)) codes << r.code;
    // The order is part of the result. The reserve type "47" comes last, which the digest window
    // test relies on when it walks to the end of the grid.
    EXPECT_EQ(codes.join(','), "01,32,08,09,12,20,21,24,30,05,25,26,66,70,Yk,63,47");
    EXPECT_EQ(vfind::DigestDocTypes(false, true, true).size(), 22);
}

// ---- look-ups and checks ----------------------------------------------------------------------

TEST_F(VoucherFindTest, TypedSearchTextIsMatchedLiterally) {
    // The codes and names hold the characters that LIKE and SQL text treat specially. Taken as a
    // wildcard, "%" would list all five departments instead of D%1 alone.
    for (auto [code, name] : {std::pair{"D%1", "甲"}, {"DX1", "乙"}, {"D_2", "丙"}, {"D'3", "丁"}, {"d4", "a_b"}})
        testdb::insert(c(), "Department", {{"cDepCode", code}, {"cDepName", T(name)}});
    testdb::insert(c(), "CustomerClass", {{"cCCCode", "01"}, {"cCCName", "A"}});
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", "x%y"}, {"cCusAbbName", "C one"}, {"cCCCode", "01"}});
    testdb::insert(c(), "Customer", {{"cCusCode", "C2"}, {"cCusName", "xay"}, {"cCusAbbName", "C two"}, {"cCCCode", "0101"}});
    // Runs the list with its own parameters and keeps the first column. The results are compared
    // as ordered lists, so the order of the query counts too.
    const auto codes = [&](const vfind::LookupQuery &q) {
        QStringList out;
        for (const auto &r : c().query(q.list, q.params).rows()) out << r.value(0).toString();
        return out;
    };
    using K = vfind::LookupKind;
    EXPECT_EQ(codes(vfind::BuildLookup(K::Department, "%")), QStringList{"D%1"});
    // The blanks around the text are trimmed. "_" is found in the code D_2 and in the name a_b of
    // d4, so code and name are both searched.
    EXPECT_EQ(codes(vfind::BuildLookup(K::Department, " _ ")), (QStringList{"D_2", "d4"}));
    EXPECT_EQ(codes(vfind::BuildLookup(K::Department, "'")), QStringList{"D'3"});
    // An empty text sets no filter and lists all five.
    EXPECT_EQ(codes(vfind::BuildLookup(K::Department, "")).size(), 5);
    EXPECT_EQ(codes(vfind::BuildLookup(K::Customer, "%")), QStringList{"C1"});
    // a class restricts the list to exactly that class; the pairing check takes it as a prefix
    EXPECT_EQ(codes(vfind::BuildLookup(K::Customer, "", "01")), QStringList{"C1"});
    // C2 belongs to class 0101, which starts with 01 and therefore pairs with it, although the
    // list for class 01 leaves C2 out.
    EXPECT_TRUE(vfind::PartnerInClass(c(), true, "01", "C2"));
    EXPECT_FALSE(vfind::PartnerInClass(c(), true, "02", "C2"));
    // As a wildcard, "%" would accept a customer of any class.
    EXPECT_FALSE(vfind::PartnerInClass(c(), true, "%", "C2"));

    QString code, name;
    // The code, the full name and the short name of the same customer must each lead to C1. The
    // archive name is accepted in lower case as well.
    for (const char *t : {"C1", "x%y", "C one"}) {
        EXPECT_TRUE(vfind::CheckArchiveCodeName(c(), "customer", QString::fromLatin1(t), {}, code, name)) << t;
        EXPECT_EQ(code, "C1");
    }
    EXPECT_FALSE(vfind::CheckArchiveCodeName(c(), "Customer", "x' OR '1'='1", {}, code, name));
    // An archive name that is not known throws, while a value that is not found only returns
    // false.
    EXPECT_THROW(vfind::CheckArchiveCodeName(c(), "Customer; DELETE FROM Customer", "C1", {}, code, name), db::DbError);
}

// ---- the lock ---------------------------------------------------------------------------------

TEST_F(VoucherFindTest, LockDecisionsBetweenHoldersAndAgainstTheWorkbench) {
    // me comes from the session that SetUp installed; other() plays a second workplace on the same
    // connection.
    const pzsel::MutexIdentity me = pzsel::SessionIdentity();
    QList<vfind::ListEntry> l = vfind::DocTypeEntries(true, true, true);
    // Changes l itself and returns a copy of it. The assignment clears the ticks of the other
    // entries, so calls do not add up, and the order of l stays as it is.
    const auto only = [&](const QString &text) {
        for (auto &e : l) e.ticked = e.text == text;
        return l;
    };
    const QString receipt = bill("01", "采购入库单(暂估记账)");
    // Asks for the rows of one entry and one warehouse together; the answer holds for the whole
    // set.
    const auto take = [&](const pzsel::MutexIdentity &who, const QString &entry, const QString &wh) {
        return pzsel::TakeMutexRows(c(), who, vfind::FindMutexRows(only(entry), wh));
    };
    // Counts by computer and person, so the rows of the two holders can be told apart.
    const auto rows = [&](const pzsel::MutexIdentity &who) {
        return testdb::count(c(), "Qv_PzMutex", "cComputerName = ? AND cPersonName = ?", {who.computerName, who.personName});
    };
    ASSERT_TRUE(take(other(), receipt, "03"));
    EXPECT_TRUE(take(me, receipt, "05"));  // another warehouse: the group keeps one granted row
    EXPECT_EQ(rows(me), 3);
    EXPECT_FALSE(take(me, receipt, "03"));
    EXPECT_EQ(rows(me), 0);  // refused: this session's rows are gone
    // No warehouse means all of them, which overlaps the 03 that the other holder has.
    EXPECT_FALSE(take(me, receipt, ""));
    // A refusal removes the rows of the one who asked and leaves the holder's alone.
    EXPECT_EQ(rows(other()), 3);

    // a transfer: receipt group i, issue group i + 100 x entries
    c().execute("DELETE FROM Qv_PzMutex");
    const QString transfer = bill("12", "调拨单");
    const QList<pzsel::MutexRow> tr = vfind::FindMutexRows(only(transfer), "03");
    // A transfer needs two groups of three rows, one for the receipt and one for the issue.
    ASSERT_EQ(tr.size(), 6);
    // The loop has no bound of its own. It ends because the transfer is an entry of l, which the
    // six rows asserted above depend on.
    int index = 0;
    while (l[index].text != transfer) ++index;
    // The offset keeps issue groups clear of the receipt groups, which are numbered by entry. With
    // 34 entries, index 5 would give 3405, far above the last index.
    EXPECT_EQ(tr[3].group, index + 100 * int(l.size()));
    EXPECT_EQ(tr[1].stored, T("调拨入库"));
    // The last row of the issue group stores "*" although warehouse 03 was asked for, since the
    // goods may leave from any warehouse.
    EXPECT_EQ(tr[5].stored, "*");
    ASSERT_TRUE(pzsel::TakeMutexRows(c(), other(), tr));
    EXPECT_FALSE(take(me, bill("08", "其他入库单"), "07"));  // the transfer's "*" warehouse matches any

    // the workbench's rows (a warehouse list) and the dialog's see each other
    c().execute("DELETE FROM Qv_PzMutex");
    QString types = QStringLiteral("01");
    // The workbench passes its warehouses as one text separated by tabs, here 03 and 05. The
    // dialog is then refused 05 and granted 04.
    ASSERT_TRUE(pzsel::IfMutex(c(), other("PC3"), types, "03\t05", true));
    EXPECT_FALSE(take(me, receipt, "05"));
    EXPECT_TRUE(take(me, receipt, "04"));
    // A new variable, so that the second call starts from "01" whatever the first one did to
    // types.
    QString wbTypes = QStringLiteral("01");
    // The check works the other way round too: the dialog now holds 04, so the workbench is
    // refused.
    EXPECT_FALSE(pzsel::IfMutex(c(), other("PC3"), wbTypes, "04", true));
}

TEST_F(VoucherFindTest, FailureAtAnyStatementLeavesTablesAsTheyWere) {
    QList<vfind::ListEntry> l = vfind::DocTypeEntries(true, true, true);
    // Rows already exist before the failing runs begin. Taking the lock again must then replace
    // them, and a failure between removing the old rows and writing the new ones would show.
    l[0].ticked = l[18].ticked = true;
    ASSERT_TRUE(pzsel::TakeMutexRows(c(), pzsel::SessionIdentity(), vfind::FindMutexRows(l, "01")));
    l[0].ticked = false;
    const failpoint::Result lock = failpoint::atEveryStatement(c(), [&] {
        pzsel::TakeMutexRows(c(), pzsel::SessionIdentity(), vfind::FindMutexRows(l, "02"));
    });
    // wrote shows that the statements really changed something; without it an empty list of faults
    // would prove nothing.
    EXPECT_TRUE(lock.wrote);
    EXPECT_TRUE(lock.faults.isEmpty()) << lock.faults.join('\n').toStdString();

    // Type "01" starts with one stored field, so the two-field save below has something to lose if
    // it fails midway.
    vfind::SaveDigestFields(c(), "01", {key("Y6.Qv.DORVEL.00161")}, "zh-CN");
    const failpoint::Result save = failpoint::atEveryStatement(c(), [&] {
        vfind::SaveDigestFields(c(), "01", {key("Y6.Qv.DORVEL.00162"), key("Y6.Qv.DORVEL.01454")}, "zh-CN");
    });
    EXPECT_TRUE(save.wrote);
    EXPECT_TRUE(save.faults.isEmpty()) << save.faults.join('\n').toStdString();
}

// ---- digest fields ----------------------------------------------------------------------------

TEST_F(VoucherFindTest, DigestFieldsKeepTheirOrderNamesAndItems) {
    QStringList all;
    // Eleven offered captions and the two user-defined items make the thirteen checked below.
    for (const QString &k : vfind::OfferedKeys("01")) all << messages::MessageService::instance().GetText(k);
    const QList<vfind::UserItem> items = vfind::HeadUserItems(c());
    ASSERT_EQ(items.size(), 2);  // ids 1 and 37 (item 12); 20 and another class are not offered
    EXPECT_EQ(items[1].number, 12);
    for (const auto &i : items) all << vfind::UserItemText(i);
    ASSERT_EQ(all.size(), 13);
    vfind::SaveDigestFields(c(), "01", all, "zh-CN");
    // The order number is compared as text further down ('10', '2'). Sorted as text, 10 would come
    // straight after 1, so loading has to order by number.
    EXPECT_EQ(vfind::LoadDigestFields(c(), "01"), all);  // 10 to 13 follow 9
    EXPECT_EQ(c().scalar("SELECT cFieldDesc FROM Qv_MemoSet WHERE cFieldName = 'cDefine12'").toString(), T("项目 批次  [Zk12]"));
    // group B keeps its own letter case; both load as the same captions
    vfind::SaveDigestFields(c(), "13", all.mid(0, 10), "zh-CN");
    // The tenth caption is the vendor, whose field name is stored as cVenName for this type.
    EXPECT_EQ(c().scalar("SELECT cFieldName FROM Qv_MemoSet WHERE cVouchType = '13' AND cFieldOrder = '10'").toString(), "cVenName");
    EXPECT_EQ(vfind::LoadDigestFields(c(), "13"), all.mid(0, 10));
    // a caption in another language is recognised; one of no field is dropped and the gap closes
    messages::MessageService::instance().setLanguage("en-US");
    // Fetched while English is set, then the language goes back, so that an English caption is
    // saved under a Chinese session.
    const QString english = key("Y6.Qv.DORVEL.00162");
    messages::MessageService::instance().setLanguage("zh-CN");
    // "nothing" is dropped, so the English caption takes order 1 and the last one order 2. Loading
    // then gives both in Chinese.
    vfind::SaveDigestFields(c(), "47", {"nothing", english, key("Y6.Qv.DORVEL.02670")}, "zh-CN");
    EXPECT_EQ(vfind::LoadDigestFields(c(), "47"), (QStringList{key("Y6.Qv.DORVEL.00162"), key("Y6.Qv.DORVEL.02670")}));
    EXPECT_EQ(c().scalar("SELECT cFieldName FROM Qv_MemoSet WHERE cVouchType = '47' AND cFieldOrder = '2'").toString(), "cDecCode");
    // Saving an empty list removes the rows of the type.
    vfind::SaveDigestFields(c(), "47", {}, "zh-CN");
    EXPECT_EQ(testdb::count(c(), "Qv_MemoSet", "cVouchType = '47'"), 0);
}

// ---- the windows --------------------------------------------------------------------------------

template <class W>
W *child(QWidget *w, const char *name) {
    // EXPECT reports the missing name and goes on, as ASSERT cannot be used in a function that
    // returns a value. The caller then gets null and fails on its next use.
    W *found = w->findChild<W *>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

TEST_F(VoucherFindTest, DigestWindowKeepsEachTypeAcrossMovesOkAndReopening) {
    // The window deletes itself when it closes, so w and the children fetched from it are invalid
    // after OK or Cancel. The test opens a new window and looks its children up again.
    const auto open = [] {
        auto *w = new FrmMemoset2;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    FrmMemoset2 *w = open();
    auto *types = child<controls::SuperGrid>(w, "SuperGrid1");
    auto *offered = child<QListWidget>(w, "CtlSelList1");
    EXPECT_EQ(types->Rows(), 23);
    EXPECT_EQ(offered->count(), 13);
    // type "01": choose the vendor, then the document number, by keys
    offered->setFocus();
    // Row 9 is the vendor and row 2 the document number. The chosen list keeps the order of
    // adding, not that of the offered list.
    offered->setCurrentRow(9);
    QTest::mouseClick(child<QPushButton>(w, "CmdAdd"), Qt::LeftButton);
    offered->setCurrentRow(2);
    QTest::mouseClick(child<QPushButton>(w, "CmdAdd"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "CmdAdd"), Qt::LeftButton);  // already chosen: nothing
    const QStringList chosen01 = {key("Y6.Qv.DORVEL.01032"), key("Y6.Qv.DORVEL.00162")};
    EXPECT_EQ(w->chosen(), chosen01);
    // moving to the next type stores "01"; select all there, then OK stores it too
    types->setFocus();
    // Leaving a row stores its type, so "01" is written before OK is pressed. "32" is next in the
    // list and starts empty.
    QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(vfind::LoadDigestFields(c(), "01"), chosen01);
    EXPECT_TRUE(w->chosen().isEmpty());
    QTest::mouseClick(child<QPushButton>(w, "CmdSelAll"), Qt::LeftButton);
    EXPECT_EQ(w->chosen().size(), 13);
    QTest::mouseClick(child<QPushButton>(w, "CmdEnter"), Qt::LeftButton);
    EXPECT_EQ(vfind::LoadDigestFields(c(), "32").size(), 13);

    w = open();
    EXPECT_EQ(w->chosen(), chosen01);
    // remove the first row; leave without OK: a move stored it, Cancel keeps that
    child<controls::SuperGrid>(w, "SuperGrid2")->setRow(1);
    QTest::mouseClick(child<QPushButton>(w, "CmdDelete"), Qt::LeftButton);
    EXPECT_EQ(w->chosen(), QStringList{key("Y6.Qv.DORVEL.00162")});
    auto *types2 = child<controls::SuperGrid>(w, "SuperGrid1");
    types2->setFocus();
    // The first Down stores the removal for "01". The limit of 30 exceeds the 23 rows and ends the
    // loop if a key press fails to move the row.
    for (int i = 0; i < 30 && types2->Row() < types2->Rows() - 1; ++i) QTest::keyClick(types2, Qt::Key_Down);
    EXPECT_EQ(types2->TextMatrix(types2->Row(), 0), "47");
    EXPECT_EQ(child<QListWidget>(w, "CtlSelList1")->count(), 10);  // "47": the reserve list and the two items
    QTest::mouseClick(child<QPushButton>(w, "cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(vfind::LoadDigestFields(c(), "01"), QStringList{key("Y6.Qv.DORVEL.00162")});
}

// Adds the find dialog and helpers that work it as a user would. f keeps the dialog alive after OK
// has hidden it, so its results can still be read.
class FindWindow : public VoucherFindTest {
protected:
    FrmPFind *open(const QString &mode) {
        // Opening again destroys the dialog before it, so edits fetched from that one must not be
        // used any more.
        f = std::make_unique<FrmPFind>();
        // The mode is set before show, so that the window comes up in the layout that belongs to
        // it.
        f->strSearchType = mode;
        f->show();
        // Focus and key events need an active window.
        f->activateWindow();
        return f.get();
    }
    QListWidget *list() { return child<QListWidget>(f.get(), "ListM"); }
    reference::RefEdit *edit(const char *name) { return child<reference::RefEdit>(f.get(), name); }
    // Gives the codes in list order, not in the order of ticking, so entries that share a code
    // appear more than once.
    QStringList ticked() {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->checkState() == Qt::Checked) out << vfind::ShortCode(list()->item(i)->text());
        return out;
    }
    // Space toggles, so an entry that is ticked already would lose its tick. Going through the
    // keyboard also runs the window's rules on which types may be ticked together.
    void tickByKey(int row) {
        list()->setFocus();
        list()->setCurrentRow(row);
        QTest::keyClick(list(), Qt::Key_Space);
    }
    // Returns -1 when the text is not in the list, in which case tickByKey would have no current
    // row to work on.
    int rowOf(const QString &text) {
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->text() == text) return i;
        return -1;
    }
    // Presses Return on the focused button, so leaving the field edited last takes place as it
    // would for a user.
    void pressOk() {
        auto *ok = child<QPushButton>(f.get(), "CmdEnter");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
    }
    std::unique_ptr<FrmPFind> f;
};

TEST_F(FindWindow, TicksKeepPartnerTypesApartAndOkHandsOverTheConditions) {
    open("MakePz");
    EXPECT_FALSE(edit("txtPzCode")->isVisible());
    EXPECT_TRUE(child<QWidget>(f.get(), "TxtcDefine12")->isVisible());
    EXPECT_FALSE(child<QWidget>(f.get(), "CmdcDefine12")->isVisible());
    const QStringList partners = {"12", "13", "14", "15"};
    for (const QString &t : ticked()) EXPECT_FALSE(partners.contains(t)) << t.toStdString();
    // Everything is ticked at the start except the four partner types, each of which has one
    // entry.
    EXPECT_EQ(ticked().size(), list()->count() - 4);
    // ticking a transfer unticks every other type; a partner type may join it
    tickByKey(rowOf(bill("12", "调拨单")));
    EXPECT_EQ(ticked(), QStringList{"12"});
    tickByKey(rowOf(bill("13", "组装单")));
    // 13 was ticked second but stands before 12 in the list.
    EXPECT_EQ(ticked(), (QStringList{"13", "12"}));
    // An ordinary type in turn clears the partner types, so the two kinds are never ticked
    // together.
    tickByKey(rowOf(bill("01", "采购入库单(暂估记账)")));
    EXPECT_EQ(ticked(), QStringList{"01"});
    // select none, then OK: the mode's message, the window stays
    QTest::mouseClick(child<QPushButton>(f.get(), "cmdSelectNone"), Qt::LeftButton);
    {
        // Answers message boxes for as long as it lives; a box shown without it would wait for a
        // user. The block ends its life before the next step.
        messages::ScriptedResponder boxes;
        pressOk();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.lastText(), key("Y6.Qv.DORVEL.05895"));
        EXPECT_TRUE(f->isVisible());
    }
    tickByKey(rowOf(bill("27", "销售普通发票")));
    edit("txtWh")->setFocus();
    typeText(edit("txtWh"), "0'3@");  // refused characters are dropped
    EXPECT_EQ(edit("txtWh")->text(), "03");
    typeText(edit("TxtcDefine1"), "HT-1");
    pressOk();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->blnOk);
    EXPECT_EQ(f->strVouType, T("((cVouType= N'27'  and cbustype <> N'直运销售' ))"));
    EXPECT_EQ(f->strWhCode, "03");
    EXPECT_EQ(f->userValue(1), "HT-1");
    // The flags of the conditions reach the session here: something was ticked, and the ordinary
    // type 27 entry sets the sale flag.
    EXPECT_EQ(session().intBillSelFlag, 1);
    EXPECT_TRUE(session().blnSaleInv27Sel);
    EXPECT_EQ(testdb::count(c(), "Qv_PzMutex", "cMutexValue = '27'"), 1);
    // Indexes outside the range throw instead of reading a neighbouring value.
    EXPECT_THROW(f->strDate(2), std::out_of_range);
    EXPECT_THROW(f->setStrKeepDate(-1, "x"), std::out_of_range);
}

TEST_F(FindWindow, OkIsRefusedWhileAnotherSessionHoldsOverlappingRows) {
    QList<vfind::ListEntry> l = vfind::DocTypeEntries(true, true, true);
    // The other session holds the receipts for all warehouses, and the dialog opened next has "01"
    // among its ticks, so the rows overlap.
    for (auto &e : l) e.ticked = vfind::ShortCode(e.text) == "01";
    ASSERT_TRUE(pzsel::TakeMutexRows(c(), other(), vfind::FindMutexRows(l, "")));
    open("");
    {
        messages::ScriptedResponder boxes;
        pressOk();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.lastText(), key("Y6.Qv.DORVEL.APP.0506211705"));
    }
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->blnOk);
    // A refused OK must leave the session as it was, or later steps would act on a selection that
    // was never granted.
    EXPECT_EQ(session().intBillSelFlag, 0);
    // without the receipts the request goes through
    for (int i = 0; i < list()->count(); ++i)
        if (vfind::ShortCode(list()->item(i)->text()) == "01") list()->item(i)->setCheckState(Qt::Unchecked);
    // a code the code-or-name check did not find blocks OK and names where it looked
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", "C1"}, {"cCusAbbName", "C one"}});
    QString code, name;
    // The window remembers the failed check, so the next OK is refused although no field has
    // changed. The successful check for the same archive further down lifts this.
    EXPECT_FALSE(f->CheckArchiveCodeName("Customer", "nobody", code, name));
    {
        messages::ScriptedResponder boxes;
        pressOk();
        EXPECT_EQ(boxes.lastText(), messages::text("Y6.Qv.PFind.CodeNotFound", {"Customer"}));
    }
    EXPECT_TRUE(f->CheckArchiveCodeName("Customer", "C one", code, name));
    // a whole-number item out of range: the fixed message with the reason; 12.5 keeps 12
    typeText(edit("TxtcDefine5"), "40000");
    {
        messages::ScriptedResponder boxes;
        pressOk();
        EXPECT_TRUE(boxes.lastText().startsWith(key("Y6.Qv.PFind.OkFailed"))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("40000"));
        EXPECT_TRUE(f->isVisible());
    }
    // setText replaces the refused number, and the fraction of 12.5 is cut off rather than
    // refused.
    edit("TxtcDefine5")->setText("12.5");
    pressOk();
    EXPECT_TRUE(f->blnOk);
    EXPECT_EQ(f->userValue(5), "12");
    // the months layout (start month 3, current period 5) never looks at the lock
    c().execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod BETWEEN 1 AND 4", {kYear});
    // Closing months 1 to 4 makes 5 the current period. iyPeriod joins year and month, 202501 for
    // January.
    for (int m = 1; m <= 4; ++m)
        testdb::insert(c(), "Dz_mend", {{"iYear", kYear}, {"iPeriod", m}, {"iyPeriod", kYear * 100 + m}, {"bFlag_Qv", 1}});
    ASSERT_EQ(session().gOption->CurrentPeriod(0), 5);
    open("SelectPz");
    EXPECT_EQ(list()->count(), 6);
    // The month number travels with the entry as user data, so it need not be read from the
    // caption.
    EXPECT_EQ(list()->item(5)->data(Qt::UserRole).toInt(), 5);
    pressOk();
    EXPECT_TRUE(f->blnOk);
    // All six entries are ticked. Each month brings its own entry for month 0, so iMonth=0 appears
    // three times.
    EXPECT_EQ(f->strVouType, "( iMonth=0 or  iMonth=3 or  iMonth=0 or  iMonth=4 or  iMonth=0 or  iMonth=5)");
}

TEST_F(FindWindow, F2OpensTheFieldsLookupWithTheTypedText) {
    for (auto [code, name] : {std::pair{"D%1", "甲"}, {"DX1", "乙"}})
        testdb::insert(c(), "Department", {{"cDepCode", code}, {"cDepName", T(name)}});
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", "C1"}, {"cCusAbbName", "C one"}, {"cCCCode", "0101"}});
    open("SelectPz");
    reference::RefEdit *dep = edit("txtDep");
    dep->setFocus();
    // Both departments would match "%" as a wildcard; the list must show D%1 alone.
    typeText(dep, "%");
    {
        reference::ScriptedChooser chooser;
        chooser.pick("D%1");
        QTest::keyClick(dep, Qt::Key_F2);
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, QStringList{"D%1"});
    }
    EXPECT_EQ(dep->text(), "D%1");
    {
        reference::ScriptedChooser chooser;
        // The chooser is closed without a choice.
        chooser.cancel();
        QTest::keyClick(dep, Qt::Key_F2);
    }
    EXPECT_EQ(dep->text(), "D%1");  // no choice keeps the value
    // the customer: its code stays; a class that does not contain it empties it
    reference::RefEdit *cus = edit("txtCus");
    cus->setFocus();
    {
        reference::ScriptedChooser chooser;
        chooser.pick("C1");
        QTest::keyClick(cus, Qt::Key_F2);
    }
    EXPECT_EQ(cus->text(), "C1");
    // The customer's class 0101 starts with 01, so the code may stay. After the 9 the class no
    // longer fits, and the code is emptied.
    typeText(edit("txtCusClass"), "01");
    EXPECT_EQ(cus->text(), "C1");
    typeText(edit("txtCusClass"), "9");
    EXPECT_EQ(cus->text(), "");
    // the calculator of a real-number item starts on the field's text and writes its result
    QTimer::singleShot(0, [] {
        QWidget *calc = QApplication::activeModalWidget();
        ASSERT_TRUE(calc);
        auto *expr = calc->findChild<QLineEdit *>("txtExpr");
        // The calculator starts with the field's text, so it is selected first and the typed
        // expression replaces it.
        expr->selectAll();
        QTest::keyClicks(expr, "1.5*4");
        QTest::keyClick(expr, Qt::Key_Return);
    });
    // click() returns only when the calculator closes. The timer set before it fires inside the
    // calculator's own event loop, which is why it has to be queued first.
    child<QPushButton>(f.get(), "CmdcDefine7")->click();
    EXPECT_EQ(edit("TxtcDefine7")->text(), "6");
    // the voucher number takes digits only
    reference::RefEdit *pz = edit("txtPzCode");
    pz->setFocus();
    messages::ScriptedResponder boxes;
    // The digit stays, and the letter is dropped with a message.
    typeText(pz, "7A");
    EXPECT_EQ(pz->text(), "7");
    EXPECT_EQ(boxes.lastText(), key("Y6.Qv.DORVEL.00519"));
}

// The in-box button of a bound reference edit.
void clickLookup(reference::RefEdit *e) {
    // ASSERT and FAIL leave only this helper; the calling test goes on, and its own checks then
    // show that no list was opened.
    ASSERT_TRUE(e->lookupAction());
    // A line edit makes a tool button for each action placed in it, so the right one is found by
    // its action and not by its position.
    for (QToolButton *b : e->findChildren<QToolButton *>())
        if (b->defaultAction() == e->lookupAction()) return QTest::mouseClick(b, Qt::LeftButton);
    FAIL() << "no look-up button in " << e->objectName().toStdString();
}

TEST_F(FindWindow, EveryReferenceEditOpensItsOwnListByButtonOrF2) {
    // HT-2 goes in before HT-1, but the list shows HT-1 first. X-1 belongs to item 02 and must not
    // turn up in any of the lists.
    for (auto [id, value] : {std::pair{"01", "HT-2"}, {"01", "HT-1"}, {"37", "P-9"}, {"02", "X-1"}})
        testdb::insert(c(), "UserDefine", {{"cID", id}, {"cValue", value}, {"cAlias", value}});
    testdb::insert(c(), "Oq_user", {{"cUser_Id", "u9"}, {"cUser_Name", "Zed"}});
    for (auto code : {"W1", "W2"}) testdb::insert(c(), "Warehouse", {{"cWhCode", code}, {"cWhName", code}});
    testdb::insert(c(), "SaleType", {{"cSTCode", "S1"}, {"cSTName", T("批发")}});
    auto rights = std::make_shared<testsession::FakeRights>();
    // The grant has no effect by itself: the option set below switches the check on. Both are in
    // place before the window opens.
    rights->lists.insert(QStringLiteral("Warehouse/W"), testsession::only({"W2"}));
    session().rights = rights;
    testsession::setOption(c(), "Qv", "bWarehouseCheck", "True");
    open("MakePz");
    // a user-defined edit lists its own item's values only, by F2 and by its button
    reference::RefEdit *item1 = edit("TxtcDefine1");
    item1->setFocus();
    {
        reference::ScriptedChooser chooser;
        chooser.pick("HT-2");
        QTest::keyClick(item1, Qt::Key_F2);
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, (QStringList{"HT-1", "HT-2"}));
    }
    EXPECT_EQ(item1->text(), "HT-2");
    {
        reference::ScriptedChooser chooser;
        chooser.pick("P-9");
        clickLookup(edit("TxtcDefine12"));
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, QStringList{"P-9"});
    }
    EXPECT_EQ(edit("TxtcDefine12")->text(), "P-9");
    // the posting person's list writes the name; the warehouse list keeps to the granted codes
    {
        reference::ScriptedChooser chooser;
        // The list is picked by the code u9, while the field receives the name.
        chooser.pick("u9");
        clickLookup(edit("txtAccounter"));
    }
    EXPECT_EQ(edit("txtAccounter")->text(), "Zed");
    {
        reference::ScriptedChooser chooser;
        chooser.pick("W2");
        clickLookup(edit("txtWh"));
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, QStringList{"W2"});
    }
    EXPECT_EQ(edit("txtWh")->text(), "W2");
    {
        reference::ScriptedChooser chooser;
        chooser.pick("S1");
        clickLookup(edit("TxtSaleType"));
    }
    EXPECT_EQ(edit("TxtSaleType")->text(), "S1");
    // a department check that is no truth value reads as off: every department is offered; "1" limits
    for (auto code : {"D1", "D2"}) testdb::insert(c(), "Department", {{"cDepCode", code}, {"cDepName", code}});
    // The session shares this rights object, so the new grant reaches it without being set again.
    rights->lists.insert(QStringLiteral("Department/W"), testsession::only({"D2"}));
    for (auto [flag, offered] : {std::pair{"yes", QStringList{"D1", "D2"}}, {"1", QStringList{"D2"}}}) {
        testsession::setOption(c(), "Qv", "bDepartmentCheck", flag);
        // A new window for each flag, opened after the option has been changed.
        open("MakePz");
        reference::ScriptedChooser chooser;
        chooser.cancel();
        clickLookup(edit("txtDep"));
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, offered) << flag;
    }
    // F2 in an archive field opens the window's list alone; in a plain or posting-date field nothing
    {
        reference::ScriptedChooser chooser;
        chooser.cancel();
        edit("txtWh")->setFocus();
        QTest::keyClick(edit("txtWh"), Qt::Key_F2);
        // Two lists would mean that the edit and the window both answered the same key.
        EXPECT_EQ(chooser.shown().size(), 1);
    }
    {
        // No answer is scripted, since a list that opened at all would be the failure.
        reference::ScriptedChooser chooser;
        for (const char *name : {"txtCodeFrom", "txtKeepDate0"}) {
            edit(name)->setFocus();
            QTest::keyClick(edit(name), Qt::Key_F2);
        }
        EXPECT_TRUE(chooser.shown().isEmpty());
    }
}

// Whether a text holds Chinese characters.
bool han(const QString &t) {
    // Static, so the pattern is compiled once and not for each caption.
    static const QRegularExpression re(QStringLiteral("\\p{Han}"));
    return re.match(t).hasMatch();
}

// The captions of a window that are not data: title, labels, buttons, list entries.
QStringList untranslated(QWidget *w) {
    // Gives the object name with the text, so a failed comparison says which caption is still
    // Chinese. The labels and entries of user-defined items are skipped because their names are
    // data.
    QStringList out;
    if (han(w->windowTitle())) out << w->windowTitle();
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->objectName().startsWith("LblcDefine") && han(l->text())) out << l->objectName() + ": " + l->text();
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (han(b->text())) out << b->objectName() + ": " + b->text();
    for (QListWidget *l : w->findChildren<QListWidget *>())
        for (int i = 0; i < l->count(); ++i)
            if (!l->item(i)->text().contains("[Zk") && han(l->item(i)->text())) out << l->item(i)->text();
    return out;
}

TEST_F(FindWindow, EnglishTextsAndTheSameConditions) {
    // the conditions of every entry, built from the Chinese list
    QList<vfind::Conditions> chinese;
    QList<vfind::ListEntry> l = vfind::DocTypeEntries(true, true, true);
    for (int i = 0; i < l.size(); ++i) {
        // Works on a copy, so that exactly one entry is ticked in each pass.
        QList<vfind::ListEntry> one = l;
        one[i].ticked = true;
        chinese << vfind::BuildConditions(one, false);
    }
    messages::MessageService::instance().setLanguage(QStringLiteral("en-US"));
    l = vfind::DocTypeEntries(true, true, true);
    // The lists are compared row by row, so both languages must give the same entries in the same
    // order.
    ASSERT_EQ(l.size(), chinese.size());
    for (int i = 0; i < l.size(); ++i) {
        QList<vfind::ListEntry> one = l;
        one[i].ticked = true;
        const vfind::Conditions e = vfind::BuildConditions(one, false);
        // Only the captions change. The conditions keep their Chinese values, because they are
        // compared with what the tables store.
        EXPECT_EQ(e.vouType, chinese[i].vouType) << l[i].text.toStdString();
        EXPECT_EQ(e.enVouType, chinese[i].enVouType) << l[i].text.toStdString();
        EXPECT_EQ(std::pair(e.saleInv27, e.shipInv27), std::pair(chinese[i].saleInv27, chinese[i].shipInv27)) << l[i].text.toStdString();
    }
    // the digest window opens on the reserve type, in English but for the user-defined items
    auto *m = new FrmMemoset2;
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->show();
    auto *types = child<controls::SuperGrid>(m, "SuperGrid1");
    EXPECT_EQ(types->TextMatrix(types->Row(), 0), "47");
    EXPECT_EQ(child<QListWidget>(m, "CtlSelList1")->count(), 10);
    EXPECT_EQ(untranslated(m), QStringList());
    for (int r = 0; r < types->Rows(); ++r) EXPECT_FALSE(han(types->TextMatrix(r, 1))) << types->TextMatrix(r, 1).toStdString();
    m->close();
    // the find dialog in both layouts; OK on an English entry keeps the condition
    open("SelectPz");
    EXPECT_EQ(untranslated(f.get()), QStringList());
    open("MakePz");
    EXPECT_EQ(untranslated(f.get()), QStringList());
    QTest::mouseClick(child<QPushButton>(f.get(), "cmdSelectNone"), Qt::LeftButton);
    // bill now gives the English text, which finds the same entry as in the Chinese list.
    tickByKey(rowOf(bill("27", "销售普通发票")));
    pressOk();
    EXPECT_TRUE(f->blnOk);
    EXPECT_EQ(f->strVouType, T("((cVouType= N'27'  and cbustype <> N'直运销售' ))"));
}

} // namespace vfindtest

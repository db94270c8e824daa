/*
 * Drives the pick lists without a user. A ScriptedChooser answers each list with a code, a cancel
 * or a function that works on the dialog, and records the codes offered; the answer has to be
 * queued before the call that opens the list. ShowRefByKind writes the pick into a line edit,
 * ReferenceDialog and ArchiveReference hand back the chosen row, and RunLedgerPubRef passes
 * everything through the session's parameter object. What is offered depends on the typed text, a
 * filter and, where switched on, the login's grants.
 */
#include "ServicesFixture.h"
#include "ScriptedAnswers.h"

#include "common/modRef.h"
#include "reference/ArchiveReference.h"
#include "reference/ReferenceDialog.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace ledgerwick;
using reference::ScriptedChooser;


TEST_F(SharedServices, EveryKindPutsThePickedCodeIntoTheControl) {
    struct Case { const char *kind, *filter, *typed, *pick, *expected; };
    // The typed text narrows the list before the pick and may be part of a code or a name: 14
    // leads to 1405, and 螺 to 001, which is named 螺丝. For 项目编码 the filter names the item class
    // whose entries are listed.
    const Case cases[] = {
        {"存货", "", "螺", "001", "001"},
        {"存货科目", "", "14", "1405", "1405"},
        {"差异科目", "", "", "1406", "1406"},
        {"存货分类", "", "", "101", "101"},
        {"部门", "", "部", "03", "03"},
        {"客户", "", "", "C01", "C01"},
        {"客户分类", "", "批", "01", "01"},
        {"项目大类", "", "", "00", "00"},
        {"项目编码", "工程项目", "", "P1", "P1"},
        {"项目编码", "存货核算", "O'N", "002", "002"},
        {"供应商分类", "", "", "V1", "V1"},
        {"供应商", "V", "", "S01", "S01"},
        {"收发类别", "", "", "11", "11"},
        {"仓库部门", "", "", "0301", "0301"},
        {"所属部门", "", "库", "03", "03"},
        {"规格型号", "", "M8", "O'Neil", "O'Neil"},    // leaves the inventory name
        {"计量单位", "", "M6", "螺丝", "螺丝"},
    };
    for (const Case &k : cases) {
        ScriptedChooser chooser;
        chooser.pick(QString::fromUtf8(k.pick));
        QLineEdit edit(QString::fromUtf8(k.typed));
        // The return value is empty even after a successful pick; the result arrives only in the
        // edit.
        EXPECT_EQ(ShowRefByKind(&edit, QString::fromUtf8(k.kind), QString::fromUtf8(k.filter)), "");
        EXPECT_EQ(edit.text(), QString::fromUtf8(k.expected)) << k.kind;
        EXPECT_EQ(chooser.shown().size(), 1) << k.kind;
    }
}

TEST_F(SharedServices, ListsFollowTextFilterAndRights) {
    // Opens the list, cancels it and returns the codes it held. value(0) yields a default entry
    // when no list was shown, so an empty result does not tell an empty list from a missing one.
    auto offered = [&](const char *kind, const QString &typed, const QString &filter = {}) {
        ScriptedChooser chooser;
        chooser.cancel();
        QLineEdit edit(typed);
        ShowRefByKind(&edit, QString::fromUtf8(kind), filter);
        EXPECT_EQ(edit.text(), typed);  // a cancel writes nothing
        return chooser.shown().value(0).codes;
    };
    // services are left out; the class filter is a contains match
    EXPECT_EQ(offered("存货", ""), QStringList({"001", "002", "003", "004", "01'; --"}));
    // 002 is offered for 01 here, while the class tree in the dialog test below, which goes by
    // prefix, leaves it out for the same 01.
    EXPECT_EQ(offered("存货", "", "01"), QStringList({"001", "002", "01'; --"}));
    // typed text is literal: quotes, %, _ find what they name and nothing else
    EXPECT_EQ(offered("存货", "O'Neil"), QStringList({"002"}));
    EXPECT_EQ(offered("存货", "50%_off"), QStringList({"003"}));
    EXPECT_EQ(offered("存货", "01'; --"), QStringList({"01'; --"}));
    // Only 003 has an underscore in its name. As a LIKE wildcard it would stand for any character
    // and let every item through.
    EXPECT_EQ(offered("存货", "_"), QStringList({"003"}));
    EXPECT_EQ(offered("存货科目", "库存"), QStringList({"1405"}));
    EXPECT_EQ(offered("差异科目", ""), QStringList({"1403", "1405", "1406"}));  // the login year's accounts
    EXPECT_EQ(offered("客户", ""), QStringList({"C01"}));            // an empty class is not like %%
    EXPECT_EQ(offered("收发类别", ""), QStringList({"11"}));
    EXPECT_EQ(offered("所属部门", "O'Neil"), QStringList({"04"}));
    // inventory rights narrow the inventory list
    session().blnInventoryCheck = true;
    // The key without a letter after the slash holds the grants for reading. Its entries are
    // inventory ids, so 1 and 2 stand for the codes 001 and 002.
    rights->lists["Inventory/"] = testsession::only({"1", "2"});
    EXPECT_EQ(offered("存货", ""), QStringList({"001", "002"}));
    rights->lists["Inventory/"] = testsession::nothing();
    EXPECT_EQ(offered("存货", ""), QStringList());
    EXPECT_EQ(testdb::count(c(), "Inventory"), 6);
}

TEST_F(SharedServices, KindsOutsideTheTableAndBadItemTablesShowNoList) {
    messages::ScriptedResponder boxes;
    ScriptedChooser chooser;
    QLineEdit edit("x");
    // Kinds are compared exactly, so the trailing blank makes this one unknown. An unknown kind
    // does nothing: no list, no message.
    ShowRefByKind(&edit, QStringLiteral("存货 "), {});
    ShowRefByKind(&edit, QStringLiteral("仓库"), {});
    EXPECT_TRUE(chooser.shown().isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // an item class whose table is not a table of the schema is refused with a message
    ShowRefByKind(&edit, QStringLiteral("项目编码"), QStringLiteral("坏表"));
    ShowRefByKind(&edit, QStringLiteral("项目编码"), QStringLiteral("没有"));
    EXPECT_TRUE(chooser.shown().isEmpty());
    // One message for each of the two item classes above; the two unknown kinds added none.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].style, messages::IconError);
    EXPECT_EQ(edit.text(), "x");
    EXPECT_EQ(testdb::count(c(), "fitem"), 2);
}

TEST_F(SharedServices, PickWritesNameThenCode) {
    ScriptedChooser chooser;
    chooser.pick("03");
    QLineEdit edit;
    QSignalSpy spy(&edit, &QLineEdit::textChanged);
    ShowRefByKind(&edit, QStringLiteral("部门"), {});
    // The edit changes twice, first to the name and then to the code. Anything connected to
    // textChanged sees both, and the order decides that the code is what remains.
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toString(), QString::fromUtf8("仓储部"));
    EXPECT_EQ(spy[1][0].toString(), "03");
}

TEST_F(SharedServices, DialogKeyboardTreeAndAliasedColumns) {
    // typing narrows the list, Down moves into it, Enter picks
    ScriptedChooser chooser;
    // The function runs while the dialog is open and finds its parts by object name. Renaming
    // txtSearch, gridList or btnOK makes findChild return null here. Typing "neil" has to find
    // O'Neil, so the search ignores case.
    chooser.act([](reference::PickDialog &dlg) {
        auto *search = dlg.findChild<QLineEdit *>("txtSearch");
        QTest::keyClicks(search, "neil");
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(dlg.findChild<QWidget *>("gridList"), Qt::Key_Return);
    });
    reference::ReferenceDialog ref;
    int opt = 1;
    ASSERT_TRUE(ref.setup(c(), 0, {}, "SELECT w.cWhCode AS 仓库编码, cWhName AS \"仓库名称\", bInCost FROM Warehouse w ORDER BY w.cWhCode",
                          {}, "Warehouse", 0, 1, opt, 1));
    ref.show();
    auto row = ref.result();
    ASSERT_TRUE(row);
    // The statement returns this column only under its alias, yet the row answers to the source
    // name as well as to the alias.
    EXPECT_EQ(row->text("cWhCode"), "04");
    EXPECT_EQ(row->text(QString::fromUtf8("仓库编码")), "04");
    EXPECT_EQ(row->text("cWhName"), "O'Neil" + QString::fromUtf8("库"));
    // the class tree narrows by class prefix; an empty list cannot be confirmed
    chooser.act([](reference::PickDialog &dlg) {
        dlg.selectClass("01");
        // 005 is a service and is listed all the same, because this statement, unlike the list
        // behind 存货, has no condition on services.
        EXPECT_EQ(dlg.visibleCodes(), QStringList({"001", "005", "01'; --"}));
        dlg.setSearchText("nothing like this");
        EXPECT_FALSE(dlg.findChild<QWidget *>("btnOK")->isEnabled());
    });
    // The same object is set up a second time. Its script ends without a pick, so the row chosen
    // in the first run must no longer be returned below.
    ASSERT_TRUE(ref.setup(c(), 0, "SELECT cInvCCode, cInvCName FROM InventoryClass ORDER BY cInvCCode",
                          "SELECT * FROM Inventory ORDER BY cInvCode", {}, "Inventory", 0, 1, opt, 1));
    ref.setColumns("cInvCode", "cInvName");
    ref.show();
    EXPECT_FALSE(ref.result());
    // a statement that fails makes the set-up answer False
    EXPECT_FALSE(ref.setup(c(), 0, {}, "SELECT * FROM no_such_table", {}, {}, 0, 1, opt, 1));
}

TEST_F(SharedServices, LedgerReferenceRunsOverTheLoginYear) {
    // RunLedgerPubRef takes no arguments. The search text goes in through RefParam as Viewpara1,
    // and the picked value and name come back the same way.
    const auto holder = session().gLedgerPub;
    holder->RefParam()->setViewpara1(QStringLiteral("商品"));
    ScriptedChooser chooser;
    // Two answers for two runs: the first picks 1406, the second cancels.
    chooser.pick("1406").cancel();
    const auto before = holder->RefParam();
    RunLedgerPubRef();
    // The run puts a new parameter object in place, so RefParam has to be fetched again after it;
    // one kept from before does not show the pick. Viewpara1 is carried over.
    ASSERT_NE(holder->RefParam(), before);
    EXPECT_TRUE(holder->RefParam()->Picked());
    EXPECT_EQ(holder->RefParam()->PickedValue(), "1406");
    EXPECT_EQ(holder->RefParam()->PickedName(), QString::fromUtf8("发出商品"));
    EXPECT_EQ(holder->RefParam()->Viewpara1(), QString::fromUtf8("商品"));
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"1405", "1406"}));  // 2023's 9999 is not offered
    holder->RefParam()->setViewpara1("");
    RunLedgerPubRef();
    // The earlier pick of 1406 must not survive a cancelled run.
    EXPECT_FALSE(holder->RefParam()->Picked());
    EXPECT_EQ(chooser.shown()[1].codes, QStringList({"1403", "1405", "1406"}));
}

TEST_F(SharedServices, ArchiveReferenceForInventoryClasses) {
    ScriptedChooser chooser;
    chooser.pick("101");
    reference::ArchiveReference ref;
    ref.setReferenceId("InventoryClass_aa");
    ref.setStartText("外购");
    ASSERT_TRUE(ref.Show(c()));
    EXPECT_EQ(ref.selection()->text("cInvCName"), QString::fromUtf8("外购件"));
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"101"}));
    ref.setReferenceId("no_such_vx");
    // False comes with an error text here. A cancelled list answers false too, as the next test
    // shows.
    EXPECT_FALSE(ref.Show(c()));
    EXPECT_FALSE(ref.errorText().isEmpty());
}

TEST_F(SharedServices, ArchiveReferenceKeepsOnlyGrantedCodesWhenAuthIsOn) {
    // Read from the database, so the expected lists follow whatever departments the fixture holds.
    const QStringList all = [&] {
        QStringList codes;
        const db::Recordset rs = c().query("SELECT cDepCode FROM Department ORDER BY cDepCode");
        for (const auto &row : rs.rows()) codes << row[0].toString();
        return codes;
    }();
    // With a single department, "only the granted one" and "all" would be the same list and the
    // cases would prove nothing.
    ASSERT_GE(all.size(), 2);
    const QString granted = all.first();
    struct Case { QString meta; host::AuthIds list; QStringList offered; };
    // Grants count only with bAuth='1'. With '0', or without any meta XML, the full list is
    // offered although a single code is granted. Nothing granted gives an empty list, while
    // unlimited gives all.
    const Case cases[] = {
        {"<Ref><RefSet  bAuth='1' bMultiSel='0'  /></Ref>", testsession::only({granted}), {granted}},
        {"<Ref><RefSet  bAuth='1' bMultiSel='0'  /></Ref>", testsession::nothing(), {}},
        {"<Ref><RefSet  bAuth='1' bMultiSel='0'  /></Ref>", host::AuthIds::unlimited(), all},
        {"<Ref><RefSet  bAuth='0' bMultiSel='0'  /></Ref>", testsession::only({granted}), all},
        {"", testsession::only({granted}), all},
    };
    for (const Case &k : cases) {
        ScriptedChooser chooser;
        chooser.cancel();
        reference::ArchiveReference ref;
        ref.setReferenceId("Department_vx");
        ref.setMetaXml(k.meta);
        // The callback is asked for "Department", the reference id without its _vx ending.
        ref.setAuthList([&](const QString &kind) {
            EXPECT_EQ(kind, QString("Department"));
            return k.list;
        });
        EXPECT_FALSE(ref.Show(c()));
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, k.offered) << k.meta.toStdString() << " " << k.list.ids.join(',').toStdString();
    }
}

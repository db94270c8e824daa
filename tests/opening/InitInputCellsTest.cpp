// The opening window's inventory, money and free-item cells used as a clerk does on the demo
// account: codes, names and picks typed into the inventory cell, the row filled and costed,
// quantities and amounts, planned stock priced by its free items, new archive values under the
// lock "AS036", and the row lock that follows the cursor.
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"

#include "controls/SmallControls.h"
#include "db/Numeric.h"
#include "opening/QcGrid.h"
#include "reference/PickDialog.h"

#include <QMenu>

using namespace ledgerwick;
using messages::ScriptedResponder;
using reference::ScriptedChooser;

namespace {

class InitInputCells : public openingtest::OpeningWindow {
protected:
    InitInputCells() : OpeningWindow({{"tester", "测试员"}, {"other", "李四"}}) {}
    frmInitInput *open(const char *warehouse) { return openAt(warehouse); }
    QString label(frmInitInput *w) { return w->findChild<controls::ZkLabel *>(QStringLiteral("Label2"))->Caption(); }
};

TEST_F(InitInputCells, ACodeANamesBeginningOrAPickFillsTheRowAndTheMoneyFollows) {
    frmInitInput *w = open("01");  // 全月平均法
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    ScriptedChooser chooser;

    typeCell(g, r, qc::ColInvCode, "圆");  // one name begins so: no list
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(chooser.shown().size(), 0);
    EXPECT_EQ(g->TextMatrix(r, 1), "0101002");
    EXPECT_EQ(g->TextMatrix(r, 2), "圆钢");
    EXPECT_EQ(g->TextMatrix(r, 4), "45# φ50");
    EXPECT_FALSE(g->TextMatrix(r, 5).isEmpty());
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "4.8500");  // the archive price, at the price decimals
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "");          // no quantity yet
    EXPECT_EQ(g->TextMatrix(r, 50), "140301");               // the class's inventory account
    EXPECT_FALSE(g->TextMatrix(r, 51).isEmpty());
    EXPECT_EQ(g->cellBackColor(r, qc::ColUnitCost), qc::kWhite);
    EXPECT_EQ(g->cellBackColor(r, 39), qc::kGrey);  // no batch control
    EXPECT_EQ(label(w), "计价方式：全月平均法");

    typeCell(g, r, qc::ColQuantity, "12");
    EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "12.00");
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "58.20");
    typeCell(g, r, qc::ColAmount, "60");
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "60.00");
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "5.0000");
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, qc::ColAmount), "36760.00");
    typeCell(g, r, qc::ColUnitCost, "-1");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00188"));
    escape(g);
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "5.0000");

    // several codes begin so: the list decides; closed without a choice, the cell keeps its code
    answers.clear();
    chooser.cancel().pick("0101003");
    typeCell(g, r, qc::ColInvCode, "0101");
    ASSERT_EQ(chooser.shown().size(), 1);
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"0101001", "0101002", "0101003"}));  // not the ended one
    EXPECT_EQ(g->TextMatrix(r, 1), "0101002");
    EXPECT_EQ(g->TextMatrix(r, 2), "圆钢");
    typeCell(g, r, qc::ColInvCode, "0101");
    EXPECT_EQ(g->TextMatrix(r, 1), "0101003");
    EXPECT_EQ(g->TextMatrix(r, 2), "铝锭");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // typed text is matched literally; a service or an ended inventory is never found
    for (const char *t : {"%", "0101_", "0901001", "0101009"}) {
        answers.clear();
        typeCell(g, r, qc::ColInvCode, QString::fromUtf8(t));
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00638")) << t;
        escape(g);
        EXPECT_EQ(g->TextMatrix(r, 1), "0101003") << t;
    }

    // the cell's list: only what the cell accepts, and the pick is filled in as typed
    chooser.pick("0102002");
    const int r2 = newRow(g);
    g->setRow(r2);
    g->setCol(qc::ColInvCode);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    QCoreApplication::processEvents();
    ASSERT_EQ(chooser.shown().size(), 3);
    EXPECT_FALSE(chooser.shown()[2].codes.contains("0901001"));
    EXPECT_FALSE(chooser.shown()[2].codes.contains("0101009"));
    EXPECT_TRUE(chooser.shown()[2].codes.contains("0101001"));
    EXPECT_EQ(g->TextMatrix(r2, 2), "液压油");
    EXPECT_EQ(g->TextMatrix(r2, 42), "月");  // shelf life in months
    EXPECT_EQ(g->cellBackColor(r2, 40), qc::kWhite);

    // emptied: the inventory's cells go, the money stays
    typeCell(g, r, qc::ColInvCode, "");
    EXPECT_EQ(g->TextMatrix(r, 2), "");
    EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "12.00");
    EXPECT_EQ(label(w), "计价方式：");
}

TEST_F(InitInputCells, PlannedStockIsPricedByItsFreeItems) {
    frmInitInput *w = open("06");  // 计划价法
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    typeCell(g, r, qc::ColInvCode, "0102003");
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "12.5000");
    EXPECT_EQ(g->TextMatrix(r, qc::ColPlanCost), "12.5000");
    EXPECT_EQ(g->cellBackColor(r, qc::ColUnitCost), qc::kGrey);
    EXPECT_EQ(g->cellBackColor(r, qc::ColAmount), qc::kGrey);
    typeCell(g, r, qc::ColQuantity, "4");
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "50.00");
    EXPECT_EQ(g->TextMatrix(r, qc::ColPlanMoney), "50.00");
    typeCell(g, r, qc::ColQuantity, "");  // emptied: the planned money stays
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "50.00");
    typeCell(g, r, qc::ColQuantity, "4");

    // a new inventory without a planned cost for the row keeps nothing of the old one's cost
    typeCell(g, r, qc::ColInvCode, "0102004");
    for (int col = qc::ColUnitCost; col <= qc::ColPlanMoney; ++col) EXPECT_EQ(g->TextMatrix(r, col), "") << col;
    EXPECT_EQ(g->cellBackColor(r, 6), qc::kWhite);  // it is kept by colour

    typeCell(g, r, 6, "W");  // an alias
    EXPECT_EQ(g->TextMatrix(r, 6), "白色");
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "3.2000");
    EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "12.80");
    EXPECT_EQ(g->TextMatrix(r, qc::ColPlanMoney), "12.80");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // a value the archive lacks, not added: the item is empty and the combination has no cost
    answers.answer(messages::AnswerNo);
    typeCell(g, r, 6, "红色");
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00744"));
    EXPECT_EQ(g->TextMatrix(r, 6), "");
    for (int col = qc::ColQuantity; col <= qc::ColPlanMoney; ++col) EXPECT_EQ(g->TextMatrix(r, col), "") << col;
    EXPECT_EQ(testdb::count(c(), "UserDefine", "cID = '20' AND cValue = ?", {QStringLiteral("红色")}), 0);

    // added: stored under the lock, which is released again
    answers.clear();
    answers.answer(messages::AnswerYes);
    typeCell(g, r, 6, "红色");
    EXPECT_EQ(g->TextMatrix(r, 6), "红色");
    EXPECT_EQ(testdb::count(c(), "UserDefine", "cID = '20' AND cValue = ?", {QStringLiteral("红色")}), 1);
    EXPECT_EQ(tasks("AS036"), 0);

    // quantity on a row without a planned price is refused and emptied
    typeCell(g, r, qc::ColQuantity, "2");
    EXPECT_EQ(answers.lastText(), messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02050922", {QString()}));
    EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "");
}

// The editor takes every decimal typed; each money column rounds by its own rule, after what it
// computes from the full value, and the row stores what the cells show.
TEST_F(InitInputCells, MoneyCellsTakeEveryTypedDecimalAndRoundByTheirRule) {
    setOption("Vx", "iStrsPriDecDgt", 2);
    frmInitInput *w = open("01");  // 全月平均法
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    typeCell(g, r, qc::ColInvCode, "0101002");
    ASSERT_EQ(g->TextMatrix(r, qc::ColUnitCost), "4.85");
    const struct {
        int col;
        const char *typed;
        Qt::Key commit;
        const char *qty, *cost, *amount, *std;
    } steps[] = {
        {qc::ColQuantity, "10", Qt::Key_Return, "10.00", "4.85", "48.50", ""},
        {qc::ColUnitCost, "2.346", Qt::Key_Tab, "10.00", "2.35", "23.46", ""},  // the amount from the cost as typed
        {qc::ColQuantity, "4.567", Qt::Key_Return, "4.57", "2.35", "10.74", ""},  // 2.35 x 4.57
        {qc::ColAmount, "10.005", Qt::Key_Tab, "4.57", "2.19", "10.01", ""},
        {qc::ColLaborE, "1.234", Qt::Key_Return, "4.57", "2.19", "10.01", "1.234"},  // kept as typed
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.typed);
        QLineEdit *ed = openEditor(g, r, s.col);
        ASSERT_TRUE(ed);
        QTest::keyClicks(ed, QString::fromLatin1(s.typed));
        EXPECT_EQ(ed->text(), QString::fromLatin1(s.typed));
        QTest::keyClick(ed, s.commit);
        QCoreApplication::processEvents();
        escape(g);  // Tab opened the next cell
        EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), s.qty);
        EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), s.cost);
        EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), s.amount);
        EXPECT_EQ(g->TextMatrix(r, qc::ColLaborE), s.std);
    }
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    g->setFocus();
    QTest::keyClick(g, Qt::Key_Up);  // the row is stored as it shows, in the ledger's own places
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    const qint64 id = g->TextMatrix(r, qc::ColAutoId).toLongLong();
    ASSERT_GT(id, 0);
    const db::Recordset rs =
        c().query("SELECT iAInQuantity, iInCost, iAInPrice, fLaborStdCostE FROM Qv_Subsidiary WHERE AutoID = ?", {id});
    ASSERT_FALSE(rs.isEmpty());
    EXPECT_EQ(db::Decimal::fromVariant(rs.value(0)).toString(6), "4.570000");
    EXPECT_EQ(db::Decimal::fromVariant(rs.value(1)).toString(6), "2.190000");
    EXPECT_EQ(db::Decimal::fromVariant(rs.value(2)).toString(6), "10.010000");
    EXPECT_EQ(db::Decimal::fromVariant(rs.value(3)).toString(6), "1.230000");
}

TEST_F(InitInputCells, AnArchiveValueIsNotAddedWhileAnotherSessionHoldsTheLock) {
    auto other = newLogin(QStringLiteral("other"));
    bool granted = false;
    other->TaskExec(QStringLiteral("AS036"), static_cast<int>(host::TaskMode::Register), 0, granted);
    ASSERT_TRUE(granted);
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    typeCell(g, r, qc::ColInvCode, "0302001");  // uses free item 1
    answers.answer(messages::AnswerYes);
    typeCell(g, r, 6, "紫色");
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_TRUE(answers.lastText().startsWith(msg("Y6.Qv.Kovin.00169")));
    EXPECT_TRUE(answers.lastText().contains("李四")) << answers.lastText().toStdString();
    EXPECT_EQ(g->TextMatrix(r, 6), "");
    EXPECT_EQ(testdb::count(c(), "UserDefine", "cValue = ?", {QStringLiteral("紫色")}), 0);
    EXPECT_EQ(tasks("AS036"), 1);  // the other session's, untouched

    // three blanks: nothing asked
    answers.clear();
    typeCell(g, r, 6, "   ");
    EXPECT_EQ(answers.shown().size(), 0);
    EXPECT_EQ(g->TextMatrix(r, 6), "");
}

TEST_F(InitInputCells, ASavedPlannedRowLosesItsDifferencesWithItsSave) {
    frmInitInput *w = open("06");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->TextMatrix(1, 1), "0102003");
    const qint64 id = g->TextMatrix(1, qc::ColAutoId).toLongLong();
    auto dif = [&] { return c().scalar("SELECT iDebitDifCost FROM Qv_Subsidiary WHERE AutoID = ?", {id}); };
    ASSERT_FALSE(dif().isNull());
    ScriptedResponder answers;
    typeCell(g, 1, qc::ColQuantity, "300");
    EXPECT_EQ(g->TextMatrix(1, qc::ColUnitCost), "12.5000");
    EXPECT_EQ(g->TextMatrix(1, qc::ColAmount), "3750.00");
    EXPECT_FALSE(dif().isNull());  // not before the row is saved
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_TRUE(dif().isNull());
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iAInPrice FROM Qv_Subsidiary WHERE AutoID = ?", {id}).toDouble(), 3750);
}

TEST_F(InitInputCells, BatchCellAndTheRowLockFollowTheInventory) {
    frmInitInput *w = open("03");  // 先进先出法
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    typeCell(g, r, qc::ColInvCode, "0102001");
    EXPECT_EQ(g->cellBackColor(r, 39), qc::kWhite);
    EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "18.6000");
    typeCell(g, r, 39, "B-01");
    typeCell(g, r, qc::ColInvCode, "0101001");
    EXPECT_EQ(g->TextMatrix(r, 39), "");  // no batch for stock without batch control
    EXPECT_EQ(g->cellBackColor(r, 39), qc::kGrey);
    EXPECT_EQ(label(w), "计价方式：先进先出法");
    typeCell(g, r, qc::ColQuantity, "1");

    // only the row above's inventory may be written: the lock follows the cursor by keyboard too
    const QString above = g->TextMatrix(r - 1, 1);
    ASSERT_NE(above, "0101001");
    auto rights = std::make_shared<testsession::FakeRights>();
    rights->granted << "warehouse/03/W" << "department/05/W" << "inventory/" + above + "/W";
    session().rights = rights;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Up);  // the new row is saved on the way
    QCoreApplication::processEvents();
    ASSERT_EQ(g->Row(), r - 1);
    EXPECT_FALSE(g->Locked());
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(g->Row(), r);
    EXPECT_TRUE(g->Locked());
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_FALSE(g->editorWidget());  // no editor on a locked row
    QTest::keyClick(g, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->Locked());
}

TEST_F(InitInputCells, TheFreeItemListOffersItsOwnValuesAndADateButtonDropsANonDate) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const int r = newRow(g);
    ScriptedResponder answers;
    ScriptedChooser chooser;
    typeCell(g, r, qc::ColInvCode, "0302001");
    chooser.pick("蓝色");
    g->setRow(r);
    g->setCol(6);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    QCoreApplication::processEvents();
    ASSERT_EQ(chooser.shown().size(), 1);
    QStringList offered = chooser.shown()[0].codes;
    offered.sort();
    QStringList values{"白色", "蓝色", "黑色"};
    values.sort();
    EXPECT_EQ(offered, values);
    EXPECT_EQ(g->TextMatrix(r, 6), "蓝色");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    g->setTextMatrix(r, 38, QStringLiteral("2023-02-30"));
    QString t = g->TextMatrix(r, 38);
    w->Grid_RefButton(t, r, 38);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00538"));
    EXPECT_EQ(g->TextMatrix(r, 38), "");
    answers.clear();
    g->setTextMatrix(r, 40, QStringLiteral("2023/12/30"));
    t = g->TextMatrix(r, 40);
    w->Grid_RefButton(t, r, 40);
    EXPECT_EQ(answers.shown().size(), 0);
    EXPECT_EQ(g->TextMatrix(r, 40), "2023/12/30");
}

TEST_F(InitInputCells, ShelfLifeUnitsAndUserDefinedSwitches) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    const std::vector<std::tuple<const char *, const char *, QString>> cases = {
        {"月", "num", "2"}, {"2", "char", msg("Y6.Qv.Kovin.00645")}, {"日", "", "d"}, {"年", "", "yyyy"},
        {"0", "char", ""},  {"周", "num", ""},                         {"月", "other", ""}};
    for (const auto &[value, kind, want] : cases)
        EXPECT_EQ(w->ConvertMassUnit(QString::fromUtf8(value), QString::fromLatin1(kind)), want) << value << "/" << kind;
    c().execute("UPDATE UserDef SET bCheckVal = 1 WHERE cID = '20'");
    EXPECT_TRUE(w->GetDefCheck("20"));
    EXPECT_FALSE(w->GetDefArchive("20"));
    EXPECT_FALSE(w->GetDefCheck("77"));
}

TEST_F(InitInputCells, RightClickOnADataRowOnlyOpensTheRowMenu) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    auto menu = [&] { return w->findChild<QMenu *>(QStringLiteral("mnuPopup")); };
    g->setRow(g->Rows() - 1);
    w->Grid_MouseButton(2, 0, 0, 0);
    EXPECT_FALSE(menu());
    g->setRow(1);
    w->Grid_MouseButton(1, 0, 0, 0);
    EXPECT_FALSE(menu());
    w->Grid_MouseButton(2, 0, 0, 0);
    ASSERT_TRUE(menu());
    EXPECT_TRUE(menu()->findChild<QAction *>(QStringLiteral("mnuAdd")));
    menu()->close();
}

} // namespace

// The opening window's date, shelf-life, batch, code, item and user-defined cells used as a clerk
// does on the demo account, and the rules behind the date cells as tables.
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"

#include "opening/QcCellLogic.h"
#include "opening/QcGrid.h"
#include "reference/PickDialog.h"

using namespace ledgerwick;
using messages::ScriptedResponder;
using reference::ScriptedChooser;

namespace {

// ---- the rules as tables ---------------------------------------------------------------------

TEST(ItemCellRules, PlainDates) {
    const QDate period(2024, 3, 1);
    struct Case {
        const char *typed;
        int col;
        QDate periodStart;
        const char *key;  // "" accepted
        const char *newText;
        int answer;       // -1: the grid's own
    };
    const Case cases[] = {
        {"", 38, period, "", "", -1},
        {"  ", 59, period, "", "", -1},
        {"2024-1-5", 59, period, "", "2024/01/05", 2},
        {"2030.12.31", 86, period, "", "2030/12/31", 2},
        {"31/02/2020", 38, period, "Y6.Qv.Kovin.00658", "31/02/2020", 1},
        {"2020-02-30", 30, period, "Y6.Qv.Kovin.00658", "2020-02-30", 1},
        {"1949-01-01", 31, period, "Y6.Qv.Kovin.00659", "", 1},
        {"1949-01-02", 31, period, "", "1949/01/02", 2},
        {"2024-02-29", 38, period, "", "2024/02/29", 2},
        {"2024-03-01", 38, period, "Y6.Qv.Kovin.00660", "2024-03-01", 1},
        {"2024-03-01", 59, period, "", "2024/03/01", 2},  // only the document date has the upper limit
        {"2024-03-01", 38, QDate(), "", "2024/03/01", 2},
    };
    for (const Case &c : cases) {
        const qc::DateVerdict v = qc::plainDateRule(QString::fromUtf8(c.typed), c.col, c.periodStart);
        const std::string at = QStringLiteral("%1 in %2").arg(QString::fromUtf8(c.typed)).arg(c.col).toStdString();
        EXPECT_EQ(v.messageKey, QString::fromLatin1(c.key)) << at;
        EXPECT_EQ(v.newText, QString::fromUtf8(c.newText)) << at;
        EXPECT_EQ(v.answer, c.answer) << at;
        EXPECT_EQ(v.totals, c.answer != 1) << at;
    }
    EXPECT_EQ(qc::plainDateRule("31/02/2020", 38, period).style, messages::OkOnly);
    EXPECT_EQ(qc::plainDateRule("1949-01-01", 38, period).style, messages::IconError);
}

TEST(ItemCellRules, ShelfLifeDates) {
    struct Case {
        int col;
        const char *typed, *made, *expiry, *life, *unit, *code;
        const char *key;                       // "" accepted
        const char *newText, *madeOut, *expiryOut;
    };
    const Case cases[] = {
        // the other date follows from the shelf life, ends of months kept in range
        {40, "2023/6/1", "", "", "24", "月", "2", "", "2023-06-01", "2023-06-01", "2025-06-01"},
        {40, "2024-01-31", "", "", "1", "月", "2", "", "2024-01-31", "2024-01-31", "2024-02-29"},
        {40, "2024-02-29", "", "2025-01-01", "1", "年", "1", "", "2024-02-29", "2024-02-29", "2025-02-28"},
        {43, "2025-06-01", "2020-01-01", "", "24", "月", "2", "", "2025-06-01", "2023-06-01", "2025-06-01"},
        {43, "2024-03-10", "", "", "10", "日", "3", "", "2024-03-10", "2024-02-29", "2024-03-10"},
        {40, "1900-01-02", "", "", "1", "日", "3", "", "1900-01-02", "1900-01-02", "1900-01-03"},
        // limits and order
        {40, "1900-01-01", "", "", "1", "日", "3", "Y6.Qv.Kovin.00659", "", "", ""},
        {43, "1900-01-05", "", "", "10", "日", "3", "Y6.Qv.Kovin.00666", "", "", ""},
        {40, "2099-06-01", "", "", "1", "年", "1", "Y6.Qv.Kovin.00667", "", "", ""},
        {40, "2024-01-01", "", "", "-1", "月", "2", "Y6.Qv.Kovin.00668", "", "", ""},
        {40, "2024-01-01", "", "", "99999999", "年", "1", "Y6.Qv.Kovin.00667", "", "", ""},
        // only a date or nothing, whatever the shelf life
        {40, "abc", "", "", "24", "月", "2", "Y6.Qv.Kovin.00658", "abc", "", ""},
        {43, "2024-13-01", "", "", "", "", "", "Y6.Qv.Kovin.00658", "2024-13-01", "", ""},
        // without a shelf life the other cell stands as it is, and the pair still has to make sense
        {40, "2024-5-1", "", "", "", "", "", "", "2024-05-01", "2024-05-01", ""},
        {40, "2024-05-01", "", "2024-04-01", "", "月", "2", "Y6.Qv.Kovin.00668", "", "", ""},
        {43, "2100-01-01", "", "", "", "", "", "Y6.Qv.Kovin.00667", "", "", ""},
        {40, "2024-05-01", "", "2024-12-01", "6", "周", "", "", "2024-05-01", "2024-05-01", "2024-12-01"},
    };
    for (const Case &c : cases) {
        qc::ShelfLifeInput in;
        in.col = c.col;
        in.typed = QString::fromUtf8(c.typed);
        in.made = c.col == 40 ? in.typed : QString::fromUtf8(c.made);
        in.expiry = c.col == 43 ? in.typed : QString::fromUtf8(c.expiry);
        in.massDate = QString::fromUtf8(c.life);
        in.unitShown = QString::fromUtf8(c.unit);
        in.unitCode = QString::fromUtf8(c.code);
        const qc::ShelfLifeResult r = qc::shelfLifeRule(in);
        const std::string at = QStringLiteral("%1 in %2, life %3%4").arg(in.typed).arg(c.col).arg(in.massDate, in.unitShown).toStdString();
        EXPECT_EQ(r.messageKey, QString::fromLatin1(c.key)) << at;
        EXPECT_EQ(r.newText, QString::fromUtf8(c.newText)) << at;
        if (*c.key) {
            EXPECT_EQ(r.answer, 1) << at;
            EXPECT_EQ(r.style, messages::IconError) << at;
            EXPECT_FALSE(r.totals || r.write) << at;
            continue;
        }
        EXPECT_EQ(r.answer, -1) << at;
        EXPECT_TRUE(r.write && r.totals) << at;
        EXPECT_EQ(r.made, QString::fromUtf8(c.madeOut)) << at;
        EXPECT_EQ(r.expiry, QString::fromUtf8(c.expiryOut)) << at;
        EXPECT_EQ(r.writeLife, *c.life && *c.unit) << at;
        EXPECT_EQ(r.unitCode, QString::fromUtf8(c.code)) << at;
    }

    // emptied: under a shelf life the other date goes too, without the totals
    qc::ShelfLifeInput in{43, QString(), QStringLiteral("2023-06-01"), QString(), QStringLiteral("24"), QStringLiteral("月"), QStringLiteral("2")};
    qc::ShelfLifeResult r = qc::shelfLifeRule(in);
    EXPECT_TRUE(r.clearOther);
    EXPECT_EQ(r.answer, 2);
    EXPECT_FALSE(r.totals);
    in.massDate.clear();
    r = qc::shelfLifeRule(in);
    EXPECT_FALSE(r.clearOther);
    EXPECT_EQ(r.answer, -1);
    EXPECT_TRUE(r.totals);
}

TEST(ItemCellRules, DateTextsAndUserDefinedFieldNames) {
    EXPECT_EQ(qc::cellDate(" 2024.2.29 "), QDate(2024, 2, 29));
    EXPECT_EQ(qc::cellDate("20240105"), QDate(2024, 1, 5));
    for (const char *t : {"2024/13/01", "24-1-5", "2023-02-29", "2024-01-05 10:00", ""}) EXPECT_FALSE(qc::cellDate(t).isValid()) << t;
    const std::pair<int, const char *> fields[] = {{56, "cdefine1"}, {71, "cdefine16"}, {72, "cdefine22"}, {85, "cdefine35"},
                                                   {87, "cdefine37"}, {55, ""},         {88, ""}};
    for (auto [col, name] : fields) EXPECT_EQ(qc::defineFieldOf(col), QString::fromLatin1(name)) << col;
}

// ---- the window ------------------------------------------------------------------------------

class InitInputItemCells : public openingtest::OpeningWindow {
protected:
    frmInitInput *open(const char *warehouse) {
        frmInitInput *w = openAt(warehouse);
        if (!w) return nullptr;
        g = w->Grid();
        // the verdict the window hands the grid, seen after the window's own handler
        QObject::connect(g, &controls::SuperGrid::ValidateCell, g, [this](QString &, int &answer, int, int) { lastAnswer = answer; });
        return w;
    }
    void type(int row, int col, const QString &t) {
        lastAnswer = -1;
        typeCell(g, row, col, t);
    }
    void escape() { OpeningWindow::escape(g); }
    void pickWithF2(int row, int col) {
        g->setRow(row);
        g->setCol(col);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_F2);
        QCoreApplication::processEvents();
    }
    // Enter opens the editor, the text is typed, F2 opens the cell's list over it.
    void typeThenF2(int row, int col, const QString &t) {
        QLineEdit *ed = openEditor(g, row, col);
        if (!ed) return;
        typeText(ed, t);
        QTest::keyClick(ed, Qt::Key_F2);
        QCoreApplication::processEvents();
    }
    QString cell(int row, int col) const { return g->TextMatrix(row, col); }

    controls::SuperGrid *g = nullptr;
    int lastAnswer = -1;
};

TEST_F(InitInputItemCells, DocumentAndUserDefinedDates) {
    ASSERT_TRUE(open("01"));
    ASSERT_EQ(cell(1, 1), "0101001");
    ScriptedResponder answers;
    type(1, 38, "2024-2-29");  // the day before the login period
    EXPECT_EQ(cell(1, 38), "2024/02/29");
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    const std::pair<const char *, const char *> refused[] = {
        {"2024-03-01", "Y6.Qv.Kovin.00660"}, {"31/02/2020", "Y6.Qv.Kovin.00658"}, {"1949-01-01", "Y6.Qv.Kovin.00659"}};
    for (auto [typed, key] : refused) {
        answers.clear();
        type(1, 38, QString::fromLatin1(typed));
        EXPECT_EQ(answers.lastText(), msg(key)) << typed;
        EXPECT_EQ(lastAnswer, 1) << typed;
        escape();
        EXPECT_EQ(cell(1, 38), "2024/02/29") << typed;
    }

    // a date-typed user-defined item: no upper limit, and never an archive value
    answers.clear();
    type(1, 59, "2030-1-1");
    EXPECT_EQ(cell(1, 59), "2030/01/01");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    type(1, 59, "");
    EXPECT_EQ(cell(1, 59), "");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // the row is saved with the date typed
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(c().scalar("SELECT dVouDate FROM Qv_Subsidiary WHERE AutoID = ?", {cell(1, qc::ColAutoId).toLongLong()}).toString().left(10),
              "2024-02-29");
}

TEST_F(InitInputItemCells, ShelfLifeDatesFollowEachOther) {
    ASSERT_TRUE(open("04"));
    ASSERT_EQ(cell(1, 1), "0102002");  // 24 months
    ASSERT_EQ(cell(1, 42), "月");
    ScriptedResponder answers;
    type(1, 40, "2023-7-1");
    EXPECT_EQ(cell(1, 40), "2023-07-01");
    EXPECT_EQ(cell(1, 43), "2025-07-01");
    EXPECT_EQ(cell(1, 41), "24");
    EXPECT_EQ(cell(1, 42), "月");
    type(1, 43, "2025-1-31");
    EXPECT_EQ(cell(1, 40), "2023-01-31");
    EXPECT_EQ(cell(1, 43), "2025-01-31");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // the shelf life and its unit are cells without a rule: taken as typed
    type(1, 41, "10");
    EXPECT_EQ(lastAnswer, 2);
    type(1, 42, "日");
    type(1, 40, "2024-02-25");
    EXPECT_EQ(cell(1, 43), "2024-03-06");

    type(1, 40, "1900-01-01");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00659"));
    escape();
    EXPECT_EQ(cell(1, 40), "2024-02-25");

    // emptied: both dates go
    type(1, 43, "");
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(cell(1, 40), "");
    EXPECT_EQ(cell(1, 43), "");

    // without a shelf life a date is still a date
    answers.clear();
    type(1, 41, "");
    type(1, 40, "soon");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00658"));
    escape();
    EXPECT_EQ(cell(1, 40), "");
    type(1, 40, "2024-1-2");
    EXPECT_EQ(cell(1, 40), "2024-01-02");
    EXPECT_EQ(cell(1, 43), "");
}

TEST_F(InitInputItemCells, ShelfLifeCellsOfOtherStockAreEmptiedAndGreyed) {
    ASSERT_TRUE(open("01"));
    ASSERT_EQ(cell(1, 1), "0101001");
    g->setTextMatrix(1, 41, QStringLiteral("12"));
    ScriptedResponder answers;
    type(1, 40, "2024-01-01");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00669"));
    for (int col = 40; col <= 43; ++col) {
        EXPECT_EQ(cell(1, col), "") << col;
        EXPECT_EQ(g->cellBackColor(1, col), qc::kGrey) << col;
    }
}

TEST_F(InitInputItemCells, BatchOnlyForBatchStockAndAtMostSixtyCharacters) {
    ASSERT_TRUE(open("03"));
    ASSERT_EQ(cell(1, 1), "0102001");
    ASSERT_EQ(cell(1, 39), "B2401");
    ScriptedResponder answers;
    const QString sixty(60, QLatin1Char('A'));
    type(1, 39, sixty);
    EXPECT_EQ(cell(1, 39), sixty);
    EXPECT_EQ(lastAnswer, 2);
    type(1, 39, sixty + QLatin1Char('B'));
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00661"));
    EXPECT_EQ(lastAnswer, 1);
    escape();
    EXPECT_EQ(cell(1, 39), sixty);
    type(1, 39, " B 1 ");  // a batch is kept as typed
    EXPECT_EQ(cell(1, 39), " B 1 ");

    // stock without batch control: refused and the cell keeps what it held
    answers.clear();
    const int r = g->Rows() - 1;
    g->AddItem(QString(), r);
    type(r, 1, "0101001");
    type(r, 39, "B9");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00662"));
    EXPECT_EQ(lastAnswer, 0);
    EXPECT_EQ(cell(r, 39), "");
    EXPECT_FALSE(g->editorWidget());
}

TEST_F(InitInputItemCells, DepartmentPersonVendorAndAccountCodes) {
    ASSERT_TRUE(open("01"));
    ASSERT_EQ(cell(1, 46), "05");
    ScriptedResponder answers;

    // a code with blanks or a name: the code is stored, the name shown
    type(1, 46, " 0301 ");
    EXPECT_EQ(cell(1, 46), "0301");
    EXPECT_EQ(cell(1, 47), "一车间");
    type(1, 46, "二车间");
    EXPECT_EQ(cell(1, 46), "0302");
    EXPECT_EQ(cell(1, 47), "二车间");
    type(1, 44, " 0002 ");
    EXPECT_EQ(cell(1, 44), "0002");
    EXPECT_EQ(cell(1, 45), "华源有色");
    type(1, 50, "辅助材料");
    EXPECT_EQ(cell(1, 50), "140302");
    EXPECT_EQ(cell(1, 51), "辅助材料");
    EXPECT_EQ(lastAnswer, 3);
    type(1, 50, "140301");
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(cell(1, 51), "原料及主要材料");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // unknown codes, and codes of a parent: refused, the cell keeps its code and name
    const std::tuple<int, const char *, const char *, const char *> unknown[] = {
        {46, "03", "Y6.Qv.Kovin.00670", "0302"}, {46, "99", "Y6.Qv.Kovin.00670", "0302"}, {48, "999", "Y6.Qv.Kovin.00675", ""},
        {44, "9999", "Y6.Qv.Kovin.00676", "0002"}, {50, "1403", "Y6.Qv.Kovin.00189", "140301"}};
    for (auto [col, typed, key, kept] : unknown) {
        answers.clear();
        type(1, col, QString::fromLatin1(typed));
        EXPECT_EQ(answers.lastText(), msg(key)) << typed;
        EXPECT_EQ(lastAnswer, 1) << typed;
        escape();
        EXPECT_EQ(cell(1, col), QString::fromLatin1(kept)) << typed;
    }
    EXPECT_EQ(cell(1, 47), "二车间");

    // a person of another department: asked; No keeps the former person
    answers.clear();
    type(1, 48, "004");  // of department 0302
    EXPECT_EQ(cell(1, 49), "赵敏");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    answers.answer(messages::AnswerNo);
    type(1, 48, "003");  // of department 0301
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(),
              messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02041704", {QStringLiteral("0302")}));
    EXPECT_EQ(answers.shown()[0].style, messages::YesNo | messages::IconQuestion);
    EXPECT_EQ(lastAnswer, 0);
    EXPECT_EQ(cell(1, 48), "004");
    EXPECT_EQ(cell(1, 49), "赵敏");
    answers.answer(messages::AnswerYes);
    type(1, 48, " 003");
    EXPECT_EQ(cell(1, 48), "003");
    EXPECT_EQ(cell(1, 49), "王强");

    // emptied: code and name go; on a row without department nobody is asked
    for (int col : {46, 44, 50}) {
        type(1, col, "  ");
        EXPECT_EQ(cell(1, col), "") << col;
        EXPECT_EQ(cell(1, col + 1), "") << col;
        EXPECT_EQ(lastAnswer, 2) << col;
    }
    answers.clear();
    type(1, 48, "001");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(cell(1, 49), "张伟");
    type(1, 48, "");
    EXPECT_EQ(cell(1, 49), "");
}

TEST_F(InitInputItemCells, ADepartmentWithoutTheRightIsEmptied) {
    ASSERT_TRUE(open("01"));
    auto rights = std::make_shared<testsession::FakeRights>();
    // the name typed passes the row's check; the department it stands for is not granted
    rights->granted << "warehouse/01/W" << "inventory/0101001/W" << "department/05/W" << "department/二车间/W";
    session().rights = rights;
    ScriptedResponder answers;
    type(1, 46, "二车间");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00672"));
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(cell(1, 46), "");
    EXPECT_EQ(cell(1, 47), "");
}

TEST_F(InitInputItemCells, ItemClassAndItsItem) {
    ASSERT_TRUE(open("01"));
    ScriptedResponder answers;
    ScriptedChooser chooser;
    type(1, 54, "001");  // no class yet: cleared without a word
    EXPECT_EQ(cell(1, 54), "");
    EXPECT_EQ(lastAnswer, 2);

    type(1, 52, " 00 ");
    EXPECT_EQ(cell(1, 52), "00");
    EXPECT_EQ(cell(1, 53), "项目管理");
    type(1, 54, " 002 ");
    EXPECT_EQ(cell(1, 54), "002");
    EXPECT_EQ(cell(1, 55), "二车间产线改造");
    type(1, 52, "00 ");  // the same class again (an unchanged text raises no check): the item is chosen anew
    EXPECT_EQ(cell(1, 53), "项目管理");
    EXPECT_EQ(cell(1, 54), "");
    EXPECT_EQ(cell(1, 55), "");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // the item cell's list, and the pick checked as typed
    chooser.pick("001");
    pickWithF2(1, 54);
    ASSERT_EQ(chooser.shown().size(), 1);
    EXPECT_EQ(cell(1, 54), "001");
    EXPECT_EQ(cell(1, 55), "数控车床升级研发");

    type(1, 54, "999");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00707"));
    EXPECT_EQ(lastAnswer, 1);
    escape();
    EXPECT_EQ(cell(1, 54), "001");
    EXPECT_EQ(cell(1, 55), "数控车床升级研发");

    answers.clear();
    type(1, 52, "77");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00701"));
    EXPECT_EQ(lastAnswer, 1);
    escape();
    EXPECT_EQ(cell(1, 52), "00");
    EXPECT_EQ(cell(1, 53), "项目管理");
    EXPECT_EQ(cell(1, 54), "");  // cleared whatever the class cell decided

    // a class whose items are the inventories, picked from the class cell's list: the list
    // searches what is typed over the stored class
    answers.clear();
    chooser.pick("10");
    typeThenF2(1, 52, "1");
    ASSERT_EQ(chooser.shown().size(), 2);
    EXPECT_EQ(chooser.shown()[1].codes, QStringList({"10"}));
    EXPECT_FALSE(g->editorWidget());
    EXPECT_EQ(cell(1, 52), "10");
    EXPECT_EQ(cell(1, 53), "存货项目");
    type(1, 54, "0101002");
    EXPECT_EQ(cell(1, 55), "圆钢");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // blanks: class, name and item go without a word
    type(1, 52, "   ");
    for (int col = 52; col <= 55; ++col) EXPECT_EQ(cell(1, col), "") << col;
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
}

TEST_F(InitInputItemCells, ItemTablesOutsideTheItemArchiveAreNeverRead) {
    ASSERT_TRUE(open("01"));
    testdb::insert(c(), "fitem", {{"cItem_Class", "98"}, {"cItem_Name", "无档案类"}});
    testdb::insert(c(), "fitem", {{"cItem_Class", "99"}, {"cItem_Name", "坏表类"}, {"cTable", "Code"}});
    testdb::insert(c(), "fitem", {{"cItem_Class", "97"}, {"cItem_Name", "分类表"}, {"cTable", "fitemss00class"}});
    ScriptedResponder answers;
    type(1, 52, "98");
    type(1, 54, "001");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00701"));
    EXPECT_EQ(lastAnswer, 1);
    escape();
    for (const char *cls : {"99", "97"}) {
        answers.clear();
        type(1, 52, QString::fromLatin1(cls));
        type(1, 54, "1001");
        ASSERT_EQ(answers.shown().size(), 1) << cls;
        EXPECT_EQ(answers.shown()[0].style, messages::IconError) << cls;
        EXPECT_TRUE(answers.lastText().contains(cls)) << answers.lastText().toStdString();
        EXPECT_EQ(lastAnswer, 1) << cls;
        escape();
        EXPECT_EQ(cell(1, 54), "") << cls;
    }
}

TEST_F(InitInputItemCells, UserDefinedItemsTakeArchivedValues) {
    ASSERT_TRUE(open("01"));
    // body item 1 (column 72, "cdefine22")
    testdb::insert(c(), "UserDef", {{"cID", "50"}, {"cClass", "单据体"}, {"cItem", "自定义项1"}, {"cItemName", "批注"}});
    testdb::insert(c(), "UserDefine", {{"cID", "50"}, {"cValue", "急件"}, {"cAlias", "J"}});
    ScriptedResponder answers;
    type(1, 72, "J");
    EXPECT_EQ(cell(1, 72), "急件");
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();

    // header item 1 (column 56, id "01"): a new value is added when the user agrees
    answers.answer(messages::AnswerYes);
    type(1, 56, "HT-2024-01");
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00744"));
    EXPECT_EQ(cell(1, 56), "HT-2024-01");
    EXPECT_EQ(testdb::count(c(), "UserDefine", "cID = '01' AND cValue = ?", {QStringLiteral("HT-2024-01")}), 1);
    answers.clear();
    answers.answer(messages::AnswerNo);
    type(1, 56, "HT-X");
    EXPECT_EQ(cell(1, 56), "");

    // cells without a rule keep what was typed
    answers.clear();
    type(1, 36, "7.5");
    EXPECT_EQ(cell(1, 36), "7.5");
    EXPECT_EQ(lastAnswer, 2);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
}

} // namespace

// The set-up windows' grids under a person's keys: a bad code typed and left with Tab, its box
// answered while the edit ends; pick lists opened from a cell by its button or F2 and answered
// with keys (a filter and Enter, or Escape) while they run modally. Any of these used to free
// the cell editor under the box or the list and bring the desk down.
#include "OppAccFixture.h"
#include "ScriptedAnswers.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "dispatch/clsProductFacade.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reference/PickDialog.h"
#include "setup/frmHead.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

using messages::ScriptedResponder;
using reference::ScriptedChooser;

namespace {

QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

QLineEdit *editorOf(controls::VouchList *g) { return qobject_cast<QLineEdit *>(g->editorWidget()); }

// Keys reach a window only once it is active again after a box or a list.
void awaitActive(QWidget *w) { EXPECT_TRUE(QTest::qWaitForWindowActive(w->window())); }

// Typing on a cell: the first key opens the editor, the rest go into it.
QLineEdit *typeOnCell(controls::VouchList *g, const QString &t) {
    awaitActive(g);
    typeText(g, t.left(1));
    QLineEdit *ed = editorOf(g);
    if (ed) typeText(ed, t.mid(1));
    return ed;
}

bool getsFocus(QWidget *w) {
    return w && QTest::qWaitFor([w] { return w->hasFocus(); }, 1000);
}

// The captions of the columns a pick list shows.
QStringList shownCaptions(reference::PickDialog &dlg) {
    QStringList out;
    auto *list = dlg.findChild<QTableWidget *>(QStringLiteral("gridList"));
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) out << list->horizontalHeaderItem(c)->text();
    return out;
}

void activate(QWidget *w) {
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// The inventory account window opened from its menu command after a login to the demo book.
class HeadCells : public ::testing::Test {
protected:
    static constexpr int kYear = 2024;
    void SetUp() override {
        ledgerwick::ResetSession();
        d = testdb::initialised(true, kYear);
        d.conn->execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0", {kYear});
        d.conn->execute("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 0, 1)", {kYear});
        host::Users::addUser(*d.conn, QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(*d.conn, QStringLiteral("tester"), {QStringLiteral("*")});
        login = std::make_shared<host::HostLogin>();
        ASSERT_TRUE(login->Login("001", QString::number(kYear), "tester", "pw", QDate(kYear, 3, 15), d.url));
        business = std::make_shared<host::HostBusiness>(login, &frame);
        facade = std::make_unique<ledgerwick::clsProductFacade>();
        facade->setBusiness(business);
        ASSERT_TRUE(facade->ILoginable_Login());
        facade->ILoginable_CallFunction("Qv010301", "存货科目", "Qv010301", QString());
        for (ledgerwick::ComponentForm *f : ledgerwick::ComponentForm::LoadedForms())
            if (auto *h = qobject_cast<ledgerwick::frmHead *>(f)) w = h;
        ASSERT_TRUE(w);
        g = w->Grid();
        activate(w);
    }
    void TearDown() override {
        if (w) {
            ScriptedResponder discard;
            discard.answer(messages::AnswerOk);
            w->close();
        }
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        facade.reset();
        ledgerwick::ResetSession();
    }
    int col(const char *key) const { return g->GetColIndex(QString::fromLatin1(key)); }
    QString cell(int row, const char *key) const { return g->TextMatrix(row, col(key)); }
    // Add, then the new row's class typed and left with Tab.
    int addRowOfClass(const QString &cls) {
        EXPECT_TRUE(w->findChild<controls::PlainToolbar *>("Toolbar1")->clickButton(QStringLiteral("Add")));
        g->setFocus();
        QLineEdit *ed = typeOnCell(g, cls);
        EXPECT_TRUE(ed);
        if (ed) QTest::keyClick(ed, Qt::Key_Tab);
        return g->Row();
    }

    testdb::Database d;
    testsession::TestFrame frame;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<ledgerwick::clsProductFacade> facade;
    QPointer<ledgerwick::frmHead> w;
    controls::VouchList *g = nullptr;
};

} // namespace

TEST_F(HeadCells, UnknownAccountTypedAndLeftWithTabIsAnsweredAndTheWindowGoesOn) {
    ScriptedResponder box;
    const int row = addRowOfClass(QStringLiteral("0102"));
    EXPECT_EQ(cell(row, "cinvcname"), QStringLiteral("辅助材料"));
    // Tab passed over the name and went on into the first account's editor
    ASSERT_EQ(g->Col(), col("cInvHead"));
    QLineEdit *ed = editorOf(g);
    ASSERT_TRUE(ed);
    typeText(ed, QStringLiteral("999999"));
    QTest::keyClick(ed, Qt::Key_Tab);
    ASSERT_EQ(box.shown().size(), 1);
    EXPECT_EQ(box.lastText(), QStringLiteral("科目编码不存在。"));
    EXPECT_EQ(cell(row, "cInvHead"), QString());
    EXPECT_EQ(g->Row(), row);
    EXPECT_EQ(g->Col(), col("cInvHead"));
    EXPECT_TRUE(getsFocus(g));
    // the window still takes keys: a good account now
    ed = typeOnCell(g, QStringLiteral("140302"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(cell(row, "cInvHead"), QStringLiteral("140302"));
    EXPECT_EQ(cell(row, "cMatilName"), QStringLiteral("辅助材料"));
    EXPECT_EQ(box.shown().size(), 1);
}

TEST_F(HeadCells, PickListsFromCellsOfferWhatTheCellTakesAndWriteIt) {
    ScriptedResponder box;
    ScriptedChooser chooser;
    QStringList classCaptions;
    const int row = addRowOfClass(QStringLiteral("0102"));
    QTest::keyClick(editorOf(g), Qt::Key_Escape);

    // the class cell's button: a filter and Enter
    QString title;
    chooser.act([&](reference::PickDialog &dlg) {
        title = dlg.windowTitle();
        classCaptions = shownCaptions(dlg);
        auto *search = dlg.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        search->selectAll();
        typeText(search, QStringLiteral("产成品"));
        QTest::keyClick(search, Qt::Key_Return);
    });
    g->setCol(col("cInvCCode"));
    QLineEdit *ed = typeOnCell(g, QStringLiteral("02"));
    ASSERT_TRUE(ed);
    QToolButton *button = ed->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(cell(row, "cInvCCode"), QStringLiteral("0201"));
    EXPECT_EQ(cell(row, "cinvcname"), QStringLiteral("产成品"));
    EXPECT_FALSE(g->isEditing());
    EXPECT_TRUE(getsFocus(g));
    EXPECT_EQ(title, text("Y6.Qv.Ref.Title.inventoryclass_vx"));
    ASSERT_FALSE(classCaptions.isEmpty());
    static const QRegularExpression dbName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &c : classCaptions) EXPECT_FALSE(dbName.match(c).hasMatch()) << c.toStdString();

    // F2 in an account's editor, then a pick: leaf accounts of the login year only
    chooser.act([&](reference::PickDialog &dlg) {
        QStringList leaves;
        for (auto rs = d.conn->query("SELECT cCode FROM Code WHERE iYear = ? AND bEnd = 1 ORDER BY cCode", {kYear}); !rs.Eof();
             rs.MoveNext())
            leaves << rs.text("cCode");
        EXPECT_EQ(dlg.visibleCodes(), leaves);
        EXPECT_FALSE(dlg.visibleCodes().contains(QStringLiteral("1405")));
        for (const QString &c : shownCaptions(dlg)) EXPECT_FALSE(dbName.match(c).hasMatch()) << c.toStdString();
        auto *search = dlg.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        typeText(search, QStringLiteral("140502"));
        QTest::keyClick(search, Qt::Key_Return);
    });
    g->setCol(col("cInvHead"));
    ed = typeOnCell(g, QStringLiteral("14"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_F2);
    EXPECT_EQ(cell(row, "cInvHead"), QStringLiteral("140502"));
    EXPECT_EQ(cell(row, "cMatilName"), QStringLiteral("外购商品"));
    EXPECT_TRUE(box.shown().isEmpty()) << box.lastText().toStdString();  // never refused
    EXPECT_TRUE(getsFocus(g));

    // F2, then Escape: the cell keeps its account, the typed text comes back
    chooser.escape();
    ed = typeOnCell(g, QStringLiteral("9"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_F2);
    EXPECT_EQ(cell(row, "cInvHead"), QStringLiteral("140502"));
    ASSERT_TRUE(g->isEditing());
    EXPECT_EQ(editorOf(g)->text(), QStringLiteral("9"));
    EXPECT_TRUE(getsFocus(editorOf(g)));
    QTest::keyClick(editorOf(g), Qt::Key_Escape);
    EXPECT_EQ(chooser.pending(), 0);
}

TEST_F(OppAcc, UnknownCounterAccountLeftWithTabIsAnsweredAndTheWindowGoesOn) {
    ScriptedResponder box;
    auto w = open();
    activate(w.get());
    click(*w, "Add");
    controls::VouchList *g = grid(*w);
    g->setRow(1);
    g->setCol(col(*w, "cOppHead"));
    g->setFocus();
    QLineEdit *ed = typeOnCell(g, QStringLiteral("999999"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_Tab);
    ASSERT_EQ(box.shown().size(), 1);
    EXPECT_EQ(box.lastText(), text("Y6.Qv.DORVEL.01722"));
    EXPECT_EQ(cell(*w, 1, "cOppHead"), QString());
    EXPECT_EQ(g->Col(), col(*w, "cOppHead"));
    EXPECT_TRUE(getsFocus(g));
    type(*w, 1, "cOppHead", QStringLiteral("1403"));
    EXPECT_EQ(cell(*w, 1, "cOppMaterial"), QStringLiteral("原材料"));
    EXPECT_EQ(box.shown().size(), 1);
}

TEST_F(OppAcc, CounterAccountPickListsFromTheCellOfferLeavesAndGiveTheFocusBack) {
    testdb::insert(*d.conn, "Code", {{"iYear", kYear}, {"cCode", "50"}, {"cCode_Name", QStringLiteral("成本类")}, {"bEnd", 0}});
    ScriptedResponder box;
    ScriptedChooser chooser;
    auto w = open();
    activate(w.get());
    click(*w, "Add");
    controls::VouchList *g = grid(*w);
    g->setRow(1);
    g->setCol(col(*w, "cOppHead"));
    g->setFocus();

    // the button, a filter and Enter
    chooser.typeAndEnter(QStringLiteral("50"));
    QLineEdit *ed = typeOnCell(g, QStringLiteral("5"));
    ASSERT_TRUE(ed);
    QTest::mouseClick(ed->findChild<QToolButton *>(), Qt::LeftButton);
    EXPECT_EQ(cell(*w, 1, "cOppHead"), QStringLiteral("5001"));
    EXPECT_EQ(cell(*w, 1, "cOppMaterial"), QStringLiteral("生产成本"));
    EXPECT_TRUE(getsFocus(g));
    ASSERT_EQ(chooser.shown().size(), 1);
    EXPECT_EQ(chooser.shown().first().codes, QStringList{"5001"});  // the parent "50" is not offered

    // F2 in the editor, then Escape
    chooser.escape();
    ed = typeOnCell(g, QStringLiteral("14"));
    ASSERT_TRUE(ed);
    QTest::keyClick(ed, Qt::Key_F2);
    EXPECT_EQ(cell(*w, 1, "cOppHead"), QStringLiteral("5001"));
    ASSERT_TRUE(g->isEditing());
    EXPECT_EQ(editorOf(g)->text(), QStringLiteral("14"));
    QTest::keyClick(editorOf(g), Qt::Key_Escape);

    // F2 on the cell, then a pick with keys
    chooser.typeAndEnter(QStringLiteral("1405"));
    awaitActive(g);
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(cell(*w, 1, "cOppHead"), QStringLiteral("1405"));
    EXPECT_TRUE(getsFocus(g));
    EXPECT_TRUE(box.shown().isEmpty()) << box.lastText().toStdString();
    EXPECT_EQ(chooser.pending(), 0);
}

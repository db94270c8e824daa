// The goods-shipped opening window as a person uses it on the demo account: opened by its menu
// command, F3 for the filter dialog (boxes typed into and left, OK pressed), cells typed into and
// committed, pick lists answered, boxes answered by script; the stores' atomicity by failpoint.
#include "Failpoint.h"
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"
#include "TestToolbar.h"

#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "opening/FcspStore.h"
#include "opening/FrmQcFcsp.h"
#include "opening/frmQcFcspCon.h"
#include "reference/RefEdit.h"
#include "reports/GridPrintService.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace ledgerwick;
using messages::ScriptedResponder;
using openingtest::kAcc;
using openingtest::kYear;
using reference::ScriptedChooser;

namespace {

// The helpers put rows into the database, drive the window with key and mouse events, and read
// results both from the list and from the tables. The tests compare the two, since a cell can show
// a text that was not stored, or the store can succeed without the list following.
class Fcsp : public openingtest::OpeningWindow {
protected:
    void SetUp() override {
        OpeningWindow::SetUp();
        // users without one of the window's two rights
        addUser("nofetch", 1200, {"Qv001001", "Qv001101", "Qv001002", "Qv001102"});
        addUser("noedit", 1201, {"Qv001001", "Qv001101", "Qv001003", "Qv001103"});
    }
    void TearDown() override {
        // A summary flag left set would make a window refuse to close, so the flags go down before
        // the base class tears down. The file chooser is dropped as well, because the output test
        // installs one that refers to its own local variable.
        session().blnFqskSumOpen = session().blnWtdxSumOpen = false;
        reports::GridPrintService::setFileChooser({});
        OpeningWindow::TearDown();
    }
    void addUser(const char *id, int number, const QStringList &functions) {
        host::Users::addUser(c(), QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("pw"), number);
        host::Users::grantFunctions(c(), QString::fromLatin1(id), functions);
    }
    // An opening row of the year (instalment unless the row says otherwise); its id.
    qint64 addOpening(const testdb::Row &more = {}) {
        // Month 0 marks an opening. Ten shipped and four received back leave six open, and the
        // later sums rest on these figures. No split row is written here, so the fixed list leaves
        // the row out until one exists.
        testdb::Row row = {{"iYear", kYear},        {"iMonth", 0},          {"cBusType", "分期收款"}, {"cVouCode", "FH001"},
                           {"cWhCode", "01"},       {"cInvCode", "0101001"}, {"cCusCode", "0001"},      {"cAccDep", "04"},
                           {"iAOutQuantity", 10},   {"iAInQuantity", 4},     {"iAInPrice", 0}};
        testdb::overrideColumns(row, more);
        testdb::insert(c(), "Qv_EnSubsidiary", row);
        return c().scalar("SELECT MAX(AutoID) FROM Qv_EnSubsidiary").toLongLong();
    }
    // The row's standard-cost split (unit cost 5, amount 50) and its variance row.
    void addSplit(qint64 id) {
        // The standard amounts 50 and 7 make 57, the sum to which the variance tests add their
        // variances. The variance row holds no variance yet; its period is the year times 100,
        // month 0.
        testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", id}, {"fInvStdCost", 5}, {"fInvStdPrice", 50}, {"fLaborStdPrice", 7}});
        testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", id}, {"iPeriod", kYear * 100}});
    }
    FrmQcFcsp *openMode(int mode, const QString &user = QStringLiteral("tester")) {
        logInAs(user);
        const QString id = mode == 0 ? QStringLiteral("Qv010203") : QStringLiteral("Qv010204");
        facade->ILoginable_CallFunction(id, QString(), id, QString());
        FrmQcFcsp *found = nullptr;
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<FrmQcFcsp *>(f); w && w->typeAtLoad == mode) found = w;
        EXPECT_TRUE(found);
        return found;
    }
    // F3 on the list; act works the dialog, then OK is pressed unless act closed it.
    void filter(FrmQcFcsp *w, const std::function<void(frmQcFcspCon &)> &act = {}) {
        // The timer is set before F3 is sent, because its work has to run in the event loop that
        // turns while the dialog is open. Set afterwards, it would come only once the dialog had
        // gone.
        QTimer::singleShot(0, [w, act] {
            frmQcFcspCon *dlg = w->filterDialog();
            ASSERT_TRUE(dlg);
            // Qt sends focus events within the active window, and the boxes check their text when
            // they lose the focus, so the dialog is made active before act types into it.
            QApplication::setActiveWindow(dlg);
            if (act) act(*dlg);
            if (dlg->isVisible()) QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdDisplay")), Qt::LeftButton);
            // If OK is refused the dialog stays open and F3 would not return. Cancel ends it, so a
            // failed check shows in the assertions and not as a hanging test.
            if (dlg->isVisible()) dlg->cmdCancel_Click();
        });
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_F3);
        QApplication::processEvents();
    }
    static void typeInto(QWidget *dlg, const char *box, const QString &t, const char *next = "cmbYear") {
        // Leaving the box is what starts its check, so the focus moves to next after the typing.
        // An empty text just empties the box, which matters because the dialog brings back the
        // choices of the filter before. With cmdCancel as next the box is left on the way out,
        // where no message is due.
        auto *b = dlg->findChild<reference::RefEdit *>(QString::fromLatin1(box));
        b->setFocus();
        b->clear();
        typeText(b, t);
        dlg->findChild<QWidget *>(QString::fromLatin1(next))->setFocus();
        QApplication::processEvents();
    }
    QStringList listed(FrmQcFcsp *w, const char *key = "cVouCode") {
        QStringList out;
        // Row 0 holds the headings, so an empty list has one row and gives an empty result. The
        // texts are sorted, which leaves the order of the list out of the comparisons.
        const int c = w->list()->GetColIndex(QString::fromLatin1(key));
        for (int r = 1; r < w->list()->Rows(); ++r) out << w->list()->TextMatrix(r, c);
        out.sort();
        return out;
    }
    int rowOf(FrmQcFcsp *w, qint64 id) {
        const int c = w->list()->GetColIndex(QStringLiteral("AutoID"));
        for (int r = 1; r < w->list()->Rows(); ++r)
            if (w->list()->TextMatrix(r, c).toLongLong() == id) return r;
        ADD_FAILURE() << "row " << id << " not listed";
        return 0;
    }
    // Types into the cell of the row and column key as a person does (the first key opens the
    // editor) and commits with Return; an empty text is a blank typed and taken back.
    void typeCell(FrmQcFcsp *w, int row, const char *key, const QString &t) {
        controls::VouchList *g = w->list();
        g->setRow(row);
        g->setCol(g->GetColIndex(QString::fromLatin1(key)));
        g->setFocus();
        // The first key goes to the grid and opens the editor, and the rest goes to the editor
        // itself. For 140602 the grid gets 1 and the editor 40602.
        const QString first = t.isEmpty() ? QStringLiteral(" ") : t.left(1);
        typeText(g, first);
        auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
        ASSERT_TRUE(ed) << key;
        if (t.isEmpty()) QTest::keyClick(ed, Qt::Key_Backspace);
        else typeText(ed, t.mid(1));
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString cellOf(FrmQcFcsp *w, int row, const char *key) { return w->list()->TextMatrix(row, w->list()->GetColIndex(QString::fromLatin1(key))); }
    QVariant stored(const char *table, const char *column, const char *idColumn, qint64 id) {
        return c().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(column), QLatin1String(table), QLatin1String(idColumn)),
                          {id});
    }
    bool enabled(FrmQcFcsp *w, const char *key) { return w->toolbar()->Button(QString::fromLatin1(key))->Enabled(); }
};

// ---- filter and list ----------------------------------------------------------------------------

TEST_F(Fcsp, TheFilterListsTheModesOpeningsOfTheYearInTheFixedShape) {
    const qint64 a = addOpening({{"cVouCode", "A"}});
    addSplit(a);
    addOpening({{"cVouCode", "NOSPLIT"}});  // no split row: the fixed list leaves it out
    addSplit(addOpening({{"cVouCode", "SALE"}, {"cBusType", "普通销售"}}));
    addSplit(addOpening({{"cVouCode", "OLD"}, {"iYear", kYear - 1}}));
    addSplit(addOpening({{"cVouCode", "WT"}, {"cBusType", "委托代销"}}));
    addSplit(addOpening({{"cVouCode", "WT2"}, {"cBusType", "委托加工"}}));  // deleted and blocking as consignment: listed so

    // Mode 0 lists the instalment openings and, with bSaleType at 发出商品, the ordinary sale as well.
    // Mode 1 lists 委托代销 and 委托加工. NOSPLIT and OLD are in no expected list: the first has no split
    // row, the second belongs to the year before.
    struct Case {
        int mode;
        const char *saleType;
        QStringList rows;
    } cases[] = {
        {0, "", {"A", "FH0002"}},  // the demo's openings at standard cost beside the test's
        {0, "发出商品", {"A", "FH0002", "SALE"}},
        {1, "", {"WT", "WT0001", "WT2"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode);
        setOption("Qv", "bSaleType", QString::fromUtf8(k.saleType));
        FrmQcFcsp *w = openMode(k.mode);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->list()->Rows(), 1);  // nothing before the first filter
        filter(w);
        EXPECT_EQ(listed(w), k.rows);
        testsession::closeAllForms();
    }
    // texts of the fixed shape: quantity with the quantity decimals, amounts with two
    setOption("Qv", "bSaleType", "");
    FrmQcFcsp *w = openMode(0);
    filter(w);
    const int r = rowOf(w, a);
    EXPECT_EQ(cellOf(w, r, "iAOutPrice"), QStringLiteral("50.00"));
    // The open quantity is 10 - 4 = 6. It is compared as a number, so the quantity decimals of the
    // account do not matter here.
    EXPECT_EQ(cellOf(w, r, "JsQuantity").toDouble(), 6.0);
    EXPECT_EQ(cellOf(w, r, "cCusName"), QStringLiteral("恒达机电设备有限公司"));
}

// After the filter dialog goes, the keys typed reach the window again: a shortcut of the window's
// frame (the desk's Ctrl+W) fires, and the list has the focus.
TEST_F(Fcsp, AfterTheFilterTheKeysReachTheWindowAgain) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        FrmQcFcsp *w = openMode(mode);
        QWidget *top = w->window();
        top->show();
        QApplication::setActiveWindow(top);
        int closed = 0;
        auto *close = new QAction(top);
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        top->addAction(close);
        QObject::connect(close, &QAction::triggered, [&closed] { ++closed; });
        filter(w);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus, w->list()) << focus->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(closed, 1);
        // The slot refers to the counter of this round, so the action is deleted before the
        // counter goes out of scope.
        delete close;
        testsession::closeAllForms();
    }
}

TEST_F(Fcsp, CodesWithQuotesPercentAndUnderscoreAreMatchedLiterally) {
    // In a LIKE pattern the underscore stands for any one character, so 9_ taken as a pattern
    // would also match class 91. The item AB1 is the one in class 91 and must stay out of the
    // first case.
    testdb::insert(c(), "InventoryClass", {{"cInvCCode", "9_"}, {"cInvCName", "下划线类"}, {"iInvCGrade", 1}});
    testdb::insert(c(), "InventoryClass", {{"cInvCCode", "91"}, {"cInvCName", "九一类"}, {"iInvCGrade", 1}});
    // Taken as patterns, A%1 and A_1 would each match all four codes, and the quote in A'1 would
    // end a string literal. That the three item cases list a single opening each shows that the
    // codes are compared as they are written.
    for (const char *code : {"A'1", "A%1", "A_1", "AB1"}) {
        testdb::insert(c(), "Inventory", {{"cInvCode", code}, {"cInvName", code}, {"cInvCCode", QString::fromUtf8(code) == "AB1" ? "91" : "9_"}});
        addSplit(addOpening({{"cVouCode", code}, {"cInvCode", code}}));
    }
    FrmQcFcsp *w = openMode(0);
    ScriptedResponder boxes;
    struct Case {
        const char *cls, *from, *to;
        QStringList rows;
    } cases[] = {
        {"9_", "", "", {"A%1", "A'1", "A_1"}},  // the class 91 does not match 9_
        {"", "A'1", "A'1", {"A'1"}},
        {"", "A_1", "A_1", {"A_1"}},
        {"", "A%1", "A%1", {"A%1"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.from);
        filter(w, [&](frmQcFcspCon &dlg) {
            typeInto(&dlg, "txtInvCls", QString::fromUtf8(k.cls));
            typeInto(&dlg, "txtInventoryFrom", QString::fromUtf8(k.from));
            typeInto(&dlg, "txtInventoryTo", QString::fromUtf8(k.to));
        });
        EXPECT_EQ(listed(w), k.rows);
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(Fcsp, TheDialogChecksItsFieldsAsTheyAreLeftAndKeepsItsChoices) {
    addSplit(addOpening());
    FrmQcFcsp *w = openMode(0);
    ScriptedResponder boxes;
    filter(w, [&](frmQcFcspCon &dlg) {
        // an unknown code: the message, the field emptied and focused
        typeInto(&dlg, "txtInventoryFrom", QStringLiteral("NOPE"));
        EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.kovin.frmQcFcspCon.BadFrom"));
        auto *from = dlg.findChild<reference::RefEdit *>(QStringLiteral("txtInventoryFrom"));
        EXPECT_TRUE(from->text().isEmpty());
        // going to Cancel empties it without a word
        boxes.clear();
        typeInto(&dlg, "txtClientFrom", QStringLiteral("NOPE"), "cmdCancel");
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_TRUE(dlg.findChild<reference::RefEdit *>(QStringLiteral("txtClientFrom"))->text().isEmpty());
        // a name is replaced by its code
        typeInto(&dlg, "txtClientFrom", QStringLiteral("恒达机电"));
        EXPECT_EQ(dlg.findChild<reference::RefEdit *>(QStringLiteral("txtClientFrom"))->text(), QStringLiteral("0001"));
        // no warehouse ticked: the message, the dialog stays
        dlg.cmdSelect_Click(1);
        boxes.clear();
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("cmdDisplay")), Qt::LeftButton);
        EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00066"));
        EXPECT_TRUE(dlg.isVisible());
        dlg.cmdSelect_Click(0);
        EXPECT_EQ(dlg.tickedWarehouses().size(), dlg.findChild<QListWidget *>(QStringLiteral("lstWh"))->count());
    });
    EXPECT_EQ(listed(w), (QStringList{"FH0002", "FH001"}));  // the demo's opening of customer 0001 too
    // the next filter shows the earlier choices
    filter(w, [&](frmQcFcspCon &dlg) {
        EXPECT_EQ(dlg.findChild<reference::RefEdit *>(QStringLiteral("txtClientFrom"))->text(), QStringLiteral("0001"));
        dlg.cmdCancel_Click();
    });
    EXPECT_EQ(listed(w), (QStringList{"FH0002", "FH001"}));  // a Cancel keeps the list
}

// ---- state table ------------------------------------------------------------------------------

TEST_F(Fcsp, TheCommandStatesFollowLockRightsYearAndOptions) {
    addSplit(addOpening());
    // getcount stands for Getcount and Clear, which go together. Posting turns everything off.
    // GetHead, InputData and the cells follow the edit right, InputData needs method 1 besides,
    // and Getcount follows the fetch right. In a year that is not the first Getcount is off, and
    // the other three stay on if the split is kept.
    struct Case {
        const char *name, *user;
        bool posted, yearBefore, standardCost;
        const char *method;
        bool getcount, gethead, inputdata, cells;
    } cases[] = {
        {"open first year", "tester", false, false, false, "1", true, true, true, true},
        {"method 0", "tester", false, false, false, "0", true, true, false, true},
        {"posted", "tester", true, false, false, "1", false, false, false, false},
        {"no fetch right", "nofetch", false, false, false, "1", false, true, true, true},
        {"no edit right", "noedit", false, false, false, "1", true, false, false, false},
        {"not the first year", "tester", false, true, false, "1", false, false, false, false},
        {"not the first year, split kept", "tester", false, true, true, "1", false, true, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        setOption("Qv", "bKovin", k.posted ? "True" : "False");
        setOption("Qv", "bCalEnSubsidiaryForST", k.standardCost ? "1" : "0");
        setOption("Kj", "iCyFtMethod", QString::fromLatin1(k.method));
        // A period in 2023 and a first date in that year make the account's year its second one.
        // Both are taken back at the end of the round, since the cases share one database.
        if (k.yearBefore) {
            c().execute("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd) VALUES ('001', 2023, 1, '2023-01-01', '2023-01-31')");
            setOption("Qv", "dQvFirstDate", "2023-01-01");
        }
        FrmQcFcsp *w = openMode(0, QString::fromLatin1(k.user));
        ASSERT_TRUE(w);
        EXPECT_EQ(enabled(w, "Getcount"), k.getcount);
        EXPECT_EQ(enabled(w, "Clear"), k.getcount);
        if (k.standardCost) EXPECT_EQ(enabled(w, "GetHead"), k.gethead);  // hidden otherwise
        EXPECT_EQ(w->toolbar()->Button(QStringLiteral("GetHead"))->Visible(), k.standardCost);
        EXPECT_EQ(enabled(w, "InputData"), k.inputdata);
        EXPECT_EQ(!w->list()->ReadOnly(), k.cells);
        for (const char *hidden : {"Order", "ROrder", "Exit"}) EXPECT_FALSE(w->toolbar()->Button(QLatin1String(hidden))->Visible());
        testsession::closeAllForms();
        if (k.yearBefore) {
            c().execute("DELETE FROM Oq_Period WHERE iYear = 2023");
            setOption("Qv", "dQvFirstDate", "");
        }
    }
}

TEST_F(Fcsp, AnotherYearGivesTheReadOnlyWindow) {
    c().execute("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd) VALUES ('001', 2023, 1, '2023-01-01', '2023-01-31')");
    addSplit(addOpening({{"iYear", kYear - 1}, {"cVouCode", "OLD"}}));
    FrmQcFcsp *w = openMode(0);
    // The list is writable at first, so the read-only state found below comes from choosing the
    // other year.
    ASSERT_FALSE(w->list()->ReadOnly());
    filter(w, [](frmQcFcspCon &dlg) {
        auto *year = dlg.findChild<QComboBox *>(QStringLiteral("cmbYear"));
        year->setCurrentIndex(year->findText(QString::number(kYear - 1)));
    });
    EXPECT_EQ(w->year(), kYear - 1);
    EXPECT_EQ(listed(w), QStringList{"OLD"});
    EXPECT_TRUE(w->list()->ReadOnly());
    EXPECT_FALSE(enabled(w, "Getcount"));
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(Fcsp, PrintPreviewAndOutputNeedRowsFindLocatesAndOutputWritesAWorkbook) {
    addSplit(addOpening({{"cVouCode", "FIRST"}}));
    addSplit(addOpening({{"cVouCode", "SECOND"}, {"cInvCode", "0101002"}}));
    FrmQcFcsp *w = openMode(0);
    {
        // Without rows the three commands give three different boxes, in the order of the calls.
        // The preview is an entry of the Print button's menu, so its handler is called directly
        // with that entry.
        ScriptedResponder boxes;
        testui::clickToolbar(w, "Print");
        w->Toolbar1_ButtonMenuClick(w->toolbar()->Button(QStringLiteral("Print"))->Menu(QStringLiteral("TLBMENUPREVIEWV11")));
        testui::clickToolbar(w, "OutPut");
        ASSERT_EQ(boxes.shown().size(), 3);
        EXPECT_EQ(boxes.shown()[0].text, msg("Y6.Qv.Kovin.00059"));
        EXPECT_EQ(boxes.shown()[1].text, msg("Y6.Qv.Kovin.00060"));
        EXPECT_EQ(boxes.shown()[2].text, msg("Y6.Qv.Kovin.00061"));
    }
    filter(w);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fcsp.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return file; });
    testui::clickToolbar(w, "OutPut");
    EXPECT_TRUE(QFile::exists(file));

    testui::clickToolbar(w, "Find");
    auto *bar = w->findChild<QDialog *>(QStringLiteral("VouchListFind"));
    ASSERT_TRUE(bar);
    // The search is typed in small letters and finds SECOND, so the case of letters does not
    // count. The find dialog is reached as a child of the window after the click has returned, so
    // it does not block the caller.
    typeText(bar->findChild<QLineEdit *>(QStringLiteral("txtFind")), QStringLiteral("second"));
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("cmdFindNext")), Qt::LeftButton);
    EXPECT_EQ(cellOf(w, w->list()->Row(), "cVouCode"), QStringLiteral("SECOND"));
    bar->close();
}

TEST_F(Fcsp, AFailingRowTestStopsTheFetchAndSaysSo) {
    FrmQcFcsp *w = openMode(0);
    // Renaming the table away makes the query that looks for existing openings fail. The name is
    // put back before the first assertion, so that a failed check cannot leave the database
    // without its table.
    c().execute("ALTER TABLE Qv_EnSubsidiary RENAME TO Qv_EnSubsidiary_away");
    ScriptedResponder boxes;
    testui::clickToolbar(w, "Getcount");
    c().execute("ALTER TABLE Qv_EnSubsidiary_away RENAME TO Qv_EnSubsidiary");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_NE(boxes.lastText(), msg("Y6.Qv.Fcsp.NotYet"));  // the error, not the fetch
    EXPECT_EQ(tasks("Qv001002"), 0);
}

// Sales documents of the fetch, marked as a fetch leaves them: before the costing start and on
// its first day, instalment and consignment; the three fetch flags set.
struct MarkedSales {
    // The documents differ from dispatchBefore in one respect that matters: dispatchOnStart in its
    // date, consignment in its type, invoiceBefore in its table. A Clear that reached too far or
    // not far enough thus shows at a single id.
    qint64 dispatchBefore, dispatchOnStart, consignment, invoiceBefore;
};

MarkedSales markSales(db::Connection &c) {
    // A filled cAccounter is the mark of a fetched document. The id is read back as the highest
    // one, so each head is followed by its own read before the next is inserted.
    auto head = [&](const char *table, const char *id, const char *type, const char *busType, const char *date) {
        testdb::insert(c, table, {{"cVouchType", type}, {"cBusType", busType}, {"dDate", date}, {"cAccounter", "演示用户"}});
        return c.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(id), QLatin1String(table))).toLongLong();
    };
    MarkedSales m;
    m.dispatchBefore = head("DispatchList", "DLID", "05", "分期收款", "2023-12-20");
    m.dispatchOnStart = head("DispatchList", "DLID", "05", "分期收款", "2024-01-01");
    m.consignment = head("DispatchList", "DLID", "06", "委托代销", "2023-12-21");
    for (qint64 id : {m.dispatchBefore, m.dispatchOnStart, m.consignment})
        testdb::insert(c, "DispatchLists", {{"DLID", id}, {"cInvCode", "0101001"}, {"iQuantity", 5}, {"bQvCreateBill", 0}, {"cbAccounter", "演示用户"}});
    m.invoiceBefore = head("SaleBillVouch", "SBVID", "26", "分期收款", "2023-12-22");
    testdb::insert(c, "SaleBillVouchs", {{"SBVID", m.invoiceBefore}, {"iQuantity", 2}, {"cbAccounter", "演示用户"}});
    for (const char *flag : {"cGetDataFqsk", "cGetDataPTXS", "cGetDataWtdx"})
        c.execute(QStringLiteral("UPDATE AccInformation SET cValue = 'TRUE' WHERE cSysID = 'Qv' AND cName = ?"), {QLatin1String(flag)});
    return m;
}

TEST_F(Fcsp, ClearDeletesTheModesOpeningsWithTheirSplitAndTakesTheFetchsMarksOff) {
    const qint64 a = addOpening({{"cVouCode", "A"}});
    addSplit(a);
    const qint64 w = addOpening({{"cVouCode", "W"}, {"cBusType", "委托代销"}});
    addSplit(w);
    const MarkedSales m = markSales(c());
    auto marked = [&](const char *table, const char *column, const char *idColumn, qint64 id) {
        return !stored(table, column, idColumn, id).isNull();
    };
    auto flag = [&](const char *name) {
        return c().scalar("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = ?", {QString::fromLatin1(name)}).toString();
    };

    FrmQcFcsp *win = openMode(0);
    filter(win);
    {
        ScriptedResponder boxes;
        // The first question is answered No and must leave the opening in place. Two boxes for two
        // clicks show that Clear asks once each time and adds no message after the deletion.
        boxes.answer(messages::AnswerNo);
        testui::clickToolbar(win, "Clear");  // answered No: nothing happens
        EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("AutoID = ?"), {a}), 1);
        boxes.answer(messages::AnswerYes);
        testui::clickToolbar(win, "Clear");
        EXPECT_EQ(boxes.shown().size(), 2) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("AutoID = ?"), {a}), 0);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", QStringLiteral("iQvEnSubID = ?"), {a}), 0);
    EXPECT_EQ(count("bw_CO_EnSubsidiary", QStringLiteral("iQvSubID = ?"), {a}), 0);  // none left without its opening
    EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("AutoID = ?"), {w}), 1);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", QStringLiteral("iQvEnSubID = ?"), {w}), 1);
    EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("cVouCode = 'FH0002'")), 0);  // the demo's instalment opening too
    EXPECT_FALSE(marked("DispatchList", "cAccounter", "DLID", m.dispatchBefore));
    EXPECT_FALSE(marked("DispatchLists", "cbAccounter", "DLID", m.dispatchBefore));
    EXPECT_TRUE(marked("DispatchList", "cAccounter", "DLID", m.dispatchOnStart));  // not before the start
    EXPECT_TRUE(marked("DispatchLists", "cbAccounter", "DLID", m.dispatchOnStart));
    EXPECT_TRUE(marked("DispatchList", "cAccounter", "DLID", m.consignment));
    EXPECT_FALSE(marked("SaleBillVouch", "cAccounter", "SBVID", m.invoiceBefore));
    EXPECT_FALSE(marked("SaleBillVouchs", "cbAccounter", "SBVID", m.invoiceBefore));
    // Mode 0 owns two of the fetch flags and mode 1 the third. The consignment flag stays TRUE
    // here and falls to FALSE after the Clear in mode 1 below.
    EXPECT_EQ(flag("cGetDataFqsk"), QStringLiteral("FALSE"));
    EXPECT_EQ(flag("cGetDataPTXS"), QStringLiteral("FALSE"));
    EXPECT_EQ(flag("cGetDataWtdx"), QStringLiteral("TRUE"));
    EXPECT_EQ(listed(win), QStringList{});
    EXPECT_EQ(tasks("Qv001002"), 0);  // the function lock released
    testsession::closeAllForms();

    // No filter is run in this mode, so Clear works on the stored openings and not on what the
    // list shows.
    win = openMode(1);
    {
        ScriptedResponder boxes;
        boxes.answer(messages::AnswerYes);
        testui::clickToolbar(win, "Clear");
    }
    EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("AutoID = ?"), {w}), 0);
    EXPECT_EQ(count("Qv_EnSubsidiary", QStringLiteral("cVouCode = 'WT0001'")), 0);
    EXPECT_FALSE(marked("DispatchList", "cAccounter", "DLID", m.consignment));
    EXPECT_FALSE(marked("DispatchLists", "cbAccounter", "DLID", m.consignment));
    EXPECT_TRUE(marked("DispatchList", "cAccounter", "DLID", m.dispatchOnStart));
    EXPECT_EQ(flag("cGetDataWtdx"), QStringLiteral("FALSE"));
}

// A dispatch with one line before (or on) the costing start; the line's id.
qint64 dispatch(db::Connection &c, const char *code, const char *type, const char *busType, const char *date, const char *wh,
                double qty, int createBill = 0) {
    // Writes the head first, as the line needs its DLID, and returns the id of the line and not of
    // the head, because invoices refer to lines. createBill 1 is for a dispatch that is billed
    // through its sales issue.
    testdb::insert(c, "DispatchList", {{"cDLCode", code}, {"cVouchType", type}, {"cBusType", busType}, {"dDate", date}, {"cCusCode", "0001"},
                                       {"cDepCode", "04"}, {"cSTCode", "01"}});
    const qint64 head = c.scalar("SELECT MAX(DLID) FROM DispatchList").toLongLong();
    testdb::insert(c, "DispatchLists", {{"DLID", head}, {"cWhCode", wh}, {"cInvCode", "0101001"}, {"iQuantity", qty}, {"bQvCreateBill", createBill}});
    return c.scalar("SELECT MAX(iDLsID) FROM DispatchLists").toLongLong();
}

// An invoice line on a dispatch line (or a sales-issue line with saleOut).
void invoice(db::Connection &c, qint64 dlsId, double qty, bool checked, bool invalid = false, const char *date = "2023-12-28",
             const QVariant &saleOut = {}) {
    // An invoice refers either to a dispatch line or to a sales-issue line: with saleOut given,
    // iDLsID stays NULL and dlsId is not used. checked and invalid fill a name or leave NULL, and
    // the date lies before the costing start unless the caller gives a later one.
    testdb::insert(c, "SaleBillVouch", {{"cVouchType", "26"}, {"cBusType", "分期收款"}, {"dDate", date},
                                        {"cChecker", checked ? QVariant("审核人") : QVariant()}, {"cInvalider", invalid ? QVariant("作废人") : QVariant()}});
    testdb::insert(c, "SaleBillVouchs", {{"SBVID", c.scalar("SELECT MAX(SBVID) FROM SaleBillVouch")}, {"cInvCode", "0101001"}, {"iQuantity", qty},
                                         {"iDLsID", saleOut.isValid() ? QVariant() : QVariant(dlsId)}, {"iSaleOutID", saleOut}});
}

TEST_F(Fcsp, ClearThenGetcountBuildsTheOpeningsFromTheSalesDocumentsBeforeTheStart) {
    db::Connection &k = c();
    // The documents try the rules one by one. CHECKED has 2 of 5 billed by a checked invoice, so 3
    // stay open. The unchecked 2 of UNCHECKED and the invoice of LATEBILL, dated after the start,
    // take nothing off. FULL, billed for its whole 5, and VOID, with a void invoice, give no
    // opening. RETURN keeps its sign: -4 less -1 is -3.
    dispatch(k, "NOBILL", "05", "分期收款", "2023-12-01", "01", 5);
    invoice(k, dispatch(k, "CHECKED", "05", "分期收款", "2023-12-02", "01", 5), 2, true);
    invoice(k, dispatch(k, "UNCHECKED", "05", "分期收款", "2023-12-03", "01", 5), 2, false);
    invoice(k, dispatch(k, "FULL", "05", "分期收款", "2023-12-04", "01", 5), 5, false);
    invoice(k, dispatch(k, "VOID", "05", "分期收款", "2023-12-05", "01", 5), 2, true, true);
    invoice(k, dispatch(k, "LATEBILL", "05", "分期收款", "2023-12-06", "01", 5), 5, true, false, "2024-01-02");
    invoice(k, dispatch(k, "RETURN", "05", "分期收款", "2023-12-07", "01", -4), -1, true);
    // These four must not appear in mode 0: the first is dated on the start day itself, the second
    // lies in a warehouse outside costing, and the others have another business type.
    dispatch(k, "ONSTART", "05", "分期收款", "2024-01-01", "01", 5);
    dispatch(k, "NOCOST", "05", "分期收款", "2023-12-08", "08", 5);  // a warehouse outside costing
    dispatch(k, "ORDINARY", "05", "普通销售", "2023-12-09", "01", 5);
    dispatch(k, "WT", "06", "委托代销", "2023-12-10", "01", 3);
    // a dispatch line billed through its sales issue
    const qint64 viaIssue = dispatch(k, "VIAISSUE", "05", "分期收款", "2023-12-11", "01", 6, 1);
    // The opening is expected under the issue's code XS001 with type 3201, and not under VIAISSUE:
    // 6 issued less the 1 billed on the issue line leaves 5. The mark goes to the issue's head
    // accordingly.
    testdb::insert(k, "RdRecord32", {{"cVouchType", "32"}, {"cBusType", "分期收款"}, {"cCode", "XS001"}, {"dDate", "2023-12-12"}, {"cWhCode", "01"},
                                     {"cCusCode", "0001"}});
    const qint64 issue = k.scalar("SELECT MAX(ID) FROM RdRecord32").toLongLong();
    testdb::insert(k, "RdRecords32", {{"ID", issue}, {"cInvCode", "0101001"}, {"iQuantity", 6}, {"bCosting", 1}, {"bQvCreateBill", 1}, {"iDLsID", viaIssue}});
    invoice(k, 0, 1, true, false, "2023-12-20", k.scalar("SELECT MAX(AutoID) FROM RdRecords32"));

    // Reads the table and not the list, because the list leaves out openings without a split. Each
    // row becomes code, open quantity, shipped quantity and type, so CHECKED 3/5 05 means 3 of 5
    // still open.
    auto fetched = [&](int mode) {
        QStringList out;
        const db::Recordset rs = k.query(QStringLiteral("SELECT cVouCode, iAInQuantity, iAOutQuantity, cVouType FROM Qv_EnSubsidiary e WHERE ") +
                                             fcsp::ModeRows(kYear, mode).sql + QStringLiteral(" ORDER BY cVouCode"),
                                         fcsp::ModeRows(kYear, mode).values);
        for (const auto &r : rs.rows())
            out << QStringLiteral("%1 %2/%3 %4").arg(r.value(0).toString()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble()).arg(r.value(3).toString());
        return out;
    };
    FrmQcFcsp *w = openMode(0);
    filter(w);
    {
        ScriptedResponder boxes;
        boxes.answer(messages::AnswerYes);
        // Clear comes first because a fetch that finds openings does nothing, and the demo data
        // bring some along.
        testui::clickToolbar(w, "Clear");
        testui::clickToolbar(w, "Getcount");
        EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00170"));
    }
    // the demo's own dispatches among them
    EXPECT_EQ(fetched(0), (QStringList{"CHECKED 3/5 05", "FH0001 1/1 05", "FH0002 2/3 05", "LATEBILL 5/5 05", "NOBILL 5/5 05",
                                       "RETURN -3/-4 05", "UNCHECKED 5/5 05", "XS001 5/6 3201"}));
    EXPECT_EQ(tasks("Qv001002"), 0);
    auto mark = [&](const char *code) {
        return k.scalar("SELECT h.cAccounter FROM DispatchList h WHERE h.cDLCode = ?", {QString::fromLatin1(code)});
    };
    // Head and line are both marked when fetched, while documents left out of this fetch stay
    // unmarked, so that the fetch of the other mode can still take WT below.
    EXPECT_FALSE(mark("NOBILL").isNull());
    EXPECT_FALSE(k.scalar("SELECT l.cbAccounter FROM DispatchLists l JOIN DispatchList h ON h.DLID = l.DLID WHERE h.cDLCode = 'NOBILL'").isNull());
    EXPECT_TRUE(mark("ONSTART").isNull());
    EXPECT_TRUE(mark("WT").isNull());
    EXPECT_FALSE(k.scalar("SELECT cAccounter FROM RdRecord32 WHERE ID = ?", {issue}).isNull());
    EXPECT_EQ(k.scalar("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'cGetDataFqsk'").toString(), QStringLiteral("TRUE"));
    // priced by the standard price of the remaining quantity: 2 x (52000 + 6000 + 3000 + 2000); no price, no amount
    auto amount = [&](const char *code) {
        return k.scalar("SELECT iAInPrice FROM Qv_EnSubsidiary WHERE iMonth = 0 AND cVouCode = ?", {QString::fromLatin1(code)}).toDouble();
    };
    EXPECT_NEAR(amount("FH0002"), 126000, 1e-9);
    EXPECT_NEAR(k.scalar("SELECT iInCost FROM Qv_EnSubsidiary WHERE iMonth = 0 AND cVouCode = 'FH0002'").toDouble(), 63000, 1e-9);
    EXPECT_NEAR(amount("NOBILL"), 0, 1e-9);
    EXPECT_EQ(listed(w), QStringList{"FH0002"});  // the fixed list: only rows with a split
    // a second fetch finds openings and does nothing
    testui::clickToolbar(w, "Getcount");
    EXPECT_EQ(fetched(0).size(), 8);
    testsession::closeAllForms();

    w = openMode(1);
    {
        ScriptedResponder boxes;
        boxes.answer(messages::AnswerYes);
        testui::clickToolbar(w, "Clear");
        testui::clickToolbar(w, "Getcount");
    }
    EXPECT_EQ(fetched(1), (QStringList{"WT 3/3 06", "WT0001 1/1 06"}));
    EXPECT_FALSE(mark("WT").isNull());
}

TEST_F(Fcsp, ClosingIsRefusedWhileTheModesSummaryIsOpen) {
    FrmQcFcsp *w = openMode(0);
    session().blnWtdxSumOpen = true;  // the other mode's summary does not hold this window
    session().blnFqskSumOpen = true;
    {
        ScriptedResponder boxes;
        w->close();
        QApplication::processEvents();
        EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Y671.00196"));
        EXPECT_TRUE(w->isLoaded());
    }
    // Both flags stood during the refusal, and only this mode's own is taken back for the second
    // try: the window then closes while the other flag is still set.
    session().blnFqskSumOpen = false;
    // The pointer turns null when the window is deleted, which shows that it was destroyed and not
    // just hidden.
    QPointer<FrmQcFcsp> gone = w;
    w->close();
    QApplication::processEvents();
    // processEvents does not by itself run deletions that were asked for with deleteLater in the
    // running code, so they are sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(tasks("Qv001001"), 0);
}

// ---- the goods-shipped account and rights -------------------------------------------------------

TEST_F(Fcsp, TheAccountTakesATypedOrPickedAccountAndKeepsItAfterANewFilter) {
    const qint64 id = addOpening({{"cOutHead", "140601"}});
    addSplit(id);
    FrmQcFcsp *w = openMode(0);
    filter(w);
    const int r = rowOf(w, id);
    ScriptedResponder boxes;
    // a name stands for its account
    typeCell(w, r, "cOutHead", QStringLiteral("委托代销发出商品"));
    EXPECT_EQ(cellOf(w, r, "cOutHead"), QStringLiteral("140602"));
    EXPECT_EQ(cellOf(w, r, "cCode_name"), QStringLiteral("委托代销发出商品"));
    EXPECT_EQ(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).toString(), QStringLiteral("140602"));
    // no such account: the box, the cell and the row as they were
    typeCell(w, r, "cOutHead", QStringLiteral("9999"));
    EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00189"));
    EXPECT_EQ(cellOf(w, r, "cOutHead"), QStringLiteral("140602"));
    EXPECT_EQ(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).toString(), QStringLiteral("140602"));
    // cleared: NULL stored
    typeCell(w, r, "cOutHead", QString());
    EXPECT_TRUE(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).isNull());
    EXPECT_TRUE(cellOf(w, r, "cCode_name").isEmpty());
    // picked with F2: stored as a committed cell
    {
        ScriptedChooser chooser;
        chooser.pick(QStringLiteral("140601"));
        w->list()->setRow(r);
        w->list()->setCol(w->list()->GetColIndex(QStringLiteral("cOutHead")));
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_F2);
        QApplication::processEvents();
        EXPECT_EQ(chooser.pending(), 0);
    }
    EXPECT_EQ(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).toString(), QStringLiteral("140601"));
    // A new filter reads the rows from the database again, so the account and its name are shown
    // from what was stored and not from what was typed.
    filter(w);
    EXPECT_EQ(cellOf(w, rowOf(w, id), "cOutHead"), QStringLiteral("140601"));
    EXPECT_EQ(cellOf(w, rowOf(w, id), "cCode_name"), QStringLiteral("分期收款发出商品"));
}

TEST_F(Fcsp, WriteRightsAreCheckedOnTheRowsOwnCodesAndARefusalGivesTheCellBack) {
    // two warehouses share the shown name: a name lookup would find either
    testdb::insert(c(), "Warehouse", {{"cWhCode", "98"}, {"cWhName", "原料仓"}});
    const qint64 id = addOpening({{"cOutHead", "140601"}});
    addSplit(id);
    FrmQcFcsp *w = openMode(0);
    filter(w);
    auto rights = std::make_shared<testsession::FakeRights>();
    // Warehouse 98 is granted and the row's own 01 is not. A check that went from the shown name
    // to a code could land on 98 and let the change through, so the refusal proves that the row's
    // code was asked.
    rights->granted = {"warehouse/98/W", "department/04/W", "inventory/0101001/W"};
    session().rights = rights;
    const int r = rowOf(w, id);
    ScriptedResponder boxes;
    typeCell(w, r, "cOutHead", QStringLiteral("140602"));
    EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00176"));
    EXPECT_EQ(cellOf(w, r, "cOutHead"), QStringLiteral("140601"));
    EXPECT_EQ(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).toString(), QStringLiteral("140601"));
    EXPECT_TRUE(rights->asked.contains(QStringLiteral("warehouse/01/W")));
    // with the row's warehouse granted the department is next
    rights->granted = {"warehouse/01/W", "inventory/0101001/W"};
    typeCell(w, r, "cOutHead", QStringLiteral("140602"));
    EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00178"));
    rights->granted = {"warehouse/01/W", "department/04/W", "inventory/0101001/W"};
    typeCell(w, r, "cOutHead", QStringLiteral("140602"));
    EXPECT_EQ(stored("Qv_EnSubsidiary", "cOutHead", "AutoID", id).toString(), QStringLiteral("140602"));
}

// ---- the split kept: formats, variances, accounts -----------------------------------------------

class FcspSplit : public Fcsp {
protected:
    // The split is kept, unit costs get three decimals and method 1 shows the variance columns.
    // The options are written here, before a test opens its window.
    void SetUp() override {
        Fcsp::SetUp();
        setOption("Qv", "bCalEnSubsidiaryForST", "1");
        setOption("Vx", "iStrsPriDecDgt", "3");
        setOption("Kj", "iCyFtMethod", "1");
    }
};

TEST_F(FcspSplit, FormatsFollowTheDecimalsAndTheMethodHidesTheVariances) {
    const qint64 id = addOpening();
    addSplit(id);
    for (const char *method : {"1", "0"}) {
        SCOPED_TRACE(method);
        setOption("Kj", "iCyFtMethod", QString::fromLatin1(method));
        FrmQcFcsp *w = openMode(0);
        filter(w);
        controls::VouchList *g = w->list();
        EXPECT_EQ(g->ColFormat(QStringLiteral("fInvStdCost")), QStringLiteral("#,##0.000"));
        EXPECT_EQ(g->ColDecimals(QStringLiteral("fInvPriceDifCost")), 3);
        EXPECT_EQ(g->ColFormat(QStringLiteral("fInvStdPrice")), QStringLiteral("#,##0.00"));
        EXPECT_EQ(g->DisplayText(rowOf(w, id), g->GetColIndex(QStringLiteral("fInvStdPrice"))), QStringLiteral("50.00"));
        // A hidden column is one of width 0. With method 0 the variance columns and their accounts
        // are hidden, while the standard columns stay visible under both methods.
        const bool hidden = QLatin1String(method) == QLatin1String("0");
        for (const char *k : {"fInvPriceDif", "fInvPriceDifCost", "cInvPriceDifCode", "cSemiOmDifName"})
            EXPECT_EQ(g->ColWidth(g->GetColIndex(QLatin1String(k))) == 0, hidden) << k;
        for (const char *k : {"fInvStdCost", "fInvStdPrice", "cInvStdCode"}) EXPECT_GT(g->ColWidth(g->GetColIndex(QLatin1String(k))), 0) << k;
        testsession::closeAllForms();
    }
}

TEST_F(FcspSplit, MissingSplitRowsAreAddedOnceAndOnlyWhereAPartMatches) {
    openMode(0);  // the demo's own openings first
    testsession::closeAllForms();
    // Opening the window adds missing split rows, so the demo's own are filled before these counts
    // are taken and do not disturb them.
    const int splits = count("Qv_EnSubsidiary_STSub"), variances = count("bw_CO_EnSubsidiary");
    const qint64 withPart = addOpening({{"cInvCode", "0102001"}, {"cFree1", "X"}});
    const qint64 noPart = addOpening({{"cInvCode", "0102002"}});
    testdb::insert(c(), "bas_part", {{"InvCode", "0102001"}});  // free item 1 is no configuration item
    openMode(0);
    testsession::closeAllForms();
    // Opened a second time without new openings, the window must add nothing. Both openings have
    // gained a split row, hence + 2, but noPart has no matching part and gets no variance row,
    // hence + 1.
    openMode(0);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub"), splits + 2);
    EXPECT_EQ(count("bw_CO_EnSubsidiary"), variances + 1);
    EXPECT_EQ(stored("bw_CO_EnSubsidiary", "iPeriod", "iQvSubID", withPart).toInt(), kYear * 100);
    EXPECT_EQ(count("bw_CO_EnSubsidiary", QStringLiteral("iQvSubID = ?"), {noPart}), 0);
}

TEST_F(FcspSplit, VarianceCellsKeepUnitAndAmountTogetherAndRecomputeTheRow) {
    const qint64 id = addOpening();  // shipped 10, received back 4
    addSplit(id);
    const qint64 none = addOpening({{"cVouCode", "ZERO"}, {"iAOutQuantity", 0}, {"iAInQuantity", 0}});
    addSplit(none);
    FrmQcFcsp *w = openMode(0);
    filter(w);
    // The cases build on each other, so their order counts. The amount 12.3456 is stored as 12.35
    // and gives the unit 1.235 on 10 shipped; the row becomes 57 + 12.35 = 69.35. The unit 1.5
    // times 10 gives 15 and 84.35. On quantity 0 a unit gives amount 0, while an amount serves as
    // its own unit. Clearing the first pair takes 12.35 off again and leaves 72.
    struct Case {
        const char *name;
        qint64 row;
        const char *key, *typed;
        QVariant amount;
        const char *unitText, *amountText;
        double rowAmount;
    } cases[] = {
        {"amount", id, "fInvPriceDif", "12.3456", 12.35, "1.235", "12.3456", 69.35},
        {"unit", id, "fInvQuanDifCost", "1.5", 15.0, "1.5", "15.00", 84.35},
        {"unit on quantity 0", none, "fInvPriceDifCost", "3", 0.0, "3", "0.00", 57},
        {"amount on quantity 0", none, "fInvQuanDif", "8", 8.0, "8.000", "8", 65},
        {"clearing a pair", id, "fInvPriceDifCost", "", QVariant(), "", "", 72},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int r = rowOf(w, k.row);
        typeCell(w, r, k.key, QString::fromLatin1(k.typed));
        QString amountKey = QString::fromLatin1(k.key);
        // Unit and amount are named alike but for the ending Cost, so cutting its four letters
        // turns fInvPriceDifCost into fInvPriceDif, the column of the amount.
        if (amountKey.endsWith(QLatin1String("Cost"))) amountKey.chop(4);
        const QVariant got = stored("bw_CO_EnSubsidiary", amountKey.toLatin1().constData(), "iQvSubID", k.row);
        if (k.amount.isNull()) EXPECT_TRUE(got.isNull());
        else EXPECT_NEAR(got.toDouble(), k.amount.toDouble(), 1e-9);
        EXPECT_EQ(cellOf(w, r, (amountKey + QStringLiteral("Cost")).toLatin1().constData()), QString::fromLatin1(k.unitText));
        // The cell typed into keeps the text as typed, 12.3456, while its partner is written with
        // fixed decimals; the stored amount is rounded all the same.
        EXPECT_EQ(cellOf(w, r, amountKey.toLatin1().constData()), QString::fromLatin1(k.amountText));
        EXPECT_NEAR(stored("Qv_EnSubsidiary", "iAInPrice", "AutoID", k.row).toDouble(), k.rowAmount, 1e-9);
    }
    // unit costs by the received quantity, rounded; a row without it takes its amount
    EXPECT_NEAR(stored("Qv_EnSubsidiary", "iInCost", "AutoID", id).toDouble(), 18.0, 1e-9);  // 72 / 4
    EXPECT_NEAR(stored("Qv_EnSubsidiary", "iCalUnitCost", "AutoID", none).toDouble(), 65.0, 1e-9);
}

TEST_F(FcspSplit, SplitAccountsAreCheckedStoredAndCleared) {
    const qint64 id = addOpening();
    addSplit(id);
    FrmQcFcsp *w = openMode(0);
    filter(w);
    const int r = rowOf(w, id);
    ScriptedResponder boxes;
    // Either the code or the name may be typed; the code is stored. Standard accounts lie in the
    // split table and variance accounts in the variance table, so the two cells are checked in
    // different places.
    typeCell(w, r, "cInvStdCode", QStringLiteral("原料及主要材料"));
    EXPECT_EQ(stored("Qv_EnSubsidiary_STSub", "cInvStdCode", "iQvEnSubID", id).toString(), QStringLiteral("140301"));
    EXPECT_EQ(cellOf(w, r, "cInvStdName"), QStringLiteral("原料及主要材料"));
    typeCell(w, r, "cInvPriceDifCode", QStringLiteral("140401"));
    EXPECT_EQ(stored("bw_CO_EnSubsidiary", "cInvPriceDifCode", "iQvSubID", id).toString(), QStringLiteral("140401"));
    typeCell(w, r, "cInvPriceDifCode", QStringLiteral("nothing"));
    EXPECT_EQ(boxes.lastText(), msg("Y6.Qv.Kovin.00189"));
    EXPECT_EQ(cellOf(w, r, "cInvPriceDifCode"), QStringLiteral("140401"));
    typeCell(w, r, "cInvStdCode", QStringLiteral("   "));
    EXPECT_TRUE(stored("Qv_EnSubsidiary_STSub", "cInvStdCode", "iQvEnSubID", id).isNull());
    EXPECT_TRUE(cellOf(w, r, "cInvStdName").isEmpty());
}

TEST_F(FcspSplit, AStoreThatFailsLeavesTheCellAndTheDatabaseAsTheyWere) {
    const qint64 id = addOpening();
    addSplit(id);
    FrmQcFcsp *w = openMode(0);
    filter(w);
    const int r = rowOf(w, id);
    // the recomputation's second statement fails inside the cell's store
    c().execute("ALTER TABLE Qv_EnSubsidiary RENAME COLUMN iCalUnitCost TO iCalUnitCost_away");
    ScriptedResponder boxes;
    typeCell(w, r, "fInvPriceDif", QStringLiteral("9"));
    c().execute("ALTER TABLE Qv_EnSubsidiary RENAME COLUMN iCalUnitCost_away TO iCalUnitCost");
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(cellOf(w, r, "fInvPriceDif").isEmpty());
    EXPECT_TRUE(cellOf(w, r, "fInvPriceDifCost").isEmpty());
    EXPECT_TRUE(stored("bw_CO_EnSubsidiary", "fInvPriceDif", "iQvSubID", id).isNull());
}

// Configured parts for the split: 0102001 priced in the demo's default version, 0101002 without a
// price; 0102002 is none.
void priceParts(db::Connection &c, double material) {
    testdb::insert(c, "bas_part", {{"InvCode", "0102001"}});
    testdb::insert(c, "bas_part", {{"InvCode", "0101002"}});
    // The price rows are removed first, so a second call replaces the price and does not add
    // another beside it. They are written by a SELECT over the parts, which gives the same price
    // to each part row of 0102001. With material 10 the elements of the price sum to 10 + 2 + 1 +
    // 0.5 = 13.5.
    c.execute("DELETE FROM bw_CO_InvStdPrice WHERE iPartId IN (SELECT PartId FROM bas_part WHERE InvCode = '0102001')");
    c.execute("INSERT INTO bw_CO_InvStdPrice (iPartId, CoVersion, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost) "
              "SELECT PartId, 'DEMO-STD', ?, 2, 1, 0.5, 0 FROM bas_part WHERE InvCode = '0102001'",
              {material});
}

TEST_F(FcspSplit, TheSplitFollowsTheStandardPricesWithAndWithoutTheVariancesKept) {
    priceParts(c(), 10);
    // P has a part and a price, N has no part, Q has a part without a price, and Z has a price but
    // no received quantity. N and Z bring an amount of their own, to show what becomes of it.
    struct Row {
        const char *code, *inv;
        double quantity, amount;
    } rows[] = {{"P", "0102001", 4, 0}, {"N", "0102002", 4, 33}, {"Q", "0101002", 4, 0}, {"Z", "0102001", 0, 77}};
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        c().execute("DELETE FROM bw_CO_EnSubsidiary");
        c().execute("DELETE FROM Qv_EnSubsidiary_STSub");
        c().execute("DELETE FROM Qv_EnSubsidiary WHERE iMonth = 0");
        QHash<QString, qint64> id;
        for (const Row &r : rows)
            id[QString::fromLatin1(r.code)] = addOpening({{"cVouCode", r.code}, {"cInvCode", r.inv}, {"iAInQuantity", r.quantity},
                                                          {"iAOutQuantity", 10}, {"iAInPrice", r.amount}});
        const qint64 other = addOpening({{"cVouCode", "W"}, {"cInvCode", "0102001"}, {"cBusType", "委托代销"}});
        fcsp::SplitStdCost(c(), kYear, 0, kept, 3);
        auto split = [&](const char *code, const char *col) { return stored("Qv_EnSubsidiary_STSub", col, "iQvEnSubID", id[QLatin1String(code)]); };
        auto row = [&](const char *code, const char *col) { return stored("Qv_EnSubsidiary", col, "AutoID", id[QLatin1String(code)]); };
        // Amounts are the received quantity times the standard unit: 4 x 10 = 40 for fInvStdPrice
        // and 4 x 0.5 = 2 for fManuVarPrice.
        EXPECT_NEAR(split("P", "fInvStdPrice").toDouble(), 40, 1e-9);
        EXPECT_NEAR(split("P", "fManuVarPrice").toDouble(), 2, 1e-9);
        EXPECT_NEAR(split("Z", "fInvStdPrice").toDouble(), 77, 1e-9);  // no quantity: the row's amount
        EXPECT_TRUE(split("Z", "fLaborStdPrice").isNull());
        EXPECT_EQ(row("P", "iymonth").toInt(), kYear * 100);
        EXPECT_EQ(count("Qv_EnSubsidiary_STSub", QStringLiteral("iQvEnSubID = ?"), {other}), 0);  // the other mode
        if (kept) {
            // With the split kept, N without a part and Q without a price get split rows too, and
            // Q then has no unit cost. Variance rows are added just for the three openings with a
            // part.
            EXPECT_EQ(count("Qv_EnSubsidiary_STSub", QStringLiteral("iQvEnSubID IN (?, ?)"), {id["N"], id["Q"]}), 2);
            EXPECT_TRUE(split("Q", "fInvStdCost").isNull());
            EXPECT_EQ(count("bw_CO_EnSubsidiary", QStringLiteral("iQvSubID IN (?, ?, ?)"), {id["P"], id["Q"], id["Z"]}), 3);
            EXPECT_EQ(count("bw_CO_EnSubsidiary", QStringLiteral("iQvSubID = ?"), {id["N"]}), 0);
            EXPECT_NEAR(row("P", "iAInPrice").toDouble(), 54, 1e-9);  // 4 x (10 + 2 + 1 + 0.5)
            EXPECT_NEAR(row("P", "iInCost").toDouble(), 13.5, 1e-9);
            EXPECT_NEAR(row("N", "iAInPrice").toDouble(), 33, 1e-9);  // no variance row: as it was
            EXPECT_NEAR(row("Q", "iAInPrice").toDouble(), 0, 1e-9);   // no price: its variances, none yet
            EXPECT_NEAR(row("Z", "iInCost").toDouble(), 77, 1e-9);
        } else {
            EXPECT_EQ(count("Qv_EnSubsidiary_STSub", QStringLiteral("iQvEnSubID IN (?, ?)"), {id["N"], id["Q"]}), 0);
            EXPECT_EQ(count("bw_CO_EnSubsidiary"), 0);
            // Three quantities are at work for P: the 4 received back give MatilCostE1 4 x 10 =
            // 40, the 6 still open give MatilCostE 60, and the 10 shipped give iAOutPrice 100.
            // LaborStdCostE1 is 4 x 2 = 8 and fOutManuFixStdCostE 10 x 1 = 10.
            EXPECT_NEAR(row("P", "MatilCostE1").toDouble(), 40, 1e-9);
            EXPECT_NEAR(row("P", "MatilCostE").toDouble(), 60, 1e-9);
            EXPECT_NEAR(row("P", "iAOutPrice").toDouble(), 100, 1e-9);
            EXPECT_NEAR(row("P", "LaborStdCostE1").toDouble(), 8, 1e-9);
            EXPECT_NEAR(row("P", "fOutManuFixStdCostE").toDouble(), 10, 1e-9);
            EXPECT_NEAR(row("N", "MatilCostE1").toDouble(), 0, 1e-9);
            EXPECT_TRUE(row("N", "LaborStdCostE1").isNull());  // no element item
        }
    }
}

TEST_F(FcspSplit, ARefreshRebuildsTheSplitFromTheCurrentPricesUntilTheYearIsPosted) {
    priceParts(c(), 10);
    const qint64 id = addOpening({{"cInvCode", "0102001"}});  // 4 received back
    // The variance of 1 must survive the rebuild, which replaces the standard amounts alone: 4 x
    // 13.5 + 1 = 55 at the first price, and 4 x 15.5 + 1 = 63 once the material costs 12.
    testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", id}, {"iPeriod", kYear * 100}, {"fInvPriceDif", 1}});
    FrmQcFcsp *w = openMode(0);
    filter(w);
    EXPECT_NEAR(stored("Qv_EnSubsidiary_STSub", "fInvStdPrice", "iQvEnSubID", id).toDouble(), 40, 1e-9);
    EXPECT_NEAR(stored("Qv_EnSubsidiary", "iAInPrice", "AutoID", id).toDouble(), 55, 1e-9);  // 54 + the variance
    EXPECT_EQ(cellOf(w, rowOf(w, id), "fInvStdCost"), QStringLiteral("10"));
    priceParts(c(), 12);
    filter(w);
    EXPECT_NEAR(stored("Qv_EnSubsidiary_STSub", "fInvStdPrice", "iQvEnSubID", id).toDouble(), 48, 1e-9);
    EXPECT_NEAR(stored("Qv_EnSubsidiary", "iAInPrice", "AutoID", id).toDouble(), 63, 1e-9);
    EXPECT_EQ(cellOf(w, rowOf(w, id), "fInvStdCost"), QStringLiteral("12"));
    testsession::closeAllForms();
    setOption("Qv", "bKovin", "True");  // posted: the split stays as it was
    // At a price of 20 a rebuild would give 4 x 20 = 80; the 48 found below shows that none took
    // place.
    priceParts(c(), 20);
    w = openMode(0);
    filter(w);
    EXPECT_NEAR(stored("Qv_EnSubsidiary_STSub", "fInvStdPrice", "iQvEnSubID", id).toDouble(), 48, 1e-9);
    setOption("Qv", "bKovin", "False");
}

TEST_F(FcspSplit, AccountsComeFromTheSetUpByClassAndWarehouseThenClassThenWarehouse) {
    c().execute("DELETE FROM Qv_HeadSet WHERE iYear = ?", {kYear});
    // Each set-up row gets the year and just the columns named. The accounts it leaves out stay
    // empty, and an empty account makes the search go on to a less exact row.
    auto setUp = [&](const testdb::Row &row) {
        testdb::Row r = {{"iYear", kYear}};
        testdb::overrideColumns(r, row);
        testdb::insert(c(), "Qv_HeadSet", r);
    };
    setUp({{"cInvCCode", "01"}, {"cOutHead", "140601"}, {"cEnDispHead", "140602"}, {"cOutInvDifCode", "140401"}});
    setUp({{"cInvCCode", "0101"}, {"cWhCode", "01"}, {"cOutHead", "140602"}});  // no variance account: passed over
    setUp({{"cWhCode", "01"}, {"cOutHead", "1405"}, {"cOutInvDifCode", "140402"}});
    setUp({{"cInvCCode", "0102"}, {"cOutHead", "140301"}});  // the longer class wins over "01"
    setUp({{"cInvCCode", "01"}, {"cOutHead", "1002"}});      // a later row of the same class loses
    // r1 matches by class and warehouse and takes 140602; that row has no variance account, so
    // 140401 comes from class 01. r2 matches class 0102 before the shorter 01 and again takes its
    // variance account from 01. r3 has no class in the set-up and falls back to warehouse 01. w
    // has the codes of r1 but is a consignment opening.
    const qint64 r1 = addOpening({{"cInvCode", "0101001"}, {"cWhCode", "01"}});
    const qint64 r2 = addOpening({{"cInvCode", "0102001"}, {"cWhCode", "03"}});
    const qint64 r3 = addOpening({{"cInvCode", "0303001"}, {"cWhCode", "01"}});
    const qint64 w = addOpening({{"cInvCode", "0101001"}, {"cWhCode", "01"}, {"cBusType", "委托代销"}});
    for (qint64 id : {r1, r2, r3, w}) addSplit(id);
    auto account = [&](qint64 id) { return stored("Qv_EnSubsidiary_STSub", "cInvStdCode", "iQvEnSubID", id).toString(); };
    auto variance = [&](qint64 id) { return stored("bw_CO_EnSubsidiary", "cInvPriceDifCode", "iQvSubID", id).toString(); };

    FrmQcFcsp *win = openMode(0);
    filter(win);
    testui::clickToolbar(win, "GetHead");
    const struct {
        qint64 id;
        const char *account, *variance;
    } expected[] = {{r1, "140602", "140401"}, {r2, "140301", "140401"}, {r3, "1405", "140402"}};
    for (const auto &e : expected) {
        EXPECT_EQ(account(e.id), QLatin1String(e.account)) << e.id;
        EXPECT_EQ(variance(e.id), QLatin1String(e.variance)) << e.id;
    }
    EXPECT_EQ(cellOf(win, rowOf(win, r1), "cInvStdCode"), QStringLiteral("140602"));  // the list refreshed
    EXPECT_TRUE(account(w).isEmpty());  // the other mode

    // empty ones only: an account typed by hand stays; all: cleared and filled afresh
    typeCell(win, rowOf(win, r1), "cInvStdCode", QStringLiteral("140501"));
    c().execute("UPDATE Qv_EnSubsidiary_STSub SET cInvStdCode = NULL WHERE iQvEnSubID = ?", {r2});
    auto menu = [&](const char *entry) {
        win->Toolbar1_ButtonMenuClick(win->toolbar()->Button(QStringLiteral("GetHead"))->Menu(QLatin1String(entry)));
    };
    menu("getnullhead");
    EXPECT_EQ(account(r1), QStringLiteral("140501"));
    EXPECT_EQ(account(r2), QStringLiteral("140301"));
    menu("getallhead");
    EXPECT_EQ(account(r1), QStringLiteral("140602"));
    testsession::closeAllForms();

    win = openMode(1);
    testui::clickToolbar(win, "GetHead");
    // The row by class and warehouse has no cEnDispHead, so the 140602 comes from class 01. For r1
    // the same number came from cOutHead.
    EXPECT_EQ(account(w), QStringLiteral("140602"));  // the consignment column
    testsession::closeAllForms();

    // posted: nothing changes
    c().execute("UPDATE Qv_EnSubsidiary_STSub SET cInvStdCode = NULL");
    setOption("Qv", "bKovin", "True");
    win = openMode(0);
    testui::clickToolbar(win, "GetHead");
    EXPECT_TRUE(account(r1).isEmpty());
    setOption("Qv", "bKovin", "False");
}

// ---- atomicity of the stores --------------------------------------------------------------------

// The rows every atomicity case works on: an opening with its split, one of a configured part
// without, a consignment opening and the fetch's marks on the sales documents.
struct Op {
    const char *name;
    std::function<void()> op;
};

class FcspAtomic : public FcspSplit {
protected:
    void SetUp() override {
        FcspSplit::SetUp();
        ResetSession();
        id = addOpening();
        addSplit(id);
        // The second opening stays without a split, and its part is there, so the split fill has
        // both a split row and a variance row to add. The consignment opening and the marked
        // documents give the deletions something to write.
        addOpening({{"cInvCode", "0101002"}});
        testdb::insert(c(), "bas_part", {{"InvCode", "0101002"}});
        addOpening({{"cVouCode", "W"}, {"cBusType", "委托代销"}});
        markSales(c());
    }
    void everyStatementFails(std::initializer_list<Op> ops) {
        for (const Op &o : ops) {
            SCOPED_TRACE(o.name);
            // The failpoint runs the operation with one statement after another failing and
            // collects in faults what was left behind. wrote and the number of statements guard
            // against an operation that found nothing to do, since such a one would pass without
            // proving anything.
            const failpoint::Result res = failpoint::atEveryStatement(c(), o.op);
            EXPECT_TRUE(res.wrote);
            EXPECT_GE(res.statements, 1);
            EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join(QLatin1Char('\n')).toStdString();
        }
    }
    qint64 id = 0;
};

TEST_F(FcspAtomic, EveryStatementOfACellStoreAndOfTheSplitFillCanFailWithoutATrace) {
    // The operations call the store functions directly, without a window, so a fault found here
    // lies in the store itself and not in the list's handling.
    everyStatementFails({
        {"variance", [&] { fcsp::StoreDifference(c(), id, QStringLiteral("fInvPriceDif"), 3.5, kYear, 3); }},
        {"account", [&] { fcsp::StoreStdAccount(c(), id, QStringLiteral("cInvStdCode"), QStringLiteral("140301"), true); }},
        {"split rows", [&] { fcsp::AddMissingStdCostRows(c(), kYear); }},
    });
}

TEST_F(FcspAtomic, EveryStatementOfTheSplitAndItsRebuildCanFailWithoutATrace) {
    // A rebuild replaces split rows that are already there, so a failure halfway has to bring the
    // old ones back and not just leave out the new.
    everyStatementFails({
        {"split kept", [&] { fcsp::SplitStdCost(c(), kYear, 0, true, 3); }},
        {"split not kept", [&] { fcsp::SplitStdCost(c(), kYear, 0, false, 3); }},
        {"split rebuilt", [&] { fcsp::RebuildStdSplit(c(), kYear, 0, 3); }},
    });
}

TEST_F(FcspAtomic, EveryStatementOfTheAccountsAndTheDeletionCanFailWithoutATrace) {
    // The deletion is tried in both modes, as each has its own openings, documents and flags to
    // deal with. It touches several tables, so a half-done one could leave documents marked as
    // fetched whose openings are gone.
    everyStatementFails({
        {"all accounts", [&] { fcsp::FillHeads(c(), kYear, 0, true); }},
        {"deletion", [&] { fcsp::DeleteQCFCSP(c(), {kYear, 0, QDate(kYear, 1, 1), true}); }},
        {"consignment deletion", [&] { fcsp::DeleteQCFCSP(c(), {kYear, 1, QDate(kYear, 1, 1), false}); }},
    });
}

} // namespace

// The inventory account set-up window driven as a user drives it: opened from the menu, edited
// through its grid and toolbar, message boxes answered by script.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "TestSession.h"

#include "apps/cli/InitDb.h"
#include "common/ComponentForm.h"
#include "common/Session.h"
#include "dispatch/clsProductFacade.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "reports/GridPrintService.h"
#include "PdfText.h"
#include "setup/HeadSetLayout.h"
#include "setup/frmHead.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

// The business year under test. The neighbouring years are written as kYear - 1 and kYear + 1, so
// moving it moves the seeded rows as well, but the PDF check spells out 2024 and has to be changed
// with it.
constexpr int kYear = 2024;

// Looks the expected message up by its key, so most checks follow the message catalogue and not a
// copied wording.
QString text(const QString &key) { return messages::MessageService::instance().GetText(key); }

using testsession::TestFrame;

// Closes every loaded form, whatever state a test left it in. An edited frmHead asks before it
// closes, so each gets its own responder with No queued; other forms are closed without one.
void closeAllForms() {
    for (ComponentForm *f : ComponentForm::LoadedForms()) {
        if (auto *h = qobject_cast<frmHead *>(f)) {
            ScriptedResponder drop;
            drop.answer(messages::AnswerNo);  // unsaved changes are dropped
            h->close();
        } else {
            f->close();
        }
    }
    QApplication::processEvents();
    // processEvents() alone does not deliver deferred deletions here, outside a running event
    // loop, so they are sent explicitly. Otherwise closed windows could outlive the test that
    // opened them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives each test a newly initialised database, while login and facade wait for the first open().
// That leaves a test free to change options, periods or tables before the window reads them.
class HeadWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(true, kYear);
        // Deleting before inserting leaves exactly one row for period 0, flagged 1, whatever the
        // demo data held.
        c().execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 0", {kYear});
        c().execute("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 0, 1)", {kYear});
        setOption("Qv", "bKovin", "False");
        setOption("Qv", "dQvStartDate", "2024-01-01");
        host::Users::addUser(c(), QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
        host::Users::grantFunctions(c(), QStringLiteral("tester"), {QStringLiteral("*")});
        // a row of last year that no save of this year may touch
        c().execute("INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, iYear) VALUES ('01', '140301', ?)", {kYear - 1});
    }
    // The order matters: windows close while facade, session and database still exist, then the
    // facade goes, and the session is reset last.
    void TearDown() override {
        closeAllForms();
        facade.reset();
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    // Replaces the option by deleting and inserting, so it works whether or not the demo data has
    // the row and never leaves two values for one name.
    void setOption(const char *module, const char *name, const QString &value) {
        c().execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?",
                    {QString::fromLatin1(module), QString::fromLatin1(name)});
        c().execute("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)",
                    {QString::fromLatin1(module), QString::fromLatin1(name), value});
    }
    // Leaves the year without any open period: a flagged row for period 12 is made sure of first,
    // then the other periods are flagged too. A search for the lowest year with bFlag_Qv = 0 then
    // passes over kYear.
    void closeDecember() {
        c().execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 12", {kYear});
        c().execute("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 12, 1)", {kYear});
        c().execute("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iYear = ?", {kYear});
    }
    // Counts the task rows held under an id. The tests read Qv000202 as the window's lock: 1 while
    // the inventory window is open, 0 once it has closed.
    int tasks(const QString &id) { return testdb::count(c(), "Oq_task", "cAuth_Id = ?", {id}); }
    int rowsOfYear() { return testdb::count(c(), "Qv_HeadSet", "iYear = ?", {kYear}); }
    QStringList storedClasses() {
        QStringList out;
        auto rs = c().query("SELECT cInvCCode FROM Qv_HeadSet WHERE iYear = ? ORDER BY cInvCCode", {kYear});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.text("cInvCCode");
        return out;
    }

    // Logs in through the host and opens the window from its menu command.
    frmHead *open() {
        // Only the first open() of a test logs in; later calls reuse the same facade and session.
        // A test that changes an option between two openings therefore checks that the window
        // reads it anew.
        if (!facade) {
            login = std::make_shared<host::HostLogin>();
            EXPECT_TRUE(login->Login("001", QString::number(kYear), "tester", "pw", QDate(kYear, 3, 15), d.url))
                << login->LastError().toStdString();
            business = std::make_shared<host::HostBusiness>(login, &frame);
            facade = std::make_unique<clsProductFacade>();
            facade->setBusiness(business);
            EXPECT_TRUE(facade->ILoginable_Login());
        }
        facade->ILoginable_CallFunction("Qv010301", "存货科目", "Qv010301", QString());
        frmHead *w = nullptr;
        // The command hands back no window, so it is looked for among the loaded forms, and the
        // last frmHead found is taken. With none found the result is null and grid and bar keep
        // their former values, which is why the tests assert on the result first.
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *h = qobject_cast<frmHead *>(f)) w = h;
        if (w) {
            grid = w->Grid();
            bar = w->findChild<controls::PlainToolbar *>("Toolbar1");
        }
        return w;
    }
    // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
    // failed but runs on. The same holds for type().
    void click(const char *key) { ASSERT_TRUE(bar->clickButton(QString::fromLatin1(key))) << key; }
    // Columns are addressed by key, so the tests don't depend on the order of the column set.
    int col(const char *key) const { return grid->GetColIndex(QString::fromLatin1(key)); }
    QString cell(int row, const char *key) const { return grid->TextMatrix(row, col(key)); }
    // Types into a cell as a user does: Enter opens the editor, Enter commits it.
    void type(int row, const char *key, const QString &t) {
        grid->setRow(row);
        grid->setCol(col(key));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(grid->editorWidget());
        ASSERT_TRUE(ed) << "no editor on " << key;
        // Selecting everything makes the typed text replace the old value. For an empty text there
        // are no keys to type, so Delete has to clear the selection.
        ed->selectAll();
        if (t.isEmpty()) QTest::keyClick(ed, Qt::Key_Delete);
        else typeText(ed, t);  // typed keys, Chinese names included
        QTest::keyClick(ed, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Starts at 1 because row 0 is the header. The first match wins when several rows share a
    // class, and -1 means none, so callers that assert a result above 0 rule out both the header
    // and a miss.
    int rowOfClass(const QString &cls) const {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, grid->GetColIndex("cInvCCode")) == cls) return r;
        return -1;
    }

    // Declared first and so destroyed last: members are destroyed in reverse order, and the
    // facade, business and login all go before the database. The frame likewise outlives the
    // business object that was given its address.
    testdb::Database d;
    TestFrame frame;
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<host::HostBusiness> business;
    std::unique_ptr<clsProductFacade> facade;
    // Neither pointer is owned. open() sets both to children of the window it found, so they must
    // not be used after that window is deleted, nor for a window that was opened earlier.
    controls::VouchList *grid = nullptr;
    controls::PlainToolbar *bar = nullptr;
};

TEST_F(HeadWindow, MenuOpensTheYearsRowsWithNamesAndClosingReleasesTheLock) {
    // QPointer turns null when the window is deleted, so a test can still ask about it after
    // close().
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), QStringLiteral("存货科目"));
    EXPECT_EQ(w->rightsKind(), "Qv91");
    EXPECT_EQ(grid->Rows(), 7);  // header and the six demo classes of the year
    const int r = rowOfClass("0101");
    ASSERT_GT(r, 0);
    EXPECT_EQ(cell(r, "cinvcname"), "原料及主要材料");
    EXPECT_EQ(cell(r, "cInvHead"), "140301");
    EXPECT_EQ(cell(r, "cMatilName"), "原料及主要材料");
    EXPECT_EQ(cell(r, "difCodeName"), "原材料成本差异");
    EXPECT_EQ(cell(1, "cInvCCode"), "0101");  // the column set sorts by class
    EXPECT_EQ(tasks("Qv000202"), 1);
    // No answer is queued: the responder is only there to record whether closing asks something.
    ScriptedResponder r2;
    w->close();
    EXPECT_TRUE(r2.shown().isEmpty());  // nothing changed: no question
    EXPECT_EQ(tasks("Qv000202"), 0);
}

// Only the value 0 hides the columns; 1 and an empty value both leave them visible.
TEST_F(HeadWindow, SplitCostingOptionHidesExactlyTheVarianceColumns) {
    for (const auto &[value, hidden] : std::vector<std::pair<QString, int>>{{"0", 78}, {"1", 0}, {"", 0}}) {
        setOption("Kj", "ICYFTMethod", value);
        QPointer<frmHead> w = open();
        ASSERT_TRUE(w);
        int zero = 0;
        // Each comparison adds 1 for a column of width zero, so the sum is the number of hidden
        // columns among the split-only keys: 78 for option 0, otherwise none.
        for (const QString &key : headset::splitOnlyKeys()) zero += grid->ColWidth(grid->GetColIndex(key)) == 0;
        EXPECT_EQ(zero, hidden) << value.toStdString();
        // The control: an ordinary account column stays visible, so the count above can't come
        // from a grid whose columns are all collapsed.
        EXPECT_GT(grid->ColWidth(col("cInvHead")), 0);
        w->close();
    }
}

TEST_F(HeadWindow, ClerkAddsARowTypesCodesSavesAndFindsItAgain) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    // With the last row current, the added row lands at the end: 7 rows with the header become 8,
    // and the new one has index 7.
    grid->setRow(grid->Rows() - 1);
    click("Add");
    const int row = grid->Row();
    ASSERT_EQ(grid->Rows(), 8);
    ASSERT_EQ(row, 7);
    type(row, "cInvCCode", " 03 ");  // trimmed before the check: 03 has no row yet but 0301 does
    EXPECT_EQ(cell(row, "cInvCCode"), "03");
    EXPECT_EQ(cell(row, "cinvcname"), "周转材料");
    // an account typed by name resolves to its code
    type(row, "cInvHead", " 141101 ");
    EXPECT_EQ(cell(row, "cInvHead"), "141101");
    EXPECT_EQ(cell(row, "cMatilName"), "包装物");
    // This time the account's name is typed and the cell must end up holding its code, 140602.
    type(row, "cOutHead", "委托代销发出商品");
    EXPECT_EQ(cell(row, "cOutHead"), "140602");
    EXPECT_TRUE(w->hasUnsavedChanges());
    // 03 overlaps 0301 and 0302: refused, nothing stored
    click("Save");
    ASSERT_FALSE(r.shown().isEmpty());
    EXPECT_EQ(r.lastText(), text("Y6.Qv.DORVEL.02299"));
    // A refused save keeps the edit and the unsaved mark, so the clerk can correct the class and
    // save again, as the next steps do.
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_EQ(rowsOfYear(), 6);
    // change it to 09 and save
    type(row, "cInvCCode", "09");
    EXPECT_EQ(cell(row, "cinvcname"), "劳务");
    r.clear();
    click("Save");
    EXPECT_TRUE(r.shown().isEmpty()) << r.lastText().toStdString();
    EXPECT_FALSE(w->hasUnsavedChanges());
    EXPECT_EQ(rowsOfYear(), 7);
    EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_HeadSet WHERE cInvCCode = '09' AND iYear = ?", {kYear}).toString(), "141101");
    // The row seeded for the year before is still there, so the save replaced rows of its own year
    // only.
    EXPECT_EQ(testdb::count(c(), "Qv_HeadSet", "iYear = ?", {kYear - 1}), 1);
    w->close();
    // open() also points grid at the new window, which the following lookups read. The names they
    // find were filled in while loading, not by typing.
    ASSERT_TRUE(open());
    const int again = rowOfClass("09");
    ASSERT_GT(again, 0);
    EXPECT_EQ(cell(again, "cMatilName"), "包装物");
    EXPECT_EQ(cell(again, "cMatilName1"), "委托代销发出商品");
}

TEST_F(HeadWindow, UnknownCodesKeepTheOldValueWithTheirMessage) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    const int row = rowOfClass("0101");
    struct Case {
        const char *key;
        const char *typed;
        const char *message;
    };
    for (const Case &cs : {Case{"cInvCCode", "77", "Y6.Qv.DORVEL.01721"}, Case{"cInvHead", "9999", "Y6.Qv.DORVEL.01722"},
                           Case{"cInvHead", "1403", "Y6.Qv.DORVEL.01722"}}) {  // not an end account
        // A new responder for each case, so that exactly one message can be demanded of each
        // refused entry.
        ScriptedResponder r;
        const QString before = cell(row, cs.key);
        type(row, cs.key, cs.typed);
        ASSERT_EQ(r.shown().size(), 1) << cs.typed;
        EXPECT_EQ(r.lastText(), text(cs.message));
        EXPECT_EQ(cell(row, cs.key), before);
        // A refused entry must not count as a change, or closing the window would ask about an
        // edit that never took effect.
        EXPECT_FALSE(w->hasUnsavedChanges());
    }
    // warehouse and inventory keys are checked against their own archives
    for (const auto &[key, typed, ok] : std::vector<std::tuple<QString, QString, bool>>{
             {"cWhCode", " 02 ", true}, {"cWhCode", "140301", false}, {"cInvCode", "ZZZ", false}}) {
        ScriptedResponder r;
        // ValidateCell takes the value by reference and may rewrite it: " 02 " is accepted and
        // comes back as "02". 140301 is a valid account but no warehouse, so it shows that each
        // key column has its own check.
        QVariant v = typed;
        bool accepted = false;
        w->ValidateCell(row, grid->GetColIndex(key), v, QString(), 0, accepted);
        EXPECT_EQ(accepted, ok) << key.toStdString() << typed.toStdString();
        EXPECT_EQ(r.shown().size(), ok ? 0 : 1);
        if (ok) {
            EXPECT_EQ(v.toString(), typed.trimmed());
        }
    }
    grid->setTextMatrix(row, col("cWhCode"), QString());
    // emptying an account empties its name
    ScriptedResponder r;
    type(row, "cDifHead", "");
    EXPECT_EQ(cell(row, "cDifHead"), "");
    EXPECT_EQ(cell(row, "difCodeName"), "");
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_TRUE(r.shown().isEmpty());
}

TEST_F(HeadWindow, EmptyClassIsHeldByTheRowCheckAndTheSave) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    click("Add");  // nothing changed yet: no check of the current row
    EXPECT_TRUE(r.shown().isEmpty());
    EXPECT_EQ(grid->Rows(), 8);
    const int row = grid->Row();
    click("Add");  // now the empty new row is checked
    ASSERT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.lastText(), QStringLiteral("存货分类不能为空！"));
    EXPECT_EQ(grid->Rows(), 8);
    EXPECT_EQ(grid->Row(), row);
    EXPECT_EQ(grid->Col(), col("cInvCCode"));
    r.clear();
    click("Save");
    ASSERT_EQ(r.shown().size(), 2);  // the grid's row check at the end of editing, then the save's
    // The two messages differ only in the closing exclamation mark: the row check has it, the save
    // does not. Finding the text without it last shows that the save made its own check after the
    // grid's.
    EXPECT_EQ(r.lastText(), QStringLiteral("存货分类不能为空"));
    EXPECT_EQ(rowsOfYear(), 6);
}

TEST_F(HeadWindow, ClosedDecemberRefusesEditsAddAndDelete) {
    closeDecember();
    // Leaves next year, with its period 1 open, as the only later year. The first open year is
    // then certain, and the message must name 2024 and 2025.
    c().execute("DELETE FROM Dz_mend WHERE iYear > ?", {kYear});
    c().execute("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 1, 0)", {kYear + 1});
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    const QString yearText = messages::MessageService::instance().GetTextWithArgs(
        "Y6.Qv.Y671.00315", {QString::number(kYear), QString::number(kYear + 1)});
    ScriptedResponder r;
    const int row = rowOfClass("0101");
    type(row, "cInvHead", "140302");
    EXPECT_EQ(r.lastText(), yearText);
    EXPECT_EQ(cell(row, "cInvHead"), "140301");
    // browsing the closed year asks nothing
    r.clear();
    grid->setRow(1);
    grid->setFocus();
    // Moving from row to row must not run into the closed-year check; only an attempt to change
    // something may.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_TRUE(r.shown().isEmpty());
    click("Add");
    EXPECT_EQ(r.lastText(), yearText);
    EXPECT_EQ(grid->Rows(), 7);
    r.clear();
    click("Delete");
    EXPECT_EQ(r.lastText(), text("Y6.Qv.Y671.00316"));
    EXPECT_EQ(grid->Rows(), 7);
    EXPECT_FALSE(w->hasUnsavedChanges());
    // every year closed: the first open year is 0
    c().execute("UPDATE Dz_mend SET bFlag_Qv = 1");
    r.clear();
    click("Add");
    EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetTextWithArgs(
                                "Y6.Qv.Y671.00315", {QString::number(kYear), QStringLiteral("0")}));
}

TEST_F(HeadWindow, DecemberClosedByAnotherSessionWhileEditingRefusesTheSave) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    const int row = rowOfClass("0101");
    type(row, "cInvHead", "140302");  // the year is open while the clerk edits
    EXPECT_TRUE(r.shown().isEmpty()) << r.lastText().toStdString();
    EXPECT_TRUE(w->hasUnsavedChanges());
    {
        // A second connection to the same database stands for the other session. The block ends it
        // before Save, so only its committed change remains.
        auto other = d.connect();
        other->execute("DELETE FROM Dz_mend WHERE iYear = ? AND iPeriod = 12", {kYear});
        other->execute("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 12, 1)", {kYear});
    }
    // Unlike closeDecember(), only period 12 was flagged here, so the first open year depends on
    // the demo periods. It is read from the table, with 0 standing for none, and not assumed.
    const QVariant firstOpen = c().scalar("SELECT MIN(iYear) FROM Dz_mend WHERE bFlag_Qv = 0");
    click("Save");
    EXPECT_EQ(r.lastText(), messages::MessageService::instance().GetTextWithArgs(
                                "Y6.Qv.Y671.00315", {QString::number(kYear), QString::number(firstOpen.isNull() ? 0 : firstOpen.toInt())}));
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_HeadSet WHERE cInvCCode = '0101' AND iYear = ?", {kYear}).toString(), "140301");
    EXPECT_EQ(rowsOfYear(), 6);
    // A refused save must leave no transaction open, as the connection stays in use by the
    // session.
    EXPECT_FALSE(c().inTransaction());
}

TEST_F(HeadWindow, DeletingTheLastRowAndSavingEmptiesOnlyThisYear) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    // Cancel on the question keeps the row and doesn't count as a change.
    r.answer(messages::AnswerCancel);
    click("Delete");
    EXPECT_EQ(grid->Rows(), 7);
    EXPECT_FALSE(w->hasUnsavedChanges());
    // Each Delete asks for itself, so one OK is queued per click. The loop ends at 1 because the
    // header row counts in Rows().
    while (grid->Rows() > 1) {
        r.answer(messages::AnswerOk);
        click("Delete");
    }
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_EQ(rowsOfYear(), 6);  // the database waits for Save
    click("Save");
    EXPECT_EQ(rowsOfYear(), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_HeadSet", "iYear = ?", {kYear - 1}), 1);
    EXPECT_FALSE(w->hasUnsavedChanges());
}

TEST_F(HeadWindow, SaveRightAfterLoadingWritesNothing) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    // a row another session adds meanwhile survives a save with nothing to save
    c().execute("INSERT INTO Qv_HeadSet (cInvCCode, iYear) VALUES ('09', ?)", {kYear});
    ScriptedResponder r;
    click("Save");
    EXPECT_TRUE(r.shown().isEmpty());
    // Six demo rows and the one added meanwhile. Had the save rewritten the year from the grid,
    // which was loaded before the insert, the new row would be gone and six would remain.
    EXPECT_EQ(rowsOfYear(), 7);
}

TEST_F(HeadWindow, AFailedListRefusesEditingSoAnEmptyGridCannotDeleteTheYear) {
    // Without the account table the list can't be read, which makes the load fail while the rows
    // of Qv_HeadSet stay intact.
    c().execute("ALTER TABLE Code RENAME TO Code_gone");
    // Has to exist before open(), because the message appears while the window is loading.
    ScriptedResponder r;
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(r.shown().size(), 1);
    // Only the first eight characters are compared, so the rest of the message is free to vary.
    EXPECT_TRUE(r.lastText().startsWith(text("Qv.Head.LoadFailed").left(8)));
    EXPECT_FALSE(w->isListLoaded());
    EXPECT_EQ(grid->Rows(), 1);
    for (const char *cmd : {"Add", "Save"}) {
        r.clear();
        click(cmd);
        EXPECT_EQ(r.lastText(), text("Qv.Head.NotLoaded")) << cmd;
    }
    EXPECT_EQ(grid->Rows(), 1);
    c().execute("ALTER TABLE Code_gone RENAME TO Code");
    EXPECT_EQ(rowsOfYear(), 6);
}

TEST_F(HeadWindow, AFailedDeleteOfTheWholeSetUpKeepsRowsAndTheFlag) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    while (grid->Rows() > 1) {
        r.answer(messages::AnswerOk);
        click("Delete");
    }
    // Both variants make every delete from the table fail with the text 'locked'. PostgreSQL needs
    // a separate trigger function for this, SQLite takes the RAISE in the trigger body.
    if (testdb::onPostgres()) {
        c().execute("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'locked'; END $$ LANGUAGE plpgsql");
        c().execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON Qv_HeadSet FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    } else {
        c().execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON Qv_HeadSet BEGIN SELECT RAISE(ABORT, 'locked'); END");
    }
    r.clear();
    click("Save");
    ASSERT_EQ(r.shown().size(), 1);
    // The database's own error text must reach the user, and it is the only message shown.
    EXPECT_TRUE(r.lastText().contains("locked")) << r.lastText().toStdString();
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_EQ(rowsOfYear(), 6);
}

// Closing with unsaved changes asks once: Cancel keeps the window and the edit, No closes without
// saving, Yes saves and closes.
TEST_F(HeadWindow, UnsavedChangesAskBeforeClosing) {
    // The cases share one database, so their order counts: Yes comes last because it stores
    // 140302, while the two before it expect to find 140301 unchanged.
    struct Case {
        int answer;
        bool closes;
        const char *stored;
    };
    for (const Case &k : {Case{messages::AnswerCancel, false, "140301"}, Case{messages::AnswerNo, true, "140301"},
                          Case{messages::AnswerYes, true, "140302"}}) {
        SCOPED_TRACE(k.answer);
        QPointer<frmHead> w = open();
        ASSERT_TRUE(w);
        ScriptedResponder r;
        type(rowOfClass("0101"), "cInvHead", "140302");
        r.answer(k.answer);
        w->close();
        ASSERT_EQ(r.shown().size(), 1);  // asked once per close
        EXPECT_EQ(r.lastText(), text("Y6.Qv.Close.SaveWork"));
        // A closed window is either already deleted, which makes w null, or merely hidden until
        // its deletion is delivered; both count as closed.
        EXPECT_EQ(!w || !w->isVisible(), k.closes);
        EXPECT_EQ(tasks("Qv000202"), k.closes ? 0 : 1);
        EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_HeadSet WHERE cInvCCode = '0101' AND iYear = ?", {kYear}).toString(),
                  k.stored);
        // Reached after Cancel: the edit is still in the grid. The window is then closed with No,
        // so the next case starts from a new one.
        if (w && w->isVisible()) {
            EXPECT_EQ(cell(rowOfClass("0101"), "cInvHead"), "140302");
            r.answer(messages::AnswerNo);
            w->close();
            EXPECT_FALSE(w && w->isVisible());
        }
        // Delivers the pending deletion now, so the next open() doesn't search among windows of
        // earlier cases.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HeadWindow, RowsKeyedByWarehouseSurviveASave) {
    // One row has a warehouse and no class, the other shares class 0101 with a demo row but adds a
    // warehouse. Neither may be refused as an empty or overlapping class, nor lost when the year
    // is saved.
    c().execute("INSERT INTO Qv_HeadSet (cWhCode, cInvHead, iYear) VALUES ('01', '140501', ?)", {kYear});
    c().execute("INSERT INTO Qv_HeadSet (cInvCCode, cWhCode, cInvHead, iYear) VALUES ('0101', '02', '140502', ?)", {kYear});
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    // Edits 0201 because 0101 now occurs twice and rowOfClass() would return just the first of
    // them.
    type(rowOfClass("0201"), "cInvHead", "140502");
    click("Save");
    EXPECT_TRUE(r.shown().isEmpty()) << r.lastText().toStdString();
    EXPECT_EQ(rowsOfYear(), 8);
    // IS NULL is deliberate: the missing class must come back as NULL, and a row saved with an
    // empty string would not be counted.
    EXPECT_EQ(testdb::count(c(), "Qv_HeadSet", "cWhCode = '01' AND cInvCCode IS NULL AND cInvHead = '140501'"), 1);
    EXPECT_EQ(testdb::count(c(), "Qv_HeadSet", "cWhCode = '02' AND cInvCCode = '0101'"), 1);
}

TEST_F(HeadWindow, PicksFillCodeAndName) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    ScriptedResponder r;
    const int row = rowOfClass("0101");
    {
        reference::ScriptedChooser chooser;
        chooser.searchAndPick("1403", "140302");  // the list opens on the cell's code
        grid->setRow(row);
        grid->setCol(col("cInvHead"));
        QTest::keyClick(grid, Qt::Key_F2);
        // Nothing left pending proves that F2 really opened the list and used up the scripted
        // pick.
        EXPECT_EQ(chooser.pending(), 0);
    }
    EXPECT_EQ(cell(row, "cInvHead"), "140302");
    EXPECT_EQ(cell(row, "cMatilName"), "辅助材料");
    {
        reference::ScriptedChooser chooser;
        chooser.pick("09");
        // Only the column is set; the row is still the one chosen for the first pick.
        grid->setCol(col("cInvCCode"));
        QTest::keyClick(grid, Qt::Key_F2);
    }
    EXPECT_EQ(cell(row, "cInvCCode"), "09");
    EXPECT_EQ(cell(row, "cinvcname"), "劳务");
    EXPECT_TRUE(w->hasUnsavedChanges());
    EXPECT_TRUE(r.shown().isEmpty());
}

TEST_F(HeadWindow, KeyColumnsAndEmptyListPrinting) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    int result = -1;
    // The class, its name and the account name all lead to AutoID, while the two calls after the
    // loop lead to a name column and to the column itself.
    for (const char *key : {"cInvCCode", "cMatilName", "cinvcname"}) {
        w->GetKeyColumn(col(key), 0, result);
        EXPECT_EQ(result, col("AutoID")) << key;
    }
    w->GetKeyColumn(col("cOmCostCode2"), 1, result);
    EXPECT_EQ(result, col("iqtCode2Name"));
    w->GetKeyColumn(col("cOiqtCode2"), 0, result);
    EXPECT_EQ(result, col("cOiqtCode2"));

    ScriptedResponder r;
    while (grid->Rows() > 1) {
        r.answer(messages::AnswerOk);
        click("Delete");
    }
    // Drops what the deletions showed, so the two messages counted at the end are those of
    // printing and output alone.
    r.clear();
    ASSERT_TRUE(bar->clickMenu("Print", "tlbmenupreviewv11"));
    EXPECT_EQ(r.lastText(), text("Y6.Qv.DORVEL.00156"));
    click("OutPut");
    EXPECT_EQ(r.lastText(), text("Y6.Qv.DORVEL.00157"));
    EXPECT_EQ(r.shown().size(), 2);
}

TEST_F(HeadWindow, PreviewAndOutputToAWorkbook) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts.xlsx");
    // The chooser is set for the whole service, not for this grid, and the lambda holds path by
    // reference. It is therefore taken out again right after the output, before path goes out of
    // scope.
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    ScriptedResponder r;
    click("OutPut");
    reports::GridPrintService::setFileChooser({});
    EXPECT_TRUE(r.shown().isEmpty()) << r.lastText().toStdString();
    ASSERT_TRUE(QFile::exists(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A workbook in xlsx format is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(f.read(2) == "PK");

    auto *svc = grid->printService();
    ASSERT_TRUE(svc);
    EXPECT_EQ(svc->functionId(), "qv010301");
    int shown = 0;
    QObject::connect(svc, &reports::GridPrintService::previewShown, svc, [&](QWidget *dlg) {
        ++shown;
        // The dialog is rejected through a zero timer, so the call runs once events are processed
        // again and not inside the signal. With the dialog as context, the timer is dropped if the
        // dialog goes first.
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog *>(dlg)->reject(); });
    });
    ASSERT_TRUE(bar->clickMenu("Print", "tlbmenupreviewv11"));
    EXPECT_EQ(shown, 1);

    // what the preview paints: caption, account and year, and whole cells led by the class
    ASSERT_GE(grid->Rows(), 2);
    ASSERT_FALSE(svc->title().isEmpty());
    ASSERT_TRUE(svc->PrintToPdf(dir.filePath("accounts.pdf")));
    const QStringList pages = testpdf::pdfPages(dir.filePath("accounts.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    // Every page is checked, not just the first: each must repeat the title, the account set with
    // its year, and the class column's heading and first value. An ellipsis would mean that a cell
    // was cut short.
    for (const QString &t : pages) {
        EXPECT_TRUE(t.contains(svc->title())) << svc->title().toStdString();
        EXPECT_TRUE(testpdf::bare(t).contains(QStringLiteral("账套0012024年度")));
        EXPECT_TRUE(t.contains(cell(0, "cInvCCode")) && t.contains(cell(1, "cInvCCode")));
        EXPECT_FALSE(t.contains(QStringLiteral("...")));
    }
}

TEST_F(HeadWindow, FindOpensTheFindDialogOnThisGrid) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    QList<int> kinds;
    // The opener is static and captures locals by reference, so it has to be removed before the
    // test ends.
    frmHead::setFindOpener([&](frmHead &window, int kind) {
        EXPECT_EQ(&window, w.data());
        kinds << kind;
    });
    ScriptedResponder r;
    click("Find");
    EXPECT_EQ(kinds, QList<int>{1});
    while (grid->Rows() > 1) {
        r.answer(messages::AnswerOk);
        click("Delete");
    }
    click("Find");  // nothing to find in
    EXPECT_EQ(kinds.size(), 1);
    frmHead::setFindOpener({});
}

TEST_F(HeadWindow, PayablesKindShowsOnlyTheHeader) {
    QPointer<frmHead> w = open();
    ASSERT_TRUE(w);
    // Created directly and not through the menu, because the kind has to be set before the window
    // is shown.
    auto *other = new frmHead();
    other->strHeadType = QStringLiteral("结算科目");
    other->show();
    EXPECT_EQ(other->Grid()->Rows(), 1);
    EXPECT_TRUE(other->rightsKind().isEmpty());
    ScriptedResponder r;
    other->close();
    EXPECT_EQ(tasks("Qv000202"), 1);  // only the inventory kind releases the lock
}

} // namespace

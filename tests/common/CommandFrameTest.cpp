/*
 * Checks what is left after a command run through ConnectCommand or RunFramed has thrown, and
 * after one has succeeded. The commands open transactions, insert departments and disable parts of
 * a small window; the tests then compare the message shown, the transaction state, the row count
 * and the widgets. A ScriptedResponder collects the messages, so it has to exist before the
 * command runs. The last test covers a signal whose handler answers through reference arguments,
 * where a failure must replace an answer already written.
 */
#include "ServicesFixture.h"
#include "ScriptedAnswers.h"

#include "common/CommandFrame.h"
#include "common/ErrorBox.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

// A window with what a command may leave half-changed: toolbar buttons, a push button, a grid.
struct FramedWindow {
    // bar, button and grid are children of window, which deletes them. The raw pointers are
    // therefore valid only as long as this struct lives.
    FramedWindow() {
        auto *lay = new QVBoxLayout(&window);
        bar = new controls::PlainToolbar(&window);
        save = bar->AddButton("Save", "Save");
        bar->AddButtonMenu("Save", "saveall", "Save all");
        button = new QPushButton("Run", &window);
        grid = new controls::SuperGrid(&window);
        grid->setCols(2);
        grid->setRows(3);
        lay->addWidget(bar);
        lay->addWidget(button);
        lay->addWidget(grid);
    }
    // What a command does before it fails half-way.
    void halfDo() {
        // Each change made here has its own check in the rollback test below. A further change
        // needs a further check there, or its restoring goes untested.
        save->setEnabled(false);
        save->Menu("saveall")->setEnabled(false);
        button->setEnabled(false);
        grid->setRedraw(false);
        grid->setMousePointer(11);
    }
    QWidget window;
    controls::PlainToolbar *bar;
    controls::ToolButton *save;
    QPushButton *button;
    controls::SuperGrid *grid;
};

// The expected texts come from the same message service as the shown ones, so the tests fix the
// key and the arguments but not the wording.
QString text(const char *key, const QStringList &args = {}) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

} // namespace

TEST_F(SharedServices, AFailedCommandIsRolledBackShownAndLeavesTheWindowAsItWas) {
    // Counted before the cases and again after each one. The cases share one database, so a row
    // left by one would also fail those after it.
    const auto departments = [&] { return testdb::count(c(), "Department"); };
    const int before = departments();
    struct Case {
        const char *what;
        std::function<void()> raise;
        QString shown;
    };
    // The cases differ in what is thrown: a database error, a refusal, another std::exception and
    // a plain int. Only the first line of a database message is shown, so "disk full\ndetail"
    // gives "disk full". An int carries no text, hence "unknown error".
    const Case cases[] = {
        {"database error", [] { throw db::DbError(db::DbError::Kind::Other, "disk full\ndetail"); },
         text("Y6.Qv.Err.Database", {"disk full"})},
        {"refusal", [] { throw Refusal("Y6.Qv.Err.NoLogin"); }, text("Y6.Qv.Err.NoLogin")},
        {"other exception", [] { throw std::runtime_error("bad state"); }, text("Y6.Qv.Err.Unexpected", {"bad state"})},
        {"not an exception", [] { throw 42; }, text("Y6.Qv.Err.Unexpected", {"unknown error"})},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Responder and window are new for each case, so the count of one message below belongs to
        // this case alone.
        ScriptedResponder boxes;
        FramedWindow f;
        ConnectCommand(&f.window, f.button, &QPushButton::clicked, [&] {
            f.halfDo();
            // Two levels are opened so that closing just one would still leave the connection in a
            // transaction and fail the check below.
            c().BeginTrans();
            c().BeginTrans();
            testdb::insert(c(), "Department", {{"cDepCode", "99"}, {"cDepName", "x"}});
            k.raise();
        });
        // click() emits the signal directly, so the handler and the clean-up after it are finished
        // when it returns.
        f.button->click();
        // An ASSERT, because the next lines read element 0.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, k.shown);
        EXPECT_EQ(boxes.shown()[0].style & messages::IconError, messages::IconError);
        EXPECT_FALSE(c().inTransaction());
        EXPECT_EQ(departments(), before);
        EXPECT_TRUE(f.save->Enabled());
        EXPECT_TRUE(f.save->Menu("saveall")->Enabled());
        EXPECT_TRUE(f.button->isEnabled());
        EXPECT_TRUE(f.grid->Redraw());
        EXPECT_EQ(f.grid->MousePointer(), 0);
    }
}

TEST_F(SharedServices, TheFrameUndoesOnlyWhatTheCommandOpenedAndKeepsWhatASuccessDid) {
    ScriptedResponder boxes;
    FramedWindow f;
    // a transaction open before the command stays open, with what was written in it
    c().BeginTrans();
    testdb::insert(c(), "Department", {{"cDepCode", "98"}, {"cDepName", "outer"}});
    // The depth is 1 on entry and 3 at the throw, and must be 1 again afterwards. Of the two codes
    // counted below only 98 is left, because 99 was written inside the levels the command opened.
    EXPECT_FALSE(RunFramed(&f.window, [&] {
        c().BeginTrans();
        c().BeginTrans();
        testdb::insert(c(), "Department", {{"cDepCode", "99"}, {"cDepName", "inner"}});
        throw db::DbError(db::DbError::Kind::Other, "lost");
    }));
    EXPECT_EQ(c().transactionDepth(), 1);
    EXPECT_EQ(testdb::count(c(), "Department", "cDepCode IN ('98', '99')"), 1);
    c().CommitTrans();
    EXPECT_EQ(testdb::count(c(), "Department", "cDepCode = '98'"), 1);

    // a command that goes through keeps its changes, shows nothing and answers true
    boxes.clear();
    EXPECT_TRUE(RunFramed(&f.window, [&] { f.halfDo(); }));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(f.save->Enabled());
    EXPECT_FALSE(f.grid->Redraw());
}

// The handler gets the signal's arguments; after a failure the sender gets the refusal's answer.
TEST_F(SharedServices, ACellCheckThatFailsIsRefusedWithTheOldText) {
    ScriptedResponder boxes;
    FramedWindow f;
    bool fail = false;
    // fail is captured by reference, so one connection serves both passes. When the handler throws
    // it has already set answer to 3, yet the sender must read the 0 that belongs to KeepOldText.
    ConnectCommand(&f.window, f.grid, &controls::SuperGrid::ValidateCell,
                   [&](QString &t, int &answer, int row, int col) {
                       EXPECT_EQ(row, 1);
                       EXPECT_EQ(col, 1);
                       answer = 3;
                       t = t.trimmed();
                       if (fail) throw db::DbError(db::DbError::Kind::Other, "gone");
                   },
                   KeepOldText);
    // The passing round has to come first: boxes is not cleared between the rounds, so a failure
    // before it would leave one message where none is expected.
    for (bool failing : {false, true}) {
        fail = failing;
        QString t = " 12 ";
        // Starts at 2, so that neither expected result, 3 or 0, can come from an answer nobody
        // wrote.
        int answer = 2;
        emit f.grid->ValidateCell(t, answer, 1, 1);
        EXPECT_EQ(answer, failing ? 0 : 3) << failing;
        EXPECT_EQ(boxes.shown().size(), failing ? 1 : 0) << failing;
    }
}

/*
 * Runs a window's command so that an exception ends in an error box instead of leaving the caller.
 * Before the command starts, the session's transaction depth and the window's state are recorded.
 * On failure the transactions the command opened are rolled back, the recorded state is put back,
 * and then the error is shown. A successful command keeps whatever it changed.
 */
#include "common/CommandFrame.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QList>
#include <QPointer>

#include <stdexcept>

namespace ledgerwick {

namespace {

// What a command may leave changed when it stops half-way, taken before it runs.
class WindowState {
public:
    // A null window records nothing, and restore() then does nothing either.
    explicit WindowState(QWidget *window) : window_(window) {
        if (!window) return;
        enabled_ = window->isEnabled();
        for (controls::PlainToolbar *bar : window->findChildren<controls::PlainToolbar *>())
            for (controls::ToolButton *b : bar->Buttons()) {
                actions_ << Enabled<QAction>{b->action(), b->action()->isEnabled()};
                for (controls::ButtonMenu *m : b->ButtonMenus()) actions_ << Enabled<QAction>{m->action(), m->action()->isEnabled()};
            }
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) buttons_ << Enabled<QAbstractButton>{b, b->isEnabled()};
        for (controls::SuperGrid *g : window->findChildren<controls::SuperGrid *>())
            grids_ << Grid{g, g->Redraw(), g->MousePointer()};
    }

    // Objects the command has deleted are skipped, as their QPointer is null by now. Grids are set
    // only where a value differs.
    void restore() const {
        if (!window_) return;
        window_->setEnabled(enabled_);
        for (const auto &a : actions_)
            if (a.object) a.object->setEnabled(a.on);
        for (const auto &b : buttons_)
            if (b.object) b.object->setEnabled(b.on);
        for (const Grid &g : grids_) {
            if (!g.grid) continue;
            if (g.grid->Redraw() != g.redraw) g.grid->setRedraw(g.redraw);
            if (g.grid->MousePointer() != g.pointer) g.grid->setMousePointer(g.pointer);
        }
    }

private:
    template <typename T>
    struct Enabled {
        QPointer<T> object;
        bool on;
    };
    struct Grid {
        QPointer<controls::SuperGrid> grid;
        bool redraw;
        int pointer;
    };
    QPointer<QWidget> window_;
    bool enabled_ = true;
    QList<Enabled<QAction>> actions_;
    QList<Enabled<QAbstractButton>> buttons_;
    QList<Grid> grids_;
};

// Null when the session has no helper or its connection is closed; the callers then skip the
// transaction part.
db::Connection *sessionConnection() {
    const Session &s = session();
    return s.gDbHelper && s.gDbHelper->isOpen() ? &s.gDbHelper->Connection() : nullptr;
}

// Back to the transaction depth the command started at: what it opened is undone.
void rollBackTo(db::Connection *c, int depth) {
    // A command that started at depth 1 and failed at depth 3 is rolled back twice; the level that
    // was open before it stays open.
    if (!c) return;
    // a rollback closes its level even when the engine refuses it
    while (c->transactionDepth() > depth) {
        // An error here is swallowed so the remaining levels are still rolled back and the
        // command's own error is the one shown.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
    }
}

} // namespace

bool RunFramed(QWidget *window, const std::function<void()> &command) {
    // The command may delete the window; the error box then gets a null parent instead of a
    // dangling one.
    QPointer<QWidget> guard(window);
    db::Connection *conn = sessionConnection();
    const int depth = conn ? conn->transactionDepth() : 0;
    const WindowState before(window);
    // The old pointer is compared with the session's present connection before it is used.
    // Rollback and restore both come before the box is shown.
    const auto fail = [&](const std::exception &e) {
        // the session may have closed its connection in the command
        if (conn && conn == sessionConnection()) rollBackTo(conn, depth);
        before.restore();
        ShowErrorBox(e, guard.data());
    };
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        fail(e);
    } catch (...) {
        // Something thrown that is no std::exception is wrapped in one, so it takes the same path.
        fail(std::runtime_error("unknown error"));
    }
    return false;
}

} // namespace ledgerwick

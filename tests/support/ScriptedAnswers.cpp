/*
 * Plays the user at message boxes, pick dialogs and filter dialogs. Each class installs a callback
 * in its constructor, and the callback works through a queue the test has filled and keeps a
 * record of what was shown; the destructor takes the callback out again. The builder methods only
 * queue closures and return the object for chaining, so they have to be called before the code
 * that opens the dialog. The callbacks capture the object, which must therefore live as long as
 * dialogs may open.
 */
#include "ScriptedAnswers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace messages {

ScriptedResponder::ScriptedResponder() : previous_(MessageService::instance().responder()) {
    MessageService::instance().setResponder([this](const QString &text, int style, const QString &title, QWidget *parent) {
        const BoxButtons spec = boxButtons(style);
        // With no answers left, the box gets its own default, so a test queues only the answers
        // that matter to it.
        const int a = answers_.isEmpty() ? spec.defaultAnswer : answers_.takeFirst();
        // An answer the box does not offer is noted, not thrown: the box still opens and is closed
        // below, and the test can look at misfits_ afterwards.
        if (!spec.answers.contains(a))
            misfits_ << QStringLiteral("answer %1 to style %2: %3").arg(a).arg(style).arg(text);
        // Shown for real, with its own modal loop, as a person's answer is: that loop is where
        // windows lose the focus and item views close their editors.
        QMessageBox box(parent ? parent : QApplication::activeWindow());
        const QHash<QAbstractButton *, int> answerOf = layOutBox(box, text, style, title);
        const QPointer<QMessageBox> guard(&box);
        // exec() blocks, so the click is queued first and fires inside the box's loop. The button
        // is found by object name: answer 6 looks for "answer6".
        QTimer::singleShot(0, &box, [guard, a] {
            if (!guard) return;
            if (auto *button = guard->findChild<QPushButton *>(QStringLiteral("answer%1").arg(a))) button->click();
            else guard->reject();  // an answer the box does not offer: as Escape
        });
        // Noted before the box takes the activation, and guarded because the window may be
        // destroyed while the box's loop runs.
        const QPointer<QWidget> before = QApplication::activeWindow();
        box.exec();
        giveActivationBack(before);
        // Read from the box, not from a: when it closed without a known button, the caller gets
        // the escape answer, and that is also what is recorded.
        const int given = answerOf.value(box.clickedButton(), spec.escapeAnswer);
        shown_ << Shown{text, style, title, given};
        return given;
    });
}

// Puts back the responder found at construction, so nested responders must end in reverse order.
ScriptedResponder::~ScriptedResponder() { MessageService::instance().setResponder(std::move(previous_)); }

} // namespace messages

namespace reference {

// ---- ScriptedChooser ------------------------------------------------------------------------

ScriptedChooser::ScriptedChooser() {
    // One action serves one dialog. With none left the dialog is recorded and rejected, so an
    // unexpected one cannot hang the test.
    PickDialog::setChooser([this](PickDialog &dlg) {
        if (actions_.isEmpty()) {
            record(dlg);
            dlg.reject();
            return;
        }
        // Taken off the queue before it runs, so a dialog opened from within the action gets the
        // next one.
        auto action = actions_.takeFirst();
        action(dlg);
    });
}

// Clears the chooser instead of restoring an earlier one, so two of these should not be alive
// together.
ScriptedChooser::~ScriptedChooser() { PickDialog::setChooser({}); }

void ScriptedChooser::record(PickDialog &dlg) {
    const QStringList codes = dlg.visibleCodes();
    shown_.append({dlg.windowTitle(), codes, static_cast<int>(codes.size()), dlg.columnTitles()});
}

// When the wanted code could not be chosen the dialog is rejected, as OK would accept whatever
// else is selected.
void ScriptedChooser::okOrReject(PickDialog &dlg, bool chosen) {
    if (chosen) dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    else dlg.reject();
}

ScriptedChooser &ScriptedChooser::act(std::function<void(PickDialog &)> action) {
    actions_.append(std::move(action));
    return *this;
}

ScriptedChooser &ScriptedChooser::pick(const QString &code) {
    return act([this, code](PickDialog &dlg) {
        record(dlg);
        okOrReject(dlg, dlg.selectCode(code));
    });
}

ScriptedChooser &ScriptedChooser::pickMany(const QStringList &codes) {
    return act([this, codes](PickDialog &dlg) {
        record(dlg);
        bool any = false;
        dlg.clearMarks();
        // markCode stands first so that it runs for each code; after any || it would be skipped
        // once one had succeeded. If "01" is marked and "99" is not found, any stays true and OK
        // is clicked.
        for (const QString &code : codes) any = dlg.markCode(code) || any;
        okOrReject(dlg, any);
    });
}

ScriptedChooser &ScriptedChooser::searchAndPick(const QString &search, const QString &code) {
    return act([this, search, code](PickDialog &dlg) {
        dlg.findChild<QLineEdit *>(QStringLiteral("txtSearch"))->setText(search);
        // Recorded after the search text is set, so the entry holds the narrowed list.
        record(dlg);
        okOrReject(dlg, dlg.selectCode(code));
    });
}

ScriptedChooser &ScriptedChooser::typeAndEnter(const QString &filter) {
    return act([this, filter](PickDialog &dlg) {
        auto *search = dlg.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        search->setFocus();
        search->selectAll();
        // Sent key by key, since setText would not emit textEdited. An empty filter sends nothing
        // and leaves the old text in place.
        for (const QChar ch : filter) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(search, &press);
        }
        // Recorded before Return, which may close the dialog.
        record(dlg);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(search, &enter);
    });
}

ScriptedChooser &ScriptedChooser::escape() {
    return act([this](PickDialog &dlg) {
        record(dlg);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Goes to the focused widget as a real key press would, or to the dialog when nothing has
        // the focus.
        QApplication::sendEvent(dlg.focusWidget() ? dlg.focusWidget() : static_cast<QWidget *>(&dlg), &esc);
    });
}

ScriptedChooser &ScriptedChooser::cancel() {
    return act([this](PickDialog &dlg) {
        record(dlg);
        dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
}

} // namespace reference

namespace filter {

// ---- ScriptedFilter -------------------------------------------------------------------------

ScriptedFilter::ScriptedFilter() {
    FilterDialog::setDriver([this](FilterDialog &dlg) {
        shown_.append({dlg.windowTitle(), dlg.visibleItems()});
        // Unlike the chooser, one dialog uses up steps until it closes or none are left. After
        // type, ok, cancel, the cancel goes to the next dialog if ok closed this one, otherwise to
        // this one. The guard covers a step that destroys the dialog.
        QPointer<FilterDialog> self(&dlg);
        while (self && self->isVisible() && !steps_.isEmpty()) steps_.takeFirst()(*self);
    });
}

ScriptedFilter::~ScriptedFilter() { FilterDialog::setDriver({}); }

ScriptedFilter &ScriptedFilter::act(std::function<void(FilterDialog &)> step) {
    steps_.append(std::move(step));
    return *this;
}

namespace {

void typeInto(QLineEdit *edit, const QString &text) {
    if (!edit) return;
    edit->setFocus();
    edit->selectAll();
    // Deleting the selection first makes an empty text clear the field.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
}

} // namespace

ScriptedFilter &ScriptedFilter::type(const QString &key, const QString &text, const QString &upper) {
    return act([key, text, upper](FilterDialog &dlg) {
        typeInto(dlg.valueEdit(key), text);
        // A null upper leaves the upper field alone; an empty but not null one clears it.
        if (!upper.isNull()) typeInto(dlg.upperEdit(key), upper);
    });
}

ScriptedFilter &ScriptedFilter::openList(const QString &key) {
    return act([key](FilterDialog &dlg) {
        // Whatever the click opens modally runs inside this step, so its answers must be queued
        // already. A key without a button is skipped.
        if (QPushButton *b = dlg.pickButton(key)) b->click();
    });
}

ScriptedFilter &ScriptedFilter::ok() {
    return act([](FilterDialog &dlg) { dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click(); });
}

ScriptedFilter &ScriptedFilter::cancel() {
    return act([](FilterDialog &dlg) { dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); });
}

} // namespace filter

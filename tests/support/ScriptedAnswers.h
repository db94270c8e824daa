// Scripted answers for the windows' modal moments: message boxes, pick lists and condition
// dialogs. Each installs itself in place of the person at the window while it lives.
#pragma once

#include "filter/FilterDialog.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace messages {

// Answers message boxes in tests and records what was shown. Each box is really shown, modal,
// and its button pressed from a timer. Answers are used in order; when they run out, a box is
// answered with its default button (OK, Yes, or the second button for styles with 256 such as
// 289 Cancel and 291/292 No). Nested responders hand back to the one before them.
class ScriptedResponder {
public:
    struct Shown {
        QString text;
        int style;
        QString title;
        int answer = 0;
    };
    ScriptedResponder();
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;
    ScriptedResponder &answer(int a) {
        answers_ << a;
        return *this;
    }
    const QList<Shown> &shown() const { return shown_; }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    // Scripted answers that the box's buttons could not give (a test script out of step).
    const QStringList &misfits() const { return misfits_; }
    int pending() const { return static_cast<int>(answers_.size()); }
    void clear() {
        shown_.clear();
        answers_.clear();
        misfits_.clear();
    }

private:
    MessageService::Responder previous_;
    QList<int> answers_;
    QList<Shown> shown_;
    QStringList misfits_;
};

} // namespace messages

namespace reference {

// Answers pick lists in tests, in order: pick a row by its code, type a search text first, or
// cancel. With no answer left a list is cancelled. Records what each list offered.
class ScriptedChooser {
public:
    struct Shown {
        QString caption;
        QStringList codes;  // codes offered after any typed search
        int rowCount;
        QStringList titles;  // the list's column titles
    };
    ScriptedChooser();
    ~ScriptedChooser();
    ScriptedChooser(const ScriptedChooser &) = delete;
    ScriptedChooser &operator=(const ScriptedChooser &) = delete;

    ScriptedChooser &pick(const QString &code);
    // A multi-select list: marks the rows of these codes (those listed) and presses OK.
    ScriptedChooser &pickMany(const QStringList &codes);
    ScriptedChooser &searchAndPick(const QString &search, const QString &code);
    ScriptedChooser &cancel();
    // With keys: types the filter into the search box and presses Enter on the first row left.
    ScriptedChooser &typeAndEnter(const QString &filter);
    // With keys: presses Escape.
    ScriptedChooser &escape();
    // Any action on the live dialog (type into "txtSearch", press keys, click "btnOK").
    ScriptedChooser &act(std::function<void(PickDialog &)> action);

    const QList<Shown> &shown() const { return shown_; }
    int pending() const { return actions_.size(); }

private:
    // Notes what the list shows as the script reaches it.
    void record(PickDialog &dlg);
    // OK when `chosen`, else the list is cancelled.
    static void okOrReject(PickDialog &dlg, bool chosen);

    QList<std::function<void(PickDialog &)>> actions_;
    QList<Shown> shown_;
};

} // namespace reference

namespace filter {

// Answers condition dialogs in tests, step by step: type into an item's boxes (keys, then
// Enter), open an item's pick list (answered by a ScriptedChooser), OK, Cancel. Steps run on
// each dialog until one closes it; a dialog still open when they run out is cancelled.
class ScriptedFilter {
public:
    struct Shown {
        QString title;
        QStringList items;  // names of the visible items
    };
    ScriptedFilter();
    ~ScriptedFilter();
    ScriptedFilter(const ScriptedFilter &) = delete;
    ScriptedFilter &operator=(const ScriptedFilter &) = delete;

    ScriptedFilter &type(const QString &key, const QString &text, const QString &upper = {});
    ScriptedFilter &openList(const QString &key);
    ScriptedFilter &ok();
    ScriptedFilter &cancel();
    ScriptedFilter &act(std::function<void(FilterDialog &)> step);

    const QList<Shown> &shown() const { return shown_; }
    int pending() const { return static_cast<int>(steps_.size()); }

private:
    QList<std::function<void(FilterDialog &)>> steps_;
    QList<Shown> shown_;
};

} // namespace filter

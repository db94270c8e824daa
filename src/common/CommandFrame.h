// The one error frame every command of the component's windows runs in, whichever way it was
// started: a toolbar button or its menu, a key, a click or double-click, a cell edit that writes.
// An error a command raises never reaches Qt's event loop (which would end the program): the
// frame undoes what the command left open and shows the error in the error box.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace ledgerwick {

// Runs `command` as a command of `window`. When it raises, the transactions it opened on the
// session's connection are rolled back, the window's buttons, toolbar buttons and grids (drawing,
// pointer) are put back as they were before it, and the error is shown with its catalogue text.
// False when the command failed.
bool RunFramed(QWidget *window, const std::function<void()> &command);

namespace framing {

template <typename T>
struct MemberOf;
template <typename R, typename C, typename... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <typename R, typename C, typename... A>
struct MemberOf<R (C::*)(A...) const> {
    using type = C;
};

// Calls a handler with the signal's arguments, or with none when it takes none; a member
// function of the window is called on the window.
template <typename H, typename... A>
void call(H &h, QWidget *window, A &...args) {
    if constexpr (std::is_member_function_pointer_v<H>) {
        auto *w = static_cast<typename MemberOf<H>::type *>(window);
        if constexpr (std::is_invocable_v<H, decltype(w), A &...>) std::invoke(h, w, args...);
        else std::invoke(h, w);
    } else if constexpr (std::is_invocable_v<H &, A &...>) {
        h(args...);
    } else {
        h();
    }
}

struct NoRefusal {
    template <typename... A>
    void operator()(A &&...) const {}
};

template <typename Signal>
struct Signature;
template <typename C, typename... A>
struct Signature<void (C::*)(A...)> {
    template <typename H, typename R>
    static auto slot(QWidget *window, H handler, R refuse) {
        return [window, handler = std::move(handler), refuse = std::move(refuse)](A... args) mutable {
            if (!RunFramed(window, [&] { call(handler, window, args...); })) call(refuse, window, args...);
        };
    }
};

} // namespace framing

// Connects `signal` so that `handler` runs inside RunFramed as a command of `window`. The
// handler (a member function of the window or a callable) takes the signal's arguments or none.
// `refuse`, with the same arguments, is called after a failure to give the sender its answer
// (a cell edit refused, the old text kept).
template <typename Sender, typename Signal, typename Handler, typename Refuse = framing::NoRefusal>
QMetaObject::Connection ConnectCommand(QWidget *window, Sender *sender, Signal signal, Handler handler,
                                       Refuse refuse = {}) {
    return QObject::connect(sender, signal, window,
                            framing::Signature<Signal>::slot(window, std::move(handler), std::move(refuse)));
}

// Answers of the grids' signals after their handler failed.
// An edited cell of the list keeps the value it had (VouchList::CellCheck).
inline void KeepOldValue(int, int, QVariant &value, const QVariant &oldValue, bool &keepEditing) {
    value = oldValue;
    keepEditing = false;
}
// An edited cell of the grid gets its old text back (SuperGrid::ValidateCell).
inline void KeepOldText(QString &, int &answer, int, int) { answer = 0; }
// A right that could not be read is not granted.
inline void DenyRight(bool &answer) { answer = false; }

} // namespace ledgerwick

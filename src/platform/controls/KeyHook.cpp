/*
 * Filters the events of the whole application and reports function keys pressed inside one window
 * through KeyDown.
 */
#include "controls/KeyHook.h"

#include <QApplication>
#include <QKeyEvent>

namespace controls {

ZkKeyHook::ZkKeyHook(QWidget *window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("ZkKeyHookCtrlPre"));
    qApp->installEventFilter(this);
}

ZkKeyHook::~ZkKeyHook() { qApp->removeEventFilter(this); }

bool ZkKeyHook::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !window_) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // isAncestorOf stops at window boundaries, so a dialog owned by this window is left out.
    if (!widget || !(widget == window_ || window_->isAncestorOf(widget))) return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() < Qt::Key_F1 || ke->key() > Qt::Key_F12) return false;
    // Qt numbers F1 to F12 consecutively, so F5 becomes 112 + 4 = 116.
    int code = kF1 + (ke->key() - Qt::Key_F1);
    if (!keys_.isEmpty() && !keys_.contains(code)) return false;
    const Qt::KeyboardModifiers m = ke->modifiers();
    const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
    emit KeyDown(code, shift, watched);
    // The signal carried code by reference; a handler that set it to 0 makes this true, which ends
    // the event here.
    return code == 0;
}

} // namespace controls

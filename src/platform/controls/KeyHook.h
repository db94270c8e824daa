// Stands in for the suite's window-wide key filter: the function keys pressed anywhere inside one
// window (the window and its controls, not other windows) are reported with the desktop's key
// codes before the control sees them; the handler drops a key by setting its code to 0.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace controls {

class ZkKeyHook : public QObject {
    Q_OBJECT
public:
    static constexpr int kF1 = 112, kF2 = 113, kF3 = 114, kF9 = 120;

    // Watches the keys F1 to F12 of `window`; the hook lives as long as the window.
    explicit ZkKeyHook(QWidget *window);
    ~ZkKeyHook() override;

    // Only these desktop key codes are reported (all function keys when empty).
    void setKeys(const QList<int> &codes) { keys_ = codes; }

signals:
    // keyCode: 112 (F1) to 123 (F12); shift: 1 Shift, 2 Ctrl, 4 Alt, added up; target: the
    // control that has the key. Setting keyCode to 0 keeps the key from the control.
    void KeyDown(int &keyCode, int shift, QObject *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    QList<int> keys_;
};

} // namespace controls

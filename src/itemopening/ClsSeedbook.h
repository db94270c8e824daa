// The host's entry of the itemized opening input ("Seedbook.ClsSeedbook"): takes the "Query"
// right, lets the window ask for its filter and shows it inside the host's frame.
#pragma once

#include "db/Connection.h"
#include "host/HostLogin.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace seedbook {

class ClsSeedbook : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool opened READ opened)
public:
    using QObject::QObject;
    // False on every path, as the host expects; the window, when shown, is lastWindow().
    Q_INVOKABLE bool InitFXQC(std::shared_ptr<host::HostLogin> mLogIn, QObject *business, db::ConnectionPtr conn);
    // Keeps the cost-accounting helper; nothing keeps the earlier one. Always False.
    Q_INVOKABLE bool InitParm(QObject *KjHelper);
    QWidget *lastWindow() const { return window_; }
    bool opened() const { return !window_.isNull(); }
    static QString helpFile() { return helpFile_; }

private:
    QPointer<QWidget> window_;
    static inline QString helpFile_;
};

} // namespace seedbook

// The host's entry of the itemized adjustment voucher ("Itemsway.ClsProjAdjust"): checks that the
// year's itemized opening is posted, takes the "Query" right and shows the voucher window.
#pragma once

#include "db/Connection.h"
#include "host/HostLogin.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace itemsway {

class ClsProjAdjust : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool opened READ opened)
public:
    using QObject::QObject;
    // False in every case; the window, when it opened, is in lastWindow().
    Q_INVOKABLE bool InitProjAdjust(std::shared_ptr<host::HostLogin> mLogIn, QObject *business, db::ConnectionPtr conn,
                                    const QString &cmdline = {});
    QWidget *lastWindow() const { return window_; }
    bool opened() const { return !window_.isNull(); }
    // The help file the entry chose for the login language, "" when none matched.
    static QString helpFile() { return helpFile_; }
    // The help file beside a component folder for a language ("" for an unknown language).
    static QString helpFileFor(const QString &componentFolder, const QString &language);

private:
    QPointer<QWidget> window_;
    static inline QString helpFile_;
};

} // namespace itemsway

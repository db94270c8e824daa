// The entry a host uses to open a year from inside it: init with its login and a connection,
// then ShowDlg (the dialog) or bOpenForJust (the adjust-open snapshots and flag, no carry).
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace host {
class HostLogin;
}

namespace yearhinge {

class clsInterface : public QObject {
    Q_OBJECT
    Q_PROPERTY(int PBarVal MEMBER PBarVal)
    Q_PROPERTY(QString PBarInfo MEMBER PBarInfo)
public:
    explicit clsInterface(QObject *parent = nullptr) : QObject(parent) {}

    // By member name: the login (a HostLogin) and the connection (a db::ConnectionPtr in the variant).
    Q_INVOKABLE void init(QObject *Y6Login, const QVariant &oConnection);
    void init(host::HostLogin *login, db::ConnectionPtr connection);
    Q_INVOKABLE bool bOpenForJust(QString &strErr);
    // The modal dialog; returns when it closes.
    Q_INVOKABLE void ShowDlg();

    int PBarVal = 0;
    QString PBarInfo;
};

} // namespace yearhinge

// The itemized opening's module state (login, business object, connection, costing helper,
// cost-accounting helper and portal), its function rights by operation and the change notice
// sent to the cost-accounting portal after a posting or a cancel.
#pragma once

#include "db/Connection.h"
#include "host/HostLogin.h"
#include "suite/YearOpenProcedures.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace seedbook {

struct FxModule {
    std::shared_ptr<suite::ClsQvPub> QvPub;
    std::shared_ptr<host::HostLogin> Login;
    QPointer<QObject> Business;
    db::ConnectionPtr Conn;
    QPointer<QObject> KjHelper;
    std::unique_ptr<QObject> Portal;
};

FxModule &Fx();

// The shared right routine: release always answers True; a refused request shows the refusal
// (with the login's error text, which names the holder) and answers False.
bool PubTaskExec(const QString &taskId, bool isRelease, bool take = false);
// "Query", "Input", "Account" (exact case) to their rights; any other name answers False
// without asking the login.
bool FxTaskExec(const QString &operation, bool isRelease);
QString FxRightId(const QString &operation);
// Tells the cost-accounting portal that itemized opening data changed; never fails.
void NotifyFxChange();

// The portal stand-in ("Y6KjVisio.cPortal"): it keeps every notice where a test reads it.
class cPortal : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void NotifyChange(const QString &text, QObject *sender);
    static QStringList &notices();
};

} // namespace seedbook

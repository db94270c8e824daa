/*
 * Holds the one state object that the itemized opening's functions share, and passes right
 * requests and change notices through it. FxTaskExec turns an operation name into a right and
 * hands it to PubTaskExec, which dereferences the shared Login, so that must be set beforehand.
 * NotifyFxChange creates the portal at its first call and keeps it in the same state for later
 * ones.
 */
#include "itemopening/ModFXPub.h"

#include "host/ComponentFactory.h"
#include "messages/MessageService.h"

namespace seedbook {

FxModule &Fx() {
    static FxModule state;
    return state;
}

bool PubTaskExec(const QString &taskId, bool isRelease, bool) {
    host::HostLogin &login = *Fx().Login;
    bool granted = false;
    if (isRelease) {
        login.TaskExec(taskId, static_cast<int>(host::TaskMode::Release), 0, granted);
        login.ResetTaskState();
        return true;
    }
    // State left by an earlier request is cleared before registering, and again after a refusal,
    // but there only once LastError has been read for the message.
    login.ResetTaskState();
    login.TaskExec(taskId, static_cast<int>(host::TaskMode::Register), 0, granted);
    if (granted) return true;
    messages::MessageService::instance().ShowBox(messages::text("Y6.Qv.DORVEL.00857") + QStringLiteral("\r\n") + login.LastError(),
                                                 messages::OkOnly, QStringLiteral(" "));
    login.ResetTaskState();
    return false;
}

QString FxRightId(const QString &operation) {
    if (operation == QLatin1String("Query")) return QStringLiteral("QvFX000101");
    if (operation == QLatin1String("Input")) return QStringLiteral("QvFX000102");
    if (operation == QLatin1String("Account")) return QStringLiteral("QvFX000103");
    return {};
}

bool FxTaskExec(const QString &operation, bool isRelease) {
    const QString id = FxRightId(operation);
    return !id.isEmpty() && PubTaskExec(id, isRelease, false);
}

void NotifyFxChange() {
    FxModule &m = Fx();
    try {
        if (!m.Portal) m.Portal = host::ComponentFactory::instance().createLoaded(QStringLiteral("Y6KjVisio.cPortal"));
        if (m.Portal)
            QMetaObject::invokeMethod(m.Portal.get(), "NotifyChange", Q_ARG(QString, QString()), Q_ARG(QObject *, nullptr));
    } catch (...) {
        // the notice is a courtesy to the portal: nothing of the posting depends on it
    }
}

void cPortal::NotifyChange(const QString &text, QObject *) { notices() << text; }

QStringList &cPortal::notices() {
    static QStringList all;
    return all;
}

namespace {

// Runs during static initialisation, so the factory knows the class name before NotifyFxChange
// asks for it.
const bool portalRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Y6KjVisio.cPortal"), [] { return new cPortal; });
    return true;
}();

} // namespace

} // namespace seedbook

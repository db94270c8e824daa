/*
 * Asks the host login for function rights and locks, and maps the actions of set-up kinds to the
 * right ids asked for. CheckSetupRight looks up the id through SetupRightId and passes it to
 * PubTaskExec as a pure right test. PubTaskExec makes its calls on the session's login, shows the
 * user any refusal itself, and consults the open windows before it releases a lock.
 */
#include "common/FunctionLocks.h"

#include "common/ComponentForm.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace ledgerwick {

namespace {

constexpr int kModeAsk = 1;
constexpr int kModeRegister = -1;
constexpr int kModeRelease = 0;

struct SetupRights {
    QHash<QString, QStringList> ids;  // column 0 serves actions 0 and 1, column k action k + 1
    QSet<QString> refused;
};

// Built once, on the first call, and constant afterwards; the ids and the refused kinds do not
// overlap.
const SetupRights &setupRights() {
    static const SetupRights r = [] {
        SetupRights s;
        // Two columns: for kind "24", actions 0 and 1 ask for Zj0301-02 and action 2 for
        // Zj0301-03.
        auto two = [&s](const QString &kind, const char *first, const char *second) {
            s.ids.insert(kind, {QString::fromUtf8(first), QString::fromUtf8(second)});
        };
        two(QStringLiteral("24"), "Zj0301-02", "Zj0301-03");
        two(QStringLiteral("0411"), "Zj0302-01", "Zj0302-02");
        two(QStringLiteral("0301"), "Zj0303-01", "Zj0303-02");
        two(QStringLiteral("0303"), "Zj0401-02", "Zj0401-03");
        two(QStringLiteral("0412"), "Zj0402-01", "Zj0402-02");
        two(QStringLiteral("0302"), "Zj0403-01", "Zj0403-02");
        two(QStringLiteral("0401"), "Qv02040202", "Qv02040203");
        two(QStringLiteral("0402"), "Qv02040302", "Qv02040303");
        two(QStringLiteral("0403"), "Qv02040402", "Qv02040403");
        two(QStringLiteral("0404"), "Qv02040502", "Qv02040503");
        two(QStringLiteral("Qv51"), "Qv02040602", "Qv02040603");
        two(QStringLiteral("Qv77"), "Qv02040602", "Qv02040603");
        two(QStringLiteral("假退料"), "Qv02040102", "Qv02040103");
        two(QStringLiteral("Qv24"), "Qv003002", "Qv003002");
        two(QStringLiteral("Qv30"), "Qv003102", "Qv003103");
        // The suffixes are not in action order: for kind Qv100 with base Qv0003, actions 0 and 1
        // give Qv000303, action 2 Qv000304, action 3 Qv000301 and action 4 Qv000302.
        auto four = [&s](const QString &kind, const QString &base) {
            s.ids.insert(kind, {base + QStringLiteral("03"), base + QStringLiteral("04"), base + QStringLiteral("01"),
                                base + QStringLiteral("02")});
        };
        four(QStringLiteral("Qv0004"), QStringLiteral("Qv0004"));
        four(QStringLiteral("Qv100"), QStringLiteral("Qv0003"));
        four(QStringLiteral("Qv91"), QStringLiteral("Qv0002"));
        four(QStringLiteral("Qv93"), QStringLiteral("Qv0006"));
        four(QStringLiteral("Qv95"), QStringLiteral("Qv0005"));
        four(QStringLiteral("Qv97"), QStringLiteral("Qv0008"));
        four(QStringLiteral("Qv99"), QStringLiteral("Qv0007"));
        s.ids.insert(QStringLiteral("最大最小单价/差异率"),
                     {QStringLiteral("Qv001303"), QStringLiteral("Qv001304"), QStringLiteral("Qv001301"),
                      QStringLiteral("Qv001302"), QStringLiteral("Qv001305"), QStringLiteral("Qv001306")});
        for (const char *k : {"0316", "0317", "Qv108", "Qv125", "Qv130", "Qv78", "Qv80", "Qv85", "Qv87", "Qv88", "Qv89"})
            s.refused.insert(QString::fromUtf8(k));
        // Covers Qv61 to Qv76 inclusive; Qv77 has ids of its own above and must stay outside this
        // range.
        for (int n = 61; n <= 76; ++n) s.refused.insert(QStringLiteral("Qv%1").arg(n));
        return s;
    }();
    return r;
}

int showBox(const QString &text, int style) {
    return messages::MessageService::instance().ShowBox(text, style, QString());
}

} // namespace

bool PubTaskExec(const QString &taskId, bool release, bool take) {
    if (!session().gLogin) {
        // a window closing after log-off has nothing left to release; anything else is refused
        if (release) return true;
        showBox(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Front.NoLogin")), messages::IconWarning);
        return false;
    }
    host::HostLogin &login = *session().gLogin;
    bool granted = false;
    // Tested before release, so with a login a call with both flags set only asks for the right
    // and leaves registrations alone.
    if (take) {
        login.TaskExec(taskId, kModeAsk, 0, granted);
        if (granted) return true;
        showBox(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00856")), messages::IconWarning);
        login.ResetTaskState();
        return false;
    }
    if (release) {
        // another open window holds the same function: the lock goes with the last of them
        if (ComponentForm::LockHeldByOpenForm(taskId)) return true;
        // the window goes either way; a lock the database could not drop is cleared at log-off
        login.ResetTaskState();
        login.TaskExec(taskId, kModeRelease, 0, granted);
        // For a release, granted is not looked at; only a database error makes the answer False.
        // The error is read and shown before the state is reset.
        const bool failed = login.LastErrorFromDatabase();
        if (failed)
            showBox(messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.ReleaseLock"),
                                                                         {taskId, login.LastError()}),
                    messages::OkOnly | messages::IconError);
        login.ResetTaskState();
        return !failed;
    }
    login.ResetTaskState();
    login.TaskExec(taskId, kModeRegister, 0, granted);
    if (granted) return true;
    // the reason must be read before the follow-up call clears it
    const QString text = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00857")) +
                         QStringLiteral("\r\n") + login.LastError();
    showBox(text, messages::OkOnly);
    login.ResetTaskState();
    return false;
}

// Reports refused separately, because a refused kind has no ids and would otherwise look like a
// kind without rights.
QString SetupRightId(const QString &kind, int action, bool *refused) {
    const SetupRights &r = setupRights();
    if (refused) *refused = r.refused.contains(kind);
    const auto it = r.ids.constFind(kind);
    if (it == r.ids.constEnd() || action < 0) return {};
    // Actions 0 and 1 share column 0, and action 4 reads column 3. An action past the last column
    // yields an empty id, as action 3 of kind "24" does with its two columns.
    const int column = action <= 1 ? 0 : action - 1;
    return it->value(column);
}

// The refused test must come before the empty-id test, which would grant those kinds. An unknown
// kind, a negative action or an action without a column is granted with no request to the login.
bool CheckSetupRight(const QString &kind, int action) {
    bool refused = false;
    const QString id = SetupRightId(kind, action, &refused);
    if (refused) return false;
    if (id.isEmpty()) return true;
    return PubTaskExec(id, false, true);
}

} // namespace ledgerwick

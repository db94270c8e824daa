/*
 * Records each menu command in one list shared by all instances, then shows a message naming the
 * menu; the parameters are only kept for params().
 */
#include "suite/ClsInterface.h"

#include "messages/MessageService.h"

namespace suite {

QList<QStringList> &ClsInterface::receivedCommands() {
    static QList<QStringList> commands;
    return commands;
}

void ClsInterface::SetInitParams(std::shared_ptr<host::Dictionary> &params) { params_ = params; }

void ClsInterface::MenuOnCommand(const QString &menuId, const QString &menuName, const QString &authId,
                                 const QString &cmdLine) {
    // Recorded before the box is shown, so the entry exists by the time the user sees the message.
    receivedCommands().append({menuId, menuName, authId, cmdLine});
    auto &m = messages::MessageService::instance();
    m.ShowBox(m.GetTextWithArgs(QStringLiteral("Y6.Qv.Suite.CostAccountingCommand"), {menuName}), messages::IconInfo,
              m.GetText(QStringLiteral("Y6.Qv.Caption")));
}

} // namespace suite

/*
 * Builds a menu function's command string; the id fills ID and AuthID alike.
 */
#include "DeskMenus.h"

namespace desk {

QString commandLine(const MenuItem &item, const QString &caption) {
    return QStringLiteral("ID:%1&&&Name:%2&&&SubSysID:Qv&&&AuthID:%1&&&CmdLine:").arg(item.id, caption);
}

} // namespace desk

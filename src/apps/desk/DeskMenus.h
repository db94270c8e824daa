// The costing module's menu tree as the desk shows it: function ids, their captions (catalogue
// keys) and groups. Only the ids whose window the module opens are enabled.
#pragma once

#include <QString>
#include <QVector>

namespace desk {

struct MenuItem {
    QString id;          // function id sent to the module
    QString captionKey;  // catalogue key of the caption
    QString group;       // catalogue key of the group
    bool opensWindow;    // the module opens something for it
};

const QVector<MenuItem> &moduleMenu();
const QStringList &menuGroups();

// "ID:…&&&Name:…&&&SubSysID:Qv&&&AuthID:…&&&CmdLine:…" as the suite's host hands it over.
QString commandLine(const MenuItem &item, const QString &caption);

} // namespace desk

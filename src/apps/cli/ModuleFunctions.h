// The costing module's function ids in one place: the desk's menu tree and the ids the module
// asks the host for (window locks and set-up rights). `costing user grant` accepts only these.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace admin {

struct MenuItem {
    QString id;          // function id sent to the module
    QString captionKey;  // catalogue key of the function's name
    QString group;       // catalogue key of the group
    bool opensWindow;    // the module opens something for it
    bool built = true;   // false: the window is a shell; the desk says so instead of opening it
    QString component;   // the class of the component outside the window component that serves the id
};

const QVector<MenuItem> &moduleMenu();
const QStringList &menuGroups();

// Menu ids, then every lock and right id the module asks for, each once.
const QStringList &moduleFunctionIds();
bool isModuleFunction(const QString &id);

} // namespace admin

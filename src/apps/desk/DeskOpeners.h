// What the desk opens for a menu id served by a component outside the window component: one
// opener per component class, looked up by the class name the menu item carries.
#pragma once

#include "DeskMenus.h"

#include "host/HostLogin.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace desk {

struct OpenRequest {
    std::shared_ptr<host::HostLogin> login;
    MenuItem item;
    QString caption;
};

// The window for the request, or null with the reason in error.
using ComponentOpener = std::function<QWidget *(const OpenRequest &request, QString &error)>;

void registerOpener(const QString &className, ComponentOpener opener);
ComponentOpener openerFor(const QString &className);  // empty when no opener serves the class

} // namespace desk

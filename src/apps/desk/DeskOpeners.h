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
    QObject *business = nullptr;  // the desk's host business object (its window frame)
};

// The window for the request, or null with the reason in error.
using ComponentOpener = std::function<QWidget *(const OpenRequest &request, QString &error)>;

void registerOpener(const QString &className, ComponentOpener opener);
ComponentOpener openerFor(const QString &className);  // empty when no opener serves the class

// Opens the itemized adjustment voucher window in the desk's frame through its host entry, on the
// voucher of the code given (none when empty). False when the entry refused (it told the user).
bool openItemizedAdjustment(const std::shared_ptr<host::HostLogin> &login, QObject *business, const QString &code);

} // namespace desk

// What the window tests of the itemized adjustment share: the window opened on a voucher as the
// desk opens it, and closed before the login and connection it holds.
#pragma once

#include "controls/Toolbar.h"
#include "itemadjust/ClsProjAdjust.h"
#include "itemadjust/FrmProjAdjust.h"
#include "itemadjust/ModProjAdjustPub.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace itemswaytest {

// The window the entry opened on the voucher `code`, shown at a size that holds both cards;
// null when the entry refused.
inline itemsway::FrmProjAdjust *openWindow(itemsway::ClsProjAdjust &entry, const db::ConnectionPtr &conn, const char *code) {
    EXPECT_FALSE(entry.InitProjAdjust(itemsway::Module().Login, nullptr, conn, QString::fromLatin1(code)));
    auto *w = qobject_cast<itemsway::FrmProjAdjust *>(entry.lastWindow());
    if (!w) return nullptr;
    w->resize(900, 700);
    w->show();
    return w;
}

inline void closeWindow(itemsway::FrmProjAdjust *w) {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QAction *toolbarAction(itemsway::FrmProjAdjust *w, const char *key) {
    for (QAction *a : w->ZkToolbar1()->bar()->actions())
        if (a->objectName() == QLatin1String(key)) return a;
    return nullptr;
}

} // namespace itemswaytest

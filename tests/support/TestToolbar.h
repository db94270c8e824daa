// A window's visible toolbar, clicked as the user clicks it.
#pragma once

#include "controls/Toolbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace testui {

// The button of the window's visible toolbar, or nullptr.
inline QAction *toolbarButton(QWidget *window, const char *key) {
    // most windows name their toolbar CTBCtrl1; one that names it otherwise has only the one
    auto *wrapper = window->findChild<controls::ZkToolbar *>(QStringLiteral("CTBCtrl1"));
    if (!wrapper) wrapper = window->findChild<controls::ZkToolbar *>();
    if (!wrapper) return nullptr;
    for (QAction *a : wrapper->bar()->actions())
        if (a->objectName() == QLatin1String(key)) return a;
    return nullptr;
}

// Clicks the button; false when it is disabled. A missing button fails the test.
inline bool clickToolbar(QWidget *window, const char *key) {
    QAction *a = toolbarButton(window, key);
    if (!a) {
        ADD_FAILURE() << "no button " << key;
        return false;
    }
    if (!a->isEnabled()) return false;
    a->trigger();
    QApplication::processEvents();
    return true;
}

inline bool toolbarEnabled(QWidget *window, const char *key) {
    QAction *a = toolbarButton(window, key);
    return a && a->isEnabled();
}

} // namespace testui

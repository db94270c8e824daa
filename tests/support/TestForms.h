// Closing every window the component has loaded, as a test's tear-down does.
#pragma once

#include "common/ComponentForm.h"

#include <QApplication>
#include <QCoreApplication>

namespace testsession {

inline void closeAllForms() {
    for (ledgerwick::ComponentForm *f : ledgerwick::ComponentForm::LoadedForms()) f->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsession

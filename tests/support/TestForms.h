// Closing every window the component has loaded, as a test's tear-down does.
#pragma once

#include "common/ComponentForm.h"
#include "ScriptedAnswers.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <optional>

namespace testsession {

// A box that comes up while the windows close, with no script of the test to answer it, is
// answered by its default button and fails the test: a tear-down never waits on a box.
inline void closeAllForms() {
    std::optional<messages::ScriptedResponder> unscripted;
    if (!messages::MessageService::instance().hasResponder()) unscripted.emplace();
    for (ledgerwick::ComponentForm *f : ledgerwick::ComponentForm::LoadedForms()) f->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (unscripted)
        for (const messages::ScriptedResponder::Shown &box : unscripted->shown())
            ADD_FAILURE() << "a box came up while the windows closed: " << box.text.toStdString();
}

} // namespace testsession

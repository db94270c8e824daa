// A summary display made to fail at each of its statements in turn: every failure that the
// display does not survive whole shows an error box and leaves no data rows in the grid (neither
// the last display's rows nor part of this one's); the next display is whole again.
#pragma once

#include "ScriptedAnswers.h"

#include "common/Session.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace sumtest {

// display(nth) runs one display with its nth statement armed to fail (0: none) and returns its
// statement count; rows() reads the grid's data rows.
inline void expectEachFailureShowsNoFigures(const std::function<qint64(qint64)> &display, const std::function<QStringList()> &rows) {
    using namespace ledgerwick;
    const QStringList whole = rows();
    ASSERT_GT(whole.size(), 3);
    const qint64 statements = display(0);
    ASSERT_GT(statements, 6);
    int emptied = 0;
    for (qint64 nth = 1; nth <= statements; ++nth) {
        SCOPED_TRACE(nth);
        messages::ScriptedResponder answers;
        display(nth);
        const bool fired = session().db().failpointFired();
        session().db().armFailpoint(0);
        if (!fired) continue;
        const QStringList now = rows();
        if (now.isEmpty()) {
            ++emptied;
            ASSERT_FALSE(answers.shown().isEmpty());
            EXPECT_EQ(answers.shown().back().style & 0x70, messages::IconError);
        } else {
            EXPECT_EQ(now, whole);  // a statement whose failure the display survives whole
        }
    }
    EXPECT_GT(emptied, statements / 2);  // most statements are the build's and the read's
    display(0);
    EXPECT_EQ(rows(), whole);
}

} // namespace sumtest

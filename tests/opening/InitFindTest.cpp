/*
 * Drives the find dialog with real key and mouse events over a four-row list and checks which row
 * becomes current. The fixture hands its list to the one shared dialog, and a driver callback acts
 * on the dialog while showModal runs, so it must be set before the call and must close the dialog
 * itself.
 */
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "opening/frmInitFind.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QApplication>
#include <QKeyEvent>

using ledgerwick::frmInitFind;

namespace {


class InitFind : public ::testing::Test {
protected:
    // Row 0 stays free for the header, so data starts at row 1. A01 stands in rows 1 and 3 with
    // the cursor between them on row 2, which tells a search from the top from one that starts at
    // the cursor.
    void SetUp() override {
        g.setColumns({{"cid", "id"}, {"code", "code"}, {"name", "name"}});
        const QStringList rows = {"1\tA01\t螺丝", "2\tB02\tbolt", "3\tA01\tnut", "4\tLAST\t末行"};
        g.setRows(rows.size() + 1);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split('\t');
            for (int c = 0; c < 3; ++c) g.setTextMatrix(r + 1, c, cells[c]);
        }
        g.resize(400, 300);
        g.show();
        g.setRow(2);
        frmInitFind::instance().setVoucherList(&g);
    }
    // The dialog instance outlives each test, and the drivers capture locals by reference, so a
    // driver left behind would refer to variables that no longer exist.
    void TearDown() override { frmInitFind::setDriver({}); }

    // Shows the dialog, types the text and confirms; true when the dialog closed.
    bool find(const QString &text) {
        bool closed = false;
        frmInitFind::setDriver([&](frmInitFind &dlg) {
            typeText(dlg.findChild<QLineEdit *>("txtInv"), text);
            QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOkCancel_0"), Qt::LeftButton);
            // A failed search leaves the dialog open. The result is noted first, then the second
            // button closes it so that showModal can return.
            closed = !dlg.isVisible();
            if (!closed) QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOkCancel_1"), Qt::LeftButton);
        });
        frmInitFind::instance().showModal(&g);
        return closed;
    }

    controls::VouchList g;
    messages::ScriptedResponder answers;
};

TEST_F(InitFind, WholeCellMatchesIgnoringCaseFromTheTop) {
    struct Case {
        QString typed;
        // 0 is free to mean this because row 0 is the header.
        int row;  // 0: not found
    };
    // "a01" fits rows 1 and 3 and must give 1; "A0" is only part of a cell, and the leading blank
    // in " A01" is not trimmed, so both find nothing.
    const Case cases[] = {{"a01", 1}, {QStringLiteral("螺丝"), 1}, {"NUT", 3}, {"last", 4}, {"A0", 0}, {" A01", 0}};
    for (const Case &c : cases) {
        answers.clear();
        g.setRow(2);
        EXPECT_EQ(find(c.typed), c.row != 0) << c.typed.toStdString();
        // A failed search must leave the cursor on row 2, where it was put before the search.
        EXPECT_EQ(g.Row(), c.row ? c.row : 2) << c.typed.toStdString();
        EXPECT_EQ(answers.shown().size(), c.row ? 0 : 1);
        if (!c.row) {
            EXPECT_EQ(answers.lastText(), messages::MessageService::instance().GetText("Y6.Qv.Kovin.00100"));
        }
    }
}

TEST_F(InitFind, RefusedCharactersAndCancelLeaveEverythingAsItWas) {
    frmInitFind::setDriver([&](frmInitFind &dlg) {
        auto *box = dlg.findChild<QLineEdit *>("txtInv");
        EXPECT_TRUE(box->text().isEmpty());  // empty at each load
        // Of the characters typed only a, b and c get through; the others are dropped one by one
        // without stopping the input.
        QTest::keyClicks(box, QStringLiteral("a#~?[b<>'|&,\"c"));
        EXPECT_EQ(box->text(), QStringLiteral("abc"));
        EXPECT_FALSE(dlg.findChild<QPushButton *>("cmdRefInv")->isVisible());
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOkCancel_1"), Qt::LeftButton);
    });
    frmInitFind::instance().showModal(&g);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_FALSE(frmInitFind::instance().isVisible());
}

TEST_F(InitFind, CallerNamesTheColumnsAndTheListOutlivesTheDialog) {
    // With the search limited to column 0, "A01" is not found although column 1 holds it, while
    // "3" matches the id in row 3.
    frmInitFind::instance().setVoucherList(&g, {0});
    EXPECT_EQ(frmInitFind::instance().findRow("A01"), 0);
    EXPECT_EQ(frmInitFind::instance().findRow("3"), 3);
    EXPECT_TRUE(find("4"));
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(frmInitFind::instance().voucherList(), &g);
    {
        // This list is destroyed at the end of the block while it is still the dialog's current
        // one, so the search that follows must not reach into it.
        controls::VouchList gone;
        frmInitFind::instance().setVoucherList(&gone);
    }
    EXPECT_EQ(frmInitFind::instance().findRow("A01"), 0);  // a destroyed list is not searched
}

} // namespace

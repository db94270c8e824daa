// The voucher form on the price-adjustment service, as a clerk uses it: the toolbar's keys, the
// boxes at either end, the template list, preview and output.
#include "ScriptedAnswers.h"
#include "TestUi.h"
#include "TallowFixture.h"
#include "ZipEntry.h"

#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "reports/GridPrintService.h"
#include "voucherform/VoucherFormHost.h"
#include "voucherform/ctlVoucher.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallowtest;
using messages::ScriptedResponder;

namespace {

// Each test drives one open voucher window through real key presses and reads the outcome back
// from the voucher's head, its grid, the message boxes and the database. SetUp opens the window
// and gives the grid the focus. After that, press restores activation and focus before each key,
// so a test can go on after a box or dialog. ScriptedResponder stands in for the person answering
// the boxes and records their texts, so tests clear it before a step whose messages they count.
class VoucherForm : public Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        // The harness's service is moved into the form here, so Harness::SetUp must have run first
        // and tests must reach the service through the form afterwards.
        form = std::make_unique<voucherform::VoucherFormHost>(std::move(service), login, conn, QStringLiteral("22"));
        QString error;
        ASSERT_TRUE(form->Open(error)) << error.toStdString();
        form->show();
        form->activateWindow();
        // Focus and shortcuts work only in the active window, so the test waits for activation
        // instead of assuming that show() was enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->voucher()->grid()->setFocus();
    }
    // A key pressed in the lines, the form active again after a box or a dialog.
    void press(QKeyCombination key) {
        // A closed box or dialog may leave the window inactive, and a key would then miss its
        // shortcut. A failed wait returns from this helper only; the calling test runs on and
        // fails at its next check.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->voucher()->grid()->setFocus();
        QTest::keyClick(form->voucher()->grid(), key.key(), key.keyboardModifiers());
    }
    QString code() const { return form->voucher()->headerText(QStringLiteral("cCode")); }

    std::unique_ptr<voucherform::VoucherFormHost> form;
};

TEST_F(VoucherForm, OpensOnTheLastVoucherAndWalksByKeys) {
    EXPECT_EQ(form->windowTitle(), msg("Y6.Qv.DORVEL.08474"));
    EXPECT_EQ(code(), "0000000005");
    EXPECT_EQ(form->voucher()->rowCount(), 2);
    EXPECT_EQ(form->voucher()->grid()->TextMatrix(1, 3), "钢板");
    ScriptedResponder answers;
    press(Qt::Key_PageDown);
    // At the last voucher a further step forward gives a message and leaves the voucher where it
    // was.
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08606"));
    EXPECT_EQ(code(), "0000000005");
    press(Qt::Key_PageUp);
    // The code of the voucher before 0000000005 holds a quote and the LIKE wildcards % and _, so
    // walking over it also covers keys that are awkward in SQL. It also shows that the walk does
    // not follow the plain character order of the codes, where a letter would come after the
    // digits.
    EXPECT_EQ(code(), "O'Neil 50%_a");
    press(Qt::CTRL | Qt::Key_Home);
    EXPECT_EQ(code(), "0000000001");
    press(Qt::Key_PageUp);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08602"));
    EXPECT_EQ(code(), "0000000001");
    press(Qt::CTRL | Qt::Key_End);
    EXPECT_EQ(code(), "0000000005");
    // Two messages in all, one at each end: the moves that succeeded showed nothing.
    EXPECT_EQ(answers.shown().size(), 2);
}

TEST_F(VoucherForm, TheTemplateListSwitchesTheLayout) {
    QComboBox *list = form->templates();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(form->templateId(), 5101);
    EXPECT_EQ(form->voucher()->grid()->Cols(), 11);
    list->setFocus();
    // Down on a closed combo box selects the next entry at once, so the layout changes without the
    // list being opened.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form->templateId(), 5103);
    EXPECT_EQ(form->voucher()->grid()->Cols(), 3);
    EXPECT_EQ(form->voucher()->grid()->TextMatrix(2, 2), "10");  // the second line's adjustment
    // Switching the template changes the columns but stays on the same voucher.
    EXPECT_EQ(code(), "0000000005");
}

TEST_F(VoucherForm, PreviewAndOutputShowTheVoucherByThePrintTemplate) {
    int previews = 0;
    QObject::connect(form.get(), &voucherform::VoucherFormHost::previewShown, [&](QWidget *dlg) {
        ++previews;
        // The reject is queued so that it runs from the event loop and not inside the signal. With
        // dlg as its context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog *>(dlg)->reject(); });
    });
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    EXPECT_EQ(previews, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.xlsx"));
    // The chooser replaces the file dialog, which would otherwise wait for a person. It is static
    // and captures the local path by reference, so it has to be reset before the test ends.
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    ScriptedResponder answers;
    press(Qt::CTRL | Qt::Key_E);
    EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
    reports::GridPrintService::setFileChooser({});
    // An xlsx file is a zip archive, and the texts of its cells are looked up in this shared
    // string table rather than in the sheet itself.
    const QString strings = QString::fromUtf8(testzip::zipEntry(path, "xl/sharedStrings.xml"));
    for (const char *shown : {"价格调整单", "0000000005", "钢板", "毛巾", "计划价库", "调整金额"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(shown))) << shown;
    // This column belongs to the entry template alone, so its absence shows that the output
    // followed the print template and not the layout on screen.
    EXPECT_FALSE(strings.contains(QStringLiteral("规格型号"))) << "the entry template's column";
}

// Entering vouchers: the calendar closed up to February so that March is the costing month,
// P01 stocked in both price-valued warehouses, P02 priced without stock, P03 closed in March.
class VoucherEntry : public VoucherForm {
protected:
    void SetUp() override {
        using testdb::insert;
        // The base SetUp already opens the form, so the rows below are written behind an open
        // window. The tests therefore depend on the form reading them when a key needs them.
        VoucherForm::SetUp();
        c().execute("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iPeriod <= 2");
        c().execute("UPDATE Inventory SET cValueType = '计划价法' WHERE cInvCode = 'P01'");
        for (const char *inv : {"P02", "P03"}) insert(c(), "Inventory", {{"cInvCode", inv}, {"cInvName", inv}, {"cValueType", "计划价法"}});
        int g = 0;
        for (const char *inv : {"P01", "P02", "P03"})
            insert(c(), "InvCheckFree", {{"InvChkFreeGuid", QString::number(++g)}, {"cInvCode", inv}, {"fInvRCost", 2.5}});
        // Stock is 10 in warehouse 06 and 5 in 07, each at 2.5, which gives amounts of 25 and
        // 12.5. The quantities and amounts expected in the tests follow from these.
        for (const auto &[wh, qty] : {std::pair{"06", 10}, std::pair{"07", 5}})
            insert(c(), "Qv_Subsidiary", {{"cWhCode", wh}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 1}, {"cVouType", "10"},
                                          {"iAInQuantity", qty}, {"iAInPrice", qty * 2.5}});
        // A summary row for March is what makes P03 count as closed in that month.
        insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cInvCode", "P03"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
        // The last number taken is 5, so a new voucher proposes 0000000006.
        insert(c(), "VoucherNumberCounter", {{"CardNumber", "Qv51"}, {"cPrefix", ""}, {"iLast", 5}});
    }
    controls::SuperGrid *grid() const { return form->voucher()->grid(); }
    // Columns are found by key because their positions change with the template.
    int col(const char *key) const { return form->voucher()->columnOf(QString::fromLatin1(key)); }
    QString cell(int row, const char *key) const { return grid()->TextMatrix(row, col(key)); }
    // Types into a cell as a clerk does: Return opens the editor, Return commits.
    void type(int row, const char *key, const QString &text) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        grid()->setRow(row);
        grid()->setCol(col(key));
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return);
        // The editor exists only once Return has opened it. A cell that cannot be edited leaves
        // this null, and the assertion names its key.
        auto *ed = qobject_cast<QLineEdit *>(grid()->editorWidget());
        ASSERT_NE(ed, nullptr) << key;
        ed->selectAll();
        typeText(ed, text);
        QTest::keyClick(ed, Qt::Key_Return);
        // Lets events posted by the commit run before the caller reads the cells.
        QCoreApplication::processEvents();
    }
    // The shown lines as "item warehouse quantity price-after".
    QStringList lineSummary() const {
        // Quantity and price go through a number and back, so "30.00" reads as "30" and an empty
        // cell as "0". Row 0 is the heading and is skipped.
        QStringList out;
        for (int r = 1; r < grid()->Rows(); ++r)
            out << QStringList{cell(r, "cInvCode"), cell(r, "cUnitCode"), QString::number(cell(r, "iNum").toDouble()),
                               QString::number(cell(r, "iCJVACost").toDouble())}
                       .join(' ');
        return out;
    }
    // Gives the cell texts untouched, unlike lineSummary, so formatting counts in a comparison.
    QStringList column(const char *key) const {
        QStringList out;
        for (int r = 1; r < grid()->Rows(); ++r) out << cell(r, key);
        return out;
    }
};

TEST_F(VoucherEntry, AClerkAddsChecksSavesChangesCancelsAndDeletes) {
    ScriptedResponder answers;
    reference::ScriptedChooser chooser;
    press(Qt::CTRL | Qt::Key_N);
    // State 2 is a new voucher, 1 a stored one being changed and 0 one that is only shown; the
    // tests below tell by it whether a key took effect.
    ASSERT_EQ(form->voucher()->VoucherState(), 2) << answers.lastText().toStdString();
    EXPECT_EQ(code(), "0000000006") << "the rule's proposal";
    EXPECT_EQ(form->voucher()->headerText("dCJVDate"), "2024-03-15");
    EXPECT_EQ(c().scalar("SELECT iLast FROM VoucherNumberCounter WHERE CardNumber = 'Qv51'").toInt(), 5) << "proposed, not taken";
    type(1, "cInvCode", "P01");
    // One typed code filled two rows, so the next added line is row 3.
    EXPECT_EQ(column("cUnitCode"), (QStringList{"06", "07"})) << "one line per stocked warehouse";
    // several rows fit "P": the pick list of them; P02 has no stock: one zero line
    press(Qt::CTRL | Qt::Key_I);
    // The answer is set beforehand because the pick list opens while type is still committing the
    // cell.
    chooser.pick("P02");
    type(3, "cInvCode", "P");
    ASSERT_EQ(chooser.shown().size(), 1);
    // P03 is offered although it is closed in March: the list goes by the code typed, and the
    // refusal comes only after an item is entered.
    EXPECT_EQ(chooser.shown()[0].codes, (QStringList{"P01", "P02", "P03"}));
    EXPECT_EQ(column("cInvCode"), (QStringList{"P01", "P01", "P02"}));
    // refused: a second line of P01, an item closed in March, an unknown one
    press(Qt::CTRL | Qt::Key_I);
    answers.clear();
    // All three go into the same row, so a refused entry has to leave that row open for the next
    // one.
    for (const char *typed : {"P01", "P03", "X"}) type(4, "cInvCode", QString::fromLatin1(typed));
    ASSERT_EQ(answers.shown().size(), 3);
    EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Y671.0082"));
    EXPECT_EQ(answers.shown()[1].text, msg("Y6.Qv.Y671.0089"));
    EXPECT_EQ(answers.shown()[2].text, msg("Y6.Qv.DORVEL.02022"));
    grid()->setRow(4);
    press(Qt::CTRL | Qt::Key_Delete);
    // Three lines and the heading row remain once the refused line is gone.
    EXPECT_EQ(grid()->Rows(), 4);
    // the price after, then the check: the zero line has no amount after
    type(1, "iCJVACost", "3");
    // The amount after is 10 × 3 = 30, and the adjustment is 30 less the 10 × 2.5 = 25 before,
    // which is 5.
    EXPECT_EQ(cell(1, "iCJVAPrice"), "30.00");
    EXPECT_EQ(cell(1, "iCJVPrice"), "5.00");
    answers.clear();
    press(Qt::CTRL | Qt::Key_K);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Y671.0097"));
    grid()->setRow(3);
    press(Qt::CTRL | Qt::Key_Delete);
    press(Qt::CTRL | Qt::Key_K);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.VoucherForm.CheckPassed"));
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(form->voucher()->VoucherState(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(code(), "0000000006");
    EXPECT_FALSE(form->voucher()->headerText("cSysBarCode").isEmpty()) << "the bar code written";
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = (SELECT ID FROM CostJustVouch WHERE cCode = '0000000006')"), 2);

    // modify and save; modify and cancel: the stored voucher again
    press(Qt::CTRL | Qt::Key_M);
    type(2, "iCJVACost", "4");
    press(Qt::CTRL | Qt::Key_S);
    // Only the second line was raised to 4 while the first stays at 3, so the maximum shows that
    // the change was stored.
    EXPECT_EQ(c().scalar("SELECT MAX(s.iCJVACost) FROM CostJustVouchs s JOIN CostJustVouch h ON h.ID = s.ID WHERE h.cCode = '0000000006'").toDouble(), 4);
    press(Qt::CTRL | Qt::Key_M);
    type(2, "iCJVACost", "9");
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(form->voucher()->VoucherState(), 0);
    // The 9 typed before cancelling is gone, and the 4 saved earlier is back.
    EXPECT_EQ(column("iCJVACost"), (QStringList{"3", "4"}));

    // delete asks; No keeps it, Yes deletes and shows the last voucher
    answers.clear();
    // The answer must be queued before the key, since the box is shown and answered inside press.
    answers.answer(messages::AnswerNo);
    press(Qt::CTRL | Qt::Key_D);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.VoucherForm.ConfirmDelete"));
    EXPECT_EQ(testdb::count(c(), "CostJustVouch", "cCode = '0000000006'"), 1);
    answers.answer(messages::AnswerYes);
    press(Qt::CTRL | Qt::Key_D);
    EXPECT_EQ(testdb::count(c(), "CostJustVouch", "cCode = '0000000006'"), 0);
    EXPECT_EQ(code(), "0000000005");
}

TEST_F(VoucherEntry, APostedVoucherOrAClosedPeriodIsRefused) {
    ScriptedResponder answers;
    // The mark is written after the voucher was loaded, so a refusal cannot come from the head as
    // it was first shown.
    c().execute("UPDATE CostJustVouch SET cAccounter = '李四' WHERE ID = 5");
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_M, Qt::CTRL | Qt::Key_D}) press(key);
    EXPECT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08018"));
    EXPECT_EQ(form->voucher()->VoucherState(), 0);
    // With the flag cleared for each period, March is no longer the costing month and a new
    // voucher is refused.
    c().execute("UPDATE Dz_mend SET bFlag_Qv = 0");
    press(Qt::CTRL | Qt::Key_N);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.01422"));
    EXPECT_EQ(form->voucher()->VoucherState(), 0);
}

TEST_F(VoucherEntry, RefreshingTakesTheLinesFromStock) {
    ScriptedResponder answers;
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "r"}, {"cInvCode", "R01"}, {"fInvRCost", 2.5}});
    // the lines in a written order
    auto shown = [&] {
        // The order in which a refresh brings the lines is not part of the check, so both this
        // list and the saved one are sorted.
        QStringList out = lineSummary();
        out.sort();
        return out;
    };
    // Builds the stored lines of voucher 5 in the same format as lineSummary, so one expected list
    // serves for the screen and the database.
    auto saved = [&] {
        QStringList out;
        for (const auto &r : c().query("SELECT cInvCode, cUnitCode, iNum, iCJVACost FROM CostJustVouchs WHERE ID = 5").rows())
            out << QStringList{r[0].toString(), r[1].toString(), QString::number(r[2].toDouble()), QString::number(r[3].toDouble())}.join(' ');
        out.sort();
        return out;
    };
    // a shown voucher: its lines again from stock (R01 has none: a zero line), saved over the old ones
    press(Qt::Key_F5);
    // Refreshing a shown voucher puts it into editing; nothing is stored until Ctrl+S.
    ASSERT_EQ(form->voucher()->VoucherState(), 1) << answers.lastText().toStdString();
    const QStringList fromStock{"P01 06 10 3", "P01 07 5 3", "R01 06 0 3"};
    EXPECT_EQ(shown(), fromStock);
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(form->voucher()->VoucherState(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(saved(), fromStock);

    // while editing: the current line's item again from stock, at the price after typed on it
    testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", "06"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 2}, {"cVouType", "10"},
                                          {"iAInQuantity", 2}, {"iAInPrice", 5}});
    press(Qt::CTRL | Qt::Key_M);
    // The line is searched for because its row after the save is not fixed.
    int row = 1;
    while (row < grid()->Rows() && !(cell(row, "cInvCode") == "P01" && cell(row, "cUnitCode") == "07")) ++row;
    type(row, "iCJVACost", "4");
    grid()->setRow(row);
    press(Qt::Key_F5);
    // The price 4 was typed on the line of warehouse 07 but reaches the line of 06 too, because
    // the refresh works on the item. R01 is another item and keeps 3.
    const QStringList refreshed{"P01 06 12 4", "P01 07 5 4", "R01 06 0 3"};
    EXPECT_EQ(shown(), refreshed);
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(form->voucher()->VoucherState(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(saved(), refreshed);

    // a posted voucher is not refreshed
    c().execute("UPDATE CostJustVouch SET cAccounter = '李四' WHERE ID = 5");
    // Loads the voucher again so that the head on screen carries the posting mark.
    press(Qt::CTRL | Qt::Key_End);
    answers.clear();
    press(Qt::Key_F5);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Y671.0088"));
    EXPECT_EQ(form->voucher()->VoucherState(), 0);
    EXPECT_EQ(saved(), refreshed);
}

TEST_F(VoucherEntry, PostingShowsItsStepsAndLocksTheVoucher) {
    ScriptedResponder answers;
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "r"}, {"cInvCode", "R01"}, {"fInvRCost", 2.5}});
    QStringList shownInBar;
    // The status bar also signals an empty text when it is cleared; those are left out so that
    // first() and last() are real steps.
    QObject::connect(form->statusBar(), &QStatusBar::messageChanged, [&](const QString &m) {
        if (!m.isEmpty()) shownInBar << m;
    });
    // voucher 5's lines do not match the stock: refused, nothing posted
    press(Qt::Key_F9);
    // A heading followed by numbered reasons, here two, so both mismatches are reported in one
    // box.
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Y671.0083") + "\r\n1." + msg("Y6.Qv.Y671.0084") + "\r\n2." + msg("Y6.Qv.Y671.0085"));
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouType = '22'"), 0);
    // refreshed and saved; then another process changes it: refused again
    press(Qt::Key_F5);
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(form->voucher()->VoucherState(), 0) << answers.lastText().toStdString();
    {
        // A second connection changes the voucher and raises zkts while the form still holds the
        // values it loaded, which is what the next posting has to notice.
        auto other = d.connect();
        other->execute("UPDATE CostJustVouch SET cMemo = 'other', zkts = zkts + 1 WHERE ID = 5");
    }
    answers.clear();
    press(Qt::Key_F9);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Y671.00194"));
    // shown again, it posts: the steps in the bar, the marks on the head
    press(Qt::CTRL | Qt::Key_End);
    answers.clear();
    shownInBar.clear();
    press(Qt::Key_F9);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(form->voucher()->headerText("cAccounter"), "张三");
    // One row for each of the three lines, including R01 with its zero quantity.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouType = '22'"), 3);
    ASSERT_GE(shownInBar.size(), 3);
    // The first text reads step 0 of 10, so progress shows before a step is finished.
    EXPECT_EQ(shownInBar.first(), msg("Y6.Qv.VoucherForm.Posting").replace("{0}", "0").replace("{1}", "10"));
    EXPECT_EQ(shownInBar.last(), msg("Y6.Qv.VoucherForm.Posted"));
    EXPECT_EQ(lineSummary().size(), 3);
    // posted: no change, no delete
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_M, Qt::CTRL | Qt::Key_D}) press(key);
    EXPECT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08018"));
    EXPECT_EQ(form->voucher()->VoucherState(), 0);
}

TEST_F(VoucherEntry, ABatchFillsTheLinesOfANewVoucher) {
    ScriptedResponder answers;
    // the batch dialog answered with keys: the style chosen by Down, the inputs typed, Return
    auto batch = [&](int styleDowns, const std::vector<std::pair<const char *, QString>> &typed) {
        bool seen = false;
        // Ctrl+B does not return while the dialog is open, so the dialog has to be filled from a
        // timer started before the key. Timer and flag are locals captured by reference; both end
        // with this call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || dlg->objectName() != "BatchFill") return;
            // Stopped before any typing, so a later tick cannot fill the dialog a second time.
            poll.stop();
            seen = true;
            // Follows the widget used last, which also gets the closing Return; with no inputs
            // typed that is the style box.
            QWidget *last = dlg->findChild<QComboBox *>("Style");
            last->setFocus();
            for (int i = 0; i < styleDowns; ++i) QTest::keyClick(last, Qt::Key_Down);
            for (const auto &[name, text] : typed) {
                last = dlg->findChild<QLineEdit *>(name);
                last->setFocus();
                typeText(last, text);
            }
            QTest::keyClick(last, Qt::Key_Return);
        });
        poll.start(10);
        press(Qt::CTRL | Qt::Key_B);
        // Without this, a batch that never opened its dialog would pass unnoticed here.
        EXPECT_TRUE(seen);
    };
    auto shown = [&] { return lineSummary(); };
    press(Qt::CTRL | Qt::Key_N);
    ASSERT_EQ(form->voucher()->VoucherState(), 2) << answers.lastText().toStdString();
    // by rate over a code range: P02 has no stock (a zero line), P03 is closed in March (none)
    batch(2, {{"Rate", "1.2"}, {"CodeFrom", "P01"}, {"CodeTo", "P03"}});
    // The rate is applied to the price before: 2.5 × 1.2 = 3.
    EXPECT_EQ(shown(), (QStringList{"P01 06 10 3", "P01 07 5 3", "P02 06 0 3"}));
    // by a fixed price: the batch's lines replace the earlier ones
    batch(3, {{"Price", "4"}, {"CodeTo", "P01"}});
    // Ending the range at P01 also removes the P02 line of the first batch, so lines are replaced
    // and not merged.
    EXPECT_EQ(shown(), (QStringList{"P01 06 10 4", "P01 07 5 4"}));
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(form->voucher()->VoucherState(), 0) << answers.lastText().toStdString();
    EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM CostJustVouchs s JOIN CostJustVouch h ON h.ID = s.ID WHERE h.cCode = '0000000006' "
                         "AND s.iCJVACost = 4").toInt(),
              2);
    // a fixed price that is no number is refused; outside a new voucher there is no batch
    press(Qt::CTRL | Qt::Key_N);
    answers.clear();
    batch(3, {{"Price", "x"}});
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.VoucherForm.NotANumber"));
}

} // namespace

/*
 * Runs the year opening for 2026 through three front ends, the dialog, the entry object created by
 * class name and the command-line program, over one small account with two stocked items. The
 * dialog test reads button states, status panels and message boxes. The other two rely mostly on
 * return values, process output and the stored OpenAccFlag, which is 1 after an opening, 2 after
 * an adjusting one and 0 after a cancel. The fixture's login has to come first, because it fills
 * the shared module state that the dialog works from.
 */
#include "ScriptedAnswers.h"
#include "YearOpenFixture.h"

#include "controls/SmallControls.h"
#include "host/ComponentFactory.h"
#include "yearopen/clsInterface.h"
#include "yearopen/frmOpenAcc.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace yearopen;

namespace {

// An average key (10 for 100 left) and a first-in-first-out key whose layer the test may spoil.
class WindowTest : public YearOpenFixture {
protected:
    // The base SetUp creates the database and logs in, so it must run before any row is inserted.
    // Ledger row and layer of IF agree on ID 11, type 01, 5 March 2025 and 5 for 50 (unit cost
    // 10); the failure case depends on breaking that agreement.
    void SetUp() override {
        YearOpenFixture::SetUp();
        valued("A", "IA", "全月平均法");
        row("A", "IA", 3, "01", 10, 100, 0, 0);
        valued("F", "IF", "先进先出法");
        row("F", "IF", 3, "01", 5, 50, 0, 0, {{"ID", 11}});
        layer("IF", 11, "01", QDate(kOld, 3, 5), 5, 50);
    }
    QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(name); }
    QString state(QWidget &w) { return w.findChild<controls::StatusBar *>("Status")->PanelText(2); }
    // One digit per button in the order open, adjust, cancel, exit, 1 meaning enabled. A year not
    // yet opened gives 1101, since there is nothing to cancel; an opened or adjusted one gives
    // 0011.
    QString buttons(QWidget &w) {
        QString out;
        for (const char *b : {"cmdOpen", "cmdJustOpen", "cmdCancelAcc", "cmdExit"}) out += button(w, b)->isEnabled() ? '1' : '0';
        return out;
    }
};

// The dialog as a clerk uses it: each button, the progress it shows, the boxes it asks and tells.
TEST_F(WindowTest, TheButtonsRunTheYearAndTheBoxesSayHowItWent) {
    yearhinge::frmOpenAcc w;
    w.show();
    EXPECT_EQ(w.findChild<controls::StatusBar *>("Status")->PanelText(0), "帐套:(001)Demo");
    EXPECT_EQ(w.findChild<controls::StatusBar *>("Status")->PanelText(1), "年度:2026");
    EXPECT_EQ(state(w), "开账状态:未开账");
    EXPECT_EQ(buttons(w), "1101");
    EXPECT_TRUE(w.findChild<QLabel *>("lblCancel")->text().contains("不恢复"));
    QStringList steps;
    // Copied after the window exists and called from the wrapper, so the bar still moves while the
    // steps are recorded.
    const yearhinge::Progress shown = yearhinge::state().progress;
    yearhinge::state().progress = [&](int v, const QString &t) {
        steps << QString::number(v) + t;
        shown(v, t);
        // Checked at every progress call, so that no button, not even Exit, can be pressed during
        // a run.
        EXPECT_EQ(buttons(w), "0000");
    };

    {
        messages::ScriptedResponder boxes;
        QTest::mouseClick(button(w, "cmdOpen"), Qt::LeftButton);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.lastText(), "开账成功");
        EXPECT_EQ(boxes.shown().first().title, "开账提示");
    }
    EXPECT_TRUE(steps.contains("60开账进度:结转上年总账")) << steps.join('|').toStdString();
    EXPECT_EQ(steps.last(), "100开账完毕！");
    EXPECT_EQ(w.findChild<controls::ProgressBar *>("pbar")->Value(), 100);
    EXPECT_EQ(state(w), "开账状态:已开账");
    EXPECT_EQ(buttons(w), "0011");

    // the cancel asks first: No leaves the year opened, Yes cancels it without progress texts
    {
        messages::ScriptedResponder boxes;
        boxes.answer(messages::AnswerNo);
        QTest::mouseClick(button(w, "cmdCancelAcc"), Qt::LeftButton);
        EXPECT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(flag(), 1);
        // Drops the opening's steps, so the comparison below sees the cancel's alone.
        steps.clear();
        // Two answers, in order: Yes to the question, then OK to the box that reports the result.
        boxes.answer(messages::AnswerYes).answer(messages::AnswerOk);
        QTest::mouseClick(button(w, "cmdCancelAcc"), Qt::LeftButton);
        EXPECT_EQ(boxes.lastText(), "取消开账成功");
    }
    EXPECT_EQ(steps, QStringList({"0", "95", "100"}));
    EXPECT_EQ(state(w), "开账状态:未开账");
    EXPECT_EQ(buttons(w), "1101");

    // a failed open names its reason, resets the progress and leaves the year as it was
    c().execute("UPDATE Qv_Valuationass SET iIQuantity = 4");
    {
        // The layer now holds 4 while the ledger row still has 5, so the carry check refuses.
        messages::ScriptedResponder boxes;
        QTest::mouseClick(button(w, "cmdOpen"), Qt::LeftButton);
        EXPECT_TRUE(boxes.lastText().startsWith("开账失败:结转检查未通过")) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(w.findChild<controls::ProgressBar *>("pbar")->Value(), 0);
    EXPECT_EQ(state(w), "开账状态:未开账");
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = 2026"), 0);
    c().execute("UPDATE Qv_Valuationass SET iIQuantity = 5");

    {
        messages::ScriptedResponder boxes;
        QTest::mouseClick(button(w, "cmdJustOpen"), Qt::LeftButton);
        EXPECT_EQ(boxes.lastText(), "调整开账成功");
    }
    EXPECT_EQ(state(w), "开账状态:已调整开账");
    EXPECT_EQ(buttons(w), "0011");
}

// The entry a host creates by its class name shows the dialog modally until Exit.
TEST_F(WindowTest, TheEntryShowsTheDialogUntilExit) {
    std::unique_ptr<QObject> entry = host::ComponentFactory::instance().createOwned("Yearhinge.clsInterface");
    // The deleter does nothing because the fixture owns the connection; a real one would free it a
    // second time.
    QVariantList args{QVariant::fromValue<QObject *>(login.get()), QVariant::fromValue(db::ConnectionPtr(&c(), [](db::Connection *) {}))};
    host::ComponentFactory::invoke(entry.get(), "init", args);
    bool sawDialog = false;
    QTimer exit;
    QObject::connect(&exit, &QTimer::timeout, [&] {
        // The cast gives null while no modal dialog is up, so early ticks do nothing and a later
        // one finds it.
        if (auto *dlg = qobject_cast<yearhinge::frmOpenAcc *>(QApplication::activeModalWidget())) {
            sawDialog = true;
            QTest::mouseClick(dlg->findChild<QPushButton *>("cmdExit"), Qt::LeftButton);
        }
    });
    // Must start before ShowDlg, which blocks until the dialog closes; the ticks arrive through
    // the dialog's own event loop.
    exit.start(10);
    host::ComponentFactory::invoke(entry.get(), "ShowDlg");
    EXPECT_TRUE(sawDialog);

    // bOpenForJust: the snapshots and flag 2, no carry
    QVariantList err{QString()};
    EXPECT_TRUE(host::ComponentFactory::invoke(entry.get(), "bOpenForJust", err).toBool());
    EXPECT_EQ(flag(), 2);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = 2026"), 0);
    // One snapshot row for each of the two inventories, IA and IF, under the old year.
    EXPECT_EQ(count("Qv_HisInventory", "iYear = 2025"), 2);
}

// costing year-open: the password from standard input, a line per step, one line of refusal.
TEST_F(WindowTest, TheCommandLineOpensAdjustsAndCancels) {
    const auto run = [&](const QStringList &more, const QByteArray &password, QString *out, QString *err) {
        QProcess p;
        p.start(COSTING_CLI, QStringList{"year-open", "--db", d.url, "--year", "2026", "--user", "clerk"} + more);
        p.write(password + "\n");
        // Ends standard input after the password line, so the program cannot wait for more.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    EXPECT_EQ(run({}, "wrong", &out, &err), 1);
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_EQ(run({}, "pw", &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("60% 开账进度:结转上年总账\n")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("开账成功\n")) << out.toStdString();
    EXPECT_EQ(flag(), 1);
    // The year is still open from the run before, so this one is refused until the cancel below
    // clears the flag.
    EXPECT_EQ(run({}, "pw", &out, &err), 1);
    EXPECT_EQ(err, "costing year-open: 2026年已经开账或调整开账，请先取消开账。\n");
    EXPECT_EQ(run({"--cancel"}, "pw", &out, &err), 0) << err.toStdString();
    EXPECT_EQ(flag(), 0);
    EXPECT_EQ(run({"--adjust", "--account", "001"}, "pw", &out, &err), 0) << err.toStdString();
    EXPECT_EQ(flag(), 2);
    // The two options exclude each other: exit code 2, apart from the 1 of a refused run.
    EXPECT_EQ(run({"--adjust", "--cancel"}, "pw", &out, &err), 2);
}

} // namespace

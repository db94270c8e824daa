/*
 * Checks the message service both through real modal message boxes answered by key presses and
 * through a ScriptedResponder that answers from a prepared list. It then covers text look-ups by
 * key, language and group, and the captioning of a whole form. The service is a single instance
 * shared by the tests, so its language, its responder and its list of missing keys outlive a test.
 * The fixture puts the language back, responders take themselves out at the end of their scope,
 * and the test that provokes a missing key clears the list, because later tests require it to be
 * empty.
 */
#include "messages/MessageService.h"
#include "ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace messages;

namespace {

class Messages : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a test may switch the language freely
    // without the next one inheriting it.
    void TearDown() override { ms().setLanguage(QStringLiteral("zh-CN")); }
    static MessageService &ms() { return MessageService::instance(); }
};

// One row of the style table. A style is a sum of a button set, an icon and a default position:
// 291 is 35 + 256, which keeps the buttons and icon of 35 but moves the default from 6 to 7.
struct BoxCase {
    int style;
    // Ascending answer numbers rather than screen order, because runRealBox sorts what it
    // collects.
    QList<int> answers;  // buttons in order
    QMessageBox::Icon icon;
    int defaultAnswer;
    // The answer for Escape: 2 where the box offers it, 7 for the pair 6 and 7, and 1 when that is
    // the only button.
    int escapeAnswer;
};

// What the real box showed, and what it answered to one key.
struct Seen {
    QList<int> answers;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultAnswer = 0;
    QString title;
};

// Shows a real box and answers it with one key. ShowBox blocks until the box closes, so the work
// is queued beforehand and runs inside the box's own event loop. Capturing by reference holds for
// the same reason: this frame is still alive when the timer fires. If no message box is modal by
// then, nothing is pressed and seen keeps its initial values.
int runRealBox(int style, Qt::Key key, Seen &seen) {
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        for (QAbstractButton *b : box->buttons()) {
            // The answer number is what follows the first six characters of the button's object
            // name; a name without a number there would give 0 and fail the comparison.
            const int a = b->objectName().mid(6).toInt();
            seen.answers << a;
            if (b == box->defaultButton()) seen.defaultAnswer = a;
        }
        // Makes the comparison independent of the order in which the box lists its buttons.
        std::sort(seen.answers.begin(), seen.answers.end());
        // Comes last because the key closes the box; everything has to be read from it before.
        QTest::keyClick(box, key);
    });
    return MessageService::instance().ShowBox(QStringLiteral("测试"), style);
}

} // namespace

TEST_F(Messages, RealBoxesOfEveryStyleOfferTheirButtonsIconAndDefault) {
    using I = QMessageBox::Icon;
    // Compare 33 with 289 and 36 with 292: adding 256 changes only the default, from 1 to 2 and
    // from 6 to 7.
    const QList<BoxCase> cases = {
        {0, {1}, I::NoIcon, 1, 1},
        {1, {1, 2}, I::NoIcon, 1, 2},
        {4, {6, 7}, I::NoIcon, 6, 7},
        {16, {1}, I::Critical, 1, 1},
        {33, {1, 2}, I::Question, 1, 2},
        {35, {2, 6, 7}, I::Question, 6, 2},
        {36, {6, 7}, I::Question, 6, 7},
        {48, {1}, I::Warning, 1, 1},
        {64, {1}, I::Information, 1, 1},
        {68, {6, 7}, I::Information, 6, 7},
        {289, {1, 2}, I::Question, 2, 2},
        {291, {2, 6, 7}, I::Question, 7, 2},
        {292, {6, 7}, I::Question, 7, 7},
    };
    // A responder left in place would answer instead of the key, so the loop must not start with
    // one.
    ASSERT_FALSE(ms().hasResponder());
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.style);
        Seen esc;
        EXPECT_EQ(runRealBox(c.style, Qt::Key_Escape, esc), c.escapeAnswer);
        EXPECT_EQ(esc.answers, c.answers);
        EXPECT_EQ(esc.icon, c.icon);
        EXPECT_EQ(esc.defaultAnswer, c.defaultAnswer);
        EXPECT_EQ(esc.title, QStringLiteral("存货核算"));
        // Return presses the default button, so this second box confirms by its answer what the
        // first one only reported through defaultButton().
        Seen enter;
        EXPECT_EQ(runRealBox(c.style, Qt::Key_Return, enter), c.defaultAnswer);
    }
}

TEST_F(Messages, ScriptedResponderAnswersInOrderThenWithTheDefault) {
    ScriptedResponder r;
    // Answers are used first in, first out, one for each box.
    r.answer(AnswerCancel).answer(AnswerNo);
    EXPECT_EQ(ms().ShowBox(QStringLiteral("a"), 289, QStringLiteral("标题")), AnswerCancel);
    int answer = 0;
    // This overload hands the answer back through its last argument instead of returning it.
    ms().ShowBox(QStringLiteral("b"), 35, QString(), 0, 0, answer);
    EXPECT_EQ(answer, AnswerNo);
    // Script used up: each box takes its default button.
    const QList<std::pair<int, int>> defaults = {{0, 1}, {1, 1}, {4, 6}, {35, 6}, {36, 6}, {48, 1}, {68, 6},
                                                 {289, 2}, {291, 7}, {292, 7}};
    for (const auto &[style, expected] : defaults) EXPECT_EQ(ms().ShowBox(QStringLiteral("d"), style), expected) << style;

    // Two scripted boxes and ten defaulted ones make twelve. It is an ASSERT because the indexing
    // below needs the entries to exist.
    ASSERT_EQ(r.shown().size(), 2 + defaults.size());
    EXPECT_EQ(r.shown()[0].text, QStringLiteral("a"));
    EXPECT_EQ(r.shown()[0].style, 289);
    EXPECT_EQ(r.shown()[0].title, QStringLiteral("标题"));
    EXPECT_EQ(r.shown()[1].title, QStringLiteral("存货核算"));  // no title: the module's caption
    EXPECT_EQ(r.shown()[1].answer, AnswerNo);
    EXPECT_TRUE(r.misfits().isEmpty());

    // An answer the box cannot give is reported; the box, really shown, can only be escaped.
    r.answer(AnswerYes);
    // Style 48 offers only OK, so the scripted Yes cannot be pressed; the box is escaped, which
    // yields AnswerOk, and the mismatch lands in misfits().
    EXPECT_EQ(ms().ShowBox(QStringLiteral("仅确定"), 48), AnswerOk);
    EXPECT_EQ(r.misfits().size(), 1);
}

TEST_F(Messages, ScriptedAnswersGoThroughAShownModalBox) {
    ScriptedResponder r;
    r.answer(AnswerNo);
    QString seenText, seenButtons;
    // runs inside the box's own event loop, before the scripted press
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seenText = box->text();
            for (QAbstractButton *b : box->buttons()) seenButtons += b->text() + QLatin1Char('|');
        }
    });
    EXPECT_EQ(ms().ShowBox(QStringLiteral("保存吗？"), 291), AnswerNo);
    EXPECT_EQ(seenText, QStringLiteral("保存吗？"));
    // One bar is added for each button, so three bars mean three buttons, without tying the test
    // to their captions.
    EXPECT_EQ(seenButtons.count(QLatin1Char('|')), 3);
    // The box must be gone once ShowBox has returned, or it would keep blocking the windows behind
    // it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A responder takes over when it is constructed and gives way to the previous one when destroyed,
// so responders must be destroyed in reverse order, as nested scopes do.
TEST_F(Messages, NestedRespondersHandBackToTheOneBefore) {
    {
        ScriptedResponder outer;
        outer.answer(AnswerNo);
        {
            ScriptedResponder inner;
            inner.answer(AnswerCancel);
            EXPECT_EQ(ms().ShowBox(QStringLiteral("a"), 3), AnswerCancel);
        }
        // Without a responder the next ShowBox would open a box that nobody answers, and the run
        // would hang.
        ASSERT_TRUE(ms().hasResponder());
        EXPECT_EQ(ms().ShowBox(QStringLiteral("b"), 3), AnswerNo);
        // Only "b" is recorded here: the box answered by the inner responder does not reach the
        // outer one.
        ASSERT_EQ(outer.shown().size(), 1);
        EXPECT_EQ(outer.lastText(), QStringLiteral("b"));
    }
    EXPECT_FALSE(ms().hasResponder());
}

TEST_F(Messages, TextsWithArgumentsFillEachPlaceholderOnce) {
    EXPECT_EQ(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Y671.00315"), {QStringLiteral("2024"), QStringLiteral("0")}),
              QStringLiteral("2024年度已结账，不能修改；最早未结账的年度为0。"));
    // An argument that itself looks like a placeholder (a condition text, say) stays as given.
    EXPECT_EQ(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Y671.00315"), {QStringLiteral("{1}"), QStringLiteral("x")}),
              QStringLiteral("{1}年度已结账，不能修改；最早未结账的年度为x。"));
    // Too few arguments: the rest of the placeholders remain visible.
    EXPECT_EQ(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02021039"), {}),
              ms().GetText(QStringLiteral("Y6.Qv.DORVEL.APP.02021039")));
    EXPECT_TRUE(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02021039"), {QStringLiteral("7")})
                    .contains(QStringLiteral("第7期")));
}

TEST_F(Messages, KeysIgnoreCaseAndUnknownKeysAreReported) {
    EXPECT_EQ(ms().GetText(QStringLiteral("y6.qv.dorvel.00156")), ms().GetText(QStringLiteral("Y6.Qv.DORVEL.00156")));
    // An unknown key comes back as its own text, so the gap is visible on screen, and it is also
    // noted in missingKeys().
    EXPECT_EQ(ms().GetText(QStringLiteral("Y6.Qv.NoSuch.1")), QStringLiteral("Y6.Qv.NoSuch.1"));
    EXPECT_TRUE(ms().missingKeys().contains(QStringLiteral("Y6.Qv.NoSuch.1")));
    // The list belongs to the shared instance, and the group and form tests expect it to be empty.
    ms().clearMissingKeys();
}

TEST_F(Messages, NamedLanguagesFallBackToSimplifiedChinese) {
    EXPECT_EQ(ms().GetTextByLang(QStringLiteral("Y6.Qv.Kovin.00500"), QStringLiteral("en-US")), QStringLiteral("Total"));
    EXPECT_EQ(ms().GetTextByLang(QStringLiteral("Y6.Qv.Kovin.00500"), QStringLiteral("zh-TW")), QStringLiteral("合計"));
    // A key the language lacks, and a language without a catalogue.
    EXPECT_EQ(ms().GetTextByLang(QStringLiteral("Y6.Qv.DORVEL.00156"), QStringLiteral("en-US")),
              ms().GetText(QStringLiteral("Y6.Qv.DORVEL.00156")));
    EXPECT_EQ(ms().GetTextByLang(QStringLiteral("Y6.Qv.Kovin.00500"), QStringLiteral("fr-FR")), QStringLiteral("合计"));
    // Naming a language for a single look-up leaves the current language as it was.
    EXPECT_EQ(ms().language(), QStringLiteral("zh-CN"));

    // The underscore spelling is accepted and stored with a hyphen; LangHelper reports the same
    // current language.
    ms().setLanguage(QStringLiteral("en_US"));
    EXPECT_EQ(ms().language(), QStringLiteral("en-US"));
    EXPECT_EQ(LangHelper().GetLocalID(), QStringLiteral("en-US"));
    EXPECT_EQ(ms().titleFontName(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(ms().titleFontSize(), 12);
    ms().setLanguage(QStringLiteral("zh-CN"));
    EXPECT_EQ(ms().titleFontName(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(ms().titleFontSize(), 14);
}

TEST_F(Messages, GroupLookUpsRoundTrip) {
    // GetGroupText goes from the stored entry to its display text and GroupEntry goes back, so
    // stored data stays independent of the language.
    const QString heading = QStringLiteral("Qv.Heading"), term = QStringLiteral("Qv.Term");
    const QString bill = QStringLiteral("Qv.BillforVch"), billEntry = QStringLiteral("采购入库单(暂估记账)");
    for (const QString &lang : {QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("en-US")}) {
        SCOPED_TRACE(lang.toStdString());
        ms().setLanguage(lang);
        // Heading: display → code, and a code given back as it is.
        const QString shown = ms().GetGroupText(heading, QStringLiteral("运费科目"));
        EXPECT_EQ(ms().GroupEntry(heading, shown), QStringLiteral("运费科目"));
        EXPECT_EQ(ms().GroupEntry(heading, QStringLiteral("运费科目")), QStringLiteral("运费科目"));
        // Term: "明细" round-trips; grade numbers are no terms and pass unchanged.
        EXPECT_EQ(ms().GroupEntry(term, ms().GetGroupText(term, QStringLiteral("明细"))), QStringLiteral("明细"));
        for (const char *g : {"1", "2", "9"}) EXPECT_EQ(ms().GroupEntry(term, QString::fromLatin1(g)), QString::fromLatin1(g));
        // An empty term is read as the total.
        EXPECT_EQ(ms().GetGroupText(term, QString()), ms().GetGroupText(term, QStringLiteral("合计")));
        // Document names come back in their Chinese wording whatever language shows them.
        EXPECT_EQ(ms().GroupEntry(bill, ms().GetGroupText(bill, billEntry)), billEntry);
        // The English wording is recognised under each of the three languages, not only while
        // English is current.
        EXPECT_EQ(ms().GroupEntry(bill, QStringLiteral("Purchase receipt (provisional)")), billEntry);
    }
    ms().setLanguage(QStringLiteral("en-US"));
    EXPECT_EQ(ms().GetGroupText(heading, QStringLiteral("存货科目")), QStringLiteral("Inventory accounts"));
    // Another group does not answer for the English display of a document name.
    EXPECT_EQ(ms().GroupEntry(term, QStringLiteral("Purchase receipt (provisional)")), QStringLiteral("Purchase receipt (provisional)"));
    // Entries without a text: the caller's default, else the entry itself.
    EXPECT_EQ(ms().GetGroupText(QStringLiteral("Qv.VchType"), QStringLiteral("出口发票"), QStringLiteral("Export invoice")),
              QStringLiteral("Export invoice"));
    // With no default given the entry itself is returned, and, as the next check shows, this does
    // not count as a missing key.
    EXPECT_EQ(ms().GetGroupText(QStringLiteral("Qv.Field"), QStringLiteral("存货编码")), QStringLiteral("存货编码"));
    EXPECT_TRUE(ms().missingKeys().isEmpty());
}

TEST_F(Messages, FormResourcesCaptionNamedControlsOnly) {
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("frmTest"));
    auto *lbl = new QLabel(QStringLiteral("as loaded"), &dlg);
    lbl->setObjectName(QStringLiteral("lblA"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto *frame = new QGroupBox(QStringLiteral("frame"), &dlg);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *chk = new QCheckBox(QStringLiteral("keep me"), frame);
    chk->setObjectName(QStringLiteral("chkKeep"));
    auto *unnamed = new QLabel(QStringLiteral("unnamed"), &dlg);
    auto *save = new QAction(QStringLiteral("save"), &dlg);
    save->setObjectName(QStringLiteral("actSave"));

    // The form's object name becomes part of the key, so renaming a form or control cuts it off
    // from its texts.
    const QString prefix = QStringLiteral("Y6.Qv.kovin.") + LangHelper().GetFormName(&dlg);
    EXPECT_EQ(prefix, QStringLiteral("Y6.Qv.kovin.frmTest"));
    // The five are the window title, the label, the button, the group box and the action. The
    // check box has a name but no text, and the last label has no name, so both keep their
    // captions.
    EXPECT_EQ(ms().ApplyFormResource(&dlg, prefix), 5);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("测试窗口"));
    EXPECT_EQ(lbl->text(), QStringLiteral("仓库"));
    EXPECT_EQ(ok->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(frame->title(), QStringLiteral("条件"));
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_EQ(chk->text(), QStringLiteral("keep me"));
    EXPECT_EQ(unnamed->text(), QStringLiteral("unnamed"));

    // Another language, a prefix spelt with another case and a trailing dot.
    ms().setLanguage(QStringLiteral("en-US"));
    ms().ApplyFormResource(&dlg, QStringLiteral("Y6.Qv.KOVIN.frmTest."));
    // The label already carried the Chinese caption, so a form can be captioned again after a
    // language change.
    EXPECT_EQ(lbl->text(), QStringLiteral("Warehouse"));
    EXPECT_EQ(ok->text(), QStringLiteral("确定(&O)"));  // no English text: the Chinese one
    EXPECT_TRUE(ms().missingKeys().isEmpty());
    // A null form is accepted and counts as nothing captioned.
    EXPECT_EQ(ms().ApplyFormResource(nullptr, prefix), 0);
}

// Windows create the log by class name and call its Unload by name.
TEST_F(Messages, ResLogIsCreatedAndUnloadedByName) {
    // newInstance() gives null unless the constructor is marked Q_INVOKABLE, so this fails if that
    // mark is dropped.
    std::unique_ptr<QObject> log(ResLog::staticMetaObject.newInstance());
    ASSERT_TRUE(log);
    // Likewise invokeMethod() finds only slots and invokable methods and returns false for others.
    EXPECT_TRUE(QMetaObject::invokeMethod(log.get(), "Unload"));
}

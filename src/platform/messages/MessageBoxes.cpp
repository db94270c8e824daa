// The members of MessageService and its helpers that need widgets: boxes, window captions, the
// bell. Compiled into the UI library, so the engine and the command line link no Qt Widgets.
#include "messages/MessageService.h"

#include "host/SysInfo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace messages {

namespace {

// AnswerOk has no case of its own: it and every value outside the three cases above get the OK
// caption key.
QString buttonKey(int answer) {
    switch (answer) {
    case AnswerCancel: return QStringLiteral("Y6.Qv.Button.Cancel");
    case AnswerYes: return QStringLiteral("Y6.Qv.Button.Yes");
    case AnswerNo: return QStringLiteral("Y6.Qv.Button.No");
    default: return QStringLiteral("Y6.Qv.Button.OK");
    }
}

// The role lets Qt place a button by the platform's convention, so the order on screen may differ
// from the order in which layOutBox adds the buttons.
QMessageBox::ButtonRole buttonRole(int answer) {
    switch (answer) {
    case AnswerCancel: return QMessageBox::RejectRole;
    case AnswerYes: return QMessageBox::YesRole;
    case AnswerNo: return QMessageBox::NoRole;
    default: return QMessageBox::AcceptRole;
    }
}

// The cast gives null both for an application without widgets and when no application object
// exists yet, so either case stays silent.
void beepIfWidgets() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

// The comma expression registers the beeper as a side effect of initialising this constant, before
// anything calls into the service. The value is true whatever setBeeper does.
const bool beeperInstalled = (host::OsFacilities::setBeeper(&beepIfWidgets), true);

} // namespace

// The box as a person sees it; a responder may show this same box.
void giveActivationBack(QWidget *before) {
    // Null means that no window was active before. Any other pointer is used as it is, so the
    // window must still exist.
    if (!before) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(before);
#else
    before->activateWindow();
#endif
}

// The returned hash holds plain pointers to buttons that the box owns, so it is of use only while
// the box lives. Style 292 is 4 + 32 + 256: Yes and No, the question icon, and No as both default
// and Escape answer.
QHash<QAbstractButton *, int> layOutBox(QMessageBox &box, const QString &text, int style, const QString &caption) {
    const MessageService &ms = MessageService::instance();
    const BoxButtons spec = boxButtons(style);
    box.setWindowTitle(caption);
    box.setText(text);
    // The icon is compared as a whole field, not bit by bit, because 48 (warning) is made of the
    // same bits as 16 and 32. For style 36 the mask leaves 32.
    switch (style & 0x70) {
    case IconError: box.setIcon(QMessageBox::Critical); break;
    case IconQuestion: box.setIcon(QMessageBox::Question); break;
    case IconWarning: box.setIcon(QMessageBox::Warning); break;
    case IconInfo: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QHash<QAbstractButton *, int> answerOf;
    for (int a : spec.answers) {
        QPushButton *b = box.addButton(ms.GetText(buttonKey(a)), buttonRole(a));
        // The name carries the answer number, for example "answer6" for Yes, so a button can be
        // found whatever language its caption is in.
        b->setObjectName(QStringLiteral("answer%1").arg(a));
        answerOf.insert(b, a);
        if (a == spec.defaultAnswer) box.setDefaultButton(b);
        if (a == spec.escapeAnswer) box.setEscapeButton(b);
    }
    return answerOf;
}

int MessageService::ShowBox(const QString &text, int style, const QString &title, QWidget *parent) {
    const QString caption = title.isEmpty() ? GetText(QStringLiteral("Y6.Qv.Caption")) : title;
    // The responder gets the resolved caption but the parent as given, which may be null. Its
    // answer is returned unchecked.
    if (responder_) return responder_(text, style, caption, parent);

    QMessageBox box(parent ? parent : QApplication::activeWindow());
    const QHash<QAbstractButton *, int> answerOf = layOutBox(box, text, style, caption);
    box.exec();
    // A clicked button that is not in the hash, or none at all, counts as the Escape answer.
    return answerOf.value(box.clickedButton(), boxButtons(style).escapeAnswer);
}

void MessageService::ShowBox(const QString &text, int style, const QString &title, int, int, int &answer) {
    answer = ShowBox(text, style, title, nullptr);
}

int MessageService::ApplyFormResource(QWidget *window, const QString &prefix) const {
    if (!window) return 0;
    QString base = prefix;
    while (base.endsWith(QLatin1Char('.'))) base.chop(1);
    int applied = 0;
    // Looks up through findWithFallback and not GetText, so controls without a key do not fill
    // missingKeys(). It counts a hit before the kind of widget is known; the last branch of the
    // loop takes the count back.
    auto textOf = [&](const QString &name, QString &out) {
        if (name.isEmpty()) return false;
        const Entry *e = findWithFallback(language_, base + QLatin1Char('.') + name);
        if (!e) return false;
        out = e->text;
        ++applied;
        return true;
    };
    QString t;
    if (const Entry *e = findWithFallback(language_, base)) {
        window->setWindowTitle(e->text);
        ++applied;
    }
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!textOf(w->objectName(), t)) continue;
        // The order of the tests matters. A tab page is recognised by its grandparent, since
        // QTabWidget keeps its pages in an inner stacked widget; a page that is itself a group box
        // gets its own title instead.
        if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(t);
        else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(t);
        else if (auto *m = qobject_cast<QMenu *>(w)) m->setTitle(t);
        else if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
                 tabs && tabs->indexOf(w) >= 0)
            tabs->setTabText(tabs->indexOf(w), t);
        else if (w->isWindow()) w->setWindowTitle(t);
        else --applied;  // a control without a caption
    }
    // Actions are no widgets, so the search above does not return them.
    const auto actions = window->findChildren<QAction *>();
    for (QAction *a : actions)
        if (textOf(a->objectName(), t)) a->setText(t);
    return applied;
}

void MessageService::Beep() const { beepIfWidgets(); }

QString LangHelper::GetFormName(const QWidget *window) const {
    if (!window) return {};
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

} // namespace messages

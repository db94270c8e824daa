/*
 * Builds the year-opening dialog and drives its runs. The constructor lays out the controls,
 * registers the dialog as the receiver of progress in the module state, then fills the status bar.
 * A button click goes through runCommand, which starts the matching run, reports the result and
 * has RefreshState read the year-opening flag again, so the buttons follow the stored flag and not
 * the run's return value. The third status panel is shared: it shows progress during a run and the
 * opening state otherwise.
 */
#include "yearopen/frmOpenAcc.h"

#include "controls/SmallControls.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearRuns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace yearhinge {

namespace {

using messages::text;

// The values index the done and failed message arrays in runCommand, so their order must match
// there.
enum Command { CmdOpen, CmdJust, CmdCancel };

controls::ZkLabel *explanation(QWidget *parent, const char *name, const char *key) {
    auto *l = new controls::ZkLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setText(text(key));
    return l;
}

controls::ZkCommandButton *commandButton(QWidget *parent, const char *name, const char *key) {
    auto *b = new controls::ZkCommandButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCaption(text(key));
    return b;
}

} // namespace

frmOpenAcc::frmOpenAcc(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpenAcc"));
    setWindowTitle(text("Y6.Qv.YearOpen.Caption"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ZkFrame1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *lblIntr = explanation(frame, "lblIntr", "Y6.Qv.YearOpen.Intro");
    lblOpen_ = explanation(frame, "lblOpen", "Y6.Qv.YearOpen.ExplainOpen");
    lblJust_ = explanation(frame, "lblJust", "Y6.Qv.YearOpen.ExplainJust");
    lblCancel_ = explanation(frame, "lblCancel", "Y6.Qv.YearOpen.ExplainCancel");
    auto *frameLayout = new QVBoxLayout(frame);
    for (QWidget *w : {static_cast<QWidget *>(lblIntr), static_cast<QWidget *>(lblOpen_), static_cast<QWidget *>(lblJust_),
                       static_cast<QWidget *>(lblCancel_)})
        frameLayout->addWidget(w);

    cmdOpen_ = commandButton(this, "cmdOpen", "Y6.Qv.YearOpen.Open");
    cmdJustOpen_ = commandButton(this, "cmdJustOpen", "Y6.Qv.YearOpen.Just");
    cmdCancelAcc_ = commandButton(this, "cmdCancelAcc", "Y6.Qv.YearOpen.Cancel");
    cmdExit_ = commandButton(this, "cmdExit", "Y6.Qv.YearOpen.Exit");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QWidget *b : {cmdOpen_, cmdJustOpen_, cmdCancelAcc_, cmdExit_}) buttons->addWidget(b);

    pbar_ = new controls::ProgressBar(this);
    pbar_->setObjectName(QStringLiteral("pbar"));
    pbar_->setValue(0);
    status_ = new controls::StatusBar(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->addWidget(pbar_);
    layout->addWidget(status_);

    connect(cmdOpen_, &QPushButton::clicked, this, [this] { runCommand(CmdOpen); });
    connect(cmdJustOpen_, &QPushButton::clicked, this, [this] { runCommand(CmdJust); });
    connect(cmdCancelAcc_, &QPushButton::clicked, this, [this] { runCommand(CmdCancel); });
    connect(cmdExit_, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    // The callback holds a bare pointer to this dialog, and the state has one slot for it: a
    // second dialog would take over the progress of the first.
    state().progress = [this](int value, const QString &info) { DoPBar(value, info); };
    Form_Load();
}

// Without this, a run started after the dialog is gone would call into a destroyed object.
frmOpenAcc::~frmOpenAcc() { state().progress = nullptr; }

void frmOpenAcc::Form_Load() {
    status_->setPanelCount(3);
    // Widths are shared out from at least 540: there the panels get 180, 93 and 267. The 87 taken
    // from the year panel goes to the last one, which carries the longer state and progress texts.
    const int w = qMax(width(), 540);
    status_->setPanelWidth(0, w / 3);
    status_->setPanelWidth(1, w / 3 - 87);
    status_->setPanelWidth(2, w / 3 + 87);
    QString acc, accName;
    if (state().mLogin) {
        acc = state().mLogin->cAcc_Id();
        accName = state().mLogin->cAccName();
    }
    status_->setPanelText(0, text("Y6.Qv.YearOpen.Account", {acc, accName}));
    status_->setPanelText(1, text("Y6.Qv.YearOpen.Year", {QString::number(state().mNewYear)}));
    RefreshState();
}

// A flag that cannot be read offers nothing but Exit and says why.
void frmOpenAcc::RefreshState() {
    // -1 stands for a flag that could not be read: it matches none of the conditions below, so the
    // three run buttons stay disabled.
    int flag = -1;
    QString failure;
    try {
        flag = ReadOpenAccFlag();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    // Open and adjust-open need flag 0, cancel needs a flag above 0, so cancel is never offered
    // together with the other two. With flag 2, for example, only cancel and Exit are enabled, and
    // the state text is the adjust-open one.
    cmdOpen_->setEnabled(flag == 0);
    cmdJustOpen_->setEnabled(flag == 0);
    cmdCancelAcc_->setEnabled(flag > 0);
    cmdExit_->setEnabled(true);
    const QString stateText = flag < 0 ? failure
        : flag == 0                    ? text("Y6.Qv.YearOpen.State.Closed")
        : flag == 1                    ? text("Y6.Qv.YearOpen.State.Open")
                                       : text("Y6.Qv.YearOpen.State.Just");
    status_->setPanelText(2, text("Y6.Qv.YearOpen.State", {stateText}));
}

void frmOpenAcc::runCommand(int which) {
    auto &ms = messages::MessageService::instance();
    const QString title = text("Y6.Qv.YearOpen.Title");
    // the cancel removes the new year's rows: asked first
    if (which == CmdCancel
        && ms.ShowBox(text("Y6.Qv.YearOpen.CancelConfirm", {QString::number(state().mNewYear)}), messages::YesNo | messages::IconQuestion | 256,
                      title, this)
               != messages::AnswerYes)
        return;
    // Exit is disabled as well, so no button can start a second run or close the dialog until
    // RefreshState sets them again.
    for (QWidget *b : {cmdOpen_, cmdJustOpen_, cmdCancelAcc_, cmdExit_}) b->setEnabled(false);
    QString err;
    bool ok = false;
    static const char *const done[] = {"Y6.Qv.YearOpen.OpenOk", "Y6.Qv.YearOpen.JustOk", "Y6.Qv.YearOpen.CancelOk"};
    static const char *const failed[] = {"Y6.Qv.YearOpen.OpenFailed", "Y6.Qv.YearOpen.JustFailed", "Y6.Qv.YearOpen.CancelFailed"};
    if (which == CmdOpen) ok = OpenAcc(err);
    else if (which == CmdJust) ok = OpenForJust(err);
    else ok = CancelAcc(err);
    if (ok) {
        ms.ShowBox(text(done[which]), messages::IconInfo, title, this);
    } else {
        // The run's reason is appended directly to the failure text, so any separator has to come
        // from that text or from err.
        ms.ShowBox(text(failed[which]) + err, messages::IconInfo, title, this);
        // Resets the bar and, through the empty default info, clears the last progress text. After
        // a success the bar keeps the last value reported.
        DoPBar(0);
    }
    // Needed after both outcomes: it enables Exit again and replaces the progress text in the
    // third panel with the state.
    RefreshState();
}

void frmOpenAcc::DoPBar(int value, const QString &info) {
    pbar_->setValue(value);
    status_->setPanelText(2, info);
    pbar_->repaint();
    status_->repaint();
}

// Unloading the log component is optional: an exception from creating or calling it is swallowed
// so that the dialog still closes.
void frmOpenAcc::cmdExit_Click() {
    try {
        std::unique_ptr<QObject> log = host::ComponentFactory::instance().createOwned(QStringLiteral("MultiLangPkg.ResLog"));
        host::ComponentFactory::invoke(log.get(), QStringLiteral("Unload"));
    } catch (...) {
    }
    accept();
}

} // namespace yearhinge

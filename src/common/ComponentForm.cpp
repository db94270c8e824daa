/*
 * Carries a window of the component from construction to its last close. The constructor enters it
 * in a registry shared by the whole component, the first show or loadNow loads it, and both
 * closeEvent and done pass through QueryClose and then runUnload before Qt's own handling. The
 * flags loaded_ and unloaded_ keep a stage from repeating and decide which windows the registry
 * walks count, on which lock release and the caption search rely.
 */
#include "common/ComponentForm.h"

#include "host/ComponentFactory.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "host/HostBusiness.h"
#include "host/SysInfo.h"
#include "messages/MessageService.h"

#include <QCloseEvent>
#include <QPointer>

namespace ledgerwick {

namespace {

QList<QPointer<ComponentForm>> &registry() {
    static QList<QPointer<ComponentForm>> forms;
    return forms;
}

} // namespace

ComponentForm::ComponentForm(const QString &className, QWidget *parent) : QDialog(parent) {
    setObjectName(className);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *mgr = new QObject(this);
    mgr->setObjectName(QStringLiteral("ZkFrmCaptionMgr"));
    captionMgr_ = mgr;
    registry().append(this);
}

ComponentForm::~ComponentForm() {
    // The first sweep drops this window while a pointer to it still compares equal, the second
    // drops entries whose window is already gone.
    registry().removeAll(QPointer<ComponentForm>(this));
    registry().removeAll(QPointer<ComponentForm>());
}

QString ComponentForm::Caption() const { return captionMgr_->property("Caption").toString(); }

void ComponentForm::SetCaption(const QString &caption) {
    captionMgr_->setProperty("Caption", caption);
    setWindowTitle(caption);
}

QList<ComponentForm *> ComponentForm::LoadedForms() {
    QList<ComponentForm *> out;
    // A window is listed from construction until its unload begins, so one not yet loaded appears
    // too; LockHeldByOpenForm leaves those out by testing loaded_.
    for (const QPointer<ComponentForm> &f : registry())
        if (f && !f->unloaded_) out << f.data();
    return out;
}

bool ComponentForm::LockHeldByOpenForm(const QString &taskId) {
    for (ComponentForm *f : LoadedForms())
        if (f->loaded_ && f->heldLocks_.contains(taskId)) return true;
    return false;
}

void ComponentForm::runLoad() {
    if (loaded_) return;
    // Set before Form_Load, so that a show event raised inside it does not load the window again.
    loaded_ = true;
    Form_Load();
}

bool ComponentForm::runUnload() {
    if (unloaded_ || !loaded_) {
        unloaded_ = true;
        return true;
    }
    // Set before Form_Unload, so that a lock released there no longer finds this window among its
    // holders in LockHeldByOpenForm.
    unloaded_ = true;
    try {
        Form_Unload();
    } catch (const std::exception &e) {
        // the user learns why, and the window stays with what it holds
        unloaded_ = false;
        ShowErrorBox(e, this);
        return false;
    }
    // the language package's resources go with every window; a failure there is not the window's
    try {
        auto log = host::ComponentFactory::instance().createOwned(QStringLiteral("MultiLangPkg.ResLog"));
        host::ComponentFactory::invoke(log.get(), QStringLiteral("Unload"));
    } catch (...) {
    }
    return true;
}

bool ComponentForm::event(QEvent *e) {
    if (e->type() != QEvent::Close) return QDialog::event(e);
    bool handled = false;
    if (!RunFramed(this, [&] { handled = QDialog::event(e); })) {
        // An ignored close event leaves the window open, and handled tells Qt that the event needs
        // no further treatment.
        e->ignore();
        handled = true;
    }
    // a close refused after the user chose to drop the work asks again next time
    if (!e->isAccepted()) dropAnswered_ = false;
    return handled;
}

void ComponentForm::showEvent(QShowEvent *e) {
    runLoad();
    QDialog::showEvent(e);
}

bool ComponentForm::QueryClose() {
    if (unloaded_ || !loaded_ || dropAnswered_ || !hasUnsavedWork()) return true;
    using namespace messages;
    if (!canSaveWork()) {
        // Cancel is the default: Enter keeps the work
        if (ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.Close.DropWork")), OkCancel | IconQuestion | DefaultButton2,
                         Caption(), this) != AnswerOk)
            return false;
        discardUnsavedWork();
        dropAnswered_ = true;
        return true;
    }
    // The third button, Cancel, is the default here, so Enter keeps the window and its work.
    switch (ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.Close.SaveWork")), YesNoCancel | IconQuestion | DefaultButton3,
                         Caption(), this)) {
    case AnswerYes: return saveUnsavedWork();
    case AnswerNo:
        discardUnsavedWork();
        dropAnswered_ = true;
        return true;
    default: return false;
    }
}

void ComponentForm::closeEvent(QCloseEvent *e) {
    if (!QueryClose()) {
        e->ignore();
        return;
    }
    if (!runUnload()) {
        dropAnswered_ = false;
        e->ignore();
        return;
    }
    // For a visible dialog Qt's handler calls reject, which arrives in done; unloaded_ is set by
    // then, so QueryClose and runUnload answer True at once.
    QDialog::closeEvent(e);
}

void ComponentForm::done(int r) {
    if (!QueryClose()) return;
    if (!runUnload()) {
        dropAnswered_ = false;
        return;
    }
    QDialog::done(r);
}

bool FindOpenFormByCaption(const QString &caption) {
    for (ComponentForm *f : ComponentForm::LoadedForms()) {
        if (f->Caption() == caption) {
            f->raise();
            f->activateWindow();
            return true;
        }
    }
    return false;
}

// Removes each character of strDrop wherever it occurs: with "-" a key "ab-cd" becomes "abcd".
QString NewGuidKey(const QString &strDrop) {
    QString key = host::OsFacilities::NewGuid();
    for (const QChar ch : strDrop) key.remove(ch);
    return key;
}

// The host may swap the window, so form is a reference: it then points to the replacement, or is
// null when that is no ComponentForm. After the modal branch form must not be used, because exec
// deletes a dialog that has WA_DeleteOnClose.
void ShowInHostFrame(ComponentForm *&form, bool modelessWithoutHost) {
    QString key = NewGuidKey();
    if (session().gBusiness) {
        QWidget *window = form;
        std::shared_ptr<host::FormEnv> env = session().gBusiness->CreateFormEnv(key, window);
        if (window != form) form = qobject_cast<ComponentForm *>(window);
        window = form;
        session().gBusiness->ShowForm(window, QStringLiteral("Qv"), key, false, true, env);
        // the frame may have brought an open copy to the front instead
        if (window != form) form = qobject_cast<ComponentForm *>(window);
        return;
    }
    if (modelessWithoutHost) {
        form->show();
        return;
    }
    form->exec();
}

} // namespace ledgerwick

// Base of the component's windows: the caption manager every window carries, the load and
// unload handlers, and the list of loaded windows that the dispatcher walks.
#pragma once

#include "common/CommandFrame.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

namespace ledgerwick {

class ComponentForm : public QDialog {
    Q_OBJECT
    // read by the host frame: a window with a key is shown once per desk
    Q_PROPERTY(QString instanceKey READ InstanceKey)
public:
    explicit ComponentForm(const QString &className, QWidget *parent = nullptr);
    ~ComponentForm() override;

    // The caption held by the window's caption manager ZkFrmCaptionMgr.
    QString Caption() const;
    void SetCaption(const QString &caption);

    bool isLoaded() const { return loaded_ && !unloaded_; }
    // Loaded windows of the component, oldest first.
    static QList<ComponentForm *> LoadedForms();

    // Empty: the window may be open several times; else the host frame keeps one window per key.
    virtual QString InstanceKey() const { return {}; }

    // The function lock this window holds while it is open and releases when it unloads.
    void HoldLock(const QString &taskId) { heldLocks_ << taskId; }
    // True when an open window other than those unloading holds the lock: releasing it then
    // waits for that window.
    static bool LockHeldByOpenForm(const QString &taskId);

    // Asked before every close (the frame's button, Escape, the Exit command, the host closing
    // the tab) of a window that holds unsaved work: save, discard or stay. True when the window
    // may go; nothing is saved or dropped without the user's answer.
    bool QueryClose();

protected:
    // Work a close would lose: rows not yet saved, lines not yet made into vouchers.
    virtual bool hasUnsavedWork() { return false; }
    // False for work that has no save: the question then only offers to drop it or stay.
    virtual bool canSaveWork() const { return true; }
    // Saves the work; false when it could not (the window has said why), and the window stays.
    virtual bool saveUnsavedWork() { return true; }
    // Drops what the window holds unsaved before it unloads (an open cell editor, say).
    virtual void discardUnsavedWork() {}

    // Loads the window before it shows, for windows that are filled first.
    void loadNow() { runLoad(); }
    virtual void Form_Load() {}
    // Raising here keeps the window open: the error is shown and the close is refused.
    virtual void Form_Unload() {}

    // A close request (the frame's button, Escape, the host closing the tab) runs the window's
    // exit command inside the command frame: when it fails, the window stays open.
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    void runLoad();
    // Runs Form_Unload; an error it raises is shown and the window stays loaded (false).
    bool runUnload();
    QObject *captionMgr_ = nullptr;
    QStringList heldLocks_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool dropAnswered_ = false;  // the user chose to drop the work: the close goes on unasked
};

// Walks the loaded windows; the first whose caption manager holds `caption` is brought to the
// front and True comes back.
bool FindOpenFormByCaption(const QString &caption);

// A new key for a window shown in the host frame.
QString NewGuidKey(const QString &strDrop = {});

// Shows a window in the host's frame when there is a host business object, else by itself:
// modal, or modeless when `modelessWithoutHost`.
void ShowInHostFrame(ComponentForm *&form, bool modelessWithoutHost = false);

} // namespace ledgerwick

// Stands in for the host's business object (window frame and command runner) and for the
// interface through which the host starts a module's entry class.
#pragma once

#include "host/HostLogin.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace host {

// The desktop host's window frame: it takes a module window under a caption. A frame that lists
// its windows lets ShowForm keep one window per instance key (see kInstanceKeyProperty).
class FrameHost {
public:
    virtual ~FrameHost() = default;
    virtual void addWindow(QWidget *window, const QString &caption) = 0;
    // The module windows the frame holds now.
    virtual QList<QWidget *> frameWindows() const { return {}; }
    // Brings a window the frame holds to the front.
    virtual void bringToFront(QWidget *) {}
};

// A window that exists once per desk names itself with this property (for example its class and
// kind); ShowForm then brings the frame's window of that key to the front instead of a second
// copy. Windows without it may be shown any number of times.
inline constexpr char kInstanceKeyProperty[] = "instanceKey";

// What CreateFormEnv hands out and ShowForm takes back.
struct FormEnv {
    QString key;
    QPointer<QWidget> window;
};

class HostBusiness : public QObject {
    Q_OBJECT
public:
    explicit HostBusiness(std::shared_ptr<HostLogin> login = {}, FrameHost *frame = nullptr, QObject *parent = nullptr);

    std::shared_ptr<HostLogin> GetVBclsLogin() const { return login_; }
    void setLogin(std::shared_ptr<HostLogin> login) { login_ = std::move(login); }
    FrameHost *frame() const { return frame_; }
    void setFrame(FrameHost *frame) { frame_ = frame; }

    // A frame environment for the window under the key (the window comes back unchanged).
    std::shared_ptr<FormEnv> CreateFormEnv(QString &key, QWidget *&window);
    // Shows the window in the host's frame; without a frame it shows by itself, modally, and
    // returns when it has closed. When the frame holds the window already, or another window of
    // the same instance key, that one comes to the front, `window` is set to it and a new copy
    // is discarded unshown.
    bool ShowForm(QWidget *&window, const QString &module, QString &key, bool reserved1, bool reserved2,
                  std::shared_ptr<FormEnv> &env);

    // Runs "ID:…&&&Name:…&&&SubSysID:…&&&AuthID:…&&&CmdLine:…" through the runner the desk installs.
    using CommandRunner = std::function<bool(const QString &id, const QString &name, const QString &authId,
                                             const QString &cmdLine)>;
    void setCommandRunner(CommandRunner r) { runner_ = std::move(r); }
    Q_INVOKABLE bool RunCommand(const QString &cmdLine);

private:
    QWidget *openCopy(QWidget *window) const;

    std::shared_ptr<HostLogin> login_;
    FrameHost *frame_ = nullptr;
    CommandRunner runner_;
};

// The entry the host calls on a module's facade, in this order: business setter, login, one
// call per menu command, log-off.
class ILoginable {
public:
    virtual ~ILoginable() = default;
    virtual void setBusiness(std::shared_ptr<HostBusiness> business) = 0;
    virtual std::shared_ptr<HostBusiness> business() const = 0;
    virtual bool ILoginable_Login() = 0;
    virtual QObject *ILoginable_CallFunction(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId,
                                             const QString &cCmdLine) = 0;
    virtual bool ILoginable_LogOff() = 0;
};

} // namespace host

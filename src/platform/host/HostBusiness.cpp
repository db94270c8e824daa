/*
 * Shows module windows and passes command lines to the installed runner. With a frame, ShowForm
 * asks openCopy for a window to reuse before adding the new one. Without a frame it blocks,
 * through the dialog's own loop or a local one that CloseWatcher ends.
 */
#include "host/HostBusiness.h"

#include "host/ComponentFactory.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>

namespace host {

namespace {

// Ends a local loop when the watched window closes or goes away.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget *w, QEventLoop &loop) : loop_(loop) {
        w->installEventFilter(this);
        // A window deleted without a close event must end the loop too.
        connect(w, &QObject::destroyed, &loop_, &QEventLoop::quit);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        // Hide counts as well, since hiding a window sends no Close event.
        if (e->type() == QEvent::Close || e->type() == QEvent::Hide) loop_.quit();
        return false;
    }

private:
    QEventLoop &loop_;
};

// The business object needs widgets, so the UI library registers it, not the factory itself.
const bool registered = [] {
    // Runs during static initialisation, so the class is known as soon as its library is loaded.
    ComponentFactory::instance().registerClass(QStringLiteral("ZkPortalProxy.Business"),
                                               []() -> QObject * { return new HostBusiness; });
    return true;
}();

} // namespace

HostBusiness::HostBusiness(std::shared_ptr<HostLogin> login, FrameHost *frame, QObject *parent)
    : QObject(parent), login_(std::move(login)), frame_(frame) {}

std::shared_ptr<FormEnv> HostBusiness::CreateFormEnv(QString &key, QWidget *&window) {
    auto env = std::make_shared<FormEnv>();
    env->key = key;
    env->window = window;
    return env;
}

bool HostBusiness::ShowForm(QWidget *&window, const QString &, QString &key, bool, bool, std::shared_ptr<FormEnv> &env) {
    if (!window) return false;
    if (env) {
        env->key = key;
        env->window = window;
    }
    if (frame_) {
        if (QWidget *open = openCopy(window)) {
            if (open != window) {
                // never shown, so never loaded: it has nothing to unload
                window->hide();
                window->deleteLater();
                window = open;
                // The environment must follow the swap, as the window it named is about to be
                // deleted.
                if (env) env->window = open;
            }
            frame_->bringToFront(open);
            return true;
        }
        frame_->addWindow(window, window->windowTitle());
        return true;
    }
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        dlg->exec();
        return true;
    }
    window->setWindowModality(Qt::ApplicationModal);
    // The window may delete itself on closing; the guard then turns null and is not touched again.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    CloseWatcher watch(window, loop);
    window->show();
    // A window already closed during show would never end the loop, because a quit before exec has
    // no effect.
    if (guard && guard->isVisible()) loop.exec();
    if (guard) guard->removeEventFilter(&watch);
    return true;
}

QWidget *HostBusiness::openCopy(QWidget *window) const {
    const QList<QWidget *> open = frame_->frameWindows();
    // Checked before the key, so a window without a key is still recognised when shown again.
    if (open.contains(window)) return window;
    const QString key = window->property(kInstanceKeyProperty).toString();
    if (key.isEmpty()) return nullptr;
    for (QWidget *w : open)
        if (w && w->property(kInstanceKeyProperty).toString() == key) return w;
    return nullptr;
}

bool HostBusiness::RunCommand(const QString &cmdLine) {
    QHash<QString, QString> parts;
    for (const QString &p : cmdLine.split(QStringLiteral("&&&"))) {
        // Only the first colon separates, so "CmdLine:a:b" gives "cmdline" the value "a:b". Pieces
        // without a name are dropped, and a repeated name keeps its last value.
        const int colon = p.indexOf(QLatin1Char(':'));
        if (colon > 0) parts.insert(p.left(colon).trimmed().toLower(), p.mid(colon + 1));
    }
    if (!runner_ || parts.value(QStringLiteral("id")).isEmpty()) return false;
    return runner_(parts.value(QStringLiteral("id")), parts.value(QStringLiteral("name")),
                   parts.value(QStringLiteral("authid")), parts.value(QStringLiteral("cmdline")));
}

} // namespace host

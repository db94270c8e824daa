/*
 * Caption holders enter a shared registry when made and leave it when destroyed, which is how find
 * reaches a window by its caption. The status bar keeps its own list of labels, grown and shrunk
 * at the end, so a panel's index stays the same while it exists.
 */
#include "controls/SmallControls.h"

#include <QWidget>

namespace controls {

namespace {
QList<ZkFrmCaption *> &captionRegistry() {
    static QList<ZkFrmCaption *> r;
    return r;
}
} // namespace

ZkFrmCaption::ZkFrmCaption(QWidget *window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("ZkFrmCaptionMgr"));
    // Starts from the title the window has now; later title changes made directly on the window
    // are not picked up.
    if (window) caption_ = window->windowTitle();
    captionRegistry() << this;
}

ZkFrmCaption::~ZkFrmCaption() { captionRegistry().removeAll(this); }

void ZkFrmCaption::setCaption(const QString &text) {
    caption_ = text;
    if (window_) window_->setWindowTitle(text);
    emit CaptionChanged(text);
}

QList<ZkFrmCaption *> ZkFrmCaption::all() { return captionRegistry(); }

ZkFrmCaption *ZkFrmCaption::find(const QString &caption) {
    for (ZkFrmCaption *c : captionRegistry())
        if (c->Caption() == caption && c->window()) return c;
    return nullptr;
}

void StatusBar::setPanelCount(int n) {
    while (panels_.size() > n) {
        QLabel *l = panels_.takeLast();
        removeWidget(l);
        l->deleteLater();
    }
    while (panels_.size() < n) {
        auto *l = new QLabel(this);
        // Object names count from 1 while indexes count from 0: index 0 is Panel1.
        l->setObjectName(QStringLiteral("Panel%1").arg(panels_.size() + 1));
        addPermanentWidget(l);
        panels_ << l;
    }
}

QString StatusBar::PanelText(int i) const { return i >= 0 && i < panels_.size() ? panels_[i]->text() : QString(); }

void StatusBar::setPanelText(int i, const QString &text) {
    // Writing past the end adds the panels in between: index 3 with two panels makes four. A
    // negative index does nothing.
    if (i >= panels_.size()) setPanelCount(i + 1);
    if (i >= 0) panels_[i]->setText(text);
}

void StatusBar::setPanelWidth(int i, int width) {
    if (i >= 0 && i < panels_.size()) panels_[i]->setMinimumWidth(width);
}

} // namespace controls

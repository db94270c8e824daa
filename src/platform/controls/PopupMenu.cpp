/*
 * Entries are kept in one flat list, each with the name of its menu, and Show builds a fresh QMenu
 * from those that match. Changes to entries therefore appear the next time the menu is shown, not
 * in one already open. A pick is sent on as Click with the entry's name.
 */
#include "controls/PopupMenu.h"

#include "controls/Twips.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace controls {

PopupMenu::PopupMenu(QObject *parent) : QObject(parent) {}

QMenu *PopupMenu::shown() const { return shown_.data(); }

int PopupMenu::find(const QString &name) const {
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void PopupMenu::addEntry(const QString &menuName, const QString &entryName, const QString &caption) {
    const int i = find(entryName);
    if (i >= 0) {
        // Entry names are unique across all menus: adding a known name moves it to the given menu
        // and recaptions it, while its place in the list and its enabled state stay.
        entries_[i].menu = menuName;
        entries_[i].caption = caption;
        return;
    }
    entries_.push_back(Entry{menuName, entryName, caption, true});
}

void PopupMenu::setEnabled(const QString &entryName, bool on) {
    const int i = find(entryName);
    if (i >= 0) entries_[i].enabled = on;
}

bool PopupMenu::Enabled(const QString &entryName) const {
    const int i = find(entryName);
    return i >= 0 && entries_[i].enabled;
}

QMenu *PopupMenu::Show(const QString &menuName, QWidget *control, int xTwips, int yTwips) {
    // Only one menu is up at a time.
    if (shown_) shown_->close();
    auto *menu = new QMenu(window_ ? window_.data() : control);
    // Closing deletes the menu, and the guarded pointer shown_ then turns null by itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(menuName);
    for (const Entry &e : entries_) {
        if (e.menu.compare(menuName, Qt::CaseInsensitive) != 0) continue;
        QAction *a = menu->addAction(e.caption);
        a->setObjectName(e.name);
        a->setEnabled(e.enabled);
        const QString name = e.name;
        connect(a, &QAction::triggered, this, [this, name] {
            // Click takes a reference, so a handler gets a copy to change and the stored name
            // stays as it was.
            QString picked = name;
            emit Click(picked);
        });
    }
    shown_ = menu;
    QPoint at(xTwips / kTwipsPerPixel, yTwips / kTwipsPerPixel);
    if (control) at = control->mapToGlobal(at);
    menu->popup(at);
    return menu;
}

} // namespace controls

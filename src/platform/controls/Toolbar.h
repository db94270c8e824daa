// Stands in for the desktop's plain toolbar (buttons and button menus addressed by key) and the
// suite's configurable toolbar wrapper that builds the plain toolbar from a toolbar definition,
// mirrors it in its own styled bar and reports clicks by key.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace controls {

class ToolButton;

// One entry of a button's drop-down menu.
class ButtonMenu : public QObject {
    Q_OBJECT
public:
    ButtonMenu(ToolButton *parent, const QString &key, QAction *action);
    QString Key() const { return key_; }
    QString Text() const;
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);
    ToolButton *Parent() const;
    QAction *action() const { return action_; }

private:
    QString key_;
    QAction *action_;
};

class ToolButton : public QObject {
    Q_OBJECT
public:
    ToolButton(QObject *parent, const QString &key, QAction *action);
    QString Key() const { return key_; }
    QString Caption() const;
    void setCaption(const QString &text);
    bool Enabled() const;
    void setEnabled(bool on);
    // Greyed, the reason is the button's tooltip: a person learns what has to happen first.
    void setEnabled(bool on, const QString &whyNot);
    QString ToolTip() const;
    bool Visible() const;
    void setVisible(bool on);
    // 1 pressed, 0 released (toggle buttons).
    int Value() const;
    void setValue(int v);
    QVariant Tag() const { return tag_; }
    void setTag(const QVariant &t) { tag_ = t; }

    // Menu keys compare without regard to case.
    ButtonMenu *Menu(const QString &key) const;
    QList<ButtonMenu *> ButtonMenus() const { return menus_; }
    ButtonMenu *addMenu(const QString &key, const QString &text);
    QAction *action() const { return action_; }
    QMenu *menu() const { return menu_; }

private:
    QString key_;
    QAction *action_;
    QMenu *menu_ = nullptr;
    QList<ButtonMenu *> menus_;
    QVariant tag_;
};

class PlainToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit PlainToolbar(QWidget *parent = nullptr);

    // The tool button widget of each key carries the key as its object name.
    ToolButton *AddButton(const QString &key, const QString &caption, bool toggle = false);
    ToolButton *AddButtonMenu(const QString &buttonKey, const QString &menuKey, const QString &text);
    // Keys compare exactly, with case; nullptr for an unknown key.
    ToolButton *Button(const QString &key) const;
    QList<ToolButton *> Buttons() const { return buttons_; }
    int Count() const { return buttons_.size(); }
    void ClearButtons();

    // Runs a button or a menu entry as a click would (disabled ones do nothing).
    bool clickButton(const QString &key);
    bool clickMenu(const QString &buttonKey, const QString &menuKey);

signals:
    void ButtonClick(controls::ToolButton *button);
    void ButtonMenuClick(controls::ButtonMenu *entry);
    void changed();

private:
    QList<ToolButton *> buttons_;
};

// Button definitions per toolbar id, as the suite keeps them.
struct ToolbarItem {
    QString key;
    bool toggle = false;
    QStringList menuKeys;
    bool hidden = false;
};
QList<ToolbarItem> toolbarDefinition(const QString &toolbarId);

class ZkToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ZkToolbar(QWidget *parent = nullptr);
    ~ZkToolbar() override;

    // Builds the plain toolbar's buttons from the definition of toolbarId; connection and login
    // come back as they were given (the caller stores them back). False for an unknown id.
    bool InitToolbar(PlainToolbar *bar, std::shared_ptr<db::Connection> &conn, std::shared_ptr<QObject> &login,
                     const QString &toolbarId, const QString &module, QVariantMap &dictionary);

    // The host business object, kept until set to nothing.
    void setBusiness(std::shared_ptr<void> business) { business_ = std::move(business); }
    std::shared_ptr<void> Business() const { return business_; }

    // Mirrors the plain toolbar's buttons into this bar.
    void LoadButtons(PlainToolbar *bar);
    void RefreshState();  // enabled / visible / pressed from the plain toolbar
    void RefreshView();   // rebuilds the mirror
    // 1: captions beside the icons; 2: captions only.
    void SetDisplayMode(int mode);
    int displayMode() const { return mode_; }
    QString toolbarId() const { return toolbarId_; }
    QString module() const { return module_; }
    QToolBar *bar() const { return bar_; }
    // The window's voucher cards by the text of their CardIndex, and the window they are in.
    void SetVoucherCards(const QVariantMap &cards, QWidget *window) {
        cards_ = cards;
        cardsWindow_ = window;
    }
    QVariantMap voucherCards() const { return cards_; }
    QWidget *voucherCardsWindow() const { return cardsWindow_; }

signals:
    // kind 0 button, 1 menu entry.
    void Click(int kind, const QString &buttonKey, const QString &menuKey);

private:
    QToolBar *bar_;
    QPointer<PlainToolbar> source_;
    QHash<QString, QAction *> mirror_;
    std::shared_ptr<void> business_;
    QString toolbarId_, module_;
    int mode_ = 1;
    QVariantMap cards_;
    QPointer<QWidget> cardsWindow_;

    // ---- a combo hosted by a button ----
    // A button whose Tag holds a QComboBox shows a copy of that combo in its place (named by the
    // button's key); a pick there is reported as a change of the item: kind 2, key, text, index.
signals:
    void ItemChange(int kind, const QString &key, const QString &text, int index);

private:
    void hostCombos();
};

} // namespace controls

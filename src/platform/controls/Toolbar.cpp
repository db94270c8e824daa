/*
 * Builds a window's toolbar from short definition texts and shows it a second time as a mirror
 * bar. All button state lives in QAction objects; the small wrapper classes only read and write
 * them. InitToolbar fills a PlainToolbar from the definition and hands it to LoadButtons, which
 * rebuilds the mirror. After that a change to a plain button's action reaches its mirrored action
 * through the changed signal and RefreshState, while buttons added or removed later need
 * RefreshView. Clicks on the mirror come out as Click or ItemChange, not as the plain bar's
 * ButtonClick.
 */
#include "controls/Toolbar.h"

#include "messages/MessageService.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace controls {

// ---------------------------------------------------------------------------------------------

ButtonMenu::ButtonMenu(ToolButton *parent, const QString &key, QAction *action)
    : QObject(parent), key_(key), action_(action) {}
QString ButtonMenu::Text() const { return action_->text(); }
bool ButtonMenu::Enabled() const { return action_->isEnabled(); }
void ButtonMenu::setEnabled(bool on) { action_->setEnabled(on); }
bool ButtonMenu::Visible() const { return action_->isVisible(); }
void ButtonMenu::setVisible(bool on) { action_->setVisible(on); }
// The cast rests on the constructor, which takes a ToolButton as the parent.
ToolButton *ButtonMenu::Parent() const { return static_cast<ToolButton *>(parent()); }

ToolButton::ToolButton(QObject *parent, const QString &key, QAction *action) : QObject(parent), key_(key), action_(action) {}
QString ToolButton::Caption() const { return action_->text(); }
void ToolButton::setCaption(const QString &text) { action_->setText(text); }
bool ToolButton::Enabled() const { return action_->isEnabled(); }
void ToolButton::setEnabled(bool on) { action_->setEnabled(on); }
// whyNot counts only when on is false; enabling drops the reason given before. Example:
// setEnabled(false, "no rows") shows that text as the tooltip, and a later setEnabled(true, "no
// rows") clears it.
void ToolButton::setEnabled(bool on, const QString &whyNot) {
    action_->setToolTip(on ? QString() : whyNot);  // an empty tooltip shows the caption again
    action_->setEnabled(on);
}
QString ToolButton::ToolTip() const { return action_->toolTip(); }
bool ToolButton::Visible() const { return action_->isVisible(); }
void ToolButton::setVisible(bool on) { action_->setVisible(on); }
// A button that is not a toggle reads 0 whatever was last set, since setValue ignores it.
int ToolButton::Value() const { return action_->isCheckable() && action_->isChecked() ? 1 : 0; }
void ToolButton::setValue(int v) {
    // Any value but 1 releases the toggle. setChecked raises toggled and changed but not
    // triggered, so setting the value from code raises no ButtonClick.
    if (action_->isCheckable()) action_->setChecked(v == 1);
}

// Ignores case, unlike PlainToolbar::Button, which needs the key exactly as it was added.
ButtonMenu *ToolButton::Menu(const QString &key) const {
    for (ButtonMenu *m : menus_)
        if (m->Key().compare(key, Qt::CaseInsensitive) == 0) return m;
    return nullptr;
}

// The menu is made with the first entry, so a button without entries has none.
ButtonMenu *ToolButton::addMenu(const QString &key, const QString &text) {
    if (!menu_) {
        menu_ = new QMenu;
        menu_->setObjectName(key_ + QStringLiteral("Menu"));
        action_->setMenu(menu_);
        // QAction::setMenu takes no ownership and the menu has no parent, so its life is tied to
        // the action here.
        connect(action_, &QObject::destroyed, menu_, &QObject::deleteLater);
    }
    QAction *a = menu_->addAction(text);
    a->setObjectName(key);
    auto *m = new ButtonMenu(this, key, a);
    menus_ << m;
    return m;
}

// ---------------------------------------------------------------------------------------------

PlainToolbar::PlainToolbar(QWidget *parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("Toolbar1"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

// Keys are unique on a bar: for a key already present the existing button comes back, its caption
// and toggle state untouched.
ToolButton *PlainToolbar::AddButton(const QString &key, const QString &caption, bool toggle) {
    if (Button(key)) return Button(key);
    QAction *a = addAction(caption);
    a->setObjectName(key);
    a->setCheckable(toggle);
    auto *b = new ToolButton(this, key, a);
    buttons_ << b;
    // The widget the bar made for the action gets the key too, so a search by object name finds
    // the widget as well as the action.
    if (QWidget *w = widgetForAction(a)) w->setObjectName(key);
    connect(a, &QAction::triggered, this, [this, b] { emit ButtonClick(b); });
    // Connected after the action is set up, so adding a button does not itself raise changed; a
    // mirror shows the new button only after RefreshView.
    connect(a, &QAction::changed, this, &PlainToolbar::changed);
    return b;
}

// Returns the button, not the new entry, and nullptr when the button does not exist.
ToolButton *PlainToolbar::AddButtonMenu(const QString &buttonKey, const QString &menuKey, const QString &text) {
    ToolButton *b = Button(buttonKey);
    if (!b) return nullptr;
    ButtonMenu *m = b->addMenu(menuKey, text);
    connect(m->action(), &QAction::triggered, this, [this, m] { emit ButtonMenuClick(m); });
    // With this mode the arrow opens the menu, while the button's face still triggers the button's
    // own action.
    if (auto *tb = qobject_cast<QToolButton *>(widgetForAction(b->action()))) tb->setPopupMode(QToolButton::MenuButtonPopup);
    return b;
}

ToolButton *PlainToolbar::Button(const QString &key) const {
    for (ToolButton *b : buttons_)
        if (b->Key() == key) return b;
    return nullptr;
}

void PlainToolbar::ClearButtons() {
    for (ToolButton *b : buttons_) {
        removeAction(b->action());
        // deleteLater keeps the old action alive until control returns to the event loop. Without
        // the empty name, a search by key could find it instead of a new button added under the
        // same key.
        b->action()->setObjectName(QString());
        b->action()->deleteLater();
        b->deleteLater();
    }
    // The list is emptied before changed goes out, so listeners do not meet buttons that await
    // deletion.
    buttons_.clear();
    emit changed();
}

// Goes through the action, so ButtonClick is raised as for a user's click and a toggle flips.
// False means the key is unknown or the button is disabled, and nothing was raised.
bool PlainToolbar::clickButton(const QString &key) {
    ToolButton *b = Button(key);
    if (!b || !b->Enabled()) return false;
    b->action()->trigger();
    return true;
}

bool PlainToolbar::clickMenu(const QString &buttonKey, const QString &menuKey) {
    ToolButton *b = Button(buttonKey);
    ButtonMenu *m = b ? b->Menu(menuKey) : nullptr;
    // The entry counts as reachable only while its button is enabled too. m is null whenever b is,
    // so the first test guards the use of b.
    if (!m || !b->Enabled() || !m->Enabled()) return false;
    m->action()->trigger();
    return true;
}

// ---------------------------------------------------------------------------------------------

QList<ToolbarItem> toolbarDefinition(const QString &toolbarId) {
    // Definition text: buttons by key; "key:m1|m2" gives a button its menu entries, a trailing
    // "!" makes it a toggle, a leading "-" hides it.
    static const QHash<QString, QString> defs = {
        {QStringLiteral("Qv_InvAccount_Wj"),
         QStringLiteral("tlbSize! Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut column Add Delete Save Find Help Exit")},
        {QStringLiteral("Qv_ContraAccount_Wj"),
         QStringLiteral("tlbSize! Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut column Find Add Delete Help Exit")},
        {QStringLiteral("Qv_BeginBalance_Wj"),
         QStringLiteral("Order ROrder Getcount Sum Select Add Delete:delete|deleteall Save Format Keep recover Compare "
                        "Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Find Help Exit")},
        {QStringLiteral("Qv_VoucherChoose_Wj"),
         QStringLiteral("ButPrint:tlbmenuprintv11|tlbmenupreviewv11 ButPre ButOut Vouch ButSelAll ButDelAll Ok Help Cancel")},
        {QStringLiteral("Qv_GeneratVoucher_Wj"),
         QStringLiteral("Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Delete Select OneToOne AllToOne TlbDig "
                        "TlbClearMutex ToBill Help Exit")},
        {QStringLiteral("Qv_InstallReceive_Wj"),
         QStringLiteral("Seek Getcount Clear GetHead:getallhead|getnullhead InputData Sum "
                        "Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Find Format Help -Order -ROrder -Exit")},
        {QStringLiteral("Qv_CollecteInstal_Wj"),
         QStringLiteral("Seek Getcount Clear GetHead:getallhead|getnullhead InputData Sum "
                        "Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Find Format Help -Order -ROrder -Exit")},
        {QStringLiteral("Qv_InstallReceiveSum_Wj"), QStringLiteral("Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Query Help Close")},
        {QStringLiteral("Qv_CollecteInstalSum_Wj"), QStringLiteral("Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Query Help Close")},
        {QStringLiteral("Qv_SummaryBegin_Wj"),
         QStringLiteral("Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Query Help -Save -Close")},
        {QStringLiteral("Qv_ProjectAdjust"),
         QStringLiteral("tlbFirst tlbPer tlbNext tlbEnd tlbPrint:tlbmenuprintv11|tlbmenupreviewv11 tlbSendTo Template "
                        "Notes ShowStyle ShowStyle2 SortPosition SortPosition2 tlbRefresh tlbModify tlbDel tlbAccount "
                        "tlbAdd:tlbaddblank tlbLocal tlbFormatSet tlbCopy:tlbAddCopyH|tlbAddCopyAll tlbSave tlbCancel "
                        "tlbDelLine tlbInsertLine2 tlbDelLine2 tlbFile -tlbAddLine -tlbAddLine2 -tlbSize!")},
        {QStringLiteral("Qv_ProjectBeginning"),
         QStringLiteral("Account UnAccount GetData InputData tlbQuery tlbRefresh tlbLocal "
                        "Print:tlbmenuprintv11|tlbmenupreviewv11 OutPut Column Help "
                        "CostSpit:costspitall|costspitdif|costspitnoitem|costspitchoose|checkreport")},
    };
    QList<ToolbarItem> items;
    // An unknown id gives an empty text and so an empty list, which InitToolbar reports as false.
    const QString def = defs.value(toolbarId);
    // The marks come off from the outside in: "-", then the menu part, then "!". "-tlbSize!"
    // becomes key tlbSize, hidden and a toggle; "Delete:delete|deleteall" is cut at position 6
    // into key Delete with the entries delete and deleteall. A toggle with a menu would have to be
    // written "key!:m1", as "!" is looked for only once the menu part is gone.
    for (QString word : def.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ToolbarItem it;
        if (word.startsWith(QLatin1Char('-'))) {
            it.hidden = true;
            word.remove(0, 1);
        }
        const int colon = word.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            it.menuKeys = word.mid(colon + 1).split(QLatin1Char('|'));
            word.truncate(colon);
        }
        if (word.endsWith(QLatin1Char('!'))) {
            it.toggle = true;
            word.chop(1);
        }
        it.key = word;
        items << it;
    }
    return items;
}

ZkToolbar::ZkToolbar(QWidget *parent) : QWidget(parent), bar_(new QToolBar(this)) {
    setObjectName(QStringLiteral("CTBCtrl1"));
    bar_->setObjectName(QStringLiteral("ZkToolbarBar"));
    bar_->setMovable(false);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar_);
    SetDisplayMode(1);
}

ZkToolbar::~ZkToolbar() = default;

bool ZkToolbar::InitToolbar(PlainToolbar *bar, std::shared_ptr<db::Connection> &conn, std::shared_ptr<QObject> &login,
                            const QString &toolbarId, const QString &module, QVariantMap &dictionary) {
    Q_UNUSED(conn);
    Q_UNUSED(login);
    Q_UNUSED(dictionary);
    toolbarId_ = toolbarId;
    module_ = module;
    const QList<ToolbarItem> items = toolbarDefinition(toolbarId);
    // Tested before ClearButtons, so an unknown id leaves the bar's present buttons alone, though
    // the id and module are already stored.
    if (!bar || items.isEmpty()) return false;
    auto &ms = messages::MessageService::instance();
    bar->ClearButtons();
    for (const ToolbarItem &it : items) {
        ToolButton *b = bar->AddButton(it.key, ms.GetText(QStringLiteral("Y6.Qv.Ctl.Tlb.") + it.key), it.toggle);
        for (const QString &m : it.menuKeys) bar->AddButtonMenu(it.key, m, ms.GetText(QStringLiteral("Y6.Qv.Ctl.TlbMenu.") + m));
        b->setVisible(!it.hidden);
    }
    // Comes last because it copies the finished buttons; rebuilding earlier would leave out those
    // still to be added.
    LoadButtons(bar);
    return true;
}

void ZkToolbar::LoadButtons(PlainToolbar *bar) {
    // A replaced bar is let go first, or its changes would go on refreshing this mirror. Loading
    // the same bar again must not connect twice, so it only rebuilds the view. A null bar leaves
    // the mirror empty.
    if (source_ && source_ != bar) disconnect(source_, nullptr, this, nullptr);
    if (source_ != bar && bar) connect(bar, &PlainToolbar::changed, this, &ZkToolbar::RefreshState);
    source_ = bar;
    RefreshView();
}

void ZkToolbar::RefreshView() {
    // clear() would leave the old actions alive under the bar; they must not be found by key
    for (QAction *a : bar_->actions()) {
        bar_->removeAction(a);
        a->setObjectName(QString());
        // Deletion is deferred, so a Click handler can rebuild the view while the clicked action
        // is still emitting.
        a->deleteLater();
    }
    mirror_.clear();
    if (!source_) return;
    for (ToolButton *b : source_->Buttons()) {
        QAction *a = bar_->addAction(b->Caption());
        a->setObjectName(b->Key());
        a->setCheckable(b->action()->isCheckable());
        if (QWidget *w = bar_->widgetForAction(a)) w->setObjectName(b->Key());
        // The handlers hold the key, not the button pointer: the plain bar may clear its buttons
        // while the mirrored action still exists, so the button is looked up again at each click.
        const QString key = b->Key();
        connect(a, &QAction::triggered, this, [this, key](bool checked) {
            // a toggle keeps the plain button's state in step, as the window reads it there
            if (source_) {
                if (ToolButton *src = source_->Button(key)) src->setValue(checked ? 1 : 0);
            }
            // Sent after the plain button has taken the new state. The first argument tells the
            // source: 0 a button, 1 a menu entry; ItemChange passes 2 for a combo.
            emit Click(0, key, QString());
        });
        if (!b->ButtonMenus().isEmpty()) {
            auto *menu = new QMenu(bar_);
            menu->setObjectName(key + QStringLiteral("Menu"));
            for (ButtonMenu *m : b->ButtonMenus()) {
                QAction *ma = menu->addAction(m->Text());
                ma->setObjectName(m->Key());
                const QString mk = m->Key();
                connect(ma, &QAction::triggered, this, [this, key, mk] { emit Click(1, key, mk); });
            }
            a->setMenu(menu);
            if (auto *tb = qobject_cast<QToolButton *>(bar_->widgetForAction(a))) tb->setPopupMode(QToolButton::MenuButtonPopup);
        }
        mirror_.insert(key, a);
    }
    // Must run before RefreshState: it replaces some mirrored actions, and the state has to land
    // on the replacements.
    hostCombos();
    RefreshState();
}

void ZkToolbar::RefreshState() {
    if (!source_) return;
    for (ToolButton *b : source_->Buttons()) {
        QAction *a = mirror_.value(b->Key());
        // Buttons added to the plain bar since the last RefreshView have no mirrored action yet.
        if (!a) continue;
        a->setEnabled(b->Enabled());
        a->setVisible(b->Visible());
        a->setText(b->Caption());
        a->setToolTip(b->ToolTip());
        // Raises no triggered signal, so bringing the mirror into step does not send Click.
        if (a->isCheckable()) a->setChecked(b->Value() == 1);
        if (QMenu *menu = a->menu()) {
            for (QAction *ma : menu->actions())
                if (ButtonMenu *m = b->Menu(ma->objectName())) {
                    ma->setEnabled(m->Enabled());
                    ma->setVisible(m->Visible());
                }
        }
    }
}

// Mode 2 shows text alone; any other value puts the text under the icon.
void ZkToolbar::SetDisplayMode(int mode) {
    mode_ = mode;
    bar_->setToolButtonStyle(mode == 2 ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
}

// A button whose Tag holds a combo box is shown on the mirror as a copy of that combo. The copy
// takes the items and selection of this moment; later changes to the original arrive with the next
// RefreshView.
void ZkToolbar::hostCombos() {
    for (QComboBox *old : bar_->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->deleteLater();
    }
    for (ToolButton *b : source_->Buttons()) {
        // A Tag that is empty or holds something else gives null here, and the button stays a
        // plain button.
        auto *combo = qobject_cast<QComboBox *>(b->Tag().value<QObject *>());
        QAction *a = mirror_.value(b->Key());
        if (!combo || !a) continue;
        auto *copy = new QComboBox(bar_);
        copy->setObjectName(b->Key());
        for (int i = 0; i < combo->count(); ++i) copy->addItem(combo->itemText(i), combo->itemData(i));
        copy->setCurrentIndex(combo->currentIndex());
        // The combo goes in before the button's action and only then is the action removed, which
        // keeps its place in the bar.
        QAction *hosted = bar_->insertWidget(a, copy);
        hosted->setObjectName(b->Key());
        bar_->removeAction(a);
        a->setObjectName(QString());
        a->deleteLater();
        // From here on RefreshState shows, hides and enables the combo through the same key.
        mirror_.insert(b->Key(), hosted);
        const QString key = b->Key();
        // activated comes only from the user's choice, even when the same item is picked again, so
        // setting the index from code sends nothing. The choice is not written to the original
        // combo; the receiver learns it from the text and index.
        connect(copy, &QComboBox::activated, this, [this, key, copy](int index) { emit ItemChange(2, key, copy->itemText(index), index); });
    }
}

} // namespace controls

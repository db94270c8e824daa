/*
 * Keeps each entry's text, tick and number in the list widget's own items, with no parallel arrays
 * to hold in step. The list box listens to itemChanged, which fires for any change to an item, and
 * passes it on as ItemCheck unless quiet_ is set. Its own methods therefore set quiet_ around
 * their changes.
 */
#include "controls/ZkLists.h"

namespace controls {

ZkListBox::ZkListBox(QWidget *parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!quiet_) emit ItemCheck(row(item));
    });
}

// Gives null outside the list, which the callers turn into an empty text, false, 0 or no action.
QListWidgetItem *ZkListBox::at(int i) const { return i >= 0 && i < count() ? item(i) : nullptr; }

void ZkListBox::Clear() {
    clear();
    newIndex_ = -1;
}

void ZkListBox::AddItem(const QString &text) {
    // The earlier value is restored rather than false, so a call made while already quiet does not
    // end the silence.
    const bool was = quiet_;
    quiet_ = true;
    // The constructor inserts the item at once, so the settings below would already raise
    // itemChanged.
    auto *it = new QListWidgetItem(text, this);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    it->setData(Qt::UserRole, 0);
    it->setCheckState(Qt::Unchecked);
    quiet_ = was;
    newIndex_ = count() - 1;
}

QString ZkListBox::List(int i) const {
    const QListWidgetItem *it = at(i);
    return it ? it->text() : QString();
}

bool ZkListBox::Selected(int i) const {
    const QListWidgetItem *it = at(i);
    return it && it->checkState() == Qt::Checked;
}

void ZkListBox::setSelected(int i, bool on) {
    QListWidgetItem *it = at(i);
    if (!it) return;
    const bool was = quiet_;
    quiet_ = true;
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    quiet_ = was;
}

int ZkListBox::ItemData(int i) const {
    const QListWidgetItem *it = at(i);
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

void ZkListBox::setItemData(int i, int value) {
    QListWidgetItem *it = at(i);
    if (!it) return;
    const bool was = quiet_;
    // Changing the number raises itemChanged too and would be reported as a tick.
    quiet_ = true;
    it->setData(Qt::UserRole, value);
    quiet_ = was;
}

int ZkListBox::SelCount() const {
    int n = 0;
    for (int i = 0; i < count(); ++i) n += Selected(i) ? 1 : 0;
    return n;
}

ZkListView::ZkListView(QWidget *parent) : QListWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QString ZkListView::ItemText(int index) const {
    const QListWidgetItem *it = index >= 1 && index <= count() ? item(index - 1) : nullptr;
    return it ? it->text() : QString();
}

QString ZkListView::SelectedText() const {
    const QListWidgetItem *it = currentItem();
    // The current entry can be unselected, hence the second test.
    return it && it->isSelected() ? it->text() : QString();
}

} // namespace controls

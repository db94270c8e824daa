// Stands in for the suite's tick list box and its plain list view: entries indexed from 0 (the
// list box) or 1 (the list view), with the members the legacy forms call. Both stay list widgets,
// so keys and the mouse work on them as on any list.
#pragma once

#include <QListWidget>

namespace controls {

// A list whose entries carry a tick and a whole-number item data. Space or a click on the box
// changes a tick; ItemCheck reports the index of an entry the user (not the program) ticked or
// unticked.
class ZkListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ZkListBox(QWidget *parent = nullptr);

    void Clear();
    void AddItem(const QString &text);
    int ListCount() const { return count(); }
    // Index of the entry added last, -1 when none was.
    int NewIndex() const { return newIndex_; }
    QString List(int i) const;
    bool Selected(int i) const;
    // Sets a tick without raising ItemCheck.
    void setSelected(int i, bool on);
    int ItemData(int i) const;
    void setItemData(int i, int value);
    int SelCount() const;

signals:
    void ItemCheck(int index);

private:
    QListWidgetItem *at(int i) const;
    bool quiet_ = false;
    int newIndex_ = -1;
};

// A one-column list of texts the user selects but does not edit; positions are 1-based.
class ZkListView : public QListWidget {
    Q_OBJECT
public:
    explicit ZkListView(QWidget *parent = nullptr);

    void Clear() { clear(); }
    void AddItem(const QString &text) { addItem(text); }
    int Count() const { return count(); }
    // The text at a 1-based position; empty outside the list.
    QString ItemText(int index) const;
    // The text of the current entry when it is selected, else empty.
    QString SelectedText() const;
};

} // namespace controls

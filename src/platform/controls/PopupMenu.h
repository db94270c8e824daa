// Stands in for the suite's pop-up menu manager: a window attaches itself, names its menus and
// their entries, enables entries by name and shows a menu at a position over one of its
// controls; a picked entry comes back as one Click with the entry's name.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QMenu;
class QWidget;

namespace controls {

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QObject *parent = nullptr);

    void attach(QWidget *window) { window_ = window; }
    QWidget *window() const { return window_; }

    // Entries of a menu, in order; a name not added before is added at the end.
    void addEntry(const QString &menuName, const QString &entryName, const QString &caption);
    // Entries are found by name without regard to case.
    void setEnabled(const QString &entryName, bool on);
    bool Enabled(const QString &entryName) const;

    // Shows the menu (a QMenu named menuName, child of the attached window, gone once closed)
    // at the position over the control, in twips from its top left corner. Returns at once.
    QMenu *Show(const QString &menuName, QWidget *control, int xTwips, int yTwips);
    // The menu on show, if any.
    QMenu *shown() const;

signals:
    void Click(QString &menuName);

private:
    struct Entry {
        QString menu, name, caption;
        bool enabled = true;
    };
    int find(const QString &name) const;

    QPointer<QWidget> window_;
    QVector<Entry> entries_;
    QPointer<QMenu> shown_;
};

} // namespace controls

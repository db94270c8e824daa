// The condition dialog the filter service shows: one line per visible item with its caption, a
// value box (two for ranges) and, where the item has a choice list or a reference source, a
// button that opens the pick list; several codes are typed separated by commas. OK checks the
// values, asks the callback and closes. Tests drive it through a ScriptedFilter.
#pragma once

#include "filter/FilterSrv.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;

namespace filter {

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    FilterDialog(FilterObject &filter, ReportFilterCallback *callback, QWidget *parent = nullptr);

    // Shows the dialog modally; an installed driver acts on it from inside its modal loop.
    bool run();
    // The value boxes of an item (the second only for ranges), nullptr for a hidden or unknown item.
    QLineEdit *valueEdit(const QString &key) const;
    QLineEdit *upperEdit(const QString &key) const;
    QPushButton *pickButton(const QString &key) const;
    QStringList visibleItems() const;
    FilterObject &filter() { return filter_; }

    // The rows the item's pick list offers (code, name); the reference condition applies.
    db::Recordset choiceRows(const FilterItem &item) const;

    using Driver = std::function<void(FilterDialog &)>;
    static void setDriver(Driver driver);

    // Makes this dialog the filter service's presenter (done when the UI library loads).
    static void install();

protected:
    void accept() override;

private:
    struct Row {
        FilterItem *item;
        QLineEdit *value;
        QLineEdit *upper;
        QPushButton *pick;
    };
    void commit(Row &row);
    void pick(Row &row);
    static QString editText(const FilterItem &item);

    FilterObject &filter_;
    ReportFilterCallback *callback_;
    QList<Row> rows_;
};

// Answers condition dialogs in tests, step by step: type into an item's boxes (keys, then
// Enter), open an item's pick list (answered by a ScriptedChooser), OK, Cancel. Steps run on
// each dialog until one closes it; a dialog still open when they run out is cancelled.
class ScriptedFilter {
public:
    struct Shown {
        QString title;
        QStringList items;  // names of the visible items
    };
    ScriptedFilter();
    ~ScriptedFilter();
    ScriptedFilter(const ScriptedFilter &) = delete;
    ScriptedFilter &operator=(const ScriptedFilter &) = delete;

    ScriptedFilter &type(const QString &key, const QString &text, const QString &upper = {});
    ScriptedFilter &openList(const QString &key);
    ScriptedFilter &ok();
    ScriptedFilter &cancel();
    ScriptedFilter &act(std::function<void(FilterDialog &)> step);

    const QList<Shown> &shown() const { return shown_; }
    int pending() const { return static_cast<int>(steps_.size()); }

private:
    QList<std::function<void(FilterDialog &)>> steps_;
    QList<Shown> shown_;
};

} // namespace filter

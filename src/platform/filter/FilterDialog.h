// The condition dialog the filter service shows: one line per visible item with its caption, a
// value box (two for ranges) and, where the item has a choice list or a reference source, a
// button that opens the pick list; several codes are typed separated by commas. OK checks the
// values, asks the callback and closes. An installed driver acts on it as a person would.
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

} // namespace filter

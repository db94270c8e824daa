// Stands in for the suite's pick-list window: a class tree beside a list, a search box, OK and
// Cancel. The reference objects fill it; an installed chooser may answer it.
#pragma once

#include "db/Recordset.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace reference {

class PickDialog : public QDialog {
    Q_OBJECT
public:
    explicit PickDialog(QWidget *parent = nullptr);

    // The list rows; the search box and the tree narrow them on the client, literally. Columns
    // are captioned from the catalogue.
    void setRows(const db::Recordset &rows);
    // Two columns (code, name); picking a node keeps the rows whose classColumn starts with it.
    void setClassTree(const db::Recordset &classes, const QString &classColumn);
    // The columns the search box looks in and that pickByCode matches; empty: the first two.
    void setCodeColumn(const QString &name);
    void setNameColumn(const QString &name);
    // A column's caption from the catalogue ("Y6.Qv.Ref.Col.<name>"), else the name itself.
    static QString columnCaption(const QString &field);
    void setSearchText(const QString &text);
    // Titles of the first columns in place of the field names (set after setRows).
    void setColumnTitles(const QStringList &titles);
    QStringList columnTitles() const;

    const db::Recordset &rows() const { return rows_; }
    QStringList visibleCodes() const;
    int codeIndex() const;
    int nameIndex() const;
    bool selectCode(const QString &code);  // makes that row current; false when not listed
    void selectClass(const QString &classCode);
    int pickedRow() const { return picked_; }
    // Multi-select lists: any number of rows is marked (Ctrl/Shift-click, Ctrl+A); OK takes the
    // marked rows that are shown, in list order, or the current row when none is marked.
    void setMultiSelect(bool on);
    bool multiSelect() const { return multi_; }
    bool markCode(const QString &code);  // adds the row of that code to the marks
    void markAllShown();
    void clearMarks();
    const QList<int> &pickedRows() const { return pickedRows_; }

    // Shows the dialog modally; an installed chooser acts on it from inside its modal loop.
    // True when a row was picked.
    bool run();

    using Chooser = std::function<void(PickDialog &)>;
    static void setChooser(Chooser chooser);
    static bool hasChooser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void accept() override;

private:
    void applyFilter();
    void updateColumns();
    void updateButtons();
    int currentVisibleRow() const;
    bool rowMatches(int row) const;

    QLineEdit *txtSearch_;
    QTreeWidget *treeClass_;
    QTableWidget *gridList_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
    db::Recordset rows_;
    QString classColumn_;
    QString classFilter_;
    QString codeColumn_;
    QString nameColumn_;
    int picked_ = -1;
    bool multi_ = false;
    QList<int> pickedRows_;
};

} // namespace reference

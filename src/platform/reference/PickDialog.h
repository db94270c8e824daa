// Stands in for the suite's pick-list window: a class tree beside a list, a search box, OK and
// Cancel. The reference objects fill it; tests answer it through a ScriptedChooser.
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

    // The list rows; the search box and the tree narrow them on the client, literally.
    void setRows(const db::Recordset &rows);
    // Two columns (code, name); picking a node keeps the rows whose classColumn starts with it.
    void setClassTree(const db::Recordset &classes, const QString &classColumn);
    // The columns the search box looks in and that pickByCode matches; empty: the first two.
    void setCodeColumn(const QString &name) { codeColumn_ = name; }
    void setNameColumn(const QString &name) { nameColumn_ = name; }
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

    // Shows the dialog modally, or hands it to the installed chooser. True when a row was picked.
    bool run();

    using Chooser = std::function<void(PickDialog &)>;
    static void setChooser(Chooser chooser);
    static bool hasChooser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void accept() override;

private:
    void applyFilter();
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
};

// Answers pick lists in tests, in order: pick a row by its code, type a search text first, or
// cancel. With no answer left a list is cancelled. Records what each list offered.
class ScriptedChooser {
public:
    struct Shown {
        QString caption;
        QStringList codes;  // codes offered after any typed search
        int rowCount;
        QStringList titles;  // the list's column titles
    };
    ScriptedChooser();
    ~ScriptedChooser();
    ScriptedChooser(const ScriptedChooser &) = delete;
    ScriptedChooser &operator=(const ScriptedChooser &) = delete;

    ScriptedChooser &pick(const QString &code);
    ScriptedChooser &searchAndPick(const QString &search, const QString &code);
    ScriptedChooser &cancel();
    // Any action on the live dialog (type into "txtSearch", press keys, click "btnOK").
    ScriptedChooser &act(std::function<void(PickDialog &)> action);

    const QList<Shown> &shown() const { return shown_; }
    int pending() const { return actions_.size(); }

private:
    QList<std::function<void(PickDialog &)>> actions_;
    QList<Shown> shown_;
};

} // namespace reference

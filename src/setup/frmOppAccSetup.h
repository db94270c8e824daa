// The counter-account set-up window: the login year's rows of Qv_OppHead in a list grid, each
// row written when the cursor leaves it, cells filled by look-ups and typed codes, and the
// toolbar commands add, delete, find, print, preview, output, columns, help and exit.
#pragma once

#include "common/ComponentForm.h"
#include "setup/OppAccContext.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QVariant>

namespace controls {
class VouchList;
class PlainToolbar;
class ZkToolbar;
class ZkLabel;
class ColumnSetService;
class ToolButton;
class ButtonMenu;
}

namespace ledgerwick {

class frmOppAccSetup : public ComponentForm {
    Q_OBJECT
public:
    // Takes everything from the session (see OppAccContext); loads when first shown.
    explicit frmOppAccSetup(QWidget *parent = nullptr);
    explicit frmOppAccSetup(OppAccContext context, QWidget *parent = nullptr);
    ~frmOppAccSetup() override;

    static constexpr int HelpContextId = 21000220;
    // One counter-account window in a desk.
    QString InstanceKey() const override { return objectName(); }
    static const char *const ColumnSetKey;

    // The host frame's close request: Cancel 1 keeps the window open.
    void ExitForm(int &Cancel, int &UnloadMode);
    bool isUnloaded() const { return unloaded_; }

    // False when the login year is closed; the reason has been shown.
    bool CheckYearNotClosed(const QString &action);

    QString BuildListSql();
    // A list that cannot be read is shown as an error and leaves the grid empty; Add, Delete and
    // the row save are then refused until a load succeeds (the column command loads again).
    void LoadList(const QString &sql);
    bool isListLoaded() const { return listLoaded_; }

    // Commands by button key (exact) and button-menu key (any case).
    void Toolbar1_ButtonClick(controls::ToolButton *button);
    void Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry);
    void CTBCtrl1_Click(int kind, const QString &buttonKey, const QString &menuKey);

    // Offset 0: the column itself for an account code column, else the AutoID column.
    // Offset 1: the name column of an account code column.
    int GetPartnerCol(int column, int offset) const;

    bool blnSaved() const { return saved_; }
    const QString &strFieldKeys() const { return fieldKeys_; }
    const QString &strColumnSet() const { return columnSet_; }

    controls::VouchList *grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }
    controls::ZkToolbar *toolbarWrapper() const { return wrapper_; }

signals:
    void helpRequested(int contextId);
    void unloaded();

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool hasUnsavedWork() override;
    bool saveUnsavedWork() override;
    void discardUnsavedWork() override;

private:
    void InitToolbar();
    void LoadColumnSet(const QString &key);
    void SetTitle();

    void Grid_LeaveRow(int &action, int row, int &col);
    void Grid_Reference(QVariant &value, int &row, int &col);
    void Grid_CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &keepEditing);
    void Grid_OutputRight(bool &answer);

    void runButton(const QString &key);
    void runMenu(const QString &key);
    void printCommand();
    void previewCommand();
    void outputCommand();
    void columnCommand();
    void findCommand();
    void showFind();
    void exitCommand();
    void addCommand(bool endEditDone);
    void deleteCommand();
    void DeleteCurrentRow();

    // Ends the edit and saves every row that holds an unsaved edit; false (cursor on the row
    // that failed) when one could not be saved.
    bool saveAllUnsaved();
    void markDirty(int row);
    void markClean(int row);
    bool isDirty(int row) const;
    QList<int> dirtyRows() const;
    void refreshSaved() { saved_ = dirtyRows().isEmpty(); }

    int col(const char *key) const;
    bool rowHasKey(int row) const;
    // True (and says so) while the list has not loaded.
    bool refuseUnloaded();
    void showKey(const QString &key, int style);

    OppAccContext ctx_;
    controls::VouchList *grid_ = nullptr;
    controls::PlainToolbar *toolbar_ = nullptr;
    controls::ZkToolbar *wrapper_ = nullptr;
    controls::ZkLabel *lblTitle_ = nullptr;
    controls::ColumnSetService *columnSetObj_ = nullptr;

    bool saved_ = true;
    bool listLoaded_ = true;
    bool unloaded_ = false;
    bool closing_ = false;
    QString fieldKeys_;
    QString columnSet_;
    QList<QPersistentModelIndex> dirty_;
};

} // namespace ledgerwick

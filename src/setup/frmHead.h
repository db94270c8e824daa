// Account set-up window: for the login year, the accounts each inventory class posts to (and,
// for the payables kinds, their settlement, payable, freight and tax accounts), edited in a
// keyed list grid, each code checked against its archive with its name beside it.
#pragma once

#include "common/ComponentForm.h"
#include "setup/HeadSetStore.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace controls {
class VouchList;
class PlainToolbar;
class ZkToolbar;
class ZkLabel;
class ProgressBar;
class ColumnSetService;
class ToolButton;
class ButtonMenu;
}
namespace reports {
class PrintHelper;
}
namespace reference {
class LedgerRefHolder;
}

namespace ledgerwick {

class frmHead : public ComponentForm {
    Q_OBJECT
public:
    explicit frmHead(QWidget *parent = nullptr);
    ~frmHead() override;

    QString strHeadType;  // display name of the set-up kind, set by the opener

    // One window per kind in a desk.
    QString InstanceKey() const override { return QStringLiteral("frmHead/") + strHeadType; }

    // The public close: Cancel set to 1 keeps the window open.
    void ExitForm(short &Cancel, short &UnloadMode);

    // The grid the find dialog searches.
    controls::VouchList *Grid() const { return Grid_; }
    bool hasUnsavedChanges() const { return dirty_; }
    bool isListLoaded() const { return listLoaded_; }
    QString fieldListText() const { return fieldList_; }
    QString rightsKind() const { return rightsKind_; }

    // Opens the find dialog of a kind number (1, 4, 5, 6, 7) on a window; the find dialog
    // registers itself here. False when none is registered.
    using FindOpener = std::function<void(frmHead &window, int kindNumber)>;
    static void setFindOpener(FindOpener opener);

    // The procedures below are the window's own; they are public so that the find dialog and
    // the tests reach them.
    QString BuildListQuery(const QString &kind);
    void CheckYearOpen(const QString &action, bool &ok);
    void GetKeyColumn(int column, int step, int &result) const;
    void ValidateCell(int row, int column, QVariant &newValue, const QVariant &oldValue, int extra, bool &accepted);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool hasUnsavedWork() override;
    // The Save command; false when it left changes unsaved (it has said why).
    bool saveUnsavedWork() override;
    void discardUnsavedWork() override;

private:
    void SetupToolbar();
    void LoadColumnSet(const QString &key);
    bool LoadGrid(const QString &query);
    void SetupPrintHelper();
    bool DeleteAllOfKind();
    void SaveAccountRows();

    void Toolbar1_ButtonClick(controls::ToolButton *button);
    void Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry);
    void CTBCtrl1_Click(int kind, const QString &buttonKey, const QString &menuKey);
    void Grid_Reference(QVariant &value, int &row, int &col);
    void Grid_CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &keepEditing);
    void Grid_LeaveRow(int &action, int row, int &col);
    void Grid_OutputRight(bool &answer);

    void cmdAdd();
    void cmdDelete();
    void cmdSave();
    void cmdFind();
    void cmdPrintOrPreview(int action, bool preview);
    void cmdOutput();
    void cmdColumn();

    headset::Kind kind() const;
    headset::HeadSetStore store() const;
    int showBox(const QString &text, int style);
    bool refuseUnloaded();
    bool resolveCode(int row, int col, int nameCol, const QString &text, QVariant &newValue, const QVariant &oldValue);
    bool pickCode(int row, int col, QString &code);
    QString cell(int row, const QString &key) const;
    bool rowNeedsClass(int row) const;

    controls::VouchList *Grid_ = nullptr;
    controls::PlainToolbar *Toolbar1_ = nullptr;
    controls::ZkToolbar *CTBCtrl1_ = nullptr;
    controls::ZkLabel *lblTitle_ = nullptr;
    controls::ProgressBar *PBar_ = nullptr;
    std::unique_ptr<controls::ColumnSetService> columnSet_;
    QString columnSetText_;
    QString fieldList_;
    QString rightsKind_;
    QPointer<reports::PrintHelper> PrintHelper_;
    std::shared_ptr<reference::LedgerRefHolder> ownLedgerPub_;
    bool dirty_ = false;
    bool listLoaded_ = true;
    bool closing_ = false;
};

} // namespace ledgerwick

// Voucher generation workbench: the session's voucher lines in a grid, their accounts, amounts,
// item classes and items corrected in place (each change written through by AutoID), print and
// output, the digest set-up, and the clean-up of the session's work tables and locks at close.
#pragma once

#include "common/ComponentForm.h"
#include "vouchers/PzStore.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace controls {
class SuperGrid;
class PlainToolbar;
class ToolButton;
class ButtonMenu;
class ZkToolbar;
class ZkLabel;
}
namespace reports {
class GridPrintService;
}
namespace ledger {
class clsPZ;
struct CurrentVouch;
}

namespace ledgerwick {

// The voucher-type box: the list is read again each time it opens.
class SignComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToOpen();
};

class frmMakePz : public ComponentForm {
    Q_OBJECT
public:
    explicit frmMakePz(QWidget *parent = nullptr);
    ~frmMakePz() override;
    // The one shared workbench, created when none is loaded.
    static frmMakePz *Instance();
    static bool HasInstance();

    static constexpr int HelpContextId = 21000600;

    bool decPzModeAtLoad = false;  // blnDecPzMode as the workbench found it
    bool blnPay = false;
    bool blnMerge = false;
    bool blnLinkBill = false;

    // ---- the grid ----
    void initGrid();
    // Fills the grid from the session's lines table; false (with the error shown) when it failed.
    bool ReLoadGrid();
    void SaveColumnLayout();
    void LoadColumnLayout();
    QString layoutPath() const;

    // ---- commands (the toolbar's keys) ----
    Q_INVOKABLE void RunCommand(const QString &key);
    void PrintMenu(const QString &menuKey);
    // Every line of the row's document; false when nothing was deleted.
    bool DeleteDocumentLines(int row);
    void DeleteVoucherGroup(const QString &clue);
    void DeleteGroupLines(const QString &clue, int flag);
    bool IsQvAccount(const QString &code);
    bool IsJqAccount(const QString &code);
    // The host frame's close request: Cancel 1 keeps the window open.
    void ExitForm(int &Cancel, int &UnloadMode);

    // ---- code remarks ----
    void GetAutoSetFieldInf();
    void GetAutoSetTableInf();
    void GetCodeRemarkItem(const QString &code);
    QString getCodeControl(const QString &code);
    QString GetValue(const QString &field, const QString &table, const QString &keyField, const QVariant &value);
    const QVector<pz::RemarkField> &codeRemarkFields() const { return remarkFields_; }
    const QVector<pz::RemarkItem> &codeRemarkItems() const { return remarkItems_; }
    const pz::RemarkTable &remarkTable() const { return remarkTable_; }

    // ---- editing ----
    // The edit lock of the current cell: full rule, without the busy test, or the totals-row test only.
    enum class LockRule { Full, NoBusy, TotalsOnly };
    void ApplyLockRule(LockRule rule);
    void setBusy(bool on) { blnBusy_ = on; }
    bool busy() const { return blnBusy_; }
    bool linesValid() const { return blnLinesValid_; }
    // The generation commands: offered while lines are shown and no voucher window is open;
    // greyed, their tooltips say which.
    void offerGeneration();
    bool jqStarted() const { return blnJqStarted_; }
    bool rvInterface() const { return blnRvInterface_; }

    controls::SuperGrid *Grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }
    QComboBox *signBox() const { return cboSign_; }
    reports::GridPrintService *printService() const { return print_.get(); }
    // The set text last handed to the digest set-up.
    const QString &digestSetText() const { return digestSetText_; }
    // The voucher type chosen in the box (its text up to the first blank).
    QString voucherSign() const;

    // ---- voucher generation: balance check, make-voucher run, the ledger-voucher component's events ----
    // True when the lines' debit and credit totals agree at two decimals (message 03459 otherwise).
    bool CheckBalance();
    // One generation (merge: one voucher for all lines); result False when nothing was handed over.
    void MakeVoucher(bool merge, bool &result);
    void GG_Save(ledger::CurrentVouch &rstCurrentVouch, bool &IsSuccess);
    void GG_Unload(int &Cancel);
    void ShadeFixedColumns();
    // The open ledger-voucher component, if any.
    ledger::clsPZ *voucherComponent() const;

    // ---- document selection and the lock list (frmMakePzSelect.cpp) ----
    // "Select": the conditions and the lock, then the selection dialog over the workbench.
    void cmdSelect();
    // "TlbClearMutex": the lock list while "Qv0399" is held.
    void cmdClearMutex();

signals:
    void helpRequested(int contextId);
    void sourceDocumentRequested(const QString &type, qint64 id, const QString &code, const QString &busTypeCode);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    // Lines in the grid: closing drops them with the session's work tables; they have no save.
    bool hasUnsavedWork() override;
    bool canSaveWork() const override { return false; }
    void discardUnsavedWork() override;

private:
    void LoadVoucherTypes();
    void SetupToolbar();
    void SetupPrint();
    void DropWorkTable(const QString &name);
    void DeleteStationLocks();
    QStringList GetUserDefTitles();
    QString totalsLabel() const;
    void rebuildTotal(int col);
    void showError(const QString &key);

    // edit-validation, reference button and row leave
    void onValidate(QString &text, int &answer, int row, int col);
    void onRefButton(QString &text, int row, int col);
    void onLeaveRow(int &cancel, int row, int reserved);
    void editAmount(QString &text, int row, int col);
    void editAccount(QString &text, int row);
    void pickAccount(QString &text, int row);
    void editItemClass(QString &text, int row);
    void editItem(QString &text, int row);
    void pickItemClass(QString &text, int row);
    void pickItem(QString &text, int row);
    bool acceptAccount(const pz::Account &a, int row, QString &text);
    qint64 autoIdOf(int row) const;
    QString table() const;

    void cmdOutput();
    void cmdDelete();
    void cmdExit();
    void cmdDigest();
    void cmdToBill();

    controls::ZkToolbar *wrapper_;
    controls::PlainToolbar *toolbar_;
    controls::ZkLabel *lblSign_;
    SignComboBox *cboSign_;
    controls::SuperGrid *grid_;
    std::unique_ptr<reports::GridPrintService> print_;

    bool blnBusy_ = false;
    bool blnRvInterface_ = false;
    bool blnJqStarted_ = false;
    bool blnLinesValid_ = true;
    int linesShown_ = 0;
    bool unloaded_ = false;
    bool closing_ = false;
    QString digestSetText_;
    struct Cell {
        int row = -1, col = -1;
    } picked_;
    QStringList titles_ = QStringList(16, QString());
    QVector<pz::RemarkField> remarkFields_;
    pz::RemarkTable remarkTable_;
    QVector<pz::RemarkItem> remarkItems_;
    // voucher generation
    void cmdGenerate(bool merge);
    void endOfComponent(bool release);
    void setGenerationButtons(bool on);
    void focusLine(int autoId, int col);
    QPointer<ledger::clsPZ> GG_;
    static QPointer<frmMakePz> instance_;
};

} // namespace ledgerwick

// Opening-balance window: a year's opening rows of one warehouse with their totals row, the year
// and warehouse selections, the function locks, and the toolbar. A typed cell goes through
// CheckCellInput and the rule of its column; a row is written when the cursor leaves it.
#pragma once

#include "common/ComponentForm.h"
#include "opening/CellRules.h"
#include "opening/QcRowEdit.h"
#include "opening/QcStore.h"
#include "setup/clsQvHead.h"
#include "options/OptionService.h"
#include "reference/InventoryReference.h"

#include <QDate>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRgb>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;

namespace reports {
class GridPrintService;
}

namespace controls {
class SuperGrid;
class PlainToolbar;
class ToolButton;
class ButtonMenu;
class PopupMenu;
class ZkToolbar;
class ZkLabel;
}

namespace ledgerwick {

class FrmSetFormat;

class frmInitInput : public ComponentForm {
    Q_OBJECT
public:
    explicit frmInitInput(QWidget *parent = nullptr);
    ~frmInitInput() override;
    // The one shared window, created when none is loaded.
    static frmInitInput *Instance();

    static constexpr int HelpContextId = 21000240;

    qint16 intYear = 0;
    bool blnProxyWh = false;

    // Selections (also what the lists' signals run).
    void cboWh_Click();
    void cboWh_SyncCode();
    void cmbYear_Click();
    void SetButtonState(bool enable);
    // Begin and end of a period of the account's year as "yyyy-MM-dd"; False when there is none.
    bool GetQcPeriodDates(qint16 year, qint16 periodId, QString *begin = nullptr, QString *end = nullptr);
    void BuildQcSql();
    void FillQcGrid(const QString &whCode);
    void MoveTotalsRowLast();
    // The host frame's close request: Cancel 1 keeps the window open.
    void ExitForm(int &Cancel, int &UnloadMode);

    // ---- row editing (frmInitInputRows.cpp) ----
    // What a column rule gets: the typed text and the answer to the grid, both written back.
    struct CellEdit {
        QString &newText;
        int &answer;
        int row;
        int col;
    };
    // Totals: the common end refreshes the totals row; Stop: the rule ended the check itself.
    enum class RuleEnd { Totals, Stop };
    using CellHandler = std::function<RuleEnd(CellEdit &)>;
    // The rule of a kind of column; a kind without one accepts the text (answer 2).
    void setCellHandler(qc::CellRule rule, CellHandler handler);

    bool blnColoring = false;
    void SetSGCellColor(int row, int col, QRgb colour, controls::SuperGrid &grid);
    void CheckCellInput(QString &newText, int &answer, int row, int col);
    void Grid_LeaveRow(int &cancel, int row, int reserved);
    // The seven totals into the totals row, quantity and amount into the total labels.
    void RefreshTotals();
    QString GetQtyMoneyTotal(bool money) const;
    QString GetColumnTotal(int col) const;
    int TotalDecimals(int col) const;
    // Conversion rate of the inventory; 0 with a message when there is none.
    double GetInvExchRate(const QString &invCode);
    bool GetInvCanFill(const QString &invCode);
    bool IsDepartmentIn(const QString &person, const QString &depCode);
    void SetEveryRow(controls::SuperGrid &grid);
    // Data rows edited or refused since they were last written.
    bool isRowUnsaved(int row) const;
    int unsavedRowCount() const { return int(unsaved_.size()); }
    bool isTotalsRow(int row) const;
    // An added row that holds nothing: never stored, no cell typed.
    bool isBlankNewRow(int row) const;

    // Editable as the locks, the posting state and the year allow.
    bool editable() const { return editable_; }
    // The opening-balance lock belongs to another session: read-only for this window's life.
    bool lockedOut() const { return lockedOut_; }
    const qc::Query &qcQuery() const { return qcSql_; }

    controls::SuperGrid *Grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }

    // ---- posting undo, checks before posting, fetch from stock (frmInitInputPosting.cpp) ----
    // True = later business exists; undo only when False.
    bool HasLaterBusiness();
    // The undo in its own transaction, checked again under its locks. True: undone. False:
    // refused, nothing written, refusal holds the text to show. Raises a database error.
    bool UndoQcPost(QString &refusal);
    // True = passes. A check whose query fails shows the error and refuses.
    bool CheckSpecNoAmount();
    bool CheckPlanNoCost();
    bool CheckSpecNegative();
    // flag 0: True when the chosen warehouse has unposted opening rows of the year (False when
    // nothing could be fetched anyway); flag 1: they go, with the fetch's insert, in its transaction.
    bool Existqcdate(int &flag);
    // The chosen warehouse's opening balances from stock, or a box saying why there are none.
    void GetFromKc();
    void RepriceQcRows();
    void RebuildQcStdSub();
    bool RebuildCurrentStock(const QDate &dFrom);
    int GetPeriodOfDate(const QDate &date);
private:
    void showProgress(const QString &stepKey);
    bool checkPasses(bool pass, const QString &error);
    bool deleteBeforeFetch_ = false;
    QString lockCaption_;
public:
    // ---- end of posting undo, checks, fetch ----

signals:
    void helpRequested(int contextId);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    // A row edited and not yet written, or a typed cell not yet taken.
    bool hasUnsavedWork() override;
    // Writes the rows as leaving them does; false when one was refused.
    bool saveUnsavedWork() override;
    void discardUnsavedWork() override;

private:
    void InitGridColumns();
    void InitToolbar();
    void FillTypeList();
    QString term() const;
    void setLockLabel(const QString &text);
    void InitRowEditing();
    void markUnsaved(int row, bool unsaved);
    // Ends the edit and leaves the current row as closing does; false when the row stays (its
    // check has said why), and then the rows and the selections must stay too.
    bool rowsMayGo();

    controls::ZkLabel *lblTitle_;
    controls::ZkLabel *lblYear_;
    QComboBox *cmbYear_;
    controls::ZkLabel *label1_;
    QComboBox *cboWh_;
    controls::ZkLabel *label2_;
    controls::ZkLabel *label5_;
    QLineEdit *txtInvCls_;
    controls::ZkLabel *txtType_;
    QComboBox *cboType_;
    controls::ZkLabel *label4_[2];
    controls::ZkLabel *lblLock_;
    controls::SuperGrid *grid_;
    controls::PlainToolbar *toolbar_;
    controls::ZkToolbar *wrapper_;

    options::YearArchive archive_;
    QStringList dicYears_;
    qc::Query qcSql_;
    bool editable_ = false;
    bool lockedOut_ = false;
    bool filling_ = false;
    bool unloaded_ = false;
    bool closing_ = false;
    bool endingForClose_ = false;
    std::array<CellHandler, qc::kCellRuleCount> cellHandlers_;
    QSet<QPersistentModelIndex> unsaved_;
    QString gridWhCode_;  // the warehouse the grid's rows belong to
    static QPointer<frmInitInput> instance_;

    // ---- adding and deleting rows, the whole-grid check, the multi-select fill (frmInitInputRowEdit.cpp) ----
public:
    // Adds an empty row above the totals row (the grid's first data row and its totals row when
    // the grid is empty) and puts the cursor in its inventory cell.
    void mnuAdd_Click();
    // Deletes the current row after a confirmation.
    void mnuDelete_Click();
    // "deleteall": every data row; any other mode: the selected rows.
    void DeleteAllRows(const QString &mode);
    // Save's check of every row; True leaves blnEdited False.
    bool CheckGridBeforeSave();
    // Adds a row per inventory chosen in objInvRef (nothing when there is no choice).
    void FillReturn();
    // Pick list of a free item's archived values whose alias or value contains strLike; the chosen
    // value, also written into cell (r, c) when one is given. "" when none was chosen.
    QString RefrenceFree(const QString &FieldName, const QString &strLike, int r = -1, int c = -1);
    // Pick list of inventories ("存货", within the class sRef) or departments ("部门") whose code
    // or name contains txtS; the chosen record's name replaces txtS. Answers "".
    QString ShowReference1(QVariant &txtS, const QString &cType, const QString &sRef = {});
    // Inventory and difference account of an inventory in a warehouse from the year's account
    // set-up; both outputs keep what they held when no set-up row applies.
    void GetInvDifHead(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode,
                       QString &strDifCode);
    // The multi-select inventory list of the last "Select"; FillReturn reads its records.
    std::unique_ptr<reference::InventoryReference> objInvRef;
private:
    // One row as the deletions take it: the rights on it, its stored row with the inventory's
    // opening differences in one transaction, then the grid and the totals. False after the
    // message that says which row was refused or failed. A run of deletions refreshes the totals
    // once at its end.
    bool DeleteOneRow(int row, bool refreshTotals = true);
    // Read-only colours of a row the user adds or the fill paints.
    void PaintNewRow(int row, const QString &fillValueType, bool filled);
    // One chosen code of the fill through its cell's check as typed, in a row put in at row; row
    // moves past it when it stays.
    void FillTypedRow(const QString &code, int &row, bool wasEmpty);
    // While the multi-select fill runs: its chosen inventories read beforehand, and the account
    // names met so far.
    const qc::FillSet *fillSet_ = nullptr;
    QHash<QString, QString> fillAccountNames_;
    QHash<QString, bool> fillInvRights_;        // the write right on each inventory code met
    std::optional<QString> fillValueTypeShown_;  // the label's method, shown once the fill ends
    // The write right on an inventory code (trimmed in place); the fill asks once per code.
    bool InvWriteRight(QString &code);
    std::unique_ptr<clsQvHead> qvHead_;  // the account look-up, with the rows of qvHeadYear_
    int qvHeadYear_ = 0;
public:

    // ---- inventory, money and free-item cells; the grid's cell events (frmInitInputCells.cpp) ----
public:
    // Fills the row from the inventory whose code newText holds (the inventory cell after its
    // search, and the multi-select fill): the right on it, its data, the proposed unit cost, the
    // cells that apply to it, the default account. Stop when the row was refused.
    RuleEnd FillRowFromInventory(QString &newText, int &answer, int row);
    // What filling a row from the inventory of that code looks up as the row asks: from what the
    // fill read when pre is given.
    qc::RowLookups InventoryLookups(const QString &code, const qc::InvFillData *pre);
    static QVector<QPair<int, QRgb>> RowColours(const QVector<QPair<int, bool>> &open);
    void Grid_RefButton(QString &text, int row, int col);
    // Shows the row's valuation method and locks the rows the user may not edit; also run when
    // the cursor reaches another row by keyboard.
    void Grid_CellClick();
    void Grid_MouseButton(int button, int shift, int x, int y);
    // The archived value of a free or user-defined item for the typed text; a new value is added
    // to the archive when the user agrees, under the function lock "AS036". "" when none.
    QString CheckUserDef(const QString &fieldName, const QString &value);
    bool MyTaskExec(const QString &taskId, bool release = false);
    bool GetDefCheck(const QString &userDefId);
    bool GetDefArchive(const QString &userDefId);
    // Shelf-life unit: kind "" gives the date interval of a shown unit, "num" its stored code,
    // "char" the shown text of a stored code.
    QString ConvertMassUnit(const QString &value, const QString &kind) const;
    // The row's valuation method by the year's costing basis, "" when none.
    QString RowValueType(int row) const;
    // The row's stored planned-price differences go with its next save.
    bool clearsDifferences(int row) const;
    void differencesCleared(int row);
    controls::ZkLabel *valueTypeLabel() const { return label2_; }

private:
    void InitCellRules();
    RuleEnd InvCell(CellEdit &e);
    RuleEnd MoneyCell(CellEdit &e);
    RuleEnd FreeCell(CellEdit &e);
    void ShowValueType(const QString &valueType);
    void ShowBoxText(const QString &text, int style);
    QSet<QPersistentModelIndex> difClear_;
    QString pickedInv_;  // the code the inventory list just gave, taken without a second search

    // ---- commands, column format, posting-state refresh (frmInitInputCommands.cpp) ----
public:
    // The toolbar wrapper's click: kind 0 a button, 1 a button's menu entry.
    void CTBCtrl1_ButtonClick(int kind, const QString &buttonKey, const QString &menuKey);
    // The command of a button by its key (exact, with case); unknown keys do nothing.
    void Toolbar1_ButtonClick(controls::ToolButton *button);
    // A button's menu entry by its key (any case).
    void Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry);
    void PopMenuMgr_Click(QString &menuName);
    // Shift state 1 Shift, 2 Ctrl, 4 Alt. Down: F9 the calculator; up: the Ctrl hot keys D, I, F.
    void ZkKeyHookCtrlPre_KeyDown(int &keyCode, int shift);
    void ZkKeyHookCtrlPre_KeyUp(int &keyCode, int shift);
    controls::PopupMenu *PopMenuMgr() const { return popMenuMgr_; }

    // The stored column format applied to the grid; the grid's widths stored on leaving.
    void ApplyColumnFormat();
    void HideUnnamedItemColumn(int &position);
    void SaveColumnWidths();
    FrmSetFormat *formatDialog() const;

    // Keep, recover, Getcount and Compare, and the grid's lock, by the year's posting state.
    void RefreshPostButtons();
    // Posts the year's opening balances; the refusal or failure has been shown when False.
    bool PostQc();
    // The print settings filled with the grid and its captions.
    void PreparePrint();
    reports::GridPrintService *objPrintSettings() const { return printSettings_; }
    // The stock opening summary's condition dialog, created by this class name when registered.
    static constexpr const char *SumDialogClass = "Ledgerwick.FrmQcSumCon";

private:
    void InitCommands();
    void ShowGridMenu(int x, int y);
    bool endEditRefused();
    // The right by mode 1, then registered by mode -1; each refusal shows its box.
    bool takeTask(const QString &id);
    void releaseTask(const QString &id);
    // Adding and deleting rows: an unposted year and the opening-balance lock taken afresh.
    bool mayEditRows();
    bool buttonEnabled(const char *key) const;
    void setButton(const char *key, bool enabled);
    void refreshWrapper();
    void SortCommand(bool ascending);
    void GetcountCommand();
    void SumCommand();
    void SelectCommand();
    void PrintCommand(bool preview);
    void OutputCommand();
    void FindCommand(bool gate);
    void ExitCommand();
    void AddCommand();
    void DeleteCommand();
    void DeleteRowsCommand(const QString &mode);
    void SaveCommand();
    void FormatCommand();
    void KeepCommand();
    void RecoverCommand();
    void showText(const QString &key, int style, const QString &title = {});

    controls::PopupMenu *popMenuMgr_ = nullptr;
    QPointer<FrmSetFormat> formatDialog_;
    reports::GridPrintService *printSettings_ = nullptr;

    // ---- date, batch, department, person, vendor, account, item and user-defined cells (frmInitInputItemCells.cpp) ----
private:
    void InitItemCellRules();
    // Plain date cells, and the production and expiry dates of stock under shelf-life control.
    RuleEnd DateCell(CellEdit &e);
    RuleEnd ShelfLifeDateCell(CellEdit &e);
    RuleEnd BatchCell(CellEdit &e);
    // A code cell (department, account, person, vendor) trimmed to nothing: it and its name go.
    bool ClearedCodeCell(CellEdit &e);
    void AcceptCodeCell(CellEdit &e, const QString &code, const QString &name);
    RuleEnd DepartmentCell(CellEdit &e);
    RuleEnd AccountCell(CellEdit &e);
    RuleEnd PersonCell(CellEdit &e);
    RuleEnd VendorCell(CellEdit &e);
    RuleEnd ItemClassCell(CellEdit &e);
    RuleEnd ItemCodeCell(CellEdit &e);
    RuleEnd DefineCell(CellEdit &e);
};

} // namespace ledgerwick

// Goods-shipped opening window: the openings (month 0) of one year and one mode, instalment (0)
// or consignment (1), listed through the filter dialog; commands by toolbar, button menu and
// keys; the locked state and the command states; print, preview, output, find, sort and the
// column set; the standard-cost columns; each edited account and variance stored at once.
#pragma once

#include "common/ComponentForm.h"
#include "opening/FcspStore.h"

#include <QPointer>
#include <QVariant>

#include <functional>

class QComboBox;

namespace controls {
class ButtonMenu;
class ColumnSetService;
class PlainToolbar;
class ToolButton;
class VouchList;
class ZkKeyHook;
class ZkLabel;
class ZkToolbar;
}

namespace ledgerwick {

class frmQcFcspCon;

class FrmQcFcsp : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmQcFcsp(QWidget *parent = nullptr);
    ~FrmQcFcsp() override;
    // The one shared window, created when none is loaded.
    static FrmQcFcsp *Instance();

    qint16 intType = 0;  // 0 goods shipped on instalment, 1 consignment; set before showing
    int typeAtLoad = -1;  // the mode the window took when it loaded

    // Refused (Cancel 1, with a box) while the mode's summary window is open.
    void ExitForm(int &Cancel, int &UnloadMode);
    // The column-format document with the goods-shipped account column editable.
    QString SetCanModifyinfo(const QString &xml);

    // Commands: toolbar buttons by key (exact case), button-menu entries (any case), keys.
    void Toolbar1_ButtonClick(controls::ToolButton *button);
    void Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry);
    void CTBCtrl1_Click(int kind, const QString &buttonKey, const QString &menuKey);
    void ZkKeyHookCtrlPre_KeyDown(int &keyCode, int shift);

    // Deletes the year's openings of the mode with their split rows and takes the fetch's marks
    // and flag off the sales documents before the costing start. Raises on a database error.
    void DeleteQCFCSP();
    // Builds the mode's openings from the sales documents before the costing start. Raises on a
    // database error, with nothing written.
    void GetFromXsFcsp();
    // Imports the variances of the mode's openings from the workbook on conn: True when it ran to
    // its end (each row's outcome is then in the file), else False with errorInfo.
    bool DoInputData(const QString &FiledName, db::Connection &conn, QString &errorInfo, int iType);

    bool IsLocked();
    void SetButtonState();
    void RefreshList();

    int year() const { return intYear_; }
    bool standardCost() const { return blnCalEnForST_; }
    QString columnSetKey() const { return fcsp::ColumnSetKey(intType, blnCalEnForST_); }
    QString taskId() const { return strTaskId_; }
    const fcsp::Statement &listStatement() const { return strSql_; }
    controls::VouchList *list() const { return list_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }
    frmQcFcspCon *filterDialog() const;

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void InitToolbar();
    void runCommand(const QString &key);
    void runMenu(const QString &key);
    void Seek();
    void Getcount();
    void Clear();
    void InputData();
    bool InputDataFromFile(const QString &fileName, QString &errorText);
    void fetchCutOff();
    void underFetchLock(const std::function<void()> &work, bool refresh = true);
    // "GetAllHead" clears and refills the split's accounts, any other mode fills the empty ones.
    void FillHeads(const QString &mode);
    void printList(bool preview, bool menuLabels);
    QString footerDocument(bool menuLabels) const;
    void sortByChosenColumn();
    void notYet();
    bool summaryOpen() const;

    // standard-cost columns
    void SetStdCostColumns();
    QString GetDecFormat(const QString &option) const;
    void AddMissingStdCostRows();

    // cell editing
    void VouchList1_Reference(QVariant &value, int &row, int &col);
    void VouchList1_CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &keepEditing);
    void CheckFcspCell(QString &value, int row, int col, const QString &oldValue);
    void SaveStdHeadCell(QString &value, int row, int col, const QString &oldValue, const QString &codeKey,
                         const QString &nameKey, bool isStandardCost);
    void SaveDifCell(QString &value, int row, int col, const QString &unitKey, const QString &amountKey, bool isUnitColumn,
                     const QString &oldValue);
    qint64 rowId(int row) const;
    QString cell(int row, const QString &key) const;
    void setCell(int row, const QString &key, const QString &text);

    controls::ZkToolbar *wrapper_;
    controls::PlainToolbar *toolbar_;
    controls::ZkLabel *lblTitle_;
    QComboBox *cboType_;
    controls::VouchList *list_;
    controls::ZkKeyHook *hook_;
    controls::ColumnSetService *objColumnSet_ = nullptr;
    QPointer<frmQcFcspCon> frmFilter_;

    int intYear_ = 0;
    bool blnCalEnForST_ = false;
    QString strCyFtMethod_;
    fcsp::Statement strSql_;
    QString strTaskId_;
    QString strColXml_;
    bool inCellEvent_ = false;

    static QPointer<FrmQcFcsp> instance_;
};

} // namespace ledgerwick

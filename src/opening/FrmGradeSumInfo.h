// The result window both opening summaries by class grade share: the summary's rows in a grid,
// class rows and item rows of a grade range that the user changes without a rebuild, three column
// views (items, class grades, both), print, preview and export with the warehouse line, back to
// the conditions (Query, F3) and the calculator (F9). Each summary says which table it reads,
// its value columns, toolbar, function id and what its open flag and its unload do.
#pragma once

#include "common/ComponentForm.h"
#include "db/Connection.h"

#include <QStringList>
#include <QVector>

class QComboBox;

namespace controls {
class PlainToolbar;
class SuperGrid;
class ToolButton;
class ButtonMenu;
class ZkLabel;
class ZkToolbar;
}
namespace reports {
class GridPrintService;
}

namespace ledgerwick {

class FrmGradeSumInfo : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmGradeSumInfo(const QString &className, QWidget *parent = nullptr);
    ~FrmGradeSumInfo() override;

    bool bFirstShow = false;
    int invGradeFrom = 0;
    int invGradeTo = 0;
    QString InvGradeF;
    QString InvGradeT;
    int iYear = 0;
    QString strWhCode;
    // the dialog's class and range boxes as the summary was built, put back by Query
    QString InvCls, InventoryF, InventoryT;

    // Set by the condition dialog before a display: the scheme's grade count and the names of
    // the ticked warehouses (the warehouse line).
    void setGrades(int grades) { grades_ = grades; }
    int grades() const { return grades_; }
    void setWarehouseNames(const QStringList &names) { warehouseNames_ = names; }

    // Runs the window's load now (the dialog fills it before it is shown).
    void Load();
    // Closes a window that was loaded for a display that failed, before it was ever shown.
    void Discard();
    // After a display that failed: no rows of any summary stay in the grid.
    void ShowNoFigures();

    void GetInvDefName(QVector<QString> &strInvDefName);
    void SetTableHead();
    void RefreshGrid();
    // The summary rows of the grade range into the grid (redraw left off); raises when the
    // summary table cannot be read.
    void GetData();
    // Item rows show the detail word instead of their grade number.
    void DataConvert();
    QString DispStyle() const;
    void ExitForm(int &Cancel, int &UnloadMode);

    void cboGradeFrom_Click(int index);
    void cboGradeTo_Click(int index);
    void TB_ButtonClick(controls::ToolButton *button);
    void TB_ButtonMenuClick(controls::ButtonMenu *entry);
    void CTBCtrl1_ButtonClick(int kind, const QString &buttonKey, const QString &menuKey);
    void ZkKeyHookCtrlPre_KeyDown(int &keyCode, int shift);

    controls::SuperGrid *Grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return tb_; }
    reports::GridPrintService *printService() const { return print_; }
    int lastItemColumn() const { return lastItemCol_; }

protected:
    // What each summary says of itself.
    virtual QString titleText() const = 0;
    virtual QStringList valueCaptions() const = 0;  // the columns after the named items
    virtual QStringList moneyCaptions() const = 0;  // those shown as money
    virtual QString toolbarId() const = 0;
    virtual QString functionId() const = 0;
    virtual int columnWidth() const { return 1000; }
    virtual db::Recordset readRows() = 0;  // the table's rows of InvGradeF..InvGradeT
    virtual void QueryCommand() = 0;
    virtual void setOpenFlag(bool open) = 0;
    // The summary's own unload work before the flag is cleared; errors are its own.
    virtual void unloadWork() {}

    void Form_Load() override;
    void Form_Unload() override;
    // A window deleted without its unload still clears its flag (call from the subclass's
    // destructor, while its override is still there).
    void clearFlagIfNotUnloaded();
    bool keepWidths() const { return keepWidths_; }

private:
    void InitToolbar();
    void InitGrid();
    void InitPrint();
    void PrintCommand(bool preview);
    void OutputCommand();
    void warn(const char *key);
    void gradeChanged();

    controls::ZkToolbar *ctb_;
    controls::PlainToolbar *tb_;
    controls::ZkLabel *label1_, *lblWh_, *lblGrade_, *lblLine_;
    QComboBox *cboGradeFrom_, *cboGradeTo_;
    controls::SuperGrid *grid_;
    reports::GridPrintService *print_ = nullptr;

    int grades_ = 0;
    QStringList warehouseNames_;
    QVector<QString> defNames_;
    int lastItemCol_ = 7;
    bool unloaded_ = false;
    bool keepWidths_ = true;
};

} // namespace ledgerwick

// The stock opening summary's result window: the session's summary table in a grid, item rows
// and class rows of a grade range that the user changes without a rebuild, three column views
// (items, class grades, both), print, preview and export, and back to the conditions. While it is
// loaded the session's blnQcSumInfoOpen holds, so the opening-balance window stays open.
#pragma once

#include "common/ComponentForm.h"

#include <QPointer>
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

class FrmQcSumInfo : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmQcSumInfo(QWidget *parent = nullptr);
    ~FrmQcSumInfo() override;
    // The window every display fills; a new one once the last has closed.
    static FrmQcSumInfo *Instance();
    static bool isOpen() { return !instance_.isNull(); }

    static constexpr int ColWidthTable = 12;

    bool bFirstShow = false;
    int invGradeFrom = 0;
    int invGradeTo = 0;
    QString InvGradeF;
    QString InvGradeT;
    int iYear = 0;
    QString strWhCode;

    // Set by the condition dialog before a display: the scheme's grade count and the names of
    // the ticked warehouses (the warehouse line).
    void setGrades(int grades) { grades_ = grades; }
    int grades() const { return grades_; }
    void setWarehouseNames(const QStringList &names) { warehouseNames_ = names; }

    // Runs the window's load now (the dialog fills it before it is shown).
    void Load();
    // Closes a window that was loaded for a display that failed, before it was ever shown: its
    // widths are not the user's and are not kept.
    void Discard();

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
    void Form_Load() override;
    void Form_Unload() override;

private:
    void InitToolbar();
    void InitGrid();
    void InitPrint();
    void QueryCommand();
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
    bool business_ = false;
    bool unloaded_ = false;
    bool keepWidths_ = true;
    static QPointer<FrmQcSumInfo> instance_;
};

} // namespace ledgerwick

// The "选择单据" dialog: the costed documents without voucher that the workbench's conditions
// list, with their digests; the user ticks whole documents, may print, preview or export the
// list and open a document, and OK has the voucher lines built, the workbench reloaded and its
// "OneToOne" enabled. Modal over the workbench, which sets its five inputs before showing it.
#pragma once

#include "common/ComponentForm.h"
#include "vouchers/FrmPList.h"

#include <QPointer>

#include <memory>

class QProgressBar;

namespace controls {
class DocListGrid;
class PlainToolbar;
class ZkToolbar;
class ZkLabel;
class ZkCheckBox;
class StatusBar;
}
namespace reference {
class RefEdit;
}
namespace reports {
class GridPrintService;
}
namespace host {
class UserSettings;
}

namespace ledgerwick {

class FrmP : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmP(QWidget *parent = nullptr);
    ~FrmP() override;
    // The dialog the workbench shows; a new one once the last has closed.
    static FrmP *Instance();

    static constexpr int HelpContextId = 21000600;

    // The five inputs, set by the opener before it shows the dialog.
    modpz::Condition strSubWhere;
    modpz::Condition strEnWhere;
    modpz::Condition strExWhere;
    bool blnInvRight = false;
    modpz::Condition strDecWhere;
    void setInputs(const frmp::BillListInputs &in);

    // Columns, captions, hidden columns and alignment of the list grid.
    void SetPPFormat();
    // Builds the list table from the inputs, fills its digests and shows it; false when it failed
    // (the status bar says so).
    bool LoadBillList();
    // The list table read into the grid (raises on a database error).
    void ShowList();
    // The confirm command (toolbar "Ok").
    void ConfirmCommand();
    bool ConfirmSelection();
    // Toggles the document of a grid row, in the grid and in the list table.
    void TickDocument(int row);
    void OpenSourceDocument();
    void RunCommand(const QString &key);
    void RunMenu(const QString &menuKey);

    controls::DocListGrid *grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }
    reference::RefEdit *tickEditor() const { return edtNum_; }
    controls::ZkCheckBox *linkBox() const { return chkBill_; }
    controls::StatusBar *statusBar() const { return status_; }
    reports::GridPrintService *printService() const { return print_.get(); }
    bool linkBoxShown() const { return linkShown_; }
    // The document viewer the last OpenSourceDocument showed.
    QWidget *lastViewer() const { return lastViewer_; }

    // The per-user settings store (tests hand one of their own).
    static void setSettings(std::shared_ptr<host::UserSettings> s);
    static std::shared_ptr<host::UserSettings> settings();

signals:
    void helpRequested(int contextId);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void InitToolbar();
    void PreparePrint();
    void onClick();
    void onHeaderClick(int col);
    void onKey(int &key);
    void onEditorChange();
    void onEditorLeave();
    void setSameDocument(int row, int col, const QString &text);
    QString listTable() const;
    void reportError(const std::exception &e);

    controls::ZkToolbar *wrapper_;
    controls::PlainToolbar *toolbar_;
    controls::ZkLabel *lblTitle_;
    controls::ZkCheckBox *chkBill_;
    controls::DocListGrid *grid_;
    reference::RefEdit *edtNum_;
    QProgressBar *pb_;
    controls::StatusBar *status_;
    std::unique_ptr<reports::GridPrintService> print_;
    bool jqStarted_ = false;
    bool linkShown_ = false;
    QString sepChar_;
    int editRow_ = 0;  // the row the tick editor stands on
    QPointer<QWidget> lastViewer_;
    static QPointer<FrmP> instance_;
};

} // namespace ledgerwick

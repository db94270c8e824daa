// Find dialog of the account set-up window: the user gives codes (warehouse, class, inventory,
// accounts, or the payables keys) and the dialog moves the set-up grid to the first row that
// carries them. One shared instance per process; every LoadFrame loads its window afresh while
// the instance keeps strFindKind and lngBasis.
#pragma once

#include "controls/VouchList.h"
#include "options/OptionService.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <exception>
#include <memory>

class QFrame;

namespace controls {
class ZkCommandButton;
class ZkFrmCaption;
class ZkLabel;
}
namespace reference {
class RefEdit;
}

namespace ledgerwick {

class frmOppHeadFind : public QDialog {
    Q_OBJECT
public:
    // The shared instance, created on first use.
    static frmOppHeadFind &Instance();

    // The grid the search walks: the set-up window's Grid, given before LoadFrame.
    void setSearchGrid(controls::VouchList *grid) { grid_ = grid; }
    controls::VouchList *searchGrid() const { return grid_; }

    // Lays the dialog out for kind 1, 4, 5, 6 or 7 and shows it modally; returns when it closed.
    void LoadFrame(int &lngKind);
    // The layout part of LoadFrame (loads the window first when it is not loaded), without the
    // modal show. False for a kind without a layout.
    bool LayoutFrame(int lngKind);

    QString strFindKind;
    int lngBasis = 0;

    // Outer size in twips, as the layout set it.
    int OuterWidth() const { return outerW_; }
    int OuterHeight() const { return outerH_; }
    bool isFormLoaded() const { return loaded_; }

    // Handlers, callable as the controls call them.
    void cmdOk_Click(int Index);
    void cmdRefInv_Click(int Index);
    void CmdFQSKhead_Click();
    void CmdWTDXhead_Click();
    void CmdInvCode_Click();
    void HideLookupButtons();
    // The key hook's report of a typed character; 0 drops it.
    void KeyHook_KeyPress(int &charCode);

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    explicit frmOppHeadFind(QWidget *parent = nullptr);
    void Form_Load();
    void Form_Unload();
    void buildControls();
    void wireBox(reference::RefEdit *box, const QString &base, int index);

    void searchInventoryKind();
    void searchPayablesKind();
    void hit(int row);

    bool runPick(reference::RefEdit *box, const QString &classTree, const QString &listSql, const QVariantList &params,
                 const QString &caption, const QString &archive, const QString &resultField, bool showAlways = false,
                 const QStringList &columnTitles = {});
    void runLedgerRef(reference::RefEdit *box);
    void showError(const std::exception &e);
    options::OptionService &option();
    double purBasis() const;

    QPointer<controls::VouchList> grid_;
    controls::ZkFrmCaption *captionMgr_ = nullptr;
    QWidget *body_ = nullptr;
    QFrame *fraInvHead = nullptr;
    QVector<controls::ZkLabel *> Label1;                  // 1..4 used
    QVector<reference::RefEdit *> Text2;                  // 0..3
    QVector<controls::ZkCommandButton *> cmdRefInv;       // 0..3
    QVector<controls::ZkCommandButton *> cmdOk;           // 0..1
    controls::ZkLabel *label5 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    reference::RefEdit *Txtinvcode = nullptr, *TxtFQSKhead = nullptr, *TxtWTDXhead = nullptr;
    controls::ZkCommandButton *CmdInvCode = nullptr, *CmdFQSKhead = nullptr, *CmdWTDXhead = nullptr;

    int outerW_ = 0;
    int outerH_ = 0;
    bool loaded_ = false;
    bool filterOn_ = false;
};

// Name and index of a control of an array ("Text2(1)" -> "Text2", 1; "Txtinvcode" -> itself, -1).
QString controlBaseName(const QObject *control, int *index = nullptr);

} // namespace ledgerwick

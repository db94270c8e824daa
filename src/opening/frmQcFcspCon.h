// The goods-shipped opening window's filter dialog: a year, ticked warehouses, an inventory class
// and code range, a customer class and code range. OK builds the list statement (fixed list or
// the column set's) with its bound values and hides; the dialog keeps its choices for the next
// filter and only the window that owns it ends it.
#pragma once

#include "common/ComponentForm.h"
#include "opening/FcspStore.h"

#include <QStringList>

class QComboBox;
class QListWidget;

namespace controls {
class ZkCommandButton;
class ZkKeyHook;
}
namespace reference {
class RefEdit;
}

namespace ledgerwick {

// Registers the default column sets of the goods-shipped window: "Qv1216" / "Qv1217" over the
// fixed list, "Qv1218" / "Qv1219" over the column-set list (the split, its accounts and variances
// editable). Once per process.
void RegisterFcspColumnSets();

class frmQcFcspCon : public ComponentForm {
    Q_OBJECT
public:
    explicit frmQcFcspCon(QWidget *parent = nullptr);
    ~frmQcFcspCon() override;

    // Shows the dialog modally for the mode; true after an OK, with the statement and the year
    // chosen. After a Cancel the statement is the last OK's (or empty).
    bool Seeks(int iType, fcsp::Statement &sSql, int &iYear);
    // Every unload request is refused and read as a Cancel.
    void ExitForm(int &Cancel, int &UnloadMode);
    // The window that owns the dialog ends it with itself.
    void release();

    bool accepted() const { return accepted_; }
    bool standardCost() const { return standardCost_; }
    QStringList tickedWarehouses() const;

    void cmdDisplay_Click();
    void cmdCancel_Click();
    void cmdSelect_Click(int index);

protected:
    void Form_Load() override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    struct FieldRule;
    void leaveField(reference::RefEdit *box, QWidget *next);
    void lookup(reference::RefEdit *box);
    void onKey(int &keyCode, int shift, QObject *target);
    fcsp::Statement build(int year);

    QComboBox *cmbYear_;
    QListWidget *lstWh_;
    controls::ZkCommandButton *cmdSelect_[2];
    reference::RefEdit *txtInvCls_, *txtInventoryFrom_, *txtInventoryTo_;
    reference::RefEdit *txtClientCls_, *txtClientFrom_, *txtClientTo_;
    QList<controls::ZkCommandButton *> lookupButtons_;
    controls::ZkCommandButton *cmdDisplay_, *cmdCancel_;
    controls::ZkKeyHook *hook_;

    int mode_ = 0;
    bool accepted_ = false;
    bool standardCost_ = false;
    bool checking_ = false;
    bool released_ = false;
    fcsp::Statement statement_;
    int year_ = 0;
};

} // namespace ledgerwick

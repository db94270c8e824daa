// The digest field set-up: for each document type the fields of the document, in order, that
// make up the digest of its vouchers. Leaving a type stores it; OK stores the current one.
#pragma once

#include "common/ComponentForm.h"

class QLabel;

namespace controls {
class SuperGrid;
class ZkCommandButton;
class ZkListView;
}

namespace ledgerwick {

class FrmMemoset2 : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmMemoset2(QWidget *parent = nullptr);

    void FillDocTypes();
    void FillFieldList();
    void FillReserveFieldList();
    bool IsFieldChosen(const QString &caption) const;
    void SaveDigestFields(const QString &code);
    void LoadDigestFields(const QString &code);

    // The captions of the chosen rows 1..n.
    QStringList chosen() const;

protected:
    void Form_Load() override;

private:
    void fillOffered(const QStringList &keys);
    void addChosen(const QString &caption);
    void cutChosen();
    void typeChanged(int row);
    void CmdAdd_Click();
    void CmdDelete_Click();
    void CmdSelAll_Click();
    void CmdEnter_Click();

    controls::SuperGrid *SuperGrid1;
    controls::SuperGrid *SuperGrid2;
    controls::ZkListView *CtlSelList1;
    QLabel *Label1;
    controls::ZkCommandButton *CmdAdd, *CmdDelete, *CmdSelAll, *CmdDelAll, *CmdEnter, *cmdCancel, *CmdHelp;
    int previousRow_ = 1;
    bool filling_ = false;
};

} // namespace ledgerwick

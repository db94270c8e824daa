// The document find dialog: which document types (or accounting months) a voucher task works
// on and the conditions it is limited by, handed back through properties after a modal show.
// Its OK takes the voucher-generation lock of the ticked types like the workbench's Select.
#pragma once

#include "common/ComponentForm.h"
#include "vouchers/VoucherFind.h"

#include <QVariant>

class QCheckBox;

namespace controls {
class ZkCommandButton;
class ZkKeyHook;
class ZkLabel;
class ZkListBox;
}
namespace reference {
class RefEdit;
}

namespace ledgerwick {

class FrmPFind : public ComponentForm {
    Q_OBJECT
    // what a caller that creates the window by name sets and reads
    Q_PROPERTY(QString strSearchType MEMBER strSearchType)
    Q_PROPERTY(bool blnOk MEMBER blnOk)
    Q_PROPERTY(QString strVouType MEMBER strVouType)
    Q_PROPERTY(QString strDepCode MEMBER strDepCode)
    Q_PROPERTY(QString strWhCode MEMBER strWhCode)
    Q_PROPERTY(QString CUSTOMER MEMBER CUSTOMER)
    Q_PROPERTY(QString VENDOR MEMBER VENDOR)
public:
    explicit FrmPFind(QWidget *parent = nullptr);

    // ---- properties read after the dialog closed -----------------------------------------------
    QString strSearchType, strDepCode, strRdCode, strInvCCode, strWhCode, strAccounter, strVouType;
    QString VENDOR, VenClass, CUSTOMER, CusClass, CodeFrom, SaleType, PZCode;
    bool blnOk = false;
    // Index 0 or 1; std::out_of_range for any other.
    QString strDate(int index) const;
    void setStrDate(int index, const QString &v);
    QString strKeepDate(int index) const;
    void setStrKeepDate(int index, const QString &v);
    QVariant CodeTo() const { return codeTo_; }
    void setCodeTo(const QVariant &v) { codeTo_ = v.toString(); }
    // What OK kept besides the properties: the goods-shipped or period condition and the 16
    // user-defined head values.
    QString strEnVouType() const { return strEnVouType_; }
    QString userValue(int n) const { return userValues_.value(n - 1); }

    // ---- members ---------------------------------------------------------------------------------
    bool SelVouType() const;
    // Takes the lock rows of the ticked types; false when another holder blocks a group.
    // Database errors pass to the caller.
    bool IfMutex();
    // Code-or-name check of an archive entry (kind: an archive table, or "Accounter"); sets
    // whether OK may go on, and remembers the field that failed.
    bool CheckArchiveCodeName(const QString &kind, const QString &text, QString &code, QString &name);
    void UncheckByPrefix(const QString &prefix);
    void HideLookupButtons();
    void ArrangeDefineRows(int count, int top, int step);

    QList<vfind::ListEntry> entries() const;

protected:
    void Form_Load() override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void FillVouTypeList();
    void BindReferenceEdits();
    void cmdSelectAll_Click();
    void cmdSelectNone_Click();
    void ListM_ItemCheck(int index);
    void CmdEnter_Click();
    void cmdCancel_Click();
    void onF2(int &keyCode, int shift, QObject *target);
    void lookup(vfind::LookupKind kind, reference::RefEdit *edit, const QString &classText = {});
    void userItemLookup(int n);
    void pickDate(QWidget *button, reference::RefEdit *edit);
    void pairCheck(bool customer);
    void setTick(int i, bool on);
    QString okStep();

    controls::ZkListBox *ListM;
    controls::ZkCommandButton *cmdSelectAll, *cmdSelectNone, *CmdEnter, *cmdCancel;
    controls::ZkLabel *Label11, *Label12, *lblPzCode;
    reference::RefEdit *txtDep, *txtRd, *txtInvC, *TxtSaleType, *txtWh, *txtAccounter, *txtVenClass, *txtVen, *txtCusClass,
        *txtCus, *txtCodeFrom, *txtCodeTo, *txtPzCode;
    reference::RefEdit *txtDate[2], *txtKeepDate[2];
    controls::ZkCommandButton *cmdDate[2];
    controls::ZkLabel *LblcDefine[16];
    reference::RefEdit *TxtcDefine[16];
    controls::ZkCommandButton *CmdcDefine[16];
    QCheckBox *ChkIfMerge;
    controls::ZkKeyHook *hook_;

    bool blnCodeValid = true;
    QString invalidKind_;  // the archive the last failed check looked in
    QString dates_[2], keepDates_[2];
    QString codeTo_;
    QString strEnVouType_;
    QStringList userValues_;
};

} // namespace ledgerwick

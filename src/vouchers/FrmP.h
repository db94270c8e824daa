// The "选择单据" dialog: the costed documents without voucher that the workbench's conditions
// list, with their digests; the user ticks whole documents, may print, preview or export the
// list and open a document, and OK has the voucher lines built, the workbench reloaded and its
// "OneToOne" enabled. Modal over the workbench, which sets its five inputs before showing it.
#pragma once

#include "common/ComponentForm.h"
#include "vouchers/BillListStore.h"
#include "vouchers/FrmPLookups.h"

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
    // ---- conditions given one by one, and the where-clauses made of them -------------------
    // A set stores the value as it comes; the builders check each value's kind and bind it.
public:
    Q_PROPERTY(QString strDepCode MEMBER strDepCode)
    Q_PROPERTY(QString strRdCode MEMBER strRdCode)
    Q_PROPERTY(QString strInvCCode MEMBER strInvCCode)
    Q_PROPERTY(QString strWhCode MEMBER strWhCode)
    Q_PROPERTY(QString strAccounter MEMBER strAccounter)
    Q_PROPERTY(QString strVouType MEMBER strVouType)
    Q_PROPERTY(bool blnPay MEMBER blnPay)
    Q_PROPERTY(QString VENDOR MEMBER VENDOR)
    Q_PROPERTY(QString VenClass MEMBER VenClass)
    Q_PROPERTY(QString CUSTOMER MEMBER CUSTOMER)
    Q_PROPERTY(QString CusClass MEMBER CusClass)
    Q_PROPERTY(QString SaleType MEMBER SaleType)
    Q_PROPERTY(QString CodeFrom MEMBER CodeFrom)
    Q_PROPERTY(QString CodeTo MEMBER CodeTo)
    QString strDepCode, strRdCode, strInvCCode, strWhCode, strAccounter, strVouType;
    bool blnPay = false;
    QString VENDOR, VenClass, CUSTOMER, CusClass, SaleType, CodeFrom, CodeTo;
    QString strDefine1, strDefine2, strDefine3, strDefine4, strDefine5, strDefine6, strDefine7, strDefine8,
        strDefine9, strDefine10, strDefine11, strDefine12, strDefine13, strDefine14, strDefine15, strDefine16;
    QString strEnVouType;
    // Index 0 from, 1 to; any other index raises std::out_of_range and stores nothing.
    Q_INVOKABLE QString strDate(int Index) const;
    Q_INVOKABLE void setStrDate(int Index, const QString &value);
    Q_INVOKABLE QString strKeepDate(int Index) const;
    Q_INVOKABLE void setStrKeepDate(int Index, const QString &value);
    // Fragments in the form the bill list accepts; a value of the wrong kind, or a type
    // condition other than equalities on cVouType / cBusType joined by AND / OR, is refused.
    modpz::Condition BuildRefundWhere() const;
    modpz::Condition BuildSubWhere() const;
    modpz::Condition BuildEnWhere() const;
    modpz::Condition BuildRightWhere() const;

private:
    QString dates_[2];
    QString keepDates_[2];
    const QString &defineValue(int n) const;
    modpz::Condition buildWhere(frmp::WhereTarget target) const;

    // ---- purchase-settlement checks ----------------------------------------------------------
public:
    void SetLinkBillVisible();
    std::optional<db::Recordset> GetPurBill(qint32 id);
    QString GetPurBillCode(qint32 id);
    bool CheckPurBill(const frmp::CellGrid &grid, int row);
    std::optional<db::Recordset> GetPurSettleByReceipt(qint32 id);
    std::optional<db::Recordset> GetPurSettleByLine(qint32 id);
    bool IsSettleBillOpen(qint32 id);
    bool IsSettlePaid(qint32 id);
    bool IsDifferenceRow(qint32 id);
    Q_INVOKABLE bool Check01Vouch(qint32 lngId);
    bool IsSettleQtyAccounted(qint32 id);
    bool CheckSettleRow(const frmp::CellGrid &grid, int row);

    // ---- account look-ups from the set-ups ---------------------------------------------------
    // A result argument keeps its value when no set-up row answers.
    void GetzyHead(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode);
    void GetInvHead(const QString &whCode, const QString &invClass, QString &first, QString &second, const QString &invCode);
    void GetEnDispHead(const QString &whCode, const QString &invClass, QString &first, QString &second, const QString &invCode);
    void GetInvHead2(const QString &whCode, const QString &invClass, QString &first, QString &second, const QString &invCode);
    void GetOutHead(const QString &whCode, const QString &invClass, QString &first, QString &second, const QString &invCode);
    void GetPurTaxHeads(const QString &invCode, QString &taxHead, QString &freightHead);
    // An invalid currency: the account's home currency.
    QString GetSettleStyleHead(const QString &settleStyle, const QVariant &currency = {});

    // ---- running number and other look-ups ---------------------------------------------------
    Q_INVOKABLE QString GetXHNum();
    QString GetBillClue(qint32 row);
    bool IsIdInLineGrid(qint32 id);
    qint32 HasMultiLineSettle(db::Recordset &rs);
    qint32 EmptyCheck(const QVariant &unused = {});
    Q_INVOKABLE bool CodeIsItemInv(const QString &sCode);
    qint32 GetSettleSum(qint32 id);

    // ---- assembly, conversion and settlement look-ups ----------------------------------------
    Q_INVOKABLE QString GetAssemHead();
    Q_INVOKABLE QString GetGroupHead();
    bool IsLastVouchRecord(qint32 iAutoid, const QString &sVouchCode = {}, const QString &sBuscode = {},
                           const QString &sBusType = {});
    double GetAssemPrice(const QString &busCode, const QString &busType, const QVariant &unused1 = {},
                         const QVariant &unused2 = {});
    QString HaveJHJInv(const QString &Voucode, const QString &Voutype, qint32 VouID);
    bool IsReceiptSettled(qint32 receiptId, qint32 settleId);
    qint32 GetSettleVouchCode(qint32 settleId);

    // ---- toolbar images, record-set grid fill and close -------------------------------------
    void SetupLocalToolbar();
    const frmp::ImageList &imageList() const { return ImageList1_; }
    void RecToPGrid(db::Recordset &rs, frmp::CellGrid &grid, qint16 offset);
    void ExitForm(qint16 Cancel = 0, qint16 UnloadMode = 0);

private:
    frmp::ImageList ImageList1_;
    void headFamily(const char *column, const QString &whCode, const QString &invClass, const QString &invCode,
                    QString &result);
};

} // namespace ledgerwick

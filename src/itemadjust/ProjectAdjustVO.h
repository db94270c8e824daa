// The view object of the itemized adjustment voucher: holds the voucher as its head, line and item
// documents and their entity tree, and loads, navigates and searches through its service object.
// The window creates it by class name ("Itemsway.ProjectAdjustVO") and calls it by member name.
#pragma once

#include "db/RecordsetXml.h"
#include "itemadjust/BusinessEntities.h"
#include "itemadjust/CheckResult.h"
#include "itemadjust/ProjectAdjustSO.h"
#include "voucherform/CommonPublic.h"

#include <QObject>

#include <functional>
#include <memory>

namespace itemsway {

class ProjectAdjustVO : public QObject {
    Q_OBJECT
    Q_PROPERTY(db::ConnectionPtr conn READ conn WRITE setConn)
    Q_PROPERTY(QString CardNum MEMBER cardNum_)
    Q_PROPERTY(QString CardNum2 MEMBER cardNum2_)
    Q_PROPERTY(int CurPeriod MEMBER curPeriod_)
    Q_PROPERTY(int CurPeriodYear MEMBER curPeriodYear_)
    Q_PROPERTY(int TemplateID MEMBER templateId_)
    Q_PROPERTY(int TemplateID2 MEMBER templateId2_)
    Q_PROPERTY(bool GetExtend READ GetExtend WRITE setGetExtend)
    Q_PROPERTY(QString CurID READ CurID WRITE setCurID)
    Q_PROPERTY(QString RowIndex MEMBER rowIndex_)
    Q_PROPERTY(QString ErrorMessage MEMBER errorMessage_)
    Q_PROPERTY(db::XmlDoc HeadDom READ HeadDom WRITE setHeadDom)
    Q_PROPERTY(db::XmlDoc BodyDom READ BodyDom WRITE setBodyDom)
    Q_PROPERTY(db::XmlDoc ChirdDom READ ChirdDom WRITE setChirdDom)
    Q_PROPERTY(bool HasData READ HasData WRITE setHasData)
    Q_PROPERTY(QString strSql MEMBER strSql_)
public:
    explicit ProjectAdjustVO(QObject *parent = nullptr);
    ~ProjectAdjustVO() override;

    db::ConnectionPtr conn() const { return conn_; }
    void setConn(const db::ConnectionPtr &c) { conn_ = c; }
    bool GetExtend() const { return extendRead_; }
    // Stores the flag, then reads the extension fields while it is false.
    void setGetExtend(bool read);
    QString CurID() const { return so_->cJVCode(); }
    void setCurID(const QString &code) { so_->setCJVCode(code); }
    QString RowIndex() const { return rowIndex_; }
    void setRowIndex(const QString &guid) { rowIndex_ = guid; }
    QString ErrorMessage() const { return errorMessage_; }

    db::XmlDoc HeadDom() const { return head_; }
    void setHeadDom(const db::XmlDoc &d) { head_ = d; }
    db::XmlDoc BodyDom() const { return body_; }
    void setBodyDom(const db::XmlDoc &d) { body_ = d; }
    // A new document with only the item rows of the current line (rows without a guid too).
    db::XmlDoc ChirdDom() const;
    // Puts the given rows of the current line in place of its stored ones; with no current
    // line a document with rows replaces all of them and one without rows changes nothing.
    void setChirdDom(const db::XmlDoc &d);
    // Every line's item rows.
    db::XmlDoc storedItems() const { return items_; }

    // Kinds of ProjectAdjustSO::GetCurID. The documents are loaded aside and take the place of
    // the shown ones only when all three loaded; a failure leaves the shown voucher whole and
    // shows nothing. The result is always empty.
    Q_INVOKABLE QVariant LoadData(int cLoadType);
    // No hit: nothing happens; one: it is loaded; several: the card (by its properties
    // SearchTableName and ClearButtonVisible) is handed the session's hit table.
    Q_INVOKABLE QVariant SearchClick(const QString &cSearchKey, QObject *ctlVoucher);
    // ---- saving, deleting, copying and numbering ----
    // A refusal or failure answers false with the reason in ErrorMessage; a save or a delete is
    // one transaction, and neither changes a table when it does not succeed.
    Q_INVOKABLE bool Save(const QString &VoucherStatus);
    Q_INVOKABLE bool Delete();
    Q_INVOKABLE bool CanModify();
    // The rule of voucher kind "0402" as XML; the next code with the maker and date seeds filled
    // (IsTrue takes the number, false only proposes it).
    Q_INVOKABLE QString GetBillNumRule();
    Q_INVOKABLE QString GetBillNum(bool IsTrue);
    // Puts the voucher's bar code into the head's csysbarcode; answers "".
    Q_INVOKABLE QString GetSysBarCode();
    // Turn the shown voucher into a new one: its head only, or the whole voucher. The copy keeps
    // no identity, version, posting, print or modification mark of the source.
    Q_INVOKABLE void CopyHead(bool &IsFirstGetNum);
    Q_INVOKABLE void CopyDoucment(bool &IsFirstGetNum);
    // True when the inventory is managed in batches.
    Q_INVOKABLE bool CheckBatch(const QString &cInvCode);
    bool HasData() const { return mianBE_ && !mianBE_->JustInVouchss().empty(); }
    void setHasData(bool flag) { hasDataFlag_ = flag; }

    JustInVouchBE *MianBE() const { return mianBE_.get(); }
    ProjectAdjustSO &service() const { return *so_; }
    // The entity tree of the three documents; raises DbError(Usage) on a second head row or an
    // item row whose guid names no line.
    static std::unique_ptr<JustInVouchBE> BuildEntities(const db::XmlDoc &head, const db::XmlDoc &body, const db::XmlDoc &items);
    void BuildEntities() { mianBE_ = BuildEntities(head_, body_, items_); }

private:
    void ReadExtendInfo();
    bool CheckBeforeSave();
    bool CheckBodyRows();
    bool CheckItemRows();
    bool IsTimeStampCurrent();
    int GetPostedState() const;
    bool CanDelete();
    bool EnsureUniqueCode();
    // the largest key given, 0 when no line was new
    qlonglong AssignLineIds();
    bool refuse(const char *key);
    void clearCopiedMarks(const db::XmlDoc &head);

    db::ConnectionPtr conn_;
    std::unique_ptr<ProjectAdjustSO> so_;
    std::unique_ptr<JustInVouchBE> mianBE_;
    db::XmlDoc head_, body_, items_;
    QString cardNum_, cardNum2_, rowIndex_, errorMessage_;
    int curPeriod_ = 0, curPeriodYear_ = 0, templateId_ = 0, templateId2_ = 0;
    bool extendRead_ = false;
    bool hasDataFlag_ = false;
    QString strSql_;
    std::shared_ptr<voucherform::NumberingService> numbering_;

    // ---- cell checks and the cost items a line may be split into ----
public:
    // Whether a typed value names a record, and the columns that follow from it (see the
    // window's cell handlers). False: no such record. Every typed text is a bound value.
    bool BodyCherk(const QString &CherkFiled, const QString &CherkValue, CheckResult &RstGrid);
    // Which of cfree1..cfree10 and cjvbatch a clerk may type into for the inventory (all false
    // for an unknown one).
    QHash<QString, bool> FreeState(const QString &cInvCode);
    // The session key of the reference rows: station and session number.
    static QString SessionKey();
    // Replaces the session's rows of Qv_FxRefTemp with the cost items that apply to the line
    // described (keys cinvcode, cfree1..cfree10, cbatchqv, iperiod), in one transaction: a
    // failure leaves the session's earlier rows.
    void CreateRefData(const CheckResult &RstGrid);
    // The pick list the checks open when a value fits several rows: source id, condition over
    // the source's columns ("#FN[column]" with bound values); answers false with an error text
    // when the list fails, true with no row when nothing was picked.
    using ReferenceList = std::function<bool(const QString &source, const QString &filter, const db::Params &params,
                                             db::Recordset &picked, QString &error)>;
    void setReferenceList(ReferenceList f) { referenceList_ = std::move(f); }

private:
    bool CheckMoCode(const QString &value, CheckResult &RstGrid);
    QString periodText() const;
    ReferenceList referenceList_;
    // ---- attachments, posting and printing ----
public:
    // The head card's attachment list into the head document (one accessories element, the
    // newest); false with the reason in ErrorMessage.
    Q_INVOKABLE bool AddAccessoriesInfo(QObject *Voucher1);
    // Inside the save's transaction: hands the list to the template server under the voucher's
    // final code (state 2), unchanged (state 1) or marked deleted (other states). An error the
    // server reports through its error text fails the save too.
    Q_INVOKABLE bool SaveAccessories(int VoucherState, const QString &KeyFld);
    // Posting: the toolbar's test, the closed-month test and the posting in one transaction.
    Q_INVOKABLE bool CanAccount();
    Q_INVOKABLE bool CherkPeriod();
    Q_INVOKABLE bool Account();
    // Print, preview and export of the shown voucher through the head card with the print
    // template given; the card shows the stored voucher again afterwards.
    Q_INVOKABLE QVariant DoPrint(QObject *ctlVoucher1, int m_MianPrintTemplateID);
    Q_INVOKABLE QVariant DoPreview(QObject *ctlVoucher1, int m_MianPrintTemplateID);
    Q_INVOKABLE QVariant DoOutPut(QObject *ctlVoucher1, int m_MianPrintTemplateID);

private:
    bool CheckBeforeAccount();
    // ---- the value lists of the line references ----
public:
    // The pick list of a user-defined or free-item column's values beginning with the typed
    // text (through the reference list the window installed); the value picked, "" for none or
    // when the value checker does not start.
    Q_INVOKABLE QString RefrenceDefine(const QString &FieldName, const QString &strLike);
    Q_INVOKABLE QString RefrenceFree(const QString &FieldName, const QString &strLike, const QString &cInvCode);
    // The condition of the project-class list for a typed text (code or name containing it,
    // literally), its values in params; answers false as the list is the window's to show.
    bool RefrenceItemClass(const QString &sLike, QString &sResult, db::Params &params);
    // The projects a line may take (citem_class, citem_name, citemcode, citemname): those of
    // the class given, or of every class whose table is a known item table, not closed, code or
    // name containing the typed text literally.
    db::Recordset ProjectItems(const QString &itemClass, const QString &like);

private:
    bool CheckLastPostingDate();
    QVariant printThrough(QObject *card, int printTemplateId, int how);
};

} // namespace itemsway

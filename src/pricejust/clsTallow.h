// The price-adjustment voucher service ("Tallowin.clsTallow"): browsing, templates, views, new
// vouchers, numbering and bar code of the voucher of type 22 on card Qv51. It keeps no connection
// and no login: every member is handed the caller's, by reference.
#pragma once

#include "voucherform/CommonPublic.h"

#include <QObject>
#include <QVariant>

#include <array>
#include <optional>

namespace pricejust {

class clsTallow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool GetNewBodyExtend READ newBodyExtend WRITE setNewBodyExtend)
    Q_PROPERTY(bool GetNewHeadExtend READ newHeadExtend WRITE setNewHeadExtend)
    Q_PROPERTY(bool GetNewListExtend READ newListExtend WRITE setNewListExtend)
public:
    explicit clsTallow(QObject *parent = nullptr) : QObject(parent) {}

    bool newBodyExtend() const { return body_.fetched; }
    void setNewBodyExtend(bool v) { body_.fetched = v; }
    bool newHeadExtend() const { return head_.fetched; }
    void setNewHeadExtend(bool v) { head_.fetched = v; }
    bool newListExtend() const { return list_.fetched; }
    void setNewListExtend(bool v) { list_.fetched = v; }

    Q_INVOKABLE void OpenDBS(db::Recordset &ADBS, db::ConnectionPtr &conn, const QString &ASql, int LokeType = 1);
    Q_INVOKABLE void GetPer(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                            db::ConnectionPtr &conn, QString &Info);
    Q_INVOKABLE void GetFirst(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                              db::ConnectionPtr &conn, QString &Info);
    Q_INVOKABLE void GetCurVouchId(const db::XmlDoc &HeadDom, QVariant &CurID, int &CurAutoID);
    Q_INVOKABLE int GetMaxID(db::ConnectionPtr &conn, bool bNeedLock);
    Q_INVOKABLE bool CheckTimeStamp(int ID, const QVariant &CurTimeStamp, const QString &HView, db::ConnectionPtr &conn);
    Q_INVOKABLE bool ValidCheckAccounted(const db::XmlDoc &AHeadDom);
    Q_INVOKABLE void GetEnd(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QString &HeadViewName, const QString &BodyViewName,
                            db::ConnectionPtr &conn, QString &Info);
    Q_INVOKABLE void GetNext(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                             db::ConnectionPtr &conn, QString &Info);
    Q_INVOKABLE void Add(const QVariant &AHeadView, const QString &ABodyView, db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom,
                         db::ConnectionPtr &conn);
    Q_INVOKABLE void AddLine(const db::XmlDoc &AHeadDom, const db::XmlDoc &ABodyDom);
    Q_INVOKABLE QString GetCardNum(int VouchType, db::ConnectionPtr &conn);
    Q_INVOKABLE void GetTemplateList(const QString &VouchType, bool IsDisplayMode, db::Recordset &ADBS, db::ConnectionPtr &conn);
    Q_INVOKABLE int GetDefaultTemplateID(const QString &ACardNum, db::ConnectionPtr &conn, int TemplateType = 0);
    Q_INVOKABLE db::Recordset GetTemplateDBS(const QString &ACardNum, int ATemplateID, db::ConnectionPtr &ConPub, QObject *oVoucherServer);
    Q_INVOKABLE void GetView(const QString &VouchType, QVariant &AHVName, QString &ABVName, db::ConnectionPtr &conn);
    Q_INVOKABLE void GetDBDom(const QString &VouchType, db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, const QString &vouchNum,
                              db::ConnectionPtr &conn);
    Q_INVOKABLE QString SetCaption(const QString &VouchType);
    Q_INVOKABLE bool GetValidStartEndDate(int intMonth, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QVariant &varStart,
                                          QVariant &varEnd);
    Q_INVOKABLE bool AllowAdd(QString &Err, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn);
    Q_INVOKABLE QString GetVouchNum(host::CommonLoginPtr moLogin, const QString &sVouchType, const db::Recordset &rstHead,
                                    bool bValidate = false, bool bPhase = false);
    // Editing: lines from current stock, checks, saving, deleting, cancelling.
    Q_INVOKABLE bool TakeOutInv(const QString &AInvCode, db::XmlDoc &ABodyDom, db::XmlDoc &TempBodyDom, db::Recordset &RstGrid,
                                host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, int R, QString &AErr);
    Q_INVOKABLE void DeleteVoucher(int VoucherID, db::ConnectionPtr &conn, bool InTrans);
    Q_INVOKABLE void RefreshBodyDom(db::XmlDoc &BodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn);
    Q_INVOKABLE bool ValidCheck_Save(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, QString &AErr, db::ConnectionPtr &conn);
    Q_INVOKABLE bool ValidCheck_Input(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, QString &AErr, db::ConnectionPtr &conn);
    Q_INVOKABLE bool CanModifyOrDeleteVouchs(int ID, QString &AErr, db::ConnectionPtr &conn);
    Q_INVOKABLE void Cancel(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, const QString &HeadViewName, const QString &BodyViewName,
                            db::ConnectionPtr &conn, int CurID, QString &Info);
    Q_INVOKABLE bool InvIsPeriod(const QString &InvCode, db::ConnectionPtr &conn, host::CommonLoginPtr &moLogin);
    Q_INVOKABLE bool InvckfreeUnique(QString &InvCode, db::ConnectionPtr &conn);
    // The rows InvckfreeUnique looks at, for the pick list a form offers when the text fits several.
    Q_INVOKABLE db::Recordset InvckfreeRows(const QString &InvCode, db::ConnectionPtr &conn);
    Q_INVOKABLE bool Save(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, int VoucherMode, QString &sErr, db::ConnectionPtr &conn,
                          bool InTrans, host::CommonLoginPtr &moLogin);
    Q_INVOKABLE QString getBillBarCode(db::ConnectionPtr &conn, const QString &accId, const QString &CardNumber, const QString &voucherNo,
                                       const QString &voucherType, const QString &voucherKind, const QString &cTableT,
                                       const QString &cTableB);
    // Lines priced against stock: new prices per item (a session work table) into voucher lines
    // (another one); a saved voucher's lines recomputed for the form to save over the old ones.
    Q_INVOKABLE void Update(const QString &ResourceTableName, const QString &ResultTableName, host::CommonLoginPtr &moLogin,
                            db::ConnectionPtr &conn, int ID, bool IsCheck);
    Q_INVOKABLE bool DoUpdate(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn,
                              bool InTrans, QString &Err);
    // Lines for many items at once: the items by a filter (a list of maps "column", "op", "value"
    // over allow-listed columns; empty comes back as " 1=1 "), the new price by style: 1 the
    // reference cost, 2 the settled purchase cost between two dates, 3 the price times a rate,
    // else newRcost.
    Q_INVOKABLE void BatchJustPCost(QVariant &sWhere, double &newRcost, int iBanchStyle, db::XmlDoc &BodyDom, host::CommonLoginPtr &moLogin,
                                    db::ConnectionPtr &conn, const QVariant &dPurDateFrom, const QVariant &dPurDateTo, double iRate);

    // Posting: the checks before it, the saved lines against current stock (three session work
    // tables named by the caller), and the posting itself in one transaction (a savepoint inside
    // the caller's when InTrans); on failure Err holds the reason and AHeadDom is as it came.
    Q_INVOKABLE bool ValidCheck_Account(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn,
                                        QString &AErr);
    Q_INVOKABLE bool CanAccount(db::XmlDoc &AHeadDom, db::XmlDoc &OldBodyDom, const QString &TempOldTable, const QString &TempNewTable,
                                const QString &ResultTable, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QString &Err);
    // For an import of many vouchers inside one transaction, called before and after it: while
    // on, the save's scratch table and Update's result table stay and are emptied instead of
    // re-created, and options are read once; off drops those tables and forgets the options.
    // ResultTableName: the caller's work table Update will be given, made here too.
    Q_INVOKABLE void KeepWorkTables(bool on, const QString &ResultTableName, db::ConnectionPtr &conn);

    Q_INVOKABLE bool DoAccount(db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, bool InTrans,
                               QString &Err);

signals:
    // Steps of a posting done out of the total, for a window's status bar.
    void postingProgress(int done, int total);

private:
    bool headVersionsHold(const db::XmlDoc &head, db::ConnectionPtr &conn);
    // What the caller of priceLines knows of its tables.
    struct LineSource {
        // the stock check: what neither the comparison nor the posting's line refresh reads is left
        // out (names and the archive's price before stay null)
        bool keysOnly = false;
        // the resource's free items are already those the item tracks (the service filled it)
        bool maskedResource = false;
        // the result table was just made empty with the result's columns
        bool resultReady = false;
        // the resource's iCJVBCost holds the archive's price of its row
        bool archiveInResource = false;
        // the resource's items track no free item (its free items are empty texts): no flags read
        bool noFreeItems = false;
    };
    // Update's lines.
    void priceLines(const QString &ResourceTableName, const QString &ResultTableName, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn,
                    int ID, bool IsCheck, const LineSource &source);
    struct Extend {
        QString fields, join;
        bool fetched = false;
    };
    enum class Step { First, Previous, Next, Last };

    void browse(Step step, db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QString &headView, const QString &bodyView,
                db::ConnectionPtr &conn, QString &Info);
    db::Recordset open(db::Connection &c, const QString &sql, const db::Params &params = {});
    QString headQuery(const QString &view) const;
    QString bodyQuery(const QString &view) const;
    // Names callers pass: the views of a card of Vouchers_base only, refused before any SQL is built.
    QString voucherView(db::Connection &c, const QString &name);
    db::Recordset cardRow(db::Connection &c, const QString &vouchType);

    // The save's scratch table of this session.
    QString checkTable(db::Connection &c) const;
    QVariant ReadOption(const QString &module, const QString &name, db::Connection &c);
    int GetCurrentPeriod(db::Connection &c, int year);
    bool GetPeriodDates(int month, db::Connection &c, const host::CommonLoginPtr &moLogin, QVariant &start, QVariant &end);
    bool IsCodeUnique(int autoId, const QString &code, db::Connection &c);
    void DropTableIfExists(const QString &name, db::Connection &c);
    void LoadExtendInfo(const QString &card, const QString &kind, const QString &module, db::ConnectionPtr &conn);

    using LineKey = std::array<QString, 14>;
    bool LoadInventoryKey(const QString &code, db::Connection &c, QString &err);
    bool CheckDuplicateLine(const LineKey &key, const db::XmlDoc &body, db::Connection &c, int position, QString &err);
    void BuildStockLines(const LineKey &key, db::XmlDoc &target, const host::CommonLoginPtr &moLogin, db::Connection &c,
                         bool keepAfterCost);
    db::Recordset planPriceRows(const QString &typed, db::Connection &c, int limit);
    enum class Check { Save, Input };
    bool validate(Check kind, const db::XmlDoc &head, const db::XmlDoc &body, QString &err, db::ConnectionPtr &conn);
    bool checkLinesGiven(Check kind, const db::Recordset &head, const db::Recordset &body, QString &err);
    // noFreeItems: the lines' items are on file and track no free item (linesTrackNoFreeItem)
    bool checkLinesStored(Check kind, const QString &table, qint64 id, QString &err, db::Connection &c, bool noFreeItems = false);
    bool checkDate(const db::Recordset &head, QString &err);
    bool validateForPosting(const db::XmlDoc &head, const db::XmlDoc &body, QString &err, db::ConnectionPtr &conn, bool noFreeItems);
    // ValidCheck_Account and CanAccount with what the posting read of the lines' items once for both
    bool checkForPosting(db::XmlDoc &head, db::XmlDoc &body, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QString &err,
                         bool noFreeItems);
    bool compareWithStock(db::XmlDoc &head, const QString &oldTable, const QString &newTable, const QString &resultTable,
                          host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QString &err, std::optional<bool> noFreeItems);
    void saveLines(int voucherMode, qint64 id, const db::Recordset &body, db::Connection &c);

    Extend head_, body_, list_;
    bool ownTransaction_ = false;
    bool keep_ = false;
    QStringList keptTables_;
    QHash<QString, QVariant> keptOptions_;
    LineKey lineKey_{QStringLiteral("14")};
};

} // namespace pricejust

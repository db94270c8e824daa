// The itemized opening's service object (class name Seedbook.SeedbookSO): builds the work area of
// a year's opening rows on the caller's connection, cuts its filtered list into pages and writes a
// page, its cost items and item details into three documents; totals the list; fetches the stock
// at the itemized start month from the ledger into the opening copy tables; stores a manual edit
// of an item split. It opens no transaction and traps nothing: the view object does both.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"
#include "db/Tuning.h"
#include "filter/FilterObject.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

namespace host {
class HostLogin;
}

namespace seedbook {

class SeedbookSO : public QObject {
    Q_OBJECT
public:
    explicit SeedbookSO(QObject *parent = nullptr) : QObject(parent) {}

    // ---- properties ----
    bool NeedShowReport() const { return needShowReport_; }
    void setNeedShowReport(bool v) { needShowReport_ = v; }
    QString Errorinfo() const { return errorInfo_; }
    // Order lists: "column [asc|desc], ..." of the documents' own columns only (DbError Usage
    // at the next load otherwise); empty: no order asked for.
    void setOrderSql1(const QString &v) { orderSql1_ = v; }
    void setOrderSql3(const QString &v) { orderSql3_ = v; }
    void setCYear(short v) { year_ = v; }
    int cYear() const { return year_; }
    void setCMonth(short v) { month_ = v; }
    bool iFromQC() const { return fromQC_; }
    void setIFromQC(bool v) { fromQC_ = v; }
    // One 32-bit field each, also seen as 16 bits: reading a value that does not fit raises.
    qint32 pageSize1() const { return pageSize_; }
    void setPageSize1(qint32 v) { pageSize_ = v; }
    qint32 PageCur1() const { return pageCur_; }
    void setPageCur1(qint32 v) { pageCur_ = v; }
    qint32 Dom1Count1() const { return dom1Count_; }
    void setDom1Count1(qint32 v) { dom1Count_ = v; }
    short pageSize() const { return narrow(pageSize_); }
    void setPageSize(short v) { pageSize_ = v; }
    short PageCur() const { return narrow(pageCur_); }
    void setPageCur(short v) { pageCur_ = v; }
    short Dom1Count() const { return narrow(dom1Count_); }
    void setDom1Count(short v) { dom1Count_ = v; }

    // The costing basis and decimals read at the last build of the work area.
    QString valueStyle() const { return valueStyle_; }
    int quantityDecimals() const { return quantityDecimals_; }
    int priceDecimals() const { return priceDecimals_; }
    // The login's language, for the names of allocation types.
    void setLanguage(const QString &lang) { language_ = lang; }

    // ---- loading ----
    // With isFirst: builds the work area and the list filtered by `where` (a condition on the
    // list's columns, alias temp, and on Inventory), then loads page 1; else reloads PageCur.
    // isShow keeps only rows whose split does not add up. Always false.
    bool LoadData(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3, bool isShow,
                  const filter::SqlFragment &where, bool isFirst);
    // The page PageCur into the three documents (and tmpQvChoose). Always false.
    bool GetDataFromAccountArea(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3);
    // Totals over the whole list: sumSql is "sum(col) [as name], ..." of the work area's
    // columns and a.cfxPrice, a.cDifPrice.
    db::Recordset GetSumData(db::Connection &c, const QString &sumSql);

    // ---- fetch from the ledger ----
    // The stock at the start of cMonth into Qv_Subsidiary_QC as type "34" rows, updated in place,
    // and the receipts unsettled then as type "33" rows; cYear only. Needs the work area.
    QVariant GetDataFromQv(db::Connection &c, const host::HostLogin &login);

    // ---- manual edit ----
    // New amounts of item details (iItemDetailID -> amount text) of one row's cost item, into
    // the work area and the stored split. A value that is not a number raises before anything.
    QVariant SaveEditData1(db::Connection &c, const QMap<QString, QString> &amounts, qint32 areaId, qint32 itemId);
    QVariant SaveEditData(db::Connection &c, const QMap<QString, QString> &amounts, short areaId, short itemId) {
        return SaveEditData1(c, amounts, areaId, itemId);
    }

    // ---- automatic split, check, posting and cancel ----
    // Split kind 1 all rows, 2 rows without lines then re-proportion rows that do not add up,
    // 3 rows without lines, 4 the rows ticked in tmpQvChoose; then the current page again. False
    // when the look-up found a problem (Errorinfo, NeedShowReport; LookupFailed for a failure as
    // a whole, after which nothing may be kept).
    bool LoadSpiltData(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3, int spiltType);
    bool LookupFailed() const { return lookupFailed_; }
    // True when some work row's lines do not add up to its amount; the list then holds those
    // rows and the rows without lines (isAccount: over the whole work area, else the rows of
    // `where` and the list is emptied in any case).
    bool CherkItemToSum(db::Connection &c, bool isAccount, const filter::SqlFragment &where = {});
    // The posting of the year's opening splits into the summary and the year's flag; false when
    // the look-up for the estimate and reversal rows found a problem.
    bool Account(db::Connection &c, db::XmlDoc &dom1, db::XmlDoc &dom2, db::XmlDoc &dom3);
    bool UnAccount(db::Connection &c);
    // The error rows the last look-up collected go to kj_tmpresult2 and kj_tmpresult under
    // "Qv_FXQC", replacing the earlier ones, in a transaction of their own; run after the
    // command's transaction ended, so that they outlive its rollback. Nothing after a failure
    // as a whole or when no look-up ran since the last call.
    void WriteErrorRows(db::Connection &c);

    // The work area's lookup indexes and GUIDs (CreateIndexesOfAccArea), made once per build.
    void indexWorkArea(db::Connection &c);

    // Raises DbError (Usage, a catalogue text) when this connection has no work area.
    static void requireWorkArea(db::Connection &c);

private:
    static short narrow(qint32 v);
    void InitAccountArea(db::Connection &c);
    void BuildPageTable(db::Connection &c, const filter::SqlFragment &where);
    // The display-mode check: the list becomes the rows matching `where` whose split does not
    // add up to their amount or who have none; PageCur 1.
    bool refillUnbalanced(db::Connection &c, const filter::SqlFragment &where);

    bool SpiltAccountArea(db::Connection &c, int spiltType);
    bool GetItemRefCost(db::Connection &c);
    void SpiltDifData(db::Connection &c);
    // The kinds of rows the posting's steps read, asked in one statement: bits of the ones there.
    enum LedgerKind { kMonthHasLines = 1, kMonthEstimates = 2, kYearEstimates = 4, kReversals = 8 };
    int ledgerKinds(db::Connection &c, int openingMonth);
    bool SpiltEstimateData(db::Connection &c, int kinds);
    bool AccountSummaryItem(db::Connection &c, bool isAccount);
    void SetFxAccountFlag(db::Connection &c, bool isAccount);
    void insertAnswerLines(db::Connection &c);
    void storeHandledLines(db::Connection &c, const QString &itemTable, const QString &key, const QString &where);
    QString areaInsert(const QString &rowTable, bool bothSides, const QString &where) const;

    struct ErrorRow {
        QString text, params;
    };
    QList<ErrorRow> errorRows_;
    bool errorsPending_ = false, lookupFailed_ = false;
    // the posting's check gathered the work area's size just before the posting
    bool areaGathered_ = false;
    // the planner settings the check sets for itself and the posting that follows it
    std::unique_ptr<db::PlannerBlock> postPlanner_;
    bool needShowReport_ = false;
    QString errorInfo_, orderSql1_, orderSql3_;
    int year_ = 0, month_ = 0;
    bool fromQC_ = false;
    qint32 pageSize_ = 30, pageCur_ = 1, dom1Count_ = 0;
    QString valueStyle_;
    int quantityDecimals_ = 2, priceDecimals_ = 2;
    QString language_ = QStringLiteral("zh-CN");
};

} // namespace seedbook

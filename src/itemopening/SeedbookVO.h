// The itemized opening's view object (class name Seedbook.SeedbookVO): the window's working
// state (connection, login, year, filter, the three documents, the current row and item), its
// own service object, and the loading, fetch and edit calls, each in one transaction on the
// connection; a failure rolls back and leaves its text in ErrorMessage. No widgets.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"
#include "filter/FilterObject.h"
#include "itemopening/SeedbookSO.h"

#include <QObject>
#include <QString>

#include <functional>

namespace host {
class HostLogin;
}

namespace seedbook {

class SeedbookVO : public QObject {
    Q_OBJECT
public:
    explicit SeedbookVO(QObject *parent = nullptr);

    Q_INVOKABLE bool NeedShowReport() const { return so_.NeedShowReport(); }
    Q_INVOKABLE void setOrderSql1(const QString &v) { so_.setOrderSql1(v); }
    Q_INVOKABLE void setOrderSql3(const QString &v) { so_.setOrderSql3(v); }
    void setCurPeriodYear(int y) { curPeriodYear_ = y; }
    Q_INVOKABLE qint32 Dom1Count1() const { return so_.Dom1Count1(); }
    Q_INVOKABLE qint32 Dom2Count1() const { return dom2Count_; }
    Q_INVOKABLE qint32 Dom3Count1() const { return dom3Count_; }
    Q_INVOKABLE qint32 pageSize1() const { return so_.pageSize1(); }
    Q_INVOKABLE void setPageSize1(qint32 v) { so_.setPageSize1(v); }
    Q_INVOKABLE qint32 PageCur1() const { return so_.PageCur1(); }
    Q_INVOKABLE void setPageCur1(qint32 v) { so_.setPageCur1(v); }
    // The 16-bit views: a count that does not fit raises DbError.
    short Dom1Count() const { return so_.Dom1Count(); }
    short Dom2Count() const;
    short Dom3Count() const;
    short pageSize() const { return so_.pageSize(); }
    void setPageSize(short v) { so_.setPageSize(v); }
    short PageCur() const { return so_.PageCur(); }
    void setPageCur(short v) { so_.setPageCur(v); }

    // The login: its month goes to the service object, its language names allocation types.
    void setOLogIn(host::HostLogin *login);
    QString RowIndex() const { return rowIndex_; }
    void setRowIndex(const QString &v) { rowIndex_ = v; }
    QString RowIndexChird() const { return rowIndexChird_; }
    void setRowIndexChird(const QString &v) { rowIndexChird_ = v; }

    // The first document itself; the second and third as copies holding the current row's
    // (and item's) rows only. Writing one back replaces just those rows.
    db::XmlDoc Dom1() const { return dom1_; }
    void setDom1(const db::XmlDoc &d) { dom1_ = d; }
    db::XmlDoc Dom2();
    void setDom2(const db::XmlDoc &d);
    db::XmlDoc Dom3();
    void setDom3(const db::XmlDoc &d);

    void setConn(db::ConnectionPtr c) { conn_ = std::move(c); }
    void setIYear(int y);
    // The filter's condition on the list's columns (alias temp) and Inventory, values bound.
    void setSWhere(const filter::SqlFragment &w) { where_ = w; }
    void setIsShow(bool v) { isShow_ = v; }
    Q_INVOKABLE QString ErrorMessage() const { return error_; }
    Q_INVOKABLE void setErrorMessage(const QString &v) { error_ = v; }
    SeedbookSO &service() { return so_; }

    // Progress of a load: step done of steps, with the step's catalogue key.
    using Progress = std::function<void(int done, int steps, const QString &key)>;
    void setProgress(Progress p) { progress_ = std::move(p); }

    // isFirst: rebuild the work area and the list; else reload the current page. False with
    // ErrorMessage set when it failed (nothing of it stays in the database).
    Q_INVOKABLE bool LoadData(bool isFirst);
    // Where the opening rows come from: the copy tables unless itemized accounting starts with
    // January or with the costing module's own first month of this year.
    Q_INVOKABLE QVariant CherkSameDate();
    // Totals over the whole list into rstSum; false (rstSum untouched) on any error.
    bool GetrstSum(const QString &sumSql, db::Recordset &rstSum);
    // The fetch from the ledger into the copy tables, in one transaction.
    Q_INVOKABLE bool GetDataFromQv();
    // One detail's amount changed from oldPrice to newPrice under the current row and item:
    // the documents, the work area and the stored split, in one transaction.
    Q_INVOKABLE bool SaveEdit1(double oldPrice, double newPrice, qint32 iItemDetailID);

    Q_INVOKABLE bool SaveEdit(double oldPrice, double newPrice, short iItemDetailID) { return SaveEdit1(oldPrice, newPrice, iItemDetailID); }
    // The current item's amount changed from oldPrice to newPrice: its details follow in their
    // proportions (equal shares from 0), rounded half to even, the rest on the largest detail.
    Q_INVOKABLE bool SpiltItemPrice(double oldPrice, double newPrice);

    // The automatic split (1 all rows, 2 rows without lines and rows that do not add up,
    // 3 rows without lines, 4 the ticked rows); the error rows of the look-up are written after
    // the command's transaction, NeedShowReport tells whether the report has some.
    Q_INVOKABLE QVariant LoadSpiltData(int spiltType);
    Q_INVOKABLE bool Account();
    Q_INVOKABLE bool UnAccount();
    Q_INVOKABLE bool CherkUnAccount();
    Q_INVOKABLE bool CanGetDataFromQv();
    Q_INVOKABLE bool CanAccount();
    Q_INVOKABLE bool CanUnAccount();
    Q_INVOKABLE bool CanCostSpit();
    Q_INVOKABLE bool CanInputData();
    Q_INVOKABLE bool HasFxData();
    // The spreadsheet import, then the list again from the work area's first load.
    Q_INVOKABLE bool ExeclInputData(const QString &fileName);
    // The error report of the last split or posting through the cost-accounting helper's
    // ShowErrReport("Qv_FXQC"); false without a helper.
    Q_INVOKABLE bool ShowReport();
    // The cost-accounting helper: an object with an invokable ShowErrReport(QString).
    void setKjHelper(QObject *helper) { kjHelper_ = helper; }
    int CurPeriodYear() const { return curPeriodYear_; }

private:
    bool CherkAccount();
    bool CherkNoLaterBusiness();
    bool CherkCurPeriod();
    bool refuse(const char *key);
    void writeErrorRows();
    bool inTransaction(const std::function<void()> &work);
    void step(int done, int steps, const char *key) const;

    db::ConnectionPtr conn_;
    host::HostLogin *login_ = nullptr;
    SeedbookSO so_;
    db::XmlDoc dom1_, dom2_, dom3_;
    QString rowIndex_, rowIndexChird_, error_;
    qint32 dom2Count_ = 0, dom3Count_ = 0;
    int year_ = 0, curPeriodYear_ = 0;
    filter::SqlFragment where_;
    bool isShow_ = false;
    Progress progress_;
    QObject *kjHelper_ = nullptr;
};

} // namespace seedbook

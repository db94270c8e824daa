// The filter callbacks of the itemized detail ledger: the itemized years and the proposed year,
// the default view, the warehouse and department items by the year's costing basis, the
// look-ups narrowed by class and inventory, the OK refusals, and the view class.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <QObject>

namespace foldview {

class clsFilterControl : public QObject, public filter::ReportFilterCallback {
    Q_OBJECT
public:
    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;
    QVariant CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) override;
    void CallBack_ReportViewChange(const QString &sKey, filter::FilterObject &flt, QVariant &ReturnViewClass) override;
    void CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) override;

    // The years of the account with itemized accounting, joined by commas.
    static QString GetFxYearList(const QString &accId, db::Connection &c);
    // The catalogue key and argument of the first refusal of OK; empty when OK is taken.
    static QPair<QString, QString> refusal(filter::FilterObject &f, db::Connection &c, const QString &accId);

private:
    db::Connection &conn() const;
    void byBasis(filter::FilterObject &f, bool clear);
    db::ConnectionPtr conn_;
    QString acc_;
};

// The basis of a year as the options object gives it with its archive tables.
QString yearBasis(db::Connection &c, const QString &accId, const QString &yearText, QString *inventoryTable = nullptr);

} // namespace foldview

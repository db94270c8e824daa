// The filter callbacks of the itemized transaction list: the business and document types to
// choose from, the warehouse or department item by the costing basis, the look-ups without data
// rights, and the inventory, customer and vendor look-ups narrowed to the chosen class.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <QObject>

namespace foldview {

class clsWtFilterControl : public QObject, public filter::ReportFilterCallback {
    Q_OBJECT
public:
    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;
    QVariant CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) override;
    void CallBack_ReportViewChange(const QString &, filter::FilterObject &, QVariant &) override {}
    void CallBack_ReportViewInit(filter::FilterObject &, QVariant &) override {}

    QString msLanguage;
    static QString busTypeList();
    // The document types to choose from: code and name, the edition's types and the six fixed rows.
    static filter::SqlFragment voucherTypeQuery(const QString &language, bool industrial);

private:
    db::ConnectionPtr conn_;
};

} // namespace foldview

// The filter callbacks of the itemized opening input ("Seedbook.clsFilterControl"): the years in
// use and the default year, warehouse or department switched off by the costing basis, and the
// inventory look-up narrowed to the chosen class.
#pragma once

#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <QObject>

namespace seedbook {

class clsFilterControl : public QObject, public filter::ReportFilterCallback {
    Q_OBJECT
public:
    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    // Never refuses the dialog's OK.
    QVariant CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;

    // The years in use of the login's account, joined by "," ("" for none).
    static QString GetUsedYearList();
};

} // namespace seedbook

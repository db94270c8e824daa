// The behaviour object of the reconciliation filters: prepares the month choices from the
// period list and the defaults, keeps the account pick lists to the chosen year, accepts the
// summaries' filters and answers the view class of filters that carry "rdgrade".
#pragma once

#include "filter/ReportFilterCallback.h"

#include <QObject>
#include <QString>

namespace quillrun {

class clsFilterControl : public QObject, public filter::ReportFilterCallback {
    Q_OBJECT
public:
    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;
    QVariant CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) override;
    void CallBack_ReportViewChange(const QString &sKey, filter::FilterObject &flt, QVariant &ReturnViewClass) override;
    void CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) override;

    QString sViewClass;
    QString sLoginPeriod;

private:
    void InitReconcileItems(filter::FilterObject &f, const QString &accountItem);
    void setYearCondition(filter::FilterObject &f, const QString &accountItem, const QString &monthText);
    static QString viewOf(const QString &grade);
};

} // namespace quillrun

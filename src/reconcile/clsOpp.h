// The counter-account analysis: the costing module's ledger vouchers of a month that move one
// inventory account, every line of them by account, sided with the inventory account (0) or
// against it (1), with a total per side; the drill from a counter account to the payables
// query, the estimate summary or the goods-shipped summary.
#pragma once

#include "reports/ReportDataProvider.h"

#include <QObject>

namespace quillrun {

class clsOpp : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    clsOpp();
    QString MoveDataDetail() override;
    void Execute(reports::ReportArgs &e) override;

    QString sPeriod;
    QString sYear;
    int iPeriodNo = 0;
    QString sInvHead;
    QString lastFailure() const { return failure_; }

    // What a counter account drills to: "Jq" payables, "Est" estimates, "Out" goods shipped, "" none.
    QString ClassifyCounterAccount(const QString &account, bool estimateAllowed);
    // The payables query's XML of an account and dates, built through the DOM.
    static QString payablesQueryXml(const QString &account, const QString &begin, const QString &end);

private:
    void ReadOppFilter(filter::FilterObject &f);
    QString failure_;
};

} // namespace quillrun

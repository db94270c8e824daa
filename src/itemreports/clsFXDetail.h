// The itemized detail ledger of one inventory ("Foldview.clsFXDetail"): its opening per cost item,
// each ledger line with one row per item detail of its split, and the balance at each month's end,
// for a span of dates of one itemized year. The run is one transaction of the run connection;
// a failed run leaves no table behind.
#pragma once

#include "itemreports/SummaryFrame.h"
#include "options/OptionService.h"

#include <QDate>

#include <array>

namespace foldview {

// The span a ledger covers: months, dates and where the opening comes from.
struct LedgerPeriod {
    int startMonth = 0, endMonth = 0;
    QDate startDate, endDate;
    int qcMonth = 0;     // the itemized start month when the opening comes from the copy tables, else 0
    bool fromQc = false;
};

class clsFXDetail : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    QString MoveDataDetail() override;
    void Execute(reports::ReportArgs &e) override;

    // The span of year y for the dates given (either may be empty); false when no ledger can be
    // given (no itemized month in the year, its opening not finished, dates outside the year).
    static bool GetLedgerPeriod(db::Connection &c, int year, const QDate &first, const QDate &last, LedgerPeriod &out,
                                const QString &accId = {});
    // The free-item and batch conditions of the filter that the inventory checks; its flags in
    // flags (free items 1-10, then the batch). An inventory that is not there checks nothing.
    static SqlPart GetFreeItemCondition(db::Connection &c, const QString &inventoryTable, const QString &invCode,
                                        filter::FilterObject &f, std::array<bool, 11> &flags);

private:
    void FillDetailLedger(db::Connection &c);
    // GetLedgerPeriod over its options already read (name, value), and over the calendar already
    // read when given (rows of kCalendar's columns)
    static bool ledgerPeriod(db::Connection &c, int year, const QDate &first, const QDate &last, LedgerPeriod &out, const QString &accId,
                             const QList<std::pair<QString, QString>> &options, const QList<QVector<QVariant>> *calendar = nullptr);

    QString invCode_, depCode_, whCode_;
    options::YearArchive archive_;
};

} // namespace foldview

// The three reconciliation details (stock, goods-shipped and estimate accounts): the costing
// ledger's lines and the general ledger's voucher lines of one account and month, matched by
// the ledger-voucher mark, one sum row per voucher with its differences, balance flags and the
// reason of an unbalanced one; one voucher's lines shown at a time, chosen by the drill through
// the report's parameter table. The drill opens a line's document or its ledger voucher.
#pragma once

#include "reports/ReportDataProvider.h"

#include <QObject>
#include <QStringList>

namespace quillrun {

class clsDetail : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    enum class Kind { Stock, Shipped, Estimate };
    explicit clsDetail(Kind kind = Kind::Stock);

    QString MoveDataDetail() override;
    // Matches the lines of the work table, adds the sum rows and sets flags and reasons.
    Q_INVOKABLE void MergeAnlysis(const QString &sTable);
    void Execute(reports::ReportArgs &e) override;

    // The filter's values as the run keeps them.
    QString monthText;
    int year = 0;
    int month = 0;
    QStringList accounts;  // one for the stock and goods-shipped details
    QString judgeType;
    bool hideBalanced = false;
    bool includeUnposted = false;
    QString drillValue;
    QString lastFailure() const { return failure_; }

    // The drill parameter table of a kind for a login: base, station and session number.
    static QString paramTable(Kind kind, const host::HostLogin &login);
    // The host command line of the goods-shipped credit adjustment list of a document number;
    // empty for a number that would break the command line.
    static QString creditAdjustCommand(const QString &number);

protected:
    Kind kind_;

private:
    void ReadDrillParameters(filter::FilterObject &f);
    void CreateDetailTables(const QString &result);
    void AddLedgerLines(const QString &w);
    void AddVoucherLines(const QString &w);
    void WriteDetailResult(const QString &w, const QString &result);
    void documentDrill(reports::ReportArgs &e, db::Connection &own);
    void voucherDrill(reports::ReportArgs &e, db::Connection &own);
    QString workTable() const;
    QString balanceTable() const;
    QString failure_;
    int q_ = 2;
};

class clsOutDetail : public clsDetail {
    Q_OBJECT
public:
    clsOutDetail() : clsDetail(Kind::Shipped) {}
};

class clsEstimateDetail : public clsDetail {
    Q_OBJECT
public:
    clsEstimateDetail() : clsDetail(Kind::Estimate) {}
};

} // namespace quillrun

// The three reconciliation summaries (stock accounts, estimates, goods shipped): one provider
// frame, the filter reading, the data build from the costing side and the general ledger's side
// through the shared building blocks, GetReconcile on a caller's argument object and the drill
// to the matching detail report. Each class supplies its costing side, its ledger side, its
// work-table names and its drill targets.
#pragma once

#include "filter/FilterObject.h"
#include "reports/ReportDataProvider.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace host {
class HostLogin;
}

namespace quillrun {

// What GetReconcile reads of its caller's argument object.
struct ReconcileArgs {
    std::shared_ptr<filter::FilterObject> FltSrv;
    std::shared_ptr<host::HostLogin> Login;
    QString SQL;  // the caller's table: a plain name ending with its station and session number
};

class clsSummary : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    clsSummary();

    QString MoveDataDetail() override;
    void Execute(reports::ReportArgs &e) override;
    // The same build into the caller's table on a connection of its own, balanced lines hidden.
    void GetReconcile(const ReconcileArgs &args);
    // The data-rights condition of the rows (warehouse, department, inventory); built, and
    // applied by no run: the figures are compared with ledger totals that no right divides.
    filter::SqlFragment RightCondOfRun() const;

    // The fields ReadFilter fills.
    bool hideBalanced = false;
    bool includeUnposted = false;
    QString judgeType;
    QString monthText;
    QStringList accountCodes;
    int year = 0;
    int month = 0;
    // Why the last data run failed (the first line of its error).
    QString lastFailure() const { return failure_; }

    // Reads the report items; a month that is not "YYYY.MM" is refused, an empty one takes the
    // login's year and month.
    void ReadFilter(filter::FilterObject &f, const host::HostLogin *login);

protected:
    virtual QString baseName() const = 0;
    virtual QString midName() const = 0;
    virtual void costingSide(const QString &base) = 0;
    virtual void ledgerSide(const QString &base) = 0;
    // Both sides into the base table: the costing side, then the ledger side.
    virtual void bothSides(const QString &base);
    // The detail report and its filter.
    virtual QString detailReport() const = 0;
    virtual QString detailFilter() const = 0;
    // A drill that is no "Detail": the stock summary opens the counter-account analysis.
    virtual void otherDrill(reports::ReportArgs &e);
    // Steps 2-6 of the build into the result table.
    void build(const QString &result);
    QString baseTable() const;
    QString midTable() const;

private:
    QString failure_;
};

class clsStandard : public clsSummary {
    Q_OBJECT
public:
    // The amount check of a month on the caller's connection: into tmpTable the inventory
    // accounts whose debit, credit or closing amount differs from the ledger's (unposted lines
    // included; a missing side counts as 0). The work tables stay on that connection.
    void CloseCheck(db::Connection &c, const QString &tmpTable, int iyear, int iMonth);
    // The inventory-account part of the costing side; always false.
    bool InputInvHead(const QString &sTable, int sYear, int sMonth, const QStringList &sCodes);

protected:
    QString baseName() const override { return QStringLiteral("Qv_OptVouchBase"); }
    QString midName() const override { return QStringLiteral("Qv_OptVouchMid"); }
    void costingSide(const QString &base) override;
    void ledgerSide(const QString &base) override;
    void bothSides(const QString &base) override;
    QString detailReport() const override;
    QString detailFilter() const override;
    void otherDrill(reports::ReportArgs &e) override;
};

class clsEstimate : public clsSummary {
    Q_OBJECT
public:
    // The costing side: opening (unless settled by difference), the month's estimates as credit,
    // under "单到补差" less the month's settled estimates. Always false.
    bool GetQvData(const QString &sTable, int sYear, int sMonth, const QStringList &sCodes);
    // The ledger side over the chosen accounts, else the year's estimate accounts.
    void GetDzData(const QString &sTable, int sYear, int sMonth, bool bUnAccount, const QStringList &sCodes);

protected:
    QString baseName() const override { return QStringLiteral("Qv_EstVouchBase"); }
    QString midName() const override { return QStringLiteral("Qv_EstVouchMid"); }
    void costingSide(const QString &base) override;
    void ledgerSide(const QString &base) override;
    QString detailReport() const override;
    QString detailFilter() const override;

private:
    static bool settledByDifference();
};

class clsOut : public clsSummary {
    Q_OBJECT
public:
    // The goods-shipped ledger per goods-shipped account. Always false.
    bool GetQvData(const QString &sTable, int sYear, int sMonth, const QStringList &sCodes);

protected:
    QString baseName() const override { return QStringLiteral("Qv_OptOutBase"); }
    QString midName() const override { return QStringLiteral("Qv_OptOutMid"); }
    void costingSide(const QString &base) override;
    void ledgerSide(const QString &base) override;
    QString detailReport() const override;
    QString detailFilter() const override;
};

} // namespace quillrun

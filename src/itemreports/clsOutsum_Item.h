// The itemized issue summary: the issue rows of the ledger of a year with their document,
// warehouse, inventory, department, cost centre, partner, project, order and person attributes,
// and the cost-item split of each issue, row by row (the platform groups and pivots them).
#pragma once

#include "itemreports/SummaryFrame.h"

namespace foldview {

class clsOutsum_Item : public SummaryProvider {
    Q_OBJECT
public:
    clsOutsum_Item();

    int mode() const { return mode_; }
    const SqlPart &condition() const { return cond_; }
    bool splitsFromLedger() const { return source_ == QLatin1String("0"); }

    void ParseFilter(filter::FilterObject &f) override;

protected:
    QString workBase() const override { return QStringLiteral("Qv_OutSum_Item_DetailTmp"); }
    void CreateResultTable(const QString &result) override;
    void FillWorkTable() override;
    void MoveWorkToResult(const QString &result) override;

private:
    void FillItemRows();
    void FillDetailRows();
    void FillProjectClasses();
    // Writes the rows of `rows` (the document columns, cFXCode, cFXName and `figures`, named) into
    // the result table, with the names of their business and document types.
    void WriteResult(const SqlPart &rows, const QStringList &figures);
    SqlPart issueFilter() const;

    int mode_ = 0;
    int grade_ = 1;
    int year_ = 0;
    QString source_;
    QString result_;
};

} // namespace foldview

// The itemized receipt, issue and balance summary: per warehouse, inventory, free items, batch,
// department and cost item (or class of a grade, or item with its expense details) the opening,
// receipts, issues and balance of the item splits, beside the ledger's own figures.
#pragma once

#include "itemreports/SummaryFrame.h"

namespace foldview {

class clsSFC_Item : public SummaryProvider {
    Q_OBJECT
public:
    clsSFC_Item();

    // What the last ParseFilter read, for the run and for tests.
    int mode() const { return mode_; }
    int grade() const { return grade_; }
    int year() const { return year_; }
    const SqlPart &condition() const { return cond_; }
    const SqlPart &beforeDate() const { return before_; }
    const QString &having() const { return having_; }
    int monthFrom() const { return monthFrom_; }
    bool openingFromCopy() const { return fromQC_; }

    void ParseFilter(filter::FilterObject &f) override;
    // The HAVING group of a judge key for the digits its value holds; a value without any of
    // 0, 1, 2 is refused.
    static QString judgeGroup(const QString &key, const QString &value);

protected:
    QString workBase() const override { return QStringLiteral("Qv_SFC_Item_DetailTmp"); }
    void CreateResultTable(const QString &result) override;
    void FillWorkTable() override;
    void MoveWorkToResult(const QString &result) override;

private:
    void FillItemRows();
    void FillDetailRows();
    SqlPart yearFilter(bool movements) const;

    int mode_ = 0;
    int grade_ = 1;
    int year_ = 0;
    SqlPart before_;
    QString having_;
    QString statType_;
    int monthFrom_ = 0;
    bool fromQC_ = false;
};

} // namespace foldview

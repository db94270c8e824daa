// The itemized transaction list ("Foldview.clsFXWt"): every costed line of the ledger in the
// filter's span with one row per item detail of its split, its document, partner and project
// attributes, the item's share of the line and the number of the ledger voucher made from it.
// The run is one transaction of the run connection: a failed run reports " " and leaves nothing.
#pragma once

#include "itemreports/SummaryFrame.h"

namespace foldview {

class clsFXWt : public QObject, public reports::ReportProvider {
    Q_OBJECT
public:
    QString MoveDataDetail() override;
    void Execute(reports::ReportArgs &e) override;

    // The document-type condition of the chosen codes (settled and estimated variants, sales
    // issues with their older codes, a type with its second code); empty when none is chosen.
    static SqlPart voucherTypeCondition(const QStringList &codes);
    // The condition of the filter's values (refuses, FilterRefused, a key it does not know);
    // also the chosen document-type codes.
    static SqlPart filterCondition(filter::FilterObject &f, QStringList &voucherTypes);
    // The ledger columns a key of the filter may name.
    static const QStringList &ledgerKeys();
};

} // namespace foldview

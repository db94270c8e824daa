// The drill from a row of the detail ledger or the transaction list: "Vouch" (that exact text)
// opens the row's source document by its type, any other action the ledger voucher made from
// the row. Both go through openers the UI library installs, so a run without a display opens
// nothing. The host's business object comes through ClsBusiness.Init.
#pragma once

#include "reports/ReportArgs.h"

#include <QObject>
#include <QPointer>

namespace foldview {

class ClsBusiness : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void Init(QObject *oBusiness);
    static QObject *business();
};

// What the row asks to open: kind and key (the type code, the document number or id, the mark).
struct DrillTarget {
    enum Kind { Nothing, ProJust, VoucherByCode, VoucherById, DifVouchs, CostJust, LedgerVoucher, NoMark };
    Kind kind = Nothing;
    QString typeCode;
    QString key;
    int year = 0;  // of a ledger voucher
};

// Decides the target of a row without opening it; lineIdColumn is "ID" (detail ledger) or
// "AutoID" (transaction list).
DrillTarget drillTarget(reports::ReportArgs &e, db::Connection &c, const QString &lineIdColumn);
// Opens it; the warning of a row without a ledger voucher goes to e.notice.
void drillRow(reports::ReportArgs &e, const QString &lineIdColumn, bool detail);

} // namespace foldview

// The checks run before the opening posting, the re-pricing of planned- and retail-price
// opening rows, and the standard-cost split of the opening rows. Set-based statements on the
// given connection; no widgets.
#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace ledgerwick::qc {

// The valuation methods that keep a planned or retail price, as an SQL list.
inline const QString kPlanned = QStringLiteral("('计划价法', '售价法')");

// pass: the openings may be posted. A query that fails refuses, with the database's reason.
struct CheckResult {
    bool pass = false;
    QString error;
};

// Specific-identification opening rows of the year without an amount.
CheckResult CheckSpecNoAmount(db::Connection &c, qint16 year);
// Planned- or retail-price opening rows of the year without a planned cost (or with a negative
// one); the method by the costing basis.
CheckResult CheckPlanNoCost(db::Connection &c, qint16 year, const QString &costingBasis);
// Unposted specific-identification opening rows of the year with a negative quantity.
CheckResult CheckSpecNegative(db::Connection &c, qint16 year);

// The five re-pricing statements for the year, priceDec and quanDec decimal places.
void RepriceRows(db::Connection &c, qint16 year, int priceDec, int quanDec);
// The same, only when the year is editable and its openings are not posted; the decimals are
// the session's options. The opening posting does the same through OpeningRepricingOf and
// RepriceLaterRows.
void RepriceQcRows(db::Connection &c, qint16 year);

// The re-pricing of the year's opening rows (month 0) as parts of one UPDATE of Qv_Subsidiary,
// so that the opening posting rewrites each opening row once, stamp and price together. The
// statement joins the scratch table `plan` (alias p: the planned cost of every inventory and
// free items of the year's opening rows, made here, dropped by the caller) on `sameKey`, which
// every opening row of the year meets once; `changes` holds for a row the re-pricing changes,
// and `sets` leave other rows as they are. Not active when RepriceQcRows would do nothing.
struct OpeningRepricing {
    bool active = false;
    QString plan;
    QString sameKey;
    QString changes;
    QStringList sets;
    QString layered;  // the row's inventory is valued by specific identification, FIFO or LIFO
};
OpeningRepricing OpeningRepricingOf(db::Connection &c, qint16 year, const QString &planTable);
// The rest of RepriceQcRows: the month-1 reversal rows of false material returns.
void RepriceLaterRows(db::Connection &c, qint16 year);

// The year-month key and the standard-cost split of the year's opening rows, from the default
// standard-cost version: one split row per opening row with a standard price (QcStdSplit.h), and
// the rows' four non-material standard amounts from that split (0 without one).
void RebuildQcStdSub(db::Connection &c, qint16 year);

// The planned cost serving a ledger row (alias): the most specific planned-cost row whose free
// items are empty or equal to the row's; NULL when none.
QString plannedCostExpr(const QString &alias);

} // namespace ledgerwick::qc

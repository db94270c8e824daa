// The costed documents that carry no ledger voucher yet, and the road from a ticked list to the
// voucher-lines table: the bill list, the selection with its partner rows, the purchase-settlement
// checks and the lines table with its builders in their fixed order. Engine side: every table is
// a session work table, every value bound, and each build runs as one transaction so that a
// failure leaves the tables of the previous build as they were.
#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ledgerwick::modpz {

// Which filter a condition belongs to; each may name only its own tables.
enum class Source { Ledger, GoodsShipped, ExportRefund, Provision };

// A filter handed in by the document-selection window: an SQL fragment that is empty or begins
// with AND, written over the tables its source allows, with a ? for each value; no literal, no
// subquery, no statement separator. partnerTypes says that the condition restricts the business
// types to transfers, assemblies, dismantlings or conversions; on the ledger condition it asks
// for the other halves of those businesses.
struct Condition {
    QString sql;
    db::Params values;
    bool partnerTypes = false;

    // DbError(Usage) with a catalogue text when the fragment breaks one of the rules above.
    void check(Source source) const;
    static QStringList allowedTables(Source source);
};

// Base names of the session work tables.
inline constexpr const char *kBillListBase = "Qv_PZSelectBillList";
inline constexpr const char *kSelectBillsBase = "Qv_PZSelectBills";
inline constexpr const char *kMakePzBase = "Qv_MakePz";
inline constexpr const char *kCheckScratchBase = "qv_checkqcjsdtmp";
// The selected ledger and goods-shipped rows the line builders read.
inline constexpr const char *kLedgerRowsBase = "Qv_PZSubRows";
inline constexpr const char *kGoodsShippedRowsBase = "Qv_PZEnRows";

// A message for the clerk: its text and box style.
struct Notice {
    QString text;
    int style = 0;
    bool titled = true;  // titled with the window's caption
};

// What a build or a check has for the clerk, in order: the warnings, then the refusal or the
// error. The window shows the notices; ok is false after a refusal or an error.
struct Outcome {
    bool ok = true;
    QList<Notice> notices;
    explicit operator bool() const { return ok; }
};

// The bill list of the login year from the four sources, named in strBillListTable. One
// transaction: on an error the list of the previous call stays as it was and the outcome
// carries the error (untitled).
Outcome MakeBillList(const Condition &ledger, const Condition &goodsShipped, const Condition &exportRefund,
                     const Condition &provision);

// The confirm of the document selection: the selection table, the settlement checks and, when
// they pass, the voucher-lines table, all in one transaction. A refusal or an error rolls it
// back (the tables of the previous confirm stay), releases the workbench's lock "Qv3020" and
// comes back in the outcome, after the warnings.
// Told after each step of the confirm (done of total steps), so that a window can show progress.
using BuildProgress = std::function<void(int done, int total)>;
Outcome ConfirmSelection(bool linkBills, const BuildProgress &progress = {});

// What the settlement checks found: a refusal (the first check that failed) and the warnings
// met on the way.
struct CheckResult {
    bool passed = true;
    Notice refusal;
    QList<Notice> warnings;
};

// The steps of the confirm, for a caller that holds the transaction; each raises on a database
// error. RunSettlementChecks is the family CheckPurSettle / CheckVmiSettle / CheckPurSettleDiff /
// CheckVmiSettleDiff chosen by the option cEstimate; it shows nothing.
void MakeSelectBills(bool linkBills);
CheckResult RunSettlementChecks(bool linkBills);
// progress is told after each step of PzLineSteps().
void MakePzLines(bool linkBills, const BuildProgress &progress = {});
// The first part of MakePzLines: the lines table afresh and every line builder, no fill.
void MakePzLineBuilders(bool linkBills, const BuildProgress &progress = {});

// CheckPurSettle as the window calls it on its own: the checks in a transaction of their own,
// their warnings and refusal in the outcome, and "Qv3020" released on a refusal.
Outcome CheckPurSettle(bool linkBills);

// Voucher-line builders: inventory, counter, provision, goods-shipped, cost-element,
// direct-shipment, standard-cost difference and export-refund lines, each a step of MakePzLines
// that appends to the session's lines table from its selection; they raise on a database error.
void MakeInventoryLines(bool linkBills);
void MakeCounterLines();
void MakeProvisionLines();
void MakeGoodsShippedLines();
void MakeCostElementLines();
void MakeDirectSaleInvLines();
void MakeDirectSaleOppLines();
void MakeDirectPurInvLines();
void MakeEnStdDifLines();
void MakeDrawbackLines();

// Names of the line builders and fillers in the order MakePzLines runs them.
QStringList PzLineSteps();

// The Vx_Enum locale of the session's language.
QString LocaleId();

// Column definitions of the bill list and the selection tables, after their identity key AutoID.
QString BillListColumnsDdl();
QString SelectBillsColumnsDdl();

// ---- completing the voucher lines: direct-shipment tax and payables lines, accounts, account
// names, currency, digests and item class. Each runs on the session's lines table
// (strMakePzTable) inside the caller's transaction and raises on a database error.
void MakeDirectPurTaxLines();
void MakeDirectPurPayLines();
void FillPzAccounts();
// FillPzAccounts and SetItemClassCh together, the lines written once.
void FillPzLines();
// The rule of one assignment type (the caption as the lines carry it).
void SetCodeByLineType(const QString &lineType);
bool HasLinesWithoutCode(const QString &lineType);
void SetCodeFromHeadSet(const QString &lineType, const QString &column, const QString &altColumn, const QString &busPrefix);
void SetCodeFromOppHead(const QString &lineType, const QString &column);
void SetInvPrcDifCode();
void SetInvVerDifCode();
void SetOMCostDifCode();
void SetDrawbackTaxCode(const QString &lineType);
void SetProvisionCodes();
void SetCodeFromOtherSet(const QString &lineType, const QString &column);
void SetFreightCode(const QString &lineType, const QString &column);
void SetSettleStyleCode(const QString &lineType);
void SetWastageCode(const QString &lineType);
void SetCodeFromPayables(const QString &lineType);
void FillPzCodeNames();
void FillPzCurrency();
void MakePzDigests();
void SetItemClassCh();
// Base names of the fills' work tables.
inline constexpr const char *kCodeRefBase = "Qv_Coderef";
inline constexpr const char *kPayablesCodeBase = "Tmp_Qv_ZDVouchCode_";
inline constexpr const char *kJqInfoBase = "Qv_JqInfo";

} // namespace ledgerwick::modpz

// Voucher generation on the session's voucher-lines table: item completion, the balance check,
// the line checks, grouping and numbering, the code-remark table and the ledger-interface rows,
// and the write-back of a saved voucher into the costing ledgers and the other modules'
// documents. No widgets: the workbench window calls these and shows what they report.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <memory>
#include <utility>

namespace ledger {
class LedgerPub;
class clsPZ;
struct CurrentVouch;
}

namespace ledgerwick {

// Everything a generation needs of its session, so that two sessions can run side by side.
struct PzContext {
    db::Connection *conn = nullptr;
    QString linesTable;  // the voucher-lines table (strMakePzTable)
    QString selectionTable;  // the selected documents the lines came from (strSelectBillsTable); may be empty
    QString suffix;      // station and session number: the ending of the session's work tables
    QString accId;
    int year = 0;
    int period = 0;
    QString user;
    QDate loginDate;
    bool allowUpBill = false;  // option bAllowUpBill of "Qv"
    QString estimate;          // option cEstimate of "Qv"

    // From the one session: its connection, strMakePzTable, login and options.
    static PzContext fromSession();
    db::Connection &db() const;
    // The lines table, checked to be the session's kind of table.
    QString lines() const;
    QString workTable(const QString &base) const;
};

// A message the workbench shows: catalogue key (or none for a raw error text), its text, box
// style and title key; the line it concerns (AutoID) and the grid column to put the cursor on.
struct PzMessage {
    QString key;
    QString text;
    int style = 16;
    QString titleKey;  // empty: the caption manager's caption
    int autoId = 0;
    int column = -1;   // 7 account, 45 item class
};

// Debit and credit totals of the lines, rounded half away from zero to two places, are equal.
// False without message when there is no line; with message 03459 when they differ.
bool CheckBalance(const PzContext &ctx, PzMessage *message = nullptr);

// Item completion of class-"97" lines (one transaction): a line whose account is itemised by
// another class takes the counterpart class, class name, item and item name from the item
// contrast table, when the contrast maps it to that class; other class-"97" lines keep their
// item and get its name. Always True.
bool FillItemClassNames(const PzContext &ctx);

// The checks of the lines before grouping, in AutoID order: the first line without account
// (unless its digest's code-type text begins with "转换") or with an item class that its
// account refuses stops with its message. A converted line whose class has no item table adds
// message 00933 and the checks go on. True when no check stopped.
bool CheckPzLines(const PzContext &ctx, QVector<PzMessage> *messages);

// The number of vouchers the lines make. Only documents of which some line carries an amount
// make one: the lines of the others get no group id, so no voucher holds them and the write-back
// never marks their source.
int CountPzGroups(const PzContext &ctx, bool merge);

// The codes of the documents no voucher will hold, in code order: those whose lines carry no
// amount, and those of the selection that gave no line and whose source has no voucher yet.
QStringList PzDocumentsWithoutAmount(const PzContext &ctx);
// The lines table holds at least one line.
bool PzHasLines(const PzContext &ctx);
// The box naming those documents (Y6.Qv.Pz.NotVouchered), or none when every document moves an
// amount.
std::optional<PzMessage> PzNotVoucheredMessage(const PzContext &ctx);

// The voucher group id of running number `number`, by prefix rule: 2 "Qv04", 1 "Qv25", 0 plain.
QString PzGroupId(int rule, int year, qint64 number);

// Reserves the numbers (one committed statement) and writes every line's group id (one
// statement, groups in a fixed order). Inside the caller's transaction when one is open,
// except the reservation, which must not run inside one.
void MakePzClue(const PzContext &ctx, bool merge);
// The write half: the ids of numbers start + 1 .. for the groups, in their fixed order.
void WritePzClue(const PzContext &ctx, bool merge, qint64 start);

// The code-remark table (defaults row AutoID 0 and one row per line) and the remark-column map,
// then each remark column filled for the lines of the accounts that use it.
struct RemarkMap {
    QVector<std::pair<QString, QString>> attributes;  // "V" + archive + field -> field
    QStringList columns() const;                      // the non-empty values, once each
};
RemarkMap CreateRemarkTable(const PzContext &ctx);
RemarkMap FillCodeRemarks(const PzContext &ctx, bool linkBill);

// The ledger-interface rows of the grouped lines into `targetTable`.
void MakePzInfo(const PzContext &ctx, const QString &targetTable, const QString &sign, bool merge, bool withRemarks,
                const RemarkMap &remarks = {});

// One generation as the workbench's command runs it. On success the interface table holds
// the entries and `pub` names it; `messages` holds what to show, in order. Once the line checks
// pass, the documents that make no voucher are named (Y6.Qv.Pz.NotVouchered) and the others go on.
struct PzGenerateResult {
    bool result = false;
    QVector<PzMessage> messages;
    std::shared_ptr<ledger::LedgerPub> pub;
    QString interfaceTable;
};
// sign: the voucher-type box's text up to its first blank. makePub builds the run's ledger
// object (InitPubs2 done); the session's by default.
PzGenerateResult GeneratePz(const PzContext &ctx, bool merge, const QString &sign, bool withRemarks, bool linkBill,
                            const std::function<std::shared_ptr<ledger::LedgerPub>()> &makePub = {});

// The write-back of a saved voucher, on its connection; raises DbError (SourceRefused for a
// source check) and leaves the transaction to the caller. It holds the source rows it checks
// until the commit. The payables detail carries the voucher's number, so for a voucher with
// payables lines that step and the removal of its lines are left in whenNumbered.
void WriteBackPz(const PzContext &ctx, ledger::CurrentVouch &rstCurrentVouch);

// The split rows' account columns the write-back keeps, each with the line kinds it takes its
// account from: standard costs by display kind (which: 0 detail-ledger rows, 1 goods-shipped rows
// from dispatch lines, 2 goods-shipped rows from their own lines), variances by line kind.
QVector<std::pair<QString, QStringList>> PzStdAccountColumns(int which);
QVector<std::pair<QString, QStringList>> PzVarianceAccountColumns(bool shipped);
// The write-back's texts for a set of those columns, grouped by split row as g: one
// "max(CASE WHEN <line>.<kindColumn> IN (...) THEN <line>.cCode END) AS <column>" per column, and
// "<column> = g.<column>, ..." (line and kindColumn plain names).
QString PzSplitAccountPicks(const QString &line, const QString &kindColumn, const QVector<std::pair<QString, QStringList>> &cols);
QString PzSplitAccountSets(const QVector<std::pair<QString, QStringList>> &cols);

// The source check of the write-back (one of the five uses); raises DbError(SourceRefused).
void CheckPzSource(db::Connection &conn, const QString &linesTable, const QString &targetTable,
                   const QString &keyColumn, const QString &lineColumn, const QString &lineCondition,
                   const db::Params &conditionParams, const QString &groupId, const QString &markColumn,
                   const QString &documentName);

// The Save event's handler: IsSuccess True, the write-back, and on an error IsSuccess False
// with the text to show (the error number followed directly by its description). A deadlock or
// serialization failure is raised on to the component, which tries the save again whole.
QString PzSaveHandler(const PzContext &ctx, ledger::CurrentVouch &rstCurrentVouch, bool &IsSuccess);

// The text shown for an error: its number followed directly by its description.
QString PzErrorText(const db::DbError &e);

} // namespace ledgerwick

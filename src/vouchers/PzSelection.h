// The workbench's Select: the conditions the user enters in the filter service, turned into the
// where-clauses of the four document sources, and the voucher-generation lock on Qv_PzMutex
// that keeps two sessions from making vouchers of the same documents. No widgets here: the
// filter dialog comes through the platform's services, and a refusal goes back to the window.
#pragma once

#include "common/modRights.h"
#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace ledgerwick::pzsel {

// The four where-clauses the selection dialog appends to its sources, each beginning " AND".
struct SelectionWhere {
    SqlCondition sub;  // detail ledger
    SqlCondition en;   // goods-shipped ledger
    SqlCondition ex;   // export refunds
    SqlCondition dec;  // write-down provisions
    bool invRight = false;
};

// What the filter's items give besides their own clauses: the export-refund and provision
// clauses, the vendor clause and the two lists the lock is taken for (codes separated by TAB, as
// the filter holds them).
struct FilterReading {
    SqlCondition exClause;
    SqlCondition decClause;
    SqlCondition vendorClause;
    QString typeList;
    QString whList;
};

// Assigns every item its group (1 document type, 2 business type, 3 ledger, 0 none) and reads
// the clauses above from the values.
FilterReading ReadFilter(filter::FilterObject &f);

// The detail-ledger condition of the chosen document-type codes (without " AND"), or empty when
// none is chosen. Purchase receipts (01/011), reversal rows (30/301) and managed-stock receipts
// (70/701) split on bFlag; 32, 25, 05 take their companion codes; transfer, assembly, dismantling
// and conversion (12..15) add their receipt and issue conditions unless 08 or 09 is chosen.
SqlCondition ExpandDocTypeCondition(const QStringList &codes);

// Keeps out issue rows without unit cost and receipt adjustments that move nothing.
QString ExclusionText();

// Steps after the lock: the four clauses from the filter and what ReadFilter gave. rights is the
// inventory data-rights condition on "inventory.iid" (may be empty).
SelectionWhere BuildSelectionWhere(filter::FilterObject &f, const FilterReading &r, const SqlCondition &rights);

// ---- locks -----------------------------------------------------------------------------------

// Who holds a lock: the station and session number run together, the user, the station, and the
// host's session (0: none), by which the rows of a session that died are told and cleared.
struct MutexIdentity {
    QString computerName;
    QString personName;
    QString station;
    int session = 0;
};
// The identity of this session, for writing its lock rows and for deleting them.
MutexIdentity SessionIdentity();

// The user and station of a session whose rows refuse a check.
struct MutexHolder {
    QString person;
    QString station;
};

// One row of a lock request: its group (a group is granted when one of its rows is), its type
// ("cvoutype", "cbustype", "cwhcode"), the value tested against the others' rows ("*" for any,
// a code or business type; empty for a warehouse row naming codes, which are then in whCodes)
// and the value stored (warehouse codes joined by ",", or "*").
struct MutexRow {
    int group = 0;
    QString type;
    QString tested;
    QStringList whCodes;
    QString stored;
};

// The conflict test and registration every lock check shares: in one transaction that waits for
// the checks that share a document type with it (all of them for a "*" type), marks each row
// against the rows of every other holder (a stored warehouse list and a tested one conflict on any
// common code, "*" on any value) and, when every group has a granted row, replaces this
// identity's earlier rows with these. A refused check gives the wait back before it clears dead
// sessions (then looks once more) and drops the identity's earlier rows. False: refused (the
// identity then holds no rows; *holder names who refused it) or the database failed (no lock row
// changed).
bool TakeMutexRows(db::Connection &c, const MutexIdentity &who, const QList<MutexRow> &rows,
                   const QDate &today = QDate::currentDate(), MutexHolder *holder = nullptr);

// The receipt and issue business types of the transfer, assembly, dismantling and conversion
// codes (12 to 15), whose lock groups name those in place of the document type.
const QHash<QString, std::pair<QString, QString>> &PartnerBusinessTypes();

// The three rows of an ordinary group: its document type, any business type, and the warehouse
// codes ("*" without any).
void AppendTypeRows(QList<MutexRow> &rows, int group, const QString &code, const QStringList &whCodes);
// The receipt ("08") and issue ("09") groups of a code 12 to 15 with its business types; their
// warehouse rows test "*" and store storedWh.
void AppendPartnerRows(QList<MutexRow> &rows, int receipt, int issue, const std::pair<QString, QString> &busTypes,
                       const QString &storedWh);

// The document types locked when none is chosen, comma-separated, by edition.
QString DefaultTypeList(bool industrial);

// Checks the chosen document types and warehouses against the lock rows of every other
// session and, when granted, leaves this session's rows in Qv_PzMutex (replacing its earlier
// ones). Rows of sessions that have died refuse nothing: they are cleared before a refusal.
// False: refused (the session then holds no rows; *holder names who refused it) or the
// database failed (nothing changed). An empty type list gets the edition's default list,
// written back.
bool IfMutex(db::Connection &c, const MutexIdentity &who, QString &sFilterVouType, const QString &sFilterWhCode,
             bool industrial, const QDate &today = QDate::currentDate(), MutexHolder *holder = nullptr);
// The same for the session: its connection, identity and edition.
bool IfMutex(QString &sFilterVouType, const QString &sFilterWhCode, MutexHolder *holder = nullptr);
// Drops the lock rows of an identity: those written under its computer name and person, and
// any carrying its session (the workbench's close).
void ReleaseMutex(db::Connection &c, const MutexIdentity &who);

// The lock list: one row per station and person holding lock rows (cstation, cpersonname), in
// their order, read through the index of station and person.
db::Recordset LockHolders(db::Connection &c);
enum class ClearOutcome { Cleared, Live };
// Clears every lock row of a station and person unless that person's workbench there is still
// running: a live session of the account and year holds its "QvSCPZ" registration. The person
// is matched by user name or id. Sessions that have died are cleared first, whoever they were.
ClearOutcome ClearStationLocks(db::Connection &c, const QString &station, const QString &person, const QString &account,
                               int year);

// ---- the Select ------------------------------------------------------------------------------

// How the Select ended: confirmed, or not (the user cancelled, or the lock was refused and
// refusal holds the text the window shows in an information box).
struct SelectionStart {
    bool confirmed = false;
    QString refusal;
    explicit operator bool() const { return confirmed; }
};

// Opens the filter with the callback, takes the lock and computes the clauses. Unless
// confirmed, out and intBillSelFlag are untouched. Database errors pass to the caller.
SelectionStart PrepareSelection(filter::ReportFilterCallback *behavior, SelectionWhere &out);

// The workbench's answers to the filter service.
class SelectionFilterCallback : public filter::ReportFilterCallback {
public:
    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;
};

// The choice list of the document-type item for a language and edition.
filter::SqlFragment DocTypeChoiceQuery(const QString &language, bool industrial);
// The business types offered, comma-separated.
QString BusinessTypeChoices();

} // namespace ledgerwick::pzsel

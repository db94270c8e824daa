// The many-clerks load driver: clerks are child processes of the driver (the session is one per
// process), each logged in on a connection of its own. A clerk writes what it did, one line per
// operation, into a log the driver reads when it has finished.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace loadbench {

inline constexpr int kYear = 2024;
inline const QString kPassword = QStringLiteral("load-pw");

// What a clerk is told on its command line.
struct ClerkArgs {
    int index = 0;
    QString role;        // "voucher", "opening" or "both" (a clerk alone)
    QString url;         // the shared account's database
    QString openingUrl;  // the clerk's own account's database (opening clerks)
    QString log;
    qint64 deadlineMs = 0;  // since the epoch
    int rounds = 0;         // 0: until the deadline
    int docsPerRound = 12;
    int pauseMs = 1000;     // after a refused lock check, before the next try (about; 0: none)
    int thinkMs = 0;        // a person's pause between rounds (about; 0: none)
};

int runClerk(const ClerkArgs &a);

// What the driver is told.
struct RunArgs {
    int clerks = 4;
    int openingClerks = -1;  // -1: a fifth of the clerks, at least one
    qint64 ms = 20000;
    int rounds = 0;          // per clerk, in place of the time
    int docs = 3000;         // documents at the start, and the refill's batch
    int docsPerRound = 12;
    int pauseMs = 1000;      // a refused clerk's pause before it tries again
    // each clerk's pause between rounds, as a person reads what came back before the next step: a
    // fast person, so the server still has more to do than a department would give it
    int thinkMs = 2000;
    bool sqlite = false;
    bool keep = false;
    QString pg;              // admin address of the server
};
// Runs the clerks as processes of `program` and prints the table and the invariants; 0 when
// every invariant holds.
int runDriver(const RunArgs &a, const QString &program);

// Errors by kind, as the table shows them.
enum class ErrorKind { None, Lock, Deadlock, Serialization, Other };
ErrorKind errorKindOf(const QString &text, const QString &nativeCode = {});
const char *errorKindName(ErrorKind k);
ErrorKind errorKindByName(const QString &name);

// The voucher clerks' users and the opening clerks' account databases are named by index.
QString clerkUser(int index);

// The invariants over the shared account after a run, each a line "ok|FAIL name: detail".
// saved: the voucher ids and debit totals the clerks' logs name; before: the voucher ids that
// existed before the run; sessions: the clerks' session numbers.
struct SavedVoucher {
    QString clue;
    double debit = 0;
};
QStringList voucherIdsBefore(db::Connection &c);
QStringList checkVoucherInvariants(db::Connection &c, const QList<SavedVoucher> &saved, const QStringList &before,
                                   const QList<int> &sessions);
// The opening books of an account against what its clerk's last action left.
QStringList checkOpeningInvariants(db::Connection &c, bool posted, const QList<std::pair<QString, double>> &rows, int session);

// The opening account's set-up: options, warehouse and inventories of a first costing year,
// nothing after the opening.
void writeOpeningAccount(db::Connection &c);
inline constexpr const char *kOpeningWarehouse = "LB";
inline constexpr int kOpeningRows = 4;

} // namespace loadbench

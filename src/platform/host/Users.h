// Stands in for the host's user administration: users with salted password digests, function
// rights, data rights, and the clearing of function locks left by dead sessions.
#pragma once

#include "db/Connection.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace host {

// PBKDF2-HMAC-SHA256; only the salt, the digest and the iteration count are ever stored.
class PasswordDigest {
public:
    static constexpr int kDefaultIterations = 210000;
    static QByteArray newSalt();
    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations);
    // Compares in time independent of where the digests differ.
    static bool equal(const QByteArray &a, const QByteArray &b);
};

// The data-rights kinds as the rights tables and CommonLogin name them.
QStringList dataRightKinds();                  // "Warehouse", "Department", "Inventory", "User"
QString normaliseDataRightKind(const QString &kind);  // the listed spelling, or "" when unknown

class Users {
public:
    // All raise db::DbError (Usage for refused input, with a user message) and change nothing then.
    static void addUser(db::Connection &c, const QString &userId, const QString &displayName, const QString &password,
                        int iterations = PasswordDigest::kDefaultIterations);
    static void setPassword(db::Connection &c, const QString &userId, const QString &password,
                            int iterations = PasswordDigest::kDefaultIterations);
    // True when the user exists and the password matches the stored digest.
    static bool checkPassword(db::Connection &c, const QString &userId, const QString &password);
    static bool exists(db::Connection &c, const QString &userId);

    static constexpr const char *kAllFunctions = "*";
    // The ids that were new for the user, in the order given (rights held already are left).
    static QStringList grantFunctions(db::Connection &c, const QString &userId, const QStringList &functionIds);
    static void grantData(db::Connection &c, const QString &userId, const QString &kind, const QString &right,
                          const QStringList &codes);

    // Liveness of sessions, judged in one place. PostgreSQL knows every session from the server:
    // a session marks itself for as long as its connection lives. SQLite has no server: the
    // sessions of this station are judged by their process (id and start mark), those of other
    // stations cannot be judged from here and count as live.
    static void markSessionLive(db::Connection &c, int session);
    static void unmarkSession(db::Connection &c, int session);
    // The sessions of Oq_Session (of one station, or of every station) that no longer run.
    static QList<int> deadSessions(db::Connection &c, const QString &station = {});

    struct Cleared {
        int sessions = 0;  // Oq_Session rows
        int locks = 0;     // function locks and rows of session-owned tables
    };
    // Removes the sessions that no longer run (of one station, or every one that can be
    // judged) and every lock or session-owned row whose session is gone.
    static Cleared clearDeadSessions(db::Connection &c, const QString &station = {});
    // Removes sessions, live ones too, with all their rows: those of one station, or all (every
    // function lock and every row of the session-owned tables then) when station is empty.
    static Cleared clearLocks(db::Connection &c, const QString &station = {});
    // A session's end: its function locks, its rows of the session-owned tables, its row.
    static void endSession(db::Connection &c, int session);
};

} // namespace host

// Stands in for the host's user administration: users with salted password digests, function
// rights, data rights, and the clearing of function locks left by dead sessions.
#pragma once

#include "db/Connection.h"

#include <QByteArray>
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

    // Removes sessions and their function locks: those of one station, or all when station is
    // empty. Returns the number of locks removed.
    static int clearLocks(db::Connection &c, const QString &station = {});
    // Removes the sessions of this station whose process no longer runs, with their locks.
    static int clearDeadSessionsOfStation(db::Connection &c, const QString &station);
};

} // namespace host

/*
 * Keeps users, their password digests and their rights, and clears up after sessions. The calls
 * that change users or rights check their input first, throw through refuse when it is bad, and
 * write inside a transaction. Clearing dead sessions works by elimination: deadSessions finds
 * those whose holder is gone, their Oq_Session rows are deleted, and removeSessionlessRows then
 * sweeps up the locks and session-owned rows that no longer match a session. That sweep therefore
 * has to come after the session rows are gone.
 */
#include "host/Users.h"

#include "host/SysInfo.h"
#include "db/Catalog.h"
#include "db/ConnectionMark.h"
#include "messages/MessageService.h"

#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace host {

namespace {

// Does not return, so the code after a failed check is not reached. The text comes from the
// message service under the key, with the arguments filled in.
[[noreturn]] void refuse(const char *key, const QStringList &args = {}) {
    throw db::DbError(db::DbError::Kind::Usage,
                      messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args));
}

// Blanks at either end are refused, not cut off: "ab " fails because it differs from its trimmed
// form. The limit is 30 UTF-16 units.
void requireUserId(const QString &userId) {
    const QString t = userId.trimmed();
    if (t.isEmpty() || t != userId || t.size() > 30) refuse("Y6.Qv.Host.BadUserId", {userId});
}

} // namespace

QByteArray PasswordDigest::newSalt() {
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 16 bytes make 4 of them; a salt size not divisible by 4
    // would leave its last bytes uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return salt;
}

// Stored digests depend on the choices fixed here: UTF-8, SHA-256 and 32 bytes. Changing one makes
// existing passwords fail, whereas the iteration count may vary, being stored beside each digest.
QByteArray PasswordDigest::derive(const QString &password, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

bool PasswordDigest::equal(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not show how many leading bytes agree.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QStringList dataRightKinds() {
    return {QStringLiteral("Warehouse"), QStringLiteral("Department"), QStringLiteral("Inventory"), QStringLiteral("User")};
}

QString normaliseDataRightKind(const QString &kind) {
    // The listed spelling is returned, so " warehouse " becomes "Warehouse" and grantData stores
    // one form per kind. An unknown kind gives an empty string.
    for (const QString &k : dataRightKinds())
        if (k.compare(kind.trimmed(), Qt::CaseInsensitive) == 0) return k;
    return {};
}

bool Users::exists(db::Connection &c, const QString &userId) {
    return c.scalar(QStringLiteral("SELECT count(*) FROM Oq_user WHERE cUser_Id = ?"), {userId}).toInt() > 0;
}

void Users::addUser(db::Connection &c, const QString &userId, const QString &displayName, const QString &password,
                    int iterations) {
    requireUserId(userId);
    if (password.isEmpty()) refuse("Y6.Qv.Host.EmptyPassword");
    if (exists(c, userId)) refuse("Y6.Qv.Host.UserExists", {userId});
    // The user's row goes in first because setPassword refuses an unknown user. A blank display
    // name falls back to the id.
    db::Transaction tx(c);
    c.execute(QStringLiteral("INSERT INTO Oq_user (cUser_Id, cUser_Name) VALUES (?, ?)"),
              {userId, displayName.trimmed().isEmpty() ? userId : displayName.trimmed()});
    setPassword(c, userId, password, iterations);
    tx.commit();
}

void Users::setPassword(db::Connection &c, const QString &userId, const QString &password, int iterations) {
    if (password.isEmpty()) refuse("Y6.Qv.Host.EmptyPassword");
    if (!exists(c, userId)) refuse("Y6.Qv.Host.NoUser", {userId});
    // The count actually used is stored with the digest, since checkPassword must repeat the same
    // derivation.
    if (iterations < 1) iterations = PasswordDigest::kDefaultIterations;
    const QByteArray salt = PasswordDigest::newSalt();
    const QByteArray digest = PasswordDigest::derive(password, salt, iterations);
    // Delete followed by insert serves a first password and a later change alike, and leaves one
    // secret per user.
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Oq_UserSecret WHERE cUser_Id = ?"), {userId});
    c.execute(QStringLiteral("INSERT INTO Oq_UserSecret (cUser_Id, cSalt, cHash, iIterations, dChanged) VALUES (?, ?, ?, ?, ?)"),
              {userId, QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()), iterations,
               db::dateTimeParam(QDateTime::currentDateTime())});
    tx.commit();
}

bool Users::checkPassword(db::Connection &c, const QString &userId, const QString &password) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cSalt, cHash, iIterations FROM Oq_UserSecret WHERE cUser_Id = ?"),
                                     {userId});
    if (rs.isEmpty()) {
        // the same work as for a real user, so the answer's timing does not tell who exists
        PasswordDigest::derive(password, QByteArray(16, 'x'), PasswordDigest::kDefaultIterations);
        return false;
    }
    const QByteArray salt = QByteArray::fromHex(rs.text(QStringLiteral("cSalt")).toLatin1());
    const QByteArray stored = QByteArray::fromHex(rs.text(QStringLiteral("cHash")).toLatin1());
    const int iterations = rs.toInt(QStringLiteral("iIterations"));
    // fromHex skips characters that are not hexadecimal digits, so a damaged field can come out
    // empty; such a row refuses every password.
    if (salt.isEmpty() || stored.isEmpty() || iterations < 1) return false;
    return PasswordDigest::equal(PasswordDigest::derive(password, salt, iterations), stored);
}

QStringList Users::grantFunctions(db::Connection &c, const QString &userId, const QStringList &functionIds) {
    if (!exists(c, userId)) refuse("Y6.Qv.Host.NoUser", {userId});
    // The whole list is checked before the first insert, so one bad id refuses the call with
    // nothing written.
    for (const QString &f : functionIds)
        if (f.trimmed().isEmpty() || f.trimmed().size() > 60) refuse("Y6.Qv.Host.BadFunction", {f});
    db::Transaction tx(c);
    db::Statement ins(c, QStringLiteral("INSERT INTO Oq_UserRight (cUser_Id, cAuth_Id) VALUES (?, ?) "
                                        "ON CONFLICT (cUser_Id, cAuth_Id) DO NOTHING"));
    QStringList inserted;
    for (const QString &f : functionIds)
        if (ins.execute({userId, f.trimmed()}) > 0) inserted << f.trimmed();
    tx.commit();
    return inserted;
}

void Users::grantData(db::Connection &c, const QString &userId, const QString &kind, const QString &right,
                      const QStringList &codes) {
    if (!exists(c, userId)) refuse("Y6.Qv.Host.NoUser", {userId});
    const QString k = normaliseDataRightKind(kind);
    if (k.isEmpty()) refuse("Y6.Qv.Host.BadKind", {kind, dataRightKinds().join(QStringLiteral(", "))});
    const QString r = right.trimmed().toUpper();
    if (r != QLatin1String("R") && r != QLatin1String("W")) refuse("Y6.Qv.Host.BadRight", {right});
    if (codes.isEmpty()) refuse("Y6.Qv.Host.NoCodes");
    for (const QString &code : codes)
        if (code.trimmed().isEmpty() || code.trimmed().size() > 60) refuse("Y6.Qv.Host.BadCode", {code});
    db::Transaction tx(c);
    // A code already granted gets the new right in place of the old one, so granting R on a code
    // held with W lowers it to R.
    db::Statement ins(c, QStringLiteral("INSERT INTO Oq_UserDataRight (cUser_Id, cKind, cCode, cRight) VALUES (?, ?, ?, ?) "
                                        "ON CONFLICT (cUser_Id, cKind, cCode) DO UPDATE SET cRight = excluded.cRight"));
    for (const QString &code : codes) ins.execute({userId, k, code.trimmed(), r});
    tx.commit();
}

namespace {

// The session mark's namespace on the server ("QvSe").
constexpr int kSessionMarkSpace = 0x51765365;

// The tables the schema lists as holding rows of one session (column iSession).
QStringList sessionOwnedTables(db::Connection &c) {
    QStringList out;
    if (!db::tableExists(c, QStringLiteral("Oq_SessionOwned"))) return out;
    const db::Recordset rs = c.query(QStringLiteral("SELECT cTable FROM Oq_SessionOwned ORDER BY cTable"));
    for (const auto &row : rs.rows()) {
        const QString table = row.value(0).toString().trimmed();
        // Callers paste the name into SQL text, where it cannot be bound as a parameter, hence the
        // identifier test. A listed table that does not exist is skipped.
        db::requirePlainIdentifier(table);
        if (db::tableExists(c, table)) out << table;
    }
    return out;
}

// Function locks and session-owned rows whose session no longer exists. A lock without a
// session is one too; a session-owned row without one was written by another kind of holder
// and is left to its own clearing.
int removeSessionlessRows(db::Connection &c) {
    int n = c.execute(QStringLiteral("DELETE FROM Oq_task WHERE iSession IS NULL OR NOT EXISTS "
                                     "(SELECT 1 FROM Oq_Session s WHERE s.iSession = Oq_task.iSession)"));
    if (db::tableExists(c, QStringLiteral("Oq_SharedTask")))
        n += c.execute(QStringLiteral("DELETE FROM Oq_SharedTask WHERE NOT EXISTS "
                                      "(SELECT 1 FROM Oq_Session s WHERE s.iSession = Oq_SharedTask.iSession)"));
    // The single arg fills both %1 places, the table deleted from and the one the subquery refers
    // to.
    for (const QString &t : sessionOwnedTables(c))
        n += c.execute(QStringLiteral("DELETE FROM %1 WHERE iSession IS NOT NULL AND NOT EXISTS "
                                      "(SELECT 1 FROM Oq_Session s WHERE s.iSession = %1.iSession)")
                           .arg(t));
    return n;
}

} // namespace

// Take the mark before the session's row can be seen by others: where marks are readable,
// deadSessions takes a visible row without one for dead.
void Users::markSessionLive(db::Connection &c, int session) { db::holdMark(c, kSessionMarkSpace, session); }

void Users::unmarkSession(db::Connection &c, int session) { db::dropMark(c, kSessionMarkSpace, session); }

// Where marks can be read, a session is dead when its mark is not held, whatever machine it runs
// on: with rows 4, 5 and 7 and only mark 5 held, the result is 4 and 7. Otherwise the process ids
// decide. An empty station asks about the sessions of all stations.
QList<int> Users::deadSessions(db::Connection &c, const QString &station) {
    // the rows first, the marks after: a session takes its mark before its row becomes visible
    const db::Recordset rs = station.isEmpty()
        ? c.query(QStringLiteral("SELECT iSession, cStation, iPid, iPidStart FROM Oq_Session ORDER BY iSession"))
        : c.query(QStringLiteral("SELECT iSession, cStation, iPid, iPidStart FROM Oq_Session WHERE cStation = ? ORDER BY iSession"),
                  {station});
    QList<int> dead;
    if (db::marksKnown(c)) {
        const QSet<int> live = db::heldMarks(c, kSessionMarkSpace);
        for (const auto &row : rs.rows())
            if (!live.contains(row.at(0).toInt())) dead << row.at(0).toInt();
        return dead;
    }
    const QString here = SysInfo::stationName();
    for (const auto &row : rs.rows()) {
        // A pid means something only on its own machine, so sessions of other stations are left
        // out rather than reported dead.
        if (row.at(1).toString() != here) continue;
        if (!OsFacilities::ProcessAlive(row.at(2).toLongLong(), row.at(3).toLongLong())) dead << row.at(0).toInt();
    }
    return dead;
}

// The station limits which sessions are examined; the sweep that follows covers leftovers of every
// station.
Users::Cleared Users::clearDeadSessions(db::Connection &c, const QString &station) {
    db::Transaction tx(c);
    Cleared r;
    const QList<int> dead = deadSessions(c, station);
    // An empty list would build "IN ()", which PostgreSQL rejects. Three dead sessions give
    // "?,?,?".
    if (!dead.isEmpty()) {
        // one statement for all of them; the placeholders are ours, the ids bound
        db::Params ids;
        for (int s : dead) ids << s;
        const QString in = QStringList(dead.size(), QStringLiteral("?")).join(QLatin1Char(','));
        r.sessions = c.execute(QStringLiteral("DELETE FROM Oq_Session WHERE iSession IN (%1)").arg(in), ids);
    }
    // Runs even when no session was dead, for rows orphaned earlier. The count includes
    // session-owned rows as well as locks.
    r.locks = removeSessionlessRows(c);
    tx.commit();
    return r;
}

// Unlike clearDeadSessions, this does not ask whether a session is still alive: the station's
// sessions go, or all of them when the station is empty.
Users::Cleared Users::clearLocks(db::Connection &c, const QString &station) {
    db::Transaction tx(c);
    Cleared r;
    if (station.isEmpty()) {
        r.locks = c.execute(QStringLiteral("DELETE FROM Oq_task"));
        if (db::tableExists(c, QStringLiteral("Oq_SharedTask"))) r.locks += c.execute(QStringLiteral("DELETE FROM Oq_SharedTask"));
        // Without a condition on iSession, rows that belong to no session go too, which
        // removeSessionlessRows would keep.
        for (const QString &t : sessionOwnedTables(c)) r.locks += c.execute(QStringLiteral("DELETE FROM %1").arg(t));
        r.sessions = c.execute(QStringLiteral("DELETE FROM Oq_Session"));
    } else {
        r.locks = c.execute(QStringLiteral("DELETE FROM Oq_task WHERE cStation = ?"), {station});
        r.sessions = c.execute(QStringLiteral("DELETE FROM Oq_Session WHERE cStation = ?"), {station});
        // The station's shared tasks and session-owned rows have just lost their session, so the
        // sweep finds them, together with leftovers of other stations.
        r.locks += removeSessionlessRows(c);
    }
    tx.commit();
    return r;
}

// Removes one session's rows by number, without testing whether it is alive; a number with no rows
// left deletes nothing. The live mark is not touched here, unmarkSession drops it.
void Users::endSession(db::Connection &c, int session) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Oq_task WHERE iSession = ?"), {session});
    if (db::tableExists(c, QStringLiteral("Oq_SharedTask")))
        c.execute(QStringLiteral("DELETE FROM Oq_SharedTask WHERE iSession = ?"), {session});
    for (const QString &t : sessionOwnedTables(c)) c.execute(QStringLiteral("DELETE FROM %1 WHERE iSession = ?").arg(t), {session});
    c.execute(QStringLiteral("DELETE FROM Oq_Session WHERE iSession = ?"), {session});
    tx.commit();
}

} // namespace host

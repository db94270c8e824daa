#include "host/Users.h"

#include "host/SysInfo.h"
#include "messages/MessageService.h"

#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace host {

namespace {

[[noreturn]] void refuse(const char *key, const QStringList &args = {}) {
    throw db::DbError(db::DbError::Kind::Usage,
                      messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args));
}

void requireUserId(const QString &userId) {
    const QString t = userId.trimmed();
    if (t.isEmpty() || t != userId || t.size() > 30) refuse("Y6.Qv.Host.BadUserId", {userId});
}

} // namespace

QByteArray PasswordDigest::newSalt() {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return salt;
}

QByteArray PasswordDigest::derive(const QString &password, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

bool PasswordDigest::equal(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QStringList dataRightKinds() {
    return {QStringLiteral("Warehouse"), QStringLiteral("Department"), QStringLiteral("Inventory"), QStringLiteral("User")};
}

QString normaliseDataRightKind(const QString &kind) {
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
    db::Transaction tx(c);
    c.execute(QStringLiteral("INSERT INTO Oq_user (cUser_Id, cUser_Name) VALUES (?, ?)"),
              {userId, displayName.trimmed().isEmpty() ? userId : displayName.trimmed()});
    setPassword(c, userId, password, iterations);
    tx.commit();
}

void Users::setPassword(db::Connection &c, const QString &userId, const QString &password, int iterations) {
    if (password.isEmpty()) refuse("Y6.Qv.Host.EmptyPassword");
    if (!exists(c, userId)) refuse("Y6.Qv.Host.NoUser", {userId});
    if (iterations < 1) iterations = PasswordDigest::kDefaultIterations;
    const QByteArray salt = PasswordDigest::newSalt();
    const QByteArray digest = PasswordDigest::derive(password, salt, iterations);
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
    if (salt.isEmpty() || stored.isEmpty() || iterations < 1) return false;
    return PasswordDigest::equal(PasswordDigest::derive(password, salt, iterations), stored);
}

QStringList Users::grantFunctions(db::Connection &c, const QString &userId, const QStringList &functionIds) {
    if (!exists(c, userId)) refuse("Y6.Qv.Host.NoUser", {userId});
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
    db::Statement ins(c, QStringLiteral("INSERT INTO Oq_UserDataRight (cUser_Id, cKind, cCode, cRight) VALUES (?, ?, ?, ?) "
                                        "ON CONFLICT (cUser_Id, cKind, cCode) DO UPDATE SET cRight = excluded.cRight"));
    for (const QString &code : codes) ins.execute({userId, k, code.trimmed(), r});
    tx.commit();
}

int Users::clearLocks(db::Connection &c, const QString &station) {
    db::Transaction tx(c);
    int n = 0;
    if (station.isEmpty()) {
        n = c.execute(QStringLiteral("DELETE FROM Oq_task"));
        c.execute(QStringLiteral("DELETE FROM Oq_Session"));
    } else {
        n = c.execute(QStringLiteral("DELETE FROM Oq_task WHERE cStation = ? OR iSession IN "
                                     "(SELECT iSession FROM Oq_Session WHERE cStation = ?)"),
                      {station, station});
        c.execute(QStringLiteral("DELETE FROM Oq_Session WHERE cStation = ?"), {station});
    }
    tx.commit();
    return n;
}

int Users::clearDeadSessionsOfStation(db::Connection &c, const QString &station) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT iSession, iPid, iPidStart FROM Oq_Session WHERE cStation = ?"), {station});
    QStringList dead;
    db::Params ids;
    for (const auto &row : rs.rows()) {
        if (OsFacilities::ProcessAlive(row.at(1).toLongLong(), row.at(2).toLongLong())) continue;
        dead << QStringLiteral("?");
        ids << row.at(0).toInt();
    }
    if (ids.isEmpty()) return 0;
    // one statement per table for all dead sessions; the placeholders are ours, the ids bound
    const QString in = dead.join(QLatin1Char(','));
    db::Transaction tx(c);
    const int n = c.execute(QStringLiteral("DELETE FROM Oq_task WHERE iSession IN (%1)").arg(in), ids);
    c.execute(QStringLiteral("DELETE FROM Oq_Session WHERE iSession IN (%1)").arg(in), ids);
    tx.commit();
    return n;
}

} // namespace host

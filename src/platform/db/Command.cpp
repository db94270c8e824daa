/*
 * Keeps one program-wide table of procedures by lower-case name and runs them for Command objects.
 * A command copies the signature in Refresh, which setParameter and Execute call themselves if it
 * has not happened yet. Execute then passes the values to the procedure's body as a map and takes
 * the outputs back.
 */
#include "db/Command.h"

#include <QHash>
#include <QMutex>

namespace db {

namespace {
// Created on first use, so procedures can register during static initialisation in any order.
QMutex &registryLock() {
    static QMutex m;
    return m;
}
QHash<QString, Command::Signature> &registry() {
    static QHash<QString, Command::Signature> r;
    return r;
}
} // namespace

void Command::registerProcedure(const QString &name, Signature signature) {
    QMutexLocker lock(&registryLock());
    registry().insert(name.toLower(), std::move(signature));
}

std::optional<Command::Signature> Command::registered(const QString &name) {
    QMutexLocker lock(&registryLock());
    const auto it = registry().constFind(name.toLower());
    if (it == registry().constEnd()) return std::nullopt;
    // Returns a copy, which stays valid after the lock is released.
    return *it;
}

Command::Command(Connection &conn, const QString &procedureName) : conn_(conn), name_(procedureName) {}

void Command::Refresh() {
    sig_ = registered(name_);
    if (!sig_) throw DbError(DbError::Kind::Usage, QStringLiteral("no stored procedure named %1").arg(name_));
    // A repeated Refresh discards the values set so far.
    values_.clear();
    for (const QString &p : sig_->inputs + sig_->outputs) values_.insert(p, QVariant());
}

// Finds the signature's own spelling, so "@inum" reaches "@iNum".
QString Command::key(const QString &name) const {
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    throw DbError(DbError::Kind::Usage, QStringLiteral("%1 has no parameter %2").arg(name_, name));
}

void Command::setParameter(const QString &name, const QVariant &value) {
    if (!sig_) Refresh();
    const QString k = key(name);
    if (sig_->outputs.contains(k)) throw DbError(DbError::Kind::Usage, QStringLiteral("%1 is an output of %2").arg(k, name_));
    values_[k] = value;
}

QVariant Command::parameter(const QString &name) const {
    if (!sig_) throw DbError(DbError::Kind::Usage, QStringLiteral("the parameters of %1 are not filled").arg(name_));
    return values_.value(key(name));
}

void Command::Execute() {
    if (!sig_) Refresh();
    // The body works on a copy: if it throws, the command's values stay as they were, and its
    // changes to inputs are dropped.
    QVariantMap io = values_;
    for (const QString &o : sig_->outputs) io[o] = QVariant();
    sig_->body(conn_, io);
    for (const QString &o : sig_->outputs) values_[o] = io.value(o);
}

} // namespace db

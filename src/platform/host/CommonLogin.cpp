/*
 * Answers what a user's data rights allow and reaches the session's database through login_. The
 * rights methods work in steps: normalise the kind, ask the login's AuthString whether it is
 * switched on, count the user's rows of it, and only then look at the granted codes. A user
 * without rows of a kind is not limited for it. GetAuthIds returns a list to filter by, CodesHeld
 * tests many codes and CheckCode a single one.
 */
#include "host/CommonLogin.h"

#include "host/Users.h"
#include "messages/MessageService.h"

namespace host {

namespace {

// Rights rows that satisfy a request: a write right includes reading.
QString rightCondition(const QString &right) {
    // The text starts with AND and names the alias r, so it fits only behind a WHERE on
    // Oq_UserDataRight r. It adds no placeholder, so the bound values stay the same.
    return right.trimmed().compare(QLatin1String("W"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" AND r.cRight = 'W'")
                                                                                 : QString();
}

} // namespace

CommonLogin::CommonLogin(std::shared_ptr<HostLogin> login, QObject *parent) : QObject(parent), login_(std::move(login)) {}

bool CommonLogin::InitLogin(std::shared_ptr<HostLogin> &login) {
    login_ = login;
    return static_cast<bool>(login_);
}

db::Connection &CommonLogin::Connection() const {
    if (!login_ || !login_->isLoggedIn())
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Host.NotLoggedIn")));
    return login_->DatabaseHelper().Connection();
}

QString CommonLogin::NumberingConnection() const {
    return login_ && login_->isLoggedIn() ? login_->DatabaseHelper().Connection().ConnectionString() : QString();
}

LoginDatabase &CommonLogin::DbObject() const {
    // Called only for its check: it throws before login_ is used without a session.
    Connection();
    return login_->DbObject();
}

bool CommonLogin::switchedOn(const QString &kind) const {
    if (!login_) return false;
    // Both scope forms the module writes: warehouse=True,... and warehouse='1' ,...
    for (const QString &part : login_->AuthString().split(QLatin1Char(','))) {
        // For warehouse='1' ,department=False the first part gives the name warehouse and the
        // value '1', which becomes 1 once quotes and blanks are gone, so the kind is on. The first
        // part with a matching name decides; a kind not named is off.
        const QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
        if (name.compare(kind, Qt::CaseInsensitive) != 0) continue;
        QString v = part.section(QLatin1Char('='), 1).trimmed();
        v.remove(QLatin1Char('\''));
        v = v.trimmed();
        return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
    }
    return false;
}

AuthIds CommonLogin::GetAuthIds(const QString &kind, const QString &right) const {
    const QString k = normaliseDataRightKind(kind);
    if (k.isEmpty() || !switchedOn(k)) return AuthIds::unlimited();
    db::Connection &c = Connection();
    const QString user = login_->cUserId();
    // Counts the rows whatever their right. A user with a single R row who asks for W is therefore
    // limited, and the list read below stays empty, which grants nothing.
    if (c.scalar(QStringLiteral("SELECT count(*) FROM Oq_UserDataRight WHERE cUser_Id = ? AND cKind = ?"), {user, k}).toInt() == 0)
        return AuthIds::unlimited();  // no rows of the kind: not limited
    QStringList items;
    if (k == QLatin1String("Inventory")) {
        // The rights rows hold inventory codes but the result holds iids; the join translates them
        // and leaves out codes that have no inventory row.
        const db::Recordset rs = c.query(QStringLiteral("SELECT i.iid FROM Inventory i JOIN Oq_UserDataRight r "
                                                        "ON r.cCode = i.cInvCode WHERE r.cUser_Id = ? AND r.cKind = ?") +
                                             rightCondition(right) + QStringLiteral(" ORDER BY i.iid"),
                                         {user, k});
        for (const auto &row : rs.rows()) items << QString::number(row.at(0).toLongLong());
    } else {
        const db::Recordset rs = c.query(QStringLiteral("SELECT r.cCode FROM Oq_UserDataRight r WHERE r.cUser_Id = ? AND r.cKind = ?") +
                                             rightCondition(right) + QStringLiteral(" ORDER BY r.cCode"),
                                         {user, k});
        for (const auto &row : rs.rows()) items << row.at(0).toString();
    }
    return AuthIds::only(items);
}

QSet<QString> CommonLogin::CodesHeld(const QString &kind, const QStringList &codes, const QString &right) const {
    QSet<QString> held;
    const QString k = normaliseDataRightKind(kind);
    if (k.isEmpty()) return held;
    QStringList asked;
    // The returned set holds the trimmed codes, so callers must look up the trimmed form.
    for (const QString &code : codes) asked << code.trimmed();
    if (!switchedOn(k)) return QSet<QString>(asked.cbegin(), asked.cend());
    db::Connection &c = Connection();
    const QString user = login_->cUserId();
    if (c.scalar(QStringLiteral("SELECT count(*) FROM Oq_UserDataRight WHERE cUser_Id = ? AND cKind = ?"), {user, k}).toInt() == 0)
        return QSet<QString>(asked.cbegin(), asked.cend());
    // the user's granted codes of the kind are few beside the codes asked about
    const db::Recordset rs = c.query(QStringLiteral("SELECT r.cCode FROM Oq_UserDataRight r WHERE r.cUser_Id = ? AND r.cKind = ?") +
                                         rightCondition(right),
                                     {user, k});
    QSet<QString> granted;
    // A null code would read as empty text and match a blank code asked about.
    for (const auto &row : rs.rows())
        if (!row.at(0).isNull()) granted.insert(row.at(0).toString());
    for (const QString &code : asked)
        if (granted.contains(code)) held.insert(code);
    return held;
}

bool CommonLogin::CheckCode(const QString &kind, QString &code, const QString &right, const QString &, QVariant &ok) const {
    // Set first because the early returns for a kind that is not limited leave it as it is.
    ok = true;
    const QString k = normaliseDataRightKind(kind);
    if (k.isEmpty()) {
        ok = false;
        return false;
    }
    if (!switchedOn(k)) return true;
    db::Connection &c = Connection();
    const QString user = login_->cUserId();
    if (c.scalar(QStringLiteral("SELECT count(*) FROM Oq_UserDataRight WHERE cUser_Id = ? AND cKind = ?"), {user, k}).toInt() == 0)
        return true;
    // Only the query gets the trimmed code; the caller's string is not changed.
    const bool held = c.scalar(QStringLiteral("SELECT count(*) FROM Oq_UserDataRight r WHERE r.cUser_Id = ? AND r.cKind = ? "
                                              "AND r.cCode = ?") + rightCondition(right),
                               {user, k, code.trimmed()})
                          .toInt() > 0;
    ok = held;
    return held;
}

} // namespace host

/*
 * Holds back the SQL of a save and runs it in bulk, asks the login for the function right behind a
 * voucher operation, and reads or writes row attributes in the XML documents. Batch, login and
 * message box live in the one object returned by Module(), so the free functions here share them.
 * Module().Login must be set before a right is requested or released without naming a login.
 */
#include "itemadjust/ModProjAdjustPub.h"

#include "db/StatementCache.h"
#include "messages/MessageService.h"

namespace itemsway {

void StatementBatch::append(BoundSql statement, db::Connection &conn, bool flush) {
    chars_ += statement.sql.size() + 2;
    pending_.push_back(std::move(statement));
    // The batch runs on request or once the count passes 3000: two texts of 1498 characters count
    // 1500 each and still wait, and the next statement sends all three.
    if (!flush && chars_ <= kFlushAbove) return;
    // a failure leaves the batch as it was, to be dropped by the next reset
    for (const BoundSql &s : pending_) {
        if (observer) observer(s);
        if (s.call) s.call(conn);
        // kept prepared: the lines and splits of a voucher, and every voucher saved after it,
        // repeat a few texts
        else if (!s.sql.isEmpty()) db::preparedStatement(conn, s.sql)->execute(s.params);
    }
    reset();
}

void StatementBatch::reset() {
    pending_.clear();
    chars_ = 0;
}

ModuleState &Module() {
    static ModuleState state;
    return state;
}

void AppendBatchSql(BoundSql statement, db::Connection &conn, bool flush) { Module().BatchSql.append(std::move(statement), conn, flush); }

void ResetBatchSql() { Module().BatchSql.reset(); }

void SetRowsAttribute(const db::XmlDoc &doc, const QString &name, const QString &value) {
    for (const pugi::xpath_node &n : db::dataRows(doc)) db::setRowValue(n.node(), name, value);
}

QString GetFirstRowAttribute(const db::XmlDoc &doc, const QString &name) {
    if (!doc) return {};
    try {
        const pugi::xpath_node_set rows = db::dataRows(doc);
        if (rows.empty()) return {};
        return QString::fromUtf8(db::rowAttribute(rows.first().node(), name).value());
    } catch (...) {
        return {};
    }
}

QString NullToText(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

QString RightIdOf(const QString &operation) {
    static const char *const ops[] = {"Query", "Input", "Print", "Output", "Notes", "Account"};
    // The position in the list makes the last digit, so "Print" at index 2 gives QvFX001003;
    // reordering the names would ask for other rights.
    for (int i = 0; i < 6; ++i)
        if (operation == QLatin1String(ops[i])) return QStringLiteral("QvFX00100%1").arg(i + 1);
    return {};
}

bool ExecOperationRight(const QString &operation, bool release, host::HostLogin *login) {
    const QString id = RightIdOf(operation);
    // An unknown operation returns false before the login is touched, on release as well.
    return !id.isEmpty() && ExecRight(id, release, login);
}

bool ExecRight(const QString &rightId, bool release, host::HostLogin *on) {
    host::HostLogin &login = on ? *on : *Module().Login;
    bool granted = false;
    if (release) {
        login.TaskExec(rightId, static_cast<int>(host::TaskMode::Release), 0, granted);
        login.ResetTaskState();
        return true;
    }
    login.ResetTaskState();
    login.TaskExec(rightId, static_cast<int>(host::TaskMode::Register), 0, granted);
    if (granted) return true;
    if (Module().ShowBox)
        Module().ShowBox(messages::text("Y6.Qv.DORVEL.00857") + QStringLiteral("\r\n") + login.LastError(), messages::OkOnly, QStringLiteral(" "));
    login.ResetTaskState();
    return false;
}

} // namespace itemsway

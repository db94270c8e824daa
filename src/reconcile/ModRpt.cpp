/*
 * Keeps the state of a reconciliation per thread and builds on it the services a run shares:
 * option values, work-table names, selectable periods, data-rights conditions and the opening of
 * linked reports. A UseConnection guard has to be alive first, because option reads and period
 * queries go through conn(), which throws without it. The period list and the rights lists also
 * depend on the login that the guard stores. Rights flow from an option switch through
 * GetRightList to a RightList state, which GetRightCond turns into SQL with bound codes. The
 * session and station texts stay in the state after the guard ends, so later table names on the
 * thread reuse them.
 */
#include "reconcile/ModRpt.h"

#include "db/DatabaseHelper.h"
#include "db/DbError.h"
#include "filter/FilterSrv.h"
#include "host/CommonLogin.h"
#include "host/HostError.h"
#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reports/LinkReportOpener.h"
#include "reports/ReportCatalog.h"

namespace quillrun {

// Every thread gets its own instance, so a connection, login or session text set on one thread is
// not visible on another. Code that moves work to a new thread has to set up a guard there.
ModuleState &state() {
    thread_local ModuleState s;
    return s;
}

// A null login leaves the one already in the state untouched, while the connection is replaced in
// every case. The state holds a plain pointer, so the connection must live at least as long as the
// guard.
UseConnection::UseConnection(db::Connection &c, std::shared_ptr<host::HostLogin> login) : c_(&c) {
    state().conn = &c;
    if (login) state().login = std::move(login);
}

// Clears the state instead of restoring what was there before, so after an inner guard ends an
// outer one has neither connection nor login. If another connection has meanwhile been set, the
// state is left to that guard.
UseConnection::~UseConnection() {
    // neither the connection nor the login (which holds its session's connection) outlives its owner
    if (state().conn != c_) return;
    state().conn = nullptr;
    state().login.reset();
}

QString firstLine(const std::exception &e) { return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0); }
QString keyText(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Item numbers start at 1 and run up to Count() inclusive. Names arrive in lower case, so `take`
// must compare with lower-case names.
void readItems(filter::FilterObject &f, const std::function<void(const QString &, const QString &)> &take) {
    for (int i = 1; i <= f.Count(); ++i) {
        filter::FilterItem *item = f.Item(i);
        item->LngGrouptoken = 1;
        take(item->Name().toLower(), item->varValue);
    }
}

// Text that is not empty must pass isMonthText and never falls back to the login. With empty text,
// a login of year 2012 and month 5 gives "2012.05"; a missing login, a year of 0 or less, or a
// month outside 1 to 12 throws.
QString monthOrLogins(const QString &value, const host::HostLogin *login) {
    const QString m = value.trimmed();
    if (!m.isEmpty() && !filter::isMonthText(m)) throw host::HostError(messages::text("Y6.Qv.Recon.BadMonth", {m}));
    if (!m.isEmpty()) return m;
    if (!login || login->iYear() <= 0 || login->iMonth() < 1 || login->iMonth() > 12)
        throw host::HostError(messages::text("Y6.Qv.Recon.NoMonth"));
    return QStringLiteral("%1.%2").arg(login->iYear(), 4, 10, QLatin1Char('0')).arg(login->iMonth(), 2, 10, QLatin1Char('0'));
}

db::Connection &conn() {
    if (!state().conn) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the reconciliation has no connection"));
    return *state().conn;
}

// The shared pointer has a deleter that does nothing, since the guard's owner keeps the
// connection. Helper and service are local, so the borrowed connection is used within this call
// alone.
QString GetAccInfo(const QString &sysId, const QString &name) {
    // the module's connection is shared with the reader, not copied
    const db::DatabaseHelper helper(std::shared_ptr<db::Connection>(&conn(), [](db::Connection *) {}));
    options::OptionService o;
    o.setDatabaseHelper(helper);
    return o.value(sysId, name, options::DefaultPolicy::WhenEmptyElseBlank);
}

QString NewSessionNo() {
    host::SessionNumberSource source;
    return QString::number(source.Value());
}

// Draws a number once per thread and keeps it, so repeated calls to workTableName with one base
// give the same name.
void initSession() {
    if (state().sessionNo.isEmpty()) state().sessionNo = NewSessionNo();
}

QString workTableName(const QString &base) {
    if (state().sysInfo.isEmpty()) state().sysInfo = host::SysInfo().Station();
    initSession();
    // a negative session number would put a minus sign into the name
    QString session = state().sessionNo;
    // Session "-12" becomes "_12". The finished name is then checked as a plain identifier,
    // because a table name goes into the SQL text and cannot be bound.
    session.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString name = base + state().sysInfo + session;
    db::requirePlainIdentifier(name);
    return name;
}

// Takes the number from the login passed in, not from the session text kept in the thread's state.
QString callerSuffix(const host::HostLogin &login) { return host::SysInfo::stationName() + QString::number(login.sessionNumber()); }

namespace {

// An option's stored text as the period list reads it: the row's cValue alone.
QString storedOption(const QString &sysId, const QString &name) {
    return conn()
        .scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE upper(cSysID) = upper(?) AND upper(cName) = upper(?) "
                               "ORDER BY cSysID, cName LIMIT 1"),
                {sysId, name})
        .toString()
        .trimmed();
}

} // namespace

// The list is emptied first, so an unreadable start date leaves it empty. A start of "2012-05-01"
// gives year 2012 and month 5: periods 5 and later of 2012 qualify, and all those of later years.
void FillPeriodList() {
    ModuleState &s = state();
    s.periods.clear();
    if (!s.login) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the reconciliation has no login"));
    // the costing start month: without it no period qualifies
    const QString start = storedOption(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"));
    bool yearOk = false, monthOk = false;
    const int startYear = start.left(4).toInt(&yearOk);
    const int startMonth = start.mid(5, 2).toInt(&monthOk);
    if (!yearOk || !monthOk) return;
    QString sql = QStringLiteral("SELECT iYear, iID FROM Oq_Period WHERE cAcc_ID = ? AND iYear < 9999 AND bIsDelete = 0 "
                                 "AND (iYear > ? OR (iYear = ? AND iID >= ?))");
    db::Params values{s.login->cAcc_Id(), startYear, startYear, startMonth};
    const QString archive = storedOption(QStringLiteral("vx"), QStringLiteral("ArchiveDate"));
    // An archive date inside a period of 2013 leaves 2014 onwards. The fallback 9999 excludes
    // everything, since the query already demands years below it. The three values appended must
    // keep the order of the question marks.
    if (!archive.isEmpty()) {
        // only the years after the one whose period holds the archive date; none when no period holds it
        sql += QStringLiteral(" AND iYear > COALESCE((SELECT iYear FROM Oq_Period WHERE cAcc_ID = ? AND dBegin <= ? AND dEnd >= ? "
                              "ORDER BY iYear, iID LIMIT 1), 9999)");
        const QVariant day = db::dateParam(QDate::fromString(archive.left(10), QStringLiteral("yyyy-MM-dd")));
        values << s.login->cAcc_Id() << day << day;
    }
    sql += QStringLiteral(" ORDER BY iYear, iID");
    const db::Recordset rs = conn().query(sql, values);
    for (const auto &row : rs.rows()) {
        const int y = row.value(0).toInt(), p = row.value(1).toInt();
        s.periods.append({QString::number(y) + QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')),
                          QStringLiteral("%1.%2").arg(y, 4, 10, QLatin1Char('0')).arg(p, 2, 10, QLatin1Char('0'))});
    }
}

// A kind without a switch here, such as "User", counts as checked, so GetRightList goes on to the
// login's list.
bool IsRightCheckOn(const QString &kind) {
    const QString k = kind.toLower();
    const char *option = k == QLatin1String("warehouse")    ? "bWarehouseCheck"
                         : k == QLatin1String("department") ? "bDepartmentCheck"
                         : k == QLatin1String("inventory")  ? "bInventoryCheck"
                                                            : nullptr;
    if (!option) return true;
    return GetAccInfo(QStringLiteral("Qv"), QString::fromLatin1(option)).toLower() == QLatin1String("true");
}

// An unlimited login yields NoCheck, a limited one without ids yields Nothing, and otherwise the
// ids come back as Codes. Callers must keep the first two apart: one means no restriction, the
// other no permitted code.
RightList GetRightList(const QString &kind, const QString &subKind, const QString &mode) {
    try {
        if (!IsRightCheckOn(kind) || !state().login) return {};
        // document-template rights ("djmb") have no list in this suite: no check applies
        if (!subKind.isEmpty()) return {};
        const host::CommonLogin login(state().login);
        const host::AuthIds ids = login.GetAuthIds(kind, mode);
        if (!ids.limited) return {};
        if (ids.ids.isEmpty()) return {RightList::Nothing, {}};
        return {RightList::Codes, ids.ids};
    } catch (const std::exception &) {
        return {};
    }
}

namespace {

// field IN (?, ?, ...) with the codes bound; "field IN (NULL)" (nothing) for an empty list.
filter::SqlFragment inList(const QString &field, const RightList &list) {
    if (list.state != RightList::Codes) return {field + QStringLiteral(" IN (NULL)"), {}};
    QStringList marks;
    db::Params values;
    for (const QString &c : list.codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    return {field + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values};
}

bool optionTrue(const char *name) {
    return GetAccInfo(QStringLiteral("Qv"), QString::fromLatin1(name)).toLower() == QLatin1String("true");
}

} // namespace

// Returns an empty fragment when no restriction applies, so callers must test for that before
// adding AND. The field name becomes part of the SQL text and is therefore checked as a column
// first; codes are bound.
filter::SqlFragment GetRightCond(const QString &fieldText, const QString &kind, bool bWrite, bool bNoCostWh) {
    const QString field = fieldText.trimmed();
    filter::requireColumn(field);
    const QString mode = bWrite ? QStringLiteral("W") : QString();
    if (kind == QStringLiteral("仓库")) {
        const bool on = optionTrue("bWarehouseCheck");
        const QString costed = field + QStringLiteral(" IN (SELECT cWhCode FROM Warehouse WHERE bInCost = 1)");
        // The result has an AND at its top level, so a caller combining it with OR has to bracket
        // it. bNoCostWh plays no part while the warehouse check is on.
        if (on) {
            const RightList list = GetRightList(QStringLiteral("Warehouse"), {}, mode);
            if (list.state == RightList::NoCheck) return {};
            filter::SqlFragment in = inList(field, list);
            return {QStringLiteral(" (") + costed + QStringLiteral(") AND (") + in.sql + QStringLiteral(" OR ") + field +
                        QStringLiteral(" IS NULL)"),
                    in.values};
        }
        // With the check off, bNoCostWh decides: false keeps costed warehouses and rows without a
        // warehouse, true adds no condition.
        if (!bNoCostWh) return {QStringLiteral(" ((") + costed + QStringLiteral(") OR ") + field + QStringLiteral(" IS NULL) "), {}};
        return {};
    }
    if (kind == QStringLiteral("部门")) {
        if (!optionTrue("bDepartmentCheck")) return {};
        const RightList list = GetRightList(QStringLiteral("Department"), {}, mode);
        if (list.state == RightList::NoCheck) return {};
        filter::SqlFragment in = inList(field, list);
        return {QLatin1Char('(') + in.sql + QStringLiteral(" OR ") + field + QStringLiteral(" IS NULL)"), in.values};
    }
    // A null field is compared as empty text, so unlike the department condition this one has no
    // separate pass for rows without a value.
    if (kind == QStringLiteral("存货")) {
        if (!optionTrue("bInventoryCheck")) return {};
        const RightList list = GetRightList(QStringLiteral("Inventory"), {}, mode);
        if (list.state == RightList::NoCheck) return {};
        // inventory ids are numbers: compared as text, as the rights list gives them
        filter::SqlFragment in = inList(QStringLiteral("COALESCE(CAST(") + field + QStringLiteral(" AS VARCHAR(40)), '')"), list);
        return {QLatin1Char(' ') + in.sql, in.values};
    }
    if (kind == QStringLiteral("操作员")) {
        if (!optionTrue("bOperatorCheck")) return {};
        const RightList list = GetRightList(QStringLiteral("User"), {}, bWrite ? QStringLiteral("W") : QStringLiteral("R"));
        if (list.state == RightList::NoCheck) return {};
        if (list.state == RightList::Nothing) return {QLatin1Char('(') + field + QStringLiteral(" IS NULL)"), {}};
        return inList(field, list);
    }
    return {};
}

// Items the filter does not have are skipped, so one set of values can serve reports with
// different filters. Without a loadable filter an empty one is used, and then no value is carried
// over.
void openReport(const QString &reportId, const QString &filterId, std::shared_ptr<host::HostLogin> login,
                const QList<QPair<QString, QString>> &items) {
    reports::LinkReportOpener opener;
    opener.setHelpFile({});
    std::shared_ptr<filter::FilterObject> f;
    if (!filterId.isEmpty()) f = std::shared_ptr<filter::FilterObject>(filter::FilterSrv::LoadFilter(login, filterId));
    if (!f) f = std::make_shared<filter::FilterObject>();
    for (const auto &[name, value] : items)
        if (f->Item(name)) f->SetValue(name, value);
    QString id = reportId;
    const bool shown = opener.open(id, login, {}, f).toBool();
    // A false result alone is no error: the exception needs a report id that is given and missing
    // from the catalogue.
    if (!shown && !reportId.isEmpty() && !reports::ReportCatalog::instance().find(reportId))
        throw host::HostError(messages::text("Y6.Qv.Recon.UnknownReport", {reportId}));
}

// The state holds the object through a QPointer, which does not own it and turns null when the
// object is destroyed.
void ClsBusiness::Init(QObject *oBusiness) { state().business = oBusiness; }

} // namespace quillrun

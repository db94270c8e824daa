// The reconciliation library's module state and shared procedures: one state per host thread
// (the connection and login of the current run, callback or drill, the session text of the
// work-table names, the station text, the host business object, the period list), the option
// reader, the period list of the reconciliation filters, the data-rights conditions and the
// opening of another report of the family through the link opener.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace host {
class HostLogin;
}

namespace quillrun {

struct ModuleState {
    db::Connection *conn = nullptr;          // gRptConn: of the current run or callback, not owned
    std::shared_ptr<host::HostLogin> login;  // gRptLogin
    QString sessionNo;                       // gRptSessionNo: fixed once the first provider exists
    QString sysInfo;                         // gRptSysInfo's station text, made on first use
    QPointer<QObject> business;              // gRptBusiness
    QList<QPair<QString, QString>> periods;  // gRptPeriods: "201205" -> "2012.05", in order
};
ModuleState &state();

// Makes a connection and a login the module's for the life of the guard (a run, a callback,
// CloseCheck); neither outlives its owner in the module state.
class UseConnection {
public:
    UseConnection(db::Connection &c, std::shared_ptr<host::HostLogin> login);
    ~UseConnection();
    UseConnection(const UseConnection &) = delete;
    UseConnection &operator=(const UseConnection &) = delete;

private:
    db::Connection *c_;
};

// The first line of an error's text: what a failed run reports.
QString firstLine(const std::exception &e);
// A catalogue text by its key.
QString keyText(const char *key);

// Each item of a report filter in order, marked as read (LngGrouptoken 1): its name in lower
// case and its value.
void readItems(filter::FilterObject &f, const std::function<void(const QString &name, const QString &value)> &take);

// A filter's month as "YYYY.MM": the text as given, or the login's year and month when it is
// empty; anything else is refused with a message.
QString monthOrLogins(const QString &value, const host::HostLogin *login);

// The module's connection; a usage error when there is none.
db::Connection &conn();

// The value of an option: cValue, else cDefault, else "" (module and name in any letter case).
QString GetAccInfo(const QString &sysId, const QString &name);
QString NewSessionNo();
// The session text of the work-table names: set by the first provider of the thread.
void initSession();
// A work table's name: base + station text + session text, a plain identifier.
QString workTableName(const QString &base);
// The suffix a caller's own table carries: the station text and the login's session number.
QString callerSuffix(const host::HostLogin &login);

// Rebuilds the period list from the costing start onwards (deleted periods, the year 9999 and
// the years up to the archive date's left out).
void FillPeriodList();

// Data rights, built from the login's authorised-id lists with bound codes.
bool IsRightCheckOn(const QString &kind);
struct RightList {
    enum State { NoCheck, Nothing, Codes } state = NoCheck;
    QStringList codes;
};
RightList GetRightList(const QString &kind, const QString &subKind, const QString &mode);
filter::SqlFragment GetRightCond(const QString &field, const QString &kind, bool bWrite, bool bNoCostWh);

// Opens a report of the family with a new filter of filterId whose items take the values
// given; nothing when reportId is empty. Throws when the catalogue does not know the report.
void openReport(const QString &reportId, const QString &filterId, std::shared_ptr<host::HostLogin> login,
                const QList<QPair<QString, QString>> &items);

// Holds the host business object for the drills to documents.
class ClsBusiness : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void Init(QObject *oBusiness);
};

} // namespace quillrun

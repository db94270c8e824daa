// The state of one login, kept for the whole loaded component: the objects the host hands in,
// the suite's service objects built by the login and the first menu command, the session number
// and the values that one window computes for another. Everything starts empty.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseHelper.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace host {
class HostBusiness;
class HostLogin;
class CommonLogin;
class SysInfo;
class PerfLogger;
}
namespace options {
class OptionService;
}
namespace ledger {
class LedgerPub;
}
namespace suite {
class Account;
}

namespace ledgerwick {

// Objects of the session. gConn, gDbConnect and gDbHelper's connection are handles to one
// physical connection, so one transaction covers everything the session runs.
extern std::shared_ptr<host::HostBusiness> gBusiness;
extern std::shared_ptr<host::HostLogin> gLogin;
extern std::shared_ptr<host::CommonLogin> gCommonLogin;
extern std::shared_ptr<db::DatabaseHelper> gDbHelper;
extern std::shared_ptr<options::OptionService> gOption;
extern db::ConnectionPtr gConn;
extern db::ConnectionPtr gDbConnect;
extern std::shared_ptr<ledger::LedgerPub> gLedgerPub;
extern std::shared_ptr<QObject> gConnInitObj;
extern std::shared_ptr<suite::Account> gAccountVO;
extern std::shared_ptr<host::SysInfo> gSysInfo;
extern std::shared_ptr<host::PerfLogger> gPerfLog;

// Values of the session.
extern QString strSessionNo;
extern bool blnLoggedIn;
extern QString gHelpFile;  // the component's help file

// Values that one window computes for another.
extern QString strValueStyle;
extern QString strGoodClass;
extern bool blnBusiness;
extern bool blnQcPosted;
extern bool blnEdited;
extern qint16 intQuanDec;
extern qint16 intPriceDec;
extern qint16 intNumDec;
extern qint16 intExchRateDec;
extern QDate dtBeginDate;
extern QDate dtEndDate;
extern QString strValueType;
extern QString strCurWhCode;
extern bool blnQcSumInfoOpen;
extern bool blnDecPzMode;
extern qint16 intBillSelFlag;
extern bool blnWarehouseCheck;
extern bool blnDepartmentCheck;
extern bool blnInventoryCheck;
extern bool blnOperatorCheck;
extern QString strMakePzTable;
extern QString strSelectBillsTable;
extern QString strBillListTable;
extern QString strRvRemarkTable;

// The system-information object, created on first use.
host::SysInfo &SysInfoObj();

// Name of a session work table: base, the station text, the session number, run together.
// Computed afresh on every call from the values current at that moment.
QString SessionTableName(const QString &base);

// Back to the state of a freshly loaded component (hosts that unload and load again; tests).
void ResetSession();

// Module objects that hold the login: emptied with the session, before the program ends.
void ReleaseModuleComponents();

} // namespace ledgerwick

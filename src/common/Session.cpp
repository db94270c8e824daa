#include "common/Session.h"

#include "host/CommonLogin.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/PerfLogger.h"
#include "host/SysInfo.h"
#include "ledger/LedgerPub.h"
#include "options/OptionService.h"
#include "suite/BusinessComponents.h"

namespace ledgerwick {

std::shared_ptr<host::HostBusiness> gBusiness;
std::shared_ptr<host::HostLogin> gLogin;
std::shared_ptr<host::CommonLogin> gCommonLogin;
std::shared_ptr<db::DatabaseHelper> gDbHelper;
std::shared_ptr<options::OptionService> gOption;
db::ConnectionPtr gConn;
db::ConnectionPtr gDbConnect;
std::shared_ptr<ledger::LedgerPub> gLedgerPub;
std::shared_ptr<QObject> gConnInitObj;
std::shared_ptr<suite::Account> gAccountVO;
std::shared_ptr<host::SysInfo> gSysInfo;
std::shared_ptr<host::PerfLogger> gPerfLog;

QString strSessionNo;
bool blnLoggedIn = false;
QString gHelpFile;

QString strValueStyle;
QString strGoodClass;
bool blnBusiness = false;
bool blnQcPosted = false;
bool blnEdited = false;
qint16 intQuanDec = 0;
qint16 intPriceDec = 0;
qint16 intNumDec = 0;
qint16 intExchRateDec = 0;
QDate dtBeginDate;
QDate dtEndDate;
QString strValueType;
QString strCurWhCode;
bool blnQcSumInfoOpen = false;
bool blnDecPzMode = false;
qint16 intBillSelFlag = 0;
// the four data-rights switches live with the data-rights procedures
QString strMakePzTable;
QString strSelectBillsTable;
QString strBillListTable;
QString strRvRemarkTable;

host::SysInfo &SysInfoObj() {
    if (!gSysInfo) gSysInfo = std::make_shared<host::SysInfo>();
    return *gSysInfo;
}

QString SessionTableName(const QString &base) { return base + SysInfoObj().Station() + strSessionNo; }

void ResetSession() {
    ReleaseModuleComponents();
    gBusiness.reset();
    gLogin.reset();
    gCommonLogin.reset();
    gDbHelper.reset();
    gOption.reset();
    gConn.reset();
    gDbConnect.reset();
    gLedgerPub.reset();
    gConnInitObj.reset();
    gAccountVO.reset();
    gSysInfo.reset();
    gPerfLog.reset();
    strSessionNo.clear();
    blnLoggedIn = false;
    gHelpFile.clear();
    strValueStyle.clear();
    strGoodClass.clear();
    blnBusiness = blnQcPosted = blnEdited = blnQcSumInfoOpen = blnDecPzMode = false;
    intQuanDec = intPriceDec = intNumDec = intExchRateDec = intBillSelFlag = 0;
    dtBeginDate = dtEndDate = QDate();
    strValueType.clear();
    strCurWhCode.clear();
    blnWarehouseCheck = blnDepartmentCheck = blnInventoryCheck = blnOperatorCheck = false;
    strMakePzTable.clear();
    strSelectBillsTable.clear();
    strBillListTable.clear();
    strRvRemarkTable.clear();
}

} // namespace ledgerwick

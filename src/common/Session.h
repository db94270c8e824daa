// The state of one login, kept for the whole loaded component in one object: the objects the host
// hands in, the suite's service objects built by the login and the first menu command, the
// session number, the data-rights switches and the values that one window computes for another.
// Everything starts empty; the login fills it, and a test fills it the same way.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseHelper.h"
#include "host/AuthIds.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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
class VoucherCO;
class StockCO;
class accountCo;
class InventoryCO;
class WarehouseCO;
}

namespace ledgerwick {

// The data-rights questions of the business-layer login. The login installs one answered by its
// CommonLogin; a test may install its own.
class RightsSource {
public:
    virtual ~RightsSource() = default;
    // kind "Warehouse" | "Department" | "Inventory" | "User"; right "W", "" or "R".
    virtual host::AuthIds AuthorizedIds(const QString &kind, const QString &right) = 0;
    // kind "warehouse" | "department" | "inventory".
    virtual bool CheckCode(const QString &kind, const QString &code, const QString &right) = 0;
    // Of many codes (trimmed), those CheckCode grants; a source that can answer them together
    // in one read says so by overriding.
    virtual QSet<QString> CodesHeld(const QString &kind, const QStringList &codes, const QString &right) {
        QSet<QString> held;
        for (const QString &code : codes)
            if (CheckCode(kind, code.trimmed(), right)) held.insert(code.trimmed());
        return held;
    }
    virtual QString ModuleCode() = 0;
};

struct Session {
    // The business-layer components the menu commands create; released first on a reset.
    std::shared_ptr<suite::VoucherCO> voucherCo;
    std::shared_ptr<suite::StockCO> stockCo;
    std::shared_ptr<suite::accountCo> accountCoObj;
    std::shared_ptr<suite::InventoryCO> inventoryCo;
    std::shared_ptr<suite::WarehouseCO> warehouseCo;
    QString componentErr;
    std::shared_ptr<QObject> costAccounting;  // kept after its menu command
    std::shared_ptr<suite::accountCo> qcAccountCo;
    QString qcErr;

    // Objects of the session. gConn, gDbConnect and gDbHelper's connection are handles to one
    // physical connection, so one transaction covers everything the session runs.
    std::shared_ptr<host::HostBusiness> gBusiness;
    std::shared_ptr<host::HostLogin> gLogin;
    std::shared_ptr<host::CommonLogin> gCommonLogin;
    std::shared_ptr<RightsSource> rights;
    std::shared_ptr<db::DatabaseHelper> gDbHelper;
    std::shared_ptr<options::OptionService> gOption;
    db::ConnectionPtr gConn;
    db::ConnectionPtr gDbConnect;
    std::shared_ptr<ledger::LedgerPub> gLedgerPub;
    std::shared_ptr<QObject> gConnInitObj;
    std::shared_ptr<suite::Account> gAccountVO;
    std::shared_ptr<host::SysInfo> gSysInfo;
    std::shared_ptr<host::PerfLogger> gPerfLog;

    // Values of the session.
    QString strSessionNo;
    bool blnLoggedIn = false;
    QString gHelpFile;  // the component's help file

    // The data-rights switches (LoadRightFlags).
    bool blnWarehouseCheck = false;
    bool blnDepartmentCheck = false;
    bool blnInventoryCheck = false;
    bool blnOperatorCheck = false;
    QString strRightField;  // scratch column name of a rights filter

    // Values that one window computes for another.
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
    // the goods-shipped summary window of instalment / consignment is open
    bool blnFqskSumOpen = false;
    bool blnWtdxSumOpen = false;
    bool blnDecPzMode = false;
    qint16 intBillSelFlag = 0;
    QString strMakePzTable;
    QString strSelectBillsTable;
    QString strBillListTable;
    QString strRvRemarkTable;

    // The voucher-line fill while it runs, empty otherwise: the work table of the accounts the
    // rules choose, the rules' narrow copy of the lines, the purchase basis option as this run
    // read it, and whether a holder of the selected-rows tables is alive.
    struct PzFillRun {
        QString codesTable;
        std::optional<QString> purchaseBasis;
        bool selectedRowsHeld = false;
    };
    PzFillRun pzFill;

    // The sales-invoice choices of the last document-type condition the find dialog built: an
    // ordinary sales invoice ticked, a goods-shipped ordinary invoice ticked. The document
    // selection leaves type 27 out of its ledger part while only the second is set.
    bool blnSaleInv27Sel = false;
    bool blnShipInv27Sel = false;

    // The session's connection (gDbHelper's); DbError(Connection) when it has none open.
    db::Connection &db() const;
    db::ConnectionPtr dbPtr() const;
    // The login's account, user and year; DbError(Usage) without a login.
    QString account() const;
    QString userId() const;
    int loginYear() const;
    // The options object's value(module, name); DbError(Usage) without one.
    QString option(const QString &module, const QString &name) const;
    // The rights source; DbError(Usage) without one.
    RightsSource &rightsSource() const;
};

// The one session of the loaded component.
Session &session();

// The system-information object, created on first use.
host::SysInfo &SysInfoObj();

// Name of a session work table: base, the station text, the session number, run together.
// Computed afresh on every call from the values current at that moment.
QString SessionTableName(const QString &base);

// Back to the state of a freshly loaded component (hosts that unload and load again; tests).
void ResetSession();

} // namespace ledgerwick

// Stands in for the suite's payables account component (ZkJqKmSet.clsKmPub): it writes into a
// caller's work table, row by row, the payables, tax, input-tax transfer-out or export-refund
// account that the payables set-ups give for the row's inventory and vendor.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>

#include <memory>

namespace host {
class HostLogin;
}

namespace suite {

class clsKmPub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum Kind : qint16 { Payable = 8, Tax = 11, InTaxOut = 12, ExportRefund = 13 };

    // The work table has iQvAutoID, cInvCode, cCusVendCode, cSaPuTypeCode, cDistrictCode,
    // cexch_name, iTax and cCode; cCode of every row is written (NULL where no set-up serves it).
    // Connection and login come by value: nothing is handed back in their place. False with err
    // set for an unknown kind, a bad table name or an injected fault (host/FaultSeam.h).
    bool GetJqKMCode(db::ConnectionPtr conn, std::shared_ptr<host::HostLogin> login, const QString &workTable, qint16 kind,
                     QString &err);
};

} // namespace suite

// What the shared procedures of the session area read from the session: the database helper's
// connection, the business-layer login's rights answers and connection, the options, the login
// values and the ledger's current reference parameters. The session start fills it.
#pragma once

#include "db/Connection.h"
#include "reference/LedgerRef.h"

#include <QString>
#include <functional>
#include <memory>

namespace ledgerwick {

// The rights questions of the business-layer login.
class RightsSource {
public:
    virtual ~RightsSource() = default;
    // kind "Warehouse" | "Department" | "Inventory" | "User"; right "W", "" or "R".
    // "" unlimited, "Null" nothing granted, else a list for an IN (...).
    virtual QString AuthorizedIdList(const QString &kind, const QString &right) = 0;
    // kind "warehouse" | "department" | "inventory".
    virtual bool CheckCode(const QString &kind, const QString &code, const QString &right) = 0;
    virtual QString ModuleCode() = 0;
};

struct ServiceContext {
    std::shared_ptr<db::Connection> conn;       // the database helper's connection
    std::shared_ptr<db::Connection> loginConn;  // the business-layer login's; conn when empty
    std::shared_ptr<RightsSource> rights;
    // The options object's value(module, name); empty: AccInformation on conn.
    std::function<QString(const QString &, const QString &)> optionValue;
    QString accId;
    QString user;
    int year = 0;
    std::shared_ptr<reference::LedgerRefHolder> ledgerPub;

    // Each answer comes from the field when it is set (tests set them), else from the session
    // objects of the login (gDbHelper, gCommonLogin, gOption, gLogin, gLedgerPub).
    db::Connection &db() const;
    db::Connection &loginDb() const;
    RightsSource &rightsSource() const;
    QString option(const QString &module, const QString &name) const;
    QString account() const;
    QString userId() const;
    int loginYear() const;
    reference::LedgerRefHolder *ledger() const;
};

ServiceContext &Services();

} // namespace ledgerwick

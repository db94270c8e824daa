// Stands in for the general ledger's account reference: the runner that lists the accounts of the
// login year. The parameter object that carries the search text in and the pick out is in
// ledger/LedgerRefParam.h.
#pragma once

#include "db/Connection.h"
#include "ledger/LedgerRefParam.h"

#include <QString>
#include <QVariant>

namespace reference {

class LedgerRefRunner {
public:
    void setLogin(db::Connection &conn, int year) {
        conn_ = &conn;
        year_ = year;
    }
    void setLedgerPub(LedgerRefHolder *pub) { pub_ = pub; }
    void Prepare();

    // The three runs, in the callers' order: take the parameters, show the accounts, record the
    // pick. flag is 1 after a pick, else 0.
    void SetRefParam(const LedgerRefParamPtr &param, int &flag);
    void ShowRef(const QVariant &omitted, int &flag);
    void GetRefResult(const LedgerRefParamPtr &param, int &flag);

private:
    db::Connection *conn_ = nullptr;
    LedgerRefHolder *pub_ = nullptr;
    int year_ = 0;
    bool prepared_ = false;
    LedgerRefParamPtr param_;
    bool picked_ = false;
    QString code_;
    QString name_;
};

} // namespace reference

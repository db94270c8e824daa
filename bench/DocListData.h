// Costed documents for the voucher-workbench benchmarks: n documents of the year spread over
// purchase receipts, material issues, transfers, sales issues, receipt adjustments, goods
// shipped, instalment dispatches, variance adjustments, direct-shipment sales and purchases,
// sales invoices settling goods shipped, goods-shipped credit adjustments, export refunds and
// write-down provisions, each with posted source lines, ledger rows and standard-cost splits;
// one in seven already vouchered.
#pragma once

#include "BenchDb.h"
#include "CostedDocuments.h"
#include "db/Connection.h"

#include <map>
#include <memory>

namespace host {
class HostLogin;
}

namespace bench {

// Replaces the documents of earlier calls. Returns the number of ledger and goods-shipped rows.
int writeDocuments(db::Connection &c, int year, int n);

// The demo database of one engine holding n documents of the year, logged in as the demo user
// with the session set up on it. The documents are written again only when n changes.
class DocumentsDatabase {
public:
    db::Connection &use(Engine e, int year, int n);
    int rows() const { return rows_; }  // ledger and goods-shipped rows of the last write

private:
    std::unique_ptr<BenchDatabase> database_;
    std::shared_ptr<host::HostLogin> login_;
    int stored_ = -1;
    int rows_ = 0;
};

// The documents database of each engine, one per benchmark program.
std::map<Engine, DocumentsDatabase> &documentDatabases();

} // namespace bench

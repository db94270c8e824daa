#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "db/DatabaseHelper.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"

#include <cstdio>

namespace bench {

int writeDocuments(db::Connection &c, int year, int n) {
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary", "Qv_EnSubsidiary", "RdRecords01", "RdRecords08", "RdRecords09", "RdRecords11",
                          "RdRecords32", "DispatchLists", "JustInVouch",
                          // voucher-line kinds
                          "Qv_Subsidiary_STSub", "Qv_EnSubsidiary_STSub", "JustInVouchs", "PurBillVouch", "PurBillVouchs",
                          "yk_drawback", "yk_drawbackdetailex", "Qv_DecReady", "Qv_DecReadys"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    const int rows = appendDocuments(c, year, 0, n);
    tx.commit();
    // A run rewrites the documents of the last one: its deleted rows are cleared too, so that every
    // run starts from tables of the same shape, not from the dead rows of all the runs before.
    c.execute(c.isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    return rows;
}

db::Connection &DocumentsDatabase::use(Engine e, int year, int n) {
    if (!database_) database_ = demoDatabase(e, year);
    auto conn = database_->connection();
    login_ = logInDemo(conn, year, QDate(year, 12, 20), login_);
    if (stored_ != n) {
        std::fprintf(stderr, "[%s] writing %d documents...\n", qPrintable(engineName(e)), n);
        rows_ = writeDocuments(*conn, year, n);
        std::fprintf(stderr, "[%s] %d ledger and goods-shipped rows written\n", qPrintable(engineName(e)), rows_);
        stored_ = n;
    }
    return *conn;
}

std::map<Engine, DocumentsDatabase> &documentDatabases() {
    static std::map<Engine, DocumentsDatabase> e;
    return e;
}

} // namespace bench

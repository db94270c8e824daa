// The document selection dialog at 10,000 and 20,000 costed documents: the list read into the
// dialog's grid against the bare list query, and the digest fill against one plain UPDATE that
// writes the same digests, each on the same engine.
#include "BenchDb.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/DocListGrid.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/FrmP.h"
#include "vouchers/FrmPDigests.h"
#include "vouchers/FrmPList.h"
#include "vouchers/ModPz.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
const QStringList kElements = {"dvoudate", "cpurordercode", "cwhname", "cvouchname"};

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    int storedDocuments = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// The documents, their list table, and one digest set-up for every kind listed.
db::Connection &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = std::make_unique<bench::BenchDatabase>(e);
        admin::initDatabase(*d.database->connection(), true, kYear, {}, QStringLiteral("bench-pw"));
    }
    ResetSession();
    auto conn = d.database->connection();
    if (!d.login) {
        d.login = std::make_shared<host::HostLogin>();
        if (!d.login->Login(conn, QStringLiteral("001"), QString::number(kYear), QStringLiteral("demo"), QStringLiteral("bench-pw"),
                            QDate(kYear, 12, 20)))
            qFatal("bench login refused: %s", qPrintable(d.login->LastError()));
    }
    Session &s = session();
    s.gLogin = d.login;
    s.gConn = s.gDbConnect = conn;
    s.gDbHelper = std::make_shared<db::DatabaseHelper>(conn);
    s.gOption = std::make_shared<options::OptionService>(*s.gDbHelper, QStringLiteral("001"), kYear, QDate(kYear, 12, 20));
    s.strSessionNo = QStringLiteral("1");
    if (d.storedDocuments != n) {
        bench::writeDocuments(*conn, kYear, n);
        d.storedDocuments = n;
    }
    if (!modpz::MakeBillList({}, {}, {}, {})) qFatal("bill list failed");
    const QString list = s.strBillListTable;
    conn->execute(QStringLiteral("DELETE FROM Qv_DigestSet WHERE cModule = 'Qv'"));
    for (const auto &row : conn->query(QStringLiteral("SELECT DISTINCT cVouType FROM %1").arg(list)).rows()) {
        const QString kind = frmp::DigestKind(row.value(0).toString());
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_DigestSet WHERE cModule = 'Qv' AND cKind = ?"), {kind}).toInt())
            continue;
        for (int i = 0; i < kElements.size(); ++i)
            conn->execute(QStringLiteral("INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', ?, ?, ?)"),
                          {kind, i + 1, kElements[i]});
    }
    // each measured run finds the list table's pages cached, whichever runs first
    conn->query(frmp::ListQuery(list));
    return *conn;
}

void ListLoad(benchmark::State &state, bench::Engine e) {
    use(e, int(state.range(0)));
    FrmP dialog;
    for (auto _ : state) {
        dialog.ShowList();
        benchmark::DoNotOptimize(dialog.grid()->Rows());
    }
    state.counters["rows"] = dialog.grid()->Rows() - 1;
}

void ListQuery(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    int rows = 0;
    for (auto _ : state) rows = c.query(frmp::ListQuery(session().strBillListTable)).RecordCount();
    state.counters["rows"] = rows;
}

void DigestFill(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    const QString list = session().strBillListTable;
    for (auto _ : state) {
        state.PauseTiming();
        c.execute(QStringLiteral("UPDATE %1 SET cDigest = NULL").arg(list));
        state.ResumeTiming();
        frmp::FillListDigests(c, list, QStringLiteral("_"));
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cDigest IS NOT NULL").arg(list)).toInt();
}

// The same digests by one hand-written UPDATE over all rows, then the type names.
void DigestFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    const QString L = session().strBillListTable;
    const QString sql = QStringLiteral(
        "UPDATE %1 SET cDigest = substr("
        "(CASE WHEN COALESCE(%1.dVouDate, '') = '' THEN '' ELSE replace(substr(%1.dVouDate, 1, 10), '-', '.') || '_' END) || "
        "COALESCE((SELECT rtrim(q.cPurOrderCode) || '_' FROM Qv_Subsidiary q WHERE q.AutoID = (SELECT MIN(s.AutoID) FROM "
        "Qv_Subsidiary s WHERE s.cVouCode = %1.cVouCode AND s.cVouType = %1.cVouType AND (CASE WHEN %1.cVouType IN ('24', '30') "
        "THEN s.AutoID ELSE s.iPZID END = %1.MainID OR (%1.MainID IS NULL AND s.iPZID IS NULL))) AND COALESCE(rtrim(q.cPurOrderCode), '') <> ''), '') || "
        "COALESCE((SELECT rtrim(w.cWhName) || '_' FROM Warehouse w WHERE w.cWhCode = %1.cWhcode AND COALESCE(rtrim(w.cWhName), '') <> ''), '') || "
        "(CASE WHEN COALESCE(rtrim(%1.cVouchName), '') = '' THEN '' ELSE rtrim(%1.cVouchName) || '_' END), 1, 60)")
                            .arg(L);
    for (auto _ : state) {
        state.PauseTiming();
        c.execute(QStringLiteral("UPDATE %1 SET cDigest = NULL").arg(L));
        state.ResumeTiming();
        c.execute(sql);
        c.execute(QStringLiteral("UPDATE %1 SET cDigest = substr(cVouchName, 1, 60) WHERE COALESCE(cDigest, '') = ''").arg(L));
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cDigest IS NOT NULL").arg(L)).toInt();
}

void registerAll(bench::Engine e) {
    const std::string tag = bench::engineName(e).toStdString();
    for (auto &[name, fn] : std::vector<std::pair<std::string, void (*)(benchmark::State &, bench::Engine)>>{
             {"ListQuery", ListQuery}, {"ListLoad", ListLoad}, {"DigestFill", DigestFill}, {"DigestFloor", DigestFloor}}) {
        benchmark::RegisterBenchmark((name + "/" + tag).c_str(), fn, e)
            ->Arg(10000)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll(bench::Engine::SQLite);
    if (bench::postgresAvailable()) registerAll(bench::Engine::PostgreSQL);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResetSession();
    engines().clear();
    return 0;
}

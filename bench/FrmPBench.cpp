// The document selection dialog at 10,000 and 20,000 costed documents: the list read into the
// dialog's grid against the bare list query, and the digest fill against one plain UPDATE that
// writes the same digests, each on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/DocListGrid.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/FrmP.h"
#include "vouchers/BillListDigests.h"
#include "vouchers/BillListStore.h"
#include "vouchers/ModPz.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <QSet>


using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
const QStringList kElements = {"dvoudate", "cpurordercode", "cwhname", "cvouchname"};

// The documents, their list table, and one digest set-up for every kind listed.
db::Connection &use(bench::Engine e, int n) {
    db::Connection &c = bench::documentDatabases()[e].use(e, kYear, n);
    if (!modpz::MakeBillList({}, {}, {}, {})) qFatal("bill list failed");
    const QString list = session().strBillListTable;
    c.execute(QStringLiteral("DELETE FROM Qv_DigestSet WHERE cModule = 'Qv'"));
    QSet<QString> kinds;  // several document types share one digest kind
    for (const auto &row : c.query(QStringLiteral("SELECT DISTINCT cVouType FROM %1").arg(list)).rows())
        kinds.insert(frmp::DigestKind(row.value(0).toString()));
    for (const QString &kind : kinds)
        for (int i = 0; i < kElements.size(); ++i)
            c.execute(QStringLiteral("INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', ?, ?, ?)"),
                      {kind, i + 1, kElements[i]});
    // each measured run finds the list table's pages cached, whichever runs first
    c.query(frmp::ListQuery(list));
    return c;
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
    // the last rows stay held until the next read has ended, as the dialog's grid holds them
    db::Recordset held;
    for (auto _ : state) {
        db::Recordset rs = c.query(frmp::ListQuery(session().strBillListTable));
        rows = rs.RecordCount();
        held = std::move(rs);
    }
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
    bench::registerEach(e, {{"ListQuery", ListQuery}, {"ListLoad", ListLoad}, {"DigestFill", DigestFill}, {"DigestFloor", DigestFloor}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    bench::documentDatabases().clear();
    return 0;
}

// Inventory account set-up at 5,000 and 10,000 classes: the window's load against the bare list
// statement, and the window's save against multi-row inserts of the same rows in one transaction.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "HeadSetData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "setup/HeadSetLayout.h"
#include "setup/HeadSetStore.h"
#include "setup/frmHead.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

#include <malloc.h>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;
constexpr int kMaxClasses = 10000;

// One logged-in session per engine, on a database with the chart and 10,000 classes.
struct EngineSession {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    int storedRows = -1;
};

std::map<bench::Engine, EngineSession> &sessions() {
    static std::map<bench::Engine, EngineSession> s;
    return s;
}

EngineSession &use(bench::Engine e) {
    EngineSession &s = sessions()[e];
    if (!s.database) {
        s.database = bench::demoDatabase(e, kYear);
        db::Connection &c = *s.database->connection();
        c.execute(QStringLiteral("DELETE FROM Qv_HeadSet"));
        bench::writeChart(c, kYear);
        bench::writeClasses(c, kMaxClasses);
    }
    // the session objects point at this engine's database
    s.login = bench::logInDemo(s.database->connection(), kYear, QDate(kYear, 3, 15), s.login);
    return s;
}

void storeRows(EngineSession &s, int n) {
    if (s.storedRows == n) return;
    db::Connection &c = *s.database->connection();
    bench::writeSetup(c, kYear, bench::setupRows(n));
    // planner statistics as a working database has them, not those of an empty table
    c.execute(QStringLiteral("ANALYZE"));
    s.storedRows = n;
}

frmHead *openWindow() {
    auto *w = new frmHead();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->strHeadType = messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Heading"), QStringLiteral("存货科目"));
    w->show();
    return w;
}

void BareListQuery(benchmark::State &state, bench::Engine e) {
    EngineSession &s = use(e);
    const int n = static_cast<int>(state.range(0));
    storeRows(s, n);
    db::Connection &c = *s.database->connection();
    const QString sql = headset::orderedListQuery(QStringLiteral("cInvCCode"));
    for (auto _ : state) {
        db::Recordset rs = c.query(sql, headset::yearParams(kYear));
        if (rs.RecordCount() != n) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs.RecordCount());
        // the rows are freed off the clock, as the window's are when it closes
        state.PauseTiming();
        rs = db::Recordset();
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void WindowLoad(benchmark::State &state, bench::Engine e) {
    EngineSession &s = use(e);
    const int n = static_cast<int>(state.range(0));
    storeRows(s, n);
    for (auto _ : state) {
        std::unique_ptr<frmHead> w(openWindow());
        if (w->Grid()->Rows() != n + 1) state.SkipWithError("window did not list every row");
        state.PauseTiming();
        w->close();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

// Rows per statement of the floor, as the save batches them: larger batches ran no faster here.
constexpr int kFloorBatch = 10;

QString floorInsert(const QStringList &cols, int rows) {
    const QString one = QStringLiteral("(") + QStringLiteral("?,").repeated(3 + cols.size()) + QStringLiteral("?)");
    QStringList values;
    for (int i = 0; i < rows; ++i) values << one;
    return QStringLiteral("INSERT INTO Qv_HeadSet (cInvCCode,cWhCode,cInvCode,%1,iYear) VALUES ")
               .arg(cols.join(QLatin1Char(','))) +
           values.join(QLatin1Char(','));
}

// The floor: the year's rows replaced in one transaction by multi-row inserts, one prepared
// statement reused for every full batch.
void PlainInserts(benchmark::State &state, bench::Engine e) {
    EngineSession &s = use(e);
    const int n = static_cast<int>(state.range(0));
    db::Connection &c = *s.database->connection();
    const auto rows = bench::setupRows(n);
    const QStringList cols = headset::insertAccountColumns();
    const int batch = kFloorBatch;
    const QVariant null(QMetaType(QMetaType::QString));
    auto bind = [&](db::Params &p, const headset::InventoryRow &r) {
        p << r.classCode << null << null;
        for (const QString &a : r.accounts) p << (a.isEmpty() ? null : QVariant(a));
        p << kYear;
    };
    for (auto _ : state) {
        db::Transaction tx(c);
        c.execute(QStringLiteral("DELETE FROM Qv_HeadSet WHERE iYear = ?"), {kYear});
        db::Statement ins(c, floorInsert(cols, batch));
        db::Params p;
        int done = 0;
        for (; done + batch <= n; done += batch) {
            p.clear();
            for (int i = 0; i < batch; ++i) bind(p, rows[done + i]);
            ins.execute(p);
        }
        if (done < n) {
            p.clear();
            for (int i = done; i < n; ++i) bind(p, rows[i]);
            c.execute(floorInsert(cols, n - done), p);
        }
        tx.commit();
    }
    s.storedRows = n;
    state.counters["rows"] = n;
}

void WindowSave(benchmark::State &state, bench::Engine e) {
    EngineSession &s = use(e);
    const int n = static_cast<int>(state.range(0));
    storeRows(s, n);
    std::unique_ptr<frmHead> w(openWindow());
    auto *bar = w->findChild<controls::PlainToolbar *>(QStringLiteral("Toolbar1"));
    const int nameCol = w->Grid()->GetColIndex(QStringLiteral("cMatilName"));
    for (auto _ : state) {
        state.PauseTiming();
        QVariant v = w->Grid()->TextMatrix(1, nameCol);
        bool ok = true;
        w->ValidateCell(1, nameCol, v, v, 0, ok);  // a change to save
        state.ResumeTiming();
        bar->clickButton(QStringLiteral("Save"));
        if (w->hasUnsavedChanges()) state.SkipWithError("save refused");
    }
    w->close();
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BareListQuery", BareListQuery}, {"WindowLoad", WindowLoad}, {"PlainInserts", PlainInserts},
                           {"WindowSave", WindowSave}}, {5000, 10000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    // As in the opening grid's load: the bare query freed its rows at the end of every pass and
    // glibc handed the heap's top back, so the next pass faulted it in again (the floor took up to
    // twice its reading time on SQLite). Floor and window keep their pages alike.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    sessions().clear();
    return 0;
}

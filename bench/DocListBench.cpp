// Documents without voucher at 10,000 and 20,000 costed documents: the bill list and the
// selection of every listed row, against the plain-SQL floor that writes the same rows by one
// INSERT ... SELECT each into tables of the same columns, in one transaction, on the same engine.
#include "BenchDb.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/ModPz.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    int storedDocuments = -1;
    int rows = 0;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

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
        d.rows = bench::writeDocuments(*conn, kYear, n);
        d.storedDocuments = n;
    }
    return *conn;
}

int listedRows(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strBillListTable).toInt();
}

void BillList(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state)
        if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    state.counters["rows"] = listedRows(c);
}

// The rows the bill list holds, with the same names through the same joins, written by one
// plain INSERT ... SELECT per source statement into a table of the same columns.
void BillListFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    const QString cols = QStringLiteral("dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cWhValueStyleDis, cSource, iSrcID, iRdsID, cBusType, cMemo");
    auto names = [](const char *t) {
        return QStringLiteral("LEFT JOIN VouchType ON VouchType.cVouchType = %1.cVouType "
                              "LEFT JOIN Rd_Style ON Rd_Style.cRdCode = %1.cRdCode "
                              "LEFT JOIN Department ON Department.cDepCode = %1.cAccDep "
                              "LEFT JOIN Warehouse ON Warehouse.cWhCode = %1.cWhCode "
                              "LEFT JOIN Vx_Enum n ON n.EnumType = 'Qv.VchType' AND n.LocaleId = ? AND n.EnumCode = VouchType.cVouchName "
                              "LEFT JOIN Vx_Enum b ON b.EnumType = 'Qv.Bustype' AND b.LocaleId = ? AND b.EnumCode = %1.cBusType "
                              "LEFT JOIN Vx_Enum v ON v.EnumType = 'Qv.ValueStyle' AND v.LocaleId = ? AND v.EnumCode = Warehouse.cWhValueStyle ")
            .arg(QString::fromLatin1(t));
    };
    const QString locale = modpz::LocaleId();
    for (auto _ : state) {
        db::Transaction tx(c);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_list"));
        c.execute(QStringLiteral("CREATE TABLE floor_list (AutoID INTEGER, bSel INTEGER DEFAULT 0, dKeepDate VARCHAR(10), "
                                 "dVouDate VARCHAR(10), cVouchName VARCHAR(255), cVouCode VARCHAR(40), cWhName VARCHAR(255), "
                                 "cRdName VARCHAR(60), cAccounter VARCHAR(60), cVouType VARCHAR(20), cWhcode VARCHAR(20), "
                                 "cRdCode VARCHAR(20), cAccDepName VARCHAR(255), cAccDepCode VARCHAR(30), cDepCode VARCHAR(30), "
                                 "cBusCode VARCHAR(50), MainID INTEGER, id INTEGER, cBusTypeDis VARCHAR(255), "
                                 "cWhValueStyleDis VARCHAR(255), cSource VARCHAR(50), iSrcID INTEGER, iRdsID INTEGER, "
                                 "cBusType VARCHAR(60), cMemo VARCHAR(255))"));
        c.execute(QStringLiteral("INSERT INTO floor_list (%1) SELECT substr(CAST(s.dKeepDate AS TEXT), 1, 10), "
                                 "substr(CAST(s.dVouDate AS TEXT), 1, 10), n.EnumName, s.cVouCode, Warehouse.cWhName, Rd_Style.cRdName, "
                                 "s.cAccounter, s.cVouType, s.cWhCode, Rd_Style.cRdCode, Department.cDepName, s.cAccDep, s.cDepCode, "
                                 "s.cBusCode, s.iPZID, s.ID, b.EnumName, v.EnumName, 'Sub', s.AutoID, s.ID, s.cBusType, s.cMemo "
                                 "FROM Qv_Subsidiary s %2"
                                 "WHERE s.iYear = ? AND s.cPZID IS NULL AND s.cVouType NOT IN ('33', '34')")
                      .arg(cols, names("s")),
                  {locale, locale, locale, kYear});
        for (int k = 0; k < 2; ++k)  // the dispatches stand twice in the list
            c.execute(QStringLiteral("INSERT INTO floor_list (%1) SELECT substr(CAST(s.dKeepDate AS TEXT), 1, 10), "
                                     "substr(CAST(s.dVouDate AS TEXT), 1, 10), n.EnumName, s.cVouCode, Warehouse.cWhName, "
                                     "Rd_Style.cRdName, s.cAccounter, s.cVouType, s.cWhCode, Rd_Style.cRdCode, Department.cDepName, "
                                     "s.cAccDep, s.cDepCode, '', s.iEnID, s.OutID, b.EnumName, v.EnumName, 'En', s.AutoID, NULL, "
                                     "s.cBusType, s.cMemo FROM Qv_EnSubsidiary s %2"
                                     "WHERE s.iYear = ? AND s.cPZID IS NULL AND s.bPZ = 1")
                          .arg(cols, names("s")),
                      {locale, locale, locale, kYear});
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_list")).toInt();
}

void Selection(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    for (auto _ : state) {
        db::Transaction tx(c);
        modpz::MakeSelectBills(true);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strSelectBillsTable).toInt();
}

// The ticked rows copied by plain INSERT ... SELECT (every receipt is ticked whole, so the
// completion adds nothing).
void SelectionFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    const QString list = session().strBillListTable;
    const QString cols = QStringLiteral("bSel, dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cSource, iSrcID, iRdsID, cBusType, cSrcVouType, psvsid");
    for (auto _ : state) {
        db::Transaction tx(c);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_sel"));
        c.execute(QStringLiteral("CREATE TABLE floor_sel AS SELECT %1 FROM %2 WHERE 1 = 0").arg(cols, list));
        c.execute(QStringLiteral("INSERT INTO floor_sel (%1) SELECT 1, %2 FROM %3").arg(cols, cols.mid(6), list));
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_sel")).toInt();
}

void registerAll(bench::Engine e) {
    const std::string tag = bench::engineName(e).toStdString();
    for (auto &[name, fn] : std::vector<std::pair<std::string, void (*)(benchmark::State &, bench::Engine)>>{
             {"BillList", BillList}, {"BillListFloor", BillListFloor}, {"Selection", Selection}, {"SelectionFloor", SelectionFloor}}) {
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

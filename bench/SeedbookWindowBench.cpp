// The itemized opening window opened as a person opens it: the entry takes its right, the filter
// dialog is confirmed, the window makes the year's work area and shows the first page of 30
// opening rows with the current row's items and details and the list totals, and is drawn
// (offscreen). At 10,000 and 20,000 opening rows with five item details each, against the plain
// SQL of the same first load (work tables, work rows and lines, the numbered list, the first
// page's three documents and the totals). The drawing is reported on its own ("drawms").
#include "BenchDb.h"
#include "BenchRegister.h"
#include "SeedbookLoadFloor.h"

#include "controls/DocVouchList.h"
#include "filter/FilterDialog.h"
#include "host/HostLogin.h"
#include "host/SessionNumberSource.h"
#include "host/Users.h"
#include "itemopening/ClsSeedbook.h"
#include "itemopening/FrmKovin.h"
#include "itemopening/ModFXPub.h"
#include "messages/MessageService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <map>

namespace {

constexpr int kYear = 2024;

struct WinEngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    int openings = -1;
};

std::map<bench::Engine, WinEngineData> &winEngines() {
    static std::map<bench::Engine, WinEngineData> e;
    return e;
}

// The account set up for the itemized opening from January (the openings read from the ledger),
// 20 warehouses, 400 inventories with five mapped details each, and n opening rows each split
// into the five details.
WinEngineData &winData(bench::Engine e, int n) {
    WinEngineData &d = winEngines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear, false);
        db::Connection &c = *d.database->connection();
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        if (!host::Users::exists(c, QStringLiteral("demo")))
            host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo"), bench::kDemoPassword, 1000);
        host::Users::grantFunctions(c, QStringLiteral("demo"), {QString::fromLatin1(host::Users::kAllFunctions)});
        bench::option(c, QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt"), QStringLiteral("2"));
        bench::option(c, QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), QStringLiteral("4"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("cValueStyle"), QStringLiteral("按仓库核算"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("cEstimate"), QStringLiteral("月初回冲"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("dFxStartDate"), QStringLiteral("%1-01-01").arg(kYear));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("dQvStartDate"), QStringLiteral("%1-01-01").arg(kYear));
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Period WHERE iYear = ?"), {kYear}).toInt() == 0)
            for (int m = 1; m <= 12; ++m) {
                const QDate b(kYear, m, 1);
                c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', ?, ?, ?, ?, 0)"),
                          {kYear, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
            }
        bench::seedbookBenchArchives(c);
        d.login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 1, 20));
    }
    if (d.openings != n) {
        bench::seedbookBenchOpenings(*d.database->connection(), kYear, n);
        d.openings = n;
    }
    return d;
}

void WindowFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = *winData(e, int(state.range(0))).database->connection();
    for (auto _ : state) bench::seedbookLoadFloorPass(c, kYear, 30);
}

void Window(benchmark::State &state, bench::Engine e) {
    WinEngineData &d = winData(e, int(state.range(0)));
    db::ConnectionPtr conn = d.database->connection();
    // the filter dialog as a person confirms it: shown, then OK
    filter::FilterDialog::setDriver([](filter::FilterDialog &dlg) {
        if (auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))) ok->click();
    });
    // a box would stop the run: any box is an error of the benchmark
    QString box;
    messages::MessageService::instance().setResponder([&box](const QString &text, int, const QString &, QWidget *) {
        box = text;
        return 1;
    });
    double drawMs = 0, rows = 0;
    for (auto _ : state) {
        seedbook::ClsSeedbook entry;
        entry.InitFXQC(d.login, nullptr, conn);
        auto *w = qobject_cast<seedbook::FrmKovin *>(entry.lastWindow());
        if (!w) {
            state.SkipWithError("the window did not open");
            break;
        }
        QElapsedTimer draw;
        draw.start();
        w->repaint();
        QApplication::processEvents();
        drawMs += double(draw.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        rows = w->VouchList1()->TotalRowCount();
        if (!box.isEmpty()) state.SkipWithError(box.toStdString().c_str());
        else if (w->VouchList1()->Rows() != 31 || !w->VouchList1()->HasTotals()) state.SkipWithError("the first page or its totals are missing");
        w->close();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    filter::FilterDialog::setDriver({});
    messages::MessageService::instance().setResponder({});
    state.counters["rows"] = rows;
    state.counters["drawms"] = state.iterations() ? drawMs / double(state.iterations()) : 0;
}

void winRegisterAll(bench::Engine e) {
    // SEEDBOOK_WINDOW_ROWS=500 shows the window's fixed part (filter, toolbar, column sets, rights)
    bench::registerEach(e, {{"SeedbookWindowFloor", WindowFloor}, {"SeedbookWindow", Window}},
                        bench::sizesFromEnv("SEEDBOOK_WINDOW_ROWS", {10000, 20000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    host::SessionNumberSource::setCurrent(1);
    bench::runOnEngines(&argc, argv, winRegisterAll);
    seedbook::Fx().Login.reset();
    seedbook::Fx().Conn.reset();
    seedbook::Fx().QvPub.reset();
    winEngines().clear();
    return 0;
}

// What a clerk's "Select, tick all, OK, then generate" costs at 10,000 and 20,000 costed
// documents of all kinds: the bill list, the selection of every listed row, the voucher lines
// with their fills in one transaction, the generation (one voucher for all, or one per document)
// and the save of every voucher with its write-back; against the plain-SQL floor that writes the
// same rows phase by phase on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"
#include "PzFloors.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzGenerate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

std::map<bench::Engine, bench::DocumentsDatabase> &engines() {
    static std::map<bench::Engine, bench::DocumentsDatabase> e;
    return e;
}

// The documents afresh (the previous iteration vouchered them) with the accounts the fills
// look for, and no voucher saved yet.
db::Connection &fresh(bench::Engine e, int n) {
    bench::DocumentsDatabase &d = engines()[e];
    db::Connection &c = d.use(e, kYear, n);
    bench::writeDocuments(c, kYear, n);
    bench::writeVoucherSetup(c, kYear);
    c.execute(QStringLiteral("DELETE FROM dz_AccVouch"));
    return c;
}

struct Phases {
    QElapsedTimer t;
    std::map<std::string, double> sum;
    const char *engine;
    int n;
    void start() { t.start(); }
    void mark(const char *phase) {
        const double s = t.nsecsElapsed() / 1e9;
        sum[phase] += s;
        std::fprintf(stderr, "[%s] %d documents: %s %.3f s\n", engine, n, phase, s);
        t.restart();
    }
    void report(benchmark::State &state) {
        for (const auto &[k, v] : sum) state.counters[k + "_s"] = benchmark::Counter(v, benchmark::Counter::kAvgIterations);
    }
};

void Product(benchmark::State &state, bench::Engine e, bool merge) {
    const int n = int(state.range(0));
    const QByteArray tag = bench::engineName(e).toLatin1();
    Phases p{{}, {}, tag.constData(), n};
    bench::PzCounts counts;
    int saved = 0, vouchers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection &c = fresh(e, n);
        state.ResumeTiming();
        p.start();
        if (!modpz::MakeBillList({}, {}, {}, {})) {
            state.SkipWithError("bill list failed");
            break;
        }
        p.mark("list");
        // every listed row ticked, as "tick all" leaves the grid
        c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
        if (!modpz::ConfirmSelection(true, QStringLiteral("bench"))) {
            state.SkipWithError("confirm refused");
            break;
        }
        p.mark("select+lines");
        state.PauseTiming();
        counts.list = bench::countRows(c, session().strBillListTable);
        counts.selection = bench::countRows(c, session().strSelectBillsTable);
        counts.lines = bench::countRows(c, session().strMakePzTable);
        bench::warnUnaccounted(c, session().strMakePzTable);
        if (qEnvironmentVariableIsSet("E2E_DEBUG"))
            for (const auto &r : c.query(QStringLiteral("SELECT cVouType, cBusType, cSource, COUNT(DISTINCT cVouCode), sum(COALESCE(iDebitPrice, 0)) - sum(COALESCE(iCreditPrice, 0)) "
                                                        "FROM %1 GROUP BY cVouType, cBusType, cSource ORDER BY 1, 2, 3").arg(session().strMakePzTable)).rows())
                std::fprintf(stderr, "  %s %s %s docs %d net %s\n", qPrintable(r.value(0).toString()), qPrintable(r.value(1).toString()),
                             qPrintable(r.value(2).toString()), r.value(3).toInt(), qPrintable(r.value(4).toString()));
        state.ResumeTiming();
        p.start();
        const PzContext ctx = PzContext::fromSession();
        PzMessage m;
        if (!CheckBalance(ctx, &m)) {
            std::fprintf(stderr, "  %s\n", qPrintable(m.text));
            state.SkipWithError("lines unbalanced");
            break;
        }
        const PzGenerateResult g = GeneratePz(ctx, merge, QStringLiteral("记"), false, true);
        if (!g.result) {
            for (const PzMessage &msg : g.messages) std::fprintf(stderr, "  %s\n", qPrintable(msg.text));
            state.SkipWithError("generation refused");
            break;
        }
        p.mark("generate");
        ledger::clsPZ pz;
        auto sys = g.pub;
        pz.setGzSys(sys);
        QObject::connect(&pz, &ledger::clsPZ::Save, [&](ledger::CurrentVouch &v, bool &ok) { PzSaveHandler(ctx, v, ok); });
        bool done = false;
        pz.StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvSCPZ"), 0, QStringLiteral("CN"), {}, done);
        vouchers = int(pz.vouchers().size());
        QStringList whys;
        saved = pz.SaveAll({}, &whys);
        p.mark("save");
        if (saved != vouchers) {
            std::fprintf(stderr, "  %s\n", qPrintable(whys.value(0)));
            state.SkipWithError("a voucher was not saved");
            break;
        }
        state.PauseTiming();
        counts.vouchers = saved;
        bench::countWrittenBack(c, counts);
        state.ResumeTiming();
    }
    p.report(state);
    counts.report(state);
    (void)vouchers;
}

void ProductAllToOne(benchmark::State &state, bench::Engine e) { Product(state, e, true); }
void ProductOneToOne(benchmark::State &state, bench::Engine e) { Product(state, e, false); }

// E2E_DOCS="240,480" runs other sizes.
std::vector<int> sizes() {
    std::vector<int> out;
    for (const QString &s : qEnvironmentVariable("E2E_DOCS").split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    if (out.empty()) out = {10000, 20000};
    return out;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"AllToOne", ProductAllToOne}, {"OneToOne", ProductOneToOne}}, sizes(), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // a box the run raises is printed and answered "Yes" (or OK), never waited for
    messages::MessageService::instance().setResponder([](const QString &text, int, const QString &, QWidget *) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return 6;
    });
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    engines().clear();
    return 0;
}

// What a clerk's "Select, tick all, OK, then generate" costs at 2,000 and 4,000 costed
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
#include "db/StatementCache.h"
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
#include <tuple>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

// The documents afresh (the previous iteration vouchered them) with the accounts the fills
// look for, and no voucher saved yet.
db::Connection &fresh(bench::Engine e, int n) {
    bench::DocumentsDatabase &d = bench::documentDatabases()[e];
    db::Connection &c = d.use(e, kYear, n);
    c.execute(QStringLiteral("DELETE FROM dz_AccVouch"));
    bench::writeDocuments(c, kYear, n);
    bench::writeVoucherSetup(c, kYear);
    return c;
}

// The product's counts of the last run per engine, size and mode, for the floor's comparison.
std::map<std::tuple<bench::Engine, int, bool>, bench::PzCounts> &productCounts() {
    static std::map<std::tuple<bench::Engine, int, bool>, bench::PzCounts> m;
    return m;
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

// The vouchers saved and the rows they wrote back, outside the timing.
void countSaved(benchmark::State &state, db::Connection &c, bench::PzCounts &counts, int vouchers) {
    state.PauseTiming();
    counts.vouchers = vouchers;
    bench::countWrittenBack(c, counts);
    state.ResumeTiming();
}

void Product(benchmark::State &state, bench::Engine e, bool merge) {
    const int n = int(state.range(0));
    const QByteArray tag = bench::engineName(e).toLatin1();
    Phases p{{}, {}, tag.constData(), n};
    bench::PzCounts counts;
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
        if (const modpz::Outcome confirmed = modpz::ConfirmSelection(true); !confirmed) {
            for (const modpz::Notice &why : confirmed.notices) std::fprintf(stderr, "  %s\n", qPrintable(why.text));
            state.SkipWithError("confirm refused");
            break;
        }
        p.mark("select+lines");
        state.PauseTiming();
        counts.list = bench::countRows(c, session().strBillListTable);
        counts.selection = bench::countRows(c, session().strSelectBillsTable);
        counts.lines = bench::countRows(c, session().strMakePzTable);
        bench::warnUnaccounted(c, session().strMakePzTable);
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
        const int vouchers = int(pz.vouchers().size());
        QStringList whys;
        const int saved = pz.SaveAll({}, &whys);
        p.mark("save");
        if (saved != vouchers) {
            std::fprintf(stderr, "  %s\n", qPrintable(whys.value(0)));
            state.SkipWithError("a voucher was not saved");
            break;
        }
        countSaved(state, c, counts, saved);
    }
    p.report(state);
    counts.report(state);
    productCounts()[{e, n, merge}] = counts;
}

// What the fills write, by a key the documents keep when they are written again: the product's
// lines made once, outside the timing.
const char *const kFillKey = "cSource, cVouType, iRdsID, strCodeTypeDis, bCodeFlag";
const char *const kFilled = "cCode, cCodeName, cDigest, cMoneyType, iRate, iForMoney, cItemClass, cItemClassName, cItemCode, cItemName";

void keepFills(benchmark::State &state, db::Connection &c) {
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    if (!modpz::ConfirmSelection(true)) state.SkipWithError("confirm refused");
    const QString t = session().strMakePzTable;
    db::dropTableIfExists(c, QStringLiteral("floor_fill"));
    c.execute(QStringLiteral("CREATE TABLE floor_fill AS SELECT %1, %2 FROM %3").arg(QString::fromLatin1(kFillKey), QString::fromLatin1(kFilled), t));
    c.execute(QStringLiteral("CREATE INDEX ix_floor_fill ON floor_fill (iRdsID)"));
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM floor_fill) k").arg(QString::fromLatin1(kFillKey))).toInt() !=
        bench::countRows(c, QStringLiteral("floor_fill")))
        std::fprintf(stderr, "WARNING: the fill key does not name one line\n");
    if (c.isPostgres()) c.execute(QStringLiteral("ANALYZE floor_fill"));
}

// The write-back's texts for a set of split-row account columns, the floor's lines as l.
struct SplitWrite {
    QString sets, picks;
};
SplitWrite splitWrite(const QVector<std::pair<QString, QStringList>> &cols, const QString &kindColumn) {
    return {PzSplitAccountSets(cols), PzSplitAccountPicks(QStringLiteral("l"), kindColumn, cols)};
}

// The floor: the list, the selection, the lines by plain INSERT ... SELECT and the fills by one
// UPDATE from the kept values, in one transaction; the interface rows by one statement; then
// the accounts of the split rows and the provision marks for all vouchers by one statement each;
// then per voucher its entries, the marks of its ledger, goods-shipped and refund rows and the
// removal of its lines, one transaction each.
void Floor(benchmark::State &state, bench::Engine e, bool merge) {
    const int n = int(state.range(0));
    const QByteArray tag = bench::engineName(e).toLatin1();
    Phases p{{}, {}, tag.constData(), n};
    bench::PzCounts counts;
    {
        db::Connection &c = fresh(e, n);
        keepFills(state, c);
    }
    const bool goodsShippedStyle = session().option(QStringLiteral("Qv"), QStringLiteral("cEnDispAccountStyle")) == QString::fromUtf8("发出商品");
    QStringList sets;
    for (const QString &col : QString::fromLatin1(kFilled).split(QStringLiteral(", "))) sets << col + QStringLiteral(" = f.") + col;
    QStringList keyMatch;
    for (const QString &col : QString::fromLatin1(kFillKey).split(QStringLiteral(", ")))
        keyMatch << QStringLiteral("f.%1 = floor_lines.%1").arg(col);
    const int year = kYear, period = session().gLogin->CurPeriod();
    const PzContext ctx = PzContext::fromSession();
    const bench::InterfaceRun generation{ctx.accId, ctx.user, QStringLiteral("记"), ctx.year, period, ctx.loginDate, merge, ctx.allowUpBill};
    // the split rows' standard-cost and variance accounts, by the write-back's column sets
    const SplitWrite subStd = splitWrite(PzStdAccountColumns(0), QStringLiteral("strCodeTypeDis")),
                     subVar = splitWrite(PzVarianceAccountColumns(false), QStringLiteral("strCodeType")),
                     dispStd = splitWrite(PzStdAccountColumns(1), QStringLiteral("strCodeTypeDis")),
                     enStd = splitWrite(PzStdAccountColumns(2), QStringLiteral("strCodeTypeDis")),
                     enVar = splitWrite(PzVarianceAccountColumns(true), QStringLiteral("strCodeType"));
    // Written once for all vouchers before they are saved, each split row with the group id of
    // its lines (a voucher's lines share one): the same rows as the write-back's per voucher.
    const QString subLines = QStringLiteral("FROM floor_lines l WHERE upper(l.cSource) IN ('SUB', 'JSD', 'ZY') "
                                            "AND COALESCE(l.strCodeType, '') NOT IN ('结算', '折扣') GROUP BY l.iQvSubID) g ");
    const QString enLines = QStringLiteral("FROM floor_lines l WHERE upper(l.cSource) = 'EN' GROUP BY l.iQvSubID) g ");
    const std::pair<QString, db::Params> splitSql[] = {
        {QStringLiteral("UPDATE Qv_Subsidiary_STSub AS t SET %1 FROM (SELECT l.iQvSubID AS id, %2 ").arg(subStd.sets, subStd.picks) + subLines
             + QStringLiteral("WHERE t.iQvSubID = g.id"),
         {}},
        {QStringLiteral("UPDATE Qv_Subsidiary_STSub AS t SET %1, cDifPZid = g.clue FROM (SELECT l.iQvSubID AS id, max(l.strClue) AS clue, %2 ")
                 .arg(subVar.sets, subVar.picks)
             + subLines + QStringLiteral("WHERE t.iQvSubID = g.id"),
         {}},
        {QStringLiteral("UPDATE Qv_EnSubsidiary_STSub AS t SET %1, cDifPZid = g.clue FROM (SELECT l.iQvSubID AS id, max(l.strClue) AS clue, %2 ")
                 .arg(enVar.sets, enVar.picks)
             + enLines + QStringLiteral("WHERE t.iQvEnSubID = g.id"),
         {}},
        {QStringLiteral("UPDATE Qv_EnSubsidiary_STSub AS t SET %1 FROM (SELECT l.iQvSubID AS id, %2 ").arg(enStd.sets, enStd.picks) + enLines
             + QStringLiteral("WHERE t.iQvEnSubID = g.id"),
         {}},
        {QStringLiteral("UPDATE Qv_EnSubsidiary_STSub AS t SET %1 FROM (SELECT e.AutoID AS id, %2 FROM floor_lines l "
                        "JOIN Qv_Subsidiary s ON s.iYear = ? AND s.AutoID = l.iQvSubID "
                        "JOIN Qv_EnSubsidiary e ON e.iYear = ? AND e.cVouType = s.cVouType AND e.InID = s.ID "
                        "WHERE upper(l.cSource) = 'SUB' AND l.cVouType IN ('05', '06', '5', '6', '3201') "
                        "GROUP BY e.AutoID) g WHERE t.iQvEnSubID = g.id")
             .arg(dispStd.sets, dispStd.picks),
         {year, year}},
        {QStringLiteral("UPDATE Qv_DecReady AS d SET cPZID = g.clue FROM (SELECT ds.ID AS id, max(l.strClue) AS clue FROM Qv_DecReadys ds "
                        "JOIN floor_lines l ON l.iQvSubID = ds.AutoID WHERE upper(l.cSource) = 'DEC' GROUP BY ds.ID) g "
                        "WHERE d.ID = g.id"),
         {}},
    };
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection &c = fresh(e, n);
        state.ResumeTiming();
        p.start();
        {
            db::Transaction tx(c);
            bench::writeListFloor(c, year);
            tx.commit();
        }
        p.mark("list");
        {
            db::Transaction tx(c);
            c.execute(QStringLiteral("UPDATE floor_list SET bSel = 1"));
            bench::writeSelectionFloor(c, QStringLiteral("floor_list"));
            if (c.isPostgres()) c.execute(QStringLiteral("ANALYZE floor_sel"));
            bench::writeLinesFloor(c, year, QStringLiteral("floor_sel"), QStringLiteral("floor_lines"), goodsShippedStyle);
            c.execute(QStringLiteral("UPDATE floor_lines SET %1 FROM floor_fill f WHERE %2")
                          .arg(sets.join(QStringLiteral(", ")), keyMatch.join(QStringLiteral(" AND "))));
            tx.commit();
        }
        p.mark("select+lines");
        state.PauseTiming();
        counts.list = bench::countRows(c, QStringLiteral("floor_list"));
        counts.selection = bench::countRows(c, QStringLiteral("floor_sel"));
        counts.lines = bench::countRows(c, QStringLiteral("floor_lines"));
        bench::warnUnaccounted(c, QStringLiteral("floor_lines"));
        state.ResumeTiming();
        p.start();
        {
            db::Transaction tx(c);
            c.execute(merge ? QStringLiteral("UPDATE floor_lines SET strClue = 'G1'")
                            : QStringLiteral("UPDATE floor_lines SET strClue = cVouType || '|' || COALESCE(cVouCode, '') || '|' || lower(cSource)"));
            if (c.isPostgres()) c.execute(QStringLiteral("ANALYZE floor_lines"));
            // entries split by side and by whether the clerk may change the account, as the product's
            bench::writeInterfaceFloor(c, QStringLiteral("floor_lines"), generation);
            tx.commit();
        }
        p.mark("generate");
        {
            db::Transaction tx(c);
            for (const auto &[sql, values] : splitSql) c.execute(sql, values);
            tx.commit();
        }
        const auto ids = c.query(QStringLiteral("SELECT DISTINCT coutno_id FROM floor_if ORDER BY coutno_id")).rows();
        const QString day = QDate(year, 12, 20).toString(Qt::ISODate);
        int no = 0;
        // the same texts for every voucher, prepared once as the product's write-back does
        auto run = [&c](const QString &sql, const db::Params &params) { db::preparedStatement(c, sql)->execute(params); };
        // one plan per statement for the whole loop, as the product's save-all keeps them
        const db::GenericPlans plans(c);
        for (const auto &r : ids) {
            const QVariant id = r.value(0);
            db::Transaction tx(c);
            ++no;
            run(bench::saveEntriesFloorSql(), {no, id});
            run(QStringLiteral("UPDATE Qv_Subsidiary AS s SET cPZID = ?, cInvHead = COALESCE(g.inv, s.cInvHead), cOppHead = COALESCE(g.opp, s.cOppHead) "
                               "FROM (SELECT iQvSubID AS id, max(CASE WHEN strCodeType = '存货' AND strCodeTypeDis <> '直接材料对方' THEN cCode END) AS inv, "
                               "max(CASE WHEN strCodeType IN ('对方', '分期收款发出商品直接材料', '委托代销发出商品直接材料') THEN cCode END) AS opp "
                               "FROM floor_lines WHERE strClue = ? AND cSource IN ('Sub', 'ZY') GROUP BY iQvSubID) g "
                               "WHERE s.iYear = ? AND s.AutoID = g.id"),
                {id, id, year});
            run(QStringLiteral("UPDATE Qv_EnSubsidiary AS e SET cPZID = ?, cOutHead = COALESCE(g.ship, e.cOutHead), cOppHead = COALESCE(g.opp, e.cOppHead) "
                               "FROM (SELECT iQvSubID AS id, max(CASE WHEN strCodeType NOT LIKE '%对方' THEN cCode END) AS ship, "
                               "max(CASE WHEN strCodeType LIKE '%对方' THEN cCode END) AS opp "
                               "FROM floor_lines WHERE strClue = ? AND cSource = 'En' GROUP BY iQvSubID) g "
                               "WHERE e.iYear = ? AND e.AutoID = g.id"),
                {id, id, year});
            run(QStringLiteral("UPDATE yk_drawback SET cCredenceCode = ?, dCredenceDate = ?, iState = 3 "
                               "WHERE ID IN (SELECT iRdsID FROM floor_lines WHERE strClue = ? AND cSource = 'Yk')"),
                {id, day, id});
            run(QStringLiteral("UPDATE PurBillVouchs SET cClue = ?, dSignDate = ? "
                               "WHERE ID IN (SELECT iRdsID FROM floor_lines WHERE strClue = ? AND cSource = 'ZY' AND strCodeType = '存货')"),
                {id, day, id});
            run(QStringLiteral("DELETE FROM floor_lines WHERE strClue = ?"), {id});
            run(QStringLiteral("DELETE FROM floor_if WHERE coutno_id = ?"), {id});
            tx.commit();
        }
        p.mark("save");
        countSaved(state, c, counts, no);
    }
    p.report(state);
    counts.report(state);
    const auto it = productCounts().find({e, n, merge});
    if (it != productCounts().end()) counts.compare(it->second, "EndToEndFloor");
}

void FloorAllToOne(benchmark::State &state, bench::Engine e) { Floor(state, e, true); }
void FloorOneToOne(benchmark::State &state, bench::Engine e) { Floor(state, e, false); }

void ProductAllToOne(benchmark::State &state, bench::Engine e) { Product(state, e, true); }
void ProductOneToOne(benchmark::State &state, bench::Engine e) { Product(state, e, false); }

// E2E_DOCS="240,480" runs other sizes.
std::vector<int> sizes() {
    std::vector<int> out;
    for (const QString &s : qEnvironmentVariable("E2E_DOCS").split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    if (out.empty()) out = {2000, 4000};
    return out;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"AllToOne", ProductAllToOne}, {"EndToEndFloor_AllToOne", FloorAllToOne}, {"OneToOne", ProductOneToOne},
                            {"EndToEndFloor_OneToOne", FloorOneToOne}},
                        sizes(), 1, true);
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
    bench::documentDatabases().clear();
    return 0;
}

// Voucher generation and saving at 1,000 and 2,000 receipt documents (two lines each), one
// voucher per document and one voucher for all, against the plain-SQL floor: the same interface
// rows, ledger entries and marks written by bare statements on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "PzFloors.h"

#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "db/StatementCache.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/PzLinesTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>

using namespace ledgerwick;

namespace {

// Times turning seeded receipts into vouchers and saving them, once through GeneratePz and
// clsPZ::SaveAll with PzSaveHandler as write-back, once through bare SQL statements. Both paths
// work on one Fixture per engine. A run uses up its voucher lines and leaves marks and entries
// behind, so seed() rebuilds the data before every iteration, with the benchmark clock paused.
// Both report generate_s and saveall_s, split at the same point, so the counters can be compared
// directly.
constexpr int kYear = 2026;

// The deleter does nothing: the pointer only borrows the connection, which the fixture's database
// keeps owning. Whatever holds such a handle must be gone before that database is.
db::ConnectionPtr handle(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

// Declaration order matters here. Members are destroyed in reverse, so the login, which was given
// a borrowed connection handle, goes before the database that owns the connection.
struct Fixture {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    PzContext ctx;
};

// A std::map keeps its elements in place when others are added, so a Fixture reference stays valid
// while fixtures for other engines are created.
std::map<bench::Engine, Fixture> &fixtures() {
    static std::map<bench::Engine, Fixture> f;
    return f;
}

// Builds the engine's database, login and context on the first call; a set database pointer marks
// the fixture as built, and later calls return it unchanged.
Fixture &fixture(bench::Engine e) {
    Fixture &f = fixtures()[e];
    if (f.database) return f;
    f.database = std::make_unique<bench::BenchDatabase>(e);
    db::Connection &c = *f.database->connection();
    // The login below signs in as this user, so it has to exist by then; it is added only when the
    // database does not have it yet.
    if (!host::Users::exists(c, QStringLiteral("demo")))
        host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("pw"), 1000);
    c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', '001')"));
    // 1403 and 2202 are the two accounts that seed() puts on its lines, entered for the year of
    // the login.
    c.execute(QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES (?, '1403', 'inv', 1, 'Qv')"), {kYear});
    c.execute(QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (?, '2202', 'opp', 1)"), {kYear});
    f.login = std::make_shared<host::HostLogin>();
    f.login->Login(handle(c), QStringLiteral("001"), QString::number(kYear), QStringLiteral("demo"), QStringLiteral("pw"),
                   QDate(kYear, 3, 15));
    f.ctx.conn = &c;
    f.ctx.linesTable = QStringLiteral("Qv_MakePzBench");
    f.ctx.suffix = QStringLiteral("Bench");
    f.ctx.accId = QStringLiteral("001");
    f.ctx.year = kYear;
    // Period 3 agrees with the iMonth and the March voucher date that seed() writes, and with the
    // login date.
    f.ctx.period = 3;
    f.ctx.user = QStringLiteral("demo");
    f.ctx.loginDate = QDate(kYear, 3, 15);
    return f;
}

// n receipts: ledger rows, stock heads and their lines; earlier marks and entries cleared.
void seed(Fixture &f, int n) {
    db::Connection &c = *f.ctx.conn;
    db::Transaction tx(c);
    // The ledger rows, stock heads and entries of the previous iteration go first; the same IDs
    // are inserted again below, and each iteration starts from equally filled tables.
    for (const char *t : {"Qv_Subsidiary", "RdRecord01", "dz_AccVouch"}) c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    db::dropTableIfExists(c, f.ctx.linesTable);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(f.ctx.linesTable, pzlines::ColumnsDdl(c.engine())));
    // Lines are found by strClue once they are grouped; the floor does so twice for each voucher,
    // in the mark update and in the delete.
    c.execute(QStringLiteral("CREATE INDEX %1_clue ON %1 (strClue)").arg(f.ctx.linesTable));
    db::Statement head(c, QStringLiteral("INSERT INTO RdRecord01 (ID, cVouchType, cCode) VALUES (?, '01', ?)"));
    db::Statement sub(c, QStringLiteral("INSERT INTO Qv_Subsidiary (AutoID, iYear, iMonth, cVouType, cVouCode, ID, iPZID, cInvCode) "
                                        "VALUES (?, ?, 3, '01', ?, ?, ?, 'I1')"));
    db::Statement line(c, QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouCode, cDigest, strCodeType, strCodeTypeDis, cCode, "
                                         "iDebitPrice, iCreditPrice, iQvSubID, bCodeFlag, cInvCode, cVouDate, cSource) "
                                         "VALUES (1, '01', ?, 'receipt', ?, ?, ?, ?, ?, ?, ?, 'I1', '2026-03-10 00:00:00', 'Sub')")
                              .arg(f.ctx.linesTable));
    // One number ties a receipt together: it is the head's ID, the ledger row's AutoID and iPZID,
    // and the iQvSubID of both lines. The write-back joins depend on these matches.
    for (int i = 1; i <= n; ++i) {
        // Zero-padded to six digits, so 7 becomes R000007 and text order equals numeric order.
        const QString code = QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0'));
        head.execute({i, code});
        sub.execute({i, kYear, code, i, i});
        // Runs from 10 to 106 and repeats every 97 receipts: receipt 96 gets 106, receipt 97 gets
        // 10 again. Both lines take the same amount, so each document balances, and so does the
        // merged voucher.
        const double amount = 10 + i % 97;
        // The debit line has a null credit and bCodeFlag 1; the credit line after it has a null
        // debit and bCodeFlag 2.
        line.execute({code, QStringLiteral("存货"), QStringLiteral("存货"), QStringLiteral("1403"), amount, QVariant(), i, 1});
        line.execute({code, QStringLiteral("对方"), QStringLiteral("对方"), QStringLiteral("2202"), QVariant(), amount, i, 2});
    }
    tx.commit();
    // Ledgers in use carry statistics; without them PostgreSQL plans the floor's and the
    // write-back's joins as if the freshly filled tables were empty.
    if (c.isPostgres())
        for (const QString &t : {QStringLiteral("Qv_Subsidiary"), QStringLiteral("RdRecord01"), f.ctx.linesTable})
            c.execute(QStringLiteral("ANALYZE ") + t);
}

// Passed to GeneratePz as a callback, so the publisher is created inside the timed generation. It
// works on the fixture's own connection and login.
std::shared_ptr<ledger::LedgerPub> makePub(Fixture &f) {
    auto p = std::make_shared<ledger::LedgerPub>();
    p->setOLogIn(f.login);
    p->InitPubs2(QStringLiteral("Qv"), nullptr, std::make_shared<db::DatabaseHelper>(handle(*f.ctx.conn)), f.ctx.accId,
                 f.ctx.year, f.ctx.user, f.ctx.loginDate);
    return p;
}

// Generation, then save-all with the write-back.
void generateAndSave(benchmark::State &state, bench::Engine engine, bool merge) {
    const int n = static_cast<int>(state.range(0));
    Fixture &f = fixture(engine);
    double generation = 0, saving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        seed(f, n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const PzGenerateResult g = GeneratePz(f.ctx, merge, QStringLiteral("记"), false, false, [&] { return makePub(f); });
        if (!g.result) state.SkipWithError("generation refused");
        // Nanoseconds to seconds, summed over the iterations; kAvgIterations divides the sum at
        // the end.
        generation += t.nsecsElapsed() / 1e9;
        t.restart();
        // Saving works on the publisher that generation returned, so the two steps cannot be
        // swapped.
        ledger::clsPZ pz;
        auto sys = g.pub;
        pz.setGzSys(sys);
        // Connected before SaveAll so that the write-back runs as part of saving and counts
        // towards saveall_s. The handler reports its outcome through ok.
        QObject::connect(&pz, &ledger::clsPZ::Save, [&](ledger::CurrentVouch &v, bool &ok) { PzSaveHandler(f.ctx, v, ok); });
        bool done = false;
        pz.StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvSCPZ"), 0, QStringLiteral("CN"), {}, done);
        if (pz.SaveAll() != pz.vouchers().size()) state.SkipWithError("a voucher was not saved");
        saving += t.nsecsElapsed() / 1e9;
    }
    state.counters["generate_s"] = benchmark::Counter(generation, benchmark::Counter::kAvgIterations);
    state.counters["saveall_s"] = benchmark::Counter(saving, benchmark::Counter::kAvgIterations);
}

// The floor: the same interface rows by one statement, then per voucher its entries, the marks
// of its ledger rows and stock heads and the removal of its lines, one transaction each.
void plainSqlFloor(benchmark::State &state, bench::Engine engine, bool merge) {
    const int n = static_cast<int>(state.range(0));
    Fixture &f = fixture(engine);
    db::Connection &c = *f.ctx.conn;
    const QString L = f.ctx.linesTable;
    double generation = 0, saving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        seed(f, n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        {
            db::Transaction tx(c);
            // strClue is the group id that becomes the voucher. Merged, all lines get G1 and form
            // one voucher; otherwise both lines of receipt 7 get R000007, and 1,000 receipts give
            // 1,000 vouchers.
            c.execute(merge ? QStringLiteral("UPDATE %1 SET strClue = 'G1'").arg(L)
                            : QStringLiteral("UPDATE %1 SET strClue = cVouCode").arg(L));
            // The values fill InterfaceRun by position. Account, user and sign are all strings, so
            // swapping them would still compile.
            bench::writeInterfaceFloor(c, L, {f.ctx.accId, f.ctx.user, QStringLiteral("记"), f.ctx.year, f.ctx.period,
                                              f.ctx.loginDate, merge, f.ctx.allowUpBill});
            tx.commit();
        }
        generation += t.nsecsElapsed() / 1e9;
        t.restart();
        // The voucher list is taken before the loop, because the loop deletes the floor_if rows it
        // comes from.
        const auto ids = c.query(QStringLiteral("SELECT DISTINCT coutno_id FROM floor_if ORDER BY coutno_id")).rows();
        int no = 0;
        // the same texts for every voucher, prepared once as the product's write-back does
        auto run = [&c](const QString &sql, const db::Params &params) { db::preparedStatement(c, sql)->execute(params); };
        // one plan per statement for the whole loop, as the product's save-all keeps them
        const db::GenericPlans plans(c);
        // One commit per voucher: 1,000 receipts cost 1,000 commits one to one, but a single one
        // when merged.
        for (const auto &r : ids) {
            const QVariant id = r.value(0);
            db::Transaction tx(c);
            ++no;
            // Entries are copied from floor_if, so this must precede the delete of the voucher's
            // rows there. The voucher number comes from the counter, which starts at 1.
            run(bench::saveEntriesFloorSql(), {no, id});
            // the mark and both heads of each ledger row in one statement, as the write-back sets them
            run(QStringLiteral("UPDATE Qv_Subsidiary AS s SET cPZID = ?, cInvHead = COALESCE(g.inv, s.cInvHead), "
                               "cOppHead = COALESCE(g.opp, s.cOppHead) FROM (SELECT iQvSubID AS id, "
                               "max(CASE WHEN strCodeType = '存货' THEN cCode END) AS inv, "
                               "max(CASE WHEN strCodeType = '对方' THEN cCode END) AS opp FROM %1 "
                               "WHERE strClue = ? GROUP BY iQvSubID) g WHERE s.AutoID = g.id")
                    .arg(L),
                {id, id});
            // Finds its ledger rows by the cPZID that the statement above has just set, so it has
            // to follow it.
            run(QStringLiteral("UPDATE RdRecord01 AS h SET cPzId = s.cPZID FROM Qv_Subsidiary s "
                               "WHERE s.cPZID = ? AND h.ID = s.iPZID"),
                {id});
            // The lines may go only now, since the mark update reads the account codes from them.
            run(QStringLiteral("DELETE FROM %1 WHERE strClue = ?").arg(L), {id});
            run(QStringLiteral("DELETE FROM floor_if WHERE coutno_id = ?"), {id});
            tx.commit();
        }
        saving += t.nsecsElapsed() / 1e9;
    }
    state.counters["generate_s"] = benchmark::Counter(generation, benchmark::Counter::kAvgIterations);
    state.counters["saveall_s"] = benchmark::Counter(saving, benchmark::Counter::kAvgIterations);
}

// PZ_GEN_DOCS="2000,4000" runs other sizes.
std::vector<int> sizes() {
    // An unset variable reads as an empty string, which leaves no parts and so selects the default
    // sizes.
    std::vector<int> out;
    for (const QString &s : qEnvironmentVariable("PZ_GEN_DOCS").split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    if (out.empty()) out = {1000, 2000};
    return out;
}

void OneToOne(benchmark::State &state, bench::Engine e) { generateAndSave(state, e, false); }
void AllToOne(benchmark::State &state, bench::Engine e) { generateAndSave(state, e, true); }
void FloorOneToOne(benchmark::State &state, bench::Engine e) { plainSqlFloor(state, e, false); }
void FloorAllToOne(benchmark::State &state, bench::Engine e) { plainSqlFloor(state, e, true); }

void registerAll(bench::Engine e) {
    // Each floor is listed directly before the product run with the same grouping.
    bench::registerEach(e, {{"Floor_OneToOne", FloorOneToOne}, {"OneToOne", OneToOne}, {"Floor_AllToOne", FloorAllToOne},
                            {"AllToOne", AllToOne}},
                        sizes(), 1, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // The databases are closed while the application object still exists; left to static
    // destruction, they would outlive it.
    fixtures().clear();
    return 0;
}

// Completion of the voucher lines at 10,000 and 20,000 costed documents: accounts, account
// names, digests, currency and item class over an inventory line and a counter line per ledger
// row, against the plain-SQL floor that writes the same values into the same lines by one
// UPDATE from a table holding them, in one transaction, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzLinesTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>


using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

db::Connection &use(bench::Engine e, int n) { return bench::documentDatabases()[e].use(e, kYear, n); }

// The lines table afresh: per ledger row of the year without voucher an inventory line and a
// counter line, as the line builders leave them (no account, name, digest or currency).
void seedLines(db::Connection &c) {
    const QString t = pzlines::Create(c);
    for (auto [typeDis, type, flag] : {std::tuple{"直接材料", "存货", 1}, {"直接材料对方", "对方", 2}})
        c.execute(QStringLiteral("INSERT INTO %1 (bSel, cVouType, cVouTypeName, cVouCode, cDigest, strCodeTypeDis, strCodeType, cCode, "
                                 "cCodeName, iDebitPrice, iCreditPrice, iQvSubID, iRdsID, bCodeFlag, cInvCode, cInvName, cDepCode, cVouDate, "
                                 "strClue, cMoneyType, cBusType, cSScode, bRdFlag, cWhCode, cRdCode, cMemo, bCreateDegist, cSource) "
                                 "SELECT 1, s.cVouType, substr(COALESCE(v.cVouchName, s.cVouType), 1, 60), s.cVouCode, '', ?, ?, '', '', "
                                 "CASE WHEN ? = 1 THEN COALESCE(s.iAInPrice, s.iAOutPrice) END, "
                                 "CASE WHEN ? = 2 THEN COALESCE(s.iAInPrice, s.iAOutPrice) END, s.AutoID, s.ID, ?, s.cInvCode, i.cInvName, "
                                 "s.cAccDep, s.dVouDate, '', '', substr(s.cBusType, 1, 12), '', s.bRdFlag, s.cWhCode, s.cRdCode, s.cMemo, 1, 'Sub' "
                                 "FROM Qv_Subsidiary s LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode "
                                 "LEFT JOIN VouchType v ON v.cVouchType = s.cVouType WHERE s.iYear = ? AND s.cPZID IS NULL")
                      .arg(t),
                  {QString::fromUtf8(typeDis), QString::fromUtf8(type), flag, flag, flag, kYear});
}

const char *const kFilled = "cCode, cCodeName, cDigest, cMoneyType, iRate, iForMoney, cItemClass, cItemClassName, cItemCode, cItemName";

void fillOnce(db::Connection &c) {
    db::Transaction tx(c);
    modpz::FillPzLines();
    tx.commit();
}

void Fill(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        seedLines(c);
        state.ResumeTiming();
        fillOnce(c);
    }
    const QString t = session().strMakePzTable;
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt();
    state.counters["accounted"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COALESCE(cCode, '') <> ''").arg(t)).toInt();
}

// The values the fills write, kept aside once, then written back by one plain UPDATE.
void FillFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    seedLines(c);
    fillOnce(c);
    const QString t = session().strMakePzTable;
    c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_fill"));
    c.execute(QStringLiteral("CREATE TABLE floor_fill AS SELECT AutoID, %1 FROM %2").arg(QString::fromLatin1(kFilled), t));
    QStringList sets;
    for (const QString &col : QString::fromLatin1(kFilled).split(QStringLiteral(", "))) sets << col + QStringLiteral(" = f.") + col;
    for (auto _ : state) {
        state.PauseTiming();
        seedLines(c);
        state.ResumeTiming();
        db::Transaction tx(c);
        c.execute(QStringLiteral("UPDATE %1 SET %2 FROM floor_fill f WHERE f.AutoID = %1.AutoID").arg(t, sets.join(QStringLiteral(", "))));
        tx.commit();
    }
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt();
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"Fill", Fill}, {"FillFloor", FillFloor}}, {10000, 20000}, 3, true);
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

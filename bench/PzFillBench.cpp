// Completion of the voucher lines at 10,000 and 20,000 costed documents: accounts, account
// names, digests, currency and item class over an inventory line and a counter line per ledger
// row, against the plain-SQL floor that finds the same accounts in the same rule tables and
// writes the same values into the same lines by one UPDATE and the currency's, in one
// transaction, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "db/Tuning.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"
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

// The floor finds the accounts itself with the product's technique (the set-up rows ranked once
// per distinct key of the lines, one UPDATE ... FROM joining the chart): the inventory lines from
// Qv_HeadSet in its three passes (class and warehouse, class alone, warehouse alone; the direct
// purchases' own column), the counter lines from Qv_OppHead on their six keys, names and the item
// class from Code. It works out the rest from the same rows as well: the digests by the fill's own
// expression of the lines' types, and the currency of the credit lines from their documents by
// those of the fill's currency reads that meet a line of this data (found before the clock).
const char *const kFloorWrite =
    "WITH lk AS (SELECT DISTINCT ci.cInvCCode AS cls, l.cWhCode AS wh, "
    "CASE WHEN substr(COALESCE(l.cBusType, ''), 1, 2) = ? THEN 1 ELSE 0 END AS zy "
    "FROM %1 l LEFT JOIN Inventory ci ON ci.cInvCode = l.cInvCode WHERE l.strCodeTypeDis = ? AND (l.cCode IS NULL OR l.cCode = '')), "
    "hp AS (SELECT k.cls, k.wh, k.zy, CASE WHEN k.zy = 1 THEN s.cZyHead ELSE s.cInvHead END AS v, s.AutoID AS sid, "
    "CASE WHEN %2 AND (s.cWhCode = k.wh OR k.wh = '') THEN 1 "
    "WHEN %2 AND COALESCE(rtrim(s.cWhCode), '') = '' AND COALESCE(rtrim(s.cInvCode), '') = '' THEN 2 "
    "WHEN (s.cWhCode = k.wh OR k.wh = '') AND COALESCE(rtrim(s.cInvCCode), '') = '' AND COALESCE(rtrim(s.cInvCode), '') = '' THEN 3 END AS pass, "
    "COALESCE(length(NULLIF(rtrim(s.cInvCCode), '')), 0) AS len "
    "FROM lk k JOIN Qv_HeadSet s ON s.iYear = ? AND (CASE WHEN k.zy = 1 THEN s.cZyHead ELSE s.cInvHead END) IS NOT NULL), "
    "hr AS (SELECT cls, wh, zy, v, pass, row_number() OVER (PARTITION BY cls, wh, zy, pass ORDER BY CASE WHEN pass = 3 THEN 0 ELSE len END DESC, sid) AS rn "
    "FROM hp WHERE pass IS NOT NULL), "
    "h AS MATERIALIZED (SELECT x.* FROM (SELECT COALESCE('v' || cls, '') AS ecls, COALESCE('v' || wh, '') AS ewh, zy, v, "
    "row_number() OVER (PARTITION BY cls, wh, zy ORDER BY CASE WHEN v = '' THEN 1 ELSE 0 END, pass) AS rn FROM hr WHERE rn = 1) x WHERE x.rn = 1), "
    "ok AS (SELECT DISTINCT l.cRdCode AS rd, ci.cInvCCode AS cls, l.cInvCode AS inv, l.cDepCode AS dep, l.cItemClass AS icls, l.cItemCode AS item "
    "FROM %1 l LEFT JOIN Inventory ci ON ci.cInvCode = l.cInvCode "
    "WHERE l.strCodeTypeDis = ? AND (l.cCode IS NULL OR l.cCode = '') AND l.cStandby IS NULL), "
    "o AS MATERIALIZED (SELECT x.* FROM (SELECT COALESCE('v' || k.rd, '') AS erd, COALESCE('v' || k.cls, '') AS ecls, COALESCE('v' || k.inv, '') AS einv, "
    "COALESCE('v' || k.dep, '') AS edep, COALESCE('v' || k.icls, '') AS eicls, COALESCE('v' || k.item, '') AS eitem, s.cOppHead AS v, "
    "row_number() OVER (PARTITION BY k.rd, k.cls, k.inv, k.dep, k.icls, k.item ORDER BY "
    "NULLIF(rtrim(s.cRdCode), '') DESC NULLS LAST, NULLIF(rtrim(s.cInvCode), '') DESC NULLS LAST, "
    "length(NULLIF(rtrim(s.cInvCCode), '')) DESC NULLS LAST, NULLIF(rtrim(s.cDepCode), '') DESC NULLS LAST, "
    "NULLIF(rtrim(s.cObjCode), '') DESC NULLS LAST, NULLIF(rtrim(s.cItemCode), '') DESC NULLS LAST, "
    "NULLIF(rtrim(s.cItem_class), '') DESC NULLS LAST, s.AutoID DESC) AS rn "
    "FROM ok k JOIN Qv_OppHead s ON s.iYear = ? AND s.cOppHead IS NOT NULL "
    "AND (COALESCE(rtrim(s.cRdCode), '') = '' OR s.cRdCode = k.rd) "
    "AND (COALESCE(rtrim(s.cInvCCode), '') = '' OR %3) "
    "AND (COALESCE(rtrim(s.cInvCode), '') = '' OR s.cInvCode = k.inv) "
    "AND (COALESCE(rtrim(s.cDepCode), '') = '' OR s.cDepCode = k.dep) "
    "AND (COALESCE(rtrim(s.cItem_class), '') = '' OR s.cItem_class = k.icls) "
    "AND (COALESCE(rtrim(s.cItemCode), '') = '' OR s.cItemCode = k.item)) x WHERE x.rn = 1) "
    "UPDATE %1 SET cCode = x.c, cCodeName = CASE WHEN x.k IS NULL THEN %1.cCodeName ELSE x.n END, "
    "cItemClass = CASE WHEN x.ch = 1 THEN 'ch' ELSE %1.cItemClass END, "
    "cItemClassName = CASE WHEN x.ch = 1 THEN ? ELSE %1.cItemClassName END, "
    "cItemCode = CASE WHEN x.ch = 1 AND NOT (COALESCE(%1.cItemClass, '') = 'ch' AND COALESCE(%1.cItemCode, '') <> '') THEN %1.cInvCode ELSE %1.cItemCode END, "
    "cItemName = CASE WHEN x.ch = 1 AND NOT (COALESCE(%1.cItemClass, '') = 'ch' AND COALESCE(%1.cItemCode, '') <> '') THEN %1.cInvName ELSE %1.cItemName END, "
    "cDigest = x.d "
    "FROM (SELECT y.id, y.c, y.d, CASE WHEN COALESCE(y.c, '') <> '' THEN k.cCode END AS k, substr(k.cCode_Name, 1, 100) AS n, "
    "CASE WHEN COALESCE(y.icls, '') = 'ch' OR (COALESCE(k.bItem, 0) = 1 AND COALESCE(k.cAss_Item, '') = 'ch') THEN 1 ELSE 0 END AS ch "
    "FROM (SELECT l.AutoID AS id, l.cItemClass AS icls, CASE WHEN NOT (l.cCode IS NULL OR l.cCode = '') THEN l.cCode "
    "ELSE COALESCE(NULLIF(h.v, ''), NULLIF(o.v, ''), h.v, o.v, l.cCode) END AS c, %4 AS d "
    "FROM %1 l LEFT JOIN Inventory ci ON ci.cInvCode = l.cInvCode%5 "
    "LEFT JOIN h ON l.strCodeTypeDis = ? AND (l.cCode IS NULL OR l.cCode = '') AND h.ecls = COALESCE('v' || ci.cInvCCode, '') "
    "AND h.ewh = COALESCE('v' || l.cWhCode, '') AND h.zy = CASE WHEN substr(COALESCE(l.cBusType, ''), 1, 2) = ? THEN 1 ELSE 0 END "
    "LEFT JOIN o ON l.strCodeTypeDis = ? AND (l.cCode IS NULL OR l.cCode = '') AND l.cStandby IS NULL "
    "AND o.erd = COALESCE('v' || l.cRdCode, '') AND o.ecls = COALESCE('v' || ci.cInvCCode, '') AND o.einv = COALESCE('v' || l.cInvCode, '') "
    "AND o.edep = COALESCE('v' || l.cDepCode, '') AND o.eicls = COALESCE('v' || l.cItemClass, '') AND o.eitem = COALESCE('v' || l.cItemCode, '')) y "
    "LEFT JOIN Code k ON k.iYear = ? AND k.cCode = y.c) x WHERE x.id = %1.AutoID";

// The statements and their values: the lines' accounts, names, item class and digests, then the
// currency of the credit lines by the sources that yield a row on this data.
struct FloorWrite {
    QString sql;
    db::Params params;
    QString currencySql;
    db::Params currencyParams;
};

FloorWrite floorWrite(db::Connection &c, const QString &t) {
    const QString byClass = QStringLiteral("(COALESCE(rtrim(s.cInvCCode), '') <> '' AND rtrim(s.cInvCCode) = substr(k.cls, 1, length(rtrim(s.cInvCCode))))");
    QStringList met;
    db::Params currencyParams;
    for (const modpz::fill::CurrencySource &s : modpz::fill::currencySources(t))
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) s").arg(s.select), s.params).toInt() > 0) {
            met << s.select;
            currencyParams += s.params;
        }
    const QString currency = met.isEmpty() ? QString()
                                           : QStringLiteral("UPDATE %1 SET cMoneyType = substr(x.cur, 1, 10), "
                                                            "iRate = CASE WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL ELSE x.rate END, "
                                                            "iForMoney = CASE WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL ELSE round(x.fm, 2) END "
                                                            "FROM (%2) x WHERE x.AutoID = %1.AutoID")
                                                 .arg(t, met.join(QStringLiteral(" UNION ALL ")));
    const QString direct = QString::fromUtf8("直运"), inv = QString::fromUtf8("直接材料"), opp = QString::fromUtf8("直接材料对方");
    const QString caption = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00070")).left(20);
    // the digests of the lines' types, as the fill writes them
    const modpz::fill::LineDigests digests = modpz::fill::lineDigests(t);
    db::Params p{direct, inv, kYear, opp, kYear, caption};
    p += digests.params;
    p += db::Params{inv, direct, opp, kYear};
    return {QString::fromLatin1(kFloorWrite).arg(t, byClass, byClass, digests.expr, digests.joins), p, currency, currencyParams};
}

// Lines whose filled values differ between the product's and the floor's write.
int differing(db::Connection &c, const QString &t) {
    const QString cols = QString::fromLatin1(kFilled);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT AutoID, %1 FROM %2 EXCEPT SELECT AutoID, %1 FROM floor_fill) d").arg(cols, t)).toInt();
}

void FillFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    seedLines(c);
    fillOnce(c);
    const QString t = session().strMakePzTable;
    c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_fill"));
    c.execute(QStringLiteral("CREATE TABLE floor_fill AS SELECT AutoID, %1 FROM %2").arg(QString::fromLatin1(kFilled), t));
    c.execute(QStringLiteral("CREATE UNIQUE INDEX floor_fill_id ON floor_fill (AutoID)"));
    // the floor must write exactly the product's values before it is timed
    seedLines(c);
    db::analyseWorkTable(c, t);
    const FloorWrite w = floorWrite(c, t);
    const QString &write = w.sql;
    const db::Params &params = w.params;
    c.execute(write, params);
    if (!w.currencySql.isEmpty()) c.execute(w.currencySql, w.currencyParams);
    if (const int bad = differing(c, t)) {
        state.SkipWithError(QStringLiteral("the floor differs from the fill in %1 lines").arg(bad).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        seedLines(c);
        state.ResumeTiming();
        db::Transaction tx(c);
        {
            // the fill's own planner settings and statistics of the fresh lines
            db::PlannerBlock planner(c, db::PlannerSettings().noCompiling().statisticsSample(10));
            db::analyseWorkTable(c, t);
            c.execute(write, params);
            if (!w.currencySql.isEmpty()) c.execute(w.currencySql, w.currencyParams);
            planner.restore();
        }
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

// An itemized adjustment voucher of 10,000 and 20,000 lines with two cost-item rows each: the
// view object's current load (head, lines and items into their documents and the entity tree,
// data rights included) against the three bare queries of the same rows.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "itemadjust/ProjectAdjustVO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

constexpr int kYear = 2024;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int lines = -1;
};

std::map<bench::Engine, EngineData> &data() {
    static std::map<bench::Engine, EngineData> d;
    return d;
}

EngineData &use(bench::Engine e, int lines) {
    EngineData &d = data()[e];
    if (!d.database) d.database = bench::demoDatabase(e, kYear);
    if (d.lines != lines) {
        db::Connection &c = *d.database->connection();
        db::Transaction tx(c);
        c.execute(QStringLiteral("DELETE FROM Qv_JustInvouchs_Item WHERE iJustAutoID >= 2000000"));
        c.execute(QStringLiteral("DELETE FROM JustInVouchs WHERE cJVCode = 'IB-1'"));
        c.execute(QStringLiteral("DELETE FROM JustInVouch WHERE cJVCode = 'IB-1'"));
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE cInvCode LIKE 'IB%'")).toInt() == 0) {
            db::Statement inv(c, QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvStd) VALUES (?, ?, ?)"));
            for (int i = 0; i < 200; ++i)
                inv.execute({QStringLiteral("IB%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("存货%1").arg(i), QStringLiteral("规格%1").arg(i % 17)});
        }
        c.execute(QStringLiteral("INSERT INTO JustInVouch (ID, cJVCode, dJVDate, cVouchType, cBusType, cWhCode, cMaker) "
                                 "VALUES (900001, 'IB-1', '2024-03-02', '21', '分项调整', '01', 'bench')"));
        db::Statement line(c, QStringLiteral("INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, cFree1, iJVPrice) VALUES (?, 900001, 'IB-1', ?, ?, ?)"));
        for (int i = 0; i < lines; ++i)
            line.execute({2000000 + i, QStringLiteral("IB%1").arg(i % 200, 4, 10, QLatin1Char('0')), QStringLiteral("F%1").arg(i / 200), 10 + i % 31});
        c.execute(QStringLiteral("INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity) "
                                 "SELECT AutoID, 9001, 9101, iJVPrice - 3, 2 FROM JustInVouchs WHERE cJVCode = 'IB-1'"));
        c.execute(QStringLiteral("INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice) "
                                 "SELECT AutoID, 9002, 9102, 3 FROM JustInVouchs WHERE cJVCode = 'IB-1'"));
        tx.commit();
        c.execute(QStringLiteral("ANALYZE"));
        d.lines = lines;
    }
    return d;
}

void BareQueries(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    db::Connection &c = *use(e, n).database->connection();
    for (auto _ : state) {
        const db::Recordset h = c.query(QStringLiteral("SELECT * FROM Qv_V_justinvouchAdjust WHERE cjvcode = ?"), {QStringLiteral("IB-1")});
        const db::Recordset b = c.query(QStringLiteral("SELECT * FROM Qv_V_justinvouchsAdjust WHERE cjvcode = ? ORDER BY autoid"), {QStringLiteral("IB-1")});
        const db::Recordset i = c.query(QStringLiteral("SELECT * FROM Qv_V_JustInvouchs_Item WHERE ijustautoid IN "
                                                       "(SELECT autoid FROM Qv_V_justinvouchsAdjust WHERE cjvcode = ?)"),
                                        {QStringLiteral("IB-1")});
        if (b.RecordCount() != n || i.RecordCount() != 2 * n || h.RecordCount() != 1) state.SkipWithError("wrong row count");
    }
    state.counters["lines"] = n;
}

void LoadDocuments(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = use(e, n);
    itemsway::ProjectAdjustVO vo;
    vo.setConn(d.database->connection());
    for (auto _ : state) {
        vo.setCurID(QStringLiteral("IB-1"));
        vo.LoadData(5);
        if (!vo.MianBE() || vo.MianBE()->JustInVouchss().size() != static_cast<size_t>(n)) state.SkipWithError("wrong line count");
    }
    state.counters["lines"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BareQueries", BareQueries}, {"LoadDocuments", LoadDocuments}}, {10000, 20000}, 5, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    data().clear();
    return 0;
}

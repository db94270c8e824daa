// An itemized adjustment voucher of 10,000 and 20,000 lines with two cost-item rows each: the
// view object's current load (head, lines and items into their documents and the entity tree,
// data rights included) against the three bare queries of the same rows.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"
#include "host/HostLogin.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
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

// ---- saving new vouchers of 100 lines with two splits each ----

constexpr int kLinesPerVoucher = 100;

db::XmlDoc rowsDoc(const std::vector<std::vector<std::pair<const char *, QString>>> &rows) {
    db::XmlDoc d = db::xmlFromText(QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                                                  "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'/>"
                                                  "<rs:data/></xml>"));
    pugi::xml_node data = d->select_node("//rs:data").node();
    for (const auto &r : rows) {
        pugi::xml_node n = data.append_child("z:row");
        for (const auto &[k, v] : r) db::setRowValue(n, QString::fromLatin1(k), v);
    }
    return d;
}

QString saveInv(int line) { return QStringLiteral("IB%1").arg(line % 200, 4, 10, QLatin1Char('0')); }

// The demo database with the bench inventories and a login, without the load fixture's voucher.
EngineData &useForSaving(bench::Engine e) {
    EngineData &d = use(e, 0);
    if (!itemsway::Module().Login) {
        itemsway::Module().Conn = d.database->connection();
        itemsway::Module().Login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 3, 2));
    }
    return d;
}

void removeSaved(db::Connection &c) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_JustInvouchs_Item WHERE iJustAutoID IN (SELECT AutoID FROM JustInVouchs WHERE cJVCode LIKE 'SB%')"));
    c.execute(QStringLiteral("DELETE FROM JustInVouchs WHERE cJVCode LIKE 'SB%'"));
    c.execute(QStringLiteral("DELETE FROM JustInVouch WHERE cJVCode LIKE 'SB%'"));
    tx.commit();
}

// Floor: the same heads, lines and splits as plain inserts in one transaction.
void PlainSaveInserts(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    db::Connection &c = *useForSaving(e).database->connection();
    for (auto _ : state) {
        db::Transaction tx(c);
        db::Statement head(c, QStringLiteral("INSERT INTO JustInVouch (cJVCode, dJVDate, cVouchType, cBusType, cWhCode, cMaker) "
                                             "VALUES (?, '2024-03-02', '21', '分项调整', '01', 'bench')"));
        db::Statement line(c, QStringLiteral("INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, iJVPrice) VALUES (?, ?, ?, ?, ?)"));
        db::Statement item(c, QStringLiteral("INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity) "
                                             "VALUES (?, ?, ?, ?, ?)"));
        qlonglong key = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM JustInVouchs")).toLongLong();
        for (int v = 0; v < n / kLinesPerVoucher; ++v) {
            const QString code = QStringLiteral("SB%1").arg(v, 5, 10, QLatin1Char('0'));
            head.execute({code});
            const qlonglong id = c.scalar(QStringLiteral("SELECT ID FROM JustInVouch WHERE cJVCode = ?"), {code}).toLongLong();
            for (int l = 0; l < kLinesPerVoucher; ++l) {
                ++key;
                line.execute({key, id, code, saveInv(l), 10 + l % 31});
                item.execute({key, 9001, 9101, 7 + l % 31, 2});
                item.execute({key, 9002, 9102, 3, QVariant()});
            }
        }
        tx.commit();
        state.PauseTiming();
        removeSaved(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

// Product: the view object saves each voucher from its three documents, as the window hands them.
void SaveVouchers(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = useForSaving(e);
    db::Connection &c = *d.database->connection();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::array<db::XmlDoc, 3>> docs;
        for (int v = 0; v < n / kLinesPerVoucher; ++v) {
            std::vector<std::vector<std::pair<const char *, QString>>> lines, items;
            for (int l = 0; l < kLinesPerVoucher; ++l) {
                const QString g = QStringLiteral("g%1").arg(l);
                lines.push_back({{"guid", g}, {"editprop", "A"}, {"cinvcode", saveInv(l)}, {"ijvprice", QString::number(10 + l % 31)}});
                items.push_back({{"guid", g}, {"editprop", "A"}, {"iitemid", "9001"}, {"iitemdetailid", "9101"},
                                 {"iprice", QString::number(7 + l % 31)}, {"iquantity", "2"}});
                items.push_back({{"guid", g}, {"editprop", "A"}, {"iitemid", "9002"}, {"iitemdetailid", "9102"}, {"iprice", "3"}});
            }
            docs.push_back({rowsDoc({{{"editprop", "A"}, {"cjvcode", QStringLiteral("SB%1").arg(v, 5, 10, QLatin1Char('0'))},
                                      {"djvdate", "2024-03-02"}, {"cvouchtype", "21"}, {"cbustype", "分项调整"}, {"cwhcode", "01"},
                                      {"cmaker", "bench"}}}),
                            rowsDoc(lines), rowsDoc(items)});
        }
        state.ResumeTiming();
        for (const auto &[head, body, items] : docs) {
            itemsway::ProjectAdjustVO vo;
            vo.setConn(d.database->connection());
            vo.setHeadDom(head);
            vo.setBodyDom(body);
            vo.setRowIndex(QString());
            vo.setChirdDom(items);
            if (!vo.Save(QStringLiteral("2"))) {
                state.SkipWithError(vo.ErrorMessage().toStdString().c_str());
                break;
            }
        }
        state.PauseTiming();
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouchs WHERE cJVCode LIKE 'SB%'")).toInt() != n)
            state.SkipWithError("wrong line count");
        removeSaved(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BareQueries", BareQueries}, {"LoadDocuments", LoadDocuments}}, {10000, 20000}, 5, true);
    bench::registerEach(e, {{"PlainSaveInserts", PlainSaveInserts}, {"SaveVouchers", SaveVouchers}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    itemsway::Module() = {};
    data().clear();
    return 0;
}

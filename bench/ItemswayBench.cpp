// An itemized adjustment voucher of 10,000 and 20,000 lines with two cost-item rows each: the
// view object's current load (head, lines and items into their documents and the entity tree,
// data rights included) against the three bare queries of the same rows, every cell read from the
// engine's own cursor as the product reads it; its posting (guards, ledger and item rows, summary
// and item-summary changes, marks, one transaction) against plain statements writing the same rows
// and changes; and saving new vouchers of 100 lines against plain inserts of the same rows, in one
// transaction or one per voucher, with the cost of the per-voucher commits alone.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "common/Session.h"
#include "db/Upsert.h"

#include "host/HostLogin.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <libpq-fe.h>
#include <sys/resource.h>
#include <sqlite3.h>

#include <array>
#include <map>
#include <optional>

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

// The process's page faults so far (pages first touched): a load's count shows how much fresh
// memory it takes from the system.
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Every cell of a result read from the engine's own cursor, as the product's documents read them
// (SQLite's sqlite3_column_*, libpq's value text): no QVariant per cell. Each text's bytes are
// summed, so that every value is really read.
struct CellReads {
    int rows = 0;
    qint64 cells = 0;  // not null
    quint64 sum = 0;
};

quint64 byteSum(const char *t, int n) {
    quint64 s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<unsigned char>(t[i]);
    return s;
}

CellReads readCells(db::Statement &st, const db::Params &params) {
    CellReads r;
    const auto sqliteRow = [&](sqlite3_stmt *row) {
        ++r.rows;
        for (int c = 0, n = sqlite3_column_count(row); c < n; ++c) {
            switch (sqlite3_column_type(row, c)) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER: r.sum += static_cast<quint64>(sqlite3_column_int64(row, c)); break;
            case SQLITE_FLOAT: r.sum += static_cast<quint64>(sqlite3_column_double(row, c)); break;
            default: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(row, c));
                r.sum += byteSum(t, sqlite3_column_bytes(row, c));
            }
            }
            ++r.cells;
        }
    };
    if (st.eachSqliteRow(params, [](const QStringList &) {}, sqliteRow)) return r;
    st.eachPgRow(
        params, [](const QStringList &, const QVector<unsigned> &) {},
        [&](const pg_result *res, int row, const std::function<QVariant(int)> &) {
            ++r.rows;
            for (int c = 0, n = PQnfields(res); c < n; ++c) {
                if (PQgetisnull(res, row, c)) continue;
                r.sum += byteSum(PQgetvalue(res, row, c), PQgetlength(res, row, c));
                ++r.cells;
            }
        });
    return r;
}

// The floor of the load: the voucher's head, lines and splits by three statements kept prepared,
// in the product's row order, every cell read from the engine's cursor.
struct BareLoad {
    explicit BareLoad(db::Connection &c)
        : head(c, QStringLiteral("SELECT * FROM Qv_V_justinvouchAdjust WHERE cjvcode = ?")),
          lines(c, QStringLiteral("SELECT * FROM Qv_V_justinvouchsAdjust WHERE cjvcode = ? ORDER BY autoid")),
          items(c, QStringLiteral("SELECT * FROM Qv_V_JustInvouchs_Item WHERE ijustautoid IN "
                                  "(SELECT AutoID FROM JustInVouchs WHERE cJVCode = ?) ORDER BY ijustautoid, autoid")) {}
    std::array<CellReads, 3> run(const QString &code) {
        return {readCells(head, {code}), readCells(lines, {code}), readCells(items, {code})};
    }
    db::Statement head, lines, items;
};

// Once per engine and size, untimed: the floor reads the rows and the non-null cells the
// product's documents and entities hold (each entity row adds its edit mark, a line or split its
// guid as well).
QString sameLoadedCells(const db::ConnectionPtr &c, int n) {
    const std::array<CellReads, 3> floor = BareLoad(*c).run(QStringLiteral("IB-1"));
    itemsway::ProjectAdjustVO vo;
    vo.setConn(c);
    vo.setCurID(QStringLiteral("IB-1"));
    vo.LoadData(5);
    const itemsway::JustInVouchBE *be = vo.MianBE();
    if (!be) return QStringLiteral("the product loaded nothing");
    qint64 lineCells = 0, itemCells = 0, items = 0;
    for (const auto &[guid, line] : be->JustInVouchss()) {
        lineCells += line->Fileds().size() - 2;
        for (const auto &item : line->Qv_JustInVouchs_Items()) itemCells += item->Fileds().size() - 2;
        items += qint64(line->Qv_JustInVouchs_Items().size());
    }
    const qint64 product[3][2] = {{1, be->Fileds().size() - 1}, {qint64(be->JustInVouchss().size()), lineCells}, {items, itemCells}};
    const qint64 expectedRows[3] = {1, n, 2 * qint64(n)};
    for (int k = 0; k < 3; ++k)
        if (floor[size_t(k)].rows != expectedRows[k] || product[k][0] != floor[size_t(k)].rows || product[k][1] != floor[size_t(k)].cells)
            return QStringLiteral("query %1: floor %2 rows, %3 cells; product %4 rows, %5 cells")
                .arg(k)
                .arg(floor[size_t(k)].rows)
                .arg(floor[size_t(k)].cells)
                .arg(product[k][0])
                .arg(product[k][1]);
    return {};
}

void BareQueries(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    const db::ConnectionPtr conn = use(e, n).database->connection();
    db::Connection &c = *conn;
    if (const QString why = sameLoadedCells(conn, n); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        for (auto _ : state) {}
        return;
    }
    BareLoad load(c);
    quint64 sum = 0;
    const long faults = minorFaults();
    for (auto _ : state) {
        const auto r = load.run(QStringLiteral("IB-1"));
        if (r[0].rows != 1 || r[1].rows != n || r[2].rows != 2 * n) state.SkipWithError("wrong row count");
        sum += r[0].sum + r[1].sum + r[2].sum;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["lines"] = n;
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faults) / double(state.iterations()));
}

void LoadDocuments(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = use(e, n);
    itemsway::ProjectAdjustVO vo;
    vo.setConn(d.database->connection());
    const long faults = minorFaults();
    long steady = 0;  // from the third load on: the loads before it are held and freed by then
    int loads = 0;
    for (auto _ : state) {
        if (loads++ == 2) steady = minorFaults();
        vo.setCurID(QStringLiteral("IB-1"));
        vo.LoadData(5);
        if (!vo.MianBE() || vo.MianBE()->JustInVouchss().size() != static_cast<size_t>(n)) state.SkipWithError("wrong line count");
    }
    state.counters["lines"] = n;
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faults) / double(state.iterations()));
    // the first load takes its memory fresh, and so does the second, made while the first is
    // still shown; later loads reuse what the one before them freed
    if (loads > 2) state.counters["steadyFaults"] = benchmark::Counter(double(minorFaults() - steady) / double(loads - 2));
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
    // the deleted rows go, as autovacuum would take them: the next run's keys are the same
    // numbers, and the largest key was otherwise found behind all of them on every save
    if (c.isPostgres()) c.execute(QStringLiteral("VACUUM JustInVouch, JustInVouchs, Qv_JustInvouchs_Item"));
}

// ---- posting ----

// What a posting of IB-1 wrote goes again, untimed: ledger and item rows, the summary rows of
// the bench's inventories, the marks.
void unpost(db::Connection &c) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE cVouCode = 'IB-1' AND cVouType = '21')"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouCode = 'IB-1' AND cVouType = '21'"));
    c.execute(QStringLiteral("DELETE FROM Qv_Summary_Item WHERE iSumID IN (SELECT AutoID FROM Qv_Summary WHERE cInvCode LIKE 'IB%')"));
    c.execute(QStringLiteral("DELETE FROM Qv_Summary WHERE cInvCode LIKE 'IB%'"));
    // half the groups find a summary row of the month, with an item row for the first item
    c.execute(QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iOMoney, iMoney, cFree1, cBatchQv, iDirect) "
                             "SELECT DISTINCT '01', cInvCode, CAST(? AS INTEGER), CAST(? AS INTEGER), 0, 0, cFree1, '', 0 FROM JustInVouchs "
                             "WHERE cJVCode = 'IB-1' AND cInvCode < 'IB0100'"),
              {kYear, itemsway::Module().Login->iMonth()});
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iYear, iMonth, iOMoney, iMoney) "
                             "SELECT AutoID, 9101, 9001, iYear, iMonth, 0, 0 FROM Qv_Summary WHERE cInvCode LIKE 'IB%'"));
    c.execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = NULL, dKeepDate = NULL WHERE cJVCode = 'IB-1'"));
    tx.commit();
    // the dead rows of the last posting go, so that the product and its floor each start on
    // tables as a vacuumed database holds them, whichever ran before
    if (c.isPostgres())
        c.execute(QStringLiteral("VACUUM JustInVouch, JustInVouchs, Qv_Subsidiary, Qv_Subsidiary_Item, Qv_Summary, Qv_Summary_Item"));
}

void preparePosting(EngineData &d) {
    db::ConnectionPtr conn = d.database->connection();
    auto &m = itemsway::Module();
    if (!m.Login) {
        // a day after every posting date of the demo, in its month
        const QDate latest = conn->scalar(QStringLiteral("SELECT MAX(d) FROM (SELECT MAX(dKeepDate) AS d FROM Qv_Subsidiary UNION ALL "
                                                         "SELECT MAX(dKeepDate) FROM Qv_EnSubsidiary) x")).toDate();
        const QDate day = latest.isValid() && latest.year() == kYear ? latest : QDate(kYear, 3, 2);
        m.Login = bench::logInDemo(conn, kYear, day);
        m.Conn = conn;
        conn->execute(QStringLiteral("UPDATE AccInformation SET cValue = ? WHERE cSysID = 'Qv' AND cName = 'cValueStyle'"), {QStringLiteral("按仓库核算")});
        // the bench's inventories count free item 1: a group per inventory and free item
        conn->execute(QStringLiteral("UPDATE Inventory SET bCheckFree1 = 1 WHERE cInvCode LIKE 'IB%'"));
    }
}

void Post(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = use(e, n);
    preparePosting(d);
    itemsway::ProjectAdjustVO vo;
    vo.setConn(d.database->connection());
    vo.setProperty("CurPeriod", itemsway::Module().Login->iMonth());
    vo.setProperty("CurPeriodYear", kYear);
    for (auto _ : state) {
        state.PauseTiming();
        unpost(*d.database->connection());
        vo.setCurID(QStringLiteral("IB-1"));
        vo.LoadData(5);
        state.ResumeTiming();
        if (!vo.Account()) state.SkipWithError(vo.ErrorMessage().toStdString().c_str());
    }
    state.counters["lines"] = n;
}

// The three documents of each voucher, as the window hands them to the view object.
std::vector<std::array<db::XmlDoc, 3>> saveDocuments(int n) {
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
    return docs;
}

QString saveVouchers(EngineData &d, const std::vector<std::array<db::XmlDoc, 3>> &docs) {
    for (const auto &[head, body, items] : docs) {
        itemsway::ProjectAdjustVO vo;
        vo.setConn(d.database->connection());
        vo.setHeadDom(head);
        vo.setBodyDom(body);
        vo.setRowIndex(QString());
        vo.setChirdDom(items);
        if (!vo.Save(QStringLiteral("2"))) return vo.ErrorMessage();
    }
    return {};
}

bool sameSavedRows(EngineData &d, int n, QString &prefix, QString &why);

// Both sides are timed only once the floor's rows were found equal to the product's.
bool savedRowsAgree(benchmark::State &state, EngineData &d, int n, QString &prefix) {
    QString why;
    if (sameSavedRows(d, n, prefix, why)) return true;
    state.SkipWithError(why.toStdString().c_str());
    for (auto _ : state) {}
    return false;
}

// Product: the view object saves each voucher from its three documents, one save each.
void SaveVouchers(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = useForSaving(e);
    db::Connection &c = *d.database->connection();
    QString prefix;
    if (!savedRowsAgree(state, d, n, prefix)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const auto docs = saveDocuments(n);
        state.ResumeTiming();
        const QString failed = saveVouchers(d, docs);
        state.PauseTiming();
        if (!failed.isEmpty()) state.SkipWithError(failed.toStdString().c_str());
        else if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM JustInVouchs WHERE cJVCode LIKE 'SB%'")).toInt() != n)
            state.SkipWithError("wrong line count");
        removeSaved(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

// A query's rows as sorted text, each cell named by its column, the columns in skip left out.
QStringList digestRows(db::Connection &c, const QString &sql, const QStringList &skip) {
    const db::Recordset rs = c.query(sql);
    QStringList rows;
    for (const auto &row : rs.rows()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (!skip.contains(rs.fieldName(i).toLower())) cells << rs.fieldName(i).toLower() + QLatin1Char('=') + row.value(i).toString();
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

// What the saves wrote, as sorted text without the generated head ids: heads, lines (each
// linked to its head or not), splits, and how far the voucher number's counter moved.
QString saveDigest(db::Connection &c, qlonglong counterBefore) {
    QStringList out;
    const auto add = [&](const QString &sql, const QStringList &skip) {
        const QStringList rows = digestRows(c, sql, skip);
        out << QString::number(rows.size()) << rows;
    };
    add(QStringLiteral("SELECT * FROM JustInVouch WHERE cJVCode LIKE 'SB%'"), {QStringLiteral("id")});
    add(QStringLiteral("SELECT L.*, CASE WHEN L.ID = H.ID THEN 1 ELSE 0 END AS linked FROM JustInVouchs L "
                       "LEFT JOIN JustInVouch H ON H.cJVCode = L.cJVCode WHERE L.cJVCode LIKE 'SB%'"),
        {QStringLiteral("id")});
    // a list of the lines, not a join: under statistics of nearly empty tables SQLite scanned every
    // split for each line
    add(QStringLiteral("SELECT T.* FROM Qv_JustInvouchs_Item T WHERE T.iJustAutoID IN (SELECT AutoID FROM JustInVouchs WHERE cJVCode LIKE 'SB%')"),
        {QStringLiteral("autoid")});
    out << QStringLiteral("counter +%1").arg(c.scalar(QStringLiteral("SELECT COALESCE(SUM(iLast), 0) FROM VoucherNumberCounter WHERE CardNumber = '0402'"))
                                                  .toLongLong() -
                                              counterBefore);
    return out.join(u'\n');
}

qlonglong counterSum(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COALESCE(SUM(iLast), 0) FROM VoucherNumberCounter WHERE CardNumber = '0402'")).toLongLong();
}

// The floor: the same heads, lines, splits and number counter by plain statements, each kept
// prepared, the line keys counted on from the largest as the save does. perVoucher commits each
// voucher as each save does; otherwise one transaction holds them all.
void plainSave(db::Connection &c, int n, const QString &prefix, bool perVoucher) {
    std::optional<db::Transaction> all;
    if (!perVoucher) all.emplace(c);
    db::Statement head(c, QStringLiteral("INSERT INTO JustInVouch (cJVCode, dJVDate, cVouchType, cBusType, cWhCode, cMaker, cSysBarCode, dnmaketime, bSale) "
                                         "VALUES (?, '2024-03-02', '21', '分项调整', '01', 'bench', ?, ?, 0) RETURNING ID"));
    db::Statement line(c, QStringLiteral("INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, iJVPrice) VALUES (?, ?, ?, ?, ?)"));
    db::Statement item(c, QStringLiteral("INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity) "
                                         "VALUES (?, ?, ?, ?, ?)"));
    db::Statement counter(c, QStringLiteral("UPDATE VoucherNumberCounter SET iLast = iLast + 1 WHERE CardNumber = '0402' AND cPrefix = ?"));
    const QVariant day = db::dateParam(itemsway::Module().Login->CurDate());
    qlonglong key = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM JustInVouchs")).toLongLong();
    for (int v = 0; v < n / kLinesPerVoucher; ++v) {
        std::optional<db::Transaction> one;
        if (perVoucher) one.emplace(c);
        const QString code = QStringLiteral("SB%1").arg(v, 5, 10, QLatin1Char('0'));
        counter.execute({prefix});
        const qlonglong id = head.scalar({code, QStringLiteral("||0402|") + code, day}).toLongLong();
        for (int l = 0; l < kLinesPerVoucher; ++l) {
            ++key;
            line.execute({key, id, code, saveInv(l), 10 + l % 31});
            item.execute({key, 9001, 9101, 7 + l % 31, 2});
            item.execute({key, 9002, 9102, 3, QVariant()});
        }
        if (one) one->commit();
    }
    if (all) all->commit();
}

// Once per database and size, untimed: the product's saves and the floor write the same rows.
// Gives the counter's prefix the saves number under, or the difference.
bool sameSavedRows(EngineData &d, int n, QString &prefix, QString &why) {
    static std::map<std::pair<const bench::BenchDatabase *, int>, std::pair<QString, QString>> checked;
    const auto key = std::make_pair(d.database.get(), n);
    if (const auto it = checked.find(key); it != checked.end()) {
        prefix = it->second.first;
        why = it->second.second;
        return why.isEmpty();
    }
    db::Connection &c = *d.database->connection();
    removeSaved(c);
    const db::Recordset before = c.query(QStringLiteral("SELECT cPrefix, iLast FROM VoucherNumberCounter WHERE CardNumber = '0402'"));
    qlonglong sum = counterSum(c);
    why = saveVouchers(d, saveDocuments(n));
    const QString product = saveDigest(c, sum);
    // statistics of tables holding saved vouchers, not of the nearly empty ones the set-up left
    c.execute(QStringLiteral("ANALYZE"));
    for (const auto &row : c.query(QStringLiteral("SELECT cPrefix, iLast FROM VoucherNumberCounter WHERE CardNumber = '0402'")).rows()) {
        bool same = false;
        for (const auto &old : before.rows()) same = same || (old.value(0) == row.value(0) && old.value(1) == row.value(1));
        if (!same) prefix = row.value(0).toString();
    }
    removeSaved(c);
    sum = counterSum(c);
    plainSave(c, n, prefix, true);
    const QString floor = saveDigest(c, sum);
    removeSaved(c);
    if (why.isEmpty() && product != floor) {
        const QStringList a = product.split(u'\n'), b = floor.split(u'\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                why = QStringLiteral("floor and product differ:\n product %1\n floor   %2").arg(a.value(i), b.value(i));
                break;
            }
    }
    checked[key] = {prefix, why};
    return why.isEmpty();
}

void plainSaveBench(benchmark::State &state, bench::Engine e, bool perVoucher) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = useForSaving(e);
    db::Connection &c = *d.database->connection();
    QString prefix;
    if (!savedRowsAgree(state, d, n, prefix)) return;
    for (auto _ : state) {
        plainSave(c, n, prefix, perVoucher);
        state.PauseTiming();
        removeSaved(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

// What the commits of the saves cost alone: one transaction per voucher writing one row (the
// save's lock row), committed as a save commits, with the connection's durability.
void VoucherCommits(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    db::Connection &c = *useForSaving(e).database->connection();
    for (auto _ : state) {
        for (int v = 0; v < n / kLinesPerVoucher; ++v) {
            db::Transaction tx(c);
            db::takeLockRow(c, QStringLiteral("bench.commit"));
            tx.commit();
        }
    }
    state.counters["lines"] = n;
}

void PlainSaveInserts(benchmark::State &state, bench::Engine e) { plainSaveBench(state, e, false); }
void PlainSaveInsertsPerVoucher(benchmark::State &state, bench::Engine e) { plainSaveBench(state, e, true); }

// ---- the posting's floor ----

// Everything one posting of IB-1 writes, as sorted text without the generated keys: ledger and
// item rows (an item row names its line), the summary rows of the bench's inventories with their
// item rows (named by the summary row's key), the head's version and the line marks.
QString postingDigest(db::Connection &c) {
    QStringList out;
    const auto add = [&](const QString &tag, const QString &sql, const QStringList &skip) {
        const QStringList rows = digestRows(c, sql, skip);
        out << tag + QStringLiteral(": %1 rows").arg(rows.size()) << rows;
    };
    add(QStringLiteral("ledger"), QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE cVouCode = 'IB-1' AND cVouType = '21'"), {QStringLiteral("autoid")});
    add(QStringLiteral("ledger items"),
        QStringLiteral("SELECT T.*, S.ID AS line FROM Qv_Subsidiary_Item T JOIN Qv_Subsidiary S ON S.AutoID = T.iSubID "
                       "WHERE S.cVouCode = 'IB-1' AND S.cVouType = '21'"),
        {QStringLiteral("autoid"), QStringLiteral("isubid")});
    add(QStringLiteral("summary"), QStringLiteral("SELECT * FROM Qv_Summary WHERE cInvCode LIKE 'IB%'"), {QStringLiteral("autoid")});
    add(QStringLiteral("summary items"),
        QStringLiteral("SELECT T.*, S.cInvCode AS inv, S.cWhCode AS wh, S.cFree1 AS f1, S.cBatchQv AS b FROM Qv_Summary_Item T "
                       "JOIN Qv_Summary S ON S.AutoID = T.iSumID WHERE S.cInvCode LIKE 'IB%'"),
        {QStringLiteral("autoid"), QStringLiteral("isumid")});
    add(QStringLiteral("marks"), QStringLiteral("SELECT AutoID, cbAccounter, dKeepDate FROM JustInVouchs WHERE cJVCode = 'IB-1'"), {});
    add(QStringLiteral("head"), QStringLiteral("SELECT zkts FROM JustInVouch WHERE cJVCode = 'IB-1'"), {});
    return out.join(u'\n');
}

// The floor's statements: the product's rows and changes under the bench's basis (by warehouse)
// with every guard, look-up of the basis and check of what was written left out. The summary
// target of each group is found once, into a work table, as the product does: the change and
// the insert both need it, and the insert must not see the rows the change just matched.
void postFloor(db::Connection &c, const host::HostLogin &l) {
    const QVariant day = db::dateParam(l.CurDate());
    const int year = l.iYear(), month = l.iMonth();
    const QString user = l.cUserName();
    QString frees, lineFrees, groupFrees, counted, countedGroup, target;
    for (int k = 1; k <= 10; ++k) {
        frees += QStringLiteral(", cFree%1").arg(k);
        lineFrees += QStringLiteral(", L.cFree%1").arg(k);
        groupFrees += QStringLiteral(", G.cFree%1").arg(k);
        counted += QStringLiteral(", CAST(CASE WHEN I.bCheckFree%1 = 1 THEN COALESCE(L.cFree%1, '') ELSE '' END AS VARCHAR(120)) AS cFree%1").arg(k);
        countedGroup += QStringLiteral(", CASE WHEN I.bCheckFree%1 = 1 THEN COALESCE(L.cFree%1, '') ELSE '' END").arg(k);
        target += k == 1 ? QStringLiteral(" AND CAST(COALESCE(S.cFree1, '') AS VARCHAR(120)) = G.cFree1")
                         : QStringLiteral(" AND COALESCE(S.cFree%1, '') = G.cFree%1").arg(k);
    }
    counted += QStringLiteral(", CAST(CASE WHEN I.bCheckBatch = 1 THEN COALESCE(L.cJVBatch, '') ELSE '' END AS VARCHAR(60)) AS cBatchQv");
    countedGroup += QStringLiteral(", CASE WHEN I.bCheckBatch = 1 THEN COALESCE(L.cJVBatch, '') ELSE '' END");
    target = QStringLiteral("SELECT MIN(S.AutoID) FROM Qv_Summary S WHERE S.iYear = ? AND S.iMonth = ? AND COALESCE(S.iDirect, 0) = 0 "
                            "AND S.cInvCode = G.cInvCode AND COALESCE(S.cWhCode, '') = COALESCE(G.cWhCode, '')") +
             target + QStringLiteral(" AND COALESCE(S.cBatchQv, '') = G.cBatchQv");
    const QString amounts = QStringLiteral("FloorPostA"), items = QStringLiteral("FloorPostI");

    db::Transaction tx(c);
    c.execute(QStringLiteral("UPDATE JustInVouch SET zkts = zkts + 1 WHERE cJVCode = 'IB-1'"));
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouType, bMoneyFlag, cInvCode, iAOutPrice, cWhCode, dVouDate, cBusType, cVouCode, "
                             "iPZID, ID, JustID, bFlag, bSale, cMemo, dKeepDate, iMonth, cAccounter, cMaker%1, iYear, cRdCode, cBatchQv) "
                             "SELECT 0, '21', 1, L.cInvCode, L.iJVPrice, H.cWhCode, H.dJVDate, H.cBusType, H.cJVCode, H.ID, L.AutoID, L.AutoID, 0, 0, "
                             "H.cJVMemo, ?, ?, ?, ?%2, ?, H.cRdCode, L.cJVBatch FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode "
                             "WHERE H.cJVCode = 'IB-1'")
                  .arg(frees, lineFrees),
              {day, month, user, user, year});
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, iItemOutQuantity, iItemOutPrice, bRdFlag, iMonth, iYear) "
                             "SELECT T.iItemDetailID, T.iItemID, S.AutoID, T.iquantity, T.iPrice, 0, ?, ? FROM JustInVouchs L "
                             "JOIN Qv_JustInvouchs_Item T ON T.iJustAutoID = L.AutoID JOIN Qv_Subsidiary S ON S.cVouCode = L.cJVCode "
                             "AND S.cVouType = '21' AND S.ID = L.AutoID WHERE L.cJVCode = 'IB-1' AND S.iYear = ? AND S.iMonth = ?"),
              {month, year, year, month});
    db::createTemporaryTableAs(c, amounts,
                               QStringLiteral("SELECT G.*, (%1) AS TargetID FROM (SELECT L.cInvCode AS cInvCode, H.cWhCode AS cWhCode%2, "
                                              "SUM(COALESCE(L.iJVPrice, 0)) AS iPrice FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode "
                                              "LEFT JOIN Inventory I ON I.cInvCode = L.cInvCode WHERE H.cJVCode = 'IB-1' GROUP BY L.cInvCode, H.cWhCode%3) G")
                                   .arg(target, counted, countedGroup),
                               {year, month});
    c.execute(QStringLiteral("UPDATE Qv_Summary SET iOMoney = COALESCE(iOMoney, 0) + G.p, iMoney = COALESCE(iMoney, 0) - G.p "
                             "FROM (SELECT TargetID, SUM(iPrice) AS p FROM %1 WHERE TargetID IS NOT NULL GROUP BY TargetID) G "
                             "WHERE G.TargetID = Qv_Summary.AutoID")
                  .arg(amounts));
    c.execute(QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iIDif, iODif, iDif, "
                             "iDirect%1, bManual, iYear, cBatchQv) SELECT G.cWhCode, G.cInvCode, ?, 0, 0, 0, 0, G.iPrice, -G.iPrice, 0, 0, 0, 0%2, 0, ?, "
                             "G.cBatchQv FROM %3 G WHERE G.TargetID IS NULL")
                  .arg(frees, groupFrees, amounts),
              {month, year});
    db::dropTemporaryTable(c, amounts);
    db::createTemporaryTableAs(
        c, items,
        QStringLiteral("SELECT G.*, (%1) AS SumID, CAST(NULL AS BIGINT) AS ItemTargetID FROM "
                       "(SELECT T.iItemDetailID, T.iItemID, SUM(COALESCE(T.iPrice, 0)) AS iPrice, SUM(COALESCE(T.iquantity, 0)) AS iquantity, "
                       "L.cInvCode AS cInvCode, H.cWhCode AS cWhCode%2 FROM JustInVouch H JOIN JustInVouchs L ON L.cJVCode = H.cJVCode "
                       "JOIN Qv_JustInvouchs_Item T ON T.iJustAutoID = L.AutoID JOIN Inventory I ON I.cInvCode = L.cInvCode "
                       "WHERE H.cJVCode = 'IB-1' GROUP BY T.iItemDetailID, T.iItemID, L.cInvCode, H.cWhCode%3) G")
            .arg(target, counted, countedGroup),
        {year, month});
    c.execute(QStringLiteral("UPDATE %1 SET ItemTargetID = (SELECT MIN(Q.AutoID) FROM Qv_Summary_Item Q WHERE Q.iSumID = %1.SumID "
                             "AND Q.iItemDetailID = %1.iItemDetailID AND Q.iItemID = %1.iItemID AND Q.iYear = ? AND Q.iMonth = ?) "
                             "WHERE SumID IS NOT NULL")
                  .arg(items),
              {year, month});
    c.execute(QStringLiteral("UPDATE Qv_Summary_Item SET iOMoney = COALESCE(iOMoney, 0) + G.p, iMoney = COALESCE(iMoney, 0) - G.p, "
                             "iONum = COALESCE(iONum, 0) + G.q, iNum = COALESCE(iNum, 0) - G.q FROM (SELECT ItemTargetID, SUM(iPrice) AS p, "
                             "SUM(iquantity) AS q FROM %1 WHERE ItemTargetID IS NOT NULL GROUP BY ItemTargetID) G WHERE G.ItemTargetID = Qv_Summary_Item.AutoID")
                  .arg(items));
    c.execute(QStringLiteral("INSERT INTO Qv_Summary_Item (iSumID, iItemDetailID, iItemID, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iMonth, iYear) "
                             "SELECT SumID, iItemDetailID, iItemID, 0, SUM(iquantity), -SUM(iquantity), 0, SUM(iPrice), -SUM(iPrice), ?, ? "
                             "FROM %1 WHERE ItemTargetID IS NULL AND SumID IS NOT NULL GROUP BY SumID, iItemDetailID, iItemID")
                  .arg(items),
              {month, year});
    db::dropTemporaryTable(c, items);
    c.execute(QStringLiteral("UPDATE JustInVouchs SET cbAccounter = ?, dKeepDate = ? WHERE cJVCode = 'IB-1'"), {user, day});
    tx.commit();
}

// Once per engine and size, untimed: the product's posting and the floor's write the same rows.
bool sameRowsAsTheProduct(EngineData &d, QString &why) {
    static std::map<std::pair<const bench::BenchDatabase *, int>, QString> checked;
    const auto key = std::make_pair(d.database.get(), d.lines);
    if (const auto it = checked.find(key); it != checked.end()) {
        why = it->second;
        return why.isEmpty();
    }
    db::Connection &c = *d.database->connection();
    itemsway::ProjectAdjustVO vo;
    vo.setConn(d.database->connection());
    vo.setProperty("CurPeriod", itemsway::Module().Login->iMonth());
    vo.setProperty("CurPeriodYear", kYear);
    unpost(c);
    vo.setCurID(QStringLiteral("IB-1"));
    vo.LoadData(5);
    QString product, floor;
    if (!vo.Account()) why = QStringLiteral("the product's posting failed: ") + vo.ErrorMessage();
    else product = postingDigest(c);
    unpost(c);
    // the version the product raised stays raised: the floor starts from the same one
    c.execute(QStringLiteral("UPDATE JustInVouch SET zkts = zkts - 1 WHERE cJVCode = 'IB-1'"));
    postFloor(c, *itemsway::Module().Login);
    floor = postingDigest(c);
    if (why.isEmpty() && product != floor) {
        const QStringList a = product.split(u'\n'), b = floor.split(u'\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                why = QStringLiteral("floor and product differ:\n product %1\n floor   %2").arg(a.value(i), b.value(i));
                break;
            }
    }
    if (why.isEmpty() && !product.contains(QStringLiteral("ledger: %1 rows").arg(d.lines))) why = QStringLiteral("no ledger row per line");
    checked[key] = why;
    return why.isEmpty();
}

void PostFloor(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = use(e, n);
    preparePosting(d);
    db::Connection &c = *d.database->connection();
    QString why;
    if (!sameRowsAsTheProduct(d, why)) {
        state.SkipWithError(why.toStdString().c_str());
        for (auto _ : state) {}
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        unpost(c);
        state.ResumeTiming();
        postFloor(c, *itemsway::Module().Login);
    }
    state.counters["lines"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BareQueries", BareQueries}, {"LoadDocuments", LoadDocuments}, {"PostFloor", PostFloor}, {"Post", Post}},
                        {10000, 20000}, 5, true);
    bench::registerEach(e, {{"PlainSaveInserts", PlainSaveInserts}, {"PlainSaveInsertsPerVoucher", PlainSaveInsertsPerVoucher}, {"SaveVouchers", SaveVouchers},
                                {"VoucherCommits", VoucherCommits}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // the connections go while the SQL driver registry still exists: the session's hold and the
    // module's first, so that the statements kept prepared on them go with them
    itemsway::Module() = {};
    ledgerwick::ResetSession();
    data().clear();
    return 0;
}

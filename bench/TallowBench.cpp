// A price-adjustment voucher of 10,000 and 20,000 lines: the service's documents by number
// (GetDBDom, called by name as the voucher form calls it) against the bare body query, and
// saving a new voucher of that many lines (validation included) against plain inserts of the
// same head and lines in one transaction; a batch fill by rate of 10,000 and 20,000 stocked items
// against a plain-SQL statement writing the same lines into a table, read back; posting a voucher
// of 10,000 and 20,000 lines against plain SQL writing the same rows; importing 10,000 and 20,000
// price-adjustment entries from XML (100 a voucher, saved, not posted) through the import class
// against plain SQL writing the same heads and lines in one transaction (checked to agree first).
#include "BenchDb.h"
#include "BenchRegister.h"

#include "common/Session.h"
#include "db/Upsert.h"
#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "voucherform/CommonPublic.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <map>
#include <utility>

namespace {

// Times the voucher service's reading, saving, batch filling, posting and importing, each beside a
// plain-SQL counterpart. use() gives an engine its database, service, login and test voucher, and
// useItems() and usePosting() build on it. Before a writing pair is timed, both sides run once on
// the same data and their results are compared as text; a mismatch skips both benchmarks of the
// pair. Fixtures and check results are kept in static maps keyed by engine, or by engine and size,
// so each is made once, and main clears the fixtures before it returns.
constexpr int kYear = 2024;

// Members are destroyed in reverse order, so the login and the service go before the database they
// work on.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::unique_ptr<QObject> service;
    host::CommonLoginPtr login;
    // Line count of the voucher now stored; -1 matches no size, so the first use() builds one.
    int lines = -1;
};

// A map keeps its nodes in place, so a reference to one engine's entry stays good while another
// engine's is added. main empties it by hand, ahead of static destruction.
std::map<bench::Engine, EngineData> &data() {
    static std::map<bench::Engine, EngineData> d;
    return d;
}

// Marks the months before the given one with 1 and the rest of the year with 0. For month 3,
// periods 1 and 2 get 1 and 3 to 12 get 0. Both values are written, so the month can move back as
// well as forward.
void setCostingMonth(db::Connection &c, int month) {
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = CASE WHEN iPeriod < ? THEN 1 ELSE 0 END WHERE iYear = ?"), {month, kYear});
}

// One voucher whose lines run over 200 items of the two price-valued warehouses, the costing
// month set to month: the import works in its own month, the others in March, in any order.
EngineData &use(bench::Engine e, int lines, int month = 3) {
    EngineData &d = data()[e];
    // Made once per engine; later calls change the voucher or the month and keep the database,
    // service and login.
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear);
        d.service = host::ComponentFactory::instance().createLoaded(QStringLiteral("Tallowin.clsTallow"));
        d.login = std::make_shared<host::CommonLogin>(bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 3, 2)));
    }
    // The rebuild is skipped while the size stays the same. When it does run it deletes every
    // voucher, including the "TP-1" of usePosting, which notices the loss by its line count and
    // builds it again.
    if (d.lines != lines) {
        db::Connection &c = *d.database->connection();
        db::Transaction tx(c);
        c.execute(QStringLiteral("DELETE FROM CostJustVouchs"));
        c.execute(QStringLiteral("DELETE FROM CostJustVouch"));
        // The items outlive a change of size, so they are inserted when none is there yet and then
        // reused by each later voucher.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE cInvCode LIKE 'TB%'")).toInt() == 0) {
            db::Statement inv(c, QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvStd, cValueType) VALUES (?, ?, ?, ?)"));
            for (int i = 0; i < 200; ++i)
                inv.execute({QStringLiteral("TB%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("存货%1").arg(i), QStringLiteral("规格%1").arg(i % 17),
                             QStringLiteral("计划价法")});
            // 2.5 is the price before adjustment that the voucher lines below repeat as iCJVBCost.
            c.execute(QStringLiteral("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) "
                                     "SELECT 'tb-' || cInvCode, cInvCode, 2.5 FROM Inventory WHERE cInvCode LIKE 'TB%'"));
        }
        c.execute(QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate, cMaker, VT_ID, VouchType) "
                                 "VALUES (1, 'TB-1', '2024-03-02', 'bench', 5101, '22')"));
        db::Statement line(c, QStringLiteral("INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, cFree1, iNum, iCJVBCost, iCJVACost, iPrice) "
                                             "VALUES (1, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < lines; ++i)
            line.execute({i % 2 ? QStringLiteral("06") : QStringLiteral("07"), QStringLiteral("TB%1").arg(i % 200, 4, 10, QLatin1Char('0')),
                          QStringLiteral("F%1").arg(i / 200), 10 + i % 31, 2.5, 2.75, (10 + i % 31) * 0.25});
        tx.commit();
        // Runs after the commit, over the final rows, so that the timed queries are planned for
        // the new size.
        c.execute(QStringLiteral("ANALYZE"));
        d.lines = lines;
    }
    // Set on each call, even when nothing was rebuilt, because the import may have moved the month
    // for the same engine.
    setCostingMonth(*d.database->connection(), month);
    return d;
}

// The body query's rows read as the product reads them, from the engine's own cursor (SQLite)
// or libpq's result (PostgreSQL), each value touched once, with no QVariant between.
void BareBodyQuery(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    db::Connection &c = *use(e, n).database->connection();
    // Prepared once, outside the loop, so the iterations time running and reading it.
    db::Statement st(c, QStringLiteral("SELECT * FROM V_Qv_CostJustVouchB WHERE ID = ? ORDER BY AutoID"));
    for (auto _ : state) {
        int rows = 0, fields = 0;
        qint64 bytes = 0;
        double sum = 0;
        // The first callback stores the column count that the row callback loops over. A false
        // result means that the engine is not SQLite, and the libpq path below does the reading.
        const bool sqlite = st.eachSqliteRow({1}, [&](const QStringList &names) { fields = int(names.size()); }, [&](sqlite3_stmt *row) {
            ++rows;
            for (int f = 0; f < fields; ++f) {
                switch (sqlite3_column_type(row, f)) {
                case SQLITE_NULL: break;
                case SQLITE_INTEGER: sum += double(sqlite3_column_int64(row, f)); break;
                case SQLITE_FLOAT: sum += sqlite3_column_double(row, f); break;
                default:
                    // The text is fetched before its length, because sqlite3_column_bytes then
                    // reports the size of that UTF-8 form.
                    sqlite3_column_text(row, f);
                    bytes += sqlite3_column_bytes(row, f);
                }
            }
        });
        // The same walk over a libpq result. Lengths are summed, and the first byte of each value
        // is looked at so that the data itself is touched. An empty value is fine here, since
        // libpq ends every value with a zero byte.
        if (!sqlite)
            st.eachPgRow({1}, [&](const QStringList &names, const QVector<unsigned> &) { fields = int(names.size()); },
                         [&](const pg_result *res, int r, const std::function<QVariant(int)> &) {
                             ++rows;
                             for (int f = 0; f < fields; ++f)
                                 if (!PQgetisnull(res, r, f)) bytes += PQgetlength(res, r, f) + (PQgetvalue(res, r, f)[0] == '-');
                         });
        if (rows != n) state.SkipWithError("wrong line count");
        // Keeps the compiler from dropping the reads whose results nobody else uses.
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = n;
}

void GetDBDom(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    EngineData &d = use(e, n);
    const db::ConnectionPtr conn = d.database->connection();
    for (auto _ : state) {
        // The service takes its arguments by position: voucher type, head document, body document,
        // voucher code, connection. The list is built anew in each iteration, so no call meets the
        // documents of the one before. Position 2 is read back afterwards for the line count.
        QVariantList args{QStringLiteral("22"), QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(db::newXmlDoc()), QString(),
                          QVariant::fromValue(conn)};
        host::ComponentFactory::invoke(d.service.get(), QStringLiteral("GetDBDom"), args);
        if (db::dataRows(args[2].value<db::XmlDoc>()).size() != static_cast<size_t>(n)) state.SkipWithError("wrong line count");
    }
    state.counters["lines"] = n;
}

// The documents of a new voucher holding the lines of voucher 1 (as the form would hand them in).
std::pair<db::XmlDoc, db::XmlDoc> newVoucherDocs(db::Connection &c) {
    // The head comes from a query without a table. ID is null because the voucher has no key yet,
    // and the casts give the null columns a type.
    const db::XmlDoc head = db::recordsetToDom(c.query(QStringLiteral(
        "SELECT CAST(NULL AS INTEGER) AS ID, 'TB-NEW' AS cCode, '2024-03-02' AS dCJVDate, 'bench' AS cMaker, 5101 AS VT_ID, "
        "CAST(NULL AS VARCHAR(10)) AS cMemo, 'A' AS editprop")));
    // The free items are not selected, although voucher 1 has them. The floor leaves them out too,
    // so both sides store the same columns.
    const db::XmlDoc body = db::recordsetToDom(c.query(QStringLiteral(
        "SELECT cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iCJVPrice, bRandom, 'A' AS editprop "
        "FROM V_Qv_CostJustVouchB WHERE ID = 1 ORDER BY AutoID")));
    return {head, body};
}

// The lines go first, because they are found through the head's code; with the head gone they
// could no longer be reached. Used after checks and after timed runs, so that "TB-NEW" is free
// again.
void removeVoucher(db::Connection &c, const QString &code) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM CostJustVouchs WHERE ID IN (SELECT ID FROM CostJustVouch WHERE cCode = ?)"), {code});
    c.execute(QStringLiteral("DELETE FROM CostJustVouch WHERE cCode = ?"), {code});
    tx.commit();
}

// Every stored value of the new voucher "TB-NEW", its keys aside: the head and the lines in order.
QString savedDigest(db::Connection &c) {
    QStringList out;
    auto add = [&](const db::Recordset &rs) {
        for (int r = 0; r < rs.RecordCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) {
                const QString name = rs.fieldNames().at(f).toLower();
                // Two saves of the same voucher get different keys, so comparing them would report
                // a difference each time.
                if (name == QLatin1String("autoid") || name == QLatin1String("id")) continue;
                const QVariant v = rs.at(r, f);
                // A null is written out as a word, so it can't be taken for an empty string.
                out << name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : v.toString());
            }
    };
    add(c.query(QStringLiteral("SELECT * FROM CostJustVouch WHERE cCode = 'TB-NEW'")));
    // The insertion order stands in for the line order, which makes a changed order show up as a
    // difference too.
    add(c.query(QStringLiteral("SELECT L.* FROM CostJustVouchs L JOIN CostJustVouch H ON H.ID = L.ID WHERE H.cCode = 'TB-NEW' ORDER BY L.AutoID")));
    // The control character 0x1f parts the values, and saveFloorDiffers splits on the same one to
    // show single differences.
    return out.join(QChar(0x1f));
}

// The floor: the same head and lines by plain inserts in one transaction, the lines by one
// reused prepared statement naming the columns the lines give (the free items stay NULL).
void plainInserts(db::Connection &c, const db::Recordset &lines) {
    db::Transaction tx(c);
    // ID has to equal AutoID, which is known only once the row is in. The head therefore goes in
    // with ID 0, and the update that follows sets it.
    const qint64 id = c.insertReturningId(
        QStringLiteral("INSERT INTO CostJustVouch (dCJVDate, iCJVBCost, iCJVACost, cCode, ID, cMaker, VT_ID, VouchType, cSysBarCode, zkts) "
                       "VALUES (?, 0, 0, ?, 0, ?, ?, '22', ?, 2) RETURNING AutoID"),
        {QStringLiteral("2024-03-02"), QStringLiteral("TB-NEW"), QStringLiteral("bench"), 5101, QStringLiteral("||qv51|TB-NEW")});
    c.execute(QStringLiteral("UPDATE CostJustVouch SET ID = AutoID WHERE AutoID = ?"), {id});
    db::Statement insert(c, QStringLiteral("INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, "
                                           "iPrice, bRandom) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The values are taken by position, so the columns of floorLines and of this insert must stay
    // in the same order.
    for (const auto &row : lines.rows()) insert.execute({id, row[0], row[1], row[2], row[3], row[4], row[5], row[6]});
    tx.commit();
}

// Reads the lines of voucher 1 as the source for plainInserts. PlainInserts calls it before its
// loop, so this read is not part of the time.
db::Recordset floorLines(db::Connection &c) {
    return c.query(QStringLiteral("SELECT cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom "
                                  "FROM CostJustVouchs WHERE ID = 1 ORDER BY AutoID"));
}

// Returns an empty string on success, otherwise the message found at position 3 or "not saved" if
// there is none. Save gets copies of both documents, so the caller can hand in the same originals
// again in the next iteration. Making the copies is part of the timed work.
QString saveNew(EngineData &d, const db::ConnectionPtr &conn, const db::XmlDoc &head, const db::XmlDoc &body) {
    QVariantList args{QVariant::fromValue(db::copyXmlDoc(head)), QVariant::fromValue(db::copyXmlDoc(body)), 2, QString(),
                      QVariant::fromValue(conn), false, QVariant::fromValue(d.login)};
    const bool saved = host::ComponentFactory::invoke(d.service.get(), QStringLiteral("Save"), args).toBool();
    return saved ? QString() : (args[3].toString().isEmpty() ? QStringLiteral("not saved") : args[3].toString());
}

// Once a size and engine, before any timing: the floor must store what Save stores.
QString saveFloorDiffers(bench::Engine e, int n) {
    static std::map<std::pair<bench::Engine, int>, QString> checked;
    const auto key = std::pair{e, n};
    // PlainInserts and SaveNew ask for the same check; the second one gets the stored answer, be
    // it a failure or an empty string.
    if (auto it = checked.find(key); it != checked.end()) return it->second;
    EngineData &d = use(e, n);
    const db::ConnectionPtr conn = d.database->connection();
    const auto [head, body] = newVoucherDocs(*conn);
    QString error = saveNew(d, conn, head, body);
    const QString product = savedDigest(*conn);
    // Both sides write the code "TB-NEW", so the product's voucher must be gone before the floor
    // stores its own. Otherwise the second digest would hold both.
    removeVoucher(*conn, QStringLiteral("TB-NEW"));
    plainInserts(*conn, floorLines(*conn));
    const QString floor = savedDigest(*conn);
    removeVoucher(*conn, QStringLiteral("TB-NEW"));
    if (error.isEmpty() && product != floor) {
        const QStringList p = product.split(QChar(0x1f)), f = floor.split(QChar(0x1f));
        QStringList diff;
        // Lists at most eight differing values. QStringList::value gives an empty string past the
        // end, so digests of unequal length can be compared this way.
        for (int i = 0; i < std::max(p.size(), f.size()) && diff.size() < 8; ++i)
            if (p.value(i) != f.value(i)) diff << p.value(i) + QStringLiteral(" / ") + f.value(i);
        error = QStringLiteral("the floor stores other values than Save (product / floor): ") + diff.join(QStringLiteral(", "));
    }
    return checked[key] = error;
}

// Times the floor of saving a new voucher. The check comes first and skips the benchmark when Save
// stores something else, so no time is reported for unequal work. Removing the voucher after each
// run is left out of the time.
void PlainInserts(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = saveFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    db::Connection &c = *use(e, n).database->connection();
    const db::Recordset lines = floorLines(c);
    for (auto _ : state) {
        plainInserts(c, lines);
        state.PauseTiming();
        removeVoucher(c, QStringLiteral("TB-NEW"));
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

// Times Save on the documents of a new voucher. They are built once before the loop; saveNew
// copies them for each run. A failed save ends the loop with its message, and a good one is
// removed with the clock stopped.
void SaveNew(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = saveFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    EngineData &d = use(e, n);
    const db::ConnectionPtr conn = d.database->connection();
    const auto [head, body] = newVoucherDocs(*conn);
    for (auto _ : state) {
        const QString error = saveNew(d, conn, head, body);
        state.PauseTiming();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        removeVoucher(*conn, QStringLiteral("TB-NEW"));
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
}

// 20,000 planned-price items "BB00000"..., each priced and stocked in one of the two
// price-valued warehouses; a size takes the first n of them by a code range.
// The items and their stock, in the costing month given.
EngineData &useItems(bench::Engine e, int month = 3) {
    // The size is fixed at 10,000 because the items don't depend on voucher 1. A varying size
    // would rebuild that voucher, and delete the posting one, on each change.
    EngineData &d = use(e, 10000, month);
    db::Connection &c = *d.database->connection();
    // All 20,000 items are made at once and stay, whatever size is asked for first.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE cInvCode LIKE 'BB%'")).toInt() == 0) {
        db::Transaction tx(c);
        db::Statement inv(c, QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvStd, cValueType) VALUES (?, ?, ?, ?)"));
        db::Statement stock(c, QStringLiteral("INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, iYear, iMonth, cVouType, bRdFlag, iAInQuantity, "
                                              "iAInPrice) VALUES (?, ?, 2024, 1, '10', 1, ?, ?)"));
        // Item 33 becomes BB00033 in warehouse 06 with quantity 10 + 33 % 31 = 12 and amount 12 *
        // 2.5 = 30. The stock is thus valued at the archive price of 2.5, and each item lies in a
        // single warehouse, so n items give n lines in a fill, a posting or an import.
        for (int i = 0; i < 20000; ++i) {
            const QString code = QStringLiteral("BB%1").arg(i, 5, 10, QLatin1Char('0'));
            inv.execute({code, QStringLiteral("批量%1").arg(i), QStringLiteral("规格%1").arg(i % 17), QStringLiteral("计划价法")});
            stock.execute({i % 2 ? QStringLiteral("06") : QStringLiteral("07"), code, 10 + i % 31, (10 + i % 31) * 2.5});
        }
        c.execute(QStringLiteral("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) "
                                 "SELECT 'bb-' || cInvCode, cInvCode, 2.5 FROM Inventory WHERE cInvCode LIKE 'BB%'"));
        tx.commit();
        c.execute(QStringLiteral("ANALYZE"));
    }
    return d;
}

// For 10,000 this is BB09999. The padding to five digits makes text order agree with number order,
// so the range from BB00000 to this code holds exactly n items.
QString lastCode(int n) { return QStringLiteral("BB%1").arg(n - 1, 5, 10, QLatin1Char('0')); }

// A value as both engines and both writers give it: numbers to six places, dates as days.
QString normalised(const QVariant &v) {
    if (v.isNull()) return QStringLiteral("null");
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
    // "2.5" and "2.5000" both become "2.500000", so the number of decimals an engine prints
    // doesn't count as a difference. "0.25" is still a number, since its second character is not a
    // digit, while "06" and text such as "BB00001" are returned as they are.
    bool ok = false;
    const QString t = v.toString();
    const double d = t.toDouble(&ok);
    // a code such as "06" stays text
    const bool code = t.size() > 1 && t.at(0) == QLatin1Char('0') && t.at(1).isDigit();
    return ok && !code ? QString::number(d, 'f', 6) : t;
}

// Every value of the rows a query returns, their serial keys aside.
QStringList rowsDigest(const db::Recordset &rs, const QString &label) {
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < rs.fieldCount(); ++f) {
            // Lower case makes column names comparable where one side keeps the case of the
            // declaration and the other folds it.
            const QString name = rs.fieldNames().at(f).toLower();
            // Unlike savedDigest, this leaves ID in the comparison. The posting check can afford
            // that, because both of its sides work on the same stored voucher.
            if (name == QLatin1String("autoid")) continue;
            row << name + QLatin1Char('=') + normalised(rs.at(r, f));
        }
        // The label tells which table a row came from; digestDifference cuts it off again at the
        // colon.
        out << label + QLatin1Char(':') + row.join(QLatin1Char(','));
    }
    return out;
}

// The first differences of two digests, for the message of a floor that writes other rows.
QString digestDifference(const QStringList &product, const QStringList &floor) {
    // Reports at most four findings, a differing row count being the first of them. For a
    // differing row it gives the index, the label and just those cells that differ, product before
    // floor. Missing rows and cells are compared as empty strings.
    QStringList diff;
    if (product.size() != floor.size()) diff << QStringLiteral("%1 rows against %2").arg(product.size()).arg(floor.size());
    for (int i = 0; i < std::max(product.size(), floor.size()) && diff.size() < 4; ++i)
        if (product.value(i) != floor.value(i)) {
            const QStringList p = product.value(i).split(QLatin1Char(',')), f = floor.value(i).split(QLatin1Char(','));
            QStringList cells;
            for (int k = 0; k < std::max(p.size(), f.size()); ++k)
                if (p.value(k) != f.value(k)) cells << p.value(k) + QStringLiteral(" / ") + f.value(k);
            diff << QString::number(i) + QLatin1Char(' ') + product.value(i).section(QLatin1Char(':'), 0, 0) + QLatin1Char(' ') + cells.join(QStringLiteral("; "));
        }
    return diff.join(QStringLiteral(" | "));
}

// The lines of a batch fill by rate 1.1 in plain SQL: each stocked (or else assigned) price-valued
// warehouse's stock of every priced item in the code range not closed this month, with the
// archive's price before and after, written into a table and read back in the fill's order.
void batchFloor(db::Connection &c, int n) {
    // Three lists over the ten free items: masked names the expressions for the inner select,
    // maskedGroup repeats them without names for GROUP BY, and frees picks the named columns in
    // the outer select. The first two must hold the same expression, or the grouping would not fit
    // the select.
    QString masked, maskedGroup, frees;
    for (int k = 1; k <= 10; ++k) {
        // A free item counts only if the item's flag for it is 1. Otherwise it is blanked, so that
        // rows differing in an unused free item fall into one group.
        const QString used = QStringLiteral("CASE WHEN i.bCheckFree%1 = 1 THEN COALESCE(f.cFree%1, '') ELSE '' END").arg(k);
        masked += QStringLiteral(", %1 AS cFree%2").arg(used).arg(k);
        maskedGroup += QStringLiteral(", ") + used;
        frees += QStringLiteral(", g.cFree%1").arg(k);
    }
    const QString priced = QStringLiteral("(SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN ('计划价法', '售价法'))");
    c.execute(QStringLiteral("DROP TABLE IF EXISTS bench_batch_floor"));
    // Item 0 has quantity 10 and amount 25: the new price is 2.5 * 1.1 = 2.75, the new amount 27.5
    // and the adjustment 2.5. The stock conditions stand in the join's ON part, so an item without
    // stock keeps a row. It then takes its assigned warehouse, or failing that the lowest
    // price-valued one, and bRandom 1. The four-argument arg() fills all markers in one pass, so
    // inserted text is not searched for markers again.
    c.executeUtility(
        QStringLiteral("CREATE TABLE bench_batch_floor AS SELECT CAST(NULL AS INTEGER) AS AutoID, -1 AS ID, CAST(NULL AS VARCHAR(30)) AS cBVenCode, "
                       "g.cUnitCode, w.cWhName, g.cInvCode, g.cInvName, g.cInvStd, g.cInvAddCode%1, 0 AS iperiod, g.iCJVBCost, g.iCJVACost, "
                       "g.iNum, g.iCJVBPrice, round(g.iNum * g.iCJVACost, 2) AS iCJVAPrice, "
                       "round(round(g.iNum * g.iCJVACost, 2) - g.iCJVBPrice, 2) AS iCJVPrice, g.bRandom, 'A' AS editprop "
                       "FROM (SELECT f.cInvCode, i.cInvName, i.cInvStd, i.cInvAddCode%2, "
                       "COALESCE(s.cWhCode, (SELECT MAX(cwhcode) FROM whinvcontrapose WHERE cinvcode = f.cInvCode), "
                       "(SELECT MIN(cWhCode) FROM Warehouse WHERE cWhCode IN %3)) AS cUnitCode, "
                       "CASE WHEN s.cWhCode IS NULL THEN 1 ELSE 0 END AS bRandom, f.fInvRCost AS iCJVBCost, "
                       "round(round(f.fInvRCost * 1.1, 4), 4) AS iCJVACost, "
                       "round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), 2) AS iNum, "
                       "round(SUM(round(COALESCE(s.iAInPrice, 0), 2)) - SUM(round(COALESCE(s.iAOutPrice, 0), 2)), 2) AS iCJVBPrice "
                       "FROM InvCheckFree f JOIN Inventory i ON i.cInvCode = f.cInvCode "
                       "LEFT JOIN Qv_Subsidiary s ON s.cInvCode = f.cInvCode AND s.iYear = 2024 AND s.cVouType <> '33' "
                       "AND COALESCE(s.cBusType, '') NOT IN ('直运销售', '直运采购') AND s.cWhCode IN %3 "
                       "WHERE f.cInvCode >= ? AND f.cInvCode <= ? AND f.fInvRCost IS NOT NULL AND i.bService = 0 AND i.bInvType = 0 "
                       "AND COALESCE(i.bPTOModel, 0) = 0 AND NOT EXISTS (SELECT 1 FROM Qv_Summary m WHERE m.iYear = 2024 AND m.iMonth = 3 "
                       "AND m.cInvCode = f.cInvCode AND m.iPeriod = 1 AND COALESCE(m.iDirect, 0) = 0 AND m.cWhCode IN %3) "
                       "GROUP BY f.cInvCode, i.cInvName, i.cInvStd, i.cInvAddCode%4, s.cWhCode, f.fInvRCost) g "
                       "LEFT JOIN Warehouse w ON w.cWhCode = g.cUnitCode")
            .arg(frees, masked, priced, maskedGroup),
        {QStringLiteral("BB00000"), lastCode(n)});
}

// Read back as the fill reads its lines, into a document.
db::XmlDoc batchFloorLines(db::Connection &c) {
    // The rows are compared by position with those of the fill, so this order has to be the fill's
    // own.
    QString order = QStringLiteral("cInvCode");
    for (int k = 1; k <= 10; ++k) order += QStringLiteral(", cFree%1").arg(k);
    return db::queryToDom(c, QStringLiteral("SELECT * FROM bench_batch_floor ORDER BY %1, cUnitCode").arg(order));
}

QVariantList batchArgs(EngineData &d, int n) {
    // The filter spans the same codes that batchFloor binds, and the closing 1.1 is the rate
    // written into its SQL; a change to either belongs in both places. Position 3 takes the
    // resulting lines, which the callers read after the call.
    const QVariantList filter{QVariantMap{{"column", "inventory.cinvcode"}, {"op", ">="}, {"value", "BB00000"}},
                              QVariantMap{{"column", "inventory.cinvcode"}, {"op", "<="}, {"value", lastCode(n)}}};
    return {QVariant(filter), 0.0, 3, QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(d.login),
            QVariant::fromValue(d.database->connection()), QDate(kYear, 1, 1), QDate(kYear, 3, 2), 1.1};
}

// Once a size and engine, before any timing: the floor must give the lines the fill gives.
QString batchFloorDiffers(bench::Engine e, int n) {
    static std::map<std::pair<bench::Engine, int>, QString> checked;
    const auto key = std::pair{e, n};
    // BatchFloor and BatchFill share one check per engine and size, and a failure is remembered as
    // well.
    if (auto it = checked.find(key); it != checked.end()) return it->second;
    EngineData &d = useItems(e);
    db::Connection &c = *d.database->connection();
    QVariantList args = batchArgs(d, n);
    host::ComponentFactory::invoke(d.service.get(), QStringLiteral("BatchJustPCost"), args);
    const QStringList product = rowsDigest(db::domToRecordset(args[3].value<db::XmlDoc>()), QStringLiteral("line"));
    // The fill hands back a document, so the floor's table is also read into one. Both pass
    // through domToRecordset and rowsDigest before they are compared.
    batchFloor(c, n);
    const QStringList floor = rowsDigest(db::domToRecordset(batchFloorLines(c)), QStringLiteral("line"));
    c.execute(QStringLiteral("DROP TABLE IF EXISTS bench_batch_floor"));
    QString error;
    // The count is tested first. Two sides that agreed on too few lines would otherwise pass, and
    // the times would belong to another size.
    if (product.size() != n) error = QStringLiteral("the fill gave %1 lines").arg(product.size());
    else if (product != floor) error = QStringLiteral("the floor gives other lines than the fill (product / floor): ") + digestDifference(product, floor);
    return checked[key] = error;
}

// Times making the table and reading it back into a document, since the fill too ends with a
// document in hand. The table is dropped once more after the loop, so none is left behind.
// server_cpu_ms is the mean of the server's CPU time over the iterations.
void BatchFloor(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = batchFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    db::Connection &c = *useItems(e).database->connection();
    double server = 0;
    for (auto _ : state) {
        const double before = bench::serverCpuMs(c);
        batchFloor(c, n);
        const db::XmlDoc lines = batchFloorLines(c);
        server += bench::serverCpuMs(c) - before;
        if (db::dataRows(lines).size() != static_cast<size_t>(n)) state.SkipWithError("wrong line count");
    }
    c.execute(QStringLiteral("DROP TABLE IF EXISTS bench_batch_floor"));
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// Times the service's fill by the same measures as BatchFloor. The arguments are made anew for
// each call, so each one starts with an empty result document.
void BatchFill(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = batchFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    EngineData &d = useItems(e);
    db::Connection &c = *d.database->connection();
    double server = 0;
    for (auto _ : state) {
        QVariantList args = batchArgs(d, n);
        const double before = bench::serverCpuMs(c);
        host::ComponentFactory::invoke(d.service.get(), QStringLiteral("BatchJustPCost"), args);
        server += bench::serverCpuMs(c) - before;
        if (db::dataRows(args[3].value<db::XmlDoc>()).size() != static_cast<size_t>(n)) state.SkipWithError("wrong line count");
    }
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// A saved voucher "TP-1" (ID 2) of n lines, one per stocked "BB" item at its warehouse, March
// the costing month. Each posting runs inside a transaction rolled back afterwards (the posting
// itself then takes a savepoint), so every iteration posts the same voucher.
EngineData &usePosting(bench::Engine e, int n) {
    EngineData &d = useItems(e);
    db::Connection &c = *d.database->connection();
    // The count differs when another size was posted before, and also when use() has deleted all
    // vouchers in between. In both cases the voucher is built again.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM CostJustVouchs WHERE ID = 2")).toInt() != n) {
        db::Transaction tx(c);
        c.execute(QStringLiteral("DELETE FROM CostJustVouchs WHERE ID = 2"));
        c.execute(QStringLiteral("DELETE FROM CostJustVouch WHERE ID = 2"));
        c.execute(QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate, cMaker, VT_ID, VouchType) "
                                 "VALUES (2, 'TP-1', '2024-03-02', 'bench', 5101, '22')"));
        // The lines are taken from the stock rows that useItems wrote, so warehouse and quantity
        // match the ledger. Item 0 with quantity 10 gets iPrice 10 * 0.25 = 2.5.
        c.execute(QStringLiteral("INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) "
                                 "SELECT 2, cWhCode, cInvCode, iAInQuantity, 2.5, 2.75, iAInQuantity * 0.25, 0 FROM Qv_Subsidiary "
                                 "WHERE cVouType = '10' AND cInvCode >= 'BB00000' AND cInvCode <= ?"),
                  {lastCode(n)});
        tx.commit();
        c.execute(QStringLiteral("ANALYZE"));
    }
    return d;
}

// What a posting of "TP-1" leaves: the voucher, its ledger rows, the month's summary rows and
// the archive prices of the "BB" items.
QStringList postingDigest(db::Connection &c) {
    // Has to be read inside the posting's transaction, before the rollback takes the rows away.
    // The queries are ordered by stable keys, the ledger by its ID, because the digests are
    // compared row by row.
    QStringList out;
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM CostJustVouch WHERE ID = 2")), QStringLiteral("head"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM CostJustVouchs WHERE ID = 2 ORDER BY AutoID")), QStringLiteral("line"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE cVouType = '22' AND cVouCode = 'TP-1' ORDER BY ID")),
                      QStringLiteral("ledger"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM Qv_Summary WHERE iYear = 2024 AND iMonth = 3 AND cInvCode LIKE 'BB%' "
                                             "ORDER BY cInvCode, cWhCode")),
                      QStringLiteral("summary"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM InvCheckFree WHERE cInvCode LIKE 'BB%' ORDER BY cInvCode")), QStringLiteral("archive"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM Inventory WHERE cInvCode LIKE 'BB%' ORDER BY cInvCode")), QStringLiteral("item"));
    out << rowsDigest(c.query(QStringLiteral("SELECT * FROM Inventory_Sub WHERE cInvSubCode LIKE 'BB%' ORDER BY cInvSubCode")),
                      QStringLiteral("itemsub"));
    return out;
}

// Between runs, untimed: each rolled-back posting leaves its rows dead on PostgreSQL (the bench
// server runs without autovacuum), and the next run, floor or product, would wade through them.
void vacuumPosting(db::Connection &c) {
    // SQLite has no such dead rows to clear here. On PostgreSQL, VACUUM can't run inside a
    // transaction, so the callers come here after their rollback.
    if (!c.isPostgres()) return;
    for (const char *table : {"CostJustVouch", "CostJustVouchs", "Qv_Subsidiary", "Qv_Summary", "InvCheckFree", "Inventory", "Inventory_Sub"})
        c.executeUtility(QStringLiteral("VACUUM ") + QLatin1String(table), {});
}

// The rows a posting writes, in plain SQL with the posting's inputs: the lines' price before
// from the archive and their quantities and amounts from current stock, the marks, a ledger row
// a line, the month's summary per item, warehouse and free items (added to its row, or a new
// row), and the archive prices.
void postingFloor(db::Connection &c, const QString &user) {
    // Quantity q and amount a per item and warehouse, from the year's ledger rows in price-valued
    // warehouses, limited to the items of voucher 2.
    const QString stock = QStringLiteral(
        "(SELECT S.cInvCode, S.cWhCode, round(SUM(COALESCE(S.iAInQuantity, 0) - COALESCE(S.iAOutQuantity, 0)), 2) AS q, "
        "round(SUM(round(COALESCE(S.iAInPrice, 0), 2)) - SUM(round(COALESCE(S.iAOutPrice, 0), 2)), 2) AS a FROM Qv_Subsidiary S "
        "WHERE S.iYear = 2024 AND S.cVouType <> '33' AND COALESCE(S.cBusType, '') NOT IN ('直运销售', '直运采购') "
        "AND S.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN ('计划价法', '售价法')) "
        "AND S.cInvCode IN (SELECT cInvCode FROM CostJustVouchs WHERE ID = 2) GROUP BY S.cInvCode, S.cWhCode)");
    // For item 0, q is 10 and a is 25, so iPrice becomes 10 * 2.75 - 25 = 2.5. This step has to
    // come first: the ledger rows inserted below carry amounts that the stock query would add in,
    // and the archive update at the end overwrites the price before.
    c.execute(QStringLiteral("UPDATE CostJustVouchs SET iCJVBCost = f.fInvRCost, iNum = k.q, "
                             "iPrice = round(round(k.q * CostJustVouchs.iCJVACost, 2) - k.a, 2) FROM InvCheckFree f, %1 k "
                             "WHERE CostJustVouchs.ID = 2 AND f.cInvCode = CostJustVouchs.cInvCode AND k.cInvCode = CostJustVouchs.cInvCode "
                             "AND k.cWhCode = CostJustVouchs.cUnitCode")
                  .arg(stock));
    c.execute(QStringLiteral("UPDATE CostJustVouch SET cAccounter = ?, dAccountDate = '2024-03-02', zkts = zkts + 1 WHERE ID = 2"), {user});
    // One ledger row per line. It carries an amount and no quantity, because the adjustment
    // changes the value of the stock and not its size. ID takes the line's key and iPzID the
    // head's.
    c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouType, bMoneyFlag, cInvCode, iInCost, iAInPrice, cWhCode, dVouDate, "
                             "iCreditDifCost, cVouCode, iPzID, ID, cMemo, dKeepDate, iMonth, cAccounter, cMaker, iYear) SELECT 1, '22', 1, "
                             "L.cInvCode, L.iCJVACost, L.iPrice, L.cUnitCode, H.dCJVDate, L.iPrice, H.cCode, H.AutoID, L.AutoID, H.cMemo, "
                             "'2024-03-02', 3, ?, ?, 2024 FROM CostJustVouch H JOIN CostJustVouchs L ON L.ID = H.ID WHERE H.ID = 2"),
              {user, user});
    // MIN(AutoID) picks one row when several match, so a line's amount is added once. It raises
    // the money columns and lowers the difference columns by the same amount: 2.5 gives +2.5 and
    // -2.5. The update runs before the insert below; the other way round, freshly inserted rows
    // would get their amount twice.
    c.execute(QStringLiteral("UPDATE Qv_Summary SET iIMoney = COALESCE(iIMoney, 0) + L.iPrice, iIDif = COALESCE(iIDif, 0) - L.iPrice, "
                             "iMoney = COALESCE(iMoney, 0) + L.iPrice, iDif = COALESCE(iDif, 0) - L.iPrice FROM CostJustVouchs L "
                             "WHERE L.ID = 2 AND Qv_Summary.AutoID = (SELECT MIN(S.AutoID) FROM Qv_Summary S WHERE S.iYear = 2024 "
                             "AND S.iMonth = 3 AND S.cInvCode = L.cInvCode AND S.cWhCode = L.cUnitCode AND COALESCE(S.iDirect, 0) = 0)"));
    // the month's rows taken once before the insert: probed while it writes, the summary's own
    // growing heap would be scanned again for every line
    c.execute(QStringLiteral("WITH T AS MATERIALIZED (SELECT S.cInvCode, S.cWhCode FROM Qv_Summary S WHERE S.iYear = 2024 AND S.iMonth = 3 "
                             "AND COALESCE(S.iDirect, 0) = 0 AND S.cInvCode IN (SELECT cInvCode FROM CostJustVouchs WHERE ID = 2)) "
                             "INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iINum, iONum, iNum, iIMoney, iOMoney, iMoney, iIDif, "
                             "iODif, iDif, iDirect, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, bManual) "
                             "SELECT cUnitCode, cInvCode, 2024, 3, 0, 0, 0, iPrice, 0, iPrice, -iPrice, 0, -iPrice, 0, '', '', '', '', '', '', "
                             "'', '', '', '', 0 FROM CostJustVouchs L WHERE ID = 2 AND NOT EXISTS (SELECT 1 FROM T "
                             "WHERE T.cInvCode = L.cInvCode AND T.cWhCode = L.cUnitCode)"));
    // Makes the new price the archive price. It comes after the lines have taken the old price
    // into iCJVBCost; done earlier, that price would be lost.
    c.execute(QStringLiteral("UPDATE InvCheckFree SET fInvRCost = L.iCJVACost, fMaterialCost = L.iCJVACost FROM CostJustVouchs L "
                             "WHERE L.ID = 2 AND L.cInvCode = InvCheckFree.cInvCode"));
    c.execute(QStringLiteral("UPDATE Inventory SET iInvRCost = L.iCJVACost FROM CostJustVouchs L WHERE L.ID = 2 AND L.cInvCode = Inventory.cInvCode"));
}

// Once a size and engine, before any timing: the floor must leave what the posting leaves.
QString postingFloorDiffers(bench::Engine e, int n);

// Times the floor of a posting. Each run happens in a transaction that is rolled back, so the next
// one meets the same voucher, ledger and prices. The rollback, the vacuum and the closing CPU
// reading are kept off the clock.
void PostingFloor(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = postingFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    EngineData &d = usePosting(e, n);
    db::Connection &c = *d.database->connection();
    const QString user = d.login->Login()->cUserName();
    // The check and the build of the voucher leave dead rows as well, so the first run also starts
    // from cleared tables.
    vacuumPosting(c);
    double server = 0;
    for (auto _ : state) {
        c.BeginTrans();
        const double before = bench::serverCpuMs(c);
        postingFloor(c, user);
        state.PauseTiming();
        server += bench::serverCpuMs(c) - before;
        c.RollbackTrans();
        vacuumPosting(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// The head and lines of "TP-1" as the form hands them to DoAccount.
QVariantList postingArgs(EngineData &d, const QVariantList &read) {
    // The head is copied for each posting, so that what one run may write into it doesn't reach
    // the next. Position 5 is the message text that the callers report when the posting fails.
    return {QVariant::fromValue(db::copyXmlDoc(read[1].value<db::XmlDoc>())), read[2], QVariant::fromValue(d.login),
            QVariant::fromValue(d.database->connection()), false, QString()};
}

// Calls GetDBDom with the same positions as the benchmark of that name, here with the code "TP-1"
// in the fourth. The whole argument list is returned, and postingArgs takes the head from position
// 1 and the lines from position 2.
QVariantList readPosted(EngineData &d) {
    QVariantList read{QStringLiteral("22"), QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(db::newXmlDoc()), QStringLiteral("TP-1"),
                      QVariant::fromValue(d.database->connection())};
    host::ComponentFactory::invoke(d.service.get(), QStringLiteral("GetDBDom"), read);
    return read;
}

// Runs the product and then the floor, each in its own transaction, with a digest before the
// rollback. Both therefore start from the same rows, and the voucher is still unposted when the
// timing begins. The answer is stored per engine and size, failures included.
QString postingFloorDiffers(bench::Engine e, int n) {
    static std::map<std::pair<bench::Engine, int>, QString> checked;
    const auto key = std::pair{e, n};
    if (auto it = checked.find(key); it != checked.end()) return it->second;
    EngineData &d = usePosting(e, n);
    db::Connection &c = *d.database->connection();
    const QVariantList read = readPosted(d);
    c.BeginTrans();
    QVariantList args = postingArgs(d, read);
    const bool posted = host::ComponentFactory::invoke(d.service.get(), QStringLiteral("DoAccount"), args).toBool();
    const QStringList product = postingDigest(c);
    c.RollbackTrans();
    // Tested after the rollback, so that a posting that failed doesn't leave its transaction open.
    if (!posted) return checked[key] = QStringLiteral("not posted: ") + args[5].toString();
    c.BeginTrans();
    postingFloor(c, d.login->Login()->cUserName());
    const QStringList floor = postingDigest(c);
    c.RollbackTrans();
    QString error;
    if (product != floor) error = QStringLiteral("the floor leaves other rows than the posting (product / floor): ") + digestDifference(product, floor);
    return checked[key] = error;
}

// Times DoAccount alone. Opening the transaction, copying the head, reading the CPU time, counting
// the ledger rows and rolling back all happen with the clock stopped.
void Posting(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    if (const QString differs = postingFloorDiffers(e, n); !differs.isEmpty()) {
        state.SkipWithError(differs.toStdString().c_str());
        return;
    }
    EngineData &d = usePosting(e, n);
    const db::ConnectionPtr conn = d.database->connection();
    const QVariantList read = readPosted(d);
    vacuumPosting(*conn);
    double server = 0;
    for (auto _ : state) {
        state.PauseTiming();
        conn->BeginTrans();
        QVariantList args = postingArgs(d, read);
        const double before = bench::serverCpuMs(*conn);
        state.ResumeTiming();
        const bool posted = host::ComponentFactory::invoke(d.service.get(), QStringLiteral("DoAccount"), args).toBool();
        state.PauseTiming();
        server += bench::serverCpuMs(*conn) - before;
        // Counted before the rollback, while the rows can still be seen. One ledger row per line
        // is expected, so any count other than n ends the run.
        const qint64 rows = conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary WHERE cVouType = '22' AND cVouCode = 'TP-1'")).toLongLong();
        conn->RollbackTrans();
        vacuumPosting(*conn);
        if (!posted || rows != n) {
            state.SkipWithError(posted ? "wrong ledger row count" : args[5].toString().toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// The login day of the import: the service adds vouchers only on a day of the current costing
// month not before the ledgers' latest posting, so that month is made current here.
QDate importDay(db::Connection &c) {
    // Takes the year's latest posting day, but not earlier than 2 March. A latest day of 15
    // January, or none, gives 2 March, while 10 April stays 10 April and makes April the costing
    // month in importSetup.
    const QVariant kept = c.scalar(QStringLiteral("SELECT MAX(dKeepDate) FROM Qv_Subsidiary WHERE iYear = ?"), {kYear});
    QDate day = kept.isNull() ? QDate() : kept.toDate();
    if (!day.isValid() || day < QDate(kYear, 3, 2)) day = QDate(kYear, 3, 2);
    return day;
}

QString importDocument(int entries, const QDate &day) {
    QString xml = QStringLiteral("<zkinterface roottag=\"r\" docid=\"bench\" proc=\"ADD\">");
    // Room for about 90 characters an entry is set aside up front, which saves most of the
    // regrowing of a long text.
    xml.reserve(entries * 90);
    // A hundred entries a voucher, the last one taking the rest: 250 entries make vouchers of 100,
    // 100 and 50.
    for (int v = 0; v * 100 < entries; ++v) {
        xml += QStringLiteral("<r><header><ID>V%1</ID><dCJVDate>%2</dCJVDate><cMaker>bench-import</cMaker><cMemo>m</cMemo></header><body>")
                   .arg(v)
                   .arg(day.toString(QStringLiteral("yyyy-MM-dd")));
        // An entry names just the item and its new price. Warehouse, quantity and old price are
        // left for the import to find, as importFloor does from stock and archive.
        for (int i = v * 100; i < std::min(entries, v * 100 + 100); ++i)
            xml += QStringLiteral("<entry><cInvCode>BB%1</cInvCode><iCJVACost>2.75</iCJVACost></entry>").arg(i, 5, 10, QLatin1Char('0'));
        xml += QStringLiteral("</body></r>");
    }
    return xml + QStringLiteral("</zkinterface>");
}

// Finds the vouchers by their maker "bench-import", which the import document and the floor both
// write. It thus clears up after either side and leaves the other test vouchers alone. The lines
// go first, since they are found through their heads.
void removeImported(db::Connection &c) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM CostJustVouchs WHERE ID IN (SELECT ID FROM CostJustVouch WHERE cMaker = 'bench-import')"));
    c.execute(QStringLiteral("DELETE FROM CostJustVouch WHERE cMaker = 'bench-import'"));
    tx.commit();
}

// What an import wrote: heads and lines by their sums, each value compared (codes aside, which
// the counter moves on between runs; their bar code must follow them).
QString importDigest(db::Connection &c) {
    QStringList out;
    // The codes themselves are not compared. The query counts the heads whose bar code fits their
    // own code, and those whose ID equals AutoID, so a slip in either still shows.
    for (const auto &r : c.query(QStringLiteral(
                                     "SELECT COUNT(*), SUM(zkts), SUM(CASE WHEN cSysBarCode = '||qv51|' || cCode THEN 1 ELSE 0 END), "
                                     "SUM(CASE WHEN ID = AutoID THEN 1 ELSE 0 END), MIN(dCJVDate), MAX(dCJVDate), MAX(cMemo), MAX(cAccounter), "
                                     "MIN(VT_ID), MAX(VouchType), SUM(iCJVBCost), SUM(iCJVACost), COUNT(cInvCode) FROM CostJustVouch WHERE cMaker = 'bench-import'"))
                             .rows())
        for (const QVariant &v : r) out << v.toString();
    // The sums over products, quantity times price and code length times amount, catch values that
    // landed on the wrong line though the plain sums agree. Four fixed decimals level out how the
    // engines print numbers.
    for (const auto &r : c.query(QStringLiteral(
                                     "SELECT COUNT(*), COUNT(DISTINCT l.ID), SUM(l.iNum), SUM(l.iCJVBCost), SUM(l.iCJVACost), SUM(l.iPrice), "
                                     "SUM(l.bRandom), SUM(LENGTH(l.cUnitCode)), SUM(LENGTH(l.cInvCode)), COUNT(l.cFree1), COUNT(l.cFree10), "
                                     "SUM(LENGTH(l.cFree1)), COUNT(l.cBVenCode), SUM(l.iNum * l.iCJVACost), SUM(LENGTH(l.cInvCode) * l.iPrice) "
                                     "FROM CostJustVouchs l JOIN CostJustVouch h ON h.ID = l.ID WHERE h.cMaker = 'bench-import'"))
                             .rows())
        for (const QVariant &v : r) out << QString::number(v.toDouble(), 'f', 4);
    return out.join(QLatin1Char('|'));
}

// The same heads and lines by plain SQL with the product's techniques, in one transaction: the
// entries by reused multi-row inserts into a table, the heads by multi-row inserts returning
// their keys, numbered from the counter as the product numbers them, and the lines by one
// INSERT ... SELECT pricing each entry against its stock per price-valued warehouse.
void importFloor(db::Connection &c, int n, const QString &day, int quantityDigits) {
    db::Transaction tx(c);
    // Both helper tables are emptied inside the transaction, so rows of the last run can't join
    // into this one.
    c.execute(QStringLiteral("DELETE FROM bench_import_entries"));
    c.execute(QStringLiteral("DELETE FROM bench_import_heads"));
    constexpr int kRows = 25;
    // Repeats a row of placeholders: two rows of "(?, ?)" give "(?, ?), (?, ?)" after the head.
    auto rowsSql = [](const QString &head, const QString &row, int rows) { return head + QStringList(rows, row).join(QStringLiteral(", ")); };
    const QString entryHead = QStringLiteral("INSERT INTO bench_import_entries (iSeq, cInvCode, iCJVACost) VALUES ");
    constexpr int kEntryRows = 200;  // as many entries a statement as the import sends
    db::Statement entries(c, rowsSql(entryHead, QStringLiteral("(?, ?, ?)"), kEntryRows));
    db::Params p;
    for (int i = 0; i < n; ++i) {
        p << i / 100 << QStringLiteral("BB%1").arg(i, 5, 10, QLatin1Char('0')) << 2.75;
        // Three values an entry, so a full statement carries 600. The statement prepared above is
        // reused for each full batch.
        if (p.size() == kEntryRows * 3) {
            entries.execute(p);
            p.clear();
        }
    }
    // What is left over needs a shorter statement of its own. 10,000 entries fill 50 batches
    // exactly and leave nothing, while 250 leave 50.
    if (!p.isEmpty()) c.execute(rowsSql(entryHead, QStringLiteral("(?, ?, ?)"), int(p.size() / 3)), p);
    const qint64 last = c.scalar(QStringLiteral("SELECT iLast FROM VoucherNumberCounter WHERE CardNumber = 'Qv51' AND cPrefix = ''")).toLongLong();
    // Rounded up, so that a last voucher with fewer than 100 entries still gets a head.
    const int vouchers = (n + 99) / 100;
    const QString headHead = QStringLiteral("INSERT INTO CostJustVouch (dCJVDate, cInvCode, iCJVBCost, iCJVACost, cMemo, cCode, ID, cMaker, cAccounter, "
                                            "VT_ID, VouchType, cSysBarCode, zkts) VALUES ");
    const QString headRow = QStringLiteral("(?, NULL, 0, 0, 'm', ?, 0, 'bench-import', '', 5101, '22', ?, 2)");
    QStringList keyRows;
    db::Params keys;
    for (int from = 0; from < vouchers; from += kRows) {
        const int rows = std::min(kRows, vouchers - from);
        db::Params hp;
        for (int v = from; v < from + rows; ++v) {
            const QString code = QString::number(last + 1 + v).rightJustified(10, QLatin1Char('0'));
            hp << day << code << QStringLiteral("||qv51|") + code;
        }
        // The key is matched to its voucher through the returned code and not through the order of
        // the returned rows. With the counter at 40, voucher 2 gets code 0000000043, and 43 - 40 -
        // 1 gives 2 back.
        for (const auto &r : c.query(rowsSql(headHead, headRow, rows) + QStringLiteral(" RETURNING AutoID, cCode"), hp).rows()) {
            keyRows << QStringLiteral("(?, ?)");
            keys << int(r.value(1).toLongLong() - last - 1) << r.value(0);
        }
    }
    // Joins the sequence number of the entries to the real voucher key. All pairs go in with one
    // statement: 20,000 entries make 200 vouchers and so 400 values.
    c.execute(QStringLiteral("INSERT INTO bench_import_heads (iSeq, ID) VALUES ") + keyRows.join(QStringLiteral(", ")), keys);
    c.execute(QStringLiteral("UPDATE CostJustVouch SET ID = AutoID WHERE AutoID IN (SELECT ID FROM bench_import_heads)"));
    // Used twice in the statement below, as the stored quantity and inside the amount, so both
    // rest on the same rounding.
    const QString qty = QStringLiteral("round(SUM(COALESCE(S.iAInQuantity, 0) - COALESCE(S.iAOutQuantity, 0)), %1)").arg(quantityDigits);
    // Entry 0 finds quantity 10 and amount 25, so iPrice is 10 * 2.75 - 25 = 2.5. The joins are
    // inner ones: an entry without stock in a price-valued warehouse, or without an archive price,
    // gives no line, and one stocked in two warehouses gives two. iSeq in the grouping keeps the
    // same item in two vouchers apart.
    c.execute(QStringLiteral("INSERT INTO CostJustVouchs (ID, cUnitCode, iNum, cInvCode, iCJVBCost, iCJVACost, iPrice, cFree1, cFree2, cFree3, cFree4, "
                             "cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, bRandom) "
                             "SELECT H.ID, S.cWhCode, %1, E.cInvCode, F.fInvRCost, E.iCJVACost, "
                             "round(round(%1 * E.iCJVACost, 2) - round(SUM(round(COALESCE(S.iAInPrice, 0), 2)) - SUM(round(COALESCE(S.iAOutPrice, 0), 2)), 2), 2), "
                             "'', '', '', '', '', '', '', '', '', '', 0 FROM bench_import_entries E JOIN bench_import_heads H ON H.iSeq = E.iSeq "
                             "JOIN Qv_Subsidiary S ON S.cInvCode = E.cInvCode AND S.iYear = ? AND S.cVouType <> '33' "
                             "AND S.cWhCode IN (SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN ('计划价法', '售价法')) "
                             "JOIN InvCheckFree F ON F.cInvCode = E.cInvCode "
                             "GROUP BY E.iSeq, H.ID, E.cInvCode, S.cWhCode, F.fInvRCost, E.iCJVACost ORDER BY E.iSeq, E.cInvCode, S.cWhCode")
                  .arg(qty),
              {kYear});
    // Moves the counter past the codes just used, in the same transaction as the heads that carry
    // them. removeImported doesn't turn it back, so the next run takes new codes.
    db::upsertRow(c, QStringLiteral("VoucherNumberCounter"), {{QStringLiteral("CardNumber"), QStringLiteral("Qv51")}, {QStringLiteral("cPrefix"), QString("")}},
                  {{QStringLiteral("iLast"), last + vouchers}});
    tx.commit();
}

// The import as the platform calls it, by class name, with the login given.
QString runImport(const QString &doc, host::HostLogin &login) {
    // A handler is created for each import, so its creation is part of the timed work. A null one
    // means that the class could not be made, and the message stands in for the reply.
    auto handler = host::ComponentFactory::instance().createLoaded(QStringLiteral("Bridgewell.ClsPriceJustVou"));
    if (!handler) return QStringLiteral("the import library is not built");
    // The login is passed as a bare pointer and stays the caller's; it has to outlive the call.
    QVariantList args{doc, QVariant::fromValue<QObject *>(&login)};
    return host::ComponentFactory::invoke(handler.get(), QStringLiteral("Transact"), args).toString();
}

// What an import of one size needs, made once per engine and size and shared by ImportFloor and
// Import. The struct holds a HostLogin, a QObject that can't be copied or moved, which is why the
// map stores it through a pointer.
struct ImportSetup {
    QString day;
    int month = 3;  // the costing month of the import's day
    QString doc;
    // Decimals to which the floor rounds quantities; importSetup replaces the default with the
    // account's setting.
    int quantityDigits = 2;
    // Declared before the login, so it is destroyed after it.
    std::shared_ptr<db::Connection> loginConn;
    host::HostLogin login;
    // Set when the login fails or when the two sides write different rows; both benchmarks then
    // skip with this text.
    QString error;
};

// Logs in on the import day, and checks once a size that the floor writes what the product
// writes (a floor that differs fails the run before any timing).
std::map<std::pair<bench::Engine, int>, std::unique_ptr<ImportSetup>> &importSetups() {
    static std::map<std::pair<bench::Engine, int>, std::unique_ptr<ImportSetup>> setups;
    return setups;
}

ImportSetup &importSetup(bench::Engine e, int n) {
    auto &slot = importSetups()[{e, n}];
    // A setup that ended in an error is returned as it is, so the check isn't repeated for the
    // second benchmark.
    if (slot) return *slot;
    slot = std::make_unique<ImportSetup>();
    ImportSetup &s = *slot;
    EngineData &d = useItems(e);
    db::Connection &c = *d.database->connection();
    const QDate day = importDay(c);
    s.day = day.toString(QStringLiteral("yyyy-MM-dd"));
    s.month = day.month();
    s.doc = importDocument(n, day);
    s.quantityDigits = c.scalar(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Vx' AND cName = 'iStrsQuanDecDgt'")).toInt();
    c.execute(QStringLiteral("DROP TABLE IF EXISTS bench_import_entries"));
    c.execute(QStringLiteral("DROP TABLE IF EXISTS bench_import_heads"));
    // The helper tables are created here, outside the timing; importFloor just empties and fills
    // them.
    c.execute(QStringLiteral("CREATE TABLE bench_import_entries (iSeq INTEGER NOT NULL, cInvCode VARCHAR(60) NOT NULL, iCJVACost NUMERIC(38,10))"));
    c.execute(QStringLiteral("CREATE TABLE bench_import_heads (iSeq INTEGER NOT NULL, ID INTEGER NOT NULL)"));
    // useItems above has set March, so the month of the import day is put in place before the
    // import is tried.
    setCostingMonth(c, s.month);
    // The login gets a connection of its own to the same database, apart from the one on which the
    // floor runs and the digests are read.
    s.loginConn = std::make_shared<db::Connection>(d.database->url(), QString());
    if (!s.login.Login(s.loginConn, QStringLiteral("001"), QString::number(kYear), QStringLiteral("demo"), bench::kDemoPassword, day)) {
        s.error = s.login.LastError();
        return s;
    }
    const QString reply = runImport(s.doc, s.login);
    const QString product = importDigest(c);
    // Floor and import mark their vouchers with the same maker, so the first lot is removed before
    // the second is written, or the second digest would count both.
    removeImported(c);
    importFloor(c, n, s.day, s.quantityDigits);
    const QString floor = importDigest(c);
    removeImported(c);
    // The start of the reply is added to the message, because a refused import shows up here just
    // as missing rows and the reply can tell why.
    if (product != floor) s.error = QStringLiteral("the floor writes other rows than the import:\n%1\n%2\n%3").arg(product, floor, reply.left(300));
    return s;
}

void ImportFloor(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    ImportSetup &s = importSetup(e, n);
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    // The month is passed on because use() sets it on every call. With the default, the run would
    // fall back to March.
    db::Connection &c = *useItems(e, s.month).database->connection();
    double server = 0;
    for (auto _ : state) {
        // The CPU reading itself talks to the server, so it is taken with the clock stopped, here
        // and after the run.
        state.PauseTiming();
        const double before = bench::clusterCpuMs(c);
        state.ResumeTiming();
        importFloor(c, n, s.day, s.quantityDigits);
        state.PauseTiming();
        server += bench::clusterCpuMs(c) - before;
        removeImported(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// Times the import class on the prepared document. The reply is not parsed; a run counts as good
// when n lines by the maker "bench-import" are stored. With one stock row an item, each entry
// should give one line.
void Import(benchmark::State &state, bench::Engine e) {
    const int n = static_cast<int>(state.range(0));
    ImportSetup &s = importSetup(e, n);
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    db::Connection &c = *useItems(e, s.month).database->connection();
    double server = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = bench::clusterCpuMs(c);
        state.ResumeTiming();
        const QString reply = runImport(s.doc, s.login);
        state.PauseTiming();
        server += bench::clusterCpuMs(c) - before;
        const qint64 lines = c.scalar(QStringLiteral("SELECT COUNT(*) FROM CostJustVouchs WHERE ID IN (SELECT ID FROM CostJustVouch "
                                                     "WHERE cMaker = 'bench-import')")).toLongLong();
        if (lines != n) {
            state.SkipWithError(("not every entry imported: " + reply.left(400)).toStdString().c_str());
            break;
        }
        // Removed before the next run, since the line count above covers everything that maker has
        // stored.
        removeImported(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = n;
    state.counters["server_cpu_ms"] = server / double(state.iterations());
}

// Lists each floor next to the product benchmark it belongs to, so that their times stand together
// in the report. The two imports are registered apart, as their sizes can be set from the
// environment.
void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BareBodyQuery", BareBodyQuery}, {"GetDBDom", GetDBDom}, {"PlainInserts", PlainInserts}, {"SaveNew", SaveNew},
                            {"BatchFloor", BatchFloor}, {"BatchFill", BatchFill}, {"PostingFloor", PostingFloor}, {"Posting", Posting}},
                        {10000, 20000}, 5, true);
    // a document of 20,000 entries takes seconds: one import a run, repeated by the caller
    bench::registerEach(e, {{"ImportFloor", ImportFloor}, {"Import", Import}}, bench::sizesFromEnv("TALLOW_IMPORT_ENTRIES", {10000, 20000}), 1,
                        true);
}

} // namespace

// The application object lives through all of main, and the fixtures are cleared by hand while it
// still does. Left to static destruction, connections, service and logins would go after it.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // the connections go while the SQL driver registry still exists, the import's logins first
    importSetups().clear();
    // The session is reset after the import setups are gone and before data() drops the databases,
    // so it isn't left to outlast them.
    ledgerwick::ResetSession();
    data().clear();
    return 0;
}

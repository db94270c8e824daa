// The itemized opening's spreadsheet import in ledger mode at 10,000 and 20,000 sheet rows (2,500
// and 5,000 documents of four cost items each): the workbook read, one bound insert per row into
// the work table, the checks, the ledger and item rows written and the copy with the outcome
// column saved; against a floor that inserts the same ledger rows (one bound insert each, the id
// returned) and the same item rows (one bound insert each) on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "BenchWorkbook.h"

#include "host/HostLogin.h"
#include "itemopening/FXQCExeclInputSO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// The opening year: the sheet's documents are dated 31 December of the year before, and the login
// date is 31 January of this year.
constexpr int kYear = 2024;
// Row counts must be multiples of this. With 10 rows the floor would write 10 / 4 = 2 documents,
// so 8 item rows, and fail its own count check.
constexpr int kItems = 4;  // sheet rows (cost items) per document

// Set up once per engine and kept between benchmark calls. The login is declared after the
// database, so it is released first.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    std::shared_ptr<host::HostLogin> login;
    // Row count the sheet was last written for through this engine; -1 matches no size, so the
    // first use always writes one.
    int rows = -1;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// Shared by the engines and removed with its workbooks when the static is destroyed at exit.
QTemporaryDir &dir() {
    static QTemporaryDir d;
    return d;
}
QString pristine(int n) { return dir().filePath(QStringLiteral("rows%1.xlsx").arg(n)); }
QString working() { return dir().filePath(QStringLiteral("import.xlsx")); }

// Document 0 becomes BQ100000. The BQ prefix is what clearImported and imported select by, so
// changing it here means changing both queries.
QByteArray code(int document) { return "BQ" + QByteArray::number(100000 + document); }

// Document d: warehouse 01, inventory 0101001, quantity 4, amount 400; item k gets 100.
void writeSheet(int n) {
    QByteArray data = "<row r=\"1\">";
    const char *titles[] = {"单据编号", "单据日期", "仓库编码", "存货编码", "数量", "单价", "金额", "分项编码", "分项金额", "备注"};
    for (int c = 0; c < 10; ++c) data += bench::textCell(QByteArray(1, char('A' + c)) + "1", QByteArray(titles[c]));
    data += "</row>";
    // Spreadsheet dates are day counts from 30 December 1899, so 31 December 2023 is written as
    // 45291.
    const double day = QDate(1899, 12, 30).daysTo(QDate(kYear - 1, 12, 31));
    for (int i = 0; i < n; ++i) {
        // Sheet rows count from 1 and row 1 holds the titles, so data row 0 lands in row 2.
        const QByteArray r = QByteArray::number(i + 2);
        // Four consecutive rows repeat one document's values and differ only in the item code: i =
        // 5 gives document 1, item BFX1.
        data += "<row r=\"" + r + "\">" + bench::textCell("A" + r, code(i / kItems)) + bench::numberCell("B" + r, day) + bench::textCell("C" + r, "01") +
                bench::textCell("D" + r, "0101001") + bench::numberCell("E" + r, 4) + bench::numberCell("F" + r, 100) + bench::numberCell("G" + r, 400) +
                bench::textCell("H" + r, "BFX" + QByteArray::number(i % kItems)) + bench::numberCell("I" + r, 100) + bench::textCell("J" + r, "bench") +
                "</row>";
    }
    bench::writeWorkbook(pristine(n), data);
}

// Four cost items of one detail each, for every inventory.
void addCostItems(db::Connection &c) {
    // The floor binds these same ids, 8900 + k for the detail and 8800 + k for the item, so both
    // places must change together.
    for (int k = 0; k < kItems; ++k) {
        c.execute(QStringLiteral("INSERT INTO Kj_FxDef (iFxID, cFxCode, cFxName) VALUES (?, ?, ?)"), {8800 + k, QStringLiteral("BFX%1").arg(k), QStringLiteral("bench")});
        c.execute(QStringLiteral("INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode) VALUES (?, ?, '')"), {8900 + k, 8800 + k});
    }
}

void clearImported(db::Connection &c) {
    db::Transaction tx(c);
    // Item rows go first: they are found through their ledger rows, and deleting those first would
    // leave them behind unmatched.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE cVouCode LIKE 'BQ%')"));
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE cVouCode LIKE 'BQ%'"));
    tx.commit();
}

EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear);
        addCostItems(*d.database->connection());
        d.login = bench::logInDemo(d.database->connection(), kYear, QDate(kYear, 1, 31));
    }
    if (d.rows != n) {
        writeSheet(n);
        d.rows = n;
    }
    // Runs on every call, so rows left by a pass that stopped early cannot upset the next count.
    clearImported(*d.database->connection());
    return d;
}

// Counts item rows, not documents, so a complete pass gives exactly the number of sheet rows.
int imported(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary_Item WHERE iSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE cVouCode LIKE 'BQ%')")).toInt();
}

// The same ledger rows and item rows from memory, one bound insert each, in one transaction.
void SeedbookImportFloor(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    db::Connection &c = *d.database->connection();
    for (auto _ : state) {
        db::Transaction tx(c);
        // Each statement is prepared once per pass and rebound for every row; the returned AutoID
        // links the item rows to their ledger row.
        db::Statement head(c, QStringLiteral("INSERT INTO Qv_Subsidiary (cVouCode, dVouDate, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cMemo, "
                                             "cDepCode, iMonth, iYear, bRdFlag, cVouType, dKeepDate) "
                                             "VALUES (?, ?, '01', '0101001', 4, 100, 400, 'bench', '05', 0, ?, 1, '34', ?) RETURNING AutoID"));
        // The unit cost 25 is the item's amount 100 over the document's quantity 4.
        db::Statement item(c, QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, iItemInPrice, iItemInCost, bRdFlag, iMonth, iYear) "
                                             "VALUES (?, ?, ?, 100, 25, 1, 0, ?)"));
        // ID is derived from the generated AutoID, which is known only after the insert, hence one
        // further update per document.
        db::Statement id(c, QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID WHERE AutoID = ?"));
        const QString day = QStringLiteral("%1-12-31").arg(kYear - 1), keep = QStringLiteral("%1-01-31").arg(kYear);
        for (int doc = 0; doc < n / kItems; ++doc) {
            const qint64 sub = head.scalar({QString::fromLatin1(code(doc)), day, kYear, keep}).toLongLong();
            for (int k = 0; k < kItems; ++k) item.execute({8900 + k, 8800 + k, sub, kYear});
            id.execute({sub});
        }
        tx.commit();
        // Counting and clearing stay outside the measured time. Without the clearing, a second
        // pass would count 2n rows.
        state.PauseTiming();
        if (imported(c) != n) state.SkipWithError("the floor did not write every item row");
        clearImported(c);
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void SeedbookImport(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    db::Connection &c = *d.database->connection();
    seedbook::FXQCExeclInputSO so;
    so.setOLogIn(d.login.get());
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, so the previous pass's workbook has to
        // go first. Each pass thus starts from the unprocessed sheet.
        QFile::remove(working());
        if (!QFile::copy(pristine(n), working())) qFatal("bench: cannot copy the workbook");
        state.ResumeTiming();
        QString error;
        if (!so.DoInputData(working(), c, error, false)) {
            state.SkipWithError(error.toStdString().c_str());
            // Leaves any rows already written in place; the next call of use clears them.
            break;
        }
        state.PauseTiming();
        if (imported(c) != n) {
            state.SkipWithError("the import did not write every item row");
            break;
        }
        clearImported(c);
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"SeedbookImportFloor", SeedbookImportFloor}, {"SeedbookImport", SeedbookImport}},
                        bench::sizesFromEnv("SEEDBOOK_IMPORT_ROWS", {10000, 20000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // Closes the databases while the application object still exists; the static map itself would
    // be destroyed only after main returns.
    engines().clear();
    return 0;
}

// The variance import of the goods-shipped openings at 10,000 and 20,000 worksheet rows: the
// workbook read, the rows loaded with one bound insert each, the checks, the update and the copy
// with the outcome column written, against a floor that inserts the same rows into the same work
// table with one bound insert each and runs the same update, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "BenchWorkbook.h"

#include "db/Catalog.h"
#include "opening/FcspImport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

// ids holds the AutoIDs of the stored openings in ascending order. Entry i belongs to worksheet
// row i + 2, and the floor inserts from the same list.
struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    int storedRows = -1;
    QList<qint64> ids;
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// One temporary directory for the whole program, created on first use and removed with its
// workbooks when the static is destroyed at exit.
QTemporaryDir &dir() {
    static QTemporaryDir d;
    return d;
}
// The master workbook of a size. The import is given the copy at working() instead, because it
// writes into the workbook it reads.
QString pristine(int n) { return dir().filePath(QStringLiteral("rows%1.xlsx").arg(n)); }
QString working() { return dir().filePath(QStringLiteral("import.xlsx")); }

// n instalment openings with their variance rows over warehouse 01 and inventory 0101001.
void writeRows(EngineData &d, int n) {
    db::Connection &c = *d.database->connection();
    // The tables are cleared of the demo's openings too, not just of bench rows: both benchmarks
    // compare a count over the whole of bw_CO_EnSubsidiary with n, and any foreign row would upset
    // it.
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM bw_CO_EnSubsidiary"));
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary_STSub"));
    c.execute(QStringLiteral("DELETE FROM Qv_EnSubsidiary WHERE iMonth = 0"));
    c.execute(bench::kSeq + QStringLiteral("INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iYear, iMonth, cWhCode, cAccDep, "
                                           "cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iAInPrice) "
                                           "SELECT 1, '分期收款', 'FH' || CAST(100000 + i AS VARCHAR(10)), ?, 0, '01', '04', '0001', '0101001', 10, 4, 0 FROM n"),
              {n, kYear});
    // Exactly one variance row per opening, with every variance still unset. The period is the
    // year times 100, 202400, matching month 0.
    c.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod) SELECT AutoID, ? FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0"),
              {kYear * 100, kYear});
    tx.commit();
    c.execute(QStringLiteral("ANALYZE"));
    // Read back after the insert because the database assigns the AutoIDs. The old list has to be
    // emptied first, or ids of deleted rows would stay in front.
    d.ids.clear();
    for (const auto &row : c.query(QStringLiteral("SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0 ORDER BY AutoID"), {kYear}).rows())
        d.ids << row.value(0).toLongLong();
}

// The workbook of the openings: AutoID, warehouse, inventory and four variances per row.
void writeWorkbook(const QList<qint64> &ids, const QString &path) {
    // Row 1 carries the titles in columns A to G, so the data starts in row 2. The cell addresses
    // are made from the column letter and the row number.
    QByteArray data = "<row r=\"1\">";
    const char *titles[] = {"AUTOID", "仓库编码", "存货编码", "材料价差", "材料量差", "人工费用效率差异", "委外加工费用差异"};
    for (int c = 0; c < 7; ++c) data += bench::textCell(QByteArray(1, char('A' + c)) + "1", QByteArray(titles[c]));
    data += "</row>";
    for (int i = 0; i < ids.size(); ++i) {
        const QByteArray r = QByteArray::number(i + 2);
        data += "<row r=\"" + r + "\">" + bench::numberCell("A" + r, double(ids[i])) + bench::textCell("B" + r, "01") + bench::textCell("C" + r, "0101001");
        // The variances run from 0 to 24 in steps of 0.25 and repeat after 97 rows: i = 100 gives
        // 3 * 0.25 = 0.75. They fit two decimals exactly, so the NUMERIC(38,2) columns of the
        // floor's table don't round them.
        for (char col : {'D', 'E', 'F', 'G'}) data += bench::numberCell(QByteArray(1, col) + r, (i % 97) * 0.25);
        data += "</row>";
    }
    bench::writeWorkbook(path, data);
}

EngineData &use(bench::Engine e, int n) {
    EngineData &d = engines()[e];
    if (!d.database) d.database = bench::demoDatabase(e, kYear);
    // Rows and workbook are renewed together, since the workbook names the rows by AutoID and
    // rewritten rows get new ones.
    if (d.storedRows != n) {
        writeRows(d, n);
        writeWorkbook(d.ids, pristine(n));
        d.storedRows = n;
    }
    return d;
}

// The work table has a name of its own, apart from the floor's, so the two benchmarks don't touch
// each other's table.
fcsp::ImportScope scope() {
    fcsp::ImportScope s;
    s.loginYear = kYear;
    s.table = QStringLiteral("Qv_QCFcspInput_bench");
    s.okText = QStringLiteral("导入成功");
    s.badTitlesText = QStringLiteral("titles");
    return s;
}

void fresh(int n) {
    // QFile::copy refuses to overwrite, so the copy of the last iteration is removed first. On the
    // first call there is none, and the failed removal doesn't matter.
    QFile::remove(working());
    if (!QFile::copy(pristine(n), working())) qFatal("bench: cannot copy the workbook");
}

// The same rows from memory into the same work table, one bound insert each, and the same update.
void FcspImportFloor(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    db::Connection &c = *d.database->connection();
    const QString t = QStringLiteral("Qv_QCFcspInput_floor");
    for (auto _ : state) {
        // Creating, filling and dropping the work table are all inside the timed loop. This first
        // drop clears a table left by a run that stopped halfway.
        db::dropTableIfExists(c, t);
        c.execute(QStringLiteral("CREATE TABLE %1 (fInvPriceDif NUMERIC(38,2), fInvQuanDif NUMERIC(38,2), fLbrQuanDif NUMERIC(38,2), "
                                 "fLbrPriceDif NUMERIC(38,2), fLbrSemiDif NUMERIC(38,2), fManuFixQuanDif NUMERIC(38,2), fManuFixPriceDif NUMERIC(38,2), "
                                 "fSemiManuFixDif NUMERIC(38,2), fManuVarQuanDif NUMERIC(38,2), fManuVarPriceDif NUMERIC(38,2), "
                                 "fSemiManuVarDif NUMERIC(38,2), fOmCostDif NUMERIC(38,2), fSemiOmDif NUMERIC(38,2), cWhCode VARCHAR(10), "
                                 "cInvCode VARCHAR(60), AutoID INTEGER, iNoID INTEGER, IsError INTEGER, ErrorInfo VARCHAR(255))")
                      .arg(t));
        // Prepared once per iteration and executed per row. Only four of the thirteen variance
        // columns are filled; the other nine stay NULL, as does IsError.
        db::Statement insert(c, QStringLiteral("INSERT INTO %1 (AutoID, cWhCode, cInvCode, fInvPriceDif, fInvQuanDif, fLbrQuanDif, fOmCostDif, iNoID) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(t));
        for (int i = 0; i < n; ++i) {
            const double v = (i % 97) * 0.25;
            // The same value as in the workbook, with i + 2 as the row's number on the sheet.
            insert.execute({d.ids[i], QStringLiteral("01"), QStringLiteral("0101001"), v, v, v, v, i + 2});
        }
        // Opened after the inserts, so it covers only the update and the drop of the work table.
        db::Transaction tx(c);
        // The NULL IsError counts as 0, so every row takes part. All thirteen columns are set,
        // nine of them to NULL. The result is the number of rows updated, which needs no reset
        // between iterations because rewriting equal values still counts.
        const int changed = c.execute(
            QStringLiteral("UPDATE bw_CO_EnSubsidiary SET fInvQuanDif = t.fInvQuanDif, fInvPriceDif = t.fInvPriceDif, fLbrQuanDif = t.fLbrQuanDif, "
                           "fLbrPriceDif = t.fLbrPriceDif, fLbrSemiDif = t.fLbrSemiDif, fManuFixQuanDif = t.fManuFixQuanDif, "
                           "fManuFixPriceDif = t.fManuFixPriceDif, fSemiManuFixDif = t.fSemiManuFixDif, fManuVarQuanDif = t.fManuVarQuanDif, "
                           "fManuVarPriceDif = t.fManuVarPriceDif, fSemiManuVarDif = t.fSemiManuVarDif, fOmCostDif = t.fOmCostDif, "
                           "fSemiOmDif = t.fSemiOmDif FROM %1 t WHERE t.AutoID = bw_CO_EnSubsidiary.iQvSubID AND COALESCE(t.IsError, 0) = 0")
                .arg(t));
        db::dropTableIfExists(c, t);
        tx.commit();
        if (changed != n) {
            state.SkipWithError("the floor did not update every row");
            break;
        }
    }
    state.counters["rows"] = n;
}

void FcspImport(benchmark::State &state, bench::Engine e) {
    const int n = int(state.range(0));
    EngineData &d = use(e, n);
    db::Connection &c = *d.database->connection();
    for (auto _ : state) {
        state.PauseTiming();
        fresh(n);
        // Without this the check below would pass on values left by an earlier iteration or by the
        // floor.
        c.execute(QStringLiteral("UPDATE bw_CO_EnSubsidiary SET fInvPriceDif = NULL"));
        state.ResumeTiming();
        QString error;
        if (!fcsp::DoInputData(c, working(), scope(), error)) {
            // SkipWithError only records the failure; the break is what leaves the iteration.
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        // Testing for NULL rather than for zero matters: rows such as the first one import a
        // variance of 0 and still have to count as written.
        const int set = c.scalar(QStringLiteral("SELECT COUNT(*) FROM bw_CO_EnSubsidiary WHERE fInvPriceDif IS NOT NULL")).toInt();
        if (set != n) {
            state.SkipWithError("the import did not write every row");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"FcspImportFloor", FcspImportFloor}, {"FcspImport", FcspImport}}, {10000, 20000}, 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // The databases go while the application object is alive; the temporary directory stays until
    // the statics are destroyed.
    engines().clear();
    return 0;
}

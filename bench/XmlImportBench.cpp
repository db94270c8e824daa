// XML imports of 10,000 and 20,000 records through the import classes, created by class name
// and called with a logged-in session as the integration platform calls them: opening balances
// (half average cost, half planned price) and inventory accounts (one row per inventory). Each
// against its plain-SQL floor: the same rows by one prepared INSERT per row in one transaction
// on the same engine. The imported rows are removed between runs.
// Record counts: XML_IMPORT_RECORDS="5000,10000" overrides them.
#include "BenchDb.h"
#include "BenchRegister.h"

#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "host/Users.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

// Times record imports through the import classes and the same rows written by prepared INSERTs.
// prepare() builds one demo database per engine with the warehouses, inventories and account codes
// the records name, and empties the two target tables at each call. runImport() serves both import
// benchmarks, which hand it the class name, the document cache and the record writer. Building the
// document and logging in stay outside the timed loop, and a completed pass ends with an untimed
// clear(), so the next one starts from the same state.
constexpr int kYear = 2025;
// The inventories are X0 to X19999. Opening records wrap around them by the remainder, but account
// records do not, so account sizes up to 20,000 name existing inventories.
constexpr int kInventories = 20000;

struct EngineData {
    std::unique_ptr<bench::BenchDatabase> database;
    // Each document is built once per size and kept, so repeated runs of a size send the same
    // text.
    std::map<int, QString> openings, accounts;  // documents by size
};

std::map<bench::Engine, EngineData> &engines() {
    static std::map<bench::Engine, EngineData> e;
    return e;
}

// Record 28 is two units at 5 in BW1, dated 2024-12-01, since 28 % 28 = 0. Record 1 is three units
// for 31 in BWP: at the planned 10 they are worth 30, and the 1 left over is the price difference
// that the floor writes too.
QString openingRecord(int i) {
    // even records average cost with the unit cost given, odd ones planned price (10 a unit)
    return i % 2 == 0 ? QStringLiteral("<r><cWhCode>BW1</cWhCode><cInvCode>X%1</cInvCode><iQuantity>2</iQuantity><iCost>5</iCost>"
                                       "<iPrice>10</iPrice><dVouDate>2024-12-%2</dVouDate></r>")
                            .arg(i % kInventories)
                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                      : QStringLiteral("<r><cWhCode>BWP</cWhCode><cInvCode>X%1</cInvCode><iQuantity>3</iQuantity><iPrice>31</iPrice></r>")
                            .arg(i % kInventories);
}

QString documentOf(int records, QString (*record)(int)) {
    QString xml = QStringLiteral("<zkinterface roottag=\"r\" docid=\"bench\" proc=\"ADD\">");
    // Room for 150 characters a record avoids repeated growth; the longest record, an even opening
    // one with a five-digit inventory number, takes 146.
    xml.reserve(records * 150);
    for (int i = 0; i < records; ++i) xml += record(i);
    return xml + QStringLiteral("</zkinterface>");
}

QString accountRecord(int i) {
    return QStringLiteral("<r><cInvCode>X%1</cInvCode><cInvHead>BA1</cInvHead><cDifHead>BA2</cDifHead></r>").arg(i);
}

// The set-up runs once per engine, while the two deletes at the end run at each call.
db::Connection &prepare(bench::Engine e) {
    EngineData &d = engines()[e];
    if (!d.database) {
        d.database = bench::demoDatabase(e, kYear, false);
        db::Connection &c = *d.database->connection();
        // The demo database may already hold the account or the periods, so both are added only
        // when absent.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Account WHERE cAcc_Id = '001'")).toInt() == 0)
            c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'bench')"));
        host::Users::addUser(c, QStringLiteral("bench"), QStringLiteral("bench"), bench::kDemoPassword, 1000);
        db::Transaction tx(c);
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Period WHERE iYear = ?"), {kYear}).toInt() == 0)
            for (int m = 1; m <= 12; ++m) {
                // The last day of a month is the day before the next month's first: for February,
                // 2025-03-01 less one day gives 2025-02-28.
                const QDate b(kYear, m, 1);
                c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', ?, ?, ?, ?, 0)"),
                          {kYear, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
            }
        // Costing goes by warehouse, so the method stored with BW1 (monthly average) or BWP
        // (planned price) decides how a record is valued.
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("cValueStyle"), QStringLiteral("按仓库核算"));
        bench::option(c, QStringLiteral("Qv"), QStringLiteral("dQvStartDate"), QStringLiteral("2025-01-01"));
        c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES ('BW1', 'avg', '全月平均法')"));
        c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES ('BWP', 'plan', '计划价法')"));
        // i - 1 makes the codes start at X0, matching the record index. The planned cost of 10 is
        // the one the odd opening records are measured against.
        c.execute(bench::kSeq + QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cValueType, iInvRCost) SELECT 'X' || (i - 1), 'x', '全月平均法', 10 FROM n"),
                  {kInventories});
        // The two account codes that every inventory account record names, entered for the year of
        // the login.
        c.execute(QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (?, 'BA1', 'a1', 1)"), {kYear});
        c.execute(QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (?, 'BA2', 'a2', 1)"), {kYear});
        tx.commit();
    }
    db::Connection &c = *d.database->connection();
    // Also removes what an earlier benchmark left when it stopped on an error before its own
    // clear().
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE iYear = ?"), {kYear});
    c.execute(QStringLiteral("DELETE FROM Qv_HeadSet WHERE iYear = ?"), {kYear});
    return c;
}

void clear(db::Connection &c) {
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE iYear = ?"), {kYear});
    c.execute(QStringLiteral("DELETE FROM Qv_HeadSet WHERE iYear = ?"), {kYear});
}

void runImport(benchmark::State &state, bench::Engine e, const char *className, std::map<int, QString> EngineData::*docs,
               QString (*record)(int)) {
    db::Connection &c = prepare(e);
    const int n = static_cast<int>(state.range(0));
    // The member pointer picks the openings or the accounts. A size not seen before gets an empty
    // string, which the next line takes as not built yet.
    QString &doc = (engines()[e].*docs)[n];
    if (doc.isEmpty()) doc = documentOf(n, record);
    // The login has its own connection to the same database; c stays with the benchmark for
    // clearing between passes.
    auto loginConn = std::make_shared<db::Connection>(engines()[e].database->url(), QString());
    host::HostLogin login;
    // The login date lies in January of kYear, within the periods set up above. A refused login
    // skips the benchmark instead of timing failed imports.
    if (!login.Login(loginConn, QStringLiteral("001"), QString::number(kYear), QStringLiteral("bench"), bench::kDemoPassword, QDate(kYear, 1, 5))) {
        state.SkipWithError(login.LastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // The handler is created anew in each pass and inside the timing, so the figure includes
        // creating the object as well as the import.
        auto handler = host::ComponentFactory::instance().createLoaded(QString::fromLatin1(className));
        if (!handler) {
            state.SkipWithError("the import library is not built");
            break;
        }
        // The login is passed as a plain QObject pointer, so it has to outlive the call; it is
        // declared outside the loop.
        QVariantList args {doc, QVariant::fromValue<QObject *>(&login)};
        const QString reply = host::ComponentFactory::invoke(handler.get(), QStringLiteral("Transact"), args).toString();
        state.PauseTiming();
        // The reply carries one succeed="0" per imported record. Fewer than n would mean the time
        // covers less work than the floor's, so the run is skipped with the start of the reply as
        // its message.
        const int ok = int(reply.count(QStringLiteral("succeed=\"0\"")));
        if (ok != n) {
            state.SkipWithError(("not every record imported: " + reply.left(400)).toStdString().c_str());
            break;
        }
        clear(c);
        state.ResumeTiming();
    }
}

// Class name, cache member and record writer belong together: a wrong pairing would store one kind
// of document in the cache of the other.
void Opening(benchmark::State &state, bench::Engine e) { runImport(state, e, "Bridgewell.ClsBridgewell", &EngineData::openings, openingRecord); }
void InventoryAccounts(benchmark::State &state, bench::Engine e) {
    runImport(state, e, "Bridgewell.ClsInvSubject", &EngineData::accounts, accountRecord);
}

// The same opening rows by plain SQL: one prepared INSERT a row, one transaction.
void OpeningFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        db::Transaction tx(c);
        // Two statements, because the average cost rows carry a voucher date and no price
        // difference, while the planned price rows carry a difference and no date.
        db::Statement avg(c, QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, cVouType, bRdFlag, cBusType, cWhCode, cInvCode, dVouDate, "
                                            "iAInQuantity, iInCost, iAInPrice, iDebitDifCost, iCreditDifCost) VALUES (?, '34', 1, 'EAI', ?, ?, ?, ?, ?, ?, NULL, NULL)"));
        db::Statement planned(c, QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, cVouType, bRdFlag, cBusType, cWhCode, cInvCode, "
                                                "iAInQuantity, iInCost, iAInPrice, iDebitDifCost, iCreditDifCost) VALUES (?, '34', 1, 'EAI', ?, ?, ?, ?, ?, ?, NULL)"));
        for (int i = 0; i < n; ++i) {
            const QString inv = QStringLiteral("X%1").arg(i % kInventories);
            // Same split, inventory and day as in openingRecord(). An odd row books 3 at the
            // planned 10, which is 30, and the remaining 1 of the price 31 as the debit
            // difference.
            if (i % 2 == 0)
                avg.execute({kYear, QStringLiteral("BW1"), inv, db::dateParam(QDate(2024, 12, 1 + i % 28)), 2.0, 5.0, 10.0});
            else
                planned.execute({kYear, QStringLiteral("BWP"), inv, 3.0, 10.0, 30.0, 1.0});
        }
        // The commit comes before the pause, so its cost counts; the clearing after it does not.
        tx.commit();
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
    }
}

// The same set-up rows by plain SQL.
void InventoryAccountsFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = prepare(e);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        db::Transaction tx(c);
        db::Statement insert(c, QStringLiteral("INSERT INTO Qv_HeadSet (iYear, cWhCode, cInvCCode, cInvCode, cInvHead, cDifHead, cOutHead, "
                                               "cEnDispHead, czyHead) VALUES (?, NULL, NULL, ?, ?, ?, NULL, NULL, NULL)"));
        // One row per inventory with the same two accounts as accountRecord(); warehouse and
        // inventory class stay NULL.
        for (int i = 0; i < n; ++i) insert.execute({kYear, QStringLiteral("X%1").arg(i), QStringLiteral("BA1"), QStringLiteral("BA2")});
        tx.commit();
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
    }
}

void registerAll(bench::Engine e) {
    bench::registerEach(e,
                        {{"OpeningFloor", &OpeningFloor},
                         {"Opening", &Opening},
                         {"InventoryAccountsFloor", &InventoryAccountsFloor},
                         {"InventoryAccounts", &InventoryAccounts}},
                        bench::sizesFromEnv("XML_IMPORT_RECORDS", {10000, 20000}), 3, true);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    // The databases are closed here, before the application object goes.
    engines().clear();
    return 0;
}

// A report of the tests over the ledger: its filter definition, its filter callback object and
// its provider (registered here only), a catalogue entry, and a user logged in on the test
// database with the report's right.
#pragma once

#include "TestDb.h"
#include "db/Catalog.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterObject.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportDataProvider.h"
#include "reports/ReportHost.h"

#include <QObject>

namespace rpttest {

// Describes a small report over the Qv_Subsidiary ledger and gives tests a database, a session and
// hosts to run it with. Registration ties the parts together by name: the catalogue entry names
// the filter and the two classes, and a host built from that entry reaches them through it.
// HostFixture registers first, then fills the ledger and logs in, so its hosts find everything in
// place. During a run the filter callbacks and the provider write what they met into one shared
// record. Registering again clears that record, so read it before the next fixture is made.
inline const QString kFilterId = QStringLiteral("RPT-TEST-LEDGER");
inline const QString kReportId = QStringLiteral("RPT-TEST-LEDGER");
inline const QString kRight = QStringLiteral("QvTest01");

// What the report's objects saw, for the tests to read.
struct Seen {
    int runs = 0;
    QString where;          // the condition of the last run, as sent
    db::Params values;      // its values
    QStringList drills;     // "action:cInvCode"
    QStringList changes;    // keys whose value changed
    QString initAuth;       // AuthString of the filter's login after the set-up
    std::weak_ptr<host::HostLogin> filterLogin;  // held by the host's filter, not here
};
// The static inside an inline function is one object for the whole program, so the objects made
// through the factory and the test bodies see the same record.
inline Seen &seen() {
    static Seen s;
    return s;
}

// Stands in for a report's own filter code: it supplies a default year, can hold back the OK, and
// picks the view from cView.
class LedgerFilter : public QObject, public filter::ReportFilterCallback {
public:
    QVariant CallBack_FilterInit(filter::FilterObject &f) override {
        // Only an empty year is filled, so a value set beforehand survives.
        if (f.GetValue(QStringLiteral("iYear")).isEmpty() && f.LoginObj) f.SetValue(QStringLiteral("iYear"), f.LoginObj->cIYear());
        // the callbacks widen the look-ups' scope on the filter's login
        if (f.LoginObj) f.LoginObj->setAuthString(QStringLiteral("department=False,inventory=False,warehouse=False"));
        // Read back from the login rather than copied from the literal, so the record shows what
        // the login really holds; without a login it is an empty string.
        seen().initAuth = f.LoginObj ? f.LoginObj->AuthString() : QString();
        seen().filterLogin = f.LoginObj;
        return {};
    }
    void CallBack_ValueChange(const QString &key, filter::FilterObject &) override { seen().changes << key; }
    QVariant CallBack_FilterClick(filter::FilterObject &f, bool &cancel) override {
        // Assigned on each call, so a true left from an earlier click does not persist. The
        // refusal travels through cancel alone; the return value is true either way.
        cancel = f.GetValue(QStringLiteral("cWhCode")) == QLatin1String("XX");
        return true;
    }
    void CallBack_ReportViewInit(filter::FilterObject &f, QVariant &view) override { view = viewOf(f); }
    void CallBack_ReportViewChange(const QString &, filter::FilterObject &f, QVariant &view) override { view = viewOf(f); }

private:
    static QString viewOf(filter::FilterObject &f) {
        // Everything but "1", an empty value included, gives the ordinary view. Both names must
        // match those in the entry's views.
        return f.GetValue(QStringLiteral("cView")) == QLatin1String("1") ? QStringLiteral("cross") : QStringLiteral("ordin");
    }
};

// Sums the ledger's receipts per warehouse and inventory through a temporary work table.
class LedgerSum : public QObject, public reports::ReportProvider {
public:
    // Answers an empty string for success and a single blank for failure, which the host must
    // report as a failed run although it carries no text.
    QString MoveDataDetail() override {
        // Counted before anything can fail, so a failed attempt counts too, while a run refused by
        // the filter leaves the number unchanged.
        ++seen().runs;
        try {
            db::Connection &c = runConnection();
            filter::FilterObject &f = runFilter();
            // Puts the items in group 0, the one asked for next, so that no condition is missed
            // because of its group.
            for (filter::FilterItem *i : f.items()) i->LngGrouptoken = 0;
            filter::SqlFragment where = f.GetWhereWithToken(0);
            seen().where = where.sql;
            seen().values = where.values;
            // Leaves after the condition is recorded but before any table exists, so this failure
            // has nothing to clean up.
            if (f.GetValue(QStringLiteral("cFail")) == QLatin1String("1")) return QStringLiteral(" ");
            const QString work = QStringLiteral("wk_rpttest_%1").arg(runArgs().Login->sessionNumber());
            // Being temporary, the table goes with its connection if a later statement throws and
            // the DROP below is never reached.
            c.execute(QStringLiteral("CREATE TEMP TABLE ") + work +
                      QStringLiteral(" (cWhCode VARCHAR(20), cInvCode VARCHAR(60), iQuantity NUMERIC(20,6), iMoney NUMERIC(20,2))"));
            // The condition carries only placeholders; its values are bound separately in the same
            // order. With no condition the word WHERE must go as well, or the SQL would not parse.
            c.execute(QStringLiteral("INSERT INTO ") + work +
                          QStringLiteral(" SELECT cWhCode, cInvCode, iAInQuantity, iAInPrice FROM Qv_Subsidiary") +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql),
                      where.values);
            progress(50, QStringLiteral("ledger"));
            // An ordinary table under the name the base class gives, left in place on return for
            // the host to read and drop.
            c.execute(QStringLiteral("CREATE TABLE ") + orvan_tmpTable() +
                      QStringLiteral(" (iRowNo INTEGER, cWhCode VARCHAR(20), cInvCode VARCHAR(60), iQuantity NUMERIC(20,6), iMoney NUMERIC(20,2))"));
            // iRowNo is left null because the host numbers the rows. For 2026 the four receipts
            // become three rows: 01/A1 with 5 and 53.00, 01/B'2 with 1 and 7.50, 02/A1 with 4 and
            // 40.00.
            c.execute(QStringLiteral("INSERT INTO ") + orvan_tmpTable() +
                      QStringLiteral(" (cWhCode, cInvCode, iQuantity, iMoney) SELECT cWhCode, cInvCode, SUM(iQuantity), SUM(iMoney) FROM ") +
                      work + QStringLiteral(" GROUP BY cWhCode, cInvCode"));
            c.execute(QStringLiteral("DROP TABLE ") + work);
            progress(100);
            return {};
        } catch (const db::DbError &) {
            return QStringLiteral(" ");
        }
    }
    void Execute(reports::ReportArgs &e) override {
        seen().drills << e.Action + QLatin1Char(':') + e.RelateData.GetData(QStringLiteral("cinvcode"));
        // Refresh runs the whole report again from inside the drill, so one "Again" raises the run
        // count by one.
        if (e.Action == QLatin1String("Again")) e.Refresh();
    }
};

// Returned by value, so a test can alter its copy, such as the id or provider class, without
// touching the catalogue.
inline reports::ReportEntry ledgerEntry() {
    using reports::ColumnKind;
    reports::ReportEntry e;
    e.id = kReportId;
    e.cliName = QStringLiteral("ledger-test");
    e.functionId = kRight;
    // This name and the next must equal those given to the factory in registerLedgerReport; an
    // unknown provider class makes the run fail.
    e.providerClass = QStringLiteral("RptTest.clsLedgerSum");
    e.callbackClass = QStringLiteral("RptTest.clsLedgerFilter");
    e.filterId = kFilterId;
    e.titleKey = QStringLiteral("Y6.Qv.Rpt.Total");
    e.views = {QStringLiteral("ordin"), QStringLiteral("cross")};
    e.columns = {{QStringLiteral("iRowNo"), {}, ColumnKind::Number},
                 {QStringLiteral("cWhCode"), {}, ColumnKind::Text},
                 {QStringLiteral("cInvCode"), {}, ColumnKind::Text},
                 {QStringLiteral("iQuantity"), {}, ColumnKind::Quantity},
                 {QStringLiteral("iMoney"), {}, ColumnKind::Amount}};
    e.groupColumns = {QStringLiteral("cWhCode")};
    e.totalColumns = {QStringLiteral("iQuantity"), QStringLiteral("iMoney")};
    // The group column comes first, which keeps each warehouse's rows together above its subtotal.
    e.orderColumns = {QStringLiteral("cWhCode"), QStringLiteral("cInvCode")};
    e.rowNumberColumn = QStringLiteral("iRowNo");
    // One line per inventory code, one money column per warehouse: A1 shows 53.00 under 01 and
    // 40.00 under 02.
    e.cross = {{QStringLiteral("cInvCode")}, QStringLiteral("cWhCode"), {QStringLiteral("iMoney")}};
    e.drillActions = {QStringLiteral("Detail"), QStringLiteral("Again")};
    e.chart = reports::ChartSpec{QStringLiteral("Y6.Qv.Rpt.Total"), QStringLiteral("cWhCode"), QStringLiteral("iMoney")};
    return e;
}

inline void registerLedgerReport() {
    using filter::ItemKind;
    filter::FilterDefinition def;
    def.id = kFilterId;
    def.captionKey = QStringLiteral("Y6.Qv.Rpt.Total");
    auto item = [](const char *name, ItemKind kind, const char *choices = "", const char *ref = "", const char *caption = "") {
        filter::ItemDefinition d;
        d.name = QString::fromLatin1(name);
        // An item without its own caption uses its name as the end of the key; bRdFlag, for one,
        // borrows cFSType.
        d.captionKey = QStringLiteral("Y6.Qv.Flt.Rpt.") + QString::fromLatin1(*caption ? caption : name);
        d.kind = kind;
        d.choices = QString::fromLatin1(choices);
        d.referenceId = QString::fromLatin1(ref);
        return d;
    };
    // The order here is also the order of the conditions and their bound values: year, then
    // warehouses, then inventories. cFail is free text and adds no condition.
    def.items = {item("iYear", ItemKind::Number),          item("cWhCode", ItemKind::CodeList, "", "Warehouse_Vx"),
                 item("cInvCode", ItemKind::CodeList),      item("dKeepDate", ItemKind::DateRange),
                 item("bRdFlag", ItemKind::Choice, "0,1", "", "cFSType"), item("cView", ItemKind::Choice, "0,1", "", "cModal"),
                 item("cFail", ItemKind::FreeText, "", "", "cBatchQv")};
    filter::registerDefinition(def);
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("RptTest.clsLedgerSum"), [] { return new LedgerSum; });
    f.registerClass(QStringLiteral("RptTest.clsLedgerFilter"), [] { return new LedgerFilter; });
    reports::ReportCatalog::instance().add(ledgerEntry());
    // Drops what an earlier test in the same process recorded.
    seen() = Seen{};
}

// Receipts of 2026 in two warehouses (one inventory code holds a quote) and one of 2025.
inline void fillLedger(db::Connection &c) {
    struct Row {
        int year;
        const char *wh, *inv, *keep;
        double qty, money;
        int rd;
    };
    // The two A1 receipts in 01 prove the summing, and the 2025 one would add 99 to the money
    // total of 100.50 if the year were not applied.
    const Row rows[] = {{2026, "01", "A1", "2026-01-10", 2, 20, 1},   {2026, "01", "A1", "2026-02-10", 3, 33, 1},
                        {2026, "01", "B'2", "2026-01-12", 1, 7.5, 1}, {2026, "02", "A1", "2026-03-01", 4, 40, 0},
                        {2025, "01", "A1", "2025-05-01", 9, 99, 1}};
    for (const Row &r : rows)
        testdb::insert(c, QStringLiteral("Qv_Subsidiary"),
                       {{"iYear", r.year}, {"cWhCode", r.wh}, {"cInvCode", r.inv}, {"dKeepDate", r.keep},
                        {"iAInQuantity", r.qty}, {"iAInPrice", r.money}, {"bRdFlag", r.rd}});
}

// The deleter does nothing, so the handle does not own the connection, which must outlive every
// copy of it.
inline db::ConnectionPtr handleOf(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

// "demo" logged in to account 001 for 2026; with the report's right unless told otherwise.
inline std::shared_ptr<host::HostLogin> login(db::Connection &c, bool withRight = true, const QString &user = QStringLiteral("demo")) {
    if (!host::Users::exists(c, user)) host::Users::addUser(c, user, user, QStringLiteral("pw"), 1000);
    // Passing false only skips the grant; a right the user already has stays.
    if (withRight) host::Users::grantFunctions(c, user, {kRight});
    if (testdb::count(c, QStringLiteral("Oq_Account"), QStringLiteral("cAcc_Id = '001'")) == 0)
        testdb::insert(c, QStringLiteral("Oq_Account"), {{"cAcc_Id", "001"}, {"cAcc_Name", "001"}});
    auto l = std::make_shared<host::HostLogin>();
    l->Login(handleOf(c), QStringLiteral("001"), QStringLiteral("2026"), user, QStringLiteral("pw"), QDate(2026, 3, 15));
    return l;
}

// Result tables the host left behind.
inline QStringList leftTables(db::Connection &c) {
    QStringList out;
    // The second prefix must stay in step with the work table name built in MoveDataDetail.
    for (const QString &t : db::userTables(c))
        if (t.startsWith(QLatin1String("tmprpt")) || t.startsWith(QLatin1String("wk_rpttest"))) out << t;
    return out;
}

struct HostFixture {
    // Declared before the session so that it is destroyed after it; the session's handle does not
    // keep the connection alive.
    testdb::Database d = testdb::fresh();
    std::shared_ptr<host::HostLogin> session;
    HostFixture() {
        registerLedgerReport();
        fillLedger(*d.conn);
        session = login(*d.conn);
    }
    std::unique_ptr<reports::ReportHost> host() {
        // The catalogue's answer is dereferenced unchecked, which relies on the constructor having
        // registered the report. Hosts made here share the one session.
        return std::make_unique<reports::ReportHost>(*reports::ReportCatalog::instance().find(kReportId), session);
    }
};

} // namespace rpttest

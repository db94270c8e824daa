#include "ReportFixture.h"
#include "ReportCommand.h"
#include "Failpoint.h"
#include "TestDb.h"
#include "db/Catalog.h"
#include "db/WorkTable.h"
#include "filter/FilterSrv.h"
#include "reports/ReportHost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using rpttest::seen;

using rpttest::HostFixture;

// A deliverable's holder of the host business object: remembers the business each Init got.
class HeldBusiness : public QObject {
    Q_OBJECT
public:
    static QStringList &inits() {
        static QStringList s;
        return s;
    }
    Q_INVOKABLE void Init(QObject *business) { inits() << (business ? business->objectName() : QStringLiteral("none")); }
};

TEST(ReportHost, RunsWithBoundValuesInTheReportsOrderAndDropsTheResult) {
    HostFixture f;
    auto h = f.host();
    ASSERT_TRUE(h->checkRight()) << h->lastError().toStdString();
    ASSERT_TRUE(h->prepareFilter());
    EXPECT_EQ(h->filter()->GetValue("iYear"), "2026");  // the callback's default
    // codes with blanks and a quote are data: trimmed, bound, never spliced
    ASSERT_TRUE(h->setValue("cInvCode", "A1\t B'2 "));
    ASSERT_TRUE(h->setValue("cWhCode", "02\t01"));
    ASSERT_TRUE(h->confirm());
    QList<int> progress;
    h->onProgress = [&](int p, const QString &) { progress << p; };
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    EXPECT_EQ(progress, (QList<int>{50, 100}));
    EXPECT_FALSE(seen().where.contains("B'2"));
    EXPECT_EQ(seen().values, (db::Params{QVariant(qlonglong(2026)), "02", "01", "A1", "B'2"}));

    // the order and the numbering are the host's
    const reports::ReportResult &r = h->result();
    ASSERT_EQ(r.rows.size(), 3);
    const int no = r.columnIndex("iRowNo"), wh = r.columnIndex("cWhCode"), inv = r.columnIndex("cInvCode");
    QStringList order;
    for (const auto &row : r.rows) order << row[no].toString() + " " + row[wh].toString() + " " + row[inv].toString();
    EXPECT_EQ(order, (QStringList{"1 01 A1", "2 01 B'2", "3 02 A1"}));
    EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList());

    // ordinary view: a subtotal per warehouse and the total line
    const reports::ReportTable t = h->table();
    ASSERT_EQ(t.lines.size(), 6);
    const int money = t.columnOf("iMoney");
    EXPECT_EQ(t.lines[2].kind, reports::LayoutLine::Subtotal);
    EXPECT_EQ(t.cell(2, money), "60.50");
    EXPECT_EQ(t.cell(4, money), "40.00");
    EXPECT_EQ(t.lines[5].kind, reports::LayoutLine::Total);
    EXPECT_EQ(t.cell(5, money), "100.50");
    EXPECT_EQ(t.cell(5, t.columnOf("iQuantity")), "10.00");

    // the callback's view class: cross puts the warehouses side by side
    ASSERT_TRUE(h->setValue("cView", "1"));
    EXPECT_EQ(h->viewClass(), "cross");
    const reports::ReportTable x = h->table();
    EXPECT_EQ(x.keys, (QStringList{"cInvCode", "01|iMoney", "02|iMoney", "total|iMoney"}));
    ASSERT_EQ(x.lines.size(), 3);
    EXPECT_EQ(x.cell(0, 1), "53.00");
    EXPECT_EQ(x.cell(0, 3), "93.00");
    EXPECT_EQ(x.cell(2, 3), "100.50");
}

TEST(ReportHost, RefusesValuesOfTheWrongKindBeforeAnyRun) {
    HostFixture f;
    struct Case {
        const char *key, *value, *says;
    };
    for (const Case &c : {Case{"iYear", "20x6", "20x6"}, Case{"bRdFlag", "2", "“2”"}, Case{"dKeepDate", "2026-02-30", "yyyy-MM-dd"}}) {
        auto h = f.host();
        ASSERT_TRUE(h->prepareFilter());
        EXPECT_FALSE(h->setValue(c.key, c.value)) << c.key;
        EXPECT_TRUE(h->lastError().contains(QString::fromUtf8(c.says))) << h->lastError().toStdString();
        // the refused value stays in the filter: the run refuses it as well, the provider never runs
        EXPECT_FALSE(h->confirm()) << c.key;
        EXPECT_FALSE(h->run()) << c.key;
    }
    EXPECT_EQ(seen().runs, 0);
    auto unknown = f.host();
    EXPECT_FALSE(unknown->setValue("cNoSuchKey", "1"));
    EXPECT_TRUE(unknown->lastError().contains("cNoSuchKey"));
    // the callback's OK check holds the run back too
    auto h = f.host();
    ASSERT_TRUE(h->setValue("cWhCode", "XX"));
    EXPECT_FALSE(h->confirm());
}

TEST(ReportHost, TheFiltersLoginIsACopyOfTheSessions) {
    HostFixture f;
    f.session->setAuthString("warehouse=True");
    auto h = f.host();
    ASSERT_TRUE(h->prepareFilter());
    EXPECT_EQ(seen().initAuth, "department=False,inventory=False,warehouse=False");
    ASSERT_FALSE(seen().filterLogin.expired());
    EXPECT_NE(seen().filterLogin.lock().get(), f.session.get());
    EXPECT_EQ(f.session->AuthString(), "warehouse=True");
    EXPECT_EQ(seen().filterLogin.lock()->cAcc_Id(), "001");
    // the copy goes without ending the session
    h.reset();
    EXPECT_TRUE(seen().filterLogin.expired());
    EXPECT_TRUE(f.session->isLoggedIn());
    EXPECT_TRUE(f.session->TaskExec(rpttest::kRight, host::TaskMode::Ask));
}

TEST(ReportHost, AFailedRunIsReportedAndClosesItsConnection) {
    HostFixture f;
    std::weak_ptr<db::Connection> last;
    reports::ReportArgs::setConnector([&](const QString &url, const QString &pw) {
        auto c = std::make_shared<db::Connection>(url, pw);
        last = c;
        return c;
    });
    auto h = f.host();
    ASSERT_TRUE(h->setValue("cFail", "1"));  // the provider answers " "
    EXPECT_FALSE(h->run());
    EXPECT_FALSE(h->lastError().isEmpty());
    EXPECT_TRUE(last.expired());
    ASSERT_TRUE(h->setValue("cFail", ""));
    EXPECT_TRUE(h->run());
    EXPECT_TRUE(last.expired());
    reports::ReportArgs::setConnector({});

    // a provider no library registers
    reports::ReportEntry e = rpttest::ledgerEntry();
    e.id = "RPT-TEST-NONE";
    e.providerClass = "NoSuchLib.clsNothing";
    reports::ReportHost none(e, f.session);
    EXPECT_FALSE(none.run());
    EXPECT_TRUE(none.lastError().contains("NoSuchLib.clsNothing"));
}

TEST(ReportHost, AFailureAtAnyStatementOfTheRunLeavesNothing) {
    HostFixture f;
    qint64 armAt = 0;
    std::shared_ptr<db::Connection> keep;  // read after the host has let go of it
    reports::ReportArgs::setConnector([&](const QString &url, const QString &pw) {
        keep = std::make_shared<db::Connection>(url, pw);
        keep->armFailpoint(armAt);
        return keep;
    });
    auto h = f.host();
    ASSERT_TRUE(h->prepareFilter());
    const failpoint::Digest before = failpoint::digest(*f.d.conn);
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    const qint64 statements = keep->statementCount();
    ASSERT_GE(statements, 5);
    for (armAt = 1; armAt <= statements; ++armAt) {
        EXPECT_FALSE(h->run()) << armAt;
        EXPECT_TRUE(keep->failpointFired()) << armAt;
        EXPECT_FALSE(h->lastError().isEmpty());
        EXPECT_EQ(keep.use_count(), 1) << "the run connection is still held after statement " << armAt;
        keep.reset();  // closed: its temporary work table goes with it
        EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList()) << armAt;
        EXPECT_EQ(failpoint::differences(before, failpoint::digest(*f.d.conn)), QStringList()) << armAt;
    }
    reports::ReportArgs::setConnector({});
}

// A run that succeeded leaves its connection to the thread's next run, its temporary tables
// dropped; a failed run's connection and one left in a transaction are closed.
TEST(ReportHost, OnlyASucceededRunKeepsItsConnectionForTheNext) {
    HostFixture f;
    reports::ReportArgs a;
    a.Login = f.session;
    const bool pg = f.session->connection()->isPostgres();
    // the server process behind the connection tells a kept connection from a new one
    auto backend = [&](db::Connection &c) { return pg ? c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() : 0; };
    qint64 pid = backend(a.openRunConnection());
    const QString name = a.runConnection()->qtConnectionName();
    db::createTemporaryTable(*a.runConnection(), QStringLiteral("run_work"), QStringLiteral("n INTEGER"));
    db::createTemporaryTable(*a.runConnection(), QStringLiteral("run_work2"), QStringLiteral("n INTEGER"));
    a.releaseRunConnection();
    EXPECT_EQ(a.runConnection(), nullptr);
    db::Connection &again = a.openRunConnection();
    EXPECT_EQ(backend(again), pid);
    EXPECT_EQ(again.qtConnectionName(), name);
    EXPECT_FALSE(db::tableExists(again, QStringLiteral("run_work")));
    EXPECT_FALSE(db::tableExists(again, QStringLiteral("run_work2")));

    a.closeRunConnection();  // as after a failed run
    pid = backend(a.openRunConnection());
    a.runConnection()->BeginTrans();
    a.releaseRunConnection();
    const qint64 next = backend(a.openRunConnection());
    if (pg) EXPECT_NE(next, pid);
    a.closeRunConnection();
    reports::RunConnectionPool::clear();
}

// The host's compact rows give back each cell as the engine's recordset gives it: type and value,
// nulls, texts repeated or empty, a numeric too long for a double, a column null but for its last
// row and one null throughout.
TEST(ReportRows, ReadsTheSameValuesAsARecordset) {
    testdb::Database d = testdb::fresh(false);
    db::Connection &c = *d.conn;
    c.execute("CREATE TABLE t_rows (id INTEGER, big BIGINT, amount NUMERIC(38,10), ratio DOUBLE PRECISION, name VARCHAR(20), day DATE,"
              " flag SMALLINT, late VARCHAR(5), never VARCHAR(5))");
    const QString insert = "INSERT INTO t_rows VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    c.execute(insert, {1, qlonglong(9000000000LL), "12.5", 0.25, "仓库", "2026-03-01", 1, QVariant(), QVariant()});
    c.execute(insert, {2, QVariant(), "123456789012345678.0123456789", -1.5, "仓库", QVariant(), 0, QVariant(), QVariant()});
    c.execute(insert, {3, 0, QVariant(), QVariant(), "", "2026-12-31", QVariant(), QVariant(), QVariant()});
    c.execute(insert, {4, -7, "0", 1e-9, "B'2", "2026-01-01", 1, "end", QVariant()});
    const QString select = "SELECT * FROM t_rows ORDER BY id";
    const db::Recordset rs = c.query(select);
    const reports::ReportResult r = reports::readResult(c, select);
    EXPECT_EQ(r.columns, rs.fieldNames());
    ASSERT_EQ(r.rows.size(), rs.RecordCount());
    for (int row = 0; row < rs.RecordCount(); ++row)
        for (int col = 0; col < rs.fieldCount(); ++col) {
            const QVariant want = rs.at(row, col), got = r.rows[row][col];
            EXPECT_EQ(got.metaType(), want.metaType()) << row << " " << rs.fieldName(col).toStdString();
            EXPECT_EQ(got, want) << row << " " << rs.fieldName(col).toStdString();
        }
    EXPECT_FALSE(r.rows.value(4, 0).isValid());  // beyond the rows
    EXPECT_FALSE(r.rows[0].value(9).isValid());  // beyond the columns

    // overwriting a cell, also with null, and a short row
    reports::ReportRows rows;
    rows.reset(3);
    rows.append({1, "a"});
    rows.append({QVariant(), "a", 2.5});
    rows.set(0, 0, 10);
    rows.set(1, 2, QVariant());
    rows.set(1, 0, "x");
    EXPECT_EQ(rows[0].toVector(), (QVector<QVariant>{10, "a", QVariant()}));
    EXPECT_EQ(rows[1].toVector(), (QVector<QVariant>{"x", "a", QVariant()}));
    EXPECT_EQ(rows[1][2].metaType(), QVariant().metaType());
}

TEST(ReportHost, DrillsAndRefreshGoBackToTheProvider) {
    HostFixture f;
    auto h = f.host();
    ASSERT_TRUE(h->run());
    EXPECT_FALSE(h->drill("Detail", 99));
    ASSERT_TRUE(h->drill("Detail", 1));
    int refreshed = 0;
    h->onRefreshed = [&](bool ok) { refreshed += ok ? 1 : 100; };
    ASSERT_TRUE(h->drill("Again", 0));  // the provider's Refresh() runs the report again
    EXPECT_EQ(seen().drills, (QStringList{"Detail:B'2", "Again:A1"}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(seen().runs, 2);
    EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList());
}

TEST(FilterObject, ReportKindsConditionsAndCodeLists) {
    rpttest::registerLedgerReport();
    filter::FilterObject f(*filter::findDefinition(rpttest::kFilterId));
    f.SetValue("iYear", " 2026 ");
    f.SetValue("bRdFlag", "1");
    f.SetValue("cFail", "anything");
    EXPECT_EQ(f.GetWhereWithToken(0).sql, "iYear = ? AND bRdFlag = ?");
    EXPECT_EQ(f.GetWhereWithToken(0).values, (db::Params{QVariant(qlonglong(2026)), "1"}));
    // an item's condition read and replaced; emptied, it adds none
    filter::FilterItem *rd = f.Item("bRdFlag");
    EXPECT_EQ(rd->strSqlString().sql, "bRdFlag = ?");
    rd->setStrSqlString({"bRdFlag IN (?, ?)", {"0", "1"}});
    EXPECT_EQ(f.GetWhereWithToken(0).sql, "iYear = ? AND bRdFlag IN (?, ?)");
    rd->setStrSqlString({});
    EXPECT_EQ(f.GetWhereWithToken(0).sql, "iYear = ?");
    // codes, "{##}", then their names
    f.SetCodeList("cInvCode", "1{#}2{#}3{##}一{#}二{#}三");
    const auto choices = f.Item("cInvCode")->choiceCodes();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[2].code, "3");
    EXPECT_EQ(choices[2].name, "三");
    // the summaries' filters exist with their keys
    for (const char *id : {filter::ItemSummaryId, filter::ItemIssueSummaryId}) {
        filter::FilterObject s(*filter::findDefinition(QString::fromLatin1(id)));
        for (const char *key : {"iYear", "cModal", "iGrade", "cWhCode", "cDepCode", "cInvCode"}) EXPECT_NE(s.Item(key), nullptr) << key;
    }
}

struct CommandRun {
    int code = 0;
    QString out, err;
    int year = 0;  // the login year the command asked for
};

CommandRun runCommand(HostFixture &f, QStringList args) {
    CommandRun r;
    QTextStream out(&r.out), err(&r.err);
    args.prepend("report");
    r.code = cli::reportCommand(args, out, err, [&](const cli::BatchLoginArgs &a, QString *why) -> std::unique_ptr<host::HostLogin> {
        r.year = a.year;
        if (a.user != "demo" && a.user != "nobody") {
            *why = "login refused";
            return nullptr;
        }
        auto l = std::make_unique<host::HostLogin>();
        if (a.user == "nobody" && !host::Users::exists(*f.d.conn, "nobody"))
            host::Users::addUser(*f.d.conn, "nobody", "nobody", "pw", 1000);
        l->Login(rpttest::handleOf(*f.d.conn), "001", "2026", a.user, "pw", QDate(2026, 3, 15));
        return l;
    });
    return r;
}

TEST(ReportCommand, RunsAReportAndRefusesInOneLine) {
    HostFixture f;
    QTemporaryDir dir;
    const QString csv = dir.filePath("s.csv");
    CommandRun ok = runCommand(f, {"ledger-test", "--user", "demo", "--filter", "cWhCode=01", "--filter", "dKeepDate=2026-01-01..2026-01-31",
                                   "--out", csv});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.err.contains("progress 50% ledger"));
    // the login year: given, else the login date's, else this year's (as the import takes it)
    EXPECT_EQ(ok.year, QDate::currentDate().year());
    EXPECT_EQ(runCommand(f, {"ledger-test", "--user", "demo", "--date", "2025-06-30"}).year, 2025);
    EXPECT_EQ(runCommand(f, {"ledger-test", "--user", "demo", "--date", "2025-06-30", "--year", "2026"}).year, 2026);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << lines.join("|").toStdString();  // heading, two lines, subtotal, total
    EXPECT_EQ(lines[1], "1,01,A1,2.00,20.00");
    EXPECT_EQ(lines[2], "2,01,B'2,1.00,7.50");
    EXPECT_TRUE(lines[4].endsWith(",3.00,27.50"));

    CommandRun table = runCommand(f, {"ledger-test", "--user", "demo", "--view", "cross"});
    ASSERT_EQ(table.code, 0) << table.err.toStdString();
    EXPECT_TRUE(table.out.contains("01/iMoney")) << table.out.toStdString();

    CommandRun list = runCommand(f, {"--list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_TRUE(list.out.contains("ledger-test\tQvTest01"));
    EXPECT_TRUE(list.out.contains("item-summary\tQvFX0201"));

    struct Case {
        QStringList args;
        int code;
        QString says;
    };
    const QList<Case> refusals = {
        {{"no-such-report", "--user", "demo"}, 1, "unknown report \"no-such-report\""},
        {{"ledger-test", "--user", "demo", "--filter", "cNoKey=1"}, 1, "cNoKey"},
        {{"ledger-test", "--user", "demo", "--filter", "iYear=20x6"}, 1, "20x6"},
        {{"ledger-test", "--user", "demo", "--filter", "cWhCode=XX"}, 1, ""},
        {{"ledger-test", "--user", "demo", "--view", "pie"}, 1, "pie"},
        {{"ledger-test", "--user", "nobody"}, 1, ""},  // no right to the report
        {{"ledger-test", "--user", "ghost"}, 1, "login refused"},
        {{"ledger-test", "--user", "demo", "--filter", "novalue"}, 2, "KEY=VALUE"},
    };
    for (const Case &c : refusals) {
        const CommandRun r = runCommand(f, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("costing report: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(rpttest::leftTables(*f.d.conn), QStringList());
}

} // namespace

namespace {

// A second login in one process (the desk after a log-out) must hand its business to the
// deliverable again: the first one's is gone, and drills through it would do nothing.
TEST(ReportHost, EachBusinessIsHandedToTheDeliverableOnce) {
    HostFixture f;
    host::ComponentFactory::instance().registerClass(QStringLiteral("RptTest.ClsBusiness"), [] { return new HeldBusiness; });
    HeldBusiness::inits().clear();
    auto first = std::make_unique<QObject>();
    first->setObjectName(QStringLiteral("first"));
    for (int i = 0; i < 2; ++i) {
        auto h = f.host();
        h->setBusiness(first.get());
        ASSERT_TRUE(h->run());
    }
    first.reset();
    QObject second;
    second.setObjectName(QStringLiteral("second"));
    auto h = f.host();
    h->setBusiness(&second);
    ASSERT_TRUE(h->run());
    auto without = f.host();  // a host without a business keeps the one held
    ASSERT_TRUE(without->run());
    EXPECT_EQ(HeldBusiness::inits(), (QStringList{"first", "second"}));
}

} // namespace

#include "ReportHostTest.moc"

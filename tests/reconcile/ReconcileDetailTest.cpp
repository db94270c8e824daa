// The reconciliation details and the counter-account analysis: matching by voucher key with the
// reasons of each unbalanced voucher, hiding and the voucher shown expanded, the parameter table
// the drill writes and the next run consumes, the drills to documents, ledger vouchers and the
// host's command line, and the siding and drills of the counter accounts.
#include "Failpoint.h"
#include "ReconcileFixture.h"
#include "ReportCommand.h"
#include "db/DatabaseHelper.h"
#include "db/DbError.h"
#include "host/HostBusiness.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "reconcile/ModRpt.h"
#include "reconcile/clsDetail.h"
#include "reconcile/clsOpp.h"
#include "reports/LinkReportOpener.h"
#include "suite/ViewerOpeners.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <QApplication>
#include <QWidget>

namespace {

using recontest::Fixture;
using Row = QMap<QString, QVariant>;

QList<Row> rowsOf(const reports::ReportResult &r) {
    QList<Row> out;
    for (const auto &row : r.rows) {
        Row m;
        for (int i = 0; i < r.columns.size(); ++i) m.insert(r.columns[i].toLower(), row.value(i));
        out << m;
    }
    return out;
}

// Sum rows by voucher key.
QMap<QString, Row> sums(const QList<Row> &rows) {
    QMap<QString, Row> out;
    for (const Row &r : rows)
        if (r.value("cvoutypesrc").toString() == "sum") out.insert(r.value("corder").toString(), r);
    return out;
}

std::unique_ptr<reports::ReportHost> ran(Fixture &f, const QString &report, const QList<QPair<QString, QString>> &values) {
    auto h = f.host(report);
    if (!h || !h->prepareFilter()) return nullptr;
    for (const auto &[k, v] : values) EXPECT_TRUE(h->setValue(k, v)) << k.toStdString();
    if (!h->confirm() || !h->run()) {
        ADD_FAILURE() << h->lastError().toStdString();
        return nullptr;
    }
    return h;
}

QString text(const char *key, const QStringList &args = {}) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

const QList<QPair<QString, QString>> kMarch1405{{"iMonth", "2026.03"}, {"cCode", "1405"}, {"cHideBanlance", "0"}};

// One sum row per voucher of March on 1405, its balance and the first reason that fits.
TEST(StockDetail, OneSumRowPerVoucherWithItsReason) {
    Fixture f(true);
    auto h = ran(f, "recon-stock-detail", kMarch1405);
    ASSERT_TRUE(h);
    const QList<Row> rows = rowsOf(h->result());
    const QMap<QString, Row> s = sums(rows);
    // nothing expanded: sum rows only
    EXPECT_EQ(s.size(), rows.size());
    struct Case {
        const char *key;
        int balanced;
        QString reason;
        double difDebit;
    };
    const Case cases[] = {
        {"0", 0, text("Y6.Qv.Y671.00273"), 10},                                   // lines of mark "0"
        {"3记0000000011", 1, QString(), 0},                                      // balanced
        {"3记0000000012", 0, text("Y6.Qv.Y671.00281"), 5},                       // off by 5.00, no known cause
        {"3记0000000014", 0, text("Y6.Qv.Y671.00242", {"14"}), 8},               // not posted
        {"2记0000000021", 0, text("Y6.Qv.Y671.00241"), 12},                      // a voucher of February
        {"3记0000000016", 0, text("Y6.Qv.Y671.00241"), -10},                     // its mark has February lines
        {"", 0, text("Y6.Qv.Y671.00281"), 6},                                     // the voucher vanished
        {"3记0000000015", 1, QString(), 0},                                      // a credit, balanced
        {"3记0000000013", 0, QStringLiteral("总账") + text("Y6.Qv.Y671.00274"), -7},  // no mark: the ledger's own voucher
        {"3记0000000002", 0, QStringLiteral("总账") + text("Y6.Qv.Y671.00274"), -100},
    };
    ASSERT_EQ(s.size(), int(std::size(cases))) << s.keys().join(",").toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(s.contains(QString::fromUtf8(c.key)));
        const Row &r = s[QString::fromUtf8(c.key)];
        EXPECT_EQ(r.value("bbanlancemoney").toInt(), c.balanced);
        EXPECT_EQ(r.value("creason").toString(), c.reason);
        EXPECT_DOUBLE_EQ(r.value("difdebitmoney").toDouble(), c.difDebit);
        EXPECT_EQ(r.value("imonth").toString(), "2026.03");
        EXPECT_EQ(r.value("cvoutype").toString(), text("Y6.Qv.DORVEL.00184"));
    }
    // the voucher's document types joined by ";", the direct purchase shown as type 25 below
    EXPECT_EQ(s["3记0000000012"].value("cvoucode").toString(), "产成品入库单;采购入库单");
    EXPECT_EQ(s["3记0000000012"].value("csource").toString(), "存货核算");
    EXPECT_EQ(s["0"].value("dzqcmoney").toDouble(), 9);

    // hidden: the balanced vouchers; with unposted lines the voucher of 14 balances
    h = ran(f, "recon-stock-detail", {{"iMonth", "2026.03"}, {"cCode", "1405"}, {"cHideBanlance", "1"}, {"bDisUnAccount", "1"}});
    ASSERT_TRUE(h);
    const QMap<QString, Row> hidden = sums(rowsOf(h->result()));
    EXPECT_FALSE(hidden.contains("3记0000000011"));
    EXPECT_FALSE(hidden.contains("3记0000000015"));
    EXPECT_FALSE(hidden.contains("3记0000000014"));
    EXPECT_TRUE(hidden.contains("3记0000000012"));
    EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList());
}

// Enter on a sum row writes its key to the session's parameter table and refreshes: that
// voucher's lines show (voucher line first, ledger lines by type, the sum row last) and the
// table is consumed; Enter again on the expanded voucher collapses it.
TEST(StockDetail, ExpandAndCollapseThroughTheParameterTable) {
    Fixture f(true);
    auto h = ran(f, "recon-stock-detail", kMarch1405);
    ASSERT_TRUE(h);
    const QString param = quillrun::clsDetail::paramTable(quillrun::clsDetail::Kind::Stock, *f.session);
    auto other = recontest::login(*f.d.conn);
    EXPECT_NE(param, quillrun::clsDetail::paramTable(quillrun::clsDetail::Kind::Stock, *other)) << "two sessions share one table";
    auto rowOf = [&](const QString &order, const QString &type) {
        const QList<Row> rows = rowsOf(h->result());
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value("corder").toString() == order && rows[i].value("cvoutypesrc").toString() == type) return i;
        return -1;
    };
    ASSERT_TRUE(h->drill("Vouch", rowOf("3记0000000012", "sum"))) << h->lastError().toStdString();
    QStringList shown;
    for (const Row &r : rowsOf(h->result()))
        if (r.value("corder").toString() == "3记0000000012") shown << r.value("cvoutypesrc").toString();
    EXPECT_EQ(shown, (QStringList{"", "10", "25", "sum"}));
    EXPECT_FALSE(db::tableExists(*f.d.conn, param));
    EXPECT_EQ(rowsOf(h->result())[rowOf("3记0000000012", "sum")].value("id").toString(), "3记0000000012");

    ASSERT_TRUE(h->drill("vouch", rowOf("3记0000000012", "sum")));
    EXPECT_EQ(rowOf("3记0000000012", ""), -1);
    EXPECT_EQ(sums(rowsOf(h->result())).size(), rowsOf(h->result()).size());
    // a sum row without key (the vanished voucher) writes nothing
    ASSERT_TRUE(h->drill("Vouch", rowOf("", "sum")));
    EXPECT_FALSE(db::tableExists(*f.d.conn, param));
}

// A failure at any statement of a data run or of the drill's parameter write: reported, nothing
// left behind, the database as it was (a parameter table waiting for its run stays waiting).
class FailAtEachStatement : public ::testing::Test {
protected:
    void SetUp() override {
        reports::ReportArgs::setConnector([this](const QString &url, const QString &pw) {
            keep = std::make_shared<db::Connection>(url, pw);
            keep->armFailpoint(armAt);
            return keep;
        });
    }
    void TearDown() override { reports::ReportArgs::setConnector({}); }
    QString param() const { return quillrun::clsDetail::paramTable(quillrun::clsDetail::Kind::Stock, *f.session); }
    // The drill on the sum row of a voucher key (written on a connection of the connector).
    void expand(const QString &order) {
        quillrun::clsDetail d;
        reports::ReportArgs e;
        e.Login = f.session;
        e.Action = "Vouch";
        e.RelateData = reports::ReportRow({"cVouTypeSrc", "cOrder", "ID"}, {"sum", order, ""});
        d.Execute(e);
    }
    void failEach(const char *report, const QList<QPair<QString, QString>> &values, bool withParam, qint64 atLeast = 5) {
        armAt = 0;
        auto h = ran(f, report, values);
        ASSERT_TRUE(h);
        if (withParam) expand("3记0000000012");
        const failpoint::Digest before = failpoint::digest(*f.d.conn);
        ASSERT_TRUE(h->run()) << h->lastError().toStdString();
        const qint64 statements = keep->statementCount();
        if (withParam) {
            // the successful run consumed it: the same table again for the failing runs
            EXPECT_FALSE(db::tableExists(*f.d.conn, param()));
            expand("3记0000000012");
        }
        ASSERT_GE(statements, atLeast);
        for (armAt = 1; armAt <= statements; ++armAt) {
            EXPECT_FALSE(h->run()) << armAt;
            EXPECT_TRUE(keep->failpointFired()) << armAt;
            keep.reset();
            QStringList left = recontest::leftTables(*f.d.conn);
            left.removeAll(param().toLower());
            EXPECT_EQ(left, QStringList()) << armAt;
        }
        EXPECT_EQ(failpoint::differences(before, failpoint::digest(*f.d.conn)), QStringList());
    }
    Fixture f{true};
    qint64 armAt = 0;
    std::shared_ptr<db::Connection> keep;
};

TEST_F(FailAtEachStatement, TheDetailRun) { failEach("recon-stock-detail", kMarch1405, true); }

// the counter accounts: the option read, the result's table and its one insert
TEST_F(FailAtEachStatement, TheCounterAccountsRun) { failEach("recon-counter", {{"iMonth", "2026.03"}, {"cInvHead", "1405"}}, false, 3); }

TEST_F(FailAtEachStatement, TheDrillsParameterWrite) {
    expand("3记0000000012");
    for (armAt = 1; armAt <= 4; ++armAt) {
        expand("3记0000000016");
        EXPECT_EQ(f.d.conn->scalar("SELECT Value FROM " + param()).toString(), "3记0000000012") << armAt;
    }
    armAt = 0;
    expand("3记0000000016");
    EXPECT_EQ(f.d.conn->scalar("SELECT Value FROM " + param()).toString(), "3记0000000016");
}

// What the document drill opens, by type and detail; rows that fail the row check open nothing.
struct RecordingViewers : suite::ViewerOpeners {
    QStringList calls;
    bool ShowVoucher(db::ConnectionPtr, const QString &, const QString &type, const QString &key, bool byId,
                     std::shared_ptr<host::HostLogin>) override {
        calls << QStringLiteral("voucher %1 %2 %3").arg(type, byId ? "id" : "code", key);
        return true;
    }
    bool ShowDifVouchs(db::ConnectionPtr, bool, const QString &, const QString &code) override {
        calls << "dif " + code;
        return true;
    }
    bool ShowCostJustVouch(db::ConnectionPtr, const QString &code, QObject *, const QString &, bool) override {
        calls << "costjust " + code;
        return true;
    }
};

TEST(DetailDrill, DocumentsByTypeAndTheHostsCommandLine) {
    Fixture f(true);
    auto viewers = std::make_shared<RecordingViewers>();
    const auto saved = suite::ViewerOpeners::installed();
    suite::ViewerOpeners::install(viewers);
    host::HostBusiness business(f.session);
    QStringList commands;
    business.setCommandRunner([&](const QString &id, const QString &, const QString &auth, const QString &cmd) {
        commands << id + "|" + auth + "|" + cmd;
        return false;
    });
    quillrun::ClsBusiness().Init(&business);
    using K = quillrun::clsDetail::Kind;
    struct Case {
        K kind;
        const char *type, *number, *id, *autoId;
        QString expected;  // empty: nothing opens
    };
    const Case cases[] = {
        {K::Stock, "22", " J1 ", "5", "9", "costjust J1"},
        {K::Stock, "20", "D3", "5", "9", "voucher 20 code D3"},
        {K::Stock, "24", "D3", "5", "77", "voucher 24 id 77"},
        {K::Stock, "35", "C1", "5", "9", "dif C1"},
        {K::Stock, "25", "D3", "710", "9", "voucher 25 id 710"},
        {K::Stock, "21", "D3", "5", "", ""},  // no AutoID
        {K::Stock, "", "", "", "", ""},       // a voucher line
        {K::Estimate, "01", "D3", "", "9", ""},  // no ID
        {K::Estimate, "30", "D3", "5", "31", "voucher 30 id 31"},
        {K::Shipped, "01", "F3", "12", "", "voucher 01 id 12"},  // AutoID is never read
        {K::Shipped, "65", "F3", "", "", "voucher 65 code F3"},
        {K::Shipped, "66", "F3", "", "", "cmd"},
        {K::Shipped, "66", "F&&&3", "", "", ""},  // refused before the command line is built
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.number);
        viewers->calls.clear();
        commands.clear();
        auto d = std::make_unique<quillrun::clsDetail>(c.kind);
        reports::ReportArgs e;
        e.Login = f.session;
        e.Action = "Vouch";
        e.RelateData = reports::ReportRow({"cVouTypeSrc", "cVouCode", "ID", "AutoID", "cOrder"},
                                          {c.type, QString::fromUtf8(c.number), c.id, c.autoId, "3记0000000012"});
        d->Execute(e);
        if (c.expected == "cmd") {
            ASSERT_EQ(commands.size(), 1);
            EXPECT_EQ(commands[0], "Qv0214|Qv1007|\tF3\tV_Qv_CreditDifVouchList");
            EXPECT_TRUE(viewers->calls.isEmpty());
        } else {
            EXPECT_EQ(viewers->calls, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
            EXPECT_TRUE(commands.isEmpty());
        }
    }
    quillrun::ClsBusiness().Init(nullptr);
    suite::ViewerOpeners::install(saved);
}

// The ledger-voucher drill: the year from the costing lines outside the opening, else the
// login's; the purchasing branch for marks starting with "mz"; a row without mark says so.
TEST(DetailDrill, LedgerVoucherByMarkAndYear) {
    Fixture f(true);
    f.d.conn->execute("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cPZID, cInvHead) VALUES (2024, 0, '01', 'OPEN', '1405')");
    QStringList seen;
    ledger::clsPZ::setViewer([&](ledger::clsPZ &pz) {
        seen << QStringLiteral("%1 %2 %3 %4").arg(pz.module(), pz.viewedMark()).arg(pz.viewedYear()).arg(pz.viewedLines().rows().size());
    });
    struct Case {
        const char *mark;
        QString expected;
    };
    const Case cases[] = {{"P12", "Qv P12 2026 2"}, {"P6", "Qv P6 2025 0"}, {"OPEN", "Qv OPEN 2026 0"}, {" mz9", "Mz mz9 2026 0"}};
    for (const Case &c : cases) {
        seen.clear();
        quillrun::clsDetail d;
        reports::ReportArgs e;
        e.Login = f.session;
        e.Action = "Pz";
        e.RelateData = reports::ReportRow({"cOutNo"}, {c.mark});
        d.Execute(e);
        EXPECT_EQ(seen, QStringList{c.expected}) << c.mark;
        EXPECT_TRUE(e.notice.text.isEmpty());
    }
    // no mark: the information box with each detail's caption
    quillrun::clsOutDetail out;
    reports::ReportArgs e;
    e.Login = f.session;
    e.Action = "Pz";
    e.RelateData = reports::ReportRow({"cOutNo"}, {""});
    out.Execute(e);
    EXPECT_EQ(e.notice.text, text("Y6.Qv.DORVEL.02787"));
    EXPECT_EQ(e.notice.style, 64);
    EXPECT_EQ(e.notice.title, text("Y6.Qv.Y671.00248"));
    ledger::clsPZ::setViewer({});
}

// Viewing mode 3 on its own: the lines of one mark and year in voucher order, through the viewer,
// changing nothing; the modes that are not built still refuse.
TEST(LedgerVoucherViewer, ModeThreeShowsOneMarksLinesOfItsYearReadOnly) {
    Fixture f;
    db::Connection &c = *f.d.conn;
    for (const auto &[year, period, no, inid, mark] : std::vector<std::tuple<int, int, int, int, QString>>{
             {2026, 4, 902, 2, "VW"}, {2026, 4, 902, 1, "VW"}, {2026, 3, 901, 1, "VW"}, {2025, 4, 902, 1, "VW"}, {2026, 4, 903, 1, "VX"}})
        testdb::insert(c, "dz_AccVouch", {{"iYear", year}, {"iPeriod", period}, {"cSign", "记"}, {"iNo_Id", no}, {"inid", inid}, {"cCode", "1405"},
                                          {"md", 1}, {"mc", 0}, {"cOutNo_Id", mark}, {"cOutSysName", "Qv"}});
    const auto lines = [&] { return c.scalar("SELECT COUNT(*) FROM dz_AccVouch").toInt(); };
    const int before = lines();
    auto helper = std::make_shared<db::DatabaseHelper>(std::shared_ptr<db::Connection>(&c, [](db::Connection *) {}));
    auto pub = std::make_shared<ledger::LedgerPub>();
    pub->setOLogIn(f.session);
    pub->InitPubs2("Qv", nullptr, helper, f.session->cAcc_Id(), 2026, f.session->cUserName(), f.session->CurDate(), {});
    QStringList seen;
    ledger::clsPZ::setViewer([&](ledger::clsPZ &pz) {
        for (const auto &r : pz.viewedLines().rows())
            seen << QStringLiteral("%1 %2 %3").arg(r.value(0).toInt()).arg(r.value(2).toInt()).arg(r.value(3).toInt());
    });
    ledger::clsPZ pz;
    pz.setGzSys(pub);
    bool done = false;
    pz.StartUpPz("Qv", "*QvCXPZ", 3, "CN", {"Qv", QVariant(), "存货核算", " VW ", 2026}, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(pz.viewedMark(), "VW");
    EXPECT_EQ(seen, (QStringList{"3 901 1", "4 902 1", "4 902 2"}));
    EXPECT_EQ(lines(), before);
    seen.clear();
    for (int mode : {1, 2}) {
        ledger::clsPZ other;
        other.setGzSys(pub);
        bool d = false;
        EXPECT_THROW(other.StartUpPz("Qv", "*QvCXPZ", mode, "CN", {"Qv", QVariant(), "存货核算", "VW", 2026}, d), db::DbError) << mode;
    }
    EXPECT_TRUE(seen.isEmpty());
    ledger::clsPZ::setViewer({});
}

// The goods-shipped detail names type 3201 lines as sales issues; the estimate detail takes the
// year's estimate accounts when none is chosen, the estimates of every counter account and an
// outsourced estimate by its fee.
TEST(OtherDetails, GoodsShippedAndEstimateDifferences) {
    Fixture f(true);
    auto h = ran(f, "recon-shipped-detail", {{"iMonth", "2026.03"}, {"cCode", "1406"}, {"cHideBanlance", "0"}});
    ASSERT_TRUE(h);
    QMap<QString, Row> s = sums(rowsOf(h->result()));
    ASSERT_TRUE(s.contains("3记0000000018"));
    EXPECT_EQ(s["3记0000000018"].value("cvoucode").toString(), "销售出库单");
    EXPECT_EQ(s["3记0000000018"].value("bbanlance").toInt(), 1);
    EXPECT_FALSE(h->result().columns.contains("AutoID", Qt::CaseInsensitive));

    for (const QString &codes : {QString(), QStringLiteral("2202\t 1405 ")}) {
        SCOPED_TRACE(codes.toStdString());
        h = ran(f, "recon-estimate-detail", {{"iMonth", "2026.03"}, {"cCode", codes}, {"cHideBanlance", "0"}});
        ASSERT_TRUE(h);
        QMap<QString, double> credit, ledgerCredit;
        for (const Row &r : rowsOf(h->result()))
            if (r.value("cvoutypesrc").toString() == "sum") {
                credit[r.value("coutno").toString()] += r.value("qvcreditmoney").toDouble();
                ledgerCredit[r.value("coutno").toString()] += r.value("dzcreditmoney").toDouble();
            }
        // E3 and E4 have no ledger voucher: their sum rows carry no mark; E4 counts its fee
        EXPECT_DOUBLE_EQ(credit.value(""), 38);
        EXPECT_DOUBLE_EQ(ledgerCredit.value("P3"), 50);
        // the listed inventory account brings its voucher lines too
        EXPECT_EQ(credit.contains("P10"), !codes.isEmpty());
    }
}

// The counter accounts of March's costing vouchers on 1405: each line sided by its voucher, a
// total per side; void vouchers and the ledger's own left out.
TEST(CounterAccounts, LinesSidedByTheirVoucher) {
    Fixture f(true);
    auto h = ran(f, "recon-counter", {{"iMonth", "2026.03"}, {"cInvHead", "1405"}});
    ASSERT_TRUE(h);
    QStringList got;
    for (const Row &r : rowsOf(h->result()))
        got << QStringLiteral("%1 %2 %3 %4/%5 %6/%7")
                   .arg(r.value("idirect").toInt())
                   .arg(r.value("isum").toInt())
                   .arg(r.value("ccode").toString())
                   .arg(r.value("idebitmoney").toDouble())
                   .arg(r.value("idebitquantity").toDouble())
                   .arg(r.value("icreditmoney").toDouble())
                   .arg(r.value("icreditquantity").toDouble());
    const QString total = text("Y6.Qv.DORVEL.00184");
    EXPECT_EQ(got, (QStringList{"0 0 1405 128/13 30/3", "0 1 " + total + " 128/13 30/3", "1 0 1406 0/0 25/0", "1 0 2202 0/0 50/0",
                                "1 0 2241 0/0 53/0", "1 0 5401 30/0 0/0", "1 1 " + total + " 30/0 128/0"}));
    // no costing voucher in the month: no rows, no totals
    h = ran(f, "recon-counter", {{"iMonth", "2026.04"}, {"cInvHead", "1405"}});
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->result().rows.isEmpty());
}

// The counter accounts write their result into a temporary table of the run connection, which
// the host reads there and keeps for the next run: the database's schema stays as it was (every
// SQLite connection would read it again), and a run again gives the same rows.
TEST(CounterAccounts, RunsLeaveTheSchemaAsItWasAndKeepTheirConnection) {
    Fixture f(true);
    db::Connection &session = *f.session->connection();
    auto stamp = [&] { return session.isPostgres() ? 0 : session.scalar("PRAGMA schema_version").toInt(); };
    auto h = ran(f, "recon-counter", {{"iMonth", "2026.03"}, {"cInvHead", "1405"}});
    ASSERT_TRUE(h);
    const QList<Row> first = rowsOf(h->result());
    ASSERT_FALSE(first.isEmpty());
    const int before = stamp();
    ASSERT_TRUE(h->run()) << h->lastError().toStdString();
    EXPECT_EQ(rowsOf(h->result()), first);
    EXPECT_EQ(stamp(), before);
    auto kept = reports::RunConnectionPool::take(f.session->ZkDbName(), f.session->SysPassword());
    ASSERT_TRUE(kept);
    reports::RunConnectionPool::give(f.session->ZkDbName(), f.session->SysPassword(), kept);
    EXPECT_EQ(recontest::leftTables(*f.d.conn), QStringList());
    reports::RunConnectionPool::clear();
}

// The drill from a counter account: payables to the payables query with the period's dates,
// estimates and goods shipped to their summaries, anything else the information box.
TEST(CounterAccounts, DrillTargets) {
    Fixture f(true);
    QStringList opened;
    reports::LinkReportOpener::setShower([&](const QString &id, std::shared_ptr<host::HostLogin>, std::shared_ptr<filter::FilterObject> flt) {
        opened << id + " " + flt->GetValue("cCode") + " " + flt->GetValue("iMonth") + " " + flt->GetValue("cJudgeType");
        return true;
    });
    auto drill = [&](const QString &code, const QString &action = "Link") {
        quillrun::clsOpp o;
        reports::ReportArgs e;
        e.Login = f.session;
        e.Action = action;
        e.RelateData = reports::ReportRow({"cCode", "iMonth"}, {code, "2026.03"});
        o.Execute(e);
        return e.notice;
    };
    drill("2202");
    drill("1406");
    EXPECT_EQ(opened, (QStringList{"Qv[__]3b6b9e46-24da-4b10-9364-0eb539ac9397 2202 2026.03 核对金额",
                                   "Qv[__]7c80f64c-dc7e-4bbf-a56c-e8ad550a82a9 1406 2026.03 核对金额"}));
    opened.clear();
    // 5401 and the total row: nothing to drill to
    EXPECT_EQ(drill("5401").text, text("Y6.Qv.Y671.00246"));
    EXPECT_EQ(drill(text("Y6.Qv.DORVEL.00184")).title, text("Y6.Qv.Y671.00245"));
    EXPECT_TRUE(drill("2202", "Detail").text.isEmpty());
    // estimates settled by difference: no estimate drill, the other message; an empty bRLOrST is False
    recontest::option(*f.d.conn, "Kj", "bRLOrST", "");
    EXPECT_TRUE(drill("2202").text.isEmpty());
    recontest::option(*f.d.conn, "Qv", "cEstimate", "单到补差");
    EXPECT_EQ(drill("2202").text, text("Y6.Qv.Y671.00295"));
    EXPECT_EQ(opened.size(), 1);
    reports::LinkReportOpener::setShower({});

    // payables: the query window with the account and the period's dates
    drill("2241");
    QWidget *query = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "PayablesQueryWindow") query = w;
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->windowTitle().contains("2026-03-01") && query->windowTitle().contains("2026-03-31"))
        << query->windowTitle().toStdString();
    delete query;
    // the query's text is built through the DOM: a quote in a value stays inside its attribute
    const QString xml = quillrun::clsOpp::payablesQueryXml("22'41", "2026-03-01", "2026-03-31");
    EXPECT_TRUE(xml.startsWith("<root style='1' ccode='22&apos;41' cexch_name='人民币' startdate='2026-03-01'")) << xml.toStdString();
}

// The command line prints the detail's sum rows with their reasons.
TEST(ReportCommand, RunsTheStockDetail) {
    Fixture f(true);
    QString out, err;
    QTextStream o(&out), e(&err);
    ASSERT_EQ(cli::reportCommand({"report", "recon-stock-detail", "--user", "demo", "--filter", "iMonth=2026.03", "--filter", "cCode=1405"}, o, e,
                                 [&](const cli::BatchLoginArgs &, QString *) {
                                     auto l = std::make_unique<host::HostLogin>();
                                     l->Login(recontest::handleOf(*f.d.conn), "001", "2026", "demo", "pw", QDate(2026, 3, 15));
                                     return l;
                                 }),
              0)
        << err.toStdString();
    EXPECT_TRUE(out.contains("3记0000000012")) << out.toStdString();
    EXPECT_TRUE(out.contains(text("Y6.Qv.Y671.00242", {"14"})));
}

} // namespace

// A small ledger for the reconciliation summaries: a login in March 2026 with the reports'
// rights, the quantity decimals, the costing start and the estimate method, the chart of
// accounts of two years, costing ledger rows, goods-shipped rows, purchase settlements, ledger
// balances and ledger voucher lines, each there to show one rule (see the comments per row).
#pragma once

#include "TestDb.h"
#include "db/Catalog.h"
#include "filter/FilterObject.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportHost.h"

#include <QMap>

namespace recontest {

inline db::ConnectionPtr handleOf(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

inline void option(db::Connection &c, const char *sys, const char *name, const QString &value) {
    c.execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?", {QString::fromLatin1(sys), QString::fromLatin1(name)});
    testdb::insert(c, "AccInformation", {{"cSysID", sys}, {"cName", name}, {"cValue", value}});
}

struct Sub {
    int year, month;
    const char *vouType, *pzid, *invHead, *difHead, *oppHead;
    double inP, inQ, outP, outQ, difD, difC;
    int flag = 0;
    const char *busType = nullptr;
    double fee = 0;
    int id = 0;
};

inline void fill(db::Connection &c) {
    option(c, "Vx", "iStrsQuanDecDgt", "2");
    option(c, "Qv", "dQvStartDate", "2026-01-01");
    option(c, "Qv", "cEstimate", "月初回冲");
    testdb::insert(c, "Oq_Account", {{"cAcc_Id", "001"}, {"cAcc_Name", "001"}});
    host::Users::addUser(c, "demo", "demo", "pw", 1000);
    host::Users::grantFunctions(c, "demo", {"Qv0221", "Qv0222", "Qv0223", "Qv0224", "Qv0225", "Qv0226", "Qv0227"});
    for (int m = 1; m <= 12; ++m) {
        const QDate b(2026, m, 1);
        testdb::insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2026}, {"iID", m}, {"dBegin", b.toString(Qt::ISODate)},
                                        {"dEnd", b.addMonths(1).addDays(-1).toString(Qt::ISODate)}});
    }
    for (const auto &[code, name] : std::vector<std::pair<const char *, const char *>>{
             {"1404", "材料成本差异"}, {"1405", "库存商品"}, {"1406", "发出商品"}, {"1407", "商品进销差价"},
             {"1411", "周转材料"}, {"1471", "存货跌价准备"}, {"2202", "暂估应付款"}})
        testdb::insert(c, "Code", {{"iYear", 2026}, {"cCode", code}, {"cCode_Name", name}, {"bEnd", 1}});
    testdb::insert(c, "Code", {{"iYear", 2025}, {"cCode", "1405"}, {"cCode_Name", "旧年名称"}, {"bEnd", 1}});

    const Sub subs[] = {
        // 1405 inventory and 1404 difference: January receipt, February issue, March receipt
        {2026, 1, "01", "P1", "1405", "1404", nullptr, 100, 10, 0, 0, 4, 0},
        {2026, 2, "11", "P2", "1405", nullptr, nullptr, 0, 0, 30, 3, 0, 0},
        {2026, 3, "01", "P3", "1405", "1404", nullptr, 50, 5, 0, 0, 0, 1},
        // left out: no voucher, an estimate of an unsettled receipt, a later month, another year
        {2026, 3, "01", nullptr, "1405", nullptr, nullptr, 999, 9, 0, 0, 0, 0},
        {2026, 3, "33", "P4", "1405", nullptr, nullptr, 777, 7, 0, 0, 0, 0},
        {2026, 4, "01", "P5", "1405", nullptr, nullptr, 888, 8, 0, 0, 0, 0},
        {2025, 3, "01", "P6", "1405", nullptr, nullptr, 666, 6, 0, 0, 0, 0},
        // 1407: a credit-balance account; its March quantity differs from the ledger's
        {2026, 1, "09", "P7", "1407", nullptr, nullptr, 0, 0, 30, 3, 0, 0},
        {2026, 3, "01", "P8", "1407", nullptr, nullptr, 40, 4, 0, 0, 0, 0},
        // 1411: costing only, in and out in the month (closing 0)
        {2026, 3, "01", "P9", "1411", nullptr, nullptr, 7, 1, 7, 1, 0, 0},
        // estimates on 2202: an opening estimate without voucher, February's, March's and an
        // outsourced one counted by its fee; one without the estimate flag left out
        {2026, 0, "33", nullptr, nullptr, nullptr, "2202", 60, 6, 0, 0, 0, 0, 1},
        {2026, 2, "01", "E2", nullptr, nullptr, "2202", 20, 2, 0, 0, 1, 0.5, 1, nullptr, 0, 5002},
        {2026, 3, "01", "E3", nullptr, nullptr, "2202", 30, 3, 0, 0, 0, 0, 1},
        {2026, 3, "01", "E4", nullptr, nullptr, "2202", 500, 1, 0, 0, 0, 0, 1, "委外加工", 8},
        {2026, 3, "01", "E5", nullptr, nullptr, "2202", 70, 7, 0, 0, 0, 0, 0},
    };
    for (const Sub &s : subs) {
        testdb::Row r{{"iYear", s.year}, {"iMonth", s.month}, {"cVouType", s.vouType}, {"bFlag", s.flag},
                      {"iAInPrice", s.inP},  {"iAInQuantity", s.inQ}, {"iAOutPrice", s.outP}, {"iAOutQuantity", s.outQ},
                      {"iDebitDifCost", s.difD}, {"iCreditDifCost", s.difC}};
        auto text = [&](const char *col, const char *v) {
            if (v) r.emplace_back(QString::fromLatin1(col), QString::fromUtf8(v));
        };
        text("cPZID", s.pzid);
        text("cInvHead", s.invHead);
        text("cDifHead", s.difHead);
        text("cOppHead", s.oppHead);
        text("cBusType", s.busType);
        if (s.fee) r.emplace_back("iProcessFee", s.fee);
        if (s.id) r.emplace_back("ID", s.id);
        testdb::insert(c, "Qv_Subsidiary", r);
    }
    // a settlement adjustment of March that settles February's estimate line (ID 5002) for 20 / 2
    testdb::insert(c, "PurSettleVouchs", {{"PSVID", 1}, {"iRdsID", 5002}, {"cUpSoType", "01"}, {"iSVPrice", 20}, {"iSVQuantity", 2}});
    const qlonglong settle = c.scalar("SELECT max(ID) FROM PurSettleVouchs").toLongLong();
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"iMonth", 3}, {"cVouType", "20"}, {"cBusType", "暂估报销"}, {"bFlag", 2},
                                        {"cPZID", "S1"}, {"psvsid", settle}, {"iAInPrice", 1}});

    // goods shipped on 1406: an opening row without voucher, February's, March's; two without voucher left out
    struct En {
        int month;
        const char *pzid;
        double inP, inQ, outP, outQ;
    };
    for (const En &e : {En{0, nullptr, 100, 1, 0, 0}, En{2, "G2", 50, 1, 30, 1}, En{3, "G3", 10, 1, 5, 0}, En{3, nullptr, 900, 9, 0, 0},
                        En{2, nullptr, 800, 8, 0, 0}}) {
        testdb::Row r{{"iYear", 2026}, {"iMonth", e.month}, {"cOutHead", "1406"}, {"iAInPrice", e.inP},
                      {"iAInQuantity", e.inQ}, {"iAOutPrice", e.outP}, {"iAOutQuantity", e.outQ}};
        if (e.pzid) r.emplace_back("cPZID", e.pzid);
        testdb::insert(c, "Qv_EnSubsidiary", r);
    }

    struct Sum {
        int year;
        const char *code;
        int period;
        const char *dir;
        double mb, nb, md, mc, nd, nc;
    };
    const Sum sums[] = {
        {2026, "1405", 1, "借", 20, 2, 80, 0, 8, 0}, {2026, "1405", 2, "借", 0, 0, 0, 30, 0, 3},
        {2026, "1405", 3, "借", 0, 0, 45, 0, 5, 0},  {2026, "1405", 4, "借", 0, 0, 1000, 0, 10, 0},
        {2025, "1405", 3, "借", 0, 0, 999, 0, 9, 0}, {2026, "1404", 1, "借", 0, 0, 4, 0, 0, 0},
        {2026, "1404", 3, "借", 0, 0, 0, 1, 0, 0},   {2026, "1407", 1, "贷", 30, 3, 0, 0, 0, 0},
        {2026, "1407", 3, "贷", 0, 0, 40, 0, 5, 0},  {2026, "1471", 1, "借", 0, 0, 500, 0, 0, 0},
        {2026, "2202", 1, "贷", 60, 6, 0, 0, 0, 0},  {2026, "2202", 2, "贷", 0, 0, 0, 20.5, 0, 2},
        {2026, "2202", 3, "贷", 0, 0, 0, 38, 0, 4},  {2026, "1406", 1, "借", 100, 1, 0, 0, 0, 0},
        {2026, "1406", 2, "借", 0, 0, 50, 30, 1, 1}, {2026, "1406", 3, "借", 0, 0, 10, 5, 1, 0},
    };
    for (const Sum &s : sums)
        testdb::insert(c, "Dz_AccSum", {{"iYear", s.year}, {"cCode", s.code}, {"iPeriod", s.period}, {"cBegind_c", QString::fromUtf8(s.dir)},
                                        {"mb", s.mb}, {"nb_s", s.nb}, {"md", s.md}, {"mc", s.mc}, {"nd_s", s.nd}, {"nc_s", s.nc}});
    // ledger voucher lines: unposted (counted on request), posted and void (never), an unposted one of last year
    struct Line {
        int year, period, no;
        const char *code;
        double md;
        int flag, book;
    };
    for (const Line &l : {Line{2026, 3, 1, "1405", 5, 0, 0}, Line{2026, 3, 2, "1405", 100, 0, 1}, Line{2026, 3, 3, "1405", 100, 1, 0},
                          Line{2025, 11, 1, "1404", 2, 0, 0}})
        testdb::insert(c, "dz_AccVouch", {{"iYear", l.year}, {"iPeriod", l.period}, {"cSign", "记"}, {"iNo_Id", l.no}, {"inid", 1},
                                          {"cCode", l.code}, {"md", l.md}, {"mc", 0}, {"nd_s", 0}, {"nc_s", 0}, {"iFlag", l.flag},
                                          {"iBook", l.book}});
}

// The detail's vouchers of March on 1405 beside the summary's ledger: one costing mark per rule
// of the matching (balanced, off by an amount, unposted, of another month, with lines of another
// month, vanished, lines of mark "0", a voucher without mark), their ledger vouchers with
// counter lines for the counter-account analysis, and the names the lines are shown with.
inline void fillDetail(db::Connection &c) {
    fill(c);
    option(c, "Jq", "dJqStartDate", "2026-01-01");
    testdb::insert(c, "Code", {{"iYear", 2026}, {"cCode", "2241"}, {"cCode_Name", "应付账款"}, {"bEnd", 1}, {"cOther", "Jq"}});
    testdb::insert(c, "Code", {{"iYear", 2026}, {"cCode", "5401"}, {"cCode_Name", "主营业务成本"}, {"bEnd", 1}});
    testdb::insert(c, "Oq_SubSys", {{"cSub_ID", "Qv"}, {"cSub_Name", "存货核算"}});
    testdb::insert(c, "Oq_SubSys", {{"cSub_ID", "Dz"}, {"cSub_Name", "总账"}});
    for (const auto &[type, name] : std::vector<std::pair<const char *, const char *>>{
             {"01", "采购入库单"}, {"10", "产成品入库单"}, {"11", "材料出库单"}, {"32", "销售出库单"}}) {
        testdb::insert(c, "VouchType", {{"cVouchType", type}, {"cVouchName", name}});
        testdb::insert(c, "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", name}, {"LocaleId", "2052"}, {"EnumName", name}});
    }
    struct Line {
        int month;
        const char *type, *pzid;
        double inP, inQ, outP, outQ;
        int pzHead;
        const char *busType;
    };
    for (const Line &l : {Line{3, "01", "P10", 20, 2, 0, 0, 710, "直运采购"}, Line{3, "10", "P10", 30, 3, 0, 0, 711, nullptr},
                          Line{3, "01", "P11", 8, 1, 0, 0, 0, nullptr}, Line{3, "01", "P12", 12, 1, 0, 0, 0, nullptr},
                          Line{3, "01", "P13", 15, 1, 0, 0, 0, nullptr}, Line{2, "01", "P13", 10, 1, 0, 0, 0, nullptr},
                          Line{3, "01", "P14", 6, 1, 0, 0, 0, nullptr}, Line{3, "11", "P15", 0, 0, 30, 3, 0, nullptr},
                          Line{3, "01", "0", 10, 1, 0, 0, 0, nullptr}}) {
        testdb::Row r{{"iYear", 2026}, {"iMonth", l.month}, {"cVouType", l.type}, {"cPZID", l.pzid}, {"cInvHead", "1405"},
                      {"iAInPrice", l.inP}, {"iAInQuantity", l.inQ}, {"iAOutPrice", l.outP}, {"iAOutQuantity", l.outQ}, {"cVouCode", "D" + QString::number(l.month)}};
        if (l.pzHead) r.emplace_back("iPzID", l.pzHead);
        if (l.busType) r.emplace_back("cBusType", QString::fromUtf8(l.busType));
        testdb::insert(c, "Qv_Subsidiary", r);
    }
    // goods shipped of March on 1406 under a sales-issue type of its own
    c.execute("UPDATE Qv_EnSubsidiary SET cVouType = '3201', cVouCode = 'F3' WHERE cPZID = 'G3'");
    struct Vouch {
        int period, no;
        const char *mark, *sys, *code;
        double md, mc, nd, nc;
        int flag, book;
    };
    for (const Vouch &v : {Vouch{3, 11, "P3", "Qv", "1405", 50, 0, 5, 0, 0, 1}, Vouch{3, 11, "P3", "Qv", "2202", 0, 50, 0, 0, 0, 1},
                           Vouch{3, 12, "P10", "Qv", "1405", 45, 0, 5, 0, 0, 1}, Vouch{3, 12, "P10", "Qv", "2241", 0, 45, 0, 0, 0, 1},
                           Vouch{3, 13, nullptr, nullptr, "1405", 7, 0, 0, 0, 0, 1}, Vouch{3, 14, "P11", "Qv", "1405", 8, 0, 1, 0, 0, 0},
                           Vouch{3, 14, "P11", "Qv", "2241", 0, 8, 0, 0, 0, 0}, Vouch{3, 15, "P15", "Qv", "1405", 0, 30, 0, 3, 0, 1},
                           Vouch{3, 15, "P15", "Qv", "5401", 30, 0, 0, 0, 0, 1}, Vouch{3, 16, "P13", "Qv", "1405", 25, 0, 2, 0, 0, 1},
                           Vouch{3, 16, "P13", "Qv", "1406", 0, 25, 0, 0, 0, 1}, Vouch{2, 21, "P12", "Qv", "1405", 12, 0, 1, 0, 0, 1},
                           Vouch{2, 21, "P12", "Qv", "2241", 0, 12, 0, 0, 0, 1}, Vouch{3, 17, "P16", "Qv", "1405", 99, 0, 0, 0, 1, 1},
                           Vouch{3, 18, "G3", "Qv", "1406", 10, 5, 1, 0, 0, 1}}) {
        testdb::Row r{{"iYear", 2026}, {"iPeriod", v.period}, {"cSign", "记"}, {"iNo_Id", v.no}, {"inid", v.md ? 1 : 2},
                      {"dBill_Date", QStringLiteral("2026-%1-20").arg(v.period, 2, 10, QLatin1Char('0'))}, {"cCode", v.code},
                      {"md", v.md}, {"mc", v.mc}, {"nd_s", v.nd}, {"nc_s", v.nc}, {"iFlag", v.flag}, {"iBook", v.book}, {"cBook", "demo"}};
        if (v.mark) r.emplace_back("cOutNo_Id", v.mark);
        if (v.sys) r.emplace_back("cOutSysName", v.sys);
        testdb::insert(c, "dz_AccVouch", r);
    }
}

// "demo" logged in to account 001 on 15 March 2026 with the three reports' rights.
inline std::shared_ptr<host::HostLogin> login(db::Connection &c, const QDate &date = QDate(2026, 3, 15)) {
    auto l = std::make_shared<host::HostLogin>();
    l->Login(handleOf(c), "001", "2026", "demo", "pw", date);
    return l;
}

struct Fixture {
    explicit Fixture(bool detail = false) : d(detail ? testdb::seeded("reconcile-detail", fillDetail) : testdb::seeded("reconcile", fill)) {}
    testdb::Database d;
    std::shared_ptr<host::HostLogin> session = login(*d.conn);

    std::unique_ptr<reports::ReportHost> host(const QString &report) {
        const reports::ReportEntry *e = reports::ReportCatalog::instance().find(report);
        return e ? std::make_unique<reports::ReportHost>(*e, session) : nullptr;
    }
};

// Per account code: the result row's values by column (lower case).
using Rows = QMap<QString, QMap<QString, QVariant>>;
inline Rows byAccount(const reports::ReportResult &r) {
    Rows out;
    for (const auto &row : r.rows) {
        QMap<QString, QVariant> m;
        for (int i = 0; i < r.columns.size(); ++i) m.insert(r.columns[i].toLower(), row.value(i));
        out.insert(m.value("ccode").toString(), m);
    }
    return out;
}

// A report run with the values given ("" runs on the callbacks' defaults); empty rows with the
// error when it failed.
inline Rows run(Fixture &f, const QString &report, const QList<QPair<QString, QString>> &values, QString *error = nullptr) {
    auto h = f.host(report);
    if (!h || !h->prepareFilter()) return {};
    for (const auto &[k, v] : values)
        if (!h->setValue(k, v)) {
            if (error) *error = h->lastError();
            return {};
        }
    if (!h->confirm() || !h->run()) {
        if (error) *error = h->lastError();
        return {};
    }
    return byAccount(h->result());
}

// Result and work tables left behind in the database.
inline QStringList leftTables(db::Connection &c) {
    QStringList out;
    for (const QString &t : db::userTables(c))
        if (t.startsWith(QLatin1String("tmprpt")) || t.startsWith(QLatin1String("qv_opt")) || t.startsWith(QLatin1String("qv_est")) ||
            t.startsWith(QLatin1String("qv_dz")))
            out << t;
    return out;
}

} // namespace recontest

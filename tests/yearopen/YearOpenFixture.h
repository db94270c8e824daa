// An account whose year 2025 is closed and whose year 2026 is to be opened: the calendars of
// both years, a user who may run the year opening, the options, and builders of old-year ledger
// rows, layers and links. The run's connection is the test's; the login has one of its own, as
// the desk gives the year opening a connection of its own.
#pragma once

#include "Failpoint.h"
#include "TestDb.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "yearopen/ModPub.h"

#include <gtest/gtest.h>

namespace yearopen {

inline constexpr int kOld = 2025;
inline constexpr int kNew = 2026;

class YearOpenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // the account as every case starts from, made once per program and copied
        d = testdb::seeded(QStringLiteral("yearopen"), [](db::Connection &c) {
            for (int y : {kOld, kNew})
                for (int m = 1; m <= 12; ++m) {
                    const QDate b(y, m, 1);
                    testdb::insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", y}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                                    {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}});
                }
            c.execute("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'Demo')");
            host::Users::addUser(c, "clerk", "会计甲", "pw", 1000);
            host::Users::grantFunctions(c, "clerk", {QString::fromLatin1(host::Users::kAllFunctions)});
            setOption(c, "Qv", "dQvStartDate", "2025-01-01");
            setOption(c, "Qv", "cValueStyle", "按仓库核算");
            setOption(c, "Vx", "cSysVersion", "工业");
            setOption(c, "Vx", "iStrsQuanDecDgt", "2");
            setOption(c, "Vx", "iStrsPriDecDgt", "4");
            for (const char *o : {"bFIFORedBlueCalc", "bLIFORedBlueCalc", "bFIFOJTLCalc", "bLIFOJTLCalc", "bJZByItem"}) setOption(c, "Qv", o, "False");
            for (int m = 0; m <= 12; ++m) testdb::insert(c, "Dz_mend", {{"iYear", kNew}, {"iPeriod", m}, {"iyPeriod", kNew * 100 + m}});
        });
        logIn();
    }
    static void setOption(db::Connection &c, const char *module, const char *name, const QVariant &value) {
        c.execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?", {module, name});
        testdb::insert(c, "AccInformation", {{"cSysID", module}, {"cName", name}, {"cValue", value}});
    }
    void TearDown() override {
        yearhinge::state() = yearhinge::ModuleState();
        login.reset();
        loginConn.reset();
        d.conn.reset();
    }
    db::Connection &c() { return *d.conn; }
    void logIn(const QString &user = QStringLiteral("clerk")) {
        login.reset();
        loginConn = d.connect();
        login = std::make_unique<host::HostLogin>();
        ASSERT_TRUE(login->Login(loginConn, "001", QString::number(kNew), user, "pw", QDate(kNew, 1, 1))) << login->LastError().toStdString();
        yearhinge::initState(login.get(), db::ConnectionPtr(&c(), [](db::Connection *) {}));
        yearhinge::setYears(kNew);
    }
    void option(const char *module, const char *name, const QVariant &value) { setOption(c(), module, name, value); }
    int count(const char *table, const QString &where = {}, const db::Params &p = {}) { return testdb::count(c(), table, where, p); }
    double num(const QString &sql, const db::Params &p = {}) { return c().scalar(sql, p).toDouble(); }
    // The new year as before its opening (the runs' own rows and marks gone), between cases.
    void unopen() {
        c().execute("DELETE FROM Qv_Subsidiary_Item WHERE iYear = ?", {kNew});
        c().execute("DELETE FROM Qv_Subsidiary WHERE iYear = ?", {kNew});
        c().execute("DELETE FROM AccInformation_Year WHERE cName = 'OpenAccFlag'");
        // what the opening bookkeeping writes: summary, closed period 0, layers, work area
        c().execute("DELETE FROM Qv_Summary WHERE iYear = ?", {kNew});
        c().execute("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?", {kNew});
        c().execute("DELETE FROM Qv_Valuationass WHERE dIKeepDate >= ?", {db::dateParam(QDate(kNew, 1, 1))});
        c().execute("DELETE FROM Qv_AccountArea");
        for (const char *t : {"Qv_HisOption", "Qv_HisWarehouse", "Qv_HisInventory"}) c().execute(QStringLiteral("DELETE FROM ") + t);
    }
    int flag() { return c().scalar("SELECT COALESCE(MAX(cValue), '0') FROM AccInformation_Year WHERE cName = 'OpenAccFlag' AND iYear = ?", {kNew}).toInt(); }

    // A warehouse and an inventory valued alike (so every costing basis finds the same method).
    void valued(const QString &wh, const QString &inv, const QString &method) {
        testdb::insert(c(), "Warehouse", {{"cWhCode", wh}, {"cWhName", wh}, {"cWhValueStyle", method}});
        testdb::insert(c(), "Inventory", {{"cInvCode", inv}, {"cInvName", inv}, {"cValueType", method}});
    }
    // An old-year ledger row; returns its AutoID.
    qint64 row(const QString &wh, const QString &inv, int month, const char *type, double inQ, double inM, double outQ, double outM,
               const testdb::Row &more = {}) {
        testdb::Row r{{"bRdFlag", inQ != 0 ? 1 : 0}, {"iYear", kOld}, {"iMonth", month}, {"iymonth", kOld * 100 + month}, {"cVouType", type},
                      {"cWhCode", wh}, {"cDepCode", "D1"}, {"cInvCode", inv}, {"cAccounter", "clerk"},
                      {"dKeepDate", db::dateParam(QDate(kOld, qMax(month, 1), 5))}};
        if (inQ != 0 || inM != 0) r.insert(r.end(), {{"iAInQuantity", inQ}, {"iAInPrice", inM}, {"iInCost", inQ != 0 ? inM / inQ : 0}});
        if (outQ != 0 || outM != 0) r.insert(r.end(), {{"iAOutQuantity", outQ}, {"iAOutPrice", outM}});
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        return c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    // A layer of Qv_Valuationass: its receipt part, and an issue part when outQ is given.
    qint64 layer(const QString &inv, int inId, const char *inType, const QDate &inKeep, double inQ, double inM, qint64 bakid = 0,
                 int outId = 0, const char *outType = nullptr, const QDate &outKeep = {}, double outQ = 0, double outM = 0) {
        testdb::Row r{{"cInvCode", inv}, {"cIVouCode", QStringLiteral("V%1").arg(inId)}};
        if (inType) r.insert(r.end(), {{"InID", inId}, {"cInVouType", inType}, {"dIKeepDate", db::dateParam(inKeep)}, {"iIQuantity", inQ},
                                       {"iIPrice", inM}, {"iICost", inQ != 0 ? inM / inQ : 0}});
        if (outType) r.insert(r.end(), {{"OutID", outId}, {"cOutVouType", outType}, {"dOKeepDate", db::dateParam(outKeep)}, {"dODate", db::dateParam(outKeep)},
                                        {"iOQuantity", outQ}, {"iOPrice", outM}, {"iOCost", outQ != 0 ? outM / outQ : 0}});
        testdb::insert(c(), "Qv_Valuationass", r);
        const qint64 id = c().scalar("SELECT MAX(AutoID) FROM Qv_Valuationass").toLongLong();
        c().execute("UPDATE Qv_Valuationass SET bakid = ? WHERE AutoID = ?", {bakid ? bakid : id, id});
        return id;
    }
    // A specific-identification link: the issue `outId` of type `outType` took qty from receipt row `inAutoId`.
    void link(qint64 inAutoId, int outId, const char *outType, double qty, int kind = 0) {
        testdb::insert(c(), "Qv_Individual", {{"iYear", kOld}, {"cInID", inAutoId}, {"cOutId", outId}, {"cOutVouType", outType},
                                              {"cQuantity", qty}, {"cVouType", kind}});
    }
    // The new year's opening rows of an inventory: quantity, amount plus differences.
    std::pair<double, double> opened(const QString &inv) {
        const db::Recordset rs = c().query("SELECT SUM(COALESCE(iAInQuantity, 0)), SUM(COALESCE(iAInPrice, 0) + COALESCE(iDebitDifCost, 0) "
                                           "- COALESCE(iCreditDifCost, 0)) FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 AND cVouType = '34' "
                                           "AND cInvCode = ?",
                                           {kNew, inv});
        return {rs.at(0, 0).toDouble(), rs.at(0, 1).toDouble()};
    }

    testdb::Database d;
    std::shared_ptr<db::Connection> loginConn;
    std::unique_ptr<host::HostLogin> login;
};

} // namespace yearopen

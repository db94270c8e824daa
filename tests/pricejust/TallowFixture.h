// A database with an account, its 2024 calendar, a user logged in on the test's connection, a
// planned-price and a retail-price warehouse and three price-adjustment vouchers (IDs 1, 2 and
// 5), and the voucher service created by its class name.
#pragma once

#include "TestDb.h"

#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "host/Users.h"
#include "messages/MessageService.h"
#include "voucherform/CommonPublic.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tallowtest {

inline QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Runs once on the fresh database before a test logs in, so the user, account and calendar rows
// must all be here. The tests depend on these exact values: bar code, browsing and numbering
// checks compare against them literally.
inline void seedVouchers(db::Connection &c) {
    using testdb::insert;
    host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("张三"), QStringLiteral("pw"), 1000);
    c.execute("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', '001')");
    for (const auto &[module, name, value] : {std::tuple{"Qv", "cValueStyle", "按仓库核算"}, std::tuple{"Vx", "Customer_IsClsAuthW", "False"},
                                              std::tuple{"Vx", "iStrsQuanDecDgt", "2"}, std::tuple{"Vx", "iStrsPriDecDgt", "4"},
                                              std::tuple{"Kj", "bRLOrST", "0"}}) {
        // Any row already there for the pair is removed first, so each setting has one value
        // whatever the database was created with.
        c.execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?", {module, name});
        insert(c, "AccInformation", {{"cSysID", module}, {"cName", name}, {"cValue", value}, {"cDefault", value}});
    }
    for (int m = 1; m <= 12; ++m) {
        const QDate b(2024, m, 1);
        // The last day is found by stepping a month on and a day back, which copes with month
        // lengths: 2024-02-01 becomes 2024-03-01, then 2024-02-29.
        insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2024}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}});
        // Every month starts open. The AllowAdd cases close months by setting this flag.
        insert(c, "Dz_mend", {{"iYear", 2024}, {"iPeriod", m}, {"bFlag_Qv", 0}});
    }
    insert(c, "Warehouse", {{"cWhCode", "06"}, {"cWhName", "计划价库"}, {"cWhValueStyle", "计划价法"}});
    insert(c, "Warehouse", {{"cWhCode", "07"}, {"cWhName", "售价库"}, {"cWhValueStyle", "售价法"}});
    insert(c, "Inventory", {{"cInvCode", "P01"}, {"cInvName", "钢板"}, {"cValueType", "计划价法"}});
    insert(c, "Inventory", {{"cInvCode", "R01"}, {"cInvName", "毛巾"}});
    struct V {
        int id;
        const char *code, *date;
    };
    // keys from the identity, as saving gives them (AutoID = ID); 3 and 4 are gone
    for (const V v : {V{1, "0000000001", "2024-01-05"}, V{2, "O'Neil 50%_a", "2024-02-10"}, V{3, "gone-3", "2024-03-01"},
                      V{4, "gone-4", "2024-03-01"}, V{5, "0000000005", "2024-03-02"}}) {
        // AutoID is not passed, so it follows the order of insertion. The null cMemo lets the
        // tests check that a null leaves no attribute in a document.
        insert(c, "CostJustVouch", {{"ID", v.id}, {"cCode", v.code}, {"dCJVDate", v.date}, {"cMaker", "张三"},
                                    {"VT_ID", 5101}, {"VouchType", "22"}, {"cMemo", QVariant()}});
        // The row is inserted and then deleted to use up its identity value. Skipping the insert
        // would give the last voucher AutoID 3 while its ID is 5.
        if (v.id == 3 || v.id == 4) {
            c.execute("DELETE FROM CostJustVouch WHERE ID = ?", {v.id});
            continue;
        }
        for (int line = 1; line <= 2; ++line)
            insert(c, "CostJustVouchs", {{"ID", v.id}, {"cUnitCode", line == 1 ? "06" : "07"}, {"cInvCode", line == 1 ? "P01" : "R01"},
                                         {"iNum", 10 * line}, {"iCJVBCost", 2.5}, {"iCJVACost", 3}, {"iPrice", 5.0 * line}});
    }
}

class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        d = testdb::seeded(QStringLiteral("tallow"), seedVouchers);
        // The deleter does nothing because d owns the connection. conn only lends it in the shared
        // form the service takes, so it must not outlive d; the order of the members below sees to
        // that.
        conn = db::ConnectionPtr(d.conn.get(), [](db::Connection *) {});
        login = logIn(conn, QDate(2024, 3, 15));
        service = host::ComponentFactory::instance().createLoaded(QStringLiteral("Tallowin.clsTallow"));
        // A fatal failure here keeps the test body from running with a null service.
        ASSERT_TRUE(service) << "Tallowin.clsTallow is not registered";
    }

    // Uses EXPECT rather than ASSERT because an ASSERT needs a function returning void. A failed
    // login is therefore reported and the test goes on.
    static host::CommonLoginPtr logIn(const db::ConnectionPtr &on, const QDate &date) {
        auto host = std::make_shared<host::HostLogin>();
        EXPECT_TRUE(host->Login(on, QStringLiteral("001"), QStringLiteral("2024"), QStringLiteral("demo"), QStringLiteral("pw"), date))
            << host->LastError().toStdString();
        return std::make_shared<host::CommonLogin>(host);
    }

    db::Connection &c() { return *d.conn; }

    // The list is passed by reference because members write their output arguments back into it;
    // callers read results from the same positions afterwards.
    QVariant call(const char *member, QVariantList &args) { return call(service.get(), member, args); }
    static QVariant call(QObject *on, const char *member, QVariantList &args) {
        return host::ComponentFactory::invoke(on, QString::fromLatin1(member), args);
    }
    QVariant connArg() { return QVariant::fromValue(conn); }
    QVariant loginArg() { return QVariant::fromValue(login); }
    static QVariant doc(const db::XmlDoc &d = db::newXmlDoc()) { return QVariant::fromValue(d); }

    // A browse member on the documents given; the documents and Info as it leaves them.
    struct Moved {
        db::XmlDoc head, body;
        QString info;
    };
    Moved browse(const char *member, const db::XmlDoc &head, const db::XmlDoc &body) {
        // Info starts as "stale" so that a member which forgets to clear it is noticed: a
        // successful move must leave it empty.
        QVariantList a{doc(head), doc(body), QStringLiteral("V_Qv_CostJustVouchT"), QStringLiteral("V_Qv_CostJustVouchB"), connArg(),
                       QStringLiteral("stale")};
        call(member, a);
        return {a[0].value<db::XmlDoc>(), a[1].value<db::XmlDoc>(), a[5].toString()};
    }
    Moved dbDom(const QString &number) {
        // Positions 1 and 2 are replaced by the head and body found. GetDBDom has no message
        // argument, so info stays empty.
        QVariantList a{QStringLiteral("22"), doc(), doc(), number, connArg()};
        call("GetDBDom", a);
        return {a[1].value<db::XmlDoc>(), a[2].value<db::XmlDoc>(), {}};
    }
    // Gives one entry a row in document order, and an empty list for a document with fields but no
    // rows. A blank new document makes domToRecordset throw.
    static QStringList column(const db::XmlDoc &d, const QString &name) {
        QStringList out;
        const db::Recordset rs = db::domToRecordset(d);
        for (int r = 0; r < rs.RecordCount(); ++r) out << rs.at(r, rs.indexOf(name)).toString();
        return out;
    }

    // Members are destroyed from last to first, so the service, login and borrowed connection go
    // before the database that owns the connection.
    testdb::Database d;
    db::ConnectionPtr conn;
    host::CommonLoginPtr login;
    std::unique_ptr<QObject> service;
};

} // namespace tallowtest

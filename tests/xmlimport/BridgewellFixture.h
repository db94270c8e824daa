// A small account for the XML imports: warehouses of each valuation method, inventories with
// each flag the checks read, classes, receive/send types and departments with leaves and
// parents, a chart for the year and one for the year before, and a project class. The import
// classes are created by name and called as the integration platform calls them.
#pragma once

#include "Failpoint.h"
#include "TestDb.h"
#include "host/ComponentFactory.h"
#include "host/FaultSeam.h"
#include "host/HostLogin.h"
#include "host/UserSettings.h"
#include "host/Users.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include <pugixml.hpp>

namespace bwtest {

// Periods and logins are built from this year, but fill also writes 2026 and 2025 out in the start
// date and the account rows, and some test documents carry 2026 dates. Changing it here alone
// would leave logins in a year for which fill makes no chart.
constexpr int kYear = 2026;

// The user settings (the intake's limits) in a folder of the test's own.
inline const bool settingsIsolated = [] {
    // Static, because a plain local would remove the folder when the lambda returns, while the
    // variable set below still points to it. The initialiser runs once per program, as the inline
    // variable is shared by the test files that include this header.
    static QTemporaryDir dir;
    // This has to happen before the settings are first looked up, hence in the initialiser of a
    // global and not in a fixture's SetUp.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    return true;
}();

// Handed to testdb::seeded by ImportTest::SetUp. Many rows differ from a good one in a single flag
// or value, so that a refusal in a test can be traced to it; editing a row changes which check it
// meets.
inline void fill(db::Connection &c) {
    host::Users::addUser(c, QStringLiteral("clerk"), QStringLiteral("clerk"), QStringLiteral("pw"), 1000);
    c.execute(QStringLiteral("INSERT INTO Oq_Account (cAcc_Id, cAcc_Name) VALUES ('001', 'acc')"));
    for (int m = 1; m <= 12; ++m) {
        const QDate b(kYear, m, 1);
        // The last day is the first plus one month less one day: for February, 2026-02-01 goes to
        // 03-01 and back to 02-28.
        c.execute(QStringLiteral("INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd) VALUES ('001', ?, ?, ?, ?)"),
                  {kYear, m, db::dateParam(b), db::dateParam(b.addMonths(1).addDays(-1))});
    }
    // Deletes before it inserts, so that an option the table already holds is replaced and not
    // there twice.
    const auto opt = [&](const char *sys, const char *name, const QVariant &v) {
        c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {QString::fromLatin1(sys), QString::fromLatin1(name)});
        c.execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)"),
                  {QString::fromLatin1(sys), QString::fromLatin1(name), v});
    };
    opt("Qv", "dQvStartDate", QStringLiteral("2026-01-01"));
    opt("Qv", "cValueStyle", QStringLiteral("按仓库核算"));
    // The odd rows matter most. WN has no valuation method and WX is left out of costing. IF costs
    // 4 in general but 6 when its free item is red, and IM has a price below zero. Accounts 1403
    // and 140301 are a parent and its leaf, and 1499 exists in 2025 only, so a lookup that ignores
    // the year would find it. Project class 01 has no name, class 99 points to a table other than
    // fitemss00, and project P2 has no name.
    c.executeBatch(QStringLiteral(
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('W1', 'avg', '全月平均法', 1);\n"
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('WP', 'plan', '计划价法', 1);\n"
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('WR', 'retail', '售价法', 1);\n"
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('WS', 'specific', '个别计价法', 1);\n"
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('WX', 'not costed', '全月平均法', 0);\n"
        "INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, bInCost) VALUES ('WN', 'no method', NULL, 1);\n"
        "INSERT INTO InventoryClass (cInvCCode, cInvCName) VALUES ('01', 'raw');\n"
        "INSERT INTO InventoryClass (cInvCCode, cInvCName) VALUES ('0101', 'steel');\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType, iInvRCost) VALUES ('I1', 'plain', '01', '全月平均法', 10);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, bService) VALUES ('IS', 'service', '01', 1);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, bInvBatch, bCheckBatch) VALUES ('IB', 'batch', '01', 1, 1);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, bInvQuality) VALUES ('IQ', 'shelf life', '01', 1);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, bFree1, iInvRCost) VALUES ('IF', 'free item', '01', 1, 4);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, bTrack) VALUES ('IT', 'tracked', '01', 1);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode) VALUES ('IN', 'no price', '01');\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, iInvRCost) VALUES ('IM', 'negative price', '01', -1);\n"
        "INSERT INTO InvCheckFreeQv870 (cInvCode, cFree1, fInvRCost) VALUES ('IF', 'red', 6);\n"
        "INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd) VALUES ('1', 'in', 0);\n"
        "INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd) VALUES ('11', 'purchase', 1);\n"
        "INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('D', 'all', 0);\n"
        "INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('D1', 'one', 1);\n"
        "INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (2026, '1403', 'materials', 0);\n"
        "INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (2026, '140301', 'steel', 1);\n"
        "INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (2026, '1404', 'variance', 1);\n"
        "INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (2025, '1499', 'old year only', 1);\n"
        "INSERT INTO fitem (cItem_Class, cItem_Name, cTable) VALUES ('00', 'projects', 'fitemss00');\n"
        "INSERT INTO fitem (cItem_Class, cItem_Name, cTable) VALUES ('01', NULL, 'fitemss00');\n"
        "INSERT INTO fitem (cItem_Class, cItem_Name, cTable) VALUES ('99', 'odd', 'Oq_user');\n"
        "INSERT INTO fitemss00 (cItemCode, cItemName) VALUES ('P1', 'bridge');\n"
        "INSERT INTO fitemss00 (cItemCode, cItemName) VALUES ('P2', NULL)"));
}

// One item element of a reply, which answers for one record of the document sent.
struct Item {
    QString key;
    // 0 is a record taken, and the refusals checked in the tests carry 101. A missing succeed
    // attribute gives -1, so it can't be counted as a success.
    int code = -1;
    QString dsc;
};

// A reply has one of two shapes: an error root, which refuses the whole document and fills
// errorCode and errorText, or a root with an item per record. The raw text is kept for the
// messages of failed assertions.
struct Reply {
    QString raw;
    QString errorCode;  // set for an error reply
    QString errorText;
    QVector<Item> items;
    int count(int code) const { return int(std::count_if(items.cbegin(), items.cend(), [&](const Item &i) { return i.code == code; })); }
};

// An empty reply gives no items and no error code, so a test should check items.size() before it
// indexes.
inline Reply parseReply(const QString &raw) {
    Reply r;
    r.raw = raw;
    pugi::xml_document doc;
    // The length passed to the parser is that of the UTF-8 bytes; the Chinese texts take more
    // bytes than characters, so raw.size() would cut them short.
    const QByteArray b = raw.toUtf8();
    doc.load_buffer(b.constData(), size_t(b.size()));
    const pugi::xml_node root = doc.document_element();
    if (QLatin1String(root.name()) == QLatin1String("error")) {
        r.errorCode = QString::fromUtf8(root.attribute("code").value());
        r.errorText = QString::fromUtf8(root.attribute("dsc").value());
    }
    for (const pugi::xml_node &i : root.children("item"))
        r.items.push_back({QString::fromUtf8(i.attribute("key").value()), i.attribute("succeed").as_int(-1),
                           QString::fromUtf8(i.attribute("dsc").value())});
    return r;
}

// "<zkinterface roottag=... proc=...><r>...</r>...</zkinterface>" around the records given.
inline QString document(const QString &proc, const QStringList &records, const QString &roottag = QStringLiteral("r")) {
    // The roottag argument changes the attribute only, as the records are wrapped in r elements
    // whatever it says. Records go in unescaped and must be well-formed fragments.
    QString xml = QStringLiteral("<zkinterface roottag=\"%1\" docid=\"d1\" proc=\"%2\">").arg(roottag, proc);
    for (const QString &r : records) xml += QStringLiteral("<r>") + r + QStringLiteral("</r>");
    return xml + QStringLiteral("</zkinterface>");
}

// A fault point that fails at its nth consultation from now (1 the next).
class FailAt : public host::FaultInjector {
public:
    // Members are initialised in the order they are declared, so the point and the counter are
    // ready before this object is installed. The injector it replaces is put back by the
    // destructor, so nested objects must end in reverse order, as scopes do.
    FailAt(const char *point, int nth) : point_(QString::fromLatin1(point)), left_(nth), previous_(host::setFaultInjector(this)) {}
    ~FailAt() override { host::setFaultInjector(previous_); }
    // Other points don't use up the count, because the comparison comes first. With nth 2 the
    // counter goes 2, 1 (passes), 0 (fails), -1 (passes), so one object causes one failure.
    bool fails(const QString &point) override { return point == point_ && --left_ == 0; }

private:
    QString point_;
    int left_;
    host::FaultInjector *previous_;
};

// Base of the import tests: a fresh account and a clerk logged in for each test. A test builds XML
// with document(), sends it through run() and compares the parsed reply with the rows that count()
// finds.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        login.reset();  // logs off on the connection it was given
        d = testdb::seeded(QStringLiteral("bridgewell"), fill);
        login = logIn(QDate(kYear, 1, 15));
    }
    std::unique_ptr<host::HostLogin> logIn(const QDate &date, int year = kYear) {
        // The login gets a pointer with an empty deleter, because d owns the connection. EXPECT is
        // used since ASSERT needs a function that returns void; a refused login is reported and
        // still returned.
        auto l = std::make_unique<host::HostLogin>();
        EXPECT_TRUE(l->Login(db::ConnectionPtr(d.conn.get(), [](db::Connection *) {}), QStringLiteral("001"), QString::number(year),
                             QStringLiteral("clerk"), QStringLiteral("pw"), date))
            << l->LastError().toStdString();
        return l;
    }
    // Creates the import object anew for each call, so nothing it holds passes from one run to the
    // next. Another login can be given in place of the fixture's own.
    Reply run(const char *cls, const QString &xml, QObject *as = nullptr) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.") + QString::fromLatin1(cls));
        // The login is wrapped as a plain QObject pointer, so the variant has the same type
        // whichever login is passed.
        QVariantList args {xml, QVariant::fromValue<QObject *>(as ? as : login.get())};
        return parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
    }
    int count(const QString &table, const QString &where = {}, const db::Params &p = {}) { return testdb::count(*d.conn, table, where, p); }
    // Changes an option after the seeding, with the same delete and insert as opt in fill.
    void setOption(const char *sys, const char *name, const QVariant &v) {
        d.conn->execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"),
                        {QString::fromLatin1(sys), QString::fromLatin1(name)});
        d.conn->execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)"),
                        {QString::fromLatin1(sys), QString::fromLatin1(name), v});
    }
    // Adds a row for period 12 alone. It can be a plain insert, as fill writes nothing to Dz_mend.
    void closeDecember() { d.conn->execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (?, 12, 1)"), {kYear}); }

    testdb::Database d;
    // Declared after d so that it is destroyed first, while the connection it uses still exists.
    std::unique_ptr<host::HostLogin> login;
};

} // namespace bwtest

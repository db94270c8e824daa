#include "TestDb.h"
#include "messages/MessageService.h"
#include "suite/clsUniVch.h"

#include <gtest/gtest.h>

#include <QTableWidget>

namespace {

TEST(UniVch, ShowsAStockDocumentByIdOrCodeAndALedgerDocumentByItsRows) {
    testdb::Database d = testdb::fresh();
    db::Connection &c = *d.conn;
    const qint64 id = c.insertReturningId("INSERT INTO RdRecord08 (cVouchType, cCode, cWhCode) VALUES ('08', 'R001', '01') RETURNING ID");
    testdb::insert(c, "RdRecords08", {{"ID", id}, {"cInvCode", "I1"}});
    testdb::insert(c, "RdRecords08", {{"ID", id}, {"cInvCode", "I2"}});
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"cVouType", "24"}, {"cVouCode", "Z' OR '1'='1"}, {"ID", 5}});
    db::ConnectionPtr conn(&c, [](db::Connection *) {});
    std::shared_ptr<host::HostLogin> login;
    suite::clsUniVch v;
    v.Init(conn, "标准版", login);
    messages::ScriptedResponder boxes;

    ASSERT_TRUE(v.ShowVoucher(conn, "", "08", QString::number(id), {}, login));
    ASSERT_NE(v.lastViewer(), nullptr);
    EXPECT_EQ(v.lastViewer()->lineGrid()->rowCount(), 2);
    v.lastViewer()->close();
    ASSERT_TRUE(v.ShowVoucher(conn, "", "08", "R001", {}, login));
    EXPECT_EQ(v.lastViewer()->headGrid()->rowCount(), 1);
    v.lastViewer()->close();
    ASSERT_TRUE(v.ShowVoucher(conn, "", "24", "Z' OR '1'='1", {}, login));
    v.lastViewer()->close();
    EXPECT_TRUE(boxes.shown().isEmpty());

    // not found: said in a box, no window
    EXPECT_FALSE(v.ShowVoucher(conn, "", "08", "R' OR '1'='1", {}, login));
    EXPECT_FALSE(v.ShowVoucher(conn, "", "24", "Z", {}, login));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].text.contains("R' OR '1'='1"));

    // the itemized adjustment goes to the module's window
    QString opened;
    suite::clsUniVch::setProJustOpener([&](const QString &code) {
        opened = code;
        return true;
    });
    EXPECT_TRUE(v.ShowProJust("TZ01", nullptr));
    EXPECT_EQ(opened, "TZ01");
    suite::clsUniVch::setProJustOpener({});
}

} // namespace

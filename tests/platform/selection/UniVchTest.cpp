/*
 * Opens stock, ledger and price adjustment documents through clsUniVch and checks how many head
 * and line rows the viewer then shows. The same digits can be a document's id, another document's
 * code or a row's id, so the data is laid out to make a mix-up give a wrong count or open a window
 * that should not open. A document that is not found must return false and put up a box, and a
 * successful call must put up none. The itemized adjustment is handed to a callback instead of a
 * viewer.
 */
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "messages/MessageService.h"
#include "suite/clsUniVch.h"

#include <gtest/gtest.h>

#include <QTableWidget>

namespace {

TEST(UniVch, ShowsADocumentByTheIdOrTheCodeItsCallerPasses) {
    testdb::Database d = testdb::fresh();
    db::Connection &c = *d.conn;
    const qint64 id = c.insertReturningId("INSERT INTO RdRecord08 (cVouchType, cCode, cWhCode) VALUES ('08', 'R001', '01') RETURNING ID");
    testdb::insert(c, "RdRecords08", {{"ID", id}, {"cInvCode", "I1"}});
    testdb::insert(c, "RdRecords08", {{"ID", id}, {"cInvCode", "I2"}});
    // another document whose code is all digits, the same digits as the first one's id
    const qint64 other = c.insertReturningId("INSERT INTO RdRecord08 (cVouchType, cCode, cWhCode) VALUES ('08', ?, '01') RETURNING ID",
                                             {QString::number(id)});
    testdb::insert(c, "RdRecords08", {{"ID", other}, {"cInvCode", "I3"}});
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"cVouType", "24"}, {"cVouCode", "Z' OR '1'='1"}, {"ID", 5}});
    // a ledger document with a digit code, its rows carrying the head id 900
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"cVouType", "05"}, {"cVouCode", "0042"}, {"ID", 42}, {"iPZID", 900}});
    const qint64 line = c.scalar("SELECT AutoID FROM Qv_Subsidiary WHERE cVouType = '24'").toLongLong();
    // The deleter does nothing because d keeps the connection; a deleting pointer would free it
    // twice.
    db::ConnectionPtr conn(&c, [](db::Connection *) {});
    std::shared_ptr<host::HostLogin> login;
    suite::clsUniVch v;
    v.Init(conn, "标准版", login);
    messages::ScriptedResponder boxes;

    // The type held in key picks the call: a QString goes to ShowVoucherByCode, a qint64 to
    // ShowVoucherById. With the first id as a number two lines are expected (I1, I2), with the
    // same digits as text one (I3).
    struct Case {
        const char *label;
        QString type;
        QVariant key;  // a number: by id; a text: by code
        int heads, lines;
    };
    const QList<Case> shown = {
        {"stock document by id", "08", id, 1, 2},
        {"stock document by code", "08", QString("R001"), 1, 2},
        {"a digit code is a code, not the other's id", "08", QString::number(id), 1, 1},
        {"ledger document by code", "24", QString("Z' OR '1'='1"), 1, 1},
        {"ledger document by its head id", "05", qint64(900), 1, 1},
        {"ledger digit code", "05", QString("0042"), 1, 1},
        {"line document by its row", "24", line, 1, 1},
    };
    for (const Case &k : shown) {
        const bool ok = k.key.typeId() == QMetaType::QString ? v.ShowVoucherByCode(conn, "", k.type, k.key.toString(), login)
                                                             : v.ShowVoucherById(conn, "", k.type, k.key.toLongLong(), login);
        ASSERT_TRUE(ok) << k.label << ": " << boxes.lastText().toStdString();
        ASSERT_NE(v.lastViewer(), nullptr) << k.label;
        EXPECT_EQ(v.lastViewer()->headGrid()->rowCount(), k.heads) << k.label;
        EXPECT_EQ(v.lastViewer()->lineGrid()->rowCount(), k.lines) << k.label;
        v.lastViewer()->close();
    }
    EXPECT_TRUE(boxes.shown().isEmpty());

    // not found: said in a box, no window
    EXPECT_FALSE(v.ShowVoucherByCode(conn, "", "08", "R' OR '1'='1", login));
    // The stored code only begins with Z, so part of a code must not match.
    EXPECT_FALSE(v.ShowVoucherByCode(conn, "", "24", "Z", login));
    EXPECT_FALSE(v.ShowVoucherByCode(conn, "", "05", "42", login));  // the row's line id is no code
    EXPECT_FALSE(v.ShowVoucherById(conn, "", "05", 42, login));      // nor its head id
    // One box for each of the four refusals above, in call order, so the first names the quoted
    // code.
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_TRUE(boxes.shown()[0].text.contains("R' OR '1'='1"));

    // a price adjustment by its number: the voucher itself; type 35 by its ledger rows
    const qint64 adj = c.insertReturningId("INSERT INTO CostJustVouch (ID, cCode, dCJVDate) VALUES (77, 'TJ01', '2026-03-01') RETURNING AutoID");
    // The lines hang on the head's ID 77, while the ledger row below refers to the head by its
    // AutoID.
    for (const char *inv : {"I1", "I2"}) testdb::insert(c, "CostJustVouchs", {{"ID", 77}, {"cInvCode", inv}, {"iNum", 1}});
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"cVouType", "22"}, {"cVouCode", "TJ01"}, {"iPZID", adj}});
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", 2026}, {"cVouType", "35"}, {"cVouCode", "TJ01"}});
    // The number is passed with a leading blank and still has to find TJ01.
    ASSERT_TRUE(v.ShowCostJustVouch(conn, " TJ01", nullptr, "", true)) << boxes.lastText().toStdString();
    EXPECT_EQ(v.lastViewer()->headGrid()->item(0, 1)->text(), "TJ01");
    EXPECT_EQ(v.lastViewer()->lineGrid()->rowCount(), 2);
    EXPECT_EQ(v.lastViewer()->lineGrid()->item(1, 2)->text(), "I2");
    v.lastViewer()->close();
    ASSERT_TRUE(v.ShowDifVouchs(conn, false, "", "TJ01"));
    // The type 22 row has the same code TJ01, so a count of one shows that only the type 35 row
    // was read.
    EXPECT_EQ(v.lastViewer()->lineGrid()->rowCount(), 1);
    v.lastViewer()->close();
    EXPECT_FALSE(v.ShowCostJustVouch(conn, "TJ02", nullptr, "", true));

    // the itemized adjustment goes to the module's window
    QString opened;
    suite::clsUniVch::setProJustOpener([&](const QString &code) {
        opened = code;
        return true;
    });
    EXPECT_TRUE(v.ShowProJust("TZ01", nullptr));
    EXPECT_EQ(opened, "TZ01");
    // The opener is set on the class and captures the local opened by reference, so it must be
    // cleared before the test returns.
    suite::clsUniVch::setProJustOpener({});
}

} // namespace

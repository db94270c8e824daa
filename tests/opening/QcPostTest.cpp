#include "Failpoint.h"
#include "Faults.h"
#include "apps/cli/InitDb.h"
#include "PostingFixture.h"
#include "TestSession.h"
#include "opening/QcChecks.h"
#include "opening/QcPost.h"
#include "suite/BookkeepingClaim.h"
#include "suite/clsAccount.h"

#include <gtest/gtest.h>

using namespace ledgerwick;

namespace {

using posting::kYear;
const QString kUser = QStringLiteral("demo");

// A first costing year that starts in March: opening rows of an average, a first-in-first-out
// and a planned-price inventory, a goods-shipped row, and receipts of February that were not
// (or only partly) settled at the start: an ordinary purchase, a VMI usage and an outsourced
// processing receipt.
class QcPostTest : public posting::PostingFixture {
protected:
    void SetUp() override {
        PostingFixture::SetUp();
        periods(kYear);
        monthEnds(kYear, 1);
        firstYearFromMarch();

        rawMaterials();
        threeMethods();

        opening("A01", 10, 100);
        opening("F01", 5, 50, {{"cVouCode", ""}});
        opening("P01", 2, 24, {{"cVouCode", "QC-7"}});
        shippedOpening();

        // purchase receipt: 10 received, 7 settled so far, of which 3 after the start
        receipt(1, "普通采购", "2025-02-10", "A01", 10, 100, {{"iSQuantity", 7}, {"iMoney", 70}, {"iUnitCost", 10}});
        settle(1, "2025-02-20", 1, 4, 40, "01");
        settle(2, "2025-03-10", 1, 3, 30, "01");
        c().execute("UPDATE PurSettleVouchs SET bAccount = 1, bIsPurAcc = 1 WHERE PSVID = 2");
        // outsourced processing: nothing settled
        receipt(2, "委外加工", "2025-02-12", "A01", 5, 40, {{"iUnitCost", 8}, {"iMaterialfee", 25}});
        vmiUsage();
    }
    double num(const QString &sql, const db::Params &p = {}) { return c().scalar(sql, p).toDouble(); }

    bool post() {
        qc::QcPost p(kYear);
        const bool ok = p.PostQc();
        last = p.message();
        lastFailure = p.failure();
        return ok;
    }
    qc::PostMessage last;
    QString lastFailure;
};

} // namespace

// Document code and id of the opening rows after the posting: FIFO, LIFO and specific
// identification rows take their own row as code and id where they have none (an empty code and
// an id of 0 count as none); other methods only fill a missing code, and an id only from a
// negative code; anything already there stays.
TEST_F(QcPostTest, StampsCodesAndIdsByValuationMethod) {
    inventory("F02", "先进先出法");
    inventory("F03", "后进先出法");
    inventory("S01", "个别计价法");
    inventory("A02", "全月平均法");
    inventory("A03", "移动平均法");
    opening("F02", 1, 10, {{"cVouCode", ""}, {"ID", 0}});
    opening("F03", 1, 10, {{"cVouCode", "K9"}, {"ID", 5}});
    opening("S01", 1, 10, {{"cVouCode", "K8"}});
    opening("A02", 1, 10, {{"cVouCode", ""}});
    opening("A03", 1, 10, {{"cVouCode", "-12"}});
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();

    struct Case { const char *inv; QString code; QVariant id; };
    const auto own = [&](const char *inv) {
        return c().scalar("SELECT AutoID FROM Qv_Subsidiary WHERE cInvCode = ? AND cVouType = '34'", {inv}).toInt();
    };
    const Case cases[] = {
        {"F02", QString::number(-own("F02")), -own("F02")},
        {"F03", "K9", 5},
        {"S01", "K8", -own("S01")},
        {"A02", "", QVariant()},
        {"A01", QString::number(-own("A01")), -own("A01")},
        {"A03", "-12", -12},
    };
    for (const auto &k : cases) {
        auto row = c().query("SELECT cVouCode, ID FROM Qv_Subsidiary WHERE cInvCode = ? AND cVouType = '34'", {k.inv});
        ASSERT_EQ(row.RecordCount(), 1) << k.inv;
        EXPECT_EQ(row.value("cVouCode").toString(), k.code) << k.inv;
        if (k.id.isNull())
            EXPECT_TRUE(row.value("ID").isNull()) << k.inv;
        else
            EXPECT_EQ(row.value("ID").toInt(), k.id.toInt()) << k.inv;
    }
}

TEST_F(QcPostTest, PostsEveryKindOfRowInOneCommit) {
    testdb::insert(c(), "RdRecord08", {{"ID", 1}, {"cVouchType", "08"}, {"cCode", "QT1"}, {"dDate", "2025-03-05"}, {"cWhCode", "01"}});
    testdb::insert(c(), "RdRecords08", {{"ID", 1}, {"cInvCode", "A01"}, {"iQuantity", 1}});
    testdb::insert(c(), "Qv_Wj_UnAccountVouch01", {{"cVouchType", "01"}, {"ID", 99}, {"cCode", "OLD"}});
    const QStringList tablesBefore = db::userTables(c());
    QList<int> steps;
    qc::QcPost p(kYear);
    p.setProgress([&](int done, int total, const QString &) {
        EXPECT_EQ(total, qc::QcPost::StepCount);
        steps << done;
    });
    ASSERT_TRUE(p.PostQc()) << p.message().key.toStdString() << " " << p.failure().toStdString();
    EXPECT_EQ(steps.first(), 0);
    EXPECT_EQ(steps.last(), qc::QcPost::StepCount);

    // months before the start closed; opening rows stamped, codes and ids filled
    EXPECT_EQ(count("Dz_mend", "bFlag_Qv = 1"), 2);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND cAccounter = ? AND dKeepDate = ? AND cPZID = '0'", {kUser, "2025-03-01"}), 3);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '34' AND CAST(cVouCode AS INTEGER) = -AutoID AND ID = -AutoID"), 2);
    EXPECT_EQ(c().scalar("SELECT cVouCode FROM Qv_Subsidiary WHERE cInvCode = 'P01'").toString(), "QC-7");
    EXPECT_TRUE(c().scalar("SELECT ID FROM Qv_Subsidiary WHERE cInvCode = 'P01'").isNull());  // code not negative
    EXPECT_EQ(count("Qv_EnSubsidiary", "cAccounter = ? AND dKeepDate = ?", {kUser, "2025-03-01"}), 1);

    // estimates: purchase 10 - 7 + 3 at 100 - 70 + 30, VMI 4 at cost 5, outsourced 5 split into fees
    const auto est = [&](const char *src, const char *col) {
        return num(QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE cVouType = '33' AND cSRCVouType = ? AND iMonth = 0 "
                                  "AND cBusType = ?").arg(col),
                   {QString(src).left(2), QString(src).mid(2)});
    };
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '33' AND iYear = ? AND dKeepDate = ? AND cAccounter = ? AND bFlag = 1",
                    {kYear, "2025-03-01", kUser}),
              3);
    EXPECT_DOUBLE_EQ(est("01普通采购", "iAInQuantity"), 6);
    EXPECT_DOUBLE_EQ(est("01普通采购", "iAInPrice"), 60);
    EXPECT_DOUBLE_EQ(est("70普通采购", "iAInQuantity"), 4);
    EXPECT_DOUBLE_EQ(est("70普通采购", "iAInPrice"), 20);
    EXPECT_DOUBLE_EQ(est("01委外加工", "iAInPrice"), 40);
    EXPECT_DOUBLE_EQ(est("01委外加工", "imaterialfee"), 25);
    EXPECT_DOUBLE_EQ(est("01委外加工", "iprocessfee"), 15);
    // sources marked; the purchase line kept its cost; settlements before the start accounted,
    // the later one reopened
    EXPECT_EQ(count("RdRecords01", "cbaccounter = ?", {kUser}), 2);
    EXPECT_DOUBLE_EQ(num("SELECT facost FROM RdRecords01 WHERE AutoID = 1"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT iAPrice FROM RdRecords01 WHERE AutoID = 1"), 100);
    EXPECT_EQ(count("Mz_T_VMIUsedVouchs", "cbaccounter = ?", {kUser}), 1);
    EXPECT_EQ(count("PurSettleVouchs", "PSVID = 1 AND bAccount = 1"), 1);
    EXPECT_EQ(count("PurSettleVouchs", "PSVID = 2 AND bAccount = 0"), 1);

    // reversals in the start period, negated
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '24' AND iMonth = 3 AND dKeepDate = ?", {"2025-03-01"}), 3);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(iAInQuantity) FROM Qv_Subsidiary WHERE cVouType = '24'"), -15);

    // the FIFO row's layer, pointing at itself, known to its layer source and ledger row
    EXPECT_EQ(count("Qv_Valuationass", "cInvCode = 'F01' AND iPreYear = 1 AND bakid = AutoID AND iIQuantity = 5"), 1);
    EXPECT_EQ(count("Qv_SubsidiaryPreAss", "valueid IS NOT NULL"), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cInvCode = 'F01' AND cVouType = '34' AND ValueID IS NOT NULL"), 1);
    EXPECT_EQ(count("Qv_AccountArea"), 0);

    // summary: the opening per inventory; the start month adds the reversals
    EXPECT_DOUBLE_EQ(num("SELECT iNum FROM Qv_Summary WHERE cInvCode = 'A01' AND iMonth = 0 AND iperiod = 1"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT iINum FROM Qv_Summary WHERE cInvCode = 'A01' AND iMonth = 3 AND iperiod = 0"), -11);
    EXPECT_DOUBLE_EQ(num("SELECT iNum FROM Qv_Summary WHERE cInvCode = 'F01' AND iMonth = 3"), 1);
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kYear}), 6);

    EXPECT_EQ(c().scalar("SELECT cValue FROM AccInformation WHERE cSysID = 'Qv' AND cName = 'bKovin'").toString(), "True");
    // the lists of documents not yet costed are rebuilt from the documents
    EXPECT_EQ(count("Qv_Wj_UnAccountVouch08"), 1);
    EXPECT_EQ(count("Qv_Wj_UnAccountVouch01", "cCode = 'OLD'"), 0);
    // no scratch table is left behind
    EXPECT_EQ(db::userTables(c()), tablesBefore);
}

TEST_F(QcPostTest, EveryRefusalShowsItsMessageAndChangesNothing) {
    testfaults::FailOnce faults;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *key;
        QString arg;
    };
    const QList<Case> cases = {
        {"consignment goods shipped not fetched",
         [&] {
             option("Kq", "dStartDate", "2025-01-01");
             option("Qv", "cEnDispAccountStyle", "发出商品");
             option("Vx", "bCommitSell", "1");
         },
         "Y6.Qv.Y671.00349", {}},
        {"ordinary goods shipped not fetched, instalments fetched",
         [&] {
             option("Kq", "dStartDate", "2025-01-01");
             option("Qv", "bSaleType", "发出商品");
             option("Qv", "cGetDataFqsk", "True");
         },
         "Y6.Qv.Y671.00348", {}},
        {"outsourced receipt without material fee", [&] { c().execute("UPDATE RdRecords01 SET iMaterialfee = NULL WHERE AutoID = 2"); },
         "Y6.Qv.Y671.00320", "RK2"},
        {"outsourced inventory without method",
         [&] { c().execute("UPDATE Inventory SET cValueType = NULL WHERE cInvCode = 'A01'"); }, "Y6.Qv.DORVEL.APP.02050923",
         "A01"},
        {"planned-price purchase without planned cost",
         [&] { c().execute("UPDATE RdRecords01 SET cInvCode = 'P01' WHERE AutoID = 1"); c().execute("DELETE FROM InvCheckFreeQv870"); },
         "Y6.Qv.DORVEL.APP.02050922", "P01"},
        {"posting row without valuation style",
         [&] {
             option("Qv", "cValueStyle", "按仓库核算");
             c().execute("UPDATE Warehouse SET cWhValueStyle = NULL");
         },
         "Y6.Qv.Kovin.00602", {}},
        {"work area already holding a row without valuation style",
         [&] { testdb::insert(c(), "Qv_AccountArea", {{"SubID", 1}, {"iYear", kYear}, {"cInvCode", "A01"}, {"cBusType", "普通采购"}}); },
         "Y6.Qv.Kovin.00602", {}},
        {"estimate component refuses", [&] { faults.arm(host::kFaultEstimateRecord); }, "Y6.Qv.Post.RolledBack", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        k.arrange();
        const failpoint::Digest before = failpoint::digest(c());
        EXPECT_FALSE(post());
        EXPECT_EQ(last.key, QString::fromLatin1(k.key));
        if (!k.arg.isEmpty()) {
            EXPECT_EQ(last.args, QStringList{k.arg});
        }
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
        EXPECT_FALSE(c().inTransaction());
        faults.clear();
        TearDown();
    }
}

// Rows without valuation style count only outside direct shipment: such rows in the work area
// (direct shipment, or no business type) let the posting pass, and the area is emptied.
TEST_F(QcPostTest, WorkAreaRowsOfDirectShipmentWithoutStyleDoNotRefuse) {
    testdb::insert(c(), "Qv_AccountArea", {{"SubID", 1}, {"iYear", kYear}, {"cInvCode", "A01"}, {"cBusType", "直运销售"}});
    testdb::insert(c(), "Qv_AccountArea", {{"SubID", 2}, {"iYear", kYear}, {"cInvCode", "A01"}});
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
    EXPECT_EQ(count("Qv_AccountArea"), 0);
}

TEST_F(QcPostTest, AFailureAtAnyStatementLeavesTheDatabaseAsItWas) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    int failed = 0;
    const failpoint::Result r = failpoint::atEveryStatement(c(), [&] {
        if (!post()) {
            ++failed;
            EXPECT_TRUE(last.key == "Y6.Qv.Post.RolledBack" || last.key == "Y6.Qv.Post.CheckFailed") << last.key.toStdString();
        }
    });
    EXPECT_TRUE(r.wrote);
    EXPECT_GT(r.statements, 60);
    EXPECT_EQ(failed, r.statements);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
}

TEST_F(QcPostTest, LaterYearPostsOnlyStampsLayersSummaryAndReversals) {
    option("Qv", "dQvFirstDate", "2024-03-01");
    option("Qv", "dQvStartDate", "2024-03-01");
    testdb::insert(c(), "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2024}, {"iID", 3}, {"dBegin", "2024-03-01"}, {"dEnd", "2024-03-31"}});
    // an estimate row already in the year gets its reversal in period 1
    testdb::insert(c(), "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "33"}, {"cBusType", "普通采购"},
                                          {"cInvCode", "A01"}, {"iAInQuantity", 2}, {"iAInPrice", 20}, {"cAccounter", "x"}});
    ASSERT_TRUE(post()) << lastFailure.toStdString();
    EXPECT_EQ(count("Dz_mend", "bFlag_Qv = 1"), 0);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '33'"), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cVouType = '24' AND iMonth = 1 AND iAInQuantity = -2"), 1);
    EXPECT_EQ(count("RdRecords01", "cbaccounter IS NOT NULL"), 0);
    EXPECT_EQ(count("PurSettleVouchs", "PSVID = 1 AND bAccount = 1"), 0);
    EXPECT_EQ(count("Qv_Summary", "iMonth = 0"), 3);
}

// Costing by warehouse (or by department) the warehouse's method decides which opening rows get
// a layer and their own row as code and id, as it decides the style of their work rows: a FIFO
// warehouse's average item does, an average warehouse's FIFO item does not.
TEST_F(QcPostTest, LayersFollowTheWarehouseMethodUnlessCostingByInventory) {
    warehouse("02", "先进库", {{"cWhValueStyle", "先进先出法"}});
    opening("A01", 4, 44, {{"cWhCode", "02"}, {"cVouCode", ""}, {"ID", 0}});
    option("Qv", "cValueStyle", "按仓库核算");
    ASSERT_TRUE(post()) << lastFailure.toStdString();
    EXPECT_EQ(count("Qv_Valuationass", "iPreYear = 1 AND cInvCode = 'A01' AND iIQuantity = 4"), 1);
    EXPECT_EQ(count("Qv_Valuationass", "iPreYear = 1 AND cInvCode = 'F01'"), 0);
    EXPECT_EQ(count("Qv_Subsidiary", "cInvCode = 'A01' AND cWhCode = '02' AND ID = -AutoID AND CAST(cVouCode AS INTEGER) = -AutoID"), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "cInvCode = 'F01' AND cVouType = '34' AND cVouCode = '' AND ID IS NULL"), 1);
}

// A later year posted after earlier years of costing: every row of those years stays as it was,
// the layers included (one a year opening carried in still points at the layer it came from),
// and the year's own layer is found among them although an earlier layer bears its source's key.
TEST_F(QcPostTest, EarlierYearsStayAsTheyWere) {
    option("Qv", "dQvFirstDate", "2023-03-01");
    option("Qv", "dQvStartDate", "2023-03-01");
    testdb::insert(c(), "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", 2023}, {"iID", 3}, {"dBegin", "2023-03-01"}, {"dEnd", "2023-03-31"}});
    for (int y : {2023, 2024}) {
        const QString keep = QStringLiteral("%1-03-01").arg(y);
        testdb::insert(c(), "Dz_mend", {{"iYear", y}, {"iPeriod", 1}, {"iyPeriod", y * 100 + 1}});
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", y}, {"iMonth", 0}, {"cVouType", "34"}, {"cInvCode", "F01"}, {"iAInQuantity", 4},
                                              {"iAInPrice", 40}, {"cVouCode", ""}});
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", y}, {"iMonth", 0}, {"cVouType", "33"}, {"cBusType", "普通采购"},
                                              {"cInvCode", "A01"}, {"iAInQuantity", 2}, {"iAInPrice", 20}, {"dKeepDate", keep}});
        testdb::insert(c(), "Qv_Subsidiary", {{"iYear", y}, {"iMonth", 3}, {"cVouType", "24"}, {"cInvCode", "A01"},
                                              {"iAInQuantity", -2}, {"iAInPrice", -20}, {"dKeepDate", keep}});
        testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", y}, {"iMonth", 0}, {"cVouType", "05"}, {"cInvCode", "A01"}, {"iAInQuantity", 1}});
        testdb::insert(c(), "Qv_Summary", {{"iYear", y}, {"iMonth", 0}, {"cInvCode", "A01"}, {"iNum", 1}, {"iMoney", 10}, {"iDifRate", 0.5},
                                           {"iDif", 5}, {"iperiod", 1}});
    }
    // 2023's posted layer (key 1, as the first source layer of a run), the one 2024's year opening
    // carried in from it, and an issue's layer
    testdb::insert(c(), "Qv_Valuationass", {{"bakid", 1}, {"cInvCode", "F01"}, {"iIQuantity", 4}, {"iPreYear", 1}, {"dIKeepDate", "2023-03-01"}});
    testdb::insert(c(), "Qv_Valuationass", {{"bakid", 1}, {"cInvCode", "F01"}, {"iIQuantity", 3}, {"iPreYear", 1}, {"dIKeepDate", "2024-01-01"}});
    testdb::insert(c(), "Qv_Valuationass", {{"bakid", 2}, {"cInvCode", "F01"}, {"iOQuantity", 1}, {"iPreYear", 0}, {"dIKeepDate", "2024-01-01"}});
    ASSERT_EQ(count("Qv_Valuationass", "bakid = AutoID"), 1);
    const int lastLayer = c().scalar("SELECT MAX(AutoID) FROM Qv_Valuationass").toInt();
    const auto earlier = [&] {
        QStringList out;
        const auto rows = [&](const char *table, const QString &where, const db::Params &p) {
            for (const auto &r : c().query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY AutoID").arg(table, where), p).rows()) {
                QStringList cells;
                for (int i = 0; i < r.count(); ++i) cells << failpoint::renderValue(r.value(i));
                out << QString::fromLatin1(table) + QLatin1Char(' ') + cells.join(QLatin1Char('|'));
            }
        };
        for (const char *table : {"Qv_Subsidiary", "Qv_EnSubsidiary", "Qv_Summary"}) rows(table, QStringLiteral("iYear <> ?"), {kYear});
        rows("Qv_Valuationass", QStringLiteral("AutoID <= ?"), {lastLayer});
        for (const auto &r : c().query("SELECT iYear, iPeriod, bFlag_Qv FROM Dz_mend WHERE iYear <> ? ORDER BY iYear, iPeriod", {kYear}).rows())
            out << QStringLiteral("Dz_mend %1 %2 %3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        return out;
    };
    const QStringList before = earlier();
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
    const QStringList after = earlier();
    QStringList changed;
    for (const QString &row : before)
        if (!after.contains(row)) changed << row;
    EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
    EXPECT_EQ(after.size(), before.size());

    const int layer = c().scalar("SELECT AutoID FROM Qv_Valuationass WHERE AutoID > ? AND cInvCode = 'F01'", {lastLayer}).toInt();
    EXPECT_EQ(count("Qv_Valuationass", "AutoID > ?", {lastLayer}), 1);
    EXPECT_EQ(count("Qv_Valuationass", "AutoID = ? AND bakid = AutoID AND iPreYear = 1 AND iIQuantity = 5", {layer}), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cInvCode = 'F01' AND ValueID = ?", {kYear, layer}), 1);
}

// Another session's run holds the bookkeeping's work tables while it works: a posting then is
// refused at once, naming that session's user and station, and writes nothing; once that run
// has committed, the posting goes through and leaves no claim behind.
TEST_F(QcPostTest, APostingIsRefusedWhileAnotherSessionHoldsTheWorkTables) {
    host::Users::addUser(c(), QStringLiteral("bob"), QStringLiteral("Bob Li"), QStringLiteral("pw"), 1000);
    std::shared_ptr<db::Connection> other = d.connect();
    host::HostLogin bob;
    ASSERT_TRUE(bob.Login(other, "001", QString::number(kYear), "bob", "pw", QDate(kYear, 3, 15))) << bob.LastError().toStdString();
    {
        suite::BookkeepingClaim claim(*other, bob.sessionNumber());
        ASSERT_TRUE(claim.take());
        db::Transaction tx(*other);
        other->execute("INSERT INTO Qv_AccountArea (SubID, iYear, cInvCode) VALUES (1, ?, 'A01')", {kYear});
        const failpoint::Digest before = failpoint::digest(c());
        EXPECT_FALSE(post());
        EXPECT_EQ(last.key, "Y6.Qv.Post.WorkBusy");
        EXPECT_EQ(last.args, (QStringList{"Bob Li", "bob", bob.station()}));
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
        EXPECT_FALSE(c().inTransaction());
        other->execute("DELETE FROM Qv_AccountArea");
        claim.commit(tx);
    }
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
    EXPECT_EQ(count("Qv_WorkClaim"), 0);
    EXPECT_EQ(count("Qv_Valuationass", "cInvCode = 'F01' AND iPreYear = 1"), 1);
}

// A claim left behind does not stand in the way: one of a session that has ended is cleared, one
// an earlier run of this session could not drop is taken back.
TEST_F(QcPostTest, AClaimLeftBehindIsClearedOrTakenBack) {
    struct Case {
        const char *name;
        std::function<int()> session;
    };
    const QList<Case> cases = {
        {"session ended", [&] { return c().scalar("SELECT COALESCE(MAX(iSession), 0) + 1 FROM Oq_Session").toInt(); }},
        {"this session", [] { return session().gLogin->sessionNumber(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        testdb::insert(c(), "Qv_WorkClaim", {{"cName", "opening-bookkeeping"}, {"iSession", k.session()}});
        EXPECT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
        EXPECT_EQ(count("Qv_WorkClaim"), 0);
        TearDown();
    }
}

// PostgreSQL: gathering statistics locks a table until the transaction ends. Before the commit
// the posting holds that lock on no table other sessions write, only on its claimed work table.
TEST_F(QcPostTest, GathersStatisticsOnItsOwnTablesOnly) {
    if (!c().isPostgres()) GTEST_SKIP() << "statistics are gathered on PostgreSQL only";
    QStringList locked;
    qc::QcPost p(kYear);
    p.setProgress([&](int, int, const QString &key) {
        if (key != "Y6.Qv.Post.Step.Commit") return;
        for (const auto &r : c().query("SELECT r.relname FROM pg_locks l INNER JOIN pg_class r ON r.oid = l.relation "
                                       "WHERE l.pid = pg_backend_pid() AND l.mode = 'ShareUpdateExclusiveLock' "
                                       "AND r.relpersistence <> 't' ORDER BY 1")
                                 .rows())
            locked << r.value(0).toString();
    });
    ASSERT_TRUE(p.PostQc()) << p.message().key.toStdString() << " " << p.failure().toStdString();
    EXPECT_EQ(locked, QStringList{"qv_subsidiarypreass"});
}

TEST_F(QcPostTest, GoodsShippedSplitPricesFromTheDefaultVersion) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    option("Qv", "iStrsPriDecDgt", "4");
    testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "05"}, {"cInvCode", "P01"},
                                            {"iAInQuantity", 3}, {"iAInPrice", 100}});
    testdb::insert(c(), "bas_part", {{"partid", 7}, {"invcode", "A01"}});
    testdb::insert(c(), "bw_CO_CoVersion", {{"coversion", "V1"}, {"DefaultVer", 1}});
    testdb::insert(c(), "bw_CO_CoVersion", {{"coversion", "V0"}, {"DefaultVer", 0}});
    testdb::insert(c(), "bw_CO_InvStdPrice", {{"ipartid", 7}, {"coversion", "V1"}, {"fInvStdCost", 9}, {"fLaborStdCost", 1}});
    testdb::insert(c(), "bw_CO_InvStdPrice", {{"ipartid", 7}, {"coversion", "V0"}, {"fInvStdCost", 99}});
    const int a = c().scalar("SELECT AutoID FROM Qv_EnSubsidiary WHERE cInvCode = 'A01'").toInt();
    const int p = c().scalar("SELECT AutoID FROM Qv_EnSubsidiary WHERE cInvCode = 'P01'").toInt();
    // variances for both rows; P01 has no part, so its split stays unpriced
    testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", a}, {"fInvPriceDif", 2.5}});
    testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", p}, {"fInvPriceDif", 4}});
    ASSERT_TRUE(post()) << lastFailure.toStdString();

    EXPECT_EQ(count("Qv_EnSubsidiary_STSub"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT fInvStdPrice FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID = ?", {a}), 27);
    EXPECT_DOUBLE_EQ(num("SELECT fLaborStdPrice FROM Qv_EnSubsidiary_STSub WHERE iQvEnSubID = ?", {a}), 3);
    // standard 27 + 3, plus the variance 2.5
    EXPECT_DOUBLE_EQ(num("SELECT iAInPrice FROM Qv_EnSubsidiary WHERE AutoID = ?", {a}), 32.5);
    // not revalued to its variance alone, and its unit cost to the price decimals
    EXPECT_DOUBLE_EQ(num("SELECT iAInPrice FROM Qv_EnSubsidiary WHERE AutoID = ?", {p}), 100);
    EXPECT_DOUBLE_EQ(num("SELECT iInCost FROM Qv_EnSubsidiary WHERE AutoID = ?", {p}), 33.3333);
    EXPECT_DOUBLE_EQ(num("SELECT fUnitPriceDif FROM bw_CO_DispatchListCost WHERE AutoID = ?", {a}), 0.8333);
    EXPECT_EQ(count("bw_CO_DispatchListCost"), 2);
    // the creation stamp is a date and time of today, not the year number
    EXPECT_TRUE(c().scalar("SELECT dcreatedate FROM Qv_EnSubsidiary_STSub ORDER BY AutoID LIMIT 1").toString().startsWith(
        QDate::currentDate().toString("yyyy-MM-dd")));
}

// The goods-shipped split takes its price by the rule of the opening rows' split: NULL free items
// count as empty, and of several matching parts the first serves, whole, not a mix of their costs.
TEST_F(QcPostTest, GoodsShippedSplitTakesThePriceAnOpeningRowOfTheSameKeyGets) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    inventory("G01", "全月平均法");
    inventory("G02", "全月平均法");
    c().execute("UPDATE Inventory SET bConfigFree1 = 1 WHERE cInvCode = 'G02'");
    testdb::insert(c(), "bw_CO_CoVersion", {{"coversion", "V1"}, {"DefaultVer", 1}});
    testdb::insert(c(), "bas_part", {{"partid", 30}, {"invcode", "G01"}});
    testdb::insert(c(), "bas_part", {{"partid", 31}, {"invcode", "G02"}, {"free1", "红"}});
    testdb::insert(c(), "bas_part", {{"partid", 20}, {"invcode", "G02"}, {"free1", "红"}, {"free2", ""}, {"free10", ""}});
    const auto price = [&](int part, double material, double labour) {
        testdb::insert(c(), "bw_CO_InvStdPrice", {{"ipartid", part}, {"coversion", "V1"}, {"fInvStdCost", material}, {"fLaborStdCost", labour}});
    };
    price(30, 9, 1);
    price(31, 5, 3);
    price(20, 4, 6);
    for (const char *inv : {"G01", "G02"})
        testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "05"}, {"cWhCode", "01"}, {"cInvCode", inv},
                                                {"cFree1", qstrcmp(inv, "G02") == 0 ? QVariant(QStringLiteral("红")) : QVariant()},
                                                {"iAInQuantity", 2}, {"iAInPrice", 50}});
    ASSERT_TRUE(post()) << lastFailure.toStdString();
    const auto costs = [&](const char *table, const char *idCol, const char *rows, const char *inv) {
        QStringList out;
        for (const auto &row : c().query(QStringLiteral("SELECT s.fInvStdCost, s.fLaborStdCost, s.fLaborStdPrice FROM %1 s "
                                                        "INNER JOIN %2 r ON r.AutoID = s.%3 WHERE r.cInvCode = ?")
                                             .arg(table, rows, idCol),
                                         {inv})
                                   .rows())
            for (const QVariant &v : row) out << QString::number(v.toDouble());
        return out.join(' ');
    };
    // opening rows of the same keys, split as the window's rebuild splits them
    opening("G01", 2, 50);
    opening("G02", 2, 50, {{"cFree1", "红"}});
    qc::RebuildQcStdSub(c(), kYear);
    for (const auto &[inv, expected] : QList<QPair<const char *, QString>>{{"G01", "9 1 2"}, {"G02", "4 6 12"}}) {
        SCOPED_TRACE(inv);
        EXPECT_EQ(costs("Qv_EnSubsidiary_STSub", "iQvEnSubID", "Qv_EnSubsidiary", inv), expected);
        EXPECT_EQ(costs("Qv_Subsidiary_STSub", "iQvSubID", "Qv_Subsidiary", inv), expected);
    }
}

TEST_F(QcPostTest, PlannedPriceEstimatesCarryTheirDifferences) {
    option("Qv", "bDifCredit", "True");
    c().execute("UPDATE RdRecords01 SET cInvCode = 'P01'");
    // a planned-price receipt without a unit cost of its own
    receipt(3, "普通采购", "2025-02-11", "P01", 2, 0);
    receipt(4, "委外加工", "2025-02-13", "P01", 2, 0, {{"iMaterialfee", 5}});
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
    const auto row = [&](int line, const char *cols) {
        const db::Recordset rs = c().query(QStringLiteral("SELECT %1 FROM Qv_Subsidiary WHERE cVouType = '33' AND cSRCVouType = '01' AND ID = ?").arg(cols), {line});
        EXPECT_EQ(rs.RecordCount(), 1);
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i) out << (rs.value(i).isNull() ? QStringLiteral("-") : QString::number(rs.value(i).toDouble()));
        return out.join(' ');
    };
    // purchase: valued at the planned 12; the actual 60 lies 12 below it
    EXPECT_EQ(row(1, "iInCost, iAInPrice, iDebitDifCost, iCreditDifCost"), "12 72 -12 -");
    EXPECT_EQ(row(3, "iInCost, iAInPrice, iDebitDifCost, iCreditDifCost"), "12 24 - -");
    EXPECT_DOUBLE_EQ(num("SELECT ipunitcost FROM RdRecords01 WHERE AutoID = 1"), 12);
    EXPECT_DOUBLE_EQ(num("SELECT facost FROM RdRecords01 WHERE AutoID = 1"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT facost FROM RdRecords01 WHERE AutoID = 3"), 12);
    EXPECT_DOUBLE_EQ(num("SELECT iAPrice FROM RdRecords01 WHERE AutoID = 3"), 24);
    // outsourced, industrial edition, credit differences kept apart: planned 60 above actual 40
    EXPECT_EQ(row(2, "iInCost, iAInPrice, iDebitDifCost, iCreditDifCost"), "12 60 - 20");
    // the outsourced lines keep their own cost; one without any takes the planned cost
    const auto line = [&](int id) {
        const db::Recordset rs = c().query("SELECT facost, iAPrice, ipunitcost, ipprice FROM RdRecords01 WHERE AutoID = ?", {id});
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i) out << (rs.value(i).isNull() ? QStringLiteral("-") : QString::number(rs.value(i).toDouble()));
        return out.join(' ');
    };
    EXPECT_EQ(line(2), "8 40 12 60");
    EXPECT_EQ(line(4), "12 24 12 24");
    EXPECT_EQ(count("RdRecords01", "cbaccounter = ?", {kUser}), 4);
}

// The posting re-prices the opening rows in the pass that stamps them: every row, whichever
// re-pricing statement concerns it, must end as the window's re-pricing leaves it.
TEST_F(QcPostTest, RepricesTheRowsAsTheWindowsRepricingDoes) {
    option("Vx", "iStrsPriDecDgt", "2");
    option("Vx", "iStrsQuanDecDgt", "2");
    inventory("M01", "移动平均法");
    inventory("R01", "售价法");
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "R01"}, {"fInvRCost", 12.3456}});
    testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "R01"}, {"cFree1", "红"}, {"fInvRCost", 20}});
    const testdb::Row rows[] = {
        {{"cInvCode", "R01"}, {"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}, {"iDebitDifCost", 4}, {"iCreditDifCost", 1}},
        {{"cInvCode", "R01"}, {"cFree1", "红"}, {"iAInQuantity", 1}, {"iInCost", 10}, {"iAInPrice", 10}},
        {{"cInvCode", "R01"}, {"iAInQuantity", 1}, {"iInCost", 12.345600001}, {"iAInPrice", 9}, {"iDebitDifCost", 2}},
        {{"cInvCode", "R01"}, {"iAInQuantity", 0}, {"iInCost", 5}, {"iAInPrice", 7}, {"iDebitDifCost", 2}},
        {{"cInvCode", "R01"}, {"iAInQuantity", 0}, {"iAInPrice", 8}},
        {{"cInvCode", "R01"}, {"iAInQuantity", 2}, {"iAInPrice", 8}, {"iDebitDifCost", 1}, {"cAccounter", "earlier"}},
        {{"cInvCode", "M01"}, {"iAInQuantity", 4}, {"iInCost", 25}, {"iAInPrice", 100}, {"iDebitDifCost", 10}, {"iCreditDifCost", 3}},
        {{"cInvCode", "M01"}, {"iAInQuantity", 1}, {"iInCost", 5}, {"iAInPrice", 5}, {"iDebitDifCost", 0.004}},
        {{"cInvCode", "M01"}, {"iAInQuantity", 0}, {"iInCost", 5}, {"iAInPrice", 5}, {"iCreditDifCost", 2}, {"cAccounter", "earlier"}},
        {{"cInvCode", "R01"}, {"iMonth", 1}, {"cVouType", "61"}, {"iAOutQuantity", 2}, {"iOutCost", 10}, {"iAOutPrice", 20}},
        {{"cInvCode", "M01"}, {"iMonth", 1}, {"cVouType", "61"}, {"iAOutQuantity", 2}, {"iOutCost", 10}, {"iAOutPrice", 20},
         {"iDebitDifCost", 4}},
        {{"cInvCode", "R01"}, {"iMonth", 2}, {"iAInQuantity", 3}, {"iInCost", 10}, {"iAInPrice", 30}},
    };
    for (const testdb::Row &r : rows) opening("R01", 0, 0, r);
    const QString prices = QStringLiteral(
        "SELECT AutoID, iInCost, iAInPrice, iDebitDifCost, iCreditDifCost, iOutCost, iAOutPrice FROM Qv_Subsidiary "
        "WHERE cVouType IN ('34', '61') ORDER BY AutoID");
    const auto snapshot = [&] {
        const db::Recordset rs = c().query(prices);
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList line;
            for (int f = 0; f < rs.fieldCount(); ++f)
                line << (rs.at(r, f).isNull() ? QStringLiteral("-") : QString::number(rs.at(r, f).toDouble(), 'f', 6));
            out << line.join(' ');
        }
        return out;
    };
    const QStringList before = snapshot();
    QStringList expected;
    {
        db::Transaction tx(c());
        qc::RepriceQcRows(c(), kYear);
        expected = snapshot();
        tx.rollback();
    }
    ASSERT_NE(expected, before);  // the window's re-pricing changes rows of every kind
    ASSERT_TRUE(post()) << last.key.toStdString() << " " << lastFailure.toStdString();
    EXPECT_EQ(snapshot(), expected);
    // the rows stamped earlier kept their stamp
    EXPECT_EQ(count("Qv_Subsidiary", "cAccounter = 'earlier'"), 2);
}

TEST(QcPostDemo, TheDemoAccountShowsEveryKindOfPostedRow) {
    ResetSession();
    testdb::Database d = testdb::fresh();
    db::Connection &c = *d.conn;
    admin::writeOptionRows(c);
    admin::writeDemo(c, kYear);
    testsession::install(c, kYear, kUser, QStringLiteral("001"), QDate(kYear, 1, 15));
    qc::QcPost p(kYear);
    ASSERT_TRUE(p.PostQc()) << p.message().key.toStdString() << " " << p.failure().toStdString();
    const auto n = [&](const char *table, const QString &where) { return testdb::count(c, table, where); };
    EXPECT_EQ(n("Qv_Subsidiary", "cVouType = '34' AND cAccounter IS NULL"), 0);
    EXPECT_EQ(n("Qv_Subsidiary", "cVouType = '33'"), 3);
    EXPECT_EQ(n("Qv_Subsidiary", "cVouType = '24'"), 3);
    EXPECT_EQ(n("Qv_Valuationass", "iPreYear = 1"), 3);
    EXPECT_GT(n("Qv_Summary", "iMonth = 0 AND iperiod = 1"), 0);
    EXPECT_GT(n("Qv_Summary", "iperiod = 0"), 0);
    // the five goods-shipped opening rows; the year's documents were costed already
    EXPECT_EQ(n("Qv_EnSubsidiary", "iMonth = 0 AND cAccounter IS NOT NULL"), 5);
    EXPECT_EQ(n("Qv_Wj_UnAccountVouch08", "cCode = 'QTRK0001'"), 1);
    EXPECT_EQ(n("AccInformation", "cSysID = 'Qv' AND cName = 'bKovin' AND cValue = 'True'"), 1);
    ResetSession();
}

TEST_F(QcPostTest, EstimateComponentBooksOneRecord) {
    suite::clsAccount account;
    db::ConnectionPtr second;
    QDate begin(kYear, 3, 1);
    QString basis = "按存货核算";
    account.Init(testsession::handle(c()), second, begin, kUser, QString::number(kYear), 0, false, basis);
    EXPECT_EQ(second.get(), &c());  // the one connection comes back
    QString record = "<root a0=\"a1\" a1=\"a普通采购\" a3=\"aRK9\" a4=\"a77\" a7=\"a2025-02-01\" a13=\"a33\" a16=\"a01\" "
                     "a17=\"aA01\" a27=\"a2.5\" a29=\"a4\" a31=\"a10.01\" a34=\"a-1.5\" a41=\"a\" a124=\"a01\" a128=\"a2025\"/>";
    ASSERT_TRUE(account.AccountSub(record));
    const db::Recordset rs = c().query("SELECT cVouCode, ID, iAInQuantity, iAInPrice, iDebitDifCost, iCreditDifCost, cMemo, dKeepDate, "
                                       "cAccounter, cVouType, iMonth FROM Qv_Subsidiary WHERE ID = 77");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("cVouCode"), "RK9");
    EXPECT_DOUBLE_EQ(rs.value("iAInPrice").toDouble(), 10.01);
    EXPECT_DOUBLE_EQ(rs.value("iDebitDifCost").toDouble(), -1.5);
    EXPECT_TRUE(rs.isNull("iCreditDifCost"));
    EXPECT_EQ(rs.text("cMemo"), "");  // "a" alone is an empty text
    EXPECT_EQ(rs.text("dKeepDate"), "2025-03-01");
    EXPECT_EQ(rs.text("cVouType"), "33");
    // a record without its inventory is refused; the switch refuses the next one
    QString noInventory = "<root a4=\"a78\"/>";
    EXPECT_FALSE(account.AccountSub(noInventory));
    testfaults::FailOnce faults;
    faults.arm(host::kFaultEstimateRecord);
    EXPECT_FALSE(account.AccountSub(record));
    EXPECT_EQ(count("Qv_Subsidiary", "ID IN (77, 78)"), 1);
}

TEST(QcPostOptions, BooleansAreTrueOrOneOnly) {
    for (const char *yes : {"True", "true", " 1 ", "TRUE"}) EXPECT_TRUE(qc::QcPost::optionIsTrue(yes)) << yes;
    for (const char *no : {"", "False", "0", "yes", "-1"}) EXPECT_FALSE(qc::QcPost::optionIsTrue(no)) << no;
}

// The carry of unsettled estimates, the reversal of December false returns and the opening
// bookkeeping of the new year.
#include "YearOpenFixture.h"

#include "yearopen/ClsQc.h"
#include "yearopen/YearRuns.h"

using namespace yearopen;

namespace {

const QStringList kBookBases = {QStringLiteral("按仓库核算"), QStringLiteral("按部门核算"), QStringLiteral("按存货核算")};

class BookTest : public YearOpenFixture {
protected:
    void SetUp() override {
        YearOpenFixture::SetUp();
        valued("A", "IA", "全月平均法");
        valued("P", "IP", "计划价法");
        valued("F", "IF", "先进先出法");
        testdb::insert(c(), "InvCheckFreeQv870", {{"cInvCode", "IP"}, {"fInvRCost", 12}});
        option("Qv", "bKovin", "False");
        // a first-in-first-out opening of the old year, still whole
        row("F", "IF", 0, "34", 4, 40, 0, 0, {{"ID", -50}, {"cVouCode", "QC50"}});
        layer("IF", -50, "34", QDate(kOld, 1, 5), 4, 40);
    }
    // a posted purchase receipt line with its estimate row in the ledger; returns the line's id
    qint64 receipt(const QString &wh, const QString &inv, double qty, double amount, bool posted = true) {
        const qint64 head = c().insertReturningId("INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate) "
                                                  "VALUES (1, '01', '普通采购', ?, ?) RETURNING ID",
                                                  {wh, db::dateParam(QDate(kOld, 3, 3))});
        const qint64 line = c().insertReturningId("INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, fACost, iAPrice, cbAccounter) "
                                                  "VALUES (?, ?, ?, ?, ?, ?) RETURNING AutoID",
                                                  {head, inv, qty, amount / qty, amount, posted ? QVariant("clerk") : QVariant()});
        row(wh, inv, 3, "01", qty, amount, 0, 0, {{"ID", line}, {"bFlag", 1}, {"cBusType", "普通采购"}});
        return line;
    }
    void settle(qint64 line, double qty, const QDate &date) {
        const qint64 head = c().insertReturningId("INSERT INTO PurSettleVouch (cSVCode, dSVDate) VALUES ('JS', ?) RETURNING PSVID",
                                                  {db::dateParam(date)});
        testdb::insert(c(), "PurSettleVouchs", {{"PSVID", head}, {"iRdsID", line}, {"cUpSoType", "01"}, {"iSVQuantity", qty}});
    }
    bool open() {
        QString err;
        const bool ok = yearhinge::OpenAcc(err);
        EXPECT_TRUE(ok) << err.toStdString();
        return ok;
    }
    // Per key of the costing basis: ledger rows of the new year (month 0 as stamped, reversals of
    // any month) against the summary's month-0 and month-1 rows, in quantity and amount.
    QStringList summaryMismatches(const QString &basis) {
        const QString loc = basis == "按仓库核算" ? "COALESCE(cWhCode, '')" : basis == "按部门核算" ? "COALESCE(cDepCode, '')" : "''";
        const QString sql = QStringLiteral(
            "SELECT m, k, inv FROM (SELECT 0 AS m, %1 AS k, cInvCode AS inv, COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0) AS q, "
            "COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0) AS a FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 AND cVouType <> '33' "
            "UNION ALL SELECT 1, %1, cInvCode, COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0), COALESCE(iAInPrice, 0) - COALESCE(iAOutPrice, 0) "
            "FROM Qv_Subsidiary WHERE iYear = ? AND (cVouType IN ('24', '61') OR (iMonth = 0 AND cVouType <> '33')) "
            "UNION ALL SELECT iMonth, %1, cInvCode, -iNum, -iMoney FROM Qv_Summary WHERE iYear = ?) x "
            "GROUP BY m, k, inv HAVING round(SUM(q), 4) <> 0 OR round(SUM(a), 2) <> 0")
                                .arg(loc);
        const db::Recordset rs = c().query(sql, {kNew, kNew, kNew});
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r) out << QStringLiteral("%1/%2/%3").arg(rs.at(r, 0).toString(), rs.at(r, 1).toString(), rs.at(r, 2).toString());
        return out;
    }
    // layer-valued openings with a quantity whose layer is missing or differs
    int unlayered() {
        return c().scalar("SELECT COUNT(*) FROM Qv_Subsidiary s WHERE s.iYear = ? AND s.iMonth = 0 AND s.cVouType = '34' AND s.cInvCode = 'IF' AND NOT EXISTS "
                                        "(SELECT 1 FROM Qv_Valuationass v WHERE v.AutoID = s.ValueID AND v.InID = s.ID AND v.bakid = v.AutoID "
                                        "AND v.iPreYear = 1 AND round(v.iIQuantity, 4) = round(s.iAInQuantity, 4) AND round(v.iIPrice, 2) = round(s.iAInPrice, 2))",
                           {kNew})
            .toInt();
    }
    // The step, in a transaction of its own, fails with its reason at each of its statements in
    // turn and every table reads as before.
    void failingEachStatement(const std::function<bool(QString &)> &step) {
        int failed = 0;
        const failpoint::Result res = failpoint::atEveryStatement(c(), [&] {
            db::Transaction tx(c());
            QString err;
            if (step(err)) {
                tx.commit();
                return;
            }
            EXPECT_FALSE(err.isEmpty());
            ++failed;
            tx.rollback();
        });
        EXPECT_TRUE(res.wrote);
        EXPECT_EQ(failed, res.statements);
        EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join('\n').toStdString();
    }
    // Every row of the new year split into two items that add up to it: 60 % of its amount
    // (rounded) and the rest.
    void splitInTwo() {
        c().execute("INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice) "
                    "SELECT AutoID, 1, 11, 1, iYear, iMonth, iAInQuantity, round(iAInPrice * 0.6, 2) FROM Qv_Subsidiary WHERE iYear = ?",
                    {kNew});
        c().execute("INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice) "
                    "SELECT s.AutoID, 2, 12, 1, s.iYear, s.iMonth, 0, s.iAInPrice - i.iItemInPrice FROM Qv_Subsidiary s "
                    "JOIN Qv_Subsidiary_Item i ON i.iSubID = s.AutoID WHERE s.iYear = ?",
                    {kNew});
    }
    void clearOldYear() {
        for (const char *t : {"RdRecords01", "RdRecord01", "PurSettleVouchs", "PurSettleVouch"}) c().execute(QStringLiteral("DELETE FROM ") + t);
        c().execute("DELETE FROM Qv_Subsidiary WHERE iYear = ? AND cInvCode <> 'IF'", {kOld});
    }
};

// The difference function puts actual - planned on the edition's side, so that planned + debit
// - credit = actual.
TEST_F(YearOpenFixture, DifferenceFunctionSidesFollowEditionAndFlag) {
    struct Case {
        int edition, flag;
        double planned, actual;
        bool debitSide;
    };
    const Case cases[] = {{1, 0, 100, 120, false}, {1, 1, 100, 90, false}, {0, 0, 100, 120, true}, {0, 0, 100, 90, true},
                          {0, 1, 100, 120, true},  {0, 1, 100, 90, false}, {0, 1, 100, 100, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("edition %1 flag %2 %3 -> %4").arg(k.edition).arg(k.flag).arg(k.planned).arg(k.actual).toStdString());
        const db::Recordset rs = c().query("SELECT Qv_fn_GetDifCost(1, 0, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS NUMERIC), CAST(? AS NUMERIC)), "
                                           "Qv_fn_GetDifCost(1, 1, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS NUMERIC), CAST(? AS NUMERIC))",
                                           {k.edition, k.flag, k.planned, k.actual, k.edition, k.flag, k.planned, k.actual});
        EXPECT_EQ(rs.at(0, 0).isNull(), !k.debitSide);
        EXPECT_EQ(rs.at(0, 1).isNull(), k.debitSide);
        EXPECT_DOUBLE_EQ(k.planned + rs.at(0, 0).toDouble() - rs.at(0, 1).toDouble(), k.actual);
    }
}

// Each estimate mode under each costing basis: the open receipts become type-33 rows (planned
// prices with their difference), "月初回冲" reverses them in month 1, the opening rows are
// stamped and layered, period 0 is closed, and the summary agrees with the new year's ledger.
TEST_F(BookTest, EstimateModesUnderEveryBasisCarryAndBook) {
    struct Estimate {
        const char *inv;
        double qty, amount, cost;
        QVariant debit;
    };
    struct Mode {
        const char *mode;
        std::function<void()> build;
        QList<Estimate> carried;
    };
    const Mode modes[] = {
        {"单到补差",
         [&] {
             const qint64 l = receipt("A", "IA", 10, 110);
             settle(l, 4, QDate(kOld, 12, 20));
             settle(l, 1, QDate(kNew, 1, 1));  // on the new year's first day: not counted
             receipt("P", "IP", 5, 65);
             receipt("A", "IA", 2, 22, false);  // not posted
             settle(receipt("A", "IA", 3, 30), 3, QDate(kOld, 6, 1));  // settled in full
         },
         {{"IA", 6, 66, 11, {}}, {"IP", 5, 60, 12, 5}}},
        {"月初回冲",
         [&] {
             row("A", "IA", 12, "01", 3, 33, 0, 0, {{"ID", 9001}, {"bFlag", 1}, {"cBusType", "普通采购"}});
             row("A", "IA", 11, "01", 2, 20, 0, 0, {{"ID", 9002}, {"bFlag", 1}, {"cBusType", "普通采购"}});
             row("A", "IA", 0, "33", 1, 10, 0, 0, {{"ID", 9003}, {"bFlag", 1}, {"cBusType", "普通采购"}});
         },
         {{"IA", 3, 33, 11, {}}}},
        {"单到回冲",
         [&] {
             row("A", "IA", 3, "01", 10, 100, 0, 0, {{"ID", 9101}, {"bFlag", 1}, {"cBusType", "普通采购"}});
             row("A", "IA", 6, "24", -4, -40, 0, 0, {{"ID", 9101}, {"bFlag", 1}, {"cSrcVouType", "01"}});
             row("P", "IP", 3, "01", 5, 65, 0, 0, {{"ID", 9102}, {"bFlag", 1}, {"cBusType", "普通采购"}});
             row("A", "IA", 4, "01", 2, 20, 0, 0, {{"ID", 9103}, {"bFlag", 1}});
             row("A", "IA", 7, "24", -2, -18, 0, 0, {{"ID", 9103}, {"bFlag", 1}, {"cSrcVouType", "01"}});  // no quantity left
         },
         {{"IA", 6, 60, 10, {}}, {"IP", 5, 60, 12, 5}}},
    };
    for (const Mode &m : modes) {
        clearOldYear();
        m.build();
        option("Qv", "cEstimate", QString::fromUtf8(m.mode));
        for (const QString &basis : kBookBases) {
            SCOPED_TRACE((QString::fromUtf8(m.mode) + " " + basis).toStdString());
            option("Qv", "cValueStyle", basis);
            option("Qv", "bKovin", "False");
            if (!open()) continue;
            EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cVouType = '33'", {kNew}), m.carried.size());
            for (const Estimate &e : m.carried) {
                SCOPED_TRACE(e.inv);
                const db::Recordset rs = c().query("SELECT iAInQuantity, iAInPrice, iInCost, iDebitDifCost, iCreditDifCost, cAccounter, dKeepDate "
                                                   "FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '33' AND cInvCode = ?",
                                                   {kNew, e.inv});
                ASSERT_EQ(rs.RecordCount(), 1);
                EXPECT_DOUBLE_EQ(rs.at(0, 0).toDouble(), e.qty);
                EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), e.amount);
                EXPECT_DOUBLE_EQ(rs.at(0, 2).toDouble(), e.cost);
                EXPECT_EQ(rs.at(0, 3).isNull(), e.debit.isNull());
                EXPECT_DOUBLE_EQ(rs.at(0, 3).toDouble(), e.debit.toDouble());
                EXPECT_TRUE(rs.at(0, 4).isNull());
                EXPECT_EQ(rs.at(0, 5).toString(), "会计甲");
                EXPECT_EQ(rs.at(0, 6).toDate(), QDate(kNew, 1, 1));
            }
            const bool reversing = QString::fromUtf8(m.mode) == "月初回冲";
            EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND iMonth = 1 AND cVouType = '24' AND iAInQuantity = -3 AND iAInPrice = -33 "
                                             "AND cAccounter = '会计甲'",
                            {kNew}),
                      reversing ? 1 : 0);
            EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND iMonth = 0 AND (cAccounter IS NULL OR cVouCode IS NULL OR dKeepDate <> ?)",
                            {kNew, db::dateParam(QDate(kNew, 1, 1))}),
                      0);
            EXPECT_EQ(unlayered(), 0);
            EXPECT_EQ(count("Qv_Valuationass", "iPreYear = 1 AND cInvCode = 'IF' AND COALESCE(cWhCode, '') = ?",
                            {basis == "按仓库核算" ? "F" : ""}),
                      1);
            const QStringList off = summaryMismatches(basis);
            EXPECT_TRUE(off.isEmpty()) << off.join(' ').toStdString();
            EXPECT_EQ(count("Qv_Summary", "iYear = ? AND iMonth = 1 AND cInvCode = 'IA' AND iperiod = 0", {kNew}), 1);
            EXPECT_EQ(count("Dz_mend", "iYear = ? AND iPeriod = 0 AND bFlag_Qv = 1", {kNew}), 1);
            EXPECT_EQ(count("AccInformation", "cSysID = 'Qv' AND cName = 'bKovin' AND cValue = 'True'"), 1);
            EXPECT_EQ(count("Qv_AccountArea"), 0);
            unopen();
        }
    }
}

// December false returns reversed in month 1: layer methods by their own amounts; the pooled
// methods by quantity and costed (planned price, December average) unless the option keeps the
// original cost; one reversal where two December summary rows match.
TEST_F(BookTest, DecemberFalseReturnsAreReversedOnce) {
    valued("M", "IM", "移动平均法");
    const auto falseReturn = [&](const char *wh, const char *inv, int month, double q, double a, const testdb::Row &more = {}) {
        testdb::Row r{{"bMoneyFlag", 1}, {"cBusType", "假退料"}};
        testdb::overrideColumns(r, more);
        row(wh, inv, month, "11", 0, 0, q, a, r);
    };
    falseReturn("F", "IF", 12, -2, -20);
    falseReturn("P", "IP", 12, -2, -26, {{"bMoneyFlag", 0}, {"cFree1", "red"}});
    falseReturn("P", "IP", 12, -1, -13, {{"bMoneyFlag", 0}, {"cFree1", "blue"}});
    falseReturn("M", "IM", 12, -3, -30);
    falseReturn("A", "IA", 12, -1, -11);
    falseReturn("A", "IA", 11, -5, -50);  // not December
    for (const auto &[free, rate] : {std::pair<const char *, double>{"red", 0.1}, {"", 0.5}})
        testdb::insert(c(), "Qv_Summary", {{"cWhCode", "P"}, {"cInvCode", "IP"}, {"cfree1", free}, {"iYear", kOld}, {"iMonth", 12}, {"iDifRate", rate}});

    struct Case {
        const char *option;
        const char *inv;
        const char *free;
        double outQ;
        QVariant outM;
        QVariant credit;
        QVariant costSource;
    };
    const Case cases[] = {
        {"0", "IF", "", 2, 20, {}, 30},   {"0", "IP", "red", 2, 24, {}, {}}, {"0", "IP", "blue", 1, 12, {}, {}},
        {"0", "IM", "", 3, 0, {}, {}},    {"0", "IA", "", 1, {}, {}, {}},
        {"1", "IF", "", 2, 20, {}, 30},   {"1", "IP", "red", 2, 26, 2.6, 30}, {"1", "IP", "blue", 1, 13, 6.5, 30},
        {"1", "IM", "", 3, 30, {}, 30},   {"1", "IA", "", 1, 11, {}, 30},
    };
    for (const char *opt : {"0", "1"}) {
        option("Qv", "bJTLGetOriCost", opt);
        yearhinge::ClsQc qc;
        ASSERT_TRUE(qc.readYearBegin());
        QString err;
        ASSERT_TRUE(qc.AccSubsidiary3(err)) << err.toStdString();
        EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cVouType = '61'", {kNew}), 5);
        for (const Case &k : cases) {
            if (QString(k.option) != opt) continue;
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(opt, k.inv, k.free).toStdString());
            const db::Recordset rs = c().query("SELECT iAOutQuantity, iAOutPrice, iCreditDifCost, CostSource, iMonth, dKeepDate FROM Qv_Subsidiary "
                                               "WHERE iYear = ? AND cVouType = '61' AND cInvCode = ? AND COALESCE(cFree1, '') = ?",
                                               {kNew, k.inv, k.free});
            ASSERT_EQ(rs.RecordCount(), 1);
            EXPECT_DOUBLE_EQ(rs.at(0, 0).toDouble(), k.outQ);
            EXPECT_EQ(rs.at(0, 1).isNull(), k.outM.isNull());
            EXPECT_NEAR(rs.at(0, 1).toDouble(), k.outM.toDouble(), 1e-9);
            EXPECT_EQ(rs.at(0, 2).isNull(), k.credit.isNull());
            EXPECT_NEAR(rs.at(0, 2).toDouble(), k.credit.toDouble(), 1e-9);
            EXPECT_EQ(rs.at(0, 3).isNull(), k.costSource.isNull());
            EXPECT_EQ(rs.at(0, 4).toInt(), 1);
            EXPECT_EQ(rs.at(0, 5).toDate(), QDate(kNew, 1, 1));
        }
        unopen();
    }
}

// The work-area gate names the rows of this run without a valuation method (direct shipment
// excepted, another run's rows ignored); Just True and False both leave every layer-valued
// opening with its layer; the difference rate takes the edition's sign.
TEST_F(BookTest, BookkeepingGateLayersAndRates) {
    row("P", "IP", 0, "34", 20, 200, 0, 0, {{"iDebitDifCost", 5}});
    const auto book = [&](bool just, QString &err, int bItem = 0) {
        yearhinge::ClsQc qc;
        EXPECT_TRUE(qc.readYearBegin());
        EXPECT_TRUE(qc.AccSummary(err)) << err.toStdString();
        return qc.AccQC(just, err, bItem);
    };
    for (const bool just : {false, true}) {
        SCOPED_TRACE(just);
        testdb::insert(c(), "Qv_AccountArea", {{"cInvCode", "OLD"}, {"cBusType", "普通采购"}});  // another run's row
        QString err;
        ASSERT_TRUE(book(just, err)) << err.toStdString();
        EXPECT_EQ(unlayered(), 0);
        EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND cInvCode = 'IF' AND ValueID IS NOT NULL", {kNew}), 1);
        EXPECT_DOUBLE_EQ(num("SELECT iDifRate FROM Qv_Summary WHERE iYear = ? AND iMonth = 0 AND cInvCode = 'IP'", {kNew}), 0.025);
        EXPECT_EQ(count("Qv_AccountArea", "cInvCode = 'OLD'"), 1);
        unopen();
    }
    option("Vx", "cSysVersion", "商业");
    QString err;
    ASSERT_TRUE(book(false, err)) << err.toStdString();
    EXPECT_DOUBLE_EQ(num("SELECT iDifRate FROM Qv_Summary WHERE iYear = ? AND iMonth = 0 AND cInvCode = 'IP'", {kNew}), -0.025);
    unopen();

    // a reversal in a warehouse without a valuation method stops the bookkeeping before the summary
    option("Qv", "bKovin", "False");
    row("NOWH", "IA", 1, "24", -1, -10, 0, 0, {{"iYear", kNew}, {"iymonth", kNew * 100 + 1}, {"cBusType", "普通采购"}});
    EXPECT_FALSE(book(false, err));
    EXPECT_TRUE(err.contains("NOWH")) << err.toStdString();
    EXPECT_EQ(count("Qv_Summary", "iYear = ?", {kNew}), 0);
    EXPECT_EQ(count("AccInformation", "cName = 'bKovin' AND cValue = 'True'"), 0);
    unopen();
    row("NOWH", "IA", 1, "24", -1, -10, 0, 0, {{"iYear", kNew}, {"iymonth", kNew * 100 + 1}, {"cBusType", "直运采购"}});
    EXPECT_TRUE(book(false, err)) << err.toStdString();
    unopen();

    // no failure is skipped: a count that cannot be made raises
    yearhinge::ClsQc qc;
    EXPECT_THROW(qc.GetRdCount("NoSuchTable", "WHERE 1 = 1"), db::DbError);
}

// The open run writes the rows it carries with the bookkeeping's stamps at once: it leaves what
// the steps leave run one after the other (stamped afterwards), the lot codes of a layer-valued
// opening without id or code included.
TEST_F(BookTest, TheOpenRunLeavesWhatTheStepsLeave) {
    valued("S", "IS", "个别计价法");
    row("S", "IS", 2, "01", 3, 30, 0, 0, {{"ID", 77}, {"cVouCode", "RK77"}});
    row("A", "IA", 2, "01", 6, 66, 0, 0, {{"ID", 78}, {"cVouCode", "RK78"}});
    row("F", "IF", 3, "01", 5, 60, 0, 0, {{"ID", 0}});
    c().execute("UPDATE Qv_Valuationass SET cIVouCode = NULL WHERE AutoID = ?", {layer("IF", 0, "01", QDate(kOld, 3, 5), 5, 60)});
    const auto rows = [&] {
        const db::Recordset rs = c().query(
            "SELECT cWhCode, cInvCode, cVouType, round(COALESCE(iAInQuantity, 0), 4), round(COALESCE(iAInPrice, 0), 2), cAccounter, cHandler, "
            "cMaker, cPZID, dKeepDate, CASE WHEN cVouCode = CAST(-AutoID AS VARCHAR(30)) THEN 'own' ELSE cVouCode END, "
            "CASE WHEN ID = -AutoID THEN 'own' ELSE CAST(ID AS VARCHAR(30)) END, CASE WHEN ValueID IS NULL THEN 0 ELSE 1 END "
            "FROM Qv_Subsidiary WHERE iYear = ? ORDER BY cWhCode, cInvCode, cVouType, iAInQuantity",
            {kNew});
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList f;
            for (int col = 0; col < rs.fieldCount(); ++col) f << rs.at(r, col).toString();
            out << f.join('|');
        }
        return out;
    };
    yearhinge::ClsQc qc;
    QString err;
    ASSERT_TRUE(qc.readYearBegin());
    ASSERT_TRUE(qc.AccSummary(err)) << err.toStdString();
    ASSERT_TRUE(qc.AccQC(false, err)) << err.toStdString();
    const QStringList steps = rows();
    EXPECT_EQ(steps.filter("|own|own|1").size(), 1) << steps.join('\n').toStdString();
    EXPECT_EQ(steps.filter("|clerk|").size(), 0) << steps.join('\n').toStdString();
    unopen();
    option("Qv", "bKovin", "False");
    ASSERT_TRUE(open());
    EXPECT_EQ(rows(), steps);
}

// Itemized bookkeeping: rows whose items do not add up fail it with the catalogue's reason;
// once they do, the summary's items add up to each summary row and IsFxAccount is written over
// the row that was there.
TEST_F(BookTest, ItemizedBookkeepingChecksItemsAndSplitsTheSummary) {
    testdb::insert(c(), "AccInformation_Year", {{"cSysID", "Qv"}, {"cName", "IsFxAccount"}, {"iYear", kNew}, {"cValue", "0"}});
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        yearhinge::ClsQc qc;
        ASSERT_TRUE(qc.readYearBegin());
        QString err;
        ASSERT_TRUE(qc.AccSummary(err)) << err.toStdString();
        if (split) {
            splitInTwo();
        }
        const bool ok = qc.AccQC(false, err, 1);
        EXPECT_EQ(ok, split) << err.toStdString();
        if (!split) {
            EXPECT_EQ(err, "有明细账记录的分项金额合计与其金额不符，不能完成分项期初记账。");
            c().execute("DELETE FROM Qv_Subsidiary WHERE iYear = ?", {kNew});
            continue;
        }
        EXPECT_EQ(count("Qv_Summary_Item", "iYear = ? AND iMonth = 0", {kNew}), 2);
        EXPECT_EQ(count("Qv_Summary_Item", "iYear = ? AND iMonth = 1", {kNew}), 2);
        EXPECT_EQ(c().scalar("SELECT COUNT(*) FROM Qv_Summary q WHERE q.iYear = ? AND round(COALESCE(q.iMoney, 0), 2) <> round((SELECT SUM(t.iMoney) "
                             "FROM Qv_Summary_Item t WHERE t.iSumID = q.AutoID), 2)",
                             {kNew}).toInt(),
                  0);
        EXPECT_DOUBLE_EQ(num("SELECT t.iUnitPrice FROM Qv_Summary_Item t JOIN Qv_Summary q ON q.AutoID = t.iSumID "
                             "WHERE q.iYear = ? AND q.iMonth = 0 AND t.iItemID = 1",
                             {kNew}),
                         6);  // 24 of the opening's 40 over its 4 units
        EXPECT_EQ(count("AccInformation_Year", "cName = 'IsFxAccount' AND iYear = ? AND cValue = '1'", {kNew}), 1);
    }
}

// Itemized carry under "单到补差": a carried receipt's items are scaled from its old-year row by
// the carried quantity, items that do not add up to the carried amount are spread anew, and the
// reversal of a false return takes its items negated.
TEST_F(BookTest, ItemizedCarrySplitsEstimatesAndFalseReturns) {
    option("Qv", "cEstimate", "单到补差");
    yearhinge::state().mSameDate = true;
    const auto item = [&](qint64 sub, int detail, double qty, double amount, double cost, const char *side = "In") {
        testdb::insert(c(), "Qv_Subsidiary_Item", {{"iSubID", sub}, {"iItemID", detail / 10}, {"iItemDetailID", detail}, {"bRdFlag", QString(side) == "In"},
                                                   {"iYear", kOld}, {"iMonth", 3}, {QStringLiteral("iItem%1Quantity").arg(side), qty},
                                                   {QStringLiteral("iItem%1Price").arg(side), amount}, {QStringLiteral("iItem%1Cost").arg(side), cost}});
    };
    const auto ledgerRow = [&](qint64 id) { return c().scalar("SELECT AutoID FROM Qv_Subsidiary WHERE ID = ? AND iYear = ?", {id, kOld}).toLongLong(); };
    const qint64 first = receipt("A", "IA", 10, 100);
    settle(first, 6, QDate(kOld, 12, 1));
    item(ledgerRow(first), 11, 6, 15, 2.5);
    item(ledgerRow(first), 12, 10, 85, 7.5);
    const qint64 second = receipt("A", "IA", 5, 50);
    item(ledgerRow(second), 11, 5, 10, 2);  // 10 of 50: spread anew
    row("A", "IA", 12, "11", 0, 0, -1, -11, {{"ID", 777}, {"cBusType", "假退料"}});
    item(ledgerRow(777), 11, -1, -11, 11, "Out");

    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    QString err;
    ASSERT_TRUE(qc.AccSubsidiary3(err, 1)) << err.toStdString();
    const auto items = [&](qint64 id, const char *type) {
        return c().query("SELECT it.iItemDetailID, it.iItemInQuantity, it.iItemInPrice, it.iItemInCost, it.iItemOutQuantity, it.iItemOutPrice "
                         "FROM Qv_Subsidiary_Item it JOIN Qv_Subsidiary s ON s.AutoID = it.iSubID "
                         "WHERE s.iYear = ? AND s.ID = ? AND s.cVouType = ? ORDER BY it.iItemDetailID",
                         {kNew, id, type});
    };
    db::Recordset rs = items(first, "33");  // 4 of 10 units carried
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), 2.4);
    EXPECT_DOUBLE_EQ(rs.at(0, 2).toDouble(), 10);
    EXPECT_DOUBLE_EQ(rs.at(0, 3).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rs.at(1, 2).toDouble(), 30);
    rs = items(second, "33");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), 5);
    EXPECT_DOUBLE_EQ(rs.at(0, 2).toDouble(), 50);
    rs = items(777, "61");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(rs.at(0, 4).toDouble(), 1);
    EXPECT_DOUBLE_EQ(rs.at(0, 5).toDouble(), 11);
}

// Itemized accounting begun in month 7 of the old year, under "单到回冲": a receipt from month 7
// on comes from the ledger, an earlier one only through the itemized opening (with its items and
// the ledger's counter account), and first-in-first-out items are not carried.
TEST_F(BookTest, ItemizedCarryTakesEarlierReceiptsFromTheItemizedOpening) {
    option("Qv", "cEstimate", "单到回冲");
    yearhinge::state().mSameDate = false;
    yearhinge::state().mFxStartMonth = 7;
    row("A", "IA", 8, "01", 4, 40, 0, 0, {{"ID", 8801}, {"bFlag", 1}, {"cBusType", "普通采购"}});
    row("A", "IA", 3, "01", 5, 55, 0, 0, {{"ID", 8802}, {"bFlag", 1}, {"cBusType", "普通采购"}, {"cOppHead", "2202"}});
    row("F", "IF", 8, "01", 2, 20, 0, 0, {{"ID", 8803}, {"bFlag", 1}});
    testdb::insert(c(), "Qv_Subsidiary_QC", {{"iYear", kOld}, {"iMonth", 0}, {"cVouType", "33"}, {"cSrcVouType", "01"}, {"ID", 8802}, {"bFlag", 1},
                                             {"cWhCode", "A"}, {"cInvCode", "IA"}, {"iAInQuantity", 5}, {"iInCost", 11}, {"iAInPrice", 55},
                                             {"cBusType", "普通采购"}});
    testdb::insert(c(), "Qv_Subsidiary_QC_Item", {{"iSubQCID", c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary_QC")}, {"iItemID", 1},
                                                  {"iItemDetailID", 11}, {"bRdFlag", 1}, {"iYear", kOld}, {"iItemInQuantity", 5}, {"iItemInPrice", 55}});
    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    QString err;
    ASSERT_TRUE(qc.AccSubsidiary3(err, 1)) << err.toStdString();
    const db::Recordset rs = c().query("SELECT ID, iAInQuantity, iAInPrice, cOppHead, cSrcVouType, "
                                       "(SELECT SUM(it.iItemInPrice) FROM Qv_Subsidiary_Item it WHERE it.iSubID = s.AutoID) "
                                       "FROM Qv_Subsidiary s WHERE iYear = ? AND cVouType = '33' ORDER BY ID",
                                       {kNew});
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.at(0, 0).toInt(), 8801);
    EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), 4);
    EXPECT_TRUE(rs.at(0, 5).isNull());
    EXPECT_EQ(rs.at(1, 0).toInt(), 8802);
    EXPECT_DOUBLE_EQ(rs.at(1, 2).toDouble(), 55);
    EXPECT_EQ(rs.at(1, 3).toString(), "2202");
    EXPECT_EQ(rs.at(1, 4).toString(), "01");
    EXPECT_DOUBLE_EQ(rs.at(1, 5).toDouble(), 55);
}

// Itemized carry of balances (bItem 1) under each basis, with itemized accounting from the start
// and from month 4 (then the earlier items come from the itemized opening, its estimates left
// out): the pooled quantity rows take the old year's item balances, a key of nil balance with
// items gets a row of 0 and 0, and neither the difference row, a row of an earlier step nor a
// first-in-first-out layer gets items.
TEST_F(BookTest, ItemizedBalancesGoOnlyOntoThisRunsPooledRows) {
    const auto item = [&](qint64 sub, int detail, double qty, double amount, bool in, int year = kOld, const char *table = "Qv_Subsidiary_Item",
                          const char *link = "iSubID") {
        const QString side = in ? "In" : "Out";
        testdb::insert(c(), table, {{link, sub}, {"iItemID", detail / 10}, {"iItemDetailID", detail}, {"bRdFlag", in}, {"iYear", year},
                                    {QStringLiteral("iItem%1Quantity").arg(side), qty}, {QStringLiteral("iItem%1Price").arg(side), amount}});
    };
    const qint64 in = row("A", "IA", 3, "01", 10, 100, 0, 0, {{"iDebitDifCost", 3}});
    item(in, 11, 10, 60, true);
    item(in, 12, 0, 40, true);
    const qint64 out = row("A", "IA", 5, "32", 0, 0, 4, 40);
    item(out, 11, 4, 24, false);
    item(out, 12, 0, 16, false);
    valued("Z", "IZ", "全月平均法");  // nil balance, items of 5
    item(row("Z", "IZ", 5, "01", 2, 20, 0, 0), 11, 2, 20, true);
    item(row("Z", "IZ", 6, "32", 0, 0, 2, 20), 11, 2, 15, false);
    item(c().scalar("SELECT AutoID FROM Qv_Subsidiary WHERE cInvCode = 'IF'").toLongLong(), 11, 4, 40, true);
    // the itemized opening: what the month-3 receipt brought, and an estimate that must not count
    for (const char *type : {"34", "33"}) {
        testdb::insert(c(), "Qv_Subsidiary_QC", {{"iYear", kOld}, {"iMonth", 0}, {"cVouType", type}, {"cWhCode", "A"}, {"cDepCode", "D1"},
                                                 {"cInvCode", "IA"}, {"iAInQuantity", 10}, {"iAInPrice", 100}});
        const qint64 qc = c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary_QC").toLongLong();
        item(qc, 11, 10, 60, true, kOld, "Qv_Subsidiary_QC_Item", "iSubQCID");
        item(qc, 12, 0, 40, true, kOld, "Qv_Subsidiary_QC_Item", "iSubQCID");
    }
    struct Case {
        const char *basis, *fxStart;
    };
    for (const Case &k : {Case{"按仓库核算", "2025-01-01"}, Case{"按部门核算", "2025-04-01"}, Case{"按存货核算", "2025-01-01"}}) {
        SCOPED_TRACE(QStringLiteral("%1 from %2").arg(k.basis, k.fxStart).toStdString());
        option("Qv", "cValueStyle", k.basis);
        option("Qv", "dFxStartDate", k.fxStart);
        yearhinge::state().mSameDate = false;
        // a row an earlier carry step wrote with the same key
        row("A", "IA", 0, "34", 1, 10, 0, 0, {{"iYear", kNew}, {"ID", 4242}, {"cDepCode", QVariant()}});
        yearhinge::ClsQc qc;
        ASSERT_TRUE(qc.readYearBegin());
        QString err;
        ASSERT_TRUE(qc.AccSummary(err, 1)) << err.toStdString();
        const db::Recordset rs = c().query(
            "SELECT s.cInvCode, COALESCE(s.ID, 0), s.iAInQuantity, s.iAInPrice, s.iDebitDifCost, it.iItemDetailID, it.iItemInQuantity, "
            "it.iItemInPrice, it.iItemInCost FROM Qv_Subsidiary s LEFT JOIN Qv_Subsidiary_Item it ON it.iSubID = s.AutoID "
            "WHERE s.iYear = ? AND (s.cInvCode <> 'IF' OR it.AutoID IS NOT NULL) ORDER BY s.cInvCode, COALESCE(s.iDebitDifCost, 0), s.ID DESC, it.iItemDetailID",
            {kNew});
        const QStringList expected = {"IA/4242/1/10/-/-/-/-/-",      "IA/-/6/60/-/11/6/36/6", "IA/-/6/60/-/12/0/24/4",
                                      "IA/-/-/-/3/-/-/-/-",          "IZ/-/0/0/-/11/0/5/-"};
        QStringList got;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < 9; ++col) {
                const QVariant v = rs.at(r, col);
                cells << (v.isNull() || (col == 1 && v.toLongLong() != 4242) ? QStringLiteral("-") : col == 0 ? v.toString() : QString::number(v.toDouble()));
            }
            got << cells.join('/');
        }
        EXPECT_EQ(got, expected);
        unopen();
    }
    // a failure at any of its statements (itemized from month 4) leaves every table as it was
    option("Qv", "dFxStartDate", "2025-04-01");
    yearhinge::state().mSameDate = false;
    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    failingEachStatement([&](QString &err) { return qc.AccSummary(err, 1); });
}

// A failure at any statement of the carry of estimates, under the two estimate modes the runs'
// failpoint test does not take and with the item splits (same date, then itemized accounting
// begun later), leaves every table as it was.
TEST_F(BookTest, AFailureAtAnyStatementOfTheEstimatesLeavesTheDatabaseAsItWas) {
    receipt("P", "IP", 5, 65);
    row("A", "IA", 12, "11", 0, 0, -1, -11, {{"cBusType", "假退料"}});
    struct Case {
        const char *mode;
        bool sameDate;
    };
    for (const Case &k : {Case{"单到补差", true}, Case{"单到回冲", false}}) {
        SCOPED_TRACE(k.mode);
        option("Qv", "cEstimate", k.mode);
        yearhinge::state().mSameDate = k.sameDate;
        yearhinge::state().mFxStartMonth = 2;
        int failed = 0;
        yearhinge::ClsQc qc;
        ASSERT_TRUE(qc.readYearBegin());
        const failpoint::Result res = failpoint::atEveryStatement(
            c(),
            [&] {
                db::Transaction tx(c());
                QString err;
                if (qc.AccSubsidiary3(err, 1)) {
                    tx.commit();
                    return;
                }
                EXPECT_FALSE(err.isEmpty());
                ++failed;
                tx.rollback();
            },
            [&] { unopen(); });
        EXPECT_TRUE(res.wrote);
        EXPECT_EQ(failed, res.statements);
        EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join('\n').toStdString();
    }
}

// A failure at any statement of the bookkeeping with `Just` True, itemized, at standard costs
// (the opening rows' and the goods-shipped openings' fills) and with month-start reversals
// leaves every table as it was.
TEST_F(BookTest, AFailureAtAnyStatementOfTheItemizedStandardBookkeepingLeavesTheDatabaseAsItWas) {
    option("Kj", "bRLOrST", "True");
    option("Qv", "bCalEnSubsidiaryForST", "False");
    option("Qv", "cEstimate", "月初回冲");
    testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "YO"}, {"DefaultVer", 1}});
    testdb::insert(c(), "bas_part", {{"InvCode", "IA"}});
    c().execute("INSERT INTO bw_CO_InvStdPrice (iPartId, CoVersion, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost) "
                "SELECT PartId, 'YO', 1, 2, 3, 4 FROM bas_part WHERE InvCode = 'IA'");
    testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kNew}, {"iMonth", 0}, {"cInvCode", "IA"}, {"iAOutQuantity", 3}, {"iAInQuantity", 1}});
    row("A", "IA", 0, "34", 5, 50, 0, 0);
    receipt("A", "IA", 2, 24);
    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    QString err;
    ASSERT_TRUE(qc.AccSubsidiary3(err)) << err.toStdString();
    ASSERT_TRUE(qc.AccSummary(err)) << err.toStdString();
    splitInTwo();
    {
        db::Transaction tx(c());
        ASSERT_TRUE(qc.AccQC(true, err, 1)) << err.toStdString();
        EXPECT_GT(count("Qv_Summary_Item", "iYear = ?", {kNew}), 0);
        // the standard costs of the elements, 1, 2, 3, 4 a unit, over the 7 units carried
        EXPECT_DOUBLE_EQ(num("SELECT SUM(fOmCostE) FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '34' AND cInvCode = 'IA'", {kNew}), 28);
        EXPECT_DOUBLE_EQ(num("SELECT fOutLaborStdCostE + ManuFixStdCostE + ManuVarStdCostE1 FROM Qv_EnSubsidiary WHERE iYear = ?", {kNew}), 3 + 4 + 3);
    }
    failingEachStatement([&](QString &err) { return qc.AccQC(true, err, 1); });
}

} // namespace

// The goods-shipped and direct-shipment carries and the standard-cost splits of carried rows.
#include "YearOpenFixture.h"

#include "yearopen/ClsQc.h"
#include "yearopen/YearRuns.h"

using namespace yearopen;

namespace {

class ShippedTest : public YearOpenFixture {
protected:
    // a dispatch row of the old year (its own source unless told otherwise); returns its AutoID
    qint64 ship(int inId, double qty, double money, const testdb::Row &more = {}) {
        testdb::Row r{{"iYear", kOld}, {"iMonth", 3}, {"bRdFlag", 1}, {"InID", inId}, {"cVouType", "05"}, {"cSrcVouType", "05"},
                      {"cInvCode", "IA"}, {"cWhCode", "A"}, {"cDepCode", "D1"}, {"iAInQuantity", qty}, {"iAInPrice", money},
                      {"iInCost", qty != 0 ? money / qty : 0}, {"bSale", 1}, {"cAccounter", "clerk"}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_EnSubsidiary", r);
        return c().scalar("SELECT MAX(AutoID) FROM Qv_EnSubsidiary").toLongLong();
    }
    // an invoice settling against a line
    void settle(int inId, double qty, double money, const char *type = "05") {
        testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kOld}, {"iMonth", 6}, {"bRdFlag", 0}, {"InID", 90000 + inId}, {"cVouType", "26"},
                                                {"iSrcID", inId}, {"cSrcVouType", type}, {"cInvCode", "IA"}, {"iAOutQuantity", qty},
                                                {"iAOutPrice", money}});
    }
    bool carry() {
        yearhinge::ClsQc qc;
        EXPECT_TRUE(qc.readYearBegin());
        QString err;
        const bool ok = qc.AccEnSubsidiary(err);
        EXPECT_TRUE(ok) << err.toStdString();
        return ok;
    }
    db::Recordset carried(int inId) {
        return c().query("SELECT iAInQuantity, iAInPrice, iInCost, iAOutQuantity, iAOutPrice, iCalQuantity, iCalPrice, iCalUnitCost, cPZID, "
                         "iPZID, bMoneyFlag, iSrcID, AutoID FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0 AND InID = ?",
                         {kNew, inId});
    }
};

// Each dispatch line's balance, its terms rounded to the quantity's decimals (2 here) before
// summing, decides whether it is carried and with what.
TEST_F(ShippedTest, DispatchLineBalancesDecideWhatIsCarried) {
    struct Case {
        const char *name;
        int inId;
        double shipped, money;
        std::vector<std::pair<double, double>> settled;
        bool carried;
        double q, m;
    };
    const std::vector<Case> cases = {
        {"never settled", 1, 10, 100, {}, true, 10, 100},
        {"partly settled", 2, 10, 100, {{4, 38}}, true, 6, 62},
        {"settled exactly, money left", 3, 10, 100, {{10, 99}}, false, 0, 0},
        // 1.01 - 0.50 - 0.50: carried though the unrounded balance is nil at two places
        {"terms rounded before summing", 4, 1.006, 10, {{0.504, 5}, {0.504, 5}}, true, 0.01, 0},
        // 1.00 - 1.00: not carried though the unrounded balance rounds to 0.01
        {"rounded terms sum to nil", 5, 1.004, 10, {{0.996, 10}}, false, 0, 0},
        {"invoiced beyond", 6, 5, 50, {{7, 70}}, true, -2, -20},
    };
    for (const Case &k : cases) {
        ship(k.inId, k.shipped, k.money, {{"iSrcID", QVariant()}, {"iCalPrice", k.inId == 2 ? QVariant(101) : QVariant()}});
        for (const auto &[q, m] : k.settled) settle(k.inId, q, m);
    }
    // a row whose source kind is not its own finds no balance; a settlement of another kind none
    ship(7, 3, 30, {{"cSrcVouType", "06"}});
    ship(8, 3, 30);
    settle(8, 3, 30, "06");
    ASSERT_TRUE(carry());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const db::Recordset rs = carried(k.inId);
        ASSERT_EQ(rs.RecordCount(), k.carried ? 1 : 0);
        if (!k.carried) continue;
        EXPECT_NEAR(rs.at(0, 0).toDouble(), k.q, 1e-9);
        EXPECT_NEAR(rs.at(0, 1).toDouble(), k.m, 1e-9);
        EXPECT_NEAR(rs.at(0, 2).toDouble(), k.m / k.q, 1e-4);
        // what the line shipped, and its calculation amount (or its money)
        EXPECT_DOUBLE_EQ(rs.at(0, 3).toDouble(), k.shipped);
        EXPECT_DOUBLE_EQ(rs.at(0, 4).toDouble(), k.inId == 2 ? 101 : k.money);
        EXPECT_DOUBLE_EQ(rs.at(0, 5).toDouble(), rs.at(0, 0).toDouble());
        EXPECT_DOUBLE_EQ(rs.at(0, 6).toDouble(), rs.at(0, 1).toDouble());
        EXPECT_DOUBLE_EQ(rs.at(0, 7).toDouble(), rs.at(0, 2).toDouble());
        EXPECT_EQ(rs.at(0, 10).toInt(), 1);
        EXPECT_EQ(rs.at(0, 11).toInt(), k.inId);
    }
    EXPECT_EQ(carried(7).RecordCount(), 0);
    EXPECT_EQ(carried(8).RecordCount(), 1);
    // the old rows became their own source
    EXPECT_EQ(count("Qv_EnSubsidiary", "iYear = ? AND bRdFlag = 1 AND iSrcID = InID", {kOld}), 8);
    EXPECT_EQ(yearhinge::CheckCarry(), QString());
    // a lost row fails the check, which names the line
    c().execute("DELETE FROM Qv_EnSubsidiary WHERE iYear = ? AND InID = 6", {kNew});
    EXPECT_TRUE(yearhinge::CheckCarry().contains(QStringLiteral("发货行6"))) << yearhinge::CheckCarry().toStdString();
}

// The voucher mark '0' is cleared on the old rows and is not carried; a real one is, with its
// voucher; an old year without open lines carries nothing.
TEST_F(ShippedTest, VoucherMarksAndAnEmptyYear) {
    ASSERT_TRUE(carry());
    EXPECT_EQ(count("Qv_EnSubsidiary", "iYear = ?", {kNew}), 0);
    ship(1, 2, 20, {{"cPZID", "0"}});
    ship(2, 2, 20, {{"cPZID", "PZ9"}, {"iPZID", 9}, {"cPZType", "记"}, {"cPZDigest", "发货"}, {"iPZDate", db::dateParam(QDate(kOld, 3, 9))}});
    ASSERT_TRUE(carry());
    EXPECT_EQ(count("Qv_EnSubsidiary", "cPZID = '0'"), 0);
    EXPECT_TRUE(carried(1).at(0, 8).isNull());
    EXPECT_EQ(carried(2).at(0, 8).toString(), "PZ9");
    EXPECT_EQ(count("Qv_EnSubsidiary", "iYear = ? AND InID = 2 AND iPZID = 9 AND cPZType = '记' AND cPZDigest = '发货' AND iPZDate IS NOT NULL", {kNew}), 1);
}

// Under bCalEnSubsidiaryForST each new row takes the old line's open variances and standard
// costs from its dispatch cost, and the accounts of the old row's variance record and split.
TEST_F(ShippedTest, UnderTheOptionNewRowsTakeTheOldLinesVariancesAndSplit) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    const qint64 withCodes = ship(1, 4, 44);
    ship(2, 4, 44);  // dispatch cost only: NULL part and accounts
    ship(3, 4, 44);  // no dispatch cost: nothing
    for (qint64 line : {withCodes, withCodes + 1})
        testdb::insert(c(), "bw_CO_DispatchListCost", {{"AutoID", line}, {"InID", line == withCodes ? 1 : 2}, {"iYear", kOld}, {"cVouType", "05"},
                                                       {"fUnitStdPrice", 10}, {"fUnitStdLbr", 0.5}, {"fStdSumPrice", 40}, {"fStdSumLbr", 2},
                                                       {"fSumPriceDif", 1.5}, {"fSumSemiOMDif", 0.5}});
    testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", withCodes}, {"iPartID", 77}, {"cInvPriceDifCode", "6401"}, {"cSemiOmDifCode", "6409"}});
    testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", withCodes}, {"cInvStdCode", "1405"}, {"cInvQuanDifCode", "6402"}});
    ASSERT_TRUE(carry());
    const qint64 n1 = carried(1).at(0, 12).toLongLong(), n2 = carried(2).at(0, 12).toLongLong(), n3 = carried(3).at(0, 12).toLongLong();
    EXPECT_EQ(count("bw_CO_EnSubsidiary", "iQvSubID = ? AND iPartID = 77 AND iPeriod = 202600 AND fInvPriceDif = 1.5 AND fSemiOmDif = 0.5 "
                                          "AND cInvPriceDifCode = '6401' AND cSemiOmDifCode = '6409'",
                    {n1}),
              1);
    EXPECT_EQ(count("bw_CO_EnSubsidiary", "iQvSubID = ? AND iPartID IS NULL AND cInvPriceDifCode IS NULL AND fInvPriceDif = 1.5", {n2}), 1);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", "iQvEnSubID = ? AND fInvStdCost = 10 AND fLaborStdCost = 0.5 AND fInvStdPrice = 40 "
                                             "AND fLaborStdPrice = 2 AND cInvStdCode = '1405' AND cInvQuanDifCode = '6402' AND dCreateDate IS NOT NULL",
                    {n1}),
              1);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", "iQvEnSubID = ? AND cInvStdCode IS NULL", {n2}), 1);
    EXPECT_EQ(count("bw_CO_EnSubsidiary", "iQvSubID = ?", {n3}) + count("Qv_EnSubsidiary_STSub", "iQvEnSubID = ?", {n3}), 0);

    // the revaluation: standard amounts plus variances, unit costs from them, dispatch costs anew
    yearhinge::ClsQc qc;
    qc.SplitEnSubsidiaryST();
    const db::Recordset rs = carried(1);
    EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), 44);
    EXPECT_DOUBLE_EQ(rs.at(0, 6).toDouble(), 44);
    EXPECT_DOUBLE_EQ(rs.at(0, 2).toDouble(), 11);
    EXPECT_EQ(count("bw_CO_DispatchListCost", "AutoID = ? AND iQuantity = 4 AND iSumQuantity = 4 AND fStdSumPrice = 40 AND fUnitStdLbr = 0.5 "
                                              "AND fSumPriceDif = 1.5 AND fUnitPriceDif = 0.375 AND fBillSemiOMDif = 0 AND fUnitSemiOMDif = 0.125",
                    {n1}),
              1);
    // a row without variance record keeps its amount; a second call changes nothing
    EXPECT_DOUBLE_EQ(carried(3).at(0, 1).toDouble(), 44);
    const failpoint::Digest before = failpoint::digest(c());
    qc.SplitEnSubsidiaryST();
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

// Every statement of the goods-shipped carry under the option, and of the revaluation, can fail:
// the step reports it and every table reads as before.
TEST_F(ShippedTest, EveryStatementOfTheCarryAndTheRevaluationCanFail) {
    option("Qv", "bCalEnSubsidiaryForST", "1");
    const qint64 line = ship(1, 4, 44, {{"cPZID", "0"}, {"iSrcID", QVariant()}});
    settle(1, 1, 11);
    testdb::insert(c(), "bw_CO_DispatchListCost", {{"AutoID", line}, {"InID", 1}, {"iYear", kOld}, {"cVouType", "05"}, {"fStdSumPrice", 30}});
    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    const auto walk = [&](const std::function<void()> &op) {
        int failed = 0;
        const failpoint::Result res = failpoint::atEveryStatement(c(), [&] {
            db::Transaction tx(c());
            try {
                op();
                tx.commit();
            } catch (const std::exception &) {
                ++failed;
                tx.rollback();
            }
        });
        EXPECT_TRUE(res.wrote);
        EXPECT_EQ(failed, res.statements);
        EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join('\n').toStdString();
    };
    walk([&] {
        QString err;
        if (!qc.AccEnSubsidiary(err)) throw db::DbError(db::DbError::Kind::Other, err);
    });
    QString err;
    ASSERT_TRUE(qc.AccEnSubsidiary(err)) << err.toStdString();
    walk([&] { qc.SplitEnSubsidiaryST(); });
}

// ---- standard-cost splits --------------------------------------------------------------------

class SplitTest : public YearOpenFixture {
protected:
    void SetUp() override {
        YearOpenFixture::SetUp();
        testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V1"}, {"DefaultVer", 1}});
        testdb::insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V0"}});
        // IS: standard 1 + 2 + 3 + 0 + 4 = 10 a unit in the default version, 99 in the other
        // IC: configured by its first free item, blue at 6 a unit; IN: no part
        valued("A", "IS", "全月平均法");
        testdb::insert(c(), "Inventory", {{"cInvCode", "IC"}, {"cInvName", "IC"}, {"cValueType", "全月平均法"}, {"bConfigFree1", 1}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "IN"}, {"cInvName", "IN"}, {"cValueType", "全月平均法"}});
        const auto part = [&](const char *inv, const char *free1, const char *version, double mat, double lbr, double fix, double om) {
            testdb::Row r{{"InvCode", inv}};
            for (int i = 1; i <= 10; ++i) r.push_back({QStringLiteral("Free%1").arg(i), QStringLiteral("")});
            r[1].second = QString::fromUtf8(free1);
            testdb::insert(c(), "bas_part", r);
            testdb::insert(c(), "bw_CO_InvStdPrice", {{"iPartId", c().scalar("SELECT MAX(PartId) FROM bas_part")}, {"CoVersion", version},
                                                      {"fInvStdCost", mat}, {"fLaborStdCost", lbr}, {"fManuFixCost", fix}, {"fOmCost", om}});
        };
        part("IS", "", "V1", 1, 2, 3, 4);
        c().execute("INSERT INTO bw_CO_InvStdPrice (iPartId, CoVersion, fInvStdCost) SELECT PartId, 'V0', 99 FROM bas_part");
        part("IC", "blue", "V1", 6, 0, 0, 0);
    }
    qint64 newRow(const char *inv, const char *type, const QVariant &rd, double inQ, double inM, double outQ = 0, double outM = 0,
                  const testdb::Row &more = {}) {
        testdb::Row r{{"iYear", kNew}, {"iMonth", 0}, {"cVouType", type}, {"cWhCode", "A"}, {"cInvCode", inv}, {"bRdFlag", rd},
                      {"iAInQuantity", inQ}, {"iAInPrice", inM}, {"iInCost", inQ != 0 ? inM / inQ : 7}, {"iAOutQuantity", outQ},
                      {"iAOutPrice", outM}, {"iOutCost", outQ != 0 ? outM / outQ : 0}};
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        return c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    db::Recordset split(qint64 id) {
        return c().query("SELECT fInvStdCost, fLaborStdCost, fOmCost, fInvStdPrice, fLaborStdPrice, fOmPrice, fManuVarPrice FROM Qv_Subsidiary_STSub "
                         "WHERE iQvSubID = ?",
                         {id});
    }
};

// Which rows find a standard price and how each is valued; opening receipts are revalued to
// it with the rest as a difference; a second call adds and changes nothing.
TEST_F(SplitTest, LedgerRowsSplitByStandardOrAsOnePart) {
    const qint64 opening = newRow("IS", "34", 1, 5, 60);
    const qint64 issue = newRow("IS", "32", 0, 0, 0, 3, 33);
    const qint64 unflagged = newRow("IS", "32", QVariant(), 2, 20, 4, 40);
    const qint64 blue = newRow("IC", "34", 1, 2, 14, 0, 0, {{"cFree1", "blue"}});
    const qint64 red = newRow("IC", "34", 1, 2, 14, 0, 0, {{"cFree1", "red"}});
    const qint64 noPart = newRow("IN", "34", 1, 3, 30);
    const qint64 unflaggedNoPart = newRow("IN", "32", QVariant(), 2, 20, 4, 44);
    const qint64 nilOpening = newRow("IS", "34", 1, 0, 8);
    yearhinge::ClsQc qc;
    qc.SplitSubsidiaryST();

    struct Expect {
        const char *name;
        qint64 id;
        double unit, amount, labour, om;
        bool oneParty;
    };
    for (const Expect &e : {Expect{"opening", opening, 1, 5, 10, 20, false}, Expect{"issue by its out quantity", issue, 1, 3, 6, 12, false},
                            Expect{"no flag: in quantity", unflagged, 1, 2, 4, 8, false}, Expect{"configured part", blue, 6, 12, 0, 0, false},
                            Expect{"other configuration: one part", red, 7, 14, 0, 0, true}, Expect{"no part", noPart, 10, 30, 0, 0, true},
                            Expect{"no flag, one part: issue values", unflaggedNoPart, 11, 44, 0, 0, true},
                            Expect{"nil opening", nilOpening, 1, 0, 0, 0, false}}) {
        SCOPED_TRACE(e.name);
        const db::Recordset rs = split(e.id);
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(rs.at(0, 0).toDouble(), e.unit);
        EXPECT_DOUBLE_EQ(rs.at(0, 3).toDouble(), e.amount);
        EXPECT_EQ(rs.at(0, 1).isNull(), e.oneParty);
        if (!e.oneParty) {
            EXPECT_DOUBLE_EQ(rs.at(0, 4).toDouble(), e.labour);
            EXPECT_DOUBLE_EQ(rs.at(0, 5).toDouble(), e.om);
        }
    }
    // the opening at 5 x 10 with its 10 carried beyond as a debit difference (industrial); the
    // nil opening and the one-part rows keep their amounts
    const auto figures = [&](qint64 id) {
        return c().query("SELECT iAInPrice, iInCost, COALESCE(iDebitDifCost, 0), COALESCE(iCreditDifCost, 0) FROM Qv_Subsidiary WHERE AutoID = ?", {id});
    };
    db::Recordset rs = figures(opening);
    EXPECT_DOUBLE_EQ(rs.at(0, 0).toDouble(), 50);
    EXPECT_DOUBLE_EQ(rs.at(0, 1).toDouble(), 10);
    EXPECT_DOUBLE_EQ(rs.at(0, 2).toDouble(), 10);
    EXPECT_DOUBLE_EQ(figures(nilOpening).at(0, 0).toDouble(), 8);
    EXPECT_DOUBLE_EQ(figures(noPart).at(0, 0).toDouble(), 30);
    EXPECT_TRUE(c().scalar("SELECT iDebitDifCost FROM Qv_Subsidiary WHERE AutoID = ?", {noPart}).isNull());

    const failpoint::Digest before = failpoint::digest(c());
    qc.SplitSubsidiaryST();
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());

    // without a default version every row is one part; the commercial edition credits the rest
    c().execute("DELETE FROM Qv_Subsidiary_STSub");
    c().execute("UPDATE bw_CO_CoVersion SET DefaultVer = 0");
    option("Vx", "cSysVersion", "商业");
    const qint64 another = newRow("IS", "34", 1, 5, 60);
    qc.SplitSubsidiaryST();
    EXPECT_EQ(count("Qv_Subsidiary_STSub", "fLaborStdCost IS NOT NULL"), 0);
    EXPECT_DOUBLE_EQ(figures(another).at(0, 0).toDouble(), 60);
    c().execute("UPDATE bw_CO_CoVersion SET DefaultVer = 1 WHERE CoVersion = 'V1'");
    c().execute("DELETE FROM Qv_Subsidiary_STSub");
    qc.SplitSubsidiaryST();
    rs = figures(another);
    EXPECT_DOUBLE_EQ(rs.at(0, 0).toDouble(), 50);
    EXPECT_DOUBLE_EQ(rs.at(0, 3).toDouble(), -10);
}

// Goods-shipped rows without the option: month 0 by standard, other months one part; the
// option counts only as the stored '1' of the costing module.
TEST_F(SplitTest, GoodsShippedRowsSplitUnlessTheOptionKeepsTheirOwn) {
    const auto shipped = [&](int month, double qty, double money) {
        testdb::insert(c(), "Qv_EnSubsidiary", {{"iYear", kNew}, {"iMonth", month}, {"bRdFlag", 1}, {"cInvCode", "IS"}, {"iAInQuantity", qty},
                                                {"iAInPrice", money}, {"iInCost", money / qty}});
        return c().scalar("SELECT MAX(AutoID) FROM Qv_EnSubsidiary").toLongLong();
    };
    const qint64 opening = shipped(0, 2, 30), later = shipped(3, 1, 15);
    yearhinge::ClsQc qc;
    for (const auto &[sys, value] : {std::pair<const char *, const char *>{"Qv", "True"}, {"Kj", "1"}, {"Qv", "0"}}) {
        c().execute("DELETE FROM AccInformation WHERE cName = 'bCalEnSubsidiaryForST'");
        testdb::insert(c(), "AccInformation", {{"cSysID", sys}, {"cName", "bCalEnSubsidiaryForST"}, {"cValue", value}});
        EXPECT_FALSE(qc.IsCalEnSubsidiaryForST()) << sys << value;
    }
    qc.SplitEnSubsidiaryST();
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", "iQvEnSubID = ? AND fInvStdPrice = 2 AND fOmPrice = 8", {opening}), 1);
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub", "iQvEnSubID = ? AND fInvStdCost = 15 AND fInvStdPrice = 15 AND fLaborStdCost IS NULL", {later}), 1);
    qc.SplitEnSubsidiaryST();
    EXPECT_EQ(count("Qv_EnSubsidiary_STSub"), 2);
}

// ---- direct shipments ----------------------------------------------------------------------

class DirectTest : public YearOpenFixture {
protected:
    qint64 direct(const char *busType, int id, double inQ, double inM, double outQ, double outM, const testdb::Row &more = {}) {
        testdb::Row r{{"iYear", kOld}, {"iMonth", 4}, {"cVouType", inQ != 0 ? "01" : "32"}, {"cBusType", busType}, {"ID", id},
                      {"bRdFlag", inQ != 0 ? 1 : 0}, {"cWhCode", "A"}, {"cInvCode", "IA"}, {"cDepCode", QStringLiteral("D%1").arg(id)},
                      {"dVouDate", db::dateParam(QDate(kOld, 4, 2))}, {"dKeepDate", db::dateParam(QDate(kOld, 4, 3))}, {"cPZID", "P1"}};
        if (inQ != 0 || inM != 0) r.insert(r.end(), {{"iAInQuantity", inQ}, {"iAInPrice", inM}, {"iInCost", 3}});
        if (outQ != 0 || outM != 0) r.insert(r.end(), {{"iAOutQuantity", outQ}, {"iAOutPrice", outM}, {"iOutCost", 4}});
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        return c().scalar("SELECT MAX(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    qint64 orderLine(const char *busType, double qty, const QVariant &billed) {
        const qint64 head = c().insertReturningId("INSERT INTO Fz_somain (cBusType) VALUES (?) RETURNING id", {busType});
        return c().insertReturningId("INSERT INTO Fz_sodetails (id, iQuantity, fPurBillQty) VALUES (?, ?, ?) RETURNING iSOsID", {head, qty, billed});
    }
    qint64 exportLine(int busType) {
        const qint64 head = c().insertReturningId("INSERT INTO yk_order (iBusTypeID) VALUES (?) RETURNING id", {busType});
        return c().insertReturningId("INSERT INTO yk_orderdetail (id) VALUES (?) RETURNING AutoID", {head});
    }
    // the new year's rows of a source ID: (in quantity, in amount, out quantity, out amount)
    std::vector<std::array<double, 4>> carried(int id) {
        const db::Recordset rs = c().query("SELECT COALESCE(iAInQuantity, 0), COALESCE(iAInPrice, 0), COALESCE(iAOutQuantity, 0), "
                                           "COALESCE(iAOutPrice, 0) FROM Qv_Subsidiary WHERE iYear = ? AND ID = ? ORDER BY AutoID",
                                           {kNew, id});
        std::vector<std::array<double, 4>> out;
        for (int r = 0; r < rs.RecordCount(); ++r) out.push_back({rs.at(r, 0).toDouble(), rs.at(r, 1).toDouble(), rs.at(r, 2).toDouble(), rs.at(r, 3).toDouble()});
        return out;
    }
};

// Groups A to D: open order lines carry their rows as they are, closed ones nothing; outside
// orders the unmatched rest of a sale or a purchase is carried.
TEST_F(DirectTest, GroupsCarryOpenOrderLinesAndUnmatchedRests) {
    using Rows = std::vector<std::array<double, 4>>;
    // A: open (billed 8 of 10), closed (all equal at 9 decimals), open by a trace beyond 9
    // decimals is not open; a line of another business type is not read
    const qint64 open = orderLine("直运销售", 10, 8), closed = orderLine("直运销售", 5, 5), other = orderLine("普通销售", 10, 8);
    direct("直运采购", 101, 8, 80, 0, 0, {{"isaleordersid", open}});
    direct("直运销售", 102, 0, 0, 8, 96, {{"isaleordersid", open}});
    direct("直运销售", 103, 0, 0, 0, 0, {{"isaleordersid", open}, {"iAOutQuantity", 0}});  // nothing in it
    direct("直运采购", 111, 5, 50, 0, 0, {{"isaleordersid", closed}});
    direct("直运销售", 112, 0, 0, 5, 60, {{"isaleordersid", closed}});
    direct("直运采购", 121, 8, 80, 0, 0, {{"isaleordersid", other}});
    // B: an export line of type 5 with in and out different, one equal, one of another type
    const qint64 exOpen = exportLine(5), exClosed = exportLine(5), exOther = exportLine(3);
    direct("直运采购", 201, 6, 60, 0, 0, {{"iproorderid", exOpen}});
    direct("直运销售", 202, 0, 0, 4, 48, {{"iproorderid", exOpen}});
    direct("直运采购", 211, 6, 60, 0, 0, {{"iproorderid", exClosed}});
    direct("直运销售", 212, 0, 0, 6, 72, {{"iproorderid", exClosed}});
    direct("直运采购", 221, 6, 60, 0, 0, {{"iproorderid", exOther}});
    // C: sales outside orders against the purchases tied to them (by the sale's ID)
    direct("直运销售", 301, 0, 0, 10, 120, {{"cBillCode", "301"}});
    direct("直运采购", 302, 7, 70, 0, 0, {{"cBillCode", "301"}});  // 3 and 50 left
    direct("直运销售", 311, 0, 0, 4, 48, {{"cBillCode", "311"}});
    direct("直运采购", 312, 4, 48, 0, 0, {{"cBillCode", "311"}});  // matched: nothing
    direct("直运销售", 321, 0, 0, 4, 48, {{"cBillCode", "321"}});
    direct("直运采购", 322, 4, 40, 0, 0, {{"cBillCode", "321"}});  // same quantity, amount left
    direct("直运销售", 331, 0, 0, 4, 48, {{"cBillCode", "331"}});
    direct("直运采购", 332, 6, 60, 0, 0, {{"cBillCode", "331"}});  // purchases beyond the sale
    direct("直运销售", 341, 0, 0, 4, 48);                           // no sums row of its ID
    direct("直运销售", 351, 0, 0, 4, 48, {{"cBillCode", "351"}, {"cVouType", "21"}});
    // D: purchases outside orders against the sales tied to them (by the purchase's ID)
    direct("直运采购", 401, 10, 100, 0, 0);
    direct("直运销售", 402, 0, 0, 6, 72, {{"cDLCode", "401"}});  // 4 and 28 left
    direct("直运采购", 411, 5, 50, 0, 0);
    direct("直运销售", 412, 0, 0, 5, 70, {{"cDLCode", "411"}});  // quantity matched: nothing
    direct("直运采购", 421, 3, 30, 0, 0);                          // no sale: whole
    direct("直运采购", 431, 0, 30, 0, 0, {{"iAInQuantity", QVariant()}});
    yearhinge::ClsQc qc;
    ASSERT_TRUE(qc.readYearBegin());
    QString err;
    ASSERT_TRUE(qc.AccSubsidiaryDir(err)) << err.toStdString();

    struct Case {
        int id;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {101, {{8, 80, 0, 0}}}, {102, {{0, 0, 8, 96}}}, {103, {}}, {111, {}}, {112, {}}, {121, {}},
        {201, {{6, 60, 0, 0}}}, {202, {{0, 0, 4, 48}}}, {211, {}}, {212, {}}, {221, {}},
        {301, {{0, 0, 3, 50}}}, {302, {}}, {311, {}}, {321, {{0, 0, 0, 8}}}, {331, {{0, 0, -2, -12}}}, {341, {}}, {351, {}},
        {401, {{4, 28, 0, 0}}}, {402, {}}, {411, {}}, {421, {{3, 30, 0, 0}}}, {431, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.id);
        const Rows got = carried(k.id);
        ASSERT_EQ(got.size(), k.rows.size());
        for (size_t r = 0; r < got.size(); ++r)
            for (int col = 0; col < 4; ++col) EXPECT_NEAR(got[r][col], k.rows[r][col], 1e-9) << col;
    }
    // every carried row: month 0, kept on the new year's first day, its department as its
    // accounting department, the old voucher mark, the order line it belongs to
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ?", {kNew}), 9);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND iMonth = 0 AND dKeepDate = ? AND cAccDep = cDepCode AND cPZID = 'P1' "
                                     "AND dVouDate = ? AND cBatchQv IS NULL",
                    {kNew, db::dateParam(QDate(kNew, 1, 1)), db::dateParam(QDate(kOld, 4, 2))}),
              9);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND ID = 101 AND isaleordersid = ?", {kNew, open}), 1);
    EXPECT_EQ(count("Qv_Subsidiary", "iYear = ? AND ID = 201 AND iproorderid = ?", {kNew, exOpen}), 1);

    // each statement can fail with its reason, leaving every table as it was
    c().execute("DELETE FROM Qv_Subsidiary WHERE iYear = ?", {kNew});
    int failed = 0;
    const failpoint::Result res = failpoint::atEveryStatement(c(), [&] {
        db::Transaction tx(c());
        QString why;
        if (qc.AccSubsidiaryDir(why)) {
            tx.commit();
            return;
        }
        EXPECT_FALSE(why.isEmpty());
        ++failed;
        tx.rollback();
    });
    EXPECT_TRUE(res.wrote);
    EXPECT_EQ(failed, res.statements);
    EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join('\n').toStdString();
}

} // namespace

namespace {

// Under standard costing the open run splits the new year's rows before it books them: the
// opening carries its standard amount with the rest as a difference, the summary agrees, and
// the carry check (amount plus difference) passes.
TEST_F(SplitTest, TheOpenRunBooksTheRevaluedOpenings) {
    option("Kj", "bRLOrST", "True");
    option("Qv", "bKovin", "False");
    row("A", "IS", 3, "01", 5, 60, 0, 0);
    QString err;
    ASSERT_TRUE(yearhinge::OpenAcc(err)) << err.toStdString();
    const db::Recordset rs = c().query("SELECT s.iAInPrice, s.iDebitDifCost, q.iMoney, q.iDif FROM Qv_Subsidiary s JOIN Qv_Summary q "
                                       "ON q.iYear = s.iYear AND q.iMonth = 0 AND q.cInvCode = s.cInvCode WHERE s.iYear = ? AND s.cVouType = '34'",
                                       {kNew});
    ASSERT_EQ(rs.RecordCount(), 1);
    for (int col : {0, 2}) EXPECT_DOUBLE_EQ(rs.at(0, col).toDouble(), 50);
    for (int col : {1, 3}) EXPECT_DOUBLE_EQ(rs.at(0, col).toDouble(), 10);
    EXPECT_EQ(count("Qv_Subsidiary_STSub", "iQvSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE iYear = ?) AND fOmPrice = 20", {kNew}), 1);
}

} // namespace

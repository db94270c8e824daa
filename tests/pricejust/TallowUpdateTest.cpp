// Lines priced against stock: Update from a table of new prices, and DoUpdate on a saved voucher.
#include "TallowFixture.h"

#include "db/Catalog.h"
#include "db/RecordsetXml.h"
#include "db/WorkTable.h"

using namespace tallowtest;

namespace {

// Two planned-price warehouses (06, 07) and one at average cost (08); P01 and Z01 planned-price
// items, Z01 without any stock.
class TallowUpdate : public Harness {
protected:
    // The update of P01 and R01 needs rows that the base SetUp has already put in, so it must run
    // first. Z01 is added after it, which gives the three Inventory rows that a later test counts.
    void SetUp() override {
        Harness::SetUp();
        using testdb::insert;
        insert(c(), "Warehouse", {{"cWhCode", "08"}, {"cWhName", "均价库"}, {"cWhValueStyle", "全月平均法"}});
        c().execute("UPDATE Inventory SET cValueType = '计划价法' WHERE cInvCode IN ('P01', 'R01')");
        insert(c(), "Inventory", {{"cInvCode", "Z01"}, {"cInvName", "空"}, {"cValueType", "计划价法"}});
        // fInvRCost is the price before in the expected lines: 2.5 for P01 and 1 for Z01. It comes
        // from this archive and not from the stock's own average.
        insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1"}, {"cInvCode", "P01"}, {"fInvRCost", 2.5}});
        insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g2"}, {"cInvCode", "Z01"}, {"fInvRCost", 1}});
        // The holder is built on the same suffix that the tests use when they look for leftover
        // tables, so the names it hands out are ones Update accepts.
        work = std::make_unique<db::WorkTables>(c(), voucherform::CommonPublic::instance().WorkTableSuffix());
        prices = work->create("Prices_", "cWhCode VARCHAR(20), cInvCode VARCHAR(60), bRandom SMALLINT, iCJVACost NUMERIC(38,10), "
                                         "cFree1 VARCHAR(120), cFree2 VARCHAR(120), cFree3 VARCHAR(120), cFree4 VARCHAR(120), "
                                         "cFree5 VARCHAR(120), cFree6 VARCHAR(120), cFree7 VARCHAR(120), cFree8 VARCHAR(120), "
                                         "cFree9 VARCHAR(120), cFree10 VARCHAR(120)");
        // Unlike prices, no columns are given here: the result table gets its shape from Update.
        // The name stays the same throughout a test, so a repeated update() must show only the
        // lines of its own run.
        result = work->name("Lines_");
    }
    void TearDown() override { work.reset(); }

    // This only updates: a module and name without a row in AccInformation change nothing and
    // raise no error, so the pair must already be there.
    void option(const char *module, const char *name, const QString &value) {
        c().execute("UPDATE AccInformation SET cValue = ? WHERE cSysID = ? AND cName = ?", {value, module, name});
    }
    // Money is the total for the quantity, not a unit price: 10 for 25 means 2.5 each. The year is
    // fixed at 2024, and without a bus argument cBusType is stored as NULL. No free items are set,
    // so stock of an item that tracks them has to be inserted by hand.
    void stock(const char *wh, const char *inv, int month, double qty, double money, const char *vouType = "10", const char *bus = nullptr) {
        testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", wh}, {"cInvCode", inv}, {"iYear", 2024}, {"iMonth", month}, {"cVouType", vouType},
                                              {"cBusType", bus ? QVariant(bus) : QVariant()}, {"iAInQuantity", qty}, {"iAInPrice", money}});
    }
    // The table name is spliced in because SQL cannot bind identifiers; the values are bound. The
    // free items stay NULL, and an empty warehouse leaves the choice of warehouse to Update.
    void price(const char *inv, double after, const char *wh = "") {
        c().execute(QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, bRandom, iCJVACost) VALUES (?, ?, 0, ?)").arg(prices), {wh, inv, after});
    }
    // Update into the result table; its lines as "warehouse name bRandom qty before after money-before money-after adjustment".
    QStringList update(bool isCheck = false, int id = 9) {
        QVariantList a{prices, result, loginArg(), connArg(), id, isCheck};
        call("Update", a);
        return lines(c().query(QStringLiteral("SELECT * FROM %1 ORDER BY cInvCode, cUnitCode").arg(result)));
    }
    static QStringList lines(const db::Recordset &rs) {
        QStringList out;
        // NULL prints as "-" while an empty string stays empty, so the two can be told apart. A
        // line with an empty warehouse and an empty name therefore shows three spaces after the
        // item, as in "Z01   0 0 1 3 0 0 0".
        auto t = [&](int r, const char *name) {
            const QVariant x = rs.at(r, rs.indexOf(name));
            return x.isNull() ? QStringLiteral("-") : x.toString();
        };
        // Going through double drops the trailing zeros of a NUMERIC column, so 2.5000000000
        // prints as 2.5. Text that is no number, the empty string included, would print as 0 and
        // not as "-".
        auto v = [&](int r, const char *name) {
            const QVariant x = rs.at(r, rs.indexOf(name));
            return x.isNull() ? QStringLiteral("-") : QString::number(x.toString().toDouble());
        };
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << QStringList{t(r, "cInvCode"),  t(r, "cUnitCode"),  t(r, "cWhName"),    v(r, "bRandom"),   v(r, "iNum"),
                               v(r, "iCJVBCost"), v(r, "iCJVACost"), v(r, "iCJVBPrice"), v(r, "iCJVAPrice"), v(r, "iCJVPrice")}
                       .join(' ');
        return out;
    }

    std::unique_ptr<db::WorkTables> work;
    QString prices, result;
};

TEST_F(TallowUpdate, LinesFollowStockWarehousesAndFallbacks) {
    stock("06", "P01", 1, 10, 25);
    stock("07", "P01", 2, 5, 12.5);
    stock("08", "P01", 2, 3, 6);                               // valued otherwise
    // This row and the direct shipment below also cost 2.5 a unit, so only the quantities would
    // give them away: 06 would show 110 instead of 10, and 07 would show 12 instead of 5.
    stock("06", "P01", 2, 100, 250, "33");                     // an estimate
    stock("07", "P01", 2, 7, 17.5, "10", "直运销售");          // a direct shipment
    struct Case {
        // basis and rlOrSt are option values. assigned is the warehouse tied to Z01 in
        // whinvcontrapose, or null for no such row; given is the warehouse on Z01's price row.
        // P01's price row never names one.
        const char *name, *basis, *rlOrSt, *assigned, *given;
        bool isCheck;
        QStringList lines;
    };
    // P01 in 06 has 10 for 25; at the new price 3 that is 30, an adjustment of 5. Money before is
    // the stock's own money: 08 holds 3 for 6 and shows 6, not 3 × 2.5. For Z01, bRandom 1 marks a
    // warehouse found without stock, and the check form leaves it 0 with an empty warehouse. A
    // given 08 is kept although it is valued otherwise, but its name comes out NULL.
    const Case cases[] = {
        {"two planned-price warehouses; no stock: the first qualifying warehouse", "按仓库核算", "0", nullptr, "", false,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "Z01 06 计划价库 1 0 1 3 0 0 0"}},
        {"no stock: the item's assigned warehouse", "按仓库核算", "0", "07", "", false,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "Z01 07 售价库 1 0 1 3 0 0 0"}},
        {"no stock: the price row's warehouse first", "按仓库核算", "0", "07", "08", false,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "Z01 08 - 1 0 1 3 0 0 0"}},
        {"the check form chooses no warehouse", "按仓库核算", "0", nullptr, "", true,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "Z01   0 0 1 3 0 0 0"}},
        {"by inventory every warehouse counts", "按存货核算", "0", nullptr, "", false,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "P01 08 均价库 0 3 2.5 3 6 9 3",
          "Z01 06 计划价库 1 0 1 3 0 0 0"}},
        {"standard costing: months before the login month", "按存货核算", "1", nullptr, "", false,
         {"P01 06 计划价库 0 10 2.5 3 25 30 5", "P01 07 售价库 0 5 2.5 3 12.5 15 2.5", "P01 08 均价库 0 3 2.5 3 6 9 3",
          "Z01 06 计划价库 1 0 1 3 0 0 0"}},
    };
    // The stock rows are shared by all cases, while price rows, assignment and both options are
    // set afresh each time, so no case leans on the one before it.
    for (const Case &k : cases) {
        c().execute("DELETE FROM whinvcontrapose");
        c().execute(QStringLiteral("DELETE FROM %1").arg(prices));
        if (k.assigned) testdb::insert(c(), "whinvcontrapose", {{"cWhCode", k.assigned}, {"cInvCode", "Z01"}});
        option("Qv", "cValueStyle", QString::fromUtf8(k.basis));
        option("Kj", "bRLOrST", k.rlOrSt);
        price("P01", 3);
        price("Z01", 3, k.given);
        EXPECT_EQ(update(k.isCheck), k.lines) << k.name;
    }
    // One distinct pair of ID and editprop, together with a highest ID of 9, shows that each line
    // of the last run carries the id passed in.
    EXPECT_EQ(c().query(QStringLiteral("SELECT DISTINCT ID, editprop FROM %1").arg(result)).rows().size(), 1u);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(result)).toInt(), 9);
    // the month cut: in March only January and February count, so nothing of month 3 shows
    stock("06", "P01", 3, 50, 125);
    // This runs with the options and price rows left by the last case. Month 3 adds 50 at the same
    // 2.5, so a wrong cut would show as quantity 60. value(0) gives an empty string if there is no
    // line, so the check fails without an index error.
    EXPECT_EQ(update().value(0), "P01 06 计划价库 0 10 2.5 3 25 30 5");
}

TEST_F(TallowUpdate, RoundingClosedMonthsAndRefusedNames) {
    option("Vx", "iStrsPriDecDgt", "3");
    stock("06", "P01", 1, 3, 3.5);
    price("P01", 1.3349);  // to three decimals: 1.335
    // The price is rounded before it is multiplied: 3 × 1.335 = 4.005, which becomes 4.01, less
    // 3.5 gives 0.51. With the unrounded 1.3349 the money would be 4.00. The price before stays at
    // the archive's 2.5 although the stock averages about 1.17.
    EXPECT_EQ(update(), QStringList{"P01 06 计划价库 0 3 2.5 1.335 3.5 4.01 0.51"});
    // a closed login month gives no line; one of a warehouse valued otherwise does not count
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "08"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
    EXPECT_EQ(update().size(), 1);
    testdb::insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3}, {"iperiod", 1}});
    EXPECT_EQ(update(), QStringList{});
    // no warehouse at planned or retail price: no warehouse to fall back on, no line
    c().execute("DELETE FROM Qv_Summary");
    // The summary rows are cleared first, so the empty result can only come from the warehouses'
    // valuation and not from the closed month.
    c().execute("UPDATE Warehouse SET cWhValueStyle = '全月平均法'");
    EXPECT_EQ(update(), QStringList{});
    // only this session's work tables are taken as names
    for (const QString &bad : {QStringLiteral("Inventory"), QStringLiteral("CostJustVouchs"), QStringLiteral("x; DROP TABLE Inventory")}) {
        // Each name is tried once as the result table and once as the price table, since both end
        // up in SQL text. The two checks after the loop make sure the refusals came before any
        // harm to the real tables.
        QVariantList a{prices, bad, loginArg(), connArg(), 1, false};
        EXPECT_THROW(call("Update", a), std::exception) << bad.toStdString();
        QVariantList b{bad, result, loginArg(), connArg(), 1, false};
        EXPECT_THROW(call("Update", b), std::exception) << bad.toStdString();
    }
    EXPECT_TRUE(db::tableExists(c(), "CostJustVouchs"));
    EXPECT_EQ(testdb::count(c(), "Inventory"), 3);
}

// The archive has no unique key: rows of one item whose used free items agree (the same ones,
// or ones that differ only where the item tracks none) price the stock once, at the highest.
TEST_F(TallowUpdate, ArchiveRowsSharingAnItemCountItsStockOnce) {
    using testdb::insert;
    // F01 tracks free item 1 and P01 tracks none. So F01's red and blue rows stay apart, while
    // P01's row with a cFree2 folds into its others and lifts the price before from 2.5 to 2.7.
    insert(c(), "Inventory", {{"cInvCode", "F01"}, {"cInvName", "布"}, {"cValueType", "计划价法"}, {"bCheckFree1", 1}});
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1b"}, {"cInvCode", "P01"}, {"fInvRCost", 2.5}});
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1c"}, {"cInvCode", "P01"}, {"cFree2", "旧"}, {"fInvRCost", 2.7}});
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g4"}, {"cInvCode", "F01"}, {"cFree1", "红"}, {"fInvRCost", 3}});
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g5"}, {"cInvCode", "F01"}, {"cFree1", "红"}, {"fInvRCost", 3}});
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g6"}, {"cInvCode", "F01"}, {"cFree1", "蓝"}, {"fInvRCost", 8}});
    stock("06", "P01", 1, 10, 25);
    // Inserted directly because stock() sets no free item; the price row for F01 below is written
    // out for the same reason.
    testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", "06"}, {"cInvCode", "F01"}, {"cFree1", "红"}, {"iYear", 2024}, {"iMonth", 1},
                                          {"cVouType", "10"}, {"iAInQuantity", 4}, {"iAInPrice", 12}});
    price("P01", 3);
    c().execute(QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, bRandom, iCJVACost, cFree1) VALUES ('', 'F01', 0, 4, '红')").arg(prices));
    for (const char *basis : {"按仓库核算", "按存货核算"}) {
        option("Qv", "cValueStyle", QString::fromUtf8(basis));
        // P01 now has three archive rows, so a plain join would count its stock as 30 for 75. The
        // blue F01 is absent because no price row asks for it.
        EXPECT_EQ(update(), (QStringList{"F01 06 计划价库 0 4 3 4 12 16 4", "P01 06 计划价库 0 10 2.7 3 25 30 5"})) << basis;
    }
    // the batch fill by rate: one line an item and tracked free items, at the highest price
    option("Qv", "cValueStyle", QStringLiteral("按仓库核算"));
    // BatchJustPCost takes no price table. Style 3 multiplies the price before by the last
    // argument, 1.1, and the lines come back in a[3]. For red F01: 3 × 1.1 = 3.3, times 4 is 13.2,
    // less 12 gives 1.2.
    QVariantList a{QString(), 0.0, 3, doc(), loginArg(), connArg(), QDate(2024, 1, 1), QDate(2024, 3, 31), 1.1};
    call("BatchJustPCost", a);
    QStringList batch = lines(db::domToRecordset(a[3].value<db::XmlDoc>()));
    batch.sort();
    EXPECT_EQ(batch, (QStringList{"F01 06 计划价库 0 4 3 3.3 12 13.2 1.2", "F01 06 计划价库 1 0 8 8.8 0 0 0", "P01 06 计划价库 0 10 2.7 2.97 25 29.7 4.7",
                                  "Z01 06 计划价库 1 0 1 1.1 0 0 0"}));
    // each line carries the free items its item tracks, and only those ("旧" is P01's untracked one)
    const db::XmlDoc body = a[3].value<db::XmlDoc>();
    QStringList frees;
    const QStringList codes = column(body, "cInvCode"), free1 = column(body, "cFree1"), free2 = column(body, "cFree2");
    for (int r = 0; r < codes.size(); ++r) frees << codes[r] + '|' + free1[r] + '|' + free2[r];
    frees.sort();
    EXPECT_EQ(frees, (QStringList{"F01|红|", "F01|蓝|", "P01||", "Z01||"}));
    // a filter on a free item the item does not track picks some of its archive rows: the new
    // price from those, the price before still from all of them
    insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g1d"}, {"cInvCode", "P01"}, {"cFree2", "新"}, {"fInvRCost", 2.6}});
    // The argument list is built anew because the call above wrote into it. The filter picks only
    // the row at 2.6, so the new price is 2.6 × 1.1 = 2.86, while the price before remains 2.7,
    // the highest of P01's four rows.
    a = QVariantList{QVariantList{QVariantMap{{"column", "invcheckfreeqv870.cfree2"}, {"op", "="}, {"value", "新"}}}, 0.0, 3, doc(), loginArg(),
                     connArg(), QDate(2024, 1, 1), QDate(2024, 3, 31), 1.1};
    call("BatchJustPCost", a);
    EXPECT_EQ(lines(db::domToRecordset(a[3].value<db::XmlDoc>())), QStringList{"P01 06 计划价库 0 10 2.7 2.86 25 28.6 3.6"});
}

// Voucher 5 holds P01 in 06 and R01 in 07, both from stock (bRandom 0).
TEST_F(TallowUpdate, ASavedVoucherGetsItsLinesAgainAndTheOldOnesMarked) {
    // These quantities, 4 and 6, differ from the 10 and 20 on the saved lines, so the expected
    // lines show which figures were worked out again and which were merely kept.
    stock("06", "P01", 1, 4, 10);
    stock("07", "P01", 1, 6, 15);
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "g3"}, {"cInvCode", "R01"}, {"fInvRCost", 4}});
    // a line whose warehouse the service chose passes it on
    testdb::insert(c(), "CostJustVouchs", {{"ID", 5}, {"cUnitCode", "07"}, {"cInvCode", "Z01"}, {"iNum", 0}, {"iCJVBCost", 1},
                                           {"iCJVACost", 2}, {"iPrice", 0}, {"bRandom", 1}});
    struct Done {
        bool ok;
        QString err;
        db::XmlDoc body, given;
    };
    // Reads the voucher's lines afresh from the database for each call and keeps them in given, so
    // that a refusal can be compared with what went in. The error text starts as "untouched",
    // which no expected message can be confused with.
    auto doUpdate = [&](const db::XmlDoc &head) {
        const db::XmlDoc given = dbDom("0000000005").body;
        QVariantList a{doc(head), doc(given), loginArg(), connArg(), false, QStringLiteral("untouched")};
        const bool ok = call("DoUpdate", a).toBool();
        return Done{ok, a[5].toString(), a[1].value<db::XmlDoc>(), given};
    };
    const Done done = doUpdate(dbDom("0000000005").head);
    ASSERT_TRUE(done.ok) << done.err.toStdString();
    const db::XmlDoc body = done.body;
    const db::Recordset rs = db::domToRecordset(body);
    QStringList added, deleted;
    const QStringList all = lines(rs);
    // all and rs share their row order, so index r is the same line in both. Any mark other than
    // "A" lands in deleted, where an unexpected line would break the comparison.
    for (int r = 0; r < rs.RecordCount(); ++r) (rs.at(r, rs.indexOf("editprop")).toString() == "A" ? added : deleted) << all[r];
    added.sort();
    deleted.sort();
    // P01 gets a line for each warehouse with stock, though it was saved only in 06. R01 was saved
    // in 07 with bRandom 0, so that warehouse is not passed on, and without stock it falls to 06.
    // Z01's bRandom 1 keeps it in 07.
    EXPECT_EQ(added, (QStringList{"P01 06 计划价库 0 4 2.5 3 10 12 2", "P01 07 售价库 0 6 2.5 3 15 18 3", "R01 06 计划价库 1 0 4 3 0 0 0",
                                  "Z01 07 售价库 1 0 1 2 0 0 0"}));
    EXPECT_EQ(deleted, (QStringList{"P01 06 - 0 10 2.5 3 - - -", "R01 07 - 0 20 2.5 3 - - -", "Z01 07 - 1 0 1 2 - - -"}));
    EXPECT_EQ(testdb::count(c(), "CostJustVouchs", "ID = 5"), 3) << "the saved lines stay until the next save";
    for (const char *base : {"NewTable_", "ResultTable_", "TempTable_", "OldTable"})
        EXPECT_FALSE(db::tableExists(c(), QString::fromLatin1(base) + voucherform::CommonPublic::instance().WorkTableSuffix())) << base;

    // refusals leave the lines as they came
    struct Refusal {
        const char *name, *setUp, *key;
    };
    for (const Refusal &k : {Refusal{"posted", "UPDATE CostJustVouch SET cAccounter = '李四' WHERE ID = 5", "Y6.Qv.Y671.0088"},
                             Refusal{"a line's month closed",
                                     "INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iPeriod) VALUES ('07', 'R01', 2024, 3, 1)",
                                     "Y6.Qv.Y671.0089"}}) {
        // Undoes the posting of the case before, which would otherwise be the reason for the next
        // refusal. The Qv_Summary row is not undone, so the closed-month case has to stay last.
        c().execute("UPDATE CostJustVouch SET cAccounter = NULL");
        c().execute(k.setUp);
        // The head is read after setUp has run, so it reflects the state just written.
        const Done refused = doUpdate(dbDom("0000000005").head);
        EXPECT_FALSE(refused.ok) << k.name;
        EXPECT_EQ(refused.err, msg(k.key)) << k.name;
        EXPECT_EQ(db::domToRecordset(refused.body).rows(), db::domToRecordset(refused.given).rows()) << k.name;
    }
}

TEST_F(TallowUpdate, BatchFillByStyleAndFilter) {
    using testdb::insert;
    stock("06", "P01", 1, 10, 25);
    c().execute("UPDATE Inventory SET iInvNCost = 2.8 WHERE cInvCode = 'P01'");
    c().execute("UPDATE Inventory SET iInvNCost = 1.2 WHERE cInvCode = 'Z01'");
    // settlements: P01 4 for 12 in range (and one outside), Z01 a quantity summing to 0
    for (const auto &[id, day] : {std::pair{1, "2024-02-10"}, std::pair{2, "2023-12-31"}})
        insert(c(), "PurSettleVouch", {{"PSVID", id}, {"dSVDate", day}});
    // Only this settlement of P01 lies in the date range, giving 12 / 4 = 3. Counting the one of
    // 2023 too would give 112 / 5 = 22.4.
    insert(c(), "PurSettleVouchs", {{"PSVID", 1}, {"cInvCode", "P01"}, {"iSVQuantity", 4}, {"iSVPrice", 12}});
    insert(c(), "PurSettleVouchs", {{"PSVID", 2}, {"cInvCode", "P01"}, {"iSVQuantity", 1}, {"iSVPrice", 100}});
    insert(c(), "PurSettleVouchs", {{"PSVID", 1}, {"cInvCode", "Z01"}, {"iSVQuantity", 0}, {"iSVPrice", 5}});
    // Returns the lines together with a[0], because the call replaces the filter argument with the
    // condition it built; an empty filter becomes " 1=1 ". The ID check is skipped for an empty
    // result, which several filters below expect.
    auto batch = [&](int style, const QVariant &filter = QString(), double newCost = 0, double rate = 0) {
        QVariantList a{filter, newCost, style, doc(), loginArg(), connArg(), QDate(2024, 1, 1), QDate(2024, 3, 31), rate};
        call("BatchJustPCost", a);
        const db::Recordset rs = db::domToRecordset(a[3].value<db::XmlDoc>());
        if (!rs.isEmpty()) EXPECT_EQ(rs.at(0, rs.indexOf("ID")).toInt(), -1);
        return std::pair{lines(rs), a[0]};
    };
    struct Case {
        const char *name;
        int style;
        double newCost, rate;
        QStringList lines;
    };
    // A price of 0 and no price are different results: 0 gives money after 0 and an adjustment of
    // -25, while no price leaves the new price, the money after and the adjustment NULL. Z01's
    // settled quantity sums to 0, so there is no unit cost to divide out and it gets no price.
    const Case cases[] = {
        {"reference cost", 1, 0, 0, {"P01 06 计划价库 0 10 2.5 2.8 25 28 3", "Z01 06 计划价库 1 0 1 1.2 0 0 0"}},
        {"settled cost; none settled: no price", 2, 0, 0, {"P01 06 计划价库 0 10 2.5 3 25 30 5", "Z01 06 计划价库 1 0 1 - 0 - -"}},
        {"price times rate", 3, 0, 1.1, {"P01 06 计划价库 0 10 2.5 2.75 25 27.5 2.5", "Z01 06 计划价库 1 0 1 1.1 0 0 0"}},
        {"a fixed price", 0, 4, 0, {"P01 06 计划价库 0 10 2.5 4 25 40 15", "Z01 06 计划价库 1 0 1 4 0 0 0"}},
        {"a fixed price of 0", 7, 0, 0, {"P01 06 计划价库 0 10 2.5 0 25 0 -25", "Z01 06 计划价库 1 0 1 0 0 0 0"}},
        {"a price below 0: none", 0, -1, 0, {"P01 06 计划价库 0 10 2.5 - 25 - -", "Z01 06 计划价库 1 0 1 - 0 - -"}},
    };
    for (const Case &k : cases) {
        const auto [got, where] = batch(k.style, QString(), k.newCost, k.rate);
        EXPECT_EQ(got, k.lines) << k.name;
        EXPECT_EQ(where.toString(), " 1=1 ") << k.name;
    }
    for (const char *base : {"ConditionTable_", "BatchResultTable_"})
        EXPECT_FALSE(db::tableExists(c(), QString::fromLatin1(base) + voucherform::CommonPublic::instance().WorkTableSuffix())) << base;

    // the filter: allow-listed columns, fixed operators, values bound; a prefix taken literally
    auto cond = [](const char *column, const char *op, const QString &value) {
        return QVariantMap{{"column", column}, {"op", op}, {"value", value}};
    };
    // Column names match whatever their case, and the conditions are joined by AND: Z01 also
    // passes ">= P", so OR would give two lines.
    EXPECT_EQ(batch(1, QVariantList{cond("inventory.cInvCode", ">=", "P"), cond("Inventory.cinvcode", "<=", "P9")}).first.size(), 1);
    EXPECT_EQ(batch(1, QVariantList{cond("inventory.cinvcode", "like", "Z")}).first.value(0).left(3), "Z01");
    // As a wildcard the underscore would match both P01 and Z01; taken literally it matches
    // neither.
    EXPECT_EQ(batch(1, QVariantList{cond("inventory.cinvcode", "like", "_01")}).first, QStringList{});
    EXPECT_EQ(batch(1, QVariantList{cond("invcheckfreeqv870.cfree1", "=", "x' OR '1'='1")}).first, QStringList{});
    // Four refusals: SQL inside a column name, an operator outside the fixed set, a column that is
    // not on the list, and ready-made condition text in place of a list.
    for (const QVariant &bad : {QVariant(QVariantList{cond("inventory.cinvcode = 'P01' OR 1", "=", "1")}),
                                QVariant(QVariantList{cond("inventory.cinvcode", "OR", "1")}), QVariant(QVariantList{cond("warehouse.cwhcode", "=", "06")}),
                                QVariant(QStringLiteral("inventory.cinvcode = 'P01'"))}) {
        EXPECT_THROW(batch(1, bad), std::exception);
    }
    // by inventory an item valued otherwise is left out; services, non-stock items and PTO models never come
    c().execute("UPDATE Inventory SET cValueType = '全月平均法' WHERE cInvCode = 'Z01'");
    EXPECT_EQ(batch(1).first.size(), 2) << "by warehouse the warehouses decide";
    c().execute("UPDATE AccInformation SET cValue = '按存货核算' WHERE cSysID = 'Qv' AND cName = 'cValueStyle'");
    EXPECT_EQ(batch(1).first.size(), 1);
    c().execute("UPDATE Inventory SET bService = 1 WHERE cInvCode = 'P01'");
    EXPECT_EQ(batch(1).first, QStringList{});
}

} // namespace

// Posting a price adjustment: its checks, what it writes (ledger, summary, split rows, archive
// prices, marks) on either side, and that a failure anywhere leaves everything as it was.
#include "TallowFixture.h"

#include "db/Catalog.h"
#include "db/RecordsetXml.h"
#include "suite/CostJustServices.h"

using namespace tallowtest;

namespace {

// March is the costing month (January and February closed). Voucher 5: P01 at 06 (10 at 2.5 ->
// 3) and R01 at 07 (20 at 2.5 -> 3), both stocked in January; warehouses 06 and 07 belong to
// departments D1 and D2.
class TallowAccount : public Harness {
protected:
    // The base set-up comes first, as the statements here change rows it has put in. Both items
    // get the price before of 2.5 in the archives as well as in stock, so the price a voucher
    // starts from and the value of its stock agree.
    void SetUp() override {
        Harness::SetUp();
        using testdb::insert;
        c().execute("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iPeriod <= 2");
        c().execute("UPDATE Inventory SET cValueType = '计划价法'");
        c().execute("UPDATE Warehouse SET cDepCode = CASE cWhCode WHEN '06' THEN 'D1' ELSE 'D2' END");
        for (const auto &[inv, wh, qty] : {std::tuple{"P01", "06", 10}, std::tuple{"R01", "07", 20}}) {
            insert(c(), "InvCheckFree", {{"InvChkFreeGuid", inv}, {"cInvCode", inv}, {"fInvRCost", 2.5}});
            insert(c(), "Inventory_Sub", {{"cInvSubCode", inv}, {"fMaterialCost", 2.5}});
            // The stock amount is quantity times 2.5: 25 for P01 and 50 for R01. Most expected
            // amounts below follow from it: 10 x 3 - 25 = 5 and 20 x 3 - 50 = 10.
            insert(c(), "Qv_Subsidiary", {{"cWhCode", wh}, {"cInvCode", inv}, {"iYear", 2024}, {"iMonth", 1}, {"cVouType", "10"},
                                          {"iAInQuantity", qty}, {"iAInPrice", qty * 2.5}});
        }
        // The fault outlives a single test object, so it is cleared both here and in TearDown; one
        // left set would make a later posting fail.
        suite::setCostJustFault({});
    }
    void TearDown() override { suite::setCostJustFault({}); }

    // Deletes before inserting, so that one row exists for the module and name however often a
    // test sets the option. The value also goes into the default column, so reading either gives
    // the same answer.
    void option(const char *module, const char *name, const QString &value) {
        c().execute("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?", {module, name});
        testdb::insert(c(), "AccInformation", {{"cSysID", module}, {"cName", name}, {"cValue", value}, {"cDefault", value}});
    }

    // What one DoAccount call gave back: its result, its message, the head as the call left it in
    // the argument list, and the head that was passed in.
    struct Posted {
        bool ok;
        QString err;
        db::XmlDoc head, given;
    };
    // Reads the voucher from the database again on every call, so a second post of the same number
    // sees the marks of the first. The call writes its results into the list: a[0] is the head and
    // a[5] the message. Pass inTrans as true when the test has already opened a transaction it
    // means to roll back; a null as means the fixture's login.
    Posted post(const QString &number = "0000000005", bool inTrans = false, const host::CommonLoginPtr &as = nullptr) {
        const Moved v = dbDom(number);
        QVariantList a{doc(v.head), doc(v.body), QVariant::fromValue(as ? as : login), connArg(), inTrans, QString()};
        const bool ok = call("DoAccount", a).toBool();
        return {ok, a[5].toString(), a[0].value<db::XmlDoc>(), v.head};
    }
    // Flattens each record to one text with blanks between the cells, so that a whole result
    // compares as a list. Null becomes "-", which keeps it apart from an empty text and from 0.
    // Numbers pass through double, so 5.00 reads "5", and QString::number keeps six significant
    // digits: a test that needs more would not see the difference here.
    QStringList rows(const QString &sql) {
        QStringList out;
        for (const auto &r : c().query(sql).rows()) {
            QStringList cells;
            for (const QVariant &v : r) cells << (v.isNull() ? QStringLiteral("-") : v.metaType().id() == QMetaType::QString ? v.toString()
                                                                                                                            : QString::number(v.toDouble()));
            out << cells.join(' ');
        }
        return out;
    }
    // The expected texts follow this column order. In "P01 06 1 3 - 5 - 5 - -" the flag is 1, the
    // receipt cost 3, the issue cost null, the receipt amount 5, the issue amount null, the credit
    // difference 5, and the debit difference and department null.
    QStringList ledger() {
        return rows("SELECT cInvCode, cWhCode, bRdFlag, iInCost, iOutCost, iAInPrice, iAOutPrice, iCreditDifCost, iDebitDifCost, cDepCode, "
                    "cVouCode, dKeepDate, cAccounter, iMonth FROM Qv_Subsidiary WHERE cVouType = '22' ORDER BY cInvCode, AutoID");
    }
    // What a posting may touch, row by row, and the tables of the database (work tables left over).
    QStringList touched() {
        // Starting with the table names makes a work table that was left behind show up as a
        // difference, even when the rows are unchanged.
        QStringList out = db::userTables(c());
        for (const char *t : {"CostJustVouch", "CostJustVouchs", "Qv_Subsidiary", "Qv_Summary", "Qv_Subsidiary_STSub", "Inventory", "Inventory_Sub",
                              "InvCheckFree"})
            out << QString::fromLatin1(t) << rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromLatin1(t)));
        return out;
    }
    // Looks only for these five base names with the current session's suffix, the names a posting
    // is checked not to leave in the database.
    QStringList workTablesLeft() {
        QStringList out;
        for (const char *base : {"OldTable", "NewTable_", "ResultTable_", "TempTable_", "TempQvRCost_"}) {
            const QString t = QString::fromLatin1(base) + voucherform::CommonPublic::instance().WorkTableSuffix();
            if (db::tableExists(c(), t)) out << t;
        }
        return out;
    }
};

TEST_F(TallowAccount, PostingWritesLedgerSummaryPricesAndMarks) {
    // No transaction is open here, so the posting has to begin and commit its own.
    const Posted p = post();
    ASSERT_TRUE(p.ok) << p.err.toStdString();
    EXPECT_EQ(ledger(), (QStringList{"P01 06 1 3 - 5 - 5 - - 0000000005 2024-03-15 张三 3",
                                     "R01 07 1 3 - 10 - 10 - - 0000000005 2024-03-15 张三 3"}));
    // The quantity column stays 0 because an adjustment moves value only: the balance rises by 5
    // and the difference falls by the same 5.
    EXPECT_EQ(rows("SELECT cInvCode, cWhCode, iIMoney, iOMoney, iMoney, iIDif, iODif, iDif, iINum, bManual FROM Qv_Summary "
                   "WHERE iYear = 2024 AND iMonth = 3 ORDER BY cInvCode"),
              (QStringList{"P01 06 5 0 5 -5 0 -5 0 0", "R01 07 10 0 10 -10 0 -10 0 0"}))
        << "no row in March: a new one carrying the amount";
    // the archives take the new price; the next voucher reads it as its price before
    EXPECT_EQ(rows("SELECT I.iInvRCost, S.fMaterialCost, F.fInvRCost, F.fMaterialCost, V.fInvRCost FROM Inventory I JOIN Inventory_Sub S "
                   "ON S.cInvSubCode = I.cInvCode JOIN InvCheckFree F ON F.cInvCode = I.cInvCode JOIN InvCheckFreeQv870 V ON V.cInvCode = I.cInvCode "
                   "ORDER BY I.cInvCode"),
              (QStringList{"3 3 3 3 3", "3 3 3 3 3"}));
    // iPrice is the amount of the whole line, not a unit price: 5 for ten pieces of P01 and 10 for
    // twenty of R01.
    EXPECT_EQ(rows("SELECT cInvCode, iCJVBCost, iPrice FROM CostJustVouchs WHERE ID = 5 ORDER BY cInvCode"), (QStringList{"P01 2.5 5", "R01 2.5 10"}));
    // the marks, in the database and in the head handed back; no split rows on the receipt side
    EXPECT_EQ(rows("SELECT cAccounter, dAccountDate, zkts FROM CostJustVouch WHERE ID = 5"), QStringList{"张三 2024-03-15 2"});
    // The caller goes on working with this head, so it must carry the same accounter and zkts as
    // the table. A zkts that differs from the table's is refused as a change by someone else, as
    // EveryRefusalWithItsMessage shows.
    EXPECT_EQ(column(p.head, "cAccounter"), QStringList{"张三"});
    EXPECT_EQ(column(p.head, "zkts"), QStringList{"2"});
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub"), 0);
    EXPECT_EQ(workTablesLeft(), QStringList{});
    // posted: no second posting, no change, no delete
    const Posted again = post();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.err, msg("Y6.Qv.DORVEL.08018"));
    QVariantList can{5, QString(), connArg()};
    EXPECT_FALSE(call("CanModifyOrDeleteVouchs", can).toBool());
    // Still one ledger row for each of the two lines: the refused second posting added nothing.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouType = '22'"), 2);
}

// A line with adjustment amount 5 and 10; by department the ledger rows take the warehouse's.
TEST_F(TallowAccount, StandardSideAndItsSplitRows) {
    using testdb::insert;
    // Two versions with one marked as default. Their prices differ only in labour, 1.5 for V1 and
    // 7 for V0, so a 7 in the split rows would mean that the wrong version was read.
    insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V1"}, {"DefaultVer", 1}});
    insert(c(), "bw_CO_CoVersion", {{"CoVersion", "V0"}, {"DefaultVer", 0}});
    // Only P01 gets a part and standard prices. R01 has none, which is why its expected split row
    // has nulls for the other cost parts.
    const qint64 part = c().insertReturningId("INSERT INTO bas_part (InvCode, Free1) VALUES ('P01', '') RETURNING PartId");
    for (const char *v : {"V0", "V1"})
        insert(c(), "bw_CO_InvStdPrice", {{"iPartId", part}, {"CoVersion", v}, {"fInvStdCost", 9}, {"fLaborStdCost", v[1] == '1' ? 1.5 : 7},
                                          {"fManuFixCost", 0.25}, {"fManuVarCost", 0.5}, {"fOmCost", 0.75}});
    // Under this basis the ledger rows must carry D1 or D2, taken from the warehouse, where the
    // test before this one found null.
    option("Qv", "cValueStyle", "按部门核算");
    struct Case {
        const char *name, *cyFt;
        QStringList ledger, summary, split;
    };
    // On the issue side a rise in value is written as a negative issue: iOMoney is -5 and iODif 5,
    // against iIMoney 5 and iIDif -5 on the receipt side. The balances come out the same either
    // way, iMoney 5 and iDif -5. The material cost in the split is the voucher's new price 3, not
    // the 9 of the standard price table.
    const Case cases[] = {
        {"standard side", "0",
         {"P01 06 0 - 3 - -5 - -5 D1 0000000005 2024-03-15 张三 3", "R01 07 0 - 3 - -10 - -10 D2 0000000005 2024-03-15 张三 3"},
         {"P01 D1 0 -5 5 0 5 -5", "R01 D2 0 -10 10 0 10 -10"},
         {"P01 3 1.5 0.25 0.5 0.75 -5 0", "R01 3 - - - - -10 -"}},
        {"standard costing without the issue side: receipt side, split rows still", "1",
         {"P01 06 1 3 - 5 - 5 - D1 0000000005 2024-03-15 张三 3", "R01 07 1 3 - 10 - 10 - D2 0000000005 2024-03-15 张三 3"},
         {"P01 D1 5 0 5 -5 0 -5", "R01 D2 10 0 10 -10 0 -10"},
         {"P01 3 1.5 0.25 0.5 0.75 5 0", "R01 3 - - - - 10 -"}},
    };
    option("Kj", "bRLOrST", "True");
    for (const Case &k : cases) {
        option("Kj", "iCyFtMethod", k.cyFt);
        // Each case is posted inside a transaction that is rolled back at the end, so the second
        // one does not meet the ledger rows of the first.
        c().BeginTrans();
        const Posted p = post("0000000005", true);
        EXPECT_TRUE(p.ok) << k.name << ": " << p.err.toStdString();
        EXPECT_EQ(ledger(), k.ledger) << k.name;
        EXPECT_EQ(rows("SELECT cInvCode, cDepCode, iIMoney, iOMoney, iMoney, iIDif, iODif, iDif FROM Qv_Summary WHERE iMonth = 3 ORDER BY cInvCode"),
                  k.summary)
            << k.name;
        EXPECT_EQ(rows("SELECT S.cInvCode, T.fInvStdCost, T.fLaborStdCost, T.fManuFixCost, T.fManuVarCost, T.fOmCost, T.fInvStdPrice, "
                       "T.fLaborStdPrice FROM Qv_Subsidiary_STSub T JOIN Qv_Subsidiary S ON S.AutoID = T.iQvSubID ORDER BY S.cInvCode"),
                  k.split)
            << k.name << ": the default version's standard costs where the item has them, a plain split elsewhere";
        // one adjustment of an item a month under standard costing
        const Posted second = post("0000000001", true);
        EXPECT_FALSE(second.ok) << k.name;
        const QString sentence = msg("Y6.Qv.Tallow.AdjustedThisMonth");
        // The message is a heading followed by one sentence for each item already adjusted, every
        // part closed by a line break, the last one too. Voucher 1 names both items, so both are
        // listed.
        EXPECT_EQ(second.err, msg("Y6.Qv.DORVEL.01398") + "\r\n" + msg("Y6.Qv.DORVEL.00164") + "P01" + sentence + "\r\n" +
                                  msg("Y6.Qv.DORVEL.00164") + "R01" + sentence + "\r\n")
            << k.name;
        c().RollbackTrans();
    }
    // without standard costing a second adjustment in the month is taken
    option("Kj", "bRLOrST", "0");
    ASSERT_TRUE(post().ok);
    const Posted second = post("0000000001");
    EXPECT_TRUE(second.ok) << second.err.toStdString();
    // Two vouchers with two lines each.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouType = '22'"), 4);
}

// Each group's amount lands on one summary row of the login period: the first whose key and
// free items (empty equal to null) are the group's, else a new row. P01 tracks free item 1
// ("红"); R01 tracks none, and its summary row with null free items takes its amount.
TEST_F(TallowAccount, SummaryStatesUnderEachBasis) {
    c().execute("UPDATE Inventory SET bCheckFree1 = 1 WHERE cInvCode = 'P01'");
    // The voucher's lines, the stock and the price archive must agree on the free item; otherwise
    // the stock check would refuse the voucher before the summary is reached.
    for (const char *t : {"CostJustVouchs", "Qv_Subsidiary", "InvCheckFree"}) c().execute(QStringLiteral("UPDATE %1 SET cFree1 = '红' WHERE cInvCode = 'P01'").arg(t));
    struct Row {
        bool key;  // warehouse 06 / department D1, else 07 / D2
        // A null pointer is stored as SQL null and "" as an empty text, so both forms of an absent
        // free item can be set up.
        const char *free1;
        int direct;
    };
    struct State {
        const char *name;
        std::vector<Row> rows;
        // Indexes into rows, counted from 0. In the first state costing by inventory ignores the
        // key and takes row 0, while by warehouse or department row 0 has the wrong key and row 1
        // lacks the free item, so row 2 is taken.
        int byInventory, byWarehouse, byDepartment;  // the row given the amount; -1 a new row
    };
    const State states[] = {
        {"an exact row among others", {{false, "红", 0}, {true, "", 0}, {true, "红", 0}}, 0, 2, 2},
        {"only a row without free items", {{true, nullptr, 0}}, -1, -1, -1},
        {"no row", {}, -1, -1, -1},
        {"only a direct-shipment row", {{true, "红", 1}}, -1, -1, -1},
        {"two exact rows", {{true, "红", 0}, {true, "红", 0}}, 0, 0, 0},
    };
    for (const char *basis : {"按存货核算", "按仓库核算", "按部门核算"}) {
        option("Qv", "cValueStyle", QString::fromUtf8(basis));
        for (const State &s : states) {
            const QString name = QString::fromUtf8(basis) + ": " + s.name;
            c().BeginTrans();
            // Inserted in list order, so that sorting by AutoID later gives back the same indexes.
            for (const Row &r : s.rows)
                testdb::insert(c(), "Qv_Summary", {{"cInvCode", "P01"}, {"cWhCode", r.key ? "06" : "07"}, {"cDepCode", r.key ? "D1" : "D2"},
                                                   {"cFree1", r.free1 ? QVariant(r.free1) : QVariant()}, {"iDirect", r.direct}, {"iYear", 2024},
                                                   {"iMonth", 3}, {"iIMoney", 0}, {"iMoney", 0}});
            testdb::insert(c(), "Qv_Summary", {{"cInvCode", "R01"}, {"cWhCode", "07"}, {"cDepCode", "D2"}, {"iYear", 2024}, {"iMonth", 3}});
            const Posted p = post("0000000005", true);
            EXPECT_TRUE(p.ok) << name.toStdString() << ": " << p.err.toStdString();
            const int target = QString::fromUtf8(basis) == "按存货核算" ? s.byInventory : QString::fromUtf8(basis) == "按仓库核算" ? s.byWarehouse : s.byDepartment;
            QStringList expected;
            // iIDif is not set on insert, so a row left alone still reads "-", while the chosen
            // one goes from null to -5. That tells a row that was passed over from one that was
            // updated with zero.
            for (int i = 0; i < int(s.rows.size()); ++i) expected << (i == target ? "5 5 -5" : "0 0 -");
            // A new row carries only the key of its basis: the warehouse, the department, or
            // neither when costing by inventory. The other columns stay null.
            if (target < 0) {
                const QString wh = QString::fromUtf8(basis) == "按仓库核算" ? "06" : "-";
                const QString dep = QString::fromUtf8(basis) == "按部门核算" ? "D1" : "-";
                expected << "5 5 -5 " + wh + " " + dep + " 红";
            }
            // A row the posting added has the highest AutoID, so mid cuts it off here and it is
            // read by itself below.
            QStringList got = rows("SELECT iIMoney, iMoney, iIDif FROM Qv_Summary WHERE cInvCode = 'P01' AND iMonth = 3 ORDER BY AutoID").mid(0, int(s.rows.size()));
            if (target < 0)
                got << rows("SELECT iIMoney, iMoney, iIDif, cWhCode, cDepCode, cFree1 FROM Qv_Summary WHERE cInvCode = 'P01' AND iMonth = 3 "
                            "ORDER BY AutoID DESC LIMIT 1");
            EXPECT_EQ(got, expected) << name.toStdString();
            // Catches an amount that landed in the right row while a spare row was added as well.
            EXPECT_EQ(testdb::count(c(), "Qv_Summary", "cInvCode = 'P01'"), int(s.rows.size()) + (target < 0 ? 1 : 0)) << name.toStdString();
            // R01's row starts with null amounts, so null has to count as 0 for the result to be
            // 10.
            EXPECT_EQ(rows("SELECT iIMoney, iMoney FROM Qv_Summary WHERE cInvCode = 'R01'"), QStringList{"10 10"}) << name.toStdString();
            c().RollbackTrans();
        }
    }
    // an item with free items: its combination's price, and the average of its combinations as the item's
    testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "P01-blue"}, {"cInvCode", "P01"}, {"cFree1", "蓝"}, {"fInvRCost", 4}});
    // The voucher moves only the 红 combination to 3. The 蓝 one keeps 4 but still counts in the
    // item's average: (3 + 4) / 2 = 3.5.
    ASSERT_TRUE(post().ok);
    EXPECT_EQ(rows("SELECT cFree1, fInvRCost FROM InvCheckFree WHERE cInvCode = 'P01' ORDER BY cFree1"), (QStringList{"红 3", "蓝 4"}));
    EXPECT_EQ(rows("SELECT I.iInvRCost, S.fMaterialCost FROM Inventory I JOIN Inventory_Sub S ON S.cInvSubCode = I.cInvCode WHERE I.cInvCode = 'P01'"),
              QStringList{"3.5 3.5"});
}

// An item's lines in two warehouses at different new prices: each group of an item and the free
// items it tracks takes its highest price, rounded to the price digits (4), in the archives and in
// its lines; the item itself the average of its combinations.
TEST_F(TallowAccount, ArchivesTakeEachGroupsHighestPriceRounded) {
    struct Case {
        const char *name;
        bool tracks;  // P01 tracks free item 1: its line at 06 is "红", at 07 "蓝"
        QStringList archive, items, lines;
    };
    // Without tracking, both P01 lines form one group, so the line at 06 is raised from 3 to
    // 3.2222. With tracking each combination keeps its own price, and the item gets (3 + 3.2222) /
    // 2 = 3.1111.
    const Case cases[] = {
        {"one group", false, {"P01 - 3.2222", "R01 - 3"}, {"P01 3.2222 3.2222", "R01 3 3"}, {"P01 06 3.2222", "P01 07 3.2222", "R01 07 3"}},
        {"two combinations", true, {"P01 红 3", "P01 蓝 3.2222", "R01 - 3"}, {"P01 3.1111 3.1111", "R01 3 3"}, {"P01 06 3", "P01 07 3.2222", "R01 07 3"}},
    };
    for (const Case &k : cases) {
        c().BeginTrans();
        testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", "07"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 1}, {"cVouType", "10"},
                                              {"iAInQuantity", 4}, {"iAInPrice", 10}});
        // The added line needs the stock of 4 inserted at 07 just before it, or the stock check
        // would refuse the voucher. Its price has six decimals so that rounding to four shows.
        testdb::insert(c(), "CostJustVouchs", {{"ID", 5}, {"cUnitCode", "07"}, {"cInvCode", "P01"}, {"iNum", 4}, {"iCJVBCost", 2.5},
                                               {"iCJVACost", 3.222222}, {"iPrice", 2.89}});
        if (k.tracks) {
            // The order counts: every P01 row is first made 红, then those at 07 are changed to 蓝.
            // The archive row for 蓝 comes last, since the first update would have turned it into 红
            // too.
            c().execute("UPDATE Inventory SET bCheckFree1 = 1 WHERE cInvCode = 'P01'");
            for (const char *t : {"CostJustVouchs", "Qv_Subsidiary", "InvCheckFree"})
                c().execute(QStringLiteral("UPDATE %1 SET cFree1 = '红' WHERE cInvCode = 'P01'").arg(t));
            // The two tables name the warehouse column differently, hence the choice of column in
            // the statement.
            for (const char *t : {"CostJustVouchs", "Qv_Subsidiary"})
                c().execute(QStringLiteral("UPDATE %1 SET cFree1 = '蓝' WHERE cInvCode = 'P01' AND %2 = '07'")
                                .arg(t, QString::fromLatin1(t) == "Qv_Subsidiary" ? "cWhCode" : "cUnitCode"));
            testdb::insert(c(), "InvCheckFree", {{"InvChkFreeGuid", "P01-blue"}, {"cInvCode", "P01"}, {"cFree1", "蓝"}, {"fInvRCost", 2.5}});
        }
        const Posted p = post("0000000005", true);
        EXPECT_TRUE(p.ok) << k.name << ": " << p.err.toStdString();
        EXPECT_EQ(rows("SELECT cInvCode, cFree1, fInvRCost FROM InvCheckFree ORDER BY cInvCode, cFree1"), k.archive) << k.name;
        EXPECT_EQ(rows("SELECT I.cInvCode, I.iInvRCost, S.fMaterialCost FROM Inventory I JOIN Inventory_Sub S ON S.cInvSubCode = I.cInvCode "
                       "ORDER BY I.cInvCode"),
                  k.items)
            << k.name;
        EXPECT_EQ(rows("SELECT cInvCode, cUnitCode, iCJVACost FROM CostJustVouchs WHERE ID = 5 ORDER BY cInvCode, cUnitCode"), k.lines) << k.name;
        c().RollbackTrans();
    }
}

// The price after, the amount (taken from stock in cents, rounded again only to fewer digits)
// and the archives' prices follow the price digits.
TEST_F(TallowAccount, PriceDigitsRoundLineAmountAndArchives) {
    struct Case {
        const char *digits;
        QStringList line;    // P01's price after, amount and ledger amount
        QStringList prices;  // P01's item, sub-item and archive price
    };
    // Ten pieces stand at 25.37. With 4 digits, 32.222 - 25.37 = 6.852 is kept in cents as 6.85.
    // With 1 digit the price is 3.2 and 32 - 25.37 = 6.63 becomes 6.6. With 0 digits the price is
    // 3 and 30 - 25.37 = 4.63 becomes 5.
    const Case cases[] = {
        {"4", {"3.2222 6.85 6.85"}, {"3.2222 3.2222 3.2222"}},
        {"1", {"3.2 6.6 6.6"}, {"3.2 3.2 3.2"}},
        {"0", {"3 5 5"}, {"3 3 3"}},
    };
    c().execute("UPDATE CostJustVouchs SET iCJVACost = 3.2222 WHERE cInvCode = 'P01'");
    // An amount that is not quantity times 2.5 shows that the adjustment starts from the stock's
    // value and not from the old price.
    c().execute("UPDATE Qv_Subsidiary SET iAInPrice = 25.37 WHERE cInvCode = 'P01'");
    for (const Case &k : cases) {
        c().BeginTrans();
        option("Vx", "iStrsPriDecDgt", k.digits);
        const Posted p = post("0000000005", true);
        EXPECT_TRUE(p.ok) << k.digits << ": " << p.err.toStdString();
        // A ledger row keeps the AutoID of its voucher line in its ID column, so the join pairs a
        // line with the row posted from it.
        EXPECT_EQ(rows("SELECT L.iCJVACost, L.iPrice, S.iAInPrice FROM CostJustVouchs L JOIN Qv_Subsidiary S ON S.ID = L.AutoID "
                       "AND S.cVouType = '22' WHERE L.ID = 5 AND L.cInvCode = 'P01'"),
                  k.line)
            << k.digits;
        EXPECT_EQ(rows("SELECT I.iInvRCost, S.fMaterialCost, F.fInvRCost FROM Inventory I JOIN Inventory_Sub S ON S.cInvSubCode = I.cInvCode "
                       "JOIN InvCheckFree F ON F.cInvCode = I.cInvCode WHERE I.cInvCode = 'P01'"),
                  k.prices)
            << k.digits;
        c().RollbackTrans();
    }
}

TEST_F(TallowAccount, EveryRefusalWithItsMessage) {
    // Stock without a line and a line without stock give this same text, so the two cases below
    // share it.
    const QString mismatch = msg("Y6.Qv.Y671.0083") + "\r\n1." + msg("Y6.Qv.Y671.0084") + "\r\n2." + msg("Y6.Qv.Y671.0085");
    // edit changes the documents handed to the call, arrange changes the database. A case that
    // leaves out day logs in on 15 March, inside the costing month, so that only its own fault can
    // cause the refusal.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString err;
        QDate day = QDate(2024, 3, 15);
        std::function<void(db::XmlDoc &, db::XmlDoc &)> edit = {};
    };
    // The first entry sets the accounter only in the document, so that refusal rests on the head
    // passed in and not on the table. A price after that is absent and one made of blanks must
    // both be refused with the same message.
    const Case cases[] = {
        {"posted in the head shown", [] {}, msg("Y6.Qv.DORVEL.08018"), QDate(2024, 3, 15),
         [](db::XmlDoc &h, db::XmlDoc &) { db::setRowValue(db::dataRows(h)[0].node(), "cAccounter", "李四"); }},
        {"no line", [] {}, msg("Y6.Qv.Y671.0086"), QDate(2024, 3, 15),
         [](db::XmlDoc &, db::XmlDoc &b) {
             for (const auto &r : db::dataRows(b)) r.node().parent().remove_child(r.node());
         }},
        {"the save check", [] {}, msg("Y6.Qv.Tallow.NoPriceAfter"), QDate(2024, 3, 15),
         [](db::XmlDoc &, db::XmlDoc &b) {
             pugi::xml_node row = db::dataRows(b)[0].node();
             row.remove_attribute(db::rowAttribute(row, "iCJVACost"));
         }},
        {"a price after of blanks in the document", [] {}, msg("Y6.Qv.Tallow.NoPriceAfter"), QDate(2024, 3, 15),
         [](db::XmlDoc &, db::XmlDoc &b) { db::setRowValue(db::dataRows(b)[1].node(), "iCJVACost", "  "); }},
        {"a negative price after in the document", [] {}, msg("Y6.Qv.Y671.0091"), QDate(2024, 3, 15),
         [](db::XmlDoc &, db::XmlDoc &b) { db::setRowValue(db::dataRows(b)[1].node(), "iCJVACost", "-0.5"); }},
        {"the login date after the costing month", [] {}, msg("Y6.Qv.Y671.0098"), QDate(2024, 4, 1)},
        {"the login date before it", [] {}, msg("Y6.Qv.Y671.0098"), QDate(2024, 2, 29)},
        {"no period row for the costing month", [this] { c().execute("DELETE FROM Oq_Period WHERE iID = 3"); }, msg("Y6.Qv.Y671.0098")},
        {"stock that no line covers",
         [this] {
             // One piece of P01 at 07, where the voucher has a line only for R01.
             testdb::insert(c(), "Qv_Subsidiary", {{"cWhCode", "07"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 2}, {"cVouType", "10"},
                                                   {"iAInQuantity", 1}, {"iAInPrice", 2.5}});
         },
         mismatch},
        {"a line without stock behind it", [this] { c().execute("DELETE FROM Qv_Subsidiary WHERE cInvCode = 'R01'"); }, mismatch},
        {"changed by someone else", [this] { c().execute("UPDATE CostJustVouch SET zkts = zkts + 1 WHERE ID = 5"); }, msg("Y6.Qv.Y671.00194")},
        {"deleted by someone else", [this] { c().execute("DELETE FROM CostJustVouch WHERE ID = 5"); }, msg("Y6.Qv.Y671.00194")},
    };
    for (const Case &k : cases) {
        c().BeginTrans();
        // The voucher is read before arrange runs, so a raised zkts or a deleted head looks like
        // the work of another user in the meantime. Arranging first would give the call a current
        // head and no conflict.
        const Moved v = dbDom("0000000005");
        db::XmlDoc head = db::copyXmlDoc(v.head), body = db::copyXmlDoc(v.body);
        if (k.edit) k.edit(head, body);
        k.arrange();
        const host::CommonLoginPtr as = logIn(conn, k.day);
        // Taken after arrange, so the comparison below sees only what the refused posting itself
        // did.
        const QStringList before = touched();
        QVariantList a{doc(head), doc(body), QVariant::fromValue(as), connArg(), true, QString()};
        EXPECT_FALSE(call("DoAccount", a).toBool()) << k.name;
        EXPECT_EQ(a[5].toString(), k.err) << k.name;
        EXPECT_EQ(touched(), before) << k.name;
        c().RollbackTrans();
    }
    // the first and the last day of the costing month pass the period check
    for (const QDate day : {QDate(2024, 3, 1), QDate(2024, 3, 31)}) {
        const Moved v = dbDom("0000000005");
        // This call has no transaction flag, so its message is at index 4, not 5 as for DoAccount.
        QVariantList a{doc(v.head), doc(v.body), QVariant::fromValue(logIn(conn, day)), connArg(), QString()};
        EXPECT_TRUE(call("ValidCheck_Account", a).toBool()) << a[4].toString().toStdString();
    }
    // the stock check on its own: unsaved edits do not count, and it takes only work tables
    auto &pub = voucherform::CommonPublic::instance();
    db::WorkTables work(c(), pub.WorkTableSuffix());
    const QString o = work.name("O_"), n = work.name("N_"), r = work.name("R_");
    const Moved v = dbDom("0000000005");
    // The body passed is an empty document, yet the check succeeds, because it works from the
    // lines saved in the database.
    QVariantList a{doc(v.head), doc(db::newXmlDoc()), o, n, r, loginArg(), connArg(), QString()};
    EXPECT_TRUE(call("CanAccount", a).toBool()) << a[7].toString().toStdString();
    c().execute("DELETE FROM Qv_Subsidiary WHERE cInvCode = 'R01'");
    // The first call leaves these two tables filled. They are dropped so that the second call can
    // build them again from the changed stock.
    for (const QString &t : {o, n}) c().execute("DROP TABLE " + t);
    EXPECT_FALSE(call("CanAccount", a).toBool());
    EXPECT_EQ(a[7].toString(), mismatch);
    // A real table's name in the place of a work table must raise an error and not merely return
    // false. Were it accepted, the check could overwrite the table; the counts at the end confirm
    // that both tables survive.
    for (const QString &bad : {QStringLiteral("CostJustVouchs"), QStringLiteral("Inventory")}) {
        QVariantList b{doc(v.head), doc(v.body), bad, n, r, loginArg(), connArg(), QString()};
        EXPECT_THROW(call("CanAccount", b), std::exception);
    }
    // the price procedures read only a work table of the session
    QString columns = "cInvCode VARCHAR(60), iInvRCost NUMERIC(38,10)";
    for (int f = 1; f <= 10; ++f) columns += QStringLiteral(", cFree%1 VARCHAR(120)").arg(f);
    const QString prices = work.create("P_", columns);
    EXPECT_NO_THROW(suite::Wj_AdjustInvRCost(c(), "按仓库核算", prices));
    EXPECT_NO_THROW(suite::Mz_AdjustInvRCost(c(), "按仓库核算", prices));
    // The first name is an existing table, the second would carry a further statement if it were
    // put into the SQL as it stands. Both have to be rejected before anything runs.
    for (const char *bad : {"Inventory", "x; DELETE FROM Inventory"}) {
        EXPECT_THROW(suite::Wj_AdjustInvRCost(c(), "按仓库核算", QString::fromLatin1(bad)), std::exception) << bad;
        EXPECT_THROW(suite::Mz_AdjustInvRCost(c(), "按仓库核算", QString::fromLatin1(bad)), std::exception) << bad;
    }
    EXPECT_TRUE(db::tableExists(c(), "CostJustVouchs"));
    EXPECT_EQ(testdb::count(c(), "Inventory"), 2);
    EXPECT_EQ(workTablesLeft(), QStringList{});
}

// The stock check compares the saved lines' warehouses, items and free items with what stock
// gives for them, under each costing basis; the posting then takes stock's figures.
TEST_F(TallowAccount, TheStockCheckComparesSavedLinesWithStock) {
    using testdb::insert;
    insert(c(), "Warehouse", {{"cWhCode", "08"}, {"cWhName", "均价库"}, {"cWhValueStyle", "全月平均法"}});
    // a January-to-March receipt of 1 at 2.5, with other values where given
    auto stock = [this](const char *wh, const char *inv, int month, const testdb::Row &more = {}) {
        testdb::Row row{{"cWhCode", wh}, {"cInvCode", inv}, {"iYear", 2024}, {"iMonth", month}, {"cVouType", "10"},
                        {"iAInQuantity", 1}, {"iAInPrice", 2.5}};
        // A value given in more replaces the default of the same column. Appending it instead
        // would name the column twice in the insert.
        for (const auto &m : more) {
            auto at = std::find_if(row.begin(), row.end(), [&](const auto &r) { return r.first == m.first; });
            if (at != row.end()) at->second = m.second;
            else row.push_back(m);
        }
        testdb::insert(c(), "Qv_Subsidiary", row);
    };
    // Sets the free item of the line and of the stock separately, so the two can be made to
    // differ. The price archive follows the line.
    auto freeItem = [this](const char *line, const char *stocked) {
        c().execute("UPDATE Inventory SET bCheckFree1 = 1 WHERE cInvCode = 'P01'");
        c().execute("UPDATE CostJustVouchs SET cFree1 = ? WHERE cInvCode = 'P01'", {line});
        c().execute("UPDATE Qv_Subsidiary SET cFree1 = ? WHERE cInvCode = 'P01'", {stocked});
        c().execute("UPDATE InvCheckFree SET cFree1 = ? WHERE cInvCode = 'P01'", {line});
    };
    const char *inventory = "按存货核算", *warehouse = "按仓库核算", *department = "按部门核算";
    // One arrangement can pass under one basis and fail under another, so each basis carries its
    // own expected result. A basis that is not listed is not run.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::vector<std::pair<const char *, bool>> passes;  // basis, whether the check passes
    };
    // Only the inventory basis counts P01's stock in warehouse 08 against the voucher; the other
    // two let it pass. Stock of P01 at 07, a price-valued warehouse without a line for the item,
    // fails under all three.
    const Case cases[] = {
        {"as saved", [] {}, {{inventory, true}, {warehouse, true}, {department, true}}},
        {"stock in a warehouse not valued by price", [&] { stock("08", "P01", 2); },
         {{inventory, false}, {warehouse, true}, {department, true}}},
        {"stock of the item in a second price-valued warehouse", [&] { stock("07", "P01", 2); },
         {{inventory, false}, {warehouse, false}, {department, false}}},
        {"type 33 and direct shipments are not stock",
         [&] {
             // The same warehouse, item and month as in the case before, which failed; here only
             // the voucher type or the business type differs, so the pass is owed to that.
             stock("07", "P01", 2, {{"cVouType", "33"}});
             stock("07", "P01", 2, {{"cBusType", "直运采购"}});
             stock("07", "P01", 2, {{"cBusType", "直运销售"}});
         },
         {{inventory, true}, {warehouse, true}}},
        {"the item closed in the month",
         [this] {
             // The closing mark is iPeriod 1 on P01's summary row for March, and it stops the
             // voucher even though lines and stock still agree.
             testdb::insert(c(), "Qv_Summary", {{"cWhCode", "06"}, {"cDepCode", "D1"}, {"cInvCode", "P01"}, {"iYear", 2024}, {"iMonth", 3},
                                                {"iPeriod", 1}});
         },
         {{inventory, false}, {warehouse, false}, {department, false}}},
        {"a free item's line and its combination's stock", [&] { freeItem("红", "红"); }, {{inventory, true}, {warehouse, true}}},
        {"stock of another combination only", [&] { freeItem("红", "蓝"); }, {{inventory, false}, {warehouse, false}}},
        {"a line without stock in the warehouse the service chose",
         [this] {
             // The same stock is deleted as in the next case. Only bRandom on the line differs,
             // and it alone turns the refusal under the warehouse basis into a pass.
             c().execute("DELETE FROM Qv_Subsidiary WHERE cInvCode = 'R01'");
             c().execute("UPDATE CostJustVouchs SET bRandom = 1 WHERE cInvCode = 'R01'");
         },
         {{warehouse, true}, {department, true}}},
        {"a line without stock in a warehouse of its own", [this] { c().execute("DELETE FROM Qv_Subsidiary WHERE cInvCode = 'R01'"); },
         {{warehouse, false}}},
    };
    auto &pub = voucherform::CommonPublic::instance();
    for (const Case &k : cases) {
        for (const auto &[basis, passes] : k.passes) {
            const std::string name = std::string(k.name) + " / " + basis;
            // Every pair of case and basis starts from the state of SetUp plus warehouse 08, as
            // its option and its arranged rows are rolled back together.
            c().BeginTrans();
            option("Qv", "cValueStyle", QString::fromUtf8(basis));
            k.arrange();
            db::WorkTables work(c(), pub.WorkTableSuffix());
            const Moved v = dbDom("0000000005");
            QVariantList a{doc(v.head), doc(v.body), work.name("O_"), work.name("N_"), work.name("R_"), loginArg(), connArg(), QString()};
            EXPECT_EQ(call("CanAccount", a).toBool(), passes) << name << ": " << a[7].toString().toStdString();
            work.dropAll();
            c().RollbackTrans();
        }
    }
    // standard costing reads stock before the login month: a March receipt elsewhere is not seen
    stock("07", "P01", 3);
    // The receipt just added puts P01 into a second price-valued warehouse, as in the February
    // case that fails above, but it is dated in the login month itself.
    option("Kj", "bRLOrST", "1");
    const Moved v = dbDom("0000000005");
    db::WorkTables work(c(), pub.WorkTableSuffix());
    QVariantList a{doc(v.head), doc(v.body), work.name("O_"), work.name("N_"), work.name("R_"), loginArg(), connArg(), QString()};
    EXPECT_TRUE(call("CanAccount", a).toBool()) << a[7].toString().toStdString();
    work.dropAll();
    option("Kj", "bRLOrST", "0");
    // Taken out again, so that the posting below finds P01 at 06 only.
    c().execute("DELETE FROM Qv_Subsidiary WHERE cInvCode = 'P01' AND iMonth = 3");
    // the posting takes stock's quantity: 12 at 06, the amount 12 x (3 - 2.5)
    stock("06", "P01", 2, {{"iAInQuantity", 2}, {"iAInPrice", 5}});
    // Stock at 06 is now 10 for 25 and 2 for 5, so 12 pieces worth 30 give 12 x 3 - 30 = 6. The
    // quantity of 10 saved in the line is overwritten with 12.
    const Posted p = post();
    ASSERT_TRUE(p.ok) << p.err.toStdString();
    EXPECT_EQ(rows("SELECT cInvCode, iNum, iCJVACost, iPrice FROM CostJustVouchs WHERE ID = 5 ORDER BY cInvCode"),
              (QStringList{"P01 12 3 6", "R01 20 3 10"}));
    EXPECT_EQ(rows("SELECT cInvCode, iAInPrice FROM Qv_Subsidiary WHERE cVouType = '22' ORDER BY cInvCode"), (QStringList{"P01 6", "R01 10"}));
}

// Standard side with a split row and the stock side, so that every statement is walked.
TEST_F(TallowAccount, AFailureAnywhereLeavesEverythingAsItWas) {
    // Standard costing is switched on so that the statements writing split rows are among those
    // made to fail.
    option("Kj", "bRLOrST", "1");
    const Moved v = dbDom("0000000005");
    // The head is copied for each run because the call writes its marks into it, and v.head has to
    // stay as loaded for the comparisons. Exceptions are let through for the caller to handle.
    auto run = [&](bool inTrans) {
        QVariantList a{doc(db::copyXmlDoc(v.head)), doc(v.body), loginArg(), connArg(), inTrans, QString()};
        const bool ok = call("DoAccount", a).toBool();
        return std::tuple{ok, a[5].toString(), a[0].value<db::XmlDoc>()};
    };
    // counted once inside a transaction undone afterwards, then each statement made to fail
    const QStringList before = touched();
    c().armFailpoint(0);
    const qint64 start = c().statementCount();
    c().BeginTrans();
    // The run in the message is evaluated only if the first one failed, so it does not add to the
    // statements counted.
    ASSERT_TRUE(std::get<0>(run(false))) << std::get<1>(run(false)).toStdString();
    const qint64 statements = c().statementCount() - start;
    EXPECT_NE(touched(), before);
    c().RollbackTrans();
    // A floor under the count: were almost nothing counted, the loop below would pass without
    // having tested much.
    EXPECT_GT(statements, 20);
    // For every n the n-th statement fails in a new run. No reset is needed between runs, because
    // a failed run must itself have restored the state that the next one starts from.
    for (qint64 n = 1; n <= statements; ++n) {
        c().armFailpoint(n);
        bool ok = false;
        QString err;
        db::XmlDoc head;
        try {
            std::tie(ok, err, head) = run(false);
        } catch (const std::exception &) {
            head = v.head;  // the checks' errors reach the caller
        }
        // Proves that the n-th statement was really reached; otherwise a run could be refused for
        // another reason and still look right.
        EXPECT_TRUE(c().failpointFired()) << n;
        // Disarmed before the checks below use the same connection, so that a failpoint that did
        // not fire cannot hit their queries.
        c().armFailpoint(0);
        EXPECT_FALSE(ok) << n;
        // The run opened its own transaction, so a failure must also close it; one left open would
        // swallow the next run.
        EXPECT_FALSE(c().inTransaction()) << n;
        EXPECT_EQ(db::domToRecordset(head).rows(), db::domToRecordset(v.head).rows()) << n << ": the head as it came";
        EXPECT_EQ(touched(), before) << n;
    }

    // the stock side and the two procedures raising: the posting undone, the reason in Err
    for (const char *which : {"CostJustAccounting", "Wj_AdjustInvRCost", "Mz_AdjustInvRCost"}) {
        suite::setCostJustFault(QString::fromLatin1(which));
        // Unlike a failing statement inside the checks, these faults must come back as a false
        // result with a message and not as an exception, which run would pass on.
        const auto [ok, err, head] = run(false);
        EXPECT_FALSE(ok) << which;
        EXPECT_TRUE(err.contains(QString::fromLatin1(which))) << err.toStdString();
        EXPECT_EQ(column(head, "cAccounter"), column(v.head, "cAccounter")) << which;
        EXPECT_EQ(touched(), before) << which;
    }
    // inside a caller's transaction a failure undoes the posting alone, and the caller goes on
    c().BeginTrans();
    // The caller's own change, made before the posting in the same transaction. It must outlive
    // the failure, so the posting may not roll back the whole transaction.
    c().execute("UPDATE Inventory SET cInvName = 'kept' WHERE cInvCode = 'R01'");
    // The fault set by the last pass of the loop above, Mz_AdjustInvRCost, is still active and
    // makes this run fail.
    EXPECT_FALSE(std::get<0>(run(true)));
    // The transaction must still be usable after the failure, or the commit that follows could not
    // keep the caller's change.
    EXPECT_FALSE(c().transactionFailed());
    c().CommitTrans();
    EXPECT_EQ(c().scalar("SELECT cInvName FROM Inventory WHERE cInvCode = 'R01'").toString(), "kept");
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouType = '22'"), 0);
    // a stock-side service that cannot be created is passed over
    suite::setCostJustFault(QStringLiteral("unavailable"));
    // Here the fault means that the service is missing, not that it raised an error: the posting
    // goes through and the head gets its mark.
    const auto [ok, err, head] = run(false);
    EXPECT_TRUE(ok) << err.toStdString();
    EXPECT_EQ(column(head, "cAccounter"), QStringList{"张三"});
}

} // namespace

// The opening-balance import: the year's pre-check, the record checks in their order, the
// planned- and retail-price split, and the opening rows written.
#include "BridgewellFixture.h"

using namespace bwtest;

namespace {

// An empty subclass, so the tests below report under the suite name Opening and share ImportTest's
// set-up.
class Opening : public ImportTest {};

// Builds the inside of one record. An empty warehouse or item code leaves its element out
// altogether instead of writing an empty one, so rec("", "I1") holds no cWhCode. The text in more
// is appended as it stands, without escaping, and has to be well-formed XML.
QString rec(const QString &wh, const QString &inv, const QString &more = {}) {
    QString r;
    if (!wh.isEmpty()) r += QStringLiteral("<cWhCode>%1</cWhCode>").arg(wh);
    if (!inv.isEmpty()) r += QStringLiteral("<cInvCode>%1</cInvCode>").arg(inv);
    return r + more;
}

// Each case puts the database into one refusing state by SQL, imports the same record and expects
// an error for the document as a whole, in errorCode and errorText, not a reply per record. After
// the loop come states that look alike but must pass, then the wording for a retail business.
TEST_F(Opening, PreCheckRefusesTheWholeDocument) {
    // The record itself has no defect: the same document is imported successfully further down. A
    // refusal in the loop can therefore come only from the state the case has set up.
    const QString doc = document(QStringLiteral("add"), {rec(QStringLiteral("W1"), QStringLiteral("I1"), QStringLiteral("<iQuantity>1</iQuantity><iPrice>5</iPrice>"))});
    const struct {
        const char *name;
        QString sql;  // makes the refusing state; "" for none
        const char *text;
    } cases[] = {
        {"no start date", QStringLiteral("UPDATE AccInformation SET cValue = 'never' WHERE cName = 'dQvStartDate'"), "没有启用存货核算系统。"},
        {"opening posted", QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, bFlag_Qv) VALUES (2026, 0, 1)"), "存货核算系统已经期初记账。"},
        {"business rows", QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cInvCode) VALUES (2026, 1, '01', 'I1')"),
         "已有业务数据，不能导入期初数据。"},
        {"vouchered reversal", QStringLiteral("INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cPZID) VALUES (2026, 1, '24', 'v1')"),
         "已有业务数据，不能导入期初数据。"},
        {"goods shipped", QStringLiteral("INSERT INTO Qv_EnSubsidiary (iYear, iMonth, cInvCode) VALUES (2026, 2, 'I1')"),
         "已有发出商品业务，不能导入期初数据。"},
        {"adjustment", QStringLiteral("INSERT INTO JustInVouch (cJVCode, dJVDate) VALUES ('J1', '2026-01-01')"), "已有调整单据，不能导入期初数据。"},
        {"price adjustment", QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate) VALUES (1, 'C1', '2026-03-01')"),
         "已有计划价调整单，不能导入期初数据。"},
        {"closed summary", QStringLiteral("INSERT INTO Qv_Summary (cInvCode, iYear, iMonth, iperiod) VALUES ('I1', 2026, 1, 1)"),
         "有存货的期末处理会计期不符，不能导入期初数据。"},
    };
    // each state undone after its case
    const QString undo = QStringLiteral(
        "UPDATE AccInformation SET cValue = '2026-01-01' WHERE cName = 'dQvStartDate';\n"
        "DELETE FROM Dz_mend;\nDELETE FROM Qv_Subsidiary;\nDELETE FROM Qv_EnSubsidiary;\nDELETE FROM JustInVouch;\n"
        "DELETE FROM CostJustVouch;\nDELETE FROM Qv_Summary");
    // The cases share one database and lean on the undo batch at the end of each round. A new case
    // that touches another table or option has to add its reversal to that batch, or the cases
    // after it meet two refusing states at once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d.conn->execute(c.sql);
        const Reply r = run("ClsBridgewell", doc);
        EXPECT_EQ(r.errorCode, QStringLiteral("101"));
        EXPECT_EQ(r.errorText, QString::fromUtf8(c.text));
        // Restricted to type 34, the type an imported opening row carries, because two of the
        // cases put their own rows of types 01 and 24 into this table and a plain count would find
        // those.
        EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '34'")), 0);
        // Resets all the tables the cases use, whichever one ran. The checks above are EXPECTs,
        // which do not leave the loop on failure, so this is reached for a failed comparison too.
        d.conn->executeBatch(undo);
    }
    // not business: an unvouchered reversal, a false return without voucher, earlier price adjustments
    d.conn->executeBatch(QStringLiteral(
        "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType) VALUES (2026, 1, '24');\n"
        "INSERT INTO Qv_Subsidiary (iYear, iMonth, cVouType, cBusType, iAOutQuantity) VALUES (2026, 1, '11', '假退料', 2);\n"
        "INSERT INTO CostJustVouch (ID, cCode, dCJVDate) VALUES (1, 'C1', '2025-12-31')"));
    // Three near misses are present together. The type 24 row differs from the refused one by
    // having no cPZID, and the price adjustment is dated 2025-12-31, one day before the start date
    // of 2026-01-01, where the refused one had 2026-03-01.
    EXPECT_EQ(run("ClsBridgewell", doc).count(0), 1);
    // a retail-price business names the retail adjustment
    d.conn->executeBatch(undo);
    // The option changes the wording, not the decision: the adjustment of 2026-03-01 refused above
    // as 计划价调整单 is now refused as 售价调整单. The undo just before also removed the adjustment with ID
    // 1, whose ID and code are used again here.
    setOption("Vx", "cSysVersion", QStringLiteral("商业"));
    d.conn->execute(QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate) VALUES (1, 'C1', '2026-03-01')"));
    EXPECT_EQ(run("ClsBridgewell", doc).errorText, QStringLiteral("已有售价调整单，不能导入期初数据。"));
}

// Sends all the cases as records of one document, so it also shows that a refused record does not
// stop the ones after it. The case with neither warehouse, item nor amount gives the order of the
// first checks: its three texts come back joined, warehouse first, amount last.
TEST_F(Opening, RecordChecksInTheirOrder) {
    // The smallest valid quantity and amount. Most cases add a single defect to it, so the
    // expected text has one cause. iPrice is the amount of the row and iCost the unit cost, which
    // is why the first case, with iCost alone, is refused for a missing amount.
    const QString qp = QStringLiteral("<iQuantity>1</iQuantity><iPrice>5</iPrice>");
    const struct {
        const char *name;
        QString record;
        const char *text;  // "" imported
    } cases[] = {
        {"no amount", rec(QStringLiteral("W1"), QStringLiteral("I1"), QStringLiteral("<iQuantity>1</iQuantity><iCost>5</iCost>")), "金额不能为空。"},
        {"nothing", QStringLiteral("<iQuantity>1</iQuantity>"), "仓库编码不能为空。存货编码不能为空。金额不能为空。"},
        {"service inventory", rec(QStringLiteral("W1"), QStringLiteral("IS"), qp), "存货编码不合法。"},
        {"free item missing", rec(QStringLiteral("W1"), QStringLiteral("IF"), qp), "设置自由项的存货必须输入自由项。"},
        {"warehouse not costed", rec(QStringLiteral("WX"), QStringLiteral("I1"), qp), "仓库编码不合法。"},
        {"warehouse without method", rec(QStringLiteral("WN"), QStringLiteral("I1"), qp), "该仓库没有设置计价方式。"},
        {"batch costing without batch", rec(QStringLiteral("W1"), QStringLiteral("IB"), qp), "批次核算的存货未录入批号，不允许导入。"},
        {"project without class", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cItemCode>P1</cItemCode>")), "没有录入项目大类。"},
        {"unknown project", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cItem_class>00</cItem_class><cItemCode>P7</cItemCode>")),
         "项目不合法。"},
        {"class of no item table",
         rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cItem_class>99</cItem_class><cItemCode>clerk</cItemCode>")),
         "项目大类的项目表不合法。"},
        {"receipt date 1949-01-01", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<dVouDate>1949-01-01</dVouDate>")),
         "入库日期日期输入不合法"},
        {"receipt date in the period", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<dVouDate>2026-01-01</dVouDate>")),
         "入库日期必须小于本系统启用日期！"},
        {"receipt date no date", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<dVouDate>soon</dVouDate>")), "入库日期日期不合法！"},
        {"line define 16", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cDefine37>2025-13-40</cDefine37>")),
         "表体自定义项16日期不合法！"},
        {"batch of no batch item", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cBatchCode>B1</cBatchCode>")),
         "不是批次管理的存货！"},
        {"batch of 61", rec(QStringLiteral("W1"), QStringLiteral("IB"), qp + QStringLiteral("<cBatchCode>%1</cBatchCode>").arg(QString(61, 'b'))),
         "批次超长！"},
        {"expiry before production",
         rec(QStringLiteral("W1"), QStringLiteral("IQ"), qp + QStringLiteral("<dMadeDate>2025-06-01</dMadeDate><dVDate>2025-06-01</dVDate>")),
         "生产日期大于失效日期"},
        {"shelf life of another item", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<dVDate>2027-01-01</dVDate>")),
         "不是保质期管理的存货"},
        {"negative specific", rec(QStringLiteral("WS"), QStringLiteral("I1"), QStringLiteral("<iQuantity>-1</iQuantity><iPrice>5</iPrice>")),
         "个别计价法不允许录入负数量。"},
        {"negative tracked", rec(QStringLiteral("W1"), QStringLiteral("IT"), QStringLiteral("<iQuantity>-1</iQuantity><iPrice>5</iPrice>")),
         "跟踪型管理的存货不允许录入负数量。"},
        {"negative reference price", rec(QStringLiteral("W1"), QStringLiteral("IM"), qp), "单价必须大于等于零。"},
        {"negative unit cost", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<iCost>-2</iCost>")), "单价必须大于等于零。"},
        {"planned quantity 0", rec(QStringLiteral("WP"), QStringLiteral("I1"), QStringLiteral("<iPrice>5</iPrice>")), "计划价/售价法不允许导入数量为0的期初数据。"},
        {"planned without price", rec(QStringLiteral("WP"), QStringLiteral("IN"), qp), "请在存货目录中录入该存货的计划单价。"},
        {"retail without price", rec(QStringLiteral("WR"), QStringLiteral("IN"), qp), "请在存货目录中录入该存货的售价。"},
        {"element of no opening column", rec(QStringLiteral("W1"), QStringLiteral("I1"), qp + QStringLiteral("<cPZID>x</cPZID>")),
         "期初数据不能导入字段 cPZID。"},
        {"batch given twice", rec(QStringLiteral("W1"), QStringLiteral("IB"), qp + QStringLiteral("<cBatch>B1</cBatch><cBatchCode>B1</cBatchCode>")),
         "字段 cBatchCode 重复。"},
        {"batch of 60, dates passing",
         rec(QStringLiteral("W1"), QStringLiteral("IB"),
             qp + QStringLiteral("<cBatchCode>%1</cBatchCode><dVouDate>1949-01-02</dVouDate>").arg(QString(60, 'b'))),
         ""},
        {"negative quantity elsewhere", rec(QStringLiteral("W1"), QStringLiteral("I1"), QStringLiteral("<iQuantity>-2</iQuantity><iPrice>-8</iPrice>")), ""},
    };
    // The records go in table order, because the replies are matched to the cases by position
    // further down.
    QStringList records;
    for (const auto &c : cases) records << c.record;
    const Reply r = run("ClsBridgewell", document(QStringLiteral("add"), records));
    // An ASSERT, since the loop reads r.items[i] for each case and a shorter reply would be read
    // past its end.
    ASSERT_EQ(r.items.size(), qsizetype(std::size(cases))) << r.raw.toStdString();
    int imported = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString text = QString::fromUtf8(cases[i].text);
        // An empty expected text stands for an imported record: code 0 and the text ok. The others
        // must have code 101 and exactly the text of the case, so an extra complaint about the
        // same record fails the test too.
        EXPECT_EQ(r.items[i].code, text.isEmpty() ? 0 : 101);
        EXPECT_EQ(r.items[i].dsc, text.isEmpty() ? QStringLiteral("ok") : text);
        // The bool adds 0 or 1. With this table the sum ends at 2, from the last two cases.
        imported += text.isEmpty();
    }
    // A refused record is still named by its warehouse and item. The second record gave neither,
    // so its key is empty.
    EXPECT_EQ(r.items[0].key, QStringLiteral("仓库编码：W1， 存货编码：I1"));
    EXPECT_EQ(r.items[1].key, QString());
    // Counted without a filter, so a row left by a refused record would show whatever its type.
    EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary")), imported);
}

// Imports six records in one document and reads the written rows back by warehouse and item. Under
// planned or retail price the row's amount is quantity times the price on file, and what the given
// amount differs by goes into a difference column; under average cost the given figures are kept.
TEST_F(Opening, RowsCarryPricedAmountsAndDifferences) {
    // By warehouse, the warehouse's method decides, so the same item I1 is priced as planned in
    // WP, as retail in WR and keeps its given amount in W1.
    setOption("Qv", "cValueStyle", QStringLiteral("按仓库核算"));
    const QStringList records {
        // planned: 3 x 10 = 30 priced, 35 given: +5 debit difference
        rec(QStringLiteral("WP"), QStringLiteral("I1"), QStringLiteral("<iQuantity>3</iQuantity><iPrice>35</iPrice>")),
        // retail: 3 x 10 = 30 priced, 35 given: -5 credit difference
        rec(QStringLiteral("WR"), QStringLiteral("I1"), QStringLiteral("<iQuantity>3</iQuantity><iPrice>35</iPrice>")),
        // the free items' price replaces the catalogue's: 2 x 6 = 12
        rec(QStringLiteral("WP"), QStringLiteral("IF"), QStringLiteral("<cFree1>red</cFree1><iQuantity>2</iQuantity><iPrice>12.004</iPrice>")),
        // average cost: the given unit cost and amount, mapped columns and project names
        rec(QStringLiteral("W1"), QStringLiteral("IB"),
            QStringLiteral("<iQuantity>4.5kg</iQuantity><iCost>2</iCost><iPrice>9</iPrice><cBatchCode>B7</cBatchCode><iMassDate>30</iMassDate>"
                           "<cItem_class>00</cItem_class><cItemCode>P1</cItemCode><dVouDate>2025/12/5</dVouDate>")),
        // quantity 0: neither quantity nor unit cost
        rec(QStringLiteral("W1"), QStringLiteral("I1"), QStringLiteral("<iQuantity>0</iQuantity><iCost>3</iCost><iPrice>7</iPrice>")),
        rec(QStringLiteral("W1"), QStringLiteral("I1"), QStringLiteral("<iQuantity>0</iQuantity><iCost>3</iCost><iPrice>7</iPrice>")),
    };
    const Reply r = run("ClsBridgewell", document(QStringLiteral("add"), records));
    // An ASSERT, because the reads below expect their rows to be there.
    ASSERT_EQ(r.count(0), 6) << r.raw.toStdString();
    // The condition is pasted into the query and the callers read a single row from the result, so
    // it must match one row. The two equal W1 records of I1 cannot be told apart this way and are
    // counted at the end instead.
    const auto row = [&](const QString &where) {
        return d.conn->query(QStringLiteral("SELECT iAInQuantity, iInCost, iAInPrice, iDebitDifCost, iCreditDifCost, cBatchQv, iMassDateqv, "
                                            "cItemCName, cName, dVouDate, cBusType, cVouType, bRdFlag, iMonth, iYear FROM Qv_Subsidiary WHERE ") +
                             where);
    };
    db::Recordset planned = row(QStringLiteral("cWhCode = 'WP' AND cInvCode = 'I1'"));
    EXPECT_DOUBLE_EQ(planned.toDouble(QStringLiteral("iAInPrice")), 30);
    EXPECT_DOUBLE_EQ(planned.toDouble(QStringLiteral("iDebitDifCost")), 5);
    EXPECT_TRUE(planned.isNull(QStringLiteral("iCreditDifCost")));
    // The price on file, not the given amount over the quantity, which would be 35 / 3.
    EXPECT_DOUBLE_EQ(planned.toDouble(QStringLiteral("iInCost")), 10);
    EXPECT_EQ(planned.text(QStringLiteral("cBusType")), QStringLiteral("EAI"));
    // Type 34, receipt flag 1 and month 0 together mark the row as an opening; month 0 puts it
    // ahead of January's 1.
    EXPECT_EQ(planned.text(QStringLiteral("cVouType")), QStringLiteral("34"));
    EXPECT_EQ(planned.toInt(QStringLiteral("bRdFlag")), 1);
    EXPECT_EQ(planned.toInt(QStringLiteral("iMonth")), 0);
    EXPECT_EQ(planned.toInt(QStringLiteral("iYear")), kYear);
    db::Recordset retail = row(QStringLiteral("cWhCode = 'WR'"));
    // The retail difference is taken the other way round from the planned one: priced minus given,
    // 30 - 35 = -5, where the planned row has 35 - 30 = 5. The column that does not apply stays
    // null.
    EXPECT_DOUBLE_EQ(retail.toDouble(QStringLiteral("iCreditDifCost")), -5);
    EXPECT_TRUE(retail.isNull(QStringLiteral("iDebitDifCost")));
    db::Recordset free = row(QStringLiteral("cInvCode = 'IF'"));
    EXPECT_DOUBLE_EQ(free.toDouble(QStringLiteral("iAInPrice")), 12);
    // The price held for IF with the free item red, which gives the amount 2 x 6 = 12.
    EXPECT_DOUBLE_EQ(free.toDouble(QStringLiteral("iInCost")), 6);
    // The record gave 12.004, which is compared after rounding to two decimals. A difference of
    // zero is stored as null, not as 0.
    EXPECT_TRUE(free.isNull(QStringLiteral("iDebitDifCost")));  // 12.00 given, 12.00 priced
    db::Recordset avg = row(QStringLiteral("cInvCode = 'IB'"));
    // Given as 4.5kg: the leading number is taken and the unit after it dropped.
    EXPECT_DOUBLE_EQ(avg.toDouble(QStringLiteral("iAInQuantity")), 4.5);
    EXPECT_DOUBLE_EQ(avg.toDouble(QStringLiteral("iInCost")), 2);
    EXPECT_DOUBLE_EQ(avg.toDouble(QStringLiteral("iAInPrice")), 9);
    // The elements cBatchCode and iMassDate arrive in columns of other names, cBatchQv and
    // iMassDateqv.
    EXPECT_EQ(avg.text(QStringLiteral("cBatchQv")), QStringLiteral("B7"));
    EXPECT_EQ(avg.toInt(QStringLiteral("iMassDateqv")), 30);
    // The record gave just the class 00 and the project P1; both names are looked up during the
    // import.
    EXPECT_EQ(avg.text(QStringLiteral("cItemCName")), QStringLiteral("projects"));
    EXPECT_EQ(avg.text(QStringLiteral("cName")), QStringLiteral("bridge"));
    // Given as 2025/12/5, so slashes and a day of one digit are accepted.
    EXPECT_EQ(avg.value(QStringLiteral("dVouDate")).toDate(), QDate(2025, 12, 5));
    // a record imported twice gives two rows; quantity 0 writes neither quantity nor unit cost
    EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cWhCode = 'W1' AND cInvCode = 'I1' AND iAInQuantity IS NULL AND "
                                                                    "iInCost IS NULL AND iAInPrice = 7")),
              2);
}

// Under costing by inventory the method comes from the item. WN, refused above for having no
// method when records are costed by warehouse, is accepted here, and the item without a method is
// refused instead.
TEST_F(Opening, CostingByInventoryTakesTheInventorysMethod) {
    setOption("Qv", "cValueStyle", QStringLiteral("按存货核算"));
    // Gives IF the planned-price method. IN is left as it is and supplies the refused record.
    d.conn->execute(QStringLiteral("UPDATE Inventory SET cValueType = '计划价法' WHERE cInvCode = 'IF'"));
    const Reply r = run("ClsBridgewell",
                        document(QStringLiteral("add"), {rec(QStringLiteral("WN"), QStringLiteral("IF"), QStringLiteral("<cFree1>blue</cFree1><iQuantity>1</iQuantity><iPrice>5</iPrice>")),
                                                         rec(QStringLiteral("WN"), QStringLiteral("IN"), QStringLiteral("<iQuantity>1</iQuantity><iPrice>5</iPrice>"))}));
    ASSERT_EQ(r.items.size(), 2) << r.raw.toStdString();
    // the warehouse's missing method does not matter; blue has no free-item price: the catalogue's 4
    EXPECT_EQ(r.items[0].code, 0);
    // One piece at the catalogue price of 4 makes an amount of 4; the given 5 leaves a debit
    // difference of 5 - 4 = 1.
    EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cInvCode = 'IF' AND iInCost = 4 AND iAInPrice = 4 AND iDebitDifCost = 1")), 1);
    EXPECT_EQ(r.items[1].dsc, QStringLiteral("该存货没有设置计价方式。"));
}

// The second argument names a column, so the method accepts two names and answers false for
// others, leaving its reason in LastMessage.
TEST_F(Opening, InvCodeIsTorFAnswersTwoFlagsOnly) {
    auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsBridgewell"));
    // outside a document there is no connection: false, with the reason
    QVariantList args {QStringLiteral("IB"), QStringLiteral("bInvBatch")};
    // This false does not mean that the flag is off for IB. The return value alone cannot tell the
    // two apart.
    EXPECT_FALSE(host::ComponentFactory::invoke(obj.get(), QStringLiteral("InvCodeIsTorF"), args).toBool());
    QVariantList bad {QStringLiteral("IB"), QStringLiteral("cInvName FROM Inventory; --")};
    EXPECT_FALSE(host::ComponentFactory::invoke(obj.get(), QStringLiteral("InvCodeIsTorF"), bad).toBool());
    // There is no connection for this call either, yet the message is about the name: the name is
    // checked before a connection is needed.
    EXPECT_EQ(obj->property("LastMessage").toString(), QStringLiteral("只能查询 bInvBatch 或 bInvQuality"));
}

} // namespace

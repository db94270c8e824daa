// Price-adjustment vouchers from XML: saved and on request posted through the voucher service,
// each check's refusal with its text, the operations, and a failing statement anywhere in one
// record's save, its posting or the commit.
#include "BridgewellFixture.h"

#include "Failpoint.h"
#include "ImportCommand.h"
#include "xmlimport/ClsPriceJustVou.h"
#include "xmlimport/ModPub.h"

#include <tuple>

using namespace bwtest;

namespace {

// Planned-price items P1 (no free items) and P2 (free item 1 checked), stock of both in the
// planned-price warehouse, January 2026 the costing month with the openings posted.
inline void addPrices(db::Connection &c) {
    // Deleting first leaves one row for each option whether or not the seeded data had it. The
    // four decimals of iStrsPriDecDgt are what the price checks below rest on: 12.34567 is stored
    // as 12.3457.
    for (const auto &[module, name, value] : {std::tuple {"Vx", "Customer_IsClsAuthW", "False"}, std::tuple {"Vx", "iStrsQuanDecDgt", "2"},
                                              std::tuple {"Vx", "iStrsPriDecDgt", "4"}, std::tuple {"Kj", "bRLOrST", "0"}}) {
        c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name});
        c.execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?)"), {module, name, value});
    }
    // Period 0 with its flag at 1 says that the openings are posted; a test below clears this flag
    // to get the refusal. iyPeriod is year times 100 plus period, 202600 here.
    c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag_Qv) VALUES (?, 0, ?, 1)"), {kYear, kYear * 100});
    // The twelve months, 202601 to 202612, all start with the flag at 0, so January is the first
    // one still open.
    for (int m = 1; m <= 12; ++m)
        c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag_Qv) VALUES (?, ?, ?, 0)"), {kYear, m, kYear * 100 + m});
    // Stock and archive agree: P1 has 10 pieces for 50 at a price of 5, and P2 has 4 for 24 at 6.
    // P2's stock and price are both kept under the free item red, so a line for P2 has to name red
    // to find them. The year is written out in these rows and must stay equal to kYear.
    c.executeBatch(QStringLiteral(
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P1', 'planned', '01', '计划价法');\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType, bFree1, bCheckFree1) VALUES ('P2', 'planned free', '01', '计划价法', 1, 1);\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p1', 'P1', 5);\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('g-p2', 'P2', 'red', 6);\n"
        "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) VALUES ('WP', 'P1', 2026, 1, '10', 10, 50);\n"
        "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, cFree1, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) VALUES ('WP', 'P2', 'red', 2026, 1, '10', 4, 24)"));
}

// Two ways into the same component: import() can make a chosen statement fail and report how many
// ran, while importAs() chooses between saving voucher by voucher and saving in runs. stored()
// gives the result as text, so that two imports can be compared.
class PriceImport : public ImportTest {
protected:
    // Builds its own database in place of the base class's. The old login is released before the
    // database is replaced, and the new one is made after the options and periods are in. Several
    // tests call this again in mid-test to start from an untouched database, so it must not depend
    // on being the first call.
    void SetUp() override {
        login.reset();
        d = testdb::seeded(QStringLiteral("bridgewell"), fill);
        addPrices(*d.conn);
        login = logIn(QDate(kYear, 1, 15));
    }
    // Unlike rec() in the opening tests, an empty item or price still writes its element, just
    // empty. The three values go in with a single arg() call, so a percent sign with a digit
    // inside one of them is not taken for a placeholder.
    static QString entry(const QString &inv, const QString &price, const QString &more = {}) {
        return QStringLiteral("<entry><cInvCode>%1</cInvCode><iCJVACost>%2</iCJVACost>%3</entry>").arg(inv, price, more);
    }
    // A non-empty accounter asks for the voucher to be posted after saving; the default leaves it
    // saved and unposted. The date is passed as a whole element, which lets a test leave it out or
    // write it malformed.
    static QString record(const QString &id, const QStringList &entries, const QString &accounter = {},
                          const QString &date = QStringLiteral("<dCJVDate>2026-01-20</dCJVDate>")) {
        return QStringLiteral("<header><ID>%1</ID>%2<cMaker>clerk</cMaker><cAccounter>%3</cAccounter><cMemo>m</cMemo></header><body>%4</body>")
            .arg(id, date, accounter, entries.join(QString()));
    }
    // failAt is the number, counted from 1, of the statement that is to fail, and 0 lets them all
    // run. Through statements the caller learns how many a complete import runs, which the failure
    // tests use to choose their numbers.
    Reply import(const QStringList &records, const QString &proc = QStringLiteral("add"), qint64 failAt = 0, qint64 *statements = nullptr) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsPriceJustVou"));
        // The component is created anew for each import, so the statement count starts again each
        // time. The failing statement has to be set before Transact is invoked.
        auto *frame = qobject_cast<bridgewell::ImportFrame *>(obj.get());
        frame->failStatement(failAt);
        QVariantList args {document(proc, records), QVariant::fromValue<QObject *>(login.get())};
        const Reply r = parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
        // Read while obj is still alive; frame points into it and owns nothing.
        if (statements) *statements = frame->statementsRun();
        return r;
    }
    // Counts voucher heads; a voucher with two lines still counts once.
    int vouchers() { return count(QStringLiteral("CostJustVouch")); }
    // The document imported with every voucher through the service alone, or in runs.
    Reply importAs(const QStringList &doc, bool oneByOne) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsPriceJustVou"));
        // True sends every voucher through the service's own save, the reference in the
        // comparisons. False lets consecutive vouchers that ask for no posting be written
        // together.
        qobject_cast<bridgewell::ClsPriceJustVou *>(obj.get())->saveOneByOne(oneByOne);
        QVariantList args {document(QStringLiteral("ADD"), doc), QVariant::fromValue<QObject *>(login.get())};
        return parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
    }
    // Each row becomes one text with its fields joined by a bar. A null is written as a mark of
    // its own, because its toString() would be empty and a null column would then look equal to an
    // empty one.
    QStringList rows(const QString &sql) {
        QStringList out;
        for (const auto &r : d.conn->query(sql).rows()) {
            QStringList f;
            for (const QVariant &v : r) f << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    // Every value an import writes: heads, lines, the number counter, the ledger and the archive.
    QStringList stored() {
        // IDs are left out as values, so two imports may hand out different ones and still compare
        // equal. Rows are sorted by voucher number, item, warehouse and the like, not by
        // insertion, so the order of writing does not matter either.
        QStringList all;
        // Of the head's two keys only their relation is kept: 1 if ID equals AutoID, otherwise 0.
        all << rows(QStringLiteral("SELECT cCode, dCJVDate, cInvCode, iCJVBCost, iCJVACost, cMemo, cMaker, cAccounter, dAccountDate, VT_ID, "
                                   "VouchType, zkts, cSysBarCode, CASE WHEN ID = AutoID THEN 1 ELSE 0 END FROM CostJustVouch ORDER BY cCode"));
        all << rows(QStringLiteral("SELECT h.cCode, l.cUnitCode, l.cInvCode, l.cFree1, l.cFree2, l.cFree3, l.cFree4, l.cFree5, l.cFree6, l.cFree7, "
                                   "l.cFree8, l.cFree9, l.cFree10, l.iNum, l.iCJVBCost, l.iCJVACost, l.iPrice, l.bRandom, l.cBVenCode "
                                   "FROM CostJustVouchs l JOIN CostJustVouch h ON h.ID = l.ID ORDER BY h.cCode, l.cInvCode, l.cUnitCode, l.cFree1"));
        all << rows(QStringLiteral("SELECT * FROM VoucherNumberCounter ORDER BY 1, 2"));
        // Type 22 marks the ledger rows that posting a price adjustment writes, so this part is
        // empty when no voucher was posted.
        all << rows(QStringLiteral("SELECT cVouCode, cWhCode, cInvCode, iAInPrice FROM Qv_Subsidiary WHERE cVouType = '22' ORDER BY 1, 2, 3"));
        all << rows(QStringLiteral("SELECT cInvCode, cFree1, fInvRCost FROM InvCheckFree ORDER BY 1, 2"));
        return all;
    }
};

// Two records in one document: A1 with two lines and no accounter, A2 with one line and an
// accounter. Both must be saved, but just A2 may reach the ledger.
TEST_F(PriceImport, VouchersAreSavedWithTheirLinesAndPostedWhenAsked) {
    // The vouchers are counted as a difference, so the test does not rely on the table being empty
    // at the start.
    const int before = vouchers();
    const Reply r = import({record(QStringLiteral("A1"), {entry(QStringLiteral("P1"), QStringLiteral("12.34567")),
                                                         entry(QStringLiteral("P2"), QStringLiteral("7"), QStringLiteral("<cFree1>red</cFree1>"))}),
                            record(QStringLiteral("A2"), {entry(QStringLiteral("P1"), QStringLiteral("6"))}, QStringLiteral("clerk"))});
    ASSERT_EQ(r.items.size(), 2) << r.raw.toStdString();
    // The key carries the ID given in the document, not the number the voucher receives in cCode.
    EXPECT_EQ(r.items[0].key, QStringLiteral("单据A1"));
    EXPECT_EQ(r.items[0].code, 0);
    EXPECT_EQ(r.items[0].dsc, QStringLiteral("成功导入："));
    EXPECT_EQ(r.items[1].key, QStringLiteral("单据A2"));
    EXPECT_EQ(vouchers(), before + 2);
    // Sorted by ID, the two new vouchers are the last two, and A1, saved first, comes before A2.
    const auto heads = d.conn->query(QStringLiteral("SELECT ID, cCode, dCJVDate, cMaker, cMemo, cAccounter FROM CostJustVouch ORDER BY ID")).rows();
    ASSERT_GE(heads.size(), 2);
    const auto &a1 = heads[heads.size() - 2], &a2 = heads.last();
    EXPECT_EQ(a1.value(2).toDate(), QDate(kYear, 1, 20));
    EXPECT_EQ(a1.value(3).toString(), QStringLiteral("clerk"));
    // A null and an empty accounter both count as unposted here.
    EXPECT_TRUE(a1.value(5).toString().isEmpty()) << "not posted";
    EXPECT_FALSE(a2.value(5).toString().isEmpty()) << "posted";
    // the price to the option's four decimals, each line with its stock
    EXPECT_EQ(count(QStringLiteral("CostJustVouchs"), QStringLiteral("ID = ?"), {a1.value(0)}), 2);
    // 12.34567 at four decimals.
    EXPECT_DOUBLE_EQ(d.conn->scalar(QStringLiteral("SELECT iCJVACost FROM CostJustVouchs WHERE ID = ? AND cInvCode = 'P1'"), {a1.value(0)}).toDouble(),
                     12.3457);
    // iNum is not in the document: 4 is the stock of P2 with the free item red.
    EXPECT_EQ(count(QStringLiteral("CostJustVouchs"), QStringLiteral("ID = ? AND cInvCode = 'P2' AND cFree1 = 'red' AND iNum = 4"), {a1.value(0)}), 1);
    // The ledger rows are found by the voucher number. A2 has one line, P1 in the one warehouse
    // that stocks it, hence one row; A1 must have none.
    EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '22' AND cVouCode = ?"), {a2.value(1)}), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '22' AND cVouCode = ?"), {a1.value(1)}), 0);
    EXPECT_TRUE(db::userTables(*d.conn).filter(QStringLiteral("qv_tmppricejdata")).isEmpty()) << "the work tables go with the document";
    EXPECT_TRUE(db::userTables(*d.conn).filter(QStringLiteral("temptable"), Qt::CaseInsensitive).isEmpty()) << "the save's kept scratch table too";
}

// Each case imports a document with one record on a shared database, compares the whole refusal
// text and then undoes its change. At the end a document with a good record between two refused
// ones shows that records are judged separately.
TEST_F(PriceImport, EachCheckRefusesTheRecordWithItsOwnText) {
    // An item code with a quote and a statement inside. It must come back unchanged in the refusal
    // text, and the check after the loop that P1 is still in Inventory shows that it was not run.
    const QString bad = QStringLiteral("x'); DROP TABLE Inventory; --");
    struct Case {
        const char *name;
        QString record;
        QString text;  // after "单据T导入失败："
        std::function<void()> setUp;
    };
    // The records are all called T, because that name is part of the expected text, and have no
    // accounter.
    auto rec = [&](const QStringList &entries, const QString &date = QStringLiteral("<dCJVDate>2026-01-20</dCJVDate>")) {
        return record(QStringLiteral("T"), entries, {}, date);
    };
    const QString p1 = entry(QStringLiteral("P1"), QStringLiteral("3"));
    const Case cases[] = {
        {"not a date", rec({p1}, QStringLiteral("<dCJVDate>2026-13-45</dCJVDate>")), QStringLiteral("请输入正确的日期格式"), {}},
        {"no date", rec({p1}, {}), QStringLiteral("制单日期不在当前会计月份内，不能新增价格调整单"), {}},
        {"date of another month", rec({p1}, QStringLiteral("<dCJVDate>2026-02-01</dCJVDate>")),
         QStringLiteral("制单日期不在当前会计月份内，不能新增价格调整单"), {}},
        {"no maker", QStringLiteral("<header><ID>T</ID><dCJVDate>2026-01-20</dCJVDate></header><body>%1</body>").arg(p1),
         QStringLiteral("制单人必输"), {}},
        {"no item", rec({entry(QString(), QStringLiteral("3"))}), QStringLiteral("存货编码不能为空"), {}},
        {"unknown item, an injection kept as data", rec({entry(bad, QStringLiteral("3"))}), QStringLiteral("单据T,存货编码%1或自由项不合法。").arg(bad), {}},
        {"a service", rec({entry(QStringLiteral("IS"), QStringLiteral("3"))}), QStringLiteral("单据T,存货编码IS或自由项不合法。"), {}},
        {"free item not in the archive", rec({entry(QStringLiteral("P2"), QStringLiteral("3"), QStringLiteral("<cFree1>blue</cFree1>"))}),
         QStringLiteral("单据T,存货编码P2或自由项不合法。"), {}},
        {"no price", rec({entry(QStringLiteral("P1"), QString())}), QStringLiteral("调整后计划价/售价不能为空!"), {}},
        {"negative price", rec({entry(QStringLiteral("P1"), QStringLiteral("-1"))}), QStringLiteral("数字不正确或小于零！"), {}},
        {"price not a number", rec({entry(QStringLiteral("P1"), QStringLiteral("1,5"))}), QStringLiteral("数字不正确或小于零！"), {}},
        {"month closed for the item", rec({p1}), QStringLiteral("存货已经期末处理。"),
         [&] { d.conn->execute(QStringLiteral("INSERT INTO Qv_Summary (cWhCode, cInvCode, iYear, iMonth, iperiod) VALUES ('WP', 'P1', 2026, 1, 1)")); }},
        {"by inventory, not a planned-price item", rec({entry(QStringLiteral("I1"), QStringLiteral("3"))}), QStringLiteral("存货I1不是计划价存货。"),
         [&] {
             // Without an archive row I1 would already be refused as an unknown item, and the
             // check for planned-price items would not be reached.
             d.conn->execute(QStringLiteral("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-i1', 'I1', 1)"));
             setOption("Qv", "cValueStyle", QStringLiteral("按存货核算"));
         }},
        {"by inventory, no price for the free items", rec({entry(QStringLiteral("P2"), QStringLiteral("3"), QStringLiteral("<cFree1>red</cFree1>"))}),
         QStringLiteral("仓库没有全部设置计价方式或计划价/售价核算的仓库中的存货没有设置计划价！"),
         [&] {
             // With free item 1 no longer checked, P2 passes the archive check even though its one
             // archive row is turned from red to blue. The price for red is then missing, and the
             // later check refuses the line.
             setOption("Qv", "cValueStyle", QStringLiteral("按存货核算"));
             d.conn->execute(QStringLiteral("UPDATE Inventory SET bCheckFree1 = 0 WHERE cInvCode = 'P2'"));
             d.conn->execute(QStringLiteral("UPDATE InvCheckFree SET cFree1 = 'blue' WHERE cInvCode = 'P2'"));
         }},
        {"a finished product under standard costing", rec({p1}), QStringLiteral("不能导入半成品或产成品价格调整单。"),
         [&] {
             // Standard costing is switched on by the start date and the flag, and bSelf makes P1
             // a product of the business's own. The undo below resets the flag and bSelf, not the
             // date.
             setOption("kj", "dKjFirstDate", QStringLiteral("2026-01-01"));
             setOption("kj", "bRLOrST", QStringLiteral("1"));
             d.conn->execute(QStringLiteral("UPDATE Inventory SET bSelf = 1 WHERE cInvCode = 'P1'"));
         }},
        {"the same item twice", rec({p1, entry(QStringLiteral("P1"), QStringLiteral("4"))}), QStringLiteral("存货P1重复"), {}},
        {"free items after the item without them", rec({p1, entry(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("<cFree2>x</cFree2>"))}),
         QStringLiteral("存货P1重复"), {}},
        {"the same item twice, another item between",
         rec({p1, entry(QStringLiteral("P2"), QStringLiteral("3"), QStringLiteral("<cFree1>red</cFree1>")), entry(QStringLiteral("P1"), QStringLiteral("4"))}),
         QStringLiteral("存货P1重复"), {}},
        // a refused line is no line a later one repeats
        {"the same item after its refused line", rec({entry(QStringLiteral("P1"), QStringLiteral("-1")), p1}), QStringLiteral("数字不正确或小于零！"), {}},
    };
    // Taken before the loop and compared after it: no refused record may leave a voucher behind.
    const int before = vouchers();
    for (const Case &k : cases) {
        // Most cases have no set-up, and calling an empty std::function throws.
        if (k.setUp) k.setUp();
        const QString &text = k.text;
        const Reply r = import({k.record});
        ASSERT_EQ(r.items.size(), 1) << k.name << r.raw.toStdString();
        // A refused record has an empty key; its name stands in the description instead.
        EXPECT_EQ(r.items[0].key, QString()) << k.name;
        EXPECT_EQ(r.items[0].code, 999) << k.name;
        // Trimmed because each refused line ends its text with a line break. A second complaint
        // would remain in the middle and fail the comparison, which is how the last case shows
        // that a line after a refused one of the same item is not called a duplicate.
        EXPECT_EQ(r.items[0].dsc.trimmed(), QStringLiteral("单据T导入失败：") + text) << k.name;
        // undo the case's change
        d.conn->execute(QStringLiteral("DELETE FROM Qv_Summary"));
        // Undone after every case, whether it had a set-up or not. The CASE puts the flag back on
        // P2 and leaves the other items as they are. The archive row added for I1 stays, so later
        // cases cannot count on I1 being unknown.
        d.conn->execute(QStringLiteral("UPDATE Inventory SET bSelf = 0, bCheckFree1 = CASE WHEN cInvCode = 'P2' THEN 1 ELSE bCheckFree1 END"));
        d.conn->execute(QStringLiteral("UPDATE InvCheckFree SET cFree1 = 'red' WHERE cInvCode = 'P2'"));
        setOption("kj", "bRLOrST", QStringLiteral("0"));
        setOption("Qv", "cValueStyle", QStringLiteral("按仓库核算"));
    }
    EXPECT_EQ(vouchers(), before);
    EXPECT_EQ(count(QStringLiteral("Inventory"), QStringLiteral("cInvCode = 'P1'")), 1);

    // each refused record reports its own lines only; the empty free items of an earlier line
    // are not matched by a later line's; the good record between them is saved
    const Reply r = import({rec({entry(QStringLiteral("P1"), QStringLiteral("-1")), entry(QStringLiteral("ZZ"), QStringLiteral("1"))}),
                            record(QStringLiteral("G"), {entry(QStringLiteral("P2"), QStringLiteral("3"), QStringLiteral("<cFree1>red</cFree1>")),
                                                         entry(QStringLiteral("P1"), QStringLiteral("3"))}),
                            rec({entry(QStringLiteral("P2"), QStringLiteral("x"), QStringLiteral("<cFree1>red</cFree1>"))})});
    // Three records give three replies although the first has two refused lines: the lines of one
    // record share an item.
    ASSERT_EQ(r.items.size(), 3) << r.raw.toStdString();
    // Checking goes on after the first refused line. Each line adds its own text with the record's
    // prefix and a line break, in line order.
    EXPECT_EQ(r.items[0].dsc, QStringLiteral("单据T导入失败：数字不正确或小于零！\r\n单据T导入失败：单据T,存货编码ZZ或自由项不合法。\r\n"));
    EXPECT_EQ(r.items[1].key, QStringLiteral("单据G"));
    EXPECT_EQ(r.items[2].dsc, QStringLiteral("单据T导入失败：数字不正确或小于零！\r\n"));
    // The loop added nothing, so the one voucher more is G.
    EXPECT_EQ(vouchers(), before + 1);
}

// Three outcomes for a document that is not imported: an empty reply for some operations, an error
// for the document as a whole, and the same refusal under each record's name when the accounting
// state is not ready.
TEST_F(PriceImport, OperationsAndTheChecksOfTheWholeDocument) {
    const QString good = record(QStringLiteral("A"), {entry(QStringLiteral("P1"), QStringLiteral("3"))});
    const int before = vouchers();
    // These operations give no reply at all, not even an error, and the name's case makes no
    // difference: EMPTY and empty act alike.
    for (const char *proc : {"Edit", "EMPTY", "empty"}) {
        const Reply r = import({good}, QString::fromLatin1(proc));
        EXPECT_TRUE(r.raw.isEmpty()) << proc;
    }
    Reply r = import({good}, QStringLiteral("DELETE"));
    EXPECT_EQ(r.errorCode, QStringLiteral("710"));
    EXPECT_EQ(r.errorText, QStringLiteral("本模块暂不提供此功能"));
    // Goes through run(), since import() would wrap the text in a well-formed document. The
    // element is left unclosed, so parsing fails.
    r = run("ClsPriceJustVou", QStringLiteral("<a>"));
    EXPECT_EQ(r.errorCode, QStringLiteral("100"));
    EXPECT_TRUE(r.errorText.startsWith(QStringLiteral("解析XML时发生错误，请检查XML参数格式")));
    // Checked once for all the operations above: none of them may have saved the good record.
    EXPECT_EQ(vouchers(), before);

    // the document's own checks refuse every record with their text
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QString text;
    } cases[] = {
        {"openings not posted", [&] { d.conn->execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0")); }, QStringLiteral("系统没有期初记账")},
        {"no period", [&] { d.conn->execute(QStringLiteral("DELETE FROM Dz_mend")); }, QStringLiteral("系统错误，没有设置会计期间")},
    };
    for (const Case &k : cases) {
        // The periods are copied before the set-up, because both set-ups change or empty that
        // table; they are put back row by row after the import.
        const auto dz = d.conn->query(QStringLiteral("SELECT iYear, iPeriod, iyPeriod, bFlag_Qv FROM Dz_mend")).rows();
        k.setUp();
        r = import({good});
        ASSERT_EQ(r.items.size(), 1) << k.name << r.raw.toStdString();
        // The state concerns the whole document, but the text still comes as a refusal of the
        // record, with its ID in front.
        EXPECT_EQ(r.items[0].dsc.trimmed(), QStringLiteral("单据A导入失败：") + k.text) << k.name;
        d.conn->execute(QStringLiteral("DELETE FROM Dz_mend"));
        for (const auto &row : dz)
            d.conn->execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag_Qv) VALUES (?, ?, ?, ?)"), {row[0], row[1], row[2], row[3]});
        d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET dKeepDate = NULL"));
    }
    // a later posting, a login date outside the costing month: the voucher service refuses new
    // vouchers at once, with its reason
    d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET dKeepDate = '2026-01-31'"));
    r = import({good});
    ASSERT_EQ(r.items.size(), 1) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].key, QString());
    EXPECT_EQ(r.items[0].code, 999);
    EXPECT_TRUE(r.items[0].dsc.contains(QStringLiteral("2026-01-31"))) << r.items[0].dsc.toStdString();
    d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET dKeepDate = NULL"));
    // A login in February while January is still the costing month. The posting date was cleared
    // just before, so that this is the one remaining cause.
    login = logIn(QDate(kYear, 2, 3));
    r = import({good});
    ASSERT_EQ(r.items.size(), 1) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].code, 999);
    // Asks for some reason and not a certain text, since the wording comes from the voucher
    // service.
    EXPECT_FALSE(r.items[0].dsc.isEmpty());
    EXPECT_EQ(vouchers(), before);
}

// Runs the import command on a file with one good record to be posted and one with a negative
// price, then checks the exit code, the result text, the progress text and the database.
TEST_F(PriceImport, TheCommandReportsSavedVouchersAndRefusedLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prices.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(document(QStringLiteral("ADD"), {record(QStringLiteral("A"), {entry(QStringLiteral("P1"), QStringLiteral("3"))}, QStringLiteral("clerk")),
                                            record(QStringLiteral("B"), {entry(QStringLiteral("P1"), QStringLiteral("-3"))})})
                .toUtf8());
    // Closing writes out what is still buffered; the command opens the file again by its path.
    f.close();
    QString o, e;
    QTextStream out(&o), err(&e);
    // Signs in to the test database with the date and year the command has parsed. The text
    // argument for a failed login is not used.
    const cli::LoginFn fn = [&](const cli::BatchLoginArgs &a, QString *) { return logIn(a.date, a.year); };
    const int rc = cli::importCommand({QStringLiteral("import"), path, QStringLiteral("--kind"), QStringLiteral("price-adjustment"), QStringLiteral("--user"),
                                       QStringLiteral("clerk"), QStringLiteral("--date"), QStringLiteral("2026-01-15")},
                                      out, err, fn);
    // A text stream holds back what it writes, so both are flushed before their strings are
    // examined.
    out.flush();
    err.flush();
    // The code is 3 although one record was imported: a partly refused document does not count as
    // a plain success.
    EXPECT_EQ(rc, 3) << o.toStdString() << e.toStdString();
    // The word document stands where the key would be, because a refused record has none. Results
    // go to the output stream and progress to the error stream, so the two can be separated.
    EXPECT_TRUE(o.contains(QStringLiteral("refused (document): 单据B导入失败：数字不正确或小于零！"))) << o.toStdString();
    EXPECT_TRUE(o.endsWith(QStringLiteral("1 imported, 1 refused\n"))) << o.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral("progress 2/2 records"))) << e.toStdString();
    // The voucher of record A was posted, so its accounter is filled.
    EXPECT_EQ(count(QStringLiteral("CostJustVouch"), QStringLiteral("cAccounter IS NOT NULL")), 1);
}

// The vouchers of a document that ask for no posting are written together; the service's own
// save, one voucher at a time, is the reference: the same replies, heads, lines, numbers and
// postings, with a posting record between runs, a number held by hand, a voucher the service's
// save refuses and one priced without stock.
TEST_F(PriceImport, ARunOfVouchersStoresWhatTheServiceStoresOneAtATime) {
    // P3 has a price but no stock, and P4 has stock but a null price, which the checks let through
    // and the save refuses. P1 gets stock in a second warehouse, WR, so one entry for it gives two
    // lines.
    auto addItems = [&] {
        d.conn->executeBatch(QStringLiteral(
            "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P3', 'no stock', '01', '计划价法');\n"
            "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P4', 'no planned price', '01', '计划价法');\n"
            "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p3', 'P3', 7);\n"
            "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p4', 'P4', NULL);\n"
            // a second archive row of P1 (the archive has no unique key): P1's stock still counts once
            "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p1b', 'P1', 5);\n"
            "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) VALUES ('WR', 'P1', 2026, 1, '10', 3, 18);\n"
            "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) VALUES ('WP', 'P4', 2026, 1, '10', 2, 8)"));
    };
    // Five decimals against an option of four, so both ways have to round, and to the same value.
    const QString p1 = entry(QStringLiteral("P1"), QStringLiteral("3.33335"));
    const QString p2 = entry(QStringLiteral("P2"), QStringLiteral("6.5"), QStringLiteral("<cFree1>red</cFree1>"));
    // R3 fails a check, R5 fails in the save and R4 asks for posting, which separates the vouchers
    // before it from those after it. R7 has neither a memo nor an accounter element. Five of the
    // seven are saved.
    const QStringList doc {record(QStringLiteral("R1"), {p1, p2}),
                           record(QStringLiteral("R2"), {entry(QStringLiteral("P3"), QStringLiteral("8"))}),
                           record(QStringLiteral("R3"), {entry(QStringLiteral("P1"), QStringLiteral("-2"))}),
                           record(QStringLiteral("R4"), {entry(QStringLiteral("P1"), QStringLiteral("4"))}, QStringLiteral("clerk")),
                           record(QStringLiteral("R5"), {entry(QStringLiteral("P4"), QStringLiteral("4"))}),
                           record(QStringLiteral("R6"), {p2, entry(QStringLiteral("P1"), QStringLiteral("5"))}),
                           QStringLiteral("<header><ID>R7</ID><dCJVDate>2026-01-20</dCJVDate><cMaker>clerk</cMaker></header><body>%1</body>").arg(p1)};
    // SetUp replaces the database, so the items have to be added again after it.
    auto fresh = [&] {
        SetUp();
        addItems();
    };
    // the number the second saved voucher takes (on the fixture as set up), then held by a voucher
    // entered by hand
    addItems();
    // A trial import, made just to see the number given to the second saved voucher, row 1 when
    // sorted by AutoID. If there were no such row, value() would give an empty one and the check
    // below would stop the test.
    Reply r = importAs(doc, true);
    const QString held = d.conn->query(QStringLiteral("SELECT cCode FROM CostJustVouch ORDER BY AutoID")).rows().value(1).value(0).toString();
    ASSERT_FALSE(held.isEmpty()) << r.raw.toStdString();
    // Both ways start from the same state with the number already taken by a voucher entered by
    // hand, so each has to pass over it. The rows are collected before the next call replaces the
    // database.
    auto importFresh = [&](bool oneByOne, QStringList &rowsOut) {
        fresh();
        d.conn->execute(QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate, cMaker, VouchType) VALUES (900, ?, '2026-01-02', 'hand', '22')"), {held});
        const Reply reply = importAs(doc, oneByOne);
        rowsOut = stored();
        return reply;
    };
    QStringList alone, together;
    const Reply one = importFresh(true, alone);
    const Reply run = importFresh(false, together);
    ASSERT_EQ(one.items.size(), 7) << one.raw.toStdString();
    // Seven records less R3 and R5.
    EXPECT_EQ(one.count(0), 5) << one.raw.toStdString();
    EXPECT_EQ(one.items[4].dsc, QStringLiteral("存货没有计划价或售价。\r\n")) << "the service's save refuses R5";
    // The raw reply is compared, which covers the order of the items and their exact texts as well
    // as the codes.
    EXPECT_EQ(run.raw, one.raw);
    EXPECT_EQ(together.join(QLatin1Char('\n')).toStdString(), alone.join(QLatin1Char('\n')).toStdString());
    // each P1 line holds its warehouse's stock once
    EXPECT_EQ(count(QStringLiteral("CostJustVouchs"),
                    QStringLiteral("cInvCode = 'P1' AND iNum <> (SELECT SUM(COALESCE(S.iAInQuantity, 0) - COALESCE(S.iAOutQuantity, 0)) "
                                   "FROM Qv_Subsidiary S WHERE S.cInvCode = 'P1' AND S.cWhCode = CostJustVouchs.cUnitCode AND S.cVouType <> '33')")),
              0);
    // The count of zero above would also hold if there were no lines for P1 at all; this rules
    // that out.
    EXPECT_GT(count(QStringLiteral("CostJustVouchs"), QStringLiteral("cInvCode = 'P1'")), 0);
    // One voucher still has that number, the one entered by hand: the import neither reused nor
    // replaced it.
    EXPECT_EQ(count(QStringLiteral("CostJustVouch"), QStringLiteral("cCode = ?"), {held}), 1);
    EXPECT_TRUE(db::userTables(*d.conn).filter(QStringLiteral("qv_tmppricej"), Qt::CaseInsensitive).isEmpty()) << "the run's work tables go too";
}

// Runs whose every line has its archive price and a free item for each one its item tracks: the
// lines are priced straight into the vouchers (the highest of an item's archive prices, stock in
// two warehouses, an item without stock in its assigned warehouse or the first priced one). A
// line that only its warehouse refuses (an item assigned to an average-cost warehouse) sends the
// run back to the checked road, as does an item whose free-item flag is neither 0 nor 1. Costed
// by warehouse or by inventory, either way the same vouchers as the service's, one at a time.
TEST_F(PriceImport, ARunPricedFromTheArchiveStoresWhatTheServiceStores) {
    // P1 now has archive prices 5 and 8, of which 8 must be taken. P5 has a price for each free
    // item, 6 for red and 9.125 for blue, and stock for blue alone. P6 is assigned to WR and P8 to
    // W1, both without stock; P7 has neither stock nor assignment. P9 has the flag value 2.
    const QString items = QStringLiteral(
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p1b', 'P1', 8);\n"
        "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) VALUES ('WR', 'P1', 2026, 1, '10', 3, 18);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType, bFree1, bCheckFree1) VALUES ('P5', 'two prices', '01', '计划价法', 1, 1);\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('g-p5r', 'P5', 'red', 6);\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('g-p5b', 'P5', 'blue', 9.125);\n"
        "INSERT INTO Qv_Subsidiary (cWhCode, cInvCode, cFree1, iYear, iMonth, cVouType, iAInQuantity, iAInPrice) "
        "VALUES ('WP', 'P5', 'blue', 2026, 1, '10', 2, 17);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P6', 'assigned retail', '01', '计划价法');\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p6', 'P6', 3);\n"
        "INSERT INTO whinvcontrapose (cWhCode, cInvCode) VALUES ('WR', 'P6');\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P7', 'unassigned', '01', '计划价法');\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p7', 'P7', 4);\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType) VALUES ('P8', 'assigned average', '01', '计划价法');\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('g-p8', 'P8', 2);\n"
        "INSERT INTO whinvcontrapose (cWhCode, cInvCode) VALUES ('W1', 'P8');\n"
        "INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cValueType, bFree1, bCheckFree1) VALUES ('P9', 'odd flag', '01', '计划价法', 1, 2);\n"
        "INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('g-p9', 'P9', 'red', 3)");
    const QString red = QStringLiteral("<cFree1>red</cFree1>"), blue = QStringLiteral("<cFree1>blue</cFree1>");
    const struct {
        const char *name;
        QStringList doc;
        int saved;
        int highestPrices;  // lines holding the highest archive price of their own free items
        const char *basis = "按仓库核算";
    } cases[] = {
        {"priced straight",
         {record(QStringLiteral("R1"), {entry(QStringLiteral("P1"), QStringLiteral("3.33335")), entry(QStringLiteral("P5"), QStringLiteral("7"), blue)}),
          record(QStringLiteral("R2"), {entry(QStringLiteral("P6"), QStringLiteral("4")), entry(QStringLiteral("P7"), QStringLiteral("5"))}),
          record(QStringLiteral("R3"), {entry(QStringLiteral("P2"), QStringLiteral("6.5"), red), entry(QStringLiteral("P5"), QStringLiteral("1"), red)})},
         3, 3},
        {"a warehouse refuses",
         {record(QStringLiteral("R1"), {entry(QStringLiteral("P1"), QStringLiteral("4"))}),
          record(QStringLiteral("R2"), {entry(QStringLiteral("P7"), QStringLiteral("2")), entry(QStringLiteral("P8"), QStringLiteral("2"))}),
          record(QStringLiteral("R3"), {entry(QStringLiteral("P5"), QStringLiteral("5"), blue)})},
         2, 3},
        {"a free-item flag neither 0 nor 1",
         {record(QStringLiteral("R1"), {entry(QStringLiteral("P9"), QStringLiteral("4"), red)}),
          record(QStringLiteral("R2"), {entry(QStringLiteral("P1"), QStringLiteral("2"))})},
         1, 2},
        {"costed by inventory",
         {record(QStringLiteral("R1"), {entry(QStringLiteral("P1"), QStringLiteral("3")), entry(QStringLiteral("P5"), QStringLiteral("7"), blue)}),
          record(QStringLiteral("R2"), {entry(QStringLiteral("P6"), QStringLiteral("4")), entry(QStringLiteral("P2"), QStringLiteral("6.5"), red)})},
         2, 3, "按存货核算"},
    };
    // A refused record counts against saved: the second case loses R2 as a whole, because its line
    // for P8 is refused although the one for P7 is good, and keeps 2 of 3.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList alone, together;
        // The order matters: SetUp brings a new database, so the items and the costing basis have
        // to be written after it.
        auto fresh = [&] {
            SetUp();
            d.conn->executeBatch(items);
            setOption("Qv", "cValueStyle", QString::fromUtf8(c.basis));
        };
        fresh();
        const Reply one = importAs(c.doc, true);
        alone = stored();
        fresh();
        const Reply run = importAs(c.doc, false);
        together = stored();
        EXPECT_EQ(one.count(0), c.saved) << one.raw.toStdString();
        EXPECT_EQ(run.raw, one.raw);
        EXPECT_EQ(together.join(QLatin1Char('\n')).toStdString(), alone.join(QLatin1Char('\n')).toStdString());
        // P1 has stock in two warehouses, so one entry gives two lines at 8, and P5 in blue gives
        // one at 9.125: 2 + 1 = 3 in the first case. The third case has P1 alone, hence 2. P5 in
        // red, at 6, is not counted.
        EXPECT_EQ(count(QStringLiteral("CostJustVouchs"),
                        QStringLiteral("(cInvCode = 'P5' AND cFree1 = 'blue' AND iCJVBCost = 9.125) OR (cInvCode = 'P1' AND iCJVBCost = 8)")),
                  c.highestPrices);
    }
}

// A run's numbers are taken at once; the service's GetVouchNum, one voucher at a time, is the
// reference: a rule seeded by the voucher date, the maker and the memo (one voucher without a
// memo after one with), numbers held by hand passed over, a counter already moved on.
TEST_F(PriceImport, ARunTakesTheNumbersTheServiceTakesOneAVoucher) {
    // Copied now, because importAs replaces the login through SetUp. The name is part of each
    // prefix.
    const QString user = login->cUserName();
    auto rec = [](const char *id, const char *day, const char *memo) {
        // An empty memo leaves the element out, so the prefix of that voucher is the date and the
        // user name with nothing between them.
        const QString m = *memo ? QStringLiteral("<cMemo>%1</cMemo>").arg(QString::fromUtf8(memo)) : QString();
        return QStringLiteral("<header><ID>%1</ID><dCJVDate>%2</dCJVDate><cMaker>clerk</cMaker>%3</header><body>%4</body>")
            .arg(QString::fromLatin1(id), QString::fromLatin1(day), m, entry(QStringLiteral("P1"), QStringLiteral("3")));
    };
    // N3 writes its date with slashes and must still get the prefix 20260121. N2 and N5 have no
    // memo and follow vouchers that have one, so a memo carried over would show in their prefix.
    const QStringList doc {rec("N1", "2026-01-20", "a"), rec("N2", "2026-01-20", ""), rec("N3", "2026/1/21", "a"),
                           rec("N4", "2026-01-20", "a"), rec("N5", "2026-01-20", ""), rec("N6", "2026-01-20", "a")};
    // Hides the fixture's method of the same name. The rule, the counter and the numbers held by
    // hand are written after SetUp, since that replaces the database.
    auto importAs = [&](bool oneByOne, QStringList &rowsOut) {
        SetUp();
        d.conn->execute(QStringLiteral("UPDATE VoucherNumberRule SET cRuleXml = ? WHERE CardNumber = 'Qv51'"),
                        {QStringLiteral("<单据编号 种子=\"\" 流水号长度=\"3\"><前缀 对象名称=\"单据日期\" 源表字段名=\"dCJVDate\" 种子=\"\"/>"
                                        "<前缀 对象名称=\"备注\" 源表字段名=\"cMemo\" 种子=\"\"/><前缀 对象名称=\"制单人\" 种子=\"\"/></单据编号>")});
        // The counter for January 21 with memo a stands at 6, so 7 is next. That number is among
        // those held by hand below, and N3 has to get 8.
        d.conn->execute(QStringLiteral("INSERT INTO VoucherNumberCounter (CardNumber, cPrefix, iLast) VALUES ('Qv51', ?, 6)"), {QStringLiteral("20260121a") + user});
        int id = 900;
        for (const auto &[prefix, serial] : {std::pair {"20260120a", "001"}, std::pair {"20260120a", "002"}, std::pair {"20260120a", "004"},
                                              std::pair {"20260120", "002"}, std::pair {"20260121a", "007"}})
            d.conn->execute(QStringLiteral("INSERT INTO CostJustVouch (ID, cCode, dCJVDate, cMaker, VouchType) VALUES (?, ?, '2026-01-02', 'hand', '22')"),
                            {id++, QString::fromLatin1(prefix) + user + QString::fromLatin1(serial)});
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsPriceJustVou"));
        qobject_cast<bridgewell::ClsPriceJustVou *>(obj.get())->saveOneByOne(oneByOne);
        QVariantList args {document(QStringLiteral("ADD"), doc), QVariant::fromValue<QObject *>(login.get())};
        const Reply reply = parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
        rowsOut.clear();
        // The vouchers entered by hand have another maker and are left out. Sorting by AutoID
        // gives the order of saving, which is the order of the records.
        for (const auto &r : d.conn->query(QStringLiteral("SELECT cCode, cSysBarCode FROM CostJustVouch WHERE cMaker = 'clerk' ORDER BY AutoID")).rows())
            rowsOut << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString();
        // The counters are compared too: equal codes with different counters would lead to
        // different numbers in the next import.
        for (const auto &r : d.conn->query(QStringLiteral("SELECT cPrefix, iLast FROM VoucherNumberCounter WHERE CardNumber = 'Qv51' ORDER BY 1")).rows())
            rowsOut << r.value(0).toString() + QLatin1Char('=') + r.value(1).toString();
        return reply;
    };
    QStringList alone, together;
    const Reply one = importAs(true, alone);
    const Reply run = importAs(false, together);
    ASSERT_EQ(one.count(0), 6) << one.raw.toStdString();
    EXPECT_EQ(run.raw, one.raw);
    EXPECT_EQ(together.join(QLatin1Char('\n')).toStdString(), alone.join(QLatin1Char('\n')).toStdString());
    // the codes themselves: each prefix's next free serial in record order
    QStringList expected, codes;
    // For 20260120a the numbers 1, 2 and 4 are held, so N1, N4 and N6 get 3, 5 and 6. For 20260120
    // without a memo just 2 is held, so N2 and N5 get 1 and 3.
    for (const auto &[prefix, serial] : {std::pair {"20260120a", "003"}, std::pair {"20260120", "001"}, std::pair {"20260121a", "008"},
                                          std::pair {"20260120a", "005"}, std::pair {"20260120", "003"}, std::pair {"20260120a", "006"}})
        expected << QString::fromLatin1(prefix) + user + QString::fromLatin1(serial);
    // The first six rows are vouchers and the rest counters. The code is the part before the first
    // blank, which holds as long as the user name has no blank.
    for (const QString &row : together.mid(0, 6)) codes << row.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(codes, expected);
}

// A failing statement while a run of vouchers is written together: the run is undone and its
// vouchers go through the service one at a time; each record is saved whole, with all its
// lines, or leaves nothing, and the reply says which.
TEST_F(PriceImport, AFailingStatementOfARunLeavesEachVoucherWholeOrOut) {
    // The ID goes into the memo as well. It is the only trace of the record in the stored voucher,
    // whose number is given by the service.
    auto rec = [](const char *id, const QStringList &entries) {
        return QStringLiteral("<header><ID>%1</ID><dCJVDate>2026-01-20</dCJVDate><cMaker>clerk</cMaker><cMemo>%1</cMemo></header><body>%2</body>")
            .arg(QString::fromLatin1(id), entries.join(QString()));
    };
    const QStringList doc {rec("S1", {entry(QStringLiteral("P1"), QStringLiteral("3"))}),
                           rec("S2", {entry(QStringLiteral("P2"), QStringLiteral("4"), QStringLiteral("<cFree1>red</cFree1>")),
                                      entry(QStringLiteral("P1"), QStringLiteral("5"))}),
                           rec("S3", {entry(QStringLiteral("P1"), QStringLiteral("6"))})};
    // The number of lines a whole voucher has: one per entry, since both items are stocked in one
    // warehouse here.
    const QHash<QString, int> lines {{QStringLiteral("S1"), 1}, {QStringLiteral("S2"), 2}, {QStringLiteral("S3"), 1}};
    // which records are in, each checked whole; then taken out again for the next try
    auto saved = [&](qint64 n) {
        QStringList in;
        // The LEFT JOIN keeps a head without lines in the result with a count of 0, so a
        // half-saved voucher fails the check below; an inner join would hide it.
        for (const auto &row : d.conn->query(QStringLiteral("SELECT h.cMemo, COUNT(l.AutoID) FROM CostJustVouch h LEFT JOIN CostJustVouchs l "
                                                            "ON l.ID = h.ID WHERE h.cMaker = 'clerk' GROUP BY h.cMemo ORDER BY h.cMemo"))
                                   .rows()) {
            in << row.value(0).toString();
            EXPECT_EQ(row.value(1).toInt(), lines.value(row.value(0).toString())) << n << " " << row.value(0).toString().toStdString();
        }
        // The lines go first, because they are found through their heads.
        d.conn->execute(QStringLiteral("DELETE FROM CostJustVouchs WHERE ID IN (SELECT ID FROM CostJustVouch WHERE cMaker = 'clerk')"));
        d.conn->execute(QStringLiteral("DELETE FROM CostJustVouch WHERE cMaker = 'clerk'"));
        return in;
    };
    qint64 statements = 0;
    // The list of tables before the import, to show that it leaves no work table behind.
    const QStringList tables = db::userTables(*d.conn);
    Reply r = import(doc, QStringLiteral("add"), 0, &statements);
    ASSERT_EQ(r.count(0), 3) << r.raw.toStdString();
    EXPECT_EQ(db::userTables(*d.conn), tables) << "the run's work tables go with the document";
    EXPECT_EQ(saved(0), QStringList({QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    int whole = 0, none = 0;
    // With 60 statements the stride is 10 and the failures fall on 1, 11, 21 and so on up to 51.
    // The minimum of 1 keeps the loop moving when there are fewer than six statements.
    const qint64 stride = std::max<qint64>(1, statements / 6);
    for (qint64 n = 1; n <= statements; n += stride) {
        r = import(doc, QStringLiteral("add"), n);
        QStringList reported;
        // The key of a saved record is its ID after two characters, so cutting those off turns
        // 单据S1 into S1, the form in which the memo holds it.
        for (const Item &i : r.items)
            if (i.code == 0) reported << i.key.mid(2);
        const QStringList in = saved(n);
        // The central rule: what the reply calls saved is what is stored, no more and no less, in
        // the same order.
        EXPECT_EQ(in, reported) << n << r.raw.toStdString();
        if (in.size() == 3) ++whole;
        if (in.isEmpty()) ++none;
    }
    EXPECT_GT(whole, 0) << "a failure inside the run is answered one voucher at a time";
    EXPECT_GT(none, 0) << "a failure before the records leaves the document out";
    // the commit failing after the run's work tables were dropped: they are back, and dropped
    const failpoint::Digest before = failpoint::digest(*d.conn);
    {
        // Makes the first commit fail. The inner block ends this before the database is examined.
        FailAt fail(bridgewell::kFaultCommit, 1);
        r = import(doc);
    }
    EXPECT_EQ(r.count(0), 0) << r.raw.toStdString();
    // Compares the whole database, not just the vouchers, so a counter left moved on would show
    // too.
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(*d.conn)).isEmpty());
    EXPECT_EQ(db::userTables(*d.conn), tables);
}

// Imports one voucher that asks for posting, again and again with a different statement failing,
// and sorts each outcome into three kinds: nothing kept, saved but unposted, or posted with a
// failure after the commit. The differences from the first state decide which tables may have
// changed.
TEST_F(PriceImport, AFailingStatementLeavesItsRecordOutOrItsVoucherUnposted) {
    const QStringList doc {record(QStringLiteral("A"), {entry(QStringLiteral("P1"), QStringLiteral("3"))}, QStringLiteral("clerk"))};
    const failpoint::Digest before = failpoint::digest(*d.conn);
    // the tables that differ from before are put back from an untouched copy
    testdb::Database pristine = testdb::seeded(QStringLiteral("bridgewell"), fill);
    // The copy gets the same additions as the database under test; otherwise putting tables back
    // from it would bring in differences of its own.
    addPrices(*pristine.conn);
    // Takes the list that differences() gives, where an entry begins with the table name followed
    // by a blank. A table marked as new is dropped; any other is emptied and refilled from the
    // copy.
    auto restore = [&](const QStringList &diff) {
        for (const QString &entry : diff) {
            const QString t = entry.section(QLatin1Char(' '), 0, 0);
            // The name is pasted into the statements, because a table name cannot be a parameter.
            // It must therefore be a plain identifier.
            db::requirePlainIdentifier(t);
            if (entry.endsWith(QLatin1String("(new)"))) {
                d.conn->execute(QStringLiteral("DROP TABLE %1").arg(t));
                continue;
            }
            const db::Recordset rows = pristine.conn->query(QStringLiteral("SELECT * FROM %1").arg(t));
            d.conn->execute(QStringLiteral("DELETE FROM %1").arg(t));
            // One question mark for each column: a table of three columns gives VALUES (?, ?, ?).
            // The column names are listed, so the values do not depend on the column order of the
            // target table.
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(t, rows.fieldNames().join(QStringLiteral(", ")),
                                            QStringList(rows.fieldCount(), QStringLiteral("?")).join(QStringLiteral(", ")));
            for (const auto &row : rows.rows()) d.conn->execute(insert, db::Params(row.begin(), row.end()));
        }
        // Without this a table not fully put back would be blamed on the next failure tried. In a
        // lambda an ASSERT leaves only the lambda, so the test itself goes on, marked as failed.
        const QStringList left = failpoint::differences(before, failpoint::digest(*d.conn));
        ASSERT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    };
    // the tables a save alone writes, and the statements of a save with its posting
    import({record(QStringLiteral("A"), {entry(QStringLiteral("P1"), QStringLiteral("3"))})});
    // The import just before had no accounter, so these are the tables that saving alone changes.
    // They are the limit later for a voucher whose posting failed.
    const QStringList saveTables = failpoint::differences(before, failpoint::digest(*d.conn));
    ASSERT_FALSE(saveTables.isEmpty());
    QStringList savedNames;
    for (const QString &t : saveTables) savedNames << t.section(QLatin1Char(' '), 0, 0);
    // Back to the first state, so that the next comparison shows the save and the posting together
    // and nothing from this import.
    restore(saveTables);
    qint64 statements = 0;
    Reply r = import(doc, QStringLiteral("add"), 0, &statements);
    ASSERT_EQ(r.count(0), 1) << r.raw.toStdString();
    ASSERT_EQ(r.items.size(), 1) << r.raw.toStdString();
    const QStringList postedTables = failpoint::differences(before, failpoint::digest(*d.conn));
    // Posting has to change further tables; if it did not, the saved and the posted outcome could
    // not be told apart below.
    ASSERT_GT(postedTables.size(), saveTables.size());
    restore(postedTables);

    // every statement would cost minutes under the sanitizers: a stride through the document's
    // statements reaches its checks, the line table, the pricing, the save and the posting (the
    // service's own tests walk every statement of its save and posting)
    int unposted = 0, undone = 0, afterCommit = 0;
    const qint64 stride = std::max<qint64>(1, statements / 6);
    // The last step is shortened so that the last statement is tried as well. With 60 statements
    // the numbers are 1, 11, up to 51, then 51 + 9 = 60, and after that the plain stride of 10
    // ends the loop.
    for (qint64 n = 1; n <= statements; n += (n + stride > statements && n != statements ? statements - n : stride)) {
        r = import(doc, QStringLiteral("add"), n);
        const QStringList diff = failpoint::differences(before, failpoint::digest(*d.conn));
        // One item and that a success: the posting went through as well, so the failure came too
        // late to undo anything.
        if (r.count(0) == 1 && r.items.size() == 1) {
            // a work table's drop after the commit: the document is in, posted and whole; at most
            // the one table whose drop failed is left (the next import replaces it)
            QStringList names;
            for (const QString &t : diff)
                if (!t.endsWith(QLatin1String("(new)"))) names << t.section(QLatin1Char(' '), 0, 0);
            // All the tables of a normal posted import must have changed here; new tables were
            // left out of names, since they are the leftovers counted next.
            for (const QString &t : postedTables) EXPECT_TRUE(names.contains(t.section(QLatin1Char(' '), 0, 0))) << n << ": " << t.toStdString();
            EXPECT_LE(diff.size() - names.size(), 1) << n << ": " << diff.join(QStringLiteral(", ")).toStdString();
            ++afterCommit;
            restore(diff);
        } else if (r.count(0) == 1) {
            // saved: the posting failed and left the voucher saved and unposted
            ASSERT_EQ(r.items.size(), 2) << n << r.raw.toStdString();
            EXPECT_EQ(r.items[1].key, QStringLiteral("记账失败！")) << n;
            EXPECT_FALSE(r.items[1].dsc.isEmpty()) << n;
            // A table outside the save's own would mean that part of the posting had stayed
            // behind.
            for (const QString &t : diff) EXPECT_TRUE(savedNames.contains(t.section(QLatin1Char(' '), 0, 0))) << n << ": " << t.toStdString();
            ++unposted;
            restore(diff);
        } else {
            // Not a single difference is allowed, so there is nothing to put back before the next
            // try.
            EXPECT_TRUE(diff.isEmpty()) << n << ": " << diff.join(QStringLiteral(", ")).toStdString();
            ++undone;
        }
    }
    EXPECT_GT(unposted, 0);
    EXPECT_GT(undone, 0);
    EXPECT_GT(afterCommit, 0) << "the last statement is a drop after the commit";
    // the commit failing: the document as before, no success item
    {
        FailAt fail(bridgewell::kFaultCommit, 1);
        r = import(doc);
    }
    EXPECT_EQ(r.count(0), 0) << r.raw.toStdString();
    // A failed commit gives one item for the whole document, under a general key instead of the
    // voucher's, and the success already noted for the record must not appear beside it.
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].key, QStringLiteral("产生未知异常，导入失败！"));
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(*d.conn)).isEmpty());
}

} // namespace

// The account-settings imports: gates, record keys, checks against the archives and the chart,
// and the add, edit, refuse and empty operations on the set-up tables.
#include "BridgewellFixture.h"

using namespace bwtest;

namespace {

// Adds nothing to ImportTest; it only gives these tests their own suite name.
class Settings : public ImportTest {};

// Pairs one record with the answer expected for it, so a single table both builds the document and
// checks the reply.
struct CheckCase {
    const char *name;
    // The XML inside one record, without the wrapper that document() supplies.
    QString record;
    int code;
    QString dsc;  // "" with code 0: "ok"
    // A null QString, written as QString() or {}, means the key is not compared. An empty but
    // non-null string would be compared.
    QString key;
};

// Matches items to cases by position, so the reply must hold one item per record in document
// order. It returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper,
// so the calling test still goes on to its row counts.
void expectItems(const Reply &r, const std::vector<CheckCase> &cases) {
    // Must stop here on a size mismatch, since the loop below indexes r.items by the case number.
    // The raw reply is printed because a document-level error would give no items to look at.
    ASSERT_EQ(r.items.size(), qsizetype(cases.size())) << r.raw.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(r.items[i].code, cases[i].code);
        // For code 0 the dsc of the case is ignored, which is why accepted cases leave it as {}.
        EXPECT_EQ(r.items[i].dsc, cases[i].code == 0 ? QStringLiteral("ok") : cases[i].dsc);
        if (!cases[i].key.isNull()) {
            EXPECT_EQ(r.items[i].key, cases[i].key);
        }
    }
}

// Keeps the order of the table, which is what lets expectItems compare item i with case i.
QStringList recordsOf(const std::vector<CheckCase> &cases) {
    QStringList l;
    for (const auto &c : cases) l << c.record;
    return l;
}

// Each refused record breaks one rule, apart from the first, which breaks two. The accepted ones
// then have to account for every row in the table, so a refused record that was written anyway
// would show up in the count.
TEST_F(Settings, InventoryAccountChecksAndKeys) {
    // The missing-key and missing-account texts are kept apart because the first case expects both
    // joined in one dsc, while "no account" expects only the second.
    const QString noKey = QStringLiteral("仓库编码、存货分类编码、存货编码三者必须输入其中之一。");
    const QString noAccount = QStringLiteral("存货科目编码、差异科目编码、分期收款发出商品科目编码、委托代销发出商品科目编码、直运科目编码五项必须输入其中之一。");
    // The expected keys also fix the layout of the key text: slots before the first given part are
    // dropped, later empty slots keep their separator. Warehouse W1 alone gives "仓库编码：W1， ， ",
    // class 77 alone gives "存货分类：77， ", and an inventory alone has no separator at all.
    const std::vector<CheckCase> cases {
        {"nothing given", QStringLiteral("<cMemo>x</cMemo>"), 101, noKey + noAccount, QString()},
        {"inventory and class", QStringLiteral("<cInvCode>I1</cInvCode><cInvCCode>01</cInvCCode><cInvHead>140301</cInvHead>"), 101,
         QStringLiteral("存货和存货分类不能同时存在。"), QStringLiteral("存货分类：01， 存货编码：I1")},
        {"no account", QStringLiteral("<cWhCode>W1</cWhCode>"), 101, noAccount, QStringLiteral("仓库编码：W1， ， ")},
        {"service inventory", QStringLiteral("<cInvCode>IS</cInvCode><cInvHead>140301</cInvHead>"), 101, QStringLiteral("存货编码不合法。"), {}},
        {"quoted code is data", QStringLiteral("<cInvCode>I1' OR '1'='1</cInvCode><cInvHead>140301</cInvHead>"), 101,
         QStringLiteral("存货编码不合法。"), {}},
        {"unknown class", QStringLiteral("<cInvCCode>77</cInvCCode><cInvHead>140301</cInvHead>"), 101, QStringLiteral("存货分类编码不合法。"),
         QStringLiteral("存货分类：77， ")},
        {"unknown warehouse", QStringLiteral("<cWhCode>ZZ</cWhCode><cInvHead>140301</cInvHead>"), 101, QStringLiteral("仓库编码不合法。"), {}},
        {"parent account", QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>1403</cInvHead>"), 101, QStringLiteral("存货科目编码不合法。"), {}},
        {"account of another year", QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>140301</cInvHead><cDifHead>1499</cDifHead>"), 101,
         QStringLiteral("差异科目编码不合法。"), {}},
        {"direct-shipment account", QStringLiteral("<cWhCode>W1</cWhCode><czyHead>9</czyHead>"), 101, QStringLiteral("直运科目编码不合法。"), {}},
        {"warehouse and inventory", QStringLiteral("<cWhCode>W1</cWhCode><cInvCode>I1</cInvCode><cInvHead>140301</cInvHead>"), 0, {},
         QStringLiteral("仓库编码：W1， ， 存货编码：I1")},
        // the codes travel to the look-up as one bound list: its quoting characters are data
        {"quote and backslash in a known code", QStringLiteral("<cInvCode>I\"\\[2]</cInvCode><cInvHead>140301</cInvHead>"), 0, {},
         QStringLiteral("存货编码：I\"\\[2]")},
        {"quote and backslash in an unknown code", QStringLiteral("<cInvCode>I\"\\[3]</cInvCode><cInvHead>140301</cInvHead>"), 101,
         QStringLiteral("存货编码不合法。"), {}},
    };
    // Has to run before the import so that the code ending in 2] is known. Its neighbour ending in
    // 3] is left out on purpose: one must be accepted and the other refused, which shows that the
    // quote and backslash are compared literally.
    d.conn->execute(QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode) VALUES (?, 'quoted', '01')"),
                    {QStringLiteral("I\"\\[2]")});
    expectItems(run("ClsInvSubject", document(QStringLiteral("add"), recordsOf(cases))), cases);
    // Two of the thirteen cases have code 0: the warehouse with an inventory, and the quoted code
    // inserted above.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 2);
    // Fields absent from the record must be stored as NULL, not as empty strings, and the year is
    // filled in although the record does not carry one.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("iYear = ? AND cWhCode = 'W1' AND cInvCode = 'I1' AND cInvCCode IS NULL AND "
                                                                 "cInvHead = '140301' AND cDifHead IS NULL"),
                    {kYear}),
              1);
}

// Follows the same table through add, edit and empty, so each step depends on the rows left by the
// one before.
TEST_F(Settings, InventoryAccountsAddEditAndRefuseByKey) {
    // another year's row of the same key, and two rows of one key: the lowest AutoID is the one
    d.conn->execute(QStringLiteral("INSERT INTO Qv_HeadSet (iYear, cInvCCode, cInvHead) VALUES (2025, '0101', 'old')"));
    // cLaborStdCostCode is a column the later edit does not send; its value 'keep' shows whether
    // the edit touches more than it should.
    d.conn->execute(QStringLiteral("INSERT INTO Qv_HeadSet (iYear, cInvCCode, cInvHead, cLaborStdCostCode) VALUES (?, '0101', 'first', 'keep')"), {kYear});
    // Inserted after 'first' and therefore the row that the edit of 0101 must pass over.
    d.conn->execute(QStringLiteral("INSERT INTO Qv_HeadSet (iYear, cInvCCode, cInvHead) VALUES (?, '0101', 'second')"), {kYear});
    const QString wh = QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>140301</cInvHead>");
    // Shares the warehouse with the record above but adds a class. The key is the whole
    // combination, so the two must not collide.
    const QString whClass = QStringLiteral("<cWhCode>W1</cWhCode><cInvCCode>01</cInvCCode><cInvHead>140301</cInvHead>");
    // The third record repeats the first, so its duplicate is a row inserted by this same
    // document. The upper-case ADD here and the lower-case add elsewhere are both accepted.
    Reply r = run("ClsInvSubject", document(QStringLiteral("ADD"), {wh, whClass, wh}));
    ASSERT_EQ(r.items.size(), 3) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].code, 0);
    EXPECT_EQ(r.items[1].code, 0);  // another key than the warehouse alone
    EXPECT_EQ(r.items[2].dsc, QStringLiteral("对照关系已经存在，无法插入新记录。"));
    // One row for the warehouse alone and one for the warehouse with class 01; the refused repeat
    // added nothing.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'W1'")), 2);

    r = run("ClsInvSubject",
            document(QStringLiteral("EDIT"), {QStringLiteral("<cWhCode>W1</cWhCode><cDifHead>1404</cDifHead>"),
                                              QStringLiteral("<cInvCCode>0101</cInvCCode><cOutHead>140301</cOutHead>"),
                                              QStringLiteral("<cWhCode>WP</cWhCode><cInvHead>140301</cInvHead>")}));
    // The three records cover editing a row added above, editing a key that has two rows, and a
    // key not yet present.
    EXPECT_EQ(r.count(0), 3) << r.raw.toStdString();
    // the edit sets every imported column again (empty ones to NULL) and leaves the rest
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'W1' AND cInvCCode IS NULL AND cInvCode IS NULL AND "
                                                                 "cInvHead IS NULL AND cDifHead = '1404'")),
              1);
    // Editing W1 without a class must leave the W1 row with class 01 as it was: an absent key part
    // matches only NULL, it is no wildcard.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'W1' AND cInvCCode = '01' AND cInvHead = '140301'")), 1);
    // This is the row seeded as 'first': cInvHead was not sent and is cleared, cOutHead is set,
    // and the column outside the import survives.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cInvHead IS NULL AND cOutHead = '140301' AND cLaborStdCostCode = 'keep'")), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cInvHead = 'second'")), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("iYear = 2025 AND cInvHead = 'old'")), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'WP'")), 1);  // EDIT of a new key inserts

    // a key this document inserts is edited by its later record, not inserted twice
    r = run("ClsInvSubject", document(QStringLiteral("EDIT"), {QStringLiteral("<cWhCode>WR</cWhCode><cInvHead>140301</cInvHead>"),
                                                              QStringLiteral("<cWhCode>WR</cWhCode><cDifHead>1404</cDifHead>")}));
    EXPECT_EQ(r.count(0), 2) << r.raw.toStdString();
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'WR'")), 1);
    // The second record wins as a whole: the 140301 written by the first is cleared because the
    // second does not send cInvHead.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'WR' AND cInvHead IS NULL AND cDifHead = '1404'")), 1);

    // EMPTY deletes every year's rows and answers with nothing
    const QString emptied = run("ClsInvSubject", document(QStringLiteral("empty"), {wh})).raw;
    // QString() compares equal to any empty string, so this checks that there is no reply text at
    // all, not even an error element.
    EXPECT_EQ(emptied, QString());
    // Zero includes the 2025 row seeded at the start. The record sent along with empty is not
    // inserted either.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 0);
}

// The project cases go step by step: class and project must come together, then the class must
// exist, its name must match, its item table must be a known one, the project must exist, and its
// name must match. Each record passes the steps before the one it fails and expects a single
// message.
TEST_F(Settings, CounterAccountChecksWithProjects) {
    // The first case shows that a project does not count as a key: one of type, inventory class,
    // inventory or department is still required. With six key slots, type 11 alone is followed by
    // five separators.
    const std::vector<CheckCase> cases {
        {"projects only", QStringLiteral("<citem_class>00</citem_class><citemcode>P1</citemcode><cOppHead>140301</cOppHead>"), 101,
         QStringLiteral("收发类别编码、存货分类编码、存货编码、部门编码四项必须输入其中之一。"), QStringLiteral("项目大类编码：00， 项目编码：P1")},
        {"no account", QStringLiteral("<cRdCode>11</cRdCode>"), 101, QStringLiteral("对方科目编码、暂估科目编码两项必须输入其中之一。"),
         QStringLiteral("收发类别编码：11， ， ， ， ， ")},
        {"unknown type", QStringLiteral("<cRdCode>77</cRdCode><cOppHead>140301</cOppHead>"), 101, QStringLiteral("收发类别编码不合法。"), {}},
        {"unknown department", QStringLiteral("<cDepCode>D7</cDepCode><cOppHead>140301</cOppHead>"), 101, QStringLiteral("部门编码不合法。"), {}},
        {"class spelled cInvcCode", QStringLiteral("<cInvcCode>77</cInvcCode><cOppHead>140301</cOppHead>"), 101,
         QStringLiteral("存货分类编码不合法。"), {}},
        {"project without class", QStringLiteral("<cRdCode>11</cRdCode><citemcode>P1</citemcode><cOppHead>140301</cOppHead>"), 101,
         QStringLiteral("没有录入项目大类。"), {}},
        {"class without project", QStringLiteral("<cRdCode>11</cRdCode><citem_class>00</citem_class><cOppHead>140301</cOppHead>"), 101,
         QStringLiteral("没有录入项目。"), {}},
        {"unknown project class", QStringLiteral("<cRdCode>11</cRdCode><citem_class>55</citem_class><citemcode>P1</citemcode><cOppHead>140301</cOppHead>"),
         101, QStringLiteral("项目大类不合法。"), {}},
        {"class name missing", QStringLiteral("<cRdCode>11</cRdCode><citem_class>00</citem_class><citemcode>P1</citemcode><cOppHead>140301</cOppHead>"),
         101, QStringLiteral("项目大类名称不符。"), {}},
        {"class of no known item table",
         QStringLiteral("<cRdCode>11</cRdCode><citem_class>99</citem_class><cItemCName>odd</cItemCName><citemcode>clerk</citemcode>"
                        "<cOppHead>140301</cOppHead>"),
         101, QStringLiteral("项目大类的项目表不合法。"), {}},
        {"unknown project",
         QStringLiteral("<cRdCode>11</cRdCode><citem_class>00</citem_class><cItemCName>projects</cItemCName><citemcode>P9</citemcode>"
                        "<cOppHead>140301</cOppHead>"),
         101, QStringLiteral("项目不合法。"), {}},
        {"project name differs",
         QStringLiteral("<cRdCode>11</cRdCode><citem_class>00</citem_class><cItemCName>projects</cItemCName><citemcode>P1</citemcode>"
                        "<cName>tunnel</cName><cOppHead>140301</cOppHead>"),
         101, QStringLiteral("项目名称不符。"), {}},
        {"estimate account of a parent", QStringLiteral("<cDepCode>D</cDepCode><cEstHead>1403</cEstHead>"), 101, QStringLiteral("暂估科目编码不合法。"), {}},
        {"names match",
         QStringLiteral("<cRdCode>11</cRdCode><citem_class>00</citem_class><cItemCName>projects</cItemCName><citemcode>P1</citemcode>"
                        "<cName>bridge</cName><cOppHead>140301</cOppHead>"),
         0, {}, QStringLiteral("收发类别编码：11， ， ， ， 项目大类编码：00， 项目编码：P1")},
        {"NULL names in the archive count as equal",
         QStringLiteral("<cInvCode>I1</cInvCode><cDepCode>D</cDepCode><citem_class>01</citem_class><citemcode>P2</citemcode><cEstHead>1404</cEstHead>"),
         0, {}, {}},
    };
    expectItems(run("ClsOppSubject", document(QStringLiteral("add"), recordsOf(cases))), cases);
    // Only the last two of the fifteen cases are accepted. The very last sends neither name, which
    // passes because the archive names are NULL; "class name missing" fails because class 00 does
    // have one.
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead")), 2);
    // the names are compared, never written
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead"), QStringLiteral("cRdCode = '11' AND cItem_class = '00' AND cItemCode = 'P1' AND "
                                                                 "cName IS NULL AND cItemCName IS NULL AND cEstHead IS NULL")),
              1);
}

// Covers the variant that shares Qv_OppHead with the ordinary import but uses three keys, so the
// rows of one can be changed by the other.
TEST_F(Settings, StandardCostCounterAccounts) {
    // Both options are needed before any record is looked at; without them the import answers 102
    // for the whole document.
    setOption("kj", "dKjFirstDate", QStringLiteral("2026-01-01"));
    setOption("kj", "bRLOrST", QStringLiteral("1"));
    // Stands for a row of the ordinary import: it carries inventory I1, which is not among the
    // three keys used here. The three filled accounts let the edit below show which columns it
    // resets and which it leaves.
    d.conn->execute(QStringLiteral("INSERT INTO Qv_OppHead (iYear, cRdCode, cInvCCode, cDepCode, cInvCode, cEstHead, cOppHead, cOPriceCode) "
                                   "VALUES (?, '11', NULL, 'D1', 'I1', '1404', '1404', '1404')"),
                    {kYear});
    // Unlike the other two imports, an account is not required: "keys only" succeeds, and the leaf
    // cases report nothing but the bad key. An account that is given is still checked, down to the
    // last one.
    const std::vector<CheckCase> cases {
        {"no key", QStringLiteral("<cOppHead>140301</cOppHead>"), 101, QStringLiteral("收发类别编码、存货分类编码、部门编码三项必须输入其中之一。"), QString()},
        {"type not a leaf", QStringLiteral("<cRdCode>1</cRdCode>"), 101, QStringLiteral("收发类别编码不合法。"), QStringLiteral("收发类别编码：1， ， ")},
        {"department not a leaf", QStringLiteral("<cDepCode>D</cDepCode>"), 101, QStringLiteral("部门编码不合法。"), {}},
        {"unknown class", QStringLiteral("<cInvcCode>77</cInvcCode>"), 101, QStringLiteral("存货分类编码不合法。"), {}},
        {"last account checked", QStringLiteral("<cDepCode>D1</cDepCode><cOppHead>140301</cOppHead><cOTaxRefundCode>1403</cOTaxRefundCode>"), 101,
         QStringLiteral("退税转成本对方科目编码不合法。"), {}},
        {"keys only", QStringLiteral("<cInvcCode>01</cInvcCode><cDepCode>D1</cDepCode>"), 0, {}, QStringLiteral("存货分类编码：01， 部门编码：D1")},
    };
    expectItems(run("ClsOppSubjectST", document(QStringLiteral("add"), recordsOf(cases))), cases);
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead"), QStringLiteral("cInvCCode = '01' AND cOppHead IS NULL")), 1);

    // the look-up compares the three keys only: the ordinary row with an inventory is the one
    const Reply edit = run("ClsOppSubjectST", document(QStringLiteral("edit"), {QStringLiteral("<cRdCode>11</cRdCode><cDepCode>D1</cDepCode>"
                                                                                               "<fSemiOmDifCode>140301</fSemiOmDifCode>")}));
    EXPECT_EQ(edit.count(0), 1) << edit.raw.toStdString();
    // The seeded row and the one added by "keys only". A third row would mean that the edit had
    // inserted because it failed to match the row with an inventory.
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead")), 2);
    // cOppHead and cOPriceCode were not sent and become NULL, while cEstHead keeps 1404 because
    // this import does not set it.
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead"), QStringLiteral("cRdCode = '11' AND cInvCode = 'I1' AND cEstHead = '1404' AND "
                                                                 "cOppHead IS NULL AND cOPriceCode IS NULL AND fSemiOmDifCode = '140301'")),
              1);
    // EMPTY takes the ordinary rows too
    EXPECT_EQ(run("ClsOppSubjectST", document(QStringLiteral("EMPTY"), {})).raw, QString());
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead")), 0);
}

// The order of the steps matters: the costing gate is tried first while December is open, and it
// is then left switched on so that the closed-month gate can be reached.
TEST_F(Settings, GatesAnswerBeforeAnyRecord) {
    const QString doc = document(QStringLiteral("add"), {QStringLiteral("<cRdCode>11</cRdCode><cOppHead>140301</cOppHead>")});
    // The unknown proc is used to see which check comes first: 102 means the costing gate
    // answered, 710 means the proc was examined.
    const QString bogus = document(QStringLiteral("bogus"), {});
    // standard costing off (no start date, or bRLOrST not 1): even an unknown proc is 102
    EXPECT_EQ(run("ClsOppSubjectST", bogus).errorCode, QStringLiteral("102"));
    setOption("kj", "dKjFirstDate", QStringLiteral("2026-01-01"));
    // With the start date now set, a NULL bRLOrST must keep the gate shut on its own.
    setOption("kj", "bRLOrST", db::nullParam());
    const Reply off = run("ClsOppSubjectST", doc);
    EXPECT_EQ(off.errorCode, QStringLiteral("102"));
    EXPECT_EQ(off.errorText, QStringLiteral("标准成本才支持此对方科目导入。"));
    setOption("kj", "bRLOrST", QStringLiteral("1"));
    // The same document that gave 102 above now gets past the gate, so its unknown proc is what is
    // reported.
    EXPECT_EQ(run("ClsOppSubjectST", bogus).errorCode, QStringLiteral("710"));

    closeDecember();
    // The closed-month text is the same for all three, but the code is not: ClsOppSubjectST uses
    // 103, as its 102 already means that standard costing is off.
    const struct {
        const char *cls;
        const char *code;
    } cases[] = {{"ClsInvSubject", "102"}, {"ClsOppSubject", "102"}, {"ClsOppSubjectST", "103"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        // EMPTY is tried as well because a closed month must also protect the existing rows from
        // deletion.
        for (const QString &proc : {QStringLiteral("add"), QStringLiteral("EMPTY")}) {
            // One record carries a key and an account for each class, so a refusal cannot be put
            // down to a missing field.
            const Reply r = run(c.cls, document(proc, {QStringLiteral("<cRdCode>11</cRdCode><cWhCode>W1</cWhCode><cOppHead>140301</cOppHead>"
                                                                      "<cInvHead>140301</cInvHead>")}));
            EXPECT_EQ(r.errorCode, QString::fromLatin1(c.code));
            EXPECT_EQ(r.errorText, QStringLiteral("12月份已结账,不能导入科目设置"));
        }
    }
    // Gives EMPTY something to delete; with an empty table the count below could not tell a
    // refusal from a deletion.
    d.conn->execute(QStringLiteral("INSERT INTO Qv_OppHead (iYear, cRdCode) VALUES (2025, '11')"));
    EXPECT_EQ(run("ClsOppSubject", document(QStringLiteral("EMPTY"), {})).errorCode, QStringLiteral("102"));
    // Exactly one row proves two things: EMPTY did not remove the seeded row, and the add attempts
    // in the loop wrote none.
    EXPECT_EQ(count(QStringLiteral("Qv_OppHead")), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 0);
}

} // namespace

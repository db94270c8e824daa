// Depreciation-reserve documents from XML (added, replaced, refused with their texts, the save's
// check rows) and the stock query over the seven stock tables.
#include "BridgewellFixture.h"

#include "Failpoint.h"
#include "suite/VoucherBusinessComponent.h"
#include "xmlimport/ModPub.h"

using namespace bwtest;

namespace {

// Each test sends records built by doc() and line() to the import, then checks with heads() and
// lines() what was kept. Counting both shows a header left without its lines, or old lines left
// beside new ones.
class Reserve : public ImportTest {
protected:
    // The hook and the log-in failure are static, so they outlast the test that set them. They are
    // cleared here because a failed ASSERT leaves the test body before any clean-up written at its
    // end.
    void TearDown() override {
        suite::VoucherBusinessComponent::setCheckRowsHook({});
        suite::PlatformLoginComponent::setLoginFailure({});
    }
    // The voucher type is passed as a whole element, so a test can send another value or leave the
    // element out altogether.
    static QString doc(const QString &number, const QStringList &lines, const QString &type = QStringLiteral("<vouchtype>48</vouchtype>")) {
        QString body;
        for (const QString &l : lines) body += QStringLiteral("<entry>%1</entry>").arg(l);
        // One arg call with three values replaces the places in a single pass, so a percent sign
        // inside a value isn't taken for a place.
        return QStringLiteral("<header><Deccode>%1</Deccode>%2<dDate>2026-01-20</dDate><cMaker>clerk</cMaker></header><body>%3</body>")
            .arg(number, type, body);
    }
    // The price is text so that an empty one, or one that is no number, can be sent.
    static QString line(const QString &inv, const QString &price) {
        return QStringLiteral("<cWhCode>WP</cWhCode><cInvCode>%1</cInvCode><iThisPrice>%2</iThisPrice>").arg(inv, price);
    }
    int heads(const QString &number) { return count(QStringLiteral("Qv_DecReady"), QStringLiteral("cDecCode = ?"), {number}); }
    // Line rows carry the ID of their header and not the document number, so the number is looked
    // up in the header table first.
    int lines(const QString &number) {
        return count(QStringLiteral("Qv_DecReadys"), QStringLiteral("ID IN (SELECT ID FROM Qv_DecReady WHERE cDecCode = ?)"), {number});
    }
};

// Runs in steps that build on each other: two documents are added, adding D1 again is refused, and
// D1 is then replaced. The procedure is written add, ADD and Edit on purpose, as its letter case
// must not matter.
TEST_F(Reserve, DocumentsAreAddedReplacedAndAnExistingNumberRefused) {
    Reply r = run("ClsBridgewellProof", document(QStringLiteral("add"), {doc(QStringLiteral("D1"), {line("I1", "3.5"), line("IF", "")}),
                                                                          doc(QStringLiteral("D2"), {line("I1", "1")})}));
    ASSERT_EQ(r.items.size(), 2) << r.raw.toStdString();
    EXPECT_EQ(r.items[0].key, QStringLiteral("D1"));
    EXPECT_EQ(r.count(0), 2);
    EXPECT_EQ(lines(QStringLiteral("D1")), 2);
    const auto head = d.conn->query(QStringLiteral("SELECT cVouchType, VT_ID, iPrintCount, dVeriDate, dDate, cMaker FROM Qv_DecReady WHERE cDecCode = 'D1'")).rows();
    // The single row is asserted before head[0] is read.
    ASSERT_EQ(head.size(), 1);
    EXPECT_EQ(head[0].value(0).toString(), QStringLiteral("48"));
    EXPECT_EQ(head[0].value(1).toInt(), 4801) << "the type's default template";
    EXPECT_EQ(head[0].value(2).toInt(), 0);
    EXPECT_TRUE(head[0].value(3).isNull());
    EXPECT_EQ(head[0].value(4).toDate(), QDate(kYear, 1, 20));
    // An empty price is accepted and stored as null, which differs from a price of 0.
    EXPECT_EQ(count(QStringLiteral("Qv_DecReadys"), QStringLiteral("cInvCode = 'IF' AND iThisPrice IS NULL")), 1);

    r = run("ClsBridgewellProof", document(QStringLiteral("ADD"), {doc(QStringLiteral("D1"), {line("I1", "9")})}));
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].code, 101);
    EXPECT_EQ(r.items[0].dsc, QStringLiteral("单据号：D1已存在。"));
    // An edit replaces the whole document: D1 had lines for I1 and IF, and afterwards has just the
    // one for IB. The old lines are not merged with the new.
    r = run("ClsBridgewellProof", document(QStringLiteral("Edit"), {doc(QStringLiteral("D1"), {line("IB", "9")})}));
    EXPECT_EQ(r.count(0), 1) << r.raw.toStdString();
    EXPECT_EQ(heads(QStringLiteral("D1")), 1);
    EXPECT_EQ(lines(QStringLiteral("D1")), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_DecReadys"), QStringLiteral("cInvCode = 'IB' AND iThisPrice = 9")), 1);
    EXPECT_EQ(lines(QStringLiteral("D2")), 1) << "the other document is untouched";
}

TEST_F(Reserve, EachCheckRefusesWithItsText) {
    const QString injection = QStringLiteral("D'; DELETE FROM Qv_DecReady--");
    // The cases follow the structure of a record from the header down to the price in a line. The
    // expected text shows which check answered: from the voucher type on, the texts begin with the
    // document number. In the last case the first line is good and the second is not, and the text
    // names the item of the second.
    const struct {
        const char *name;
        QString record, text;
    } cases[] = {
        {"no header", QStringLiteral("<body/>"), QStringLiteral("没有header节点")},
        {"no number", doc(QString(), {line("I1", "1")}), QStringLiteral("单据号不能为空。")},
        {"no body", QStringLiteral("<header><Deccode>D9</Deccode><vouchtype>48</vouchtype></header>"), QStringLiteral("没有body节点")},
        {"no voucher type", doc(QStringLiteral("D9"), {line("I1", "1")}, QString()), QStringLiteral("单据号为D9vouchtype单据类型节点不存在!")},
        {"another voucher type", doc(QStringLiteral("D9"), {line("I1", "1")}, QStringLiteral("<vouchtype>22</vouchtype>")),
         QStringLiteral("单据号为D9vouchtype单据类型节点值非法!")},
        {"a line without item", doc(QStringLiteral("D9"), {QStringLiteral("<iThisPrice>1</iThisPrice>")}), QStringLiteral("单据号为D9没有存货节点!")},
        {"an empty item", doc(QStringLiteral("D9"), {line("", "1")}), QStringLiteral("单据号为D9存货节点值为空!")},
        {"a price that is no number", doc(QStringLiteral("D9"), {line("I1", "1"), line("IF", "abc")}),
         QStringLiteral("单据号为D9的存货编码为IF跌价余额节点值不合法！")},
    };
    for (const auto &k : cases) {
        // Each case goes in a document of its own, so its reply has exactly one item to compare.
        const Reply r = run("ClsBridgewellProof", document(QStringLiteral("add"), {k.record}));
        ASSERT_EQ(r.items.size(), 1) << k.name << r.raw.toStdString();
        EXPECT_EQ(r.items[0].code, 101) << k.name;
        EXPECT_EQ(r.items[0].dsc, k.text) << k.name;
    }
    // Checked once after the loop for all the cases. It also shows that the good first line of the
    // last case did not get its document stored in part.
    EXPECT_EQ(count(QStringLiteral("Qv_DecReady")), 0);
    // a number that reads as SQL is a number
    const Reply r = run("ClsBridgewellProof", document(QStringLiteral("add"), {doc(injection, {line("I1", "1")})}));
    // The quote and the semicolon must arrive in the column unchanged; heads() binds the same text
    // as a parameter to find it.
    EXPECT_EQ(r.count(0), 1) << r.raw.toStdString();
    EXPECT_EQ(heads(injection), 1);
}

// Takes the ways a replacement can fail one after another on the same account. D1 starts with two
// lines and the edit has one, so a count of 2 means that the old document is still there.
TEST_F(Reserve, CheckRowsOrAFailedSaveKeepTheOldDocument) {
    ASSERT_EQ(run("ClsBridgewellProof", document(QStringLiteral("add"), {doc(QStringLiteral("D1"), {line("I1", "1"), line("IF", "2")})})).count(0), 1);
    // Puts rows into the result of the save as if its checks had found something. XML names are
    // case-sensitive, so cinvcode under zeroout and cInvCode under itemcheck are two different
    // attributes.
    suite::VoucherBusinessComponent::setCheckRowsHook([](qint64, pugi::xml_document &result) {
        pugi::xml_node root = result.document_element();
        root.append_child("zeroout").append_child("z:row").append_attribute("cinvcode") = "I1";
        pugi::xml_node items = root.append_child("itemcheck");
        items.append_child("z:row").append_attribute("cInvCode") = "IF";
    });
    Reply r = run("ClsBridgewellProof", document(QStringLiteral("edit"), {doc(QStringLiteral("D1"), {line("IB", "9")})}));
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].code, 101);
    // The text joins one sentence for each row the hook added: I1 from zeroout, then IF from
    // itemcheck. The edit itself holds only IB, so the items named come from the rows and not from
    // the document.
    EXPECT_EQ(r.items[0].dsc, QStringLiteral("存货I1现存量不足;存货[IF]项目预算检查失败;"));
    EXPECT_EQ(lines(QStringLiteral("D1")), 2) << "the old document stays";
    // Cleared at once, since the hook would otherwise refuse the following runs too.
    suite::VoucherBusinessComponent::setCheckRowsHook({});

    // a failing write of the replacement: the old document stays, the next record is written
    {
        // The first write consulted after this line fails and later ones pass. The block puts the
        // former injector back before the results are checked.
        FailAt fail(bridgewell::kFaultWrite, 1);
        r = run("ClsBridgewellProof", document(QStringLiteral("edit"), {doc(QStringLiteral("D1"), {line("IB", "9")}), doc(QStringLiteral("D2"), {line("I1", "1")})}));
    }
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0].code, 101);
    // D2 did not exist before, so an edit of an unknown number adds the document.
    EXPECT_EQ(r.items[1].code, 0);
    EXPECT_EQ(lines(QStringLiteral("D1")), 2);
    EXPECT_EQ(heads(QStringLiteral("D2")), 1);

    // the platform's log-in refused: every record says why, nothing is written
    suite::PlatformLoginComponent::setLoginFailure(QStringLiteral("：登录失败"));
    r = run("ClsBridgewellProof", document(QStringLiteral("add"), {doc(QStringLiteral("D3"), {line("I1", "1")})}));
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].dsc, QStringLiteral("单据号为D3：登录失败"));
    EXPECT_EQ(heads(QStringLiteral("D3")), 0);

    // the check rows as one text, through the class's member
    auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsBridgewellProof"));
    QVariantList a {QStringLiteral("<r xmlns:z='#RowsetSchema'><zeroout><z:row cinvcode='A'/><z:row cinvcode='B'/></zeroout></r>")};
    // Two rows under one element give two sentences, in the order of the rows.
    EXPECT_EQ(host::ComponentFactory::invoke(obj.get(), QStringLiteral("GetRetString"), a).toString(), QStringLiteral("存货A现存量不足;存货B现存量不足;"));
}

// Repeats the same edit and lets a later statement fail each time: the first, then the second, and
// so on. After each round the document must be whole, either the old one with two lines or the new
// one with one.
TEST_F(Reserve, AFailingStatementOfAReplacementLeavesTheOldDocumentOrTheNew) {
    ASSERT_EQ(run("ClsBridgewellProof", document(QStringLiteral("add"), {doc(QStringLiteral("D1"), {line("I1", "1"), line("IF", "2")})})).count(0), 1);
    const QString edit = document(QStringLiteral("edit"), {doc(QStringLiteral("D1"), {line("IB", "9")})});
    // The loop has no upper limit and ends when a run issues fewer statements than n. If a run
    // without a failure takes 5 statements, the round with n = 6 is the last: the failure never
    // comes and the edit must succeed.
    for (qint64 n = 1;; ++n) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsBridgewellProof"));
        // The object is used here through its ImportFrame base, which sets the failing statement
        // and counts those run. The pointer is borrowed; obj keeps the ownership.
        auto *frame = qobject_cast<bridgewell::ImportFrame *>(obj.get());
        // Must be set on the same object before Transact is called, which is why this test doesn't
        // use run().
        frame->failStatement(n);
        QVariantList args {edit, QVariant::fromValue<QObject *>(login.get())};
        const Reply r = parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
        // When the edit went through in spite of the failure, the two old lines are put back at
        // the end of the round, so that the next one again starts from two.
        const bool replaced = r.count(0) == 1;
        EXPECT_EQ(heads(QStringLiteral("D1")), 1) << n;
        EXPECT_EQ(lines(QStringLiteral("D1")), replaced ? 1 : 2) << n << r.raw.toStdString();
        if (frame->statementsRun() < n) {
            EXPECT_TRUE(replaced) << "the run without a failure replaces the document";
            break;
        }
        // a failing write is tried again alone, so either outcome is whole
        if (replaced)
            ASSERT_EQ(run("ClsBridgewellProof", document(QStringLiteral("edit"), {doc(QStringLiteral("D1"), {line("I1", "1"), line("IF", "2")})})).count(0), 1);
    }
}

// Stock receipts and issues: ids repeat across the seven tables, so lines go by id and type.
class StockQuery : public ImportTest {
protected:
    void SetUp() override {
        // The base comes first, as it creates the connection and the warehouse WP used below.
        ImportTest::SetUp();
        // Receipt R-1 and issue S-1 both have ID 1. If lines were matched by ID alone, R-1 would
        // list I1, IF and I1 instead of I1 and IF. S-OPEN is flagged bQvFirst and has no lines.
        d.conn->executeBatch(QStringLiteral(
            "INSERT INTO Customer (cCusCode, cCusName, cCusAddress) VALUES ('C1', 'buyer', 'Harbour Road 1');\n"
            "INSERT INTO RdRecord01 (ID, bRdFlag, cVouchType, cCode, cWhCode, dDate, cMemo) VALUES (1, 1, '01', 'R-1', 'WP', '2026-01-05', 'in');\n"
            "INSERT INTO RdRecords01 (ID, cInvCode, iQuantity) VALUES (1, 'I1', 2);\n"
            "INSERT INTO RdRecords01 (ID, cInvCode, iQuantity) VALUES (1, 'IF', 3);\n"
            "INSERT INTO RdRecord32 (ID, bRdFlag, cVouchType, cCode, cWhCode, dDate, cCusCode) VALUES (1, 0, '32', 'S-1', 'WP', '2026-01-06', 'C1');\n"
            "INSERT INTO RdRecords32 (ID, cInvCode, iQuantity) VALUES (1, 'I1', 1);\n"
            "INSERT INTO RdRecord32 (ID, bRdFlag, cVouchType, cCode, cWhCode, dDate, bQvFirst) VALUES (2, 0, '32', 'S-OPEN', 'WP', '2026-01-01', 1)"));
    }
    // The answer's records as "code: item item ..."; false and the error reply when refused.
    bool query(const QString &kind, const QString &conditions, QStringList &out) {
        // Calls QueryProc, whose second argument goes in as the request and comes back as the
        // answer.
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsBridgewellProof"));
        QVariantList a {QStringLiteral("<c>%1</c>").arg(conditions),
                        QStringLiteral("<zkinterface roottag=\"voucher\"><storeinout kind=\"%1\"/></zkinterface>").arg(kind),
                        QVariant::fromValue<QObject *>(login.get())};
        // The arguments are a named list because the answer is read from a[1] after the call; the
        // return value only says whether the query was accepted.
        const bool ok = host::ComponentFactory::invoke(obj.get(), QStringLiteral("QueryProc"), a).toBool();
        out.clear();
        pugi::xml_document answer;
        const QByteArray bytes = a[1].toString().toUtf8();
        answer.load_buffer(bytes.constData(), size_t(bytes.size()));
        if (!ok) {
            out << QString::fromUtf8(answer.document_element().attribute("dsc").value());
            return false;
        }
        for (const pugi::xml_node &v : answer.document_element().children("voucher")) {
            QString s = QString::fromUtf8(v.child("header").child_value("cCode")) + QStringLiteral(":");
            for (const pugi::xml_node &e : v.child("body").children("entry")) s += QLatin1Char(' ') + QString::fromUtf8(e.child_value("cInvCode"));
            // The customer's address is returned in cDefine14. It is added after an @, so S-1
            // reads "S-1: I1 @Harbour Road 1", while a voucher without lines or address reads
            // "S-OPEN:".
            const QString address = QString::fromUtf8(v.child("header").child_value("cDefine14"));
            if (!address.isEmpty()) s += QStringLiteral(" @") + address;
            out << s;
        }
        return true;
    }
};

TEST_F(StockQuery, ReceiptsOrIssuesWithTheirLinesUnderAnAllowListedCondition) {
    // Operator and value are escaped for the attribute, so >= is sent as &gt;= and the parser
    // turns it back. The logic word belongs to a condition and joins it to the one after it, so
    // the last condition can leave it empty.
    const auto cond = [](const char *name, const char *op, const QString &value, const char *logic = "") {
        return QStringLiteral("<k name=\"%1\" operation=\"%2\" value=\"%3\" logic=\"%4\"/>")
            .arg(QString::fromLatin1(name), QString::fromLatin1(op).toHtmlEscaped(), value.toHtmlEscaped(), QString::fromLatin1(logic));
    };
    // The kind 入库单 asks for receipts, 出库单 for issues without openings, and 其他 for both, openings
    // included. The refused cases put SQL into the column, the operator, the joining word and a
    // number in turn. Their texts show the operator and the joining word in lower case but the
    // column as it was sent. The case with the bad joining word needs a second condition, so that
    // there is something to join.
    const struct {
        const char *name;
        QString kind, conditions;
        bool ok;
        QStringList answer;
    } cases[] = {
        {"receipts", QStringLiteral("入库单"), {}, true, {QStringLiteral("R-1: I1 IF")}},
        {"issues, openings left out", QStringLiteral("出库单"), {}, true, {QStringLiteral("S-1: I1 @Harbour Road 1")}},
        {"any kind, by number", QStringLiteral("其他"), cond("cCode", "like", QStringLiteral("S-%")), true,
         {QStringLiteral("S-1: I1 @Harbour Road 1"), QStringLiteral("S-OPEN:")}},
        {"date and row version", QStringLiteral("入库单"), cond("dDate", ">=", QStringLiteral("2026-01-05"), "and") + cond("zkts", "=", QStringLiteral("1")),
         true, {QStringLiteral("R-1: I1 IF")}},
        {"or", QStringLiteral("其他"), cond("cCode", "=", QStringLiteral("R-1"), "OR") + cond("cCode", "=", QStringLiteral("S-1")), true,
         {QStringLiteral("R-1: I1 IF"), QStringLiteral("S-1: I1 @Harbour Road 1")}},
        {"an injection is a value", QStringLiteral("入库单"), cond("cCode", "=", QStringLiteral("x' OR '1'='1")), true, {}},
        {"unknown column", QStringLiteral("入库单"), cond("cCode = cCode OR 1", "=", QStringLiteral("1")), false,
         {QStringLiteral("查询条件的列不存在：cCode = cCode OR 1")}},
        {"unknown operator", QStringLiteral("入库单"), cond("cCode", "= '' OR 1 =", QStringLiteral("1")), false,
         {QStringLiteral("查询条件的运算符不合法：= '' or 1 =")}},
        {"unknown logic", QStringLiteral("入库单"), cond("cCode", "=", QStringLiteral("1"), "; DROP") + cond("ID", "=", QStringLiteral("1")), false,
         {QStringLiteral("查询条件的连接词不合法：; drop")}},
        {"a number column given text", QStringLiteral("入库单"), cond("ID", "=", QStringLiteral("1 OR 1=1")), false,
         {QStringLiteral("查询条件的值不合法：ID")}},
    };
    for (const auto &k : cases) {
        QStringList out;
        EXPECT_EQ(query(k.kind, k.conditions, out), k.ok) << k.name;
        // Compares the lists whole, so the order of the vouchers and of their lines counts too.
        EXPECT_EQ(out, k.answer) << k.name;
    }
    // Three headers were inserted: one in RdRecord01 and two in RdRecord32. The view holds the
    // opening S-OPEN as well, so leaving it out of the issues is the work of the query.
    EXPECT_EQ(count(QStringLiteral("RdRecordView")), 3) << "the view is made over the seven tables";
}

} // namespace

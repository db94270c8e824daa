// The intake and the frame every import class shares: hostile documents, error replies, the
// login, the record selector, and the failpoints at each write of a document.
#include "BridgewellFixture.h"
#include "xmlimport/ModPub.h"
#include "suite/EaiXmlHelper.h"
#include "suite/XmlIntake.h"

using namespace bwtest;

namespace {

// A record that the "add" of ClsInvSubject accepts. Tests wrap it in a bad document or a bad
// session, so a refusal comes from what surrounds the record and not from its fields.
const QString kGoodRecord = QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>140301</cInvHead>");

class Frame : public ImportTest {};

TEST_F(Frame, HostileDocumentsAreRefusedAndChangeNothing) {
    // Forty nested elements pass the limit of 32 on their own, however many levels the document
    // and the record add around them. The tags are balanced, so the text is still well formed and
    // only the depth can refuse it.
    QString deep = QStringLiteral("<x>").repeated(40) + QStringLiteral("</x>").repeated(40);
    const struct {
        const char *name;
        QString xml;
        const char *cause;
    } cases[] = {
        {"malformed", QStringLiteral("<zkinterface roottag=\"r\" proc=\"add\"><r><cWhCode>W1</r></zkinterface>"), "XML 格式错误"},
        {"too deep", document(QStringLiteral("add"), {kGoodRecord + deep}), "嵌套超过 32 层"},
        {"external entity",
         QStringLiteral("<!DOCTYPE z [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><zkinterface roottag=\"r\" proc=\"add\"><r>"
                        "<cWhCode>&x;</cWhCode><cInvHead>140301</cInvHead></r></zkinterface>"),
         "DOCTYPE"},
        {"entity expansion",
         QStringLiteral("<!DOCTYPE z [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><zkinterface roottag=\"r\" proc=\"add\"><r><cWhCode>&c;</cWhCode>"
                        "<cInvHead>140301</cInvHead></r></zkinterface>"),
         "DOCTYPE"},
        {"foreign encoding", QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + document(QStringLiteral("add"), {kGoodRecord}),
         "GBK"},
        {"general XPath roottag", document(QStringLiteral("add"), {kGoodRecord}, QStringLiteral("//r | //zkinterface")), "roottag"},
        {"predicate roottag", document(QStringLiteral("add"), {kGoodRecord}, QStringLiteral("r[1]")), "roottag"},
        {"wildcard roottag", document(QStringLiteral("add"), {kGoodRecord}, QStringLiteral("*")), "roottag"},
        {"parent roottag", document(QStringLiteral("add"), {kGoodRecord}, QStringLiteral("../r")), "roottag"},
    };
    // The row count is checked inside the loop, so a case that writes something is named by its
    // own trace and not found out after the last case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = run("ClsInvSubject", c.xml);
        EXPECT_EQ(r.errorCode, QStringLiteral("100"));
        // A refusal has a fixed opening followed by its cause. Checking both shows that the case
        // failed for its own reason: the two entity documents, for example, have to be stopped at
        // the DOCTYPE and not later at a field value.
        EXPECT_TRUE(r.errorText.startsWith(QStringLiteral("解析XML时发生错误"))) << r.raw.toStdString();
        EXPECT_TRUE(r.errorText.contains(QString::fromUtf8(c.cause))) << r.raw.toStdString();
        EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 0);
    }
    // the same record under a path of element names is imported
    const Reply ok = run("ClsInvSubject", document(QStringLiteral("add"), {kGoodRecord}, QStringLiteral("r")));
    EXPECT_EQ(ok.count(0), 1) << ok.raw.toStdString();
}

TEST_F(Frame, SizeAndDepthLimitsComeFromTheUserSettings) {
    host::UserSettings s;
    s.SaveSetting(QStringLiteral("XmlImport"), QStringLiteral("MaxBytes"), QStringLiteral("300"));
    s.SaveSetting(QStringLiteral("XmlImport"), QStringLiteral("MaxDepth"), QStringLiteral("3"));
    // The limits have to be in the settings store before the first run, since the import is handed
    // only the document and must find them there.
    s.store().sync();
    // The 300 characters of padding use up the limit of 300 bytes by themselves, so the tags and
    // the record around them push the document over it.
    const Reply big = run("ClsInvSubject", document(QStringLiteral("add"), {kGoodRecord + QStringLiteral("<pad>%1</pad>").arg(QString(300, 'x'))}));
    // The element b sits one level below the record's own fields. With the limit at 3 the fields
    // are just allowed and b, at level 4, is not; the plain record on the next line shows the
    // allowed side.
    const Reply deep = run("ClsInvSubject", document(QStringLiteral("add"), {kGoodRecord + QStringLiteral("<a><b/></a>")}));
    const Reply fits = run("ClsInvSubject", document(QStringLiteral("add"), {kGoodRecord}));
    // The group is removed as soon as the three replies are held, before they are checked, because
    // stored settings outlive this test and would shrink the limits for later ones.
    s.store().remove(QStringLiteral("XmlImport"));
    s.store().sync();
    EXPECT_EQ(big.errorCode, QStringLiteral("100"));
    // The message has to quote the configured number, which shows that the setting was applied and
    // not the built-in limit.
    EXPECT_TRUE(big.errorText.contains(QStringLiteral("300 字节"))) << big.raw.toStdString();
    EXPECT_TRUE(deep.errorText.contains(QStringLiteral("3 层"))) << deep.raw.toStdString();
    EXPECT_EQ(fits.count(0), 1) << fits.raw.toStdString();
}

TEST(XmlIntake, FileBytesMustBeUtf8OrUtf16) {
    const QString doc = QStringLiteral("<zkinterface proc=\"add\">仓库</zkinterface>");
    // Builds UTF-16 by hand for either byte order. Each QChar is one 16-bit unit and gives two
    // bytes: 仓 is U+4ED3, so it becomes D3 4E in little endian and 4E D3 in big endian. The mark
    // is optional, because the decoder must also recognise the order without it.
    const auto utf16 = [&](bool le, bool mark) {
        QByteArray b;
        if (mark) b = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (QChar ch : doc) {
            const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
            b.append(le ? lo : hi);
            b.append(le ? hi : lo);
        }
        return b;
    };
    // In the refused rows, C3 opens a two-byte UTF-8 sequence but 28 cannot continue it, and B2
    // can only continue one, never start it. The UTF-32 bytes begin with FF FE just like
    // little-endian UTF-16, so the mark alone does not settle the encoding; their length is passed
    // because the literal holds zero bytes. The last row adds one byte, which leaves half a unit
    // at the end.
    const struct {
        const char *name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"utf-8", doc.toUtf8(), true},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + doc.toUtf8(), true},
        {"utf-16le with mark", utf16(true, true), true},
        {"utf-16be without mark", utf16(false, false), true},
        {"invalid utf-8", QByteArray("<zkinterface>\xC3\x28</zkinterface>"), false},
        {"gbk bytes", QByteArray("<zkinterface>\xB2\xD6\xBF\xE2</zkinterface>"), false},
        {"utf-32", QByteArray("\xFF\xFE\x00\x00<\x00\x00\x00", 8), false},
        {"odd utf-16", utf16(true, true) + 'x', false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text, why;
        EXPECT_EQ(suite::decodeXmlBytes(c.bytes, text, &why), c.accepted) << why.toStdString();
        // The decoded text has to equal the source exactly, so a byte order mark must be gone from
        // it. A refusal has to give a reason.
        if (c.accepted) EXPECT_EQ(text, doc);
        else EXPECT_FALSE(why.isEmpty());
    }
}

TEST_F(Frame, ErrorRepliesComeBeforeAnyRecord) {
    // These codes belong to the reply as a whole, not to an item: the document is turned away
    // before its records are looked at. The good record inside the two proc cases would be
    // imported if the check came too late.
    const struct {
        const char *name;
        QString xml;
        const char *code;
        const char *text;
    } cases[] = {
        {"no document element", QStringLiteral("<?xml version=\"1.0\"?>"), "101", "zkinterface结点不存在"},
        {"empty proc", document(QString(), {kGoodRecord}), "710", "本模块暂不提供此功能！"},
        {"unknown proc", document(QStringLiteral("DELETE"), {kGoodRecord}), "710", "本模块暂不提供此功能！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = run("ClsInvSubject", c.xml);
        EXPECT_EQ(r.errorCode, QString::fromLatin1(c.code));
        EXPECT_EQ(r.errorText, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 0);

    // any document element is the interface node; proc in any case; no roottag: no records
    const Reply other = run("ClsInvSubject", QStringLiteral("<anything roottag=\"r\" docid=\"7\" proc=\"Add\"><r>%1</r></anything>").arg(kGoodRecord));
    EXPECT_EQ(other.count(0), 1) << other.raw.toStdString();
    // The docid of the request comes back in the reply, which lets a sender match the two.
    EXPECT_TRUE(other.raw.contains(QStringLiteral("docid=\"7\"")));
    const Reply none = run("ClsInvSubject", QStringLiteral("<zkinterface proc=\"add\"><r>%1</r></zkinterface>").arg(kGoodRecord));
    EXPECT_TRUE(none.errorCode.isEmpty());
    EXPECT_TRUE(none.items.isEmpty());
    // The one row is from the document before. The one without a roottag gave neither an error nor
    // an item, and it added nothing.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 1);
}

TEST_F(Frame, OnlyALiveSessionImportsAndAnInstanceServesOneDocument) {
    const QString xml = document(QStringLiteral("add"), {kGoodRecord});
    // A valid object that is no login at all must get the same refusal as a dead session, so the
    // import has to check the type of what it is handed.
    QObject notALogin;
    EXPECT_EQ(run("ClsInvSubject", xml, &notALogin).errorCode, QStringLiteral("91"));
    // The login object stays alive after LogOff, so the refusal below depends on the state of the
    // session and not on a missing pointer.
    auto gone = logIn(QDate(kYear, 1, 15));
    gone->LogOff();
    EXPECT_EQ(run("ClsInvSubject", xml, gone.get()).errorCode, QStringLiteral("91"));
    // a session whose row was cleared (a dead session) is not live either
    auto cleared = logIn(QDate(kYear, 1, 15));
    // Deleting the row behind the login's back leaves the object unaware of it. Only a look at the
    // session table can tell that this login is dead.
    d.conn->execute(QStringLiteral("DELETE FROM Oq_Session WHERE iSession = ?"), {cleared->sessionNumber()});
    const Reply dead = run("ClsInvSubject", xml, cleared.get());
    EXPECT_EQ(dead.errorCode, QStringLiteral("91"));
    // The sender must not see the database URL in the error text, whichever of the two drivers is
    // in use.
    EXPECT_FALSE(dead.errorText.contains(QStringLiteral("sqlite:")) || dead.errorText.contains(QStringLiteral("postgresql:")));
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 0);

    // The object is created here and kept, because the test has to call Transact twice on the same
    // instance.
    auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsInvSubject"));
    QVariantList args {xml, QVariant::fromValue<QObject *>(login.get())};
    EXPECT_EQ(parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString()).count(0), 1);
    // The same arguments are sent again. A repeated record would be refused as an item, so an
    // error code on the whole reply shows that the used instance was refused before any record was
    // read.
    EXPECT_EQ(parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString()).errorCode,
              QStringLiteral("3705"));
}

TEST(EaiXmlHelper, RepliesKeepAnyTextAndTheFirstItemIsFound) {
    auto &h = suite::EaiXmlHelper::instance();
    QString proc = QStringLiteral("add"), none, a, b, c, e;
    pugi::xml_document reply;
    // The docid contains a quote, so this load succeeds only if the helper escaped it. pugixml's
    // load_string parses a copy of the text, so the temporary byte array may go away after this
    // line.
    reply.load_string(h.NewReplyDocument(QStringLiteral("d\"1"), proc).toUtf8().constData());
    // Holds both kinds of quote, angle brackets and a literal &amp;. Those five characters must
    // come back as five: if the text were escaped too little or decoded twice, they would shrink
    // to a single ampersand.
    const QString hostile = QStringLiteral("<x a='1'>&amp;\"</x>");
    h.AddRecordResult(reply, QString(), 101, hostile, 0, a, b, c, e);
    h.AddRecordResult(reply, QStringLiteral("k"), 0, QStringLiteral("ok"), 0, a, b, c, e);
    const Reply parsed = parseReply(suite::EaiXmlHelper::xmlOf(reply));
    // Fatal on a wrong size, because the items are indexed below.
    ASSERT_EQ(parsed.items.size(), 2);
    // Reads the description from the document in memory, while the checks after it use the copy
    // that went through text and back.
    EXPECT_EQ(h.GetAttribute(reply.document_element().child("item"), QStringLiteral("dsc")), hostile);
    EXPECT_EQ(parsed.items[0].key, QString());
    EXPECT_EQ(parsed.items[1].code, 0);
    EXPECT_EQ(parseReply(h.ErrorResult(QStringLiteral("100"), hostile, none)).errorText, hostile);
}

// At a record's write that record is reported and leaves nothing, the others are imported; at
// the "EMPTY" delete or the commit the database stays as before the document.
TEST_F(Frame, FailpointsAtEachWriteOfADocument) {
    // Neither this record nor the third shares a key with the good one, so without a failpoint all
    // of them would be imported.
    const QString second = QStringLiteral("<cWhCode>WP</cWhCode><cInvHead>140301</cInvHead>");
    const QString third = QStringLiteral("<cInvCCode>01</cInvCCode><cDifHead>1404</cDifHead>");
    {
        // The 2 selects the second write, which is that of the second record. The first and third
        // still go in, hence two items with code 0 and two rows.
        FailAt fail("bridgewell.write", 2);
        const Reply r = run("ClsInvSubject", document(QStringLiteral("add"), {kGoodRecord, second, third}));
        ASSERT_EQ(r.items.size(), 3) << r.raw.toStdString();
        EXPECT_EQ(r.items[1].code, 101);
        EXPECT_TRUE(r.items[1].dsc.contains(QStringLiteral("injected fault")));
        EXPECT_EQ(r.count(0), 2);
        EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 2);
        EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'WP'")), 0);
    }
    {
        // an update: the edit of an existing row fails, the row stays as it was
        FailAt fail("bridgewell.write", 1);
        const Reply r = run("ClsInvSubject", document(QStringLiteral("edit"), {QStringLiteral("<cWhCode>W1</cWhCode><cDifHead>1404</cDifHead>")}));
        EXPECT_EQ(r.count(101), 1) << r.raw.toStdString();
        // The condition checks both halves at once: the old head is still there, and the new
        // cDifHead of 1404 did not arrive.
        EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'W1' AND cInvHead = '140301' AND cDifHead IS NULL")), 1);
    }
    // Taken while the two rows of the first block are in place. Each document from here to the end
    // of the loop must fail without a trace, so this one digest serves for all of them; a
    // successful import in between would make it stale.
    const failpoint::Digest before = failpoint::digest(*d.conn);
    {
        FailAt fail("bridgewell.commit", 1);
        // The first record is acceptable and W9, which has no head, is not. When the commit then
        // fails, no item may claim success: the reply keeps the 101 for W9 and ends with a 999
        // that has no key, as it stands for the whole document.
        const Reply r = run("ClsInvSubject", document(QStringLiteral("add"), {second, QStringLiteral("<cWhCode>W9</cWhCode>")}));
        EXPECT_EQ(r.count(0), 0) << r.raw.toStdString();
        EXPECT_EQ(r.count(101), 1);  // the refused record keeps its item
        ASSERT_EQ(r.count(999), 1);
        EXPECT_EQ(r.items.back().key, QString());
    }
    EXPECT_EQ(failpoint::differences(before, failpoint::digest(*d.conn)), QStringList());
    // "EMPTY" can fail at the delete itself or later at the commit, when the rows are already gone
    // inside the transaction. Both must bring them back, and as there are no records the error is
    // on the reply itself.
    for (const char *point : {"bridgewell.empty", "bridgewell.commit"}) {
        SCOPED_TRACE(point);
        FailAt fail(point, 1);
        const Reply r = run("ClsInvSubject", document(QStringLiteral("EMPTY"), {}));
        EXPECT_FALSE(r.errorCode.isEmpty()) << r.raw.toStdString();
        EXPECT_EQ(failpoint::differences(before, failpoint::digest(*d.conn)), QStringList());
    }
    {
        FailAt fail("bridgewell.write", 1);
        // Both records name the same warehouse and inventory code, and the price tells them apart.
        // The first one fails at its write, so the single row left must be the one with price 9.
        const Reply r = run("ClsBridgewell", document(QStringLiteral("add"), {QStringLiteral("<cWhCode>W1</cWhCode><cInvCode>I1</cInvCode>"
                                                                                            "<iQuantity>1</iQuantity><iPrice>5</iPrice>"),
                                                                             QStringLiteral("<cWhCode>W1</cWhCode><cInvCode>I1</cInvCode>"
                                                                                            "<iQuantity>2</iQuantity><iPrice>9</iPrice>")}));
        EXPECT_EQ(r.count(101), 1) << r.raw.toStdString();
        EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary")), 1);
        EXPECT_EQ(count(QStringLiteral("Qv_Subsidiary"), QStringLiteral("iAInPrice = 9")), 1);
    }
}

TEST_F(Frame, TheDocumentsOfOneLoginEachStandAlone) {
    // one document after another on the login, each its own unit of work: a failpoint armed past
    // a document's last statement goes with it, a failed commit leaves nothing, and the next
    // document imports whole
    auto import = [&](const QString &proc, const QString &record, qint64 failAt, qint64 *statements = nullptr) {
        auto obj = host::ComponentFactory::instance().createOwned(QStringLiteral("Bridgewell.ClsInvSubject"));
        auto *frame = qobject_cast<bridgewell::ImportFrame *>(obj.get());
        frame->failStatement(failAt);
        QVariantList args {document(proc, {record}), QVariant::fromValue<QObject *>(login.get())};
        const Reply r = parseReply(host::ComponentFactory::invoke(obj.get(), QStringLiteral("Transact"), args).toString());
        if (statements) *statements = frame->statementsRun();
        return r;
    };
    const QString add = QStringLiteral("add"), edit = QStringLiteral("edit");
    qint64 statements = 0;
    ASSERT_EQ(import(add, kGoodRecord, 0, &statements).count(0), 1);
    qint64 again = 0;
    // Armed one past the count just measured: if the first document ran 12 statements, the
    // failpoint waits for a 13th that this document never reaches.
    const Reply unfired = import(add, QStringLiteral("<cWhCode>WP</cWhCode><cInvHead>140301</cInvHead>"), statements + 1, &again);
    // The test rests on both records running equally many statements. Should a change to the
    // import make them differ, this stops here with the reason instead of failing further down in
    // a puzzling way.
    ASSERT_EQ(again, statements) << "the record runs another number of statements: the failpoint below fires in it";
    EXPECT_EQ(unfired.count(0), 1) << unfired.raw.toStdString();
    // If the armed failpoint had stayed on the login's connection, the first statement of this
    // document would set it off.
    const Reply next = import(add, QStringLiteral("<cInvCCode>01</cInvCCode><cDifHead>1404</cDifHead>"), 0);
    EXPECT_TRUE(next.errorCode.isEmpty()) << next.raw.toStdString();
    EXPECT_EQ(next.count(0), 1) << next.raw.toStdString();
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 3);

    const QString change = QStringLiteral("<cWhCode>W1</cWhCode><cDifHead>1404</cDifHead>");
    const QString changed = QStringLiteral("cWhCode = 'W1' AND cDifHead = '1404'");
    {
        FailAt fail("bridgewell.commit", 1);
        EXPECT_EQ(import(edit, change, 0).count(0), 0);
    }
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), changed), 0);
    // The same edit again, now without the fault. It succeeds only if the failed commit left the
    // login's connection usable, with no broken transaction still open.
    EXPECT_EQ(import(edit, change, 0).count(0), 1);
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), changed), 1);
    // logged off: refused
    login->LogOff();
    EXPECT_EQ(import(add, QStringLiteral("<cWhCode>W9</cWhCode>"), 0).errorCode, QStringLiteral("91"));
}

} // namespace

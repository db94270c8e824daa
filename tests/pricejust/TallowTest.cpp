// The price-adjustment service called by name: browsing, documents by number, new vouchers, the
// permission to start one, templates, numbering and bar code.
#include "Failpoint.h"
#include "TallowFixture.h"

#include "db/Migrations.h"
#include "db/RecordsetXml.h"

#include <charconv>
#include <cmath>
#include <thread>

using namespace tallowtest;

namespace {

using Tallow = Harness;

// With no vouchers, GetFirst, GetPer and GetNext must hand back the caller's documents and only
// set a message, while GetEnd returns documents without rows.
TEST_F(Tallow, AnEmptyTableHasNoVoucherToMoveTo) {
    // Lines go before their heads, so no line is ever left pointing to a missing voucher.
    c().execute("DELETE FROM CostJustVouchs");
    c().execute("DELETE FROM CostJustVouch");
    // The second argument must not change the answer: -1 stands for no voucher with or without it.
    for (bool lock : {false, true}) {
        QVariantList a{connArg(), lock};
        EXPECT_EQ(call("GetMaxID", a).toInt(), -1) << "lock " << lock;
    }
    // documents from before the table was emptied
    db::XmlDoc head = db::recordsetToDom(c().query("SELECT 7 AS ID, 'x' AS cCode"));
    db::XmlDoc body = db::recordsetToDom(c().query("SELECT 7 AS ID, 'P01' AS cInvCode"));
    for (const char *member : {"GetFirst", "GetPer", "GetNext"}) {
        const Moved m = browse(member, head, body);
        EXPECT_EQ(m.head, head) << member;
        EXPECT_EQ(m.body, body) << member;
        // Moving forward reports the end-of-list text; moving back or to the first reports the
        // other one.
        EXPECT_EQ(m.info, msg(QByteArray(member) == "GetNext" ? "Y6.Qv.DORVEL.08606" : "Y6.Qv.DORVEL.08602")) << member;
    }
    const Moved end = browse("GetEnd", head, body);
    EXPECT_EQ(end.info, msg("Y6.Qv.DORVEL.08606"));
    EXPECT_EQ(db::dataRows(end.head).size(), 0u);
    EXPECT_EQ(db::dataRows(end.body).size(), 0u);
}

// Each step feeds the documents of the last one back in, because the current voucher is known only
// from the head passed. The walk also crosses the gap left by IDs 3 and 4.
TEST_F(Tallow, BrowsingWalksTheVouchersAndStopsAtBothEnds) {
    Moved m = browse("GetFirst", db::newXmlDoc(), db::newXmlDoc());
    EXPECT_EQ(column(m.head, "cCode"), QStringList{"0000000001"});
    EXPECT_EQ(column(m.body, "cInvCode"), (QStringList{"P01", "R01"}));
    EXPECT_EQ(column(m.body, "cWhName"), (QStringList{"计划价库", "售价库"}));
    EXPECT_TRUE(m.info.isEmpty());
    QStringList walked;
    for (int i = 0; i < 3; ++i) {
        m = browse("GetNext", m.head, m.body);
        walked << column(m.head, "ID").join(',') + QLatin1Char(':') + m.info;
    }
    // From voucher 1 the steps give 2, then 5. The third finds nothing higher, so it stays on 5
    // and adds the message.
    EXPECT_EQ(walked, (QStringList{"2:", "5:", "5:" + msg("Y6.Qv.DORVEL.08606")}));
    walked.clear();
    for (int i = 0; i < 3; ++i) {
        m = browse("GetPer", m.head, m.body);
        walked << column(m.head, "ID").join(',') + QLatin1Char(':') + m.info;
    }
    // The walk back starts from 5, where the last step forward stayed, and ends on 1 in the same
    // way.
    EXPECT_EQ(walked, (QStringList{"2:", "1:", "1:" + msg("Y6.Qv.DORVEL.08602")}));
    EXPECT_EQ(column(browse("GetEnd", m.head, m.body).head, "ID"), QStringList{"5"});
    // without a current voucher: the first above 0, and nothing below it
    EXPECT_EQ(column(browse("GetNext", db::newXmlDoc(), db::newXmlDoc()).head, "ID"), QStringList{"1"});
    EXPECT_EQ(browse("GetPer", db::newXmlDoc(), db::newXmlDoc()).info, msg("Y6.Qv.DORVEL.08602"));
}

TEST_F(Tallow, DocumentsByNumberTakeCodesAsData) {
    struct Case {
        QString number;
        QStringList ids;
    };
    // Surrounding blanks are trimmed, and a number that is then empty means the latest voucher, ID
    // 5. The rest must match a whole code exactly: a code cut short, a quote followed by a
    // condition, and the pattern "_%" all find nothing.
    for (const Case &k : {Case{"0000000001", {"1"}}, Case{"  O'Neil 50%_a ", {"2"}}, Case{"", {"5"}}, Case{"   ", {"5"}},
                          Case{"O'Neil 50%", {}}, Case{"0000000001' OR '1'='1", {}}, Case{"_%", {}}}) {
        const Moved m = dbDom(k.number);
        EXPECT_EQ(column(m.head, "ID"), k.ids) << k.number.toStdString();
        // Each seeded voucher has two lines, and a number that finds no head must not bring any
        // lines either.
        EXPECT_EQ(db::dataRows(m.body).size(), k.ids.isEmpty() ? 0u : 2u) << k.number.toStdString();
    }
    // the head carries the row version and the edit mark, and no attribute for a null
    const db::XmlDoc head = dbDom("0000000001").head;
    const pugi::xml_node row = db::dataRows(head)[0].node();
    EXPECT_STREQ(db::rowAttribute(row, "zkts").value(), "1");
    EXPECT_TRUE(db::rowAttribute(row, "editprop"));
    EXPECT_FALSE(db::rowAttribute(row, "cMemo"));
    EXPECT_FALSE(db::rowAttribute(row, "cAccounter"));
}

// A null and an empty string have to stay apart through recordset, document, text and back: the
// null is a missing attribute, the empty string an attribute with no characters.
TEST_F(Tallow, DocumentsRoundTripWithNullsAbsent) {
    const db::Recordset rs = c().query("SELECT cCode, cMemo, cMaker, zkts, cAccounter FROM CostJustVouch WHERE ID = 1");
    db::XmlDoc doc = db::recordsetToDom(rs);
    // cMaker is emptied here to stand beside the null cMemo; after the round trip the first must
    // be "" and the second null.
    db::setRowValue(db::dataRows(doc)[0].node(), "cMaker", "");
    const db::Recordset back = db::domToRecordset(db::xmlFromText(db::xmlText(doc)));
    // The count includes cMemo and cAccounter although no row has a value for them, so the field
    // list travels with the document and is not derived from the attributes present.
    EXPECT_EQ(back.fieldNames().size(), 6);  // the five and editprop
    EXPECT_TRUE(back.isNull("cMemo"));
    EXPECT_FALSE(back.isNull("cMaker"));
    EXPECT_EQ(back.text("cMaker"), "");
    EXPECT_EQ(back.value("zkts").toLongLong(), 1);
    EXPECT_EQ(back.text("cCode"), "0000000001");
    // A document that describes no fields and text that is not well-formed XML both raise DbError
    // instead of giving an empty recordset.
    EXPECT_THROW(db::domToRecordset(db::newXmlDoc()), db::DbError);
    EXPECT_THROW(db::xmlFromText("<xml"), db::DbError);
    // The list is built once and reused. The edits to doc below show up in it because the variant
    // refers to the same document. Only a non-empty cAccounter makes the check answer false; a
    // null and an empty one both pass.
    QVariantList accounted{QVariant::fromValue(doc)};
    EXPECT_TRUE(call("ValidCheckAccounted", accounted).toBool());
    db::setRowValue(db::dataRows(doc)[0].node(), "cAccounter", "");
    EXPECT_TRUE(call("ValidCheckAccounted", accounted).toBool());
    db::setRowValue(db::dataRows(doc)[0].node(), "cAccounter", "李四");
    EXPECT_FALSE(call("ValidCheckAccounted", accounted).toBool());
}

// A query's document (on SQLite written from the engine's cursor) is byte for byte the one its
// recordset gives (on PostgreSQL read from libpq's result): nulls left out, a column typed by its
// first value, integers, exact and long numerics, reals, dates, timestamps, booleans, markup,
// line breaks and text beyond ASCII.
TEST_F(Tallow, AQueryGivesTheDocumentItsRecordsetGives) {
    c().execute("CREATE TABLE xml_same (k INTEGER, i BIGINT, n NUMERIC(38,10), r DOUBLE PRECISION, d DATE, t VARCHAR(200), e VARCHAR(10), b BOOLEAN, ts TIMESTAMP, s SMALLINT)");
    // Nulls are placed on purpose: i is null in the first row, so its type has to come from a
    // later one, and e never holds more than an empty string. The text with CR, LF and tab would
    // be altered by XML parsing if those characters were not escaped.
    const QVariantList rows[] = {
        {1, QVariant(), 3, 2.5, QStringLiteral("2024-03-02"), QStringLiteral("a&b <c> \"d\" 'e'"), QVariant(), 1,
         QStringLiteral("2024-03-02 10:11:12"), 7},
        {2, 9223372036854775807LL, 1.335, 0.1 + 0.2, QVariant(), QStringLiteral("line\nbreak\r\n\ttab 钢板 😀"), QString(), 0,
         QStringLiteral("2024-12-31 23:59:59.5"), -1},
        {3, -7, QVariant(), 1e-7, QStringLiteral("2024-12-31"), QString(), QVariant(), QVariant(), QVariant(), QVariant()},
        {4, 0, -0.5, -123456789.125, QStringLiteral("2024-01-01"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        // more digits than a double keeps
        {5, QVariant(), QStringLiteral("12345678901234.5678901"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 0},
    };
    // "? = 1" turns the bound integer into a boolean inside the engine, so one statement serves
    // both databases. A null stays null through the comparison.
    for (const QVariantList &r : rows)
        c().execute("INSERT INTO xml_same (k, i, n, r, d, t, e, b, ts, s) VALUES (?, ?, ?, ?, ?, ?, ?, ? = 1, ?, ?)", r);
    // The queries cover an alias in mixed case, an editprop the query supplies itself, reversed
    // order that changes which value comes first, a result without rows, a view, and computed
    // columns.
    for (const char *sql : {"SELECT * FROM xml_same ORDER BY k", "SELECT t AS \"Tx\", i, e, '' AS editprop FROM xml_same ORDER BY k DESC",
                            "SELECT * FROM xml_same WHERE k < 0", "SELECT * FROM V_Qv_CostJustVouchB ORDER BY AutoID",
                            "SELECT k, CAST(r AS REAL) AS f, CAST(k AS VARCHAR(5)) || 'x' AS kx FROM xml_same ORDER BY k"}) {
        // The same SQL runs twice, straight to a document and by way of a recordset. The row count
        // is checked as well, since two documents lacking the same rows would still compare equal.
        const QString direct = db::xmlText(db::queryToDom(c(), QString::fromLatin1(sql)));
        EXPECT_EQ(direct.toStdString(), db::xmlText(db::recordsetToDom(c().query(QString::fromLatin1(sql)))).toStdString()) << sql;
        EXPECT_EQ(db::domToRecordset(db::xmlFromText(direct)).RecordCount(), c().query(QString::fromLatin1(sql)).RecordCount()) << sql;
    }
    const db::Recordset back = db::domToRecordset(db::queryToDom(c(), "SELECT t FROM xml_same WHERE k = 2"));
    EXPECT_EQ(back.text("t"), QStringLiteral("line\nbreak\r\n\ttab 钢板 😀"));
    c().execute("DROP TABLE xml_same");
}

// Reals are written as fifteen significant digits show them (std::to_chars, general), whichever
// way the document is built: short decimals, values at the edges of the short form, and ones
// with more digits.
TEST_F(Tallow, DocumentsWriteRealsAsFifteenDigitsShowThem) {
    // The expected text, computed independently of the document writer. to_chars writes no
    // terminating zero, so the length comes from the returned pointer. With 15 digits 0.1 + 0.2
    // gives "0.3", 0.0001 stays as it is, and 1e15 turns into "1e+15".
    auto fifteen = [](double v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    };
    // The first 32 values are also stored in a table further down, so adding or moving one here
    // changes what the loop over 32 covers.
    QVector<double> values{2.5, 2.75, 10, -0.5, 0.1, 0.1 + 0.2, 1.335, 1.3349, 2.675, 1e-4, 1.2e-4, 0.000123456, 9.99e-5, 1e-7, -1e-4,
                           123456789.125, 999999999.999999, 999999999.9999999, 1e9, 1e15, 1e16, 123456789012345.0, 1.0 / 3, 2.0 / 3,
                           33.333333333333336, 0.0, -0.0, -123456789.125, 5e-324, 1e300, 4503599627370497.0, 0.30000000000000004};
    // decimals of up to seven places over a spread of magnitudes, and their neighbours
    quint64 seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A fixed seed and unsigned wrap-around give the same sequence on every run, so a failure
        // can be repeated.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double scale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
        // Separate bits choose the digits, the scale and the sign. The whole number has at most
        // eleven digits, so 123456789 with scale 1e4 becomes 12345.6789.
        const double v = double(qint64(seed >> 20) % 100000000000LL) / scale[(seed >> 8) % 8] * ((seed & 1) ? -1 : 1);
        // The neighbour is the next larger double. For a nonzero v it differs only past the
        // fifteenth digit, so both must be written with the same text; a writer that prints the
        // shortest exact form would fail here.
        values << v << std::nextafter(v, 1e300);
    }
    QVector<QVector<QVariant>> rows;
    for (double v : values) rows.append(QVector<QVariant>{v});
    // This recordset is built in memory, so the writer is tested without any rounding or typing by
    // an engine.
    const db::XmlDoc doc = db::recordsetToDom(db::Recordset({QStringLiteral("r")}, rows));
    const auto nodes = db::dataRows(doc);
    ASSERT_EQ(nodes.size(), size_t(values.size()));
    int wrong = 0;
    // Reporting stops after five differences, since one wrong rule could otherwise produce
    // thousands of messages.
    for (int i = 0; i < values.size() && wrong < 5; ++i) {
        const QString got = QString::fromUtf8(nodes[i].node().attribute("r").value());
        if (got != fifteen(values[i])) {
            ++wrong;
            ADD_FAILURE() << values[i] << ": " << got.toStdString() << " / " << fifteen(values[i]).toStdString();
        }
    }
    // from the engine: a real column and an exact one
    c().execute("CREATE TABLE xml_real (k INTEGER, r DOUBLE PRECISION, n NUMERIC(20,6))");
    // Only the first 17 values go into n as well. NUMERIC(20,6) leaves fourteen digits before the
    // point, which later entries such as 1e300 exceed; the others are stored as null.
    for (int i = 0; i < 32; ++i) c().execute("INSERT INTO xml_real (k, r, n) VALUES (?, ?, ?)", {i, values[i], i < 17 ? QVariant(values[i]) : QVariant()});
    const db::Recordset stored = c().query("SELECT k, r, n FROM xml_real ORDER BY k");
    const db::XmlDoc queried = db::queryToDom(c(), "SELECT k, r, n FROM xml_real ORDER BY k");
    const auto fromQuery = db::dataRows(queried);
    for (int i = 0; i < stored.RecordCount(); ++i)
        for (const char *col : {"r", "n"}) {
            const QVariant v = stored.at(i, stored.indexOf(col));
            // Only values the engine returns as doubles follow the fifteen-digit rule. An exact
            // column may come back as another type, so those values and the nulls are passed over.
            if (v.isNull() || v.metaType().id() != QMetaType::Double) continue;
            EXPECT_EQ(QString::fromUtf8(fromQuery[i].node().attribute(col).value()), fifteen(v.toDouble())) << col << i;
        }
    c().execute("DROP TABLE xml_real");
}

// Add has to give documents that know their fields but hold no rows. AddLine then takes the
// voucher's ID from the head and writes it into every line of the body.
TEST_F(Tallow, NewVoucherDocumentsAndLines) {
    QVariantList a{QStringLiteral("V_Qv_CostJustVouchT"), QStringLiteral("V_Qv_CostJustVouchB"), doc(), doc(), connArg()};
    call("Add", a);
    const db::XmlDoc head = a[2].value<db::XmlDoc>(), body = a[3].value<db::XmlDoc>();
    EXPECT_EQ(db::dataRows(head).size(), 0u);
    EXPECT_EQ(db::dataRows(body).size(), 0u);
    // Field names must be there even without rows, because a caller adds rows to these documents
    // by field.
    for (const db::XmlDoc &d : {head, body}) {
        const db::Recordset rs = db::domToRecordset(d);
        EXPECT_TRUE(rs.hasField("editprop"));
        EXPECT_TRUE(rs.hasField("ID"));
    }
    // lines without a head fail; a body without lines stays as it was
    QVariantList noHead{doc(head), doc(body)};
    // The head from Add has no row, so there is no ID to give to the lines.
    EXPECT_THROW(call("AddLine", noHead), std::exception);
    const Moved five = dbDom("0000000005");
    const QString emptyBody = db::xmlText(body);
    QVariantList none{doc(five.head), doc(body)};
    call("AddLine", none);
    EXPECT_EQ(db::xmlText(body), emptyBody);
    const Moved one = dbDom("0000000001");
    QVariantList lines{doc(five.head), doc(one.body)};
    call("AddLine", lines);
    // The lines came from voucher 1 and now carry ID 5. They are read through the caller's own
    // document, which shows that AddLine changes it in place instead of returning a copy.
    EXPECT_EQ(column(one.body, "ID"), (QStringList{"5", "5"}));
}

// View and table names become part of the SQL text and cannot be bound as parameters, so each
// member must accept only the names of its card.
TEST_F(Tallow, NamesOfViewsAndTablesOutsideTheCardAreRefused) {
    // The three names are a real table of another kind, a valid name followed by a second
    // statement, and a valid name with a trailing word. The last one fails a check that looks only
    // at the start.
    for (const char *name : {"Inventory", "CostJustVouch; DELETE FROM Inventory", "V_Qv_CostJustVouchT x"}) {
        QVariantList a{doc(), doc(), QString::fromUtf8(name), QStringLiteral("V_Qv_CostJustVouchB"), connArg(), QString()};
        EXPECT_THROW(call("GetNext", a), db::DbError) << name;
        QVariantList t{1, QStringLiteral("1"), QString::fromUtf8(name), connArg()};
        EXPECT_THROW(call("CheckTimeStamp", t), db::DbError) << name;
        QVariantList b{connArg(), QStringLiteral("001"), QStringLiteral("Qv51"), QStringLiteral("0000000001"), QStringLiteral("22"),
                       QString(), QString::fromUtf8(name), QString()};
        EXPECT_THROW(call("getBillBarCode", b), db::DbError) << name;
    }
    // Beyond the exceptions, the data is checked: both inventory rows remain and none of the three
    // vouchers received a bar code.
    EXPECT_EQ(testdb::count(c(), "Inventory"), 2);
    EXPECT_EQ(testdb::count(c(), "CostJustVouch", "cSysBarCode IS NULL"), 3);
}

TEST_F(Tallow, TheRowVersionIsComparedAsANumber) {
    // Returns whether the stamp passed still matches the stored zkts of the voucher.
    auto check = [&](int id, const QVariant &stamp) {
        QVariantList a{id, stamp, QStringLiteral("V_Qv_CostJustVouchT"), connArg()};
        return call("CheckTimeStamp", a).toBool();
    };
    EXPECT_TRUE(check(1, "1"));
    // Blanks and trailing zeros do not matter because the stamp is compared by value, yet 1.5 must
    // not be cut down to 1.
    EXPECT_TRUE(check(1, " 1.0000 "));
    EXPECT_FALSE(check(1, "1.5"));
    EXPECT_FALSE(check(3, "1"));  // no such voucher
    QVariantList b{connArg(), QStringLiteral("001"), QStringLiteral("Qv51"), QStringLiteral("0000000001"), QStringLiteral("22"),
                   QString(), QStringLiteral("CostJustVouch"), QString()};
    // Writing the bar code changes the voucher row and raises its version from 1 to 2. A stamp
    // read earlier no longer matches, which is how a caller learns that the row has changed since.
    call("getBillBarCode", b);
    EXPECT_FALSE(check(1, "1"));
    EXPECT_TRUE(check(1, "2"));
}

TEST_F(Tallow, TheBarCodeWrittenIsTheOneReturned) {
    // The second number contains a quote, a percent sign and an underscore, so the update has to
    // find its row by a bound value.
    for (const char *number : {"0000000005", "O'Neil 50%_a"}) {
        QVariantList b{connArg(), QStringLiteral("001"), QStringLiteral("Qv51"), QString::fromUtf8(number), QStringLiteral("22"),
                       QString(), QStringLiteral("CostJustVouch"), QString()};
        const QString code = call("getBillBarCode", b).toString();
        EXPECT_FALSE(code.isEmpty());
        EXPECT_EQ(c().scalar("SELECT cSysBarCode FROM CostJustVouch WHERE cCode = ?", {QString::fromUtf8(number)}).toString(), code);
    }
    // Two of the three vouchers now have a code. The one left shows that neither update reached
    // further than its own row.
    EXPECT_EQ(testdb::count(c(), "CostJustVouch", "cSysBarCode IS NULL"), 1);
}

TEST_F(Tallow, TemplatesViewsCardsAndCaption) {
    QVariantList card22{22, connArg()}, card21{21, connArg()};
    EXPECT_EQ(call("GetCardNum", card22).toString(), "Qv51");
    // type 21 is the itemized adjustment, whose card is its own
    EXPECT_EQ(call("GetCardNum", card21).toString(), "Qv52");
    // The list comes back in position 2, over the empty recordset put there, and the template ID
    // is its first column.
    auto templates = [&](const QString &type, bool display) {
        QVariantList a{type, display, QVariant::fromValue(db::Recordset()), connArg()};
        call("GetTemplateList", a);
        QStringList ids;
        for (const auto &r : a[2].value<db::Recordset>().rows()) ids << r.value(0).toString();
        return ids;
    };
    // The flag separates the templates for display from those for printing: 5101 and 5103 against
    // 5102.
    EXPECT_EQ(templates("22", true), (QStringList{"5101", "5103"}));
    EXPECT_EQ(templates("22", false), QStringList{"5102"});
    EXPECT_TRUE(templates("21", true).isEmpty());
    // The last argument picks the kind of default: 0 gives the entry template 5101, 1 the print
    // template 5102.
    QVariantList entry{QStringLiteral("Qv51"), connArg(), 0}, print{QStringLiteral("Qv51"), connArg(), 1};
    EXPECT_EQ(call("GetDefaultTemplateID", entry).toInt(), 5101);
    EXPECT_EQ(call("GetDefaultTemplateID", print).toInt(), 5102);
    QVariantList unknown{QStringLiteral("Qv99"), connArg(), 0};
    EXPECT_THROW(call("GetDefaultTemplateID", unknown), std::exception);
    // Kept in a local variable because the argument list takes only a raw pointer, which must stay
    // valid during GetTemplateDBS.
    auto server = host::ComponentFactory::instance().createOwned(QStringLiteral("ZkVoucherServer85.clsVoucherTemplate"));
    QVariantList tpl{QStringLiteral("Qv51"), 5103, connArg(), QVariant::fromValue(server.get())};
    const db::Recordset fields = call("GetTemplateDBS", tpl).value<db::Recordset>();
    QStringList keys;
    // Column 0 and column 2 are joined, giving for example "T" and "cCode" as "TcCode". One
    // comparison thus checks the section, the field name and the order.
    for (const auto &r : fields.rows()) keys << r.value(0).toString() + r.value(2).toString();
    EXPECT_EQ(keys, (QStringList{"TcCode", "TdCJVDate", "BcInvCode", "BcInvName", "BiCJVPrice"}));
    QVariantList view{QStringLiteral("22"), QVariant(), QString(), connArg()};
    call("GetView", view);
    EXPECT_EQ(view[1].toString(), "V_Qv_CostJustVouchT");
    EXPECT_EQ(view[2].toString(), "V_Qv_CostJustVouchB");
    QVariantList caption{QStringLiteral("22")}, other{QStringLiteral("21")};
    EXPECT_EQ(call("SetCaption", caption).toString(), msg("Y6.Qv.DORVEL.08474"));
    EXPECT_EQ(call("SetCaption", other).toString(), "");
    // Start and end date are written to positions 3 and 4. Month 13 is not in the calendar, so the
    // call answers false and must leave the "x" it was given.
    QVariantList march{3, loginArg(), connArg(), QVariant(), QVariant()}, none{13, loginArg(), connArg(), QVariant("x"), QVariant()};
    EXPECT_TRUE(call("GetValidStartEndDate", march).toBool());
    EXPECT_EQ(march[3].toString() + ' ' + march[4].toString(), "2024-03-01 2024-03-31");
    EXPECT_FALSE(call("GetValidStartEndDate", none).toBool());
    EXPECT_EQ(none[3].toString(), "x");
}

// AllowAdd by the costing basis, the costing current period and the latest posting.
TEST_F(Tallow, NewVouchersAreAllowedOnlyInTheCurrentPeriodAfterTheLastPosting) {
    // A null keepDate means nothing has been posted. An empty err means AllowAdd must say yes.
    struct Case {
        const char *name, *basis;
        QDate login;
        int closedMonths;
        const char *keepDate;
        bool noPlannedStock;
        QString err;  // "" allowed
    };
    // The refusal for missing planned stock is put together from these two texts and a third that
    // depends on the costing basis, which each case appends.
    const QString none = msg("Y6.Qv.DORVEL.01417") + msg("Y6.Qv.DORVEL.01419");
    const Case cases[] = {
        {"no month closed, January", "按仓库核算", QDate(2024, 1, 10), 0, nullptr, false, {}},
        {"two closed, March", "按仓库核算", QDate(2024, 3, 15), 2, nullptr, false, {}},
        {"two closed, April", "按仓库核算", QDate(2024, 4, 2), 2, nullptr, false, msg("Y6.Qv.DORVEL.01422")},
        {"two closed, February", "按仓库核算", QDate(2024, 2, 20), 2, nullptr, false, msg("Y6.Qv.DORVEL.01422")},
        {"posted later", "按仓库核算", QDate(2024, 1, 10), 0, "2024-01-20", false,
         msg("Y6.Qv.DORVEL.01423") + "2024-01-20" + msg("Y6.Qv.DORVEL.01424")},
        {"posted the same day", "按仓库核算", QDate(2024, 1, 20), 0, "2024-01-20", false, {}},
        {"by warehouse, none planned", "按仓库核算", QDate(2024, 3, 15), 2, nullptr, true, none + msg("Y6.Qv.DORVEL.00163")},
        {"by department, none planned", "按部门核算", QDate(2024, 3, 15), 2, nullptr, true, none + msg("Y6.Qv.DORVEL.00294")},
        {"by inventory, none planned", "按存货核算", QDate(2024, 3, 15), 2, nullptr, true, none + msg("Y6.Qv.DORVEL.00164")},
    };
    // Every case changes shared settings inside its own transaction and rolls it back, so each
    // starts from the seeded data and their order does not matter.
    for (const Case &k : cases) {
        c().BeginTrans();
        c().execute("UPDATE AccInformation SET cValue = ? WHERE cSysID = 'Qv' AND cName = 'cValueStyle'", {QString::fromUtf8(k.basis)});
        // Closes the months up to closedMonths and opens the rest. With 2, January and February
        // are closed and March is current, so logins in February and April are both refused.
        c().execute("UPDATE Dz_mend SET bFlag_Qv = CASE WHEN iPeriod <= ? THEN 1 ELSE 0 END WHERE iYear = 2024", {k.closedMonths});
        if (k.keepDate) testdb::insert(c(), "Qv_Subsidiary", {{"iYear", 2024}, {"iMonth", 1}, {"cInvCode", "P01"}, {"dKeepDate", k.keepDate}});
        if (k.noPlannedStock) {
            // Both tables have to change: a planned-price method left on either a warehouse or an
            // inventory item would still count as planned stock.
            c().execute("UPDATE Warehouse SET cWhValueStyle = '全月平均法'");
            c().execute("UPDATE Inventory SET cValueType = '全月平均法'");
        }
        // Logs in on the test's own connection, so that it sees the changes not yet committed.
        host::CommonLoginPtr at = logIn(conn, k.login);
        QVariantList a{QStringLiteral("untouched"), QVariant::fromValue(at), connArg()};
        const bool allowed = call("AllowAdd", a).toBool();
        EXPECT_EQ(allowed, k.err.isEmpty()) << k.name;
        // The message argument starts as "untouched" and must keep that text when the voucher is
        // allowed.
        EXPECT_EQ(a[0].toString(), k.err.isEmpty() ? QStringLiteral("untouched") : k.err) << k.name;
        at.reset();
        c().RollbackTrans();
    }
}

// The rule of the card as each test sets it; the number its prefixes and a serial make.
class TallowNumbering : public Harness {
protected:
    // Changes the seeded rule and does not insert one, so it has no effect once the rule row has
    // been deleted.
    void setRule(const QString &xml) { c().execute("UPDATE VoucherNumberRule SET cRuleXml = ? WHERE CardNumber = 'Qv51'", {xml}); }
    // With validate true the number is taken and the counter moves on; with false it is only
    // previewed. A head without fields is replaced by a default one that has a date, a memo and an
    // empty custom field.
    QString number(bool validate, const host::CommonLoginPtr &who = {}, const db::Recordset &head = {}) {
        db::Recordset h = head.fieldCount() ? head : c().query("SELECT '2024-03-02' AS dCJVDate, 'M1' AS cMemo, '' AS cDefine1");
        QVariantList a{QVariant::fromValue(who ? who : login), QStringLiteral("22"), QVariant::fromValue(h), validate, false};
        return call("GetVouchNum", a).toString();
    }
};

TEST_F(TallowNumbering, PrefixesAreFilledByWhatTheyStandFor) {
    struct Case {
        const char *name, *prefix;
        QString remote, expected;
    };
    // Three digits of serial follow each prefix. An empty remote ID becomes "00", giving "00001".
    // A prefix with a source field uses the field's value, and falls back to its seed when the
    // value is empty or no field is named.
    const Case cases[] = {
        {"manual", "<前缀 对象名称=\"手工输入\" 种子=\"QV\"/>", {}, "QV001"},
        {"maker", "<前缀 对象名称=\"制单人\" 种子=\"\"/>", {}, "张三001"},
        {"voucher date", "<前缀 对象名称=\"单据日期\" 源表字段名=\"dCJVDate\" 种子=\"\"/>", {}, "20240302001"},
        {"login date", "<前缀 对象名称=\"制单日期\" 种子=\"\"/>", {}, "20240315001"},
        {"remote id empty", "<前缀 对象名称=\"远程号\" 种子=\"\"/>", {}, "00001"},
        {"remote id", "<前缀 对象名称=\"远程号\" 种子=\"\"/>", "07", "07001"},
        {"source field", "<前缀 对象名称=\"备注\" 源表字段名=\"cMemo\" 种子=\"K\"/>", {}, "M1001"},
        {"empty source field", "<前缀 对象名称=\"自定义\" 源表字段名=\"cDefine1\" 种子=\"K\"/>", {}, "K001"},
        {"no source field", "<前缀 对象名称=\"自定义\" 源表字段名=\"\" 种子=\"K\"/>", {}, "K001"},
        {"quote and percent", "<前缀 对象名称=\"手工输入\" 种子=\"O'N%_\"/>", {}, "O'N%_001"},
    };
    for (const Case &k : cases) {
        // Counters are kept by prefix, and some cases share one, such as "K". Without clearing
        // them the second of these would not start at 001.
        c().execute("DELETE FROM VoucherNumberCounter");
        setRule(QStringLiteral("<单据编号 种子=\"\" 流水号长度=\"3\">%1</单据编号>").arg(QString::fromUtf8(k.prefix)));
        login->Remote()->setRemoteId(k.remote);
        EXPECT_EQ(number(false), k.expected) << k.name;
        EXPECT_EQ(number(false), k.expected) << k.name << ": a preview takes nothing";
        EXPECT_EQ(number(true), k.expected) << k.name;
        // Every expected number ends in 1, so replacing the last character by 2 gives the one
        // after it.
        EXPECT_EQ(number(false), k.expected.chopped(1) + '2') << k.name << ": the next after the one taken";
    }
    // the seeded rule: ten digits, one counter for the card
    c().execute("DELETE FROM VoucherNumberRule");
    EXPECT_EQ(number(true), "") << "no rule, no number";
}

// A run's numbers taken at once are those of one GetNumber a voucher in order, each caller
// passing over a number held elsewhere (and counting it as taken); the counters end the same.
TEST_F(TallowNumbering, ARunTakesTheNumbersOfOneCallAVoucherAndPassesOverHeldOnes) {
    setRule(QStringLiteral("<单据编号 种子=\"\" 流水号长度=\"3\"><前缀 对象名称=\"手工输入\" 种子=\"\"/>"
                           "<前缀 对象名称=\"单据日期\" 种子=\"X\"/></单据编号>"));
    // the seeds of each voucher; an empty one is left alone by the filler (the rule's own seed stays)
    const std::vector<std::pair<QString, QString>> seeds {{"A", "2024-03-02"}, {"A", "2024-03-02"}, {"", "2024-03-02"}, {"B", ""},
                                                          {"A", "2024-03-02"}, {"A", "2024-03-05"}, {"", ""}};
    // These numbers count as used elsewhere. For prefix A20240302 the first voucher passes over
    // 001 and 002 and gets 003; the second passes over 004 and gets 005.
    const QSet<QString> held {"A20240302001", "A20240302002", "A20240302004", "BX004", "X001"};
    // Writes the seeds of voucher i into the two prefixes by position: the manual one first, the
    // date second. Both ways of taking numbers use it, so they work from the same rules.
    auto filled = [&](pugi::xml_node rule, int i) {
        const auto nodes = rule.select_nodes("//前缀");
        if (!seeds[size_t(i)].first.isEmpty()) nodes[0].node().attribute("种子") = seeds[size_t(i)].first.toUtf8().constData();
        if (!seeds[size_t(i)].second.isEmpty()) nodes[1].node().attribute("种子") = seeds[size_t(i)].second.toUtf8().constData();
    };
    // Both runs need the same start. BX stands at 3 and A20240305 at 8, so their next numbers are
    // 004 and 009. The row of card 0402 has to come through unchanged.
    auto reset = [&] {
        c().execute("DELETE FROM VoucherNumberCounter");
        c().execute("INSERT INTO VoucherNumberCounter (CardNumber, cPrefix, iLast) VALUES ('Qv51', 'BX', 3), ('Qv51', 'A20240305', 8), ('0402', 'A', 1)");
    };
    auto counters = [&] {
        QStringList out;
        for (const auto &r : c().query("SELECT CardNumber, cPrefix, iLast FROM VoucherNumberCounter ORDER BY 1, 2").rows())
            out << r.value(0).toString() + '|' + r.value(1).toString() + '|' + r.value(2).toString();
        return out;
    };
    voucherform::NumberingService numbering;
    numbering.Prepare(c().ConnectionString(), QStringLiteral("Qv51"), conn);

    reset();
    QStringList alone;
    const QString ruleText = c().scalar("SELECT cRuleXml FROM VoucherNumberRule WHERE CardNumber = 'Qv51'").toString();
    for (int i = 0; i < int(seeds.size()); ++i) {
        // The rule is parsed anew for each voucher. Reusing one document would carry an earlier
        // seed into a voucher whose own seed is empty.
        const db::XmlDoc rule = db::xmlFromText(ruleText);
        filled(rule->document_element(), i);
        // Every call with true uses up a number even if it turns out to be held, so the counter
        // ends past the held ones.
        QString n = numbering.GetNumber(db::xmlText(rule), true);
        while (held.contains(n)) n = numbering.GetNumber(db::xmlText(rule), true);
        alone << n;
    }
    const QStringList countersAlone = counters();

    reset();
    int rounds = 0;
    // The callback receives a batch of candidates and returns those already held; GetNumbers must
    // replace exactly these while keeping the numbers in voucher order.
    const QStringList together = numbering.GetNumbers(int(seeds.size()), filled, [&](const QStringList &asked) {
        ++rounds;
        QSet<QString> found;
        for (const QString &n : asked)
            if (held.contains(n)) found << n;
        return found;
    });
    EXPECT_EQ(together, alone);
    // The literal list guards against both ways being wrong alike. The fourth voucher keeps the
    // rule's own X, so its prefix is BX: 004 is held and it gets 005.
    EXPECT_EQ(alone, QStringList({"A20240302003", "A20240302005", "20240302001", "BX005", "A20240302006", "A20240305009", "X002"}));
    EXPECT_EQ(counters(), countersAlone);
    EXPECT_LE(rounds, 3) << "candidates are asked about in rounds, not one at a time";

    // more held numbers in a row than a caller passes over: nothing is taken
    reset();
    const QStringList before = counters();
    // Every candidate is reported as held, so the limit of 5 is reached. The run must then fail as
    // a whole and put back any counter it had moved.
    EXPECT_THROW(numbering.GetNumbers(int(seeds.size()), filled, [&](const QStringList &asked) { return QSet<QString>(asked.begin(), asked.end()); }, 5),
                 db::DbError);
    EXPECT_EQ(counters(), before);
    // A run of no vouchers gives an empty list and leaves the counters alone.
    EXPECT_TRUE(numbering.GetNumbers(0, filled).isEmpty());
    EXPECT_EQ(counters(), before);
}

TEST_F(TallowNumbering, TwoConnectionsTakingAtOnceGetTwoNumbers) {
    // Sized before the threads start, so that each thread writes only to its own element and
    // nothing is reallocated meanwhile.
    std::vector<QString> got(2), suffixes(2);
    std::vector<std::thread> clerks;
    for (int i = 0; i < 2; ++i)
        clerks.emplace_back([&, i] {
            // Connection, login and service are all created inside the thread; sharing the
            // fixture's would put both requests on one session and test no competition.
            db::ConnectionPtr own = d.connect();
            host::CommonLoginPtr who = logIn(own, QDate(2024, 3, 15));
            auto svc = host::ComponentFactory::instance().createLoaded(QStringLiteral("Tallowin.clsTallow"));
            QVariantList a{QVariant::fromValue(who), QStringLiteral("22"), QVariant::fromValue(db::Recordset()), true, false};
            got[i] = call(svc.get(), "GetVouchNum", a).toString();
            // Has to be read on the worker thread, because the suffix belongs to the session of
            // the thread that asks.
            suffixes[i] = voucherform::CommonPublic::instance().WorkTableSuffix();
        });
    // The results may be read only after both threads have ended.
    for (auto &t : clerks) t.join();
    EXPECT_NE(got[0], got[1]);
    // each thread's work tables carry its own session, in letters, digits and underscores
    EXPECT_NE(suffixes[0], suffixes[1]);
    for (const QString &s : suffixes) EXPECT_TRUE(db::isPlainIdentifier(QStringLiteral("TempTable") + s)) << s.toStdString();
    // Both numbers must have ten digits and end in 1 or 2. As they also differ, the two together
    // are exactly the first and second number, with none skipped.
    EXPECT_EQ(QStringList({got[0], got[1]}).filter(QRegularExpression("^000000000[12]$")).size(), 2) << got[0].toStdString() << " "
                                                                                                       << got[1].toStdString();
}

TEST_F(TallowNumbering, AFailedStatementLeavesCountersAndVoucherAsTheyWere) {
    setRule(QStringLiteral("<单据编号 流水号长度=\"3\"><前缀 对象名称=\"制单人\" 种子=\"\"/></单据编号>"));
    // With this row in place the calls below change an existing counter instead of creating one.
    number(true);  // a counter row to change
    const failpoint::Result taking = failpoint::atEveryStatement(c(), [&] { number(true); });
    // Without a write there would be nothing to undo, and an empty list of faults would prove
    // nothing.
    EXPECT_TRUE(taking.wrote);
    EXPECT_GE(taking.statements, 3);
    EXPECT_TRUE(taking.faults.isEmpty()) << taking.faults.join('\n').toStdString();
    // The same check for the bar code, where both the code and the row version of voucher 5 must
    // stay as they were after a failure.
    const failpoint::Result barcode = failpoint::atEveryStatement(c(), [&] {
        QVariantList b{connArg(), QStringLiteral("001"), QStringLiteral("Qv51"), QStringLiteral("0000000005"), QStringLiteral("22"),
                       QString(), QStringLiteral("CostJustVouch"), QString()};
        call("getBillBarCode", b);
    });
    EXPECT_TRUE(barcode.wrote);
    EXPECT_TRUE(barcode.faults.isEmpty()) << barcode.faults.join('\n').toStdString();
}

// An older database: the vouchers of the former layout and the planned prices of the former
// table come through the upgrade.
TEST(TallowSchema, TheUpgradeKeepsVouchersAndPlannedPrices) {
    testdb::Database d = testdb::fresh(false);
    db::Connection &c = *d.conn;
    QList<db::Migration> before;
    // Stops before version 32, which leaves the former layout: the voucher code is still in
    // cCJVCode and planned prices are in a table of their own.
    for (const db::Migration &m : db::builtinMigrations())
        if (m.version < 32) before << m;
    db::migrate(c, before);
    c.execute("INSERT INTO CostJustVouch (cCJVCode, dCJVDate, cMaker) VALUES ('C1', '2024-06-01', 'a')");
    c.execute("INSERT INTO CostJustVouch (cCJVCode, dCJVDate, cMaker) VALUES ('C2', '2024-06-02', 'b')");
    c.execute("INSERT INTO InvCheckFreeQv870 (cInvCode, cFree1, fInvRCost) VALUES ('P01', '红', 12.5)");
    // Applies the remaining migrations over the rows just written.
    db::migrate(c);
    const db::Recordset rs = c.query("SELECT AutoID, ID, cCode, zkts, VouchType FROM CostJustVouch ORDER BY AutoID");
    ASSERT_EQ(rs.RecordCount(), 2);
    // The second row is checked because its values differ from a first row's defaults: the ID
    // equals the AutoID of 2, the code has moved to cCode, and the version and type have been
    // filled in.
    EXPECT_EQ(rs.at(1, 0).toInt(), 2);
    EXPECT_EQ(rs.at(1, 1).toInt(), 2);
    EXPECT_EQ(rs.at(1, 2).toString(), "C2");
    EXPECT_EQ(rs.at(1, 3).toInt(), 1);
    EXPECT_EQ(rs.at(1, 4).toString(), "22");
    // the identity goes on after the rows kept; a code is unique
    EXPECT_EQ(c.insertReturningId("INSERT INTO CostJustVouch (cCode) VALUES ('C3') RETURNING AutoID"), 3);
    // The same code again must be refused by the database itself, whatever the service checks.
    EXPECT_THROW(c.execute("INSERT INTO CostJustVouch (cCode) VALUES ('C3')"), db::DbError);
    // one store of planned prices: the view reads the table, a row written through it lands there
    EXPECT_EQ(c.scalar("SELECT fInvRCost FROM InvCheckFree WHERE cInvCode = 'P01' AND cFree1 = '红'").toDouble(), 12.5);
    // Goes in under the former name, is changed under the new one and is read back under the
    // former, so a copy of the data on either side would show up.
    c.execute("INSERT INTO InvCheckFreeQv870 (cInvCode, fInvRCost) VALUES ('P02', 3)");
    c.execute("UPDATE InvCheckFree SET fInvRCost = 4 WHERE cInvCode = 'P02'");
    EXPECT_EQ(c.scalar("SELECT fInvRCost FROM InvCheckFreeQv870 WHERE cInvCode = 'P02'").toDouble(), 4);
    // P01 from before the upgrade and P02 from after it: the upgrade neither lost nor doubled a
    // row.
    EXPECT_EQ(testdb::count(c, "InvCheckFree"), 2);
}

} // namespace

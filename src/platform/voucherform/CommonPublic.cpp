/*
 * Holds the database side of the voucher cards: document numbers, bar code text, templates,
 * extension columns and attachment lists. For a number, NumberingService must first be given card
 * and connection by Prepare; GetRule then reads the rule XML, FillSeeds writes the seeds into it,
 * and GetNumber joins the seeds to a prefix and appends the next serial. GetNumbers does the same
 * for a batch, reading the rule itself and letting a callback fill the seeds. Both take the same
 * lock row before they read and advance a counter, so single and batch calls for one card wait for
 * each other.
 */
#include "voucherform/CommonPublic.h"

#include "db/Catalog.h"
#include "db/StatementCache.h"
#include "db/Upsert.h"
#include "host/ComponentFactory.h"
#include "host/SysInfo.h"
#include "messages/MessageService.h"

namespace voucherform {

namespace {

// Seeds of these objects are dates written with dashes, which are taken out when the prefix is
// built: 2024-03-05 becomes 20240305. GetNumber and GetNumbers must share this list, or one rule
// would count under two different prefixes.
const QStringList &numberingDateObjects() {
    static const QStringList names{QStringLiteral("单据日期"), QStringLiteral("日期"), QStringLiteral("会计月份"),
                                   QStringLiteral("注册日期"), QStringLiteral("制单日期")};
    return names;
}

// Runs during static initialization. The metatypes are registered under the names given here so
// that Qt can pass these types by name, and the factory gets a creator for each class.
const bool voucherformRegistered = [] {
    qRegisterMetaType<db::ConnectionPtr>("db::ConnectionPtr");
    qRegisterMetaType<db::Recordset>("db::Recordset");
    qRegisterMetaType<db::XmlDoc>("db::XmlDoc");
    qRegisterMetaType<host::CommonLoginPtr>("host::CommonLoginPtr");
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("ZkVoucherServer85.clsVoucherTemplate"), []() -> QObject * { return new clsVoucherTemplate; });
    f.registerClass(QStringLiteral("VoucherExtendService.ClsExtendServer"), []() -> QObject * { return new ClsExtendServer; });
    return true;
}();

} // namespace

CommonPublic &CommonPublic::instance() {
    // There is one instance per thread, so a state set on one thread is not seen on another.
    thread_local CommonPublic p;
    return p;
}

QString CommonPublic::WorkTableSuffix() const {
    // A station PC1 with session 7 gives PC1_7, which keeps two sessions of one station apart.
    return host::SysInfo::stationName() + QLatin1Char('_') + QString::number(session_);
}

// Reads from the recordset's current row. Past the end or on a null the text is empty, and a date
// with a time loses the time: 2024-03-05 14:20 gives 2024-03-05.
QString CommonPublic::FieldText(const db::Recordset &rs, const QString &field) {
    if (rs.Eof() || rs.isNull(field)) return {};
    const QVariant v = rs.value(field);
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// ---- numbering ---------------------------------------------------------------------------

void NumberingService::FillSeeds(pugi::xml_node rule, const SeedSources &from, const db::Recordset &head) {
    // Adds the seed attribute where the rule has none, so later readers find the value in either
    // case.
    const auto setSeed = [](pugi::xml_node node, const QString &value) {
        pugi::xml_attribute a = node.attribute("种子");
        if (!a) a = node.append_attribute("种子");
        a = value.toStdString().c_str();
    };
    setSeed(rule, QStringLiteral("01"));
    // The path starts at the document root, so every prefix node of the document is visited,
    // whichever node was passed as rule.
    for (const pugi::xpath_node &n : rule.select_nodes("//前缀")) {
        const pugi::xml_node prefix = n.node();
        const QString object = QString::fromUtf8(prefix.attribute("对象名称").value());
        // These objects keep whatever seed the rule already carries.
        if (object == QStringLiteral("手工输入") || object == QStringLiteral("收发标志")) continue;
        if (object == QStringLiteral("制单人") || object == QStringLiteral("操作员")) {
            setSeed(prefix, from.userName);
        } else if (object == QStringLiteral("单据日期") || object == QStringLiteral("日期") || object == QStringLiteral("会计月份")) {
            const QString text = CommonPublic::FieldText(head, from.dateField);
            // Only the first ten characters are parsed, so a text such as "2024-03-05 00:00:00"
            // still gives the date. A text that is no ISO date becomes the seed as it stands.
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            setSeed(prefix, d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : text);
        } else if (object == QStringLiteral("注册日期") || object == QStringLiteral("制单日期")) {
            setSeed(prefix, from.loginDate.toString(QStringLiteral("yyyy-MM-dd")));
        } else if (object == QStringLiteral("远程号")) {
            setSeed(prefix, from.remoteId.isEmpty() ? QStringLiteral("00") : from.remoteId);
        } else {
            // Any other object names the head column to read. With no column name, or with an
            // empty value, the existing seed stays.
            const QString field = QString::fromUtf8(prefix.attribute("源表字段名").value());
            if (field.isEmpty()) continue;
            const QString value = CommonPublic::FieldText(head, field);
            if (!value.isEmpty()) setSeed(prefix, value);
        }
    }
}

// Uses the caller's session when its connection text matches. Otherwise it keeps the connection it
// already has if that one matches, and only then creates a new one. Call it again for each change
// of card, because card_ is the key of the rule, the counters and the lock row.
void NumberingService::Prepare(const QString &connectionText, const QString &card, db::ConnectionPtr session) {
    card_ = card;
    if (session && session->ConnectionString() == connectionText) conn_ = std::move(session);
    else if (!conn_ || conn_->ConnectionString() != connectionText) conn_ = std::make_shared<db::Connection>(connectionText);
}

db::Connection &NumberingService::conn() {
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("numbering used before Prepare"));
    return *conn_;
}

QString NumberingService::GetRule() {
    // Goes through conn(), so calling it before Prepare throws.
    return db::preparedStatement(conn(), QStringLiteral("SELECT cRuleXml FROM VoucherNumberRule WHERE CardNumber = ?"))->scalar({card_}).toString();
}

// With validate false this is a preview: it returns the last serial plus one and writes nothing,
// so two callers can see the same number. With validate true the number is taken and the counter
// advanced.
QString NumberingService::GetNumber(const QString &filledRule, bool validate) {
    const db::XmlDoc rule = db::xmlFromText(filledRule);
    const pugi::xml_node root = rule->document_element();
    QString prefix;
    for (const pugi::xpath_node &n : rule->select_nodes("//前缀")) {
        QString seed = QString::fromUtf8(n.node().attribute("种子").value());
        if (numberingDateObjects().contains(QString::fromUtf8(n.node().attribute("对象名称").value())))
            seed.remove(QLatin1Char('-'));
        prefix += seed;
    }
    // A rule without a length gets 4 digits, and others are held between 1 and 18. The length only
    // pads: serial 13 gives 0013, while 10000 keeps its five digits.
    const int width = std::clamp(root.attribute("流水号长度").as_int(4), 1, 18);
    db::Connection &c = conn();
    const QString sql = QStringLiteral("SELECT iLast FROM VoucherNumberCounter WHERE CardNumber = ? AND cPrefix = ?");
    // kept prepared: a run of saves takes a number each
    const auto counter = db::preparedStatement(c, sql);
    if (!validate) return prefix + QString::number(counter->scalar({card_, prefix}).toLongLong() + 1).rightJustified(width, QLatin1Char('0'));
    // the lock row makes a second taker wait until the first has written its number
    db::Transaction tx(c);
    // The lock has to come before the read. Two takers that both read 12 first would both give out
    // 13.
    db::takeLockRow(c, QStringLiteral("VoucherNumber.") + card_);
    const qint64 next = counter->scalar({card_, prefix}).toLongLong() + 1;
    db::upsertRow(c, QStringLiteral("VoucherNumberCounter"), {{QStringLiteral("CardNumber"), card_}, {QStringLiteral("cPrefix"), prefix}},
                  {{QStringLiteral("iLast"), next}});
    tx.commit();
    // With prefix 20240305, last serial 12 and length 4 the result is 202403050013.
    return prefix + QString::number(next).rightJustified(width, QLatin1Char('0'));
}

// Gives count numbers in the order of the vouchers; fill gets the rule root and a zero-based
// index. If held is set, it is asked which candidates are already in use, and those are passed
// over, at most maxPassed in a row for one voucher. A DbError is thrown when that is not enough.
QStringList NumberingService::GetNumbers(int count, const RuleFiller &fill, const HeldNumbers &held, int maxPassed) {
    if (count <= 0) return {};
    const db::XmlDoc rule = db::xmlFromText(GetRule());
    const pugi::xml_node root = rule->document_element();
    const int width = std::clamp(root.attribute("流水号长度").as_int(4), 1, 18);
    std::vector<pugi::xml_node> prefixNodes;
    std::vector<std::string> ownSeeds;  // a seed the filler leaves alone keeps the rule's own
    for (const pugi::xpath_node &n : rule->select_nodes("//前缀")) {
        prefixNodes.push_back(n.node());
        const pugi::xml_attribute a = n.node().attribute("种子");
        ownSeeds.push_back(a ? std::string(a.value()) : std::string());
    }
    const std::string rootSeed = root.attribute("种子").value();
    QStringList prefixes;
    prefixes.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The same XML is reused for every voucher, so the seeds are put back first. Otherwise a
        // voucher whose filler leaves a seed alone would inherit the one before it.
        for (size_t k = 0; k < prefixNodes.size(); ++k)
            if (pugi::xml_attribute a = prefixNodes[k].attribute("种子")) a.set_value(ownSeeds[k].c_str());
        if (pugi::xml_attribute a = root.attribute("种子")) a.set_value(rootSeed.c_str());
        if (fill) fill(root, i);
        QString prefix = QStringLiteral("");  // bound as text, never as NULL
        for (const pugi::xml_node &node : prefixNodes) {
            QString seed = QString::fromUtf8(node.attribute("种子").value());
            if (numberingDateObjects().contains(QString::fromUtf8(node.attribute("对象名称").value()))) seed.remove(QLatin1Char('-'));
            prefix += seed;
        }
        prefixes << prefix;
    }
    // Vouchers with prefixes A, B, A share two counters, so each counter is read and written once.
    QStringList distinct = prefixes;
    distinct.removeDuplicates();
    db::Connection &c = conn();
    db::Transaction tx(c);
    // Taken before the counters are read, and under the same name as in GetNumber.
    db::takeLockRow(c, QStringLiteral("VoucherNumber.") + card_);
    // A prefix without a counter row reads as 0 here, so its first serial is 1.
    QHash<QString, qint64> last;
    {
        db::Params p {card_};
        for (const QString &prefix : distinct) p << prefix;
        const QString marks = QStringList(distinct.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        for (const auto &r : c.query(QStringLiteral("SELECT cPrefix, iLast FROM VoucherNumberCounter WHERE CardNumber = ? AND cPrefix IN (%1)").arg(marks), p)
                                 .rows())
            last.insert(r.value(0).toString(), r.value(1).toLongLong());
    }
    auto number = [&](const QString &prefix, qint64 serial) { return prefix + QString::number(serial).rightJustified(width, QLatin1Char('0')); };
    // the held numbers among the candidates: first as many per prefix as its vouchers, then as
    // many more as were found held, until a round finds none (or the vouchers could pass over no
    // more than were asked about)
    QHash<QString, int> wanted;
    for (const QString &p : prefixes) ++wanted[p];
    QSet<QString> taken;
    QHash<QString, qint64> end;  // the last serial asked about per prefix
    if (held) {
        // With last serial 10 and three vouchers the first round asks about 11, 12 and 13. If 12
        // is held, the next round asks about one more, 14; if that is free the loop ends and the
        // vouchers get 11, 13 and 14.
        QHash<QString, int> more = wanted;
        while (!more.isEmpty()) {
            QStringList ask;
            QHash<QString, QStringList> asked;
            for (auto it = more.cbegin(); it != more.cend(); ++it) {
                const qint64 from = end.contains(it.key()) ? end.value(it.key()) : last.value(it.key());
                // Each voucher uses one serial and may pass over maxPassed others. Last serial 10,
                // two vouchers and maxPassed 3 give 10 + 2 * 4 = 18 as the highest serial worth
                // asking about.
                const qint64 limit = last.value(it.key()) + qint64(wanted.value(it.key())) * (qint64(maxPassed) + 1);
                const qint64 to = std::min(from + it.value(), limit);
                for (qint64 s = from + 1; s <= to; ++s) {
                    ask << number(it.key(), s);
                    asked[it.key()] << ask.last();
                }
                end[it.key()] = to;
            }
            // Nothing is left to ask once every remaining prefix has reached its limit.
            if (ask.isEmpty()) break;
            const QSet<QString> found = held(ask);
            more.clear();
            for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
                int n = 0;
                for (const QString &s : it.value())
                    if (found.contains(s)) ++n;
                if (n > 0) more.insert(it.key(), n);
            }
            taken.unite(found);
        }
    }
    QStringList out;
    out.reserve(count);
    QHash<QString, qint64> next = last;
    for (const QString &p : prefixes) {
        qint64 s = next.value(p) + 1;
        // With maxPassed 3, three held numbers are skipped and a fourth in a row throws. The throw
        // comes before the counters are written below.
        for (int passed = 0; taken.contains(number(p, s)); ++passed, ++s)
            if (passed >= maxPassed) throw db::DbError(db::DbError::Kind::Other, QStringLiteral("no free voucher number after %1").arg(number(p, s)));
        // A serial beyond the last one asked about was not checked against the held numbers, so it
        // is refused instead of given out.
        if (held && s > end.value(p)) throw db::DbError(db::DbError::Kind::Other, QStringLiteral("no free voucher number after %1").arg(number(p, s)));
        next[p] = s;
        out << number(p, s);
    }
    // Stores the last serial given per prefix. Held numbers that were passed over lie below it and
    // are not tried again by later calls.
    for (const QString &p : distinct)
        db::upsertRow(c, QStringLiteral("VoucherNumberCounter"), {{QStringLiteral("CardNumber"), card_}, {QStringLiteral("cPrefix"), p}},
                      {{QStringLiteral("iLast"), next.value(p)}});
    tx.commit();
    return out;
}

// ---- bar code ----------------------------------------------------------------------------

std::pair<QString, QString> BarcodeService::barcode(const QString &, const QString &, const QString &card, const QString &number,
                                                    const QString &, const QString &) {
    // The first of the pair is an error text and the second the code, so a caller tests the first
    // for being empty.
    if (card.trimmed().isEmpty() || number.trimmed().isEmpty()) return {QStringLiteral("no card or number"), {}};
    // Card " EX01 " with number 0012 gives ||ex01|0012: only the card is lowered, the number keeps
    // its case.
    return {{}, QStringLiteral("||%1|%2").arg(card.trimmed().toLower(), number.trimmed())};
}

// ---- templates ---------------------------------------------------------------------------

db::Recordset clsVoucherTemplate::ReadTemplate(db::ConnectionPtr &conn, const QString &cardNumber, const QVariant &templateId) {
    // The join also checks the card number, so a template id belonging to another card returns no
    // rows.
    return conn->query(QStringLiteral("SELECT i.cSection, i.iOrder, i.cFieldName, i.cCaption, i.iWidth FROM VoucherTemplateItems i "
                                      "INNER JOIN VoucherTemplates t ON t.VT_ID = i.VT_ID "
                                      "WHERE t.VT_CardNumber = ? AND i.VT_ID = ? ORDER BY i.cSection DESC, i.iOrder"),
                       {cardNumber, templateId.toInt()});
}

int clsVoucherTemplate::DefaultTemplate(db::ConnectionPtr &conn, const QString &cardNumber, const QString &, bool entry,
                                        const QString &entryTemplateId) {
    const QString mode = entry ? QStringLiteral("0") : QStringLiteral("1");
    bool ok = false;
    // Text that is no whole number leaves ok false, and the check below is skipped along with its
    // query.
    const int asked = entryTemplateId.trimmed().toInt(&ok);
    // The requested template counts only if it belongs to this card and to the mode asked for;
    // otherwise the lowest id of that card and mode is taken.
    if (ok && conn->scalar(QStringLiteral("SELECT COUNT(*) FROM VoucherTemplates WHERE VT_ID = ? AND VT_CardNumber = ? AND VT_TemplateMode = ?"),
                           {asked, cardNumber, mode})
                      .toInt() > 0)
        return asked;
    // MIN over no rows is NULL, which toInt turns into 0, so 0 means that there is no template.
    return conn->scalar(QStringLiteral("SELECT MIN(VT_ID) FROM vouchertemplates_base WHERE VT_CardNumber = ? AND VT_TemplateMode = ?"),
                        {cardNumber, mode.toInt()})
        .toInt();
}

db::Recordset clsVoucherTemplate::PrintSettings(db::ConnectionPtr &conn, int printTemplateId) {
    return conn->query(QStringLiteral("SELECT VT_Title, VT_Landscape FROM VoucherTemplates WHERE VT_ID = ?"), {printTemplateId});
}

// ---- extension fields --------------------------------------------------------------------

bool ClsExtendServer::getextendinfo(db::ConnectionPtr &conn, QString &card, const QString &kind, QString &fields, QString &join,
                                    const QString &module) {
    // Both outputs are cleared first, so every early return leaves two empty strings that can be
    // added to a statement without effect.
    fields.clear();
    join.clear();
    const QString k = kind.trimmed().toUpper();
    const db::Recordset views = conn->query(QStringLiteral("SELECT BTQName, BWQName FROM Vouchers_base WHERE CardNumber = ?"), {card});
    // An unknown card or a kind other than T or B is not an error; it just adds no columns.
    if (views.isEmpty() || (k != QLatin1String("T") && k != QLatin1String("B"))) return true;
    const QString view = views.text(k == QLatin1String("T") ? QStringLiteral("BTQName") : QStringLiteral("BWQName"));
    const db::Recordset rows = conn->query(
        QStringLiteral("SELECT cFieldName, cTable FROM VoucherExtendFields WHERE cModule = ? AND CardNumber = ? AND cKind = ? "
                       "ORDER BY iOrder, cFieldName"),
        {module, card, k});
    QStringList joined;
    for (const auto &r : rows.rows()) {
        const QString field = r.value(0).toString().trimmed();
        const QString table = r.value(1).toString().trimmed();
        // only columns of extension tables that exist reach the statement text
        if (!db::isPlainIdentifier(field) || !db::isPlainIdentifier(table) || !db::isPlainIdentifier(view)
            || !table.endsWith(QLatin1String("_extradefine"), Qt::CaseInsensitive) || !db::columnExists(*conn, table, field))
            continue;
        const QString alias = QStringLiteral("x_") + table.toLower();
        // The leading comma lets the text follow an existing select list. Field cNote of table
        // Sale_extradefine gives ", x_sale_extradefine.cNote".
        fields += QStringLiteral(", %1.%2").arg(alias, field);
        // Several fields of one table share a single join, since joining the same alias twice
        // would make the statement invalid.
        if (!joined.contains(alias)) {
            joined << alias;
            // The view is referred to by its own name, so the statement this is added to must not
            // give it an alias.
            join += QStringLiteral(" LEFT JOIN %1 %2 ON %2.ID = %3.ID").arg(table, alias, view);
        }
    }
    return true;
}

} // namespace voucherform

// ---- attachment lists --------------------------------------------------------------------

namespace voucherform {

// Replaces the whole attachment list of one voucher by the files named in the XML. Text that
// cannot be parsed, or that lacks the card or voucher id, gives false with a message before
// anything is deleted.
bool clsVoucherTemplate::SaveAccessories(const QString &text, db::ConnectionPtr &conn, QString &err) {
    pugi::xml_document doc;
    const QByteArray utf8 = text.toUtf8();
    // A failed parse yields a null node, whose attributes read as empty text, so the check below
    // covers both cases.
    const pugi::xml_node root = doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())) ? doc.document_element() : pugi::xml_node();
    const QString card = QString::fromUtf8(root.attribute("CardNumber").value()).trimmed();
    const QString voucher = QString::fromUtf8(root.attribute("VoucherID").value()).trimmed();
    if (!root || card.isEmpty() || voucher.isEmpty()) {
        err = messages::text(QStringLiteral("Y6.Qv.Ctl.Accessories.Unreadable"));
        return false;
    }
    // The old rows go first, so a text without any file simply empties the list.
    conn->execute(QStringLiteral("DELETE FROM VoucherAccessories WHERE CardNumber = ? AND cVoucherID = ?"), {card, voucher});
    // For a deleted voucher, removing the rows is all there is to do.
    if (QString::fromUtf8(root.attribute("Deleted").value()) == QLatin1String("1")) return true;
    db::Params values;
    QStringList rows;
    for (const pugi::xml_node f : root.children("file")) {
        const QString name = QString::fromUtf8(f.attribute("name").value()).trimmed();
        if (name.isEmpty()) continue;
        // The order number is taken from the rows gathered so far, so this must run before the row
        // is appended. Skipped blank names leave no gap: a.pdf, a blank and b.pdf are stored as 1
        // and 2.
        values << card << voucher << int(rows.size() + 1) << name;
        rows << QStringLiteral("(?, ?, ?, ?)");
    }
    // An INSERT without any row of values would be invalid SQL.
    if (!rows.isEmpty())
        conn->execute(QStringLiteral("INSERT INTO VoucherAccessories (CardNumber, cVoucherID, iOrder, cFileName) VALUES ") + rows.join(QStringLiteral(", ")),
                      values);
    return true;
}

// Returns the names in the order they were saved. SaveAccessories stores both ids trimmed, while
// here they are compared as given, so pass them without surrounding blanks.
QStringList clsVoucherTemplate::ReadAccessories(db::ConnectionPtr &conn, const QString &cardNumber, const QString &voucherId) {
    QStringList out;
    const db::Recordset rs = conn->query(QStringLiteral("SELECT cFileName FROM VoucherAccessories WHERE CardNumber = ? AND cVoucherID = ? ORDER BY iOrder"),
                                         {cardNumber, voucherId});
    for (const auto &r : rs.rows()) out << r.value(0).toString();
    return out;
}

} // namespace voucherform

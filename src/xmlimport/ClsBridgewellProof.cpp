/*
 * Imports provision documents of one voucher type from XML into a head table and a line table, and
 * answers XML queries over stock-in and stock-out records. For an import, prepare must run first:
 * it loads the numbers already on file, the login outcome and the default template. Each record is
 * then checked, mapped into a head and a line document and queued as a write that runs later, so a
 * number repeated in the same input forces a flush. Queries take a separate path: they open their
 * own connection, build a view, turn the conditions into bound SQL and write heads with their
 * lines into the reply.
 */
#include "xmlimport/ClsBridgewellProof.h"

#include "db/RecordsetXml.h"
#include "host/HostLogin.h"
#include "suite/EaiXmlHelper.h"
#include "suite/RecordsetXmlMapper.h"
#include "suite/VoucherBusinessComponent.h"
#include "suite/XmlIntake.h"

namespace bridgewell {

namespace proof {

const QString kType = QStringLiteral("48");
const QString kMapping = QStringLiteral("EaiProof.Xml");
const QString kQueryMapping = QStringLiteral("StoreInOutXmlRs.Xml");

suite::EaiXmlHelper &eai() { return suite::EaiXmlHelper::instance(); }

// Turns the result document of a save into refusal text, and empty text means no row was reported.
// One zeroout row for A1 and one itemcheck row for B2 give "存货A1现存量不足;存货[B2]项目预算检查失败;". The z:
// prefix is matched literally, since pugixml does not resolve namespaces.
QString retString(const pugi::xml_document &doc) {
    QString out;
    if (const pugi::xml_node z = doc.select_node("//zeroout").node())
        for (const pugi::xpath_node &r : z.select_nodes(".//z:row"))
            out += QStringLiteral("存货%1现存量不足;").arg(QString::fromUtf8(db::rowAttribute(r.node(), QStringLiteral("cinvcode")).value()));
    if (const pugi::xml_node z = doc.select_node("//itemcheck").node())
        for (const pugi::xpath_node &r : z.select_nodes(".//z:row"))
            out += QStringLiteral("存货[%1]项目预算检查失败;").arg(QString::fromUtf8(db::rowAttribute(r.node(), QStringLiteral("cinvcode")).value()));
    return out;
}

// The columns a query condition may name, with how its value is bound.
enum class Kind { Text, Integer, Number, Date, Version };
// The name is both what a condition may say and the alias the view gives the expression, so an
// entry here is enough to make a column queryable. Entries cast from NULL are accepted in a
// condition, but an ordinary comparison with them holds for no row.
struct Column {
    const char *name;
    const char *expr;  // over the head table A and the customer B
    Kind kind;
};
// clang-format off
const Column kColumns[] = {
    {"ID", "A.ID", Kind::Integer}, {"bRdFlag", "A.bRdFlag", Kind::Integer}, {"cVouchType", "A.cVouchType", Kind::Text},
    {"cBusType", "A.cBusType", Kind::Text}, {"cSource", "A.cSource", Kind::Text}, {"cBusCode", "A.cBusCode", Kind::Text},
    {"cWhCode", "A.cWhCode", Kind::Text}, {"dDate", "A.dDate", Kind::Date}, {"cCode", "A.cCode", Kind::Text},
    {"cRdCode", "A.cRdCode", Kind::Text}, {"cDepCode", "A.cDepCode", Kind::Text}, {"cPersonCode", "A.cPersonCode", Kind::Text},
    {"cPTCode", "A.cPTCode", Kind::Text}, {"cSTCode", "A.cSTCode", Kind::Text}, {"cCusCode", "A.cCusCode", Kind::Text},
    {"cVenCode", "A.cVenCode", Kind::Text}, {"cOrderCode", "A.cOrderCode", Kind::Text}, {"cARVCode", "A.cARVCode", Kind::Text},
    {"cBillCode", "A.cBillCode", Kind::Text}, {"cDLCode", "A.cDLCode", Kind::Text}, {"cProBatch", "A.cProBatch", Kind::Text},
    {"cHandler", "A.cHandler", Kind::Text}, {"cMemo", "A.cMemo", Kind::Text}, {"iTaxRate", "CAST(NULL AS NUMERIC(28,6))", Kind::Number},
    {"cExch_Name", "A.cExch_Name", Kind::Text}, {"iExchRate", "A.iExchRate", Kind::Number}, {"bTransFlag", "A.bTransFlag", Kind::Integer},
    {"cAccounter", "A.cAccounter", Kind::Text}, {"cMaker", "A.cMaker", Kind::Text}, {"iNetLock", "CAST(NULL AS INTEGER)", Kind::Integer},
    {"dKeepdate", "A.dKeepDate", Kind::Date}, {"dVeriDate", "A.dVeriDate", Kind::Date}, {"bMzFirst", "A.bMzFirst", Kind::Integer},
    {"bQvFirst", "A.bQvFirst", Kind::Integer}, {"iMQuantity", "A.iMQuantity", Kind::Number}, {"dARVDate", "A.dARVDate", Kind::Date},
    {"cChkCode", "A.cChkCode", Kind::Text}, {"dChkDate", "A.dChkDate", Kind::Date}, {"cChkPerson", "A.cChkPerson", Kind::Text},
    {"VT_ID", "A.VT_ID", Kind::Integer}, {"bIsWjQc", "A.bIsWjQc", Kind::Integer}, {"cPsPCode", "CAST(NULL AS VARCHAR(30))", Kind::Text},
    {"cMPoCode", "CAST(NULL AS VARCHAR(30))", Kind::Text}, {"gspcheck", "A.gspcheck", Kind::Text}, {"ipurorderid", "A.ipurorderid", Kind::Integer},
    {"ipurarriveid", "A.ipurarriveid", Kind::Integer}, {"iproorderid", "CAST(NULL AS INTEGER)", Kind::Integer},
    {"iarriveid", "A.iarriveid", Kind::Integer}, {"isalebillid", "A.isalebillid", Kind::Integer}, {"zkts", "A.zkts", Kind::Version},
    {"cDefine1", "A.cDefine1", Kind::Text}, {"cDefine2", "A.cDefine2", Kind::Text}, {"cDefine3", "A.cDefine3", Kind::Text},
    {"cDefine4", "A.cDefine4", Kind::Date}, {"cDefine5", "A.cDefine5", Kind::Integer}, {"cDefine6", "A.cDefine6", Kind::Date},
    {"cDefine7", "A.cDefine7", Kind::Number}, {"cDefine8", "A.cDefine8", Kind::Text}, {"cDefine9", "A.cDefine9", Kind::Text},
    {"cDefine10", "A.cDefine10", Kind::Text}, {"cDefine11", "A.cDefine11", Kind::Text}, {"cDefine12", "A.cDefine12", Kind::Text},
    {"cDefine13", "A.cDefine13", Kind::Text}, {"cDefine15", "A.cDefine15", Kind::Integer}, {"cDefine16", "A.cDefine16", Kind::Number},
    {"cDefine14", "B.cCusAddress", Kind::Text},
};
// clang-format on

const Column *columnNamed(const QString &name) {
    // The pointer leads into the static table and stays valid. Callers build SQL from its spelling
    // of the name, not from the text of the request.
    for (const Column &c : kColumns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// A condition's value typed by its column; false when it is not of that type.
bool typedValue(Kind kind, const QString &op, const QString &text, QVariant &out) {
    // A pattern such as "2024-0%" is neither a date nor a number, so it is kept as text whatever
    // the column's kind. queryProc casts non-text columns to match.
    if (op == QLatin1String("like")) {
        out = text;
        return true;
    }
    bool ok = true;
    switch (kind) {
    case Kind::Text: out = text; break;
    case Kind::Integer:
    // Empty text and "12.5" both fail here, because toLongLong takes whole numbers only.
    case Kind::Version: out = text.trimmed().toLongLong(&ok); break;
    case Kind::Number: out = text.trimmed().toDouble(&ok); break;
    case Kind::Date: {
        // Only the first ten characters count, so "2024-03-05T08:00:00" becomes "2024-03-05",
        // while "2024-02-30" is refused as no real day.
        const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
        ok = d.isValid();
        out = d.toString(QStringLiteral("yyyy-MM-dd"));
        break;
    }
    }
    // The output has been assigned even on failure, as 0 or an empty date, so the caller must test
    // the result before using it.
    return ok;
}

} // namespace proof

// Empty text comes back both when the XML cannot be parsed and when it reports no failed row.
QString ClsBridgewellProof::GetRetString(const QString &resultXml) {
    pugi::xml_document doc;
    const QByteArray b = resultXml.toUtf8();
    if (!doc.load_buffer(b.constData(), size_t(b.size()))) return {};
    return proof::retString(doc);
}

// Resets what is kept per document and gathers in one pass what each record would otherwise have
// to look up. Failures found here are stored, not raised, so that every affected record gets its
// own refusal.
void ClsBridgewellProof::prepare(const std::vector<pugi::xml_node> &records) {
    existing_.clear();
    queued_.clear();
    QStringList numbers;
    for (const pugi::xml_node &r : records) {
        // Trimmed just as in importRecord, so that both look up the same key.
        const QString n = proof::eai().GetValue(r.child("header"), QStringLiteral("Deccode")).trimmed();
        if (!n.isEmpty()) numbers << n;
    }
    numbers.removeDuplicates();
    for (const QString &n : rowsByCode(conn(), QStringLiteral("SELECT cDecCode FROM Qv_DecReady WHERE cDecCode IN (%1)"), numbers).keys())
        existing_.insert(n);
    // the platform's log-ins and the type's template, once for the document
    const std::shared_ptr<host::HostLogin> l(&login(), [](host::HostLogin *) {});
    suite::VoucherBusinessComponent vouchers;
    suite::PlatformLoginComponent platform;
    QString why;
    loginRefusal_.clear();
    // The platform login is tried only after the voucher login succeeds. An empty loginRefusal_
    // means success, so a failure without a reason must get a general text.
    if (!vouchers.Login(l, why) || !platform.Login(l, why)) loginRefusal_ = why.isEmpty() ? QStringLiteral("登录失败") : why;
    db::Recordset rs;
    // Without a template, template48_ keeps its previous value, so it may be read only when
    // templateFound_ is true.
    templateFound_ = vouchers.DefaultTemplate(conn(), proof::kType, rs, why) && !rs.isEmpty();
    if (templateFound_) template48_ = rs.at(0, 0);
}

// Returns the first reason to refuse the record, or empty text to go on, and settles whether the
// write must replace a stored document. The number is tested early because the lookups and later
// messages depend on it.
QString ClsBridgewellProof::importOne(const pugi::xml_node &record, const QString &number, qint64 &replace) {
    const QString doc = QStringLiteral("单据号为") + number;
    const pugi::xml_node header = record.child("header");
    if (!header) return QStringLiteral("没有header节点");
    if (number.isEmpty()) return QStringLiteral("单据号不能为空。");
    bool exists = existing_.contains(number);
    // existing_ shows the tables as they were before this document. If two ADD records share
    // number D1, the second flushes the first and counts again: 1 means it is refused as existing,
    // 0 means the first failed to save and the second goes in as new.
    if (queued_.contains(number)) {
        // written earlier in this document: its outcome decides
        flushWrites();
        exists = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_DecReady WHERE cDecCode = ?"), {number}).toInt() > 0;
    }
    if (exists && operation() == QLatin1String("ADD")) return QStringLiteral("单据号：%1已存在。").arg(number);
    // Operations other than ADD reach this point with an existing number and replace it; with an
    // unknown number they simply insert.
    replace = exists ? 1 : 0;
    if (!record.child("body")) return QStringLiteral("没有body节点");
    if (!header.child("vouchtype")) return doc + QStringLiteral("vouchtype单据类型节点不存在!");
    if (GetNodeText(header, "vouchtype") != proof::kType) return doc + QStringLiteral("vouchtype单据类型节点值非法!");
    if (!loginRefusal_.isEmpty()) return doc + loginRefusal_;
    return {};
}

// Checks one record, maps it, checks the mapped rows and queues the save. Each stage runs only
// while refusal is empty, so the first problem found is the one reported.
void ClsBridgewellProof::importRecord(const pugi::xml_node &record) {
    const pugi::xml_node header = record.child("header");
    const QString number = proof::eai().GetValue(header, QStringLiteral("Deccode")).trimmed();
    qint64 replace = 0;
    QString refusal = importOne(record, number, replace);
    const QString doc = QStringLiteral("单据号为") + number;

    db::XmlDoc head, lines;
    if (refusal.isEmpty()) {
        // the two documents shaped by the tables' selects, filled by the mapping
        static thread_local const suite::RecordsetXmlMapper mapper(proof::kMapping);
        // The condition 1 = 2 is never true, so these queries bring the column layout without
        // rows. The casts add columns that the mapping or the save may fill beyond those of the
        // table.
        head = db::queryToDom(conn(), QStringLiteral("SELECT *, CAST('' AS VARCHAR(30)) AS cdepname, CAST('' AS VARCHAR(30)) AS cpersonname, "
                                                     "1 AS bEai FROM Qv_DecReady WHERE 1 = 2"));
        lines = db::queryToDom(conn(), QStringLiteral("SELECT *, CAST('' AS VARCHAR(30)) AS cwhname FROM Qv_DecReadys WHERE 1 = 2"));
        mapper.Fill(record, QStringLiteral("head"), head);
        mapper.Fill(record, QStringLiteral("lines"), lines);
        for (const pugi::xpath_node &n : db::dataRows(head)) {
            pugi::xml_node row = n.node();
            // The constant in the select supplied only a column, since that query returns no row,
            // so the value has to be set on each mapped row.
            db::setRowValue(row, QStringLiteral("bEai"), QStringLiteral("1"));
            // A verification date sent in the record is dropped and the print count starts at 0,
            // whatever the input says.
            row.remove_attribute(db::rowAttribute(row, QStringLiteral("dVeriDate")));
            db::setRowValue(row, QStringLiteral("iPrintCount"), QStringLiteral("0"));
            // importOne tested the node in the record; this tests what the mapping put into the
            // row, which is what gets saved.
            const pugi::xml_attribute type = db::rowAttribute(row, QStringLiteral("cVouchType"));
            if (!templateFound_) refusal = doc + QStringLiteral("的取缺省模板时失败！");
            else if (!type) refusal = doc + QStringLiteral("vouchtype单据类型节点不存在！");
            else if (QString::fromUtf8(type.value()) != proof::kType) refusal = doc + QStringLiteral("vouchtype单据类型不合法！");
            else db::setRowValue(row, QStringLiteral("VT_ID"), template48_.toString());
            if (!refusal.isEmpty()) break;
        }
    }
    if (refusal.isEmpty()) {
        for (const pugi::xpath_node &n : db::dataRows(lines)) {
            // A missing attribute and a blank value are told apart so that each gets its own
            // message.
            const pugi::xml_attribute inv = db::rowAttribute(n.node(), QStringLiteral("cInvCode"));
            if (!inv) refusal = doc + QStringLiteral("没有存货节点!");
            else if (QString::fromUtf8(inv.value()).trimmed().isEmpty()) refusal = doc + QStringLiteral("存货节点值为空!");
            else {
                // The price is optional: missing or blank passes. Otherwise it must read as a
                // plain number, so "12.50" passes and "1,200" is refused. The text itself is left
                // unchanged.
                const QString price = QString::fromUtf8(db::rowAttribute(n.node(), QStringLiteral("iThisPrice")).value()).trimmed();
                bool ok = true;
                if (!price.isEmpty()) price.toDouble(&ok);
                if (!ok) refusal = doc + QStringLiteral("的存货编码为") + QString::fromUtf8(inv.value()) + QStringLiteral("跌价余额节点值不合法！");
            }
            if (!refusal.isEmpty()) break;
        }
    }
    // A refused number is not added to queued_, so a later record with the same number needs no
    // flush on its account.
    if (!refusal.isEmpty()) {
        addItem(number, 101, refusal);
        return;
    }
    queued_.insert(number);
    // The write runs after this method has returned, so it captures its data by value and the
    // connection by address. The connection must outlive the queue.
    db::Connection *c = &conn();
    queueWrite(number, [c, number, replace, head, lines] {
        // the old document goes with the save, in the same savepoint
        if (replace) {
            // Lines go first because they are found through their head; with the head deleted
            // first, the subselect would find nothing and the lines would stay.
            c->execute(QStringLiteral("DELETE FROM Qv_DecReadys WHERE ID IN (SELECT ID FROM Qv_DecReady WHERE cDecCode = ?)"), {number});
            c->execute(QStringLiteral("DELETE FROM Qv_DecReady WHERE cDecCode = ?"), {number});
        }
        suite::VoucherBusinessComponent vouchers;
        QString err;
        db::XmlDoc result;
        if (!vouchers.Save(*c, proof::kType, head, lines, err, result) || !err.isEmpty())
            throw db::DbError(db::DbError::Kind::Other, err.isEmpty() ? QStringLiteral("保存失败") : err);
        // A save can succeed and still report stock shortages or failed budget checks. Throwing
        // turns that into a failed write too.
        const QString checks = proof::retString(*result);
        if (!checks.isEmpty()) throw db::DbError(db::DbError::Kind::Other, checks);
    });
}

// sRetXml works both ways: it brings the request in and carries the answer or an error reply out.
// Reply codes are 91 for the login, 100 for unreadable XML, 101 for a bad condition, and otherwise
// the database's own error number.
bool ClsBridgewellProof::QueryProc(const QString &conditionsXml, QString &sRetXml, QObject *loginObject) {
    auto *l = qobject_cast<host::HostLogin *>(loginObject);
    if (!l || !l->isLoggedIn()) {
        sRetXml = errorReply(QStringLiteral("91"), QStringLiteral("登录无效：不是一个在用的会话"));
        return false;
    }
    pugi::xml_document conditions;
    QString why;
    if (!suite::parseXmlSafely(conditionsXml, conditions, suite::XmlLimits::fromSettings(), &why)) {
        sRetXml = errorReply(QStringLiteral("100"), why);
        return false;
    }
    try {
        db::Connection c(l->ZkDbName(), l->SysPassword());
        return queryProc(c, conditions.document_element(), sRetXml);
    } catch (const db::DbError &e) {
        sRetXml = errorReply(QString::number(e.number()), firstLine(e.text()));
        return false;
    }
}

// Expects the request still in sRetXml and parses it before anything is written there. Every
// condition is checked before the heads are read, so a bad one yields only an error reply.
bool ClsBridgewellProof::queryProc(db::Connection &c, const pugi::xml_node &conditions, QString &sRetXml) {
    pugi::xml_document request;
    QString why;
    if (!suite::parseXmlSafely(sRetXml, request, suite::XmlLimits::fromSettings(), &why)) {
        sRetXml = errorReply(QStringLiteral("100"), why);
        return false;
    }
    const pugi::xml_node root = request.document_element();
    pugi::xml_document answer;
    pugi::xml_node aroot = answer.append_child(root.name());
    for (const pugi::xml_attribute &a : root.attributes()) aroot.append_attribute(a.name()) = a.value();

    // the view over the seven tables' heads, made anew
    QStringList select;
    for (const proof::Column &col : proof::kColumns) select << QStringLiteral("%1 AS %2").arg(QLatin1String(col.expr), QLatin1String(col.name));
    c.execute(QStringLiteral("DROP VIEW IF EXISTS RdRecordView"));
    // The left join keeps heads that have no matching customer; their cDefine14 is then null.
    c.execute(QStringLiteral("CREATE VIEW RdRecordView AS SELECT %1 FROM rdrecord A LEFT JOIN Customer B ON A.cCusCode = B.cCusCode")
                  .arg(select.join(QStringLiteral(", "))));

    // the condition: the kind's base clause, then the allow-listed conditions over bound values
    const pugi::xml_node store = request.select_node("//storeinout").node();
    // The kind is the value of whichever attribute comes first, whatever its name. A value other
    // than the two below adds no base clause, so heads of both directions are returned.
    const QString kind = QString::fromUtf8(store.first_attribute().value());
    QString where;
    db::Params params;
    // COALESCE makes an unset flag count as 0. Without it, NULL <> 1 would be unknown and the row
    // would drop out.
    const QString base = QStringLiteral("COALESCE(bIsWjQc, 0) <> 1 AND COALESCE(bMzFirst, 0) <> 1 AND COALESCE(bQvFirst, 0) <> 1 AND bRdFlag = ");
    if (kind == QStringLiteral("出库单")) where = QStringLiteral(" WHERE (") + base + QStringLiteral("0)");
    else if (kind == QStringLiteral("入库单")) where = QStringLiteral(" WHERE (") + base + QStringLiteral("1)");
    // The operator goes into the SQL text itself and cannot be bound like a value, so it must be
    // one of these.
    static const QStringList ops {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
                                  QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("like")};
    QString conds;
    // Only elements are collected, so comments and text between them do not upset the test for the
    // last condition.
    std::vector<pugi::xml_node> list;
    for (const pugi::xml_node &n : conditions.children())
        if (n.type() == pugi::node_element) list.push_back(n);
    for (size_t i = 0; i < list.size(); ++i) {
        const QString name = proof::eai().GetAttribute(list[i], QStringLiteral("name")).trimmed();
        const QString op = proof::eai().GetAttribute(list[i], QStringLiteral("operation")).trimmed().toLower();
        const QString value = proof::eai().GetAttribute(list[i], QStringLiteral("value"));
        const proof::Column *col = proof::columnNamed(name);
        if (!col) {
            sRetXml = errorReply(QStringLiteral("101"), QStringLiteral("查询条件的列不存在：%1").arg(name));
            return false;
        }
        if (!ops.contains(op)) {
            sRetXml = errorReply(QStringLiteral("101"), QStringLiteral("查询条件的运算符不合法：%1").arg(op));
            return false;
        }
        QVariant v;
        if (!proof::typedValue(col->kind, op, value, v)) {
            sRetXml = errorReply(QStringLiteral("101"), QStringLiteral("查询条件的值不合法：%1").arg(name));
            return false;
        }
        // The pattern was bound as text, so a column of another kind is compared in its text form.
        const QString lhs = op == QLatin1String("like") && col->kind != proof::Kind::Text
                                ? QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(QLatin1String(col->name))
                                : QString::fromLatin1(col->name);
        conds += QStringLiteral("%1 %2 ?").arg(lhs, op == QLatin1String("like") ? QStringLiteral("LIKE") : op);
        params << v;
        // The logic word joins a condition to the next one, and that of the last is ignored.
        // "cWhCode = 01, and" followed by "dDate >= 2024-01-01" gives "cWhCode = ? AND dDate >=
        // ?". No inner brackets are added, so AND binds before OR.
        if (i + 1 < list.size()) {
            const QString logic = proof::eai().GetAttribute(list[i], QStringLiteral("logic")).trimmed().toLower();
            if (logic != QLatin1String("and") && logic != QLatin1String("or")) {
                sRetXml = errorReply(QStringLiteral("101"), QStringLiteral("查询条件的连接词不合法：%1").arg(logic));
                return false;
            }
            conds += QLatin1Char(' ') + logic.toUpper() + QLatin1Char(' ');
        }
    }
    // The brackets keep an OR among the conditions from bypassing the base clause.
    if (!conds.isEmpty()) where += (where.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + conds + QLatin1Char(')');

    static thread_local const suite::RecordsetXmlMapper mapper(proof::kQueryMapping);
    // The same condition and parameters serve both reads. In the second one the bare column names
    // resolve to the view H of the inner select, so lines are picked by the same rule as heads.
    const db::Recordset heads = c.query(QStringLiteral("SELECT * FROM RdRecordView") + where + QStringLiteral(" ORDER BY cVouchType, ID"), params);
    // every matching head's lines in one read, told apart by id and voucher type
    const db::Recordset lines =
        c.query(QStringLiteral("SELECT L.* FROM rdrecords L WHERE EXISTS (SELECT 1 FROM RdRecordView H") + where
                    + (where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND"))
                    + QStringLiteral(" H.ID = L.ID AND H.cVouchType = L.cVouchType) ORDER BY L.cVouchType, L.ID, L.AutoID"),
                params);
    QHash<QString, QVector<QVector<QVariant>>> byHead;
    const int lid = lines.indexOf(QStringLiteral("ID")), ltype = lines.indexOf(QStringLiteral("cVouchType"));
    // An id alone may repeat across voucher types, so the type is part of the key. The line break
    // keeps type "1" with id "12" apart from type "11" with id "2". Rows stay in AutoID order.
    for (const auto &row : lines.rows()) byHead[row.value(ltype).toString() + QLatin1Char('\n') + row.value(lid).toString()].push_back(row);
    // Held as a std::string so that the pointer from c_str() stays valid throughout the loop.
    const std::string element = proof::eai().GetAttribute(root, QStringLiteral("roottag")).toStdString();
    const int hid = heads.indexOf(QStringLiteral("ID")), htype = heads.indexOf(QStringLiteral("cVouchType"));
    for (int r = 0; r < heads.RecordCount(); ++r) {
        pugi::xml_node e = aroot.append_child(element.empty() ? "record" : element.c_str());
        mapper.WriteRows(db::Recordset(heads.fieldNames(), {heads.rows().value(r)}), QStringLiteral("head"), e);
        // The container is added even for a head without lines, for which byHead yields an empty
        // list.
        pugi::xml_node body = e.append_child(mapper.containerOf(QStringLiteral("lines")).toUtf8().constData());
        mapper.WriteRows(db::Recordset(lines.fieldNames(), byHead.value(heads.at(r, htype).toString() + QLatin1Char('\n') + heads.at(r, hid).toString())),
                         QStringLiteral("lines"), body);
    }
    sRetXml = suite::EaiXmlHelper::xmlOf(answer);
    return true;
}

} // namespace bridgewell

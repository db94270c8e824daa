/*
 * Imports account settings from XML records into the set-up tables, one row per record for the
 * login's year. A shared base does the work: gate decides whether the import may run, prepare
 * reads the existing rows and the archives for the whole document, and importRecord turns each
 * record into a refusal or a queued insert or update. Three subclasses supply the table, the
 * fields and the checks. prepare has to run before importRecord, which relies on its caches. The
 * order of keys() and accounts() runs through the key texts, the bound values and the SQL.
 */
#include "xmlimport/SettingsImports.h"

#include "options/OptionService.h"
#include "xmlimport/ImportValues.h"

#include <QSet>

namespace bridgewell {

namespace {

const QString kSeparator = QStringLiteral("， ");
const QString kDecemberClosed = QStringLiteral("12月份已结账,不能导入科目设置");

QStringList listOf(const QSet<QString> &set) {
    QStringList l(set.begin(), set.end());
    l.removeAll(QString());
    return l;
}

bool given(const RecordTexts &r, const char *element) { return r.given(element); }
const QString &textOf(const RecordTexts &r, const char *element) { return r.text(element); }

} // namespace

// ---- the family ----

void SettingsImport::appendKeyPart(QString &key, const QString &part, bool first) {
    // The separator depends on what the key already holds, not on the part, so empty parts in
    // front leave no trace while later ones still add a separator. Warehouse 01, no class and
    // goods A1 give "仓库编码：01， ， 存货编码：A1". With every part empty the key stays empty, which the
    // checkRecord methods test for.
    if (!first && !key.isEmpty()) key += kSeparator;
    key += part;
}

QString SettingsImport::keyPart(const SettingsField &f, const RecordTexts &r) {
    const QString t = textOf(r, f.element);
    return t.isEmpty() ? QString() : QString::fromUtf8(f.text) + t;
}

// Joins all of keys(), empties included, so each value keeps its position. prepare builds the keys
// of existing_ from the columns in the same way, and the two must stay alike or existing rows are
// no longer found.
QString SettingsImport::lookupKey(const RecordTexts &r) const {
    QStringList parts;
    for (const SettingsField &f : keys()) parts << textOf(r, f.element);
    return parts.join(QChar(0x1f));
}

// Accounts are tried in the order of accounts(), so that order decides which refusal a record with
// several bad codes gets. Empty codes pass. It needs leafAccounts_ as prepare loaded it for this
// document.
std::optional<QString> SettingsImport::accountRefusal(const RecordTexts &r) const {
    for (const SettingsField &f : accounts()) {
        const QString code = textOf(r, f.element);
        if (!code.isEmpty() && !leafAccounts_.contains(code)) return QString::fromUtf8(f.text);
    }
    return std::nullopt;
}

QString SettingsImport::gate() {
    if (!IsDecemberOpen(year(), conn())) return errorReply(QStringLiteral("102"), kDecemberClosed);
    return {};
}

// The delete has no year condition, so the rows of other years go as well. Two of the imports
// share Qv_OppHead, and emptying it through one removes the rows of the other.
void SettingsImport::emptyTable() {
    faultPoint(kFaultEmpty);
    conn().execute(QStringLiteral("DELETE FROM %1").arg(table()));
}

void SettingsImport::prepare(const std::vector<pugi::xml_node> &records) {
    // Keys first, then accounts: importRecord builds its values in this order, and write pairs
    // column i with value i + 1. The statements are dropped along with the columns because their
    // text and mask bits are made from them.
    columns_.clear();
    statements_.clear();
    for (const QVector<SettingsField> *fields : {&keys(), &accounts()})
        for (const SettingsField &f : *fields) columns_ << QString::fromLatin1(f.column);

    // the year's rows by their key (an empty element matches NULL or ""), the lowest AutoID first
    existing_.clear();
    pendingKeys_.clear();
    QStringList cols;
    for (const SettingsField &f : keys()) cols << QStringLiteral("COALESCE(%1, '')").arg(QString::fromLatin1(f.column));
    // Several rows may share a key. The ascending order and the contains test below let the lowest
    // AutoID win, so an edit changes that row and leaves the others.
    for (const auto &row : conn().query(QStringLiteral("SELECT AutoID, %1 FROM %2 WHERE iYear = ? ORDER BY AutoID").arg(cols.join(QLatin1Char(',')), table()),
                                        {year()})
                               .rows()) {
        QStringList parts;
        for (qsizetype i = 1; i < row.size(); ++i) parts << row.at(i).toString();
        const QString k = parts.join(QChar(0x1f));
        if (!existing_.contains(k)) existing_.insert(k, row.at(0).toLongLong());
    }

    QSet<QString> invs, classes, whs, rds, deps, accs;
    QHash<QString, QSet<QString>> projectCodes;
    texts_.clear();
    texts_.reserve(records.size());
    next_ = 0;
    for (const pugi::xml_node &node : records) {
        const RecordTexts &r = texts_.emplace_back(node);
        invs.insert(textOf(r, "cInvCode"));
        // Element names are case-sensitive and the imports spell the class differently:
        // ClsInvSubject reads cInvCCode, the two counter-account imports cInvcCode. Both go into
        // one set, and listOf later drops the empty text.
        classes.insert(textOf(r, "cInvCCode"));
        classes.insert(textOf(r, "cInvcCode"));
        whs.insert(textOf(r, "cWhCode"));
        rds.insert(textOf(r, "cRdCode"));
        deps.insert(textOf(r, "cDepCode"));
        for (const SettingsField &f : accounts()) accs.insert(textOf(r, f.element));
        const QString cls = textOf(r, "citem_class");
        if (!cls.isEmpty()) projectCodes[cls].insert(textOf(r, "citemcode"));
    }
    inventory_.load(conn(), QStringLiteral("Inventory"), QStringLiteral("cInvCode"),
                    QStringLiteral("t.bService = 0 AND t.bInvType = 0 AND COALESCE(t.bPTOModel, 0) = 0"), listOf(invs));
    classes_.load(conn(), QStringLiteral("InventoryClass"), QStringLiteral("cInvCCode"), QString(), listOf(classes));
    warehouses_.load(conn(), QStringLiteral("Warehouse"), QStringLiteral("cWhCode"), QString(), listOf(whs));
    rdStyles_.clear();
    // The map tells existence and leaf apart: contains is true for every code found, value only
    // for a leaf. ClsOppSubject asks for the first, ClsOppSubjectST for the second.
    for (const auto &[code, row] : rowsByCode(conn(), QStringLiteral("SELECT cRdCode, bRdEnd FROM Rd_Style WHERE cRdCode IN (%1)"), listOf(rds)).asKeyValueRange())
        rdStyles_.insert(code, row.value(1).toInt() == 1);
    departments_.clear();
    for (const auto &[code, row] :
         rowsByCode(conn(), QStringLiteral("SELECT cDepCode, bDepEnd FROM Department WHERE cDepCode IN (%1)"), listOf(deps)).asKeyValueRange())
        departments_.insert(code, row.value(1).toInt() == 1);
    leafAccounts_.load(conn(), QStringLiteral("Code"), QStringLiteral("cCode"), QStringLiteral("t.iYear = ? AND t.bEnd = 1"), listOf(accs), {year()});

    items_.load(conn(), projectCodes);
}

// Empty values become NULL in the SQL text, so the statement depends on which are empty, and the
// mask names that pattern. Bit 0 marks an update and bit i + 1 an empty column i: an insert with
// columns 0 and 2 empty gives 2 + 8 = 10. The 64 bits leave room for 63 columns; the longest list
// here, ClsOppSubjectST, has 3 keys and 21 accounts.
void SettingsImport::write(bool update, const db::Params &values) {
    // one statement for each pattern of empty values
    quint64 mask = update ? 1 : 0;
    db::Params bound {values.at(0)};
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        const QVariant &v = values.at(1 + i);
        if (v.isNull()) mask |= quint64(2) << i;
        else bound << v;
    }
    auto &stmt = statements_[mask];
    if (!stmt) {
        QStringList holes;
        for (qsizetype i = 0; i < columns_.size(); ++i) holes << ((mask & (quint64(2) << i)) ? QStringLiteral("NULL") : QStringLiteral("?"));
        QString sql;
        if (update) {
            QStringList sets;
            for (qsizetype i = 0; i < columns_.size(); ++i) sets << columns_.at(i) + QStringLiteral(" = ") + holes.at(i);
            sql = QStringLiteral("UPDATE %1 SET iYear = ?, %2 WHERE AutoID = ?").arg(table(), sets.join(QStringLiteral(", ")));
        } else {
            sql = QStringLiteral("INSERT INTO %1 (iYear, %2) VALUES (?, %3)").arg(table(), columns_.join(QLatin1Char(',')), holes.join(QLatin1Char(',')));
        }
        stmt = std::make_shared<db::Statement>(conn(), sql);
    }
    if (update) bound << values.last();
    stmt->execute(bound);
}

// Called when existing_ holds 0 for the key, meaning the insert ran but its AutoID was not read.
// The result is stored, so further edits of the key skip the query.
qint64 SettingsImport::insertedId(const QString &k, const db::Params &values) {
    // the lowest AutoID of the year's rows of the key, as the look-up reads them
    QStringList where;
    db::Params params {year()};
    for (qsizetype i = 0; i < keys().size(); ++i) {
        where << QStringLiteral("COALESCE(%1, '') = ?").arg(QString::fromLatin1(keys().at(i).column));
        // Null keys are compared as empty text, to match the COALESCE on the column; a bound NULL
        // would equal nothing.
        params << (values.at(1 + i).isNull() ? QStringLiteral("") : values.at(1 + i).toString());
    }
    const qint64 id = conn().scalar(QStringLiteral("SELECT MIN(AutoID) FROM %1 WHERE iYear = ? AND %2").arg(table(), where.join(QStringLiteral(" AND "))),
                                    params)
                          .toLongLong();
    existing_.insert(k, id);
    return id;
}

void SettingsImport::importRecord(const pugi::xml_node &record) {
    // the records come in the order prepare read them
    const RecordTexts fresh = next_ < texts_.size() && texts_[next_].node() == record ? RecordTexts() : RecordTexts(record);
    // Uses the cached texts when the next ones belong to this node; a record that is not the
    // expected one is read from its own node instead.
    const RecordTexts &r = fresh.node() ? fresh : texts_[next_];
    ++next_;
    QString key;
    for (int i = 0; i < keyParts(); ++i) appendKeyPart(key, keyPart(keys().at(i), r), i == 0);
    if (const auto refusal = checkRecord(key, r)) return addItem(key, 101, *refusal);

    const QString k = lookupKey(r);
    // a row this document inserts is known once its write has run
    if (pendingKeys_.contains(k)) flushWrites();
    // Looked up after the flush, because the write's callback changes existing_. With two records
    // of the same new key, the second flushes the first and then meets it here: refused when
    // adding, turned into an update when editing. An EDIT whose key has no row goes on to the
    // insert below.
    const auto found = existing_.constFind(k);
    if (found != existing_.cend() && operation() != QLatin1String("EDIT"))
        return addItem(key, 101, QStringLiteral("对照关系已经存在，无法插入新记录。"));

    db::Params values {year()};
    for (const QVector<SettingsField> *fields : {&keys(), &accounts()})
        for (const SettingsField &f : *fields) {
            const QString t = textOf(r, f.element);
            values << (t.isEmpty() ? db::nullParam() : QVariant(t));
        }
    if (found != existing_.cend()) {
        values << (*found != 0 ? *found : insertedId(k, values));
        return queueWrite(key, [this, values] { write(true, values); });
    }
    pendingKeys_.insert(k);
    // The write runs later, so the lambda holds its own copy of the values. The callback frees the
    // key even after a failed insert, and a later record with the same key is then handled as new.
    queueWrite(key, [this, values] { write(false, values); }, [this, k](bool ok) {
        pendingKeys_.remove(k);
        if (ok) existing_.insert(k, 0);  // its AutoID is read when a later record edits it
    });
}

// ---- inventory accounts ----

const QVector<SettingsField> &ClsInvSubject::keys() const {
    static const QVector<SettingsField> k {
        {"cWhCode", "cWhCode", "仓库编码："}, {"cInvCCode", "cInvCCode", "存货分类："}, {"cInvCode", "cInvCode", "存货编码："}};
    return k;
}

const QVector<SettingsField> &ClsInvSubject::accounts() const {
    static const QVector<SettingsField> a {{"cInvHead", "cInvHead", "存货科目编码不合法。"},
                                           {"cDifHead", "cDifHead", "差异科目编码不合法。"},
                                           {"cOutHead", "cOutHead", "分期收款发出商品科目编码不合法。"},
                                           {"cEnDispHead", "cEnDispHead", "委托代销发出商品科目编码不合法。"},
                                           {"czyHead", "czyHead", "直运科目编码不合法。"}};
    return a;
}

// Missing keys and missing accounts are reported together: a record with neither gets both
// sentences in one refusal. The second assignment overwrites nothing, since with class and goods
// both given the key is not empty.
std::optional<QString> ClsInvSubject::checkRecord(QString &key, const RecordTexts &r) {
    QString m;
    if (key.isEmpty()) m = QStringLiteral("仓库编码、存货分类编码、存货编码三者必须输入其中之一。");
    if (given(r, "cInvCode") && given(r, "cInvCCode")) m = QStringLiteral("存货和存货分类不能同时存在。");
    if (std::none_of(accounts().cbegin(), accounts().cend(), [&](const SettingsField &f) { return given(r, f.element); }))
        m += QStringLiteral("存货科目编码、差异科目编码、分期收款发出商品科目编码、委托代销发出商品科目编码、直运科目编码五项必须输入其中之一。");
    if (!m.isEmpty()) return m;
    if (given(r, "cInvCode") && !inventory_.contains(textOf(r, "cInvCode"))) return QStringLiteral("存货编码不合法。");
    if (given(r, "cInvCCode") && !classes_.contains(textOf(r, "cInvCCode"))) return QStringLiteral("存货分类编码不合法。");
    if (given(r, "cWhCode") && !warehouses_.contains(textOf(r, "cWhCode"))) return QStringLiteral("仓库编码不合法。");
    return accountRefusal(r);
}

// ---- counter accounts ----

const QVector<SettingsField> &ClsOppSubject::keys() const {
    // The class element is cInvcCode but its column cInvCCode. The first four entries make up the
    // record key before the checks; the two project entries still count in the look-up and in the
    // written row.
    static const QVector<SettingsField> k {{"cRdCode", "cRdCode", "收发类别编码："},   {"cInvcCode", "cInvCCode", "存货分类编码："},
                                           {"cInvCode", "cInvCode", "存货编码："},     {"cDepCode", "cDepCode", "部门编码："},
                                           {"citem_class", "cItem_class", "项目大类编码："}, {"citemcode", "cItemCode", "项目编码："}};
    return k;
}

const QVector<SettingsField> &ClsOppSubject::accounts() const {
    static const QVector<SettingsField> a {{"cOppHead", "cOppHead", "对方科目编码不合法。"}, {"cEstHead", "cEstHead", "暂估科目编码不合法。"}};
    return a;
}

std::optional<QString> ClsOppSubject::checkRecord(QString &key, const RecordTexts &r) {
    QString m;
    // Tested before the project parts are appended, so a project alone does not satisfy the rule.
    // The parts are added all the same, which lets the refusal name them.
    if (key.isEmpty()) m = QStringLiteral("收发类别编码、存货分类编码、存货编码、部门编码四项必须输入其中之一。");
    for (int i = 4; i < 6; ++i) appendKeyPart(key, keyPart(keys().at(i), r), false);
    if (!given(r, "cOppHead") && !given(r, "cEstHead")) m += QStringLiteral("对方科目编码、暂估科目编码两项必须输入其中之一。");
    if (!m.isEmpty()) return m;
    if (given(r, "cInvCode") && !inventory_.contains(textOf(r, "cInvCode"))) return QStringLiteral("存货编码不合法。");
    if (given(r, "cInvcCode") && !classes_.contains(textOf(r, "cInvcCode"))) return QStringLiteral("存货分类编码不合法。");
    if (given(r, "cRdCode") && !rdStyles_.contains(textOf(r, "cRdCode"))) return QStringLiteral("收发类别编码不合法。");
    if (given(r, "cDepCode") && !departments_.contains(textOf(r, "cDepCode"))) return QStringLiteral("部门编码不合法。");
    const QString cls = textOf(r, "citem_class");
    const QString item = textOf(r, "citemcode");
    if (!cls.isEmpty()) {
        if (item.isEmpty()) return QStringLiteral("没有录入项目。");
        const ItemArchive::ItemClass *ic = items_.itemClass(cls);
        if (!ic) return QStringLiteral("项目大类不合法。");
        // a name the archive leaves NULL counts as equal
        if (!ic->name.isNull() && ic->name.toString() != textOf(r, "cItemCName")) return QStringLiteral("项目大类名称不符。");
        if (!ic->tableKnown) return QStringLiteral("项目大类的项目表不合法。");
        const QVariant *project = items_.project(*ic, item);
        if (!project) return QStringLiteral("项目不合法。");
        if (!project->isNull() && project->toString() != textOf(r, "cName")) return QStringLiteral("项目名称不符。");
    } else if (!item.isEmpty()) {
        return QStringLiteral("没有录入项目大类。");
    }
    return accountRefusal(r);
}

// ---- standard-cost counter accounts ----

QString ClsOppSubjectST::gate() {
    // The option service wants a shared pointer while this object only borrows the connection; the
    // empty deleter keeps it alive when the temporary pointer goes.
    const options::OptionService o(db::DatabaseHelper(db::ConnectionPtr(&conn(), [](db::Connection *) {})), QString(), year(), QDate());
    const bool standard = !o.value(QStringLiteral("kj"), QStringLiteral("dKjFirstDate")).isEmpty() &&
                          o.value(QStringLiteral("kj"), QStringLiteral("bRLOrST")).trimmed() == QLatin1String("1");
    if (!standard) return errorReply(QStringLiteral("102"), QStringLiteral("标准成本才支持此对方科目导入。"));
    // Here 102 already stands for the costing refusal, so a closed December is answered with 103,
    // unlike in the base gate.
    if (!IsDecemberOpen(year(), conn())) return errorReply(QStringLiteral("103"), kDecemberClosed);
    return {};
}

const QVector<SettingsField> &ClsOppSubjectST::keys() const {
    static const QVector<SettingsField> k {
        {"cRdCode", "cRdCode", "收发类别编码："}, {"cInvcCode", "cInvCCode", "存货分类编码："}, {"cDepCode", "cDepCode", "部门编码："}};
    return k;
}

const QVector<SettingsField> &ClsOppSubjectST::accounts() const {
    static const QVector<SettingsField> a {
        {"cOppHead", "cOppHead", "直接材料对方科目编码不合法。"},
        {"cProcessHead", "cProcessHead", "委外加工费科目编码不合法。"},
        {"cMaterialHead", "cMaterialHead", "委外材料费科目编码不合法。"},
        {"cOLaborStdCostCode", "cOLaborStdCostCode", "人工费用对方科目编码不合法。"},
        {"cOManuFixStdCostCode", "cOManuFixStdCostCode", "固定制造费用对方科目编码不合法。"},
        {"cOManuVarStdCostCode", "cOManuVarStdCostCode", "变动制造费用对方科目编码不合法。"},
        {"cOOmCostCode", "cOOmCostCode", "委外加工费对方科目编码不合法。"},
        {"cOiqtCode", "cOiqtCode", "材料量差对方科目编码不合法。"},
        {"cOPriceCode", "cOPriceCode", "材料价差对方科目编码不合法。"},
        {"fLaborCostEffRateDifCode", "fLaborCostEffRateDifCode", "人工费用效率差对方科目编码不合法。"},
        {"fLaborCostRateDifCode", "fLaborCostRateDifCode", "人工费用费率差对方科目编码不合法。"},
        {"fSemiLaborDifCode", "fSemiLaborDifCode", "耗用半成品人工差异对方科目编码不合法。"},
        {"fManuFixCostEffRateDifCode", "fManuFixCostEffRateDifCode", "耗用固定制造费用效率差对方科目编码不合法。"},
        {"fManuFixCostRateDifCode", "fManuFixCostRateDifCode", "固定制造费用费率差对方科目编码不合法。"},
        {"fSemiManuFixDifCode", "fSemiManuFixDifCode", "耗用半成品固定制造差异对方科目编码不合法。"},
        {"fManuVarCostEffRateDifCode", "fManuVarCostEffRateDifCode", "变动制造费用效率差对方科目编码不合法。"},
        {"fManuVarCostRateDifCode", "fManuVarCostRateDifCode", "变动制造费用费率差对方科目编码不合法。"},
        {"fSemiManuVarDifCode", "fSemiManuVarDifCode", "耗用半成品变动制造差异对方科目编码不合法。"},
        {"fOmCostEDifCode", "fOmCostEDifCode", "委外加工费差异对方科目编码不合法。"},
        {"fSemiOmDifCode", "fSemiOmDifCode", "耗用半成品委外加工费差异对方科目编码不合法。"},
        {"cOTaxRefundCode", "cOTaxRefundCode", "退税转成本对方科目编码不合法。"}};
    return a;
}

// Returns the first refusal without joining messages. Unlike ClsOppSubject it demands leaf codes:
// value gives false both for an unknown code and for a known one that is not a leaf.
std::optional<QString> ClsOppSubjectST::checkRecord(QString &key, const RecordTexts &r) {
    if (key.isEmpty()) return QStringLiteral("收发类别编码、存货分类编码、部门编码三项必须输入其中之一。");
    if (given(r, "cInvcCode") && !classes_.contains(textOf(r, "cInvcCode"))) return QStringLiteral("存货分类编码不合法。");
    if (given(r, "cRdCode") && !rdStyles_.value(textOf(r, "cRdCode"))) return QStringLiteral("收发类别编码不合法。");
    if (given(r, "cDepCode") && !departments_.value(textOf(r, "cDepCode"))) return QStringLiteral("部门编码不合法。");
    return accountRefusal(r);
}

} // namespace bridgewell

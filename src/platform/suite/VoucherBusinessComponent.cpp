/*
 * Logs a host session in for voucher work and saves voucher documents from XML rows. Save picks
 * the head and line tables by voucher type, inserts the head row first, and gives the returned ID
 * to each line row. Attributes reach the SQL only when they name a column of the target table, and
 * their values are bound as parameters. The login failure texts and the check-rows hook are
 * static, so a setting made once affects all instances.
 */
#include "suite/VoucherBusinessComponent.h"

#include "db/Catalog.h"
#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "suite/BusinessComponents.h"

#include <QSet>

namespace suite {

namespace {

VoucherBusinessComponent::CheckRowsHook &checkRowsHook() {
    static VoucherBusinessComponent::CheckRowsHook hook;
    return hook;
}
QString &voucherLoginFailure() {
    static QString text;
    return text;
}
QString &platformLoginFailure() {
    static QString text;
    return text;
}

// The login is a live session: logged in, its session row still in the database.
bool liveSession(const std::shared_ptr<host::HostLogin> &login, QString &err) {
    if (!login || !login->isLoggedIn()) {
        err = QStringLiteral("登录无效：不是一个在用的会话");
        return false;
    }
    return true;
}

// The cards of the voucher types served, with their tables.
struct Card {
    const char *type, *card, *head, *lines;
};
constexpr Card kCards[] = {{"48", "Qv48", "Qv_DecReady", "Qv_DecReadys"}};
// Returns a pointer into the constant table, or null for a type it does not list; callers must
// test it before using the table names.
const Card *cardOf(const QString &type) {
    for (const Card &c : kCards)
        if (type == QLatin1String(c.type)) return &c;
    return nullptr;
}

// The row's attributes that are columns of the table, but the key; empty text as null.
void columnsOf(const pugi::xml_node &row, const QSet<QString> &columns, const QSet<QString> &skip, QStringList &names, db::Params &values) {
    // The attribute name is lowered before the lookups, so both sets must hold lower-case names.
    // names and values grow together, which keeps each placeholder matched to its column. A name
    // already in names is skipped, so of two attributes that differ only in case the first one
    // counts.
    for (const pugi::xml_attribute &a : row.attributes()) {
        const QString name = QString::fromUtf8(a.name()).toLower();
        if (!columns.contains(name) || skip.contains(name) || names.contains(name)) continue;
        names << name;
        const QString v = QString::fromUtf8(a.value());
        values << (v.isEmpty() ? QVariant() : QVariant(v));
    }
}

} // namespace

VoucherBusinessComponent::VoucherBusinessComponent(QObject *parent) : QObject(parent) {}
VoucherBusinessComponent::~VoucherBusinessComponent() = default;

void VoucherBusinessComponent::setCheckRowsHook(CheckRowsHook hook) { checkRowsHook() = std::move(hook); }
void VoucherBusinessComponent::setLoginFailure(const QString &text) { voucherLoginFailure() = text; }
void PlatformLoginComponent::setLoginFailure(const QString &text) { platformLoginFailure() = text; }

bool VoucherBusinessComponent::Login(const std::shared_ptr<host::HostLogin> &login, QString &err) {
    if (!voucherLoginFailure().isEmpty()) {
        err = voucherLoginFailure();
        return false;
    }
    if (!liveSession(login, err)) return false;
    VoucherCO co;
    std::shared_ptr<host::HostLogin> l = login;
    // context_ is set only after this succeeds, so a failed log-in keeps the context of an earlier
    // one.
    if (!co.IniLogin(l, err)) return false;
    context_ = co.Login();
    return true;
}

bool PlatformLoginComponent::Login(const std::shared_ptr<host::HostLogin> &login, QString &err) {
    if (!platformLoginFailure().isEmpty()) {
        err = platformLoginFailure();
        return false;
    }
    return liveSession(login, err);
}

bool VoucherBusinessComponent::DefaultTemplate(db::Connection &c, const QString &vouchType, db::Recordset &rs, QString &err) {
    const Card *card = cardOf(vouchType);
    if (!card) {
        err = QStringLiteral("unknown voucher type %1").arg(vouchType);
        return false;
    }
    rs = c.query(QStringLiteral("SELECT T.VT_ID FROM vouchertemplates_base B JOIN VoucherTemplates T ON T.VT_ID = B.VT_ID "
                                "WHERE B.VT_CardNumber = ? AND B.VT_TemplateMode = 0 ORDER BY T.VT_ID"),
                 {QString::fromLatin1(card->card)});
    err.clear();
    return true;
}

bool VoucherBusinessComponent::Save(db::Connection &c, const QString &vouchType, const db::XmlDoc &head, const db::XmlDoc &lines, QString &err,
                                    db::XmlDoc &result) {
    const Card *card = cardOf(vouchType);
    if (!card) {
        err = QStringLiteral("unknown voucher type %1").arg(vouchType);
        return false;
    }
    const QString headTable = QString::fromLatin1(card->head), lineTable = QString::fromLatin1(card->lines);
    const QStringList hc = db::tableColumns(c, headTable), lc = db::tableColumns(c, lineTable);
    const QSet<QString> headColumns(hc.begin(), hc.end()), lineColumns(lc.begin(), lc.end());
    const pugi::xpath_node_set heads = db::dataRows(head);
    // Checked before anything is written, so a refusal for no head row or for several leaves the
    // tables untouched.
    if (heads.size() != 1) {
        err = QStringLiteral("a document has one head row");
        return false;
    }
    QStringList names;
    db::Params values;
    // An ID in the incoming head is dropped, because the database assigns the key and returns it
    // from the insert.
    columnsOf(heads.first().node(), headColumns, {QStringLiteral("id")}, names, values);
    const qint64 id = c.insertReturningId(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                                              .arg(headTable, names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                                          values);
    // lines of the same columns go in one statement a batch
    QHash<QString, QPair<QStringList, QVector<db::Params>>> byColumns;
    for (const pugi::xpath_node &n : db::dataRows(lines)) {
        // The new head's ID is placed first in the row; id and autoid from the incoming line are
        // ignored, so a line cannot point at another document.
        QStringList ln {QStringLiteral("id")};
        db::Params lv {id};
        columnsOf(n.node(), lineColumns, {QStringLiteral("id"), QStringLiteral("autoid")}, ln, lv);
        // The key is the column list in order, because rows sharing one INSERT must agree on it.
        // Lines with "id,a,b" and lines with "id,b,a" therefore form two groups.
        auto &group = byColumns[ln.join(QLatin1Char(','))];
        group.first = ln;
        group.second.push_back(lv);
    }
    // Hash order is unspecified, so lines of different groups may be inserted in another order
    // than the document has; within a group the document's order stays.
    for (const auto &[key, group] : byColumns.asKeyValueRange()) {
        const QString one = QLatin1Char('(') + QStringList(group.first.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        // At most 100 rows go into a statement, which bounds the number of bound values: 250 lines
        // of one group become statements of 100, 100 and 50 rows.
        for (qsizetype from = 0; from < group.second.size(); from += 100) {
            const qsizetype to = std::min(group.second.size(), from + 100);
            db::Params p;
            // Values are joined row after row, in the same order as the repeated placeholder
            // groups of the statement.
            for (qsizetype i = from; i < to; ++i) p += group.second[i];
            c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                          .arg(lineTable, group.first.join(QStringLiteral(", ")), QStringList(to - from, one).join(QStringLiteral(", "))),
                      p);
        }
    }
    result = db::newXmlDoc();
    result->append_child("result");
    // The hook runs after head and lines are inserted, so it can read them by this ID on the
    // caller's connection.
    if (checkRowsHook()) checkRowsHook()(id, *result);
    err.clear();
    return true;
}

} // namespace suite

/*
 * Serves price-adjustment vouchers to a client: it browses and loads them as head and body XML
 * documents, checks whether a new one may be added, and supplies templates, numbers, bar codes and
 * options. View names cannot be bound as SQL parameters, so the browsing and loading methods pass
 * them through voucherView before building a statement, while ids and codes are bound.
 * LoadExtendInfo must run before headQuery or bodyQuery, since it fills the extra columns and
 * joins they insert. Between KeepWorkTables on and off, option values and two work tables are kept
 * for reuse.
 */
#include "pricejust/clsTallow.h"

#include "db/Catalog.h"
#include "db/Upsert.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "pricejust/PubMod.h"
#include "pricejust/TallowInternal.h"

#include <QRegularExpression>

namespace pricejust {

using namespace detail;

namespace {

using messages::text;

// Runs during static initialisation, so the class can be created by its name without a call into
// this code; the constant exists only to trigger that. Each creation yields a new object, so
// extension info, kept options and kept tables are not shared between two of them.
const bool tallowinRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Tallowin.clsTallow"), []() -> QObject * { return new clsTallow; });
    return true;
}();

// The current voucher's ID: 0 when the document holds no row.
qint64 tallowCurrentId(const db::XmlDoc &doc) {
    // The root is tested before headRows, so a document not yet filled counts as having no current
    // voucher instead of being converted.
    if (!doc || !doc->child("xml")) return 0;
    const db::Recordset rs = headRows(doc);
    return rs.isEmpty() ? 0 : rs.value(QStringLiteral("ID")).toLongLong();
}

} // namespace

// ---- the recordset opener and the standard queries -----------------------------------------

db::Recordset clsTallow::open(db::Connection &c, const QString &sql, const db::Params &params) { return c.query(sql, params); }

void clsTallow::OpenDBS(db::Recordset &ADBS, db::ConnectionPtr &conn, const QString &ASql, int) {
    // the cursor is static and client side whatever lock is asked: every row is read at once
    if (ADBS.isOpen()) ADBS.Close();
    ADBS = open(*conn, ASql);
}

// The extra fields follow editprop with no comma in between, so a non-empty head_.fields has to
// bring its own leading comma. The three texts are inserted in one arg call, which keeps a percent
// sign in one of them from being taken as a placeholder.
QString clsTallow::headQuery(const QString &view) const {
    return QStringLiteral("SELECT %1.*, '' AS editprop %2 FROM %1 %3").arg(view, head_.fields, head_.join);
}

QString clsTallow::bodyQuery(const QString &view) const {
    return QStringLiteral("SELECT %1.*, '' AS editprop %2 FROM %1 %3").arg(view, body_.fields, body_.join);
}

// The name is tested as a plain identifier first, and only then looked up as the head or body view
// of a card, ignoring case. The result goes straight into SQL text, so callers must use the
// returned, trimmed name and not the one they were handed.
QString clsTallow::voucherView(db::Connection &c, const QString &name) {
    const QString n = name.trimmed();
    if (!db::isPlainIdentifier(n)
        || c.scalar(QStringLiteral("SELECT COUNT(*) FROM Vouchers_base WHERE lower(BTQName) = lower(?) OR lower(BWQName) = lower(?)"), {n, n})
                   .toInt() == 0)
        throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotAVoucherView", {name}));
    return n;
}

// CardOfType knows only "22"; another type is looked up with an empty card number. No row raises
// an error naming the type, so callers can read the first row without a test.
db::Recordset clsTallow::cardRow(db::Connection &c, const QString &vouchType) {
    const db::Recordset rs = open(c, QStringLiteral("SELECT * FROM Vouchers_base WHERE CardNumber = ?"), {PubMod::CardOfType(vouchType, true)});
    if (rs.isEmpty()) throw db::DbError(db::DbError::Kind::Other, text("Y6.Qv.Tallow.NoCard", {vouchType}));
    return rs;
}

// Fetches once per kind: "B" fills body_, "T" head_, "L" list_, and another kind does nothing. The
// kept result is not keyed by card or module, which holds as long as one object serves one card;
// the calls here all pass kCard and kModule.
void clsTallow::LoadExtendInfo(const QString &card, const QString &kind, const QString &module, db::ConnectionPtr &conn) {
    const QString k = kind.toUpper();
    Extend *e = k == QLatin1String("B") ? &body_ : k == QLatin1String("T") ? &head_ : k == QLatin1String("L") ? &list_ : nullptr;
    if (!e || e->fetched) return;
    auto service = host::ComponentFactory::instance().createOwned(QStringLiteral("VoucherExtendService.ClsExtendServer"));
    // The service is called by name and answers by changing the argument list: slot 0 is read back
    // as the connection, 3 as the fields and 4 as the join. The order here must therefore match
    // its method.
    QVariantList args{QVariant::fromValue(conn), card, k, e->fields, e->join, module};
    host::ComponentFactory::invoke(service.get(), QStringLiteral("getextendinfo"), args);
    conn = args[0].value<db::ConnectionPtr>();
    e->fields = args[3].toString();
    e->join = args[4].toString();
    // Set last, so when the service throws, the next call tries again.
    e->fetched = true;
}

// ---- browsing ------------------------------------------------------------------------------

void clsTallow::browse(Step step, db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QString &headView, const QString &bodyView,
                       db::ConnectionPtr &conn, QString &Info) {
    // Both view names are checked before anything is read. The head is then queried, and only if
    // the step may go on are the body extras loaded and the lines read with the same condition and
    // parameters.
    Info.clear();
    db::Connection &c = *conn;
    const QString hv = voucherView(c, headView);
    const QString bv = voucherView(c, bodyView);
    // Without a current voucher this is 0, so with positive ids Next lands on the first voucher
    // and Previous finds none.
    const qint64 cur = step == Step::Previous || step == Step::Next ? tallowCurrentId(HeadDom) : 0;
    // The target id is picked inside the view itself, so gaps do not matter: with ids 3, 7 and 9
    // and 7 current, Previous takes 3 and Next takes 9. From 9, Next gets MIN over no rows, which
    // is NULL; the comparison then matches nothing and the head comes back empty.
    auto condition = [&](const QString &view) {
        switch (step) {
        case Step::First: return QStringLiteral(" WHERE %1.ID = (SELECT MIN(ID) FROM %1)").arg(view);
        case Step::Previous: return QStringLiteral(" WHERE %1.ID = (SELECT MAX(ID) FROM %1 WHERE ID < ?)").arg(view);
        case Step::Next: return QStringLiteral(" WHERE %1.ID = (SELECT MIN(ID) FROM %1 WHERE ID > ?)").arg(view);
        case Step::Last: break;
        }
        return QStringLiteral(" WHERE %1.ID = (SELECT MAX(ID) FROM %1)").arg(view);
    };
    // Only the Previous and Next conditions hold a question mark, so the other steps must pass an
    // empty list.
    const db::Params params = step == Step::Previous || step == Step::Next ? db::Params{cur} : db::Params{};
    LoadExtendInfo(kCard, QStringLiteral("T"), kModule, conn);
    const db::Recordset head = open(c, headQuery(hv) + condition(hv) + QStringLiteral(" ORDER BY %1.AutoID").arg(hv), params);
    const bool atStart = step == Step::First || step == Step::Previous;
    if (head.isEmpty()) {
        Info = text(atStart ? "Y6.Qv.DORVEL.08602" : "Y6.Qv.DORVEL.08606");
        // At either end the caller's documents stay untouched, so the voucher on display remains.
        // Last goes on instead and hands out documents without rows, as there is no voucher at
        // all.
        if (step != Step::Last) return;
    }
    LoadExtendInfo(kCard, QStringLiteral("B"), kModule, conn);
    const db::XmlDoc body = db::queryToDom(c, bodyQuery(bv) + condition(bv) + QStringLiteral(" ORDER BY %1.AutoID").arg(bv), params);
    // The documents are assigned only after both queries have succeeded, so a failing query does
    // not leave a new head beside old lines.
    HeadDom = voucherform::CommonPublic::instance().RecordsetToDom(head);
    BodyDom = body;
}

void clsTallow::GetFirst(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                         db::ConnectionPtr &conn, QString &Info) {
    browse(Step::First, HeadDom, BodyDom, HeadViewName.toString(), BodyHeadViewName, conn, Info);
}

void clsTallow::GetPer(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                       db::ConnectionPtr &conn, QString &Info) {
    browse(Step::Previous, HeadDom, BodyDom, HeadViewName.toString(), BodyHeadViewName, conn, Info);
}

void clsTallow::GetNext(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QVariant &HeadViewName, const QString &BodyHeadViewName,
                        db::ConnectionPtr &conn, QString &Info) {
    browse(Step::Next, HeadDom, BodyDom, HeadViewName.toString(), BodyHeadViewName, conn, Info);
}

void clsTallow::GetEnd(db::XmlDoc &HeadDom, db::XmlDoc &BodyDom, const QString &HeadViewName, const QString &BodyViewName,
                       db::ConnectionPtr &conn, QString &Info) {
    browse(Step::Last, HeadDom, BodyDom, HeadViewName, BodyViewName, conn, Info);
}

// Unlike tallowCurrentId this puts no 0 in place of a missing head row, so the document should
// hold one.
void clsTallow::GetCurVouchId(const db::XmlDoc &HeadDom, QVariant &CurID, int &CurAutoID) {
    const db::Recordset rs = headRows(HeadDom);
    CurID = rs.value(QStringLiteral("ID"));
    CurAutoID = rs.value(QStringLiteral("AutoID")).toInt();
}

// Gives the highest ID in use, not the next one; an empty table gives -1.
int clsTallow::GetMaxID(db::ConnectionPtr &conn, bool bNeedLock) {
    db::Connection &c = *conn;
    if (!bNeedLock) return c.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), -1) FROM CostJustVouch")).toInt();
    // the lock row holds off a second saver until this transaction ends
    db::Transaction tx(c);
    db::takeLockRow(c, QStringLiteral("CostJustVouch.ID"));
    const int id = c.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), -1) FROM CostJustVouch")).toInt();
    // The transaction opened above counts as one level, so a depth over 1 means the caller has its
    // own around it. The commit then closes just the inner level.
    if (c.transactionDepth() > 1) {
        // inside the caller's transaction the lock lasts until the caller ends it
        tx.commit();
        return id;
    }
    // Here the transaction is the outermost and has nothing to keep; ending it also frees the lock
    // row. The id is then only a reading, so a caller that needs it held must call inside its own
    // transaction.
    tx.rollback();
    return id;
}

bool clsTallow::CheckTimeStamp(int ID, const QVariant &CurTimeStamp, const QString &HView, db::ConnectionPtr &conn) {
    db::Connection &c = *conn;
    const QString view = voucherView(c, HView);
    const db::Recordset rs = open(c, QStringLiteral("SELECT zkts FROM %1 WHERE ID = ? ORDER BY AutoID").arg(view), {ID});
    // A voucher that no longer exists counts as changed.
    if (rs.isEmpty()) return false;
    // documents carry the row version as decimal text ("7" or "7.0000")
    static const QRegularExpression whole(QStringLiteral("^\\s*(-?\\d+)(?:\\.0*)?\\s*$"));
    const auto m = whole.match(CurTimeStamp.toString());
    // "7.0000" yields 7 and matches a zkts of 7; "7.5" or an empty text does not fit the pattern
    // and gives False, the same answer as a newer version.
    return m.hasMatch() && m.captured(1).toLongLong() == rs.value(QStringLiteral("zkts")).toLongLong();
}

bool clsTallow::ValidCheckAccounted(const db::XmlDoc &AHeadDom) {
    const db::Recordset rs = headRows(AHeadDom);
    // a head without the column holds no posting either (a null travels as no attribute)
    if (!rs.isEmpty() && !rs.hasField(QStringLiteral("cAccounter"))) return true;
    // True means not posted: null and empty text count alike, and any other text gives False.
    return rs.isNull(QStringLiteral("cAccounter")) || rs.text(QStringLiteral("cAccounter")).isEmpty();
}

// ---- templates, views and new vouchers -----------------------------------------------------

QString clsTallow::GetCardNum(int VouchType, db::ConnectionPtr &conn) {
    // cDefWhere holds a condition as text, and that text is compared as a value, not run: type 22
    // looks for cvouchtype='22'. A stored condition with other spacing would not be found. Among
    // several cards the lowest number wins.
    const db::Recordset rs = open(*conn, QStringLiteral("SELECT CardNumber FROM Vouchers_base WHERE cDefWhere = ? ORDER BY CardNumber"),
                                  {QStringLiteral("cvouchtype='%1'").arg(VouchType)});
    return rs.isEmpty() ? QString() : rs.text(QStringLiteral("CardNumber"));
}

void clsTallow::GetTemplateList(const QString &VouchType, bool IsDisplayMode, db::Recordset &ADBS, db::ConnectionPtr &conn) {
    if (ADBS.isOpen()) ADBS.Close();
    // VT_TemplateMode is compared as text here, "0" for display and "1" otherwise, while
    // GetDefaultTemplateID takes the mode as a number from its caller.
    ADBS = open(*conn,
                QStringLiteral("SELECT VT_ID, VT_Name FROM VoucherTemplates WHERE VT_CardNumber = ? AND VT_TemplateMode = ? ORDER BY VT_ID"),
                {PubMod::CardOfType(VouchType, true), IsDisplayMode ? QStringLiteral("0") : QStringLiteral("1")});
}

int clsTallow::GetDefaultTemplateID(const QString &ACardNum, db::ConnectionPtr &conn, int TemplateType) {
    // The default is simply the template with the lowest VT_ID for the card and mode.
    const db::Recordset rs = open(
        *conn, QStringLiteral("SELECT VT_ID FROM vouchertemplates_base WHERE VT_CardNumber = ? AND VT_TemplateMode = ? ORDER BY VT_ID"),
        {ACardNum, TemplateType});
    return rs.value(QStringLiteral("VT_ID")).toInt();  // a card without the template raises here
}

db::Recordset clsTallow::GetTemplateDBS(const QString &ACardNum, int ATemplateID, db::ConnectionPtr &ConPub, QObject *oVoucherServer) {
    QVariantList args{QVariant::fromValue(ConPub), ACardNum, QVariant(ATemplateID)};
    // The server's method is called by name; should it return something that is no recordset, the
    // conversion yields a default-built one and raises nothing.
    return host::ComponentFactory::invoke(oVoucherServer, QStringLiteral("ReadTemplate"), args).value<db::Recordset>();
}

void clsTallow::GetView(const QString &VouchType, QVariant &AHVName, QString &ABVName, db::ConnectionPtr &conn) {
    const db::Recordset rs = cardRow(*conn, VouchType);
    AHVName = rs.text(QStringLiteral("BTQName"));
    ABVName = rs.text(QStringLiteral("BWQName"));
}

void clsTallow::GetDBDom(const QString &VouchType, db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom, const QString &vouchNum,
                         db::ConnectionPtr &conn) {
    db::Connection &c = *conn;
    const db::Recordset card = cardRow(c, VouchType);
    const QString hv = voucherView(c, card.text(QStringLiteral("BTQName")));
    const QString bv = voucherView(c, card.text(QStringLiteral("BWQName")));
    LoadExtendInfo(kCard, QStringLiteral("T"), kModule, conn);
    // The head columns are listed one by one, where browse takes all of the view's. A column added
    // to the view therefore reaches this document only when it is added here or comes through
    // head_.fields.
    QString sql = QStringLiteral("SELECT %1.AutoID, %1.ID, %1.cCode, %1.dCJVDate, %1.cMaker, %1.dAccountDate, %1.cAccounter, %1.cMemo, "
                                 "%1.VT_ID, %1.VouchType, %1.zkts, '' AS editprop, %1.cSysBarCode %2 FROM %1 %3")
                      .arg(hv, head_.fields, head_.join);
    db::Params params;
    const QString number = vouchNum.trimmed();
    // A blank number means the voucher with the highest ID; otherwise the trimmed text must equal
    // cCode.
    if (number.isEmpty()) {
        sql += QStringLiteral(" WHERE %1.ID = (SELECT MAX(ID) FROM %1)").arg(hv);
    } else {
        sql += QStringLiteral(" WHERE %1.cCode = ?").arg(hv);
        params << number;
    }
    const db::Recordset head = open(c, sql + QStringLiteral(" ORDER BY %1.AutoID").arg(hv), params);
    auto &pub = voucherform::CommonPublic::instance();
    AHeadDom = pub.RecordsetToDom(head);
    LoadExtendInfo(kCard, QStringLiteral("B"), kModule, conn);
    // The lines follow the ID of the first head row. Without a head the condition is always false,
    // which still gives the caller a body document without lines; that form has no question mark,
    // so its parameter list must be empty too.
    const QString body = bodyQuery(bv) + (head.isEmpty() ? QStringLiteral(" WHERE 1 = 0") : QStringLiteral(" WHERE %1.ID = ?").arg(bv))
                         + QStringLiteral(" ORDER BY %1.AutoID").arg(bv);
    // the lines go straight from the result into the document: a voucher may hold many
    ABodyDom = db::queryToDom(c, body, head.isEmpty() ? db::Params{} : db::Params{head.value(QStringLiteral("ID"))});
}

QString clsTallow::SetCaption(const QString &VouchType) {
    return VouchType == QLatin1String("22") ? text("Y6.Qv.DORVEL.08474") : QString();
}

bool clsTallow::GetValidStartEndDate(int intMonth, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn, QVariant &varStart,
                                     QVariant &varEnd) {
    return GetPeriodDates(intMonth, *conn, moLogin, varStart, varEnd);
}

void clsTallow::Add(const QVariant &AHeadView, const QString &ABodyView, db::XmlDoc &AHeadDom, db::XmlDoc &ABodyDom,
                    db::ConnectionPtr &conn) {
    // The condition 1 = 0 below reads the views' columns but no voucher, so both documents start
    // without rows.
    db::Connection &c = *conn;
    const QString hv = voucherView(c, AHeadView.toString());
    const QString bv = voucherView(c, ABodyView);
    auto &pub = voucherform::CommonPublic::instance();
    LoadExtendInfo(kCard, QStringLiteral("T"), kModule, conn);
    AHeadDom = pub.RecordsetToDom(open(c, headQuery(hv) + QStringLiteral(" WHERE 1 = 0")));
    LoadExtendInfo(kCard, QStringLiteral("B"), kModule, conn);
    ABodyDom = pub.RecordsetToDom(open(c, bodyQuery(bv) + QStringLiteral(" WHERE 1 = 0")));
}

void clsTallow::AddLine(const db::XmlDoc &AHeadDom, const db::XmlDoc &ABodyDom) {
    const QString id = headRows(AHeadDom).text(QStringLiteral("ID"));  // raises without a head row
    // The document is a shared handle, so although the parameter is const, the caller's own rows
    // get the new ID.
    for (const pugi::xpath_node &n : db::dataRows(ABodyDom)) db::setRowValue(n.node(), QStringLiteral("ID"), id);
}

// Three conditions are tested in turn: an item or warehouse priced by one of the two price methods
// exists, today lies in the current costing period, and no later dKeepDate is on record. The first
// that fails sets Err and ends the check; on success Err is left as it came.
bool clsTallow::AllowAdd(QString &Err, host::CommonLoginPtr &moLogin, db::ConnectionPtr &conn) {
    db::Connection &c = *conn;
    const QString basis = ReadOption(kModule, QStringLiteral("cValueStyle"), c).toString();
    const QString auth = ReadOption(QStringLiteral("Vx"), QStringLiteral("Customer_IsClsAuthW"), c).toString().trimmed();
    bool byClass = false;
    // True, 1 and -1 mean yes, False and 0 mean no; anything else, an empty text included, raises
    // instead of being taken for no. The answer only picks the wording put into the two messages
    // below.
    if (auth.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || auth == QLatin1String("1") || auth == QLatin1String("-1"))
        byClass = true;
    else if (auth.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0 && auth != QLatin1String("0"))
        throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotABoolean", {QStringLiteral("Customer_IsClsAuthW"), auth}));
    const QString a = text(byClass ? "Y6.Qv.DORVEL.01418" : "Y6.Qv.DORVEL.01419");
    // Only existence matters, so one row is enough. Each basis other than the one by inventory is
    // checked against Warehouse; the basis by department differs in its message alone.
    if (basis == QStringLiteral("按存货核算")) {
        if (open(c, QStringLiteral("SELECT cInvCode FROM Inventory WHERE cValueType IN (?, ?) ORDER BY cInvCode LIMIT 1"), priceMethods()).isEmpty()) {
            Err = text("Y6.Qv.DORVEL.01417") + a + text("Y6.Qv.DORVEL.00164");
            return false;
        }
    } else if (open(c, QStringLiteral("SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN (?, ?) ORDER BY cWhCode LIMIT 1"), priceMethods()).isEmpty()) {
        Err = text("Y6.Qv.DORVEL.01417") + a + text(basis == QStringLiteral("按部门核算") ? "Y6.Qv.DORVEL.00294" : "Y6.Qv.DORVEL.00163");
        return false;
    }
    const auto login = moLogin->Login();
    const int month = GetCurrentPeriod(c, static_cast<qint16>(login->iYear()));
    QVariant start, end;
    // The result can be ignored: with no period on file both values stay invalid and read as empty
    // texts, today sorts after the empty end, and the check below refuses.
    GetPeriodDates(month, c, moLogin, start, end);
    const QString today = login->CurDate().toString(QStringLiteral("yyyy-MM-dd"));
    // These are texts compared as texts, which works because year, month and day are zero-padded
    // and in that order: month "09" sorts before "10". Both end days of the period are allowed.
    if (today > end.toString() || today < start.toString()) {
        Err = text("Y6.Qv.DORVEL.01422");
        return false;
    }
    // A table without such dates gives null, which dayText turns into an empty text, and the check
    // passes. A latest date equal to today passes as well; only a later one refuses.
    const QString latest = dayText(c.scalar(QStringLiteral("SELECT MAX(dKeepDate) FROM Qv_Subsidiary WHERE dKeepDate IS NOT NULL")));
    if (!latest.isEmpty() && latest > today) {
        Err = text("Y6.Qv.DORVEL.01423") + latest + text("Y6.Qv.DORVEL.01424");
        return false;
    }
    return true;
}

// ---- numbering and bar code ----------------------------------------------------------------

QString clsTallow::GetVouchNum(host::CommonLoginPtr moLogin, const QString &sVouchType, const db::Recordset &rstHead, bool bValidate,
                               bool) {
    // The last flag has no effect, and an empty text means that no number could be had, so callers
    // must test for it.
    return PubMod::NextVoucherNumber(moLogin, sVouchType, rstHead, bValidate, false);
}

// The table name is only compared, never put into the statement, which names its table itself. A
// name for another table raises before a bar code is requested.
QString clsTallow::getBillBarCode(db::ConnectionPtr &conn, const QString &accId, const QString &CardNumber, const QString &voucherNo,
                                  const QString &, const QString &, const QString &cTableT, const QString &) {
    // the bar code goes into the voucher head table alone
    if (cTableT.trimmed().compare(QLatin1String("CostJustVouch"), Qt::CaseInsensitive) != 0)
        throw db::DbError(db::DbError::Kind::Usage, text("Y6.Qv.Tallow.NotAVoucherView", {cTableT}));
    const auto [message, code] = voucherform::BarcodeService::barcode(conn->ConnectionString(), accId, CardNumber, voucherNo);
    // An empty code is the service's sign of failure; its message becomes the error text and the
    // voucher is not touched.
    if (code.isEmpty()) throw db::DbError(db::DbError::Kind::Other, message);
    // Raising zkts makes CheckTimeStamp fail for documents read before this point, so a client
    // must reload the voucher before it checks again.
    conn->execute(QStringLiteral("UPDATE CostJustVouch SET cSysBarCode = ?, zkts = zkts + 1 WHERE cCode = ?"), {code, voucherNo});
    return code;
}

// ---- private procedures --------------------------------------------------------------------

QVariant clsTallow::ReadOption(const QString &module, const QString &name, db::Connection &c) {
    // Lower-casing both parts lets callers that spell an option differently share one kept value.
    const QString key = module.toLower() + QLatin1Char('.') + name.toLower();
    if (keep_) {
        // While keep_ is on, a value is read once and then repeated, so a change to the option
        // shows only after the mode is switched.
        if (const auto it = keptOptions_.constFind(key); it != keptOptions_.cend()) return *it;
    }
    const QString v = optionsOn(c, 0).value(module, name, options::DefaultPolicy::WhenEmpty);
    QVariant result = v;
    // An empty bRLOrST becomes the number 0, so callers can read it as a number; other options
    // keep their empty text.
    if (v.isEmpty() && name.compare(QLatin1String("bRLOrST"), Qt::CaseInsensitive) == 0) result = 0;
    if (keep_) keptOptions_.insert(key, result);
    return result;
}

void clsTallow::KeepWorkTables(bool on, const QString &ResultTableName, db::ConnectionPtr &conn) {
    db::Connection &c = *conn;
    // Asking for the state already in force does nothing, even with a different table name: to
    // change the table, switch off first.
    if (on == keep_) return;
    keptOptions_.clear();
    if (!on) {
        // The state is reset and the list emptied before the first drop, so a drop that fails
        // still leaves the mode off, and a second call to switch off does not try the same tables
        // again.
        keep_ = false;
        // every table is tried; the first failure is raised after them
        const QStringList tables = std::exchange(keptTables_, {});
        std::exception_ptr first;
        for (const QString &t : tables) {
            try {
                // Only database errors are held back to let the remaining tables have their turn;
                // any other exception leaves at once.
                db::dropTableIfExists(c, t);
            } catch (const db::DbError &) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
        return;
    }
    // Must come before the drop below: the caller's table is removed and built anew, so the name
    // has to be a work table of this session and not one with real data.
    requireWorkTable(c, ResultTableName);
    const QString scratch = checkTable(c);
    db::dropTableIfExists(c, scratch);
    // Copies the column layout of CostJustVouchs without its rows.
    c.executeUtility(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM CostJustVouchs WHERE 1 = 0").arg(scratch), {});
    keptTables_ = QStringList{scratch};
    db::dropTableIfExists(c, ResultTableName);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(ResultTableName, resultColumns()));
    keptTables_ << ResultTableName;
    // Set last, so a failure above leaves the mode off, and the next attempt drops whatever was
    // already created and starts again.
    keep_ = true;
}

QString clsTallow::checkTable(db::Connection &c) const {
    const db::WorkTables work(c, voucherform::CommonPublic::instance().WorkTableSuffix());
    return work.name(QStringLiteral("TempTable"));
}

// Builds a new options object on each call, so the month does not go through keptOptions_ and is
// asked for again even while keep_ is on.
int clsTallow::GetCurrentPeriod(db::Connection &c, int year) {
    // the costing current period: the first month of the year not closed for costing
    return optionsOn(c, year).CurrentPeriod();
}

// The year and account come from the login, only the month from the caller. Without a matching row
// the result is False and both values keep what they held. Otherwise they receive yyyy-MM-dd
// texts, not dates, which AllowAdd relies on when it compares them.
bool clsTallow::GetPeriodDates(int month, db::Connection &c, const host::CommonLoginPtr &moLogin, QVariant &start, QVariant &end) {
    const auto login = moLogin->Login();
    const db::Recordset rs = open(c,
                                  QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ? "
                                                 "AND bIsDelete = 0"),
                                  {login->cAcc_Id(), login->iYear(), month});
    if (rs.isEmpty()) return false;
    start = dayText(rs.value(QStringLiteral("dBegin")));
    end = dayText(rs.value(QStringLiteral("dEnd")));
    return true;
}

// The voucher's own row is left out, so saving it again under its own code passes. For a voucher
// not yet saved, autoId must be a value that no row holds.
bool clsTallow::IsCodeUnique(int autoId, const QString &code, db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM CostJustVouch WHERE AutoID <> ? AND cCode = ?"), {autoId, code}).toInt() == 0;
}

void clsTallow::DropTableIfExists(const QString &name, db::Connection &c) { db::dropTableIfExists(c, name); }

} // namespace pricejust

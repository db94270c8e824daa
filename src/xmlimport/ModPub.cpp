/*
 * Runs one XML document against the login's database. Transact turns exceptions into error
 * replies; transact checks login, session and XML, then hands the selected records to a subclass's
 * dispatch or to recordLoop, which keeps them in one transaction. Outcomes gather in pending_
 * through addItem and queueWrite, and flushWrites carries out the writes and copies the results to
 * reply_ in the order they were queued. The free functions and ItemArchive give importers element
 * texts and set-based look-ups by code. The connection is taken from the login at the start and
 * handed back by the destructor.
 */
#include "xmlimport/ModPub.h"

#include "db/Tuning.h"
#include "host/FaultSeam.h"
#include "host/HostError.h"
#include "options/OptionService.h"
#include "suite/EaiXmlHelper.h"
#include "suite/XmlIntake.h"
#include "xmlimport/ImportValues.h"

#include <algorithm>
#include <cstring>

namespace bridgewell {

namespace {

const QString kParseError = QStringLiteral("解析XML时发生错误,请你检查XML参数格式");
// Error numbers of the frame's own refusals (the run-time errors the original raised there).
const QString kErrBadLogin = QStringLiteral("91");
const QString kErrReused = QStringLiteral("3705");
constexpr int kProgressEvery = 500;
// Counts queued writes, not entries: refusals waiting between them do not bring a flush nearer.
constexpr int kBatch = 200;

suite::EaiXmlHelper &helper() { return suite::EaiXmlHelper::instance(); }

} // namespace

QString errorReply(const QString &code, const QString &text) {
    QString none;
    return helper().ErrorResult(code, text, none);
}

QString GetNodeText(const pugi::xml_node &node, const QString &name) { return GetNodeText(node, name.toUtf8().constData()); }

namespace {

QString elementText(const pugi::xml_node &child) {
    const pugi::xml_node only = child.first_child();
    if (!only) return {};
    if (!only.next_sibling() && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata))
        return QString::fromUtf8(only.value()).trimmed();
    // mixed content: the text of every descendant, in document order
    std::string text;
    // Depth-first walk without recursion: down to the first child, else to the next sibling, else
    // up until an ancestor has one. Reaching child again ends it, so the walk does not run on into
    // the rest of the record. For <a>x<b>y</b>z</a> it gathers "xyz".
    for (pugi::xml_node n = only; n && n != child;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != child && !n.next_sibling()) n = n.parent();
        if (n && n != child) n = n.next_sibling();
    }
    return QString::fromStdString(text).trimmed();
}

} // namespace

QString GetNodeText(const pugi::xml_node &node, const char *name) {
    const pugi::xml_node child = node.child(name);
    return child ? elementText(child) : QString();
}

RecordTexts::RecordTexts(const pugi::xml_node &record) : node_(record) {
    for (pugi::xml_node e = record.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        const char *name = e.name();
        // Of repeated elements the first one counts, as with node.child(name) in GetNodeText, so
        // both ways of reading a record agree.
        if (std::none_of(fields_.cbegin(), fields_.cend(), [&](const auto &f) { return std::strcmp(f.first, name) == 0; }))
            fields_.emplace_back(name, elementText(e));
    }
}

const QString &RecordTexts::text(const char *name) const {
    // The result is a reference, so a missing name needs a string that outlives the call. An
    // absent element and an empty one both read as empty.
    static const QString none;
    for (const auto &f : fields_)
        if (std::strcmp(f.first, name) == 0) return f.second;
    return none;
}

bool IsDecemberOpen(int year, db::Connection &c) {
    // Open means that no row has the flag set, so a year without a row for period 12 counts as
    // open too.
    return c.query(QStringLiteral("SELECT bFlag_Qv FROM Dz_mend WHERE iYear = ? AND iPeriod = 12 AND bFlag_Qv = 1"), {year}).isEmpty();
}

QString firstLine(const QString &text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }

QHash<QString, QVector<QVariant>> rowsByCode(db::Connection &c, const QString &sql, const QStringList &codes,
                                             const db::Params &before) {
    QHash<QString, QVector<QVariant>> out;
    eachRowByCode(c, sql, codes, [&](QVector<QVariant> &row) {
        // Column 0 of the sql must be the code. The key is the code as the row spells it, which
        // may differ from the spelling asked for, and the first row of a code wins over later
        // ones.
        const QString key = row.value(0).toString();
        if (!out.contains(key)) out.insert(key, std::move(row));
    }, before);
    return out;
}

void eachRowByCode(db::Connection &c, const QString &sql, const QStringList &codes, const std::function<void(QVector<QVariant> &)> &f,
                   const db::Params &before) {
    // One query for each slice of codes, so an ORDER BY in sql holds within a slice and not across
    // them. The parameters in before are bound first, so their marks must stand ahead of %1 in the
    // text.
    for (const db::CodeSlice &slice : db::codeSlices(c, codes)) {
        db::Params params = before;
        params << slice.values;
        for (auto &row : c.query(sql.arg(slice.list), params).rows()) f(row);
    }
}

namespace {
// The statement of sql with its codes' marks for column, and its parameters (before, then the codes).
template <class Run>
void withCodes(db::Connection &c, const QString &sql, const QString &column, const QStringList &codes, const db::Params &before, Run run) {
    // Without codes no statement runs and the callback is not called. Otherwise one statement
    // covers all codes, and %1 takes the text that in(column) builds around the column, where
    // eachRowByCode fills in a bare list.
    if (codes.isEmpty()) return;
    const db::CodeSet all = db::codeSetOf(c, codes);
    db::Params params = before;
    params << all.values;
    db::Statement st(c, sql.arg(all.in(column)));
    run(st, params);
}
} // namespace

void eachRowOfCodes(db::Connection &c, const QString &sql, const QString &column, const QStringList &codes,
                    const std::function<void(const QVector<QVariant> &)> &f, const db::Params &before) {
    // row by row: no recordset of every item held at once
    withCodes(c, sql, column, codes, before, [&](db::Statement &st, const db::Params &params) { st.each(params, [](const QStringList &) {}, f); });
}

void eachRowViewOfCodes(db::Connection &c, const QString &sql, const QString &column, const QStringList &codes,
                        const std::function<void(const db::RowView &)> &f, const db::Params &before) {
    withCodes(c, sql, column, codes, before, [&](db::Statement &st, const db::Params &params) { db::eachRow(st, params, f); });
}

// Replaces what an earlier load left, even when codes is empty. The outer key is an item class and
// the set holds its project codes. Once there is something to look up, all classes of fitem are
// read, but projects only for the classes asked for whose table isItemTable accepts.
void ItemArchive::load(db::Connection &c, const QHash<QString, QSet<QString>> &codes) {
    classes.clear();
    projects.clear();
    if (codes.isEmpty()) return;
    for (const auto &row : c.query(QStringLiteral("SELECT cItem_Class, cItem_Name, cTable FROM fitem")).rows()) {
        ItemClass ic;
        ic.name = row.value(1);
        ic.table = row.value(2).toString();
        ic.tableKnown = isItemTable(c, ic.table);
        classes.insert(row.value(0).toString(), ic);
    }
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const ItemClass ic = classes.value(it.key());
        if (!ic.tableKnown) continue;
        // the table's name passed isItemTable: a plain identifier of a known item table
        const bool inv = ic.table.compare(QLatin1String("inventory"), Qt::CaseInsensitive) == 0;
        // The second argument puts "%1" back into the text for eachRowByCode to fill with the
        // codes: for fitemss00 this gives "... FROM fitemss00 WHERE cItemCode IN (%1)".
        const QString sql = inv ? QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode IN (%1)")
                                : QStringLiteral("SELECT cItemCode, cItemName FROM %1 WHERE cItemCode IN (%2)").arg(ic.table, QStringLiteral("%1"));
        QStringList list(it.value().begin(), it.value().end());
        list.removeAll(QString());
        // Projects are keyed by table and not by class, so classes that share a table share its
        // entries. project() must build its key in the same way.
        for (const auto &[code, row] : rowsByCode(c, sql, list).asKeyValueRange())
            projects.insert(ic.table.toLower() + QLatin1Char('\n') + code, row.value(1));
    }
}

// The pointer leads into the hash and is good until the next load; nullptr means the class is not
// in fitem.
const ItemArchive::ItemClass *ItemArchive::itemClass(const QString &code) const {
    const auto it = classes.constFind(code);
    return it == classes.cend() ? nullptr : &*it;
}

const QVariant *ItemArchive::project(const ItemClass &cls, const QString &code) const {
    // The table name is compared in lower case but the code exactly as the database spelled it.
    // nullptr means no such project, while a pointer to a null value is a project without a name.
    const auto it = projects.constFind(cls.table.toLower() + QLatin1Char('\n') + code);
    return it == projects.cend() ? nullptr : &*it;
}

ImportFrame::~ImportFrame() {
    // the document is done, committed or rolled back: its connection is left to the login's next
    if (!conn_ || !login_) return;
    try {
        // Disarmed before the hand-over, or a failpoint armed for this document could strike the
        // next user of the connection. Exceptions end here because one leaving a destructor would
        // terminate the program.
        conn_->armFailpoint(0);
        login_->keepSpareConnection(std::move(conn_), login_->SysPassword());
    } catch (const std::exception &) {
    }
}

QString ImportFrame::parseErrorText() const { return kParseError; }
QString ImportFrame::noRootText() const { return QStringLiteral("zkinterface结点不存在"); }
QString ImportFrame::replyXml() const { return suite::EaiXmlHelper::xmlOf(reply_); }

void ImportFrame::dropSuccessItems() {
    pugi::xml_node root = reply_.document_element();
    for (pugi::xml_node item = root.child("item"); item;) {
        // The next item is fetched before the removal, since a removed node no longer leads to its
        // sibling. An item without a "succeed" attribute reads as 0 and goes too.
        const pugi::xml_node next = item.next_sibling("item");
        if (item.attribute("succeed").as_int() == 0) root.remove_child(item);
        item = next;
    }
}

QString ImportFrame::GetAccOption(const QString &module, const QString &name) {
    // The shared pointer has an empty deleter because conn_ stays the owner; with the default one
    // the connection would be deleted as soon as the option service let go of it.
    const options::OptionService o(db::DatabaseHelper(db::ConnectionPtr(conn_.get(), [](db::Connection *) {})), QString(), year_, QDate());
    return o.value(module, name, options::DefaultPolicy::WhenNullTrimmed);
}

QString ImportFrame::errorText(const QString &text) const {
    // the first line, and never the address of the database
    QString line = firstLine(text);
    if (login_ && !login_->ZkDbName().isEmpty()) line.replace(login_->ZkDbName(), QStringLiteral("…"));
    return line;
}

void ImportFrame::emitItem(const QString &key, int code, const QString &text) {
    QString a, b, c, d;
    helper().AddRecordResult(reply_, key, code, text, 0, a, b, c, d);
}

void ImportFrame::addItem(const QString &key, int code, const QString &text) {
    // While a write is queued its outcome is open, so later results wait behind it. With a write
    // for A queued and then a refusal of B, the reply still lists A before B.
    if (pendingWrites_ == 0) return emitItem(key, code, text);
    pending_.push_back({key, code, text, {}, {}});
}

void ImportFrame::faultPoint(const char *point) {
    if (host::faultAt(QString::fromLatin1(point)))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("injected fault at %1").arg(QString::fromLatin1(point)));
}

// The write f can run twice, once within the batch and once alone, and not before a flush. It must
// therefore own or outlive what it uses and give the same result on a second run.
void ImportFrame::queueWrite(const QString &key, std::function<void()> f, std::function<void(bool)> done) {
    // a fault at this record's write fails it every time it is tried
    if (host::faultAt(QString::fromLatin1(kFaultWrite)))
        f = [] { throw db::DbError(db::DbError::Kind::Other, QStringLiteral("injected fault at %1").arg(QString::fromLatin1(kFaultWrite))); };
    // Entered as a success; flushWrites changes code and text if the write fails on its own.
    pending_.push_back({key, 0, QStringLiteral("ok"), std::move(f), std::move(done)});
    if (++pendingWrites_ >= kBatch) flushWrites();
}

void ImportFrame::flushWrites() {
    if (pendingWrites_ > 0) {
        // the batch in one savepoint; after a failure, each record in its own
        const bool whole = conn_->tryInSavepoint([&] {
            for (const Pending &p : pending_)
                if (p.write) p.write();
        });
        for (Pending &p : pending_) {
            if (!p.write) continue;
            db::DbError e(db::DbError::Kind::Other, QString());
            // When the batch went through, nothing runs again. If the 57th of 200 writes fails,
            // the batch is undone and all 200 are tried singly, so the other 199 can still be kept
            // and the failing one is reported with 101.
            const bool ok = whole || conn_->tryInSavepoint(p.write, &e);
            if (!ok) {
                p.code = 101;
                p.text = errorText(e.text());
                if (p.text.isEmpty()) p.text = QStringLiteral("写入失败");
            }
            // Reports the fate of the record's savepoint, not of the document: a later failure can
            // still roll back a write reported here as kept.
            if (p.done) p.done(ok);
        }
    }
    for (const Pending &p : pending_) emitItem(p.key, p.code, p.text);
    pending_.clear();
    pendingWrites_ = 0;
}

QVariant ImportFrame::Transact(const QString &sXml, QObject *loginObject) {
    QString reply;
    try {
        reply = transact(sXml, loginObject);
    } catch (const db::DbError &e) {
        // DbError is also a std::exception, so its handler must come before the general one or its
        // number would be lost. A failed connection gets a fixed text in place of the driver's
        // message.
        const QString text = e.kind() == db::DbError::Kind::Connection ? QStringLiteral("无法打开账套数据库") : errorText(e.text());
        reply = errorReply(QString::number(e.number()), text);
    } catch (const host::HostError &e) {
        reply = errorReply(kErrBadLogin, firstLine(e.text()));
    } catch (const std::exception &e) {
        reply = errorReply(QStringLiteral("5"), firstLine(QString::fromUtf8(e.what())));
    }
    return reply;
}

QString ImportFrame::transact(const QString &sXml, QObject *loginObject) {
    // an instance serves one document: its connection is still open from the first
    if (conn_) return errorReply(kErrReused, QStringLiteral("对象打开时，不允许操作。"));
    login_ = qobject_cast<host::HostLogin *>(loginObject);
    if (!login_ || !login_->isLoggedIn()) return errorReply(kErrBadLogin, QStringLiteral("登录无效：不是一个在用的会话"));
    year_ = login_->iYear();
    reply_.reset();
    pending_.clear();
    pendingWrites_ = 0;
    conn_ = login_->takeSpareConnection(login_->ZkDbName(), login_->SysPassword());
    if (!conn_) conn_ = std::make_unique<db::Connection>(login_->ZkDbName(), login_->SysPassword());
    statementsBefore_ = conn_->statementCount();
    if (failStatement_ > 0) conn_->armFailpoint(failStatement_);
    // the session must still be alive in the database (not logged off, not cleared as dead)
    if (conn_->scalar(QStringLiteral("SELECT COUNT(*) FROM Oq_Session WHERE iSession = ?"), {login_->sessionNumber()}).toInt() == 0)
        return errorReply(kErrBadLogin, QStringLiteral("登录无效：不是一个在用的会话"));

    pugi::xml_document doc;
    QString why;
    if (!suite::parseXmlSafely(sXml, doc, suite::XmlLimits::fromSettings(), &why))
        return errorReply(QStringLiteral("100"), parseErrorText() + QStringLiteral("：") + why);
    const pugi::xml_node root = doc.document_element();
    if (!root) return errorReply(QStringLiteral("101"), noRootText());
    roottag_ = helper().GetAttribute(root, QStringLiteral("roottag"));
    // The path from the root to the records is parsed before gate, so a malformed one is refused
    // before any of the importer's hooks run.
    QStringList steps;
    if (!suite::parseElementPath(roottag_, steps, &why)) return errorReply(QStringLiteral("100"), parseErrorText() + QStringLiteral("：") + why);

    const QString refused = gate();
    if (!refused.isEmpty()) return refused;

    const QString docid = helper().GetAttribute(root, QStringLiteral("docid"));
    QString proc = helper().GetAttribute(root, QStringLiteral("proc"));
    reply_.load_string(helper().NewReplyDocument(docid, proc).toUtf8().constData());

    // gate's text went back as the complete reply; preCheck returns a bare reason that is wrapped
    // here. operation_ is set after both, so neither can rely on it.
    const QString refusal = preCheck();
    if (!refusal.isEmpty()) return errorReply(QStringLiteral("101"), refusal);

    operation_ = proc.toUpper();
    // An importer with its own dispatch gets the records whatever proc says and with no
    // transaction open; both are then its own business.
    if (ownsDispatch()) return dispatch(suite::selectElementPath(root, steps));
    if (operation_ == QLatin1String("ADD") || operation_ == QLatin1String("EDIT"))
        return recordLoop(suite::selectElementPath(root, steps));
    if (operation_ == QLatin1String("EMPTY") && supportsEmpty()) {
        // Success is answered with an empty string and not with the reply document. An exception
        // skips the commit and is turned into an error reply by Transact.
        db::Transaction tx(*conn_);
        emptyTable();
        faultPoint(kFaultCommit);
        tx.commit();
        return QString();
    }
    return errorReply(QStringLiteral("710"), QStringLiteral("本模块暂不提供此功能！"));
}

QString ImportFrame::recordLoop(const std::vector<pugi::xml_node> &records) {
    const int total = int(records.size());
    try {
        db::Transaction tx(*conn_);
        prepare(records);
        int done = 0;
        for (const pugi::xml_node &record : records) {
            importRecord(record);
            // Counts records handled, whose writes may still be queued. With 1200 records it
            // reports at 500, 1000 and 1200; with none, not at all.
            if (++done % kProgressEvery == 0 || done == total) emit progress(done, total);
        }
        // Writes and reports the last, partly filled batch. It must come before the commit, or
        // those records would be neither stored nor in the reply.
        flushWrites();
        faultPoint(kFaultCommit);
        tx.commit();
    } catch (const std::exception &e) {
        // nothing of the document is kept: no record may read as imported
        for (const Pending &p : pending_)
            if (!p.write) emitItem(p.key, p.code, p.text);
        // Refusals still waiting were passed on above, as they hold without the transaction;
        // queued writes are dropped unreported. The counter must be zero before addItem below,
        // which would otherwise park the closing 999 entry in pending_, where nothing flushes it
        // any more.
        pending_.clear();
        pendingWrites_ = 0;
        dropSuccessItems();
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        addItem(QString(), 999, errorText(dbe ? dbe->text() : QString::fromUtf8(e.what())));
    }
    return suite::EaiXmlHelper::xmlOf(reply_);
}

} // namespace bridgewell

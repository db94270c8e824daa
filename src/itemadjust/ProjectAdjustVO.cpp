/*
 * Keeps an itemized adjustment voucher in two forms, three XML documents (head, lines, split
 * items) and an entity tree, and moves it between them, the window and the database. Loading fills
 * both forms from one read, while edits arrive in the documents and reach the tree when
 * BuildEntities runs, which Save does first. Save then checks the tree, takes the lock, settles
 * the code, bar code, attachments and line keys in that order, and writes. Delete and the posting
 * tests work on the tree as last built, whereas the copy methods change the documents and leave
 * the tree for the next Save. The guid ties each split item to its line, and rowIndex_ holds the
 * guid of the current line.
 */
#include "itemadjust/ProjectAdjustVO.h"

#include "db/StatementCache.h"
#include "db/Upsert.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <QRegularExpression>

namespace itemsway {

namespace {

// Keys are written in lower case because the entity fields are stored under lower-cased attribute
// names.
const QString kGuid = QStringLiteral("guid");

// A null document and one without an rs:data element both give an empty node, so callers need a
// single test for "nothing here".
pugi::xml_node dataNode(const db::XmlDoc &doc) { return doc ? doc->select_node("//rs:data").node() : pugi::xml_node(); }

// A row's "guid" in any letter case, compared in place: every line and item row is asked once.
QString guidOf(const pugi::xml_node &row) {
    for (const pugi::xml_attribute &a : row.attributes())
        if (qstricmp(a.name(), "guid") == 0) return QString::fromUtf8(a.value());
    return {};
}

// Reads a document's rows into fields. Each distinct attribute name is made lower case once,
// rows with the same names share one layout, and a value equal to the one its column had in the
// last row of the same layout shares that row's text: a voucher of thousands of lines repeats the
// same names and many of the same values (code, head id, warehouse) on every line.
class RowReader {
public:
    // The row's "guid" in any letter case, or "".
    QString read(const pugi::xml_node &row, Fields &f) {
        // Two passes over the attributes: the first turns the names into ids and so finds the
        // row's shape, the second reads the values by position, with k walking the shape's columns
        // in step.
        ids_.clear();
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) ids_.push_back(nameId(a.name()));
        Shape &shape = shapeOf();
        std::vector<QString> values;
        values.reserve(ids_.size());
        size_t k = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute(), ++k) {
            const char *v = a.value();
            // text points into the document being read and value holds its decoded form. With
            // warehouse "01" on a thousand lines of one shape, the text is decoded once and the
            // other rows share that QString. The pointer is null until the column is first read.
            auto &[text, value] = shape.last[k];
            if (!text || std::strcmp(text, v) != 0) {
                value = QString::fromUtf8(v);
                text = v;
            }
            values.push_back(value);
        }
        // Copied out before values is moved into the fields on the next step; afterwards the
        // vector no longer holds the row's texts.
        QString guid = shape.guid >= 0 ? values[size_t(shape.guid)] : QString();
        f.assign(shape.layout, std::move(values));
        return guid;
    }

private:
    // What rows with the same attribute names in the same order have in common. The pointers in
    // last go into the document, so a reader must not outlive it.
    struct Shape {
        std::shared_ptr<const FieldLayout> layout;
        std::vector<std::pair<const char *, QString>> last;  // the text last read in each column
        int guid = -1;
    };

    // Gives each spelling of a name its own number, which is also its index in names_. "cCode" and
    // "ccode" therefore get two ids but the same lower-cased name.
    int nameId(const char *name) {
        const auto it = ids_by_name_.find(std::string_view(name));
        if (it != ids_by_name_.end()) return it->second;
        names_.push_back(QString::fromUtf8(name).toLower());
        return ids_by_name_.emplace(std::string_view(name), int(names_.size() - 1)).first->second;
    }

    Shape &shapeOf() {
        // Neighbouring rows mostly have the same names, so the shape of the previous row is tried
        // before the map is searched.
        if (last_ && last_->first == ids_) return last_->second;
        auto it = shapes_.find(ids_);
        if (it == shapes_.end()) {
            Shape s;
            s.layout = FieldLayout::make(names_, ids_);  // a name twice in one row raises
            s.last.resize(ids_.size());
            s.guid = s.layout->indexOf(kGuid);
            it = shapes_.emplace(ids_, std::move(s)).first;
        }
        // Keeping this pointer is sound because std::map does not move its elements when others
        // are inserted; a container that relocates them would leave last_ dangling.
        last_ = &*it;
        return it->second;
    }

    std::unordered_map<std::string_view, int> ids_by_name_;  // views into the document being read
    std::vector<QString> names_;
    // The key is the ordered list of name ids, so the same names in another order make a separate
    // shape.
    std::map<std::vector<int>, Shape> shapes_;
    std::pair<const std::vector<int>, Shape> *last_ = nullptr;
    std::vector<int> ids_;
};

} // namespace

ProjectAdjustVO::ProjectAdjustVO(QObject *parent)
    : QObject(parent), so_(std::make_unique<ProjectAdjustSO>()), head_(db::newXmlDoc()), body_(db::newXmlDoc()), items_(db::newXmlDoc()) {}

ProjectAdjustVO::~ProjectAdjustVO() = default;

// The result is a copy, so removing the other lines' rows here does not touch items_. Changes made
// to it count only once they are given back through setChirdDom.
db::XmlDoc ProjectAdjustVO::ChirdDom() const {
    db::XmlDoc copy = db::copyXmlDoc(items_);
    for (const pugi::xpath_node &n : db::dataRows(copy)) {
        const pugi::xml_attribute g = db::rowAttribute(n.node(), kGuid);
        if (g && QString::fromUtf8(g.value()) != rowIndex_) n.node().parent().remove_child(n.node());
    }
    return copy;
}

// Rows without a guid read as "", which never equals a current line's guid; with a line current
// they are neither taken from the given document nor removed from a stored one.
void ProjectAdjustVO::setChirdDom(const db::XmlDoc &given) {
    if (rowIndex_.isEmpty()) {
        // only whether it holds a row: no query gathering every split row of the voucher
        const pugi::xml_node data = dataNode(given);
        if (data && data.child("z:row")) items_ = given;
        return;
    }
    pugi::xml_node data = dataNode(items_);
    if (!data) {
        // nothing stored yet: the given document's frame, with only this line's rows
        items_ = db::copyXmlDoc(given);
        for (const pugi::xpath_node &n : db::dataRows(items_))
            if (guidOf(n.node()) != rowIndex_) n.node().parent().remove_child(n.node());
        return;
    }
    // The line's stored rows go first and the given ones are then appended at the end. A given
    // document with no row for this line thus deletes all its items, and the other lines' rows
    // stay as they are.
    for (const pugi::xpath_node &n : db::dataRows(items_))
        if (guidOf(n.node()) == rowIndex_) data.remove_child(n.node());
    for (const pugi::xpath_node &n : db::dataRows(given))
        if (guidOf(n.node()) == rowIndex_) data.append_copy(n.node());
}

// Builds from the top down and stops at the first document without a data element, so a missing
// body also leaves the items unread. Lines must be added before items, since each item looks up
// its line by guid.
std::unique_ptr<JustInVouchBE> ProjectAdjustVO::BuildEntities(const db::XmlDoc &head, const db::XmlDoc &body, const db::XmlDoc &items) {
    auto be = std::make_unique<JustInVouchBE>();
    if (!dataNode(head)) return be;
    // a second head row adds its names again, which raises
    for (const pugi::xpath_node &n : db::dataRows(head))
        for (const pugi::xml_attribute &a : n.node().attributes())
            be->Fileds().add(QString::fromUtf8(a.name()).toLower(), QString::fromUtf8(a.value()));
    if (!dataNode(body)) return be;
    RowReader lines;
    Fields f;
    for (const pugi::xpath_node &n : db::dataRows(body)) {
        const QString guid = lines.read(n.node(), f);
        JustInVouchsBE *line = be->addLine(guid);
        line->Fileds() = std::move(f);
        // The fields were moved into the line, so the next row starts from a fresh object.
        f = Fields();
    }
    if (!dataNode(items)) return be;
    // A second reader, because the cached names and texts of the first one point into the body
    // document.
    RowReader splits;
    for (const pugi::xpath_node &n : db::dataRows(items)) {
        auto item = std::make_unique<Qv_JustInvouchs_ItemBE>();
        const QString guid = splits.read(n.node(), item->Fileds());
        JustInVouchsBE *line = be->line(guid);
        if (!line) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.ItemWithoutLine", {guid}));
        line->Qv_JustInVouchs_Items().push_back(std::move(item));
    }
    return be;
}

QVariant ProjectAdjustVO::LoadData(int cLoadType) {
    ProjectAdjustSO &so = *so_;
    // GetCurID and LoadCurID may move the service's position, so it is noted first and can be put
    // back in the handler.
    const QString code = so.cJVCode();
    const qint64 cur = so.curId(), kept = so.keptId();
    try {
        so.GetCurID(*conn_, cLoadType);
        db::XmlDoc h, b, i;
        // the entity tree is built from the same rows, not read again from the documents
        EntityRows rows;
        so.LoadCurID(*conn_, h, b, i, rows);
        // Everything that can fail while reading comes before the members are assigned; an
        // exception up to here leaves the shown documents and tree untouched.
        std::unique_ptr<JustInVouchBE> be = rows.take();
        head_ = h;
        body_ = b;
        items_ = i;
        mianBE_ = std::move(be);
        // The first line becomes the current one, so ChirdDom answers its split items straight
        // after a load.
        if (!mianBE_->JustInVouchss().empty()) rowIndex_ = mianBE_->JustInVouchss().front().second->Fileds().value(kGuid);
    } catch (const std::exception &) {
        // the shown voucher stays, and so does the place the moves start from
        so.restore(code, cur, kept);
    }
    return {};
}

QVariant ProjectAdjustVO::SearchClick(const QString &cSearchKey, QObject *ctlVoucher) {
    QString first;
    const int hits = so_->SearchHits(*conn_, cSearchKey, first);
    if (hits == 0) return {};
    if (hits == 1) {
        // The code goes to the service before the load, as LoadData passes on only the kind and
        // the service must already know which voucher is meant.
        so_->setCJVCode(first);
        LoadData(5);
        return {};
    }
    if (ctlVoucher) {
        ctlVoucher->setProperty("SearchTableName", ProjectAdjustSO::HitTableName());
        ctlVoucher->setProperty("ClearButtonVisible", true);
    }
    return {};
}

// Setting false forces a fresh read and setting true suppresses it. Since a completed read sets
// the flag again, GetExtend answers true after either.
void ProjectAdjustVO::setGetExtend(bool read) {
    extendRead_ = read;
    ReadExtendInfo();
}

void ProjectAdjustVO::ReadExtendInfo() {
    if (extendRead_) return;
    voucherform::ClsExtendServer ext;
    // card is a local copy, so cardNum_ stays unchanged whatever the calls do with their argument.
    // The connection and CardNum must be set before this runs.
    QString card = cardNum_, headFields, headJoin, bodyFields, bodyJoin;
    ext.getextendinfo(conn_, card, QStringLiteral("T"), headFields, headJoin, QStringLiteral("Qv"));
    ext.getextendinfo(conn_, card, QStringLiteral("B"), bodyFields, bodyJoin, QStringLiteral("Qv"));
    so_->strExtendHeadField = headFields;
    so_->strExtendHeadJoinSql = headJoin;
    so_->strExtendBodyField = bodyFields;
    so_->strExtendBodyJoinSql = bodyJoin;
    // Set only after both reads have returned; if one raises, the flag stays false and a later
    // call reads again.
    extendRead_ = true;
}

// ---- saving, deleting, copying and numbering ---------------------------------------------------

namespace {

const QString kCode = QStringLiteral("cjvcode");
// One lock row serialises every save and delete of these vouchers: the code test, the new line
// keys and the version check each see the committed work of the one before.
const QString kSaveLock = QStringLiteral("JustInVouch.ItemizedAdjustment");

// The edit mark decides what a save does with an entity: "A" gets codes and keys here, "D" is left
// out of the checks. The comparison is exact, so a lower-case "a" counts as neither.
bool isAdded(const BusinessEntity &e) { return e.editprop() == QLatin1String("A"); }
bool isDeleted(const BusinessEntity &e) { return e.editprop() == QLatin1String("D"); }

QString errorText(const std::exception &e) {
    if (const auto *d = dynamic_cast<const db::DbError *>(&e)) return d->text();
    return QString::fromUtf8(e.what());
}

// The documents carry the version as decimal text ("7" or "7.0000").
bool sameVersion(const QVariant &stored, const QString &shown) {
    // Only a whole number passes, with or without zero decimals: "7.0000" captures 7 and equals a
    // stored 7, while "7.5" or an empty text does not match and counts as a different version.
    static const QRegularExpression whole(QStringLiteral("^\\s*(-?\\d+)(?:\\.0*)?\\s*$"));
    const auto m = whole.match(shown);
    return m.hasMatch() && m.captured(1).toLongLong() == stored.toLongLong();
}

QString loginDateText() {
    const auto &l = Module().Login;
    // The login's business date is preferred; the computer's date serves when there is no login or
    // its date is not valid.
    const QDate d = l && l->CurDate().isValid() ? l->CurDate() : QDate::currentDate();
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString loginUserName() { return Module().Login ? Module().Login->cUserName() : QString(); }

void setSeed(pugi::xml_node node, const QString &value) {
    pugi::xml_attribute a = node.attribute("种子");
    if (!a) a = node.append_attribute("种子");
    a.set_value(value.toUtf8().constData());
}

} // namespace

// Always answers false, so a check can set the message and fail in one return statement.
bool ProjectAdjustVO::refuse(const char *key) {
    errorMessage_ = messages::text(QString::fromLatin1(key));
    return false;
}

bool ProjectAdjustVO::Save(const QString &VoucherStatus) {
    // The tree is rebuilt from the documents, so edits made through HeadDom, BodyDom and ChirdDom
    // since the last load are what gets checked and written.
    BuildEntities();
    db::Connection &c = *conn_;
    try {
        if (!CheckBeforeSave()) return false;
        // Every refusal below returns before the commit, and the transaction is then given up as
        // it goes out of scope.
        db::Transaction tx(c);
        db::takeLockRow(c, kSaveLock);
        // checked again under the lock: a save that committed meanwhile counts
        if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
        // Must precede the bar code and the attachments: both use the voucher code, and this step
        // may replace it.
        if (!EnsureUniqueCode()) return false;
        GetSysBarCode();
        if (!SaveAccessories(VoucherStatus.trimmed().toInt(), kCode)) return false;
        // The keys must be in the tree before it is written, as the new items also carry the key
        // of their line.
        const qlonglong lastKey = AssignLineIds();
        mianBE_->Save(c);
        // the line keys were written explicitly: later default keys go on after them, the last
        // one given being the largest of the table
        if (lastKey > 0) db::followIdentity(c, QStringLiteral("JustInVouchs"), QStringLiteral("AutoID"), lastKey);
        tx.commit();
    } catch (const std::exception &e) {
        errorMessage_ = errorText(e);
        return false;
    }
    // Done only after the commit, so a failed save leaves CurID as it was. The code comes from the
    // tree because numbering may have changed it there, while the head document still has the
    // earlier one.
    so_->setCJVCode(mianBE_->Fileds().value(kCode));
    return true;
}

bool ProjectAdjustVO::CheckBeforeSave() {
    if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
    if (!CheckBodyRows()) return false;
    return CheckItemRows();
}

bool ProjectAdjustVO::CheckBodyRows() {
    // the batch-managed inventories among the lines without a batch, read in a few statements
    QStringList unbatched;
    for (const auto &[guid, line] : mianBE_->JustInVouchss())
        if (!isDeleted(*line) && line->Fileds().value(QStringLiteral("cjvbatch")).isEmpty())
            unbatched << line->Fileds().value(QStringLiteral("cinvcode"));
    // Lines without an inventory are refused further down and need no query.
    unbatched.removeAll(QString());
    unbatched.removeDuplicates();
    QSet<QString> batched;
    // Bounds the number of placeholders in one statement: 1200 distinct inventories are read in
    // three queries of 500, 500 and 200.
    constexpr int kChunk = 500;
    for (int from = 0; from < unbatched.size(); from += kChunk) {
        const QStringList part = unbatched.mid(from, kChunk);
        db::Params params;
        for (const QString &inv : part) params << inv;
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(u',');
        const QString sql = QStringLiteral("SELECT cInvCode FROM Inventory WHERE COALESCE(bCheckBatch, 0) <> 0 AND cInvCode IN (%1)").arg(marks);
        for (const auto &row : db::preparedStatement(*conn_, sql)->query(params).rows())
            batched.insert(row.value(0).toString());
    }
    int lines = 0;
    for (const auto &[guid, line] : mianBE_->JustInVouchss()) {
        // Deleted lines are neither checked nor counted, so a voucher whose lines are all marked
        // deleted is refused below as having none.
        if (isDeleted(*line)) continue;
        ++lines;
        const QString inv = line->Fileds().value(QStringLiteral("cinvcode"));
        if (inv.isEmpty()) return refuse("Y6.Qv.DORVEL.02020");
        if (line->Fileds().value(QStringLiteral("cjvbatch")).isEmpty() && batched.contains(inv)) return refuse("Y6.Qv.Kovin.00812");
    }
    if (lines < 1) return refuse("Y6.Qv.DORVEL.13013");
    return true;
}

// Each remaining line needs at least one remaining item, and each such item needs a detail id and
// a non-zero amount. Negative amounts pass.
bool ProjectAdjustVO::CheckItemRows() {
    for (const auto &[guid, line] : mianBE_->JustInVouchss()) {
        if (isDeleted(*line)) continue;
        int items = 0;
        for (const auto &item : line->Qv_JustInVouchs_Items()) {
            if (isDeleted(*item)) continue;
            ++items;
            if (item->Fileds().value(QStringLiteral("iitemdetailid")).isEmpty()) return refuse("Y6.Qv.Y671.00234");
            // the amount as a number: "0.00" is as empty as "0"
            bool ok = false;
            // Parsed in the C locale so that "1.50" reads the same whatever the user's regional
            // settings; text that is no number is refused together with zero.
            const double amount = QLocale::c().toDouble(item->Fileds().value(QStringLiteral("iprice")).trimmed(), &ok);
            if (!ok || amount == 0.0) return refuse("Y6.Qv.Y671.00235");
        }
        if (items < 1) return refuse("Y6.Qv.Y671.00236");
    }
    return true;
}

bool ProjectAdjustVO::CheckBatch(const QString &cInvCode) {
    // An inventory whose flag is NULL counts as not managed in batches.
    return conn_->scalar(QStringLiteral("SELECT COALESCE(bCheckBatch, 0) FROM Inventory WHERE cInvCode = ?"), {cInvCode}).toInt() != 0;
}

// Compares the version the voucher was read with against the stored one. Save and Delete call it
// twice, first to refuse early without the lock and then under it, where the answer can be relied
// on.
bool ProjectAdjustVO::IsTimeStampCurrent() {
    if (!mianBE_) return true;
    const Fields &h = mianBE_->Fileds();
    const QString id = h.value(QStringLiteral("id")).trimmed();
    // a voucher never stored has no row to compare with
    if (id.isEmpty()) return true;
    bool numeric = false;
    const qlonglong key = id.toLongLong(&numeric);
    // An id that is no number is looked up as -1, since the failed conversion yields 0 and could
    // otherwise be taken for a real key.
    const db::Recordset rs = db::preparedStatement(*conn_, QStringLiteral("SELECT zkts FROM Qv_V_justinvouchAdjust WHERE id = ?"))->query({numeric ? key : -1});
    // a stored voucher whose row is gone was deleted meanwhile
    if (rs.isEmpty()) return false;
    return sameVersion(rs.value(QStringLiteral("zkts")), h.value(QStringLiteral("zkts")));
}

// Answers 0 for no posted line, 1 for some and 2 for all, a line being posted when its cbaccounter
// is filled: one of three gives 1, three of three give 2.
int ProjectAdjustVO::GetPostedState() const {
    if (!mianBE_) return 0;
    const auto &lines = mianBE_->JustInVouchss();
    const auto posted = std::count_if(lines.cbegin(), lines.cend(),
                                      [](const auto &l) { return !l.second->Fileds().value(QStringLiteral("cbaccounter")).isEmpty(); });
    // Tested first so that a voucher without lines answers 0; the comparison below would call it
    // fully posted, as 0 is not less than 0.
    if (posted == 0) return 0;
    return posted < static_cast<qsizetype>(lines.size()) ? 1 : 2;
}

bool ProjectAdjustVO::CanDelete() {
    if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
    // Stricter than CanModify: a single posted line prevents deletion, while a partly posted
    // voucher may still be modified.
    if (GetPostedState() != 0) return refuse("Y6.Qv.DORVEL.08550");
    return true;
}

bool ProjectAdjustVO::CanModify() {
    if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
    if (GetPostedState() == 2) return refuse("Y6.Qv.DORVEL.08588");
    return true;
}

bool ProjectAdjustVO::Delete() {
    // With nothing loaded an empty tree stands in; it has no id, so the version test lets it
    // through.
    if (!mianBE_) mianBE_ = std::make_unique<JustInVouchBE>();
    db::Connection &c = *conn_;
    try {
        if (!CanDelete()) return false;
        db::Transaction tx(c);
        db::takeLockRow(c, kSaveLock);
        if (!IsTimeStampCurrent()) return refuse("Y6.Qv.Y671.00194");
        mianBE_->Delete(c);
        tx.commit();
    } catch (const std::exception &e) {
        errorMessage_ = errorText(e);
        return false;
    }
    return true;
}

bool ProjectAdjustVO::EnsureUniqueCode() {
    Fields &h = mianBE_->Fileds();
    QString code = h.value(kCode);
    if (isAdded(*mianBE_)) {
        bool free = false;
        // Tests up to 101 codes, the first being the one in the head. If "0005" is taken, a new
        // number is drawn and tested on the next round; once free it is kept without drawing
        // another, because attempt is no longer 0.
        for (int attempt = 0; attempt <= 100 && !free; ++attempt) {
            // any voucher of the table, whatever its type
            if (db::preparedStatement(*conn_, QStringLiteral("SELECT ID FROM JustInVouch WHERE cJVCode = ? LIMIT 1"))->query({code}).isEmpty()) {
                if (attempt == 0) GetBillNum(true);  // a number is taken even when the code stays
                free = true;
            } else {
                code = GetBillNum(true);
            }
        }
        if (!free) return refuse("Y6.Qv.Y671.00205");
        h.set(kCode, code);
    }
    // Runs for stored vouchers too: a line added to one takes the head's existing code.
    for (const auto &[guid, line] : mianBE_->JustInVouchss())
        if (isAdded(*line)) line->Fileds().set(kCode, code);
    return true;
}

// Numbers new lines upwards from the table's largest key, which is only sound while the caller
// holds the save lock.
qlonglong ProjectAdjustVO::AssignLineIds() {
    const qlonglong largest = db::preparedStatement(*conn_, QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM JustInVouchs"))->scalar().toLongLong();
    qlonglong n = 1;
    for (const auto &[guid, line] : mianBE_->JustInVouchss()) {
        // With 40 as the largest key, two new lines get 41 and 42; n ends at 3 and the method
        // answers 40 + 3 - 1 = 42. Stored lines keep their key, and new items below them take it.
        if (isAdded(*line)) line->Fileds().set(QStringLiteral("autoid"), QString::number(largest + n++));
        const QString key = line->Fileds().value(QStringLiteral("autoid"));
        for (const auto &item : line->Qv_JustInVouchs_Items())
            if (isAdded(*item)) item->Fileds().set(QStringLiteral("ijustautoid"), key);
    }
    return n > 1 ? largest + n - 1 : 0;
}

QString ProjectAdjustVO::GetBillNumRule() {
    // The service is prepared on the first call and kept, so the login and the connection must be
    // in place before any number or rule is asked for.
    if (!numbering_) {
        numbering_ = std::make_shared<voucherform::NumberingService>();
        const auto &l = Module().Login;
        // Falls back to this object's own connection when there is no login or the login has none.
        const QString text = l && l->connection() ? l->connection()->ConnectionString() : conn_->ConnectionString();
        // the view object's connection serves when it is the login's database: a number taken
        // by a save then goes with the save's transaction
        numbering_->Prepare(text, QStringLiteral("0402"), conn_);
    }
    return numbering_->GetRule();
}

QString ProjectAdjustVO::GetBillNum(bool IsTrue) {
    // The rule is parsed anew for each number, so the seeds reflect the current user and date.
    // Fetching it also creates numbering_, which the last statement relies on.
    const db::XmlDoc rule = db::xmlFromText(GetBillNumRule());
    const auto &l = Module().Login;
    // Only the prefixes for the maker and the date get a seed here; the others go to the service
    // as the rule has them.
    for (const pugi::xpath_node &n : rule->select_nodes("//前缀")) {
        const QString object = QString::fromUtf8(n.node().attribute("对象名称").value());
        if (object == QStringLiteral("制单人")) setSeed(n.node(), l ? l->cUserId() : QString());
        else if (object == QStringLiteral("日期")) setSeed(n.node(), loginDateText());
    }
    return numbering_->GetNumber(db::xmlText(rule), IsTrue);
}

// The code is made from the tree's cjvcode and stored in the tree, not in the head document, so it
// must run after the voucher code is final.
QString ProjectAdjustVO::GetSysBarCode() {
    if (!mianBE_) BuildEntities();
    const auto &l = Module().Login;
    const auto [message, code] = voucherform::BarcodeService::barcode(conn_->ConnectionString(), l ? l->cAcc_Id() : QString(),
                                                                      QStringLiteral("0402"), mianBE_->Fileds().value(kCode),
                                                                      QStringLiteral("21"), QStringLiteral("qv1"));
    mianBE_->Fileds().set(QStringLiteral("csysbarcode"), code);
    return {};
}

void ProjectAdjustVO::clearCopiedMarks(const db::XmlDoc &head) {
    // The empty id matters most: IsTimeStampCurrent then treats the copy as never stored and does
    // not compare it with the source's row.
    for (const char *mark : {"id", "zkts", "bpz", "iprintcount", "caccounter", "cmodifier", "dmodifieddate", "dmodifiedtime", "csysbarcode"})
        SetRowsAttribute(head, QString::fromLatin1(mark), QString());
    // Marks the head as new, which makes EnsureUniqueCode test its code and draw a number at the
    // next save.
    SetRowsAttribute(head, kEditProp, QStringLiteral("A"));
    SetRowsAttribute(head, QStringLiteral("djvdate"), loginDateText());
    SetRowsAttribute(head, QStringLiteral("cmaker"), loginUserName());
}

void ProjectAdjustVO::CopyHead(bool &IsFirstGetNum) {
    // Taken before LoadData, which on success replaces all three documents and with them the head
    // to be kept.
    const db::XmlDoc copy = db::copyXmlDoc(head_);
    LoadData(0);
    head_ = copy;
    clearCopiedMarks(head_);
    SetRowsAttribute(head_, kCode, GetBillNum(IsFirstGetNum));
}

// Changes the three documents in place. The guids stay, so the items still find their lines when
// Save rebuilds the tree, and the new lines get fresh keys there in place of the source's.
void ProjectAdjustVO::CopyDoucment(bool &IsFirstGetNum) {
    clearCopiedMarks(head_);
    SetRowsAttribute(body_, kEditProp, QStringLiteral("A"));
    SetRowsAttribute(items_, kEditProp, QStringLiteral("A"));
    // GetPostedState goes by cbaccounter, so without this the copied lines would count as posted
    // once the tree is rebuilt.
    for (const char *mark : {"cbaccounter", "dkeepdate"}) SetRowsAttribute(body_, QString::fromLatin1(mark), QString());
    SetRowsAttribute(head_, kCode, GetBillNum(IsFirstGetNum));
}

} // namespace itemsway

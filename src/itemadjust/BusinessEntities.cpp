/*
 * Keeps a voucher as a tree of head, lines and item splits, each a record of named text fields,
 * and writes it to the database as statements with bound parameters. EntityRows builds the tree
 * from query rows through one sink per level. Saving walks from the head down: the editprop mark
 * of a record chooses insert, delete or update, and the column lists decide which fields reach the
 * table and with what type. Statements are gathered by AppendBatchSql in the order the rows depend
 * on each other. Field names are in lower case throughout, since lookups compare them exactly.
 */
#include "itemadjust/BusinessEntities.h"

#include "db/LinkRepair.h"
#include "db/StatementCache.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"
#include "suite/ItemAdjustProcedures.h"

#include <QDateTime>
#include <QLocale>
#include <QtNumeric>

#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace itemsway {

namespace {

// The lists are written in the tables' spelling and lowered here, because kindOf compares with
// exact case and the row sinks lower their names as well.
QStringList lower(std::initializer_list<const char *> names) {
    QStringList out;
    for (const char *n : names) out << QString::fromLatin1(n).toLower();
    return out;
}

const QString kEditProp = QStringLiteral("editprop");
const QString kAutoId = QStringLiteral("autoid");

// Without a login, or with a login that has no valid date, the computer's date is used.
QDate loginDate() {
    const auto &l = Module().Login;
    return l && l->CurDate().isValid() ? l->CurDate() : QDate::currentDate();
}

QString loginUser() { return Module().Login ? Module().Login->cUserName() : QString(); }

BoundSql procedureCall() {
    return {QStringLiteral("exec Qv_sp_SetJustInVouchsID"), {}, suite::Qv_sp_SetJustInVouchsID};
}

} // namespace

// The ids are positions in names and must lie within it. With names id, guid, cinvcode and ids 1,
// 2 the layout holds guid, cinvcode.
std::shared_ptr<const FieldLayout> FieldLayout::make(const std::vector<QString> &names, const std::vector<int> &ids) {
    std::vector<QString> picked;
    picked.reserve(ids.size());
    for (int id : ids) picked.push_back(names[size_t(id)]);
    return make(picked);
}

// A name's number in index_ is its position in names_ and also the position of its value in a
// record, so the order given here is binding. A repeated name throws.
std::shared_ptr<const FieldLayout> FieldLayout::make(const std::vector<QString> &names) {
    auto l = std::make_shared<FieldLayout>();
    l->names_.reserve(names.size());
    l->index_.reserve(qsizetype(names.size()));
    for (const QString &n : names) {
        if (l->index_.contains(n)) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.DuplicateField", {n}));
        l->index_.insert(n, int(l->names_.size()));
        l->names_.push_back(n);
    }
    return l;
}

// A layout stays as it is once made; adding a name leads to a follower, which is remembered. Two
// records that each add a and then b thus end up on the same layout object. The memory is changed
// in a const method without a lock, so extend a layout from one thread at a time.
std::shared_ptr<const FieldLayout> FieldLayout::with(const QString &key) const {
    for (const auto &[name, layout] : next_)
        if (name == key) return layout;
    std::vector<QString> names = names_;
    names.push_back(key);
    next_.emplace_back(key, make(names));
    return next_.back().second;
}

void Fields::add(const QString &key, const QString &value) {
    // Tested before anything changes, so a refused name leaves the record as it was.
    if (contains(key)) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.DuplicateField", {key}));
    // Has to come before the layout grows, because decoding takes the number of fields from the
    // layout. With three stored texts and a fourth name already added, it would read the start of
    // the texts as a fourth end.
    materialize();
    layout_ = layout_ ? layout_->with(key) : FieldLayout::make({key});
    values_.push_back(value);
}

void Fields::set(const QString &key, const QString &value) {
    const int i = layout_ ? layout_->indexOf(key) : -1;
    if (i < 0) return add(key, value);
    // While the record is still undecoded values_ is empty, so writing by position needs the
    // decoding first.
    materialize();
    values_[size_t(i)] = value;
}

// A missing field and an empty one give the same empty string; use contains where the difference
// matters.
QString Fields::value(const QString &key) const {
    const int i = layout_ ? layout_->indexOf(key) : -1;
    if (i < 0) return {};
    materialize();
    return values_[size_t(i)];
}

void Fields::clear() {
    layout_.reset();
    values_.clear();
    utf8_.clear();
}

// Names and values must agree in number and order. The assertion checks the number in debug builds
// alone.
void Fields::assign(std::shared_ptr<const FieldLayout> layout, std::vector<QString> values) {
    Q_ASSERT(layout && layout->names().size() == values.size());
    layout_ = std::move(layout);
    values_ = std::move(values);
    utf8_.clear();
}

// The block holds one quint32 end per field, followed by all texts in UTF-8 without separators. It
// is decoded at the first access that needs values, so records nobody reads cost no conversion. A
// record holds either the block or the values, not both.
void Fields::assignUtf8(std::shared_ptr<const FieldLayout> layout, QByteArray texts) {
    Q_ASSERT(layout && qsizetype(layout->names().size() * sizeof(quint32)) <= texts.size());
    layout_ = std::move(layout);
    values_.clear();
    utf8_ = std::move(texts);
}

// Each text starts where the previous one ended. The fields "ab", "" and "c" are stored as ends 2,
// 2, 3 and text "abc", which gives the ranges 0 to 2, 2 to 2 and 2 to 3.
void Fields::materialize() const {
    if (utf8_.isEmpty()) return;
    const size_t n = layout_->names().size();
    const char *block = utf8_.constData();
    const char *text = block + n * sizeof(quint32);
    values_.clear();
    values_.reserve(n);
    quint32 begin = 0;
    for (size_t i = 0; i < n; ++i) {
        quint32 end;
        // Copied bytewise, because a byte array promises no alignment for a quint32.
        std::memcpy(&end, block + i * sizeof(quint32), sizeof end);
        values_.push_back(QString::fromUtf8(text + begin, qsizetype(end - begin)));
        begin = end;
    }
    // Emptying the block marks the record as decoded. It comes last, since block and text point
    // into it.
    utf8_.clear();
}

// A field in no list is None and is left out of inserts and updates; that is how marks such as
// editprop and guid stay out of the SQL.
ColumnKind ColumnLists::kindOf(const QString &field) const {
    // a whole entry only: "id" is not a number column because "vt_id" or "autoid" is
    if (field == excluded) return ColumnKind::None;
    if (number.contains(field)) return ColumnKind::Number;
    if (date.contains(field)) return ColumnKind::Date;
    if (text.contains(field)) return ColumnKind::Text;
    return ColumnKind::None;
}

// The head's id is the excluded field: it is not written as a column and serves as the key in
// WHERE.
const ColumnLists &headColumns() {
    static const ColumnLists c{
        lower({"iprintcount", "iJustAss", "bPZ", "iJustOut", "bRdFlag", "iNetLock", "cDefine5", "cDefine7", "bsale", "cDefine15",
               "cDefine16", "vt_id", "vt_id2"}),
        lower({"dnmaketime", "dJVDate", "cDefine4", "cDefine6"}),
        lower({"cbustype", "cJVCode", "cVouchType", "cWhCode", "cUnitCode", "cDepCode", "cPersonCode", "cRdCode", "cHandler", "cJVMemo",
               "cJVDefine1", "cJVDefine2", "cJVDefine3", "cAccounter", "cMaker", "cDefine1", "cDefine2", "cDefine3", "cDefine8",
               "cDefine9", "cDefine10", "cDefine11", "cDefine12", "cDefine13", "cDefine14", "cAuto", "cSysBarCode"}),
        QStringLiteral("id")};
    return c;
}

// AutoID is an ordinary number column here, so a line's own key is part of its insert. The id of
// the head is not listed; Insert supplies it.
const ColumnLists &lineColumns() {
    static const ColumnLists c{
        lower({"bcosting", "imoseq", "CorID", "iJVPrice", "cDefine26", "cDefine27", "iJustInsId", "iMassDate", "cDefine34", "cDefine35",
               "AutoID"}),
        lower({"dKeepDate", "dMadeDate", "cDefine36", "cDefine37"}),
        lower({"cSRcVoutype", "cmocode", "iopseq", "cmworkcentercode", "cMoLotCode", "cbAccounter", "copdesc", "cJVCode", "cCorCode",
               "cInvCode", "cJVBatch", "cObjCode", "cFree1", "cFree2", "cFree3", "cFree4", "cFree5", "cFree6", "cFree7", "cFree8",
               "cFree9", "cFree10", "cItemCode", "cItem_class", "cName", "cItemCName", "cBVencode", "cInVouchCode", "cDefine22",
               "cDefine23", "cDefine24", "cDefine25", "cDefine28", "cDefine29", "cDefine30", "cDefine31", "cDefine32", "cDefine33"}),
        {}};
    return c;
}

// The key autoid is excluded and appears in WHERE alone. The text list is empty, so a split writes
// numbers and dates and nothing else.
const ColumnLists &itemColumns() {
    static const ColumnLists c{lower({"iJustAutoID", "iItemDetailID", "iItemID", "iPrice", "iquantity"}),
                               lower({"dModifiedDate", "dnmaketime", "dModifiedTime", "dJVDate", "cDefine4", "cDefine6"}),
                               {},
                               kAutoId};
    return c;
}

// Empty text becomes NULL whatever the kind; text that does not fit its kind throws with the
// field's name and value.
QVariant BusinessEntity::bound(ColumnKind kind, const QString &field, const QString &value) {
    if (value.isEmpty()) return db::nullParam();
    const auto refuse = [&] {
        return db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.BadValue", {field, value}));
    };
    switch (kind) {
    case ColumnKind::Number: {
        const QString t = value.trimmed();
        bool ok = false;
        // Whole numbers are tried first, since a double is exact just up to 2^53 and would round
        // larger keys. "1.50" fails here and goes on to become 1.5.
        const qlonglong whole = t.toLongLong(&ok);
        if (ok) return whole;
        // The C locale reads a point as the decimal sign whatever the user's settings are. The
        // finite test turns away inf and nan.
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok || !qIsFinite(d)) throw refuse();
        return d;
    }
    case ColumnKind::Date: {
        // the documents carry dates as "yyyy-mm-dd", with a time after a "T" or a blank
        const QDate d = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
        if (!d.isValid()) throw refuse();
        return db::dateParam(d);
    }
    case ColumnKind::Text: return value;
    case ColumnKind::None: break;
    }
    return {};
}

// Columns and values run in parallel, with one parameter per question mark in the same order;
// callers that append must keep this. Empty fields are left out, so the database applies the
// column's default.
BusinessEntity::Lists BusinessEntity::insertLists(const ColumnLists &cols, const QStringList &skip) const {
    Lists l;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const QString &name = fields_.nameAt(i), &value = fields_.valueAt(i);
        if (value.isEmpty() || skip.contains(name)) continue;
        const ColumnKind kind = cols.kindOf(name);
        if (kind == ColumnKind::None) continue;
        l.columns << name;
        l.values << QStringLiteral("?");
        l.params << bound(kind, name, value);
    }
    return l;
}

// Unlike an insert, an empty field is written here, as a literal null without a parameter, so that
// clearing a value reaches the table. cdefine1 "x" and cdefine2 "" give "cdefine1=?" and
// "cdefine2=null" with one parameter. Fields the record does not hold keep their stored value.
BusinessEntity::Lists BusinessEntity::setList(const ColumnLists &cols) const {
    Lists l;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const QString &name = fields_.nameAt(i), &value = fields_.valueAt(i);
        const ColumnKind kind = cols.kindOf(name);
        if (kind == ColumnKind::None) continue;
        if (value.isEmpty()) {
            l.columns << name + QStringLiteral("=null");
            continue;
        }
        l.columns << name + QStringLiteral("=?");
        l.params << bound(kind, name, value);
    }
    return l;
}

// ---- item rows --------------------------------------------------------------------------------

void Qv_JustInvouchs_ItemBE::Save(db::Connection &conn) {
    // Any mark other than A or D leads to an update, so a split without a mark is written again at
    // each save of its line.
    const QString mark = editprop();
    if (mark == QLatin1String("A")) Insert(conn);
    else if (mark == QLatin1String("D")) Delete(conn);
    else Update(conn);
}

void Qv_JustInvouchs_ItemBE::Insert(db::Connection &conn) {
    Lists l = insertLists(itemColumns());
    if (l.columns.isEmpty()) return;
    AppendBatchSql({QStringLiteral("INSERT INTO Qv_JustInvouchs_Item (%1) VALUES (%2)").arg(l.columns.join(u','), l.values.join(u',')),
                    std::move(l.params), {}},
                   conn, false);
}

void Qv_JustInvouchs_ItemBE::Update(db::Connection &conn) {
    Lists l = setList(itemColumns());
    if (l.columns.isEmpty()) return;
    // Goes in last because WHERE holds the last question mark. An empty key is bound as NULL, and
    // a comparison with NULL matches no row.
    l.params << bound(ColumnKind::Number, kAutoId, fields_.value(kAutoId));
    AppendBatchSql({QStringLiteral("UPDATE Qv_JustInvouchs_Item SET %1 WHERE AutoID = ?").arg(l.columns.join(u',')), std::move(l.params), {}},
                   conn, false);
}

void Qv_JustInvouchs_ItemBE::Delete(db::Connection &conn) {
    const QString key = fields_.value(kAutoId);
    if (key.isEmpty()) return;  // never stored
    AppendBatchSql({QStringLiteral("DELETE FROM Qv_JustInvouchs_Item WHERE AutoID = ?"), {bound(ColumnKind::Number, kAutoId, key)}, {}},
                   conn, false);
}

// ---- lines ------------------------------------------------------------------------------------

void JustInVouchsBE::Save(db::Connection &conn) {
    const QString mark = editprop();
    if (mark == QLatin1String("A")) Insert(conn);
    else if (mark == QLatin1String("D")) Delete(conn);
    else Update(conn);
}

void JustInVouchsBE::Insert(db::Connection &conn) {
    Lists l = insertLists(lineColumns());
    if (l.columns.isEmpty()) return;
    // a line without an id of its own is written with its head's, as the procedure would give it
    // (the head was written first): the link is right from the start and no repair is noted
    if (!l.columns.contains(QStringLiteral("id"))) {
        l.columns << QStringLiteral("id");
        // The sub-query brings the one question mark of this column, so its parameter is appended
        // last as well. With an empty cjvcode the parameter is NULL, no head is found and the id
        // is written as NULL.
        l.values << QStringLiteral("(SELECT ID FROM JustInVouch WHERE cJVCode = ?)");
        l.params << bound(ColumnKind::Text, QStringLiteral("cjvcode"), fields_.value(QStringLiteral("cjvcode")));
    }
    AppendBatchSql({QStringLiteral("INSERT INTO JustInVouchs (%1) VALUES (%2)").arg(l.columns.join(u','), l.values.join(u',')),
                    std::move(l.params), {}},
                   conn, false);
    // Insert is called directly and not through Save: under a new line each split is new whatever
    // its mark says, apart from those already removed.
    for (const auto &item : items_)
        if (item->editprop() != QLatin1String("D")) item->Insert(conn);
}

// The line's own fields are written under mark M alone, but its splits are saved without that mark
// too, so a change made just in a split still reaches the table.
void JustInVouchsBE::Update(db::Connection &conn) {
    const QString mark = editprop();
    if (mark == QLatin1String("M")) {
        Lists l = setList(lineColumns());
        if (!l.columns.isEmpty()) {
            l.params << bound(ColumnKind::Number, kAutoId, fields_.value(kAutoId));
            AppendBatchSql({QStringLiteral("UPDATE JustInVouchs SET %1 WHERE AutoID = ?").arg(l.columns.join(u',')), std::move(l.params), {}},
                           conn, false);
        }
    }
    // Save sends lines with these marks elsewhere; the test matters for a direct call, whose
    // splits belong to Insert or Delete.
    if (mark == QLatin1String("A") || mark == QLatin1String("D")) return;
    for (const auto &item : items_) item->Save(conn);
}

void JustInVouchsBE::Delete(db::Connection &conn) {
    const QString key = fields_.value(kAutoId);
    if (key.isEmpty()) return;  // a line added and removed again before any save
    // The splits go before their line, so that none is left pointing at a removed one. Splits
    // without a key skip themselves.
    for (const auto &item : items_) item->Delete(conn);
    AppendBatchSql({QStringLiteral("DELETE FROM JustInVouchs WHERE AutoID = ?"), {bound(ColumnKind::Number, kAutoId, key)}, {}}, conn, false);
}

// ---- head -------------------------------------------------------------------------------------

JustInVouchsBE *JustInVouchBE::addLine(const QString &guid) {
    if (lineIndex_.contains(guid))
        throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.DuplicateField", {guid}));
    // The size before the append is the position the new line will have. The returned pointer
    // stays valid while the vector grows, because each line lives in its own allocation.
    lineIndex_.insert(guid, int(lines_.size()));
    lines_.emplace_back(guid, std::make_unique<JustInVouchsBE>());
    return lines_.back().second.get();
}

// An unknown guid gives null, which the caller has to test. The pointer ends with clearLines.
JustInVouchsBE *JustInVouchBE::line(const QString &guid) const {
    const auto it = lineIndex_.constFind(guid);
    return it == lineIndex_.cend() ? nullptr : lines_[*it].second.get();
}

// Both are emptied together, since the index holds positions in lines_.
void JustInVouchBE::clearLines() {
    lines_.clear();
    lineIndex_.clear();
}

void JustInVouchBE::Save(db::Connection &conn) {
    // Starts with an empty batch, so that statements left from a save that broke off are not sent
    // along. A head without fields then writes nothing, its lines included.
    ResetBatchSql();
    if (fields_.isEmpty()) return;
    if (editprop() == QLatin1String("A")) Insert(conn);
    else Update(conn);
    // Comes after the writes, because it works on the notes they leave.
    ClearItemQuantities(conn);
}

void JustInVouchBE::Insert(db::Connection &conn) {
    // the head adds the make date and bsale itself, so a copied head never names them twice
    Lists l = insertLists(headColumns(), {QStringLiteral("id"), QStringLiteral("dnmaketime"), QStringLiteral("bsale")});
    // Two columns but one parameter: bsale is the literal 0 and the date takes the only added
    // question mark.
    l.columns << QStringLiteral("dnmaketime") << QStringLiteral("bsale");
    l.values << QStringLiteral("?") << QStringLiteral("0");
    l.params << db::dateParam(loginDate());
    AppendBatchSql({QStringLiteral("INSERT INTO JustInVouch (%1) VALUES (%2)").arg(l.columns.join(u','), l.values.join(u',')),
                    std::move(l.params), {}},
                   conn, false);
    // The lines follow the head's statement because their id is looked up from the stored head by
    // its cJVCode.
    for (const auto &[guid, line] : lines_)
        if (line->editprop() != QLatin1String("D")) line->Insert(conn);
    AppendBatchSql(procedureCall(), conn, true);
}

void JustInVouchBE::Update(db::Connection &conn) {
    // The parameters follow the question marks: the head's fields, user, date, time, and the id
    // for WHERE last. zkts is counted up by the database and takes none. The four columns added
    // below must stay out of headColumns, or the statement would name them twice.
    Lists l = setList(headColumns());
    // every write of the head raises its version, so an editor holding the old one is refused
    l.columns << QStringLiteral("cModifier=?") << QStringLiteral("dModifiedDate=?") << QStringLiteral("dModifiedTime=?") << QStringLiteral("zkts=zkts+1");
    l.params << loginUser() << db::dateParam(loginDate())
             << db::dateTimeParam(QDateTime::currentDateTime());
    l.params << bound(ColumnKind::Number, QStringLiteral("id"), fields_.value(QStringLiteral("id")));
    AppendBatchSql({QStringLiteral("UPDATE JustInVouch SET %1 WHERE ID = ?").arg(l.columns.join(u',')), std::move(l.params), {}}, conn, false);
    // Each line chooses by its own mark, so one pass covers added, changed and removed lines.
    for (const auto &[guid, line] : lines_) line->Save(conn);
    AppendBatchSql(procedureCall(), conn, true);
}

void JustInVouchBE::Delete(db::Connection &conn) {
    ResetBatchSql();
    // From the bottom up: splits, then lines, then the head, so that no row outlives the one it
    // belongs to.
    for (const auto &[guid, line] : lines_) line->Delete(conn);
    AppendBatchSql({QStringLiteral("DELETE FROM JustInVouch WHERE ID = ?"),
                    {bound(ColumnKind::Number, QStringLiteral("id"), fields_.value(QStringLiteral("id")))}, {}},
                   conn, false);
    AppendBatchSql(procedureCall(), conn, true);
}

// ---- the tree from the query rows ----------------------------------------------------------------

class EntityRows::HeadSink : public db::DomRowSink {
public:
    explicit HeadSink(EntityRows &owner) : owner_(owner) {}
    void columns(const QStringList &names) override {
        names_.clear();
        for (const QString &n : names) names_ << n.toLower();
    }
    // An exception is kept and not thrown into the running query; take() raises it later. After
    // the first error further rows are ignored. Each cell names its column by number, so a row may
    // bring fewer cells than the query has columns.
    void row(const db::DomCell *cells, int count) override {
        // a second head row adds its names again, which raises
        try {
            if (!owner_.error_)
                for (int i = 0; i < count; ++i)
                    owner_.be_->Fileds().add(names_[cells[i].column], QString::fromUtf8(cells[i].text, qsizetype(cells[i].size)));
        } catch (...) {
            owner_.error_ = std::current_exception();
        }
    }

private:
    EntityRows &owner_;
    QStringList names_;
};

// Lines or items: rows with the same columns present share one layout, and each row's values go
// into one block of text.
class EntityRows::RowSink : public db::DomRowSink {
public:
    // With items false a row becomes a new line; with items true it becomes a split under the line
    // of the same guid.
    RowSink(EntityRows &owner, bool items) : owner_(owner), items_(items) {}
    void columns(const QStringList &names) override {
        names_.clear();
        for (const QString &n : names) names_.push_back(n.toLower());
        // Shapes are keyed by column numbers, which mean other names in another query. recent_
        // points into shapes_ and must be emptied with it.
        shapes_.clear();
        recent_.clear();
    }
    void row(const db::DomCell *cells, int count) override {
        try {
            if (!owner_.error_) add(cells, count);
        } catch (...) {
            owner_.error_ = std::current_exception();
        }
    }

private:
    // guid is a position among the row's cells, not among the query's columns, and is -1 when the
    // row has none.
    struct Shape {
        std::shared_ptr<const FieldLayout> layout;
        int guid = -1;
    };

    // Finds the layout for the columns a row holds. If rows alternate between columns 0, 1, 2 and
    // columns 0, 2, both sets are in recent_ after two rows, and later rows need neither the map
    // nor a new layout.
    Shape &shape(const db::DomCell *cells, int count) {
        // rows take turns among a few shapes (a split with a quantity, one without)
        for (auto *known : recent_) {
            if (known->first.size() != size_t(count)) continue;
            int i = 0;
            while (i < count && known->first[size_t(i)] == cells[i].column) ++i;
            if (i == count) return known->second;
        }
        ids_.clear();
        for (int i = 0; i < count; ++i) ids_.push_back(cells[i].column);
        auto it = shapes_.find(ids_);
        if (it == shapes_.end()) {
            Shape s;
            s.layout = FieldLayout::make(names_, ids_);  // a name twice in one row raises
            s.guid = s.layout->indexOf(QStringLiteral("guid"));
            it = shapes_.emplace(ids_, std::move(s)).first;
        }
        // At most four are kept, newest first. One that drops out stays in shapes_ and is found
        // there again.
        if (recent_.size() == 4) recent_.pop_back();
        recent_.insert(recent_.begin(), &*it);
        return it->second;
    }

    void add(const db::DomCell *cells, int count) {
        const Shape &s = shape(cells, count);
        const size_t n = size_t(count);
        // Summed first so that the block is allocated once at its exact size: the cells "ab" and
        // "c" need 2 * 4 + 3 = 11 bytes, with the ends 2 and 3.
        size_t bytes = 0;
        for (int i = 0; i < count; ++i) bytes += cells[i].size;
        // the ends, then the texts
        QByteArray block(qsizetype(n * sizeof(quint32) + bytes), Qt::Uninitialized);
        char *ends = block.data(), *text = ends + n * sizeof(quint32);
        quint32 at = 0;
        for (int i = 0; i < count; ++i) {
            // An empty cell may come with a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (cells[i].size) std::memcpy(text + at, cells[i].text, cells[i].size);
            at += quint32(cells[i].size);
            std::memcpy(ends + size_t(i) * sizeof(quint32), &at, sizeof at);
        }
        // A view into the row's own memory, valid during this call. A row without a guid counts as
        // having an empty one.
        const std::string_view guid = s.guid >= 0 ? std::string_view(cells[s.guid].text, cells[s.guid].size) : std::string_view();
        Fields *fields;
        if (!items_) {
            // A guid that already has a line throws here, so two lines cannot share one.
            fields = &owner_.be_->addLine(QString::fromUtf8(guid.data(), qsizetype(guid.size())))->Fileds();
        } else {
            // the items come line by line: the line is looked up when the guid changes
            if (!line_ || guid != lastGuid_) {
                const QString key = QString::fromUtf8(guid.data(), qsizetype(guid.size()));
                // The lines must have been read before the items, or their splits find nothing to
                // hang on.
                line_ = owner_.be_->line(key);
                if (!line_) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.ItemWithoutLine", {key}));
                // Copied, because the view ends with the row. It is set after the lookup
                // succeeded, so it matches line_.
                lastGuid_.assign(guid);
            }
            auto item = std::make_unique<Qv_JustInvouchs_ItemBE>();
            fields = &item->Fileds();
            // The pointer in fields stays valid after the move, since the split itself stays where
            // it was allocated.
            line_->Qv_JustInVouchs_Items().push_back(std::move(item));
        }
        fields->assignUtf8(s.layout, std::move(block));
    }

    EntityRows &owner_;
    const bool items_;
    std::vector<QString> names_;
    // Has to be a container whose entries keep their address when others are added, as recent_
    // stores pointers to them.
    std::map<std::vector<int>, Shape> shapes_;
    std::vector<std::pair<const std::vector<int>, Shape> *> recent_;
    std::vector<int> ids_;
    JustInVouchsBE *line_ = nullptr;
    std::string lastGuid_;
};

// The sinks hold a reference to this object, so it must stay at its address for as long as they
// are used.
EntityRows::EntityRows()
    : be_(std::make_unique<JustInVouchBE>()), head_(std::make_unique<HeadSink>(*this)), lines_(std::make_unique<RowSink>(*this, false)),
      items_(std::make_unique<RowSink>(*this, true)) {}

// Defined here because the sink classes are complete in this place, which unique_ptr needs to
// delete them.
EntityRows::~EntityRows() = default;

db::DomRowSink &EntityRows::head() { return *head_; }
db::DomRowSink &EntityRows::lines() { return *lines_; }
db::DomRowSink &EntityRows::items() { return *items_; }

// Raises the first error any of the sinks kept. The tree can be taken once: afterwards be_ is
// null, so no more rows may be fed in.
std::unique_ptr<JustInVouchBE> EntityRows::take() {
    if (error_) std::rethrow_exception(error_);
    return std::move(be_);
}

namespace {

// Every split of the table holding a quantity under a non-default item and a detail that counts
// none loses it. The item and the detail are two independent conditions. First the pairs of a
// non-default item and a non-counting detail that still have a split holding a quantity, each
// pair looked up in the partial index of those splits (usually none is found and nothing is
// written). Joined with the two lists in one update, PostgreSQL read every split holding a
// quantity. PostgreSQL still turns the EXISTS into a join that reads the splits holding a
// quantity once; a scalar sub-query with LIMIT 1 or MIN() is worse: its planner expects many
// matches per pair and scans the table once per pair.
void clearAllItemQuantities(db::Connection &conn) {
    const db::Recordset pairs = db::preparedStatement(conn, QStringLiteral("SELECT b.iFxID, c.iFxDID FROM (SELECT DISTINCT iFxID FROM Kj_FxDef WHERE iFxDefault = 0) b, "
                       "(SELECT DISTINCT iFxDID FROM Kj_FxMapExpDID WHERE bCalQua = 0) c WHERE EXISTS (SELECT 1 FROM Qv_JustInvouchs_Item t "
                       "WHERE t.iItemID = b.iFxID AND t.iItemDetailID = c.iFxDID AND t.iquantity IS NOT NULL)"))->query();
    if (pairs.isEmpty()) return;
    // The pairs are reduced to two lists without repeats: (5,1), (5,2), (7,1) give items 5, 7 and
    // details 1, 2. The update then also covers (7,2), which is right because the two conditions
    // are independent.
    QList<qlonglong> items, details;
    for (const auto &row : pairs.rows()) {
        if (!items.contains(row.value(0).toLongLong())) items << row.value(0).toLongLong();
        if (!details.contains(row.value(1).toLongLong())) details << row.value(1).toLongLong();
    }
    db::Params params;
    // Items before details, in the order of the two IN lists.
    for (qlonglong i : items) params << i;
    for (qlonglong d : details) params << d;
    // each found item with each found detail: every such split is one to clear
    conn.execute(QStringLiteral("UPDATE Qv_JustInvouchs_Item SET iquantity = NULL WHERE iquantity IS NOT NULL AND iItemID IN (%1) AND iItemDetailID IN (%2)")
                     .arg(QStringList(items.size(), QStringLiteral("?")).join(u','), QStringList(details.size(), QStringLiteral("?")).join(u',')),
                 params);
}

} // namespace

void ClearItemQuantities(db::Connection &conn) {
    // The whole table in effect, through the notes the triggers keep of every write that may
    // leave such a split behind: a split written with a quantity the clearing would take, an item
    // turned non-default, a detail that stopped counting (a note of none of them: the whole
    // table). Whether a noted split is cleared is decided now, as the pass over the table would.
    const QString due = QStringLiteral("Qv_JustInvouchs_ItemQtyDue");
    // The order of the columns here is the order of notes.keys and must match the list of names
    // used for the updates below.
    const db::DueNotes notes = db::readNotes(conn, due, {QStringLiteral("iSplitID"), QStringLiteral("iItemID"), QStringLiteral("iItemDetailID")});
    if (notes.isEmpty()) return;
    if (notes.whole) {
        clearAllItemQuantities(conn);
    } else {
        const QString clear = QStringLiteral("UPDATE Qv_JustInvouchs_Item SET iquantity = NULL WHERE iquantity IS NOT NULL AND %2 IN (%1) "
                                             "AND EXISTS (SELECT 1 FROM Kj_FxDef b WHERE b.iFxID = Qv_JustInvouchs_Item.iItemID AND b.iFxDefault = 0) "
                                             "AND EXISTS (SELECT 1 FROM Kj_FxMapExpDID c WHERE c.iFxDID = Qv_JustInvouchs_Item.iItemDetailID AND c.bCalQua = 0)");
        // each note's key names the split, the item or the detail
        const QStringList by = {QStringLiteral("AutoID"), QStringLiteral("iItemID"), QStringLiteral("iItemDetailID")};
        // The text "%1" is put back for %1 so that forEachSlice finds the place for its keys, and
        // just the column name is filled in. For k = 1 the condition becomes "iItemID IN (%1)".
        for (int k = 0; k < by.size(); ++k) db::forEachSlice(conn, clear.arg(QStringLiteral("%1"), by[k]), notes.keys[size_t(k)]);
    }
    // Dropped after the clearing, so that notes are still there for the next save if an update
    // throws.
    db::dropNotes(conn, due, notes);
}

} // namespace itemsway

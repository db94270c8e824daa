/*
 * Builds the data and SQL text behind two voucher windows, leaving display to the caller. For
 * digest fields, captions offered to the user are turned back into column names when saved and
 * into captions again when loaded, so both directions rely on the same field lists and the same
 * "[Zk" marker. For the find dialog, list entries carry a type code in parentheses plus a display
 * name, and the condition builder later reads both parts back out of that text. The look-up
 * functions return statements with their values in placeholder order, and the lock request turns
 * ticked entries into numbered groups. Little is shared between calls beyond constant tables and
 * the message service, which supplies the wording.
 */
#include "vouchers/VoucherFind.h"

#include "common/modRights.h"
#include "db/DbError.h"
#include "messages/MessageService.h"

#include <QHash>

#include <algorithm>

namespace ledgerwick::vfind {

namespace {

messages::MessageService &msg() { return messages::MessageService::instance(); }
// Literals with Chinese text must go through UTF-8 decoding; fromLatin1, used elsewhere for codes
// and column names, would turn each of their bytes into a separate character.
QString S(const char *t) { return QString::fromUtf8(t); }

// ---- digest catalogue ---------------------------------------------------------------------------

struct Field {
    // Message catalogue key of the field's caption. Saving compares captions with this key's
    // texts, and loading uses it to fetch the caption again.
    const char *key;
    const char *nameA;  // groups A and C
    const char *nameB;  // group B
};
// List order matters twice: OfferedKeys returns the keys in this order, and SaveDigestFields takes
// the first field whose text matches. The list is a function static, so pointers to its elements
// stay valid between calls.
const QList<Field> &generalList() {
    static const QList<Field> l = {
        {"Y6.Qv.DORVEL.00161", "cvouchname", "cVouchname"}, {"Y6.Qv.DORVEL.01454", "dVouDate", "dVouDate"},
        {"Y6.Qv.DORVEL.00162", "cVouCode", "cVouCode"},     {"Y6.Qv.DORVEL.01458", "cBusType", "cBusType"},
        {"Y6.Qv.DORVEL.00165", "cRdName", "cRdName"},       {"Y6.Qv.DORVEL.00163", "cWhName", "cWhName"},
        {"Y6.Qv.DORVEL.00267", "cDepName", "cDepName"},     {"Y6.Qv.DORVEL.01466", "cPersonName", "cPersonName"},
        {"Y6.Qv.DORVEL.01468", "cCusName", "cCusName"},     {"Y6.Qv.DORVEL.01032", "cvenname", "cVenName"},
        {"Y6.Qv.DORVEL.01472", "cMemo", "cMemo"}};
    return l;
}
const QList<Field> &reserveList() {
    static const QList<Field> l = {
        {"Y6.Qv.DORVEL.00161", "cvouchname", "cvouchname"}, {"Y6.Qv.DORVEL.01454", "dDate", "dDate"},
        {"Y6.Qv.DORVEL.00162", "cDecCode", "cDecCode"},     {"Y6.Qv.DORVEL.00267", "cDepName", "cDepName"},
        {"Y6.Qv.DORVEL.02670", "cpersoncode", "cpersoncode"}, {"Y6.Qv.DORVEL.02831", "cMaker", "cMaker"},
        {"Y6.Qv.DORVEL.02832", "cVeriPerson", "cVeriPerson"}, {"Y6.Qv.DORVEL.02833", "dVeriDate", "dVeriDate"}};
    return l;
}

// A group picks the field list and the column spelling: A uses the general list with nameA, B the
// general list with nameB, C the reserve list with nameA. None means that no field can be stored
// for the type.
enum class Group { None, A, B, C };
// Each code that DigestDocTypes can offer has a group here. A type added there needs an entry here
// too, because SaveDigestFields writes no rows for a code in group None.
Group groupOf(const QString &code) {
    static const QStringList a = {"01", "32", "08", "09", "10", "11", "12", "20", "21", "24",
                                  "30", "05", "25", "26", "66", "70", "Yk", "63"};
    if (a.contains(code)) return Group::A;
    if (code == QLatin1String("13") || code == QLatin1String("14") || code == QLatin1String("15")) return Group::B;
    if (code == QLatin1String("47")) return Group::C;
    return Group::None;
}

// Languages in which a caption is recognised on saving, besides the saving user's own.
const QStringList kLanguages = {QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("en-US")};

// Start of the tag that carries a user-defined item's number inside a caption, as in "[Zk12]". It
// is also written to Qv_MemoSet, so a changed marker would leave stored descriptions unrecognised.
const QString kMarker = QStringLiteral("[Zk");

} // namespace

// Codes must stay in step with groupOf. Most captions come from catalogue keys through key; grp
// instead looks up a term of the Qv.VchType group, using the Chinese wording itself as the term.
QList<DocTypeRow> DigestDocTypes(bool commercial, bool assmble, bool trans) {
    QList<DocTypeRow> out;
    const auto key = [&](const char *code, const char *k) { out.append({QString::fromLatin1(code), msg().GetText(QString::fromLatin1(k))}); };
    const auto grp = [&](const char *code, const char *dflt) {
        out.append({QString::fromLatin1(code), msg().GetGroupText(QStringLiteral("Qv.VchType"), S(dflt), S(dflt))});
    };
    key("01", "Y6.Qv.DORVEL.01434");
    key("32", "Y6.Qv.DORVEL.01435");
    key("08", "Y6.Qv.DORVEL.01436");
    key("09", "Y6.Qv.DORVEL.01437");
    if (!commercial) {
        key("10", "Y6.Qv.DORVEL.01438");
        key("11", "Y6.Qv.DORVEL.01439");
    }
    if (assmble) {
        key("13", "Y6.Qv.DORVEL.01440");
        key("14", "Y6.Qv.DORVEL.01441");
    }
    if (trans) key("15", "Y6.Qv.DORVEL.01442");
    key("12", "Y6.Qv.DORVEL.01443");
    key("20", "Y6.Qv.DORVEL.01444");
    key("21", "Y6.Qv.DORVEL.01445");
    key("24", "Y6.Qv.DORVEL.01446");
    key("30", "Y6.Qv.DORVEL.01447");
    key("05", "Y6.Qv.DORVEL.00057");
    key("25", "Y6.Qv.DORVEL.01449");
    key("26", "Y6.Qv.DORVEL.01960");
    grp("66", "发出商品贷方调整单");
    grp("70", "采购代管挂账确认单");
    grp("Yk", "出口发票");
    grp("63", "出口退税");
    key("47", "Y6.Qv.DORVEL.02812");
    return out;
}

// Any code other than "47" gets the general list, including the codes of group B, since the two
// spellings of a column share one caption key.
QStringList OfferedKeys(const QString &code) {
    QStringList keys;
    for (const Field &f : code == QLatin1String("47") ? reserveList() : generalList()) keys << QString::fromLatin1(f.key);
    return keys;
}

// Converts UserDef ids to item numbers: 1 to 10 stay as they are and 36 to 41 become 11 to 16, so
// id 36 gives item 11. UserItemId performs the reverse step.
QList<UserItem> HeadUserItems(db::Connection &c) {
    QList<std::pair<int, UserItem>> found;
    const db::Recordset rs = c.query(QStringLiteral("SELECT cID, cItemName FROM UserDef WHERE cClass = ? AND cItemName IS NOT NULL"),
                                     {S("单据头")});
    for (const auto &r : rs.rows()) {
        bool ok = false;
        const int id = r.value(0).toString().trimmed().toInt(&ok);
        // The id is read as text; one that is not a number is skipped rather than taken as 0.
        if (!ok) continue;
        int n = 0;
        if (id >= 1 && id <= 10) n = id;
        else if (id >= 36 && id <= 41) n = id - 25;
        else continue;
        found.append({id, UserItem{n, r.value(1).toString()}});
    }
    // Sorted by the converted id, so the order is numeric whatever spelling the column holds.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<UserItem> out;
    for (const auto &f : found) out << f.second;
    return out;
}

// Item 3 named "Colour" becomes "Colour", 40 blanks and "[Zk3]". SaveDigestFields reads the number
// back from the tag, and LoadDigestFields rebuilds this same layout.
QString UserItemText(const UserItem &item) {
    return item.name + QString(40, QLatin1Char(' ')) + kMarker + QString::number(item.number) + QLatin1Char(']');
}

// Works out all rows first and opens the transaction afterwards, so the caption look-ups are
// finished before the old rows are deleted. A code in group None, or a list without a usable
// caption, still has its old rows removed and ends up with none.
void SaveDigestFields(db::Connection &c, const QString &code, const QStringList &captions, const QString &lang) {
    const Group g = groupOf(code);
    QStringList values;
    db::Params params;
    if (g != Group::None) {
        const QList<Field> &fields = g == Group::C ? reserveList() : generalList();
        QList<const Field *> order;
        // Pointers into the static list are reordered, not the list itself, which other callers
        // read in its own order.
        for (const Field &f : fields) order << &f;
        // the reserve list matches the person code first
        if (g == Group::C) std::stable_partition(order.begin(), order.end(), [](const Field *f) { return QByteArray(f->key).endsWith("02670"); });
        // The stored position is the caption's index plus one, and a dropped caption leaves a gap:
        // if the second of three is unknown, positions 1 and 3 are written. Loading needs just the
        // order, so gaps do no harm.
        for (int i = 0; i < captions.size(); ++i) {
            const QString &caption = captions[i];
            QString name, desc;
            // The last marker counts, so a "[Zk" inside the item's own name does not cut the name
            // short here.
            const qsizetype at = caption.lastIndexOf(kMarker);
            if (at >= 0 && caption.endsWith(QLatin1Char(']'))) {
                // Takes what lies between the marker and the closing bracket. For "X[Zk12]" the
                // marker is at 1 and the size is 7, so the length is 7 - 1 - 3 - 1 = 2 and the
                // number is "12", giving the column cDefine12.
                const QString number = caption.mid(at + kMarker.size(), caption.size() - at - kMarker.size() - 1);
                name = QStringLiteral("cDefine") + number;
                // Stores the name, two blanks and the tag in place of the 40 blanks of the list
                // text; loading widens the gap again.
                desc = caption.left(at).trimmed() + QStringLiteral("  ") + caption.mid(at);
            } else {
                for (const Field *f : order) {
                    const QString key = QString::fromLatin1(f->key);
                    // The caption may have been produced in another language than lang, so the
                    // field's text in each known language is accepted. The description is then
                    // stored in lang, whichever text matched.
                    bool same = msg().GetTextByLang(key, lang) == caption;
                    for (const QString &l : kLanguages) same = same || msg().GetTextByLang(key, l) == caption;
                    if (!same) continue;
                    name = QString::fromLatin1(g == Group::B ? f->nameB : f->nameA);
                    desc = msg().GetTextByLang(key, lang);
                    // The first match wins, which is why the order of the candidates matters when
                    // two fields share a caption.
                    break;
                }
                if (name.isEmpty()) continue;  // a caption of no field of the type
            }
            values << QStringLiteral("(?, ?, ?, ?)");
            // Four values per row, in the column order of the INSERT below. Both lists must grow
            // together, since a single statement inserts the rows.
            params << code << name << QString::number(i + 1) << desc;
        }
    }
    // Delete and insert belong to one transaction, and commit is reached only after both have
    // succeeded; otherwise a failed insert could cost the type its former selection.
    db::Transaction tx(c);
    c.execute(QStringLiteral("DELETE FROM Qv_MemoSet WHERE cVouchType = ?"), {code});
    if (!values.isEmpty())
        c.execute(QStringLiteral("INSERT INTO Qv_MemoSet (cVouchType, cFieldName, cFieldOrder, cFieldDesc) VALUES ") +
                      values.join(QStringLiteral(", ")),
                  params);
    tx.commit();
}

QStringList LoadDigestFields(db::Connection &c, const QString &code) {
    // Maps column names back to caption keys over both lists and both spellings. The hash is
    // case-sensitive, so "cvenname" and "cVenName" each need an entry. Names found in both lists
    // lead to the same key, so the document type is not needed here.
    static const QHash<QString, QString> keyOf = [] {
        QHash<QString, QString> h;
        for (const QList<Field> *l : {&generalList(), &reserveList()})
            for (const Field &f : *l) {
                h.insert(QString::fromLatin1(f.nameA), QString::fromLatin1(f.key));
                h.insert(QString::fromLatin1(f.nameB), QString::fromLatin1(f.key));
            }
        return h;
    }();
    QStringList out;
    // positions are text: 10 follows 9 by number, not by spelling
    const db::Recordset rs = c.query(QStringLiteral("SELECT cFieldName, cFieldDesc FROM Qv_MemoSet WHERE cVouchType = ? "
                                                    "ORDER BY CAST(cFieldOrder AS INTEGER), cFieldOrder"),
                                     {code});
    for (const auto &r : rs.rows()) {
        const QString name = r.value(0).toString();
        const QString desc = r.value(1).toString();
        const qsizetype at = desc.indexOf(kMarker);
        // Tested before the name, because the cDefine columns are in neither field list. The
        // result has the layout of UserItemText again: stored "Colour  [Zk3]" comes back with 40
        // blanks.
        if (at >= 0) {
            out << desc.left(at).trimmed() + QString(40, QLatin1Char(' ')) + desc.mid(at);
        } else if (keyOf.contains(name)) {
            // A known field is shown with the catalogue's text rather than the stored description,
            // which was written in the language of the saving user.
            out << msg().GetText(keyOf.value(name));
        } else {
            // A name outside both lists falls back to its stored description, or to the bare
            // column name if that is empty.
            out << (desc.isEmpty() ? name : desc);
        }
    }
    return out;
}

// ---- the find dialog's list ---------------------------------------------------------------------

QList<ListEntry> DocTypeEntries(bool industrial, bool assmble, bool trans) {
    struct E {
        const char *code;
        const char *key;
        int when;  // 0 always, 1 industrial, 2 assembly, 3 conversion
    };
    // Codes repeat, so the wording is part of an entry's identity: "26" stands for four kinds of
    // invoice. BuildConditions searches these wordings for terms such as 直运 or 暂估, so rewording an
    // entry can change the SQL it produces.
    static const QList<E> table = {
        {"01", "采购入库单(暂估记账)", 0}, {"01", "采购入库单(报销记账)", 0}, {"70", "代管挂账确认单(暂估记账)", 0},
        {"70", "代管挂账确认单(报销记账)", 0}, {"10", "产成品入库单", 1}, {"08", "其他入库单", 0},
        {"26", "销售专用发票", 0}, {"27", "销售普通发票", 0}, {"28", "销售调拨单", 0}, {"29", "销售日报", 0},
        {"32", "销售出库单", 0}, {"11", "材料出库单", 1}, {"09", "其他出库单", 0}, {"20", "入库调整单", 0},
        {"22", "价格调整单", 0}, {"13", "组装单", 2}, {"14", "拆卸单", 2}, {"15", "形态转换单", 3}, {"12", "调拨单", 0},
        {"05", "分期收款发出商品发货单", 0}, {"06", "委托代销发出商品发货单", 0}, {"26", "分期收款发出商品专用发票", 0},
        {"26", "委托代销发出商品专用发票", 0}, {"27", "分期收款发出商品普通发票", 0}, {"27", "委托代销发出商品普通发票", 0},
        {"66", "分期收款发出商品贷方调整单", 0}, {"66", "委托代销发出商品贷方调整单", 0}, {"25", "直运采购发票", 0},
        {"26", "直运销售发票", 0}, {"Yk26", "出口发票", 0}, {"Yk26", "直运出口发票", 0}, {"Yk63", "出口退税", 0},
        {"11", "假退料单", 1}, {"61", "假退料单生成的回冲单", 1}};
    QList<ListEntry> out;
    for (const E &e : table) {
        if ((e.when == 1 && !industrial) || (e.when == 2 && !assmble) || (e.when == 3 && !trans)) continue;
        const QString key = S(e.key);
        // The wording is looked up on each call, while the static table holds just the Chinese
        // keys. The code must come first in parentheses, as GetBillCode, ShortCode and entryKey
        // cut the text at these places.
        out.append({QLatin1Char('(') + QString::fromLatin1(e.code) + QLatin1Char(')') +
                        msg().GetGroupText(QStringLiteral("Qv.BillforVch"), key, key),
                    0, false});
    }
    return out;
}

// For month 3 the entries are "3" with the long word and item data 0, and "3", two blanks and the
// short word with item data 3. BuildConditions reads the item data, not the text. A first month
// after the last gives an empty list.
QList<ListEntry> MonthEntries(int first, int last) {
    QList<ListEntry> out;
    const QString longWord = msg().GetGroupText(QStringLiteral("Qv.Term"), S("月份"), S("月份"));
    const QString shortWord = msg().GetGroupText(QStringLiteral("Qv.Term"), S("月"), S("月"));
    for (int m = first; m <= last; ++m) {
        out.append({QString::number(m) + longWord, 0, false});
        out.append({QString::number(m) + QStringLiteral("  ") + shortWord, m, false});
    }
    return out;
}

// Returns codes of any length: "(Yk26)…" gives "Yk26", where ShortCode gives "Yk". Conditions need
// the full code; the lock rows use the short one.
QString GetBillCode(const QString &text) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0) return {};
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0) return {};
    return text.mid(open + 1, close - open - 1);
}

// Expects the parenthesis at index 0 and does not look for it.
QString ShortCode(const QString &text) { return text.mid(1, 2); }

bool IsPartnerType(const QString &c) {
    return c == QLatin1String("12") || c == QLatin1String("13") || c == QLatin1String("14") || c == QLatin1String("15");
}

namespace {

// The key wording of an entry's display name: the name after the first ")", so that the
// four-character codes read their name too.
QString entryKey(const QString &text) {
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    // Cutting at the first ")" removes the code but keeps a parenthesised ending such as "(暂估记账)",
    // which BuildConditions needs. Without a ")" four characters are dropped, the width of a code
    // like "(01)".
    return msg().GroupEntry(QStringLiteral("Qv.BillforVch"), close < 0 ? text.mid(4) : text.mid(close + 1));
}

// Fragments are alternatives: several ticked entries widen the selection.
void append(QString &cond, const QString &fragment) {
    if (!cond.isEmpty()) cond += QStringLiteral(" or ");
    cond += fragment;
}

// The parentheses hold the "or" chain together when the text is combined with AND. An empty
// condition stays empty, because "()" is not valid SQL.
QString wrap(const QString &cond) { return cond.isEmpty() ? cond : QLatin1Char('(') + cond + QLatin1Char(')'); }

} // namespace

// Fills two texts in one pass. vouType receives a fragment from each ticked entry; in the
// document-type layout enVouType receives one just for codes 26 to 29 and 66, so it can stay empty
// while vouType is filled. With nothing ticked, the result keeps its defaults and billSel stays
// false.
Conditions BuildConditions(const QList<ListEntry> &entries, bool selectPz) {
    Conditions out;
    const bool any = std::any_of(entries.cbegin(), entries.cend(), [](const ListEntry &e) { return e.ticked; });
    if (!any) return out;
    QString w, en;
    const QString head = S("(cVouType= N'");
    const QString fq = S("分期收款发出商品"), wt = S("委托代销发出商品"), zy = S("直运");
    if (!selectPz) out.billSel = true;
    for (const ListEntry &e : entries) {
        if (!e.ticked) continue;
        // Month entries have no type code, so the rest of the loop is skipped. Ticking the item
        // data 3 and 4 gives "( iMonth=3 or  iMonth=4)" and the same with iperiod.
        if (selectPz) {
            append(w, QStringLiteral(" iMonth=") + QString::number(e.itemData));
            append(en, QStringLiteral(" iperiod=") + QString::number(e.itemData));
            continue;
        }
        const QString code = GetBillCode(e.text);
        const QString key = entryKey(e.text);
        // The choice is made on the key wording, not on the displayed text, so it also works when
        // the list is shown in another language.
        const bool isFq = key.contains(fq), isWt = key.contains(wt);
        // the goods-shipped condition
        const QString enFq = head + code + S("' and Left(isnull(cbustype,N''), 2) = N'分期' and imonth <> 0)");
        const QString enWt = head + code + S("' and Left(isnull(cbustype,N''), 2)= N'委托' and imonth <> 0)");
        const QString enPlain = head + code + S("' and isnull(cbustype,N'')= N'普通销售' and imonth <> 0)");
        // The three variants differ in business type. The first two compare its first two
        // characters, so 分期 also covers 分期收款; an entry with neither wording takes 普通销售.
        if (code == QLatin1String("26") || code == QLatin1String("27")) append(en, isFq ? enFq : isWt ? enWt : enPlain);
        else if (code == QLatin1String("28") || code == QLatin1String("29")) append(en, head + code + S("' and imonth <> 0)"));
        else if (code == QLatin1String("66"))
            append(en, isFq ? head + code + S("' and isnull(cbustype,N'') in (N'分期',N'分期收款',N'普通销售') and imonth <> 0)")
                            : isWt ? enWt : enPlain);
        // the document-type condition
        if (code == QLatin1String("05")) {
            if (isFq) append(w, head + code + S("' and cbustype in ( N'分期收款',N'分期',N'普通销售') and imonth <> 0)"));
            else if (isWt) append(w, head + code + S("' and cbustype= N'委托' and imonth <> 0)"));
            else append(w, head + code + QStringLiteral("')"));
        } else if (code == QLatin1String("25")) {
            if (key.contains(zy)) append(w, S("(cVouType Like N'") + code + S("%' and cbustype= N'直运采购' and imonth <> 0)"));
            else append(w, head + code + QStringLiteral("')"));
        } else if (code == QLatin1String("26")) {
            // The business type of these two entries is expressed in the goods-shipped condition
            // above; here they add a fixed fragment.
            if (isFq || isWt) append(w, S("(cVouType= N'Vx') "));
            else if (key.contains(zy)) append(w, S("(cVouType in ( N'26',N'27') and cbustype= N'直运销售' and imonth <> 0 )"));
            else append(w, head + code + S("' and cbustype <> N'直运销售' ) "));
        } else if (code == QLatin1String("Yk26")) {
            if (key.contains(zy)) append(w, S("(cVouType in ( N'Yk26',N'Yk27') and cbustype= N'直运销售' and imonth <> 0 )"));
            else append(w, S("(cVouType In ( N'Yk26',N'Yk27') and cbustype <> N'直运销售' ) "));
        } else if (code == QLatin1String("32")) {
            append(w, S("(cVouType In (N'32', N'3201') and cbustype <> N'直运销售')"));
        } else if (code == QLatin1String("27") || code == QLatin1String("09") || code == QLatin1String("28") ||
                   code == QLatin1String("29")) {
            // The flags record which kinds of 27 were ticked: 销售普通发票 sets saleInv27, the 分期收款 and
            // 委托代销 entries set shipInv27. Both are set if both kinds are ticked, since the flags
            // are never reset in the loop.
            if (code == QLatin1String("27")) {
                if (isWt && !isFq) out.shipInv27 = true;
                else if (!isFq) out.saleInv27 = true;
            }
            if (isWt || isFq) {
                append(w, head + code + S("' and not iOutCost is null and imonth <> 0 and not cbustype in (N'分期收款',N'委托',N'直运销售') )"));
                out.shipInv27 = true;
            } else {
                append(w, head + code + S("'  and cbustype <> N'直运销售' )"));
            }
        } else if (code == QLatin1String("01") || code == QLatin1String("30") || code == QLatin1String("70")) {
            // Entries of the same code are told apart by 暂估: "(01)采购入库单(暂估记账)" asks for bFlag=1,
            // while the 报销记账 entry asks for any other value.
            append(w, head + code + (key.contains(S("暂估")) ? QStringLiteral("' and bFlag=1)") : QStringLiteral("' and bFlag<>1)")));
        } else if (code == QLatin1String("20")) {
            // Takes adjustments with at least one non-zero amount; NULL counts as zero.
            append(w, head + code + QStringLiteral("' and (isnull(iAInPrice,0)<>0 or isnull(iDebitDifCost,0)<>0 or isnull(iCreditDifCost,0)<>0))"));
        } else if (IsPartnerType(code)) {
            // These types are looked up as pairs of 08 and 09 documents whose business type begins
            // with the word: code 14 selects both sides with 拆卸. The keys must match the codes of
            // IsPartnerType, or the word would be empty.
            static const QHash<QString, QString> word = {{"12", S("调拨")}, {"13", S("组装")}, {"14", S("拆卸")}, {"15", S("转换")}};
            const QString b = word.value(code);
            append(w, S(" (cVouType= N'08' and left(cBusType,2)= N'") + b + S("' ) or  (cvoutype= N'09' and left(cBusType,2)= N'") + b +
                          S("') "));
        } else if (code == QLatin1String("11")) {
            append(w, head + code + (key.contains(S("假退料")) ? S("' and cbustype= N'假退料' )") : S("' and cbustype<> N'假退料' )")));
        } else {
            // Remaining codes are compared by type alone. Both 66 entries give the same fragment
            // here and differ only in enVouType.
            append(w, head + code + QStringLiteral("')"));
        }
    }
    out.vouType = wrap(w);
    out.enVouType = wrap(en);
    return out;
}

// ---- look-ups -----------------------------------------------------------------------------------

LookupQuery BuildLookup(LookupKind kind, const QString &typed, const QString &classText) {
    // Placeholders are positional, so each branch must add values to q.params in the order in
    // which their "?" appear in q.list.
    LookupQuery q;
    const QString t = typed.trimmed();
    // code-or-name filter over the columns, the typed text bound once per column
    const auto filter = [&](const QStringList &cols, const QString &text, QString &sql) {
        QStringList parts;
        for (const QString &col : cols) {
            parts << db::likeCondition(col);
            q.params << db::likeContains(text);
        }
        sql += QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    // Assembles the statement for plain code-and-name tables. Blank typed text leaves the filter
    // out, but the rights condition still applies. The filter is added before the rights, both to
    // the WHERE parts and to the parameters, to keep them aligned.
    const auto simple = [&](const QString &select, const QString &code, const QString &name, const QString &order,
                            const char *caption, const QString &rightsField, const QString &rightsKind) {
        q.list = select;
        QStringList where;
        if (!t.isEmpty()) {
            QString f;
            filter({code, name}, t, f);
            where << f;
        }
        // Kinds that pass an empty rights field are listed without a rights condition. An empty
        // condition from GetRightWhere is left out too, so that no dangling AND arises.
        if (!rightsField.isEmpty()) {
            const SqlCondition r = GetRightWhere(rightsField, rightsKind, true);
            if (!r.sql.isEmpty()) {
                where << r.sql;
                q.params << r.values;
            }
        }
        if (!where.isEmpty()) q.list += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        q.list += QStringLiteral(" ORDER BY ") + order;
        if (caption) q.captionKey = QString::fromLatin1(caption);
    };
    switch (kind) {
    case LookupKind::Department:
        simple(S("SELECT cDepCode AS 部门编码, cDepName AS 部门名称 FROM Department"), "cDepCode", "cDepName", "cDepCode", nullptr,
               "Department.cDepCode", S("部门"));
        q.archive = QStringLiteral("Department");
        // Must repeat the alias of the SELECT exactly, since the result column carries that name.
        // The same holds for the other kinds with aliased columns.
        q.codeColumn = S("部门编码");
        q.nameColumn = S("部门名称");
        break;
    case LookupKind::Warehouse:
        simple(S("SELECT cWhCode AS 仓库编码, cWhName AS 仓库名称 FROM Warehouse"), "cWhCode", "cWhName", "cWhCode",
               "Y6.Qv.DORVEL.00491", "Warehouse.cWhCode", S("仓库"));
        q.codeColumn = S("仓库编码");
        q.nameColumn = S("仓库名称");
        break;
    case LookupKind::RdStyle:
        simple(S("SELECT cRdCode AS 收发类别编码, cRdName AS 收发类别名称 FROM Rd_Style"), "cRdCode", "cRdName", "cRdCode",
               "Y6.Qv.DORVEL.00902", {}, {});
        q.codeColumn = S("收发类别编码");
        q.nameColumn = S("收发类别名称");
        break;
    case LookupKind::InvClass:
        simple(S("SELECT cInvCCode AS 存货大类编码, cInvCName AS 存货大类名称 FROM InventoryClass"), "cInvCCode", "cInvCName",
               "cInvCCode", "Y6.Qv.DORVEL.01816", {}, {});
        q.codeColumn = S("存货大类编码");
        q.nameColumn = S("存货大类名称");
        break;
    case LookupKind::VenClass:
        simple(S("SELECT cVCCode AS 供应商分类编码, cVCName AS 供应商分类名称 FROM VendorClass"), "cVCCode", "cVCName", "cVCCode",
               "Y6.Qv.DORVEL.02397", {}, {});
        q.codeColumn = S("供应商分类编码");
        q.nameColumn = S("供应商分类名称");
        break;
    case LookupKind::CusClass:
        simple(S("SELECT cCCCode AS 客户分类编码, cCCName AS 客户分类名称 FROM CustomerClass"), "cCCCode", "cCCName", "cCCCode",
               "Y6.Qv.DORVEL.05889", {}, {});
        q.codeColumn = S("客户分类编码");
        q.nameColumn = S("客户分类名称");
        break;
    case LookupKind::SaleType:
        // the typed text as it stands, blanks included
        q.list = S("SELECT cSTCode AS 销售类型编码, cSTName AS 销售类型名称, cRdCode AS 收发类别 FROM SaleType WHERE ");
        // The statement already ends in WHERE, so the filter is added even when nothing was typed;
        // leaving it out would break the SQL.
        filter({QStringLiteral("cSTCode"), QStringLiteral("cSTName")}, typed, q.list);
        q.list += QStringLiteral(" ORDER BY cSTCode");
        q.captionKey = QStringLiteral("Y6.Qv.DORVEL.05904");
        q.codeColumn = S("销售类型编码");
        q.nameColumn = S("销售类型名称");
        break;
    case LookupKind::Accounter:
        // An accounter has no separate code and name, so nameColumn stays empty. The fixed IS NOT
        // NULL condition lets the typed filter follow with AND.
        q.list = S("SELECT DISTINCT cAccounter AS 记账人 FROM Qv_Subsidiary WHERE cAccounter IS NOT NULL");
        if (!t.isEmpty()) {
            q.list += QStringLiteral(" AND ");
            filter({QStringLiteral("cAccounter")}, t, q.list);
        }
        q.list += QStringLiteral(" ORDER BY cAccounter");
        q.captionKey = QStringLiteral("Y6.Qv.DORVEL.01115");
        q.codeColumn = S("记账人");
        break;
    case LookupKind::Customer:
    case LookupKind::Vendor: {
        const bool cus = kind == LookupKind::Customer;
        q.list = cus ? QStringLiteral("SELECT * FROM Customer WHERE ") : QStringLiteral("SELECT * FROM Vendor WHERE ");
        // The class value is bound before the typed text because its "?" comes first. The match is
        // exact, unlike the prefix match in PartnerInClass.
        if (!classText.isEmpty()) {
            q.list += cus ? QStringLiteral("cCCCode = ? AND ") : QStringLiteral("cVCCode = ? AND ");
            q.params << classText;
        }
        filter(cus ? QStringList{"cCusCode", "cCusAbbName", "cCusName"} : QStringList{"cVenCode", "cVenAbbName", "cVenName"}, typed,
               q.list);
        q.list += cus ? QStringLiteral(" ORDER BY cCusCode") : QStringLiteral(" ORDER BY cVenCode");
        // Has no placeholders; q.params belongs to the list statement alone.
        q.tree = cus ? QStringLiteral("SELECT cCCCode, cCCName FROM CustomerClass ORDER BY cCCCode")
                     : QStringLiteral("SELECT cVCCode, cVCName FROM VendorClass ORDER BY cVCCode");
        q.archive = cus ? QStringLiteral("Customer") : QStringLiteral("Vendor");
        q.codeColumn = cus ? QStringLiteral("cCusCode") : QStringLiteral("cVenCode");
        q.nameColumn = cus ? QStringLiteral("cCusAbbName") : QStringLiteral("cVenAbbName");
        break;
    }
    }
    return q;
}

// Item 3 gives "03", 10 gives "10", 11 gives "36" and 16 gives "41", the reverse of the mapping in
// HeadUserItems.
QString UserItemId(int n) { return n <= 10 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n + 25); }

LookupQuery UserItemLookup(int n) {
    LookupQuery q;
    q.list = QStringLiteral("SELECT cValue, cAlias FROM UserDefine WHERE cID = ? ORDER BY cValue");
    // Bound as text, because the leading zero of an id such as "03" is part of the value.
    q.params << UserItemId(n);
    q.captionKey = QStringLiteral("Y6.Qv.DORVEL.05872");
    q.codeColumn = QStringLiteral("cValue");
    return q;
}

bool PartnerInClass(db::Connection &c, bool customer, const QString &classText, const QString &partner) {
    // The class text is a prefix: "01" also accepts a partner of class "0102". The doubled
    // backslash in the literal reaches SQL as a single escape character.
    const QString sql = customer ? QStringLiteral("SELECT COUNT(*) FROM Customer WHERE cCCCode LIKE ? ESCAPE '\\' AND cCusCode = ?")
                                 : QStringLiteral("SELECT COUNT(*) FROM Vendor WHERE cVCCode LIKE ? ESCAPE '\\' AND cVenCode = ?");
    // Starts as false and is set inside the savepoint call, so a query that fails before the
    // assignment leaves the answer at no.
    bool found = false;
    c.tryInSavepoint([&] { found = c.scalar(sql, {db::likeStartsWith(classText), partner}).toInt() > 0; });
    return found;
}

// code and name are written only when a row is found; on false they keep what the caller had in
// them.
bool CheckArchiveCodeName(db::Connection &c, const QString &kind, const QString &text, const QString &accounter, QString &code,
                          QString &name) {
    struct Archive {
        const char *table;
        const char *code;
        const char *name;
        const char *abbr;
    };
    // the only tables the check may name
    static const QHash<QString, Archive> archives = {
        {"DEPARTMENT", {"Department", "cDepCode", "cDepName", nullptr}},
        {"RD_STYLE", {"Rd_Style", "cRdCode", "cRdName", nullptr}},
        {"WAREHOUSE", {"Warehouse", "cWhCode", "cWhName", nullptr}},
        {"INVENTORYCLASS", {"InventoryClass", "cInvCCode", "cInvCName", nullptr}},
        {"CUSTOMER", {"Customer", "cCusCode", "cCusName", "cCusAbbName"}},
        {"CUSTOMERCLASS", {"CustomerClass", "cCCCode", "cCCName", nullptr}},
        {"VENDOR", {"Vendor", "cVenCode", "cVenName", "cVenAbbName"}},
        {"VENDORCLASS", {"VendorClass", "cVCCode", "cVCName", nullptr}},
        {"SALETYPE", {"SaleType", "cSTCode", "cSTName", nullptr}}};
    const QString k = kind.toUpper();
    QString sql;
    db::Params params;
    if (k == QLatin1String("ACCOUNTER")) {
        // Selects the column twice so that the shared reading code below finds a code and a name.
        // The text argument is not used for this kind.
        sql = QStringLiteral("SELECT cAccounter, cAccounter FROM Qv_Subsidiary WHERE cAccounter = ? LIMIT 1");
        params << accounter;
    } else {
        const auto it = archives.constFind(k);
        if (it == archives.cend()) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no archive ") + kind);
        const Archive &a = *it;
        // Table and column names cannot be bound as parameters, so they come from the fixed table
        // above, while the text compared with them is bound.
        sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ? OR %2 = ?").arg(QLatin1String(a.code), QLatin1String(a.name), QLatin1String(a.table));
        params << text << text;
        // Customers and vendors can also be found by their short name, which needs a third
        // placeholder and a third value.
        if (a.abbr) {
            sql += QStringLiteral(" OR %1 = ?").arg(QLatin1String(a.abbr));
            params << text;
        }
        // The text may be one entry's code and another's name; the row with the lowest code wins.
        // If "20" is a code and also the name of entry 10, entry 10 is returned.
        sql += QStringLiteral(" ORDER BY %1 LIMIT 1").arg(QLatin1String(a.code));
    }
    const db::Recordset rs = c.query(sql, params);
    if (rs.rows().isEmpty()) return false;
    code = rs.rows().first().value(0).toString();
    name = rs.rows().first().value(1).toString();
    return true;
}

// ---- the lock request ---------------------------------------------------------------------------

QList<pzsel::MutexRow> FindMutexRows(const QList<ListEntry> &entries, const QString &whText) {
    const auto &paired = pzsel::PartnerBusinessTypes();
    // the warehouse as the workbench stores it: trimmed codes joined by ",", or "*"
    QStringList whCodes;
    // " 01, ,02 " becomes "01" and "02"; blank text leaves the list empty.
    for (const QString &w : whText.split(QLatin1Char(',')))
        if (!w.trimmed().isEmpty()) whCodes << w.trimmed();
    const int n = static_cast<int>(entries.size());
    QList<pzsel::MutexRow> rows;
    // The index runs over unticked entries as well, so a group number always equals the entry's
    // place in the list.
    for (int i = 0; i < n; ++i) {
        if (!entries[i].ticked) continue;
        const QString code = ShortCode(entries[i].text);
        const auto pair = paired.constFind(code);
        // Types without a partner get one group and the warehouse codes. Paired types get two
        // groups and "*" in place of the warehouses. Adding 100 * n keeps the second group apart
        // from the indexes, which stay below n: with 30 entries, index 15 gives groups 15 and
        // 3015.
        if (pair == paired.cend()) pzsel::AppendTypeRows(rows, i, code, whCodes);
        else pzsel::AppendPartnerRows(rows, i, i + 100 * n, *pair, QStringLiteral("*"));
    }
    return rows;
}

} // namespace ledgerwick::vfind

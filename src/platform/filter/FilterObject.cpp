/*
 * Holds the values of a filter's items, checks them and turns them into SQL conditions with bound
 * values. A FilterObject makes its items from a definition; the dialog or the setters fill them,
 * firstInvalid looks for a value of the wrong form, and GetWhereWithToken joins the conditions of
 * one group. Values travel beside the SQL text in the order of their question marks, while column
 * names go into the text itself and are therefore checked.
 */
#include "filter/FilterObject.h"

#include "messages/MessageService.h"

#include <QDate>
#include <QRegularExpression>

namespace filter {

void SqlFragment::append(const QString &joiner, const SqlFragment &other) {
    // An empty part adds no joiner, so callers can append optional conditions without testing
    // them: nothing plus a >= ? stays a >= ?, and adding a <= ? gives a >= ? AND a <= ?.
    if (other.isEmpty()) return;
    if (!sql.isEmpty()) sql += joiner;
    sql += other.sql;
    values += other.values;
}

void requireColumn(const QString &name) {
    const QStringList parts = name.split(QLatin1Char('.'));
    // One dot is allowed, as in Inventory.cInvCCode. With more, the whole name is handed over with
    // its dots, which the check refuses.
    if (parts.size() > 2) db::requirePlainIdentifier(name);
    for (const QString &p : parts) db::requirePlainIdentifier(p);
}

QString FilterItem::caption() const { return messages::MessageService::instance().GetText(def_.captionKey); }

QStringList FilterItem::codes() const {
    QStringList out;
    for (const QString &c : varValue.split(QLatin1Char('\t'))) {
        const QString t = c.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

namespace {

// The date must exist as well as have the form: 2024-02-30 is refused.
bool isDate(const QString &text) { return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid(); }

bool filterValueIsNumber(const QString &text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

} // namespace

bool isMonthText(const QString &text) {
    // Four digits, a dot and a two-digit month: 2024.03 passes, 2024.3 and 2024.13 do not.
    static const QRegularExpression form(QStringLiteral("^\\d{4}\\.(0[1-9]|1[0-2])$"));
    return form.match(text).hasMatch();
}

// Returns the message key of the fault, or an empty string when the value is acceptable. An empty
// value is accepted for every kind.
QString FilterItem::invalidValueKey() const {
    const QString v = varValue.trimmed();
    if (def_.kind == ItemKind::Number) return v.isEmpty() || filterValueIsNumber(v) ? QString() : QStringLiteral("Y6.Qv.Flt.BadNumber");
    if (def_.kind == ItemKind::Choice) {
        // Without a fixed list, for instance when the choices come from a query, there is nothing
        // to compare with and any code passes.
        if (v.isEmpty() || choices_.isEmpty()) return {};
        for (const Choice &c : choices_)
            if (c.code == v) return {};
        return QStringLiteral("Y6.Qv.Flt.BadChoice");
    }
    if (def_.kind == ItemKind::Month) return v.isEmpty() || isMonthText(v) ? QString() : QStringLiteral("Y6.Qv.Flt.BadMonth");
    if (def_.kind != ItemKind::DateRange) return {};
    // Each bound is checked by itself and may be empty; their order is not compared.
    for (const QString &v : {varValue.trimmed(), varValue2.trimmed()})
        if (!v.isEmpty() && !isDate(v)) return QStringLiteral("Y6.Qv.Flt.BadDate");
    return {};
}

SqlFragment FilterItem::condition() const {
    // Left before the column check, since the name of a free text item need not be a column.
    if (def_.kind == ItemKind::FreeText) return {};
    const QString col = column();
    requireColumn(col);
    const QString v = varValue.trimmed();
    const QString v2 = varValue2.trimmed();
    SqlFragment f;
    switch (def_.kind) {
    case ItemKind::CodeList: {
        const QStringList cs = codes();
        if (cs.isEmpty()) break;
        QStringList marks;
        // One mark and one value per code: A1 TAB A2 gives col IN (?, ?) with A1 and A2 bound.
        for (const QString &c : cs) {
            marks << QStringLiteral("?");
            f.values << c;
        }
        f.sql = col + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        break;
    }
    case ItemKind::Range:
    case ItemKind::DateRange:
        // Either bound can stand alone: with only the upper one filled the condition is just col
        // <= ?.
        if (!v.isEmpty()) f.append(QStringLiteral(" AND "), {col + QStringLiteral(" >= ?"), {v}});
        if (!v2.isEmpty()) f.append(QStringLiteral(" AND "), {col + QStringLiteral(" <= ?"), {v2}});
        break;
    case ItemKind::Prefix:
        if (!v.isEmpty()) f = {db::likeCondition(col), {db::likeStartsWith(v)}};
        break;
    case ItemKind::Text:
    case ItemKind::Choice:
        if (!v.isEmpty()) f = {col + QStringLiteral(" = ?"), {v}};
        break;
    case ItemKind::Number:
        // a value that is no number is refused before any run (invalidValueKey)
        if (!v.isEmpty() && filterValueIsNumber(v)) {
            bool whole = false;
            // A whole number is bound as an integer and anything else as a double: 12 goes as 12,
            // while 1.5 fails this conversion and goes as 1.5.
            const qlonglong n = v.toLongLong(&whole);
            f = {col + QStringLiteral(" = ?"), {whole ? QVariant(n) : QVariant(v.toDouble())}};
        }
        break;
    case ItemKind::FreeText:
    case ItemKind::Month:
        break;
    }
    return f;
}

void FilterItem::setChoiceCodes(const QString &text) {
    // An item has either a fixed list or a query, so setting one clears the other; choiceRows
    // would otherwise prefer the old list.
    choiceQuery_ = {};
    choices_.clear();
    if (text.contains(QStringLiteral("{#}")) || text.contains(QStringLiteral("{##}"))) {
        // the codes, "{##}", then their names in the same order
        const QStringList codes = text.section(QStringLiteral("{##}"), 0, 0).split(QStringLiteral("{#}"));
        const QStringList names = text.section(QStringLiteral("{##}"), 1).split(QStringLiteral("{#}"));
        // Codes and names are paired by position: 0{#}1{##}No{#}Yes gives 0 with No and 1 with
        // Yes. An empty code is skipped together with its name, so later pairs keep their places.
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const QString code = codes[i].trimmed();
            if (code.isEmpty()) continue;
            // value() yields an empty string past the end, so a code with no name is shown under
            // the code itself.
            const QString name = names.value(i).trimmed();
            choices_.append({code, name.isEmpty() ? code : name});
        }
        return;
    }
    for (const QString &c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty()) choices_.append({c.trimmed(), c.trimmed()});
}

void FilterItem::setChoiceQuery(const SqlFragment &query) {
    choices_.clear();
    choiceQuery_ = query;
}

void FilterItem::setReferenceCondition(const SqlFragment &condition) {
    if (condition.isEmpty()) {
        refCondition_ = {};
        return;
    }
    // Matches #FN[column], which is replaced by the bare column name: #FN[cWhCode] = ? becomes
    // cWhCode = ?.
    static const QRegularExpression fn(QStringLiteral("#FN\\[([^\\]]*)\\]"));
    QString sql = condition.sql;
    auto it = fn.globalMatch(sql);
    // Collected last match first. Replacing from the end leaves the positions of the earlier
    // matches valid, although each replacement shortens the text.
    QList<QRegularExpressionMatch> found;
    while (it.hasNext()) found.prepend(it.next());
    for (const auto &m : found) {
        // The name becomes part of the SQL text and cannot be bound, so it must pass the column
        // check.
        requireColumn(m.captured(1));
        sql.replace(m.capturedStart(), m.capturedLength(), m.captured(1));
    }
    refCondition_ = {sql, condition.values};
}

FilterObject::FilterObject(const FilterDefinition &def) : id_(def.id), captionKey_(def.captionKey) {
    for (const ItemDefinition &d : def.items) {
        auto item = std::make_shared<FilterItem>(d);
        // Visibility is copied into the item, so SetVisible changes this filter and leaves the
        // definition alone.
        item->visible = d.visible;
        if (!d.choices.isEmpty()) item->setChoiceCodes(d.choices);
        items_.append(item);
    }
}

FilterItem *FilterObject::Item(int position) {
    // Positions count from 1: position 1 is items_[0], and 0 or a number past the end gives
    // nullptr.
    if (position < 1 || position > items_.size()) return nullptr;
    return items_[position - 1].get();
}

FilterItem *FilterObject::Item(const QString &key) {
    for (auto &i : items_)
        if (i->Name().compare(key, Qt::CaseInsensitive) == 0) return i.get();
    return nullptr;
}

const FilterItem *FilterObject::Item(const QString &key) const { return const_cast<FilterObject *>(this)->Item(key); }

QList<FilterItem *> FilterObject::items() {
    QList<FilterItem *> out;
    // The items live on the heap, so these pointers outlast the list they are returned in, but not
    // the items' last owner.
    for (auto &i : items_) out << i.get();
    return out;
}

SqlFragment FilterObject::GetWhereWithToken(int token) const {
    SqlFragment out;
    // Items are taken in definition order, text and values together, so the marks and values of
    // the joined condition match.
    for (const auto &i : items_)
        if (i->LngGrouptoken == token) out.append(QStringLiteral(" AND "), i->strSqlString());
    return out;
}

FilterItem &FilterObject::require(const QString &key) {
    FilterItem *i = Item(key);
    // For callers that rely on the item being there; Item() is the lookup that answers nullptr
    // instead.
    if (!i) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("filter %1 has no item %2").arg(id_, key));
    return *i;
}

QString FilterObject::GetValue(const QString &key) const { return const_cast<FilterObject *>(this)->require(key).varValue; }

void FilterObject::SetValue(const QString &key, const QString &value, const QString &value2) {
    FilterItem &i = require(key);
    i.varValue = value;
    // Both values are replaced: a call that leaves value2 at its default overwrites an upper bound
    // set earlier.
    i.varValue2 = value2;
}

void FilterObject::SetReferenceCondition(const QString &key, const SqlFragment &condition) {
    require(key).setReferenceCondition(condition);
}

void FilterObject::SetVisible(const QString &key, bool visible) { require(key).visible = visible; }
void FilterObject::SetEnabled(const QString &key, bool enabled) { require(key).enabled = enabled; }
void FilterObject::SetCodeList(const QString &key, const QString &codeList) { require(key).setChoiceCodes(codeList); }

std::pair<const FilterItem *, QString> FilterObject::firstInvalid() const {
    // The first fault in definition order is reported, hidden items included. The pointer belongs
    // to this filter.
    for (const auto &i : items_) {
        const QString k = i->invalidValueKey();
        if (!k.isEmpty()) return {i.get(), k};
    }
    return {nullptr, {}};
}

} // namespace filter

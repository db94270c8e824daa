// Stands in for the suite's filled condition set: the items of one filter definition with the
// values the user entered, their group tokens, choice lists and reference conditions, and the
// conditions they make. Conditions are SQL text with ? placeholders and their values beside it:
// no value is ever written into the text.
#pragma once

#include "db/Connection.h"
#include "filter/FilterDefinitions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace host {
class HostLogin;
}

namespace filter {

// A condition and the values of its placeholders, in order; empty text: no condition.
struct SqlFragment {
    QString sql;
    db::Params values;
    bool isEmpty() const { return sql.isEmpty(); }
    // Appends other behind `joiner` (" AND ") when both hold a condition, else takes it.
    void append(const QString &joiner, const SqlFragment &other);
};

// Throws DbError(Usage) unless name is a column, optionally qualified ("qv_subsidiary.cWhCode").
void requireColumn(const QString &name);
// "YYYY.MM" with a month 01-12: the form of a month item.
bool isMonthText(const QString &text);

class FilterItem {
public:
    explicit FilterItem(const ItemDefinition &def) : def_(def) {}

    QString Name() const { return def_.name; }
    QString caption() const;
    ItemKind kind() const { return def_.kind; }
    QString referenceId() const { return def_.referenceId; }
    bool RangeInput() const { return def_.kind == ItemKind::Range || def_.kind == ItemKind::DateRange; }
    // The column the item's condition applies to.
    QString column() const { return def_.column.isEmpty() ? def_.name : def_.column; }
    bool IsMultSel() const { return def_.kind == ItemKind::CodeList; }

    // The value, the lower bound, or several codes separated by TAB; the upper bound.
    QString varValue;
    QString varValue2;
    // The group whose condition the item's own condition joins; 0: none.
    int LngGrouptoken = 0;
    bool visible = true;
    bool enabled = true;

    // The chosen codes: varValue split at TAB, each trimmed, empty ones dropped.
    QStringList codes() const;
    // The item's condition on its column; empty when it carries no value.
    SqlFragment condition() const;
    // The condition the item adds: the one set here, else condition(). Setting an empty one
    // makes the item add none; clearStrSqlString goes back to the item's own.
    SqlFragment strSqlString() const { return sqlSet_ ? sqlOverride_ : condition(); }
    void setStrSqlString(const SqlFragment &sql) {
        sqlOverride_ = sql;
        sqlSet_ = true;
    }
    void clearStrSqlString() {
        sqlOverride_ = {};
        sqlSet_ = false;
    }
    // Catalogue key of what is wrong with the value (a bound that is no date), empty when sound.
    QString invalidValueKey() const;

    // Choice list: fixed codes ("a,b,c" or the code list form "a{#}name{##}b{#}name") or a query
    // whose first two columns are code and name. Setting one clears the other.
    void setChoiceCodes(const QString &text);
    void setChoiceQuery(const SqlFragment &query);
    struct Choice {
        QString code;
        QString name;
    };
    QList<Choice> choiceCodes() const { return choices_; }
    const SqlFragment &choiceQuery() const { return choiceQuery_; }
    bool hasChoiceList() const { return !choices_.isEmpty() || !choiceQuery_.isEmpty(); }

    // A condition on the item's pick list, "#FN[column]" naming the list's columns (checked);
    // empty removes it.
    void setReferenceCondition(const SqlFragment &condition);
    const SqlFragment &referenceCondition() const { return refCondition_; }

private:
    ItemDefinition def_;
    QList<Choice> choices_;
    SqlFragment choiceQuery_;
    SqlFragment refCondition_;
    SqlFragment sqlOverride_;
    bool sqlSet_ = false;
};

class FilterObject {
public:
    FilterObject() = default;  // empty, as created by class
    explicit FilterObject(const FilterDefinition &def);

    QString filterId() const { return id_; }
    QString captionKey() const { return captionKey_; }
    std::shared_ptr<host::HostLogin> LoginObj;
    db::ConnectionPtr connection;

    // FilterList
    int Count() const { return static_cast<int>(items_.size()); }
    FilterItem *Item(int position);        // 1-based; nullptr out of range
    FilterItem *Item(const QString &key);  // by Name without regard to case; nullptr unknown
    const FilterItem *Item(const QString &key) const;
    QList<FilterItem *> items();

    // The conditions of the items with the token that carry a value, joined by AND, without
    // "where"; empty when none does.
    SqlFragment GetWhereWithToken(int token) const;

    // By key; an unknown key raises DbError(Usage).
    QString GetValue(const QString &key) const;
    void SetValue(const QString &key, const QString &value, const QString &value2 = {});
    void SetReferenceCondition(const QString &key, const SqlFragment &condition);
    void SetVisible(const QString &key, bool visible);
    void SetEnabled(const QString &key, bool enabled);
    void SetCodeList(const QString &key, const QString &codeList);

    // First item whose value is unsound and the catalogue key saying why; {nullptr, ""} when all are.
    std::pair<const FilterItem *, QString> firstInvalid() const;

private:
    FilterItem &require(const QString &key);
    QString id_;
    QString captionKey_;
    QList<std::shared_ptr<FilterItem>> items_;
};

} // namespace filter

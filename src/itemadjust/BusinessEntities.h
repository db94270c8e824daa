// The records that write an itemized adjustment voucher: the head (JustInVouch), its lines
// (JustInVouchs) and their cost-item splits (Qv_JustInvouchs_Item). Each row is its document
// row's fields by lower-case name; its edit mark decides the statement, its table's column lists
// decide which fields are written and how each value is typed.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace itemsway {

// The names of a row's fields in order, shared by every row that has the same ones: a voucher of
// thousands of lines repeats the same few dozen names on each. Never changed once made; adding a
// name gives the layout one name longer, made once and then shared too.
class FieldLayout {
public:
    const std::vector<QString> &names() const { return names_; }
    int indexOf(const QString &key) const { return index_.value(key, -1); }
    // Raises DbError(Usage) when the name is there already.
    static std::shared_ptr<const FieldLayout> make(const std::vector<QString> &names);
    std::shared_ptr<const FieldLayout> with(const QString &key) const;

private:
    std::vector<QString> names_;
    QHash<QString, int> index_;
    mutable std::vector<std::pair<QString, std::shared_ptr<const FieldLayout>>> next_;
};

// Fields in the order they were added; keys are unique.
class Fields {
public:
    // Raises DbError(Usage) when the key is there already (a second head row, say).
    void add(const QString &key, const QString &value);
    void set(const QString &key, const QString &value);
    bool contains(const QString &key) const { return layout_ && layout_->indexOf(key) >= 0; }
    QString value(const QString &key) const;
    qsizetype size() const { return qsizetype(values_.size()); }
    const QString &nameAt(qsizetype i) const { return layout_->names()[size_t(i)]; }
    const QString &valueAt(qsizetype i) const { return values_[size_t(i)]; }
    void clear();
    bool isEmpty() const { return values_.empty(); }
    // A whole row at once: one value per name of the layout, in its order.
    void assign(std::shared_ptr<const FieldLayout> layout, std::vector<QString> values);

private:
    std::shared_ptr<const FieldLayout> layout_;
    std::vector<QString> values_;
};

enum class ColumnKind { None, Number, Date, Text };

// A table's written columns by kind, lower case.
struct ColumnLists {
    QStringList number, date, text;
    QString excluded;  // never written
    ColumnKind kindOf(const QString &field) const;
};

const ColumnLists &headColumns();
const ColumnLists &lineColumns();
const ColumnLists &itemColumns();

class BusinessEntity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Fields &Fileds() { return fields_; }
    const Fields &Fileds() const { return fields_; }
    QString editprop() const { return fields_.value(QStringLiteral("editprop")); }

protected:
    // The field's value bound as its column's kind; a value that does not fit raises
    // DbError(Usage) with a message naming the field. An empty text binds NULL.
    static QVariant bound(ColumnKind kind, const QString &field, const QString &value);
    struct Lists {
        QStringList columns, values;
        db::Params params;
    };
    // The listed, non-empty fields other than those skipped, as an insert's column and value lists.
    Lists insertLists(const ColumnLists &cols, const QStringList &skip = {}) const;
    // Every listed field as "name=?" (empty: "name=null").
    Lists setList(const ColumnLists &cols) const;

    Fields fields_;
};

class Qv_JustInvouchs_ItemBE : public BusinessEntity {
    Q_OBJECT
public:
    using BusinessEntity::BusinessEntity;
    void Save(db::Connection &conn);
    void Insert(db::Connection &conn);
    void Update(db::Connection &conn);
    void Delete(db::Connection &conn);
};

class JustInVouchsBE : public BusinessEntity {
    Q_OBJECT
public:
    using BusinessEntity::BusinessEntity;
    std::vector<std::unique_ptr<Qv_JustInvouchs_ItemBE>> &Qv_JustInVouchs_Items() { return items_; }
    void Save(db::Connection &conn);
    void Insert(db::Connection &conn);
    void Delete(db::Connection &conn);

private:
    void Update(db::Connection &conn);
    std::vector<std::unique_ptr<Qv_JustInvouchs_ItemBE>> items_;
};

class JustInVouchBE : public BusinessEntity {
    Q_OBJECT
public:
    using BusinessEntity::BusinessEntity;
    // Lines in the order added, keyed by guid; adding a guid twice raises DbError(Usage).
    JustInVouchsBE *addLine(const QString &guid);
    JustInVouchsBE *line(const QString &guid) const;
    const std::vector<std::pair<QString, std::unique_ptr<JustInVouchsBE>>> &JustInVouchss() const { return lines_; }
    void clearLines();

    void Save(db::Connection &conn);
    void Insert(db::Connection &conn);
    void Update(db::Connection &conn);
    void Delete(db::Connection &conn);

private:
    std::vector<std::pair<QString, std::unique_ptr<JustInVouchsBE>>> lines_;
    QHash<QString, int> lineIndex_;
};

// Sets the quantity to NULL in every item row (of every voucher) whose cost item is no default
// item and whose item detail does not count quantity.
void ClearItemQuantities(db::Connection &conn);

} // namespace itemsway

// The records that write an itemized adjustment voucher: the head (JustInVouch), its lines
// (JustInVouchs) and their cost-item splits (Qv_JustInvouchs_Item). Each row is its document
// row's fields by lower-case name; its edit mark decides the statement, its table's column lists
// decide which fields are written and how each value is typed.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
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
    // The names at `ids` of a reader's name table, in that order (a row's columns).
    static std::shared_ptr<const FieldLayout> make(const std::vector<QString> &names, const std::vector<int> &ids);
    std::shared_ptr<const FieldLayout> with(const QString &key) const;

private:
    std::vector<QString> names_;
    QHash<QString, int> index_;
    mutable std::vector<std::pair<QString, std::shared_ptr<const FieldLayout>>> next_;
};

// Fields in the order they were added; keys are unique. A row read from the database keeps its
// values as their UTF-8 text in one block until a value is first read or a field changes: a
// loaded voucher of thousands of lines is rarely read cell by cell.
class Fields {
public:
    // Raises DbError(Usage) when the key is there already (a second head row, say).
    void add(const QString &key, const QString &value);
    void set(const QString &key, const QString &value);
    bool contains(const QString &key) const { return layout_ && layout_->indexOf(key) >= 0; }
    QString value(const QString &key) const;
    qsizetype size() const { return layout_ ? qsizetype(layout_->names().size()) : 0; }
    const QString &nameAt(qsizetype i) const { return layout_->names()[size_t(i)]; }
    const QString &valueAt(qsizetype i) const {
        materialize();
        return values_[size_t(i)];
    }
    void clear();
    bool isEmpty() const { return size() == 0; }
    // A whole row at once: one value per name of the layout, in its order.
    void assign(std::shared_ptr<const FieldLayout> layout, std::vector<QString> values);
    // The same from the values' UTF-8 texts: `texts` holds one end offset (quint32) per name,
    // then the texts one after another.
    void assignUtf8(std::shared_ptr<const FieldLayout> layout, QByteArray texts);

private:
    void materialize() const;
    std::shared_ptr<const FieldLayout> layout_;
    mutable std::vector<QString> values_;
    mutable QByteArray utf8_;  // the values until materialized; empty afterwards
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

// Builds the entity tree from the rows of the head, line and item queries while their documents
// are built (in that order), giving what ProjectAdjustVO::BuildEntities makes of the three
// documents without reading them again.
class EntityRows {
public:
    EntityRows();
    ~EntityRows();
    db::DomRowSink &head();
    db::DomRowSink &lines();
    db::DomRowSink &items();
    // The tree. Raises the first refusal BuildEntities raises: a second head row, a name twice in
    // a row, a line's guid twice, an item whose guid names no line.
    std::unique_ptr<JustInVouchBE> take();

private:
    class HeadSink;
    class RowSink;
    std::unique_ptr<JustInVouchBE> be_;
    std::exception_ptr error_;
    std::unique_ptr<HeadSink> head_;
    std::unique_ptr<RowSink> lines_, items_;
};

// Sets the quantity to NULL in every item row (of every voucher) whose cost item is no default
// item and whose item detail does not count quantity.
void ClearItemQuantities(db::Connection &conn);

} // namespace itemsway

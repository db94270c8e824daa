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

// Fields in the order they were added; keys are unique.
class Fields {
public:
    // Raises DbError(Usage) when the key is there already (a second head row, say).
    void add(const QString &key, const QString &value);
    void set(const QString &key, const QString &value);
    bool contains(const QString &key) const { return index_.contains(key); }
    QString value(const QString &key) const;
    const std::vector<std::pair<QString, QString>> &items() const { return items_; }
    void clear();
    bool isEmpty() const { return items_.empty(); }
    void reserve(int n) {
        items_.reserve(static_cast<size_t>(n));
        index_.reserve(n);
    }

private:
    std::vector<std::pair<QString, QString>> items_;
    QHash<QString, int> index_;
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

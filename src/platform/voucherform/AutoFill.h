// Stand-ins for the suite's data source of the voucher cards and its auto-fill of custom
// relations. A custom relation says: when a card's field (the source) gets a value, another field
// of the same section (the target) takes the value listed for it (AutoFillRelation and
// AutoFillRelationValue). A source value without a listed value leaves the target as it is.
#pragma once

#include "db/Connection.h"
#include "voucherform/CommonPublic.h"

#include <QObject>
#include <QVariantMap>

#include <memory>

namespace host {
class HostLogin;
}

namespace voucherform {

// What the auto-fill reads and writes of a card; row 0 is the head, rows from 1 the lines.
class AutoFillCard {
public:
    virtual ~AutoFillCard() = default;
    virtual QString fillText(int row, const QString &key) const = 0;
    virtual void setFillText(int row, const QString &key, const QString &value) = 0;
    // The card shows the field in that section (0 head, 1 lines): only such fields are filled.
    virtual bool showsField(int section, const QString &key) const = 0;
};

// The relation values the card hands its auto-fill: the custom relations it was given and the
// row to fill (0: the head).
struct RelationValues {
    db::Recordset m_colCustom;
    int vtAppend = 0;
};

class clsAutoFill : public QObject {
    Q_OBJECT
public:
    // The custom relations of a card (cRelationID, cSection, cSourceField, cTargetField), in
    // their order; the connection is handed back as it came.
    Q_INVOKABLE db::Recordset GetCustomRelationRecord(db::ConnectionPtr &conn, const QString &card);
    // Fills the targets of the relations whose source is among the field values' keys (the
    // fields just set) in the row vtAppend, from the values the row's sources hold now; one
    // statement. False with the reason in text when the look-up fails (the card is unchanged).
    bool AutoFillRelations(db::ConnectionPtr &conn, AutoFillCard *headCard, QVariantMap &fieldValues, RelationValues &relationValues,
                           QString &text);
};

// The data source the cards read their lists through: the login's connection.
class DefaultDataSource : public QObject {
    Q_OBJECT
public:
    void SetLogin(std::shared_ptr<host::HostLogin> login) { login_ = std::move(login); }
    std::shared_ptr<host::HostLogin> login() const { return login_; }
    db::ConnectionPtr connection() const;

private:
    std::shared_ptr<host::HostLogin> login_;
};

} // namespace voucherform

Q_DECLARE_METATYPE(voucherform::RelationValues)

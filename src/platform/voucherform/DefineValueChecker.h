// Stands in for the suite's checker of user-defined and free-item values: an item (UserDef,
// named by the field it fills in cDicDbName) that checks its values takes only its listed values
// (UserDefine), by value or alias; an alias is handed back as its value. Its pick lists are the
// caller's, through a callback, as the checker has no window.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QString>

#include <functional>

namespace voucherform {

class DefineValueChecker {
public:
    // False when the user-defined items cannot be read for the user (no user, no connection, a
    // failing read): the checker then checks nothing.
    bool Init(int kind, const db::ConnectionPtr &conn, const QString &userId);
    // True when the value is rejected.
    bool CheckFree(const QString &invCode, const QString &unused, const QString &key, const QString &value, const QString &checkArg);
    // True when rejected; an accepted alias comes back as its value.
    bool CheckDefine(int valueType, int kind, const QString &key, const QString &source1, const QString &source2, QString &value,
                     const QString &cardNum, const QString &unused, const QString &checkArg);
    // The value list of an item: source id, condition and its bound values.
    using PickList = std::function<bool(const QString &source, const QString &filter, const db::Params &params, db::Recordset &picked,
                                        QString &error)>;
    void setPickList(PickList f) { pickList_ = std::move(f); }
    // The list of the item's values beginning with the typed text; the value picked, "" for none.
    QString ReferDefine(const QString &key, const QString &like);
    QString ReferFree(const QString &invCode, const QString &key, const QString &like);

    // What the card's field descriptors take from the items of the fields named (keys in lower
    // case): title, length rule "True,<length>" (empty without a length), type, item id, checked.
    struct Rules {
        QString title, lengthRule, valueType, sourceText;
        bool checkValue = false;
    };
    static QHash<QString, Rules> fieldRules(db::Connection &c, const QStringList &keys);

private:
    bool rejected(const QString &key, QString &value);
    QString refer(const QString &key, const QString &like);
    db::ConnectionPtr conn_;
    bool started_ = false;
    PickList pickList_;
};

} // namespace voucherform

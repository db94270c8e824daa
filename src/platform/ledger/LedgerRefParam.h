// The account reference's parameters and their holder: the engine keeps them on the ledger
// public object; the reference runner that shows the accounts lives in reference/LedgerRef.h.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace reference {

class LedgerRefParam : public QObject {
    Q_OBJECT
    // Viewpara1 is the first property and holds the search text.
    Q_PROPERTY(QString Viewpara1 READ Viewpara1 WRITE setViewpara1)
    Q_PROPERTY(bool Picked READ Picked WRITE setPicked)
    Q_PROPERTY(QString PickedValue READ PickedValue)
    Q_PROPERTY(QString PickedName READ PickedName)
    // Only leaf accounts are offered: what a cell that takes only leaf accounts accepts.
    Q_PROPERTY(bool LeafOnly READ LeafOnly WRITE setLeafOnly)
public:
    explicit LedgerRefParam(QObject *parent = nullptr) : QObject(parent) {}

    QString Viewpara1() const { return search_; }
    void setViewpara1(const QString &t) { search_ = t; }
    bool Picked() const { return picked_; }
    void setPicked(bool p) { picked_ = p; }
    QString PickedValue() const { return code_; }
    QString PickedName() const { return name_; }
    bool LeafOnly() const { return leafOnly_; }
    void setLeafOnly(bool on) { leafOnly_ = on; }
    void setPick(const QString &code, const QString &name) {
        picked_ = true;
        code_ = code;
        name_ = name;
    }

private:
    QString search_;
    bool picked_ = false;
    bool leafOnly_ = false;
    QString code_;
    QString name_;
};

using LedgerRefParamPtr = std::shared_ptr<LedgerRefParam>;

// The holder of the current reference parameters (the ledger public object's property).
class LedgerRefHolder {
public:
    virtual ~LedgerRefHolder() = default;
    virtual LedgerRefParamPtr RefParam() const = 0;
    virtual void setRefParam(LedgerRefParamPtr p) = 0;
};

} // namespace reference

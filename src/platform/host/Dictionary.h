// Stands in for the scripting runtime's keyed collection: text keys compared without regard to
// case, insertion order kept, adding a key twice raises.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <QHash>

namespace host {

class Dictionary : public QObject {
    Q_OBJECT
public:
    explicit Dictionary(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void Add(const QString &key, const QVariant &value);  // raises HostError for a present key
    Q_INVOKABLE bool Exists(const QString &key) const;
    Q_INVOKABLE QVariant Item(const QString &key) const;               // invalid QVariant when absent
    Q_INVOKABLE void SetItem(const QString &key, const QVariant &value);  // adds or replaces
    Q_INVOKABLE void Remove(const QString &key);                       // raises when absent
    Q_INVOKABLE void RemoveAll();
    Q_INVOKABLE int Count() const { return keys_.size(); }
    Q_INVOKABLE QStringList Keys() const { return keys_; }
    Q_INVOKABLE QVariantList Items() const;

private:
    static QString fold(const QString &key) { return key.toCaseFolded(); }
    QStringList keys_;                 // as first added, in order
    QHash<QString, QVariant> values_;  // folded key -> value
};

} // namespace host

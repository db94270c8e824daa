// The keyed answer of a cell check: column name to value, names compared without case, in the
// order added. Adding a name that is already there is a failure (DbError Usage), as the caller's
// collection must not hold the keys a check fills.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace itemsway {

class CheckResult {
public:
    void add(const QString &key, const QVariant &value);
    // Writes the key whether it is there or not.
    void put(const QString &key, const QVariant &value);
    bool contains(const QString &key) const { return find(key) >= 0; }
    QVariant value(const QString &key) const;
    // The value as text, null and missing as "".
    QString text(const QString &key) const;
    int RecordCount() const { return value(QStringLiteral("RecordCount")).toInt(); }
    int count() const { return static_cast<int>(items_.size()); }
    QStringList keys() const;
    void clear() { items_.clear(); }

private:
    int find(const QString &key) const;
    QList<QPair<QString, QVariant>> items_;
};

} // namespace itemsway

/*
 * Keeps each entry in two members: keys_ holds the spelling and order, values_ the value under the
 * folded key. Every change must touch both, or Count and Keys would disagree with Exists and Item.
 */
#include "host/Dictionary.h"

#include "host/HostError.h"
#include "messages/MessageService.h"

namespace host {

void Dictionary::Add(const QString &key, const QVariant &value) {
    const QString k = fold(key);
    // Checked before either member changes, so a raised error leaves the collection as it was.
    if (values_.contains(k))
        throw HostError(messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Host.KeyExists"), {key}));
    keys_ << key;
    values_.insert(k, value);
}

bool Dictionary::Exists(const QString &key) const { return values_.contains(fold(key)); }

QVariant Dictionary::Item(const QString &key) const { return values_.value(fold(key)); }

void Dictionary::SetItem(const QString &key, const QVariant &value) {
    const QString k = fold(key);
    // Replacing keeps the first spelling and place: after Add("Ab"), SetItem("AB") still lists
    // "Ab".
    if (!values_.contains(k)) keys_ << key;
    values_.insert(k, value);
}

void Dictionary::Remove(const QString &key) {
    const QString k = fold(key);
    if (!values_.remove(k))
        throw HostError(messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Host.KeyMissing"), {key}));
    // keys_ holds unfolded spellings, so each is folded for the comparison.
    for (int i = 0; i < keys_.size(); ++i)
        if (fold(keys_.at(i)) == k) {
            keys_.removeAt(i);
            break;
        }
}

void Dictionary::RemoveAll() {
    keys_.clear();
    values_.clear();
}

QVariantList Dictionary::Items() const {
    QVariantList out;
    out.reserve(keys_.size());
    for (const QString &k : keys_) out << values_.value(fold(k));
    return out;
}

} // namespace host

// Stands in for the integration platform's intake of an XML document: the one place where a
// document from outside is decoded and parsed before any import reads it. A document is refused
// (with a text naming the cause) when it is too large, not well formed, nested too deep, carries
// a DOCTYPE (so no entity is ever declared or expanded), or, as a file, is not UTF-8 or UTF-16 or
// declares another encoding. No XPath from the document is ever evaluated: the record selector
// is a relative path of element names.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <vector>

namespace suite {

struct XmlLimits {
    qint64 maxBytes = 64LL * 1024 * 1024;
    int maxDepth = 32;
    // host::UserSettings, section "XmlImport": "MaxBytes" and "MaxDepth" (defaults above).
    static XmlLimits fromSettings();
};

// A file's bytes as text: UTF-8 (with or without its mark) or UTF-16 (with its mark, or
// recognised by the first character "<"). False with *why for any other bytes.
bool decodeXmlBytes(const QByteArray &bytes, QString &text, QString *why);

// Parses text into doc under the limits. False with *why when refused; doc is then empty.
bool parseXmlSafely(const QString &text, pugi::xml_document &doc, const XmlLimits &limits, QString *why);
// The same for a file's bytes as decodeXmlBytes takes them, UTF-8 parsed without a detour.
bool parseXmlBytesSafely(const QByteArray &bytes, pugi::xml_document &doc, const XmlLimits &limits, QString *why);

// "a/b/c": element names separated by "/", taken from the node downwards. Empty: no steps.
// False with *why for anything else (axes, predicates, functions, wildcards, "//", "..").
bool parseElementPath(const QString &path, QStringList &steps, QString *why);
// The elements the steps name under node, in document order.
std::vector<pugi::xml_node> selectElementPath(const pugi::xml_node &node, const QStringList &steps);

} // namespace suite

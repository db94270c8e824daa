/*
 * Builds error and reply documents as XML text and reads values from the nodes of a message. A
 * reply starts with NewReplyDocument, gains its items through AddRecordResult on a parsed
 * document, and becomes text again in xmlOf. Text passes between QString and pugixml as UTF-8.
 */
#include "suite/EaiXmlHelper.h"

#include <sstream>

namespace suite {

namespace {

QByteArray utf8(const QString &s) { return s.toUtf8(); }

} // namespace

EaiXmlHelper &EaiXmlHelper::instance() {
    thread_local EaiXmlHelper helper;
    return helper;
}

QString EaiXmlHelper::xmlOf(const pugi::xml_document &doc) {
    std::ostringstream out;
    // Raw format adds no indentation or line breaks; pugixml still puts an XML declaration in
    // front.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

QString EaiXmlHelper::ErrorResult(const QString &code, const QString &text, QString &) const {
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("error");
    // The temporary byte array lives until the end of this statement, which suffices because
    // set_value copies the text.
    e.append_attribute("code").set_value(utf8(code).constData());
    e.append_attribute("dsc").set_value(utf8(text).constData());
    return xmlOf(doc);
}

QString EaiXmlHelper::GetAttribute(const pugi::xml_node &element, const QString &name) const {
    return QString::fromUtf8(element.attribute(utf8(name).constData()).value());
}

QString EaiXmlHelper::GetValue(const pugi::xml_node &element, const QString &name) const {
    const QByteArray n = utf8(name);
    // An attribute that is present but empty still wins over the child element.
    if (const pugi::xml_attribute a = element.attribute(n.constData())) return QString::fromUtf8(a.value());
    return QString::fromUtf8(element.child(n.constData()).text().get());
}

void EaiXmlHelper::AddRecordResult(pugi::xml_document &reply, const QString &key, int code, const QString &text, int,
                                   QString &, QString &, QString &, QString &) const {
    pugi::xml_node root = reply.document_element();
    // An empty document gets its root here; an existing root is used whatever its name.
    if (!root) root = reply.append_child("reply");
    pugi::xml_node item = root.append_child("item");
    item.append_attribute("key").set_value(utf8(key).constData());
    item.append_attribute("succeed").set_value(code);
    item.append_attribute("dsc").set_value(utf8(text).constData());
}

QString EaiXmlHelper::NewReplyDocument(const QString &docid, QString &proc) const {
    pugi::xml_document doc;
    pugi::xml_node r = doc.append_child("reply");
    r.append_attribute("docid").set_value(utf8(docid).constData());
    r.append_attribute("proc").set_value(utf8(proc).constData());
    return xmlOf(doc);
}

} // namespace suite

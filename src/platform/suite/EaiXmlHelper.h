// Stands in for the integration platform's reply builder (one per thread): the error reply, the
// attributes of the interface node, and the reply document with one result item per record.
// Replies are built with pugixml, so no text of a record can break their form.
//   error reply:    <error code="100" dsc="..."/>
//   reply document: <reply docid="..." proc="..."><item key="..." succeed="0" dsc="ok"/>...</reply>
#pragma once

#include <QString>

#include <pugixml.hpp>

namespace suite {

class EaiXmlHelper {
public:
    static EaiXmlHelper &instance();

    QString ErrorResult(const QString &code, const QString &text, QString &reserved) const;
    // The attribute's text; "" when the element lacks it.
    QString GetAttribute(const pugi::xml_node &element, const QString &name) const;
    // An attribute of that name, else the text of the child element of that name, else "".
    QString GetValue(const pugi::xml_node &element, const QString &name) const;
    void AddRecordResult(pugi::xml_document &reply, const QString &key, int code, const QString &text, int flag,
                         QString &r1, QString &r2, QString &r3, QString &r4) const;
    QString NewReplyDocument(const QString &docid, QString &proc) const;

    // The document as text (the reply of a completed run).
    static QString xmlOf(const pugi::xml_document &doc);
    static bool isErrorReply(const pugi::xml_document &reply) { return QLatin1String(reply.document_element().name()) == QLatin1String("error"); }
};

} // namespace suite

// ColumnSetService: the column-format document of a loaded set.
#include "controls/ColumnSetService.h"

#include <QXmlStreamWriter>

namespace controls {

// Walks columns_ in display order, so an element's place is the only record of its column's
// position. QXmlStreamWriter escapes the attribute values, so a caption may hold quotes or angle
// brackets.
QString ColumnSetService::ColumnFormatXml() const {
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("ColumnFormat"));
    w.writeAttribute(QStringLiteral("cKey"), key_);
    w.writeStartElement(QStringLiteral("Data"));
    for (const ColumnDef &c : columns_) {
        w.writeStartElement(QStringLiteral("Column"));
        w.writeAttribute(QStringLiteral("cFld"), c.key);
        w.writeAttribute(QStringLiteral("cCaption"), c.caption);
        w.writeAttribute(QStringLiteral("iWidth"), QString::number(c.width));
        w.writeAttribute(QStringLiteral("bVisible"), c.visible ? QStringLiteral("1") : QStringLiteral("0"));
        // Inverse of readOnly: true is written as "0".
        w.writeAttribute(QStringLiteral("CanModify"), c.readOnly ? QStringLiteral("0") : QStringLiteral("1"));
        // Left out when false, so a reader must take its absence as no pick list.
        if (c.reference) w.writeAttribute(QStringLiteral("bRef"), QStringLiteral("1"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    return xml;
}

} // namespace controls

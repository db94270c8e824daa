// Stands in for recordsets saved as XML (ADO's persistence form) and the XML DOM the voucher
// documents travel in: namespaces s, dt, rs and z, the schema under s:Schema, one z:row under
// rs:data per row with one attribute per non-null column.
#pragma once

#include "db/Recordset.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <memory>

#include <pugixml.hpp>

namespace db {

class Connection;

// A document travels as a shared handle: a callee that replaces it hands back the new one.
using XmlDoc = std::shared_ptr<pugi::xml_document>;

XmlDoc newXmlDoc();
XmlDoc copyXmlDoc(const XmlDoc &doc);
QString xmlText(const XmlDoc &doc);
// Raises DbError(Usage) when the text is no XML.
XmlDoc xmlFromText(const QString &text);

// The recordset as a document; the column "editprop" is added (empty) when the select has none.
XmlDoc recordsetToDom(const Recordset &rs);
// A query's result straight into a document, the same as recordsetToDom of its recordset but
// without holding the rows in between.
XmlDoc queryToDom(Connection &c, const QString &sql, const QVariantList &params = {});

// Hears each row of a query while its document is built, as the document holds it: for the
// columns present (not null), in order, the column's index and its attribute's text (UTF-8, the
// value a reader of the document gets), so that a caller can build its own objects from the same
// pass without reading the document again.
struct DomCell {
    int column;
    const char *text;
    size_t size;
};
class DomRowSink {
public:
    virtual ~DomRowSink() = default;
    // The document's columns ("editprop" added as queryToDom adds it), before the first row.
    virtual void columns(const QStringList &names) = 0;
    // The texts live only during the call.
    virtual void row(const DomCell *cells, int count) = 0;
};
// queryToDom, each row also handed to the sink. A document that fails to build raises after the
// sink has heard its rows.
XmlDoc queryToDom(Connection &c, const QString &sql, const QVariantList &params, DomRowSink &sink);
// The rows of a document as a recordset, columns in schema order and values typed by the schema;
// a document without rows gives an empty recordset, one that is not a recordset raises.
Recordset domToRecordset(const XmlDoc &doc);
// The same, with values only in the columns `only` names (any letter case); the other cells
// stay null: for a check that reads a few columns of a large document.
Recordset domToRecordset(const XmlDoc &doc, const QStringList &only);

// The z:row elements of a document, in order.
pugi::xpath_node_set dataRows(const XmlDoc &doc);
// A row's attribute by column name in any letter case (PostgreSQL names columns in lower case);
// setRowValue writes the one there is, or adds it.
pugi::xml_attribute rowAttribute(const pugi::xml_node &row, const QString &name);
void setRowValue(pugi::xml_node row, const QString &name, const QString &value);

} // namespace db

Q_DECLARE_METATYPE(db::XmlDoc)
